#pragma once
// The experiment and export commands of the main window: choosing, creating and saving the
// experiment, converting saved spectrum files to ASCII, JCAMP-DX and a workbook, showing and
// converting saved history files, and the options the file writers read.
#include "mainwindow/applicationentries.h"

#include <QString>
#include <QStringList>

namespace mainwindow {

struct FileDialogDef;

// One file name asked in the dialog under that title, starting in dir with fileName; a typed name
// that does not exist is taken too. Empty when cancelled.
QString AskFileName(const FileDialogDef &def, const QString &title, const QString &dir, const QString &fileName,
                    bool save);
// name, with ext appended unless its extension already is ext in any case.
QString WithExtension(const QString &name, const QString &ext);

// File, "Start &New Experiment" and Load, "&Experiment Name": the experiment's ".kon" file
// chosen (an existing one to be loaded, or a missing one to be created, only when confirmed) and
// rewritten; DataDir and ExperimentName taken from it and its file names prepared anew.
void StartNewExperiment1Click(const FileDialogDef &dialog);
void Experiment2Click(const FileDialogDef &dialog);
// File, Save, "&Experiment": the active channels' spectra under the prepared names (multichannel
// files when the names are multichannel), then the names advanced. Scans are set aside while it
// writes, and taken again whatever the outcome. A channel without a scan is left out and told;
// with none to save nothing is written and the names stay.
void Experiment1Click();

// The conversions of File, Convert Graph.
enum class Conversion { Ascii, AsciiWithoutHeader, AsciiEquidistant, Jcamp, Excel };
// The chosen files' comment lines in the chart title, each file converted in the dialog's order,
// the count reported (not for the workbook), LastOpenDir remembered; then the saved graphs are
// cleared and the window configured, also when nothing was chosen. The equidistant export first
// asks for its grid, and its Cancel ends the command there.
void ConvertGraphicFiles(FileDialogDef &dialog, Conversion conversion);

// Application, History: a saved history file chosen (".dat" added), refused when missing or when
// it is one of the dark or reference files of the history mode; otherwise handed to the history
// entry, when there is one, to be shown or converted. Showing one is refused while a time series
// is on (its window is the series').
void DisplaySavedHistoryGraph1Click(const FileDialogDef &dialog, const ApplicationEntries &entries);
void ConvertmultichannelHCFSync1Click(const FileDialogDef &dialog, const ApplicationEntries &entries);

// Application, Excel Output: "Enable" toggles (and loads "xla.ini" when switched on); "Settings"
// shows the Excel Automation dialog.
void ExcelEnable1Click();
void Settings1Click();
// Application, "Save &Peaks to Logfile": toggles, SavePeaks follows.
void SavePeakstoLofile1Click();

} // namespace mainwindow
