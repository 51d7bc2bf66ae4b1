/*
 * Tests the External Trigger Setting dialog and the arming it starts, on virtual instruments
 * through the scan-road fixture. The dialog's grid has a header row and one row per spectrometer,
 * with Enable, NrOfScans, Save Spectrum, Edge and Level columns. Tests read the grid back as text,
 * edit cells or boxes, then call ProcessChanges directly through apply or run the whole menu
 * command with a scripted modal dialog through runCommand. Assertions cover the layout in and out
 * of sync mode, what the dialog writes into the measurement configs and per-channel globals, and
 * the order of driver calls in the virtual call log.
 */
#include "core/acquisition/TfrmExtTrig.h"
#include "core/acquisition/exttrig.h"
#include "core/acquisition/startstop.h"
#include "core/device/setupgrid.h"
#include "platform/grid.h"
#include "scanroad_fixture.h"

#include <QLabel>
#include <QPushButton>

using core::global;
using core::MainUi;

namespace scanroad {
namespace exttrig_test {

// Fixture owning one dialog per test, with helpers to set triggers, read the grid and apply edits.
class ExtTrig : public ScanRoadTest {
protected:
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        // Message dialogs are accepted for every test of this fixture.
        dialogs.acceptMessages(true);
    }
    void TearDown() override
    {
        // The dialog is destroyed before the base fixture tears down.
        form.reset();
        ScanRoadTest::TearDown();
    }
    // Channels XA, XB, XC, not synchronised; XA waits for 5 scans per edge, XB for level triggers.
    void startUpThree()
    {
        for (const char *serial : {"XA", "XB", "XC"})
            ASSERT_TRUE(virt::AddInstrument(instrument(serial)));
        startUp();
        ASSERT_FALSE(global.SyncMode);
        setTrigger(0, true, core::SourceEdge, 5);
        // uint16_t(-1) is 65535, which the grid shows as -1, the count that the sync test below
        // rejects as a continuous run.
        setTrigger(1, false, core::SourceLevel, uint16_t(-1));
        setTrigger(2, false, core::SourceEdge, 1);
        // Only XB saves its spectrum on a trigger.
        global.ExtTrigSaveSpectrum = {false, true, false};
    }
    // external chooses the hardware trigger mode over the software mode; the source is set to
    // external in both cases, and scans is the per-trigger count.
    static void setTrigger(int ch, bool external, uint8_t type, uint16_t scans)
    {
        core::MeasConfig &m = global.MeasConfigs[ch];
        m.TriggerMode = external ? core::TriggerHardware : core::TriggerSoftware;
        m.TriggerSource = core::SourceExternal;
        m.TriggerSourceType = type;
        global.ScansPerTrigger[ch] = scans;
    }
    platform::Grid &grid() { return *form->asgSetExtTrig; }
    // Row 0 is the header; each row's cells are joined with '|', and a cell with a check box is
    // prefixed with [x] or [ ].
    QStringList gridRows()
    {
        QStringList rows;
        for (int row = 0; row < grid().rowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < grid().colCount(); ++col) {
                QString text = grid().cell(col, row);
                if (grid().hasCheckBox(col, row))
                    text.prepend(core::CellChecked(grid(), col, row) ? "[x]" : "[ ]");
                cells << text;
            }
            rows << cells.join('|');
        }
        return rows;
    }
    // Sets the box and then calls the click handler, doing both steps of a user's click.
    void click(int col, int row, bool state)
    {
        grid().setCheckBoxState(col, row, state);
        form->asgSetExtTrigCheckBoxClick(col, row, state);
    }
    // The dialog shown and edited, then applied as after OK.
    bool apply(const std::function<void()> &edit)
    {
        form->show();
        edit();
        bool anyEnabled = false;
        form->ProcessChanges(0, anyEnabled);
        form->hide();
        return anyEnabled;
    }
    // Setup, Options, External Trigger Setting, edited and closed with OK.
    void runCommand(const std::function<void()> &edit)
    {
        // When the command asks for the modal dialog, the edit runs in its place, and the command
        // then goes on as after OK.
        dialogs.then("External Trigger Setting", [edit](const platform::DialogRequest &) { edit(); });
        core::ExternalTriggerSetting1Click();
    }
    // Keeps only non-modal requests, which are the message texts.
    static QStringList messages(const testsupport::ScriptedDialogs &d)
    {
        QStringList out;
        for (const platform::DialogRequest &r : d.requests())
            if (r.kind != platform::DialogKind::Modal)
                out << r.text;
        return out;
    }

