#pragma once
// The integral and peak history functions: one channel's spectrum inside the function's
// wavelength window reduced to one number per scan, and the peak history a view-spectrum
// function marks. f is the function's index 0 .. 7 in HcfFunctions.
#include <cstdint>

namespace history {

// The trapezoid area under the spectrum in the function's measure mode from FromWavelength to
// ToWavelength (cut at the channel's range), times MultiplyFactor; 0 for a window outside the
// range, reversed, or on a channel that does not exist.
double ComputeHistoryIntegral(int f);

// The highest point inside the open window (From, To) of a cubic spline through the window's
// pixels (one past To): intensity always, wavelength when a point is found, and as result the
// intensity for PeakOutput 1, else the wavelength. Without a point inside: intensity -9999 and
// the wavelength as given.
double ComputeHistoryPeak(int f, float &wavelength, float &intensity);

// Appends the function's current peak to its peak history of NrOfPeaks entries (at most 100),
// dropping the oldest when full.
void UpdatePeakHistory(int f);

} // namespace history
