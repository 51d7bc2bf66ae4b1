/*
 * Tests the autosave window on virtual instruments. The first test checks that it shows a
 * name-and-count row for each active channel, or a single count when the first experiment file
 * ends in .ROHX, with their texts and positions. The second test uses a real main window during a
 * run saving as fast as possible. It checks that Abort stops each active channel, clears the
 * autosave state, restores the main window and moves the status bars on to the next file names.
 * shownRows reduces the labels' visibility to a string for comparison.
 */
#include "core/acquisition/autosave.h"
#include "core/acquisition/startstop.h"
#include "core/device/windowconfig.h"
#include "files/experimentnames.h"
#include "mainwindow/commands/TAutoSaveForm.h"
#include "mainwindow/window/TForm1.h"
#include "scanroad_fixture.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>

#include <memory>

namespace autosaveform_test {

using core::global;
using core::MainUi;
using mainwindow::TAutoSaveForm;
namespace virt = platform::virt;

using AutoSaveWindow = scanroad::ScanRoadTest;

// Which labels are shown, channel by channel: name and count.
QString shownRows(const TAutoSaveForm &form)
{
    QString rows;
    // For 8 channels with 0, 2, 3 and 4 active this gives "NC -- NC NC NC -- -- --"; isVisibleTo
    // reads each label's state even while the form is hidden.
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        rows += QString(form.NameLabels[ch]->isVisibleTo(&form) ? "N" : "-") +
                (form.CountLabels[ch]->isVisibleTo(&form) ? "C" : "-") + ' ';
    // Drops the space left after the last channel.
    return rows.trimmed();
}

TEST_F(AutoSaveWindow, OneRowPerActiveChannelOrOneCountForMultichannelFiles)
{
    for (const char *serial : {"AS0", "AS1", "AS2", "AS3", "AS4"})
        ASSERT_TRUE(virt::AddInstrument(instrument(serial)));
    startUp();
    global.ChannelActive[1] = 0;  // inactive below NrOfChannels
    global.AutoSaveNumber = 7;
    global.ExperimentFiles[0] = "RUN0001.ROH";
    TAutoSaveForm form;
    EXPECT_EQ(form.windowTitle(), "AutoSave Spectra periodically");
    EXPECT_TRUE(form.windowFlags() & Qt::WindowStaysOnTopHint);

    // Reused after the .ROHX layout to show the per-channel rows and positions are rebuilt on the
    // next show.
    auto perChannel = [&] {
        form.show();
        EXPECT_EQ(shownRows(form), "NC -- NC NC NC -- -- --");
        EXPECT_EQ(form.Label1->pos(), QPoint(40, 8));
        EXPECT_EQ(form.CountLabels[0]->pos(), QPoint(264, 24));
        EXPECT_TRUE(form.Label1->isVisibleTo(&form));
        for (const int ch : {0, 2, 3, 4}) {
            EXPECT_EQ(form.NameLabels[ch]->text(), QString("For Bench AS%1:").arg(ch));
            EXPECT_EQ(form.CountLabels[ch]->text(), QString::number(global.AutoSaveNumber));
        }
        form.hide();
    };
    perChannel();

    // The autosave writes the counts into the window model; the labels follow.
    form.show();
    // The count label follows a caption set in the window model while the form is shown.
    MainUi().setCaption(core::AutoSaveCountLabel(3), "6    ");
    EXPECT_EQ(form.CountLabels[3]->text(), "6    ");
    form.hide();

    // A .ROHX first file gives one count row with its own positions, and the Abort button stays
    // visible.
    global.ExperimentFiles[0] = "RUN0001.ROHX";
    global.AutoSaveNumber = 3;
    form.show();
    EXPECT_EQ(shownRows(form), "-C -- -- -- -- -- -- --");
    EXPECT_EQ(form.Label1->pos(), QPoint(40, 56));
    EXPECT_EQ(form.CountLabels[0]->pos(), QPoint(272, 56));
    EXPECT_TRUE(form.Label1->isVisibleTo(&form));
    EXPECT_EQ(form.CountLabels[0]->text(), "3");
    EXPECT_TRUE(form.btnAbort->isVisibleTo(&form));
    form.hide();

    global.ExperimentFiles[0] = "RUN0002.ROH";
    global.AutoSaveNumber = 4;
    perChannel();
}

// The real main window and autosave window, a run saving as fast as possible on virtual
// instruments, ended by Abort.
class AutoSaveAbort : public scanroad::ScanRoadTest {
protected:
    void TearDown() override
    {
        // Both windows are destroyed, autosave first, before the fixture's own teardown runs.
        autoSave.reset();
        form.reset();
        ScanRoadTest::TearDown();
    }
    // Reads the file name from panel 1 of the channel's status bar.
    static QString fileName(int ch) { return MainUi().panelText(core::StatusBarName(ch), 1); }

