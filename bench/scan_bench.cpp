// Per-scan work of one channel of 3648 pixels, beside a plain pass over the same rows in the same
// run: a copy of the scan and one multiply-add per pixel. Printed at the end: each step's time as
// a multiple of the plain pass, and the allocations the whole scan handler makes per scan.
//
// A LIBS shot and the fibre switch's drift correction of a sample scan, on the same channel.
//
// The whole handler is the scan-ready message of a virtual instrument taken by the program's own
// handler: reception, corrections (smoothing of half width 5, saved dark), absorbance, the chart
// series refill and the re-arm of the device; again in irradiance mode with the automatic
// integration time and the interpolated dark. A merged cycle: two channels of 3648 pixels whose
// ranges cross, their scope values, the group check and the join.
#include "benchapplication.h"
#include "core/acquisition/corrections.h"
#include "core/acquisition/mergeprocessing.h"
#include "core/acquisition/modecompute.h"
#include "core/acquisition/scanready.h"
#include "core/acquisition/startstop.h"
#include "core/device/detection.h"
#include "core/device/runstate.h"
#include "core/device/windowconfig.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/window/mainmenu.h"
#include "modes/TFOSChartF.h"
#include "modes/TFOSSettingsF.h"
#include "modes/fosscan.h"
#include "modes/libsscan.h"
#include "platform/chart/chart.h"
#include "platform/frameclock.h"
#include "platform/kr4107/kr4107.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/radiogroup.h"
#include "ratioreporter.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/uinames.h"
#include "state/windowmodel.h"
#include "temp_workdir.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

// Every allocation is counted by the thread that makes it, so that a benchmark can tell how many
// its step makes on the window thread (the virtual instruments' own thread makes their scans).
// The C library's allocator is wrapped, so Qt's allocations count as well as the C++ ones.
namespace {
thread_local uint64_t t_allocations = 0;
}

extern "C" {
void *__libc_malloc(std::size_t);
void *__libc_calloc(std::size_t, std::size_t);
void *__libc_realloc(void *, std::size_t);

void *malloc(std::size_t size)
{
    ++t_allocations;
    return __libc_malloc(size);
}
void *calloc(std::size_t count, std::size_t size)
{
    ++t_allocations;
    return __libc_calloc(count, size);
}
void *realloc(void *p, std::size_t size)
{
    ++t_allocations;
    return __libc_realloc(p, size);
}
}

using core::global;

namespace {

constexpr int kPixels = core::MaxPixels;
namespace virt = platform::virt;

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
    bench::EnsureApplication();
    global = core::Global{};
    core::MainUi().clear();
    mainwindow::InitMainUi();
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
    core::MainUi().setChecked(ui::SubtractSavedDark1, true);
}

// The yardstick: the scan copied into the scope row and one multiply-add per pixel into the
// display row.
void BM_PlainPass(benchmark::State &state)
{
    SetUpChannel();
    const std::vector<double> &scan = Scan();
    double *scope = global.ScopeData[0].data();
    const double *dark = global.DarkData[0].data();
    double *out = global.DisplayData[0].data();
    for (auto _ : state) {
        std::memcpy(scope, scan.data(), kPixels * sizeof(double));
        for (int p = 0; p < kPixels; ++p)
            out[p] = scope[p] * 0.25 + dark[p];
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMicrosecond);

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
    state.SetLabel("non-linearity, smoothing 5, dark; with the copy");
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
    static const char *const names[] = {"scope", "absorbance", "transmittance", "irradiance"};
    state.SetLabel(names[state.range(0)]);
}
BENCHMARK(BM_ModeSpectrum)->ArgName("mode")->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

