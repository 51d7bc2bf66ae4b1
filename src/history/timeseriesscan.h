#pragma once
// One scan of a running history time series: the functions computed from the scanned channel,
// their outputs, their charts (or the value texts of a run without graphics), and the row written
// to the output file when the save rule says so, secured by a copy beside it.
#include "history/functionvalue.h"

#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kit {
class AppendStream;
}

namespace platform {
class Chart;
class ChartSeries;
}

namespace history {

class THisdrawForm;
struct RunOutputSettings;

// The working record of one scan, shared by its steps.
struct TimeSeriesScanRecord {
    FunctionValues values{};
    // The functions that have a value from this scan: computed from its channel, and for a
    // script, run without an error. The others are blank in its row and its workbook row.
    std::array<bool, 8> computed{};
    // Function f's value from this scan, none when it has none.
    std::optional<double> value(std::size_t f) const
    {
        return computed[f] ? std::optional(values[f]) : std::nullopt;
    }
    bool saveNow = false;
    bool spreadsheetNow = false;  // this scan is logged to the spreadsheet
    bool anySaturated = false;
    // How many display windows of points a chart keeps.
    double historyFactor = 3;
};

// Whether channel ch's scan writes a row, by the run's output settings: never unless the run
// saves; a history run at interval 0 every scan; else the first scan more than the interval
// (whole seconds, strictly) after the channel's last row, the time of day taken as an unsigned
// difference, so that the first scan after midnight is due. A due scan becomes the channel's last
// row time.
void IsSaveDue(uint8_t ch, const RunOutputSettings &output, bool &due);

// Whether channel ch's scan writes a row (IsSaveDue, the run's output file open): the row begun
// (BeginRow) when it does, else nullptr.
QString *BeginScanRow(uint8_t ch, const RunOutputSettings &output, TimeSeriesScanRecord &scan);
// The scan's row (nullptr: none) written (WriteRow, with the copy under copyExtension) and a
// saturation logged beside the file; a row the disk refuses is told (TellRowNotWritten), a log that
// cannot be made in its own words (TellSaturationNotLogged), and the run measures on.
void EndScanRow(QString *row, QStringView copyExtension, bool anySaturated);

// A row of the output file is put together in a kept text and written whole with its line end,
// in one write to the file. BeginRow empties the text (its room kept) and puts the row's first
// two fields in it: the time of day and the seconds since the start.
QString &BeginRow();
// A field of a row: the text padded with blanks to width.
void AppendField(QString &row, QStringView text, int width);
// The row ended by CR LF and written to the file in one write; with a copy extension also to the
// copy beside the file (AppendSecuredRow).
void WriteRow(kit::AppendStream &file, QString &row, QStringView copyExtension = {});
// Appends "F<f+1>", the separator and the text: the start of a value's line or chart title.
void WriteValueText(QString &text, int f, QStringView separator, QStringView value);
// The saturation log beside the output file, made with its header when a saturated scan wrote a
// row while saturations are logged. True when it is there after such a row.
bool LogSaturation(const QString &outputFile, bool anySaturated);
// The x of the scan's point (days since midnight of the start day); the chart's time axis moved
// on once the run is longer than the span (days), and the line's oldest point dropped once it is
// longer than historyFactor spans.
double AdvanceTimeAxis(platform::Chart &chart, platform::ChartSeries &line, double span, double historyFactor);

// The point of column (1 .. 8)'s line, and its saturation mark while saturation is shown in the
// charts; the marks older than the line's oldest point go with it.
void AddChartPoint(THisdrawForm &w, int column, double x, double value, bool saturated);

// The scan of channel ch, handed over by the scan road while the series runs.
void ProcessTimeSeriesScan(uint8_t ch);

// The pixels of view-spectrum function f's wavelength range: count 0 or less when the range has
// none.
struct PixelRange {
    int first = 0;
    int last = -1;
    int count() const { return last - first + 1; }
};
PixelRange ViewSpectrumPixels(int f);

// The spectrum of view-spectrum function f in its measure mode over its pixel range: the
// wavelengths and values; with saturation flags, FunctionSaturated[f] follows the range's pixels.
void ComputeViewSpectrum(int f, std::vector<double> &wavelengths, std::vector<double> &values, bool flagSaturation);

// The analog-output suffix of function f: " (" volts " V) " while process control is on and f
// drives analog output 0 or 1, else empty.
QString OutputSuffix(int f);
void AppendOutputSuffix(QString &text, int f);

// The value line of column (1 .. 8) in a run without graphics: function f's description, its
// value (blank when it has none; or a text in its place) and output, and its saturation mark.
void ShowInfoLine(THisdrawForm &w, int column, int f, std::optional<double> value);
void ShowInfoLine(THisdrawForm &w, int column, int f, QStringView value);

// The last voltage sent for each function's analog output in this run.
std::array<double, 8> &OutputVolts();

// The panels over the charts of a run with graphics: the "Saturated" panels, and the swatches
// of a colour run.
void PlaceRunPanels(THisdrawForm &w);

// Each column's "Saturated" panel shown exactly when its function's last evaluation saturated,
// placed at the bottom right of the first chart.
void UpdateSaturationPanels(THisdrawForm &w);

// The chart of column (1 .. 8) showing history function f: a point over time for a value
// function (evaluated, its outputs updated, its title with the value), the whole spectrum for a
// view-spectrum function.
void UpdateHistoryChart(THisdrawForm &w, int column, int f, TimeSeriesScanRecord &scan);
// The title of column (1 .. 8)'s chart of value function f: "F<f+1>", the separator, its value
// (none: blank; or a text in its place), output and description.
void ShowChartTitle(THisdrawForm &w, int column, int f, QStringView separator, std::optional<double> value);
void ShowChartTitle(THisdrawForm &w, int column, int f, QStringView separator, QStringView value);

} // namespace history
