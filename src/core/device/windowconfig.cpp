/*
 * Fits the main window to the connected channels and devices, reading and writing the shared
 * `global` state and the `MainUi()` window model. `ConfigureMainWindow` drives everything in a
 * fixed order. It hides the status bars, prepares the file names and fills each channel's
 * wavelength row. It then takes the non-linearity data, derives the common wavelength range and
 * places the cursor inside it. On a full pass it also refits the displayed pixels, keeps pens with
 * their instruments and calls the chart hooks. The order matters because each step reads what the
 * one before it wrote: wavelength rows, then the range, then the pixels. The previous channel
 * serials are overwritten only at the end.
 */
#include "core/device/windowconfig.h"

#include "core/device/detectorcaps.h"
#include "core/device/program.h"
#include "core/settings/appsettings.h"
#include "core/settings/displaysettings.h"
#include "files/experimentnames.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace core {

namespace {

// Sets every named item to the same visibility.
void show(const std::initializer_list<QString> names, bool visible)
{
    for (const QString &name : names)
        MainUi().setVisible(name, visible);
}

// Only ever enables; no item is disabled here.
void enable(const std::initializer_list<QString> names)
{
    for (const QString &name : names)
        MainUi().setEnabled(name, true);
}

// Pixel count of the channel's device, limited to the spectrum rows.
int rowPixels(int ch)
{
    // Spectrum rows are MaxPixels long, so a larger detector is cut to the row length, and every
    // index below this count stays inside the row.
    return std::min<int>(global.DeviceConfigs[ch].NrPixels, MaxPixels);
}

bool contributesRange(int ch)
{
    // Only the exact value 1 counts in either table; any other value leaves the channel out of the
    // range and pixel computations.
    return global.ChannelActive[ch] == 1 || global.ChannelInSavedGraph[ch] == 1;
}

// Evaluates PixelToWavelength at every pixel index of each allocated channel. It also derives the
// pixels skipped at each end from the stand-alone measurement range: with 2048 pixels, StartPixel
// 10 and StopPixel 2037, left is 10 and right is 2048 - 2037 - 1 = 10.
void computeWavelengths()
{
    Global &g = global;
    // Hidden first so that it ends up shown only when at least one channel in this pass reports
    // dynamic dark support.
    MainUi().setVisible(ui::CorrectforDynamicDark1, false);
    // Bounded by the allocated rows as well, so a channel without a wavelength row is skipped.
    for (int ch = 0; ch < g.NrOfChannels && ch < static_cast<int>(g.WavelengthData.size()); ++ch) {
        const int n = rowPixels(ch);
        for (int k = 0; k < n; ++k)
            g.WavelengthData[ch][k] = PixelToWavelength(static_cast<uint8_t>(ch), g.WavelengthCoefs, static_cast<float>(k));
        const MeasConfig &standAlone = g.DeviceConfigs[ch].StandAloneMeas;
        g.SkipPixelsLeft[ch] = static_cast<int16_t>(standAlone.StartPixel);
        g.SkipPixelsRight[ch] = static_cast<int16_t>(g.DeviceConfigs[ch].NrPixels - standAlone.StopPixel - 1);
        int32_t code = 0;
        if (SupportsDynamicDark(static_cast<uint8_t>(ch), code))
            MainUi().setVisible(ui::CorrectforDynamicDark1, true);
    }
}

// A channel's fit counts as present when the absolute value of its first coefficient exceeds 0.1.
// A channel without one gets the neutral set, and the correction is on when any channel with a fit
// has it enabled in its device configuration.
void takeNonLinearityData()
{
    Global &g = global;
    const QString &item = ui::UseNonLinearityCorrection1;
    auto neutral = [&g](int ch) {
        g.NonLinCoefs[ch] = {1, 0, 0, 0, 0, 0, 0, 0};
        g.NonLinLowCounts[ch] = 500;
        g.NonLinHighCounts[ch] = 15000;
    };
    // Reset first so that the flag reflects this pass only.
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
        // The compile-time size check keeps the byte copy from overrunning either array; the copy
        // goes byte-wise because the source is a packed member.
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

// Each instrument keeps the pen it had before the devices were read anew; one that comes takes
// its channel's own pen when that is free, else the first free one.
void keepPensWithInstruments()
{
    Global &g = global;
    PerChannel<uint8_t> pens{};
    PerChannel<bool> penTaken{};
    PerChannel<bool> given{};
    const PerChannel<QString> &before = g.ConfiguredSerials;
    const PerChannel<QString> serials = ChannelSerials();
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        // Looks up where this instrument sat in the previous configuration; the pen it had there
        // is that old channel's pen.
        const auto at = std::find(before.begin(), before.end(), serials[ch]);
        if (serials[ch].isEmpty() || at == before.end())
            continue;
        const uint8_t pen = static_cast<uint8_t>(ChannelPen(int(at - before.begin())));
        // Two instruments that had the same pen keep it for the first one only; the second one is
        // left for the pass below.
        if (penTaken[pen])
            continue;
        pens[ch] = pen;
        penTaken[pen] = given[ch] = true;
    }
    // Runs over all MaxChannels positions, including unused ones, so every entry of ChannelPens
    // ends up assigned. For example, if the instrument now on channel 0 had pen 5, channel 5 later
    // finds pen 5 taken and gets the lowest free pen.
    for (int ch = 0; ch < MaxChannels; ++ch) {
        if (given[ch])
            continue;
        // Eight pens for eight channels: one is always free.
        const auto pen = penTaken[ch] ? std::find(penTaken.begin(), penTaken.end(), false) - penTaken.begin() : ch;
        pens[ch] = static_cast<uint8_t>(pen);
        penTaken[pen] = true;
    }
    g.ChannelPens = pens;
}

} // namespace

