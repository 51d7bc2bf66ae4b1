#include "state/settingsfiles.h"

#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/filelookup.h"

namespace core {

QString SettingsPath(const QString &name)
{
    return kit::JoinPath(global.ProgramDir, name);
}

void LoadSettingsFile(const QString &name, const std::function<void(const QString &path)> &read,
                      const std::function<void()> &defaults, const std::function<void()> &save,
                      DamagedSettings damaged)
{
    const QString found = kit::FindFile(SettingsPath(name));
    if (damaged == DamagedSettings::Report) {
        if (!found.isEmpty()) {
            read(found);
            return;
        }
        defaults();
        save();
        return;
    }
    if (!found.isEmpty()) {
        try {
            read(found);
            return;
        } catch (const platform::EInOutError &) {
        }
    }
    defaults();
    // A load that threw here would stop whatever it serves; the values in memory are right.
    try {
        save();
    } catch (const platform::EInOutError &) {
    }
}

} // namespace core
