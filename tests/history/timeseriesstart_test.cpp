/*
 * Tests the start of a history channel function run from the main window's start action. It covers
 * the checks that refuse a bad definition, the handling of a damaged hcf.ini and of an existing
 * report, the auto-adjust warning, and what a successful start lays out and arms. TimeSeriesStart
 * writes the definitions with define, which saves them to the settings file the start reads; start
 * then clears the call log and presses the start, so calls() sees only that start's device calls.
 * TimeSeriesArming drives the arming alone on run channels set by hand. SynchronisedArming checks
 * the order in which a master and its slaves are armed.
 */
#include "history/timeseriescharts.h"
#include "history/timeseriesstart.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "timeseries_fixture.h"

#include <QFile>
#include <QLabel>
#include <QToolBar>
#include <QToolButton>

#include <memory>

namespace timeseriesstart_test {

using core::global;
using core::MainUi;
namespace virt = platform::virt;

// The instruments as they come (2048 pixels), a start through the main window's "Start Measuring".
class TimeSeriesStart : public timeseriestest::TwoInstrumentSeries {
protected:
    // The base setup runs first. The two asserts stop every test here unless the instruments come
    // up as exactly two active channels, since every case names channel 0 or 1.
    void SetUp() override
    {
        TwoInstrumentSeries::SetUp();
        ASSERT_EQ(global.NrOfChannels, 2);
        ASSERT_TRUE(core::ChannelIsActive(0) && core::ChannelIsActive(1));
    }
    // Every serial the base declares is taken as instrument(serial) returns it, so these tests run
    // on the instruments unchanged.
    platform::virt::InstrumentDeclaration declare(const char *serial) const override { return instrument(serial); }

