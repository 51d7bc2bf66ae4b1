/*
 * Tests the wavelength calibration helpers that work on a KalGrid without a window. These fill
 * grid rows from a peak table, collect locked rows and calibration points, choose how many
 * coefficients to fit, check a new calibration against limits, sort, reformat and colour rows, and
 * read a literature line file. Small builders make peak tables, pre-filled grids, typed rows and
 * point sets, so each helper is checked on its own with known numbers. Each grid row holds a
 * present wavelength, a standard line and their difference, with a pixel and a lock state kept
 * beside it.
 */
#include "platform/ioerror.h"
#include "platform/regression.h"
#include "service/wavecalibration.h"
#include "temp_workdir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace wavecalibration_test {

using namespace service;

// A test peak: its pixel, the present wavelength shown in ColPresent, and the matched line, 0
// meaning none was matched.
struct Peak {
    float pixel;
    float present;
    float matched;
};

platform::PeakTable peaksOf(std::initializer_list<Peak> peaks)
{
    // Value-initialised, so entries past the given peaks stay zero while the given ones are marked
    // with valid 2.
    platform::PeakTable table{};
    std::size_t k = 0;
    for (const Peak &p : peaks) {
        table[k].valid = 2;
        table[k].position = p.pixel;
        table[k].wavelength = p.present;
        table[k].matchedWavelength = p.matched;
        ++k;
    }
    return table;
}

KalGrid filled(std::initializer_list<Peak> peaks, int n = 60)
{
    KalGrid grid;
    // Row 59 is dirtied first so a test can see that FillPeakRows clears rows it does not fill.
    grid.cell(ColStandard, 59) = "stale";
    // No locked peaks and a start row of 0, so rows fill from the top.
    FillPeakRows(peaksOf(peaks), n, LockedPeaks{}, 0, grid);
    return grid;
}

QStringList row(const KalGrid &grid, int r)
{
    return {grid.cell(ColPresent, r), grid.cell(ColStandard, r), grid.cell(ColDelta, r)};
}

TEST(CalibrationRows, PeaksFillTheRowsWithTheirLinesWithinTheTolerance)
{
    const KalGrid grid = filled({{812.5f, 440.84f, 435.84f},    // exactly 5 nm off: still matched
                                 {300.25f, 250.0f, 255.01f},   // 5.01 nm off: no line
                                 {120, 300.5f, 0},             // nothing matched
                                 {1500, 546.5f, 546.08f}},
                                3);
    // The difference column is present minus standard. n = 3 caps the rows, so the 1500-pixel peak
    // gets no row, leaving pixel 0 and lock -1.
    EXPECT_EQ(row(grid, 0), (QStringList{" 440.84", " 435.84", "   5.00"}));
    EXPECT_EQ(row(grid, 1), (QStringList{" 250.00", "", ""}));
    EXPECT_EQ(row(grid, 2), (QStringList{" 300.50", "", ""}));
    EXPECT_EQ(row(grid, 3), (QStringList{"", "", ""})) << "n = 3 rows";
    EXPECT_EQ(row(grid, 59), (QStringList{"", "", ""}));
    EXPECT_EQ(grid.pixels[0], 812.5f);
    EXPECT_EQ(grid.pixels[1], 300.25f);
    EXPECT_EQ(grid.pixels[3], 0);
    EXPECT_EQ(grid.lock[2], 0) << "an unchecked lock box per filled row";
    EXPECT_EQ(grid.lock[3], -1);
}

