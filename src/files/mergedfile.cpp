/*
 * Reads multichannel spectrum files of version 73 and merges their channel blocks into one
 * spectrum ordered by wavelength. Each block becomes a MergeChannel of per-pixel values, which
 * BlendOverlaps may adjust where channels overlap. The blocks are then joined point by point, each
 * time taking the smallest next wavelength. ReadSpectrumFileX stores the result in a saved-graph
 * slot and its display, and ReadMergedFile returns it with a header for the exports. Both show an
 * overlap-table mismatch as a message and set global.FileMode from the last block.
 */
#include "files/mergedfile.h"

#include "files/commentfiles.h"
#include "files/spectrumitems.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/rounding.h"
#include "state/overlapmerge.h"
#include "state/wavelength.h"

#include <QFileInfo>
#include <cmath>
#include <limits>
#include <span>

namespace files {

namespace {

using core::global;
using core::MaxPixels;

// One block as the merge sees it: values and wavelengths by pixel number, 0 outside its range.
struct MergeChannel {
    int id = 0;  // the channel index stored in the block
    int start = 0;
    // A stop of -1 below start 0 means a fresh channel holds no pixel.
    int stop = -1;
    // The vectors are indexed by pixel number, so a block's pixels must lie below MaxPixels.
    std::vector<float> values = std::vector<float>(MaxPixels);
    std::vector<float> wavelengths = std::vector<float>(MaxPixels);
    bool inPixelRange(int p) const { return p >= start && p <= stop; }
    float value(int p) const { return values[static_cast<std::size_t>(p)]; }
    float wavelength(int p) const { return wavelengths[static_cast<std::size_t>(p)]; }
    void setValue(int p, float v) { values[static_cast<std::size_t>(p)] = v; }
    float pixelOf(float x) const
    {
        return core::WavelengthToPixelInTable(std::span<const float>(wavelengths), static_cast<int16_t>(start),
                                              static_cast<int16_t>(stop), x);
    }
};

MergeChannel prepare(const SpectrumFileV70 &b)
{
    MergeChannel c;
    c.id = b.Channel;
    c.start = b.StartPixel;
    c.stop = b.StopPixel;
    for (int p = c.start; p <= c.stop; ++p) {
        const auto i = static_cast<std::size_t>(p);
        c.wavelengths[i] = static_cast<float>(BlockWavelength(b.Coefficients, p));
        const auto item = static_cast<std::size_t>(p - c.start) * static_cast<std::size_t>(b.ValuesPerPixel);
        const bool three = b.ValuesPerPixel == 3;
        // Single-value blocks pass 0 as the second and dark values.
        auto v = static_cast<float>(SavedPointValue(b.Mode, b.Data[item], three ? b.Data[item + 1] : 0.0,
                                                    three ? b.Data[item + 2] : 0.0, c.id, p));
        // Irradiance values are scaled by calibration time over integration time, so 100 over 50
        // doubles them.
        if (b.Mode == core::ModeIrradiance)
            v = v * b.CalibrationTime / b.IntegrationTime;
        c.values[i] = v;
    }
    return c;
}

int overlapEntriesInUse(const OverlapTable &table)
{
    int n = 0;
    // Every entry with a wavelength above 1 counts, wherever it lies in the table.
    for (const OverlapEntry &e : table)
        if (e.Wavelength > 1.0f)
            ++n;
    return n;
}

void reportMismatch(const SpectrumFileV73 &file, const QString &fileName)
{
    const int blocks = static_cast<int>(file.Blocks.size());
    // Several blocks need two entries in use per block, so three blocks need six; a single block
    // needs none. A mismatch is only shown, and reading goes on.
    if (blocks > 1 && overlapEntriesInUse(file.Table) != 2 * blocks)
        platform::ShowMessage(QStringLiteral("error in file ") + fileName +
                              QStringLiteral("\r:wavelength overlap format mismatch"));
}

uint8_t lengthBeforeZero(const QByteArray &codes)
{
    const qsizetype zero = codes.indexOf('\0');
    // With no code 0 the whole text counts.
    return static_cast<uint8_t>(zero < 0 ? codes.size() : zero);
}

} // namespace

MergedSpectrum MergeSpectrumFileV73(const SpectrumFileV73 &file)
{
    MergedSpectrum out;
    std::vector<MergeChannel> channels;
    for (const SpectrumFileV70 &b : file.Blocks)
        channels.push_back(prepare(b));

    if (channels.size() > 1) {
        // Only the first entries are handed on, as many as are in use and at most OverlapEntries.
        const int used = std::min(overlapEntriesInUse(file.Table), OverlapEntries);
        std::vector<core::OverlapEdge<float>> edges;
        for (int i = 0; i < used; ++i) {
            const OverlapEntry &e = file.Table[static_cast<std::size_t>(i)];
            edges.push_back({e.Channel, e.Pixel, e.Wavelength, e.Edge, e.Overlapping});
        }
        // A failed blend is reported through Result -1, but merging goes on.
        if (!core::BlendOverlaps(channels, std::span<const core::OverlapEdge<float>>(edges)))
            out.Result = -1;
    }

    // count totals every pixel range, so each pass below takes exactly one pixel until all blocks
    // are used up.
    std::size_t count = 0;
    for (const MergeChannel &c : channels)
        count += static_cast<std::size_t>(c.stop - c.start + 1);
    std::vector<int> cursor;
    for (const MergeChannel &c : channels)
        cursor.push_back(c.start);
    out.Values.reserve(count);
    out.Wavelengths.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        // The smallest next wavelength; ties go to the block written first.
        int pick = -1;
        float best = std::numeric_limits<float>::infinity();
        for (std::size_t k = 0; k < channels.size(); ++k)
            if (channels[k].inPixelRange(cursor[k]) && channels[k].wavelength(cursor[k]) < best) {
                best = channels[k].wavelength(cursor[k]);
                pick = static_cast<int>(k);
            }
        // When no remaining wavelength is below infinity, as with NaN, the first block with pixels
        // left is taken, so every pass still picks one.
        for (std::size_t k = 0; pick < 0 && k < channels.size(); ++k)
            if (channels[k].inPixelRange(cursor[k]))
                pick = static_cast<int>(k);
        const MergeChannel &c = channels[static_cast<std::size_t>(pick)];
        int &p = cursor[static_cast<std::size_t>(pick)];
        out.Values.push_back(c.value(p));
        out.Wavelengths.push_back(c.wavelength(p));
        ++p;
    }
    return out;
}

