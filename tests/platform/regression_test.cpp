/*
 * Checks calculateregression, which fits m polynomial coefficients to n points and writes its
 * results into the arguments it is given: six coefficient slots, fitted values, residuals,
 * standard deviation, sum of squares and an error byte. Outputs first fills each of these with a
 * marker, so a test can tell written slots from untouched ones, and regress passes them all in one
 * call. The cases cover exact polynomials of the sizes its callers use, a line worked by hand,
 * refused inputs and a fit with no degree of freedom left.
 */
#include "platform/regression.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace regression_test {

using platform::calculateregression;

// The outputs of one call, marked so that an output left alone shows.
struct Outputs {
    // A fit writes only its n entries, so with 61 slots entry n still holds -7 even after the
    // largest fit of 60 points.
    explicit Outputs(int points = 61)  // one more than the most points, to see it left alone
        : fitted(static_cast<std::size_t>(points), -7), residuals(static_cast<std::size_t>(points), -7)
    {
        coefficients.fill(-7);
    }
    std::array<long double, 6> coefficients{};
    std::vector<long double> fitted;
    std::vector<long double> residuals;
    long double deviation = -7;
    long double squares = -7;
    // 9 is neither 0 nor 1, so either result shows that the call wrote the byte.
    uint8_t error = 9;
};

void regress(int n, int m, const std::vector<long double> &x, const std::vector<long double> &y, Outputs &out)
{
    calculateregression(n, m, x, y, out.coefficients, out.fitted, out.residuals, out.deviation, out.squares, out.error);
}

TEST(CalculateRegression, RecoversExactPolynomialsForBothCallers)
{
    // Calibration lines (2 or 3 coefficients, up to 30 points) and wavelength polynomials
    // (3 to 5 coefficients over pixel numbers, up to 60 points). Tolerance: 1e-9 of the
    // largest value, well within what a QR fit in doubles keeps.
    struct Case {
        int n;
        std::vector<long double> coefficients;
        double xScale;
    };
    const Case cases[] = {
        {2, {1.5L, -2.25L}, 0.05},
        {30, {0.125L, 480.5L}, 0.04},
        {3, {3, -1, 0.5L}, 0.1},
        {30, {-2, 310, -25}, 0.05},
        {60, {199.875L, 0.3125L, -1.5e-5L}, 60},
        {60, {350, 0.25L, 2e-6L, -4e-10L}, 60},
        {60, {180, 0.5L, -3e-5L, 4e-9L, -2e-13L}, 60},
    };
    for (const Case &c : cases) {
        const int m = static_cast<int>(c.coefficients.size());
        std::vector<long double> x(static_cast<std::size_t>(c.n)), y(static_cast<std::size_t>(c.n));
        long double largest = 0;
        for (int i = 0; i < c.n; ++i) {
            // x runs from 0 to (n - 1) × xScale, for 60 points 0 to 3540 like pixel numbers. y
            // sums each coefficient times the matching power of x, lowest first.
            x[i] = i * c.xScale;
            long double power = 1;
            for (long double k : c.coefficients) {
                y[i] += k * power;
                power *= x[i];
            }
            largest = std::max(largest, std::abs(y[i]));
        }
        Outputs out;
        regress(c.n, m, x, y, out);
        SCOPED_TRACE(testing::Message() << c.n << " points, " << m << " coefficients");
        ASSERT_EQ(out.error, 0);
        for (int j = 0; j < m; ++j) {
            // Each coefficient is compared as its term at x = n × xScale, the end of the range.
            // For 60 points and xScale 60, -2e-13 × 3600^4 is about -33.6, so a tiny high-power
            // coefficient is held to the same tolerance as the values it produces.
            const long double scale = std::pow(static_cast<long double>(c.n * c.xScale), j);
            EXPECT_NEAR(double(out.coefficients[j] * scale), double(c.coefficients[j] * scale), 1e-9 * double(largest));
        }
        for (int j = m; j < 6; ++j)
            EXPECT_EQ(out.coefficients[j], 0) << "past the m coefficients the slots are cleared";
        for (int i = 0; i < c.n; ++i) {
            EXPECT_NEAR(double(out.fitted[i]), double(y[i]), 1e-9 * double(largest));
            EXPECT_NEAR(double(out.residuals[i]), 0, 1e-9 * double(largest));
        }
        EXPECT_EQ(out.fitted[c.n], -7);
        EXPECT_NEAR(double(out.deviation), 0, 1e-9 * double(largest));
    }
}

