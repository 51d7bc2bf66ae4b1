/*
 * Runs the Start/Stop toggle, whose button caption holds the measuring state. A start arms each
 * active channel with a prepare and a first measure call: in sync mode the slaves first and then
 * the master, otherwise each channel by its own trigger settings. A stop calls QVX_StopMeasure on
 * each active device and clears its pending state. Every Start and Stop first increments the run
 * number through BeginRun, so that scans of the old run can be told apart. In simulation mode,
 * SimulateScan replaces the device calls. The commands that would change the instruments are
 * greyed while measuring and given back on stop.
 */
#include "core/acquisition/startstop.h"

#include "core/acquisition/autosave.h"
#include "core/acquisition/inttime.h"
#include "core/acquisition/mergeprocessing.h"
#include "core/acquisition/mergesettings.h"
#include "core/acquisition/progress.h"
#include "core/acquisition/simulation.h"
#include "core/device/Terrorf.h"
#include "core/device/devicelist.h"
#include "platform/dialogs.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QColor>
#include <algorithm>

namespace core {

namespace {

const QString kStart = QStringLiteral("Start");
const QString kStop = QStringLiteral("Stop");
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);
const QColor kSilver(192, 192, 192);
// RunChannel's value for "no active channel": StartStopbuttonClick sets it before looking for the
// highest active channel and refuses a start if it stays.
constexpr uint8_t kNoRunChannel = 100;

void showButton(bool measuring)
{
    MainUi().setColor(ui::StartStopbutton, measuring ? kRed : kGreen);
    MainUi().setCaption(ui::StartStopbutton, measuring ? kStop : kStart);
    MainUi().setHint(ui::StartStopbutton, measuring ? QStringLiteral("Stop Measuring") : QStringLiteral("Start Measuring"));
}

// Marks the channel armed and sends its first prepare (when asked) and measure call.
void armFirstScan(int ch, bool prepare, bool burst, uint16_t scansPerTrigger, const char *measureText)
{
    Global &g = global;
    // The scan counter restarts at 0 for each arming, so the scan-count panels show 0 once the
    // start is made.
    g.MeasurementPending[ch] = true;
    g.ScanCounter[ch] = 0;
    if (prepare) {
        // A failed prepare is reported but does not keep the measure call from being sent.
        if (const int32_t r = PrepareChannel(ch))
            ReportDeviceError(ch, "QVX_PrepareMeasData (first scan)", r);
    }
    SetupMeasurementProgress();
    // In burst mode the device is asked for ScansPerTrigger scans at once and that many are
    // counted as outstanding. E.g. 5 gives a measure of 5 with 5 outstanding; otherwise one scan
    // with none outstanding.
    g.ScansOutstanding[ch] = burst ? static_cast<int16_t>(scansPerTrigger) : int16_t(0);
    const auto count = burst ? static_cast<int16_t>(scansPerTrigger) : int16_t(1);
    if (const int32_t r = MeasureScans(ch, count))
        ReportDeviceError(ch, burst ? "QVX_Measure (first scan)" : measureText, r);
}

void startSynchronised()
{
    Global &g = global;
    const uint8_t master = g.SyncMaster;
    const bool masterKnown = master < MaxChannels;
    // Burst mode and its size come from the master's configuration and apply to every channel.
    // With no known master, both are off (burst false, size 0).
    const bool burst = masterKnown && ExternalTriggerMode(g.MeasConfigs[master]);
    const uint16_t burstSize = masterKnown ? g.ScansPerTrigger[master] : uint16_t(0);
    // The slaves wait for the master's sync pulse: they are armed first.
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (ch != master && ChannelIsActive(ch))
            armFirstScan(ch, true, burst, burstSize, "QVX_Measure");
    if (ChannelIsActive(master)) {
        armFirstScan(master, true, burst, burstSize, "QVX_Measure (first scan)");
        if (burst)
            MainUi().setPanelText(StatusBarName(master), TriggerPanel, QStringLiteral("Waiting for ext. trigger"));
    }
    // Every channel's scan-count panel is written, inactive ones included.
    for (int ch = 0; ch < ChannelCount(); ++ch)
        MainUi().setPanelText(StatusBarName(ch), ScanCountPanel, QString::number(g.ScanCounter[ch]));
}

void startUnsynchronised(bool prepare)
{
    Global &g = global;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        if (ChannelIsActive(ch)) {
            // Outside sync mode each channel follows its own trigger configuration and its own
            // ScansPerTrigger.
            const bool burst = ExternalTriggerMode(g.MeasConfigs[ch]);
            armFirstScan(ch, prepare, burst, g.ScansPerTrigger[ch], "QVX_Measure (first scan)");
            if (burst)
                MainUi().setPanelText(StatusBarName(ch), TriggerPanel, QStringLiteral("Waiting for ext. trigger"));
        }
        MainUi().setPanelText(StatusBarName(ch), ScanCountPanel, QString::number(g.ScanCounter[ch]));
    }
}

