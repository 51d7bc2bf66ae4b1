#pragma once
// The history functions reduced to one: F1, the integral of the first channel's scope counts
// over 400 .. 500 nm, shown for 10 s; and the output settings of a run that writes a row of every
// scan.
#include "state/global.h"

namespace testsupport {

inline void SetOneIntegralFunction()
{
    core::Global &g = core::global;
    g.HcfFunctions = {};
    core::Global::HCFrecord &f1 = g.HcfFunctions[0];
    f1.FunctionType = 1;
    f1.FromWavelength = 400;
    f1.ToWavelength = 500;
    f1.MultiplyFactor = 1;
    f1.DisplayTime = 10;
}

// A history run writes a row of every scan into file, with a copy or without, with graphics or
// without.
inline void SaveEveryScan(const QString &file, bool backup, bool noDisplay)
{
    core::Global &g = core::global;
    g.HistorySave = 1;
    g.HistorySaveEvery = 0;
    g.HistoryCreateBackup = backup;
    g.HistoryNoDisplay = noDisplay;
    g.HistoryOutputFile = file;
}

} // namespace testsupport
