#pragma once
// The program's millisecond tick clock and everything that waits on it. The real clock follows
// wall time; tests install a DrivenClock, so that waits of seconds cost no real time: whenever a
// wait has nothing left to handle, the driven clock jumps to the next scheduled callback or to the
// wait's deadline.
#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>
#include <map>

class QWidget;

namespace platform {

// Milliseconds, 32 bits, wrapping like the system tick counter.
uint32_t GetTickCount();
// The same clock in units of 10 microseconds (a device's scan time stamp).
uint32_t GetTickCount10us();
// Whether a test drives the clock (time moves only when it is moved).
bool ClockIsDriven();

using ScheduleId = std::uint64_t;

// Runs fn once, ms milliseconds from now on the tick clock, unless context is gone or the
// callback was cancelled.
ScheduleId ScheduleAfter(uint32_t ms, QObject *context, std::function<void()> fn);
void CancelScheduled(ScheduleId id);

// Lets time pass towards deadline while nothing else is to be done.
void IdleUntil(uint32_t deadline);

// Shows a window and paints it at once (waiting at most half a second of wall time for the window
// system to put it on screen), so that a wait that follows starts with the window painted.
void ShowPainted(QWidget *window);

// Pumps messages until more than ms milliseconds have passed (at least one pass).
void Delay(uint32_t ms);
// Pumps messages until ms milliseconds have passed or the application is closing.
void WaitMilliseconds(int32_t ms);

// A repeating timer on the tick clock (the form timers of the program).
class TickTimer : public QObject {
    Q_OBJECT
public:
    explicit TickTimer(QObject *parent = nullptr);
    ~TickTimer() override;
    void setInterval(uint32_t ms);
    uint32_t interval() const { return m_interval; }
    void setEnabled(bool on);
    bool isEnabled() const { return m_enabled; }
signals:
    void timeout();

private:
    void arm();
    uint32_t m_interval = 1000;
    bool m_enabled = false;
    ScheduleId m_pending = 0;
};

// Test clock: installed for its lifetime; time moves only when a test or a wait moves it.
class DrivenClock {
public:
    explicit DrivenClock(uint32_t start = 100000);
    ~DrivenClock();
    DrivenClock(const DrivenClock &) = delete;
    DrivenClock &operator=(const DrivenClock &) = delete;

    uint32_t now() const { return static_cast<uint32_t>(m_now); }
    // Moves time forward by ms, firing due callbacks in order and handling the events they post.
    void advance(uint32_t ms);
    // Fires the callbacks due now and handles pending events, without moving time.
    void settle();
    std::size_t pendingCallbacks() const { return m_due.size(); }

private:
    friend uint32_t GetTickCount();
    friend ScheduleId ScheduleAfter(uint32_t, QObject *, std::function<void()>);
    friend void CancelScheduled(ScheduleId);
    friend void IdleUntil(uint32_t);

    struct Entry {
        ScheduleId id;
        QPointer<QObject> context;
        bool hasContext;
        std::function<void()> fn;
    };
    bool fireNextDueBy(std::uint64_t limit);
    void idleUntil(uint32_t deadline);

    std::uint64_t m_now;
    std::multimap<std::uint64_t, Entry> m_due;
};

} // namespace platform
