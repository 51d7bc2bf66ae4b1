/*
 * Builds repeatable synthetic spectra. LampRates gives each pixel a count rate from a mercury and
 * argon line list on a broad continuum; LightRates takes the rates from a caller's function;
 * DarkPattern gives each pixel a seeded dark level. A ScanPlan turns rates, dark pattern and
 * measurement settings into each pixel's mean, noise width and dark counts. generate adds noise
 * from a fixed shared table of normal numbers, starting at an offset the seed picks, so a plan and
 * a seed always give the same counts. matches lets a caller keep a plan while its inputs stay the
 * same.
 */
#include "platform/kr4107/virtualspectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace platform::virt {

namespace {

struct Line {
    double nm;
    double countsPerMs;
};

// Mercury and argon lines, the ones a wavelength calibration looks for.
constexpr Line kLines[] = {
    {253.65, 300}, {296.73, 60},  {313.16, 120}, {365.01, 250}, {404.66, 200}, {435.84, 500},
    {546.08, 700}, {576.96, 180}, {579.07, 200}, {696.54, 150}, {706.72, 120}, {738.40, 130},
    {750.39, 250}, {763.51, 400}, {772.40, 150}, {794.82, 120}, {811.53, 350}, {842.46, 200},
    {912.30, 250}, {965.78, 150},
};
// Each line is a Gaussian of this width, summed only within 8 widths (3.6 nm) of its centre.
constexpr double kLineSigmaNm = 0.45;
// The continuum is 250·exp(−u²) with u = (nm − 650)/230; at 880 nm, u = 1 gives about 92 counts
// per ms.
constexpr double kContinuumPeak = 250.0;  // counts per ms at 650 nm
constexpr double kDarkOffset = 480.0;
constexpr double kDarkCurrentPerMs = 0.02;
constexpr double kReadNoise = 2.5;
constexpr double kShotFactor = 0.25;

class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    // Each call adds a fixed increment to the state and mixes it, so equal seeds give equal
    // sequences.
    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    // The top 53 bits times 2⁻⁵³ give a double in [0, 1).
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
    // The Box–Muller transform makes normal numbers in pairs: one is returned, the other kept for
    // the next call.
    double gauss()
    {
        if (m_hasSpare) {
            m_hasSpare = false;
            return m_spare;
        }
        // 1 − uniform lies in (0, 1], so the log never sees 0.
        const double u = 1.0 - uniform();
        const double v = uniform();
        const double r = std::sqrt(-2.0 * std::log(u));
        m_spare = r * std::sin(2.0 * std::numbers::pi * v);
        m_hasSpare = true;
        return r * std::cos(2.0 * std::numbers::pi * v);
    }

private:
    uint64_t m_state;
    bool m_hasSpare = false;
    double m_spare = 0.0;
};

} // namespace

