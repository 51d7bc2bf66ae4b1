#pragma once
// Least-squares polynomials: y ~ c0 + c1 x + ... + cd x^d over a set of points. The fit is
// solved on x mapped onto [-1, 1] (Householder QR), so wide x ranges such as pixel numbers or
// wavelengths keep their precision; the coefficients are given for x itself.
#include <span>
#include <vector>

namespace platform {

struct PolynomialFit {
    // False when the points cannot fix degree + 1 coefficients: fewer points than that, fewer
    // distinct x values, a value that is not finite, a negative degree or x and y of unequal
    // length. Nothing else is filled then.
    bool ok = false;
    std::vector<double> coefficients; // c0 first, degree + 1 of them
    std::vector<double> fitted;       // the polynomial at each x
    // Of the residuals over n - (degree + 1) degrees of freedom; 0 when none are left.
    double standardDeviation = 0;
};

PolynomialFit FitPolynomial(std::span<const double> x, std::span<const double> y, int degree);
// c0 + c1 x + ... (Horner); 0 for no coefficients.
double EvaluatePolynomial(std::span<const double> coefficients, double x);

} // namespace platform
