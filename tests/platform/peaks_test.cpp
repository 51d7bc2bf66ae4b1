/*
 * Tests a peak library: findpeaks finds peaks in a spectrum, splinepeaks refines them in place,
 * findwavelengths matches them to literature lines and calculateregression fits a polynomial.
 * Synthetic spectra, built from Gaussians or set reading by reading, go through peaksOf, which
 * calls the first two in that order on one table. validCount then reads back how many leading
 * records are marked as peaks. The expected positions, heights and half-maximum edges come from
 * the Gaussians' own formulas or are worked by hand in the comments. One test uses spectra from
 * the virtual instrument's lamp, and another feeds matched lines into the regression to recover a
 * known polynomial.
 */
#include "platform/kr4107/virtualinstruments.h"
#include "platform/kr4107/virtualspectrum.h"
#include "platform/peaks.h"
#include "platform/regression.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace peaks_test {

using platform::PeakRecord;
using platform::PeakSpectrum;
using platform::PeakTable;

// Full scale passed to findpeaks. The threshold case below uses 2 % of it, 1310.7 counts.
constexpr int kFullScale = 65535;
// Full width at half maximum of a Gaussian over its sigma: 2 sqrt(2 ln 2).
constexpr double kFwhmPerSigma = 2.3548200450309493;

// Centre and sigma are in pixels and height is in counts. Half its FWHM is 1.1774 sigma, so sigma
// 2.5 puts each half-maximum edge 2.9435 pixels from the centre.
struct Gaussian {
    double centre;
    double sigma;
    double height;
};

// Samples the sum of the Gaussians at integer pixels below pixels. Readings from pixels onward
// keep the zero of the value-initialised array.
PeakSpectrum spectrumOf(std::initializer_list<Gaussian> peaks, int pixels = platform::PeakSpectrumLength)
{
    PeakSpectrum s{};
    for (int p = 0; p < pixels; ++p) {
        double v = 0;
        for (const Gaussian &g : peaks)
            v += g.height * std::exp(-0.5 * std::pow((p - g.centre) / g.sigma, 2));
        s[static_cast<std::size_t>(p)] = static_cast<float>(v);
    }
    return s;
}

// Both library calls, as the FWHM window makes them.
PeakTable peaksOf(const PeakSpectrum &s, int count, int fullScale = kFullScale)
{
    PeakTable table;
    platform::findpeaks(count, fullScale, s, table);
    platform::splinepeaks(count, s, table);
    return table;
}

// Counts leading records whose valid field exceeds 1 and stops at the first that does not, so a
// gap ends the count. It never reads past PeakTableSize.
int validCount(const PeakTable &table)
{
    int n = 0;
    while (n < platform::PeakTableSize && table[static_cast<std::size_t>(n)].valid > 1)
        ++n;
    return n;
}

TEST(PeakLibrary, IsolatedGaussiansComeStrongestFirstWithTheirCentresHeightsAndWidths)
{
    const Gaussian peaks[] = {{1500.37, 2.5, 9000}, {400.81, 1.0, 30000}, {2900.5, 4.0, 18000}};
    const PeakSpectrum s = spectrumOf({peaks[0], peaks[1], peaks[2]});
    const PeakTable table = peaksOf(s, 10);
    ASSERT_EQ(validCount(table), 3);
    // Strongest first: 30000 at 400.81, then 18000 at 2900.5, then 9000 at 1500.37.
    const int order[] = {1, 2, 0};
    for (int k = 0; k < 3; ++k) {
        const Gaussian &g = peaks[order[k]];
        const PeakRecord &r = table[static_cast<std::size_t>(k)];
        SCOPED_TRACE(testing::Message() << "peak at " << g.centre);
        EXPECT_NEAR(r.position, g.centre, 0.002);
        EXPECT_NEAR(r.intensity, g.height, g.height * 1e-4);
        EXPECT_NEAR(r.left, g.centre - kFwhmPerSigma / 2 * g.sigma, 0.002);
        EXPECT_NEAR(r.right, g.centre + kFwhmPerSigma / 2 * g.sigma, 0.002);
    }
    // The record after the last peak must be cleared to 0, not just left unmarked.
    EXPECT_EQ(table[3].valid, 0.0f) << "the list of found peaks ends here";

    // The search alone: the highest reading and its neighbours, the edges between readings.
    PeakTable coarse;
    platform::findpeaks(10, kFullScale, s, coarse);
    // Without splinepeaks the position is the highest reading's pixel, 401, nearest to 400.81. The
    // intensity is that reading: 0.19 sigma off the centre, 30000 * exp(-0.01805) = 29463.4.
    EXPECT_EQ(coarse[0].position, 401.0f);
    EXPECT_NEAR(coarse[0].intensity, 30000 * std::exp(-0.5 * 0.19 * 0.19), 0.01);
    // The coarse edges fall between readings, so the width only has to be within 0.15 of the true
    // 2.355 pixels for sigma 1.
    EXPECT_NEAR(coarse[0].right - coarse[0].left, kFwhmPerSigma, 0.15);
}

