#include "core/acquisition/progress.h"

#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCoreApplication>
#include <QPointer>
#include <algorithm>

namespace core {

namespace {


// Gains about 100 percent over expected ms: 0.5 percent (20000 / ms per 200 ms tick) or one
// percent per tick of a hundredth of the time.
constexpr uint32_t kShortestInterval = 200;

platform::TickTimer &timer(QPointer<platform::TickTimer> &slot, void (*onTick)())
{
    if (!slot) {
        // Owned by the application, so that it goes before the clock it is scheduled on.
        slot = new platform::TickTimer(QCoreApplication::instance());
        QObject::connect(slot.data(), &platform::TickTimer::timeout, slot.data(), onTick);
    }
    return *slot;
}

void setGauge(int percent)
{
    MainUi().setText(ui::Gauge1, QString::number(percent));
}

void hide(platform::TickTimer &t)
{
    MainUi().setVisible(ui::Gauge1, false);
    t.setEnabled(false);
}

// Shows the gauge at 0 and runs the timer when one measurement takes expected >= 1 s.
void start(platform::TickTimer &t, float expected)
{
    const bool shown = expected >= 1000.0f;
    MainUi().setVisible(ui::Gauge1, shown);
    t.setInterval(static_cast<uint32_t>(std::max<int64_t>(kit::Round(expected / 100.0f), kShortestInterval)));
    t.setEnabled(shown);
    setGauge(0);
    global.ProgressPosition = 20000.0f / expected;
}

void tick(const platform::TickTimer &t, float expected)
{
    if (!MainUi().checked(ui::ProgressBarEnable1) || !global.Measuring)
        return;
    if (t.interval() < 201) {
        global.ProgressPosition += 20000.0f / expected;
        setGauge(static_cast<int>(kit::Round(global.ProgressPosition)));
    } else {
        setGauge(GaugeProgress() + 1);
    }
}

float ramanExpected()
{
    return static_cast<float>(global.CurrentAverages) * global.CurrentIntTime;
}

} // namespace

platform::TickTimer &KR4107Timer()
{
    static QPointer<platform::TickTimer> slot;
    return timer(slot, &KR4107TimerTimer);
}

platform::TickTimer &RamanTimer()
{
    static QPointer<platform::TickTimer> slot;
    return timer(slot, &RamanTimerTimer);
}

int GaugeProgress()
{
    return MainUi().text(ui::Gauge1).toInt();
}

void SetupMeasurementProgress()
{
    Global &g = global;
    platform::TickTimer &t = KR4107Timer();
    if (!MainUi().checked(ui::ProgressBarEnable1)) {
        hide(t);
        return;
    }
    int count = 0;
    float expected = 0;
    for (int ch = 0; ch < std::min<int>(g.NrOfChannels, MaxChannels); ++ch) {
        if (g.ChannelActive[ch] != 1)
            continue;
        ++count;
        const MeasConfig &m = g.MeasConfigs[ch];
        const float scan = std::max(m.IntegrationTime, DetectorScanTime(g.DeviceConfigs[ch].DetectorType));
        const float e = static_cast<float>(m.NrOfAverages) * scan;
        // One channel: the last active one; several in sync mode: the longest.
        expected = count == 1 ? e : std::max(expected, e);
    }
    if (count >= 2 && !g.SyncMode) {
        hide(t);
        return;
    }
    if (count == 0)
        return;
    g.ExpectedScanTime = expected;
    start(t, expected);
}

void KR4107TimerTimer()
{
    tick(KR4107Timer(), global.ExpectedScanTime);
}

void OnProgressStart()
{
    platform::TickTimer &t = RamanTimer();
    if (!MainUi().checked(ui::ProgressBarEnable1)) {
        hide(t);
        return;
    }
    start(t, ramanExpected());
}

void RamanTimerTimer()
{
    tick(RamanTimer(), ramanExpected());
}

} // namespace core