// The program's scan handler on one TCD1304 virtual instrument, as the main window takes the
// scan-ready message: absorbance with smoothing 5 and the saved dark subtracted, the main chart's
// series refilled. The device's next scan, armed at the end, is taken back outside the timing.
// autoAdjust: irradiance instead, with the integration time adjusted and the dark interpolated
// from the two darks stored in the device.
void RunWholeScanHandler(benchmark::State &state, bool autoAdjust)
{
    bench::EnsureApplication();
    testsupport::TempWorkDir dir;
    virt::Reset();
    global = core::Global{};
    core::hooks = core::Hooks{};
    core::MainUi().clear();
    mainwindow::InitMainUi();
    virt::AddInstrument(virt::Tcd1304Instrument(QStringLiteral("BENCH1"), QStringLiteral("Bench")));
    QObject window;
    core::SetMainWindowHandle(&window);
    core::DetectSpectrometers(nullptr);
    core::ResetMeasurementState();
    core::AllocateSpectrumArrays();
    core::ConfigureMainWindow(true);

    platform::Chart chart;
    chart.resize(1200, 700);
    mainwindow::CreateMainChartSeries(chart);
    mainwindow::SetMainChart(&chart);
    mainwindow::ConfigureChart(false);
    core::HookRegistration hooks;
    hooks.install(&core::Hooks::RefillChannelSeries, [](uint8_t ch) { mainwindow::RefillChannelSeries(ch); });
    hooks.install(&core::Hooks::RepaintChart, [&chart] { chart.requestReplot(); });

    core::MeasConfig &m = global.MeasConfigs[0];
    m.IntegrationTime = 10;
    m.NrOfAverages = 1;
    global.SmoothingPixels[0] = 5;
    global.MeasMode = core::ModeAbsorbance;
    for (int p = 0; p < kPixels; ++p) {
        global.DarkData[0][p] = 1900;
        global.ReferenceData[0][p] = 60000;
    }
    global.DarkSaved[0] = true;
    global.ReferenceSaved[0] = true;
    core::MainUi().setChecked(ui::SubtractSavedDark1, true);
    if (autoAdjust) {
        global.MeasMode = core::ModeIrradiance;
        core::MainUi().setVisible(ui::Form1, true);
        global.IntensityCalibrated[0] = true;
        global.IntCalIntegrationTime[0] = 10;
        core::DeviceConfig &c = global.DeviceConfigs[0];
        for (int p = 0; p < kPixels; ++p) {
            global.IntensityCalibration[0][p] = 40.0f + float(p % 100) / 10;
            c.ReflCalFactors[p] = 470;
            c.SpectrumCorrection[p] = 520;
        }
        c.ReflCalFactors[4000] = 0.01f;
        c.ReflCalFactors[4001] = 500;
        global.AAIApplyAutoAdjust = true;
        global.AutoAdjustDarkValid = true;
        global.AAIMinLimit = 5;
        global.AAIMaxLimit = 95;
    }
    core::StartStopbuttonClick(false);  // measuring: the handler takes scans

    // One scan the device has finished, read anew by every call.
    const int32_t handle = global.DeviceHandles[0];
    auto takeBack = [handle] {
        platform::QVX_StopMeasure(handle);
        QCoreApplication::processEvents();
    };
    platform::QVX_PrepareMeasure(handle, m);
    platform::QVX_Measure(handle, &window, 1);
    while (virt::ScansTaken(QStringLiteral("BENCH1")) == 0)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    takeBack();

    // A scan's own allocations, and those of the display frames that fall due by its end (the
    // events pending after the handler run with it: a repaint of the chart and status bars).
    uint64_t allocations = 0;
    uint64_t scans = 0;
    uint64_t frameAllocations = 0;
    uint64_t framedScans = 0;
    for (auto _ : state) {
        global.MeasurementPending[0] = true;
        const uint64_t before = t_allocations;
        const int frames = platform::FrameClock::instance().frames();
        core::OnScanReady(0, handle);
        QCoreApplication::processEvents();
        if (platform::FrameClock::instance().frames() == frames) {
            allocations += t_allocations - before;
        } else {
            frameAllocations += t_allocations - before;
            ++framedScans;
        }
        ++scans;
        if (scans % 64 == 0) {
            state.PauseTiming();
            takeBack();
            state.ResumeTiming();
        }
    }
    takeBack();
    state.counters["allocs_per_scan"] = scans > framedScans ? double(allocations) / double(scans - framedScans) : 0;
    state.counters["allocs_per_frame"] = framedScans ? double(frameAllocations) / double(framedScans) : 0;
    state.SetLabel(autoAdjust ? "reception to refill, irradiance, auto-adjusted time, interpolated dark"
                              : "reception to refill, absorbance, smoothing 5, dark");
    core::StartStopbuttonClick(false);
    mainwindow::SetMainChart(nullptr);
    core::SetMainWindowHandle(nullptr);
    virt::Reset();
}

