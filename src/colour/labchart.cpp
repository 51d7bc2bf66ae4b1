/*
 * Runs the L*a*b* chart's measurement without its window. It samples a channel's transmittance and
 * turns it into L*a*b*, hue, chroma and XYZ through the colour library. It checks that a channel
 * is ready before a start, and that check may widen the channel's stop pixel.
 * RunLabChartAcquisition and EndLabChartAcquisition work as a pair around ChannelActiveBackup: the
 * first optionally saves the channels' activity and leaves only the chosen channel active, and the
 * second copies the saved activity back. All state is shared through global.
 */
#include "colour/labchart.h"

#include "core/acquisition/simulation.h"
#include "core/acquisition/startstop.h"
#include "core/device/setupgrid.h"
#include "platform/dialogs.h"
#include "platform/kr4107/kr4107.h"
#include "state/cie/objectcolour.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/kit/rounding.h"
#include "state/objectsamples.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace colour {

using core::global;

namespace {

// The value EndLabChartAcquisition leaves in RunChannel when no channel is active.
constexpr uint8_t kNoRunChannel = 100;

// The channel's wavelengths that count: its device's pixels within the row.
int wavelengthPixels(int ch)
{
    // The smaller of the device's pixel count and the row's length, so indices up to n - 1 stay
    // inside both.
    return std::min<int>(global.DeviceConfigs[ch].NrPixels, core::RowPixels(ch, global.WavelengthData));
}

// Prepares channel ch and asks it for its first scan (count scans with the external trigger),
// telling every refusal.
void armColourChannel(int ch, bool burst, uint16_t scansPerTrigger)
{
    core::Global &g = global;
    g.ScanCounter[ch] = 0;
    // A failed prepare is reported, but measuring is still asked for; each failure gets its own
    // report.
    if (const int32_t r = core::PrepareChannel(ch))
        core::ReportDeviceError(ch, "QVX_PrepareMeasData", r);
    // With the external trigger, ScansOutstanding holds the scans due from one trigger and that
    // many are asked for; without it, it is 0 and one scan is asked for.
    g.ScansOutstanding[ch] = burst ? static_cast<int16_t>(scansPerTrigger) : int16_t(0);
    if (const int32_t r = core::MeasureScans(ch, burst ? static_cast<int16_t>(scansPerTrigger) : int16_t(1)))
        core::ReportDeviceError(ch, "QVX_Measure", r);
}

} // namespace

std::array<float, 81> SampleTransmittance(int ch)
{
    std::array<float, 81> t{};
    core::SampleTransmittance(ch, t);
    return t;
}

LabColour ComputeColorFromSpectrum(int ch, int illuminant, int observer)
{
    const std::array<float, 81> t = SampleTransmittance(ch);
    LabColour c;
    // An index outside 0..6 (none chosen) names no illuminant: the library refuses it.
    const auto index = static_cast<uint8_t>(illuminant);
    // Only 0 selects the 2-degree call; any other value, negatives included, selects the 10-degree
    // one.
    if (observer == 0)
        cie::Huvetra_GetAllParam(t.data(), index, c.L, c.a, c.b, c.H, c.C, c.X, c.Y, c.Z);
    else
        cie::Huvetra_GetAll_10(t.data(), index, c.L, c.a, c.b, c.H, c.C, c.X, c.Y, c.Z);
    return c;
}

