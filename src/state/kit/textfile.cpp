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

WriteFaultHook &writeFaultHook()
{
    static WriteFaultHook hook;
    return hook;
}

qint64 &writeFaultOffset()
{
    static qint64 offset = 0;
    return offset;
}

// The bytes of this write that reach the disk before it fails; -1 when it does not fail.
qint64 bytesBeforeFault(const QString &path, qint64 size, qint64 offset = 0)
{
    if (!writeFaultHook())
        return -1;
    writeFaultOffset() = offset;
    return writeFaultHook()(path, size);
}

// Where an append to the file of that name begins, asked only while a hook listens.
qint64 fileSizeWhileHooked(const QString &path)
{
    struct stat st {};
    if (!writeFaultHook() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return 0;
    return static_cast<qint64>(st.st_size);
}

// Where an append through the descriptor begins, asked only while a hook listens.
qint64 appendOffset(int fd)
{
    if (!writeFaultHook() || fd < 0)
        return 0;
    struct stat st {};
    return ::fstat(fd, &st) == 0 ? static_cast<qint64>(st.st_size) : 0;
}

} // namespace

void SetWriteFaultHook(WriteFaultHook hook)
{
    writeFaultHook() = std::move(hook);
}

qint64 WriteFaultOffset()
{
    return writeFaultOffset();
}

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
    const qint64 reaching = bytesBeforeFault(target, bytes.size());
    if (reaching == 0)
        throw platform::EInOutError(QStringLiteral("Cannot create \"%1\": the disk refused it").arg(target),
                                    platform::IoDiskWriteError);
    if (reaching > 0)
        throw platform::EInOutError(QStringLiteral("Cannot write \"%1\": the disk failed").arg(target),
                                    platform::IoDiskWriteError);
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
    const qint64 reaching = bytesBeforeFault(target, bytes.size(), fileSizeWhileHooked(target));
    // A refused open makes no file.
    if (reaching == 0)
        throw platform::EInOutError(QStringLiteral("Cannot open \"%1\": the disk refused it").arg(target),
                                    platform::IoDiskWriteError);
    AppendStream file;
    file.openForAppend(target);
    file.writeBytes(bytes.constData(), bytes.size(), reaching);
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
    int fd = ::open(encoded.constData(), O_RDWR | flags, 0666);
    if (fd < 0 && errno == EACCES)
        fd = ::open(encoded.constData(), O_WRONLY | flags, 0666);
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
    writeBytes(m_encoded.constData(), m_encoded.size(), bytesBeforeFault(m_path, m_encoded.size(), appendOffset(m_fd)));
    return m_encoded.size();
}

void AppendStream::writeLines(const QStringList &lines)
{
    const QByteArray bytes = joinLines(lines);
    writeBytes(bytes.constData(), bytes.size(), bytesBeforeFault(m_path, bytes.size(), appendOffset(m_fd)));
}

void AppendStream::writeBytes(const char *bytes, qint64 size, qint64 reaching)
{
    if (m_fd < 0)
        throw platform::EInOutError(QStringLiteral("File not open for writing: \"%1\"").arg(m_path),
                                    platform::IoDiskWriteError);
    const qint64 asked = reaching >= 0 ? std::min(reaching, size) : size;
    const qint64 written = platform::WriteAll(m_fd, bytes, asked);
    if (written == size)
        return;
    QString cause = reaching >= 0 && written == asked ? QStringLiteral("the disk failed") : platform::SystemErrorText(errno);
    // The part that reached the file goes again: a row is in the file whole or not at all. The
    // offset of an appending descriptor is the file's end after its own write.
    if (written > 0) {
        const off_t end = ::lseek(m_fd, 0, SEEK_CUR);
        if (end < 0 || ::ftruncate(m_fd, end - written) != 0)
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
        ::close(m_fd);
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
