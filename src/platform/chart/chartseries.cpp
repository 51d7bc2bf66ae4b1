/*
 * Holds a chart series' points and draws them, both in full and by adding only newly appended
 * points, and maps a click back to a point index. ChartSeries keeps parallel x, y and optional
 * per-point colour columns, ordered by key when sorted() holds. Each data change bumps a revision,
 * invalidates cached extents and marks the chart dirty. SeriesPlottable draws through QCustomPlot:
 * it turns the visible index span into clamped pixels, skipping non-finite points, then draws by
 * series kind and adds markers. For incremental painting, drawWhole records the drawn span,
 * canAppend decides whether drawing only the new points gives the same pixels, and drawAppended
 * draws them and widens a dirty rectangle.
 */
#include "platform/chart/chartseries.h"

#include "platform/chart/chartgeometry.h"
#include "platform/chart/chartprivate.h"
#include "platform/polyfit.h"
#include "platform/vectorstate.h"

#include <QImage>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <optional>
#include <stdexcept>

namespace platform {

// Keeps a pixel coordinate within ±kFarPixel so that far off-screen values still give bounded
// coordinates; 1e12, for example, becomes kFarPixel.
double ClampPixel(double v) { return std::min(std::max(v, -kFarPixel), kFarPixel); }  // NaN stays NaN

// A width below one becomes one. SmallDots gets a custom pattern of one pen width on and one off
// instead of a Qt style.
QPen SeriesPen(const QColor &color, PenStyle style, int width)
{
    QPen pen(color, std::max(1, width));
    switch (style) {
    case PenStyle::Solid: pen.setStyle(Qt::SolidLine); break;
    case PenStyle::Dash: pen.setStyle(Qt::DashLine); break;
    case PenStyle::Dot: pen.setStyle(Qt::DotLine); break;
    case PenStyle::DashDot: pen.setStyle(Qt::DashDotLine); break;
    case PenStyle::DashDotDot: pen.setStyle(Qt::DashDotDotLine); break;
    case PenStyle::Clear: pen.setStyle(Qt::NoPen); break;
    case PenStyle::SmallDots: pen.setDashPattern({1, 1}); break;
    }
    return pen;
}

namespace {

// Pixels a click may lie from a line segment; clicked adds half the pen width to it.
constexpr double kHitTolerance = 3;

// r is the half-width of the marker. Filled shapes get an outline darker than their fill. Cross,
// DiagCross and Star are strokes only, in the colour itself; Star draws both the upright and the
// diagonal cross.
void DrawMarker(QPainter &painter, PointerStyle style, QPointF c, double r, const QColor &color)
{
    painter.setPen(QPen(color.darker(160), 1));
    painter.setBrush(color);
    switch (style) {
    case PointerStyle::Rectangle: painter.drawRect(QRectF(c.x() - r, c.y() - r, 2 * r, 2 * r)); break;
    case PointerStyle::Circle: painter.drawEllipse(c, r, r); break;
    case PointerStyle::Triangle: {
        const QPointF p[3] = {{c.x(), c.y() - r}, {c.x() + r, c.y() + r}, {c.x() - r, c.y() + r}};
        painter.drawPolygon(p, 3);
        break;
    }
    case PointerStyle::Diamond: {
        const QPointF p[4] = {{c.x(), c.y() - r}, {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}};
        painter.drawPolygon(p, 4);
        break;
    }
    case PointerStyle::Cross:
    case PointerStyle::DiagCross:
    case PointerStyle::Star:
        painter.setPen(QPen(color, 1));
        if (style != PointerStyle::DiagCross) {
            painter.drawLine(QPointF(c.x() - r, c.y()), QPointF(c.x() + r, c.y()));
            painter.drawLine(QPointF(c.x(), c.y() - r), QPointF(c.x(), c.y() + r));
        }
        if (style != PointerStyle::Cross) {
            painter.drawLine(QPointF(c.x() - r, c.y() - r), QPointF(c.x() + r, c.y() + r));
            painter.drawLine(QPointF(c.x() - r, c.y() + r), QPointF(c.x() + r, c.y() - r));
        }
        break;
    }
}

// Half the width of a bar: 35 % of the closest spacing of neighbouring bars.
double BarHalfWidth(const std::vector<QPointF> &points)
{
    double spacing = std::numeric_limits<double>::infinity();
    for (std::size_t i = 1; i < points.size(); ++i) {
        const double dx = std::abs(points[i].x() - points[i - 1].x());
        if (dx > 0)
            spacing = std::min(spacing, dx);
    }
    // For bars at pixel x 10, 30 and 40 the closest spacing is 10, so the half-width is 3.5. With
    // fewer than two distinct x positions it falls back to 10 pixels, and it never goes below 0.5.
    return std::isfinite(spacing) ? std::max(0.5, 0.35 * spacing) : 10.0;
}

// Value to pixel along an axis, as the axis converts it; on a linear axis by one multiply-add
// a point.
class PixelMap {
public:
    // The multiply-add is used only for a linear axis that has an axis rect and a non-empty range;
    // any other axis goes through coordToPixel for each value.
    explicit PixelMap(const QCPAxis *axis) : m_axis(axis)
    {
        m_linear = axis->scaleType() == QCPAxis::stLinear && axis->axisRect() && axis->range().size() != 0;
        if (!m_linear)
            return;
        const QCPRange range = axis->range();
        const QRect rect = axis->axisRect()->rect();
        const bool horizontal = axis->orientation() == Qt::Horizontal;
        // Pixel y grows downwards, so a vertical axis counts from the rect's bottom with a
        // negative length.
        const double length = horizontal ? rect.width() : -rect.height();
        m_origin = horizontal ? rect.left() : rect.bottom();
        m_from = axis->rangeReversed() ? range.upper : range.lower;
        // A reversed axis starts at the upper bound and runs the other way. Example: horizontal
        // range 0..100 over a rect with left 50 and width 200 gives scale 2, so value 25 maps to
        // 50 + 25·2 = 100.
        m_scale = (axis->rangeReversed() ? -length : length) / range.size();
    }
    double operator()(double value) const
    {
        return m_linear ? m_origin + (value - m_from) * m_scale : m_axis->coordToPixel(value);
    }

private:
    const QCPAxis *m_axis;
    bool m_linear = false;
    double m_origin = 0, m_from = 0, m_scale = 0;
};

// The image a thin line may be drawn into directly: the painter paints on an image of 32-bit
// pixels as they are (no transform, no blending), the pen is solid, opaque, one pixel wide and
// not smoothed, and the clip is one rectangle. Otherwise the painter draws.
QImage *ThinLineTarget(QPainter &painter, const QPen &pen)
{
    QPaintDevice *device = painter.device();
    if (!device || device->devType() != QInternal::Image)
        return nullptr;
    auto *image = static_cast<QImage *>(device);
    const bool pixels = image->format() == QImage::Format_ARGB32_Premultiplied || image->format() == QImage::Format_RGB32;
    const bool plain = painter.transform().isIdentity() && image->devicePixelRatio() == 1.0 &&
                       painter.compositionMode() == QPainter::CompositionMode_SourceOver &&
                       !painter.testRenderHint(QPainter::Antialiasing) && painter.opacity() == 1.0;
    const bool thin = pen.style() == Qt::SolidLine && pen.width() <= 1 && pen.color().alpha() == 255 &&
                      pen.brush().style() == Qt::SolidPattern;
    // One clip rectangle is needed because the direct drawing is bounded by the clip's bounding
    // rectangle, which matches the clip only when the clip is a single rectangle.
    const bool clipped = painter.hasClipping() && painter.clipRegion().rectCount() == 1;
    return pixels && plain && thin && clipped ? image : nullptr;
}

// Index range worth drawing or testing: the points inside the key axis' range and one beyond
// each side, so lines run to the edges.
std::pair<int, int> SpanAround(const PointColumn<double> &keys, double lo, double hi)
{
    // The keys must be ascending. Example: keys 0,1,2,3,4 with lo 1.5 and hi 2.5 give first 2 and
    // past 3, hence {1, 3}. When every key lies below lo, the result is {n-1, n-1}, so the single
    // last point is kept. Empty keys give {0, -1}, which is an empty span.
    const int n = static_cast<int>(keys.size());
    const int first = static_cast<int>(std::lower_bound(keys.begin(), keys.end(), lo) - keys.begin());
    const int past = static_cast<int>(std::upper_bound(keys.begin(), keys.end(), hi) - keys.begin());
    return {std::max(0, first - 1), std::min(n - 1, past)};
}

// The inside of the polygon through points: one colour, or per point the wedge from the centre
// (the polygon's centroid where none is given) to the segment that ends at it in that point's
// colour, under white that fades from the centre outwards.
void FillInside(QPainter &painter, const std::vector<QPointF> &points, const std::vector<QColor> &colors,
                const QColor &fill, std::optional<QPointF> centre)
{
    const std::size_t n = points.size();
    // Fewer than three points enclose no area.
    if (n < 3)
        return;
    if (colors.empty()) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawPolygon(points.data(), static_cast<int>(n));
        return;
    }
    if (!centre) {
        // The centroid of the polygon's area; the mean of its points where it has none.
        double area = 0, cx = 0, cy = 0;
        for (std::size_t i = 0; i < n; ++i) {
            const QPointF a = points[i], b = points[(i + 1) % n];
            // This is the shoelace sum, so area ends up as twice the signed area. The centroid,
            // sum/(6·A), is therefore sum/(3·area).
            const double cross = a.x() * b.y() - b.x() * a.y();
            area += cross;
            cx += (a.x() + b.x()) * cross;
            cy += (a.y() + b.y()) * cross;
        }
        QPointF mean;
        for (const QPointF &p : points)
            mean += p;
        // A near-zero area means collinear or repeated points, so the mean of the points serves as
        // the centre.
        centre = std::abs(area) > 1e-9 ? QPointF(cx / (3 * area), cy / (3 * area)) : mean / static_cast<double>(n);
    }
    // Each wedge's edge drawn in its colour too, so that neighbours leave no seam between them.
    double reach = 0;
    for (std::size_t i = 0; i < n; ++i) {
        // The wedge for point i spans the segment from the point before it, with wrap-around:
        // point 0's wedge uses the last point. colors must have one entry per point.
        const QPointF a = points[(i + n - 1) % n], b = points[i];
        painter.setPen(QPen(colors[i], 1));
        painter.setBrush(colors[i]);
        const QPointF wedge[3] = {*centre, a, b};
        painter.drawPolygon(wedge, 3);
        reach = std::max(reach, QLineF(*centre, b).length());
    }
    // Over them white, fading from the centre to the farthest point: one shading for the whole
    // inside.
    if (reach <= 0)
        return;
    // Opaque white at the centre fades to transparent at reach, so each wedge's colour shows fully
    // at the rim.
    QRadialGradient white(*centre, reach);
    white.setColorAt(0, QColor(255, 255, 255, 255));
    white.setColorAt(1, QColor(255, 255, 255, 0));
    QPainterPath inside;
    inside.addPolygon(QPolygonF(QList<QPointF>(points.begin(), points.end())));
    painter.save();
    // The disc is clipped to the polygon so that only the inside is lightened; save and restore
    // undo the clip and the brush afterwards.
    painter.setClipPath(inside, Qt::IntersectClip);
    painter.setPen(Qt::NoPen);
    painter.setBrush(white);
    painter.drawEllipse(*centre, reach, reach);
    painter.restore();
}

} // namespace

