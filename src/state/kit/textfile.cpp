#include "state/kit/textfile.h"

#include "platform/ioerror.h"
#include "state/kit/filelookup.h"
#include "state/settingsfiles.h"

#include "platform/filewrite.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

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

// What the descriptor's file holds from offset to its end: the one loop that reads a file back. A
// read the system breaks off (EINTR) is made again and a short one goes on from where it ended,
// until the system says the file ends. False with errno set when the system refuses a read.
bool readToEnd(int fd, qint64 offset, QByteArray &bytes)
{
    struct stat st {};
    const qint64 expected = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) ? static_cast<qint64>(st.st_size) - offset : 0;
    // One byte more than the file holds, so that the read that finds its end needs no more room.
    bytes.resize(static_cast<qsizetype>(std::max<qint64>(expected, 0) + 1));
    qsizetype got = 0;
    for (;;) {
        if (got == bytes.size())
            bytes.resize(got + std::max<qsizetype>(got / 2, 65536));
        const ssize_t n = ::pread(fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got), offset + got);
        if (n > 0) {
            got += n;
            continue;
        }
        if (n == 0)
            break;
        if (errno != EINTR)
            return false;
    }
    bytes.resize(got);
    return true;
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
        // Nothing there, or gone since it was looked up; a link leading nowhere is the user's.
        struct stat link {};
        if (error == ENOENT && ::lstat(QFile::encodeName(target).constData(), &link) != 0)
            throw platform::EFileNotFound(QStringLiteral("File not found: \"%1\"").arg(path));
        throw platform::ESystemRefusal(
            QStringLiteral("Cannot open \"%1\": %2").arg(target, platform::SystemErrorText(error)), error);
    }
    QByteArray bytes;
    const bool read = readToEnd(fd, 0, bytes);
    const int error = errno;
    ::close(fd);
    if (!read)
        throw platform::ESystemRefusal(
            QStringLiteral("Cannot read \"%1\": %2").arg(target, platform::SystemErrorText(error)), error);
    return bytes;
}

void WriteFileBytes(const QString &path, const QByteArray &bytes)
{
    WriteFileBytesAs(targetPath(path), bytes);
}

