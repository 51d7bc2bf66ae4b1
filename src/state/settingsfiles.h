#pragma once
// The settings folder's files: where they are, and the load every one of them shares.
#include <QByteArray>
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
// until the file reads again; with Report the error goes to the caller. Either way the file is
// then written only by the user's save (UserSave). A file gone between its lookup and its read is
// a missing one.
void LoadSettingsFile(const QString &name, const SettingsRead &read, const std::function<void()> &defaults,
                      const std::function<void()> &save, DamagedSettings damaged);

// Whether the last load of `name` was refused by the system.
bool SettingsFileRefused(const QString &name);

// A settings file the system refused is written over only by a save the user asked for: every
// whole file the kit writes asks SettingsWriteWanted first. A write within no UserSave (a close,
// an opening, Exit, a device change) leaves a file refused since its last load as it is. Within
// one the user is asked first, naming the file and the reason: "Yes" writes, "No" keeps the file.
// Neither writes nor asks when what it would write is what the program took in the file's place
// (the defaults the refused load took, with Report what was in memory then, or what the user kept
// the file from): nothing changed.
class UserSave {
public:
    // asked: whether the user asked for this save (a chooser cancelled did not).
    explicit UserSave(bool asked = true);
    ~UserSave();
    UserSave(const UserSave &) = delete;
    UserSave &operator=(const UserSave &) = delete;

private:
    bool m_asked;
};

// A window that adds to what it took of a refused file as it opens (an example made, a record for
// a new instrument) holds what it shows as standing in the file's place: what save() would write,
// nothing written, so that a save of it unchanged writes and asks nothing. Nothing for a file not
// refused.
void HoldInPlaceOfRefused(const QString &name, const std::function<void()> &save);

// Whether the bytes are to be written to the file at target, by the rule above.
bool SettingsWriteWanted(const QString &target, const QByteArray &bytes);
// The file at target was written whole: it holds what the program wrote, no longer refused.
void NoteSettingsWritten(const QString &target);

// Moves a damaged file aside, beside where it was: "<name>.damaged", or "<name>.damaged2",
// "<name>.damaged3" ... when that name is taken, so that no earlier damaged file is overwritten.
// Answers the new path; throws platform::EInOutError when the file cannot be moved.
QString KeepDamagedSettingsFile(const QString &path);

// Runs work (a start) with every settings file reset meanwhile named in one message when the
// outermost such work ends, also when it throws. Outside it, each reset is reported at once.
void GatherSettingsResets(const std::function<void()> &work);

} // namespace core
