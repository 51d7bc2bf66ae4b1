#pragma once
// What the main window's commands call, show, set or read of the applications above it: one
// entry per application, implemented by that application and handed to the main window when it
// starts. An absent entry (nullptr) leaves the commands that need it doing nothing. What the core
// calls of the applications on every scan, and the start of a time series, are hooks
// (state/hooks.h), not entries.
#include "platform/dialogs.h"

#include <QColor>
#include <QGuiApplication>
#include <QPalette>
#include <QString>
#include <cstdint>
#include <optional>

namespace mainwindow {

// How a modal settings form closed: its modal result and the page in front at that moment.
struct FormOutcome {
    int result = platform::mrCancel;
    QString page;  // component name of the page, e.g. "TabSheetChart"
};

// History functions, process outputs, oxygen and chemometry.
class HistoryEntry {
public:
    virtual ~HistoryEntry() = default;

    // The History Channel Function Entry form, modal ("hcf.ini" loaded first, saved on OK).
    virtual void ShowHistoryFunctionEntry() = 0;
    // A saved history, colour or irradiance output file shown in the history window; the
    // history window's controls that such a file does not use are hidden first.
    virtual void HideHistoryDrawControls() = 0;
    virtual void LoadHistoryDataFile(const QString &fileName) = 0;
    // A multichannel history output file converted to "<name>.txt".
    virtual void ConvertHistoryDataFile(const QString &fileName) = 0;

    // The function-type radio group (RadioGroupFType) of the function entry form.
    virtual int FunctionTypeCount() = 0;
    virtual void SetFunctionTypeColumns(int columns) = 0;
    virtual void AddFunctionType(const QString &caption) = 0;
    virtual void DeleteFunctionType(int index) = 0;

    // Oxygen: the Oxygen Level window (oxdisp) and the Oxygen Settings form (OxForm).
    virtual void SetOxygenDisplayVisible(bool visible) = 0;
    virtual void ShowOxygenDisplay() = 0;  // laid out for the active channels
    virtual int OxygenLedControl() = 0;    // item index of "LED Control"; 1 or more: LED timing
    virtual void ResetOxygenLedTimer() = 0;
    virtual void ShowOxygenSettings() = 0; // modeless

    // Chemometry: the Concentration window (Chemdisp) and the Chemometry Settings form.
    virtual void SetConcentrationDisplayVisible(bool visible) = 0;
    virtual void ShowChemDisplay() = 0;        // laid out for the active channels
    virtual void ShowChemometrySettings() = 0; // modeless

    // Process-control outputs.
    virtual uint8_t GetDAQType() = 0;
    virtual void ResetProcessOutputs() = 0;        // digital outputs off, analog outputs 0 V
    virtual void ShowDigitalOutputSettings() = 0;  // modeless
    virtual void ShowAnalogOutputSettings() = 0;   // modeless

    // A device change: the oxygen and chemometry forms open show the channels now.
    virtual void ShowDevicesAnew() {}
};

// Absolute irradiance.
class IrradianceEntry {
public:
    virtual ~IrradianceEntry() = default;

    // The Irradiance Settings form (irrSettingsForm).
    virtual void EnableIrrTimeControls() = 0;
    virtual void PrepareIrradianceSettings() = 0;
    virtual void ShowSettingsPage(const QString &page) = 0;
    virtual void HideTimeSettingsButtons() = 0;  // btnSaveIrrTimeSettings, btnLoadIrrTimeSettings
    virtual bool ChannelLabelVisible(int channel) = 0;  // M_Label, S1_Label .. S7_Label
    virtual FormOutcome RunSettings() = 0;
    virtual void SaveAutoAdjustSettings() = 0;
    virtual void SaveIrrChartSettings() = 0;
    virtual void StartIrradianceChart() = 0;
    virtual bool StoreIrrTimeFunction() = 0;
    virtual void SaveIrrTimeSettings() = 0;
    // The time-series window's Info during an irradiance series (its caller read "irrtime62.ini"
    // and put the run's functions in place): the shown function on the time-series page, its
    // editing controls disabled, the form modeless.
    virtual void ShowIrrTimeInfo() {}

    // Services of the commands no control is bound to.
    virtual void ShowIrrTimeForm() = 0;
    virtual void LoadIrrad50Ini() = 0;
    virtual void SaveIrrad50Ini() = 0;
    virtual void LoadLampFile() = 0;
    // A lamp file chosen: it becomes LampFile with its table, or is refused leaving both.
    virtual void SelectLampFile(const QString &path) = 0;
    virtual void RunFiberDialog() = 0;
    virtual void StartIntCal() = 0;
    virtual bool OutputSelectionVisible() = 0;  // IrradSelectOutputForm
    virtual void ShowIrrOutputSelection() = 0;
    // The lamp data form (Lampform): Edit1, the grid StringGrid1, shown modeless.
    virtual void SetLampFileText(const QString &text) = 0;
    virtual void SetLampGridHeading(int column, const QString &heading) = 0;
    virtual void SetLampGridCurrentCell(int column, int row) = 0;
    virtual void ShowLampForm() = 0;

    // A device change: the calibration page's channel list shows the channels now.
    virtual void ShowDevicesAnew() {}
};

// Colour of objects.
class ColourEntry {
public:
    virtual ~ColourEntry() = default;

