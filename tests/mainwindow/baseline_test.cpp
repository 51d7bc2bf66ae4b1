/*
 * Tests the baseline correction form against a main chart, with scripted dialogs standing in for
 * the user. They cover loading and saving .bcf files: the first line must be "0" (linear) or "1"
 * (spline) and each later line is one mark. They also cover refusal by line number, the names
 * proposed for each series, the questions about unsaved marks when the series changes or the form
 * closes, the drawn baseline and the grid's header click. The fixture points the data and
 * last-open folders into the temporary directory before it builds the form. The helpers read the
 * marks back from MarkedX and from the grid's first column.
 */
#include "chart_fixture.h"
#include "chart_values.h"
#include "mainwindow/tools/TBaselineCorrectionF.h"
#include "platform/grid.h"
#include "platform/ioerror.h"
#include "platform/radiogroup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/textfile.h"

#include <QCheckBox>
#include <QComboBox>

namespace baseline_test {

using core::global;
using mainwindow::TBaselineCorrectionF;
using testsupport::MainChartFixture;

// Captions of the file dialogs; the scripted dialogs match their answers to a request by this
// text.
const QString kOpen = "Open Baseline Correction File";
const QString kSave = "Save Baseline Correction File";

class Baseline : public MainChartFixture {
protected:
    void SetUp() override
    {
        MainChartFixture::SetUp();
        // Ends in '/', because the proposed names are this folder with "BCMaster.bcf" or
        // "BCSlave1.bcf" appended directly.
        global.DataDir = dir.path() + '/';
        // This folder does not exist until a test creates it, as the test of proposed names does
        // before writing a display file there.
        global.LastOpenDir = dir.path() + "/last/";
        // Built after the chart and both folders are set, so that every test starts with a fresh
        // form.
        form = std::make_unique<TBaselineCorrectionF>();
    }
    void TearDown() override
    {
        form.reset();
        // Put back because the round-trip test switches it to ','; if that test failed midway, the
        // comma would otherwise stay in effect for later tests.
        kit::formatSettings().DecimalSeparator = '.';
        MainChartFixture::TearDown();
    }
    // Loads a file of these lines through the open dialog.
    void load(const QString &name, const QStringList &lines)
    {
        kit::WriteTextLines(dir.file(name), lines);
        // The answer is queued before the click, since the open dialog is asked for inside
        // btnLoadClick.
        dialogs.answerFiles(kOpen, {dir.file(name)});
        form->btnLoadClick();
    }
    std::vector<double> marks() const
    {
        // Only the first MarkedPointCount entries of MarkedX are live marks; the rest of the array
        // is left over.
        return {form->MarkedX.begin(), form->MarkedX.begin() + form->MarkedPointCount};
    }
    QStringList cells() const
    {
        QStringList texts;
        // Row 0 is the "x [cm-1]" header, so the marks start at row 1; the last row is the empty
        // row for the next mark, which makes the list end in "".
        for (int row = 1; row < form->AdvStringGrid2->rowCount(); ++row)
            texts << form->AdvStringGrid2->cell(0, row);
        return texts;
    }
    // Both boxes must be enabled; the first test shows that a single mark leaves them disabled.
    bool boxesEnabled() const { return form->chkShowBaseline->isEnabled() && form->chkCorrectBaseline->isEnabled(); }
    QByteArray file(const QString &name) const { return kit::ReadFileBytes(dir.file(name)); }
    // The series that the baseline drawn through the marks goes into.
    platform::ChartSeries &line() { return chart.series(mainwindow::BaselineLineSeries); }