void stopMeasuring()
{
    Global &g = global;
    WindowModel &model = MainUi();
    // The integration-time and averages edits are given back only where they apply to all
    // channels: one channel, or "all" checked.
    if (g.NrOfChannels == 1 || model.checked(ui::chkAll)) {
        SetEditable(ui::EditIntTime, true);
        SetEditable(ui::editAverage, true);
    }
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        if (!ChannelIsActive(ch))
            continue;
        // In simulation mode there is no device to stop. Clearing Measuring keeps a further
        // simulated scan from starting.
        if (g.SimulationMode) {
            g.Measuring = false;
            for (const QString &edit : {ui::EditIntTime, ui::editAverage, ui::EditWav})
                SetEditable(edit, true);
            showButton(false);
            continue;
        }
        // The pending state is cleared even when the stop call fails, so the next arming is not
        // held back.
        const int32_t r = platform::QVX_StopMeasure(g.DeviceHandles[ch]);
        g.MeasurementPending[ch] = false;
        g.ScansOutstanding[ch] = 0;
        if (r != 0)
            ReportDeviceError(ch, "QVX_StopMeasure", r);
    }
    ShowTriggerPanelsIdle();
    ShowStartStopIdle();
}

} // namespace

bool StartStopShowsStop()
{
    // The state is read from the caption: "Stop" means a measurement runs.
    return MainUi().caption(ui::StartStopbutton) == kStop;
}

void ShowStartCaption()
{
    showButton(false);
}

void ShowStopCaption()
{
    showButton(true);
}

void ShowStartStopIdle()
{
    global.Measuring = false;
    SetEditable(ui::EditWav, true);
    showButton(false);
}

void ShowTriggerPanelsIdle()
{
    for (int ch = 0; ch < ChannelCount(); ++ch)
        MainUi().setPanelText(StatusBarName(ch), TriggerPanel,
                              ExternalTriggerMode(global.MeasConfigs[ch]) ? QStringLiteral("ext. trigger mode") : QString());
}

void ShowStartStopMeasuring()
{
    global.Measuring = true;
    showButton(true);
    SetEditable(ui::EditWav, false);
}

void ArmFirstScans(bool prepare)
{
    if (global.SyncMode)
        startSynchronised();
    else
        startUnsynchronised(prepare);
}

bool ExternalTriggerMode(const MeasConfig &config)
{
    return config.TriggerMode == TriggerHardware && config.TriggerSource == SourceExternal;
}

void GreyCommandsWhileMeasuring(bool measuring)
{
    for (const QString &item : {ui::Chanbtn, ui::Channel1, ui::Hardware1, ui::SaveParameters1, ui::Muxhard})
        MainUi().setEnabled(item, !measuring);
}

