#include "state/cie/labtorgb.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace labtorgb_test {

using namespace cie;

// A colour value from its three bytes.
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r + 256 * g + 65536 * b; }

TEST(LabToRgb, MatricesAreThoseOfThePrimariesAndTheWhitePoint)
{
    const Matrix3 rgbToXyz{{{0.411588, 0.357756, 0.180656}, {0.212225, 0.715513, 0.072262}, {0.019293, 0.119252, 0.951455}}};
    const Matrix3 xyzToRgb{{{3.247294, -1.540383, -0.499584}, {-0.968778, 1.875065, 0.041535}, {0.055576, -0.203779, 1.055947}}};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            EXPECT_NEAR(LabToRgbMatrices.rgbToXyz[i][j], rgbToXyz[i][j], 5e-7) << i << j;
            EXPECT_NEAR(LabToRgbMatrices.xyzToRgb[i][j], xyzToRgb[i][j], 5e-7) << i << j;
        }
    // RGB (1, 1, 1) is the white point, and the two matrices are each other's inverse.
    Triple white{};
    MulMatVec3(LabToRgbMatrices.rgbToXyz, {1, 1, 1}, white);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(white[i], WhitePoint[i], 1e-15);
    Matrix3 inverse{};
    Invert3x3(LabToRgbMatrices.xyzToRgb, inverse);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_NEAR(inverse[i][j], LabToRgbMatrices.rgbToXyz[i][j], 1e-15);
}

TEST(LabToRgb, Invert3x3ByCofactors)
{
    // A matrix with a hand-computed inverse (determinant 2).
    const Matrix3 m{{{2, 0, 0}, {0, 1, 1}, {0, 1, 2}}};
    const Matrix3 expected{{{0.5, 0, 0}, {0, 2, -1}, {0, -1, 1}}};
    Matrix3 out{{{9, 9, 9}, {9, 9, 9}, {9, 9, 9}}};
    Invert3x3(m, out);
    EXPECT_EQ(out, expected);
}

TEST(LabToRgb, LabToColor)
{
    struct Case {
        Triple lab;
        uint32_t colour;
    };
    const Case cases[] = {
        {{100, 0, 0}, rgb(255, 255, 255)},
        {{50, 0, 0}, rgb(119, 119, 119)},
        {{0, 0, 0}, rgb(0, 0, 0)},
        {{50, 50, 0}, rgb(193, 81, 121)},
        {{80, 0, 80}, rgb(235, 194, 22)},
        {{120, 0, 0}, rgb(255, 255, 255)},  // above 1: limited to 255
        {{50, -128, 128}, rgb(0, 152, 0)},  // red and blue out of gamut: 0, never a negative byte
        {{std::numeric_limits<double>::quiet_NaN(), 0, 0}, rgb(0, 0, 0)},
    };
    for (const Case &c : cases)
        EXPECT_EQ(LabToColor(c.lab), c.colour) << c.lab[0] << " " << c.lab[1] << " " << c.lab[2];
}

TEST(LabToRgb, OutOfGamutComponentsBecome0BeforeTheGamma)
{
    Triple out{};
    LabToRGB({50, -128, 128}, out);
    EXPECT_EQ(out[0], 0.0);
    EXPECT_EQ(out[2], 0.0);
    EXPECT_GT(out[1], 0.5);
    // No upper limit before the colour value.
    XYZToRGB({1.9, 2.0, 2.18}, out);
    for (const double c : out)
        EXPECT_NEAR(c, std::pow(2.0, 0.45), 1e-12);
}

TEST(LabToRgb, LabInverseCompandAndLabToXyz)
{
    EXPECT_DOUBLE_EQ(LabInverseCompand(0.5), 0.125);
    EXPECT_DOUBLE_EQ(LabInverseCompand(6.0 / 29), 216.0 / 24389);  // both branches meet there
    EXPECT_DOUBLE_EQ(LabInverseCompand(0), -4.0 / 29 * 3 * 36 / 841);
    // L* 8 puts fy at 6/29.
    Triple xyz{};
    LabToXYZ({8, 0, 0}, xyz);
    EXPECT_DOUBLE_EQ(xyz[1], 216.0 / 24389);
    LabToXYZ({100, 0, 0}, xyz);
    EXPECT_EQ(xyz, WhitePoint);
}

TEST(LabToRgb, XYZToColorScalesAfterTheGamma)
{
    // The white point is RGB (1, 1, 1): a scale of 0.4 gives 0.4 x 255 = 102.
    EXPECT_EQ(XYZToColor(WhitePoint, 0.4), rgb(102, 102, 102));
    EXPECT_EQ(XYZToColor(WhitePoint, 1.7), rgb(255, 255, 255));
    // A chromaticity triple as the irradiance chart passes it.
    EXPECT_EQ(XYZToColor({0.64, 0.33, 0.03}, 1), rgb(255, 0, 0));  // the red primary
    // A negative scale darkens to black instead of writing a negative byte into its neighbours.
    EXPECT_EQ(XYZToColor(WhitePoint, -0.5), rgb(0, 0, 0));
}

} // namespace labtorgb_test
