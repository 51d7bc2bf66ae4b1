#pragma once
// Merge groups at work: once a synchronised cycle is complete, each group's members are processed
// up to their mode values, checked, and joined into one curve where two of them overlap; at the
// end of the cycle the multichannel files are saved. Also the recomputation of every channel on
// its current data.
#include <cstdint>

namespace core {

// How a merged pass takes an active channel: 0 alone; g (1 or 2) when it is the last active
// member of group g, which is processed as a whole then; -1 for the group's other members. A
// group is processed as a group only outside scope mode or with merging in scope mode.
int MergeGroupToProcess(int ch);

// 0 when the group's active members can be merged; -4 outside sync mode, -1 for a single
// member, -2 for a gap and -3 for a wavelength held by more than two members (wavelength: where;
// the highest such point counts).
int CheckMergeGroup(float &wavelength, uint8_t group);

// Joins the display values of the group's active members wherever two of them overlap (the
// curve passes linearly from the lower channel to the upper one across a crossing overlap; a
// channel inside another shows the mean of both there). Returns 0.
int ComputeMergedSpectrum(uint8_t group);

// The members' current scans processed and merged. A group failing its check while merging is
// on shows the error once (not while the error window is open, when the group is merged all the
// same) and switches merging off.
void ProcessMergeGroupScan(uint8_t group);

// The group checked, then merged; a failing check while merging is on is shown once (the LIBS
// wording for a single member when libs) and switches merging off.
void CheckAndMergeGroup(uint8_t group, bool libs);

// The end of a merged cycle: the periodic autosave of merged cycles, or saves on the master's
// digital input 1 and external trigger. Nothing while single-channel names are prepared (the
// channels saved their own files then).
void FinishMergedCycle();

// Every active channel processed again on its current data, merge groups as groups; nothing is
// saved (RecomputeScope).
void RecomputeAllChannels();

} // namespace core
