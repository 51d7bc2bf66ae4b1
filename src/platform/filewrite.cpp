#include "platform/filewrite.h"

#include "platform/ioerror.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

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

// A new file beside target, named after it; -1 with errno set when none can be made.
int createTemporary(const QByteArray &target, QByteArray &name)
{
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = target.left(slash + 1);
    const QByteArray base = target.mid(slash + 1);
    for (int tries = 0; tries < 100; ++tries) {
        name = folder + '.' + base + ".part" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // Made with the permissions every new file gets; an existing file's are taken below.
        const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    return -1;
}

} // namespace

QString SystemErrorText(int error)
{
    if (error == 0)
        return QStringLiteral("the system gave no cause");
    return QString::fromLocal8Bit(std::strerror(error));
}

qsizetype WriteAll(int fd, const char *data, qsizetype size)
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

void WriteWholeFile(const QString &path, const char *data, qsizetype size)
{
    const QByteArray target = finalName(QFile::encodeName(path));
    QByteArray temporary;
    const int fd = createTemporary(target, temporary);
    if (fd < 0)
        failWriting(path, errno);
    auto fail = [&](int error) {
        ::unlink(temporary.constData());
        failWriting(path, error);
    };
    struct stat existing {};
    if (::stat(target.constData(), &existing) == 0)
        ::fchmod(fd, existing.st_mode & 07777);
    bool written = WriteAll(fd, data, size) == size;
    int error = errno;
    // On the disk before it takes the name: a crash leaves the old file or the new one.
    if (written && ::fdatasync(fd) != 0 && errno != EINVAL) {
        written = false;
        error = errno;
    }
    if (::close(fd) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written)
        fail(error);
    if (::rename(temporary.constData(), target.constData()) != 0)
        fail(errno);
}

} // namespace platform