bool CheckLabChartStart(int ch, const QString &channelText)
{
    core::Global &g = global;
    // An index outside the channels in use is refused before any per-channel array is read with
    // it.
    if (ch < 0 || ch >= core::ChannelCount()) {
        core::TellChannelNotAvailable(nullptr);
        return false;
    }
    if (!g.DarkSaved[ch] || !g.ReferenceSaved[ch]) {
        platform::MessageDlg(QStringLiteral("No white reference and/or dark data available for ") + channelText +
                                 QStringLiteral(" Channel"),
                             platform::MsgDlgType::Information, platform::mbOK);
        return false;
    }
    const int n = wavelengthPixels(ch);
    const std::vector<double> &W = g.WavelengthData[ch];
    // n == 0 is tested first, so W[0] and W[n - 1] are read only when there is data. A short range
    // only warns and still returns true, leaving StopPixel as it is.
    if (n == 0 || W[0] > 380 || W[n - 1] < 780) {
        platform::MessageDlg(
            QStringLiteral("Warning: For color measurements, spectral data between 380 and 780 nm is required. The ") +
                channelText + QStringLiteral(" channel does not include this ") +
                QStringLiteral("complete range. It will be assumed that the spectral") +
                QStringLiteral(" transmittance in the region that cannot be measured will be zero"),
            platform::MsgDlgType::Warning, platform::mbOK);
        return true;
    }
    core::MeasConfig &config = g.MeasConfigs[ch];
    // StopPixel is clamped to the last pixel before indexing. For example, with n = 2048, a
    // StopPixel of 1500 at 760 nm moves the stop to 2047, while a stop already at or past 780 nm
    // is left alone.
    if (W[std::min<int>(config.StopPixel, n - 1)] < 780)
        config.StopPixel = static_cast<uint16_t>(n - 1);
    return true;
}

void RunLabChartAcquisition(int ch, bool keepActivity)
{
    core::Global &g = global;
    // The second bound keeps i below MaxChannels even when NrOfChannels is larger.
    for (int i = 0; i < g.NrOfChannels && i < core::MaxChannels; ++i) {
        // The backup is taken in the same pass, before this channel's activity is overwritten.
        if (keepActivity)
            g.ChannelActiveBackup[i] = g.ChannelActive[i];
        g.ChannelActive[i] = i == ch ? 1 : 0;
        if (i != ch)
            platform::QVX_StopMeasure(g.DeviceHandles[i]);
    }
    core::ShowStartStopMeasuring();
    core::GreyCommandsWhileMeasuring(true);
    // The integration time is rounded and clamped to 0..INT32_MAX, and a negative average count
    // becomes 0, before the unsigned casts; for example, 12.6 gives 13.
    if (g.SimulationMode) {
        core::SimulateScan(static_cast<uint32_t>(kit::RoundClamped(g.CurrentIntTime, 0, std::numeric_limits<int32_t>::max())),
                           static_cast<uint32_t>(std::max(g.CurrentAverages, 0)), core::MainWindowHandle());
        return;
    }
    // Outside sync mode each active channel uses its own trigger mode and scans per trigger.
    if (!g.SyncMode) {
        for (int i = 0; i < core::ChannelCount(); ++i) {
            if (core::ChannelIsActive(i))
                armColourChannel(i, core::ExternalTriggerMode(g.MeasConfigs[i]), g.ScansPerTrigger[i]);
            else
                platform::QVX_StopMeasure(g.DeviceHandles[i]);
        }
        return;
    }
    // A master index at or above MaxChannels counts as unknown: no burst, zero scans per trigger
    // and an empty name in the message.
    const uint8_t master = g.SyncMaster;
    const bool masterKnown = master < core::MaxChannels;
    const bool burst = masterKnown && core::ExternalTriggerMode(g.MeasConfigs[master]);
    const uint16_t scansPerTrigger = masterKnown ? g.ScansPerTrigger[master] : uint16_t(0);
    // The master is skipped here so that it is armed after every other active channel.
    for (int i = 0; i < core::ChannelCount(); ++i)
        if (i != master && core::ChannelIsActive(i))
            armColourChannel(i, burst, scansPerTrigger);
    if (core::ChannelIsActive(master))
        armColourChannel(master, burst, scansPerTrigger);
    else
        platform::ShowMessage(QStringLiteral("Master channel (") + (masterKnown ? g.ChannelNames[master] : QString()) +
                              QStringLiteral(" not enabled"));
}

void EndLabChartAcquisition()
{
    core::Global &g = global;
    core::StopActiveChannels();
    core::ShowStartStopIdle();
    core::GreyCommandsWhileMeasuring(false);
    // The whole activity array comes back from the backup, so after a run with keepActivity false
    // it holds what an earlier run saved.
    g.ChannelActive = g.ChannelActiveBackup;
    g.RunChannel = kNoRunChannel;
    // Later active channels overwrite earlier ones, so RunChannel ends as the highest active
    // index: with channels 0 and 2 active it is 2.
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (core::ChannelIsActive(ch))
            g.RunChannel = static_cast<uint8_t>(ch);
}

} // namespace colour
