/*
 * Sets the devices' strobe and PWM outputs from the flashes and PWM setup dialogs, and drives a
 * sinusoidal sweep of PWM duty. The dialog handlers find each active channel's row through the
 * dialog's rowInstruments, so a row follows its instrument rather than its position. Typed values
 * are checked against the FieldRule functions and stored in global before QVX_SetPwmOut sends
 * them. startSweep stamps a start date and time in global, and each PWMTimerTimer tick measures
 * the seconds since then, turns them into a duty with PwmSweepDuty and sends it. The ticks depend
 * on that stamp, so startSweep has to run before them.
 */
#include "core/device/outputs.h"

#include "core/device/TfrmSetFlashes.h"
#include "core/device/TfrmSetPWM.h"
#include "core/device/setupgrid.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "platform/kr4107/kr4107.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"
#include "state/kit/rounding.h"

#include <QSpinBox>
#include <QCheckBox>
#include <cmath>
#include <numbers>

namespace core {

namespace {

// The sweep runs at the top of PwmFrequencyRule's range.
constexpr uint32_t kSweepFrequency = 300000;
constexpr uint8_t kSweepStartDuty = 10;
// DatePart counts whole days from this date.
const QDate kDayZero(1899, 12, 30);

// The sweep's period as last read; kept while the spin edit holds no valid period.
int g_sweepPeriod = 30;

// Dates and times are held in days, so the difference is multiplied by 86400 to give seconds. For
// example, a start at 12:00 (0.5) and a reading at 12:00:30 on the same day give 30/86400 days,
// which is 30 s.
double secondsSinceSweepStart()
{
    const QDateTime now = kit::Now();
    return (DatePart(now) + TimePart(now) - global.PwmStartTime - global.PwmStartDate) * 24 * 3600;
}

// The timer is enabled first. Each active channel then gets duty 10 at 300 kHz, and the start
// stamp is taken again inside the loop, so the last active channel's stamp is the one that stays.
void startSweep(platform::TickTimer &pwmTimer)
{
    Global &g = global;
    pwmTimer.setEnabled(true);
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        if (!ChannelIsActive(ch))
            continue;
        g.PwmDuty[ch] = kSweepStartDuty;
        g.PwmFrequency[ch] = kSweepFrequency;
        platform::QVX_SetPwmOut(g.DeviceHandles[ch], 0, kSweepFrequency, kSweepStartDuty);
        const QDateTime now = kit::Now();
        g.PwmStartTime = TimePart(now);
        g.PwmStartDate = DatePart(now);
        // Measured right after the stamp, so the sweep begins near zero seconds.
        g.PwmElapsedSeconds = secondsSinceSweepStart();
    }
}

} // namespace

// daysTo counts days forward, so dates before the origin give negative values. For example,
// 1900-01-01 gives 2.
double DatePart(const QDateTime &t)
{
    return static_cast<double>(kDayZero.daysTo(t.date()));
}

// The fraction of the day that has passed. For example, 06:00 gives 21600000 / 86400000 = 0.25.
double TimePart(const QDateTime &t)
{
    return t.time().msecsSinceStartOfDay() / 86400000.0;
}

void Strobeenable1Click()
{
    const TfrmSetFlashes *form = ShowSetupDialog(frmSetFlashes);
    // With no form, nothing is applied.
    if (!form)
        return;
    // Each row goes to its instrument's channel now: devices may have come or gone meanwhile.
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        // rowOf gives -1 for an instrument missing from the dialog's rows. Row 0 is the title row,
        // so only rows from 1 up to the grid's last row are used.
        const int row = form->rowInstruments.rowOf(ch);
        if (ChannelIsActive(ch) && row >= 1 && row < form->asgSetFlashes->rowCount())
            SetStrobeFlashes(static_cast<uint8_t>(ch), form->asgSetFlashes->cell(1, row));
    }
}

kit::FieldRule StrobeFlashesRule()
{
    return kit::FieldRule::Whole(0, 32767);
}

kit::FieldRule PwmDutyRule()
{
    return kit::FieldRule::Whole(0, 100);
}

kit::FieldRule PwmFrequencyRule()
{
    return kit::FieldRule::Whole(500, 300000);
}

