#pragma once
// The display's frame clock. Work that only shows on screen (a chart repaint, a status bar's
// paint, the cursor texts) asks for the next frame and runs once then, however often it asked:
// frames are at least FrameMs apart, so the screen keeps its rate whatever the scans do.
#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <functional>
#include <vector>

namespace platform {

class FrameClock : public QObject {
public:
    static constexpr int FrameMs = 16;

    static FrameClock &instance();

    // Runs work at the next frame, once for all requests of the same owner until then (the last
    // work given is the one that runs). Nothing runs for an owner that is gone by then.
    void request(QObject *owner, std::function<void()> work);
    bool pending(const QObject *owner) const;
    // The owner's work is not run at the next frame (it was done before it).
    void cancel(const QObject *owner);
    bool idle() const { return m_pending.empty(); }

    int frames() const { return m_frames; }

private:
    FrameClock();
    void frame();

    struct Request {
        QPointer<QObject> owner;
        std::function<void()> work;
    };
    // A handful of owners (the chart, the status bars, the cursor texts): kept in order of their
    // first request, in storage kept from frame to frame.
    std::vector<Request> m_pending;
    std::vector<Request> m_running;
    QTimer m_timer;
    QElapsedTimer m_sinceFrame;
    int m_frames = 0;
};

} // namespace platform
