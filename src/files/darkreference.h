#pragma once
// Each device's last dark and reference spectrum, kept as DataDir + UPPER(serial) + ".DRK" / ".REF".
#include <QString>
#include <cstdint>

namespace files {

enum DarkOrReference : int16_t { KindDark = 0, KindReference = 1 };

// The dark (kind 0) or reference (kind 1) file of the channel's device; empty when its serial
// number cannot name a file in the data directory.
QString DarkReferenceFileName(int channel, int16_t kind);

// Take the channel's current scan as its dark or reference and write the file; the caller sets
// DarkSaved / ReferenceSaved. A serial number that cannot name a file throws
// platform::EInOutError, as do failed writes; the arrays then keep what they had.
void SaveDark(int16_t channel);
void SaveReference(int16_t channel);

// Loads the dark (kind 0) or reference (kind 1) files of every active channel, then recomputes
// all channels. found is false when any active channel's file is missing or too old to load.
void LoadSavedDarkOrReference(int16_t kind, bool &found);

} // namespace files
