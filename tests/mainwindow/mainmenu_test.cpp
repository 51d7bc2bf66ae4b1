/*
 * Checks the main menu's static definition and the window model the program starts from.
 * MainMenuTree, ChartPopupMenuTree and the toolbar and data-panel control lists are read as plain
 * tables. Captions, parents, flags and handler names are compared item by item, and the structure
 * is checked: a parent precedes its children, and every name is used once across all four lists.
 * InitMainUi is then run over a window model the fixture resets before and after each test. The
 * resulting visibility, captions, colours and status-bar panels are read back by name, once with a
 * comma as the decimal separator.
 */
#include "device_fixture.h"
#include "mainwindow/window/mainmenu.h"
#include "state/kit/formatsettings.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QSet>
#include <gtest/gtest.h>

namespace mainmenu_test {

using namespace core;
using namespace mainwindow;

// Linear search of the main tree only, not the chart popup. It returns a pointer into the tree
// that MainMenuTree returns by reference, or null when no item has that name.
const MenuItemDef *findItem(const QString &name)
{
    for (const MenuItemDef &d : MainMenuTree())
        if (d.name == name)
            return &d;
    return nullptr;
}

// Resets the shared window model both before and after each test, so one test's captions, marks or
// visibility never carry into the next.
class MainMenu : public ::testing::Test {
protected:
    void SetUp() override { testsupport::ResetWindowModel(); }
    void TearDown() override { testsupport::ResetWindowModel(); }
};

TEST_F(MainMenu, ItemsHaveTheirCaptionsPlacesAndResourceState)
{
    // One expected item: its parent ("" for a top-level entry of the bar), its caption with the
    // '&' mnemonic marker, and the visible and checked flags it is defined with.
    struct Row {
        const char *name, *parent, *caption;
        bool visible, checked;
    };
    // Every menu of the bar, every item the window configuration or the run-state reset touches
    // by name, and the checked one.
    const Row rows[] = {
        {"File1", "", "&File", true, false},
        {"EditMenu", "", "&Edit", false, false},
        {"Setup1", "", "&Setup", true, false},
        {"View1", "", "&View", true, false},
        {"Application1", "", "&Application", false, false},
        {"Help1", "", "&Help", true, false},
        {"TorvadinInfo1", "", "&TvdInfo", false, false},
        {"LoadTvd1", "", "&LoadTvd", false, false},
        {"ShowAllFWHM1", "", "Show All F&WHM", false, false},
        {"DetectorTest1", "", "&Detector Test", false, false},
        {"StraylightTest1", "", "S&traylight Test", false, false},
        {"SVRSettings1", "", "SV&R-Settings", false, false},
        {"loadlit", "", "Load .l&it", false, false},
        {"DisplayFWHM1", "", "Displa&y FWHM", false, false},
        {"IncludeHeader1", "ConvertGraph1", "&Include ASCII Header", true, true},
        {"oASCIIwithoutHEADER1", "ConvertGraph1", "To ASCII - without &Header", true, false},
        {"ToJCAMP1", "ConvertGraph1", "To &J-CAMP", false, false},
        {"toExcel1", "ConvertGraph1", "To E&xcel", true, false},
        {"PrintBlackandWhite1", "File1", "&Black and White printer", true, false},
        {"Display3DGraph1", "File1", "Display &3D Graph", false, false},
        {"PCS1", "Save1", "&Background", false, false},
        {"Hardware1", "Setup1", "&Hardware", true, false},
        {"QswitchandImageIntensifier1", "Setup1", "&Q-switch and Image Intensifier", true, false},
        {"Muxhard", "Setup1", "&Multiplexer Hardware", true, false},
        {"WavelengthCalibrationCoefficients1", "Setup1", "&Wavelength Calibration Coefficients", true, false},
        {"Use16bitADCin14bitmode1", "Setup1", "&Use 16bit ADC in 14bit mode", false, false},
        {"CorrectforDynamicDark1", "Setup1", "&Correct for Dynamic Dark", true, false},
        {"Strobeenable1", "Setup1", "&Strobe enable (DO1)", true, false},
        {"N1kHzenableDO21", "Setup1", "1 &kHz enable (DO2)", true, false},
        {"N8", "Setup1", "-", false, false},
        {"Options1", "Setup1", "&Options", false, false},
        {"SaveParameters1", "Options1", "Auto&save Spectra Periodically", true, false},
        {"CorrectforDrift1", "Options1", "Correct for &Drift", true, false},
        {"byTrevaloINLINEUVVIS1", "CorrectforDrift1", "by Trevalo-INLINE-UV/VIS", true, false},
        {"bySpectrometerchannel1", "CorrectforDrift1", "by Spectrometer Channel", true, false},
        {"ShowAllFWHMandPeaks1", "FullWidthHalfMax1", "Show All F&WHM and Peaks in Table", true, false},
        {"AutomaticSaveDarkbyTTLshutter1", "Options1", "&Automatic Save Dark by TTL shutter", true, false},
        {"ExternalTriggerSetting1", "Options1", "&External Trigger Setting", true, false},
        {"Tile1", "Options1", "Use Supplied Calibrated White &Tile", true, false},
        {"SuppressSaveCommentsDialog1", "Options1", "Suppress Save Comments Dialog", true, false},
        {"DisplayReflectanceMode1", "Options1", "&View Reflectance instead of Transmittance", false, false},
        {"RamanLaserWavelength1", "Options1", "&Raman Laser Wavelength", true, false},
        {"UnselectPCScurve1", "Options1", "Unselect PCS curve", false, false},
        {"MeasureDensity1", "Options1", "Measure Density", false, false},
        {"UseNonLinearityCorrection1", "Options1", "Use Non-Linearity Correction", true, false},
        {"StabilitySettings1", "Options1", "Stabilit&y Settings", true, false},
        {"DefineFunctionKeys1", "Options1", "Define Function &Keys", true, false},
        {"BaselineCorrection1", "Options1", "&Baseline Correction", true, false},
        {"VoltageAlarmMenu", "Options1", "Battery Voltage Monitoring", false, false},
        {"EnableTemperatureCorrection1", "Options1", "E&nable Temperature Correction", false, false},
        {"MergeChannelSettings1", "Options1", "&Merge Channel Settings", false, false},
        {"AutoSaveParameters", "Setup1", "Auto&save Spectra Periodically", false, false},
        {"TransmittanceMode1", "View1", "&Transmittance Mode", true, false},
        {"NormalizedCounts1", "View1", "&Normalized Counts", true, false},
        {"Channel1", "View1", "&Channel", true, false},
        {"N5", "View1", "-", true, false},
        {"LogaritmicScaleYaxis1", "View1", "Show &Logarithmic Scale at Y-axis", true, false},
        {"DisplayWavelengthnmatXaxis1", "View1", "&Display Wavelength (nm) at X-axis", true, false},
        {"InvertXAxis1", "View1", "Invert &X-Axis", true, false},
        {"EnableGrid1", "View1", "&Grid Enable", true, false},
        {"ProgressBarEnable1", "View1", "Progress &Bar Enable", true, false},
        {"SavePeakstoLofile1", "Application1", "Save &Peaks to Logfile", false, false},
        {"ConvertmultichannelHCFSync1", "History1", "&Convert Multichannel HCF Sync Output File", true, false},
        {"StoreCalibrationinEEPROM1", "Calibration1", "&Store Calibration in EEPROM", true, false},
        {"ChangeIntercept1", "Calibration1", "&Change Intercept", false, false},
        {"ColorAppli1", "Application1", "Color &Measurement", true, false},
        {"ProcessControl1", "Application1", "&Process Control", true, false},
        {"PC_Enable1", "ProcessControl1", "&Enable", true, false},
        {"AbsoluteIrradianceMeasurement1", "Application1", "&Absolute Irradiance Measurement", true, false},
        {"Exceloutput", "Application1", "Excel Output", true, false},
        {"ExcelEnable1", "Exceloutput", "Enable", true, false},
        {"Oxygen1", "Application1", "Oxygen", true, false},
        {"OxygenEnabled1", "Oxygen1", "Enable", true, false},
        {"Chem1", "Application1", "Chemometry", true, false},
        {"ChemEnabled1", "Chem1", "Enable", true, false},
        {"PeakTracer1", "Application1", "Peak &Tracer", true, false},
        {"LaserInducedBreakdownSpectroscopy1", "Application1", "&Laser Induced Breakdown Spectroscopy", false, false},
        {"KR4107LibsEnable1", "LaserInducedBreakdownSpectroscopy1", "&Enable", true, false},
        {"StoreToRamMenu", "Application1", "Store To &Ram", false, false},
        {"VBScriptHelp", "Help1", "&VBScript", false, false},
        {"ArgonNIR1", "loadlit", "&Argon - NIR", true, false},
    };
    // SCOPED_TRACE tags every failure with the row's name. ASSERT_NE ends the whole test at the
    // first name not found, since the field checks after it need the item.
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        const MenuItemDef *d = findItem(QString::fromLatin1(r.name));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->parent, QString::fromLatin1(r.parent));
        EXPECT_EQ(d->caption, QString::fromLatin1(r.caption));
        EXPECT_EQ(d->visible, r.visible);
        EXPECT_EQ(d->checked, r.checked);
    }
    // Each bool adds as 0 or 1. IncludeHeader1 is the only checked row above, so a total of
    // exactly one proves no other item anywhere in the tree starts checked.
    int checked = 0;
    for (const MenuItemDef &d : MainMenuTree())
        checked += d.checked;
    EXPECT_EQ(checked, 1);

    // A few items whose handler is not named after themselves, and the one disabled item.
    EXPECT_EQ(findItem("GotoPresetScale1")->handler, "PrefsBtnClick");
    EXPECT_EQ(findItem("PerformNewCalibration1")->handler, "Calibration1Click");
    EXPECT_EQ(findItem("Contents1")->handler, "Help1Click");
    EXPECT_FALSE(findItem("StartMeasuring1")->enabled);
}

