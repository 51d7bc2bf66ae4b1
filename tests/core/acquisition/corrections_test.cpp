/*
 * Checks the per-scan correction steps on the global spectrum rows: smoothing with alternating
 * weights, the non-linearity polynomial, saved-dark subtraction and drift correction by a
 * reference channel. The fixture allocates rows for two active 100-pixel channels, read over all
 * their pixels. Each test fills ScopeData and the related rows with known values, calls a step and
 * compares pixels with values worked out by hand. Smoothing and dark subtraction keep per-scan
 * flags (ScanSmoothed, SavedDarkSubtracted), which the tests reset between cases, since a set flag
 * turns a repeat call into a no-op. Rows hold core::MaxPixels values, more than a channel's
 * pixels, so tests also check what lies past a channel's end.
 */
#include "core/acquisition/corrections.h"
#include "device_fixture.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/windowmodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace corrections_test {

using core::global;

// Two active channels of 100 pixels, read over pixels 0..99.
class CorrectionsTest : public ::testing::Test {
protected:
    static constexpr int N = 100;

    // Rows are allocated after NrOfChannels is set to 2, so only channels 0 and 1 get them; a test
    // that raises the count later has a counted channel with no rows.
    void SetUp() override
    {
        testsupport::ResetProgramState();
        global.NrOfChannels = 2;
        core::AllocateSpectrumArrays();
        for (int ch = 0; ch < 2; ++ch) {
            global.ChannelActive[ch] = 1;
            global.DeviceConfigs[ch].NrPixels = N;
            global.MeasConfigs[ch].StartPixel = 0;
            global.MeasConfigs[ch].StopPixel = N - 1;
        }
    }
    void TearDown() override
    {
        testsupport::ResetProgramState();
    }

    // A reference into the global row, so tests write the scan that the corrections read.
    static std::vector<double> &scope(int ch = 0) { return global.ScopeData[ch]; }
    static void fill(std::vector<double> &row, double value) { std::fill(row.begin(), row.end(), value); }
};

// Coefficient i multiplies x to the power i: at x = 2, the terms are 1·1, 2·2, 3·4, and so on up
// to 8·128.
TEST(NonLinPolynomial, SumsEightPowers)
{
    EXPECT_DOUBLE_EQ(core::NonLinPolynomial({1, 2, 3, 4, 5, 6, 7, 8}, 2),
                     1 + 4 + 12 + 32 + 80 + 192 + 448 + 1024);
}

TEST_F(CorrectionsTest, SmoothingWeightsAlternateAndAddUp)
{
    struct Case {
        int16_t w;
        std::vector<double> weights;
        double divisor;
    };
    // A window of 2w+1 pixels with weights alternating w, w+1, …, w, divided by 2w(w+1). For w = 2
    // that is 2+3+2+3+2 = 12 = 2·2·3.
    const Case cases[] = {
        {1, {1, 2, 1}, 4},
        {2, {2, 3, 2, 3, 2}, 12},
        {3, {3, 4, 3, 4, 3, 4, 3}, 24},
    };
    for (const Case &c : cases) {
        fill(scope(), 0);
        scope()[50] = c.divisor;  // an impulse: each neighbour gets its weight
        global.SmoothingPixels[0] = c.w;
        global.ScanSmoothed[0] = false;
        core::SmoothScope(0);
        // The window is checked with one extra offset on each side, and those pixels must stay 0.
        for (int k = -c.w - 1; k <= c.w + 1; ++k) {
            const double expected = std::abs(k) > c.w ? 0 : c.weights[std::size_t(k + c.w)];
            EXPECT_DOUBLE_EQ(scope()[std::size_t(50 + k)], expected) << "w " << c.w << ", offset " << k;
        }
    }
}

