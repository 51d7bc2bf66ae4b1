#include "platform/chart/chart.h"
#include "platform/chart/chartgeometry.h"
#include "platform/frameclock.h"
#include "platform/ioerror.h"
#include "chart_values.h"
#include "paint_warnings.h"
#include "platform/jpeg.h"
#include "settle.h"
#include "temp_workdir.h"
#include "tick_labels.h"

#include <QCoreApplication>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace chart_test {

using namespace platform;

// A shown chart with fixed axes 0..100 (x) and 0..10 (y) and no legend, settled.
class ChartFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        chart.resize(800, 500);
        chart.setLegendVisible(false);
        chart.bottomAxis().setMinMax(0, 100);
        chart.leftAxis().setMinMax(0, 10);
        chart.show();
        settle();
    }
    void settle()
    {
        testsupport::Settle(&chart);
    }
    // The widget that receives the chart's mouse events.
    QWidget *surface() { return chart.childAt(chart.plotArea().center()); }
    QPoint at(double x, double y)
    {
        return {chart.bottomAxis().calcPosition(x), chart.leftAxis().calcPosition(y)};
    }
    void drag(Qt::MouseButton button, QPoint from, QPoint to, Qt::KeyboardModifiers mods = {})
    {
        QTest::mousePress(surface(), button, mods, from);
        QTest::mouseMove(surface(), (from + to) / 2);
        QTest::mouseMove(surface(), to);
        QTest::mouseRelease(surface(), button, mods, to);
    }
    static int countPixels(const QImage &image, const QRect &area, const std::function<bool(QColor)> &match)
    {
        int n = 0;
        for (int y = std::max(0, area.top()); y <= std::min(image.height() - 1, area.bottom()); ++y)
            for (int x = std::max(0, area.left()); x <= std::min(image.width() - 1, area.right()); ++x)
                n += match(image.pixelColor(x, y)) ? 1 : 0;
        return n;
    }
    static bool reddish(QColor c) { return c.red() > 200 && c.green() < 60 && c.blue() < 60; }

    Chart chart;
};

// --- series data -----------------------------------------------------------------------------

TEST(ChartSeriesData, PointsAreKeptInKeyOrderWhateverOrderTheyCome)
{
    struct Case {
        SeriesKind kind;
        std::vector<std::pair<double, double>> added;
        std::vector<double> xs, ys;
    };
    const Case cases[] = {
        {SeriesKind::FastLine, {{1, 10}, {3, 30}, {2, 20}}, {1, 2, 3}, {10, 20, 30}},
        // equal keys keep their order of arrival
        {SeriesKind::Line, {{5, 1}, {5, 2}, {4, 0}, {5, 3}}, {4, 5, 5, 5}, {0, 1, 2, 3}},
        {SeriesKind::Point, {{2, 0}, {1, 0}}, {1, 2}, {0, 0}},
        // a horizontal line runs in order of y
        {SeriesKind::HorizLine, {{9, 3}, {8, 1}, {7, 2}}, {8, 7, 9}, {1, 2, 3}},
        // a curve runs in the order given
        {SeriesKind::Curve, {{9, 3}, {8, 1}, {7, 2}, {8, 1}}, {9, 8, 7, 8}, {3, 1, 2, 1}},
    };
    for (const Case &c : cases) {
        Chart chart;
        ChartSeries &s = chart.addSeries(c.kind);
        for (auto [x, y] : c.added)
            s.add(x, y);
        EXPECT_EQ(testsupport::Values(s.xValues()), c.xs) << int(c.kind);
        EXPECT_EQ(testsupport::Values(s.yValues()), c.ys) << int(c.kind);

        // The bulk path sorts the same way.
        std::vector<double> xs, ys;
        for (auto [x, y] : c.added) {
            xs.push_back(x);
            ys.push_back(y);
        }
        s.setData(xs, ys);
        EXPECT_EQ(testsupport::Values(s.xValues()), c.xs) << int(c.kind);
        EXPECT_EQ(testsupport::Values(s.yValues()), c.ys) << int(c.kind);
        ASSERT_EQ(s.count(), int(c.xs.size()));
        EXPECT_EQ(s.x(0), c.xs[0]);
        EXPECT_EQ(s.y(s.count() - 1), c.ys.back());
    }
}

// A live spectrum is set again with every scan, its x values as before: the new y values take
// their points' places, in key order, and the extent follows them.
TEST(ChartSeriesData, SettingNewYValuesAtTheSameXValues)
{
    struct Case {
        SeriesKind kind;
        std::vector<double> xs, ys, nextYs;
        std::vector<double> keptXs, keptYs;
    };
    const Case cases[] = {
        {SeriesKind::FastLine, {1, 2, 3}, {10, 20, 30}, {5, 40, 6}, {1, 2, 3}, {5, 40, 6}},
        // given out of order: kept in order of x, the next y values too
        {SeriesKind::Line, {3, 1, 2}, {30, 10, 20}, {33, 11, 22}, {1, 2, 3}, {11, 22, 33}},
        // a horizontal line orders by y: new y values move the points
        {SeriesKind::HorizLine, {2, 1}, {3, 5}, {9, 3}, {1, 2}, {3, 9}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.kind));
        Chart chart;
        ChartSeries &s = chart.addSeries(c.kind);
        s.setData(c.xs, c.ys);
        EXPECT_EQ(s.maxY(), *std::max_element(c.ys.begin(), c.ys.end()));
        s.setData(c.xs, c.nextYs);
        EXPECT_EQ(testsupport::Values(s.xValues()), c.keptXs);
        EXPECT_EQ(testsupport::Values(s.yValues()), c.keptYs);
        EXPECT_EQ(s.minY(), *std::min_element(c.nextYs.begin(), c.nextYs.end()));
        EXPECT_EQ(s.maxY(), *std::max_element(c.nextYs.begin(), c.nextYs.end()));
        EXPECT_EQ(s.maxX(), *std::max_element(c.xs.begin(), c.xs.end()));
    }
}

// Points of their own colours keep them wherever they are inserted; setData and clear drop them.
TEST_F(ChartFixture, PointColoursFollowTheirPointsAndAreDrawn)
{
    ChartSeries &s = chart.addSeries(SeriesKind::HorizLine);
    s.setColor(Qt::red);
    s.setPenWidth(3);
    s.add(20, 2, Qt::blue);
    s.add(80, 8, Qt::green);
    s.add(50, 5);  // the series' colour, between the two
    s.add(50, 1, Qt::blue);
    ASSERT_EQ(s.count(), 4);
    EXPECT_EQ(s.y(0), 1);
    EXPECT_EQ(s.pointColor(0), QColor(Qt::blue));
    EXPECT_EQ(s.pointColor(1), QColor(Qt::blue));
    EXPECT_EQ(s.pointColor(2), QColor(Qt::red));
    EXPECT_EQ(s.pointColor(3), QColor(Qt::green));
    settle();
    // The last segment (5 -> 8) ends at the green point: drawn green.
    const QImage image = chart.toImage();
    const QRect last(at(65, 6.5).x() - 3, at(65, 6.5).y() - 3, 6, 6);
    EXPECT_GT(countPixels(image, last, [](QColor c) { return c.green() > 100 && c.red() < 60 && c.blue() < 60; }), 0);
    const std::vector<double> xs{1, 2}, ys{1, 2};
    s.setData(xs, ys);
    EXPECT_EQ(s.pointColor(0), QColor(Qt::red));
    s.add(3, 3, Qt::blue);
    s.clear();
    s.add(1, 1);
    EXPECT_EQ(s.pointColor(0), QColor(Qt::red));
}

// A scrolling series: a point added at the end and the oldest dropped, far more often than it
// holds points; values, colours, extent and inserts stay right throughout.
TEST(ChartSeriesData, DroppingTheFirstPointWhileScrolling)
{
    Chart chart;
    ChartSeries &s = chart.addSeries(SeriesKind::Line);
    s.removeFirst();  // nothing to drop
    EXPECT_EQ(s.count(), 0);
    s.reserve(5);
    for (int i = 0; i < 5; ++i)
        s.add(i, 10 * i);
    for (int i = 5; i < 103; ++i) {
        s.add(i, 10 * i, i == 101 ? QColor(Qt::blue) : QColor());
        s.removeFirst();
    }
    EXPECT_EQ(testsupport::Values(s.xValues()), (std::vector<double>{98, 99, 100, 101, 102}));
    EXPECT_EQ(testsupport::Values(s.yValues()), (std::vector<double>{980, 990, 1000, 1010, 1020}));
    EXPECT_EQ(s.pointColor(3), QColor(Qt::blue));
    EXPECT_EQ(s.pointColor(4), s.color());
    EXPECT_EQ(s.minX(), 98);
    EXPECT_EQ(s.maxY(), 1020);
    s.add(99.5, 0);  // lands in its place among the kept points
    EXPECT_EQ(testsupport::Values(s.xValues()), (std::vector<double>{98, 99, 99.5, 100, 101, 102}));
    EXPECT_EQ(s.pointColor(4), QColor(Qt::blue));
    s.removeFirst();
    s.removeFirst();
    EXPECT_EQ(s.x(0), 99.5);
    EXPECT_EQ(s.minY(), 0);
    s.clear();
    s.add(1, 1);
    EXPECT_EQ(testsupport::Values(s.xValues()), std::vector<double>{1});
}

