/*
 * Shows the Select Port dialog in a loop while the program is in simulation mode, offering a USB
 * retry, a retry on chosen serial ports, a simulated channel, or closing. A retry that reaches a
 * device goes through takeUpDevices. That function clears simulation mode, which ends the loop,
 * then registers the main window, reloads wavelength calibrations, resets the run state and
 * reconfigures the main window. The simulated channel instead fills channel 0's configuration in
 * global by hand before the same window setup.
 */
#include "core/device/reconnect.h"

#include "core/device/TfrmSelectPort.h"
#include "core/device/detection.h"
#include "core/device/devicesettings.h"
#include "core/device/runstate.h"
#include "core/device/wavecalfiles.h"
#include "core/device/windowconfig.h"
#include "platform/dialogs.h"
#include "platform/kr4107/kr4107.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/settingsfiles.h"
#include "state/windowmodel.h"

#include <QListWidget>
#include <cstring>

namespace core {

namespace {

// The values match the dialog's itemIndex, and the loop treats everything below Simulation as a
// retry.
enum Option { RetryUsb = 0, RetrySerial = 1, Simulation = 2, CloseProgram = 3 };

// The steps after a retry that found devices.
void takeUpDevices()
{
    Global &g = global;
    // Clearing SimulationMode is what ends RunReconnectionLoop's loop.
    g.SimulationMode = false;
    // Results from now on come from real devices, not from the simulation.
    g.SerialText.clear();
    platform::QVX_Register(MainWindowHandle());
    g.ReenumerateDevices = true;
    LoadWavelengthCalibrations(nullptr);
    g.SkipPixelsLeft.fill(0);
    g.SkipPixelsRight.fill(0);
    // Sync roles are taken from each known channel's secure block.
    for (int ch = 0; ch < g.NrOfChannels; ++ch)
        g.SyncRoles[ch] = SyncRoleOf(g.SecureBlocks[ch].SyncRole);
    ResetMeasurementState();
    AllocateSpectrumArrays();
    ConfigureMainWindow(true);
}

void retryUsb()
{
    // Port 0 is the USB attempt here, and a result above 0 counts as devices found.
    if (platform::QVX_Init(0) > 0) {
        takeUpDevices();
        return;
    }
    platform::Delay(100);
    platform::QVX_Done();
    platform::Delay(100);
    platform::ShowMessage(QStringLiteral("No Spectrometer detected on USB"));
}

void retrySerial(TfrmSelectPort &form)
{
    int number = 0;
    for (int row = 0; row < form.lbSerial->count(); ++row) {
        const QListWidgetItem *item = form.lbSerial->item(row);
        // The number found so far is passed to PortNumber as its second argument.
        number = TfrmSelectPort::PortNumber(item->text(), number);
        // Only selected rows with a port number from 1 to 99 are tried. Each such row is tried in
        // turn, so selecting several ports means several connection attempts.
        if (!item->isSelected() || number < 1 || number > 99)
            continue;
        // The port is stored and saved before the attempt, so it stays saved even when the
        // connection fails.
        global.ComPortNumber = static_cast<int16_t>(number);
        {
            // The UserSave object exists only for the duration of the save.
            const UserSave userSave;
            SaveComPort(static_cast<int16_t>(number));
        }
        if (platform::QVX_Init(static_cast<int16_t>(number)) > 0) {
            platform::ShowTimedMessage(
                QStringLiteral("USB2 spectrometer detected at COM%1. Reading settings from EEProm...").arg(number),
                platform::MsgDlgType::Information, 0, 400, 400);
            takeUpDevices();
        } else {
            platform::ShowMessage(QStringLiteral("Cannot connect to Comport %1").arg(number));
        }
    }
    // The port list is emptied after every attempt.
    form.lbSerial->clear();
}

} // namespace

void SetUpSimulatedChannel()
{
    Global &g = global;
    g.ChannelActive.fill(0);
    // Only channel 0 is active, and it is the only channel counted.
    g.ChannelActive[0] = 1;
    g.NrOfChannels = 1;
    SetFixedText(g.SecureBlocks[0].SerialNumber, QStringLiteral("SimChan_0"));
    DeviceConfig &c = g.DeviceConfigs[0];
    SetFixedText(c.FriendlyName, QStringLiteral("Simulation Channel 0"));
    c.DetectorType = DetectorSonyILX554;
    c.NrPixels = 2048;
    const float fit[5] = {100.0f, 0.5f, 0.0f, 0.0f, 0.0f};
    // These five coefficients match WavelengthCoefs[0], set below, and the two have to stay in
    // step.
    std::memcpy(c.WavelengthFit, fit, sizeof fit);  // packed members: no aligned pointer to them
    c.NonLinEnable = 0;
    std::memset(c.NonLinFit, 0, sizeof c.NonLinFit);
    c.NonLinLow = 0.0;
    c.NonLinHigh = 0.0;
    c.StandAloneFlag = 0;
    MeasConfig &m = c.StandAloneMeas;
    // Every other measurement field starts from its value-initialised state.
    m = MeasConfig{};
    m.StartPixel = 0;
    // The pixel range covers all 2048 pixels, from 0 to NrPixels - 1.
    m.StopPixel = 2047;
    m.IntegrationTime = 10.0f;
    m.NrOfAverages = 1;
    m.ForgetPercentage = 100;
    m.LaserWavelength = 785.0f;
    // The simulated device configuration counts as read: its settings may be kept.
    g.DeviceConfigRead[0] = true;
    g.WavelengthCoefs[0] = {100.0, 0.5, 0.0, 0.0, 0.0};
    // Simulation mode is set before RestoreDeviceSettings and the window configuration run.
    g.SimulationMode = true;
    RestoreDeviceSettings();
    ConfigureMainWindow(true);
    CallHook(hooks.grresetbtnClick);
}

void RunReconnectionLoop()
{
    // The next line dereferences frmSelectPort, so creating the form has to set that pointer.
    if (!frmSelectPort)
        new TfrmSelectPort;
    TfrmSelectPort &form = *frmSelectPort;
    // The dialog is shown again as long as the program is still in simulation and the chosen item
    // is a retry. Choosing Simulation or closing ends the loop after it is handled. A cancelled
    // dialog only re-tests the condition.
    while (global.SimulationMode && form.itemIndex() < Simulation) {
        if (platform::ShowModal(&form) != platform::mrOk)
            continue;
        switch (form.itemIndex()) {
        case CloseProgram:
            global.SimulationMode = true;
            CallHook(hooks.CloseMainWindow);
            break;
        case RetryUsb:
            retryUsb();
            break;
        case RetrySerial:
            retrySerial(form);
            break;
        case Simulation:
            SetUpSimulatedChannel();
            break;
        default:
            break;
        }
    }
    // Runs however the loop ended.
    CallHook(hooks.LoadAutoAdjustSettings, false);
}

} // namespace core
