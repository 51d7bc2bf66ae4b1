#include "core/acquisition/autointtime.h"
#include "core/acquisition/inttime.h"
#include "core/acquisition/simulation.h"
#include "core/acquisition/startstop.h"
#include "core/device/reconnect.h"
#include "scanroad_fixture.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

using core::global;
using core::MainUi;

namespace scanroad {
namespace simulation_test {

class Simulation : public ScanRoadTest {
protected:
    // Two rows of spectra filled with a mark that no simulated value takes.
    void markedArrays()
    {
        global.SimulationMode = true;
        global.NrOfChannels = 2;
        core::AllocateSpectrumArrays();
        for (auto &row : global.ScopeData)
            std::fill(row.begin(), row.end(), -1.0);
    }
};

TEST_F(Simulation, NothingHappensWithoutAMeasurementOrTimeSeries)
{
    markedArrays();
    const uint32_t before = clock.now();
    core::SimulateScan(10, 1, nullptr);
    QCoreApplication::processEvents();
    EXPECT_EQ(clock.now(), before);
    EXPECT_EQ(global.ScopeData[0][1024], -1.0);
    EXPECT_EQ(window.scanMessages, 0);
}

TEST_F(Simulation, ScanTakesItsTimeAndGivesTheSpectrum)
{
    struct Case {
        uint32_t time, averages;
        bool timeSeries;
        double tolerance;  // relative, at pixel 1024
    };
    const Case cases[] = {{10, 1, false, 0.005}, {10, 4, true, 0.0025}, {2000, 1, false, 0.0}};
    // The scan alone: its message is counted, not handled.
    window.onMessage = [this](unsigned message, platform::WPARAM, platform::LPARAM) {
        window.scanMessages += message == platform::WM_SCANREADY;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.time * 100 + c.averages);
        markedArrays();
        window.scanMessages = 0;
        global.Measuring = !c.timeSeries;
        global.TimeSeriesRunning = c.timeSeries;
        const uint32_t before = clock.now();
        core::SimulateScan(c.time, c.averages, nullptr);
        const uint32_t waited = clock.now() - before;
        EXPECT_GE(waited, c.time * c.averages);
        EXPECT_LE(waited, c.time * c.averages + 1);
        QCoreApplication::processEvents();
        EXPECT_EQ(window.scanMessages, 1);

        const std::vector<double> &scope = global.ScopeData[0];
        if (c.tolerance > 0) {
            // 0.1 x 11904 x 1.0 counts at 10 ms.
            EXPECT_NEAR(scope[1024], 1190.4, 1190.4 * c.tolerance);
        } else {
            EXPECT_GT(std::count(scope.begin(), scope.begin() + 2048, 16383.0), 500);
        }
        // Every pixel: the hump (time / 100) (16000 - 4 i) sin(3.14 i / 2048) with a noise of
        // relative width 0.01 / sqrt(averages) centred on it, clipped at 16383.
        const double e = 0.01 / std::sqrt(double(c.averages));
        double low = 1, high = 1, sum = 0;
        int noisy = 0;
        for (int i = 0; i < 2048; ++i) {
            const double hump = c.time / 100.0 * (16000 - 4 * i) * std::sin(3.14 * i / 2048);
            const double lowest = hump * (1 - e / 2), highest = hump * (1 + e / 2);
            if (lowest >= 16383.0) {
                ASSERT_EQ(scope[i], 16383.0) << "pixel " << i;
            } else if (highest > 16383.0) {
                ASSERT_GE(scope[i], lowest * (1 - 1e-6)) << "pixel " << i;
                ASSERT_LE(scope[i], 16383.0) << "pixel " << i;
            } else {
                ASSERT_GE(scope[i], lowest - 1e-6 * hump) << "pixel " << i;
                ASSERT_LE(scope[i], highest + 1e-6 * hump) << "pixel " << i;
                if (i > 0) {
                    const double ratio = scope[i] / hump;
                    low = std::min(low, ratio);
                    high = std::max(high, ratio);
                    sum += ratio;
                    ++noisy;
                }
            }
        }
        // The noise spans its width and is centred on the hump.
        EXPECT_GT(high - low, 0.9 * e);
        EXPECT_NEAR(sum / noisy, 1.0, e / 8);
        EXPECT_EQ(scope[0], 0.0);
        EXPECT_LE(*std::max_element(scope.begin(), scope.begin() + 2048), 16383.0);
        EXPECT_EQ(scope[2048], -1.0);
        EXPECT_EQ(*std::max_element(global.ScopeData[1].begin(), global.ScopeData[1].end()), -1.0);
    }
}

TEST_F(Simulation, MeasuringRunsOnSimulatedScansUntilStopped)
{
    startUp();  // no device: simulation mode
    core::SetUpSimulatedChannel();
    core::AllocateSpectrumArrays();
    MainUi().setText("EditIntTime", "10");
    MainUi().setText("editAverage", "1");
    virt::ClearCallLog();

    core::StartStopbuttonClick(true);
    EXPECT_EQ(caption(), "Stop");
    pass(100);
    EXPECT_GE(global.ScanCounter[0], 8);
    EXPECT_GT(global.DisplayData[0][1024], 1000.0);
    EXPECT_TRUE(window.errors.isEmpty());

    core::StartStopbuttonClick(true);
    EXPECT_EQ(caption(), "Start");
    const int32_t counted = global.ScanCounter[0];
    pass(50);
    EXPECT_EQ(global.ScanCounter[0], counted);  // the scan under way is ignored
    EXPECT_TRUE(armingCalls().isEmpty());  // nothing is sent to a device

    // What is typed into the edits while measuring counts once it is taken, as with any
    // instrument: until then, and after a refused text, the scans go on with the time in force.
    core::StartStopbuttonClick(true);
    for (const char *typed : {"", "t", "ten"}) {
        SCOPED_TRACE(typed);
        MainUi().setText("EditIntTime", typed);
        const int32_t before = global.ScanCounter[0];
        pass(50);
        EXPECT_GE(global.ScanCounter[0], before + 4);  // scans of 10 ms
    }
    EXPECT_FALSE(core::EditIntTimeExit());
    EXPECT_EQ(dialogs.shown(), QStringList{"ten is not a valid value (1.10 to 600000.00)."});
    EXPECT_EQ(MainUi().text("EditIntTime"), "10.00");
    MainUi().setText("EditIntTime", "20");
    ASSERT_TRUE(core::EditIntTimeExit());
    pass(20);  // the scan under way
    const int32_t before = global.ScanCounter[0];
    pass(100);
    EXPECT_NEAR(global.ScanCounter[0] - before, 5, 1);  // scans of 20 ms
    EXPECT_EQ(caption(), "Stop");
    EXPECT_TRUE(window.errors.isEmpty());
    core::StartStopbuttonClick(true);
}

// The integration-time search runs on the simulated channel as on a device, and ends.
TEST_F(Simulation, AutoconfigureFindsATimeForTheSimulatedLamp)
{
    startUp();
    core::SetUpSimulatedChannel();
    core::AllocateSpectrumArrays();
    core::AutoconfigureIntegrationtime1Click(true);
    ASSERT_EQ(caption(), "Stop");
    for (int ms = 0; ms < 60000 && !global.AutoConfigDone; ++ms)
        pass(1);
    EXPECT_TRUE(global.AutoConfigDone);
    // At 10 ms the lamp's peak is a tenth of the highest (16000 - 4i) sin(3.14 i / 2048), some
    // 1,218 counts near pixel 900: one step to 10 x 14500 / 1218 = 119 ms lands in the window.
    EXPECT_EQ(global.AutoConfigScans[0], 2u);
    EXPECT_NEAR(global.MeasConfigs[0].IntegrationTime, 119.0f, 1.5f);
    core::StartStopbuttonClick(true);
}

} // namespace simulation_test
} // namespace scanroad
