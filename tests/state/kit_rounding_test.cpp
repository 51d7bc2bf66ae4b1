/*
 * Checks kit's Round, TryRound, Trunc and RoundClamped. Round sends exact halves to the even
 * integer, and Trunc cuts toward zero. TryRound refuses values that have no int64_t result, while
 * Round and Trunc saturate them.
 */
#include "state/kit/rounding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace kit_rounding_test {

using namespace kit;

// 4503599627370497 is 2^52+1, where doubles hold only whole numbers, so all three must return it
// unchanged.
TEST(KitRounding, RoundsHalvesToEvenAndTruncatesTowardZero)
{
    struct Case {
        double x;
        int64_t round;
        int64_t trunc;
    };
    const Case cases[] = {
        {12.5, 12, 12},   {13.5, 14, 13},   {-2.5, -2, -2},  {-3.5, -4, -3},
        {0.5, 0, 0},      {-0.5, 0, 0},     {1.5, 2, 1},     {2.4999999, 2, 2},
        {2.5000001, 3, 2}, {-7.9, -8, -7},  {0.0, 0, 0},     {4503599627370497.0, 4503599627370497, 4503599627370497},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(Round(c.x), c.round) << c.x;
        EXPECT_EQ(TryRound(c.x), std::optional<int64_t>(c.round)) << c.x;
        EXPECT_EQ(Trunc(c.x), c.trunc) << c.x;
    }
}

// 9223372036854775808.0 is 2^63, one past int64_t max, so TryRound refuses it while -2^63 is
// exactly min. NaN gives 0, and RoundClamped gives its low bound for NaN.
TEST(KitRounding, NeverTurnsNaNOrInfinityIntoAnInteger)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    constexpr int64_t max = std::numeric_limits<int64_t>::max();
    constexpr int64_t min = std::numeric_limits<int64_t>::min();
    for (const double x : {std::nan(""), inf, -inf, 1e19, -1e19, 9223372036854775808.0})
        EXPECT_FALSE(TryRound(x).has_value()) << x;
    EXPECT_EQ(TryRound(-9223372036854775808.0), std::optional<int64_t>(min));

    EXPECT_EQ(Round(std::nan("")), 0);
    EXPECT_EQ(Trunc(std::nan("")), 0);
    EXPECT_EQ(Round(inf), max);
    EXPECT_EQ(Round(-1e300), min);
    EXPECT_EQ(Trunc(1e300), max);
    EXPECT_EQ(Trunc(-inf), min);

    EXPECT_EQ(RoundClamped(std::nan(""), 5, 10), 5);
    EXPECT_EQ(RoundClamped(7.5, 5, 10), 8);
    EXPECT_EQ(RoundClamped(inf, 5, 10), 10);
    EXPECT_EQ(RoundClamped(-1e30, 5, 10), 5);
}

} // namespace kit_rounding_test
