/*
 * Helpers for store-to-RAM recording and the SeriesSource over the recorded scans. The scan rows
 * and their timestamps live in the shared global state. AllocateStoreToRamBuffers sizes them, and
 * StoreToRamSource reads them back: its count is bounded by the rows both vectors hold, its pixels
 * are offset by the run's StartPixel, and its coordinate is the tick difference from the start
 * time divided by 100. RecordedInstrumentOf snapshots a channel's identity, calibration and
 * configuration, and the source answers wavelengths and the last pixel from the run it holds.
 */
#include "modes/storetoram.h"

#include "platform/ioerror.h"
#include "platform/memory.h"
#include "state/global.h"
#include "state/kit/numtext.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <stdexcept>

namespace modes {

using core::global;

// The text is read up to its first zero byte or its full size. Three characters from index 4 are
// taken as the number, and a text that does not convert gives nothing.
std::optional<int> FirmwareVersionOf(const platform::VersionText &firmware)
{
    const QString text = QString::fromLatin1(firmware, static_cast<qsizetype>(strnlen(firmware, sizeof firmware)));
    try {
        return kit::StrToInt(text.mid(4, 3));
    } catch (const platform::EConvertError &) {
        return std::nullopt;
    }
}

// Averaging is forced to 1. The scan count is clamped into 0..MaxStoreToRamScans so it fits the
// 16-bit field.
RecordedInstrument RecordingOn(int channel, int scans, float integrationTime)
{
    RecordedInstrument r = RecordedInstrumentOf(channel);
    r.config.IntegrationTime = integrationTime;
    r.config.NrOfAverages = 1;
    r.config.StoreToRam = static_cast<uint16_t>(std::clamp(scans, 0, MaxStoreToRamScans));
    return r;
}

// In simulation mode any valid channel counts as present; otherwise the channel needs a device
// handle other than NoDevice.
bool InstrumentPresent(int channel)
{
    const core::Global &g = global;
    return channel >= 0 && channel < core::ChannelCount() &&
           (g.SimulationMode || g.DeviceHandles[static_cast<std::size_t>(channel)] != core::NoDevice);
}

// Returns the first present channel whose serial matches, or -1 when none does.
int ChannelOfInstrument(const QString &serial)
{
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        const auto &identity = global.DeviceIdentities[static_cast<std::size_t>(ch)];
        if (InstrumentPresent(ch) && platform::FixedText(identity.SerialNumber) == serial)
            return ch;
    }
    return -1;
}

kit::FieldRule ScanCountRule()
{
    return kit::FieldRule::Whole(1, MaxStoreToRamScans)
        .limited()
        .limitedAs(QStringLiteral("The minimum number of scans is 1 !"),
                   QStringLiteral("The maximum number of scans is 65504 !"));
}

// The old buffers are released first, by swapping them with empty ones, so they do not count
// against the memory check. Resetting the count first means readers see no scans meanwhile. For
// example, 1000 scans of 2048 pixels are estimated at 1000 × (16384 + sizeof(vector) + 20) bytes.
// After bad_alloc, both buffers are left empty and the function returns false.
bool AllocateStoreToRamBuffers(int scans, int width)
{
    core::Global &g = global;
    g.StoreToRamCount = 0;
    core::ChannelSpectra<double>().swap(g.StoreToRamScans);
    std::vector<uint32_t>().swap(g.StoreToRamTimestamps);
    scans = std::max(scans, 0);
    width = std::max(width, 0);
    // Each row is an allocation of its own, with its bookkeeping.
    const uint64_t bytes = uint64_t(scans) * (uint64_t(width) * sizeof(double) + sizeof(std::vector<double>) +
                                              sizeof(uint32_t) + 16);
    if (!platform::FitsInMemory(bytes))
        return false;
    try {
        g.StoreToRamScans.assign(static_cast<std::size_t>(scans), std::vector<double>(static_cast<std::size_t>(width)));
        g.StoreToRamTimestamps.assign(static_cast<std::size_t>(scans), 0);
    } catch (const std::bad_alloc &) {
        core::ChannelSpectra<double>().swap(g.StoreToRamScans);
        std::vector<uint32_t>().swap(g.StoreToRamTimestamps);
        return false;
    }
    return true;
}

