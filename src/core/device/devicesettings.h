#pragma once
// Each spectrometer's state as the channels are set up and as the program closes: what its
// memory holds, what the session set for it (core/device/sessionsettings.h), its settings file
// (devicesettingsfile.h) and its configuration's backup (devicebackup.h).
#include "state/records.h"

#include <QString>

namespace core {

// The serial number that names the channel's settings and backup files; empty when it cannot
// name a file of that channel alone (empty, not a plain file name, or shared with another
// active or listed channel, in any letter case).
QString DeviceFileSerial(int channel);

// The measurement settings the close stores, from one block into another: all but the pixel
// range and what the close leaves as the device has it (forget percentage, smoothing model,
// store to RAM).
void CopyMeasurementSettings(const MeasConfig &from, MeasConfig &to);

// The channel's measurement settings into a stand-alone block, as the close stores them.
void PutMeasurementSettings(int channel, MeasConfig &standAlone);

// While the channels are set up, each device's configuration freshly read from its memory:
// blank configurations restored from their backups, the measurement configurations built from
// the devices, and the settings files read, with what the session set for an instrument it has
// had on top (it then keeps its settings file's own lines of the session); the sync mode decided.
// While the session keeps any instrument's settings, what the files share stays as it is.
void RestoreDeviceSettings();

// At close: measurement settings into the devices' stand-alone configurations, then backups,
// device configurations and settings files written. Does nothing after a device change or a
// start that did not finish.
void SaveDeviceSettings();

} // namespace core
