/*
 * Gives the program's title text, and the same title with a notice that no spectrometer was found.
 */
#include "core/device/program.h"

namespace core {

QString ProgramTitle()
{
    return QStringLiteral("Quintelle 7.5.0 - Ostrelon Spectrometer Software");
}

QString ProgramTitleNoSpectrometer()
{
    return QStringLiteral("Quintelle 7.5.0 NO SPECTROMETER FOUND - Ostrelon Spectrometer Software");
}

} // namespace core
