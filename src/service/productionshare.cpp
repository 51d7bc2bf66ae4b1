/*
 * Locates the production share from the first line of a settings file in the program directory and
 * creates folders below it. Either step raises platform::EInOutError when it fails.
 */
#include "service/productionshare.h"

#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/textfile.h"

#include <QDir>

namespace service {

QString ProductionShareRoot()
{
    const QString file = core::global.ProgramDir + QLatin1String(ProductionShareFile);
    if (!kit::FileExists(file))
        throw platform::EInOutError(QStringLiteral("File not found: \"%1\"").arg(file), platform::IoFileNotFound);
    const QStringList lines = kit::ReadTextLines(file);
    // The line is trimmed; an empty file, a blank line or a missing folder raises code 3.
    const QString root = lines.isEmpty() ? QString() : lines.first().trimmed();
    if (root.isEmpty() || !kit::DirectoryExists(root))
        throw platform::EInOutError(QStringLiteral("Path not found: \"%1\"").arg(root), 3);
    return root;
}

QString ProductionFolder(const QString &relative)
{
    const QString path = kit::JoinPath(ProductionShareRoot(), relative);
    // Runs on every call; mkpath also succeeds when the folder already exists.
    ForceFolder(path);
    return path;
}

void ForceFolder(const QString &path)
{
    if (!QDir().mkpath(path))
        throw platform::EInOutError(QStringLiteral("Cannot create folder \"%1\"").arg(path), 3);
}

} // namespace service
