// What a history run computes for each function on every scan: an expression of eleven
// operations over six channel values (absorbance), an integral over a whole 3648-pixel row and a
// peak search over 500 pixels (in scope and in absorbance), beside a plain pass summing the same
// row once. Also what the oxygen and concentration windows compute per channel and scan: the
// oxygen level over its 50 nm band and the concentration over a 50 nm and a 20 nm band, beside
// plain passes over the same pixels. The counter allocs/iter counts heap allocations inside the
// timed loop. And a repaint of one time-series chart showing a 1824-point view spectrum with 100
// peak markers and saturated stretches, beside the same repaint without marks. And the value of
// one function per history type as a time series computes it on every scan (the script type with
// the loading of its ten-line script file, the substitution of the values it names and its run).
// And one scan of an irradiance run with eight functions (a colour-of-light value, a radiometric
// integral, a radiometric peak and a photometric value, twice each) and of a colour run with
// eight colour parameters, and the value of each kind of irradiance function alone, beside the
// plain pass.
#include "allocationcount.h"
#include "benchapplication.h"
#include "history/expressioncompiler.h"
#include "history/expressionevaluator.h"
#include "history/functionvalue.h"
#include "history/chemometry.h"
#include "history/THisdrawForm.h"
#include "history/integralpeak.h"
#include "history/oxygen.h"
#include "history/timeseriesoutput.h"
#include "history/timeseriesscan.h"
#include "mainwindow/window/mainmenu.h"
#include "platform/chart/chart.h"
#include "ratioreporter.h"
#include "timeseriesruns.h"
#include "state/global.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kPixels = core::MaxPixels;

// One channel of 3648 pixels at 200 + 0.25 p nm: lines on a slope, in absorbance against a flat
// reference. F1 is an integral over the whole row, F2 the expression, F3 a peak search over
// pixels 1000 .. 1500.
void SetUpScene()
{
    bench::EnsureApplication();
    core::Global &g = core::global;
    g = core::Global{};
    static QTemporaryDir settings;  // what the run saves of its settings goes here, not to the working folder
    g.ProgramDir = settings.path() + '/';
    mainwindow::InitMainUi();
    g.NrOfChannels = 1;
    g.ChannelActive[0] = 1;
    core::AllocateSpectrumArrays();
    g.DeviceConfigs[0].NrPixels = kPixels;
    g.MeasConfigs[0].IntegrationTime = 10;
    g.WavelengthCoefs[0] = {200, 0.25, 0, 0, 0};
    for (int p = 0; p < kPixels; ++p) {
        g.WavelengthData[0][p] = 200 + 0.25 * p;
        g.ScopeData[0][p] =
            2000 + p * 0.5 + 9000 * std::exp(-std::pow((p - 1250) / 40.0, 2)) + 300 * std::sin(p * 0.3);
        g.DarkData[0][p] = 1000;
        g.ReferenceData[0][p] = 14000;
    }
    core::Global::HCFrecord &integral = g.HcfFunctions[0];
    integral.FunctionType = 1;
    integral.MeasureMode = core::ModeAbsorbance;
    integral.FromWavelength = 100;
    integral.ToWavelength = 2000;
    integral.MultiplyFactor = 1;
    core::Global::HCFrecord &peak = g.HcfFunctions[2];
    peak.FunctionType = 4;
    peak.MeasureMode = core::ModeAbsorbance;
    peak.FromWavelength = g.WavelengthData[0][1000];
    peak.ToWavelength = g.WavelengthData[0][1499];
    g.CurrentFunctionMode = core::ModeAbsorbance;
    bool ok = true;
    history::CompileHistoryExpression(
        QStringLiteral("log10(m(456)+m(765)/m(321))+0.234*m(345)-sqrt(m(500)*2)+exp(m(600)/10000)"), 2, ok);
    if (!ok || history::Compiled(2).OperationCount != 12)
        std::abort();
}

template <typename Body>
void Timed(benchmark::State &state, Body body)
{
    SetUpScene();
    bench::TimeCountingAllocations(state, body);  // the peak search's rows grow in the first call
}

void BM_Expression(benchmark::State &state)
{
    Timed(state, [] {
        history::EvaluateHistoryExpression(2);
        benchmark::DoNotOptimize(history::ExpressionTemps[11]);
    });
}
BENCHMARK(BM_Expression)->Unit(benchmark::kMicrosecond);

// The argument is the measure mode: 0 scope, 1 absorbance (a logarithm per pixel).
void BM_IntegralOverTheRow(benchmark::State &state)
{
    const auto mode = static_cast<uint8_t>(state.range(0));
    Timed(state, [mode] {
        core::global.HcfFunctions[0].MeasureMode = mode;
        benchmark::DoNotOptimize(history::ComputeHistoryIntegral(0));
    });
}
BENCHMARK(BM_IntegralOverTheRow)->Arg(core::ModeScope)->Arg(core::ModeAbsorbance)->Unit(benchmark::kMicrosecond);

