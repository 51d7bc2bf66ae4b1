#pragma once
// The light a virtual instrument sees and the counts it reads: a lamp of smooth continuum and
// sharp mercury/argon lines on a fixed dark pattern, with seeded noise.
#include "platform/kr4107/kr4107records.h"

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

namespace platform::virt {

constexpr double FullScale14Bit = 16383.0;
constexpr double FullScale16Bit = 65535.0;

// Lamp counts per millisecond of integration at each pixel, 14-bit scale, light level 1.
std::vector<double> LampRates(int pixels, const std::array<double, 5> &coefficients);
// The same for a light of the caller's: counts per millisecond at a wavelength in nm (the
// pixel's by the polynomial). A negative, NaN or infinite value is no light.
std::vector<double> LightRates(int pixels, const std::array<double, 5> &coefficients,
                               const std::function<double(double nm)> &light);
// Dark offset of each pixel in 14-bit counts (a fixed pattern around 480 counts).
std::vector<double> DarkPattern(int pixels, uint64_t seed);

struct ScanInput {
    const std::vector<double> *lampRates;
    const std::vector<double> *darkPattern;
    MeasConfig config;
    bool highResAdc;
    double lightLevel;
    uint64_t seed;
};

struct ScanData {
    std::vector<double> counts;      // pixels StartPixel..StopPixel
    std::vector<uint8_t> saturated;  // same order; all 0 unless saturation detection is on
    uint32_t timestamp = 0;
};

// What every scan of one measurement set-up shares: the mean count and the noise's spread of
// each pixel. Built once per set-up, so that a scan costs a few operations a pixel.
class ScanPlan {
public:
    explicit ScanPlan(const ScanInput &input);
    // The set-up the plan was made for (the seed aside).
    bool matches(const ScanInput &input) const;
    // One averaged scan with the noise of that seed: counts at full scale wherever a single
    // reading would reach it.
    void generate(uint64_t seed, ScanData &scan) const;

private:
    const std::vector<double> *m_lampRates;
    const std::vector<double> *m_darkPattern;
    MeasConfig m_config;
    bool m_highResAdc;
    double m_lightLevel;
    std::size_t m_first = 0;
    std::vector<double> m_mean;
    std::vector<double> m_sigma;
    std::vector<double> m_darkCounts;  // removed by the device's dynamic dark correction
    double m_full = 0;
    double m_averages = 1;
};

// One scan of that input (a plan made for it alone).
ScanData GenerateScan(const ScanInput &input);

uint64_t SeedOf(const char *text, std::size_t length);

} // namespace platform::virt
