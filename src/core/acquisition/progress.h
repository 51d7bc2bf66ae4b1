#pragma once
// The progress gauge at the right of the main chart: while a measurement of a second or longer
// runs, it fills up on a timer. The gauge is the window model's element "Gauge1": its visibility,
// and its progress in percent as the element's text.
#include <cstdint>

namespace platform {
class TickTimer;
}

namespace core {

// Called whenever channels are armed: resets the gauge and sets the timer for the expected
// duration of one measurement of the active channels.
void SetupMeasurementProgress();
// KR4107Timer's tick: advances the gauge while measuring.
void KR4107TimerTimer();

// Message 0x46E: the same for the fibre-switch scans (CurrentAverages x CurrentIntTime) on
// RamanTimer. Nothing sends it.
void OnProgressStart();
void RamanTimerTimer();

// The main window's two progress timers; they live as long as the application object.
platform::TickTimer &KR4107Timer();
platform::TickTimer &RamanTimer();

// The gauge's progress in percent (the text of "Gauge1").
int GaugeProgress();

} // namespace core
