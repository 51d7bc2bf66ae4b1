/*
 * Switches the measurement mode between scope, absorbance, transmittance or reflectance, and
 * irradiance. switchTo always sets MeasMode before it recomputes the active channels and runs
 * finishSwitch, so both work in the new mode. finishSwitch sets the axis, configures the window
 * and runs RecomputeAllChannels. The ratio modes first require a dark and a reference for each
 * active channel. Irradiance first takes intensity calibrations stored in the devices for
 * uncalibrated channels. Menu handlers forward to the tool-bar handlers.
 */
#include "core/acquisition/modecommands.h"

#include "core/acquisition/mergeprocessing.h"
#include "core/acquisition/modecompute.h"
#include "core/device/Terrorf.h"
#include "core/device/windowconfig.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <algorithm>

namespace core {

namespace {

void computeActiveChannels()
{
    // Only channels marked active (value 1) are computed.
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (global.ChannelActive[ch] == 1)
            ComputeModeSpectrum(static_cast<uint8_t>(ch));
}

// Left axis, peak tracer, window configuration and the channels' processing anew.
void finishSwitch(uint8_t mode, const QString &title)
{
    // Axis limits are kept per mode and indexed by the mode number.
    CallHook(hooks.SetLeftAxis, static_cast<double>(global.YAxisMin[mode]), static_cast<double>(global.YAxisMax[mode]),
             title);
    if (MainUi().checked(ui::PeakTracer1))
        CallHook(hooks.ShowPeakTracer);
    ConfigureMainWindow(false);
    // Runs after the window is configured, so the recomputed values land in the new layout.
    RecomputeAllChannels();
}

// Chooses what happens to saved graphs on a mode switch.
enum class SavedGraphs { KeepForThinLayer, Clear };

void switchTo(uint8_t mode, const QString &button, const QString &title, SavedGraphs savedGraphs)
{
    global.MeasMode = mode;
    computeActiveChannels();
    // KeepForThinLayer keeps saved graphs only while thin layer measurement is ticked; Clear
    // always removes them.
    if (savedGraphs == SavedGraphs::Clear || !MainUi().checked(ui::Thinlayermeasurement1))
        CallHook(hooks.ClearSavedGraphs);
    // Cleared in every case, even when the graphs stay on the chart.
    global.SavedGraphDisplayed = false;
    PressModeButton(button);
    finishSwitch(mode, title);
}

// Absorbance, transmittance and reflectance need a dark and a reference of every active channel
// (not while saved graphs are shown). A refusal changes nothing: the tool bar keeps showing the
// mode in force.
void switchToRatioMode(uint8_t mode, const QString &button, const QString &modeName, const QString &title)
{
    // Starts true, so with saved graphs shown the dark and reference check is skipped and the
    // switch goes ahead.
    bool ok = true;
    if (!global.SavedGraphDisplayed)
        DarkAndReferenceSaved(ok);
    if (!ok) {
        ShowErrorMessage(QStringLiteral("Not possible to switch to ") + modeName + QStringLiteral(" mode"),
                         QStringLiteral("Reference and dark data has not been saved or loaded for all currently active channels"),
                         QStringLiteral("Save or load reference and dark data first for all currently active channels"));
        // The button of the mode still in force is pressed again.
        PressModeButton(ModeButton(global.MeasMode));
        return;
    }
    switchTo(mode, button, title, SavedGraphs::KeepForThinLayer);
}

// The intensity calibration stored in the device becomes the channel's calibration in use; a
// channel without one is told that its irradiance is zero.
void takeCalibrationFromDevice(int ch)
{
    Global &g = global;
    // A channel without a usable stored calibration keeps its old state and only gets the warning.
    if (!TakeIntensityCalibrationFromDevice(ch)) {
        platform::MessageDlg(QStringLiteral("No Intensity Calibration performed or loaded for spectrometerchannel ") +
                                 QString::number(ch) + QStringLiteral(". Data will be set to zero ") +
                                 QStringLiteral("for this channel"),
                             platform::MsgDlgType::Warning, platform::mbOK);
        return;
    }
    CallHook(hooks.IrrCalLoadedFromEEprom, ch);
    // The dark reminder comes only after a calibration was taken.
    if (!g.DarkSaved[ch])
        platform::MessageDlg(QStringLiteral("Dark data has not been saved for ") + g.ChannelNames[ch] +
                                 QStringLiteral(". Block the light input, then Save Dark ") +
                                 QStringLiteral("by clicking the black button"),
                             platform::MsgDlgType::Information, platform::mbOK);
}

} // namespace

bool UsableIntensityCalibration(float intTime, int64_t diameter)
{
    // In single precision: 0.001 itself means no calibration.
    return intTime > 0.001f && diameter >= LeastCalibrationDiameter;
}

bool DeviceHoldsIntensityCalibration(int ch)
{
    // Indices outside the device table count as having no calibration.
    if (ch < 0 || ch >= MaxChannels)
        return false;
    const DeviceConfig &c = global.DeviceConfigs[ch];
    return UsableIntensityCalibration(c.IrrCalIntTime, c.CalFiberDiameter);
}

void ShowSmoothingPanels()
{
    // Updates panel 3 of every status bar, in use or not.
    for (int bar = 0; bar < MaxChannels; ++bar)
        MainUi().setPanelText(StatusBarName(bar), 3, QStringLiteral("Smoothing: %1").arg(global.SmoothingPixels[bar]));
}

bool TakeIntensityCalibrationFromDevice(int ch)
{
    if (!DeviceHoldsIntensityCalibration(ch))
        return false;
    Global &g = global;
    const DeviceConfig &c = g.DeviceConfigs[ch];
    g.IntCalIntegrationTime[ch] = c.IrrCalIntTime;
    g.FiberDiameter[ch] = static_cast<int32_t>(c.CalFiberDiameter);
    std::vector<float> &calibration = g.IntensityCalibration[ch];
    // Copies the fewest of the pixel count, MaxPixels, the row length and the stored factors. With
    // 2048 device pixels and a 4096-entry row, 2048 factors are copied and the rest of the row
    // stays as it was.
    const int pixels = std::min<int>({c.NrPixels, MaxPixels, static_cast<int>(calibration.size()),
                                      static_cast<int>(std::size(c.IrrCalFactors))});
    for (int p = 0; p < pixels; ++p)
        calibration[p] = c.IrrCalFactors[p];
    const auto smoothing = static_cast<int16_t>(c.IrrCalSmoothPixels);
    g.IrrCalSmoothingPixels[ch] = smoothing;
    // The calibration's smoothing also becomes the smoothing in use, which the panels show next.
    g.SmoothingPixels[ch] = smoothing;
    g.IntensityCalibrated[ch] = true;
    ShowSmoothingPanels();
    return true;
}

QString LeftAxisTitle(uint8_t mode)
{
    switch (mode) {
    case ModeScope: return QStringLiteral("Counts");
    case ModeAbsorbance: return QStringLiteral("Absorbance [A.U]");
    case ModeTransmittance:
        // The title follows whichever button currently stands for transmittance mode.
        return ModeButton(ModeTransmittance) == ui::btnReflec ? QStringLiteral("Reflectance [%]")
                                                           : QStringLiteral("Transmittance [%]");
    case ModeIrradiance:
        return global.PhotonCountDisplay ? QStringLiteral("Photon Counts [µMol/s/m²/nm]")
                                         : QStringLiteral("Intensity [µW/cm²/nm]");
    // Modes without a title get an empty one.
    default: return {};
    }
}

void ScopebuttonClick()
{
    global.MeasMode = ModeScope;
    // Scope mode has no dark or reference requirement; here the button is pressed before the
    // channels are computed.
    PressModeButton(ui::Scopebutton);
    computeActiveChannels();
    // Saved graphs stay on the chart in scope mode.
    finishSwitch(ModeScope, LeftAxisTitle(ModeScope));
}

void AbsbuttonClick()
{
    switchToRatioMode(ModeAbsorbance, ui::Absbutton, QStringLiteral("absorbance"), QStringLiteral("Absorbance [A.U]"));
}

void TransbuttonClick()
{
    switchToRatioMode(ModeTransmittance, ui::Transbutton, QStringLiteral("transmittance"),
                      QStringLiteral("Transmittance [%]"));
}

void btnReflecClick()
{
    // Reflectance is transmittance mode reached through the other button, with its own wording and
    // title.
    switchToRatioMode(ModeTransmittance, ui::btnReflec, QStringLiteral("reflectance"), QStringLiteral("Reflectance [%]"));
}

void IrrbuttonClick()
{
    // While saved graphs are shown, no calibration is taken from the devices.
    if (!global.SavedGraphDisplayed)
        for (int ch = 0; ch < ChannelCount(); ++ch)
            if (global.ChannelActive[ch] == 1 && !global.IntensityCalibrated[ch])
                takeCalibrationFromDevice(ch);
    // Irradiance always clears saved graphs, thin layer or not.
    switchTo(ModeIrradiance, ui::Irrbutton, LeftAxisTitle(ModeIrradiance), SavedGraphs::Clear);
}

void ScopeMode1Click()
{
    ScopebuttonClick();
}

void AbsorbanceMode1Click()
{
    AbsbuttonClick();
}

void TransmittanceMode1Click()
{
    // Goes through whichever of the two buttons is visible; with neither visible, nothing happens.
    if (MainUi().visible(ui::Transbutton))
        TransbuttonClick();
    else if (MainUi().visible(ui::btnReflec))
        btnReflecClick();
}

void IrradianceMode1Click()
{
    IrrbuttonClick();
}

void DisplayReflectanceMode1Click()
{
    WindowModel &model = MainUi();
    const QString &item = ui::DisplayReflectanceMode1;
    // Each click flips the reflectance display and swaps which of the two buttons is visible.
    const bool reflectance = !model.checked(item);
    model.setChecked(item, reflectance);
    model.setVisible(ui::Transbutton, !reflectance);
    model.setVisible(ui::btnReflec, reflectance);
    model.setCaption(ui::TransmittanceMode1,
                  reflectance ? QStringLiteral("&Reflectance Mode") : QStringLiteral("&Transmittance Mode"));
    // In transmittance mode the mode is entered again through the newly visible button, which
    // repeats the dark and reference check.
    if (global.MeasMode == ModeTransmittance) {
        if (reflectance)
            btnReflecClick();
        else
            TransbuttonClick();
    }
}

} // namespace core
