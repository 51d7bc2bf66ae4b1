#include "platform/chart/chart.h"
#include "platform/polyfit.h"

#include <gtest/gtest.h>

#include <vector>

namespace chartcurvefit_test {

using namespace platform;

TEST(ChartCurveFit, FitsTheSourceOnlyWhileShownWithItsDegree)
{
    Chart chart;
    chart.resize(400, 300);
    ChartSeries &source = chart.addSeries(SeriesKind::FastLine);
    ChartSeries &fit = chart.addSeries(SeriesKind::FastLine);
    fit.setVisible(false);
    fit.setCurveFit(&source, 4);

    // A cubic through 101 points: a quartic fit is the cubic itself.
    const std::vector<double> cubic{3, -0.2, 0.004, -2e-5};
    std::vector<double> x, y;
    for (int i = 0; i <= 100; ++i) {
        x.push_back(i);
        y.push_back(3 - 0.2 * i + 0.004 * i * i - 2e-5 * i * i * i);
    }
    source.setData(x, y);
    chart.toImage();
    EXPECT_EQ(fit.count(), 0) << "fitted while hidden";

    fit.setVisible(true);
    chart.toImage();
    ASSERT_EQ(fit.count(), 101);
    for (int i : {0, 37, 100}) {
        EXPECT_DOUBLE_EQ(fit.x(i), i);
        EXPECT_NEAR(fit.y(i), EvaluatePolynomial(cubic, i), 1e-9) << i;
    }

    // Hidden, it keeps the last fit whatever the source does.
    fit.setVisible(false);
    source.setData(std::vector<double>{-1, 0, 1}, std::vector<double>{1, 0, 1});
    chart.toImage();
    EXPECT_EQ(fit.count(), 101);

    // Shown again: three points cannot fix a quartic, so nothing is drawn.
    fit.setVisible(true);
    chart.toImage();
    EXPECT_EQ(fit.count(), 0);

    // A straight line through (-1, 1), (0, 0), (1, 1): their mean, 2/3.
    fit.setCurveFit(&source, 1);
    chart.toImage();
    ASSERT_EQ(fit.count(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(fit.y(i), 2.0 / 3.0, 1e-12);
}

} // namespace chartcurvefit_test
