// Store to RAM: a block of 10000 scans of 3648 pixels recorded by a virtual TCD1304 instrument
// and shown in the store-to-RAM window, beside a plain pass over one pixel's values of the block
// in the same run. One iteration is the window's handling of the block's message (spectrum, trace
// and surface filled, the view made whole), or one step of a scroll bar. Printed at the end: each
// as a multiple of the plain pass. The thinning keeps both at one cost whatever the block's size.
#include "benchapplication.h"
#include "core/acquisition/scanready.h"
#include "core/device/detection.h"
#include "core/device/runstate.h"
#include "core/device/windowconfig.h"
#include "mainwindow/window/mainmenu.h"
#include "modes/TStoreToRamF.h"
#include "platform/chart/chartsurface.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "platform/winmsg.h"
#include "ratioreporter.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/windowmodel.h"
#include "temp_workdir.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

using core::global;

namespace {

constexpr int kScans = 10000;
namespace virt = platform::virt;

// The main window as the driver's messages see it.
class ScanWindow : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (const auto *m = platform::AsWindowMessage(e)) {
            if (m->message == platform::WM_SCANREADY)
                core::OnScanReady(m->wParam, m->lParam);
            return true;
        }
        return QObject::event(e);
    }
};

// One block recorded once for every benchmark.
struct Scene {
    testsupport::TempWorkDir dir;
    platform::DrivenClock clock;
    ScanWindow window;
    std::unique_ptr<modes::TStoreToRamF> form;

    Scene()
    {
        virt::Reset();
        global = core::Global{};
        core::hooks = core::Hooks{};
        core::MainUi().clear();
        mainwindow::InitMainUi();
        virt::AddInstrument(virt::Tcd1304Instrument(QStringLiteral("BENCHRAM"), QStringLiteral("Bench")));
        core::SetMainWindowHandle(&window);
        core::DetectSpectrometers(nullptr);
        core::ResetMeasurementState();
        core::AllocateSpectrumArrays();
        core::ConfigureMainWindow(true);
        form = std::make_unique<modes::TStoreToRamF>();
        form->resize(1180, 860);
        form->show();
        form->NrofRamscans->setText(QString::number(kScans));
        form->EdtIntTime->setText(QStringLiteral("1"));
        form->StartButton1->click();
        for (int waited = 0; global.StoreToRamCount < kScans && waited < 4 * kScans; waited += 100)
            platform::Delay(100);
        platform::Delay(1);
    }
};

Scene &TheScene()
{
    bench::EnsureApplication();
    static Scene *scene = new Scene;  // kept to the end: the block is big and made once
    return *scene;
}

void BM_PlainPassOverOnePixel(benchmark::State &state)
{
    TheScene();
    int pixel = 0;
    for (auto _ : state) {
        double sum = 0;
        for (int s = 0; s < kScans; ++s)
            sum += global.StoreToRamScans[s][static_cast<std::size_t>(pixel)];
        benchmark::DoNotOptimize(sum);
        pixel = (pixel + 97) % 3648;
    }
    state.counters["scans"] = global.StoreToRamCount;
}
BENCHMARK(BM_PlainPassOverOnePixel)->Unit(benchmark::kMicrosecond);

void BM_BlockMessage(benchmark::State &state)
{
    Scene &scene = TheScene();
    for (auto _ : state)
        scene.form->OnStoreToRam();
    state.counters["surface"] = scene.form->Series1->count();
    state.counters["trace"] = static_cast<double>(scene.form->view().trace().curve.x.size());
}
BENCHMARK(BM_BlockMessage)->Unit(benchmark::kMicrosecond);

void BM_ScanBarStep(benchmark::State &state)
{
    Scene &scene = TheScene();
    scene.form->OnStoreToRam();
    int scan = 0;
    for (auto _ : state) {
        scan = (scan + 7919) % kScans;
        scene.form->ScrollBar1Scroll(modes::ScrollCode::Position, scan);
    }
}
BENCHMARK(BM_ScanBarStep)->Unit(benchmark::kMicrosecond);

void BM_PixelBarStep(benchmark::State &state)
{
    Scene &scene = TheScene();
    scene.form->OnStoreToRam();
    int pixel = 0;
    for (auto _ : state) {
        pixel = (pixel + 97) % 3648;
        scene.form->ScrollBar2Scroll(modes::ScrollCode::Position, pixel);
    }
}
BENCHMARK(BM_PixelBarStep)->Unit(benchmark::kMicrosecond);

// A picture of the surface with both overlays, as a repaint draws it.
void BM_SurfaceRepaint(benchmark::State &state)
{
    Scene &scene = TheScene();
    scene.form->OnStoreToRam();
    scene.form->In3D1->setChecked(true);
    scene.form->In3D2->setChecked(true);
    scene.form->In3D1Click();
    for (auto _ : state)
        benchmark::DoNotOptimize(scene.form->Chart_3D->toImage(800, 500));
}
BENCHMARK(BM_SurfaceRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    return bench::RunWithRatios(argc, argv, "BM_PlainPassOverOnePixel",
                                "CPU time as a multiple of a plain pass over one pixel of " +
                                    std::to_string(kScans) + " scans:");
}
