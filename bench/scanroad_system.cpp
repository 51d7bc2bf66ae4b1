// The scan road on the real clock: the real main window, offscreen, with eight virtual
// instruments at their shortest integration time, measures for a fixed time; every scan message
// goes through the window to the end of the per-channel processing and the chart refill. Prints
// the scans the instruments offered, the scans processed, how long a scan waited between its
// message being posted and its processing, and how often the chart was repainted.
//
// Usage: scanroad_system [seconds = 5] [detector type = 3]
#include "core/acquisition/scanready.h"
#include "core/acquisition/startstop.h"
#include "core/device/detectorlimits.h"
#include "mainwindow/mainblock.h"
#include "mainwindow/mainchart.h"
#include "mainwindow/mainmenu.h"
#include "platform/chart/chart.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "platform/winmsg.h"
#include "scripted_dialogs.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/numtext.h"
#include "state/windowmodel.h"
#include "temp_workdir.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace virt = platform::virt;
using core::global;

namespace {

constexpr int kChannels = 8;

// Notes when each channel's scan message is dispatched to the main window.
class DispatchWatch : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        if (const auto *m = platform::AsWindowMessage(e); m && m->message == platform::WM_SCANREADY)
            for (int ch = 0; ch < kChannels; ++ch)
                if (global.DeviceHandles[ch] == m->lParam)
                    dispatched[ch] = clock.nsecsElapsed();
        return QObject::eventFilter(watched, e);
    }
    QElapsedTimer clock;
    std::array<qint64, kChannels> dispatched{};
};

double median(std::vector<double> values)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * (values.size() - 1))];
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    const int detectorType = argc > 2 ? std::atoi(argv[2]) : 3;

    testsupport::TempWorkDir dir;  // settings files of the devices land here
    testsupport::ScriptedDialogs dialogs;
    dialogs.acceptMessages(true);

    for (int i = 1; i <= kChannels; ++i) {
        virt::InstrumentSpec instrument;
        instrument.serial = QStringLiteral("SYS%1").arg(i);
        instrument.name = QStringLiteral("System %1").arg(i);
        instrument.detectorType = static_cast<uint8_t>(detectorType);
        if (detectorType == core::DetectorTCD1304)
            instrument.pixels = 3648;
        virt::AddInstrument(instrument);
    }

    DispatchWatch window;
    window.clock.start();
    app.installEventFilter(&window);
    mainwindow::CreateForms();
    // The user types the detector's shortest time; "to All" applies it to every channel.
    core::MainUi().setText(QStringLiteral("EditIntTime"), kit::FixedText(core::MinIntegrationTime(0), 2));
    core::MainUi().setText(QStringLiteral("editAverage"), QStringLiteral("1"));
    core::MainUi().setChecked(QStringLiteral("chkAll"), true);
    platform::Chart &chart = *mainwindow::MainChart();
    const int replotsBefore = chart.replotCount();

    // Post-to-processing delay from the driver's time stamp (ms ticks of the tick clock, taken
    // when the scan's message is posted); dispatch-to-processing from the window.
    std::vector<double> postDelays;
    std::vector<double> dispatchDelays;
    postDelays.reserve(200000);
    dispatchDelays.reserve(200000);
    bool counting = true;
    core::hooks.ChannelScanProcessing = [&](uint8_t ch) {
        if (!counting)
            return;
        postDelays.push_back(double(platform::GetTickCount()) - double(global.ScanTimestamp[ch]) / 100.0);
        dispatchDelays.push_back(double(window.clock.nsecsElapsed() - window.dispatched[ch]) / 1e6);
    };

    uint64_t offeredBefore = 0;
    for (const QString &serial : virt::Instruments())
        offeredBefore += virt::ScansTaken(serial);

    core::StartStopbuttonClick(true);
    QTimer::singleShot(static_cast<int>(seconds * 1000), &app, [&] {
        counting = false;
        core::StartStopbuttonClick(true);
        app.quit();
    });
    app.exec();

    uint64_t offered = 0;
    for (const QString &serial : virt::Instruments())
        offered += virt::ScansTaken(serial);
    offered -= offeredBefore;
    const std::size_t processed = postDelays.size();

    std::printf("scan road, %d channels of detector type %d at %.2f ms, %.1f s on the real clock\n",
                global.NrOfChannels, detectorType, double(global.MeasConfigs[0].IntegrationTime), seconds);
    std::printf("scans offered:   %llu\n", static_cast<unsigned long long>(offered));
    std::printf("scans processed: %zu (%.2f %%)\n", processed, offered ? 100.0 * double(processed) / double(offered) : 0.0);
    std::printf("post to processing:     median %.2f ms, 99th percentile %.2f ms (1 ms resolution)\n",
                median(postDelays), percentile(postDelays, 0.99));
    std::printf("dispatch to processing: median %.3f ms, 99th percentile %.3f ms\n", median(dispatchDelays),
                percentile(dispatchDelays, 0.99));
    std::printf("chart repaints:  %d (%.1f per second)\n", chart.replotCount() - replotsBefore,
                double(chart.replotCount() - replotsBefore) / seconds);
    mainwindow::FreeForms();
    virt::Reset();
    return 0;
}
