#include "platform/fontscale.h"

#include <QApplication>
#include <QFontMetricsF>
#include <cmath>

namespace platform {

namespace {

constexpr double kOriginalAverageWidth = 5.0;

} // namespace

int ScaledWidth(int pixels)
{
    // Measured once per application font: the status bars ask with every paint.
    static QFont measured;
    static double average = 0;
    const QFont font = QApplication::font();
    if (average == 0 || font != measured) {
        measured = font;
        average = QFontMetricsF(font).horizontalAdvance(QStringLiteral("0123456789")) / 10.0;
    }
    return static_cast<int>(std::ceil(pixels * average / kOriginalAverageWidth));
}

} // namespace platform