TEST_F(MainMenu, TreesAreWellFormedAndNamesUniqueAcrossTheWindow)
{
    // A single name set is shared by both menu trees and both control lists, so a name repeated in
    // any two of them fails, not only a name repeated within one list.
    QSet<QString> names;
    auto addName = [&](const QString &name) {
        EXPECT_FALSE(names.contains(name)) << name.toStdString();
        names.insert(name);
    };
    for (const auto *tree : {&MainMenuTree(), &ChartPopupMenuTree()}) {
        // Cleared for each tree, so a parent must appear earlier within the same tree, never only
        // in the other one.
        QSet<QString> before;
        for (const MenuItemDef &d : *tree) {
            SCOPED_TRACE(d.name.toStdString());
            addName(d.name);
            if (!d.parent.isEmpty()) {
                EXPECT_TRUE(before.contains(d.parent)) << "parent must come first";
            }
            before.insert(d.name);
            // An item is a separator exactly when its caption is "-". Separators and submenus
            // carry no handler and are never both at once. Every other item names a handler ending
            // in "Click".
            EXPECT_EQ(d.separator, d.caption == "-");
            if (d.separator || d.submenu) {
                EXPECT_TRUE(d.handler.isEmpty());
                EXPECT_FALSE(d.separator && d.submenu);
            } else {
                EXPECT_TRUE(d.handler.endsWith("Click"));
            }
        }
    }
    for (const auto *controls : {&ToolBarControls(), &DataPanelControls()})
        for (const ControlDef &d : *controls) {
            SCOPED_TRACE(d.name.toStdString());
            addName(d.name);
            // Separators and labels carry no handler; every other control kind must carry at least
            // one.
            const bool passive = d.kind == ControlKind::Separator || d.kind == ControlKind::Label;
            EXPECT_EQ(d.handlers.isEmpty(), passive);
        }
    // Spot checks: the submenu flag is set on a menu with children and cleared on a plain command,
    // and the chart popup holds exactly four entries.
    EXPECT_TRUE(findItem("Options1")->submenu);
    EXPECT_FALSE(findItem("Exit1")->submenu);
    EXPECT_EQ(ChartPopupMenuTree().size(), 4u);
}

