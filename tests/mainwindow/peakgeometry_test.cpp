#include "mainwindow/chart/peakgeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace peakgeometry_test {

using mainwindow::Climb;
using mainwindow::HalfMaximumEdges;
using mainwindow::StartInterval;

TEST(PeakGeometry, StartIntervalOnAPlainAndAnInvertedAxisReadsOnlyVisiblePoints)
{
    struct Case {
        std::vector<int> pos;  // screen x of every point of the curve
        int first, last;
        bool inverted;
        int x, start;
    };
    const std::vector<int> rising{10, 20, 30, 40, 50};
    const std::vector<int> falling{50, 40, 30, 20, 10};
    const std::vector<int> columns{10, 20, 20, 20, 30, 40};  // several points on one screen column
    const Case cases[] = {
        // left of the first point, on it, between points, on a point, at and past the one
        // before the last
        {rising, 0, 4, false, 5, 0},   {rising, 0, 4, false, 10, 0},  {rising, 0, 4, false, 15, 0},
        {rising, 0, 4, false, 20, 0},  {rising, 0, 4, false, 25, 1},  {rising, 0, 4, false, 39, 2},
        {rising, 0, 4, false, 40, 3},  {rising, 0, 4, false, 47, 3},  {rising, 0, 4, false, 99, 3},
        // the same mirrored
        {falling, 0, 4, true, 55, 0},  {falling, 0, 4, true, 50, 0},  {falling, 0, 4, true, 40, 0},
        {falling, 0, 4, true, 35, 1},  {falling, 0, 4, true, 21, 2},  {falling, 0, 4, true, 20, 3},
        {falling, 0, 4, true, 1, 3},
        // the first interval that holds x when points share a column
        {columns, 0, 5, false, 15, 0}, {columns, 0, 5, false, 20, 0}, {columns, 0, 5, false, 25, 3},
        {columns, 0, 5, false, 30, 4},
        // only the visible points 1 .. 3 count; two visible points give one interval
        {rising, 1, 3, false, 5, 1},   {rising, 1, 3, false, 25, 1},  {rising, 1, 3, false, 35, 2},
        {rising, 2, 3, false, 5, 2},   {rising, 2, 3, false, 45, 2},  {falling, 1, 3, true, 45, 1},
        {falling, 1, 3, true, 25, 2},
    };
    for (const Case &c : cases) {
        int lowest = 1000, highest = -1;
        const auto pos = [&](int i) {
            lowest = std::min(lowest, i);
            highest = std::max(highest, i);
            return c.pos.at(static_cast<std::size_t>(i));
        };
        EXPECT_EQ(StartInterval(c.x, c.first, c.last, pos, c.inverted), c.start)
            << "x " << c.x << " points " << c.first << ".." << c.last << (c.inverted ? " inverted" : "");
        EXPECT_GE(lowest, c.first);
        EXPECT_LE(highest, c.last);
    }
}

TEST(PeakGeometry, ClimbReachesTheNearestPeakOrValleyWithinTheVisiblePoints)
{
    struct Case {
        std::vector<double> y;
        int first, last, from;
        bool valley;
        int reached;
    };
    const std::vector<double> hills{1, 3, 5, 4, 4, 6, 2};
    const Case cases[] = {
        {hills, 0, 6, 0, false, 2},   // up to the right
        {hills, 0, 6, 2, false, 2},   // already on a peak
        {hills, 0, 6, 4, false, 5},
        {hills, 0, 6, 3, false, 3},   // equal neighbours end the climb
        {hills, 0, 6, 2, true, 3},    // down to the right, ended by the equal neighbour
        {hills, 0, 6, 1, true, 0},    // down to the left as far as the first point
        {hills, 0, 6, 5, true, 6},    // down to the right as far as the last point
        {{10, 5, 4, 3, 1}, 1, 4, 2, false, 1},  // never past the first visible point
        {{1, 2, 3, 4, 10}, 0, 3, 1, false, 3},  // nor past the last
        {{9, 1, 5, 7, 2}, 0, 4, 1, true, 1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(Climb(c.y, c.from, c.first, c.last, c.valley), c.reached)
            << "from " << c.from << (c.valley ? " valley" : " peak");
}

TEST(PeakGeometry, HalfMaximumEdgesAreInterpolatedBetweenPoints)
{
    struct Case {
        std::vector<double> x, y;
        int peak, first, last;
        double left, right;
        bool valid;
        float width;
    };
    const std::vector<double> nm{500, 501, 502, 503, 504, 505, 506, 507, 508, 509, 510};
    const Case cases[] = {
        // a triangle 10 high at 505 with a base of 10 nm: half height 5 nm wide
        {nm, {0, 2, 4, 6, 8, 10, 8, 6, 4, 2, 0}, 5, 0, 10, 502.5, 507.5, true, 5.0f},
        // uneven sides: 601 - 0.5 x 4/8 and 602 - 0.5 x 2/7
        {{600, 600.5, 601, 601.5, 602, 602.5}, {0, 1, 9, 10, 3, 0}, 3, 0, 5, 600.75, 602 - 1.0 / 7, true,
         static_cast<float>(602 - 1.0 / 7 - 600.75)},
        // two values within 0.001 of each other around half the peak: their middle
        {{0, 1, 2, 3, 4}, {0, 5.0, 5.0008, 10, 0}, 3, 0, 4, 1.5, 3.5, true, 2.0f},
        // the right side stays above half the peak up to the last visible point, which ends it
        {{0, 1, 2, 3, 4}, {0, 4, 10, 8, 7}, 2, 0, 4, 2 - 5.0 / 6, 4, false, 0.0f},
        // the peak on the first visible point: the left side ends there
        {{0, 1, 2, 3}, {0, 10, 6, 2}, 1, 1, 3, 1, 2.25, false, 0.0f},
    };
    for (const Case &c : cases) {
        const mainwindow::HalfMaximum edges =
            HalfMaximumEdges(c.x, c.y, c.peak, static_cast<float>(c.y[static_cast<std::size_t>(c.peak)]), c.first, c.last);
        EXPECT_FLOAT_EQ(edges.left, static_cast<float>(c.left)) << "peak at " << c.x[static_cast<std::size_t>(c.peak)];
        EXPECT_DOUBLE_EQ(edges.right, c.right);
        EXPECT_EQ(edges.valid, c.valid);
        EXPECT_FLOAT_EQ(edges.width(), c.width);
    }
}

} // namespace peakgeometry_test