// --- plottable -----------------------------------------------------------------------------------

SeriesPlottable::SeriesPlottable(ChartSeries &series, QCPAxis *keyAxis, QCPAxis *valueAxis)
    : QCPAbstractPlottable(keyAxis, valueAxis), m_series(series)
{
}

QCPRange SeriesPlottable::getKeyRange(bool &foundRange, QCP::SignDomain) const
{
    // The range comes from the finite extents; an empty series reports no range.
    foundRange = m_series.count() > 0;
    return QCPRange(m_series.minX(), m_series.maxX());
}

QCPRange SeriesPlottable::getValueRange(bool &foundRange, QCP::SignDomain, const QCPRange &) const
{
    foundRange = m_series.count() > 0;
    return QCPRange(m_series.minY(), m_series.maxY());
}

void SeriesPlottable::draw(QCPPainter *painter)
{
    // While the parent plot is buffering, the series is painted into a kept picture through
    // drawOnto and drawWhole, not here.
    if (static_cast<PlotWidget *>(mParentPlot)->buffering())
        return;  // drawn into the picture instead
    ChartSeries &s = m_series;
    // This is reset first so that every early return reports zero drawn points.
    s.m_drawnPoints = 0;
    QCPAxis *xAxis = mKeyAxis.data();
    QCPAxis *yAxis = mValueAxis.data();
    if (!xAxis || !yAxis || s.m_x.empty())
        return;
    // A HorizLine series has y as its key, so its visible span follows the value axis.
    const QCPRange keyRange = (s.kind() == SeriesKind::HorizLine ? yAxis : xAxis)->range();
    const auto [from, to] = s.sorted() ? SpanAround(s.keys(), keyRange.lower, keyRange.upper)
                                       : std::pair<int, int>(0, s.count() - 1);
    const QRect clip = clipRect();
    // A fast line with more points than columns keeps only each column's extremes, in one pass.
    const bool decimate = s.kind() == SeriesKind::FastLine && to - from + 1 > clip.width();
    // These static buffers keep their capacity between draws, so repeated paints avoid
    // reallocation.
    static std::vector<QPointF> points;  // kept from draw to draw
    points.clear();
    // Points of their own colours: each drawn point's colour, and each line segment in the colour
    // of the point it ends at.
    const bool colored = !s.m_colors.empty() && !decimate;
    static std::vector<QColor> colors;
    colors.clear();
    const PixelMap xPixel(xAxis), yPixel(yAxis);
    ClearUpperVectorState();  // the painting before may leave it in use
    if (decimate) {
        // The finite points' pixels, packed without a branch per point, then reduced by column.
        static std::vector<double> xs, ys;
        xs.resize(static_cast<std::size_t>(to - from + 1));
        ys.resize(xs.size());
        int n = 0;
        // A non-finite point is still written to slot n, but n does not advance, so the next point
        // overwrites it. For A, NaN, B, slot 1 first holds NaN and then B, and n ends at 2.
        for (int i = from; i <= to; ++i) {
            const double x = s.m_x[i], y = s.m_y[i];
            xs[static_cast<std::size_t>(n)] = ClampPixel(xPixel(x));
            ys[static_cast<std::size_t>(n)] = ClampPixel(yPixel(y));
            n += std::isfinite(x) && std::isfinite(y);
        }
        DecimateColumns(xs.data(), ys.data(), n, points);
    } else {
        for (int i = from; i <= to; ++i) {
            const double x = s.m_x[i], y = s.m_y[i];
            if (!std::isfinite(x) || !std::isfinite(y))
                continue;
            points.emplace_back(ClampPixel(xPixel(x)), ClampPixel(yPixel(y)));
            if (colored)
                colors.push_back(s.pointColor(i));
        }
    }
    if (points.empty())
        return;

    const QPen pen = SeriesPen(s.color(), s.penStyle(), s.penWidth());
    applyDefaultAntialiasingHint(painter);
    switch (s.kind()) {
    // A filled curve paints its inside first and then falls through, so its line is drawn over the
    // fill.
    case SeriesKind::Curve:
        if (s.filled()) {
            std::optional<QPointF> centre;
            if (s.m_fillCentre)
                centre = QPointF(ClampPixel(xPixel(s.m_fillCentre->x())), ClampPixel(yPixel(s.m_fillCentre->y())));
            FillInside(*painter, points, colors, s.areaFill(), centre);
        }
        [[fallthrough]];
    case SeriesKind::FastLine:
    case SeriesKind::Line:
    case SeriesKind::HorizLine:
        if (colored) {
            painter->setBrush(Qt::NoBrush);
            // Segment i runs from point i-1 to point i and takes colors[i], the colour of the
            // point it ends at; colors[0] appears only on the first marker.
            for (std::size_t i = 1; i < points.size(); ++i) {
                QPen segment = pen;
                segment.setColor(colors[i]);
                painter->setPen(segment);
                painter->drawLine(points[i - 1], points[i]);
            }
            break;
        }
        // When the painter allows it, the polyline is written straight into the image pixels,
        // bounded by the clip rectangle.
        if (QImage *image = ThinLineTarget(*painter, pen)) {
            DrawThinPolyline(*image, painter->clipBoundingRect().toAlignedRect(), points, pen.color().rgba());
            break;
        }
        painter->setPen(pen);
        painter->setBrush(Qt::NoBrush);
        painter->drawPolyline(points.data(), static_cast<int>(points.size()));
        break;
    case SeriesKind::Point:
        break;
    case SeriesKind::Bar: {
        const double half = BarHalfWidth(points);
        // Bars grow from value 0, or from the range's lower bound on a log axis where 0 has no
        // pixel. The base is clamped to the clip, so a base off-screen stops the bars at the plot
        // edge.
        const double base = std::clamp(yAxis->coordToPixel(yAxis->scaleType() == QCPAxis::stLogarithmic
                                                                ? yAxis->range().lower
                                                                : 0.0),
                                       double(clip.top()), double(clip.bottom()));
        // The Clear style removes only the outline; the bar fill stays.
        painter->setPen(s.penStyle() == PenStyle::Clear ? QPen(Qt::NoPen) : QPen(s.color().darker(150), 1));
        painter->setBrush(s.color());
        for (const QPointF &p : points)
            painter->drawRect(QRectF(QPointF(p.x() - half, p.y()), QPointF(p.x() + half, base)).normalized());
        break;
    }
    case SeriesKind::Area: {
        const double base = clip.bottom();
        // The polygon gets two extra points that close the area down to the clip's bottom edge,
        // first under the last point and then under the first.
        QPolygonF area(static_cast<int>(points.size()) + 2);
        std::copy(points.begin(), points.end(), area.begin());
        area[area.size() - 2] = QPointF(points.back().x(), base);
        area[area.size() - 1] = QPointF(points.front().x(), base);
        painter->setPen(Qt::NoPen);
        painter->setBrush(s.areaFill());
        painter->drawPolygon(area);
        QPen outline = pen;
        outline.setColor(s.color().darker(150));
        painter->setPen(outline);
        painter->drawPolyline(points.data(), static_cast<int>(points.size()));
        break;
    }
    }
    if (s.markersDrawn())
        for (std::size_t i = 0; i < points.size(); ++i)
            DrawMarker(*painter, s.pointerStyle(), points[i], s.pointerSize(), colored ? colors[i] : s.color());
    // Counted only after a successful draw; decimation makes it the number of kept points, not the
    // number of data points.
    s.m_drawnPoints = static_cast<int>(points.size());
}

