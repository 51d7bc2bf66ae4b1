/*
 * Tests the irradiance auto-adjust. AutoAdjustIntegrationTime moves one channel's time towards the
 * middle of the count limits, based on its peak. AveragesForScanDuration derives averages from a
 * scan duration. InIrradianceContext decides when auto-adjust applies, and
 * InterpolateAutoAdjustDark builds a dark spectrum from two stored darks. The fixture sets two
 * active Ham8378 channels at 10 ms and 3 averages in irradiance mode, and resets all program state
 * before and after each test.
 */
#include "core/acquisition/irrautoadjust.h"
#include "device_fixture.h"
#include "platform/tickclock.h"
#include "scripted_dialogs.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/formatsettings.h"
#include "state/windowmodel.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace irrautoadjust_test {

using core::global;
using core::MainUi;

class IrrAutoAdjust : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset();
        global.NrOfChannels = 2;
        global.ChannelActive = {1, 1};
        for (int ch = 0; ch < 2; ++ch) {
            global.DeviceConfigs[ch].DetectorType = core::DetectorHam8378;   // minimum 0.56 ms
            global.MeasConfigs[ch].IntegrationTime = 10;
            global.MeasConfigs[ch].NrOfAverages = 3;
        }
        global.MeasMode = core::ModeIrradiance;
        // Spectrum arrays are allocated only after the channel count and detectors are set.
        core::AllocateSpectrumArrays();
    }
    // Resetting again after the test keeps its globals and hooks from reaching later tests.
    void TearDown() override { reset(); }
    static void reset()
    {
        testsupport::ResetProgramState();
    }

    platform::DrivenClock clock{1000};
    // Records every dialog, so tests can assert that auto-adjust shows none.
    testsupport::ScriptedDialogs dialogs;
};

