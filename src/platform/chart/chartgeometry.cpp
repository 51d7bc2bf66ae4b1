/*
 * Pixel-level helpers for chart series. DecimateMinMax splits points into coordinate arrays for
 * DecimateColumns, which keeps only each pixel column's lowest and highest point. DrawThinPolyline
 * clips each segment to the box with ClipSegment (Liang–Barsky), then steps it pixel by pixel
 * straight into the image's memory. DistanceToSegment measures a point's distance to a segment.
 * CoveredRuns scans an image for runs of pixels whose alpha is not zero.
 */
#include "platform/chart/chartgeometry.h"

#include "platform/vectorstate.h"

#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace platform {

void DecimateColumns(const double *x, const double *y, int n, std::vector<QPointF> &out)
{
    int i = 0;
    while (i < n) {
        // A column's run of points; its extremes taken by index without a branch per point, since
        // noisy values leave a comparison's outcome unpredictable.
        const double column = FloorPixel(x[i]);
        const double next = column + 1;
        int low = i, high = i;
        double lowY = y[i], highY = y[i];
        // A run ends at the first point outside [column, column + 1), so points that leave a
        // column and come back start a new run; e.g. x = 3.2, 3.9, 4.1 gives the runs {3.2, 3.9}
        // and {4.1}.
        for (++i; i < n && x[i] >= column && x[i] < next; ++i) {
            const double v = y[i];
            // lower is -1 when v is a new low and 0 otherwise, so masking (i - low) with it moves
            // low to i or keeps it; e.g. low 5, i 8, true: 5 + 3 = 8. The strict comparison keeps
            // the first of equal extremes.
            const int lower = -static_cast<int>(v < lowY);  // all bits set when true
            const int higher = -static_cast<int>(v > highY);
            low += (i - low) & lower;
            high += (i - high) & higher;
            lowY = std::min(v, lowY);
            highY = std::max(v, highY);
        }
        const auto point = [&](int k) { return QPointF(x[k], y[k]); };
        // A single point, or a run of equal values, leaves low == high and gives one point;
        // otherwise both extremes are emitted in index order so the line keeps its shape.
        if (low == high) {
            out.push_back(point(low));
        } else if (low < high) {
            out.push_back(point(low));
            out.push_back(point(high));
        } else {
            out.push_back(point(high));
            out.push_back(point(low));
        }
    }
}

std::vector<QPointF> DecimateMinMax(const std::vector<QPointF> &points)
{
    std::vector<double> x, y;
    for (const QPointF &p : points) {
        x.push_back(p.x());
        y.push_back(p.y());
    }
    std::vector<QPointF> out;
    DecimateColumns(x.data(), y.data(), static_cast<int>(points.size()), out);
    return out;
}

