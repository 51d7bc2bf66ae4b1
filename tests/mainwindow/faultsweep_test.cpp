// A recorded session of the whole program on two virtual instruments, run again with one driver
// call failing, with a device vanishing at that call, with the disk failing at each save, and with
// the kernel refusing writes from a save on: the program must neither crash nor hang, must keep
// every file complete, must never write a configuration it did not read, and must keep measuring
// on the instrument that is left.
//
// The two test runs share an even sample of the call positions out (the sanitizer build a sixth);
// QUINTELLE_FULL_SWEEP=1 runs them all in either build.
#include "colour/Tcooform.h"
#include "colour/Tcooreftableform.h"
#include "colour/TlabchartF.h"
#include "colour/colourapplication.h"
#include "colour/coosettings.h"
#include "colour/producttable.h"
#include "core/device/devicebackup.h"
#include "core/settings/irrtimesettings.h"
#include "desktop_recorder.h"
#include "device_fixture.h"
#include "driven_now.h"
#include "failing_disk.h"
#include "file_size_limit.h"
#include "history_integral.h"
#include "lightness_run.h"
#include "files/excelautomation.h"
#include "files/spectrumfile70.h"
#include "history/TChemdisp.h"
#include "history/THisdrawForm.h"
#include "history/timeseriesfiles.h"
#include "history/TOxForm.h"
#include "history/TProcsetform.h"
#include "history/Tcalibrationform.h"
#include "history/chemometry.h"
#include "history/historyapplication.h"
#include "history/historydefinitions.h"
#include "history/timeseriesoutput.h"
#include "irradiance/TIntCalForm.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/autoadjust.h"
#include "irradiance/irrad50.h"
#include "irradiance/irradianceapplication.h"
#include "irradiance/irrchartsettings.h"
#include "irradiance/TirrchartF.h"
#include "irradiance/irrchartlogic.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "modes/TFOSSettingsF.h"
#include "modes/TForm3D.h"
#include "modes/TStoreToRamF.h"
#include "modes/TVoltageAlarmForm.h"
#include "modes/TfrmKR4107LIBS.h"
#include "modes/TfrmLIBSProgress.h"
#include "modes/TfrmSetSaveParam.h"
#include "modes/fosscan.h"
#include "modes/modesapplication.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/radiogroup.h"
#include "platform/tabcontrol.h"
#include "platform/tickclock.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsxfile.h"
#include "service/TDetectorTestF.h"
#include "service/TKalform.h"
#include "service/TStrayLightTestForm.h"
#include "service/TfrmKR4107SVR.h"
#include "service/detectorcriteria.h"
#include "service/serviceapplication.h"
#include "spreadsheet_reset.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QDir>
#include <QRegularExpression>
#include <QDirIterator>
#include <QLineEdit>
#include <QMenu>
#include <QTabWidget>
#include <QPrinter>
#include <QPushButton>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <algorithm>
#include <utility>
#include <functional>
#include <stdexcept>
#include <gtest/gtest.h>
#include <map>
#include <optional>

namespace faultsweep_test {

namespace virt = platform::virt;
using mainwindow::Form1;

// Thrown at a dialog that keeps coming back: it ends the command that shows it.
struct EndlessDialog : std::runtime_error {
    EndlessDialog() : std::runtime_error("a dialog came back without end") {}
};

// The last LIBS run of a session was complete when its progress window was closed.
bool g_libsRunEnded = false;
// The irradiance settings' next OK is given on the time-series page.
bool g_irrTimePage = false;

// Answers as a user who clicks OK or Yes, retries the connection when no device was found, and
// cancels what asks for a file or another form; records every text shown.
class SweepDialogs : public platform::DialogResponder {
public:
    SweepDialogs() : m_previous(platform::SetDialogResponder(this)) {}
    ~SweepDialogs() override { platform::SetDialogResponder(m_previous); }

    platform::DialogAnswer respond(const platform::DialogRequest &r) override
    {
        shown << r.text;
        if (r.kind != platform::DialogKind::Message && ++m_asked[r.caption + r.text] > 50)
            throw EndlessDialog();
        switch (r.kind) {
        case platform::DialogKind::Question:
            return {r.buttons & platform::mbYes ? platform::mrYes : platform::mrOk, {}, {}};
        case platform::DialogKind::Message:
            return {platform::mrOk, {}, {}};
        case platform::DialogKind::Modal:
            return {modalAnswer(r), {}, {}};
        case platform::DialogKind::SaveFile:
            // A new calibration line is saved into the settings folder.
            if (r.filter.startsWith(QLatin1String("Calibration files")))
                return {platform::mrOk, QStringLiteral("line"), {}};
            // The L*a*b* chart's report, into the data folder.
            if (r.filter.startsWith(QLatin1String("Rich Text Format files")) && colour::labchartF &&
                colour::labchartF->isVisible())
                return {platform::mrOk, core::global.DataDir + QStringLiteral("labchart"), {}};
            // The stray-light report goes into the data folder.
            if (r.filter.startsWith(QLatin1String("Rich Text Format files")))
                return {platform::mrOk, core::global.DataDir + QStringLiteral("stray"), {}};
            // An intensity calibration under the name offered, in the data folder.
            if (r.filter.startsWith(QLatin1String("Fiber Calibration File")) && !r.fileName.isEmpty())
                return {platform::mrOk, kit::JoinPath(r.value, r.fileName), {}};
            // Store-to-RAM scans and the picture reports, there too.
            if (r.filter.startsWith(QLatin1String("ROH files")))
                return {platform::mrOk, QStringLiteral("ram.roh"), {}};
            if (r.filter.startsWith(QLatin1String("RTF files")))
                return {platform::mrOk, QStringLiteral("charts"), {}};
            return {platform::mrCancel, {}, {}};
        case platform::DialogKind::Input:
            // The comment of the irradiance chart's Save Data.
            if (r.caption == QLatin1String("Comments"))
                return {platform::mrOk, QStringLiteral("sweep"), {}};
            return {platform::mrCancel, {}, {}};
        case platform::DialogKind::OpenFile:
            // The irradiance chart's newest saved spectrum.
            if (r.filter.startsWith(QLatin1String("Graph - Irradiance Mode"))) {
                const QDir data(core::global.DataDir);
                const QStringList saved = data.entryList({"IRRCHART*.IRR"}, QDir::Files, QDir::Name);
                if (saved.isEmpty())
                    return {platform::mrCancel, {}, {}};
                const QString path = data.absoluteFilePath(saved.last());
                return {platform::mrOk, path, {path}};
            }
            // The saved scans, in the 3D display.
            if (r.filter.startsWith(QLatin1String("Graph - Scope Mode"))) {
                QStringList scans;
                for (const QString &name : QDir::current().entryList({"ram*.roh"}, QDir::Files))
                    scans << QDir::current().absoluteFilePath(name);
                return {scans.isEmpty() ? platform::mrCancel : platform::mrOk, scans.value(0), scans};
            }
            return {platform::mrCancel, {}, {}};
        case platform::DialogKind::Print:
            // File, Print: to "chart.pdf" in the data folder.
            if (r.printer && r.maxPage == 0) {
                r.printer->setOutputFormat(QPrinter::PdfFormat);
                r.printer->setOutputFileName(core::global.DataDir + QStringLiteral("chart.pdf"));
                return {platform::mrOk, {}, {}};
            }
            return {platform::mrCancel, {}, {}};
        default:
            return {platform::mrCancel, {}, {}};
        }
    }
    void announce(const platform::DialogRequest &r) override { shown << r.text; }

