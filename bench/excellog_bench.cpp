// Spreadsheet logging on the road of a scan: per call a history row of eight values, a spectrum
// column of 3648 points (every 256th call starts a continuation sheet) and a continuous write of
// eight functions of 3648 points, each beside a plain copy of the same values. Printed at the
// end: each call as a multiple of its copy, and the memory the spreadsheet holds per logged value.
// The continuous workbook's file rewrite, once a second at most, is measured on its own.
#include "benchapplication.h"
#include "files/excelautomation.h"
#include "files/excelcontinuous.h"
#include "files/excellog.h"
#include "platform/tickclock.h"
#include "platform/workbook/workbook.h"
#include "ratioreporter.h"
#include "state/global.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

namespace xl = platform::xl;

// Every spectrum here has 3648 points, the same count each spectra and continuous record is given
// as NrOfPoints.
constexpr int kPoints = 3648;

// The seed shifts the sine's phase, so seeds 1, 2 and 3 give wavelengths and spectra that differ;
// each value lies between 2000 and 14000, e.g. seed 0 at p = 0 gives 8000.
std::vector<double> Spectrum(int seed)
{
    std::vector<double> v(kPoints);
    for (int p = 0; p < kPoints; ++p)
        v[p] = 8000 + 6000 * std::sin(p * 0.01 + seed);
    return v;
}

// A fresh spreadsheet writing into a folder of its own.
struct Spreadsheet {
    QTemporaryDir dir;
    platform::DrivenClock clock;
    // Each benchmark makes its own, so global logging settings and the shared spreadsheet engine
    // start from nothing and files land in a temporary folder whose path ends in a slash.
    Spreadsheet()
    {
        bench::EnsureApplication();
        xl::AttachOrStart().Reset();
        core::global.ProgramDir = core::global.DataDir = dir.path() + u'/';
        files::xlauto = files::TxlautoFields{};
        // The scan limit is 1 << 30 (1073741824), far above the 60000 iterations any benchmark
        // here runs.
        files::xlauto.ScansToLog = 1 << 30;
        files::xlauto.ExcelScanCount = 1;
        files::PhysicalMemoryKB = 1u << 31;
    }
    // Continuous logging is ended before the engine is reset, so the next benchmark's spreadsheet
    // finds no workbook still open.
    ~Spreadsheet()
    {
        files::ExcelEndContinuous();
        xl::AttachOrStart().Reset();
        files::ExcelApp = nullptr;
    }
};

// Keyed by name in a std::map, so main prints the memory figures in alphabetical order.
std::map<std::string, double> g_bytesPerValue;

// Bytes the engine holds, divided by the number of logged values the caller counts.
void ReportMemory(benchmark::State &state, const char *name, double values)
{
    const double perValue = double(xl::AttachOrStart().BytesHeld()) / values;
    state.counters["bytes/value"] = perValue;
    g_bytesPerValue[name] = perValue;
}