    std::unique_ptr<mainwindow::TForm1> form;
    std::unique_ptr<TAutoSaveForm> autoSave;
};

TEST_F(AutoSaveAbort, StopsEveryActiveChannelEndsTheRunAndRestoresTheWindow)
{
    for (const char *serial : {"AB0", "AB1", "AB2"})
        ASSERT_TRUE(virt::AddInstrument(instrument(serial)));
    form = std::make_unique<mainwindow::TForm1>();
    autoSave = std::make_unique<TAutoSaveForm>();
    ASSERT_EQ(global.NrOfChannels, 3);
    core::Global &g = global;
    // With channel 1 inactive, only AB0 and AB2 take part in the run and are stopped by Abort.
    g.ChannelActive[1] = 0;
    g.ExperimentName = "RUN";
    files::NewExperimentFileNames();
    core::ShowFileNamesInStatusBars();

    // The state the save-parameters dialog leaves for a run saving as fast as possible.
    g.AutoSaveAFAP = true;
    g.AutoSaveNumber = 5;
    g.AutoSaveMergedLeft = 5;
    g.AutoSaveMergedDone = 0;
    for (const int ch : {0, 2}) {
        g.AutoSaveDone[ch] = 0;
        g.AutoSaveScansLeft[ch] = 5;
    }
    g.AutoSaveFirstDelay = 0;
    g.AutoSaveInterval = 0;
    g.AutoSaveRunning = true;
    g.AutoSaveFast = true;
    g.AutoSaveTicks[0] = platform::GetTickCount();
    g.SavedWindowState = form->windowState();
    // The main window starts maximized, so minimizing it here makes the restore after Abort
    // visible.
    ASSERT_EQ(g.SavedWindowState, Qt::WindowMaximized);
    form->setWindowState(Qt::WindowMinimized);
    autoSave->show();
    core::StartStopbuttonClick(false);
    pass(50);  // one scan per channel, saved; nothing re-armed
    // Two files were saved, one for each active channel.
    ASSERT_EQ(QDir(g.DataDir).entryList({"*.ROH"}), (QStringList{"RUN0001.ROH", "RUN0002.ROH"}));
    ASSERT_EQ(fileName(0), "File: RUN0001.ROH") << "no screen updates while saving as fast as possible";
    ASSERT_TRUE(g.Measuring);

    virt::ClearCallLog();
    autoSave->btnAbort->click();
    // Only the active channels are stopped, in channel order.
    EXPECT_EQ(virt::CallLog(), (QStringList{call("QVX_StopMeasure", "AB0"), call("QVX_StopMeasure", "AB2")}));
    // Compared with value-initialised arrays, so every channel's count is 0 and every due flag is
    // false.
    EXPECT_EQ(g.AutoSaveScansLeft, (core::PerChannel<int32_t>{}));
    EXPECT_EQ(g.AutoSaveDue, (core::PerChannel<bool>{}));
    EXPECT_EQ(g.AutoSaveMergedLeft, 0);
    EXPECT_FALSE(g.AutoSaveMergedDue);
    EXPECT_FALSE(g.AutoSaveRunning);
    EXPECT_FALSE(g.AutoSaveFast);
    EXPECT_EQ(form->windowState(), Qt::WindowMaximized);
    EXPECT_FALSE(autoSave->isVisible());
    EXPECT_EQ(MainUi().caption("StartStopbutton"), "Start");
    EXPECT_EQ(MainUi().element("StartStopbutton").color, QColor(0, 128, 0));
    EXPECT_FALSE(g.Measuring) << "commands that test Measuring see the run ended";
    // The status bars move on to the names after the two saved files.
    EXPECT_EQ(fileName(0), "File: RUN0003.ROH");
    EXPECT_EQ(fileName(2), "File: RUN0004.ROH");

    // No further file is written after Abort.
    pass(50);
    EXPECT_EQ(QDir(g.DataDir).entryList({"*.ROH"}).size(), 2);
}

} // namespace autosaveform_test