// Trace for "lowered less than 0.001 ms": minC is 16383 × 0.8999 = 14743.06, so the target is
// 14743.88. Then 10 × 14743.88 / 14745 = 9.99924, which is a change under 0.001, so 0.01 is taken
// off instead, giving 9.98924. A raised time stops at the AAI largest time, and any time stops at
// the detector's 600000 ms. A result never goes below the 0.56 ms minimum, even when a peak of 0
// or 1 gives no usable ratio.
TEST_F(IrrAutoAdjust, TheTimeMovesTowardsTheMiddleOfTheLimits)
{
    struct Case {
        const char *name;
        bool highRes;
        double minLimit;
        double maxLimit;
        double maxTime;
        float time;
        double peak;
        bool saturated;
        double expected;
    };
    const Case cases[] = {
        // 16-bit: minC 26214, maxC 58981.5, target 42597.75.
        {"16-bit peak above the upper limit", true, 40, 90, 1000, 100, 60000, false, 70.99625},
        // 14-bit: minC 6553.2, maxC 14744.7, target 10648.95.
        {"saturated: a quarter", false, 40, 90, 1000, 10, 16383, true, 2.5},
        {"saturated below 4 x minimum: target / peak", false, 40, 90, 1000, 2, 16383, true, 1.3},
        {"saturated without a usable peak", false, 40, 90, 1000, 2, 0, true, 0.56},
        {"saturated with a peak of 1", false, 40, 90, 1000, 2, 1, true, 0.56},
        {"peak between the limits", false, 40, 90, 1000, 10, 12000, false, 10},
        {"peak below the lower limit", false, 40, 90, 1000, 10, 1000, false, 106.4895},
        {"raised no further than the largest time", false, 40, 90, 1000, 500, 1000, false, 1000},
        {"above the largest time with the peak between the limits", false, 40, 90, 50, 80, 12000, false, 50},
        {"lowered less than 0.001 ms: by 0.01 ms", false, 89.99, 90, 1000, 10, 14745, false, 9.98924},
        {"never below the minimum", false, 40, 90, 1000, 0.6f, 16000, false, 0.56},
        // Every detector takes at most 600000 ms, whatever the settings ask.
        {"a largest time beyond the detector's", false, 40, 90, 1000000, 10000, 10, false, 600000},
        {"limits beyond a double's range", false, 1e308, 1e308, 1e300, 10, 12000, false, 600000},
        {"limits that give no target", false, -1e308, 1e308, 1000, 2000, 12000, false, 1000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        global.HighResAdc = c.highRes;
        global.AAIMinLimit = c.minLimit;
        global.AAIMaxLimit = c.maxLimit;
        global.AAIMaxInttime = c.maxTime;
        // Only channel 1 is adjusted. The checks below confirm its averages and channel 0's time
        // are not touched.
        global.ChannelSaturated[1] = c.saturated;
        global.MeasConfigs[1].IntegrationTime = c.time;

        core::AutoAdjustIntegrationTime(1, c.peak);

        EXPECT_NEAR(global.MeasConfigs[1].IntegrationTime, c.expected, 1e-4);
        EXPECT_EQ(global.MeasConfigs[1].NrOfAverages, 3u);
        EXPECT_FLOAT_EQ(global.MeasConfigs[0].IntegrationTime, 10);
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// Averages start at -7, so a call that left them unset would show. A time longer than the duration
// still gives 1. Detector type 0, which has no scan time, gives 500.
TEST_F(IrrAutoAdjust, AveragesKeepTheScanDuration)
{
    struct Case {
        uint8_t detector;
        float time;
        double duration;
        int32_t averages;
    };
    const Case cases[] = {
        {core::DetectorTCD1304, 1, 1000, 249},     // 4 integrations of 1 ms per scan: 250 - 1
        {core::DetectorTCD1304, 10, 1000, 99},
        {core::DetectorTCD1304, 3.71f, 1000, 269},
        {core::DetectorTCD1304, 2000, 1000, 1},    // at least 2 - 1
        {core::DetectorSonyILX554, 0.5f, 1000, 901},
        {core::DetectorHam8378, 2000, 1000, 1},
        {0, 2, 1000, 500},                         // unknown detector: no scan time
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << int(c.detector) << " at " << c.time << " ms");
        global.DeviceConfigs[0].DetectorType = c.detector;
        global.MeasConfigs[0].IntegrationTime = c.time;
        int32_t averages = -7;
        core::AveragesForScanDuration(0, averages, c.duration);
        EXPECT_EQ(averages, c.averages);
    }

    // Recalculated after an adjustment when asked.
    global.AAIRecalcAvg = true;
    global.AAIScanDuration = 1000;
    global.DeviceConfigs[0].DetectorType = core::DetectorSonyILX554;
    global.MeasConfigs[0].IntegrationTime = 10;
    global.ChannelSaturated[0] = true;
    core::AutoAdjustIntegrationTime(0, 16383);
    EXPECT_FLOAT_EQ(global.MeasConfigs[0].IntegrationTime, 2.5f);
    EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 400u);
}

// With the irradiance chart showing channel 0 through the hook, the usual controls are hidden, and
// Label1 announces auto-adjust. The main window and irradiance chart edits both show the new time
// and averages.
TEST_F(IrrAutoAdjust, TheMainWindowShowsTheAutoAdjustStateOnlyInAnIrradianceContext)
{
    global.IrrChartVisible = true;
    core::hooks.GetIrrChartChannel = [] { return int16_t{0}; };
    global.ChannelSaturated[0] = true;
    core::AutoAdjustIntegrationTime(0, 16383);
    for (const char *hidden : {"EditIntTime", "editAverage", "Label2", "chkAll", "btnDCP"})
        EXPECT_FALSE(MainUi().visible(hidden)) << hidden;
    EXPECT_EQ(MainUi().caption("Label1"), "Auto Adjust Integrationtime Enabled");
    EXPECT_EQ(MainUi().text("EditIntTime"), "2.50");
    EXPECT_EQ(MainUi().text("editAverage"), "3");
    EXPECT_EQ(MainUi().text("irrchartF.edtInttime"), "2.50");
    EXPECT_EQ(MainUi().text("irrchartF.edtAverage"), "3");

    // A scan between the limits changes nothing but is shown the same way.
    testsupport::ResetWindowModel();
    global.IrrChartVisible = false;
    global.ChannelSaturated[0] = false;
    core::AutoAdjustIntegrationTime(0, 12000);
    EXPECT_FLOAT_EQ(global.MeasConfigs[0].IntegrationTime, 2.5f);
    EXPECT_EQ(MainUi().text("EditIntTime"), "2.50");
    EXPECT_TRUE(MainUi().text("irrchartF.edtInttime").isEmpty());

    // Outside the context the usual controls come back and the time stays: "..." only while
    // "to All" is unticked, the edits then greyed, as the data panel always shows them.
    for (const int channels : {2, 1})
        for (const bool toAll : {true, false}) {
            SCOPED_TRACE(QStringLiteral("%1 channels, to All %2").arg(channels).arg(toAll).toStdString());
            // Controls are hidden first, so the test sees this call making them visible again.
            for (const char *name : {"EditIntTime", "editAverage", "Label2", "chkAll", "btnDCP"})
                MainUi().setVisible(name, false);
            MainUi().setChecked("chkAll", toAll);
            global.NrOfChannels = static_cast<int16_t>(channels);
            global.MeasMode = core::ModeScope;
            // In scope mode the channel is outside the context. A peak of 16000 above the 14-bit
            // upper limit therefore leaves 2.5 ms unchanged.
            core::AutoAdjustIntegrationTime(0, 16000);
            EXPECT_FLOAT_EQ(global.MeasConfigs[0].IntegrationTime, 2.5f);
            EXPECT_EQ(MainUi().caption("Label1"), "Integration time [ms]:");
            for (const char *shown : {"EditIntTime", "editAverage", "Label2"})
                EXPECT_TRUE(MainUi().visible(shown)) << shown;
            EXPECT_EQ(MainUi().visible("chkAll"), channels > 1);
            EXPECT_EQ(MainUi().visible("btnDCP"), channels > 1 && !toAll);
            if (channels > 1) {
                EXPECT_EQ(MainUi().enabled("EditIntTime"), toAll);
                EXPECT_EQ(MainUi().enabled("editAverage"), toAll);
            }
        }
}

// A peak of 1, or a running dark or intensity calibration, stops the call before any change. In
// both modes the window model then emits no changed signal.
TEST_F(IrrAutoAdjust, NothingHappensWithoutAPeakOrDuringACalibration)
{
    struct Case {
        const char *name;
        double peak;
        bool darkCalibration;
        bool intensityCalibration;
    };
    const Case cases[] = {
        {"peak of 1 count", 1, false, false},
        {"auto-adjust dark calibration", 20000, true, false},
        {"intensity calibration", 20000, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        global.AutoAdjustDarkRunning = c.darkCalibration;
        global.IntCalRunning = c.intensityCalibration;
        for (const core::MeasurementMode mode : {core::ModeIrradiance, core::ModeScope}) {
            global.MeasMode = mode;
            // A new spy for each mode counts only this call's signals.
            QSignalSpy changes(&MainUi(), &core::WindowModel::changed);
            core::AutoAdjustIntegrationTime(0, c.peak);
            EXPECT_FLOAT_EQ(global.MeasConfigs[0].IntegrationTime, 10);
            EXPECT_EQ(changes.count(), 0);
        }
    }
}

// The chart context needs the chart shown, the hook present and returning this channel. The time
// series context needs the series both marked irradiance and running. Irradiance mode counts only
// while Form1 is visible.
TEST_F(IrrAutoAdjust, IrradianceContexts)
{
    struct Case {
        const char *name;
        bool chart;
        int chartChannel;   // -1: the irradiance application is not there
        bool irrTimeSeries;
        bool timeSeriesRunning;
        bool mainVisible;
        uint8_t mode;
        bool expected;
    };
    const Case cases[] = {
        {"irradiance chart of this channel", true, 1, false, false, true, core::ModeScope, true},
        {"irradiance chart of another channel", true, 0, false, false, true, core::ModeScope, false},
        {"irradiance chart not shown", false, 1, false, false, true, core::ModeScope, false},
        {"irradiance chart without its application", true, -1, false, false, true, core::ModeScope, false},
        {"irradiance time series", false, -1, true, true, true, core::ModeScope, true},
        {"irradiance time series ended", false, -1, true, false, true, core::ModeScope, false},
        {"main window in irradiance mode", false, -1, false, false, true, core::ModeIrradiance, true},
        {"main window hidden in irradiance mode", false, -1, false, false, false, core::ModeIrradiance, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        global.IrrChartVisible = c.chart;
        // The hook is cleared every case so a lambda from an earlier case cannot leak in. The
        // lambda captures c by reference, which stays valid for the iteration.
        core::hooks.GetIrrChartChannel = nullptr;
        if (c.chartChannel >= 0)
            core::hooks.GetIrrChartChannel = [&c] { return static_cast<int16_t>(c.chartChannel); };
        global.IrrTimeSeriesActive = c.irrTimeSeries;
        global.TimeSeriesRunning = c.timeSeriesRunning;
        MainUi().setVisible("Form1", c.mainVisible);
        global.MeasMode = c.mode;
        EXPECT_EQ(core::InIrradianceContext(1), c.expected);
    }
}

// Trace at T = 51 ms: the darks are 100 + p at 1 ms and 300 + p at 101 ms. That gives 100 + p +
// 200 × (51 − 1) / 100 = 200 + p. In 16-bit mode the result is four times that, so pixel 1 reads
// 804. Darks only 0.005 ms apart give 0. Outside the context, or during the dark calibration,
// DarkData is left as filled.
TEST_F(IrrAutoAdjust, TheDarkIsInterpolatedBetweenTheTwoStoredDarks)
{
    struct Case {
        const char *name;
        bool highRes;
        float t1;
        float t2;
        uint16_t pixels;
        bool context;
        bool darkCalibration;
        double pixel0;      // expected DarkData at pixel 0, 1 and pixels - 1
        double pixel1;
    };
    const Case cases[] = {
        // dark 1: 100 + p at 1 ms, dark 2: 300 + p at 101 ms; T = 51 ms.
        {"straight line", false, 1, 101, 2048, true, false, 200, 201},
        {"16-bit counts are four times the stored", true, 1, 101, 2048, true, false, 800, 804},
        {"times 0.005 ms apart", false, 1, 1.005f, 2048, true, false, 0, 0},
        {"pixel count beyond the spectra", false, 1, 101, 4096, true, false, 200, 201},
        {"outside an irradiance context", false, 1, 101, 2048, false, false, -1, -1},
        {"during the dark calibration", false, 1, 101, 2048, true, true, -1, -1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        core::DeviceConfig &d = global.DeviceConfigs[0];
        d.NrPixels = c.pixels;
        // Indices 4000 and 4001 of ReflCalFactors, written below, hold the two darks' times after
        // the 4000 dark pixels.
        for (int p = 0; p < 4000; ++p) {
            d.ReflCalFactors[p] = 100.0f + static_cast<float>(p);
            d.SpectrumCorrection[p] = 300.0f + static_cast<float>(p);
        }
        d.ReflCalFactors[4000] = c.t1;
        d.ReflCalFactors[4001] = c.t2;
        global.MeasConfigs[0].IntegrationTime = 51;
        global.HighResAdc = c.highRes;
        global.MeasMode = c.context ? core::ModeIrradiance : core::ModeScope;
        global.AutoAdjustDarkRunning = c.darkCalibration;
        // Every pixel starts at -1, so pixels the interpolation skips remain visible.
        global.DarkData[0].assign(core::MaxPixels, -1.0);

        core::InterpolateAutoAdjustDark(0);

        const std::vector<double> &dark = global.DarkData[0];
        ASSERT_EQ(dark.size(), static_cast<std::size_t>(core::MaxPixels));
        EXPECT_DOUBLE_EQ(dark[0], c.pixel0);
        EXPECT_DOUBLE_EQ(dark[1], c.pixel1);
        // The last pixel checked is the lesser of NrPixels and MaxPixels, and the straight line
        // must hold there too.
        const int last = std::min<int>(c.pixels, core::MaxPixels) - 1;
        const double slope = c.pixel1 - c.pixel0;
        EXPECT_DOUBLE_EQ(dark[last], c.pixel0 + slope * last);
        // Pixels past NrPixels must stay -1 when they fit in the array.
        if (c.pixels < core::MaxPixels) {
            EXPECT_DOUBLE_EQ(dark[c.pixels], -1.0);
        }
    }
}

} // namespace irrautoadjust_test
