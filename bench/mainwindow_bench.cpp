// The main chart under the scan road's load: eight live channels of 3648 pixels. A refill puts the
// shared spectra into the eight series; a frame is the repaint that follows the refills of a frame
// of the display: the series' layers alone, or (for comparison) the whole chart.
#include "mainwindow/mainchart.h"
#include "platform/chart/chart.h"
#include "state/global.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cmath>

namespace {

void EnsureApplication()
{
    static int argc = 1;
    static char name[] = "mainwindow_bench";
    static char *argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(argc, argv);
}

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
    bool ready = (EnsureApplication(), true);  // the application before the chart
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

} // namespace

BENCHMARK_MAIN();
