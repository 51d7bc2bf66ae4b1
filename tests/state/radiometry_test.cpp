#include "cie_fixture.h"
#include "state/cie/cietables.h"
#include "state/cie/radiometry.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

namespace radiometry_test {

using namespace cie;
using cie_fixture::Spectrum;

// The arguments besides the spectrum and the range.
constexpr double kAreaCm2 = 0.11946;
constexpr double kAreaM2 = 1.1946e-5;
constexpr double kTimeMs = 20;
constexpr double kDistanceCm = 50;
constexpr double kSteradians = 0.5;
constexpr double kDistanceM = 2;

using RadiometricCall = std::function<int16_t(const Spectrum &, double a, double b, double &)>;

struct Quantity {
    const char *name;
    RadiometricCall call;
    bool photons;   // the integral of photon flux, else of irradiance
    double factor;  // times the integral
};

// Every radiometric call of the library and what it multiplies the integral by.
const std::vector<Quantity> &quantities()
{
    static const std::vector<Quantity> all = {
        {"IrradiancePerCM2", [](const Spectrum &s, double a, double b, double &r) {
             return Radio_GetIrradiancePerCM2(s.wl.data(), s.e.data(), a, b, r); }, false, 1},
        {"Irradiance", [](const Spectrum &s, double a, double b, double &r) {
             return Radio_GetIrradiance(s.wl.data(), s.e.data(), a, b, kAreaCm2, r); }, false, kAreaCm2},
        {"EnergyPerCM2", [](const Spectrum &s, double a, double b, double &r) {
             return Radio_GetEnergyPerCM2(s.wl.data(), s.e.data(), a, b, kTimeMs, r); }, false, 0.02},
        {"ReceivedEnergy", [](const Spectrum &s, double a, double b, double &r) {
             return Radio_GetReceivedEnergy(s.wl.data(), s.e.data(), a, b, kAreaCm2, kTimeMs, r); }, false,
         kAreaCm2 * 0.02},
        {"PhotonFluxPerM2", [](const Spectrum &s, double a, double b, double &r) {
             return Radio_GetPhotonFluxPerM2(s.wl.data(), s.e.data(), a, b, r); }, true, 1},
        {"PhotonFlux", [](const Spectrum &s, double a, double b, double &r) {
             return Radio_GetPhotonFlux(s.wl.data(), s.e.data(), a, b, kAreaM2, r); }, true, kAreaM2},
        {"PhotonsPerM2", [](const Spectrum &s, double a, double b, double &r) {
             return Radio_GetPhotonsPerM2(s.wl.data(), s.e.data(), a, b, kTimeMs, r); }, true, 0.02},
        {"Photons", [](const Spectrum &s, double a, double b, double &r) {
             return Radio_GetPhotons(s.wl.data(), s.e.data(), a, b, kAreaM2, kTimeMs, r); }, true, kAreaM2 * 0.02},
        {"RadiantIntensity", [](const Spectrum &s, double a, double b, double &r) {
             return Radio_GetRadiantIntensity(s.wl.data(), s.e.data(), a, b, kDistanceCm, r); }, false, 2500},
        {"RadiantEnergy", [](const Spectrum &s, double a, double b, double &r) {
             return Radio_GetRadiantEnergy(s.wl.data(), s.e.data(), a, b, kTimeMs, kDistanceCm, r); }, false,
         2500 * 0.02},
        {"EmittedPower", [](const Spectrum &s, double a, double b, double &r) {
             return Radio_CalcEmittedPower(s.wl.data(), s.e.data(), a, b, kDistanceCm, kSteradians, r); }, false,
         2500 * 0.5},
        {"EmittedEnergy", [](const Spectrum &s, double a, double b, double &r) {
             return Radio_CalcEmittedEnergy(s.wl.data(), s.e.data(), a, b, kTimeMs, kDistanceCm, kSteradians, r); },
         false, 2500 * 0.02 * 0.5},
        {"SpherePower", [](const Spectrum &s, double a, double b, double &r) {
             return LED_GetEmittedPower(s.wl.data(), s.e.data(), a, b, kAreaCm2, r); }, false, kAreaCm2},
        {"SphereEnergy", [](const Spectrum &s, double a, double b, double &r) {
             return LED_GetEmittedEnergy(s.wl.data(), s.e.data(), a, b, kAreaCm2, kTimeMs, r); }, false,
         kAreaCm2 * 0.02},
    };
    return all;
}

using PhotometricCall = std::function<int16_t(const Spectrum &, double &)>;

struct PhotometricQuantity {
    const char *name;
    PhotometricCall call;
    double factor;  // times the illuminance
};

const std::vector<PhotometricQuantity> &photometricQuantities()
{
    static const std::vector<PhotometricQuantity> all = {
        {"Lux", [](const Spectrum &s, double &r) { return Photo_GetLux(s.wl.data(), s.e.data(), 0, r); }, 1},
        {"ReceivedLumen", [](const Spectrum &s, double &r) {
             return Photo_GetReceivedLumen(s.wl.data(), s.e.data(), 0, kAreaM2, r); }, kAreaM2},
        {"SphereLumen", [](const Spectrum &s, double &r) {
             return LED_GetIlluminance(s.wl.data(), s.e.data(), 0, kAreaM2, r); }, kAreaM2},
        {"EmittedLumen", [](const Spectrum &s, double &r) {
             return Photo_CalcIlluminance(s.wl.data(), s.e.data(), 0, kDistanceM, kSteradians, r); }, 4 * 0.5},
        {"Candela", [](const Spectrum &s, double &r) {
             return Photo_GetLuminousIntensity(s.wl.data(), s.e.data(), 0, kDistanceM, r); }, 4},
    };
    return all;
}

// E = alpha + beta nm on pixels from 300 nm every 0.25 nm up to 1149.75 nm.
constexpr double kFrom = 300, kTo = 1149.75;
Spectrum sloped(double alpha, double beta)
{
    return Spectrum::Over(kFrom, kTo, 0.25, [=](double nm) { return alpha + beta * nm; });
}

// Photons of 1 uW/cm2/nm at 1 nm, in umol/s/m2/nm: 0.01 W/m2 over the photon energy
// hc / (1e-9 m) = 1.986495414248e-25 J / 1e-9, per mole of 6.02308e23, in micromoles:
// 0.01 x 1e-9 / 1.986495414248e-25 / 6.02308e23 x 1e6 = 8.357835e-5 (so 100 uW/cm2/nm at 500 nm
// are 4.18 umol/s/m2/nm).
constexpr double kPhotonsPerEnergyNm = 0.01 * 1e-9 / 1.986495414248e-25 / 6.02308e23 * 1e6;

// The closed forms over [lo, hi]: of E, exactly; of P = k nm E (quadratic in nm), by Simpson's
// rule, exact for it.
double energyIntegral(double alpha, double beta, double lo, double hi)
{
    return alpha * (hi - lo) + beta * (hi * hi - lo * lo) / 2;
}
double photonIntegral(double alpha, double beta, double lo, double hi)
{
    const auto p = [&](double nm) { return kPhotonsPerEnergyNm * nm * (alpha + beta * nm); };
    return (hi - lo) / 6 * (p(lo) + 4 * p((lo + hi) / 2) + p(hi));
}

TEST(Radiometry, EveryQuantityOnFlatAndSlopedSpectraOverClippedRanges)
{
    struct Range {
        double a, b;
        double lo, hi;  // the part inside the spectrum
    };
    const Range ranges[] = {
        {400, 700, 400, 700},
        {400.1, 699.93, 400.1, 699.93},  // ends between pixels
        {100, 450, kFrom, 450},          // clipped at the first pixel
        {1000, 5000, 1000, kTo},         // and at the last
        {-1e9, 1e9, kFrom, kTo},
        {555, 555, 555, 555},            // no width: 0, still a value
    };
    const struct {
        double alpha, beta;
    } spectra[] = {{2.5, 0}, {-1, 0.004}};
    for (const auto &shape : spectra) {
        const Spectrum s = sloped(shape.alpha, shape.beta);
        for (const Range &range : ranges)
            for (const Quantity &q : quantities()) {
                SCOPED_TRACE(testing::Message() << q.name << " over " << range.a << ".." << range.b << ", slope "
                                                << shape.beta);
                double result = -1;
                EXPECT_EQ(q.call(s, range.a, range.b, result), StatusValid);
                const double integral = q.photons ? photonIntegral(shape.alpha, shape.beta, range.lo, range.hi)
                                                  : energyIntegral(shape.alpha, shape.beta, range.lo, range.hi);
                EXPECT_NEAR(result, q.factor * integral, 1e-6 * std::abs(q.factor * integral) + 1e-12);
            }
    }
}

TEST(Radiometry, ReversedAndEmptyRangesGive0AndAStatus)
{
    const Spectrum s = sloped(2.5, 0);
    const Spectrum none = Spectrum::Over(kFrom, kTo, 0.25, [](double) { return 1.0; });
    Spectrum onePixel;
    onePixel.wl[10] = 500;
    onePixel.e[10] = 1;
    struct Case {
        const Spectrum &spectrum;
        double a, b;
        int16_t status;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {s, 700, 400, StatusNoRange},
        {s, 1200, 1300, StatusNoRange},  // beyond the last pixel
        {s, 100, 299, StatusNoRange},    // before the first
        {s, nan, 700, StatusNoRange},
        {s, 400, nan, StatusNoRange},
        {Spectrum{}, 400, 700, StatusNoPixels},  // no pixel has a wavelength
        {onePixel, 400, 700, StatusNoPixels},
    };
    for (const Case &c : cases)
        for (const Quantity &q : quantities()) {
            double result = -1;
            EXPECT_EQ(q.call(c.spectrum, c.a, c.b, result), c.status) << q.name << " " << c.a << ".." << c.b;
            EXPECT_EQ(result, 0.0) << q.name;
        }
}

// The integral of E x V by exact integration of the product of two linear functions over each
// 1 nm row interval of the V table (the spectrum covers 360..830 nm).
double illuminanceOf(double alpha, double beta)
{
    const Table &v = PhotopicEfficiency();
    double sum = 0;
    for (int row = 0; row + 1 < v.rows(); ++row) {
        const double l0 = v.firstWavelength() + row, l1 = l0 + 1;
        const double e0 = alpha + beta * l0, e1 = alpha + beta * l1;
        const double v0 = v.value(0, row), v1 = v.value(0, row + 1);
        sum += (e0 * v0 * 2 + e0 * v1 + e1 * v0 + e1 * v1 * 2) / 6;
    }
    return 683 * 0.01 * sum;  // uW/cm2 to W/m2
}

TEST(Radiometry, PhotometricValuesFrom683LumensPerWatt)
{
    // A flat 1 uW/cm2/nm is 0.01 W/m2/nm: 6.83 lx per nm of V, whose sum is the CIE's 106.8569.
    EXPECT_NEAR(illuminanceOf(1, 0), 6.83 * (106.856917101172 - (0.000003917 + 0.00000045181) / 2), 1e-9);
    for (const auto &[alpha, beta] : {std::pair{1.0, 0.0}, std::pair{-0.5, 0.003}}) {
        const Spectrum s = sloped(alpha, beta);
        const double lux = illuminanceOf(alpha, beta);
        for (const PhotometricQuantity &q : photometricQuantities()) {
            double result = -1;
            EXPECT_EQ(q.call(s, result), StatusValid) << q.name;
            EXPECT_NEAR(result, q.factor * lux, 1e-7 * q.factor * lux) << q.name << " slope " << beta;
        }
    }
    // Light outside 360..830 nm is not seen.
    const Spectrum infrared = Spectrum::Over(850, 1100, 0.25, [](double) { return 100.0; });
    double lux = -1;
    EXPECT_EQ(Photo_GetLux(infrared.wl.data(), infrared.e.data(), 0, lux), StatusValid);
    EXPECT_EQ(lux, 0.0);
}

TEST(Radiometry, ZeroNanAndInfiniteSpectraNeverCrash)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Spectrum zero = sloped(0, 0);
    Spectrum withNan = sloped(1, 0);
    withNan.e[1000] = nan;  // 500 nm
    Spectrum withInf = sloped(1, 0);
    withInf.e[1000] = inf;
    Spectrum nanWavelength = sloped(1, 0);
    nanWavelength.wl[0] = nan;  // a pixel without a wavelength
    for (const Quantity &q : quantities()) {
        double result = -1;
        EXPECT_EQ(q.call(zero, 400, 700, result), StatusValid) << q.name;  // no light is a value
        EXPECT_EQ(result, 0.0);
        for (const Spectrum *s : {&withNan, &withInf}) {
            result = -1;
            EXPECT_EQ(q.call(*s, 400, 700, result), StatusNotFinite) << q.name;
            EXPECT_EQ(result, 0.0);
            EXPECT_EQ(q.call(*s, 600, 700, result), StatusValid) << q.name;  // the range leaves it out
        }
        EXPECT_EQ(q.call(nanWavelength, 300, 301, result), StatusValid) << q.name;
        EXPECT_NEAR(result, q.factor * (q.photons ? photonIntegral(1, 0, 300.25, 301) : 0.75),
                    1e-9 * q.factor) << q.name;
    }
    for (const PhotometricQuantity &q : photometricQuantities()) {
        double result = -1;
        EXPECT_EQ(q.call(zero, result), StatusValid) << q.name;
        EXPECT_EQ(result, 0.0);
        for (const Spectrum *s : {&withNan, &withInf}) {
            result = -1;
            EXPECT_EQ(q.call(*s, result), StatusNotFinite) << q.name;
            EXPECT_EQ(result, 0.0);
        }
        EXPECT_EQ(q.call(Spectrum{}, result), StatusNoPixels) << q.name;
    }
}

} // namespace radiometry_test
