/*
 * Drives the Setup Hardware dialog end to end over virtual instruments. The Hardware fixture
 * declares the instruments and lets a hook edit them before the program starts. It then creates
 * the dialog and clears the driver call log. open scripts one modal step that runs an edit on the
 * form and answers OK or Cancel, then triggers Hardware1Click. Results are read back from the grid
 * text, the non-modal messages, the filtered driver call log and the global state. The checks
 * cover listing, MasterSync choice, renaming, prescan mode, set point limits, activation order,
 * refused sync setups and refilling on a device change.
 */
#include "commands_fixture.h"
#include "core/device/TKR4107_HardwareF.h"
#include "core/device/devicesettings.h"
#include "core/device/setupgrid.h"
#include "platform/grid.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace hardware_test {

using core::global;
using core::MainUi;
using commandstest::CommandsTest;
namespace virt = platform::virt;

// A user's click on a MasterSync box.
void clickMaster(core::TKR4107_HardwareF &f, int row)
{
    // The new state is the opposite of the current MasterSync box in column 6. The box is set
    // first and the handler is called with the same state, so the handler sees the grid as a click
    // would leave it.
    const bool state = !core::CellChecked(*f.asgHardware, 6, row);
    f.asgHardware->setCheckBoxState(6, row, state);
    f.asgHardwareCheckBoxClick(6, row, state);
}

class Hardware : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        dialogs.acceptMessages(true);
    }
    void TearDown() override
    {
        // The dialog is destroyed before the base fixture tears down the platform it was built on.
        form.reset();
        CommandsTest::TearDown();
    }

    static virt::InstrumentDeclaration device(const QString &serial, char role = '0',
                                              uint8_t detector = core::DetectorSonyILX554)
    {
        // TCD1304 devices are declared through their own helper; every other detector goes through
        // instrument. Either way the name shown in the grid is "Bench " plus the serial.
        virt::InstrumentDeclaration s = detector == core::DetectorTCD1304
                                            ? virt::Tcd1304Instrument(serial, "Bench " + serial)
                                            : instrument(serial, detector);
        // The role is set after either branch, so it overrides any default role the helper gave.
        s.syncRole = role;
        return s;
    }
    // The instruments found at start, and the dialog as the program creates it.
    void start(const std::vector<virt::InstrumentDeclaration> &declarations,
               const std::function<void()> &beforeStart = {})
    {
        for (const auto &s : declarations)
            ASSERT_TRUE(virt::AddInstrument(s));
        // The hook runs once the instruments exist but before startAdded, so EEPROM edits such as
        // cooled are what the program reads at start.
        if (beforeStart)
            beforeStart();
        startAdded();
        form = std::make_unique<core::TKR4107_HardwareF>();
        // Cleared after the form is built, so deviceCalls holds only what the dialog does from
        // here on.
        virt::ClearCallLog();
    }
    static void cooled(const QString &serial, float setpoint)
    {
        // An enabled TEC marks the detector as cooled. A listed cooled detector shows the set
        // point edit with this value, for example "-5.0".
        virt::Eeprom(serial)->TecEnable = 1;
        virt::Eeprom(serial)->TecSetpoint = setpoint;
    }

    // Setup, Hardware: act edits the open dialog, which closes with OK or Cancel.
    void open(const std::function<void(core::TKR4107_HardwareF &)> &act, int result = platform::mrOk)
    {
        // The step matches the dialog by its title, runs act on the shown form and closes it with
        // result. The assertion fails if Hardware1Click never opened the dialog.
        dialogs.then("Setup Hardware", [this, act](const platform::DialogRequest &) { act(*form); }, result);
        core::Hardware1Click();
        ASSERT_EQ(dialogs.unanswered(), 0u);
    }
    // Every row as "cell|cell|...", a check box shown as [x] or [ ] before its text.
    QStringList gridRows() const
    {
        const platform::Grid &g = *form->asgHardware;
        QStringList rows;
        for (int row = 0; row < g.rowCount(); ++row) {
            QStringList cells;
            for (int col = 0; col < g.colCount(); ++col) {
                // Grid cells are addressed column first, then row.
                QString text = g.cell(col, row);
                // A fixed role keeps its text beside the box, so such a cell reads "[ ]X" or "[
                // ]-".
                if (g.hasCheckBox(col, row))
                    text.prepend(core::CellChecked(g, col, row) ? "[x]" : "[ ]");
                cells << text;
            }
            rows << cells.join('|');
        }
        return rows;
    }
    // Messages shown (not the dialog itself).
    QStringList messages() const
    {
        QStringList out;
        for (const platform::DialogRequest &r : dialogs.requests())
            if (r.kind != platform::DialogKind::Modal)
                out << r.text;
        return out;
    }
    // Driver calls since the dialog was created, without the device count the dialog reads.
    static QStringList deviceCalls()
    {
        QStringList out;
        for (const QString &c : virt::CallLog())
            if (c != "QVX_GetNrOfDevices()")
                out << c;
        return out;
    }
    static QString call(const char *name, const QString &serial, const QString &args = {})
    {
        // For example, call("QVX_SetSyncMode", "NA", "0") gives "QVX_SetSyncMode(h,0)", where h is
        // NA's current handle. Without args there is no comma, as in "QVX_SetParameter(h)". The
        // handle is looked up when the string is built, so a handle that may change must be read
        // earlier.
        return QStringLiteral("%1(%2%3)").arg(QLatin1String(name)).arg(virt::Handle(serial)).arg(args.isEmpty() ? "" : "," + args);
    }

    // Created by start, used by open and the grid helpers, and released in TearDown.
    std::unique_ptr<core::TKR4107_HardwareF> form;
};

