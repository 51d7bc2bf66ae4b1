#include "modes/libsscan.h"

#include "core/acquisition/corrections.h"
#include "core/acquisition/mergeprocessing.h"
#include "core/acquisition/mergesettings.h"
#include "core/acquisition/scanprocessing.h"
#include "core/acquisition/startstop.h"
#include "core/device/windowconfig.h"
#include "files/experimentnames.h"
#include "files/spectrumfile70.h"
#include "modes/TfrmLIBSProgress.h"
#include "modes/libsrun.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/kr4107/kr4107.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QLabel>
#include <algorithm>

namespace modes {

using core::global;

namespace {

bool mainWindowShown()
{
    return core::MainUi().visible(ui::Form1);
}

// The first shot of a run in which the spectrometer fires the laser: the later shots are armed
// by software and paced by the pacing wait.
void leaveHardwareTriggering(int ch)
{
    core::Global &g = global;
    core::MeasConfig &m = g.MeasConfigs[ch];
    const bool switches = g.NrOfChannels == 1 || !g.SyncMode || ch == g.SyncMaster;
    if (switches && m.TriggerMode == core::TriggerHardware)
        m.TriggerMode = core::TriggerSoftware;
    if (g.NrOfChannels == 1)
        g.LibsTicks[0] = platform::GetTickCount() - static_cast<uint32_t>(kit::Round(m.IntegrationTime)) - 16;
}

void markDone(int ch)
{
    core::Global::TLibsSettings &s = global.LibsSettings;
    if (s.NrOfMeasurements > 0)
        s.ChannelDone[ch] = s.CurMeasurement[ch] >= s.NrOfMeasurements;
}

// Ends the run once every active channel is done: the devices stopped, the kept trigger
// settings back, the run prepared again and, with Auto Repeat, started anew. An instrument of the
// run that is away then without its measurements is told with what it performed.
void checkEndOfRun()
{
    core::Global &g = global;
    core::Global::TLibsSettings &s = g.LibsSettings;
    s.Stopped = true;
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (core::ChannelIsActive(ch) && !s.ChannelDone[ch])
            s.Stopped = false;
    if (!s.Stopped)
        return;
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (core::ChannelIsActive(ch))
            platform::QVX_StopMeasure(g.DeviceHandles[ch]);
    core::ShowStartStopIdle();
    // Only the channels of the run kept their settings at its start.
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        if (!core::ChannelIsActive(ch))
            continue;
        core::MeasConfig &m = g.MeasConfigs[ch];
        m.TriggerMode = s.SavedTrigger[ch][0];
        m.TriggerSource = s.SavedTrigger[ch][1];
        m.TriggerSourceType = s.SavedTrigger[ch][2];
    }
    kr4107LibsU_Prepare();
    const QString away = EndLibsRun();
    if (frmLIBSProgress && frmLIBSProgress->chkRepeat->isChecked()) {
        // The next run starts 10 ms later, once the handling of this scan is over: its re-arm
        // must find the devices stopped, or it would arm them a second time and wait for the
        // laser inside the handler while the new run's scans come in.
        platform::ScheduleAfter(10, frmLIBSProgress, [] {
            if (frmLIBSProgress && !global.LibsSettings.Stopped && !global.Measuring)
                platform::RunHandler([] { frmLIBSProgress->btnStartClick(); });
        });
    }
    if (!away.isEmpty())
        platform::ShowMessage(away);
}

// The channel's scan corrected as the main path does before its values are taken.
void correctShot(uint8_t ch)
{
    core::TakeCursorWavelength();
    core::SmoothScope(ch);
    core::SubtractSavedDark(ch);
}

} // namespace

