#pragma once
// Brings the main window in line with the channels, the devices and the display mode.
#include <QString>

namespace core {

// full: start-up, reconnection and device change (also reads the chart line settings, restores
// the remembered axis range and the edits, and recomputes the displayed pixel ranges).
void ConfigureMainWindow(bool full);

// Makes the status bar of each active channel visible with its next file name.
void ShowFileNamesInStatusBars();

} // namespace core
