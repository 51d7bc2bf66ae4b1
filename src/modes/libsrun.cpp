#include "modes/libsrun.h"

#include "core/acquisition/startstop.h"
#include "core/device/arming.h"
#include "modes/TfrmLIBSProgress.h"
#include "modes/libsinstruments.h"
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
#include <utility>

namespace modes {

using core::global;

namespace {

// The run's instruments, by serial number through device changes: the measurements each has
// performed (CurMeasurement by channel) and the trigger settings each had at the start
// (SavedTrigger by channel).
KeptByInstrument<int16_t> g_performed{true};
KeptByInstrument<std::array<uint8_t, 3>> g_runTriggers{true};
// A run was started and has neither ended nor been closed: it goes on when instruments come back.
bool g_runOn = false;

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

// A channel that waits for the laser's trigger takes one scan per trigger: each shot is one
// measurement's, at its own delay.
void oneScanPerTrigger()
{
    core::Global &g = global;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        const bool decides = g.SyncMode ? ch == g.SyncMaster : core::ChannelIsActive(ch);
        if (decides && core::ExternalTriggerMode(g.MeasConfigs[ch]))
            g.ScansPerTrigger[ch] = 1;
    }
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

double LibsMeasurementDelay(int measurement)
{
    const core::Global::TLibsSettings &s = global.LibsSettings;
    if (!s.VariableIntDelay || s.NrOfMeasurements <= 1 || measurement <= 0 || measurement >= s.NrOfMeasurements)
        return firstDelay();
    return measurement * (s.IntDelayLast[0] - s.IntDelayFirst[0]) / (s.NrOfMeasurements - 1) + s.IntDelayFirst[0];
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
    g_performed.take(s.CurMeasurement);
    g_runTriggers.take(s.SavedTrigger);
    g_runOn = true;
    ClearLibsPerformed();
    g.LibsTicks[0] = platform::GetTickCount();
    if (g.SimulationMode)
        return;

    oneScanPerTrigger();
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
    s.SavedTrigger = g_runTriggers.follow(s.SavedTrigger, own);
    // Each instrument goes on with its own count of measurements, also one back after a moment
    // with no instrument at all (one that came from the first); the shots summed for the
    // measurement under way went with the scans the change cleared.
    s.CurMeasurement = g_performed.follow(s.CurMeasurement, {});
    s.CurAverages.fill(0);
    kr4107LibsU_Prepare();
    if (!g_runOn)
        return;
    if (frmLIBSProgress)
        frmLIBSProgress->btnStart->setEnabled(false);
    // An instrument that came, or came back with the triggers it keeps, takes one scan per
    // trigger as those of the run's start do.
    oneScanPerTrigger();
    // The measurement under way is taken anew at its own delay; the change armed nothing yet, and
    // its first scans are to be measured as LIBS measures.
    bool any = false;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        any = true;
        if (s.VariableIntDelay)
            g.MeasConfigs[ch].IntegrationDelay =
                kr4107LibsU_GetFPGAIntDelay(LibsMeasurementDelay(s.CurMeasurement[ch]), LibsDelayOffset());
        if (g.SimulationMode || g.DeviceHandles[ch] == core::NoDevice)
            continue;
        if (const int32_t r = core::PrepareChannel(ch))
            core::ReportDeviceError(ch, "QVX_PrepareMeasData", r);
    }
    // Without an instrument nothing measured: the run measures again, as a measurement that ran
    // does once the change is done.
    if (any && !core::StartStopShowsStop())
        core::ShowStartStopMeasuring();
}

QString EndLibsRun()
{
    const bool wasOn = std::exchange(g_runOn, false);
    const int16_t total = global.LibsSettings.NrOfMeasurements;
    if (!wasOn || total <= 0)
        return {};
    const core::PerChannel<QString> present = core::ChannelSerials();
    QStringList away;
    for (const auto &k : g_performed.kept()) {
        if (k.value >= total || std::find(present.begin(), present.end(), k.serial) != present.end())
            continue;
        away << QStringLiteral("The LIBS run ended without spectrometer \"%1\" (serial number %2): it performed %3 of %4 "
                                 "measurements")
                      .arg(k.name, k.serial)
                      .arg(k.value)
                      .arg(total);
    }
    return away.join(u'\r');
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
