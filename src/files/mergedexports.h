#pragma once
// Text exports of multichannel spectrum files (an extension holding "X"): the merged spectrum of
// ReadMergedFile as an ASCII table, as a table on an equidistant wavelength grid, and as a
// JCAMP-DX file, written next to the source. The mode of the headings and the target follow the
// extension: ".ROHX", ".ABSX", ".TRMX", ".IRRX" give ".trtx", ".tatx", ".tttx", ".titx"; any
// other extension gives scope headings and a target without extension, which is refused when a
// file of that name (the source's comment file) exists.
//
// A damaged file throws platform::EInOutError naming it, as the reader refuses it; nothing is
// written then. The target is replaced whole.
#include <QString>
#include <cstdint>

namespace files {

// The header block (comment, group, channel table, headings) while "IncludeHeader1" is checked,
// then one row per merged point.
void ExportAsciiMerged(uint8_t index, const QString &fileName);
// The same header, then the grid EquiStartWavelength, EquiStopWavelength, EquiInterval walked
// along the merged points: no row outside them (refused when the walk could not end).
void ExportAsciiEquidistantMerged(uint8_t index, const QString &fileName);
// ".dx": the first and the last merged point as they are, the points between at even steps of X,
// interpolated between the merged points.
void ExportJcampMerged(uint8_t index, const QString &fileName);

} // namespace files
