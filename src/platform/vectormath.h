#pragma once
// Four doubles at a time for the per-pixel loops of every scan: GCC's vector types, compiled for
// AVX2 inside functions marked PLATFORM_WIDE and called only where WideVectors() holds; the
// scalar loop is the fallback. A lane does what the scalar code does, in the same order and
// without fused multiply-adds, so it gives the scalar result to the bit; Log says where it differs.
#include "platform/vectorstate.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#define PLATFORM_WIDE [[gnu::target("avx2")]]
#define PLATFORM_WIDE_INLINE [[gnu::target("avx2"), gnu::always_inline]] inline
#else
#define PLATFORM_WIDE
#define PLATFORM_WIDE_INLINE [[gnu::always_inline]] inline
#endif

namespace platform::vec {

using Doubles = double __attribute__((vector_size(32)));
using Bits = uint64_t __attribute__((vector_size(32)));
using Mask = int64_t __attribute__((vector_size(32)));  // a lane is all ones or all zeros
constexpr int Lanes = 4;

PLATFORM_WIDE_INLINE Doubles Load(const double *p)
{
    Doubles v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

PLATFORM_WIDE_INLINE void Store(double *p, Doubles v) { std::memcpy(p, &v, sizeof v); }

PLATFORM_WIDE_INLINE Doubles Splat(double x) { return Doubles{x, x, x, x}; }

PLATFORM_WIDE_INLINE bool Any(Mask m) { return ((m[0] | m[1]) | (m[2] | m[3])) != 0; }

// The natural logarithm of lanes that hold positive normal numbers (NormalPositive), within two
// units in the last place. Other lanes give anything.
PLATFORM_WIDE_INLINE Doubles Log(Doubles x)
{
    // x = 2^e m with m in [sqrt(2)/2, sqrt(2)); the exponent field of t holds e + 1023.
    constexpr uint64_t kOne = 0x3FF0000000000000;
    constexpr uint64_t kHalfSqrt2 = 0x3FE6A09E667F3BCD;
    const Bits bits = reinterpret_cast<Bits>(x);
    const Bits biased = (bits - kHalfSqrt2 + kOne) >> 52;
    const Doubles m = reinterpret_cast<Doubles>(bits - (biased << 52) + kOne);
    // 2^52 + e + 1023, less 2^52 + 1023: e exactly.
    const Doubles e = reinterpret_cast<Doubles>(biased | 0x4330000000000000) - Splat(0x1p52 + 1023.0);
    // log m = 2 atanh s = 2s + s z P(z), s = (m - 1) / (m + 1), z = s^2 <= 0.0295; P is the
    // Chebyshev interpolant of sum 2 z^k / (2k + 3) there, within 0.05 units of log m.
    const Doubles f = m - 1.0;
    const Doubles s = f / (f + 2.0);
    const Doubles z = s * s;
    Doubles p = Splat(0.14616449685043406);
    p = p * z + 0.15331721600556042;
    p = p * z + 0.18182889125261723;
    p = p * z + 0.2222221113479508;
    p = p * z + 0.28571428625975487;
    p = p * z + 0.39999999999899505;
    p = p * z + 0.666666666666667;
    const Doubles logM = (s + s) + (s * z) * p;
    // ln 2 in two parts: e times the first is exact.
    constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
    constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
    return e * kLn2Hi + (logM + e * kLn2Lo);
}

// Lanes that hold positive normal numbers (not 0, not subnormal, infinite or NaN).
PLATFORM_WIDE_INLINE Mask NormalPositive(Doubles x)
{
    const Bits bits = reinterpret_cast<Bits>(x);
    return reinterpret_cast<Mask>(bits - 0x0010000000000000 < 0x7FE0000000000000);
}

// Lanes whose value lies within 64 units in the last place of a point halfway between two floats:
// there a value a few units away may round to the other float. Zero lies at no such point.
PLATFORM_WIDE_INLINE Mask NearFloatTie(Doubles v)
{
    // The 29 bits a float drops; halfway is 2^28.
    const Bits dropped = reinterpret_cast<Bits>(v) & 0x1FFFFFFF;
    return reinterpret_cast<Mask>(dropped - (0x10000000 - 64) <= 128);
}

} // namespace platform::vec