    QStringList shown;

private:
    static int modalAnswer(const platform::DialogRequest &r)
    {
        // The irradiance settings: a look at the chart page (open as after a calibration), then
        // OK on the calibration page.
        if (auto *irr = qobject_cast<irradiance::TirrSettingsForm *>(r.form)) {
            irr->UnlockTabs();
            // The irradiance time series: its page shown, F1 enabled (its first parameter, x, of
            // the first channel) saving "IrrTime.dat" at most every second, confirmed.
            if (std::exchange(g_irrTimePage, false)) {
                irr->PageControl1->selectTab(2);
                irr->rgEnable->setItemIndex(0);
                platform::RunHandler([irr] { irr->rgEnableClick(); });
                core::Global &g = core::global;
                g.IrrTimeSave = true;
                g.IrrTimeSaveEvery = 1;
                irr->edtIrrTimeSaveEvery->setText(QStringLiteral("1"));
                g.IrrTimeOutputFile = g.DataDir + QStringLiteral("IrrTime.dat");
                g.IrrTimeCreateBackup = false;
                g.IrrTimeNoDisplay = false;
                g.LastSaveTime.fill(0);
                return platform::mrOk;
            }
            irr->PageControl1->selectTab(1);
            irr->PageControl1->selectTab(0);
            return platform::mrOk;
        }
        // The product table: Yes to replacing a ProductID; the table window closed with OK.
        if (auto *table = qobject_cast<colour::Tcooreftableform *>(r.form)) {
            table->okbtn->click();
            return platform::mrOk;
        }
        if (r.caption == QLatin1String("ColorExistsF"))
            return platform::mrYes;
        // The detector test: the noise test set up, the detector logged, OK.
        if (auto *detector = qobject_cast<service::TDetectorTestF *>(r.form)) {
            platform::RunHandler([detector] { detector->btnTestNoiseClick(); });
            platform::RunHandler([detector] { detector->btnSaveClick(); });
            return platform::mrOk;
        }
        // Save Parameters: two spectra of each channel, the first at once, then every 5 ms.
        if (auto *save = qobject_cast<modes::TfrmSetSaveParam *>(r.form)) {
            save->PageControl1->setCurrentIndex(0);
            save->firstscan->setText("0");
            save->betweenscan->setText("0.005");
            save->Number->setText("2");
            return platform::mrOk;
        }
        // LIBS: short runs; a run started in the progress window, then Close once it is over.
        if (auto *libs = qobject_cast<modes::TfrmKR4107LIBS *>(r.form)) {
            libs->edtNrms->setText("2");
            libs->edtTimeBetween->setText("20");
            return platform::mrOk;
        }
        if (auto *progress = qobject_cast<modes::TfrmLIBSProgress *>(r.form)) {
            platform::RunHandler([progress] { progress->btnStartClick(); });
            const uint32_t start = platform::GetTickCount();
            while (core::global.Measuring && platform::GetTickCount() - start < 500)
                platform::Delay(0);
            g_libsRunEnded = !core::global.Measuring && core::global.LibsSettings.CurMeasurement[0] == 2;
            return platform::mrCancel;
        }
        // The fibre switch's settings: its FOS reference and FOS dark saved from the scans that
        // follow the clicks, then OK.
        if (auto *fos = qobject_cast<modes::TFOSSettingsF *>(r.form)) {
            platform::RunHandler([fos] { fos->btnFOSRefClick(); });
            platform::RunHandler([fos] { fos->btnFOSDarkClick(); });
            const uint32_t start = platform::GetTickCount();
            while (modes::FosRequestPending() && platform::GetTickCount() - start < 200)
                platform::Delay(0);
            return platform::mrOk;
        }
        // The port chosen; the fibre diameters and the history functions' entry closed with OK.
        return r.caption == QLatin1String("frmSelectPort") || r.caption == QLatin1String("FiberDialog") ||
                       r.caption == QLatin1String("HisFuncForm")
                   ? platform::mrOk
                   : platform::mrCancel;
    }

private:
    platform::DialogResponder *m_previous;
    std::map<QString, int> m_asked;
};

// One save of the session, and how the disk treats it.
struct DiskFault {
    int save = -1;        // the save of the clean session (counted from 0) at which the disk fails
    // That save as its file and how many saves of the file came before it: the number of row
    // copies before it follows the scans and frames of the session, and may shift its place in
    // the whole count.
    QString file;
    int occurrence = 0;
    bool folder = false;  // its folder refuses this and every later save into it
    qint64 bytes = 0;     // otherwise: this save fails after so many bytes
    // The kernel refuses instead (the process's file-size limit, set at this save): from the first
    // byte of every file, or from half-way into this save's bytes on; lifted kLiftedAfter saves
    // later.
    enum class Kernel { No, FromTheFirstByte, FromTheMiddle } kernel = Kernel::No;
    // The kernel refuses the file again once it took a save after the first refusal: the limit
    // lifted at the next save, set again (the same way) at the file's save after one that went
    // through, and lifted kLiftedAfter saves after that. The session's history run then measures
    // on for two seconds after its pause.
    bool again = false;
};

constexpr int kLiftedAfter = 6;

struct Outcome {
    QStringList calls;                  // the driver's calls
    std::vector<QString> saves;         // the files written whole, in order
    std::map<QString, QByteArray> failedSaves;  // files whose last save failed: their content before
    QStringList shown;                  // texts of every dialog
    QStringList problems;               // broken guarantees
    std::map<QString, uint64_t> scans;  // scans each instrument took
    int vanishedStep = -1;              // the step at which the device went, if it did
    bool vanishedBeforeStretch = false; // it went before the last stretch of measuring
    std::map<QString, uint64_t> scansAtVanish;
    int workbooks = 0;                  // spreadsheet logs read back whole
};

const QStringList kSerials{"SWA", "SWB"};

// The program keeps its settings in the current folder.
class InFolder {
public:
    explicit InFolder(const QString &path) : m_previous(QDir::currentPath()) { QDir::setCurrent(path); }
    ~InFolder() { QDir::setCurrent(m_previous); }

private:
    QString m_previous;
};

void copyFolder(const QString &from, const QString &to)
{
    QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString source = it.next();
        const QString target = to + '/' + QDir(from).relativeFilePath(source);
        QDir().mkpath(QFileInfo(target).path());
        QFile::remove(target);
        QFile::copy(source, target);
    }
}

QByteArray contentOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

class Session {
public:
    // Runs in the folder work, emptied first and then filled with the files of seed (an
    // earlier run's), if given: the same folder every time, so the paths the settings keep hold.
    Session(const QString &work, const QString &seed) : m_work(work), m_seed(seed) {}

    Outcome run(std::optional<virt::CallFault> callFault, std::optional<DiskFault> diskFault);

private:
    bool pass(int ms);
    void step(const char *handler);
    void colourChart();
    void step(const std::function<void()> &command);
    void historyRun();
    void colourRun();
    void irradianceRun();
    void play();
    void storeToRam();
    void productionForms();
    void intensityCalibration();
    void fibreSwitchAndBattery();
    void check(Outcome &out) const;

    QString m_work;
    QString m_seed;
    int m_step = 0;
    bool m_stretchBegun = false;
    bool m_hung = false;
    std::optional<virt::CallFault> m_callFault;
    bool m_seriesRunsOn = false;  // the history run measures on after its pause (DiskFault::again)
    Outcome *m_out = nullptr;
};

// Lets ms of driven time pass with every message handled; false when time stops moving.
bool Session::pass(int ms)
{
    const uint32_t deadline = platform::GetTickCount() + static_cast<uint32_t>(ms);
    for (int turns = 0; static_cast<int32_t>(platform::GetTickCount() - deadline) < 0; ++turns) {
        if (turns > 200000) {
            m_hung = true;
            return false;
        }
        platform::Delay(0);
        // Where a vanishing device goes, the scans the others have taken so far.
        if (m_callFault && m_callFault->vanish && m_out->vanishedStep < 0 &&
            virt::CallsMade() > m_callFault->position) {
            m_out->vanishedStep = m_step;
            m_out->vanishedBeforeStretch = !m_stretchBegun;
            for (const QString &s : kSerials)
                m_out->scansAtVanish[s] = virt::ScansTaken(s);
        }
    }
    return true;
}

// A command as the user gives it: through the handler boundary of the window.
void Session::step(const char *handler)
{
    ++m_step;
    if (Form1)
        platform::RunHandler([h = QString::fromLatin1(handler)] { Form1->runHandler(h); });
}

// The L*a*b* chart on the first channel: its start, a dark saved from its scan, Exit (its
// buttons only while it is shown).
void Session::colourChart()
{
    step("chartbtnClick");
    pass(40);
    for (auto click : {&colour::TlabchartF::ToolButton4Click, &colour::TlabchartF::ExitbtnClick}) {
        ++m_step;
        if (colour::labchartF && colour::labchartF->isVisible())
            platform::RunHandler([click] { (colour::labchartF->*click)(); });
        pass(20);
    }
}

// A command of another window, through the handler boundary.
void Session::step(const std::function<void()> &command)
{
    ++m_step;
    platform::RunHandler(command);
}