    std::unique_ptr<TBaselineCorrectionF> form;
};

TEST_F(Baseline, FilesRoundTripWithEitherDecimalSeparator)
{
    EXPECT_EQ(form->windowTitle(), "Baseline Correction");
    EXPECT_EQ(form->AdvStringGrid2->cell(0, 0), "x [cm-1]");
    EXPECT_EQ(form->BCFComboBox->currentText(), "Master");
    EXPECT_FALSE(form->chkShowBaseline->isEnabled());

    // One mark is not enough for the check boxes.
    load("one.bcf", {"0", "150"});
    EXPECT_FALSE(boxesEnabled());
    // An empty line reads as 0, and "200,25" is taken with a comma while the separator is '.'; the
    // grid shows two decimals.
    load("in.bcf", {"1", "100.5", "200,25", "", "300"});
    EXPECT_EQ(form->rdgLinearOrSpline->itemIndex(), 1);
    EXPECT_EQ(marks(), (std::vector<double>{100.5, 200.25, 0, 300}));
    EXPECT_EQ(cells(), (QStringList{"100.50", "200.25", "0.00", "300.00", ""}));
    EXPECT_TRUE(boxesEnabled());

    // With ',' set, saving writes three decimals with commas and CRLF line ends, and the name
    // "out" is given the ".bcf" extension.
    kit::formatSettings().DecimalSeparator = ',';
    dialogs.answerFiles(kSave, {dir.file("out")});
    EXPECT_TRUE(form->btnSaveClick());
    EXPECT_EQ(file("out.bcf"), "1\r\n100,500\r\n200,250\r\n0,000\r\n300,000\r\n");
    EXPECT_TRUE(form->MarkedPointsSaved);

    // Reading the comma file back with '.' set yields the same marks, so either separator is
    // accepted on load.
    kit::formatSettings().DecimalSeparator = '.';
    dialogs.answerFiles(kOpen, {dir.file("out.bcf")});
    form->btnLoadClick();
    EXPECT_EQ(marks(), (std::vector<double>{100.5, 200.25, 0, 300}));
    EXPECT_EQ(cells().first(), "100.50");

    // A linear file switches the mode back to 0 and replaces all four earlier marks with its
    // single one.
    load("linear.bcf", {"0", "150"});
    EXPECT_EQ(form->rdgLinearOrSpline->itemIndex(), 0);
    EXPECT_EQ(marks(), std::vector<double>{150});
}

TEST_F(Baseline, WhatAMarkCannotHoldIsRefusedByLineAndTheLargestMarksReadBack)
{
    // 2147483520 is the largest four-byte float below 2^31; both signs are saved and read back
    // exactly, while 2147483648 (2^31) below is refused.
    load("wide.bcf", {"1", "2147483520", "-2147483520"});
    dialogs.answerFiles(kSave, {dir.file("out.bcf")});
    EXPECT_TRUE(form->btnSaveClick());
    EXPECT_EQ(file("out.bcf"), "1\r\n2147483520.000\r\n-2147483520.000\r\n");
    dialogs.answerFiles(kOpen, {dir.file("out.bcf")});
    form->btnLoadClick();
    const std::vector<double> wide{2147483520.0, -2147483520.0};
    EXPECT_EQ(marks(), wide);

    struct Case {
        QStringList lines;
        int refused;  // the line named
    };
    const Case cases[] = {
        {{"2", "100"}, 1},
        {{"spline", "100"}, 1},
        {{"0", "100", "1-2"}, 3},
        {{"0", "2147483648"}, 2},
        {{"0", "3e9"}, 2},
        {{"0", "1e39"}, 2},
        {{"0", "100", "nan"}, 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.join(" | ").toStdString());
        kit::WriteTextLines(dir.file("bad.bcf"), c.lines);
        dialogs.answerFiles(kOpen, {dir.file("bad.bcf")});
        try {
            form->btnLoadClick();
            // Reached only if the load returned instead of throwing.
            ADD_FAILURE() << "loaded";
        } catch (const platform::EInOutError &e) {
            // The message holds the file path, the line number and that line's text as written.
            EXPECT_EQ(e.message(), QStringLiteral("Invalid numeric input in \"%1\", line %2: \"%3\"")
                                       .arg(dir.file("bad.bcf"))
                                       .arg(c.refused)
                                       .arg(c.lines[c.refused - 1]));
        }
        // After every refused file, the marks and spline mode of the earlier wide file remain, so
        // nothing from a refused file is taken.
        EXPECT_EQ(marks(), wide);
        EXPECT_EQ(form->rdgLinearOrSpline->itemIndex(), 1);
    }
}

TEST_F(Baseline, AFileWithMoreMarksThanTheListHoldsStopsAtItsEnd)
{
    QStringList lines{"0"};
    // 4000 marks after the mode line, more than the 3648 the list holds.
    for (int i = 1; i <= 4000; ++i)
        lines << QString::number(i);
    load("long.bcf", lines);
    // Reading stops when the list is full: 3648 marks, the last being the value 3648, in grid row
    // 3648 because row 0 is the header.
    EXPECT_EQ(form->MarkedPointCount, 3648);
    EXPECT_EQ(form->MarkedX.back(), 3648);
    EXPECT_EQ(form->AdvStringGrid2->cell(0, 3648), "3648.00");
}

TEST_F(Baseline, TheProposedNamesFollowTheSeriesAndALoadOffersOnlyAnExistingOne)
{
    struct Case {
        int series;
        QString name;
    };
    // Series 0 and 1 are named in the data folder; display series FirstDisplaySeries + 2 is named
    // "display03" in the last-open folder, one above its offset.
    const std::vector<Case> cases = {{0, global.DataDir + "BCMaster.bcf"},
                                     {1, global.DataDir + "BCSlave1.bcf"},
                                     {mainwindow::FirstDisplaySeries + 2, global.LastOpenDir + "display03.bcf"}};
    // Created so that the display series' file can be written at the second step.
    QDir().mkpath(global.LastOpenDir);
    for (const Case &c : cases) {
        form->BaselineSeries = c.series;
        dialogs.clear();
        // Both dialogs are cancelled; btnSaveClick returns false when no file was chosen.
        dialogs.answer(kSave, platform::mrCancel).answer(kOpen, platform::mrCancel);
        EXPECT_FALSE(form->btnSaveClick());
        form->btnLoadClick();
        ASSERT_EQ(dialogs.requests().size(), 2u);
        EXPECT_EQ(dialogs.requests()[0].fileName, c.name);
        // The open dialog is given no name while the proposed file does not exist yet.
        EXPECT_TRUE(dialogs.requests()[1].fileName.isEmpty()) << "no such file yet";

        kit::WriteTextLines(c.name, {"0"});
        dialogs.clear();
        dialogs.answer(kOpen, platform::mrCancel);
        form->btnLoadClick();
        // Once the file exists, the open dialog proposes it.
        EXPECT_EQ(dialogs.requests()[0].fileName, c.name);
    }
}

TEST_F(Baseline, SavingAsksBeforeReplacingAndLoadingTellsOfAMissingFile)
{
    load("in.bcf", {"0", "100", "200"});
    dialogs.clear();
    kit::WriteTextLines(dir.file("taken.bcf"), {"kept"});
    // "taken" is given ".bcf" and found to exist; the No answer brings the save dialog back, and
    // the second pick is replaced after Yes.
    dialogs.answerFiles(kSave, {dir.file("taken")})
        .answer("taken.bcf already exists. Overwrite?", platform::mrNo)
        .answerFiles(kSave, {dir.file("taken.bcf")})
        .answer("taken.bcf already exists. Overwrite?", platform::mrYes);
    EXPECT_TRUE(form->btnSaveClick());
    EXPECT_EQ(file("taken.bcf"), "0\r\n100.000\r\n200.000\r\n");
    // Request 0 is the first save dialog, so request 1 is the overwrite question, shown as a
    // warning.
    EXPECT_EQ(dialogs.requests()[1].type, platform::MsgDlgType::Warning);

    // A missing file is reported with this message, and the load does nothing else.
    dialogs.answerFiles(kOpen, {dir.file("gone.bcf")}).answer("gone.bcf not found. No baseline correction file loaded. ");
    form->btnLoadClick();
    EXPECT_EQ(marks(), (std::vector<double>{100, 200})) << "the marks stay";
}

TEST_F(Baseline, ChangingTheSpectrumAsksToSaveUnsavedMarksAndStartsAnew)
{
    // Display slot 3 marked as shown, which adds "display04" to the series list.
    global.SavedGraphShown[3] = 1;
    const QString question = "By changing the displayed spectrum, the marked points for Master will be removed. "
                             "Do you want to save the marked points for Master?";
    for (int answer : {platform::mrYes, platform::mrNo}) {
        form->BaselineSeries = 0;
        form->MarkedPointsSaved = false;
        load("in.bcf", {"0", "100", "200"});
        form->chkShowBaseline->setChecked(true);
        // Removed so that the file exists afterwards only if the Yes answer saved it.
        QFile::remove(dir.file("BCMaster.bcf"));

        // Rebuilds the list: the master, the slave and each shown display slot, numbered from 1.
        form->BCFComboBoxDropDown();
        QStringList items;
        for (int i = 0; i < form->BCFComboBox->count(); ++i)
            items << form->BCFComboBox->itemText(i);
        EXPECT_EQ(items, (QStringList{"Master", "Slave1", "display04"}));
        EXPECT_EQ(form->BCFComboBox->currentText(), "Master");

        form->BCFComboBox->setCurrentIndex(2);
        dialogs.answer(question, answer);
        if (answer == platform::mrYes)
            dialogs.answerFiles(kSave, {dir.file("BCMaster.bcf")});
        // Asks the question only because the marks are unsaved; Yes saves through the save dialog
        // and No discards.
        form->BCFComboBoxChange();
        EXPECT_EQ(QFile::exists(dir.file("BCMaster.bcf")), answer == platform::mrYes);
        // Display slot 3 (shown as "display04") becomes series FirstDisplaySeries + 3, and the
        // mark series takes that series' colour.
        EXPECT_EQ(form->BaselineSeries, mainwindow::FirstDisplaySeries + 3);
        EXPECT_EQ(form->BaselineSlot, 3);
        EXPECT_EQ(chart.series(mainwindow::BaselineMarkSeries).color(), chart.series(mainwindow::FirstDisplaySeries + 3).color());
        EXPECT_EQ(form->MarkedPointCount, 0);
        // The grid returns to the header and the empty entry row, and the baseline display is
        // switched off.
        EXPECT_EQ(form->AdvStringGrid2->rowCount(), 2);
        EXPECT_FALSE(form->chkShowBaseline->isChecked());
        EXPECT_FALSE(boxesEnabled());
    }

    // Saved marks are not asked about.
    form->BaselineSeries = 0;
    load("in.bcf", {"0", "100", "200"});
    form->MarkedPointsSaved = true;
    form->BCFComboBox->setCurrentIndex(form->BCFComboBox->findText("Slave1"));
    form->BCFComboBoxChange();
    EXPECT_EQ(form->BaselineSeries, 1);
}

TEST_F(Baseline, ClosingAsksAboutUnsavedMarks)
{
    const QString question = "By closing this form, the marked points for Master will be removed. "
                             "Do you want to save the marked points for Master?";
    struct Case {
        int answer;
        bool open;
        bool saved;
    };
    // Cancel keeps the form open with its marks; Yes saves and then closes; No closes without
    // saving. Both of the closing answers clear the marks.
    for (const Case &c : {Case{platform::mrCancel, true, false}, Case{platform::mrYes, false, true},
                          Case{platform::mrNo, false, false}}) {
        form->show();
        form->MarkedPointsSaved = false;
        load("in.bcf", {"0", "100", "200"});
        dialogs.answer(question, c.answer);
        if (c.answer == platform::mrYes)
            dialogs.answerFiles(kSave, {dir.file("closed.bcf")});
        form->btnCloseClick();
        EXPECT_EQ(form->isVisible(), c.open);
        EXPECT_EQ(form->MarkedPointsSaved, c.saved);
        EXPECT_EQ(form->MarkedPointCount, c.open ? 2 : 0);
        // Four rows for two marks: the header, two marks and the empty row.
        EXPECT_EQ(form->AdvStringGrid2->rowCount(), c.open ? 4 : 2);
    }
    // Written only by the Yes case.
    EXPECT_EQ(file("closed.bcf"), "0\r\n100.000\r\n200.000\r\n");

    // Without marks it closes at once.
    form->show();
    dialogs.clear();
    form->btnCloseClick();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(Baseline, TheBaselineJoinsTheMarksLinearlyOrAlongASpline)
{
    load("in.bcf", {"0", "100", "200", "300"});
    // Hidden first, so that visible() afterwards shows that the click made it visible.
    line().setVisible(false);
    form->chkShowBaseline->setChecked(true);
    form->chkShowBaselineClick();
    EXPECT_TRUE(line().visible());
    EXPECT_EQ(line().color(), QColor(Qt::black));
    EXPECT_EQ(line().penWidth(), 2);
    // Linear mode draws just the three marks, as points joined by straight lines.
    EXPECT_EQ(testsupport::Values(line().xValues()), (std::vector<double>{100, 200, 300}));
    EXPECT_EQ(testsupport::Values(line().yValues()), (std::vector<double>{0, 0, 0}));

    // Spline: ceil(3648 / 6) = 608 points per interval, 2 x 608 + 1 in all.
    form->rdgLinearOrSpline->setItemIndex(1);
    form->rdgLinearOrSplineClick();
    ASSERT_EQ(line().count(), 1217);
    EXPECT_DOUBLE_EQ(line().x(0), 100);
    // The second and third marks fall exactly on the interval boundaries at points 608 and 1216.
    EXPECT_DOUBLE_EQ(line().x(608), 200);
    EXPECT_DOUBLE_EQ(line().x(1216), 300);
    // Through three marks with zero y, the spline does not rise above zero.
    EXPECT_DOUBLE_EQ(line().maxY(), 0);

    form->chkShowBaseline->setChecked(false);
    form->chkShowBaselineClick();
    // Unchecking empties the series rather than only hiding it.
    EXPECT_EQ(line().count(), 0);
}

TEST_F(Baseline, AClickOnTheHeaderMovesTheCellsUpUnderAnEmptyFirstCell)
{
    platform::Grid &grid = *form->AdvStringGrid2;
    // Row 1 is left empty below the header, with "5" and "7" in rows 2 and 3.
    grid.setRowCount(4);
    grid.setCell(0, 2, "5");
    grid.setCell(0, 3, "7");
    // Each cell moves up one row, and the emptied last cell becomes the entry row.
    form->AdvStringGrid2FixedCellClick();
    EXPECT_EQ(cells(), (QStringList{"5", "7", ""}));
    form->AdvStringGrid2FixedCellClick();
    // A second click changes nothing, because row 1 already holds a value.
    EXPECT_EQ(cells(), (QStringList{"5", "7", ""})) << "the first cell is not empty";
    EXPECT_EQ(grid.cell(0, 0), "x [cm-1]");
}

} // namespace baseline_test
