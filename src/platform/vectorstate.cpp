/*
 * Answers the processor questions of vectorstate.h from feature tests that each run once. On other
 * architectures it reports no wide vectors and clears nothing.
 */
#include "platform/vectorstate.h"

namespace platform {

void ClearUpperVectorState()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool hasAvx = __builtin_cpu_supports("avx");
    if (hasAvx)
        asm volatile("vzeroupper" ::: "memory");
#endif
}

bool WideVectors()
{
#if defined(__x86_64__) || defined(__i386__)
    static const bool wide = __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
    return wide;
#else
    return false;
#endif
}

} // namespace platform
