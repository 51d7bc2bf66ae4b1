/*
 * Tests the command that saves the main chart as an RTF report. Each test sets the answers for the
 * comment box and the save dialog, runs SaveGraphtoRTF1Click, and reads back what landed in the
 * data folder. Most tests pass a fixed picture, so the file can be compared byte for byte with
 * Report(). One test uses the real chart and decodes the picture again. One hands the report to
 * unrtf and pandoc through RunReader and checks that both find the heading, the picture and the
 * comment in that order.
 */
#include "chart_fixture.h"
#include "mainwindow/commands/rtfreport.h"
#include "platform/application.h"
#include "platform/jpeg.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace rtfreport_test {

using testsupport::MainChartFixture;

// script() and the cancel cases match their first answer on this exact text, so it must equal the
// prompt the command shows.
const QString kCommentPrompt = QStringLiteral("Comments to save with this measurement:");
// Stands for the chart's picture: the start marker, a frame header of height 0x1E = 30 and width
// 0x28 = 40, zero bytes and line ends.
const QByteArray kPicture("\xFF\xD8\xFF\xC0\x00\x0B\x08\x00\x1E\x00\x28\x01\x01\x11\x00\x00\r\n\x1A", 19);

// The report as its lines give it, around that picture and the comment as written.
QByteArray Report(const QByteArray &comment)
{
    // The picture line is kPicture's 19 bytes as 38 lowercase hex digits, and picw40/pich30 are
    // the frame header's width and height. With an empty comment the report ends "\par\par
    // \r\n}\r\n".
    return QByteArray("{\\rtf1\\ansi \\deff0\\deflang1033\r\n"
                      "{\\fonttbl\r\n"
                      "{\\f0\\fmodern\\fcharset0\\fprq2 Courier New;}\r\n"
                      "{\\f1\\ftech\\fcharset2\\fprq2 Symbol;}\r\n"
                      "{\\f2\\froman\\fcharset0\\fprq2 Times New Roman;}\r\n"
                      "{\\f3\\fswiss\\fcharset0\\fprq2 Arial;}}\r\n"
                      "\\paperh11907 \\paperw16839 \\landscape\r\n"
                      "\\margl850 \\margr850 \\margt850 \\margb850\r\n"
                      "\\f0 \\fs24 \\b Quintelle Chart \\b0\r\n"
                      "\\par\\par \r\n"
                      "{\\f2{\\pict\\jpegblip\\picw40\\pich30\\picscalex65\\picscaley65 \r\n"
                      "ffd8ffc0000b08001e002801011100000d0a1a\r\n"
                      "}} \r\n"
                      "\\par\\par ")
        + comment + "\r\n}\r\n";
}

// A file that cannot be opened reads as "(missing)", so a failed comparison shows that nothing was
// written rather than an empty file.
QByteArray Contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

// What a reader of documents prints, run in dir.
QByteArray RunReader(const QString &dir, const QString &program, const QStringList &arguments)
{
    QProcess reader;
    reader.setWorkingDirectory(dir);
    reader.start(program, arguments);
    // waitForFinished(-1) waits with no time limit. A reader that cannot start or exits nonzero
    // fails the test, and the empty result makes the later searches fail too.
    if (!reader.waitForStarted() || !reader.waitForFinished(-1) || reader.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " did not run (build.sh installs it): "
                      << reader.errorString().toStdString() << reader.readAllStandardError().toStdString();
        return {};
    }
    return reader.readAllStandardOutput();
}

class RtfReport : public MainChartFixture {
protected:
    void SetUp() override
    {
        MainChartFixture::SetUp();
        // Each test starts with an empty data folder, so the file counts below see only what the
        // command wrote. DataDir ends in a slash because data() appends names directly.
        QDir(dir.path()).mkdir(QStringLiteral("data"));
        core::global.DataDir = dir.file(QStringLiteral("data/"));
        refill();
        settle();
    }
    QString data(const QString &name) const { return core::global.DataDir + name; }
    // Comment box, then the save dialog choosing path.
    void script(const QString &comment, const QString &path)
    {
        // The first answer is matched to the comment prompt and carries the comment. The second,
        // with no prompt text, is taken by the save dialog and carries the path.
        dialogs.answer(kCommentPrompt, platform::mrOk, comment);
        dialogs.answer({}, platform::mrOk, path);
    }
};