void SetStrobeFlashes(uint8_t ch, const QString &text)
{
    // Text that is not a whole number within 0..32767 is not taken, and the channel keeps its
    // value.
    const kit::TypedValue typed = kit::ReadTyped(text, StrobeFlashesRule());
    if (!typed.taken())
        return;
    const auto n = static_cast<int>(typed.whole());
    MeasConfig &m = global.MeasConfigs[ch];
    // Flashes per second are n * 1000 / IntegrationTime (ms). For example, 2 flashes at 10 ms give
    // 200, which warns and switches the strobe off. 1 flash at 10 ms gives exactly 100 and is
    // kept. A value of 0 is always accepted.
    if (n > 0 && n * 1000.0 / m.IntegrationTime > 100.0) {
        platform::MessageDlg(QStringLiteral("This will exceed 100Hz on the Strobe ") + u'\r' +
                                 QStringLiteral("for spectrometer channel ") +
                                 FixedText(global.DeviceConfigs[ch].FriendlyName) + u'\r' +
                                 QStringLiteral("Strobe will be disabled for this channel!"),
                             platform::MsgDlgType::Warning, platform::mbOK);
        // The strobe is switched off (0) rather than left at its old value.
        m.StrobeControl = 0;
        return;
    }
    // The rule keeps n at 32767 or below, so it fits in 16 bits.
    m.StrobeControl = static_cast<uint16_t>(n);
}

void N1kHzenableDO21Click(platform::TickTimer &pwmTimer)
{
    const TfrmSetPWM *form = ShowSetupDialog(frmSetPWM);
    if (!form)
        return;
    // The checkbox chooses between the sweep and the fixed values from the grid.
    if (form->chkenable->isChecked()) {
        startSweep(pwmTimer);
        return;
    }
    // The timer is stopped first so that a tick cannot overwrite the fixed values about to be
    // sent.
    pwmTimer.setEnabled(false);
    Global &g = global;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        const int row = form->rowInstruments.rowOf(ch);
        if (!ChannelIsActive(ch) || row < 1 || row >= form->asgSetPWM->rowCount())
            continue;
        SetPwmValues(static_cast<uint8_t>(ch), form->asgSetPWM->cell(1, row), form->asgSetPWM->cell(2, row));
        // Sends what global holds after SetPwmValues, which may be the channel's previous values
        // when the texts were not taken.
        platform::QVX_SetPwmOut(g.DeviceHandles[ch], 0, g.PwmFrequency[ch], g.PwmDuty[ch]);
    }
}

void SetPwmValues(uint8_t ch, const QString &duty, const QString &frequency)
{
    // The dialog's check holds the duty to its range; the duty's field is a byte.
    const kit::TypedValue d = kit::ReadTyped(duty, kit::FieldRule::WholeOf<int32_t>());
    // A duty that is not a whole number returns before the frequency is read, so neither value
    // changes.
    if (!d.taken())
        return;
    // Only the low byte is checked and stored. For example, 300 gives 300 & 0xFF = 44, which
    // passes as 44, while -1 gives 255, which fails and leaves the duty as it was.
    const auto lowByte = static_cast<uint8_t>(d.whole() & 0xFF);
    if (PwmDutyRule().holds(lowByte))
        global.PwmDuty[ch] = lowByte;
    const kit::TypedValue f = kit::ReadTyped(frequency, PwmFrequencyRule());
    // The frequency is taken on its own when it lies within 500..300000.
    if (f.taken())
        global.PwmFrequency[ch] = static_cast<uint32_t>(f.whole());
}

int SweepPeriod(const QString &text, int lastValid)
{
    // A lower bound of 1 also keeps PwmSweepDuty from dividing by zero.
    const kit::TypedValue t = kit::ReadTyped(text, kit::FieldRule::Whole(1, 65535));
    return t.taken() ? static_cast<int>(t.whole()) : lastValid;
}

uint8_t PwmSweepDuty(double elapsedSeconds, int periodSeconds)
{
    // The duty is 50 + 38·sin(2π·t/T), so it stays between 12 and 88. For example, with T = 30 and
    // t = 7.5, sin(π/2) = 1 gives 88, and t = 0 gives 50.
    const double duty = std::sin(elapsedSeconds * 2 * std::numbers::pi / periodSeconds) * 38 + 50;
    // The value is rounded and clamped to a byte, although the sine already keeps it inside that
    // range.
    return static_cast<uint8_t>(kit::RoundClamped(duty, 0, 255));
}

void PWMTimerTimer()
{
    Global &g = global;
    // Without the PWM form the last period is kept, and the spin edit's text is read on every
    // tick.
    if (frmSetPWM)
        g_sweepPeriod = SweepPeriod(frmSetPWM->SpinEdit1->text(), g_sweepPeriod);
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        if (!ChannelIsActive(ch))
            continue;
        // The frequency is set back to the sweep's value on each tick, whatever the dialog set.
        g.PwmFrequency[ch] = kSweepFrequency;
        // PwmElapsedSeconds is a single global and is measured again for each channel.
        g.PwmElapsedSeconds = secondsSinceSweepStart();
        const uint8_t duty = PwmSweepDuty(g.PwmElapsedSeconds, g_sweepPeriod);
        g.PwmDuty[ch] = duty;
        platform::QVX_SetPwmOut(g.DeviceHandles[ch], 0, kSweepFrequency, duty);
    }
}

} // namespace core