TEST_F(MainMenu, InitMainUiLaysDownTheStartingWindow)
{
    // Both elements are changed before InitMainUi, so the checks below show that it lays them down
    // afresh: Display3DGraph1 is hidden again and the button reads "Start" again.
    MainUi().setVisible("Display3DGraph1", true);
    MainUi().setCaption("StartStopbutton", "Stop");
    InitMainUi();
    WindowModel &ui = MainUi();

    // Everything the window configuration, the run-state reset, detection and the
    // start/stop command address by name exists.
    const char *touched[] = {
        "QswitchandImageIntensifier1", "oASCIIwithoutHEADER1", "bySpectrometerchannel1", "Muxhard",
        "LaserInducedBreakdownSpectroscopy1", "VoltageAlarmMenu", "StoreToRamMenu", "Display3DGraph1",
        "CorrectforDynamicDark1", "chkAll", "btnDCP", "EditIntTime", "editAverage", "Hardware1",
        "AutomaticSaveDarkbyTTLshutter1", "ExternalTriggerSetting1", "Strobeenable1", "CorrectforDrift1",
        "byTrevaloINLINEUVVIS1", "StoreCalibrationinEEPROM1", "UseNonLinearityCorrection1", "Tile1",
        "ToolButton1", "ACButton", "WavelengthCalibrationCoefficients1", "ToJCAMP1", "Options1",
        "Application1", "VBScriptHelp", "hcfbtn", "ToolButton3", "chartbtn", "colorhistbtn", "ToolButton9",
        "ColorAppli1", "ProcessControl1", "AbsoluteIrradianceMeasurement1", "Exceloutput", "Oxygen1",
        "Chem1", "toExcel1", "PeakTracer1", "ChangeIntercept1", "ConvertmultichannelHCFSync1",
        "MeasureDensity1", "btnBackground", "UnselectPCScurve1", "DefineFunctionKeys1",
        "LogaritmicScaleYaxis1", "StabilitySettings1", "BaselineCorrection1", "RamanLaserWavelength1",
        "btnSubtractDark", "DisplayWavelengthnmatXaxis1", "InvertXAxis1", "NormalizedCounts1",
        "DisplayReflectanceMode1", "Transbutton", "btnReflec", "TransmittanceMode1", "Gauge1", "Label3",
        "N1kHzenableDO21", "SaveParameters1", "PrintBlackandWhite1", "SavePeakstoLofile1", "Channel1",
        "ToolButton2", "Chanbtn", "N5", "MergeChannelSettings1", "Use16bitADCin14bitmode1",
        "StartStopbutton", "EditWav", "cronoffbtn", "refbtn", "darkbtn", "StartMeasuring1",
    };
    // contains only looks the element up; the unknown-name test below shows that contains, unlike
    // reading or writing, reports nothing.
    for (const char *name : touched)
        EXPECT_TRUE(ui.contains(name)) << name;

    EXPECT_FALSE(ui.visible("Display3DGraph1"));
    EXPECT_TRUE(ui.checked("IncludeHeader1"));
    EXPECT_EQ(ui.caption("StartStopbutton"), "Start");
    // The start/stop button's starting colour is the green (0, 128, 0) next to its "Start"
    // caption.
    EXPECT_EQ(ui.element("StartStopbutton").color, QColor(0, 128, 0));
    EXPECT_FALSE(ui.enabled("refbtn"));
    EXPECT_FALSE(ui.visible("btnSubtractDark"));
    EXPECT_FALSE(ui.enabled("btnSubtractDark"));
    EXPECT_FALSE(ui.visible("Gauge1"));
    EXPECT_FALSE(ui.checked("cronoffbtn"));
    EXPECT_EQ(ui.caption("chkAll"), "to All");
    EXPECT_EQ(ui.caption("lblDelayS1"), QString::fromUtf8("Integration Delay [\u00b5s]:"));
    EXPECT_EQ(ui.caption("SaveSpectrum1"), "Save Spectru&m");

    // At start only the master bar, channel 0, is shown; the bars StatusBarName gives for channels
    // 1 to 7 are all hidden.
    EXPECT_TRUE(ui.visible("StatusBarMaster"));
    for (int ch = 1; ch < 8; ++ch)
        EXPECT_FALSE(ui.visible(StatusBarName(ch))) << ch;

    // One expected status-bar panel: channel (0 is the master bar), panel index, exact text and
    // width in pixels. The filename number is the channel plus one, so channel 7 reads TOP00008.
    // The master's temperature text keeps a trailing space that channel 7's lacks, and both are
    // compared exactly.
    struct Panel {
        int channel, panel;
        const char *text;
        int width;
    };
    const Panel panels[] = {
        {0, 0, "Master", 80},           {3, 0, "Slave3", 80},       {0, 1, "Filename: TOP00001.ROH", 150},
        {7, 1, "Filename: TOP00008.ROH", 150}, {5, 2, "Amplitude: 0.00", 110}, {2, 3, "Smoothing: 0", 80},
        {2, 4, "Spline: OFF", 70},      {1, 5, "FWHM", 80},         {1, 6, "Inttime", 100},
        {4, 7, "Averages", 50},         {6, 8, "NrOfScans", 100},   {6, 9, "Pending", 50},
        {0, 10, "T = -20.0 C ", 50},    {7, 10, "T = -20.0 C", 50},
    };
    for (const Panel &p : panels) {
        SCOPED_TRACE(testing::Message() << "channel " << p.channel << " panel " << p.panel);
        EXPECT_EQ(ui.panelText(StatusBarName(p.channel), p.panel), p.text);
        EXPECT_EQ(ui.panelWidth(StatusBarName(p.channel), p.panel), p.width);
    }

    // The numbers are written with the decimal separator of every number text.
    const kit::FormatSettings saved = kit::formatSettings();
    kit::formatSettings().DecimalSeparator = ',';
    InitMainUi();
    EXPECT_EQ(ui.panelText("StatusBarSlave2", 2), "Amplitude: 0,00");
    EXPECT_EQ(ui.panelText("StatusBarMaster", 10), "T = -20,0 C ");
    kit::formatSettings() = saved;
}

