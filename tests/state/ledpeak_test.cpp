/*
 * Tests LED_GetLedPeak, which takes a spectrum's wavelength and value arrays, a wavelength range
 * and a step count, returns a status, and writes the peak's wavelength and height, its full width
 * at half maximum, that width's centre and the centroid through output references. Each test
 * builds spectra with the fixture's Spectrum::Over and Gaussian, reads them through peakOf, and
 * checks the outputs against the lines' known centres and widths. Cases cover finer steps, ranges
 * that pick or cut a line, and inputs with no range, pixels, light or finite values, where every
 * output must be 0.
 */
#include "cie_fixture.h"
#include "state/cie/radiometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ledpeak_test {

using namespace cie;
using cie_fixture::Gaussian;
using cie_fixture::Spectrum;

// The starting values are never a valid result, so an output the call leaves unwritten fails the
// checks.
struct Peak {
    int16_t status = -99;
    double nm = -1, value = -1, fwhm = -1, centreNm = -1, centreValue = -1, centroidNm = -1, centroidValue = -1;
};

// The call reads s through raw pointers, so the spectrum must outlive it.
Peak peakOf(const Spectrum &s, double a, double b, int16_t n)
{
    Peak p;
    p.status = LED_GetLedPeak(s.wl.data(), s.e.data(), a, b, n, p.nm, p.value, p.fwhm, p.centreNm, p.centreValue,
                              p.centroidNm, p.centroidValue);
    return p;
}

// A line of 6 nm FWHM and height 1000 between pixels, on pixels 1 nm apart from 400 to 700 nm.
constexpr double kCentre = 550.3;
constexpr double kWidth = 6;
const Spectrum &line()
{
    // Built on first use and shared by reference; NoValueWhereThereIsNone alters copies, never
    // this one.
    static const Spectrum s = Spectrum::Over(400, 700, 1, [](double nm) { return Gaussian(nm, kCentre, kWidth, 1000); });
    return s;
}

TEST(LedPeak, GaussianLineAtItsCentreWithItsWidthCloserWithMoreSteps)
{
    double previousError = std::numeric_limits<double>::infinity();
    for (const int16_t n : {1, 4, 16, 50}) {
        SCOPED_TRACE(testing::Message() << n << " steps");
        const Peak p = peakOf(line(), 400, 700, n);
        EXPECT_EQ(p.status, StatusValid);
        const double error = std::abs(p.fwhm - kWidth);
        // The width error must shrink strictly at each of 1, 4, 16 and 50 steps.
        EXPECT_LT(error, previousError);
        previousError = error;
        EXPECT_NEAR(p.centreNm, kCentre, 0.01);
        EXPECT_NEAR(p.centroidNm, kCentre, 1e-9);
        EXPECT_NEAR(p.centroidValue, 1000, 2);
        EXPECT_NEAR(p.centreValue, 1000, 2);
    }
    EXPECT_LT(previousError, 0.012);  // 0.2 % of the width, on pixels 1 nm apart
    // One step a pixel: the highest reading and the half maximum between readings.
    const Peak coarse = peakOf(line(), 400, 700, 1);
    // With one step the peak is the highest pixel: 550 is the pixel nearest 550.3, at index (550 -
    // 400) / 1 = 150.
    EXPECT_EQ(coarse.nm, 550);
    EXPECT_EQ(coarse.value, line().e[150]);
    // Fifty: the top between the pixels.
    const Peak fine = peakOf(line(), 400, 700, 50);
    EXPECT_NEAR(fine.nm, kCentre, 0.03);
    EXPECT_NEAR(fine.value, 1000, 2);
    EXPECT_GT(fine.value, coarse.value);
}

TEST(LedPeak, RangesPickTheLineAndItsHalves)
{
    const Spectrum two = Spectrum::Over(400, 700, 0.5, [](double nm) {
        return Gaussian(nm, 450, 5, 500) + Gaussian(nm, 600, 5, 800);
    });
    const Peak whole = peakOf(two, 0, 1000, 10);
    EXPECT_EQ(whole.status, StatusValid);
    EXPECT_NEAR(whole.nm, 600, 1e-9);
    EXPECT_NEAR(whole.fwhm, 5, 0.01);
    // Equal widths make the areas follow the heights: (225000 + 480000) / 1300 is about 542.31 nm.
    EXPECT_NEAR(whole.centroidNm, (450 * 500 + 600 * 800) / 1300.0, 1e-6);  // both lines, by area
    const Peak left = peakOf(two, 400, 520, 10);
    EXPECT_NEAR(left.nm, 450, 1e-9);
    EXPECT_NEAR(left.centreNm, 450, 1e-3);
    EXPECT_NEAR(left.centroidNm, 450, 1e-6);
    // A range ending inside the line: no half maximum on its left, the rest is given.
    const Peak cut = peakOf(two, 601, 700, 10);
    EXPECT_EQ(cut.status, StatusNoHalfMaximum);
    // The range starts past the 600 nm top, so its first pixel is the highest and the left half
    // maximum lies outside it.
    EXPECT_EQ(cut.nm, 601);
    EXPECT_EQ(cut.fwhm, 0.0);
    EXPECT_EQ(cut.centreNm, 0.0);
    EXPECT_GT(cut.centroidNm, 601);
    // Steps below 1 count as 1.
    const Peak one = peakOf(line(), 400, 700, 1);
    for (const int16_t n : {0, -5}) {
        const Peak p = peakOf(line(), 400, 700, n);
        EXPECT_EQ(p.fwhm, one.fwhm);
        EXPECT_EQ(p.nm, one.nm);
    }
}

TEST(LedPeak, NoValueWhereThereIsNone)
{
    const Spectrum zero = Spectrum::Over(400, 700, 1, [](double) { return 0.0; });
    Spectrum withNan = line();
    withNan.e[100] = std::numeric_limits<double>::quiet_NaN();  // 500 nm
    Spectrum withInf = line();
    withInf.e[150] = std::numeric_limits<double>::infinity();
    struct Case {
        const Spectrum &spectrum;
        double a, b;
        int16_t status;
    };
    const Case cases[] = {
        {line(), 600, 500, StatusNoRange},
        {line(), 550.2, 550.8, StatusNoRange},  // no pixel inside
        {line(), 800, 900, StatusNoRange},
        {line(), std::nan(""), 700, StatusNoRange},
        {Spectrum{}, 400, 700, StatusNoPixels},
        {zero, 400, 700, StatusNoLight},
        {withNan, 400, 700, StatusNotFinite},
        {withInf, 400, 700, StatusNotFinite},
    };
    for (const Case &c : cases) {
        const Peak p = peakOf(c.spectrum, c.a, c.b, 10);
        EXPECT_EQ(p.status, c.status) << c.a << ".." << c.b;
        for (const double value : {p.nm, p.value, p.fwhm, p.centreNm, p.centreValue, p.centroidNm, p.centroidValue})
            EXPECT_EQ(value, 0.0);
    }
    // A NaN outside the range is not read.
    EXPECT_EQ(peakOf(withNan, 520, 580, 10).status, StatusValid);
}

} // namespace ledpeak_test
