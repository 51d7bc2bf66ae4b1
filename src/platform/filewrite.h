#pragma once
// The one road of every whole file the program writes: a temporary file in the target's folder,
// written, flushed to the disk and closed, every step checked, then renamed over the target. A
// failure at any step removes the temporary file and leaves the target as it was. Appends take
// the same system calls (WriteCalls).
#include <QByteArray>
#include <QString>

namespace platform {

// Writes the file whole under exactly that name (over the file a link there leads to). Throws
// EInOutError "Cannot write "<path>": <the system's cause>" and leaves the old file whole; a folder
// under the name is refused before anything is written. The new file keeps the old one's mode, but
// that its owner may always read and write it.
void WriteWholeFile(const QString &path, const char *data, qsizetype size);
inline void WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    WriteWholeFile(path, bytes.constData(), bytes.size());
}

// The temporary file beside target that a whole file is written to: a dot, target's name cut
// between two characters, and suffix, in target's folder. The name is at most nameMax bytes (the
// folder's NAME_MAX) and never more than 255, which some file systems report in other units.
QByteArray TemporaryName(const QByteArray &target, const QByteArray &suffix, long nameMax);

// Whether the folder has room for so many bytes more, as far as the system tells.
bool RoomFor(const QByteArray &folder, qint64 bytes);

// Removes the file (or link) at path through the calls below; false with errno set when it cannot.
bool RemoveFile(const QString &path);

// The system's text for an error number ("No space left on device", "File too large").
QString SystemErrorText(int error);

// The system calls of the file road: every whole file and every append goes through them, each
// save's bytes in one write, and so do the renames and deletions of files. The program's are the
// system's own; a test may put a disk that fails in their place. Failures answer -1 (write: fewer
// bytes) with errno set.
class WriteCalls {
public:
    virtual ~WriteCalls() = default;
    // A new file (O_CREAT | O_EXCL) named name, the temporary that goes over target.
    virtual int create(const QByteArray &name, const QByteArray &target);
    // A file written where it is (appended to), with the flags of open(2).
    virtual int open(const QByteArray &name, int flags);
    // Writes size bytes at the descriptor's position (its end when opened for appending), again
    // and again until all are written. Answers the bytes written: fewer than size when the system
    // takes no more.
    virtual qsizetype write(int fd, const char *data, qsizetype size);
    virtual int fdatasync(int fd);
    virtual int close(int fd);
    virtual int rename(const QByteArray &from, const QByteArray &to);
    virtual int unlink(const QByteArray &name);
    virtual int ftruncate(int fd, qint64 size);
};

// The calls every write of the road goes through.
WriteCalls &FileCalls();
// Puts calls in the place of the system's (nullptr: the system's again); answers the ones before.
WriteCalls *SetFileCalls(WriteCalls *calls);

} // namespace platform