void BM_WholeScanHandler(benchmark::State &state)
{
    RunWholeScanHandler(state, false);
}
BENCHMARK(BM_WholeScanHandler)->Unit(benchmark::kMicrosecond);

void BM_WholeScanHandlerAutoAdjust(benchmark::State &state)
{
    RunWholeScanHandler(state, true);
}
BENCHMARK(BM_WholeScanHandlerAutoAdjust)->Unit(benchmark::kMicrosecond);

// A LIBS shot on one channel of 3648 pixels, smoothing 5 and the saved dark: averaged into a
// measurement of 10 shots (the tenth divides), graph output off: nothing refilled.
void BM_LibsShot(benchmark::State &state)
{
    SetUpChannel();
    core::HookRegistration hooks;
    uint64_t refills = 0;
    hooks.install(&core::Hooks::RefillChannelSeries, [&refills](uint8_t) { ++refills; });
    core::Global::TLibsSettings &libs = global.LibsSettings;
    libs.NrOfMeasurements = -1;
    libs.NrOfAverages = 10;
    libs.DisableGraph = true;
    core::MainUi().setText(ui::EditWav, QStringLiteral("500"));
    const std::vector<double> &scan = Scan();
    for (auto _ : state) {
        std::memcpy(global.ScopeData[0].data(), scan.data(), kPixels * sizeof(double));
        global.ScanSmoothed[0] = false;
        global.SavedDarkSubtracted[0] = false;
        modes::ProcessLibsScan(0);
        benchmark::ClobberMemory();
    }
    state.counters["refills"] = double(refills);
    state.SetLabel("averaging of 10 shots, smoothing 5, dark, graph off; with the copy");
}
BENCHMARK(BM_LibsShot)->Unit(benchmark::kMicrosecond);

// The fibre-switch step of a sample scan of 3648 pixels: the side chosen by hand, the scan
// corrected for the drift of the source.
void BM_FosSampleScan(benchmark::State &state)
{
    SetUpChannel();
    modes::TFOSChartF chart;
    modes::TFOSSettingsF settings;
    chart.rdgFOSChannel->setItemIndex(0);
    chart.ShowSampleSide();
    chart.show();
    core::MainUi().setChecked(ui::byTrevaloINLINEUVVIS1, true);
    global.DisplayStartPixel[0] = 0;
    global.DisplayStopPixel[0] = kPixels - 1;
    global.FosDarkSaved = global.FosReferenceSaved = global.FosSwitchPending = true;
    global.FosScanCount = 2;
    const std::vector<double> &scan = Scan();
    for (int p = 0; p < kPixels; ++p) {
        global.FosDarkData[0][p] = 1400;
        global.FosReferenceData[0][p] = 2 * scan[p];
        global.FosSwitchReference[0][p] = 1.9 * scan[p];
    }
    uint64_t corrected = 0;
    for (auto _ : state) {
        std::memcpy(global.ScopeData[0].data(), scan.data(), kPixels * sizeof(double));
        modes::ProcessFosScan();
        corrected += global.ScopeData[0][1800] != scan[1800];
        benchmark::ClobberMemory();
    }
    state.counters["corrected"] = benchmark::Counter(double(corrected), benchmark::Counter::kAvgIterations);
    state.SetLabel("drift correction of a sample scan; with the copy");
}
BENCHMARK(BM_FosSampleScan)->Unit(benchmark::kMicrosecond);

// Channel 0 at 400..764.7 nm and channel 1 at 700..1064.7 nm (0.1 nm per pixel), both in merge
// group 1 in sync mode: one crossing overlap of 647 pixels each.
void SetUpMergedPair()
{
    bench::EnsureApplication();
    global = core::Global{};
    core::MainUi().clear();
    mainwindow::InitMainUi();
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

int main(int argc, char **argv)
{
    return bench::RunWithRatios(argc, argv, "BM_PlainPass",
                                "CPU time as a multiple of the plain pass (copy and multiply-add over the same " +
                                    std::to_string(kPixels) + " pixels):");
}
