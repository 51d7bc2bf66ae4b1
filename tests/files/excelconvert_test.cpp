/*
 * Tests converting saved spectrum files into a spreadsheet workbook: filing files into groups,
 * naming groups and their sheets, refusing old or damaged files, and laying out single-channel and
 * multichannel sheets. Helpers build version-70 single-channel files and merged multichannel files
 * from Block values in memory, and the fixture writes them into a temporary data folder. The
 * stepwise path is AddFileToExcelStore per file, then FinishExcelStore, ExcelConvertFiles and
 * ExcelConvertGroup per used group. ConvertFilesToExcel runs conversion with dialogs and a
 * progress window. Results are read from the in-memory spreadsheet model and the recorded desktop
 * openings.
 */
#include "desktop_recorder.h"
#include "files/excelautomation.h"
#include "files/excelconvert.h"
#include "files_fixture.h"
#include "platform/ioerror.h"
#include "platform/tickclock.h"
#include "platform/workbook/workbook.h"

#include <QDir>
#include <QLabel>
#include <QWidget>
#include <cmath>
#include <numbers>

namespace excelconvert_test {

using namespace filestest;
namespace xl = platform::xl;
using files::ExcelStore;

// Prefixes the block's bytes with the version number 70, giving a complete single-channel file.
Floats v70(const Block &b)
{
    Floats f;
    f << 70.0f;
    f.bytes += blockBytes(b).bytes;
    return f;
}

// A scope block of pixels start..stop holding the pixel numbers.
Block scope(const QByteArray &serial, float c0, int start = 0, int stop = 2, int channel = 0)
{
    // With the defaults, pixels 0..2 hold the data 0, 1, 2, and with c1 at 1 their wavelengths are
    // c0, c0 + 1 and c0 + 2.
    Block b{channel, c0, 1.0f, start, stop, 0, {}};
    for (int p = start; p <= stop; ++p)
        b.data.push_back(static_cast<float>(p));
    b.serial = serial;
    return b;
}

// Table entries of blocks that do not overlap: each block's first and last pixel.
std::vector<TableEntry> separate(const std::vector<Block> &blocks)
{
    std::vector<TableEntry> table;
    for (const Block &b : blocks) {
        const auto ch = static_cast<float>(b.channel);
        // Each block gives two entries, for its first and last pixel, with the wavelength c0 + c1
        // × pixel. For scope("PA", 400) these are pixel 0 at 400 nm and pixel 2 at 402 nm.
        table.push_back({ch, static_cast<float>(b.start), b.c0 + b.c1 * b.start, 0, 99});
        table.push_back({ch, static_cast<float>(b.stop), b.c0 + b.c1 * b.stop, 1, 99});
    }
    return table;
}

QByteArray merged(const std::vector<Block> &blocks, const QByteArray &title)
{
    return mergedFile(blocks, separate(blocks), title);
}

// Two channels of a merge group.
QByteArray pair(const QByteArray &title, float c0 = 400.0f)
{
    // The second channel starts 100 nm higher, so the two channels never overlap.
    return merged({scope("PA", c0, 0, 2, 0), scope("PB", c0 + 100, 0, 2, 1)}, title);
}

class ExcelConversion : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ResetProgramState();
        core::global.ProgramDir = core::global.DataDir = dir.path() + u'/';
        // Reset both here and in TearDown, because the spreadsheet application, the Excel globals,
        // the store and xlauto are shared program state.
        reset();
    }
    void TearDown() override { reset(); }

    static void reset()
    {
        // Clears the in-memory spreadsheet application so workbooks from one test never reach the
        // next.
        xl::AttachOrStart().Reset();
        files::ExcelApp = nullptr;
        files::ExcelWorkbook = nullptr;
        files::ExcelSheet = nullptr;
        ExcelStore = files::TExcelStore{};
        files::xlauto = files::TxlautoFields{};
    }

    QString put(const QString &name, const QByteArray &bytes) const
    {
        writeBytes(dir.file(name), bytes);
        return dir.file(name);
    }

    // Files the names into the store; answers the group count.
    static int fileAll(const QStringList &names)
    {
        // One counter shared by all calls; each call may add a group and updates the counter in
        // place.
        uint8_t groups = 0;
        for (const QString &name : names)
            files::AddFileToExcelStore(ExcelStore, name, groups);
        return groups;
    }

    static QStringList groupNames()
    {
        QStringList names;
        // Unused store entries are skipped, so the list holds only the groups that files were
        // filed into, in store order.
        for (const files::xlconvert &g : ExcelStore)
            if (g.Used)
                names << g.Name;
        return names;
    }

    // The workbook of the filed groups, kept in the model.
    static void convert()
    {
        // Finishes the store, creates the workbook, then fills one sheet per used group.
        files::FinishExcelStore(ExcelStore);
        files::ExcelConvertFiles(ExcelStore);
        for (files::xlconvert &g : ExcelStore)
            if (g.Used)
                files::ExcelConvertGroup(g);
    }

    static xl::Worksheet &sheet(int group)
    {
        // Looks the sheet up by the name stored in the group, which can differ from the group name
        // once shortened or cleaned.
        return files::ExcelWorkbook->Sheet(ExcelStore[static_cast<std::size_t>(group)].SheetName);
    }

    testsupport::TempWorkDir dir;
    testsupport::ScriptedDialogs dialogs;
    testsupport::DesktopRecorder desktop;
    platform::DrivenClock clock;
};

