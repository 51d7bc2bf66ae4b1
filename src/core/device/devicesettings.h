#pragma once
// Each spectrometer's state from one run to the next: the settings file "<serial>.ini" and the
// backup "<serial>.bak" of its configuration, both in ProgramDir, and the measurement
// configuration kept in the device itself.
#include "state/records.h"

#include <QByteArray>
#include <QString>
#include <vector>

namespace core {

// The data folder becomes ProgramDir + "data/", made when missing.
void UseDefaultDataDir();

// The configuration a device falls back to when its EEPROM was reset.
bool IsBlankDefaultConfig(const DeviceConfig &config);

// The serial number that names the channel's settings and backup files; empty when it cannot
// name a file of that channel alone (empty, not a plain file name, or shared with another
// active channel, in any letter case).
QString DeviceFileSerial(int channel);

// The backup format: 12,454 little-endian floats of the configuration's fields.
constexpr int DeviceBackupValues = 12454;
QByteArray DeviceBackupBytes(const DeviceConfig &config);
// Fills config from a backup; fields the backup does not hold keep their values. Throws
// platform::EInOutError (config unchanged) when the backup is short or an integer field is not
// a number.
void ReadDeviceBackup(const QByteArray &bytes, DeviceConfig &config, const QString &name = {});

// Before a device change lists the devices anew: every active device read from its EEPROM is
// remembered by its serial number (global.RememberedInstruments) as the close would store it, its
// configuration with the measurement settings in the stand-alone block and the lines of its
// settings file. Answers their serial numbers.
std::vector<QString> RememberInstruments();

// While the channels are set up: restores blank configurations from their backups, builds the
// measurement configurations from the devices, reads the settings files and decides the sync
// mode. A device the session remembers takes what was remembered of it instead of its EEPROM's
// configuration and its file's lines, and is no longer remembered. While the session remembers
// any, what the files share (axes, cursor, experiment, data folder, options) stays as it is.
void RestoreDeviceSettings();

// At close: measurement settings into the devices' stand-alone configurations, then backups,
// device configurations and settings files written. Does nothing after a device change or a
// start that did not finish.
void SaveDeviceSettings();

} // namespace core
