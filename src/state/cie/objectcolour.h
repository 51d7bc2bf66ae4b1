#pragma once
// The colour of an object from its transmittance (or reflectance) at 81 wavelengths, 380 to
// 780 nm in 5 nm steps, in percent: the tristimulus values under one of the standard
// illuminants with the 2-degree or the 10-degree observer, normalised so that a perfect white
// (100 % everywhere) has Y = 100, and from them CIE L*a*b* against the illuminant's white
// (CIE 15), the hue angle h in degrees (0 up to 360) and the chroma C*. The weights of each
// illuminant and observer are made once, on first use; a call allocates nothing.
#include "state/cie/cietables.h"

#include <array>
#include <cstdint>
#include <string_view>

namespace cie {

constexpr int ObjectColourPoints = 81;
constexpr int ObjectColourFirstNm = 380;
constexpr int ObjectColourStepNm = 5;

// Illuminants by their index: 0 A, 1 B, 2 C, 3 D50, 4 D55, 5 D65, 6 D75.
constexpr std::array<std::string_view, 7> IlluminantNames{"A", "B", "C", "D50", "D55", "D65", "D75"};
constexpr int IlluminantCount = static_cast<int>(IlluminantNames.size());

// Statuses: the values were computed, or the illuminant index names none (all outputs 0).
constexpr int16_t ObjectColourValid = 0;
constexpr int16_t ObjectColourNoIlluminant = 1;

struct ObjectColour {
    double L = 0, a = 0, b = 0;
    double h = 0, C = 0;
    double X = 0, Y = 0, Z = 0;
};

// The colour of the 81 transmittances under the illuminant.
int16_t ColourOfObject(const float *transmittance, uint8_t illuminant, Observer observer, ObjectColour &out);

// The colour library's calls: the 2-degree and the 10-degree observer, the eight results as
// 4-byte floats in this order.
int16_t Huvetra_GetAllParam(const float *transmittance, uint8_t illuminant, float &L, float &a, float &b, float &h,
                            float &C, float &X, float &Y, float &Z);
int16_t Huvetra_GetAll_10(const float *transmittance, uint8_t illuminant, float &L, float &a, float &b, float &h,
                          float &C, float &X, float &Y, float &Z);

} // namespace cie
