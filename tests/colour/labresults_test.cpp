/*
 * Tests the colour chart's results output in two layers: first the Lab and LCh line formatters and
 * the RTF report builder as plain functions, then the chart window's commands through a fixture
 * with two simulated instruments. The fixture calibrates each channel with a dark scan and a white
 * scan. It opens the chart on channel B under a flat half-white light and owns the table,
 * file-name and comments dialogs those commands show. Each test queues its dialog answers before
 * the command runs; they are used in order, and the test then checks that none are left over. The
 * clock and number formats are pinned, so written lines can be compared character by character.
 */
#include "colour/TFileCtrls.h"
#include "colour/Tcooreftableform.h"
#include "colour/Tttform.h"
#include "colour/labresults.h"
#include "colour/lchtables.h"
#include "colour/producttable.h"
#include "colour_fixture.h"
#include "platform/grid.h"
#include "platform/jpeg.h"
#include "platform/kr4107/kr4107.h"
#include "platform/radiogroup.h"
#include "platform/tickclock.h"
#include "settle.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"

#include <QComboBox>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <cmath>

namespace labresults_test {

using colour::LabResultsValues;
using colourtest::ColourFixture;
using core::global;
namespace virt = platform::virt;

// The moment the kit's clock reports while PinnedFormats lives; every expected date and time
// string below comes from it.
QDateTime pinnedNow()
{
    return QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9));
}

// Formats and clock pinned: "07-03-2026", "14:05:09".
class PinnedFormats {
public:
    // Resets the format settings to their defaults before pinning the clock, so separators are the
    // same whatever an earlier test changed.
    PinnedFormats()
    {
        kit::formatSettings() = kit::FormatSettings{};
        kit::SetNowSource(pinnedNow);
    }
    // Restores the defaults and removes the clock source, so later code sees the real time again.
    ~PinnedFormats()
    {
        kit::formatSettings() = kit::FormatSettings{};
        kit::SetNowSource(nullptr);
    }
};

// A record with every field set, so LabResultsLine can be checked without an instrument. The
// reference fields are strings and are written as given, so "100,5" keeps its comma even while the
// separator is a dot.
LabResultsValues handValues()
{
    LabResultsValues v;
    v.when = pinnedNow();
    v.comment = QStringLiteral("Batch 7");
    // The values exercise two-decimal formatting: 50.123 prints as 50.12, and the whole number 40
    // prints as 40.00.
    v.L = 76.07f;
    v.a = -1.5f;
    v.b = 12.25f;
    v.H = 98.5f;
    v.C = 12.34f;
    v.X = 40;
    v.Y = 50.123f;
    v.Z = 1234.5f;
    v.productId = QStringLiteral("Yellow");
    v.LRef = QStringLiteral("100");
    v.aRef = QStringLiteral("0");
    v.bRef = QStringLiteral("100,5");
    // No dE is set, yet the line shows 13.000: sqrt(3² + (-4)² + 12²) = sqrt(169) = 13, printed
    // with three decimals.
    v.dL = 3;
    v.da = -4;
    v.db = 12;
    v.channel = QStringLiteral("Bench B");
    v.illuminant = QStringLiteral("D65");
    v.observer = QStringLiteral("2  degrees");
    return v;
}

