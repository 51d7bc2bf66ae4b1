/*
 * Computes an object's colour from 81 transmittances, using weight tables made from illuminant
 * power times the colour-matching functions. All 14 tables (7 illuminants × 2 observers) are built
 * together on the first call to objectWeights, and each is scaled so that its Y weights sum to
 * 100. ColourOfObject then sums transmittance × weight into X, Y, Z, and converts them to L*a*b*,
 * chroma and hue against the table's white. The Huvetra_ wrappers call it through huvetraCall,
 * which narrows each result to float.
 */
#include "state/cie/objectcolour.h"

#include <cmath>
#include <numbers>

namespace cie {

namespace {

// S(nm) x xbar, ybar, zbar(nm) at the 81 wavelengths, scaled so that the weights of Y add up to
// 100, and their sums: the illuminant's white.
struct ObjectWeights {
    // Row i belongs to wavelength 380 + 5·i nm. Column k holds the weight for X, Y or Z.
    std::array<std::array<double, 3>, ObjectColourPoints> w{};
    std::array<double, 3> white{};
};

ObjectWeights makeObjectWeights(int illuminant, Observer observer)
{
    const Table &illuminants = StandardIlluminants();
    const Table &cmf = ColourMatchingFunctions(observer);
    // The illuminant index picks a name from IlluminantNames, and that name picks the table
    // column.
    const int s = illuminants.column(IlluminantNames[static_cast<std::size_t>(illuminant)]);
    ObjectWeights out;
    double ySum = 0;
    for (int i = 0; i < ObjectColourPoints; ++i) {
        const double nm = ObjectColourFirstNm + ObjectColourStepNm * i;
        const double power = illuminants.at(s, nm);
        for (int k = 0; k < 3; ++k)
            out.w[i][k] = power * cmf.at(k, nm);
        ySum += out.w[i][1];
    }
    for (auto &row : out.w)
        for (int k = 0; k < 3; ++k) {
            // Example: if ySum is 2000, every weight is multiplied by 0.05. A transmittance of 100
            // % everywhere then gives Y = 100, and white[1] = 100.
            row[k] *= 100 / ySum;
            out.white[k] += row[k];
        }
    return out;
}

const ObjectWeights &objectWeights(int illuminant, Observer observer)
{
    // A function-local static is initialised only once, even when the first calls arrive at the
    // same time. After that, a lookup does no work and allocates nothing.
    static const auto tables = [] {
        std::array<std::array<ObjectWeights, 2>, IlluminantCount> t{};
        for (int i = 0; i < IlluminantCount; ++i) {
            t[i][0] = makeObjectWeights(i, Observer::Deg2);
            t[i][1] = makeObjectWeights(i, Observer::Deg10);
        }
        return t;
    }();
    // Any observer other than Deg2 selects the 10-degree weights.
    return tables[static_cast<std::size_t>(illuminant)][observer == Observer::Deg2 ? 0 : 1];
}

// The cube root above (6/29)^3, the straight line below it.
double labCompand(double t)
{
    constexpr double delta = 6.0 / 29.0;
    // Both branches meet at t = (6/29)^3, where each gives 6/29. At t = 0 the line gives 4/29, so
    // L = 116·4/29 − 16 = 0.
    return t > delta * delta * delta ? std::cbrt(t) : t / (3 * delta * delta) + 4.0 / 29.0;
}

int16_t huvetraCall(const float *t, uint8_t illuminant, Observer observer, float &L, float &a, float &b, float &h,
                    float &C, float &X, float &Y, float &Z)
{
    // On the failing status, c keeps all its zeros, so every float output is 0.
    ObjectColour c;
    const int16_t status = ColourOfObject(t, illuminant, observer, c);
    L = static_cast<float>(c.L);
    a = static_cast<float>(c.a);
    b = static_cast<float>(c.b);
    h = static_cast<float>(c.h);
    C = static_cast<float>(c.C);
    X = static_cast<float>(c.X);
    Y = static_cast<float>(c.Y);
    Z = static_cast<float>(c.Z);
    return status;
}

} // namespace

int16_t ColourOfObject(const float *transmittance, uint8_t illuminant, Observer observer, ObjectColour &out)
{
    // Out is cleared first so that the early return leaves every field 0.
    out = {};
    // This check must come before objectWeights, whose array lookup would otherwise run past the
    // seven illuminants.
    if (illuminant >= IlluminantCount)
        return ObjectColourNoIlluminant;
    const ObjectWeights &weights = objectWeights(illuminant, observer);
    std::array<double, 3> xyz{};
    for (int i = 0; i < ObjectColourPoints; ++i) {
        // Percent becomes a fraction here, so 100 % contributes the full weight. Exactly 81 values
        // are read from transmittance.
        const double t = transmittance[i] / 100.0;
        for (int k = 0; k < 3; ++k)
            xyz[k] += weights.w[i][k] * t;
    }
    out.X = xyz[0];
    out.Y = xyz[1];
    out.Z = xyz[2];
    const double fx = labCompand(xyz[0] / weights.white[0]);
    const double fy = labCompand(xyz[1] / weights.white[1]);
    const double fz = labCompand(xyz[2] / weights.white[2]);
    out.L = 116 * fy - 16;
    out.a = 500 * (fx - fy);
    out.b = 200 * (fy - fz);
    out.C = std::hypot(out.a, out.b);
    const double degrees = std::atan2(out.b, out.a) * 180 / std::numbers::pi;
    // atan2 answers in (−180, 180]. Adding 360 to negatives maps the hue into [0, 360). Example: a
    // = 0 and b = −10 give −90, stored as 270.
    out.h = degrees < 0 ? degrees + 360 : degrees;
    return ObjectColourValid;
}

int16_t Huvetra_GetAllParam(const float *transmittance, uint8_t illuminant, float &L, float &a, float &b, float &h,
                            float &C, float &X, float &Y, float &Z)
{
    return huvetraCall(transmittance, illuminant, Observer::Deg2, L, a, b, h, C, X, Y, Z);
}

int16_t Huvetra_GetAll_10(const float *transmittance, uint8_t illuminant, float &L, float &a, float &b, float &h,
                          float &C, float &X, float &Y, float &Z)
{
    return huvetraCall(transmittance, illuminant, Observer::Deg10, L, a, b, h, C, X, Y, Z);
}

} // namespace cie
