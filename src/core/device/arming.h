#pragma once
// The driver's prepare and measure calls for one channel, keeping what each scan is armed with:
// a prepare records the configuration the channel's next armings measure with, a measure call
// hands it to the scans it asks for.
#include "state/records.h"

#include <QString>
#include <cstdint>

namespace core {

// The driver's prepare call with the channel's configuration (or the one given); the channel's
// next armings measure with it.
int32_t PrepareChannel(int ch);
int32_t PrepareChannel(int ch, const MeasConfig &config);
// The driver's measure call for `count` scans of the channel, measured with the configuration
// prepared last, which their processing and files take as theirs.
int32_t RequestScans(int ch, int16_t count);
// Asks the channel's device for `count` scans and returns the driver's result. The channel is
// pending only when the device took the call: a refused call brings no scan, and a synchronised
// cycle goes on without it.
int32_t MeasureScans(int ch, int16_t count);
// "error device <name> in <call>, code <result>", shown, or only made.
void ReportDeviceError(int ch, const char *call, int32_t result);
QString DeviceErrorText(int ch, const char *call, int32_t result);
// The user-friendly name of the channel's device, as the error texts name it.
QString DeviceFriendlyName(int ch);

} // namespace core