TEST(LabResultsLine, FieldsWidthsAndCuts)
{
    PinnedFormats pinned;
    // Each number fills a ten-character column, left aligned: "76.07" plus five blanks.
    const QString values = QStringLiteral(
        "76.07     -1.50     12.25     98.50     12.34     40.00     50.12     1234.50   ");
    const QString tail = QStringLiteral("100       0         100,5     3.00      -4.00     12.00     13.000    "
                                        "Bench B   D65       2  degrees");
    // Date and time take 16 characters each and the comment takes 40, so "Batch 7" (7 characters)
    // is followed by 33 blanks; "Yellow" likewise gets 34.
    const QString blanks33 = QString(33, u' ');
    EXPECT_EQ(colour::LabResultsLine(handValues()),
              "07-03-2026      14:05:09        Batch 7" + blanks33 + values + "Yellow" + QString(34, u' ') + tail);

    struct Case {
        QString comment, productId, expectedComment, expectedProduct;
    };
    // Lengths around the cut: 40 and 45 exceed the 39 characters a cut field keeps, 39 fits
    // exactly, and an empty text gives 40 blanks.
    const QString a40(40, u'a'), b45(45, u'b'), c39(39, u'c');
    for (const Case &c : std::vector<Case>{
             {a40, c39, QString(39, u'a') + u' ', c39 + u' '},
             {b45, b45, QString(39, u'b') + u' ', QString(39, u'b') + u' '},
             {QString(), QString(), QString(40, u' '), QString(40, u' ')},
         }) {
        LabResultsValues v = handValues();
        v.comment = c.comment;
        v.productId = c.productId;
        const QString line = colour::LabResultsLine(v);
        // The comment starts at 32 (16 + 16) and the product at 152 (32 + 40 + eight number
        // columns of 10).
        EXPECT_EQ(line.mid(32, 40), c.expectedComment);
        EXPECT_EQ(line.mid(152, 40), c.expectedProduct);
        // The tail starts at 152 + 40 = 192, so cutting either text must not shift any later
        // column.
        EXPECT_EQ(line.mid(192), tail) << c.comment.toStdString();
    }

    // Every field ends in a blank: only comment and ProductID are cut, every longer value or text
    // is written whole and a blank follows it; the system separator is used.
    struct Long {
        QString channel, LRef;
        float Z;
        QString line;
    };
    const QString head = "07-03-2026      14:05:09        Batch 7" + blanks33 +
                         "76,07     -1,50     12,25     98,50     12,34     40,00     50,12     ";
    const QString product = "Yellow" + QString(34, u' ');
    const QString differences = "0         100,5     3,00      -4,00     12,00     13,000    ";
    // Only formatted numbers take the comma; the reference strings keep their own text.
    kit::formatSettings().DecimalSeparator = u',';
    // "Left channel" is 12 characters and "100.00000001" is 12, both over their 10-character
    // column. "-123456,50" is exactly 10 and "12345678,00" is 11. Each is written whole with one
    // blank after it, pushing later columns right.
    for (const Long &c : std::vector<Long>{
             {"Left channel", "100", 1234.5f,
              head + "1234,50   " + product + "100       " + differences + "Left channel D65       2  degrees"},
             {"Bench 1234", "100.00000001", -123456.5f,
              head + "-123456,50 " + product + "100.00000001 " + differences + "Bench 1234 D65       2  degrees"},
             {"Bench 123", "100.00", 12345678.0f,
              head + "12345678,00 " + product + "100.00    " + differences + "Bench 123 D65       2  degrees"},
         }) {
        LabResultsValues v = handValues();
        v.channel = c.channel;
        v.LRef = c.LRef;
        v.Z = c.Z;
        EXPECT_EQ(colour::LabResultsLine(v), c.line);
    }
}

TEST(LchResultsLine, HeaderAndLineNothingCut)
{
    PinnedFormats pinned;
    // The LCh header uses different column widths from the Lab file's header.
    EXPECT_EQ(colour::LchResultsHeader(),
              " Date           Time                    Comments                      L         C         H            "
              "LDescription             CDescription             HDescription");
    // LCh layout: date and time take 14 characters each, the comment 40, and the numbers 10 each.
    // Each description takes 25, so "light" gets 20 blanks and an empty description gets 25; the
    // last description gets no padding.
    EXPECT_EQ(colour::LchResultsLine(pinnedNow(), "Lot 4", 50.5f, 20, 180.25f, "light", "", "green"),
              "07-03-2026    14:05:09      Lot 4" + QString(35, u' ') + "50.50     20.00     180.25    light" +
                  QString(20, u' ') + QString(25, u' ') + "green");
    // A 45-character comment is kept whole, and L follows it directly with no separating blank.
    const QString long45(45, u'x');
    EXPECT_TRUE(colour::LchResultsLine(pinnedNow(), long45, 1, 2, 3, "", "", "").contains(long45 + "1.00      "));
}