// "Start Measuring" of an integral on the first channel, saving with a backup; the run is then
// ended as its window's Exit would end it. The pause is longer than the interval, so that the
// first scan after it writes a second row, whose copy is appended to the backup. For a fault that
// refuses the file again, the run measures on for two seconds after the pause: two rows more.
void Session::historyRun()
{
    step([] {
        core::Global &g = core::global;
        testsupport::SetOneIntegralFunction();
        g.HistorySave = 1;
        g.HistorySaveEvery = 1;  // two rows only: every save adds two sweep cases
        g.HistoryOutputFile = g.DataDir + QStringLiteral("History.dat");
        g.HistoryCreateBackup = true;
        history::SaveHistorySettings();
    });
    step("StartMeasuring1Click");
    const uint64_t scansBefore = virt::ScansTaken("SWA");
    pass(40);
    // A run whose window shows it running takes scans, whatever became of its first row.
    const history::THisdrawForm *w = history::HisdrawForm;
    if (!m_callFault && w && w->isVisible() && core::global.TimeSeriesRunning && w->StartPauseButton->text() == "&Pause"
        && virt::ScansTaken("SWA") < scansBefore + 2)
        m_out->problems << QStringLiteral("the history run shows it runs but takes no scans");
    // Pause, Start and Exit, each while the window is there to take it.
    using Click = void (history::THisdrawForm::*)();
    const std::pair<Click, int> clicks[]{{&history::THisdrawForm::StartPauseButtonClick, 1100},
                                         {&history::THisdrawForm::StartPauseButtonClick, m_seriesRunsOn ? 2100 : 20},
                                         {&history::THisdrawForm::ExitbtnClick, 20}};
    for (const auto &[click, ms] : clicks) {
        ++m_step;
        if (history::HisdrawForm && history::HisdrawForm->isVisible())
            platform::RunHandler([click] { (history::HisdrawForm->*click)(); });
        pass(ms);
    }
    if (core::global.TimeSeriesRunning)
        m_out->problems << QStringLiteral("the history run goes on after Exit");
}

// A colour run of "L" on the first channel, saving "CooTime.dat" with its backup: the tool
// button's start, scans, Exit. A colour start keeps the rows' times of the history run before,
// so with a day's interval the run writes its header only, whatever the session's pace.
void Session::colourRun()
{
    step([] {
        testsupport::SetOneLightnessFunction(0, 86400, core::global.DataDir + QStringLiteral("CooTime.dat"), true);
        if (colour::cooform)
            colour::cooform->SaveColorTimeSettings();
    });
    step("colorhistbtnClick");
    pass(40);
    ++m_step;
    if (history::HisdrawForm && history::HisdrawForm->isVisible())
        platform::RunHandler([] { history::HisdrawForm->ExitbtnClick(); });
    pass(20);
    if (core::global.TimeSeriesRunning || core::global.ColorTimeSeriesActive)
        m_out->problems << QStringLiteral("the colour run goes on after Exit");
}

// An irradiance run of x on the first channel, started from the irradiance settings' time-series
// page: scans, Exit. An irradiance start keeps the rows' times of the runs before; the page's
// answer makes them a day old, so that the first scan writes a row and the next ones, less than a
// second later, none (every row is four saves, each two sweep cases).
void Session::irradianceRun()
{
    g_irrTimePage = true;
    step("AbsoluteIrradianceMeasurement1Click");
    g_irrTimePage = false;
    pass(60);
    ++m_step;
    if (history::HisdrawForm && history::HisdrawForm->isVisible())
        platform::RunHandler([] { history::HisdrawForm->ExitbtnClick(); });
    pass(20);
    if (core::global.TimeSeriesRunning || core::global.IrrTimeSeriesActive)
        m_out->problems << QStringLiteral("the irradiance run goes on after Exit");
}

// Store to RAM on the first channel: a block of 20 scans recorded, browsed, a second recording
// stopped, the window closed. Both Start buttons must be usable again.
void Session::storeToRam()
{
    step("StoreToRamMenuClick");
    modes::TStoreToRamF *ram = modes::StoreToRamF;
    if (!ram || !ram->isVisible()) {
        m_out->problems << QStringLiteral("the store-to-RAM window did not open");
        return;
    }
    ram->NrofRamscans->setText("20");
    ram->EdtIntTime->setText("2");
    step([ram] { ram->StartButton1Click(); });
    pass(60);
    step([ram] { ram->ScrollBar1Scroll(modes::ScrollCode::Bottom, 0); });
    step([ram] { ram->ScrollBar2Scroll(modes::ScrollCode::PageDown, 0); });
    if (ram->StartButton1->isEnabled())
        step([ram] { ram->StartButton1Click(); });
    pass(10);
    step([ram] { ram->StopButton1Click(); });
    if (!ram->StartButton1->isEnabled())
        m_out->problems << QStringLiteral("the store-to-RAM Start stays disabled after Stop");
    step([ram] { ram->close(); });
    if (!core::MainUi().enabled(ui::StartStopbutton))
        m_out->problems << QStringLiteral("the main Start/Stop stays disabled after the store-to-RAM window closed");
    pass(20);
}

// The production forms on the first channel: a stray-light measurement kept and reported, then
// the detector test with one detector logged, on a production share inside the session's folder.
void Session::productionForms()
{
    QDir(m_work).mkpath(QStringLiteral("share"));
    QFile setting(m_work + QStringLiteral("/production.ini"));
    if (setting.open(QIODevice::WriteOnly))
        setting.write((m_work + QStringLiteral("/share\r\n")).toLocal8Bit());
    setting.close();
    step("StraylightTest1Click");
    service::TStrayLightTestForm *stray = service::StrayLightTestForm;
    if (!stray || !stray->isVisible()) {
        m_out->problems << QStringLiteral("the stray-light test did not open");
        return;
    }
    core::MainUi().setChecked(ui::SubtractSavedDark1, true);
    core::global.MeasConfigs[0].NrOfAverages = 100;
    step([stray] { stray->MeasButtonClick(); });
    step([stray] { stray->ReportBtnClick(); });
    step([stray] { stray->CloseBtnClick(); });
    pass(20);
    step("DetectorTest1Click");
    pass(20);
    // The integration time and averages of before, as the user sets them back.
    core::MainUi().setText(ui::EditIntTime, "8");
    step("EditIntTimeExit");
    core::MainUi().setText(ui::editAverage, "2");
    step("editAverageExit");
    pass(20);
}

// An intensity calibration of the first channel on a flat lamp: reference and dark taken, the
// calibration saved to a file and into the device, the save dialog closed.
void Session::intensityCalibration()
{
    using irradiance::irrSettingsForm;
    using irradiance::IntCalForm;
    if (!irrSettingsForm || !IntCalForm) {
        m_step += 7;
        return;
    }
    QFile lampFile(m_work + QStringLiteral("/flat.lmp"));
    if (lampFile.open(QIODevice::WriteOnly))
        lampFile.write("100 10\r\n2000 10\r\n");
    lampFile.close();
    core::global.LampFile = lampFile.fileName();
    irrSettingsForm->edtDiameter->setText(QStringLiteral("600"));
    step([] { irrSettingsForm->btnStartCalibrationClick(); });
    pass(40);
    step([] { irrSettingsForm->btnrefcalClick(); });
    step([] { irrSettingsForm->btndarkcalClick(); });
    step([] { irrSettingsForm->btnSaveCalibrationClick(); });
    step([] { IntCalForm->SaveAsClick(); });
    step([] { IntCalForm->btnSaveToEEPROMClick(); });
    step([] { IntCalForm->btnCloseClick(); });
    pass(20);
}

// The fibre switch's settings confirmed after its FOS reference and dark were saved, the switch
// window run a little and put away; then a battery below its shutdown level while monitoring.
void Session::fibreSwitchAndBattery()
{
    step("byTrevaloINLINEUVVIS1Click");
    pass(40);
    if (core::MainUi().checked(ui::byTrevaloINLINEUVVIS1))
        step("byTrevaloINLINEUVVIS1Click");
    step("VoltageAlarmMenuClick");
    modes::TVoltageAlarmForm *battery = modes::VoltageAlarmForm;
    if (!battery || !battery->isVisible()) {
        m_out->problems << QStringLiteral("the battery monitoring window did not open");
        return;
    }
    step([battery] {
        battery->RadioGroup1->setItemIndex(0);
        battery->SaveBtnClick();
    });
    virt::SetAnalogInput(kSerials[0], platform::QVX_AIN_BATTERY, 1.0f);
    step([battery] { battery->StartBtnClick(); });
    pass(20);
    // The monitor's tick, as its timer gives it 2.5 s later: the sweep does not wait for it,
    // which would be a third of the session's time.
    step([battery] { battery->Timer1Timer(); });
    pass(20);
    if (battery->Timer1->isEnabled())
        step([battery] { battery->StartBtnClick(); });
    step([battery] { battery->CloseBtnClick(); });
}

