/*
 * Exercises the device lifecycle against virtual instruments: start-up and window configuration,
 * the reconnection dialog loop, arrival and removal of devices, and shutdown. Each test adds
 * instruments to the virtual platform, calls the fixture's StartUp, then drives core entry points
 * or plugs and unplugs devices and advances the fake clock. It then checks the global state,
 * main-window captions and panel texts, the driver call log, and files in the fixture's directory.
 * Dialogs are scripted in advance: answer() expects a message text, then() runs a callback when a
 * named form is shown, and shown() and unanswered() confirm afterwards that the script was used
 * up.
 */
#include "core/acquisition/TfrmSetDCP.h"
#include "core/acquisition/mergesettings.h"
#include "core/acquisition/inttime.h"
#include "core/acquisition/startstop.h"
#include "core/device/TfrmSelectPort.h"
#include "core/device/detection.h"
#include "core/device/devicesettings.h"
#include "core/device/devicechange.h"
#include "core/device/reconnect.h"
#include "core/device/runstate.h"
#include "core/device/sessionsettings.h"
#include "core/device/windowconfig.h"
#include "device_fixture.h"
#include "mainwindow/window/mainmenu.h"
#include "platform/grid.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "platform/winmsg.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/windowmodel.h"
#include "system_refusal.h"

#include <QDir>
#include <QFile>
#include <QLayout>
#include <QListWidget>
#include <gtest/gtest.h>

namespace lifecycle_test {

using core::global;
using core::MainUi;
namespace virt = platform::virt;

// Fixture that records every Start/Stop click and turns a request to close the main window into a
// flag, so tests can count restarts and closing without a real acquisition or window teardown.
class Lifecycle : public testsupport::DeviceFixture {
protected:
    // The hooks are set after the base SetUp so that these two are in force for the test. Tests
    // that call TearDown and SetUp again between cases get them back.
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // Records the fake clock's time of each click and flips the caption between Start and
        // Stop. Two entries therefore mean one stop and one restart, and their difference gives
        // the pause between them.
        core::hooks.StartStopbuttonClick = [this] {
            startStopTimes.push_back(clock.now());
            const bool stop = MainUi().caption("StartStopbutton") == "Stop";
            MainUi().setCaption("StartStopbutton", stop ? "Start" : "Stop");
        };
        core::hooks.CloseMainWindow = [this] { closed = true; };
    }
    // Scripts one showing of the frmSelectPort dialog. It selects the option and fires the
    // radio-group click as a user would, then runs more, which lets a test change the virtual
    // devices while the dialog is open. Calling it twice scripts two successive showings.
    void choose(int option, std::function<void()> more = {})
    {
        dialogs.then("frmSelectPort", [option, more](const platform::DialogRequest &) {
            core::frmSelectPort->setItemIndex(option);
            core::frmSelectPort->rgInitClick();
            if (more)
                more();
        });
    }

