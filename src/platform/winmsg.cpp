/*
 * Carries window messages as one registered Qt event type, posted to a target object and numbered
 * from a process-wide atomic counter when each event is built.
 */
#include "platform/winmsg.h"

#include <QCoreApplication>
#include <atomic>

namespace platform {

namespace {

std::atomic<MessageNumber> g_nextNumber{1};

} // namespace

WindowMessageEvent::WindowMessageEvent(unsigned msg, WPARAM w, LPARAM l)
    : QEvent(eventType()), message(msg), wParam(w), lParam(l), number(g_nextNumber.fetch_add(1))
{
}

MessageNumber NextMessageNumber()
{
    // This is only a snapshot, because another thread may take this number first.
    return g_nextNumber.load();
}

QEvent::Type WindowMessageEvent::eventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void PostMessage(HWND target, unsigned message, WPARAM wParam, LPARAM lParam)
{
    // A null target is ignored and no event is built. Qt takes ownership of the posted event.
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