std::pair<int, int> SeriesPlottable::span() const
{
    const ChartSeries &s = m_series;
    const QCPAxis *xAxis = mKeyAxis.data();
    const QCPAxis *yAxis = mValueAxis.data();
    // {-1, -1} marks that there is nothing to draw.
    if (!xAxis || !yAxis || s.m_x.empty())
        return {-1, -1};
    const QCPRange keyRange = (s.kind() == SeriesKind::HorizLine ? yAxis : xAxis)->range();
    return s.sorted() ? SpanAround(s.keys(), keyRange.lower, keyRange.upper) : std::pair<int, int>(0, s.count() - 1);
}

void SeriesPlottable::drawWhole(QCPPainter *painter)
{
    drawOnto(painter);
    const auto [from, to] = span();
    // Records what the kept picture holds. m_appendedOnly is set so that only appends made after
    // this point keep it true.
    m_drawn = {true, from, to};
    m_series.m_appendedOnly = true;
}

bool SeriesPlottable::mayAppend() const
{
    const ChartSeries &s = m_series;
    // This is a cheap check that needs no painter. A hidden series always qualifies, and otherwise
    // only uncoloured Line and Point series do; canAppend makes the full decision.
    return !realVisibility() ||
           (s.m_colors.empty() && (s.kind() == SeriesKind::Line || s.kind() == SeriesKind::Point));
}

