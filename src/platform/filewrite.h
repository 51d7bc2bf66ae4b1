#pragma once
// The one road of every whole file the program writes: a temporary file in the target's folder,
// written, flushed to the disk and closed, every step checked, then renamed over the target. A
// failure at any step removes the temporary file and leaves the target as it was.
#include <QByteArray>
#include <QString>

namespace platform {

// Writes the file whole under exactly that name (over the file a link there leads to). Throws
// EInOutError "Cannot write "<path>": <the system's cause>" and leaves the old file whole.
void WriteWholeFile(const QString &path, const char *data, qsizetype size);
inline void WriteWholeFile(const QString &path, const QByteArray &bytes)
{
    WriteWholeFile(path, bytes.constData(), bytes.size());
}

// The system's text for an error number ("No space left on device", "File too large").
QString SystemErrorText(int error);

// Writes size bytes at the descriptor's position (its end when opened for appending), again and
// again until all are written. Answers the bytes written: fewer than size, with errno set, when
// the system takes no more.
qsizetype WriteAll(int fd, const char *data, qsizetype size);

} // namespace platform
