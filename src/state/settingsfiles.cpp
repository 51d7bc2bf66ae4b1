#include "state/settingsfiles.h"

#include "platform/dialogs.h"
#include "platform/fileaside.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/gathering.h"
#include "state/kit/toldonce.h"

#include <QFileInfo>
#include <QSet>
#include <QStringList>

#include <optional>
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
    // Files left as they are (refused by the system, or damaged and not movable), keyed by the
    // name the program asks for: met again at every load, told of once until they read again.
    kit::ToldOnce leftAsTheyAre;
    // Of those, the ones the system refused to let be read.
    QSet<QString> refused;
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

// key: the settings path of the name the program loads.
void noteSettingsReset(const QString &key, SettingsReset reset)
{
    SettingsResets &resets = settingsResets();
    if (reset.keptAs.isEmpty() && !resets.leftAsTheyAre.failed(key, reset.reason))
        return;
    resets.files.push_back(std::move(reset));
    if (resets.gathering == 0)
        reportSettingsResets();
}

// The file reads (or is gone): a later failure is a new one, told again.
void noteReadAgain(const QString &key)
{
    settingsResets().leftAsTheyAre.worked(key);
    settingsResets().refused.remove(key);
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

void LoadSettingsFile(const QString &name, const SettingsRead &read, const std::function<void()> &defaults,
                      const std::function<void()> &save, DamagedSettings damaged)
{
    const QString key = SettingsPath(name);
    QString found = kit::FindFile(key);
    // A folder under the name is the user's: the read tells why it cannot be read.
    if (found.isEmpty() && QFileInfo::exists(key))
        found = key;
    if (found.isEmpty()) {
        noteReadAgain(key);
        defaults();
        if (damaged == DamagedSettings::Report) {
            save();
            return;
        }
        // A load that threw here would stop whatever it serves; the values in memory are right.
        try {
            save();
        } catch (const platform::EInOutError &) {
        }
        return;
    }
    if (damaged == DamagedSettings::Report) {
        const SettingsTake take = read(found);
        noteReadAgain(key);
        if (take)
            take();
        return;
    }
    SettingsReset reset{found, {}, {}};
    std::optional<SettingsTake> take;
    try {
        take = read(found);
    } catch (const platform::ESystemRefusal &e) {
        // Not the file's content: it stays as it is, and nothing is written over it.
        defaults();
        settingsResets().refused.insert(key);
        reset.reason = e.message();
        noteSettingsReset(key, std::move(reset));
        return;
    } catch (const platform::EInOutError &e) {
        reset.reason = e.message();
    } catch (const platform::EConvertError &e) {
        reset.reason = e.message();
    }
    if (take) {
        noteReadAgain(key);
        if (*take)
            (*take)();
        return;
    }
    defaults();
    // The user's file is never overwritten: one that cannot be moved aside stays as it is.
    try {
        reset.keptAs = KeepDamagedSettingsFile(found);
    } catch (const platform::EInOutError &e) {
        reset.reason += QStringLiteral(" (") + e.message() + u')';
        noteSettingsReset(key, std::move(reset));
        return;
    }
    noteReadAgain(key);
    try {
        save();
    } catch (const platform::EInOutError &) {
    }
    noteSettingsReset(key, std::move(reset));
}

bool SettingsFileRefused(const QString &name)
{
    return settingsResets().refused.contains(SettingsPath(name));
}

void GatherSettingsResets(const std::function<void()> &work)
{
    kit::RunGathering(settingsResets().gathering, work, reportSettingsResets);
}

} // namespace core
