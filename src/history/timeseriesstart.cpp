/*
 * Starts a time-series run. StartTimeSeries blocks re-entry, prepares the window, sets the colour
 * and irradiance flags and hands over to the start of the chosen kind. The history start clears
 * the channel maps, checks each defined function and marks the channels it needs, asks before
 * overwriting an existing output file, lays out the window, records the start time and arms the
 * channels. Each start reports through ok: true ends in succeed, which greys the commands and
 * shows the window, while false or an exception ends in failStart, which releases the instruments
 * and clears the run flags. The channel maps filled during the checks decide which channels are
 * armed and which scans feed which functions.
 */
#include "history/timeseriesstart.h"

#include "core/acquisition/simulation.h"
#include "core/acquisition/startstop.h"
#include "core/device/outputs.h"
#include "history/TChemdisp.h"
#include "history/THisdrawForm.h"
#include "history/Toxdisp.h"
#include "history/expressioncompiler.h"
#include "history/functionvalue.h"
#include "history/historydefinitions.h"
#include "history/scriptfunctions.h"
#include "history/seriesinstruments.h"
#include "history/timeseriesfiles.h"
#include "history/timeseriesoutput.h"
#include "history/timeserieslog.h"
#include "history/valueseries.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartseries.h"
#include "platform/dialogs.h"
#include "platform/filewrite.h"
#include "platform/grid.h"
#include "platform/scriptcontrol.h"
#include "platform/kr4107/kr4107.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolBar>
#include <QToolButton>

#include <new>

namespace history {

using core::global;

namespace {

// Points reserved in each active column's line series. A failed reservation only warns, and the
// run goes on.
constexpr int kChartRoom = 100000;
// Percent of a chart's width right of its plot area.
constexpr int kChartMarginRight = 3;

void errorBox(const QString &text)
{
    platform::MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK);
}

QString inFunction(int f)
{
    // For example, f = 2 gives ", required for Function F3".
    return QStringLiteral(", required for Function F") + QString::number(f + 1);
}

void markChannel(int ch, int f)
{
    // A marked channel is armed, and its scans feed function f through FunctionUsesChannel.
    global.TimeSeriesChannels[static_cast<std::size_t>(ch)] = 1;
    global.FunctionUsesChannel[static_cast<std::size_t>(ch)][static_cast<std::size_t>(f)] = true;
}

bool channelExists(int ch)
{
    // Valid channels are 0 .. ChannelCount() - 1.
    return ch >= 0 && ch < core::ChannelCount();
}

// The dark, reference or calibration data the measure mode needs on the channel; false after its
// message when they are missing.
bool hasModeData(int ch, uint8_t mode, int f)
{
    // Irradiance needs a saved dark and an intensity calibration; absorbance and transmittance
    // need a saved dark and a reference. Every other mode passes.
    const core::Global &g = global;
    const auto c = static_cast<std::size_t>(ch);
    if (mode == core::ModeIrradiance && !(g.DarkSaved[c] && g.IntensityCalibrated[c])) {
        errorBox(QStringLiteral("Missing dark data or intensity calibration") + inFunction(f));
        return false;
    }
    if ((mode == core::ModeAbsorbance || mode == core::ModeTransmittance) && !(g.DarkSaved[c] && g.ReferenceSaved[c])) {
        errorBox(QStringLiteral("Missing reference and/or dark data") + inFunction(f));
        return false;
    }
    return true;
}

void checkExpression(int f, bool &ok)
{
    const core::Global &g = global;
    const core::Global::HCFrecord &h = g.HcfFunctions[static_cast<std::size_t>(f)];
    // Lowercased, so that channel labels, also lowercased, match in any case.
    QString text = h.Expression.toLower();
    if (text.isEmpty()) {
        errorBox(QStringLiteral("Empty function definition string not allowed"));
        ok = false;
        return;
    }
    kit::NormalizeExpressionText(text);
    std::array<bool, core::MaxChannels> named{};
    // Every channel whose label occurs anywhere in the text is marked, before its existence is
    // checked.
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        const QString label = g.ChannelLabels[static_cast<std::size_t>(ch)].toLower();
        if (label.isEmpty() || !text.contains(label))
            continue;
        named[static_cast<std::size_t>(ch)] = true;
        markChannel(ch, f);
        // Channel 0 is not checked against the channel count. Each wrong channel shows its own
        // message, and the loop goes on.
        if (ch > 0 && !channelExists(ch)) {
            errorBox(QStringLiteral("Wrong Spectrometer channel (") + g.ChannelLabels[static_cast<std::size_t>(ch)]
                     + QStringLiteral(") in Function F") + QString::number(f + 1));
            ok = false;
        }
    }
    // Mode data are checked only when every named channel exists and the mode is not scope. Each
    // channel that lacks data shows its message.
    if (ok && h.MeasureMode != core::ModeScope)
        for (int ch = 0; ch < core::MaxChannels; ++ch)
            if (named[static_cast<std::size_t>(ch)] && !hasModeData(ch, h.MeasureMode, f))
                ok = false;
    // Compiled only when every check passed, under the number f + 1.
    if (ok)
        CompileHistoryExpression(text, f + 1, ok);
}

