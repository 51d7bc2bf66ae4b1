#include "state/wavelength.h"

#include "platform/dialogs.h"
#include "state/global.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace core {

static_assert(std::is_same_v<WavelengthCoefTable, decltype(Global::WavelengthCoefs)>);

namespace {

// Point i (from 1) of a spline array.
template <typename Span>
auto &Pt(Span s, int i)
{
    return s[static_cast<std::size_t>(i - 1)];
}

bool Holds(std::span<const double> s, int n)
{
    return static_cast<std::size_t>(n) <= s.size();
}

// Slope of the segment from (x1, y1) to (x2, y2); a segment narrower than 1e-6 counts as 1e-6.
double SegmentSlope(double x1, double y1, double x2, double y2)
{
    double width = x2 - x1;
    if (std::fabs(width) <= 0.000001)
        width = 0.000001;
    return (y2 - y1) / width;
}

// The warning of two equal abscissae. Scans keep arriving while it is open: it is never shown
// a second time over itself.
void warnEqualAbscissae()
{
    static bool open = false;
    if (open)
        return;
    open = true;
    try {
        platform::MessageDlg(QStringLiteral("error in routine SPLINT"), platform::MsgDlgType::Warning,
                             platform::mbOK);
    } catch (...) {
        open = false;
        throw;
    }
    open = false;
}

} // namespace

double PixelToWavelength(uint8_t ch, const WavelengthCoefTable &coefs, float pixel)
{
    if (ch >= coefs.size())
        return std::numeric_limits<double>::quiet_NaN();
    return PixelToWavelength(coefs[ch], pixel);
}

double PixelToWavelength(const std::array<double, 5> &c, float pixel)
{
    const double p = pixel;
    return c[0] + c[1] * p + c[2] * p * p + c[3] * p * p * p + c[4] * p * p * p * p;
}

int FirstPixelNotRising(const std::array<double, 5> &coefs, int pixels)
{
    float before = -std::numeric_limits<float>::infinity();
    for (int p = 0; p < pixels; ++p) {
        const auto w = static_cast<float>(PixelToWavelength(coefs, static_cast<float>(p)));
        if (!std::isfinite(w) || !(w > before))
            return p;
        before = w;
    }
    return -1;
}

namespace {

// The channel's wavelengths and how many of them count; none for a channel not in use.
std::span<const double> channelWavelengths(uint8_t ch)
{
    if (ch >= global.NrOfChannels || ch >= MaxChannels || ch >= global.WavelengthData.size())
        return {};
    const std::vector<double> &W = global.WavelengthData[ch];
    // The configured count comes from the device: never trust it beyond the row.
    const int n = std::min<int>(global.DeviceConfigs[ch].NrPixels, static_cast<int>(W.size()));
    return {W.data(), static_cast<std::size_t>(std::max(n, 0))};
}

// WavelengthToPixel on W; the interval holding w is searched from pixel `from` on, and `from`
// becomes the one found.
float pixelOfWavelength(std::span<const double> W, double w, std::size_t &from)
{
    const std::size_t n = W.size();
    if (n == 0 || w < W[0] - 0.0001)
        return -1;
    if (std::fabs(w - W[0]) <= 0.0001)
        return 0;
    if (w > W[n - 1] + 0.0001)
        return static_cast<float>(n + 1);
    for (std::size_t i = from; i + 1 < n; ++i) {
        if (W[i] <= w && w <= W[i + 1]) {
            from = i;
            const double d = W[i + 1] - W[i];
            return static_cast<float>(std::fabs(d) > 0.0001 ? static_cast<double>(i) + (w - W[i]) / d
                                                             : static_cast<double>(i));
        }
    }
    return static_cast<float>(n - 1);
}

} // namespace

float WavelengthToPixel(uint8_t ch, double w)
{
    std::size_t from = 0;
    return pixelOfWavelength(channelWavelengths(ch), w, from);
}