    // Declares the instruments of "kr4107-virtual.ini".
    void declare(const QByteArray &sections)
    {
        // Opening WriteOnly replaces any earlier content, and the file is closed when ini leaves
        // scope. A failed ASSERT here ends only this helper, not the calling test.
        QFile ini(dir.file("kr4107-virtual.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(sections);
    }

    // A select-port form owned by the fixture, which the serial-retry layout test drives and
    // measures directly.
    core::TfrmSelectPort selectPort;
    // Fake-clock times of the Start/Stop clicks, appended by the hook in SetUp.
    std::vector<uint32_t> startStopTimes;
    // Set by the CloseMainWindow hook instead of closing anything.
    bool closed = false;
};

// RA becomes channel 0 (StatusBarMaster) and RB channel 1 (StatusBarSlave1). Only RB gets a cooled
// detector type, TEC on and an external hardware trigger, so only its bar fills the trigger and
// temperature panels.
TEST_F(Lifecycle, ResetSwitchesOutputsOnAndFillsTheStatusBars)
{
    auto a = instrument("RA");
    auto b = instrument("RB");
    b.detectorType = core::DetectorHam92xx;
    ASSERT_TRUE(virt::AddInstrument(a));
    ASSERT_TRUE(virt::AddInstrument(b));
    virt::Eeprom("RB")->TecEnable = 1;
    virt::Eeprom("RB")->StandAloneMeas.TriggerMode = core::TriggerHardware;
    virt::Eeprom("RB")->StandAloneMeas.TriggerSource = core::SourceExternal;
    // The detector thermistor reads 1.2 V: -50 + 30 x 1.2 = -14 degrees.
    virt::SetAnalogInput("RB", platform::QVX_AIN_DETECTOR_THERMISTOR, 1.2f);
    // The outputs and panels checked below are set by this start-up alone; the test calls nothing
    // else.
    StartUp();

    // These read back what start-up wrote to each virtual device.
    EXPECT_EQ(virt::DigitalOutput("RA", 3), 1);
    EXPECT_EQ(virt::DigitalOutput("RB", 7), 1);
    EXPECT_EQ(virt::PwmOutput("RA", 0), (virt::PwmSetting{1000, 0}));
    EXPECT_EQ(MainUi().panelText("StatusBarMaster", 0), "Bench RA");
    EXPECT_EQ(MainUi().panelText("StatusBarMaster", 6), "Inttime: 10.00 ms");
    EXPECT_EQ(MainUi().panelText("StatusBarMaster", 7), "Averages: 1");
    EXPECT_EQ(MainUi().panelText("StatusBarSlave1", 9), "ext. trigger mode");
    EXPECT_TRUE(MainUi().panelText("StatusBarMaster", 9).isEmpty());
    EXPECT_EQ(MainUi().panelText("StatusBarSlave1", 10), "T= -14.0 C") << "cooled type 4 shows its temperature";
    EXPECT_TRUE(MainUi().panelText("StatusBarMaster", 10).isEmpty());
    // The display stop pixel is the last index of channel 0's row.
    EXPECT_EQ(global.DisplayStopPixel[0], 2047);
    EXPECT_TRUE(global.NormalProcessing[1]);
    EXPECT_EQ(global.MeasMode, core::ModeScope);
}

// No instrument is added, so start-up finds none and all eight channel status bars stay hidden.
TEST_F(Lifecycle, SimulationStartShowsNoSpectrometerAndComputesNoWavelengths)
{
    StartUp();
    EXPECT_TRUE(MainUi().caption("Form1").contains("NO SPECTROMETER FOUND"));
    EXPECT_EQ(global.WavelengthData[0][10], 0.0) << "the blank configurations hold no pixels";
    EXPECT_LE(global.MinWavelength, global.MaxWavelength) << "no 9999..0 range";
    for (int ch = 0; ch < 8; ++ch)
        EXPECT_FALSE(MainUi().visible(core::StatusBarName(ch)));
}

// The fit value in the EEPROM is below the usable threshold, so start-up must fall back to a
// default non-linearity setup and hide its menu entry.
TEST_F(Lifecycle, WindowConfigurationComputesWavelengthsRangeAndNonLinearity)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("WC")));
    auto *eeprom = virt::Eeprom("WC");
    eeprom->NonLinFit[0] = 0.05;  // below 0.1: no usable polynomial
    StartUp();
    // Fallback values: the order-0 coefficient is 1 and the count window is 500 to 15000.
    EXPECT_FALSE(global.NonLinearityValid[0]);
    EXPECT_EQ(global.NonLinCoefs[0][0], 1.0);
    EXPECT_EQ(global.NonLinLowCounts[0], 500);
    EXPECT_EQ(global.NonLinHighCounts[0], 15000);
    EXPECT_FALSE(MainUi().visible("UseNonLinearityCorrection1"));

    // The minimum and maximum wavelengths are taken from the first and last pixels of channel 0.
    const double first = global.WavelengthData[0][0];
    const double last = global.WavelengthData[0][2047];
    // At pixel 0 the polynomial reduces to its constant term.
    EXPECT_DOUBLE_EQ(first, global.WavelengthCoefs[0][0]);
    EXPECT_FLOAT_EQ(global.MinWavelength, float(first));
    EXPECT_FLOAT_EQ(global.MaxWavelength, float(last));
    // 195 + 0.45 x 2047 - 1e-5 x 2047^2 = 1074.24791 at the last pixel: a cursor outside the
    // range goes to the middle, 634.62395.
    EXPECT_NEAR(global.CursorWavelength, 634.62395, 1e-3);
    // EditWav shows the cursor with three decimals, so 634.62395 becomes 634.624.
    EXPECT_EQ(MainUi().text("EditWav"), "634.624");
    EXPECT_EQ(MainUi().text("EditIntTime"), "10.00");
    EXPECT_TRUE(MainUi().visible("StatusBarMaster"));
    EXPECT_TRUE(MainUi().panelText("StatusBarMaster", 1).startsWith("File: "));

    // 1 nm above the first pixel lies inside the range, so reconfiguring the window must leave the
    // cursor where it is.
    global.CursorWavelength = float(first + 1.0);
    core::ConfigureMainWindow(false);
    EXPECT_FLOAT_EQ(global.CursorWavelength, float(first + 1.0)) << "a cursor inside the range stays";
}

// The row holds 3648 entries, but the configuration claims 5000 pixels. The display stop pixel
// must be clamped to 3647, and the row must keep its size.
TEST_F(Lifecycle, OversizedPixelCountsStayWithinTheRows)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("BIG")));
    StartUp();
    global.DeviceConfigs[0].NrPixels = 5000;
    global.DeviceConfigs[0].StandAloneMeas.StopPixel = 4999;
    core::ConfigureMainWindow(true);
    EXPECT_LE(global.DisplayStopPixel[0], 3647);
    EXPECT_EQ(global.WavelengthData[0].size(), 3648u);
}

