#include "platform/filewrite.h"

#include "platform/ioerror.h"

#include <QFile>
#include <QRandomGenerator>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace platform {

namespace {

WriteCalls g_systemCalls;
WriteCalls *g_calls = nullptr;

[[noreturn]] void failWriting(const QString &path, int error)
{
    throw EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(path, SystemErrorText(error)), IoDiskWriteError);
}

// The file a link at path leads to; path itself when it is no link or leads nowhere.
QByteArray finalName(const QByteArray &path)
{
    struct stat st {};
    if (::lstat(path.constData(), &st) != 0 || !S_ISLNK(st.st_mode))
        return path;
    char *resolved = ::realpath(path.constData(), nullptr);
    if (!resolved)
        return path;
    QByteArray name(resolved);
    std::free(resolved);
    return name;
}

// The longest name, in bytes, the folder takes as the system tells it.
long nameLimit(const QByteArray &folder)
{
    return ::pathconf(folder.isEmpty() ? "." : folder.constData(), _PC_NAME_MAX);
}

// At most bytes bytes of a UTF-8 name, ending before a character rather than inside one.
QByteArray leftOfCharacter(const QByteArray &name, qsizetype bytes)
{
    if (name.size() <= bytes)
        return name;
    qsizetype end = std::max<qsizetype>(bytes, 0);
    while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0) == 0x80)
        --end;
    return name.left(end);
}

// A new file beside target (TemporaryName); -1 with errno set when none can be made.
int createTemporary(WriteCalls &calls, const QByteArray &target, QByteArray &name)
{
    const long limit = nameLimit(target.left(target.lastIndexOf('/') + 1));
    for (int tries = 0; tries < 100; ++tries) {
        name = TemporaryName(target, ".part" + QByteArray::number(QRandomGenerator::global()->generate(), 36), limit);
        const int fd = calls.create(name, target);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

int WriteCalls::create(const QByteArray &name, const QByteArray &)
{
    // Made with the permissions every new file gets; an existing target's are taken after.
    return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
}

int WriteCalls::open(const QByteArray &name, int flags)
{
    return ::open(name.constData(), flags, 0666);
}

qsizetype WriteCalls::write(int fd, const char *data, qsizetype size)
{
    qsizetype written = 0;
    while (written < size) {
        const ssize_t n = ::write(fd, data + written, static_cast<size_t>(size - written));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return written;
        }
        if (n == 0) {
            errno = ENOSPC;
            return written;
        }
        written += n;
    }
    return written;
}

int WriteCalls::fdatasync(int fd)
{
    return ::fdatasync(fd);
}

int WriteCalls::close(int fd)
{
    return ::close(fd);
}

int WriteCalls::rename(const QByteArray &from, const QByteArray &to)
{
    return ::rename(from.constData(), to.constData());
}

int WriteCalls::unlink(const QByteArray &name)
{
    return ::unlink(name.constData());
}

int WriteCalls::ftruncate(int fd, qint64 size)
{
    return ::ftruncate(fd, static_cast<off_t>(size));
}

WriteCalls &FileCalls()
{
    return g_calls ? *g_calls : g_systemCalls;
}

WriteCalls *SetFileCalls(WriteCalls *calls)
{
    return std::exchange(g_calls, calls);
}

QByteArray TemporaryName(const QByteArray &target, const QByteArray &suffix, long nameMax)
{
    // Linux's own limit of a name's bytes, whatever a folder of UTF-16 names (vfat, exfat) says.
    constexpr long kMostBytes = 255;
    const long limit = nameMax > 0 ? std::min(nameMax, kMostBytes) : kMostBytes;
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray name = leftOfCharacter(target.mid(slash + 1), limit - 1 - suffix.size());
    return target.left(slash + 1) + '.' + name + suffix;
}

bool RoomFor(const QByteArray &folder, qint64 bytes)
{
    struct statvfs disk {};
    if (::statvfs(folder.isEmpty() ? "." : folder.constData(), &disk) != 0)
        return true;
    return static_cast<qint64>(disk.f_bavail) >= bytes / std::max<qint64>(static_cast<qint64>(disk.f_frsize), 1) + 1;
}

bool RemoveFile(const QString &path)
{
    return FileCalls().unlink(QFile::encodeName(path)) == 0;
}

QString SystemErrorText(int error)
{
    if (error == 0)
        return QStringLiteral("the system gave no cause");
    return QString::fromLocal8Bit(std::strerror(error));
}

void WriteWholeFile(const QString &path, const char *data, qsizetype size)
{
    WriteCalls &calls = FileCalls();
    const QByteArray target = finalName(QFile::encodeName(path));
    struct stat existing {};
    const bool exists = ::stat(target.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode))
        failWriting(path, EISDIR);
    QByteArray temporary;
    const int fd = createTemporary(calls, target, temporary);
    if (fd < 0)
        failWriting(path, errno);
    auto fail = [&](int error) {
        calls.unlink(temporary);
        failWriting(path, error);
    };
    // A file its owner could not read or write would be refused at its next load.
    if (exists)
        ::fchmod(fd, (existing.st_mode & 07777) | S_IRUSR | S_IWUSR);
    bool written = calls.write(fd, data, size) == size;
    int error = errno;
    // On the disk before it takes the name: a crash leaves the old file or the new one.
    if (written && calls.fdatasync(fd) != 0 && errno != EINVAL) {
        written = false;
        error = errno;
    }
    if (calls.close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        fail(error);
    if (calls.rename(temporary, target) != 0)
        fail(errno);
}

} // namespace platform
