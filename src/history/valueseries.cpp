/*
 * Runs the colour and irradiance series on the history run's machinery. Both starts go through
 * startValueSeries, driven by a ValueSeriesKind table: which functions are used, their channels,
 * the data each channel needs and the messages shown. A start marks the global channel and column
 * tables, may ask about overwriting, lays out the window, writes the header, sets
 * TimeSeriesRunning and arms acquisition. ProcessValueScan then handles each scan, through
 * UpdateValueChart when graphics are shown and directly otherwise. The forms are reached through
 * entries set by UseApplicationEntries, else through the main window's.
 */
#include "history/valueseries.h"

#include "core/settings/irrtimesettings.h"
#include "history/THisdrawForm.h"
#include "history/colourseries.h"
#include "history/irrseries.h"
#include "history/processoutputs.h"
#include "history/seriesinstruments.h"
#include "history/timeseriescharts.h"
#include "history/timeserieslog.h"
#include "history/timeseriesoutput.h"
#include "history/timeseriesscan.h"
#include "history/timeseriesstart.h"
#include "mainwindow/window/TForm1.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartseries.h"
#include "platform/dialogs.h"
#include "state/cie/labtorgb.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/shorttext.h"
#include "state/kit/textfile.h"

#include <QLabel>
#include <optional>