// The recorded session: the user's commands, with time passing between them.
void Session::play()
{
    history::RegisterHistory();
    irradiance::RegisterIrradiance();
    modes::RegisterModes();
    colour::RegisterColour();
    service::RegisterService();
    mainwindow::CreateForms();
    if (Form1) {
        core::MainUi().setText(ui::EditIntTime, "5");
        step("StartStopbuttonClick");
        pass(60) && (step("Dark1Click"), pass(40)) && (step("Reference1Click"), pass(40)) &&
            (step("AbsorbanceMode1Click"), pass(40)) && (step("ScopeMode1Click"), pass(30)) &&
            (step("SaveBtnClick"), pass(20));
        // Oxygen settings closed ("oxygen.ini"), a chemometry line fitted and saved (".cal"),
        // the concentrations logged.
        const auto inForm = [this](QWidget *form, const std::function<void()> &handler) {
            if (form)
                step(handler);
            else
                ++m_step;
        };
        step("OxSettingsClick");
        inForm(history::OxForm, [] { history::OxForm->Button6Click(); });
        step("ChemSettingsClick");
        inForm(history::calibrationform, [] { history::calibrationform->CalculateBtnClick(); });
        step("ChemEnabled1Click");
        pass(20);
        inForm(history::Chemdisp, [] { history::Chemdisp->btnSaveChemClick(); });
        // Two files of each channel saved 5 ms apart (the Save Parameters dialog); the run stops
        // the measurement when it is done.
        step("SaveParameters1Click");
        pass(60);
        colourChart();
        if (core::MainUi().caption(ui::StartStopbutton) == "Start")
            step("StartStopbuttonClick");
        pass(20);
        core::MainUi().setText(ui::EditIntTime, "8");
        step("EditIntTimeExit");
        core::MainUi().setText(ui::editAverage, "2");
        step("editAverageExit");
        pass(60);
        core::MainUi().setText(ui::EditWav, "500");
        step("EditWavExit");
        step("Cal1Click");
        step("AbsoluteIrradianceMeasurement1Click");
        step("SelectFiberDiameter1Click");
        step("AutoscaleYaxis1Click");
        step("Print1Click");  // the chart printed to "chart.pdf", over the seed run's
        step("FunctionEntry1Click");  // writes "hcf.ini"
        storeToRam();
        // An intensity calibration, saved to a file and into the EEPROM.
        intensityCalibration();
        // Process control: "&Enable" (the driver's outputs) and both output dialogs' OK.
        step("PC_Enable1Click");
        step("DigitalOutputSettings1Click");
        inForm(history::Procsetform, [] { history::Procsetform->Button1Click(); });  // "digital.ini"
        step("AnalogOutputSettings1Click");
        inForm(history::Procsetform2, [] { history::Procsetform2->OKBtnClick(); });  // "analog.ini"
        // LIBS: two measurements paced 20 ms apart ("libs.ini" kept by its settings), a run in
        // the progress window, Close. The first channel averages apart from the others, so that
        // the LIBS check asks for one count.
        core::global.MeasConfigs[0].NrOfAverages = 1;
        step("Settings2Click");
        step("KR4107LibsEnable1Click");
        pass(20);
        if (core::MainUi().caption(ui::StartStopbutton) == "Start")
            step("StartStopbuttonClick");
        m_stretchBegun = true;
        pass(300);  // a stretch of measuring, longer than a device list read again
        // The fibre switch and a battery shutdown ("FOS.ini", "FOSref0.dat", "fosdark0.dat",
        // "VoltageAlarm.ini").
        fibreSwitchAndBattery();
        // A new wavelength calibration of the first channel from its last scan, stored with OK.
        step("Calibration1Click");
        inForm(service::Kalform, [] { service::Kalform->Button1Click(); });
        // The product table: a reference added (appended at the first start, replaced from the
        // second on), then the table window's OK.
        if (colour::Tcooform *coo = colour::cooform) {
            coo->PageControl1->setTabIndex(colour::Tcooform::ChartPage);
            coo->EditPID->setText("Sweep");
            coo->EditLREF->setText("50.00");
            coo->Editaref->setText("10.00");
            coo->Editbref->setText("-5.00");
            step([coo] { coo->AddrefbtnClick(); });
            step([coo] { coo->selectrefbtnClick(); });
        }
        // Store-to-RAM scans saved and both picture reports written; the scans in the 3D display.
        if (modes::TStoreToRamF *ram = modes::StoreToRamF) {
            step("StoreToRamMenuClick");
            ram->NrofRamscans->setText("5");
            step([ram] { ram->StartButton1Click(); });
            pass(60);
            step([ram] { ram->SaveBtnClick(); });
            step([ram] { ram->SaveGraphsBtnClick(); });
            step([ram] { ram->close(); });
            step("Display3DGraph1Click");
            if (modes::TForm3D *form = modes::Form3D) {
                step([form] { form->btnLoadClick(); });
                step([form] { form->SaveGraphsButtonClick(); });
                step([form] { form->close(); });
            }
        }
        // The L*a*b* chart's colour saved to its results file and its RTF report written.
        step("chartbtnClick");
        pass(40);
        if (colour::TlabchartF *chart = colour::labchartF; chart && chart->isVisible()) {
            step([chart] { chart->savecolorbtnClick(); });
            step([chart] { chart->SaveRTFbtnClick(); });
            step([chart] { chart->ExitbtnClick(); });
        } else {
            m_step += 3;
        }
        pass(20);
        // A history run on the first channel saving "History.dat" with its backup: scans, Pause, Start, Exit.
        historyRun();
        // The automatic integration time switched on, a dark calibration with a long phase of
        // 5 ms stored (Yes), the page saved ("irraai.ini").
        if (irradiance::TirrSettingsForm *irr = irradiance::irrSettingsForm) {
            irr->UnlockTabs();
            irr->PageControl1->selectTab(3);
            irr->edtAAIMaxInttime->setText(QStringLiteral("5"));
            step([irr] { irr->edtAAIChange(irr->edtAAIMaxInttime); });
            step([irr] { irr->btnMeasureAAIShortClick(); });
            for (int i = 0; i < 300 && core::global.AutoAdjustDarkRunning && pass(50); ++i) {
            }
            irr->chkAAIApplyAutoAdjust->setChecked(true);
            step([irr] { irr->SaveAutoAdjustSettings(); });
            irr->chkAAIApplyAutoAdjust->setChecked(false);
            step([irr] { irr->SaveAutoAdjustSettings(); });
        }
        // The irradiance time series started from its settings page ("irrtime62.ini", "IrrTime.dat").
        irradianceRun();
        // The production forms late: the detector test leaves channel 0's shutter closed.
        productionForms();
        // The board assembly form's cooler and blackened-pixel settings stored into channel 0.
        if (service::TfrmKR4107SVR *board = service::frmKR4107SVR) {
            step([board] { board->FormShow(); });
            pass(20);
            step([board] { board->btnSetClick(); });
            step([board] { board->btnSet2Click(); });
            step([board] { board->FormClose(); });
        }
        // The irradiance chart on the calibrated channel: scans, a dark, Exit ("radio.ini").
        if (irradiance::TirrSettingsForm *irr = irradiance::irrSettingsForm) {
            irr->UnlockTabs();
            irr->PageControl1->selectTab(1);  // lists the calibrated channels
            irr->PageControl1->selectTab(0);
            step("ChromaticityDiagram1Click");
            pass(40);
            if (irradiance::irrchartF && irradiance::irrchartF->isVisible()) {
                step([] { irradiance::irrchartF->SpeedButton1Click(); });
                pass(20);
                // Save Data with the spectrum and the picture.
                irr->chkSaveIrrSpectrum->setChecked(true);
                irr->chkSaveToJPG->setChecked(true);
                step([] { irradiance::irrchartF->btnSaveClick(); });
                pass(20);
                step([] { irradiance::irrchartF->ExbtnClick(); });
            }
        }
        // The saved irradiance spectrum shown again, converted to ASCII and to a workbook.
        if (irradiance::TirrchartF *chart = irradiance::irrchartF) {
            step([chart] { chart->btnOpenClick(); });
            step([chart] {
                chart->ChartWattsClickTitle(0, Qt::RightButton, QPoint(10, 5));
                chart->PopupMenu1->hide();
            });
            step([chart] { chart->ConverttoASCII1Click(); });
            step([chart] { chart->ConverttoExcel1Click(); });
        }
        // A colour run ("cootime.ini", "CooTime.dat" and its backup).
        colourRun();
        // "Excel Output" on: a history run of an integral and a view spectrum logs in export mode, Exit writes its workbooks.
        {
            step("ExcelEnable1Click");
            step([] {
                core::Global &g = core::global;
                g.HcfFunctions = {};
                for (std::size_t f = 0; f < 2; ++f) {
                    core::Global::HCFrecord &h = g.HcfFunctions[f];
                    h.FunctionType = f == 0 ? 1 : 3;
                    h.FromWavelength = 400;
                    h.ToWavelength = 500;
                    h.MultiplyFactor = 1;
                    h.DisplayTime = 10;
                }
                g.HistorySave = 0;
                history::SaveHistorySettings();
            });
            step("StartMeasuring1Click");
            pass(40);
            ++m_step;
            if (history::HisdrawForm && history::HisdrawForm->isVisible())
                platform::RunHandler([] { history::HisdrawForm->ExitbtnClick(); });
            pass(20);
            step("ExcelEnable1Click");
        }
        if (core::MainUi().caption(ui::StartStopbutton) == "Stop")
            step("StartStopbuttonClick");
        pass(20);
        ++m_step;
        Form1->close();
        pass(4000);
    }
}

