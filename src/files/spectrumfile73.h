#pragma once
// The multichannel spectrum file, version 73: the version, the number of channel blocks N, a name
// of 64 character codes, an overlap table of 16 entries and N channel blocks of the version-70
// layout. Merge groups are saved in one such file each, every other active channel in a file of
// one block.
#include "files/spectrumfile70.h"
#include "state/overlapmerge.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace kit {
class BinaryReader;
class BinaryWriter;
}

namespace files {

constexpr int OverlapEntries = 16;
constexpr int32_t NoOverlappingChannel = core::NoCoveringChannel;

// Where a channel's range starts (Edge 0) or ends (Edge 1), and the other channel of the file
// whose range holds that wavelength (99 = none).
struct OverlapEntry {
    int32_t Channel = 0;
    int32_t Pixel = 0;
    float Wavelength = 0;
    int32_t Edge = 0;
    int32_t Overlapping = 0;
};
using OverlapTable = std::array<OverlapEntry, OverlapEntries>;

struct SpectrumFileV73 {
    float Version = 73.0f;
    QByteArray Name;                      // character codes: written up to 64, read as 64
    OverlapTable Table{};                 // all 0.0 in a file of one block
    std::vector<SpectrumFileV70> Blocks;  // N = their number; a block's Version is not stored
};

// The table of a merge group's channels (ascending): two entries per channel, sorted by
// wavelength; the unused entries are (0, 0, 0.0, 0, 99). Wavelengths are the channels'
// WavelengthData at their start and stop pixels.
OverlapTable BuildOverlapTable(const std::vector<int> &channels);

void WriteSpectrumFileV73(kit::BinaryWriter &out, const SpectrumFileV73 &file);

// Reads and checks the whole file: version 73, N within 1..8, every block as ReadChannelBlock
// checks it. The table is read as stored. Throws platform::EInOutError naming the file and the
// fault.
SpectrumFileV73 ReadSpectrumFileV73(const QString &fileName);

// Saves the current spectra of all active channels under their prepared multichannel names:
// each merge group with two or more active channels in one file (overlap table, blocks in
// channel order) with the group's comment file, every other active channel in a file of one block
// with its own comment file. Names that do not fit the groups (a name given to two files, members
// of a group with different names) save nothing and throw platform::EInOutError, as a failed
// write does.
void SaveSpectrumFilesX();
// The same for these active channels (ascending) only: a group's file holds those of its members
// that are given.
void SaveSpectrumFilesXOf(const std::vector<int> &channels);

} // namespace files
