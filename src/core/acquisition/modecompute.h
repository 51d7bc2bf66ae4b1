#pragma once
// Values of the measurement modes: a channel's whole corrected scan into DisplayData. The point
// formulas for single values (core/formulas.h) keep thresholds of their own that differ from
// those of the whole-scan computation.
#include "state/formulas.h"

#include <cstdint>

namespace core {

// DisplayData[ch] over the channel's StartPixel..StopPixel for the current MeasMode, from its
// ScopeData, DarkData, ReferenceData and, in irradiance mode, its intensity calibration.
// Nothing for an inactive channel, an empty range or a channel without rows; zeros for a channel
// without a scan since its device was set up (ScanConfigKnown).
void ComputeModeSpectrum(uint8_t ch);

} // namespace core