// Option 0 retries on USB. The first retry finds nothing and the scripted message answers it. The
// second showing plugs LATE before its retry, so that retry connects and the loop ends with a real
// device.
TEST_F(Lifecycle, ReconnectionRetryOnUsbFindsAnInstrumentPluggedMeanwhile)
{
    StartUp();
    choose(0);
    dialogs.answer("No Spectrometer detected on USB");
    choose(0, [] { virt::AddInstrument(instrument("LATE")); });
    core::RunReconnectionLoop();
    EXPECT_FALSE(global.SimulationMode);
    EXPECT_TRUE(global.SerialText.isEmpty()) << "real results are not labelled simulation";
    EXPECT_EQ(global.NrOfChannels, 1);
    EXPECT_EQ(global.ChannelActive[0], 1);
    EXPECT_EQ(global.ScopeData.size(), 1u);
    // After connecting, the virtual platform holds the fixture's window as its registered window.
    EXPECT_EQ(virt::RegisteredWindow(), &window);
}

// Option 2 chooses simulation. The loop must build one simulated channel and ask for a graphic
// reset through the hook.
TEST_F(Lifecycle, ReconnectionSimulationGivesOneActiveChannel)
{
    StartUp();
    bool graphicReset = false;
    core::hooks.grresetbtnClick = [&] { graphicReset = true; };
    choose(2);
    core::RunReconnectionLoop();
    EXPECT_TRUE(global.SimulationMode);
    EXPECT_EQ(global.NrOfChannels, 1);
    EXPECT_EQ(global.ChannelActive[0], 1);
    EXPECT_EQ(global.ChannelActive[1], 0);
    EXPECT_EQ(core::FixedText(global.SecureBlocks[0].SerialNumber), "SimChan_0");
    EXPECT_EQ(core::FixedText(global.DeviceConfigs[0].FriendlyName), "Simulation Channel 0");
    EXPECT_EQ(global.DeviceConfigs[0].NrPixels, 2048);
    // Simulated wavelengths run 100 + 0.5 x pixel, so pixel 2047 is 100 + 1023.5 = 1123.5.
    EXPECT_DOUBLE_EQ(global.WavelengthData[0][0], 100.0);
    EXPECT_DOUBLE_EQ(global.WavelengthData[0][2047], 100.0 + 0.5 * 2047);
    EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, 10.0f);
    EXPECT_TRUE(graphicReset);
}

// Option 3 asks the main window to close through the hook. The state stays as the simulation start
// left it, with eight channels.
TEST_F(Lifecycle, ReconnectionCloseClosesTheMainWindow)
{
    StartUp();
    choose(3);
    core::RunReconnectionLoop();
    EXPECT_TRUE(closed);
    EXPECT_TRUE(global.SimulationMode);
    EXPECT_EQ(global.NrOfChannels, 8);
}

// With a device connected, the loop shows no dialog. It only loads the auto-adjust settings,
// without a warning.
TEST_F(Lifecycle, ReconnectionNeverRunsWithDevices)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("HERE")));
    StartUp();
    bool autoAdjust = false;
    bool warned = true;
    core::hooks.LoadAutoAdjustSettings = [&](bool warn) {
        autoAdjust = true;
        warned = warn;
    };
    core::RunReconnectionLoop();
    EXPECT_TRUE(autoAdjust);
    EXPECT_FALSE(warned);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// SECOND is declared unplugged (false), then plugged while the caption reads Stop as if measuring.
// settle() lets the scheduled device-change work run. The expected result is one stop and one
// restart more than 200 ms apart, two channels, and exactly one QVX_Deactivate in the log since it
// was cleared.
TEST_F(Lifecycle, ArrivalWhileMeasuringRereadsAndRestarts)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("FIRST")));
    StartUp();
    ASSERT_TRUE(virt::AddInstrument(instrument("SECOND"), false));
    MainUi().setCaption("StartStopbutton", "Stop");
    virt::ClearCallLog();
    ASSERT_TRUE(virt::Plug("SECOND"));
    clock.settle();
    EXPECT_EQ(global.NrOfChannels, 2);
    EXPECT_EQ(global.ChannelActive[1], 1);
    EXPECT_TRUE(global.DeviceListChanged);
    ASSERT_EQ(startStopTimes.size(), 2u);
    EXPECT_GT(startStopTimes[1] - startStopTimes[0], 200u);
    EXPECT_EQ(MainUi().caption("StartStopbutton"), "Stop");
    EXPECT_EQ(calls("QVX_Deactivate").size(), 1);
    EXPECT_EQ(global.ScopeData.size(), 2u);
}

