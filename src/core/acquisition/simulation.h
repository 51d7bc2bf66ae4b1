#pragma once
// Synthetic scans of simulation mode: channel 0 behaves like a device that takes
// integration time x averages to deliver a smooth spectrum with noise.
#include "core/device/detection.h"
#include "platform/winmsg.h"

#include <cstdint>

namespace core {

// While measuring or a time series runs: waits integration time x averages ms (pumping
// messages), writes pixels 0..2047 of channel 0's scope, the settings of the scan with them, and
// posts the scan-ready message (0, 0) to the main window; nothing when a Start or Stop came
// during the wait. The window argument is not used.
void SimulateScan(uint32_t integrationTime, uint32_t averages, platform::HWND window);

// The integration time (whole ms) and averages in force on the simulated channel, for its next
// scan: a text typed into the edits counts once it is taken, as with any instrument.
struct SimulatedScanSettings {
    uint32_t integrationTime = 0;
    uint32_t averages = 0;
};
SimulatedScanSettings SimulatedScanSettingsInForce();

} // namespace core
