#include "platform/desktop.h"

#include "platform/dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <unistd.h>

namespace platform {

namespace {

DocumentOpener &installed()
{
    static DocumentOpener opener;
    return opener;
}

} // namespace

void OpenDocument(const QString &path)
{
    if (!QFileInfo::exists(path)) {
        ShowMessage(QStringLiteral("Cannot open \"%1\": there is no such file.").arg(path));
        return;
    }
    const bool opened = installed() ? installed()(path) : QDesktopServices::openUrl(QUrl::fromLocalFile(path));
    if (!opened)
        ShowMessage(QStringLiteral("Cannot open \"%1\": no program of the desktop opens it.").arg(path));
}

DocumentOpener SetDocumentOpener(DocumentOpener opener)
{
    return std::exchange(installed(), std::move(opener));
}

uint32_t PhysicalMemoryKB()
{
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    const unsigned long long kb = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) / 1024;
    return static_cast<uint32_t>(std::min<unsigned long long>(kb, std::numeric_limits<uint32_t>::max()));
}

} // namespace platform