TEST_F(ChartFixture, ASquarePlotAreaAndFixedIncrements)
{
    chart.setSquarePlotArea(true);
    chart.leftAxis().setIncrement(2.5);
    settle();
    chart.toImage();
    const QRect area = chart.plotArea();
    EXPECT_NEAR(area.width(), area.height(), 1);
    EXPECT_EQ(chart.leftAxis().increment(), 2.5);
    chart.setSquarePlotArea(false);
    chart.toImage();
    EXPECT_GT(chart.plotArea().width(), chart.plotArea().height() + 100);
}

TEST_F(ChartFixture, TicksStayApartWhateverTheRangeOrTheStep)
{
    // Major ticks reach 5 pixels into the plot area, sub-ticks 2: a line 3 pixels in crosses only
    // the major ones; each tick is a run of dark pixels on it.
    const auto ticksOn = [&](QPoint from, QPoint step, int length) {
        const QImage image = chart.toImage();
        int runs = 0;
        int pixels = 0;
        bool inRun = false;
        for (int i = 0; i < length; ++i) {
            const QColor c = image.pixelColor(from + step * i);
            const bool dark = c.red() < 80 && c.green() < 80 && c.blue() < 80;
            runs += dark && !inRun ? 1 : 0;
            pixels += dark ? 1 : 0;
            inRun = dark;
        }
        EXPECT_LE(pixels, 2 * runs) << "thin ticks, no band";
        return runs;
    };
    // Clear of the other axis's ticks at the corners.
    const auto bottomTicks = [&] {
        const QRect area = chart.plotArea();
        return ticksOn({area.left() + 7, area.bottom() - 3}, {1, 0}, area.width() - 14);
    };
    const auto leftTicks = [&] {
        const QRect area = chart.plotArea();
        return ticksOn({area.left() + 3, area.top() + 7}, {0, 1}, area.height() - 14);
    };

    // A time of day over 1e10 s, as a damaged row of a saved time series gives.
    chart.bottomAxis().setDateTimeFormat(QStringLiteral("hh:mm:ss"));
    chart.bottomAxis().setMinMax(0.5, 0.5 + 1e10 / 86400);
    settle();
    const int time = bottomTicks();
    EXPECT_GE(time, 2);
    EXPECT_LE(time, chart.plotArea().width() / 8);

    // A fixed step far below the range.
    chart.leftAxis().setIncrement(1e-4);
    settle();
    const int fixed = leftTicks();
    EXPECT_GE(fixed, 2);
    EXPECT_LE(fixed, chart.plotArea().height() / 8);

    // Steps that fit keep every tick: 0 .. 10 by 1.
    chart.leftAxis().setIncrement(1);
    settle();
    EXPECT_EQ(leftTicks(), 9);
}

// On a narrow axis the ticks thin out until their labels stand two digits apart: plain numbers
// (a 30 s block of scans in ms) and times of day.
TEST_F(ChartFixture, TickLabelsThatWouldNotFitAreThinned)
{
    chart.resize(280, 250);
    settle();
    ChartAxis &x = chart.bottomAxis();
    const auto expectApart = [&](const char *what) {
        SCOPED_TRACE(what);
        chart.repaintNow();
        testsupport::ExpectTickLabelsApart(chart);
    };
    x.setMinMax(0, 30000);
    expectApart("0 to 30000");
    x.setDateTimeFormat(QStringLiteral("hh:mm:ss"));
    x.setMinMax(0.5, 0.5 + 120.0 / 86400);
    expectApart("two minutes");
}

// A chart in a window, laid out at the size it was made with (a conversion before the window is
// shown), the window then given its size and shown: its first paint, before any frame, labels
// each axis along its range for the size it has; so does a paint after the window shrank.
TEST(ChartLayout, APaintLabelsTheAxesForTheSizeItDraws)
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *chart = new Chart(&window);
    layout->addWidget(chart);
    chart->setLegendVisible(false);
    chart->bottomAxis().setMinMax(195, 1075);
    chart->leftAxis().setMinMax(0, 65000);
    // Ticks at least every quarter of the range, from its first quarter to its last.
    const auto expectAcross = [](const ChartAxis &axis, double min, double max) {
        const QList<double> ticks = axis.tickValues();
        SCOPED_TRACE(axis.tickLabels().join(u' ').toStdString());
        ASSERT_GE(ticks.size(), 4);
        const double quarter = (max - min) / 4;
        for (qsizetype i = 1; i < ticks.size(); ++i)
            EXPECT_LE(ticks[i] - ticks[i - 1], quarter);
        EXPECT_LE(ticks.front(), min + quarter);
        EXPECT_GE(ticks.back(), max - quarter);
    };

    chart->bottomAxis().calcPosition(500);
    window.resize(990, 590);
    window.show();
    window.grab();
    expectAcross(chart->bottomAxis(), 195, 1075);
    expectAcross(chart->leftAxis(), 0, 65000);
    testsupport::ExpectTickLabelsApart(*chart);

    window.resize(200, 300);
    window.grab();
    testsupport::ExpectTickLabelsApart(*chart);
}

// Stacked charts whose left labels differ in width line up when each keeps the same room for
// them; labels wider than the room take what they need. The right margin is a share of the width.
TEST_F(ChartFixture, LabelRoomLinesUpChartsAndTheRightMarginIsAShareOfTheWidth)
{
    Chart wide;
    wide.resize(800, 500);
    wide.setLegendVisible(false);
    wide.bottomAxis().setMinMax(0, 100);
    wide.leftAxis().setMinMax(0, 1000000);
    wide.show();
    testsupport::Settle(&wide);
    const int narrowLeft = chart.plotArea().left();
    ASSERT_GT(wide.plotArea().left(), narrowLeft + 10) << "each as wide as its labels";

    const int room = wide.plotArea().left() - narrowLeft + 30;
    for (Chart *c : {&chart, &wide})
        c->leftAxis().setLabelSize(room);
    EXPECT_EQ(chart.plotArea().left(), wide.plotArea().left());
    chart.leftAxis().setLabelSize(room + 40);
    EXPECT_EQ(chart.plotArea().left(), wide.plotArea().left() + 40);
    wide.leftAxis().setLabelSize(1);
    chart.leftAxis().setLabelSize(0);
    EXPECT_GT(wide.plotArea().left(), chart.plotArea().left() + 10) << "the labels keep their width";

    const int libraryRight = chart.plotArea().right();
    chart.setMarginRight(3);
    EXPECT_EQ(chart.plotArea().right(), 799 - 24);  // 3 % of 800
    chart.resize(1000, 500);
    EXPECT_EQ(chart.plotArea().right(), 999 - 30);
    chart.setMarginRight(-1);
    chart.resize(800, 500);
    EXPECT_EQ(chart.plotArea().right(), libraryRight);
}

TEST(ChartSeriesData, ExtentIgnoresNonFiniteValuesAndClearEmpties)
{
    Chart chart;
    ChartSeries &s = chart.addSeries(SeriesKind::FastLine);
    EXPECT_EQ(s.maxY(), 0);
    const std::vector<double> xs{400, 401, 402, 403};
    const std::vector<double> ys{-2, NAN, 7.5, INFINITY};
    s.setData(xs, ys);
    EXPECT_EQ(s.minX(), 400);
    EXPECT_EQ(s.maxX(), 403);
    EXPECT_EQ(s.minY(), -2);
    EXPECT_EQ(s.maxY(), 7.5);
    s.add(404, 9);
    EXPECT_EQ(s.maxY(), 9);
    s.clear();
    EXPECT_EQ(s.count(), 0);
    EXPECT_EQ(s.maxY(), 0);
    EXPECT_THROW(s.setData(xs, std::vector<double>{1, 2}), std::invalid_argument);
}

