#pragma once
// Four doubles at a time for the per-pixel loops of every scan: GCC's vector types, compiled for
// AVX2 inside functions marked PLATFORM_WIDE (AVX2 and FMA: PLATFORM_WIDE_FMA) and called only
// where WideVectors() holds; the scalar loop is the fallback. A lane does what the scalar code
// does, in the same order and without fused multiply-adds, so it gives the scalar result to the
// bit; Log says where it differs.
#include "platform/vectorstate.h"

#include <cstdint>
#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PLATFORM_WIDE_X86 1
#define PLATFORM_WIDE [[gnu::target("avx2")]]
#define PLATFORM_WIDE_INLINE [[gnu::target("avx2"), gnu::always_inline]] inline
// Also fused multiply-adds, for the logarithm alone: elsewhere they would change the sums.
#define PLATFORM_WIDE_FMA [[gnu::target("avx2,fma")]]
#define PLATFORM_WIDE_FMA_INLINE [[gnu::target("avx2,fma"), gnu::always_inline]] inline
#else
#define PLATFORM_WIDE
#define PLATFORM_WIDE_INLINE [[gnu::always_inline]] inline
#define PLATFORM_WIDE_FMA
#define PLATFORM_WIDE_FMA_INLINE [[gnu::always_inline]] inline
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

