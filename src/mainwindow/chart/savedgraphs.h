#pragma once
// Saved graphs of the main chart: up to twelve spectrum files read from disk, slot s drawn by the
// display series of that slot and described by line s of the chart's title (its value at the
// cursor, its settings, its comment). Loading, adding and removing files always reload the set
// into slots 0 .. k-1, sorted by path.
#include <QString>
#include <QStringList>

namespace mainwindow {

struct FileDialogDef;

// A name whose extension contains "X" in upper case: a multichannel file.
bool IsMultichannelFileName(const QString &fileName);

// Chart1TitleLines (and their alignment) onto the main chart's title.
void ApplyChartTitle();

// While a graphic-file dialog is open: the comment lines of the selected files in the title.
void ShowSelectionComments(const QStringList &paths);
// The open dialog of graphic files under that title: from the folder of the last conversion or
// display (else the data directory), the current mode's files offered first, the selection
// previewed in the title. The chosen files in the dialog's order; empty when cancelled.
QStringList AskGraphicFiles(FileDialogDef &def, const QString &title);

// Reads the file into the slot and draws it; its title line (a comment line laid down before)
// gets the slot's prefix and the file's settings with the amplitude placeholder "0". A file the
// reader refuses leaves the slot unshown (false).
bool ShowSavedGraph(int slot, const QString &fileName);
// Forgets every saved graph: title emptied, the menu item unchecked, every slot unloaded and its
// series hidden (its points stay).
void ClearSavedGraphs();
// Draws every shown slot with a channel anew for the current axis and spline settings
// (multichannel files keep their points), then rewrites the title amplitudes.
void RedrawSavedGraphs();
// While "&Display Saved Graph" is checked: the amplitude field of the slot's title line from its
// value at the cursor, padded to 18 characters.
void UpdateSavedGraphTitle(int slot);

// The menu item "&Display Saved Graph": switches the display off when it is checked (the mode's
// command runs again), otherwise asks for up to twelve files and shows them.
void DisplaySavedGraph(FileDialogDef &dialog);
// Legend right-click: the files chosen are added to the loaded ones (twelve at most).
void AddSavedGraphFiles(FileDialogDef &dialog);
// Removes the graph of the slot; the others are reloaded into slots 0 .. k-1. The last graph
// switches the display off.
void RemoveSavedGraph(int slot);

// The legend's top in percent of the chart's height: level with the plot area's top.
int LegendTopPercent(int plotTop, int chartHeight);

} // namespace mainwindow
