// A history run with its charts over an hour of a driven clock: the time-series window on the
// (offscreen) screen, eight channels of 2048 pixels, eight functions (two each of integral,
// expression, peak and view spectrum of timeseriesruns.h, function f on channel f, a row saved at
// every scan with its copy in the backup), every channel scanned 20 times a second of the clock
// with a little noise, channel 0 saturated inside its function's band and the saturation shown in
// the charts, the window's frames let run every 50 ms of the clock. Prints the resident memory
// and the heap in use every five minutes of the clock, and how much the resident memory grew over
// the last half of the run.
//
// Usage: history_soak [minutes = 60] [scans a second per channel = 20]
#include "benchapplication.h"
#include "timeseriesruns.h"
#include "core/device/outputs.h"
#include "history/THisdrawForm.h"
#include "history/expressioncompiler.h"
#include "history/timeseriesoutput.h"
#include "history/timeseriesscan.h"
#include "history/timeseriesstart.h"
#include "mainwindow/window/mainmenu.h"
#include "platform/chart/chart.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"
#include "state/wavelength.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <malloc.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

constexpr int kChannels = 8;
constexpr int kPixels = 2048;

QDateTime &clockNow()
{
    static QDateTime now(QDate(2026, 3, 9), QTime(14, 0, 0));
    return now;
}

QDateTime drivenNow()
{
    return clockNow();
}

double residentMiB()
{
    long pages = 0, resident = 0;
    if (FILE *f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double heapMiB()
{
    return double(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

// Channel ch at 300 + 0.3 p nm: a line on a slope, in absorbance against a flat reference.
void setUpChannels()
{
    core::Global &g = core::global;
    g = core::Global{};
    mainwindow::InitMainUi();
    g.NrOfChannels = kChannels;
    for (int ch = 0; ch < kChannels; ++ch)
        g.ChannelActive[ch] = 1;
    core::AllocateSpectrumArrays();
    for (int ch = 0; ch < kChannels; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        g.DeviceConfigs[c].NrPixels = kPixels;
        g.MeasConfigs[c].IntegrationTime = 10;
        g.WavelengthCoefs[c] = {300, 0.3, 0, 0, 0};
        for (int p = 0; p < kPixels; ++p) {
            const auto q = static_cast<std::size_t>(p);
            g.WavelengthData[c][q] = 300 + 0.3 * p;
            g.ScopeData[c][q] = 2000 + p * 0.5 + 9000 * std::exp(-std::pow((p - 500 - 20 * ch) / 40.0, 2));
            g.DarkData[c][q] = 1000;
            g.ReferenceData[c][q] = 14000;
        }
    }
    // Channel 0 saturated inside F1's band, shown in the charts.
    g.SaturationSetting = 1;
    g.SatShowInGraph = true;
    std::fill(g.SaturatedPixels[0].begin() + 350, g.SaturatedPixels[0].begin() + 380, 1u);
}

void defineRun(history::THisdrawForm &form, const QString &folder)
{
    core::Global &g = core::global;
    for (int f = 0; f < kChannels; ++f) {
        const auto i = static_cast<std::size_t>(f);
        g.HcfFunctions[i] = bench::RunHistoryFunction(f, static_cast<uint8_t>(f));
        g.TimeSeriesColumn[i] = static_cast<uint8_t>(f + 1);
        g.FunctionUsesChannel[i][i] = true;
        g.TimeSeriesChannels[i] = 1;
    }
    bool ok = true;
    history::CompileHistoryExpression(QStringLiteral("m(456)*2+s2(600)"), 3, ok);
    history::CompileHistoryExpression(QStringLiteral("log10(s5(500)/s6(700))"), 4, ok);
    if (!ok)
        std::abort();
    g.ActiveFunctionCount = kChannels;
    g.HistoryNoDisplay = false;
    g.HistorySave = 1;
    g.HistorySaveEvery = 0;
    g.HistoryCreateBackup = true;
    g.HistoryOutputFile = folder + QStringLiteral("/History.dat");
    history::TimeSeriesOutputFile().create(g.HistoryOutputFile);
    const QDateTime start = kit::Now();
    g.TimeSeriesStartTime = core::TimePart(start);
    g.TimeSeriesStartDate = core::DatePart(start);
    form.ArrangeTimeSeriesCharts();
    form.SetupHistoryCharts();
    form.DescribeTimeSeriesFunction(0);
    history::PrepareRunCharts(form);
    g.TimeSeriesRunning = true;
    form.show();
}

} // namespace

int main(int argc, char **argv)
{
    const int minutes = argc > 1 ? std::atoi(argv[1]) : 60;
    const int rate = argc > 2 ? std::max(std::atoi(argv[2]), 1) : 20;
    bench::EnsureApplication();
    kit::SetNowSource(&drivenNow);
    QTemporaryDir folder;
    setUpChannels();
    auto form = std::make_unique<history::THisdrawForm>();
    defineRun(*form, folder.path());

    core::Global &g = core::global;
    const int stepMs = 1000 / (rate * kChannels);  // one channel's scan per step
    const long steps = long(minutes) * 60 * 1000 / stepMs;
    const long stepsPerFrame = std::max(50 / stepMs, 1);
    const long stepsPerReport = 5L * 60 * 1000 / stepMs;
    std::printf("clock  resident MiB  heap MiB\n");
    std::printf("%3d min %10.1f %9.1f\n", 0, residentMiB(), heapMiB());
    double halfway = 0;
    for (long s = 1; s <= steps; ++s) {
        const auto ch = static_cast<uint8_t>(s % kChannels);
        clockNow() = clockNow().addMSecs(stepMs);
        // A little noise: the values and the texts change with every scan.
        auto &scope = g.ScopeData[ch];
        const double noise = double((s * 7919) % 13) - 6;
        for (int p = 300; p < 700; ++p)
            scope[static_cast<std::size_t>(p)] += noise * 0.01;
        history::ProcessTimeSeriesScan(ch);
        if (s % stepsPerFrame == 0)
            QCoreApplication::processEvents();
        if (s % stepsPerReport == 0) {
            const long minute = s * stepMs / 60000;
            const double resident = residentMiB();
            std::printf("%3ld min %10.1f %9.1f\n", minute, resident, heapMiB());
            std::fflush(stdout);
            if (2 * minute == minutes)
                halfway = resident;
        }
    }
    const double end = residentMiB();
    std::printf("resident memory over the last half: %+.2f MiB\n", end - halfway);
    history::CloseOutputMakingCopyEqual();
    g.TimeSeriesRunning = false;
    form.reset();
    kit::SetNowSource(nullptr);
    return 0;
}
