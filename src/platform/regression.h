#pragma once
// The regression call of the calibration library: a least-squares polynomial through points
// kept in extended precision, for the chemometry calibration lines (up to 30 points, 2 or 3
// coefficients) and the wavelength calibration (up to 60 points, 3 to 5 coefficients). It fits
// with FitPolynomial (polyfit.h).
#include <cstdint>
#include <span>

namespace platform {

constexpr long double FailedFitDeviation = 999999;

// The polynomial c0 + c1 x + ... + c(m-1) x^(m-1) through the first n points (x[i], y[i]):
// - coefficients[0 .. m-1] receive c0 .. c(m-1), the elements after them 0;
// - fitted[0 .. n-1] the polynomial at each x, residuals[0 .. n-1] y minus that;
// - standardDeviation the residuals' over n - m degrees of freedom (0 when n = m);
// - sumOfSquares the residuals' sum of squares;
// - error 0, or 1 when no polynomial could be fitted: n or m below 1, an array too short for n
//   points or m coefficients, fewer distinct x than m, or a value that is not finite. The
//   outputs are left as they are then, but for standardDeviation: FailedFitDeviation, so that a
//   failed trial fit never looks better than one that succeeded.
void calculateregression(int n, int m, std::span<const long double> x, std::span<const long double> y,
                         std::span<long double> coefficients, std::span<long double> fitted,
                         std::span<long double> residuals, long double &standardDeviation,
                         long double &sumOfSquares, uint8_t &error);

} // namespace platform