QString text(xl::Worksheet &s, int row, int col)
{
    return s.Value(row, col).Text;
}

double number(xl::Worksheet &s, int row, int col)
{
    const xl::Cell c = s.Value(row, col);
    // Also fails the test, naming the cell, when it holds text or nothing.
    EXPECT_EQ(c.Kind, xl::CellKind::Number) << "row " << row << ", column " << col;
    return c.Number;
}

TEST_F(ExcelConversion, EachCoefficientIsComparedOnItsOwn)
{
    // A c0 difference of 0.0005 keeps one group, while 0.002 in c0 or in the highest coefficient
    // splits it. In the third case c0 rises and c1 falls by 0.01, so pixel 1 lies at 300.01 + 0.99
    // = 301 nm, the same as the first file. The files still split because each coefficient is
    // compared on its own.
    const struct {
        const char *change;
        float dc0, dc1, dc4;
        QStringList names;
    } cases[] = {
        {"c0 by 0.0005", 0.0005f, 0, 0, {"GRP1"}},
        {"c0 by 0.002", 0.002f, 0, 0, {"GRP1", "GRP1_1"}},
        {"c0 up and c1 down by 0.01", 0.01f, -0.01f, 0, {"GRP1", "GRP1_1"}},
        {"c4 by 0.002", 0, 0, 0.002f, {"GRP1", "GRP1_1"}},
    };
    for (const auto &c : cases) {
        ExcelStore = files::TExcelStore{};
        Block other = scope("GRP1", 300.0f + c.dc0);
        other.c1 += c.dc1;
        // higher[2] is the coefficient of the pixel to the fourth power, c4 in the case names.
        other.higher[2] = c.dc4;
        EXPECT_EQ(fileAll({put("a.ROH", v70(scope("GRP1", 300.0f)).bytes), put("b.ROH", v70(other).bytes)}),
                  c.names.size())
            << c.change;
        EXPECT_EQ(groupNames(), c.names) << c.change;
    }
}