// The logarithm's table: [0.6875, 1.375) in 128 pieces, by the top seven bits of a number's bit
// pattern less 0.6875's (2^-8 wide below 1, 2^-7 above); for each, 1/c of a point c in it and
// log c of that 1/c exactly, rounded once. The two pieces next to 1 take 1 itself.
struct LogPoint {
    double invC;
    double logC;
};
inline constexpr LogPoint kLogPoints[128] = {
    {0x1.734f0c541fe8dp+0, -0x1.7cc7f7db46a0ep-2}, {0x1.713786d9c7c09p+0, -0x1.76feecb947176p-2},
    {0x1.6f26016f26017p+0, -0x1.713e33a46a17cp-2}, {0x1.6d1a62681c861p+0, -0x1.6b85b4cffa3fdp-2},
    {0x1.6b1490aa31a3dp+0, -0x1.65d558d4ce00bp-2}, {0x1.691473a88d0c0p+0, -0x1.602d08af091ecp-2},
    {0x1.6719f3601671ap+0, -0x1.5a8cadbbedfa1p-2}, {0x1.6524f853b4aa3p+0, -0x1.54f431b7be1a8p-2},
    {0x1.63356b88ac0dep+0, -0x1.4f637ebba9810p-2}, {0x1.614b36831ae94p+0, -0x1.49da7f3bcc420p-2},
    {0x1.5f66434292dfcp+0, -0x1.44591e0539f49p-2}, {0x1.5d867c3ece2a5p+0, -0x1.3edf463c1683ep-2},
    {0x1.5babcc647fa91p+0, -0x1.396ce359bbf53p-2}, {0x1.59d61f123ccaap+0, -0x1.3401e12aecba0p-2},
    {0x1.5805601580560p+0, -0x1.2e9e2bce12286p-2}, {0x1.56397ba7c52e2p+0, -0x1.2941afb186b7cp-2},
    {0x1.54725e6bb82fep+0, -0x1.23ec5991eba49p-2}, {0x1.52aff56a8054bp+0, -0x1.1e9e1678899f5p-2},
    {0x1.50f22e111c4c5p+0, -0x1.1956d3b9bc2f9p-2}, {0x1.4f38f62dd4c9bp+0, -0x1.14167ef367784p-2},
    {0x1.4d843bedc2c4cp+0, -0x1.0edd060b78082p-2}, {0x1.4bd3edda68fe1p+0, -0x1.09aa572e6c6d4p-2},
    {0x1.4a27fad76014ap+0, -0x1.047e60cde83b7p-2}, {0x1.4880522014880p+0, -0x1.feb2233ea07cbp-3},
    {0x1.46dce34596066p+0, -0x1.f474b134df228p-3}, {0x1.453d9e2c776cap+0, -0x1.ea4449f04aaf5p-3},
    {0x1.43a2730abee4dp+0, -0x1.e020cc6235ab5p-3}, {0x1.420b5265e5951p+0, -0x1.d60a17f903514p-3},
    {0x1.40782d10e6566p+0, -0x1.cc000c9db3c52p-3}, {0x1.3ee8f42a5af07p+0, -0x1.c2028ab17f9b5p-3},
    {0x1.3d5d991aa75c6p+0, -0x1.b811730b823d4p-3}, {0x1.3bd60d9232955p+0, -0x1.ae2ca6f672bd8p-3},
    {0x1.3a524387ac822p+0, -0x1.a454082e6ab03p-3}, {0x1.38d22d366088ep+0, -0x1.9a8778debaa3ap-3},
    {0x1.3755bd1c945eep+0, -0x1.90c6db9fcbcdbp-3}, {0x1.35dce5f9f2af8p+0, -0x1.871213750e994p-3},
    {0x1.34679ace01346p+0, -0x1.7d6903caf5acdp-3}, {0x1.32f5ced6a1dfap+0, -0x1.73cb9074fd14dp-3},
    {0x1.3187758e9ebb6p+0, -0x1.6a399dabbd383p-3}, {0x1.301c82ac40260p+0, -0x1.60b3100b09474p-3},
    {0x1.2eb4ea1fed14bp+0, -0x1.5737cc9018cddp-3}, {0x1.2d50a012d50a0p+0, -0x1.4dc7b897bc1c7p-3},
    {0x1.2bef98e5a3711p+0, -0x1.4462b9dc9b3dcp-3}, {0x1.2a91c92f3c105p+0, -0x1.3b08b6757f2a7p-3},
    {0x1.293725bb804a5p+0, -0x1.31b994d3a4f86p-3}, {0x1.27dfa38a1ce4dp+0, -0x1.28753bc11aba2p-3},
    {0x1.268b37cd60127p+0, -0x1.1f3b925f25d44p-3}, {0x1.2539d7e9177b2p+0, -0x1.160c8024b27b0p-3},
    {0x1.23eb79717605bp+0, -0x1.0ce7ecdccc28bp-3}, {0x1.22a0122a0122ap+0, -0x1.03cdc0a51ec0dp-3},
    {0x1.21579804855e6p+0, -0x1.f57bc7d9005dbp-4}, {0x1.2012012012012p+0, -0x1.e3707ee30487bp-4},
    {0x1.1ecf43c7fb84cp+0, -0x1.d179788219362p-4}, {0x1.1d8f5672e4abdp+0, -0x1.bf968769fca18p-4},
    {0x1.1c522fc1ce059p+0, -0x1.adc77ee5aea8ep-4}, {0x1.1b17c67f2bae3p+0, -0x1.9c0c32d4d254dp-4},
    {0x1.19e0119e0119ep+0, -0x1.8a6477a91dc29p-4}, {0x1.18ab083902bdbp+0, -0x1.78d02263d82d7p-4},
    {0x1.1778a191bd684p+0, -0x1.674f089365a78p-4}, {0x1.1648d50fc3201p+0, -0x1.55e10050e0382p-4},
    {0x1.151b9a3fdd5c9p+0, -0x1.4485e03dbdfb0p-4}, {0x1.13f0e8d344724p+0, -0x1.333d7f8183f4ap-4},
    {0x1.12c8b89edc0acp+0, -0x1.2207b5c7854a1p-4}, {0x1.11a3019a74826p+0, -0x1.10e45b3cae829p-4},
    {0x1.107fbbe011080p+0, -0x1.ffa6911ab9309p-5}, {0x1.0f5edfab325a2p+0, -0x1.dda8adc67ee59p-5},
    {0x1.0e40655826011p+0, -0x1.bbcebfc68f424p-5}, {0x1.0d24456359e3ap+0, -0x1.9a187b573de81p-5},
    {0x1.0c0a7868b4171p+0, -0x1.788595a3577c8p-5}, {0x1.0af2f722eecb5p+0, -0x1.5715c4c03cee1p-5},
    {0x1.09ddba6af8360p+0, -0x1.35c8bfaa13069p-5}, {0x1.08cabb37565e2p+0, -0x1.149e3e4005a8dp-5},
    {0x1.07b9f29b8eae2p+0, -0x1.e72bf2813ce6ap-6}, {0x1.06ab59c7912fbp+0, -0x1.a55f548c5c427p-6},
    {0x1.059eea0727586p+0, -0x1.63d6178690bbep-6}, {0x1.04949cc1664c5p+0, -0x1.228fb1fea2e0ap-6},
    {0x1.038c6b78247fcp+0, -0x1.c317384c75f0dp-7}, {0x1.02864fc7729e9p+0, -0x1.41929f968330cp-7},
    {0x1.0182436517a37p+0, -0x1.8121214586b02p-8}, {0x1.0000000000000p+0, 0x0.0p+0},
    {0x1.0000000000000p+0, 0x0.0p+0}, {0x1.fa11caa01fa12p-1, 0x1.7dc475f810a69p-7},
    {0x1.f6310aca0dbb5p-1, 0x1.3cea44346a584p-6}, {0x1.f25f644230ab5p-1, 0x1.b9fc027af919ap-6},
    {0x1.ee9c7f8458e02p-1, 0x1.1b0d98923d97fp-5}, {0x1.eae807aba01ebp-1, 0x1.58a5bafc8e4d3p-5},
    {0x1.e741aa59750e4p-1, 0x1.95c830ec8e3f2p-5}, {0x1.e3a9179dc1a73p-1, 0x1.d276b8adb0b56p-5},
    {0x1.e01e01e01e01ep-1, 0x1.075983598e471p-4}, {0x1.dca01dca01dcap-1, 0x1.253f62f0a1417p-4},
    {0x1.d92f2231e7f8ap-1, 0x1.42edcbea646eep-4}, {0x1.d5cac807572b2p-1, 0x1.60658a93750c4p-4},
    {0x1.d272ca3fc5b1ap-1, 0x1.7da766d7b12d0p-4}, {0x1.cf26e5c44bfc6p-1, 0x1.9ab42462033aep-4},
    {0x1.cbe6d9601cbe7p-1, 0x1.b78c82bb0eda0p-4}, {0x1.c8b265afb8a42p-1, 0x1.d4313d66cb35dp-4},
    {0x1.c5894d10d4986p-1, 0x1.f0a30c01162a4p-4}, {0x1.c26b5392ea01cp-1, 0x1.0671512ca596fp-3},
    {0x1.bf583ee868d8bp-1, 0x1.14785846742acp-3}, {0x1.bc4fd65883e7bp-1, 0x1.2266f190a5acdp-3},
    {0x1.b951e2b18ff23p-1, 0x1.303d718e47fd5p-3}, {0x1.b65e2e3beee05p-1, 0x1.3dfc2b0ecc62ap-3},
    {0x1.b37484ad806cep-1, 0x1.4ba36f39a55e5p-3}, {0x1.b094b31d922a4p-1, 0x1.59338d9982085p-3},
    {0x1.adbe87f94905ep-1, 0x1.66acd4272ad51p-3}, {0x1.aaf1d2f87ebfdp-1, 0x1.740f8f54037a3p-3},
    {0x1.a82e65130e159p-1, 0x1.815c0a14357e9p-3}, {0x1.a574107688a4ap-1, 0x1.8e928de886d41p-3},
    {0x1.a2c2a87c51ca0p-1, 0x1.9bb362e7dfb85p-3}, {0x1.a01a01a01a01ap-1, 0x1.a8becfc882f19p-3},
    {0x1.9d79f176b682dp-1, 0x1.b5b519e8fb5a6p-3}, {0x1.9ae24ea5510dap-1, 0x1.c2968558c18c2p-3},
    {0x1.9852f0d8ec0ffp-1, 0x1.cf6354e09c5ddp-3}, {0x1.95cbb0be377aep-1, 0x1.dc1bca0abec7bp-3},
    {0x1.934c67f9b2ce6p-1, 0x1.e8c0252aa5a60p-3}, {0x1.90d4f120190d5p-1, 0x1.f550a564b7b37p-3},
    {0x1.8e6527af1373fp-1, 0x1.00e6c45ad501dp-2}, {0x1.8bfce8062ff3ap-1, 0x1.071b85fcd590dp-2},
    {0x1.899c0f601899cp-1, 0x1.0d46b579ab74bp-2}, {0x1.87427bcc092b9p-1, 0x1.136870293a8b0p-2},
    {0x1.84f00c2780614p-1, 0x1.1980d2dd4236fp-2}, {0x1.82a4a0182a4a0p-1, 0x1.1f8ff9e48a2f3p-2},
    {0x1.8060180601806p-1, 0x1.2596010df763ap-2}, {0x1.7e225515a4f1dp-1, 0x1.2b9303ab89d25p-2},
    {0x1.7beb3922e017cp-1, 0x1.31871c9544185p-2}, {0x1.79baa6bb6398bp-1, 0x1.3772662bfd85cp-2},
    {0x1.77908119ac60dp-1, 0x1.3d54fa5c1f710p-2}, {0x1.756cac201756dp-1, 0x1.432ef2a04e813p-2},
};

