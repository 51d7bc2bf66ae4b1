// Per-scan work of one channel of 3648 pixels in the scan message handler: taking the scan into
// ScopeData, the corrections (non-linearity, smoothing of half width 5, saved-dark subtraction)
// and the mode values in each of the four modes. One iteration is one scan. A merged cycle: two
// channels of 3648 pixels whose ranges cross, their scope values, the group check and the join.
#include "core/acquisition/corrections.h"
#include "core/acquisition/mergeprocessing.h"
#include "core/acquisition/modecompute.h"
#include "state/global.h"
#include "state/windowmodel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

using core::global;

namespace {

constexpr int kPixels = core::MaxPixels;

// A lamp-like scan of 3648 pixels, as the driver hands it over.
const std::vector<double> &Scan()
{
    static const std::vector<double> scan = [] {
        std::vector<double> s(kPixels);
        for (int p = 0; p < kPixels; ++p)
            s[p] = 1500 + 9000 * std::exp(-std::pow((p - 1800) / 700.0, 2)) + 40 * std::sin(p * 1.3);
        return s;
    }();
    return scan;
}

// One active channel of 3648 pixels with a saved dark and reference and an intensity calibration.
void SetUpChannel()
{
    global = core::Global{};
    core::MainUi().clear();
    global.NrOfChannels = 1;
    core::AllocateSpectrumArrays();
    global.ChannelActive[0] = 1;
    global.DeviceConfigs[0].NrPixels = kPixels;
    global.DeviceConfigs[0].DetectorType = 5;
    global.MeasConfigs[0].StartPixel = 0;
    global.MeasConfigs[0].StopPixel = kPixels - 1;
    global.MeasConfigs[0].IntegrationTime = 10;
    global.DarkSaved[0] = true;
    global.ReferenceSaved[0] = true;
    global.NonLinearityValid[0] = true;
    global.NonLinCoefs[0] = {0.95, 2e-6, -1e-10, 0, 0, 0, 0, 0};
    global.NonLinLowCounts[0] = 500;
    global.NonLinHighCounts[0] = 15000;
    global.SmoothingPixels[0] = 5;
    global.IntensityCalibrated[0] = true;
    global.IntCalIntegrationTime[0] = 20;
    const std::vector<double> &scan = Scan();
    for (int p = 0; p < kPixels; ++p) {
        global.ScopeData[0][p] = scan[p];
        global.DarkData[0][p] = 1450 + (p % 7);
        global.ReferenceData[0][p] = 2 * scan[p];
        global.IntensityCalibration[0][p] = 40.0f + float(p % 100) / 10;
    }
    core::MainUi().setChecked(QStringLiteral("SubtractSavedDark1"), true);
}

void BM_ReceptionCopy(benchmark::State &state)
{
    SetUpChannel();
    const std::vector<double> &scan = Scan();
    for (auto _ : state) {
        std::memcpy(global.ScopeData[0].data(), scan.data(), kPixels * sizeof(double));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReceptionCopy);

void BM_Corrections(benchmark::State &state)
{
    SetUpChannel();
    const std::vector<double> &scan = Scan();
    for (auto _ : state) {
        // Each scan arrives fresh, with its per-scan flags cleared.
        std::memcpy(global.ScopeData[0].data(), scan.data(), kPixels * sizeof(double));
        global.ScanSmoothed[0] = false;
        global.SavedDarkSubtracted[0] = false;
        core::ApplyNonLinearityCorrection(0);
        core::SmoothScope(0);
        core::SubtractSavedDark(0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("includes the reception copy");
}
BENCHMARK(BM_Corrections)->Unit(benchmark::kMicrosecond);

void BM_ModeSpectrum(benchmark::State &state)
{
    SetUpChannel();
    global.MeasMode = static_cast<uint8_t>(state.range(0));
    for (auto _ : state) {
        core::ComputeModeSpectrum(0);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    static const char *const names[] = {"scope", "absorbance", "transmittance", "irradiance"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_ModeSpectrum)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// Channel 0 at 400..764.7 nm and channel 1 at 700..1064.7 nm (0.1 nm per pixel), both in merge
// group 1 in sync mode: one crossing overlap of 647 pixels each.
void SetUpMergedPair()
{
    global = core::Global{};
    core::MainUi().clear();
    global.NrOfChannels = 2;
    core::AllocateSpectrumArrays();
    global.SyncMode = true;
    global.MergeSettings.MergeEnabled = true;
    const std::vector<double> &scan = Scan();
    for (int ch = 0; ch < 2; ++ch) {
        global.ChannelActive[ch] = 1;
        global.MergeSettings.MergeGroup[ch] = 1;
        global.DeviceConfigs[ch].NrPixels = kPixels;
        global.MeasConfigs[ch].StartPixel = 0;
        global.MeasConfigs[ch].StopPixel = kPixels - 1;
        for (int p = 0; p < kPixels; ++p) {
            global.WavelengthData[ch][p] = (ch == 0 ? 400.0 : 700.0) + 0.1 * p;
            global.ScopeData[ch][p] = scan[p] * (ch == 0 ? 1.0 : 0.8);
        }
    }
}

void BM_MergedCycle(benchmark::State &state)
{
    SetUpMergedPair();
    for (auto _ : state) {
        core::ComputeModeSpectrum(0);
        core::ComputeModeSpectrum(1);
        float wavelength = 0;
        benchmark::DoNotOptimize(core::CheckMergeGroup(wavelength, 1));
        core::ComputeMergedSpectrum(1);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel("scope values of both channels, check and join; compare mode:0 for one channel");
}
BENCHMARK(BM_MergedCycle)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