TEST_F(ExcelConversion, GroupsAreNamedBySerialChannelLabelOrMergeGroupWithACounter)
{
    // Old files take serial and file name, such as OLD60_m. A new file with another c0 takes a
    // counter (NEW70_1). A one-channel merged file takes serial plus x and ignores its title, a
    // merged pair takes its title, and the TXT file is not filed.
    const QStringList names = {
        put("m.ROH", v60(0, 0, 0, {1, 10, 1, 0}, 60.0f, "OLD60", 0).bytes),
        put("s1.ROH", v60(0, 0, 0, {1, 10, 1, 0}, 59.0f, "OLD60", 1, 520.0f).bytes),
        put("a.ROH", v70(scope("NEW70", 400)).bytes),
        put("b.ROH", v70(scope("NEW70", 401)).bytes),
        put("one.ROHX", merged({scope("NEW70", 400)}, "ignored")),
        put("pair.ROHX", pair("Merge A")),
        put("shifted.ROHX", pair("Merge A", 450)),
        put("notes.TXT", "not filed"),
    };
    EXPECT_EQ(fileAll(names), 7);
    EXPECT_EQ(groupNames(), (QStringList{"OLD60_m", "OLD60_s1", "NEW70", "NEW70_1", "NEW70x", "Merge A", "Merge A_1"}));
    EXPECT_EQ(ExcelStore[0].DeviceIndex, 0);
    EXPECT_EQ(ExcelStore[1].DeviceIndex, 1);
    EXPECT_EQ(ExcelStore[2].DeviceIndex, 99);
}

TEST_F(ExcelConversion, SingleChannelAndMultichannelFilesNeverShareAGroup)
{
    const Block block = scope("MIX1", 400);
    // The same block goes into two one-channel merged files with different titles and into one
    // single-channel file. The merged files share MIX1x whatever their titles, while the single
    // file gets MIX1.
    EXPECT_EQ(fileAll({put("first.ROHX", merged({block}, "x")), put("single.ROH", v70(block).bytes),
                       put("second.ROHX", merged({block}, "y"))}),
              2);
    EXPECT_EQ(groupNames(), (QStringList{"MIX1x", "MIX1"}));
    EXPECT_EQ(ExcelStore[0].FileCount(), 2);
    EXPECT_EQ(ExcelStore[1].FileCount(), 1);
}

TEST_F(ExcelConversion, FilesBelowVersion59AreRefusedAndNoColumnTakesOtherValues)
{
    const QString old = put("old.ROH", v60(0, 0, 0, {1, 10, 1, 0}, 50.0f).bytes);
    const QString good = put("good.ROH", v70(scope("GOOD", 300)).bytes);
    // Starts at 9 to show the refused file sets the count to 0 instead of leaving it.
    uint8_t groups = 9;
    dialogs.answer("not in Quintelle 6.x");
    EXPECT_EQ(files::AddFileToExcelStore(ExcelStore, old, groups), files::FilingResult::Refused);
    EXPECT_EQ(groups, 0);
    EXPECT_EQ(dialogs.shown(), QStringList{"File " + old + " not in Quintelle 6.x or higher format"});

    dialogs.answer("not in Quintelle 6.x");
    files::ConvertFilesToExcel({good, old}, {});
    xl::Workbook &book = xl::AttachOrStart().OpenWorkbook(dir.file("Book1.xlsx"));
    ASSERT_EQ(book.SheetCount(), 1);
    EXPECT_EQ(text(book.Sheet(1), 1, 2), "good.ROH");
    // Rows 1..9 are the six header rows and the data rows of pixels 0..2. Column 3 stays empty
    // there, so the refused file gets no column and shifts no values into one.
    for (int row = 1; row <= 9; ++row)
        EXPECT_EQ(book.Sheet(1).Value(row, 3).Kind, xl::CellKind::Empty) << row;
}

