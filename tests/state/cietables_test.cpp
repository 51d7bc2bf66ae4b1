/*
 * Checks the CIE data tables the colour code reads from several angles. For each built-in table it
 * checks the wavelength range, step, row and column counts and first column name, then known
 * published values and column sums. It also checks NaN for empty cells and for lookups outside a
 * table or beside a gap, and the line number given when CSV text is refused. The tables come from
 * accessor functions, while a Table can also be built straight from text, which is how the refusal
 * cases are driven. The last test checks that each named CSV is compiled in and that an unknown
 * name gives empty text.
 */
#include "state/cie/cietables.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <stdexcept>

namespace cietables_test {

using namespace cie;

// Empty cells are NaN, so they are counted as 0 here; a table with gaps still gives a finite sum
// to compare with a published one.
double columnSum(const Table &table, int column)
{
    double sum = 0;
    for (const double v : table.values(column))
        sum += std::isnan(v) ? 0 : v;
    return sum;
}

TEST(CieTables, RangesAndColumnsOfEveryTable)
{
    struct Case {
        const Table &table;
        int first, last, step, columns;
        const char *firstColumn;
    };
    const Case cases[] = {
        {ColourMatchingFunctions(Observer::Deg2), 360, 830, 1, 3, "xbar"},
        {ColourMatchingFunctions(Observer::Deg10), 360, 830, 1, 3, "xbar"},
        {SpectralChromaticity(Observer::Deg2), 360, 830, 1, 3, "x"},
        {SpectralChromaticity(Observer::Deg10), 360, 830, 1, 3, "x"},
        {StandardIlluminants(), 300, 830, 5, 7, "A"},
        {DaylightComponents(), 300, 830, 5, 3, "S0"},
        {TestColourSamples(), 360, 830, 5, 14, "TCS01"},
        {PhotopicEfficiency(), 360, 830, 1, 1, "V"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.firstColumn);
        EXPECT_EQ(c.table.firstWavelength(), c.first);
        EXPECT_EQ(c.table.lastWavelength(), c.last);
        EXPECT_EQ(c.table.step(), c.step);
        // Rows follow from range and step: for the illuminants, (830 - 300) / 5 + 1 = 107 rows.
        EXPECT_EQ(c.table.rows(), (c.last - c.first) / c.step + 1);
        EXPECT_EQ(c.table.columns(), c.columns);
        // Column indices count data columns only, so the first named column after wavelength_nm is
        // index 0.
        EXPECT_EQ(c.table.column(c.firstColumn), 0);
    }
}

TEST(CieTables, PublishedValuesAndColumnSums)
{
    const Table &cmf2 = ColourMatchingFunctions(Observer::Deg2);
    const Table &cmf10 = ColourMatchingFunctions(Observer::Deg10);
    // The CIE's validation sums.
    EXPECT_NEAR(columnSum(cmf2, 0), 106.865469489595, 1e-9);
    EXPECT_NEAR(columnSum(cmf2, 1), 106.856917101172, 1e-9);
    EXPECT_NEAR(columnSum(cmf2, 2), 106.892251278636, 1e-9);
    EXPECT_NEAR(columnSum(cmf10, 0), 116.648519508908, 1e-9);
    EXPECT_NEAR(columnSum(cmf10, 1), 116.661877102312, 1e-9);
    EXPECT_NEAR(columnSum(cmf10, 2), 116.673980514647, 1e-9);
    EXPECT_NEAR(columnSum(DaylightComponents(), 0), 8715.51, 1e-9);
    EXPECT_NEAR(columnSum(DaylightComponents(), 1), 890.13, 1e-9);
    EXPECT_NEAR(columnSum(DaylightComponents(), 2), 374.95, 1e-9);
    // at(column, nm) takes a wavelength in nm and value(column, row) a row index; ybar is exactly
    // 1 at 555 nm.
    EXPECT_EQ(cmf2.at(1, 555), 1.0);
    EXPECT_EQ(PhotopicEfficiency().at(0, 555), 1.0);
    const Table &illuminants = StandardIlluminants();
    // D65 and A are expected to be exactly 100 at 560 nm, while B keeps its published 102.80
    // there.
    EXPECT_EQ(illuminants.at(illuminants.column("D65"), 560), 100.0);
    EXPECT_EQ(illuminants.at(illuminants.column("A"), 560), 100.0);
    EXPECT_EQ(illuminants.at(illuminants.column("B"), 560), 102.80);
    const Table &chromaticity2 = SpectralChromaticity(Observer::Deg2);
    EXPECT_NEAR(chromaticity2.at(0, 380), 0.174112, 5e-7);
    EXPECT_NEAR(chromaticity2.at(1, 380), 0.004964, 5e-7);
    EXPECT_NEAR(SpectralChromaticity(Observer::Deg10).at(0, 380), 0.181333, 5e-7);
    EXPECT_NEAR(SpectralChromaticity(Observer::Deg10).at(1, 700), 0.27964, 5e-6);
}

TEST(CieTables, EmptyCellsHaveNoValueAndInterpolationStaysInside)
{
    const Table &illuminants = StandardIlluminants();
    const int b = illuminants.column("B");
    // Row 0 is 300 nm, where B has no published value.
    EXPECT_TRUE(std::isnan(illuminants.value(b, 0)));      // 300 nm
    // 317.5 nm lies between 315 and 320 nm; with the 315 nm cell empty the result must be NaN, not
    // the 320 nm neighbour alone.
    EXPECT_TRUE(std::isnan(illuminants.at(b, 317.5)));     // beside the empty 315 nm
    // 322.5 nm is midway between rows 4 (320 nm) and 5 (325 nm), so linear interpolation gives
    // their mean.
    EXPECT_NEAR(illuminants.at(b, 322.5), (illuminants.value(b, 4) + illuminants.value(b, 5)) / 2, 1e-12);
    // A wavelength that falls exactly on a row returns the stored value, even though the next cell
    // is empty.
    EXPECT_EQ(illuminants.at(b, 780), 87.00);  // the last published value, an empty cell after it
    EXPECT_TRUE(std::isnan(illuminants.at(b, 800)));
    EXPECT_EQ(illuminants.value(illuminants.column("C"), 0), 0.0);  // a published 0 stays 0
    const Table &v = PhotopicEfficiency();
    // Outside 360..830 nm, even by 0.1 nm, and for a NaN wavelength, at() gives NaN rather than
    // the edge value.
    EXPECT_TRUE(std::isnan(v.at(0, 359.9)));
    EXPECT_TRUE(std::isnan(v.at(0, 830.1)));
    EXPECT_TRUE(std::isnan(v.at(0, std::nan(""))));
    EXPECT_EQ(v.at(0, 830), v.value(0, v.rows() - 1));
    EXPECT_EQ(v.column("W"), -1);
}

TEST(CieTables, MalformedTextIsRefusedWithItsLine)
{
    // An empty cell in the middle of the text is accepted and still counts as a row.
    EXPECT_EQ(Table("wavelength_nm,a\n400,1\n405,\n410,3\n").rows(), 3);
    EXPECT_EQ(Table("wavelength_nm,a\n400,1").rows(), 1);  // no last line end
    struct Case {
        const char *text;
        const char *line;
    };
    const Case cases[] = {
        {"", "line 0"},
        {"nm,a\n400,1\n", "line 1"},
        {"wavelength_nm\n400\n", "line 1"},
        {"wavelength_nm,a\n", "line 1"},
        {"wavelength_nm,a\n400,1\n405\n", "line 3"},
        {"wavelength_nm,a\n400,1\n405,2,3\n", "line 3"},
        {"wavelength_nm,a\n400,1\n405,x\n", "line 3"},
        {"wavelength_nm,a\n400,1\n405,nan\n", "line 3"},
        {"wavelength_nm,a\n400.5,1\n", "line 2"},
        {"wavelength_nm,a\n400,1\n405,1\n411,1\n", "line 4"},
        {"wavelength_nm,a\n400,1\n400,1\n", "line 3"},
        {"wavelength_nm,a\n400,1\n\n", "line 3"},
    };
    for (const Case &c : cases) {
        // A Table built without throwing is a failure; only std::invalid_argument is caught, so
        // any other exception leaves the test.
        try {
            Table table{c.text};
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const std::invalid_argument &error) {
            EXPECT_NE(std::string(error.what()).find(c.line), std::string::npos) << error.what();
        }
    }
}

TEST(CieTables, EveryTableFileIsCompiledIn)
{
    // Table text is looked up by file name; each embedded CSV must start with the wavelength_nm
    // header that Table parsing requires.
    for (const char *file : {"chromaticity_1931_2deg.csv", "chromaticity_1964_10deg.csv", "cmf_1931_2deg.csv",
                             "cmf_1964_10deg.csv", "d_series_basis.csv", "illuminants_5nm.csv", "photopic_v.csv",
                             "tcs_cri.csv"})
        EXPECT_TRUE(EmbeddedTableText(file).starts_with("wavelength_nm,")) << file;
    // A name with no embedded text gives an empty string rather than an error.
    EXPECT_TRUE(EmbeddedTableText("README.md").empty());
}

} // namespace cietables_test
