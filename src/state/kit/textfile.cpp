#include "state/kit/textfile.h"

#include "platform/ioerror.h"
#include "state/kit/filelookup.h"

#include "platform/filewrite.h"

#include <QFile>
#include <algorithm>
#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace {

QByteArray joinLines(const QStringList &lines)
{
    QByteArray bytes;
    for (const QString &line : lines) {
        bytes += ToWindows1252(line);
        bytes += "\r\n";
    }
    return bytes;
}

// An existing file is rewritten under its own name, so that no second file differing only in
// case appears beside it.
QString targetPath(const QString &path)
{
    const QString existing = FindFile(path);
    return existing.isEmpty() ? path : existing;
}

} // namespace

QByteArray ReadFileBytes(const QString &path)
{
    // A name that is no file (a folder, a link leading nowhere) is opened all the same, so that
    // the system says why it cannot be read.
    const QString found = FindFile(path);
    const QString target = found.isEmpty() ? path : found;
    const int fd = ::open(QFile::encodeName(target).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        if (error == ENOENT)
            throw platform::ESystemRefusal(QStringLiteral("File not found: \"%1\"").arg(path), error,
                                           platform::IoFileNotFound);
        throw platform::ESystemRefusal(
            QStringLiteral("Cannot open \"%1\": %2").arg(target, platform::SystemErrorText(error)), error);
    }
    struct stat st {};
    QByteArray bytes;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode))
        bytes.reserve(static_cast<qsizetype>(st.st_size));
    char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n > 0) {
            bytes.append(chunk, n);
            continue;
        }
        if (n == 0)
            break;
        if (errno == EINTR)
            continue;
        const int error = errno;
        ::close(fd);
        throw platform::ESystemRefusal(
            QStringLiteral("Cannot read \"%1\": %2").arg(target, platform::SystemErrorText(error)), error);
    }
    ::close(fd);
    return bytes;
}

void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    WriteFileBytesAs(targetPath(path), bytes);
}

void WriteFileBytesAs(const QString &target, const QByteArray &bytes)
{
    platform::WriteWholeFile(target, bytes);
}

