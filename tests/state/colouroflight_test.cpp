/*
 * Tests the colour-of-light functions of the radiometry library. Color_GetColorOfLightParam gives
 * chromaticity, tristimulus values, CIE 1960 u, v and correlated colour temperature;
 * Color_GetColorRenderingIndex gives the rendering indices; LED_GetLedParamFromxy gives dominant
 * wavelength and purity. Spectra come from the fixture: table illuminants at 5 nm, Planckian and
 * equal-energy light at 0.25 nm, and Gaussian lines at 0.2 or 0.25 nm. Expected values are
 * published figures or worked by hand from the CIE tables, as planckianChromaticity does. The last
 * tests check the statuses and zeroed outputs for white, out-of-locus, non-finite, dark and empty
 * input.
 */
#include "cie_fixture.h"
#include "state/cie/cietables.h"
#include "state/cie/radiometry.h"

#include <gtest/gtest.h>

#include <array>
#include <limits>

namespace colouroflight_test {

using namespace cie;
using cie_fixture::Gaussian;
using cie_fixture::Planck;
using cie_fixture::Spectrum;

// Fields start at values the library is not expected to return (-1, status -99), so any output
// left unwritten shows; the zero-light test depends on this.
struct LightColour {
    int16_t status = -99;
    double x = -1, y = -1, z = -1, X = -1, Y = -1, Z = -1, u = -1, v = -1, ct = -1;
};

// Observer 0 selects the 2-degree observer and, as the white-point cases show, any other byte the
// 10-degree one.
LightColour colourOf(const Spectrum &s, uint8_t observer)
{
    LightColour c;
    c.status = Color_GetColorOfLightParam(s.wl.data(), s.e.data(), 0, observer, c.x, c.y, c.z, c.X, c.Y, c.Z, c.u,
                                          c.v, c.ct);
    return c;
}

struct Rendering {
    int16_t status = -99;
    double ra = -1;
    // Filled with -7 before each call, so entries past the 14 the library writes stay -7 and can
    // be checked.
    std::array<double, 15> work{};
};

Rendering renderingOf(const Spectrum &s)
{
    Rendering r;
    r.work.fill(-7);
    r.status = Color_GetColorRenderingIndex(s.wl.data(), s.e.data(), 1, 0, r.work.data(), r.ra);
    return r;
}

// An illuminant of the table, a pixel at each of its rows from 380 to 780 nm.
Spectrum illuminant(const char *name)
{
    const Table &table = StandardIlluminants();
    const int column = table.column(name);
    // Over(380, 780, 5) gives lround(400 / 5) = 80, so pixels 0..80 hold 380, 385, ... 780 nm, one
    // per table row; the rest stay at wavelength 0.
    return Spectrum::Over(380, 780, 5, [&](double nm) { return table.at(column, nm); });
}

TEST(ColourOfLight, IlluminantWhitePointsUnderBothObservers)
{
    // The white points the tables' README gives (5 nm sums over 380..780 nm).
    struct Case {
        const char *name;
        uint8_t observer;
        double x, y;
    };
    const Case cases[] = {
        {"A", 0, 0.44758, 0.40745},   {"B", 0, 0.34841, 0.35163},   {"C", 0, 0.31006, 0.31616},
        {"D50", 0, 0.34567, 0.35851}, {"D55", 0, 0.33243, 0.34744}, {"D65", 0, 0.31272, 0.32903},
        {"D75", 0, 0.29903, 0.31488}, {"A", 1, 0.45117, 0.40594},   {"C", 1, 0.31039, 0.31905},
        {"D50", 1, 0.34773, 0.35952}, {"D55", 1, 0.33412, 0.34877}, {"D65", 1, 0.31381, 0.33098},
        {"D75", 1, 0.29968, 0.31740}, {"D65", 7, 0.31381, 0.33098},  // any byte but 0: 10 degrees
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.name << " observer " << int(c.observer));
        const LightColour colour = colourOf(illuminant(c.name), c.observer);
        EXPECT_EQ(colour.status, StatusValid);
        EXPECT_NEAR(colour.x, c.x, 5e-5);
        EXPECT_NEAR(colour.y, c.y, 5e-5);
        // x, y, z are normalised by X + Y + Z, so they sum to 1 within rounding.
        EXPECT_DOUBLE_EQ(colour.x + colour.y + colour.z, 1);
        // CIE 1960 u, v from x, y.
        const double d = -2 * colour.x + 12 * colour.y + 3;
        EXPECT_NEAR(colour.u, 4 * colour.x / d, 1e-12);
        EXPECT_NEAR(colour.v, 6 * colour.y / d, 1e-12);
    }
}