float WavelengthToPixel(uint8_t ch, double w, PixelWalk &walk)
{
    const std::span<const double> W = channelWavelengths(ch);
    if (walk.ascending < 0)
        walk.ascending = std::is_sorted(W.begin(), W.end()) ? 1 : 0;
    if (walk.ascending == 0 || walk.from >= W.size() || w < W[walk.from])
        walk.from = 0;
    return pixelOfWavelength(W, w, walk.from);
}

void WavelengthsToPixels(uint8_t ch, double first, double step, std::span<float> pixels)
{
    const std::span<const double> W = channelWavelengths(ch);
    // Over ascending wavelengths the interval of the next (higher) wavelength is not before the
    // last one's: the walk goes on from there.
    const bool ascending = std::is_sorted(W.begin(), W.end());
    std::size_t from = 0;
    for (std::size_t k = 0; k < pixels.size(); ++k) {
        if (!ascending)
            from = 0;
        pixels[k] = pixelOfWavelength(W, first + step * static_cast<double>(k), from);
    }
}

float WavelengthToPixelInTable(std::span<const float> t, int16_t first, int16_t last, float w)
{
    const int lo = std::max<int>(first, 0);
    const int hi = std::min<int>(last, static_cast<int>(t.size()) - 1);
    if (lo > hi)
        return -1;

    if (w < double(t[lo]) - 0.001)
        return -1;
    if (w > double(t[hi]) + 0.001)
        return -2;

    for (int p = lo; p < hi; ++p) {
        if (t[p] <= w && w <= t[p + 1]) {
            const double d = double(t[p + 1]) - t[p];
            return static_cast<float>(std::fabs(d) > 0.0001 ? p + (double(w) - t[p]) / d : p);
        }
    }
    // Only within the tolerance just outside the range (or in a table that does not ascend).
    return static_cast<float>(w < t[lo] ? lo : hi);
}

bool SplineSecondDerivatives(std::span<const double> x, std::span<const double> y, int n,
                             double slope1, double slopeN, std::span<double> y2)
{
    std::vector<double> u(static_cast<std::size_t>(std::max(n, 0)));
    return SplineSecondDerivatives(x, y, n, slope1, slopeN, y2, u);
}

bool SplineSecondDerivatives(std::span<const double> x, std::span<const double> y, int n,
                             double slope1, double slopeN, std::span<double> y2, std::span<double> u)
{
    if (n < 2 || !Holds(x, n) || !Holds(y, n) || y2.size() < static_cast<std::size_t>(n) ||
        u.size() < static_cast<std::size_t>(n))
        return false;

    if (slope1 > 0.99e30) {
        Pt(y2, 1) = 0;
        Pt(u, 1) = 0;
    } else {
        const double h = Pt(x, 2) - Pt(x, 1);
        Pt(y2, 1) = -0.5;
        Pt(u, 1) = (3 / h) * ((Pt(y, 2) - Pt(y, 1)) / h - slope1);
    }

    for (int i = 2; i <= n - 1; ++i) {
        const double sig = (Pt(x, i) - Pt(x, i - 1)) / (Pt(x, i + 1) - Pt(x, i - 1));
        const double p = sig * Pt(y2, i - 1) + 2;
        Pt(y2, i) = (sig - 1) / p;
        const double du = (Pt(y, i + 1) - Pt(y, i)) / (Pt(x, i + 1) - Pt(x, i)) -
                          (Pt(y, i) - Pt(y, i - 1)) / (Pt(x, i) - Pt(x, i - 1));
        Pt(u, i) = (6 * du / (Pt(x, i + 1) - Pt(x, i - 1)) - sig * Pt(u, i - 1)) / p;
    }

    double qn = 0;
    double un = 0;
    if (slopeN <= 0.99e30) {
        const double h = Pt(x, n) - Pt(x, n - 1);
        qn = 0.5;
        un = (3 / h) * (slopeN - (Pt(y, n) - Pt(y, n - 1)) / h);
    }

    Pt(y2, n) = (un - qn * Pt(u, n - 1)) / (qn * Pt(y2, n - 1) + 1);
    for (int k = n - 1; k >= 1; --k)
        Pt(y2, k) = Pt(y2, k) * Pt(y2, k + 1) + Pt(u, k);
    return true;
}

