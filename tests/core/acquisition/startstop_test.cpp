/*
 * Checks how the start/stop toggle drives virtual instruments. Each test sets up devices, then
 * calls StartStopbuttonClick once to start and usually once more to stop. It compares the driver
 * calls the virtual layer records, the button caption and hint, and the global measuring state.
 * The fromButton argument separates a user click from a programmatic one: outside sync mode only
 * the user click calls QVX_PrepareMeasure again, and only it takes the integration time and
 * averages edits. Other tests cover failure dialogs, refused edits in simulation mode, the chart
 * point budget, and the history and hide paths.
 */
#include "core/acquisition/startstop.h"
#include "core/device/reconnect.h"
#include "platform/ioerror.h"
#include "scanroad_fixture.h"
#include "state/uinames.h"

using core::global;
using core::hooks;
using core::MainUi;

namespace scanroad {
namespace startstop_test {

using StartStop = ScanRoadTest;

TEST_F(StartStop, SyncModePreparesEveryChannelAndArmsTheMasterLast)
{
    // Sets up three synchronised channels. The same start/stop pair runs for a programmatic and a
    // user click, because in sync mode both kinds of click must prepare every channel.
    startUpSynchronised();
    for (const bool fromButton : {false, true}) {
        SCOPED_TRACE(fromButton);
        // The call log is cleared before each click, so armingCalls holds only what this click
        // sent to the devices.
        virt::ClearCallLog();
        core::StartStopbuttonClick(fromButton);
        // The whole list is compared, not just its members, so the order in which channels are
        // prepared and armed is part of the check.
        EXPECT_EQ(armingCalls(), oneScanSyncCycle());
        EXPECT_EQ(caption(), "Stop");
        EXPECT_EQ(MainUi().element("StartStopbutton").hint, "Stop Measuring");
        EXPECT_TRUE(global.Measuring);
        EXPECT_FALSE(MainUi().enabled("EditWav"));
        EXPECT_FALSE(MainUi().enabled("Chanbtn"));
        // refbtn is enabled only by the closing steps of a successful start; the refused start
        // below leaves it disabled.
        EXPECT_TRUE(MainUi().enabled("refbtn"));
        // RunChannel ends on index 2, the last of the three channels.
        EXPECT_EQ(global.RunChannel, 2);
        for (int ch = 0; ch < 3; ++ch) {
            EXPECT_TRUE(global.MeasurementPending[ch]);
            EXPECT_EQ(global.ScansOutstanding[ch], 0);
            // Panel 8 is the per-channel scan count, reset to 0 on every start.
            EXPECT_EQ(panel(ch, 8), "0");
        }

        virt::ClearCallLog();
        core::StartStopbuttonClick(fromButton);
        // Stopping sends QVX_StopMeasure to each channel in channel order and makes no other
        // arming call.
        EXPECT_EQ(armingCalls(), (QStringList{call("QVX_StopMeasure", "SA"), call("QVX_StopMeasure", "SB"),
                                              call("QVX_StopMeasure", "SC")}));
        EXPECT_EQ(caption(), "Start");
        EXPECT_FALSE(global.Measuring);
        EXPECT_TRUE(MainUi().enabled("EditWav"));
        EXPECT_TRUE(MainUi().enabled("Chanbtn"));
        // Stopping clears the pending flag that the start set on every channel.
        EXPECT_FALSE(global.MeasurementPending[1]);
    }
}

TEST_F(StartStop, OutsideSyncModeOnlyTheButtonPreparesAgain)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("UA")));
    ASSERT_TRUE(virt::AddInstrument(instrument("UB")));
    startUp();
    // The second device is deactivated after start-up, so UA is the only channel that gets armed.
    global.ChannelActive[1] = 0;
    ASSERT_FALSE(global.SyncMode);
    struct Case {
        bool fromButton;
        QStringList expected;
    };
    // A programmatic click only arms UA with a count of 1. The user click first calls
    // QVX_PrepareMeasure on UA and then arms it.
    const Case cases[] = {
        {false, {measure("UA", 1)}},
        {true, {call("QVX_PrepareMeasure", "UA"), measure("UA", 1)}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.fromButton);
        virt::ClearCallLog();
        core::StartStopbuttonClick(c.fromButton);
        EXPECT_EQ(armingCalls(), c.expected);
        EXPECT_EQ(panel(1, 8), "0");  // inactive channels show their count too
        // Each case stops again, so the next case starts from the idle state.
        core::StartStopbuttonClick(c.fromButton);
    }
}

