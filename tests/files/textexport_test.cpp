#include "files/textexport.h"

#include <gtest/gtest.h>

#include <tuple>

namespace textexport_test {

TEST(EquidistantGrid, IntervalsThatJustMoveTheGridAreAcceptedAndTheWalkEnds)
{
    struct Grid {
        double start, stop, interval;
        std::size_t points;  // 0: only that the walk ends above the limit
    };
    // Four-byte floats near 1100 nm lie 0.0001220703125 nm apart.
    const Grid accepted[] = {{1099.99, 1100, 0.000123, 0}, {-10, 10, 1, 21}, {1100, 1100, 0.000123, 1}};
    for (const Grid &c : accepted) {
        SCOPED_TRACE(c.start);
        ASSERT_EQ(files::EquidistantGridFault(c.start, c.stop, c.interval), QString());
        const std::vector<float> points = files::EquidistantGridPoints(files::CheckedEquidistantGrid(c.start, c.stop, c.interval));
        if (c.points) {
            EXPECT_EQ(points.size(), c.points);
        }
        EXPECT_GT(points.back(), c.stop - 0.001);
        if (points.size() > 1) {
            EXPECT_LE(points[points.size() - 2], c.stop - 0.001);
        }
    }
    EXPECT_TRUE(files::EquidistantGridFault(1099.99, 1100, 0.00012).contains(QLatin1String("too small")));
}

TEST(EquidistantGrid, AtMostAMillionPoints)
{
    // 200 to 1100 nm by 0.001 nm: 900,001 points by the interval, a few percent more where the
    // four-byte steps round down (near 1100 nm 0.001 nm is 8 steps of 0.000122 nm, 0.000977 nm).
    ASSERT_EQ(files::EquidistantGridFault(200, 1100, 0.001), QString());
    const std::size_t points = files::EquidistantGridPoints(files::CheckedEquidistantGrid(200, 1100, 0.001)).size();
    EXPECT_GT(points, 900000u);
    EXPECT_LE(points, 1000000u);
    // 20,000,001 points by 1 nm, where four-byte floats lie 1 nm apart; 1,800,001 by 0.0005 nm.
    for (const auto &[start, stop, interval] : {std::tuple{-1e7, 1e7, 1.0}, std::tuple{200.0, 1100.0, 0.0005}})
        EXPECT_TRUE(files::EquidistantGridFault(start, stop, interval).contains(QLatin1String("more than 1000000 points")))
            << start << " " << interval;
}

} // namespace textexport_test