void BeginRun()
{
    // SimulateScan compares RunNumber to drop a scan whose wait spans this change.
    ++global.RunNumber;
    // RunFirstMessage marks the first message number of the new run, so that messages queued
    // before it can be recognised as the old run's.
    global.RunFirstMessage = platform::NextMessageNumber();
    // The status bars name the settings in force until the run's first scan (at the next frame,
    // when the run's state is set).
    CallHook(hooks.UpdateCursorStatus);
}

void StartStopbuttonClick(bool fromButton)
{
    Global &g = global;
    WindowModel &model = MainUi();

    CallHook(hooks.ShowSaturationLog, g.SatLogToScreen);

    // While the devices are read anew there is none to start or stop: the window shows the run
    // asked for, and the device change starts it on the devices it finds, or leaves it stopped.
    if (DeviceListBeingRead()) {
        // While the device list is read, only the window state toggles, judged from the caption.
        // The device change itself starts or leaves the run.
        const bool starting = model.caption(ui::StartStopbutton) == kStart;
        BeginRun();
        GreyCommandsWhileMeasuring(starting);
        if (starting)
            ShowStartStopMeasuring();
        else
            ShowStartStopIdle();
        return;
    }

    // Points drawn per series: one per two screen pixels of the bottom axis.
    int span = 0;
    // The hook may be absent; the span then stays 0 and so does MaxChartPoints. E.g. an axis from
    // 50 to 850 px gives 800, hence 400 points, capped at MaxPixels. An inverted axis swaps the
    // ends so the span stays positive.
    if (hooks.BottomAxisScreenPos) {
        const int atMinimum = hooks.BottomAxisScreenPos(false);
        const int atMaximum = hooks.BottomAxisScreenPos(true);
        span = model.checked(ui::InvertXAxis1) ? atMinimum - atMaximum : atMaximum - atMinimum;
    }
    g.MaxChartPoints = std::min(MaxPixels, span / 2);

    if (fromButton && (g.NrOfChannels == 1 || model.checked(ui::chkAll))) {
        // Both are taken; a refused one starts nothing (the edit shows the value in use), but
        // never keeps a measurement from stopping.
        const bool time = EditIntTimeExit();
        // Both exits are called before the test, so a refused integration time does not skip
        // applying the averages.
        const bool averages = editAverageExit();
        // A refused edit stops only a start: when the caption shows "Stop", the stop goes ahead.
        if ((!time || !averages) && model.caption(ui::StartStopbutton) == kStart)
            return;
    }
    CallHook(hooks.EditWavExit);
    model.setEnabled(ui::cronoffbtn, true);
    CallHook(hooks.SetCursorWavelength, g.CursorWavelength);

    // After the loop RunChannel holds the highest active channel index, or stays at kNoRunChannel.
    g.RunChannel = kNoRunChannel;
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (ChannelIsActive(ch))
            g.RunChannel = static_cast<uint8_t>(ch);

    const bool starting = model.caption(ui::StartStopbutton) == kStart;
    // With no active channel, only a start is refused. The message tells apart "no device
    // connected" from "none activated", using the driver's device count.
    if (g.RunChannel == kNoRunChannel && starting) {
        if (platform::QVX_GetNrOfDevices() != 0)
            ShowErrorMessage(QStringLiteral("Not possible to Start Measuring"),
                             QStringLiteral("No spectrometer channel has been activated"),
                             QStringLiteral("Activate spectrometer channel (Setup - Hardware) and try again"));
        else
            ShowErrorMessage(QStringLiteral("Not possible to Start Measuring"),
                             QStringLiteral("No spectrometer is connected"),
                             QStringLiteral("Connect spectrometer and try again"));
        return;
    }

    GreyCommandsWhileMeasuring(starting);

    // A displayed saved graph is dropped from view at each Start or Stop. Its curves are cleared
    // only when the measuring mode differs from the file mode.
    if (g.SavedGraphDisplayed) {
        g.SavedGraphDisplayed = false;
        if (g.MeasMode != g.FileMode)
            CallHook(hooks.ClearSavedGraphs);
    }

    // The run begins before the devices are stopped or armed, so a scan of the previous run still
    // in flight is dropped.
    BeginRun();
    if (!starting) {
        stopMeasuring();
        EndAutoSaveOnStop();
    } else {
        ShowStartStopMeasuring();
        // The simulated first scan runs inside this call and blocks for integration time x
        // averages ms, with messages pumped.
        if (g.SimulationMode) {
            const SimulatedScanSettings simulated = SimulatedScanSettingsInForce();
            SimulateScan(simulated.integrationTime, simulated.averages, MainWindowHandle());
        } else {
            // Channels are prepared again only for a click on the button; other callers reuse the
            // configuration prepared last.
            ArmFirstScans(fromButton);
        }
    }

    for (const QString &item : {ui::hcfbtn, ui::StartMeasuring1, ui::chartbtn, ui::colorhistbtn})
        model.setEnabled(item, true);
    // The reference and dark buttons are enabled only when "by spectrometer channel" is unchecked.
    if (!model.checked(ui::bySpectrometerchannel1)) {
        model.setEnabled(ui::refbtn, true);
        model.setEnabled(ui::darkbtn, true);
    }
}

