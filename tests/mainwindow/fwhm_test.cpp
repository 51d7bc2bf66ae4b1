/*
 * Tests the window that lists the highest peaks of the scope data, showing wavelength, height and
 * width in a table of up to sixty rows. The fixture adds virtual instruments with the calibration
 * 200 + 0.5 p nm, so any pixel maps to a known wavelength; setScope writes Gaussian peaks straight
 * into ScopeData, and open() and update() drive the window as its menu item and the count edit do.
 * Other tests follow live scans of a lamp, refuse bad counts, give baseline advice, move the
 * cursor, save .fwm files, switch menu items and check the window's place in the creation order.
 * Each test makes its own window in SetUp and drops it in TearDown.
 */
#include "core/acquisition/startstop.h"
#include "mainwindow/tools/TFWHMForm.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "platform/grid.h"
#include "scanroad_fixture.h"
#include "settle.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"

#include <QAction>
#include <QComboBox>
#include <QFile>
#include <QTest>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace fwhm_test {

using core::global;
using core::MainUi;
using mainwindow::TFWHMForm;
namespace virt = platform::virt;

// Exact dialog texts; each \r starts a new line of the message.
const QString kIncorrect = QStringLiteral("Incorrect Input!");
const QString kBaselineLong = QStringLiteral("FWHM calculation needs a baseline near zero\rSwitch On dynamic Dark "
                                             "Correction or \rSave Dark, followed by Subtract Saved Dark");
// The advice without the dynamic dark part, given where switching dynamic dark on does not remove
// the advice, as the cases below show.
const QString kBaselineShort =
    QStringLiteral("FWHM calculation needs a baseline near zero\rSave Dark, followed by Subtract Saved Dark");

// Fields in pixels and counts; setScope sums the peaks at each pixel.
struct Gaussian {
    double centre;  // pixel
    double sigma;   // pixels
    double height;  // counts
};

using Row = std::array<QString, 3>;

class FwhmWindow : public scanroad::ScanRoadTest {
protected:
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        form = std::make_unique<TFWHMForm>();
    }
    void TearDown() override
    {
        // The window goes before the base fixture tears down the state it reads.
        form.reset();
        ScanRoadTest::TearDown();
    }

    // Channels of 2048 pixels at 200 + 0.5 p nm; the dark is subtracted, so the window opens
    // without a word about the baseline.
    void start(int channels = 1, uint8_t detector = core::DetectorSonyILX554, const QString &library = "1.9.0.0")
    {
        for (int k = 0; k < channels; ++k) {
            virt::InstrumentDeclaration s = instrument(QStringLiteral("FW%1").arg(k));
            s.detectorType = detector;
            s.libraryVersion = library;
            // Wavelength is 200 + 0.5 p: pixel 600 lies at 500 nm, and a width of w pixels is w /
            // 2 nm.
            s.coefficients = {200.0, 0.5, 0, 0, 0};
            ASSERT_TRUE(virt::AddInstrument(s));
        }
        startUp();
        ASSERT_EQ(global.NrOfChannels, channels);
        ASSERT_EQ(global.WavelengthCoefs[0][1], 0.5);
        // With saved dark subtracted, opening raises no baseline advice; the startup messages are
        // cleared so each test counts only its own.
        MainUi().setChecked(ui::SubtractSavedDark1, true);
        dialogs.clear();
    }
    static void setScope(int ch, std::initializer_list<Gaussian> peaks)
    {
        std::vector<double> &scope = global.ScopeData[static_cast<std::size_t>(ch)];
        for (std::size_t p = 0; p < scope.size(); ++p) {
            double v = 0;
            for (const Gaussian &g : peaks)
                v += g.height * std::exp(-0.5 * std::pow((static_cast<double>(p) - g.centre) / g.sigma, 2));
            scope[p] = v;
        }
    }
    // Three peaks; FWHM = 2 sqrt(2 ln 2) sigma x 0.5 nm.
    static void setThreePeaks()
    {
        // Worked: the peak at pixel 600 with sigma 3 lies at 500.000 nm with width 2.3548 x 3 x
        // 0.5 = 3.532; 300.5 gives 350.250 and 1.766; 1234.25 gives 817.125 and 2.355.
        setScope(0, {{1234.25, 2.0, 12345.6}, {600.0, 3.0, 40000}, {300.5, 1.5, 30000}});
    }
    // Shows the window as its menu item does.
    void open()
    {
        mainwindow::ShowAllFWHMandPeaks1Click();
        ASSERT_TRUE(form->isVisible());
    }
    // Types the count and leaves the edit; the table anew.
    void update(const QString &count)
    {
        form->Edit1->setText(count);
        // Edit1Exit checks the count; the table is then filled again with it.
        form->Edit1Exit();
        form->UpdateFwhmTable();
    }
    Row row(int r) const
    {
        const platform::Grid &g = *form->AdvStringGrid1;
        // Columns are wavelength, height and width.
        return {g.cell(0, r), g.cell(1, r), g.cell(2, r)};
    }
    // The rows from first on that are all empty.
    int emptyRowsFrom(int first) const
    {
        int n = 0;
        // A row counts only when all three of its cells are empty.
        for (int r = first; r < form->AdvStringGrid1->rowCount(); ++r)
            n += row(r) == Row{};
        return n;
    }
    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        // A missing file reads as a text no save writes, so the comparison fails.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    }

    std::unique_ptr<TFWHMForm> form;
};

