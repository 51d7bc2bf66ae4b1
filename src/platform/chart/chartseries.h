#pragma once
// One curve of a Chart: its points and its look. Created and owned by the chart
// (Chart::addSeries); every change marks the chart for one repaint on the next event-loop turn.
#include <QColor>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <optional>
#include <span>
#include <vector>

namespace platform {

class Chart;
class SeriesPlottable;

enum class SeriesKind {
    FastLine,  // a line drawn with at most two points (lowest, highest) per screen column
    Line,      // a line through every point
    Point,     // markers only
    HorizLine, // a line through the points in ascending order of y
    Curve,     // a line through the points in the order they were given
    Bar,       // bars from 0 (or the axis minimum) up to each value
    Area,      // a line with the area below it filled
};

enum class PenStyle { Solid, Dash, Dot, DashDot, DashDotDot, Clear, SmallDots };

enum class PointerStyle { Rectangle, Circle, Triangle, Diamond, Cross, DiagCross, Star };

// One coordinate (or colour) per point, stored contiguously. Dropping the first point only moves
// the start; the dropped room is reclaimed in one move once it outgrows the kept points, so a
// series that scrolls (a point added, the oldest dropped) costs a constant per point.
template <typename T>
class PointColumn {
public:
    std::size_t size() const { return m_values.size() - m_head; }
    bool empty() const { return size() == 0; }
    const T *begin() const { return m_values.data() + m_head; }
    const T *end() const { return m_values.data() + m_values.size(); }
    const T &operator[](std::size_t i) const { return m_values[m_head + i]; }
    const T &at(std::size_t i) const { return m_values.at(m_head + i); }
    const T &back() const { return m_values.back(); }
    std::span<const T> values() const { return {begin(), end()}; }

    void clear() { m_values.clear(), m_head = 0; }
    void reserve(std::size_t n) { m_values.reserve(m_head + n); }
    template <typename It>
    void assign(It first, It last) { m_values.assign(first, last), m_head = 0; }
    void assign(std::size_t n, const T &value) { m_values.assign(n, value), m_head = 0; }
    void assign(std::vector<T> &&values) { m_values = std::move(values), m_head = 0; }
    T *mutableBegin() { return m_values.data() + m_head; }
    void insert(std::size_t at, const T &value) { m_values.insert(m_values.begin() + std::ptrdiff_t(m_head + at), value); }
    void removeFirst()
    {
        if (++m_head >= size()) {
            m_values.erase(m_values.begin(), m_values.begin() + std::ptrdiff_t(m_head));
            m_head = 0;
        }
    }

private:
    std::vector<T> m_values;
    std::size_t m_head = 0; // points dropped from the front, still in m_values
};

class ChartSeries {
public:
    ChartSeries(const ChartSeries &) = delete;
    ChartSeries &operator=(const ChartSeries &) = delete;
    ~ChartSeries();

    SeriesKind kind() const { return m_kind; }
    int index() const { return m_index; } // position in the chart's series list

    // Points are kept in ascending order of x (of y for a horizontal line; a curve keeps them as
    // given); an added point that does not come last is inserted in its place, after points with
    // the same key.
    void clear();
    void add(double x, double y);
    // A point in a colour of its own (an invalid colour: the series' colour); once a point has
    // one, markers and line segments are drawn in their points' colours. setData and clear drop
    // the colours.
    void add(double x, double y, const QColor &color);
    QColor pointColor(int i) const;
    void setData(std::span<const double> xs, std::span<const double> ys); // equal sizes
    // Drops the first point (nothing when empty); allocates nothing.
    void removeFirst();
    int count() const { return static_cast<int>(m_x.size()); }
    // Room for this many points, so that adding them allocates nothing; throws std::bad_alloc
    // when the memory is not there.
    void reserve(int points);
    double x(int i) const { return m_x.at(i); }
    double y(int i) const { return m_y.at(i); }
    std::span<const double> xValues() const { return m_x.values(); }
    std::span<const double> yValues() const { return m_y.values(); }
    // Over the finite values; 0 for an empty series.
    double minX() const;
    double maxX() const;
    double minY() const;
    double maxY() const;

