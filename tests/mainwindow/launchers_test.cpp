// The main window's application launchers, run from its handler table with recording entries.
#include "core/settings/appsettings.h"
#include "device_fixture.h"
#include "mainwindow/applicationentries.h"
#include "mainwindow/window/TForm1.h"
#include "platform/application.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "scripted_dialogs.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/uinames.h"
#include "state/windowmodel.h"
#include "temp_workdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace launchers_test {

using mainwindow::FormOutcome;
using mainwindow::LibsSettingsForm;
namespace virt = platform::virt;
using core::global;
using core::MainUi;

// Renders a flag as 1 or 0 so log entries and element snapshots compare as plain text.
QString yesNo(bool on)
{
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// Stands in for the history entry. Each call appends its name and arguments to the shared log, so
// a row can check which calls were made and in what order.
struct RecordingHistory : mainwindow::HistoryEntry {
    explicit RecordingHistory(QStringList &log) : log(log) {}
    QStringList &log;
    // Count reported by FunctionTypeCount, starting at 5. Add and Delete move it, so the oxygen
    // and chemometry rows can check it afterwards.
    int functionTypes = 5;
    // Returned by OxygenLedControl; the row that sets 1 expects enabling oxygen to reset the LED
    // timer and set OxLedTiming.
    int ledControl = 0;
    void ShowHistoryFunctionEntry() override { log << "history.ShowHistoryFunctionEntry"; }
    void HideHistoryDrawControls() override { log << "history.HideHistoryDrawControls"; }
    void LoadHistoryDataFile(const QString &f) override { log << "history.LoadHistoryDataFile(" + f + ")"; }
    void ConvertHistoryDataFile(const QString &f) override { log << "history.ConvertHistoryDataFile(" + f + ")"; }
    int FunctionTypeCount() override { return functionTypes; }
    void SetFunctionTypeColumns(int c) override { log << QStringLiteral("history.SetFunctionTypeColumns(%1)").arg(c); }
    void AddFunctionType(const QString &caption) override
    {
        ++functionTypes;
        log << "history.AddFunctionType(" + caption + ")";
    }
    void DeleteFunctionType(int index) override
    {
        --functionTypes;
        log << QStringLiteral("history.DeleteFunctionType(%1)").arg(index);
    }
    void SetOxygenDisplayVisible(bool v) override { log << "history.SetOxygenDisplayVisible(" + yesNo(v) + ")"; }
    void ShowOxygenDisplay() override { log << "history.ShowOxygenDisplay"; }
    int OxygenLedControl() override { return ledControl; }
    void ResetOxygenLedTimer() override { log << "history.ResetOxygenLedTimer"; }
    void ShowOxygenSettings() override { log << "history.ShowOxygenSettings"; }
    void SetConcentrationDisplayVisible(bool v) override
    {
        log << "history.SetConcentrationDisplayVisible(" + yesNo(v) + ")";
    }
    void ShowChemDisplay() override { log << "history.ShowChemDisplay"; }
    void ShowChemometrySettings() override { log << "history.ShowChemometrySettings"; }
    // The 2 returned here is what enabling process control stores as global.DAQType.
    uint8_t GetDAQType() override
    {
        log << "history.GetDAQType";
        return 2;
    }
    void ResetProcessOutputs() override { log << "history.ResetProcessOutputs"; }
    void ShowDigitalOutputSettings() override { log << "history.ShowDigitalOutputSettings"; }
    void ShowAnalogOutputSettings() override { log << "history.ShowAnalogOutputSettings"; }
};

struct RecordingIrradiance : mainwindow::IrradianceEntry {
    explicit RecordingIrradiance(QStringList &log) : log(log) {}
    QStringList &log;
    // Returned by RunSettings; rows fill it through setOutcome.
    FormOutcome outcome;
    bool autoAdjust = false;  // "Apply Auto Adjust integration time" as the form closes
    // Per-channel label visibility read by ChannelLabelVisible. Any shown label makes the launcher
    // load the auto-adjust settings with a warning, which logs as LoadAutoAdjustSettings(1).
    std::array<bool, 8> labels{};
    bool outputSelectionVisible = false;
    bool storeResult = true;  // StoreIrrTimeFunction: every field converted
    void EnableIrrTimeControls() override { log << "irr.EnableIrrTimeControls"; }
    void PrepareIrradianceSettings() override { log << "irr.PrepareIrradianceSettings"; }
    void ShowSettingsPage(const QString &page) override { log << "irr.ShowSettingsPage(" + page + ")"; }
    void HideTimeSettingsButtons() override { log << "irr.HideTimeSettingsButtons"; }
    bool ChannelLabelVisible(int ch) override { return labels[ch]; }
    // Sets the global apply-auto-adjust flag before returning, so the launcher reads the choice
    // right after RunSettings.
    FormOutcome RunSettings() override
    {
        log << "irr.RunSettings";
        core::global.AAIApplyAutoAdjust = autoAdjust;
        return outcome;
    }
    void SaveAutoAdjustSettings() override { log << "irr.SaveAutoAdjustSettings"; }
    void SaveIrrChartSettings() override { log << "irr.SaveIrrChartSettings"; }
    // Logs whether the main window is shown at this moment; the rows that open the irradiance
    // chart expect it hidden by then.
    void StartIrradianceChart() override
    {
        log << QStringLiteral("irr.StartIrradianceChart [main window %1]")
                   .arg(mainwindow::Form1->isVisible() ? "shown" : "hidden");
    }
    bool StoreIrrTimeFunction() override
    {
        log << "irr.StoreIrrTimeFunction";
        return storeResult;
    }
    void SaveIrrTimeSettings() override { log << "irr.SaveIrrTimeSettings"; }
    void ShowIrrTimeForm() override { log << "irr.ShowIrrTimeForm"; }
    void LoadIrrad50Ini() override { log << "irr.LoadIrrad50Ini"; }
    // Logs LampFile as it stands when saving, so a row can tell whether SelectLampFile ran first.
    void SaveIrrad50Ini() override { log << "irr.SaveIrrad50Ini [" + global.LampFile + "]"; }
    void LoadLampFile() override { log << "irr.LoadLampFile"; }
    void SelectLampFile(const QString &path) override
    {
        log << "irr.SelectLampFile(" + path + ")";
        global.LampFile = path;
    }
    void RunFiberDialog() override { log << "irr.RunFiberDialog"; }
    void StartIntCal() override { log << "irr.StartIntCal"; }
    bool OutputSelectionVisible() override { return outputSelectionVisible; }
    void ShowIrrOutputSelection() override { log << "irr.ShowIrrOutputSelection"; }
    void SetLampFileText(const QString &t) override { log << "irr.SetLampFileText(" + t + ")"; }
    void SetLampGridHeading(int c, const QString &h) override
    {
        log << QStringLiteral("irr.SetLampGridHeading(%1, %2)").arg(c).arg(h);
    }
    void SetLampGridCurrentCell(int c, int r) override
    {
        log << QStringLiteral("irr.SetLampGridCurrentCell(%1, %2)").arg(c).arg(r);
    }
    void ShowLampForm() override { log << "irr.ShowLampForm"; }
};

struct RecordingColour : mainwindow::ColourEntry {
    explicit RecordingColour(QStringList &log) : log(log) {}
    QStringList &log;
    FormOutcome outcome;
    bool storeResult = true;  // StoreColorTimeFunction: every field converted
    void EnableColorTimeControls() override { log << "colour.EnableColorTimeControls"; }
    void HideSettingsControls() override { log << "colour.HideSettingsControls"; }
    void ShowSettingsPage(const QString &page) override { log << "colour.ShowSettingsPage(" + page + ")"; }
    FormOutcome RunSettings() override
    {
        log << "colour.RunSettings";
        return outcome;
    }
    void SaveColorChartSettings() override { log << "colour.SaveColorChartSettings"; }
    void StartChartbtnClick() override { log << "colour.StartChartbtnClick"; }
    bool StoreColorTimeFunction() override
    {
        log << "colour.StoreColorTimeFunction";
        return storeResult;
    }
    void SaveColorTimeSettings() override { log << "colour.SaveColorTimeSettings"; }
    void LoadColorTimeSettings() override { log << "colour.LoadColorTimeSettings"; }
    // These four are not logged; no row expects them.
    void ShowColorTimeFunction() override {}
    void DisableColorTimeControls() override {}
    void CooparamboxClick() override {}
    void ShowColorTimeInfo() override {}
};

struct RecordingModes : mainwindow::ModesEntry {
    explicit RecordingModes(QStringList &log) : log(log) {}
    QStringList &log;
    // The form as the launcher filled it from the LIBS record.
    LibsSettingsForm filled;
    LibsSettingsForm typed;
    // Optional edit applied in RunLibsSettings, standing for what the user types.
    std::function<void(LibsSettingsForm &)> type;
    // Cancel by default, so a row must set mrOk before the launcher takes the form back.
    int libsResult = platform::mrCancel;
    bool libsCheck = false;
    void ShowSaveParameters() override { log << "modes.ShowSaveParameters"; }
    void FillLibsSettings(const LibsSettingsForm &form) override
    {
        filled = form;
        log << "modes.FillLibsSettings";
    }
    // Copies the filled form and applies type, so LibsSettings returns the filled values with the
    // typed edits.
    int RunLibsSettings() override
    {
        log << "modes.RunLibsSettings";
        typed = filled;
        if (type)
            type(typed);
        return libsResult;
    }
    LibsSettingsForm LibsSettings() override { return typed; }
    bool LibsCheckSettings() override
    {
        log << "modes.LibsCheckSettings";
        return libsCheck;
    }
    void LibsPrepare() override { log << "modes.LibsPrepare"; }
    void LibsGo() override { log << "modes.LibsGo"; }
    void ShowStoreToRam() override { log << "modes.ShowStoreToRam"; }
    void Show3DGraph() override { log << "modes.Show3DGraph"; }
    void ShowVoltageAlarm() override { log << "modes.ShowVoltageAlarm"; }
    void ShowFosSettings() override { log << "modes.ShowFosSettings"; }
    void HideFosChart() override { log << "modes.HideFosChart"; }
};

struct RecordingService : mainwindow::ServiceEntry {
    explicit RecordingService(QStringList &log) : log(log) {}
    QStringList &log;
    int detectorResult = platform::mrOk;
    void SetCalibrationCaption(const QString &c) override { log << "service.SetCalibrationCaption(" + c + ")"; }
    void ShowCalibration() override { log << "service.ShowCalibration"; }
    void RunPeakSearch() override { log << "service.RunPeakSearch"; }
    // Logs the state the test runs under: channel 0's smoothing, 16 or 14 bit, dynamic dark
    // ticked, DetectorTestActive and the Start/Stop caption. The detector rows expect 0, 14 bit,
    // off, active and Stop, so the launcher changes these before calling.
    int RunDetectorTest() override
    {
        const core::Global &g = global;
        log << QStringLiteral("service.RunDetectorTest [smoothing %1, %2 bit, dynamic dark %3, active %4, %5]")
                   .arg(g.SmoothingPixels[0])
                   .arg(g.HighResAdc ? 16 : 14)
                   .arg(yesNo(MainUi().checked(ui::CorrectforDynamicDark1)))
                   .arg(yesNo(g.DetectorTestActive))
                   .arg(MainUi().caption(ui::StartStopbutton));
        return detectorResult;
    }
    void ShowStraylightTest() override { log << "service.ShowStraylightTest"; }
    void ShowTvdInfo() override { log << "service.ShowTvdInfo"; }
    int16_t GetExpectedFWHM(double &, double &) override { return 0; }
};

// The main window on virtual instruments in a fresh settings folder, with recording entries.
struct Bench {
    // Resets program state and declares the given number of virtual instruments, LAU0, LAU1 and so
    // on. Only then does it create the main window. With withEntries false, the form's entries
    // stay as the form created them.
    explicit Bench(int channels, bool withEntries = true)
    {
        testsupport::ResetProgramState();
        for (int i = 0; i < channels; ++i) {
            virt::InstrumentDeclaration s;
            s.serial = QStringLiteral("LAU%1").arg(i);
            s.name = QStringLiteral("Bench %1").arg(i);
            s.detectorType = core::DetectorSonyILX554;
            EXPECT_TRUE(virt::AddInstrument(s));
            serials << s.serial;
        }
        form = std::make_unique<mainwindow::TForm1>();
        if (withEntries)
            form->entries() = {&history, &irradiance, &colour, &modes, &service};
        // Both hooks are replaced with loggers. StartTimeSeries also logs runState at the moment
        // it runs, which shows whether the launcher stopped the instruments first.
        core::hooks.StartTimeSeries = [this](uint8_t mode) {
            log << QStringLiteral("StartTimeSeries(%1) [%2]").arg(mode).arg(runState());
        };
        core::hooks.LoadAutoAdjustSettings = [this](bool warn) {
            log << "LoadAutoAdjustSettings(" + yesNo(warn) + ")";
        };
        // Dialogs shown while the window was built do not count toward a row.
        dialogs.clear();
    }
    ~Bench()
    {
        // The form goes before the program state is reset; the other members are destroyed
        // afterwards, in reverse order of declaration.
        form.reset();
        testsupport::ResetProgramState();
    }

    // Starts measuring through the window's own handler. On failure the ASSERT ends only this
    // helper, not its caller.
    void startMeasuring()
    {
        form->runHandler(QStringLiteral("StartStopbuttonClick"));
        ASSERT_EQ(MainUi().caption(ui::StartStopbutton), "Stop");
    }
    // The instruments' states, the Start/Stop caption and its colour.
    QString runState() const
    {
        // For example, two measuring channels give "scanning scanning Stop not green", and two
        // stopped ones "idle idle Start green".
        QStringList parts;
        for (const QString &serial : serials)
            parts << (virt::State(serial) == virt::MeasureState::Idle ? "idle" : "scanning");
        parts << MainUi().caption(ui::StartStopbutton);
        parts << (MainUi().element(ui::StartStopbutton).color == QColor(0, 128, 0) ? "green" : "not green");
        return parts.join(' ');
    }
    // Where the launchers write their settings files.
    QString file(const QString &name) const { return global.ProgramDir + name; }

    testsupport::TempWorkDir dir;
    platform::DrivenClock clock;
    testsupport::ScriptedDialogs dialogs;
    QStringList serials;
    // Declared before the recorders, which keep a reference to it, so it is constructed first.
    QStringList log;
    RecordingHistory history{log};
    RecordingIrradiance irradiance{log};
    RecordingColour colour{log};
    RecordingModes modes{log};
    RecordingService service{log};
    // Reset by hand in the destructor, before ResetProgramState, while the recorders it points to
    // still exist.
    std::unique_ptr<mainwindow::TForm1> form;
};

struct Dialog {
    // The defaults make a plain message: answered OK, not timed, with no value.
    Dialog(QString text, int answer = platform::mrOk, bool timed = false, QString value = {})
        : text(std::move(text)), answer(answer), timed(timed), value(std::move(value))
    {
    }
    QString text;
    int answer;
    bool timed;  // shown for a while, nothing answered
    QString value;
};

// One launcher path. path names the case in the trace, and handler is run by name on a Bench of
// channels instruments. arrange prepares the bench before the log is cleared, dialogs lists every
// dialog expected in order, calls lists the expected log, and check runs last.
struct Row {
    const char *path;
    const char *handler;
    int channels;
    std::function<void(Bench &)> arrange;
    std::vector<Dialog> dialogs;
    QStringList calls;
    std::function<void(Bench &)> check;
};

const QString kColourRefusal = QStringLiteral("Please click the red Stop button before starting the color measurements");
const QString kChemError = QStringLiteral(
    "Not possible to enable concentration calculations\n"
    "Reference and dark data has not been saved or loaded for all currently active channels\n"
    "Save or load reference and dark data first for all currently active channels");
// Calls every colour launch logs before the form's outcome is acted on.
const QStringList kColourForm = {"colour.EnableColorTimeControls", "colour.HideSettingsControls",
                                 "colour.ShowSettingsPage(TabSheetChart)", "colour.RunSettings"};
// Prefix every irradiance launch logs; what follows depends on the channel labels and the outcome.
const QStringList kIrrForm = {"irr.EnableIrrTimeControls", "irr.PrepareIrradianceSettings",
                              "irr.ShowSettingsPage(TabIrrCalibration)", "irr.HideTimeSettingsButtons"};
// Lamp-grid set-up that both lamp commands log after the lamp file text.
const QStringList kLampGrid = {"irr.SetLampGridHeading(0, Wavelength [nm])",
                               "irr.SetLampGridHeading(1, Intensity [\u00B5W/cm\u00B2/nm])",
                               "irr.SetLampGridCurrentCell(0, 1)", "irr.LoadLampFile"};
const QString kDynamicDarkOff = QStringLiteral(
    "Keeping the correction ON results in more stable data. Are you sure you want to disable the correct for "
    "dynamic dark algorithm?");
const QString kSaveNewDark = QStringLiteral("Do not forget to save new dark and reference spectra");
const QString kDisplayHistory = QStringLiteral("Display Saved History Channel Graph");
const QString kConvertHistory = QStringLiteral("Convert MultiChannel Sync History Channel Output File");
const QString kNoHistoryFile =
    QStringLiteral(" does not exist. Please select a file from the list to Display an earlier saved History Channel Graph");
const QString kNotHistory = QStringLiteral(
    " is not a History Graph datafile. Please select a file from the list which was saved earlier in History Channel Mode");

// Saved files in hist/ and other/ of the working folder.
void historyFiles(Bench &)
{
    // Creates empty files relative to the current folder: two history names, a reference name in
    // capitals and a dark file in a second folder. The history rows choose among them.
    for (const char *name : {"hist/run1.dat", "hist/ref8.dat", "hist/REF7.DAT", "other/Dark3.dat"}) {
        // mkpath gets the first part of the path, hist or other.
        QDir().mkpath(QString::fromLatin1(name).section(u'/', 0, 0));
        QFile f(QString::fromLatin1(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
}

// Sets the modal result and the page the form was on when it closed.
void setOutcome(FormOutcome &outcome, int result, const char *page)
{
    outcome.result = result;
    outcome.page = QString::fromLatin1(page);
}

// Hides the integration controls, leaving the state auto-adjust would, so a row can see them shown
// again.
void hideIntegrationEdits()
{
    for (const QString &name : {ui::EditIntTime, ui::editAverage, ui::Label2, ui::chkAll, ui::btnDCP})
        MainUi().setVisible(name, false);
}

// Visible ones of the data panel's integration controls, and Label1's caption.
QString integrationControls()
{
    // For example "EditIntTime editAverage Label2 | Integration time [ms]:" when the three edits
    // are shown.
    QStringList shown;
    for (const QString &name : {ui::EditIntTime, ui::editAverage, ui::Label2, ui::chkAll, ui::btnDCP})
        if (MainUi().visible(name))
            shown << name;
    return shown.join(' ') + " | " + MainUi().caption(ui::Label1);
}

// Channel 0 always has both saved, and channel 1 takes the flags. A two-channel bench therefore
// lacks exactly what is passed false.
void darksAndReferences(bool dark, bool reference)
{
    for (int ch = 0; ch < 2; ++ch) {
        global.DarkSaved[ch] = true;
        global.ReferenceSaved[ch] = true;
    }
    global.DarkSaved[1] = dark;
    global.ReferenceSaved[1] = reference;
}

// LIBS settings as a file holds them: hardware set-up, variable delay, single scan per trigger.
void libsIni(uint8_t setup, bool variable, bool single)
{
    // Only index 0 of the per-channel delays is set. The values all differ from typeLibs's, so
    // each field taken after OK shows up.
    core::Global::TLibsSettings &s = global.LibsSettings;
    s.FixedIntDelay[0] = 2.5;
    s.AutoSaveSpectra = true;
    s.NrOfMeasurements = 12;
    s.VariableIntDelay = variable;
    s.IntDelayFirst[0] = 1.25;
    s.IntDelayLast[0] = 7;
    s.TimeBetweenScans = 250;
    s.PulseWidth = 15;
    s.HardwareSetup = setup;
    s.SingleScanOnHWTrigger = single;
    s.LaserDelay = 0.5;
    core::SaveLibsIni();
}

// Read as Latin-1 and split on CRLF, the line ending the LIBS file is checked with.
QStringList fileLines(const QString &path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromLatin1(f.readAll()).split("\r\n");
}

// What the form's check took after OK.
void typeLibs(LibsSettingsForm &f)
{
    // Every field differs from libsIni's, so libsState shows each one taken after OK.
    f.FixedIntDelay = 3.5;
    f.chkAutoSave = false;
    f.chkDisableGraph = true;
    f.NrOfMeasurements = 20;
    f.chkVariableIntDelay = true;
    f.IntDelayFirst = 1.5;
    f.IntDelayLast = 9;
    f.TimeBetweenScans = 400;
    f.PulseWidth = 12.25;
    f.rdgHardwareSetup = 1;
    f.chkSingleScanonHWTrigger = true;
    f.LaserDelay = 0.75;
}

// The LIBS settings record as compared by the rows.
QString libsState()
{
    // Twelve fields in the rows' order, with flags as 1/0; libsIni(0, true, false) gives "2.5 1 0
    // 12 1 1.25 7 250 15 0 0 0.5".
    const core::Global::TLibsSettings &s = global.LibsSettings;
    return QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9 %10 %11 %12")
        .arg(s.FixedIntDelay[0])
        .arg(yesNo(s.AutoSaveSpectra))
        .arg(yesNo(s.DisableGraph))
        .arg(s.NrOfMeasurements)
        .arg(yesNo(s.VariableIntDelay))
        .arg(s.IntDelayFirst[0])
        .arg(s.IntDelayLast[0])
        .arg(s.TimeBetweenScans)
        .arg(s.PulseWidth)
        .arg(s.HardwareSetup)
        .arg(yesNo(s.SingleScanOnHWTrigger))
        .arg(s.LaserDelay);
}

void detectorTestArrange(Bench &b)
{
    // A fresh bench starts on the 16-bit ADC. The rows rely on this to see it switched to 14 bit
    // during the test.
    ASSERT_TRUE(global.HighResAdc);
    // Dynamic dark on, smoothing 3 and 100 ms are the settings the detector test must change, then
    // restore or keep.
    MainUi().setChecked(ui::CorrectforDynamicDark1, true);
    global.SmoothingPixels[0] = 3;
    MainUi().setText(ui::EditIntTime, "100");
}

// clang-format off
const std::vector<Row> &rows()
{
    // Built once on first use; each row then runs on its own fresh Bench.
    static const std::vector<Row> table = {
    // --- colour ---
    {"colour, closed on the chart page", "ColorAppli1Click", 1,
     [](Bench &b) { setOutcome(b.colour.outcome, platform::mrOk, "TabSheetChart"); },
     {}, kColourForm + QStringList{"colour.SaveColorChartSettings", "colour.StartChartbtnClick"}, {}},
    {"colour, closed on the time page while one channel measures", "ColorAppli1Click", 1,
     [](Bench &b) {
         // One measuring channel does not refuse the colour launch, and StartTimeSeries finds the
         // instrument stopped and the button back on a green Start.
         b.startMeasuring();
         setOutcome(b.colour.outcome, platform::mrOk, "TabSheetTimeSeries");
     },
     {}, kColourForm + QStringList{"colour.StoreColorTimeFunction", "colour.SaveColorTimeSettings",
                                   "StartTimeSeries(1) [idle Start green]"}, {}},
    {"colour, time page, a field that does not convert: nothing saved or started", "ColorAppli1Click", 1,
     [](Bench &b) {
         // A failing StoreColorTimeFunction ends the launch before saving and starting.
         b.colour.storeResult = false;
         setOutcome(b.colour.outcome, platform::mrOk, "TabSheetTimeSeries");
     },
     {}, kColourForm + QStringList{"colour.StoreColorTimeFunction"}, {}},
    {"colour, Cancel", "ColorAppli1Click", 1,
     [](Bench &b) { setOutcome(b.colour.outcome, platform::mrCancel, "TabSheetTimeSeries"); },
     {}, kColourForm, {}},
    {"colour, refused while two channels measure", "ColorAppli1Click", 2,
     [](Bench &b) { b.startMeasuring(); }, {{kColourRefusal}}, {},
     [](Bench &b) { EXPECT_EQ(b.runState(), "scanning scanning Stop not green"); }},
    {"colour charts button, refused while two channels measure", "chartbtnClick", 2,
     [](Bench &b) { b.startMeasuring(); }, {{kColourRefusal}}, {}, {}},
    {"colour charts button, two channels idle", "chartbtnClick", 2, {}, {}, {"colour.StartChartbtnClick"}, {}},
    {"colour versus time while two channels measure", "colorhistbtnClick", 2,
     [](Bench &b) { b.startMeasuring(); }, {},
     {"colour.LoadColorTimeSettings", "StartTimeSeries(1) [idle idle Start green]"}, {}},

    // --- irradiance ---
    {"irradiance, Cancel with a channel label shown", "AbsoluteIrradianceMeasurement1Click", 1,
     [](Bench &b) {
         // With a label shown the settings load with a warning. On Cancel they reload without one,
         // and the integration edits stay shown although auto-adjust was chosen.
         b.irradiance.labels[5] = true;
         b.irradiance.autoAdjust = true;
         setOutcome(b.irradiance.outcome, platform::mrCancel, "TabIrrChart");
     },
     {}, kIrrForm + QStringList{"LoadAutoAdjustSettings(1)", "irr.RunSettings", "LoadAutoAdjustSettings(0)"},
     [](Bench &) { EXPECT_EQ(integrationControls(), "EditIntTime editAverage Label2 | Integration time [ms]:"); }},
    {"irradiance, auto-adjust on, two channels, chart page", "AbsoluteIrradianceMeasurement1Click", 2,
     [](Bench &b) {
         // Applying auto-adjust on OK hides every integration control, including chkAll and btnDCP
         // shown here, and changes Label1's caption. The main window is hidden as the chart opens.
         b.irradiance.autoAdjust = true;
         setOutcome(b.irradiance.outcome, platform::mrOk, "TabIrrChart");
         MainUi().setVisible(ui::chkAll, true);
         MainUi().setVisible(ui::btnDCP, true);
     },
     {}, kIrrForm + QStringList{"LoadAutoAdjustSettings(0)", "irr.RunSettings", "irr.SaveAutoAdjustSettings",
                                "irr.SaveIrrChartSettings", "irr.StartIrradianceChart [main window hidden]"},
     [](Bench &b) {
         EXPECT_EQ(integrationControls(), " | Auto Adjust Integrationtime Enabled");
         EXPECT_FALSE(MainUi().visible(ui::Form1));
         // The irradiance chart gives the window back through the model.
         MainUi().setVisible(ui::Form1, true);
         EXPECT_TRUE(b.form->isVisible());
     }},
    {"irradiance, auto-adjust off, one channel, calibration page", "AbsoluteIrradianceMeasurement1Click", 1,
     [](Bench &b) {
         // Starts from the state auto-adjust leaves, to show that switching it off brings back the
         // edits and caption. One channel shows no chkAll.
         hideIntegrationEdits();
         MainUi().setCaption(ui::Label1, "Auto Adjust Integrationtime Enabled");
         setOutcome(b.irradiance.outcome, platform::mrOk, "TabIrrCalibration");
     },
     {}, kIrrForm + QStringList{"LoadAutoAdjustSettings(0)", "irr.RunSettings", "irr.SaveAutoAdjustSettings"},
     [](Bench &b) {
         EXPECT_EQ(integrationControls(), "EditIntTime editAverage Label2 | Integration time [ms]:");
         EXPECT_TRUE(b.form->isVisible());
     }},
    {"irradiance, auto-adjust off, two channels measuring, time-series page", "AbsoluteIrradianceMeasurement1Click", 2,
     [](Bench &b) {
         // With two channels chkAll comes back, ticked, and StartTimeSeries(2) finds both
         // instruments stopped.
         b.startMeasuring();
         hideIntegrationEdits();
         setOutcome(b.irradiance.outcome, platform::mrOk, "TabIrrTimeSeries");
     },
     {}, kIrrForm + QStringList{"LoadAutoAdjustSettings(0)", "irr.RunSettings", "irr.SaveAutoAdjustSettings",
                                "irr.StoreIrrTimeFunction", "irr.SaveIrrTimeSettings",
                                "StartTimeSeries(2) [idle idle Start green]"},
     [](Bench &) {
         // "to All" ticked: no per-channel table.
         ASSERT_TRUE(MainUi().checked(ui::chkAll));
         EXPECT_EQ(integrationControls(), "EditIntTime editAverage Label2 chkAll | Integration time [ms]:");
     }},
    {"irradiance, time-series page, a field that does not convert: nothing saved or started",
     "AbsoluteIrradianceMeasurement1Click", 1,
     [](Bench &b) {
         b.irradiance.storeResult = false;
         setOutcome(b.irradiance.outcome, platform::mrOk, "TabIrrTimeSeries");
     },
     {}, kIrrForm + QStringList{"LoadAutoAdjustSettings(0)", "irr.RunSettings", "irr.SaveAutoAdjustSettings",
                                "irr.StoreIrrTimeFunction"},
     {}},

    // --- oxygen and chemometry ---
    {"oxygen, refused while chemometry is on", "OxygenEnabled1Click", 1,
     [](Bench &) { MainUi().setChecked(ui::ChemEnabled1, true); },
     {{"Please Disable the Chem Application\rbefore Enabling the Oxygen App!"}}, {},
     [](Bench &b) {
         EXPECT_FALSE(MainUi().checked(ui::OxygenEnabled1));
         EXPECT_FALSE(QFile::exists(b.file("oxygen.ini")));
     }},
    {"oxygen on with the LED control on", "OxygenEnabled1Click", 1,
     [](Bench &b) { b.history.ledControl = 1; },
     {}, {"history.SetOxygenDisplayVisible(1)", "history.ShowOxygenDisplay", "history.SetFunctionTypeColumns(3)",
          "history.AddFunctionType(Oxygen)", "history.ResetOxygenLedTimer"},
     [](Bench &b) {
         EXPECT_TRUE(MainUi().checked(ui::OxygenEnabled1));
         EXPECT_TRUE(global.OxLedTiming);
         EXPECT_EQ(global.OxUnit[0], "Percent") << "oxygen.ini read";
         EXPECT_TRUE(QFile::exists(b.file("oxygen.ini")));
     }},
    {"oxygen on with the LED control off", "OxygenEnabled1Click", 1,
     [](Bench &) { global.OxLedTiming = true; },
     {}, {"history.SetOxygenDisplayVisible(1)", "history.ShowOxygenDisplay", "history.SetFunctionTypeColumns(3)",
          "history.AddFunctionType(Oxygen)"},
     [](Bench &) { EXPECT_FALSE(global.OxLedTiming); }},
    {"oxygen off removes the sixth entry", "OxygenEnabled1Click", 1,
     [](Bench &b) {
         MainUi().setChecked(ui::OxygenEnabled1, true);
         // Six entries: disabling deletes index 5, the Oxygen entry added on enabling, and the
         // count falls back to 5. With five, as in the next row, nothing is deleted.
         b.history.functionTypes = 6;
     },
     {}, {"history.SetOxygenDisplayVisible(0)", "history.SetFunctionTypeColumns(5)", "history.DeleteFunctionType(5)"},
     [](Bench &b) {
         EXPECT_FALSE(MainUi().checked(ui::OxygenEnabled1));
         EXPECT_EQ(b.history.functionTypes, 5);
     }},
    {"oxygen off with no sixth entry left", "OxygenEnabled1Click", 1,
     [](Bench &) { MainUi().setChecked(ui::OxygenEnabled1, true); },
     {}, {"history.SetOxygenDisplayVisible(0)", "history.SetFunctionTypeColumns(5)"}, {}},
    {"oxygen settings", "OxSettingsClick", 1,
     [](Bench &) { global.OxLedTiming = true; }, {}, {"history.ShowOxygenSettings"},
     [](Bench &b) {
         // Opening the oxygen settings clears OxLedTiming and writes oxygen.ini.
         EXPECT_FALSE(global.OxLedTiming);
         EXPECT_TRUE(QFile::exists(b.file("oxygen.ini")));
     }},
    {"chemometry, refused while oxygen is on, also with darks missing", "ChemEnabled1Click", 2,
     [](Bench &) {
         // Both darks are missing, yet only the oxygen refusal shows, because that check comes
         // first.
         MainUi().setChecked(ui::OxygenEnabled1, true);
         darksAndReferences(false, false);
     },
     {{"Please Disable the Oxygen Application\rbefore Enabling the Chem Application!"}}, {},
     [](Bench &) { EXPECT_FALSE(MainUi().checked(ui::ChemEnabled1)); }},
    {"chemometry, refused with a reference missing", "ChemEnabled1Click", 2,
     [](Bench &) { darksAndReferences(true, false); }, {{kChemError}}, {},
     [](Bench &b) {
         // The refusal comes before anything is written, so there is no chem.ini.
         EXPECT_FALSE(MainUi().checked(ui::ChemEnabled1));
         EXPECT_FALSE(QFile::exists(b.file("chem.ini")));
     }},
    {"chemometry on", "ChemEnabled1Click", 2,
     [](Bench &) { darksAndReferences(true, true); },
     {}, {"history.SetConcentrationDisplayVisible(1)", "history.ShowChemDisplay", "history.SetFunctionTypeColumns(3)",
          "history.AddFunctionType(Chem)"},
     [](Bench &b) {
         EXPECT_TRUE(MainUi().checked(ui::ChemEnabled1));
         EXPECT_TRUE(QFile::exists(b.file("chem.ini")));
     }},
    // Also the concentration window's closing, which switches chemometry off through this handler.
    {"chemometry off with a dark missing", "ChemEnabled1Click", 2,
     [](Bench &b) {
         // Switching off runs without the dark and reference check that blocks switching on.
         MainUi().setChecked(ui::ChemEnabled1, true);
         b.history.functionTypes = 6;
         darksAndReferences(false, true);
     },
     {}, {"history.SetConcentrationDisplayVisible(0)", "history.SetFunctionTypeColumns(5)",
          "history.DeleteFunctionType(5)"},
     [](Bench &) { EXPECT_FALSE(MainUi().checked(ui::ChemEnabled1)); }},
    {"chemometry settings", "ChemSettingsClick", 1, {}, {}, {"history.ShowChemometrySettings"},
     [](Bench &b) { EXPECT_TRUE(QFile::exists(b.file("chem.ini"))); }},

    // --- process control, history, calibration, special modes ---
    {"process control on", "PC_Enable1Click", 1, {}, {}, {"history.GetDAQType", "history.ResetProcessOutputs"},
     [](Bench &b) {
         // DAQType takes GetDAQType's 2, and enabling writes both output files.
         EXPECT_TRUE(MainUi().checked(ui::PC_Enable1));
         EXPECT_EQ(global.DAQType, 2);
         EXPECT_TRUE(QFile::exists(b.file("digital.ini")));
         EXPECT_TRUE(QFile::exists(b.file("analog.ini")));
     }},
    {"process control off still resets the outputs", "PC_Enable1Click", 1,
     [](Bench &) { MainUi().setChecked(ui::PC_Enable1, true); }, {}, {"history.ResetProcessOutputs"},
     [](Bench &b) {
         // Disabling sets DAQType to 0 and leaves no digital.ini behind.
         EXPECT_FALSE(MainUi().checked(ui::PC_Enable1));
         EXPECT_EQ(global.DAQType, 0);
         EXPECT_FALSE(QFile::exists(b.file("digital.ini")));
     }},
    {"digital output settings", "DigitalOutputSettings1Click", 1, {}, {}, {"history.ShowDigitalOutputSettings"}, {}},
    {"analog output settings", "AnalogOutputSettings1Click", 1, {}, {}, {"history.ShowAnalogOutputSettings"}, {}},
    {"history function entry", "FunctionEntry1Click", 1, {}, {}, {"history.ShowHistoryFunctionEntry"}, {}},
    {"wavelength calibration", "Calibration1Click", 1, {}, {},
     {"service.SetCalibrationCaption(Calibration)", "service.ShowCalibration", "service.RunPeakSearch"}, {}},
    {"store to RAM", "StoreToRamMenuClick", 1,
     [](Bench &b) { ASSERT_TRUE(b.form->isMaximized()); }, {}, {"modes.ShowStoreToRam"},
     [](Bench &b) { EXPECT_EQ(b.form->windowState(), Qt::WindowNoState); }},
    {"3D graph", "Display3DGraph1Click", 1, {}, {}, {"modes.Show3DGraph"}, {}},
    {"voltage monitoring", "VoltageAlarmMenuClick", 1, {}, {}, {"modes.ShowVoltageAlarm"}, {}},
    {"fibre switch on", "byTrevaloINLINEUVVIS1Click", 1, {}, {}, {"modes.ShowFosSettings"},
     [](Bench &) { EXPECT_TRUE(MainUi().checked(ui::byTrevaloINLINEUVVIS1)); }},
    {"fibre switch off", "byTrevaloINLINEUVVIS1Click", 1,
     [](Bench &) { MainUi().setChecked(ui::byTrevaloINLINEUVVIS1, true); }, {}, {"modes.HideFosChart"},
     [](Bench &) { EXPECT_FALSE(MainUi().checked(ui::byTrevaloINLINEUVVIS1)); }},
    {"stray-light test", "StraylightTest1Click", 1, {}, {}, {"service.ShowStraylightTest"}, {}},
    {"TvdInfo", "TorvadinInfo1Click", 1, {}, {}, {"service.ShowTvdInfo"}, {}},

    // --- LIBS ---
    {"LIBS settings filled, spectrometer triggers the laser, Cancel", "Settings2Click", 1,
     [](Bench &) { libsIni(0, true, false); }, {}, {"modes.FillLibsSettings", "modes.RunLibsSettings"},
     [](Bench &b) {
         // The form is filled from the file libsIni wrote; hardware set-up 0 with a variable delay
         // leaves the delay range and time-between edits enabled. Cancel leaves the record as the
         // file had it.
         const LibsSettingsForm &f = b.modes.filled;
         EXPECT_EQ(f.leastDelay, 1.28);
         EXPECT_EQ(std::vector<double>({f.FixedIntDelay, double(f.NrOfMeasurements), f.IntDelayFirst, f.IntDelayLast,
                                        double(f.TimeBetweenScans), f.PulseWidth, f.LaserDelay}),
                   std::vector<double>({2.5, 12, 1.25, 7, 250, 15, 0.5}));
         EXPECT_TRUE(f.chkAutoSave && !f.chkDisableGraph && f.chkVariableIntDelay && !f.chkSingleScanonHWTrigger);
         EXPECT_EQ(f.rdgHardwareSetup, 0);
         EXPECT_TRUE(f.GroupBox2Enabled);
         EXPECT_EQ(f.intDelayRangeEnabled, std::optional<bool>(true));
         EXPECT_TRUE(f.timeBetweenEnabled);
         EXPECT_EQ(f.edtTimeBetweenColor, QColor(Qt::white));
         EXPECT_EQ(libsState(), "2.5 1 0 12 1 1.25 7 250 15 0 0 0.5");
     }},
    {"LIBS settings filled, laser triggers the spectrometer with single scans", "Settings2Click", 1,
     [](Bench &) { libsIni(1, false, true); }, {}, {"modes.FillLibsSettings", "modes.RunLibsSettings"},
     [](Bench &b) {
         // Set-up 1 disables GroupBox2 and the time-between edit, which is then no longer white.
         const LibsSettingsForm &f = b.modes.filled;
         EXPECT_EQ(f.rdgHardwareSetup, 1);
         EXPECT_FALSE(f.GroupBox2Enabled);
         EXPECT_EQ(f.intDelayRangeEnabled, std::nullopt) << "left as the group box has it";
         EXPECT_FALSE(f.timeBetweenEnabled);
         EXPECT_NE(f.edtTimeBetweenColor, QColor(Qt::white));
     }},
    {"LIBS settings taken back in order after OK", "Settings2Click", 1,
     [](Bench &b) {
         // After OK the typed form is copied back into the record and written to libs.ini. The
         // checks read single lines by their position in that file, and the range edits were
         // filled disabled because the delay was fixed.
         libsIni(0, false, false);
         b.modes.type = typeLibs;
         b.modes.libsResult = platform::mrOk;
     },
     {}, {"modes.FillLibsSettings", "modes.RunLibsSettings"},
     [](Bench &b) {
         EXPECT_EQ(b.modes.filled.intDelayRangeEnabled, std::optional<bool>(false));
         EXPECT_EQ(libsState(), "3.5 0 1 20 1 1.5 9 400 12.25 1 1 0.75");
         const QStringList lines = fileLines(b.file("libs.ini"));
         ASSERT_EQ(lines.size(), 35);
         EXPECT_EQ(lines[0], " 3.50000000000000E+0000");
         EXPECT_EQ(lines[1], " 2.00000000000000E+0000") << "only the first channel's delay";
         EXPECT_EQ(lines.mid(8, 4), QStringList({"0", "1", "20", "1"}));
         EXPECT_EQ(lines.mid(12, 2), QStringList({" 1.50000000000000E+0000", " 9.00000000000000E+0000"}));
         EXPECT_EQ(lines.mid(28, 3), QStringList({"400", " 1.22500000000000E+0001", "1"}));
         EXPECT_EQ(lines.mid(32, 2), QStringList({"1", " 7.50000000000000E-0001"}));
     }},
    {"LIBS enable, the settings check says no", "KR4107LibsEnable1Click", 1, {}, {}, {"modes.LibsCheckSettings"},
     [](Bench &b) {
         // A failed check still leaves the item ticked and libs.ini written, without LibsPrepare
         // or LibsGo.
         EXPECT_TRUE(MainUi().checked(ui::KR4107LibsEnable1));
         EXPECT_TRUE(QFile::exists(b.file("libs.ini")));
     }},
    {"LIBS enable, the settings check says yes", "KR4107LibsEnable1Click", 1,
     [](Bench &b) { b.modes.libsCheck = true; }, {},
     {"modes.LibsCheckSettings", "modes.LibsPrepare", "modes.LibsGo"}, {}},
    {"LIBS disable", "KR4107LibsEnable1Click", 1,
     [](Bench &) { MainUi().setChecked(ui::KR4107LibsEnable1, true); }, {}, {},
     [](Bench &) { EXPECT_FALSE(MainUi().checked(ui::KR4107LibsEnable1)); }},

    // --- detector test ---
    {"detector test with the 16-bit ADC and dynamic dark on, OK", "DetectorTest1Click", 1, detectorTestArrange,
     {{kDynamicDarkOff, platform::mrYes}, {kSaveNewDark}, {kSaveNewDark}},
     {"service.RunDetectorTest [smoothing 0, 14 bit, dynamic dark 0, active 1, Stop]"},
     [](Bench &) {
         // After OK, smoothing 3, the 16-bit ADC and dynamic dark are back, and the integration
         // time and average are set to 1.10 and 1. Both dialogs after the test are the save-dark
         // reminder.
         EXPECT_EQ(global.SmoothingPixels[0], 3);
         EXPECT_TRUE(global.HighResAdc);
         EXPECT_TRUE(MainUi().checked(ui::CorrectforDynamicDark1));
         EXPECT_EQ(MainUi().text(ui::EditIntTime), "1.10");
         EXPECT_EQ(MainUi().text(ui::editAverage), "1");
     }},
    {"detector test with the 16-bit ADC and dynamic dark on, Cancel", "DetectorTest1Click", 1,
     [](Bench &b) {
         detectorTestArrange(b);
         b.service.detectorResult = platform::mrCancel;
     },
     {{kDynamicDarkOff, platform::mrYes}, {kSaveNewDark}},
     {"service.RunDetectorTest [smoothing 0, 14 bit, dynamic dark 0, active 1, Stop]"},
     [](Bench &) {
         // On Cancel there is one reminder, and the test's smoothing 0 and unticked dynamic dark
         // stay, while the ADC is back at 16 bit.
         EXPECT_EQ(global.SmoothingPixels[0], 0);
         EXPECT_TRUE(global.HighResAdc);
         EXPECT_FALSE(MainUi().checked(ui::CorrectforDynamicDark1));
     }},

    // --- handlers no control is bound to ---
    {"load intensity calibration does nothing", "LoadIntensityCalibration1Click", 1, {}, {}, {}, {}},
    {"output selection", "SelectOutputParameters1Click", 1, {}, {}, {"irr.ShowIrrOutputSelection"}, {}},
    {"output selection already open", "SelectOutputParameters1Click", 1,
     [](Bench &b) { b.irradiance.outputSelectionVisible = true; },
     {{"Dialog already open, Please Close Output Parameter Dialog, before re-opening"}}, {}, {}},
    {"irradiance time series form", "TimeSeriesMeasurementIrrClick", 1, {}, {}, {"irr.ShowIrrTimeForm"}, {}},
    {"select a lamp file", "SelectCalibratedLamp1Click", 1, {},
     {{"Select Lamp Calibration File", platform::mrOk, false, "/lamps/halogen.lmp"}},
     QStringList{"irr.LoadIrrad50Ini", "irr.SelectLampFile(/lamps/halogen.lmp)",
                 "irr.SaveIrrad50Ini [/lamps/halogen.lmp]", "irr.SetLampFileText(/lamps/halogen.lmp)"} + kLampGrid,
     {}},
    {"select a lamp file, cancelled", "SelectCalibratedLamp1Click", 1,
     [](Bench &) { global.LampFile = "old.lmp"; }, {{"Select Lamp Calibration File", platform::mrCancel, false, {}}},
     QStringList{"irr.LoadIrrad50Ini", "irr.SaveIrrad50Ini [old.lmp]", "irr.SetLampFileText(old.lmp)"} + kLampGrid,
     {}},
    {"view and edit the lamp data", "ViewEditLampData1Click", 1, [](Bench &) { global.LampFile = "old.lmp"; }, {},
     QStringList{"irr.LoadIrrad50Ini", "irr.SetLampFileText(old.lmp)"} + kLampGrid + QStringList{"irr.ShowLampForm"},
     {}},
    {"fibre diameter", "SelectFiberDiameter1Click", 1, {}, {}, {"irr.RunFiberDialog"}, {}},
    {"start intensity calibration", "StartIntensityCalibration1Click", 1, {}, {}, {"irr.StartIntCal"}, {}},
    {"chromaticity diagram starts measuring", "ChromaticityDiagram1Click", 1, {}, {},
     {"irr.StartIrradianceChart [main window hidden]"},
     [](Bench &b) { EXPECT_EQ(b.runState(), "scanning Stop not green"); }},

    // --- other commands through the entries ---
    {"autosave item of Options", "SaveParameters1Click", 1, {}, {}, {"modes.ShowSaveParameters"}, {}},
    {"autosave item of Setup", "AutoSaveParametersClick", 1, {}, {}, {"modes.ShowSaveParameters"}, {}},
    {"active channels while chemometry is on", "Channel1Click", 1,
     [](Bench &) { MainUi().setChecked(ui::ChemEnabled1, true); }, {{"Active Channels"}}, {"history.ShowChemDisplay"},
     {}},
    {"active channels while chemometry is off", "Channel1Click", 1, {}, {{"Active Channels"}}, {}, {}},

    // --- saved history files ---
    {"display a saved history file, .dat added", "DisplaySavedHistoryGraph1Click", 1, historyFiles,
     {{kDisplayHistory, platform::mrOk, false, "hist/run1"}},
     {"history.HideHistoryDrawControls", "history.LoadHistoryDataFile(hist/run1.dat)"},
     [](Bench &b) {
         // The file dialog starts in DataDir with no name and only the .dat filter; the typed
         // hist/run1 is loaded with .dat appended.
         const platform::DialogRequest &asked = b.dialogs.requests().front();
         EXPECT_EQ(asked.value, global.DataDir);
         EXPECT_TRUE(asked.fileName.isEmpty());
         EXPECT_EQ(asked.filter, "History Channel Datafile|*.dat");
     }},
    {"convert a saved history file named in capitals", "ConvertmultichannelHCFSync1Click", 1, historyFiles,
     {{kConvertHistory, platform::mrOk, false, "hist/RUN1.DAT"}}, {"history.ConvertHistoryDataFile(hist/RUN1.DAT)"},
     {}},
    {"a ninth reference name is a history file", "ConvertmultichannelHCFSync1Click", 1, historyFiles,
     {{kConvertHistory, platform::mrOk, false, "hist/ref8.dat"}}, {"history.ConvertHistoryDataFile(hist/ref8.dat)"},
     {}},
    {"a missing history file", "DisplaySavedHistoryGraph1Click", 1, historyFiles,
     {{kDisplayHistory, platform::mrOk, false, "hist/none.dat"}, {"hist/none.dat" + kNoHistoryFile}},
     {"history.HideHistoryDrawControls"}, {}},
    {"a dark file in another folder", "DisplaySavedHistoryGraph1Click", 1, historyFiles,
     {{kDisplayHistory, platform::mrOk, false, "other/Dark3.dat"}, {"other/Dark3.dat" + kNotHistory}},
     {"history.HideHistoryDrawControls"}, {}},
    {"a reference file in capitals", "ConvertmultichannelHCFSync1Click", 1, historyFiles,
     {{kConvertHistory, platform::mrOk, false, "hist/REF7.DAT"}, {"hist/REF7.DAT" + kNotHistory}}, {}, {}},
    {"a missing dark file, both warnings", "ConvertmultichannelHCFSync1Click", 1, {},
     {{kConvertHistory, platform::mrOk, false, "hist/dark0"}, {"hist/dark0.dat" + kNoHistoryFile},
      {"hist/dark0.dat" + kNotHistory}}, {}, {}},
    {"saved history file not chosen", "DisplaySavedHistoryGraph1Click", 1, {},
     {{kDisplayHistory, platform::mrCancel}}, {"history.HideHistoryDrawControls"}, {}},
    };
    return table;
}
// clang-format on

TEST(Launchers, EachPathRefusesOrCallsItsApplicationAndLeavesTheWindowAsTheApplicationNeeds)
{
    // Each row gets a fresh Bench, so no state carries over from the previous row.
    for (const Row &row : rows()) {
        SCOPED_TRACE(row.path);
        Bench b(row.channels);
        if (row.arrange)
            row.arrange(b);
        // Calls and dialogs from arrange, such as starting a measurement, are cleared so only the
        // handler's own are compared.
        b.log.clear();
        b.dialogs.clear();
        QStringList shown;
        // Every listed dialog must be shown. Timed ones are expected but not scripted, since
        // nothing answers them.
        for (const Dialog &d : row.dialogs) {
            shown << d.text;
            if (!d.timed)
                b.dialogs.answer(d.text, d.answer, d.value);
        }
        // As a menu item runs it: what the command throws is reported at the handler boundary.
        platform::RunHandler([&] { b.form->runHandler(QString::fromLatin1(row.handler)); });
        // Joined with newlines so a mismatch prints both sequences in full.
        EXPECT_EQ(b.dialogs.shown().join('\n'), shown.join('\n'));
        EXPECT_EQ(b.log.join('\n'), row.calls.join('\n'));
        if (row.check)
            row.check(b);
    }
}

TEST(Launchers, WithEveryEntryAbsentTheLaunchersChangeNothing)
{
    // Two measuring instruments and chemometry ticked, with no entries set, so no launcher has
    // anything to call.
    Bench b(2, false);
    b.startMeasuring();
    MainUi().setChecked(ui::ChemEnabled1, true);
    // Snapshots of the global record and of every UI element after setup, compared once all
    // handlers have run.
    const core::Global before = global;
    QHash<QString, core::UiElement> elements;
    for (const QString &name : MainUi().names())
        elements.insert(name, MainUi().element(name));
    // Cleared so that only stop-measure calls made by the handlers can be found.
    virt::ClearCallLog();

    for (const char *handler :
         {"ColorAppli1Click", "chartbtnClick", "colorhistbtnClick", "AbsoluteIrradianceMeasurement1Click",
          "OxygenEnabled1Click", "OxSettingsClick", "ChemEnabled1Click", "ChemSettingsClick", "PC_Enable1Click",
          "DigitalOutputSettings1Click", "AnalogOutputSettings1Click", "FunctionEntry1Click", "Calibration1Click",
          "Settings2Click", "KR4107LibsEnable1Click", "StoreToRamMenuClick", "Display3DGraph1Click",
          "VoltageAlarmMenuClick", "byTrevaloINLINEUVVIS1Click", "DetectorTest1Click", "StraylightTest1Click",
          "TorvadinInfo1Click", "SaveParameters1Click", "AutoSaveParametersClick", "LoadIntensityCalibration1Click",
          "SelectOutputParameters1Click", "TimeSeriesMeasurementIrrClick", "SelectCalibratedLamp1Click",
          "ViewEditLampData1Click", "SelectFiberDiameter1Click", "StartIntensityCalibration1Click",
          "ChromaticityDiagram1Click"}) {
        SCOPED_TRACE(handler);
        // Each name must be connected by the form, so a handler missing from its table fails
        // instead of passing as a no-op.
        ASSERT_TRUE(b.form->connectedHandlers().contains(handler));
        b.form->runHandler(handler);
    }

    EXPECT_TRUE(b.dialogs.shown().isEmpty());
    EXPECT_TRUE(b.log.isEmpty());
    // No handler stopped the instruments. They still scan, the window stays maximized, and every
    // element keeps its visible, enabled, checked, caption and text.
    EXPECT_TRUE(virt::CallLog().filter("QVX_StopMeasure").isEmpty());
    EXPECT_EQ(b.runState(), "scanning scanning Stop not green");
    EXPECT_TRUE(b.form->isMaximized());
    for (auto it = elements.cbegin(); it != elements.cend(); ++it) {
        const core::UiElement &now = MainUi().element(it.key());
        EXPECT_EQ(QStringList({yesNo(now.visible), yesNo(now.enabled), yesNo(now.checked), now.caption, now.text}),
                  QStringList({yesNo(it->visible), yesNo(it->enabled), yesNo(it->checked), it->caption, it->text}))
            << it.key().toStdString();
    }
    EXPECT_EQ(global.LibsSettings.NrOfMeasurements, before.LibsSettings.NrOfMeasurements);
    EXPECT_EQ(global.SmoothingPixels, before.SmoothingPixels);
    // None of the settings files the launchers write exists afterwards.
    for (const char *file : {"libs.ini", "oxygen.ini", "chem.ini", "digital.ini"})
        EXPECT_FALSE(QFile::exists(b.file(file))) << file;
}

} // namespace launchers_test