void BM_PeakOver500Pixels(benchmark::State &state)
{
    const auto mode = static_cast<uint8_t>(state.range(0));
    Timed(state, [mode] {
        core::global.HcfFunctions[2].MeasureMode = mode;
        float wavelength = 0;
        float intensity = 0;
        benchmark::DoNotOptimize(history::ComputeHistoryPeak(2, wavelength, intensity));
    });
}
BENCHMARK(BM_PeakOver500Pixels)->Arg(core::ModeScope)->Arg(core::ModeAbsorbance)->Unit(benchmark::kMicrosecond);

void BM_OxygenLevel(benchmark::State &state)
{
    Timed(state, [] {
        core::global.OxPeakWavelength[0] = 600;
        bool saturated = false;
        benchmark::DoNotOptimize(history::CalcOxygenLevel(0, saturated));
    });
}
BENCHMARK(BM_OxygenLevel)->Unit(benchmark::kMicrosecond);

// The argument is the band's width in nm.
void BM_Concentration(benchmark::State &state)
{
    const double width = static_cast<double>(state.range(0));
    Timed(state, [width] {
        core::Global &g = core::global;
        g.ChemPeak[0] = 600;
        g.ChemWidth[0] = width / 2;
        g.ChemCoefs[0] = {0.5, 120, 3, 0};
        bool saturated = false;
        benchmark::DoNotOptimize(history::CalcConcentration(0, saturated));
    });
}
BENCHMARK(BM_Concentration)->Arg(50)->Arg(20)->Unit(benchmark::kMicrosecond);

// A sum over the pixels of a band of the given width in nm around 600 nm.
void BM_PlainPassOverBand(benchmark::State &state)
{
    const int from = static_cast<int>((600 - state.range(0) / 2.0 - 200) / 0.25);
    const int to = static_cast<int>((600 + state.range(0) / 2.0 - 200) / 0.25);
    Timed(state, [from, to] {
        const std::vector<double> &row = core::global.ScopeData[0];
        double sum = 0;
        for (int p = from; p <= to; ++p)
            sum += row[p];
        benchmark::DoNotOptimize(sum);
    });
}
BENCHMARK(BM_PlainPassOverBand)->Arg(50)->Arg(20)->Unit(benchmark::kMicrosecond);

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

// The time-series window with F1 viewing channel 0 between 400 and 856 nm (1824 points) in chart
// 1: its curve in the chart and kept for the marks, pixels 1000 .. 1400 saturated, 100 peaks.
// Without marks: no peaks, saturation not shown.
std::unique_ptr<history::THisdrawForm> ViewSpectrumWindow(bool marks)
{
    SetUpScene();
    core::Global &g = core::global;
    auto form = std::make_unique<history::THisdrawForm>();
    core::Global::HCFrecord &view = g.HcfFunctions[0];
    view = {};
    view.FunctionType = 3;
    view.FromWavelength = 400;
    view.ToWavelength = 856;
    g.TimeSeriesColumn = {1, 0, 0, 0, 0, 0, 0, 0};
    g.ActiveFunctionCount = 1;
    constexpr int points = 1824;
    for (int i = 0; i < points; ++i) {
        form->ViewSpectrumWavelengths[0][i] = 400 + 0.25 * i;
        form->ViewSpectrumValues[0][i] = g.ScopeData[0][800 + i];
    }
    form->ViewSpectrumPointCount[0] = points;
    form->Series[0]->setData(std::span<const double>(form->ViewSpectrumWavelengths[0]).first(points),
                             std::span<const double>(form->ViewSpectrumValues[0]).first(points));
    std::fill(g.SaturatedPixels[0].begin() + 1000, g.SaturatedPixels[0].begin() + 1400, 1u);
    g.SatShowInGraph = marks;
    g.PeakHistoryCount[0] = marks ? 100 : 0;
    for (int i = 0; i < 100; ++i) {
        g.PeakHistoryWavelength[0][i] = float(410 + 4.4 * i);
        g.PeakHistoryIntensity[0][i] = float(3000 + 50 * i);
    }
    platform::Chart &chart = *form->Charts[0];
    chart.setGeometry(0, 0, 1000, 300);
    chart.show();
    chart.bottomAxis().setMinMax(400, 856);
    chart.leftAxis().setMinMax(0, 16000);
    return form;
}