TEST(CalibrationRows, TheMercuryDoubletIsExchangedOnlyWhenThatLowersTheSummedDistance)
{
    struct Case {
        const char *what;
        Peak a, b;  // matched to 576.96 and to 579.07
        QStringList rowA, rowB;
    };
    const Case cases[] = {
        // Straight 3 + 3 = 6, crossed 0.89 + 0.89 = 1.78.
        {"crosswise", {100, 579.96f, 576.96f}, {110, 576.07f, 579.07f},
         {" 579.96", " 579.07", "   0.89"}, {" 576.07", " 576.96", "  -0.89"}},
        // Straight 0.5 + 0.5, crossed 1.61 + 2.61.
        {"straight", {100, 577.46f, 576.96f}, {110, 579.57f, 579.07f},
         {" 577.46", " 576.96", "   0.50"}, {" 579.57", " 579.07", "   0.50"}},
        // Crossed 4.07 + 4.04 against straight 1.96 + 1.93.
        {"outside both lines", {100, 575.0f, 576.96f}, {110, 581.0f, 579.07f},
         {" 575.00", " 576.96", "  -1.96"}, {" 581.00", " 579.07", "   1.93"}},
    };
    for (const Case &c : cases) {
        // Each pair is filled alone, so rows 0 and 1 hold peaks a and b in that order.
        const KalGrid grid = filled({c.a, c.b});
        EXPECT_EQ(row(grid, 0), c.rowA) << c.what;
        EXPECT_EQ(row(grid, 1), c.rowB) << c.what;
    }
    // Equal sums (present values on the same side of both lines): |P(A) - 579.07| + |P(B) - 576.96|
    // = 4.11 + 2.00 = |P(A) - 576.96| + |P(B) - 579.07| = 2.00 + 4.11: kept.
    const KalGrid tie = filled({{100, 574.96f, 576.96f}, {110, 574.96f, 579.07f}});
    EXPECT_EQ(tie.cell(ColStandard, 0), " 576.96");
    EXPECT_EQ(tie.cell(ColStandard, 1), " 579.07");
}

TEST(CalibrationRows, A40778LineWithoutA40466RowIsTakenFor40466)
{
    // Next to 435.84 only, the 407.78 match is written as 404.66 with 408.10 - 404.66 = 3.44. Once
    // a 404.66 row exists, 407.78 stays with 0.32.
    const KalGrid alone = filled({{300, 408.1f, 407.78f}, {500, 436.0f, 435.84f}});
    EXPECT_EQ(row(alone, 0), (QStringList{" 408.10", " 404.66", "   3.44"}));
    const KalGrid both = filled({{300, 408.1f, 407.78f}, {290, 404.9f, 404.66f}});
    EXPECT_EQ(row(both, 0), (QStringList{" 408.10", " 407.78", "   0.32"}));
    // A 404.66 line too far from its peak fills no row: it does not count.
    const KalGrid far = filled({{300, 408.1f, 407.78f}, {290, 398.0f, 404.66f}});
    // 398.0 lies 6.66 from 404.66, past the 5 nm tolerance.
    EXPECT_EQ(far.cell(ColStandard, 0), " 404.66");
}

TEST(CalibrationRows, LockedRowsComeFirstAndTheirLinesAreNotOfferedAgain)
{
    KalGrid grid = filled({{300, 436.0f, 435.84f}, {500, 546.2f, 546.08f}});
    // Row 1 is marked locked. CollectLockedRows copies it out and returns how many it found, here
    // 1.
    grid.lock[1] = 1;
    LockedPeaks locked{};
    ASSERT_EQ(CollectLockedRows(grid, locked), 1);
    // Filling starts at row 1, after the locked row. The 546.3 peak at pixel 502 matches the
    // locked 546.08 line and takes no row, so row 0 keeps 546.20 and pixel 500.
    FillPeakRows(peaksOf({{502, 546.3f, 546.08f}, {300, 436.0f, 435.84f}}), 2, locked, 1, grid);
    EXPECT_EQ(row(grid, 0), (QStringList{" 546.20", " 546.08", "   0.12"}));
    EXPECT_EQ(grid.lock[0], 1);
    EXPECT_EQ(grid.pixels[0], 500);
    EXPECT_EQ(row(grid, 1), (QStringList{" 436.00", " 435.84", "   0.16"}));
}

// Rows as if typed by hand: a present of 500.00, the standard text as given, and the pixel stored
// beside the row.
KalGrid typed(std::initializer_list<std::pair<float, QString>> rows)
{
    KalGrid grid;
    int r = 0;
    for (const auto &[pixel, standard] : rows) {
        grid.cell(ColPresent, r) = " 500.00";
        grid.cell(ColStandard, r) = standard;
        grid.pixels[static_cast<std::size_t>(r)] = pixel;
        ++r;
    }
    return grid;
}

