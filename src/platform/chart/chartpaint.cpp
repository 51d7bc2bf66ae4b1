// The plot widget's painting: the pictures it keeps of the series and what lies over them, and
// the after-draw layer.
#include "platform/chart/chartprivate.h"

#include "platform/application.h"
#include "platform/chart/chartgeometry.h"

#include <QMouseEvent>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <type_traits>

namespace platform {

namespace {

// Qt's raster engine hands a blend of about a hundred lines or more to a thread pool of its own.
// On a machine of two cores, waking those threads costs more than the copy and takes the core
// that the threads delivering scans need. An image therefore goes in bands of rows drawn in place.
// A band's clip, if given, is the region of it drawn (none: the band is left out).
constexpr int kBandRows = 32;

template <typename Picture>
void DrawInBands(QPainter &painter, const Picture &picture, const std::vector<QRegion> *clips = nullptr)
{
    const double ratio = picture.devicePixelRatio();
    for (int y = 0; y < picture.height(); y += kBandRows) {
        if (clips) {
            const QRegion &clip = (*clips)[static_cast<std::size_t>(y / kBandRows)];
            if (clip.isEmpty())
                continue;
            painter.setClipRegion(clip);
        }
        const int rows = std::min(kBandRows, picture.height() - y);
        const QRectF target(0, y / ratio, picture.width() / ratio, rows / ratio);
        const QRectF source(0, y, picture.width(), rows);
        if constexpr (std::is_same_v<Picture, QPixmap>)
            painter.drawPixmap(target, picture, source);
        else
            painter.drawImage(target, picture, source);
    }
}

// A layer's drawing into its buffer, and a buffer's pixels, which the library keeps to itself.
struct LayerAccess : QCPLayer {
    using QCPLayer::drawToPaintBuffer;
};
struct PixmapBufferAccess : QCPPaintBufferPixmap {
    using QCPPaintBufferPixmap::mBuffer;
};

// A paint buffer drawn as the library draws it, at the painter's origin, in bands.
void DrawBuffer(QCPPainter &painter, const QCPAbstractPaintBuffer &buffer)
{
    if (const auto *pixmap = dynamic_cast<const QCPPaintBufferPixmap *>(&buffer))
        DrawInBands(painter, pixmap->*&PixmapBufferAccess::mBuffer);
    else
        buffer.draw(&painter);
}

} // namespace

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
        DrawBuffer(painter, *mPaintBuffers[kBelowSeries]);
        painter.setClipRegion(QRegion(viewport()) - seriesArea());
        drawOverSeries(painter);
    }
    renewPicture(m_over);
    {
        QCPPainter painter(&m_over);
        drawOverSeries(painter);
    }
    // Where the over-picture covers the series' area: runs of pixels, row by row, in the bands
    // it is drawn in (on a scaled picture, the area).
    const QRect area = seriesArea() & QRect(QPoint(0, 0), viewport().size());
    const auto bands = static_cast<std::size_t>((m_over.height() + kBandRows - 1) / kBandRows);
    if (m_over.devicePixelRatio() != 1.0) {
        m_overInBands.assign(bands, QRegion(area));
    } else {
        const QList<QRect> runs = CoveredRuns(m_over, area);
        m_overInBands.assign(bands, QRegion());
        for (auto from = runs.begin(); from != runs.end();) {
            const int band = from->y() / kBandRows;
            const auto to = std::find_if(from, runs.end(), [band](const QRect &r) { return r.y() / kBandRows != band; });
            m_overInBands[static_cast<std::size_t>(band)].setRects(&*from, static_cast<int>(to - from));
            from = to;
        }
    }
    m_keptArea = seriesArea();
    m_keptRanges = axisRanges();
    m_keptTitleAndLegend = titleAndLegendRects();
    m_kept = true;
}

void PlotWidget::drawOverSeries(QCPPainter &painter)
{
    for (int b = kSeries + 1; b < kAfterDraw; ++b)
        DrawBuffer(painter, *mPaintBuffers[static_cast<std::size_t>(b)]);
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
    DrawBuffer(painter, *mPaintBuffers[kBelowSeries]);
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
    painter.save();
    DrawInBands(painter, m_over, &m_overInBands);
    painter.restore();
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

void PlotWidget::resizeEvent(QResizeEvent *event)
{
    // The library draws every buffer anew at each resize, and a window's layout may resize the
    // chart several times in one change (each bar it shows or hides): drawn once for them all.
    setViewport(rect());
    m_impl.resized();
}

void PlotWidget::paintEvent(QPaintEvent *event)
{
    // Resized, shown or changed since the last frame: drawn now rather than shown stale.
    if (m_impl.fullPending && !m_impl.drawing)
        m_impl.drawForPaint();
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

} // namespace platform
