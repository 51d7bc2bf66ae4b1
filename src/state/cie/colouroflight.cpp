// The colour of light: tristimulus values and chromaticity, the correlated colour temperature on a
// Planckian locus, the colour rendering index and the dominant wavelength.
#include "state/cie/radiometry.h"

#include "state/cie/spectrumintegrals.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace cie {

namespace {

using namespace detail;

constexpr double kPhotometricScale = 683 * 0.01;  // lm/W, and W/m2 per uW/cm2
constexpr double kSecondRadiationConstant = 1.4388e7;  // nm K

struct Chromaticity {
    double u = 0;
    double v = 0;
};

// CIE 1960 u, v of a tristimulus triple; false where X + 15 Y + 3 Z is not above 0.
bool uvOf(double X, double Y, double Z, Chromaticity &uv)
{
    const double d = X + 15 * Y + 3 * Z;
    if (!(d > 0))
        return false;
    uv = {4 * X / d, 6 * Y / d};
    return true;
}

// Planck's law up to a constant factor: spectral exitance at nm for the temperature 1e6 / mired,
// and its derivative by the mired value.
void planck(double nm, double mired, double &exitance, double &perMired)
{
    const double x = kSecondRadiationConstant * 1e-6 * mired / nm;
    const double micrometres = nm / 1000;
    const double scale = 1 / (micrometres * micrometres * micrometres * micrometres * micrometres);
    const double em1 = std::expm1(x);
    exitance = scale / em1;
    perMired = -exitance * ((em1 + 1) / em1) * (kSecondRadiationConstant * 1e-6 / nm);
}

// The Planckian locus of one observer in (u, v), computed from its colour-matching functions with
// the trapezoid rule at their 1 nm rows, at every whole mired value from the highest temperature
// kept to the lowest with its slope; between them it is the cubic Hermite curve through them.
class PlanckianLocus {
public:
    static constexpr int FirstMired = static_cast<int>(1e6 / HighestColourTemperature);
    static constexpr int LastMired = static_cast<int>(1e6 / LowestColourTemperature);

    explicit PlanckianLocus(Observer observer)
    {
        const Table &cmf = ColourMatchingFunctions(observer);
        m_nodes.resize(LastMired - FirstMired + 1);
        for (std::size_t k = 0; k < m_nodes.size(); ++k) {
            const double mired = FirstMired + static_cast<double>(k);
            double sums[3] = {}, slopes[3] = {};
            for (int row = 0; row < cmf.rows(); ++row) {
                const double weight = row == 0 || row == cmf.rows() - 1 ? 0.5 : 1.0;
                double m = 0, dm = 0;
                planck(cmf.firstWavelength() + row * cmf.step(), mired, m, dm);
                for (int c = 0; c < 3; ++c) {
                    sums[c] += weight * m * cmf.value(c, row);
                    slopes[c] += weight * dm * cmf.value(c, row);
                }
            }
            const double d = sums[0] + 15 * sums[1] + 3 * sums[2];
            const double dd = slopes[0] + 15 * slopes[1] + 3 * slopes[2];
            m_nodes[k] = {4 * sums[0] / d, 6 * sums[1] / d, 4 * (slopes[0] * d - sums[0] * dd) / (d * d),
                          6 * (slopes[1] * d - sums[1] * dd) / (d * d)};
        }
    }

    // The temperature (K) of the locus point nearest to uv; false when that is an end of the
    // locus kept.
    bool nearestTemperature(Chromaticity uv, double &kelvin) const
    {
        std::size_t nearest = 0;
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t k = 0; k < m_nodes.size(); ++k) {
            const double du = m_nodes[k].u - uv.u, dv = m_nodes[k].v - uv.v;
            if (du * du + dv * dv < best) {
                best = du * du + dv * dv;
                nearest = k;
            }
        }
        double mired = FirstMired + static_cast<double>(nearest);
        for (const std::size_t segment : {nearest - 1, nearest}) {
            if (segment == static_cast<std::size_t>(-1) || segment + 1 >= m_nodes.size())
                continue;  // no segment before the first node or after the last
            double s = 0, distance = 0;
            nearestOnSegment(segment, uv, s, distance);
            if (distance < best) {
                best = distance;
                mired = FirstMired + static_cast<double>(segment) + s;
            }
        }
        if (!(mired > FirstMired && mired < LastMired))
            return false;
        kelvin = 1e6 / mired;
        return true;
    }

private:
    struct Node {
        double u, v, du, dv;  // slopes per mired
    };

