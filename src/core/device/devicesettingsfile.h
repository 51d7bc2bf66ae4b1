#pragma once
// Each device's settings file "<serial>.ini" in ProgramDir: 34 lines, some of them the device's
// own (spline, PWM, triggers, saves on its digital input, temperature correction), the others
// shared by every device's file (axes, cursor, experiment, data folder, options, "to All",
// autosave).
#include <QString>
#include <QStringList>

namespace core {

// The data folder becomes ProgramDir + "data/", made when missing.
void UseDefaultDataDir();
// A data folder that is gone gives way to the default one (told once: FolderGone).
void CheckDataDir();

// Reads the channel's settings file; a channel without a file of its own (serial empty) takes
// the defaults. A missing file is written anew with them, a damaged one is replaced by them. With
// shared false the lines every device's file shares are left as they are; the data folder they
// name is checked once all are read (CheckDataDir), as the last one's is the one in use.
void ReadDeviceSettingsFile(int ch, const QString &serial, bool shared);

// The channel's 34 lines as the close writes them, with the chart's bottom axis from min to max.
QStringList DeviceSettingsFileLines(int ch, double bottomMin, double bottomMax);
// Throws platform::EInOutError when the file cannot be written (the old one then stays whole).
void WriteDeviceSettingsFile(int ch, const QString &serial, double bottomMin, double bottomMax);

// The channel's own lines of a file's lines kept in the session; false (nothing taken) when they
// do not read.
bool TakeOwnSettingsLines(int ch, const QStringList &lines);

// What the devices' files share stays as the session has it: the scope range follows the ADC
// the devices now present use (the 14-bit choice is the menu item's).
void KeepSharedSettings();

} // namespace core
