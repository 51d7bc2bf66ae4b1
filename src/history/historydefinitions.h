#pragma once
// The definitions of the history functions F1 .. F8 with their output settings, in "hcf.ini" and
// in the user's ".hcf" files (one layout). A file is taken only when all of it was read: a file
// that cannot be read, ends early, holds a line without a number where one belongs, a number
// its field cannot hold, a real that is not finite, or a function type above 8, a measure mode
// above 3 or a time unit above 2, throws platform::EInOutError and changes nothing.
#include <QString>

namespace history {

// "hcf.ini" of the settings folder into HcfFunctions, the output settings and the two check-box
// states; a missing file is written with the defaults, a damaged one kept aside and replaced by
// them (core::DamagedSettings::Replace). A type-5 function becomes type 0 while
// neither the oxygen nor the concentration application is enabled. An output file whose folder
// is gone moves to the data folder (told once: core::FolderGone), and the file is written again
// with it at once.
void LoadHistorySettings();
// The start's look at the output file's folder in "hcf.ini", as its load does it; a file that
// does not read is left to its load. Throws nothing.
void CheckHistoryOutputFolder();
// Rewrites "hcf.ini" from the definitions, output settings and check-box states.
void SaveHistorySettings();

// A user's ".hcf" file: the same layout, type-5 functions kept.
void SaveHcfFile(const QString &fileName);
void LoadHcfFile(const QString &fileName);

} // namespace history
