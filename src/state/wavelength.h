#pragma once
// Mapping between detector pixels and wavelengths, and the cubic spline used to resample spectra.
//
// Spline point numbers run from 1, as in the classic formulation: point i (x[i], y[i]) is held in
// element i - 1 of every array below, input and output alike.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace core {

// Wavelength polynomial coefficients c0 .. c4 of each of the 8 channels.
using WavelengthCoefTable = std::array<std::array<double, 5>, 8>;

// Wavelength in nm of a (fractional) pixel: c0 + c1 p + c2 p^2 + c3 p^3 + c4 p^4 with the
// coefficients of row ch. NaN for a channel beyond the table.
double PixelToWavelength(uint8_t ch, const WavelengthCoefTable &coefs, float pixel);
// The same with one channel's coefficients.
double PixelToWavelength(const std::array<double, 5> &coefs, float pixel);

// The first of pixels 0 .. pixels - 1 whose wavelength, as the 4-byte float that the cursor and
// the files keep, is not finite or does not lie above the one before; -1 when they all rise.
// Without rising wavelengths no wavelength finds its pixel, and the chart has no axis.
int FirstPixelNotRising(const std::array<double, 5> &coefs, int pixels);

// Fractional pixel of a wavelength on channel ch, by linear interpolation in WavelengthData[ch]
// over DeviceConfigs[ch].NrPixels pixels (at most the row's length).
// -1: no such channel, a channel without pixels, or below pixel 0 by more than 0.0001 nm;
// n + 1: above the last pixel by more than 0.0001 nm.
float WavelengthToPixel(uint8_t ch, double wavelength);
// WavelengthToPixel for ascending wavelengths, one call each: the search over the channel's
// wavelengths goes on from the pixel the last call found; on a channel whose wavelengths do not
// ascend every call searches from pixel 0. A fresh walk for each run of calls on one channel.
struct PixelWalk {
    std::size_t from = 0;
    int ascending = -1;  // -1: not yet known
};
float WavelengthToPixel(uint8_t ch, double wavelength, PixelWalk &walk);
// WavelengthToPixel for first, first + step, ... (step > 0), one wavelength per element of
// pixels, in one walk over the channel's wavelengths.
void WavelengthsToPixels(uint8_t ch, double first, double step, std::span<float> pixels);

// Fractional index of a wavelength in table[first .. last] (ascending), by linear interpolation.
// -1: below table[first] by more than 0.001 nm (also for a range holding no element of the
// table); -2: above table[last] by more than 0.001 nm. Within the tolerance outside the range the
// answer is first or last. The range is clamped to the table.
float WavelengthToPixelInTable(std::span<const float> table, int16_t first, int16_t last,
                               float wavelength);

// Second derivatives y2 of the cubic spline through points 1 .. n with the given end slopes; a
// slope above 0.99e30 makes that end natural (zero second derivative).
// Refused (false, y2 untouched) for fewer than 2 points or arrays shorter than n.
bool SplineSecondDerivatives(std::span<const double> x, std::span<const double> y, int n,
                             double slope1, double slopeN, std::span<double> y2);
// The same with the caller's scratch row u (at least n long).
bool SplineSecondDerivatives(std::span<const double> x, std::span<const double> y, int n,
                             double slope1, double slopeN, std::span<double> y2, std::span<double> u);

// Value y of the spline at x. lower and upper are point numbers (from 1) of the interval in use;
// the caller keeps them between calls and evaluates at ascending x: when x lies beyond point
// upper the interval moves up by one point (never past the last point of the arrays).
// Two equal abscissae show the warning "error in routine SPLINT" (never a second one while it is
// open) and leave y unchanged (false); an interval outside the arrays leaves it unchanged too.
bool SplineInterpolate(std::span<const double> xa, std::span<const double> ya,
                       std::span<const double> y2a, int &lower, int &upper, double x, double &y);

// Resamples points 1 .. n (2 <= n <= 3648) along their spline, with ceil(3648 / (2 n)) output
// points per input interval, so that the result has about 1824 points or more; the input points
// themselves are among them. outX and outY are resized to the number of points, which is
// returned. Refused (0, outputs untouched) for fewer than 2 points, more than 3648, or input
// arrays shorter than n. Equal neighbouring abscissae bring the SPLINT warning once, and their
// zero-width intervals are skipped: the spline runs through the first point of each run (so
// fewer than 2 distinct abscissae are refused).
int SplineResample(std::span<const double> x, std::span<const double> y, int n,
                   std::vector<double> &outX, std::vector<double> &outY);

// The rows a resampling works in, kept by a caller that resamples on every scan: once they (and
// the output rows) have grown to 3648, a resampling allocates nothing.
struct SplineWorkspace {
    std::vector<double> y2;
    std::vector<double> u;
};
int SplineResample(std::span<const double> x, std::span<const double> y, int n,
                   std::vector<double> &outX, std::vector<double> &outY, SplineWorkspace &work);

// The peak search over SplineResample's points, in their order: each point with from < x < to
// whose y exceeds intensity makes intensity float(y) and wavelength float(x). The outcome is that
// of visiting every point; the points between two input points whose spline stays below the
// highest input point within the window are passed over.
void SplinePeak(std::span<const double> x, std::span<const double> y, int n, double from, double to,
                float &intensity, float &wavelength, SplineWorkspace &work);

} // namespace core
