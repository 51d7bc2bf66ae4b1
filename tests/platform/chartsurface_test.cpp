/*
 * Tests SurfaceChart's 3D projection, point and colour bookkeeping, drawing and rotate tool, each
 * on the 800 x 500 chart that the fixture sets up before every test. Geometry is checked against
 * frontRect and depthOffset rather than fixed pixels, so the checks hold whatever margins the
 * chart chooses. Drawing tests render with toImage and sample pixels at projected points. Only the
 * rotate test shows a window and waits for it to be exposed.
 */
#include "platform/chart/chartsurface.h"

#include <QPainter>
#include <QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace chartsurface_test {

using namespace platform;

// A chart of 800 x 500 with axes x 0..10, y 0..100, z 0..4.
class SurfaceFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(800, 500);
        chart.setBackgroundColor(Qt::gray);
        chart.bottomAxis().setMinMax(0, 10);
        chart.leftAxis().setMinMax(0, 100);
        chart.depthAxis().setMinMax(0, 4);
    }
    // A grid of x 0..10 and z 0..4 in steps of 1, y = 10 x.
    static std::vector<SurfacePoint> grid()
    {
        // Five rows of eleven points, 55 in all, with z in the outer loop; y runs from 0 to 100
        // along x and is the same in every row.
        std::vector<SurfacePoint> points;
        for (int z = 0; z <= 4; ++z)
            for (int x = 0; x <= 10; ++x)
                points.push_back({double(x), 10.0 * x, double(z)});
        return points;
    }
    static void expectNear(QPointF a, QPointF b, const char *what)
    {
        // The 1e-9 tolerance allows for rounding in the projection but still demands the exact
        // corners.
        EXPECT_NEAR(a.x(), b.x(), 1e-9) << what;
        EXPECT_NEAR(a.y(), b.y(), 1e-9) << what;
    }
    SurfaceChart chart;
};

TEST_F(SurfaceFixture, TheAxisCubeIsSeenObliquelyAtTheDepthPercentage)
{
    const QRectF front = chart.frontRect();
    const QPointF depth = chart.depthOffset();
    // 45 degrees: as far right as up; 45 % of the smaller side of front face and depth together.
    EXPECT_NEAR(depth.x(), -depth.y(), 1e-9);
    // At 45 degrees the offset is (d, -d) with d > 0, so side is the smaller of front.width() + d
    // and front.height() + d, and the offset's length must be 0.45 of that.
    const double side = std::min(front.width() + depth.x(), front.height() - depth.y());
    EXPECT_NEAR(std::hypot(depth.x(), depth.y()), 0.45 * side, 1e-9);

    expectNear(chart.calc3DValue(0, 0, 0), front.bottomLeft(), "lowest corner: front, bottom left");
    expectNear(chart.calc3DValue(10, 100, 0), front.topRight(), "front, top right");
    expectNear(chart.calc3DValue(10, 100, 4), front.topRight() + depth, "back, top right");
    // Depth is linear: z 2 of 0..4 moves a point by half the full offset.
    expectNear(chart.calc3DValue(5, 50, 2), front.center() + depth / 2, "the cube's middle");
    // The silhouette runs clockwise on screen from the front bottom left and skips the two corners
    // that fall inside it, the front top right and the back bottom left.
    EXPECT_EQ(chart.cubeOutline(), QPolygonF({front.bottomLeft(), front.topLeft(), front.topLeft() + depth,
                                              front.topRight() + depth, front.bottomRight() + depth,
                                              front.bottomRight()}));

    chart.bottomAxis().setInverted(true);
    chart.depthAxis().setInverted(true);
    // Inverting x puts x 0 on the right, and inverting z puts z 0 at the back, so the origin moves
    // by the whole depth offset.
    expectNear(chart.calc3DValue(0, 0, 0), front.bottomRight() + depth, "inverted: the lowest corner at the back right");
    chart.depthAxis().setMinMax(3, 3);
    // An axis from 3 to 3 has zero extent, yet fraction still returns a finite value.
    EXPECT_EQ(chart.depthAxis().fraction(3), 0.5) << "an axis of no extent puts everything in its middle";
    chart.leftAxis().setMinMax(100, 0);
    EXPECT_EQ(chart.leftAxis().minimum(), 0) << "ends given the wrong way round";
}

