// The whole program with its applications and virtual instruments: however a run ends (its last
// autosave, a Pause, a device change, a series started over it, a dialog's Cancel), it ends whole:
// its devices idle, its windows and saves gone, its settings given back, and the next run takes
// only scans of its own.
#include "colour/TlabchartF.h"
#include "colour/colourapplication.h"
#include "core/acquisition/TfrmExtTrig.h"
#include "core/device/arming.h"
#include "core/device/devicelist.h"
#include "files/spectrumfile70.h"
#include "history/THisFuncForm.h"
#include "history/THisdrawForm.h"
#include "history/historyapplication.h"
#include "history/historydefinitions.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/irradianceapplication.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/commands/TAutoSaveForm.h"
#include "mainwindow/window/TForm1.h"
#include "modes/TStoreToRamF.h"
#include "modes/TfrmSetSaveParam.h"
#include "modes/modesapplication.h"
#include "history_integral.h"
#include "platform/application.h"
#include "platform/grid.h"
#include "platform/tickclock.h"
#include "program_fixture.h"
#include "settle.h"
#include "text_lines.h"
#include "state/hooks.h"
#include "state/kit/binstream.h"
#include "state/kit/textfile.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <stdexcept>

namespace runends_test {

using testsupport::Lines;

using core::global;
using core::MainUi;
using mainwindow::Form1;
namespace virt = platform::virt;

class RunEnds : public testsupport::ProgramFixture {
public:
    using ProgramFixture::dialogs;  // scripted by the cases' steps too
    using ProgramFixture::dir;

