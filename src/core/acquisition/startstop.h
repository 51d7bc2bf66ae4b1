#pragma once
// Start and stop of measuring: arms every active channel for its first scan, or stops them all.
// The Start/Stop button's caption ("Start" or "Stop") is the measuring state every other part
// tests; the scan-ready handler keeps the channels measuring after their first scan.
#include "core/device/arming.h"
#include "state/hooks.h"
#include "state/records.h"

#include <QString>

namespace core {

// The Start/Stop command, a toggle on the caption. fromButton: the user's click on the button
// itself, which first applies the integration-time and averages edits and, outside sync mode,
// prepares every channel again; any other caller starts with the configuration prepared last.
void StartStopbuttonClick(bool fromButton);

// The acquisition's answers to the calls of the layers below it: the device change's Start/Stop
// and its end of an autosave, the recomputation of every channel after a dark, reference or pixel range change, and the
// reading of merge.ini at detection.
HookRegistration InstallAcquisitionHooks();

// The end of a run however it ends: a run begun (so that a scan of the old one is dropped) and
// every active channel's device stopped, nothing of it pending, so that the next arming finds
// every device idle. Errors are not reported.
void StopActiveChannels();
// Stops every active channel, ends a running autosave, leaves the measuring state (Measuring
// cleared, "Start" in green) and starts the time series of that mode
// (0 history, 1 colour, 2 irradiance functions). A series running or paused refuses another
// with a message (false then).
bool HandOverToTimeSeries(uint8_t mode);
// History, "Start Measuring" (and the tool button "History Channel Functions"): stops every
// channel and hands over to the time series of the history functions.
void StartMeasuring1Click();
void hcfbtnClick();
// Stops a running measurement as Start/Stop does while it shows "Stop", and hides the main
// window: the start of a time series from a window of its own.
void StopAndHideMainWindow();

// Begins a run, as every Start and Stop does: a scan measured before it, whether it waits for
// its processing or its message is still on the way, is dropped, and the status bars name the
// settings in force until the run's first scan.
void BeginRun();

// An edit of the window made editable, in the window colour, or read-only, shown silver.
void SetEditable(const QString &edit, bool editable);

// The caption shows "Stop": a measurement runs.
bool StartStopShowsStop();
// The caption "Start" in green: how other operations end a measurement.
void ShowStartCaption();
// The caption "Stop" in red alone (the wavelength edit stays as it is).
void ShowStopCaption();
// The idle state: Measuring cleared, the wavelength edit editable, the caption "Start".
void ShowStartStopIdle();

// No channel waits for a trigger: each trigger panel says whether its channel is in external
// trigger mode.
void ShowTriggerPanelsIdle();

// The measuring state: Measuring set, the wavelength edit read-only, the caption "Stop" in red.
void ShowStartStopMeasuring();
// Arms every active channel for its first scan as Start does: in sync mode the slaves first,
// each prepared; outside sync mode each channel in turn, prepared when asked. A channel in
// external-trigger mode is armed for ScansPerTrigger scans.
void ArmFirstScans(bool prepare);

// The commands that change the instruments or start a run of their own (the channel choice, the
// hardware and multiplexer set-ups, the autosave) greyed while a run measures, whichever run it
// is, and given back when it ends.
void GreyCommandsWhileMeasuring(bool measuring);

// Hardware trigger on the external input.
bool ExternalTriggerMode(const MeasConfig &config);

} // namespace core
