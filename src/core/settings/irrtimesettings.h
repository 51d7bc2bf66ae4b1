#pragma once
// The irradiance time functions F1..F8 with their output settings: "irrtime62.ini" in the
// settings folder and the user's ".ICF" files share one layout of 133 lines. A file that ends
// early, a line without a number where one belongs, a number its field cannot hold and a real
// that is not finite throw platform::EInOutError.
#include "state/global.h"

#include <QString>
#include <array>

namespace core {

using IrrTimeFunction = Global::IrrTimeFunction;

struct IrrTimeSettings {
    std::array<IrrTimeFunction, 8> Functions{};
    bool Save = false;
    int32_t SaveEvery = 0;
    QString OutputFile;
    bool NoDisplay = false;
    bool CreateBackup = true;
};

// Every function disabled on the channel given, both ranges over channel 0's configured pixels,
// nothing saved, "IrrTime.dat" in the data folder, graphics shown, with a backup.
IrrTimeSettings DefaultIrrTimeSettings(uint8_t channel);
IrrTimeSettings ReadIrrTimeSettings(const QString &path);
void WriteIrrTimeSettings(const QString &path, const IrrTimeSettings &settings);

// The settings as the program holds them (IrrTimeFunctions, IrrTimeSave, ...), and back.
IrrTimeSettings CurrentIrrTimeSettings();
void TakeIrrTimeSettings(const IrrTimeSettings &settings);

// "irrtime62.ini" into the program's settings; a missing file is written with the defaults on
// the first active channel (NrOfChannels when none is), a damaged one kept aside and replaced by
// them. An output file whose folder is gone moves to the data folder (told once: FolderGone),
// and the file is written again with it at once.
void LoadIrrTimeSettings();
// The start's look at the output file's folder in "irrtime62.ini", as its load does it; a file
// that does not read is left to its load. Throws nothing.
void CheckIrrTimeOutputFolder();
// Rewrites "irrtime62.ini" from the program's settings; nothing when the file does not exist.
void SaveIrrTimeSettings();
// A user's ".ICF" file into the program's settings, taken only whole (throws otherwise), with
// the folder check of LoadIrrTimeSettings; and one written from them.
void LoadIrrTimeDefinitionFile(const QString &path);
void SaveIrrTimeDefinitionFile(const QString &path);

} // namespace core
