/*
 * Maps a channel's detector type to its integration-time limits and wavelength cap, and builds the
 * full-range text from the channel's wavelength coefficients. Each function reads the channel's
 * entry in global.DeviceConfigs.
 */
#include "core/device/detectorlimits.h"

#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/wavelength.h"

#include <algorithm>
#include <limits>

namespace core {

namespace {

struct Limits {
    float min;
    float max;
};

// By detector type 1 .. 10.
constexpr Limits DetectorLimits[10] = {
    {0.56f, 600000.0f}, {2.2f, 600000.0f},  {1.1f, 600000.0f},  {0.52f, 600000.0f},
    {0.01f, 600000.0f}, {0.06f, 600000.0f}, {0.07f, 600000.0f}, {1.12f, 600000.0f},
    {2.17f, 600000.0f}, {1.1f, 600000.0f},
};

const Limits &LimitsOf(uint8_t ch)
{
    // A channel out of range reads as type 0, so it too falls to type 1's limits; for example,
    // type 12 gives min 0.56 and max 600000.
    const int type = ch < MaxChannels ? global.DeviceConfigs[ch].DetectorType : 0;
    // An unknown detector (or channel) gets the limits of type 1.
    return type >= 1 && type <= 10 ? DetectorLimits[type - 1] : DetectorLimits[0];
}

} // namespace

float MinIntegrationTime(uint8_t ch)
{
    return LimitsOf(ch).min;
}

float MaxIntegrationTime(uint8_t ch)
{
    return LimitsOf(ch).max;
}

double WavelengthCap(uint8_t detectorType)
{
    switch (detectorType) {
    case 4: return std::numeric_limits<double>::infinity();
    case 9: return 1170.0;
    default: return 1100.0;
    }
}

QString FullRangeText(uint8_t ch)
{
    if (ch >= MaxChannels)
        return {};
    const DeviceConfig &device = global.DeviceConfigs[ch];
    const double last = PixelToWavelength(ch, global.WavelengthCoefs, static_cast<float>(device.NrPixels - 1));
    // For type 4 the cap is infinity, so the last pixel's wavelength stands; for type 9, a last
    // wavelength of 1200.4 shows as 1170.0.
    return kit::FixedText(global.WavelengthCoefs[ch][0], 1) + QStringLiteral(" to ") +
           kit::FixedText(std::min(last, WavelengthCap(device.DetectorType)), 1);
}

} // namespace core
