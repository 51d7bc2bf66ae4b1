#pragma once
// Rich Text documents of the program's reports, built in memory and written whole, so that a
// failure leaves no half report. Texts given to text() and line() are bytes as they are
// (control words, braces and backslashes included); what a user typed goes through RtfEscape.
#include <QByteArray>
#include <QByteArrayList>
#include <QByteArrayView>
#include <QString>
#include <optional>

namespace files {

class RtfWriter {
public:
    // The bytes, without a line end.
    void text(QByteArrayView bytes);
    // The bytes followed by CR LF.
    void line(QByteArrayView bytes);
    // The document's opening with Courier New as its default font, the font table (Courier New,
    // Symbol, Times New Roman, Arial), then the caller's page lines (paper size, orientation,
    // margins), each a line.
    void header(const QByteArrayList &pageLines);
    // One picture in a group of Times New Roman: "{\f2{\pict\jpegblip", "\picw" and "\pich" with
    // its width and height in pixels (0 when it has no frame header), and the scale text when
    // given (such as "\picscalex65\picscaley65 ") as a line; the JPEG bytes in lower-case hex, 64
    // bytes a line; and the line "}} ".
    void jpegPicture(const QByteArray &jpeg, QByteArrayView scale = {});

    const QByteArray &bytes() const { return m_bytes; }
    // Through a temporary file and a rename; throws platform::EInOutError.
    void save(const QString &path) const;

private:
    QByteArray m_bytes;
};

// Characters of the header's Symbol font (\f1) that every reader shows: each as its Unicode code,
// which readers of Unicode take, followed by the Symbol font's letter for it, which older readers
// show in that font; one group. RtfSymbolText(u"\u0394\u03bb", "Dl") gives
// "{\f1\u916 D\u955 l}" (delta lambda).
QByteArray RtfSymbolText(QStringView unicode, QByteArrayView symbolLetters);

// Text for a document: "\", "{" and "}" escaped by a backslash, characters outside ASCII as
// "\'hh" of their Windows-1252 byte, characters that code page lacks as "\uN ?" (a character
// beyond 16 bits as "?"), line ends (CR LF, CR or LF) as "\line " and tabs as "\tab "; other
// control characters are left out.
QByteArray RtfEscape(const QString &text);

// Where a report goes: the comment the user gave for it (escaped) and the file chosen.
struct RtfReportTarget {
    QByteArray comment;
    QString path;
};
// Asks for the comment to save with a measurement, then for an RTF file, the dialog starting in
// folder; nothing when either is cancelled (Escape in the comment box ends the command).
std::optional<RtfReportTarget> AskRtfReport(const QString &folder);

} // namespace files
