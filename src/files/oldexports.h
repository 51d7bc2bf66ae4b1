#pragma once
// Text exports of single-channel spectrum files older than version 69 (versions 60, 50 and 40):
// the version-70 exports hand such files over unchanged. The tables are those of the version-70
// exports, with the header lines, rows, wavelengths, custom reflectance factor and photon counts
// each version has; ExportWithoutHeader has no effect on them.
//
// An unknown version, and version 40 in the equidistant export, show their message and write
// nothing. A damaged or unusable file (see ReadOldSpectrumLayout; versions 50 and 40 also need
// the wavelengths of their channel) throws platform::EInOutError naming it, and nothing is
// written.
#include <QString>
#include <cstdint>

namespace files {

// Version 60 writes its header only while "IncludeHeader1" is checked, versions 50 and 40
// always. Sets FileMode (versions 60 and 50).
void ExportAsciiOld(uint8_t index, const QString &fileName);
// Versions 60 and 50 on the grid EquiStartWavelength, EquiStopWavelength, EquiInterval (refused
// when its walk could not end).
void ExportAsciiEquidistantOld(uint8_t index, const QString &fileName);

} // namespace files
