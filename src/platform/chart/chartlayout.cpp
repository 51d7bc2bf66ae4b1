// The chart's make-up: its layers, the frames that repaint it, its layout, automatic ranges,
// title lines, background and legend.
#include "platform/chart/chartprivate.h"

#include "platform/frameclock.h"

#include <QRubberBand>

#include <algorithm>
#include <cmath>
#include <limits>

namespace platform {

ChartImpl::ChartImpl(Chart &chart) : q(chart)
{
    plot = new PlotWidget(*this, &chart);
    plot->setGeometry(chart.plotRect());
    plot->setInteractions({});
    plot->addLayer(kAfterDrawLayer, plot->layer(plot->layerCount() - 1), QCustomPlot::limAbove);
    plot->layer(kAfterDrawLayer)->setMode(QCPLayer::lmBuffered);
    new OverlayLayerable(plot, *this); // owned by the plot
    // The series draw on a layer of their own: a change of their data repaints that layer and the
    // after-draw one, while background, grid, axes and legend keep what they drew.
    plot->layer(QStringLiteral("main"))->setMode(QCPLayer::lmBuffered);
    plot->setCurrentLayer(QStringLiteral("main"));
    // Six buffers, as the picture on screen is put together: below the series, the series, over
    // them (axes, title lines, legend and the library's own overlay, which nothing here uses),
    // after-draw.
    plot->layer(QStringLiteral("overlay"))->setMode(QCPLayer::lmLogical);
    // The title lines on a buffer of their own above the axes: a new text draws them alone.
    plot->addLayer(kTitleLayer, plot->layer(QStringLiteral("axes")), QCustomPlot::limAbove);
    plot->layer(kTitleLayer)->setMode(QCPLayer::lmBuffered);

    QCPAxisRect *rect = plot->axisRect();
    libraryMargins = rect->minimumMargins();
    axes[int(AxisId::Left)].reset(new ChartAxis(q, AxisId::Left, rect->axis(QCPAxis::atLeft)));
    axes[int(AxisId::Bottom)].reset(new ChartAxis(q, AxisId::Bottom, rect->axis(QCPAxis::atBottom)));
    axes[int(AxisId::Right)].reset(new ChartAxis(q, AxisId::Right, rect->axis(QCPAxis::atRight)));
    axes[int(AxisId::Top)].reset(new ChartAxis(q, AxisId::Top, rect->axis(QCPAxis::atTop)));

    plot->legend->setVisible(true);
    rect->insetLayout()->setInsetAlignment(0, Qt::AlignTop | Qt::AlignRight);

    band = new QRubberBand(QRubberBand::Rectangle, plot);

    // The replot lays the chart out right after this; changes made while it draws (by an
    // after-draw handler) leave the layout dirty for the next one.
    QObject::connect(plot, &QCustomPlot::beforeReplot, plot, [this] {
        titlesDirty = false;
        prepare();
        applyLabelSizes();
        applyMargins(plot->viewport().width());
        if (squarePlot) {
            QCPAxisRect *area = plot->axisRect();
            area->setAutoMargins(QCP::msAll);
            plot->layoutNow();
            QMargins m = area->margins();
            const QRect r = area->rect();
            const int excess = std::abs(r.width() - r.height());
            if (r.width() > r.height()) {
                m.setLeft(m.left() + excess / 2);
                m.setRight(m.right() + excess - excess / 2);
            } else {
                m.setTop(m.top() + excess / 2);
                m.setBottom(m.bottom() + excess - excess / 2);
            }
            area->setAutoMargins(QCP::msNone);
            area->setMargins(m);
            plot->layoutNow();
        }
        // The legend's place depends on the plot area of this layout.
        if (legendTopPos >= 0) {
            plot->layoutNow();
            placeLegend();
        }
        layoutDirty = rangesMovedOnly = false;
        ++drawing;
    });
    // The library makes an axis' ticks before it lays the chart out, on the length the axis had in
    // the layout before: a layout that gives a shown axis a length on which its ticks would be
    // others is made again, so that every picture is labelled for its own size.
    QObject::connect(plot, &QCustomPlot::afterLayout, plot, [this] {
        if (relayingOut)
            return;
        relayingOut = true;
        for (int again = 0; again < 2 && ticksStale(); ++again)
            plot->layoutNow();
        relayingOut = false;
    });
    QObject::connect(plot, &QCustomPlot::afterReplot, plot, [this] {
        --drawing;
        ++replots;
    });
    applyBackground();
}

ChartImpl::~ChartImpl()
{
    // The plot's plottables refer to the series: the plot goes first.
    delete plot;
    plot = nullptr;
}

void ChartImpl::markDirty()
{
    relayout();
    rangesDirty = true;
    fullPending = true;
    requestFrame();
}

void ChartImpl::markDataDirty()
{
    if (!filling)
        pendingFill = nullptr;  // the data set now is the latest
    rangesDirty = true;
    requestFrame();
}

void ChartImpl::requestFrame()
{
    if (preparing || !plot)
        return;
    // Repaints are held to the screen's frames, however many changes come in between.
    FrameClock::instance().request(plot, [this] { frame(); });
}

void ChartImpl::frame()
{
    if (!plot->isVisible()) {
        // Off screen: brought up to date, and drawn at its first paint.
        prepare();
        fullPending = true;
        return;
    }
    if (!fullPending) {
        prepare();
        // A moved range keeps the layout while the axes take the room they took.
        fullPending = layoutDirty && !(rangesMovedOnly && layoutForRanges());
    }
    if (fullPending) {
        fullPending = false;
        plot->replot(QCustomPlot::rpImmediateRefresh);
        return;
    }
    {
        DrawingScope scope(*this);
        if (plot->drawFrame()) {
            ++replots;
            return;
        }
    }
    plot->replot(QCustomPlot::rpImmediateRefresh);
}

void ChartImpl::resized()
{
    relayout();
    fullPending = true;
    requestFrame();
}

void ChartImpl::drawForPaint()
{
    FrameClock::instance().cancel(plot);
    fullPending = false;
    plot->replot(QCustomPlot::rpQueuedRefresh);
}

bool ChartImpl::layoutForRanges()
{
    if (squarePlot || plot->geometry() != q.plotRect() || plot->viewport() != plot->rect() ||
        applyMargins(plot->viewport().width()))
        return false;
    applyLabelSizes();
    // The ticks of the new ranges, and the margins they need: other margins, a new layout.
    QCPAxisRect *area = plot->axisRect();
    const QMargins margins = area->margins();
    area->update(QCPLayoutElement::upPreparation);
    area->update(QCPLayoutElement::upMargins);
    if (area->margins() != margins) {
        plot->layoutNow();
        if (placeLegend())
            plot->layoutNow();
    }
    layoutDirty = rangesMovedOnly = false;
    return true;
}

bool ChartImpl::ticksStale() const
{
    return std::any_of(axes.begin(), axes.end(), [](const auto &axis) { return axis->ticksStale(); });
}

void ChartImpl::relayout()
{
    layoutDirty = true;
    rangesMovedOnly = false;
}

void ChartImpl::prepare()
{
    if (preparing)
        return;
    preparing = true;
    if (pendingFill) {
        const std::function<void()> fill = std::exchange(pendingFill, nullptr);
        filling = true;
        fill();
        filling = false;
    }
    for (auto &s : series)
        s->updateCurveFit();
    if (rangesDirty) {
        rangesDirty = false;
        for (auto &axis : axes)
            if (axis->automatic() && (axis->id() == AxisId::Left || axis->id() == AxisId::Bottom)) {
                const double min = axis->minimum();
                const double max = axis->maximum();
                applyAutomaticRange(*axis);
                if ((axis->minimum() != min || axis->maximum() != max) && !layoutDirty)
                    layoutDirty = rangesMovedOnly = true;  // its tick labels may take another width
            }
    }
    if (legendDirty) {
        rebuildLegend();
        relayout();
    }
    preparing = false;
}

void ChartImpl::applyLabelSizes()
{
    for (auto &axis : axes)
        axis->applyLabelSize();
}

bool ChartImpl::applyMargins(int width)
{
    QCPAxisRect *rect = plot->axisRect();
    QMargins least = libraryMargins;
    if (marginRight >= 0)
        least.setRight(static_cast<int>(std::lround(width * marginRight / 100.0)));
    if (rect->minimumMargins() == least)
        return false;
    rect->setMinimumMargins(least);
    return true;
}

// Series lie on the bottom and left axes. A logarithmic axis takes the positive values only.
void ChartImpl::applyAutomaticRange(ChartAxis &axis)
{
    const bool horizontal = axis.horizontal();
    double lo = std::numeric_limits<double>::infinity();
    double hi = -lo;
    for (const auto &s : series) {
        if (!s->visible() || s->count() == 0)
            continue;
        if (!axis.logarithmic()) {
            lo = std::min(lo, horizontal ? s->minX() : s->minY());
            hi = std::max(hi, horizontal ? s->maxX() : s->maxY());
            continue;
        }
        for (double v : horizontal ? s->xValues() : s->yValues())
            if (std::isfinite(v) && v > 0) {
                lo = std::min(lo, v);
                hi = std::max(hi, v);
            }
    }
    if (lo <= hi)
        axis.setRangeQuietly(lo, hi);
}

void ChartImpl::ensureLayout()
{
    if (drawing)
        return;
    prepare();
    if (plot->geometry() != q.plotRect())
        plot->setGeometry(q.plotRect());
    if (plot->viewport() != plot->rect()) {
        plot->setViewport(plot->rect());
        relayout();
    }
    if (applyMargins(plot->viewport().width()))
        relayout();
    if (layoutDirty) {
        applyLabelSizes();
        plot->layoutNow();
        if (placeLegend())
            plot->layoutNow();
        layoutDirty = rangesMovedOnly = false;
    }
}

bool ChartImpl::placeLegend()
{
    if (legendTopPos < 0)
        return false;
    // Placed inside the inset layout's area, as the legend is by default.
    QCPLayoutInset *inset = plot->axisRect()->insetLayout();
    const QRect area = inset->rect();
    if (area.width() <= 0 || area.height() <= 0)
        return false;
    const QSize size = plot->legend->minimumOuterSizeHint();
    const double top = std::round(legendTopPos * plot->height() / 100.0) - area.top();
    const double y = std::clamp(top, 0.0, std::max(0.0, double(area.height() - size.height())));
    const QRectF place((area.width() - size.width()) / double(area.width()), y / area.height(),
                       size.width() / double(area.width()), size.height() / double(area.height()));
    if (inset->insetPlacement(0) == QCPLayoutInset::ipFree && inset->insetRect(0) == place)
        return false;
    inset->setInsetPlacement(0, QCPLayoutInset::ipFree);
    inset->setInsetRect(0, place);
    return true;
}

void ChartImpl::applyTitle()
{
    QCPLayoutGrid *layout = plot->plotLayout();
    if (titleLines.isEmpty()) {
        if (titleGrid) {
            layout->remove(titleGrid);
            layout->simplify();
            titleGrid = nullptr;
            titleElements.clear();
        }
        markDirty();
        return;
    }
    const auto lines = static_cast<std::size_t>(titleLines.size());
    bool textsOnly = titleGrid && titleElements.size() == lines && (!layoutDirty || rangesMovedOnly);
    if (!titleGrid) {
        layout->insertRow(0);
        titleGrid = new QCPLayoutGrid;
        titleGrid->setRowSpacing(0);
        layout->addElement(0, 0, titleGrid);
    }
    while (titleElements.size() > lines) {
        titleGrid->remove(titleElements.back());
        titleElements.pop_back();
    }
    titleGrid->simplify();
    while (titleElements.size() < lines) {
        auto *element = new QCPTextElement(plot);
        element->setLayer(kTitleLayer);
        titleGrid->addElement(static_cast<int>(titleElements.size()), 0, element);
        titleElements.push_back(element);
    }
    // A change of the texts alone that leaves every line's size hints as they were (or its
    // least width within the width the line has) keeps the layout: only the title layer is
    // drawn anew.
    bool changed = !textsOnly;
    for (std::size_t i = 0; i < lines; ++i) {
        QCPTextElement *element = titleElements[i];
        const QString &text = titleLines[static_cast<qsizetype>(i)];
        const QColor own = i < titleLineColors.size() ? titleLineColors[i] : QColor();
        const QColor color = own.isValid() ? own : titleColor;
        const int flags = int(titleAlignment & Qt::AlignHorizontal_Mask) | Qt::AlignVCenter;
        // Lines sit as close as the lines of one text.
        const QMargins margins(2 + titleIndent, i == 0 ? 2 : 0, 2, i + 1 == lines ? 2 : 0);
        if (element->text() == text && element->textColor() == color && element->textFlags() == flags &&
            element->margins() == margins)
            continue;
        changed = true;
        if (textsOnly && element->textColor() == color && element->textFlags() == flags &&
            element->margins() == margins && !element->outerRect().isEmpty()) {
            const QCPLayoutElement *hints = element;  // the hints are public there
            if (titleHints.size() != lines)
                titleHints.assign(lines, {});
            auto &[least, most] = titleHints[i];
            if (!least.isValid())
                least = hints->minimumOuterSizeHint(), most = hints->maximumOuterSizeHint();
            element->setText(text);
            const QSize newLeast = hints->minimumOuterSizeHint(), newMost = hints->maximumOuterSizeHint();
            const int room = element->outerRect().width();
            const QSize oldLeast = std::exchange(least, newLeast), oldMost = std::exchange(most, newMost);
            textsOnly = oldLeast.height() == newLeast.height() && oldMost == newMost &&
                        (oldLeast.width() == newLeast.width() || (oldLeast.width() < room && newLeast.width() < room));
            continue;
        }
        textsOnly = false;
        if (i < titleHints.size())
            titleHints[i] = {};
        element->setText(text);
        element->setTextColor(color);
        element->setTextFlags(flags);
        element->setMargins(margins);
    }
    if (!textsOnly) {
        markDirty();
    } else if (changed) {
        titlesDirty = true;
        requestFrame();
    }
}

void ChartImpl::applyBackground()
{
    if (gradientVisible) {
        QLinearGradient gradient(0, 0, 0, 1);
        gradient.setCoordinateMode(QGradient::ObjectMode);
        gradient.setColorAt(0, gradientTop);
        gradient.setColorAt(1, gradientBottom);
        plot->setBackground(QBrush(gradient));
    } else {
        plot->setBackground(QBrush(backgroundColor));
    }
    const QPixmap picture = backgroundImage.isNull() ? QPixmap() : QPixmap::fromImage(backgroundImage);
    plot->setBackground(imageInside ? QPixmap() : picture, true, Qt::IgnoreAspectRatio);
    QCPAxisRect *rect = plot->axisRect();
    rect->setBackground(backWall.isValid() ? QBrush(backWall) : QBrush(Qt::NoBrush));
    rect->setBackground(imageInside ? picture : QPixmap(), true, Qt::IgnoreAspectRatio);
    markDirty();
}

void ChartImpl::rebuildLegend()
{
    legendDirty = false;
    QCPLegend *legend = plot->legend;
    legend->clearItems();
    for (const auto &s : series)
        if (s->visible() && s->showInLegend())
            legend->addItem(new QCPPlottableLegendItem(legend, s->m_plottable));
    legend->setVisible(legendVisible && legend->itemCount() > 0);
}

} // namespace platform
