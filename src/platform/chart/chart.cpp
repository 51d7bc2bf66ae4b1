#include "platform/chart/chart.h"

#include "platform/application.h"
#include "platform/chart/chartgeometry.h"
#include "platform/chart/chartprivate.h"
#include "platform/frameclock.h"
#include "platform/filewrite.h"
#include "platform/ioerror.h"
#include "platform/jpeg.h"

#include <QMouseEvent>
#include <QPicture>
#include <QRubberBand>
#include <QBuffer>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace platform {

namespace {

constexpr int kWriteError = 101;
// A drag shorter than this (in both directions) is a click, not a zoom.
constexpr int kMinimumDrag = 3;
const QString kAfterDrawLayer = QStringLiteral("afterdraw");
const QString kTitleLayer = QStringLiteral("title");

// Qt's raster engine hands a blend of about a hundred lines or more to a thread pool of its own.
// On a machine of two cores, waking those threads costs more than the copy and takes the core
// that the threads delivering scans need. An image therefore goes in bands of rows drawn in place.
void DrawInBands(QPainter &painter, const QImage &image)
{
    constexpr int kBandRows = 32;
    const double ratio = image.devicePixelRatio();
    for (int y = 0; y < image.height(); y += kBandRows) {
        const int rows = std::min(kBandRows, image.height() - y);
        painter.drawImage(QRectF(0, y / ratio, image.width() / ratio, rows / ratio), image,
                          QRectF(0, y, image.width(), rows));
    }
}

// A layer's drawing into its buffer, which the library keeps to itself.
struct LayerAccess : QCPLayer {
    using QCPLayer::drawToPaintBuffer;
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

void SaveImage(const QImage &image, const QString &path, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format))
        throw EInOutError(QStringLiteral("Cannot write \"%1\": the picture cannot be encoded").arg(path), kWriteError);
    WriteWholeFile(path, bytes);
}

} // namespace

// --- plot widget and after-draw layer -----------------------------------------------------------

PlotWidget::PlotWidget(ChartImpl &impl, QWidget *parent) : QCustomPlot(parent), m_impl(impl)
{
    connect(this, &QCustomPlot::beforeReplot, this, [this] { m_replotted = m_buffering = true; });
    connect(this, &QCustomPlot::afterReplot, this, [this] { m_buffering = false; });
}

bool PlotWidget::buffersAsLaidOut() const
{
    if (mPaintBuffers.size() != kBuffers)
        return false;
    return std::all_of(mPaintBuffers.begin(), mPaintBuffers.end(), [this](const auto &buffer) {
        return buffer && !buffer->invalidated() && buffer->size() == viewport().size();
    });
}

void PlotWidget::renewPicture(QImage &picture) const
{
    // The same size: the memory kept, cleared.
    if (picture.size() == viewport().size() * bufferDevicePixelRatio() &&
        picture.devicePixelRatio() == bufferDevicePixelRatio() && picture.format() == QImage::Format_ARGB32_Premultiplied)
        picture.fill(Qt::transparent);
    else
        picture = newPicture();
}