TEST(LabReport, BytesWithKnownPictures)
{
    const QByteArray expected = "{\\rtf1\\ansi \\deff0\\deflang1033\r\n"
                                "{\\fonttbl\r\n"
                                "{\\f0\\fmodern\\fcharset0\\fprq2 Courier New;}\r\n"
                                "{\\f1\\ftech\\fcharset2\\fprq2 Symbol;}\r\n"
                                "{\\f2\\froman\\fcharset0\\fprq2 Times New Roman;}\r\n"
                                "{\\f3\\fswiss\\fcharset0\\fprq2 Arial;}}\r\n"
                                "\\paperw11907 \\paperh16839\r\n"
                                "\\margl850 \\margr850 \\margt850 \\margb850\r\n"
                                "\\f0 \\fs24 \\b Quintelle L*A*B Chart \\b0\r\n"
                                "\\par\\par \r\n"
                                "{\\f2{\\pict\\jpegblip\\picw0\\pich0\\picscalex90\\picscaley90 \r\n"
                                "0102\r\n"
                                "}} \r\n"
                                "\\par\\par \r\n"
                                "{\\f2{\\pict\\jpegblip\\picw0\\pich0\\picscalex90\\picscaley90 \r\n"
                                "ff\r\n"
                                "}} \r\n"
                                "\\par\\par plain \\{a\\}\\\\b\\}\\{ \\'e9t\\'e9 \\u955 ?\r\n"
                                "}\r\n";
    EXPECT_EQ(colour::LabReportBytes(QByteArray("\x01\x02", 2), QByteArray("\xff", 1),
                                     QString::fromUtf8("plain {a}\\b}{ \u00e9t\u00e9 \u03bb")),
              expected);
    // Even with no picture bytes, the comment still ends the document after the two paragraph
    // marks.
    EXPECT_TRUE(colour::LabReportBytes({}, {}, "Lot 4 ok").endsWith("\\par\\par Lot 4 ok\r\n}\r\n"));
}

// Counts per millisecond of the white light.
constexpr double kWhite = 800;

// Adds the chart's reference-table, file-name and comments forms to the colour fixture, plus
// pinned formats for the whole test.
class LabResults : public ColourFixture {
protected:
    // The LCh database path, copy directory and LCh tables are namespace-level state, so they are
    // cleared before each test and cleared again afterwards.
    void SetUp() override
    {
        ColourFixture::SetUp();
        colour::LchDatabaseFile.clear();
        colour::ResultsCopyDir.clear();
        colour::LchTables = {};
    }
    void TearDown() override
    {
        // The three forms are released first, then the colour globals are cleared, and only then
        // is the base fixture torn down.
        comments.reset();
        names.reset();
        table.reset();
        colour::LchDatabaseFile.clear();
        colour::ResultsCopyDir.clear();
        colour::LchTables = {};
        ColourFixture::TearDown();
    }
    // Two instruments; channel B measures a flat 50 % grey on the chart.
    void startChart()
    {
        // Serial "A" becomes channel 0 and "B" becomes channel 1, matching the serial choice in
        // the loop below.
        ASSERT_TRUE(virt::AddInstrument(instrument("A")));
        ASSERT_TRUE(virt::AddInstrument(instrument("B")));
        startUp();
        for (int ch = 0; ch < 2; ++ch) {
            const QString serial = ch == 0 ? QStringLiteral("A") : QStringLiteral("B");
            // The dark scan is taken under zero light and the reference scan under kWhite. The
            // saved flags are set as though both had been stored.
            global.DarkData[ch] = scanUnder(ch, serial, 0);
            global.ReferenceData[ch] = scanUnder(ch, serial, kWhite);
            global.DarkSaved[ch] = global.ReferenceSaved[ch] = true;
        }
        makeForms();
        table = std::make_unique<colour::Tcooreftableform>();
        names = std::make_unique<colour::TFileCtrls>();
        comments = std::make_unique<colour::Tttform>();
        // With B at half the reference light, every pixel's ratio to white (after dark
        // subtraction) is 0.5. This is the flat grey the Lab checks expect, L* ≈ 76.07.
        virt::SetLight(QStringLiteral("B"), [](double) { return kWhite / 2; });
        form->ComboBoxchannel->setCurrentIndex(1);
        form->StartChartbtnClick();
        pass(30);
        testsupport::SettleFrames();
        // Dialogs raised while the chart starts are dropped, so each test's queue holds only its
        // own answers.
        dialogs.clear();
    }
    // Sets a constant light on the instrument, runs one measurement and advances the fake clock
    // before reading MaxPixels counts. Status codes are checked without stopping the test.
    std::vector<double> scanUnder(int ch, const QString &serial, double light)
    {
        virt::SetLight(serial, [light](double) { return light; });
        const int32_t h = global.DeviceHandles[ch];
        EXPECT_EQ(platform::QVX_PrepareMeasure(h, global.MeasConfigs[ch]), platform::QVX_OK);
        EXPECT_EQ(platform::QVX_Measure(h, nullptr, 1), platform::QVX_OK);
        clock.advance(11);
        std::vector<double> counts(core::MaxPixels);
        uint32_t timestamp = 0;
        EXPECT_EQ(platform::QVX_GetScopeData(h, timestamp, counts.data(), core::MaxPixels), platform::QVX_OK);
        return counts;
    }
    static QStringList lines(const QString &path) { return kit::ReadTextLines(path); }
    // The report's pictures, in their order.
    static QList<QImage> pictures(const QByteArray &rtf)
    {
        QList<QImage> images;
        // Each picture's hex starts after its header ending "\picscaley90 \r\n" (15 bytes) and
        // runs to "}}". Line breaks are stripped before decoding, and the search resumes past the
        // header just consumed.
        for (qsizetype at = rtf.indexOf("\\picscaley90 \r\n"); at >= 0; at = rtf.indexOf("\\picscaley90 \r\n", at)) {
            at += 15;
            const QByteArray hex = rtf.mid(at, rtf.indexOf("}}", at) - at).replace("\r\n", "");
            images << platform::DecodeJpeg(QByteArray::fromHex(hex));
        }
        return images;
    }
    void press(char key)
    {
        // The Qt key code comes from the letter's offset from 'A' in upper case, while the event
        // text keeps the original case. This lets tests send both 'n' and 'N'.
        QKeyEvent e(QEvent::KeyPress, Qt::Key_A + (QChar(key).toUpper().unicode() - 'A'), Qt::NoModifier,
                    QString(QChar(key)));
        QCoreApplication::sendEvent(chart.get(), &e);
    }
    // The file-name dialog, each time with the keyboard in the name: types name and clicks OK (or
    // Cancel), which takes the keyboard.
    void typeName(const QString &name, int result = platform::mrOk)
    {
        // Checks that the name field has the keyboard, fills it, and moves focus to OK or Cancel.
        // The dialog then returns the given result.
        dialogs.then(QStringLiteral("FileCtrls"), [this, name, result](const platform::DialogRequest &) {
            EXPECT_EQ(names->focusWidget(), names->FileEdit);
            names->FileEdit->setText(name);
            (result == platform::mrOk ? names->editexpOK : names->EditExpCancel)->setFocus();
        }, result);
    }