bool SplineInterpolate(std::span<const double> xa, std::span<const double> ya,
                       std::span<const double> y2a, int &lower, int &upper, double x, double &y)
{
    const int points = static_cast<int>(std::min({xa.size(), ya.size(), y2a.size()}));
    if (lower < 1 || upper < 1 || lower > points || upper > points)
        return false;

    if (Pt(xa, upper) < x && upper < points) {
        ++lower;
        ++upper;
    }

    const double h = Pt(xa, upper) - Pt(xa, lower);
    if (h == 0) {
        warnEqualAbscissae();
        return false;
    }
    const double a = (Pt(xa, upper) - x) / h;
    const double b = (x - Pt(xa, lower)) / h;
    y = a * Pt(ya, lower) + b * Pt(ya, upper) +
        ((a * a * a - a) * Pt(y2a, lower) + (b * b * b - b) * Pt(y2a, upper)) * (h * h) / 6;
    return true;
}

int SplineResample(std::span<const double> x, std::span<const double> y, int n,
                   std::vector<double> &outX, std::vector<double> &outY)
{
    SplineWorkspace work;
    return SplineResample(x, y, n, outX, outY, work);
}

namespace {

// The second derivatives of the resampling's spline, its end slopes those of the end segments.
std::span<const double> resamplingDerivatives(std::span<const double> x, std::span<const double> y, int n,
                                             SplineWorkspace &work)
{
    const double slope1 = SegmentSlope(Pt(x, 1), Pt(y, 1), Pt(x, 2), Pt(y, 2));
    const double slopeN = SegmentSlope(Pt(x, n), Pt(y, n), Pt(x, n - 1), Pt(y, n - 1));
    work.y2.resize(static_cast<std::size_t>(n));
    work.u.resize(static_cast<std::size_t>(n));
    SplineSecondDerivatives(x, y, n, slope1, slopeN, work.y2, work.u);
    return std::span<const double>(work.y2).first(static_cast<std::size_t>(n));
}

} // namespace

int SplineResample(std::span<const double> x, std::span<const double> y, int n,
                   std::vector<double> &outX, std::vector<double> &outY, SplineWorkspace &work)
{
    if (n < 2 || n > MaxPixels || !Holds(x, n) || !Holds(y, n))
        return 0;

    // A zero-width interval is warned of once and skipped: the spline runs through the first
    // point of every run of equal abscissae.
    if (std::adjacent_find(x.begin(), x.begin() + n) != x.begin() + n) {
        warnEqualAbscissae();
        std::vector<double> distinctX;
        std::vector<double> distinctY;
        for (int i = 1; i <= n; ++i) {
            if (i == 1 || Pt(x, i) != Pt(x, i - 1)) {
                distinctX.push_back(Pt(x, i));
                distinctY.push_back(Pt(y, i));
            }
        }
        return SplineResample(distinctX, distinctY, static_cast<int>(distinctX.size()), outX, outY, work);
    }

    const std::span<const double> y2 = resamplingDerivatives(x, y, n, work);

    // Output points per input interval; in int, so that no count can overflow.
    const int a = (MaxPixels + 2 * n - 1) / (2 * n);
    const int m = (n - 1) * a + 1;
    outX.assign(static_cast<std::size_t>(m), 0.0);
    outY.assign(static_cast<std::size_t>(m), 0.0);
    const std::span<double> ox(outX);
    const std::span<double> oy(outY);

    int lower = 1;
    int upper = 2;
    for (int i = 1; i <= m - 1; ++i) {
        const double step = static_cast<double>(i - 1) / a;
        const int k = static_cast<int>(std::trunc(step + 0.0001)) + 1;
        const double f = step - (k - 1);
        Pt(ox, i) = Pt(x, k) + f * (Pt(x, k + 1) - Pt(x, k));
        SplineInterpolate(x.first(n), y.first(n), y2, lower, upper, Pt(ox, i), Pt(oy, i));
    }
    Pt(ox, m) = Pt(x, n);
    SplineInterpolate(x.first(n), y.first(n), y2, lower, upper, Pt(ox, m), Pt(oy, m));
    return m;
}

