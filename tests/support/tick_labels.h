#pragma once
// The bottom axis's tick labels stand apart: between each two neighbours at least two digits'
// room once their half widths are taken off.
#include "platform/chart/chart.h"

#include <QFontMetrics>
#include <gtest/gtest.h>

namespace testsupport {

inline void ExpectTickLabelsApart(const platform::Chart &chart, qsizetype leastTicks = 2)
{
    const platform::ChartAxis &x = chart.bottomAxis();
    const QList<double> ticks = x.tickValues();
    const QStringList labels = x.tickLabels();
    ASSERT_GE(ticks.size(), leastTicks);
    ASSERT_EQ(labels.size(), ticks.size());
    const QFontMetrics metrics(chart.font());
    for (qsizetype i = 1; i < ticks.size(); ++i) {
        const double halves = (metrics.horizontalAdvance(labels[i - 1]) + metrics.horizontalAdvance(labels[i])) / 2.0;
        EXPECT_GE(x.calcPositionF(ticks[i]) - x.calcPositionF(ticks[i - 1]) - halves, metrics.horizontalAdvance("00"))
            << labels[i - 1].toStdString() << " and " << labels[i].toStdString();
    }
}

} // namespace testsupport
