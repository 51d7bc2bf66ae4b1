#pragma once
// The merge groups as kept in MergeSettings and in the text file "merge.ini" of the settings
// folder (twelve lines: merging on, one line per channel with its group digit and serial number,
// the two group names, merging also in scope mode), and the check that a group's channels cover
// every wavelength of their range, with at most two channels at any wavelength.
#include "state/global.h"
#include "state/settingsfiles.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace core {

constexpr int MergeGroupNameLength = 64;

// The serial number a channel is known by in merge.ini (its protected block's, up to its first
// zero byte).
QString MergeSerial(int ch);

// Reads merge.ini into MergeSettings: merging on and in scope mode, the group of every channel in
// use from the first line of the eight whose serial number field is its serial number and that
// no channel before it took (so that channels sharing a serial number keep their groups; 0 when
// none is, for a channel without a serial number, and for a group digit other than 0, 1 or 2),
// the group names. A missing file is created ("0", "0 " + serial per channel, "0 none" for the
// others, "Merge1", "Merge2", "0") and merging is off with the default names; the groups stay as
// they were. A damaged file is kept aside and taken as missing (core::LoadSettingsFile).
void ReadMergeSettings();

// Writes merge.ini from MergeSettings; an empty group name is written as "Merge1" or "Merge2".
// Throws platform::EInOutError when it cannot be written.
void WriteMergeSettingsFile();

// A group that failed its check while measuring: merge.ini loaded again (a damaged one kept aside
// and told), merging switched off and the file written from MergeSettings, so that the groups and
// names stay; a file the system does not let be read is left as it is.
void SwitchMergingOff();

// The wavelengths of the channel's measured range (its start and stop pixel), as 4-byte floats.
std::pair<float, float> MeasuredRange(int ch);

// The active channels of group 1 or 2, ascending.
std::vector<int> ActiveMembers(uint8_t group);

// The merge dialog's check before it saves the groups (group of each channel in use): a group of
// one channel is refused with a message; each group of two or more is checked in full, every gap
// and every wavelength held by more than two of its channels shown in the error dialog. True when
// the groups may be saved.
bool CheckMergeGroupsForSaving(const std::array<uint8_t, MaxChannels> &groups);

} // namespace core