int ReadSpectrumFileX(int slot, const QString &fileName, int16_t &count)
{
    auto &g = global;
    // The slot is checked before the file is opened, so an unavailable slot refuses without
    // reading.
    if (slot < 0 || slot >= core::SavedGraphSlots || static_cast<std::size_t>(slot) >= g.SavedGraphData.size() ||
        g.SavedGraphData[static_cast<std::size_t>(slot)].size() < static_cast<std::size_t>(core::SavedGraphLength))
        throw platform::EInOutError(
            QStringLiteral("Cannot show %1: saved-graph slot %2 is not available").arg(fileName).arg(slot));
    const SpectrumFileV73 file = ReadSpectrumFileV73(fileName);
    MergedSpectrum merged = MergeSpectrumFileV73(file);
    reportMismatch(file, fileName);

    const auto s = static_cast<std::size_t>(slot);
    std::copy(merged.Values.begin(), merged.Values.end(), g.SavedGraphData[s].begin());
    auto &d = g.Displays[s];
    d.Wavelengths = std::move(merged.Wavelengths);
    d.GroupName = platform::FromWindows1252(file.Name.left(lengthBeforeZero(file.Name)));
    d.Loaded = 1;
    d.Version = static_cast<int16_t>(kit::Round(file.Version));
    // Coefficients, serial number, pixel range and laser wavelength describe one spectrometer.
    // They are set only for a single block, which also marks its channel in ChannelInSavedGraph.
    if (file.Blocks.size() == 1) {
        const SpectrumFileV70 &b = file.Blocks.front();
        d.Coefficients = b.Coefficients;
        d.SerialNumber = platform::FromWindows1252(b.SerialNumber);
        d.StartPixel = static_cast<int16_t>(b.StartPixel);
        d.StopPixel = static_cast<int16_t>(b.StopPixel);
        d.LaserWavelength = b.LaserWavelength;
        g.ChannelInSavedGraph[static_cast<std::size_t>(b.Channel)] = 1;
    }
    g.FileMode = file.Blocks.back().Mode;
    // count is the number of merged points. The return value is the blend's Result.
    count = static_cast<int16_t>(merged.Values.size());
    return merged.Result;
}

