/*
 * Tests the Save Parameters dialog and the timed runs it starts. They cover the layout
 * computation, the fields the dialog shows and refuses, how OK chooses between the normal
 * measurement and continuous arming, and how Stop or closing cuts the first delay short. They also
 * cover the digital-input flag page and, through the whole program, the minimised main window of
 * fast runs and a Stop that ends a periodic run. The SaveParameters fixture answers the dialog
 * through show() and reads the calls logged by the virtual devices, while the program fixture
 * drives the real menu handlers.
 */
#include "core/acquisition/startstop.h"
#include "core/device/windowconfig.h"
#include "mainwindow/commands/TAutoSaveForm.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/launchers.h"
#include "mainwindow/window/mainblock.h"
#include "modes/TfrmSetSaveParam.h"
#include "modes/modesapplication.h"
#include "platform/grid.h"
#include "program_fixture.h"
#include "text_lines.h"
#include "scanroad_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <memory>

namespace saveparams_test {

using testsupport::Lines;

using core::global;
using core::MainUi;
using modes::TfrmSetSaveParam;

namespace virt = platform::virt;

TEST(SaveParamLayout, EachPageTakesItsPlaceAndTheDialogItsHeight)
{
    // Each case gives a page index, a grid row count and the layout SaveParamLayoutFor must return
    // for them.
    struct Case {
        int page, rows;
        modes::SaveParamLayout expected;
    };
    // Grid: (rows + 1) x 22 - 17; page 2 is 25 higher than its grid; buttons 20 below the page,
    // the dialog 60 below them.
    const Case cases[] = {
        {0, 3, {71, 20, 150, 190, 250, false}},
        {1, 3, {71, 72, 96, 188, 248, true}},
        {1, 9, {203, 72, 228, 320, 380, true}},
        {1, 1, {27, 72, 52, 144, 204, true}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "page " << c.page << ", " << c.rows << " rows");
        // Page 1 with 3 rows gives a grid of 4 x 22 - 17 = 71 and a page height of 71 + 25 = 96
        // from top 72. The buttons then sit at 72 + 96 + 20 = 188 and the dialog is 188 + 60 = 248
        // high. Page 0 keeps its page at 20 with height 150 whatever the rows, which gives 190 and
        // 250.
        const modes::SaveParamLayout l = modes::SaveParamLayoutFor(c.page, c.rows);
        EXPECT_EQ(l.gridHeight, c.expected.gridHeight);
        EXPECT_EQ(l.pageTop, c.expected.pageTop);
        EXPECT_EQ(l.pageHeight, c.expected.pageHeight);
        EXPECT_EQ(l.buttonTop, c.expected.buttonTop);
        EXPECT_EQ(l.formHeight, c.expected.formHeight);
        EXPECT_EQ(l.labelsShown, c.expected.labelsShown);
    }
}

class SaveParameters : public scanroad::ScanRoadTest {
protected:
    void SetUp() override
    {
        // The base fixture starts first; the hook registration is held until TearDown clears it,
        // before the base tears down.
        ScanRoadTest::SetUp();
        m_acquisition = core::InstallAcquisitionHooks();
        entries.modes = &entry;
        form = std::make_unique<TfrmSetSaveParam>();
        autoSave = std::make_unique<mainwindow::TAutoSaveForm>();
    }
    void TearDown() override
    {
        // Torn down in the reverse order of SetUp: forms, then hooks, then the base fixture.
        autoSave.reset();
        form.reset();
        m_acquisition.clear();
        ScanRoadTest::TearDown();
    }
    void prepareData()
    {
        // m_runs survives the TearDown and SetUp pairs the looping tests call, so each case writes
        // into its own numbered directory and file counts never mix.
        global.DataDir = dir.path() + "/data" + QString::number(++m_runs) + "/";
        ASSERT_TRUE(QDir().mkpath(global.DataDir));
        global.ExperimentName = "run";
        // Derives the experiment file names from DataDir and ExperimentName, so it has to follow
        // both assignments.
        core::PrepareExperimentFileNames();
    }
    // The dialog answered: fields typed on the page given, then OK or Cancel.
    void show(int page, const std::function<void(TfrmSetSaveParam &)> &type, int result = platform::mrOk)
    {
        // The queued answer runs when the menu handler shows the dialog: it selects the page,
        // types through the callback, then closes with result. It is queued before the click that
        // shows the dialog.
        dialogs.then("frmSetSaveParam",
                     [this, page, type](const platform::DialogRequest &) {
                         form->PageControl1->setCurrentIndex(page);
                         type(*form);
                     },
                     result);
        mainwindow::SaveParameters1Click(entries);
    }
    // Keeps only the QVX_Measure calls whose last argument is -1, the form that continuous arming
    // takes in the expected calls of the OK test.
    static QStringList continuousCalls()
    {
        QStringList out;
        for (const QString &c : calls({"QVX_Measure"}))
            if (c.endsWith(",-1)"))
                out << c;
        return out;
    }
    // Only .ROH files in DataDir count as saved spectra, sorted by name.
    static QStringList savedFiles() { return QDir(global.DataDir).entryList({"*.ROH"}, QDir::Files, QDir::Name); }