TEST_F(CorrectionsTest, SmoothingLeavesTheEndsAndAWindowThatDoesNotFit)
{
    auto zigzag = [] {
        for (int p = 0; p < core::MaxPixels; ++p)
            scope()[std::size_t(p)] = p % 2 ? 10 : 0;
    };
    // With w 2 and no left skip, the first smoothed pixel is 2, so pixels 0 and 1 keep their
    // zigzag values.
    zigzag();
    global.SmoothingPixels[0] = 2;
    global.SkipPixelsRight[0] = 3;
    core::SmoothScope(0);
    const std::vector<double> &s = scope();
    EXPECT_EQ(s[0], 0);
    EXPECT_EQ(s[1], 10);
    EXPECT_NE(s[2], 0);
    EXPECT_NE(s[94], 0);  // last pixel with a whole window: 100 - 3 - 2 - 1
    for (int p = 95; p <= 100; ++p)
        EXPECT_EQ(s[std::size_t(p)], p % 2 ? 10 : 0) << "pixel " << p;

    // The flag is cleared first; otherwise the second call would return without work.
    zigzag();
    global.ScanSmoothed[0] = false;
    // Skipping 48 on each side leaves 4 pixels, fewer than the 5 of a w-2 window, so no pixel
    // changes, yet the scan still counts as smoothed.
    global.SkipPixelsLeft[0] = 48;
    global.SkipPixelsRight[0] = 48;
    core::SmoothScope(0);
    for (int p = 0; p < N; ++p)
        ASSERT_EQ(s[std::size_t(p)], p % 2 ? 10 : 0) << "pixel " << p;
    EXPECT_TRUE(global.ScanSmoothed[0]);
}

TEST_F(CorrectionsTest, SmoothingSumsEachWindowInItsOwnOrder)
{
    // Values that are no whole counts (after a non-linearity correction), so that another order
    // of the additions would round differently: every value is the window's sum from its first
    // pixel to its last, divided once. Windows of several widths and both ends skipped.
    global.DeviceConfigs[0].NrPixels = core::MaxPixels;
    // A fixed-seed 64-bit congruential sequence. The top 53 bits give a fraction in [0, 1), which
    // is scaled to non-integer values below about 61856, the same on every run.
    std::vector<double> x(core::MaxPixels);
    uint64_t state = 12345;
    for (double &v : x) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        v = double(state >> 11) * 0x1p-53 * 60000.0 / 0.97;
    }
    for (const int w : {1, 2, 5, 17}) {
        SCOPED_TRACE(testing::Message() << "w " << w);
        scope() = x;
        global.SmoothingPixels[0] = static_cast<int16_t>(w);
        global.SkipPixelsLeft[0] = 3;
        global.SkipPixelsRight[0] = 6;
        global.ScanSmoothed[0] = false;
        core::SmoothScope(0);
        // The smoothed span runs from skipLeft + w to NrPixels − skipRight − w − 1. For w 5, that
        // is pixels 8 to MaxPixels − 12.
        const int first = 3 + w;
        const int last = core::MaxPixels - 6 - w - 1;
        for (int t = 0; t < core::MaxPixels; ++t) {
            double expected = x[std::size_t(t)];
            if (t >= first && t <= last) {
                double sum = 0;
                for (int k = -w; k <= w; ++k)
                    sum += ((k + w) % 2 ? w + 1 : w) * x[std::size_t(t + k)];
                expected = sum / (2.0 * w * (w + 1));
            }
            ASSERT_EQ(scope()[std::size_t(t)], expected) << "pixel " << t;
        }
    }
}

TEST_F(CorrectionsTest, SmoothingRunsOncePerScan)
{
    for (int p = 0; p < N; ++p)
        scope()[std::size_t(p)] = p % 3 ? 30 : 0;
    global.SmoothingPixels[0] = 1;
    core::SmoothScope(0);
    const std::vector<double> once = scope();
    // The flag set by the first call makes the second one change nothing.
    core::SmoothScope(0);
    EXPECT_EQ(scope(), once);
    EXPECT_NE(once[1], 30);

    // Width 0 smooths nothing, but it still marks the scan as smoothed.
    global.SmoothingPixels[1] = 0;
    core::SmoothScope(1);
    EXPECT_TRUE(global.ScanSmoothed[1]);
}

TEST_F(CorrectionsTest, IrradianceSmoothsAsItsCalibrationAndTheWidthStays)
{
    struct Case {
        const char *name;
        uint8_t mode;
        bool chartShown;
        int16_t expected;
    };
    // Irradiance mode, or a visible irradiance chart, copies the calibration width 4 into
    // SmoothingPixels. Nothing restores the 2 afterwards, so the last scope-mode case still
    // smooths with 4.
    const Case cases[] = {
        {"scope mode", core::ModeScope, false, 2},
        {"irradiance mode", core::ModeIrradiance, false, 4},
        {"irradiance chart shown", core::ModeScope, true, 4},
        {"scope mode after irradiance", core::ModeScope, false, 4},
    };
    global.SmoothingPixels[0] = 2;
    global.IrrCalSmoothingPixels[0] = 4;
    for (const Case &c : cases) {
        global.MeasMode = c.mode;
        global.IrrChartVisible = c.chartShown;
        global.ScanSmoothed[0] = false;
        core::SmoothScope(0);
        EXPECT_EQ(global.SmoothingPixels[0], c.expected) << c.name;
    }
}