int MultichannelExtensionMode(const QString &fileName)
{
    // The comparison ignores case, and a name's position in the list is its mode, so "run.absx"
    // gives 1.
    const QString extension = QFileInfo(fileName).suffix().toUpper();
    const char *known[4] = {"ROHX", "ABSX", "TRMX", "IRRX"};
    for (int mode = 0; mode < 4; ++mode)
        if (extension == QLatin1String(known[mode]))
            return mode;
    return -1;
}

QString MergedCommentFileName(const QString &fileName)
{
    if (MultichannelExtensionMode(fileName) >= 0)
        return CommentFileName(fileName);
    const QString extension = QFileInfo(fileName).suffix();
    // Other names drop their last extension, so "run.dat" gives "run". A name without an extension
    // is its own comment file name.
    return extension.isEmpty() ? fileName : fileName.left(fileName.size() - extension.size() - 1);
}

int ReadMergedFile(const QString &fileName, TMergedHeader &header, std::vector<float> &wavelengths,
                   std::vector<float> &values, int16_t &count)
{
    const SpectrumFileV73 file = ReadSpectrumFileV73(fileName);
    MergedSpectrum merged = MergeSpectrumFileV73(file);
    reportMismatch(file, fileName);
    const QString comment = ReadCommentText(MergedCommentFileName(fileName));

    header.ChannelCount = static_cast<uint8_t>(file.Blocks.size());
    header.Name = platform::FromWindows1252(file.Name);
    header.NameLength = lengthBeforeZero(file.Name);
    header.DeviceNameLengths.fill(0);
    for (std::size_t k = 0; k < file.Blocks.size(); ++k) {
        const SpectrumFileV70 &b = file.Blocks[k];
        header.SerialNumbers[k] = platform::FromWindows1252(b.SerialNumber);
        CopyBlockSettings(b, header.Configs[k]);
        header.Coefficients[k] = b.Coefficients;
        header.DetectorTemperatures[k] = b.DetectorTemperature;
        header.BoardTemperatures[k] = b.BoardTemperature;
        header.DeviceNames[k] = platform::FromWindows1252(b.FriendlyName);
        header.DeviceNameLengths[k] = lengthBeforeZero(b.FriendlyName);
        // The driver's unsigned 32-bit tick count, kept bit for bit.
        header.Timestamps[k] = static_cast<int32_t>(static_cast<uint32_t>(kit::Round(b.ScanTimestamp)));
    }
    // The units are listed in mode order 0 to 3, the same order as the multichannel extensions.
    static const QString units[4] = {QStringLiteral("ADC Counts"), QStringLiteral("Absorbance"),
                                     QStringLiteral("% Transm/Refl."), QStringLiteral("Irradiance")};
    // Mode and unit come from the last block only.
    const uint8_t mode = file.Blocks.back().Mode;
    header.UnitName = units[mode];
    header.Comment = comment;
    core::global.FileMode = mode;

    count = static_cast<int16_t>(merged.Values.size());
    wavelengths = std::move(merged.Wavelengths);
    values = std::move(merged.Values);
    return merged.Result;
}

} // namespace files
