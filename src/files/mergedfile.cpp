#include "files/mergedfile.h"

#include "files/commentfiles.h"
#include "files/spectrumitems.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/rounding.h"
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
    int index = 0;  // the channel index stored in the block
    int start = 0;
    int stop = -1;
    std::vector<float> value = std::vector<float>(MaxPixels);
    std::vector<float> wavelength = std::vector<float>(MaxPixels);
    bool holds(int p) const { return p >= start && p <= stop; }
};

MergeChannel prepare(const SpectrumFileV70 &b)
{
    MergeChannel c;
    c.index = b.Channel;
    c.start = b.StartPixel;
    c.stop = b.StopPixel;
    for (int p = c.start; p <= c.stop; ++p) {
        const auto i = static_cast<std::size_t>(p);
        c.wavelength[i] = static_cast<float>(BlockWavelength(b.Coefficients, p));
        const auto item = static_cast<std::size_t>(p - c.start) * static_cast<std::size_t>(b.ValuesPerPixel);
        const bool three = b.ValuesPerPixel == 3;
        auto v = static_cast<float>(SavedPointValue(b.Mode, b.Data[item], three ? b.Data[item + 1] : 0.0,
                                                    three ? b.Data[item + 2] : 0.0, c.index, p));
        if (b.Mode == core::ModeIrradiance)
            v = v * b.CalibrationTime / b.IntegrationTime;
        c.value[i] = v;
    }
    return c;
}

int overlapEntriesInUse(const OverlapTable &table)
{
    int n = 0;
    for (const OverlapEntry &e : table)
        if (e.Wavelength > 1.0f)
            ++n;
    return n;
}

int blockOfChannel(const std::vector<MergeChannel> &channels, int32_t index)
{
    int found = -1;
    for (std::size_t k = 0; k < channels.size(); ++k)
        if (channels[k].index == index)
            found = static_cast<int>(k);
    return found;
}

float pixelOf(const MergeChannel &c, float wavelength)
{
    return core::WavelengthToPixelInTable(std::span<const float>(c.wavelength), static_cast<int16_t>(c.start),
                                          static_cast<int16_t>(c.stop), wavelength);
}

// Fraction of the way from pixel b to b + 1 of the channel at wavelength x; 0 when there is no
// pixel b + 1 or no step between them.
float fractionAt(const MergeChannel &c, int b, float x)
{
    if (!c.holds(b + 1))
        return 0.0f;
    const float step = c.wavelength[b + 1] - c.wavelength[b];
    return std::fabs(step) > 1e-4f ? (x - c.wavelength[b]) / step : 0.0f;
}