// Starts from 9999 and 0 so that the first contributing channel sets both ends. The wavelength at
// each channel's display start pixel lowers the minimum, and the wavelength at its stop pixel
// raises the maximum.
void ComputeWavelengthRange(bool full)
{
    Global &g = global;
    const float previousMin = g.MinWavelength;
    const float previousMax = g.MaxWavelength;
    g.MinWavelength = 9999;
    g.MaxWavelength = 0;
    for (int ch = 0; ch < g.NrOfChannels && ch < static_cast<int>(g.WavelengthData.size()); ++ch) {
        if (!contributesRange(ch))
            continue;
        // Clamped so that stale or negative pixel numbers still index inside the row.
        const int start = std::clamp<int>(g.DisplayStartPixel[ch], 0, MaxPixels - 1);
        const int stop = std::clamp<int>(g.DisplayStopPixel[ch], 0, MaxPixels - 1);
        g.MinWavelength = std::min<float>(g.MinWavelength, static_cast<float>(g.WavelengthData[ch][start]));
        g.MaxWavelength = std::max<float>(g.MaxWavelength, static_cast<float>(g.WavelengthData[ch][stop]));
    }
    // The remembered axis range wins only on a full pass, and only when its minimum is positive.
    if (full && g.SavedBottomAxisMin > 0) {
        g.MinWavelength = g.SavedBottomAxisMin;
        g.MaxWavelength = g.SavedBottomAxisMax;
    }
    // No channel gave a range: keep the one before, or the default of the scope mode.
    if (g.MinWavelength > g.MaxWavelength) {
        // With no contributing channel the values stay 9999 and 0, so min > max. The previous
        // range is reused only when it was a proper one.
        if (previousMin < previousMax) {
            g.MinWavelength = previousMin;
            g.MaxWavelength = previousMax;
        } else {
            g.MinWavelength = static_cast<float>(g.AxisRanges[ModeScope][0]);
            g.MaxWavelength = static_cast<float>(g.AxisRanges[ModeScope][1]);
            // An empty or reversed scope-mode axis range falls back to 200..1100.
            if (g.MinWavelength >= g.MaxWavelength) {
                g.MinWavelength = 200;
                g.MaxWavelength = 1100;
            }
        }
    }
}

// Maps MinWavelength and MaxWavelength to pixels with WavelengthToPixel and widens the result by
// one pixel on each side, inside the chosen bounds. If the minimum maps to 100.4 and the maximum
// to 900.6, first is 100 - 1 = 99 and last is 901 + 1 = 902, before the bounds apply.
void ComputeDisplayPixels(DisplayPixelBounds bounds)
{
    Global &g = global;
    const bool configured = bounds == DisplayPixelBounds::Configured;
    for (int ch = 0; ch < g.NrOfChannels; ++ch) {
        if (!contributesRange(ch))
            continue;
        const int n = rowPixels(ch);
        const int low = configured ? static_cast<int>(g.MeasConfigs[ch].StartPixel) : g.SkipPixelsLeft[ch];
        const int high = configured ? static_cast<int>(g.MeasConfigs[ch].StopPixel) : n - g.SkipPixelsRight[ch] - 1;
        const int first = std::max<int>(static_cast<int>(kit::Round(WavelengthToPixel(static_cast<uint8_t>(ch), g.MinWavelength))) - 1, low);
        const float p = WavelengthToPixel(static_cast<uint8_t>(ch), g.MaxWavelength);
        // When the maximum maps to 0 or below, no upper pixel is derived. The stop then falls back
        // to the start, or to one past it for configured bounds.
        int last = p > 0 ? std::min<int>(static_cast<int>(kit::Round(p)) + 1, high) : first + (configured ? 1 : 0);
        // The displayed range always lies on the channel's pixels.
        const int top = std::max(n - 1, 0);
        const int start = std::clamp(first, 0, top);
        // Clamped from start upward, so the stop pixel is never below the start pixel.
        last = std::clamp(last, start, top);
        g.DisplayStartPixel[ch] = static_cast<int16_t>(start);
        g.DisplayStopPixel[ch] = static_cast<int16_t>(last);
    }
}

