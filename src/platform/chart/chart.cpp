// The chart's calls: its series, axes, title lines, legend, background, margins and repaints.
// Its make-up and frames are in chartlayout.cpp, its painting in chartpaint.cpp, zoom and scrolling
// in chartmouse.cpp, its pictures in chartpicture.cpp.
#include "platform/chart/chart.h"

#include "platform/chart/chartprivate.h"
#include "platform/frameclock.h"

#include <algorithm>

namespace platform {

Chart::Chart(QWidget *parent) : QWidget(parent), d(std::make_unique<ChartImpl>(*this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

Chart::~Chart() = default;

ChartSeries &Chart::addSeries(SeriesKind kind, const QString &title)
{
    // The count taken before the push is the new series' index, so it matches its position in
    // d->series.
    const int index = seriesCount();
    d->series.push_back(std::unique_ptr<ChartSeries>(new ChartSeries(*this, kind, index)));
    ChartSeries &s = *d->series.back();
    // The plottable draws against the plot's main x and y axes; antialiasing is turned off for it.
    s.m_plottable = new SeriesPlottable(s, d->plot->xAxis, d->plot->yAxis);
    s.m_plottable->setAntialiased(false);
    s.setTitle(title);
    // The legend is flagged for rebuilding as well as the chart for repainting, since a new series
    // may show in it.
    d->legendDirty = true;
    d->markDirty();
    return s;
}

int Chart::seriesCount() const { return static_cast<int>(d->series.size()); }

ChartSeries &Chart::series(int index) const { return *d->series.at(static_cast<std::size_t>(index)); }

int Chart::seriesAt(QPoint pos) const
{
    // Walks from the last series added to the first, so where series overlap the later one wins.
    for (int i = seriesCount() - 1; i >= 0; --i)
        if (d->series[i]->clicked(pos) >= 0)
            return i;
    return -1;
}

ChartAxis &Chart::axis(AxisId id) const { return *d->axes.at(static_cast<std::size_t>(id)); }

QRect Chart::plotArea() const
{
    // Lays out first so the rectangle reflects changes made since the last frame.
    d->ensureLayout();
    return d->plot->axisRect()->rect();
}

QStringList Chart::titleLines() const { return d->titleLines; }

void Chart::setTitleLines(const QStringList &lines)
{
    d->titleLines = lines;
    d->applyTitle();
}

void Chart::setTitle(const QString &text)
{
    // Empty text gives no lines, not one empty line; "a\nb" gives two title lines.
    setTitleLines(text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')));
}

void Chart::setTitleColor(const QColor &color)
{
    d->titleColor = color;
    d->applyTitle();
}

void Chart::setTitleIndent(int pixels)
{
    // A negative indent counts as 0.
    d->titleIndent = std::max(pixels, 0);
    d->applyTitle();
}

void Chart::setTitleLineColor(int line, const QColor &color)
{
    if (line < 0)
        return;
    auto &colors = d->titleLineColors;
    if (colors.size() <= static_cast<std::size_t>(line))
        colors.resize(static_cast<std::size_t>(line) + 1);
    colors[static_cast<std::size_t>(line)] = color;
    d->applyTitle();
}

QColor Chart::titleLineColor(int line) const
{
    const auto &colors = d->titleLineColors;
    // Falls back to the title colour when the line is negative, past the list, or holds an invalid
    // colour.
    const bool own = line >= 0 && static_cast<std::size_t>(line) < colors.size() &&
                     colors[static_cast<std::size_t>(line)].isValid();
    return own ? colors[static_cast<std::size_t>(line)] : d->titleColor;
}

int Chart::titleLineAt(QPoint pos) const
{
    d->ensureLayout();
    // The title elements are in line order, so the element's index is the line number.
    for (std::size_t i = 0; i < d->titleElements.size(); ++i)
        if (d->titleElements[i]->outerRect().contains(pos))
            return static_cast<int>(i);
    return -1;
}

QRect Chart::titleLineRect(int line) const
{
    d->ensureLayout();
    if (line < 0 || static_cast<std::size_t>(line) >= d->titleElements.size())
        return {};
    return d->titleElements[static_cast<std::size_t>(line)]->outerRect();
}

void Chart::setTitleAlignment(Qt::Alignment alignment)
{
    // An unchanged alignment does not re-apply the title.
    if (d->titleAlignment == alignment)
        return;
    d->titleAlignment = alignment;
    d->applyTitle();
}

bool Chart::legendVisible() const { return d->legendVisible; }

void Chart::setLegendVisible(bool visible)
{
    d->legendVisible = visible;
    d->legendDirty = true;
    d->markDirty();
}

QRect Chart::legendRect() const
{
    d->ensureLayout();
    return d->plot->legend->visible() ? d->plot->legend->outerRect() : QRect();
}

void Chart::setLegendTopPos(int percent)
{
    d->legendTopPos = percent;
    // A negative value puts the legend back in the top right corner of the plot area's inset
    // layout; a percentage is only stored here and takes effect through the repaint that markDirty
    // asks for.
    if (percent < 0) {
        QCPLayoutInset *inset = d->plot->axisRect()->insetLayout();
        inset->setInsetPlacement(0, QCPLayoutInset::ipBorderAligned);
        inset->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);
    }
    d->markDirty();
}

int Chart::legendTopPos() const { return d->legendTopPos; }

void Chart::setBackgroundColor(const QColor &color)
{
    d->backgroundColor = color;
    d->applyBackground();
}

void Chart::setGradient(const QColor &top, const QColor &bottom)
{
    d->gradientTop = top;
    d->gradientBottom = bottom;
    d->applyBackground();
}

void Chart::setGradientVisible(bool visible)
{
    d->gradientVisible = visible;
    d->applyBackground();
}

bool Chart::gradientVisible() const { return d->gradientVisible; }

void Chart::setBackWallColor(const QColor &color)
{
    d->backWall = color;
    d->applyBackground();
}

QColor Chart::backColor() const
{
    // The back wall's colour wins when valid; otherwise the gradient's top colour while the
    // gradient shows, else the plain background colour.
    if (d->backWall.isValid())
        return d->backWall;
    return d->gradientVisible ? d->gradientTop : d->backgroundColor;
}

void Chart::setBackgroundImage(const QImage &image, bool insidePlotArea)
{
    d->backgroundImage = image;
    d->imageInside = insidePlotArea;
    d->applyBackground();
}

void Chart::setDataAtFrame(std::function<void()> fill)
{
    // Replaces any fill not yet run, so only the last one given runs, at the frame requested here.
    d->pendingFill = std::move(fill);
    d->requestFrame();
}

void Chart::requestReplot() { d->requestFrame(); }

void Chart::repaintOverlay()
{
    // Calls made before the queued pass runs add nothing: one overlay redraw serves them all.
    if (d->overlayQueued)
        return;
    d->overlayQueued = true;
    QMetaObject::invokeMethod(
        d->plot,
        [impl = d.get()] {
            // The flag is cleared before drawing, so a call made during the draw queues a further
            // pass.
            impl->overlayQueued = false;
            impl->ensureLayout();  // a picture of another size left its layout
            DrawingScope scope(*impl);
            // When drawFrame returns false, the chart is marked dirty so that a full repaint
            // follows.
            if (!impl->plot->drawFrame())
                impl->markDirty();
        },
        Qt::QueuedConnection);
}

int Chart::replotCount() const { return d->replots; }

void Chart::repaintNow()
{
    // Runs the frame's work at once so the immediate repaint shows the current data.
    d->frame();
    d->plot->repaint();
}

bool Chart::replotPending() const
{
    // A repaint counts as pending whether the plot queued its own replot or the frame clock still
    // holds one for it.
    return d->plot->replotQueued() || FrameClock::instance().pending(d->plot);
}

void Chart::setMarginRight(int percent)
{
    // Values below -1 become -1, the plotting library's own margin.
    d->marginRight = std::max(percent, -1);
    d->markDirty();
}

int Chart::marginRight() const { return d->marginRight; }

void Chart::setSquarePlotArea(bool square)
{
    if (d->squarePlot == square)
        return;
    d->squarePlot = square;
    // Ending square mode hands every margin back to the library's automatic sizing.
    if (!square)
        d->plot->axisRect()->setAutoMargins(QCP::msAll);
    d->markDirty();
}

bool Chart::squarePlotArea() const { return d->squarePlot; }

void Chart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    d->plot->setGeometry(plotRect());  // the plot, resized, lays the chart out anew
}

QRect Chart::plotRect() const
{
    // A chart without area (shown at no size, or narrowed to none) keeps its plot at 1 x 1, hidden
    // within it: a painter finds no device of no size, and the plot's replots, the library's own
    // among them, would each tell so.
    return QRect(QPoint(), size().expandedTo(QSize(1, 1)));
}

} // namespace platform
