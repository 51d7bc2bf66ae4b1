#pragma once
// Conversions of single measured values: the mode point formulas used by the files, converters
// and applications, and the thermistor readings. The formulas work in extended precision.
#include <cstdint>

namespace core {

// The formulas' own constant for 1 / ln 10 (not the exact value).
constexpr long double kLog10E = 0.434294481L;

// 0.25 while the 16-bit ADC is in use (counts are four times larger), else 1.
long double AdcFactor();

// Absorbance (base-10 logarithm); 0 without reference light, 4 without sample light.
double AbsorbancePoint(double sample, double reference, double dark);
// Transmittance in percent; 0 without reference light. Neither clamped nor tile-corrected.
double TransmittancePoint(double sample, double reference, double dark);
// Irradiance from counts: timeRatio is the calibration's integration time over the current one.
double IrradiancePoint(double sample, double calibration, double dark, double timeRatio);
// Irradiance in uW/cm2/nm at a wavelength in nm to umol photons/s/m2/nm.
double EnergyToPhotonFlux(double wavelength, double value);

// Board temperature in °C from the board thermistor's voltage (analog input 6).
double BoardTemperature(double volts);
// Detector temperature in °C from analog input 0 through the channel's detector thermistor
// polynomial.
double DetectorTemperature(int channel, double volts);

} // namespace core
