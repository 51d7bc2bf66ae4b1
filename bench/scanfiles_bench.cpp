// Store-to-RAM scans as files and back: Save Scans of a block of 1000 scans of 3648 pixels (a
// ".roh" and a ".rcm" file per scan, over the files of an earlier save and into an empty
// folder), beside a plain write of the same bytes; and the 3D
// display's load of those 1000 files, beside a plain read of them. Printed at the end: each as
// a multiple of its plain pass.
#include "benchapplication.h"
#include "modes/graphseries.h"
#include "modes/scanfiles.h"
#include "ratioreporter.h"
#include "state/global.h"
#include "state/windowmodel.h"
#include "mainwindow/mainmenu.h"
#include "temp_workdir.h"

#include <QDir>
#include <QFile>
#include <benchmark/benchmark.h>

#include <cstdio>

using core::global;

namespace {

constexpr int kScans = 1000;
constexpr int kPixels = 3648;

struct Scene {
    testsupport::TempWorkDir dir;
    QStringList saved;

    Scene()
    {
        global = core::Global{};
        core::MainUi().clear();
        mainwindow::InitMainUi();
        global.MeasConfigs[0].StartPixel = 0;
        global.MeasConfigs[0].StopPixel = kPixels - 1;
        global.MeasConfigs[0].IntegrationTime = 2;
        global.StoreToRamScans.assign(kScans, std::vector<double>(kPixels));
        global.StoreToRamTimestamps.assign(kScans, 0);
        for (int s = 0; s < kScans; ++s) {
            for (int p = 0; p < kPixels; ++p)
                global.StoreToRamScans[s][p] = (s * 7 + p * 13) % 16000;
            global.StoreToRamTimestamps[s] = 1000 + 200u * static_cast<uint32_t>(s);
        }
        global.StoreToRamCount = kScans;
        global.StoreToRamStartTime = 1000;
        QDir().mkpath(dir.file("scans"));
        QDir().mkpath(dir.file("plain"));
        save(dir.file("scans"));
        for (int s = 0; s < kScans; ++s)
            saved << modes::ScanFileName(dir.file("scans/run"), s, QStringLiteral(".roh"));
    }
    static void save(const QString &folder)
    {
        for (int s = 0; s < kScans; ++s) {
            modes::SaveScanFile(modes::ScanFileName(folder + "/run", s, QStringLiteral(".roh")), s, 0);
            modes::SaveScanTimeFile(modes::ScanFileName(folder + "/run", s, QStringLiteral(".rcm")), s);
        }
    }
};

Scene &scene()
{
    bench::EnsureApplication();
    static Scene s;
    return s;
}

void BM_PlainWrite(benchmark::State &state)
{
    Scene &s = scene();
    QFile first(s.saved.front());
    first.open(QIODevice::ReadOnly);
    const QByteArray roh = first.readAll();
    const QByteArray rcm("    200000\r\n");
    for (auto _ : state)
        for (int i = 0; i < kScans; ++i) {
            for (const auto &[ext, bytes] : {std::pair{".roh", &roh}, std::pair{".rcm", &rcm}}) {
                QFile f(s.dir.file(QStringLiteral("plain/p%1%2").arg(i).arg(QLatin1String(ext))));
                f.open(QIODevice::WriteOnly);
                f.write(*bytes);
            }
        }
}
BENCHMARK(BM_PlainWrite)->Unit(benchmark::kMillisecond);

void BM_SaveScans(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state)
        Scene::save(s.dir.file("scans"));
}
BENCHMARK(BM_SaveScans)->Unit(benchmark::kMillisecond);

// Into an empty folder: every name is looked up among the files already written.
void BM_SaveScansNew(benchmark::State &state)
{
    Scene &s = scene();
    for (auto _ : state) {
        state.PauseTiming();
        QDir(s.dir.file("new")).removeRecursively();
        QDir().mkpath(s.dir.file("new"));
        state.ResumeTiming();
        Scene::save(s.dir.file("new"));
    }
}
BENCHMARK(BM_SaveScansNew)->Unit(benchmark::kMillisecond);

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
        if (!series || series->count() != kScans)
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
    auto ratio = [&](const char *name, const char *plain) {
        const auto t = reporter.times.find(name), p = reporter.times.find(plain);
        if (t != reporter.times.end() && p != reporter.times.end() && p->second > 0)
            std::printf("  %-50s %8.2f x\n", name, t->second / p->second);
    };
    std::printf("\nEach as a multiple of its plain pass:\n");
    ratio("BM_SaveScans", "BM_PlainWrite");
    ratio("BM_SaveScansNew", "BM_PlainWrite");
    ratio("BM_Load", "BM_PlainRead");
    return 0;
}