TEST_F(CorrectionsTest, SmoothingAllChannelsComesBackInSinglePrecision)
{
    for (int p = 0; p < core::MaxPixels; ++p) {
        scope(0)[std::size_t(p)] = 0.1 + p;
        scope(1)[std::size_t(p)] = 0.1 + p;
    }
    global.SmoothingPixels[0] = 1;
    global.SmoothingPixels[1] = 0;
    // Channel 1 with width 0 ends up neither rounded to single precision nor marked, unlike
    // SmoothScope, which does mark a width-0 scan.
    core::SmoothAllScopes();

    EXPECT_EQ(scope(0)[0], double(0.1f));  // not smoothed, still rounded
    EXPECT_NEAR(scope(0)[50], 50.1, 1e-5); // a straight line smooths to itself
    for (int p = 0; p < N; ++p)
        EXPECT_EQ(scope(0)[std::size_t(p)], double(float(scope(0)[std::size_t(p)]))) << "pixel " << p;
    EXPECT_EQ(scope(0)[N], 0.1 + N);       // beyond the channel's pixels
    EXPECT_EQ(scope(1)[0], 0.1);
    EXPECT_TRUE(global.ScanSmoothed[0]);
    EXPECT_FALSE(global.ScanSmoothed[1]);
}

TEST_F(CorrectionsTest, NonLinearityDividesByThePolynomialHeldAtItsLimits)
{
    struct Case {
        const char *name;
        double c0;
        double scope;
        bool highRes;
        double expected;
    };
    // P(x) = c0 + 0.0001 x over 500 .. 15000 counts; dark 100.
    const Case cases[] = {
        {"below the range: P(500)", 0.5, 200, false, 200 / 0.55},
        {"inside the range: P(counts)", 0.5, 1100, false, 1100 / 0.6},
        {"above the range: P(15000)", 0.5, 20100, false, 20100 / 2.0},
        {"16-bit counts are quartered", 0.5, 4100, true, 4100 / 0.6},
        {"a polynomial of 0 leaves the value", -0.05, 200, false, 200},
    };
    // The dark row of 100 is subtracted to get the counts x at which P is evaluated.
    global.DarkSaved[0] = true;
    global.NonLinLowCounts[0] = 500;
    global.NonLinHighCounts[0] = 15000;
    fill(global.DarkData[0], 100);
    // Worked cases: 1100 gives x = 1000 and P = 0.6; 200 gives x = 100, raised to 500, so P =
    // 0.55; 20100 gives x = 20000, held at 15000, so P = 2.0. With HighResAdc, 4100 gives 4000/4 =
    // 1000. With c0 = −0.05, P(500) is 0 and the value stays.
    for (const Case &c : cases) {
        global.NonLinCoefs[0] = {c.c0, 0.0001, 0, 0, 0, 0, 0, 0};
        global.HighResAdc = c.highRes;
        fill(scope(), c.scope);
        core::ApplyNonLinearityCorrection(0);
        EXPECT_NEAR(scope()[10], c.expected, 1e-9) << c.name;
    }
}

TEST_F(CorrectionsTest, NonLinearityNeedsADarkAndKeepsToTheReadPixels)
{
    struct Case {
        const char *name;
        bool darkSaved;
        uint8_t detectorType;
        bool dynamicDark;
        bool corrected;
    };
    const Case cases[] = {
        {"no dark", false, 1, true, false},
        {"a saved dark", true, 1, false, true},
        {"dynamic dark of a type-5 detector", false, 5, true, true},
        {"type-5 detector, dynamic dark off", false, 5, false, false},
        {"dynamic dark of a type-4 detector", false, 4, true, false},
    };
    // A constant polynomial of 2 halves every corrected pixel, 1000 to 500, whatever the counts.
    global.NonLinCoefs[0] = {2, 0, 0, 0, 0, 0, 0, 0};
    global.NonLinLowCounts[0] = 500;
    global.NonLinHighCounts[0] = 15000;
    global.MeasConfigs[0].StartPixel = 10;
    global.MeasConfigs[0].StopPixel = 5000;  // clamped to the row
    for (const Case &c : cases) {
        global.DarkSaved[0] = c.darkSaved;
        global.DeviceConfigs[0].DetectorType = c.detectorType;
        core::MainUi().setChecked(QStringLiteral("CorrectforDynamicDark1"), c.dynamicDark);
        fill(scope(), 1000);
        core::ApplyNonLinearityCorrection(0);
        // Pixel 9 lies before StartPixel and stays. The row's last pixel is corrected even though
        // NrPixels is 100, which shows that the stop is held to the row, not to the channel.
        EXPECT_EQ(scope()[9], 1000) << c.name;
        EXPECT_EQ(scope()[10], c.corrected ? 500 : 1000) << c.name;
        EXPECT_EQ(scope()[core::MaxPixels - 1], c.corrected ? 500 : 1000) << c.name;
    }
}

