#pragma once
// The fibre-switch step of channel 0's scans, first in their processing while the drift
// correction by the fibre switch is on: the settings dialog's preview and FOS dark, or the count
// and switch of the sides, the reference side's spectrum kept up to date, and the drift
// correction of sample scans.
namespace modes {

void ProcessFosScan();

// A FOS dark requested through the TTL shutter is taken from the third scan after the shutter
// closed; the shutter then opens again.
void FosShutterDarkStep();

} // namespace modes
