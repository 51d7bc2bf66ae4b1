#include "settle.h"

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
    while (chart && chart->replotPending() && waited.elapsed() < 500)
        QTest::qWait(2);
}

} // namespace testsupport
