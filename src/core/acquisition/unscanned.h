#pragma once
// Channels that have taken no scan yet: a save of the channels' current spectra leaves them out.
#include <vector>

namespace core {

// The active channels (ascending) that have taken no scan since their device was set up (at the
// start or after a device change).
std::vector<int> ActiveChannelsWithoutScan();
// Tells, by their names, that these channels' spectra were not saved.
void TellNoScanSaved(const std::vector<int> &channels);

} // namespace core