TEST_F(FwhmWindow, ThreePeaksOfTenFillTheirRowsAndEveryOtherRowIsEmpty)
{
    start();
    setThreePeaks();
    open();
    update("2");
    // With two peaks asked for, rows 2 to 59 of the sixty are empty.
    ASSERT_EQ(emptyRowsFrom(2), 58);
    update("10");
    // Rows go by height, highest first, not by wavelength.
    EXPECT_EQ(row(0), (Row{"500.000", "40000.0", "  3.532"}));
    EXPECT_EQ(row(1), (Row{"350.250", "30000.0", "  1.766"}));
    EXPECT_EQ(row(2), (Row{"817.125", "12345.6", "  2.355"}));
    EXPECT_EQ(form->AdvStringGrid1->rowCount(), 60);
    EXPECT_EQ(emptyRowsFrom(3), 57) << "no slot without a peak shown as one";
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(FwhmWindow, AWidthIsShownOnlyWhenBothEdgesLieFurtherThanAThousandthOfAPixelFromPixelZero)
{
    start();
    // The table itself: edges as the peak functions could leave them.
    struct Case {
        float left, right;
        const char *width;
    } cases[] = {
        {2.0f, 12.0f, "  5.000"}, {0.0011f, 10.0f, "  4.999"}, {0.0009f, 10.0f, ""},
        {-0.0009f, 10.0f, ""},     {4.0f, 0.0f, ""},           {0.0f, 0.0f, ""},
    };
    platform::PeakTable peaks{};
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        peaks[k] = {2, 5, 5, 0, 202.5f, 0, 0, 1000, cases[k].left, cases[k].right};
    }
    mainwindow::FillFwhmGrid(*form->AdvStringGrid1, peaks, 0, static_cast<int>(std::size(cases)));
    for (std::size_t k = 0; k < std::size(cases); ++k)
        EXPECT_EQ(row(static_cast<int>(k))[2], cases[k].width) << "left " << cases[k].left << ", right " << cases[k].right;

    // A wide peak at pixel 3 falls to its half only to the right of it.
    setScope(0, {{3.0, 6.0, 40000}, {600.0, 3.0, 20000}});
    open();
    // 201.5 nm is pixel 3; the width is left empty by the rule above.
    EXPECT_EQ(row(0), (Row{"201.500", "40000.0", ""}));
    EXPECT_EQ(row(1), (Row{"500.000", "20000.0", "  3.532"}));
}

TEST_F(FwhmWindow, AnInactiveChannelShowsNoPeak)
{
    start(2);
    setThreePeaks();
    // The combo still lists both channels; only the table is empty.
    global.ChannelActive[0] = 0;
    open();
    EXPECT_EQ(form->ComboBox1->count(), 2);
    EXPECT_EQ(form->ComboBox1->itemText(1), global.ChannelNames[1]);
    EXPECT_EQ(emptyRowsFrom(0), 60);
}

