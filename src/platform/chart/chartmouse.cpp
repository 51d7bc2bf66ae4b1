// Zoom, undo zoom and scrolling: by the mouse, and through the chart's calls.
#include "platform/chart/chartprivate.h"

#include <QMouseEvent>
#include <QRubberBand>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// A drag shorter than this (in both directions) is a click, not a zoom.
constexpr int kMinimumDrag = 3;

} // namespace

void ChartImpl::saveZoomState()
{
    // Only the first zoom or scroll since the last undo records the ranges, so undoZoom returns to
    // the state before the whole sequence.
    if (zoomed)
        return;
    // Automatic ranges are brought up to date first, so the recorded limits are the ones on
    // screen.
    prepare();
    for (std::size_t i = 0; i < axes.size(); ++i)
        unzoomed[i] = {axes[i]->m_min, axes[i]->m_max, axes[i]->automatic()};
    zoomed = true;
}

void ChartImpl::scrollBy(QPoint delta)
{
    // The layout is settled first so the pixel conversions use the current geometry.
    ensureLayout();
    std::array<QCPRange, 4> ranges;
    for (std::size_t i = 0; i < axes.size(); ++i) {
        QCPAxis *a = axes[i]->m_axis;
        const double shift = axes[i]->horizontal() ? delta.x() : delta.y();
        // Each range end goes to its pixel, moves against the drag and converts back, which also
        // holds on logarithmic or inverted axes; dragging right by 10 pixels shows the values that
        // were 10 pixels to the left.
        ranges[i] = QCPRange(a->pixelToCoord(a->coordToPixel(a->range().lower) - shift),
                             a->pixelToCoord(a->coordToPixel(a->range().upper) - shift));
    }
    // All ranges are taken before any is set. Setting them switches automatic off.
    for (std::size_t i = 0; i < axes.size(); ++i)
        axes[i]->setMinMax(ranges[i].lower, ranges[i].upper);
}

void ChartImpl::press(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    const Qt::MouseButton button = event->button();
    const Qt::KeyboardModifiers modifiers = event->modifiers();
    mouseCancelled = false;
    drag = Drag::None;
    band->hide();
    // A handler may delete the plot; alive then turns null, and nothing more of this object is
    // touched.
    QPointer<PlotWidget> alive(plot);
    emit q.mousePressed(button, modifiers, pos);
    if (!alive)
        return;
    // Legend, then title lines, then series take the press before a zoom or pan may start.
    if (q.legendRect().contains(pos)) {
        emit q.legendClicked(button, modifiers, pos);
        return;
    }
    if (const int line = q.titleLineAt(pos); line >= 0) {
        emit q.titleClicked(line, button, pos);
        return;
    }
    const int hit = q.seriesAt(pos);
    if (hit >= 0) {
        ChartSeries *s = series[hit].get();
        emit q.seriesClicked(s, s->clicked(pos), button, modifiers, pos);
        if (!alive)
            return;
    }
    // A modal window opened by a handler may have taken the release: the next move notices.
    if (mouseCancelled || !q.plotArea().contains(pos))
        return;
    // The left button zooms and the right button pans, each only when enabled.
    if (button == Qt::LeftButton && zoomEnabled)
        drag = Drag::Zoom;
    else if (button == Qt::RightButton && panningEnabled)
        drag = Drag::Pan;
    dragOrigin = dragLast = pos;
}

void ChartImpl::move(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    QPointer<PlotWidget> alive(plot);
    emit q.mouseMoved(event->modifiers(), pos);
    if (!alive)
        return;
    if (drag == Drag::Zoom) {
        // The button is no longer held, so its release went elsewhere and the drag ends.
        if (!(event->buttons() & Qt::LeftButton)) {
            drag = Drag::None;
            band->hide();
            return;
        }
        band->setGeometry(QRect(dragOrigin, pos).normalized());
        band->show();
    } else if (drag == Drag::Pan) {
        if (!(event->buttons() & Qt::RightButton)) {
            drag = Drag::None;
            return;
        }
        // The delta is from the last move, so each move scrolls only by its own step.
        const QPoint delta = pos - dragLast;
        if (delta.isNull())
            return;
        saveZoomState();
        scrollBy(delta);
        dragLast = pos;
        emit q.scrolled();
    }
}

void ChartImpl::release(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (drag == Drag::Zoom && event->button() == Qt::LeftButton) {
        drag = Drag::None;
        band->hide();
        const QPoint d = pos - dragOrigin;
        // Down and right by more than 3 pixels in both directions zooms; up and left undoes; e.g.
        // d = (10, 2) does neither.
        if (d.x() > kMinimumDrag && d.y() > kMinimumDrag)
            q.zoomRect(QRect(dragOrigin, QSize(d.x(), d.y())));
        else if (d.x() < -kMinimumDrag && d.y() < -kMinimumDrag)
            q.undoZoom();
    } else if (drag == Drag::Pan && event->button() == Qt::RightButton) {
        drag = Drag::None;
    }
    emit q.mouseReleased(event->button(), event->modifiers(), pos);
}

bool Chart::zoomEnabled() const { return d->zoomEnabled; }
void Chart::setZoomEnabled(bool enabled) { d->zoomEnabled = enabled; }
bool Chart::panningEnabled() const { return d->panningEnabled; }
void Chart::setPanningEnabled(bool enabled) { d->panningEnabled = enabled; }

void Chart::zoomRect(const QRect &rect)
{
    // An empty or inverted rectangle changes nothing.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    d->ensureLayout();
    d->saveZoomState();
    // All values first: changing one axis may move the others' pixels.
    std::array<std::pair<double, double>, 4> ranges;
    for (std::size_t i = 0; i < d->axes.size(); ++i) {
        const ChartAxis &a = *d->axes[i];
        // A vertical axis takes its minimum from the rectangle's bottom edge and its maximum from
        // its top edge.
        ranges[i] = a.horizontal()
            ? std::pair(a.calcValue(rect.left()), a.calcValue(rect.left() + rect.width()))
            : std::pair(a.calcValue(rect.top() + rect.height()), a.calcValue(rect.top()));
    }
    for (std::size_t i = 0; i < d->axes.size(); ++i)
        d->axes[i]->setMinMax(ranges[i].first, ranges[i].second);
    emit zoomed();
}

void Chart::undoZoom()
{
    // Each range is restored before its automatic flag, because setMinMax switches automatic off.
    // undoZoomed is emitted even when there was no zoom.
    if (d->zoomed) {
        for (std::size_t i = 0; i < d->axes.size(); ++i) {
            const auto &state = d->unzoomed[i];
            d->axes[i]->setMinMax(state.min, state.max);
            d->axes[i]->setAutomatic(state.automatic);
        }
        d->zoomed = false;
    }
    emit undoZoomed();
}

bool Chart::isZoomed() const { return d->zoomed; }

// press checks this flag after its handlers return and then starts no drag.
void Chart::cancelMouse() { d->mouseCancelled = true; }

} // namespace platform
