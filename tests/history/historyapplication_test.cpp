#include "core/device/TfrmSelectPort.h"
#include "device_fixture.h"
#include "history/historyapplication.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "platform/winmsg.h"

#include <QTimer>

namespace historyapplication_test {

using core::hooks;

class HistoryApplication : public testsupport::DeviceFixture {};

TEST_F(HistoryApplication, TheProgramRunsWithItsEntryAndHooksUntilTheFormsAreFreed)
{
    history::RegisterHistory();
    history::RegisterHistory();  // once is enough
    dialogs.then("frmSelectPort", [](const platform::DialogRequest &) { core::frmSelectPort->setItemIndex(2); });
    // Once the message loop runs (or after two seconds) the main window is closed.
    bool started = false;
    int ticks = 0;
    QTimer poster;
    QObject::connect(&poster, &QTimer::timeout, [&] {
        if (!mainwindow::Form1 || !mainwindow::Form1->isVisible() || (!hooks.StartTimeSeries && ++ticks < 400))
            return;
        started = hooks.StartTimeSeries && hooks.ProcessTimeSeriesScan &&
                  dynamic_cast<history::HistoryChannelsEntry *>(mainwindow::Form1->entries().history);
        poster.stop();
        platform::PostMessage(mainwindow::Form1, platform::WM_CLOSE, 0, 0);
    });
    poster.start(5);
    EXPECT_EQ(mainwindow::RunProgram(), 0);
    EXPECT_TRUE(started);
    EXPECT_FALSE(hooks.StartTimeSeries) << "gone with the forms";
    EXPECT_FALSE(hooks.ProcessTimeSeriesScan);
}

} // namespace historyapplication_test
