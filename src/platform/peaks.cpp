#include "platform/peaks.h"

#include "platform/vectorstate.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

constexpr float kFound = 2.0f;

// The readings up to the last non-zero one: the zeros after it are no data.
int dataLength(const PeakSpectrum &s)
{
    int n = PeakSpectrumLength;
    while (n > 0 && s[static_cast<std::size_t>(n - 1)] == 0.0f)
        --n;
    return n;
}

// Walks from pixel from in direction step (-1 or +1) over readings at or above level. False when
// the reading at from is below level (a fitted height above twice the top reading) or the data
// end first; otherwise inside is the last reading at or above level, inside + step the first
// below it.
bool crossingInterval(const PeakSpectrum &s, int n, int from, int step, float level, int &inside)
{
    if (s[static_cast<std::size_t>(from)] < level)
        return false;
    int j = from;
    for (;;) {
        const int next = j + step;
        if (next < 0 || next >= n)
            return false;
        if (s[static_cast<std::size_t>(next)] < level)
            break;
        j = next;
    }
    inside = j;
    return true;
}

float linearCrossing(const PeakSpectrum &s, int inside, int step, float level)
{
    const double a = s[static_cast<std::size_t>(inside)];
    const double b = s[static_cast<std::size_t>(inside + step)];
    return static_cast<float>(inside + step * (a - level) / (a - b));
}

// The cubic through the values at -1, 0, 1 and 2, at t.
double cubicAt(const double y[4], double t)
{
    const double tm = t + 1;
    const double t1 = t - 1;
    const double t2 = t - 2;
    return -t * t1 * t2 / 6 * y[0] + tm * t1 * t2 / 2 * y[1] - tm * t * t2 / 2 * y[2] + tm * t * t1 / 6 * y[3];
}

// The crossing of level between inside and inside + step along the cubic through the logarithms
// of the four readings around it; linear where those readings are not all positive or not all
// there.
float splineCrossing(const PeakSpectrum &s, int n, int inside, int step, float level)
{
    const int a = std::min(inside, inside + step);  // the interval is [a, a + 1]
    if (a < 1 || a + 2 >= n || level <= 0)
        return linearCrossing(s, inside, step, level);
    double y[4];
    for (int k = 0; k < 4; ++k) {
        const float v = s[static_cast<std::size_t>(a - 1 + k)];
        if (!(v > 0))
            return linearCrossing(s, inside, step, level);
        y[k] = std::log(static_cast<double>(v));
    }
    const double target = std::log(static_cast<double>(level));
    // Bisection on [0, 1]: the cubic is at or above the level at the inside end.
    const bool aboveAtStart = y[1] >= target;
    double lo = 0;
    double hi = 1;
    for (int i = 0; i < 24; ++i) {
        const double mid = 0.5 * (lo + hi);
        if ((cubicAt(y, mid) >= target) == aboveAtStart)
            lo = mid;
        else
            hi = mid;
    }
    return static_cast<float>(a + 0.5 * (lo + hi));
}

using Crossing = float (*)(const PeakSpectrum &, int, int, int, float);

float linearAt(const PeakSpectrum &s, int, int inside, int step, float level)
{
    return linearCrossing(s, inside, step, level);
}

// left and right of a peak spanning first .. last at its highest, at level; 0 for a side whose
// readings do not fall that far before the data end.
void halfMaximum(const PeakSpectrum &s, int n, int first, int last, float level, Crossing crossing, PeakRecord &r)
{
    int inside = 0;
    const bool hasLeft = crossingInterval(s, n, first, -1, level, inside);
    r.left = hasLeft ? crossing(s, n, inside, -1, level) : 0.0f;
    const bool hasRight = crossingInterval(s, n, last, +1, level, inside);
    r.right = hasRight ? crossing(s, n, inside, +1, level) : 0.0f;
    r.halfLevel = level;
    r.widthPixels = hasLeft && hasRight ? r.right - r.left : 0.0f;
}

void refine(const PeakSpectrum &s, int n, PeakRecord &r)
{
    if (!(r.pixel >= 0) || r.pixel >= static_cast<float>(n))
        return;
    const int p = static_cast<int>(r.pixel);
    const float top = s[static_cast<std::size_t>(p)];
    // A flat top of three readings or more (a saturated line) is centred on its middle; two
    // equal readings are a peak half-way between them.
    int last = p;
    while (last + 1 < n && s[static_cast<std::size_t>(last + 1)] == top)
        ++last;
    double centre = p;
    double height = top;
    if (last - p <= 1 && p > 0 && p + 1 < n) {
        const double y0 = s[static_cast<std::size_t>(p - 1)];
        const double y2 = s[static_cast<std::size_t>(p + 1)];
        // The vertex of the parabola through (-1, a), (0, b), (1, c); false when it opens upwards.
        const auto vertexOf = [](double a, double b, double c, double &offset, double &vertex) {
            const double curvature = a - 2 * b + c;
            if (!(curvature < 0))
                return false;
            offset = std::clamp(0.5 * (a - c) / curvature, -0.5, 0.5);
            vertex = b - 0.25 * (a - c) * offset;
            return true;
        };
        double offset = 0;
        double vertex = 0;
        // A parabola through the logarithms where all three are positive: a Gaussian's own shape.
        // A line narrower than a pixel beside a reading near zero can give that more than twice
        // the top reading, and its half maximum would lie above every reading: the parabola
        // through the readings themselves is taken then.
        const bool logs = y0 > 0 && top > 0 && y2 > 0;
        if (logs && vertexOf(std::log(y0), std::log(double(top)), std::log(y2), offset, vertex) &&
            std::exp(vertex) <= 2.0 * top) {
            centre = p + offset;
            height = std::exp(vertex);
        } else if (vertexOf(y0, top, y2, offset, vertex)) {
            centre = p + offset;
            height = vertex;
        }
    } else if (last > p) {
        centre = 0.5 * (p + last);
    }
    r.position = static_cast<float>(centre);
    r.intensity = static_cast<float>(height);
    halfMaximum(s, n, p, last, r.intensity / 2, splineCrossing, r);
}

} // namespace