TEST_F(FwhmWindow, ACountOutside0To60OrNotAnIntegerIsRefusedOnceInFrontOfTheWindowAndTheLastValidOneKept)
{
    start();
    setThreePeaks();
    open();
    update("2");
    const Row first = row(0);
    // Not a number, empty, a fraction, just above 60, far above it, and negative.
    for (const char *count : {"abc", "", "1.5", "61", "1000", "-1"}) {
        SCOPED_TRACE(count);
        dialogs.clear();
        // The script answers the message as it comes, so the test goes on.
        dialogs.answer(kIncorrect);
        update(count);
        ASSERT_EQ(dialogs.shown(), QStringList{kIncorrect});
        EXPECT_EQ(dialogs.requests()[0].owner, form.get()) << "in front of the window that holds the edit";
        EXPECT_EQ(dialogs.requests()[0].type, platform::MsgDlgType::Error);
        // The edit shows the count in use again, and the table is unchanged.
        EXPECT_EQ(form->Edit1->text(), "2") << "the count in use";
        EXPECT_EQ(form->peakCount(), 2);
        EXPECT_EQ(row(0), first);
        EXPECT_EQ(row(1)[0], "350.250");
        EXPECT_EQ(row(2), Row{});
    }
    // Enter takes the count (or refuses it) and leaves the window open.
    dialogs.clear();
    dialogs.answer(kIncorrect);
    form->Edit1->setText("x");
    // Return goes through the same check; it neither presses a button nor closes the window.
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    EXPECT_EQ(dialogs.shown(), QStringList{kIncorrect});
    EXPECT_TRUE(form->isVisible());
    form->Edit1->setText("3");
    QTest::keyClick(form->Edit1, Qt::Key_Return);
    EXPECT_EQ(form->peakCount(), 3);
    EXPECT_TRUE(form->isVisible());

    dialogs.clear();
    // A leading space is taken, and 60 is the highest count allowed.
    update(" 60");
    EXPECT_EQ(form->peakCount(), 60);
    EXPECT_EQ(row(2)[0], "817.125");
    // Zero is taken, not refused, and empties every row.
    update("0");
    EXPECT_EQ(emptyRowsFrom(0), 60);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(FwhmWindow, WhileMeasuringAWrongCountIsToldOnceAndTheScansGoOnWithTheCountInUse)
{
    // Two channels measure each on its own: their scans come while the box is open.
    ASSERT_TRUE(virt::AddInstrument(instrument("FWM0")));
    // Two instruments, so scans keep coming while the message is up.
    ASSERT_TRUE(virt::AddInstrument(instrument("FWM1")));
    startUp();
    MainUi().setChecked(ui::SubtractSavedDark1, true);
    open();
    core::StartStopbuttonClick(false);
    pass(50);
    int scansWhileOpen = 0;
    const auto scans = [] { return global.ScanCounter[0] + global.ScanCounter[1]; };
    // The scripted answer runs while the message is shown and counts the scans that arrive
    // meanwhile; at least three show that the message does not hold up measuring.
    dialogs.then(kIncorrect, [&](const platform::DialogRequest &) {
        const int before = scans();
        pass(50);
        scansWhileOpen = scans() - before;
    });
    form->Edit1->setText("61");
    form->Edit1Exit();
    pass(200);
    EXPECT_GE(scansWhileOpen, 3);
    EXPECT_EQ(dialogs.shown(), QStringList{kIncorrect}) << "no scan asks again";
    // The edit falls back to 10, the count the window had.
    EXPECT_EQ(form->Edit1->text(), "10");
    core::StartStopbuttonClick(false);
    // The second click stops measuring, and the button reads Start again.
    EXPECT_EQ(caption(), "Start");
}

TEST_F(FwhmWindow, TheTableFollowsTheScansOfTheLampAtTheNextFrame)
{
    // The lamp's highest line, 546.08 nm, gives 904 counts per ms on the 14-bit scale (line and
    // continuum), four times that on the 16-bit scale, over a dark of about 1920.
    ASSERT_TRUE(virt::AddInstrument(instrument("FWL")));
    startUp();
    MainUi().setChecked(ui::SubtractSavedDark1, true);
    open();
    ASSERT_EQ(row(0), Row{}) << "nothing measured yet";
    core::StartStopbuttonClick(false);
    pass(11);
    ASSERT_GE(global.ScanCounter[0], 1);
    // The table is filled at the next frame, not at each scan.
    testsupport::SettleFrames();
    EXPECT_NEAR(row(0)[0].toDouble(), 546.08, 0.05);
    // 904 counts per ms, times four for the 16-bit scale, over 10 ms, plus a dark of 1920: about
    // 38080.
    EXPECT_NEAR(row(0)[1].toDouble(), 4 * 904 * 10 + 1920, 600);
    // Half the light halves the line: 4 x 452 x 10 + 1920 is about 20000.
    virt::SetLightLevel("FWL", 0.5);
    pass(22);
    testsupport::SettleFrames();
    EXPECT_NEAR(row(0)[0].toDouble(), 546.08, 0.05);
    EXPECT_NEAR(row(0)[1].toDouble(), 4 * 452 * 10 + 1920, 400);
    core::StartStopbuttonClick(false);
}

TEST_F(FwhmWindow, TheBaselineAdviceDependsOnDynamicDarkAndSubtractSavedDark)
{
    struct Case {
        uint8_t detector;
        bool dynamicDark, subtractDark;
        QString advice;
    };
    // Type 3 corrects its dark itself; type 1 only from library version 1.7 on.
    const Case cases[] = {
        {core::DetectorSonyILX554, false, false, kBaselineLong},
        {core::DetectorSonyILX554, true, false, {}},
        {core::DetectorSonyILX554, false, true, {}},
        {core::DetectorHam8378, true, false, kBaselineShort},
        {core::DetectorHam8378, false, false, kBaselineShort},
        {core::DetectorHam8378, true, true, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.detector) << " dynamic " << c.dynamicDark << " subtract "
                                        << c.subtractDark);
        // Library 1.6 lies below the 1.7 at which one detector type starts to count dynamic dark.
        reset();
        start(1, c.detector, "1.6.0.0");
        MainUi().setChecked(ui::CorrectforDynamicDark1, c.dynamicDark);
        MainUi().setChecked(ui::SubtractSavedDark1, c.subtractDark);
        EXPECT_EQ(mainwindow::FwhmBaselineAdvice(), c.advice);
    }
    // Showing the window tells it; the window opens all the same.
    MainUi().setChecked(ui::SubtractSavedDark1, false);
    // Saved dark is switched off with the last case's detector, so opening tells the short advice.
    dialogs.answer(kBaselineShort);
    open();
    EXPECT_EQ(dialogs.shown(), QStringList{kBaselineShort});
}

