/*
 * Tests for the store-to-RAM form and the scan-file functions: the binary .roh scan file, the .rcm
 * time file, how a save run names and replaces files, the warning before large saves, failed
 * writes, and the RTF chart report. The fixture pins the clock to savedAt, adds one instrument,
 * starts up and opens the form. Each test then calls record() to give the form a block of scans
 * before saving anything. Dialog answers are queued on dialogs before the click that shows them,
 * and unanswered() and requests() then show which dialogs came up and how. Every file is written
 * under the fixture's dir through path().
 */
#include "failing_disk.h"
#include "files/rtfwriter.h"
#include "modes/TStoreToRamF.h"
#include "modes/scanfiles.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartsurface.h"
#include "platform/jpeg.h"
#include "scanroad_fixture.h"
#include "state/kit/binstream.h"
#include "state/kit/formatsettings.h"
#include "state/kit/textfile.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <cstring>
#include <memory>

namespace scanfiles_test {

using core::global;
using modes::TStoreToRamF;

namespace virt = platform::virt;

// Fixed time handed to kit::SetNowSource, so the time and date fields of a saved scan file are
// known in advance.
QDateTime savedAt()
{
    return QDateTime(QDate(2026, 5, 17), QTime(13, 45, 27));
}

// Appends the raw 4 bytes of each float in host byte order, which is how the expected scan file is
// built for a byte-for-byte comparison; {1, 2} gives 8 bytes.
QByteArray floats(const std::vector<float> &values)
{
    QByteArray out;
    for (float v : values)
        out.append(reinterpret_cast<const char *>(&v), 4);
    return out;
}

// Gives the whole file, or an empty array when it cannot be opened, so a missing file fails any
// comparison with real content.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// One instrument on channel 0, its window showing a block of the given scans of pixels 2..5:
// counts 100 s + p, time stamps 1000 + 50 s ticks.
class ScanFiles : public scanroad::ScanRoadTest {
protected:
    // The clock source is set before reset and start-up, and the form is created last, after the
    // instrument is in place.
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        kit::SetNowSource(savedAt);
        reset();
        mainwindow::InitMainUi();
        ASSERT_TRUE(virt::AddInstrument(instrument("RA")));
        startUp();
        form = std::make_unique<TStoreToRamF>();
        form->show();
    }
    // Undoes SetUp in reverse order: the form is destroyed while the clock source and base fixture
    // are still in place.
    void TearDown() override
    {
        form.reset();
        kit::SetNowSource(nullptr);
        ScanRoadTest::TearDown();
    }
    // With pixels 2..5 each scan row holds four counts, so record(3) gives rows {2..5}, {102..105}
    // and {202..205} and stamps 1000, 1050 and 1100. The buffers are filled only after
    // StartButton1Click, and OnStoreToRam then shows the block as if it had just arrived.
    void record(int scans)
    {
        core::MeasConfig &m = global.MeasConfigs[0];
        m.StartPixel = 2;
        m.StopPixel = 5;
        form->NrofRamscans->setText(QString::number(scans));
        // Typed with a decimal comma; the scan file holds it as 4.5.
        form->EdtIntTime->setText("4,5");
        form->StartButton1Click();
        for (int s = 0; s < scans; ++s) {
            for (int i = 0; i < 4; ++i)
                global.StoreToRamScans[s][i] = 100.0 * s + (i + 2);
            global.StoreToRamTimestamps[s] = 1000 + 50u * static_cast<uint32_t>(s);
        }
        global.StoreToRamCount = scans;
        form->OnStoreToRam();
        // Drops the dialogs of starting the run so that a test sees only its own.
        dialogs.clear();
    }
    QString path(const QString &name) const { return dir.file(name); }

    std::unique_ptr<TStoreToRamF> form;
};