// While measuring, the user set STAYS apart from its EEPROM and settings file; then a device is
// plugged in after it, or the one before it pulled out, so that STAYS moves to channel 0.
TEST_F(Lifecycle, TheDevicesThatStayKeepWhatTheUserSetAndTheirRolesAndGroups)
{
    // A case gives its trace label, whether the change is a removal, the dialog texts it expects,
    // and the merge groups expected for channels 0 and 1.
    struct Case {
        const char *what;
        bool removal;
        QStringList message;
        core::PerChannel<uint8_t> groups;
    };
    const Case cases[] = {
        {"NEW plugged in", false, {}, {1, 1}},
        {"GOES pulled out", true, {"Spectrometer \"Bench GOES\" (serial number GOES) disconnected"}, {1, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh fixture, so the virtual devices and files of the previous
        // case are gone.
        TearDown();
        SetUp();
        // The real reader is installed so the merge.ini written below is read at StartUp.
        core::hooks.ReadMergeSettings = core::ReadMergeSettings;
        // STAYS is the sync master of OTHER (and of GOES); STAYS and OTHER are merged.
        auto declare = [](const QString &serial, char role) {
            platform::virt::InstrumentDeclaration s = instrument(serial);
            s.syncRole = role;
            EXPECT_TRUE(virt::AddInstrument(s));
            if (role == '0') {
                virt::Eeprom(serial)->StandAloneMeas.TriggerMode = core::TriggerHardware;
                virt::Eeprom(serial)->StandAloneMeas.TriggerSource = core::SourceSync;
            }
        };
        // In the removal case GOES is declared first, so it takes channel 0 and STAYS takes
        // channel 1.
        if (c.removal)
            declare("GOES", '0');
        declare("STAYS", '1');
        declare("OTHER", '0');
        // Written before StartUp so it is read then. It names every serial both cases use, NEW
        // included.
        QFile ini(dir.file("merge.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write("1\r\n0 GOES\r\n1 STAYS\r\n1 OTHER\r\n0 NEW\r\n0 none\r\n0 none\r\n0 none\r\n0 none\r\n"
                  "Merge1\r\nMerge2\r\n1\r\n");
        ini.close();
        StartUp();
        // STAYS's channel before the change: 1 behind GOES in the removal case, otherwise 0.
        const int stays = c.removal ? 1 : 0;
        ASSERT_TRUE(global.SyncMode);
        ASSERT_EQ(global.SyncMaster, stays);
        // Every value set here differs from what the EEPROM or the defaults give, so finding them
        // afterwards proves they were carried over rather than reread.
        global.MeasConfigs[stays].IntegrationTime = 20;
        global.MeasConfigs[stays].NrOfAverages = 3;
        global.SmoothingPixels[stays] = 4;
        global.ScansPerTrigger[stays] = 7;
        core::SetFixedText(global.DeviceConfigs[stays].FriendlyName, "Renamed");
        global.NameSetInSession[stays] = true;  // as Setup Hardware renames it
        global.CursorWavelength = 547.6f;
        global.ExperimentName = "mine";
        MainUi().setCaption("StartStopbutton", "Stop");
        // A scan of the devices before: no channel shows or saves it afterwards.
        for (auto &row : global.ScopeData)
            std::fill(row.begin(), row.end(), 7000.0);
        global.ScanTimestamp.fill(99);
        // The disconnect message is queued before the unplug so the scripted answer is ready when
        // it appears.
        for (const QString &text : c.message)
            dialogs.answer(text);
        if (c.removal) {
            ASSERT_TRUE(virt::Unplug("GOES"));
        } else {
            ASSERT_TRUE(virt::AddInstrument(instrument("NEW"), false));
            ASSERT_TRUE(virt::Plug("NEW"));
        }
        clock.settle();

        EXPECT_EQ(dialogs.shown(), c.message);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        // Asserted because every check below reads channel 0 as STAYS.
        ASSERT_EQ(core::FixedText(global.DeviceIdentities[0].SerialNumber), "STAYS");
        EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, 20.0f);
        EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 3u);
        EXPECT_EQ(MainUi().text("EditIntTime"), "20.00");
        EXPECT_EQ(global.SmoothingPixels[0], 4);
        EXPECT_EQ(global.ScansPerTrigger[0], 7);
        EXPECT_EQ(global.ChannelNames[0], "Renamed");
        EXPECT_EQ(global.CursorWavelength, 547.6f);
        EXPECT_EQ(MainUi().text("EditWav"), "547.600");
        EXPECT_EQ(global.ExperimentName, "mine");
        EXPECT_EQ(global.MeasConfigs[1].IntegrationTime, 10.0f) << "OTHER as its EEPROM has it";
        EXPECT_TRUE(global.SyncMode);
        // The sync master index follows STAYS to channel 0.
        EXPECT_EQ(global.SyncMaster, 0);
        EXPECT_EQ(global.MergeSettings.MergeGroup[0], c.groups[0]);
        EXPECT_EQ(global.MergeSettings.MergeGroup[1], c.groups[1]);
        EXPECT_EQ(MainUi().caption("StartStopbutton"), "Stop") << "measuring again";
        // The configuration last sent to STAYS must be the user's, not the EEPROM's.
        const core::MeasConfig *prepared = virt::PreparedConfig("STAYS");
        ASSERT_NE(prepared, nullptr) << "the device is prepared with what the user set";
        EXPECT_EQ(prepared->IntegrationTime, 20.0f);
        EXPECT_EQ(prepared->NrOfAverages, 3u);
        // The 7000-count rows and the timestamps of 99 must be zero after the change.
        for (const auto &row : global.ScopeData)
            EXPECT_EQ(*std::max_element(row.begin(), row.end()), 0.0);
        EXPECT_EQ(global.ScanTimestamp[0], 0u);
    }
}

// While "to All" is ticked the edits' values are every channel's: a device that comes measures
// with them, whichever channel it takes.
TEST_F(Lifecycle, ADeviceThatComesWhileToAllIsTickedTakesTheEditsValues)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("STAYS")));
    ASSERT_TRUE(virt::AddInstrument(instrument("LATE"), false));
    StartUp();
    // The acquisition hooks stay installed while this registration is held, for the whole test.
    const core::HookRegistration acquisition = core::InstallAcquisitionHooks();
    // With chkAll ticked, channel 0's values are the edits' values. LATE then takes channel 1 and
    // must measure with them too.
    MainUi().setChecked("chkAll", true);
    global.MeasConfigs[0].IntegrationTime = 20;
    global.MeasConfigs[0].NrOfAverages = 3;
    ASSERT_TRUE(virt::Plug("LATE"));
    clock.settle();

    ASSERT_EQ(global.NrOfChannels, 2);
    EXPECT_TRUE(MainUi().checked("chkAll"));
    EXPECT_EQ(MainUi().text("EditIntTime"), "20.00");
    EXPECT_EQ(MainUi().text("editAverage"), "3");
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(core::FixedText(global.DeviceIdentities[ch].SerialNumber).toStdString());
        EXPECT_EQ(global.MeasConfigs[ch].IntegrationTime, 20.0f);
        EXPECT_EQ(global.MeasConfigs[ch].NrOfAverages, 3u);
    }
}

