#include "state/kit/rounding.h"

#include <cmath>
#include <limits>

namespace kit {

namespace {

// 2^63: the first double above the int64 range; -2^63 is the lowest value inside it.
constexpr double kTwo63 = 9223372036854775808.0;

// Halves to even without depending on the FPU rounding mode (x - floor(x) is exact for doubles).
double roundHalfEven(double x)
{
    const double lower = std::floor(x);
    const double diff = x - lower;
    if (diff > 0.5)
        return lower + 1.0;
    if (diff < 0.5)
        return lower;
    return std::fmod(lower, 2.0) == 0.0 ? lower : lower + 1.0;
}

int64_t saturate(double r)
{
    if (std::isnan(r))
        return 0;
    if (r >= kTwo63)
        return std::numeric_limits<int64_t>::max();
    if (r < -kTwo63)
        return std::numeric_limits<int64_t>::min();
    return static_cast<int64_t>(r);
}

} // namespace

std::optional<int64_t> TryRound(double x)
{
    if (!std::isfinite(x))
        return std::nullopt;
    const double r = roundHalfEven(x);
    if (r >= kTwo63 || r < -kTwo63)
        return std::nullopt;
    return static_cast<int64_t>(r);
}

int64_t Round(double x)
{
    return std::isnan(x) ? 0 : saturate(roundHalfEven(x));
}

int64_t Trunc(double x)
{
    return std::isnan(x) ? 0 : saturate(std::trunc(x));
}

int64_t RoundClamped(double x, int64_t lo, int64_t hi)
{
    if (std::isnan(x))
        return lo;
    const int64_t r = Round(x);
    return r < lo ? lo : (r > hi ? hi : r);
}

} // namespace kit
