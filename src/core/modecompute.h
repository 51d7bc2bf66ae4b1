#pragma once
// Values of the measurement modes: a channel's whole corrected scan into DisplayData, and single
// points for the converters, exports and applications. The point formulas keep thresholds of
// their own that differ from those of the whole-scan computation.
#include <cstdint>

namespace core {

// DisplayData[ch] over the channel's StartPixel..StopPixel for the current MeasMode, from its
// ScopeData, DarkData, ReferenceData and, in irradiance mode, its intensity calibration.
// Nothing for an inactive channel, an empty range or a channel without rows.
void ComputeModeSpectrum(uint8_t ch);

// Absorbance (base-10 logarithm); 0 without reference light, 4 without sample light.
double AbsorbancePoint(double sample, double reference, double dark);
// Transmittance in percent; 0 without reference light. Neither clamped nor tile-corrected.
double TransmittancePoint(double sample, double reference, double dark);
// Irradiance from counts: timeRatio is the calibration's integration time over the current one.
double IrradiancePoint(double sample, double calibration, double dark, double timeRatio);
// Irradiance in uW/cm2/nm at a wavelength in nm to umol photons/s/m2/nm.
double EnergyToPhotonFlux(double wavelength, double value);

} // namespace core
