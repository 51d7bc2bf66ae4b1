#pragma once
// The settings folder's files: where they are, and the load every one of them shares.
#include <QString>
#include <functional>

namespace core {

// ProgramDir joined with the name.
QString SettingsPath(const QString &name);

// What a load does with a file its read throws on (platform::EInOutError or EConvertError).
enum class DamagedSettings {
    Report,   // the error goes to the caller, the file stays as it is; so does a failed write of
              // the defaults
    Replace,  // the file is kept aside (KeepDamagedSettingsFile), the defaults take its place
              // and the reset is reported (GatherSettingsResets); a file that cannot be written
              // keeps them in memory
};

// Loads the settings file `name`: read(path) when it exists (found whatever its case); when it
// is missing, or damaged and replaced, defaults() sets the values in memory and save() writes them.
// A read that can throw half-way reads into a copy and takes it only whole.
void LoadSettingsFile(const QString &name, const std::function<void(const QString &path)> &read,
                      const std::function<void()> &defaults, const std::function<void()> &save,
                      DamagedSettings damaged);

// Moves a damaged file aside, beside where it was: "<name>.damaged", or "<name>.damaged2",
// "<name>.damaged3" ... when that name is taken, so that no earlier damaged file is overwritten.
// Answers the new path; throws platform::EInOutError when the file cannot be moved.
QString KeepDamagedSettingsFile(const QString &path);

// Runs work (a start) with every settings file reset meanwhile named in one message when the
// outermost such work ends, also when it throws. Outside it, each reset is reported at once.
void GatherSettingsResets(const std::function<void()> &work);

} // namespace core
