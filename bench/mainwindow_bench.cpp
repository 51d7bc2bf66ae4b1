// The main chart under the scan road's load: eight live channels of 3648 pixels. A refill puts the
// shared spectra into the eight series; a frame is the repaint that follows the refills of a frame
// of the display: the series' layers alone, or (for comparison) the whole chart; also with FWHM
// marks drawn over the live curves.
#include "benchapplication.h"
#include "mainwindow/chart/chartoverlays.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/window/mainmenu.h"
#include "platform/chart/chart.h"
#include "state/global.h"
#include "state/windowmodel.h"

#include <QPainter>
#include <QTest>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>

namespace {

// Eight active channels of the largest detector, their spectra in DisplayData.
void FillChannels()
{
    core::Global &g = core::global;
    g = core::Global{};
    g.NrOfChannels = core::MaxChannels;
    core::AllocateSpectrumArrays();
    for (int ch = 0; ch < core::MaxChannels; ++ch) {
        g.ChannelActive[ch] = 1;
        g.DeviceConfigs[ch].NrPixels = core::MaxPixels;
        g.DisplayStartPixel[ch] = 0;
        g.DisplayStopPixel[ch] = core::MaxPixels - 1;
        for (int p = 0; p < core::MaxPixels; ++p) {
            g.WavelengthData[ch][p] = 200 + 0.25 * p;
            g.DisplayData[ch][p] = 8000 + 6000 * std::sin(p * 0.01 + ch) + 300 * std::sin(p * 1.7 * (ch + 1));
        }
    }
}

// The main chart as the window shows it: 1200 x 700, on screen.
struct MainChartSetup {
    bool ready = (bench::EnsureApplication(), true);  // the application before the chart
    platform::Chart chart;
    MainChartSetup()
    {
        FillChannels();
        chart.resize(1200, 700);
        mainwindow::CreateMainChartSeries(chart);
        mainwindow::SetMainChart(&chart);
        mainwindow::ConfigureChart(false);
        mainwindow::SetBottomAxis(200, 200 + 0.25 * (core::MaxPixels - 1));
        mainwindow::SetLeftAxis(-100, 16500, QStringLiteral("Counts"));
        chart.show();
        // Painted as on screen: a frame that lays the chart out anew draws the series only when
        // its picture is painted onto the window.
        if (!QTest::qWaitForWindowExposed(&chart))
            std::fputs("the chart is not on screen: a whole frame draws no series\n", stderr);
        refill();
        chart.repaintNow();
    }
    ~MainChartSetup() { mainwindow::SetMainChart(nullptr); }
    static void refill()
    {
        for (int ch = 0; ch < core::MaxChannels; ++ch)
            mainwindow::RefillChannelSeries(ch);
    }
};

void BM_RefillEightChannels(benchmark::State &state)
{
    MainChartSetup setup;
    for (auto _ : state)
        MainChartSetup::refill();
    state.SetLabel("time per refill of 8 series");
}
BENCHMARK(BM_RefillEightChannels)->Unit(benchmark::kMicrosecond);

// A frame of the live display: the series refilled, then repainted.
void BM_FrameEightChannels(benchmark::State &state)
{
    MainChartSetup setup;
    const bool whole = state.range(0) == 1;
    for (auto _ : state) {
        MainChartSetup::refill();
        if (whole)
            setup.chart.bottomAxis().setMinMax(200, 200 + 0.25 * (core::MaxPixels - 1));  // the make-up changes
        setup.chart.repaintNow();
    }
    state.SetLabel(whole ? "refill and the whole chart drawn" : "refill and the series drawn");
}
BENCHMARK(BM_FrameEightChannels)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A repaint with the FWHM marks drawn after it: range(0) marks (0 or 20) spread over the eight
// live curves, each measured anew on its curve's points at every repaint. range(1) 1: each mark
// sits on a spectral line 1 nm wide added to its curve; 0: on the curves' broad maxima, so that
// every mark is hatched over some 90 nm.
void BM_RepaintWithFwhmMarks(benchmark::State &state)
{
    MainChartSetup setup;
    mainwindow::InitMainUi();
    core::MainUi().setChecked(QStringLiteral("DisplayFWHMinGraphafterselection1"), true);
    core::Global &g = core::global;
    constexpr int marks = 20;
    for (int k = 0; k < marks; ++k) {
        const int ch = k % core::MaxChannels;
        const double at = 250 + 40 * k;
        g.FwhmMarkSeries[k] = static_cast<uint8_t>(1 + ch);
        g.FwhmMarkWavelength[k] = static_cast<float>(at);
        if (state.range(1) == 1)
            for (int p = 0; p < core::MaxPixels; ++p) {
                const double z = (g.WavelengthData[ch][p] - at) / 0.6;
                g.DisplayData[ch][p] += 40000 * std::exp(-z * z);
            }
    }
    g.FwhmMarkCount = static_cast<int16_t>(state.range(0));
    mainwindow::SetLeftAxis(-100, 50000, QStringLiteral("Counts"));
    QObject::connect(&setup.chart, &platform::Chart::afterDraw, &setup.chart,
                     [](QPainter *painter) { mainwindow::DrawFwhmMarks(*painter); });
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        mainwindow::RefillChannelSeries(ch);
    setup.chart.repaintNow();
    for (auto _ : state)
        setup.chart.repaintNow();  // the series' frame; the marks are measured anew on it
    state.SetLabel("time per repaint");
}
BENCHMARK(BM_RepaintWithFwhmMarks)
    ->ArgsProduct({{0, 20}, {1, 0}})
    ->ArgNames({"marks", "lines"})
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
