/*
 * Opens documents and plays sound files through replaceable hooks, each held in a function-local
 * static. When no hook is installed, the code falls back to the desktop's URL handler or an
 * external wave player. Installing a hook returns the previous one so a caller can restore it.
 * Total physical memory comes from sysconf.
 */
#include "platform/desktop.h"

#include "platform/dialogs.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <algorithm>
#include <limits>
#include <string_view>
#include <unistd.h>

namespace platform {

namespace {

DocumentOpener &installed()
{
    static DocumentOpener opener;
    return opener;
}

SoundPlayer &soundPlayer()
{
    static SoundPlayer player;
    return player;
}

// The system's players of wave files, the first found plays; the path goes as an argument, never
// through a shell.
void playWithSystem(const QString &path)
{
    // Tried in this order; the first found is started detached, so its exit status and any
    // playback failure go unseen.
    for (const char *name : {"pw-play", "paplay", "aplay"}) {
        const QString program = QStandardPaths::findExecutable(QString::fromLatin1(name));
        if (program.isEmpty())
            continue;
        QStringList arguments{path};
        if (std::string_view(name) == "aplay")
            arguments.prepend(QStringLiteral("-q"));
        QProcess::startDetached(program, arguments);
        return;
    }
}

} // namespace

void PlaySoundFile(const QString &path)
{
    if (soundPlayer())
        soundPlayer()(path);
    else
        playWithSystem(path);
}

SoundPlayer SetSoundPlayer(SoundPlayer player)
{
    return std::exchange(soundPlayer(), std::move(player));
}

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
    // sysconf gives -1 when a value is unknown, and 0 is then returned.
    if (pages <= 0 || pageSize <= 0)
        return 0;
    // Multiplied in 64 bits so that, for example, 4194304 pages of 4096 bytes (16 GiB) cannot
    // overflow a 32-bit long.
    const unsigned long long kb = static_cast<unsigned long long>(pages) * static_cast<unsigned long long>(pageSize) / 1024;
    return static_cast<uint32_t>(std::min<unsigned long long>(kb, std::numeric_limits<uint32_t>::max()));
}

} // namespace platform