TEST_F(ScanFiles, EveryFieldOfAScanFileComesFromItsSource)
{
    record(3);
    core::MeasConfig &m = global.MeasConfigs[0];
    m.LaserWavelength = 532.25f;
    m.LaserDelay = 7;
    m.LaserWidth = 9;
    m.StrobeControl = 3;
    m.DynamicDark = 1;
    m.SmoothModel = 2;
    m.TriggerMode = 1;
    m.TriggerSource = 1;
    m.TriggerSourceType = 1;
    m.IntegrationDelay = 11;
    global.SmoothingPixels[0] = 4;
    global.MeasMode = core::ModeAbsorbance;  // a scan file is a scope file whatever the mode
    global.WavelengthCoefs[0] = {300.5, 0.25, -1e-5, 2e-9, 0};
    std::memcpy(global.SecureBlocks[0].SerialNumber, "RA12345\0X", 9);

    // Scan index 1 is saved, so its counts are 102..105.
    modes::SaveScanFile(path("one.roh"), 1, modes::RecordedInstrumentOf(0));

    std::vector<float> expected{70};
    // All 9 bytes go into the file as one float each, including the embedded NUL and the byte
    // after it.
    for (char c : QByteArray("RA12345\0X", 9))
        expected.push_back(static_cast<unsigned char>(c));
    for (int i = 0; i < 64; ++i)
        expected.push_back(static_cast<unsigned char>(global.DeviceConfigs[0].FriendlyName[i]));
    // Wavelength coefficients, then start and stop pixel 2 and 5, then the laser wavelength, delay
    // and width and the strobe control set above.
    expected.insert(expected.end(), {300.5f, 0.25f, -1e-5f, 2e-9f, 0.0f, 2, 5, 0, 0, 532.25f, 7, 9, 3});
    // 13:45:27 -> 13 x 2048 + 45 x 32 + 14 (27 / 2 to even); 17 May 2026 -> 46 x 512 + 5 x 32 + 17.
    expected.insert(expected.end(), {28078, 23729, 1050, 1, 4, 2, 1, 1, 1, 0, 0, 0, 0});
    // Scan 1's counts come last (100 + pixels 2..5), with the integration time typed as 4,5 and
    // the integration delay 11; the 1050 before them is scan 1's time stamp, 1000 + 50.
    expected.insert(expected.end(), {102, 103, 104, 105, 4.5f, 1, 11});
    EXPECT_EQ(fileBytes(path("one.roh")), floats(expected));
    EXPECT_EQ(QByteArray(global.DeviceConfigs[0].FriendlyName, 9), QByteArray("Bench RA\0", 9)) << "the name is the device's";
}

TEST_F(ScanFiles, TimeFileHoldsMicrosecondsSinceTheFirstScanInAnyRange)
{
    record(4);
    struct Case {
        uint32_t stamp;
        QString line;
    };
    const Case cases[] = {
        {1050, "       500"},
        // 41 minutes: beyond a 32-bit count of microseconds.
        {1000 + 250'000'000u, "2500000000"},
        // The counter wrapped: 4294966796 ticks, wider than the field and written whole.
        {500, "42949667960"},
    };
    // Each case rewrites only scan 1's stamp. Scan 0's stamp stays 1000, so 50 ticks make 500
    // microseconds: one tick is 10 microseconds. The result is right-justified to ten characters
    // and is not cut when it is wider.
    for (const Case &c : cases) {
        global.StoreToRamTimestamps[1] = c.stamp;
        modes::SaveScanTimeFile(path("t.rcm"), 1);
        // The line is encoded as Windows-1252 and ends in CR LF.
        EXPECT_EQ(fileBytes(path("t.rcm")), platform::ToWindows1252(c.line) + "\r\n");
    }
}

