#pragma once
// What the radiometry library's calls share: the pixels of a spectrum that carry a wavelength,
// and integrals over them by the trapezoid rule (the spectrum taken as linear between pixels).
#include "state/cie/cietables.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>

namespace cie::detail {

// The length of every array the library is given.
constexpr int SpectrumLength = 3648;

inline bool HasWavelength(double nm) { return nm > 0 && std::isfinite(nm); }

// The pixels from the first to the last with a wavelength (the pixels between are taken as
// ascending; one without a wavelength among them ends the intervals beside it).
struct PixelSpan {
    int first = 0;
    int last = -1;
    // Two pixels at least make an interval.
    bool usable() const { return last > first; }
};

inline PixelSpan WavelengthPixels(const double *wavelengths)
{
    PixelSpan span;
    while (span.first < SpectrumLength && !HasWavelength(wavelengths[span.first]))
        ++span.first;
    span.last = SpectrumLength - 1;
    while (span.last >= span.first && !HasWavelength(wavelengths[span.last]))
        --span.last;
    return span;
}

// The first pixel of the span whose wavelength is above nm (span.last + 1 when none is).
inline int FirstPixelAbove(const double *wavelengths, PixelSpan span, double nm)
{
    return static_cast<int>(std::upper_bound(wavelengths + span.first, wavelengths + span.last + 1, nm) - wavelengths);
}

// The integral over [lo, hi] (inside the span's wavelengths) of the linear interpolant of
// quantity(pixel); the ends are interpolated.
template <class Quantity>
double IntegrateRange(const double *wavelengths, PixelSpan span, double lo, double hi, Quantity quantity)
{
    double sum = 0;
    int i = std::max(FirstPixelAbove(wavelengths, span, lo) - 1, span.first);
    for (; i < span.last && wavelengths[i] < hi; ++i) {
        const double u0 = wavelengths[i];
        const double u1 = wavelengths[i + 1];
        if (!HasWavelength(u0) || !HasWavelength(u1) || !(u1 > u0))
            continue;
        const double q0 = quantity(i);
        const double q1 = quantity(i + 1);
        if (u0 >= lo && u1 <= hi) {
            sum += (u1 - u0) * (q0 + q1) / 2;
            continue;
        }
        // An end of the range inside the interval: the part inside, its ends interpolated.
        const double s = std::max(u0, lo);
        const double t = std::min(u1, hi);
        if (!(t > s))
            continue;
        const double slope = (q1 - q0) / (u1 - u0);
        sum += (t - s) * (q0 + slope * ((s - u0) + (t - u0)) / 2);
    }
    return sum;
}

// The integrals of E(nm) x f(nm) over the whole span for the columns of a table rising by 1 nm,
// f linear between its rows and 0 outside them; E x f is taken as linear between pixels.
template <std::size_t N>
std::array<double, N> WeightedIntegrals(const double *wavelengths, const double *values, PixelSpan span,
                                        const Table &table, const std::array<int, N> &columns)
{
    std::array<std::span<const double>, N> weights;
    for (std::size_t c = 0; c < N; ++c)
        weights[c] = table.values(columns[c]);
    const double first = table.firstWavelength();
    const double lastRow = table.rows() - 1;
    const auto products = [&](int pixel, std::array<double, N> &out) {
        const double position = wavelengths[pixel] - first;
        if (!(position >= 0 && position <= lastRow)) {
            out.fill(0);
            return;
        }
        const auto row = static_cast<std::size_t>(std::min(position, lastRow - 1));
        const double fraction = position - static_cast<double>(row);
        for (std::size_t c = 0; c < N; ++c)
            out[c] = values[pixel] * (weights[c][row] + (weights[c][row + 1] - weights[c][row]) * fraction);
    };
    std::array<double, N> sums{};
    std::array<double, N> left{};
    std::array<double, N> right{};
    bool leftValid = false;
    // The pixels from the last below the table to the first above it.
    const int from = std::max(FirstPixelAbove(wavelengths, span, first) - 1, span.first);
    const int to = std::min(FirstPixelAbove(wavelengths, span, first + lastRow), span.last);
    for (int i = from; i <= to; ++i) {
        if (!HasWavelength(wavelengths[i])) {
            leftValid = false;
            continue;
        }
        products(i, right);
        if (leftValid && wavelengths[i] > wavelengths[i - 1]) {
            const double width = (wavelengths[i] - wavelengths[i - 1]) / 2;
            for (std::size_t c = 0; c < N; ++c)
                sums[c] += width * (left[c] + right[c]);
        }
        left = right;
        leftValid = true;
    }
    return sums;
}

} // namespace cie::detail