TEST_F(Hardware, ListsTheDevicesWithTheirRolesAndKeepsOneStoredMaster)
{
    auto b = device("HB", '1', core::DetectorHamS9840);
    b.coefficients = {300.0, 0.5, 0, 0, 0};
    // Both HA and HB are stored as masters, role '1'. HC's role '3' and HD's role '2' are shown as
    // the fixed texts "X" and "-".
    start({device("HA", '1'), b, device("HC", '3', core::DetectorTCD1304), device("HD", '2')},
          [] { cooled("HA", -5.0f); });
    // With prescan off, the TCD1304 radio group must show index 1.
    global.PrescanMode = false;

    QStringList rows;
    open([&](core::TKR4107_HardwareF &f) {
        rows = gridRows();
        // The grid height is (rows + 1) * 22 - 17. Here 5 rows, a header and four devices, give 6
        // * 22 - 17 = 115. The sync box, radio group and buttons are placed below that 115.
        EXPECT_EQ(f.asgHardware->height(), 6 * 22 - 17);
        // Widths as laid out for 5-pixel digits, more in a larger font; the buttons below the
        // radio group where it would stand in their way.
        EXPECT_GE(f.asgHardware->width(), 620);
        EXPECT_GE(f.btnOK->y(), 115 + 30);
        EXPECT_EQ(f.btnCancel->y(), f.btnOK->y());
        // Height is OK's top plus 90. With one device this gives 49 + 30 + 90 in the test further
        // down.
        EXPECT_EQ(f.height(), f.btnOK->y() + 90);
        EXPECT_GE(f.width(), 628);
        EXPECT_GE(f.width(), f.asgHardware->x() + f.asgHardware->width());
        EXPECT_EQ(f.chkSYNC->y(), 115 + 5);
        EXPECT_TRUE(f.chkSYNC->isVisible());
        EXPECT_FALSE(f.chkSYNC->isChecked());
        EXPECT_EQ(f.rdgToshiba->y(), 120);
        EXPECT_EQ(f.rdgToshiba->x() + f.rdgToshiba->width(), f.width() - 8) << "at the right edge";
        EXPECT_TRUE(f.rdgToshiba->isVisible()) << "a TCD1304 is listed";
        EXPECT_EQ(f.toshibaIndex(), 1) << "clear-buffer mode";
        EXPECT_TRUE(f.edtSetPoint->isVisible()) << "a cooled detector is listed";
        EXPECT_EQ(f.lblSetPoint->y(), 120 + 28);
        EXPECT_EQ(f.edtSetPoint->y(), 120 + 24);
        EXPECT_EQ(f.edtSetPoint->text(), "-5.0");
        EXPECT_FLOAT_EQ(f.ShownSetpoint, -5.0f);
        // Edits the Cancel throws away.
        f.asgHardware->setCell(4, 1, "Renamed");
        f.asgHardware->setCheckBoxState(5, 2, false);
    }, platform::mrCancel);

    EXPECT_EQ(rows, (QStringList{
                        "Serial Number|Detector|Nr Of Pixels|Full Range [nm]|Name|Activated|MasterSync ",
                        "HA|Sony-ILX554|2048|195.0 to 1074.2|Bench HA|[x]|[x]",
                        "HB|HamS9840-2048x14|2048|300.0 to 1170.0|Bench HB|[x]|[ ]",
                        "HC|TCD1304|3648|195.0 to 1036.8|Bench HC|[x]|X",
                        "HD|Sony-ILX554|2048|195.0 to 1074.2|Bench HD|[x]|-",
                    }));
    // The demotion happens when the dialog opens, so it survives Cancel, while the grid edits do
    // not.
    EXPECT_EQ(global.SyncRoles[1], core::RoleSlave) << "the second stored master became a slave";
    EXPECT_EQ(global.SyncRoles[0], core::RoleMaster);
    // Cancel: only the opening's own change stays.
    EXPECT_EQ(deviceCalls(), QStringList{});
    EXPECT_EQ(global.ChannelNames[0], "Bench HA");
    EXPECT_EQ(global.ChannelActive[1], 1);
}