    // First and last point whose key (x, or y for a horizontal line) lies inside its axis'
    // range; both -1 when no point does.
    int firstVisibleIndex() const;
    int lastVisibleIndex() const;
    // Screen position of point i in chart pixels.
    int calcXPos(int i) const;
    int calcYPos(int i) const;
    // The point under pos (chart pixels): for lines the nearer end of a segment within 3 pixels
    // of pos, for markers and bars the one containing pos; -1 when none or hidden.
    int clicked(QPoint pos) const;
    // Number of points the last paint drew (after the per-column reduction of a fast line).
    int drawnPointCount() const { return m_drawnPoints; }

    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    QColor color() const { return m_color; }
    void setColor(const QColor &color);
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    PenStyle penStyle() const { return m_penStyle; }
    void setPenStyle(PenStyle style);
    int penWidth() const { return m_penWidth; }
    void setPenWidth(int width);
    bool showInLegend() const { return m_showInLegend; }
    void setShowInLegend(bool show);
    // Markers at the points: always for point series, optional for line and horizontal line.
    bool pointerVisible() const { return m_pointerVisible; }
    void setPointerVisible(bool visible);
    PointerStyle pointerStyle() const { return m_pointerStyle; }
    void setPointerStyle(PointerStyle style);
    int pointerSize() const { return m_pointerSize; } // half the marker's width in pixels
    void setPointerSize(int halfWidth);

    // Area series: the fill's colour (an invalid colour: the series' own) and how transparent the
    // fill is, in percent (0 opaque .. 100 invisible); the outline keeps the series' colour.
    QColor areaColor() const { return m_areaColor; }
    void setAreaColor(const QColor &color);
    int transparency() const { return m_transparency; }
    void setTransparency(int percent);
    // The colour the area is filled with.
    QColor areaFill() const;
    // Curve series: the inside of the polygon its points make (closed from the last point back to
    // the first) filled under the line: in the area fill, or, where points have colours of their
    // own, as wedges from the centre (the polygon's centroid, or the point set) to each segment in
    // the colour the segment is drawn in, under white that fades from the centre to the farthest
    // point.
    bool filled() const { return m_filled; }
    void setFilled(bool filled);
    void setFillCentre(double x, double y);

    // Curve fitting: the series shows the least-squares polynomial of that degree through the
    // source's points, at the source's x values (none when the points cannot fix the degree). It
    // is worked out before a paint, only while this series is visible and when the source or the
    // degree changed since the last fit; a hidden series keeps the points it had. nullptr: no
    // fitting (the series keeps its points).
    void setCurveFit(const ChartSeries *source, int degree);
    const ChartSeries *curveFitSource() const { return m_fitSource; }
    int curveFitDegree() const { return m_fitDegree; }

private:
    friend class Chart;
    friend class SeriesPlottable;
    friend struct ChartImpl;
    ChartSeries(Chart &chart, SeriesKind kind, int index);
    const PointColumn<double> &keys() const { return m_kind == SeriesKind::HorizLine ? m_y : m_x; }
    // The points ascend in their keys (all kinds but the curve).
    bool sorted() const { return m_kind != SeriesKind::Curve; }
    // xKept: the x values are those held before; appended: the change added a point after the
    // last one and nothing else.
    void changed(bool xKept = false, bool appended = false);
    void lookChanged();
    void updateExtent() const;
    bool markersDrawn() const;
    void updateCurveFit();

    Chart &m_chart;
    SeriesPlottable *m_plottable = nullptr; // owned by the plot
    SeriesKind m_kind;
    int m_index;
    PointColumn<double> m_x, m_y;
    PointColumn<QColor> m_colors; // empty, or one per point
    mutable bool m_xExtentValid = false;
    mutable bool m_yExtentValid = false;
    mutable double m_minX = 0, m_maxX = 0, m_minY = 0, m_maxY = 0;
    bool m_visible = true;
    QColor m_color = Qt::red;
    QString m_title;
    PenStyle m_penStyle = PenStyle::Solid;
    int m_penWidth = 1;
    bool m_showInLegend = true;
    bool m_pointerVisible;
    PointerStyle m_pointerStyle = PointerStyle::Rectangle;
    int m_pointerSize = 4;
    int m_drawnPoints = 0;
    QColor m_areaColor;
    int m_transparency = 0;
    bool m_filled = false;
    std::optional<QPointF> m_fillCentre;
    unsigned m_revision = 0; // counts the changes of the points
    bool m_appendedOnly = false; // since the chart's picture drew it, points were only appended
    const ChartSeries *m_fitSource = nullptr;
    int m_fitDegree = 0;
    bool m_fitDone = false;
    unsigned m_fitRevision = 0; // the source's revision the fit was made from
};

} // namespace platform
