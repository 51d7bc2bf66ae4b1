#pragma once
// Real-to-integer conversions of the program: rounding halves to even, truncation toward zero.
// Neither ever turns NaN or an infinity into an integer.
#include <cstdint>
#include <optional>

namespace kit {

// Nearest integer, halves to even (12.5 -> 12, 13.5 -> 14, -2.5 -> -2); nullopt for NaN, an
// infinity or a value outside the 64-bit range.
std::optional<int64_t> TryRound(double x);
// Nearest integer, halves to even; NaN gives 0 and out-of-range values saturate.
int64_t Round(double x);
// Toward zero; NaN gives 0 and out-of-range values saturate.
int64_t Trunc(double x);
// Round(x) clamped to [lo, hi] (NaN gives lo).
int64_t RoundClamped(double x, int64_t lo, int64_t hi);

} // namespace kit
