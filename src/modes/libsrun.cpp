#include "modes/libsrun.h"

#include "core/acquisition/startstop.h"
#include "core/device/setupgrid.h"
#include "modes/TfrmLIBSProgress.h"
#include "platform/dialogs.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QLabel>
#include <QPushButton>
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

namespace modes {

using core::global;

namespace {

// The instruments of the run, whose trigger settings SavedTrigger keeps by channel.
core::GridRowInstruments g_runInstruments;

// Ticks of the timing hardware per nanosecond.
constexpr double kTicksPerNs = 6.0 / 125.0;

uint32_t ticks(double x)
{
    return static_cast<uint32_t>(kit::RoundClamped(x, 0, std::numeric_limits<uint32_t>::max()));
}

uint32_t laserTicks(double us, const char *what)
{
    const double ns = us * 1000;
    if (ns < -0.001) {
        platform::ShowMessage(QStringLiteral("Minimum ") + QLatin1String(what) + QStringLiteral(" is 0.00 microseconds"));
        return 0;
    }
    return ticks(ns * kTicksPerNs + 0.01);
}

// The set-up in which the laser triggers the spectrometers (any set-up but 0).
bool laserTriggers()
{
    return global.LibsSettings.HardwareSetup != core::Global::SpectrometerTriggersLaser;
}

double firstDelay()
{
    const core::Global::TLibsSettings &s = global.LibsSettings;
    return s.VariableIntDelay ? s.IntDelayFirst[0] : s.FixedIntDelay[0];
}

// Where the spectrometer fires the laser on its own (set-up 0, no trigger at pin 6) the delay
// counts from the laser's TTL pulse; else from the trigger, after the detectors' least delay.
bool delayFromLaserPulse()
{
    return !laserTriggers() && !global.LibsSettings.SingleScanOnHWTrigger;
}

// A laser shot's times in ticks.
struct LaserTiming {
    uint32_t laserDelay = 0, laserWidth = 0, integrationDelay = 0;
};

LaserTiming laserTiming()
{
    const core::Global::TLibsSettings &s = global.LibsSettings;
    LaserTiming t;
    if (!laserTriggers()) {
        t.laserDelay = kr4107LibsU_GetFPGALaserDelay(s.LaserDelay);
        t.laserWidth = kr4107LibsU_GetFPGALaserWidth(s.PulseWidth);
    }
    t.integrationDelay = kr4107LibsU_GetFPGAIntDelay(firstDelay(), LibsDelayOffset());
    return t;
}

} // namespace

uint32_t kr4107LibsU_GetFPGAIntDelay(double delay, double offset)
{
    const core::Global::TLibsSettings &s = global.LibsSettings;
    const double ns = (delay - offset - 0.02) * 1000;
    bool valid = false;
    if (delayFromLaserPulse())
        valid = delay - offset >= kLibsSetup0DelayLimit;  // as the check before a run leaves it
    else if (laserTriggers())
        valid = ns >= -21.0;
    else
        valid = s.LaserDelay + delay >= global.LibsMinIntDelay;  // one scan per trigger at pin 6
    if (!valid) {
        const double least = delayFromLaserPulse() ? kLibsSetup0MinimumDelay : global.LibsMinIntDelay;
        platform::ShowMessage(QStringLiteral("Minimum Delay between Trigger and Start Integration Time is ") +
                              kit::FixedText(least, 2) + QStringLiteral(" microseconds"));
        return 0;
    }
    // A delay valid by the laser's own delay may still lie before the trigger: no negative ticks.
    return ticks((ns + 20.84) * kTicksPerNs + 0.5);
}

uint32_t kr4107LibsU_GetFPGALaserWidth(double width)
{
    return laserTicks(width, "PulseWidth");
}

uint32_t kr4107LibsU_GetFPGALaserDelay(double delay)
{
    return laserTicks(delay, "LaserDelay");
}

double LibsLongestTime()
{
    // The integration delay's conversion below without an offset holds the least; the laser's the
    // same within a hundredth.
    constexpr double most = std::numeric_limits<uint32_t>::max();
    const double ns = (most - 0.5) / kTicksPerNs - 20.84;
    return std::floor((ns / 1000 + 0.02) * 100) / 100;
}

double LibsDelayOffset()
{
    return laserTriggers() ? global.LibsMinIntDelay : 0.0;
}

void ClearLibsPerformed()
{
    ShowLibsProgress(&TfrmLIBSProgress::lblCurMeas, QStringLiteral("0"));
    ShowLibsProgress(&TfrmLIBSProgress::lblCurAvg, QStringLiteral("0"));
}

void kr4107LibsU_Prepare()
{
    core::Global &g = global;
    core::Global::TLibsSettings &s = g.LibsSettings;
    const int count = core::ChannelCount();

    if (laserTriggers() || s.SingleScanOnHWTrigger) {
        const int triggered = count > 1 ? g.SyncMaster : 0;
        if (triggered < core::MaxChannels) {
            core::MeasConfig &m = g.MeasConfigs[triggered];
            m.TriggerMode = core::TriggerHardware;
            m.TriggerSource = core::SourceExternal;
            m.TriggerSourceType = 0;  // edge
        }
        for (int ch = 0; ch < std::max(count, 1); ++ch)
            g.ScansPerTrigger[ch] = 1;
    }

    // The same times for every channel: worked out, and a time below its minimum told, once.
    std::optional<LaserTiming> timing;
    for (int ch = 0; ch < count; ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        if (!timing)
            timing = laserTiming();
        core::MeasConfig &m = g.MeasConfigs[ch];
        m.NrOfAverages = 1;  // the program averages the laser shots itself
        m.LaserDelay = timing->laserDelay;
        m.LaserWidth = timing->laserWidth;
        m.IntegrationDelay = timing->integrationDelay;
    }

    const QString averages = QString::number(s.AveragesPerSpectrum());
    core::MainUi().setText(ui::editAverage, averages);
    ShowLibsProgress(&TfrmLIBSProgress::lblTotMeas, QString::number(s.NrOfMeasurements));
    ShowLibsProgress(&TfrmLIBSProgress::lblTotAvg, averages);
    ShowLibsProgress(&TfrmLIBSProgress::lblCurIntDelay, kit::FixedText(firstDelay(), 2));
    if (frmLIBSProgress) {
        frmLIBSProgress->btnStart->setEnabled(true);
        frmLIBSProgress->btnClose->setEnabled(true);
    }
    s.Stopped = false;
    for (int ch = 0; ch < count; ++ch)
        s.ChannelDone[ch] = false;
}

void StartLibsRun()
{
    core::Global &g = global;
    core::Global::TLibsSettings &s = g.LibsSettings;
    core::ShowStartStopMeasuring();
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        const core::MeasConfig &m = g.MeasConfigs[ch];
        s.CurAverages[ch] = 0;
        s.CurMeasurement[ch] = 0;
        s.SavedTrigger[ch] = {m.TriggerMode, m.TriggerSource, m.TriggerSourceType};
    }
    g_runInstruments.take();
    ClearLibsPerformed();
    g.LibsTicks[0] = platform::GetTickCount();
    if (g.SimulationMode)
        return;

