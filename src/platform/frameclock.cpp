#include "platform/frameclock.h"

namespace platform {

FrameClock &FrameClock::instance()
{
    static FrameClock clock;
    return clock;
}

FrameClock::FrameClock()
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &FrameClock::frame);
}

void FrameClock::request(QObject *owner, std::function<void()> work)
{
    m_pending.insert(owner, Request{owner, std::move(work)});
    if (m_timer.isActive())
        return;
    const qint64 elapsed = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : FrameMs;
    m_timer.start(static_cast<int>(std::max<qint64>(0, FrameMs - elapsed)));
}

void FrameClock::frame()
{
    m_sinceFrame.start();
    ++m_frames;
    // Work done now may ask for the next frame.
    const QHash<const QObject *, Request> due = std::exchange(m_pending, {});
    for (const Request &r : due)
        if (r.owner && r.work)
            r.work();
}

} // namespace platform