// A function whose value follows the integration time of irradiance mode.
bool followsIrradianceTime(const core::Global::HCFrecord &h)
{
    // Function types 1 to 4 in irradiance mode, which count toward the auto-adjust warning.
    return h.MeasureMode == core::ModeIrradiance
        && (h.FunctionType == 1 || h.FunctionType == 2 || h.FunctionType == 3 || h.FunctionType == 4);
}

const QString kAutoAdjustWarning = QStringLiteral(
    "In HCF mode, Auto Adjusting Integration time for Absolute\rIrradiance will not be supported because changing "
    "the integration\rtime will also effect Absorbance/Transmittance/Reflectance \rmeasurements in other functions, "
    "for which reference data \ris not compensated.\rPlease use the Irradiance Time Series functions to measure "
    "\rIrradiance data versus time with Auto Adjusting Integration time support");

// A script function is computed from the channels of the value functions its script names.
void inheritScriptChannels()
{
    core::Global &g = global;
    for (int f = 0; f < core::Global::HistoryFunctionCount; ++f) {
        if (g.HcfFunctions[static_cast<std::size_t>(f)].FunctionType != 6)
            continue;
        // Each script's lines are set on the shared script control in turn, so the last script's
        // lines stay on it.
        const ScriptFunction &script = LoadScriptFunction(f + 1);
        HistoryScriptControl().CodeLines = script.lines;
        // Indexed by function number 1 .. 8; index 0 is not read here.
        const std::array<bool, 9> &named = script.named;
        for (int m = 1; m <= 8; ++m) {
            if (!named[static_cast<std::size_t>(m)])
                continue;
            // The script takes over every channel of function m - 1. It is called after the check
            // loop, so the value functions are marked by then.
            for (std::size_t ch = 0; ch < core::MaxChannels; ++ch)
                if (g.FunctionUsesChannel[ch][static_cast<std::size_t>(m - 1)])
                    g.FunctionUsesChannel[ch][static_cast<std::size_t>(f)] = true;
        }
    }
}

} // namespace

bool MayOverwriteOutput(const QString &file)
{
    // No leaves the file and its log untouched.
    if (platform::MessageDlg(file + QStringLiteral(" already exists. Overwrite?"), platform::MsgDlgType::Warning,
                             platform::mbYes | platform::mbNo)
        != platform::mrYes)
        return false;
    // On Yes, an earlier saturation log is deleted, so LogSaturation makes a new one with its
    // header.
    const QString log = kit::FindFile(WithExtension(file, QStringLiteral(".sat")));
    if (!log.isEmpty())
        platform::RemoveFile(log);
    return true;
}

void LayOutRunWindow(THisdrawForm &w, uint8_t kind, bool noDisplay)
{
    static const std::array<QString, 3> captions{QStringLiteral("History Channel Functions"),
                                                 QStringLiteral("Color Timeseries Functions"),
                                                 QStringLiteral("Irradiance Timeseries Functions")};
    const bool history = kind == 0;
    // Any kind above 2 takes the irradiance caption.
    w.setWindowTitle(captions[std::min<std::size_t>(kind, 2)]);
    // Swatches of an earlier colour run do not stay over the new charts.
    w.UpdateColorPanels(0);
    // Without display, the charts are hidden, the info lines cleared and the print button hidden.
    // A history window is un-maximized and shows value lines only.
    if (noDisplay) {
        for (int k = 0; k < 8; ++k) {
            w.Charts[static_cast<std::size_t>(k)]->hide();
            w.infochart[static_cast<std::size_t>(k)]->clear();
            w.infosat[static_cast<std::size_t>(k)]->hide();
        }
        SetToolButtonVisible(w, w.Printbtn, false);
        if (history)
            w.setWindowState(w.windowState() & ~Qt::WindowMaximized);
        w.ArrangeInfoLines();
    } else {
        w.ArrangeTimeSeriesCharts();
        if (kind == 1)
            w.SetupColorCharts();
        else if (kind == 2)
            w.SetupIrrCharts();
        else
            w.SetupHistoryCharts();
        if (history)
            w.setWindowState(w.windowState() | Qt::WindowMaximized);
        SetToolButtonVisible(w, w.Printbtn, true);
    }
}

