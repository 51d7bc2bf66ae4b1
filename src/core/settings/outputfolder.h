#pragma once
// The output file a settings file names for a time series, checked when the settings are loaded.
#include <QString>

namespace core {

// When the folder of outputFile no longer exists the user is told and the file, under its own
// name, moves into the data folder.
void CheckOutputFolder(QString &outputFile);

} // namespace core
