/*
 * Reduces one channel's spectrum inside a history function's wavelength window to one number per
 * scan, and keeps a sliding history of the peak. The integral and the peak both read the
 * function's record in HcfFunctions and take pixel values through PixelValues in the function's
 * measure mode. When saturation checking is on, each sets FunctionSaturated[f] if a pixel it used
 * is saturated. UpdatePeakHistory runs the peak search itself and appends its result, so it needs
 * no earlier call.
 */
#include "history/integralpeak.h"

#include "history/pixelvalues.h"
#include "state/global.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <vector>

namespace history {

using core::global;
using HCFrecord = core::Global::HCFrecord;

namespace {

// The intensity left when the spline has no point strictly between From and To.
constexpr float kNoPeak = -9999;

// Only ever sets the flag, never clears it, and stops at the first saturated pixel of the
// inclusive range from .. to. With SaturationSetting 0 or below nothing is checked.
void markSaturated(int f, int ch, int from, int to)
{
    core::Global &g = global;
    if (g.SaturationSetting <= 0)
        return;
    const auto &saturated = g.SaturatedPixels[static_cast<std::size_t>(ch)];
    for (int k = from; k <= to; ++k) {
        if (saturated[k] != 0) {
            g.FunctionSaturated[static_cast<std::size_t>(f)] = true;
            return;
        }
    }
}

// The peak search's samples and spline, kept from call to call so that no call allocates.
struct PeakRows {
    // Reserving MaxPixels per row lets later assign and resize calls of up to that many values
    // reuse the buffers.
    PeakRows()
    {
        for (std::vector<double> *row : {&x, &y, &spline.y2, &spline.u})
            row->reserve(core::MaxPixels);
    }
    std::vector<double> x, y;
    core::SplineWorkspace spline;
};

} // namespace

double ComputeHistoryIntegral(int f)
{
    const core::Global &g = global;
    const HCFrecord &d = g.HcfFunctions[static_cast<std::size_t>(f)];
    const int ch = d.Channel;
    const int n = FunctionPixels(ch);
    if (n <= 0)
        return 0;
    const float a = static_cast<float>(d.FromWavelength);
    const float b = static_cast<float>(d.ToWavelength);
    if (b < a)
        return 0;

    const std::vector<double> &W = g.WavelengthData[static_cast<std::size_t>(ch)];
    const PixelValues plain(ch, d.MeasureMode);
    // In transmittance mode with the Tile1 box checked, every value is scaled by its pixel's
    // white-tile factor.
    const bool tile = d.MeasureMode == core::ModeTransmittance && core::MainUi().checked(ui::Tile1);
    const double *whiteTile = g.WhiteTile[static_cast<std::size_t>(ch)].data();
    const auto V = [&](int k) { return tile ? plain(k) * whiteTile[k] : plain(k); };
    // An end of the window between pixels i and i + 1: the plain values interpolated, then the
    // white tile of pixel i; on the last pixel its value alone.
    const auto endValue = [&](int i, double fraction) {
        if (i >= n - 1)
            return V(n - 1);
        const double at = plain(i);
        const double value = at + (plain(i + 1) - at) * fraction;
        return tile ? value * whiteTile[i] : value;
    };

    // The end positions are fractional pixels: pa 10.25 lies a quarter of the way from pixel 10 to
    // pixel 11. An end before pixel 0 is clamped to pixel 0 at W[0], and one past the row to pixel
    // n - 1 at W[n - 1]. A window wholly before or after the row gives 0.
    const float pa = core::WavelengthToPixel(static_cast<uint8_t>(ch), a);
    if (pa >= n)
        return 0;
    int i0 = 0;
    double f0 = 0;
    double w0 = W[0];
    if (pa >= 0) {
        i0 = static_cast<int>(pa);
        f0 = double(pa) - i0;
        w0 = a;
    }
    const float pb = core::WavelengthToPixel(static_cast<uint8_t>(ch), b);
    if (pb < 0)
        return 0;
    int i1 = n - 1;
    double f1 = 0;
    double w1 = W[n - 1];
    if (pb < n) {
        i1 = static_cast<int>(pb);
        f1 = double(pb) - i1;
        w1 = b;
    }
    const double va = endValue(i0, f0);
    const double vb = endValue(i1, f1);

    double area = 0;
    // Both ends within one pixel interval take a single trapezoid. Otherwise, for example pa 10.25
    // and pb 12.5 give a head from a to W[11], an interior from W[11] to W[12] and a tail from
    // W[12] to b.
    if (i1 <= i0) {
        area = (va + vb) * (w1 - w0) / 2;
    } else {
        double previous = V(i0 + 1);
        const double head = (va + previous) * (W[i0 + 1] - w0) / 2;
        double interior = 0;
        double previousW = static_cast<float>(W[i0 + 1]);
        for (int k = i0 + 2; k <= i1; ++k) {
            const double value = V(k);
            const double wk = static_cast<float>(W[k]);
            interior += (previous + value) * (wk - previousW) / 2;
            previous = value;
            previousW = wk;
        }
        const double tail = (previous + vb) * (w1 - W[i1]) / 2;
        area = head + interior + tail;
    }
    markSaturated(f, ch, i0, i1);
    return area * d.MultiplyFactor;
}

double ComputeHistoryPeak(int f, float &wavelength, float &intensity)
{
    // The rows are static, so each call overwrites what the last one left.
    static PeakRows rows;
    const core::Global &g = global;
    const HCFrecord &d = g.HcfFunctions[static_cast<std::size_t>(f)];
    intensity = kNoPeak;
    const int ch = d.Channel;
    const int n = FunctionPixels(ch);
    if (n > 0) {
        const auto c = static_cast<uint8_t>(ch);
        // Example: From at pixel 100.4, To at pixel 150.7, no skipped pixels and n 2048 give s
        // 100, e 151 and count 52. A To at pixel 0 or before makes e equal s, so count is 1 and no
        // search runs.
        int s = std::max<int>(static_cast<int>(core::WavelengthToPixel(c, d.FromWavelength)), g.SkipPixelsLeft[c]);
        const float pb = core::WavelengthToPixel(c, d.ToWavelength);
        int e = pb <= 0 ? s : std::min<int>(static_cast<int>(pb) + 1, n - g.SkipPixelsRight[c] - 1);
        // Samples run one pixel past To, never past the row.
        s = std::max(s, 0);
        e = std::min(e, n - 1);
        const int count = e - s + 1;
        if (count >= 2) {
            const PixelValues V(ch, d.MeasureMode);
            const double *W = g.WavelengthData[c].data();
            rows.x.assign(W + s, W + e + 1);
            rows.y.resize(static_cast<std::size_t>(count));
            for (int k = s; k <= e; ++k)
                rows.y[static_cast<std::size_t>(k - s)] = V.fromSingles(k);
            markSaturated(f, ch, s, e);
            // The first of equal maxima; points on From or To do not count.
            core::SplinePeak(rows.x, rows.y, count, d.FromWavelength, d.ToWavelength, intensity, wavelength, rows.spline);
        }
    }
    // wavelength stays as passed when no point lies inside, so the caller's starting value comes
    // back.
    return d.PeakOutput == 1 ? intensity : wavelength;
}

void UpdatePeakHistory(int f)
{
    core::Global &g = global;
    float w = 0;
    float intensity = 0;
    ComputeHistoryPeak(f, w, intensity);

    const auto i = static_cast<std::size_t>(f);
    // Example: NrOfPeaks 3 and the entries [p1, p2, p3]. The count stays 3, the entries shift to
    // [p2, p3, p3], and slot 2 takes the new peak. Below NrOfPeaks the count grows by one and the
    // peak goes at the end. A count already above NrOfPeaks is kept.
    const int wanted = std::min<int>(g.HcfFunctions[i].NrOfPeaks, core::Global::PeakHistorySlots);
    int c = std::min<int>(g.PeakHistoryCount[i], core::Global::PeakHistorySlots);
    auto &wavelengths = g.PeakHistoryWavelength[i];
    auto &intensities = g.PeakHistoryIntensity[i];
    if (c < wanted) {
        ++c;
    } else if (c >= 2) {
        std::copy(wavelengths.begin() + 1, wavelengths.begin() + c, wavelengths.begin());
        std::copy(intensities.begin() + 1, intensities.begin() + c, intensities.begin());
    }
    g.PeakHistoryCount[i] = static_cast<uint8_t>(c);
    // A count of 0, from NrOfPeaks 0 or less on an empty history, stores nothing.
    if (c == 0)
        return;
    wavelengths[static_cast<std::size_t>(c - 1)] = w;
    intensities[static_cast<std::size_t>(c - 1)] = intensity;
}

} // namespace history
