#pragma once
// Darks taken with the light path closed by a TTL shutter on digital output 3: a dark request
// closes the shutter; the scans that follow are counted here and the second one is saved as the
// dark (the first may have started with the shutter still open), then the shutter opens again.
#include <cstdint>

namespace core {

// A dark asked through the shutter: of one channel, or of every active channel together.
enum class ShutterDarkRequest { Single, AllChannels };

// The channel's shutter closes and its dark is pending, its scans counted from 0 and the request
// marked single or all-channel, whatever an earlier request left.
void CloseShutterForDark(int ch, ShutterDarkRequest request);

// One processed scan of the channel towards its pending shutter dark. A channel with a
// single-channel request (or any channel during an intensity calibration) saves alone; the
// channels of an all-channel request save together once each has counted its two scans.
void ShutterDarkCycle(uint8_t ch);

} // namespace core
