#include "platform/polyfit.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// Columns whose diagonal falls this far below the largest are taken as dependent.
constexpr double kRankTolerance = 1e-12;

} // namespace

double EvaluatePolynomial(std::span<const double> coefficients, double x)
{
    double value = 0;
    for (auto c = coefficients.rbegin(); c != coefficients.rend(); ++c)
        value = value * x + *c;
    return value;
}

PolynomialFit FitPolynomial(std::span<const double> x, std::span<const double> y, int degree)
{
    PolynomialFit fit;
    const std::size_t n = x.size();
    if (degree < 0 || y.size() != n || n < static_cast<std::size_t>(degree) + 1)
        return fit;
    if (!std::all_of(x.begin(), x.end(), [](double v) { return std::isfinite(v); })
        || !std::all_of(y.begin(), y.end(), [](double v) { return std::isfinite(v); }))
        return fit;
    const std::size_t m = static_cast<std::size_t>(degree) + 1;

    // t = (x - centre) / half: the points on [-1, 1].
    const auto [lo, hi] = std::minmax_element(x.begin(), x.end());
    const double centre = (*lo + *hi) / 2;
    const double half = *hi > *lo ? (*hi - *lo) / 2 : 1.0;
    std::vector<double> t(n);
    for (std::size_t i = 0; i < n; ++i)
        t[i] = (x[i] - centre) / half;

    // A (column-major, n x m) with A[i][j] = t_i^j, and b = y; reduced by Householder reflections.
    std::vector<double> a(n * m);
    for (std::size_t i = 0; i < n; ++i) {
        double power = 1;
        for (std::size_t j = 0; j < m; ++j) {
            a[j * n + i] = power;
            power *= t[i];
        }
    }
    std::vector<double> b(y.begin(), y.end());
    std::vector<double> diagonal(m);
    for (std::size_t j = 0; j < m; ++j) {
        double *col = &a[j * n];
        double norm = 0;
        for (std::size_t i = j; i < n; ++i)
            norm = std::hypot(norm, col[i]);
        const double alpha = col[j] > 0 ? -norm : norm;
        diagonal[j] = alpha;
        if (norm == 0)
            continue;
        // v = column below the diagonal with v_j = a_jj - alpha; H = I - 2 v v^T / (v^T v).
        col[j] -= alpha;
        double vv = 0;
        for (std::size_t i = j; i < n; ++i)
            vv += col[i] * col[i];
        auto reflect = [&](double *target) {
            double dot = 0;
            for (std::size_t i = j; i < n; ++i)
                dot += col[i] * target[i];
            const double f = 2 * dot / vv;
            for (std::size_t i = j; i < n; ++i)
                target[i] -= f * col[i];
        };
        for (std::size_t k = j + 1; k < m; ++k)
            reflect(&a[k * n]);
        reflect(b.data());
    }
    double largest = 0;
    for (double d : diagonal)
        largest = std::max(largest, std::abs(d));
    for (double d : diagonal)
        if (!(std::abs(d) > kRankTolerance * largest))
            return fit;

    // R c = (Q^T y)[0..m): R's diagonal in `diagonal`, above it in a.
    std::vector<double> scaled(m);
    for (std::size_t j = m; j-- > 0;) {
        double sum = b[j];
        for (std::size_t k = j + 1; k < m; ++k)
            sum -= a[k * n + j] * scaled[k];
        scaled[j] = sum / diagonal[j];
    }

    fit.fitted.resize(n);
    double squares = 0;
    for (std::size_t i = 0; i < n; ++i) {
        fit.fitted[i] = EvaluatePolynomial(scaled, t[i]);
        const double r = y[i] - fit.fitted[i];
        squares += r * r;
    }
    fit.standardDeviation = n > m ? std::sqrt(squares / static_cast<double>(n - m)) : 0.0;

    // sum_j s_j ((x - c) / h)^j expanded in powers of x.
    fit.coefficients.assign(m, 0.0);
    for (std::size_t j = 0; j < m; ++j) {
        const double sj = scaled[j] / std::pow(half, static_cast<double>(j));
        double binomial = 1; // C(j, k)
        for (std::size_t k = 0; k <= j; ++k) {
            fit.coefficients[k] += sj * binomial * std::pow(-centre, static_cast<double>(j - k));
            binomial = binomial * static_cast<double>(j - k) / static_cast<double>(k + 1);
        }
    }
    fit.ok = true;
    return fit;
}

} // namespace platform
