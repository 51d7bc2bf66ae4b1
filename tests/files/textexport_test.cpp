#include "files/textexport.h"

#include <gtest/gtest.h>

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

} // namespace textexport_test