void findpeaks(int count, int fullScale, const PeakSpectrum &s, PeakTable &peaks) noexcept
{
    peaks.fill(PeakRecord{});
    const int wanted = std::clamp(count, 0, PeakTableSize);
    const int n = dataLength(s);
    if (wanted == 0 || n == 0)
        return;
    const float threshold = PeakThresholdFraction * static_cast<float>(std::max(fullScale, 1));
    const auto at = [&s](int pixel) { return s[static_cast<std::size_t>(pixel)]; };

    // The pixels of the strongest peaks so far, highest first.
    std::array<int, PeakTableSize> best{};
    int found = 0;
    const auto keep = [&](int pixel) {
        const float v = at(pixel);
        if (!(v > 0) || (found == wanted && !(v > at(best[static_cast<std::size_t>(found - 1)]))))
            return;
        int k = found < wanted ? found++ : found - 1;
        for (; k > 0 && at(best[static_cast<std::size_t>(k - 1)]) < v; --k)
            best[static_cast<std::size_t>(k)] = best[static_cast<std::size_t>(k - 1)];
        best[static_cast<std::size_t>(k)] = pixel;
    };

    // One pass: from a low, a rise by the threshold starts a peak; its highest reading is the
    // peak once the readings fall the threshold below it.
    bool rising = false;
    float low = at(0);
    float high = 0;
    int top = 0;
    for (int i = 1; i < n; ++i) {
        const float v = at(i);
        if (!rising) {
            if (v < low) {
                low = v;
            } else if (v > low + threshold) {
                rising = true;
                high = v;
                top = i;
            }
        } else if (v > high) {
            high = v;
            top = i;
        } else if (v < high - threshold) {
            keep(top);
            rising = false;
            low = v;
        }
    }

    for (int k = 0; k < found; ++k) {
        const int pixel = best[static_cast<std::size_t>(k)];
        PeakRecord &r = peaks[static_cast<std::size_t>(k)];
        r.valid = kFound;
        r.position = static_cast<float>(pixel);
        r.pixel = static_cast<float>(pixel);
        r.intensity = at(pixel);
        r.threshold = threshold;
        halfMaximum(s, n, pixel, pixel, r.intensity / 2, linearAt, r);
    }
}

void splinepeaks(int count, const PeakSpectrum &s, PeakTable &peaks) noexcept
{
    ClearUpperVectorState();
    const int n = dataLength(s);
    const int limit = std::clamp(count, 0, PeakTableSize);
    int found = 0;
    while (found < limit && peaks[static_cast<std::size_t>(found)].valid > 1)
        ++found;
    for (int k = 0; k < found; ++k)
        refine(s, n, peaks[static_cast<std::size_t>(k)]);
    std::stable_sort(peaks.begin(), peaks.begin() + found,
                     [](const PeakRecord &a, const PeakRecord &b) { return a.intensity > b.intensity; });
}

void findwavelengths(int count, PeakTable &peaks, const std::array<long double, 5> &c, const LiteratureLines &lines,
                     float tolerance, int lastIndex) noexcept
{
    const int limit = std::clamp(count, 0, PeakTableSize);
    const int last = std::clamp(lastIndex, -1, LiteratureLineCount - 1);
    for (int k = 0; k < limit; ++k) {
        PeakRecord &r = peaks[static_cast<std::size_t>(k)];
        if (!(r.valid > 1))
            break;
        const long double p = r.position;
        const long double nm = c[0] + p * (c[1] + p * (c[2] + p * (c[3] + p * c[4])));
        r.wavelength = static_cast<float>(nm);
        float match = 0;
        float nearest = tolerance;
        bool found = false;
        for (int i = 0; i <= last; ++i) {
            const float line = lines[static_cast<std::size_t>(i)];
            if (line == -1.0f)
                continue;
            const float d = std::abs(line - r.wavelength);
            if (d <= tolerance && (!found || d < nearest)) {
                found = true;
                nearest = d;
                match = line;
            }
        }
        r.matchedWavelength = match;
    }
}

} // namespace platform
