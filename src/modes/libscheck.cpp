/*
 * Guards the start and end of a LIBS run. kr4107LibsU_CheckSettings corrects delays, pulse width
 * and averages against the hardware set-up, tells each correction, and on a change asks whether to
 * go on and saves. KeepTriggersBeforeLibs records every channel's trigger settings and binds them
 * to the instruments' serial numbers. FollowKeptTriggers moves them with those instruments after a
 * device change, and RestoreTriggersBeforeLibs writes them back once; g_triggersKept makes both do
 * nothing before a keep or after a restore. kr4107LibsU_Go shows the progress window and, when it
 * closes, resets the active channels and ends the run.
 */
#include "modes/libscheck.h"

#include "core/acquisition/inttime.h"
#include "core/acquisition/startstop.h"
#include "core/settings/appsettings.h"
#include "modes/TfrmLIBSProgress.h"
#include "modes/libsinstruments.h"
#include "modes/libsrun.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <cmath>
#include <optional>

namespace modes {

using core::global;

namespace {

// The trigger settings of every channel before LIBS first prepared them.
struct KeptTrigger {
    uint8_t mode = 0, source = 0, type = 0;
    uint16_t scansPerTrigger = 0;
};
// Indexed by channel; meaningful only while g_triggersKept is set.
core::PerChannel<KeptTrigger> g_keptTriggers{};
KeptByInstrument<KeptTrigger> g_keptInstruments{false};  // each instrument's, also one away
bool g_triggersKept = false;

KeptTrigger triggerNow(int ch)
{
    const core::MeasConfig &m = global.MeasConfigs[ch];
    return {m.TriggerMode, m.TriggerSource, m.TriggerSourceType, global.ScansPerTrigger[ch]};
}

constexpr double kMaxPulseWidth = 1000.0;

const QString kSetup0Note = QStringLiteral("\rIn this setup, the integration time starts just before the TTL-Out at pin 23");

QString microseconds(double value)
{
    return kit::FixedText(value, 2) + QStringLiteral(" \u00B5s");
}

// Raises integration delays below what the hardware set-up allows and caps the pulse width, with
// one message per correction; true when anything changed. Only the first entry of each delay array
// is checked.
bool delaysCorrected(core::Global::TLibsSettings &s)
{
    bool changed = false;
    // Set-ups where the laser triggers the spectrometers: no delay may be below the detectors'
    // least delay, and this branch returns before the pulse width check.
    if (s.HardwareSetup != core::Global::SpectrometerTriggersLaser) {
        const double minimum = global.LibsMinIntDelay;
        // Only the delays the run will use are checked: the fixed delay, or both ends of the
        // variable range.
        if (!s.VariableIntDelay) {
            if (s.FixedIntDelay[0] < minimum) {
                platform::ShowMessage(QStringLiteral("Integration Delay in this hardware setup will be about ") + microseconds(minimum) +
                                      QStringLiteral("\rThis is the minimum time required before the integration time "
                                                     "starts after a trigger is received at pin 6"));
                s.FixedIntDelay[0] = minimum;
                changed = true;
            }
        } else {
            if (s.IntDelayFirst[0] < minimum) {
                platform::ShowMessage(QStringLiteral("First Integration Delay will be set to minimum, which is ") + microseconds(minimum));
                s.IntDelayFirst[0] = minimum;
                changed = true;
            }
            if (s.IntDelayLast[0] < minimum) {
                platform::ShowMessage(QStringLiteral("Last Integration Delay will be set to minimum, which is ") + microseconds(minimum));
                s.IntDelayLast[0] = minimum;
                changed = true;
            }
        }
        return changed;
    }

    // The set-up where the spectrometer triggers the laser: a delay below kLibsSetup0DelayLimit is
    // replaced by kLibsSetup0MinimumDelay.
    if (!s.VariableIntDelay) {
        if (s.FixedIntDelay[0] < kLibsSetup0DelayLimit) {
            platform::ShowMessage(QStringLiteral("Integration Delay will be set to minimum, which is -0.02 \u00B5s") + kSetup0Note);
            s.FixedIntDelay[0] = kLibsSetup0MinimumDelay;
            changed = true;
        }
    } else {
        if (s.IntDelayFirst[0] < kLibsSetup0DelayLimit) {
            platform::ShowMessage(QStringLiteral("First Integration Delay will be set to minimum, which is -0.02 us") + kSetup0Note);
            s.IntDelayFirst[0] = kLibsSetup0MinimumDelay;
            changed = true;
        }
        if (s.IntDelayLast[0] < kLibsSetup0DelayLimit) {
            platform::ShowMessage(QStringLiteral("Last Integration Delay will be set to minimum, which is -0.02 \u00B5s") + kSetup0Note);
            s.IntDelayLast[0] = kLibsSetup0MinimumDelay;
            changed = true;
        }
    }
    // E.g. a width of 1500 becomes 1000.
    if (s.PulseWidth > kMaxPulseWidth) {
        platform::ShowMessage(QStringLiteral("Pulse width will be set to maximum, which is 1000 \u00B5s"));
        s.PulseWidth = kMaxPulseWidth;
        changed = true;
    }
    return changed;
}

// Several channels average alike; the user picks the count when they do not. True when asked.
bool averagesUnified(core::Global::TLibsSettings &s)
{
    core::Global &g = global;
    // first is the lowest active channel; each other active channel's count is compared with it.
    int first = -1;
    bool equal = true;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        if (first < 0)
            first = ch;
        else if (g.MeasConfigs[ch].NrOfAverages != g.MeasConfigs[first].NrOfAverages)
            equal = false;
    }
    // No active channel: nothing is unified or asked.
    if (first < 0)
        return false;
    uint32_t averages = g.MeasConfigs[first].NrOfAverages;
    if (!equal) {
        const QString fallback = QString::number(averages);
        // Repeats until a valid count is typed or the dialog is cancelled; cancelling keeps the
        // first active channel's count.
        for (;;) {
            QString text = fallback;
            if (!platform::InputQuery(QStringLiteral("Average input"),
                                      QStringLiteral("In MultiChannel LIBS measurements, NrOfAverage must be the same "
                                                     "for all channels"),
                                      text))
                break;  // the first channel's count
            // A text that is no count asks again.
            if (const kit::TypedValue n = kit::ReadTyped(text, core::AveragesRule()); n.taken()) {
                averages = static_cast<uint32_t>(n.whole());
                break;
            }
        }
    }
    // Only active channels get the chosen count; inactive ones keep theirs.
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (core::ChannelIsActive(ch))
            g.MeasConfigs[ch].NrOfAverages = averages;
    s.NrOfAverages = averages;
    core::MainUi().setText(ui::editAverage, QString::number(averages));
    // Shown with more than one channel whenever sync mode is off, even when the counts already
    // agreed.
    if (!g.SyncMode)
        platform::ShowMessage(QStringLiteral("It is strongly recommended to set the spectrometers into syncmode\r"
                                             "Menu option: Setup - Hardware"));
    // True whenever the counts differed, even after a cancel, so the caller treats it as a change
    // and asks for confirmation.
    return !equal;
}

void stopRunningMeasurement()
{
    if (global.Measuring)
        core::StartStopbuttonClick(false);
}

} // namespace