Outcome Session::run(std::optional<virt::CallFault> callFault, std::optional<DiskFault> diskFault)
{
    Outcome out;
    m_out = &out;
    m_callFault = callFault;
    m_seriesRunsOn = diskFault && diskFault->again;
    QDir(m_work).removeRecursively();
    QDir().mkpath(m_work);
    if (!m_seed.isEmpty())
        copyFolder(m_seed, m_work);
    InFolder folder(m_work);
    platform::DrivenClock clock;
    testsupport::DrivenNow now;  // the time series' save rules follow the session's clock
    SweepDialogs dialogs;
    testsupport::DesktopRecorder desktop;  // the logging run's workbooks are not opened
    testsupport::ResetSpreadsheet();
    virt::Reset();
    core::global = core::Global{};
    testsupport::ResetWindowModel();
    for (const QString &serial : kSerials) {
        virt::InstrumentDeclaration declared =
            serial == "SWB" ? virt::Tcd1304Instrument(serial, "Sweep B") : virt::InstrumentDeclaration{};
        declared.serial = serial;
        declared.name = "Sweep " + serial;
        declared.shutterOnOutput3 = true;
        virt::AddInstrument(declared);
    }
    if (callFault)
        virt::InjectCallFault(*callFault);
    std::map<QString, int> savesOfFile;
    bool faultMet = false;
    QString refusedFolder;
    // While the kernel refuses: the last save, which must have left its file as it was or be
    // whole in it (an append: the row whole at the end or not there at all).
    struct KernelSave {
        QString file;
        QByteArray before;
        qint64 size = 0;
        bool append = false;
    };
    std::optional<KernelSave> kernelSave;
    std::optional<testsupport::FileSizeLimit> limit;
    int savesLimited = 0;
    int refusals = 0;             // how often the limit was set
    bool refuseAgain = false;     // the file took a save after its first refusal
    const auto checkKernelSave = [&] {
        if (!kernelSave)
            return;
        const QByteArray now = contentOf(m_work + '/' + kernelSave->file);
        const QByteArray &before = kernelSave->before;
        const bool whole = now == before || (!kernelSave->append && now.size() == kernelSave->size)
            || (now.size() == before.size() + kernelSave->size && now.startsWith(before));
        if (!whole)
            out.problems << QStringLiteral("%1 is neither as it was (%2 bytes) nor written whole (%3 bytes) "
                                           "after a save the kernel refused: %4 bytes")
                                .arg(kernelSave->file)
                                .arg(before.size())
                                .arg(kernelSave->size)
                                .arg(now.size());
        kernelSave.reset();
    };
    testsupport::SetWriteFault([&](const QString &path, qint64 size) -> qint64 {
        const QString file = QDir(m_work).relativeFilePath(path);
        const int occurrence = savesOfFile[file]++;
        out.saves.push_back(file);
        if (diskFault && diskFault->kernel != DiskFault::Kernel::No) {
            checkKernelSave();
            const bool ofTheFault = file == diskFault->file;
            if (!limit && ofTheFault && (occurrence == diskFault->occurrence || std::exchange(refuseAgain, false))) {
                faultMet = true;
                const bool middle = diskFault->kernel == DiskFault::Kernel::FromTheMiddle;
                limit.emplace(middle ? static_cast<rlim_t>(testsupport::WriteFaultOffset() + size / 2) : 0);
                savesLimited = 0;
                ++refusals;
            } else if (limit && ++savesLimited > (diskFault->again && refusals == 1 ? 0 : kLiftedAfter)) {
                limit.reset();
                refuseAgain = diskFault->again && refusals == 1 && ofTheFault;
            } else if (!limit && ofTheFault && diskFault->again && refusals == 1) {
                refuseAgain = true;
            }
            if (limit)
                kernelSave = KernelSave{file, contentOf(path), size, testsupport::WriteFaultOffset() > 0};
            return qint64(-1);
        }
        // A save that fails must leave the file as it is now, until a save of it succeeds: a
        // whole file as it was, an append (a series' row) without any part of its row.
        auto failing = [&](qint64 bytes) {
            out.failedSaves.try_emplace(file, contentOf(path));
            return bytes;
        };
        const QString folder = QFileInfo(path).absolutePath();
        if (!refusedFolder.isEmpty() && folder == refusedFolder)
            return failing(0);
        if (diskFault && file == diskFault->file && occurrence == diskFault->occurrence) {
            faultMet = true;
            if (diskFault->folder) {
                refusedFolder = folder;
                testsupport::RefuseFolder(folder);
            }
            return failing(diskFault->folder ? 0 : std::min(diskFault->bytes, size));
        }
        out.failedSaves.erase(file);
        return qint64(-1);
    });

    try {
        play();
    } catch (const std::exception &e) {
        out.problems << QStringLiteral("an exception escaped: %1").arg(QString::fromStdString(e.what()));
    }
    mainwindow::FreeForms();
    checkKernelSave();
    limit.reset();
    testsupport::SetWriteFault({});
    if (m_hung)
        out.problems << QStringLiteral("the session hung at step %1").arg(m_step);
    if (diskFault && !faultMet)
        out.problems << QStringLiteral("save %1 of %2 was not made").arg(diskFault->occurrence + 1).arg(diskFault->file);
    if (diskFault && diskFault->again && refusals < 2)
        out.problems << QStringLiteral("%1 took no save after its first refusal, to be refused again").arg(diskFault->file);
    out.calls = virt::CallLog();
    out.shown = dialogs.shown;
    for (const QString &s : kSerials)
        out.scans[s] = virt::ScansTaken(s);
    check(out);
    virt::Reset();
    core::global = core::Global{};
    return out;
}

