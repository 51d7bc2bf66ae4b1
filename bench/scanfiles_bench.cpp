// Store-to-RAM scans as files and back: Save Scans of a block of scans of 3648 pixels (a ".roh"
// and a ".rcm" file per scan) writing 1,000 and 10,000 files, into an empty folder and over the
// files of an earlier save, beside a plain write of the same bytes and a whole write of them
// (through a temporary file and a rename, as every save writes); the same files written one by
// one with a lookup of its folder for each name, as Save Scans once wrote them; and the 3D
// display's load of 1,000 of those files, beside a plain read of them. Printed at the end: each
// as a multiple of its plain pass, and the saves as multiples of the whole writes.
#include "benchapplication.h"
#include "modes/graphseries.h"
#include "modes/scanfiles.h"
#include "ratioreporter.h"
#include "state/global.h"
#include "state/kit/textfile.h"
#include "state/windowmodel.h"
#include "mainwindow/window/mainmenu.h"
#include "temp_workdir.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

using core::global;

namespace {

constexpr int kMostScans = 5000;  // 10,000 files
constexpr int kLoaded = 1000;
constexpr int kPixels = 3648;

struct Scene {
    testsupport::TempWorkDir dir;
    QStringList saved;  // the first kLoaded scans' ".roh" files

    Scene()
    {
        global = core::Global{};
        core::MainUi().clear();
        mainwindow::InitMainUi();
        global.MeasConfigs[0].StartPixel = 0;
        global.MeasConfigs[0].StopPixel = kPixels - 1;
        global.MeasConfigs[0].IntegrationTime = 2;
        global.StoreToRamScans.assign(kMostScans, std::vector<double>(kPixels));
        global.StoreToRamTimestamps.assign(kMostScans, 0);
        for (int s = 0; s < kMostScans; ++s) {
            for (int p = 0; p < kPixels; ++p)
                global.StoreToRamScans[s][p] = (s * 7 + p * 13) % 16000;
            global.StoreToRamTimestamps[s] = 1000 + 200u * static_cast<uint32_t>(s);
        }
        global.StoreToRamCount = kMostScans;
        global.StoreToRamStartTime = 1000;
        for (const char *folder : {"scans", "plain", "new"})
            QDir().mkpath(dir.file(folder));
        modes::SaveScanFiles(dir.file("scans"), "run", 0, kMostScans - 1, modes::RecordedInstrumentOf(0));
        for (int s = 0; s < kLoaded; ++s)
            saved << modes::ScanFileName(dir.file("scans/run"), s, QStringLiteral(".roh"));
    }
    // An empty folder for the next pass, outside its timing.
    QString emptied(benchmark::State &state, const char *name)
    {
        state.PauseTiming();
        QDir(dir.file(name)).removeRecursively();
        QDir().mkpath(dir.file(name));
        state.ResumeTiming();
        return dir.file(name);
    }
};

Scene &scene()
{
    bench::EnsureApplication();
    static Scene s;
    return s;
}

// The argument is the number of files written: two per scan.
int scansOf(const benchmark::State &state)
{
    return static_cast<int>(state.range(0) / 2);
}

// The bytes of a saved scan's two files written for every scan into an emptied folder, each file
// by write(path, bytes).
template <typename Write>
void writeScanBytes(benchmark::State &state, Write write)
{
    Scene &s = scene();
    QFile first(s.saved.front());
    first.open(QIODevice::ReadOnly);
    const QByteArray roh = first.readAll();
    const QByteArray rcm("    200000\r\n");
    for (auto _ : state) {
        const QString folder = s.emptied(state, "plain");
        for (int i = 0; i < scansOf(state); ++i) {
            write(QStringLiteral("%1/p%2.roh").arg(folder).arg(i), roh);
            write(QStringLiteral("%1/p%2.rcm").arg(folder).arg(i), rcm);
        }
    }
}

void BM_PlainWrite(benchmark::State &state)
{
    writeScanBytes(state, [](const QString &path, const QByteArray &bytes) {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
    });
}
BENCHMARK(BM_PlainWrite)->Arg(1000)->Arg(2 * kMostScans)->Unit(benchmark::kMillisecond);

// Each file written whole, through a temporary file and a rename, as every save of the program
// writes: the yardstick of the saves without their lookups.
void BM_WholeWrite(benchmark::State &state)
{
    writeScanBytes(state, kit::WriteFileBytesAs);
}
BENCHMARK(BM_WholeWrite)->Arg(1000)->Arg(2 * kMostScans)->Unit(benchmark::kMillisecond);

// Into an empty folder: no name is there yet.
void BM_SaveScans(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state)
        modes::SaveScanFiles(s.emptied(state, "new"), "run", 0, scansOf(state) - 1, modes::RecordedInstrumentOf(0));
}
BENCHMARK(BM_SaveScans)->Arg(1000)->Arg(2 * kMostScans)->Unit(benchmark::kMillisecond);

// Over the files of an earlier save, each written under its own name.
void BM_SaveScansOver(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state)
        modes::SaveScanFiles(s.dir.file("scans"), "run", 0, scansOf(state) - 1, modes::RecordedInstrumentOf(0));
}
BENCHMARK(BM_SaveScansOver)->Arg(1000)->Arg(2 * kMostScans)->Unit(benchmark::kMillisecond);

// Each file on its own, its name looked up in the folder: a walk over the files written before.
void BM_SaveScansNameByName(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        const QString base = s.emptied(state, "new") + "/run";
        for (int i = 0; i < scansOf(state); ++i) {
            modes::SaveScanFile(modes::ScanFileName(base, i, QStringLiteral(".roh")), i, modes::RecordedInstrumentOf(0));
            modes::SaveScanTimeFile(modes::ScanFileName(base, i, QStringLiteral(".rcm")), i);
        }
    }
}
BENCHMARK(BM_SaveScansNameByName)->Arg(1000)->Arg(2 * kMostScans)->Unit(benchmark::kMillisecond);

void BM_PlainRead(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state)
        for (const QString &path : s.saved) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            benchmark::DoNotOptimize(f.readAll());
        }
}
BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond);

void BM_Load(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        std::optional<modes::GraphSeries> series = modes::LoadGraphSeries(s.saved, modes::GraphKind::Scope);
        if (!series || series->count() != kLoaded)
            state.SkipWithError("the load failed");
        benchmark::DoNotOptimize(series);
    }
}
BENCHMARK(BM_Load)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    auto ratio = [&](const std::string &name, const std::string &plain) {
        const auto t = reporter.times.find(name), p = reporter.times.find(plain);
        if (t != reporter.times.end() && p != reporter.times.end() && p->second > 0)
            std::printf("  %-50s %8.2f x\n", name.c_str(), t->second / p->second);
    };
    std::printf("\nEach as a multiple of its plain pass:\n");
    for (const std::string &files : {std::string("1000"), std::to_string(2 * kMostScans)}) {
        for (const char *save : {"BM_WholeWrite/", "BM_SaveScans/", "BM_SaveScansOver/", "BM_SaveScansNameByName/"})
            ratio(save + files, "BM_PlainWrite/" + files);
    }
    std::printf("\nThe saves as a multiple of whole writes of the same files:\n");
    for (const std::string &files : {std::string("1000"), std::to_string(2 * kMostScans)}) {
        for (const char *save : {"BM_SaveScans/", "BM_SaveScansOver/", "BM_SaveScansNameByName/"})
            ratio(save + files, "BM_WholeWrite/" + files);
    }
    ratio("BM_Load", "BM_PlainRead");
    return 0;
}