// The argument: 1 with the marks, 0 without.
void BM_ViewSpectrumRepaint(benchmark::State &state)
{
    const std::unique_ptr<history::THisdrawForm> form = ViewSpectrumWindow(state.range(0) == 1);
    platform::Chart &chart = *form->Charts[0];
    bench::TimeCountingAllocations(state, [&chart] { chart.repaintNow(); });
}
BENCHMARK(BM_ViewSpectrumRepaint)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// The scene's functions with F4 the oxygen level of channel 0 and F5 a script of ten lines over
// F1 and F2, in a settings folder of its own.
void SetUpFunctionValueScene()
{
    static QTemporaryDir folder;
    SetUpScene();
    core::Global &g = core::global;
    g.ProgramDir = folder.path() + u'/';
    core::MainUi().setChecked(ui::OxygenEnabled1, true);
    g.OxPeakWavelength[0] = 600;
    g.HcfFunctions[1].FunctionType = 2;
    g.HcfFunctions[1].MeasureMode = core::ModeAbsorbance;
    g.HcfFunctions[3].FunctionType = 5;
    g.HcfFunctions[4].FunctionType = 6;
    kit::WriteTextLines(g.ProgramDir + QStringLiteral("F5_script.txt"),
                        {"Function F5(value)", "\tDim x", "\tx = F1 * 2 + F2", "\tIf x > 100 Then", "\t\tx = x / 2",
                         "\tElse", "\t\tx = x + value", "\tEnd If", "\tF5 = Sqr(Abs(x)) + 1", "End Function"});
}

// The argument is the function: 0 integral, 1 expression, 2 peak, 3 oxygen level, 4 script.
void BM_ComputeFunctionValue(benchmark::State &state)
{
    const int f = static_cast<int>(state.range(0));
    SetUpFunctionValueScene();
    history::FunctionValues values{1.5, 2.5, 0, 0, 0};
    bench::TimeCountingAllocations(state, [f, &values] {
        history::ComputeFunctionValue(f, values);
        benchmark::DoNotOptimize(values[static_cast<std::size_t>(f)]);
    });
}
BENCHMARK(BM_ComputeFunctionValue)->DenseRange(0, 4)->Unit(benchmark::kMicrosecond);

// One scan of a history run with eight functions on channel 0 (two each of integral, expression,
// peak and view spectrum), a row written every scan with its copy in the backup. The argument: 1
// with graphics, 0 without.
void BM_HistoryScan(benchmark::State &state)
{
    static QTemporaryDir folder;
    SetUpScene();
    core::Global &g = core::global;
    auto form = std::make_unique<history::THisdrawForm>();
    const std::array<uint8_t, 8> types{1, 1, 2, 2, 4, 4, 3, 3};
    for (int f = 0; f < 8; ++f) {
        core::Global::HCFrecord &h = g.HcfFunctions[static_cast<std::size_t>(f)];
        h = {};
        h.FunctionType = types[static_cast<std::size_t>(f)];
        h.MeasureMode = core::ModeAbsorbance;
        h.FromWavelength = 400 + 10 * f;
        h.ToWavelength = 500 + 10 * f;
        h.MultiplyFactor = 1;
        h.DisplayTime = 10;
        g.TimeSeriesColumn[static_cast<std::size_t>(f)] = static_cast<uint8_t>(f + 1);
        g.FunctionUsesChannel[0][static_cast<std::size_t>(f)] = true;
        form->DisplaySpan[static_cast<std::size_t>(f)] = 10 / 86400.0;
    }
    bool ok = true;
    for (int n : {3, 4})
        history::CompileHistoryExpression(QStringLiteral("log10(m(456)+m(765)/m(321))+0.234*m(345)"), n, ok);
    g.ActiveFunctionCount = 8;
    g.HistoryNoDisplay = state.range(0) == 0;
    g.HistorySave = 1;
    g.HistorySaveEvery = 0;
    g.HistoryCreateBackup = true;
    g.HistoryOutputFile = folder.path() + QStringLiteral("/History.dat");
    history::TimeSeriesOutputFile().create(g.HistoryOutputFile);
    bench::TimeCountingAllocations(state, [] { history::ProcessTimeSeriesScan(0); });
    history::CloseOutputMakingCopyEqual();
}
BENCHMARK(BM_HistoryScan)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// A run of the kind (1 colour, 2 irradiance) with eight functions on channel 0 of the scene, a row
// written every scan, without graphics; the scene's channel calibrated for irradiance.
void SetUpValueRun(uint8_t kind, const QString &folder)
{
    SetUpScene();
    core::Global &g = core::global;
    g.MeasConfigs[0].StartPixel = 0;
    g.MeasConfigs[0].StopPixel = kPixels - 1;
    g.IntCalIntegrationTime[0] = 10;
    g.FiberDiameter[0] = 400;
    g.CurrentIntTime = 10;
    for (int p = 0; p < kPixels; ++p)
        g.IntensityCalibration[0][p] = 100;
    for (int f = 0; f < 8; ++f) {
        g.TimeSeriesColumn[static_cast<std::size_t>(f)] = static_cast<uint8_t>(f + 1);
        g.FunctionUsesChannel[0][static_cast<std::size_t>(f)] = true;
    }
    g.ActiveFunctionCount = 8;
    if (kind == 1) {
        // L, a, b, dE, X, Y, h, C under D65.
        const std::array<uint8_t, 8> parameters{0, 1, 2, 3, 7, 8, 10, 11};
        for (int f = 0; f < 8; ++f) {
            core::Global::COOTIMErecord &c = g.CooTimeFunctions[static_cast<std::size_t>(f)];
            c.Channel = 0;
            c.Parameter = parameters[static_cast<std::size_t>(f)];
        }
        g.ColorTimeSeriesActive = true;
        g.CooTimeSave = true;
        g.CooTimeNoDisplay = true;
        g.CooTimeCreateBackup = false;
        g.CooTimeOutputFile = folder + QStringLiteral("/CooTime.dat");
        history::TimeSeriesOutputFile().create(g.CooTimeOutputFile);
        return;
    }
    // The colour temperature, an integral over 400 .. 700 nm, the peak wavelength in 500 .. 560 nm
    // and the illuminance.
    for (int f = 0; f < 8; ++f)
        g.IrrTimeFunctions[static_cast<std::size_t>(f)] = bench::RunIrradianceFunction(f, 0);
    g.IrrTimeSeriesActive = true;
    g.IrrTimeSave = true;
    g.IrrTimeNoDisplay = true;
    g.IrrTimeCreateBackup = false;
    g.IrrTimeOutputFile = folder + QStringLiteral("/IrrTime.dat");
    history::TimeSeriesOutputFile().create(g.IrrTimeOutputFile);
}