void ShowToAllControls()
{
    WindowModel &model = MainUi();
    // With a single channel both controls are hidden, and the edits keep whatever state they had.
    if (global.NrOfChannels < 2) {
        show({ui::chkAll, ui::btnDCP}, false);
        return;
    }
    model.setVisible(ui::chkAll, true);
    const bool toAll = model.checked(ui::chkAll);
    model.setVisible(ui::btnDCP, !toAll);
    for (const QString &edit : {ui::EditIntTime, ui::editAverage}) {
        model.setEnabled(edit, toAll);
        // Grey while each channel has its own settings; when the box is ticked, a
        // default-constructed (invalid) QColor is passed.
        model.setColor(edit, toAll ? QColor() : QColor(192, 192, 192));
    }
}

void ShowFileNamesInStatusBars()
{
    // The k-th active channel shows the k-th prepared name.
    int k = 0;
    // k counts active channels only, so ExperimentFiles is indexed by rank among active channels.
    // With channels 1 and 4 active, channel 1 shows name 0 and channel 4 shows name 1.
    for (int ch = 0; ch < MaxChannels; ++ch) {
        if (global.ChannelActive[ch] != 1)
            continue;
        const QString bar = StatusBarName(ch);
        MainUi().setVisible(bar, true);
        MainUi().setPanelText(bar, 1, QStringLiteral("File: ") + global.ExperimentFiles[k++]);
    }
}

QString ModeButton(uint8_t mode)
{
    switch (mode) {
    case ModeAbsorbance: return ui::Absbutton;
    case ModeTransmittance:
        // The reflectance button is chosen only when it is visible and the transmittance button is
        // hidden. Any mode outside the listed three maps to the scope button.
        return MainUi().visible(ui::btnReflec) && !MainUi().visible(ui::Transbutton) ? ui::btnReflec : ui::Transbutton;
    case ModeIrradiance: return ui::Irrbutton;
    default: return ui::Scopebutton;
    }
}

void PressModeButton(const QString &button)
{
    WindowModel &model = MainUi();
    // Each button is announced even when its state did not change here, because a click may
    // have moved the widget itself.
    for (const QString &b : {ui::Scopebutton, ui::Absbutton, ui::Transbutton, ui::btnReflec, ui::Irrbutton}) {
        const bool down = b == button;
        if (model.checked(b) == down)
            emit model.changed(b);
        else
            model.setChecked(b, down);
    }
}

bool MergingInCurrentMode()
{
    const Global &g = global;
    return g.MergeSettings.MergeEnabled && (g.MergeSettings.MergeInScopeMode || g.MeasMode != ModeScope);
}

void PrepareExperimentFileNames()
{
    // Picks the multichannel name set when merging applies, otherwise the single-channel set.
    if (MergingInCurrentMode())
        files::NewExperimentFileNamesX();
    else
        files::NewExperimentFileNames();
}

void StepExperimentFileNames()
{
    if (MergingInCurrentMode())
        files::NextExperimentFileNamesX();
    else
        files::NextExperimentFileNames();
}

void AdvanceExperimentFileNames()
{
    // Stepped before showing, so the status bars display the new names.
    StepExperimentFileNames();
    ShowFileNamesInStatusBars();
}