void PrepareRunCharts(THisdrawForm &w)
{
    w.InfoButton->setEnabled(true);
    w.StartPauseButton->setEnabled(true);
    w.ShowStartPauseCaption(true);
    w.Texts.reset();
    // All series are emptied, the saturation marks included.
    for (platform::ChartSeries *series : w.Series)
        series->clear();
    // Room is reserved only in the line series of the active columns, 1 .. ActiveFunctionCount.
    for (int k = 1; k <= global.ActiveFunctionCount; ++k) {
        try {
            w.Series[static_cast<std::size_t>(k - 1)]->reserve(kChartRoom);
        } catch (const std::bad_alloc &) {
            platform::MessageDlg(QStringLiteral("Out of Memory chart ") + QString::number(k),
                                 platform::MsgDlgType::Warning, platform::mbOK);
        }
    }
}

namespace {

// Prepares the channel, then asks it for its first scans.
void armChannel(int ch, const core::MeasConfig &trigger, uint16_t scansPerTrigger)
{
    core::Global &g = global;
    const auto c = static_cast<std::size_t>(ch);
    // The scan counter starts at 0. A preparation error is reported, and the scans are asked for
    // anyway.
    g.ScanCounter[c] = 0;
    if (const int32_t r = core::PrepareChannel(ch))
        core::ReportDeviceError(ch, "QVX_PrepareMeasData", r);
    const bool burst = core::ExternalTriggerMode(trigger);
    // Under an external trigger, the channel waits for a burst of scansPerTrigger scans; otherwise
    // a single scan is asked for and none count as outstanding.
    g.ScansOutstanding[c] = burst ? static_cast<int16_t>(scansPerTrigger) : int16_t(0);
    if (const int32_t r = core::MeasureScans(ch, burst ? static_cast<int16_t>(scansPerTrigger) : int16_t(1)))
        core::ReportDeviceError(ch, "QVX_Measure", r);
}

bool isRunChannel(int ch)
{
    return global.TimeSeriesChannels[static_cast<std::size_t>(ch)] == 1;
}

void failStart()
{
    core::Global &g = global;
    ReleaseSeriesInstruments();
    // The measurement handed over is stopped: nothing measures.
    core::GreyCommandsWhileMeasuring(false);
    g.TimeSeriesRunning = false;
    g.ColorTimeSeriesActive = false;
    g.IrrTimeSeriesActive = false;
    // RunChannel ends at the highest active channel, since each active one overwrites it.
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (core::ChannelIsActive(ch))
            g.RunChannel = static_cast<uint8_t>(ch);
    // The main window comes back unless the program is closing.
    if (!g.ProgramClosing)
        core::MainUi().setVisible(ui::Form1, true);
}

void succeed(THisdrawForm &w)
{
    core::Global &g = global;
    // Saturation flags of any earlier run are cleared.
    g.FunctionSaturated.fill(false);
    g.TimeSeriesIdle = false;
    core::GreyCommandsWhileMeasuring(true);
    bool outstanding = false;
    // Start/pause stays disabled while any run channel still awaits triggered scans.
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        outstanding = outstanding || (isRunChannel(ch) && g.ScansOutstanding[static_cast<std::size_t>(ch)] > 0);
    w.StartPauseButton->setEnabled(!outstanding);
    // The window is shown only when functions are active.
    if (g.ActiveFunctionCount > 0)
        w.show();
}

} // namespace