uint64_t SeedOf(const char *text, std::size_t length)
{
    // Hashes the bytes of text. Equal texts give equal seeds; an empty text gives the starting
    // value unchanged.
    uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
    for (std::size_t i = 0; i < length; ++i) {
        hash ^= static_cast<uint8_t>(text[i]);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

// Where the instrument's true polynomial puts a pixel, in nm.
static double trueWavelength(const std::array<double, 5> &c, std::size_t pixel)
{
    const double x = static_cast<double>(pixel);
    // Horner's form of c0 + c1·p + … + c4·p⁴.
    return c[0] + x * (c[1] + x * (c[2] + x * (c[3] + x * c[4])));
}

std::vector<double> LampRates(int pixels, const std::array<double, 5> &c)
{
    // A negative pixel count gives an empty vector.
    std::vector<double> rates(static_cast<std::size_t>(std::max(pixels, 0)));
    for (std::size_t p = 0; p < rates.size(); ++p) {
        const double nm = trueWavelength(c, p);
        const double u = (nm - 650.0) / 230.0;
        double rate = kContinuumPeak * std::exp(-u * u);
        for (const Line &line : kLines) {
            const double d = (nm - line.nm) / kLineSigmaNm;
            // A pixel at exactly 546.08 nm gets 250·exp(−0.204) ≈ 204 from the continuum plus 700
            // from the line, about 904 counts per ms.
            if (std::abs(d) < 8.0)
                rate += line.countsPerMs * std::exp(-0.5 * d * d);
        }
        rates[p] = rate;
    }
    return rates;
}

std::vector<double> LightRates(int pixels, const std::array<double, 5> &c,
                               const std::function<double(double nm)> &light)
{
    std::vector<double> rates(static_cast<std::size_t>(std::max(pixels, 0)));
    for (std::size_t p = 0; p < rates.size(); ++p) {
        const double rate = light(trueWavelength(c, p));
        // A NaN, an infinity or a negative rate becomes 0, as the header promises for light.
        rates[p] = std::isfinite(rate) && rate > 0.0 ? rate : 0.0;
    }
    return rates;
}

std::vector<double> DarkPattern(int pixels, uint64_t seed)
{
    // The seed is mixed with a fixed constant before use. Each pixel's dark level lies within 480
    // ± 12 counts.
    Random random(seed ^ 0xD1B54A32D192ED03ull);
    std::vector<double> dark(static_cast<std::size_t>(std::max(pixels, 0)));
    for (double &d : dark)
        d = kDarkOffset + 24.0 * (random.uniform() - 0.5);
    return dark;
}

// Standard normal numbers, made once: a scan's noise is a run of them from an offset its seed
// picks, so scans stay reproducible and cheap.
static const std::vector<double> &noiseTable()
{
    // 65,536 values made once from a fixed seed; the language makes this static initialisation
    // happen only once, even across threads.
    static const std::vector<double> table = [] {
        constexpr std::size_t kSize = std::size_t{1} << 16;
        std::vector<double> values(kSize);
        Random random(0x5EEDC0FFEEull);
        for (double &v : values)
            v = random.gauss();
        return values;
    }();
    return table;
}

ScanPlan::ScanPlan(const ScanInput &in)
    : m_lampRates(in.lampRates), m_darkPattern(in.darkPattern), m_config(in.config),
      m_highResAdc(in.highResAdc), m_lightLevel(in.lightLevel)
{
    const auto &rates = *in.lampRates;
    const auto &darks = *in.darkPattern;
    const MeasConfig &cfg = in.config;
    // The high-resolution ADC gives 4 times the counts, on the 16-bit rather than the 14-bit full
    // scale.
    const double scale = in.highResAdc ? 4.0 : 1.0;
    const double t = cfg.IntegrationTime;
    m_full = in.highResAdc ? FullScale16Bit : FullScale14Bit;
    // NrOfAverages 0 is treated as 1.
    m_averages = std::max<uint32_t>(cfg.NrOfAverages, 1);
    m_first = cfg.StartPixel;
    // StopPixel is clipped to the last pixel. With no rates, or StartPixel past the clipped stop,
    // the plan holds no pixels and generate gives an empty scan.
    const std::size_t last = std::min<std::size_t>(cfg.StopPixel, rates.size() - 1);
    if (rates.empty() || m_first > last)
        return;
    const std::size_t n = last - m_first + 1;
    m_mean.resize(n);
    m_sigma.resize(n);
    m_darkCounts.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t p = m_first + i;
        const double signal = rates[p] * t * in.lightLevel;
        const double dark = darks[p] + kDarkCurrentPerMs * t;
        m_mean[i] = (dark + signal) * scale;
        // For 100 counts/ms over 10 ms with 4 averages, the signal is 1000, the mean 1480.2, and
        // the width √(6.25 + 250)/2 ≈ 8.0.
        m_sigma[i] = std::sqrt(kReadNoise * kReadNoise + kShotFactor * signal) * scale / std::sqrt(m_averages);
        m_darkCounts[i] = dark * scale;
    }
}

bool ScanPlan::matches(const ScanInput &in) const
{
    const MeasConfig &a = m_config;
    const MeasConfig &b = in.config;
    // The rates and the dark pattern are compared by pointer, not by content. Of the settings,
    // only the ones listed here count.
    return m_lampRates == in.lampRates && m_darkPattern == in.darkPattern && m_highResAdc == in.highResAdc &&
           m_lightLevel == in.lightLevel && a.StartPixel == b.StartPixel && a.StopPixel == b.StopPixel &&
           a.IntegrationTime == b.IntegrationTime && a.NrOfAverages == b.NrOfAverages &&
           a.DynamicDark == b.DynamicDark && a.SaturationDetection == b.SaturationDetection;
}

void ScanPlan::generate(uint64_t seed, ScanData &scan) const
{
    const std::size_t n = m_mean.size();
    scan.counts.resize(n);
    scan.saturated.resize(n);
    const std::vector<double> &noise = noiseTable();
    const std::size_t mask = noise.size() - 1;
    // The table size is a power of two, so masking keeps the offset inside it, and runs past the
    // end wrap to the start.
    std::size_t at = static_cast<std::size_t>(Random(seed).next()) & mask;
    const bool detect = m_config.SaturationDetection != SaturationOff;
    const bool dynamicDark = m_config.DynamicDark != 0;
    for (std::size_t i = 0; i < n; ++i, at = (at + 1) & mask) {
        // A pixel whose mean reaches full scale reads exactly full scale, with no noise.
        const bool saturated = m_mean[i] >= m_full;
        double value = m_full;
        if (!saturated) {
            // The average of whole readings.
            value = std::clamp(std::round((m_mean[i] + m_sigma[i] * noise[at]) * m_averages) / m_averages, 0.0, m_full);
        }
        if (dynamicDark)
            value = std::max(value - m_darkCounts[i], 0.0);
        scan.counts[i] = value;
        // A saturated pixel reads full scale either way; it is flagged only while saturation
        // detection is on.
        scan.saturated[i] = (saturated && detect) ? 1 : 0;
    }
}

ScanData GenerateScan(const ScanInput &in)
{
    ScanData scan;
    // A new plan is built on every call; a caller making many scans with the same input can keep a
    // ScanPlan and call generate on it.
    ScanPlan(in).generate(in.seed, scan);
    return scan;
}

} // namespace platform::virt
