#pragma once
// Spectrometers plugged in or pulled out while the program runs, and the orderly shutdown of the
// devices when the main window closes.
#include "platform/winmsg.h"

#include <QString>

namespace core {

// WM_DEVICECHANGE: acts only on device interfaces (type 5) arriving (0x8000) or removed (0x8004).
// A change coming while another is handled waits until that one is done. What the changes tell
// (the instruments gone, an autosave ended) is shown once they are done: a change coming while
// one of those messages is open is handled at once, and the runs measure under it.
void OnDeviceChange(platform::WPARAM event, platform::LPARAM deviceType);

// Tells the user: during a device change with what the change tells, once its devices are read
// and its runs go on; otherwise at once.
void TellAfterDeviceChange(const QString &text);

// The main window's close asks: while a device change is handled or told, the close waits (false)
// and WM_CLOSE comes again once it is done; otherwise the devices may close (true), and a device
// change from then on only marks the device list changed.
bool DevicesMayClose();

// The main window's close: stops and switches off the devices, saves the settings, waits for
// scans under way, deactivates the devices, closes the driver and frees the spectrum arrays.
void CloseDevices();

// Frees every spectrum array.
void FreeSpectrumArrays();

} // namespace core
