/*
 * Checks how the special modes join the main program: registering them puts their forms in the
 * form list once each and in a fixed relative order. A full program run installs the FOS and LIBS
 * hooks and creates the mode forms, and closing the main window frees them again. The fibre switch
 * and voltage alarm menu commands are driven through their click handlers, which show or hide
 * their windows, write their settings files and switch the main window's dark and reference
 * controls. DeviceFixture supplies the virtual instruments, the scratch directory and the scripted
 * dialog answers.
 */
#include "core/device/TfrmSelectPort.h"
#include "device_fixture.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/launchers.h"
#include "mainwindow/window/mainblock.h"
#include "modes/TFOSChartF.h"
#include "modes/TFOSSettingsF.h"
#include "modes/TVoltageAlarmForm.h"
#include "modes/TfrmLIBSProgress.h"
#include "modes/modesapplication.h"
#include "platform/winmsg.h"

#include "state/kit/textfile.h"

#include <QFile>
#include <QTimer>

namespace modesapplication_test {

using core::hooks;
using core::MainUi;

class ModesApplication : public testsupport::DeviceFixture {};

TEST_F(ModesApplication, ItsFormsTakeTheirPlacesInTheFormList)
{
    modes::RegisterModes();
    // The second call must add nothing. removeDuplicates returns how many entries it dropped, so 0
    // means each class name appears once.
    modes::RegisterModes();  // once is enough
    QStringList names;
    for (const mainwindow::FormEntry &form : mainwindow::FormList())
        names << form.className;
    EXPECT_EQ(names.removeDuplicates(), 0);
    const QStringList order{"TCloseQuintelleF", "TFOSChartF", "TFOSSettingsF", "TsatdetectF",
                            "TfrmExtTrig",      "TfrmLIBSProgress", "TStoreToRamF",
                            "TVoltageAlarmForm", "TfrmMerge"};
    // Only neighbouring pairs are compared, which fixes the whole order; the streamed name tells
    // which form came too early.
    for (int i = 1; i < order.size(); ++i)
        EXPECT_LT(names.indexOf(order[i - 1]), names.indexOf(order[i])) << order[i].toStdString();
}

TEST_F(ModesApplication, TheProgramRunsWithItsHooksAndEntryUntilTheFormsAreFreed)
{
    modes::RegisterModes();
    // The port selection dialog shown during startup is answered by picking item 2.
    dialogs.then("frmSelectPort", [](const platform::DialogRequest &) { core::frmSelectPort->setItemIndex(2); });
    // Once the message loop runs (or after two seconds) the main window is closed.
    bool hooked = false;
    int ticks = 0;
    QTimer poster;
    QObject::connect(&poster, &QTimer::timeout, [&] {
        // Waits for a shown main window and a set FOS scan hook. The tick counter advances only
        // while that hook is missing, so after 400 ticks of 5 ms the check runs anyway and records
        // the result.
        if (!mainwindow::Form1 || !mainwindow::Form1->isVisible() || (!hooks.ProcessFosScan && ++ticks < 400))
            return;
        hooked = hooks.ProcessLibsScan && hooks.ProcessLibsMergeGroup && hooks.LibsDelay &&
                 hooks.SetFosMeasurementParams && hooks.ProcessFosScan && modes::FOSChartF && modes::FOSSettingsF &&
                 modes::frmLIBSProgress && mainwindow::Form1->entries().modes;
        poster.stop();
        // A posted close lets RunProgram leave its message loop and free the forms, which the last
        // two expectations rely on.
        platform::PostMessage(mainwindow::Form1, platform::WM_CLOSE, 0, 0);
    });
    poster.start(5);
    EXPECT_EQ(mainwindow::RunProgram(), 0);
    EXPECT_TRUE(hooked);
    EXPECT_FALSE(hooks.ProcessFosScan) << "gone with the forms";
    EXPECT_EQ(modes::FOSChartF, nullptr);
}

TEST_F(ModesApplication, CommandsNotBuiltYetLeaveTheirMenuItemsUnchecked)
{
    modes::SpecialModesEntry entry;
    mainwindow::ApplicationEntries entries;
    entries.modes = &entry;
    modes::TFOSChartF chart;
    chart.show();

    // With no device started, the click leaves the item unchecked and the chart as it was.
    mainwindow::byTrevaloINLINEUVVIS1Click(entries);
    EXPECT_FALSE(MainUi().checked("byTrevaloINLINEUVVIS1"));
    EXPECT_TRUE(chart.isVisible());
    // Checked by hand, so the next click takes the unchecked branch.
    MainUi().setChecked("byTrevaloINLINEUVVIS1", true);
    mainwindow::byTrevaloINLINEUVVIS1Click(entries);
    EXPECT_FALSE(chart.isVisible()) << "unchecked: the switch window hides";
}

TEST_F(ModesApplication, TheFibreSwitchAndTheBatteryMonitoringThroughTheirMenuItems)
{
    detect({instrument("MA")});
    StartUp();
    modes::SpecialModesEntry entry;
    mainwindow::ApplicationEntries entries;
    entries.modes = &entry;
    modes::TFOSSettingsF settings;
    modes::TFOSChartF chart;
    modes::TVoltageAlarmForm alarm;

    // Checked: the settings dialog, whose OK with a dark, a FOS dark and a FOS reference starts
    // the switching; unchecked: the switch window hides.
    core::global.DarkSaved[0] = core::global.FosDarkSaved = core::global.FosReferenceSaved = true;
    // Queues an OK answer for the settings dialog that the first click opens.
    dialogs.answer("FOSSettingsF");
    mainwindow::byTrevaloINLINEUVVIS1Click(entries);
    EXPECT_TRUE(MainUi().checked("byTrevaloINLINEUVVIS1"));
    EXPECT_TRUE(chart.isVisible());
    EXPECT_TRUE(QFile::exists(dir.file("FOS.ini")));
    // Output 7 of MA reads 0 once switching has started.
    EXPECT_EQ(platform::virt::DigitalOutput("MA", 7), 0);
    EXPECT_FALSE(MainUi().enabled("darkbtn"));
    mainwindow::byTrevaloINLINEUVVIS1Click(entries);
    EXPECT_FALSE(MainUi().checked("byTrevaloINLINEUVVIS1"));
    EXPECT_FALSE(chart.isVisible());
    EXPECT_TRUE(MainUi().enabled("darkbtn") && MainUi().enabled("refbtn") && MainUi().enabled("Dark1") &&
                MainUi().enabled("Reference1"))
        << "the dark and reference commands back";

    mainwindow::VoltageAlarmMenuClick(entries);
    EXPECT_TRUE(alarm.isVisible());
    // The alarm form wrote a single line for the MA instrument.
    EXPECT_EQ(kit::ReadTextLines(dir.file("VoltageAlarm.ini")), QStringList{"MA 0 94.17 90.00"});
    // Every queued answer was used.
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

} // namespace modesapplication_test