    // As a member, it is built before SetUp and destroyed after TearDown, so the clock stays
    // pinned for the whole test.
    PinnedFormats pinned;
    std::unique_ptr<colour::Tcooreftableform> table;
    std::unique_ptr<colour::TFileCtrls> names;
    std::unique_ptr<colour::Tttform> comments;
};

TEST_F(LabResults, SaveColourCreatesTheFileAndAppendsALinePerClick)
{
    // The first click creates the file with its header; each click then appends one line.
    startChart();
    const QString results = data("labhcxyz.txt");
    QFile::remove(results);
    global.LabResultsFile = results;
    form->EditPID->setText(QString(40, u'P'));
    form->EditLREF->setText("80");
    form->Editaref->setText("1,5");
    form->Editbref->setText("-2");
    form->Illuminant->setItemIndex(0);
    form->rgobserverchart->setItemIndex(1);
    // The first comment (40 characters) is cut to 39. The cancelled second comment still lets the
    // line be written, with an empty comment.
    dialogs.answer("Comments to save with this measurement:", platform::mrOk, QString(40, u'c'));
    dialogs.answer("Comments to save with this measurement:", platform::mrCancel, "typed, then cancelled");
    chart->savecolorbtn->click();
    // A channel name longer than its column is written whole, a blank after it.
    form->ComboBoxchannel->setItemText(1, "Right channel");
    chart->savecolorbtn->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);

    const QStringList written = lines(results);
    // The file holds the header, a blank line and one line per click.
    ASSERT_EQ(written.size(), 4);
    EXPECT_TRUE(written[0].startsWith("Date            Time            Comments         "));
    EXPECT_TRUE(written[0].endsWith("dE        Channel   Illumin.  Observer"));
    EXPECT_EQ(written[1], "");
    for (int i = 2; i < 4; ++i) {
        const QString line = written[i];
        EXPECT_EQ(line.left(32), "07-03-2026      14:05:09        ");
        EXPECT_EQ(line.mid(32, 40), i == 2 ? QString(39, u'c') + u' ' : QString(40, u' '));
        // The product is cut to 39 characters plus a blank, and the references are written exactly
        // as typed, "1,5" included.
        EXPECT_EQ(line.mid(152, 70), QString(39, u'P') + u' ' + "80        1,5       -2        ");
        // Illuminant index 0 is written as "A" and observer index 1 as "10 degrees". The renamed
        // channel appears only on the later line.
        EXPECT_EQ(line.mid(262), i == 2 ? "Bench B   A         10 degrees" : "Right channel A         10 degrees");
        // A flat 50 % grey: L* = 116 x 0.5^(1/3) - 16 = 76.07, a* = b* = 0.
        const double L = line.mid(72, 10).toDouble();
        const double a = line.mid(82, 10).toDouble();
        const double b = line.mid(92, 10).toDouble();
        EXPECT_NEAR(L, 76.07, 0.3);
        const double dL = line.mid(222, 10).toDouble();
        const double da = line.mid(232, 10).toDouble();
        const double db = line.mid(242, 10).toDouble();
        // Differences are measured minus reference; the 0.011 tolerance covers both values being
        // rounded to two decimals.
        EXPECT_NEAR(dL, L - 80, 0.011);
        EXPECT_NEAR(da, a - 1.5, 0.011);
        EXPECT_NEAR(db, b + 2, 0.011);
        const QString dE = line.mid(252, 10).trimmed();
        // dE alone is printed with three decimals.
        EXPECT_EQ(dE.section('.', 1).size(), 3) << dE.toStdString();
        EXPECT_NEAR(dE.toDouble(), std::sqrt(dL * dL + da * da + db * db), 0.01);
    }
}