TEST_F(FwhmWindow, ARowClickMovesTheCursorToItsPeakAndAnEmptyRowDoesNothing)
{
    start();
    setThreePeaks();
    open();
    // cellClicked takes row then column: row 1 holds the 350.250 nm peak.
    emit form->AdvStringGrid1->cellClicked(1, 2);
    EXPECT_EQ(MainUi().text(ui::EditWav), "350.250");
    EXPECT_FLOAT_EQ(global.CursorWavelength, 350.25f);
    // Rows 20 and 5 are empty, so neither click changes the cursor.
    emit form->AdvStringGrid1->cellClicked(20, 0);
    emit form->AdvStringGrid1->cellClicked(5, 1);
    EXPECT_EQ(MainUi().text(ui::EditWav), "350.250");
    EXPECT_FLOAT_EQ(global.CursorWavelength, 350.25f);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(FwhmWindow, FwmNamesGetTheirExtensionUnlessTheyHaveItInAnyCase)
{
    const struct {
        const char *chosen, *saved;
    } cases[] = {
        {"/d/peaks", "/d/peaks.fwm"},         {"/d/peaks.fwm", "/d/peaks.fwm"},   {"/d/peaks.FWM", "/d/peaks.FWM"},
        {"/d/peaks.Fwm", "/d/peaks.Fwm"},     {"/d/peaks.txt", "/d/peaks.txt.fwm"}, {"/d.fwm/peaks", "/d.fwm/peaks.fwm"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mainwindow::WithFwmExtension(c.chosen), c.saved);
}

TEST_F(FwhmWindow, SaveAsWritesTheRowsUpToTheFirstEmptyFirstCellAndAsksBeforeOverwriting)
{
    start();
    setScope(0, {{600.0, 3.0, 40000}, {300.5, 1.5, 30000}});
    open();
    update("3");
    const QString path = dir.file("table.fwm");
    // The chosen name lacks the extension, so the file is written as table.fwm.
    dialogs.answerFiles("", {dir.file("table")});
    form->Savebtn->click();
    // The save dialog opens in DataDir and offers the serial text with .fwm.
    EXPECT_EQ(dialogs.requests().back().value, global.DataDir);
    EXPECT_EQ(dialogs.requests().back().fileName, global.DataDir + global.SerialText + ".fwm");
    // Three peaks asked, but only two found, so two lines: fixed-width columns ending in CRLF.
    const QByteArray three = "500.000     40000.0       3.532\r\n"
                             "350.250     30000.0       1.766\r\n";
    EXPECT_EQ(fileBytes(path), three);

    // The user empties the second row's wavelength: the file ends before it. An existing file
    // is rewritten only after Yes.
    form->AdvStringGrid1->setCell(0, 1, QString());
    const QString question = path + " already exists. Overwrite?";
    // No leaves the earlier file as it was.
    dialogs.answerFiles("", {path}).answer(question, platform::mrNo);
    form->Savebtn->click();
    EXPECT_EQ(fileBytes(path), three);
    dialogs.answerFiles("", {path}).answer(question, platform::mrYes);
    form->Savebtn->click();
    EXPECT_EQ(fileBytes(path), "500.000     40000.0       3.532\r\n");
    // Every scripted answer was used.
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(FwhmWindow, MenuCommandsShowAndHideTheWindowAndSwitchTheMarks)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("FWT")));
    // A real main window, so its menu items can be found by name and triggered.
    mainwindow::TForm1 mainWindow;
    dialogs.clear();
    MainUi().setChecked(ui::SubtractSavedDark1, true);
    const auto item = [&mainWindow](const char *name) { return mainWindow.menuItem(QString::fromLatin1(name)); };
    const auto shownBy = [&](bool peaksItem, bool barItem) {
        return form->isVisible() && item("ShowAllFWHMandPeaks1")->isChecked() == peaksItem &&
               item("ShowAllFWHM1")->isChecked() == barItem;
    };
    // The peaks item shows the window and checks both items.
    item("ShowAllFWHMandPeaks1")->trigger();
    EXPECT_TRUE(shownBy(true, true));
    item("ShowAllFWHMandPeaks1")->trigger();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(item("ShowAllFWHMandPeaks1")->isChecked() || item("ShowAllFWHM1")->isChecked());
    item("ShowAllFWHM1")->trigger();  // the hidden item of the main menu
    EXPECT_TRUE(shownBy(false, true));
    // Button2 hides the window as the menu item does.
    form->Button2->click();
    EXPECT_FALSE(form->isVisible());
    item("ShowAllFWHMandPeaks1")->trigger();
    form->close();  // the window's own close box
    EXPECT_FALSE(item("ShowAllFWHMandPeaks1")->isChecked() || item("ShowAllFWHM1")->isChecked());

    const QString enabled = "FWHM enabled. Please make sure that the menu option \rSetup - Subtract Saved Dark has "
                            "been enabled. Use the \rALT key in combination with a left mouse click on the peaks \rfor "
                            "which the FWHM needs to be calculated";
    // Switching the display on clears the marks and tells how to make them.
    global.FwhmMarkCount = 3;
    dialogs.answer(enabled);
    item("DisplayFWHMinGraphafterselection1")->trigger();
    EXPECT_TRUE(item("DisplayFWHMinGraphafterselection1")->isChecked());
    EXPECT_EQ(global.FwhmMarkCount, 0);
    global.FwhmMarkCount = 2;
    item("DisplayFWHMinGraphafterselection1")->trigger();
    EXPECT_FALSE(item("DisplayFWHMinGraphafterselection1")->isChecked());
    EXPECT_EQ(global.FwhmMarkCount, 2) << "switching off keeps the marks";

    dialogs.answer(enabled).answer("Display FWHM in graph switched off");
    // DisplayFWHM1 switches the display each time: on with the first message, then off with the
    // second.
    item("DisplayFWHM1")->trigger();
    EXPECT_TRUE(item("DisplayFWHMinGraphafterselection1")->isChecked());
    item("DisplayFWHM1")->trigger();
    EXPECT_EQ(dialogs.shown(), (QStringList{enabled, enabled, "Display FWHM in graph switched off"}));
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(FwhmWindow, TheWindowIsCreatedAfterTheAutosaveWindowAndBeforeTheReflectanceEditor)
{
    QStringList names;
    for (const auto &f : mainwindow::FormList())
        names << f.className;
    const auto at = names.indexOf("TFWHMForm");
    // The FWHM window is made right after the autosave window in FormList's order.
    EXPECT_EQ(at, names.indexOf("TAutoSaveForm") + 1);
    // Only forms of the history application, when it is registered, come between.
    const auto editor = names.indexOf("Twst_editor");
    ASSERT_LT(at, editor);
    for (auto i = at + 1; i < editor; ++i)
        EXPECT_TRUE(QStringList({"TOxForm", "Toxdisp", "TScripting"}).contains(names[i])) << names[i].toStdString();
}

} // namespace fwhm_test