void CheckHistoryPrerequisites(int f, bool &ok)
{
    const core::Global::HCFrecord &h = global.HcfFunctions[static_cast<std::size_t>(f)];
    const QString wrongChannel = QStringLiteral("Wrong Spectrometer channel in Function F") + QString::number(f + 1);
    // ok starts true, so a type without checks passes.
    ok = true;
    switch (h.FunctionType) {
    case 1:
    case 3:
    case 4:
        if (!channelExists(h.Channel)) {
            errorBox(wrongChannel);
            ok = false;
            return;
        }
        // The channel is marked even when its mode data are missing and ok is false.
        ok = hasModeData(h.Channel, h.MeasureMode, f);
        markChannel(h.Channel, f);
        break;
    // Type 2 checks its expression, which marks every channel it names.
    case 2: checkExpression(f, ok); break;
    case 5:
        if (!channelExists(h.Channel)) {
            errorBox(wrongChannel);
            ok = false;
            return;
        }
        markChannel(h.Channel, f);
        break;
    case 7:
    case 8: {
        // A channel that does not exist has no dark or reference either.
        const auto c = static_cast<std::size_t>(h.Channel);
        // Short-circuit order: a channel that does not exist stops the check before its saved
        // flags are read. Types 7 and 8 need a dark and a reference in any mode.
        if (!channelExists(h.Channel) || !global.DarkSaved[c] || !global.ReferenceSaved[c]) {
            errorBox(QStringLiteral("Missing reference and/or dark data") + inFunction(f));
            ok = false;
            return;
        }
        markChannel(h.Channel, f);
        break;
    }
    // Other types, type 0 and type 6 included, need no checks here.
    default: break;
    }
}

bool AnyValueFunction()
{
    for (const core::Global::HCFrecord &h : global.HcfFunctions)
        if (h.FunctionType != 0 && h.FunctionType != 3)
            return true;
    return false;
}

void StartHistoryMeasurement(bool &ok)
{
    core::Global &g = global;
    if (!HisdrawForm) {
        ok = false;
        return;
    }
    THisdrawForm &w = *HisdrawForm;
    for (platform::Chart *chart : w.Charts)
        chart->setMarginRight(kChartMarginRight);
    // Cleared before the checks fill them again for this run.
    g.TimeSeriesChannels.fill(0);
    for (auto &row : g.FunctionUsesChannel)
        row.fill(false);
    LoadHistorySettings();
    g.ActiveFunctionCount = 0;

    bool warnAutoAdjust = false;
    for (int f = 0; f < core::Global::HistoryFunctionCount; ++f) {
        const auto i = static_cast<std::size_t>(f);
        // Peak histories are reset for every function, defined or not.
        g.PeakHistoryCount[i] = 0;
        g.PeakHistoryWavelength[i].fill(-1);
        g.PeakHistoryIntensity[i].fill(-1);
        g.TimeSeriesColumn[i] = 0;
        const core::Global::HCFrecord &h = g.HcfFunctions[i];
        if (h.FunctionType == 0)
            continue;
        // Columns follow function order. For example, with only F1 and F4 defined, F1 gets column
        // 1, F4 gets column 2, and the others keep 0.
        g.TimeSeriesColumn[i] = ++g.ActiveFunctionCount;
        CheckHistoryPrerequisites(f, ok);
        // The first failing function stops the start; its message has already been shown.
        if (!ok)
            return;
        warnAutoAdjust = warnAutoAdjust || followsIrradianceTime(h);
    }
    // The warning appears at most once per start.
    if (warnAutoAdjust && g.AAIApplyAutoAdjust)
        platform::ShowMessage(kAutoAdjustWarning);

    // Placed after the loop, so that every value function's channels are marked before scripts
    // inherit them.
    inheritScriptChannels();

    if (g.SyncMode && g.SyncMaster < core::MaxChannels)
        g.TimeSeriesChannels[g.SyncMaster] = 1;

    if (const RunOutputSettings output = OutputSettingsOf(0); output.save && !kit::FindFile(output.file).isEmpty()) {
        if (!MayOverwriteOutput(output.file)) {
            ok = false;
            return;
        }
    } else {
        // Only when no overwrite question was asked.
        platform::Delay(100);
        // The wait handles messages: the program may be closing or measuring by now.
        if (g.ProgramClosing || g.Measuring || core::StartStopShowsStop()) {
            ok = false;
            return;
        }
    }

    // A run channel that is not activated stops the start.
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        if (isRunChannel(ch) && g.ChannelActive[c] != 1) {
            platform::ShowMessage(QStringLiteral("Channel ") + core::DeviceFriendlyName(ch)
                                  + QStringLiteral(" needs to be activated \r(menu Setup - Hardware) before HCF "
                                                   "measurements can be started"));
            ok = false;
            return;
        }
        // Reset to 0 for every channel, so the first scan's elapsed time is its time of day.
        g.LastSaveTime[c] = 0;
        g.LastSpreadsheetLogTime[c] = 0;
        // RunChannel ends at the highest run channel.
        if (isRunChannel(ch))
            g.RunChannel = static_cast<uint8_t>(ch);
    }

    // Checked only after the channel checks have passed.
    if (g.ActiveFunctionCount == 0) {
        platform::MessageDlg(QStringLiteral("None of the History Channel Functions have been selected"),
                             platform::MsgDlgType::Information, platform::mbOK);
        ok = false;
        return;
    }

    LayOutRunWindow(w, 0, g.HistoryNoDisplay);
    w.DescribeTimeSeriesFunction(0);
    const QDateTime now = kit::Now();
    // Recorded before the report header and the charts; BeginRow and AdvanceTimeAxis measure from
    // it.
    g.TimeSeriesStartTime = core::TimePart(now);
    g.TimeSeriesStartDate = core::DatePart(now);
    if (OutputSettingsOf(0).save)
        WriteHistoryReportHeader();

    PrepareRunCharts(w);
    StartHistoryLog();

    BindSeriesInstruments();
    // The run is marked running before the channels are armed.
    g.TimeSeriesRunning = true;
    StartTimeSeriesAcquisition();
}

