/*
 * Every radiometric call goes through integrate, which clips [a, b] to the wavelengths of the
 * usable pixels. It then integrates E, or wavelength × E scaled to photon flux, and multiplies by
 * one factor the caller builds from area, 0.001 × ms (seconds), squared distance and solid angle.
 * Photometric calls go through illuminance, an integral weighted by V(λ) over the whole spectrum
 * and converted to lux. illuminanceTimes then multiplies that by its factor. Each path ends in
 * finished or an early status return, and both write the result.
 */
#include "state/cie/radiometry.h"

#include "state/cie/spectrumintegrals.h"
#include "state/formulas.h"

#include <cmath>

namespace cie {

namespace {

using namespace detail;

constexpr double kLumensPerWatt = 683;
// 1 uW/cm2 is 10^-6 W per 10^-4 m2, which is 0.01 W/m2.
constexpr double kWattsPerM2PerMicrowattPerCm2 = 0.01;

// result := value where it is finite, else 0 with StatusNotFinite.
int16_t finished(double value, double &result)
{
    // A NaN or infinity in the spectrum or in the factor arguments surfaces here as
    // StatusNotFinite.
    if (!std::isfinite(value)) {
        result = 0;
        return StatusNotFinite;
    }
    result = value;
    return StatusValid;
}

// The integral over [a, b] of E (photons: of P), times factor.
int16_t integrate(const double *wl, const double *e, double a, double b, bool photons, double factor, double &result)
{
    // The result is cleared first so that every early return leaves 0.
    result = 0;
    // The negated comparison also fails when a or b is NaN. Example: a = 500 and b = 400 give
    // StatusNoRange.
    if (!(a <= b))
        return StatusNoRange;
    const PixelSpan span = WavelengthPixels(wl);
    if (!span.usable())
        return StatusNoPixels;
    // Example: with pixels from 350 to 1000 nm, [300, 400] becomes [350, 400]. A range of [1100,
    // 1200] gives lo 1100 above hi 1000, and so StatusNoRange.
    const double lo = std::max(a, wl[span.first]);
    const double hi = std::min(b, wl[span.last]);
    if (!(lo <= hi))
        return StatusNoRange;
    double sum = 0;
    if (photons) {
        // EnergyToPhotonFlux is proportional to wavelength and value: its factor once, not a
        // division per pixel.
        static const double photonsPerEnergyNm = core::EnergyToPhotonFlux(1.0, 1.0);
        sum = photonsPerEnergyNm * IntegrateRange(wl, span, lo, hi, [&](int p) { return wl[p] * e[p]; });
    } else {
        sum = IntegrateRange(wl, span, lo, hi, [&](int p) { return e[p]; });
    }
    return finished(sum * factor, result);
}

// Illuminance in lux over the whole spectrum.
int16_t illuminance(const double *wl, const double *e, double &lux)
{
    lux = 0;
    const PixelSpan span = WavelengthPixels(wl);
    if (!span.usable())
        return StatusNoPixels;
    const std::array<double, 1> sum = WeightedIntegrals(wl, e, span, PhotopicEfficiency(), std::array<int, 1>{0});
    // The integral is in uW/cm2, and the 0.01 turns it into W/m2 before the 683 lm/W is applied.
    // Example: a weighted integral of 1 gives 6.83 lux.
    return finished(kLumensPerWatt * kWattsPerM2PerMicrowattPerCm2 * sum[0], lux);
}

int16_t illuminanceTimes(const double *wl, const double *e, double factor, double &result)
{
    double lux = 0;
    const int16_t status = illuminance(wl, e, lux);
    // A failing illuminance skips the multiplication and passes its own status up with result 0.
    if (status != StatusValid) {
        result = 0;
        return status;
    }
    return finished(lux * factor, result);
}

} // namespace

int16_t Radio_GetIrradiancePerCM2(const double *wl, const double *e, double a, double b, double &result)
{
    return integrate(wl, e, a, b, false, 1, result);
}

int16_t Radio_GetIrradiance(const double *wl, const double *e, double a, double b, double areaCm2, double &result)
{
    return integrate(wl, e, a, b, false, areaCm2, result);
}

int16_t Radio_GetEnergyPerCM2(const double *wl, const double *e, double a, double b, double timeMs, double &result)
{
    // 0.001 × timeMs converts to seconds. Example: 250 ms gives a factor of 0.25, so 4 uW/cm2
    // yields 1 uJ/cm2.
    return integrate(wl, e, a, b, false, 0.001 * timeMs, result);
}

int16_t Radio_GetReceivedEnergy(const double *wl, const double *e, double a, double b, double areaCm2, double timeMs,
                                double &result)
{
    return integrate(wl, e, a, b, false, areaCm2 * 0.001 * timeMs, result);
}

int16_t Radio_GetPhotonFluxPerM2(const double *wl, const double *e, double a, double b, double &result)
{
    return integrate(wl, e, a, b, true, 1, result);
}

int16_t Radio_GetPhotonFlux(const double *wl, const double *e, double a, double b, double areaM2, double &result)
{
    return integrate(wl, e, a, b, true, areaM2, result);
}

int16_t Radio_GetPhotonsPerM2(const double *wl, const double *e, double a, double b, double timeMs, double &result)
{
    return integrate(wl, e, a, b, true, 0.001 * timeMs, result);
}

int16_t Radio_GetPhotons(const double *wl, const double *e, double a, double b, double areaM2, double timeMs,
                         double &result)
{
    return integrate(wl, e, a, b, true, areaM2 * 0.001 * timeMs, result);
}

int16_t Radio_GetRadiantIntensity(const double *wl, const double *e, double a, double b, double distanceCm,
                                  double &result)
{
    // The squared distance is the factor. Example: 10 cm multiplies the integral by 100.
    return integrate(wl, e, a, b, false, distanceCm * distanceCm, result);
}

int16_t Radio_GetRadiantEnergy(const double *wl, const double *e, double a, double b, double timeMs, double distanceCm,
                               double &result)
{
    return integrate(wl, e, a, b, false, distanceCm * distanceCm * 0.001 * timeMs, result);
}

int16_t Radio_CalcEmittedPower(const double *wl, const double *e, double a, double b, double distanceCm,
                               double steradians, double &result)
{
    return integrate(wl, e, a, b, false, distanceCm * distanceCm * steradians, result);
}

int16_t Radio_CalcEmittedEnergy(const double *wl, const double *e, double a, double b, double timeMs,
                                double distanceCm, double steradians, double &result)
{
    return integrate(wl, e, a, b, false, distanceCm * distanceCm * 0.001 * timeMs * steradians, result);
}

int16_t LED_GetEmittedPower(const double *wl, const double *e, double a, double b, double areaCm2, double &result)
{
    return integrate(wl, e, a, b, false, areaCm2, result);
}

int16_t LED_GetEmittedEnergy(const double *wl, const double *e, double a, double b, double areaCm2, double timeMs,
                             double &result)
{
    return integrate(wl, e, a, b, false, areaCm2 * 0.001 * timeMs, result);
}

// The unnamed int parameter is accepted only to keep the shared signature, and is never read.
int16_t Photo_GetLux(const double *wl, const double *e, int, double &lux)
{
    return illuminance(wl, e, lux);
}

int16_t Photo_GetReceivedLumen(const double *wl, const double *e, int, double areaM2, double &lumen)
{
    return illuminanceTimes(wl, e, areaM2, lumen);
}

int16_t LED_GetIlluminance(const double *wl, const double *e, int, double areaM2, double &lumen)
{
    return illuminanceTimes(wl, e, areaM2, lumen);
}

int16_t Photo_CalcIlluminance(const double *wl, const double *e, int, double distanceM, double steradians,
                              double &lumen)
{
    // Example: 2 m and 0.5 sr give a factor of 2 × 2 × 0.5 = 2, so 50 lux yields 100 lm.
    return illuminanceTimes(wl, e, distanceM * distanceM * steradians, lumen);
}

int16_t Photo_GetLuminousIntensity(const double *wl, const double *e, int, double distanceM, double &candela)
{
    return illuminanceTimes(wl, e, distanceM * distanceM, candela);
}

} // namespace cie
