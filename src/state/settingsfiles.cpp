#include "state/settingsfiles.h"

#include "platform/dialogs.h"
#include "platform/fileaside.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/filelookup.h"

#include <QFileInfo>
#include <QStringList>

#include <utility>
#include <vector>

namespace core {

namespace {

struct SettingsReset {
    QString path;    // the damaged file as it was found
    QString keptAs;  // where it is kept; empty when it could not be moved
    QString reason;  // why it could not be read (and, unmoved, why it stayed)
};

struct SettingsResets {
    int gathering = 0;
    std::vector<SettingsReset> files;
    // Files that could not be moved aside: met again at every load, told of once a run.
    QStringList leftAsTheyAre;
};

SettingsResets &settingsResets()
{
    static SettingsResets resets;
    return resets;
}

void reportSettingsResets()
{
    std::vector<SettingsReset> files;
    std::swap(files, settingsResets().files);
    if (files.empty())
        return;
    QString text = QStringLiteral("Settings files that could not be read were reset to their defaults:");
    for (const SettingsReset &reset : files) {
        const QString name = QFileInfo(reset.path).fileName();
        text += u'\n' + name +
                (reset.keptAs.isEmpty() ? QStringLiteral(", left as it is")
                                        : QStringLiteral(", kept as ") + QFileInfo(reset.keptAs).fileName()) +
                QStringLiteral(": ") + reset.reason;
    }
    platform::MessageDlg(text, platform::MsgDlgType::Warning, platform::mbOK);
}

void noteSettingsReset(SettingsReset reset)
{
    SettingsResets &resets = settingsResets();
    if (reset.keptAs.isEmpty()) {
        if (resets.leftAsTheyAre.contains(reset.path))
            return;
        resets.leftAsTheyAre << reset.path;
    }
    resets.files.push_back(std::move(reset));
    if (resets.gathering == 0)
        reportSettingsResets();
}

} // namespace

QString SettingsPath(const QString &name)
{
    return kit::JoinPath(global.ProgramDir, name);
}

QString KeepDamagedSettingsFile(const QString &path)
{
    return platform::KeepFileAside(path, kit::FileExists);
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
    SettingsReset reset{found, {}, {}};
    if (!found.isEmpty()) {
        try {
            read(found);
            return;
        } catch (const platform::EInOutError &e) {
            reset.reason = e.message();
        } catch (const platform::EConvertError &e) {
            reset.reason = e.message();
        }
    }
    defaults();
    if (!found.isEmpty()) {
        // The user's file is never overwritten: one that cannot be moved aside stays as it is.
        try {
            reset.keptAs = KeepDamagedSettingsFile(found);
        } catch (const platform::EInOutError &e) {
            reset.reason += QStringLiteral(" (") + e.message() + u')';
            noteSettingsReset(std::move(reset));
            return;
        }
    }
    // A load that threw here would stop whatever it serves; the values in memory are right.
    try {
        save();
    } catch (const platform::EInOutError &) {
    }
    if (!found.isEmpty())
        noteSettingsReset(std::move(reset));
}

void GatherSettingsResets(const std::function<void()> &work)
{
    SettingsResets &resets = settingsResets();
    ++resets.gathering;
    try {
        work();
    } catch (...) {
        if (--resets.gathering == 0)
            reportSettingsResets();
        throw;
    }
    if (--resets.gathering == 0)
        reportSettingsResets();
}

} // namespace core
