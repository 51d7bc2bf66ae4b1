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
    // 200 to 1100 nm by 0.001 nm, each sum rounded to four bytes. These lie 2^-16 nm apart below
    // 256 nm, 2^-15 below 512, 2^-14 below 1024 and 2^-13 above, so a step is 66, 33, 16 and 8
    // spacings (0.001 nm is 65.54, 32.77, 16.38 and 8.19 of them). 200 + 66 k stays below 256
    // for k = 0..55606; the sum past it is 256 + 22.77 spacings, rounded to 23; 23 + 33 m stays
    // below 512 for m = 0..254199; past it 512 + 7 (7.38); 7 + 16 n below 1024 for n = 0..524287;
    // past it 1024 + 4 (3.69); 4 + 8 q first lies above 1099.999 nm (622583.8 spacings above
    // 1024) at q = 77823. 55607 + 254200 + 524288 + 77824 points.
    ASSERT_EQ(files::EquidistantGridFault(200, 1100, 0.001), QString());
    const std::vector<float> points = files::EquidistantGridPoints(files::CheckedEquidistantGrid(200, 1100, 0.001));
    EXPECT_EQ(points.size(), 911919u);
    EXPECT_EQ(points.back(), 1024 + 622588 / 8192.0f);
    // 20,000,001 points by 1 nm, where four-byte floats lie 1 nm apart; 1,800,001 by 0.0005 nm.
    for (const auto &[start, stop, interval] : {std::tuple{-1e7, 1e7, 1.0}, std::tuple{200.0, 1100.0, 0.0005}})
        EXPECT_TRUE(files::EquidistantGridFault(start, stop, interval).contains(QLatin1String("more than 1000000 points")))
            << start << " " << interval;
}

} // namespace textexport_test
