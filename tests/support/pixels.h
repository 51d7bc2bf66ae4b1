#pragma once
// Looking at pictures in tests: counting pixels, finding where two pictures differ.
#include <QColor>
#include <QImage>
#include <QRect>
#include <functional>

namespace testsupport {

// Pixels of the image within area that match.
inline int CountPixels(const QImage &image, const QRect &area, const std::function<bool(QColor)> &match)
{
    int n = 0;
    const QRect r = area.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += match(image.pixelColor(x, y)) ? 1 : 0;
    return n;
}

// The smallest rectangle holding every pixel in which a and b (of one size) differ; empty when
// none does.
inline QRect ChangedArea(const QImage &a, const QImage &b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

} // namespace testsupport