void StartTimeSeriesAcquisition()
{
    core::Global &g = global;
    core::BeginRun();
    // The simulation takes one call, with the integration time rounded and clamped to the unsigned
    // range and averages no lower than 0. No channel is armed.
    if (g.SimulationMode) {
        core::SimulateScan(static_cast<uint32_t>(kit::RoundClamped(g.CurrentIntTime, 0, UINT32_MAX)),
                           static_cast<uint32_t>(std::max(g.CurrentAverages, 0)), core::MainWindowHandle());
        return;
    }
    // Without sync, each run channel is armed with its own trigger settings and burst size.
    if (!g.SyncMode) {
        for (int ch = 0; ch < core::ChannelCount(); ++ch)
            if (isRunChannel(ch))
                armChannel(ch, g.MeasConfigs[static_cast<std::size_t>(ch)], g.ScansPerTrigger[static_cast<std::size_t>(ch)]);
        return;
    }
    const int master = g.SyncMaster;
    // A master outside the channel tables leaves every channel unarmed.
    if (master >= core::MaxChannels)
        return;
    const core::MeasConfig &trigger = g.MeasConfigs[static_cast<std::size_t>(master)];
    const uint16_t burst = g.ScansPerTrigger[static_cast<std::size_t>(master)];
    // The other run channels take the master's trigger settings and burst size, and are armed
    // before the master.
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (ch != master && isRunChannel(ch))
            armChannel(ch, trigger, burst);
    // An inactive master is not armed; a message names it instead.
    if (g.ChannelActive[static_cast<std::size_t>(master)] == 1)
        armChannel(master, trigger, burst);
    else
        platform::ShowMessage(QStringLiteral("Master channel (") + g.ChannelNames[static_cast<std::size_t>(master)]
                              + QStringLiteral(" not enabled"));
}

void StartTimeSeries(uint8_t mode)
{
    // Blocks a second start while this one runs, for instance from messages handled during a wait
    // or a dialog.
    static bool starting = false;
    core::Global &g = global;
    if (starting || g.TimeSeriesRunning)
        return;
    starting = true;
    // Resets the guard on every exit, a thrown exception included.
    struct Done {
        ~Done() { starting = false; }
    } done;

    THisdrawForm *w = HisdrawForm;
    if (w) {
        w->SetRefButtonImage(core::MainUi().checked(ui::Tile1) ? THisdrawForm::TileImage : THisdrawForm::ReferenceImage);
        if (oxdisp)
            oxdisp->hide();
        if (Chemdisp)
            Chemdisp->hide();
        HideHistoryDrawControls();
        // Every info line is set to 8 points.
        for (QLabel *info : w->infochart) {
            QFont font = info->font();
            font.setPointSize(8);
            info->setFont(font);
        }
    }

    // A missing window or a mode above 2 goes straight to failStart.
    bool ok = w != nullptr && mode <= 2;
    try {
        if (ok) {
            // Set before the arming, so that no scan of the run is taken for another kind.
            g.ColorTimeSeriesActive = mode == 1;
            g.IrrTimeSeriesActive = mode == 2;
            if (mode == 1)
                StartColorTimeSeries(ok);
            else if (mode == 2)
                StartIrradianceTimeSeries(ok);
            else
                StartHistoryMeasurement(ok);
        }
    } catch (...) {
        failStart();
        throw;
    }
    if (ok)
        succeed(*w);
    else
        failStart();
}

} // namespace history
