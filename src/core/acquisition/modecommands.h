#pragma once
// Measurement mode commands of the main window: scope, absorbance, transmittance (or its
// reflectance view) and irradiance. A switch checks what the mode needs, sets MeasMode,
// recomputes the channels, sets the chart's left axis and lets the window adapt; a refused
// switch leaves the mode, the chart and the tool bar as they were.
#include <QString>
#include <cstdint>

namespace core {

// Left-axis title of a mode; transmittance reads "Reflectance [%]" in the reflectance view
// (btnReflec shown instead of Transbutton).
QString LeftAxisTitle(uint8_t mode);

// Tool buttons (grouped check buttons: the one of the mode in force is down).
void ScopebuttonClick();
void AbsbuttonClick();
void TransbuttonClick();
void btnReflecClick();
void IrrbuttonClick();

// View menu items.
void ScopeMode1Click();
void AbsorbanceMode1Click();
void TransmittanceMode1Click();  // Transbutton's or btnReflec's command, whichever is shown
void IrradianceMode1Click();

// The least light entrance diameter of an intensity calibration, µm.
constexpr int64_t LeastCalibrationDiameter = 2;
// An intensity calibration the program can use and read back: an integration time above
// 0.001 ms (compared as the 4-byte float every store keeps) and a diameter of at least
// LeastCalibrationDiameter.
bool UsableIntensityCalibration(float intTime, int64_t diameter);
// The device's configuration holds such a calibration.
bool DeviceHoldsIntensityCalibration(int ch);
// Takes the calibration the channel's device holds into memory (factors of its pixels, at most
// MaxPixels; integration time, diameter, smoothing), marks the channel calibrated and shows the
// smoothing panels; false, changing nothing, when the device holds none.
bool TakeIntensityCalibrationFromDevice(int ch);
// Panel 3 of the eight status bars: "Smoothing: " and the channel's smoothing pixels.
void ShowSmoothingPanels();

// Setup, Options, "&View Reflectance instead of Transmittance".
void DisplayReflectanceMode1Click();

} // namespace core
