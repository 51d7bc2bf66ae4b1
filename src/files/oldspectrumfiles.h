#pragma once
// Readers of the spectrum files of earlier program generations (versions 60, 50 and 40), shown as
// saved graphs and exported as tables. Versions 50 and 40 store no pixel count and no wavelength
// calibration.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace kit {
class BinaryReader;
}

namespace files {

// A file of version 60, 50 or 40 as stored.
struct OldSpectrumFile {
    int16_t Version = 0;
    std::array<float, 5> Coefficients{};  // version 60 only
    QByteArray SerialNumber;              // version 60 only: 9 character codes, code 0 included
    int StartPixel = 0;                   // versions 50 and 40: 0 .. pixel count - 1
    int StopPixel = -1;
    uint8_t Mode = 0;
    int Channel = 0;
    // By pixel from StartPixel: the sample, and in modes 1..3 the reference (irradiance: the
    // calibration factor) and the dark. Version 40 stores nothing for its last pixel: 0 there.
    std::vector<float> Sample;
    std::vector<float> Second;
    std::vector<float> Dark;
    // Irradiance: calibration integration time / integration time; 1 for a version-40 file that
    // stores no calibration integration time.
    double TimeRatio = 1.0;
    uint16_t IntegrationTime = 0;
    int16_t Averages = 0;
    int16_t Smoothing = 0;                // version 40: the fibre or slit width [µm]
};

// The rounded first value of a file, and whether it is one of the versions read here.
int64_t ReadOldSpectrumVersion(const QString &fileName);
bool IsOldSpectrumVersion(int64_t version);

// Reads and checks the whole file, changing nothing. Throws platform::EInOutError for a version
// other than 60, 50 and 40 and for a damaged file (short, a field out of range, no usable pixel
// count, an irradiance file that cannot be scaled).
OldSpectrumFile ReadOldSpectrumLayout(const QString &fileName);
// The same from a stream whose first value, `version` (60, 50 or 40), was read; the stream is left
// after the file's trailer.
OldSpectrumFile ReadOldSpectrumLayout(kit::BinaryReader &in, int64_t version, const QString &fileName);

// "Graphic File: <name> not in Quintelle 4.x or 5.x or 6.x or 7.x format": what a graphic file of
// no version the program reads is told.
QString NotAGraphicFileFormat(const QString &fileName);

// Reads a file of version 60, 50 or 40 into saved-graph slot `slot` and returns the file's
// channel, integration time [ms], number of averages and smoothing pixels (version 40: the fibre
// or slit width). A stored channel that is not one of the program's channels gives channel -1;
// versions 50 and 40, which are drawn with their channel's wavelengths, are then refused with a
// message (false). Any other version shows NotAGraphicFileFormat's text and answers false. The whole file is read and checked first: a damaged file
// throws platform::EInOutError and changes nothing; a refusal changes nothing either.
bool ReadOldSpectrumFile(uint8_t slot, const QString &fileName, int16_t &channel,
                         uint16_t &integrationTime, int16_t &averages, int16_t &smoothingPixels);

} // namespace files
