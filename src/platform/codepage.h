#pragma once
// The system's ANSI code page: Windows-1252.
#include <QByteArray>
#include <QString>

namespace platform {

QByteArray ToWindows1252(const QString &text);  // unmappable characters become '?'
QString FromWindows1252(const QByteArray &bytes);

} // namespace platform
