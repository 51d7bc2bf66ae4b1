/*
 * Converts between Qt's UTF-16 text and Windows-1252 bytes using one table for the bytes
 * 0x80..0x9F, where the code page differs from Latin-1. ToWindows1252 reserves one byte per UTF-16
 * unit and hands the work to AppendWindows1252; FromWindows1252 maps each byte to one character.
 */
#include "platform/codepage.h"

namespace platform {

namespace {

// Unicode code points of the bytes 0x80..0x9F; 0 where Windows-1252 leaves a byte undefined.
constexpr char16_t kHigh[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
    0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

} // namespace

QByteArray ToWindows1252(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    AppendWindows1252(text, out);
    return out;
}

void AppendWindows1252(QStringView text, QByteArray &out)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t u = text.at(i).unicode();
        // A valid surrogate pair is one character above U+FFFF, which the code page cannot hold,
        // so both units become a single '?'. A lone surrogate falls through to the table search
        // and also becomes '?'.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;  // one character outside the code page
            out.append('?');
            continue;
        }
        if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) {
            out.append(static_cast<char>(u));
            continue;
        }
        char mapped = '?';
        // Example: U+20AC is at index 0 of the table, so it becomes byte 0x80; a character found
        // nowhere stays '?'.
        for (int i = 0; i < 32; ++i)
            if (kHigh[i] == u && u != 0) {
                mapped = static_cast<char>(0x80 + i);
                break;
            }
        // The bytes the code page leaves undefined come back as themselves.
        if (u >= 0x80 && u < 0xA0 && kHigh[u - 0x80] == 0)
            mapped = static_cast<char>(u);
        out.append(mapped);
    }
}

QString FromWindows1252(const QByteArray &bytes)
{
    QString out;
    out.reserve(bytes.size());
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        // An undefined byte such as 0x81 becomes U+0081, which AppendWindows1252 turns back into
        // 0x81.
        if (b >= 0x80 && b < 0xA0)
            out.append(QChar(kHigh[b - 0x80] ? kHigh[b - 0x80] : char16_t(b)));
        else
            out.append(QChar(char16_t(b)));
    }
    return out;
}

} // namespace platform