TEST_F(LabResults, SaveColourToAVanishedDirectoryAndTheSaturationLog)
{
    startChart();
    // The saved directory no longer exists, so the file keeps its name but moves into the data
    // directory, and the user is told.
    global.LabResultsFile = dir.path() + QStringLiteral("/gone/run.txt");
    dialogs.answer("Comments to save", platform::mrOk, "x");
    dialogs.answer("Directory to which files were saved before does no longer exist. Pathname has been changed "
                   "to: " +
                   global.DataDir);
    chart->savecolorbtnClick();
    EXPECT_EQ(global.LabResultsFile, data("run.txt"));
    EXPECT_EQ(chart->OutputFileName->text(), "Filename: " + data("run.txt"));
    // The new file has a header, a blank line and one result.
    EXPECT_EQ(lines(data("run.txt")).size(), 3);
    // With logging off, no saturation file is made.
    EXPECT_FALSE(kit::FileExists(data("run.sat")));

    // Logging on and the colour channel saturated: the log gets its header, and nothing else.
    global.SatLogToFile = true;
    global.SaturationSetting = 1;
    global.ChannelSaturated[1] = true;
    for (int save = 0; save < 2; ++save) {
        dialogs.answer("Comments to save", platform::mrOk, "y");
        chart->savecolorbtnClick();
    }
    EXPECT_EQ(fileText(data("run.sat")), "Saturation detection file \r\n\r\n");
    EXPECT_EQ(lines(data("run.txt")).size(), 5);
}

