/*
 * Converts single detector readings into mode values and temperatures, working in long double and
 * returning double. Absorbance, transmittance and irradiance subtract the dark from each reading
 * first, and return a fixed value instead of dividing when the divisor is under 0.001. Irradiance
 * and the detector fit read the shared state for the ADC setting and the channel's coefficients.
 */
#include "state/formulas.h"

#include "state/global.h"

#include <cmath>
#include <cstring>

namespace core {

namespace {

using Real = long double;

} // namespace

long double AdcFactor()
{
    return global.HighResAdc ? 0.25L : 1.0L;
}

double AbsorbancePoint(double sample, double reference, double dark)
{
    const Real r = Real(reference) - dark;
    const Real s = Real(sample) - dark;
    // The reference test comes first, so with neither reference nor sample light the result is 0,
    // not 4.
    if (r < 0.001L)
        return 0;
    if (s < 0.001L)
        return 4;
    // Example: r 1000, s 100 gives ln 10 x kLog10E, about 1.0.
    return static_cast<double>(std::log(r / s) * kLog10E);
}

double TransmittancePoint(double sample, double reference, double dark)
{
    const Real r = Real(reference) - dark;
    // Only the size of r is tested, so light below the dark gives a negative result, and the
    // result is not kept within 0..100.
    if (std::fabs(r) < 0.001L)
        return 0;
    return static_cast<double>(100 * (Real(sample) - dark) / r);
}

double IrradiancePoint(double sample, double calibration, double dark, double timeRatio)
{
    if (std::fabs(Real(calibration)) < 0.001L)
        return 0;
    // Example: timeRatio 2, 1000 counts above dark, factor 0.25, calibration 50 gives 2 x 1000 x
    // 0.25 / 50 = 10.
    return static_cast<double>(Real(timeRatio) * (Real(sample) - dark) * AdcFactor() / calibration);
}

double EnergyToPhotonFlux(double wavelength, double value)
{
    constexpr Real planckTimesLight = 1.986495414248e-25L;  // J m
    constexpr Real elementaryCharge = 1.60207e-19L;         // C
    constexpr Real avogadro = 6.02308e23L;
    if (std::fabs(Real(wavelength)) < 0.001L)
        return 0;
    const Real electronVolts = planckTimesLight / (Real(wavelength) * 1e-9L * elementaryCharge);
    // The 0.01 turns uW/cm2 into W/m2; dividing by the photon energy in joules gives photons, and
    // 1e6 / avogadro gives umol.
    return static_cast<double>(Real(value) * 0.01L / (electronVolts * elementaryCharge) * 1e6L / avogadro);
}

double BoardTemperature(double volts)
{
    const Real v = volts;
    return static_cast<double>(118.69L - 70.361L * v + 21.02L * v * v - 3.6443L * v * v * v + 0.1993L * v * v * v * v);
}

double DetectorTemperature(int channel, double volts)
{
    float fit[5];  // an aligned copy of the packed member
    // Takes five coefficients from row 2 of the channel's fit; the channel index is used as given.
    std::memcpy(fit, global.DeviceConfigs[static_cast<std::size_t>(channel)].TempSensorFit[2], sizeof fit);
    const Real v = volts;
    Real t = 0;
    Real power = 1;
    // Coefficient k multiplies volts to the power k, the constant term first.
    for (float c : fit) {
        t += static_cast<Real>(c) * power;
        power *= v;
    }
    return static_cast<double>(t);
}

} // namespace core
