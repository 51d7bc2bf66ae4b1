/*
 * Answers the tick clock and its waits in one of two modes, chosen by whether a DrivenClock has
 * put itself in g_driven. Without one, times come from a wall timer started on first use, and
 * callbacks run on single-shot QTimers kept by id. With one, times come from its counter, and
 * callbacks wait in its map keyed by absolute time. An id can be cancelled only in the mode it was
 * made in. Delay, WaitMilliseconds and TickTimer are built on these calls and work the same in
 * both modes.
 */
#include "platform/tickclock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <unordered_map>

namespace platform {

namespace {

DrivenClock *g_driven = nullptr;
// Starts at 1 and is shared by both modes, so 0 never names a schedule; TickTimer uses 0 for
// nothing pending.
ScheduleId g_nextId = 1;
std::unordered_map<ScheduleId, QPointer<QTimer>> g_realTimers;

QElapsedTimer &wallClock()
{
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer;
}

} // namespace

uint32_t GetTickCount()
{
    if (g_driven)
        return g_driven->now();
    // The 64-bit elapsed time is cut to 32 bits, so it wraps like the system counter.
    return static_cast<uint32_t>(wallClock().elapsed());
}

uint32_t GetTickCount10us()
{
    // Driven time moves in whole milliseconds, so one driven tick is 100 units of 10 µs.
    if (g_driven)
        return g_driven->now() * 100u;
    return static_cast<uint32_t>(wallClock().nsecsElapsed() / 10000);
}

bool ClockIsDriven()
{
    return g_driven != nullptr;
}

ScheduleId ScheduleAfter(uint32_t ms, QObject *context, std::function<void()> fn)
{
    const ScheduleId id = g_nextId++;
    // The entry is filed at the absolute time m_now + ms, and entries due at the same time fire in
    // the order they were scheduled. hasContext keeps a null context apart from a deleted one.
    if (g_driven) {
        g_driven->m_due.emplace(g_driven->m_now + ms,
                                DrivenClock::Entry{id, context, context != nullptr, std::move(fn)});
        return id;
    }
    auto *timer = new QTimer(context ? context : QCoreApplication::instance());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    // The map entry is removed before fn runs, so fn may schedule new work or cancel without
    // meeting its own id.
    QObject::connect(timer, &QTimer::timeout, timer, [id, timer, fn = std::move(fn)] {
        g_realTimers.erase(id);
        timer->deleteLater();
        fn();
    });
    g_realTimers.emplace(id, timer);
    timer->start(static_cast<int>(ms));
    return id;
}

void CancelScheduled(ScheduleId id)
{
    if (g_driven) {
        for (auto it = g_driven->m_due.begin(); it != g_driven->m_due.end(); ++it)
            if (it->second.id == id) {
                g_driven->m_due.erase(it);
                return;
            }
        return;
    }
    if (auto it = g_realTimers.find(id); it != g_realTimers.end()) {
        if (it->second) {
            it->second->stop();
            it->second->deleteLater();
        }
        g_realTimers.erase(it);
    }
}

void IdleUntil(uint32_t deadline)
{
    if (g_driven) {
        g_driven->idleUntil(deadline);
        return;
    }
    const auto remaining = static_cast<int32_t>(deadline - GetTickCount());
    QEventLoop loop;
    QTimer::singleShot(std::max(remaining, 1), Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

void ShowPainted(QWidget *window)
{
    window->show();
    QElapsedTimer wall;
    wall.start();
    while (window->windowHandle() && !window->windowHandle()->isExposed() && wall.elapsed() < 500) {
        QEventLoop loop;
        QTimer::singleShot(10, &loop, &QEventLoop::quit);
        loop.exec();
    }
    window->repaint();
}

void Delay(uint32_t ms)
{
    // Example: start 1000, ms 50. The condition holds only from 1051, and each pass idles towards
    // 1051.
    const uint32_t start = GetTickCount();
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (static_cast<uint32_t>(GetTickCount() - start) > ms)
            return;
        IdleUntil(start + ms + 1);
    }
}

void WaitMilliseconds(int32_t ms)
{
    // Example: now 1000, ms 50. This returns at 1050, one tick sooner than Delay. A negative ms
    // returns after one pass.
    const uint32_t deadline = GetTickCount() + static_cast<uint32_t>(ms);
    do {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (QCoreApplication::closingDown() || static_cast<int32_t>(GetTickCount() - deadline) >= 0)
            return;
        IdleUntil(deadline);
    } while (true);
}

TickTimer::TickTimer(QObject *parent) : QObject(parent) {}

TickTimer::~TickTimer()
{
    if (m_pending)
        CancelScheduled(m_pending);
}

void TickTimer::setInterval(uint32_t ms)
{
    m_interval = ms;
    if (m_enabled)
        arm();
}

void TickTimer::setEnabled(bool on)
{
    m_enabled = on;
    if (on) {
        arm();
    } else if (m_pending) {
        CancelScheduled(m_pending);
        m_pending = 0;
    }
}

// Only one callback is ever pending, because the old one is cancelled first. An interval of 0
// counts as 1 ms, so the timer cannot refire without time moving.
void TickTimer::arm()
{
    if (m_pending)
        CancelScheduled(m_pending);
    m_pending = ScheduleAfter(std::max<uint32_t>(m_interval, 1), this, [this] {
        // The next period is armed before the signal, so a slot that disables the timer or changes
        // its interval cancels the new schedule.
        m_pending = 0;
        arm();
        emit timeout();
    });
}

DrivenClock::DrivenClock(uint32_t start) : m_now(start)
{
    Q_ASSERT(!g_driven);
    g_driven = this;
}

DrivenClock::~DrivenClock()
{
    g_driven = nullptr;
}

// Fires the earliest entry due by limit. An overdue entry fires at the current time, because time
// never moves back. The entry leaves the map before fn runs, so fn may schedule or wait. An entry
// whose given context has been deleted is dropped but still counts as fired.
bool DrivenClock::fireNextDueBy(std::uint64_t limit)
{
    auto it = m_due.begin();
    if (it == m_due.end() || it->first > limit)
        return false;
    m_now = std::max(m_now, it->first);
    Entry entry = std::move(it->second);
    m_due.erase(it);
    if (!entry.hasContext || entry.context)
        entry.fn();
    return true;
}

// Example: now 1000, entries at 1010 and 1030, advance(20). The entry at 1010 fires and its events
// are handled, the loop stops before 1030, and the clock ends at 1020.
void DrivenClock::advance(uint32_t ms)
{
    const std::uint64_t target = m_now + ms;
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    while (fireNextDueBy(target))
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    // A wait inside a handler may already have moved time past the target.
    m_now = std::max(m_now, target);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void DrivenClock::settle()
{
    advance(0);
}

void DrivenClock::idleUntil(uint32_t deadline)
{
    // Messages posted by the handlers that just ran are delivered before time moves on.
    QCoreApplication::sendPostedEvents();
    // Distance to the deadline on the wrapping counter; a deadline already passed moves time by 1.
    auto distance = static_cast<int64_t>(static_cast<int32_t>(deadline - now()));
    // Example: now 1000, deadline 1050, an entry due at 1030. Only that entry fires and time stops
    // at 1030, so the caller handles its events before idling again.
    const std::uint64_t target = m_now + static_cast<std::uint64_t>(std::max<int64_t>(distance, 1));
    if (!fireNextDueBy(target))
        m_now = target;
}

} // namespace platform
