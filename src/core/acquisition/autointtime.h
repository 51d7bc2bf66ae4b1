#pragma once
// Automatic integration time: scan by scan, the integration time of each channel being configured
// is moved until its highest count lies just below full scale, and the averages are set to fill
// about half a second.
#include <QString>

#include <cstdint>

namespace core {

// The command of the menu item "A&utoconfigure Integrationtime" (fromMenuItem) and of the tool
// button ACButton: starts the search, or asks whether to abort it.
void AutoconfigureIntegrationtime1Click(bool fromMenuItem);

// The search button of a window that measures one channel (its window-model element `button`):
// pressed, or while the channel still measures normally, the channel's search starts; else the
// user is asked whether to abort it (No leaves the button pressed). True when it was aborted.
bool ChannelSearchButtonClick(int ch, bool pressed, const QString &button);

// One search step for the scan of the channel just received (called by the scan-ready handler
// while NormalProcessing[ch] is false): a new integration time and averages in MeasConfigs[ch],
// or the channel finished.
void AutoConfigureIntegrationTime(uint8_t channel);

} // namespace core
