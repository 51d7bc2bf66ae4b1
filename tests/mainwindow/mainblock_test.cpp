#include "core/device/TWelcomeF.h"
#include "core/device/TfrmSelectPort.h"
#include "desktop_recorder.h"
#include "device_fixture.h"
#include "mainwindow/TForm1.h"
#include "mainwindow/mainblock.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "platform/winmsg.h"
#include "platform/workbook/workbook.h"
#include "scripted_dialogs.h"
#include "state/global.h"
#include "state/windowmodel.h"
#include "temp_workdir.h"

#include <QFile>
#include <QLabel>
#include <QTimer>
#include <gtest/gtest.h>

using namespace mainwindow;
namespace virt = platform::virt;

class MainBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        virt::Reset();
        core::global = core::Global{};
        testsupport::ResetWindowModel();
    }
    void TearDown() override
    {
        virt::Reset();
        core::global = core::Global{};
        testsupport::ResetWindowModel();
    }

    // Answers the Select Port dialog with one of its options.
    void choose(int option)
    {
        dialogs.then("frmSelectPort", [option](const platform::DialogRequest &) {
            core::frmSelectPort->setItemIndex(option);
        });
    }

    // Closes the main window through the message seam once it runs.
    void closeWhenRunning()
    {
        QObject::connect(&poster, &QTimer::timeout, [] {
            if (Form1 && Form1->isVisible())
                platform::PostMessage(Form1, platform::WM_CLOSE, 0, 0);
        });
        poster.start(5);
    }

    testsupport::TempWorkDir dir;
    platform::DrivenClock clock;
    testsupport::ScriptedDialogs dialogs;
    QTimer poster;
};

TEST_F(MainBlock, CreatesTheMainWindowFirst)
{
    const auto forms = FormList();
    ASSERT_FALSE(forms.empty());
    EXPECT_EQ(forms.front().className, "TForm1");
    QStringList names;
    for (const auto &f : forms)
        names << f.className;
    EXPECT_EQ(names.removeDuplicates(), 0);
    EXPECT_LT(names.indexOf("TfrmSelectPort"), names.indexOf("TfrmExtTrig"))
        << "the port dialog exists when the reconnection loop runs";
}

TEST_F(MainBlock, RunsInSimulationUntilTheMainWindowReceivesWMClose)
{
    choose(2);
    closeWhenRunning();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Form1, nullptr) << "forms are freed at the end";
    EXPECT_EQ(core::global.NrOfChannels, 1);
    EXPECT_EQ(core::global.ChannelActive[0], 1);
    EXPECT_TRUE(core::global.ProgramClosing);
    EXPECT_TRUE(core::global.ScopeData.empty()) << "the spectrum arrays are freed at close";
}

TEST_F(MainBlock, AWorkbookNotYetHandedOverIsWrittenAtExit)
{
    testsupport::DesktopRecorder desktop;
    platform::xl::Application &spreadsheet = platform::xl::AttachOrStart();
    spreadsheet.Reset();
    spreadsheet.SetOutputDirectory(dir.path());
    spreadsheet.AddWorkbook().Sheet(1).Cells(1, 1).SetValue(QStringLiteral("logged"));
    choose(2);
    closeWhenRunning();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(desktop.opened(), QStringList{dir.file("Book1.xlsx")});
    EXPECT_EQ(spreadsheet.OpenWorkbook(dir.file("Book1.xlsx")).Sheet(1).Value(1, 1).Text, "logged");
    spreadsheet.Reset();
}

TEST_F(MainBlock, WithAnInstrumentNoReconnectionDialogIsShown)
{
    virt::InstrumentSpec instrument;
    instrument.serial = "RUN1";
    instrument.name = "Bench";
    ASSERT_TRUE(virt::AddInstrument(instrument));
    closeWhenRunning();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_FALSE(core::global.SimulationMode);
    EXPECT_TRUE(QFile::exists(dir.file("RUN1.ini"))) << "settings saved at close";
    EXPECT_EQ(virt::CallLog().last(), "QVX_Done()");
}

TEST_F(MainBlock, ChoosingCloseDuringCreationEndsWithoutRunningTheLoop)
{
    choose(3);
    QElapsedTimer wall;
    wall.start();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_LT(wall.elapsed(), 5000);
    EXPECT_TRUE(core::global.SimulationMode);
}

TEST(Splash, AnnouncesTheStart)
{
    QWidget owner;
    auto *splash = new core::TWelcomeF(&owner);
    EXPECT_FALSE(splash->Label(1)->isVisibleTo(splash));
    splash->show();
    EXPECT_EQ(splash->Label(1)->text(), "Starting Quintelle 7.5.0...");
    EXPECT_TRUE(splash->Label(1)->isVisibleTo(splash));
    EXPECT_EQ(splash->size(), QSize(449, 566));
    splash->close();
}