bool SeriesPlottable::canAppend(QCPPainter *painter, bool nothingBelow) const
{
    const ChartSeries &s = m_series;
    if (!realVisibility())
        return true;  // draws nothing either way
    // An append needs a kept picture, only appends since that picture was drawn, and no per-point
    // colours.
    if (!m_drawn.kept || !s.m_appendedOnly || !s.m_colors.empty())
        return false;
    const auto [from, to] = span();
    // If the first visible index changed (for example because the view scrolled) or the span
    // shrank, the picture no longer matches the new points.
    if (from != m_drawn.from || to < m_drawn.to)
        return false;
    switch (s.kind()) {
    case SeriesKind::Line: {
        // Its segments are drawn one by one into the pixels: the new ones alone give the same.
        if (!nothingBelow || s.markersDrawn())
            return false;
        bool thin = false;
        // ThinLineTarget depends on the painter's clip and hints, so it is tested under the same
        // layer setup that drawAppended uses.
        DrawClippedAsLayer(painter, clipRect(), [&] {
            applyDefaultAntialiasingHint(painter);
            thin = ThinLineTarget(*painter, SeriesPen(s.color(), s.penStyle(), s.penWidth())) != nullptr;
        });
        return thin;
    }
    case SeriesKind::Point:
        // Markers drawn again over what they covered give the same pixels when opaque.
        return s.color().alpha() == 255;
    default:
        return false;
    }
}

