// Main chart load: eight live channels of 3648 pixels. One iteration is one refill of all eight
// series, one picture of the whole chart, or one live frame: the eight series given new data and
// the chart repainted on screen as the display's frame does it; or one step of a scrolling
// series. Printed at the end: each figure as a multiple of a plain pass, one copy of the chart's
// 1200 x 700 picture.
#include "benchapplication.h"
#include "platform/chart/chart.h"
#include "ratioreporter.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QImage>
#include <QWindow>
#include <cmath>
#include <cstring>
#include <vector>

using platform::Chart;
using platform::ChartSeries;
using platform::SeriesKind;

namespace {

constexpr int kChannels = 8;
constexpr int kPixels = 3648;

struct Spectra {
    std::vector<double> wavelengths;
    std::vector<std::vector<double>> counts;
    Spectra() : wavelengths(kPixels), counts(kChannels, std::vector<double>(kPixels))
    {
        for (int p = 0; p < kPixels; ++p) {
            wavelengths[p] = 200 + p * 0.25;
            for (int ch = 0; ch < kChannels; ++ch)
                counts[ch][p] = 8000 + 6000 * std::sin(p * 0.01 + ch) + 300 * std::sin(p * 1.7 * (ch + 1));
        }
    }
};

std::vector<ChartSeries *> AddChannels(Chart &chart)
{
    const Qt::GlobalColor colours[kChannels] = {Qt::red, Qt::green, Qt::yellow, Qt::blue,
                                                Qt::white, Qt::gray, Qt::magenta, Qt::darkCyan};
    std::vector<ChartSeries *> series;
    for (int ch = 0; ch < kChannels; ++ch) {
        series.push_back(&chart.addSeries(SeriesKind::FastLine, QStringLiteral("Channel %1").arg(ch)));
        series.back()->setColor(colours[ch]);
    }
    chart.bottomAxis().setMinMax(200, 200 + kPixels * 0.25);
    chart.leftAxis().setMinMax(-100, 17000);
    return series;
}

// The yardstick: one picture of the chart's size copied, as a frame at least does to show it.
void BM_PlainPass(benchmark::State &state)
{
    bench::EnsureApplication();
    QImage from(1200, 700, QImage::Format_ARGB32_Premultiplied);
    from.fill(Qt::white);
    QImage to(from.size(), from.format());
    for (auto _ : state) {
        std::memcpy(to.bits(), from.constBits(), static_cast<std::size_t>(from.sizeInBytes()));
        benchmark::DoNotOptimize(to.bits());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMicrosecond);

// The plain way, point by point after a clear; the scan processing refills in bulk (below).
void BM_RefillPointByPoint(benchmark::State &state)
{
    bench::EnsureApplication();
    const Spectra spectra;
    Chart chart;
    chart.resize(1200, 700);
    const auto series = AddChannels(chart);
    for (auto _ : state) {
        for (int ch = 0; ch < kChannels; ++ch) {
            series[ch]->clear();
            for (int p = 0; p < kPixels; ++p)
                series[ch]->add(spectra.wavelengths[p], spectra.counts[ch][p]);
        }
    }
    state.SetItemsProcessed(state.iterations() * kChannels * kPixels);
}
BENCHMARK(BM_RefillPointByPoint)->Unit(benchmark::kMicrosecond);

void BM_RefillBulk(benchmark::State &state)
{
    bench::EnsureApplication();
    const Spectra spectra;
    Chart chart;
    chart.resize(1200, 700);
    const auto series = AddChannels(chart);
    for (auto _ : state)
        for (int ch = 0; ch < kChannels; ++ch)
            series[ch]->setData(spectra.wavelengths, spectra.counts[ch]);
    state.SetItemsProcessed(state.iterations() * kChannels * kPixels);
}
BENCHMARK(BM_RefillBulk)->Unit(benchmark::kMicrosecond);

void BM_Repaint1200x700(benchmark::State &state)
{
    bench::EnsureApplication();
    const Spectra spectra;
    Chart chart;
    chart.resize(1200, 700);
    const auto series = AddChannels(chart);
    for (int ch = 0; ch < kChannels; ++ch)
        series[ch]->setData(spectra.wavelengths, spectra.counts[ch]);
    for (auto _ : state) {
        const QImage image = chart.toImage(1200, 700);
        benchmark::DoNotOptimize(image.constBits());
    }
}
BENCHMARK(BM_Repaint1200x700)->Unit(benchmark::kMillisecond);

// A live frame: the chart shown, the eight series refilled with the next scans and the chart
// repainted as the frame clock does it, up to the widget's paint.
void BM_LiveFrame1200x700(benchmark::State &state)
{
    bench::EnsureApplication();
    const Spectra spectra;
    Chart chart;
    chart.resize(1200, 700);
    chart.show();
    while (!chart.windowHandle() || !chart.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const auto series = AddChannels(chart);
    std::vector<std::vector<double>> shifted = spectra.counts;
    for (auto &row : shifted)
        for (double &v : row)
            v += 700;
    chart.repaintNow();
    bool odd = false;
    for (auto _ : state) {
        odd = !odd;
        for (int ch = 0; ch < kChannels; ++ch)
            series[ch]->setData(spectra.wavelengths, odd ? shifted[ch] : spectra.counts[ch]);
        chart.repaintNow();
    }
}
BENCHMARK(BM_LiveFrame1200x700)->Unit(benchmark::kMillisecond);

// A time-series window's frame: a 700 x 170 chart with a two-line title showing a view spectrum of
// 1824 points, which moves its automatic value range every frame (between levels whose tick labels
// take other widths), its first title line showing the new value.
void BM_TimeSeriesFrame700x170(benchmark::State &state)
{
    bench::EnsureApplication();
    Chart chart;
    chart.resize(700, 170);
    chart.setLegendVisible(false);
    chart.setGradient(QColor(0, 0, 128), QColor(0, 0, 255));
    chart.setGradientVisible(true);
    chart.setTitleAlignment(Qt::AlignLeft);
    chart.setTitleColor(Qt::yellow);
    chart.leftAxis().setLabelSize(40);
    chart.leftAxis().setAutomatic(true);
    ChartSeries &spectrum = chart.addSeries(SeriesKind::Line);
    spectrum.setColor(Qt::red);
    chart.show();
    while (!chart.windowHandle() || !chart.windowHandle()->isExposed())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    constexpr int kPoints = 1824;
    std::vector<double> x(kPoints), y(kPoints);
    for (int i = 0; i < kPoints; ++i)
        x[static_cast<std::size_t>(i)] = 450 + i * 0.1;
    const double levels[] = {339.5, 340.25, 339.75, 4.5};
    int frame = 0;
    for (auto _ : state) {
        const double level = levels[frame++ % 4];
        for (int i = 0; i < kPoints; ++i)
            y[static_cast<std::size_t>(i)] = level + 0.2 * std::sin(i * 0.01);
        spectrum.setData(x, y);
        chart.setTitleLines({QStringLiteral("F3  %1").arg(level), QStringLiteral("view spectrum 450-632 nm")});
        chart.repaintNow();
    }
}
BENCHMARK(BM_TimeSeriesFrame700x170)->Unit(benchmark::kMicrosecond);

// A scrolling time chart: one point added and the oldest dropped, in series of 1000 and 100000
// points; beside it the same step on a plain vector that erases its front (a copy of the series).
void BM_ScrollOnePoint(benchmark::State &state)
{
    bench::EnsureApplication();
    const int n = static_cast<int>(state.range(0));
    Chart chart;
    ChartSeries &series = chart.addSeries(SeriesKind::Line);
    series.reserve(n);
    for (int i = 0; i < n; ++i)
        series.add(i, std::sin(i * 0.01));
    double x = n;
    for (auto _ : state) {
        series.add(x, std::sin(x * 0.01));
        series.removeFirst();
        x += 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollOnePoint)->Arg(1000)->Arg(100000)->Unit(benchmark::kNanosecond);

void BM_ScrollByErasingTheFront(benchmark::State &state)
{
    const int n = static_cast<int>(state.range(0));
    std::vector<double> xs(static_cast<std::size_t>(n)), ys(xs.size());
    double x = n;
    for (auto _ : state) {
        xs.erase(xs.begin());
        ys.erase(ys.begin());
        xs.push_back(x);
        ys.push_back(std::sin(x * 0.01));
        x += 1;
        benchmark::DoNotOptimize(xs.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ScrollByErasingTheFront)->Arg(1000)->Arg(100000)->Unit(benchmark::kNanosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWithRatios(argc, argv, "BM_PlainPass",
                                "CPU time as a multiple of the plain pass (one copy of a 1200 x 700 picture):");
}
