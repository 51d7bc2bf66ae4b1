#pragma once
// Integration-time limits of a channel's detector, in milliseconds.
#include <cstdint>

namespace core {

// Limits for DeviceConfigs[ch].DetectorType.
float MinIntegrationTime(uint8_t ch);
float MaxIntegrationTime(uint8_t ch);

} // namespace core