TEST_F(ExcelConversion, DamagedFilesAreRefusedAsTheReadersRefuseThem)
{
    // A one-pixel irradiance block whose integration time is 0, which the readers cannot scale by.
    Block irradiance = scope("IRR0", 500, 0, 0);
    irradiance.mode = 3;
    irradiance.data = {12, 5, 2};
    irradiance.integrationTime = 0;
    Block reversed = scope("REV", 500, 10, 12);
    // Stop is moved below start after the data was built for pixels 10..12.
    reversed.stop = 5;
    Floats version71 = v70(scope("V71", 500));
    // Overwrites only the leading version float, so the rest still reads like a version-70 file.
    version71.bytes.replace(0, 4, (Floats() << 71.0f).bytes);
    // The short.ROH case cuts the file to 200 bytes, so reading runs past its end.
    const struct {
        const char *name;
        QByteArray bytes;
        QString message;
    } cases[] = {
        {"zero.IRR", v70(irradiance).bytes, "integration time 0 ms cannot scale"},
        {"beyond.ROH", v60(0, 3648, 0, {}).bytes, "pixel range 0..3648 is outside 0..3647"},
        {"empty.ROH", v60(5, 2, 0, {5, 1, 1}).bytes, "pixel range 5..2 is empty"},
        {"reversed.ROH", v70(reversed).bytes, "pixel range 10..5 holds no pixel"},
        {"channel.ROH", v60(0, 0, 0, {1, 10, 1, 0}, 60.0f, "OLD60", 8).bytes, "channel 8 is outside 0..7"},
        {"v71.ROH", version71.bytes, "is not a single-channel version"},
        {"short.ROH", v70(scope("SHORT", 500)).bytes.left(200), "beyond"},
    };
    for (const auto &c : cases) {
        ExcelStore = files::TExcelStore{};
        uint8_t groups = 0;
        try {
            files::AddFileToExcelStore(ExcelStore, put(c.name, c.bytes), groups);
            ADD_FAILURE() << c.name << " was filed";
        } catch (const platform::EInOutError &e) {
            EXPECT_TRUE(e.message().contains(c.message)) << c.name << ": " << e.message().toStdString();
        }
    }

    QWidget window;
    QLabel label(&window);
    // zero.IRR is the file left by the loop's first case, so the conversion meets a damaged file
    // after a good one. It must throw, write no workbook and leave the progress window hidden.
    EXPECT_THROW(files::ConvertFilesToExcel({put("ok.ROH", v70(scope("OK", 300)).bytes), dir.file("zero.IRR")},
                                            {&window, &label, nullptr}),
                 platform::EInOutError);
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(QDir(dir.path()).entryList({"*.xlsx"}).isEmpty()) << "no workbook is written";
}

TEST_F(ExcelConversion, FullGroupsAndFilesWithoutAGroupAreReportedOnceEach)
{
    QStringList names;
    // Files f256 down to f000 are passed in that order, 257 files of one group.
    for (int i = 256; i >= 0; --i)
        names << put(QStringLiteral("f%1.ROH").arg(i, 3, 10, QChar(u'0')), v70(scope("ONE", 300)).bytes);
    // Seventeen more serials, S0..S16, make 18 groups, two past the 16-sheet limit.
    for (int k = 0; k < 17; ++k)
        names << put(QStringLiteral("other%1.ROH").arg(k), v70(scope("S" + QByteArray::number(k), 300)).bytes);

    QWidget window;
    QLabel label1(&window);
    QLabel label2(&window);
    // Each limit is answered once; the checks below show each warning appeared once although many
    // files exceed it.
    dialogs.answer("Maximum of 255 files per sheet exceeded\rOnly first 255 files will be opened in Excel");
    dialogs.answer("Maximum of 16 sheets exceeded");
    files::ConvertFilesToExcel(names, {&window, &label1, &label2});
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.shown().size(), 2);
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Convert to Excel");
    EXPECT_EQ(label1.text(), "Opening Excel ");
    EXPECT_EQ(files::xlauto.MaxExcelSheets, 16);

    const files::xlconvert &one = ExcelStore[0];
    ASSERT_EQ(one.FileCount(), 255);
    EXPECT_TRUE(one.Full);
    // The first 255 passed are f256 down to f002; sorted, they run from f002 to f256, and f000 and
    // f001 are dropped.
    EXPECT_EQ(QFileInfo(one.FileNames.front()).fileName(), "f002.ROH") << "the first 255 chosen, sorted";
    EXPECT_EQ(QFileInfo(one.FileNames.back()).fileName(), "f256.ROH");
    EXPECT_EQ(groupNames().size(), 16);
    // Sixteen groups remain, ONE and S0..S14; S15 and S16 get no sheet.
    EXPECT_EQ(groupNames().back(), "S14");

    const QString path = dir.file("Book1.xlsx");
    EXPECT_EQ(desktop.opened(), QStringList{path});
    xl::Workbook &book = xl::AttachOrStart().OpenWorkbook(path);
    ASSERT_EQ(book.SheetCount(), 16);
    xl::Worksheet &first = book.Sheet(1);
    EXPECT_EQ(first.Name(), "ONE");
    EXPECT_EQ(text(first, 1, 2), "f002.ROH");
    // Column 1 holds the labels, so the 255 files fill columns 2 to 256.
    EXPECT_EQ(text(first, 1, 256), "f256.ROH") << "column IV";
    EXPECT_EQ(first.Value(1, 257).Kind, xl::CellKind::Empty);
}