TEST_F(ChartFixture, VisibleIndexRangeFollowsTheBottomAxis)
{
    ChartSeries &s = chart.addSeries(SeriesKind::FastLine);
    for (int i = 0; i < 50; ++i)
        s.add(i * 4.0, 1); // 0, 4, ... 196
    EXPECT_EQ(s.firstVisibleIndex(), 0);
    EXPECT_EQ(s.lastVisibleIndex(), 25); // x = 100
    chart.bottomAxis().setMinMax(10, 21);
    EXPECT_EQ(s.firstVisibleIndex(), 3); // x = 12
    EXPECT_EQ(s.lastVisibleIndex(), 5);  // x = 20
    chart.bottomAxis().setMinMax(500, 600);
    EXPECT_EQ(s.firstVisibleIndex(), -1);
    EXPECT_EQ(s.lastVisibleIndex(), -1);
}

TEST_F(ChartFixture, AutomaticAxesFollowTheVisibleSeries)
{
    ChartSeries &a = chart.addSeries(SeriesKind::Line);
    ChartSeries &b = chart.addSeries(SeriesKind::Line);
    a.setData(std::vector<double>{200, 300}, std::vector<double>{-5, 5});
    b.setData(std::vector<double>{250, 900}, std::vector<double>{0, 50});
    chart.bottomAxis().setAutomatic(true);
    chart.leftAxis().setAutomatic(true);
    EXPECT_EQ(chart.bottomAxis().minimum(), 200);
    EXPECT_EQ(chart.bottomAxis().maximum(), 900);
    EXPECT_EQ(chart.leftAxis().maximum(), 50);
    b.setVisible(false);
    EXPECT_EQ(chart.bottomAxis().maximum(), 300);
    EXPECT_EQ(chart.leftAxis().minimum(), -5);
    // A fixed limit ends the automatic range.
    chart.leftAxis().setMaximum(8);
    a.add(310, 100);
    EXPECT_FALSE(chart.leftAxis().automatic());
    EXPECT_EQ(chart.leftAxis().maximum(), 8);
}

// --- fast line ---------------------------------------------------------------------------------

