#include "core/device/detectorlimits.h"

#include "state/global.h"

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

} // namespace core