void LibsScanStep(uint8_t ch)
{
    core::Global &g = global;
    core::Global::TLibsSettings &s = g.LibsSettings;
    const double offset = LibsDelayOffset();
    if (!core::ChannelIsActive(ch) || (s.CurMeasurement[ch] >= s.NrOfMeasurements && s.NrOfMeasurements != -1))
        return;

    const core::MeasConfig &m = g.MeasConfigs[ch];
    const int start = m.StartPixel;
    const int stop = std::min<int>(m.StopPixel, core::RowPixels(ch, g.ScopeData, g.DisplayData) - 1);
    const bool firstShot = s.CurAverages[ch] == 0;
    if (start <= stop) {
        const double *scope = g.ScopeData[ch].data();
        double *display = g.DisplayData[ch].data();
        if (firstShot)
            std::copy(scope + start, scope + stop + 1, display + start);
        else
            for (int p = start; p <= stop; ++p)
                display[p] += scope[p];
    }
    if (firstShot && s.CurMeasurement[ch] == 0 && s.HardwareSetup == core::Global::SpectrometerTriggersLaser &&
        !s.SingleScanOnHWTrigger)
        leaveHardwareTriggering(ch);
    ++s.CurAverages[ch];
    ShowLibsProgress(&TfrmLIBSProgress::lblCurAvg, QString::number(s.CurAverages[ch]));

    const uint32_t averages = s.AveragesPerSpectrum();
    if (s.CurAverages[ch] < averages)
        return;
    if (averages > 1 && start <= stop) {
        double *display = g.DisplayData[ch].data();
        for (int p = start; p <= stop; ++p)
            display[p] /= averages;
    }
    s.CurAverages[ch] = 0;
    ++s.CurMeasurement[ch];
    ShowLibsProgress(&TfrmLIBSProgress::lblCurMeas, QString::number(s.CurMeasurement[ch]));
    if (s.VariableIntDelay && s.NrOfMeasurements > 1 && s.CurMeasurement[ch] < s.NrOfMeasurements) {
        const double delay = LibsMeasurementDelay(s.CurMeasurement[ch]);
        ShowLibsProgress(&TfrmLIBSProgress::lblCurIntDelay, kit::FixedText(delay, 2));
        g.MeasConfigs[ch].IntegrationDelay = kr4107LibsU_GetFPGAIntDelay(delay, offset);
    }
}

void ProcessLibsScan(uint8_t ch)
{
    core::Global &g = global;
    const core::Global::TLibsSettings &s = g.LibsSettings;
    if (ch >= core::MaxChannels || g.ProgramClosing || !mainWindowShown())
        return;
    correctShot(ch);
    const int16_t before = s.CurMeasurement[ch];
    LibsScanStep(ch);
    markDone(ch);
    if (s.CurMeasurement[ch] != before) {
        // Merged runs save their multichannel files at the end of the cycle.
        if (s.AutoSaveSpectra && !core::MultichannelNamePrepared()) {
            try {
                files::SaveSpectrumFile(g.DataDir + g.ExperimentFiles[0], ch);
            } catch (...) {
                // The failure is reported, but a run whose last measurement this was still ends:
                // the devices stopped, Measuring cleared and the kept triggers given back.
                checkEndOfRun();
                throw;
            }
            files::NextExperimentFileNames();
            core::ShowFileNamesInStatusBars();
        }
        if (!s.DisableGraph)
            core::RedrawChannel(ch);
    }
    checkEndOfRun();
}

void ProcessLibsMergeGroup(uint8_t group)
{
    core::Global &g = global;
    const core::Global::TLibsSettings &s = g.LibsSettings;
    if (group != 1 && group != 2)
        return;
    const std::vector<int> members = core::ActiveMembers(group);
    // Each member's count before its shot: a member completes its measurement on its own.
    core::PerChannel<int16_t> before{};
    bool processed = false;
    for (const int member : members) {
        if (g.ProgramClosing)
            return;
        if (!mainWindowShown())
            continue;
        const auto ch = static_cast<uint8_t>(member);
        correctShot(ch);
        before[ch] = s.CurMeasurement[ch];
        LibsScanStep(ch);
        processed = true;
    }
    core::CheckAndMergeGroup(group, true);
    if (!processed)
        return;
    for (const int member : members) {
        if (!mainWindowShown())
            continue;
        const auto ch = static_cast<uint8_t>(member);
        markDone(ch);
        if (s.CurMeasurement[ch] != before[ch] && !s.DisableGraph)
            core::RedrawChannel(ch);
        checkEndOfRun();
    }
}

} // namespace modes