    // The point of segment k (from node k to k + 1) nearest to uv: its parameter s in [0, 1] and
    // squared distance, by Newton's method on the derivative of the squared distance.
    void nearestOnSegment(std::size_t k, Chromaticity uv, double &s, double &distance) const
    {
        const Node &a = m_nodes[k];
        const Node &b = m_nodes[k + 1];
        // p(s) = c0 + c1 s + c2 s^2 + c3 s^3 for each coordinate (Hermite, one mired a segment).
        const auto coefficients = [](double p0, double m0, double p1, double m1) {
            return std::array<double, 4>{p0, m0, -3 * p0 - 2 * m0 + 3 * p1 - m1, 2 * p0 + m0 - 2 * p1 + m1};
        };
        const std::array<double, 4> cu = coefficients(a.u, a.du, b.u, b.du);
        const std::array<double, 4> cv = coefficients(a.v, a.dv, b.v, b.dv);
        const auto at = [](const std::array<double, 4> &c, double t) { return c[0] + t * (c[1] + t * (c[2] + t * c[3])); };
        const auto slope = [](const std::array<double, 4> &c, double t) { return c[1] + t * (2 * c[2] + t * 3 * c[3]); };
        const auto curve = [](const std::array<double, 4> &c, double t) { return 2 * c[2] + 6 * c[3] * t; };
        const double chordU = b.u - a.u, chordV = b.v - a.v;
        const double chord = chordU * chordU + chordV * chordV;
        s = chord > 0 ? std::clamp(((uv.u - a.u) * chordU + (uv.v - a.v) * chordV) / chord, 0.0, 1.0) : 0.0;
        for (int iteration = 0; iteration < 20; ++iteration) {
            const double eu = at(cu, s) - uv.u, ev = at(cv, s) - uv.v;
            const double su = slope(cu, s), sv = slope(cv, s);
            const double first = eu * su + ev * sv;
            const double second = su * su + sv * sv + eu * curve(cu, s) + ev * curve(cv, s);
            if (!(second > 0))
                break;
            const double next = std::clamp(s - first / second, 0.0, 1.0);
            const bool settled = std::abs(next - s) < 1e-13;
            s = next;
            if (settled)
                break;
        }
        const double eu = at(cu, s) - uv.u, ev = at(cv, s) - uv.v;
        distance = eu * eu + ev * ev;
    }

    std::vector<Node> m_nodes;
};

const PlanckianLocus &planckianLocus(Observer observer)
{
    static const PlanckianLocus deg2(Observer::Deg2);
    static const PlanckianLocus deg10(Observer::Deg10);
    return observer == Observer::Deg2 ? deg2 : deg10;
}

// --- Colour rendering -------------------------------------------------------------------------

constexpr int kFirstBand = 380;
constexpr int kBandStep = 5;
constexpr int kBands = 81;  // 380 .. 780 nm
constexpr int kSamples = 14;
constexpr int kGeneralSamples = 8;
using Bands = std::array<double, kBands>;

// The row of a table at the band's wavelength.
int bandRow(const Table &table, int band)
{
    return (kFirstBand + band * kBandStep - table.firstWavelength()) / table.step();
}

// A source and the test colour samples under it, normalised to Y = 100 for the source.
struct Rendering {
    Chromaticity source;
    std::array<double, kSamples> sampleY{};
    std::array<Chromaticity, kSamples> samples{};
};

// False where the source gives no light or no chromaticity.
bool render(const Bands &source, Rendering &out)
{
    const Table &cmf = ColourMatchingFunctions(Observer::Deg2);
    const Table &tcs = TestColourSamples();
    double sourceXyz[3] = {};
    std::array<std::array<double, 3>, kSamples> sampleXyz{};
    for (int j = 0; j < kBands; ++j) {
        const int row = bandRow(cmf, j);
        const int tcsRow = bandRow(tcs, j);
        const double weights[3] = {source[j] * cmf.value(0, row), source[j] * cmf.value(1, row),
                                   source[j] * cmf.value(2, row)};
        for (int c = 0; c < 3; ++c)
            sourceXyz[c] += weights[c];
        for (int i = 0; i < kSamples; ++i) {
            const double reflectance = tcs.value(i, tcsRow);
            for (int c = 0; c < 3; ++c)
                sampleXyz[i][c] += reflectance * weights[c];
        }
    }
    if (!(sourceXyz[1] > 0) || !uvOf(sourceXyz[0], sourceXyz[1], sourceXyz[2], out.source))
        return false;
    const double k = 100 / sourceXyz[1];
    for (int i = 0; i < kSamples; ++i) {
        out.sampleY[i] = k * sampleXyz[i][1];
        if (!uvOf(sampleXyz[i][0], sampleXyz[i][1], sampleXyz[i][2], out.samples[i]))
            return false;
    }
    return true;
}