TEST(PeakLibrary, OverlappingGaussiansAreFoundApartWithTheWidthsOfTheirSum)
{
    // Half-way between them the sum falls to 2583, below half of either peak. Maxima and
    // half-maximum positions of the sum, solved numerically.
    const PeakSpectrum s = spectrumOf({{1000.3, 3.0, 20000}, {1012.6, 2.5, 12000}});
    const PeakTable table = peaksOf(s, 10);
    ASSERT_EQ(validCount(table), 2);
    EXPECT_NEAR(table[0].position, 1000.300, 0.02);
    EXPECT_NEAR(table[0].left, 996.768, 0.02);
    EXPECT_NEAR(table[0].right, 1003.839, 0.02);
    EXPECT_NEAR(table[1].position, 1012.597, 0.02);
    // The height includes the first peak's tail: 12.3 pixels is 4.1 of its sigmas away, and 20000
    // * exp(-8.405) adds about 4.5 counts.
    EXPECT_NEAR(table[1].intensity, 12004.5, 2.0);
    EXPECT_NEAR(table[1].left, 1009.599, 0.02);
    EXPECT_NEAR(table[1].right, 1015.543, 0.02);
}

TEST(PeakLibrary, AtMostTheCountAskedAndNeverMoreThanTheTableHolds)
{
    // 70 peaks, each higher than the one before: the strongest are the last.
    PeakSpectrum s{};
    // Peak k sits at pixel 100 + 50k with sigma 2 and height 1000 + 100k. The highest, k = 69, is
    // at 3550 with 7900 counts.
    for (int k = 0; k < 70; ++k)
        for (int p = -6; p <= 6; ++p)
            s[static_cast<std::size_t>(100 + 50 * k + p)] = static_cast<float>((1000 + 100 * k) * std::exp(-0.5 * p * p / 4.0));
    struct Guarded {
        PeakTable table;
        std::array<PeakRecord, 4> after;
    } guarded;
    // The four records after the table are filled with 0x5A as a guard, and any write past the
    // table changes them.
    std::memset(static_cast<void *>(guarded.after.data()), 0x5A, sizeof guarded.after);
    const struct {
        int count, found;
    } cases[] = {{10, 10}, {60, 60}, {61, 60}, {1000, 60}, {0, 0}, {-5, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "count " << c.count);
        // Every record starts marked valid (3), so a record the calls leave stale would raise
        // validCount.
        guarded.table.fill(PeakRecord{3, 3, 3, 3, 3, 3, 3, 3, 3, 3});
        platform::findpeaks(c.count, kFullScale, s, guarded.table);
        platform::splinepeaks(c.count, s, guarded.table);
        EXPECT_EQ(validCount(guarded.table), c.found);
        if (c.found > 0) {
            EXPECT_NEAR(guarded.table[0].position, 100 + 50 * 69, 1e-3);
            // Peaks come strongest first, so the last found is k = 70 - found. For found 10 that
            // is k = 60, at pixel 3100.
            EXPECT_NEAR(guarded.table[static_cast<std::size_t>(c.found - 1)].position, 100 + 50 * (70 - c.found), 1e-3);
        }
        for (const PeakRecord &r : guarded.after)
            EXPECT_EQ(std::memcmp(&r, &guarded.after[0], sizeof r), 0);
        unsigned char pattern[sizeof(PeakRecord)];
        std::memset(pattern, 0x5A, sizeof pattern);
        EXPECT_EQ(std::memcmp(&guarded.after[0], pattern, sizeof pattern), 0) << "written past the table";
    }
}