// The argument: 1 a colour scan, 2 an irradiance scan.
void BM_ValueSeriesScan(benchmark::State &state)
{
    static QTemporaryDir folder;
    SetUpValueRun(static_cast<uint8_t>(state.range(0)), folder.path());
    auto form = std::make_unique<history::THisdrawForm>();
    // The last row long ago: every scan writes its row.
    bench::TimeCountingAllocations(state, [] {
        core::global.LastSaveTime[0] = 0;
        history::ProcessTimeSeriesScan(0);
    });
    history::TimeSeriesOutputFile().close();
}
BENCHMARK(BM_ValueSeriesScan)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

// The colour scan with its eight charts: each function's point, title and sample swatch.
void BM_ColourScanWithCharts(benchmark::State &state)
{
    static QTemporaryDir folder;
    SetUpValueRun(1, folder.path());
    core::global.CooTimeNoDisplay = false;
    auto form = std::make_unique<history::THisdrawForm>();
    form->DisplaySpan.fill(10 / 86400.0);
    bench::TimeCountingAllocations(state, [] {
        core::global.LastSaveTime[0] = 0;
        history::ProcessTimeSeriesScan(0);
    });
    history::TimeSeriesOutputFile().close();
}
BENCHMARK(BM_ColourScanWithCharts)->Unit(benchmark::kMicrosecond);

// One irradiance function's value: the argument is the function of the run above (0 the colour
// temperature, 1 the integral, 2 the peak, 3 the illuminance).
void BM_IrradianceValue(benchmark::State &state)
{
    static QTemporaryDir folder;
    SetUpValueRun(2, folder.path());
    history::TimeSeriesOutputFile().close();
    const int f = static_cast<int>(state.range(0));
    history::FunctionValues values{};
    bench::TimeCountingAllocations(state, [f, &values] {
        history::ComputeFunctionValue(f, values);
        benchmark::DoNotOptimize(values[static_cast<std::size_t>(f)]);
    });
}
BENCHMARK(BM_IrradianceValue)->DenseRange(0, 3)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto &times = reporter.times;
    const auto plain = times.find("BM_PlainPass");
    if (plain != times.end() && plain->second > 0) {
        std::printf("\nCPU time as a multiple of a plain pass summing the %d pixels of the row:\n", kPixels);
        for (const auto &[name, time] : times)
            if (name != plain->first && name.rfind("BM_ViewSpectrumRepaint", 0) != 0)
                std::printf("  %-50s %8.2f x\n", name.c_str(), time / plain->second);
    }
    const auto bare = times.find("BM_ViewSpectrumRepaint/0");
    const auto marked = times.find("BM_ViewSpectrumRepaint/1");
    if (bare != times.end() && marked != times.end() && bare->second > 0)
        std::printf("\nA repaint with 100 peak markers and saturated stretches as a multiple of one without: %.2f x\n",
                    marked->second / bare->second);
    return 0;
}
