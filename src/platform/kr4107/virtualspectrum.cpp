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
constexpr double kLineSigmaNm = 0.45;
constexpr double kContinuumPeak = 250.0;  // counts per ms at 650 nm
constexpr double kDarkOffset = 480.0;
constexpr double kDarkCurrentPerMs = 0.02;
constexpr double kReadNoise = 2.5;
constexpr double kShotFactor = 0.25;

class Random {
public:
    explicit Random(uint64_t seed) : m_state(seed) {}
    uint64_t next()
    {
        uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }  // [0, 1)
    double gauss()
    {
        if (m_hasSpare) {
            m_hasSpare = false;
            return m_spare;
        }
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
    uint64_t hash = 0xCBF29CE484222325ull;  // FNV-1a
    for (std::size_t i = 0; i < length; ++i) {
        hash ^= static_cast<uint8_t>(text[i]);
        hash *= 0x100000001B3ull;
    }
    return hash;
}

std::vector<double> LampRates(int pixels, const std::array<double, 5> &c)
{
    std::vector<double> rates(static_cast<std::size_t>(std::max(pixels, 0)));
    for (std::size_t p = 0; p < rates.size(); ++p) {
        const double x = static_cast<double>(p);
        const double nm = c[0] + x * (c[1] + x * (c[2] + x * (c[3] + x * c[4])));
        const double u = (nm - 650.0) / 230.0;
        double rate = kContinuumPeak * std::exp(-u * u);
        for (const Line &line : kLines) {
            const double d = (nm - line.nm) / kLineSigmaNm;
            if (std::abs(d) < 8.0)
                rate += line.countsPerMs * std::exp(-0.5 * d * d);
        }
        rates[p] = rate;
    }
    return rates;
}

std::vector<double> DarkPattern(int pixels, uint64_t seed)
{
    Random random(seed ^ 0xD1B54A32D192ED03ull);
    std::vector<double> dark(static_cast<std::size_t>(std::max(pixels, 0)));
    for (double &d : dark)
        d = kDarkOffset + 24.0 * (random.uniform() - 0.5);
    return dark;
}

ScanData GenerateScan(const ScanInput &in)
{
    const auto &rates = *in.lampRates;
    const auto &darks = *in.darkPattern;
    const MeasConfig &cfg = in.config;
    const double scale = in.highResAdc ? 4.0 : 1.0;
    const double full = in.highResAdc ? FullScale16Bit : FullScale14Bit;
    const double t = cfg.IntegrationTime;
    const double averages = std::max<uint32_t>(cfg.NrOfAverages, 1);
    const bool detect = cfg.SaturationDetection != SaturationOff;

    ScanData scan;
    const std::size_t first = cfg.StartPixel;
    const std::size_t last = std::min<std::size_t>(cfg.StopPixel, rates.size() - 1);
    if (rates.empty() || first > last)
        return scan;
    scan.counts.resize(last - first + 1);
    scan.saturated.resize(last - first + 1);
    Random random(in.seed);
    for (std::size_t p = first; p <= last; ++p) {
        const double signal = rates[p] * t * in.lightLevel;
        const double dark = darks[p] + kDarkCurrentPerMs * t;
        const double mean = (dark + signal) * scale;
        const double sigma = std::sqrt(kReadNoise * kReadNoise + kShotFactor * signal) * scale
                             / std::sqrt(averages);
        const double noise = sigma * random.gauss();  // drawn for every pixel: stable sequence
        const bool saturated = mean >= full;
        double value = full;
        if (!saturated) {
            // The average of whole readings.
            value = std::clamp(std::round((mean + noise) * averages) / averages, 0.0, full);
        }
        if (cfg.DynamicDark)
            value = std::max(value - dark * scale, 0.0);
        scan.counts[p - first] = value;
        scan.saturated[p - first] = (saturated && detect) ? 1 : 0;
    }
    return scan;
}

} // namespace platform::virt
