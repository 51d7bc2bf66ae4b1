#pragma once
// Integration time and averages of the channels: the main window's data panel edits, its "to
// All" check box and "..." button (the per-channel dialog). Values are clamped to each
// detector's limits and take effect at the next prepare call; the status bars show them.
#include <QString>
#include <cstdint>

namespace core {

// Integration time of channel ch from a typed text: a text that is no number shows the timed
// message and keeps the value; the value is clamped to the detector's limits; a strobe that
// would flash faster than 100 Hz is switched off with a warning. No change of the integration
// time while the auto-adjust dark calibration runs (the strobe test still runs).
void SetChannelIntegrationTime(uint8_t ch, const QString &text);
// Averages of channel ch from a typed text: 0 becomes 1, anything above 65535 (also a negative
// entry) 65535; a text that is no integer keeps the value silently.
void SetChannelAverages(uint8_t ch, const QString &text);

// Status bar panels 6 ("Inttime: ...") and 7 ("Averages: ...") of channels 0..NrOfChannels-1.
void ShowIntegrationTimePanels();
void ShowAveragesPanels();

// Handlers of the data panel. The window writes the edit texts and the check box state into
// MainUi() ("EditIntTime", "editAverage", "chkAll") before it calls them.
void EditIntTimeExit();                 // EditIntTime left; also Start with "to All" or one channel
void EditIntTimeKeyDown(int key);       // Enter (13, or Qt's Return/Enter key) leaves the edit
void editAverageExit();                 // editAverage left
void editAverageKeyDown(int key);
void chkAllClick();                     // "to All" clicked (its new state is in the model)
void btnDCPClick();                     // "..." : the per-channel dialog

} // namespace core