// The reference illuminant of a colour temperature in the bands: Planckian below 5000 K, CIE
// daylight (from the S0, S1, S2 components) from 5000 K up.
void referenceIlluminant(double kelvin, Bands &bands)
{
    if (kelvin < 5000) {
        for (int j = 0; j < kBands; ++j) {
            double perMired = 0;
            planck(kFirstBand + j * kBandStep, 1e6 / kelvin, bands[j], perMired);
        }
        return;
    }
    const double t = kelvin, t2 = t * t, t3 = t2 * t;
    const double xd = t <= 7000 ? -4.6070e9 / t3 + 2.9678e6 / t2 + 0.09911e3 / t + 0.244063
                                : -2.0064e9 / t3 + 1.9018e6 / t2 + 0.24748e3 / t + 0.237040;
    const double yd = -3.000 * xd * xd + 2.870 * xd - 0.275;
    const double m = 0.0241 + 0.2562 * xd - 0.7341 * yd;
    const double m1 = (-1.3515 - 1.7703 * xd + 5.9114 * yd) / m;
    const double m2 = (0.0300 - 31.4424 * xd + 30.0717 * yd) / m;
    const Table &basis = DaylightComponents();
    for (int j = 0; j < kBands; ++j) {
        const int row = bandRow(basis, j);
        bands[j] = basis.value(0, row) + m1 * basis.value(1, row) + m2 * basis.value(2, row);
    }
}

// CIE 13.3's chromatic adaptation terms c and d of a chromaticity.
double adaptationC(Chromaticity p) { return (4 - p.u - 10 * p.v) / p.v; }
double adaptationD(Chromaticity p) { return (1.708 * p.v + 0.404 - 1.481 * p.u) / p.v; }

struct Uvw {
    double U, V, W;
};

Uvw uvwOf(double Y, Chromaticity p, Chromaticity white)
{
    const double W = 25 * std::cbrt(Y) - 17;
    return {13 * W * (p.u - white.u), 13 * W * (p.v - white.v), W};
}

// --- Dominant wavelength ----------------------------------------------------------------------

// How far beyond the locus polygon (as a share of purity) a colour still counts as on it.
constexpr double kLocusTolerance = 1e-5;

struct RayHit {
    double t = std::numeric_limits<double>::infinity();  // along the ray, 1 at the sample
    double nm = 0;                                       // 0: on the line of purples
};

// Where the ray from (wx, wy) in direction (dx, dy) first leaves through the locus of the
// observer closed by the line of purples.
RayHit firstHit(Observer observer, double wx, double wy, double dx, double dy)
{
    const Table &table = SpectralChromaticity(observer);
    const int firstRow = LocusFirstWavelength - table.firstWavelength();
    const int lastRow = LocusLastWavelength(observer) - table.firstWavelength();
    RayHit hit;
    const auto tryEdge = [&](int from, int to, bool purple) {
        const double ax = table.value(0, from), ay = table.value(1, from);
        const double ex = table.value(0, to) - ax, ey = table.value(1, to) - ay;
        const double denominator = dx * ey - dy * ex;
        if (denominator == 0)
            return;
        const double px = ax - wx, py = ay - wy;
        const double t = (px * ey - py * ex) / denominator;
        const double s = (px * dy - py * dx) / denominator;
        if (!(t > 0 && t < hit.t && s >= -1e-12 && s <= 1 + 1e-12))
            return;
        hit.t = t;
        const double clamped = std::clamp(s, 0.0, 1.0);
        hit.nm = purple ? 0 : table.firstWavelength() + from + clamped;
    };
    for (int row = firstRow; row < lastRow; ++row)
        tryEdge(row, row + 1, false);
    tryEdge(lastRow, firstRow, true);
    return hit;
}

} // namespace

int16_t Color_GetColorOfLightParam(const double *wl, const double *e, int, uint8_t observerCode, double &x, double &y,
                                   double &z, double &X, double &Y, double &Z, double &u, double &v, double &ct)
{
    x = y = z = X = Y = Z = u = v = ct = 0;
    const Observer observer = ObserverOf(observerCode);
    const PixelSpan span = WavelengthPixels(wl);
    if (!span.usable())
        return StatusNoPixels;
    const std::array<double, 3> sums =
        WeightedIntegrals(wl, e, span, ColourMatchingFunctions(observer), std::array<int, 3>{0, 1, 2});
    const double tx = kPhotometricScale * sums[0], ty = kPhotometricScale * sums[1], tz = kPhotometricScale * sums[2];
    if (!std::isfinite(tx) || !std::isfinite(ty) || !std::isfinite(tz))
        return StatusNotFinite;
    const double total = tx + ty + tz;
    Chromaticity uv;
    if (!(total > 0) || !uvOf(tx, ty, tz, uv))
        return StatusNoLight;
    X = tx;
    Y = ty;
    Z = tz;
    x = tx / total;
    y = ty / total;
    z = tz / total;
    u = uv.u;
    v = uv.v;
    if (!planckianLocus(observer).nearestTemperature(uv, ct)) {
        ct = 0;
        return StatusNoTemperature;
    }
    return StatusValid;
}