// The yardsticks keep what they copy, as the log does.
void BM_CopyRow(benchmark::State &state)
{
    const std::array<double, 8> values{1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<double> rows;
    for (auto _ : state) {
        rows.insert(rows.end(), values.begin(), values.end());
        benchmark::DoNotOptimize(rows.data());
    }
}
// A fixed count gives the copy and the history row the same number of calls, and it adds the
// "/iterations:60000" suffix that main looks for.
BENCHMARK(BM_CopyRow)->Iterations(60000);

void BM_HistoryRow(benchmark::State &state)
{
    Spreadsheet s;
    files::ExcelStartHistoryLog({}, files::HistoryLogRecord);
    const files::ExcelRowValues values{1, 2, 3, 4, 5, 6, 7, 8};
    int64_t rows = 0;
    for (auto _ : state) {
        files::ExcelAddHistoryRow(files::HistoryLogRecord, true, values);
        ++rows;
    }
    // Ten values are counted per row for the eight given; 60000 rows count as 600000 values.
    ReportMemory(state, "history row", double(rows) * 10);
}
BENCHMARK(BM_HistoryRow)->Iterations(60000);

void BM_CopySpectrum(benchmark::State &state)
{
    const std::vector<double> spectrum = Spectrum(0);
    std::vector<std::vector<double>> kept;
    for (auto _ : state) {
        kept.emplace_back(spectrum);
        benchmark::DoNotOptimize(kept.back().data());
    }
}
BENCHMARK(BM_CopySpectrum)->Iterations(1024);

void BM_SpectrumColumn(benchmark::State &state)
{
    Spreadsheet s;
    // The first global spectra record is overwritten here and emptied again at the end, so later
    // benchmarks see no active record.
    files::ExcelLogRecord &r = files::SpectraLogRecords[0];
    r = files::ExcelLogRecord{};
    r.Active = 1;
    r.SheetName = r.CurrentSheetName = QStringLiteral("F1");
    r.NrOfPoints = kPoints;
    r.Wavelengths = Spectrum(1);
    files::ExcelStartSpectraLog(files::SpectraLogRecords);
    const std::vector<double> spectrum = Spectrum(2);
    int64_t columns = 0;
    for (auto _ : state) {
        // Odd columns are logged as saturated and even ones are not.
        r.Saturated = (columns & 1) != 0;
        files::ExcelAddSpectrumColumn(r, spectrum);
        ++columns;
    }
    // Each column counts 3650 values, plus one column of 3648 wavelengths; 1024 columns give
    // 3741248 values.
    ReportMemory(state, "spectrum column", double(columns) * (kPoints + 2) + kPoints);
    files::SpectraLogRecords = {};
}
// 1024 columns: four sheets, three of them continuation sheets.
BENCHMARK(BM_SpectrumColumn)->Iterations(1024);

void BM_CopyEightSpectra(benchmark::State &state)
{
    const std::vector<double> spectrum = Spectrum(0);
    std::vector<std::vector<double>> to(8, std::vector<double>(kPoints));
    for (auto _ : state) {
        for (auto &t : to)
            std::memcpy(t.data(), spectrum.data(), kPoints * sizeof(double));
        benchmark::DoNotOptimize(to.data());
    }
}
// With no fixed count this name carries no suffix, matching the plain name in main's pairs.
BENCHMARK(BM_CopyEightSpectra);

void StartContinuous(Spreadsheet &s)
{
    // An empty file is created under the chosen name before it is set as the continuous workbook.
    const QString chosen = QDir(s.dir.path()).filePath(QStringLiteral("mine.xls"));
    QFile f(chosen);
    f.open(QIODevice::WriteOnly);
    f.close();
    files::xlauto.ContinuousWorkbook = chosen;
    // All continuous records get the same 3648 wavelengths, so each function writes a full-length
    // spectrum.
    for (files::ExcelLogRecord &r : files::ContinuousRecords) {
        r = files::ExcelLogRecord{};
        r.Active = 1;
        r.NrOfPoints = kPoints;
        r.Wavelengths = Spectrum(1);
    }
    files::ExcelStartContinuous({}, files::ContinuousRecords);
}

void BM_ContinuousWrite(benchmark::State &state)
{
    Spreadsheet s;
    StartContinuous(s);
    const std::vector<double> spectrum = Spectrum(3);
    for (auto _ : state)
        for (int f = 0; f < 8; ++f)
            files::ExcelWriteContinuous(f, files::ContinuousRecords[static_cast<std::size_t>(f)], true, f, spectrum);
    // Nine values per point for eight functions of 3648 points: 262656 values.
    ReportMemory(state, "continuous workbook", 9.0 * 8 * kPoints);
}
BENCHMARK(BM_ContinuousWrite);

// The once-a-second write of the companion holding eight spectra and their wavelengths.
void BM_CompanionRewrite(benchmark::State &state)
{
    Spreadsheet s;
    StartContinuous(s);
    const std::vector<double> spectrum = Spectrum(3);
    // The eight spectra are written once before timing, so each timed rewrite saves a filled
    // workbook.
    for (int f = 0; f < 8; ++f)
        files::ExcelWriteContinuous(f, files::ContinuousRecords[static_cast<std::size_t>(f)], true, f, spectrum);
    for (auto _ : state)
        xl::AttachOrStart().RewriteWorkbook(files::ContinuousRecords[0].WorkbookName);
}
BENCHMARK(BM_CompanionRewrite)->Unit(benchmark::kMillisecond);

} // namespace

// The application exists before the benchmarks parse their arguments and the first Spreadsheet
// needs it.
int main(int argc, char **argv)
{
    bench::EnsureApplication();
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const std::array<std::pair<const char *, const char *>, 3> pairs{{{"BM_HistoryRow/iterations:60000", "BM_CopyRow/iterations:60000"},
                                                                      {"BM_SpectrumColumn/iterations:1024", "BM_CopySpectrum/iterations:1024"},
                                                                      {"BM_ContinuousWrite", "BM_CopyEightSpectra"}}};
    std::printf("\nEach call as a multiple of a plain copy of its values\n");
    for (const auto &[call, copy] : pairs) {
        const auto a = reporter.times.find(call), b = reporter.times.find(copy);
        // A ratio is printed only when both benchmarks ran (a filter can skip them) and the copy's
        // time is above zero.
        if (a != reporter.times.end() && b != reporter.times.end() && b->second > 0)
            std::printf("  %-40s %8.2f x\n", call, a->second / b->second);
    }
    std::printf("\nMemory the spreadsheet holds per logged value\n");
    for (const auto &[name, bytes] : g_bytesPerValue)
        std::printf("  %-40s %8.2f bytes\n", name.c_str(), bytes);
    return 0;
}