void SeriesPlottable::drawAppended(QCPPainter *painter, QRect &dirty)
{
    ChartSeries &s = m_series;
    if (!realVisibility())
        return;
    // Plain names, not a structured binding: the lambdas below use them (clang 14 cannot).
    const std::pair<int, int> drawable = span();
    const int from = drawable.first, to = drawable.second;
    // The old end is read and then replaced before drawing, so the next append starts after these
    // points.
    const int drawnTo = m_drawn.to;
    m_drawn.to = to;
    // A negative end means there are no axes or no data.
    if (to < 0)
        return;
    const PixelMap xPixel(mKeyAxis.data()), yPixel(mValueAxis.data());
    const auto finite = [&](int i) { return std::isfinite(s.m_x[i]) && std::isfinite(s.m_y[i]); };
    const auto pixel = [&](int i) { return QPointF(ClampPixel(xPixel(s.m_x[i])), ClampPixel(yPixel(s.m_y[i]))); };
    DrawClippedAsLayer(painter, clipRect(), [&] {
        applyDefaultAntialiasingHint(painter);
        ClearUpperVectorState();
        const QRect box = painter->clipBoundingRect().toAlignedRect();
        if (s.kind() == SeriesKind::Line) {
            // From the last point drawn on.
            int last = drawnTo;
            // This walks back to the last finite point already drawn, so the first new segment
            // joins the existing line.
            while (last >= from && !finite(last))
                --last;
            static std::vector<QPointF> points;  // kept from draw to draw
            points.clear();
            // If no finite point was drawn before, drawing starts just after the old end.
            for (int i = last >= from ? last : drawnTo + 1; i <= to; ++i)
                if (finite(i))
                    points.push_back(pixel(i));
            // When the joining point was already drawn, it is in the list but not new, so at least
            // one more point is needed to draw anything.
            const std::size_t known = last >= from ? 1 : 0;
            if (points.size() <= known)
                return;
            // Relies on canAppend having found an image that DrawThinPolyline can write into.
            auto *image = static_cast<QImage *>(painter->device());
            DrawThinPolyline(*image, box, points, s.color().rgba());
            s.m_drawnPoints += static_cast<int>(points.size() - known);
            double left = points.front().x(), right = left, top = points.front().y(), bottom = top;
            for (const QPointF &p : points) {
                left = std::min(left, p.x()), right = std::max(right, p.x());
                top = std::min(top, p.y()), bottom = std::max(bottom, p.y());
            }
            // The dirty rectangle grows by the box around the new points, padded by one pixel for
            // line ends and cut to the clip.
            dirty |= QRectF(QPointF(left, top), QPointF(right, bottom)).toAlignedRect().adjusted(-1, -1, 1, 1) & box;
            return;
        }
        const double r = s.pointerSize();
        // The marker's box plus a two-pixel margin for its outline.
        const auto reach = [r](QPointF p) { return QRectF(p.x() - r - 2, p.y() - r - 2, 2 * r + 4, 2 * r + 4).toAlignedRect(); };
        // dirty arrives already holding what earlier series drew in this pass. Markers of this
        // series under that area are redrawn in index order so they stay on top as in a full draw.
        if (!dirty.isEmpty()) {
            // Over what the series before drew anew, the markers there again, in their order.
            painter->save();
            painter->setClipRect(dirty, Qt::IntersectClip);
            for (int i = from; i <= drawnTo; ++i)
                if (finite(i) && reach(pixel(i)).intersects(dirty))
                    DrawMarker(*painter, s.pointerStyle(), pixel(i), r, s.color());
            painter->restore();
        }
        for (int i = drawnTo + 1; i <= to; ++i) {
            if (!finite(i))
                continue;
            const QPointF p = pixel(i);
            DrawMarker(*painter, s.pointerStyle(), p, r, s.color());
            dirty |= reach(p) & box;
            ++s.m_drawnPoints;
        }
    });
}

void SeriesPlottable::drawLegendIcon(QCPPainter *painter, const QRectF &rect) const
{
    const ChartSeries &s = m_series;
    switch (s.kind()) {
    // Bars and areas show as a filled box inset by one pixel.
    case SeriesKind::Bar:
    case SeriesKind::Area:
        painter->setPen(QPen(s.color().darker(150), 1));
        painter->setBrush(s.color());
        painter->drawRect(rect.adjusted(1, 1, -1, -1));
        return;
    // A Point series shows only its marker.
    case SeriesKind::Point:
        break;
    default: {
        // The pen width is capped at half the icon height so the line fits the icon.
        QPen pen = SeriesPen(s.color(), s.penStyle(), std::min(s.penWidth(), int(rect.height() / 2)));
        painter->setPen(pen);
        painter->drawLine(QLineF(rect.left(), rect.center().y(), rect.right(), rect.center().y()));
        break;
    }
    }
    if (s.markersDrawn())
        DrawMarker(*painter, s.pointerStyle(), rect.center(),
                   std::min<double>(s.pointerSize(), rect.height() / 2 - 1), s.color());
}

// --- series --------------------------------------------------------------------------------------

