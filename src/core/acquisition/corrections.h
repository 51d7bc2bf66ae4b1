#pragma once
// Corrections of a scan, in place in ScopeData, before its mode values are computed. The
// per-scan flags ScanSmoothed and SavedDarkSubtracted make smoothing and dark subtraction run
// once per scan however often they are called.
#include <array>
#include <cstdint>

namespace core {

// c0 + c1 x + c2 x^2 + ... + c7 x^7.
double NonLinPolynomial(const std::array<double, 8> &coefficients, double x);

// Divides each pixel of StartPixel..StopPixel by the detector's non-linearity polynomial at its
// counts above dark (held at the polynomial's count limits outside its range).
void ApplyNonLinearityCorrection(uint8_t ch);

// Smoothing (once per scan), then the drift correction by the reference channel (every call).
void SmoothScope(uint8_t ch);
// SmoothScope for every channel, held in single precision.
void SmoothAllScopes();

// Subtracts the saved dark in scope mode while "Subtract Saved Dark" is on, once per scan.
void SubtractSavedDark(uint8_t ch);
void SubtractSavedDarkAll();

} // namespace core