TEST(ColourOfLight, TristimulusYIsTheIlluminanceUnderThe2DegreeObserver)
{
    const Spectrum d65 = illuminant("D65");
    double lux = 0;
    ASSERT_EQ(Photo_GetLux(d65.wl.data(), d65.e.data(), 0, lux), StatusValid);
    // Y must match the lux from Photo_GetLux to a relative 1e-9, so Y is on the illuminance scale.
    EXPECT_NEAR(colourOf(d65, 0).Y, lux, 1e-9 * lux);
}

TEST(ColourOfLight, DaylightIlluminantsHaveTheirColourTemperatures)
{
    // Published correlated colour temperatures of the D illuminants (2-degree observer).
    const struct {
        const char *name;
        double kelvin;
    } cases[] = {{"D50", 5003}, {"D55", 5503}, {"D65", 6504}, {"D75", 7504}};
    for (const auto &c : cases) {
        const LightColour colour = colourOf(illuminant(c.name), 0);
        // Within 2 K of the published temperatures, and Ra is expected within 0.3 of 100 for each
        // D illuminant.
        EXPECT_NEAR(colour.ct, c.kelvin, 2) << c.name;
        const Rendering rendering = renderingOf(illuminant(c.name));
        EXPECT_EQ(rendering.status, StatusValid) << c.name;
        EXPECT_NEAR(rendering.ra, 100, 0.3) << c.name;
    }
}

// The chromaticity of Planckian light at a temperature by the trapezoid rule at the observer's
// 1 nm rows (a hand calculation on the CIE table).
std::array<double, 2> planckianChromaticity(double kelvin, Observer observer)
{
    const Table &cmf = ColourMatchingFunctions(observer);
    double sums[3] = {};
    for (int row = 0; row < cmf.rows(); ++row) {
        // Trapezoid weights: the end rows (360 and 830 nm) count half and the rest fully; the
        // common 1 nm width cancels in the ratios.
        const double weight = row == 0 || row == cmf.rows() - 1 ? 0.5 : 1.0;
        for (int c = 0; c < 3; ++c)
            sums[c] += weight * Planck(cmf.firstWavelength() + row, kelvin) * cmf.value(c, row);
    }
    // Dividing by X + Y + Z removes both the step and Planck's missing constant factor.
    const double total = sums[0] + sums[1] + sums[2];
    return {sums[0] / total, sums[1] / total};
}

TEST(ColourOfLight, PlanckianLightLiesOnTheLocusAtItsTemperatureAndRendersFullyBelow5000K)
{
    for (const double kelvin : {1200.0, 2000.0, 2856.0, 4000.0, 4999.0, 6500.0, 10000.0, 25000.0, 80000.0})
        for (const uint8_t observer : {0, 1}) {
            SCOPED_TRACE(testing::Message() << kelvin << " K, observer " << int(observer));
            // lround(470 / 0.25) = 1880, so pixels 0..1880 cover 360..830 nm, well within the 3648
            // pixels.
            const Spectrum s = Spectrum::Over(360, 830, 0.25, [&](double nm) { return Planck(nm, kelvin); });
            const LightColour colour = colourOf(s, observer);
            ASSERT_EQ(colour.status, StatusValid);
            const auto [x, y] = planckianChromaticity(kelvin, ObserverOf(observer));
            EXPECT_NEAR(colour.x, x, 5e-6);
            EXPECT_NEAR(colour.y, y, 5e-6);
            // A relative tolerance of 1e-4: 0.12 K at 1200 K, 8 K at 80000 K.
            EXPECT_NEAR(colour.ct, kelvin, 1e-4 * kelvin);
            // Below 5000 K each Planckian source is expected to match its reference, so Ra and
            // each of R1..R14 should be 100.
            if (kelvin >= 5000)
                continue;  // the reference is daylight there
            const Rendering rendering = renderingOf(s);
            ASSERT_EQ(rendering.status, StatusValid);
            EXPECT_NEAR(rendering.ra, 100, 0.05);
            for (int i = 0; i < 14; ++i)
                EXPECT_NEAR(rendering.work[i], 100, 0.1) << "R" << i + 1;
            // Index 14 is one past the special indices R1..R14, which fill indices 0..13.
            EXPECT_EQ(rendering.work[14], -7);  // 14 entries written, no more
        }
}