void ConfigureMainWindow(bool full)
{
    Global &g = global;
    WindowModel &model = MainUi();

    show({ui::QswitchandImageIntensifier1, ui::oASCIIwithoutHEADER1}, false);
    // Only a full pass reloads the line settings and moves per-instrument settings to the
    // instruments' new positions.
    if (full) {
        LoadLinesIni();
        FollowSettingsInstruments();
    }

    // Every bar is hidden first, so after the next calls only the bars of active channels are
    // visible.
    for (int ch = 0; ch < MaxChannels; ++ch)
        model.setVisible(StatusBarName(ch), false);

    PrepareExperimentFileNames();
    ShowFileNamesInStatusBars();

    model.setEnabled(ui::bySpectrometerchannel1, g.NrOfChannels > 1);
    show({ui::Muxhard}, false);
    show({ui::LaserInducedBreakdownSpectroscopy1, ui::VoltageAlarmMenu, ui::StoreToRamMenu, ui::Display3DGraph1}, true);

    const bool anySavedGraph = std::any_of(g.SavedGraphShown.begin(), g.SavedGraphShown.end(), [](int16_t s) { return s == 1; });
    // The no-spectrometer title is used only in simulation mode with no saved graph shown.
    model.setCaption(ui::Form1, g.SimulationMode && !anySavedGraph ? ProgramTitleNoSpectrometer() : ProgramTitle());

    // Must run before ComputeWavelengthRange, which reads the wavelength rows filled here.
    computeWavelengths();

    ShowToAllControls();

    show({ui::Hardware1, ui::AutomaticSaveDarkbyTTLshutter1, ui::ExternalTriggerSetting1, ui::Strobeenable1, ui::CorrectforDrift1, ui::byTrevaloINLINEUVVIS1, ui::bySpectrometerchannel1}, true);
    show({ui::StoreCalibrationinEEPROM1}, false);

    takeNonLinearityData();

    model.setVisible(ui::Tile1, true);
    model.setCaption(ui::Tile1, QStringLiteral("Use Custom Reflectance Reference"));
    show({ui::ToolButton1, ui::ACButton}, true);
    show({ui::WavelengthCalibrationCoefficients1}, false);

    show({ui::ToJCAMP1, ui::Options1, ui::Application1, ui::VBScriptHelp, ui::hcfbtn, ui::ToolButton3, ui::chartbtn, ui::colorhistbtn, ui::ToolButton9, ui::toExcel1}, true);
    enable({ui::ColorAppli1, ui::ProcessControl1, ui::AbsoluteIrradianceMeasurement1, ui::Exceloutput, ui::Oxygen1, ui::Chem1, ui::toExcel1});

    show({ui::PeakTracer1, ui::ChangeIntercept1, ui::ConvertmultichannelHCFSync1, ui::MeasureDensity1, ui::btnBackground, ui::UnselectPCScurve1, ui::DefineFunctionKeys1, ui::LogaritmicScaleYaxis1, ui::StabilitySettings1, ui::BaselineCorrection1, ui::RamanLaserWavelength1, ui::btnSubtractDark, ui::DisplayWavelengthnmatXaxis1, ui::InvertXAxis1, ui::NormalizedCounts1},
         false);
    model.setVisible(ui::DisplayReflectanceMode1, true);
    const bool reflectance = model.checked(ui::DisplayReflectanceMode1);
    // Exactly one of the two transmittance buttons is shown, following the reflectance tick;
    // ModeButton relies on this to pick the button.
    model.setVisible(ui::Transbutton, !reflectance);
    model.setVisible(ui::btnReflec, reflectance);
    model.setCaption(ui::TransmittanceMode1,
                  reflectance ? QStringLiteral("&Reflectance Mode") : QStringLiteral("&Transmittance Mode"));
    model.setVisible(ui::Gauge1, false);
    model.setCaption(ui::Label3, QStringLiteral(" Wavelength [nm]:"));

    ComputeWavelengthRange(full);

    model.setVisible(ui::WavelengthCalibrationCoefficients1, true);

    // A cursor outside the new range moves to its middle: with 200..1100 and a cursor at 50, it
    // becomes 650.
    if (g.CursorWavelength < g.MinWavelength || g.CursorWavelength > g.MaxWavelength)
        g.CursorWavelength = (g.MinWavelength + g.MaxWavelength) / 2;
    model.setText(ui::EditWav, kit::FixedText(g.CursorWavelength, 3));

    // The edits are filled from channel 0's stand-alone measurement only on a full pass.
    if (full) {
        const MeasConfig &m = g.DeviceConfigs[0].StandAloneMeas;
        model.setText(ui::EditIntTime, kit::FixedText(m.IntegrationTime, 2));
        model.setText(ui::editAverage, QString::number(m.NrOfAverages));
    }

    LoadPrefsIni();

    if (full) {
        // Runs after the range is set, because it fits each channel's pixels to
        // MinWavelength..MaxWavelength.
        ComputeDisplayPixels();
        // Reads ConfiguredSerials, so it must come before that table is overwritten at the end.
        keepPensWithInstruments();
        CallHook(hooks.RecomputeWhiteTile);
    }

    // The chart's part: background picture, lamp-line series, layout, series, axes, saved graphs;
    // fully, the integral ranges follow their instruments.
    CallHook(hooks.ConfigureChart, full);
    // What follows its instrument has followed it from the channels of the last configuration.
    if (full)
        g.ConfiguredSerials = ChannelSerials();
}

} // namespace core
