/*
 * Produces the scans of simulation mode for channel 0 without any device. SimulateScan waits as
 * long as a real scan would take and fills the scope row with a noisy, smooth curve. It records
 * the settings that scan used and posts the same scan-ready message a device would. It compares
 * the run number before and after the wait to tell whether a Start or Stop came in between.
 * SimulatedScanSettingsInForce supplies the time and averages it is called with.
 */
#include "core/acquisition/simulation.h"

#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/rounding.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

namespace core {

void SimulateScan(uint32_t integrationTime, uint32_t averages, platform::HWND)
{
    Global &g = global;
    if (!g.Measuring && !g.TimeSeriesRunning)
        return;
    // Seeded from the tick count, so each scan's noise differs; e.g. averages 4 gives e = 0.005,
    // so the noise factor lies in [0.9975, 1.0025).
    std::minstd_rand random(platform::GetTickCount());
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const float e = 0.01f / std::sqrt(static_cast<float>(averages));

    // Taken before the wait, because the wait pumps messages and a Start or Stop handled during it
    // increments RunNumber.
    const uint32_t run = g.RunNumber;
    const uint64_t wait = uint64_t{integrationTime} * averages;
    // The product is formed in 64 bits and clamped to the uint32 range; e.g. 100 ms x 10 averages
    // waits 1000 ms.
    platform::Delay(static_cast<uint32_t>(std::min<uint64_t>(wait, std::numeric_limits<uint32_t>::max())));
    // A Start or Stop during the wait ended the run: as a stopped device, it delivers nothing.
    if (g.RunNumber != run)
        return;

    // Without a scope row nothing is written, but the scan-ready message is still posted below.
    if (!g.ScopeData.empty()) {
        std::vector<double> &scope = g.ScopeData[0];
        const int n = std::min<int>(SimulatedPixels, static_cast<int>(scope.size()));
        // The curve scales linearly with integration time: 100 ms gives 1, 50 ms gives 0.5. It
        // starts at 0 at pixel 0, since sin(0) is 0.
        const double scale = integrationTime / 100.0;
        for (int i = 0; i < n; ++i) {
            const double r = uniform(random);
            const double value = (r * e + (1.0 - e / 2.0)) * scale * (16000.0 - 4.0 * i) * std::sin(3.14 * i / 2048.0);
            // Clipped at full scale; a value that is no number (no averages) counts as full scale.
            scope[static_cast<std::size_t>(i)] = value < 16383.0 ? value : 16383.0;
        }
        // The scan's own settings start from channel 0's configuration, then take the time and
        // averages actually used. ScanConfigKnown makes WithoutScan(0) false from now on.
        MeasConfig &scan = g.ScanConfigs[0];
        scan = g.MeasConfigs[0];
        scan.IntegrationTime = static_cast<float>(integrationTime);
        scan.NrOfAverages = averages;
        g.ScanConfigKnown[0] = true;
        g.ScanRuns[0] = g.RunNumber;
    }
    platform::PostMessage(MainWindowHandle(), platform::WM_SCANREADY, 0, 0);
}

// Converts the float integration time of channel 0's configuration into whole ms within the uint32
// range.
SimulatedScanSettings SimulatedScanSettingsInForce()
{
    const MeasConfig &m = global.MeasConfigs[0];
    SimulatedScanSettings s;
    s.integrationTime = static_cast<uint32_t>(kit::RoundClamped(m.IntegrationTime, 0, std::numeric_limits<uint32_t>::max()));
    s.averages = m.NrOfAverages;
    return s;
}

} // namespace core
