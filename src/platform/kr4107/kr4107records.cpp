/*
 * Converts the fixed-width text fields of the driver records to and from QString through
 * Windows-1252, bounded by the field width.
 */
#include "platform/kr4107/kr4107records.h"

#include "platform/codepage.h"

namespace platform {

QString FixedText(const char *field, std::size_t n)
{
    std::size_t len = 0;
    while (len < n && field[len] != '\0')
        ++len;
    return FromWindows1252(QByteArray(field, static_cast<qsizetype>(len)));
}

void SetFixedText(char *field, std::size_t n, const QString &text)
{
    const QByteArray bytes = ToWindows1252(text).left(static_cast<qsizetype>(n));
    // Zeroing the whole field first pads a shorter text, so no old bytes follow it.
    std::memset(field, 0, n);
    std::memcpy(field, bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

} // namespace platform
