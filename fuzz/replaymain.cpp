// The harnesses without libFuzzer:
//   quintelle_fuzz_replay <harness> [<kept folder>]
//     runs the harness over its seeds, made by the program's own writers, and over every file of
//     <kept folder>/<harness>/ (the inputs of earlier findings); a finding aborts.
//   quintelle_fuzz_replay --listed <harness>...
//     fails unless the harnesses named are exactly the harnesses built.
//   quintelle_fuzz_replay --seeds <corpus folder>
//     writes each harness's seeds into <corpus folder>/<harness>/ as seed-1, seed-2, ... (the other
//     files there stay), and runs every seed through its harness once.
#include "harness.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <set>

namespace {

fuzz::Seeds seedsOf(const fuzz::Harness &harness)
{
    fuzz::ResetProgram();
    const fuzz::Seeds seeds = harness.seeds();
    for (std::size_t i = 0; i < seeds.size(); ++i)
        if (seeds[i].isEmpty())
            fuzz::Fail(harness.name, QStringLiteral("seed %1 is empty: its writer wrote nothing").arg(i + 1));
    return seeds;
}

void runOne(const fuzz::Harness &harness, const QByteArray &input)
{
    fuzz::ResetProgram();
    harness.run(input);
}

int replay(const QString &name, const QString &keptRoot)
{
    const fuzz::Harness *harness = fuzz::FindHarness(name);
    if (!harness) {
        std::fprintf(stderr, "no harness %s\n", qPrintable(name));
        return 2;
    }
    QElapsedTimer timer;
    timer.start();
    const fuzz::Seeds seeds = seedsOf(*harness);
    for (const QByteArray &seed : seeds)
        runOne(*harness, seed);
    int kept = 0;
    if (!keptRoot.isEmpty()) {
        const QDir folder(keptRoot + u'/' + name);
        for (const QString &file : folder.entryList(QDir::Files, QDir::Name)) {
            // Named so that a finding in it is told with its file.
            std::fprintf(stderr, "%s: %s\n", harness->name, qPrintable(file));
            QFile in(folder.filePath(file));
            if (!in.open(QIODevice::ReadOnly))
                fuzz::Fail(harness->name, QStringLiteral("cannot read ") + in.fileName());
            runOne(*harness, in.readAll());
            ++kept;
        }
    }
    std::printf("%s: %zu seeds and %d kept inputs in %lld ms\n", harness->name, seeds.size(), kept,
                static_cast<long long>(timer.elapsed()));
    return 0;
}

int listed(const QStringList &names)
{
    std::set<QString> built;
    for (const fuzz::Harness &h : fuzz::Harnesses())
        built.insert(QString::fromLatin1(h.name));
    const std::set<QString> wanted(names.begin(), names.end());
    int missing = 0;
    for (const QString &name : built)
        if (!wanted.count(name)) {
            std::fprintf(stderr, "harness %s is built but not listed\n", qPrintable(name));
            ++missing;
        }
    for (const QString &name : wanted)
        if (!built.count(name)) {
            std::fprintf(stderr, "harness %s is listed but not built\n", qPrintable(name));
            ++missing;
        }
    return missing == 0 ? 0 : 1;
}

int writeSeeds(const QString &root)
{
    for (const fuzz::Harness &harness : fuzz::Harnesses()) {
        const fuzz::Seeds seeds = seedsOf(harness);
        const QString folder = root + u'/' + QLatin1String(harness.name);
        if (!QDir().mkpath(folder))
            fuzz::Fail(harness.name, QStringLiteral("cannot create ") + folder);
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            QFile file(folder + QStringLiteral("/seed-%1").arg(i + 1));
            if (!file.open(QIODevice::WriteOnly) || file.write(seeds[i]) != seeds[i].size())
                fuzz::Fail(harness.name, QStringLiteral("cannot write ") + file.fileName());
            runOne(harness, seeds[i]);
        }
        std::printf("%-16s %zu seeds\n", harness.name, seeds.size());
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.size() >= 1 && args[0] == QLatin1String("--listed"))
        return listed(args.mid(1));
    // Before the set-up makes the settings folder the current directory.
    const QString folder = args.size() == 2 ? QDir(args[1]).absolutePath() : QString();
    fuzz::SetUpProgram();
    if (args.size() == 2 && args[0] == QLatin1String("--seeds"))
        return writeSeeds(folder);
    if (args.size() == 1 || (args.size() == 2 && !args[0].startsWith(u'-')))
        return replay(args[0], folder);
    std::fprintf(stderr,
                 "usage: %s <harness> [<kept folder>] | --listed <harness>... | --seeds <corpus folder>\n",
                 argv[0]);
    return 2;
}