    // The Color of Object Settings form (cooform).
    virtual void EnableColorTimeControls() = 0;
    virtual void HideSettingsControls() = 0;  // gbDorvikColor, SaveCOOBtn, LoadCOOBtn
    virtual void ShowSettingsPage(const QString &page) = 0;
    virtual FormOutcome RunSettings() = 0;
    virtual void SaveColorChartSettings() = 0;
    virtual void StartChartbtnClick() = 0;  // starts the L*a*b* chart
    virtual bool StoreColorTimeFunction() = 0;
    virtual void SaveColorTimeSettings() = 0;
    virtual void LoadColorTimeSettings() = 0;
    // What the colour time series shows of the form: the selected function, its controls
    // disabled while a run measures, the page updated for the chosen parameter, and the form
    // itself (the display's Info: modeless, on top, on page "Time Series").
    virtual void ShowColorTimeFunction() = 0;
    virtual void DisableColorTimeControls() = 0;
    virtual void CooparamboxClick() = 0;
    virtual void ShowColorTimeInfo() = 0;
    // The form on screen, and hidden (the time-series window's Exit).
    virtual bool ColorFormVisible() { return false; }
    virtual void HideColorForm() {}
};

// The background of a disabled edit of the LIBS settings form: that of a field that takes no
// input.
inline QColor DisabledLibsEditColour()
{
    return QGuiApplication::palette().color(QPalette::Disabled, QPalette::Base);
}

// The LIBS settings form's controls as the main window fills and takes them: the numbers its edits
// show and, after OK, the values its check took (the first channel's delays); states of the check
// boxes, the hardware set-up's item index; a control whose enabled state is not given keeps it.
struct LibsSettingsForm {
    double leastDelay = 0;  // us, of the detectors present: the second hardware set-up names it
    double FixedIntDelay = 0;
    bool chkAutoSave = false;
    bool chkDisableGraph = false;
    int16_t NrOfMeasurements = 0;
    bool chkVariableIntDelay = false;
    double IntDelayFirst = 0;
    double IntDelayLast = 0;
    uint32_t TimeBetweenScans = 0;
    double PulseWidth = 0;
    int rdgHardwareSetup = 0;
    bool chkSingleScanonHWTrigger = false;
    double LaserDelay = 0;

    bool GroupBox2Enabled = true;
    std::optional<bool> intDelayRangeEnabled;  // Label5, Label6, edtIntDelayFirst, edtIntDelayLast
    bool timeBetweenEnabled = true;            // Label8, Label9, edtTimeBetween
    QColor edtTimeBetweenColor;
};

// Store-to-RAM, 3D display, LIBS, fibre-optic switch, voltage monitoring, save parameters.
class ModesEntry {
public:
    virtual ~ModesEntry() = default;

    // The Save Parameters dialog, modal; starts a periodic run on OK.
    virtual void ShowSaveParameters() = 0;

    // LIBS (frmKR4107LIBS).
    virtual void FillLibsSettings(const LibsSettingsForm &form) = 0;
    virtual int RunLibsSettings() = 0;  // modal result
    virtual LibsSettingsForm LibsSettings() = 0;  // the controls as the form closed
    virtual bool LibsCheckSettings() = 0;
    virtual void LibsPrepare() = 0;
    virtual void LibsGo() = 0;  // unchecks LIBS "&Enable" when the run does not end with OK

    // Modeless windows.
    virtual void ShowStoreToRam() = 0;
    // A store-to-RAM recording is on its way: started, neither received nor stopped.
    virtual bool StoreToRamRecording() { return false; }
    virtual void Show3DGraph() = 0;
    virtual void ShowVoltageAlarm() = 0;

    // Fibre-optic switch: its settings dialog (starts switching on OK, else unchecks the
    // menu item), and its chart window (FOSChartF) hidden.
    virtual void ShowFosSettings() = 0;
    virtual void HideFosChart() = 0;

    // A device change: the LIBS forms take up the instruments now present.
    virtual void ShowDevicesAnew() {}
};

// Wavelength calibration grid and the production forms.
class ServiceEntry {
public:
    virtual ~ServiceEntry() = default;

    // The wavelength calibration grid (Kalform), modeless, and its peak search.
    virtual void SetCalibrationCaption(const QString &caption) = 0;
    virtual void ShowCalibration() = 0;
    virtual void RunPeakSearch() = 0;
    // The detector test form, modal: its modal result.
    virtual int RunDetectorTest() = 0;
    virtual void ShowStraylightTest() = 0;  // modeless
    virtual void ShowTvdInfo() = 0;         // modeless
    // Expected spectral resolution (nm) of the instrument's optical bench.
    virtual int16_t GetExpectedFWHM(double &fiberFWHM, double &slitFWHM) = 0;

    // A device change: the wavelength calibration grid's channel list shows the channels now.
    virtual void ShowDevicesAnew() {}
};

// The entries the main window holds; each is nullptr until its application registers it.
struct ApplicationEntries {
    HistoryEntry *history = nullptr;
    IrradianceEntry *irradiance = nullptr;
    ColourEntry *colour = nullptr;
    ModesEntry *modes = nullptr;
    ServiceEntry *service = nullptr;
};

} // namespace mainwindow
