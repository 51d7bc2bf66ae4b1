// One update of the FWHM window for a scan of 3648 pixels with 60 peaks asked, beside a plain
// pass over the same scan in the same run: a search for its highest pixel. Printed at the end:
// each step's time as a multiple of the plain pass.
//
// The scan holds 80 lines on a continuum with noise. The update is measured with the scan as the
// grid shows it already (no cell changes) and with a new scan each time (every cell changes);
// "with repaint" lets the event loop paint the shown window after each update. A processed scan
// itself only asks for the update at the display's next frame.
#include "benchapplication.h"
#include "mainwindow/tools/TFWHMForm.h"
#include "mainwindow/window/mainmenu.h"
#include "platform/grid.h"
#include "platform/peaks.h"
#include "ratioreporter.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QComboBox>
#include <QLineEdit>
#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

using core::global;

namespace {

constexpr int kPixels = core::MaxPixels;

// Two scans of the same lamp with different noise.
const std::vector<double> &Scan(int which)
{
    static const std::array<std::vector<double>, 2> scans = [] {
        std::array<std::vector<double>, 2> s;
        for (int k = 0; k < 2; ++k) {
            s[k].resize(kPixels);
            for (int p = 0; p < kPixels; ++p) {
                double v = 3000 * std::exp(-std::pow((p - 1800) / 900.0, 2)) + 25 * std::sin(p * (1.3 + k));
                for (int line = 0; line < 80; ++line) {
                    const double d = (p - (20.3 + 45.1 * line)) / 1.6;
                    if (std::abs(d) < 8)
                        v += (4000 + 601 * (line % 37)) * std::exp(-0.5 * d * d);
                }
                s[k][p] = v;
            }
        }
        return s;
    }();
    return scans[static_cast<std::size_t>(which)];
}

// One active TCD1304 channel of 3648 pixels holding the first scan.
void SetUpChannel()
{
    bench::EnsureApplication();
    global = core::Global{};
    core::MainUi().clear();
    mainwindow::InitMainUi();
    global.NrOfChannels = 1;
    core::AllocateSpectrumArrays();
    global.ChannelActive[0] = 1;
    global.ChannelNames[0] = QStringLiteral("Bench");
    global.DeviceConfigs[0].NrPixels = kPixels;
    global.DeviceConfigs[0].DetectorType = 5;
    global.MeasConfigs[0].StopPixel = kPixels - 1;
    global.WavelengthCoefs[0] = {195.0, 0.26, -8e-6, 0, 0};
    global.MaxCounts = 65536;
    global.ScopeData[0] = Scan(0);
    core::MainUi().setChecked(ui::SubtractSavedDark1, true);
}

// The yardstick: the highest pixel of the scan.
void BM_PlainMaxSearch(benchmark::State &state)
{
    SetUpChannel();
    const double *scope = global.ScopeData[0].data();
    for (auto _ : state) {
        int best = 0;
        double top = scope[0];
        for (int p = 1; p < kPixels; ++p) {
            if (scope[p] > top) {
                top = scope[p];
                best = p;
            }
        }
        benchmark::DoNotOptimize(best);
    }
}
BENCHMARK(BM_PlainMaxSearch)->Unit(benchmark::kMicrosecond);

// The peak functions alone, on the scan as 4-byte floats.
void BM_PeakFunctions(benchmark::State &state)
{
    SetUpChannel();
    platform::PeakSpectrum spectrum{};
    for (int p = 0; p < kPixels; ++p)
        spectrum[static_cast<std::size_t>(p)] = static_cast<float>(global.ScopeData[0][static_cast<std::size_t>(p)]);
    platform::PeakTable peaks;
    for (auto _ : state) {
        platform::findpeaks(60, global.MaxCounts, spectrum, peaks);
        platform::splinepeaks(60, spectrum, peaks);
        benchmark::ClobberMemory();
    }
    state.SetLabel("findpeaks and splinepeaks, 60 of 80 lines");
}
BENCHMARK(BM_PeakFunctions)->Unit(benchmark::kMicrosecond);

// UpdateFwhmTable as the scan processing calls it. changing: a new scan every time.
void BM_UpdateFwhmTable(benchmark::State &state)
{
    SetUpChannel();
    const bool changing = state.range(0) != 0;
    const bool repaint = state.range(1) != 0;
    mainwindow::TFWHMForm form;
    form.Edit1->setText(QStringLiteral("60"));
    if (repaint) {
        form.show();
    } else {
        form.ComboBox1->addItem(global.ChannelNames[0]);
        form.ComboBox1->setCurrentIndex(0);
    }
    form.UpdateFwhmTable();
    QCoreApplication::processEvents();
    int which = 0;
    for (auto _ : state) {
        if (changing) {
            which ^= 1;
            global.ScopeData[0] = Scan(which);
        }
        form.UpdateFwhmTable();
        if (repaint)
            QCoreApplication::processEvents();
    }
    if (form.AdvStringGrid1->cell(0, 59).isEmpty())
        state.SkipWithError("fewer than 60 peaks found");
    state.SetLabel(std::string(changing ? "new scan each time" : "same scan") + (repaint ? ", with repaint" : ""));
}
BENCHMARK(BM_UpdateFwhmTable)->ArgNames({"changing", "repaint"})->Args({0, 0})->Args({1, 0})->Args({1, 1})
    ->Unit(benchmark::kMicrosecond);

// What each processed scan costs while the window is shown: the count checked and the table
// asked for at the display's next frame (which then makes it once, as above).
void BM_ScanWhileShown(benchmark::State &state)
{
    SetUpChannel();
    mainwindow::TFWHMForm form;
    form.Edit1->setText(QStringLiteral("60"));
    for (auto _ : state)
        core::hooks.UpdateFwhmTable();
    state.SetLabel("per scan; the table is made once per frame");
}
BENCHMARK(BM_ScanWhileShown)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWithRatios(argc, argv, "BM_PlainMaxSearch",
                                "CPU time as a multiple of the plain max search over the same " +
                                    std::to_string(kPixels) + " pixels:");
}
