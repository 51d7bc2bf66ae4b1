/*
 * Checks the conversions between pixels and wavelengths and the cubic-spline routines.
 * PixelToWavelength evaluates a channel's quartic, and the fixture fills channel 1's wavelength
 * row from it. WavelengthToPixel, its walk forms and the table search invert that row by linear
 * interpolation, with sentinel values for points off either end. The spline tests build second
 * derivatives, interpolate with interval indices kept between calls, resample onto denser grids
 * and search for peaks, comparing against exact curves or a brute-force scan. The fixture resets
 * the shared global before and after each of its tests.
 */
#include "scripted_dialogs.h"
#include "state/global.h"
#include "state/wavelength.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <numbers>

namespace wavelength_test {

using core::global;

// The row is c0 + c1·p + c2·p² + c3·p³ + c4·p⁴: at p = 2 channel 3 gives 1 + 2·2 + 3·4 + 4·8 +
// 5·16 = 129, and at p = 0.5 the same terms give 1 + 1 + 0.75 + 0.5 + 0.3125.
TEST(PixelToWavelength, EvaluatesTheQuarticOfTheChannelsRow)
{
    core::WavelengthCoefTable coefs{};
    coefs[3] = {1, 2, 3, 4, 5};
    // Channel 4's constant row shows that the channel picks its own row of the table.
    coefs[4] = {900, 0, 0, 0, 0};
    EXPECT_DOUBLE_EQ(core::PixelToWavelength(3, coefs, 2.0f), 1 + 4 + 12 + 32 + 80);
    EXPECT_DOUBLE_EQ(core::PixelToWavelength(3, coefs, 0.5f), 1 + 1 + 0.75 + 0.5 + 0.3125);
    EXPECT_DOUBLE_EQ(core::PixelToWavelength(4, coefs, 2.0f), 900);
    // NaN never compares equal, so the answer for channel 8 is checked with isnan.
    EXPECT_TRUE(std::isnan(core::PixelToWavelength(8, coefs, 2.0f)));
}

// Channel 1 of two, 2048 pixels on a slightly curved wavelength scale.
class WavelengthToPixelTest : public ::testing::Test {
protected:
    static constexpr int N = 2048;

    // With coefficients 200, 0.4 and 1e-5 the row rises from 200 at pixel 0 to about 1060.7 at
    // pixel 2047.
    void SetUp() override
    {
        global = core::Global{};
        global.NrOfChannels = 2;
        // Allocation follows the channel count and comes before the filling loop, because W()
        // returns the allocated row that the loop writes into.
        core::AllocateSpectrumArrays();
        global.WavelengthCoefs[1] = {200, 0.4, 1e-5, 0, 0};
        setPixels(N);
        // Every entry up to MaxPixels is filled, not only the first N, so cases that set more
        // pixels than N still find real wavelengths there.
        for (int p = 0; p < core::MaxPixels; ++p)
            W()[p] = core::PixelToWavelength(1, global.WavelengthCoefs, float(p));
    }
    void TearDown() override { global = core::Global{}; }

