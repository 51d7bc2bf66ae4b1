#pragma once
// Text exports of single-channel spectrum files older than version 69: the version-70 exports
// hand such files over unchanged.
#include <QString>
#include <cstdint>

namespace files {

void ExportAsciiOld(uint8_t index, const QString &fileName);
void ExportAsciiEquidistantOld(uint8_t index, const QString &fileName);

} // namespace files
