/*
 * Keeps each element name in one of two X-macro lists, so that expanding a list with different
 * macros produces both the ui string constants and AllElementNames from the same entries. Each
 * constant is an inline variable, so every file that includes this header shares one definition.
 * In the plain list, the identifier itself is the component name. The named list pairs an
 * identifier with a dotted path, because a C++ identifier cannot contain dots. Adding an entry to
 * either list adds a constant and a list item together, so the two cannot drift apart. The list
 * macros stay defined after this header so that uinames.cpp can expand them again.
 */
#pragma once
// Component names of the window elements that the program reads or sets through the window
// model, each spelled once here. The main window lays these elements down (a test checks that
// every name below is one of them).
#include <QString>
#include <QStringList>

// The main window's own elements: menu items, tool bar and data panel controls.
#define QUINTELLE_WINDOW_ELEMENTS(X) \
    X(Absbutton) \
    X(AnalogOutputSettings1) \
    X(appendbtn) \
    X(AbsoluteIrradianceMeasurement1) \
    X(ACButton) \
    X(Application1) \
    X(AutoconfigureIntegrationtime1) \
    X(AutomaticSaveDarkbyTTLshutter1) \
    X(autoscaleYbtn) \
    X(ArgonNIR1) \
    X(BaselineCorrection1) \
    X(btnBackground) \
    X(btnDCP) \
    X(btnReflec) \
    X(btnSubtractDark) \
    X(bySpectrometerchannel1) \
    X(byTrevaloINLINEUVVIS1) \
    X(Cadmium1) \
    X(Cal1) \
    X(Chanbtn) \
    X(ChangeIntercept1) \
    X(ChangeScaleBtn) \
    X(Channel1) \
    X(chartbtn) \
    X(Chem1) \
    X(ChemEnabled1) \
    X(chkAll) \
    X(ColorAppli1) \
    X(colorhistbtn) \
    X(ConvertmultichannelHCFSync1) \
    X(CorrectforDrift1) \
    X(CorrectforDynamicDark1) \
    X(crdleft) \
    X(crdright) \
    X(crleft) \
    X(cronoffbtn) \
    X(crright) \
    X(Dark1) \
    X(darkbtn) \
    X(DefineFunctionKeys1) \
    X(Display3DGraph1) \
    X(DisplayFWHMinGraphafterselection1) \
    X(DisplaySavedGraph1) \
    X(DisplayReflectanceMode1) \
    X(DisplayWavelengthnmatXaxis1) \
    X(editAverage) \
    X(EditIntTime) \
    X(EditWav) \
    X(EnableGrid1) \
    X(EnableTemperatureCorrection1) \
    X(ExcelEnable1) \
    X(Exceloutput) \
    X(ExternalTriggerSetting1) \
    X(Form1) \
    X(Gauge1) \
    X(grresetbtn) \
    X(Hardware1) \
    X(hcfbtn) \
    X(IncludeHeader1) \
    X(Integrals1) \
    X(InvertXAxis1) \
    X(IrradianceMode1) \
    X(Irrbutton) \
    X(KR4107LibsEnable1) \
    X(Label1) \
    X(Label2) \
    X(Label3) \
    X(LaserInducedBreakdownSpectroscopy1) \
    X(loadlit) \
    X(LogaritmicScaleYaxis1) \
    X(mDeActivate) \
    X(MeasureDensity1) \
    X(MergeChannelSettings1) \
    X(Muxhard) \
    X(N1kHzenableDO21) \
    X(N5) \
    X(Neon1) \
    X(NormalizedCounts1) \
    X(oASCIIwithoutHEADER1) \
    X(Options1) \
    X(Oxygen1) \
    X(OxygenEnabled1) \
    X(PC_Enable1) \
    X(PeakTracer1) \
    X(PrefsBtn) \
    X(PrintBlackandWhite1) \
    X(printbtn) \
    X(ProcessControl1) \
    X(ProgressBarEnable1) \
    X(QswitchandImageIntensifier1) \
    X(RamanLaserWavelength1) \
    X(refbtn) \
    X(Reference1) \
    X(SaveBtn) \
    X(SaveParameters1) \
    X(SaveSpectrum1) \
    X(SavePeakstoLofile1) \
    X(Scopebutton) \
    X(ShowAllFWHM1) \
    X(ShowAllFWHMandPeaks1) \
    X(ShowInfo1) \
    X(StabilitySettings1) \
    X(StartMeasuring1) \
    X(StartStopbutton) \
    X(StoreCalibrationinEEPROM1) \
    X(StoreToRamMenu) \
    X(Strobeenable1) \
    X(SubtractSavedDark1) \
    X(SuppressSaveCommentsDialog1) \
    X(Thinlayermeasurement1) \
    X(Tile1) \
    X(toExcel1) \
    X(ToJCAMP1) \
    X(ToolButton1) \
    X(ToolButton2) \
    X(ToolButton3) \
    X(ToolButton9) \
    X(Transbutton) \
    X(TransmittanceMode1) \
    X(UnselectPCScurve1) \
    X(Use16bitADCin14bitmode1) \
    X(UseNonLinearityCorrection1) \
    X(VBScriptHelp) \
    X(VoltageAlarmMenu) \
    X(WavelengthCalibrationCoefficients1) \
    X(Zinc1)

// Elements named after their window: the chart's grids and elements of other windows.
#define QUINTELLE_WINDOW_ELEMENTS_NAMED(X) \
    X(AutoSaveForm_Label2, "AutoSaveForm.Label2") \
    X(Chart1_BottomAxis_Grid, "Chart1.BottomAxis.Grid") \
    X(Chart1_LeftAxis_Grid, "Chart1.LeftAxis.Grid") \
    X(irrchartF_btnACcal, "irrchartF.btnACcal") \
    X(irrchartF_edtAverage, "irrchartF.edtAverage") \
    X(irrchartF_edtInttime, "irrchartF.edtInttime") \
    X(irrSettingsForm_btnACcal, "irrSettingsForm.btnACcal") \
    X(irrSettingsForm_edtAverage, "irrSettingsForm.edtAverage") \
    X(irrSettingsForm_edtInttime, "irrSettingsForm.edtInttime") \
    X(LADForm_rdgChannel, "LADForm.rdgChannel")

namespace ui {

// #name turns the identifier into the string, so ui::Absbutton holds "Absbutton". Renaming an
// identifier in the list therefore changes the component name the program looks up.
#define QUINTELLE_UI_NAME(name) inline const QString name = QStringLiteral(#name);
// The identifier only names the constant, and the text is the value: ui::Chart1_LeftAxis_Grid
// holds "Chart1.LeftAxis.Grid".
#define QUINTELLE_UI_NAMED(name, text) inline const QString name = QStringLiteral(text);
// The helper macros are undefined right after use so their names do not leak into files that
// include this header. The list macros themselves stay defined.
QUINTELLE_WINDOW_ELEMENTS(QUINTELLE_UI_NAME)
QUINTELLE_WINDOW_ELEMENTS_NAMED(QUINTELLE_UI_NAMED)
#undef QUINTELLE_UI_NAME
#undef QUINTELLE_UI_NAMED

// Every name above.
QStringList AllElementNames();

} // namespace ui
