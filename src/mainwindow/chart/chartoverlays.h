#pragma once
// What the main chart shows over its curves after every paint, besides the cursor: the FWHM
// marks, the integral ranges and the thin-layer peak lines. Ranges are hatched over the plot
// area's height on screen and drawn as two dotted lines while the chart is printed.
#include <QColor>
#include <Qt>
#include <span>

class QPainter;

namespace mainwindow {

// While "D&isplay FWHM in Graph after selection" is checked: every mark that its curve shows,
// with its width above it in the curve's colour.
void DrawFwhmMarks(QPainter &painter);

// Hatch of integral range 0 .. 9.
Qt::BrushStyle IntegralHatch(int range);
// Integral range b (0 .. 9) between the screen x left and right: green hatches and its value
// in the colour of its curve.
void DrawIntegralRange(QPainter &painter, int range, int left, int right, double value, const QColor &curveColor);

// Film thickness (micron) from the leading peak wavelengths above 100 nm: 0 with fewer than two
// or when their wavenumbers (1/cm) do not fall by more than 1.
double ThinLayerThickness(std::span<const float> peaks);
// Red outside the thickness limits, green within.
QColor ThinLayerColor(double thickness, double minThickness, double maxThickness);
// While the thin-layer item is checked: the thickness in the master's status bar and a dotted
// line with its index at each listed peak.
void DrawThinLayer(QPainter &painter);

} // namespace mainwindow
