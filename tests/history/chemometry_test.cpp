/*
 * Tests the calibration form and the chemometry functions it uses. These read the mean absorbance
 * over a band, fit first and second order lines by least squares, and write, read and load
 * 100-line calibration files. They also compute a channel's concentration from its line. Fits are
 * checked against referenceFit, an extended-precision solution of the normal equations. The
 * fixture opens the form once per test, which writes channel 0's example calibration; then it
 * clears the dialog queue, so each test scripts its own questions and answers in the order they
 * are asked.
 */
#include "concentration_fixture.h"
#include "history/Tcalibrationform.h"
#include "history/chemometry.h"
#include "platform/chart/chart.h"
#include "platform/grid.h"
#include "platform/ioerror.h"
#include "platform/radiogroup.h"
#include "state/kit/filelookup.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"
#include "tick_labels.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace chemometry_test {

using core::global;
using history::CalcConcentration;

// Least squares through the points by the normal equations, solved by Cramer's rule in extended
// precision: the reference the fits are held to.
std::array<long double, 3> referenceFit(const std::vector<long double> &x, const std::vector<long double> &y, int m)
{
    // s[k] sums x^k for k = 0..4 and t[j] sums y · x^j; these are the entries of the normal
    // equations.
    long double s[5] = {}, t[3] = {};
    for (std::size_t i = 0; i < x.size(); ++i) {
        long double p = 1;
        for (int k = 0; k < 5; ++k, p *= x[i])
            s[k] += p;
        t[0] += y[i];
        t[1] += y[i] * x[i];
        t[2] += y[i] * x[i] * x[i];
    }
    // m counts coefficients: 2 solves the 2 × 2 system for a straight line and leaves c2 at 0,
    // while 3 solves the 3 × 3 system for a parabola.
    if (m == 2) {
        const long double d = s[0] * s[2] - s[1] * s[1];
        return {(t[0] * s[2] - s[1] * t[1]) / d, (s[0] * t[1] - s[1] * t[0]) / d, 0};
    }
    // 3 × 3 determinant by expansion along the first row, arguments given row by row.
    const auto det = [](long double a, long double b, long double c, long double d, long double e, long double f,
                        long double g, long double h, long double i) {
        return a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    };
    // Cramer's rule: each coefficient is the determinant with its column replaced by t, over d.
    // Points all at one x make d zero.
    const long double d = det(s[0], s[1], s[2], s[1], s[2], s[3], s[2], s[3], s[4]);
    return {det(t[0], s[1], s[2], t[1], s[2], s[3], t[2], s[3], s[4]) / d,
            det(s[0], t[0], s[2], s[1], t[1], s[3], s[2], t[2], s[4]) / d,
            det(s[0], s[1], t[0], s[1], s[2], t[1], s[2], s[3], t[2]) / d};
}

class Chemometry : public historytest::ConcentrationFixture {
protected:
    void SetUp() override
    {
        ConcentrationFixture::SetUp();
        form = std::make_unique<history::Tcalibrationform>();
        form->show();  // channel 0's example calibration, written into data/chem
        // Drops the requests made while showing, so dialogs.unanswered() counts only a test's own.
        dialogs.clear();
    }
    void TearDown() override
    {
        // The form goes before the fixture's teardown, while the state it refers to still exists.
        form.reset();
        ConcentrationFixture::TearDown();
    }

    void fillGrid(const std::vector<std::pair<QString, QString>> &rows)
    {
        // All 30 rows are written, and unused ones are emptied, so points from a previous fill
        // cannot linger.
        for (int row = 1; row <= 30; ++row) {
            const bool filled = row <= int(rows.size());
            form->StringGrid1->setCell(1, row, filled ? rows[row - 1].first : QString());
            form->StringGrid1->setCell(2, row, filled ? rows[row - 1].second : QString());
        }
    }

    // Sets the band, makes the row current and clicks Read; returns the row's absorbance cell,
    // empty when the reading was refused. setCurrentCell takes the row first and cell() takes the
    // column first.
    QString readAt(int row, const QString &peak, const QString &width)
    {
        form->Peakedit->setText(peak);
        form->PeakWidthEdit->setText(width);
        form->StringGrid1->setCurrentCell(row, 1);
        form->ReadBtn->click();
        return form->StringGrid1->cell(1, row);
    }

