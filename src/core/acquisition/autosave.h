#pragma once
// Timing of the periodic autosave: whether this scan of a channel is to be saved.
#include <QString>
#include <cstdint>

namespace core {

// Sets AutoSaveDue[ch]. The n-th save (n from 0) is due with the first scan that arrives more
// than FirstDelay + n x Interval seconds after the start of the series, so the series keeps its
// schedule however late single scans arrive; an interval below 1 ms saves every scan.
void CheckAutoSaveDue(uint8_t ch);

// The autosave window's label that shows the scans the channel still has to save
// ("AutoSaveForm.Label2" for channel 0, "AutoSaveForm.Label11" .. "AutoSaveForm.Label17").
QString AutoSaveCountLabel(int ch);

// The end of a periodic run, however it ends: AutoSaveRunning cleared, the main window's state
// from before a fast run back, the autosave window hidden, AutoSaveFast and Measuring cleared and
// the Start/Stop caption "Start".
void EndAutoSaveRun();

// The autosave window's Abort: every active channel stopped (errors not reported), the scans
// left and the saves due cleared, the run ended, the next file names shown in the status bars.
void AbortAutoSave();

} // namespace core
