/*
 * Brings the run state in global and the main window model back to a starting condition for the
 * channels now known. ResetMeasurementState stops running procedures and clears flags, restores
 * device settings, and resets per-channel and saved-graph state. It drops darks and references
 * through dropInstrumentSpectra, returns to Scope mode, and sends the digital and PWM outputs to
 * each known channel again. It then rewrites each channel's status bar panels, using
 * ShowsDetectorTemperature to decide whether panel 10 holds a temperature.
 */
#include "core/device/runstate.h"

#include "core/device/detectorcaps.h"
#include "core/device/devicesettings.h"
#include "core/device/windowconfig.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <algorithm>

namespace core {

namespace {

// Darks, references and what was set up with them belong to the instruments they were taken
// with; once the devices are read anew none of them is applied to whichever instrument has that
// channel now, and the menu items that would apply them are unticked.
void dropInstrumentSpectra()
{
    Global &g = global;
    WindowModel &model = MainUi();
    // All seven per-channel arrays are zeroed in place, and their sizes are kept.
    for (auto *rows : {&g.DarkData, &g.ReferenceData, &g.FosDarkData, &g.FosReferenceData, &g.FosReferenceFactor,
                       &g.FosSwitchReference, &g.FosSampleData})
        for (auto &row : *rows)
            std::fill(row.begin(), row.end(), 0.0);
    g.DarkTemperature.fill(0);
    g.SavedDarkSubtracted.fill(false);
    g.FosDarkPending.fill(false);
    // A calibration is taken again from its own device when irradiance is chosen.
    g.IntensityCalibrated.fill(false);
    // The saved dark was just dropped, so its subtraction is unticked.
    model.setChecked(ui::SubtractSavedDark1, false);
    // The drift correction's reference channel went with them: it ends as its item ends it.
    if (model.checked(ui::bySpectrometerchannel1)) {
        model.setChecked(ui::bySpectrometerchannel1, false);
        for (const QString &name : {ui::refbtn, ui::darkbtn, ui::Dark1, ui::Reference1})
            model.setEnabled(name, true);
    }
    g.DriftCorrect.fill(false);
}

} // namespace

bool ShowsDetectorTemperature(int ch)
{
    // A channel beyond those known has no configuration to check.
    if (ch >= global.NrOfChannels)
        return false;
    const DeviceConfig &c = global.DeviceConfigs[ch];
    const uint8_t type = c.DetectorType;
    // The detector type has to be one of these four and its TEC has to be enabled as well.
    const bool cooledType = type == DetectorSonyILX554 || type == DetectorHam92xx ||
                            type == DetectorTCD1304 || type == DetectorSonyILX511;
    return cooledType && c.TecEnable != 0;
}

void ResetMeasurementState()
{
    Global &g = global;
    WindowModel &model = MainUi();

    // Running procedures are flagged off before anything else is reset.
    g.LaserCalRunning = false;
    g.IntCalRunning = false;
    g.AutoAdjustDarkRunning = false;
    g.OxLedTiming = false;

    model.setVisible(ui::UseNonLinearityCorrection1, false);
    model.setChecked(ui::UseNonLinearityCorrection1, false);

    g.FosDarkSaved = false;
    g.FosReferenceSaved = false;
    g.FosSwitchPending = false;
    g.PhotonCountDisplay = false;
    g.AutoComment = false;
    g.AutoSaveRunning = false;
    g.AutoSaveFast = false;

    // Restored before the loops below, which read StandAloneMeas and MeasConfigs after it.
    RestoreDeviceSettings();

    // A time series, running or paused, is ended by its Exit alone: a device change hands it the
    // devices now present.
    g.Measuring = false;
    g.Printing = false;

    // All MaxChannels slots are cleared, but the display pixel range is taken only for channels
    // that are known.
    for (int ch = 0; ch < MaxChannels; ++ch) {
        g.ChannelSaturated[ch] = false;
        g.ScanConfigKnown[ch] = false;
        g.FiberDiameter[ch] = 3900;
        g.ReferenceSaved[ch] = false;
        g.DarkSaved[ch] = false;
        g.ChannelInSavedGraph[ch] = 0;
        if (ch < g.NrOfChannels) {
            g.DisplayStartPixel[ch] = static_cast<int16_t>(g.DeviceConfigs[ch].StandAloneMeas.StartPixel);
            g.DisplayStopPixel[ch] = static_cast<int16_t>(g.DeviceConfigs[ch].StandAloneMeas.StopPixel);
        }
    }
    // Runs after the per-channel reset.
    dropInstrumentSpectra();

    // The mode is set in global and also shown by pressing its button.
    g.MeasMode = ModeScope;
    PressModeButton(ui::Scopebutton);
    g.RunChannel = 0;
    g.SavedGraphDisplayed = false;

    for (int slot = 0; slot < SavedGraphSlots; ++slot) {
        g.SavedGraphShown[slot] = 0;
        // -1 marks a slot with no channel.
        g.SavedGraphChannel[slot] = -1;
        Global::Displayrecord &d = g.Displays[slot];
        d.Loaded = 0;
        d.StartPixel = 0;
        d.StopPixel = 0;
        d.Version = 0;
        d.Coefficients = {};
    }
    g.IrrDisplays = {};

    g.Chart1TitleLines.clear();
    g.LastOpenDir.clear();

    model.setChecked(ui::PrintBlackandWhite1, g.PrintBlackWhite);
    model.setChecked(ui::SavePeakstoLofile1, g.SavePeaks);

    model.setCaption(ui::Strobeenable1, QStringLiteral("Strobe (Pellucor-XE) Control"));
    model.setCaption(ui::N1kHzenableDO21, QStringLiteral("PWM (Pellucor-LED) Control"));
    model.setCaption(ui::SaveParameters1, QStringLiteral("Auto&save Spectra Periodically or on DIG-IN"));

    // Each known channel gets digital outputs 3 and 7 set to 1 and its stored PWM frequency and
    // duty again, so a reset keeps what the PWM dialog last set.
    for (int ch = 0; ch < g.NrOfChannels; ++ch) {
        const int32_t handle = g.DeviceHandles[ch];
        platform::QVX_SetDigOut(handle, 3, 1);
        platform::QVX_SetDigOut(handle, 7, 1);
        platform::QVX_SetPwmOut(handle, 0, g.PwmFrequency[ch], g.PwmDuty[ch]);
        g.NormalProcessing[ch] = true;
        g.ShutterScanCount[ch] = 0;
        g.DarkSavePending[ch] = false;
    }

    g.SaveInProgress = false;
    g.ProgramClosing = false;
    g.AutoConfigDone = true;
    g.DriftReferenceSaved = false;
    g.DriftDarkSaved = false;
    g.DriftReferenceChannel = 100;

    CallHook(hooks.ResetCurveFitting);
    CallHook(hooks.TakeStatusBarTops);
    g.ReducedCount = 0;
    CallHook(hooks.ResetLeftAxis);

    // The master is channel 0's own bar.
    const QString master = StatusBarName(0);
    for (int ch = 0; ch < MaxChannels; ++ch) {
        const QString bar = StatusBarName(ch);
        model.setPanelText(bar, 5, QString());
        // In the first pass this bar is the master, so its panel 6 is set to 94 before width6 is
        // read from it.
        model.setPanelWidth(bar, 6, 94);
        const int width6 = model.panelWidth(master, 6);
        model.setPanelWidth(bar, 7, width6);
        model.setPanelWidth(bar, 8, width6);
        if (ch < g.NrOfChannels) {
            const MeasConfig &m = g.MeasConfigs[ch];
            model.setPanelText(bar, 6, QStringLiteral("Inttime: ") + kit::FixedText(m.IntegrationTime, 2) + QStringLiteral(" ms"));
            // The text appears only for a hardware trigger with an external source.
            const bool external = m.TriggerMode == TriggerHardware && m.TriggerSource == SourceExternal;
            model.setPanelText(bar, 9, external ? QStringLiteral("ext. trigger mode") : QString());
            model.setPanelText(bar, 7, QStringLiteral("Averages: %1").arg(m.NrOfAverages));
        }
        // With a temperature, panel 9 matches panel 6 and panel 10 takes the window width. Without
        // one, panel 9 takes the window width and panel 10 is emptied.
        if (ShowsDetectorTemperature(ch)) {
            model.setPanelWidth(bar, 9, width6);
            model.setPanelWidth(bar, 10, model.windowWidth());
            UpdateTemp(static_cast<uint8_t>(ch));
        } else {
            model.setPanelWidth(bar, 9, model.windowWidth());
            model.setPanelText(bar, 10, QString());
        }
        // Only active channels get their name in panel 0. The panel keeps its previous text for
        // the rest.
        if (g.ChannelActive[ch] == 1)
            model.setPanelText(bar, 0, FixedText(g.DeviceConfigs[ch].FriendlyName));
    }
}

} // namespace core
