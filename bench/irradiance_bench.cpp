// What the irradiance chart does with each scan of its channel: irradiance at 3648 pixels, the
// irradiance graph in the chosen unit, the counts graph and ten radiometric lines (and then also
// the photometric, colour and peak values with the diagram), beside a plain
// pass computing the irradiance formula alone over the same pixels. The counter allocs/iter counts
// heap allocations inside the timed loop.
#include "allocationcount.h"
#include "benchapplication.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/TirrchartF.h"
#include "mainwindow/window/mainmenu.h"
#include "platform/chart/chart.h"
#include "ratioreporter.h"
#include "state/formulas.h"
#include "state/global.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

namespace {

constexpr int kPixels = core::MaxPixels;

// One calibrated channel of 3648 pixels at 200 + 0.25 p nm (200 .. 1112 nm) on the 16-bit ADC,
// a lamp-like spectrum over a dark of 2000 counts.
void SetUpScene()
{
    bench::EnsureApplication();
    core::Global &g = core::global;
    g = core::Global{};
    mainwindow::InitMainUi();
    g.NrOfChannels = 1;
    g.ChannelActive[0] = 1;
    g.ChannelNames[0] = QStringLiteral("Master");
    core::AllocateSpectrumArrays();
    g.HighResAdc = true;
    g.DeviceConfigs[0].NrPixels = kPixels;
    g.MeasConfigs[0].StopPixel = kPixels - 1;
    g.MeasConfigs[0].IntegrationTime = 10;
    g.IntCalIntegrationTime[0] = 20;
    g.FiberDiameter[0] = 3900;
    for (int p = 0; p < kPixels; ++p) {
        const double nm = 200 + 0.25 * p;
        g.WavelengthData[0][p] = nm;
        g.ScopeData[0][p] = 2000 + 40000 * std::exp(-(nm - 600) * (nm - 600) / 20000);
        g.DarkData[0][p] = 2000;
        g.IntensityCalibration[0][p] = static_cast<float>(15 + 0.01 * p);
    }
}

void BM_IrradianceChartScan(benchmark::State &state)
{
    SetUpScene();
    static auto *settings = new irradiance::TirrSettingsForm;
    static auto *chart = new irradiance::TirrchartF;
    settings->cbIrrchartChannel->clear();
    settings->cbIrrchartChannel->addItem(QStringLiteral("Master"));
    irradiance::IrrChartState &s = irradiance::irrChart;
    s.IrrChartUnit = 10;  // the point source's power: the distance and solid angle read once a scan
    chart->edtEmitdistance->setText(QStringLiteral("0.5"));
    chart->edtEmitSteradians->setText(QStringLiteral("6.28"));
    for (int i = 0; i < irradiance::RadioLineCount; ++i)
        s.RadioParams[i] = {static_cast<int16_t>(i), QStringLiteral("line"), QStringLiteral("[-]"), 300.0 + 20 * i,
                            900.0 - 20 * i};
    for (QWidget *w : {static_cast<QWidget *>(chart->ChartWatts), static_cast<QWidget *>(chart->ChartCounts),
                       static_cast<QWidget *>(chart->gbradio)})
        w->setVisible(true);
    bench::TimeCountingAllocations(state, [] { chart->ProcessIrradianceChartScan(0); });
}
BENCHMARK(BM_IrradianceChartScan)->Unit(benchmark::kMicrosecond);

// The whole evaluation: besides the above every photometric, colour and peak label, the
// chromaticity diagram and the sample patch.
void BM_IrradianceChartScanEverything(benchmark::State &state)
{
    SetUpScene();
    static auto *settings = new irradiance::TirrSettingsForm;
    static auto *chart = new irradiance::TirrchartF;
    settings->cbIrrchartChannel->clear();
    settings->cbIrrchartChannel->addItem(QStringLiteral("Master"));
    irradiance::IrrChartState &s = irradiance::irrChart;
    s.IrrChartUnit = 10;
    chart->edtEmitdistance->setText(QStringLiteral("0.5"));
    chart->edtEmitSteradians->setText(QStringLiteral("6.28"));
    chart->edtFromPeak->setText(QStringLiteral("400"));
    chart->edtToPeak->setText(QStringLiteral("800"));
    for (int i = 0; i < irradiance::RadioLineCount; ++i)
        s.RadioParams[i] = {static_cast<int16_t>(i), QStringLiteral("line"), QStringLiteral("[-]"), 300.0 + 20 * i,
                            900.0 - 20 * i};
    for (QWidget *w : {static_cast<QWidget *>(chart->ChartWatts), static_cast<QWidget *>(chart->ChartCounts),
                       static_cast<QWidget *>(chart->gbradio), static_cast<QWidget *>(chart->Chart1),
                       static_cast<QWidget *>(chart->gbcolor), static_cast<QWidget *>(chart->gbPhoto),
                       static_cast<QWidget *>(chart->gbPeak)})
        w->setVisible(true);
    for (QGroupBox *group : {chart->gbcolor, chart->gbPhoto, chart->gbPeak})
        for (QWidget *child : group->findChildren<QWidget *>())
            child->setVisible(true);
    bench::TimeCountingAllocations(state, [] { chart->ProcessIrradianceChartScan(0); });
}
BENCHMARK(BM_IrradianceChartScanEverything)->Unit(benchmark::kMicrosecond);

void BM_PlainPass(benchmark::State &state)
{
    SetUpScene();
    static std::vector<double> e(kPixels);
    bench::TimeCountingAllocations(state, [] {
        const core::Global &g = core::global;
        for (int p = 0; p < kPixels; ++p)
            e[p] = core::IrradiancePoint(g.ScopeData[0][p], g.IntensityCalibration[0][p], g.DarkData[0][p], 2.0);
        benchmark::DoNotOptimize(e.data());
    });
}
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWithRatios(argc, argv, "BM_PlainPass",
                                "CPU time as a multiple of a plain pass computing the irradiance of the " +
                                    std::to_string(kPixels) + " pixels:");
}
