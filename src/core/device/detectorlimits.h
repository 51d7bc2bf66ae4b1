#pragma once
// Limits of a channel's detector: integration time in milliseconds, and the highest wavelength
// the program takes from it.
#include <QString>
#include <cstdint>

namespace core {

// Limits for DeviceConfigs[ch].DetectorType.
float MinIntegrationTime(uint8_t ch);
float MaxIntegrationTime(uint8_t ch);

// Highest wavelength in nm taken from a detector of that type: 1170 nm for type 9, 1100 nm for
// every other type but 4, which has none (infinity).
double WavelengthCap(uint8_t detectorType);

// The channel's full range as the set-up grids show it: c0 with one decimal, " to ", and the
// wavelength of its last pixel with one decimal, capped by WavelengthCap.
QString FullRangeText(uint8_t ch);

} // namespace core
