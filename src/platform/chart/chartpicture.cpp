// Pictures of a chart: images, picture files and painting onto a printer's page.
#include "platform/chart/chartprivate.h"

#include "platform/filewrite.h"
#include "platform/ioerror.h"
#include "platform/jpeg.h"

#include <QBuffer>
#include <QPicture>

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

void SaveImage(const QImage &image, const QString &path, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, format))
        throw EInOutError(QStringLiteral("Cannot write \"%1\": the picture cannot be encoded").arg(path), IoDiskWriteError);
    WriteWholeFile(path, bytes);
}

} // namespace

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

} // namespace platform
