// The highest line of a spectrum in a range: peak, half-maximum width, centre and centroid.
#include "state/cie/radiometry.h"

#include "state/cie/spectrumintegrals.h"

#include <algorithm>
#include <cmath>

namespace cie {

namespace {

using namespace detail;

// The pixels [first, last] of one range: a Catmull-Rom cubic through their values (the end
// values repeated beyond the ends), wavelengths linear between pixels.
class RangeCurve {
public:
    RangeCurve(const double *wl, const double *values, int first, int last)
        : m_wl(wl), m_values(values), m_first(first), m_last(last)
    {
    }

    // The value at s (0..1) of the interval from pixel i to i + 1.
    double value(int i, double s) const
    {
        const double p0 = m_values[std::max(i - 1, m_first)];
        const double p1 = m_values[i];
        const double p2 = m_values[i + 1];
        const double p3 = m_values[std::min(i + 2, m_last)];
        return p1 + 0.5 * s * ((p2 - p0) + s * ((2 * p0 - 5 * p1 + 4 * p2 - p3) + s * (3 * (p1 - p2) + p3 - p0)));
    }
    double wavelength(int i, double s) const { return m_wl[i] + s * (m_wl[i + 1] - m_wl[i]); }

    // The value at a wavelength inside the range.
    double valueAt(double nm) const
    {
        if (m_last == m_first)
            return m_values[m_first];
        const int i = std::clamp(static_cast<int>(std::upper_bound(m_wl + m_first, m_wl + m_last + 1, nm) - m_wl) - 1,
                                 m_first, m_last - 1);
        return value(i, (nm - m_wl[i]) / (m_wl[i + 1] - m_wl[i]));
    }

    // Where the curve falls to level in interval i, walking from its end `from` (0 or 1) toward
    // the other in `steps` steps, linear between the last step above the level and the first at
    // or below it. The other end is at or below the level.
    double crossing(int i, int from, int steps, double level) const
    {
        double previousS = from;
        double previous = m_values[from == 1 ? i + 1 : i];
        for (int k = 1; k <= steps; ++k) {
            const double s = from == 1 ? 1 - static_cast<double>(k) / steps : static_cast<double>(k) / steps;
            const double current = k == steps ? m_values[from == 1 ? i : i + 1] : value(i, s);
            if (current <= level) {
                const double fraction = previous > current ? (previous - level) / (previous - current) : 1.0;
                return wavelength(i, previousS + (s - previousS) * fraction);
            }
            previousS = s;
            previous = current;
        }
        return wavelength(i, 1 - from);
    }

private:
    const double *m_wl;
    const double *m_values;
    int m_first;
    int m_last;
};

} // namespace

int16_t LED_GetLedPeak(const double *wl, const double *values, double a, double b, int16_t n, double &peakNm,
                       double &peakValue, double &fwhm, double &centreNm, double &centreValue, double &centroidNm,
                       double &centroidValue)
{
    peakNm = peakValue = fwhm = centreNm = centreValue = centroidNm = centroidValue = 0;
    if (!(a <= b))
        return StatusNoRange;
    const PixelSpan span = WavelengthPixels(wl);
    if (span.last < span.first)
        return StatusNoPixels;
    const int first = static_cast<int>(std::lower_bound(wl + span.first, wl + span.last + 1, a) - wl);
    const int last = FirstPixelAbove(wl, span, b) - 1;
    if (first > last)
        return StatusNoRange;
    int highest = first;
    double weighted = 0, total = 0;
    for (int p = first; p <= last; ++p) {
        if (!HasWavelength(wl[p]) || !std::isfinite(values[p]))
            return StatusNotFinite;
        if (values[p] > values[highest])
            highest = p;
        weighted += wl[p] * values[p];
        total += values[p];
    }
    if (!(values[highest] > 0))
        return StatusNoLight;
    const int steps = std::max<int>(n, 1);
    const RangeCurve curve(wl, values, first, last);

    // The top: the highest of the curve's steps in the intervals beside the highest pixel.
    peakNm = wl[highest];
    peakValue = values[highest];
    for (const int i : {highest - 1, highest}) {
        if (i < first || i >= last)
            continue;
        for (int k = 1; k < steps; ++k) {
            const double s = static_cast<double>(k) / steps;
            if (const double value = curve.value(i, s); value > peakValue) {
                peakValue = value;
                peakNm = curve.wavelength(i, s);
            }
        }
    }
    int16_t status = StatusValid;
    if (!std::isfinite(peakValue)) {
        peakNm = peakValue = 0;
        return StatusNotFinite;
    }

    // Half maximum: the pixel intervals where the readings fall through it, then the curve there.
    const double half = peakValue / 2;
    int left = highest, right = highest;
    while (left > first && values[left - 1] > half)
        --left;
    while (right < last && values[right + 1] > half)
        ++right;
    if (values[highest] > half && left > first && right < last) {
        const double leftNm = curve.crossing(left - 1, 1, steps, half);
        const double rightNm = curve.crossing(right, 0, steps, half);
        fwhm = rightNm - leftNm;
        centreNm = (leftNm + rightNm) / 2;
        centreValue = curve.valueAt(centreNm);
    } else {
        status = StatusNoHalfMaximum;
    }

    if (total > 0 && std::isfinite(weighted / total)) {
        centroidNm = weighted / total;
        centroidValue = curve.valueAt(centroidNm);
    } else if (status == StatusValid) {
        status = StatusNoLight;
    }
    return status;
}

} // namespace cie
