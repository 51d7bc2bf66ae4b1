#pragma once
// The settings folder's files: where they are, and the load every one of them shares.
#include <QString>
#include <functional>

namespace core {

// ProgramDir joined with the name.
QString SettingsPath(const QString &name);

// What a load does with a file its read throws on.
enum class DamagedSettings {
    Report,   // the error goes to the caller, as does a failed write of the defaults
    Replace,  // the defaults take its place; a file that cannot be written keeps them in memory
};

// Loads the settings file `name`: read(path) when it exists (found whatever its case); when it
// is missing, or damaged and replaced, defaults() sets the values in memory and save() writes them.
void LoadSettingsFile(const QString &name, const std::function<void(const QString &path)> &read,
                      const std::function<void()> &defaults, const std::function<void()> &save,
                      DamagedSettings damaged);

} // namespace core
