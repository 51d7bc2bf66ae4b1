#include "history/integralpeak.h"
#include "history_fixture.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

namespace integralpeak_test {

using core::global;
using historytest::HistoryFixture;

class IntegralAndPeak : public HistoryFixture {
protected:
    // F1 over channel ch from `from` to `to` nm.
    static core::Global::HCFrecord &define(double from, double to, uint8_t ch = 0)
    {
        core::Global::HCFrecord &f = global.HcfFunctions[0];
        f.Channel = ch;
        f.FromWavelength = from;
        f.ToWavelength = to;
        f.MultiplyFactor = 1;
        return f;
    }

    // F1's peak: (wavelength, intensity) and the result, the wavelength given as 0.
    static std::tuple<float, float, double> peak()
    {
        float wavelength = 0;
        float intensity = 0;
        const double result = history::ComputeHistoryPeak(0, wavelength, intensity);
        return {wavelength, intensity, result};
    }
};

TEST_F(IntegralAndPeak, TheIntegralIsTheTrapezoidAreaCutAtTheChannelsRange)
{
    // Counts p at pixel p, 300 + 0.5 p nm: the spectrum is 2 (w - 300), its area from a to b
    // (b - 300)^2 - (a - 300)^2, which the trapezoids give exactly.
    setScope(0, [](int p) { return double(p); });
    const auto area = [](double a, double b) { return (b - 300) * (b - 300) - (a - 300) * (a - 300); };
    struct Case {
        double from, to, factor;
        double expected;
    };
    const std::vector<Case> cases{
        {310, 320, 1, area(310, 320)},
        {310, 320, 2.5, 2.5 * area(310, 320)},
        {310.25, 320.75, 1, area(310.25, 320.75)},
        {310.125, 310.375, 1, area(310.125, 310.375)},  // within one pixel interval
        {200, 310, 1, area(300, 310)},                   // starts at the first pixel
        {790, 900, 1, area(790, 799.5)},                 // ends at the last pixel
        {200, 900, 1, area(300, 799.5)},
        {799.5, 900, 1, 0},                              // from the last pixel: nothing left
        {100, 200, 1, 0},
        {900, 1000, 1, 0},
        {320, 310, 1, 0},                                // reversed
    };
    for (const Case &c : cases) {
        define(c.from, c.to).MultiplyFactor = c.factor;
        EXPECT_DOUBLE_EQ(history::ComputeHistoryIntegral(0), c.expected) << c.from << " .. " << c.to;
    }

    // 4096 pixels on rows of 3648: the area ends with the row, at 2123.5 nm.
    global.DeviceConfigs[0].NrPixels = 4096;
    define(300, 3000);
    EXPECT_DOUBLE_EQ(history::ComputeHistoryIntegral(0), area(300, 2123.5));
    // A stored channel beyond the channels in use is none: nothing is read.
    define(300, 400, 7);
    EXPECT_EQ(history::ComputeHistoryIntegral(0), 0);
    define(300, 400, 255);
    EXPECT_EQ(history::ComputeHistoryIntegral(0), 0);
}

TEST_F(IntegralAndPeak, TheWhiteTileMultipliesTheTransmittanceOfEachPixelAndOfTheEndsPixel)
{
    // 50 % everywhere; the tile is p / 10. The window 310.25 .. 311.25 nm runs from half of
    // pixel 20 to half of pixel 22: its ends take the tile of pixels 20 and 22, not in between.
    setScope(0, [](int) { return 1010.0; });
    for (int p = 0; p < core::MaxPixels; ++p)
        global.WhiteTile[0][p] = p / 10.0;
    define(310.25, 311.25).MeasureMode = core::ModeTransmittance;
    EXPECT_DOUBLE_EQ(history::ComputeHistoryIntegral(0), 50 * 1.0);
    core::MainUi().setChecked(ui::Tile1, true);
    const double head = (100 + 105) * 0.25 / 2;
    const double interior = (105 + 110) * 0.5 / 2;
    const double tail = (110 + 110) * 0.25 / 2;
    EXPECT_DOUBLE_EQ(history::ComputeHistoryIntegral(0), head + interior + tail);
}

TEST_F(IntegralAndPeak, SaturationMarksTheIntegralAndThePeakOverThePixelsTheyRead)
{
    setScope(0, [](int p) { return double(p); });
    struct Case {
        int saturatedPixel;
        int16_t setting;
        bool integral;  // window pixels 20 .. 40
        bool peak;      // samples 20 .. 41, one past To
    };
    const std::vector<Case> cases{
        {20, 1, true, true},
        {40, 1, true, true},
        {41, 1, false, true},
        {42, 1, false, false},
        {19, 1, false, false},
        {30, 0, false, false},
    };
    define(310, 320);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "pixel " << c.saturatedPixel << " setting " << c.setting);
        global.SaturatedPixels[0] = std::vector<uint32_t>(core::MaxPixels);
        global.SaturatedPixels[0][c.saturatedPixel] = 1;
        global.SaturationSetting = c.setting;
        global.FunctionSaturated = {};
        history::ComputeHistoryIntegral(0);
        EXPECT_EQ(global.FunctionSaturated[0], c.integral);
        global.FunctionSaturated = {};
        peak();
        EXPECT_EQ(global.FunctionSaturated[0], c.peak);
    }
}

