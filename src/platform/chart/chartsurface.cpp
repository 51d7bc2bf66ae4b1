/*
 * Implements the surface series, its three axes and the widget that draws them. Every setter
 * stores its value and calls requestReplot, which only schedules a widget update. A paint first
 * works out a layout (front face and depth offset) for the target size and publishes it in
 * m_drawing, so that axis positions and calc3DPos measure against that size, which matters when
 * toImage renders at a size other than the widget's. The paint then draws the background and
 * walls, the surface (clipped to the cube outline), the axes, and finally emits afterDraw.
 * drawSurface puts the points on a grid of their distinct x and z values, projects each given
 * node, and paints cells from the back forward. While the rotate tool is active, mouse drags
 * change the depth angle and percentage.
 */
#include "platform/chart/chartsurface.h"

#include "platform/application.h"
#include "platform/chart/chartprivate.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace platform {

namespace {

// Pixels a tick mark reaches outside the cube's edge; labels start just beyond it.
constexpr double kTickLength = 4;
// The tick count asked of the ticker before it generates ticks; ticks outside the axis range are
// then removed.
constexpr int kLabelTicks = 5;
const QColor kWallColor(255, 255, 255);
const QColor kEdgeColor(128, 128, 128);

// Distinct values in ascending order.
std::vector<double> DistinctSorted(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    // std::unique only moves the duplicates that sorting made adjacent to the end, so erase is
    // needed to drop them.
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

std::size_t IndexOf(const std::vector<double> &sorted, double value)
{
    // For a value taken from the same list, lower_bound lands on its exact index, e.g. {1, 2, 5}
    // and 5 give 2.
    return static_cast<std::size_t>(std::lower_bound(sorted.begin(), sorted.end(), value) - sorted.begin());
}

QColor Blend(const QColor &from, const QColor &to, double t)
{
    // t outside 0..1 is clamped and NaN becomes 0 (the from colour). Red to yellow at 0.5 gives
    // (255, 128, 0), since lround(127.5) is 128. The result is opaque whatever the inputs' alpha.
    t = std::isfinite(t) ? std::clamp(t, 0.0, 1.0) : 0.0;
    auto mix = [t](int a, int b) { return static_cast<int>(std::lround(a + (b - a) * t)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

// Ticks of an axis with their labels.
void AxisTicks(const SurfaceAxis &axis, QVector<double> &ticks, QVector<QString> &labels)
{
    QCPAxisTicker ticker;
    ticker.setTickCount(kLabelTicks);
    const double lo = axis.minimum();
    const double hi = axis.maximum();
    // An empty, reversed or non-finite range would give the ticker nothing sensible, so it gets a
    // single tick at the minimum instead.
    if (!(hi > lo) || !std::isfinite(lo) || !std::isfinite(hi)) {
        ticks = {lo};
        labels = {QString::number(lo, 'g', 6)};
        return;
    }
    // Labels use the C locale in 'g' format with 6 significant digits.
    ticker.generate(QCPRange(lo, hi), QLocale::c(), 'g', 6, ticks, nullptr, &labels);
    // The loop walks backwards so that removals do not shift entries it has yet to test, and ticks
    // and labels are removed together to stay paired.
    for (qsizetype i = ticks.size() - 1; i >= 0; --i)
        if (ticks[i] < lo || ticks[i] > hi) {
            ticks.remove(i);
            labels.remove(i);
        }
}

} // namespace

// --- series --------------------------------------------------------------------------------------

void SurfaceSeries::changed()
{
    m_chart.requestReplot();
}

void SurfaceSeries::clear()
{
    m_points.clear();
    changed();
}

void SurfaceSeries::add(double x, double y, double z)
{
    m_points.push_back({x, y, z});
    changed();
}

void SurfaceSeries::setPoints(std::vector<SurfacePoint> points)
{
    m_points = std::move(points);
    changed();
}

double SurfaceSeries::minY() const
{
    // min_element returns end for an empty range, which must not be dereferenced.
    if (m_points.empty())
        return 0;
    return std::min_element(m_points.begin(), m_points.end(),
                            [](const SurfacePoint &a, const SurfacePoint &b) { return a.y < b.y; })
        ->y;
}

double SurfaceSeries::maxY() const
{
    if (m_points.empty())
        return 0;
    return std::max_element(m_points.begin(), m_points.end(),
                            [](const SurfacePoint &a, const SurfacePoint &b) { return a.y < b.y; })
        ->y;
}

void SurfaceSeries::setColorRange(const QColor &start, const QColor &end)
{
    m_startColor = start;
    m_endColor = end;
    changed();
}

QColor SurfaceSeries::colorOf(double y) const
{
    const double lo = minY();
    const double hi = maxY();
    // The fraction is taken over the series' own y range, e.g. for y from 0 to 10, y = 2.5 gives
    // 0.25. A flat series gives 0, so every cell gets the start colour.
    return Blend(m_startColor, m_endColor, hi > lo ? (y - lo) / (hi - lo) : 0.0);
}

void SurfaceSeries::setPenStyle(PenStyle style)
{
    m_penStyle = style;
    changed();
}

void SurfaceSeries::setPenColor(const QColor &color)
{
    m_penColor = color;
    changed();
}

// --- axes ----------------------------------------------------------------------------------------

void SurfaceAxis::setMinMax(double min, double max)
{
    // The swap keeps m_min <= m_max, so fraction never sees a negative span.
    if (min > max)
        std::swap(min, max);
    m_min = min;
    m_max = max;
    m_chart.requestReplot();
}

void SurfaceAxis::setTitle(const QString &title)
{
    m_title = title;
    m_chart.requestReplot();
}

void SurfaceAxis::setInverted(bool inverted)
{
    m_inverted = inverted;
    m_chart.requestReplot();
}

double SurfaceAxis::fraction(double value) const
{
    const double span = m_max - m_min;
    // With min 0 and max 10, 2.5 gives 0.25, or 0.75 when inverted. Values outside the range give
    // fractions outside 0..1, because nothing here clamps them.
    double f = span > 0 && std::isfinite(span) ? (value - m_min) / span : 0.5;
    if (m_inverted)
        f = 1 - f;
    return f;
}

double SurfaceAxis::calcPositionF(double value) const
{
    // currentLayout, so positions measured during a paint use the size being painted.
    const SurfaceChart::Layout layout = m_chart.currentLayout();
    const double f = fraction(value);
    switch (m_id) {
    case SurfaceAxisId::Bottom: return ClampPixel(layout.front.left() + f * layout.front.width());
    // Screen y grows downwards, so higher values are subtracted from the bottom edge to move up.
    case SurfaceAxisId::Left: return ClampPixel(layout.front.bottom() - f * layout.front.height());
    // The depth axis is measured in pixels along the depth vector, from 0 at the front face to its
    // full length at the back.
    case SurfaceAxisId::Depth: return ClampPixel(f * std::hypot(layout.depth.x(), layout.depth.y()));
    }
    return 0;
}

int SurfaceAxis::calcPosition(double value) const
{
    return static_cast<int>(std::lround(calcPositionF(value)));
}

// --- chart ---------------------------------------------------------------------------------------

SurfaceChart::SurfaceChart(QWidget *parent) : QWidget(parent)
{
    // paint fills the whole area with the background, so Qt need not erase the widget first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMinimumSize(120, 90);
}

SurfaceChart::~SurfaceChart() = default;

void SurfaceChart::setChart3DPercent(int percent)
{
    m_percent = std::clamp(percent, 0, 100);
    requestReplot();
}

void SurfaceChart::setBackgroundColor(const QColor &color)
{
    m_background = color;
    requestReplot();
}

void SurfaceChart::setRotateToolActive(bool active)
{
    m_rotateActive = active;
    // Clearing m_dragging stops a drag that is in progress when the tool is switched.
    m_dragging = false;
}

SurfaceChart::Layout SurfaceChart::layoutFor(QSizeF size) const
{
    // Room for the tick labels and titles: the left axis' beside the front face, the bottom
    // axis' below it, the depth axis' right of the floor.
    const double line = fontMetrics().height();
    // Margins are five text lines left and right, one at the top and three at the bottom, for
    // labels and titles.
    const QRectF area(QPointF(5 * line, line), QPointF(size.width() - 5 * line, size.height() - 3 * line));
    const double side = std::max(0.0, std::min(area.width(), area.height()));
    // An area of 400x300 at 45 percent gives side 300 and a depth of length 135; at 45 degrees
    // that is about (95.5, -95.5).
    const double length = side * m_percent / 100.0;
    const double angle = m_angle * std::numbers::pi / 180.0;
    const QPointF depth(length * std::cos(angle), -length * std::sin(angle));
    // The front face gives up the depth's width on the right and its height at the top, so the
    // back face (front + depth) still fits the area.
    QRectF front(area.left(), area.top() - depth.y(), area.width() - depth.x(), area.height() + depth.y());
    // A 1-pixel minimum keeps the face's width and height from reaching zero or going negative in
    // a small widget.
    front.setWidth(std::max(1.0, front.width()));
    front.setHeight(std::max(1.0, front.height()));
    return {front, depth};
}

SurfaceChart::Layout SurfaceChart::currentLayout() const
{
    // m_drawing is set only while paint runs; at other times the widget's current size decides the
    // layout.
    return m_drawing ? *m_drawing : layoutFor(size());
}

QRectF SurfaceChart::frontRect() const
{
    return currentLayout().front;
}

QPointF SurfaceChart::depthOffset() const
{
    return currentLayout().depth;
}

QPointF SurfaceChart::calc3DPos(double x, double y, double z) const
{
    const QPointF depth = currentLayout().depth;
    const double length = std::hypot(depth.x(), depth.y());
    // k scales the depth vector so that the point moves z pixels along it. A zero-length depth (0
    // percent) leaves every point on the front face.
    const double k = length > 0 ? z / length : 0.0;
    return {ClampPixel(x + k * depth.x()), ClampPixel(y + k * depth.y())};
}

QPointF SurfaceChart::calc3DValue(double x, double y, double z) const
{
    return calc3DPos(m_bottom.calcPositionF(x), m_left.calcPositionF(y), m_depth.calcPositionF(z));
}

QPolygonF SurfaceChart::cubeOutline() const
{
    const Layout layout = currentLayout();
    const QRectF &f = layout.front;
    const QPointF d = layout.depth;
    // Front face and back face joined: the hexagon around both.
    QPolygonF outline;
    // The hexagon runs bottom-left, up the left edge, across the back's top, down the back's right
    // edge and back to the front's bottom-right.
    outline << f.bottomLeft() << f.topLeft() << f.topLeft() + d << f.topRight() + d << f.bottomRight() + d
            << f.bottomRight();
    return outline;
}

void SurfaceChart::requestReplot()
{
    update();
}

QImage SurfaceChart::toImage(int width, int height) const
{
    // A width or height of 0 or less takes the widget's, and expandedTo keeps the image at least
    // 1x1.
    const QSize size(width > 0 ? width : this->width(), height > 0 ? height : this->height());
    QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    paint(painter, image.size());
    return image;
}

void SurfaceChart::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    paint(painter, size());
    // Only widget paints are counted, not toImage renders.
    ++m_replots;
}

void SurfaceChart::paint(QPainter &painter, QSizeF size) const
{
    const Layout layout = layoutFor(size);
    // The previous layout is restored on exit, so a paint nested inside another (for example
    // toImage called from an afterDraw handler) hands the outer paint back its own layout.
    const Layout *previous = m_drawing;
    m_drawing = &layout;
    painter.save();
    painter.setFont(font());
    painter.fillRect(QRectF(QPointF(0, 0), size), m_background);
    drawWalls(painter, layout);
    painter.save();
    // Clipping keeps cells of values beyond the axis ranges inside the cube.
    painter.setClipRegion(QRegion(cubeOutline().toPolygon()));
    drawSurface(painter, layout);
    painter.restore();
    drawAxes(painter, layout);
    painter.save();
    painter.setClipRegion(QRegion(cubeOutline().toPolygon()));
    // An exception must not unwind through the paint event.
    RunHandler([&] { emit const_cast<SurfaceChart *>(this)->afterDraw(&painter); });
    painter.restore();
    // This matches the save at the start and undoes the font change.
    painter.restore();
    m_drawing = previous;
}

void SurfaceChart::drawWalls(QPainter &painter, const Layout &layout) const
{
    const QRectF &f = layout.front;
    const QPointF d = layout.depth;
    painter.setPen(QPen(kEdgeColor, 1));
    painter.setBrush(kWallColor);
    // Back wall, left wall and floor.
    painter.drawPolygon(QPolygonF({f.topLeft() + d, f.topRight() + d, f.bottomRight() + d, f.bottomLeft() + d}));
    painter.drawPolygon(QPolygonF({f.topLeft(), f.topLeft() + d, f.bottomLeft() + d, f.bottomLeft()}));
    painter.drawPolygon(QPolygonF({f.bottomLeft(), f.bottomLeft() + d, f.bottomRight() + d, f.bottomRight()}));
}

void SurfaceChart::drawSurface(QPainter &painter, const Layout &layout) const
{
    const std::vector<SurfacePoint> &points = m_series.points();
    if (points.empty())
        return;
    std::vector<double> xs, zs;
    xs.reserve(points.size());
    zs.reserve(points.size());
    for (const SurfacePoint &p : points) {
        xs.push_back(p.x);
        zs.push_back(p.z);
    }
    xs = DistinctSorted(std::move(xs));
    zs = DistinctSorted(std::move(zs));
    const std::size_t nx = xs.size();
    const std::size_t nz = zs.size();
    constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
    // The grid has one row per distinct z and one column per distinct x; NaN marks a node no point
    // gives. If two points share x and z, the later one wins. For example (0,1,0), (1,2,0) and
    // (0,3,1) give ys = [1, 2, 3, NaN].
    std::vector<double> ys(nx * nz, kNone);
    for (const SurfacePoint &p : points)
        ys[IndexOf(zs, p.z) * nx + IndexOf(xs, p.x)] = p.y;

    std::vector<QPointF> screen(nx * nz);
    for (std::size_t iz = 0; iz < nz; ++iz) {
        // The depth pixel depends only on the row, so it is computed once per row.
        const double depth = m_depth.calcPositionF(zs[iz]);
        for (std::size_t ix = 0; ix < nx; ++ix) {
            const double y = ys[iz * nx + ix];
            if (!std::isnan(y))
                screen[iz * nx + ix] = calc3DPos(m_bottom.calcPositionF(xs[ix]), m_left.calcPositionF(y), depth);
        }
    }
    auto given = [&](std::size_t iz, std::size_t ix) { return !std::isnan(ys[iz * nx + ix]); };
    QPen pen = SeriesPen(m_series.penColor(), m_series.penStyle(), 1);

    // Fewer than two distinct x or z values leaves no four-cornered cell to fill.
    if (nx < 2 || nz < 2) {
        // One row or one column: a line through the points in grid order.
        pen.setWidth(2);
        std::vector<std::size_t> nodes;
        for (std::size_t i = 0; i < nx * nz; ++i)
            if (!std::isnan(ys[i]))
                nodes.push_back(i);
        for (std::size_t k = 1; k < nodes.size(); ++k) {
            // Each segment takes the colour of its two ends' mean y.
            pen.setColor(m_series.colorOf((ys[nodes[k - 1]] + ys[nodes[k]]) / 2));
            painter.setPen(pen);
            painter.drawLine(screen[nodes[k - 1]], screen[nodes[k]]);
        }
        // A lone point would draw no segment, so it becomes a round dot 4 pixels wide.
        if (nodes.size() == 1) {
            painter.setPen(QPen(m_series.colorOf(ys[nodes[0]]), 4, Qt::SolidLine, Qt::RoundCap));
            painter.drawPoint(screen[nodes[0]]);
        }
        return;
    }

    // Farthest rows first; within a row the side the depth runs to first.
    const bool zAscendsAway = !m_depth.inverted();
    // A non-inverted depth axis puts higher z farther back. x runs away in the depth's direction
    // unless the bottom axis is inverted, in which case it runs the other way.
    const bool xAscendsAway = (layout.depth.x() >= 0) != m_bottom.inverted();
    painter.setPen(pen);
    for (std::size_t r = 0; r + 1 < nz; ++r) {
        // With nz = 4 and z ascending away, r = 0 picks iz = 2, the cell between rows 2 and 3,
        // which is the farthest.
        const std::size_t iz = zAscendsAway ? nz - 2 - r : r;
        for (std::size_t c = 0; c + 1 < nx; ++c) {
            const std::size_t ix = xAscendsAway ? nx - 2 - c : c;
            // A cell is drawn only when all four of its corners are given.
            if (!given(iz, ix) || !given(iz, ix + 1) || !given(iz + 1, ix) || !given(iz + 1, ix + 1))
                continue;
            const double mean =
                (ys[iz * nx + ix] + ys[iz * nx + ix + 1] + ys[(iz + 1) * nx + ix] + ys[(iz + 1) * nx + ix + 1]) / 4;
            painter.setBrush(m_series.colorOf(mean));
            // The corners go around the cell in order, so the quad does not cross itself.
            const QPointF quad[4] = {screen[iz * nx + ix], screen[iz * nx + ix + 1], screen[(iz + 1) * nx + ix + 1],
                                     screen[(iz + 1) * nx + ix]};
            painter.drawPolygon(quad, 4);
        }
    }
}

void SurfaceChart::drawAxes(QPainter &painter, const Layout &layout) const
{
    const QRectF &f = layout.front;
    const QPointF d = layout.depth;
    const QFontMetricsF metrics(painter.font());
    const double line = metrics.height();
    painter.setPen(QPen(Qt::black, 1));
    painter.setBrush(Qt::NoBrush);
    QVector<double> ticks;
    QVector<QString> labels;

    // Bottom axis along the front face's lower edge.
    painter.drawLine(f.bottomLeft(), f.bottomRight());
    // AxisTicks overwrites ticks and labels, so the same vectors serve all three axes.
    AxisTicks(m_bottom, ticks, labels);
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        const double x = m_bottom.calcPositionF(ticks[i]);
        painter.drawLine(QPointF(x, f.bottom()), QPointF(x, f.bottom() + kTickLength));
        const double w = metrics.horizontalAdvance(labels[i]);
        // Each label is centred under its tick, with its baseline one ascent below the tick's end.
        painter.drawText(QPointF(x - w / 2, f.bottom() + kTickLength + metrics.ascent()), labels[i]);
    }
    const double titleWidth = metrics.horizontalAdvance(m_bottom.title());
    painter.drawText(QPointF(f.center().x() - titleWidth / 2, f.bottom() + kTickLength + line + metrics.ascent()),
                     m_bottom.title());

    // Left axis along the front face's left edge.
    painter.drawLine(f.bottomLeft(), f.topLeft());
    AxisTicks(m_left, ticks, labels);
    double widest = 0;
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        const double y = m_left.calcPositionF(ticks[i]);
        painter.drawLine(QPointF(f.left() - kTickLength, y), QPointF(f.left(), y));
        const double w = metrics.horizontalAdvance(labels[i]);
        widest = std::max(widest, w);
        // Each label ends 2 pixels left of its tick and is roughly centred on it vertically.
        painter.drawText(QPointF(f.left() - kTickLength - 2 - w, y + metrics.ascent() / 2 - 1), labels[i]);
    }
    painter.save();
    // The title goes left of the widest label and is rotated so it reads from bottom to top.
    painter.translate(f.left() - kTickLength - 4 - widest - metrics.descent(), f.center().y());
    painter.rotate(-90);
    painter.drawText(QPointF(-metrics.horizontalAdvance(m_left.title()) / 2, 0), m_left.title());
    painter.restore();

    // Depth axis along the floor's right edge.
    const QPointF start = f.bottomRight();
    painter.drawLine(start, start + d);
    AxisTicks(m_depth, ticks, labels);
    for (qsizetype i = 0; i < ticks.size(); ++i) {
        // Depth ticks start at the front face's bottom-right corner and move along the depth
        // vector.
        const QPointF at = calc3DPos(f.right(), f.bottom(), m_depth.calcPositionF(ticks[i]));
        painter.drawLine(at, at + QPointF(kTickLength, 0));
        painter.drawText(at + QPointF(kTickLength + 2, metrics.ascent() / 2 - 1), labels[i]);
    }
    const QPointF middle = start + d / 2;
    painter.save();
    // The title sits 3.5 lines right of and one line below the middle of the depth edge, turned by
    // the depth angle to follow that edge.
    painter.translate(middle + QPointF(line * 3.5, line));
    painter.rotate(-m_angle);
    painter.drawText(QPointF(-metrics.horizontalAdvance(m_depth.title()) / 2, 0), m_depth.title());
    painter.restore();

    // The cube's visible edges.
    painter.setPen(QPen(kEdgeColor, 1));
    // These three back edges are not outlined by the wall polygons already drawn.
    painter.drawLine(f.topLeft(), f.topLeft() + d);
    painter.drawLine(f.topLeft() + d, f.topRight() + d);
    painter.drawLine(f.topRight() + d, f.bottomRight() + d);
}

void SurfaceChart::mousePressEvent(QMouseEvent *event)
{
    // A drag starts only with the tool active and the left button; any other press ends a drag.
    m_dragging = m_rotateActive && event->button() == Qt::LeftButton;
    m_dragLast = event->position().toPoint();
}

void SurfaceChart::mouseMoveEvent(QMouseEvent *event)
{
    if (!m_dragging)
        return;
    const QPoint at = event->position().toPoint();
    const QPoint delta = at - m_dragLast;
    m_dragLast = at;
    // Sideways turns the depth's direction, up and down deepens or flattens the view.
    m_angle = std::clamp(m_angle - delta.x() * 0.5, 0.0, 90.0);
    // The division is integer and truncates toward zero: moving down 3 pixels lowers the
    // percentage by 1, and moving up 3 raises it by 1.
    m_percent = std::clamp(m_percent - delta.y() / 2, 0, 100);
    requestReplot();
}

void SurfaceChart::mouseReleaseEvent(QMouseEvent *)
{
    m_dragging = false;
}

} // namespace platform
