/*
 * Turns constant row tables for the main menu, the chart popup, the tool bar and the data panel
 * into MenuItemDef and ControlDef vectors. Each vector is built on the first call of its accessor
 * and kept in a function-local static. buildMenu keeps table order, marks an item as a submenu
 * when some row names it as parent, and marks it as a separator when its caption is "-".
 * buildControls splits the comma-separated handler text into a list. InitMainUi copies the
 * starting look of every element into MainUi() by name, adds further names that the core reads,
 * and fills one status bar per channel from StatusBarPanels.
 */
#include "mainwindow/window/mainmenu.h"

#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/windowmodel.h"

#include <QColor>
#include <QSet>

namespace mainwindow {

using namespace core;

namespace {

// Resource state flags of a row; no flag means visible, enabled and unchecked.
enum : unsigned { Hidden = 1, Checked = 2, Disabled = 4 };

// One resource row of a menu. parent is empty for a top-level item. flags is an OR of the bits
// above. handler is empty for rows that only open a submenu or draw a separator. Rows must list a
// parent before its items, because the table order is the menu order that buildMenu returns
// unchanged.
struct MenuRow {
    const char *parent;
    const char *name;
    const char *caption;
    unsigned flags;
    const char *handler;
};

// clang-format off
constexpr MenuRow kMainMenu[] = {
    {"", "File1", "&File", 0, ""},
    {"File1", "StartNewExperiment1", "Start &New Experiment", 0, "StartNewExperiment1Click"},
    {"File1", "Save1", "&Save", 0, ""},
    {"Save1", "Dark1", "&Dark", 0, "Dark1Click"},
    {"Save1", "Reference1", "&Reference", 0, "Reference1Click"},
    {"Save1", "PCS1", "&Background", Hidden, "PCS1Click"},
    {"Save1", "Experiment1", "&Experiment", 0, "Experiment1Click"},
    {"File1", "Load1", "&Load", 0, ""},
    {"Load1", "Dark2", "&Dark", 0, "Dark2Click"},
    {"Load1", "Reference2", "&Reference", 0, "Reference2Click"},
    {"Load1", "Experiment2", "&Experiment Name", 0, "Experiment2Click"},
    {"File1", "N3", "-", 0, ""},
    {"File1", "Print1", "&Print", 0, "Print1Click"},
    {"File1", "PrintBlackandWhite1", "&Black and White printer", 0, "PrintBlackandWhite1Click"},
    {"File1", "N4", "-", 0, ""},
    {"File1", "DisplaySavedGraph1", "&Display Saved Graph", 0, "DisplaySavedGraph1Click"},
    {"File1", "Display3DGraph1", "Display &3D Graph", Hidden, "Display3DGraph1Click"},
    {"File1", "ConvertGraph1", "&Convert Graph", 0, ""},
    {"ConvertGraph1", "IncludeHeader1", "&Include ASCII Header", Checked, "IncludeHeader1Click"},
    {"ConvertGraph1", "ToAscii1", "To &ASCII", 0, "ToAscii1Click"},
    {"ConvertGraph1", "oASCIIwithoutHEADER1", "To ASCII - without &Header", 0, "oASCIIwithoutHEADER1Click"},
    {"ConvertGraph1", "oASCIIEquidistance1", "To ASCII - &Equi distance", 0, "oASCIIEquidistance1Click"},
    {"ConvertGraph1", "N9", "-", 0, ""},
    {"ConvertGraph1", "ToJCAMP1", "To &J-CAMP", Hidden, "ToJCAMP1Click"},
    {"ConvertGraph1", "N10", "-", 0, ""},
    {"ConvertGraph1", "toExcel1", "To E&xcel", 0, "toExcel1Click"},
    {"File1", "SaveGraphtoRTF1", "Save Graph to .&RTF", 0, "SaveGraphtoRTF1Click"},
    {"File1", "N1", "-", 0, ""},
    {"File1", "Exit1", "&Exit", 0, "Exit1Click"},

    {"", "EditMenu", "&Edit", Hidden, ""},
    {"EditMenu", "EditnkFile1", "&Edit .NK File", 0, "EditnkFile1Click"},
    {"EditMenu", "ExpandCauchyFile1", "E&xpand Cauchy File", 0, "ExpandCauchyFile1Click"},
    {"EditMenu", "Importnewnktable1", "&Create New NK-table from .txt file", 0, "Importnewnktable1Click"},

    {"", "Setup1", "&Setup", 0, ""},
    {"Setup1", "Hardware1", "&Hardware", 0, "Hardware1Click"},
    {"Setup1", "QswitchandImageIntensifier1", "&Q-switch and Image Intensifier", 0, "QswitchandImageIntensifier1Click"},
    {"Setup1", "Muxhard", "&Multiplexer Hardware", 0, "MuxhardClick"},
    {"Setup1", "WavelengthCalibrationCoefficients1", "&Wavelength Calibration Coefficients", 0, "WavelengthCalibrationCoefficients1Click"},
    {"Setup1", "SmoothingandSpline1", "&Smoothing and Spline", 0, "SmoothingandSpline1Click"},
    {"Setup1", "Use16bitADCin14bitmode1", "&Use 16bit ADC in 14bit mode", Hidden, "Use16bitADCin14bitmode1Click"},
    {"Setup1", "N6", "-", 0, ""},
    {"Setup1", "CorrectforDynamicDark1", "&Correct for Dynamic Dark", 0, "CorrectforDynamicDark1Click"},
    {"Setup1", "SubtractSavedDark1", "Subtract Saved &Dark", 0, "SubtractSavedDark1Click"},
    {"Setup1", "N7", "-", 0, ""},
    {"Setup1", "Strobeenable1", "&Strobe enable (DO1)", 0, "Strobeenable1Click"},
    {"Setup1", "N1kHzenableDO21", "1 &kHz enable (DO2)", 0, "N1kHzenableDO21Click"},
    {"Setup1", "N8", "-", Hidden, ""},
    {"Setup1", "Options1", "&Options", Hidden, ""},
    {"Options1", "CheckonOverexposure1", "&Check on Saturation", 0, "CheckonOverexposure1Click"},
    {"Options1", "FullWidthHalfMax1", "&Full Width Half Max", 0, ""},
    {"FullWidthHalfMax1", "ShowAllFWHMandPeaks1", "Show All F&WHM and Peaks in Table", 0, "ShowAllFWHMandPeaks1Click"},
    {"FullWidthHalfMax1", "DisplayFWHMinGraphafterselection1", "D&isplay FWHM in Graph after selection", 0, "DisplayFWHMinGraphafterselection1Click"},
    {"Options1", "Integrals1", "&Integrals", 0, "Integrals1Click"},
    {"Options1", "SaveParameters1", "Auto&save Spectra Periodically", 0, "SaveParameters1Click"},
    {"Options1", "CorrectforDrift1", "Correct for &Drift", 0, ""},
    {"CorrectforDrift1", "byTrevaloINLINEUVVIS1", "by Trevalo-INLINE-UV/VIS", 0, "byTrevaloINLINEUVVIS1Click"},
    {"CorrectforDrift1", "bySpectrometerchannel1", "by Spectrometer Channel", 0, "bySpectrometerchannel1Click"},
    {"Options1", "AutomaticSaveDarkbyTTLshutter1", "&Automatic Save Dark by TTL shutter", 0, "AutomaticSaveDarkbyTTLshutter1Click"},
    {"Options1", "ExternalTriggerSetting1", "&External Trigger Setting", 0, "ExternalTriggerSetting1Click"},
    {"Options1", "AutoconfigureIntegrationtime1", "A&utoconfigure Integrationtime", 0, "AutoconfigureIntegrationtime1Click"},
    {"Options1", "Tile1", "Use Supplied Calibrated White &Tile", 0, "Tile1Click"},
    {"Options1", "SuppressSaveCommentsDialog1", "Suppress Save Comments Dialog", 0, "SuppressSaveCommentsDialog1Click"},
    {"Options1", "DisplayReflectanceMode1", "&View Reflectance instead of Transmittance", Hidden, "DisplayReflectanceMode1Click"},
    {"Options1", "RamanLaserWavelength1", "&Raman Laser Wavelength", 0, "RamanLaserWavelength1Click"},
    {"Options1", "UnselectPCScurve1", "Unselect PCS curve", Hidden, "UnselectPCScurve1Click"},
    {"Options1", "MeasureDensity1", "Measure Density", Hidden, "MeasureDensity1Click"},
    {"Options1", "UseNonLinearityCorrection1", "Use Non-Linearity Correction", 0, "UseNonLinearityCorrection1Click"},
    {"Options1", "StabilitySettings1", "Stabilit&y Settings", 0, "StabilitySettings1Click"},
    {"Options1", "DefineFunctionKeys1", "Define Function &Keys", 0, "DefineFunctionKeys1Click"},
    {"Options1", "BaselineCorrection1", "&Baseline Correction", 0, "BaselineCorrection1Click"},
    {"Options1", "VoltageAlarmMenu", "Battery Voltage Monitoring", Hidden, "VoltageAlarmMenuClick"},
    {"Options1", "EnableTemperatureCorrection1", "E&nable Temperature Correction", Hidden, "EnableTemperatureCorrection1Click"},
    {"Options1", "MergeChannelSettings1", "&Merge Channel Settings", Hidden, "MergeChannelSettings1Click"},
    {"Setup1", "AutoSaveParameters", "Auto&save Spectra Periodically", Hidden, "AutoSaveParametersClick"},

    {"", "View1", "&View", 0, ""},
    {"View1", "ScopeMode1", "&Scope Mode", 0, "ScopeMode1Click"},
    {"View1", "AbsorbanceMode1", "&Absorbance Mode", 0, "AbsorbanceMode1Click"},
    {"View1", "TransmittanceMode1", "&Transmittance Mode", 0, "TransmittanceMode1Click"},
    {"View1", "IrradianceMode1", "&Irradiance Mode", 0, "IrradianceMode1Click"},
    {"View1", "NormalizedCounts1", "&Normalized Counts", 0, "NormalizedCounts1Click"},
    {"View1", "N2", "-", 0, ""},
    {"View1", "Channel1", "&Channel", 0, "Channel1Click"},
    {"View1", "N5", "-", 0, ""},
    {"View1", "GraphicReset1", "Graphic &Reset", 0, "GraphicReset1Click"},
    {"View1", "AutoscaleYaxis1", "A&utoscale Y-axis", 0, "AutoscaleYaxis1Click"},
    {"View1", "LogaritmicScaleYaxis1", "Show &Logarithmic Scale at Y-axis", 0, "LogaritmicScaleYaxis1Click"},
    {"View1", "ChangeGraphScale1", "Change &Graph Scale", 0, "ChangeGraphScale1Click"},
    {"View1", "GotoPresetScale1", "Goto &Preset Scale", 0, "PrefsBtnClick"},
    {"View1", "DisplayWavelengthnmatXaxis1", "&Display Wavelength (nm) at X-axis", 0, "DisplayWavelengthnmatXaxis1Click"},
    {"View1", "InvertXAxis1", "Invert &X-Axis", 0, "InvertXAxis1Click"},
    {"View1", "EnableGrid1", "&Grid Enable", 0, "EnableGrid1Click"},
    {"View1", "ProgressBarEnable1", "Progress &Bar Enable", 0, "ProgressBarEnable1Click"},

    {"", "Application1", "&Application", Hidden, ""},
    {"Application1", "Thinlayermeasurement1", "&Start Thin Layer Measurement", Hidden, "Thinlayermeasurement1Click"},
    {"Application1", "ThinLayerSaveParameters1", "&Change Thin Layer Logfilename", Hidden, "ThinLayerSaveParameters1Click"},
    {"Application1", "SavePeakstoLofile1", "Save &Peaks to Logfile", Hidden, "SavePeakstoLofile1Click"},
    {"Application1", "History1", "&History", 0, ""},
    {"History1", "FunctionEntry1", "&Function Entry", 0, "FunctionEntry1Click"},
    {"History1", "StartMeasuring1", "&Start Measuring", Disabled, "StartMeasuring1Click"},
    {"History1", "DisplaySavedHistoryGraph1", "&Display Saved History Graph", 0, "DisplaySavedHistoryGraph1Click"},
    {"History1", "ConvertmultichannelHCFSync1", "&Convert Multichannel HCF Sync Output File", 0, "ConvertmultichannelHCFSync1Click"},
    {"Application1", "Calibration1", "Wavelength Calibration", 0, ""},
    {"Calibration1", "PerformNewCalibration1", "Perform &New Calibration", 0, "Calibration1Click"},
    {"Calibration1", "RestoreOriginalCalibration1", "Restore &Original Calibration", 0, "RestoreOriginalCalibration1Click"},
    {"Calibration1", "StoreCalibrationinEEPROM1", "&Store Calibration in EEPROM", 0, "StoreCalibrationinEEPROM1Click"},
    {"Calibration1", "ChangeIntercept1", "&Change Intercept", Hidden, "ChangeIntercept1Click"},
    {"Application1", "ColorAppli1", "Color &Measurement", 0, "ColorAppli1Click"},
    {"Application1", "ProcessControl1", "&Process Control", 0, ""},
    {"ProcessControl1", "PC_Enable1", "&Enable", 0, "PC_Enable1Click"},
    {"ProcessControl1", "DigitalOutputSettings1", "&Digital Output Settings", 0, "DigitalOutputSettings1Click"},
    {"ProcessControl1", "AnalogOutputSettings1", "&Analog Output Settings", 0, "AnalogOutputSettings1Click"},
    {"Application1", "AbsoluteIrradianceMeasurement1", "&Absolute Irradiance Measurement", 0, "AbsoluteIrradianceMeasurement1Click"},
    {"Application1", "Exceloutput", "Excel Output", 0, ""},
    {"Exceloutput", "ExcelEnable1", "Enable", 0, "ExcelEnable1Click"},
    {"Exceloutput", "Settings1", "Settings", 0, "Settings1Click"},
    {"Application1", "Oxygen1", "Oxygen", 0, ""},
    {"Oxygen1", "OxygenEnabled1", "Enable", 0, "OxygenEnabled1Click"},
    {"Oxygen1", "OxSettings", "Settings", 0, "OxSettingsClick"},
    {"Application1", "PeakTracer1", "Peak &Tracer", 0, "PeakTracer1Click"},
    {"Application1", "Chem1", "Chemometry", 0, ""},
    {"Chem1", "ChemEnabled1", "Enable", 0, "ChemEnabled1Click"},
    {"Chem1", "ChemSettings", "Settings", 0, "ChemSettingsClick"},
    {"Application1", "LaserInducedBreakdownSpectroscopy1", "&Laser Induced Breakdown Spectroscopy", Hidden, ""},
    {"LaserInducedBreakdownSpectroscopy1", "KR4107LibsEnable1", "&Enable", 0, "KR4107LibsEnable1Click"},
    {"LaserInducedBreakdownSpectroscopy1", "Settings2", "&Settings", 0, "Settings2Click"},
    {"Application1", "StoreToRamMenu", "Store To &Ram", Hidden, "StoreToRamMenuClick"},

    {"", "Help1", "&Help", 0, ""},
    {"Help1", "Contents1", "&Contents", 0, "Help1Click"},
    {"Help1", "VBScriptHelp", "&VBScript", Hidden, "VBScriptHelpClick"},
    {"Help1", "About1", "&About", 0, "About1Click"},

    {"", "TorvadinInfo1", "&TvdInfo", Hidden, "TorvadinInfo1Click"},
    {"", "LoadTvd1", "&LoadTvd", Hidden, "LoadTvd1Click"},
    {"", "ShowAllFWHM1", "Show All F&WHM", Hidden, "ShowAllFWHM1Click"},
    {"", "DetectorTest1", "&Detector Test", Hidden, "DetectorTest1Click"},
    {"", "StraylightTest1", "S&traylight Test", Hidden, "StraylightTest1Click"},
    {"", "SVRSettings1", "SV&R-Settings", Hidden, "SVRSettings1Click"},
    {"", "loadlit", "Load .l&it", Hidden, ""},
    {"loadlit", "Cal1", "&Cal", 0, "Cal1Click"},
    {"loadlit", "Neon1", "&Neon", 0, "Neon1Click"},
    {"loadlit", "Cadmium1", "&Cadmium", 0, "Cadmium1Click"},
    {"loadlit", "Zinc1", "&Zinc", 0, "Zinc1Click"},
    {"loadlit", "ArgonNIR1", "&Argon - NIR", 0, "ArgonNIR1Click"},
    {"", "DisplayFWHM1", "Displa&y FWHM", Hidden, "DisplayFWHM1Click"},
};

// Captions that the popup menu's opener changes (saved graphs) are set by it; these are the
// resource ones.
constexpr MenuRow kChartPopup[] = {
    {"", "mDeActivate", "&DeActivate", 0, "mDeActivateClick"},
    {"", "mChangeColor", "&Line Properties", 0, "mChangeColorClick"},
    {"", "SaveSpectrum1", "Save Spectru&m", 0, "SaveSpectrum1Click"},
    {"", "ShowInfo1", "&Show Info", 0, "ShowInfo1Click"},
};
// clang-format on

std::vector<MenuItemDef> buildMenu(const MenuRow *begin, const MenuRow *end)
{
    // Items come out in exactly the table order; nothing here sorts or checks that order.
    std::vector<MenuItemDef> items;
    // The first pass collects every parent name before any item is built. This is needed because a
    // submenu's own row comes before the rows of its items. For example, "Save1" is marked a
    // submenu only because "Dark1" names it as parent further down.
    QSet<QString> parents;
    for (const MenuRow *r = begin; r != end; ++r)
        parents.insert(QString::fromLatin1(r->parent));
    for (const MenuRow *r = begin; r != end; ++r) {
        MenuItemDef d;
        d.name = QString::fromLatin1(r->name);
        d.parent = QString::fromLatin1(r->parent);
        d.caption = QString::fromLatin1(r->caption);
        // Each flag bit is read on its own. For example, Hidden | Disabled (5) gives visible false
        // and enabled false, while 0 leaves the item visible, enabled and unchecked.
        d.visible = !(r->flags & Hidden);
        d.enabled = !(r->flags & Disabled);
        // The masked value is 2 or 0, and it converts to true or false. Only the "IncludeHeader1"
        // row starts checked.
        d.checked = r->flags & Checked;
        d.handler = QString::fromLatin1(r->handler);
        // Only a caption of exactly "-" is a separator, such as the rows "N3" and "N4". A caption
        // like "-x" stays an ordinary item.
        d.separator = d.caption == QLatin1String("-");
        // shortcut and radioGroup are not set from the rows, so every item keeps an empty shortcut
        // and radioGroup 0.
        d.submenu = parents.contains(d.name);
        items.push_back(std::move(d));
    }
    return items;
}

// One row of the tool bar or data panel. group becomes radioGroup, where 0 means no group. width
// is in pixels, where 0 means the default size. flags uses the same bits as the menu rows. caption
// and hint are read as UTF-8, while name and handlers are read as Latin-1.
struct ControlRow {
    const char *name;
    ControlKind kind;
    const char *caption;  // UTF-8
    const char *hint;
    unsigned flags;
    int group;
    int width;
    const char *handlers;  // comma-separated
};

using K = ControlKind;

// The separators' places are those of the buttons they are shown and hidden with.
// clang-format off
constexpr ControlRow kToolBar[] = {
    {"StartStopbutton", K::SpeedButton, "Start", "Start measuring", 0, 0, 0, "StartStopbuttonClick"},
    {"ToolButton4", K::Separator, "", "", 0, 0, 0, ""},
    {"refbtn", K::ToolButton, "", "Save Reference", Disabled, 0, 0, "refbtnClick"},
    {"btnSubtractDark", K::ToolButton, "", "Subtract Saved Dark", Hidden | Disabled, 0, 0, "btnSubtractDarkClick"},
    {"darkbtn", K::ToolButton, "", "Save Dark", Disabled, 0, 0, "darkbtnClick"},
    {"btnBackground", K::ToolButton, "", "Save Background", Disabled, 0, 0, "btnBackgroundClick"},
    {"ToolButton6", K::Separator, "", "", 0, 0, 0, ""},
    {"SaveBtn", K::ToolButton, "", "Save Experiment", 0, 0, 0, "SaveBtnClick"},
    {"printbtn", K::ToolButton, "", "Print", 0, 0, 0, "printbtnClick"},
    {"ToolButton7", K::Separator, "", "", 0, 0, 0, ""},
    {"Chanbtn", K::ToolButton, "", "Channel", 0, 0, 0, "ChanbtnClick"},
    {"ToolButton2", K::Separator, "", "", 0, 0, 0, ""},
    {"Scopebutton", K::CheckButton, "", "Scope Mode", 0, 1, 0, "ScopebuttonClick"},
    {"Absbutton", K::CheckButton, "", "Absorbance Mode", 0, 1, 0, "AbsbuttonClick"},
    {"btnReflec", K::CheckButton, "", "Reflectance Mode", Hidden, 1, 0, "btnReflecClick"},
    {"Transbutton", K::CheckButton, "", "Transmittance Mode", 0, 1, 0, "TransbuttonClick"},
    {"Irrbutton", K::CheckButton, "", "Irradiance Mode", 0, 1, 0, "IrrbuttonClick"},
    {"ToolButton8", K::Separator, "", "", 0, 0, 0, ""},
    {"autoscaleYbtn", K::ToolButton, "", "Autoscale Y-Axis", 0, 0, 0, "autoscaleYbtnClick"},
    {"ChangeScaleBtn", K::ToolButton, "", "Change Graph Scale", 0, 0, 0, "ChangeScaleBtnClick"},
    {"grresetbtn", K::ToolButton, "", "Graphic Reset", 0, 0, 0, "grresetbtnClick"},
    {"PrefsBtn", K::ToolButton, "", "Goto Preset Scale", 0, 0, 0, "PrefsBtnClick"},
    {"ToolButton1", K::Separator, "", "", Hidden, 0, 0, ""},
    {"ACButton", K::CheckButton, "", "Autoconfigure Integrationtime ", Hidden, 0, 0, "ACButtonClick"},
    {"ToolButton5", K::Separator, "", "", 0, 0, 0, ""},
    {"cronoffbtn", K::CheckButton, "", "Show Cursor On/Off", 0, 0, 0, "cronoffbtnClick"},
    {"crdleft", K::ToolButton, "", "", Hidden, 0, 0, "crdleftMouseDown"},
    {"crleft", K::ToolButton, "", "", Hidden, 0, 0, "crleftMouseDown"},
    {"crright", K::ToolButton, "", "", Hidden, 0, 0, "crrightMouseDown"},
    {"crdright", K::ToolButton, "", "", Hidden, 0, 0, "crdrightMouseDown"},
    {"ToolButton3", K::Separator, "", "", Hidden, 0, 0, ""},
    {"hcfbtn", K::ToolButton, "", "History Channel Functions", Hidden, 0, 0, "hcfbtnClick"},
    {"chartbtn", K::ToolButton, "", "Color Charts", Hidden, 0, 0, "chartbtnClick"},
    {"colorhistbtn", K::ToolButton, "", "Color versus Time", Hidden, 0, 0, "colorhistbtnClick"},
    {"ToolButton9", K::Separator, "", "", Hidden, 0, 0, ""},
    {"appendbtn", K::SpeedButton, "", "", Hidden, 0, 85, "appendbtnClick"},
};

// Each Edit row lists two handlers: its exit handler first, then its key handler. buildControls
// splits that text into a two-entry list in the same order.
constexpr ControlRow kDataPanel[] = {
    {"Label1", K::Label, "Integration time [ms]:", "", 0, 0, 0, ""},
    {"EditIntTime", K::Edit, "", "", 0, 0, 0, "EditIntTimeExit,EditIntTimeKeyDown"},
    {"Label2", K::Label, "Average:", "", 0, 0, 0, ""},
    {"editAverage", K::Edit, "", "", 0, 0, 0, "editAverageExit,editAverageKeyDown"},
    {"chkAll", K::CheckBox, "to All", "If checked, Inttime and Average setting at the left apllies to all spectrometers", Hidden, 0, 0, "chkAllClick"},
    {"btnDCP", K::Button, "...", "Set Integration time and Average per spectrometers", Hidden, 0, 0, "btnDCPClick"},
    {"Label3", K::Label, " Wavelength [nm]:", "", 0, 0, 0, ""},
    {"EditWav", K::Edit, "", "", 0, 0, 0, "EditWavExit,EditWavKeyPress"},
    {"lblDelayS1", K::Label, "Integration Delay [\xC2\xB5s]:", "", Hidden, 0, 0, ""},
    {"chkDelay", K::CheckBox, "chkDelay", "", Hidden, 0, 0, "chkDelayClick"},
    {"edtDelayMain", K::Edit, "", "", Hidden, 0, 0, "edtDelayMainExit,edtDelayMainKeyDown"},
    {"tosavelabel", K::Label, "", "", 0, 0, 0, ""},
    {"ETInfo", K::Label, "", "", 0, 0, 0, ""},
};
// clang-format on

std::vector<ControlDef> buildControls(const ControlRow *begin, const ControlRow *end)
{
    // One ControlDef per row, in table order, which is left to right on screen.
    std::vector<ControlDef> controls;
    for (const ControlRow *r = begin; r != end; ++r) {
        ControlDef d;
        d.name = QString::fromLatin1(r->name);
        d.kind = r->kind;
        // caption and hint are decoded as UTF-8, so the multi-byte escape in the "lblDelayS1"
        // caption becomes one character. Decoding it as Latin-1 would give two wrong characters.
        d.caption = QString::fromUtf8(r->caption);
        d.hint = QString::fromUtf8(r->hint);
        d.visible = !(r->flags & Hidden);
        d.enabled = !(r->flags & Disabled);
        d.checked = r->flags & Checked;
        d.radioGroup = r->group;
        d.width = r->width;
        // SkipEmptyParts makes a row with an empty handler string, such as a separator or label,
        // give an empty list rather than a list with one empty name. For example,
        // "EditWavExit,EditWavKeyPress" gives two entries.
        d.handlers = QString::fromLatin1(r->handlers).split(QLatin1Char(','), Qt::SkipEmptyParts);
        controls.push_back(std::move(d));
    }
    return controls;
}

// Only visibility, enablement, check state and caption go into the model. Parent, handler,
// separator and submenu stay in the MenuItemDef. Separator rows are defined too, under their names
// such as "N1", so the core can show or hide them.
void defineMenu(WindowModel &model, const std::vector<MenuItemDef> &items)
{
    for (const MenuItemDef &d : items) {
        UiElement e;
        e.visible = d.visible;
        e.enabled = d.enabled;
        e.checked = d.checked;
        e.caption = d.caption;
        model.define(d.name, e);
    }
}

// As with menu items, only the four shared states reach the model. kind, hint, radioGroup, width
// and handlers stay with the ControlDef, which is what the window builds its widgets from.
void defineControls(WindowModel &model, const std::vector<ControlDef> &controls)
{
    for (const ControlDef &d : controls) {
        UiElement e;
        e.visible = d.visible;
        e.enabled = d.enabled;
        e.checked = d.checked;
        e.caption = d.caption;
        model.define(d.name, e);
    }
}

} // namespace

// The static is initialised once, on the first call, and C++ guarantees that initialisation
// happens once even across threads. Every call returns a reference to the same vector, valid until
// the program ends.
const std::vector<MenuItemDef> &MainMenuTree()
{
    static const std::vector<MenuItemDef> items = buildMenu(std::begin(kMainMenu), std::end(kMainMenu));
    return items;
}

// Built once like the main menu. Its four rows are all top level, so none is a submenu.
const std::vector<MenuItemDef> &ChartPopupMenuTree()
{
    static const std::vector<MenuItemDef> items = buildMenu(std::begin(kChartPopup), std::end(kChartPopup));
    return items;
}

// Built once on first call. Separators are kept as rows so their shown and hidden state can follow
// the buttons beside them.
const std::vector<ControlDef> &ToolBarControls()
{
    static const std::vector<ControlDef> controls = buildControls(std::begin(kToolBar), std::end(kToolBar));
    return controls;
}

// Built once on first call, like the tool bar list.
const std::vector<ControlDef> &DataPanelControls()
{
    static const std::vector<ControlDef> controls = buildControls(std::begin(kDataPanel), std::end(kDataPanel));
    return controls;
}

// Returns the eleven panels of one channel's status bar in order, each with its starting text and
// width. Channel 0 is named "Master" and channel n is named "Slave" followed by n. The filename
// number is channel + 1, zero-padded to five digits: channel 2 gives "Filename: TOP00003.ROH".
// Only channel 0's temperature text ends in a space. InitMainUi reads exactly StatusPanelCount
// entries, so this list must keep at least that many.
std::vector<StatusPanelDef> StatusBarPanels(int channel)
{
    const QString name = channel == 0 ? QStringLiteral("Master") : QStringLiteral("Slave%1").arg(channel);
    // Numbers with the decimal separator of every number text.
    return {
        {name, 80},
        {QStringLiteral("Filename: TOP%1.ROH").arg(channel + 1, 5, 10, QLatin1Char('0')), 150},
        {QStringLiteral("Amplitude: ") + kit::FixedText(0.0, 2), 110},
        {QStringLiteral("Smoothing: 0"), 80},
        {QStringLiteral("Spline: OFF"), 70},
        {QStringLiteral("FWHM"), 80},
        {QStringLiteral("Inttime"), 100},
        {QStringLiteral("Averages"), 50},
        {QStringLiteral("NrOfScans"), 100},
        {QStringLiteral("Pending"), 50},
        {QStringLiteral("T = ") + kit::FixedText(-20.0, 1) + (channel == 0 ? QStringLiteral(" C ") : QStringLiteral(" C")), 50},
    };
}

// Defines the menus, the popup, the tool bar and the data panel, in that order. It then sets the
// Start/Stop colour, adds the elements that are not in the tables, and fills the status bars. Each
// define replaces whatever was held under that name, so calling this again resets those elements
// to their starting state.
void InitMainUi()
{
    WindowModel &model = MainUi();
    defineMenu(model, MainMenuTree());
    defineMenu(model, ChartPopupMenuTree());
    defineControls(model, ToolBarControls());
    defineControls(model, DataPanelControls());

    // The Start/Stop caption is the measuring state; its font colour is clGreen while idle.
    model.setColor(QStringLiteral("StartStopbutton"), QColor(0, 128, 0));

    // The gauge is not in any table but is kept in the model, starting hidden.
    UiElement gauge;
    gauge.visible = false;
    model.define(QStringLiteral("Gauge1"), gauge);

    // The window itself, the chart's grids and the elements of other windows that the core keeps.
    for (const char *name : {"Form1", "Chart1.LeftAxis.Grid", "Chart1.BottomAxis.Grid", "AutoSaveForm.Label2",
                             "irrSettingsForm.edtInttime", "irrSettingsForm.edtAverage",
                             "irrSettingsForm.btnACcal", "irrchartF.edtInttime", "irrchartF.edtAverage",
                             "irrchartF.btnACcal", "LADForm.rdgChannel"})
        model.define(QString::fromLatin1(name), UiElement{});
    // Adds "AutoSaveForm.Label11" through "AutoSaveForm.Label17", seven elements with a default
    // UiElement, alongside "AutoSaveForm.Label2" defined above.
    for (int label = 11; label <= 17; ++label)
        model.define(QStringLiteral("AutoSaveForm.Label%1").arg(label), UiElement{});

    // One status bar per channel up to MaxChannels. Only channel 0's bar starts visible.
    for (int ch = 0; ch < MaxChannels; ++ch) {
        const QString bar = StatusBarName(ch);
        UiElement e;
        e.visible = ch == 0;
        model.define(bar, e);
        const std::vector<StatusPanelDef> panels = StatusBarPanels(ch);
        // Each panel's text and width is set by index. panels must hold at least StatusPanelCount
        // entries; StatusBarPanels returns exactly eleven, the same as StatusPanelCount.
        for (int p = 0; p < StatusPanelCount; ++p) {
            model.setPanelText(bar, p, panels[p].text);
            model.setPanelWidth(bar, p, panels[p].width);
        }
    }
}

} // namespace mainwindow
