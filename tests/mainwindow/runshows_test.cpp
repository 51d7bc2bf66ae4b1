// The whole program: once a run ends, or another begins, the main window shows what is in force:
// the status bars the integration time and averages the channels measure with, the commands
// greyed for a run usable again, no channel waiting for a trigger.
#include "core/acquisition/TfrmExtTrig.h"
#include "history/THisdrawForm.h"
#include "history/historyapplication.h"
#include "history/historydefinitions.h"
#include "history_integral.h"
#include "mainwindow/window/TForm1.h"
#include "platform/grid.h"
#include "program_fixture.h"
#include "settle.h"
#include "state/uinames.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <functional>

namespace runshows_test {

using core::global;
using core::MainUi;
using mainwindow::Form1;
namespace virt = platform::virt;

// Two instruments in the real main window with the history application; "to All" ticked.
class RunShows : public testsupport::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        history::RegisterHistory();
        for (const char *serial : {"EA", "EB"})
            ASSERT_TRUE(virt::AddInstrument(instrument(serial)));
        mainwindow::CreateForms();
        ASSERT_NE(Form1, nullptr);
        Form1->show();
        ASSERT_TRUE(MainUi().checked(ui::chkAll));
        testsupport::SetOneIntegralFunction();
        global.HistorySave = 0;
        global.HistoryOutputFile = dir.file("History.dat");
        history::SaveHistorySettings();
    }
    static void run(const char *handler)
    {
        platform::RunHandler([h = QString::fromLatin1(handler)] { Form1->runHandler(h); });
    }
    // Typed as a user types: the text selected, the new one typed over it, Enter.
    static void typeInto(QLineEdit *edit, const QString &text)
    {
        QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    }
    static std::string panel(int ch, int index)
    {
        return MainUi().panelText(core::StatusBarName(ch), index).toStdString();
    }
    // Both bars' integration time and averages, once the frames asked for are drawn.
    static std::string settingsShown()
    {
        testsupport::SettleFrames();
        return panel(0, 6) + " x " + panel(0, 7) + " | " + panel(1, 6) + " x " + panel(1, 7);
    }
    static history::THisdrawForm &series() { return *history::HisdrawForm; }
    // External Trigger Setting with the first channel's trigger enabled, OK.
    void triggerFirstChannel()
    {
        dialogs.then("External Trigger Setting", [](const platform::DialogRequest &) {
            platform::Grid &grid = *core::frmExtTrig->asgSetExtTrig;
            grid.setCheckBoxState(core::TfrmExtTrig::ColEnable, 1, true);
            grid.setCheckBoxState(core::TfrmExtTrig::ColEnable, 2, false);
        });
        run("ExternalTriggerSetting1Click");
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
};

// Measuring at 10 ms x 1, 30 ms x 2 is typed; the scan under way still shows 10 ms x 1. Each way
// of ending that run, or beginning the next, leaves the bars naming 30 ms x 2, which the
// channels measure with from then on.
TEST_F(RunShows, TheStatusBarsNameTheSettingsInForceWhenARunEndsOrBegins)
{
    const std::string inForce = "Inttime: 30.00 ms x Averages: 2 | Inttime: 30.00 ms x Averages: 2";
    struct Case {
        const char *what;
        std::function<void()> command;
    };
    const Case cases[] = {
        {"a Stop given by another window", [] { core::CallHook(core::hooks.StartStopbuttonClick); }},
        {"External Trigger Setting, OK", [this] { triggerFirstChannel(); }},
        {"a series started and left by Exit",
         [] {
             run("StartMeasuring1Click");
             ASSERT_TRUE(series().isVisible());
             pass(100);
             series().Exitbtn->click();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        run("StartStopbuttonClick");
        pass(40);
        typeInto(Form1->EditIntTime, "30");
        typeInto(Form1->editAverage, "2");
        pass(12);
        ASSERT_EQ(settingsShown(), "Inttime: 10.00 ms x Averages: 1 | Inttime: 10.00 ms x Averages: 1")
            << "the last scan's";
        c.command();
        EXPECT_EQ(settingsShown(), inForce);
        pass(100);
        EXPECT_EQ(settingsShown(), inForce);
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

// A series started while measuring, and one started while the first channel waits for its
// trigger: while it runs, the commands greyed for a measurement stay greyed; after its Exit they
// are usable, and no channel says it waits for a trigger.
TEST_F(RunShows, AfterASeriesTheCommandsAreUsableAndNoChannelWaitsForATrigger)
{
    const QString commands[] = {ui::Chanbtn, ui::Channel1, ui::Hardware1, ui::SaveParameters1, ui::Muxhard};
    for (const bool triggered : {false, true}) {
        SCOPED_TRACE(triggered ? "waiting for a trigger" : "measuring");
        TearDown();
        SetUp();
        if (triggered) {
            triggerFirstChannel();
            ASSERT_EQ(panel(0, core::TriggerPanel), "Waiting for ext. trigger");
        } else {
            run("StartStopbuttonClick");
        }
        pass(40);
        run("StartMeasuring1Click");
        ASSERT_TRUE(series().isVisible());
        pass(100);
        if (triggered) {
            ASSERT_TRUE(virt::FireTrigger("EA"));
            pass(100);
        }
        for (const QString &command : commands)
            EXPECT_FALSE(MainUi().enabled(command)) << command.toStdString() << " during the series";
        series().Exitbtn->click();
        pass(40);
        testsupport::SettleFrames();
        EXPECT_EQ(MainUi().caption(ui::StartStopbutton), "Start");
        for (const QString &command : commands)
            EXPECT_TRUE(MainUi().enabled(command)) << command.toStdString() << " after the series";
        EXPECT_EQ(panel(0, core::TriggerPanel), triggered ? "ext. trigger mode" : "");
        EXPECT_EQ(panel(1, core::TriggerPanel), "");
    }
}

} // namespace runshows_test