TEST(ChartDecimation, KeepsLowestAndHighestPerColumnInTheirOrder)
{
    struct Case {
        const char *name;
        std::vector<QPointF> in, out;
    };
    const Case cases[] = {
        {"one column", {{5.1, 3}, {5.4, 9}, {5.6, 1}, {5.9, 4}}, {{5.4, 9}, {5.6, 1}}},
        {"one per column", {{1, 1}, {2, 5}, {3, 2}}, {{1, 1}, {2, 5}, {3, 2}}},
        {"flat column", {{2.0, 4}, {2.5, 4}}, {{2.0, 4}}},
        {"equal extremes: the first of each", {{3.1, 5}, {3.2, 8}, {3.3, 2}, {3.4, 8}, {3.5, 2}}, {{3.2, 8}, {3.3, 2}}},
        {"highest first, then a lower and a higher", {{4.0, 5}, {4.1, 1}, {4.2, 9}}, {{4.1, 1}, {4.2, 9}}},
        {"columns apart, back to an earlier one", {{1.2, 3}, {1.8, 6}, {2.5, 0}, {1.5, 4}}, {{1.2, 3}, {1.8, 6}, {2.5, 0}, {1.5, 4}}},
        {"none", {}, {}},
        {"descending x (inverted axis)", {{9.8, 1}, {9.2, 7}, {8.5, 3}}, {{9.8, 1}, {9.2, 7}, {8.5, 3}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DecimateMinMax(c.in), c.out) << c.name;
}

TEST(ChartDecimation, BoundedByTwoPointsPerColumnAndKeepsEveryExtreme)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> noise(-100, 100);
    std::vector<QPointF> in;
    for (int i = 0; i < 10000; ++i)
        in.emplace_back(i * 0.01, noise(random)); // 100 columns of 100 points
    const auto out = DecimateMinMax(in);
    EXPECT_LE(out.size(), 200u);
    for (int column = 0; column < 100; ++column) {
        double lo = 1e9, hi = -1e9;
        for (int i = column * 100; i < column * 100 + 100; ++i) {
            lo = std::min(lo, in[i].y());
            hi = std::max(hi, in[i].y());
        }
        int found = 0;
        for (const QPointF &p : out)
            if (std::floor(p.x()) == column && (p.y() == lo || p.y() == hi))
                ++found;
        EXPECT_EQ(found, 2) << "column " << column;
    }
}

TEST(ChartThinLines, LightThePixelsOfTheirPointsInsideTheClipOnly)
{
    // A 10 x 10 image clipped to x and y 2..7; the pixels lit, by hand.
    struct Case {
        const char *name;
        std::vector<QPointF> points;
        std::vector<QPoint> lit;
    };
    const Case cases[] = {
        {"across, cut at both sides", {{0.5, 4.2}, {9.5, 4.2}}, {{2, 4}, {3, 4}, {4, 4}, {5, 4}, {6, 4}, {7, 4}}},
        {"down, from far above to far below", {{5.9, -3}, {5.9, 20}}, {{5, 2}, {5, 3}, {5, 4}, {5, 5}, {5, 6}, {5, 7}}},
        {"diagonal", {{2, 2}, {7.9, 7.9}}, {{2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 6}, {7, 7}}},
        {"steep, one step aside", {{3.5, 2.5}, {4.5, 5.5}}, {{3, 2}, {3, 3}, {4, 4}, {4, 5}}},
        {"a corner", {{3.5, 3.5}, {3.5, 5.5}, {5.5, 5.5}}, {{3, 3}, {3, 4}, {3, 5}, {4, 5}, {5, 5}}},
        {"beside the clip", {{0, 0}, {1, 9}}, {}},
        {"one point", {{3.5, 6.5}}, {{3, 6}}},
        {"one point outside", {{8.5, 6.5}}, {}},
        {"clamped far points", {{-50000, 5}, {50000, 5}}, {{2, 5}, {3, 5}, {4, 5}, {5, 5}, {6, 5}, {7, 5}}},
    };
    for (const Case &c : cases) {
        QImage image(10, 10, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        DrawThinPolyline(image, QRect(2, 2, 6, 6), c.points, qRgb(255, 0, 0));
        std::vector<QPoint> lit;
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                if (image.pixel(x, y) == qRgb(255, 0, 0))
                    lit.emplace_back(x, y);
        std::vector<QPoint> expected = c.lit;
        const auto byRow = [](QPoint a, QPoint b) { return std::pair(a.y(), a.x()) < std::pair(b.y(), b.x()); };
        std::sort(expected.begin(), expected.end(), byRow);
        EXPECT_EQ(lit, expected) << c.name;
    }
}

// The runs of covered pixels in a row of 40 (area from x 3 to 36), set by hand: faint cover counts,
// runs at the area's edges are cut there, runs cross the eight-pixel steps of the clear stretches.
TEST(CoveredRuns, RunsOfCoveredPixelsInsideTheArea)
{
    struct Case {
        const char *name;
        std::vector<std::pair<int, int>> covered;  // from, to (inclusive) in row 1
        QList<QRect> runs;
    };
    const Case cases[] = {
        {"nothing", {}, {}},
        {"one pixel in a clear stretch", {{20, 20}}, {QRect(20, 1, 1, 1)}},
        {"the last pixel of an eight-pixel step", {{10, 10}}, {QRect(10, 1, 1, 1)}},
        {"the first and the last pixel of the area", {{3, 3}, {36, 36}}, {QRect(3, 1, 1, 1), QRect(36, 1, 1, 1)}},
        {"runs cut at the area's edges", {{0, 5}, {34, 39}}, {QRect(3, 1, 3, 1), QRect(34, 1, 3, 1)}},
        {"a run across a step", {{9, 19}}, {QRect(9, 1, 11, 1)}},
        {"beside each other", {{12, 12}, {14, 15}}, {QRect(12, 1, 1, 1), QRect(14, 1, 2, 1)}},
        {"outside the area only", {{0, 2}, {37, 39}}, {}},
    };
    for (const Case &c : cases) {
        QImage image(40, 3, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        for (const auto &[from, to] : c.covered)
            for (int x = from; x <= to; ++x)
                image.setPixel(x, 1, qRgba(0, 0, 0, 1));  // the faintest cover
        image.setPixel(20, 0, qRgba(255, 255, 255, 255));  // above the area
        EXPECT_EQ(CoveredRuns(image, QRect(3, 1, 34, 2)), c.runs) << c.name;
    }
}

TEST_F(ChartFixture, FastLineDrawsAtMostTwoPointsPerPixelColumnOtherLinesDrawAll)
{
    chart.bottomAxis().setMinMax(200, 1112);
    std::vector<double> xs(3648), ys(3648);
    for (int i = 0; i < 3648; ++i) {
        xs[i] = 200 + i * 0.25;
        ys[i] = 5 + 4 * std::sin(i * 0.37);
    }
    ChartSeries &fast = chart.addSeries(SeriesKind::FastLine);
    ChartSeries &line = chart.addSeries(SeriesKind::Line);
    fast.setData(xs, ys);
    line.setData(xs, ys);
    chart.toImage();
    const int columns = chart.plotArea().width();
    ASSERT_LT(columns, 3648);
    EXPECT_GT(fast.drawnPointCount(), columns / 2);
    EXPECT_LE(fast.drawnPointCount(), 2 * (columns + 1));
    EXPECT_EQ(line.drawnPointCount(), 3648);

    // Zoomed in far enough, every point gets its own column again.
    chart.bottomAxis().setMinMax(300, 350);
    chart.toImage();
    EXPECT_EQ(fast.drawnPointCount(), 201 + 2); // one beyond each edge
}

// --- axes --------------------------------------------------------------------------------------

TEST_F(ChartFixture, AxisConversionsBothWaysOnLinearInvertedAndLogScales)
{
    struct Case {
        AxisId axis;
        bool inverted, log;
        double min, max;
    };
    const Case cases[] = {
        {AxisId::Bottom, false, false, 200, 1100}, {AxisId::Bottom, true, false, 200, 1100},
        {AxisId::Left, false, false, -100, 17000}, {AxisId::Left, true, false, -100, 17000},
        {AxisId::Left, false, true, 0.01, 1000},   {AxisId::Bottom, true, true, 1, 1e4},
    };
    for (const Case &c : cases) {
        ChartAxis &axis = chart.axis(c.axis);
        axis.setMinMax(c.min, c.max);
        axis.setInverted(c.inverted);
        axis.setLogarithmic(c.log);
        const QRect area = chart.plotArea();
        // Where the ends of the range land.
        const bool minAtStart = !c.inverted; // start: left, or bottom for y
        const int startPixel = axis.horizontal() ? area.left() : area.top() + area.height();
        const int endPixel = axis.horizontal() ? area.left() + area.width() : area.top();
        EXPECT_NEAR(axis.calcPosition(c.min), minAtStart ? startPixel : endPixel, 1) << int(c.axis) << c.inverted << c.log;
        EXPECT_NEAR(axis.calcPosition(c.max), minAtStart ? endPixel : startPixel, 1) << int(c.axis) << c.inverted << c.log;
        // The middle of the axis: arithmetic mean, or geometric on a log scale.
        const double middle = c.log ? std::sqrt(c.min * c.max) : (c.min + c.max) / 2;
        EXPECT_NEAR(axis.calcPositionF(middle), (startPixel + endPixel) / 2.0, 1);
        // And back.
        for (double v : {c.min, middle, c.max * 0.9}) {
            const double pixel = axis.calcPositionF(v);
            EXPECT_NEAR(axis.calcValue(pixel), v, std::abs(v) * 1e-9 + 1e-9);
        }
        const double perPixel = std::abs(axis.calcValue(100) - axis.calcValue(101));
        EXPECT_NEAR(axis.calcValue(axis.calcPosition(middle)), middle, c.log ? middle * 0.05 : perPixel);
        axis.setInverted(false);
        axis.setLogarithmic(false);
    }
}

TEST_F(ChartFixture, SeriesPointPositionsUseTheAxes)
{
    ChartSeries &s = chart.addSeries(SeriesKind::Line);
    s.add(25, 2.5);
    // 25 of 0..100 is a quarter of the plot's width right of its left column; 2.5 of 0..10 a
    // quarter of its height above its bottom row (top + height - 1). Whole pixels, the nearest.
    const QRect area = chart.plotArea();
    EXPECT_NEAR(s.calcXPos(0), area.left() + area.width() * 0.25, 0.5);
    EXPECT_NEAR(s.calcYPos(0), area.top() + area.height() - 1 - area.height() * 0.25, 0.5);
}

// --- mouse: zoom, undo, scroll ------------------------------------------------------------------

TEST_F(ChartFixture, DragDownRightZoomsDragUpLeftUndoes)
{
    QSignalSpy zoomed(&chart, &Chart::zoomed);
    QSignalSpy undone(&chart, &Chart::undoZoomed);
    const QPoint from = at(20, 8), to = at(60, 2);
    drag(Qt::LeftButton, from, to);
    ASSERT_EQ(zoomed.count(), 1);
    EXPECT_EQ(undone.count(), 0);
    EXPECT_TRUE(chart.isZoomed());
    EXPECT_NEAR(chart.bottomAxis().minimum(), 20, 0.2);
    EXPECT_NEAR(chart.bottomAxis().maximum(), 60, 0.2);
    EXPECT_NEAR(chart.leftAxis().minimum(), 2, 0.05);
    EXPECT_NEAR(chart.leftAxis().maximum(), 8, 0.05);

    drag(Qt::LeftButton, chart.plotArea().center() + QPoint(50, 50), chart.plotArea().center());
    EXPECT_EQ(zoomed.count(), 1);
    ASSERT_EQ(undone.count(), 1);
    EXPECT_FALSE(chart.isZoomed());
    EXPECT_EQ(chart.bottomAxis().minimum(), 0);
    EXPECT_EQ(chart.bottomAxis().maximum(), 100);
    EXPECT_EQ(chart.leftAxis().maximum(), 10);
}

TEST_F(ChartFixture, ClicksOtherDirectionsCancelledPressesAndDisabledZoomDoNotZoom)
{
    QSignalSpy zoomed(&chart, &Chart::zoomed);
    QSignalSpy undone(&chart, &Chart::undoZoomed);
    const QPoint c = chart.plotArea().center();
    drag(Qt::LeftButton, c, c + QPoint(2, 2));   // a click
    drag(Qt::LeftButton, c, c + QPoint(60, -60)); // up-right
    drag(Qt::LeftButton, c, c + QPoint(-60, 60)); // down-left

    auto connection = QObject::connect(&chart, &Chart::mousePressed, &chart, [this] { chart.cancelMouse(); });
    drag(Qt::LeftButton, c, c + QPoint(60, 60));
    QObject::disconnect(connection);

    chart.setZoomEnabled(false);
    drag(Qt::LeftButton, c, c + QPoint(60, 60));
    EXPECT_EQ(zoomed.count(), 0);
    EXPECT_EQ(undone.count(), 0);
    EXPECT_EQ(chart.bottomAxis().maximum(), 100);

    chart.setZoomEnabled(true);
    drag(Qt::LeftButton, c, c + QPoint(60, 60));
    EXPECT_EQ(zoomed.count(), 1);
}

TEST_F(ChartFixture, RightDragScrollsAndUndoZoomBringsTheRangeBack)
{
    QSignalSpy scrolled(&chart, &Chart::scrolled);
    const QPoint from = at(50, 5), to = at(40, 5); // drag 10 units to the left
    drag(Qt::RightButton, from, to);
    EXPECT_GE(scrolled.count(), 1);
    EXPECT_NEAR(chart.bottomAxis().minimum(), 10, 0.2);
    EXPECT_NEAR(chart.bottomAxis().maximum(), 110, 0.2);
    EXPECT_NEAR(chart.leftAxis().maximum(), 10, 0.05);
    chart.undoZoom();
    EXPECT_EQ(chart.bottomAxis().minimum(), 0);
    EXPECT_EQ(chart.bottomAxis().maximum(), 100);

    chart.setPanningEnabled(false);
    drag(Qt::RightButton, from, to);
    EXPECT_EQ(chart.bottomAxis().minimum(), 0);
}

TEST_F(ChartFixture, MouseEventsReachTheHandlersWithChartPositions)
{
    QSignalSpy pressed(&chart, &Chart::mousePressed);
    QSignalSpy moved(&chart, &Chart::mouseMoved);
    QSignalSpy released(&chart, &Chart::mouseReleased);
    QSignalSpy doubled(&chart, &Chart::doubleClicked);
    const QPoint p = at(30, 3);
    QTest::mousePress(surface(), Qt::LeftButton, Qt::ShiftModifier, p);
    QTest::mouseMove(surface(), p + QPoint(1, 0));
    QTest::mouseRelease(surface(), Qt::LeftButton, Qt::ShiftModifier, p + QPoint(1, 0));
    QTest::mouseDClick(surface(), Qt::LeftButton, {}, p);
    ASSERT_GE(pressed.count(), 1);
    EXPECT_EQ(pressed[0][0].value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_EQ(pressed[0][1].value<Qt::KeyboardModifiers>(), Qt::ShiftModifier);
    EXPECT_EQ(pressed[0][2].toPoint(), p);
    ASSERT_GE(moved.count(), 1);
    EXPECT_EQ(moved[0][1].toPoint(), p + QPoint(1, 0));
    ASSERT_GE(released.count(), 1);
    EXPECT_EQ(released[0][2].toPoint(), p + QPoint(1, 0));
    ASSERT_EQ(doubled.count(), 1);
    EXPECT_EQ(doubled[0][0].toPoint(), p);
}

// --- hit test and clicks ------------------------------------------------------------------------

TEST_F(ChartFixture, HitTestFindsTheSeriesAndPointUnderTheMouse)
{
    ChartSeries &diagonal = chart.addSeries(SeriesKind::FastLine, "diagonal");
    diagonal.setData(std::vector<double>{0, 50, 100}, std::vector<double>{0, 5, 10});
    ChartSeries &flat = chart.addSeries(SeriesKind::Line, "flat");
    flat.setData(std::vector<double>{0, 100}, std::vector<double>{2, 2});
    ChartSeries &points = chart.addSeries(SeriesKind::Point, "points");
    points.add(80, 8.8);
    ChartSeries &bars = chart.addSeries(SeriesKind::Bar, "bars");
    bars.setData(std::vector<double>{40, 45}, std::vector<double>{3, 3.5});

    struct Case {
        const char *name;
        QPoint pos;
        int series, point;
    };
    const Case cases[] = {
        {"on the diagonal near its middle point", at(48, 4.8), 0, 1},
        {"2 pixels beside the diagonal", at(80, 8) + QPoint(0, 2), 0, 2},
        {"on the flat line", at(90, 2), 1, 1},
        {"on a marker's edge", at(80, 8.8) + QPoint(4, -4), 2, 0},
        {"inside the second bar", at(45, 1), 3, 1},
        {"empty plot", at(60, 1), -1, -1},
        {"crossing: the later series is on top", at(20, 2), 1, 0},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(chart.seriesAt(c.pos), c.series) << c.name;
        if (c.series >= 0) {
            EXPECT_EQ(chart.series(c.series).clicked(c.pos), c.point) << c.name;
        }
    }
    EXPECT_EQ(diagonal.clicked(at(70, 7) + QPoint(0, 6)), -1);
    flat.setVisible(false);
    EXPECT_EQ(chart.seriesAt(at(90, 2)), -1);
}

TEST_F(ChartFixture, ClicksOnSeriesAndLegendAreReported)
{
    chart.setLegendVisible(true);
    ChartSeries &s = chart.addSeries(SeriesKind::FastLine, "Master");
    s.setData(std::vector<double>{0, 100}, std::vector<double>{1, 1});
    chart.addSeries(SeriesKind::FastLine, "hidden").setVisible(false);
    settle();
    QSignalSpy seriesClicks(&chart, &Chart::seriesClicked);
    QSignalSpy legendClicks(&chart, &Chart::legendClicked);

    QTest::mouseClick(surface(), Qt::RightButton, {}, at(60, 1));
    ASSERT_EQ(seriesClicks.count(), 1);
    EXPECT_EQ(seriesClicks[0][0].value<ChartSeries *>(), &s);
    EXPECT_EQ(seriesClicks[0][1].toInt(), 1);
    EXPECT_EQ(seriesClicks[0][2].value<Qt::MouseButton>(), Qt::RightButton);

    const QRect legend = chart.legendRect();
    ASSERT_FALSE(legend.isEmpty());
    QTest::mouseClick(surface(), Qt::RightButton, {}, legend.center());
    ASSERT_EQ(legendClicks.count(), 1);
    EXPECT_EQ(legendClicks[0][0].value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(seriesClicks.count(), 1);

    // Only visible series are listed: hiding the last one leaves no legend.
    s.setVisible(false);
    EXPECT_TRUE(chart.legendRect().isEmpty());
}

TEST_F(ChartFixture, LegendTopPositionIsAShareOfTheChartHeightInsideThePlotArea)
{
    chart.setLegendVisible(true);
    chart.addSeries(SeriesKind::FastLine, "Master").setData(std::vector<double>{0, 100}, std::vector<double>{1, 1});
    chart.setTitleLines({"one", "two", "three"});
    settle();
    const QRect area = chart.plotArea();
    const QRect unplaced = chart.legendRect();
    ASSERT_TRUE(area.contains(unplaced));
    ASSERT_GT(area.top(), 50) << "below the title";

    // 40 % of 500 pixels; a top above the legend's place or below the plot area stays inside.
    struct Case {
        int percent;
        int top;
    } const cases[] = {{40, 200}, {0, unplaced.top()}, {10, unplaced.top()}};
    for (const Case &c : cases) {
        chart.setLegendTopPos(c.percent);
        settle();
        const QRect legend = chart.legendRect();
        EXPECT_NEAR(legend.top(), c.top, 1) << c.percent;
        EXPECT_NEAR(legend.right(), unplaced.right(), 1) << c.percent;
        EXPECT_EQ(legend.size(), unplaced.size()) << c.percent;
    }
    chart.setLegendTopPos(100);
    settle();
    EXPECT_TRUE(area.contains(chart.legendRect()));
    EXPECT_GT(chart.legendRect().top(), 400);
    chart.setLegendTopPos(-1);
    settle();
    EXPECT_EQ(chart.legendRect(), unplaced);
}

// --- repaint --------------------------------------------------------------------------------------

TEST_F(ChartFixture, ManyChangesInOneTurnGiveOneReplot)
{
    std::vector<ChartSeries *> series;
    for (int i = 0; i < 8; ++i)
        series.push_back(&chart.addSeries(SeriesKind::FastLine));
    settle();
    const int before = chart.replotCount();
    for (int change = 0; change < 100; ++change) {
        ChartSeries &s = *series[change % 8];
        if (change % 3 == 0)
            s.setData(std::vector<double>{0, 50, 100}, std::vector<double>{1, double(change % 10), 3});
        else
            s.add(change, change % 10);
        s.setColor(change % 2 ? Qt::red : Qt::blue);
        chart.leftAxis().setMinMax(0, 10 + change % 2);
    }
    EXPECT_EQ(chart.replotCount(), before);
    EXPECT_TRUE(chart.replotPending());
    settle();
    EXPECT_EQ(chart.replotCount(), before + 1);
    EXPECT_FALSE(chart.replotPending());
}

TEST_F(ChartFixture, ContinuousChangesRepaintNoFasterThanTheScreen)
{
    ChartSeries &s = chart.addSeries(SeriesKind::FastLine);
    settle();
    const int before = chart.replotCount();
    const FrameClock &frames = FrameClock::instance();
    const int framesBefore = frames.frames();
    int changes = 0;
    // A change at every turn of the event loop, for ten frames of the display.
    while (frames.frames() - framesBefore < 10) {
        s.setData(std::vector<double>{0, 1, 2}, std::vector<double>{0, double(changes % 7), 1});
        QCoreApplication::processEvents();
        ++changes;
    }
    EXPECT_GT(changes, 10);
    EXPECT_GE(chart.replotCount() - before, 1);
    EXPECT_LE(chart.replotCount() - before, frames.frames() - framesBefore) << changes << " changes";
}

TEST_F(ChartFixture, ResizesAreDrawnOnceAndAChartOffScreenWhenItIsShown)
{
    ChartSeries &s = chart.addSeries(SeriesKind::FastLine);
    s.setColor(Qt::red);
    s.setPenWidth(3);
    s.setData(std::vector<double>{0, 100}, std::vector<double>{5, 5});
    settle();
    // The line's row, in the middle half of the plot area, drawn in the colour that matches.
    auto lineDrawn = [&](const QImage &image, const std::function<bool(QColor)> &match) {
        const QRect area = chart.plotArea();
        const QRect row(area.left() + area.width() / 4, at(50, 5).y() - 1, area.width() / 2, 3);
        return countPixels(image, row, match) >= row.width();
    };

    // Three resizes in one turn: nothing drawn until the chart is painted, then once, at the
    // last size; the frame asked for draws nothing more.
    int before = chart.replotCount();
    chart.resize(700, 450);
    chart.resize(640, 400);
    chart.resize(760, 470);
    EXPECT_EQ(chart.replotCount(), before);
    const QImage painted = chart.grab().toImage();
    EXPECT_EQ(chart.replotCount(), before + 1);
    EXPECT_EQ(painted.size(), QSize(760, 470));
    EXPECT_TRUE(lineDrawn(painted, reddish));
    settle();
    EXPECT_EQ(chart.replotCount(), before + 1);

    // Off screen a change is not drawn; shown, the chart shows it.
    chart.hide();
    before = chart.replotCount();
    s.setColor(Qt::blue);
    chart.resize(720, 440);
    settle();
    EXPECT_EQ(chart.replotCount(), before);
    chart.show();
    settle();
    EXPECT_EQ(chart.replotCount(), before + 1);
    EXPECT_TRUE(lineDrawn(chart.grab().toImage(), [](QColor c) { return c.blue() > 200 && c.red() < 60; }));
}

TEST_F(ChartFixture, OverlayIsDrawnOnEveryPaintAndLeavesNoTraceWhenDropped)
{
    const int x = at(50, 0).x();
    const QRect column(x - 1, chart.plotArea().top() + 5, 3, chart.plotArea().height() - 10);
    auto green = [](QColor c) { return c.green() > 200 && c.red() < 60 && c.blue() < 60; };
    int draws = 0;
    auto connection = QObject::connect(&chart, &Chart::afterDraw, &chart, [&](QPainter *painter) {
        ++draws;
        painter->setPen(QPen(Qt::green, 1));
        painter->drawLine(chart.bottomAxis().calcPosition(50), chart.plotArea().top(),
                          chart.bottomAxis().calcPosition(50), chart.plotArea().bottom());
    });
    EXPECT_GT(countPixels(chart.toImage(), column, green), column.height() / 2);

    // Redrawing only the overlay costs no replot.
    const int replots = chart.replotCount();
    draws = 0;
    chart.repaintOverlay();
    chart.repaintOverlay();
    settle();
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(chart.replotCount(), replots);

    QObject::disconnect(connection);
    chart.repaintOverlay();
    settle();
    EXPECT_EQ(countPixels(chart.toImage(), column, green), 0);
    EXPECT_EQ(countPixels(chart.grab().toImage(), column, green), 0);
}

TEST_F(ChartFixture, FramesOfNewDataKeepAxesAndLegendOverTheSeries)
{
    // A legend over one series, the other through the bottom axis line: after a replot and after
    // frames of other data and back, the same screen; the legend and the axis line stay over the
    // series; the series lie where a picture of the chart draws them, give or take their pixels.
    chart.setLegendVisible(true);
    chart.setTitle(QStringLiteral("Scans"));
    std::vector<double> xs, high, low;
    for (int i = 0; i <= 400; ++i) {
        xs.push_back(i * 0.25);
        high.push_back(8 + 2.5 * std::sin(i * 0.9));
        low.push_back(1 + 1.2 * std::sin(i * 0.37));
    }
    ChartSeries &a = chart.addSeries(SeriesKind::FastLine, QStringLiteral("high"));
    ChartSeries &b = chart.addSeries(SeriesKind::Line, QStringLiteral("low"));
    a.setColor(Qt::red);
    b.setColor(Qt::blue);
    a.setData(xs, high);
    b.setData(xs, low);
    chart.repaintNow();
    const QImage replotted = chart.grab().toImage();
    const std::vector<double> other(xs.size(), 5.0);
    a.setData(xs, other);
    b.setData(xs, other);
    chart.repaintNow();
    const QImage between = chart.grab().toImage();
    a.setData(xs, high);
    b.setData(xs, low);
    chart.repaintNow();
    const QImage screen = chart.grab().toImage();
    const QImage picture = chart.toImage();

    EXPECT_EQ(screen, replotted);
    EXPECT_NE(screen, between);
    const auto series = [](QColor c) { return c == QColor(Qt::red) || c == QColor(Qt::blue); };
    const QRect legend = chart.legendRect();
    ASSERT_FALSE(legend.isEmpty());
    EXPECT_GT(countPixels(picture, legend.adjusted(-30, 0, 0, 30), series), 0) << "a series runs under the legend";
    EXPECT_EQ(countPixels(screen, legend, series), countPixels(picture, legend, series)) << "the legend's line icons only";
    // The bottom axis line: the darkest row at the plot area's lower edge in the picture.
    const QRect plot = chart.plotArea();
    const auto dark = [](QColor c) { return c.lightness() < 40; };
    int axisRow = plot.bottom();
    for (int y = plot.bottom() - 1; y <= plot.bottom() + 2; ++y)
        if (countPixels(picture, QRect(plot.left(), y, plot.width(), 1), dark) >
            countPixels(picture, QRect(plot.left(), axisRow, plot.width(), 1), dark))
            axisRow = y;
    const QRect axisLine(plot.left() + 1, axisRow, plot.width() - 2, 1);
    ASSERT_EQ(countPixels(picture, axisLine, dark), axisLine.width());
    EXPECT_EQ(countPixels(screen, axisLine, dark), axisLine.width());
    for (const QColor colour : {QColor(Qt::red), QColor(Qt::blue)}) {
        const auto match = [colour](QColor c) { return c == colour; };
        const int inPicture = countPixels(picture, plot, match);
        EXPECT_GT(inPicture, 300) << colour.name().toStdString();
        EXPECT_NEAR(countPixels(screen, plot, match), inPicture, inPicture / 10) << colour.name().toStdString();
    }
}

// The look of a time-series window's chart: a gradient, a yellow title on the left, yellow axes,
// a line and its saturation marks.
void LookLikeATimeSeries(Chart &c)
{
    c.resize(700, 170);
    c.setLegendVisible(false);
    c.setGradient(QColor(0, 0, 128), QColor(0, 0, 255));
    c.setGradientVisible(true);
    c.setTitleAlignment(Qt::AlignLeft);
    c.setTitleColor(Qt::yellow);
    c.leftAxis().setForegroundColor(Qt::yellow);
    c.bottomAxis().setForegroundColor(Qt::yellow);
    c.bottomAxis().setMinMax(0, 100);
    c.leftAxis().setMinMax(0, 10);
    c.addSeries(SeriesKind::Line).setColor(Qt::red);
    ChartSeries &marks = c.addSeries(SeriesKind::Point);
    marks.setColor(Qt::green);
    marks.setPointerSize(1);
}

// A line from far left to far right of a chart of 0..100 by 0..10, up and down by swing around 5
// every half unit: it crosses every pixel of the series' area out to its edges.
std::vector<double> zigzagX()
{
    std::vector<double> x;
    for (double v = -5; v <= 105; v += 0.5)
        x.push_back(v);
    return x;
}
std::vector<double> zigzagY(double swing)
{
    std::vector<double> y = zigzagX();
    for (std::size_t i = 0; i < y.size(); ++i)
        y[i] = 5 + (i % 2 ? swing : -swing);
    return y;
}

TEST(ChartFrames, AChartChangedFrameByFrameShowsWhatItShowsDrawnWhole)
{
    // Each step changes the chart; the screen after its frame must equal the screen of a chart
    // given every step so far and drawn once.
    using Step = std::function<void(Chart &)>;
    const auto points = [](int from, int to, std::vector<int> marked) {
        return [=](Chart &c) {
            for (int i = from; i < to; ++i) {
                const double y = 5 + 4 * std::sin(i * 0.7);
                c.series(0).add(i, y);
                if (std::find(marked.begin(), marked.end(), i) != marked.end())
                    c.series(1).add(i, y);
            }
        };
    };
    const auto title = [](const char *first) {
        return [=](Chart &c) { c.setTitleLines({QString::fromLatin1(first), QStringLiteral("absorbance 400-500 nm")}); };
    };
    const std::vector<std::pair<const char *, Step>> steps{
        {"titles", title("F1  0.1234")},
        {"a new first line", title("F1  -10.5678  [A.U.]")},
        {"points", points(0, 30, {3, 4, 5, 12, 29})},
        {"a point after a marked one, and a new title", [&](Chart &c) {
             points(30, 31, {})(c);
             title("F1  7.25")(c);
         }},
        {"points with marks", points(31, 60, {31, 40, 41})},
        {"a point beyond the axis", points(60, 102, {101})},
        {"a point before the last", [](Chart &c) { c.series(0).add(50.5, 9.5); }},
        {"a title wider than the chart",
         title("F1  1.0  a description far too long for the chart's width, which pushes the layout "
               "of the whole chart aside, and then some more words")},
        {"a short title again", title("F1  2")},
        {"an automatic range", [](Chart &c) { c.leftAxis().setAutomatic(true); }},
        {"more points", points(102, 103, {102})},
        {"a range moved, its labels as wide", [](Chart &c) { c.series(0).add(103, 9.7); }},
        {"a range moved and a new title", [&](Chart &c) {
             c.series(0).add(104, 0.2);
             title("F1  0.2")(c);
         }},
        {"a range moved, its labels wider", [](Chart &c) { c.series(0).add(105, 10500); }},
        {"a room for the labels", [](Chart &c) { c.leftAxis().setLabelSize(60); }},
        {"a range moved, its labels wider within their room", [](Chart &c) { c.series(0).add(106, 150000); }},
        {"a range moved, its labels wider than their room", [](Chart &c) { c.series(0).add(107, 1.5e9); }},
        {"a legend", [](Chart &c) {
             c.series(0).setTitle(QStringLiteral("F1"));
             c.setLegendVisible(true);
         }},
        {"a range moved beside a legend", [](Chart &c) { c.series(0).add(108, -2e9); }},
        {"a title beside a legend", title("F1  -2E9")},
        {"a line over the whole area", [](Chart &c) {
             c.leftAxis().setAutomatic(false);
             c.leftAxis().setMinMax(0, 10);
             c.series(0).setData(zigzagX(), zigzagY(100));
         }},
        {"the same wavelengths, a flat line", [](Chart &c) { c.series(0).setData(zigzagX(), zigzagY(0)); }},
    };
    Chart live;
    LookLikeATimeSeries(live);
    live.show();
    testsupport::Settle(&live);
    for (std::size_t k = 0; k < steps.size(); ++k) {
        steps[k].second(live);
        live.repaintNow();
        Chart whole;
        LookLikeATimeSeries(whole);
        for (std::size_t j = 0; j <= k; ++j)
            steps[j].second(whole);
        whole.show();
        testsupport::Settle(&whole);
        EXPECT_EQ(live.grab().toImage(), whole.grab().toImage()) << steps[k].first;
    }
}

// Data given for the frame: only the last fill runs, once, before the frame or a picture, and
// shows as the same data set at once; data set directly after it drops it.
TEST(ChartFrames, DataForTheFrameShowsTheLastFillAndGivesWayToDataSetAtOnce)
{
    const auto spectrum = [](double level) {
        std::vector<double> x, y;
        for (int i = 0; i <= 100; ++i) {
            x.push_back(i);
            y.push_back(level + 3 * std::sin(i * 0.2));
        }
        return std::pair{x, y};
    };
    Chart live, whole;
    for (Chart *c : {&live, &whole}) {
        LookLikeATimeSeries(*c);
        c->leftAxis().setAutomatic(true);
        c->show();
        testsupport::Settle(c);
    }
    int fills = 0;
    const auto fillAtFrame = [&](double level) {
        live.setDataAtFrame([&fills, &live, data = spectrum(level)] {
            ++fills;
            live.series(0).setData(data.first, data.second);
        });
    };
    const auto sameAsSetAtOnce = [&](double level) {
        const auto [x, y] = spectrum(level);
        whole.series(0).setData(x, y);
        whole.repaintNow();
        return live.grab().toImage() == whole.grab().toImage();
    };
    fillAtFrame(4);
    fillAtFrame(6);
    EXPECT_EQ(fills, 0) << "nothing before the frame";
    live.repaintNow();
    EXPECT_EQ(fills, 1);
    EXPECT_TRUE(sameAsSetAtOnce(6));
    fillAtFrame(20);
    live.repaintNow();
    EXPECT_TRUE(sameAsSetAtOnce(20)) << "a new range";

    fillAtFrame(9);
    const QImage picture = live.toImage();
    EXPECT_EQ(fills, 3) << "a picture takes the data given for the frame";
    whole.series(0).setData(spectrum(9).first, spectrum(9).second);
    EXPECT_EQ(picture, whole.toImage());
    live.repaintNow();
    EXPECT_EQ(fills, 3) << "run once";

    fillAtFrame(12);
    live.series(0).clear();
    testsupport::SettleFrames();
    EXPECT_EQ(fills, 3);
    EXPECT_EQ(live.series(0).count(), 0);
}

// --- pictures and printing ---------------------------------------------------------------------

// A curve through the corners of a square in their order, back to the first: its outline is the
// square's (not a line in the order of x), and filled it leaves no pixel of its inside unpainted:
// in one colour, or, with points of their own colours, shading from white at the centre to the
// colour of each side.
TEST_F(ChartFixture, AFilledCurveKeepsItsOrderAndFillsItsInsideWithoutGaps)
{
    const QColor ground(100, 100, 100);
    chart.setBackgroundImage([&] {
        QImage plain(8, 8, QImage::Format_RGB32);
        plain.fill(ground);
        return plain;
    }(), true);
    ChartSeries &s = chart.addSeries(SeriesKind::Curve);
    s.setColor(Qt::black);
    s.setPenWidth(2);
    const double corners[][2] = {{20, 2}, {80, 2}, {80, 8}, {20, 8}, {20, 2}};
    for (const auto &c : corners)
        s.add(c[0], c[1]);
    chart.bottomAxis().setMinMax(25, 75);
    EXPECT_EQ(s.firstVisibleIndex(), -1) << "no corner inside 25 .. 75";
    chart.bottomAxis().setMinMax(0, 100);
    EXPECT_EQ(s.firstVisibleIndex(), 0);
    EXPECT_EQ(s.lastVisibleIndex(), 4);

    const QRect inside = QRect(at(20, 8), at(80, 2)).adjusted(4, 4, -4, -4);
    const auto black = [](QColor c) { return c.red() < 60 && c.green() < 60 && c.blue() < 60; };
    const auto unpainted = [&](QColor c) { return c == ground; };
    settle();
    QImage image = chart.toImage();
    EXPECT_EQ(countPixels(image, inside, black), 0) << "an outline only: no stroke across the square";
    EXPECT_GT(countPixels(image, QRect(at(50, 8).x(), at(50, 8).y() - 2, 1, 5), black), 0) << "its top edge";

    s.setFilled(true);
    s.setAreaColor(Qt::yellow);
    image = chart.toImage();
    EXPECT_EQ(countPixels(image, inside, [](QColor c) { return c == QColor(Qt::yellow); }),
              inside.width() * inside.height());
    EXPECT_EQ(image.pixelColor(at(90, 5)), ground) << "outside stays";

    // Points of their own colours: the wedge to each side shades to the colour of the point it
    // ends at, from white at the centre set.
    s.clear();
    const QColor colours[] = {Qt::blue, Qt::red, Qt::green, Qt::magenta, Qt::blue};
    for (int i = 0; i < 5; ++i)
        s.add(corners[i][0], corners[i][1], colours[i]);
    s.setFillCentre(50, 5);
    image = chart.toImage();
    EXPECT_EQ(countPixels(image, inside, unpainted), 0) << "no gap";
    // Each side in its colour, paler towards the centre (the other channels lifted), white there.
    const auto tinted = [](QColor c, QColor side) {
        const auto channel = [](int actual, int wanted) { return wanted == 255 ? actual >= 230 : actual <= 195; };
        return channel(c.red(), side.red()) && channel(c.green(), side.green()) && channel(c.blue(), side.blue());
    };
    const std::pair<QPoint, QColor> shades[] = {{at(50, 2.2), Qt::red},
                                                {at(79.5, 5), Qt::green},
                                                {at(50, 7.8), Qt::magenta},
                                                {at(20.5, 5), Qt::blue},
                                                {at(50, 5), Qt::white}};
    for (const auto &[point, colour] : shades)
        EXPECT_TRUE(tinted(image.pixelColor(point), colour)) << point.x() << "," << point.y() << ": "
                                                             << image.pixelColor(point).name().toStdString();
}

TEST_F(ChartFixture, PicturesShowTheSeriesInItsColour)
{
    testsupport::TempWorkDir dir;
    ChartSeries &s = chart.addSeries(SeriesKind::FastLine);
    s.setColor(Qt::red);
    s.setPenWidth(3);
    s.setData(std::vector<double>{0, 100}, std::vector<double>{5, 5});

    const QImage big = chart.toImage(1200, 700);
    EXPECT_EQ(big.size(), QSize(1200, 700));
    EXPECT_GT(countPixels(big, big.rect(), reddish), 1000); // a line across most of 1200 pixels

    chart.savePng(dir.file("chart.png"));
    chart.saveBmp(dir.file("chart.bmp"), 400, 300);
    chart.saveJpeg(dir.file("chart.jpg"), 90);
    const QImage png(dir.file("chart.png"));
    const QImage bmp(dir.file("chart.bmp"));
    const QImage jpg = LoadJpegFile(dir.file("chart.jpg"));
    EXPECT_EQ(png.size(), chart.size());
    EXPECT_EQ(bmp.size(), QSize(400, 300));
    EXPECT_EQ(jpg.size(), chart.size());
    for (const QImage *image : {&png, &bmp, &jpg})
        EXPECT_GT(countPixels(*image, image->rect(), reddish), 200);

    // A clear pen and a hidden series draw no line.
    s.setPenStyle(PenStyle::Clear);
    EXPECT_EQ(countPixels(chart.toImage(), chart.rect(), reddish), 0);
    s.setPenStyle(PenStyle::Dot);
    EXPECT_GT(countPixels(chart.toImage(), chart.rect(), reddish), 200);
    s.setVisible(false);
    EXPECT_EQ(countPixels(chart.toImage(), chart.rect(), reddish), 0);

    EXPECT_THROW(chart.savePng(dir.file("missing/chart.png")), EInOutError);
    EXPECT_THROW(chart.saveJpeg(dir.file("missing/chart.jpg"), 90), EInOutError);
}

TEST_F(ChartFixture, AChartWithoutAreaTakesDataAndRepaintsWithoutAPainterWarningAndShowsItOnceItHasRoom)
{
    struct Case {
        const char *what;
        std::function<void(Chart &)> leaveNoArea;
    };
    const Case cases[] = {
        {"shown at 0 x 0", [](Chart &chart) { chart.resize(0, 0); chart.show(); }},
        {"no height", [](Chart &chart) { chart.resize(400, 0); chart.show(); }},
        // As a window does that hides it and then narrows: the size comes with the next showing.
        {"narrowed while hidden, shown again", [](Chart &chart) {
             chart.resize(400, 300);
             chart.show();
             testsupport::Settle(&chart);
             chart.hide();
             chart.resize(0, 300);
             chart.show();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Chart chart;
        chart.setLegendVisible(false);
        ChartSeries &s = chart.addSeries(SeriesKind::FastLine);
        s.setColor(Qt::red);
        s.setPenWidth(3);
        testsupport::PaintWarnings warnings;
        c.leaveNoArea(chart);
        s.setData(std::vector<double>{0, 100}, std::vector<double>{5, 5});
        chart.requestReplot();
        testsupport::Settle(&chart);
        chart.repaintOverlay();
        chart.repaintNow();
        testsupport::Settle(&chart);
        EXPECT_EQ(warnings.lines().join('\n').toStdString(), "");

        chart.resize(400, 300);
        testsupport::Settle(&chart);
        const QImage shown = chart.grab().toImage();
        EXPECT_GT(countPixels(shown, shown.rect(), reddish), 200);
        EXPECT_EQ(warnings.lines().join('\n').toStdString(), "");
    }
}

TEST_F(ChartFixture, PaintsScaledIntoARectangleOfAHighResolutionDevice)
{
    ChartSeries &s = chart.addSeries(SeriesKind::FastLine);
    s.setColor(Qt::red);
    s.setPenWidth(2);
    s.setData(std::vector<double>{0, 100}, std::vector<double>{5, 5});
    chart.setBackgroundColor(Qt::white);

    QImage page(1500, 1100, QImage::Format_RGB32); // 5 x 3.7 inches at 300 dpi
    page.setDotsPerMeterX(11811);
    page.setDotsPerMeterY(11811);
    page.fill(Qt::black);
    const QRect target(page.width() / 40, page.height() / 40, page.width() - page.width() / 20,
                       page.height() - page.height() / 5);
    {
        QPainter painter(&page);
        chart.paintTo(painter, target);
    }
    auto white = [](QColor c) { return c == Qt::white; };
    EXPECT_GT(countPixels(page, target, white), target.width() * target.height() / 2);
    EXPECT_EQ(countPixels(page, QRect(0, 0, page.width(), target.top()), white), 0);
    EXPECT_EQ(countPixels(page, QRect(0, target.bottom() + 1, page.width(), page.height()), white), 0);
    // The line crosses the page at half height of the plot, several device pixels thick.
    const int redRows = countPixels(page, QRect(target.center().x(), target.top(), 1, target.height()), reddish);
    EXPECT_GE(redRows, 4);
    EXPECT_GT(countPixels(page, target, reddish), target.width() * 3);
}

TEST_F(ChartFixture, TitleLegendAndBackgroundPicture)
{
    const QRect before = chart.plotArea();
    chart.setTitleLines({"01: amp=1", "02: amp=2"});
    EXPECT_EQ(chart.title(), "01: amp=1\n02: amp=2");
    EXPECT_GT(chart.plotArea().top(), before.top()); // room for two lines
    chart.setTitle({});
    EXPECT_TRUE(chart.titleLines().isEmpty());
    EXPECT_EQ(chart.plotArea(), before);

    QImage logo(40, 40, QImage::Format_RGB32);
    logo.fill(QColor(0, 0, 255));
    chart.setBackgroundImage(logo);
    const QImage image = chart.toImage();
    EXPECT_EQ(image.pixelColor(2, 2), QColor(0, 0, 255));
    chart.setBackgroundImage({});
    chart.setBackgroundColor(Qt::yellow);
    EXPECT_EQ(chart.toImage().pixelColor(2, 2), QColor(Qt::yellow));
    EXPECT_EQ(chart.backColor(), QColor(Qt::yellow));
    chart.setBackWallColor(Qt::white);
    EXPECT_EQ(chart.backColor(), QColor(Qt::white));
}

TEST_F(ChartFixture, TitleLinesInTheirOwnColoursReportTheirClicks)
{
    chart.setTitleColor(Qt::black);
    chart.setTitleAlignment(Qt::AlignLeft);
    chart.setTitleLineColor(0, Qt::blue);
    chart.setTitleLineColor(1, Qt::green);
    chart.setTitleLines({"first.IRR: lamp", "second.IRR: led"});
    settle();
    const QRect top = chart.titleLineRect(0), second = chart.titleLineRect(1);
    ASSERT_FALSE(top.isEmpty());
    ASSERT_FALSE(second.isEmpty());
    EXPECT_LE(top.bottom(), second.top());
    EXPECT_LE(second.bottom(), chart.plotArea().top());
    EXPECT_TRUE(chart.titleLineRect(2).isEmpty());

    // Each line is drawn in its colour: blue pixels in the first line only, green in the second.
    const QImage image = chart.toImage();
    auto blue = [](QColor c) { return c.blue() > 150 && c.red() < 100 && c.green() < 100; };
    auto green = [](QColor c) { return c.green() > 90 && c.red() < 100 && c.blue() < 100; };
    // (Inner rectangles: the lines of one text sit close enough for a descender to touch the next.)
    const QRect topInner = top.adjusted(0, 0, 0, -3), secondInner = second.adjusted(0, 3, 0, 0);
    EXPECT_GT(countPixels(image, topInner, blue), 0);
    EXPECT_EQ(countPixels(image, topInner, green), 0);
    EXPECT_GT(countPixels(image, secondInner, green), 0);
    EXPECT_EQ(countPixels(image, secondInner, blue), 0);
    EXPECT_EQ(chart.titleLineColor(1), QColor(Qt::green));
    EXPECT_EQ(chart.titleLineColor(2), QColor(Qt::black)) << "a line without its own colour";
    // An indent keeps the text clear of the chart's left part.
    chart.setTitleIndent(300);
    const QImage indented = chart.toImage();
    const QRect line = chart.titleLineRect(0).adjusted(0, 0, 0, -3);
    EXPECT_EQ(countPixels(indented, QRect(line.left(), line.top(), 300, line.height()), blue), 0);
    EXPECT_GT(countPixels(indented, QRect(line.left() + 300, line.top(), 300, line.height()), blue), 0);
    chart.setTitleIndent(0);

    QSignalSpy titles(&chart, &Chart::titleClicked);
    QSignalSpy zooms(&chart, &Chart::zoomed);
    const QPoint onSecond(second.left() + 10, second.center().y());
    QTest::mousePress(surface(), Qt::RightButton, {}, onSecond);
    QTest::mouseRelease(surface(), Qt::RightButton, {}, onSecond);
    drag(Qt::LeftButton, QPoint(top.left() + 10, top.center().y()), at(60, 2));
    ASSERT_EQ(titles.count(), 2);
    EXPECT_EQ(titles[0][0].toInt(), 1);
    EXPECT_EQ(titles[0][1].value<Qt::MouseButton>(), Qt::RightButton);
    EXPECT_EQ(titles[0][2].toPoint(), onSecond);
    EXPECT_EQ(titles[1][0].toInt(), 0);
    EXPECT_EQ(titles[1][1].value<Qt::MouseButton>(), Qt::LeftButton);
    EXPECT_EQ(zooms.count(), 0) << "a drag from a title line does not zoom";
    QTest::mouseClick(surface(), Qt::RightButton, {}, at(50, 5));
    EXPECT_EQ(titles.count(), 2) << "the plot area is no title line";

    // Fewer lines drop the rest; none drop the title row.
    chart.setTitleLines({"only"});
    EXPECT_TRUE(chart.titleLineRect(1).isEmpty());
    EXPECT_EQ(chart.titleLineAt(onSecond), -1);
    chart.setTitleLines({});
    EXPECT_EQ(chart.titleLineAt(QPoint(top.left() + 10, top.center().y())), -1);
}

} // namespace chart_test