TEST_F(MainMenu, EveryNamedElementIsLaidDownAndUnknownNamesAreRefused)
{
    QStringList unknown;
    // Every unknown name the model meets is appended to the local list, so the test can see
    // exactly which lookups missed and how often.
    WindowModel::setUnknownNameHandler([&unknown](const QString &name) { unknown << name; });
    // Each name from ui::AllElementNames must exist in the model. The list must also hold no
    // duplicate, which holds when the QSet built from it is as large as the list.
    const QStringList names = ui::AllElementNames();
    for (const QString &name : names)
        EXPECT_TRUE(MainUi().contains(name)) << name.toStdString();
    EXPECT_EQ(names.size(), QSet<QString>(names.begin(), names.end()).size()) << "each name once";

    // A misspelt name reads as nothing and creates nothing.
    MainUi().setChecked(QStringLiteral("EditWave"), true);
    EXPECT_FALSE(MainUi().checked(QStringLiteral("EditWave")));
    MainUi().setPanelText(QStringLiteral("StatusBarSlave8"), 0, QStringLiteral("x"));
    EXPECT_FALSE(MainUi().contains(QStringLiteral("EditWave")));
    EXPECT_EQ(unknown, (QStringList{"EditWave", "EditWave", "StatusBarSlave8"}));
    // Called last: the handler installed above captures the local list `unknown`, which ends when
    // this test returns.
    testsupport::FailOnUnknownElements();
}

} // namespace mainmenu_test
