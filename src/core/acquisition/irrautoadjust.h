#pragma once
// Irradiance auto-adjust: after each scan the integration time follows the light level between
// two limits in percent of full scale, the averages can keep a set scan duration, and the dark
// is interpolated for the current integration time from two darks stored in the device.
#include <cstdint>

namespace core {

// The auto-adjust settings in force (AAIMaxLimit ... AAIScanDuration of the shared state, the
// last valid values of the irradiance settings' edits).
struct AutoAdjustSettings {
    double maxLimit = 90;       // % of full scale
    double minLimit = 40;       // % of full scale
    double maxIntTime = 1000;   // ms
    bool recalcAverages = false;
    double scanDuration = 1000; // ms
};
AutoAdjustSettings ReadAutoAdjustSettings();

// The main window's integration-time controls: hidden behind "Auto Adjust Integrationtime
// Enabled" while the adjustment is on, else shown ("to All" with several channels, and the
// per-channel table while it is unticked).
void ShowIntegrationTimeControls(bool autoAdjust);

// The channel's scans belong to an irradiance display: the irradiance chart shows it, an
// irradiance time series runs, or the main window is shown in irradiance mode.
bool InIrradianceContext(uint8_t channel);

// peak: the highest raw count of the scan just received. Moves the integration time (and the
// averages, when asked) towards the middle of the limits and shows the auto-adjust state in the
// main window; outside the irradiance context it gives the main window its usual controls back.
void AutoAdjustIntegrationTime(uint8_t channel, double peak);

// Averages that make one measurement last about duration ms at the channel's integration time.
void AveragesForScanDuration(uint8_t channel, int32_t &averages, double duration);

// DarkData[ch] := the straight line through the two stored darks, at the current integration time.
void InterpolateAutoAdjustDark(uint8_t channel);

} // namespace core
