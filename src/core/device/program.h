#pragma once
#include <QString>

namespace core {

// The program's title line, and the same with the simulation notice.
QString ProgramTitle();
QString ProgramTitleNoSpectrometer();

} // namespace core