TEST_F(CorrectionsTest, SavedDarkIsSubtractedOnceInScopeModeOnly)
{
    struct Case {
        const char *name;
        uint8_t mode;
        bool itemChecked;
        int16_t active;
        bool subtracted;
    };
    const Case cases[] = {
        {"scope mode", core::ModeScope, true, 1, true},
        {"absorbance mode", core::ModeAbsorbance, true, 1, false},
        {"item unchecked", core::ModeScope, false, 1, false},
        {"inactive channel", core::ModeScope, true, 0, false},
    };
    fill(global.DarkData[0], 100);
    for (const Case &c : cases) {
        global.MeasMode = c.mode;
        core::MainUi().setChecked(QStringLiteral("SubtractSavedDark1"), c.itemChecked);
        global.ChannelActive[0] = c.active;
        // The flag is cleared for each case, so two calls in a row show that only the first
        // subtracts.
        global.SavedDarkSubtracted[0] = false;
        fill(scope(), 1000);
        core::SubtractSavedDark(0);
        core::SubtractSavedDark(0);
        EXPECT_EQ(scope()[0], c.subtracted ? 900 : 1000) << c.name;
        EXPECT_EQ(scope()[N - 1], c.subtracted ? 900 : 1000) << c.name;
        EXPECT_EQ(scope()[N], 1000) << c.name << ": beyond the channel's pixels";
        EXPECT_EQ(global.SavedDarkSubtracted[0], c.subtracted) << c.name;
    }
}

TEST_F(CorrectionsTest, AllChannelVariantsSkipChannelsWithoutRows)
{
    core::MainUi().setChecked(QStringLiteral("SubtractSavedDark1"), true);
    // A pixel count beyond the row length: subtraction stops at the row's last index, MaxPixels −
    // 1.
    global.DeviceConfigs[1].NrPixels = 5000;  // more than the rows hold
    global.ChannelActive.fill(1);
    global.SmoothingPixels.fill(1);
    global.DarkSaved.fill(true);
    for (int ch = 0; ch < 2; ++ch) {
        fill(scope(ch), 1000);
        fill(global.DarkData[ch], 100);
    }
    global.NrOfChannels = 3;  // channel 2 counted but never allocated

    core::SmoothAllScopes();
    core::SubtractSavedDarkAll();
    // Channels 2 and up have no rows. Each step must leave them alone, and their flags must stay
    // false.
    for (uint8_t ch = 2; ch < core::MaxChannels; ++ch) {
        core::SmoothScope(ch);
        core::SubtractSavedDark(ch);
        core::ApplyNonLinearityCorrection(ch);
    }
    EXPECT_EQ(scope(0)[N - 1], 900);
    EXPECT_EQ(scope(0)[N], 1000);
    EXPECT_EQ(scope(1)[core::MaxPixels - 1], 900);
    EXPECT_FALSE(global.SavedDarkSubtracted[2]);
    EXPECT_FALSE(global.ScanSmoothed[2]);
}

// Channel 0 corrected by reference channel 1. Channel 0 has 1000 counts of light over dark 100;
// channel 1 has a saved reference 800 above its dark 50 and a present signal that rises by 10
// counts per pixel.
class DriftCorrectionTest : public CorrectionsTest {
protected:
    // Channel 1's wavelengths sit half a pixel lower, so its value at channel 0's pixel p is (r[p]
    // + r[p+1]) / 2. The result is dark0 + (scope0 − dark0) · (ref1 − dark1) / (that − dark1).
    void SetUp() override
    {
        CorrectionsTest::SetUp();
        core::MainUi().setChecked(QStringLiteral("bySpectrometerchannel1"), true);
        global.DriftReferenceSaved = true;
        global.DriftDarkSaved = true;
        global.DriftReferenceChannel = 1;
        global.DriftCorrect[0] = true;
        for (int p = 0; p < N; ++p) {
            global.WavelengthData[0][std::size_t(p)] = 400 + p;
            global.WavelengthData[1][std::size_t(p)] = 400 + p + shift;
            global.ScopeData[1][std::size_t(p)] = 250 + 10 * p;
        }
        fill(scope(0), 1100);
        fill(global.DarkData[0], 100);
        fill(global.DarkData[1], 50);
        fill(global.ReferenceData[1], 850);
        // The hook supplies the common wavelength range from the fields below, so a test can widen
        // it before calling.
        core::hooks.DriftCommonRange = [this](int16_t, float &low, float &high) {
            low = rangeLow;
            high = rangeHigh;
        };
    }

