#pragma once
// Reading a multichannel (version-73) file back as one spectrum: the points inside each overlap
// of two channels are blended so that the channels join without a step, then every point of
// every block is taken once, in order of wavelength.
#include "files/spectrumfile73.h"
#include "state/records.h"

#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace files {

struct TMergedHeader {
    uint8_t ChannelCount = 0;
    QString Name;                              // the 64 name items, code 0 included
    uint8_t NameLength = 0;                    // characters before the first code 0
    std::array<QString, 8> SerialNumbers;      // 9 characters each
    std::array<core::MeasConfig, 8> Configs{};
    std::array<std::array<float, 5>, 8> Coefficients{};
    std::array<float, 8> DetectorTemperatures{};
    std::array<float, 8> BoardTemperatures{};
    std::array<QString, 8> DeviceNames;        // 64 items each, code 0 included
    std::array<uint8_t, 8> DeviceNameLengths{};
    std::array<int32_t, 8> Timestamps{};
    QString UnitName;
    QString Comment;
};

struct MergedSpectrum {
    std::vector<float> Wavelengths;
    std::vector<float> Values;
    int Result = 0;  // -1: an overlap interval was left unblended
};

// The merged spectrum of a file as read (single precision). Reads the custom reflectance option
// and factors for transmittance blocks; changes nothing.
MergedSpectrum MergeSpectrumFileV73(const SpectrumFileV73 &file);

// Reads the file into saved-graph slot `slot`: the merged values and their wavelengths, the
// file's name as the slot's group name; a file of one block also gives the slot its serial
// number, coefficients, pixel range and laser wavelength. Returns 0, or -1 when an overlap was
// left unblended; count is the number of points. A damaged file throws platform::EInOutError and
// changes nothing.
int ReadSpectrumFileX(int slot, const QString &fileName, int16_t &count);

// The mode a multichannel file's extension names, whatever its case: ".ROHX" 0, ".ABSX" 1,
// ".TRMX" 2, ".IRRX" 3; -1 for any other.
int MultichannelExtensionMode(const QString &fileName);
// The comment file of a multichannel file: ".ROHX" -> ".RCMX" and the like; any other extension
// is dropped.
QString MergedCommentFileName(const QString &fileName);

// The merged spectrum with the whole file header (blocks beyond N keep what the header held,
// but their name lengths become 0) and the first line of the file's comment file.
int ReadMergedFile(const QString &fileName, TMergedHeader &header, std::vector<float> &wavelengths,
                   std::vector<float> &values, int16_t &count);

} // namespace files
