#pragma once
// Text exports of single-channel spectrum files of version 70, written next to the source: the
// ASCII table (".trt", ".tat", ".ttt", ".tit"; scope ".txt" without header), the table on an
// equidistant wavelength grid, and the JCAMP-DX file (".dx"). Dark and reference files hold one
// value per pixel whatever their mode field and are exported as scope tables.
//
// Each export reads and checks the whole source first; a damaged or unusable file throws
// platform::EInOutError naming it, and nothing is written. The target is replaced whole, so a
// failed write leaves the old target as it was.
#include <QString>
#include <cstdint>

namespace files {

// index: the file's position in the user's selection, handed on to the older-version export,
// which gets every file below version 69. Reads "IncludeHeader1", "Tile1", ExportWithoutHeader
// and AbsoluteIrradianceFiles; sets FileMode.
void ExportAscii(uint8_t index, const QString &fileName);
// The same on the grid EquiStartWavelength, EquiStopWavelength, EquiInterval (refused before
// anything is read when its walk could not end).
void ExportAsciiEquidistant(uint8_t index, const QString &fileName);
// Refuses files below version 69, files without pixels and wavelength scales that do not rise.
void ExportJcamp(uint8_t index, const QString &fileName);

} // namespace files