TEST_F(Hardware, OneDeviceHasNoMasterSyncColumnAndEndsSyncMode)
{
    // One device: the grid has no MasterSync column, and every sync, TCD1304 and set point control
    // is hidden.
    start({device("SOLO")});
    global.SyncMode = true;
    QStringList rows;
    open([&](core::TKR4107_HardwareF &f) {
        rows = gridRows();
        EXPECT_FALSE(f.chkSYNC->isVisible());
        EXPECT_FALSE(f.rdgToshiba->isVisible());
        EXPECT_FALSE(f.edtSetPoint->isVisible());
        EXPECT_FALSE(f.lblSetPoint->isVisible());
        // Two rows: (2 + 1) * 22 - 17 = 49.
        EXPECT_EQ(f.asgHardware->height(), 3 * 22 - 17);
        EXPECT_GE(f.asgHardware->width(), 561);
        EXPECT_GE(f.width(), 570);
        EXPECT_EQ(f.height(), 49 + 30 + 90);
    }, platform::mrCancel);
    EXPECT_EQ(rows, (QStringList{"Serial Number|Detector|Nr Of Pixels|Full Range [nm]|Name|Activated",
                                 "SOLO|Sony-ILX554|2048|195.0 to 1074.2|Bench SOLO|[x]"}));
    // Opening with a single device switches sync mode off, and Cancel does not restore it.
    EXPECT_FALSE(global.SyncMode) << "set by opening, kept by Cancel";
}

TEST_F(Hardware, MasterSyncBoxesActLikeRadioButtonsAndFixedRolesCannotBeEdited)
{
    start({device("RA", '1'), device("RB"), device("RC", '3'), device("RD", '2')});
    open([&](core::TKR4107_HardwareF &f) {
        bool canEdit = true;
        // asgHardwareCanEditCell takes the row first and then the column, unlike setCell and cell.
        // Rows 3 and 4 hold the fixed roles '3' and '2'.
        f.asgHardwareCanEditCell(3, 6, canEdit);
        EXPECT_FALSE(canEdit) << "X";
        f.asgHardwareCanEditCell(4, 6, canEdit = true);
        EXPECT_FALSE(canEdit) << "-";
        f.asgHardwareCanEditCell(1, 4, canEdit = true);
        EXPECT_TRUE(canEdit) << "a name";

        // Checking RB's box clears RA's, so at most one box is checked, as with radio buttons.
        clickMaster(f, 2);
        EXPECT_EQ(gridRows()[1].section('|', 6), "[ ]");
        EXPECT_EQ(gridRows()[2].section('|', 6), "[x]");
        EXPECT_EQ(gridRows()[3].section('|', 6), "[ ]X") << "a box beside the fixed role's text";
        EXPECT_EQ(gridRows()[4].section('|', 6), "[ ]-");
        // The second click asks to uncheck the box, but the handler keeps it checked, so a master
        // can only be changed by choosing another row.
        clickMaster(f, 2);
        EXPECT_EQ(gridRows()[2].section('|', 6), "[x]") << "the checked box stays checked";
    }, platform::mrCancel);
}

