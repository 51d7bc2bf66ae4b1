/*
 * Merges screen work into frames with one single-shot timer. request keeps one work per owner and
 * starts the timer so that it fires no sooner than FrameMs after the last frame. frame then runs
 * the gathered work once each and restarts the frame interval.
 */
#include "platform/frameclock.h"

#include <algorithm>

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

bool FrameClock::pending(const QObject *owner) const
{
    return std::any_of(m_pending.begin(), m_pending.end(), [owner](const Request &r) { return r.owner == owner; });
}

void FrameClock::cancel(const QObject *owner)
{
    std::erase_if(m_pending, [owner](const Request &r) { return r.owner == owner; });
}

void FrameClock::request(QObject *owner, std::function<void()> work)
{
    const auto it = std::find_if(m_pending.begin(), m_pending.end(), [owner](const Request &r) { return r.owner == owner; });
    if (it != m_pending.end())
        it->work = std::move(work);
    else
        m_pending.push_back(Request{owner, std::move(work)});
    if (m_timer.isActive())
        return;
    // Before any frame, elapsed counts as FrameMs, so the first request fires at once; 10 ms after
    // a frame, the timer waits 6 ms.
    const qint64 elapsed = m_sinceFrame.isValid() ? m_sinceFrame.elapsed() : FrameMs;
    m_timer.start(static_cast<int>(std::max<qint64>(0, FrameMs - elapsed)));
}

void FrameClock::frame()
{
    m_sinceFrame.start();
    ++m_frames;
    // Work done now may ask for the next frame.
    std::swap(m_running, m_pending);
    for (const Request &r : m_running)
        if (r.owner && r.work)
            r.work();
    m_running.clear();
}

} // namespace platform
