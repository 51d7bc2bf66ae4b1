#pragma once
// The chart widget that every chart of the program uses. It owns its series and axes; callers
// never see the plotting library underneath.
//
// Repaint is coalesced: any change of data or look asks for one repaint on the next turn of the
// event loop, however many changes come before it. Positions are chart pixels (widget
// coordinates of the chart).
//
// Mouse handling of its own: a left drag in the plot area down and to the right zooms into the
// dragged rectangle, a left drag up and to the left undoes the zoom, a right drag scrolls. A
// handler of mousePressed may call cancelMouse() to keep this press from zooming or scrolling.
#include "platform/chart/chartaxis.h"
#include "platform/chart/chartseries.h"

#include <QImage>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

class QPainter;

namespace platform {

struct ChartImpl;

class Chart : public QWidget {
    Q_OBJECT
public:
    explicit Chart(QWidget *parent = nullptr);
    ~Chart() override;

    ChartSeries &addSeries(SeriesKind kind, const QString &title = {});
    int seriesCount() const;
    ChartSeries &series(int index) const;
    // The topmost visible series with a point under pos (ChartSeries::clicked), or -1.
    int seriesAt(QPoint pos) const;

    ChartAxis &axis(AxisId id) const;
    ChartAxis &leftAxis() const { return axis(AxisId::Left); }
    ChartAxis &bottomAxis() const { return axis(AxisId::Bottom); }
    ChartAxis &rightAxis() const { return axis(AxisId::Right); }
    ChartAxis &topAxis() const { return axis(AxisId::Top); }
    // The area inside the axes, in chart pixels.
    QRect plotArea() const;
    // Room between the area inside the axes and the chart's right edge, in percent of the chart's
    // width; -1 (the default): the plotting library's own.
    void setMarginRight(int percent);
    int marginRight() const;
    // Keeps the area inside the axes square (a diagram of equal units), centred in its room.
    void setSquarePlotArea(bool square);
    bool squarePlotArea() const;

    QStringList titleLines() const;
    void setTitleLines(const QStringList &lines); // no lines: no title row
    QString title() const { return titleLines().join(QLatin1Char('\n')); }
    void setTitle(const QString &text);
    void setTitleColor(const QColor &color);
    void setTitleAlignment(Qt::Alignment alignment);
    // Room kept free left of the title lines (e.g. for a control placed over the chart's corner).
    void setTitleIndent(int pixels);
    // A title line's own colour; an invalid colour (the default) gives it the title colour.
    void setTitleLineColor(int line, const QColor &color);
    QColor titleLineColor(int line) const;
    // The title line under pos, or -1; the rectangle of a line (empty when there is none).
    int titleLineAt(QPoint pos) const;
    QRect titleLineRect(int line) const;

    bool legendVisible() const;
    void setLegendVisible(bool visible);
    // Lists the visible series that show in the legend, in series order.
    QRect legendRect() const;
    // The legend's top at this percentage of the chart's height, right-aligned in the plot area
    // and kept inside it; -1 (the default): at the plot area's top right corner.
    void setLegendTopPos(int percent);
    int legendTopPos() const;

    // Background of the whole chart: a colour, or a vertical gradient while it is visible.
    void setBackgroundColor(const QColor &color);
    void setGradient(const QColor &top, const QColor &bottom);
    void setGradientVisible(bool visible);
    bool gradientVisible() const;
    // Fill of the plot area; an invalid colour leaves it transparent.
    void setBackWallColor(const QColor &color);
    // The colour behind the curves: the back wall's, else the background's (gradient: its top).
    QColor backColor() const;
    // Picture stretched over the chart, or over the plot area; a null image removes it.
    void setBackgroundImage(const QImage &image, bool insidePlotArea = false);

    bool zoomEnabled() const;
    void setZoomEnabled(bool enabled);
    bool panningEnabled() const;
    void setPanningEnabled(bool enabled);
    // Zooms every axis into the pixel rectangle and reports zoomed(); the range before the first
    // zoom (or scroll) is kept for undoZoom.
    void zoomRect(const QRect &rect);
    // Restores the kept range, if any, and reports undoZoomed().
    void undoZoom();
    bool isZoomed() const;
    void cancelMouse();

    // Data that only shows on screen, set when the chart next needs it: fill sets the series' data
    // once before the chart is next laid out, drawn or pictured (the last fill given runs), in place
    // of setting it at every change in between. A change of the series' data made directly drops
    // a fill that has not run yet.
    void setDataAtFrame(std::function<void()> fill);

    void requestReplot();
    // Redraws only what afterDraw paints (cheap; e.g. while a cursor line is dragged).
    void repaintOverlay();
    int replotCount() const; // repaints done so far
    // Does the repaint a frame would do, now (benchmarks), and paints the widget.
    void repaintNow();
    bool replotPending() const;

    // Pictures of the chart as it is now; width or height 0 take the widget's.
    QImage toImage(int width = 0, int height = 0) const;
    void savePng(const QString &path, int width = 0, int height = 0) const;
    void saveBmp(const QString &path, int width = 0, int height = 0) const;
    void saveJpeg(const QString &path, int quality, int width = 0, int height = 0) const;
    // Draws the chart scaled into target on an active painter (printer, picture, image), laid
    // out as on a screen of the same physical size.
    void paintTo(QPainter &painter, const QRect &target) const;

signals:
    // After the series are drawn, on every paint and picture: draw overlays here. Nothing drawn
    // here stays once a later paint no longer draws it.
    void afterDraw(QPainter *painter);
    void seriesClicked(platform::ChartSeries *series, int valueIndex, Qt::MouseButton button,
                       Qt::KeyboardModifiers modifiers, QPoint pos);
    void legendClicked(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    // A press on title line `line`.
    void titleClicked(int line, Qt::MouseButton button, QPoint pos);
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseMoved(Qt::KeyboardModifiers modifiers, QPoint pos);
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pos);
    void doubleClicked(QPoint pos);
    void zoomed();
    void undoZoomed();
    void scrolled();

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    friend class ChartSeries;
    friend class ChartAxis;
    friend struct ChartImpl;
    // Where the plot lies: the chart's rectangle, at least 1 x 1.
    QRect plotRect() const;
    std::unique_ptr<ChartImpl> d;
};

} // namespace platform