TEST_F(RtfReport, WrittenByteForByteWithTheCommentEscapedAndTheExtensionRule)
{
    // The sentence has 35 characters, so the comment is 420 characters long.
    const QString longComment = QStringLiteral("Batch 12, lamp warm, fibre 600 um. ").repeated(12);
    const struct {
        QString comment;
        QString chosen, written;
        QByteArray commentBytes;
    } cases[] = {
        {QString(), "report.rtf", "report.rtf", ""},
        {longComment, "long.txt", "long.txt.RTF", longComment.toLatin1()},
        {QStringLiteral(u"Ratio \\ {A} Müller"), "odd", "odd.RTF", "Ratio \\\\ \\{A\\} M\\'fcller"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        script(c.comment, data(c.chosen));
        mainwindow::SaveGraphtoRTF1Click([] { return kPicture; });
        EXPECT_EQ(Contents(data(c.written)), Report(c.commentBytes));
    }
    // The expected bytes of the 420-character case show that a comment this long is written whole,
    // on one line.
    ASSERT_GE(longComment.size(), 400);
    // Only the last case's save dialog is checked: it opens in the data folder with an RTF filter.
    const platform::DialogRequest &save = dialogs.requests().back();
    EXPECT_EQ(save.kind, platform::DialogKind::SaveFile);
    EXPECT_EQ(save.value, core::global.DataDir);
    EXPECT_EQ(save.filter, "RTF files (*.rtf)|*.RTF");
    // The three files are report.rtf, long.txt.RTF and odd.RTF.
    EXPECT_EQ(QDir(core::global.DataDir).entryList(QDir::Files).size(), 3) << "nothing else written";

    // Cancel (Escape) in the comment box ends the command: no file asked for, none written.
    dialogs.clear();
    dialogs.answer(kCommentPrompt, platform::mrCancel, QStringLiteral("typed, then cancelled"));
    mainwindow::SaveGraphtoRTF1Click([] { return kPicture; });
    // The cancel answer was used, and the comment box was the only request made.
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(QDir(core::global.DataDir).entryList(QDir::Files).size(), 3);
}

TEST_F(RtfReport, AnExistingReportUnderTheNameWithTheExtensionAddedIsReplacedOnlyWhenConfirmed)
{
    {
        QFile old(data("old.RTF"));
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("an earlier report");
    }
    // The confirmation names the path with ".RTF" added, because the chosen name "old" has no
    // extension.
    const QString replace = data("old.RTF") + QStringLiteral(" already exists.\nDo you want to replace it?");
    // No shows the dialog again; Cancel there ends the command.
    script(QStringLiteral("first"), data("old"));
    // No brings the save dialog back, and the following answer cancels it, so the earlier report
    // keeps its bytes.
    dialogs.answer(replace, platform::mrNo);
    dialogs.answer({}, platform::mrCancel);
    mainwindow::SaveGraphtoRTF1Click([] { return kPicture; });
    EXPECT_EQ(Contents(data("old.RTF")), "an earlier report");
    EXPECT_EQ(dialogs.unanswered(), 0u);

    script(QStringLiteral("second"), data("old"));
    dialogs.answer(replace, platform::mrYes);
    mainwindow::SaveGraphtoRTF1Click([] { return kPicture; });
    EXPECT_EQ(Contents(data("old.RTF")), Report("second"));
}

TEST_F(RtfReport, ThePictureIsTheChartInColourAndAUsersChart1JpgStaysUntouched)
{
    // Without a picture function the command uses the real chart, and this file must come through
    // with its own bytes.
    const QByteArray users("the user's own picture");
    QFile own(data(QStringLiteral("Chart1.jpg")));
    ASSERT_TRUE(own.open(QIODevice::WriteOnly));
    own.write(users);
    own.close();

    script(QString(), data(QStringLiteral("chart.rtf")));
    mainwindow::SaveGraphtoRTF1Click();

    EXPECT_EQ(Contents(data(QStringLiteral("Chart1.jpg"))), users);
    const QByteArray report = Contents(data(QStringLiteral("chart.rtf")));
    // Here picw and pich are the chart's pixel size.
    const QByteArray opening = QStringLiteral("{\\f2{\\pict\\jpegblip\\picw%1\\pich%2\\picscalex65\\picscaley65 \r\n")
                                   .arg(chart.width())
                                   .arg(chart.height())
                                   .toLatin1();
    const qsizetype start = report.indexOf(opening);
    ASSERT_GT(start, 0);
    const qsizetype end = report.indexOf("}} \r\n", start);
    ASSERT_GT(end, start);
    EXPECT_EQ(report.mid(end), "}} \r\n\\par\\par \r\n}\r\n");
    // The hex runs from the end of the opening to "}} ". Its line ends are removed before
    // decoding.
    QByteArray hex = report.mid(start + opening.size(), end - start - opening.size());
    const QImage picture = platform::DecodeJpeg(QByteArray::fromHex(hex.replace("\r\n", "")));
    EXPECT_EQ(picture.size(), chart.size());
    // A pixel counts as red when red beats both green and blue by more than 80. For example,
    // (200,60,90) counts, since 200-90=110. More than 100 such pixels shows the picture kept its
    // colour.
    int red = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            red += c.red() - std::max(c.green(), c.blue()) > 80;
        }
    EXPECT_GT(red, 100) << "the master's red curve";
}

