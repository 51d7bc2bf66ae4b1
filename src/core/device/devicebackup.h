#pragma once
// The backup "<serial>.bak" of a device's configuration in ProgramDir: written at close from a
// configuration read from the device, read back into one that reads as the blank default.
#include "state/records.h"

#include <QByteArray>
#include <QString>

namespace core {

// The configuration a device falls back to when its EEPROM was reset.
bool IsBlankDefaultConfig(const DeviceConfig &config);

// The backup format: 12,454 little-endian floats of the configuration's fields.
constexpr int DeviceBackupValues = 12454;
QByteArray DeviceBackupBytes(const DeviceConfig &config);
// Fills config from a backup; fields the backup does not hold keep their values. Throws
// platform::EInOutError (config unchanged) when the backup is short or an integer field is not
// a number.
void ReadDeviceBackup(const QByteArray &bytes, DeviceConfig &config, const QString &name = {});

// The channel's configuration, read back as the blank default, gets the device's last good one
// from its backup, in memory and in the device; what happened is told (TellAfterDeviceChange).
void RestoreFromBackup(int ch, const QString &serial);

// Writes the backup of a configuration read from its device. One of another detector type or
// number of pixels is kept aside first; one the system does not let be read is left as it is and
// told, with the system's reason, and no backup is written over it. Throws platform::EInOutError
// when the write (or the keeping aside) fails.
void WriteDeviceBackup(const QString &serial, const DeviceConfig &config);

} // namespace core
