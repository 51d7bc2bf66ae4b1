#pragma once
// A 3D chart with one surface series, drawn with QPainter: values over a bottom (x), left (y) and
// depth (z) axis, seen from a fixed oblique view whose depth takes a percentage of the plot. It
// has no legend, title, zoom or panning; a rotate tool is present but does nothing while it is
// inactive (the default).
//
// The surface is an irregular grid: its points may come in any order, and the distinct x and z
// values of the points are the grid's columns and rows. A cell is drawn where all four corners
// are given, filled with a colour from the start colour (lowest y) to the end colour (highest y),
// the farthest cells first. A grid of one row or one column is drawn as a line.
//
// Positions are chart pixels. The axis cube is the box the three axes span; after-draw painting
// is clipped to its outline on screen.
#include "platform/chart/chartseries.h"

#include <QColor>
#include <QImage>
#include <QPointF>
#include <QPolygonF>
#include <QRectF>
#include <QString>
#include <QWidget>
#include <vector>

namespace platform {

class SurfaceChart;

struct SurfacePoint {
    double x = 0, y = 0, z = 0;
    friend bool operator==(const SurfacePoint &, const SurfacePoint &) = default;
};

class SurfaceSeries {
public:
    void clear();
    void add(double x, double y, double z);
    void setPoints(std::vector<SurfacePoint> points);
    int count() const { return static_cast<int>(m_points.size()); }
    const std::vector<SurfacePoint> &points() const { return m_points; }
    // Over the points; 0 for an empty series.
    double minY() const;
    double maxY() const;

    QColor startColor() const { return m_startColor; }
    QColor endColor() const { return m_endColor; }
    void setColorRange(const QColor &start, const QColor &end);
    // Colour of a value between the series' lowest and highest y.
    QColor colorOf(double y) const;
    PenStyle penStyle() const { return m_penStyle; }
    void setPenStyle(PenStyle style);
    QColor penColor() const { return m_penColor; }
    void setPenColor(const QColor &color);

private:
    friend class SurfaceChart;
    explicit SurfaceSeries(SurfaceChart &chart) : m_chart(chart) {}
    void changed();

    SurfaceChart &m_chart;
    std::vector<SurfacePoint> m_points;
    QColor m_startColor = Qt::red;
    QColor m_endColor = Qt::yellow;
    PenStyle m_penStyle = PenStyle::Dot;
    QColor m_penColor = Qt::black;
};

enum class SurfaceAxisId { Bottom, Left, Depth };

class SurfaceAxis {
public:
    SurfaceAxis(const SurfaceAxis &) = delete;
    SurfaceAxis &operator=(const SurfaceAxis &) = delete;

    SurfaceAxisId id() const { return m_id; }
    double minimum() const { return m_min; }
    double maximum() const { return m_max; }
    void setMinMax(double min, double max);  // swapped when given the wrong way round
    QString title() const { return m_title; }
    void setTitle(const QString &title);
    bool inverted() const { return m_inverted; }
    void setInverted(bool inverted);

    // Where a value lies along the axis, from 0 at its start (the minimum, or the maximum when
    // inverted) to 1 at its end; an axis of no extent puts every value in its middle.
    double fraction(double value) const;
    // Chart pixel of a value: x on the front face for the bottom axis, y on the front face for
    // the left axis, pixels into the depth (0 at the front) for the depth axis.
    int calcPosition(double value) const;
    double calcPositionF(double value) const;

private:
    friend class SurfaceChart;
    SurfaceAxis(SurfaceChart &chart, SurfaceAxisId id) : m_chart(chart), m_id(id) {}

    SurfaceChart &m_chart;
    SurfaceAxisId m_id;
    double m_min = 0, m_max = 1;
    QString m_title;
    bool m_inverted = false;
};

class SurfaceChart : public QWidget {
    Q_OBJECT
public:
    explicit SurfaceChart(QWidget *parent = nullptr);
    ~SurfaceChart() override;

    SurfaceSeries &series() { return m_series; }
    const SurfaceSeries &series() const { return m_series; }
    SurfaceAxis &bottomAxis() { return m_bottom; }
    SurfaceAxis &leftAxis() { return m_left; }
    SurfaceAxis &depthAxis() { return m_depth; }
    const SurfaceAxis &bottomAxis() const { return m_bottom; }
    const SurfaceAxis &leftAxis() const { return m_left; }
    const SurfaceAxis &depthAxis() const { return m_depth; }

    // Depth of the view as a percentage of the plot's smaller side (0..100).
    int chart3DPercent() const { return m_percent; }
    void setChart3DPercent(int percent);
    void setBackgroundColor(const QColor &color);
    QColor backgroundColor() const { return m_background; }

    // The rotate tool: while active, a left drag turns the view (the depth's direction) and
    // deepens or flattens it.
    bool rotateToolActive() const { return m_rotateActive; }
    void setRotateToolActive(bool active);
    double depthAngle() const { return m_angle; }  // degrees from the bottom axis

    // The front face of the axis cube, and the offset of its back face, in chart pixels.
    QRectF frontRect() const;
    QPointF depthOffset() const;
    // The screen point of a front-face position (x, y) moved z pixels into the depth.
    QPointF calc3DPos(double x, double y, double z) const;
    // The screen point of a value.
    QPointF calc3DValue(double x, double y, double z) const;
    // The outline of the axis cube on screen.
    QPolygonF cubeOutline() const;

    // Repaints at the next turn of the event loop (once, however often asked).
    void requestReplot();
    int replotCount() const { return m_replots; }
    // A picture of the chart as it is now; width or height 0 take the widget's.
    QImage toImage(int width = 0, int height = 0) const;

signals:
    // After the surface and the axes are drawn, with the painter clipped to the axis cube.
    void afterDraw(QPainter *painter);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;

private:
    friend class SurfaceSeries;
    friend class SurfaceAxis;
    struct Layout {
        QRectF front;
        QPointF depth;
    };
    Layout layoutFor(QSizeF size) const;
    Layout currentLayout() const;
    void paint(QPainter &painter, QSizeF size) const;
    void drawWalls(QPainter &painter, const Layout &layout) const;
    void drawSurface(QPainter &painter, const Layout &layout) const;
    void drawAxes(QPainter &painter, const Layout &layout) const;

    SurfaceSeries m_series{*this};
    SurfaceAxis m_bottom{*this, SurfaceAxisId::Bottom};
    SurfaceAxis m_left{*this, SurfaceAxisId::Left};
    SurfaceAxis m_depth{*this, SurfaceAxisId::Depth};
    int m_percent = 45;
    double m_angle = 45;
    QColor m_background = Qt::white;
    bool m_rotateActive = false;
    bool m_dragging = false;
    QPoint m_dragLast;
    int m_replots = 0;
    // While a picture is drawn, the layout of its size stands for the widget's.
    mutable const Layout *m_drawing = nullptr;
};

} // namespace platform