// The natural logarithm of lanes that hold positive normal numbers (NormalPositive), within a few
// units in the last place. Other lanes give anything.
PLATFORM_WIDE_FMA_INLINE Doubles Log(Doubles x)
{
    // x = 2^e z with z in [0.6875, 1.375); the point c of z's piece; r = z/c - 1 exactly
    // rounded by one fused multiply-add (z - 1 itself next to 1), |r| <= 2^-7.
    constexpr uint64_t kOne = 0x3FF0000000000000;
    constexpr uint64_t kLow = 0x3FE6000000000000;
    // e + 1023 in the top twelve bits, the piece in the seven below them, z's fraction less
    // 0.6875's in the rest.
    const Bits shifted = reinterpret_cast<Bits>(x) + (kOne - kLow);
    const Doubles z = reinterpret_cast<Doubles>((shifted & 0x000FFFFFFFFFFFFF) + kLow);
    // 2^52 + e + 1023, less 2^52 + 1023: e exactly.
    const Doubles e = reinterpret_cast<Doubles>((shifted >> 52) | 0x4330000000000000) - Splat(0x1p52 + 1023.0);
    // The piece's byte offset in the table.
    const Bits offset = (shifted >> 41) & (127 * sizeof(LogPoint));
    static_assert(sizeof(LogPoint) == 16);
#ifdef PLATFORM_WIDE_X86
    // Each lane's pair by a load of its own: faster than two gathers.
    const char *table = reinterpret_cast<const char *>(kLogPoints);
    const auto pair = [table](uint64_t at) { return _mm_loadu_pd(reinterpret_cast<const double *>(table + at)); };
    const __m256i at = reinterpret_cast<__m256i>(offset);
    const __m128i at01 = _mm256_castsi256_si128(at);
    const __m128i at23 = _mm256_extracti128_si256(at, 1);
    const __m256d pairs02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(_mm_cvtsi128_si64(at01))),
                                                 pair(_mm_cvtsi128_si64(at23)), 1);
    const __m256d pairs13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(pair(_mm_extract_epi64(at01, 1))),
                                                 pair(_mm_extract_epi64(at23, 1)), 1);
    const __m256d invC = _mm256_unpacklo_pd(pairs02, pairs13);
    const auto logC = reinterpret_cast<Doubles>(_mm256_unpackhi_pd(pairs02, pairs13));
    const auto r = reinterpret_cast<Doubles>(_mm256_fmadd_pd(reinterpret_cast<__m256d>(z), invC, _mm256_set1_pd(-1.0)));
