#include "core/settings/outputfolder.h"

#include "platform/dialogs.h"
#include "state/global.h"
#include "state/kit/filelookup.h"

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

} // namespace core