TEST_F(ExcelConversion, SingleChannelColumnsArePlacedByPixelRangeOnTheAxisOfAllFiveCoefficients)
{
    // Transmittance p / 10 % (a) and p / 20 % (b) at pixel p.
    auto trm = [](int start, int stop, float reference) {
        Block b{0, 200.0f, 0.25f, start, stop, 2, {}};
        b.higher = {-1e-5f, 2e-9f, 1e-13f};
        b.serial = "TRM1";
        for (int p = start; p <= stop; ++p)
            for (const float v : {10.0f + p, 10.0f + reference, 10.0f})
                b.data.push_back(v);
        return v70(b).bytes;
    };
    // b covers pixels 100..1999 and is passed before a, yet the group lists its files sorted by
    // name.
    const QString b = put("b.TRM", trm(100, 1999, 2000));
    const QString a = put("a.TRM", trm(0, 2047, 1000));
    put("a.tcm", "first line\r\nsecond line");
    EXPECT_EQ(fileAll({b, a}), 1);
    convert();

    const files::xlconvert &group = ExcelStore[0];
    EXPECT_EQ(group.FileNames, (QStringList{a, b}));
    // The axis covers a's full range of pixels 0..2047 and uses all five coefficients.
    ASSERT_EQ(group.NrOfPoints, 2048);
    EXPECT_DOUBLE_EQ(group.Wavelengths.front(), 200.0);
    // 200 + 0.25 * 2047 - 1e-5 * 2047^2 + 2e-9 * 2047^3 + 1e-13 * 2047^4: the last term is 1.756 nm.
    EXPECT_NEAR(group.Wavelengths.back(), 688.758, 0.001);

    xl::Worksheet &s = sheet(0);
    EXPECT_EQ(s.Name(), "TRM1");
    const QStringList labels = {"Filename-->", "Mode/Unit-->", "Int.time[ms]-->", "NrOfAverages-->", "Smoothing-->",
                                "Wavelength[nm]"};
    const QStringList aCells = {"a.TRM", "% Transm/Refl.", "10", "4", "5", "first line"};
    const QStringList bCells = {"b.TRM", "% Transm/Refl.", "10", "4", "5", ""};
    // Header rows 1..6. The comment file a.tcm supplies a's sixth row from its first line, while b
    // has no comment file and stays blank there.
    for (int row = 1; row <= 6; ++row) {
        auto shown = [&](int col) {
            const xl::Cell c = s.Value(row, col);
            return c.Kind == xl::CellKind::Number ? QString::number(c.Number) : c.Text;
        };
        EXPECT_EQ(shown(1), labels[row - 1]);
        EXPECT_EQ(shown(2), aCells[row - 1]);
        EXPECT_EQ(shown(3), bCells[row - 1]);
    }
    EXPECT_DOUBLE_EQ(number(s, 7, 1), 200.0);
    EXPECT_NEAR(number(s, 2054, 1), 688.758, 0.001);
    EXPECT_EQ(s.Value(2055, 1).Kind, xl::CellKind::Empty);
    // Data starts at row 7, so pixel p sits in row p + 7, and file a reads p / 10 at every pixel.
    for (const int p : {0, 1, 99, 100, 1999, 2047})
        EXPECT_DOUBLE_EQ(number(s, p + 7, 2), p / 10.0) << "pixel " << p;
    // File b starts at pixel 100, row 107. Pixel 99 is empty, pixel 100 gives 100 / 20 = 5, pixel
    // 1999 gives 99.95, and row 2007 past its stop is empty again.
    EXPECT_EQ(s.Value(106, 3).Kind, xl::CellKind::Empty);
    EXPECT_DOUBLE_EQ(number(s, 107, 3), 5.0);
    EXPECT_DOUBLE_EQ(number(s, 2006, 3), 99.95);
    EXPECT_EQ(s.Value(2007, 3).Kind, xl::CellKind::Empty);

    EXPECT_EQ(s.Format(2054, 1).NumberFormat, "0.000");
    // On this first sheet column 1 is 14 wide and file columns 2..256 are 18 wide; column 257 gets
    // no width.
    EXPECT_EQ(s.ColumnWidth(1), 14.0);
    EXPECT_EQ(s.ColumnWidth(2), 18.0);
    EXPECT_EQ(s.ColumnWidth(256), 18.0);
    EXPECT_EQ(s.ColumnWidth(257), std::nullopt);
    EXPECT_EQ(files::xlauto.MaxExcelSheets, 16);
}