TEST_F(ScanFiles, SaveScansWritesTwoFilesPerScanOfTheViewUnderTheBaseName)
{
    record(6);
    form->EdtLowTime->setText("1,5");  // scans 3..4 (50 ticks apart: 0.5 ms)
    form->EdtUpTime->setText("2");
    form->ZoomBtnClick();
    ASSERT_EQ(form->view().viewFirstScan(), 3);
    ASSERT_EQ(form->view().viewLastScan(), 4);

    struct Case {
        QString chosen;
        QStringList written;
    };
    // Five trailing digits in the chosen name are dropped as a scan number, while the four of
    // run-1234 stay part of the base. Scans 3 and 4 are numbered from 1 as 00004 and 00005, and
    // each scan gets both a .rcm and a .roh file.
    const Case cases[] = {
        {"test12345.roh", {"test00004.rcm", "test00004.roh", "test00005.rcm", "test00005.roh"}},
        {"abc.roh", {"abc00004.rcm", "abc00004.roh", "abc00005.rcm", "abc00005.roh"}},
        {"run-1234.roh", {"run-123400004.rcm", "run-123400004.roh", "run-123400005.rcm", "run-123400005.roh"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen.toStdString());
        // Each case writes into its own folder, named from the first three letters, so the entry
        // lists do not mix.
        QDir out(path(c.chosen.left(3)));
        out.mkpath(".");
        dialogs.answer("", platform::mrOk, out.filePath(c.chosen));
        form->SaveBtn->click();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(out.entryList(QDir::Files), c.written);
        const platform::DialogRequest &save = dialogs.requests().back();
        // The filter names the first file of the run.
        EXPECT_EQ(save.filter, "ROH files (*00004.roh)|*00004.ROH");
        EXPECT_EQ(save.value, global.ProgramDir) << "the program's start folder";
        // After the run the progress bar is back at 0 of 1.
        EXPECT_EQ(form->ProgressBar1->value(), 0);
        EXPECT_EQ(form->ProgressBar1->maximum(), 1);
        const QString roh = out.filePath(c.written[1]);
        // The header is 1 + 9 + 64 + 13 + 13 = 100 floats, as in the first test, so the counts
        // start at byte 400.
        EXPECT_EQ(fileBytes(roh).mid(4 * 100, 4 * 4), floats({302, 303, 304, 305})) << "scan 3's counts";
        // Scan 4's stamp is 1200: 200 ticks after scan 0, which gives 2000 microseconds.
        EXPECT_EQ(fileBytes(out.filePath(c.written[2])), "      2000\r\n") << "scan 4: 200 ticks after scan 0";
    }
    // Replacing asks first; No shows the dialog again, and Cancel there saves nothing.
    const QString again = path("abc/abc00004.roh");
    // Answers OK on an existing name, No to replacing it, and Cancel when the file dialog comes
    // back.
    dialogs.answer("", platform::mrOk, again).answer("already exists", platform::mrNo).answer("", platform::mrCancel);
    // With this file removed, its absence afterwards shows that nothing of the run was written.
    QFile::remove(path("abc/abc00005.roh"));
    form->SaveBtn->click();
    EXPECT_FALSE(QFile::exists(path("abc/abc00005.roh")));
}

TEST_F(ScanFiles, MoreThan2500ScansAreSavedOnlyAfterTheWarning)
{
    // 2501 scans at two files each make the 5002 files of the warning.
    record(2501);
    const QString warning = "You are about to save 5002 files to disk.\r\rAre you REALLY sure?";
    dialogs.answer(warning, platform::mrCancel);
    form->SaveBtn->click();
    EXPECT_EQ(dialogs.shown(), QStringList{warning}) << "Cancel: no file dialog";
    EXPECT_EQ(dialogs.requests()[0].type, platform::MsgDlgType::Warning);

    // OK goes on to the file dialog (what it saves is the test above's); its Cancel writes nothing.
    dialogs.clear();
    // The warning is answered with the default answer, and the file dialog that follows is
    // cancelled.
    dialogs.answer(warning).answer("", platform::mrCancel);
    form->SaveBtn->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    ASSERT_EQ(dialogs.requests().size(), 2u);
    EXPECT_EQ(dialogs.requests()[1].filter, "ROH files (*00001.roh)|*00001.ROH");
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.roh", "*.rcm"}, QDir::Files).isEmpty());

    // 2500 scans: no warning.
    form->EdtUpTime->setText(QString::number(2499 * 0.5));
    form->ZoomBtnClick();
    ASSERT_EQ(form->view().viewLastScan(), 2499);
    dialogs.clear();
    dialogs.answer("", platform::mrCancel);
    form->SaveBtn->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// The folder is read once for a save run: each name is matched whatever its case against the
// files that were there when the run began, the file found written over under its own name.
TEST_F(ScanFiles, ASaveRunMatchesItsNamesAgainstTheFolderAsItBegan)
{
    record(3);
    QDir out(path("out"));
    out.mkpath(".");
    auto put = [&](const QString &name, const QByteArray &bytes) {
        QFile f(out.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    put("RUN00002.ROH", "old");
    put("Run00002.rcm", "old");
    put("run00002.rcm", "old");  // the name itself before another case
    // A file of a later name in another case that appears during the run is not looked for.
    modes::SaveScanFiles(out.path(), "run", 0, 2, modes::RecordedInstrumentOf(0), [&](int scan) {
        if (scan == 0)
            put("RUN00003.ROH", "late");
    });
    // QDir::Name sorts case-sensitively here, so the upper-case names come first. RUN00002.ROH was
    // written over under its own name; run00003.roh is a new file next to the late RUN00003.ROH.
    EXPECT_EQ(out.entryList(QDir::Files, QDir::Name),
              QStringList({"RUN00002.ROH", "RUN00003.ROH", "Run00002.rcm", "run00001.rcm", "run00001.roh", "run00002.rcm",
                           "run00003.rcm", "run00003.roh"}));
    EXPECT_EQ(fileBytes(out.filePath("RUN00002.ROH")).size(), fileBytes(out.filePath("run00001.roh")).size());
    // run00002.rcm had the exact name, so it was replaced with scan 1's time, 50 ticks or 500
    // microseconds; Run00002.rcm was left as it was.
    EXPECT_EQ(fileBytes(out.filePath("run00002.rcm")), "       500\r\n");
    EXPECT_EQ(fileBytes(out.filePath("Run00002.rcm")), "old");
    EXPECT_EQ(fileBytes(out.filePath("RUN00003.ROH")), "late");
}

TEST_F(ScanFiles, AFailedSaveIsToldAndLeavesNoHalfFile)
{
    record(3);
    int writes = 0;
    // Only the third write is cut to half its size, which is after both files of the first scan
    // are complete.
    testsupport::SetWriteFault([&](const QString &, qint64 size) -> qint64 { return ++writes == 3 ? size / 2 : -1; });
    dialogs.answer("", platform::mrOk, path("x.roh")).answer("");  // the I/O error
    form->SaveBtn->click();
    testsupport::SetWriteFault({});
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.requests().back().type, platform::MsgDlgType::Error);
    // The files of the first scan stay, and nothing of the failed one is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList({"x*"}, QDir::Files), QStringList({"x00001.rcm", "x00001.roh"}));
}

// The report as its lines give it around the three pictures.
QByteArray picture(const QImage &image)
{
    files::RtfWriter rtf;
    rtf.jpegPicture(platform::EncodeJpeg(image, 100));
    return rtf.bytes();
}

// The fixed RTF preamble that starts each report: the font table, then the paper size and margins
// in twips.
QByteArray header()
{
    return "{\\rtf1\\ansi \\deff0\\deflang1033\r\n"
           "{\\fonttbl\r\n"
           "{\\f0\\fmodern\\fcharset0\\fprq2 Courier New;}\r\n"
           "{\\f1\\ftech\\fcharset2\\fprq2 Symbol;}\r\n"
           "{\\f2\\froman\\fcharset0\\fprq2 Times New Roman;}\r\n"
           "{\\f3\\fswiss\\fcharset0\\fprq2 Arial;}}\r\n"
           "\\paperw11907 \\paperh16839\r\n"
           "\\margl850 \\margr850 \\margt850 \\margb850\r\n";
}

TEST_F(ScanFiles, TheReportHoldsTheChartsAndTheShownScanAndPixel)
{
    record(3);
    // One line down shows scan 1, so the report gives measurement 2 and 0.50 ms (50 ticks).
    form->ScrollBar1Scroll(modes::ScrollCode::LineDown, 0);
    QDir().mkpath(path("data"));
    global.DataDir = path("data") + '/';
    // A user's file of a name the pictures once passed through stays as it is.
    kit::WriteFileBytes(path("data/3DChart1.jpg"), "mine");

    struct Case {
        QString comment, chosen, written;
        QByteArray commentText;
    };
    // Backslashes and braces in a comment are escaped, a chosen name that does not end in .rtf
    // gets .RTF appended, and a 300-character comment is kept whole.
    const Case cases[] = {
        {"plain run 7", "report.rtf", "report.rtf", "plain run 7"},
        {"a\\b {c}", "report.txt", "report.txt.RTF", "a\\\\b \\{c\\}"},
        {QString(300, 'x'), "long.RTF", "long.RTF", QByteArray(300, 'x')},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.written.toStdString());
        dialogs.clear();
        dialogs.answer("Comments to save with this measurement:", platform::mrOk, c.comment)
            .answer("", platform::mrOk, path("data/" + c.chosen));
        form->SaveGraphsBtn->click();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(dialogs.requests()[0].caption, "Comments");
        EXPECT_EQ(dialogs.requests()[1].filter, "RTF files (*.rtf)|*.RTF");
        EXPECT_EQ(dialogs.requests()[1].value, global.DataDir);
        // The report is the header, the title, the comment, and then the three chart pictures,
        // each followed by the scan or pixel it shows.
        const QByteArray expected = header() + "\\f0 \\fs24 \\b Quintelle Store To Ram Charts \\b0\r\n" +
                                    "\\par\\par " + c.commentText + "\r\n\\par \r\n" +
                                    picture(form->Chart_3D->toImage()) + "\\par\\par \r\n" +
                                    picture(form->Chart_2D1->toImage()) + "\\par Measurement # :   2     \r\n" +
                                    "Time since start :    0.50 ms\r\n\\par\\par \r\n" +
                                    picture(form->Chart_2D2->toImage()) + "\\par Pixel # :   3" + QByteArray(11, ' ') + "\r\n" +
                                    "Wavelength : " + form->edtwavelength->text().toLatin1() + " nm\r\n" +
                                    "\\par \r\n}\r\n";
        EXPECT_EQ(fileBytes(path("data/" + c.written)), expected);
    }
    // The user's file is unchanged, and no other 3DChart file is left in the folder.
    EXPECT_EQ(fileBytes(path("data/3DChart1.jpg")), "mine");
    EXPECT_EQ(QDir(path("data")).entryList({"3DChart*"}, QDir::Files), QStringList{"3DChart1.jpg"});

    // Cancel in the file dialog writes nothing; Cancel (Escape) in the comment box ends the
    // command before the file is asked for.
    dialogs.clear();
    dialogs.answer("Comments", platform::mrOk, "x").answer("", platform::mrCancel);
    form->SaveGraphsBtn->click();
    dialogs.answer("Comments", platform::mrCancel);
    form->SaveGraphsBtn->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    ASSERT_EQ(dialogs.requests().size(), 3u) << "no file asked for after the cancelled comment";
    EXPECT_EQ(dialogs.requests()[2].caption, "Comments");
    // The three reports plus the user's file; neither cancelled command added a file.
    EXPECT_EQ(QDir(path("data")).entryList(QDir::Files).size(), 4);
}

} // namespace scanfiles_test