TEST(ColourOfLight, EqualEnergyIsTheWhitePoint)
{
    // 1881 pixels of 1.0 from 360 to 830 nm: equal energy at every sampled wavelength.
    const Spectrum equal = Spectrum::Over(360, 830, 0.25, [](double) { return 1.0; });
    // The tables' README: 1 nm, 360..830 nm.
    const LightColour deg2 = colourOf(equal, 0);
    EXPECT_NEAR(deg2.x, 0.33331, 1e-5);
    EXPECT_NEAR(deg2.y, 0.33329, 1e-5);
    const LightColour deg10 = colourOf(equal, 1);
    EXPECT_NEAR(deg10.x, 0.33330, 1e-5);
    EXPECT_NEAR(deg10.y, 0.33333, 1e-5);
    EXPECT_NEAR(deg2.ct, 5455, 5);  // the equal-energy point's published temperature
    double dw = -1, cdw = -1, purity = -1;
    // The exact white point has no direction to the locus, so it is refused and all three outputs
    // are set to 0.
    EXPECT_EQ(LED_GetLedParamFromxy(1.0 / 3, 1.0 / 3, 0, dw, cdw, purity), StatusWhitePoint);
    EXPECT_EQ(dw, 0.0);
    EXPECT_EQ(cdw, 0.0);
    EXPECT_EQ(purity, 0.0);
    // The computed equal-energy point lies just off (1/3, 1/3), so it is valid with a purity near
    // zero.
    EXPECT_EQ(LED_GetLedParamFromxy(deg2.x, deg2.y, 0, dw, cdw, purity), StatusValid);
    EXPECT_LT(purity, 1e-3);
}

TEST(ColourOfLight, NarrowLinesGiveTheirOwnDominantWavelength)
{
    for (const uint8_t observer : {0, 1})
        for (const double nm : {460.0, 490.0, 520.0, 555.0, 580.0, 610.0, 650.0}) {
            SCOPED_TRACE(testing::Message() << nm << " nm, observer " << int(observer));
            // lround(470 / 0.2) = 2350, so 2351 pixels; a 0.5 nm wide line is almost
            // monochromatic, so its point lies on the locus at its centre.
            const Spectrum line = Spectrum::Over(360, 830, 0.2, [&](double l) { return Gaussian(l, nm, 0.5); });
            const LightColour colour = colourOf(line, observer);
            // Lines far from any kept temperature may report StatusNoTemperature; their
            // chromaticity is still used.
            ASSERT_EQ(colour.status == StatusValid || colour.status == StatusNoTemperature, true);
            double dw = 0, cdw = 0, purity = 0;
            EXPECT_EQ(LED_GetLedParamFromxy(colour.x, colour.y, observer, dw, cdw, purity), StatusValid);
            EXPECT_NEAR(dw, nm, 0.05);
            EXPECT_NEAR(purity, 1, 2e-3);
            EXPECT_LE(purity, 1);
        }
    // A green's complement lies on the line of purples: minus the dominant wavelength.
    const Table &locus = SpectralChromaticity(Observer::Deg2);
    double dw = 0, cdw = 0, purity = 0;
    const double x520 = locus.at(0, 520), y520 = locus.at(1, 520);
    // Halfway from (1/3, 1/3) to the 520 nm locus point, so the purity is 0.5 by construction and
    // the direction is 520 nm.
    const double x = 1.0 / 3 + 0.5 * (x520 - 1.0 / 3), y = 1.0 / 3 + 0.5 * (y520 - 1.0 / 3);
    EXPECT_EQ(LED_GetLedParamFromxy(x, y, 0, dw, cdw, purity), StatusValid);
    EXPECT_NEAR(dw, 520, 1e-9);
    EXPECT_NEAR(cdw, -520, 1e-9);
    EXPECT_NEAR(purity, 0.5, 1e-12);
}

TEST(ColourOfLight, PurpleMixtureHasANegativeDominantWavelength)
{
    // Blue and red lines: the direction from white meets the line of purples.
    const Spectrum purple = Spectrum::Over(360, 830, 0.2, [](double l) {
        // The red line is three times as high as the blue one, so the mixture is a reddish purple
        // rather than the midpoint of the two.
        return Gaussian(l, 440, 1, 1) + Gaussian(l, 660, 1, 3);
    });
    for (const uint8_t observer : {0, 1}) {
        const LightColour colour = colourOf(purple, observer);
        double dw = 0, cdw = 0, purity = 0;
        EXPECT_EQ(LED_GetLedParamFromxy(colour.x, colour.y, observer, dw, cdw, purity), StatusValid);
        // For a purple, dw is given as minus its complementary wavelength, so the two must be
        // exact negatives.
        EXPECT_LT(dw, 0);
        EXPECT_EQ(dw, -cdw);
        EXPECT_GT(cdw, 490);  // a green complement
        EXPECT_LT(cdw, 570);
        EXPECT_GT(purity, 0.3);
        EXPECT_LT(purity, 1);
    }
    // The complement of a point of the line of purples, through the white point, by hand: the
    // purples' midpoint and the locus point it points to.
    const Table &locus = SpectralChromaticity(Observer::Deg2);
    // Midpoint of the chord between the 380 nm and 699 nm locus points; the expected purity of 1
    // puts it on the boundary itself.
    const double px = (locus.at(0, 380) + locus.at(0, 699)) / 2, py = (locus.at(1, 380) + locus.at(1, 699)) / 2;
    double dw = 0, cdw = 0, purity = 0;
    EXPECT_EQ(LED_GetLedParamFromxy(px, py, 0, dw, cdw, purity), StatusValid);
    EXPECT_NEAR(purity, 1, 1e-9);
    // The locus point at cdw lies on the line through the purple point and the white point.
    const double lx = locus.at(0, cdw), ly = locus.at(1, cdw);
    // Cross product of the two vectors from white: zero when the three points are collinear.
    EXPECT_NEAR((lx - 1.0 / 3) * (py - 1.0 / 3) - (ly - 1.0 / 3) * (px - 1.0 / 3), 0, 1e-6);
    // A negative dot product means the locus point and the purple point lie in opposite directions
    // from white.
    EXPECT_LT((lx - 1.0 / 3) * (px - 1.0 / 3), 0);  // on the other side of white
}

