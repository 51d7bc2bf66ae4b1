/*
 * Paints the overlays the main chart shows over its curves: FWHM marks, integral ranges and the
 * thin-layer peak lines with the film thickness. The public draw functions fetch the chart and its
 * plot area, work out screen positions and colours, and pass them to two local painters, one for a
 * range across the plot's height and one for text placed by its top left corner. The thin-layer
 * part also writes its thickness into a status bar panel. All of them read the shared global state
 * and draw nothing when the chart is missing or the matching menu item is unchecked.
 */
#include "mainwindow/chart/chartoverlays.h"

#include "mainwindow/chart/mainchart.h"
#include "mainwindow/chart/peakcursor.h"
#include "platform/chart/chart.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QPainter>

#include <algorithm>

namespace mainwindow {

using namespace core;

namespace {

// Text line height in pixels; FWHM and integral labels are stacked down the plot from its top in
// steps of this.
constexpr int kTextHeight = 24;
constexpr int kIndexHeight = 12;
constexpr int kBandRows = 48;
const QColor kGreen(0, 128, 0);

// From left to right over the plot area's height: hatched on screen, two dotted lines on paper.
void paintRange(QPainter &painter, const QRect &plot, int left, int right, Qt::BrushStyle hatch,
                const QColor &hatchColor, const QColor &lineColor)
{
    if (global.Printing) {
        // global.Printing selects the paper form: only the two edges are drawn, each in the
        // curve's colour.
        painter.setPen(QPen(lineColor, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawLine(left, plot.top(), left, plot.bottom());
        painter.drawLine(right, plot.top(), right, plot.bottom());
        return;
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(QBrush(hatchColor, hatch));
    // In bands of a few dozen rows: a taller patterned fill is handed to helper threads, which
    // costs far more than it saves for ranges a few pixels wide.
    const int x = std::min(left, right);
    // The width is taken as absolute so right may lie to the left of left.
    const int width = std::abs(right - left);
    // For example a plot from row 10 to 109 is filled as bands at 10, 58 and 106, with heights 48,
    // 48 and 4; the last band ends on plot.bottom().
    for (int y = plot.top(); y <= plot.bottom(); y += kBandRows)
        painter.drawRect(x, y, width, std::min(kBandRows, plot.bottom() + 1 - y));
}

// Text whose top left corner is at (x, y), in characters of that height.
void paintText(QPainter &painter, int x, int y, int pixelHeight, const QColor &color, const QString &text)
{
    QFont font = painter.font();
    font.setPixelSize(pixelHeight);
    painter.setFont(font);
    painter.setPen(color);
    // drawText places text on its baseline, so adding the ascent puts the text's top at y.
    painter.drawText(x, y + painter.fontMetrics().ascent(), text);
}

int leadingPeaks(std::span<const float> peaks)
{
    // Stops at the first value not above 100 nm, NaN included, so only the unbroken run at the
    // start counts.
    const auto end = std::find_if(peaks.begin(), peaks.end(), [](float w) { return !(w > 100); });
    return static_cast<int>(end - peaks.begin());
}

} // namespace

void DrawFwhmMarks(QPainter &painter)
{
    const platform::Chart *chart = MainChart();
    if (!chart || !MainUi().checked(ui::DisplayFWHMinGraphafterselection1))
        return;
    const QRect plot = chart->plotArea();
    // The stored count is kept within 0 .. MaxFwhmMarks before it indexes FwhmMarkSeries.
    const int count = std::clamp<int>(global.FwhmMarkCount, 0, Global::MaxFwhmMarks);
    for (int k = 1; k <= count; ++k) {
        int left = 0, right = 0;
        float fwhm = 0;
        // A mark DrawFwhmMark reports as not shown is skipped, and its text row stays empty so the
        // rows keep their order.
        if (!DrawFwhmMark(k, left, right, fwhm))
            continue;
        const QColor color = CurveSeries(global.FwhmMarkSeries[k - 1])->color();
        paintRange(painter, plot, left, right, Qt::DiagCrossPattern, Qt::yellow, color);
        // Widths at or below 0.001 nm get the hatching but no label.
        if (fwhm > 0.001f)
            paintText(painter, left, plot.top() + kTextHeight * (k - 1), kTextHeight, color,
                      QStringLiteral("FWHM=") + kit::FormatValue(fwhm) + QStringLiteral(" nm"));
    }
}

Qt::BrushStyle IntegralHatch(int range)
{
    static constexpr Qt::BrushStyle hatches[] = {Qt::BDiagPattern, Qt::FDiagPattern, Qt::CrossPattern,
                                                 Qt::DiagCrossPattern, Qt::VerPattern, Qt::HorPattern};
    // Six hatches; any other range, negative or from 6 on, falls back to the first one.
    return range >= 0 && range < 6 ? hatches[range] : Qt::BDiagPattern;
}

void DrawIntegralRange(QPainter &painter, int range, int left, int right, double value, const QColor &curveColor)
{
    const platform::Chart *chart = MainChart();
    if (!chart)
        return;
    const QRect plot = chart->plotArea();
    paintRange(painter, plot, left, right, IntegralHatch(range), kGreen, curveColor);
    // Each range's value is written on its own text row, range 0 at the top of the plot.
    paintText(painter, left, plot.top() + kTextHeight * range, kTextHeight, curveColor,
              QStringLiteral("I=") + kit::FormatValue(value));
}

double ThinLayerThickness(std::span<const float> peaks)
{
    const int n = leadingPeaks(peaks);
    if (n < 2)
        return 0;
    // Wavelengths in nm become wavenumbers in 1/cm; for peaks at 400 and 500 nm these are 25000
    // and 20000, giving 1 * 5000 / 5000 = 1 micron.
    const double first = 1e7 / peaks[0];
    const double last = 1e7 / peaks[static_cast<std::size_t>(n - 1)];
    // The wavenumbers must fall, that is the peaks rise in wavelength, by more than 1; otherwise
    // the result is 0.
    if (first - last > 1 && first > 1 && last > 1)
        return (n - 1) * 5000.0 / (first - last);
    return 0;
}

QColor ThinLayerColor(double thickness, double minThickness, double maxThickness)
{
    // Both limits count as within, so a thickness equal to either one is green.
    return thickness < minThickness || thickness > maxThickness ? QColor(Qt::red) : kGreen;
}

void DrawThinLayer(QPainter &painter)
{
    const platform::Chart *chart = MainChart();
    if (!chart || !MainUi().checked(ui::Thinlayermeasurement1))
        return;
    const Global &g = global;
    const std::span<const float> peaks(g.ChartPeakWavelengths);
    const double thickness = ThinLayerThickness(peaks);
    const QColor color = ThinLayerColor(thickness, g.ThinLayerMinThickness, g.ThinLayerMaxThickness);
    // Written to panel 5 of the first status bar with two decimals, prefixed by the current
    // ThinLayerLogCount in brackets.
    MainUi().setPanelText(StatusBarName(0), 5,
                          QStringLiteral("(%1) Thickness = ").arg(g.ThinLayerLogCount) + kit::FixedText(thickness, 2) +
                              QStringLiteral(" micron"));
    const QRect plot = chart->plotArea();
    // The same leading run that gave the thickness is drawn, each line labelled with its index
    // from 0 just right of it.
    const int n = leadingPeaks(peaks);
    for (int i = 0; i < n; ++i) {
        const int x = chart->bottomAxis().calcPosition(peaks[static_cast<std::size_t>(i)]);
        painter.setPen(QPen(color, 1, Qt::DotLine));
        painter.drawLine(x, plot.top(), x, plot.bottom());
        paintText(painter, x + 2, plot.top() + 2, kIndexHeight, color, QString::number(i));
    }
}

} // namespace mainwindow
