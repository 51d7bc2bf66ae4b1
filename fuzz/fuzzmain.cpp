// One harness as a libFuzzer target: QUINTELLE_FUZZ_HARNESS names it.
#include "harness.h"

#include <QDir>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

const fuzz::Harness *g_harness = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    // The set-up makes a settings folder of its own the current directory, and removes it at the
    // end: a finding is written where the fuzzer was started unless a prefix is given.
    static std::vector<char *> args;
    static std::string prefix;
    bool given = false;
    for (int i = 0; i < *argc; ++i)
        given = given || std::strncmp((*argv)[i], "-artifact_prefix=", 17) == 0;
    if (!given) {
        prefix = "-artifact_prefix=" + QDir::currentPath().toStdString() + '/';
        args.assign(*argv, *argv + *argc);
        args.push_back(prefix.data());
        args.push_back(nullptr);
        *argv = args.data();
        ++*argc;
    }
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
