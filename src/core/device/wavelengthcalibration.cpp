/*
 * Holds the calibration dialog's working pixel ranges and turns typed wavelengths into pixels.
 * LimitWLStopPixels resets every range and cuts it at the detector's wavelength cap. WLRangeError
 * checks the ranges before ApplyWLForm copies them into the measurement configurations and writes
 * each coefficient file. The two menu actions bring back the factory polynomial or write the
 * working one into the devices.
 */
#include "core/device/wavelengthcalibration.h"

#include "core/device/detectorcaps.h"
#include "core/device/detectorlimits.h"
#include "core/device/wavecalfiles.h"
#include "core/device/windowconfig.h"
#include "platform/dialogs.h"
#include "platform/kr4107/kr4107.h"
#include "state/hooks.h"
#include "state/kit/rounding.h"
#include "state/settingsfiles.h"
#include "state/wavelength.h"

namespace core {

// Filled by LimitWLStopPixels and the dialog, read by WLRangeError and ApplyWLForm, indexed by
// channel.
PerChannel<int16_t> WLStartPixels{};
PerChannel<int16_t> WLStopPixels{};

namespace {

int16_t lastPixel(uint8_t ch)
{
    return static_cast<int16_t>(global.DeviceConfigs[ch].NrPixels - 1);
}

} // namespace

// These four detector types never read the whole detector, whatever their dynamic-dark support.
bool ReadsWholeDetector(uint8_t ch)
{
    switch (global.DeviceConfigs[ch].DetectorType) {
    case DetectorSonyILX554:
    case DetectorTCD1304:
    case DetectorHamS9840:
    case DetectorSonyILX511:
        return false;
    default:
        break;
    }
    // The error code is not looked at; only the answer counts.
    int32_t errorCode = 0;
    return SupportsDynamicDark(ch, errorCode);
}

// For a 2048-pixel detector: p = 123.7 gives 123, p = -0.2 gives 0, p = 3000 gives 2046.
int16_t StartPixelAt(uint8_t ch, double wavelength)
{
    const int pixels = global.DeviceConfigs[ch].NrPixels;
    const float p = WavelengthToPixel(ch, wavelength);
    if (p < 0)
        return 0;
    if (p <= pixels)
        return static_cast<int16_t>(kit::Trunc(p));
    return static_cast<int16_t>(pixels - 2);
}

// For a 2048-pixel detector: p = 123.2 gives 124, p = 2047.5 gives 2047, and a negative p gives 1.
int16_t StopPixelAt(uint8_t ch, double wavelength)
{
    const float p = WavelengthToPixel(ch, wavelength);
    if (p < 0)
        return 1;
    return static_cast<int16_t>(std::min<int64_t>(kit::Trunc(p) + 1, lastPixel(ch)));
}

void LimitWLStopPixels()
{
    Global &g = global;
    for (int i = 0; i < ChannelCount(); ++i) {
        const auto ch = static_cast<uint8_t>(i);
        MeasConfig &m = g.MeasConfigs[i];
        WLStartPixels[i] = 0;
        m.StartPixel = 0;
        WLStopPixels[i] = lastPixel(ch);
        const double cap = WavelengthCap(g.DeviceConfigs[i].DetectorType);
        // Only a stop pixel beyond the cap is cut. With a 2048-pixel detector whose cap falls at x
        // = 1800.4, the stop pixel becomes 1801. An x of 1 or less, or one at or past the last
        // pixel, leaves it.
        if (PixelToWavelength(ch, g.WavelengthCoefs, WLStopPixels[i]) > cap) {
            const float x = WavelengthToPixel(ch, cap);
            if (x > 1 && WLStopPixels[i] > x)
                WLStopPixels[i] = static_cast<int16_t>(kit::Trunc(x) + 1);
        }
        m.StopPixel = static_cast<uint16_t>(WLStopPixels[i]);
        // A channel reading its whole detector keeps its last pixel despite the cap.
        if (ReadsWholeDetector(ch)) {
            WLStopPixels[i] = lastPixel(ch);
            m.StopPixel = static_cast<uint16_t>(WLStopPixels[i]);
        }
    }
    // Called after every range is set, so the recomputation sees the new stop pixels.
    CallHook(hooks.RecomputeAllChannels);
}

QString WLRangeError()
{
    if (global.SimulationMode)
        return {};
    for (int i = 0; i < ChannelCount(); ++i) {
        // Whole-detector channels are skipped because ApplyWLForm resets their range anyway.
        if (!ChannelIsActive(i) || ReadsWholeDetector(static_cast<uint8_t>(i)))
            continue;
        // The scan copy and the spectrum files take no range that ends before it starts.
        if (WLStartPixels[i] > WLStopPixels[i])
            return QStringLiteral("The start wavelength of %1 lies above its stop wavelength.\r"
                                  "Enter a start wavelength below the stop wavelength.")
                .arg(global.ChannelNames[i]);
    }
    return {};
}

void ApplyWLForm()
{
    Global &g = global;
    if (g.SimulationMode)
        return;
    for (int i = 0; i < ChannelCount(); ++i) {
        if (!ChannelIsActive(i))
            continue;
        const auto ch = static_cast<uint8_t>(i);
        // These are forced to the full detector before the copy, whatever the dialog holds.
        if (ReadsWholeDetector(ch)) {
            WLStartPixels[i] = 0;
            WLStopPixels[i] = lastPixel(ch);
        }
        g.MeasConfigs[i].StartPixel = static_cast<uint16_t>(WLStartPixels[i]);
        g.MeasConfigs[i].StopPixel = static_cast<uint16_t>(WLStopPixels[i]);
        g.DisplayStartPixel[i] = WLStartPixels[i];
        g.DisplayStopPixel[i] = WLStopPixels[i];
        // The UserSave object is held while this channel's file is written.
        const UserSave userSave;
        // An exception from the save is not caught here, so it leaves ApplyWLForm and later
        // channels are not applied.
        SaveWavelengthCalibration(ch);
    }
}

bool RestoreOriginalCalibration1Click()
{
    const int answer = platform::MessageDlg(
        QStringLiteral("Are you sure you want to Restore the\rOriginal Calibration Coefficients ?"),
        platform::MsgDlgType::Confirmation, platform::mbOK | platform::mbCancel);
    // Cancel or simulation returns before any channel is touched.
    if (answer != platform::mrOk || global.SimulationMode)
        return false;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        if (ChannelIsActive(ch)) {
            const UserSave userSave;
            RestoreOriginalCalibration(static_cast<uint8_t>(ch));
        }
    }
    // Files are read anew, which also settles the ADC mode again, before the window is
    // reconfigured and the graphic reset.
    LoadWavelengthCalibrations(nullptr);
    ConfigureMainWindow(false);
    CallHook(hooks.grresetbtnClick);
    return true;
}

void StoreCalibrationinEEPROM1Click()
{
    Global &g = global;
    if (g.Measuring) {
        platform::ShowMessage(QStringLiteral("If the spectrometer is scanning, it is not possible to write to eeprom\r"
                                             "Click the red Stop button, then try this option again"));
        return;
    }
    // Nothing is written, and nothing is shown.
    if (g.DeviceListChanged)
        return;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        // Nothing unread is ever written back to a device.
        if (!ChannelIsActive(ch) || !g.DeviceConfigRead[ch])
            continue;
        DeviceConfig &config = g.DeviceConfigs[ch];
        for (int i = 0; i < 5; ++i)
            config.WavelengthFit[i] = static_cast<float>(g.WavelengthCoefs[ch][i]);
        // The whole configuration goes to the device, not only the polynomial.
        platform::QVX_SetParameter(g.DeviceHandles[ch], config);
    }
}

} // namespace core
