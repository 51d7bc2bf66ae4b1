#pragma once
// The output settings a settings file keeps for a time series (after its functions: save flag,
// interval, output file, no-display and backup flags), and the output file's folder, checked
// when the settings are loaded.
#include "state/kit/settingsfile.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <tuple>

class QWidget;

namespace core {

// A folder that a settings file names for what the program saves there (the data folder, an
// output or results file's folder) gives way to the data folder once it is gone. Whether `folder`
// is gone: a gone one is told once, not again until it has been found again. Within a start
// (GatherGoneFolders) each is told in one message at its end that names everything now going to
// the data folder in its place (`what`, e.g. "the history output file "History.dat""; empty for
// the data folder itself, whose message is `told`); else at once with `told`.
bool FolderGone(const QString &folder, const QString &what, const QString &told);
// Runs work (a start) with the gone folders told at its end, also when it throws.
void GatherGoneFolders(const std::function<void()> &work);

// When the folder of outputFile no longer exists the file, under its own name, moves into the
// data folder (FolderGone tells it, naming the file as `what` followed by its name). True when
// it moved.
bool CheckOutputFolder(QString &outputFile, const QString &what);
// Writes a settings file again after a load moved the folder it names, so that it is not told
// again at its next load; a failed write is told.
void KeepMovedFolder(const std::function<void()> &write);
// Where a save dialog for a file saved before starts: the file's folder while it exists, else
// (also for no file) the data folder, after the user is told.
QString StartFolderOf(const QString &file);

// A "Save every" edit (whole seconds) as it is left: the seconds it holds; for a text with a
// decimal mark the whole number before the first one, after the warning "No decimals allowed in
// field Save Every N seconds. <typed> has been changed to <cut>". Anything else, and a number
// below 0, is refused with one message ("<typed> is not a valid value (0 to 2147483647).") and
// gives none: the edit then shows the value in use.
std::optional<int32_t> TakeSaveEvery(const QString &typed, QWidget *owner = nullptr);
// The same for the edit's text and the setting in use: a text that shows the setting keeps it;
// else the seconds taken become the setting. text becomes what the edit then shows (the
// setting). False when refused.
bool TakeSaveEvery(QString &text, int32_t &inUse, QWidget *owner = nullptr);

// The functions and output settings of a settings record with the fields Functions, Save,
// SaveEvery, OutputFile, NoDisplay and CreateBackup, as references: assigned whole to and from
// the shared state's fields of its time series (a std::tie in the same order).
template <typename Settings>
auto OutputFields(Settings &s)
{
    return std::tie(s.Functions, s.Save, s.SaveEvery, s.OutputFile, s.NoDisplay, s.CreateBackup);
}

// For any settings record with the fields Save, SaveEvery, OutputFile, NoDisplay, CreateBackup.
template <typename Settings>
void ReadOutputSettings(kit::SettingsReader &r, Settings &s)
{
    s.Save = r.readFlag();
    s.SaveEvery = r.readInt();
    s.OutputFile = r.readText();
    s.NoDisplay = r.readFlag();
    s.CreateBackup = r.readFlag();
}

template <typename Settings>
void WriteOutputSettings(kit::SettingsWriter &w, const Settings &s)
{
    w.writeFlag(s.Save);
    w.writeInt(s.SaveEvery);
    w.writeText(s.OutputFile);
    w.writeFlag(s.NoDisplay);
    w.writeFlag(s.CreateBackup);
}

} // namespace core
