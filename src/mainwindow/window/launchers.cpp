/*
 * Carries out the main window's commands that open or switch on an application's forms, reached
 * through the ApplicationEntries pointers. Shared checks come first: measuring() reads the
 * Start/Stop button, and the refusal helpers show a message and return true so the caller stops.
 * Settings forms run modally. A Cancel result returns before anything is saved; otherwise a
 * core::UserSave is held in scope while settings are written, and the page the form closed on
 * decides what starts. Oxygen and chemometry toggle a menu check mark and add or remove the sixth
 * function-type entry through setExtraFunctionType.
 */
#include "mainwindow/window/launchers.h"

#include "core/acquisition/TChannelF.h"
#include "core/acquisition/correctionoptions.h"
#include "core/acquisition/irrautoadjust.h"
#include "core/acquisition/startstop.h"
#include "core/device/TKR4107_HardwareF.h"
#include "core/device/Terrorf.h"
#include "core/device/detectorlimits.h"
#include "core/settings/appsettings.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/window/TForm1.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/numtext.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QPalette>
#include <QWidget>

namespace mainwindow {

using core::global;
using core::MainUi;

namespace {

// The page names are compared with FormOutcome::page to choose what a settings form's OK starts;
// kChartPage is also the page the colour form opens on.
const QString kChartPage = QStringLiteral("TabSheetChart");
const QString kIrrCalibrationPage = QStringLiteral("TabIrrCalibration");
const QString kIrrChartPage = QStringLiteral("TabIrrChart");
const QString kIrrTimeSeriesPage = QStringLiteral("TabIrrTimeSeries");

// The function-type radio group's five entries of its own; oxygen or chemometry adds a sixth.
constexpr int kFunctionTypes = 5;

// True while the Start/Stop button shows Stop. Callers use it to refuse a command, or to start a
// measurement only when none runs.
bool measuring()
{
    return core::StartStopShowsStop();
}

// The main window hidden while an application's window stands in for it.
void hideMainWindow()
{
    MainUi().setVisible(ui::Form1, false);
}

// The sixth entry of the function-type radio group, added by oxygen or chemometry, on or off.
void setExtraFunctionType(HistoryEntry &history, bool on, const QString &caption)
{
    // Switching on sets three columns and appends the caption; switching off sets five columns.
    // Index kFunctionTypes (5) is the first entry past the fixed five, so each call removes one
    // extra: a count of 7 drops to 6, and a count of 5 is left alone.
    if (on) {
        history.SetFunctionTypeColumns(3);
        history.AddFunctionType(caption);
        return;
    }
    history.SetFunctionTypeColumns(5);
    // Closing the oxygen window leaves its entry, so there may be more than one extra entry;
    // without any there is nothing to remove.
    if (history.FunctionTypeCount() > kFunctionTypes)
        history.DeleteFunctionType(kFunctionTypes);
}

// Refuses only when more than one channel is set and a measurement runs. With one channel, or
// while stopped, it returns false and the caller goes on.
bool refusedWhileMeasuringSeveral()
{
    if (global.NrOfChannels > 1 && measuring()) {
        platform::ShowMessage(QStringLiteral("Please click the red Stop button before starting the color measurements"));
        return true;
    }
    return false;
}

// The settings form stops every device, and its pages take scans or the window: a time series,
// running or paused, or a store-to-RAM recording is ended by its own window first.
bool irradianceRefused(const ApplicationEntries &entries)
{
    // The time-series check comes first, so only its message shows when both apply; with
    // entries.modes null the store-to-RAM check is skipped.
    if (!global.TimeSeriesIdle) {
        platform::ShowMessage(
            QStringLiteral("Please end the time series by selecting Exit before starting the irradiance measurements"));
        return true;
    }
    if (entries.modes && entries.modes->StoreToRamRecording()) {
        platform::ShowMessage(
            QStringLiteral("Please stop the Store To Ram recording before starting the irradiance measurements"));
        return true;
    }
    return false;
}

// Column 0 gets the wavelength heading and column 1 the intensity heading before LoadLampFile
// runs. SelectCalibratedLamp1Click and ViewEditLampData1Click both use this after loading the
// irradiance ini.
void prepareLampGrid(IrradianceEntry &irradiance)
{
    irradiance.SetLampFileText(global.LampFile);
    irradiance.SetLampGridHeading(0, QStringLiteral("Wavelength [nm]"));
    irradiance.SetLampGridHeading(1, QStringLiteral("Intensity [\u00B5W/cm\u00B2/nm]"));
    irradiance.SetLampGridCurrentCell(0, 1);
    irradiance.LoadLampFile();
}

// The 14-bit mode command of the Setup menu, with its undone zoom.
void switchAdcResolution()
{
    // DetectorTest1Click calls this once before the test and once after it, both times only when
    // HighResAdc was set at the start.
    core::Use16bitADCin14bitmode1Click();
    MainChartUndoZoom();
}

// Copies LibsSettings into the form, taking only element 0 of the FixedIntDelay, IntDelayFirst and
// IntDelayLast arrays; leastDelay comes from LibsMinIntDelay.
LibsSettingsForm libsSettingsForm()
{
    const core::Global::TLibsSettings &s = global.LibsSettings;
    LibsSettingsForm f;
    f.leastDelay = global.LibsMinIntDelay;
    f.FixedIntDelay = s.FixedIntDelay[0];
    f.chkAutoSave = s.AutoSaveSpectra;
    f.chkDisableGraph = s.DisableGraph;
    f.NrOfMeasurements = s.NrOfMeasurements;
    f.chkVariableIntDelay = s.VariableIntDelay;
    f.IntDelayFirst = s.IntDelayFirst[0];
    f.IntDelayLast = s.IntDelayLast[0];
    f.TimeBetweenScans = s.TimeBetweenScans;
    f.PulseWidth = s.PulseWidth;
    f.rdgHardwareSetup = s.HardwareSetup;
    f.chkSingleScanonHWTrigger = s.SingleScanOnHWTrigger;
    f.LaserDelay = s.LaserDelay;

    // The integration-delay range is enabled only under SpectrometerTriggersLaser and a variable
    // delay. In any other setup, intDelayRangeEnabled keeps the value a default-constructed
    // LibsSettingsForm gives it.
    f.GroupBox2Enabled = s.HardwareSetup == core::Global::SpectrometerTriggersLaser;
    if (f.GroupBox2Enabled)
        f.intDelayRangeEnabled = s.VariableIntDelay;
    // Single-scan-on-hardware-trigger disables the time-between-scans edit and gives it the
    // disabled colour; otherwise it is enabled and white.
    f.timeBetweenEnabled = !s.SingleScanOnHWTrigger;
    f.edtTimeBetweenColor = s.SingleScanOnHWTrigger ? DisabledLibsEditColour() : QColor(Qt::white);
    return f;
}

// The form closed with OK: its check took every value it shows.
void takeLibsSettings(const LibsSettingsForm &f)
{
    // Writes back the same fields the form was filled from, again into element 0 only. The enabled
    // flags, edit colour and leastDelay are display-only and are not taken back. rdgHardwareSetup
    // is narrowed to uint8_t.
    core::Global::TLibsSettings &s = global.LibsSettings;
    s.FixedIntDelay[0] = f.FixedIntDelay;
    s.AutoSaveSpectra = f.chkAutoSave;
    s.DisableGraph = f.chkDisableGraph;
    s.NrOfMeasurements = f.NrOfMeasurements;
    s.VariableIntDelay = f.chkVariableIntDelay;
    s.IntDelayFirst[0] = f.IntDelayFirst;
    s.IntDelayLast[0] = f.IntDelayLast;
    s.TimeBetweenScans = f.TimeBetweenScans;
    s.PulseWidth = f.PulseWidth;
    s.HardwareSetup = static_cast<uint8_t>(f.rdgHardwareSetup);
    s.SingleScanOnHWTrigger = f.chkSingleScanonHWTrigger;
    s.LaserDelay = f.LaserDelay;
    const core::UserSave userSave;
    core::SaveLibsIni();
}

} // namespace

// --- colour ---------------------------------------------------------------------------------------

void ColorAppli1Click(const ApplicationEntries &entries)
{
    // The form is prepared in order (time controls enabled, settings controls hidden, chart page
    // shown) before RunSettings. Cancel saves nothing.
    ColourEntry *colour = entries.colour;
    if (!colour || refusedWhileMeasuringSeveral())
        return;
    colour->EnableColorTimeControls();
    colour->HideSettingsControls();
    colour->ShowSettingsPage(kChartPage);
    const FormOutcome outcome = colour->RunSettings();
    if (outcome.result == platform::mrCancel)
        return;
    const core::UserSave userSave;
    // Closing on the chart page saves the chart settings and starts the chart. Any other page
    // counts as the time series.
    if (outcome.page == kChartPage) {
        colour->SaveColorChartSettings();
        colour->StartChartbtnClick();
        return;
    }
    // Half-stored definitions start nothing.
    if (!colour->StoreColorTimeFunction())
        return;
    colour->SaveColorTimeSettings();
    // Colour hands over with 1; the irradiance time series uses 2.
    core::HandOverToTimeSeries(1);
}

// Starts the chart straight away, with no form and no settings saved, under the same multi-channel
// refusal as ColorAppli1Click.
void chartbtnClick(const ApplicationEntries &entries)
{
    if (entries.colour && !refusedWhileMeasuringSeveral())
        entries.colour->StartChartbtnClick();
}

// Loads the stored colour time settings and hands over to the time series without any measuring
// check.
void colorhistbtnClick(const ApplicationEntries &entries)
{
    if (!entries.colour)
        return;
    entries.colour->LoadColorTimeSettings();
    core::HandOverToTimeSeries(1);
}

// --- irradiance -----------------------------------------------------------------------------------

void AbsoluteIrradianceMeasurement1Click(const ApplicationEntries &entries)
{
    IrradianceEntry *irradiance = entries.irradiance;
    if (!irradiance || irradianceRefused(entries))
        return;
    irradiance->EnableIrrTimeControls();
    irradiance->PrepareIrradianceSettings();
    irradiance->ShowSettingsPage(kIrrCalibrationPage);
    irradiance->HideTimeSettingsButtons();
    // warn becomes true as soon as any channel's label is visible; the || short-circuit skips
    // ChannelLabelVisible for the remaining channels.
    bool warn = false;
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        warn = warn || irradiance->ChannelLabelVisible(ch);
    core::CallHook(core::hooks.LoadAutoAdjustSettings, warn);

    const FormOutcome outcome = irradiance->RunSettings();
    if (outcome.result == platform::mrCancel) {
        // On Cancel the auto-adjust hook runs again with false, after having run with warn before
        // the form.
        core::CallHook(core::hooks.LoadAutoAdjustSettings, false);
        return;
    }
    const core::UserSave userSave;
    // After OK the auto-adjust settings are saved and the integration-time controls follow
    // AAIApplyAutoAdjust, whatever page the form closed on. The calibration page starts nothing
    // further.
    irradiance->SaveAutoAdjustSettings();
    core::ShowIntegrationTimeControls(global.AAIApplyAutoAdjust);
    if (outcome.page == kIrrChartPage) {
        irradiance->SaveIrrChartSettings();
        // The main window is hidden before the irradiance chart starts, as
        // ChromaticityDiagram1Click also does.
        hideMainWindow();
        irradiance->StartIrradianceChart();
    } else if (outcome.page == kIrrTimeSeriesPage) {
        // Half-stored definitions start nothing.
        if (!irradiance->StoreIrrTimeFunction())
            return;
        irradiance->SaveIrrTimeSettings();
        core::HandOverToTimeSeries(2);
    }
}

// --- oxygen and chemometry -----------------------------------------------------------------------

void OxygenEnabled1Click(const ApplicationEntries &entries)
{
    HistoryEntry *history = entries.history;
    if (!history)
        return;
    // The wait for the end of the running scan cycle is not needed: the commands run between
    // scan messages.
    if (!MainUi().checked(ui::OxygenEnabled1) && MainUi().checked(ui::ChemEnabled1)) {
        platform::ShowMessage(QStringLiteral("Please Disable the Chem Application\rbefore Enabling the Oxygen App!"));
        return;
    }
    // toggleChecked returns the new state, which then drives both the display and the
    // function-type entry.
    const bool on = MainUi().toggleChecked(ui::OxygenEnabled1);
    history->SetOxygenDisplayVisible(on);
    if (on) {
        // The oxygen ini is loaded before the display is shown, so the display starts from the
        // file's values.
        core::LoadOxygenIni();
        history->ShowOxygenDisplay();
    }
    setExtraFunctionType(*history, on, QStringLiteral("Oxygen"));
    if (on) {
        // OxLedTiming is set, and the LED timer reset, only on switching on; switching off leaves
        // OxLedTiming as it was.
        global.OxLedTiming = history->OxygenLedControl() >= 1;
        if (global.OxLedTiming)
            history->ResetOxygenLedTimer();
    }
}

void OxSettingsClick(const ApplicationEntries &entries)
{
    if (!entries.history)
        return;
    // OxLedTiming is cleared before the oxygen settings open; only OxygenEnabled1Click switching
    // on sets it again.
    global.OxLedTiming = false;
    core::LoadOxygenIni();
    entries.history->ShowOxygenSettings();
}

void ChemEnabled1Click(const ApplicationEntries &entries)
{
    HistoryEntry *history = entries.history;
    if (!history)
        return;
    // Only switching on is checked: switching off (also by the closing concentration window)
    // always succeeds.
    if (!MainUi().checked(ui::ChemEnabled1)) {
        if (MainUi().checked(ui::OxygenEnabled1)) {
            platform::ShowMessage(
                QStringLiteral("Please Disable the Oxygen Application\rbefore Enabling the Chem Application!"));
            return;
        }
        // allSaved starts false, so the command is refused unless DarkAndReferenceSaved leaves it
        // true.
        bool allSaved = false;
        core::DarkAndReferenceSaved(allSaved);
        if (!allSaved) {
            core::ShowErrorMessage(
                QStringLiteral("Not possible to enable concentration calculations"),
                QStringLiteral("Reference and dark data has not been saved or loaded for all currently active channels"),
                QStringLiteral("Save or load reference and dark data first for all currently active channels"));
            return;
        }
    }
    const bool on = MainUi().toggleChecked(ui::ChemEnabled1);
    history->SetConcentrationDisplayVisible(on);
    if (on) {
        // The model list is reloaded from chem.ini on each switch-on and each opening of the
        // chemometry settings.
        core::LoadChemModelList(QStringLiteral("chem.ini"));
        history->ShowChemDisplay();
    }
    setExtraFunctionType(*history, on, QStringLiteral("Chem"));
}

void ChemSettingsClick(const ApplicationEntries &entries)
{
    if (!entries.history)
        return;
    core::LoadChemModelList(QStringLiteral("chem.ini"));
    entries.history->ShowChemometrySettings();
}

// --- process control, history, calibration --------------------------------------------------------

void PC_Enable1Click(const ApplicationEntries &entries)
{
    HistoryEntry *history = entries.history;
    if (!history)
        return;
    // Only switching on reads the DAQ type and loads the digital and analog ini files; the process
    // outputs are reset on both switch-on and switch-off.
    if (MainUi().toggleChecked(ui::PC_Enable1)) {
        global.DAQType = history->GetDAQType();
        core::LoadDigitalIni();
        core::LoadAnalogIni();
    }
    history->ResetProcessOutputs();
}

void DigitalOutputSettings1Click(const ApplicationEntries &entries)
{
    if (entries.history)
        entries.history->ShowDigitalOutputSettings();
}

void AnalogOutputSettings1Click(const ApplicationEntries &entries)
{
    if (entries.history)
        entries.history->ShowAnalogOutputSettings();
}

void FunctionEntry1Click(const ApplicationEntries &entries)
{
    if (entries.history)
        entries.history->ShowHistoryFunctionEntry();
}

void Calibration1Click(const ApplicationEntries &entries)
{
    ServiceEntry *service = entries.service;
    if (!service)
        return;
    // The caption is set before the form shows, and the peak search runs after it is shown.
    service->SetCalibrationCaption(QStringLiteral("Calibration"));
    service->ShowCalibration();
    service->RunPeakSearch();
}

// --- LIBS -----------------------------------------------------------------------------------------

void Settings2Click(const ApplicationEntries &entries)
{
    ModesEntry *modes = entries.modes;
    if (!modes)
        return;
    // The libs ini is loaded first, so the form shows the file's values. Cancel leaves
    // LibsSettings untouched.
    core::LoadLibsIni();
    modes->FillLibsSettings(libsSettingsForm());
    if (modes->RunLibsSettings() == platform::mrCancel)
        return;
    takeLibsSettings(modes->LibsSettings());
}

void KR4107LibsEnable1Click(const ApplicationEntries &entries)
{
    ModesEntry *modes = entries.modes;
    // Only switching on does work; switching off just clears the check mark. The run goes load,
    // check, prepare, go, and stops at a failed check.
    if (!modes || !MainUi().toggleChecked(ui::KR4107LibsEnable1))
        return;
    core::LoadLibsIni();
    if (!modes->LibsCheckSettings())
        return;
    modes->LibsPrepare();
    modes->LibsGo();
}

// --- special modes --------------------------------------------------------------------------------

void StoreToRamMenuClick(const ApplicationEntries &entries, QWidget *window)
{
    if (!entries.modes)
        return;
    // Only the maximised and minimised bits are cleared; other window-state bits are kept. A null
    // window is skipped.
    if (window)
        window->setWindowState(window->windowState() & ~(Qt::WindowMaximized | Qt::WindowMinimized));
    entries.modes->ShowStoreToRam();
}

void Display3DGraph1Click(const ApplicationEntries &entries)
{
    if (entries.modes)
        entries.modes->Show3DGraph();
}

void VoltageAlarmMenuClick(const ApplicationEntries &entries)
{
    if (entries.modes)
        entries.modes->ShowVoltageAlarm();
}

void byTrevaloINLINEUVVIS1Click(const ApplicationEntries &entries)
{
    if (!entries.modes)
        return;
    // The check mark's new state chooses the action: on shows the settings, off hides the chart.
    if (MainUi().toggleChecked(ui::byTrevaloINLINEUVVIS1))
        entries.modes->ShowFosSettings();
    else
        entries.modes->HideFosChart();
}

// --- production tools -----------------------------------------------------------------------------

void DetectorTest1Click(const ApplicationEntries &entries)
{
    ServiceEntry *service = entries.service;
    if (!service)
        return;
    core::Global &g = global;
    // Integration time goes to channel 0's minimum with two decimals, and averaging to 1, before
    // the test.
    MainUi().setText(ui::EditIntTime, kit::FixedText(core::MinIntegrationTime(0), 2));
    MainUi().setText(ui::editAverage, QStringLiteral("1"));

    const bool dynamicDark = MainUi().checked(ui::CorrectforDynamicDark1);
    // Dynamic dark correction is run through its click handler only when its item is checked;
    // channel 0's smoothing is saved and set to 0.
    if (dynamicDark)
        core::CorrectforDynamicDark1Click();
    const int16_t smoothing = g.SmoothingPixels[0];
    g.SmoothingPixels[0] = 0;
    const bool highRes = g.HighResAdc;
    if (highRes)
        switchAdcResolution();

    // DetectorTestActive is set before any start, and a measurement is started only if none runs.
    // This function does not clear the flag.
    g.DetectorTestActive = true;
    if (!measuring())
        core::StartStopbuttonClick(false);

    // Only an OK result restores channel 0's smoothing and re-runs dynamic dark, and the latter
    // only for the listed detector types. Any other result leaves smoothing at 0.
    if (service->RunDetectorTest() == platform::mrOk) {
        g.SmoothingPixels[0] = smoothing;
        const uint8_t type = g.DeviceConfigs[0].DetectorType;
        if (dynamicDark && (type == 3 || type == 5 || type == 9 || type == 10))
            core::CorrectforDynamicDark1Click();
    }
    // The ADC resolution is switched back whatever the test returned.
    if (highRes)
        switchAdcResolution();
}

void StraylightTest1Click(const ApplicationEntries &entries)
{
    if (entries.service)
        entries.service->ShowStraylightTest();
}

void TorvadinInfo1Click(const ApplicationEntries &entries)
{
    if (entries.service)
        entries.service->ShowTvdInfo();
}

// --- handlers no control is bound to --------------------------------------------------------------

void SelectOutputParameters1Click(const ApplicationEntries &entries)
{
    IrradianceEntry *irradiance = entries.irradiance;
    if (!irradiance)
        return;
    // While the output selection is visible, a message shows instead of opening it again.
    if (irradiance->OutputSelectionVisible())
        platform::MessageDlg(QStringLiteral("Dialog already open, Please Close Output Parameter Dialog, before re-opening"),
                             platform::MsgDlgType::Information, platform::mbOK);
    else
        irradiance->ShowIrrOutputSelection();
}

void TimeSeriesMeasurementIrrClick(const ApplicationEntries &entries)
{
    if (entries.irradiance)
        entries.irradiance->ShowIrrTimeForm();
}

void SelectCalibratedLamp1Click(const ApplicationEntries &entries, const FileDialogDef &openDialog)
{
    IrradianceEntry *irradiance = entries.irradiance;
    if (!irradiance)
        return;
    irradiance->LoadIrrad50Ini();
    const QString file = platform::OpenFileDialog(openDialog.title, {}, openDialog.filter);
    // An empty result (the dialog cancelled) keeps the current lamp file. The ini is still saved
    // and the grid still prepared, with UserSave told whether a file was chosen.
    if (!file.isEmpty())
        irradiance->SelectLampFile(file);
    const core::UserSave userSave(!file.isEmpty());
    irradiance->SaveIrrad50Ini();
    prepareLampGrid(*irradiance);
}

void ViewEditLampData1Click(const ApplicationEntries &entries)
{
    IrradianceEntry *irradiance = entries.irradiance;
    if (!irradiance)
        return;
    // The ini is loaded before the grid is prepared, so the grid shows the stored lamp file.
    irradiance->LoadIrrad50Ini();
    prepareLampGrid(*irradiance);
    irradiance->ShowLampForm();
}

void SelectFiberDiameter1Click(const ApplicationEntries &entries)
{
    if (entries.irradiance)
        entries.irradiance->RunFiberDialog();
}

void StartIntensityCalibration1Click(const ApplicationEntries &entries)
{
    if (entries.irradiance)
        entries.irradiance->StartIntCal();
}

void ChromaticityDiagram1Click(const ApplicationEntries &entries)
{
    if (!entries.irradiance)
        return;
    // A measurement is started if none runs, then the command waits 500 on platform::Delay before
    // hiding the main window.
    if (!measuring())
        core::StartStopbuttonClick(false);
    platform::Delay(500);
    hideMainWindow();
    entries.irradiance->StartIrradianceChart();
}

// --- other commands -------------------------------------------------------------------------------

void SaveParameters1Click(const ApplicationEntries &entries)
{
    if (entries.modes)
        entries.modes->ShowSaveParameters();
}

void Channel1Click(const ApplicationEntries &entries)
{
    // The active channels are chosen first; the concentration display is re-shown only while
    // chemometry is checked and the history entry exists.
    core::SelectActiveChannels();
    if (MainUi().checked(ui::ChemEnabled1) && entries.history)
        entries.history->ShowChemDisplay();
}

} // namespace mainwindow