    double shift = -0.5;  // channel 0's pixel p lies at channel 1's pixel p + 0.5
    float rangeLow = 405;
    float rangeHigh = 420;
};

TEST_F(DriftCorrectionTest, ScalesLightAboveDarkInsideTheCommonRange)
{
    global.ScopeData[1][12] = 50;  // the reference channel's signal at its dark here
    global.ScopeData[1][13] = 50;
    struct Variant {
        const char *name;
        void (*run)();
        double tolerance;
    };
    const Variant variants[] = {
        {"SmoothScope", [] { core::SmoothScope(0); }, 1e-9},
        {"SmoothAllScopes", [] { core::SmoothAllScopes(); }, 1e-3},
    };
    for (const Variant &v : variants) {
        fill(scope(0), 1100);
        v.run();
        const std::vector<double> &r = global.ScopeData[1];
        for (int p = 0; p < N; ++p) {
            const double signal = (r[std::size_t(p)] + r[std::size_t(p) + 1]) / 2 - 50;
            // In the range 405 to 420, pixels 6 to 19 are corrected. At pixel 12, (50 + 50) / 2 −
            // 50 = 0 leaves no signal to divide by, so the pixel is left at 1100.
            const bool inside = p >= 6 && p <= 19 && p != 12;  // pixel 12 has no signal
            const double expected = inside ? 100 + 1000 * 800 / signal : 1100;
            EXPECT_NEAR(scope(0)[std::size_t(p)], expected, v.tolerance) << v.name << ", pixel " << p;
        }
    }

    // Applied on every call, also when the scan has been smoothed already.
    fill(scope(0), 1100);
    core::SmoothScope(0);
    core::SmoothScope(0);
    // Pixel 6 reads (310 + 320) / 2 − 50 = 265. Two calls apply the factor 800/265 twice.
    EXPECT_NEAR(scope(0)[6], 100 + 1000 * std::pow(800 / 265.0, 2), 1e-9);
}

TEST_F(DriftCorrectionTest, StaysWithinBothChannelsPixels)
{
    // The range reaches past both channels' pixels on a common wavelength scale.
    rangeHigh = 1e9f;
    for (int p = 0; p < core::MaxPixels; ++p) {
        global.WavelengthData[0][std::size_t(p)] = 400 + p;
        global.WavelengthData[1][std::size_t(p)] = 400 + p;
    }

    // Channel 0's pixel 99 falls exactly on channel 1's last pixel, beyond which channel 1
    // holds nothing of its own.
    const double poison = std::numeric_limits<double>::quiet_NaN();
    // NaN one past channel 1's last pixel: any read beyond it would turn the result into NaN and
    // fail the check.
    global.ScopeData[1][N] = poison;
    global.ReferenceData[1][N] = poison;
    global.DarkData[1][N] = poison;
    core::SmoothScope(0);
    EXPECT_NEAR(scope(0)[99], 100 + 1000 * 800 / (200.0 + 10 * 99), 1e-9);

    // Channel 1 covers the whole row; channel 0's row beyond its 100 pixels holds wavelengths
    // of an earlier configuration, which are not its data.
    global.DeviceConfigs[1].NrPixels = core::MaxPixels;
    for (int p = 0; p < core::MaxPixels; ++p)
        global.ScopeData[1][std::size_t(p)] = 250 + 10 * p;
    // The dark and reference rows are refilled, which also overwrites the NaN written above.
    fill(global.DarkData[1], 50);
    fill(global.ReferenceData[1], 850);
    fill(scope(0), 1100);
    core::SmoothScope(0);
    EXPECT_NEAR(scope(0)[99], 100 + 1000 * 800 / (200.0 + 10 * 99), 1e-9);
    // These wavelengths overlap channel 1, but channel 0 has only 100 pixels, so its row from N on
    // must keep 1100.
    for (int p = N; p < core::MaxPixels; ++p)
        ASSERT_EQ(scope(0)[std::size_t(p)], 1100) << "pixel " << p;

    // A reference channel that has no rows corrects nothing.
    global.DriftReferenceChannel = 5;
    fill(scope(0), 1100);
    core::SmoothScope(0);
    EXPECT_EQ(scope(0)[50], 1100);
}

} // namespace corrections_test
