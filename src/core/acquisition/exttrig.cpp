#include "core/acquisition/exttrig.h"

#include "core/acquisition/TfrmExtTrig.h"
#include "core/acquisition/progress.h"
#include "core/acquisition/startstop.h"
#include "core/device/setupgrid.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QColor>

namespace core {

namespace {

const QString kWaiting = QStringLiteral("Waiting for ext. trigger");


void prepareChannel(int ch)
{
    if (const int32_t r = PrepareChannel(ch))
        ReportDeviceError(ch, "QVX_PrepareMeasData", r);
}

// Prepares the channel and asks for `count` scans; a burst leaves them outstanding. Its status
// bar counts the scans of this run from 0.
void arm(int ch, int16_t count, bool burst)
{
    Global &g = global;
    g.MeasurementPending[ch] = true;
    g.ScanCounter[ch] = 0;
    MainUi().setPanelText(StatusBarName(ch), ScanCountPanel, QStringLiteral("0"));
    prepareChannel(ch);
    if (!g.AutoSaveFast)
        SetupMeasurementProgress();
    if (const int32_t r = MeasureScans(ch, count))
        ReportDeviceError(ch, "QVX_Measure", r);
    g.ScansOutstanding[ch] = burst ? count : int16_t(0);
}

void armForTrigger()
{
    Global &g = global;
    WindowModel &model = MainUi();
    BeginRun();
    if (g.SyncMode) {
        const int master = g.SyncMaster;
        const auto count = static_cast<int16_t>(master < MaxChannels ? g.ScansPerTrigger[master] : 1);
        // The slaves wait for the master's sync pulse: they are armed first.
        for (int ch = 0; ch < ChannelCount(); ++ch)
            if (ch != master && ChannelIsActive(ch))
                arm(ch, count, true);
        if (ChannelIsActive(master))
            arm(master, count, true);
        if (master < MaxChannels)
            model.setPanelText(StatusBarName(master), TriggerPanel, kWaiting);
        return;
    }
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        if (!ChannelIsActive(ch))
            continue;
        const bool triggered = ExternalTriggerMode(g.MeasConfigs[ch]);
        arm(ch, triggered ? static_cast<int16_t>(g.ScansPerTrigger[ch]) : int16_t(1), triggered);
        model.setPanelText(StatusBarName(ch), TriggerPanel, triggered ? kWaiting : QString());
    }
}

} // namespace

void ExternalTriggerSetting1Click()
{
    TfrmExtTrig *form = ShowSetupDialog(frmExtTrig);
    if (!form)
        return;
    if (global.Measuring)
        StartStopbuttonClick(false);
    bool anyEnabled = false;
    form->ProcessChanges(0, anyEnabled);
    if (anyEnabled) {
        MainUi().setCaption(ui::StartStopbutton, QStringLiteral("Stop"));
        MainUi().setColor(ui::StartStopbutton, QColor(255, 0, 0));
        global.Measuring = true;
        armForTrigger();
        return;
    }
    // Outside sync mode the start arms the channels with the configuration they were prepared
    // with last: a channel whose trigger was just switched off would wait for it still.
    if (!global.SyncMode && !global.SimulationMode)
        for (int ch = 0; ch < ChannelCount(); ++ch)
            if (ChannelIsActive(ch))
                prepareChannel(ch);
    StartStopbuttonClick(false);
    for (int ch = 0; ch < MaxChannels; ++ch)
        MainUi().setPanelText(StatusBarName(ch), TriggerPanel, QString());
}

} // namespace core