#else
    Doubles r, logC;
    for (int i = 0; i < Lanes; ++i) {
        const LogPoint &point = kLogPoints[offset[i] / sizeof(LogPoint)];
        r[i] = __builtin_fma(z[i], point.invC, -1.0);
        logC[i] = point.logC;
    }
#endif
    // log(1 + r) = r + r^2 p by its series to r^8 (the rest is below 2^-58 of it), p in pairs
    // of terms side by side, as the steps of one chain would wait for each other.
    const Doubles r2 = r * r;
    const Doubles low = (r * (1.0 / 3) - 1.0 / 2) + r2 * (r * (1.0 / 5) - 1.0 / 4);
    const Doubles highTerms = (r * (1.0 / 7) - 1.0 / 6) + r2 * Splat(-1.0 / 8);
    const Doubles p = low + (r2 * r2) * highTerms;
    // ln 2 in two parts: e times the first is exact.
    constexpr double kLn2Hi = 0x1.62e42fefa3800p-1;
    constexpr double kLn2Lo = 0x1.ef35793c76730p-45;
    const Doubles high = e * kLn2Hi + logC;
    return high + (r + (r2 * p + e * kLn2Lo));
}

// Lanes that hold positive normal numbers (not 0, not subnormal, infinite or NaN).
PLATFORM_WIDE_INLINE Mask NormalPositive(Doubles x)
{
    // bits - 2^52 < 0x7FE0... unsigned, as a signed comparison of both sides less 2^63.
    const Bits bits = reinterpret_cast<Bits>(x);
    return reinterpret_cast<Mask>(bits + (0x8000000000000000 - 0x0010000000000000)) <
           static_cast<int64_t>(0x7FE0000000000000 - 0x8000000000000000);
}

// Lanes whose value lies more than 64 units in the last place from any point halfway between two
// floats: a value a few units away rounds to the same float. Zero lies at no such point.
PLATFORM_WIDE_INLINE Mask FarFromFloatTie(Doubles v)
{
    // The 29 bits a float drops; halfway is 2^28. Less 2^28 - 64 (in those 29 bits), the lanes
    // within 64 units of it lie at 0 .. 128.
    const Bits fromBelow = (reinterpret_cast<Bits>(v) - (0x10000000 - 64)) & 0x1FFFFFFF;
    return reinterpret_cast<Mask>(fromBelow) > 128;
}

// The lanes of a mask as the low four bits of a number.
PLATFORM_WIDE_INLINE int LaneBits(Mask m)
{
#ifdef PLATFORM_WIDE_X86
    return _mm256_movemask_pd(reinterpret_cast<__m256d>(m));
#else
    return int(m[0] & 1) | int(m[1] & 2) | int(m[2] & 4) | int(m[3] & 8);
#endif
}

} // namespace platform::vec
