/*
 * Copies the first n extended-precision points into double vectors, fits a polynomial of degree m
 * - 1 with FitPolynomial, and writes back the fitted values, residuals, coefficients, deviation
 * and sum of squares. The error flag and the failure deviation are set first, so every early
 * return reports failure.
 */
#include "platform/regression.h"

#include "platform/polyfit.h"

#include <cstddef>
#include <vector>

namespace platform {

void calculateregression(int n, int m, std::span<const long double> x, std::span<const long double> y,
                         std::span<long double> coefficients, std::span<long double> fitted,
                         std::span<long double> residuals, long double &standardDeviation,
                         long double &sumOfSquares, uint8_t &error)
{
    error = 1;
    standardDeviation = FailedFitDeviation;
    if (n < 1 || m < 1)
        return;
    const auto points = static_cast<std::size_t>(n);
    const auto count = static_cast<std::size_t>(m);
    if (x.size() < points || y.size() < points || fitted.size() < points || residuals.size() < points ||
        coefficients.size() < count)
        return;
    // The fit works in double, so x and y are narrowed here, while the residuals below still
    // subtract from the long double y.
    const std::vector<double> xs(x.begin(), x.begin() + n);
    const std::vector<double> ys(y.begin(), y.begin() + n);
    const PolynomialFit fit = FitPolynomial(xs, ys, m - 1);
    if (!fit.ok)
        return;
    long double squares = 0;
    for (std::size_t i = 0; i < points; ++i) {
        fitted[i] = fit.fitted[i];
        residuals[i] = y[i] - fitted[i];
        squares += residuals[i] * residuals[i];
    }
    // Elements past m are zeroed; for example, m = 3 in a span of 5 gives c0, c1, c2, 0, 0.
    for (std::size_t j = 0; j < coefficients.size(); ++j)
        coefficients[j] = j < count ? fit.coefficients[j] : 0.0L;
    standardDeviation = fit.standardDeviation;
    sumOfSquares = squares;
    error = 0;
}

} // namespace platform
