#pragma once
// Screen geometry of chart series, kept free of widgets so that it is tested as plain data.
#include <QPointF>
#include <vector>

namespace platform {

// Reduces a polyline in screen pixels to what one pixel column can show: where consecutive
// points share a column, only the lowest and the highest of them are kept, in their original
// order. Points that are alone in their column are kept as they are. For points ordered along x
// (either way) the result has at most two points per column touched.
std::vector<QPointF> DecimateMinMax(const std::vector<QPointF> &points);

// Distance in pixels from p to the segment a-b.
double DistanceToSegment(QPointF p, QPointF a, QPointF b);

} // namespace platform