// Key N with the outside program's ini file: the results file is copied, the new name proposed
// from the prefix and the clock, cut at its last dot (a name refused brings the dialog back),
// and the LCh file started.
TEST_F(LabResults, KeyNStartsANewResultsFile)
{
    startChart();
    QDir(dir.path()).mkdir("copies");
    const QString copies = dir.path() + QStringLiteral("/copies");
    // The ini file supplies a copy directory and a name prefix; the proposed name is the prefix
    // followed by the clock's digits.
    writeText(settings("VEXHAL.INI"), "[Results]\r\nCopyDir=" + copies + "\r\nPrefix=EXP\r\n");
    global.LabResultsFile = data("EXPold.txt");
    writeText(data("EXPold.txt"), "old results\r\n");
    writeText(data("abc.def.txt"), "older\r\n");

    dialogs.then(QStringLiteral("FileCtrls"), [this](const platform::DialogRequest &) {
        EXPECT_EQ(names->windowTitle(), "Enter new Filename");
        EXPECT_EQ(names->Label2->text(), "New Output Filename:");
        EXPECT_EQ(names->FileEdit->text(), "EXP20260307140509");
        EXPECT_EQ(names->Directory(), global.DataDir);
        EXPECT_FALSE(names->FileListBox1->isVisibleTo(names.get()));
        EXPECT_FALSE(names->editprecise->isVisibleTo(names.get()));
        // A wildcard is refused and the dialog comes back, already primed by the next queued
        // typeName.
        names->FileEdit->setText("a*b");
        names->editexpOK->setFocus();
    });
    dialogs.answer("No wildcards allowed in filename");
    // A name is one in the directory shown: a path in it is refused and the dialog comes again.
    for (const char *path : {"x/../y", "..\\y", ".."}) {
        typeName(QString::fromLatin1(path));
        dialogs.answer("No path allowed in filename");
    }
    // The name is cut at its last dot: ".txt" leaves nothing, and "abc.def.ghi" becomes "abc.def"
    // plus ".txt".
    typeName(".txt");
    dialogs.answer("Empty string is not a valid filename");
    typeName("abc.def.ghi");
    // Answering No to overwrite brings the name dialog back; Yes accepts the existing file.
    dialogs.answer("File " + data("abc.def.txt") + " already exists. Overwrite?", platform::mrNo);
    typeName("abc.def.ghi");
    dialogs.answer("already exists. Overwrite?", platform::mrYes);
    dialogs.answer("Comments to save with this measurement:", platform::mrOk, "first");
    press('n');
    EXPECT_EQ(dialogs.unanswered(), 0u);

    // The old results file is copied unchanged into the copy directory before the new file starts.
    EXPECT_EQ(fileText(copies + "/EXPold.txt"), "old results\r\n");
    EXPECT_EQ(global.LabResultsFile, data("abc.def.txt"));
    EXPECT_EQ(chart->OutputFileName->text(), "Filename: " + data("abc.def.txt"));
    // chart.ini stores the results file and then the LCh database path, which is empty here.
    EXPECT_EQ(fileText(settings("chart.ini")), data("abc.def.txt") + "\r\n\r\n");
    const QStringList written = lines(data("abc.def.txt"));
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[0], colour::LchResultsHeader());
    EXPECT_EQ(written[1], "");
    EXPECT_EQ(written[2].left(68), "07-03-2026    14:05:09      first" + QString(35, u' '));
    EXPECT_NEAR(written[2].mid(68, 10).toDouble(), 76.07, 0.3);
    // 14 + 14 + 40 + three numbers of 10 gives 98. With no tables loaded, two empty descriptions
    // add 25 each and the last adds nothing.
    EXPECT_EQ(written[2].size(), 98 + 50);  // three values, two empty descriptions, an empty third

    // A copy directory that does not exist is replaced by the data directory; Cancel ends it all.
    writeText(settings("VEXHAL.INI"), "[Results]\r\nCopyDir=" + dir.path() + "/none\r\nPrefix=abc\r\n");
    // A missing copy directory is reported, and ResultsCopyDir falls back to the data directory.
    // Cancel at the name leaves the results file as it was.
    dialogs.answer("Directory " + dir.path() + "/none as specified in Vexhal.ini does not exist");
    typeName("other", platform::mrCancel);
    chart->SavebtnClick();
    EXPECT_EQ(colour::ResultsCopyDir, global.DataDir);
    EXPECT_EQ(global.LabResultsFile, data("abc.def.txt"));
}

// Without the ini file nothing is copied, even to the directory an earlier run read.
TEST_F(LabResults, KeyNWithoutTheIniFileCopiesNothing)
{
    startChart();
    QDir(dir.path()).mkdir("copies");
    // A copy directory left from an earlier run must not be used once the ini file is gone.
    colour::ResultsCopyDir = dir.path() + QStringLiteral("/copies");
    global.LabResultsFile = data("run.txt");
    writeText(data("run.txt"), "results\r\n");
    dialogs.answer("File VEXHAL.INI not found");
    dialogs.then(QStringLiteral("FileCtrls"), [this](const platform::DialogRequest &) {
        // Without the ini file there is no prefix, so the proposal is the clock digits alone.
        EXPECT_EQ(names->FileEdit->text(), "20260307140509");
    }, platform::mrCancel);
    press('N');
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(QDir(colour::ResultsCopyDir).isEmpty());
    EXPECT_FALSE(QFile::exists(dir.path() + "/run.txt"));
}

// Key A makes the comment line pending; the comments window ends it, writing one LCh line.
TEST_F(LabResults, KeyAAndTheCommentsWindow)
{
    startChart();
    // A timeout of 7 seconds gives a deadline 7000 ticks after key A.
    global.StabilityTimeout = 7;
    comments->Edit1->setText("old");
    const uint32_t now = platform::GetTickCount();
    press('a');
    EXPECT_TRUE(chart->CommentPending());
    EXPECT_EQ(chart->CommentDeadline(), now + 7000);
    EXPECT_FALSE(chart->Appendbutton->isEnabled());
    // Key A clears the comment box and disables Append until the comment line ends.
    EXPECT_EQ(comments->Edit1->text(), "");

    // No results file: told, nothing written.
    global.LabResultsFile = data("lch.txt");
    // A missing results file is reported. The pending state still ends and Append is re-enabled,
    // but no file is created.
    dialogs.answer(data("lch.txt") + " not found");
    comments->OkbtnClick();
    EXPECT_FALSE(chart->CommentPending());
    EXPECT_TRUE(chart->Appendbutton->isEnabled());
    EXPECT_FALSE(kit::FileExists(data("lch.txt")));

    writeText(data("lch.txt"), "head\r\n");
    // Table entries are {low, high, text}. L ≈ 76.07 lies in 70..80, so it is "light"; the H entry
    // spans every hue; C has no entry and stays empty.
    colour::LchTables[colour::LchL][0] = {70, 80, "light"};
    colour::LchTables[colour::LchH][3] = {-1000, 1000, "any hue"};
    comments->Edit1->setText("Lot 9");
    QTest::keyClick(comments->Edit1, Qt::Key_Return);
    press('A');
    comments->CancelbtnClick();
    EXPECT_FALSE(chart->CommentPending());
    // Across Return, key A and Cancel, exactly one line is added, and it carries "Lot 9".
    const QStringList written = lines(data("lch.txt"));
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[1].left(68), "07-03-2026    14:05:09      Lot 9" + QString(35, u' '));
    EXPECT_EQ(written[1].mid(98), "light" + QString(20, u' ') + QString(25, u' ') + "any hue");
}