// Every file complete and readable, every configuration written one that was read, every file
// whose save failed as it was, no message without end.
void Session::check(Outcome &out) const
{
    QDirIterator it(m_work, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QString name = QFileInfo(path).fileName();
        const QString ext = QFileInfo(path).suffix().toUpper();
        try {
            if (QStringList{"ROH", "ABS", "TRM", "IRR", "DRK", "REF"}.contains(ext)) {
                kit::BinaryReader in(path);
                if (in.readSingle() != 70.0f)
                    throw std::runtime_error("not version 70");
                const bool measurement = files::SpectrumFileKindOf(path) == files::SpectrumFileKind::Measurement;
                files::ReadChannelBlock(in, measurement, 7, path);
            } else if (ext == "TIT") {
                const QStringList lines = kit::ReadTextLines(path);
                if (lines.size() < 8 || !lines.value(1).startsWith(QLatin1String("Integration time: ")))
                    out.problems << name + QStringLiteral(" is not a whole table");
            } else if (ext == "XLSX") {
                // Every workbook reads back; the history log and the spectra log of the run with
                // "Excel Output" are counted.
                const std::unique_ptr<platform::xl::Workbook> book =
                    platform::xl::ReadXlsxFile(path, QFileInfo(path).completeBaseName());
                const platform::xl::Worksheet *rows = book->FindSheet(QStringLiteral("Quintelle Data"));
                const platform::xl::Worksheet *spectra = book->FindSheet(QStringLiteral("F2"));
                if ((rows && rows->Value(1, 3).Text.startsWith(QLatin1String("F1 ")))
                    || (spectra && spectra->Value(3, 1).Text == QLatin1String("Wavelength (nm)")))
                    ++out.workbooks;
            } else if (name == "colchrt.ini") {
                colour::ReadColorChartSettings(path);
            } else if (name == "cootime.ini") {
                colour::ReadColorTimeSettings(path);
            } else if (name == "irrchart.ini") {
                irradiance::ReadIrrChartSettings(path, {});
            } else if (name == "irrchart.txt") {
                if (kit::ReadTextLines(path).value(0) != QLatin1String("IRRADIANCE MEASUREMENT RESULTS"))
                    out.problems << name + QStringLiteral(" lacks its header");
            } else if (name == "radio.ini") {
                irradiance::ReadRadioIni(path);
            } else if (name == "irrtime62.ini") {
                if (kit::ReadTextLines(path).size() != 133)
                    out.problems << name + QStringLiteral(" is not whole");
                core::ReadIrrTimeSettings(path);
            } else if (name == "irrad50.ini") {
                irradiance::ReadIrrad50Ini(path);
            } else if (name == QLatin1String("History.dat") || name == QLatin1String("History.bak")
                       || name == QLatin1String("CooTime.dat") || name == QLatin1String("CooTime.bak")
                       || name == QLatin1String("IrrTime.dat")) {
                const QStringList lines = kit::ReadTextLines(path);
                history::SavedSeriesHeader header;
                const QString title = name.startsWith(QLatin1String("History"))
                    ? QStringLiteral("History Channel Functions Measurement Report")
                    : name.startsWith(QLatin1String("CooTime")) ? QStringLiteral("Color of Object Timeseries Measurement Report")
                                                                : QStringLiteral("Irradiance Timeseries Measurement Report");
                if (lines.size() < 36 || lines[0] != title || !history::ReadSavedSeriesHeader(lines, header)
                    || header.columns != 1)
                    out.problems << name + QStringLiteral(" lacks its header");
            } else if (name == "irraai.ini") {
                irradiance::ReadAutoAdjustFile(path);
            } else if (ext == "BAK") {
                core::DeviceConfig config{};
                core::ReadDeviceBackup(kit::ReadFileBytes(path), config, path);
                const bool tcd = name.startsWith("SWB");
                if (config.NrPixels != (tcd ? 3648 : 2048))
                    out.problems << name + QStringLiteral(" holds a configuration its device did not give");
            } else if (ext == "INI" && kSerials.contains(QFileInfo(path).completeBaseName().toUpper())) {
                if (kit::ReadTextLines(path).size() != 34)
                    out.problems << name + QStringLiteral(" is not whole");
            } else if (ext == "CFG") {
                // The coefficients a channel measures with are the ones its file keeps.
                kit::BinaryReader in(path);
                std::array<double, 9> values{};
                for (double &v : values)
                    v = in.readDouble();
                for (int ch = 0; ch < std::clamp<int>(core::global.NrOfChannels, 0, core::MaxChannels); ++ch)
                    if (platform::FixedText(core::global.DeviceIdentities[ch].SerialNumber) ==
                            QFileInfo(path).completeBaseName() &&
                        !std::equal(values.begin() + 4, values.end(), core::global.WavelengthCoefs[ch].begin()))
                        out.problems << name + QStringLiteral(" holds other coefficients than its channel uses");
            } else if (ext == "RTF") {
                if (!contentOf(path).endsWith("}\r\n"))
                    out.problems << name + QStringLiteral(" is not whole");
            } else if (ext == "FBR" || ext == "DFR") {
                // Four heading lines, a factor per pixel of the calibration row, the smoothing.
                const QStringList lines = kit::ReadTextLines(path);
                const int pixels = name.startsWith("SWB") ? 3648 : 2048;
                if (lines.size() != 4 + pixels + 1)
                    out.problems << name + QStringLiteral(" is not whole");
                for (int p = 0; p < pixels && 4 + p < lines.size(); ++p) {
                    float factor = 0;
                    bool missing = false;
                    kit::ParseFloatList(1, lines[4 + p], &factor, missing);
                    if (missing) {
                        out.problems << name + QStringLiteral(" lacks a factor");
                        break;
                    }
                }
            } else if (name == QLatin1String("FOS.ini")) {
                modes::ReadFosIni(path);
            } else if (name == QLatin1String("FOSref0.dat") || name == QLatin1String("fosdark0.dat")) {
                // The pixels of the first channel's device (the second's when the first went) and
                // the smoothing.
                const qint64 size = QFileInfo(path).size();
                if (size != 2049 * 8 && size != 3649 * 8)
                    out.problems << name + QStringLiteral(" is not whole");
            } else if (name == QLatin1String("VoltageAlarm.ini")) {
                const QStringList lines = kit::ReadTextLines(path);
                modes::BatteryAlarmTable records;
                if (modes::ReadBatteryAlarms(lines, records, path) != lines.size())
                    out.problems << name + QStringLiteral(" holds a line that is not read back");
            } else if (name == QLatin1String("hcf.ini")) {
                history::LoadHcfFile(path);
            } else if (ext == "PCT") {
                for (const QString &line : kit::ReadTextLines(path))
                    if (line.size() >= colour::ShortestProductLine && colour::ReadProductLine(line).faulty)
                        out.problems << name + QStringLiteral(" holds a damaged product line");
            } else if (name == "oxygen.ini" || name == "chem.ini" || name == "chemsave.ini") {
                const qsizetype lines = name == "oxygen.ini" ? 48 : name == "chem.ini" ? 8 : 2;
                if (kit::ReadTextLines(path).size() != lines)
                    out.problems << name + QStringLiteral(" is not whole");
            } else if (name == "digital.ini" || name == "analog.ini") {
                const int floats = name == "digital.ini" ? 24 : 19;
                kit::BinaryReader in(path);
                for (int i = 0; i < floats; ++i)
                    in.readSingle();
                if (QFileInfo(path).size() != floats * 4)
                    out.problems << name + QStringLiteral(" is not whole");
            } else if (ext == "CAL") {
                if (kit::ReadTextLines(path).size() != 100)
                    out.problems << name + QStringLiteral(" is not whole");
                history::ReadChemCalFile(path);
            } else if (name == "chem_out.txt") {
                const QStringList lines = kit::ReadTextLines(path);
                if (lines.size() < 2 || lines[0] != history::ChemLogHeading() ||
                    std::any_of(lines.begin() + 2, lines.end(), [](const QString &l) { return l.size() < 119; }))
                    out.problems << name + QStringLiteral(" holds a broken record");
            } else if (name == QLatin1String(service::CriteriaFileName)) {
                service::ReadCriteriaFile(path);
            } else if (ext == "TXT" && path.contains(QStringLiteral("/share/detector/"))) {
                const QStringList lines = kit::ReadTextLines(path);
                if (lines.size() < 2 || lines[0] != service::DetectorLogHeader() ||
                    std::any_of(lines.begin() + 2, lines.end(), [](const QString &l) { return l.size() < 253; }))
                    out.problems << name + QStringLiteral(" holds a broken line");
            } else if (ext == "RCM") {
                const QStringList lines = kit::ReadTextLines(path);
                if (lines.size() != 1 || lines[0].size() < 10)
                    out.problems << name + QStringLiteral(" is not whole");
            } else if (ext == "RTF") {
                const QByteArray rtf = contentOf(path);
                if (!rtf.startsWith("{\\rtf1") || !rtf.endsWith("}\r\n"))
                    out.problems << name + QStringLiteral(" is not whole");
            } else if (ext == "PDF") {
                const QByteArray pdf = contentOf(path);
                if (!pdf.startsWith("%PDF-") || !pdf.trimmed().endsWith("%%EOF"))
                    out.problems << name + QStringLiteral(" is not whole");
            } else if (name.startsWith(u'.') || name.endsWith(QStringLiteral(".new"))) {
                out.problems << name + QStringLiteral(" was left behind");
            }
        } catch (const std::exception &e) {
            out.problems << name + QStringLiteral(" cannot be read: ") + QString::fromStdString(e.what());
        }
    }
    for (const QString &serial : kSerials) {
        const core::DeviceConfig *eeprom = virt::Eeprom(serial);
        if (eeprom && eeprom->NrPixels != (serial == "SWB" ? 3648 : 2048))
            out.problems << serial + QStringLiteral(": a configuration that was not read went into the device");
    }
    std::map<QString, int> counts;
    for (const QString &text : out.shown)
        if (++counts[text] == 21)
            out.problems << QStringLiteral("shown again and again: ") + text.left(80);

    for (const auto &[file, before] : out.failedSaves)
        if (contentOf(m_work + '/' + file) != before)
            out.problems << file + QStringLiteral(" changed although its save failed");
}

