#include "platform/fontscale.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionFrame>
#include <cmath>

namespace platform {

namespace {

constexpr double kOriginalAverageWidth = 5.0;
constexpr int kEditMargin = 2;  // an edit's own room for its text, a side, inside its frame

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

void FitEditWidth(QLineEdit &edit, const QString &widest)
{
    QStyleOptionFrame option;
    option.initFrom(&edit);
    option.lineWidth = edit.style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, &edit);
    const QMargins margins = edit.textMargins();
    const QSize text(edit.fontMetrics().horizontalAdvance(widest) + 2 * kEditMargin + margins.left() + margins.right(),
                     edit.fontMetrics().height());
    edit.setMinimumWidth(edit.style()->sizeFromContents(QStyle::CT_LineEdit, &option, text, &edit).width());
}

} // namespace platform