TEST_F(Hardware, OkRenamesSetsTheDetectorModeAndReconfiguresOnlyOnAChange)
{
    start({device("NA"), device("NB", '0', core::DetectorTCD1304), device("NC")});
    global.PrescanMode = false;
    // A caption marker shows whether OK rebuilt the main window: it stays unless a reconfiguration
    // rewrites it.
    MainUi().setCaption("Form1", "marker");

    // An OK with no edits still sends sync mode 0 to every device in grid order, but no prescan
    // call.
    open([](core::TKR4107_HardwareF &) {});
    EXPECT_EQ(deviceCalls(), (QStringList{call("QVX_SetSyncMode", "NA", "0"), call("QVX_SetSyncMode", "NB", "0"),
                                          call("QVX_SetSyncMode", "NC", "0")}));
    EXPECT_EQ(MainUi().caption("Form1"), "marker") << "nothing changed: no reconfiguration";

    virt::ClearCallLog();
    const QString longName(70, 'n');
    open([&](core::TKR4107_HardwareF &f) {
        f.asgHardware->setCell(4, 1, "Left arm");
        // Seventy characters are cut to the 63 kept in the device configuration and in the channel
        // name.
        f.asgHardware->setCell(4, 3, longName);
        // Index 0 turns prescan on. Only the TCD1304 device, NB, gets the call, and it comes
        // before the sync calls.
        f.setToshibaIndex(0);
    });
    EXPECT_EQ(deviceCalls(), (QStringList{call("QVX_SetPrescanMode", "NB", "1"), call("QVX_SetSyncMode", "NA", "0"),
                                          call("QVX_SetSyncMode", "NB", "0"), call("QVX_SetSyncMode", "NC", "0")}));
    EXPECT_TRUE(global.PrescanMode);
    EXPECT_TRUE(virt::PrescanMode("NB"));
    EXPECT_EQ(global.ChannelNames[0], "Left arm");
    EXPECT_EQ(MainUi().panelText("StatusBarMaster", 0), "Left arm");
    EXPECT_EQ(core::FixedText(global.DeviceConfigs[2].FriendlyName), QString(63, 'n'));
    EXPECT_EQ(global.ChannelNames[2], QString(63, 'n'));
    EXPECT_NE(MainUi().caption("Form1"), "marker") << "a name changed: the window is reconfigured";
    // OK updates the stored configuration only. The EEPROM gets the new names when
    // SaveDeviceSettings runs.
    EXPECT_EQ(core::FixedText(virt::Eeprom("NA")->FriendlyName), "Bench NA") << "the device learns it at close";

    core::SaveDeviceSettings();
    EXPECT_EQ(core::FixedText(virt::Eeprom("NA")->FriendlyName), "Left arm");
    EXPECT_EQ(core::FixedText(virt::Eeprom("NC")->FriendlyName), QString(63, 'n'));

    virt::ClearCallLog();
    // Switching back to index 1 sends prescan 0 to NB first.
    open([](core::TKR4107_HardwareF &f) { f.setToshibaIndex(1); });
    EXPECT_EQ(deviceCalls().first(), call("QVX_SetPrescanMode", "NB", "0"));
    EXPECT_FALSE(global.PrescanMode);
}