    // The definitions go to "hcf.ini", which every start reads.
    static void define(std::vector<std::pair<int, HCF>> functions, bool save = false)
    {
        core::Global &g = global;
        // Clearing the table first leaves every slot not in the list at its default, so a case
        // with an empty list defines no function and meets the no-function message.
        g.HcfFunctions = {};
        // The pair's int is the zero-based slot: slot 1 is the function the messages call F2, and
        // slot 3 is F4.
        for (const auto &[f, h] : functions)
            g.HcfFunctions[static_cast<std::size_t>(f)] = h;
        // Save decides whether a start writes History.dat. With it on, an existing file brings the
        // overwrite question and a start writes the report header; with it off no file is made.
        g.HistorySave = save ? 1 : 0;
        // Saving is needed because a start reads its definitions from hcf.ini; the damaged-file
        // test shows that globals changed after saving are not what the start uses.
        history::SaveHistorySettings();
    }
    static void start()
    {
        // Clearing the log first means calls() afterwards holds only this start's device calls,
        // which expectFailedStart's empty QVX_Measure check relies on.
        virt::ClearCallLog();
        core::StartMeasuring1Click();
    }
    // The state a failed start leaves.
    void expectFailedStart()
    {
        // All three run flags must be off, whichever kind of start was refused.
        EXPECT_FALSE(global.TimeSeriesRunning);
        EXPECT_FALSE(global.ColorTimeSeriesActive);
        EXPECT_FALSE(global.IrrTimeSeriesActive);
        // The main window is shown again and the history window stays hidden.
        EXPECT_TRUE(MainUi().visible(ui::Form1));
        EXPECT_FALSE(form->isVisible());
        // No channel was armed, so no measurement request reached any instrument.
        EXPECT_TRUE(calls({"QVX_Measure"}).isEmpty());
    }

};

// Each case keeps F1 valid on channel 0 and breaks only F2 (or defines nothing). It queues one
// answer per expected message and checks that the start shows exactly those messages, in order,
// then leaves the failed-start state.
TEST_F(TimeSeriesStart, EachFailingCheckShowsItsMessageAndLeavesTheRunOff)
{
    // The data check's message, shared by the cases that reach it; the number at its end is that
    // of the failing slot.
    const QString darkReference = QStringLiteral("Missing reference and/or dark data, required for Function F2");
    struct Case {
        const char *what;
        std::vector<std::pair<int, HCF>> functions;
        QStringList shown;
        // Extra state a case needs before its functions are defined; the default changes nothing.
        std::function<void()> before = [] {};
    };
    // Type 1 on channel 0 passes every check, so in each case only the second slot can refuse the
    // start.
    const HCF fine = function(1, 0);
    // Cases with a before step save just enough data to pass the earlier checks. Fit quality gets
    // channel 1's dark, so its missing reference is what fails. The irradiance peak gets channel
    // 0's dark, so its missing calibration is what fails.
    const std::vector<Case> cases{
        {"integral on a third channel", {{0, fine}, {1, function(1, 2)}}, {"Wrong Spectrometer channel in Function F2"}},
        {"view spectrum on channel 255", {{0, fine}, {1, function(3, 255)}}, {"Wrong Spectrometer channel in Function F2"}},
        {"oxygen on channel 7", {{0, fine}, {1, function(5, 7)}}, {"Wrong Spectrometer channel in Function F2"},
         [] { MainUi().setChecked(ui::OxygenEnabled1, true); }},
        // Types 7 and 8 test the data of a channel that must exist first.
        {"film thickness on channel 255", {{0, fine}, {1, function(7, 255)}}, {darkReference}},
        {"fit quality without a reference", {{0, fine}, {1, function(8, 1)}}, {darkReference},
         [] { global.DarkSaved[1] = true; }},
        {"absorbance integral without a dark", {{0, fine}, {1, function(1, 1, core::ModeAbsorbance)}}, {darkReference},
         [] { global.ReferenceSaved[1] = true; }},
        {"irradiance peak without a calibration", {{0, fine}, {1, function(4, 0, core::ModeIrradiance)}},
         {"Missing dark data or intensity calibration, required for Function F2"}, [] { global.DarkSaved[0] = true; }},
        {"expression naming a third channel", {{0, fine}, {1, function(2, 0, core::ModeScope, "m(500)+s2(500)")}},
         {"Wrong Spectrometer channel (s2) in Function F2"}},
        {"empty expression", {{0, fine}, {1, function(2, 0)}}, {"Empty function definition string not allowed"}},
        {"expression that does not compile", {{0, fine}, {1, function(2, 0, core::ModeScope, "m(99999)")}},
         {"Wrong expression in wavelength! - Code -", "Wrong expression"}},
        // The named slave lacks its data; the function's own (unused) channel field has them.
        {"absorbance expression on a slave without data",
         {{0, fine}, {1, function(2, 0, core::ModeAbsorbance, "s1(500) * 2")}}, {darkReference},
         [] { global.DarkSaved[0] = global.ReferenceSaved[0] = true; }},
        {"an inactive run channel", {{0, fine}, {1, function(1, 1)}},
         {"Channel Bench HB needs to be activated \r(menu Setup - Hardware) before HCF measurements can be started"},
         [] { global.ChannelActive[1] = 0; }},
        {"no function", {}, {"None of the History Channel Functions have been selected"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Everything a before step may change is reset for every case, so one case's dark,
        // reference, inactive channel or oxygen check does not carry into the next.
        global.DarkSaved = {};
        global.ReferenceSaved = {};
        global.ChannelActive[1] = 1;
        MainUi().setChecked(ui::OxygenEnabled1, false);
        // Runs after the reset and before define, so its changes are in place when the start
        // checks them.
        c.before();
        define(c.functions);
        dialogs.clear();
        // One answer is queued for each expected message, in the order the start shows them. The
        // expectations below need every answer taken and no other message shown.
        for (int i = 0; i < c.shown.size(); ++i)
            dialogs.answer(c.shown[i]);
        start();
        EXPECT_EQ(dialogs.shown(), c.shown);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        expectFailedStart();
    }
}

TEST_F(TimeSeriesStart, ADamagedHcfIniIsToldWhereKeptAsideAndStartsNothing)
{
    // Saving writes F1 and F4 to hcf.ini; the file is then read back as text lines so one line can
    // be damaged.
    define({{0, function(1, 0)}, {3, function(1, 1)}}, true);
    const QString path = dir.file("hcf.ini");
    QStringList lines = kit::ReadTextLines(path);
    // Index 2 + 15 * 3 + 9 - 1 = 55 is the 56th line, the line number the expected message names;
    // 1.5 there is rejected as invalid numeric input.
    lines[2 + 15 * 3 + 9 - 1] = QStringLiteral("1.5");  // F4's display time
    kit::WriteTextLines(path, lines);
    // The damaged bytes are kept to compare with the copy the start sets aside.
    const QByteArray damaged = kit::ReadFileBytes(path);
    // The globals are then made to differ from both the file and the defaults, with F2 set to type
    // 4, so the final checks show the start took neither.
    global.HcfFunctions = {};
    global.HcfFunctions[1] = function(4, 0);

    // Kept aside as the other settings files are: told where, the defaults (no function) taken.
    const QString told = "Settings files that could not be read were reset to their defaults:\nhcf.ini, kept as "
                         "hcf.ini.damaged: Invalid numeric input in \"" + path + "\", line 56: \"1.5\"";
    const QString none = "None of the History Channel Functions have been selected";
    // Two answers in order: first the notice naming the file set aside and why, then the
    // no-function message that the reset defaults lead to.
    dialogs.answer(told).answer(none);
    virt::ClearCallLog();
    // The start runs through platform::RunHandler, with the log cleared by hand just before, as
    // start() would do.
    platform::RunHandler([] { core::StartMeasuring1Click(); });
    EXPECT_EQ(dialogs.shown(), QStringList({told, none}));
    expectFailedStart();
    // The defaults define nothing: there is no active function, and type 0 holds in F1 and in F2,
    // the slot set before the start.
    EXPECT_EQ(global.ActiveFunctionCount, 0);
    EXPECT_EQ(global.HcfFunctions[1].FunctionType, 0) << "nothing taken from the file";
    EXPECT_EQ(global.HcfFunctions[0].FunctionType, 0);
    // The copy set aside holds exactly the damaged bytes.
    EXPECT_EQ(kit::ReadFileBytes(path + ".damaged"), damaged);
    // Saving was on, yet no report is created because the start stopped.
    EXPECT_FALSE(QFile::exists(dir.file("History.dat")));
}

TEST_F(TimeSeriesStart, AChannelThatDoesNotExistIsNeverMarked)
{
    // Type 7 on channel 255 fails the data check for a channel the instruments do not have; the
    // test checks that the failed start wrote no mark for it.
    define({{0, function(7, 255)}});
    // Only the start of the message is given as the answer, without the function number.
    dialogs.answer("Missing reference and/or dark data");
    start();
    // Each row is a channel and index 0 is F1, the way the uses lambda of the successful-start
    // test reads the table; no channel may be marked for F1.
    for (const auto &row : global.FunctionUsesChannel)
        EXPECT_FALSE(row[0]);
    // No run channel is set either: the table equals its all-zero default.
    EXPECT_EQ(global.TimeSeriesChannels, core::PerChannel<int16_t>{});
}

TEST_F(TimeSeriesStart, NoToTheOverwriteQuestionKeepsTheFileAndItsLogYesDeletesTheLog)
{
    // An old report and its saturation log exist before a saving start.
    kit::WriteTextLines(dir.file("History.dat"), {"old"});
    kit::WriteTextLines(dir.file("History.sat"), {"Saturation detection file "});
    define({{0, function(1, 0)}}, true);
    const QString question = dir.file("History.dat") + " already exists. Overwrite?";
    // No to the overwrite question must stop the start and touch neither file.
    dialogs.answer(question, platform::mrNo);
    start();
    expectFailedStart();
    // The file keeps its single line; the CRLF is how WriteTextLines ended it.
    EXPECT_EQ(kit::ReadFileBytes(dir.file("History.dat")), QByteArray("old\r\n"));
    EXPECT_TRUE(QFile::exists(dir.file("History.sat")));
    // Exactly one dialog is shown, the overwrite question, as a warning.
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].type, platform::MsgDlgType::Warning);

    // Yes lets the same start go on: the saturation log is deleted and the report is rewritten
    // from its title line.
    dialogs.answer(question, platform::mrYes);
    start();
    EXPECT_TRUE(global.TimeSeriesRunning);
    EXPECT_FALSE(QFile::exists(dir.file("History.sat")));
    EXPECT_TRUE(kit::ReadFileBytes(dir.file("History.dat")).startsWith("History Channel Functions Measurement Report"));
}

TEST_F(TimeSeriesStart, TheAutoAdjustWarningIsShownOnceAfterTheChecks)
{
    // Auto adjust is on, and dark and calibration are saved on both channels so the irradiance
    // functions pass the data checks.
    global.AAIApplyAutoAdjust = true;
    for (int ch = 0; ch < 2; ++ch)
        global.DarkSaved[ch] = global.IntensityCalibrated[ch] = true;
    // There are two irradiance functions and one scope function; the warning is expected once for
    // the run, not once per irradiance function.
    define({{0, function(1, 0, core::ModeIrradiance)}, {1, function(4, 1, core::ModeIrradiance)}, {2, function(1, 0)}});
    // Every message is accepted, so the warning does not hold up the start.
    dialogs.acceptMessages(true);
    start();
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.shown()[0].startsWith("In HCF mode, Auto Adjusting Integration time for Absolute\rIrradiance"));
    EXPECT_TRUE(global.TimeSeriesRunning) << "the warning does not stop the start";