TEST_F(SurfaceFixture, PointsAndColoursAreReadWithoutAScreen)
{
    // 55 grid points plus the appended one make 56.
    chart.series().setPoints(grid());
    chart.series().add(11, 200, 0);
    EXPECT_EQ(chart.series().count(), 56);
    EXPECT_EQ(chart.series().points().back(), (SurfacePoint{11, 200, 0}));
    EXPECT_EQ(chart.series().minY(), 0);
    EXPECT_EQ(chart.series().maxY(), 200);
    EXPECT_EQ(chart.series().colorOf(0), QColor(Qt::red));
    EXPECT_EQ(chart.series().colorOf(200), QColor(Qt::yellow));
    // Colours run linearly from red at minY to yellow at maxY, so 100 of 0..200 gives green 128.
    EXPECT_EQ(chart.series().colorOf(100), QColor(255, 128, 0)) << "half way from red to yellow";
    chart.series().clear();
    EXPECT_EQ(chart.series().count(), 0);
}

TEST_F(SurfaceFixture, TheSurfaceDoesNotDependOnTheOrderOfItsPoints)
{
    std::vector<SurfacePoint> points = grid();
    chart.series().setPoints(points);
    const QImage ordered = chart.toImage();
    // A fixed seed keeps the shuffle, and so the test, reproducible.
    std::shuffle(points.begin(), points.end(), std::mt19937(7));
    chart.series().setPoints(points);
    EXPECT_EQ(chart.toImage(), ordered);

    // The cells are filled in the colours of their heights: red at x 0, yellow near x 10.
    const QPointF low = chart.calc3DValue(0.5, 5, 2);
    const QPointF high = chart.calc3DValue(9.5, 95, 2);
    const QColor atLow = ordered.pixelColor(low.toPoint() + QPoint(0, 3));
    const QColor atHigh = ordered.pixelColor(high.toPoint() + QPoint(0, 3));
    EXPECT_GT(atLow.red(), 200);
    EXPECT_LT(atLow.green(), 60);
    EXPECT_GT(atHigh.green(), 200);
    EXPECT_GT(atHigh.red(), 200);
}

TEST_F(SurfaceFixture, ASingleRowIsDrawnAsALine)
{
    // Every point shares z 2, so there is one row and no cells to fill.
    std::vector<SurfacePoint> row;
    for (int x = 0; x <= 10; ++x)
        row.push_back({double(x), 50, 2});
    chart.series().setPoints(row);
    const QImage image = chart.toImage();
    const QPoint middle = chart.calc3DValue(5, 50, 2).toPoint();
    // Minimum and maximum y are both 50, so the colour range is empty and the start colour is
    // used.
    EXPECT_EQ(image.pixelColor(middle), QColor(Qt::red)) << "one value: the start colour";
    EXPECT_NE(image.pixelColor(middle + QPoint(0, 20)), QColor(Qt::red));
}

TEST_F(SurfaceFixture, AfterDrawPaintsInsideTheAxisCubeOnly)
{
    QObject::connect(&chart, &SurfaceChart::afterDraw,
                     [](QPainter *p) { p->fillRect(QRect(0, 0, 2000, 2000), Qt::blue); });
    const QImage image = chart.toImage();
    const QRectF front = chart.frontRect();
    const QPointF depth = chart.depthOffset();
    auto blue = [&](QPointF at) { return image.pixelColor(at.toPoint()) == QColor(Qt::blue); };
    EXPECT_TRUE(blue(front.center()));
    EXPECT_TRUE(blue(front.topRight() + depth / 2 + QPointF(-5, 0)));
    EXPECT_FALSE(blue(front.bottomRight() + QPointF(10, 10)));
    EXPECT_FALSE(blue(front.topLeft() + QPointF(-10, 0)));
    EXPECT_FALSE(blue(front.topLeft() + QPointF(2, -10)));
    EXPECT_FALSE(blue(QPointF(1, 1)));
}

TEST_F(SurfaceFixture, TheRotateToolTurnsTheViewOnlyWhileActive)
{
    chart.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&chart));
    const QPointF depth = chart.depthOffset();
    auto drag = [&] {
        const QPoint from = chart.frontRect().center().toPoint();
        QTest::mousePress(&chart, Qt::LeftButton, {}, from);
        QTest::mouseMove(&chart, from + QPoint(40, 0));
        QTest::mouseRelease(&chart, Qt::LeftButton, {}, from + QPoint(40, 0));
    };
    EXPECT_FALSE(chart.rotateToolActive());
    drag();
    // With the tool inactive, the drag leaves the view unchanged.
    EXPECT_EQ(chart.depthOffset(), depth);
    EXPECT_EQ(chart.depthAngle(), 45);
    chart.setRotateToolActive(true);
    drag();
    // The 40-pixel drag to the right turns the angle from 45 down to 25.
    EXPECT_EQ(chart.depthAngle(), 25) << "half a degree a pixel";
}

} // namespace chartsurface_test
