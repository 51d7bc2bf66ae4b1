#pragma once
// LIBS runs: the times of a laser shot in ticks of the devices' timing hardware (48 MHz, 6 ticks
// per 125 ns), the LIBS set-up of every active channel, the start of a run and the pacing wait
// between the laser shots.
#include <cstdint>

namespace modes {

// Integration delay after the trigger (us) less the hardware's delay offset (us), in ticks; a
// delay below the minimum is told and gives 0.
uint32_t kr4107LibsU_GetFPGAIntDelay(double delay, double offset);
// Laser pulse width and laser delay (us) in ticks; a negative time is told and gives 0.
uint32_t kr4107LibsU_GetFPGALaserWidth(double width);
uint32_t kr4107LibsU_GetFPGALaserDelay(double delay);

// The delay offset of the hardware set-up in use (us): LibsMinIntDelay when the laser triggers
// the spectrometers, else 0.
double LibsDelayOffset();

// Writes the LIBS timing into every active channel's measurement configuration (the trigger of
// the master, or of the one channel, when a trigger starts each scan), shows the run's totals
// in the progress window and readies the run state (not stopped, no channel done).
void kr4107LibsU_Prepare();

// Starts a run: the measuring state, the counters of every active channel at 0, their trigger
// settings kept, and (not in simulation mode) every active channel armed for its first scan.
void StartLibsRun();

// The pacing wait before a laser shot: unless the run is stopped, waits (pumping messages)
// until the time between scans less 10 ms has passed since the last shot, then stamps this one.
// False when the run is stopped.
bool kr4107LibsU_Delay();

} // namespace modes