TEST(CalibrationPoints, RowsWithAPeakAndAStandardBecomePointsInGridOrder)
{
    // A kept row needs a nonzero pixel and a standard reading as a nonzero number. Rows 1 (pixel
    // 0), 2 (blank) and 3 ("0") are skipped. A comma decimal and surrounding spaces are accepted.
    const CalibrationPoints points =
        CollectCalibrationPoints(typed({{812.5f, " 435.84"}, {0, " 546.08"}, {300, "   "}, {400, "0"},
                                        {1500, "579,07 "}, {200, "  253.65"}}));
    EXPECT_FALSE(points.inputError);
    ASSERT_EQ(points.count, 3);
    EXPECT_EQ(points.x[0], 812.5L);
    EXPECT_EQ(points.y[0], static_cast<long double>(435.84));
    EXPECT_EQ(points.x[1], 1500);
    EXPECT_EQ(points.y[1], static_cast<long double>(579.07)) << "a comma for the decimal point";
    EXPECT_EQ(points.x[2], 200);
    EXPECT_EQ((std::vector<bool>(points.used.begin(), points.used.begin() + 7)),
              (std::vector<bool>{true, false, false, false, true, true, false}));

    // A second comma, a letter or a malformed exponent sets inputError.
    for (const char *bad : {"579,07,1", "57a", "1e5e"}) {
        EXPECT_TRUE(CollectCalibrationPoints(typed({{100, " 435.84"}, {200, bad}})).inputError) << bad;
    }
}

CalibrationPoints pointsOf(std::initializer_list<std::pair<long double, long double>> xy)
{
    CalibrationPoints p;
    for (const auto &[x, y] : xy) {
        p.x[static_cast<std::size_t>(p.count)] = x;
        p.y[static_cast<std::size_t>(p.count)] = y;
        ++p.count;
    }
    return p;
}

TEST(CalibrationFit, TheCoefficientCountIsTheTrialWithTheSmallestDeviation)
{
    // A cubic: four coefficients fit it exactly, three do not.
    CalibrationPoints cubic;
    // Eight points at pixels 100, 500 .. 2900 on an exact cubic.
    for (int i = 0; i < 8; ++i) {
        const long double x = 100 + 400 * i;
        cubic.x[static_cast<std::size_t>(i)] = x;
        cubic.y[static_cast<std::size_t>(i)] = 200 + 0.3L * x - 2e-5L * x * x + 3e-9L * x * x * x;
    }
    cubic.count = 8;
    // The second argument sets the cap: 1 allows trials up to 4 coefficients, 0 up to 3.
    EXPECT_EQ(ChooseCoefficientCount(cubic, 1), 4) << "Max Fit Order 3";
    EXPECT_EQ(ChooseCoefficientCount(cubic, 0), 3) << "Max Fit Order 2 never tries more than 3";
    CalibrationPoints four = cubic;
    four.count = 3;
    EXPECT_EQ(ChooseCoefficientCount(four, 1), 3) << "no more coefficients than points";
    // Four points on three pixels: the trial of 4 coefficients fails and is not chosen.
    EXPECT_EQ(ChooseCoefficientCount(pointsOf({{100, 300}, {200, 330}, {200, 331}, {300, 390}}), 1), 3);
    // Too few points: 3, and the final fit fails on them.
    EXPECT_EQ(ChooseCoefficientCount(pointsOf({{100, 300}, {200, 330}}), 1), 3);
}

