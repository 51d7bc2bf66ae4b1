#pragma once
// The fibre switch in front of channel 0 at work: the set-up of channel 0's next scan, the
// switch between the reference and the sample side when the interval is over, the reference
// side's spectrum, the drift correction of sample scans and the FOS dark. Digital output 7 of
// channel 0 selects the side: 0 reference, 1 sample.
#include "platform/dialogs.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace modes {

// Scans to take on a side: max(round(600 / (averages x integration time in ms)), least), held in
// 16 bits (a product too small for that, 0 included, gives 32767).
int16_t FosScansFor(double averages, double integrationTime, int least);

// Channel 0's integration time and averages for its next scan (the reference side's while the
// settings dialog or the reference side is shown, else the main window's edits), and the scan
// counted on the side in use while the switch window is shown.
void SetFosMeasurementParams();
// Channel 0's integration time and averages the main window's again, from its next scan on: the
// correction ended (the reference side's would otherwise stay, as nothing sets them any more).
void EndFosMeasurementParams();

// Shows the time left until the next switch; when the interval is over, starts a new one and
// switches the side. side := 1 on the reference side, else 0.
void CheckFosSwitchTime(uint8_t &side);

// Channel 0's current scan as the reference side's spectrum, plotted in the switch window.
void UpdateFosReference();
// Channel 0's current scan plotted in the settings dialog.
void UpdateFosSettingsChart();
// Channel 0's scope corrected for the drift of the source since the FOS reference was saved.
void ApplyFosDriftCorrection();
// The channel's current scan (in counts as measured) as the FOS dark, written to "fosdark0.dat".
void SaveFosDark(uint8_t ch);
// Channel 0's current scan (in counts as measured) as the FOS reference, written to
// "FOSref0.dat"; with "FOS Reference = Sample Reference" also the factor per pixel that turns the
// reference side's counts into the sample reference.
void SaveFosReference();

// The FOS data files: pixels doubles of row, then the smoothing as a double.
void WriteFosDataFile(const QString &path, const std::vector<double> &row, int pixels, int16_t smoothing);

// "FOS Reference = Sample Reference" is checked in the settings dialog.
bool FosRefIsRef();
// Digital output of channel 0's device: 7 selects the side, 3 the TTL shutter (0 closed). Scans
// armed before the change saw the state before it.
void SetFosOutput(uint8_t output, uint8_t value);
// Channel 0's scans numbered by their arming (SetFosMeasurementParams): the number of the last
// scan armed, which is the scan being processed, and the number of the first scan armed after the
// switch or the shutter last changed.
uint64_t FosScansArmed();
uint64_t FosFirstScanOfState();
constexpr uint8_t FosSwitchOutput = 7;
constexpr uint8_t FosShutterOutput = 3;

// A message box of the switch's windows, in front of the one shown.
void ShowFosBox(const QString &text, platform::MsgDlgType type);

// The main window's dark and reference commands (buttons and menu items) on or off.
void EnableDarkAndReferenceCommands(bool enabled);
// The start of the current interval: now.
void StartFosInterval();
// Now as a date (whole days) and a time of day (fraction of a day).
double FosToday();
double FosTimeOfDay();
// A time in days as the system shows a time of day (0 for a negative time).
QString FosTimeText(double days);

} // namespace modes