    // Returned by reference, so writes through it, such as the fold in later tests, change what
    // WavelengthToPixel reads.
    static std::vector<double> &W() { return global.WavelengthData[1]; }
    static void setPixels(int n) { global.DeviceConfigs[1].NrPixels = uint16_t(n); }
};

// Inside the channel's pixels, outside them, and with a pixel count the row cannot hold.
TEST_F(WavelengthToPixelTest, InterpolatesInsideAndSignalsOutsideTheChannel)
{
    struct Case {
        const char *name;
        int ch;
        int nrPixels;
        double wavelength;
        float expected;
    };
    // Below pixel 0 gives -1, above the last pixel gives the usable count plus one, and a bad
    // channel or zero pixels gives -1. An end point within 0.00005 snaps to that pixel, but 0.001
    // off does not. The usable count is capped at MaxPixels, so 5000 pixels answer MaxPixels + 1
    // above the row; one pixel answers 0 on it and 2 above it.
    const Case cases[] = {
        {"pixel 0 within the tolerance", 1, N, W()[0] + 0.00005, 0},
        {"below pixel 0", 1, N, W()[0] - 0.001, -1},
        {"exactly pixel 10", 1, N, W()[10], 10.0f},
        {"half-way between 10 and 11", 1, N, (W()[10] + W()[11]) / 2, 10.5f},
        {"a quarter into the interval at 1000", 1, N, W()[1000] + (W()[1001] - W()[1000]) / 4, 1000.25f},
        {"exactly the last pixel", 1, N, W()[N - 1], N - 1},
        {"last pixel within the tolerance", 1, N, W()[N - 1] + 0.00005, N - 1},
        {"above the last pixel", 1, N, W()[N - 1] + 0.001, N + 1},
        {"channel equal to NrOfChannels", 2, N, W()[10], -1},
        {"channel beyond the tables", 200, N, W()[10], -1},
        {"no pixels", 1, 0, W()[0], -1},
        {"no pixels, above", 1, 0, W()[5], -1},
        {"one pixel, on it", 1, 1, W()[0], 0},
        {"one pixel, above it", 1, 1, W()[3], 2},
        {"more pixels than the row, inside", 1, 5000, W()[3000] + (W()[3001] - W()[3000]) / 2, 3000.5f},
        {"more pixels than the row, last", 1, 5000, W()[core::MaxPixels - 1], core::MaxPixels - 1},
        {"more pixels than the row, above", 1, 5000, W()[core::MaxPixels - 1] + 1, core::MaxPixels + 1},
    };
    // Each case sets its own pixel count, so the outcome does not depend on the order of the
    // cases.
    for (const Case &c : cases) {
        setPixels(c.nrPixels);
        EXPECT_FLOAT_EQ(core::WavelengthToPixel(uint8_t(c.ch), c.wavelength), c.expected) << c.name;
    }
}

// The walk answers what WavelengthToPixel answers for each wavelength: on the rising scale, and
// on a scale that folds back, where the first interval holding a wavelength counts.
TEST_F(WavelengthToPixelTest, ManyWavelengthsInOneWalk)
{
    // Walks count equally spaced wavelengths and compares each answer with a separate
    // WavelengthToPixel call.
    const auto walkMatchesEachPoint = [](const char *scale, double first, double step, int count) {
        std::vector<float> walked(static_cast<std::size_t>(count));
        core::WavelengthsToPixels(1, first, step, walked);
        for (int k = 0; k < count; ++k)
            EXPECT_FLOAT_EQ(walked[k], core::WavelengthToPixel(1, first + step * k)) << scale << " at " << k;
    };
    // The walk runs from 190 to 190 + 5 × 180 = 1090. It starts below pixel 0's 200 and ends past
    // the last pixel's 1060.7, so it reaches both end sentinels.
    walkMatchesEachPoint("rising", 190, 5, 181);
    std::vector<float> two(2);
    // One step jumps from W[10] to W[1000], 990 pixels, and both answers must still be exact
    // pixels.
    core::WavelengthsToPixels(1, W()[10], W()[1000] - W()[10], two);
    EXPECT_FLOAT_EQ(two[0], 10.0f);
    EXPECT_FLOAT_EQ(two[1], 1000.0f);

    // Pixels 600 .. 699 step back over the wavelengths of 400 .. 499.
    for (int p = 600; p < 700; ++p)
        W()[p] = W()[p - 200];
    // After the fold, pixels 600 to 699 repeat the wavelengths 361.6 to 402.1, which lie below
    // pixel 599's 443.2. The walk from 300 to 748.5 crosses these repeated wavelengths.
    walkMatchesEachPoint("folded", 300, 1.5, 300);
    core::WavelengthsToPixels(1, W()[450], 1, two);
    // W[450] appears both at pixel 450 and in the fold at 650; the answer 450 is the earlier
    // interval.
    EXPECT_FLOAT_EQ(two[0], 450.0f) << "the first interval holding it, not the fold's";

    // The vector is prefilled with 7, so getting all -1 back shows that every slot is written for
    // a channel that does not exist.
    std::vector<float> none(3, 7.0f);
    core::WavelengthsToPixels(2, 400, 5, none);
    EXPECT_EQ(none, std::vector<float>(3, -1.0f)) << "no such channel";
}

// One call per wavelength, the search going on from the last pixel found: the answers of
// WavelengthToPixel for wavelengths that rise, also past both ends and after a step back, and
// on a scale that folds back.
TEST_F(WavelengthToPixelTest, OneWalkOfSingleCalls)
{
    // Each list gets a fresh PixelWalk, which carries the last pixel found from one call to the
    // next.
    const auto walkMatches = [](const char *scale, const std::vector<double> &wavelengths) {
        core::PixelWalk walk;
        for (const double w : wavelengths)
            EXPECT_FLOAT_EQ(core::WavelengthToPixel(1, w, walk), core::WavelengthToPixel(1, w)) << scale << " at " << w;
    };
    std::vector<double> rising;
    // Steps of 3.7 from 190 to about 1300 start below the row and run well past its end.
    for (double w = 190; w <= 1300; w += 3.7)
        rising.push_back(w);
    walkMatches("rising", rising);
    // W[10] after 700 sends the walk far back from where it last stopped, and 600 then sends it
    // forward again.
    walkMatches("a step back", {500, 700, W()[10], W()[11], 600});
    for (int p = 600; p < 700; ++p)
        W()[p] = W()[p - 200];
    walkMatches("folded", rising);
}

// The table is 300 + 0.25·p in float, which is exact at every entry, so pixels compare exactly;
// t[12] + 0.125 lies half-way and gives 12.5.
TEST(WavelengthToPixelInTable, SearchesOnlyBetweenFirstAndLast)
{
    std::vector<float> table(core::MaxPixels);
    for (int p = 0; p < core::MaxPixels; ++p)
        table[p] = 300.0f + 0.25f * float(p);
    const std::span<const float> t(table);

    struct Case {
        const char *name;
        int first, last;
        float wavelength;
        float expected;
    };
    // Unlike WavelengthToPixel, a value below the range gives -1 and one above gives -2. A last
    // index past the table is cut to the end, 3647, and a first index below 0 is cut to 0. A range
    // wholly past the table gives -1.
    const Case cases[] = {
        {"below first", 5, 20, t[5] - 0.01f, -1},
        {"above last", 5, 20, t[20] + 0.01f, -2},
        {"on first", 5, 20, t[5], 5},
        {"inside", 5, 20, t[12] + 0.125f, 12.5f},
        {"on last", 5, 20, t[20], 20},
        {"below first within the tolerance", 5, 20, t[5] - 0.0005f, 5},
        {"above last within the tolerance", 5, 20, t[20] + 0.0005f, 20},
        {"single-element range", 7, 7, t[7] + 0.0005f, 7},
        {"last beyond the table", 3600, 9000, t[3647], 3647},
        {"above the table's end", 3600, 9000, t[3647] + 0.01f, -2},
        {"first before the table", -4, 3, t[0] - 0.01f, -1},
        {"range outside the table", 4000, 4100, t[10], -1},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(core::WavelengthToPixelInTable(t, int16_t(c.first), int16_t(c.last),
                                                       c.wavelength),
                        c.expected)
            << c.name;
}

// A cubic spline with the true end slopes reproduces a cubic exactly. So at each unevenly spaced
// node the second derivative must equal f'' = 6x − 4, and interpolation must match f to within
// 1e-9.
TEST(SplineSecondDerivatives, ClampedEndsReproduceACubicAndNaturalEndsAreZero)
{
    auto f = [](double x) { return x * x * x - 2 * x * x + x; };
    auto df = [](double x) { return 3 * x * x - 4 * x + 1; };
    auto d2f = [](double x) { return 6 * x - 4; };
    std::vector<double> x, y;
    for (double v : {-1.0, -0.4, 0.3, 0.5, 1.2, 2.0, 2.9})
        x.push_back(v), y.push_back(f(v));
    const int n = int(x.size());

    std::vector<double> y2(n);
    ASSERT_TRUE(core::SplineSecondDerivatives(x, y, n, df(x.front()), df(x.back()), y2));
    for (int i = 0; i < n; ++i)
        EXPECT_NEAR(y2[i], d2f(x[i]), 1e-9) << "point " << i + 1;

    // Interval indices are 1-based: lower = 1 and upper = 2 mean x[0] to x[1]. As v rises the
    // calls move upper along until it ends at n = 7.
    int lower = 1, upper = 2;
    for (double v = -1.0; v <= 2.9; v += 0.05) {
        double value = 0;
        ASSERT_TRUE(core::SplineInterpolate(x, y, y2, lower, upper, v, value));
        EXPECT_NEAR(value, f(v), 1e-9) << "at " << v;
    }
    EXPECT_EQ(upper, n);

    // Prefilled with 99, so zeros at the ends show they were written. Slopes of 1e31 ask for
    // natural ends, and a middle value above 0.1 shows the interior was still solved.
    std::vector<double> natural(n, 99.0);
    ASSERT_TRUE(core::SplineSecondDerivatives(x, y, n, 1e31, 1e31, natural));
    EXPECT_EQ(natural.front(), 0.0);
    EXPECT_EQ(natural.back(), 0.0);
    EXPECT_GT(std::fabs(natural[n / 2]), 0.1);
}

TEST(SplineInterpolate, MovesUpOneIntervalOnlyPastTheUpperPointAndNeverPastTheEnd)
{
    // With zero second derivatives the spline is the line y = 10x, so each value is easy to check.
    const std::vector<double> x{0, 1, 2, 3}, y{0, 10, 20, 30}, y2(4, 0.0);
    int lower = 1, upper = 2;
    double v = 0;
    // x = 1.0 equals the upper point x[1], so the interval does not move.
    ASSERT_TRUE(core::SplineInterpolate(x, y, y2, lower, upper, 1.0, v));
    EXPECT_EQ(lower, 1) << "x equal to xa[upper] stays in the interval";
    EXPECT_EQ(upper, 2);
    EXPECT_DOUBLE_EQ(v, 10);

    ASSERT_TRUE(core::SplineInterpolate(x, y, y2, lower, upper, 2.5, v));
    EXPECT_EQ(upper, 3) << "one step per call, even when x lies further on";
    // The first call at 2.5 only moved upper to 3; this second call reaches 4 and gives 10 × 2.5 =
    // 25.
    ASSERT_TRUE(core::SplineInterpolate(x, y, y2, lower, upper, 2.5, v));
    EXPECT_EQ(upper, 4);
    EXPECT_DOUBLE_EQ(v, 25);

    // upper is already n = 4, so 3.5 is extrapolated on the last interval: 35.
    ASSERT_TRUE(core::SplineInterpolate(x, y, y2, lower, upper, 3.5, v));
    EXPECT_EQ(upper, 4) << "beyond the last point the last interval extrapolates";
    EXPECT_DOUBLE_EQ(v, 35);
}

TEST(SplineInterpolate, EqualAbscissaeWarnAndLeaveTheValue)
{
    testsupport::ScriptedDialogs dialogs;
    dialogs.answer("error in routine SPLINT", platform::mrOk);
    // x[0] = x[1] gives a zero-width interval. The scripted OK closes the warning, the call
    // returns false, and v keeps 123.
    const std::vector<double> x{1, 1, 2}, y{5, 6, 7}, y2(3, 0.0);
    int lower = 1, upper = 2;
    double v = 123;
    EXPECT_FALSE(core::SplineInterpolate(x, y, y2, lower, upper, 1.0, v));
    EXPECT_EQ(v, 123);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].text, "error in routine SPLINT");
    EXPECT_EQ(dialogs.requests()[0].type, platform::MsgDlgType::Warning);
    EXPECT_EQ(dialogs.requests()[0].buttons, unsigned(platform::mbOK));
}

