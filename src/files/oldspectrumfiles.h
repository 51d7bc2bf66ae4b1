#pragma once
// Readers of the spectrum files of earlier program generations (versions 60, 50 and 40), shown as
// saved graphs. Versions 50 and 40 store no pixel count and no wavelength calibration.
#include <QString>
#include <cstdint>

namespace files {

// Reads a file of version 60, 50 or 40 into saved-graph slot `slot` and returns the file's
// channel, integration time [ms], number of averages and smoothing pixels (version 40: the fibre
// or slit width). A stored channel that is not one of the program's channels gives channel -1;
// versions 50 and 40, which are drawn with their channel's wavelengths, are then refused with a
// message (false). Any other version shows "Graphic File: <name> not in Quintelle 4.x or 5.x or
// 6.x or 7.x format" and answers false. The whole file is read and checked first: a damaged file
// (short, a field out of range, no usable pixel count, an irradiance file that cannot be scaled)
// throws platform::EInOutError and changes nothing; a refusal changes nothing either.
bool ReadOldSpectrumFile(uint8_t slot, const QString &fileName, int16_t &channel,
                         uint16_t &integrationTime, int16_t &averages, int16_t &smoothingPixels);

} // namespace files