int16_t Color_GetColorRenderingIndex(const double *wl, const double *e, int, uint8_t, double *work, double &ra)
{
    ra = 0;
    std::array<double, kSamples> special{};
    const auto finish = [&](int16_t status) {
        if (work)
            std::copy(special.begin(), special.end(), work);
        return status;
    };
    const PixelSpan span = WavelengthPixels(wl);
    if (!span.usable())
        return finish(StatusNoPixels);
    // The spectrum's mean over each 5 nm band.
    Bands test{};
    for (int j = 0; j < kBands; ++j) {
        const double centre = kFirstBand + j * kBandStep;
        const double lo = std::max(centre - kBandStep / 2.0, wl[span.first]);
        const double hi = std::min(centre + kBandStep / 2.0, wl[span.last]);
        if (lo < hi)
            test[j] = IntegrateRange(wl, span, lo, hi, [&](int p) { return e[p]; }) / kBandStep;
        if (!std::isfinite(test[j]))
            return finish(StatusNotFinite);
    }
    Rendering underTest;
    if (!render(test, underTest))
        return finish(StatusNoLight);
    double kelvin = 0;
    if (!planckianLocus(Observer::Deg2).nearestTemperature(underTest.source, kelvin))
        return finish(StatusNoTemperature);
    Bands reference{};
    referenceIlluminant(kelvin, reference);
    Rendering underReference;
    if (!render(reference, underReference))
        return finish(StatusNoTemperature);

    const Chromaticity white = underReference.source;
    const double cRatio = adaptationC(white) / adaptationC(underTest.source);
    const double dRatio = adaptationD(white) / adaptationD(underTest.source);
    double sum = 0;
    for (int i = 0; i < kSamples; ++i) {
        const double c = adaptationC(underTest.samples[i]), d = adaptationD(underTest.samples[i]);
        const double denominator = 16.518 + 1.481 * cRatio * c - dRatio * d;
        const Chromaticity adapted{(10.872 + 0.404 * cRatio * c - 4 * dRatio * d) / denominator, 5.520 / denominator};
        const Uvw t = uvwOf(underTest.sampleY[i], adapted, white);
        const Uvw r = uvwOf(underReference.sampleY[i], underReference.samples[i], white);
        const double difference = std::sqrt((t.U - r.U) * (t.U - r.U) + (t.V - r.V) * (t.V - r.V) + (t.W - r.W) * (t.W - r.W));
        special[i] = 100 - 4.6 * difference;
        if (i < kGeneralSamples)
            sum += special[i];
    }
    const double mean = sum / kGeneralSamples;
    if (!std::isfinite(mean)) {
        special.fill(0);
        return finish(StatusNotFinite);
    }
    ra = mean;
    return finish(StatusValid);
}

int16_t LED_GetLedParamFromxy(double x, double y, uint8_t observerCode, double &dw, double &cdw, double &purity)
{
    dw = cdw = purity = 0;
    if (!std::isfinite(x) || !std::isfinite(y))
        return StatusNoChromaticity;
    constexpr double white = 1.0 / 3.0;
    const double dx = x - white, dy = y - white;
    if (std::hypot(dx, dy) < 1e-9)
        return StatusWhitePoint;
    const Observer observer = ObserverOf(observerCode);
    const RayHit dominant = firstHit(observer, white, white, dx, dy);
    const RayHit complementary = firstHit(observer, white, white, -dx, -dy);
    if (!std::isfinite(dominant.t) || !std::isfinite(complementary.t))
        return StatusNoChromaticity;
    dw = dominant.nm > 0 ? dominant.nm : -complementary.nm;
    cdw = complementary.nm > 0 ? complementary.nm : -dominant.nm;
    purity = 1 / dominant.t;
    // Light of one wavelength lies on the locus within the error of the 1 nm polygon.
    if (purity > 1 + kLocusTolerance)
        return StatusOutsideLocus;
    purity = std::min(purity, 1.0);
    return StatusValid;
}

} // namespace cie
