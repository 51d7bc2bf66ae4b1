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
        {QStringLiteral(u"Ω"), "?"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(files::RtfEscape(c.text), c.rtf) << c.text.toStdString();
}

TEST(RtfWriter, HeaderWithTheCallersPageLinesAndAPictureWithoutScale)
{
    files::RtfWriter rtf;
    rtf.header({"\\paperw11907 \\paperh16839", "\\margl850 \\margr850 \\margt850 \\margb850"});
    rtf.text("x");
    rtf.jpegPicture(QByteArray("\xFF\xD8\x00\r\n\xFF\xD9", 7));
    const QByteArray expected = QByteArray(
        "{\\rtf1\\ansi \\deff5\\deflang1033\r\n"
        "{\\fonttbl\r\n"
        "{\\f0\\fmodern\\fcharset0\\fprq2 Courier New;}\r\n"
        "{\\f1\\ftech\\fcharset2\\fprq2 Symbol;}\r\n"
        "{\\f2\\froman\\fcharset0\\fprq2 Times New Roman;}\r\n"
        "{\\f3\\fswiss\\fcharset0\\fprq2 Arial;}}\r\n"
        "\\paperw11907 \\paperh16839\r\n"
        "\\margl850 \\margr850 \\margt850 \\margb850\r\n"
        "x{\\pict\\jpegblip\\bin7 ") + QByteArray("\xFF\xD8\x00\r\n\xFF\xD9", 7) + "} \r\n";
    EXPECT_EQ(rtf.bytes(), expected);
}

} // namespace rtfwriter_test