TEST(CalculateRegression, GivesTheStandardDeviationOverTheDegreesOfFreedomLeft)
{
    // Line through (0, 0), (1, 1), (2, 1), (3, 2): slope Sxy / Sxx = 3 / 5, intercept 1 - 0.6 x 1.5;
    // residuals -0.1, 0.3, -0.3, 0.1: 0.2 over 4 - 2 degrees of freedom.
    Outputs out;
    regress(4, 2, {0, 1, 2, 3}, {0, 1, 1, 2}, out);
    ASSERT_EQ(out.error, 0);
    // The intercept is 1 - 0.6 × 1.5 = 0.1. fitted[2] is 0.1 + 0.6 × 2 = 1.3, and the deviation is
    // the root of 0.2 / 2.
    EXPECT_NEAR(double(out.coefficients[0]), 0.1, 1e-12);
    EXPECT_NEAR(double(out.coefficients[1]), 0.6, 1e-12);
    EXPECT_NEAR(double(out.fitted[2]), 1.3, 1e-12);
    EXPECT_NEAR(double(out.residuals[1]), 0.3, 1e-12);
    EXPECT_NEAR(double(out.squares), 0.2, 1e-12);
    EXPECT_NEAR(double(out.deviation), std::sqrt(0.1), 1e-12);
}

TEST(CalculateRegression, SetsTheErrorByteAndLeavesTheOutputsButAnswersAHugeDeviationWhenNoPolynomialFits)
{
    const long double nan = std::numeric_limits<long double>::quiet_NaN();
    struct Case {
        const char *what;
        int n, m;
        std::vector<long double> x, y;
    };
    const Case cases[] = {
        {"no points", 0, 2, {}, {}},
        {"no coefficients", 3, 0, {0, 1, 2}, {0, 1, 2}},
        {"fewer points than coefficients", 2, 3, {0, 1}, {0, 1}},
        {"all points at one absorbance", 4, 2, {0.5L, 0.5L, 0.5L, 0.5L}, {1, 2, 3, 4}},
        {"two distinct x for a parabola", 4, 3, {0, 1, 0, 1}, {1, 2, 1, 2}},
        {"a value that is not a number", 3, 2, {0, nan, 2}, {0, 1, 2}},
        {"more points than the arrays hold", 5, 2, {0, 1, 2}, {0, 1, 2}},
    };
    for (const Case &c : cases) {
        Outputs out;
        regress(c.n, c.m, c.x, c.y, out);
        SCOPED_TRACE(c.what);
        EXPECT_EQ(out.error, 1);
        // A refused fit sets the byte to 1 but writes neither coefficients nor fitted values,
        // which keep their -7.
        EXPECT_EQ(out.coefficients[0], -7);
        EXPECT_EQ(out.fitted[0], -7);
        EXPECT_GE(out.deviation, 999999) << "a failed trial fit is never the better one";
    }
    // Outputs too short for the coefficients asked for.
    std::array<long double, 2> two{};
    std::vector<long double> fitted(3), residuals(3);
    long double deviation = 0, squares = 0;
    uint8_t error = 0;
    // A coefficient array of two slots cannot hold three coefficients, so the call sets the error
    // byte even though the three points fix a parabola.
    calculateregression(3, 3, std::vector<long double>{0, 1, 2}, std::vector<long double>{0, 1, 4}, two, fitted,
                        residuals, deviation, squares, error);
    EXPECT_EQ(error, 1);
}

TEST(CalculateRegression, FitsAsManyPointsAsCoefficientsWithoutDividingByZero)
{
    // The parabola through (0, 1), (1, 2), (2, 5): 1 + 0 x + 1 x^2, no degree of freedom left.
    Outputs out;
    regress(3, 3, {0, 1, 2}, {1, 2, 5}, out);
    ASSERT_EQ(out.error, 0);
    EXPECT_NEAR(double(out.coefficients[0]), 1, 1e-12);
    EXPECT_NEAR(double(out.coefficients[1]), 0, 1e-12);
    EXPECT_NEAR(double(out.coefficients[2]), 1, 1e-12);
    // With n equal to m the deviation is exactly 0, not a division by n - m = 0.
    EXPECT_EQ(out.deviation, 0);
}

} // namespace regression_test
