#pragma once
// The instruments of a time series. When the run starts, each function is bound to the
// instruments (serial numbers) at the channels it is computed from; the definitions of the files
// name channel numbers, and after a device change the run's copy of them names the channels its
// instruments sit at now (a function whose instrument is absent names none). A function one of
// whose instruments is absent, or whose channels lack the dark, reference or intensity
// calibration its kind or mode needs, has no value (a blank in its row) until they are back.
#include <cstdint>

namespace history {

// At the start of a run (history, colour or irradiance), its functions checked and their
// channels marked: the instruments now at those channels, and the definitions as they are.
void BindSeriesInstruments();

// After a device change, the run running or paused: each function computed from the channels
// its instruments sit at now (none while one is absent), the run's channels and the times of their
// last rows moved with their instruments; a running series is armed anew on its channels.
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

// Whether function f (0 .. 7) is computed from a scan of channel ch: it uses the channel and is
// computable (SeriesFunctionComputable).
bool ComputedFromChannel(int f, uint8_t ch);

} // namespace history
