#pragma once
// Inside of the chart layer: the plotting library's classes. Included only by chart*.cpp.
#include "platform/chart/chart.h"

#include <QElapsedTimer>
#include <QTimer>
#include <qcustomplot.h>

#include <array>
#include <memory>
#include <vector>

class QRubberBand;

namespace platform {

// Pixels further out than this are pulled in: painters misbehave on huge coordinates, and a
// point this far off changes nothing visible of the lines leading to it.
constexpr double kFarPixel = 50000;
double ClampPixel(double v);
QPen SeriesPen(const QColor &color, PenStyle style, int width);

// Draws a ChartSeries from its own point vectors, so the data is held once.
class SeriesPlottable : public QCPAbstractPlottable {
public:
    SeriesPlottable(ChartSeries &series, QCPAxis *keyAxis, QCPAxis *valueAxis);
    double selectTest(const QPointF &, bool, QVariant * = nullptr) const override { return -1; }
    QCPRange getKeyRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange &inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter *painter) override;
    void drawLegendIcon(QCPPainter *painter, const QRectF &rect) const override;

private:
    ChartSeries &m_series;
};

// The after-draw layer: buffered on its own, so it can be redrawn without the series.
class OverlayLayerable : public QCPLayerable {
public:
    OverlayLayerable(QCustomPlot *plot, ChartImpl &impl);

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override;
    void draw(QCPPainter *painter) override;

private:
    ChartImpl &m_impl;
};

class PlotWidget : public QCustomPlot {
public:
    PlotWidget(ChartImpl &impl, QWidget *parent);
    void layoutNow() { updateLayout(); }
    bool replotQueued() const { return mReplotQueued; }

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    ChartImpl &m_impl;
};

struct ChartImpl {
    explicit ChartImpl(Chart &chart);
    ~ChartImpl();

    // Every change goes through one of these and repaints at the next frame: a change of the
    // chart's make-up lays it out anew, a change of series data only when it moves an automatic
    // range or the legend.
    void markDirty();
    void markDataDirty();
    void requestFrame();
    void frame();  // the repaint of a frame: the series' layers alone when nothing else changed
    // Brings automatic ranges, legend and title up to date (before any paint or conversion).
    void prepare();
    void applyAutomaticRange(ChartAxis &axis);
    // Lays the chart out for its current size, so conversions are right before the first paint.
    void ensureLayout();
    void applyTitle();
    void applyBackground();
    void rebuildLegend();
    // With a legend top position: the legend placed for the current layout (true when it moved).
    bool placeLegend();
    void saveZoomState();
    void scrollBy(QPoint delta);

    void press(QMouseEvent *event);
    void move(QMouseEvent *event);
    void release(QMouseEvent *event);

    Chart &q;
    PlotWidget *plot = nullptr;
    std::array<std::unique_ptr<ChartAxis>, 4> axes;
    std::vector<std::unique_ptr<ChartSeries>> series;

    QCPTextElement *titleElement = nullptr;
    QStringList titleLines;
    QColor titleColor = Qt::black;
    Qt::Alignment titleAlignment = Qt::AlignHCenter;

    QColor backgroundColor = Qt::white;
    QColor gradientTop = QColor(0, 0, 128), gradientBottom = Qt::black;
    bool gradientVisible = false;
    QColor backWall;
    QImage backgroundImage;
    bool imageInside = false;

    bool legendVisible = true;
    int legendTopPos = -1;
    bool legendDirty = true;
    bool rangesDirty = true; // automatic axis ranges to recompute
    bool layoutDirty = true;
    bool fullPending = true;  // a change beyond the series' data: everything is drawn anew
    bool preparing = false;
    bool overlayQueued = false;
    int drawing = 0; // inside a paint or picture: the layout is the one being drawn
    int replots = 0;

    bool zoomEnabled = true;
    bool panningEnabled = true;
    bool mouseCancelled = false;
    enum class Drag { None, Zoom, Pan } drag = Drag::None;
    QPoint dragOrigin, dragLast;
    QRubberBand *band = nullptr;
    struct AxisState {
        double min, max;
        bool automatic;
    };
    bool zoomed = false;
    std::array<AxisState, 4> unzoomed{};
};

} // namespace platform
