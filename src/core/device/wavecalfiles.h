#pragma once
// The working wavelength polynomial of each device, kept in "<serial>.cfg" beside the settings,
// and the switch of the devices to their 16-bit ADC.
#include <QString>
#include <array>
#include <cstdint>

namespace core {

class TWelcomeF;

// Loads every channel's polynomial (re-reading the device list first when ReenumerateDevices is
// set) and switches the devices to the 16-bit ADC. A device without a file, or with a damaged one
// (kept aside as "<serial>.cfg.damaged" and reported; also one whose wavelengths do not rise over
// the detector), takes its own polynomial, written anew. A device whose own polynomial does not
// rise either is told, and works with 100 nm + 0.5 nm per pixel; its file is not written.
void LoadWavelengthCalibrations(TWelcomeF *splash);
// A device back as another detector than "<serial>.cfg" was written for: the file is kept aside
// (as "<serial>.cfg.damaged"), and the device's own polynomial is taken and written in its place,
// as without a file. A file that cannot be kept aside is told and left as it is, the device's own
// polynomial in use.
void TakeOwnWavelengthPolynomial(int channel);
// Goes back to the factory polynomial of the device configuration and saves it; a factory
// polynomial whose wavelengths do not rise is told, and the polynomial in use stays.
void RestoreOriginalCalibration(uint8_t channel);
// Writes the channel's calibration file; nothing for a channel without a device. A polynomial
// whose wavelengths do not rise over the detector is refused (platform::EInOutError), nothing
// written: the load would refuse it.
void SaveWavelengthCalibration(uint8_t channel, uint8_t flag = 0);

// c0..c4 of a calibration file (four doubles skipped first); throws platform::EInOutError when
// the file is short or a coefficient is not a finite number a 4-byte float holds.
std::array<double, 5> ReadWavelengthCoefficients(const QString &path);
// Throws platform::EInOutError naming the file when the wavelengths of the polynomial do not rise
// from pixel to pixel (finite 4-byte floats) over pixels 0 .. pixels - 1.
void CheckWavelengthsRise(const QString &path, const std::array<double, 5> &coefs, int pixels);

// ProgramDir + serial + ".cfg"; empty when the serial cannot name a file.
QString WavelengthCalibrationFile(int channel);

} // namespace core
