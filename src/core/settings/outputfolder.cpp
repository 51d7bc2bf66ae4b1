#include "core/settings/outputfolder.h"

#include "core/settings/typedfields.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"

namespace core {

void CheckOutputFolder(QString &outputFile)
{
    const QString folder = kit::FolderOf(outputFile);
    if (kit::DirectoryExists(folder))
        return;
    platform::MessageDlg(QStringLiteral("Directory to which output files were saved before (= ") + folder +
                             QStringLiteral(") does no longer exist. Default Pathname has been changed to: ") +
                             global.DataDir,
                         platform::MsgDlgType::Information, platform::mbOK);
    outputFile = global.DataDir + outputFile.mid(outputFile.lastIndexOf(u'/') + 1);
}

QString StartFolderOf(const QString &file)
{
    const QString folder = kit::FolderOf(file);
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
    if (text == QString::number(inUse))
        return true;
    const std::optional<int32_t> seconds = TakeSaveEvery(text, owner);
    if (seconds)
        inUse = *seconds;
    text = QString::number(inUse);
    return seconds.has_value();
}

} // namespace core
