/*
 * Runs the whole program through mainwindow::RunProgram and steers it from a QTimer firing every 5
 * ms inside its message loop. The first test waits for a visible main window with the history
 * hooks set, notes whether they and the history entry exist, then posts WM_CLOSE. It expects the
 * hooks cleared once the forms are freed. The second test walks a three-step state machine over
 * the timer ticks: start a saving series, choose File, Exit, then wait. It does so once running
 * and once paused, and checks the series state, its output file and the exit code.
 */
#include "core/device/TfrmSelectPort.h"
#include "device_fixture.h"
#include "history/THisdrawForm.h"
#include "history/historyapplication.h"
#include "history/historydefinitions.h"
#include "history/timeseriesoutput.h"
#include "history_integral.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "platform/winmsg.h"

#include "state/kit/textfile.h"

#include <QFile>
#include <QThread>
#include <QTimer>

namespace historyapplication_test {

using core::hooks;

class HistoryApplication : public testsupport::DeviceFixture {};

TEST_F(HistoryApplication, TheProgramRunsWithItsEntryAndHooksUntilTheFormsAreFreed)
{
    history::RegisterHistory();
    history::RegisterHistory();  // once is enough
    // The port dialog is answered by selecting item 2, so start-up goes on without a user.
    dialogs.then("frmSelectPort", [](const platform::DialogRequest &) { core::frmSelectPort->setItemIndex(2); });
    // Once the message loop runs (or after two seconds) the main window is closed.
    bool started = false;
    // Ticks count only while StartTimeSeries is unset. 400 ticks of 5 ms give the two-second limit
    // after which the window is closed anyway.
    int ticks = 0;
    QTimer poster;
    QObject::connect(&poster, &QTimer::timeout, [&] {
        if (!mainwindow::Form1 || !mainwindow::Form1->isVisible() || (!hooks.StartTimeSeries && ++ticks < 400))
            return;
        // True only if both hooks are set and the main window's history entry is a
        // HistoryChannelsEntry.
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

// File, Exit while a history run goes on, or is paused, ends the run as its own Exit does (the
// file closed, the window hidden, nothing measuring) and then the program: no window is left to
// refuse the end.
TEST_F(HistoryApplication, FileExitEndsARunningOrPausedSeriesAndThenTheProgram)
{
    history::RegisterHistory();
    ASSERT_TRUE(platform::virt::AddInstrument(instrument("FX1")));
    for (const bool paused : {false, true}) {
        SCOPED_TRACE(paused ? "paused" : "running");
        enum class Step { Start, Exit, Wait } step = Step::Start;
        int waited = 0;
        QTimer poster;
        QObject::connect(&poster, &QTimer::timeout, [&] {
            mainwindow::TForm1 *main = mainwindow::Form1;
            // Nothing is done until RunProgram's message loop is active, so the handlers below run
            // inside it.
            if (!main || QThread::currentThread()->loopLevel() == 0)
                return;
            switch (step) {
            case Step::Start:
                if (!main->isVisible())
                    return;
                testsupport::SetOneIntegralFunction();
                core::global.HistorySave = 1;
                core::global.HistorySaveEvery = 0;
                core::global.HistoryOutputFile = dir.file("History.dat");
                history::SaveHistorySettings();
                platform::RunHandler([main] { main->runHandler(QStringLiteral("StartMeasuring1Click")); });
                clock.advance(100);
                // The pause is clicked only if the history form exists; if it does not, the paused
                // pass runs as the running one does.
                if (paused && history::HisdrawForm)
                    history::HisdrawForm->StartPauseButton->click();
                step = Step::Exit;
                return;
            case Step::Exit:
                // Set before the handler runs, so ticks arriving during Exit1Click go to the wait
                // branch instead of choosing Exit again.
                step = Step::Wait;
                platform::RunHandler([main] { main->runHandler(QStringLiteral("Exit1Click")); });
                return;
            case Step::Wait:
                // The program should have ended; a refused end leaves the loop running.
                if (++waited == 400)
                    QCoreApplication::exit(7);
                return;
            }
        });
        poster.start(5);
        EXPECT_EQ(mainwindow::RunProgram(), 0);
        EXPECT_NE(step, Step::Start) << "the run was started";
        EXPECT_FALSE(dialogs.shown().contains(QStringLiteral("Please close the form by\rselecting Exit!")));
        EXPECT_FALSE(core::global.TimeSeriesRunning);
        EXPECT_TRUE(core::global.TimeSeriesIdle);
        EXPECT_FALSE(history::TimeSeriesOutputFile().isOpen());
        EXPECT_GT(kit::ReadTextLines(dir.file("History.dat")).size(), 36) << "its header and rows";
        QFile::remove(dir.file("History.dat"));
        // Global state and the window model are reset so the paused pass starts as the running one
        // did.
        core::global = core::Global{};
        testsupport::ResetWindowModel();
    }
}

} // namespace historyapplication_test