    QString chemDir() const { return dir.path() + "/data/chem/"; }

    std::unique_ptr<history::Tcalibrationform> form;
};

TEST_F(Chemometry, ReadsTheBandMeanAbsorbanceAndRefusesBandsOutsideTheRange)
{
    // Absorbance (x - 300) / 1000 along the wavelength: the mean over 489.9 .. 510.5 nm is 0.2002.
    setAbsorbance(0, [](double x) { return (x - 300) / 1000; });
    // A comma is accepted as the decimal mark, so the peak is 500.2 and the band 500.2 ± 10.3
    // spans 489.9 .. 510.5 nm. The mean (500.2 - 300) / 1000 is shown to three places.
    EXPECT_EQ(readAt(5, "500,2", "10.3"), " 0.200");
    EXPECT_EQ(form->ReadBtn->text(), "Read Absorbance for point 5");
    // Within 1e-8: the absorbance formula's own 1 / ln 10 has nine digits.
    EXPECT_NEAR(history::ChemBandAbsorbance(0), 0.2002, 1e-8);
    EXPECT_EQ(global.ChemPeak[0], 500.2);

    struct Case {
        const char *peak, *width, *message;
    };
    // 300 - 5 = 295 lies below the measured range and 795 + 5 = 800 above it; a width of 0.01 and
    // a peak that is not a number are refused as input.
    const Case refused[] = {
        {"300", "5", "Incorrect start wavelength: 295.00 not in measurement range"},
        {"795", "5", "Incorrect end wavelength: 800.00 not in measurement range"},
        {"500", "0.01", "Incorrect Input!"},
        {"abc", "5", "Incorrect Input!"},
    };
    for (const Case &c : refused) {
        dialogs.answer(c.message);
        EXPECT_EQ(readAt(6, c.peak, c.width), "") << c.message;
    }
    EXPECT_EQ(global.ChemPeak[0], 500.2) << "a refused band stores nothing";
    EXPECT_EQ(global.ChemWidth[0], 10.3);

    // Without saved dark data the reading is refused and the message names channel 0 by its name,
    // Master.
    global.DarkSaved[0] = false;
    dialogs.answer("Not possible to read absorbance value\n"
                   "Reference and dark data has not been saved or loaded for Master\n"
                   "Save or load reference and dark data first for Master  channel");
    EXPECT_EQ(readAt(6, "500", "5"), "");
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// Cleared, left and opened again: the channel's model is loaded anew, the read button names the
// point it writes, counted from 1, and a reading into a point of that model is asked about first.
TEST_F(Chemometry, AfterAClearAndAReopeningPointsCountFromOneAndALoadedPointIsReplacedOnlyWhenConfirmed)
{
    setAbsorbance(0, [](double x) { return (x - 300) / 1000; });
    // Clearing then closing and showing again reloads the channel's model into the grid.
    form->btnClearData->click();
    form->CloseBtn->click();
    form->show();
    EXPECT_EQ(form->StringGrid1->cell(1, 2), "0.201") << "the example reloaded";
    // The heading row current, as a click on a heading or the grid's first focus makes it.
    form->StringGrid1->setCurrentCell(0, 1);
    EXPECT_EQ(form->ReadBtn->text(), "Read Absorbance for point 1");

    const auto question = [](int point) {
        return QStringLiteral("Point %1 belongs to the loaded calibration line.\rReplace its absorbance with the "
                              "new reading?")
            .arg(point);
    };
    form->Peakedit->setText("500");
    form->PeakWidthEdit->setText("10");
    // Point 1 of the example is (0, 0); answering No keeps its absorbance 0.
    dialogs.answer(question(1), platform::mrNo);
    form->ReadBtn->click();
    EXPECT_EQ(form->StringGrid1->cell(1, 1), "0.000");
    dialogs.answer(question(2), platform::mrYes);
    EXPECT_EQ(readAt(2, "500", "10"), " 0.200");
    EXPECT_EQ(form->ReadBtn->text(), "Read Absorbance for point 2");
    // The example has four points, so row 5 is new and no question is expected.
    EXPECT_EQ(readAt(5, "500", "10"), " 0.200") << "after the model's points: not asked";
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(Chemometry, ABandEndingOnTheLastPixelReadsThatPixelAlone)
{
    // The rows end with pixel 999 (799.5 nm); the band 778.5 .. 799.5 nm ends on it.
    core::Global &g = global;
    setAbsorbance(0, [](double x) { return (x - 300) / 1000; });
    // Shrinking the capacity as well leaves each row exactly 1000 pixels long, so the band cannot
    // read beyond its end.
    for (auto *rows : {&g.ScopeData, &g.ReferenceData, &g.DarkData}) {
        (*rows)[0].resize(1000);
        (*rows)[0].shrink_to_fit();
    }
    EXPECT_EQ(readAt(5, "789", "10.5"), " 0.489");
    EXPECT_NEAR(history::ChemBandAbsorbance(0), 0.489, 1e-8);
}

// The bottom axis's labels keep two digits' room between them, and the legend leaves the points
// and the line of the calibration free.
TEST_F(Chemometry, TheChartsLabelsStandApartAndItsLegendLeavesTheCalibrationFree)
{
    platform::Chart &chart = *form->Chart1;
    chart.repaintNow();
    const platform::ChartAxis &x = chart.bottomAxis();
    const platform::ChartAxis &y = chart.leftAxis();
    testsupport::ExpectTickLabelsApart(chart, 3);

    const QRect legend = chart.legendRect();
    ASSERT_FALSE(legend.isEmpty());
    const platform::ChartSeries &points = chart.series(0);
    ASSERT_EQ(points.count(), 4);
    // The legend is grown by the marker size on each side, so no marker touches it either.
    const int marker = points.pointerSize();
    for (int i = 0; i < points.count(); ++i) {
        const QPoint at(x.calcPosition(points.x(i)), y.calcPosition(points.y(i)));
        EXPECT_FALSE(legend.adjusted(-marker, -marker, marker, marker).contains(at)) << "point " << i + 1;
    }
    const platform::ChartSeries &line = chart.series(1);
    ASSERT_EQ(line.count(), 4);
    // Series 1 is straight, so 61 samples along the chord from its first to its last point trace
    // it.
    for (int step = 0; step <= 60; ++step) {
        const double t = step / 60.0;
        const double ax = line.x(0) + t * (line.x(3) - line.x(0));
        const double ay = line.y(0) + t * (line.y(3) - line.y(0));
        EXPECT_FALSE(legend.contains(QPoint(x.calcPosition(ax), y.calcPosition(ay)))) << "line at " << ax;
    }
}

TEST_F(Chemometry, ExampleCalibrationIsWrittenLineByLine)
{
    form->ComboBox1->setCurrentIndex(1);
    form->ComboBox1Select();
    // Choosing channel 1 writes example1.cal and makes it that channel's model file.
    const QString path = chemDir() + "example1.cal";
    EXPECT_EQ(global.ChemModelFiles[1], path);
    const QByteArray bytes = kit::ReadFileBytes(path);
    QStringList lines = QString::fromLatin1(bytes).split("\r\n");
    ASSERT_EQ(lines.takeLast(), "");
    ASSERT_EQ(lines.size(), 100);

    // Points (0, 0), (0.402, 200), (0.796, 400), (1.204, 600); the band at the mean of 300 and
    // 799.5 nm, 549.75, rounded.
    const QString zero = " 0.00000000000000E+0000";
    QStringList fixed{"1", " 5.50000000000000E+0002", " 1.00000000000000E+0001", "mmol/l", "0", "4", zero, zero};
    EXPECT_EQ(lines.mid(0, 8), fixed);
    EXPECT_EQ(lines[9], " 4.02000000000000E-0001");
    EXPECT_EQ(lines[10], " 2.00000000000000E+0002");
    EXPECT_EQ(lines[12], " 7.96000000000000E-0001");
    EXPECT_EQ(lines[13], " 4.00000000000000E+0002");
    EXPECT_EQ(lines[15], " 1.20400000000000E+0000");
    EXPECT_EQ(lines[16], " 6.00000000000000E+0002");
    // Triples 5..30 are unused and written as zeros.
    for (int line = 18; line < 96; ++line)
        EXPECT_EQ(lines[line], zero) << "line " << line + 1;
    EXPECT_EQ(lines[98], zero) << "c2 of a first-order line";

    const std::vector<long double> x{0, 0.402L, 0.796L, 1.204L}, y{0, 200, 400, 600};
    const auto c = referenceFit(x, y, 2);
    long double squares = 0;
    // The fitted value of point i is at index 6 + 3i + 2, after its absorbance and concentration.
    for (std::size_t i = 0; i < 4; ++i) {
        const long double fitted = c[0] + c[1] * x[i];
        squares += (y[i] - fitted) * (y[i] - fitted);
        EXPECT_NEAR(lines[int(6 + 3 * i + 2)].toDouble(), double(fitted), 1e-9);
    }
    EXPECT_NEAR(lines[96].toDouble(), double(c[0]), 1e-9);
    EXPECT_NEAR(lines[97].toDouble(), double(c[1]), 1e-9);
    // Four points less two coefficients leave two degrees of freedom.
    EXPECT_NEAR(lines[99].toDouble(), std::sqrt(double(squares / 2)), 1e-9);
    EXPECT_NEAR(global.ChemCoefs[1].c1, double(c[1]), 1e-9);
    EXPECT_EQ(global.ChemUnits[1], "mmol/l");
    EXPECT_EQ(form->edtfchan->text(), "example1.cal");
}

TEST_F(Chemometry, FitsFirstAndSecondOrderLinesAsLeastSquares)
{
    // m = 2 is a first order fit and m = 3 a second order one, as FitChemLine takes them.
    const std::vector<long double> x{0.05L, 0.21L, 0.38L, 0.61L, 0.77L, 0.93L};
    const std::vector<long double> y{12, 101, 187, 322, 390, 488};
    history::ChemGridPoints points;
    points.count = 6;
    std::copy(x.begin(), x.end(), points.absorbance.begin());
    std::copy(y.begin(), y.end(), points.concentration.begin());
    for (int m : {2, 3}) {
        const history::ChemLine line = history::FitChemLine(points, m);
        const auto c = referenceFit(x, y, m);
        ASSERT_TRUE(line.ok);
        long double squares = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            const long double fitted = c[0] + c[1] * x[i] + c[2] * x[i] * x[i];
            squares += (y[i] - fitted) * (y[i] - fitted);
            EXPECT_NEAR(double(line.fitted[i]), double(fitted), 1e-9);
        }
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(double(line.coefficients[k]), double(c[k]), 1e-8) << m << " coefficients, c" << k;
        // The standard deviation divides by the points less the coefficients: 4 for a line and 3
        // for a parabola.
        EXPECT_NEAR(double(line.standardDeviation), std::sqrt(double(squares / (6 - m))), 1e-9);
    }
}

TEST_F(Chemometry, GridReadStopsAtTheFirstBadRowAndTooFewPointsAreRefused)
{
    // The "x" in row 3 ends the read: two points are kept, one error is counted, and rows 4 and 5
    // are never read.
    fillGrid({{"0.1", "10"}, {"0.2", "20"}, {"x", "30"}, {"0.4", "40"}, {"0.5", "50"}});
    const history::ChemGridPoints points = history::ReadChemGrid(*form->StringGrid1);
    EXPECT_EQ(points.count, 2);
    EXPECT_EQ(points.errors, 1);
    const auto coefficients = global.ChemCoefs[0];
    dialogs.answer("Incorrect Input!");
    // Any bad row refuses the calculation, even with two good points before it.
    form->CalculateBtn->click();

    // A row with an empty cell is skipped, not counted.
    fillGrid({{"0.1", "10"}, {"0.2", ""}, {"0,3", "30"}});
    // Row 2 is skipped for its empty cell and "0,3" is read with a comma, leaving two points.
    EXPECT_EQ(history::ReadChemGrid(*form->StringGrid1).count, 2);
    // Index 1 asks for a second order line, which needs three points.
    form->FitOrder->setItemIndex(1);
    dialogs.answer("At least 3 points are required for a second order calibration");
    form->CalculateBtn->click();
    fillGrid({{"0.1", "10"}});
    form->FitOrder->setItemIndex(0);
    dialogs.answer("At least 2 points are required for a first order calibration");
    form->CalculateBtn->click();
    // Points that no line fits: all at one absorbance.
    fillGrid({{"0.1", "10"}, {"0.1", "20"}, {"0.1", "30"}});
    // Three points at one absorbance make the normal equations singular, so no line is found and
    // the coefficients stay as they were.
    dialogs.answer("Calibration could not be calculated!");
    form->CalculateBtn->click();
    EXPECT_EQ(global.ChemCoefs[0].c1, coefficients.c1);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// The example line made at the first opening is the channel's loaded line: a reading into one of
// its points is asked about as into a line read from a file.
TEST_F(Chemometry, TheExampleLinesPointsAreAskedAboutAsALoadedLinesAre)
{
    // Rows written by the example count as loaded points, as rows read from a file do.
    setAbsorbance(0, [](double x) { return (x - 300) / 1000; });
    ASSERT_EQ(form->edtfchan->text(), "example0.cal");
    ASSERT_EQ(form->StringGrid1->cell(1, 3), " 0.398");
    // Row 3 holds the example's third point, so a reading there is asked about; No keeps 0.398.
    dialogs.answer("Point 3 belongs to the loaded calibration line.\rReplace its absorbance with the new reading?",
                   platform::mrNo);
    EXPECT_EQ(readAt(3, "500", "10"), " 0.398");
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(readAt(5, "500", "10"), " 0.200") << "after the example's four points: not asked";
}

TEST_F(Chemometry, NewLineIsAskedAboutThenDroppedAppliedOrSaved)
{
    core::Global &g = global;
    // On the line 2 + 500 A.
    fillGrid({{"0.1", "52"}, {"0.3", "152"}, {"0.5", "252"}});
    // Kept to show that answering No applies nothing.
    const auto example = g.ChemCoefs[0];
    // The three points lie on c = 2 + 500 A, so the summary shows those coefficients and a
    // deviation of 0.
    dialogs.answer("3 Points Used\r\rCalculated New Calibration Line Coefficients are:\r\r"
                   "Intercept     : 2.0000E+000\rCoefficient 1 : 5.0000E+002\rCoefficient 2 : 0.0000E+000\r\r"
                   "St. Deviation :  0.00000\r\rDo you want to save the new calibration line? ",
                   platform::mrNo);
    form->CalculateBtn->click();
    EXPECT_EQ(g.ChemCoefs[0].c1, example.c1) << "No changes nothing";
    EXPECT_EQ(form->Chart1->series(3).count(), 0) << "New Line cleared";
    EXPECT_EQ(form->Chart1->series(2).count(), 3) << "the grid points, none of the example's";

    // Yes applies the line to channel 0 even when the save dialog is then cancelled; only the
    // model file name stays at example0.cal.
    dialogs.answer("Do you want to save", platform::mrYes).answerFiles("", {}, platform::mrCancel);
    form->CalculateBtn->click();
    EXPECT_NEAR(g.ChemCoefs[0].c0, 2, 1e-9) << "Yes and a cancelled save: the line is the channel's";
    EXPECT_NEAR(g.ChemCoefs[0].c1, 500, 1e-9);
    EXPECT_EQ(g.ChemModelFiles[0], chemDir() + "example0.cal");
    EXPECT_EQ(g.ChemCalPointCount, 3);
    // Column 3 holds the fitted value: 2 + 500 · 0.3 = 152.
    EXPECT_EQ(form->StringGrid1->cell(3, 2), "152.000");
    EXPECT_EQ(form->Chart1->series(1).count(), 3) << "Actual Line";

    // The unit typed in the form is written into the saved file, whose first line gives channel 0
    // and whose sixth gives the three points.
    form->ConcUnitEdit->setText("g/l");
    dialogs.answer("Do you want to save", platform::mrYes).answerFiles("", {chemDir() + "mine"});
    form->CalculateBtn->click();
    EXPECT_EQ(g.ChemModelFiles[0], chemDir() + "mine.cal");
    EXPECT_EQ(form->edtfchan->text(), "mine.cal");
    const QStringList lines = kit::ReadTextLines(chemDir() + "mine.cal");
    ASSERT_EQ(lines.size(), 100);
    EXPECT_EQ(lines.mid(0, 6),
              (QStringList{"0", " 5.50000000000000E+0002", " 1.00000000000000E+0001", "g/l", "0", "3"}));
    // A name that ends in ".CAL" in capitals keeps its extension as typed, so ".cal" is compared
    // without regard to case.
    dialogs.answer("Do you want to save", platform::mrYes).answerFiles("", {chemDir() + "Other.CAL"});
    form->CalculateBtn->click();
    EXPECT_EQ(g.ChemModelFiles[0], chemDir() + "Other.CAL");
    EXPECT_TRUE(QFile::exists(chemDir() + "Other.CAL"));
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(Chemometry, ANameTypedWithoutItsExtensionIsAskedAboutBeforeItsFileIsReplaced)
{
    // An existing file the save must not overwrite until the question is answered Yes.
    const QString mine = chemDir() + "mine.cal";
    kit::WriteTextLines(mine, {"kept"});
    fillGrid({{"0.1", "52"}, {"0.3", "152"}, {"0.5", "252"}});
    // The question names the full path with ".cal" added, since the typed name lacks it.
    const QString question = mine + " already exists.\nDo you want to replace it?";
    // No shows the save dialog again, which is then cancelled.
    dialogs.answer("Do you want to save", platform::mrYes)
        .answerFiles("", {chemDir() + "mine"})
        .answer(question, platform::mrNo)
        .answerFiles("", {}, platform::mrCancel);
    form->CalculateBtn->click();
    EXPECT_EQ(kit::ReadTextLines(mine), QStringList{"kept"});
    EXPECT_EQ(global.ChemModelFiles[0], chemDir() + "example0.cal");

    // Yes replaces the one-line file with a full 100-line calibration and makes it the channel's
    // model.
    dialogs.answer("Do you want to save", platform::mrYes)
        .answerFiles("", {chemDir() + "mine"})
        .answer(question, platform::mrYes);
    form->CalculateBtn->click();
    EXPECT_EQ(kit::ReadTextLines(mine).size(), 100);
    EXPECT_EQ(global.ChemModelFiles[0], mine);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(Chemometry, LoadedFileSetsTheModelOfTheChannelItNamesAndGivesItsConcentration)
{
    core::Global &g = global;
    // A model of channel 2: band 490 .. 510 nm, c = 1 + 100 A + 2 A^2, two points.
    const auto calFile = [&](const QString &name, const QString &channel, const QString &count) {
        QStringList lines{channel, "500", "10", "ppm", "1", count};
        for (int k = 0; k < 30; ++k)
            lines << (k < 2 ? QString::number(0.1 * (k + 1)) : "0") << (k < 2 ? QString::number(10 * (k + 1)) : "0")
                  << "0";
        lines << "1" << "100" << "2" << "0.5";
        kit::WriteTextLines(chemDir() + name, lines);
        return chemDir() + name;
    };
    const QString path = calFile("two.cal", "2", "2");
    dialogs.answerFiles("", {path});
    form->LoadFileBtn->click();
    // Loading switches the form to the channel the file names, not the one shown before.
    EXPECT_EQ(form->ComboBox1->currentIndex(), 2);
    EXPECT_EQ(g.ChemModelFiles[2], path);
    EXPECT_EQ(g.ChemPeak[2], 500);
    EXPECT_EQ(g.ChemUnits[2], "ppm");
    EXPECT_EQ(g.ChemCoefs[2].c2, 2);
    EXPECT_EQ(g.ChemCalPointCount, 2);
    // Fit order 1 in the file selects the second order entry.
    EXPECT_EQ(form->FitOrder->itemIndex(), 1);
    EXPECT_EQ(form->Coef0Edit->text(), "1.0000E+000");
    EXPECT_EQ(form->StringGrid1->cell(2, 2), "20.000");
    // With a count of 2, row 3 stays empty although the file has zeros there.
    EXPECT_EQ(form->StringGrid1->cell(2, 3), "");

    // Absorbance 0.5: 1 + 50 + 0.5 (within 1e-6: the absorbance formula's 1 / ln 10 has nine
    // digits).
    setAbsorbance(2, [](double) { return 0.5; });
    // Starts true so the test shows CalcConcentration clears it when no pixel in the band is
    // saturated.
    bool saturated = true;
    EXPECT_NEAR(CalcConcentration(2, saturated), 51.5, 1e-6);
    EXPECT_FALSE(saturated);
    // Pixel 395 falls inside the 490 .. 510 nm band, so it marks the result saturated.
    g.SaturationSetting = 1;
    g.SaturatedPixels[2][395] = 1;  // 497.5 nm
    CalcConcentration(2, saturated);
    EXPECT_TRUE(saturated);
    // A band 790 .. 830 nm beyond the last pixel (799.5 nm): 9.5 nm of 0.5 over 40 nm.
    g.ChemPeak[2] = 810;
    g.ChemWidth[2] = 20;
    // Data ends at 799.5 nm, so the band 790 .. 830 nm has 9.5 nm of absorbance 0.5. The mean is
    // taken over the full 40 nm width: 0.5 · 9.5 / 40 = 0.11875.
    EXPECT_NEAR(CalcConcentration(2, saturated), 1 + 100 * 0.11875 + 2 * 0.11875 * 0.11875, 1e-6);
    // A half-width of 0.005 nm is at or below the 0.01 nm limit, so no concentration is computed.
    g.ChemWidth[2] = 0.005;
    EXPECT_EQ(CalcConcentration(2, saturated), 0) << "a half-width of 0.01 nm or less";

    // Files naming a channel that does not exist or too many points change nothing.
    const struct {
        const char *name, *channel, *count, *message;
    } refused[] = {
        {"seven.cal", "7", "2", "The calibration file seven.cal belongs to channel 7, which does not exist."},
        {"many.cal", "1", "31", "The calibration file many.cal holds 31 points; it can hold 0 to 30."},
    };
    // Channel 1's settings are checked after each refused file; a file refused for its channel
    // number or point count changes no channel.
    const QString channel1File = g.ChemModelFiles[1];
    for (const auto &r : refused) {
        dialogs.answerFiles("", {calFile(r.name, r.channel, r.count)}).answer(r.message);
        form->LoadFileBtn->click();
        EXPECT_EQ(g.ChemModelFiles[1], channel1File) << r.name;
        EXPECT_EQ(g.ChemPeak[1], 0) << r.name;
    }
    EXPECT_EQ(form->ComboBox1->currentIndex(), 2);
    EXPECT_EQ(g.ChemCalPointCount, 2);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(Chemometry, ACalibrationFileWithANumberThatIsNotFiniteIsRefused)
{
    // A well-formed file: channel 1, fit order 0, two points, 90 values of 0.5 for the triples,
    // then the coefficients and the deviation.
    QStringList good{"1", "500", "10", "ppm", "0", "2"};
    for (int k = 0; k < 30 * 3; ++k)
        good << "0.5";
    good << "1" << "100" << "0" << "0.5";
    // The peak, a concentration, the standard deviation (the last line).
    for (const auto &[line, text] : {std::pair{1, "NaN"}, std::pair{6 + 3 * 4 + 1, "+Inf"}, std::pair{99, "-inf"}}) {
        // The indices are zero-based: 1 is the peak, 6 + 3 · 4 + 1 = 19 is point 5's concentration
        // and 99 is the last line.
        QStringList lines = good;
        lines[line] = QString::fromLatin1(text);
        kit::WriteTextLines(chemDir() + "bad.cal", lines);
        try {
            history::ReadChemCalFile(chemDir() + "bad.cal");
            ADD_FAILURE() << text;
        } catch (const platform::EInOutError &e) {
            // The message names the file and the one-based line number of the value that is not
            // finite.
            EXPECT_TRUE(e.message().contains(QStringLiteral("bad.cal\", line %1").arg(line + 1))) << e.message().toStdString();
        }
    }
}

} // namespace chemometry_test