namespace {

QStringList linesOf(const QByteArray &bytes)
{
    const QString text = FromWindows1252(bytes);
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

} // namespace

QStringList ReadTextLines(const QString &path)
{
    return linesOf(ReadFileBytes(path));
}

QStringList ReadEndedTextLines(const QString &path)
{
    const QByteArray bytes = ReadFileBytes(path);
    QStringList lines = linesOf(bytes);
    // A lone CR or LF ends a line too.
    if (!bytes.isEmpty() && !bytes.endsWith('\n') && !bytes.endsWith('\r'))
        throw platform::EInOutError(
            QStringLiteral("Read beyond end of file \"%1\": line %2 is cut short").arg(path).arg(lines.size()),
            platform::IoDiskReadError);
    return lines;
}

void WriteTextLines(const QString &path, const QStringList &lines)
{
    WriteFileBytes(path, joinLines(lines));
}

void AppendTextLines(const QString &path, const QStringList &lines)
{
    const QString target = targetPath(path);
    const QByteArray bytes = joinLines(lines);
    const QByteArray encoded = QFile::encodeName(target);
    struct stat st {};
    const bool existed = ::stat(encoded.constData(), &st) == 0;
    AppendStream file;
    file.openForAppend(target);
    try {
        file.writeBytes(bytes.constData(), bytes.size());
    } catch (const platform::EInOutError &) {
        // A file the refused append made is removed again: the disk took nothing of it.
        if (!existed && file.openFile().size == 0)
            ::unlink(encoded.constData());
        throw;
    }
}

AppendStream::AppendStream() = default;

AppendStream::~AppendStream()
{
    close();
}

void AppendStream::create(const QString &path)
{
    open(path, true);
}

void AppendStream::openForAppend(const QString &path)
{
    open(path, false);
}

void AppendStream::open(const QString &path, bool truncate)
{
    const QString target = targetPath(path);
    const QByteArray encoded = QFile::encodeName(target);
    // Readable too, so that a file deleted under the stream can be made again from it.
    const int flags = O_APPEND | O_CREAT | O_CLOEXEC | (truncate ? O_TRUNC : 0);
    platform::WriteCalls &calls = platform::FileCalls();
    int fd = calls.open(encoded, O_RDWR | flags);
    if (fd < 0 && errno == EACCES)
        fd = calls.open(encoded, O_WRONLY | flags);
    if (fd < 0)
        throw platform::EInOutError(
            QStringLiteral("Cannot open \"%1\": %2").arg(target, platform::SystemErrorText(errno)),
            platform::IoDiskWriteError);
    close();
    m_fd = fd;
    m_path = target;
    m_encodedPath = encoded;
}

qint64 AppendStream::write(QStringView text)
{
    // The rows of a time series: at most a few hundred characters each.
    if (m_encoded.capacity() < 512)
        m_encoded.reserve(512);
    m_encoded.resize(0);
    platform::AppendWindows1252(text, m_encoded);
    writeBytes(m_encoded.constData(), m_encoded.size());
    return m_encoded.size();
}

void AppendStream::writeLines(const QStringList &lines)
{
    const QByteArray bytes = joinLines(lines);
    writeBytes(bytes.constData(), bytes.size());
}

void AppendStream::writeBytes(const char *bytes, qint64 size)
{
    if (m_fd < 0)
        throw platform::EInOutError(QStringLiteral("File not open for writing: \"%1\"").arg(m_path),
                                    platform::IoDiskWriteError);
    platform::WriteCalls &calls = platform::FileCalls();
    const qint64 written = calls.write(m_fd, bytes, size);
    if (written == size)
        return;
    QString cause = platform::SystemErrorText(errno);
    // The part that reached the file goes again: a row is in the file whole or not at all. The
    // offset of an appending descriptor is the file's end after its own write.
    if (written > 0) {
        const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
        if (end < 0 || calls.ftruncate(m_fd, end - written) != 0)
            cause += QStringLiteral("; %1 bytes of it stay in the file: %2")
                         .arg(written)
                         .arg(platform::SystemErrorText(errno));
    }
    throw platform::EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(m_path, cause),
                                platform::IoDiskWriteError);
}

void AppendStream::close()
{
    if (m_fd >= 0)
        platform::FileCalls().close(m_fd);
    m_fd = -1;
}

bool AppendStream::isOpen() const
{
    return m_fd >= 0;
}

AppendStream::OpenFile AppendStream::openFile() const
{
    struct stat open {};
    if (m_fd < 0 || ::fstat(m_fd, &open) != 0)
        return {};
    struct stat named {};
    const bool underItsName = ::stat(m_encodedPath.constData(), &named) == 0 && named.st_dev == open.st_dev &&
                              named.st_ino == open.st_ino;
    return {static_cast<qint64>(open.st_size), underItsName};
}

bool AppendStream::followName()
{
    if (m_fd < 0 || openFile().underItsName)
        return false;
    const QString path = m_path;
    struct stat named {};
    if (::stat(m_encodedPath.constData(), &named) != 0 && errno == ENOENT) {
        // Gone from its folder: the file is made again with what it holds, so that the rows before
        // stay with the ones after.
        struct stat open {};
        QByteArray bytes;
        qsizetype got = -1;
        if (::fstat(m_fd, &open) == 0) {
            bytes.resize(static_cast<qsizetype>(open.st_size));
            for (got = 0; got < bytes.size();) {
                const ssize_t n = ::pread(m_fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got), got);
                if (n <= 0)
                    break;
                got += n;
            }
        }
        if (got != bytes.size())
            throw platform::EInOutError(
                QStringLiteral("Cannot write \"%1\": it was deleted, and what it held cannot be read back: %2")
                    .arg(path, platform::SystemErrorText(errno)),
                platform::IoDiskWriteError);
        platform::WriteWholeFile(path, bytes);
    }
    openForAppend(path);
    return true;
}

} // namespace kit
