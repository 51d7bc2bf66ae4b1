#pragma once
// "irrad50.ini": the current lamp file (line 1, the whole line) and the diameters of the eight
// channels' light entrances in µm (lines 2 to 9).
#include "state/global.h"

#include <QString>

namespace irradiance {

struct Irrad50Settings {
    QString lampFile;
    core::PerChannel<int32_t> fiberDiameters{};
};

// Reads the file; a line missing at its end gives the diameter 0. Throws platform::EInOutError
// when it cannot be read or a diameter line does not start with an integer.
Irrad50Settings ReadIrrad50Ini(const QString &path);

// Takes "irrad50.ini" into LampFile (when the file it names exists) and FiberDiameter, or creates
// it with the settings folder's "example.lmp" and 3900 µm for every channel.
void LoadIrrad50Ini();
// Writes LampFile and FiberDiameter to "irrad50.ini".
void SaveIrrad50Ini();

} // namespace irradiance
