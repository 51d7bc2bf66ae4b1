/*
 * Handles each scan handed to a running time series. ProcessTimeSeriesScan reads the current run's
 * output settings and sends a history run to processHistoryScan; other kinds go to
 * ProcessValueScan. processHistoryScan walks the active columns and, for each function fed by the
 * scanned channel, updates its chart or its value line, its analog outputs and its log, and adds
 * its field to the row. The row is begun in one static text only when IsSaveDue allows and the
 * output file is open, and EndScanRow writes it and the saturation log. Saturation reaches the row
 * through scan.anySaturated and global.FunctionSaturated, and OutputVolts keeps the last volts of
 * each function between scans.
 */
#include "history/timeseriesscan.h"

#include "core/device/outputs.h"
#include "history/THisdrawForm.h"
#include "history/integralpeak.h"
#include "history/processoutputs.h"
#include "history/seriesinstruments.h"
#include "history/timeseriescharts.h"
#include "history/timeserieslog.h"
#include "history/timeseriesoutput.h"
#include "history/valueseries.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartseries.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/shorttext.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <QDate>
#include <QLabel>
#include <cmath>

namespace history {

using core::global;

namespace {

// Blank text that is put in a row in place of the value field of a function that has no value for
// this scan.
constexpr QStringView kBlankValue = u"          ";

// The time of day as TimeToStr writes it, made again only when its second or the format changes
// (or with every call while the format shows milliseconds).
QStringView timeOfDayText(const QTime &time)
{
    // Kept between calls: the format the cached text was made with, whether that format shows
    // milliseconds, the second of day the text was made for, and the text itself.
    static QString format, text;
    static bool milliseconds = false;
    static int second = -1;
    const QString &current = kit::formatSettings().LongTimeFormat;
    // Whole seconds since midnight. For example, 13:05:07.250 gives 47107.
    const int now = time.msecsSinceStartOfDay() / 1000;
    // A new format invalidates the cache. Second -1 matches no time of day, so the text is made
    // again below.
    if (current != format) {
        format = current;
        // A 'z' in either case in the format counts as milliseconds shown. From then on every call
        // remakes the text, because the cache key is only the second.
        milliseconds = format.contains(u'z', Qt::CaseInsensitive);
        second = -1;
    }
    if (now != second || milliseconds) {
        text = kit::TimeToStr(time);
        second = now;
    }
    // The view points into the static text, so it stays valid only until a later call remakes it.
    return text;
}

} // namespace

// Builds the field in a ShortText padded to width, then appends it. A shorter text therefore adds
// exactly width characters to the row.
void AppendField(QString &row, QStringView text, int width)
{
    kit::ShortText field;
    field.append(text);
    field.padTo(width);
    row += field.view();
}

QString &BeginRow()
{
    // One row text for the whole process, reused by every scan. BeginRow hands out a reference to
    // it, so a row must be written before the next BeginRow empties it.
    static QString row;
    // Eight fields and the time: room for them from the first row on.
    if (row.capacity() < 256)
        row.reserve(256);
    // Empties the text while keeping the reserved room, so later rows do not allocate again.
    row.resize(0);
    const core::Global &g = global;
    const QDateTime now = kit::Now();
    // The time-of-day field, 16 wide, comes from the cached text, so a second's text is made only
    // once.
    AppendField(row, timeOfDayText(now.time()), 16);
    // Elapsed days since the start, with date and time parts added so that a crossing of midnight
    // counts. For example, a start at 10:00 and a scan at 10:00:30 on the same day give 30/86400
    // days, which the next line writes as 30 seconds with two decimals.
    const double days = core::DatePart(now) + core::TimePart(now) - g.TimeSeriesStartDate - g.TimeSeriesStartTime;
    AppendField(row, kit::FixedShortText(days * 86400, 2).view(), 10);
    return row;
}

void WriteRow(kit::AppendStream &file, QString &row, QStringView copyExtension)
{
    // The line end is added to the kept row just before the single write. The row is not emptied
    // here; BeginRow does that.
    row += u"\r\n";
    AppendSecuredRow(file, row, copyExtension);
}

void WriteValueText(QString &text, int f, QStringView separator, QStringView value)
{
    text += u'F';
    text += QChar(u'1' + f);
    text += separator;
    text += value;
}

QString *BeginScanRow(uint8_t ch, const RunOutputSettings &output, TimeSeriesScanRecord &scan)
{
    // IsSaveDue runs even while the file is closed, so the channel's last save time still moves on
    // at each due scan.
    IsSaveDue(ch, output, scan.saveNow);
    return scan.saveNow && TimeSeriesOutputFile().isOpen() ? &BeginRow() : nullptr;
}

void EndScanRow(QString *row, QStringView copyExtension, bool anySaturated)
{
    // A scan that writes no row has nothing to log either.
    if (!row)
        return;
    kit::AppendStream &file = TimeSeriesOutputFile();
    // Two separate tries. A refused row returns before the log step, so no saturation is logged
    // for a row that is not on disk. A log that fails after a written row is reported on its own.
    try {
        WriteRow(file, *row, copyExtension);
    } catch (const platform::EInOutError &error) {
        TellRowNotWritten(error);
        return;
    }
    try {
        if (LogSaturation(file.path(), anySaturated))
            SaturationLogged();
    } catch (const platform::EInOutError &error) {
        TellSaturationNotLogged(error);
    }
}

bool LogSaturation(const QString &outputFile, bool anySaturated)
{
    const core::Global &g = global;
    // All three must hold: logging to file is on, the saturation setting is above zero, and this
    // row saturated. Otherwise nothing is touched.
    if (!g.SatLogToFile || g.SaturationSetting <= 0 || !anySaturated)
        return false;
    const QString log = WithExtension(outputFile, QStringLiteral(".sat"));
    // The log is created with its header line and an empty line only when it is not found yet. An
    // existing log is left as it is.
    if (kit::FindFile(log).isEmpty())
        kit::WriteTextLines(log, {QStringLiteral("Saturation detection file "), QString()});
    return true;
}

double AdvanceTimeAxis(platform::Chart &chart, platform::ChartSeries &line, double span, double historyFactor)
{
    const core::Global &g = global;
    const QDateTime now = kit::Now();
    // Days since midnight of the start day.
    const double x = core::DatePart(now) - g.TimeSeriesStartDate + core::TimePart(now);
    const double elapsed = core::DatePart(now) + core::TimePart(now) - g.TimeSeriesStartDate - g.TimeSeriesStartTime;
    // The axis shows the last span days ending at x once the run has lasted longer than span.
    // Before that, the axis is left as set.
    if (elapsed > span)
        chart.bottomAxis().setMinMax(x - span, x);
    // At most one point is dropped per call. For example, with span 0.01 days and factor 3, every
    // call after 0.03 days removes the oldest point.
    if (elapsed > historyFactor * span && line.count() > 0)
        line.removeFirst();
    return x;
}

void AddChartPoint(THisdrawForm &w, int column, double x, double value, bool saturated)
{
    // Series k holds the column's line and Series k+8 its saturation marks. Column 1 uses series 0
    // and 8.
    const auto k = static_cast<std::size_t>(column - 1);
    platform::ChartSeries &line = *w.Series[k];
    platform::ChartSeries &marks = *w.Series[k + 8];
    line.add(x, value);
    if (global.SatShowInGraph && saturated)
        marks.add(x, value);
    // The line has just received a point, so x(0) exists. Marks left of the line's first point are
    // dropped, so that the marks keep pace with the line after AdvanceTimeAxis has dropped its
    // oldest point.
    while (marks.count() > 0 && marks.x(0) < line.x(0))
        marks.removeFirst();
}

namespace {

void processHistoryScan(uint8_t ch, const RunOutputSettings &output, TimeSeriesScanRecord &scan)
{
    const OneScanOfValues once;
    core::Global &g = global;
    THisdrawForm *w = HisdrawForm;
    // Decided before the loop, because a view-spectrum function without graphics is logged only on
    // a spreadsheet scan.
    IsSpreadsheetLogDue(ch, scan.spreadsheetNow);
    QString *row = BeginScanRow(ch, output, scan);
    // A window can exist in a run without display; it then shows value lines instead of charts.
    const bool graphics = !output.noDisplay && w;
    if (graphics)
        w->Texts.placePanels(*w);
    // Static, so their capacity is reused from scan to scan.
    static std::vector<double> wavelengths, values;
    for (int c = 1; c <= g.ActiveFunctionCount; ++c) {
        const int f = FunctionOfColumn(c);
        // Columns whose function number lies beyond the history functions are skipped and get no
        // field in the row.
        if (f >= core::Global::HistoryFunctionCount)
            continue;
        const auto i = static_cast<std::size_t>(f);
        const bool uses = ComputedFromChannel(f, ch);
        const bool viewSpectrum = g.HcfFunctions[i].FunctionType == 3;
        // With graphics, UpdateHistoryChart computes the value, sets the outputs and logs. The
        // branches below do the same work for a run without graphics.
        if (graphics) {
            if (uses)
                UpdateHistoryChart(*w, c, f, scan);
        } else if (viewSpectrum) {
            // Only the spreadsheet log takes the spectrum of a run without graphics.
            if (uses && scan.spreadsheetNow) {
                ComputeViewSpectrum(f, wavelengths, values, false);
                LogHistoryFunction(f, values, scan);
            }
        } else if (uses) {
            // Only the functions computed from this scan change their outputs.
            scan.computed[i] = ComputeFunctionValue(f, scan.values);
            if (scan.computed[i])
                UpdateProcessOutputs(f, scan.values[i], OutputVolts());
            if (w)
                ShowInfoLine(*w, c, f, scan.value(i));
            LogHistoryFunction(f, {}, scan);
        }
        // View-spectrum functions add no field, so the row has one field for each value-function
        // column.
        if (row && !viewSpectrum) {
            if (scan.computed[i])
                AppendField(*row, kit::ValueText(scan.values[i]).view(), 10);
            else
                *row += kBlankValue;
        }
        // Only functions fed by this channel can mark the scan as saturated.
        if (uses && g.FunctionSaturated[i])
            scan.anySaturated = true;
    }
    // A history run keeps a copy beside its file: ".bak" with the backup option, else ".dat"
    // (none when the file is that already).
    EndScanRow(row, output.backup ? u".bak" : u".dat", scan.anySaturated);
    // Runs even when no row was written this scan.
    LogHistoryRow(scan);
}

} // namespace

std::array<double, 8> &OutputVolts()
{
    // Zeroed at first use, indexed by function number, and written by UpdateProcessOutputs.
    static std::array<double, 8> volts{};
    return volts;
}

void IsSaveDue(uint8_t ch, const RunOutputSettings &output, bool &due)
{
    core::Global &g = global;
    if (!output.save) {
        due = false;
        return;
    }
    // Milliseconds of the day, taken as unsigned so that the difference on the next line wraps.
    const auto now = static_cast<uint32_t>(kit::Now().time().msecsSinceStartOfDay());
    // After midnight the subtraction wraps. For example, a last save at 86,399,000 and a scan at
    // 500 give a value near 2^32, so that scan is due. At the start of a run the last save time is
    // 0, so elapsed is the time of day.
    const uint32_t elapsed = now - g.LastSaveTime[ch];
    // Only history runs write every scan at interval 0; the others need a millisecond between.
    due = (output.saveEvery == 0 && output.kind == 0) || elapsed / 1000.0 > output.saveEvery;
    if (due)
        g.LastSaveTime[ch] = now;
}

void ProcessTimeSeriesScan(uint8_t ch)
{
    // A channel number beyond the channel tables is ignored.
    if (ch >= core::MaxChannels)
        return;
    ShowWhatSeriesFunctionsLack();
    const RunOutputSettings output = OutputSettingsOf(RunKind());
    // A fresh record for each scan: no value computed, flags false, and a history factor of 3.
    TimeSeriesScanRecord scan;
    if (output.kind == 0)
        processHistoryScan(ch, output, scan);
    else
        ProcessValueScan(ch, output, scan);
}

QString OutputSuffix(int f)
{
    QString suffix;
    AppendOutputSuffix(suffix, f);
    return suffix;
}

void AppendOutputSuffix(QString &text, int f)
{
    const core::Global &g = global;
    // No suffix unless process control is enabled.
    if (!core::MainUi().checked(ui::PC_Enable1))
        return;
    for (std::size_t out = 0; out < 2; ++out) {
        // Each setting holds a function number as a double and is rounded before the comparison.
        // For example, settings {2.0, 5.0} with f = 5 match output 1. The first output that
        // matches wins, and the volts come from f's slot.
        if (std::lround(g.AnalogOutSettings[out]) == f) {
            text += u" (";
            text += kit::FixedShortText(OutputVolts()[static_cast<std::size_t>(f)], 2).view();
            text += u" V) ";
            return;
        }
    }
}

void ShowInfoLine(THisdrawForm &w, int column, int f, std::optional<double> value)
{
    // A missing value becomes an empty view, so the line shows nothing after "Output =".
    ShowInfoLine(w, column, f, value ? kit::ValueText(*value).view() : QStringView());
}

void ShowInfoLine(THisdrawForm &w, int column, int f, QStringView value)
{
    const auto k = static_cast<std::size_t>(column - 1);
    QString &text = w.Texts.lineText(column - 1);
    WriteValueText(text, f, u":", w.FunctionDescriptions[k]);
    text += u"  Output = ";
    text += value;
    AppendOutputSuffix(text, f);
    w.Texts.showLine(*w.infochart[k], column - 1);
    // The saturation mark follows the function's last evaluation, not just this scan's channel.
    w.infosat[k]->setVisible(global.FunctionSaturated[static_cast<std::size_t>(f)]);
}

PixelRange ViewSpectrumPixels(int f)
{
    const core::Global &g = global;
    const core::Global::HCFrecord &h = g.HcfFunctions[static_cast<std::size_t>(f)];
    PixelRange r;
    // A function on a channel outside the tables gets the empty range: first 0, last -1, count 0.
    if (h.Channel >= core::MaxChannels)
        return r;
    const auto c = static_cast<std::size_t>(h.Channel);
    // The last usable pixel. For example, 2048 pixels with 10 skipped on the right give 2037,
    // capped at MaxPixels - 1.
    const int end = std::min<int>(g.DeviceConfigs[c].NrPixels - g.SkipPixelsRight[c] - 1, core::MaxPixels - 1);
    // The truncated pixel of the from-wavelength, but never left of the skipped pixels or below 0.
    r.first = std::max<int>(static_cast<int>(std::trunc(core::WavelengthToPixel(h.Channel, h.FromWavelength))),
                            std::max<int>(g.SkipPixelsLeft[c], 0));
    const float upper = core::WavelengthToPixel(h.Channel, h.ToWavelength);
    // The truncated pixel of the to-wavelength plus one, capped at end. For example, pixels 100.7
    // and 200.2 give the range 100 .. 201. An upper value of 0 or less leaves a single pixel at
    // first.
    r.last = upper > 0 ? std::min(static_cast<int>(std::trunc(upper)) + 1, end) : r.first;
    // A start beyond the last usable pixel makes the count zero.
    if (r.first > end)
        r.last = r.first - 1;
    return r;
}

void ComputeViewSpectrum(int f, std::vector<double> &wavelengths, std::vector<double> &values, bool flagSaturation)
{
    core::Global &g = global;
    const auto i = static_cast<std::size_t>(f);
    const core::Global::HCFrecord &h = g.HcfFunctions[i];
    const PixelRange r = ViewSpectrumPixels(f);
    // Both vectors are emptied first, so an empty range gives empty outputs and a cleared flag.
    wavelengths.clear();
    values.clear();
    if (flagSaturation)
        g.FunctionSaturated[i] = false;
    if (r.count() <= 0)
        return;
    const auto c = static_cast<std::size_t>(h.Channel);
    const bool tile = core::MainUi().checked(ui::Tile1);
    // Ratio of the calibration's integration time to the channel's current one, passed to the
    // irradiance formula.
    const double timeRatio = g.IntCalIntegrationTime[c] / core::ScanConfig(h.Channel).IntegrationTime;
    for (int p = r.first; p <= r.last; ++p) {
        const auto q = static_cast<std::size_t>(p);
        if (flagSaturation && g.SaturationSetting > 0 && g.SaturatedPixels[c][q] != 0)
            g.FunctionSaturated[i] = true;
        const double s = g.ScopeData[c][q];
        double v = s;
        // Scope mode and any other mode keep the raw counts.
        switch (h.MeasureMode) {
        case core::ModeAbsorbance: v = core::AbsorbancePoint(s, g.ReferenceData[c][q], g.DarkData[c][q]); break;
        case core::ModeTransmittance:
            v = core::TransmittancePoint(s, g.ReferenceData[c][q], g.DarkData[c][q]);
            // With the white tile option, transmittance is scaled by the tile's value at that
            // pixel.
            if (tile)
                v *= g.WhiteTile[c][q];
            break;
        case core::ModeIrradiance:
            v = core::IrradiancePoint(s, g.IntensityCalibration[c][q], g.DarkData[c][q], timeRatio);
            break;
        default: break;
        }
        wavelengths.push_back(g.WavelengthData[c][q]);
        values.push_back(v);
    }
}

void PlaceRunPanels(THisdrawForm &w)
{
    UpdateSaturationPanels(w);
    // Colour swatches are shown only for a colour run.
    if (global.ColorTimeSeriesActive)
        w.UpdateColorPanels(1);
}

void UpdateSaturationPanels(THisdrawForm &w)
{
    const core::Global &g = global;
    const QRect area = w.Charts[0]->plotArea();
    // At most 8 columns have panels, whatever the active count.
    for (int c = 1; c <= std::min<int>(g.ActiveFunctionCount, 8); ++c) {
        const auto k = static_cast<std::size_t>(c - 1);
        const int f = FunctionOfColumn(c);
        QLabel *panel = w.SatPanels[k];
        const bool saturated = f < core::Global::HistoryFunctionCount && g.FunctionSaturated[static_cast<std::size_t>(f)];
        panel->setVisible(saturated);
        if (!saturated)
            continue;
        const bool sample = w.SamplePanels[k]->isVisible();
        // The panel moves 60 pixels further left for each panel that is visible. For example,
        // sample and reference both visible give 180 pixels from the plot's right edge.
        const int offset = sample && w.RefPanels[k]->isVisible() ? 180 : sample ? 120 : 60;
        panel->move(area.right() - offset, area.bottom() - panel->height());
    }
}

namespace {

// Column's chart set to the spline through function f's spectrum of its last scan.
void chartViewSpectrum(THisdrawForm &w, int column, int f)
{
    // Static output and spline workspace, reused frame after frame.
    static std::vector<double> outX, outY;
    static core::SplineWorkspace work;
    const auto i = static_cast<std::size_t>(f);
    const std::vector<double> &wavelengths = w.ScanWavelengths[i];
    const std::vector<double> &values = w.ScanValues[i];
    platform::ChartSeries &line = *w.Series[static_cast<std::size_t>(column - 1)];
    line.clear();
    const int count = static_cast<int>(values.size());
    // A single point is drawn as it is, without the spline.
    if (count == 1) {
        outX.assign(1, wavelengths[0]);
        outY.assign(1, values[0]);
    } else if (count < 2 || core::SplineResample(wavelengths, values, count, outX, outY, work) <= 0) {
        outX.clear();
        outY.clear();
    }
    line.setData(outX, outY);
    w.ViewSpectrumPointCount[i] = static_cast<int>(outX.size());
    // Copies are kept only while saturation is shown in the graph.
    if (global.SatShowInGraph) {
        w.ViewSpectrumWavelengths.resize(8);
        w.ViewSpectrumValues.resize(8);
        w.ViewSpectrumWavelengths[i] = outX;
        w.ViewSpectrumValues[i] = outY;
    }
}

} // namespace

void UpdateHistoryChart(THisdrawForm &w, int column, int f, TimeSeriesScanRecord &scan)
{
    core::Global &g = global;
    const auto k = static_cast<std::size_t>(column - 1);
    const auto i = static_cast<std::size_t>(f);
    platform::Chart &chart = *w.Charts[k];
    platform::ChartSeries &line = *w.Series[k];
    const QString &description = w.FunctionDescriptions[k];

    if (g.HcfFunctions[i].FunctionType == 3) {
        // The chart shows the last scan's spectrum at a frame: it is resampled only then.
        const std::vector<double> &values = w.ScanValues[i];
        ComputeViewSpectrum(f, w.ScanWavelengths[i], w.ScanValues[i], true);
        if (g.FunctionSaturated[i])
            scan.anySaturated = true;
        // The spline resampling is deferred to the chart's frame. The lambda holds w by reference,
        // so the window must outlive the chart's pending frame.
        chart.setDataAtFrame([&w, column, f] { chartViewSpectrum(w, column, f); });
        WriteValueText(w.Texts.titleText(column - 1), f, {}, description);
        w.Texts.showTitle(chart, column - 1);
        // Peak history grows only on scans that save a row.
        if (scan.saveNow && g.HcfFunctions[i].NrOfPeaks > 0)
            UpdatePeakHistory(f);
        LogHistoryFunction(f, values, scan);
        return;
    }

    // The axis moves on even when the function has no value for this scan.
    const double x = AdvanceTimeAxis(chart, line, w.DisplaySpan[i], scan.historyFactor);
    scan.computed[i] = ComputeFunctionValue(f, scan.values);
    const double value = scan.values[i];
    // A function without a value for this scan gets no point and keeps its outputs.
    if (scan.computed[i]) {
        AddChartPoint(w, column, x, value, g.FunctionSaturated[i]);
        UpdateProcessOutputs(f, value, OutputVolts());
    }
    if (g.FunctionSaturated[i])
        scan.anySaturated = true;
    // The value is blank when none was computed.
    ShowChartTitle(w, column, f, u"  ", scan.value(i));
    LogHistoryFunction(f, {}, scan);
}

void ShowChartTitle(THisdrawForm &w, int column, int f, QStringView separator, std::optional<double> value)
{
    ShowChartTitle(w, column, f, separator, value ? kit::ValueText(*value).view() : QStringView());
}

void ShowChartTitle(THisdrawForm &w, int column, int f, QStringView separator, QStringView value)
{
    const auto k = static_cast<std::size_t>(column - 1);
    QString &title = w.Texts.titleText(column - 1);
    // The title text is built from "F<f+1>", the separator, the value, the output suffix and the
    // description, then shown.
    WriteValueText(title, f, separator, value);
    AppendOutputSuffix(title, f);
    title += w.FunctionDescriptions[k];
    w.Texts.showTitle(*w.Charts[k], column - 1);
}

} // namespace history
