// What the L*a*b* chart computes for each scan of its channel: the transmittance at 81
// wavelengths of a 3648-pixel row, its colour, and the a*b* plane's fill, axes and dots, beside a
// plain pass summing the same row once. The counter allocs/iter counts heap allocations inside
// the timed loop.
#include "allocationcount.h"
#include "benchapplication.h"
#include "colour/labchart.h"
#include "colour/labplane.h"
#include "mainwindow/window/mainmenu.h"
#include "ratioreporter.h"
#include "state/global.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

constexpr int kPixels = core::MaxPixels;

// One channel of 3648 pixels at 200 + 0.25 p nm (200 .. 1112 nm): a reddish sample against a
// flat reference.
void SetUpScene()
{
    bench::EnsureApplication();
    core::Global &g = core::global;
    g = core::Global{};
    mainwindow::InitMainUi();
    g.NrOfChannels = 1;
    g.ChannelActive[0] = 1;
    core::AllocateSpectrumArrays();
    g.DeviceConfigs[0].NrPixels = kPixels;
    g.MeasConfigs[0].StopPixel = kPixels - 1;
    for (int p = 0; p < kPixels; ++p) {
        const double nm = 200 + 0.25 * p;
        g.WavelengthData[0][p] = nm;
        g.ScopeData[0][p] = 1000 + 12000 / (1 + std::exp((600 - nm) / 20));
        g.DarkData[0][p] = 1000;
        g.ReferenceData[0][p] = 14000;
    }
}

template <typename Body>
void Timed(benchmark::State &state, Body body)
{
    SetUpScene();
    bench::TimeCountingAllocations(state, body);
}

void BM_ColourAndPlane(benchmark::State &state)
{
    colour::LabPlane plane;
    plane.Clear();
    double a = 0;
    double b = 0;
    Timed(state, [&] {
        const colour::LabColour c = colour::ComputeColorFromSpectrum(0, 5, 0);
        plane.Draw(a, b, c.a, c.b);
        a = c.a;
        b = c.b;
        benchmark::DoNotOptimize(c);
    });
}
BENCHMARK(BM_ColourAndPlane)->Unit(benchmark::kMicrosecond);

void BM_PlainPass(benchmark::State &state)
{
    Timed(state, [] {
        const std::vector<double> &row = core::global.ScopeData[0];
        double sum = 0;
        for (int p = 0; p < kPixels; ++p)
            sum += row[p];
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWithRatios(argc, argv, "BM_PlainPass",
                                "CPU time as a multiple of a plain pass summing the " + std::to_string(kPixels) +
                                    " pixels of the row:");
}
