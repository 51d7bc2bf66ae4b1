#pragma once
// The scan-ready message (0x401) of the main window: every scan a device finishes is read,
// corrected, handed to the processing and the channel is armed again; store-to-RAM blocks are
// read for the store-to-RAM window; driver errors are reported.
#include "platform/winmsg.h"

#include <cstdint>

class QObject;

namespace core {

// wParam 0: a scan of the device whose handle is lParam (lParam 0 in simulation mode);
// wParam > 0: a store-to-RAM block of that many scans; wParam < 0: a driver error. message: the
// message's number (a call without a message counts as one made now); a scan whose message was
// made before the run began is of a stopped run and is dropped.
void OnScanReady(platform::WPARAM wParam, platform::LPARAM lParam,
                 platform::MessageNumber message = platform::NextMessageNumber());

// The window that is told (message 0x402) when a store-to-RAM block has been read.
void SetStoreToRamWindow(QObject *window);

} // namespace core
