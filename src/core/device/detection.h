#pragma once
// Finding the spectrometers at start-up: USB, then the serial port of "comport.ini", else
// eight simulated channels.
#include <QString>
#include <array>
#include <cstdint>

namespace core {

class TWelcomeF;

// The pixels of every simulated channel.
constexpr int SimulatedPixels = 2048;

// Sets the device tables of the shared state; writes its progress to the splash when given one.
void DetectSpectrometers(TWelcomeF *splash);

// Sync role of a protected block's role character: '0'..'3' give 0..3, anything else 'c'.
uint8_t SyncRoleOf(char roleCharacter);

// The COM port on the first line of a "comport.ini"; throws platform::EInOutError when the line
// holds no number of 1 to 99.
int16_t ReadComPort(const QString &path);
// The port as the settings folder's "comport.ini", read at the next start.
void SaveComPort(int16_t port);

// Wavelength coefficients of the eight simulated channels from a "simulation.cfg" file: per
// channel 4 ignored doubles, then c0..c4. Throws platform::EInOutError when the file is short,
// a coefficient is not a finite number a 4-byte float holds (the spectrum files keep them so), or
// a channel's wavelengths do not rise over its 2048 pixels.
std::array<std::array<double, 5>, 8> ReadSimulationCoefficients(const QString &path);
// The settings folder's "simulation.cfg" into WavelengthCoefs; false, the coefficients unchanged,
// when it is missing, or damaged (then kept aside and told as the other settings files are).
bool LoadSimulationCoefficients();

} // namespace core