void StopActiveChannels()
{
    Global &g = global;
    BeginRun();
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        if (!ChannelIsActive(ch))
            continue;
        // The stop's result is ignored here, unlike in stopMeasuring.
        platform::QVX_StopMeasure(g.DeviceHandles[ch]);
        g.MeasurementPending[ch] = false;
        g.ScansOutstanding[ch] = 0;
    }
}

bool HandOverToTimeSeries(uint8_t mode)
{
    // A time series, running or paused, keeps its devices and its window: another is refused.
    if (!global.TimeSeriesIdle) {
        platform::ShowMessage(QStringLiteral("Please end the time series by selecting Exit before starting another one"));
        return false;
    }
    // The devices are stopped before the hook starts the time series, which then finds them idle.
    StopActiveChannels();
    // The devices are stopped: nothing measures any more, and an autosave has ended as a Stop
    // ends it.
    EndAutoSaveOnStop();
    ShowStartStopIdle();
    CallHook(hooks.StartTimeSeries, mode);
    return true;
}

void StartMeasuring1Click()
{
    // The sheet count is reset only once the hand-over succeeded; a refusal leaves it unchanged.
    if (HandOverToTimeSeries(0))
        CallHook(hooks.ResetExcelSheetCount);
}

void hcfbtnClick()
{
    StartMeasuring1Click();
}

void StopAndHideMainWindow()
{
    // Goes through the toggle with fromButton false, so the edits are not applied again and no
    // channel is prepared.
    if (StartStopShowsStop())
        StartStopbuttonClick(false);
    MainUi().setVisible(ui::Form1, false);
}

HookRegistration InstallAcquisitionHooks()
{
    HookRegistration registration;
    // The hook's Start/Stop is the non-button path: no edits applied, no prepare.
    registration.install(&Hooks::StartStopbuttonClick, [] { StartStopbuttonClick(false); });
    registration.install(&Hooks::AbortAutoSave, AbortAutoSave);
    registration.install(&Hooks::RecomputeAllChannels, RecomputeAllChannels);
    registration.install(&Hooks::GiveValuesTypedForAll, GiveValuesTypedForAll);
    // A damaged merge.ini must not stop the detection: it is taken as missing there.
    registration.install(&Hooks::ReadMergeSettings, ReadMergeSettings);
    return registration;
}

void SetEditable(const QString &edit, bool editable)
{
    MainUi().setEnabled(edit, editable);
    // A default QColor for an editable edit, silver for a read-only one.
    MainUi().setColor(edit, editable ? QColor() : kSilver);
}

} // namespace core