// The set point goes only to active channels whose configuration was read from the device. OK
// refuses a text that is no number a float holds, and limits one below -25 degrees to -25, told
// once: the dialog stays open on the end in use, which the next OK sends.
TEST_F(Hardware, SetPointIsSentWhenItChangedAndLimitedBelowMinus25)
{
    // Only TA is cooled, and all four set points start at 0.0. TB's unread configuration and TC's
    // inactive channel leave TA and TD as the only receivers.
    start({device("TA"), device("TB"), device("TC"), device("TD")}, [] { cooled("TA", 0.0f); });
    global.DeviceConfigRead[1] = false;   // read nothing from TB
    global.ChannelActive[2] = 0;          // TC stays inactive
    struct Case {
        const char *typed;
        QStringList sent;     // devices that receive the set point
        float stored;         // TA's set point afterwards
        QStringList messages;
        int again = platform::mrNone;  // the answer when the dialog stays open
        bool fail = false;    // TD refuses the configuration
    };
    const QStringList none;
    const QString limited = "Minimum Setpoint limited to -25 degr. C";
    // "0.04" counts as unchanged from the shown 0.0 and sends nothing, while "-0.06" is sent.
    // "-25.005" and "-30" are limited to -25 with one message, and the reopened dialog shows
    // "-25.0", which the second OK sends. "12" is stored even though TD fails. "warm" and "1e39"
    // are refused, and the dialog keeps the typed text until Cancel.
    const Case cases[] = {
        {"0.04", none, 0.0f, none},
        {"-0.06", {"TA", "TD"}, -0.06f, none},
        {"-25", {"TA", "TD"}, -25.0f, none},
        {"-25.005", {"TA", "TD"}, -25.0f, {limited}, platform::mrOk},
        {"-30", {"TA", "TD"}, -25.0f, {limited}, platform::mrOk},
        {"12", {"TA", "TD"}, 12.0f, {"Setting new Setpoint failed"}, platform::mrNone, true},
        {"warm", none, 0.0f, {"warm is not a valid value (-25.000 to 3.4E+38)."}, platform::mrCancel},
        {"1e39", none, 0.0f, {"1e39 is not a valid value (-25.000 to 3.4E+38)."}, platform::mrCancel},
    };
    for (const Case &c : cases) {
        // Earlier cases store their set points, so every case starts again from 0.0, which the
        // first step checks is shown.
        for (int ch = 0; ch < 4; ++ch)
            global.DeviceConfigs[ch].TecSetpoint = 0.0f;
        if (c.fail)
            virt::InjectFault({"QVX_SetParameter", platform::QVX_ERR_COMMUNICATION, 1, "TD"});
        virt::ClearCallLog();
        dialogs.clear();
        QString shownAgain;
        dialogs.then("Setup Hardware", [&](const platform::DialogRequest &) {
            EXPECT_EQ(form->edtSetPoint->text(), "0.0");
            form->edtSetPoint->setText(c.typed);
        });
        // The limit message needs its own scripted answer before the dialog comes back.
        if (c.messages.value(0) == limited)
            dialogs.answer(limited);
        // A second dialog step is only scripted when OK leaves the dialog open. It records the
        // text shown and closes with the case's answer.
        if (c.again != platform::mrNone)
            dialogs.then("Setup Hardware", [&](const platform::DialogRequest &) { shownAgain = form->edtSetPoint->text(); },
                         c.again);
        core::Hardware1Click();
        ASSERT_EQ(dialogs.unanswered(), 0u) << c.typed;
        QStringList sent;
        for (const char *serial : {"TA", "TB", "TC", "TD"})
            if (deviceCalls().contains(call("QVX_SetParameter", serial)))
                sent << serial;
        EXPECT_EQ(sent, c.sent) << c.typed;
        EXPECT_FLOAT_EQ(global.DeviceConfigs[0].TecSetpoint, c.stored) << c.typed;
        EXPECT_FLOAT_EQ(global.DeviceConfigs[1].TecSetpoint, 0.0f) << c.typed;
        EXPECT_FLOAT_EQ(global.DeviceConfigs[2].TecSetpoint, 0.0f) << c.typed;
        EXPECT_EQ(messages(), c.messages) << c.typed;
        if (c.again == platform::mrOk) {
            EXPECT_EQ(shownAgain, "-25.0") << c.typed << ": the end in use";
        } else if (c.again == platform::mrCancel) {
            EXPECT_EQ(shownAgain, QString(c.typed)) << "the dialog stays on the value typed";
        }
        // The EEPROM is only checked when the value was sent without a fault.
        if (!c.sent.isEmpty() && !c.fail) {
            EXPECT_FLOAT_EQ(virt::Eeprom("TA")->TecSetpoint, c.stored) << c.typed;
        }
    }
}