bool kr4107LibsU_CheckSettings()
{
    core::Global &g = global;
    core::Global::TLibsSettings &s = g.LibsSettings;

    bool changed = delaysCorrected(s);
    // A run of -1 measurements is endless; a variable delay whose ends differ by more than 0.001
    // then becomes a fixed delay at the first end.
    if (s.NrOfMeasurements == -1 && s.VariableIntDelay && std::abs(s.IntDelayFirst[0] - s.IntDelayLast[0]) > 0.001) {
        platform::ShowMessage(QStringLiteral("Variable integration delay cannot be used when NrOfMeasurements is infinite "
                                             "\rFixed integration delay has been set to ") +
                              microseconds(s.IntDelayFirst[0]));
        s.VariableIntDelay = false;
        s.FixedIntDelay[0] = s.IntDelayFirst[0];
        changed = true;
    }

    if (core::ChannelCount() > 1) {
        // averagesUnified is called first so it runs even when changed is already true; with the
        // operands swapped, short-circuiting would skip the unifying.
        changed = averagesUnified(s) || changed;
    } else {
        // The main window's averages, converted as the run starts: a text that is no count ends
        // the check with the conversion error (a count of 0 or beyond 16 bits would never
        // complete a measurement).
        const kit::TypedValue n = kit::ReadTyped(core::MainUi().text(ui::editAverage), core::AveragesRule());
        // LIBS Enable is unchecked before throwing, so the failed check leaves LIBS off.
        if (!n.taken()) {
            core::MainUi().setChecked(ui::KR4107LibsEnable1, false);
            throw platform::EConvertError(n.message);
        }
        s.NrOfAverages = static_cast<uint32_t>(n.whole());
        // The single channel is channel 0.
        g.MeasConfigs[0].NrOfAverages = s.NrOfAverages;
    }

    bool goOn = true;
    // Nothing corrected: the run goes on without asking, once any running measurement is stopped.
    if (!changed) {
        stopRunningMeasurement();
    } else if (platform::MessageDlg(QStringLiteral("One or more changes have been suggested,\r"
                                                   "Click Yes to proceed the LIBS measurement with the new settings\r"
                                                   "Click No to Cancel this LIBS measurement"),
                                    platform::MsgDlgType::Information, platform::mbYes | platform::mbNo) ==
               platform::mrYes) {
        // Yes: the corrected settings are saved before the running measurement is stopped.
        const core::UserSave userSave;
        core::SaveLibsIni();
        stopRunningMeasurement();
    } else {
        // No: LIBS Enable is unchecked and false tells the caller not to run.
        core::MainUi().setChecked(ui::KR4107LibsEnable1, false);
        goOn = false;
    }
    // The edit shows the run's averages whichever way the check ended without throwing.
    core::MainUi().setText(ui::editAverage, QString::number(s.NrOfAverages));
    return goOn;
}

