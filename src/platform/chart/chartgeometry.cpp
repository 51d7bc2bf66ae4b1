#include "platform/chart/chartgeometry.h"

#include <algorithm>
#include <cmath>

namespace platform {

std::vector<QPointF> DecimateMinMax(const std::vector<QPointF> &points)
{
    std::vector<QPointF> out;
    out.reserve(points.size());
    std::size_t i = 0;
    while (i < points.size()) {
        const double column = std::floor(points[i].x());
        std::size_t lo = i, hi = i, end = i + 1;
        while (end < points.size() && std::floor(points[end].x()) == column) {
            if (points[end].y() < points[lo].y())
                lo = end;
            if (points[end].y() > points[hi].y())
                hi = end;
            ++end;
        }
        if (lo == hi) {
            out.push_back(points[lo]);
        } else {
            out.push_back(points[std::min(lo, hi)]);
            out.push_back(points[std::max(lo, hi)]);
        }
        i = end;
    }
    return out;
}

double DistanceToSegment(QPointF p, QPointF a, QPointF b)
{
    const double dx = b.x() - a.x(), dy = b.y() - a.y();
    const double len2 = dx * dx + dy * dy;
    double t = 0;
    if (len2 > 0)
        t = std::clamp(((p.x() - a.x()) * dx + (p.y() - a.y()) * dy) / len2, 0.0, 1.0);
    return std::hypot(p.x() - (a.x() + t * dx), p.y() - (a.y() + t * dy));
}

} // namespace platform
