#pragma once
// The colour functions reduced to one: F1, L* of a channel, shown for 10 s, every due row saved
// into a file of its own.
#include "state/global.h"

#include <QString>

namespace testsupport {

inline void SetOneLightnessFunction(uint8_t channel, int saveEvery, const QString &file, bool backup)
{
    core::Global &g = core::global;
    g.CooTimeFunctions = {};
    core::Global::COOTIMErecord &lightness = g.CooTimeFunctions[0];
    lightness.Parameter = 0;  // L*
    lightness.Channel = channel;
    lightness.DisplayTime = 10;
    g.CooTimeSave = true;
    g.CooTimeSaveEvery = saveEvery;
    g.CooTimeOutputFile = file;
    g.CooTimeCreateBackup = backup;
    g.CooTimeNoDisplay = false;
}

} // namespace testsupport
