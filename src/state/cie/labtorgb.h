#pragma once
// Colour values to screen colours: CIE L*a*b* and XYZ triples through the program's RGB primaries
// and white point to gamma-encoded RGB, and to a 32-bit colour value, red in the low byte
// (red + 256 green + 65536 blue). The two conversion matrices are made by the compiler.
#include <array>
#include <cstdint>

namespace cie {

using Triple = std::array<double, 3>;   // L*, a*, b*; or X, Y, Z; or R, G, B
using Matrix3 = std::array<Triple, 3>;  // row by row

// The conversion's constants: the primaries' chromaticities, the white point, the gamma.
constexpr double RedPrimaryX = 0.64, RedPrimaryY = 0.33;
constexpr double GreenPrimaryX = 0.30, GreenPrimaryY = 0.60;
constexpr double BluePrimaryX = 0.15, BluePrimaryY = 0.06;
constexpr Triple WhitePoint{0.95, 1.00, 1.09};
constexpr double Gamma = 2.2222222222222223;

// out = matrix x vector.
constexpr void MulMatVec3(const Matrix3 &matrix, const Triple &vector, Triple &out)
{
    for (int i = 0; i < 3; ++i) {
        out[i] = 0;
        for (int j = 0; j < 3; ++j)
            out[i] += matrix[i][j] * vector[j];
    }
}

// The inverse by cofactors. No check of the determinant: only the regular matrices made from the
// constants above are inverted.
constexpr void Invert3x3(const Matrix3 &m, Matrix3 &out)
{
    out = {};
    const auto next = [](int i) { return (i + 1) % 3; };
    const auto prev = [](int i) { return (i + 2) % 3; };
    double det = 0;
    for (int i = 0; i < 3; ++i)
        det += m[0][i] * (m[1][next(i)] * m[2][prev(i)] - m[1][prev(i)] * m[2][next(i)]);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out[j][i] = (m[next(i)][next(j)] * m[prev(i)][prev(j)] - m[prev(i)][next(j)] * m[next(i)][prev(j)]) / det;
}

struct LabMatrices {
    Matrix3 rgbToXyz;
    Matrix3 xyzToRgb;
};

// Both matrices from the primaries and the white point: the primaries' XYZ columns scaled so that
// RGB (1, 1, 1) is the white point, and the inverse.
constexpr LabMatrices InitLabToRGB()
{
    const Matrix3 primaries{{{RedPrimaryX, GreenPrimaryX, BluePrimaryX},
                             {RedPrimaryY, GreenPrimaryY, BluePrimaryY},
                             {1 - RedPrimaryX - RedPrimaryY, 1 - GreenPrimaryX - GreenPrimaryY,
                              1 - BluePrimaryX - BluePrimaryY}}};
    Matrix3 inverse{};
    Invert3x3(primaries, inverse);
    Triple scale{};
    MulMatVec3(inverse, WhitePoint, scale);
    LabMatrices matrices{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            matrices.rgbToXyz[i][j] = primaries[i][j] * scale[j];
    Invert3x3(matrices.rgbToXyz, matrices.xyzToRgb);
    return matrices;
}

// Computed at compile time, so set before any code runs, and never written.
extern const LabMatrices LabToRgbMatrices;

// t^3 from 6/29 up, the linear segment below.
double LabInverseCompand(double t);
void LabToXYZ(const Triple &lab, Triple &xyz);
// Linear RGB through the matrix, then c^(1/Gamma) for each component above 0; 0 for the others
// (NaN too). Not limited above.
void XYZToRGB(const Triple &xyz, Triple &rgb);
void LabToRGB(const Triple &lab, Triple &rgb);
// Each component limited to 1, then 255 x it rounded half to even.
uint32_t LabToColor(const Triple &lab);
// The same, each gamma-encoded component multiplied by scale before the limit; a product below 0
// (a negative scale) gives 0.
uint32_t XYZToColor(const Triple &xyz, double scale);

} // namespace cie