namespace {

// Cuts the segment a-b to the box [left, right] x [top, bottom]; false when nothing is left.
bool ClipSegment(QPointF &a, QPointF &b, double left, double top, double right, double bottom)
{
    // t0 and t1 bound the kept part of a-b as fractions from a. Each edge's q / p is where the
    // line crosses it: entering when p < 0 (raises t0), leaving when p > 0 (lowers t1).
    double t0 = 0, t1 = 1;
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double p[4] = {-dx, dx, -dy, dy};
    const double q[4] = {a.x() - left, right - a.x(), a.y() - top, bottom - a.y()};
    for (int i = 0; i < 4; ++i) {
        // Parallel to this edge: wholly outside if the start is beyond it, otherwise this edge
        // cuts nothing.
        if (p[i] == 0) {
            if (q[i] < 0)
                return false;
            continue;
        }
        const double t = q[i] / p[i];
        if (p[i] < 0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
    }
    if (t0 > t1)
        return false;
    // from holds the original a, because a is overwritten before b is computed.
    const QPointF from = a;
    a = from + QPointF(dx, dy) * t0;
    b = from + QPointF(dx, dy) * t1;
    return true;
}

} // namespace

void DrawThinPolyline(QImage &image, const QRect &clip, const std::vector<QPointF> &points, QRgb color)
{
    const QRect box = clip & image.rect();
    if (box.isEmpty() || points.empty())
        return;
    ClearUpperVectorState();
    uchar *const bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    // The pixel a point lies in; the box's pixels span [left, right + 1).
    const auto pixelOf = [&](QPointF p) {
        return QPoint(std::clamp(static_cast<int>(FloorPixel(p.x())), box.left(), box.right()),
                      std::clamp(static_cast<int>(FloorPixel(p.y())), box.top(), box.bottom()));
    };
    const double left = box.left(), top = box.top();
    // The far edges at +0.999 count the whole last column and row as inside while flooring still
    // lands in the box; e.g. box.right() 99 gives 99.999, floored to 99.
    const double right = box.right() + 0.999, bottom = box.bottom() + 0.999;
    if (points.size() == 1) {
        const QPointF p = points[0];
        if (p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom) {
            const QPoint at = pixelOf(p);
            reinterpret_cast<QRgb *>(bits + at.y() * stride)[at.x()] = color;
        }
        return;
    }
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        QPointF a = points[i], b = points[i + 1];
        const auto inside = [&](QPointF p) { return p.x() >= left && p.x() <= right && p.y() >= top && p.y() <= bottom; };
        // Segments wholly inside skip clipping; others are cut to the box, or skipped when nothing
        // is left.
        if (!(inside(a) && inside(b)) && !ClipSegment(a, b, left, top, right, bottom))
            continue;
        // Both ends in the box, so every pixel between them is.
        const QPoint from = pixelOf(a), to = pixelOf(b);
        const int dx = std::abs(to.x() - from.x()), dy = std::abs(to.y() - from.y());
        const qsizetype xStep = to.x() < from.x() ? -1 : 1;
        // Steps count QRgb pixels, so the byte stride is divided by four.
        const qsizetype yStep = to.y() < from.y() ? -stride / 4 : stride / 4;
        auto *pixel = reinterpret_cast<QRgb *>(bits + from.y() * stride) + from.x();
        // Along the longer direction one pixel a step; across it when the error passes half.
        const int steps = std::max(dx, dy);
        const int across = std::min(dx, dy);
        const qsizetype along = dy > dx ? yStep : xStep;
        const qsizetype aside = dy > dx ? xStep : yStep;
        // Bresenham stepping. E.g. dx 4, dy 1: error goes 2, 1, 0, -1, so the third step also
        // moves aside, and error becomes 3.
        int error = steps / 2;
        *pixel = color;
        for (int k = 0; k < steps; ++k) {
            pixel += along;
            error -= across;
            if (error < 0) {
                pixel += aside;
                error += steps;
            }
            *pixel = color;
        }
    }
}

double DistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    double t = 0;
    // A zero-length segment keeps t at 0, giving the distance to a.
    if (len2 > 0)
        t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2, 0.0, 1.0);
    return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

QList<QRect> CoveredRuns(const QImage &image, const QRect &area)
{
    QList<QRect> runs;
    const QRect inside = area & image.rect();
    const int right = inside.right();
    for (int y = inside.top(); y <= inside.bottom(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(image.constScanLine(y));
        for (int x = inside.left(); x <= right; ++x) {
            // Mostly clear: eight pixels at a time while all of them are.
            while (x + 8 <= right + 1 &&
                   ((row[x] | row[x + 1] | row[x + 2] | row[x + 3] | row[x + 4] | row[x + 5] | row[x + 6] | row[x + 7]) >>
                    24) == 0)
                x += 8;
            if (x > right || qAlpha(row[x]) == 0)
                continue;
            const int from = x;
            // The run ends at the first clear pixel, which the loop's ++x then skips, as it needs
            // no run.
            while (x <= right && qAlpha(row[x]) != 0)
                ++x;
            runs.append(QRect(from, y, x - from, 1));
        }
    }
    return runs;
}

} // namespace platform
