/*
 * Converts CIE L*a*b* to XYZ by undoing the Lab companding against WhitePoint, then XYZ to
 * gamma-encoded RGB through the compile-time xyzToRgb matrix, and packs RGB into a 32-bit colour
 * value.
 */
#include "state/cie/labtorgb.h"

#include "state/kit/rounding.h"

#include <algorithm>
#include <cmath>

namespace cie {

// constinit makes the compiler evaluate InitLabToRGB, so the matrices are ready before any static
// initialiser could convert a colour.
constinit const LabMatrices LabToRgbMatrices = InitLabToRGB();

namespace {

// 255 x c, c limited to 0..1 first (NaN gives 0): one byte of a colour value.
uint32_t colourByte(double c)
{
    if (!(c > 0))
        return 0;
    return static_cast<uint32_t>(kit::Round(255 * std::min(c, 1.0)));
}

uint32_t colourValue(const Triple &rgb, double scale)
{
    // For example, rgb (1, 0, 1) gives 255 + 65536 x 255 = 16711935.
    return colourByte(scale * rgb[0]) + 256 * colourByte(scale * rgb[1]) + 65536 * colourByte(scale * rgb[2]);
}

} // namespace

double LabInverseCompand(double t)
{
    constexpr double delta = 6.0 / 29.0;
    // Both pieces give (6/29)^3 at t = 6/29, so the inverse has no jump there.
    if (t >= delta)
        return t * t * t;
    return (t - 4.0 / 29.0) * 0.12841854934601665;  // 3 delta^2
}

void LabToXYZ(const Triple &lab, Triple &xyz)
{
    // For example, L* = 100 with a* = b* = 0 gives fy = 1, so XYZ is exactly WhitePoint.
    const double fy = (lab[0] + 16) / 116;
    xyz[0] = WhitePoint[0] * LabInverseCompand(fy + lab[1] / 500);
    xyz[1] = WhitePoint[1] * LabInverseCompand(fy);
    xyz[2] = WhitePoint[2] * LabInverseCompand(fy - lab[2] / 200);
}

void XYZToRGB(const Triple &xyz, Triple &rgb)
{
    Triple linear{};
    MulMatVec3(LabToRgbMatrices.xyzToRgb, xyz, linear);
    for (int i = 0; i < 3; ++i)
        rgb[i] = linear[i] > 0 ? std::exp(std::log(linear[i]) / Gamma) : 0.0;
}

void LabToRGB(const Triple &lab, Triple &rgb)
{
    Triple xyz{};
    LabToXYZ(lab, xyz);
    XYZToRGB(xyz, rgb);
}

uint32_t LabToColor(const Triple &lab)
{
    Triple rgb{};
    LabToRGB(lab, rgb);
    return colourValue(rgb, 1.0);
}

uint32_t XYZToColor(const Triple &xyz, double scale)
{
    Triple rgb{};
    XYZToRGB(xyz, rgb);
    return colourValue(rgb, scale);
}

} // namespace cie