// The calls the sweep gives a fault, with the codes the program tells apart.
std::vector<int32_t> codesFor(const QString &call)
{
    const QString name = call.section('(', 0, 0);
    if (name == "QVX_GetParameter" || name == "QVX_GetSecure")
        return {platform::QVX_ERR_COMMUNICATION, platform::QVX_ERR_SIZE};
    if (name == "QVX_Activate")
        return {platform::QVX_NO_HANDLE};
    return {platform::QVX_ERR_COMMUNICATION};
}

// The calls of one device; the others (the driver's start, the device list) can only fail.
bool belongsToADevice(const QString &call)
{
    static const QStringList driverCalls{"QVX_Init", "QVX_Done", "QVX_Register", "QVX_GetNrOfDevices", "QVX_GetList"};
    return !driverCalls.contains(call.section('(', 0, 0));
}

// Every case of the sweep in this run, not a sample shared with the other build.
bool fullSweep() { return qEnvironmentVariableIsSet("QUINTELLE_FULL_SWEEP"); }

// An even sample of count positions of n, all of them when the full sweep is asked for.
std::vector<uint64_t> positions(uint64_t n, uint64_t count)
{
    std::vector<uint64_t> out;
    const uint64_t step = fullSweep() || n <= count ? 1 : (n + count - 1) / count;
    for (uint64_t p = 0; p < n; p += step)
        out.push_back(p);
    return out;
}

// The session once without a fault from an empty folder, then from the files it left, as a
// user's next start would: every faulty run starts from those files, so every save has an
// earlier file to keep.
struct Recording {
    QTemporaryDir base;
    QString work = base.filePath("work");
    QString seed = base.filePath("seed");
    Outcome clean;

    Recording()
    {
        Session(work, {}).run(std::nullopt, std::nullopt);
        copyFolder(work, seed);
        clean = Session(work, seed).run(std::nullopt, std::nullopt);
    }
};

const Recording &Recorded()
{
    static Recording recording;
    return recording;
}

Outcome RunWith(std::optional<virt::CallFault> callFault, std::optional<DiskFault> diskFault)
{
    return Session(Recorded().work, Recorded().seed).run(callFault, diskFault);
}

TEST(FaultSweep, TheRecordedSessionRunsCleanWithoutAFault)
{
    const Outcome &clean = Recorded().clean;
    RecordProperty("calls", static_cast<int>(clean.calls.size()));
    RecordProperty("saves", static_cast<int>(clean.saves.size()));
    EXPECT_TRUE(clean.problems.isEmpty()) << clean.problems.join('\n').toStdString();
    EXPECT_GT(clean.calls.size(), 300);
    EXPECT_GT(clean.scans.at("SWA"), 20u);
    EXPECT_GT(clean.scans.at("SWB"), 20u);
    EXPECT_GE(clean.saves.size(), 15u);
    EXPECT_EQ(std::count(clean.saves.begin(), clean.saves.end(), QStringLiteral("hcf.ini")), 3)
        << "written on the function entry's OK, then with the definitions of each history run";
    EXPECT_EQ(clean.workbooks, 4) << "the history log and the spectra log of the run with \"Excel Output\", "
                                     "those of the seed run beside them";
    EXPECT_EQ(std::count(clean.saves.begin(), clean.saves.end(), QStringLiteral("data/History.dat")), 3)
        << "the history run's header, then its two rows";
    EXPECT_EQ(std::count(clean.saves.begin(), clean.saves.end(), QStringLiteral("data/History.bak")), 3)
        << "the history run's header in its backup, the first row's copy made whole, the second row added to it";
    EXPECT_EQ(std::count(clean.saves.begin(), clean.saves.end(), QStringLiteral("data/CooTime.bak")), 1)
        << "the colour run's header in its backup";
    EXPECT_EQ(std::count(clean.saves.begin(), clean.saves.end(), QStringLiteral("data/IrrTime.dat")), 2)
        << "the irradiance run's header, then its one row in one write";
    EXPECT_EQ(std::count(clean.saves.begin(), clean.saves.end(), QStringLiteral("SWA_m.rtf")), 1)
        << "the wavelength calibration stored with OK, its certificate written";
    EXPECT_EQ(std::count(clean.saves.begin(), clean.saves.end(), QStringLiteral("empty.pct")), 2)
        << "a ProductID replaced, then the table window's OK";
    EXPECT_TRUE(clean.shown.contains(QStringLiteral("Sweep"))) << "the replacement is asked";
    const auto saved = [&](const QString &pattern) {
        return std::count_if(clean.saves.begin(), clean.saves.end(), [&](const QString &file) {
            return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(file).hasMatch();
        });
    };
    EXPECT_EQ(saved("ram0000[1-5]\\.roh"), 5) << "the store-to-RAM block's scans";
    EXPECT_EQ(saved("irrtime62\\.ini"), 1) << "kept from the seed run, saved by the time-series page's OK";
    EXPECT_EQ(saved("ram0000[1-5]\\.rcm"), 5);
    EXPECT_EQ(saved("charts\\.RTF"), 2) << "both picture reports";
    EXPECT_EQ(saved("data/IRRCHART\\d{4}\\.(IRR|ICM|JPG)"), 3) << "the irradiance chart's Save Data";
    EXPECT_EQ(saved("data/IRRCHART\\d{4}\\.tit"), 1) << "the saved spectrum converted to ASCII";
    EXPECT_EQ(saved("data/IRRCHART\\d{4}\\.xlsx"), 1) << "and to a workbook, which meets the disk's faults too";
    EXPECT_EQ(saved("data/chart\\.pdf"), 1) << "File, Print to a file";
    EXPECT_GE(saved(".*irrchart\\.txt"), 1) << "its results block";
    EXPECT_EQ(saved(".*labchart\\.RTF"), 1) << "the L*a*b* chart's report";
    EXPECT_GE(saved(".*labhcxyz\\.txt"), 1) << "the L*a*b* chart's colour saved";
    // Only the session's own texts: the two save reports, two comment prompts, the print's title
    // and its print dialog, the calibration line's question and the one before replacing the line
    // of the recording before, the wavelength calibration's question, and the modal forms it goes
    // through (irradiance settings and fibre diameters, seven texts, the function entry, the
    // product table and its replacement question); the production forms' seven: the stray-light
    // report's file dialog and its question to replace the seed run's report, the detector test
    // window with its gain warning, and the dynamic dark correction that the detector test's
    // item switches off (its question and reminder) and on again (a reminder); the intensity
    // calibration's reference and dark reports, its file dialog with the question to replace the
    // file of the recording before, and the report of the EEPROM store; the store-to-RAM scans'
    // save dialog, and for each of the two picture reports its comment, its save dialog and the
    // question before replacing the report of the earlier run, with the 3D display's open dialog
    // between them; Save Parameters; the LIBS settings, its check (the averages asked, the
    // sync-mode advice, the confirmation) and progress window; the fibre switch's summary and
    // its two saved reports, and the battery's shutdown message; the L*a*b* chart's two comment
    // prompts (colour saved, report), its report's save dialog and the question before replacing
    // the report of the earlier run; the board assembly form's two stores; the history run's
    // question before replacing the output file of the earlier run; the irradiance chart's dark
    // report; the dark calibration's three (no light, the question to store, the report of the
    // store); the irradiance settings once more, confirmed on the time-series page for a run of
    // one parameter; the saved irradiance
    // spectrum's open dialog and the reports of its two conversions; the colour run's question
    // before replacing the output file of the earlier run.
    EXPECT_LE(clean.shown.size(), 67) << clean.shown.join('\n').toStdString();
    EXPECT_EQ(clean.shown.count(QStringLiteral("Parameters successfully stored in EEPROM")), 2)
        << "both Set buttons of the board assembly form";
    EXPECT_EQ(std::count(clean.saves.begin(), clean.saves.end(), QStringLiteral("radio.ini")), 1)
        << "written by the irradiance chart's Exit";
    EXPECT_GE(std::count(clean.saves.begin(), clean.saves.end(), QStringLiteral("irraai.ini")), 3)
        << "the irradiance settings' OK and the auto-adjust page's two saves";
    EXPECT_EQ(std::count(clean.saves.begin(), clean.saves.end(), QStringLiteral("libs.ini")), 2)
        << "the LIBS settings' OK and the check's Yes";
    EXPECT_EQ(std::count_if(clean.saves.begin(), clean.saves.end(),
                            [](const QString &f) { return f.endsWith(QLatin1String(".ROH")); }),
              7)
        << "two spectra saved on the experiment's command, two of each channel by the autosave, "
           "the stray-light test's spectrum";
    EXPECT_TRUE(g_libsRunEnded) << "the LIBS run measured to its end";
    EXPECT_TRUE(clean.shown.contains(QStringLiteral("Battery Voltage Too Low !!\rQuintelle Measuring Stopped !!")))
        << "the battery monitor's tick stopped the measurement";
}

