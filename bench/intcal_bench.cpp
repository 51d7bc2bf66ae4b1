// The factors of an intensity calibration over 3648 pixels from a lamp table of 2499 rows in the
// lamp viewer's grid, beside a plain pass over the same pixels in the same run (the net counts
// summed). The lamp's row hint only moves forward, so the calibration stays linear in pixels plus
// rows (over half the pixels it takes about half the time). Printed at the end: the time as a
// multiple of the plain pass.
#include "allocationcount.h"
#include "benchapplication.h"
#include "irradiance/TLampform.h"
#include "irradiance/intcal.h"
#include "platform/grid.h"
#include "ratioreporter.h"
#include "state/global.h"
#include "state/kit/numtext.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

constexpr int kPixels = 3648;
constexpr int kLampRows = irradiance::LampTableRows - 1;

// One TCD1304 channel over 200 .. 1111.75 nm and a lamp table from 150 to 1398.5 nm in steps of
// 0.5 nm, as the lamp file puts it into the grid.
void prepare()
{
    static std::unique_ptr<irradiance::TLampform> lamp;
    if (lamp)
        return;
    bench::EnsureApplication();
    lamp = std::make_unique<irradiance::TLampform>();
    platform::Grid &grid = *lamp->StringGrid1;
    grid.setCell(0, 0, QStringLiteral("Wavelength [nm]"));
    for (int row = 1; row <= kLampRows; ++row) {
        grid.setCell(0, row, kit::FloatToStrF(150 + 0.5 * (row - 1), kit::FloatFormat::Fixed, 8, 2));
        grid.setCell(1, row, kit::FloatToStrF(1 + 0.001 * row, kit::FloatFormat::Fixed, 15, 5));
    }
    core::Global &g = core::global;
    g.NrOfChannels = 1;
    core::AllocateSpectrumArrays();
    g.DeviceConfigs[0].NrPixels = kPixels;
    for (int p = 0; p < kPixels; ++p) {
        g.WavelengthData[0][p] = 200 + 0.25 * p;
        g.ReferenceData[0][p] = 10000 + p;
        g.DarkData[0][p] = 1000;
    }
}

// Over the first n pixels: half the pixels take about half the time when the walk is linear.
void BM_ComputeCalibrationFactors(benchmark::State &state)
{
    prepare();
    const auto pixels = static_cast<int>(state.range(0));
    bench::TimeCountingAllocations(state, [pixels] { irradiance::ComputeCalibrationFactors(0, 0, pixels - 1); });
}
BENCHMARK(BM_ComputeCalibrationFactors)->Arg(kPixels / 2)->Arg(kPixels)->Unit(benchmark::kMicrosecond);

void BM_PlainPass(benchmark::State &state)
{
    prepare();
    bench::TimeCountingAllocations(state, [] {
        const core::Global &g = core::global;
        double sum = 0;
        for (int p = 0; p < kPixels; ++p)
            sum += g.ReferenceData[0][p] - g.DarkData[0][p];
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWithRatios(argc, argv, "BM_PlainPass",
                                "CPU time as a multiple of a plain pass over the " + std::to_string(kPixels) +
                                    " pixels:");
}
