#pragma once
// The devices' strobe and PWM outputs as the Setup menu sets them: strobe flashes per scan,
// a fixed duty cycle and frequency of PWM output 0, and the sinusoidal sweep of that duty cycle
// (its controls stay hidden, so nothing switches it on).
#include "state/kit/typedvalue.h"

#include <QDateTime>
#include <QString>
#include <cstdint>

namespace platform {
class TickTimer;
}

namespace core {

// What a typed field of the flashes and PWM dialogs may hold: flashes per scan 0..32767, a duty
// cycle of 0..100 %, a frequency of 500..300000 Hz.
kit::FieldRule StrobeFlashesRule();
kit::FieldRule PwmDutyRule();
kit::FieldRule PwmFrequencyRule();

// Setup, "&Strobe enable (DO1)": the flashes dialog, applied after OK to the active channels,
// each taking the row of its instrument (a row whose instrument went is dropped).
void Strobeenable1Click();
// Flashes per scan of channel ch from a typed text: 0..32767, anything else (or no integer)
// leaves the channel's value; more than 100 flashes per second warn and switch the strobe off.
void SetStrobeFlashes(uint8_t ch, const QString &text);

// Setup, "1 &kHz enable (DO2)": the PWM dialog; after OK the fixed values of every active
// channel are taken from its instrument's row and sent (the sweep timer stops), or the sweep
// starts on pwmTimer.
void N1kHzenableDO21Click(platform::TickTimer &pwmTimer);
// Duty and frequency of channel ch from typed texts: the duty's low byte when 0..100, the
// frequency when 500..300000; a duty that is no integer leaves both.
void SetPwmValues(uint8_t ch, const QString &duty, const QString &frequency);

// The sweep's 50 ms tick: PWM output 0 of every active channel at 300 kHz with the duty of the
// seconds since the sweep started.
void PWMTimerTimer();
// Duty (%) of the sweep, elapsed seconds into a period of periodSeconds: 50 +/- 38.
uint8_t PwmSweepDuty(double elapsedSeconds, int periodSeconds);
// The sweep's period from the spin edit's text: a positive integer below 65536, else lastValid.
int SweepPeriod(const QString &text, int lastValid);

// A date and time as the sweep's date (whole days since 30 Dec 1899) and time of day (fraction).
double DatePart(const QDateTime &t);
double TimePart(const QDateTime &t);

} // namespace core