    // A channel that waits for the laser's trigger takes one scan per trigger.
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        const bool decides = g.SyncMode ? ch == g.SyncMaster : core::ChannelIsActive(ch);
        if (decides && core::ExternalTriggerMode(g.MeasConfigs[ch]))
            g.ScansPerTrigger[ch] = 1;
    }
    core::ArmFirstScans(true);
}

void FollowLibsInstruments()
{
    core::Global &g = global;
    core::Global::TLibsSettings &s = g.LibsSettings;
    core::PerChannel<std::array<uint8_t, 3>> own{};
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        const core::MeasConfig &m = g.MeasConfigs[ch];
        own[ch] = {m.TriggerMode, m.TriggerSource, m.TriggerSourceType};
    }
    s.SavedTrigger = g_runInstruments.toChannelsNow(s.SavedTrigger, own);
    // Each instrument goes on with its own count of measurements (one that came from the first);
    // the shots summed for the measurement under way went with the scans the change cleared.
    s.CurMeasurement = g_runInstruments.toChannelsNow(s.CurMeasurement, {});
    s.CurAverages.fill(0);
    g_runInstruments.take();
    kr4107LibsU_Prepare();
}

bool kr4107LibsU_Delay()
{
    core::Global &g = global;
    const core::Global::TLibsSettings &s = g.LibsSettings;
    if (s.Stopped)
        return false;
    const uint32_t elapsed = platform::GetTickCount() + 10 - g.LibsTicks[0];
    if (s.TimeBetweenScans > elapsed)
        platform::Delay(s.TimeBetweenScans - elapsed);
    g.LibsTicks[0] = platform::GetTickCount();
    return true;
}

} // namespace modes
