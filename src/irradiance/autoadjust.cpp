/*
 * Keeps the automatic integration time's settings file and the dark calibration it needs. Each
 * device configuration holds the short dark in ReflCalFactors and the long dark in
 * SpectrumCorrection, with the two darks' times in ReflCalFactors slots 4000 and 4001.
 * HasAutoAdjustDarks and CheckAutoAdjustDarks read that layout, and StoreAutoAdjustDarks writes
 * it. A DarkCalibration is reset, then count is called for each scan and capture keeps the scope
 * data on the fifth scan of each phase. StoreAutoAdjustDarks then copies the captured rows into
 * the devices.
 */
#include "irradiance/autoadjust.h"

#include "core/device/detectorcaps.h"
#include "platform/dialogs.h"
#include "platform/kr4107/kr4107.h"
#include "state/kit/rounding.h"
#include "state/kit/settingsfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <cmath>

namespace irradiance {

using core::global;

namespace {

// ReflCalFactors[4000] and [4001] hold the darks' integration times, not counts.
constexpr int kShortTimeIndex = 4000;
constexpr int kLongTimeIndex = 4001;
// A stored time below this means no dark time was recorded, for example a zero left in a fresh
// configuration.
constexpr double kShortestStoredTime = 0.005;  // ms

// Dark loops stop at index 4000 so they never read the time slots; a 4096-pixel device reads 4000
// pixels.
int storedDarkPixels(const core::DeviceConfig &c)
{
    return std::min<int>(c.NrPixels, kShortTimeIndex);
}

// Rounds |v| up to a multiple of 1000: 2345 gives trunc(3344.99 / 1000) = 3, so 3000. An exact
// 2000 gives trunc(2.99999) = 2, so 2000.
double aaiAxisStep(double v)
{
    return 1000.0 * static_cast<double>(kit::Trunc((std::fabs(v) + 999.99) / 1000.0));
}

} // namespace

// Values are read in the same order WriteAutoAdjustFile writes them. apply is set only for an
// integer above 0.
AutoAdjustValues ReadAutoAdjustFile(const QString &path)
{
    kit::SettingsReader in(path);
    AutoAdjustValues v;
    v.apply = in.readInt() > 0;
    v.minLimit = in.readReal();
    v.maxLimit = in.readReal();
    v.maxIntTime = in.readReal();
    v.recalcAverages = in.readFlag();
    v.scanDuration = in.readReal();
    return v;
}

// With defaults the numbers are rounded to integers, so 70 is written as 70 and 70.5 as 71;
// otherwise they are written as reals.
void WriteAutoAdjustFile(const QString &path, const AutoAdjustValues &v, bool defaults)
{
    kit::SettingsWriter out(path);
    out.writeFlag(v.apply);
    for (const double number : {v.minLimit, v.maxLimit, v.maxIntTime}) {
        if (defaults)
            out.writeInt(std::llround(number));
        else
            out.writeReal(number);
    }
    out.writeFlag(v.recalcAverages);
    if (defaults)
        out.writeInt(std::llround(v.scanDuration));
    else
        out.writeReal(v.scanDuration);
    // Nothing reaches the file before commit.
    out.commit();
}

// A channel outside 0..MaxChannels-1 never has darks. Both sums must reach 1, so an all-zero row
// fails even when its time is set.
bool HasAutoAdjustDarks(int ch)
{
    if (ch < 0 || ch >= core::MaxChannels)
        return false;
    const core::DeviceConfig &c = global.DeviceConfigs[static_cast<std::size_t>(ch)];
    double shortSum = 0;
    double longSum = 0;
    for (int p = 0; p < storedDarkPixels(c); ++p) {
        shortSum += std::fabs(c.ReflCalFactors[p]);
        longSum += std::fabs(c.SpectrumCorrection[p]);
    }
    return shortSum >= 1 && longSum >= 1 && c.ReflCalFactors[kShortTimeIndex] >= kShortestStoredTime &&
           c.ReflCalFactors[kLongTimeIndex] >= kShortestStoredTime;
}

void UseDynamicDarkWhereSupported(int ch)
{
    int32_t error = 0;
    // A channel out of range, or one whose device reports no dynamic dark, is left unchanged.
    if (ch < 0 || ch >= core::MaxChannels || !core::SupportsDynamicDark(static_cast<uint8_t>(ch), error))
        return;
    core::MeasConfig &m = global.MeasConfigs[static_cast<std::size_t>(ch)];
    m.DynamicDark = 1;
    m.ForgetPercentage = 100;
    core::MainUi().setChecked(ui::CorrectforDynamicDark1, true);
}

QString CheckAutoAdjustDarks()
{
    core::Global &g = global;
    QString missing;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        // Dynamic dark is switched on for each active channel even when some other channel lacks
        // darks.
        UseDynamicDarkWhereSupported(ch);
        if (!HasAutoAdjustDarks(ch))
            missing += g.ChannelNames[static_cast<std::size_t>(ch)] + u' ';
    }
    g.AutoAdjustDarkValid = missing.isEmpty();
    // DarkSaved is only ever set here, never cleared, so a failed check leaves earlier flags as
    // they were.
    if (g.AutoAdjustDarkValid) {
        for (int ch = 0; ch < core::ChannelCount(); ++ch)
            if (core::ChannelIsActive(ch))
                g.DarkSaved[static_cast<std::size_t>(ch)] = true;
    }
    return missing;
}