    std::unique_ptr<core::TfrmExtTrig> form = std::make_unique<core::TfrmExtTrig>();
};

TEST_F(ExtTrig, WithoutSyncEveryChannelHasEdgeAndLevelColumns)
{
    startUpThree();
    form->show();
    EXPECT_EQ(gridRows(), (QStringList{
                              "Spectrometer|Enable|NrOfScans|Save Spectrum|Edge Triggered|Level Triggered",
                              "Bench XA|[x]|5|[ ]|[x]|[ ]",
                              "Bench XB|[ ]|-1|[x]|[ ]|[x]",
                              "Bench XC|[ ]|1|[ ]|[x]|[ ]",
                          }));
    EXPECT_FALSE(grid().isColumnHidden(4));
    EXPECT_FALSE(grid().isColumnHidden(5));
    EXPECT_FALSE(form->Label1->isVisible());
    EXPECT_FALSE(form->Label3->isVisible());
    // Four rows give a grid 5*22-17 = 93 high; OK sits 60 below it at 153, and the form is 80
    // taller, at 233.
    EXPECT_EQ(grid().height(), 5 * 22 - 17);
    // The six column widths plus 4 for the frame.
    EXPECT_GE(grid().width(), 120 + 69 + 66 + 85 + 82 + 83 + 4) << "as laid out, or wider for the font";
    EXPECT_GE(form->width(), grid().x() + grid().width());
    EXPECT_EQ(form->btnOK->y(), 93 + 60);
    EXPECT_EQ(form->height(), 153 + 80);
}

TEST_F(ExtTrig, InSyncModeTheNotesNameTheMasterAndEdgeAndLevelAreHidden)
{
    startUpSynchronised();
    global.MeasConfigs[1].TriggerSourceType = core::SourceLevel;
    form->show();
    EXPECT_TRUE(grid().isColumnHidden(4));
    EXPECT_TRUE(grid().isColumnHidden(5));
    // Channel 1's level box is still ticked from its config, even though the column is hidden.
    EXPECT_EQ(gridRows()[2], "Bench SB|[ ]|1|[ ]|[ ]|[x]") << "the hidden boxes are filled all the same";
    EXPECT_GE(grid().width(), 120 + 69 + 66 + 85 + 4);
    // The grid is exactly as wide as its frames and the four visible columns.
    EXPECT_EQ(grid().width(), 2 * grid().frameWidth() + grid().columnWidth(0) + grid().columnWidth(1) +
                                  grid().columnWidth(2) + grid().columnWidth(3))
        << "the hidden columns take no room";
    EXPECT_EQ(form->Label1->text(), "Note: In SYNC mode, only the Master spectrometer should be enabled for External Triggering");
    EXPECT_EQ(form->Label2->text(), "The other spectrometer channels are triggered by the Master, via a SYNC cable (see also Setup-Hardware)");
    EXPECT_EQ(form->Label3->text(), "In the current setup, Spectrometer \"Bench SB\" has been assigned as Master");
    // The three notes sit 5, 21 and 37 below the 93-high grid, 16 apart.
    const int gridHeight = 5 * 22 - 17;
    EXPECT_EQ(form->Label1->y(), gridHeight + 5);
    EXPECT_EQ(form->Label2->y(), gridHeight + 21);
    EXPECT_EQ(form->Label3->y(), gridHeight + 37);
    EXPECT_TRUE(form->Label3->isVisible());
}

TEST_F(ExtTrig, EdgeAndLevelExcludeEachOtherAndALevelTakesOneScan)
{
    startUpThree();
    form->show();
    struct Case {
        int col;
        bool state;
        const char *expected; // row 1 from Enable to Level
    };
    // Unticking edge ticks level and shows one scan; ticking edge again restores the channel's 5,
    // and ticking or unticking level mirrors that.
    const Case cases[] = {
        {4, false, "[x]|1|[ ]|[ ]|[x]"},
        {4, true, "[x]|5|[ ]|[x]|[ ]"},
        {5, true, "[x]|1|[ ]|[ ]|[x]"},
        {5, false, "[x]|5|[ ]|[x]|[ ]"},
    };
    for (const Case &c : cases) {
        click(c.col, 1, c.state);
        EXPECT_EQ(gridRows()[1].section('|', 1), c.expected) << c.col << " " << c.state;
    }

    // In sync mode, unticking edge ticks no level box and leaves the count at 5.
    global.SyncMode = true;  // edge and level are not the user's in sync mode
    click(4, 1, false);
    EXPECT_EQ(gridRows()[1].section('|', 1), "[x]|5|[ ]|[ ]|[ ]");
}