// The sweep is cut into shards that run side by side; each takes every kShards-th case.
constexpr int kShards = 8;

// The two test runs share the sample out: the sanitizer build, where a session takes some four
// times as long, runs one case in six, the plain build the others. The full sweep runs every case
// in either build.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

// Case i of a kind in the sanitizer build's share: every sixth, from the first and from the
// eighth, so that of the disk's two cases a save (folder refused, half-way) every third save
// comes up, the two ways in turn.
bool sanitizerCase(std::size_t i) { return i % 12 == 0 || i % 12 == 7; }

class FaultSweep : public ::testing::TestWithParam<int> {
protected:
    // This build's cases of the sample, then this shard's share of them.
    template <typename Case>
    static std::vector<Case> shard(const std::vector<Case> &all)
    {
        std::vector<Case> run;
        for (std::size_t i = 0; i < all.size(); ++i)
            if (fullSweep() || sanitizerCase(i) == kSanitized)
                run.push_back(all[i]);
        std::vector<Case> mine;
        for (std::size_t i = 0; i < run.size(); ++i)
            if (static_cast<int>(i % kShards) == GetParam())
                mine.push_back(run[i]);
        return mine;
    }
    const QStringList &calls = Recorded().clean.calls;
};

TEST_P(FaultSweep, ADriverCallFailsOnce)
{
    std::vector<virt::CallFault> cases;
    for (const uint64_t p : positions(calls.size(), 48))
        for (const int32_t code : codesFor(calls[static_cast<qsizetype>(p)]))
            cases.push_back({p, code, false});
    for (const virt::CallFault &f : shard(cases)) {
        const Outcome out = RunWith(f, std::nullopt);
        EXPECT_TRUE(out.problems.isEmpty()) << calls[static_cast<qsizetype>(f.position)].toStdString()
                                            << " failing with " << f.code << ":\n"
                                            << out.problems.join('\n').toStdString();
    }
}

// At each call position its device vanishes; the other instrument goes on measuring.
TEST_P(FaultSweep, ADeviceVanishesAtACall)
{
    std::vector<virt::CallFault> cases;
    for (const uint64_t p : positions(calls.size(), 48))
        if (belongsToADevice(calls[static_cast<qsizetype>(p)]))
            cases.push_back({p, platform::QVX_ERR_DEVICE_GONE, true});
    for (const virt::CallFault &f : shard(cases)) {
        const QString call = calls[static_cast<qsizetype>(f.position)];
        const Outcome out = RunWith(f, std::nullopt);
        EXPECT_TRUE(out.problems.isEmpty()) << call.toStdString() << " with its device gone:\n"
                                            << out.problems.join('\n').toStdString();
        // Gone before the last stretch of measuring: the other instrument measures on.
        if (out.vanishedBeforeStretch) {
            const bool measuredOn = out.scans.at("SWA") > out.scansAtVanish.at("SWA") + 5 ||
                                    out.scans.at("SWB") > out.scansAtVanish.at("SWB") + 5;
                    EXPECT_TRUE(measuredOn) << call.toStdString() << ": no instrument measured on after step "
                                    << out.vanishedStep << "; shown:\n" << out.shown.join('\n').toStdString();
        }
    }
}

// The disk refuses a save's folder from that save on, or fails half-way through it.
TEST_P(FaultSweep, TheDiskFailsAtASave)
{
    std::vector<DiskFault> all;
    const std::vector<QString> &saves = Recorded().clean.saves;
    for (int save = 0; save < static_cast<int>(saves.size()); ++save) {
        const QString &file = saves[static_cast<std::size_t>(save)];
        const int occurrence = static_cast<int>(std::count(saves.begin(), saves.begin() + save, file));
        all.push_back({save, file, occurrence, true, 0});
        all.push_back({save, file, occurrence, false, 10});
    }
    std::vector<DiskFault> cases;
    for (const uint64_t p : positions(all.size(), all.size()))
        cases.push_back(all[p]);
    const Outcome &clean = Recorded().clean;
    for (const DiskFault &f : shard(cases)) {
        const Outcome out = RunWith(std::nullopt, f);
        const std::string what = clean.saves[static_cast<std::size_t>(f.save)].toStdString() +
                                 (f.folder ? " in a folder that refuses it" : " failing half-way");
        EXPECT_TRUE(out.problems.isEmpty()) << what << ":\n" << out.problems.join('\n').toStdString();
        const bool told = std::any_of(out.shown.begin(), out.shown.end(),
                                      [&](const QString &text) { return !clean.shown.contains(text); });
        EXPECT_TRUE(told) << what << ": the user was not told";
    }
}

// From a save on, the kernel refuses every write past the first byte of a file, or past half of
// that save's bytes, until it is lifted some saves later: each save then leaves its file as it was
// or whole, the user is told, a running series measures on, and the saves after the lift are whole.
// The sample: an even spread over the session's saves and every row of the series, each both ways.
TEST_P(FaultSweep, TheKernelRefusesFromASaveOn)
{
    const std::vector<QString> &saves = Recorded().clean.saves;
    std::vector<int> chosen;
    for (const uint64_t p : positions(saves.size(), 16))
        chosen.push_back(static_cast<int>(p));
    for (int save = 0; save < static_cast<int>(saves.size()); ++save)
        if (QRegularExpression(QStringLiteral("data/((History|CooTime|IrrTime)\\.(dat|bak)|chart\\.pdf)"))
                .match(saves[static_cast<std::size_t>(save)]).hasMatch()
            && std::find(chosen.begin(), chosen.end(), save) == chosen.end())
            chosen.push_back(save);
    std::vector<DiskFault> cases;
    for (const int save : chosen) {
        const QString &file = saves[static_cast<std::size_t>(save)];
        const int occurrence = static_cast<int>(std::count(saves.begin(), saves.begin() + save, file));
        for (const auto kernel : {DiskFault::Kernel::FromTheFirstByte, DiskFault::Kernel::FromTheMiddle})
            cases.push_back({save, file, occurrence, false, 0, kernel});
    }
    const Outcome &clean = Recorded().clean;
    for (const DiskFault &f : shard(cases)) {
        const Outcome out = RunWith(std::nullopt, f);
        const std::string what = f.file.toStdString() + " (save " + std::to_string(f.save) + ")" +
                                 (f.kernel == DiskFault::Kernel::FromTheFirstByte ? " refused from the first byte"
                                                                                  : " refused from the middle");
        EXPECT_TRUE(out.problems.isEmpty()) << what << ":\n" << out.problems.join('\n').toStdString();
        const bool told = std::any_of(out.shown.begin(), out.shown.end(),
                                      [&](const QString &text) { return !clean.shown.contains(text); });
        EXPECT_TRUE(told) << what << ": the user was not told";
    }
}

// A second outage after rows resumed, in one run of the history series: the kernel refuses the
// row after the pause, lifts at the next save, so that the row a second later is written, and
// refuses the one after it: each outage is told.
TEST_P(FaultSweep, TheKernelRefusesASeriesFileAgainAfterItTookARow)
{
    const std::vector<QString> &saves = Recorded().clean.saves;
    const QString file = QStringLiteral("data/History.dat");
    int save = -1;  // the row after the pause: the file's third save, after its header and first row
    for (int i = 0, seen = 0; i < static_cast<int>(saves.size()) && save < 0; ++i)
        if (saves[static_cast<std::size_t>(i)] == file && ++seen == 3)
            save = i;
    ASSERT_GE(save, 0);
    std::vector<DiskFault> cases;
    for (const auto kernel : {DiskFault::Kernel::FromTheFirstByte, DiskFault::Kernel::FromTheMiddle})
        cases.push_back({save, file, 2, false, 0, kernel, true});
    for (const DiskFault &f : shard(cases)) {
        const Outcome out = RunWith(std::nullopt, f);
        const char *what = f.kernel == DiskFault::Kernel::FromTheFirstByte ? "from the first byte" : "from the middle";
        EXPECT_TRUE(out.problems.isEmpty()) << what << ":\n" << out.problems.join('\n').toStdString();
        const auto refused = std::count_if(out.shown.begin(), out.shown.end(), [](const QString &text) {
            return text.contains(QLatin1String("History.dat\": ")) && text.contains(QLatin1String("its rows are written again"));
        });
        EXPECT_EQ(refused, 2) << what << ", told:\n" << out.shown.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Shards, FaultSweep, ::testing::Range(0, kShards));

} // namespace faultsweep_test