TEST_F(LabResults, SelectReferenceCancelRestoresOkKeeps)
{
    startChart();
    const QString pct = settings("products.pct");
    // Two products are laid out with AddLayoutLine, one per line, as the reference table's file.
    writeText(pct, colour::AddLayoutLine("50.00", "10.00", "-5.00", "Red") + "\r\n" +
                       colour::AddLayoutLine("90.00", "-2.00", "40.00", "Lemon") + "\r\n");
    global.ProductTableFile = pct;
    form->EditPID->setText("Mine");
    form->EditLREF->setText("60");
    for (const int result : {platform::mrCancel, platform::mrOk}) {
        // Clicking row 2 copies the second product into the form at once. Cancel then restores the
        // earlier fields while OK keeps them, and colchrt.ini records whichever remains.
        dialogs.then(QStringLiteral("cooreftableform"), [this](const platform::DialogRequest &) {
            EXPECT_EQ(table->AdvStringGrid1->cell(0, 2), "2");
            emit table->AdvStringGrid1->cellClicked(2, 0);
            EXPECT_EQ(form->EditPID->text(), "Lemon");
        }, result);
        chart->btnSelectRef->click();
        EXPECT_EQ(form->EditPID->text(), result == platform::mrOk ? "Lemon" : "Mine");
        EXPECT_EQ(form->EditLREF->text(), result == platform::mrOk ? "90.00" : "60");
        EXPECT_TRUE(fileText(settings("colchrt.ini")).contains(result == platform::mrOk ? "\r\nLemon\r\n"
                                                                                          : "\r\nMine\r\n"));
    }
}

// "Select File" and "Open LCH" take only an existing file; the database's tables are loaded.
TEST_F(LabResults, TheOpenDialogsTakeOnlyAnExistingFile)
{
    startChart();
    writeText(data("other.txt"), "results\r\n");
    // A missing file is refused with a message and the dialog opens again. The upper-case name is
    // accepted and stored with the file's actual spelling.
    dialogs.answerFiles("", {data("missing.txt")});
    dialogs.answer(data("missing.txt") + " does not exist. Please select an existing file");
    dialogs.answerFiles("", {data("OTHER.TXT")});
    chart->SpeedButton1Click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.requests()[0].filter, "Textfiles (*.txt)|*.txt");
    EXPECT_EQ(global.LabResultsFile, data("other.txt"));
    EXPECT_EQ(fileText(settings("chart.ini")), data("other.txt") + "\r\n\r\n");

    // The .lch file is empty; the H table beside it supplies the hue description looked up below.
    writeText(data("shades.lch"), "");
    writeText(data("shades.H"), "0     90     Xwarm\r\n");
    dialogs.clear();
    dialogs.answerFiles("", {data("shades.lch")});
    chart->openLCHClick();
    EXPECT_EQ(dialogs.requests()[0].filter, "LCH description file|*.lch");
    EXPECT_EQ(colour::LchDatabaseFile, data("shades.lch"));
    // Opening the LCh file fills the second line of chart.ini and keeps the results file on the
    // first.
    EXPECT_EQ(fileText(settings("chart.ini")), data("other.txt") + "\r\n" + data("shades.lch") + "\r\n");
    EXPECT_EQ(colour::LookupLchDescriptions(0, 0, 45)[2], "warm");

    // Cancel changes nothing.
    dialogs.answerFiles("", {}, platform::mrCancel);
    chart->SpeedButton1Click();
    EXPECT_EQ(global.LabResultsFile, data("other.txt"));
}

