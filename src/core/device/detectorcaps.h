#pragma once
// What a channel's device can do beyond the integration-time limits: the driver's dynamic dark
// correction, and the detector temperature of cooled devices.
#include <cstdint>
#include <optional>

namespace core {

// errorCode: 0, a driver error, -50 (no '.' in the library version), -51 (no second '.'),
// -52 (library older than 1.7).
bool SupportsDynamicDark(uint8_t channel, int32_t &errorCode);

// Detector temperature in °C from analog input 0 and the device's detector thermistor
// polynomial; nothing when the read fails.
std::optional<float> ReadDetectorTemperature(uint8_t channel);

// Shows the detector temperature in panel 10 of the channel's status bar (empty when it cannot
// be read).
void UpdateTemp(uint8_t channel);

} // namespace core