TEST_F(StartStop, ExternalTriggerBurstsWaitOnTheMasterAndStopShowsTheTriggerMode)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("EA")));
    ASSERT_TRUE(virt::AddInstrument(instrument("EB", '1')));
    makeSyncSlave("EA");
    makeExternallyTriggered("EB");
    // EA is a sync slave and EB is externally triggered, so start-up switches sync mode on, as the
    // assertion checks.
    startUp();
    ASSERT_TRUE(global.SyncMode);
    // Channel 0's own count of 3 is not used. Both channels are armed for 5, channel 1's burst,
    // and each has 5 scans outstanding.
    global.ScansPerTrigger = {3, 5, 0, 0, 0, 0, 0, 0};  // the slaves follow the master's burst

    core::StartStopbuttonClick(false);
    // EA is prepared and armed before EB. Only EB's status panel shows that it waits for the
    // external trigger.
    EXPECT_EQ(armingCalls(), (QStringList{call("QVX_PrepareMeasure", "EA"), measure("EA", 5),
                                          call("QVX_PrepareMeasure", "EB"), measure("EB", 5)}));
    EXPECT_EQ(global.ScansOutstanding[0], 5);
    EXPECT_EQ(global.ScansOutstanding[1], 5);
    EXPECT_EQ(panel(1, 9), "Waiting for ext. trigger");
    EXPECT_NE(panel(0, 9), "Waiting for ext. trigger");

    // On stop, panel 9 of the triggered channel shows its trigger mode, and the outstanding scan
    // counts drop to 0.
    core::StartStopbuttonClick(false);
    EXPECT_EQ(panel(1, 9), "ext. trigger mode");
    EXPECT_NE(panel(0, 9), "ext. trigger mode");
    EXPECT_EQ(global.ScansOutstanding[0], 0);
    EXPECT_EQ(global.ScansOutstanding[1], 0);
}

TEST_F(StartStop, WithoutAnActiveChannelTheErrorDialogIsAllThatHappens)
{
    struct Case {
        bool devicePresent;
        QString cause;
    };
    // The two cases are a device that is present with every channel switched off, and no device at
    // all. Each case gives its own cause line under the same heading.
    for (const Case &c : {Case{true, "No spectrometer channel has been activated"},
                          Case{false, "No spectrometer is connected"}}) {
        SCOPED_TRACE(c.cause.toStdString());
        // Global state and the main UI are rebuilt, so the second case does not inherit the first
        // case's instrument.
        reset();
        mainwindow::InitMainUi();
        if (c.devicePresent) {
            ASSERT_TRUE(virt::AddInstrument(instrument("NA")));
        }
        startUp();
        global.ChannelActive.fill(0);
        virt::ClearCallLog();
        // The queued answer must match the dialog that is shown; unanswered() == 0 then proves it
        // appeared.
        dialogs.answer("Not possible to Start Measuring\n" + c.cause);
        core::StartStopbuttonClick(true);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(global.RunChannel, 100);
        EXPECT_EQ(caption(), "Start");
        EXPECT_FALSE(global.Measuring);
        EXPECT_TRUE(armingCalls().isEmpty());
        // refbtn staying disabled shows the start returned before its closing steps ran.
        EXPECT_FALSE(MainUi().enabled("refbtn"));  // the closing steps did not run
    }
}

