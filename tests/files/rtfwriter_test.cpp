#include "files/rtfwriter.h"

#include <gtest/gtest.h>

namespace rtfwriter_test {

TEST(RtfWriter, EscapesWhatAUserTyped)
{
    const struct {
        QString text;
        QByteArray rtf;
    } cases[] = {
        {QStringLiteral("Sample 7, 1.5 mm (dry); 20% rel."), "Sample 7, 1.5 mm (dry); 20% rel."},
        {QStringLiteral("C:\\data\\{run}\\par"), "C:\\\\data\\\\\\{run\\}\\\\par"},
        {QStringLiteral(u"Café Müller 5 µm €"), "Caf\\'e9 M\\'fcller 5 \\'b5m \\'80"},
        // Outside the code page: the Unicode code as a signed 16-bit number, then "?" for a reader
        // without Unicode.
        {QStringLiteral(u"Euro € lambda λ Omega Ω end"), "Euro \\'80 lambda \\u955 ? Omega \\u937 ? end"},
        {QStringLiteral(u"\uFB01 \uFFFD\u0142x"), "\\u-1279 ? \\u-3 ?\\u322 ?x"},
        // A character beyond 16 bits, or a lone half of a pair: one "?".
        {QStringLiteral(u"a\U0001F600b") + QChar(0xD800), "a?b?"},
        // Line ends a reader would drop; control characters that have no glyph.
        {QStringLiteral("one\r\ntwo\nthree\rfour\tfive"), "one\\line two\\line three\\line four\\tab five"},
        {QStringLiteral(u"x\u0000\u0001\u001b\u007f\u0081\u0093\u009dy"), "xy"},
        {QStringLiteral("\r\n\r\n"), "\\line \\line "},
    };
    for (const auto &c : cases)
        EXPECT_EQ(files::RtfEscape(c.text), c.rtf) << c.text.toStdString();
}

TEST(RtfWriter, HeaderWithTheCallersPageLinesAndPicturesInHex)
{
    files::RtfWriter rtf;
    rtf.header({"\\paperw11907 \\paperh16839", "\\margl850 \\margr850 \\margt850 \\margb850"});
    rtf.text("x");
    // No frame header: no size.
    rtf.jpegPicture(QByteArray("\xFF\xD8\x00\r\n\xFF\xD9", 7));
    // 65 bytes, a full line of 64 and one: the start marker, a frame header of height 0x1E = 30
    // and width 0x28 = 40 (15 bytes in all), and 50 bytes of 0xAB.
    rtf.jpegPicture(QByteArray("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x1E\x00\x28\x01\x01\x11\x00", 15) + QByteArray(50, '\xAB'),
                    "\\picscalex65\\picscaley65 ");
    const QByteArray expected = QByteArray(
        "{\\rtf1\\ansi \\deff0\\deflang1033\r\n"
        "{\\fonttbl\r\n"
        "{\\f0\\fmodern\\fcharset0\\fprq2 Courier New;}\r\n"
        "{\\f1\\ftech\\fcharset2\\fprq2 Symbol;}\r\n"
        "{\\f2\\froman\\fcharset0\\fprq2 Times New Roman;}\r\n"
        "{\\f3\\fswiss\\fcharset0\\fprq2 Arial;}}\r\n"
        "\\paperw11907 \\paperh16839\r\n"
        "\\margl850 \\margr850 \\margt850 \\margb850\r\n"
        "x{\\f2{\\pict\\jpegblip\\picw0\\pich0\r\n"
        "ffd8000d0affd9\r\n"
        "}} \r\n"
        "{\\f2{\\pict\\jpegblip\\picw40\\pich30\\picscalex65\\picscaley65 \r\n"
        "ffd8ffc0000b08001e002801011100")
        + QByteArray("ab").repeated(49) + "\r\nab\r\n}} \r\n";
    EXPECT_EQ(rtf.bytes(), expected);
}

} // namespace rtfwriter_test
