#include "colour/labresults.h"

#include "state/kit/textfile.h"

namespace colour {

namespace {

const char *const kLabResultsHeader =
    "Date            Time            Comments                                "
    "L         a         b         h         c         X         Y         Z         "
    "ReferenceColorProductID                 "
    "LRef      aRef      bRef      dL        da        db        dE        "
    "Channel   Illumin.  Observer";

} // namespace

void WriteLabResultsHeader(const QString &fileName)
{
    kit::WriteTextLines(fileName, {QString::fromLatin1(kLabResultsHeader), QString()});
}

} // namespace colour