// Blends the overlap between table entries a and e. False, changing nothing, when the entries do
// not bracket an overlap of two blocks of the file.
bool blendInterval(std::vector<MergeChannel> &channels, const OverlapEntry &a, const OverlapEntry &e)
{
    const bool inner = a.Channel == e.Channel;
    const int first = blockOfChannel(channels, a.Channel);  // X (inner) or U (crossing)
    const int second = blockOfChannel(channels, a.Overlapping);  // Y (inner) or L (crossing)
    if (first < 0 || second < 0 || first == second || (!inner && e.Channel != a.Overlapping))
        return false;
    MergeChannel &one = channels[static_cast<std::size_t>(first)];
    MergeChannel &two = channels[static_cast<std::size_t>(second)];
    if (!one.holds(a.Pixel) || !(inner ? one : two).holds(e.Pixel))
        return false;
    const float lo = a.Wavelength;
    const float hi = e.Wavelength;

    const float f = pixelOf(two, lo);
    const float end = pixelOf(inner ? two : one, hi);
    const float width = hi - lo;
    if (f < 0.0f || end < 0.0f || (!inner && !(width > 0.0f)))
        return false;
    int b = static_cast<int>(f);
    float t = f - static_cast<float>(b);
    const int firstOther = b + 1;
    const int last = static_cast<int>(end);  // last_O (inner) or last_U (crossing)

    // Blended values apart from the channel values; only pixels the walk reaches are replaced.
    std::array<std::vector<float>, 2> blended{std::vector<float>(MaxPixels), std::vector<float>(MaxPixels)};
    std::array<std::vector<bool>, 2> reached{std::vector<bool>(MaxPixels), std::vector<bool>(MaxPixels)};
    int cur = 0;  // 0: `one`, 1: `two`
    int w = a.Pixel;
    auto side = [&](int s) -> MergeChannel & { return s == 0 ? one : two; };
    for (;;) {
        const MergeChannel &c = side(cur);
        const MergeChannel &o = side(1 - cur);
        const float own = c.value[w];
        const float other = o.holds(b + 1) ? o.value[b] + (o.value[b + 1] - o.value[b]) * t : o.value[b];
        float v = 0.0f;
        if (inner) {
            v = (own + other) / 2.0f;
        } else {
            const float g = (c.wavelength[w] - lo) / width;
            v = cur == 0 ? g * own + (1.0f - g) * other : g * other + (1.0f - g) * own;
        }
        blended[cur][w] = v;
        reached[cur][w] = true;

        // The walk never leaves either channel's pixels: a channel without a next pixel yields.
        const bool ownNext = c.holds(w + 1);
        const bool otherNext = o.holds(b + 1);
        if (!ownNext && !otherNext)
            break;
        if (!ownNext || (otherNext && !(c.wavelength[w + 1] < o.wavelength[b + 1]))) {
            const int next = b + 1;
            b = w;
            w = next;
            cur = 1 - cur;
        } else {
            ++w;
        }
        const float x = side(cur).wavelength[w];
        t = fractionAt(side(1 - cur), b, x);
        if (inner ? x > hi + 0.001f : x > hi - 0.001f)
            break;
    }

    if (!inner) {
        // L's end pixel takes U's value interpolated at the end of the overlap.
        const float step = one.holds(last + 1) ? one.wavelength[last + 1] - one.wavelength[last] : 0.0f;
        blended[1][e.Pixel] = std::fabs(step) > 1e-4f ? one.value[last] + (one.value[last + 1] - one.value[last]) *
                                                                            (hi - one.wavelength[last]) / step
                                                      : one.value[last];
        reached[1][e.Pixel] = true;
    }
    auto replace = [&](int s, int from, int to) {
        MergeChannel &c = side(s);
        for (int p = std::max(from, c.start); p <= std::min(to, c.stop); ++p)
            if (reached[s][p])
                c.value[p] = blended[s][p];
    };
    if (inner) {
        replace(0, a.Pixel, e.Pixel);
        replace(1, firstOther, last);
    } else {
        replace(0, a.Pixel, last);
        replace(1, firstOther, e.Pixel);
    }
    return true;
}

void reportMismatch(const SpectrumFileV73 &file, const QString &fileName)
{
    const int blocks = static_cast<int>(file.Blocks.size());
    if (blocks > 1 && overlapEntriesInUse(file.Table) != 2 * blocks)
        platform::ShowMessage(QStringLiteral("error in file ") + fileName +
                              QStringLiteral("\r:wavelength overlap format mismatch"));
}

uint8_t lengthBeforeZero(const QByteArray &codes)
{
    const qsizetype zero = codes.indexOf('\0');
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
        const int used = overlapEntriesInUse(file.Table);
        for (int i = 1; i + 1 < used && i + 1 < OverlapEntries; i += 2) {
            const OverlapEntry &a = file.Table[static_cast<std::size_t>(i)];
            const OverlapEntry &e = file.Table[static_cast<std::size_t>(i + 1)];
            const float mid = (a.Wavelength + e.Wavelength) / 2.0f;
            int covering = 0;
            for (const MergeChannel &c : channels)
                if (c.wavelength[c.start] < mid && mid < c.wavelength[c.stop])
                    ++covering;
            if (covering != 2 || !blendInterval(channels, a, e))
                out.Result = -1;
        }
    }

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
            if (channels[k].holds(cursor[k]) && channels[k].wavelength[cursor[k]] < best) {
                best = channels[k].wavelength[cursor[k]];
                pick = static_cast<int>(k);
            }
        for (std::size_t k = 0; pick < 0 && k < channels.size(); ++k)
            if (channels[k].holds(cursor[k]))
                pick = static_cast<int>(k);
        const MergeChannel &c = channels[static_cast<std::size_t>(pick)];
        int &p = cursor[static_cast<std::size_t>(pick)];
        out.Values.push_back(c.value[p]);
        out.Wavelengths.push_back(c.wavelength[p]);
        ++p;
    }
    return out;
}

int ReadSpectrumFileX(int slot, const QString &fileName, int16_t &count)
{
    auto &g = global;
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
    count = static_cast<int16_t>(merged.Values.size());
    return merged.Result;
}

int MultichannelExtensionMode(const QString &fileName)
{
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
    static const QString units[4] = {QStringLiteral("ADC Counts"), QStringLiteral("Absorbance"),
                                     QStringLiteral("% Transm/Refl."), QStringLiteral("Irradiance")};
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
