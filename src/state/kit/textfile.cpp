#include "state/kit/textfile.h"

#include "platform/ioerror.h"
#include "state/kit/filelookup.h"

#include "platform/filewrite.h"

#include <QFile>
#include <algorithm>
#include <cerrno>
#include <utility>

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
        const AppendStream::OpenFile made = file.openFile();
        if (!existed && made.underItsName && made.size == 0)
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
    take(fd, target, encoded);
}

void AppendStream::take(int fd, const QString &path, const QByteArray &encoded)
{
    close();
    m_fd = fd;
    m_path = path;
    m_encodedPath = encoded;
    // The file the name leads to now.
    struct stat open {};
    const bool known = ::fstat(fd, &open) == 0;
    m_device = known ? static_cast<quint64>(open.st_dev) : 0;
    m_inode = known ? static_cast<quint64>(open.st_ino) : 0;
    m_confirmed = known ? static_cast<qint64>(open.st_size) : 0;
    m_looked = false;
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
    const bool looked = std::exchange(m_looked, false);
    const qint64 written = calls.write(m_fd, bytes, size);
    if (written == size) {
        if (looked)
            m_confirmed += size;
        return;
    }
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

namespace {

enum class NameLeads { ToTheFile, Elsewhere, Nowhere };

// Where a name leads, held against a file's device and inode: one stat. The size is the file's
// under the name.
NameLeads lookAtName(const QByteArray &name, quint64 device, quint64 inode, qint64 &size)
{
    struct stat named {};
    if (::stat(name.constData(), &named) != 0)
        return errno == ENOENT ? NameLeads::Nowhere : NameLeads::Elsewhere;
    size = static_cast<qint64>(named.st_size);
    return static_cast<quint64>(named.st_dev) == device && static_cast<quint64>(named.st_ino) == inode
               ? NameLeads::ToTheFile
               : NameLeads::Elsewhere;
}

// What the open file holds from offset on; false with errno set when it cannot be read back.
bool readFrom(int fd, qint64 offset, QByteArray &bytes)
{
    struct stat open {};
    if (::fstat(fd, &open) != 0)
        return false;
    bytes.resize(static_cast<qsizetype>(std::max<qint64>(static_cast<qint64>(open.st_size) - offset, 0)));
    for (qsizetype got = 0; got < bytes.size();) {
        const ssize_t n = ::pread(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got), offset + got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = EIO;
            return false;
        }
        got += n;
    }
    return true;
}

// How many of the first bytes of carried the open file ends with, up to a line's end in them.
qsizetype heldAtTheEnd(int fd, const QByteArray &carried)
{
    struct stat open {};
    if (carried.isEmpty() || ::fstat(fd, &open) != 0)
        return 0;
    const qint64 size = static_cast<qint64>(open.st_size);
    QByteArray tail(static_cast<qsizetype>(std::min<qint64>(size, carried.size())), Qt::Uninitialized);
    if (::pread(fd, tail.data(), static_cast<size_t>(tail.size()), size - tail.size()) != tail.size())
        return 0;
    for (qsizetype held = tail.size(); held > 0; --held)
        if (carried[held - 1] == '\n' && tail.endsWith(QByteArrayView(carried.constData(), held)))
            return held;
    return 0;
}

} // namespace

AppendStream::OpenFile AppendStream::openFile() const
{
    if (m_fd < 0)
        return {};
    qint64 size = -1;
    if (lookAtName(m_encodedPath, m_device, m_inode, size) == NameLeads::ToTheFile)
        return {size, true};
    struct stat open {};
    if (::fstat(m_fd, &open) != 0)
        return {};
    return {static_cast<qint64>(open.st_size), false};
}

AppendStream::Followed AppendStream::followName()
{
    if (m_fd < 0)
        return {};
    qint64 size = -1;
    const NameLeads leads = lookAtName(m_encodedPath, m_device, m_inode, size);
    if (leads == NameLeads::ToTheFile) {
        m_confirmed = size;
        m_looked = true;
        return {size, false};
    }
    const QString path = m_path;
    QByteArray bytes;
    if (leads == NameLeads::Nowhere) {
        // Gone from its folder: the file is made again with all it holds, so that the rows before
        // stay with the ones after.
        if (!readFrom(m_fd, 0, bytes))
            throw platform::EInOutError(
                QStringLiteral("Cannot write \"%1\": it was deleted, and what it held cannot be read back: %2")
                    .arg(path, platform::SystemErrorText(errno)),
                platform::IoDiskWriteError);
        platform::WriteWholeFile(path, bytes);
        openForAppend(path);
        m_looked = true;
        return {m_confirmed, true};
    }
    // Another file under the name: it takes what the open file gained since the name last led
    // there, which may have been written after the other file took the name; what it ends with of
    // that was read by the program that saved it.
    if (!readFrom(m_fd, m_confirmed, bytes))
        throw platform::EInOutError(
            QStringLiteral("Cannot write \"%1\": another file took its name, and what was written since cannot be read back: %2")
                .arg(path, platform::SystemErrorText(errno)),
            platform::IoDiskWriteError);
    AppendStream next;
    next.openForAppend(path);
    const qsizetype held = heldAtTheEnd(next.m_fd, bytes);
    if (held < bytes.size())
        next.writeBytes(bytes.constData() + held, bytes.size() - held);
    take(std::exchange(next.m_fd, -1), next.m_path, next.m_encodedPath);
    m_looked = true;
    return {m_confirmed, true};
}

} // namespace kit