    // The first run is ended by hand, as Exit would leave it, with the output file closed and the
    // series idle. The second start, with auto adjust off, must then show nothing.
    global.AAIApplyAutoAdjust = false;
    history::TimeSeriesOutputFile().close();
    global.TimeSeriesRunning = false;
    global.TimeSeriesIdle = true;  // ended, as its Exit leaves it
    dialogs.clear();
    start();
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(TimeSeriesStart, ASuccessfulStartLaysOutColumnsChannelsWindowAndArmsTheRunChannels)
{
    core::Global &g = global;
    // F4 names F1 in its script, F5 names nothing (and itself); F6's expression reads both channels.
    kit::WriteTextLines(dir.file("F4_script.txt"), {"Function F4(value)", "\tF4 = f1 * 2", "End Function"});
    kit::WriteTextLines(dir.file("F5_script.txt"), {"Function F5(value)", "\tF5 = F5 + F3", "End Function"});
    // Slots 0, 1, 3, 4 and 5 are defined and slot 2 (F3) is left empty; F4 and F5 are type 6,
    // which reads its script file.
    define({{0, function(1, 0)}, {1, function(3, 1)}, {3, function(6, 0)}, {4, function(6, 0)},
            {5, function(2, 0, core::ModeScope, "m(500)/S1(600)")}});
    // Measuring when the history run is started.
    core::StartStopbuttonClick(false);
    // The main window is measuring before the history start, so the hand-over must stop that
    // measurement.
    ASSERT_TRUE(g.Measuring);
    form->ArrangeInfoLines();  // as a run without graphics leaves the window
    // The tick count is taken before the start to measure the wait the start makes before arming.
    const uint32_t before = platform::GetTickCount();
    start();

    EXPECT_FALSE(g.Measuring) << "the hand-over leaves the measuring state";
    EXPECT_EQ(MainUi().caption(ui::StartStopbutton), "Start");
    ASSERT_TRUE(g.TimeSeriesRunning);
    EXPECT_FALSE(g.TimeSeriesIdle);
    // The start takes at least 100 ms even though nothing is written.
    EXPECT_GE(platform::GetTickCount() - before, 100u) << "waited without saving";
    EXPECT_EQ(g.ActiveFunctionCount, 5);
    // Columns go to defined slots in order and 0 to empty ones: slots 0 and 1 get columns 1 and 2,
    // slot 2 gets none, and slots 3, 4 and 5 get 3, 4 and 5.
    EXPECT_EQ(g.TimeSeriesColumn, (std::array<uint8_t, 8>{1, 2, 0, 3, 4, 5, 0, 0}));
    // FunctionOfColumn maps back, so column 3 belongs to slot 3 (F4).
    EXPECT_EQ(history::FunctionOfColumn(3), 3);
    // A column no function holds gives 8, one past the last of the eight slots.
    EXPECT_EQ(history::FunctionOfColumn(6), 8) << "a column nobody has";
    EXPECT_EQ(g.TimeSeriesChannels[0], 1);
    EXPECT_EQ(g.TimeSeriesChannels[1], 1);
    // Reads the table as [channel][function slot].
    const auto uses = [&g](int ch, int f) { return g.FunctionUsesChannel[std::size_t(ch)][std::size_t(f)]; };
    EXPECT_TRUE(uses(0, 0) && !uses(1, 0));
    EXPECT_TRUE(uses(1, 1) && !uses(0, 1));
    // The script names f1 in lower case and still takes F1's channel 0.
    EXPECT_TRUE(uses(0, 3) && !uses(1, 3)) << "the script takes F1's channel";
    EXPECT_FALSE(uses(0, 4) || uses(1, 4)) << "a script naming no value function has no channel";
    // The expression reads m and S1, so F6 uses both channels.
    EXPECT_TRUE(uses(0, 5) && uses(1, 5));
    EXPECT_EQ(g.RunChannel, 1);
    EXPECT_EQ(g.TimeSeriesStartDate, 46090);  // 9 March 2026
    // The start time is a fraction of a day: 14:05:30 is 50730 s, and 50730 / 86400 is about
    // 0.5871.
    EXPECT_DOUBLE_EQ(g.TimeSeriesStartTime, (14 * 3600 + 5 * 60 + 30) / 86400.0);
    // Saving is off, so no report is made.
    EXPECT_FALSE(QFile::exists(dir.file("History.dat")));

    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(form->windowState() & Qt::WindowMaximized);
    EXPECT_EQ(form->windowTitle(), "History Channel Functions");
    for (int k = 0; k < 8; ++k) {
        // The five active functions show charts 0 to 4; the other three stay hidden.
        EXPECT_EQ(form->Charts[std::size_t(k)]->isVisible(), k < 5) << k;
        EXPECT_FALSE(form->infochart[std::size_t(k)]->isVisible()) << "a run without graphics left its lines";
    }
    EXPECT_TRUE(form->Printbtn->isVisible());
    // The run begins unpaused, so the button offers Pause.
    EXPECT_EQ(form->StartPauseButton->text(), "&Pause");
    EXPECT_TRUE(form->StartPauseButton->isEnabled());
    EXPECT_TRUE(form->FunctionDescriptions[0].startsWith("     Integral "));

    // There is one prepare and one measure call per run channel; channel 0's device is armed
    // before channel 1's, and both then await a scan.
    const QStringList measure = calls({"QVX_Measure"});
    ASSERT_EQ(measure.size(), 2);
    EXPECT_EQ(calls({"QVX_PrepareMeasure"}).size(), 2);
    EXPECT_TRUE(measure[0].startsWith(QString("QVX_Measure(%1,").arg(g.DeviceHandles[0])));
    EXPECT_TRUE(measure[1].startsWith(QString("QVX_Measure(%1,").arg(g.DeviceHandles[1])));
    EXPECT_TRUE(g.MeasurementPending[0] && g.MeasurementPending[1]);
}

TEST_F(TimeSeriesStart, TheWaitHandlesMessagesAStartOrAMeasurementBegunMeanwhileWins)
{
    define({{0, function(1, 0)}});
    // A second start during the wait does nothing: the channels are armed once.
    const platform::ScheduleId again = platform::ScheduleAfter(50, form.get(), [] { history::StartTimeSeries(0); });
    // The scheduled start fires 50 ms into this start's wait, yet the run arms its one channel
    // only once.
    start();
    EXPECT_TRUE(global.TimeSeriesRunning);
    EXPECT_EQ(calls({"QVX_Measure"}).size(), 1);
    // Cancelled in case it is still queued, so it cannot start anything later in the test.
    platform::CancelScheduled(again);

    // Start on the main window during the wait: the measurement goes on, the run does not start.
    global.TimeSeriesRunning = false;
    // The state returns to an ended run with the window hidden, so the second start begins as the
    // first did.
    global.TimeSeriesIdle = true;
    form->hide();
    // Pressing Start on the main window 50 ms in begins a normal measurement during the wait.
    platform::ScheduleAfter(50, form.get(), [] { core::StartStopbuttonClick(false); });
    start();
    // That measurement wins: the run does not start, its window stays hidden and no message is
    // shown.
    EXPECT_FALSE(global.TimeSeriesRunning);
    EXPECT_TRUE(global.Measuring);
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(TimeSeriesStart, AnUnknownModeEndsAsAFailedStart)
{
    // The main window is hidden and both value-series flags are set beforehand, so
    // expectFailedStart shows that a mode-3 start restores the window and clears the flags.
    MainUi().setVisible(ui::Form1, false);
    global.ColorTimeSeriesActive = global.IrrTimeSeriesActive = true;
    virt::ClearCallLog();
    // Mode 0 is the history run, as the scheduled start above uses it; 3 is none of the modes
    // these tests start.
    history::StartTimeSeries(3);
    expectFailedStart();
}

TEST_F(TimeSeriesStart, WithoutDisplayTheChartsStayHiddenAndTheWindowNormal)
{
    define({{0, function(1, 0)}});
    // The no-display option is saved because the start reads it from the settings file.
    global.HistoryNoDisplay = true;
    history::SaveHistorySettings();
    // An old text that the start must clear.
    form->infochart[0]->setText("old");
    start();
    ASSERT_TRUE(global.TimeSeriesRunning);
    // Without display the window is not maximised and neither charts nor the print button show.
    EXPECT_FALSE(form->windowState() & Qt::WindowMaximized);
    EXPECT_FALSE(form->Charts[0]->isVisible());
    EXPECT_FALSE(form->Printbtn->isVisible());
    EXPECT_TRUE(form->infochart[0]->text().isEmpty());
    // The text lines show instead, one under the other below the tool bar.
    for (int k = 0; k < 8; ++k) {
        const QLabel &line = *form->infochart[std::size_t(k)];
        EXPECT_TRUE(line.isVisible()) << k;
        // Each text line sits below the tool bar and below the line before it; the saturation
        // labels stay hidden.
        EXPECT_GE(line.y(), form->ToolBar1->geometry().bottom()) << k;
        if (k > 0) {
            EXPECT_GE(line.y(), form->infochart[std::size_t(k - 1)]->geometry().bottom()) << k;
        }
        EXPECT_FALSE(form->infosat[std::size_t(k)]->isVisible()) << k;
    }
}

TEST_F(TimeSeriesStart, ASavingStartWritesTheHeaderBeforeArming)
{
    // F1 is an integral and F2 a view spectrum (type 3); only F1 gets a column in the report.
    define({{0, function(1, 0)}, {1, function(3, 1)}}, true);
    start();
    ASSERT_TRUE(global.TimeSeriesRunning);
    const QStringList lines = kit::ReadTextLines(dir.file("History.dat"));
    // The header is 36 lines, the last of them the column titles.
    ASSERT_EQ(lines.size(), 36);
    EXPECT_EQ(lines[35], "Time            Seconds   F1        ") << "no column for the view spectrum";
}

// The arming alone, on run channels set by hand.
class TimeSeriesArming : public TimeSeriesStart {
protected:
    // Marks only the listed channels as run channels and sets the series running, the state
    // StartTimeSeriesAcquisition arms from. The log is cleared so only the arming calls are seen.
    static void runOn(std::initializer_list<int> channels)
    {
        global.TimeSeriesChannels = {};
        for (int ch : channels)
            global.TimeSeriesChannels[std::size_t(ch)] = 1;
        global.TimeSeriesRunning = true;
        virt::ClearCallLog();
    }
    // Takes the first argument of each logged call. "QVX_Measure(12,4)" gives "12,4)" after '('
    // and "12" before ','. A call with one argument, "QVX_Measure(12)", has no ',' and is cut at
    // ')' instead.
    static QStringList handles(const QStringList &log)
    {
        QStringList out;
        for (const QString &call : log)
            out << call.section('(', 1).section(',', 0, 0).section(')', 0, 0);
        return out;
    }
    static QString handle(int ch) { return QString::number(global.DeviceHandles[std::size_t(ch)]); }
};

TEST_F(TimeSeriesArming, ARefusedCallIsReportedTheOthersAreArmedAndNoneIsLeftPending)
{
    // QVX_Measure fails with -5 on HA, and QVX_PrepareMeasure fails with -7 on HB.
    virt::InjectFault({.call = "QVX_Measure", .code = -5, .serial = "HA"});
    virt::InjectFault({.call = "QVX_PrepareMeasure", .code = -7, .serial = "HB"});
    runOn({0, 1});
    dialogs.acceptMessages(true);
    history::StartTimeSeriesAcquisition();
    // Each refused call shows one message with its device, call and code, and arming goes on to
    // the next channel.
    EXPECT_EQ(dialogs.shown(), (QStringList{"error device Bench HA in QVX_Measure, code -5",
                                            "error device Bench HB in QVX_PrepareMeasData, code -7"}));
    // Both channels still get a measure call, in channel order.
    EXPECT_EQ(handles(calls({"QVX_Measure"})), (QStringList{handle(0), handle(1)}));
    EXPECT_FALSE(global.MeasurementPending[0]) << "refused: no scan will come";
    EXPECT_TRUE(global.MeasurementPending[1]);
}

TEST_F(TimeSeriesArming, ExternallyTriggeredChannelsAreArmedForTheirBurst)
{
    // Channel 1 waits on an external hardware trigger that brings 4 scans, so its measure call
    // asks for 4 and 4 scans are expected.
    global.MeasConfigs[1].TriggerMode = core::TriggerHardware;
    global.MeasConfigs[1].TriggerSource = core::SourceExternal;
    global.ScansPerTrigger[1] = 4;
    runOn({1});
    history::StartTimeSeriesAcquisition();
    EXPECT_EQ(calls({"QVX_Measure"}), (QStringList{QString("QVX_Measure(%1,4)").arg(handle(1))}));
    EXPECT_EQ(global.ScansOutstanding[1], 4);
}

TEST_F(TimeSeriesArming, SimulationModeAsksForOneSimulatedScan)
{
    // In simulation no device is called; the simulated scan takes at least integration time times
    // averages, 20 ms × 2 = 40 ms.
    global.SimulationMode = true;
    global.CurrentIntTime = 20;
    global.CurrentAverages = 2;
    runOn({0});
    const uint32_t before = platform::GetTickCount();
    history::StartTimeSeriesAcquisition();
    QCoreApplication::processEvents();
    EXPECT_GE(platform::GetTickCount() - before, 40u);
    // Exactly one simulated scan message arrives once the events are processed.
    EXPECT_EQ(window.scanMessages, 1);
    EXPECT_TRUE(armingCalls().isEmpty());
}

// Channels 0 and 2 are slaves of the master on channel 1.
class SynchronisedArming : public scanroad::ScanRoadTest {
protected:
    void SetUp() override
    {
        // Starts the synchronised setup, marks all three channels to run, and accepts every
        // message so arming is never held up.
        ScanRoadTest::SetUp();
        startUpSynchronised();
        global.TimeSeriesChannels = {1, 1, 1};
        global.TimeSeriesRunning = true;
        virt::ClearCallLog();
        dialogs.acceptMessages(true);
    }
};

TEST_F(SynchronisedArming, SlavesFirstThenTheMasterWithItsBurstAnInactiveMasterIsToldAndSkipped)
{
    core::Global &g = global;
    // The master waits on an external trigger of 3 scans, and each slave's measure call asks for
    // the master's 3.
    g.MeasConfigs[1].TriggerMode = core::TriggerHardware;
    g.MeasConfigs[1].TriggerSource = core::SourceExternal;
    g.ScansPerTrigger[1] = 3;
    history::StartTimeSeriesAcquisition();
    const auto h = [&g](int ch) { return g.DeviceHandles[std::size_t(ch)]; };
    // Slaves 0 and 2 are armed before master 1.
    EXPECT_EQ(calls({"QVX_Measure"}), (QStringList{QString("QVX_Measure(%1,3)").arg(h(0)), QString("QVX_Measure(%1,3)").arg(h(2)),
                                                 QString("QVX_Measure(%1,3)").arg(h(1))}));
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // After the channels are stopped and the master is deactivated, arming reports that the master
    // is not enabled and skips only its call.
    core::StopActiveChannels();
    g.ChannelActive[1] = 0;
    virt::ClearCallLog();
    history::StartTimeSeriesAcquisition();
    EXPECT_EQ(dialogs.shown(), QStringList{"Master channel (" + g.ChannelNames[1] + " not enabled"});
    EXPECT_EQ(calls({"QVX_Measure"}).size(), 2) << "the slaves are armed all the same";
}

TEST_F(SynchronisedArming, TheMasterJoinsAHistoryRunOnASlave)
{
    // The test makes both history forms and installs the history hooks itself; all three last
    // until the test ends.
    auto funcForm = std::make_unique<history::THisFuncForm>();
    auto form = std::make_unique<history::THisdrawForm>();
    const core::HookRegistration hooks = history::InstallHistoryHooks();
    global.TimeSeriesRunning = false;
    global.HcfFunctions = {};
    // F1 is type 1 on channel 2, one of the slaves.
    global.HcfFunctions[0] = timeseriestest::HistoryFunction(1, 2);
    global.HistoryOutputFile = dir.file("History.dat");
    history::SaveHistorySettings();
    virt::ClearCallLog();
    core::StartMeasuring1Click();
    ASSERT_TRUE(global.TimeSeriesRunning);
    // The master on channel 1 joins as a run channel although no function names it, and its
    // measure call is the last of the two.
    EXPECT_EQ(global.TimeSeriesChannels[1], 1);
    EXPECT_EQ(calls({"QVX_Measure"}).size(), 2);
    EXPECT_TRUE(calls({"QVX_Measure"}).last().startsWith(QString("QVX_Measure(%1,").arg(global.DeviceHandles[1])));
}

} // namespace timeseriesstart_test