// The expected counts follow ceil(3648 / (2n)) points per interval plus a closing point. For n = 2
// that is 912 + 1 = 913 points, spaced 10 / 912 apart along the line of slope 0.4.
TEST(SplineResample, TwoPointsGiveTheStraightSegment)
{
    const std::vector<double> x{10, 20}, y{1, 5};
    std::vector<double> outX, outY;
    ASSERT_EQ(core::SplineResample(x, y, 2, outX, outY), 913);
    ASSERT_EQ(outX.size(), 913u);
    ASSERT_EQ(outY.size(), 913u);
    EXPECT_EQ(outX.front(), 10);
    EXPECT_EQ(outX.back(), 20);
    for (int i = 0; i < 913; ++i) {
        EXPECT_NEAR(outX[i], 10 + 10.0 * i / 912, 1e-9);
        EXPECT_NEAR(outY[i], 1 + 0.4 * (outX[i] - 10), 1e-9) << "point " << i + 1;
    }
}

TEST(SplineResample, KeepsEveryInputPointAndFollowsASine)
{
    struct Case {
        int n;
        int perInterval;
    };
    // Counts reach the largest arrays for the largest inputs: n = 1823 and 3648.
    for (const Case c : {Case{3, 608}, Case{20, 92}, Case{911, 3}, Case{1823, 2}, Case{1824, 1},
                         Case{3648, 1}}) {
        const double span = 2 * std::numbers::pi;
        std::vector<double> x(c.n), y(c.n);
        for (int i = 0; i < c.n; ++i) {
            x[i] = span * i / (c.n - 1);
            y[i] = std::sin(x[i]);
        }
        std::vector<double> outX, outY;
        const int count = core::SplineResample(x, y, c.n, outX, outY);
        ASSERT_EQ(count, (c.n - 1) * c.perInterval + 1) << "n = " << c.n;
        ASSERT_LE(count, core::MaxPixels);
        for (int i = 0; i < c.n; ++i) {
            // Input points land exactly on every perInterval-th output, so they are compared
            // without a tolerance.
            EXPECT_EQ(outX[i * c.perInterval], x[i]) << "n = " << c.n << ", point " << i + 1;
            EXPECT_EQ(outY[i * c.perInterval], y[i]) << "n = " << c.n << ", point " << i + 1;
        }
        // With only 3 points over a full period the spline is not held to the sine's 2e-3.
        if (c.n >= 20) {
            for (int i = 0; i < count; ++i)
                ASSERT_NEAR(outY[i], std::sin(outX[i]), 2e-3) << "n = " << c.n << " at " << outX[i];
        }
    }
}