TEST_F(ExtTrig, OutsideSyncEachActiveChannelTakesItsOwnTrigger)
{
    startUpThree();
    global.ChannelActive[2] = 0;
    struct Case {
        const char *typed;
        int16_t scans;
    };
    // 7 and -1 are taken, with -1 stored as 65535 and read back as int16 -1; 0, 65535, 40000 and a
    // non-number keep the previous count of 5.
    const Case cases[] = {{"7", 7}, {"-1", -1}, {"0", 5}, {"65535", 5}, {"40000", 5}, {"many", 5}};
    for (const Case &c : cases) {
        // The count is reset to 5 before each case, so a rejected entry shows as 5.
        global.ScansPerTrigger[0] = 5;
        const bool any = apply([&] { grid().setCell(2, 1, c.typed); });
        EXPECT_TRUE(any);
        EXPECT_EQ(static_cast<int16_t>(global.ScansPerTrigger[0]), c.scans) << c.typed;
    }

    const bool any = apply([&] {
        grid().setCheckBoxState(1, 1, false);   // XA back to the software trigger
        grid().setCheckBoxState(3, 1, true);
        grid().setCheckBoxState(1, 2, true);    // XB waits for level triggers
        grid().setCell(2, 2, "4");
        grid().setCheckBoxState(3, 2, false);
        grid().setCheckBoxState(1, 3, true);    // XC is inactive
        grid().setCell(2, 3, "9");
    });
    EXPECT_TRUE(any);
    EXPECT_FALSE(core::ExternalTriggerMode(global.MeasConfigs[0]));
    EXPECT_TRUE(global.ExtTrigSaveSpectrum[0]);
    EXPECT_TRUE(core::ExternalTriggerMode(global.MeasConfigs[1]));
    EXPECT_EQ(global.MeasConfigs[1].TriggerSourceType, core::SourceLevel);
    // A level trigger forces one scan and rewrites the typed 4 in the grid as 1.
    EXPECT_EQ(global.ScansPerTrigger[1], 1) << "a level trigger takes one scan";
    EXPECT_EQ(grid().cell(2, 2), "1");
    EXPECT_FALSE(global.ExtTrigSaveSpectrum[1]);
    // The inactive XC is not switched to the external trigger and keeps one scan, whatever was
    // typed.
    EXPECT_FALSE(core::ExternalTriggerMode(global.MeasConfigs[2]));
    EXPECT_EQ(global.ScansPerTrigger[2], 1);

    // With no channel enabled, apply reports false.
    EXPECT_FALSE(apply([&] { grid().setCheckBoxState(1, 2, false); })) << "no channel waits for the trigger";
}

TEST_F(ExtTrig, InSyncModeOnlyTheMastersTriggerCountsAndEveryChannelTakesItsScans)
{
    startUpSynchronised();
    global.MeasConfigs[1].TriggerSourceType = core::SourceLevel;
    // A copy of the slave SA's config before the edit, to show the dialog leaves its trigger
    // alone.
    const core::MeasConfig slave = global.MeasConfigs[0];
    const bool any = apply([&] {
        grid().setCheckBoxState(1, 1, true);   // a slave's Enable and scans do not count
        grid().setCell(2, 1, "9");
        grid().setCheckBoxState(1, 2, true);
        grid().setCell(2, 2, "4");
        grid().setCheckBoxState(3, 3, true);
    });
    EXPECT_TRUE(any);
    EXPECT_TRUE(core::ExternalTriggerMode(global.MeasConfigs[1]));
    EXPECT_EQ(global.MeasConfigs[1].TriggerSourceType, core::SourceLevel) << "kept as the dialog showed it";
    EXPECT_EQ(global.MeasConfigs[0].TriggerMode, slave.TriggerMode);
    EXPECT_EQ(global.MeasConfigs[0].TriggerSource, slave.TriggerSource);
    // Every channel, slaves included, takes the master's count of 4.
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        EXPECT_EQ(global.ScansPerTrigger[ch], 4) << ch;
    // Save Spectrum is still taken per row in sync mode.
    EXPECT_EQ(global.ExtTrigSaveSpectrum, (core::PerChannel<bool>{false, false, true}));

    apply([&] { grid().setCell(2, 2, "-1"); });
    EXPECT_EQ(global.ScansPerTrigger[0], 4) << "no continuous run in sync mode";
}