void SplinePeak(std::span<const double> x, std::span<const double> y, int n, double from, double to,
                float &intensity, float &wavelength, SplineWorkspace &work)
{
    if (n < 2 || n > MaxPixels || !Holds(x, n) || !Holds(y, n))
        return;
    if (std::adjacent_find(x.begin(), x.begin() + n) != x.begin() + n) {
        // Rare: the resampling's own treatment, every point visited.
        std::vector<double> outX, outY;
        const int m = SplineResample(x, y, n, outX, outY, work);
        for (int j = 0; j < m; ++j) {
            const double px = outX[static_cast<std::size_t>(j)];
            const double py = outY[static_cast<std::size_t>(j)];
            if (py > intensity && from < px && px < to) {
                intensity = static_cast<float>(py);
                wavelength = static_cast<float>(px);
            }
        }
        return;
    }

    const std::span<const double> y2 = resamplingDerivatives(x, y, n, work);
    const std::span<const double> xs = x.first(static_cast<std::size_t>(n));
    const std::span<const double> ys = y.first(static_cast<std::size_t>(n));

    // The spline passes through the input points, which are among the resampled ones. Once a
    // point within the window has made intensity at least float(y) of the highest input point
    // there, a point below the float under that value changes nothing, before or after it.
    bool finite = true;
    bool anyInside = false;
    float highest = 0;
    for (int k = 1; k <= n; ++k) {
        finite = finite && std::isfinite(Pt(y, k)) && std::isfinite(Pt(y2, k)) && std::isfinite(Pt(x, k));
        if (from < Pt(x, k) && Pt(x, k) < to) {
            const float v = static_cast<float>(Pt(y, k));
            highest = anyInside ? std::max(highest, v) : v;
            anyInside = true;
        }
    }
    const bool prune = finite && anyInside && std::isfinite(highest);
    const double below = prune ? std::nextafter(highest, -std::numeric_limits<float>::infinity()) : 0;
    // Whether the spline between input points k and k + 1 may reach below: |a^3 - a| <= 0.385 on
    // the interval, with room for rounding.
    const auto mayReach = [&](int k) {
        const double yl = Pt(y, k);
        const double yh = Pt(y, k + 1);
        const double h = Pt(x, k + 1) - Pt(x, k);
        const double bend = 0.39 * (std::fabs(Pt(y2, k)) + std::fabs(Pt(y2, k + 1))) * (h * h) / 6;
        const double top = std::max(yl, yh) + bend + 1e-12 * (std::fabs(yl) + std::fabs(yh) + bend);
        return !(top < below);
    };

    const int a = (MaxPixels + 2 * n - 1) / (2 * n);
    const int m = (n - 1) * a + 1;
    int lower = 1;
    int upper = 2;
    const auto visit = [&](double px) {
        double py = 0;
        SplineInterpolate(xs, ys, y2, lower, upper, px, py);
        if (py > intensity && from < px && px < to) {
            intensity = static_cast<float>(py);
            wavelength = static_cast<float>(px);
        }
    };
    for (int i = 1; i <= m - 1; ++i) {
        const double step = static_cast<double>(i - 1) / a;
        const int k = static_cast<int>(std::trunc(step + 0.0001)) + 1;
        if (prune && (i - 1) % a == 0 && !mayReach(k)) {
            // Input point k, as the resampling reaches it, then on to point k + 1.
            lower = std::max(k - 1, 1);
            upper = lower + 1;
            visit(Pt(x, k));
            i += a - 1;
            continue;
        }
        const double f = step - (k - 1);
        visit(Pt(x, k) + f * (Pt(x, k + 1) - Pt(x, k)));
    }
    if (prune) {
        lower = n - 1;
        upper = n;
    }
    visit(Pt(x, n));
}

} // namespace core
