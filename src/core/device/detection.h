#pragma once
// Finding the spectrometers at start-up: USB, then the serial port of "comport.ini", else
// eight simulated channels.
#include <QString>
#include <cstdint>

namespace core {

class TWelcomeF;

// Sets the device tables of the shared state; writes its progress to the splash when given one.
void DetectSpectrometers(TWelcomeF *splash);

// Sync role of a protected block's role character: '0'..'3' give 0..3, anything else 'c'.
uint8_t SyncRoleOf(char roleCharacter);

// Wavelength coefficients of the simulated channels from a "simulation.cfg" file: per channel 4
// ignored doubles, then c0..c4. A file that is missing or cannot be read whole counts as missing
// (false, coefficients unchanged).
bool ReadSimulationCoefficients(const QString &path);

} // namespace core
