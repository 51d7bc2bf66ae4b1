#pragma once
// Text files for users: Windows-1252 with CR LF line ends.
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace kit {

QByteArray ToWindows1252(const QString &text);    // unmappable characters become '?'
QString FromWindows1252(const QByteArray &bytes);

// Lines of a text file (CR LF or LF), decoded from Windows-1252; throws platform::EInOutError.
QStringList ReadTextLines(const QString &path);
// Writes the lines whole (each ended by CR LF) through a temporary file and a rename.
void WriteTextLines(const QString &path, const QStringList &lines);
// Appends the lines (each ended by CR LF), creating the file when needed.
void AppendTextLines(const QString &path, const QStringList &lines);

} // namespace kit