// A scan out of range gives 0. The subtraction is unsigned, so a tick counter that wrapped still
// gives the elapsed ticks: a start of 0xFFFFFFF0 and a stamp of 0x10 give 32 ticks, or 0.32.
double StoreToRamTime(int scan)
{
    const std::vector<uint32_t> &stamps = global.StoreToRamTimestamps;
    if (scan < 0 || static_cast<std::size_t>(scan) >= stamps.size())
        return 0;
    const uint32_t ticks = stamps[static_cast<std::size_t>(scan)] - global.StoreToRamStartTime;
    return ticks / 100.0;
}

// The channel is clamped into 0..MaxChannels-1. Wavelengths are copied only when that channel has
// a table; otherwise they stay empty.
RecordedInstrument RecordedInstrumentOf(int channel)
{
    const core::Global &g = global;
    const auto ch = static_cast<std::size_t>(std::clamp(channel, 0, core::MaxChannels - 1));
    RecordedInstrument r;
    r.serial = platform::FixedText(g.DeviceIdentities[ch].SerialNumber);
    r.serialNumber = QByteArray(g.SecureBlocks[ch].SerialNumber, sizeof g.SecureBlocks[ch].SerialNumber);
    r.friendlyName = QByteArray(g.DeviceConfigs[ch].FriendlyName, sizeof g.DeviceConfigs[ch].FriendlyName);
    r.coefficients = g.WavelengthCoefs[ch];
    r.config = g.MeasConfigs[ch];
    r.smoothingPixels = g.SmoothingPixels[ch];
    if (ch < g.WavelengthData.size())
        r.wavelengths = g.WavelengthData[ch];
    r.lastTablePixel = g.DeviceConfigs[ch].NrPixels - 1;
    return r;
}

// StoreToRamCount is clamped into 0..min(rows, timestamps), so a count beyond the allocated
// buffers never indexes past them.
int StoreToRamSource::count() const
{
    const core::Global &g = global;
    const auto rows = std::min(g.StoreToRamScans.size(), g.StoreToRamTimestamps.size());
    return static_cast<int>(std::clamp<int64_t>(g.StoreToRamCount, 0, static_cast<int64_t>(rows)));
}

// The pixel becomes a row index by subtracting StartPixel; a pixel outside the row reads as 0.
double StoreToRamSource::value(int scan, int pixel) const
{
    const core::ChannelSpectra<double> &rows = global.StoreToRamScans;
    if (scan < 0 || static_cast<std::size_t>(scan) >= rows.size())
        return 0;
    const std::vector<double> &row = rows[static_cast<std::size_t>(scan)];
    const int i = pixel - m_run.config.StartPixel;
    return i >= 0 && static_cast<std::size_t>(i) < row.size() ? row[static_cast<std::size_t>(i)] : 0.0;
}

std::span<const double> StoreToRamSource::wavelengths() const
{
    return m_run.wavelengths;
}

int StoreToRamSource::lastTablePixel() const
{
    return m_run.lastTablePixel;
}

// Fewer than two scans always give scan 0. The binary search assumes times rise with the scan. For
// example, with times 0, 0.5 and 1.0 and a time of 0.7, low ends at 2; since 0.7−0.5 = 0.2 ≤
// 1.0−0.7 = 0.3, the answer is scan 1.
int64_t StoreToRamSource::scanAt(double time) const
{
    const int n = count();
    if (n < 2)
        return 0;
    // The first scan at or after the time, or the one before it when that lies nearer (a tie
    // takes the earlier); times before the first or after the last scan take that scan.
    int low = 0, high = n - 1;
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (StoreToRamTime(middle) < time)
            low = middle + 1;
        else
            high = middle;
    }
    if (low > 0 && time - StoreToRamTime(low - 1) <= StoreToRamTime(low) - time)
        return low - 1;
    return low;
}

// The text is read as an unlimited double and then mapped to the nearest scan by time.
std::optional<int64_t> StoreToRamSource::typedScan(const QString &text) const
{
    const std::optional<double> time = TypedRangeValue(text, kit::FieldRule::Double());
    if (!time)
        return std::nullopt;
    return scanAt(*time);
}

QString StoreToRamSource::rangeText(int scan) const
{
    // The time is formatted with width 7 and two decimals.
    return kit::Format(QStringLiteral("%7.2f"), {StoreToRamTime(scan)});
}

} // namespace modes
