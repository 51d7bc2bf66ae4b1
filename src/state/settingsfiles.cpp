#include "state/settingsfiles.h"

#include "platform/dialogs.h"
#include "platform/fileaside.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/gathering.h"
#include "state/kit/toldonce.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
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

// A file the system refused to let be read, until it reads again or the program writes it.
struct RefusedFile {
    QString found;   // the file as the load found it
    QString reason;  // the system's words
    // What the program holds in its place unwritten: the defaults the load took, or what the user
    // kept the file from. A write of the same bytes changes nothing.
    std::optional<QByteArray> held;
};

struct SettingsResets {
    int gathering = 0;
    std::vector<SettingsReset> files;
    // Files left as they are (refused by the system, or damaged and not movable), keyed by the
    // name the program asks for: met again at every load, told of once until they read again.
    kit::ToldOnce leftAsTheyAre;
    // Of those, the ones the system refused to let be read.
    QHash<QString, RefusedFile> refused;
    int userSaves = 0;  // UserSave objects alive
    // While the defaults a refused load took are put into bytes: the file's key. Nothing is
    // written meanwhile.
    QString holding;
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

// The same file: the program finds a file whatever the case of its name.
bool sameFile(const QString &a, const QString &b)
{
    return QDir::cleanPath(a).compare(QDir::cleanPath(b), Qt::CaseInsensitive) == 0;
}

// The key of the refused file at target; empty when none is.
QString refusedKeyOf(const QString &target)
{
    const QHash<QString, RefusedFile> &refused = settingsResets().refused;
    for (auto it = refused.begin(); it != refused.end(); ++it)
        if (sameFile(target, it.key()) || sameFile(target, it->found))
            return it.key();
    return {};
}

// What save() would write of the refused file at key is held as standing in its place; nothing is
// written.
void holdInPlace(const QString &key, const std::function<void()> &save)
{
    SettingsResets &resets = settingsResets();
    if (!save || !resets.refused.contains(key))
        return;
    resets.holding = key;
    try {
        save();
    } catch (const platform::EInOutError &) {
    } catch (const platform::EConvertError &) {
    }
    resets.holding.clear();
}

// The load found the file refused: what save() would write of the defaults taken is held as
// what stands in its place, without writing anything.
void noteRefused(const QString &key, const QString &found, const QString &reason, const std::function<void()> &save)
{
    settingsResets().refused.insert(key, RefusedFile{found, reason, std::nullopt});
    holdInPlace(key, save);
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
    // A folder (or a link leading nowhere) under the name is the user's: the read tells why it
    // cannot be read.
    if (found.isEmpty() && (QFileInfo::exists(key) || QFileInfo(key).isSymLink()))
        found = key;
    const auto missing = [&] {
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
    };
    if (found.isEmpty()) {
        missing();
        return;
    }
    const bool report = damaged == DamagedSettings::Report;
    SettingsReset reset{found, {}, {}};
    std::optional<SettingsTake> take;
    try {
        take = read(found);
    } catch (const platform::EFileNotFound &) {
        missing();
        return;
    } catch (const platform::ESystemRefusal &e) {
        // Not the file's content: it stays as it is, and nothing is written over it. With Report
        // what the caller keeps in its place is what is in memory now.
        if (!report)
            defaults();
        noteRefused(key, found, e.message(), save);
        if (report)
            throw;
        reset.reason = e.message();
        noteSettingsReset(key, std::move(reset));
        return;
    } catch (const platform::EInOutError &e) {
        // Read, though damaged: no longer refused.
        settingsResets().refused.remove(key);
        if (report)
            throw;
        reset.reason = e.message();
    } catch (const platform::EConvertError &e) {
        settingsResets().refused.remove(key);
        if (report)
            throw;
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

void HoldInPlaceOfRefused(const QString &name, const std::function<void()> &save)
{
    holdInPlace(SettingsPath(name), save);
}

UserSave::UserSave(bool asked) : m_asked(asked)
{
    if (m_asked)
        ++settingsResets().userSaves;
}

UserSave::~UserSave()
{
    if (m_asked)
        --settingsResets().userSaves;
}

bool SettingsWriteWanted(const QString &target, const QByteArray &bytes)
{
    SettingsResets &resets = settingsResets();
    if (!resets.holding.isEmpty()) {
        if (sameFile(target, resets.holding) || sameFile(target, resets.refused.value(resets.holding).found))
            resets.refused[resets.holding].held = bytes;
        return false;
    }
    if (resets.refused.isEmpty())
        return true;
    const QString key = refusedKeyOf(target);
    if (key.isEmpty())
        return true;
    RefusedFile &file = resets.refused[key];
    if (file.held == bytes || resets.userSaves == 0)
        return false;
    const QString question = QStringLiteral("%1 could not be read and was left as it is: %2\n"
                                            "Replace it with the settings you are saving?")
                                 .arg(QFileInfo(file.found).fileName(), file.reason);
    if (platform::MessageDlg(question, platform::MsgDlgType::Warning, platform::mbYes | platform::mbNo) ==
        platform::mrYes)
        return true;
    // The reference may be gone: the question let other handlers run.
    if (resets.refused.contains(key))
        resets.refused[key].held = bytes;
    return false;
}

void NoteSettingsWritten(const QString &target)
{
    if (settingsResets().refused.isEmpty())
        return;
    const QString key = refusedKeyOf(target);
    if (!key.isEmpty())
        noteReadAgain(key);
}

void GatherSettingsResets(const std::function<void()> &work)
{
    kit::RunGathering(settingsResets().gathering, work, reportSettingsResets);
}

} // namespace core
