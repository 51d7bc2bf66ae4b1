/*
 * Turns a channel's fluorescence band into an oxygen value and calibrates the Stern-Volmer
 * constants for it. oxygenBand integrates a pixel function by trapezoids over centre ± 25 nm.
 * CalcOxygenLevel feeds it the live working spectrum and a saturation check, and
 * OxygenBandIntensity feeds it a stored row. CalculateSternVolmer sets OxPeakWavelength, OxIo and
 * OxK, which CalcOxygenLevel reads.
 */
#include "history/oxygen.h"

#include "state/global.h"
#include "state/wavelength.h"

#include <algorithm>
#include <cmath>

namespace history {

using core::global;

namespace {

constexpr float kHalfBand = 25;
constexpr float kBandWidth = 50;
constexpr double kPeakSearchFrom = 580;
constexpr double kPeakSearchTo = 635;
constexpr double kSmallest = 0.001;

// Whole pixel of a wavelength, kept within 0 .. n - 1.
int oxBandPixel(int ch, double wavelength, int n)
{
    const float p = core::WavelengthToPixel(static_cast<uint8_t>(ch), wavelength);
    // The cast truncates toward zero: a position of 100.7 maps to 100, and -0.7 maps to 0 even
    // before the clamp.
    return std::clamp(static_cast<int>(p), 0, n - 1);
}

float oxWavelengthOf(int ch, int pixel)
{
    return static_cast<float>(core::PixelToWavelength(static_cast<uint8_t>(ch), global.WavelengthCoefs,
                                                      static_cast<float>(pixel)));
}

// The band integral of value(p) over centre +- 25 nm on pixels 0 .. n - 1, divided by the band's
// 50 nm; visit(p) is told of every pixel stepped onto.
template <typename Value, typename Visit>
float oxygenBand(int ch, int n, double centre, Value value, Visit visit)
{
    // The band runs from a, with value(pa) standing for the value there, to pixel pb's wavelength,
    // and visit sees pa + 1 .. pb. E.g. pa = 100, pb = 102 sums the trapezoids a..λ101 and
    // λ101..λ102, then divides by 50. Equal pa and pb give 0.
    const float a = static_cast<float>(centre) - kHalfBand;
    const float b = static_cast<float>(centre) + kHalfBand;
    const float rawStart = core::WavelengthToPixel(static_cast<uint8_t>(ch), a);
    const int pa = oxBandPixel(ch, a, n);
    const int pb = oxBandPixel(ch, b, n);
    float sum = 0;
    // A band starting below pixel 0 is taken from pixel 0 on.
    float previousWavelength = rawStart < 0 ? oxWavelengthOf(ch, 0) : a;
    float previous = static_cast<float>(value(pa));
    for (int p = pa + 1; p <= pb; ++p) {
        visit(p);
        const float x = oxWavelengthOf(ch, p);
        const float s = static_cast<float>(value(p));
        sum += (x - previousWavelength) * (s + previous) * 0.5f;
        previousWavelength = x;
        previous = s;
    }
    return sum / kBandWidth;
}

// The working value of pixel p: the dark is taken off unless this scan had it taken off already.
double oxygenWorkingValue(int ch, int p)
{
    const core::Global &g = global;
    const auto c = static_cast<std::size_t>(ch);
    const auto i = static_cast<std::size_t>(p);
    return g.SavedDarkSubtracted[c] ? g.ScopeData[c][i] : g.ScopeData[c][i] - g.DarkData[c][i];
}

} // namespace

int OxygenPixels(int ch)
{
    const core::Global &g = global;
    const int n = core::RowPixels(ch, g.ScopeData, g.DarkData);
    // 0 when core::RowPixels finds none; otherwise the least of that count, the device's NrPixels
    // and Global::OxygenPixels.
    return n > 0 ? std::min({n, int(g.DeviceConfigs[static_cast<std::size_t>(ch)].NrPixels), core::Global::OxygenPixels}) : 0;
}

void CopyOxygenWorkingSpectrum(int ch, std::vector<double> &row)
{
    row.assign(core::Global::OxygenPixels, 0.0);
    const int n = OxygenPixels(ch);
    for (int p = 0; p < n; ++p)
        row[static_cast<std::size_t>(p)] = oxygenWorkingValue(ch, p);
}

float OxygenBandIntensity(int ch, const std::vector<double> &row, double centre)
{
    const int n = std::min(OxygenPixels(ch), static_cast<int>(row.size()));
    if (n <= 0)
        return 0;
    return oxygenBand(ch, n, centre, [&row](int p) { return row[static_cast<std::size_t>(p)]; }, [](int) {});
}

double CalcOxygenLevel(uint8_t ch, bool &saturated)
{
    saturated = false;
    const core::Global &g = global;
    const int n = OxygenPixels(ch);
    if (n <= 0)
        return 0;
    const std::vector<uint32_t> *flags = nullptr;
    // Saturation is looked for only while SaturationSetting is above 0 and the channel has a flag
    // row.
    if (g.SaturationSetting > 0 && ch < g.SaturatedPixels.size())
        flags = &g.SaturatedPixels[ch];
    const float intensity = oxygenBand(
        ch, n, g.OxPeakWavelength[ch], [ch](int p) { return oxygenWorkingValue(ch, p); },
        [&](int p) {
            if (flags && static_cast<std::size_t>(p) < flags->size() && (*flags)[static_cast<std::size_t>(p)] != 0)
                saturated = true;
        });
    const double k = g.OxK[ch];
    if (std::abs(intensity) <= kSmallest || std::abs(k) <= kSmallest)
        return 0;
    // Stern-Volmer solved for the concentration, c = (Io / I - 1) / K. E.g. Io = 1000, I = 500 and
    // K = 0.01 give 100.
    return (g.OxIo[ch] / intensity - 1) / k;
}

bool CalculateSternVolmer(int ch)
{
    core::Global &g = global;
    const int n = OxygenPixels(ch);
    if (n <= 0)
        return false;
    const auto c = static_cast<std::size_t>(ch);
    const int p1 = oxBandPixel(ch, kPeakSearchFrom, n);
    const int p2 = oxBandPixel(ch, kPeakSearchTo, n);
    // highest starts at -1 and the comparison is strict, so ties keep the lower pixel, and a
    // window at or below -1 everywhere leaves peak at p1.
    double highest = -1;
    int peak = p1;
    for (int p = p1; p <= p2; ++p) {
        if (g.OxLowSpectrum[static_cast<std::size_t>(p)] > highest) {
            highest = g.OxLowSpectrum[static_cast<std::size_t>(p)];
            peak = p;
        }
    }
    // Stored before the checks below, so a refused calibration still moves the band centre.
    g.OxPeakWavelength[c] = oxWavelengthOf(ch, peak);

    const float il = OxygenBandIntensity(ch, g.OxLowSpectrum, g.OxPeakWavelength[c]);
    const float ih = OxygenBandIntensity(ch, g.OxHighSpectrum, g.OxPeakWavelength[c]);
    const double low = g.OxLowStandard[c];
    const double high = g.OxHighStandard[c];
    // From Io / Il = 1 + K L and Io / Ih = 1 + K H, Io = Ih Il (H - L) / (Ih H - Il L). E.g. L =
    // 0, H = 100, Il = 1000, Ih = 500 give Io = 5e7 / 5e4 = 1000 and K = (1000 / 500 - 1) / 100 =
    // 0.01.
    const double numerator = double(ih) * double(il) * (high - low);
    const double t = double(ih) * high - double(il) * low;
    // A low standard never measured (Il near 0) would give Io = 0 and every reading the high
    // standard's value: refused like the other degenerate cases.
    if (std::abs(t) <= kSmallest || std::abs(ih) <= kSmallest || std::abs(il) <= kSmallest ||
        std::abs(high) <= kSmallest)
        return false;
    g.OxIo[c] = numerator / t;
    g.OxK[c] = (g.OxIo[c] / ih - 1) / high;
    return true;
}

} // namespace history
