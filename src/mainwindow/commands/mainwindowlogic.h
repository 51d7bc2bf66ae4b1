#pragma once
// Small commands of the main window that need no widget.
#include <QString>

namespace mainwindow {

// The help files in the settings folder, opened by the system's viewer, found whatever the case
// of their names.
QString HelpFilePath();
QString VBScriptHelpFilePath();

// "Measure Density": toggles the item; when it becomes checked the density factor k is taken
// from "k.ini" (created with 1 when missing, as a damaged one is, kept aside) and offered for
// change, a good number being kept in the file.
void MeasureDensity();

} // namespace mainwindow