// Two instruments listed with one serial number (a cloned memory), set apart: 20 and 30 ms. They
// cannot be told apart: the user is told once; as a device change sets the channels up again each
// starts from its own configuration (10 ms), neither taking the other's; and the per-channel
// table gives each row to its own channel.
TEST_F(Lifecycle, TwoInstrumentsOfOneSerialNeverTakeEachOthersSettings)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("TWIN1")));
    ASSERT_TRUE(virt::AddInstrument(instrument("TWIN2")));
    StartUp();
    for (int ch = 0; ch < 2; ++ch) {
        // Both channels are given the same serial after start-up, in the identity and the secure
        // block alike.
        core::SetFixedText(global.DeviceIdentities[ch].SerialNumber, "TWIN");
        core::SetFixedText(global.SecureBlocks[ch].SerialNumber, "TWIN");
    }
    global.MeasConfigs[0].IntegrationTime = 20;
    global.MeasConfigs[1].IntegrationTime = 30;
    const QString told = "Two spectrometers have the serial number TWIN: they cannot be told apart, so neither keeps "
                         "its settings in a file or through a device change.";
    // Scripted once. Two device changes must still show it only once, as the final shown() check
    // proves.
    dialogs.answer(told);
    core::KeepSessionSettings();  // a device change
    core::RestoreDeviceSettings();
    EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, 10.0f);
    EXPECT_EQ(global.MeasConfigs[1].IntegrationTime, 10.0f);
    core::KeepSessionSettings();  // another one
    core::RestoreDeviceSettings();
    EXPECT_EQ(dialogs.shown(), QStringList{told});

    // The expected results show that cells (1,1) and (1,2) of the DCP grid belong to channels 0
    // and 1. Editing them must set each channel separately despite the shared serial.
    dialogs.then("frmSetDCP", [](const platform::DialogRequest &) {
        platform::Grid &grid = *core::frmSetDCP->asgSetDCP;
        grid.setCell(1, 1, "15");
        grid.setCell(1, 2, "25");
    });
    core::btnDCPClick();
    EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, 15.0f);
    EXPECT_EQ(global.MeasConfigs[1].IntegrationTime, 25.0f);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// The arrival message is sent directly while idle. It must reread the list and refresh the
// hardware window once, with no Start/Stop click.
TEST_F(Lifecycle, ArrivalWhileIdleShowsTheHardwareWindowAnew)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("IDLE1")));
    StartUp();
    int refreshed = 0;
    core::hooks.RefreshHardwareWindow = [&] { ++refreshed; };
    ASSERT_TRUE(virt::AddInstrument(instrument("IDLE2")));
    core::OnDeviceChange(platform::DBT_DEVICEARRIVAL, platform::DBT_DEVTYP_DEVICEINTERFACE);
    EXPECT_EQ(refreshed, 1);
    EXPECT_TRUE(startStopTimes.empty());
    EXPECT_EQ(global.NrOfChannels, 2);
    EXPECT_EQ(MainUi().caption("StartStopbutton"), "Start") << "nothing started";
}

TEST_F(Lifecycle, ReconnectionDialogLeftWithoutOkComesBackOnlyForTheRetryOptions)
{
    // option is the entry selected before Cancel. shownAgain says whether the loop must show the
    // dialog once more.
    struct Case {
        int option;
        bool shownAgain;
    };
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, false}, Case{3, false}}) {
        SCOPED_TRACE(c.option);
        // Resetting the global state gives each case the same simulation start.
        global = core::Global{};
        StartUp();
        core::frmSelectPort->setItemIndex(0);
        // The callback selects the option, but the dialog returns mrCancel instead of OK. For
        // options 0 and 1 the loop shows the dialog again, and choose(2) then ends it in
        // simulation with one channel. For options 2 and 3, Cancel ends the loop with the eight
        // channels unchanged.
        dialogs.then("frmSelectPort", [&c](const platform::DialogRequest &) { core::frmSelectPort->setItemIndex(c.option); },
                     platform::mrCancel);
        if (c.shownAgain)
            choose(2);
        core::RunReconnectionLoop();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_FALSE(closed) << "cancel never closes";
        EXPECT_EQ(global.NrOfChannels, c.shownAgain ? 1 : 8);
    }
}