double DarkAxisBottom(double v)
{
    // v = 2345 gives a bottom of 3000 - 1000 = 2000, and v = -2345 gives -3000; an exact 2000
    // gives 1000.
    return v >= 0 ? aaiAxisStep(v) - 1000.0 : -aaiAxisStep(v);
}

double DarkAxisTop(double v)
{
    return v >= 0 ? aaiAxisStep(v) : -aaiAxisStep(v);
}

// --- the dark calibration ---------------------------------------------------------------------------

void DarkCalibration::reset()
{
    ShortDarkScans.fill(0);
    LongDarkScans.fill(0);
    LongPhase.fill(false);
    for (auto &row : ShortDarkData)
        row.assign(core::MaxPixels, 0.0f);
    for (auto &row : LongDarkData)
        row.assign(core::MaxPixels, 0.0f);
    DarkCalTimes.fill(0);
    DarkCalScanCount = 0;
}

void DarkCalibration::count(int ch)
{
    // LongPhase is set outside this struct; count adds to whichever phase it names.
    if (ch < 0 || ch >= core::MaxChannels)
        return;
    if (LongPhase[static_cast<std::size_t>(ch)])
        ++LongDarkScans[static_cast<std::size_t>(ch)];
    else
        ++ShortDarkScans[static_cast<std::size_t>(ch)];
}

bool DarkCalibration::allShort(int n) const
{
    // Inactive channels are skipped, so with no active channel the answer is true.
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (core::ChannelIsActive(ch) && ShortDarkScans[static_cast<std::size_t>(ch)] < n)
            return false;
    return true;
}

bool DarkCalibration::allLong(int n) const
{
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (core::ChannelIsActive(ch) && LongDarkScans[static_cast<std::size_t>(ch)] < n)
            return false;
    return true;
}

// Must be called after count for the same scan. The short phase is tested first, so the long row
// is captured only once the short count has moved past 5. A repeated call while a count is still 5
// captures again.
void DarkCalibration::capture(int ch)
{
    if (ch < 0 || ch >= core::MaxChannels)
        return;
    const auto c = static_cast<std::size_t>(ch);
    std::vector<float> *row = nullptr;
    float *time = nullptr;
    if (ShortDarkScans[c] == 5) {
        row = &ShortDarkData[c];
        time = &DarkCalTimes[c];
    } else if (LongDarkScans[c] == 5) {
        row = &LongDarkData[c];
        // Long times sit after all short times, at MaxChannels + ch.
        time = &DarkCalTimes[core::MaxChannels + c];
    } else {
        return;
    }
    const core::Global &g = global;
    const core::MeasConfig &m = core::ScanConfig(ch);
    // The row is cleared first, so pixels outside StartPixel..StopPixel stay 0.
    row->assign(core::MaxPixels, 0.0f);
    // StopPixel is clipped to the scope row's length, so a larger StopPixel does not read beyond
    // the row.
    const int last = std::min<int>(m.StopPixel, core::RowPixels(ch, g.ScopeData) - 1);
    for (int p = m.StartPixel; p <= last; ++p)
        (*row)[static_cast<std::size_t>(p)] = static_cast<float>(g.ScopeData[c][static_cast<std::size_t>(p)]);
    *time = m.IntegrationTime;
}

int32_t StoreAutoAdjustDarks(const DarkCalibration &d)
{
    core::Global &g = global;
    // With the high-resolution ADC a captured 40000 is stored as 10000.
    const float k = g.HighResAdc ? 0.25f : 1.0f;
    int32_t errors = 0;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        const auto c = static_cast<std::size_t>(ch);
        const QString failed = QStringLiteral("Error writing data to EEPROM for channel ") + g.ChannelNames[c];
        // A configuration that did not come from the device would overwrite everything else it holds.
        if (g.DeviceHandles[c] == core::NoDevice || !g.DeviceConfigRead[c]) {
            platform::MessageDlg(failed, platform::MsgDlgType::Error, platform::mbOK);
            ++errors;
            continue;
        }
        core::DeviceConfig &config = g.DeviceConfigs[c];
        // Pixels at or beyond MaxPixels have no captured value and are written as 0.
        const int pixels = std::min<int>(config.NrPixels, static_cast<int>(std::size(config.ReflCalFactors)));
        for (int p = 0; p < pixels; ++p) {
            const bool captured = p < core::MaxPixels;
            config.ReflCalFactors[p] = captured ? k * d.ShortDarkData[c][static_cast<std::size_t>(p)] : 0.0f;
            config.SpectrumCorrection[p] = captured ? k * d.LongDarkData[c][static_cast<std::size_t>(p)] : 0.0f;
        }
        // The times are written after the pixel loop, so slots 4000 and 4001 hold times even where
        // the loop wrote counts there.
        config.ReflCalFactors[kShortTimeIndex] = d.DarkCalTimes[c];
        config.ReflCalFactors[kLongTimeIndex] = d.DarkCalTimes[core::MaxChannels + c];
        int32_t result = 0;
        try {
            result = platform::QVX_SetParameter(g.DeviceHandles[c], config);
        } catch (const std::exception &) {
            // An exception counts as code -1 and adds 1 to the error total.
            result = -1;
        }
        if (result != 0) {
            platform::MessageDlg(failed, platform::MsgDlgType::Error, platform::mbOK);
            // Codes are summed by absolute value, so a negative code still adds to the total.
            errors += std::abs(result);
        }
    }
    return errors;
}

} // namespace irradiance
