#pragma once
// The oxygen application's numbers: the fluorescence band of a channel integrated over 50 nm
// around its peak, the oxygen value from the Stern-Volmer relation Io / I = 1 + K c, and the
// calibration of K and Io from a low and a high standard. Spectra are read on pixels 0 .. 2047
// of the channel, never past the pixels it stores.
#include <QString>
#include <cstdint>
#include <vector>

namespace history {

// Pixels of channel ch the application evaluates: at most 2048, none for a channel that does
// not exist or lacks its spectra.
int OxygenPixels(int ch);

// The channel's working spectrum into row (2048 values, zero past the channel's pixels): the
// scope values, less the saved dark unless this scan's saved dark is subtracted already.
void CopyOxygenWorkingSpectrum(int ch, std::vector<double> &row);

// The mean intensity of row (pixels of channel ch) over centre - 25 .. centre + 25 nm, by the
// trapezoid rule from the band's first edge, in 32-bit floats. A band reaching past the
// channel's pixels is taken over the pixels it does reach.
float OxygenBandIntensity(int ch, const std::vector<double> &row, double centre);

// The oxygen value of the channel's current scan; saturated tells whether a pixel of the band
// was saturated. 0 when the band intensity or K is 0.001 or less in magnitude.
double CalcOxygenLevel(uint8_t ch, bool &saturated);

// The calibration of channel ch from OxLowSpectrum and OxHighSpectrum: the peak of the low
// standard between 580 and 635 nm becomes OxPeakWavelength (whatever follows), then OxIo and
// OxK come from the band intensities Il and Ih and the standards L and H. False, K and Io
// unchanged, when the constants cannot be derived (|Il|, |Ih|, |H| or |Ih H - Il L| at or below
// 0.001), and for a channel without pixels (nothing changes then).
bool CalculateSternVolmer(int ch);

} // namespace history
