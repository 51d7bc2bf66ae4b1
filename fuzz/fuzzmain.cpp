// One harness as a libFuzzer target: QUINTELLE_FUZZ_HARNESS names it.
#include "harness.h"

#include <cstddef>
#include <cstdint>

namespace {

const fuzz::Harness *g_harness = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::SetUpProgram();
    g_harness = fuzz::FindHarness(QStringLiteral(QUINTELLE_FUZZ_HARNESS));
    if (!g_harness)
        fuzz::Fail(QUINTELLE_FUZZ_HARNESS, QStringLiteral("no such harness"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, std::size_t size)
{
    fuzz::ResetProgram();
    g_harness->run(QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)));
    return 0;
}