TEST_F(ExcelConversion, MultichannelSheetsHaveChannelRowsAndAOneChannelFileIsLaidOutAsSingleChannel)
{
    std::vector<Block> three = {scope("SA", 399.6f, 0, 3, 0), scope("SB", 499.6f, 0, 3, 1), scope("SC", 599.6f, 0, 3, 2)};
    // With c1 = 10 each channel covers four pixels in 10 nm steps; integration times are 10, 20
    // and 30 ms, and the data runs 1..12 in channel order.
    for (std::size_t k = 0; k < 3; ++k) {
        three[k].c1 = 10.0f;
        three[k].integrationTime = 10.0f * static_cast<float>(k + 1);
        three[k].data = {1.0f + 4 * k, 2.0f + 4 * k, 3.0f + 4 * k, 4.0f + 4 * k};
    }
    Block solo = scope("SOLO", 700);
    solo.integrationTime = 15.0f;
    solo.data = {7, 8, 9};
    fileAll({put("first.ROH", v70(scope("FIRST", 300)).bytes), put("Tri.ROHX", merged(three, "Three")),
             put("One.ROHX", merged({solo}, "Solo"))});
    // The RCMX file beside Tri.ROHX supplies the comment shown in the merged sheet's last header
    // row.
    put("Tri.RCMX", "merged note");
    convert();
    EXPECT_EQ(groupNames(), (QStringList{"FIRST", "Three", "SOLOx"}));

    xl::Worksheet &tri = sheet(1);
    const QStringList labels = {
        "Filename-->",           "Mode/Unit-->",           "NrOfChannels-->",       "C1 SN-->",
        "C1 StartWav-->",        "C1 StopWav-->",          "C1 Int.time[ms]-->",    "C1 NrOfAverages-->",
        "C1 Smoothing-->",       "C2 SN-->",               "C2 StartWav-->",        "C2 StopWav-->",
        "C2 Int.time[ms]-->",    "C2 NrOfAverages-->",     "C2 Smoothing-->",       "C3 SN-->",
        "C3 StartWav-->",        "C3 StopWav-->",          "C3 Int.time[ms]-->",    "C3 NrOfAverages-->",
        "C3 Smoothing-->",       "Wavelength[nm]"};
    // StartWav and StopWav: 399.6 and 429.6 nm to whole nm.
    const QStringList cells = {"Tri.ROHX", "ADC Counts", "3",   "SA", "400", "430", "10", "4", "5", "SB", "500",
                               "530",      "20",         "4",   "5",  "SC",  "600", "630", "30", "4", "5", "merged note"};
    // Twenty-two header rows: file name, mode, channel count, six rows per channel, then the
    // wavelength label row carrying the comment.
    for (int row = 1; row <= 22; ++row) {
        const xl::Cell c = tri.Value(row, 2);
        EXPECT_EQ(text(tri, row, 1), labels[row - 1]);
        EXPECT_EQ(c.Kind == xl::CellKind::Number ? QString::number(c.Number) : c.Text, cells[row - 1]) << "row " << row;
    }
    // Row 23 + i holds channel i / 4 at pixel i % 4. For example, i = 5 is the second channel at
    // 499.6 + 10 = 509.6 nm with value 6.
    for (int i = 0; i < 12; ++i) {
        EXPECT_FLOAT_EQ(static_cast<float>(number(tri, 23 + i, 1)), 399.6f + 100.0f * (i / 4) + 10.0f * (i % 4));
        EXPECT_DOUBLE_EQ(number(tri, 23 + i, 2), i + 1.0);
    }
    EXPECT_EQ(tri.Value(35, 2).Kind, xl::CellKind::Empty);
    // This multichannel sheet's first column is 18 wide, not the 14 of the first sheet.
    EXPECT_EQ(tri.ColumnWidth(1), 18.0) << "a multichannel sheet after the first";

    xl::Worksheet &one = sheet(2);
    const QStringList single = {"Filename-->", "Mode/Unit-->", "Int.time[ms]-->", "NrOfAverages-->", "Smoothing-->",
                                "Wavelength[nm]"};
    const QStringList oneCells = {"One.ROHX", "ADC Counts", "15", "4", "5", ""};
    for (int row = 1; row <= 6; ++row) {
        const xl::Cell c = one.Value(row, 2);
        EXPECT_EQ(text(one, row, 1), single[row - 1]);
        EXPECT_EQ(c.Kind == xl::CellKind::Number ? QString::number(c.Number) : c.Text, oneCells[row - 1]) << row;
    }
    for (int i = 0; i < 3; ++i) {
        // The one-channel merged file uses the single-channel layout, with six header rows and
        // data from row 7.
        EXPECT_DOUBLE_EQ(number(one, 7 + i, 1), 700.0 + i);
        EXPECT_DOUBLE_EQ(number(one, 7 + i, 2), 7.0 + i);
    }
    EXPECT_EQ(one.ColumnWidth(1), 14.0);
}