TEST_F(ExtTrig, OkArmsTheSlavesBeforeTheMasterForItsBurst)
{
    startUpSynchronised();
    core::StartStopbuttonClick(false);
    virt::ClearCallLog();
    runCommand([&] {
        grid().setCheckBoxState(1, 2, true);
        grid().setCell(2, 2, "3");
    });
    // All three devices are stopped first; the slaves SA and SC are then prepared and armed for 3
    // scans each before the master SB.
    EXPECT_EQ(armingCalls(), (QStringList{call("QVX_StopMeasure", "SA"), call("QVX_StopMeasure", "SB"),
                                          call("QVX_StopMeasure", "SC"), call("QVX_PrepareMeasure", "SA"), measure("SA", 3),
                                          call("QVX_PrepareMeasure", "SC"), measure("SC", 3),
                                          call("QVX_PrepareMeasure", "SB"), measure("SB", 3)}));
    EXPECT_EQ(panel(1, 9), "Waiting for ext. trigger");
    EXPECT_EQ(caption(), "Stop");
    EXPECT_EQ(MainUi().element("StartStopbutton").color, QColor(255, 0, 0));
    EXPECT_TRUE(global.Measuring);
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(global.ScansOutstanding[ch], 3) << ch;
        EXPECT_TRUE(global.MeasurementPending[ch]) << ch;
    }
    EXPECT_EQ(virt::State("SA"), virt::MeasureState::WaitingForTrigger);
    // The master accepts a trigger, so it is waiting for one.
    EXPECT_TRUE(virt::FireTrigger("SB"));
}

TEST_F(ExtTrig, InSyncModeASlaveThatCouldNotBeArmedDoesNotHoldUpTheTriggeredCycle)
{
    startUpSynchronised();
    // QVX_Measure fails once on SA with a busy error.
    virt::InjectFault({"QVX_Measure", platform::QVX_ERR_BUSY, 1, "SA"});
    runCommand([&] {
        grid().setCheckBoxState(1, 2, true);
        grid().setCell(2, 2, "1");
    });
    EXPECT_EQ(messages(dialogs), QStringList{"error device Bench SA in QVX_Measure, code -5"});
    virt::ClearCallLog();
    ASSERT_TRUE(virt::FireTrigger("SB"));
    pass(100);
    // The scans of the master and SC complete the cycle, and all three wait for the next trigger.
    EXPECT_EQ(armingCalls(), oneScanSyncCycle());
    EXPECT_EQ(panel(1, 9), "Waiting for ext. trigger");
}

TEST_F(ExtTrig, OkArmsEachChannelOutsideSyncAndReportsDriverErrorsAsItGoes)
{
    startUpThree();
    global.ChannelActive[2] = 0;
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        MainUi().setPanelText(core::StatusBarName(ch), core::ScanCountPanel, "old");
        MainUi().setPanelText(core::StatusBarName(ch), 9, "old");
    }
    virt::InjectFault({"QVX_Measure", platform::QVX_ERR_BUSY, 1, "XA"});
    virt::InjectFault({"QVX_PrepareMeasure", platform::QVX_ERR_COMMUNICATION, 1, "XB"});
    runCommand([] {});
    EXPECT_EQ(messages(dialogs), (QStringList{"error device Bench XA in QVX_Measure, code -5",
                                              "error device Bench XB in QVX_PrepareMeasData, code -13"}));
    // The inactive XC takes no driver call at all.
    EXPECT_EQ(armingCalls(), (QStringList{call("QVX_PrepareMeasure", "XA"), measure("XA", 5),
                                          call("QVX_PrepareMeasure", "XB"), measure("XB", 1)}));
    EXPECT_EQ(panel(0, 9), "Waiting for ext. trigger");
    // XB, whose arming failed, shows no waiting text.
    EXPECT_EQ(panel(1, 9), "");
    EXPECT_EQ(panel(2, 9), "old") << "inactive";
    // The scans of this run are counted from 0.
    EXPECT_EQ(panel(0, core::ScanCountPanel), "0");
    EXPECT_EQ(panel(1, core::ScanCountPanel), "0");
    EXPECT_EQ(panel(2, core::ScanCountPanel), "old");
    EXPECT_EQ(global.ScansOutstanding[0], 5);
    // Only XA has a burst outstanding.
    EXPECT_EQ(global.ScansOutstanding[1], 0);
}