ChartSeries::ChartSeries(Chart &chart, SeriesKind kind, int index)
    : m_chart(chart), m_kind(kind), m_index(index), m_pointerVisible(kind == SeriesKind::Point)
{
}

ChartSeries::~ChartSeries() = default;

void ChartSeries::changed(bool xKept, bool appended)
{
    ++m_revision;
    // Any change that is not an append ends incremental drawing until the next full draw. The x
    // extent survives only when the x values were kept, while the y extent is always recomputed.
    m_appendedOnly = m_appendedOnly && appended;
    m_xExtentValid = m_xExtentValid && xKept;
    m_yExtentValid = false;
    m_chart.d->markDataDirty();
}

void ChartSeries::lookChanged() { m_chart.d->markDirty(); }

bool ChartSeries::markersDrawn() const
{
    // Point series always show markers. Line, HorizLine and Curve show them only when the pointer
    // is visible, and other kinds never do.
    return m_kind == SeriesKind::Point
        || (m_pointerVisible &&
            (m_kind == SeriesKind::Line || m_kind == SeriesKind::HorizLine || m_kind == SeriesKind::Curve));
}

void ChartSeries::reserve(int points)
{
    // A count of zero or less is ignored.
    if (points <= 0)
        return;
    m_x.reserve(static_cast<std::size_t>(points));
    m_y.reserve(static_cast<std::size_t>(points));
}

void ChartSeries::clear()
{
    m_x.clear();
    m_y.clear();
    m_colors.clear();
    changed();
}

void ChartSeries::removeFirst()
{
    if (m_x.empty())
        return;
    m_x.removeFirst();
    m_y.removeFirst();
    // The colour column exists only once some point had a colour; when present it shrinks with x
    // and y so the columns stay parallel.
    if (!m_colors.empty())
        m_colors.removeFirst();
    changed();
}

void ChartSeries::add(double x, double y)
{
    add(x, y, QColor());
}

void ChartSeries::add(double x, double y, const QColor &color)
{
    const auto &k = keys();
    // A HorizLine series is keyed and ordered by y.
    const double key = m_kind == SeriesKind::HorizLine ? y : x;
    const bool colored = color.isValid() || !m_colors.empty();
    // When the first colour arrives, earlier points are given invalid colours, which pointColor
    // turns into the series colour. From then on every add also inserts a colour.
    if (colored && m_colors.size() != m_x.size())
        m_colors.assign(m_x.size(), QColor());
    std::size_t at = m_x.size();
    // upper_bound places the point after any equal keys: for keys 1,3,5 a new key 3 goes to index
    // 2, and only an insert at the end counts as an append.
    if (sorted() && !k.empty() && key < k.back())
        at = static_cast<std::size_t>(std::upper_bound(k.begin(), k.end(), key) - k.begin());
    const bool last = at == m_x.size();
    m_x.insert(at, x);
    m_y.insert(at, y);
    if (colored)
        m_colors.insert(at, color);
    changed(false, last);
}

QColor ChartSeries::pointColor(int i) const
{
    // An invalid stored colour means the point uses the series colour.
    if (m_colors.empty() || !m_colors.at(static_cast<std::size_t>(i)).isValid())
        return m_color;
    return m_colors[static_cast<std::size_t>(i)];
}

void ChartSeries::setData(std::span<const double> xs, std::span<const double> ys)
{
    if (xs.size() != ys.size())
        throw std::invalid_argument("ChartSeries::setData: x and y differ in length");
    // A live spectrum keeps its wavelengths from scan to scan: x values equal to those held (bit
    // for bit) are kept, and so is their order when x is the key.
    const bool xKept = m_colors.empty() && xs.size() == m_x.size() &&
                       (xs.empty() || std::memcmp(xs.data(), m_x.begin(), xs.size_bytes()) == 0);
    // A HorizLine series is keyed by y, so new y values could break the order; it takes the full
    // path.
    if (xKept && m_kind != SeriesKind::HorizLine) {
        std::copy(ys.begin(), ys.end(), m_y.mutableBegin());
        changed(true);
        return;
    }
    m_x.assign(xs.begin(), xs.end());
    m_y.assign(ys.begin(), ys.end());
    m_colors.clear();
    const auto &k = keys();
    // Sorting goes through an index order, and stable_sort keeps points with equal keys in their
    // input order. Colours were already cleared, so only x and y need reordering.
    if (sorted() && !std::is_sorted(k.begin(), k.end())) {
        std::vector<std::size_t> order(k.size());
        std::iota(order.begin(), order.end(), 0);
        std::stable_sort(order.begin(), order.end(), [&k](std::size_t a, std::size_t b) { return k[a] < k[b]; });
        std::vector<double> x(order.size()), y(order.size());
        for (std::size_t i = 0; i < order.size(); ++i) {
            x[i] = m_x[order[i]];
            y[i] = m_y[order[i]];
        }
        m_x.assign(std::move(x));
        m_y.assign(std::move(y));
    }
    // Passing xKept still saves the x extent for a HorizLine series whose x values are unchanged.
    changed(xKept);
}