TEST(SplineResample, EqualNeighbouringAbscissaeWarnOnceAndTheirIntervalsAreSkipped)
{
    // y = 2x + 1 on the abscissae 0 1 1 2 3 3 3 4: the distinct points are 0..4, five of them, so
    // ceil(3648 / 10) = 365 points per interval and 4 x 365 + 1 = 1461 points on the line itself.
    const std::vector<double> x{0, 1, 1, 2, 3, 3, 3, 4};
    std::vector<double> y;
    for (double v : x)
        y.push_back(2 * v + 1);
    testsupport::ScriptedDialogs dialogs;
    std::vector<double> outX, outY;
    int nestedCount = -1;
    // A scan handled while the warning is open resamples again: no second warning over it.
    dialogs.then("error in routine SPLINT", [&](const platform::DialogRequest &) {
        std::vector<double> ox, oy;
        nestedCount = core::SplineResample(x, y, 8, ox, oy);
    });
    // The handler resamples the same input while the warning is open. One entry in shown() and a
    // nested count of 1461 show that the nested call resamples but warns no more.
    ASSERT_EQ(core::SplineResample(x, y, 8, outX, outY), 1461);
    EXPECT_EQ(dialogs.shown(), QStringList{"error in routine SPLINT"});
    EXPECT_EQ(nestedCount, 1461);
    for (int i = 0; i < 1461; ++i) {
        // Five unit-spaced distinct points with 365 steps each give x = 4i / 1460.
        ASSERT_NEAR(outX[i], 4.0 * i / 1460, 1e-12) << "point " << i + 1;
        ASSERT_NEAR(outY[i], 2 * outX[i] + 1, 1e-9) << "point " << i + 1;
    }

    dialogs.clear();
    dialogs.answer("error in routine SPLINT");
    const std::vector<double> flat(5, 500.0);
    outX = {7};
    // Five equal abscissae leave one distinct point, fewer than two. The call returns 0, outX
    // keeps its 7, and the warning shows once.
    EXPECT_EQ(core::SplineResample(flat, y, 5, outX, outY), 0) << "one distinct abscissa";
    EXPECT_EQ(outX, std::vector<double>{7});
    EXPECT_EQ(dialogs.shown(), QStringList{"error in routine SPLINT"});
}