    void SetUp() override
    {
        ProgramFixture::SetUp();
        SetUpApplications();
    }
    static void SetUpApplications()
    {
        history::RegisterHistory();
        modes::RegisterModes();
        colour::RegisterColour();
        irradiance::RegisterIrradiance();
    }
    // The instruments and the main window shown, spectra saved into a folder of their own.
    void start(const QStringList &serials)
    {
        for (const QString &serial : serials)
            ASSERT_TRUE(virt::AddInstrument(instrument(serial)));
        mainwindow::CreateForms();
        ASSERT_NE(Form1, nullptr);
        Form1->show();
        global.DataDir = dir.path() + "/data/";
        ASSERT_TRUE(QDir(global.DataDir).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(global.DataDir));
    }
    static void run(const char *handler)
    {
        platform::RunHandler([h = QString::fromLatin1(handler)] { Form1->runHandler(h); });
    }
    static QStringList saved() { return QDir(global.DataDir).entryList({"*.ROH"}, QDir::Files, QDir::Name); }
    static QByteArray bytes(const QString &name)
    {
        QFile file(global.DataDir + name);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static qsizetype rows() { return kit::ReadTextLines(global.HistoryOutputFile).size(); }
    // Setup, Options, "Autosave Spectra Periodically", its first page filled and confirmed.
    void autosave(const QString &first, const QString &between, bool fast, const QString &count)
    {
        answerAutosave(first, between, fast, count);
        run("SaveParameters1Click");
        ASSERT_EQ(dialogs.unanswered(), 0u);
    }
    // Save Parameters, when it opens, is answered with these values and OK.
    void answerAutosave(const QString &first, const QString &between, bool fast, const QString &count)
    {
        dialogs.then("frmSetSaveParam", [=](const platform::DialogRequest &) {
            modes::TfrmSetSaveParam &f = *modes::frmSetSaveParam;
            f.PageControl1->setCurrentIndex(0);
            f.chkAFAPCheckbox->setChecked(false);
            if (fast)
                f.chkAFAPCheckbox->click();
            else
                f.betweenscan->setText(between);
            f.firstscan->setText(first);
            f.Number->setText(count);
        });
    }
    // A channel's next scans measure for that long.
    static void setTime(int ch, float ms)
    {
        global.MeasConfigs[ch].IntegrationTime = ms;
        ASSERT_EQ(core::PrepareChannel(ch), 0);
    }
    // A dark and a reference saved for both instruments from a scan of each, then the L*a*b*
    // chart measuring.
    void startLabChart()
    {
        if (!global.ScanConfigKnown[0] || !global.ScanConfigKnown[1]) {
            run("StartStopbuttonClick");
            pass(60);
            run("StartStopbuttonClick");
        }
        dialogs.answer("Dark data has been saved for: Bench A Bench B");
        run("Dark1Click");
        dialogs.answer("Reference data has been saved for: Bench A Bench B");
        run("Reference1Click");
        run("chartbtnClick");
    }
    // Application, Store To Ram: a recording of that many scans of the first channel started.
    static modes::TStoreToRamF &recordToRam(const QString &scans, const QString &time = {})
    {
        run("StoreToRamMenuClick");
        modes::TStoreToRamF &ram = *modes::StoreToRamF;
        ram.NrofRamscans->setText(scans);
        if (!time.isEmpty())
            ram.EdtIntTime->setText(time);
        ram.StartButton1->click();
        return ram;
    }
    // The main window measures with the time and averages typed in its edits.
    static void measureWith(const QString &time, const QString &averages)
    {
        MainUi().setText("EditIntTime", time);
        MainUi().setText("editAverage", averages);
        run("StartStopbuttonClick");
    }
    // The mean counts of a row over pixels 100 .. 1899.
    static double meanCounts(const std::vector<double> &row)
    {
        double sum = 0;
        for (int p = 100; p < 1900; ++p)
            sum += row.at(static_cast<std::size_t>(p));
        return sum / 1800;
    }
    // Those of the commands greyed while measuring that can be given now.
    static QStringList measuringCommandsEnabled()
    {
        QStringList on;
        for (const QString name : {"Hardware1", "SaveParameters1", "Channel1", "Muxhard"})
            if (Form1->menuItem(name)->isEnabled())
                on << name;
        if (Form1->control("Chanbtn")->isEnabled())
            on << "Chanbtn";
        return on;
    }
    static void expectIdle(const QStringList &serials)
    {
        for (const QString &serial : serials)
            EXPECT_EQ(virt::State(serial), virt::MeasureState::Idle) << serial.toStdString() << " still measures";
    }
    // The history series of the first channel's integral, saving a row for every scan.
    void historyFunctions()
    {
        testsupport::SetOneIntegralFunction();
        global.HistorySave = 1;
        global.HistorySaveEvery = 0;
        global.HistoryNoDisplay = false;
        global.HistoryOutputFile = dir.file("History.dat");
        QFile::remove(global.HistoryOutputFile);
        history::SaveHistorySettings();
    }
};

// A run that ends while one of its devices still measures: the devices are stopped, so that a
// Start at once arms idle devices (no "code -5") and counts no scan armed before it.
TEST_F(RunEnds, EveryEndOfARunLeavesItsDevicesIdleForTheNextStart)
{
    struct Case {
        const char *what;
        std::function<void(RunEnds &)> runAndEnd;  // leaves A with a scan under way in the old run
        std::function<void()> startAgain;
        float startToFirstScan;                    // ms from the new start to its first scan of A
    };
    const Case cases[] = {
        {"the last save of a periodic autosave",
         [](RunEnds &t) {
             // A saves at 10 and 110 ms and goes on measuring; B's second save, at 125 ms, ends
             // the run while A's scan of 120 .. 130 ms is under way.
             setTime(0, 10);
             setTime(1, 25);
             t.autosave("0", "0.1", false, "2");
             for (int ms = 0; global.AutoSaveRunning && ms < 1000; ++ms)
                 pass(1);
             ASSERT_FALSE(global.AutoSaveRunning);
             ASSERT_EQ(saved().size(), 4);
             ASSERT_EQ(MainUi().caption("StartStopbutton"), "Start");
         },
         [] { run("StartStopbuttonClick"); }, 10},
        {"Pause in the history window",
         [](RunEnds &t) {
             t.historyFunctions();
             setTime(0, 100);
             run("StartMeasuring1Click");
             ASSERT_NE(history::HisdrawForm, nullptr);
             ASSERT_TRUE(history::HisdrawForm->isVisible());
             pass(150);  // the second scan, armed at 100 ms, is under way
             ASSERT_EQ(global.ScanCounter[0], 1);
             history::HisdrawForm->StartPauseButton->click();
             ASSERT_EQ(history::HisdrawForm->StartPauseButton->text(), "&Start");
         },
         [] { history::HisdrawForm->StartPauseButton->click(); }, 100},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        start({"A", "B"});
        c.runAndEnd(*this);
        expectIdle({"A", "B"});

        dialogs.clear();
        c.startAgain();
        EXPECT_EQ(Lines(dialogs.shown()), "") << "no device error";
        pass(static_cast<int>(c.startToFirstScan) - 3);
        EXPECT_EQ(global.ScanCounter[0], 0) << "no scan measured before the start";
        pass(6);
        EXPECT_EQ(global.ScanCounter[0], 1);
    }
}

// Exit in the history window while A's scan of 100 .. 200 ms is under way, and Start given 50 ms
// later: the series' devices are stopped before anything else is handled, so that the Start
// meets them idle (no "code -5") and its first scan of A is its own, 10 ms after it (the edits'
// time).
TEST_F(RunEnds, AStartRightAfterASeriesExitMeetsItsDevicesIdle)
{
    start({"A", "B"});
    historyFunctions();
    setTime(0, 100);
    run("StartMeasuring1Click");
    ASSERT_NE(history::HisdrawForm, nullptr);
    pass(130);
    ASSERT_EQ(global.ScanCounter[0], 1);

    dialogs.clear();
    platform::ScheduleAfter(50, nullptr, [] { run("StartStopbuttonClick"); });
    history::HisdrawForm->Exitbtn->click();
    pass(50);
    ASSERT_EQ(MainUi().caption("StartStopbutton"), "Stop");
    EXPECT_EQ(Lines(dialogs.shown()), "") << "no device error";
    pass(7);
    EXPECT_EQ(global.ScanCounter[0], 0) << "no scan counted before the run's first";
    pass(6);
    EXPECT_EQ(global.ScanCounter[0], 1);
    EXPECT_EQ(MainUi().caption("StartStopbutton"), "Stop");
}

// A mode button processes the scans shown again for the new mode: it saves none of them, whatever
// saves on the devices' inputs, their triggers or an autosave wait for. A later autosave saves
// scans of its own run, and its end disarms the instruments.
TEST_F(RunEnds, AModeButtonSavesNoScanAgain)
{
    start({"A", "B"});

    // External trigger with "Save Spectrum" for both: one triggered scan each is saved.
    dialogs.then("External Trigger Setting", [](const platform::DialogRequest &) {
        platform::Grid &grid = *core::frmExtTrig->asgSetExtTrig;
        for (const int row : {1, 2}) {
            grid.setCheckBoxState(core::TfrmExtTrig::ColEnable, row, true);
            grid.setCell(core::TfrmExtTrig::ColScans, row, "1");
            grid.setCheckBoxState(core::TfrmExtTrig::ColSave, row, true);
        }
    });
    run("ExternalTriggerSetting1Click");
    ASSERT_EQ(dialogs.unanswered(), 0u);
    ASSERT_TRUE(virt::FireTrigger("A"));
    ASSERT_TRUE(virt::FireTrigger("B"));
    pass(50);
    run("StartStopbuttonClick");
    const QStringList earlier = saved();
    ASSERT_EQ(earlier.size(), 2);
    pass(100000);

    // An autosave of one scan per channel waits for the triggers: the mode button saves nothing
    // and the run goes on waiting.
    autosave("0", "1", false, "1");
    ASSERT_TRUE(global.AutoSaveRunning);
    run("ScopebuttonClick");
    pass(50);
    EXPECT_EQ(Lines(saved()), Lines(earlier));
    EXPECT_TRUE(global.AutoSaveRunning);
    EXPECT_EQ(MainUi().caption("StartStopbutton"), "Stop");
    EXPECT_EQ(virt::State("A"), virt::MeasureState::WaitingForTrigger);

    // The triggers' scans are saved, none of them a scan of before; the run's end disarms.
    ASSERT_TRUE(virt::FireTrigger("A"));
    ASSERT_TRUE(virt::FireTrigger("B"));
    pass(50);
    EXPECT_FALSE(global.AutoSaveRunning);
    EXPECT_EQ(MainUi().caption("StartStopbutton"), "Start");
    expectIdle({"A", "B"});
    QStringList added = saved();
    for (const QString &name : earlier)
        added.removeOne(name);
    EXPECT_EQ(added.size(), 4) << "the autosave's and the trigger's save of each channel";
    for (const QString &name : added)
        for (const QString &old : earlier)
            EXPECT_NE(bytes(name), bytes(old)) << name.toStdString() << " holds the scan of " << old.toStdString();

    // The inputs ask for a spectrum, a dark and a reference once the measurement stopped: a mode
    // button saves none of them either.
    run("StartStopbuttonClick");
    pass(50);
    run("StartStopbuttonClick");
    global.DarkSaved = {};
    global.ReferenceSaved = {};
    for (const QString serial : {"A", "B"})
        for (const uint8_t input : {0, 1, 2})
            virt::SetDigitalInput(serial, input, 1);
    global.SaveSpectrumOnDI = {true, true};
    global.SaveDarkOnDI = {true, true};
    global.SaveReferenceOnDI = {true, true};
    const QStringList before = saved();
    run("ScopebuttonClick");
    pass(50);
    EXPECT_EQ(Lines(saved()), Lines(before));
    EXPECT_EQ(global.DarkSaved, core::PerChannel<bool>{});
    EXPECT_EQ(global.ReferenceSaved, core::PerChannel<bool>{});
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// History, "Start Measuring" over an autosave ends the autosave as a Stop does: the series takes
// every scan, and after its Exit a Start measures without saving.
TEST_F(RunEnds, StartingASeriesEndsARunningAutosave)
{
    struct Case {
        const char *what;
        QString between;
        bool fast;
    };
    const Case cases[] = {
        {"as fast as possible", "0", true},
        {"an interval of 0", "0", false},
        {"an interval of 0.2 s", "0.2", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        start({"A", "B"});
        const Qt::WindowStates shown = Form1->windowState();
        historyFunctions();
        autosave("0", c.between, c.fast, "1000");
        pass(300);
        ASSERT_TRUE(global.AutoSaveRunning);
        ASSERT_FALSE(saved().isEmpty());

        run("StartMeasuring1Click");
        const QStringList atSeries = saved();
        ASSERT_NE(history::HisdrawForm, nullptr);
        history::THisdrawForm &series = *history::HisdrawForm;
        ASSERT_TRUE(series.isVisible());
        EXPECT_FALSE(global.AutoSaveRunning);
        EXPECT_FALSE(global.AutoSaveFast);
        EXPECT_FALSE(mainwindow::AutoSaveForm->isVisible());
        EXPECT_EQ(Form1->windowState(), shown);
        const qsizetype first = rows();
        pass(300);
        EXPECT_GE(rows(), first + 20) << "a row for each scan of A, every 10 ms";
        EXPECT_EQ(Lines(saved()), Lines(atSeries));

        series.Exitbtn->click();
        run("StartStopbuttonClick");
        pass(300);
        EXPECT_EQ(MainUi().caption("StartStopbutton"), "Stop");
        EXPECT_GT(global.ScanCounter[0], 20);
        EXPECT_GT(global.ScanCounter[1], 20);
        EXPECT_EQ(Lines(saved()), Lines(atSeries)) << "nothing saved";
        run("StartStopbuttonClick");
    }
}

// An instrument unplugged or plugged in during an autosave ends the autosave as its Stop does,
// and says so: its counts and names were the channels' of before. So does one started while the
// change lists the devices (the listing's waits take the user's input).
TEST_F(RunEnds, ADeviceChangeEndsARunningAutosaveWithAMessage)
{
    struct Case {
        const char *what;
        QString between;
        bool fast;
        bool unplug;  // B unplugged, else C plugged in
        bool duringListing;  // the autosave started 50 ms into the change, else before it
        QStringList messages;
    };
    const Case cases[] = {
        {"B unplugged during a periodic autosave", "0.2", false, true, false,
         {"Spectrometer \"Bench B\" (serial number B) disconnected", "Autosave stopped: a spectrometer was disconnected"}},
        {"C plugged in while saving as fast as possible", "0", true, false, false,
         {"Autosave stopped: a spectrometer was connected"}},
        {"a periodic autosave started while C's arrival lists the devices", "0.2", false, false, true,
         {"Save Parameters", "Autosave stopped: a spectrometer was connected"}},
        {"a periodic autosave started while B's going lists the devices", "0.2", false, true, true,
         {"Save Parameters", "Spectrometer \"Bench B\" (serial number B) disconnected",
          "Autosave stopped: a spectrometer was disconnected"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_TRUE(virt::AddInstrument(instrument("C"), false));
        start({"A", "B"});
        const Qt::WindowStates shown = Form1->windowState();
        if (!c.duringListing) {
            autosave("0", c.between, c.fast, "1000");
            pass(500);
            ASSERT_TRUE(global.AutoSaveRunning);
        }

        dialogs.clear();
        for (const QString &message : c.messages)
            if (message == "Save Parameters")
                answerAutosave("0", c.between, c.fast, "1000");
            else
                dialogs.answer(message);
        ASSERT_TRUE(c.unplug ? virt::Unplug("B") : virt::Plug("C"));
        bool startedInChange = false;
        if (c.duringListing) {
            platform::ScheduleAfter(50, nullptr, [&] {
                startedInChange = core::DeviceListBeingRead();
                Form1->runHandler(QStringLiteral("SaveParameters1Click"));
            });
        }
        pass(500);
        EXPECT_TRUE(!c.duringListing || startedInChange) << "started while the devices were listed";
        EXPECT_EQ(Lines(dialogs.shown()), Lines(c.messages));
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_FALSE(global.AutoSaveRunning);
        EXPECT_FALSE(mainwindow::AutoSaveForm->isVisible());
        EXPECT_EQ(Form1->windowState(), shown);
        EXPECT_EQ(MainUi().caption("StartStopbutton"), "Start");
        EXPECT_FALSE(global.Measuring);
        const QStringList atChange = saved();
        pass(1000);
        EXPECT_EQ(Lines(saved()), Lines(atChange));
        expectIdle(c.unplug ? QStringList{"A"} : QStringList{"A", "B", "C"});
    }
}

// The commands greyed while measuring are greyed while any run measures (the L*a*b* chart, an
// autosave saving every scan) and given back however it ends (the chart's Exit, the autosave's
// Abort or a device change).
TEST_F(RunEnds, TheCommandsGreyedWhileMeasuringAreGreyedWhileAnyRunMeasures)
{
    struct Case {
        const char *what;
        std::function<void(RunEnds &)> startRun, endRun;
    };
    const auto abort = [](RunEnds &) { mainwindow::AutoSaveForm->btnAbort->click(); };
    const Case cases[] = {
        {"the L*a*b* chart",
         [](RunEnds &t) {
             t.startLabChart();
             ASSERT_NE(colour::labchartF, nullptr);
             ASSERT_TRUE(colour::labchartF->isVisible());
         },
         [](RunEnds &) { platform::RunHandler([] { colour::labchartF->ExitbtnClick(); }); }},
        {"an autosave saving every scan, aborted", [](RunEnds &t) { t.autosave("0", "0", false, "100000"); }, abort},
        {"a periodic autosave, aborted", [](RunEnds &t) { t.autosave("0", "1", false, "100000"); }, abort},
        {"a periodic autosave, ended by a device change", [](RunEnds &t) { t.autosave("0", "1", false, "100000"); },
         [](RunEnds &t) {
             t.dialogs.answer("Autosave stopped: a spectrometer was connected");
             ASSERT_TRUE(virt::Plug("C"));
             pass(500);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        ASSERT_TRUE(virt::AddInstrument(instrument("C"), false));
        start({"A", "B"});
        const QStringList idle = measuringCommandsEnabled();
        ASSERT_TRUE(idle.contains("Hardware1") && idle.contains("SaveParameters1")) << Lines(idle);
        run("StartStopbuttonClick");
        pass(50);
        ASSERT_EQ(Lines(measuringCommandsEnabled()), "") << "greyed while measuring";
        run("StartStopbuttonClick");
        ASSERT_EQ(Lines(measuringCommandsEnabled()), Lines(idle));

        c.startRun(*this);
        pass(50);
        EXPECT_EQ(MainUi().caption("StartStopbutton"), "Stop");
        EXPECT_EQ(Lines(measuringCommandsEnabled()), "");

        c.endRun(*this);
        EXPECT_EQ(MainUi().caption("StartStopbutton"), "Start");
        EXPECT_EQ(Lines(measuringCommandsEnabled()), Lines(idle));
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

// Cancel in Irradiance Settings gives every channel back the time, averages and smoothing it had
// before the page, as the data panel and status bars show them: its next scans measure with them.
// A calibration loaded on the page stays, with the smoothing it was made with.
TEST_F(RunEnds, CancelInIrradianceSettingsGivesEveryChannelBackItsSettings)
{
    start({"A", "B"});
    measureWith("20", "1");
    pass(100);
    ASSERT_FLOAT_EQ(global.MeasConfigs[0].IntegrationTime, 20.0f);
    ASSERT_EQ(global.SmoothingPixels[0], 0);

    QStringList file{"halogen.lmp", "1", "100.00", "400"};
    for (int p = 0; p < 2048; ++p)
        file << "0.5";
    file << "7";
    const QString calibration = dir.file("B.fbr");
    {
        QFile out(calibration);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(file.join("\r\n").toLatin1() + "\r\n");
    }
    dialogs.then("", [this, calibration](const platform::DialogRequest &) {
        irradiance::TirrSettingsForm &f = *irradiance::irrSettingsForm;
        for (const int ch : {0, 1}) {
            f.ComboBox1->setCurrentIndex(ch);
            f.ComboBox1Change();
            f.btnStartCalibrationClick();
            f.edtInttime->setText(ch == 0 ? "30" : "40");
            f.edtInttimeChange();
            f.edtAverage->setText("3");
            f.edtAverageChange();
            f.edtSmoothing->setText("3");
            f.edtSmoothingChange();
            pass(200);
        }
        // B's calibration loaded from a file made with a smoothing of 7.
        dialogs.answerFiles("", {calibration});
        f.btnLoadCalibrationClick();
        ASSERT_FLOAT_EQ(global.MeasConfigs[0].IntegrationTime, 30.0f) << "the calibration measures with them";
        ASSERT_FLOAT_EQ(virt::PreparedConfig("B")->IntegrationTime, 40.0f);
    }, platform::mrCancel);
    run("AbsoluteIrradianceMeasurement1Click");
    ASSERT_EQ(dialogs.unanswered(), 0u);
    ASSERT_EQ(MainUi().caption("StartStopbutton"), "Stop") << "the calibration's measurement goes on";

    pass(200);
    testsupport::SettleFrames();  // the status bars' texts of the last scans
    for (const int ch : {0, 1}) {
        SCOPED_TRACE(ch);
        const QString bar = core::StatusBarName(ch);
        EXPECT_FLOAT_EQ(global.MeasConfigs[ch].IntegrationTime, 20.0f);
        EXPECT_EQ(global.MeasConfigs[ch].NrOfAverages, 1u);
        const int smoothing = ch == 0 ? 0 : 7;
        EXPECT_EQ(global.SmoothingPixels[ch], smoothing);
        EXPECT_EQ(MainUi().panelText(bar, 3).toStdString(), QStringLiteral("Smoothing: %1").arg(smoothing).toStdString());
        EXPECT_EQ(MainUi().panelText(bar, 6).toStdString(), "Inttime: 20.00 ms");
        EXPECT_EQ(MainUi().panelText(bar, 7).toStdString(), "Averages: 1");
        const core::MeasConfig *measured = virt::PreparedConfig(ch == 0 ? "A" : "B");
        ASSERT_NE(measured, nullptr);
        EXPECT_FLOAT_EQ(measured->IntegrationTime, 20.0f);
        EXPECT_EQ(measured->NrOfAverages, 1u);
    }
    EXPECT_EQ(MainUi().text("EditIntTime").toDouble(), 20);
    EXPECT_EQ(MainUi().text("editAverage").toInt(), 1);
}

// A's light is 20 counts per ms on every pixel, or none; A measures 10 ms scans on the 16-bit
// ADC, which counts four times: a dark scan holds about 4 x 480 = 1,920 counts, a lit one about
// 1,920 + 4 x 20 x 10 = 2,720 (the dark current adds some 0.8). A dark and a reference are
// saved in the dark, then A measures in its light and is stopped: what a saved spectrum, dark or
// reference holds is that last scan's raw counts (the dark added back where it was subtracted),
// whatever was loaded, ticked or saved from the scan since.
TEST_F(RunEnds, SavedSpectraHoldTheirScanWhateverDarkOrReferenceWasLoadedOrSubtracted)
{
    const auto meanOfFile = [](const QString &path) {
        kit::BinaryReader in(path);
        EXPECT_EQ(in.readSingle(), 70.0f);
        const files::SpectrumFileV70 file = files::ReadChannelBlock(in, true, 7, path);
        double sum = 0;
        for (int p = 100; p < 1900; ++p)
            sum += file.Data.at(static_cast<std::size_t>(p - file.StartPixel));
        return sum / 1800;
    };
    constexpr double kDark = 1920, kLit = 2720;
    struct Case {
        const char *what;
        std::function<void(RunEnds &)> afterStop;
        std::function<double()> held;  // the mean counts of what was saved
        double expected;
    };
    const auto lastSpectrum = [meanOfFile] { return meanOfFile(global.DataDir + saved().constLast()); };
    const auto reference = [] { return meanCounts(global.ReferenceData[0]); };
    const Case cases[] = {
        {"File, Load, Dark, then Save Experiment",
         [](RunEnds &) { run("Dark2Click"); run("SaveBtnClick"); }, lastSpectrum, kLit},
        {"File, Load, Reference, then Save Experiment",
         [](RunEnds &) { run("Reference2Click"); run("SaveBtnClick"); }, lastSpectrum, kLit},
        {"Subtract Saved Dark ticked while measuring, unticked, then Save Reference",
         [](RunEnds &t) {
             run("SubtractSavedDark1Click");
             t.dialogs.answer("Reference data has been saved for: Bench A");
             run("Reference1Click");
         },
         reference, kLit},
        {"Subtract Saved Dark ticked while measuring, then Save Dark and Save Reference",
         [](RunEnds &t) {
             t.dialogs.answer("Dark data has been saved for: Bench A");
             run("Dark1Click");
             t.dialogs.answer("Reference data has been saved for: Bench A");
             run("Reference1Click");
         },
         reference, kLit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        start({"A"});
        MainUi().setChecked("SuppressSaveCommentsDialog1", true);
        ASSERT_TRUE(virt::SetLight("A", [](double) { return 0.0; }));
        run("StartStopbuttonClick");
        pass(50);
        dialogs.answer("Dark data has been saved for: Bench A");
        run("Dark1Click");
        dialogs.answer("Reference data has been saved for: Bench A");
        run("Reference1Click");
        ASSERT_NEAR(meanCounts(global.DarkData[0]), kDark, 20);
        ASSERT_TRUE(virt::SetLight("A", [](double) { return 20.0; }));
        if (QString(c.what).startsWith("Subtract"))
            run("SubtractSavedDark1Click");
        pass(50);
        run("StartStopbuttonClick");
        c.afterStop(*this);
        EXPECT_NEAR(c.held(), c.expected, 20);
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

// A dark and a reference of A saved, then A has no scan: after it was unplugged and plugged
// back, or at the next start of the program. Loading them with "Subtract Saved Dark" ticked, the
// modes that compute the channel, and an autosave that ends before a scan, make nothing of the
// empty scan: the bar shows no value,
// and Save Experiment, in absorbance as in scope mode, writes no spectrum and says why.
TEST_F(RunEnds, AChannelWithoutAScanMakesNothingOfALoadedDark)
{
    struct Case {
        const char *what;
        std::function<void(RunEnds &)> noScan;
    };
    const Case cases[] = {
        {"A unplugged and plugged back",
         [](RunEnds &t) {
             t.dialogs.answer("Spectrometer disconnected");
             ASSERT_TRUE(virt::Unplug("A"));
             pass(500);
             ASSERT_TRUE(virt::Plug("A"));
             pass(500);
         }},
        {"the program started again",
         [](RunEnds &t) {
             Form1->close();
             pass(4000);
             mainwindow::FreeForms();
             core::global = core::Global{};
             core::hooks = core::Hooks{};
             testsupport::ResetWindowModel();
             SetUpApplications();
             mainwindow::CreateForms();
             ASSERT_NE(Form1, nullptr);
             Form1->show();
             global.DataDir = t.dir.path() + "/data/";
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        start({"A"});
        // The dark in the dark, the reference under the light.
        ASSERT_TRUE(virt::SetLight("A", [](double) { return 0.0; }));
        run("StartStopbuttonClick");
        pass(50);
        dialogs.answer("Dark data has been saved for: Bench A");
        run("Dark1Click");
        ASSERT_TRUE(virt::SetLight("A", [](double) { return 20.0; }));
        pass(50);
        dialogs.answer("Reference data has been saved for: Bench A");
        run("Reference1Click");
        run("StartStopbuttonClick");
        c.noScan(*this);
        ASSERT_EQ(global.NrOfChannels, 1);
        ASSERT_EQ(global.ScanCounter[0], 0);
        MainUi().setChecked("SuppressSaveCommentsDialog1", true);
        // The bar's value at the cursor: none ("Amplitude: 0", or "0.00" before any was drawn).
        const auto noValue = [] {
            testsupport::SettleFrames();
            const QString amplitude = MainUi().panelText(core::StatusBarName(0), 2);
            return amplitude.startsWith("Amplitude: ") && amplitude.mid(11).toDouble() == 0;
        };
        EXPECT_TRUE(noValue());

        run("Dark2Click");
        run("SubtractSavedDark1Click");
        ASSERT_TRUE(MainUi().checked("SubtractSavedDark1"));
        run("Dark2Click");
        run("Reference2Click");
        // Absorbance of no light would be 4 at every pixel. An autosave as fast as possible, stopped
        // in its first delay, has the chart show every channel's values as it ends.
        run("AbsorbanceMode1Click");
        autosave("0.1", "0", true, "2");
        run("StartStopbuttonClick");
        EXPECT_TRUE(noValue()) << "absorbance: " << MainUi().panelText(core::StatusBarName(0), 2).toStdString();
        run("ScopeMode1Click");
        EXPECT_TRUE(noValue()) << "scope: " << MainUi().panelText(core::StatusBarName(0), 2).toStdString();
        EXPECT_EQ(meanCounts(global.ScopeData[0]), 0);

        const QStringList before = saved();
        for (const char *mode : {"ScopeMode1Click", "AbsorbanceMode1Click"}) {
            run(mode);
            const QString next = global.ExperimentFiles[0];
            dialogs.answer("No spectrum saved for Bench A: no scan taken yet");
            run("SaveBtnClick");
            EXPECT_EQ(saved(), before) << mode;
            EXPECT_EQ(global.ExperimentFiles[0], next) << mode << ": the names not advanced";
        }
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

// A and B measure 20 ms x 3 as the edits set them; a block of A is recorded in the store-to-RAM
// window at 5 ms x 1, and the window closed. The main window's measurement takes up what the
// edits and status bars show again, however it is started.
TEST_F(RunEnds, ClosingTheStoreToRamWindowGivesTheMeasurementItsSettingsBack)
{
    start({"A", "B"});
    measureWith("20", "3");
    pass(200);
    run("StartStopbuttonClick");

    modes::TStoreToRamF &ram = recordToRam("3", "5");
    pass(200);
    ASSERT_EQ(global.StoreToRamCount, 3) << "the block arrived";
    ram.close();

    for (const char *serial : {"A", "B"}) {
        SCOPED_TRACE(serial);
        const core::MeasConfig *prepared = virt::PreparedConfig(serial);
        ASSERT_NE(prepared, nullptr);
        EXPECT_FLOAT_EQ(prepared->IntegrationTime, 20.0f);
        EXPECT_EQ(prepared->NrOfAverages, 3u);
    }
    // Started by another window's handler, which takes no edit.
    platform::RunHandler([] { core::CallHook(core::hooks.StartStopbuttonClick); });
    pass(300);
    testsupport::SettleFrames();
    for (const int ch : {0, 1}) {
        SCOPED_TRACE(ch);
        const virt::FinishedScan &last = virt::FinishedScans(ch == 0 ? "A" : "B").back();
        EXPECT_FLOAT_EQ(last.integrationTime, 20.0f);
        EXPECT_EQ(last.averages, 3u);
        const QString bar = core::StatusBarName(ch);
        EXPECT_EQ(MainUi().panelText(bar, 6).toStdString(), "Inttime: 20.00 ms");
        EXPECT_EQ(MainUi().panelText(bar, 7).toStdString(), "Averages: 3");
    }
}

// File, Exit while a run goes on ends it as its own end does, then the program: no window stays
// shown, no run goes on and no instrument measures.
TEST_F(RunEnds, FileExitEndsTheRunUnderWayAndLeavesNoWindow)
{
    struct Case {
        const char *what;
        std::function<void(RunEnds &)> startRun;
    };
    const Case cases[] = {
        {"an autosave as fast as possible in its first delay",
         [](RunEnds &t) {
             // Exit is chosen 50 ms into the first delay of 0.1 s.
             platform::ScheduleAfter(50, nullptr, [] { run("Exit1Click"); });
             t.autosave("0.1", "0", true, "3");
         }},
        {"a periodic autosave", [](RunEnds &t) { t.autosave("0", "0.2", false, "1000"); }},
        {"a store-to-RAM recording", [](RunEnds &) { recordToRam("1000"); }},
        {"the L*a*b* chart", [](RunEnds &t) { t.startLabChart(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        start({"A", "B"});
        c.startRun(*this);
        pass(50);
        if (Form1->isVisible())
            run("Exit1Click");
        pass(3500);
        for (QWidget *top : QApplication::topLevelWidgets())
            EXPECT_FALSE(top->isVisible()) << top->metaObject()->className() << " \"" << top->windowTitle().toStdString()
                                           << "\" stays";
        EXPECT_FALSE(global.AutoSaveRunning);
        EXPECT_FALSE(global.TimeSeriesRunning);
        expectIdle({"A", "B"});
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

// A modal form whose answers end in an error (the answering script gives up, as the fault sweep's
// does at a dialog that keeps coming back): the error is told, the form is put away with nothing
// left listening to it for the command that ended, and File, Exit then closes the program whole.
TEST_F(RunEnds, AModalFormWhoseAnswersEndInAnErrorIsPutAwayAndFileExitCloses)
{
    start({"A", "B"});
    dialogs.then("History Channel Function Entry",
                 [](const platform::DialogRequest &) { throw std::runtime_error("the answers gave up"); });
    dialogs.answer("the answers gave up");
    run("FunctionEntry1Click");
    ASSERT_NE(history::HisFuncForm, nullptr);
    EXPECT_FALSE(history::HisFuncForm->isVisible());
    EXPECT_FALSE(QObject::disconnect(history::HisFuncForm, &QDialog::finished, nullptr, nullptr))
        << "the ended command still listens to the form";

    run("Exit1Click");
    pass(3500);
    EXPECT_TRUE(Form1->closed());
    for (QWidget *top : QApplication::topLevelWidgets())
        EXPECT_FALSE(top->isVisible()) << top->metaObject()->className() << " stays";
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// Every instrument unplugged while measuring; the store-to-RAM window is opened, its Start and
// Stop clicked and the window closed. No call goes to a device let go: nothing but the
// disconnections is told.
TEST_F(RunEnds, TheStoreToRamWindowCallsNoDeviceLetGo)
{
    start({"A", "B"});
    run("StartStopbuttonClick");
    pass(50);
    dialogs.answer("Spectrometer \"Bench A\" (serial number A) disconnected");
    dialogs.answer("Spectrometer \"Bench B\" (serial number B) disconnected");
    dialogs.answer("Spectrometer disconnected");
    ASSERT_TRUE(virt::Unplug("A"));
    ASSERT_TRUE(virt::Unplug("B"));
    pass(500);
    ASSERT_EQ(dialogs.unanswered(), 0u);

    dialogs.clear();
    modes::TStoreToRamF &ram = recordToRam("3");
    pass(50);
    ram.StopButton1->click();
    ram.close();
    EXPECT_EQ(Lines(dialogs.shown()), "");
}

// An autosave as fast as possible draws nothing while it saves; when it ends, by its last save
// or its Abort, the chart and status bars show every channel's last scan, not the last channel's
// alone.
TEST_F(RunEnds, AFastAutosaveEndsShowingEveryChannelsLastScan)
{
    for (const bool aborted : {false, true}) {
        SCOPED_TRACE(aborted ? "aborted" : "ended by its last save");
        TearDown();
        SetUp();
        start({"A", "B"});
        setTime(0, 10);
        setTime(1, 25);
        autosave("0", "0", true, aborted ? "1000" : "2");
        pass(aborted ? 100 : 1);
        if (aborted)
            mainwindow::AutoSaveForm->btnAbort->click();
        for (int ms = 0; global.AutoSaveRunning && ms < 1000; ++ms)
            pass(1);
        ASSERT_FALSE(global.AutoSaveRunning);
        pass(100);
        testsupport::SettleFrames();
        for (int ch = 0; ch < 2; ++ch) {
            SCOPED_TRACE(ch);
            EXPECT_EQ(mainwindow::ChannelSeries(ch)->count(), 2048);
            EXPECT_NE(MainUi().panelText(core::StatusBarName(ch), 2).toStdString(), "Amplitude: 0");
        }
    }
}

// A waits for its trigger, B measures freely; an autosave of one spectrum each ends by itself
// once A's trigger came. Its end leaves the window idle as a Stop does: A's bar says it is in
// trigger mode, B's nothing.
TEST_F(RunEnds, AnAutosaveEndedInTriggerModeShowsTheTriggerModeIdle)
{
    start({"A", "B"});
    dialogs.then("External Trigger Setting", [](const platform::DialogRequest &) {
        platform::Grid &grid = *core::frmExtTrig->asgSetExtTrig;
        grid.setCheckBoxState(core::TfrmExtTrig::ColEnable, 1, true);
        grid.setCell(core::TfrmExtTrig::ColScans, 1, "1");
        grid.setCheckBoxState(core::TfrmExtTrig::ColEnable, 2, false);
    });
    run("ExternalTriggerSetting1Click");
    run("StartStopbuttonClick");
    const auto panel = [](int ch) { return MainUi().panelText(core::StatusBarName(ch), core::TriggerPanel).toStdString(); };
    ASSERT_EQ(panel(0), "ext. trigger mode");

    autosave("0", "0.01", false, "1");
    pass(100);
    ASSERT_TRUE(global.AutoSaveRunning);
    ASSERT_TRUE(virt::FireTrigger("A"));
    pass(100);
    ASSERT_FALSE(global.AutoSaveRunning);
    ASSERT_EQ(saved().size(), 2);
    testsupport::SettleFrames();
    EXPECT_EQ(panel(0), "ext. trigger mode");
    EXPECT_EQ(panel(1), "");
    EXPECT_EQ(MainUi().caption("StartStopbutton"), "Start");
    expectIdle({"A", "B"});
}

// A mode button processes the scans shown again: that is no new scan. A Save Dark with the TTL
// shutter waits for the second scan after the shutter closed (the first may have been armed in
// the light), and a time series takes a row for each new scan only. A's light is 20 counts per
// ms (10 ms scans on the 16-bit ADC: about 1,920 counts of dark, 2,720 lit).
TEST_F(RunEnds, AModeButtonIsNoNewScanForTheShutterDarkOrASeries)
{
    {
        SCOPED_TRACE("Save Dark with the TTL shutter, then two mode buttons");
        virt::InstrumentDeclaration shuttered = instrument("A");
        shuttered.shutterOnOutput3 = true;
        ASSERT_TRUE(virt::AddInstrument(shuttered));
        start({});
        ASSERT_TRUE(virt::SetLight("A", [](double) { return 20.0; }));
        run("AutomaticSaveDarkbyTTLshutter1Click");
        run("StartStopbuttonClick");
        pass(50);
        dialogs.acceptMessages(true);
        run("darkbtnClick");
        run("ScopeMode1Click");
        run("ScopeMode1Click");
        pass(100);
        ASSERT_TRUE(global.DarkSaved[0]);
        EXPECT_NEAR(meanCounts(global.DarkData[0]), 1920, 20) << "a scan with the shutter closed";
    }
    {
        SCOPED_TRACE("a mode button while a series runs");
        TearDown();
        SetUp();
        start({"A", "B"});
        historyFunctions();
        run("StartMeasuring1Click");
        ASSERT_TRUE(history::HisdrawForm->isVisible());
        pass(100);
        const qsizetype before = rows();
        ASSERT_GT(before, 0);
        run("ScopeMode1Click");
        run("ScopeMode1Click");
        EXPECT_EQ(rows(), before) << "no row without a new scan";
    }
}

// A store-to-RAM recording is a run: the commands greyed while measuring are greyed from its
// Start until it ends, by its block's arrival, its Stop or the window's close.
TEST_F(RunEnds, AStoreToRamRecordingGreysTheCommandsOfAMeasurement)
{
    struct Case {
        const char *what;
        const char *scans;
        std::function<void()> end;
    };
    const Case cases[] = {
        {"its block arrives", "10", [] { pass(300); }},  // ten scans of 10 ms
        {"its Stop", "1000", [] { modes::StoreToRamF->StopButton1->click(); }},
        {"the window closed", "1000", [] { modes::StoreToRamF->close(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        start({"A", "B"});
        const QStringList idle = measuringCommandsEnabled();
        ASSERT_TRUE(idle.contains("Hardware1") && idle.contains("SaveParameters1")) << Lines(idle);
        recordToRam(c.scans);
        pass(50);
        EXPECT_EQ(Lines(measuringCommandsEnabled()), "") << "greyed while it records";
        c.end();
        EXPECT_EQ(Lines(measuringCommandsEnabled()), Lines(idle));
    }
}

} // namespace runends_test
