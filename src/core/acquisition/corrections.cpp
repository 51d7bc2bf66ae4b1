#include "core/acquisition/corrections.h"

#include "platform/vectormath.h"
#include "platform/vectorstate.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <cmath>
#include <type_traits>
#include <vector>

namespace core {

namespace {

// The channel's detector pixels that its scope row holds.
int ScopePixels(int ch)
{
    return std::min<int>(global.DeviceConfigs[ch].NrPixels, RowPixels(ch, global.ScopeData));
}

bool IsActive(int ch)
{
    return ch >= 0 && ch < MaxChannels && global.ChannelActive[ch] == 1;
}

// The alternating weights of a smoothing window of half width w, kept from scan to scan.
std::vector<double> &SmoothingWeights(int w)
{
    static std::vector<double> weights;
    static int made = -1;
    if (made != w) {
        weights.resize(static_cast<std::size_t>(2 * w + 1));
        for (int k = 0; k <= 2 * w; ++k)
            weights[static_cast<std::size_t>(k)] = k % 2 ? w + 1 : w;
        made = w;
    }
    return weights;
}

// Smoothed values of windows t .. last into out, sixteen windows at a time while sixteen are
// left, then four at a time; answers the first window left over. Each lane sums its window in
// the window's own order.
PLATFORM_WIDE int SmoothWide(const double *x, const double *weight, int w, double divisor, double *out, int t,
                             int last)
{
    namespace vec = platform::vec;
    const int taps = 2 * w + 1;
    // Four vectors of windows per pass over the weights: a weight is read once for all four.
    constexpr int kBlock = 4 * vec::Lanes;
    for (; t + kBlock - 1 <= last; t += kBlock) {
        const double *window = x + (t - w);
        vec::Doubles sum0 = vec::Splat(0), sum1 = sum0, sum2 = sum0, sum3 = sum0;
        for (int k = 0; k < taps; ++k) {
            const vec::Doubles c = vec::Splat(weight[k]);
            sum0 = sum0 + c * vec::Load(window + k);
            sum1 = sum1 + c * vec::Load(window + k + vec::Lanes);
            sum2 = sum2 + c * vec::Load(window + k + 2 * vec::Lanes);
            sum3 = sum3 + c * vec::Load(window + k + 3 * vec::Lanes);
        }
        vec::Store(out + t, sum0 / divisor);
        vec::Store(out + t + vec::Lanes, sum1 / divisor);
        vec::Store(out + t + 2 * vec::Lanes, sum2 / divisor);
        vec::Store(out + t + 3 * vec::Lanes, sum3 / divisor);
    }
    for (; t + vec::Lanes - 1 <= last; t += vec::Lanes) {
        const double *window = x + (t - w);
        vec::Doubles sum = vec::Splat(0);
        for (int k = 0; k < taps; ++k)
            sum = sum + weight[k] * vec::Load(window + k);
        vec::Store(out + t, sum / divisor);
    }
    return t;
}

// The smoothing of one scan, computed with Real numbers (double, or float for the all-channel
// pass, whose results all come back rounded to single precision). True when it smoothed.
template <typename Real>
bool SmoothChannel(int ch)
{
    Global &g = global;
    if (g.MeasMode == ModeIrradiance || g.IrrChartVisible)
        g.SmoothingPixels[ch] = g.IrrCalSmoothingPixels[ch];  // as the calibration was smoothed
    const int w = g.SmoothingPixels[ch];
    if (w <= 0)
        return false;

    const int n = ScopePixels(ch);
    double *scope = g.ScopeData[ch].data();
    std::array<Real, MaxPixels> x;
    std::copy(scope, scope + n, x.begin());
    // The output buffer exists only for the single-precision pass.
    constexpr bool single = !std::is_same_v<Real, double>;
    std::array<Real, single ? MaxPixels : 1> smoothed;
    if constexpr (single)
        std::copy(x.begin(), x.begin() + n, smoothed.begin());

    // A skip count from the device may be negative: the window never reaches outside the row.
    const int first = std::max(int(g.SkipPixelsLeft[ch]), 0) + w;
    const int last = n - std::max(int(g.SkipPixelsRight[ch]), 0) - w - 1;
    const double divisor = 2.0 * w * (w + 1);
    // Weights alternate w, w + 1, ..., w from one end of the window to the other.
    std::vector<double> &weights = SmoothingWeights(w);
    const double *weight = weights.data();
    const int taps = 2 * w + 1;
    const auto put = [&](int t, Real sum) {
        const Real value = Real(double(sum) / divisor);
        if constexpr (single)
            smoothed[t] = value;
        else
            scope[t] = value;
    };
    int t = first;
    if constexpr (!single)
        if (platform::WideVectors())
            t = SmoothWide(x.data(), weight, w, divisor, scope, t, last);
    // Four windows at a time, each summed in its own order: four chains of additions run side
    // by side, and every sum is the one the window alone gives.
    platform::ClearUpperVectorState();
    for (; t + 3 <= last; t += 4) {
        Real s0 = 0, s1 = 0, s2 = 0, s3 = 0;
        const Real *window = x.data() + (t - w);
        for (int k = 0; k < taps; ++k) {
            const double c = weight[k];
            s0 = Real(double(s0) + c * double(window[k]));
            s1 = Real(double(s1) + c * double(window[k + 1]));
            s2 = Real(double(s2) + c * double(window[k + 2]));
            s3 = Real(double(s3) + c * double(window[k + 3]));
        }
        put(t, s0);
        put(t + 1, s1);
        put(t + 2, s2);
        put(t + 3, s3);
    }
    for (; t <= last; ++t) {
        Real sum = 0;
        const Real *window = x.data() + (t - w);
        for (int k = 0; k < taps; ++k)
            sum = Real(double(sum) + weight[k] * double(window[k]));
        put(t, sum);
    }
    if constexpr (single)
        std::copy(smoothed.begin(), smoothed.begin() + n, scope);
    return true;
}

bool DriftApplies(int ch)
{
    const Global &g = global;
    return IsActive(ch) && MainUi().checked(ui::bySpectrometerchannel1) &&
           g.DriftReferenceSaved && g.DriftDarkSaved && g.DriftCorrect[ch] &&
           ch != g.DriftReferenceChannel && hooks.DriftCommonRange;
}

// Scales the channel's light above dark by the reference channel's saved reference over its
// present signal at the same wavelength, inside the range the two channels share. Real holds
// the wavelength, the fractional pixel and the reference channel's interpolated values.
template <typename Real>
void CorrectDrift(int ch)
{
    Global &g = global;
    const int ref = g.DriftReferenceChannel;
    const int n = std::min(ScopePixels(ch), RowPixels(ch, g.DarkData, g.WavelengthData));
    int nRef = RowPixels(ref, g.ScopeData, g.ReferenceData, g.DarkData);
    if (n == 0 || nRef == 0)
        return;  // also a reference channel that is not in use
    nRef = std::min<int>(nRef, g.DeviceConfigs[ref].NrPixels);

    float low = 0;
    float high = 0;
    hooks.DriftCommonRange(int16_t(ch), low, high);
    if (!(low < high))
        return;  // the reference channel sees none of this channel's wavelengths
    const double *wavelengths = g.WavelengthData[ch].data();
    double *scope = g.ScopeData[ch].data();
    const double *dark = g.DarkData[ch].data();
    const double *refScope = g.ScopeData[ref].data();
    const double *refReference = g.ReferenceData[ref].data();
    const double *refDark = g.DarkData[ref].data();

    platform::ClearUpperVectorState();
    // Bounded by the channel's pixels: past them the wavelengths need not rise to the range's end.
    for (int i = std::max<int64_t>(kit::Trunc(WavelengthToPixel(uint8_t(ch), low)) + 1, 0);
         i < n && Real(wavelengths[i]) < high; ++i) {
        const Real pixel = WavelengthToPixel(uint8_t(ref), Real(wavelengths[i]));
        const int64_t h = kit::Trunc(pixel);
        if (h < 0 || h >= nRef)
            continue;  // outside the reference channel's pixels
        const Real m = pixel - Real(h);
        // At the reference channel's last pixel m is 0: its neighbour is not its data.
        const int64_t next = std::min<int64_t>(h + 1, nRef - 1);
        const auto at = [&](const double *v) { return Real(v[h] + m * (v[next] - v[h])); };
        const Real rs = at(refScope);
        const Real rr = at(refReference);
        const Real rd = at(refDark);
        const double s = scope[i];
        const double d = dark[i];
        if (rs - rd > 0.001 && rr - rd > 0.001 && s - d > 0.001)
            scope[i] = d + (s - d) * (double(rr) - double(rd)) / (double(rs) - double(rd));
    }
}

void SubtractSavedDarkOf(int ch)
{
    Global &g = global;
    const int n = std::min(ScopePixels(ch), RowPixels(ch, g.DarkData));
    double *scope = g.ScopeData[ch].data();
    const double *dark = g.DarkData[ch].data();
    platform::ClearUpperVectorState();
    for (int p = 0; p < n; ++p)
        scope[p] -= dark[p];
    g.SavedDarkSubtracted[ch] = true;
}

bool SubtractsSavedDark(int ch)
{
    return global.MeasMode == ModeScope && MainUi().checked(ui::SubtractSavedDark1) &&
           IsActive(ch) && !global.SavedDarkSubtracted[ch] && RowPixels(ch, global.ScopeData) > 0;
}

} // namespace

double NonLinPolynomial(const std::array<double, 8> &c, double x)
{
    double sum = 0;
    double power = 1;
    for (double coefficient : c) {
        sum += coefficient * power;
        power *= x;
    }
    return sum;
}

void ApplyNonLinearityCorrection(uint8_t ch)
{
    Global &g = global;
    if (!IsActive(ch))
        return;
    const uint8_t type = g.DeviceConfigs[ch].DetectorType;
    const bool dynamicDark = (type == 3 || type == 5 || type == 9 || type == 10) &&
                             MainUi().checked(ui::CorrectforDynamicDark1);
    if (!g.DarkSaved[ch] && !dynamicDark)
        return;

    const MeasConfig &mc = ScanConfig(ch);
    const int start = mc.StartPixel;
    const int stop = std::min<int>(mc.StopPixel, RowPixels(ch, g.ScopeData, g.DarkData) - 1);
    if (stop < start)
        return;

    const double f = g.HighResAdc ? 0.25 : 1.0;
    const auto &coefs = g.NonLinCoefs[ch];
    const int32_t lowCounts = g.NonLinLowCounts[ch];
    const int32_t highCounts = g.NonLinHighCounts[ch];
    const double atLow = NonLinPolynomial(coefs, lowCounts);
    const double atHigh = NonLinPolynomial(coefs, highCounts);
    double *scope = g.ScopeData[ch].data();
    const double *dark = g.DarkData[ch].data();
    platform::ClearUpperVectorState();
    for (int p = start; p <= stop; ++p) {
        const double c = (scope[p] - dark[p]) * f;
        const double h = c < lowCounts ? atLow : c > highCounts ? atHigh : NonLinPolynomial(coefs, c);
        if (std::fabs(h) > 0.0001)
            scope[p] /= h;  // the stored value, dark level included
    }
}

void SmoothScope(uint8_t ch)
{
    Global &g = global;
    if (RowPixels(ch, g.ScopeData) == 0)
        return;
    if (IsActive(ch) && !g.ScanSmoothed[ch]) {
        SmoothChannel<double>(ch);
        g.ScanSmoothed[ch] = true;
    }
    if (DriftApplies(ch))
        CorrectDrift<double>(ch);
}

void SmoothAllScopes()
{
    Global &g = global;
    for (int ch = 0; ch < g.NrOfChannels; ++ch) {
        if (IsActive(ch) && !g.ScanSmoothed[ch] && RowPixels(ch, g.ScopeData) > 0 &&
            SmoothChannel<float>(ch))
            g.ScanSmoothed[ch] = true;
    }
    for (int ch = 0; ch < MaxChannels; ++ch) {
        if (RowPixels(ch, g.ScopeData) > 0 && DriftApplies(ch))
            CorrectDrift<float>(ch);
    }
}

void SubtractSavedDark(uint8_t ch)
{
    if (SubtractsSavedDark(ch))
        SubtractSavedDarkOf(ch);
}

void SubtractSavedDarkAll()
{
    for (int ch = 0; ch < MaxChannels; ++ch)
        SubtractSavedDark(uint8_t(ch));
}

} // namespace core
