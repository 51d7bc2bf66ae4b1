/*
 * Maps a detector type value to the name shown for it, and answers an empty string for any type it
 * does not list.
 */
#include "state/records.h"

namespace core {

QString DetectorTypeName(int type)
{
    switch (type) {
    // Both Ham8378 variants show the same name.
    case DetectorHam8378:
    case DetectorHam8378b:
        return QStringLiteral("Ham8378");
    case DetectorSonyILX554:
        return QStringLiteral("Sony-ILX554");
    case DetectorHam92xx:
        return QStringLiteral("Ham92xx");
    case DetectorTCD1304:
        return QStringLiteral("TCD1304");
    case DetectorTSL1301:
        return QStringLiteral("TSL1301");
    case DetectorTSL1401:
        return QStringLiteral("TSL1401");
    case DetectorHamS8378:
        return QStringLiteral("HamS8378");
    // The shown name carries a size suffix that the enum name lacks.
    case DetectorHamS9840:
        return QStringLiteral("HamS9840-2048x14");
    case DetectorSonyILX511:
        return QStringLiteral("Sony-ILX511");
    // Any other type value falls here.
    default:
        return {};
    }
}

} // namespace core
