// Writes each harness's seeds, made by the program's own writers, into <folder>/<harness>/ as
// seed-1, seed-2, ... (the other files there stay), and runs every seed through its harness once.
#include "harness.h"

#include <QDir>
#include <QFile>

#include <cstdio>

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const QString root = QDir(QString::fromLocal8Bit(argv[1])).absolutePath();
    fuzz::SetUpProgram();
    for (const fuzz::Harness &harness : fuzz::Harnesses()) {
        fuzz::ResetProgram();
        const fuzz::Seeds seeds = harness.seeds();
        const QString folder = root + u'/' + QLatin1String(harness.name);
        if (!QDir().mkpath(folder))
            fuzz::Fail(harness.name, QStringLiteral("cannot create ") + folder);
        for (std::size_t i = 0; i < seeds.size(); ++i) {
            if (seeds[i].isEmpty())
                fuzz::Fail(harness.name, QStringLiteral("seed %1 is empty: its writer wrote nothing").arg(i + 1));
            QFile file(folder + QStringLiteral("/seed-%1").arg(i + 1));
            if (!file.open(QIODevice::WriteOnly) || file.write(seeds[i]) != seeds[i].size())
                fuzz::Fail(harness.name, QStringLiteral("cannot write ") + file.fileName());
            fuzz::ResetProgram();
            harness.run(seeds[i]);
        }
        std::printf("%-16s %zu seeds\n", harness.name, seeds.size());
    }
    return 0;
}
