#pragma once
// The device list: listing and activating the devices and reading their configurations, at
// start-up and whenever the list is read again.
namespace core {

class TWelcomeF;

// Lists and activates the devices and reads their configurations and protected blocks; does
// nothing in simulation mode. A count or list the driver fails to give is asked for again; one
// it never gives is told, and no channel is taken up. The first argument is not used.
void UpdateList(int unused, TWelcomeF *splash);

// While the list is read, a device change only marks the list stale: the listing starts again
// when it has finished.
bool DeviceListBeingRead();
void NoteDeviceChangeWhileListing();

} // namespace core
