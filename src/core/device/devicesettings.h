#pragma once
// Each spectrometer's state from one run to the next: the settings file "<serial>.ini" and the
// backup "<serial>.bak" of its configuration, both in ProgramDir, and the measurement
// configuration kept in the device itself.
#include "state/records.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

namespace core {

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

// A device that stays through a device change, found again by its serial number in the device
// list: its configuration as the program holds it, with the measurement settings in the
// stand-alone block, and the lines of its settings file, both as the close would store them.
struct KeptDevice {
    QString serial;
    DeviceConfig config;
    QStringList settingsLines;
};
// Before a device change lists the devices anew: every active device read from its EEPROM.
std::vector<KeptDevice> KeepDeviceSettings();

// While the channels are set up: restores blank configurations from their backups, builds the
// measurement configurations from the devices, reads the settings files and decides the sync
// mode. A device among kept takes what was kept of it instead of its EEPROM's configuration
// and its settings file, and its settings shared with the others are read last.
void RestoreDeviceSettings(const std::vector<KeptDevice> &kept = {});

// At close: measurement settings into the devices' stand-alone configurations, then backups,
// device configurations and settings files written. Does nothing after a device change or a
// start that did not finish.
void SaveDeviceSettings();

} // namespace core
