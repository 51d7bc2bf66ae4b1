/*
 * Notices output folders that have disappeared and moves what was saved in them to global.DataDir.
 * FolderGone records each folder in global.GoneFoldersTold, so a gone folder is told once until it
 * is found again. While GatherGoneFolders runs a start, messages are queued in a function-static
 * list, which tellGoneFolders empties at the end with one message per folder. CheckOutputFolder
 * and StartFolderOf redirect paths, and KeepMovedFolder turns a failed rewrite into a message.
 * TakeSaveEvery parses the "Save every" edit as whole seconds.
 */
#include "core/settings/outputfolder.h"

#include "core/settings/typedfields.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/gathering.h"
#include "state/kit/numtext.h"

#include <QDir>
#include <QStringList>
#include <algorithm>
#include <vector>

namespace core {

namespace {

// A gone folder found during a start, told at its end.
struct GoneFolder {
    // The cleaned path, so "D:/out/" and "D:/out" fall into one entry.
    QString key;
    QString folder;
    QString experimentsTold;  // the data folder's own message, when it was the data folder
    QStringList whats;        // what else now goes to the data folder
};

struct GoneFolders {
    // FolderGone queues its messages while this is above 0; RunGathering changes it around the
    // work.
    int gathering = 0;
    std::vector<GoneFolder> found;
};

GoneFolders &goneFolders()
{
    static GoneFolders gone;
    return gone;
}

QString outputFolderGoneText(const QString &folder)
{
    return QStringLiteral("Directory to which output files were saved before (= ") + folder +
           QStringLiteral(") does no longer exist. Default Pathname has been changed to: ") + global.DataDir;
}

void tellGoneFolder(const QString &text)
{
    platform::MessageDlg(text, platform::MsgDlgType::Information, platform::mbOK);
}

void tellGoneFolders()
{
    std::vector<GoneFolder> found;
    // The list is emptied before any dialog runs, so anything found while one is open goes into a
    // fresh list.
    std::swap(found, goneFolders().found);
    for (const GoneFolder &gone : found) {
        // A non-empty experimentsTold means the data folder itself is gone; its own message leads,
        // and the other items are added "as well".
        const bool experiments = !gone.experimentsTold.isEmpty();
        QString text = experiments ? gone.experimentsTold : outputFolderGoneText(gone.folder);
        if (!gone.whats.isEmpty())
            text += (experiments ? QStringLiteral("\nSaved there as well from now on:\n")
                                 : QStringLiteral("\nSaved there from now on:\n")) +
                    gone.whats.join(u'\n');
        tellGoneFolder(text);
    }
}

} // namespace

bool FolderGone(const QString &folder, const QString &what, const QString &told)
{
    Global &g = global;
    const QString key = QDir::cleanPath(folder);
    // Finding the folder again resets its told state, so a later loss is told anew.
    if (kit::DirectoryExists(folder)) {
        g.GoneFoldersTold.worked(key);
        return false;
    }
    const bool first = g.GoneFoldersTold.failed(key, told);
    GoneFolders &gone = goneFolders();
    if (gone.gathering > 0) {
        auto it = std::find_if(gone.found.begin(), gone.found.end(),
                               [&key](const GoneFolder &f) { return f.key == key; });
        // A folder already told in an earlier start gets no new entry. An entry queued in this
        // start still collects later items, even though first is then false for them.
        if (it == gone.found.end() && first)
            it = gone.found.insert(gone.found.end(), GoneFolder{key, folder, {}, {}});
        if (it != gone.found.end()) {
            // An empty what marks the data folder's own check, whose text replaces the generic
            // one.
            if (what.isEmpty())
                it->experimentsTold = told;
            else if (!it->whats.contains(what))
                it->whats << what;
        }
    } else if (first) {
        tellGoneFolder(told);
    }
    return true;
}

void GatherGoneFolders(const std::function<void()> &work)
{
    kit::RunGathering(goneFolders().gathering, work, tellGoneFolders);
}

bool CheckOutputFolder(QString &outputFile, const QString &what)
{
    const QString folder = kit::FolderOf(outputFile);
    // With no '/' in the path, lastIndexOf gives -1 and the whole string is the name. For example,
    // "D:/out/IrrTime.dat" becomes DataDir + "IrrTime.dat", joined without a separator, as the
    // defaults join it.
    const QString name = outputFile.mid(outputFile.lastIndexOf(u'/') + 1);
    if (!FolderGone(folder, what + QStringLiteral(" \"") + name + u'"', outputFolderGoneText(folder)))
        return false;
    outputFile = global.DataDir + name;
    return true;
}

void KeepMovedFolder(const std::function<void()> &write)
{
    try {
        write();
    } catch (const platform::EInOutError &e) {
        platform::ShowMessage(e.message());
    }
}

QString StartFolderOf(const QString &file)
{
    const QString folder = kit::FolderOf(file);
    // An empty file name also starts in the data folder, after the message.
    if (!file.isEmpty() && kit::DirectoryExists(folder))
        return folder;
    platform::MessageDlg(QStringLiteral("Directory to which files were saved before does no longer exist. Default "
                                        "Pathname has been changed to: ") +
                             global.DataDir,
                         platform::MsgDlgType::Information, platform::mbOK);
    return global.DataDir;
}

std::optional<int32_t> TakeSaveEvery(const QString &typed, QWidget *owner)
{
    qsizetype cut = 0;
    // The text is cut at the first ',' or '.': "12.7" and "12,7" both give "12", with a warning.
    // "-3" is refused by the range, and the refusal names the text as typed.
    while (cut < typed.size() && typed[cut] != u',' && typed[cut] != u'.')
        ++cut;
    const QString whole = typed.left(cut);
    // 0 saves every scan; no interval is below it. A refusal names the text as typed.
    const kit::FieldRule rule = kit::FieldRule::Whole(0, INT32_MAX);
    const kit::TypedValue seconds = kit::ReadTyped(whole, rule);
    if (!seconds.taken()) {
        TellTyped({seconds.outcome, 0, kit::NotAValidValue(typed, rule.range())}, nullptr, false);
        return std::nullopt;
    }
    if (cut < typed.size())
        platform::MessageDlg(QStringLiteral("No decimals allowed in field Save Every N seconds. ") + typed +
                                 QStringLiteral(" has been changed to ") + whole,
                             platform::MsgDlgType::Warning, platform::mbOK, owner);
    return static_cast<int32_t>(seconds.whole());
}

bool TakeSaveEvery(QString &text, int32_t &inUse, QWidget *owner)
{
    // When the text is unchanged it is not parsed again, so leaving an untouched edit gives no
    // warning. On a refusal inUse stays, and the text is reset to it.
    if (text == QString::number(inUse))
        return true;
    const std::optional<int32_t> seconds = TakeSaveEvery(text, owner);
    if (seconds)
        inUse = *seconds;
    text = QString::number(inUse);
    return seconds.has_value();
}

} // namespace core