    modes::SpecialModesEntry entry;
    mainwindow::ApplicationEntries entries;
    std::unique_ptr<TfrmSetSaveParam> form;
    std::unique_ptr<mainwindow::TAutoSaveForm> autoSave;

private:
    core::HookRegistration m_acquisition;
    int m_runs = 0;
};

TEST_F(SaveParameters, ShowsTheSettingsAfterStoppingAMeasurementAndCancelChangesNothing)
{
    startUpSynchronised();
    global.AutoSaveFirstDelay = 1.5f;
    global.AutoSaveInterval = 0.25f;
    global.AutoSaveNumber = 7;
    // Starts a measurement so the dialog can be seen to stop it.
    core::StartStopbuttonClick(false);
    ASSERT_EQ(caption(), "Stop");

    show(0, [this](TfrmSetSaveParam &f) {
        EXPECT_EQ(caption(), "Start") << "stopped before the dialog shows";
        EXPECT_EQ(f.windowTitle(), "Save Parameters");
        EXPECT_TRUE(f.windowFlags() & Qt::WindowStaysOnTopHint);
        // Stored times come back with two decimals and the count as a whole number.
        EXPECT_EQ(f.firstscan->text(), "1.50");
        EXPECT_EQ(f.betweenscan->text(), "0.25");
        EXPECT_EQ(f.Number->text(), "7");
        EXPECT_FALSE(f.chkAFAPCheckbox->isChecked());
        EXPECT_TRUE(f.betweenscan->isEnabled());
        // 250 and 20 are page 0's dialog height and page top from SaveParamLayoutFor.
        EXPECT_EQ(f.height(), 250);
        EXPECT_EQ(f.PageControl1->geometry().top(), 20);
        EXPECT_TRUE(f.Label4->isHidden());
        // As fast as possible: no interval to type.
        f.chkAFAPCheckbox->click();
        // AFAP forces the interval to 0 and locks the field; the second click only unlocks it.
        EXPECT_EQ(f.betweenscan->text(), "0");
        EXPECT_FALSE(f.betweenscan->isEnabled());
        f.chkAFAPCheckbox->click();
        EXPECT_TRUE(f.betweenscan->isEnabled());
        // Typed but cancelled, so AutoSaveNumber must stay 7.
        f.Number->setText("9");
    }, platform::mrCancel);
    EXPECT_EQ(caption(), "Start") << "the measurement stays stopped";
    EXPECT_FALSE(global.AutoSaveRunning);
    EXPECT_EQ(global.AutoSaveNumber, 7);
    EXPECT_EQ(global.AutoSaveInterval, 0.25f);
    EXPECT_FALSE(autoSave->isVisible());
}

TEST_F(SaveParameters, OkStartsTheNormalMeasurementAboveTheContinuousLimitAndContinuousMeasuringAtIt)
{
    struct Case {
        const char *what;
        QString interval;
        bool fast, autoAdjust;
        bool continuous;
    };
    // 0.002 s lies above the continuous limit and 0.001 s at it. AFAP is continuous too, while 0 s
    // with auto-adjust still takes the normal measurement.
    const Case cases[] = {
        {"0.002 s", "0.002", false, false, false},
        {"0.001 s", "0.001", false, false, true},
        {"as fast as possible", "5", true, false, true},
        {"0 s with the auto-adjusted integration time", "0", false, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // TearDown and SetUp reset the fixture between cases, and dialogs.clear drops any answer
        // left over.
        TearDown();
        SetUp();
        dialogs.clear();
        startUpSynchronised();
        prepareData();
        global.AAIApplyAutoAdjust = c.autoAdjust;
        // All eight channels start at 5, so OK can be seen to reset only the three channels in use
        // to the scan count.
        global.AutoSaveScansLeft = {5, 5, 5, 5, 5, 5, 5, 5};
        for (int ch = 0; ch < 3; ++ch)
            MainUi().setPanelText(core::StatusBarName(ch), core::ScanCountPanel, "12");
        const uint32_t okAt = platform::GetTickCount();
        show(0, [&](TfrmSetSaveParam &f) {
            // A comma is accepted as decimal separator: "0,5" becomes 0.5 s.
            f.firstscan->setText("0,5");
            f.betweenscan->setText(c.interval);
            if (c.fast)
                f.chkAFAPCheckbox->click();
            f.Number->setText("3");
        });
        const uint32_t returnedAt = platform::GetTickCount();
        EXPECT_EQ(global.AutoSaveFirstDelay, 0.5f);
        EXPECT_EQ(global.AutoSaveNumber, 3);
        EXPECT_EQ(global.AutoSaveMergedLeft, 3);
        EXPECT_EQ(global.AutoSaveMergedDone, 0);
        EXPECT_EQ(global.AutoSaveScansLeft, (core::PerChannel<int32_t>{3, 3, 3, 5, 5, 5, 5, 5}));
        EXPECT_EQ(global.AutoSaveAFAP, c.fast);
        EXPECT_EQ(global.AutoSaveFast, c.fast);
        EXPECT_TRUE(global.AutoSaveRunning);
        // The first save is timed from the tick count at OK.
        EXPECT_EQ(global.AutoSaveTicks[0], okAt);
        EXPECT_TRUE(autoSave->isVisible());
        EXPECT_EQ(caption(), "Stop");
        for (int ch = 0; ch < 3; ++ch)
            EXPECT_EQ(panel(ch, core::ScanCountPanel), "0") << "the run's scans are counted from 0";
        if (c.continuous) {
            // Armed once the first delay has passed, the slaves first and the master last.
            EXPECT_GE(returnedAt - okAt, 500u);
            EXPECT_LE(returnedAt - okAt, 505u);
            EXPECT_EQ(Lines(armingCalls()), Lines(QStringList{call("QVX_PrepareMeasure", "SA"), measure("SA", -1),
                                                  call("QVX_PrepareMeasure", "SC"), measure("SC", -1),
                                                  call("QVX_PrepareMeasure", "SB"), measure("SB", -1)}));
        } else {
            // Normal runs return without waiting and arm one synchronised scan cycle.
            EXPECT_EQ(returnedAt, okAt) << "no wait";
            EXPECT_EQ(Lines(armingCalls()), Lines(oneScanSyncCycle()));
        }
        // Three spectra of each channel, then the run ends by itself.
        pass(2500);
        // 3 scans on each of 3 channels make 9 files.
        EXPECT_EQ(savedFiles().size(), 9u);
        EXPECT_FALSE(global.AutoSaveRunning);
        EXPECT_EQ(caption(), "Start");
        EXPECT_FALSE(autoSave->isVisible());
        if (c.continuous) {
            // One -1 measure call per device: continuous arming happens once for the whole run.
            EXPECT_EQ(continuousCalls().size(), 3) << "never re-armed";
        }
        EXPECT_TRUE(MainUi().enabled("EditWav")) << "the cursor's wavelength is editable again";
        // Only the settings dialog was shown, with no message box.
        EXPECT_TRUE(dialogs.shown().size() == 1) << dialogs.shown().join('\n').toStdString();
    }
}

TEST_F(SaveParameters, StopOrClosingDuringTheFirstDelayArmsNothing)
{
    // A fast run waiting 2 s is interrupted at 303 ms. What follows at 305 ms, before the wait
    // looks again, measures on its own: the stopped run must not arm the devices continuously
    // on top of it once its 2 s are over.
    struct Case {
        const char *what;
        // interrupt runs at 303 ms; after, when set, runs at 305 ms.
        std::function<void()> interrupt, after;
    };
    // StartStopbuttonClick(false) toggles here: it stops the running measurement, and called again
    // it starts one.
    const auto stop = [] { core::StartStopbuttonClick(false); };
    const Case cases[] = {
        {"Stop", stop, {}},
        {"the program closing", [] { global.ProgramClosing = true; }, {}},
        {"Stop, then Start", stop, stop},
        {"Stop, then a new timed run", stop, [this] {
             show(0, [](TfrmSetSaveParam &f) {
                 f.firstscan->setText("0");
                 f.betweenscan->setText("0.5");
                 f.Number->setText("6");
             });
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        dialogs.clear();
        startUpSynchronised();
        prepareData();
        // Scheduled before show, because the OK handler does not return until the first delay ends
        // or is cut short.
        platform::ScheduleAfter(303, &window, c.interrupt);
        if (c.after)
            platform::ScheduleAfter(305, &window, c.after);
        const uint32_t okAt = platform::GetTickCount();
        show(0, [](TfrmSetSaveParam &f) {
            f.firstscan->setText("2");
            f.betweenscan->setText("0");
            f.Number->setText("3");
        });
        // With a 2 s first delay, returning within 320 ms shows that the interrupt at 303 ms ended
        // the wait.
        EXPECT_LE(platform::GetTickCount() - okAt, 320u) << "the wait ends at once";
        pass(3000);
        if (c.after) {
            // Whatever ran afterwards, the stopped run armed nothing continuously.
            EXPECT_EQ(Lines(continuousCalls()), "");
            EXPECT_GT(global.ScanCounter[1], 10) << "the measurement after the Stop runs";
        } else {
            // With no follow-up, the devices were neither prepared nor measured.
            EXPECT_EQ(Lines(calls({"QVX_PrepareMeasure", "QVX_Measure"})), "");
        }
    }
}

TEST_F(SaveParameters, ARefusedValueKeepsTheDialogOpenAndStartsNothing)
{
    startUpSynchronised();
    global.AutoSaveFirstDelay = 0.25f;
    global.AutoSaveInterval = 2.0f;
    global.AutoSaveNumber = 4;
    struct Case {
        const char *field;
        QString text;
        // told is the message expected for text typed into the field named by field.
        QString told;
    };
    // Number gets different messages: a fraction is refused as not whole, a negative by its range
    // only.
    const Case cases[] = {
        {"firstscan", "-1", "-1 is not a valid value (0 to 3.4E+38)."},
        {"betweenscan", "abc", "abc is not a valid value (0 to 3.4E+38)."},
        {"Number", "2.5", "2.5 is not a valid value (a whole number from 1 to 2147483647)."},
        {"Number", "-3", "-3 is not a valid value (1 to 2147483647)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        dialogs.clear();
        virt::ClearCallLog();
        // OK refused: the dialog stays open on the field; Cancel then leaves everything as it was.
        QLineEdit *field = form->findChild<QLineEdit *>(c.field);
        show(0, [&](TfrmSetSaveParam &f) {
            f.firstscan->setText("0");
            f.betweenscan->setText("0,5");
            f.Number->setText("2");
            field->setText(c.text);
            // Queued inside the first answer: after OK is refused and the message is shown, the
            // dialog comes up again and this second answer cancels it.
            dialogs.then("frmSetSaveParam", [&](const platform::DialogRequest &) {
                EXPECT_TRUE(form->isVisible());
                EXPECT_EQ(form->focusWidget(), field);
            }, platform::mrCancel);
        });
        EXPECT_EQ(dialogs.unanswered(), 0u);
        // In order: the dialog, the refusal message, then the dialog again.
        EXPECT_EQ(Lines(dialogs.shown()), Lines(QStringList{"Save Parameters", c.told, "Save Parameters"}));
        EXPECT_EQ(global.AutoSaveFirstDelay, 0.25f);
        EXPECT_EQ(global.AutoSaveInterval, 2.0f);
        EXPECT_EQ(global.AutoSaveNumber, 4);
        EXPECT_FALSE(global.AutoSaveRunning);
        EXPECT_EQ(Lines(armingCalls()), "") << "nothing started";
    }

    // Corrected, the same OK starts the run with every value typed.
    dialogs.clear();
    show(0, [&](TfrmSetSaveParam &f) {
        f.firstscan->setText("0");
        f.betweenscan->setText("abc");
        f.Number->setText("2");
        // The second answer changes only the refused interval and accepts, keeping the delay and
        // count typed before.
        dialogs.then("frmSetSaveParam", [this](const platform::DialogRequest &) { form->betweenscan->setText("1,5"); });
    });
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(global.AutoSaveFirstDelay, 0.0f);
    EXPECT_EQ(global.AutoSaveInterval, 1.5f);
    EXPECT_EQ(global.AutoSaveNumber, 2);
    EXPECT_TRUE(global.AutoSaveRunning);
    // 1.5 s lies above the continuous limit, so one normal synchronised cycle is armed.
    EXPECT_EQ(Lines(armingCalls()), Lines(oneScanSyncCycle())) << "the normal measurement of the interval";
}

TEST_F(SaveParameters, TheDigitalInputPageSetsTheFlagsOfItsRowsOnly)
{
    startUpSynchronised();
    // Preset flags must appear in the grid: channel 1's reference at column 2 row 2, and channel
    // 2's dark at column 3 row 3.
    global.SaveReferenceOnDI[1] = true;
    global.SaveDarkOnDI[2] = true;
    show(1, [this](TfrmSetSaveParam &f) {
        platform::Grid &grid = *f.asgSetDigIn;
        // One title row plus one per channel. Column 0 holds the names, and rows 1 to 3 stand for
        // channels 0 to 2.
        EXPECT_EQ(grid.rowCount(), 4);
        EXPECT_EQ(grid.cell(0, 0), "Spectrometer");
        EXPECT_EQ(grid.cell(3, 0), "Dark");
        EXPECT_EQ(grid.cell(0, 1), global.ChannelNames[0]);
        EXPECT_EQ(grid.cell(0, 3), "Bench SC");
        bool state = false;
        EXPECT_TRUE(grid.getCheckBoxState(2, 2, state) && state);
        EXPECT_TRUE(grid.getCheckBoxState(3, 3, state) && state);
        EXPECT_TRUE(grid.getCheckBoxState(1, 1, state) && !state);
        EXPECT_FALSE(f.Label4->isHidden());
        EXPECT_EQ(f.PageControl1->geometry().top(), 72);
        // The dialog takes the height of page 1 with the grid's 4 rows.
        EXPECT_EQ(f.height(), modes::SaveParamLayoutFor(1, 4).formHeight);
        QBrush brush;
        QFont font;
        QColor text;
        // The cell at column 0, row 2 is painted in the grid's title row colour.
        f.asgSetDigInGetCellColor(0, 2, {}, brush, font, text);
        EXPECT_EQ(brush.color(), QColor(platform::Grid::kTitleRowColor));
        // The writes set channel 0's spectrum flag, clear channel 1's reference flag and set
        // channel 0's dark flag. Channel 2's preset dark flag is kept.
        grid.setCheckBoxState(1, 1, true);
        grid.setCheckBoxState(2, 2, false);
        grid.setCheckBoxState(3, 1, true);
    });
    EXPECT_EQ(global.SaveSpectrumOnDI, (core::PerChannel<bool>{true, false, false}));
    EXPECT_EQ(global.SaveReferenceOnDI, (core::PerChannel<bool>{}));
    EXPECT_EQ(global.SaveDarkOnDI, (core::PerChannel<bool>{true, false, true}));
    // The digital-input page starts no run.
    EXPECT_EQ(caption(), "Start") << "nothing started";
    EXPECT_FALSE(global.AutoSaveRunning);
    EXPECT_EQ(Lines(armingCalls()), "");
}

TEST_F(SaveParameters, NoDeviceNoRows)
{
    // startUp without synchronisation leaves the grid with no checkboxes and no channel names.
    startUp();
    global.SaveSpectrumOnDI[0] = true;
    show(1, [](TfrmSetSaveParam &f) {
        for (int row = 1; row < f.asgSetDigIn->rowCount(); ++row)
            EXPECT_FALSE(f.asgSetDigIn->hasCheckBox(1, row));
        EXPECT_TRUE(f.asgSetDigIn->cell(0, 1).isEmpty());
    });
    // OK writes flags only for rows that have checkboxes, so channel 0's flag survives.
    EXPECT_TRUE(global.SaveSpectrumOnDI[0]) << "a channel without a row keeps its flags";
}

// --- the whole program ----------------------------------------------------------------------------

using SaveParametersProgram = testsupport::ProgramFixture;

TEST_F(SaveParametersProgram, BothMenuItemsOpenTheDialogAndAFastRunMinimisesTheMainWindowUntilItEnds)
{
    // The modes are registered and one instrument added before the forms are created.
    modes::RegisterModes();
    ASSERT_TRUE(virt::AddInstrument(instrument("SP")));
    mainwindow::CreateForms();
    ASSERT_NE(mainwindow::Form1, nullptr);
    ASSERT_NE(modes::frmSetSaveParam, nullptr);
    mainwindow::TForm1 &main = *mainwindow::Form1;
    main.show();
    global.DataDir = dir.path() + "/data/";
    ASSERT_TRUE(QDir().mkpath(global.DataDir));

    // The AutoSaveParameters item opens the same dialog; cancelled, it starts nothing.
    dialogs.then("frmSetSaveParam", {}, platform::mrCancel);
    main.runHandler("AutoSaveParametersClick");
    ASSERT_EQ(dialogs.unanswered(), 0u);

    dialogs.then("frmSetSaveParam", [](const platform::DialogRequest &) {
        TfrmSetSaveParam &f = *modes::frmSetSaveParam;
        f.PageControl1->setCurrentIndex(0);
        f.firstscan->setText("0");
        // Unchecking first makes the click always leave AFAP checked.
        f.chkAFAPCheckbox->setChecked(false);
        f.chkAFAPCheckbox->click();
        f.Number->setText("4");
    });
    main.runHandler("SaveParameters1Click");
    // A fast run minimises the main window and shows the progress form.
    EXPECT_TRUE(main.windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(mainwindow::AutoSaveForm->isVisible());
    pass(1000);
    EXPECT_FALSE(global.AutoSaveRunning);
    EXPECT_FALSE(main.windowState() & Qt::WindowMinimized) << "given back its state";
    // One instrument and 4 scans give 4 spectra within the second.
    EXPECT_EQ(QDir(global.DataDir).entryList({"*.ROH"}, QDir::Files).size(), 4);
}

// A Stop at any moment of a periodic run ends it: the progress window goes, the devices stop,
// and the next Start measures without saving.
TEST_F(SaveParametersProgram, AStopEndsThePeriodicRunAndTheNextStartSavesNothing)
{
    struct Case {
        const char *what;
        QString first, interval;
        bool fast;
        QString scans;
        int stopAfter;        // ms after OK
        int savedPerChannel;  // before the Stop; -1: some
    };
    // In "between two saves" the first save falls at 0.2 s and the next at 1.2 s, so a Stop at 700
    // ms finds one file per channel. The 1000-scan fast run can only be stopped partway.
    const Case cases[] = {
        {"in the first delay", "2", "0.5", false, "3", 1000, 0},
        {"between two saves", "0.2", "1", false, "3", 700, 1},
        {"in the first delay, as fast as possible", "2", "0", true, "3", 1000, 0},
        {"while saving as fast as possible", "0.2", "0", true, "1000", 300, -1},
    };
    int run = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        modes::RegisterModes();
        // Two instruments, so each save writes two files and the expected counts double.
        ASSERT_TRUE(virt::AddInstrument(instrument("PA")));
        ASSERT_TRUE(virt::AddInstrument(instrument("PB")));
        mainwindow::CreateForms();
        ASSERT_NE(mainwindow::Form1, nullptr);
        mainwindow::TForm1 &main = *mainwindow::Form1;
        main.show();
        // Kept to check that the window gets this state back after the run.
        const Qt::WindowStates shown = main.windowState();
        global.DataDir = dir.path() + "/data" + QString::number(++run) + "/";
        ASSERT_TRUE(QDir().mkpath(global.DataDir));
        const auto saved = [] { return QDir(global.DataDir).entryList({"*.ROH"}, QDir::Files); };

        QStringList atStop;
        // Scheduled before the menu click, which may not return until the first delay ends. The
        // files are listed right after the Stop.
        platform::ScheduleAfter(c.stopAfter, &main, [&] {
            main.runHandler("StartStopbuttonClick");
            atStop = saved();
        });
        dialogs.then("frmSetSaveParam", [&c](const platform::DialogRequest &) {
            TfrmSetSaveParam &f = *modes::frmSetSaveParam;
            f.PageControl1->setCurrentIndex(0);
            // Unchecked first, so a click always leaves AFAP checked; otherwise the interval is
            // typed.
            f.chkAFAPCheckbox->setChecked(false);
            if (c.fast)
                f.chkAFAPCheckbox->click();
            else
                f.betweenscan->setText(c.interval);
            f.firstscan->setText(c.first);
            f.Number->setText(c.scans);
        });
        main.runHandler("SaveParameters1Click");
        pass(1500);
        if (c.savedPerChannel >= 0)
            EXPECT_EQ(atStop.size(), 2 * c.savedPerChannel);
        else
            EXPECT_GT(atStop.size(), 0);
        EXPECT_FALSE(global.AutoSaveRunning);
        EXPECT_FALSE(global.AutoSaveFast);
        EXPECT_FALSE(mainwindow::AutoSaveForm->isVisible());
        EXPECT_EQ(main.windowState(), shown);
        EXPECT_EQ(MainUi().caption("StartStopbutton"), "Start");
        EXPECT_TRUE(MainUi().enabled("SaveParameters1"));
        const auto counted = global.ScanCounter;
        pass(3000);
        // Counters unchanged over 3 s show that the devices stopped, not only the saving.
        EXPECT_EQ(global.ScanCounter, counted) << "the devices stopped";

        // The next Start measures, but the saved files must stay those found at the Stop.
        main.runHandler("StartStopbuttonClick");
        pass(3000);
        EXPECT_EQ(Lines(saved()), Lines(atStop)) << "nothing saved";
        EXPECT_EQ(MainUi().caption("StartStopbutton"), "Stop");
        EXPECT_GT(global.ScanCounter[0], 10);
        EXPECT_GT(global.ScanCounter[1], 10);
        // Stops the measurement before the next case's TearDown.
        main.runHandler("StartStopbuttonClick");
    }
}

} // namespace saveparams_test