TEST(CalibrationFit, LimitsAcceptEqualityAndRefuseMore)
{
    struct Case {
        double interceptNow, interceptNew, endNow, endNew;
        int allowed;
        bool accepted;
    };
    // Equality is accepted. With allowed 50, the intercept may move 10 either way but not 10.001,
    // and the end 50 but not 50.01. With allowed 200 the end may move exactly 200.
    const Case cases[] = {
        {200, 210, 1000, 1000, 50, true},    {200, 190, 1000, 1000, 50, true},
        {200, 210.001, 1000, 1000, 50, false}, {200, 200, 1000, 1050, 50, true},
        {200, 200, 1000, 949.99, 50, false}, {200, 200, 1400, 1600, 200, true},
        {200, 200, 1400, 1600.01, 200, false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CalibrationWithinLimits(c.interceptNow, c.interceptNew, c.endNow, c.endNew, c.allowed), c.accepted)
            << c.interceptNew << " " << c.endNew << " " << c.allowed;
}

TEST(CalibrationGrid, SortingOrdersRowsByPresentWavelengthWithTheirPixels)
{
    KalGrid grid = filled({{900, 763.5f, 763.51f}, {300, 436.0f, 435.84f}, {1200, 912.3f, 0}, {100, 254.0f, 253.65f}});
    // Rows are ordered by ascending present wavelength, the row without a standard included.
    // Pixels move with their rows, and the unfilled fifth row keeps pixel 0.
    SortByPresent(grid);
    EXPECT_EQ(row(grid, 0), (QStringList{" 254.00", " 253.65", "   0.35"}));
    EXPECT_EQ(row(grid, 1), (QStringList{" 436.00", " 435.84", "   0.16"}));
    EXPECT_EQ(row(grid, 2), (QStringList{" 763.50", " 763.51", "  -0.01"}));
    EXPECT_EQ(row(grid, 3), (QStringList{" 912.30", "", ""}));
    EXPECT_EQ((std::vector<float>(grid.pixels.begin(), grid.pixels.begin() + 5)),
              (std::vector<float>{100, 300, 900, 1200, 0}));

    // A single row stays in place.
    KalGrid one = filled({{900, 763.5f, 763.51f}});
    SortByPresent(one);
    EXPECT_EQ(one.pixels[0], 900);
}

TEST(CalibrationGrid, EditedAndRefreshedRowsKeepTheirDifferences)
{
    KalGrid grid = filled({{400, 436.0f, 435.84f}, {1000, 700.0f, 0}, {0, 0.0f, 0}});
    grid.cell(ColStandard, 1) = "696,5";
    // The comma decimal is read, the standard is rewritten as 696.50, and the difference becomes
    // 700.00 - 696.50 = 3.50.
    ReformatRow(grid, 1);
    EXPECT_EQ(row(grid, 1), (QStringList{" 700.00", " 696.50", "   3.50"}));
    grid.cell(ColStandard, 0) = "x";
    ReformatRow(grid, 0);
    EXPECT_EQ(row(grid, 0), (QStringList{" 436.00", "x", "   0.16"})) << "not a number: left alone";

    core::WavelengthCoefTable coefs{};
    // Channel 2 maps pixel to 200 + 0.5 x pixel. Row 0's pixel 400 gives 400.00 and row 1's pixel
    // 1000 gives 700.00.
    coefs[2] = {200, 0.5, 0, 0, 0};
    RefreshPresentWavelengths(grid, 2, coefs);
    EXPECT_EQ(row(grid, 0), (QStringList{" 400.00", "x", "   0.16"})) << "a present without a standard";
    EXPECT_EQ(row(grid, 1), (QStringList{" 700.00", " 696.50", "   3.50"}));
    EXPECT_EQ(row(grid, 2), (QStringList{"   0.00", "", ""})) << "a present of 0 stays";
}

TEST(CalibrationGrid, StandardCellsAreColouredByTheOrderOfTheirLine)
{
    LiteratureTable table = BuiltInLiterature();
    SetHigherOrderLines(table, true);
    EXPECT_EQ(table.wavelengths[40], 2 * 546.08f);
    EXPECT_EQ(table.orders[50], 3);
    EXPECT_EQ(table.wavelengths[56], 4 * 365.01f);
    EXPECT_EQ(table.wavelengths[57], -1);
    KalGrid grid;
    // Only the standard column is coloured. A first-order line is white, 1092.16 (twice 546.08)
    // green, 1095.03 yellow, 1014.60 red, unreadable text blue, and a value matching no entry
    // white.
    const std::pair<QString, QColor> cases[] = {
        {" 546.08", Qt::white}, {"1092.16", QColor(0, 255, 0)}, {"1095.03", QColor(255, 255, 0)},
        {"1014.60", QColor(255, 0, 0)}, {"abc", QColor(0, 0, 255)}, {" 600.00", Qt::white},
    };
    for (const auto &[text, colour] : cases) {
        grid.cell(ColPresent, 0) = " 500.00";
        grid.cell(ColStandard, 0) = text;
        EXPECT_EQ(StandardCellColor(grid, 0, ColStandard, table), colour) << text.toStdString();
        EXPECT_EQ(StandardCellColor(grid, 0, ColPresent, table), QColor(Qt::white));
    }
    // With higher orders off again, 1092.16 matches nothing and turns white.
    SetHigherOrderLines(table, false);
    grid.cell(ColStandard, 0) = "1092.16";
    EXPECT_EQ(StandardCellColor(grid, 0, ColStandard, table), QColor(Qt::white));
}

TEST(LiteratureFile, EachLineGivesAnEntryAndEmptyLinesLeaveTheirsUnused)
{
    testsupport::TempWorkDir dir;
    QFile file(dir.file("neon.lit"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Four lines, one of them empty, then 96 more reading 704..799, making 100 lines in all, more
    // than the table takes.
    QByteArray text = "585.25 12 1\r\n\r\n640,22 7\r\n1171.5 3.5 2\r\n";
    for (int i = 4; i < 100; ++i)
        text += QByteArray::number(700 + i) + " 1 1\r\n";
    file.write(text);
    file.close();

    LiteratureTable table = BuiltInLiterature();
    // Each line fills the entry of its line number with wavelength, column2 and order. The empty
    // line leaves entry 1 at -1.
    ReadLiteratureFile(dir.file("neon.lit"), table);
    EXPECT_EQ(table.wavelengths[0], 585.25f);
    EXPECT_EQ(table.column2[0], 12);
    EXPECT_EQ(table.wavelengths[1], -1);
    EXPECT_FLOAT_EQ(table.wavelengths[2], 640.22f);
    EXPECT_EQ(table.orders[2], 0) << "a missing number counts as 0";
    EXPECT_FLOAT_EQ(table.column2[3], 3.5f);
    EXPECT_EQ(table.orders[3], 2);
    EXPECT_EQ(table.wavelengths[97], 797);
    EXPECT_EQ(table.wavelengths[98], -1) << "98 lines at most";
}

TEST(LiteratureFile, ALineThatDoesNotReadOrFitIsRefusedByLineAndTheTableStaysAsItWas)
{
    testsupport::TempWorkDir dir;
    // The second line: a malformed number, and numbers beyond a four-byte float (3.4E38).
    for (const QByteArray bad : {"640.22 1-2 1", "640.22 7 1E39", "4E38 7 1"}) {
        SCOPED_TRACE(bad.toStdString());
        QFile file(dir.file("neon.lit"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write("585.25 12 1\r\n" + bad + "\r\n703 1 1\r\n");
        file.close();
        LiteratureTable table = BuiltInLiterature();
        // Set to 9 so that a kept value shows the first line's 12 was never applied.
        table.column2[0] = 9;
        try {
            ReadLiteratureFile(dir.file("neon.lit"), table);
            ADD_FAILURE() << "read";
        } catch (const platform::EInOutError &e) {
            EXPECT_EQ(e.message(), QStringLiteral("Invalid numeric input in \"%1\", line 2: \"%2\"")
                                       .arg(dir.file("neon.lit"), QString::fromLatin1(bad)));
        }
        const LiteratureTable builtIn = BuiltInLiterature();
        EXPECT_EQ(table.wavelengths, builtIn.wavelengths);
        EXPECT_EQ(table.orders, builtIn.orders);
        EXPECT_EQ(table.column2[0], 9);
    }
}

} // namespace wavecalibration_test
