#pragma once
// Text files for users: Windows-1252 with CR LF line ends.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/codepage.h"

namespace kit {

using platform::FromWindows1252;
using platform::ToWindows1252;

// Lines of a text file (CR LF or LF), decoded from Windows-1252; throws as ReadFileBytes.
QStringList ReadTextLines(const QString &path);
// The same for a file the program keeps, every line of which it ends: a file whose last line has
// no line end was cut inside it, and throws platform::EInOutError naming that line.
QStringList ReadEndedTextLines(const QString &path);
// Writes the lines whole (each ended by CR LF) through a temporary file and a rename.
void WriteTextLines(const QString &path, const QStringList &lines);
// Appends the lines (each ended by CR LF) whole or not at all, creating the file when needed (a
// file it made is not left behind empty when the disk refuses the lines).
void AppendTextLines(const QString &path, const QStringList &lines);

// The whole content of an existing file (found whatever the case of its name). A missing file (one
// gone since it was looked up too) throws platform::EFileNotFound; one the system does not let be
// opened or read throws platform::ESystemRefusal naming its cause.
QByteArray ReadFileBytes(const QString &path);
// Writes the file whole through a temporary file and a rename (platform::WriteWholeFile), over an
// existing file of the same name in any case; throws platform::EInOutError on any failed step and
// leaves the old file whole. A settings file the system refused is written only as
// core::SettingsWriteWanted says (the user's save).
void WriteFileBytes(const QString &path, const QByteArray &bytes);
// The same under exactly that name, for a caller that has looked the folder up itself
// (FolderFiles).
void WriteFileBytesAs(const QString &target, const QByteArray &bytes);

// A text file kept open for appending. Every write goes to the disk at once, unbuffered, and is
// whole or not there at all: a write the disk refuses part-way is cut back to the size before it,
// so that the file holds what the caller was told it holds. Every write is one write of the file
// road's calls (platform::FileCalls), as AppendTextLines is. Failures throw platform::EInOutError
// naming the system's cause.
class AppendStream {
public:
    AppendStream();
    ~AppendStream();
    AppendStream(const AppendStream &) = delete;
    AppendStream &operator=(const AppendStream &) = delete;

    // Creates the file (an existing one is emptied) and keeps it open.
    void create(const QString &path);
    // Opens the file for appending, creating it when missing. A failed open leaves the stream as
    // it was.
    void openForAppend(const QString &path);
    // Within the room of the stream's buffer a write takes nothing from the heap. Returns the
    // bytes written.
    qint64 write(QStringView text);
    qint64 write(const QString &text) { return write(QStringView(text)); }
    // Each line ended by CR LF, in one write.
    void writeLines(const QStringList &lines);
    // The bytes as they are, in one write.
    void writeBytes(const char *bytes, qint64 size);
    void close();
    bool isOpen() const;
    // The file's name while open or after close; empty before the first open.
    QString path() const { return m_path; }
    // The open file's size, and whether its name still leads to it (false once it was deleted or
    // renamed away, or another file was saved over it): one stat of the name, held against the
    // device and inode of the file the stream opened (and an fstat when it leads elsewhere). -1 and
    // false when it is not open.
    struct OpenFile {
        qint64 size = -1;
        bool underItsName = false;
    };
    OpenFile openFile() const;
    // Keeps the stream on the file its name leads to. When another file took the name, it becomes
    // the stream's file and takes what the open file holds beyond the lines the two share (beyond
    // the longest run of lines alike in both that ends at a line of the other file, lines held
    // against each other without their line ends and the blanks before them), after a line end
    // when its last line has none: the rows another program's save would drop are carried into
    // it, and those it kept are not held twice. When no
    // file is under the name, the open file is made again there with all it holds, once its folder
    // is there with room for it. Answers the size of the file under the name and whether the
    // stream moved to it: one stat of the name while it leads to the open file. Throws
    // platform::EInOutError when it cannot (a folder under the name before anything is read or
    // written), the stream then left on the file it had, to try again.
    struct Followed {
        qint64 size = -1;
        bool moved = false;
    };
    Followed followName();
    // What the open file holds from offset to its end, read by its descriptor. Throws
    // platform::EInOutError naming the system's cause when it cannot be read back.
    QByteArray bytesFrom(qint64 offset) const;

private:
    void open(const QString &path, bool truncate);
    void take(int fd, const QString &path, const QByteArray &encoded);
    Followed followIntoOther();

    int m_fd = -1;
    QString m_path;
    QByteArray m_encodedPath;  // the name as the system takes it
    quint64 m_device = 0;      // the open file's device and inode
    quint64 m_inode = 0;
    QByteArray m_encoded;      // the text of a write, kept for the next
};

} // namespace kit
