// What the main chart computes after each paint for the integral ranges and the peak tracer: ten
// ranges over a live curve of 3648 points and the tracer's peak and width over the same
// channel, beside a plain pass summing the visible points once. The counter allocs/iter counts
// heap allocations inside the timed loop.
#include "allocationcount.h"
#include "benchapplication.h"
#include "mainwindow/chart/integrals.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/tools/TLADForm.h"
#include "mainwindow/window/mainmenu.h"
#include "platform/chart/chart.h"
#include "state/global.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kPixels = core::MaxPixels;

// One active channel of 3648 pixels at 200 + 0.25 p nm with lines on a slope, drawn on the
// main chart; the bottom axis shows 300 .. 1000 nm (2800 points), ten ranges inside it.
struct Scene {
    platform::Chart chart;
    std::unique_ptr<mainwindow::TLADForm> tracer;
    int first = 0, last = 0;

    Scene()
    {
        core::Global &g = core::global;
        g = core::Global{};
        mainwindow::InitMainUi();
        g.NrOfChannels = 1;
        g.ChannelActive[0] = 1;
        core::AllocateSpectrumArrays();
        g.DeviceConfigs[0].NrPixels = kPixels;
        g.MeasConfigs[0].StartPixel = 0;
        g.MeasConfigs[0].StopPixel = kPixels - 1;
        g.MeasConfigs[0].IntegrationTime = 10;
        g.DisplayStartPixel[0] = 0;
        g.DisplayStopPixel[0] = kPixels - 1;
        for (int p = 0; p < kPixels; ++p) {
            g.WavelengthData[0][p] = 200 + 0.25 * p;
            g.ScopeData[0][p] = g.DisplayData[0][p] =
                2000 + p * 0.5 + 9000 * std::exp(-std::pow((p - 1800) / 40.0, 2)) + 300 * std::sin(p * 0.3);
        }
        chart.resize(1200, 700);
        mainwindow::CreateMainChartSeries(chart);
        mainwindow::SetMainChart(&chart);
        chart.bottomAxis().setMinMax(300, 1000);
        chart.leftAxis().setMinMax(0, 12000);
        mainwindow::RefillChannelSeries(0);
        for (int b = 0; b < core::Global::IntegralRangeCount; ++b)
            g.IntegralRanges[b] = {true, 1, 310.0 + 10 * b, 990.0 - 10 * b, 1};
        tracer = std::make_unique<mainwindow::TLADForm>();
        chart.toImage();  // one repaint
        first = mainwindow::ChannelSeries(0)->firstVisibleIndex();
        last = mainwindow::ChannelSeries(0)->lastVisibleIndex();
    }
    ~Scene() { mainwindow::SetMainChart(nullptr); }
};

void BM_TenRangesAndTheTracer(benchmark::State &state)
{
    bench::EnsureApplication();
    Scene scene;
    scene.tracer->UpdatePeakTracer();  // buffers and texts once
    const long before = bench::g_allocations;
    for (auto _ : state) {
        for (int b = 0; b < core::Global::IntegralRangeCount; ++b) {
            int left = 0, right = 0;
            double value = 0;
            mainwindow::CalcIntegral(b, left, right, value);
            benchmark::DoNotOptimize(value);
        }
        scene.tracer->UpdatePeakTracer();
    }
    state.counters["allocs/iter"] = bench::AllocationsPerIteration(before);
    state.counters["visible"] = scene.last - scene.first + 1;
}
BENCHMARK(BM_TenRangesAndTheTracer)->Unit(benchmark::kMicrosecond);

void BM_TheTracerAlone(benchmark::State &state)
{
    bench::EnsureApplication();
    Scene scene;
    scene.tracer->UpdatePeakTracer();
    for (auto _ : state)
        scene.tracer->UpdatePeakTracer();
}
BENCHMARK(BM_TheTracerAlone)->Unit(benchmark::kMicrosecond);

void BM_PlainPassOverTheVisiblePoints(benchmark::State &state)
{
    bench::EnsureApplication();
    Scene scene;
    const std::span<const double> y = mainwindow::ChannelSeries(0)->yValues();
    const long before = bench::g_allocations;
    for (auto _ : state) {
        double sum = 0;
        for (int i = scene.first; i <= scene.last; ++i)
            sum += y[i];
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocs/iter"] = bench::AllocationsPerIteration(before);
    state.counters["visible"] = scene.last - scene.first + 1;
}
BENCHMARK(BM_PlainPassOverTheVisiblePoints)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