void ChartSeries::updateExtent() const
{
    // Non-finite values are skipped. A column with no finite value gets the extent 0..0, so the
    // axes still see a valid range.
    auto extent = [](const PointColumn<double> &v, double &lo, double &hi) {
        lo = std::numeric_limits<double>::infinity();
        hi = -lo;
        for (double d : v)
            if (std::isfinite(d)) {
                lo = std::min(lo, d);
                hi = std::max(hi, d);
            }
        if (lo > hi)
            lo = hi = 0;
    };
    if (!m_xExtentValid)
        extent(m_x, m_minX, m_maxX);
    if (!m_yExtentValid)
        extent(m_y, m_minY, m_maxY);
    m_xExtentValid = m_yExtentValid = true;
}

// The comma operator refreshes the cache before reading it.
double ChartSeries::minX() const { return updateExtent(), m_minX; }
double ChartSeries::maxX() const { return updateExtent(), m_maxX; }
double ChartSeries::minY() const { return updateExtent(), m_minY; }
double ChartSeries::maxY() const { return updateExtent(), m_maxY; }

int ChartSeries::firstVisibleIndex() const
{
    // Uses the chart's left and bottom axes, whose minimum and maximum may come in either order.
    const ChartAxis &axis = m_kind == SeriesKind::HorizLine ? m_chart.leftAxis() : m_chart.bottomAxis();
    const double lo = std::min(axis.minimum(), axis.maximum()), hi = std::max(axis.minimum(), axis.maximum());
    const auto &k = keys();
    // Unsorted keys need a linear scan, which returns the first key in the range by index, not by
    // value.
    if (!sorted()) {
        const auto first = std::find_if(k.begin(), k.end(), [&](double v) { return v >= lo && v <= hi; });
        return first != k.end() ? static_cast<int>(first - k.begin()) : -1;
    }
    const auto first = std::lower_bound(k.begin(), k.end(), lo);
    // -1 when no key falls in the range.
    return first != k.end() && *first <= hi ? static_cast<int>(first - k.begin()) : -1;
}

int ChartSeries::lastVisibleIndex() const
{
    const ChartAxis &axis = m_kind == SeriesKind::HorizLine ? m_chart.leftAxis() : m_chart.bottomAxis();
    const double lo = std::min(axis.minimum(), axis.maximum()), hi = std::max(axis.minimum(), axis.maximum());
    const auto &k = keys();
    if (!sorted()) {
        for (int i = count() - 1; i >= 0; --i)
            if (k[static_cast<std::size_t>(i)] >= lo && k[static_cast<std::size_t>(i)] <= hi)
                return i;
        return -1;
    }
    const auto past = std::upper_bound(k.begin(), k.end(), hi);
    // past - 1 is the last key not above hi; it must also reach lo.
    return past != k.begin() && *(past - 1) >= lo ? static_cast<int>(past - k.begin()) - 1 : -1;
}

// Always through the bottom and left axes, whatever the series kind.
int ChartSeries::calcXPos(int i) const { return m_chart.bottomAxis().calcPosition(m_x.at(i)); }
int ChartSeries::calcYPos(int i) const { return m_chart.leftAxis().calcPosition(m_y.at(i)); }

int ChartSeries::clicked(QPoint pos) const
{
    // -1 means no point was hit.
    if (!m_visible || m_x.empty())
        return -1;
    const ChartAxis &xAxis = m_chart.bottomAxis();
    const ChartAxis &yAxis = m_chart.leftAxis();
    const ChartAxis &keyAxis = m_kind == SeriesKind::HorizLine ? yAxis : xAxis;
    const auto [from, to] = sorted() ? SpanAround(keys(), std::min(keyAxis.minimum(), keyAxis.maximum()),
                                                  std::max(keyAxis.minimum(), keyAxis.maximum()))
                                     : std::pair<int, int>(0, count() - 1);
    std::vector<QPointF> points;
    std::vector<int> indices;
    for (int i = from; i <= to; ++i) {
        if (!std::isfinite(m_x[i]) || !std::isfinite(m_y[i]))
            continue;
        points.emplace_back(ClampPixel(xAxis.calcPositionF(m_x[i])), ClampPixel(yAxis.calcPositionF(m_y[i])));
        indices.push_back(i);
    }
    if (points.empty())
        return -1;
    const QPointF p(pos);
    const auto nearer = [&](std::size_t a, std::size_t b) {
        // Picks the endpoint closer to the click, preferring the first on a tie.
        return QLineF(p, points[a]).length() <= QLineF(p, points[b]).length() ? indices[a] : indices[b];
    };

    // Markers are tested first, as squares of half-size plus one around each point; the lowest
    // index that contains the click wins.
    if (markersDrawn()) {
        const double reach = m_pointerSize + 1;
        for (std::size_t i = 0; i < points.size(); ++i)
            if (std::abs(points[i].x() - p.x()) <= reach && std::abs(points[i].y() - p.y()) <= reach)
                return indices[i];
    }
    switch (m_kind) {
    case SeriesKind::Point:
        // Point series can be hit only on their markers.
        return -1;
    case SeriesKind::Bar: {
        const double half = BarHalfWidth(points);
        // The bar base is computed as in drawing, but without clamping to the plot area.
        const double base = yAxis.logarithmic() ? yAxis.calcPositionF(std::min(yAxis.minimum(), yAxis.maximum()))
                                                : yAxis.calcPositionF(0);
        // Each bar's rectangle is widened by one pixel on every side; the first bar containing the
        // click wins.
        for (std::size_t i = 0; i < points.size(); ++i)
            if (QRectF(QPointF(points[i].x() - half, points[i].y()), QPointF(points[i].x() + half, base))
                    .normalized()
                    .adjusted(-1, -1, 1, 1)
                    .contains(p))
                return indices[i];
        return -1;
    }
    default:
        break;
    }
    // Example: a pen width of 2 gives a tolerance of 3 + 1 = 4 pixels.
    const double tolerance = kHitTolerance + m_penWidth / 2.0;
    if (points.size() == 1)
        return QLineF(p, points[0]).length() <= tolerance ? indices[0] : -1;
    int best = -1;
    double bestDistance = tolerance;
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const double distance = DistanceToSegment(p, points[i], points[i + 1]);
        // The <= lets a later segment win a tie, and the nearer endpoint of the closest segment is
        // returned.
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = nearer(i, i + 1);
        }
    }
    // A click on the filled area of an Area series also counts: at or below the line and above the
    // plot bottom, between the x of two points. Vertical segments are skipped to avoid dividing by
    // zero.
    if (best < 0 && m_kind == SeriesKind::Area) {
        const double bottom = m_chart.plotArea().bottom();
        for (std::size_t i = 0; i + 1 < points.size(); ++i) {
            const QPointF a = points[i], b = points[i + 1];
            if (p.x() < std::min(a.x(), b.x()) || p.x() > std::max(a.x(), b.x()) || a.x() == b.x())
                continue;
            // The line's y at the click's x, by linear interpolation between the segment's points.
            const double lineY = a.y() + (b.y() - a.y()) * (p.x() - a.x()) / (b.x() - a.x());
            if (p.y() >= lineY && p.y() <= bottom)
                return nearer(i, i + 1);
        }
    }
    return best;
}

