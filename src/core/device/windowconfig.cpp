#include "core/device/windowconfig.h"

#include "core/device/detectorcaps.h"
#include "core/settings/displaysettings.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "core/device/program.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"
#include "files/experimentnames.h"

#include <cmath>
#include <cstring>

namespace core {

namespace {

void show(const std::initializer_list<const char *> names, bool visible)
{
    for (const char *name : names)
        MainUi().setVisible(QString::fromLatin1(name), visible);
}

void enable(const std::initializer_list<const char *> names)
{
    for (const char *name : names)
        MainUi().setEnabled(QString::fromLatin1(name), true);
}

// Pixel count of the channel's device, limited to the spectrum rows.
int rowPixels(int ch)
{
    return std::min<int>(global.DeviceConfigs[ch].NrPixels, MaxPixels);
}

bool contributesRange(int ch)
{
    return global.ChannelActive[ch] == 1 || global.ChannelInSavedGraph[ch] == 1;
}

void computeWavelengths()
{
    Global &g = global;
    MainUi().setVisible(QStringLiteral("CorrectforDynamicDark1"), false);
    for (int ch = 0; ch < g.NrOfChannels && ch < static_cast<int>(g.WavelengthData.size()); ++ch) {
        const int n = rowPixels(ch);
        for (int k = 0; k < n; ++k)
            g.WavelengthData[ch][k] = PixelToWavelength(static_cast<uint8_t>(ch), g.WavelengthCoefs, static_cast<float>(k));
        const MeasConfig &standAlone = g.DeviceConfigs[ch].StandAloneMeas;
        g.SkipPixelsLeft[ch] = static_cast<int16_t>(standAlone.StartPixel);
        g.SkipPixelsRight[ch] = static_cast<int16_t>(g.DeviceConfigs[ch].NrPixels - standAlone.StopPixel - 1);
        int32_t code = 0;
        if (SupportsDynamicDark(static_cast<uint8_t>(ch), code))
            MainUi().setVisible(QStringLiteral("CorrectforDynamicDark1"), true);
    }
}

void takeNonLinearityData()
{
    Global &g = global;
    const QString item = QStringLiteral("UseNonLinearityCorrection1");
    auto neutral = [&g](int ch) {
        g.NonLinCoefs[ch] = {1, 0, 0, 0, 0, 0, 0, 0};
        g.NonLinLowCounts[ch] = 500;
        g.NonLinHighCounts[ch] = 15000;
    };
    g.NonLinearityCorrectionOn = false;
    for (int ch = 0; ch < g.NrOfChannels; ++ch) {
        const DeviceConfig &c = g.DeviceConfigs[ch];
        g.NonLinearityValid[ch] = std::fabs(c.NonLinFit[0]) > 0.1;
        if (!g.NonLinearityValid[ch]) {
            neutral(ch);
            continue;
        }
        MainUi().setVisible(item, true);
        if (c.NonLinEnable) {
            g.NonLinearityCorrectionOn = true;
            MainUi().setChecked(item, true);
        }
        static_assert(sizeof c.NonLinFit == sizeof g.NonLinCoefs[ch]);
        std::memcpy(g.NonLinCoefs[ch].data(), c.NonLinFit, sizeof c.NonLinFit);  // packed member
        g.NonLinLowCounts[ch] = static_cast<int32_t>(kit::Trunc(c.NonLinLow));
        g.NonLinHighCounts[ch] = static_cast<int32_t>(kit::Trunc(c.NonLinHigh));
    }
    if (!MainUi().visible(item)) {
        g.NonLinearityCorrectionOn = false;
        for (int ch = 0; ch < g.NrOfChannels; ++ch)
            neutral(ch);
    }
}

void computeWavelengthRange(bool full)
{
    Global &g = global;
    const float previousMin = g.MinWavelength;
    const float previousMax = g.MaxWavelength;
    g.MinWavelength = 9999;
    g.MaxWavelength = 0;
    for (int ch = 0; ch < g.NrOfChannels && ch < static_cast<int>(g.WavelengthData.size()); ++ch) {
        if (!contributesRange(ch))
            continue;
        const int start = std::clamp<int>(g.DisplayStartPixel[ch], 0, MaxPixels - 1);
        const int stop = std::clamp<int>(g.DisplayStopPixel[ch], 0, MaxPixels - 1);
        g.MinWavelength = std::min<float>(g.MinWavelength, static_cast<float>(g.WavelengthData[ch][start]));
        g.MaxWavelength = std::max<float>(g.MaxWavelength, static_cast<float>(g.WavelengthData[ch][stop]));
    }
    if (full && g.SavedBottomAxisMin > 0) {
        g.MinWavelength = g.SavedBottomAxisMin;
        g.MaxWavelength = g.SavedBottomAxisMax;
    }
    // No channel gave a range: keep the one before, or the default of the scope mode.
    if (g.MinWavelength > g.MaxWavelength) {
        if (previousMin < previousMax) {
            g.MinWavelength = previousMin;
            g.MaxWavelength = previousMax;
        } else {
            g.MinWavelength = static_cast<float>(g.AxisRanges[ModeScope][0]);
            g.MaxWavelength = static_cast<float>(g.AxisRanges[ModeScope][1]);
            if (g.MinWavelength >= g.MaxWavelength) {
                g.MinWavelength = 200;
                g.MaxWavelength = 1100;
            }
        }
    }
}

void computeDisplayPixels()
{
    Global &g = global;
    for (int ch = 0; ch < g.NrOfChannels; ++ch) {
        if (!contributesRange(ch))
            continue;
        const int n = rowPixels(ch);
        const int first = std::max<int>(static_cast<int>(kit::Round(WavelengthToPixel(static_cast<uint8_t>(ch), g.MinWavelength))) - 1,
                                        g.SkipPixelsLeft[ch]);
        const float p = WavelengthToPixel(static_cast<uint8_t>(ch), g.MaxWavelength);
        int last = p > 0 ? std::min<int>(static_cast<int>(kit::Round(p)) + 1, n - g.SkipPixelsRight[ch] - 1) : first;
        // The displayed range always lies on the channel's pixels.
        const int top = std::max(n - 1, 0);
        const int start = std::clamp(first, 0, top);
        last = std::clamp(last, start, top);
        g.DisplayStartPixel[ch] = static_cast<int16_t>(start);
        g.DisplayStopPixel[ch] = static_cast<int16_t>(last);
    }
}

} // namespace

void ShowFileNamesInStatusBars()
{
    // The k-th active channel shows the k-th prepared name.
    int k = 0;
    for (int ch = 0; ch < MaxChannels; ++ch) {
        if (global.ChannelActive[ch] != 1)
            continue;
        const QString bar = StatusBarName(ch);
        MainUi().setVisible(bar, true);
        MainUi().setPanelText(bar, 1, QStringLiteral("File: ") + global.ExperimentFiles[k++]);
    }
}

void ConfigureMainWindow(bool full)
{
    Global &g = global;
    WindowModel &ui = MainUi();

    show({"QswitchandImageIntensifier1", "oASCIIwithoutHEADER1"}, false);
    if (full)
        LoadLinesIni();

    for (int ch = 0; ch < MaxChannels; ++ch)
        ui.setVisible(StatusBarName(ch), false);

    const bool merged = g.MergeSettings.MergeEnabled && (g.MergeSettings.MergeInScopeMode || g.MeasMode != ModeScope);
    if (merged)
        files::NewExperimentFileNamesX();
    else
        files::NewExperimentFileNames();
    ShowFileNamesInStatusBars();

    ui.setEnabled(QStringLiteral("bySpectrometerchannel1"), g.NrOfChannels > 1);
    show({"Muxhard"}, false);
    show({"LaserInducedBreakdownSpectroscopy1", "VoltageAlarmMenu", "StoreToRamMenu", "Display3DGraph1"}, true);

    const bool anySavedGraph = std::any_of(g.SavedGraphShown.begin(), g.SavedGraphShown.end(), [](int16_t s) { return s == 1; });
    ui.setCaption(QStringLiteral("Form1"), g.SimulationMode && !anySavedGraph ? ProgramTitleNoSpectrometer() : ProgramTitle());

    computeWavelengths();

    if (g.NrOfChannels > 1) {
        ui.setVisible(QStringLiteral("chkAll"), true);
        const bool toAll = ui.checked(QStringLiteral("chkAll"));
        ui.setVisible(QStringLiteral("btnDCP"), !toAll);
        for (const char *edit : {"EditIntTime", "editAverage"}) {
            ui.setEnabled(QString::fromLatin1(edit), toAll);
            ui.setColor(QString::fromLatin1(edit), toAll ? QColor() : QColor(192, 192, 192));
        }
    } else {
        show({"chkAll", "btnDCP"}, false);
    }

    show({"Hardware1", "AutomaticSaveDarkbyTTLshutter1", "ExternalTriggerSetting1", "Strobeenable1",
          "CorrectforDrift1", "byTrevaloINLINEUVVIS1", "bySpectrometerchannel1"}, true);
    show({"StoreCalibrationinEEPROM1"}, false);

    takeNonLinearityData();

    ui.setVisible(QStringLiteral("Tile1"), true);
    ui.setCaption(QStringLiteral("Tile1"), QStringLiteral("Use Custom Reflectance Reference"));
    show({"ToolButton1", "ACButton"}, true);
    show({"WavelengthCalibrationCoefficients1"}, false);

    show({"ToJCAMP1", "Options1", "Application1", "VBScriptHelp", "hcfbtn", "ToolButton3", "chartbtn",
          "colorhistbtn", "ToolButton9", "toExcel1"}, true);
    enable({"ColorAppli1", "ProcessControl1", "AbsoluteIrradianceMeasurement1", "Exceloutput", "Oxygen1", "Chem1", "toExcel1"});

    show({"PeakTracer1", "ChangeIntercept1", "ConvertmultichannelHCFSync1", "MeasureDensity1", "btnBackground",
          "UnselectPCScurve1", "DefineFunctionKeys1", "LogaritmicScaleYaxis1", "StabilitySettings1",
          "BaselineCorrection1", "RamanLaserWavelength1", "btnSubtractDark", "DisplayWavelengthnmatXaxis1",
          "InvertXAxis1", "NormalizedCounts1"},
         false);
    ui.setVisible(QStringLiteral("DisplayReflectanceMode1"), true);
    const bool reflectance = ui.checked(QStringLiteral("DisplayReflectanceMode1"));
    ui.setVisible(QStringLiteral("Transbutton"), !reflectance);
    ui.setVisible(QStringLiteral("btnReflec"), reflectance);
    ui.setCaption(QStringLiteral("TransmittanceMode1"),
                  reflectance ? QStringLiteral("&Reflectance Mode") : QStringLiteral("&Transmittance Mode"));
    ui.setVisible(QStringLiteral("Gauge1"), false);
    ui.setCaption(QStringLiteral("Label3"), QStringLiteral(" Wavelength [nm]:"));

    computeWavelengthRange(full);

    ui.setVisible(QStringLiteral("WavelengthCalibrationCoefficients1"), true);

    if (g.CursorWavelength < g.MinWavelength || g.CursorWavelength > g.MaxWavelength)
        g.CursorWavelength = (g.MinWavelength + g.MaxWavelength) / 2;
    ui.setText(QStringLiteral("EditWav"), kit::FixedText(g.CursorWavelength, 3));

    if (full) {
        const MeasConfig &m = g.DeviceConfigs[0].StandAloneMeas;
        ui.setText(QStringLiteral("EditIntTime"), kit::FixedText(m.IntegrationTime, 2));
        ui.setText(QStringLiteral("editAverage"), QString::number(m.NrOfAverages));
    }

    LoadPrefsIni();

    if (full)
        computeDisplayPixels();

    // The chart's part: background picture, lamp-line series, layout, series, axes, saved graphs.
    CallHook(hooks.ConfigureChart, full);
}

} // namespace core
