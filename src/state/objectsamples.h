#pragma once
// The transmittance of a channel's current scan at the 81 wavelengths the colour of an object is
// computed from (380, 385, ... 780 nm), the sample the colour library takes.
#include <array>

namespace core {

// In percent, between the pixels around each wavelength; 0 where the wavelength falls on pixel 0
// or at or beyond the channel's stop pixel; times the white tile's factor while the tile is in
// use. With saturated given, it is set when the lower pixel of a sample is flagged saturated
// while saturation is detected (and left as it was otherwise). Allocates nothing.
void SampleTransmittance(int ch, std::array<float, 81> &samples, bool *saturated = nullptr);

} // namespace core