TEST_F(RtfReport, TwoReadersOfOtherMakersReadTheWholeReportPictureIncluded)
{
    QByteArray jpeg;
    const QString typed = QStringLiteral(u"Ratio \\ {A} Müller. Euro € lambda λ Omega Ω end");
    script(typed, data(QStringLiteral("readers.rtf")));
    // The picture function saves the real chart's JPEG, so each reader's extracted picture can be
    // compared with it.
    mainwindow::SaveGraphtoRTF1Click([&jpeg] { return jpeg = mainwindow::MainChartJpeg(); });
    ASSERT_GT(jpeg.size(), 1000);
    const QString dir = core::global.DataDir;

    // unrtf writes the picture beside the report as pict001.jpg.
    const QByteArray html = RunReader(dir, QStringLiteral("unrtf"), {QStringLiteral("--html"), QStringLiteral("readers.rtf")});
    const qsizetype heading = html.indexOf("<b>Quintelle Chart </b>");
    const qsizetype picture = html.indexOf("<img src=\"pict001.jpg\">");
    // unrtf writes ü, €, λ and Ω as HTML entities and leaves the backslash and braces as typed.
    const qsizetype comment = html.indexOf("Ratio \\ {A} M&uuml;ller. Euro &euro; lambda &lambda; Omega &Omega; end");
    EXPECT_GE(heading, 0) << html.constData();
    EXPECT_GT(picture, heading) << html.constData();
    EXPECT_GT(comment, picture) << html.constData();
    EXPECT_EQ(Contents(dir + QStringLiteral("pict001.jpg")), jpeg);

    // pandoc extracts it into media/ under a name of its own.
    const QByteArray page = RunReader(dir, QStringLiteral("pandoc"),
                                      {QStringLiteral("--from=rtf"), QStringLiteral("--to=html"),
                                       QStringLiteral("--extract-media=media"), QStringLiteral("readers.rtf")});
    // pandoc names the extracted picture with hex digits, and the capture gives the relative path
    // to read it back.
    const QRegularExpressionMatch image =
        QRegularExpression(QStringLiteral(R"re(<img src="(media/[0-9a-f]+\.jpg)")re")).match(QString::fromUtf8(page));
    ASSERT_TRUE(image.hasMatch()) << page.constData();
    EXPECT_GT(page.indexOf("Quintelle Chart "), -1);
    EXPECT_GT(page.indexOf(typed.toUtf8()), page.indexOf("<img ")) << page.constData();
    EXPECT_EQ(Contents(dir + image.captured(1)), jpeg);
}

TEST_F(RtfReport, AFailedWriteIsReportedAndLeavesNoFile)
{
    // The "missing" folder is never created, so writing the report fails.
    const QString path = data(QStringLiteral("missing/report.rtf"));
    script(QStringLiteral("note"), path);
    dialogs.answer(QStringLiteral("report.rtf"));
    platform::RunHandler([] { mainwindow::SaveGraphtoRTF1Click([] { return kPicture; }); });
    // The last request is an error message.
    EXPECT_EQ(dialogs.requests().back().type, platform::MsgDlgType::Error);
    EXPECT_FALSE(QFile::exists(path));
    // Not even a partial file is left in the data folder.
    EXPECT_TRUE(QDir(core::global.DataDir).entryList(QDir::Files).isEmpty());

    // Cancelled: nothing asked after the dialog, nothing written.
    dialogs.answer(kCommentPrompt, platform::mrOk, QStringLiteral("note"));
    // Here the save dialog is cancelled after the comment was accepted.
    dialogs.answer({}, platform::mrCancel);
    mainwindow::SaveGraphtoRTF1Click([] { return kPicture; });
    EXPECT_TRUE(QDir(core::global.DataDir).entryList(QDir::Files).isEmpty());
}

} // namespace rtfreport_test
