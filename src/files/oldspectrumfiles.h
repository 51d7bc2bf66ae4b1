#pragma once
// Readers of the spectrum files of earlier program generations (versions 60, 50 and 40), shown as
// saved graphs. Versions 50 and 40 store no pixel count and no wavelength calibration.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace kit {
class BinaryReader;
}

namespace files {

// The items of a version-60 file after its version item.
struct SpectrumFileV60 {
    std::array<float, 5> Coefficients{};
    QByteArray SerialNumber;         // 9 character codes
    int StartPixel = 0;
    int StopPixel = -1;
    uint8_t Mode = 0;
    int Channel = 0;
    int ValuesPerPixel = 1;          // 1, or 3: sample, reference (or calibration factor), dark
    std::vector<float> Data;         // pixels StartPixel..StopPixel
    float ColorTemperature = 0;      // irradiance files
    uint16_t CalibrationTime = 0;    // irradiance files, ms
    uint16_t IntegrationTime = 0;    // ms
    int16_t Averages = 0;
    int16_t SmoothingPixels = 0;
};

// Reads and checks them: pixel range within the detector, mode 0..3, channel 0..7, 16-bit
// trailer fields, an irradiance file with an integration time above 0. Throws
// platform::EInOutError naming the file and the fault.
SpectrumFileV60 ReadSpectrumFileV60(kit::BinaryReader &in, const QString &fileName);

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
