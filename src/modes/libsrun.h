#pragma once
// LIBS runs: the times of a laser shot in ticks of the devices' timing hardware (48 MHz, 6 ticks
// per 125 ns), the LIBS set-up of every active channel, the start of a run and the pacing wait
// between the laser shots.
#include <cstdint>

namespace modes {

// Where the spectrometer fires the laser the integration may start just before the laser's TTL
// pulse: a delay (us) below the limit is set to the minimum before a run.
constexpr double kLibsSetup0DelayLimit = -0.022;
constexpr double kLibsSetup0MinimumDelay = -0.021;

// Integration delay after the trigger (us) less the hardware's delay offset (us), in ticks; a
// delay below the least of the hardware set-up in use (what the check before a run leaves or sets
// passes) is told with that least and gives 0.
uint32_t kr4107LibsU_GetFPGAIntDelay(double delay, double offset);
// The integration delay (us) of measurement m (from 0) of a run: the fixed delay, or the variable
// delay's step from the first to the last measurement.
double LibsMeasurementDelay(int measurement);
// Laser pulse width and laser delay (us) in ticks; a negative time is told and gives 0.
uint32_t kr4107LibsU_GetFPGALaserWidth(double width);
uint32_t kr4107LibsU_GetFPGALaserDelay(double delay);

// The longest delay or pulse width (us, to the hundredth below) whose ticks the timing hardware
// holds: some 89 s.
double LibsLongestTime();

// The delay offset of the hardware set-up in use (us): LibsMinIntDelay when the laser triggers
// the spectrometers, else 0.
double LibsDelayOffset();

// Writes the LIBS timing into every active channel's measurement configuration (the trigger of
// the master, or of the one channel, when a trigger starts each scan), shows the run's totals
// in the progress window and readies the run state (not stopped, no channel done). The counts
// performed are left as they are: at the end of a run they show what it did.
void kr4107LibsU_Prepare();
// The progress window's counts performed at 0: a new session or run.
void ClearLibsPerformed();

// Starts a run: the measuring state, the counters of every active channel at 0, their trigger
// settings kept, and (not in simulation mode) every active channel armed for its first scan.
void StartLibsRun();

// After a device change while LIBS is on (the caller has taken LibsMinIntDelay for the detectors
// now present): the trigger settings kept at the start of the run and the counts of measurements
// follow their instruments, kept for each by serial number while it is away (also through a
// moment with no instrument at all), and every active channel (one that came too, from its first
// measurement) is set up for LIBS again with that least delay. A run under way goes on: a channel
// that waits for the laser's trigger takes one scan per trigger, as at the run's start; each
// channel's measurement under way starts again at its own delay, prepared on the device, and a
// run that nothing measured since the last instrument went shows measuring again, for the change
// to arm it as it arms a measurement that ran.
void FollowLibsInstruments();

// The run ended, or its window closed: it no longer goes on when instruments come back. Answers
// what to tell of the run's instruments that are away at its end without their count of
// measurements performed, a line each naming it and what it performed; empty when none is.
QString EndLibsRun();

// The pacing wait before a laser shot: unless the run is stopped, waits (pumping messages)
// until the time between scans less 10 ms has passed since the last shot, then stamps this one.
// False when the run is stopped.
bool kr4107LibsU_Delay();

} // namespace modes
