#pragma once
// The run state brought to its starting condition for the channels now known: at start-up, after
// a reconnection and after a device change.

namespace core {

void ResetMeasurementState();

// Panel 10 of a channel's status bar shows the detector temperature only for cooled detectors.
bool ShowsDetectorTemperature(int channel);

} // namespace core