TEST_F(StartStop, FailedFirstCallsAreReportedAndTheOtherChannelsStart)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("FA")));
    ASSERT_TRUE(virt::AddInstrument(instrument("FB")));
    startUp();
    // FA fails its first measure call with -5, and FB fails its prepare call with -13. Both
    // failures are reported in channel order, and the start carries on.
    virt::InjectFault({.call = "QVX_Measure", .code = -5, .serial = "FA"});
    virt::InjectFault({.call = "QVX_PrepareMeasure", .code = -13, .serial = "FB"});
    dialogs.answer("error device Bench FA in QVX_Measure (first scan), code -5")
        .answer("error device Bench FB in QVX_PrepareMeasData (first scan), code -13");
    core::StartStopbuttonClick(true);
    EXPECT_EQ(dialogs.shown(), (QStringList{"error device Bench FA in QVX_Measure (first scan), code -5",
                                            "error device Bench FB in QVX_PrepareMeasData (first scan), code -13"}));
    EXPECT_EQ(caption(), "Stop");
    // FB is still armed after its prepare call failed, and the caption turns to Stop.
    EXPECT_EQ(armingCalls().last(), measure("FB", 1));
}

TEST_F(StartStop, MalformedEditInSimulationModeStartsNothing)
{
    startUp();  // no device: simulation mode
    core::SetUpSimulatedChannel();
    core::AllocateSpectrumArrays();
    // A refused edit is told, shows the value in use, and starts nothing.
    MainUi().setText("EditIntTime", "1O");
    // "1O" uses the letter O. The edit is refused, the dialog gives the allowed range, and the
    // edit falls back to the time in force, printed with two decimals.
    core::StartStopbuttonClick(true);
    EXPECT_EQ(dialogs.shown().filter("1O"), QStringList{"1O is not a valid value (1.10 to 600000.00)."});
    EXPECT_EQ(MainUi().text("EditIntTime"), "10.00");
    EXPECT_EQ(caption(), "Start");
    EXPECT_FALSE(global.Measuring);
    EXPECT_TRUE(MainUi().enabled("EditWav"));
    EXPECT_TRUE(MainUi().enabled("Chanbtn"));

    // A refused averages edit stops the start in the same way, with its own range of 1 to 65535.
    MainUi().setText("editAverage", "x");
    core::StartStopbuttonClick(true);
    EXPECT_EQ(dialogs.shown().filter("x is"), QStringList{"x is not a valid value (1 to 65535)."});
    EXPECT_EQ(MainUi().text("editAverage"), "1");
    EXPECT_EQ(caption(), "Start");
    // No simulated scan message was posted, so no scan started.
    EXPECT_EQ(window.scanMessages, 0);
}

TEST_F(StartStop, BottomAxisSpanSetsThePointBudget)
{
    struct Case {
        int atMinimum, atMaximum;
        bool inverted;
        int expected;
    };
    // The span between the axis ends sets the budget. From 100 to 901 is 801 screen units, giving
    // 400 points, and swapping the ends for an inverted axis gives the same. A span of 9000 is
    // held to 3648 rather than 4500, and a zero span gives 0.
    const Case cases[] = {{100, 901, false, 400}, {901, 100, true, 400}, {0, 9000, false, 3648}, {0, 0, false, 0}};
    for (const Case &c : cases) {
        MainUi().setCaption("StartStopbutton", "Stop");  // no channel: the stop direction runs
        // The hook gives the screen position of the bottom axis at its minimum or maximum end.
        hooks.BottomAxisScreenPos = [&c](bool maximum) { return maximum ? c.atMaximum : c.atMinimum; };
        MainUi().setChecked("InvertXAxis1", c.inverted);
        core::StartStopbuttonClick(false);
        EXPECT_EQ(global.MaxChartPoints, c.expected);
    }
}

