#pragma once
// The instruments of a time series. When the run starts, each function is bound to the
// instruments (serial numbers) at the channels it is computed from; the definitions of the files
// name channel numbers, and after a device change the run's copy of them names the channels its
// instruments sit at now (a function whose instrument is absent names none). A function one of
// whose instruments is absent, or whose channels lack the dark, reference or intensity
// calibration its kind or mode needs, has no value (a blank in its row) until they are back; the
// run window shows what such a function lacks in place of its value.
#include <QString>
#include <cstdint>

namespace history {

// At the start of a run (history, colour or irradiance), its functions checked and their
// channels marked: the instruments now at those channels, and the definitions as they are.
void BindSeriesInstruments();

// After a device change, the run running or paused: each function computed from the channels
// its instruments sit at now (none while one is absent), the run's channels and the times of their
// last rows moved with their instruments; a channel of a function that needs an intensity
// calibration takes its instrument's again from the device's configuration (what the change read
// of it); each function without a value shows what it lacks; a running series is armed anew on
// its channels.
void FollowSeriesInstruments();

// The run's definitions brought back to its instruments' channels after they were read again
// from their file (Info, before they are shown; Function Entry).
void ApplySeriesInstruments();

// At the end of a run, or of a start that failed: the definitions as they were at its start,
// nothing bound.
void ReleaseSeriesInstruments();

// Whether function f (0 .. 7) of the bound run has a value: its instruments present and its
// channels holding what it needs. True outside a run.
bool SeriesFunctionComputable(int f);

// What function f (0 .. 7) of the bound run lacks while its instruments are present: of the first
// of its channels short of what it needs, the dark, reference or intensity calibration missing.
// Nothing outside a run, while an instrument of it is away, and when it has a value.
struct SeriesLack {
    enum : uint8_t { Dark = 1, Reference = 2, Calibration = 4 };
    uint8_t missing = 0;
    uint8_t channel = 0;
    friend bool operator==(const SeriesLack &, const SeriesLack &) = default;
};
SeriesLack SeriesFunctionLack(int f);
// How the run window tells it in the place of the function's value: "(missing dark data of
// "<channel name>")", "(missing intensity calibration and dark data of ...)", "(missing reference
// data of ...)" ...; empty for nothing.
QString SeriesLackText(SeriesLack lack);
// Before a scan of the run is handled: each function without a value whose lack changed shows
// what it lacks now (a dark saved since, say, from the run window or the main window).
void ShowWhatSeriesFunctionsLack();

// Whether function f (0 .. 7) is computed from a scan of channel ch: it uses the channel and is
// computable (SeriesFunctionComputable).
bool ComputedFromChannel(int f, uint8_t ch);

} // namespace history
