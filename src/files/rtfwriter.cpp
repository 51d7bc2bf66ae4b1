#include "files/rtfwriter.h"

#include "platform/codepage.h"
#include "state/kit/textfile.h"

namespace files {

void RtfWriter::text(QByteArrayView bytes)
{
    m_bytes += bytes;
}

void RtfWriter::line(QByteArrayView bytes)
{
    m_bytes += bytes;
    m_bytes += "\r\n";
}

void RtfWriter::header(const QByteArrayList &pageLines)
{
    for (const char *fixed : {R"({\rtf1\ansi \deff5\deflang1033)", R"({\fonttbl)",
                              R"({\f0\fmodern\fcharset0\fprq2 Courier New;})", R"({\f1\ftech\fcharset2\fprq2 Symbol;})",
                              R"({\f2\froman\fcharset0\fprq2 Times New Roman;})",
                              R"({\f3\fswiss\fcharset0\fprq2 Arial;}})"})
        line(fixed);
    for (const QByteArray &page : pageLines)
        line(page);
}

void RtfWriter::jpegPicture(const QByteArray &jpeg, QByteArrayView scale)
{
    text(R"({\pict\jpegblip)");
    text(scale);
    text("\\bin" + QByteArray::number(jpeg.size()) + ' ');
    text(jpeg);
    line("} ");
}

void RtfWriter::save(const QString &path) const
{
    kit::WriteFileBytes(path, m_bytes);
}

QByteArray RtfEscape(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    QByteArray out;
    for (const char c : platform::ToWindows1252(text)) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\' || c == '{' || c == '}') {
            out += '\\';
            out += c;
        } else if (b >= 0x80) {
            out += "\\'";
            out += hex[b >> 4];
            out += hex[b & 0x0F];
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace files