TEST(PeakLibrary, OnlyRisesAndFallsOfTwoPercentOfFullScaleWithinTheDataArePeaks)
{
    struct Case {
        const char *what;
        std::function<void(PeakSpectrum &)> make;
        int found;
    };
    // Each case sets only the first 2048 readings, and the readings after them stay zero. A
    // 7-pixel step of 1245 is below 1310.7 and finds nothing. A step of 1377 is above it, and the
    // roughly 146 raised blocks fill all 60 places asked for. The drop to zero after reading 2047
    // is expected not to count as a fall.
    const Case cases[] = {
        {"wiggles of 1.9 % on a level", [](PeakSpectrum &s) {
             for (int p = 0; p < 2048; ++p)
                 s[static_cast<std::size_t>(p)] = 5000.0f + ((p / 7) % 2 ? 1245.0f : 0.0f);
         }, 0},
        {"wiggles of 2.1 % on a level", [](PeakSpectrum &s) {
             for (int p = 0; p < 2048; ++p)
                 s[static_cast<std::size_t>(p)] = 5000.0f + ((p / 7) % 2 ? 1377.0f : 0.0f);
         }, 60},
        {"a level that ends where the data end", [](PeakSpectrum &s) {
             std::fill_n(s.begin(), 2048, 5000.0f);
         }, 0},
        {"a rise to the last reading", [](PeakSpectrum &s) {
             for (int p = 0; p < 2048; ++p)
                 s[static_cast<std::size_t>(p)] = static_cast<float>(10 * p);
         }, 0},
        {"a fall from the first reading", [](PeakSpectrum &s) {
             for (int p = 0; p < 2048; ++p)
                 s[static_cast<std::size_t>(p)] = static_cast<float>(30000 - 10 * p);
         }, 0},
        {"a peak below zero", [](PeakSpectrum &s) {
             for (int p = 0; p < 2048; ++p)
                 s[static_cast<std::size_t>(p)] = static_cast<float>(-20000 + 10000 * std::exp(-0.5 * std::pow((p - 900) / 3.0, 2)));
         }, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PeakSpectrum s{};
        c.make(s);
        EXPECT_EQ(validCount(peaksOf(s, 60)), c.found);
    }
}

TEST(PeakLibrary, AnEdgeBeyondTheDataIsZeroAndAFlatTopIsCentredOnItsMiddle)
{
    // A wide peak at pixel 3 whose left half lies before pixel 0; one ending in the zeros after
    // the last measured pixel; a saturated line flat over pixels 1500 .. 1503.
    PeakSpectrum s = spectrumOf({{3.0, 6.0, 40000}, {1000.0, 2.0, 20000}}, 1200);
    // Clipping at 65535 flattens the top over 1500..1503: 90000 * exp(-0.5 * (1.5/3)^2) = 79425 is
    // clipped, while pixel 1499 gives 63600. The middle of the flat top is 1501.5.
    for (int p = 1490; p <= 1513; ++p)
        s[static_cast<std::size_t>(p)] = static_cast<float>(std::min(65535.0, 90000 * std::exp(-0.5 * std::pow((p - 1501.5) / 3.0, 2))));
    s[1514] = 100;
    // From nothing to 20000 at pixel 2040 and 29000 at 2041, then down by 1000 a pixel: the data
    // end at 23000, before it halves.
    s[2040] = 20000;
    for (int p = 2041; p < 2048; ++p)
        s[static_cast<std::size_t>(p)] = 30000.0f - 1000.0f * static_cast<float>(p - 2040);
    // Strongest first: the clipped line at 65535, the wide peak at 40000, the 29000 reading at
    // 2041, and the 20000 peak at 1000.
    const PeakTable table = peaksOf(s, 10, 65535);
    ASSERT_EQ(validCount(table), 4);
    EXPECT_EQ(table[0].position, 1501.5f);
    EXPECT_EQ(table[0].intensity, 65535.0f);
    EXPECT_GT(table[0].left, 1490.0f);
    EXPECT_LT(table[0].right, 1514.0f);
    EXPECT_NEAR(table[1].position, 3.0, 0.01);
    // A zero edge means the half maximum is not crossed on that side within the data.
    EXPECT_EQ(table[1].left, 0.0f) << "the half maximum lies before pixel 0";
    EXPECT_NEAR(table[1].right, 3.0 + kFwhmPerSigma / 2 * 6.0, 0.002);
    // The refined top lies just right of 2041, because the reading at 2042 (28000) is higher than
    // the one at 2040 (20000).
    EXPECT_GT(table[2].position, 2041.0f);
    EXPECT_LT(table[2].position, 2041.5f);
    EXPECT_GT(table[2].left, 2039.0f);
    EXPECT_EQ(table[2].right, 0.0f) << "the data end before it halves";
    // Sigma 2 gives an FWHM of 4.7096 pixels.
    EXPECT_NEAR(table[3].right - table[3].left, kFwhmPerSigma * 2.0, 0.002);
}

TEST(PeakLibrary, ALineNarrowerThanAPixelBesideANearZeroReadingKeepsAPositiveWidth)
{
    // The logarithms 0.01, 100, 70 peak at 278, above twice the top reading: the parabola through
    // the readings gives offset 69.99 / 259.98 = 0.2692 and height 100 + 0.25 * 69.99 * 0.2692 =
    // 104.71; its half, 52.355, is crossed at 500 - 47.645 / 99.99 and 501 + 17.645 / 69.99.
    PeakSpectrum s{};
    s[499] = 0.01f;
    s[500] = 100.0f;
    s[501] = 70.0f;
    s[502] = 0.01f;
    const PeakTable table = peaksOf(s, 1, 1000);
    ASSERT_EQ(validCount(table), 1);
    EXPECT_NEAR(table[0].position, 500.2692, 1e-3);
    EXPECT_NEAR(table[0].intensity, 104.711, 1e-2);
    EXPECT_NEAR(table[0].left, 499.5235, 1e-3);
    EXPECT_NEAR(table[0].right, 501.2521, 1e-3);
    // The width is right minus left: 501.2521 - 499.5235 = 1.7286.
    EXPECT_NEAR(table[0].widthPixels, 1.7286, 1e-3);
}

TEST(PeakLibrary, APeakBetweenNegativeReadingsHasAWidthOnlyWhereItsHalfHeightIsCrossed)
{
    // Dark-subtracted counts around 24 at pixel 1000. Between -1000 and -1000 the parabola's top
    // is the reading: half of it, 12, is crossed 12 / 1024 pixels either side. Between -1000 and 0
    // the parabola (curvature -1048, offset 1000 / 2096 = 0.4771) peaks at 24 + 250 * 0.4771 =
    // 143.27, and its half, 71.64, lies above every reading: no side is crossed.
    const struct {
        const char *what;
        float before, after;
        float left, right, width;
    } cases[] = {
        {"between -1000 and -1000", -1000, -1000, 1000 - 12 / 1024.0f, 1000 + 12 / 1024.0f, 24 / 1024.0f},
        {"between -1000 and 0", -1000, 0, 0, 0, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        PeakSpectrum s;
        s.fill(-1000);
        s[999] = c.before;
        s[1000] = 24;
        s[1001] = c.after;
        const PeakTable table = peaksOf(s, 1, 16383);
        ASSERT_EQ(validCount(table), 1);
        // pixel holds the reading's index, while position holds the refined centre.
        EXPECT_EQ(table[0].pixel, 1000.0f);
        EXPECT_NEAR(table[0].left, c.left, 1e-4);
        EXPECT_NEAR(table[0].right, c.right, 1e-4);
        EXPECT_NEAR(table[0].widthPixels, c.width, 1e-4);
    }
}

TEST(PeakLibrary, FindsTheLampLinesOfAVirtualInstrument)
{
    // Mercury and argon lines the virtual lamp shows, nm; 546.08 nm stands highest above the
    // continuum (700 + 204 counts per ms against 500 + 105 for the next).
    const double lines[] = {253.65, 296.73, 313.16, 365.01, 404.66, 435.84, 546.08, 576.96, 579.07, 696.54,
                            706.72, 738.40, 750.39, 763.51, 772.40, 794.82, 811.53, 842.46, 912.30, 965.78};
    const platform::virt::InstrumentDeclaration instrument;
    const auto &c = instrument.coefficients;
    // Lamp count rates for 2048 pixels under the instrument's wavelength coefficients, and a dark
    // pattern. They feed one simulated scan of 10 units' integration with no averaging.
    const std::vector<double> rates = platform::virt::LampRates(2048, c);
    const std::vector<double> dark = platform::virt::DarkPattern(2048, 7);
    platform::virt::ScanInput input{&rates, &dark, {}, true, 1.0, 11};
    input.config.StopPixel = 2047;
    input.config.IntegrationTime = 10;
    input.config.NrOfAverages = 1;
    input.config.DynamicDark = 1;
    const platform::virt::ScanData scan = platform::virt::GenerateScan(input);
    PeakSpectrum s{};
    std::copy(scan.counts.begin(), scan.counts.end(), s.begin());

    const PeakTable table = peaksOf(s, 30);
    ASSERT_EQ(validCount(table), 20);
    // Intensities must never increase down the table.
    for (int k = 1; k < 20; ++k)
        EXPECT_GE(table[static_cast<std::size_t>(k - 1)].intensity, table[static_cast<std::size_t>(k)].intensity);
    // Wavelength at pixel p from the quadratic c0 + c1 p + c2 p^2.
    const auto nmAt = [&c](double p) { return c[0] + p * (c[1] + p * c[2]); };
    // Inverts nmAt by Newton's method, starting from the linear guess (nm - c0) / c1. The
    // derivative is c1 + 2 c2 p.
    const auto pixelOf = [&](double nm) {
        double p = (nm - c[0]) / c[1];
        for (int i = 0; i < 5; ++i)
            p -= (nmAt(p) - nm) / (c[1] + 2 * c[2] * p);
        return p;
    };
    // 546.08 nm has the greatest height above the continuum, so it must head the table.
    EXPECT_NEAR(table[0].position, pixelOf(546.08), 0.2);
    for (double nm : lines) {
        SCOPED_TRACE(testing::Message() << nm << " nm");
        const double pixel = pixelOf(nm);
        // Every listed line must have a found peak within 0.2 pixel among the 20 records.
        const auto found = std::find_if(table.begin(), table.begin() + 20,
                                        [pixel](const PeakRecord &r) { return std::abs(r.position - pixel) < 0.2; });
        EXPECT_NE(found, table.begin() + 20);
    }
}

// Wavelength matching and the regression together recover a polynomial from lamp lines: lines
// drawn at the pixels a known polynomial gives them, matched through a polynomial 1.2 nm off,
// fitted again. Tolerance 0.02 nm over the detector: a centre found within a few hundredths of
// a pixel.
TEST(PeakLibrary, MatchedLinesAndTheRegressionRecoverAKnownPolynomial)
{
    const std::array<double, 3> truth{190.0, 0.25, -4.0e-6};
    const auto wavelengthAt = [&](double p) { return truth[0] + p * (truth[1] + p * truth[2]); };
    const double lines[] = {253.65, 296.73, 365.01, 435.84, 546.08, 696.54, 763.51, 842.46};
    // The pixel of each line, by Newton's method on the polynomial.
    std::vector<Gaussian> gaussians;
    for (double nm : lines) {
        // Twenty Newton steps from the linear guess give the pixel where the true polynomial
        // reaches the line.
        double p = (nm - truth[0]) / truth[1];
        for (int i = 0; i < 20; ++i)
            p -= (wavelengthAt(p) - nm) / (truth[1] + 2 * truth[2] * p);
        gaussians.push_back({p, 1.6, 20000});
    }
    PeakSpectrum s{};
    for (int p = 0; p < platform::PeakSpectrumLength; ++p) {
        // A flat 100 counts under all the lines.
        double v = 100;
        for (const Gaussian &g : gaussians)
            v += g.height * std::exp(-0.5 * std::pow((p - g.centre) / g.sigma, 2));
        s[static_cast<std::size_t>(p)] = static_cast<float>(v);
    }
    platform::LiteratureLines literature;
    // -1 marks an unused entry. The matching test below shows such entries are skipped.
    literature.fill(-1);
    for (std::size_t i = 0; i < std::size(lines); ++i)
        literature[i] = static_cast<float>(lines[i]);
    literature[20] = 579.07f;  // a line the lamp lacks matches nothing

    PeakTable table = peaksOf(s, 20);
    ASSERT_EQ(validCount(table), 8);
    // The coefficients are the true ones with 1.2 nm added to the constant. The tolerance is 5 nm
    // and entries up to index 98 are searched.
    platform::findwavelengths(20, table, {truth[0] + 1.2L, truth[1], truth[2], 0, 0}, literature, 5.0f, 98);
    std::vector<long double> x, y;
    for (int k = 0; k < 8; ++k) {
        const PeakRecord &r = table[static_cast<std::size_t>(k)];
        // The wavelength is the shifted polynomial at the refined position. The match must land on
        // the literature line, the true value, within 0.02 nm.
        EXPECT_NEAR(r.wavelength, wavelengthAt(r.position) + 1.2, 1e-3);
        EXPECT_NE(r.matchedWavelength, 0) << r.wavelength;
        EXPECT_NEAR(r.matchedWavelength, r.wavelength - 1.2, 0.02);
        x.push_back(r.position);
        y.push_back(r.matchedWavelength);
    }
    // Record 8 holds no peak and must keep its zero wavelength.
    EXPECT_EQ(table[8].wavelength, 0) << "records without a peak are left alone";

    std::array<long double, 5> coefs;
    // Starting from -7 and error 1 shows the call has to write them.
    coefs.fill(-7);
    std::vector<long double> fitted(60), residuals(60);
    long double deviation = 0, squares = 0;
    uint8_t error = 1;
    platform::calculateregression(8, 3, x, y, coefs, fitted, residuals, deviation, squares, error);
    ASSERT_EQ(error, 0);
    // With 8 points and 3 as the second argument, the two highest coefficients are expected to
    // come back zero.
    EXPECT_EQ(coefs[3], 0);
    EXPECT_EQ(coefs[4], 0);
    for (double p : {0.0, 1000.0, 2000.0, 3000.0, 3647.0})
        EXPECT_NEAR(double(coefs[0] + p * (coefs[1] + p * coefs[2])), wavelengthAt(p), 0.02) << p;
}

TEST(PeakLibrary, FindWavelengthsTakesTheNearestUsedLineWithinTheTolerance)
{
    struct Case {
        const char *what;
        float present;
        std::vector<float> lines;  // entries 0, 1, ...
        float tolerance;
        int lastIndex;
        float matched;
    };
    // Distances from 500: 501.5 is 1.5 and beats 497 at 3. A distance of exactly 5 matches, 5.01
    // does not. 502 and 498 tie at 2 and the first entry wins. With last index 0 only entry 0
    // (510, 10 away) is looked at.
    const Case cases[] = {
        {"nearest of two", 500, {497, 501.5f, 503}, 5, 98, 501.5f},
        {"exactly at the tolerance", 500, {505}, 5, 98, 505},
        {"just beyond it", 500, {505.01f}, 5, 98, 0},
        {"unused entries are no lines", 500, {-1, 502}, 5, 98, 502},
        {"a tie keeps the earlier entry", 500, {502, 498}, 5, 98, 502},
        {"entries past the last index are not looked at", 500, {510, 501}, 5, 0, 0},
    };
    for (const Case &c : cases) {
        PeakTable table{};
        // valid 2 makes the record count as a peak, and position 10 is its pixel.
        table[0].valid = 2;
        table[0].position = 10;
        platform::LiteratureLines literature;
        literature.fill(-1);
        std::copy(c.lines.begin(), c.lines.end(), literature.begin());
        // The constant present - 5 plus 0.5 per pixel maps position 10 exactly to present: 500 - 5
        // + 5 = 500.
        platform::findwavelengths(1, table, {c.present - 10 * 0.5L, 0.5L, 0, 0, 0}, literature, c.tolerance,
                                  c.lastIndex);
        EXPECT_EQ(table[0].wavelength, c.present) << c.what;
        EXPECT_EQ(table[0].matchedWavelength, c.matched) << c.what;
    }
}

} // namespace peaks_test
