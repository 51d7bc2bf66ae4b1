#pragma once
// Screen geometry of chart series, kept free of widgets so that it is tested as plain data.
#include <QList>
#include <QPointF>
#include <QRect>
#include <QRgb>
#include <cstdint>
#include <vector>

class QImage;

namespace platform {

// The whole pixel a coordinate lies in (coordinates are held within +-50000 pixels); the
// library's floor is a call on processors without SSE4.1.
inline double FloorPixel(double v)
{
    const double whole = static_cast<double>(static_cast<int64_t>(v));
    return whole > v ? whole - 1 : whole;
}

// Reduces a polyline in screen pixels (x[i], y[i]) to what one pixel column can show: where
// consecutive points share a column, only the lowest and the highest of them are kept, in their
// original order; the first of equal extremes stays. Points that are alone in their column are
// kept as they are. Appends to out; for points ordered along x (either way) at most two points
// per column touched.
void DecimateColumns(const double *x, const double *y, int n, std::vector<QPointF> &out);

// The same for a polyline of points.
std::vector<QPointF> DecimateMinMax(const std::vector<QPointF> &points);

// Draws a polyline one pixel wide in an opaque colour straight into an image of 32-bit pixels
// (a point lights the pixel it lies in), inside clip only.
void DrawThinPolyline(QImage &image, const QRect &clip, const std::vector<QPointF> &points, QRgb color);

// The runs of pixels with any cover (alpha above 0) inside area of an image of 32-bit
// premultiplied pixels, row by row, left to right: one pixel high rectangles.
QList<QRect> CoveredRuns(const QImage &image, const QRect &area);

// Distance in pixels from p to the segment a-b.
double DistanceToSegment(QPointF p, QPointF a, QPointF b);

} // namespace platform