QImage PlotWidget::newPicture() const
{
    const double ratio = bufferDevicePixelRatio();
    QImage picture(viewport().size() * ratio, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    return picture;
}

QRect PlotWidget::seriesArea() const
{
    // Where the series layer draws (its clip, one pixel up as the layer sets it).
    return axisRect()->rect().translated(0, -1);
}

void PlotWidget::pictureFromBuffers()
{
    DrawingScope scope(m_impl);
    m_replotted = m_buffering = false;
    m_kept = m_seriesKept = false;
    m_opaque = mBackgroundBrush.isOpaque() && mViewport == rect();
    if (buffersAsLaidOut()) {
        keepPictures();
        if (compose())
            return;
        m_kept = false;
    }
    // Not the buffers or layers this picture is made of: everything drawn afresh.
    m_picture = newPicture();
    QCPPainter painter(&m_picture);
    if (mBackgroundBrush.style() != Qt::NoBrush)
        painter.fillRect(mViewport, mBackgroundBrush);
    draw(&painter);
}

void PlotWidget::keepPictures()
{
    // Below the series, and beside their area what lies over them.
    renewPicture(m_under);
    {
        QCPPainter painter(&m_under);
        if (mBackgroundBrush.style() != Qt::NoBrush)
            painter.fillRect(mViewport, mBackgroundBrush);
        drawBackground(&painter);
        mPaintBuffers[kBelowSeries]->draw(&painter);
        painter.setClipRegion(QRegion(viewport()) - seriesArea());
        drawOverSeries(painter);
    }
    renewPicture(m_over);
    {
        QCPPainter painter(&m_over);
        drawOverSeries(painter);
    }
    // Where the over-picture covers the series' area: runs of pixels, row by row.
    const QRect area = seriesArea() & QRect(QPoint(0, 0), viewport().size());
    if (m_over.devicePixelRatio() != 1.0) {
        m_overInArea = area;
    } else {
        const QList<QRect> runs = CoveredRuns(m_over, area);
        m_overInArea = QRegion();
        m_overInArea.setRects(runs.constData(), static_cast<int>(runs.size()));
    }
    m_keptArea = seriesArea();
    m_keptRanges = axisRanges();
    m_keptTitleAndLegend = titleAndLegendRects();
    m_kept = true;
}

void PlotWidget::drawOverSeries(QCPPainter &painter)
{
    for (int b = kSeries + 1; b < kAfterDraw; ++b)
        mPaintBuffers[static_cast<std::size_t>(b)]->draw(&painter);
}

bool PlotWidget::redrawTitles()
{
    QCPLayer *titles = layer(kTitleLayer);
    const QCPLayoutGrid *grid = m_impl.titleGrid;
    if (!m_kept || m_replotted || !titles || !grid || !buffersAsLaidOut())
        return false;
    const QRect area = grid->outerRect() & viewport();
    if (area.intersects(seriesArea()))
        return false;
    titles->replot();  // its buffer alone
    // The under-picture made anew where the titles are, as keepPictures makes it.
    QCPPainter painter(&m_under);
    painter.setClipRect(area);
    if (mBackgroundBrush.style() != Qt::NoBrush)
        painter.fillRect(mViewport, mBackgroundBrush);
    drawBackground(&painter);
    mPaintBuffers[kBelowSeries]->draw(&painter);
    drawOverSeries(painter);
    painter.end();
    if (m_seriesKept) {  // the series do not reach the titles: the same pixels there
        QPainter series(&m_withSeries);
        series.setCompositionMode(QPainter::CompositionMode_Source);
        series.drawImage(area, m_under, area);
    }
    return true;
}

bool PlotWidget::redrawForRanges()
{
    // Only the axes' ranges (and with them the plot area) moved since the kept pictures, titles
    // and legend stayed: what draws from the ranges and the plot area (background, grid, axes)
    // is drawn anew into its buffers, the rest kept.
    if (!m_kept || m_replotted || !buffersAsLaidOut() || titleAndLegendRects() != m_keptTitleAndLegend ||
        m_under.size() != viewport().size() * bufferDevicePixelRatio())
        return false;
    for (const int index : {kBelowSeries, kAxes})
        mPaintBuffers[static_cast<std::size_t>(index)]->clear(Qt::transparent);
    // The buffers the layers draw into, as the library hands them out: a buffered layer has one
    // of its own, the logical layers after it share the next one.
    int buffer = 0;
    for (int i = 0; i < mLayers.size(); ++i) {
        QCPLayer *layer = mLayers.at(i);
        if (layer->mode() == QCPLayer::lmBuffered)
            ++buffer;
        if (buffer == kBelowSeries || buffer == kAxes)
            (layer->*&LayerAccess::drawToPaintBuffer)();
        if (layer->mode() == QCPLayer::lmBuffered && i + 1 < mLayers.size() &&
            mLayers.at(i + 1)->mode() == QCPLayer::lmLogical)
            ++buffer;
    }
    m_replotted = true;
    return true;
}

std::vector<QRect> PlotWidget::titleAndLegendRects() const
{
    std::vector<QRect> rects;
    for (const QCPTextElement *title : m_impl.titleElements)
        rects.push_back(title->outerRect());
    rects.push_back(legend->visible() ? legend->outerRect() : QRect());
    return rects;
}

std::vector<QCPRange> PlotWidget::axisRanges() const
{
    std::vector<QCPRange> ranges;
    for (const QCPAxis *axis : axisRect()->axes())
        ranges.push_back(axis->range());
    return ranges;
}

bool PlotWidget::compose()
{
    QCPLayer *seriesLayer = layer(QStringLiteral("main"));
    QCPLayer *afterDrawLayer = layer(kAfterDrawLayer);
    // The kept pictures fit the layout and the axes they were drawn with.
    if (!m_kept || !seriesLayer || !afterDrawLayer || m_under.size() != viewport().size() * bufferDevicePixelRatio() ||
        seriesArea() != m_keptArea || axisRanges() != m_keptRanges)
        return false;
    // Only series on their layer (and layouts, which draw nothing), only the after-draw painting
    // on its own.
    std::vector<SeriesPlottable *> series;
    for (QCPLayerable *child : seriesLayer->children()) {
        if (auto *s = dynamic_cast<SeriesPlottable *>(child))
            series.push_back(s);
        else if (!qobject_cast<QCPLayout *>(child))
            return false;
    }
    std::vector<OverlayLayerable *> afterDraw;
    for (QCPLayerable *child : afterDrawLayer->children()) {
        auto *a = dynamic_cast<OverlayLayerable *>(child);
        if (!a)
            return false;
        afterDraw.push_back(a);
    }

    if (m_picture.size() != m_under.size())
        m_picture = newPicture();
    const bool wholeEachFrame =
        !std::all_of(series.begin(), series.end(), [](const SeriesPlottable *s) { return s->mayAppend(); });
    if (wholeEachFrame)
        m_seriesKept = false;
    else
        keepSeriesPicture(series);
    const QImage &below = wholeEachFrame ? m_under : m_withSeries;
    std::memcpy(m_picture.bits(), below.constBits(), static_cast<std::size_t>(below.sizeInBytes()));
    QCPPainter painter(&m_picture);
    // Series drawn whole at every frame need no picture of their own: straight onto the copy.
    if (wholeEachFrame)
        for (SeriesPlottable *s : series)
            s->drawWhole(&painter);
    if (!m_overInArea.isEmpty()) {
        painter.save();
        painter.setClipRegion(m_overInArea);
        DrawInBands(painter, m_over);
        painter.restore();
    }
    for (OverlayLayerable *a : afterDraw)
        a->drawOnto(&painter);
    return true;
}

void PlotWidget::keepSeriesPicture(const std::vector<SeriesPlottable *> &series)
{
    // The series over the under-picture: the points appended since the last frame drawn onto the
    // kept picture of the series where that gives the picture drawing them whole gives.
    bool appending = m_seriesKept && m_withSeries.size() == m_under.size() && m_withSeries.devicePixelRatio() == 1.0;
    if (m_withSeries.size() != m_under.size())
        m_withSeries = newPicture();
    {
        QCPPainter painter(&m_withSeries);
        bool nothingBelow = true;
        for (SeriesPlottable *s : series) {
            if (appending && !(appending = s->canAppend(&painter, nothingBelow)))
                break;
            nothingBelow = nothingBelow && !s->appendsAnything();
        }
        if (!appending) {
            painter.end();
            std::memcpy(m_withSeries.bits(), m_under.constBits(), static_cast<std::size_t>(m_under.sizeInBytes()));
            painter.begin(&m_withSeries);
            for (SeriesPlottable *s : series)
                s->drawWhole(&painter);
            m_seriesKept = true;
        } else {
            QRect dirty;
            for (SeriesPlottable *s : series)
                s->drawAppended(&painter, dirty);
        }
    }
}

bool PlotWidget::drawFrame()
{
    if (m_replotted) {
        pictureFromBuffers();
    } else {
        if (m_impl.titlesDirty && !redrawTitles())
            return false;
        m_impl.titlesDirty = false;
        if (!compose()) {
            if (!redrawForRanges())
                return false;
            pictureFromBuffers();
        }
    }
    update();
    return true;
}

void PlotWidget::paintEvent(QPaintEvent *event)
{
    if (m_replotted)
        pictureFromBuffers();
    if (m_picture.isNull()) {
        QCustomPlot::paintEvent(event);
        return;
    }
    QPainter painter(this);
    if (m_opaque)
        painter.setCompositionMode(QPainter::CompositionMode_Source);
    DrawInBands(painter, m_picture);
}

void PlotWidget::mousePressEvent(QMouseEvent *event) { m_impl.press(event); }
void PlotWidget::mouseMoveEvent(QMouseEvent *event) { m_impl.move(event); }
void PlotWidget::mouseReleaseEvent(QMouseEvent *event) { m_impl.release(event); }
void PlotWidget::mouseDoubleClickEvent(QMouseEvent *event)
{
    emit m_impl.q.doubleClicked(event->position().toPoint());
}
void PlotWidget::wheelEvent(QWheelEvent *event) { event->ignore(); }

OverlayLayerable::OverlayLayerable(QCustomPlot *plot, ChartImpl &impl)
    : QCPLayerable(plot, kAfterDrawLayer), m_impl(impl)
{
}

void OverlayLayerable::applyDefaultAntialiasingHint(QCPPainter *painter) const
{
    painter->setAntialiasing(false);
}

void OverlayLayerable::draw(QCPPainter *painter)
{
    if (static_cast<PlotWidget *>(mParentPlot)->buffering())
        return;  // drawn into the picture instead
    DrawingScope scope(m_impl);
    painter->save();
    // An exception must not unwind through the plotting library's paint code.
    RunHandler([&] { emit m_impl.q.afterDraw(painter); });
    painter->restore();
}

// --- impl ----------------------------------------------------------------------------------------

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

void ChartImpl::saveZoomState()
{
    if (zoomed)
        return;
    prepare();
    for (std::size_t i = 0; i < axes.size(); ++i)
        unzoomed[i] = {axes[i]->m_min, axes[i]->m_max, axes[i]->automatic()};
    zoomed = true;
}

void ChartImpl::scrollBy(QPoint delta)
{
    ensureLayout();
    std::array<QCPRange, 4> ranges;
    for (std::size_t i = 0; i < axes.size(); ++i) {
        QCPAxis *a = axes[i]->m_axis;
        const double shift = axes[i]->horizontal() ? delta.x() : delta.y();
        ranges[i] = QCPRange(a->pixelToCoord(a->coordToPixel(a->range().lower) - shift),
                             a->pixelToCoord(a->coordToPixel(a->range().upper) - shift));
    }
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
    QPointer<PlotWidget> alive(plot);
    emit q.mousePressed(button, modifiers, pos);
    if (!alive)
        return;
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
        if (d.x() > kMinimumDrag && d.y() > kMinimumDrag)
            q.zoomRect(QRect(dragOrigin, QSize(d.x(), d.y())));
        else if (d.x() < -kMinimumDrag && d.y() < -kMinimumDrag)
            q.undoZoom();
    } else if (drag == Drag::Pan && event->button() == Qt::RightButton) {
        drag = Drag::None;
    }
    emit q.mouseReleased(event->button(), event->modifiers(), pos);
}

