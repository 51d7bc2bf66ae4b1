#pragma once
// The start of a time series: every function checked and its channels marked, the window laid
// out, the output file given its header and the run's spectrometers armed. A failed start clears
// the run flags and shows the main window again.
#include <QString>
#include <cstdint>

namespace history {

// 0: the history functions, 1: the colour of objects, 2: the irradiance. A call while a start
// waits or a series runs does nothing.
void StartTimeSeries(uint8_t mode);

// The history run's start; ok false when a check failed (its message shown).
void StartHistoryMeasurement(bool &ok);

// Checks history function f (0 .. 7), marks the channels it is computed from and compiles its
// expression; ok false (its error box shown) when the function cannot run.
void CheckHistoryPrerequisites(int f, bool &ok);

// Arms the run's channels for their first scan: in simulation mode one simulated scan; in sync
// mode the run's slaves in channel order, then the master when it is active; otherwise every run
// channel. A device that refuses a call is reported and the arming goes on.
void StartTimeSeriesAcquisition();

// Some history function has a value of its own (type other than 0 and 3).
bool AnyValueFunction();

class THisdrawForm;

// Asks before an existing output file is overwritten; false on No. Yes drops its saturation log.
bool MayOverwriteOutput(const QString &file);
// The window's caption and charts for a run of the kind (0 history, 1 colour, 2 irradiance):
// without display the charts and texts hidden (a history run's window at its normal size), else
// the charts laid out with the kind's axes (a history run's window maximised).
void LayOutRunWindow(THisdrawForm &w, uint8_t kind, bool noDisplay);
// Info and Pause enabled, the series emptied and room reserved for the run's charts.
void PrepareRunCharts(THisdrawForm &w);

} // namespace history
