#pragma once
// The charts of the time-series window without the window: which function a chart shows, where
// the charts go, the axis titles and spans of a history run, and the marks drawn over a chart
// after it is painted (peak markers, threshold lines, saturated stretches).
#include "state/cie/labtorgb.h"
#include "state/global.h"

#include <QRect>
#include <QString>
#include <span>
#include <vector>

class QPainter;

namespace platform {
class Chart;
}

namespace history {

// The function shown in chart column 1 .. 8: the lowest f with TimeSeriesColumn[f] = column;
// 8 (no function) when none.
int FunctionOfColumn(int column);

// Charts 1 .. n stacked under the tool bar of a window of that size, 1 pixel apart; none when n
// is 0 or above 8.
std::vector<QRect> TimeSeriesChartRects(int windowWidth, int windowHeight, int toolBarHeight, int n);

// The left-axis title of a history function's chart.
QString HistoryAxisTitle(const core::Global::HCFrecord &function, bool oxygenEnabled, bool chemEnabled);
// A display time in its unit (0 seconds, 1 minutes, 2 hours) in days.
double DisplaySpanDays(int32_t displayTime, uint8_t unit);

// L*, a*, b* of the marker of peak slot i (1 = oldest .. count = newest).
cie::Triple PeakMarkerLab(int i, int count);

// The last resampled curve of a view-spectrum function (wavelengths and values).
struct ViewSpectrumCurve {
    std::span<const double> x;
    std::span<const double> y;
};

// What a chart showing function f gets painted over it: the function's peak markers, its
// threshold window while process control is on, and the saturated stretches of its view-spectrum
// curve in a history run while saturation is shown in graphs. f = 8: nothing.
void DrawTimeSeriesMarks(QPainter &painter, const platform::Chart &chart, int f, ViewSpectrumCurve curve);

} // namespace history