void ChartSeries::setVisible(bool visible)
{
    if (visible == m_visible)
        return;
    m_visible = visible;
    // The plottable's visibility is kept in step, which lets canAppend and drawAppended treat a
    // hidden series as drawing nothing.
    m_plottable->setVisible(visible);
    m_chart.d->legendDirty = true;
    changed(); // automatic ranges follow the visible series
}

void ChartSeries::setColor(const QColor &color)
{
    m_color = color;
    lookChanged();
}

void ChartSeries::setAreaColor(const QColor &color)
{
    m_areaColor = color;
    lookChanged();
}

void ChartSeries::setFilled(bool filled)
{
    m_filled = filled;
    lookChanged();
}

void ChartSeries::setFillCentre(double x, double y)
{
    m_fillCentre = QPointF(x, y);
    lookChanged();
}

void ChartSeries::setTransparency(int percent)
{
    // Values outside 0..100 are clamped.
    m_transparency = std::clamp(percent, 0, 100);
    lookChanged();
}

QColor ChartSeries::areaFill() const
{
    QColor fill = m_areaColor.isValid() ? m_areaColor : m_color;
    // Integer arithmetic: alpha 255 at 40 % transparency gives 255·60/100 = 153.
    fill.setAlpha(fill.alpha() * (100 - m_transparency) / 100);
    return fill;
}

void ChartSeries::setTitle(const QString &title)
{
    m_title = title;
    m_plottable->setName(title);
    lookChanged();
}

void ChartSeries::setPenStyle(PenStyle style)
{
    m_penStyle = style;
    lookChanged();
}

void ChartSeries::setPenWidth(int width)
{
    // Widths below one become one.
    m_penWidth = std::max(1, width);
    lookChanged();
}

void ChartSeries::setShowInLegend(bool show)
{
    m_showInLegend = show;
    m_chart.d->legendDirty = true;
    lookChanged();
}

void ChartSeries::setPointerVisible(bool visible)
{
    m_pointerVisible = visible;
    lookChanged();
}

void ChartSeries::setPointerStyle(PointerStyle style)
{
    m_pointerStyle = style;
    lookChanged();
}

void ChartSeries::setPointerSize(int halfWidth)
{
    // Half-widths below one become one.
    m_pointerSize = std::max(1, halfWidth);
    lookChanged();
}

void ChartSeries::setCurveFit(const ChartSeries *source, int degree)
{
    // Making a series its own source turns fitting off.
    m_fitSource = source == this ? nullptr : source;
    m_fitDegree = degree;
    // Clearing this forces a refit at the next updateCurveFit, even if the source's revision has
    // not changed.
    m_fitDone = false;
    changed();
}

void ChartSeries::updateCurveFit()
{
    // Nothing is done with no source, while hidden, or when this source revision has already been
    // fitted.
    if (!m_fitSource || !m_visible || (m_fitDone && m_fitRevision == m_fitSource->m_revision))
        return;
    m_fitDone = true;
    m_fitRevision = m_fitSource->m_revision;
    std::vector<double> x, y;
    x.reserve(m_fitSource->m_x.size());
    y.reserve(m_fitSource->m_y.size());
    // Only points with finite x and y are fitted; the fitted series uses their x values in the
    // source's order.
    for (std::size_t i = 0; i < m_fitSource->m_x.size(); ++i)
        if (std::isfinite(m_fitSource->m_x[i]) && std::isfinite(m_fitSource->m_y[i])) {
            x.push_back(m_fitSource->m_x[i]);
            y.push_back(m_fitSource->m_y[i]);
        }
    PolynomialFit fit = FitPolynomial(x, y, m_fitDegree);
    // On a failed fit the x column is emptied.
    if (!fit.ok)
        x.clear();
    m_x.assign(std::move(x));
    m_y.assign(std::move(fit.fitted));
    changed();
}

} // namespace platform
