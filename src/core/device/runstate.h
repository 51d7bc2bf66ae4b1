#pragma once
// The run state brought to its starting condition for the channels now known: at start-up, after
// a reconnection and after a device change.
#include "core/device/devicesettings.h"

#include <vector>

namespace core {

// kept: the devices that stay through a device change (RestoreDeviceSettings).
void ResetMeasurementState(const std::vector<KeptDevice> &kept = {});

// Panel 10 of a channel's status bar shows the detector temperature only for cooled detectors.
bool ShowsDetectorTemperature(int channel);

} // namespace core
