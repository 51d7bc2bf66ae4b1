/*
 * Tests how the measurement progress gauge is set up and advanced. Each test calls
 * core::SetupMeasurementProgress or core::OnProgressStart on the shared global state. It then
 * reads back the gauge's visibility, the KR4107 or Raman timer and the gauge value. Time moves
 * only through the fixture's clock, so every timer tick is explicit. The expected scan time
 * decides whether the gauge shows (one second or more) and how long a tick is.
 */
#include "core/acquisition/progress.h"
#include "platform/tickclock.h"
#include "scanroad_fixture.h"

using core::global;
using core::MainUi;

namespace scanroad {
namespace progress_test {

class Progress : public ScanRoadTest {
protected:
    // Every test starts with the progress-bar option on and eight channels, so the channel indices
    // up to 3 used below are in range.
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        MainUi().setChecked("ProgressBarEnable1", true);
        global.NrOfChannels = 8;
    }
    // Marks one channel active with the given detector type, integration time and averages. It
    // never clears other channels, so callers reset ChannelActive between cases.
    static void channel(int ch, uint8_t type, float integrationTime, uint32_t averages)
    {
        global.ChannelActive[ch] = 1;
        global.DeviceConfigs[ch].DetectorType = type;
        global.MeasConfigs[ch].IntegrationTime = integrationTime;
        global.MeasConfigs[ch].NrOfAverages = averages;
    }
    static bool gaugeShown() { return MainUi().visible("Gauge1"); }
};

TEST_F(Progress, GaugeFollowsTheExpectedTimeOfOneMeasurement)
{
    struct Case {
        const char *what;
        std::function<void()> set;
        bool shown;
        uint32_t interval;
        float expected;  // ms
    };
    // Worked cases: 100 ms x 10 averages gives 1000 ms and shows the gauge, while 99.9 x 10 = 999
    // ms hides it. In sync mode the longest channel wins: max(500 x 2, 2000 x 1) = 2000 ms. Only
    // the minute case gets a 600 ms interval.
    const Case cases[] = {
        {"scan time of the detector", [] { channel(2, 5, 0.5f, 300); }, true, 200, 1113.0f},
        {"one second is shown", [] { channel(0, 3, 100.0f, 10); }, true, 200, 1000.0f},
        {"just below a second", [] { channel(0, 3, 99.9f, 10); }, false, 200, 999.0f},
        {"a minute", [] { channel(0, 3, 6000.0f, 10); }, true, 600, 60000.0f},
        {"longest of a sync group", [] { global.SyncMode = true; channel(0, 3, 500.0f, 2); channel(3, 3, 2000.0f, 1); },
         true, 200, 2000.0f},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        global.ChannelActive.fill(0);
        global.SyncMode = false;
        // A nonzero gauge before setup shows that the setup puts the gauge back to 0.
        MainUi().setText("Gauge1", "37");
        c.set();
        core::SetupMeasurementProgress();
        EXPECT_EQ(gaugeShown(), c.shown);
        EXPECT_EQ(core::KR4107Timer().isEnabled(), c.shown);
        EXPECT_EQ(core::KR4107Timer().interval(), c.interval);
        EXPECT_NEAR(global.ExpectedScanTime, c.expected, 0.01);
        // ProgressPosition is the percent gained per 200 ms. For example, 20000 / 1000 ms = 20, so
        // five ticks fill the gauge.
        EXPECT_NEAR(global.ProgressPosition, 20000.0f / c.expected, 1e-3);
        EXPECT_EQ(core::GaugeProgress(), 0);
    }
}

TEST_F(Progress, SeveralChannelsWithoutSyncOrTheOptionOffHideTheGauge)
{
    channel(0, 3, 2000.0f, 1);
    core::SetupMeasurementProgress();
    ASSERT_TRUE(gaugeShown());
    // A second active channel without sync mode hides the gauge and stops its timer.
    channel(1, 3, 2000.0f, 1);
    core::SetupMeasurementProgress();
    EXPECT_FALSE(gaugeShown());
    EXPECT_FALSE(core::KR4107Timer().isEnabled());

    global.ChannelActive[1] = 0;
    core::SetupMeasurementProgress();
    ASSERT_TRUE(gaugeShown());
    MainUi().setChecked("ProgressBarEnable1", false);
    core::SetupMeasurementProgress();
    EXPECT_FALSE(gaugeShown());
    EXPECT_FALSE(core::KR4107Timer().isEnabled());
}

TEST_F(Progress, TicksAdvanceTheGaugeOverTheExpectedTime)
{
    global.Measuring = true;
    channel(0, 5, 0.5f, 300);  // 1113 ms: 200 ms ticks of 20000 / 1113 percent
    core::SetupMeasurementProgress();
    QList<int> shown;
    // With ProgressPosition near 17.97, successive readings step by about 18.
    for (int tick = 0; tick < 3; ++tick) {
        clock.advance(200);
        shown << core::GaugeProgress();
    }
    EXPECT_EQ(shown, (QList<int>{36, 54, 72}));

    channel(0, 3, 6000.0f, 10);  // a minute: one percent per 600 ms tick
    core::SetupMeasurementProgress();
    // Three 600 ms ticks, each adding 3 x 0.333 = 1 percent.
    clock.advance(1800);
    EXPECT_EQ(core::GaugeProgress(), 3);

    MainUi().setChecked("ProgressBarEnable1", false);  // the next tick does nothing
    clock.advance(600);
    EXPECT_EQ(core::GaugeProgress(), 3);
    MainUi().setChecked("ProgressBarEnable1", true);
    // Even with the option back on, a tick while not measuring leaves the gauge alone.
    global.Measuring = false;
    clock.advance(600);
    EXPECT_EQ(core::GaugeProgress(), 3);
}

TEST_F(Progress, FibreSwitchScansUseTheirOwnTimer)
{
    global.Measuring = true;
    global.CurrentAverages = 4;
    global.CurrentIntTime = 500.0f;
    // 4 averages x 500 ms = 2000 ms, so one 200 ms tick is 10 percent; the Raman timer runs and
    // the KR4107 timer stays off.
    core::OnProgressStart();
    EXPECT_TRUE(gaugeShown());
    EXPECT_TRUE(core::RamanTimer().isEnabled());
    EXPECT_EQ(core::RamanTimer().interval(), 200u);
    EXPECT_FALSE(core::KR4107Timer().isEnabled());
    clock.advance(200);
    EXPECT_EQ(core::GaugeProgress(), 20);  // 10 percent at the start, 10 per tick

    // 4 x 200 ms = 800 ms is under a second, so the gauge and the Raman timer stay off.
    global.CurrentIntTime = 200.0f;
    core::OnProgressStart();
    EXPECT_FALSE(gaugeShown());
    EXPECT_FALSE(core::RamanTimer().isEnabled());
}

} // namespace progress_test
} // namespace scanroad