// OK while measuring stops and starts the measurement in one handler: a scan of the measurement
// before, read and waiting for its processing, takes no place in the first burst, and every
// burst of 5 re-arms the channel for the next trigger.
TEST_F(ExtTrig, OkWhileMeasuringLeavesEachBurstItsOwnScans)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("XA")));
    startUp();
    setTrigger(0, false, core::SourceEdge, 5);
    core::StartStopbuttonClick(false);
    pass(12);
    ASSERT_EQ(global.ScanCounter[0], 1);
    // Channel 0's scan is read and armed, but left waiting for its processing when OK restarts the
    // measurement.
    core::OnScanReady(0, handle("XA"));  // read and armed: it waits for its processing
    runCommand([this] { click(1, 1, true); });
    // Runs the pending work, including that scan's processing, before checking the counts.
    clock.settle();
    // The restart counts from 0, so the earlier scan is not part of the first burst.
    EXPECT_EQ(global.ScanCounter[0], 0);
    EXPECT_EQ(global.ScansOutstanding[0], 5);
    for (int burst = 1; burst <= 2; ++burst) {
        SCOPED_TRACE(burst);
        EXPECT_EQ(panel(0, 9), "Waiting for ext. trigger");
        ASSERT_TRUE(virt::FireTrigger("XA"));
        pass(60);
        // Each trigger adds five scans, and the channel then waits for the next trigger.
        EXPECT_EQ(global.ScanCounter[0], 5 * burst);
        EXPECT_EQ(virt::State("XA"), virt::MeasureState::WaitingForTrigger);
    }
    EXPECT_EQ(caption(), "Stop");
    core::StartStopbuttonClick(false);
}

TEST_F(ExtTrig, OkWithNoTriggerEnabledStartsAnOrdinaryMeasurement)
{
    startUpThree();
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        MainUi().setPanelText(core::StatusBarName(ch), 9, "old");
    ASSERT_EQ(caption(), "Start");
    // With XA unticked, no channel waits for a trigger and an ordinary measurement starts.
    runCommand([&] { grid().setCheckBoxState(1, 1, false); });
    EXPECT_EQ(caption(), "Stop");
    // The devices take the switched-off trigger before they are armed.
    EXPECT_EQ(armingCalls(), (QStringList{call("QVX_PrepareMeasure", "XA"), call("QVX_PrepareMeasure", "XB"),
                                          call("QVX_PrepareMeasure", "XC"), measure("XA", 1), measure("XB", 1),
                                          measure("XC", 1)}));
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        EXPECT_EQ(panel(ch, 9), "") << ch;
}

TEST_F(ExtTrig, AChannelWhoseTriggerIsSwitchedOffMeasuresAtOnce)
{
    // The trigger switched off after a Stop, or while the channels measure.
    for (const bool stopFirst : {true, false}) {
        SCOPED_TRACE(stopFirst ? "stopped first" : "while measuring");
        // Each pass starts from a fresh fixture with a new dialog, since SetUp does not recreate
        // the form.
        TearDown();
        SetUp();
        form = std::make_unique<core::TfrmExtTrig>();
        startUpThree();
        runCommand([] {});
        ASSERT_EQ(panel(0, 9), "Waiting for ext. trigger");
        pass(100);
        // No scan is taken while XA waits for its trigger.
        ASSERT_EQ(global.ScanCounter[0], 0);
        if (stopFirst)
            core::StartStopbuttonClick(false);
        runCommand([&] { grid().setCheckBoxState(1, 1, false); });
        pass(100);
        EXPECT_EQ(caption(), "Stop");
        EXPECT_EQ(panel(0, 9), "");
        EXPECT_GT(global.ScanCounter[0], 0) << "XA measures without a trigger";
        EXPECT_GT(global.ScanCounter[2], 0);
    }
}

} // namespace exttrig_test
} // namespace scanroad