// Unplugging the only device while measuring must stop without going through the Start/Stop hook.
// The caption returns to Start and the program does not switch to simulation.
TEST_F(Lifecycle, RemovingTheLoneDeviceStopsEverything)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("LONE")));
    StartUp();
    global.Measuring = true;
    MainUi().setCaption("StartStopbutton", "Stop");
    dialogs.answer("Spectrometer disconnected");
    ASSERT_TRUE(virt::Unplug("LONE"));
    clock.settle();
    EXPECT_EQ(global.ChannelActive[0], 0);
    EXPECT_FALSE(global.Measuring);
    EXPECT_EQ(MainUi().caption("StartStopbutton"), "Start");
    EXPECT_EQ(MainUi().element("StartStopbutton").color, QColor(0x00, 0x80, 0x00)) << "clGreen";
    EXPECT_FALSE(global.SimulationMode);
    EXPECT_EQ(global.NrOfChannels, 1) << "the tables keep their values";
    EXPECT_TRUE(global.DeviceListChanged);
    EXPECT_FALSE(global.IgnoreToAllClick);
    EXPECT_TRUE(startStopTimes.empty());
}

// Neither message is an arrival of a device interface: one has another device type, the other
// another message code. The driver must not be called and the list must not be marked changed.
TEST_F(Lifecycle, OtherDeviceChangeMessagesChangeNothing)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("STAY")));
    StartUp();
    virt::ClearCallLog();
    core::OnDeviceChange(platform::DBT_DEVICEARRIVAL, 2);
    core::OnDeviceChange(0x0007, platform::DBT_DEVTYP_DEVICEINTERFACE);
    EXPECT_TRUE(virt::CallLog().isEmpty());
    EXPECT_FALSE(global.DeviceListChanged);
}

TEST_F(Lifecycle, CloseStopsSavesWaitsAndShutsTheDriverDown)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("CL")));
    ASSERT_TRUE(virt::AddInstrument(instrument("CM")));
    StartUp();
    ASSERT_EQ(global.NrOfChannels, 2);
    // The driver handles appear in the call-log entries, so the expected entries are built from
    // them.
    const QString h0 = QString::number(global.DeviceHandles[0]);
    const QString h1 = QString::number(global.DeviceHandles[1]);
    virt::ClearCallLog();
    const uint32_t start = clock.now();
    // What the driver was told before the 2.5 s wait ended, and before the 0.5 s wait after it.
    QStringList before2500, before3000;
    // Snapshots just before 2.5 s and 3 s separate the calls made before the first wait, the calls
    // between the waits, and the final call.
    platform::ScheduleAfter(2499, nullptr, [&] { before2500 = virt::CallLog(); });
    platform::ScheduleAfter(2999, nullptr, [&] { before3000 = virt::CallLog(); });
    core::CloseDevices();

    // Expected before the first wait: each device stops and clears digital output 3, which the
    // reset switched on, and then each gets its parameters written.
    const QStringList stopped{"QVX_StopMeasure(" + h0 + ")", "QVX_SetDigOut(" + h0 + ",3,0)",
                              "QVX_StopMeasure(" + h1 + ")", "QVX_SetDigOut(" + h1 + ",3,0)",
                              "QVX_SetParameter(" + h0 + ")", "QVX_SetParameter(" + h1 + ")"};
    const QStringList deactivated = stopped + QStringList{"QVX_Deactivate(" + h0 + ")", "QVX_Deactivate(" + h1 + ")"};
    EXPECT_EQ(before2500, stopped);
    EXPECT_EQ(before3000, deactivated);
    EXPECT_EQ(virt::CallLog(), deactivated + QStringList{"QVX_Done()"});
    EXPECT_GE(clock.now() - start, 2500u + 500u + 100u);
    EXPECT_TRUE(global.ProgramClosing);
    EXPECT_EQ(global.ChannelActive[0], 0);
    EXPECT_EQ(global.ChannelActive[1], 0);
    EXPECT_TRUE(global.ScopeData.empty());
    // Closing saves one settings file per serial in the fixture's directory.
    EXPECT_TRUE(QFile::exists(dir.file("CL.ini")));
    EXPECT_TRUE(QFile::exists(dir.file("CM.ini")));
}

