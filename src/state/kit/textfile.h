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

// The whole content of an existing file (found whatever the case of its name). A file the system
// does not let be opened or read (missing too) throws platform::ESystemRefusal naming its cause.
QByteArray ReadFileBytes(const QString &path);
// Writes the file whole through a temporary file and a rename (platform::WriteWholeFile), over an
// existing file of the same name in any case; throws platform::EInOutError on any failed step and
// leaves the old file whole.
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
    // Keeps the stream on the file its name leads to. When that is no longer the open file, the
    // file now under the name is opened for appending and takes what the open file gained since
    // the name was last found leading to it (at the open, or at the last followName and the write
    // right after it), but for the first whole lines of it that it already ends with (the program
    // that saved it read them); when there is none, the open file is made again under the name
    // with all it holds. So no write between two looks is lost from the file under the name, nor
    // held twice. Answers the size of the file under the name and whether the stream moved to it:
    // one stat of the name while it leads to the open file. Throws
    // platform::EInOutError when it cannot, the stream then left on the file it had, to try again.
    struct Followed {
        qint64 size = -1;
        bool moved = false;
    };
    Followed followName();

private:
    void open(const QString &path, bool truncate);
    void take(int fd, const QString &path, const QByteArray &encoded);
    void writeBytes(const char *bytes, qint64 size);
    friend void AppendTextLines(const QString &path, const QStringList &lines);

    int m_fd = -1;
    QString m_path;
    QByteArray m_encodedPath;  // the name as the system takes it
    quint64 m_device = 0;      // the open file's device and inode
    quint64 m_inode = 0;
    qint64 m_confirmed = 0;    // its size when its name was last found leading to it
    bool m_looked = false;     // a look found it just now: the next write counts as confirmed
    QByteArray m_encoded;      // the text of a write, kept for the next
};

} // namespace kit