TEST(SplineRoutines, RefuseFewerThanTwoPointsOrCountsBeyondTheArrays)
{
    const std::vector<double> x{1, 2, 3}, y{4, 5, 6};
    // -1, 0 and 1 are too few points, and 4 exceeds the three values given; each call leaves its
    // outputs untouched.
    for (int n : {-1, 0, 1, 4}) {
        std::vector<double> outX{7}, outY{8};
        EXPECT_EQ(core::SplineResample(x, y, n, outX, outY), 0) << "n = " << n;
        EXPECT_EQ(outX, std::vector<double>{7});
        EXPECT_EQ(outY, std::vector<double>{8});

        std::vector<double> y2(3, 9.0);
        EXPECT_FALSE(core::SplineSecondDerivatives(x, y, n, 0, 0, y2)) << "n = " << n;
        EXPECT_EQ(y2, std::vector<double>(3, 9.0));
    }
    // 3650 values are supplied, so the refusal of 3649 comes from the count limit, not from the
    // input size.
    const std::vector<double> many(3650, 1.0);
    std::vector<double> outX, outY;
    EXPECT_EQ(core::SplineResample(many, many, 3649, outX, outY), 0);
    EXPECT_TRUE(outX.empty());

    std::vector<double> shortY2(2);
    EXPECT_FALSE(core::SplineSecondDerivatives(x, y, 3, 0, 0, shortY2));

    const std::vector<double> one{1};
    int lower = 1, upper = 2;
    double v = 5;
    // A single point cannot form the interval that upper = 2 names, so the call returns false and
    // v keeps 5.
    EXPECT_FALSE(core::SplineInterpolate(one, one, one, lower, upper, 1.0, v));
    EXPECT_EQ(v, 5);
}

