#pragma once
// The system's ANSI code page: Windows-1252.
#include <QByteArray>
#include <QString>
#include <QStringView>

namespace platform {

QByteArray ToWindows1252(const QString &text);  // unmappable characters become '?'
// The same appended to out: within out's capacity nothing is taken from the heap.
void AppendWindows1252(QStringView text, QByteArray &out);
QString FromWindows1252(const QByteArray &bytes);

} // namespace platform