TEST_F(LabResults, TheReportEscapesTheCommentAndLeavesTheUsersPicturesAlone)
{
    startChart();
    // The file count is taken before the test adds its two pictures and the report, so the final
    // check shows that no extra files are left behind.
    const int filesBefore = static_cast<int>(QDir(global.DataDir).entryList(QDir::Files).size());
    writeText(data("LABchart.jpg"), "mine");
    writeText(data("cooreftable.jpg"), "mine too");
    dialogs.answer("Comments to save", platform::mrOk, QString::fromUtf8("50% {blue}\\par \u00c5"));
    dialogs.answerFiles("", {data("report.doc")});
    chart->SaveRTFbtn->click();
    // The second request is the save dialog; it opens in the data directory.
    EXPECT_EQ(dialogs.requests()[1].filter, "Rich Text Format files (*.rtf)|*.RTF");
    EXPECT_EQ(dialogs.requests()[1].value, global.DataDir);
    EXPECT_EQ(fileText(data("LABchart.jpg")), "mine");
    EXPECT_EQ(fileText(data("cooreftable.jpg")), "mine too");
    // The chosen name gets ".RTF" appended rather than being replaced.
    EXPECT_FALSE(kit::FileExists(data("report.doc")));
    const QByteArray rtf = kit::ReadFileBytes(data("report.doc.RTF"));
    EXPECT_TRUE(rtf.startsWith("{\\rtf1\\ansi \\deff0\\deflang1033\r\n"));
    EXPECT_TRUE(rtf.contains("\\paperw11907 \\paperh16839\r\n\\margl850 \\margr850 \\margt850 \\margb850\r\n"
                             "\\f0 \\fs24 \\b Quintelle L*A*B Chart \\b0\r\n\\par\\par \r\n"
                             "{\\f2{\\pict\\jpegblip\\picw748\\pich531\\picscalex90\\picscaley90 \r\n"));
    EXPECT_EQ(rtf.count("\\picscalex90\\picscaley90 \r\n"), 2);
    // The comment is escaped, so its "\par" is written as text and not as a paragraph mark; Å
    // becomes \'c5.
    EXPECT_TRUE(rtf.endsWith("}} \r\n\\par\\par 50% \\{blue\\}\\\\par \\'c5\r\n}\r\n"));

    // The chart's picture is a whole JPEG of the window.
    EXPECT_EQ(pictures(rtf).value(0).size(), QSize(748, 531));

    // Cancel of the save dialog writes nothing; Cancel (Escape) in the comment box ends the
    // command before the file is asked for.
    dialogs.answer("Comments to save", platform::mrOk, "x");
    dialogs.answerFiles("", {}, platform::mrCancel);
    chart->SaveRTFbtnClick();
    dialogs.clear();
    dialogs.answer("Comments to save", platform::mrCancel, "typed");
    chart->SaveRTFbtnClick();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.requests().size(), 1u) << "no file asked for";
    // Only the two user pictures and one report were added; the cancelled commands wrote nothing.
    EXPECT_EQ(QDir(global.DataDir).entryList(QDir::Files).size(), filesBefore + 3);
}

// The table's picture shows the table in use, with a product added since the start; its swatch of
// L* 80, a* 0, b* 80 is (235, 194, 22).
TEST_F(LabResults, TheReportsTablePictureShowsTheTableInUse)
{
    startChart();
    form->EditPID->setText("Straw");
    form->EditLREF->setText("80.00");
    form->Editaref->setText("0.00");
    form->Editbref->setText("80.00");
    // Adding the reference puts "Straw" into the table, so the report's table picture must include
    // it.
    dialogs.answer("ProductID: Straw has been added");
    form->Addrefbtn->click();
    dialogs.answer("Comments to save", platform::mrOk, "table");
    dialogs.answerFiles("", {data("table.rtf")});
    chart->SaveRTFbtnClick();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    const QList<QImage> images = pictures(kit::ReadFileBytes(data("table.rtf")));
    ASSERT_EQ(images.size(), 2);
    const QImage &picture = images[1];
    // Counts pixels within 16 of the swatch colour on each channel. The margin absorbs JPEG error,
    // and 500 pixels means a swatch is actually drawn.
    int straw = 0;
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor c = picture.pixelColor(x, y);
            straw += std::abs(c.red() - 235) < 16 && std::abs(c.green() - 194) < 16 && std::abs(c.blue() - 22) < 16;
        }
    EXPECT_GT(straw, 500) << "the swatch of the product";
}

} // namespace labresults_test
