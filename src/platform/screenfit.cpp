/*
 * Keeps windows and pages usable within their screen. ScrollPage wraps content in a frameless
 * NaturalScrollArea that asks for its content's size. KeepRoomWhenHidden and ShownWithin deal with
 * hidden controls, and FitToScreen bounds a window's size and then moves it inside the free area.
 */
#include "platform/screenfit.h"

#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace platform {

QSize NaturalScrollArea::sizeHint() const
{
    const int frame = 2 * frameWidth();
    return widget() ? widget()->sizeHint() + QSize(frame, frame) : QScrollArea::sizeHint();
}

void ScrollPage(QWidget *page, const QString &scrollName, QWidget *content)
{
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *scroll = new NaturalScrollArea(page);
    scroll->setObjectName(scrollName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    layout->addWidget(scroll);
}

void KeepRoomWhenHidden(std::initializer_list<QWidget *> controls)
{
    for (QWidget *control : controls) {
        QSizePolicy policy = control->sizePolicy();
        policy.setRetainSizeWhenHidden(true);
        control->setSizePolicy(policy);
    }
}

bool ShownWithin(const QWidget *w, const QWidget *holder)
{
    // Walks up the parents to the holder; reaching a null parent means the holder does not hold
    // the widget.
    for (; w && w != holder; w = w->parentWidget())
        if (w->isHidden())
            return false;
    return w != nullptr;
}

void FitToScreen(QWidget &window, QSize wanted)
{
    const QScreen *shown = window.screen();
    if (!shown)
        return;
    const QRect free = shown->availableGeometry();
    // The frame is the frame size less the client size; when that is smaller, at least 8 by 32 is
    // kept for it.
    const QSize frame = (window.frameGeometry().size() - window.size()).expandedTo(QSize(8, 32));
    const QSize fitting = wanted.boundedTo(free.size() - frame);
    if (window.size() != fitting)
        window.resize(fitting);
    QRect placed = window.frameGeometry();
    placed.setSize(window.size() + frame);
    // The max keeps the upper bound at or above the lower one, so a window wider than the free
    // area aligns to its left edge instead of giving clamp an empty range.
    placed.moveLeft(std::clamp(placed.left(), free.left(), std::max(free.left(), free.right() + 1 - placed.width())));
    placed.moveTop(std::clamp(placed.top(), free.top(), std::max(free.top(), free.bottom() + 1 - placed.height())));
    if (placed.topLeft() != window.frameGeometry().topLeft())
        window.move(placed.topLeft());
}

} // namespace platform
