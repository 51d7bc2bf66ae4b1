#include "files/rtfwriter.h"

#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/jpeg.h"
#include "state/kit/textfile.h"

namespace files {

namespace {

// "\uN " for a character: N its code as a signed 16-bit number; one fallback character follows,
// the default of \uc.
QByteArray unicodeWord(QChar c)
{
    return "\\u" + QByteArray::number(static_cast<int16_t>(c.unicode())) + ' ';
}

} // namespace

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
    for (const char *fixed : {R"({\rtf1\ansi \deff0\deflang1033)", R"({\fonttbl)",
                              R"({\f0\fmodern\fcharset0\fprq2 Courier New;})", R"({\f1\ftech\fcharset2\fprq2 Symbol;})",
                              R"({\f2\froman\fcharset0\fprq2 Times New Roman;})",
                              R"({\f3\fswiss\fcharset0\fprq2 Arial;}})"})
        line(fixed);
    for (const QByteArray &page : pageLines)
        line(page);
}

void RtfWriter::jpegPicture(const QByteArray &jpeg, QByteArrayView scale)
{
    const QSize pixels = platform::JpegPixelSize(jpeg).expandedTo(QSize(0, 0));
    // In a group of a proportional font: a reader that turns a run of a monospaced font into
    // code would take the picture for text.
    text(R"({\f2{\pict\jpegblip)");
    text("\\picw" + QByteArray::number(pixels.width()) + "\\pich" + QByteArray::number(pixels.height()));
    line(scale);
    constexpr qsizetype bytesPerLine = 64;
    for (qsizetype at = 0; at < jpeg.size(); at += bytesPerLine)
        line(jpeg.mid(at, bytesPerLine).toHex());
    line("}} ");
}

void RtfWriter::save(const QString &path) const
{
    kit::WriteFileBytes(path, m_bytes);
}

QByteArray RtfSymbolText(QStringView unicode, QByteArrayView symbolLetters)
{
    Q_ASSERT(unicode.size() == symbolLetters.size());
    QByteArray out = R"({\f1)";
    for (qsizetype i = 0; i < unicode.size() && i < symbolLetters.size(); ++i) {
        out += unicodeWord(unicode[i]);
        out += symbolLetters[i];
    }
    out += '}';
    return out;
}

QByteArray RtfEscape(const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    // Line ends as one '\n' each; control characters other than line ends and tabs have no glyph.
    QString plain;
    plain.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r') {
            if (i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
            plain += u'\n';
        } else if (c == u'\n' || c == u'\t' || c.category() != QChar::Other_Control) {
            plain += c;
        }
    }
    QByteArray out;
    for (qsizetype i = 0; i < plain.size(); ++i) {
        const QChar u = plain.at(i);
        if (u.isSurrogate()) {
            // A character beyond 16 bits, or half of one: readers take no pair of "\u" words.
            if (u.isHighSurrogate() && i + 1 < plain.size() && plain.at(i + 1).isLowSurrogate())
                ++i;
            out += '?';
            continue;
        }
        const char c = platform::ToWindows1252(QString(u)).front();
        const auto b = static_cast<unsigned char>(c);
        if (c == '?' && u != u'?') {
            // Outside the code page: Unicode, and "?" for a reader without it.
            out += unicodeWord(u) + '?';
        } else if (c == '\n') {
            // A reader takes a line end in the document for nothing.
            out += "\\line ";
        } else if (c == '\t') {
            out += "\\tab ";
        } else if (c == '\\' || c == '{' || c == '}') {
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

std::optional<RtfReportTarget> AskRtfReport(const QString &folder)
{
    QString comment;
    if (!platform::InputQuery(QStringLiteral("Comments"), QStringLiteral("Comments to save with this measurement:"),
                              comment))
        return std::nullopt;

    platform::FileDialogOptions options;
    options.dir = folder;
    options.filter = QStringLiteral("RTF files (*.rtf)|*.RTF");
    options.overwritePrompt = true;
    options.requiredExt = QStringLiteral("RTF");
    const QString path = platform::SaveFileDialog(options);
    if (path.isEmpty())
        return std::nullopt;
    return RtfReportTarget{RtfEscape(comment), path};
}

} // namespace files