TEST_F(Hardware, ActivationAndSyncRolesGoToTheDevicesInOrder)
{
    start({device("SA"), device("SB"), device("SC")});
    // Panel 9 of each status bar gets a marker. An OK clears it on active channels only.
    for (int ch = 0; ch < 3; ++ch)
        MainUi().setPanelText(core::StatusBarName(ch), 9, "old");
    // SC's handle is taken before the OK, because deactivation can change the handle that call()
    // would look up later.
    const int32_t oldC = virt::Handle("SC");

    // SC deactivated, SB the master of a synchronised SA.
    open([&](core::TKR4107_HardwareF &f) {
        // Row 3 is SC: deactivated.
        f.asgHardware->setCheckBoxState(5, 3, false);
        f.chkSYNC->setChecked(true);
        clickMaster(f, 2);
    });
    // Only the master, SB, is told to sync. The slave SA gets hardware triggering from the sync
    // source, while SB keeps software triggering from the external source.
    EXPECT_EQ(deviceCalls(), (QStringList{QStringLiteral("QVX_Deactivate(%1)").arg(oldC), call("QVX_SetSyncMode", "SB", "1")}));
    EXPECT_TRUE(global.SyncMode);
    EXPECT_EQ(global.SyncMaster, 1);
    EXPECT_EQ(global.ChannelActive[2], 0);
    EXPECT_EQ(global.MeasConfigs[0].TriggerMode, core::TriggerHardware);
    EXPECT_EQ(global.MeasConfigs[0].TriggerSource, core::SourceSync);
    EXPECT_EQ(global.MeasConfigs[1].TriggerMode, core::TriggerSoftware);
    EXPECT_EQ(global.MeasConfigs[1].TriggerSource, core::SourceExternal);
    EXPECT_EQ(global.SyncRoles[1], core::RoleMaster);
    EXPECT_EQ(global.SecureBlocks[1].SyncRole, '1');
    EXPECT_EQ(global.SecureBlocks[0].SyncRole, '0');
    // The global copy of the protected block takes the new role, while the device's own block
    // keeps '0'.
    EXPECT_EQ(virt::Secure("SB")->SyncRole, '0') << "the protected block changes in memory only";
    EXPECT_EQ(MainUi().panelText("StatusBarMaster", 9), "");
    EXPECT_EQ(MainUi().panelText("StatusBarSlave1", 9), "");
    EXPECT_EQ(MainUi().panelText("StatusBarSlave2", 9), "old") << "inactive";

    // SC back: activated with the 16-bit ADC, a slave of SB.
    virt::ClearCallLog();
    open([](core::TKR4107_HardwareF &f) { f.asgHardware->setCheckBoxState(5, 3, true); });
    // Reactivation reports the serial, switches on the 16-bit ADC and then re-sends sync to the
    // master. The new handle is stored for channel 2, which joins as a sync slave.
    EXPECT_EQ(deviceCalls(), (QStringList{"QVX_Activate(SC)", call("QVX_UseHighResAdc", "SC", "1"),
                                          call("QVX_SetSyncMode", "SB", "1")}));
    EXPECT_EQ(global.DeviceHandles[2], virt::Handle("SC"));
    EXPECT_EQ(global.ChannelActive[2], 1);
    EXPECT_EQ(global.MeasConfigs[2].TriggerSource, core::SourceSync);

    // Only SB left: it measures on its own, while the sync box stays checked.
    virt::ClearCallLog();
    // Both handles are taken before they can change on deactivation.
    const int32_t a = virt::Handle("SA"), c = virt::Handle("SC");
    open([](core::TKR4107_HardwareF &f) {
        f.asgHardware->setCheckBoxState(5, 1, false);
        f.asgHardware->setCheckBoxState(5, 3, false);
    });
    EXPECT_EQ(deviceCalls(), (QStringList{QStringLiteral("QVX_Deactivate(%1)").arg(a), QStringLiteral("QVX_Deactivate(%1)").arg(c),
                                          call("QVX_SetSyncMode", "SB", "1"), call("QVX_SetSyncMode", "SB", "0")}));
    EXPECT_TRUE(global.SyncMode);
    EXPECT_EQ(global.MeasConfigs[1].TriggerMode, core::TriggerSoftware);
    EXPECT_EQ(global.MeasConfigs[1].TriggerSource, core::SourceExternal);
    EXPECT_FALSE(virt::SyncMaster("SB"));
}

