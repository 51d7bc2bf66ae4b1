/*
 * Checks FitPolynomial against fits worked by hand, against quartics over 3648 points generated
 * with EvaluatePolynomial, and against inputs that cannot fix the coefficients. The result, a
 * PolynomialFit, carries an ok flag, coefficients lowest power first, fitted values per point and
 * a standard deviation. Each case calls FitPolynomial once on fresh x and y vectors and compares
 * every output. A refused input must clear ok and also leave both result vectors empty.
 */
#include "platform/polyfit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace polyfit_test {

using platform::EvaluatePolynomial;
using platform::FitPolynomial;

// One fit worked by hand, coefficients lowest power first: {1, -3, 2} is 1 - 3x + 2x², which gives
// 1, 0, 3 at x = 0, 1, 2.
struct HandCase {
    const char *name;
    std::vector<double> x, y;
    int degree;
    std::vector<double> coefficients, fitted;
    double standardDeviation;
};

TEST(PolynomialFit, SolvesCasesWorkedByHand)
{
    // For the line, the intercept is mean y minus slope times mean x: 2.75 - 1.1 × 1.5 = 1.1. For
    // the mean, squares 4 + 0 + 4 over 3 - 1 degrees of freedom give 4, whose root is 2.
    const HandCase cases[] = {
        // Straight line: slope Sxy / Sxx = 5.5 / 5, residuals -0.1, 0.8, -1.3, 0.6 over 2 degrees
        // of freedom.
        {"line", {0, 1, 2, 3}, {1, 3, 2, 5}, 1, {1.1, 1.1}, {1.1, 2.2, 3.3, 4.4}, std::sqrt(2.7 / 2)},
        // As many points as coefficients: the parabola through them, nothing left over.
        {"through three points", {0, 1, 2}, {1, 0, 3}, 2, {1, -3, 2}, {1, 0, 3}, 0},
        // Degree 0: the mean; deviations -2, 0, 2.
        {"mean", {5, 6, 7}, {2, 4, 6}, 0, {4}, {4, 4, 4}, 2},
    };
    for (const HandCase &c : cases) {
        SCOPED_TRACE(c.name);
        const platform::PolynomialFit fit = FitPolynomial(c.x, c.y, c.degree);
        ASSERT_TRUE(fit.ok);
        // Sizes are asserted before the loops index both vectors, so a short result fails the case
        // instead of reading past its end.
        ASSERT_EQ(fit.coefficients.size(), c.coefficients.size());
        for (std::size_t i = 0; i < c.coefficients.size(); ++i)
            EXPECT_NEAR(fit.coefficients[i], c.coefficients[i], 1e-12) << i;
        ASSERT_EQ(fit.fitted.size(), c.fitted.size());
        for (std::size_t i = 0; i < c.fitted.size(); ++i)
            EXPECT_NEAR(fit.fitted[i], c.fitted[i], 1e-12) << i;
        EXPECT_NEAR(fit.standardDeviation, c.standardDeviation, 1e-12);
    }
}

TEST(PolynomialFit, RecoversQuarticsOverWideRanges)
{
    // A wavelength scale over 3648 pixels, and a curve over wavelengths.
    struct Wide {
        double first, step;
        std::vector<double> coefficients;
    } const wides[] = {
        {0, 1, {178.5, 0.2512, -1.3e-5, 2.1e-9, -1.7e-13}},
        {300, 0.22, {-120, 0.9, -1.2e-3, 8e-7, -2e-10}},
    };
    for (const Wide &w : wides) {
        std::vector<double> x, y;
        // x runs from first to first + 3647 × step: 0 to 3647 like pixel numbers, or 300 to
        // 1102.34 like wavelengths.
        for (int p = 0; p < 3648; ++p) {
            x.push_back(w.first + w.step * p);
            y.push_back(EvaluatePolynomial(w.coefficients, x.back()));
        }
        const platform::PolynomialFit fit = FitPolynomial(x, y, 4);
        ASSERT_TRUE(fit.ok);
        for (std::size_t i = 0; i < 5; ++i)
            EXPECT_NEAR(fit.coefficients[i], w.coefficients[i], 1e-7 * std::abs(w.coefficients[i])) << i;
        EXPECT_LT(fit.standardDeviation, 1e-9);
        EXPECT_NEAR(fit.fitted[1000], y[1000], 1e-9);
    }
}

TEST(PolynomialFit, RefusesPointsThatCannotFixTheCoefficients)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Refused {
        const char *name;
        std::vector<double> x, y;
        int degree;
    } const cases[] = {
        {"fewer points than coefficients", {1, 2, 3}, {1, 2, 3}, 3},
        {"one x value for a line", {2, 2, 2}, {1, 2, 3}, 1},
        {"two x values for a parabola", {1, 3, 1, 3}, {1, 2, 3, 4}, 2},
        {"a value that is no number", {1, 2, 3}, {1, nan, 3}, 1},
        {"unequal lengths", {1, 2, 3}, {1, 2}, 1},
        {"negative degree", {1, 2}, {1, 2}, -1},
    };
    for (const Refused &c : cases) {
        SCOPED_TRACE(c.name);
        const platform::PolynomialFit fit = FitPolynomial(c.x, c.y, c.degree);
        EXPECT_FALSE(fit.ok);
        EXPECT_TRUE(fit.coefficients.empty());
        EXPECT_TRUE(fit.fitted.empty());
    }
}

} // namespace polyfit_test