// Exit and a start again with the instruments of "kr4107-virtual.ini": what the devices keep
// comes back.
TEST_F(Lifecycle, IniInstrumentsBringTheirMeasurementSettingsBackAtTheNextStart)
{
    // The Right section also declares a detector type.
    declare("[Left]\nSerial=VXL\n[Right]\nSerial=VXR\nDetectorType=5\n");
    StartUp();
    ASSERT_EQ(global.NrOfChannels, 2);
    // chkAll is ticked, so the edits below set both channels.
    ASSERT_TRUE(MainUi().checked(ui::chkAll));
    MainUi().setText(ui::EditIntTime, "25");
    // The exit handlers apply the typed values the way leaving the edit does.
    core::EditIntTimeExit();
    MainUi().setText(ui::editAverage, "2");
    core::editAverageExit();
    global.SmoothingPixels[0] = 3;  // as the smoothing dialog leaves them
    global.SmoothingPixels[1] = 2;
    // CloseDevices saves what the devices keep before the program state is reset.
    core::CloseDevices();

    // A fresh program state and window handle stand for the next start. The expected settings can
    // only come from what was saved.
    testsupport::ResetProgramState();
    core::SetMainWindowHandle(&window);
    StartUp();
    ASSERT_EQ(global.NrOfChannels, 2);
    const int16_t smoothing[] = {3, 2};
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(global.MeasConfigs[ch].IntegrationTime, 25.0f);
        EXPECT_EQ(global.MeasConfigs[ch].NrOfAverages, 2u);
        EXPECT_EQ(global.SmoothingPixels[ch], smoothing[ch]);
        const QString bar = core::StatusBarName(ch);
        EXPECT_EQ(MainUi().panelText(bar, 3), QStringLiteral("Smoothing: %1").arg(smoothing[ch]));
        EXPECT_EQ(MainUi().panelText(bar, 6), "Inttime: 25.00 ms");
        EXPECT_EQ(MainUi().panelText(bar, 7), "Averages: 2");
    }
    EXPECT_TRUE(MainUi().checked(ui::chkAll));
}

// An instrument's memory file, or "kr4107-virtual.ini", that the system does not let be read is
// told at the start with the reason and left as it is through Exit.
TEST_F(Lifecycle, AVirtualInstrumentsFileTheSystemRefusesIsToldAndLeftAsItIs)
{
    // A first run with intime 37 stores VXL's memory file. Its bytes are kept so they can be
    // compared after the refused starts.
    declare("[Left]\nSerial=VXL\n");
    const QString ini = dir.file("kr4107-virtual.ini");
    StartUp();
    MainUi().setText(ui::EditIntTime, "37");
    core::EditIntTimeExit();
    core::CloseDevices();
    const QString memory = dir.file("VXL.eeprom");
    QFile file(memory);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray stored = file.readAll();
    file.close();

    // Each run refuses one file: first the memory file, then the INI. The start must announce the
    // refusal with the system's reason, and Exit must not overwrite it.
    for (const QString &refused : {memory, ini}) {
        SCOPED_TRACE(refused.toStdString());
        testsupport::ResetProgramState();
        core::SetMainWindowHandle(&window);
        testsupport::UnreadableFiles unreadable({refused});
        ASSERT_TRUE(unreadable.refusing());
        dialogs.answer(QStringLiteral("left as it is: Cannot open \"%1\": Permission denied").arg(refused));
        StartUp();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        // When the memory file is refused, the 37 ms stored in it cannot come back, so the status
        // bar shows the section's 10 ms.
        if (refused == memory) {
            EXPECT_EQ(MainUi().panelText("StatusBarMaster", 6), "Inttime: 10.00 ms") << "as its section declares";
        }
        core::CloseDevices();
    }
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), stored);
    // Neither run may leave any file beside the memory whose name starts with VXL.eeprom.
    EXPECT_EQ(QDir(dir.path()).entryList({"VXL.eeprom.*"}, QDir::Files), QStringList{});
}

// With no devices, closing calls nothing per device but still ends the driver and waits at least
// 2.5 s.
TEST_F(Lifecycle, CloseInSimulationSwitchesNothingButStillSavesAndWaits)
{
    StartUp();
    virt::ClearCallLog();
    const uint32_t start = clock.now();
    core::CloseDevices();
    EXPECT_EQ(virt::CallLog(), QStringList{"QVX_Done()"});
    EXPECT_GE(clock.now() - start, 2500u);
}