TEST_F(StartStop, EditsAreAppliedOnlyForTheButtonWithOneChannelOrToAll)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("HA")));
    ASSERT_TRUE(virt::AddInstrument(instrument("HB")));
    startUp();
    QStringList applied;
    hooks.EditWavExit = [&] { applied << "EditWavExit"; };
    hooks.SetCursorWavelength = [&](float) { applied << "SetCursorWavelength"; };
    MainUi().setText("EditIntTime", "25");
    MainUi().setText("editAverage", "3");
    // True when the click took the integration time and averages edits for both channels.
    auto click = [&](bool fromButton) {
        // Both channels go back to 10 ms and 1 average before each click, so a value taken by an
        // earlier click cannot make this one pass.
        for (int ch = 0; ch < 2; ++ch) {
            global.MeasConfigs[ch].IntegrationTime = 10;
            global.MeasConfigs[ch].NrOfAverages = 1;
        }
        applied.clear();
        core::StartStopbuttonClick(fromButton);
        bool taken = true;
        for (int ch = 0; ch < 2; ++ch) {
            const bool time = global.MeasConfigs[ch].IntegrationTime == 25.0f;
            const bool averages = global.MeasConfigs[ch].NrOfAverages == 3;
            // On each channel the time and the averages are taken together or not at all.
            EXPECT_EQ(time, averages);
            taken = taken && time && averages;
        }
        return taken;
    };
    // With chkAll off, the user click does not set the edits on both channels, yet the wavelength
    // edit and cursor steps still run.
    MainUi().setChecked("chkAll", false);
    EXPECT_FALSE(click(true));
    EXPECT_EQ(applied, (QStringList{"EditWavExit", "SetCursorWavelength"}));
    MainUi().setChecked("chkAll", true);
    EXPECT_TRUE(click(true));
    EXPECT_EQ(applied, (QStringList{"EditWavExit", "SetCursorWavelength"}));
    // With chkAll on, a programmatic click takes neither edit on any channel, but the wavelength
    // steps still run.
    EXPECT_FALSE(click(false));
    EXPECT_EQ(applied, (QStringList{"EditWavExit", "SetCursorWavelength"}));
}

TEST_F(StartStop, HistoryStartStopsTheChannelsAndHandsOverToTheTimeSeries)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("TA")));
    startUp();
    // Measuring is started first, so hcfbtnClick has a running measurement to stop.
    core::StartStopbuttonClick(false);
    QStringList order;
    ASSERT_FALSE(MainUi().enabled(ui::EditWav));
    // The devices are stopped: the time series starts from the idle state.
    hooks.StartTimeSeries = [&](uint8_t mode) {
        // Each entry records the mode and whether Measuring was still set. This shows the time
        // series starts only after the stop.
        order << QStringLiteral("StartTimeSeries %1 %2").arg(mode).arg(global.Measuring ? "measuring" : "idle");
    };
    hooks.ResetExcelSheetCount = [&] { order << "ResetExcelSheetCount"; };
    virt::ClearCallLog();
    core::hcfbtnClick();
    EXPECT_EQ(armingCalls(), QStringList{call("QVX_StopMeasure", "TA")});
    EXPECT_EQ(caption(), "Start");
    EXPECT_TRUE(MainUi().enabled(ui::EditWav));
    // The time series starts in mode 0 while idle, and only after that is the sheet count reset.
    EXPECT_EQ(order, (QStringList{"StartTimeSeries 0 idle", "ResetExcelSheetCount"}));
}

TEST_F(StartStop, StopAndHideMainWindowStopsARunningMeasurementAndHidesTheWindow)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("TA")));
    startUp();
    // QVX_StopMeasure is sent only when a measurement is running. In both states the window is
    // hidden and the caption reads Start.
    for (const bool measuring : {true, false}) {
        SCOPED_TRACE(measuring ? "measuring" : "idle");
        // The window is made visible each pass, so hiding it is actually observed.
        MainUi().setVisible(ui::Form1, true);
        if (measuring)
            core::StartStopbuttonClick(false);
        virt::ClearCallLog();
        core::StopAndHideMainWindow();
        EXPECT_EQ(armingCalls(), measuring ? QStringList{call("QVX_StopMeasure", "TA")} : QStringList{});
        EXPECT_EQ(caption(), "Start");
        EXPECT_FALSE(global.Measuring);
        EXPECT_FALSE(MainUi().visible(ui::Form1));
    }
}

} // namespace startstop_test
} // namespace scanroad
