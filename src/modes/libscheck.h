#pragma once
// Before and after a LIBS run: the check of the LIBS settings with its corrections, the modal
// progress window, and the trigger settings the channels had before LIBS prepared them.
#include <QString>

namespace modes {

// Checks LibsSettings against the hardware set-up, the channels' detectors and their averages:
// each correction is told, and a corrected set asks whether to go on (Yes keeps it in
// "libs.ini"; No unchecks LIBS "&Enable"). A running measurement is stopped when the run may go
// on. False: no run. With one channel the averages edit must hold 1 .. 65535: another text
// throws platform::EConvertError after unchecking "&Enable".
bool kr4107LibsU_CheckSettings();

// Keeps each channel's trigger mode, source, type and scans per trigger, before LIBS changes them.
void KeepTriggersBeforeLibs();
// Gives the channels the trigger settings kept by KeepTriggersBeforeLibs.
void RestoreTriggersBeforeLibs();
// After a device change: the kept settings follow their instruments to their channels now, each
// kept by serial number while its instrument is away (also through a moment with no instrument at
// all); an instrument that came keeps its own.
void FollowKeptTriggers();

// Shows the progress window modally. When it closes (Close gives the cancel result) every active
// channel is done with LIBS: no laser or integration delay, the run's averages, the triggers
// from before LIBS; the run is stopped and "&Enable" unchecked. The devices are not stopped.
void kr4107LibsU_Go();

// The averages the LIBS input box and the one channel's averages edit accept.
constexpr int kLibsMinAverages = 1;
constexpr int kLibsMaxAverages = 65535;

} // namespace modes