namespace history {

using core::global;

namespace {

constexpr uint8_t kColourKind = 1;

// A function-local static: it starts as nullptr, and UseApplicationEntries assigns it through the
// returned reference.
mainwindow::ApplicationEntries *&chosenEntries()
{
    static mainwindow::ApplicationEntries *entries = nullptr;
    return entries;
}

mainwindow::ApplicationEntries *applicationEntries()
{
    if (chosenEntries())
        return chosenEntries();
    // Null when no entries were chosen and no main window exists; every caller then skips the
    // form.
    return mainwindow::Form1 ? &mainwindow::Form1->entries() : nullptr;
}

mainwindow::ColourEntry *colourEntry()
{
    mainwindow::ApplicationEntries *entries = applicationEntries();
    return entries ? entries->colour : nullptr;
}

// What a start and a scan take of the kind's definitions and settings.
struct ValueSeriesKind {
    uint8_t kind;
    bool (*used)(int f);
    uint8_t (*channel)(int f);
    bool (*hasData)(std::size_t ch);
    const char *missingData;
    const char *noneSelected;
};

// A colour function is used unless its parameter text is "None"; its channel needs both dark and
// reference data saved.
const ValueSeriesKind kColourSeries{
    kColourKind,
    [](int f) { return ColorParameterText(f) != u"None"; },
    [](int f) { return global.CooTimeFunctions[static_cast<std::size_t>(f)].Channel; },
    [](std::size_t ch) { return global.DarkSaved[ch] && global.ReferenceSaved[ch]; },
    "Missing reference and/or dark data, required for Function F",
    "No color parameters have been selected for time series measurements",
};

// An irradiance function is used when its Code is 0 or more; its channel needs dark data and an
// intensity calibration.
const ValueSeriesKind kIrradianceSeries{
    2,
    [](int f) { return global.IrrTimeFunctions[static_cast<std::size_t>(f)].Code >= 0; },
    [](int f) { return global.IrrTimeFunctions[static_cast<std::size_t>(f)].Channel; },
    [](std::size_t ch) { return global.DarkSaved[ch] && global.IntensityCalibrated[ch]; },
    "Missing intensity calibration and/or dark data, required for Function F",
    "No Irradiance Parameters have been selected for time series measurements",
};

void startValueSeries(const ValueSeriesKind &kind, bool &ok)
{
    core::Global &g = global;
    // Without the history window the start fails with no message.
    if (!HisdrawForm) {
        ok = false;
        return;
    }
    THisdrawForm &w = *HisdrawForm;
    g.TimeSeriesChannels.fill(0);
    for (auto &row : g.FunctionUsesChannel)
        row.fill(false);
    if (kind.kind == kColourKind) {
        if (mainwindow::ColourEntry *colour = colourEntry())
            colour->LoadColorTimeSettings();
    } else {
        core::LoadIrrTimeSettings();
    }
    g.ActiveFunctionCount = 0;
    for (int f = 0; f < 8; ++f) {
        const auto i = static_cast<std::size_t>(f);
        g.TimeSeriesColumn[i] = 0;
        if (!kind.used(f))
            continue;
        // Columns are numbered from 1 in function order: with functions 0, 2 and 5 used, they get
        // columns 1, 2 and 3, and the others keep 0.
        g.TimeSeriesColumn[i] = ++g.ActiveFunctionCount;
        // A channel beyond those in use (a file may hold any byte) has none of the data either.
        const uint8_t ch = kind.channel(f);
        if (ch >= core::ChannelCount() || !kind.hasData(ch)) {
            // The message names the function from 1: function index 2 appears as "Function F3".
            platform::MessageDlg(QLatin1String(kind.missingData) + QString::number(f + 1), platform::MsgDlgType::Error,
                                 platform::mbOK);
            ok = false;
            return;
        }
        g.TimeSeriesChannels[ch] = 1;
        g.FunctionUsesChannel[ch][i] = true;
    }

    const RunOutputSettings output = OutputSettingsOf(kind.kind);
    // The question comes only when saving to a file that is found; No stops the start before
    // anything is written.
    if (output.save && !kit::FindFile(output.file).isEmpty() && !MayOverwriteOutput(output.file)) {
        ok = false;
        return;
    }
    // This check follows the overwrite question, so with nothing selected the user may still be
    // asked about the file first.
    if (g.ActiveFunctionCount == 0) {
        platform::MessageDlg(QLatin1String(kind.noneSelected), platform::MsgDlgType::Information, platform::mbOK);
        ok = false;
        return;
    }

    LayOutRunWindow(w, kind.kind, output.noDisplay);
    w.DescribeTimeSeriesFunction(kind.kind);
    const QDateTime now = kit::Now();
    // Time and date come from one reading of the clock, so they always belong together.
    g.TimeSeriesStartTime = core::TimePart(now);
    g.TimeSeriesStartDate = core::DatePart(now);
    if (output.save) {
        if (kind.kind == kColourKind)
            WriteColorReportHeader();
        else
            WriteIrradianceReportHeader();
    }
    PrepareRunCharts(w);
    StartValueSeriesLog();

    // Acquisition is armed last, once the header, charts, log and instruments are ready and the
    // run is flagged as running.
    BindSeriesInstruments();
    g.TimeSeriesRunning = true;
    StartTimeSeriesAcquisition();
}

} // namespace

void StartColorTimeSeries(bool &ok)
{
    startValueSeries(kColourSeries, ok);
}

void StartIrradianceTimeSeries(bool &ok)
{
    startValueSeries(kIrradianceSeries, ok);
}

void ProcessValueScan(uint8_t ch, const RunOutputSettings &output, TimeSeriesScanRecord &scan)
{
    core::Global &g = global;
    THisdrawForm *w = HisdrawForm;
    // row is null when this scan writes no row; each AppendField checks it.
    IsSpreadsheetLogDue(ch, scan.spreadsheetNow);
    QString *row = BeginScanRow(ch, output, scan);
    const bool graphics = !output.noDisplay && w;
    std::optional<IrradianceScanRows> irradiance;
    if (output.kind != kColourKind)
        irradiance.emplace(ch);
    if (graphics)
        w->Texts.placePanels(*w);
    for (int c = 1; c <= g.ActiveFunctionCount; ++c) {
        // Columns 1 .. ActiveFunctionCount map back to their functions; a result of 8 or more has
        // no function and is skipped.
        const int f = FunctionOfColumn(c);
        if (f >= 8)
            continue;
        const auto i = static_cast<std::size_t>(f);
        const bool uses = ComputedFromChannel(f, ch);
        // With graphics, UpdateValueChart computes the value, updates outputs and sets the title;
        // without graphics, the value is computed here and handled below.
        if (graphics) {
            if (uses)
                UpdateValueChart(*w, c, f, scan);
        } else if (uses) {
            ComputeFunctionValue(f, scan.values);
        }
        // Functions not fed by this channel still get a field in the row, left empty.
        scan.computed[i] = uses;
        if (row)
            AppendField(*row, uses ? kit::ValueText(scan.values[i]).view() : QStringView(), 10);
        if (graphics)
            continue;
        // Only the functions computed from this scan change their outputs.
        if (uses)
            UpdateProcessOutputs(f, scan.values[i], OutputVolts());
        if (uses && w)
            ShowInfoLine(*w, c, f, scan.values[i]);
        // Without graphics, any saturated function marks the scan, including one not computed from
        // this channel. With graphics, only computed ones do, inside UpdateValueChart.
        if (g.FunctionSaturated[i])
            scan.anySaturated = true;
    }
    // Without graphics, the panel is repainted once, after every column.
    if (!graphics && w)
        w->SatPanels[0]->update();
    EndScanRow(row, output.backup ? u".bak" : QStringView(), scan.anySaturated);
    LogValueSeriesScan(scan);
}

void UpdateValueChart(THisdrawForm &w, int column, int f, TimeSeriesScanRecord &scan)
{
    core::Global &g = global;
    // Columns 1 .. 8 select charts 0 .. 7, while DisplaySpan is indexed by function.
    const auto k = static_cast<std::size_t>(column - 1);
    const auto i = static_cast<std::size_t>(f);
    platform::Chart &chart = *w.Charts[k];
    const double x = AdvanceTimeAxis(chart, *w.Series[k], w.DisplaySpan[i], scan.historyFactor);
    if (g.ColorTimeSeriesActive) {
        // The swatch and the value from one call of the library.
        cie::Triple lab{};
        ComputeColorValue(f, scan.values[i], &lab);
        // The flag is whether the first Lab component is at least 50: 62 gives true, 40 gives
        // false.
        SetSwatchColours(*w.SamplePanels[k], ScreenColour(cie::LabToColor(lab)), lab[0] >= 50);
    } else {
        ComputeFunctionValue(f, scan.values);
    }
    const double value = scan.values[i];
    UpdateProcessOutputs(f, value, OutputVolts());
    // A saturated value is flagged on its point as well as on the scan.
    AddChartPoint(w, column, x, value, g.FunctionSaturated[i]);
    if (g.FunctionSaturated[i])
        scan.anySaturated = true;
    ShowChartTitle(w, column, f, u" = ", value);
}

void ShowFunctionWithoutValue(THisdrawForm &w, int column, int f)
{
    const core::Global &g = global;
    // The cases are checked in order: a run without display gets the info line; a colour or
    // irradiance run, a title with " = "; a history run, a title with two spaces, except for
    // function type 3.
    const bool valueSeries = g.ColorTimeSeriesActive || g.IrrTimeSeriesActive;
    const QString lack = SeriesLackText(SeriesFunctionLack(f));
    if (OutputSettingsOf(RunKind()).noDisplay)
        ShowInfoLine(w, column, f, lack);
    else if (valueSeries)
        ShowChartTitle(w, column, f, u" = ", lack);
    else if (g.HcfFunctions[static_cast<std::size_t>(f)].FunctionType != 3)
        ShowChartTitle(w, column, f, u"  ", lack);
}

bool ShowValueSeriesInfo()
{
    const core::Global &g = global;
    // During a colour or irradiance run, true is returned even when the form cannot be reached.
    mainwindow::ApplicationEntries *entries = applicationEntries();
    // The definitions are read from their file again; the run's, each function at its
    // instrument's channel, are shown.
    if (g.ColorTimeSeriesActive) {
        if (mainwindow::ColourEntry *colour = entries ? entries->colour : nullptr) {
            colour->LoadColorTimeSettings();
            ApplySeriesInstruments();
            colour->ShowColorTimeFunction();
            colour->ShowSettingsPage(QStringLiteral("TabSheetTime"));
            colour->DisableColorTimeControls();
            colour->CooparamboxClick();
            colour->ShowColorTimeInfo();
        }
        return true;
    }
    if (g.IrrTimeSeriesActive) {
        if (mainwindow::IrradianceEntry *irradiance = entries ? entries->irradiance : nullptr) {
            core::LoadIrrTimeSettings();
            ApplySeriesInstruments();
            irradiance->ShowIrrTimeInfo();
        }
        return true;
    }
    return false;
}

void UseApplicationEntries(mainwindow::ApplicationEntries *entries)
{
    // Passing nullptr brings back the main window's entries.
    chosenEntries() = entries;
}

void ReleaseColourForm()
{
    mainwindow::ColourEntry *colour = colourEntry();
    // Only a form that is on screen is changed.
    if (colour && colour->ColorFormVisible()) {
        colour->EnableColorTimeControls();
        colour->HideColorForm();
    }
}

} // namespace history
