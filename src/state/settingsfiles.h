#pragma once
// The settings folder's files: where they are, and the load every one of them shares.
#include <QString>
#include <functional>

namespace core {

// ProgramDir joined with the name.
QString SettingsPath(const QString &name);

// What a load does with a file whose content its read throws on (platform::EInOutError or
// EConvertError).
enum class DamagedSettings {
    Report,   // the error goes to the caller, the file stays as it is; so does a failed write of
              // the defaults
    Replace,  // the file is kept aside (KeepDamagedSettingsFile), the defaults take its place
              // and the reset is reported (GatherSettingsResets); a file that cannot be written
              // keeps them in memory
};

// What a read found, taken by the load once the whole file has read: nothing of a file is
// applied before it is judged whole.
using SettingsTake = std::function<void()>;
using SettingsRead = std::function<SettingsTake(const QString &path)>;

// Loads the settings file `name`: read(path) when it exists (found whatever its case), then what
// it answers; when it is missing, or damaged and replaced, defaults() sets the values in memory
// and save() writes them.
// A file the system does not let be read (platform::ESystemRefusal: its permission, every
// descriptor in use, a folder under its name) is no damaged one: with Replace its defaults are
// taken in memory only, the file stays as it is, and the refusal is reported as a reset is, once
// until the file reads again; with Report the error goes to the caller.
void LoadSettingsFile(const QString &name, const SettingsRead &read, const std::function<void()> &defaults,
                      const std::function<void()> &save, DamagedSettings damaged);

// Whether the last load of `name` was refused by the system: what the program writes of its own
// accord (not at a user's command) leaves such a file as it is.
bool SettingsFileRefused(const QString &name);

// Moves a damaged file aside, beside where it was: "<name>.damaged", or "<name>.damaged2",
// "<name>.damaged3" ... when that name is taken, so that no earlier damaged file is overwritten.
// Answers the new path; throws platform::EInOutError when the file cannot be moved.
QString KeepDamagedSettingsFile(const QString &path);

// Runs work (a start) with every settings file reset meanwhile named in one message when the
// outermost such work ends, also when it throws. Outside it, each reset is reported at once.
void GatherSettingsResets(const std::function<void()> &work);

} // namespace core