// The peak search that passes over low stretches finds what visiting every resampled point finds:
// the first point beating the highest so far, kept as a float.
TEST(SplinePeak, FindsWhatVisitingEveryResampledPointFinds)
{
    struct Case {
        const char *what;
        int n;
        std::function<double(int)> y;
        double from, to;
    };
    const auto x = [](int i) { return 400 + 0.25 * i; };
    const std::vector<Case> cases{
        {"a line on noise", 400, [](int i) { return 2000 + 9000 * std::exp(-std::pow((i - 250) / 20.0, 2)) + 300 * std::sin(i * 0.3); }, 410, 500},
        {"the top beyond the window", 400, [](int i) { return 100.0 * i; }, 420, 450},
        {"equal maxima: the first", 300, [](int i) { return i % 50 == 25 ? 7.0 : 1.0; }, 401, 474},
        {"a spline overshooting between equal points", 200, [](int i) { return i == 100 || i == 101 ? 5.0 : 0.0; }, 400, 450},
        {"an overshoot above the highest point", 200,
         [](int i) { return i == 100 || i == 101 ? 10.0 : i == 150 ? 10.5 : 0.0; }, 400, 450},
        {"floats that tie", 200, [](int i) { return 1.0 + (i == 90 ? 1e-9 : i == 120 ? 2e-9 : 0); }, 400, 450},
        {"a window between two points", 50, [](int i) { return std::sin(i * 0.7); }, 405.1, 405.2},
        {"no point within the window", 50, [](int i) { return double(i); }, 300, 399},
        {"a value that is not a number", 100, [](int i) { return i == 40 ? std::nan("") : std::cos(i * 0.2); }, 400, 425},
        {"a short row", 2, [](int i) { return 3.0 - i; }, 399, 401},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<double> xs, ys, outX, outY;
        for (int i = 0; i < c.n; ++i) {
            xs.push_back(x(i));
            ys.push_back(c.y(i));
        }
        // Both sides keep -9999 and 1 when nothing lies in the window, as in the window from 300
        // to 399, which lies below the first x of 400.
        float intensity = -9999, wavelength = 1;
        const int m = core::SplineResample(xs, ys, c.n, outX, outY);
        for (int j = 0; j < m; ++j) {
            // outY is double but intensity is float, so each comparison is against the rounded
            // value. In the tie case, 1 + 1e-9 is kept as 1, and a later 1 + 2e-9 still beats it.
            if (outY[std::size_t(j)] > intensity && c.from < outX[std::size_t(j)] && outX[std::size_t(j)] < c.to) {
                intensity = float(outY[std::size_t(j)]);
                wavelength = float(outX[std::size_t(j)]);
            }
        }
        float peakIntensity = -9999, peakWavelength = 1;
        core::SplineWorkspace work;
        core::SplinePeak(xs, ys, c.n, c.from, c.to, peakIntensity, peakWavelength, work);
        EXPECT_EQ(peakWavelength, wavelength);
        // NaN never compares equal, so both results being NaN also passes.
        EXPECT_TRUE(peakIntensity == intensity || (std::isnan(peakIntensity) && std::isnan(intensity)));
    }
}

} // namespace wavelength_test
