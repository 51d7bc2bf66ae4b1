#include "core/acquisition/simulation.h"

#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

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
    std::minstd_rand random(platform::GetTickCount());
    std::uniform_real_distribution<double> uniform(0.0, 1.0);
    const float e = 0.01f / std::sqrt(static_cast<float>(averages));

    const uint64_t wait = uint64_t{integrationTime} * averages;
    platform::Delay(static_cast<uint32_t>(std::min<uint64_t>(wait, std::numeric_limits<uint32_t>::max())));

    // The data are written even when measuring stopped during the wait, as a device would.
    if (!g.ScopeData.empty()) {
        std::vector<double> &scope = g.ScopeData[0];
        const int n = std::min<int>(SimulatedPixels, static_cast<int>(scope.size()));
        const double scale = integrationTime / 100.0;
        for (int i = 0; i < n; ++i) {
            const double r = uniform(random);
            const double value = (r * e + (1.0 - e / 2.0)) * scale * (16000.0 - 4.0 * i) * std::sin(3.14 * i / 2048.0);
            // Clipped at full scale; a value that is no number (no averages) counts as full scale.
            scope[static_cast<std::size_t>(i)] = value < 16383.0 ? value : 16383.0;
        }
    }
    platform::PostMessage(MainWindowHandle(), platform::WM_SCANREADY, 0, 0);
}

SimulatedScanSettings SimulatedScanSettingsFromEdits()
{
    const double time = kit::StrToFloat(MainUi().text(ui::EditIntTime));
    const int averages = kit::StrToInt(MainUi().text(ui::editAverage));
    SimulatedScanSettings s;
    s.integrationTime = static_cast<uint32_t>(kit::RoundClamped(time, 0, std::numeric_limits<uint32_t>::max()));
    s.averages = static_cast<uint32_t>(std::max(averages, 0));
    return s;
}

} // namespace core
