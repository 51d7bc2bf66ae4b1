/*
 * Tests the object-colour calculation from a table of transmittances. One helper samples a
 * function of wavelength at ObjectColourPoints points, starting at ObjectColourFirstNm and going
 * up in ObjectColourStepNm steps. A second helper passes that table to Huvetra_GetAllParam for
 * observer 0, or to Huvetra_GetAll_10 for any other observer, checks the returned status and packs
 * the eight outputs into an ObjectColour. The tests compare a perfect white, flat greys and
 * step-shaped filters against known white points, L* values and the signs of a* and b*. The last
 * test checks that illuminant indices 7 and 255 are refused and every output is zeroed.
 */
#include "state/cie/objectcolour.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <numbers>

namespace objectcolour_test {

using namespace cie;

using Transmittances = std::array<float, ObjectColourPoints>;

// Calls t once per sample point, in order, with that point's wavelength in nm: sample i is
// ObjectColourFirstNm + i × ObjectColourStepNm. The values are percentages, as a flat 100 is the
// perfect white below.
Transmittances Of(const std::function<float(int nm)> &t)
{
    Transmittances out{};
    for (int i = 0; i < ObjectColourPoints; ++i)
        out[i] = t(ObjectColourFirstNm + ObjectColourStepNm * i);
    return out;
}

// Any observer other than 0 selects the _10 call. The eight outputs go into the ObjectColour
// braces in call order, so v's order must match ObjectColour's field order. A status other than
// ObjectColourValid is recorded as a test failure, but the values are still returned.
ObjectColour ColourOf(const Transmittances &t, uint8_t illuminant, uint8_t observer)
{
    // Zeroed so that a call which writes nothing still yields defined numbers.
    float v[8] = {};
    const int16_t status = observer == 0 ? Huvetra_GetAllParam(t.data(), illuminant, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7])
                                         : Huvetra_GetAll_10(t.data(), illuminant, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]);
    EXPECT_EQ(status, ObjectColourValid);
    return {v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

// A perfect white is the illuminant's white: X, Z of CIE 15 (Table T.3, given to two decimals),
// Y = 100, L* = 100 and no colour. (CIE 15 no longer gives illuminant B.)
TEST(ObjectColour, PerfectWhiteIsTheIlluminantsWhitePoint)
{
    struct Case {
        uint8_t illuminant;
        uint8_t observer;
        double X, Z;
    };
    // Expected X and Z for each illuminant index and observer; index 1 has no case.
    const Case cases[] = {
        {0, 0, 109.85, 35.58}, {2, 0, 98.07, 118.22}, {3, 0, 96.42, 82.51}, {4, 0, 95.68, 92.14},
        {5, 0, 95.04, 108.88}, {6, 0, 94.97, 122.61}, {0, 1, 111.14, 35.20}, {2, 1, 97.29, 116.14},
        {3, 1, 96.72, 81.43},  {4, 1, 95.80, 90.93},  {5, 1, 94.81, 107.32}, {6, 1, 94.42, 120.64},
    };
    // Every sample point at 100 % transmits all of the illuminant, so the result is the
    // illuminant's own white.
    const Transmittances white = Of([](int) { return 100.0f; });
    for (const Case &c : cases) {
        const ObjectColour o = ColourOf(white, c.illuminant, c.observer);
        const std::string at = std::string(IlluminantNames[c.illuminant]) + (c.observer ? " 10" : " 2");
        // The 0.006 tolerance covers rounding the table to two decimals (at most 0.005) plus float
        // error.
        EXPECT_NEAR(o.X, c.X, 0.006) << at;
        EXPECT_NEAR(o.Y, 100, 1e-4) << at;
        EXPECT_NEAR(o.Z, c.Z, 0.006) << at;
        EXPECT_NEAR(o.L, 100, 1e-4) << at;
        EXPECT_NEAR(o.a, 0, 1e-4) << at;
        EXPECT_NEAR(o.b, 0, 1e-4) << at;
        EXPECT_NEAR(o.C, 0, 1e-4) << at;
    }
}

// 50 % everywhere: neutral under every illuminant, L* = 116 x 0.5^(1/3) - 16 = 76.0693; and the
// dark end of L*, below (6/29)^3, on the straight line: 903.3 x 0.004 = 3.6131.
TEST(ObjectColour, FlatSamplesAreNeutral)
{
    // At 50 %, Y/Yn = 0.5 lies above (6/29)^3 ≈ 0.00886, so L* takes the cube-root branch.
    const Transmittances half = Of([](int) { return 50.0f; });
    // At 0.4 %, Y/Yn = 0.004 lies below (6/29)^3, so L* takes the linear branch.
    const Transmittances dark = Of([](int) { return 0.4f; });
    for (uint8_t observer : {0, 1})
        for (uint8_t illuminant = 0; illuminant < IlluminantCount; ++illuminant) {
            const std::string at = std::string(IlluminantNames[illuminant]) + (observer ? " 10" : " 2");
            const ObjectColour o = ColourOf(half, illuminant, observer);
            EXPECT_NEAR(o.Y, 50, 1e-4) << at;
            EXPECT_NEAR(o.L, 76.0693, 1e-4) << at;
            EXPECT_NEAR(o.a, 0, 1e-4) << at;
            EXPECT_NEAR(o.b, 0, 1e-4) << at;
            EXPECT_NEAR(o.C, 0, 1e-4) << at;
            // The looser 1e-3 tolerance covers the rounded slope: the exact 24389/27 ≈ 903.296
            // gives 3.61319.
            EXPECT_NEAR(ColourOf(dark, illuminant, observer).L, 3.6131, 1e-3) << at;
        }
}

// Filters that pass part of the spectrum move a* and b* their way; h and C follow a* and b*.
TEST(ObjectColour, ColouredSamplesMoveAAndB)
{
    struct Case {
        const char *name;
        std::function<float(int nm)> t;
        int aSign, bSign;
        double hFrom, hTo;
    };
    // Each filter is a step that passes either 0 % or 100 %. The expected hue range is the
    // quadrant that the expected signs of a* and b* put it in.
    const Case cases[] = {
        {"yellow: no blue", [](int nm) { return nm < 500 ? 0.0f : 100.0f; }, -1, 1, 90, 110},
        {"red: long waves only", [](int nm) { return nm < 600 ? 0.0f : 100.0f; }, 1, 1, 0, 90},
        {"blue: short waves only", [](int nm) { return nm <= 480 ? 100.0f : 0.0f; }, 1, -1, 270, 360},
        {"green: the middle only", [](int nm) { return nm >= 500 && nm <= 570 ? 100.0f : 0.0f; }, -1, 1, 90, 180},
    };
    for (const Case &c : cases)
        for (uint8_t observer : {0, 1}) {
            // Every case uses illuminant index 5, under both observers.
            const ObjectColour o = ColourOf(Of(c.t), 5, observer);
            EXPECT_EQ(o.a > 0 ? 1 : -1, c.aSign) << c.name << " a* = " << o.a;
            EXPECT_EQ(o.b > 0 ? 1 : -1, c.bSign) << c.name << " b* = " << o.b;
            // Keeps the sign checks from passing on a near-neutral result: |a*| + |b*| must exceed
            // 20.
            EXPECT_GT(std::fabs(o.a) + std::fabs(o.b), 20) << c.name;
            EXPECT_GE(o.h, c.hFrom) << c.name;
            EXPECT_LT(o.h, c.hTo) << c.name;
            EXPECT_NEAR(o.C, std::hypot(o.a, o.b), 1e-3) << c.name;
            // atan2 gives degrees in (−180, 180]. Adding 360 and taking fmod maps them to [0,
            // 360), e.g. a* = 1, b* = −1 gives −45 + 360 = 315.
            EXPECT_NEAR(o.h, std::fmod(std::atan2(o.b, o.a) * 180 / std::numbers::pi + 360, 360), 1e-3) << c.name;
        }
}

TEST(ObjectColour, IlluminantsOutsideTheTableAreRefused)
{
    const Transmittances white = Of([](int) { return 100.0f; });
    for (uint8_t illuminant : {7, 255}) {
        // The outputs start at 1, so the loop below shows that a refused call writes 0 into every
        // one of them.
        float v[8] = {1, 1, 1, 1, 1, 1, 1, 1};
        EXPECT_EQ(Huvetra_GetAllParam(white.data(), illuminant, v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]),
                  ObjectColourNoIlluminant);
        for (float x : v)
            EXPECT_EQ(x, 0.0f) << int(illuminant);
    }
}

} // namespace objectcolour_test
