#pragma once
// Posted window messages: the driver's scan-ready message, device change, close and the
// program's own messages travel as one Qt event type posted to a form.
#include <QEvent>
#include <QObject>
#include <cstdint>

namespace platform {

using HWND = QObject *;
using WPARAM = std::intptr_t;
using LPARAM = std::intptr_t;

constexpr unsigned WM_CLOSE = 0x0010;
constexpr unsigned WM_DEVICECHANGE = 0x0219;
constexpr unsigned WM_SCANREADY = 0x0401;
constexpr unsigned WM_STORETORAM = 0x0402;
constexpr unsigned WM_PROGRESSSTART = 0x046E;

constexpr WPARAM DBT_DEVICEARRIVAL = 0x8000;
constexpr WPARAM DBT_DEVICEREMOVECOMPLETE = 0x8004;
constexpr int DBT_DEVTYP_DEVICEINTERFACE = 5;

// Messages are numbered in the order they are made, on any thread, so that a handler can tell a
// message posted before some moment from one posted after it.
using MessageNumber = uint64_t;

class WindowMessageEvent : public QEvent {
public:
    WindowMessageEvent(unsigned message, WPARAM wParam, LPARAM lParam);
    static QEvent::Type eventType();

    unsigned message;
    WPARAM wParam;
    LPARAM lParam;
    MessageNumber number;
};

// The number the next message will get: every message made from now on has this one or a higher.
MessageNumber NextMessageNumber();

// Queues the message for the target; it is dispatched on a later turn of the event loop.
void PostMessage(HWND target, unsigned message, WPARAM wParam, LPARAM lParam);

// The message carried by an event, or null when the event is something else.
const WindowMessageEvent *AsWindowMessage(const QEvent *event);

} // namespace platform