void WriteFileBytesAs(const QString &target, const QByteArray &bytes)
{
    if (!core::SettingsWriteWanted(target, bytes))
        return;
    platform::WriteWholeFile(target, bytes);
    core::NoteSettingsWritten(target);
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
            platform::FileCalls().unlink(encoded);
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

namespace {

bool sameFile(const struct stat &named, quint64 device, quint64 inode)
{
    return static_cast<quint64>(named.st_dev) == device && static_cast<quint64>(named.st_ino) == inode;
}

// A line as the lines of another file are held against it: without its line end and the blanks
// before it, which an editor may change.
QByteArrayView lineKey(QByteArrayView line)
{
    qsizetype end = line.size();
    while (end > 0 && (line[end - 1] == '\n' || line[end - 1] == '\r' || line[end - 1] == ' ' || line[end - 1] == '\t'))
        --end;
    return line.first(end);
}

// The lines of a text (the last one also when nothing ends it) as they are held against each
// other, and the offset after each.
struct Lines {
    std::vector<QByteArrayView> keys;
    std::vector<qsizetype> ends;
};

Lines keyedLines(const QByteArray &bytes)
{
    Lines lines;
    for (qsizetype from = 0; from < bytes.size();) {
        const qsizetype end = bytes.indexOf('\n', from);
        const qsizetype after = end < 0 ? bytes.size() : end + 1;
        lines.keys.push_back(lineKey(QByteArrayView(bytes.constData() + from, after - from)));
        lines.ends.push_back(after);
        from = after;
    }
    return lines;
}

// Where what held holds beyond the lines other shares with it begins: after the line of held that
// ends the longest run of lines the two hold alike, the run of held read back from a line of other
// taken last to first; of equal runs, the one that ends later in other and in held. 0 when they
// share no line. Of a line held many times, its last 64 places are tried.
qsizetype beyondShared(const QByteArray &held, const QByteArray &other)
{
    constexpr qsizetype kPlaces = 64;
    const Lines h = keyedLines(held);
    const Lines o = keyedLines(other);
    QHash<QByteArrayView, std::vector<qsizetype>> places;
    for (qsizetype i = 0; i < static_cast<qsizetype>(h.keys.size()); ++i)
        places[h.keys[static_cast<std::size_t>(i)]].push_back(i);
    qsizetype longest = 0;
    qsizetype beyond = 0;
    // A run that ends at line j of other is at most j + 1 lines long.
    for (qsizetype j = static_cast<qsizetype>(o.keys.size()) - 1; j >= 0 && j + 1 > longest; --j) {
        const auto found = places.constFind(o.keys[static_cast<std::size_t>(j)]);
        if (found == places.cend())
            continue;
        const std::vector<qsizetype> &at = *found;
        const auto count = static_cast<qsizetype>(at.size());
        for (qsizetype k = count - 1; k >= std::max<qsizetype>(0, count - kPlaces); --k) {
            const qsizetype i = at[static_cast<std::size_t>(k)];
            qsizetype run = 0;
            while (run <= j && run <= i
                   && o.keys[static_cast<std::size_t>(j - run)] == h.keys[static_cast<std::size_t>(i - run)])
                ++run;
            if (run > longest) {
                longest = run;
                beyond = h.ends[static_cast<std::size_t>(i)];
            }
        }
    }
    return beyond;
}

} // namespace

AppendStream::OpenFile AppendStream::openFile() const
{
    if (m_fd < 0)
        return {};
    struct stat named {};
    if (::stat(m_encodedPath.constData(), &named) == 0 && sameFile(named, m_device, m_inode))
        return {static_cast<qint64>(named.st_size), true};
    struct stat open {};
    if (::fstat(m_fd, &open) != 0)
        return {};
    return {static_cast<qint64>(open.st_size), false};
}

QByteArray AppendStream::bytesFrom(qint64 offset) const
{
    QByteArray bytes;
    if (m_fd < 0 || !readToEnd(m_fd, offset, bytes))
        throw platform::EInOutError(QStringLiteral("Cannot read \"%1\": %2")
                                        .arg(m_path, platform::SystemErrorText(m_fd < 0 ? EBADF : errno)),
                                    platform::IoDiskReadError);
    return bytes;
}

namespace {

// The folder of an encoded name, with its last slash; empty for a name in the current folder.
QByteArray folderOf(const QByteArray &encoded)
{
    return encoded.left(encoded.lastIndexOf('/') + 1);
}

[[noreturn]] void cannotWrite(const QString &path, const QString &cause)
{
    throw platform::EInOutError(QStringLiteral("Cannot write \"%1\": %2").arg(path, cause), platform::IoDiskWriteError);
}

} // namespace

AppendStream::Followed AppendStream::followName()
{
    if (m_fd < 0)
        return {};
    struct stat named {};
    if (::stat(m_encodedPath.constData(), &named) == 0) {
        if (sameFile(named, m_device, m_inode))
            return {static_cast<qint64>(named.st_size), false};
        if (S_ISDIR(named.st_mode))
            cannotWrite(m_path, platform::SystemErrorText(EISDIR));
        return followIntoOther();
    }
    if (errno != ENOENT)
        cannotWrite(m_path, platform::SystemErrorText(errno));
    // Gone from its folder: the file is made again with all it holds, so that the rows before
    // stay with the ones after; not before its folder is there with room for it.
    const QByteArray folder = folderOf(m_encodedPath);
    struct stat there {};
    if (::stat(folder.isEmpty() ? "." : folder.constData(), &there) != 0)
        cannotWrite(m_path, platform::SystemErrorText(errno));
    struct stat open {};
    if (::fstat(m_fd, &open) == 0 && !platform::RoomFor(folder, static_cast<qint64>(open.st_size)))
        cannotWrite(m_path, platform::SystemErrorText(ENOSPC));
    QByteArray bytes;
    if (!readToEnd(m_fd, 0, bytes))
        cannotWrite(m_path, QStringLiteral("it was deleted, and what it held cannot be read back: %1")
                                .arg(platform::SystemErrorText(errno)));
    const QString path = m_path;
    platform::WriteWholeFile(path, bytes);
    openForAppend(path);
    return {static_cast<qint64>(bytes.size()), true};
}

AppendStream::Followed AppendStream::followIntoOther()
{
    QByteArray held;
    if (!readToEnd(m_fd, 0, held))
        cannotWrite(m_path, QStringLiteral("another file took its name, and what this one held cannot be read back: %1")
                                .arg(platform::SystemErrorText(errno)));
    AppendStream next;
    next.openForAppend(m_path);
    QByteArray other;
    if (!readToEnd(next.m_fd, 0, other))
        cannotWrite(m_path, QStringLiteral("another file took its name, and it cannot be read: %1")
                                .arg(platform::SystemErrorText(errno)));
    // The other file's last line ended, so that what follows it starts a line of its own.
    QByteArray carried = !other.isEmpty() && !other.endsWith('\n') ? QByteArrayLiteral("\r\n") : QByteArray();
    carried += QByteArrayView(held).sliced(beyondShared(held, other));
    if (!carried.isEmpty()) {
        if (!platform::RoomFor(folderOf(m_encodedPath), carried.size()))
            cannotWrite(m_path, platform::SystemErrorText(ENOSPC));
        next.writeBytes(carried.constData(), carried.size());
    }
    take(std::exchange(next.m_fd, -1), next.m_path, next.m_encodedPath);
    return {static_cast<qint64>(other.size() + carried.size()), true};
}

} // namespace kit
