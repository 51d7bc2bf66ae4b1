#pragma once
// The colour (kind 1) and irradiance (kind 2) time series on the engine of the history runs:
// their starts, each scan of them, the chart point of a function, and what the window's Info and
// Exit do with the colour and irradiance forms (through the applications' entries).
#include <cstdint>

namespace mainwindow {
struct ApplicationEntries;
}

namespace history {

class THisdrawForm;
struct RunOutputSettings;
struct TimeSeriesScanRecord;

// The starts: the definitions read again ("cootime.ini", "irrtime62.ini"), every used function
// checked and its channel marked, the overwrite question, the window laid out, the header
// written when the run saves, the channels armed. ok false (its message shown) when a check
// failed; nothing has been written then.
void StartColorTimeSeries(bool &ok);
void StartIrradianceTimeSeries(bool &ok);

// One scan of channel ch while such a run goes on, by the run's output settings.
void ProcessValueScan(uint8_t ch, const RunOutputSettings &output, TimeSeriesScanRecord &scan);

// The chart of column (1 .. 8) showing function f of a colour or irradiance run: the time axis
// moved on, the colour run's sample swatch coloured, the value computed, the outputs updated, the
// point added and the value in the title.
void UpdateValueChart(THisdrawForm &w, int column, int f, TimeSeriesScanRecord &scan);

// Column (1 .. 8)'s title, or its line in a run without graphics, for function f that has no value
// (of any kind of run; a view of the spectrum keeps its chart): what it lacks in the place of its
// value (SeriesLackText), blank while its instrument is away.
void ShowFunctionWithoutValue(THisdrawForm &w, int column, int f);

// Info during a colour or irradiance run: the kind's form on its time-series page with the
// shown function of the run (its instrument's channel now), its controls disabled, not waited
// for. False during a history run.
bool ShowValueSeriesInfo();
// Exit: a colour form on screen gets its time-series controls back and is hidden.
void ReleaseColourForm();

// The entries the runs reach the colour and irradiance forms through; nullptr: the main
// window's.
void UseApplicationEntries(mainwindow::ApplicationEntries *entries);

} // namespace history