// --- chart ---------------------------------------------------------------------------------------

Chart::Chart(QWidget *parent) : QWidget(parent), d(std::make_unique<ChartImpl>(*this))
{
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

Chart::~Chart() = default;

ChartSeries &Chart::addSeries(SeriesKind kind, const QString &title)
{
    const int index = seriesCount();
    d->series.push_back(std::unique_ptr<ChartSeries>(new ChartSeries(*this, kind, index)));
    ChartSeries &s = *d->series.back();
    s.m_plottable = new SeriesPlottable(s, d->plot->xAxis, d->plot->yAxis);
    s.m_plottable->setAntialiased(false);
    s.setTitle(title);
    d->legendDirty = true;
    d->markDirty();
    return s;
}

int Chart::seriesCount() const { return static_cast<int>(d->series.size()); }

ChartSeries &Chart::series(int index) const { return *d->series.at(static_cast<std::size_t>(index)); }

int Chart::seriesAt(QPoint pos) const
{
    for (int i = seriesCount() - 1; i >= 0; --i)
        if (d->series[i]->clicked(pos) >= 0)
            return i;
    return -1;
}

ChartAxis &Chart::axis(AxisId id) const { return *d->axes.at(static_cast<std::size_t>(id)); }

QRect Chart::plotArea() const
{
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
    setTitleLines(text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n')));
}

void Chart::setTitleColor(const QColor &color)
{
    d->titleColor = color;
    d->applyTitle();
}

void Chart::setTitleIndent(int pixels)
{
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
    const bool own = line >= 0 && static_cast<std::size_t>(line) < colors.size() &&
                     colors[static_cast<std::size_t>(line)].isValid();
    return own ? colors[static_cast<std::size_t>(line)] : d->titleColor;
}

int Chart::titleLineAt(QPoint pos) const
{
    d->ensureLayout();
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

bool Chart::zoomEnabled() const { return d->zoomEnabled; }
void Chart::setZoomEnabled(bool enabled) { d->zoomEnabled = enabled; }
bool Chart::panningEnabled() const { return d->panningEnabled; }
void Chart::setPanningEnabled(bool enabled) { d->panningEnabled = enabled; }

void Chart::zoomRect(const QRect &rect)
{
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    d->ensureLayout();
    d->saveZoomState();
    // All values first: changing one axis may move the others' pixels.
    std::array<std::pair<double, double>, 4> ranges;
    for (std::size_t i = 0; i < d->axes.size(); ++i) {
        const ChartAxis &a = *d->axes[i];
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

void Chart::cancelMouse() { d->mouseCancelled = true; }

void Chart::setDataAtFrame(std::function<void()> fill)
{
    d->pendingFill = std::move(fill);
    d->requestFrame();
}

void Chart::requestReplot() { d->requestFrame(); }

void Chart::repaintOverlay()
{
    if (d->overlayQueued)
        return;
    d->overlayQueued = true;
    QMetaObject::invokeMethod(
        d->plot,
        [impl = d.get()] {
            impl->overlayQueued = false;
            impl->ensureLayout();  // a picture of another size left its layout
            DrawingScope scope(*impl);
            if (!impl->plot->drawFrame())
                impl->markDirty();
        },
        Qt::QueuedConnection);
}

int Chart::replotCount() const { return d->replots; }

void Chart::repaintNow()
{
    d->frame();
    d->plot->repaint();
}

bool Chart::replotPending() const
{
    return d->plot->replotQueued() || FrameClock::instance().pending(d->plot);
}

QImage Chart::toImage(int width, int height) const
{
    d->ensureLayout();
    QPixmap pixmap;
    {
        DrawingScope scope(*d);
        const int w = width > 0 ? width : this->width();
        d->applyMargins(w);
        pixmap = d->plot->toPixmap(w, height > 0 ? height : this->height());
    }
    d->relayout(); // the plot was laid out for the picture's size
    return pixmap.toImage();
}

void Chart::savePng(const QString &path, int width, int height) const
{
    SaveImage(toImage(width, height), path, "PNG");
}

void Chart::saveBmp(const QString &path, int width, int height) const
{
    SaveImage(toImage(width, height), path, "BMP");
}

void Chart::saveJpeg(const QString &path, int quality, int width, int height) const
{
    SaveJpegFile(toImage(width, height), path, quality);
}

void Chart::paintTo(QPainter &painter, const QRect &target) const
{
    if (target.width() <= 0 || target.height() <= 0)
        return;
    d->ensureLayout();
    // A picture plays back scaled by the device's resolution over its own: the chart is laid out
    // at the size it would have on a screen, so fonts and pens keep their proportions on a printer.
    QPicture picture;
    const QPaintDevice *device = painter.device();
    const double rx = device ? double(device->logicalDpiX()) / picture.logicalDpiX() : 1.0;
    const double ry = device ? double(device->logicalDpiY()) / picture.logicalDpiY() : 1.0;
    const int w = std::max(1, int(std::lround(target.width() / rx)));
    const int h = std::max(1, int(std::lround(target.height() / ry)));
    {
        DrawingScope scope(*d);
        d->applyMargins(w);
        QCPPainter recorder(&picture);
        d->plot->toPainter(&recorder, w, h);
    }
    d->relayout();
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / (w * rx), target.height() / (h * ry));
    painter.drawPicture(0, 0, picture);
    painter.restore();
}

void Chart::setMarginRight(int percent)
{
    d->marginRight = std::max(percent, -1);
    d->markDirty();
}

int Chart::marginRight() const { return d->marginRight; }

void Chart::setSquarePlotArea(bool square)
{
    if (d->squarePlot == square)
        return;
    d->squarePlot = square;
    if (!square)
        d->plot->axisRect()->setAutoMargins(QCP::msAll);
    d->markDirty();
}

bool Chart::squarePlotArea() const { return d->squarePlot; }

void Chart::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    d->plot->setGeometry(plotRect());
    d->relayout();
}

QRect Chart::plotRect() const
{
    // A chart without area (shown at no size, or narrowed to none) keeps its plot at 1 x 1, hidden
    // within it: a painter finds no device of no size, and the plot's replots, the library's own
    // among them, would each tell so.
    return QRect(QPoint(), size().expandedTo(QSize(1, 1)));
}

} // namespace platform