TEST(ColourOfLight, DominantWavelengthRefusesWhatHasNone)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double x, y;
        int16_t status;
    };
    const Case cases[] = {
        {1.0 / 3, 1.0 / 3, StatusWhitePoint},
        {0.8, 0.2, StatusOutsideLocus},   // beyond red
        {0.0, 0.0, StatusOutsideLocus},   // below the line of purples
        {0.05, 0.9, StatusOutsideLocus},  // beyond green
        {nan, 0.3, StatusNoChromaticity},
        {0.3, std::numeric_limits<double>::infinity(), StatusNoChromaticity},
    };
    for (const Case &c : cases) {
        double dw = -1, cdw = -1, purity = -1;
        EXPECT_EQ(LED_GetLedParamFromxy(c.x, c.y, 0, dw, cdw, purity), c.status) << c.x << ", " << c.y;
        // Points outside the locus are refused yet still report their purity, which is above 1;
        // the other refusals set it to 0.
        if (c.status == StatusOutsideLocus)
            EXPECT_GT(purity, 1);
        else
            EXPECT_EQ(purity, 0.0);
    }
}

TEST(ColourOfLight, ZeroNanAndPoorSpectra)
{
    const Spectrum zero = Spectrum::Over(360, 830, 0.25, [](double) { return 0.0; });
    Spectrum withNan = Spectrum::Over(360, 830, 0.25, [](double) { return 1.0; });
    // Pixel 800 is at 360 + 0.25 * 800 = 560 nm, inside the range, so one non-finite value there
    // must be caught.
    withNan.e[800] = std::numeric_limits<double>::quiet_NaN();
    Spectrum withInf = withNan;
    withInf.e[800] = std::numeric_limits<double>::infinity();
    struct Case {
        const Spectrum &spectrum;
        int16_t status;
    };
    for (const Case &c : {Case{zero, StatusNoLight}, Case{withNan, StatusNotFinite}, Case{withInf, StatusNotFinite},
                          Case{Spectrum{}, StatusNoPixels}}) {
        const LightColour colour = colourOf(c.spectrum, 0);
        EXPECT_EQ(colour.status, c.status);
        for (const double value : {colour.x, colour.y, colour.z, colour.X, colour.Y, colour.Z, colour.u, colour.v,
                                   colour.ct})
            EXPECT_EQ(value, 0.0);
        const Rendering rendering = renderingOf(c.spectrum);
        EXPECT_EQ(rendering.status, c.status);
        EXPECT_EQ(rendering.ra, 0.0);
        for (int i = 0; i < 14; ++i)
            EXPECT_EQ(rendering.work[i], 0.0);
    }
    // A deep blue line is nowhere near the temperatures kept: colour but no temperature.
    const Spectrum blue = Spectrum::Over(360, 830, 0.25, [](double l) { return Gaussian(l, 450, 2); });
    const LightColour colour = colourOf(blue, 0);
    EXPECT_EQ(colour.status, StatusNoTemperature);
    EXPECT_EQ(colour.ct, 0.0);
    EXPECT_GT(colour.X, 0);
    EXPECT_LT(colour.y, 0.1);
    // A single sodium line renders colours badly.
    const Spectrum sodium = Spectrum::Over(360, 830, 0.25, [](double l) { return Gaussian(l, 589, 1); });
    const Rendering rendering = renderingOf(sodium);
    EXPECT_EQ(rendering.status, StatusValid);
    EXPECT_LT(rendering.ra, 0);
}

} // namespace colouroflight_test
