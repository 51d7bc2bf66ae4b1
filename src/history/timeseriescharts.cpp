/*
 * Draws the marks laid over one time-series function's chart, and works out layout and label
 * values for the chart window. DrawTimeSeriesMarks checks the function index, then paints three
 * layers in order: the peak history markers, the digital-output threshold lines and the saturated
 * stretches of the curve. Each layer saves and restores the painter, so pens, brushes and fonts
 * set by one do not carry into the next.
 */
#include "history/timeseriescharts.h"

#include "platform/chart/chart.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>

namespace history {

using core::global;

namespace {

QColor screenColor(const cie::Triple &lab)
{
    const uint32_t c = cie::LabToColor(lab);
    // The packed colour holds red in its low byte, green in the next and blue in the third.
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

void drawPeakMarkers(QPainter &painter, const platform::Chart &chart, int f)
{
    // Clamping to the slot count keeps the history arrays from being read past their end; a count
    // of zero or below draws nothing.
    const int count = std::min<int>(global.PeakHistoryCount[f], core::Global::PeakHistorySlots);
    if (count <= 0)
        return;
    const QRect plot = chart.plotArea();
    const platform::ChartAxis &bottom = chart.bottomAxis();
    const platform::ChartAxis &left = chart.leftAxis();
    painter.save();
    for (int i = 1; i <= count; ++i) {
        // i runs from 1 to count and reads slot i - 1. i = count is the newest peak and takes the
        // first of PeakMarkerLab's fixed colours.
        const QColor color = screenColor(PeakMarkerLab(i, count));
        painter.setPen(QPen(color, 1, Qt::SolidLine));
        painter.setBrush(color);
        const int x = bottom.calcPosition(global.PeakHistoryWavelength[f][i - 1]);
        const int y = left.calcPosition(global.PeakHistoryIntensity[f][i - 1]);
        // A stem rises from the plot's bottom edge to the peak, and a 9-pixel circle is centred on
        // the peak.
        painter.drawLine(x, plot.bottom(), x, y);
        painter.drawEllipse(QRect(x - 4, y - 4, 9, 9));
    }
    painter.restore();
}

void drawThresholdLines(QPainter &painter, const platform::Chart &chart, int f)
{
    if (!core::MainUi().checked(ui::PC_Enable1))
        return;
    const QRect plot = chart.plotArea();
    painter.save();
    QFont font = painter.font();
    font.setPixelSize(10);
    painter.setFont(font);
    // The thresholds array holds function f's minimum at index f and its maximum at f + 8.
    const std::array<std::pair<double, const char *>, 2> lines{
        {{global.DigitalOutThresholds[f], "Min"}, {global.DigitalOutThresholds[f + 8], "Max"}}};
    for (const auto &[value, label] : lines) {
        const int y = chart.leftAxis().calcPosition(value);
        painter.setPen(QPen(QColor(0, 128, 128), 2, Qt::SolidLine));
        painter.drawLine(plot.left(), y, plot.right(), y);
        painter.setPen(Qt::black);
        // A baseline of y - 11 + ascent puts the top of the label text 11 pixels above the line.
        painter.drawText(QPoint(plot.left() + 2, y - 11 + painter.fontMetrics().ascent()), QString::fromLatin1(label));
    }
    painter.restore();
}

void drawSaturatedStretches(QPainter &painter, const platform::Chart &chart, int f, ViewSpectrumCurve curve)
{
    const core::Global &g = global;
    // Only type-3 history functions get these stretches, and never while a colour or irradiance
    // series is active.
    if (!g.SatShowInGraph || g.HcfFunctions[f].FunctionType != 3 || g.ColorTimeSeriesActive || g.IrrTimeSeriesActive)
        return;
    const int ch = g.HcfFunctions[f].Channel;
    // The channel's own pixels: WavelengthToPixel answers -1 below them and their count + 1 above.
    const int pixels = std::min<int>(core::RowPixels(ch, g.SaturatedPixels), g.DeviceConfigs[ch % core::MaxChannels].NrPixels);
    // With fewer than two pixels there is no neighbouring pair to test.
    if (pixels < 2)
        return;
    const auto &saturated = g.SaturatedPixels[static_cast<std::size_t>(ch)];
    const platform::ChartAxis &bottom = chart.bottomAxis();
    const platform::ChartAxis &left = chart.leftAxis();
    // Ordering each axis's bounds keeps the range check valid when an axis is reversed.
    const double xLow = std::min(bottom.minimum(), bottom.maximum()), xHigh = std::max(bottom.minimum(), bottom.maximum());
    const double yLow = std::min(left.minimum(), left.maximum()), yHigh = std::max(left.minimum(), left.maximum());
    const auto count = std::min(curve.x.size(), curve.y.size());
    painter.save();
    painter.setPen(QPen(Qt::black, 2, Qt::SolidLine));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    core::PixelWalk walk;
    for (std::size_t i = 0; i + 1 < count; ++i) {
        // A point off the channel's row (its curve's ends) has no pixel to look at.
        const float pixel = core::WavelengthToPixel(static_cast<uint8_t>(ch), curve.x[i], walk);
        // Written as !(pixel >= 0), the test also skips a NaN.
        if (!(pixel >= 0))
            continue;
        const auto p = static_cast<std::size_t>(pixel);
        // The segment from point i to point i + 1 is drawn only when pixel p and pixel p + 1 are
        // both saturated. For example, with 2048 pixels, p = 2047 is skipped because it has no
        // neighbour.
        if (p + 1 >= static_cast<std::size_t>(pixels) || saturated[p] == 0 || saturated[p + 1] == 0)
            continue;
        if (curve.x[i] < xLow || curve.x[i] > xHigh || curve.y[i] < yLow || curve.y[i] > yHigh)
            continue;
        painter.drawLine(QPointF(bottom.calcPositionF(curve.x[i]), left.calcPositionF(curve.y[i])),
                         QPointF(bottom.calcPositionF(curve.x[i + 1]), left.calcPositionF(curve.y[i + 1])));
    }
    painter.restore();
}

} // namespace

int FunctionOfColumn(int column)
{
    // When no function sits in the column, the result is HistoryFunctionCount, which lies beyond
    // every index.
    for (int f = 0; f < core::Global::HistoryFunctionCount; ++f)
        if (global.TimeSeriesColumn[f] == column)
            return f;
    return core::Global::HistoryFunctionCount;
}

std::vector<QRect> TimeSeriesChartRects(int windowWidth, int windowHeight, int toolBarHeight, int n)
{
    std::vector<QRect> rects;
    if (n <= 0 || n > 8)
        return rects;
    // For example, a window 700 high with a 28-pixel toolbar and n = 4 gives (700 - 28 - 32) / 4 =
    // 160. The charts then start at 29, 190, 351 and 512, with a 1-pixel gap between them.
    const int height = static_cast<int>(kit::Round(double(windowHeight - toolBarHeight - 32) / n));
    int top = toolBarHeight + 1;
    for (int k = 0; k < n; ++k) {
        rects.emplace_back(2, top, windowWidth - 9, height);
        top += height + 1;
    }
    return rects;
}

QString HistoryAxisTitle(const core::Global::HCFrecord &function, bool oxygenEnabled, bool chemEnabled)
{
    static const std::array<QString, 4> modeTitles{QStringLiteral("COUNTS"), QStringLiteral("ABS [A.U.]"),
                                                   QStringLiteral("TRM [%]"), QStringLiteral("[µWatt/cm²]")};
    // MeasureModes 0 to 3 each pick a title; any other mode starts empty, and the function type
    // may replace it.
    QString title = function.MeasureMode < modeTitles.size() ? modeTitles[function.MeasureMode] : QString();
    switch (function.FunctionType) {
    case 4:
        if (function.PeakOutput == 0)
            title = QStringLiteral("WAV [NM]");
        break;
    case 5:
        if (oxygenEnabled)
            title = QStringLiteral("Oxygen level");
        // The concentration check comes last, so it wins when both options are enabled.
        if (chemEnabled)
            title = QStringLiteral("Concentration");
        break;
    case 6: title = QStringLiteral(" "); break;
    case 7: title = QStringLiteral("Thickness [nm]"); break;
    case 8: title = QStringLiteral("Fit Quality"); break;
    default: break;
    }
    return title;
}

double DisplaySpanDays(int32_t displayTime, uint8_t unit)
{
    switch (unit) {
    // Units 0, 1 and 2 are seconds, minutes and hours, each divided by its count per day; for
    // example, 3600 seconds gives about 0.0417 days.
    case 0: return displayTime / 86400.0;
    case 1: return displayTime / 1440.0;
    case 2: return displayTime / 24.0;
    default: return 0;
    }
}

cie::Triple PeakMarkerLab(int i, int count)
{
    static constexpr std::array<cie::Triple, 4> newest{{{53, 61, 50}, {71, 27, 63}, {75, -50, 50}, {50, -30, -70}}};
    const int age = count - i;  // 0 for the newest
    if (age >= 0 && age < int(newest.size()))
        return newest[static_cast<std::size_t>(age)];
    const int g = std::max(count - 4, 0);
    // Markers older than the four newest are grey, with L stepping from 85 for i = 1 down to 25.
    // For example, count = 7 gives g = 3, so i = 1, 2, 3 get L = 85, 55, 25. When there is a
    // single older marker, it gets 25.
    const double L = g >= 2 ? 85 - (i - 1) * (60.0 / (g - 1)) : 25;
    return {L, 0, 0};
}

void DrawTimeSeriesMarks(QPainter &painter, const platform::Chart &chart, int f, ViewSpectrumCurve curve)
{
    if (f < 0 || f >= core::Global::HistoryFunctionCount)
        return;
    drawPeakMarkers(painter, chart, f);
    drawThresholdLines(painter, chart, f);
    drawSaturatedStretches(painter, chart, f, curve);
}

} // namespace history
