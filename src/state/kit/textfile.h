#pragma once
// Text files for users: Windows-1252 with CR LF line ends.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

#include "platform/codepage.h"

class QFile;

namespace kit {

using platform::FromWindows1252;
using platform::ToWindows1252;

// Lines of a text file (CR LF or LF), decoded from Windows-1252; throws platform::EInOutError.
QStringList ReadTextLines(const QString &path);
// Writes the lines whole (each ended by CR LF) through a temporary file and a rename.
void WriteTextLines(const QString &path, const QStringList &lines);
// Appends the lines (each ended by CR LF), creating the file when needed.
void AppendTextLines(const QString &path, const QStringList &lines);

// The whole content of an existing file (found whatever the case of its name); throws
// platform::EInOutError.
QByteArray ReadFileBytes(const QString &path);
// Writes the file whole through a temporary file and a rename, over an existing file of the same
// name in any case; throws platform::EInOutError on any failed step.
void WriteFileBytes(const QString &path, const QByteArray &bytes);
// The same under exactly that name, for a caller that has looked the folder up itself
// (FolderFiles).
void WriteFileBytesAs(const QString &target, const QByteArray &bytes);

// A text file kept open for appending: every write is encoded, written and flushed at once, and
// asks the write-fault hook first as AppendTextLines does. Failures throw platform::EInOutError.
class AppendStream {
public:
    AppendStream();
    ~AppendStream();
    AppendStream(const AppendStream &) = delete;
    AppendStream &operator=(const AppendStream &) = delete;

    // Creates the file (an existing one is emptied) and keeps it open.
    void create(const QString &path);
    // Opens the file for appending, creating it when missing.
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
    // The open file's size, and whether a name in its folder still leads to it (false once it was
    // deleted, or replaced by another file renamed over it); -1 and false when it is not open.
    struct OpenFile {
        qint64 size = -1;
        bool named = false;
    };
    OpenFile openFile() const;

private:
    void open(const QString &path, bool truncate);
    void writeBytes(const QByteArray &bytes);
    void writeBytes(const char *bytes, qint64 size);

    std::unique_ptr<QFile> m_file;
    QString m_path;
    QByteArray m_encoded;  // the text of a write, kept for the next
};

// A disk that fails, for tests: every whole write and every append asks the hook first, which
// answers how many bytes reach the disk before the write fails (-1: none fails). A whole write
// that fails leaves the file as it was; an append leaves what reached the disk.
using WriteFaultHook = std::function<qint64(const QString &path, qint64 size)>;
void SetWriteFaultHook(WriteFaultHook hook);

} // namespace kit
