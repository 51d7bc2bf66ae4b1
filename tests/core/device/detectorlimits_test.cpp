/*
 * Checks two kinds of per-channel limits that are derived from the global state. One is the
 * shortest and longest integration time allowed by each channel's detector type. The other is the
 * text of the full wavelength range, which ends at the last pixel's wavelength but no further than
 * the type allows. Both tests reset `global` before and after, because the functions read
 * `DeviceConfigs` and `WavelengthCoefs` from it.
 */
#include "core/device/detectorlimits.h"
#include "state/global.h"

#include <gtest/gtest.h>

namespace detectorlimits_test {

using core::global;

TEST(IntegrationTimeLimits, FollowTheDetectorTypeOfTheChannel)
{
    global = core::Global{};
    struct Case {
        int type;
        float min;
    };
    // Types 0, 11 and 255 get 0.56, the same minimum as type 1, so unknown types fall back to it.
    // The maximum is 600000 for every case.
    const Case cases[] = {
        {1, 0.56f}, {2, 2.2f},  {3, 1.1f},  {4, 0.52f}, {5, 0.01f},  {6, 0.06f},
        {7, 0.07f}, {8, 1.12f}, {9, 2.17f}, {10, 1.1f}, {0, 0.56f}, {11, 0.56f}, {255, 0.56f},
    };
    for (const Case &c : cases) {
        global.DeviceConfigs[6].DetectorType = uint8_t(c.type);
        EXPECT_EQ(core::MinIntegrationTime(6), c.min) << "type " << c.type;
        EXPECT_EQ(core::MaxIntegrationTime(6), 600000.0f) << "type " << c.type;
    }

    // Two channels with different types are set together to show that each lookup uses its own
    // channel's type.
    global.DeviceConfigs[2].DetectorType = 5;
    global.DeviceConfigs[3].DetectorType = 2;
    EXPECT_EQ(core::MinIntegrationTime(2), 0.01f);
    EXPECT_EQ(core::MinIntegrationTime(3), 2.2f);
    EXPECT_EQ(core::MinIntegrationTime(8), 0.56f) << "no such channel";
    global = core::Global{};
}

TEST(FullRange, EndsAtTheLastPixelCappedByTheDetectorType)
{
    global = core::Global{};
    struct Case {
        int type;
        double lastPixelAt;  // nm
        const char *text;
    };
    // 2048 pixels from 200 nm: c1 puts pixel 2047 at lastPixelAt.
    const Case cases[] = {
        {9, 1150, "200.0 to 1150.0"}, {9, 1200, "200.0 to 1170.0"}, {1, 1150, "200.0 to 1100.0"},
        {4, 1700, "200.0 to 1700.0"}, {3, 1099.94, "200.0 to 1099.9"},
    };
    for (const Case &c : cases) {
        global.DeviceConfigs[2].DetectorType = uint8_t(c.type);
        global.DeviceConfigs[2].NrPixels = 2048;
        // The first coefficient is the wavelength at pixel 0. For 1200 nm the slope is 1000/2047,
        // which puts pixel 2047 at 1200 nm, and type 9 caps that at 1170.0. The 1099.94 case shows
        // the text rounds to one decimal.
        global.WavelengthCoefs[2] = {200.0, (c.lastPixelAt - 200.0) / 2047.0, 0, 0, 0};
        EXPECT_EQ(core::FullRangeText(2), c.text) << "type " << c.type << " at " << c.lastPixelAt;
    }
    global = core::Global{};
}

} // namespace detectorlimits_test
