/*
 * Automatic integration time for irradiance work: after a scan, AutoAdjustIntegrationTime scales
 * the channel's time so its peak lands midway between the configured percent limits, optionally
 * recomputes averages to fill a scan duration, and shows the result in the data panel edits.
 * InterpolateAutoAdjustDark builds the dark for the current time from two stored darks. Both do
 * nothing while a calibration measures, and outside an irradiance context they only restore the
 * ordinary time controls.
 */
#include "core/acquisition/irrautoadjust.h"

#include "core/device/detectorlimits.h"
#include "core/device/windowconfig.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace core {

namespace {

// The shortest time (ms) one scan of the detector takes, for the averages.
double ScanTimeForAverages(uint8_t type)
{
    // The existing comment gives what these numbers mean; a type not listed gives 0, so the
    // integration time alone sets the time per scan.
    switch (type) {
    case 1: return 0.6;
    case 2: return 2.2;
    case 3: return 1.11;
    case 4: return 1.1;
    case 6: return 0.14;
    case 7: return 0.17;
    case 8: return 1.2;
    case 9: return 2.17;
    case 10: return 1.11;
    default: return 0;
    }
}

void ShowAutoAdjustState(uint8_t ch)
{
    ShowIntegrationTimeControls(true);
    WindowModel &model = MainUi();
    const MeasConfig &m = global.MeasConfigs[ch];
    const QString time = kit::FixedText(m.IntegrationTime, 2);
    const QString averages = QString::number(m.NrOfAverages);
    model.setText(ui::EditIntTime, time);
    model.setText(ui::editAverage, averages);
    // The irradiance chart's own edits mirror the values only while it is shown.
    if (global.IrrChartVisible) {
        model.setText(ui::irrchartF_edtInttime, time);
        model.setText(ui::irrchartF_edtAverage, averages);
    }
}

// The routines run only while neither the auto-adjust dark calibration nor an intensity
// calibration measures.
bool CalibrationRunning()
{
    return global.AutoAdjustDarkRunning || global.IntCalRunning;
}

} // namespace

AutoAdjustSettings ReadAutoAdjustSettings()
{
    const Global &g = global;
    return {g.AAIMaxLimit, g.AAIMinLimit, g.AAIMaxInttime, g.AAIRecalcAvg, g.AAIScanDuration};
}

void ShowIntegrationTimeControls(bool autoAdjust)
{
    WindowModel &model = MainUi();
    if (autoAdjust) {
        for (const QString &name : {ui::EditIntTime, ui::editAverage, ui::Label2, ui::chkAll, ui::btnDCP})
            model.setVisible(name, false);
        model.setCaption(ui::Label1, QStringLiteral("Auto Adjust Integrationtime Enabled"));
        return;
    }
    for (const QString &name : {ui::EditIntTime, ui::editAverage, ui::Label2})
        model.setVisible(name, true);
    model.setCaption(ui::Label1, QStringLiteral("Integration time [ms]:"));
    ShowToAllControls();
}

bool InIrradianceContext(uint8_t ch)
{
    const Global &g = global;
    if (g.IrrChartVisible) {
        // Without the hook the chart channel is NrOfChannels.
        const int16_t chartChannel = hooks.GetIrrChartChannel ? hooks.GetIrrChartChannel() : g.NrOfChannels;
        if (chartChannel == ch)
            return true;
    }
    if (g.IrrTimeSeriesActive && g.TimeSeriesRunning)
        return true;
    return MainUi().visible(ui::Form1) && g.MeasMode == ModeIrradiance;
}

