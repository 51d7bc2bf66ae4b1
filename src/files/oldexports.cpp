#include "files/oldexports.h"

#include "platform/ioerror.h"

namespace files {

// Not built yet: refused, so that no export of an older file counts as done.
void ExportAsciiOld(uint8_t, const QString &fileName)
{
    throw platform::EInOutError(QStringLiteral("%1: files older than version 69 cannot be exported yet").arg(fileName));
}

void ExportAsciiEquidistantOld(uint8_t index, const QString &fileName)
{
    ExportAsciiOld(index, fileName);
}

} // namespace files
