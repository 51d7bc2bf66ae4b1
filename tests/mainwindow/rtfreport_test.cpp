#include "chart_fixture.h"
#include "mainwindow/rtfreport.h"
#include "platform/application.h"
#include "platform/jpeg.h"

#include <QDir>
#include <QFile>

namespace rtfreport_test {

using testsupport::MainChartFixture;

const QString kCommentPrompt = QStringLiteral("Comments to save with this measurement:");
// Stands for the chart's picture: any bytes, zero bytes and line ends included.
const QByteArray kPicture("\xFF\xD8\xFF\xE0 picture\x00\r\n\x1A\xFF\xD9", 16);

// The report as its lines give it, around that picture and the comment as written.
QByteArray Report(const QByteArray &picture, const QByteArray &comment)
{
    return QByteArray("{\\rtf1\\ansi \\deff5\\deflang1033\r\n"
                      "{\\fonttbl\r\n"
                      "{\\f0\\fmodern\\fcharset0\\fprq2 Courier New;}\r\n"
                      "{\\f1\\ftech\\fcharset2\\fprq2 Symbol;}\r\n"
                      "{\\f2\\froman\\fcharset0\\fprq2 Times New Roman;}\r\n"
                      "{\\f3\\fswiss\\fcharset0\\fprq2 Arial;}}\r\n"
                      "\\paperh11907 \\paperw16839 \\landscape\r\n"
                      "\\margl850 \\margr850 \\margt850 \\margb850\r\n"
                      "\\f0 \\fs24 \\b Quintelle Chart \\b0\r\n"
                      "\\par\\par \r\n"
                      "{\\pict\\jpegblip\\picscalex65\\picscaley65 \\bin")
        + QByteArray::number(picture.size()) + ' ' + picture + "} \r\n" + "\\par\\par " + comment + "\r\n}\r\n";
}

QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

class RtfReport : public MainChartFixture {
protected:
    void SetUp() override
    {
        MainChartFixture::SetUp();
        QDir(dir.path()).mkdir(QStringLiteral("data"));
        core::global.DataDir = dir.file(QStringLiteral("data/"));
        refill();
        settle();
    }
    QString data(const QString &name) const { return core::global.DataDir + name; }
    // Comment box, then the save dialog choosing path.
    void script(const QString &comment, const QString &path, int commentResult = platform::mrOk)
    {
        dialogs.answer(kCommentPrompt, commentResult, comment);
        dialogs.answer({}, platform::mrOk, path);
    }
};

TEST_F(RtfReport, WrittenByteForByteWithTheCommentEscapedAndTheExtensionRule)
{
    const QString longComment = QStringLiteral("Batch 12, lamp warm, fibre 600 um. ").repeated(12);
    const struct {
        QString comment;
        int commentResult;
        QString chosen, written;
        QByteArray commentBytes;
    } cases[] = {
        {QStringLiteral("typed, then cancelled"), platform::mrCancel, "report.rtf", "report.rtf", ""},
        {longComment, platform::mrOk, "long.txt", "long.txt.RTF", longComment.toLatin1()},
        {QStringLiteral(u"Ratio \\ {A} Müller"), platform::mrOk, "odd", "odd.RTF", "Ratio \\\\ \\{A\\} M\\'fcller"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        script(c.comment, data(c.chosen), c.commentResult);
        mainwindow::SaveGraphtoRTF1Click([] { return kPicture; });
        EXPECT_EQ(Contents(data(c.written)), Report(kPicture, c.commentBytes));
    }
    ASSERT_GE(longComment.size(), 400);
    const platform::DialogRequest &save = dialogs.requests().back();
    EXPECT_EQ(save.kind, platform::DialogKind::SaveFile);
    EXPECT_EQ(save.value, core::global.DataDir);
    EXPECT_EQ(save.filter, "RTF files (*.rtf)|*.RTF");
    EXPECT_EQ(QDir(core::global.DataDir).entryList(QDir::Files).size(), 3) << "nothing else written";
}

TEST_F(RtfReport, AnExistingReportUnderTheNameWithTheExtensionAddedIsReplacedOnlyWhenConfirmed)
{
    {
        QFile old(data("old.RTF"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier report");
    }
    const QString replace = data("old.RTF") + QStringLiteral(" already exists.\nDo you want to replace it?");
    // No shows the dialog again; Cancel there ends the command.
    script(QStringLiteral("first"), data("old"));
    dialogs.answer(replace, platform::mrNo);
    dialogs.answer({}, platform::mrCancel);
    mainwindow::SaveGraphtoRTF1Click([] { return kPicture; });
    EXPECT_EQ(Contents(data("old.RTF")), "an earlier report");
    EXPECT_EQ(dialogs.unanswered(), 0u);

    script(QStringLiteral("second"), data("old"));
    dialogs.answer(replace, platform::mrYes);
    mainwindow::SaveGraphtoRTF1Click([] { return kPicture; });
    EXPECT_EQ(Contents(data("old.RTF")), Report(kPicture, "second"));
}

TEST_F(RtfReport, ThePictureIsTheChartInColourAndAUsersChart1JpgStaysUntouched)
{
    const QByteArray users("the user's own picture");
    QFile own(data(QStringLiteral("Chart1.jpg")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write(users);
    own.close();

    script(QString(), data(QStringLiteral("chart.rtf")));
    mainwindow::SaveGraphtoRTF1Click();

    EXPECT_EQ(Contents(data(QStringLiteral("Chart1.jpg"))), users);
    const QByteArray report = Contents(data(QStringLiteral("chart.rtf")));
    const qsizetype bin = report.indexOf("\\bin");
    ASSERT_GT(bin, 0);
    const qsizetype blank = report.indexOf(' ', bin);
    const qsizetype size = report.mid(bin + 4, blank - bin - 4).toLongLong();
    EXPECT_TRUE(report.mid(blank + 1 + size).startsWith("} \r\n\\par\\par \r\n}\r\n"));
    const QImage picture = platform::DecodeJpeg(report.mid(blank + 1, size));
    EXPECT_EQ(picture.size(), chart.size());
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            red += c.red() - std::max(c.green(), c.blue()) > 80;
        }
    EXPECT_GT(red, 100) << "the master's red curve";
}

TEST_F(RtfReport, AFailedWriteIsReportedAndLeavesNoFile)
{
    const QString path = data(QStringLiteral("missing/report.rtf"));
    script(QStringLiteral("note"), path);
    dialogs.answer(QStringLiteral("report.rtf"));
    platform::RunHandler([] { mainwindow::SaveGraphtoRTF1Click([] { return kPicture; }); });
    EXPECT_EQ(dialogs.requests().back().type, platform::MsgDlgType::Error);
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_TRUE(QDir(core::global.DataDir).entryList(QDir::Files).isEmpty());

    // Cancelled: nothing asked after the dialog, nothing written.
    dialogs.answer(kCommentPrompt, platform::mrOk, QStringLiteral("note"));
    dialogs.answer({}, platform::mrCancel);
    mainwindow::SaveGraphtoRTF1Click([] { return kPicture; });
    EXPECT_TRUE(QDir(core::global.DataDir).entryList(QDir::Files).isEmpty());
}

} // namespace rtfreport_test