TEST_F(Hardware, FailedActivationKeepsTheChannelInactiveAndSaysSo)
{
    start({device("FA"), device("FB")});
    open([](core::TKR4107_HardwareF &f) { f.asgHardware->setCheckBoxState(5, 2, false); });
    ASSERT_EQ(global.ChannelActive[1], 0);

    // Every QVX_Activate call on FB fails from now on.
    virt::InjectFault({"QVX_Activate", 0, virt::Always, "FB"});
    virt::ClearCallLog();
    dialogs.clear();
    MainUi().setCaption("Form1", "marker");
    open([](core::TKR4107_HardwareF &f) { f.asgHardware->setCheckBoxState(5, 2, true); });
    // The message names the device by its friendly name.
    EXPECT_EQ(messages(), QStringList{"error device Bench FB in QVX_Activate, code 1000"});
    EXPECT_EQ(global.ChannelActive[1], 0);
    EXPECT_EQ(global.DeviceHandles[1], core::NoDevice);
    // Sync off, and again for the one active channel left.
    EXPECT_EQ(deviceCalls(), (QStringList{"QVX_Activate(FB)", call("QVX_SetSyncMode", "FA", "0"), call("QVX_SetSyncMode", "FA", "0")}))
        << "no ADC switch for a device that is not there";
    EXPECT_EQ(MainUi().caption("Form1"), "marker");
}

// Sync choices that would leave the slaves waiting for a master that never scans.
TEST_F(Hardware, RefusesSyncWithoutExactlyOneActiveMaster)
{
    // Each case starts with all three channels active, no roles and sync off, then applies its own
    // setup before opening the dialog.
    start({device("YA"), device("YB"), device("YC")});
    const QString none = "Synchronized scans need an activated MasterSync spectrometer";
    const QString two = "Synchronized scans allow only one activated MasterSync spectrometer";
    struct Case {
        const char *what;
        std::function<void()> before;
        std::function<void(core::TKR4107_HardwareF &)> act;
        QString message;
    };
    const Case cases[] = {
        {"master deactivated in the same OK", [] {},
         [](core::TKR4107_HardwareF &f) {
             clickMaster(f, 1);
             f.asgHardware->setCheckBoxState(5, 1, false);
         },
         none},
        {"master on an inactive row", [] { global.ChannelActive[0] = 0; },
         [](core::TKR4107_HardwareF &f) { clickMaster(f, 1); }, none},
        {"no master at all", [] {}, [](core::TKR4107_HardwareF &) {}, none},
        {"fixed master beside a checked box", [] { global.SyncRoles[2] = core::RoleFixedMaster; },
         [](core::TKR4107_HardwareF &f) { clickMaster(f, 1); }, two},
    };
    for (const Case &c : cases) {
        global.ChannelActive = {1, 1, 1};
        global.SyncRoles = {};
        global.SyncMode = false;
        c.before();
        const auto activeBefore = global.ChannelActive;
        const auto rolesBefore = global.SyncRoles;
        virt::ClearCallLog();
        dialogs.clear();
        bool stayedOpen = false;
        open([&](core::TKR4107_HardwareF &f) {
            f.chkSYNC->setChecked(true);
            c.act(f);
            // OK is pressed inside the step. The refusal keeps the form visible, and the step's
            // own answer closes it afterwards.
            f.btnOK->click();
            stayedOpen = f.isVisible();
        });
        EXPECT_TRUE(stayedOpen) << c.what;
        // The same text appears twice: once from the OK button and once from the apply step.
        EXPECT_EQ(messages(), (QStringList{c.message, c.message})) << c.what << ": OK button, then the apply step";
        // A refused setup sends nothing to any device and leaves activation, roles and sync mode
        // as they were.
        EXPECT_EQ(deviceCalls(), QStringList{}) << c.what;
        EXPECT_EQ(global.ChannelActive, activeBefore) << c.what;
        EXPECT_EQ(global.SyncRoles, rolesBefore) << c.what;
        EXPECT_FALSE(global.SyncMode) << c.what;
    }
}

TEST_F(Hardware, DeviceChangeRefillsTheOpenDialog)
{
    start({device("DA"), device("DB")});
    // The form is shown without the modal script, so device events reach it while it is open.
    form->show();
    // Three rows: the header plus DA and DB.
    ASSERT_EQ(form->asgHardware->rowCount(), 3);
    // DC is declared but not present until it is plugged in.
    ASSERT_TRUE(virt::AddInstrument(device("DC"), false));
    ASSERT_TRUE(virt::Plug("DC"));
    // Advancing the clock by 5000 and processing events lets the device change reach the dialog,
    // which rebuilds its grid with DC in the new last row.
    clock.advance(5000);
    QCoreApplication::processEvents();
    EXPECT_EQ(form->asgHardware->rowCount(), 4);
    EXPECT_EQ(form->asgHardware->cell(0, 3), "DC");
    form->hide();
}

} // namespace hardware_test
