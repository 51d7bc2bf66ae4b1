#pragma once
// Integration time and averages of the channels: the main window's data panel edits, its "to
// All" check box and "..." button (the per-channel dialog). Values are clamped to each
// detector's limits and take effect at the next prepare call; the status bars show them.
#include "state/kit/typedvalue.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace core {

// Integration time of channel ch from a typed text: a text that is no number shows the timed
// message and keeps the value; the value is limited to the detector's range, with the message
// "<text> is not a valid value (<range>)."; a strobe that would flash faster than 100 Hz is
// switched off with a warning. No change of the integration time while the auto-adjust dark
// calibration runs (the strobe test still runs). False when the text was refused or limited.
bool SetChannelIntegrationTime(uint8_t ch, const QString &text);
// Averages of channel ch from a typed text: 0 becomes 1 and anything above 65535 becomes 65535,
// with the message; a text that is no integer, or a negative one, keeps the value after the
// message. False when the text was refused or limited.
bool SetChannelAverages(uint8_t ch, const QString &text);
// What a typed integration time of channel ch may be: a 4-byte float within its detector's
// limits, named as below. The data panel's edit limits a number beyond them to the nearer end.
kit::FieldRule IntegrationTimeRule(uint8_t ch);
// What a typed number of averages may be: 1 to 65535. The data panel's edit limits 0 and a count
// above to the nearer end.
kit::FieldRule AveragesRule();
// The detector's integration times of channel ch as a refusal names them ("1.10 to 600000.00").
QString IntegrationTimeRange(uint8_t ch);
// Integration times from shortest to longest (ms), named the same way.
QString IntegrationTimeRange(double shortest, double longest);

// The integration time and averages in use: the data panel's edits (the first active channel's)
// and panels 6 and 7 of every channel.
void ShowSettingsInUse();
// Status bar panels 6 ("Inttime: ...") and 7 ("Averages: ...") of channels 0..NrOfChannels-1.
void ShowIntegrationTimePanels();
void ShowAveragesPanels();

// Handlers of the data panel. The window writes the edit texts and the check box state into
// MainUi() ("EditIntTime", "editAverage", "chkAll") before it calls them.
// The edits left; also Start with "to All" or one channel, which does not start after a text
// that was refused (a limited one is taken). False then.
bool EditIntTimeExit();                 // EditIntTime left
void EditIntTimeKeyDown(int key);       // Enter (13, or Qt's Return/Enter key) leaves the edit
bool editAverageExit();                 // editAverage left
void editAverageKeyDown(int key);
void chkAllClick();                     // "to All" clicked (its new state is in the model)
// The edits' time and averages given to every active channel, as ticking "to All" gives them
// (and to the instruments that went, which take them when they come again).
void ApplyEditsToAllChannels();
// The time and averages last typed for all (global.TimeTypedForAll, AveragesTypedForAll) given
// to the active ones of the channels (instruments that came), each within its own detector's
// limits, and shown in the edits; before anything was typed for all, the edits' values.
void GiveValuesTypedForAll(const std::vector<int> &channels);
void btnDCPClick();                     // "..." : the per-channel dialog

} // namespace core
