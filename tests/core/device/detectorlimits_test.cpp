#include "core/device/detectorlimits.h"
#include "state/global.h"

#include <gtest/gtest.h>

using core::global;

TEST(IntegrationTimeLimits, FollowTheDetectorTypeOfTheChannel)
{
    global = core::Global{};
    struct Case {
        int type;
        float min;
    };
    const Case cases[] = {
        {1, 0.56f}, {2, 2.2f},  {3, 1.1f},  {4, 0.52f}, {5, 0.01f},  {6, 0.06f},
        {7, 0.07f}, {8, 1.12f}, {9, 2.17f}, {10, 1.1f}, {0, 0.56f}, {11, 0.56f}, {255, 0.56f},
    };
    for (const Case &c : cases) {
        global.DeviceConfigs[6].DetectorType = uint8_t(c.type);
        EXPECT_EQ(core::MinIntegrationTime(6), c.min) << "type " << c.type;
        EXPECT_EQ(core::MaxIntegrationTime(6), 600000.0f) << "type " << c.type;
    }

    global.DeviceConfigs[2].DetectorType = 5;
    global.DeviceConfigs[3].DetectorType = 2;
    EXPECT_EQ(core::MinIntegrationTime(2), 0.01f);
    EXPECT_EQ(core::MinIntegrationTime(3), 2.2f);
    EXPECT_EQ(core::MinIntegrationTime(8), 0.56f) << "no such channel";
    global = core::Global{};
}
