/*
 * Both waits run pending events first, then poll for at most 500 ms, so a repaint or frame that
 * never comes ends the wait instead of hanging the test.
 */
#include "settle.h"

#include "platform/frameclock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>

namespace testsupport {

void Settle(const platform::Chart *chart)
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QElapsedTimer waited;
    waited.start();
    // A null chart skips the wait: only events run.
    while (chart && chart->replotPending() && waited.elapsed() < 500)
        QTest::qWait(2);
}

void SettleFrames()
{
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
    QElapsedTimer waited;
    waited.start();
    // The frames asked for pass, and the paints they queued run.
    while (!platform::FrameClock::instance().idle() && waited.elapsed() < 500)
        QTest::qWait(1);
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();
}

} // namespace testsupport
