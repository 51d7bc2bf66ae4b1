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

// Reduces a polyline in screen pixels, point by point, to what one pixel column can show: where
// consecutive points share a column, only the lowest and the highest of them are kept, in their
// original order. Points that are alone in their column are kept as they are. For points ordered
// along x (either way) the result has at most two points per column touched.
class MinMaxColumns {
public:
    explicit MinMaxColumns(std::vector<QPointF> &out) : m_out(out) {}
    void add(QPointF p)
    {
        const double column = FloorPixel(p.x());
        if (!m_open || column != m_column) {
            start(column, p);
            return;
        }
        // The first of equal extremes stays.
        if (p.y() < m_low.y()) {
            m_low = p;
            m_lowFirst = false;
            m_single = false;
        }
        if (p.y() > m_high.y()) {
            m_high = p;
            m_lowFirst = true;
            m_single = false;
        }
    }
    void finish();  // puts out the last column

private:
    void start(double column, QPointF p);

    std::vector<QPointF> &m_out;
    bool m_open = false;
    double m_column = 0;
    QPointF m_low, m_high;
    bool m_lowFirst = false;  // the lowest came before the highest
    bool m_single = true;     // one point, or all of the column's at one height
};

// The same for a whole polyline.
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
