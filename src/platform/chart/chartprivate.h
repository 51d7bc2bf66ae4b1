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

// Runs draw clipped as a layer clips its layerables (one pixel up, as the plotting library does).
template <typename Draw>
void DrawClippedAsLayer(QCPPainter *painter, const QRect &clip, Draw draw)
{
    painter->save();
    painter->setClipRect(clip.translated(0, -1));
    draw();
    painter->restore();
}

// Pixels further out than this are pulled in: painters misbehave on huge coordinates, and a
// point this far off changes nothing visible of the lines leading to it.
constexpr double kFarPixel = 50000;
double ClampPixel(double v);
QPen SeriesPen(const QColor &color, PenStyle style, int width);

// Draws a ChartSeries from its own point vectors, so the data is held once.
class SeriesPlottable : public QCPAbstractPlottable {
public:
    SeriesPlottable(ChartSeries &series, QCPAxis *keyAxis, QCPAxis *valueAxis);
    // Draws the series as its layer would.
    void drawOnto(QCPPainter *painter)
    {
        if (realVisibility())
            DrawClippedAsLayer(painter, clipRect(), [&] {
                applyDefaultAntialiasingHint(painter);
                draw(painter);
            });
    }
    // Whether drawAppended, with this painter set up as drawOnto sets it, draws what drawing the
    // series whole would add to the picture of its last drawWhole and drawAppended calls: only
    // points appended since, a line that nothing drew over (nothingBelow: no series before it
    // drew anew), markers, opaque.
    bool canAppend(QCPPainter *painter, bool nothingBelow) const;
    // Whether canAppend may ever answer yes for the series as it is set up: a line or points of
    // one colour, or hidden.
    bool mayAppend() const;
    // Whether drawAppended would draw points.
    bool appendsAnything() const { return realVisibility() && span().second > m_drawn.to; }
    // Draws the series whole and keeps what it drew as the start for drawAppended.
    void drawWhole(QCPPainter *painter);
    // Draws the points appended since; markers also anew where series before them drew anew
    // (dirty), which grows by where this one draws.
    void drawAppended(QCPPainter *painter, QRect &dirty);
    double selectTest(const QPointF &, bool, QVariant * = nullptr) const override { return -1; }
    QCPRange getKeyRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth) const override;
    QCPRange getValueRange(bool &foundRange, QCP::SignDomain inSignDomain = QCP::sdBoth,
                           const QCPRange &inKeyRange = QCPRange()) const override;

protected:
    void draw(QCPPainter *painter) override;
    void drawLegendIcon(QCPPainter *painter, const QRectF &rect) const override;

private:
    // The index range of the points a draw would take now (-1, -1: none).
    std::pair<int, int> span() const;
    ChartSeries &m_series;
    struct Drawn {
        bool kept = false;
        int from = 0, to = -1;  // the points drawn
    } m_drawn;
};

// The after-draw layer: buffered on its own, so it can be redrawn without the series.
class OverlayLayerable : public QCPLayerable {
public:
    OverlayLayerable(QCustomPlot *plot, ChartImpl &impl);
    void drawOnto(QCPPainter *painter)
    {
        if (realVisibility())
            DrawClippedAsLayer(painter, clipRect(), [&] {
                applyDefaultAntialiasingHint(painter);
                draw(painter);
            });
    }

protected:
    void applyDefaultAntialiasingHint(QCPPainter *painter) const override;
    void draw(QCPPainter *painter) override;

private:
    ChartImpl &m_impl;
};

// The picture on screen is made here and copied whole at a paint. A replot draws the layers into
// their buffers, all but the series and the after-draw layer, and keeps from them what stays until
// the next replot: everything below the series and, beside their area, over them (the
// under-picture), and what lies over the series inside their area (axes, ticks, legend). Every
// frame, after a replot or of new data, starts from a copy of the under-picture and draws the
// series, those few pixels over them, and the after-draw layer. The picture with the series is
// kept: while they only gain points at their ends, a frame draws just what the new points add.
class PlotWidget : public QCustomPlot {
public:
    PlotWidget(ChartImpl &impl, QWidget *parent);
    void layoutNow() { updateLayout(); }
    bool replotQueued() const { return mReplotQueued; }
    // A replot draws the layer buffers: the series and the after-draw layer leave theirs empty.
    bool buffering() const { return m_buffering; }
    // The picture with the series' and after-draw layers drawn anew; false when the kept
    // pictures are gone (a replot brings them back).
    bool drawFrame();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    // The layers' buffers: background and grid, the series, the axes, the title lines, legend
    // (and the library's overlay), the after-draw layer.
    static constexpr int kBelowSeries = 0, kSeries = 1, kAxes = 2, kAfterDraw = 5, kBuffers = 6;
    bool buffersAsLaidOut() const;
    QImage newPicture() const;
    void renewPicture(QImage &picture) const;
    // Makes the picture on screen after a replot, and keeps what stays until the next one.
    void pictureFromBuffers();
    void keepPictures();
    // The buffers over the series (axes, title lines, legend).
    void drawOverSeries(QCPPainter &painter);
    // After a change of the title texts alone: the title layer and the under-picture where the
    // titles are drawn anew; false when the kept pictures do not allow it.
    bool redrawTitles();
    // After a change of the axes' ranges alone: the buffers of background, grid and axes drawn
    // anew, for a picture from the buffers; false when the kept pictures do not allow it.
    bool redrawForRanges();
    // The picture from the kept ones, with the series and after-draw layers drawn anew.
    bool compose();
    void keepSeriesPicture(const std::vector<SeriesPlottable *> &series);
    QRect seriesArea() const;
    std::vector<QCPRange> axisRanges() const;
    std::vector<QRect> titleAndLegendRects() const;

