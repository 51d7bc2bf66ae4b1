#pragma once
// The process-control outputs: each function slot k (0 .. 7) drives digital output k of every
// active spectrometer (on while its value lies in the slot's threshold window, optionally
// inverted), and each of the two analog outputs follows one chosen slot, its function range
// mapped onto 0 .. 5 V. Nothing changes while the main window's process control ("&Enable") is
// off. Driver results are not examined: a process line takes what it is sent.
#include <array>
#include <cstdint>

namespace history {

// The one kind of output device there is: the spectrometers' own outputs.
constexpr uint8_t SpectrometerOutputs = 2;

// Driver digital-output id of digital output k.
inline constexpr std::array<uint8_t, 8> DigitalOutPins{1, 2, 4, 5, 6, 7, 8, 9};

uint8_t GetDAQType();
// The spectrometers' outputs need no preparation.
void InitDAQ(uint8_t kind);
void SetDigitalOutput(uint8_t kind, int output, uint16_t level);
void SetSpectrometerDigOut(int output, uint16_t level);
void SetAnalogOutput(uint8_t kind, uint8_t output, double volts);
// Every digital output off (whatever its invert flag), both analog outputs 0 V.
void ResetProcessOutputs();

// The level of digital output k for value v, and the voltage of an analog output following slot
// k: pure, for the rule below and for tests.
uint16_t DigitalOutputLevel(int k, double v);
double AnalogOutputVolts(int k, double v);

// The output rule for slot k with its new value v, once per processed scan of a running time
// series; volts is the run's per-slot voltage table. Allocates nothing.
void UpdateProcessOutputs(int k, double v, std::array<double, 8> &volts);

} // namespace history
