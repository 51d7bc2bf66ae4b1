#pragma once
// Timing of the periodic autosave: whether this scan of a channel is to be saved.
#include <QString>
#include <cstdint>

namespace core {

// Sets AutoSaveDue[ch]. The n-th save (n from 0) is due with the first scan that arrives more
// than FirstDelay + n x Interval seconds after the start of the series, so the series keeps its
// schedule however late single scans arrive; an interval below 1 ms saves every scan.
void CheckAutoSaveDue(uint8_t ch);

// One save of a series towards the clock: AutoSaveTicks[1] := now; when saves are left and the
// next is due, counts it (done + 1, left - 1, the count left shown in the autosave window's
// label of channel labelChannel) and answers true.
bool CountDueAutoSave(int32_t &left, int32_t &done, int labelChannel);

// The autosave window's label that shows the scans the channel still has to save
// ("AutoSaveForm.Label2" for channel 0, "AutoSaveForm.Label11" .. "AutoSaveForm.Label17").
QString AutoSaveCountLabel(int ch);

// The end of a periodic run, however it ends: AutoSaveRunning cleared, the main window's state
// from before a fast run back, the autosave window hidden, AutoSaveFast and Measuring cleared,
// the Start/Stop caption "Start" and the commands greyed while measuring given back.
void EndAutoSaveRun();

// The end of a run that saved its last file: the devices stopped, the run ended.
void CompleteAutoSaveRun();

// Comment lines are written without asking (AutoComment) while it lives, whether or not the
// save succeeds.
class AutoCommentScope {
public:
    AutoCommentScope();
    ~AutoCommentScope();
    AutoCommentScope(const AutoCommentScope &) = delete;
    AutoCommentScope &operator=(const AutoCommentScope &) = delete;
};

// The autosave window's Abort: every active channel stopped (errors not reported), the scans
// left and the saves due cleared, the run ended, the next file names shown in the status bars.
void AbortAutoSave();

// A Stop of the measurement (the devices already stopped) ends a periodic run wholly, in its
// first delay as well as between saves, as Abort does: a later Start measures without saving.
void EndAutoSaveOnStop();

} // namespace core