TEST_F(IntegralAndPeak, ThePeakIsTheFirstHighestSplinePointStrictlyInsideTheWindow)
{
    // Resampling 12 samples (pixels 30 .. 41) gives 152 points per pixel: 0.5 / 152 nm apart.
    const float firstInside = 315 + 0.5f / 152;
    const float lastInside = 320 - 0.5f / 152;
    struct Case {
        const char *spectrum;
        std::function<double(int)> counts;
        float wavelength;
        float intensity;
    };
    const std::vector<Case> cases{
        // A parabola with its top on pixel 40 (320 nm) inside 315 .. 324.5 nm.
        {"top", [](int p) { return 1000.0 - 10.0 * (p - 40) * (p - 40); }, 320, 1000},
        // Falling from From, rising to To: the points on them do not count.
        {"falling", [](int p) { return 1000.0 - 10 * p; }, firstInside, 700 - 10.0f / 152},
        {"rising", [](int p) { return double(p); }, lastInside, 40 - 1.0f / 152},
        // Flat: every point is a maximum; the first one inside wins.
        {"flat", [](int) { return 0.0; }, firstInside, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.spectrum);
        setScope(0, c.counts);
        define(315, std::string(c.spectrum) == "top" ? 324.5 : 320);
        for (uint8_t output : {0, 1}) {
            global.HcfFunctions[0].PeakOutput = output;
            const auto [wavelength, intensity, result] = peak();
            EXPECT_FLOAT_EQ(wavelength, c.wavelength);
            EXPECT_FLOAT_EQ(intensity, c.intensity);
            EXPECT_EQ(result, output == 1 ? double(intensity) : double(wavelength));
        }
    }
}

TEST_F(IntegralAndPeak, AWindowWithoutTwoSamplesOrOutsideTheRowFindsNoPeak)
{
    setScope(0, [](int p) { return double(p); });
    struct Case {
        double from, to;
        uint8_t ch;
    };
    const std::vector<Case> cases{
        {100, 200, 0},  // To below the range: one sample
        {320, 310, 0},  // To below From
        {900, 1000, 0}, // above the range
        {310, 320, 5},  // a channel not in use
        {310, 320, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " .. " << c.to << " on " << int(c.ch));
        define(c.from, c.to, c.ch).PeakOutput = 0;
        EXPECT_EQ(peak(), std::make_tuple(0.0f, -9999.0f, 0.0));
        global.HcfFunctions[0].PeakOutput = 1;
        EXPECT_EQ(peak(), std::make_tuple(0.0f, -9999.0f, -9999.0));
    }

    // 4096 pixels on rows of 3648: the samples end with the row, its last pixel the highest.
    global.DeviceConfigs[0].NrPixels = 4096;
    define(2100, 3000).PeakOutput = 1;
    EXPECT_EQ(peak(), std::make_tuple(2123.5f, 3647.0f, 3647.0));
}

TEST_F(IntegralAndPeak, ThePeakHistoryDropsItsOldestEntryAndStopsAtAHundred)
{
    // Falling from From by 10 counts a pixel, raised by h: the peak is the first point inside,
    // 700 + h - 10 / 152 counts.
    const float firstInside = 315 + 0.5f / 152;
    const auto intensity = [](int h) { return float(700 + h - 10.0 / 152); };
    define(315, 320);
    const auto update = [](int h) {
        setScope(0, [h](int p) { return 1000.0 + h - 10 * p; });
        history::UpdatePeakHistory(0);
    };
    global.HcfFunctions[0].NrOfPeaks = 3;
    for (int h = 1; h <= 5; ++h)
        update(h);
    EXPECT_EQ(global.PeakHistoryCount[0], 3);
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_FLOAT_EQ(global.PeakHistoryIntensity[0][slot], intensity(slot + 3));
        EXPECT_FLOAT_EQ(global.PeakHistoryWavelength[0][slot], firstInside);
    }

    // A file may ask for more peaks than there are slots.
    global.PeakHistoryCount[0] = 0;
    global.HcfFunctions[0].NrOfPeaks = 500;
    for (int h = 1; h <= 150; ++h)
        update(h);
    EXPECT_EQ(global.PeakHistoryCount[0], 100);
    EXPECT_FLOAT_EQ(global.PeakHistoryIntensity[0][0], intensity(51));
    EXPECT_FLOAT_EQ(global.PeakHistoryIntensity[0][99], intensity(150));
    EXPECT_EQ(global.PeakHistoryCount[1], 0) << "the next function's history is untouched";
}

} // namespace integralpeak_test
