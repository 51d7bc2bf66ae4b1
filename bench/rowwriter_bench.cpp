// The row writer of the time series (a row appended to the output file and to the copy beside it,
// which it keeps equal to the file) beside a plain append of the same bytes to the same two files,
// and beside a plain append of the row to one file, each on files grown to 1 MB and to 50 MB
// before: a row should cost the writer about what the plain append of its bytes costs, whatever
// the size of the file. The writer also while its copy cannot be made (a folder under the copy's
// name, so that every try to make it whole fails): its rows should still cost about what a plain
// append costs. The writer also while the output file's folder is gone (renamed away, the rows
// going on into the file moved with it): a row should cost about what a plain append costs, not a
// read of the file. After the table, each writer's time per row as a multiple of the plain
// appends' on files of the same size.
//
// Usage: rowwriter_bench [benchmark options]  (the files go to a temporary folder in TMPDIR)
// On a busy machine: nice rowwriter_bench --benchmark_repetitions=5 (the ratios of the medians)
#include "history/timeseriesoutput.h"
#include "state/kit/textfile.h"
#include "benchapplication.h"
#include "ratioreporter.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

namespace {

// A row of three functions, as a history run of three integrals writes it.
const QString kRow = QStringLiteral("14:05:31        1.50      5.348E+5            5.350E+5  \r\n");
// Rows written in each measurement: the file grows by some 1.2 MB.
constexpr int kRows = 20000;

// The file made anew with size bytes of rows.
void grow(const QString &path, qint64 size)
{
    const QByteArray row = kRow.toLatin1();
    QByteArray block;
    while (block.size() < (1 << 20))
        block += row;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    for (qint64 written = 0; written < size; written += block.size())
        file.write(block.constData(), std::min<qint64>(block.size(), size - written));
    // On the disk before the measurement, so that its write-back does not fall into it.
    file.flush();
    ::fsync(file.handle());
}

struct GrownFiles {
    explicit GrownFiles(benchmark::State &state)
    {
        const qint64 size = state.range(0) << 20;
        grow(file, size);
        grow(copy, size);
        state.SetLabel(std::to_string(state.range(0)) + " MB");
    }
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("History.dat"));
    QString copy = dir.filePath(QStringLiteral("History.bak"));
};

void BM_RowWriter(benchmark::State &state)
{
    GrownFiles files(state);
    kit::AppendStream &out = history::TimeSeriesOutputFile();
    out.openForAppend(files.file);
    history::AppendSecuredRow(out, kRow, u".bak");  // the run's first row makes the copy whole
    for (auto _ : state)
        history::AppendSecuredRow(out, kRow, u".bak");
    history::CloseOutputMakingCopyEqual();
    if (kit::ReadFileBytes(files.file) != kit::ReadFileBytes(files.copy)) {
        std::fprintf(stderr, "the copy does not equal the file\n");
        std::abort();
    }
}
BENCHMARK(BM_RowWriter)->Arg(1)->Arg(50)->Iterations(kRows)->Unit(benchmark::kMicrosecond);

void BM_RowWriterCopyRefused(benchmark::State &state)
{
    bench::EnsureApplication();  // the copy's failure is told after the handler
    GrownFiles files(state);
    QFile::remove(files.copy);
    if (!QDir().mkdir(files.copy))
        std::abort();
    kit::AppendStream &out = history::TimeSeriesOutputFile();
    out.openForAppend(files.file);
    history::AppendSecuredRow(out, kRow, u".bak");  // the first row's try to make the copy fails
    ::sync();  // its temporary file's blocks given back before the measurement
    for (auto _ : state)
        history::AppendSecuredRow(out, kRow, u".bak");
    // Made whole once its name is free.
    QDir().rmdir(files.copy);
    history::CloseOutputMakingCopyEqual();
    if (kit::ReadFileBytes(files.file) != kit::ReadFileBytes(files.copy)) {
        std::fprintf(stderr, "the copy does not equal the file\n");
        std::abort();
    }
}
BENCHMARK(BM_RowWriterCopyRefused)->Arg(1)->Arg(50)->Iterations(kRows)->Unit(benchmark::kMicrosecond);

void BM_RowWriterFolderGone(benchmark::State &state)
{
    bench::EnsureApplication();  // the name that cannot be followed is told after the handler
    QTemporaryDir dir;
    if (!QDir(dir.path()).mkdir(QStringLiteral("out")))
        std::abort();
    const QString file = dir.filePath(QStringLiteral("out/History.dat"));
    const qint64 size = state.range(0) << 20;
    grow(file, size);
    state.SetLabel(std::to_string(state.range(0)) + " MB");
    kit::AppendStream &out = history::TimeSeriesOutputFile();
    out.openForAppend(file);
    history::AppendSecuredRow(out, kRow, u"");
    if (!QDir(dir.path()).rename(QStringLiteral("out"), QStringLiteral("away")))
        std::abort();
    for (auto _ : state)
        history::AppendSecuredRow(out, kRow, u"");
    // Back under its name before Exit, with every row.
    QDir(dir.path()).rename(QStringLiteral("away"), QStringLiteral("out"));
    history::CloseOutputMakingCopyEqual();
    if (QFileInfo(file).size() != size + (state.iterations() + 1) * kRow.size()) {
        std::fprintf(stderr, "a row is missing from the file\n");
        std::abort();
    }
}
BENCHMARK(BM_RowWriterFolderGone)->Arg(1)->Arg(50)->Iterations(kRows)->Unit(benchmark::kMicrosecond);

void BM_PlainAppendToBoth(benchmark::State &state)
{
    GrownFiles files(state);
    kit::AppendStream out, copy;
    out.openForAppend(files.file);
    copy.openForAppend(files.copy);
    for (auto _ : state) {
        out.write(kRow);
        copy.write(kRow);
    }
}
BENCHMARK(BM_PlainAppendToBoth)->Arg(1)->Arg(50)->Iterations(kRows)->Unit(benchmark::kMicrosecond);

void BM_PlainAppendToOne(benchmark::State &state)
{
    GrownFiles files(state);
    kit::AppendStream out;
    out.openForAppend(files.file);
    for (auto _ : state)
        out.write(kRow);
}
BENCHMARK(BM_PlainAppendToOne)->Arg(1)->Arg(50)->Iterations(kRows)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // CPU time per row; the median of repetitions when they were asked for.
    const auto time = [&](const std::string &name, int mb) {
        const std::string run = name + "/" + std::to_string(mb) + "/iterations:" + std::to_string(kRows);
        for (const std::string &key : {run + "_median", run}) {
            const auto found = reporter.times.find(key);
            if (found != reporter.times.end())
                return found->second;
        }
        return 0.0;
    };
    std::printf("\nThe row writer's CPU time per row as a multiple of a plain append's:\n");
    for (const int mb : {1, 50}) {
        const double writer = time("BM_RowWriter", mb);
        const double both = time("BM_PlainAppendToBoth", mb);
        const double one = time("BM_PlainAppendToOne", mb);
        const double refused = time("BM_RowWriterCopyRefused", mb);
        if (writer > 0 && both > 0 && one > 0)
            std::printf("  files of %2d MB: %5.2f x the same bytes to both files, %5.2f x the row to one file\n", mb,
                        writer / both, writer / one);
        if (refused > 0 && one > 0)
            std::printf("  files of %2d MB, the copy refused: %5.2f x the row to one file\n", mb, refused / one);
        const double gone = time("BM_RowWriterFolderGone", mb);
        if (gone > 0 && one > 0)
            std::printf("  files of %2d MB, the file's folder gone: %5.2f x the row to one file\n", mb, gone / one);
    }
    return 0;
}
