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
    const QFontMetricsF metrics(QApplication::font());
    const double average = metrics.horizontalAdvance(QStringLiteral("0123456789")) / 10.0;
    return static_cast<int>(std::ceil(pixels * average / kOriginalAverageWidth));
}

} // namespace platform