    ChartImpl &m_impl;
    bool m_replotted = false;   // the buffers were drawn since the picture was made
    bool m_buffering = false;
    bool m_kept = false;        // the under- and over-pictures fit the buffers
    bool m_opaque = false;      // the picture covers the widget: it is copied, not blended
    QImage m_picture;
    QImage m_under;
    QImage m_withSeries;        // the under-picture with the series drawn
    bool m_seriesKept = false;  // m_withSeries holds the series over the kept under-picture
    QImage m_over;
    // Where the over-picture covers the series' area, band by band of the rows it is drawn in:
    // a clip of a few rows costs little to set, one of the whole picture a span table of its
    // height times its rectangles at every frame.
    std::vector<QRegion> m_overInBands;
    QRect m_keptArea;
    std::vector<QCPRange> m_keptRanges;
    std::vector<QRect> m_keptTitleAndLegend;  // where the title and legend buffers drew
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
    // A new size: drawn anew at the next frame, or at a paint before it (drawForPaint).
    void resized();
    // At a paint with a change not drawn yet: the frame's replot now.
    void drawForPaint();
    // Brings automatic ranges, legend and title up to date (before any paint or conversion).
    void prepare();
    void applyAutomaticRange(ChartAxis &axis);
    // Before a layout: the axes' rooms for their labels (from the labels their ranges give), and
    // the right margin for a chart of that width (true when it changed).
    void applyLabelSizes();
    // After a change of automatic ranges alone: the axes' ticks for the new ranges, laid out
    // anew only when their labels take other margins (false: a replot must lay it out).
    bool layoutForRanges();
    // The layout is to be made anew (beyond moved ranges).
    void relayout();
    // A shown axis' ticks were made for another length than the layout gave it.
    bool ticksStale() const;
    bool applyMargins(int width);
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

    // One text element per title line, stacked in a grid of their own in the layout's top row.
    QCPLayoutGrid *titleGrid = nullptr;
    std::vector<QCPTextElement *> titleElements;
    QStringList titleLines;
    QColor titleColor = Qt::black;
    std::vector<QColor> titleLineColors;  // by line; invalid: the title colour
    std::vector<std::pair<QSize, QSize>> titleHints;  // by line: its least and most size, when known
    int titleIndent = 0;
    Qt::Alignment titleAlignment = Qt::AlignHCenter;

    QColor backgroundColor = Qt::white;
    QColor gradientTop = QColor(0, 0, 128), gradientBottom = Qt::black;
    bool gradientVisible = false;
    bool squarePlot = false;  // the plot area kept square, centred in the room the axes leave
    int marginRight = -1;     // percent of the chart's width; -1: the library's own
    QMargins libraryMargins;  // the plot area's least margins as the library sets them
    QColor backWall;
    QImage backgroundImage;
    bool imageInside = false;

    bool legendVisible = true;
    int legendTopPos = -1;
    bool legendDirty = true;
    bool rangesDirty = true; // automatic axis ranges to recompute
    bool layoutDirty = true;
    bool rangesMovedOnly = false;  // what left the layout dirty is a moved automatic range alone
    bool fullPending = true;  // a change beyond the series' data: everything is drawn anew
    bool titlesDirty = false; // the title texts changed, the layout did not
    bool preparing = false;
    bool relayingOut = false;  // laid out again for the ticks of the new lengths
    std::function<void()> pendingFill;  // Chart::setDataAtFrame's, not run yet
    bool filling = false;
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

// Counts a paint in progress: conversions meanwhile use the layout being drawn.
class DrawingScope {
public:
    explicit DrawingScope(ChartImpl &impl) : m_impl(impl) { ++m_impl.drawing; }
    ~DrawingScope() { --m_impl.drawing; }
    DrawingScope(const DrawingScope &) = delete;
    DrawingScope &operator=(const DrawingScope &) = delete;

private:
    ChartImpl &m_impl;
};

// The plot's layers of its own: what is painted after the series, and the title lines.
inline const QString kAfterDrawLayer = QStringLiteral("afterdraw");
inline const QString kTitleLayer = QStringLiteral("title");

} // namespace platform
