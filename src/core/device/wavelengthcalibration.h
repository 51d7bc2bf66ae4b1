#pragma once
// The wavelength calibration of the channels as the calibration dialog edits it: each channel's
// polynomial (acting at once on WavelengthCoefs) and the pixel range in which its scans are read;
// the factory calibration kept in the device; the working polynomial written into the devices.
#include "state/global.h"

#include <QString>
#include <cstdint>

namespace core {

// The dialog's working copy of each channel's start and stop pixel.
extern PerChannel<int16_t> WLStartPixels;
extern PerChannel<int16_t> WLStopPixels;

// A channel whose driver subtracts the dark pixels (a detector of a type other than 3, 5, 9 and
// 10 that supports dynamic dark) always reads its whole detector.
bool ReadsWholeDetector(uint8_t ch);

// The start pixel of a typed start wavelength: 0 below the channel's first pixel, NrPixels - 2
// above its last, else the pixel at or below the wavelength.
int16_t StartPixelAt(uint8_t ch, double wavelength);
// The stop pixel of a typed stop wavelength: 1 below the first pixel, else the pixel above the
// wavelength, at most NrPixels - 1.
int16_t StopPixelAt(uint8_t ch, double wavelength);

// Every channel's range back to its whole detector, the stop cut at the first pixel above the
// detector's wavelength cap (WavelengthCap); then every channel is computed anew.
void LimitWLStopPixels();

// Why OK cannot take the working ranges: an active channel whose start pixel lies above its stop
// pixel, named in the text; empty when every range can be taken (always in simulation).
QString WLRangeError();
// OK of the dialog (nothing in simulation): each active channel's range into its measurement
// configuration and its displayed pixels, and its coefficient file written.
void ApplyWLForm();

// "Restore &Original Calibration": after the user's OK, every active channel goes back to the
// factory polynomial of its device (files written, window reconfigured, graphic reset). False
// when declined or in simulation: nothing changed.
bool RestoreOriginalCalibration1Click();
// "&Store Calibration in EEPROM": the working polynomial of every active channel, as 4-byte floats,
// into its device's configuration, written to the device. Refused with a message while
// measuring; nothing after a device-list change, nor for a configuration that was never read.
void StoreCalibrationinEEPROM1Click();

} // namespace core
