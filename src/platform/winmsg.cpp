#include "platform/winmsg.h"

#include <QCoreApplication>

namespace platform {

WindowMessageEvent::WindowMessageEvent(unsigned msg, WPARAM w, LPARAM l)
    : QEvent(eventType()), message(msg), wParam(w), lParam(l)
{
}

QEvent::Type WindowMessageEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostMessage(HWND target, unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (target)
        QCoreApplication::postEvent(target, new WindowMessageEvent(message, wParam, lParam));
}

const WindowMessageEvent *AsWindowMessage(const QEvent *event)
{
    if (event && event->type() == WindowMessageEvent::eventType())
        return static_cast<const WindowMessageEvent *>(event);
    return nullptr;
}

} // namespace platform
