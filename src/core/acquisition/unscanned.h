#pragma once
// Channels that have taken no scan yet: a save of the channels' current spectra leaves them out.
#include <vector>

namespace core {

// Whether channel ch has taken no scan since its device was set up (at the start or after a
// device change); false for a channel number out of range.
bool WithoutScan(int ch);
// The active channels (ascending) that have taken no scan since their device was set up.
std::vector<int> ActiveChannelsWithoutScan();

// What a save could not take from a channel without a scan.
enum class Unsaved { Spectrum, Dark, Reference };
// Tells, by their names, that these channels' spectra (darks, references) were not saved; nothing
// when there are none.
void TellNoScanSaved(const std::vector<int> &channels, Unsaved what = Unsaved::Spectrum);

} // namespace core