TEST_F(Lifecycle, ReconnectionSerialRetryWritesComportIniThenConnects)
{
    StartUp();
    // The second argument puts the instrument behind port 4. Option 1 retries on the serial port
    // and must connect there.
    ASSERT_TRUE(virt::AddInstrument(instrument("RS232", 4)));
    global.ComPortNumber = 4;
    choose(1);  // the port list preselects COM4
    core::RunReconnectionLoop();
    EXPECT_FALSE(global.SimulationMode);
    EXPECT_EQ(global.ComPortNumber, 4);
    QFile f(dir.file("comport.ini"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // comport.ini holds the port number followed by CRLF.
    EXPECT_EQ(f.readAll(), QByteArray("4\r\n"));
    EXPECT_TRUE(calls("QVX_Init").contains("QVX_Init(4)"));
    EXPECT_TRUE(dialogs.shown().contains("USB2 spectrometer detected at COM4. Reading settings from EEProm..."));
    EXPECT_EQ(global.ChannelActive[0], 1);
}

TEST_F(Lifecycle, ReconnectionSerialRetryWithoutAnswerStillStoresThePort)
{
    StartUp();
    ASSERT_TRUE(virt::AddInstrument(instrument("ELSEWHERE", 5)));
    // The injected fault makes the serial retry fail, which the scripted "Cannot connect" message
    // answers. The next showing then chooses simulation.
    virt::InjectFault({"QVX_Init", 0, 1, {}, 0});
    global.ComPortNumber = 5;
    choose(1);
    dialogs.answer("Cannot connect to Comport 5");
    choose(2);
    core::RunReconnectionLoop();
    EXPECT_TRUE(QFile::exists(dir.file("comport.ini")));
    EXPECT_EQ(global.NrOfChannels, 1) << "then simulation was chosen";
}

TEST_F(Lifecycle, ReconnectionSerialRetryWithoutAPortAsksForOneAndKeepsTheLayout)
{
    StartUp();
    virt::ClearCallLog();
    // No port is preselected, so option 1 only shows the port list.
    global.ComPortNumber = 0;  // no port preselected
    QSize shown, withPorts, shownAgain;
    QString focused;
    // The first showing picks serial, measures the dialog before and after the list appears, and
    // clears the selection so OK carries no port. The program must ask for a port and show the
    // dialog again with focus on the list.
    dialogs.then("frmSelectPort", [&](const platform::DialogRequest &) {
        selectPort.layout()->activate();
        shown = selectPort.size();
        selectPort.setItemIndex(1);
        selectPort.rgInitClick();
        selectPort.lbSerial->clearSelection();
        selectPort.layout()->activate();
        withPorts = selectPort.size();
    });
    // The second showing picks simulation. The list must disappear and the dialog return to its
    // first size.
    dialogs.then("frmSelectPort", [&](const platform::DialogRequest &r) {
        focused = r.form->focusWidget() ? r.form->focusWidget()->objectName() : QString();
        selectPort.setItemIndex(2);
        selectPort.rgInitClick();
        selectPort.layout()->activate();
        shownAgain = selectPort.size();
    });
    core::RunReconnectionLoop();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(dialogs.shown().contains("Select an RS-232 port, then click OK"));
    EXPECT_EQ(focused, "lbSerial");
    EXPECT_FALSE(QFile::exists(dir.file("comport.ini"))) << "no retry without a port";
    EXPECT_EQ(calls("QVX_Init").size(), 0);
    EXPECT_GT(withPorts.height(), shown.height());
    EXPECT_EQ(shownAgain, shown) << "the list gone, the dialog as it was";
    EXPECT_EQ(global.NrOfChannels, 1) << "then simulation was chosen";
}

TEST_F(Lifecycle, ADeviceVanishingMidScanLeavesTheOtherMeasuring)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("STAYS")));
    ASSERT_TRUE(virt::AddInstrument(instrument("GOES")));
    // The real main UI is built here, so the scan messages counted on the window come from a real
    // acquisition.
    mainwindow::InitMainUi();
    StartUp();
    // Restart requests made during device handling are routed to the real StartStopbuttonClick
    // rather than the recording hook.
    core::hooks.StartStopbuttonClick = [] { core::StartStopbuttonClick(false); };
    core::StartStopbuttonClick(true);
    // 100 ms of measuring must already produce more than ten scan messages.
    clock.advance(100);
    ASSERT_GT(window.scanMessages, 10);

    // Only GOES's own disconnect message is expected. The remaining device must keep measuring
    // without errors.
    dialogs.answer("Spectrometer \"Bench GOES\" (serial number GOES) disconnected");
    ASSERT_TRUE(virt::Unplug("GOES"));
    clock.advance(500);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(window.errors.isEmpty()) << window.errors.join('\n').toStdString();
    EXPECT_EQ(global.NrOfChannels, 1);
    EXPECT_EQ(core::FixedText(global.DeviceIdentities[0].SerialNumber), "STAYS");
    EXPECT_EQ(MainUi().caption("StartStopbutton"), "Stop") << "the measurement was restarted";
    const int before = window.scanMessages;
    clock.advance(200);
    EXPECT_GT(window.scanMessages, before) << "the remaining device goes on measuring";
    EXPECT_EQ(global.ScopeData.size(), 1u);
}

// The listing's waits handle messages: a device pulled out while the list is read must not
// leave the devices still there unused.
TEST_F(Lifecycle, ADeviceGoingWhileTheListIsReadLeavesTheOthersInUse)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("STAYS")));
    ASSERT_TRUE(virt::AddInstrument(instrument("GOES")));
    // The injected fault makes activating GOES fail as if it were pulled out while the list is
    // read. The scripted error message answers it.
    virt::InjectFault({"QVX_Activate", 0, 1, "GOES", 0, true});
    dialogs.answer("Error opening device GOES");
    StartUp();
    clock.settle();
    // The list must be read again so STAYS is used on channel 0 with a valid handle. The single
    // QVX_Deactivate returns the handle from the stale list.
    EXPECT_EQ(global.NrOfChannels, 1) << "the list was read again";
    EXPECT_EQ(core::FixedText(global.DeviceIdentities[0].SerialNumber), "STAYS");
    EXPECT_EQ(global.ChannelActive[0], 1);
    EXPECT_NE(global.DeviceHandles[0], core::NoDevice);
    EXPECT_FALSE(dialogs.shown().contains("Spectrometer disconnected"));
    EXPECT_EQ(calls("QVX_Deactivate").size(), 1) << "the stale list's handle was given back";
}

} // namespace lifecycle_test
