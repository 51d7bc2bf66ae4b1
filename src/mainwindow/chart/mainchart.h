#pragma once
// The main window's chart: its series, the refill of a live channel's curve after a scan, the
// axes per display mode, zoom, undo zoom, autoscale, the preset scale and the graph-scale
// dialog's values. The window registers its chart here; everything works on the shared state and
// that chart, so it runs without the window. Without a registered chart the chart steps do nothing.
#include <QString>
#include <array>
#include <cstdint>

namespace platform {
class Chart;
class ChartSeries;
} // namespace platform

namespace mainwindow {

// Series of the main chart by list index (the series number less one).
constexpr int MainChartSeriesCount = 36;
constexpr int FirstDisplaySeries = 8;     // "display01" .. "display12"
constexpr int CurveFitSeries = 20;        // "curfitserie"
constexpr int MasterPcsSeries = 21;       // "Master_PCS", then "Slave1_PCS"
constexpr int BaselineMarkSeries = 25;    // points of the baseline's marks
constexpr int BaselineLineSeries = 26;    // the baseline through them
constexpr int FirstLampSeries = 27;       // the nine lamp-line overlays
constexpr int LampSeriesCount = 9;
// The source of SplineSpectrumForChart that names a live channel (0 .. 11 name saved graphs).
constexpr uint8_t LiveSource = 99;

platform::Chart *MainChart();
// Repaints the main chart at its next frame, when it exists.
void RepaintMainChart();
void SetMainChart(platform::Chart *chart);
// Adds the 36 series with their design kinds, titles and colours, and sets the axes' titles.
void CreateMainChartSeries(platform::Chart &chart);
// The live series of a channel (0 .. 7) and the series of a saved-graph slot (0 .. 11).
platform::ChartSeries *ChannelSeries(int channel);
platform::ChartSeries *DisplaySeries(int slot);

// The chart's part of the window configuration: background picture, series titles, activity
// and pens, the bottom axis range and the saved graphs; a full one (the devices read anew) has
// the integral ranges follow their instruments.
void ConfigureChart(bool full);
// Colour, width and style of the first 20 series from ChartSeriesLines.
void ApplyChartSeriesLines();
// The pens of "curfitserie" and of the four background curves after it.
void ApplyFixedSeriesPens();
// Background, back wall, title and axis colours as the chart shows them on the screen.
void ApplyScreenChartColors();
// At every run-state reset: "curfitserie" fits a polynomial of degree 4 to the master's curve,
// and is hidden.
void ResetCurveFitting();

// The live channel's series drawn anew from DisplayData over its displayed pixels, through the
// spline when that channel asks for it and few pixels are on screen.
void RefillChannelSeries(int channel);
// Points of a live channel (LiveSource) or of a saved-graph slot, densified along a cubic spline,
// into x and y (resized to their count). Fewer than three points are taken as they are.
void SplineSpectrumForChart(uint8_t source, int16_t channel, std::vector<double> &x, std::vector<double> &y);
// MaxChartPoints from the bottom axis' screen span.
void ComputeMaxChartPoints();
// Screen x of the bottom axis' minimum, or of its maximum.
int BottomAxisScreenPos(bool maximum);

void SetLeftAxis(double min, double max, const QString &title);
// The left axis to the scope range, titled "Counts".
void ResetLeftAxis();
// Sets the bottom axis and remembers its range for the settings file.
void SetBottomAxis(double min, double max);

// After a zoom or scroll: the displayed pixel ranges follow the bottom axis.
void MainChartZoom();
// Undo zoom and Graphic Reset: the channels' full ranges, the mode's left axis, all curves anew.
void MainChartUndoZoom();
// Largest value of the shown curves, or -999 when none has a point; nothing: false.
bool AutoscaleMaximum(double &maximum);
// The left axis from the mode's minimum up to 1.2 x maximum; a range that would end at or below
// its minimum is not set (false).
bool ApplyAutoscale(double maximum);
// Both axes from the preset scale of the current mode, then MainChartZoom.
void GotoPresetScale();

// Grid lines of the left and bottom axes follow the window model's "Chart1.*.Grid" elements.
void SetChartGrid(bool visible);
// The menu toggles of the grid and of the two hidden axis options.
void ToggleGrid();
void ToggleInvertedXAxis();
void ToggleLogarithmicYAxis();

// The values of the graph-scale dialog: X minimum, X maximum, Y minimum, Y maximum.
using GraphScale = std::array<double, 4>;
GraphScale CurrentGraphScale();
// The four edit texts as the dialog shows them.
std::array<QString, 4> GraphScaleTexts(const GraphScale &scale);
// OK of the dialog: both axes and the wavelength range set, and MainChartZoom runs.
void ApplyGraphScale(const GraphScale &scale);
// "Save" of the dialog: the X range into the preset of every mode, the Y range into the current
// mode's, "prefs.ini" written and both axes set.
void SaveGraphScale(const GraphScale &scale);

// "Save Background": in reflectance mode the first 2048 values of channels 0 and 1 are kept.
void SaveBackground();
void UnselectPcsCurves();

} // namespace mainwindow