void KeepTriggersBeforeLibs()
{
    // All channels up to MaxChannels are recorded, active or not, and take binds them to the
    // serials present now.
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        g_keptTriggers[ch] = triggerNow(ch);
    g_keptInstruments.take(g_keptTriggers);
    g_triggersKept = true;
}

void RestoreTriggersBeforeLibs()
{
    // Without a prior keep there is nothing to restore; a second call after a restore does
    // nothing.
    if (!g_triggersKept)
        return;
    core::Global &g = global;
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        core::MeasConfig &m = g.MeasConfigs[ch];
        const KeptTrigger &k = g_keptTriggers[ch];
        m.TriggerMode = k.mode;
        m.TriggerSource = k.source;
        m.TriggerSourceType = k.type;
        g.ScansPerTrigger[ch] = k.scansPerTrigger;
    }
    // Cleared so the kept values are written back only once.
    g_triggersKept = false;
}

void FollowKeptTriggers()
{
    if (!g_triggersKept)
        return;
    // The channels' present settings, which an instrument with nothing kept keeps as its own.
    core::PerChannel<KeptTrigger> own{};
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        own[ch] = triggerNow(ch);
    // follow first stores the kept values under the instruments last bound, then gives each
    // channel its instrument's kept value.
    g_keptTriggers = g_keptInstruments.follow(g_keptTriggers, own);
}

void kr4107LibsU_Go()
{
    core::Global &g = global;
    core::Global::TLibsSettings &s = g.LibsSettings;
    int result = platform::mrCancel;
    // Without a progress window the result stays Cancel and the run ends at once.
    if (frmLIBSProgress)
        result = platform::ShowModal(frmLIBSProgress, frmLIBSProgress->windowTitle());
    // Only an OK result leaves the channels and the run as they are.
    if (result == platform::mrOk)
        return;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        s.ChannelDone[ch] = true;
        core::MeasConfig &m = g.MeasConfigs[ch];
        m.LaserDelay = 0;
        m.LaserWidth = 0;
        m.IntegrationDelay = 0;
        // Averages go back from 1 per shot to the run's averages per spectrum.
        m.NrOfAverages = s.AveragesPerSpectrum();
    }
    // The triggers kept before LIBS are written back before the run is ended and marked stopped.
    RestoreTriggersBeforeLibs();
    EndLibsRun();
    s.Stopped = true;
    core::MainUi().setChecked(ui::KR4107LibsEnable1, false);
}

} // namespace modes