TEST_F(ExcelConversion, LongAndForbiddenGroupNamesStillFindTheirSheets)
{
    fileAll({put("1.ROHX", pair("A very long merge group name that exceeds", 400)),
             put("2.ROHX", pair("A very long merge group name: second", 410)),
             put("3.ROHX", pair("A very long merge/group third", 420)), put("4.ROHX", pair("x/y:z*", 430))});
    convert();
    // Expected names have at most 31 characters and / : * become underscores. The third name
    // shortens to the same "A very long mer" as the second and takes _2.
    const QStringList sheets = {"A very long merge group name th", "A very long mer", "A very long mer_2", "x_y_z_"};
    for (int g = 0; g < 4; ++g) {
        EXPECT_EQ(ExcelStore[g].SheetName, sheets[g]);
        // Checks both lookups: by position in the workbook and by the stored SheetName.
        EXPECT_EQ(files::ExcelWorkbook->Sheet(g + 1).Name(), sheets[g]);
        EXPECT_EQ(text(sheet(g), 1, 2), QStringLiteral("%1.ROHX").arg(g + 1));
    }
}

TEST_F(ExcelConversion, IrradianceValuesFollowTheStoredQuantity)
{
    // (12 - 2) / 5 = 2 uW/cm2/nm at 500 nm, times Tcal / Tint = 20 / 10: 4. Geometry: 2 m, 0.5 sr,
    // 200 um (A1 = pi 1e-4 cm2, A2 = pi 1e-8 m2), t = 0.01 s; 4 uW/cm2/nm at 500 nm is
    // 0.04 W/m2/nm / 3.97299e-19 J / 6.02308e17 = 0.1671567 umol/s/m2/nm.
    const double pi = std::numbers::pi;
    const double photon = 0.167156703;
    const struct {
        int code;
        double value;
        QString modeText;
    } cases[] = {
        {0, 4, "Irradiance[µWatt/cm²]"},        {1, 4 * pi * 1e-4, "Power (r)[µWatt]"},
        {2, 0.04, "Energy/cm²[µJoule/cm²]"},    {3, 4 * pi * 1e-6, "Energy (r)[µJoule]"},
        {4, photon, "Photon/sm²[µMol/s.m²]"},   {5, photon * pi * 1e-8, "Photon/s[µMol/s]"},
        {6, photon * 0.01, "Photon/m²[µMol/m²]"}, {7, photon * pi * 1e-10, "Photon[µMol]"},
        {8, 160000, "R.Intensity[µWatt/sr]"},   {9, 1600, "R.Energy[µJoule/sr]"},
        {10, 80000, "Power (e)[µWatt]"},        {11, 800, "Energy (e)[µJoule]"},
        {12, 4 * pi * 1e-4, "Power (e)[µWatt]"}, {13, 4 * pi * 1e-6, "Energy (e)[µJoule]"},
        {14, 4, ""},
    };
    Block b = scope("IRR1", 500, 0, 0);
    b.mode = 3;
    b.data = {12, 5, 2};
    for (const auto &c : cases) {
        // Only the first item, the quantity code, changes between cases. Code 14 gives the plain
        // value with empty mode text.
        b.irradianceItems = {static_cast<float>(c.code), 2.0f, 0.5f, 200.0f, 0.0f};
        const auto s = files::ReadSpectrumForExcel(put("q.IRR", v70(b).bytes));
        ASSERT_TRUE(s.has_value());
        EXPECT_NEAR(s->Values.at(0), c.value, std::fabs(c.value) * 1e-7) << "code " << c.code;
        EXPECT_EQ(s->ModeText, c.modeText) << "code " << c.code;
    }

    b.irradianceItems.clear();
    const auto ended = files::ReadSpectrumForExcel(put("ended.IRR", v70(b).bytes));
    ASSERT_TRUE(ended.has_value());
    EXPECT_DOUBLE_EQ(ended->Values.at(0), 4.0) << "a file ending before the quantity keeps code 0";
    EXPECT_EQ(ended->ModeText, "Irradiance[µWatt/cm²]");

    // Version 60 at pixel 0 (500 nm): trailer -2856 K, Tcal 20, Tint 10, averages, smoothing, items.
    const auto old = files::ReadSpectrumForExcel(
        put("old.IRR", v60(0, 0, 3, {12, 5, 2, -2856, 20, 10, 3, 1, 8, 2, 0.5f, 200, 0}).bytes));
    ASSERT_TRUE(old.has_value());
    // The trailing items 8, 2, 0.5, 200 match the code-8 case, so the value equals its 160000.
    EXPECT_DOUBLE_EQ(old->Values.at(0), 160000.0);
    EXPECT_EQ(old->Averages, 3);
    // A file of an unknown kind yields no spectrum instead of an error.
    EXPECT_FALSE(files::ReadSpectrumForExcel(put("other.TXT", "x")).has_value());
}

TEST_F(ExcelConversion, TheReleaseHandsOverTheConversionsWorkbookOnly)
{
    // With an empty store no workbook is created, but the sheet limit is still set to 16.
    files::ExcelConvertFiles(ExcelStore);
    EXPECT_EQ(xl::AttachOrStart().WorkbookCount(), 0) << "no groups, no workbook";
    EXPECT_EQ(files::xlauto.MaxExcelSheets, 16);

    // A log of a running time series has a workbook of its own.
    xl::Application &spreadsheet = xl::AttachOrStart();
    spreadsheet.SetOutputDirectory(dir.path());
    // The log holds Book1, so the conversion must save and open Book2 and leave Book1 unsaved in
    // the application.
    xl::Workbook &log = spreadsheet.AddWorkbook();
    files::ConvertFilesToExcel({put("a.ROH", v70(scope("A1", 300)).bytes)}, {});
    EXPECT_EQ(desktop.opened(), QStringList{dir.file("Book2.xlsx")});
    EXPECT_EQ(&spreadsheet.WorkbookItem("Book1"), &log) << "the log goes on in its workbook";
    EXPECT_FALSE(QFileInfo::exists(dir.file("Book1.xlsx")));
}

} // namespace excelconvert_test
