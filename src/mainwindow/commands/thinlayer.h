#pragma once
// The thin-layer commands: the measurement item and the choice of the thickness log, the
// settings file "thinf.ini" (thickness limits and the log's path) and the log itself. The
// settings are kept in shared state only; nothing shows the items or starts a measurement.
#include <QString>

namespace mainwindow {

struct FileDialogDef;

// Reads "thinf.ini"; a missing file gets the limits 95 and 105 micron and the log
// DataDir + "Quib_100.txt", written at once, with the log created when it is missing. A damaged
// file throws platform::EInOutError and changes nothing.
void ReadThinLayerIni();
// Rewrites "thinf.ini" and creates the log with its two header lines when it is missing.
void WriteThinLayerIni();
// Records in a log: its lines minus the two header lines; a missing log throws.
int32_t CountThinLayerLog(const QString &fileName);

// Application, "&Start Thin Layer Measurement": switches a running measurement off; otherwise
// starts one in absorbance or transmittance mode, or tells what is missing.
void Thinlayermeasurement1Click();
// The measurement's start, which does nothing.
void StartThinLayer();
// Application, "&Change Thin Layer Logfilename": another log chosen (".txt" added); an existing
// one only when data are to be appended to it. The records are counted again in any case.
void ThinLayerSaveParameters1Click(const FileDialogDef &dialog);
// The append button: date, time, the master's thickness text and, while "Save &Peaks to Logfile"
// is checked, the peaks, as one line of the log; then its records are counted.
void appendbtnClick();

} // namespace mainwindow