void AutoAdjustIntegrationTime(uint8_t ch, double peak)
{
    Global &g = global;
    if (ch >= MaxChannels)
        return;
    const bool saturated = g.ChannelSaturated[ch];
    // A peak of 1 count or less without saturation gives nothing to scale by.
    if (!(peak > 1 || saturated) || CalibrationRunning())
        return;
    if (!InIrradianceContext(ch)) {
        ShowIntegrationTimeControls(false);
        return;
    }

    const AutoAdjustSettings s = ReadAutoAdjustSettings();
    // Limits are in percent of full scale: 655.35 × 100 = 65535 counts, 163.83 × 100 = 16383.
    const double fullScale = g.HighResAdc ? 655.35 : 163.83;   // counts per percent
    const double maxC = s.maxLimit * fullScale;
    const double minC = s.minLimit * fullScale;
    const double target = (minC + maxC) / 2;
    const float minT = MinIntegrationTime(ch);
    // Never beyond what the detector takes, whatever the settings ask.
    const float maxIT = static_cast<float>(std::clamp<double>(s.maxIntTime, minT, MaxIntegrationTime(ch)));

    // The next time follows from the time this scan was measured with.
    MeasConfig &m = g.MeasConfigs[ch];
    const float t = ScanConfig(ch).IntegrationTime;
    // A time above the allowed maximum is retuned even when the peak is in range. Example,
    // high-res ADC, limits 70–90 %: minC 45874.5, maxC 58981.5, target 52428; peak 60000 at 100 ms
    // gives 87.38 ms.
    if (peak > maxC || peak < minC || saturated || t > maxIT) {
        // A saturated scan without a usable peak (1 count or less) cannot be scaled by
        // target / peak; it is cut to a quarter like any other saturated scan.
        const double factor = saturated && (t >= 4 * minT || peak <= 1) ? 0.25 : target / peak;
        float next = kit::ToSingle(t * factor);
        // Limits that give no number (infinite ones) give the longest time.
        if (!(next <= maxIT))
            next = maxIT;
        else if (peak > maxC && next >= t - 0.001)
            next = next - 0.01f;
        if (next <= minT)
            next = minT;
        m.IntegrationTime = next;
        // The new time is stored first, because AveragesForScanDuration reads it from MeasConfigs.
        if (s.recalcAverages) {
            int32_t averages = static_cast<int32_t>(std::min<uint32_t>(m.NrOfAverages, INT32_MAX));
            AveragesForScanDuration(ch, averages, s.scanDuration);
            m.NrOfAverages = static_cast<uint32_t>(averages);
        }
    }
    ShowAutoAdjustState(ch);
}

void AveragesForScanDuration(uint8_t ch, int32_t &averages, double duration)
{
    if (ch >= MaxChannels)
        return;
    const uint8_t type = global.DeviceConfigs[ch].DetectorType;
    const double t = global.MeasConfigs[ch].IntegrationTime;
    double s = ScanTimeForAverages(type);
    if (type == DetectorTCD1304)
        s = t >= 3.71 ? 3.71 : static_cast<double>(kit::Trunc((3.6961 + t) / t)) * t;
    const double per = s > t ? s : t;
    // Averages fill the duration at the slower of scan and integration time; e.g. t = 0.5 with a
    // 0.6 ms scan and 100 ms gives 167.
    const int64_t n = kit::RoundClamped(duration / per, 0, std::numeric_limits<int32_t>::max());
    // TCD1304 gets one fewer, at least 1: the t = 1 example with 1000 ms gives 250 − 1 = 249.
    averages = static_cast<int32_t>(type == DetectorTCD1304 ? std::max<int64_t>(n, 2) - 1 : std::max<int64_t>(n, 1));
}

void InterpolateAutoAdjustDark(uint8_t ch)
{
    Global &g = global;
    if (ch >= MaxChannels || CalibrationRunning())
        return;
    if (!InIrradianceContext(ch)) {
        ShowIntegrationTimeControls(false);
        return;
    }
    if (ch >= g.DarkData.size())
        return;
    const DeviceConfig &c = g.DeviceConfigs[ch];
    // The two dark spectra stored per pixel were taken at times t1 and t2, kept at indices 4000
    // and 4001.
    const double t1 = c.ReflCalFactors[4000];
    const double t2 = c.ReflCalFactors[4001];
    const double t = ScanConfig(ch).IntegrationTime;
    const double gain = g.HighResAdc ? 4.0 : 1.0;
    std::vector<double> &dark = g.DarkData[ch];
    // The pixel count comes from the device: never beyond the stored darks or the dark row.
    const int pixels = std::min({static_cast<int>(c.NrPixels), MaxPixels, static_cast<int>(dark.size())});
    // Nearly equal times would make the slope divide by almost zero; the dark is zeroed instead.
    const bool sameTime = std::fabs(t2 - t1) <= 0.005;
    for (int p = 0; p < pixels; ++p) {
        if (sameTime) {
            dark[p] = 0;
            continue;
        }
        const double d1 = c.ReflCalFactors[p];
        const double d2 = c.SpectrumCorrection[p];
        const double slope = (d2 - d1) / (t2 - t1);
        // Linear in time through both darks, scaled by 4 on the high-res ADC: d1 = 100 at 10 ms,
        // d2 = 300 at 50 ms, t = 30 gives slope 5 and 150 + 50 = 200.
        dark[p] = (slope * t + (d2 - slope * t2)) * gain;
    }
}

} // namespace core
