/*
 * Tests the in-memory workbook model behind the spreadsheet Application, together with its xlsx
 * writing and reading. Each test starts from a reset application whose output directory is a fresh
 * temporary directory, and DesktopRecorder records which paths were handed to the desktop to open.
 * sample() builds a sheet with text, numbers, a date, arrays, formats and borders. expectSample
 * checks that sheet either straight from the model or after a write and read back, where the date
 * returns as a serial number. Further tests cover ESpreadsheetError messages, sheet-name rules,
 * never overwriting existing files, rewrites that replace a file by name, memory per value, and
 * crafted archives the reader must refuse.
 */
#include "desktop_recorder.h"
#include "platform/application.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsxfile.h"
#include "scripted_dialogs.h"
#include "temp_workdir.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace workbook_test {

using namespace platform::xl;

class WorkbookModel : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset clears any workbooks left by an earlier test, and new workbooks are then written
        // into dir.
        app().Reset();
        app().SetOutputDirectory(dir.path());
    }
    void TearDown() override { app().Reset(); }

    static Application &app() { return AttachOrStart(); }

    // A sheet "Data" with every kind of value and format, between "Front" and "Other".
    static Workbook &sample()
    {
        // xlWBATWorksheet gives a workbook of one sheet, which ActiveSheet then returns; the two
        // AddSheet calls below bring the count to three.
        Workbook &book = app().AddWorkbook(xlWBATWorksheet);
        Worksheet &data = app().ActiveSheet();
        data.SetName(QStringLiteral("Data"));
        data.GetRange("A1", "A1").SetValue(QStringLiteral("Time"));
        // Cells take the row first: Cells(1, 2) is B1 and Cells(2, 3) is C2.
        data.Cells(1, 2).SetValue(2.5);
        data.Cells(2, 3).SetValue(QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        // SetValues takes the values with their row and column counts: 3 × 1 fills B4:B6
        // downwards, and 1 × 8 fills C3:J3 across.
        data.GetRange("B4", "B6").SetValues(std::vector<double>{1, 2, 3}, 3, 1);
        data.GetRange("C3", "J3").SetValues(std::vector<double>{10, 11, 12, 13, 14, 15, 16, 17}, 1, 8);
        data.GetRange("C1", "E1").SetTexts({"x", "y", "z"});
        // The whole of column A gets the format. The model reports it even at row 5000, which is
        // checked only when not read back.
        data.Cells(1, 1).EntireColumn().SetNumberFormat(QStringLiteral("0.000"));
        data.GetRange("B1", "D1").SetColumnWidth(18);
        data.GetRange("C1", "E1").SetFontName(QStringLiteral("Courier New"));
        data.GetRange("B5", "B6").SetFontColorIndex(3);
        data.Cells(4, 2).SetFontColorIndex(1);
        // BorderAround outlines a block, so each cell gets only the edges on the block's outside;
        // each corner of the 2 × 2 block E8:F9 gets two.
        data.GetRange("B4", "B6").BorderAround(xlContinuous, xlThick, 1);
        data.GetRange("E8", "F9").BorderAround(xlContinuous, xlThick, 1);
        // AddSheet takes the sheet to go before or after. With (nullptr, &data) Other goes after
        // Data, and with (&data, nullptr) Front goes before it, giving Front, Data, Other.
        book.AddSheet(nullptr, &data).SetName(QStringLiteral("Other"));
        book.AddSheet(&data, nullptr).SetName(QStringLiteral("Front"));
        // Activating Data makes expectSample's ActiveSheet check find it.
        data.Activate();
        return book;
    }

    // What sample() put into "Data", as the model or a file read back shows it.
    static void expectSample(Workbook &book, bool readBack)
    {
        ASSERT_EQ(book.SheetCount(), 3);
        EXPECT_EQ(book.Sheet(1).Name(), "Front");
        EXPECT_EQ(book.Sheet(2).Name(), "Data");
        EXPECT_EQ(book.Sheet(3).Name(), "Other");
        // Sheet lookup by name ignores case, so DATA finds Data.
        Worksheet &data = book.Sheet(QStringLiteral("DATA"));
        EXPECT_EQ(&book.ActiveSheet(), &data);

        EXPECT_EQ(data.Value(1, 1).Text, "Time");
        EXPECT_EQ(data.Value(1, 2).Number, 2.5);
        if (readBack) {
            // 4 March 2026 05:06:07 as days since 30 December 1899.
            EXPECT_EQ(data.Value(2, 3).Kind, CellKind::Number);
            // 46085 whole days plus 18367 of the 86400 seconds in a day, which is 5 h 6 min 7 s.
            EXPECT_NEAR(data.Value(2, 3).Number, 46085 + 18367 / 86400.0, 1e-9);
            EXPECT_EQ(data.Format(2, 3).NumberFormat, "dd/mm/yyyy hh:mm:ss");
        } else {
            EXPECT_EQ(data.Value(2, 3).DateTime, QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7)));
        }
        for (int row = 4; row <= 6; ++row)
            EXPECT_EQ(data.Value(row, 2).Number, row - 3);
        for (int col = 3; col <= 10; ++col)
            EXPECT_EQ(data.Value(3, col).Number, col + 7);
        EXPECT_EQ(data.Value(1, 4).Text, "y");
        EXPECT_EQ(data.Value(7, 2).Kind, CellKind::Empty);

        EXPECT_EQ(data.Format(1, 1).NumberFormat, "0.000");
        if (!readBack) {
            EXPECT_EQ(data.Format(5000, 1).NumberFormat, "0.000") << "the whole column";
        }
        EXPECT_EQ(data.ColumnWidth(2), 18.0);
        EXPECT_EQ(data.ColumnWidth(4), 18.0);
        // A column never given a width reads nullopt; E lies outside B1:D1.
        EXPECT_EQ(data.ColumnWidth(5), std::nullopt);
        EXPECT_EQ(data.Format(1, 3).FontName, "Courier New");
        EXPECT_EQ(data.Format(1, 2).FontName, "");

        struct Expected {
            int row, col, color;
            uint8_t edges;
        };
        // B4:B6 is one column, so every cell has a left and a right edge, and the ends add top or
        // bottom. No font colour was set in E8:F9, so it reads 0 there.
        for (const Expected e : {Expected{4, 2, 1, EdgeLeft | EdgeTop | EdgeRight}, Expected{5, 2, 3, EdgeLeft | EdgeRight},
                                 Expected{6, 2, 3, EdgeLeft | EdgeRight | EdgeBottom}, Expected{8, 5, 0, EdgeLeft | EdgeTop},
                                 Expected{8, 6, 0, EdgeTop | EdgeRight}, Expected{9, 5, 0, EdgeLeft | EdgeBottom},
                                 Expected{9, 6, 0, EdgeRight | EdgeBottom}}) {
            const CellFormat f = data.Format(e.row, e.col);
            EXPECT_EQ(f.FontColorIndex, e.color) << e.row << ", " << e.col;
            EXPECT_EQ(f.Borders, e.edges) << e.row << ", " << e.col;
            EXPECT_EQ(f.BorderWeight, xlThick) << e.row << ", " << e.col;
            EXPECT_EQ(f.BorderColorIndex, 1) << e.row << ", " << e.col;
        }
        // B7, just below the outlined B4:B6, has no format at all: the bottom edge belongs to B6
        // alone.
        EXPECT_EQ(data.Format(7, 2), CellFormat{});
    }

    testsupport::TempWorkDir dir;
    testsupport::DesktopRecorder desktop;
};

TEST_F(WorkbookModel, HoldsWhatEachCallWrites)
{
    Workbook &book = sample();
    EXPECT_EQ(book.Name(), "Book1");
    EXPECT_EQ(app().International(3) + app().International(21) + app().International(20) + app().International(19),
              ".dmy");
    expectSample(book, false);

    Worksheet &data = book.Sheet(2);
    // ClearContents on B4:C5 removes the values of those four cells and nothing else.
    data.GetRange("B4", "C5").ClearContents();
    EXPECT_EQ(data.Value(4, 2).Kind, CellKind::Empty);
    EXPECT_EQ(data.Value(5, 2).Kind, CellKind::Empty);
    EXPECT_EQ(data.Value(6, 2).Number, 3);
    EXPECT_EQ(data.Value(3, 3).Number, 10) << "outside the cleared rows";
    EXPECT_EQ(data.Format(5, 2).FontColorIndex, 3) << "formats stay";
}

TEST_F(WorkbookModel, ValuesLandingInARunOfNumbersSplitIt)
{
    Worksheet &s = app().AddWorkbook().Sheet(1);
    // Later writes land on this 10 × 1 run: text in A5, a shorter array over A3:A4, a clear of
    // A8:A9, and an array at A10.
    s.GetRange("A1", "A10").SetValues(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 10, 1);
    s.Cells(5, 1).SetValue(QStringLiteral("five"));
    s.GetRange("A3", "A4").SetValues(std::vector<double>{30, 40}, 2, 1);
    s.GetRange("A8", "A9").ClearContents();
    // A 4 × 1 array given to the three cells A10:A12 fills them with 100, 110 and 120. The 130 is
    // dropped and A13 stays empty, whereas an array too small for its range is refused, as the
    // next test shows.
    s.GetRange("A10", "A12").SetValues(std::vector<double>{100, 110, 120, 130}, 4, 1);

    const std::vector<QString> expected = {"1", "2", "30", "40", "five", "6", "7", "", "", "100", "110", "120", ""};
    for (int row = 1; row <= 13; ++row) {
        const Cell c = s.Value(row, 1);
        const QString shown = c.Kind == CellKind::Number ? QString::number(c.Number) : c.Text;
        EXPECT_EQ(shown, expected[static_cast<std::size_t>(row - 1)]) << "row " << row;
    }

    // One array over several runs and the gaps between them.
    for (const int row : {1, 2, 4, 5, 7, 8})
        s.Cells(row, 2).SetValue(-1.0);
    s.GetRange("B1", "B9").SetValues(std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9}, 9, 1);
    for (int row = 1; row <= 9; ++row)
        EXPECT_EQ(s.Value(row, 2).Number, row);
}

TEST_F(WorkbookModel, ANameOrAddressNotFoundAbandonsTheOperation)
{
    Workbook &book = sample();
    Worksheet &data = book.Sheet(QStringLiteral("Data"));
    // A file named .xlsx whose content is plain text, for the unreadable-workbook case.
    QFile text(dir.file("notes.xlsx"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a workbook");
    text.close();
    const std::vector<std::pair<std::function<void()>, QString>> calls = {
        {[] { app().WorkbookItem(QStringLiteral("Book9")); }, "No workbook named \"Book9\""},
        {[&] { book.Sheet(QStringLiteral("Missing")); }, "has no sheet \"Missing\""},
        {[&] { book.Sheet(4); }, "has no sheet 4"},
        {[&] { data.GetRange("A0", "B2"); }, "\"A0\" is not a cell address"},
        {[&] { data.Cells(1, MaxColumns + 1); }, "outside the sheet"},
        {[&] { data.SetName(QStringLiteral("a/b")); }, "cannot name a sheet"},
        {[&] { data.SetName(QString(32, u'n')); }, "cannot name a sheet"},
        {[&] { data.SetName(QStringLiteral("OTHER")); }, "already has a sheet"},
        {[&] { data.GetRange("A1", "A3").SetValues(std::vector<double>{1, 2}, 2, 1); }, "takes no 2 x 1 array"},
        {[] { app().OpenWorkbook(QStringLiteral("missing.xlsx")); }, "Cannot open"},
        {[] { app().OpenWorkbook(QStringLiteral("notes.xlsx")); }, "not a readable workbook"},
    };
    // A call that returns normally is a failure. Any other exception type escapes to gtest, which
    // fails the test.
    for (const auto &[call, message] : calls) {
        try {
            call();
            ADD_FAILURE() << "no error for " << message.toStdString();
        } catch (const ESpreadsheetError &e) {
            EXPECT_TRUE(e.message().contains(message)) << e.message().toStdString();
        }
    }
    // None of the refused renames changed Data's name.
    EXPECT_EQ(data.Name(), "Data");

    testsupport::ScriptedDialogs dialogs;
    dialogs.answer("has no sheet");
    // Inside RunHandler the error does not propagate; it is shown as a message with the workbook's
    // name in front.
    platform::RunHandler([&] { book.Sheet(QStringLiteral("Missing")); });
    EXPECT_EQ(dialogs.shown(), QStringList{"Workbook Book1 has no sheet \"Missing\""});
}

TEST_F(WorkbookModel, SheetNamesAreMadeValidAndUnique)
{
    Workbook &book = app().AddWorkbook();
    book.Sheet(1).SetName(QStringLiteral("Data"));
    const struct {
        QString wanted, name;
    } cases[] = {
        {"ab:c/d*e?[f]\\", "ab_c_d_e__f__"},
        {QString(40, u'x'), QString(31, u'x')},
        {"DATA", "DATA_2"},
        {"'quoted'", "quoted"},
        {"", "Sheet"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(book.UniqueSheetName(c.wanted), c.name) << c.wanted.toStdString();
    EXPECT_EQ(book.UniqueSheetName(QStringLiteral("data"), &book.Sheet(1)), "data") << "a sheet keeps its own name";
    book.AddSheet(nullptr, nullptr).SetName(QString(31, u'y'));
    // 31 y's are taken, so 40 y's cut to 31 would clash. The name is cut to 29 instead to leave
    // room for _2, which keeps it at 31.
    EXPECT_EQ(book.UniqueSheetName(QString(40, u'y')), QString(29, u'y') + "_2");
}

TEST_F(WorkbookModel, ANewWorkbookIsWrittenOnceAndReadsBackAsBuilt)
{
    sample();
    const QString path = QDir(dir.path()).filePath("Book1.xlsx");
    // A umask of 022 fixes the expected mode whatever the process's mask was, and the old mask is
    // put back straight after.
    const mode_t mask = ::umask(022);
    // Each new workbook is written as its name plus .xlsx into the output directory, handed to the
    // desktop and removed from the application.
    const QStringList written = app().WriteNewWorkbooks();
    ::umask(mask);
    EXPECT_EQ(written, QStringList{path});
    EXPECT_EQ(desktop.opened(), QStringList{path});
    EXPECT_EQ(app().WorkbookCount(), 0) << "handed over to the user";
    // Only the workbook is left in the directory, with no temporary file, hidden or not.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{"Book1.xlsx"});
    struct stat status {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0644u) << "rw-r--r--: 0666 less the mask 022, as any new file";

    Workbook &opened = app().OpenWorkbook(path);
    // An opened workbook is named after its file, extension included.
    EXPECT_EQ(opened.Name(), "Book1.xlsx");
    expectSample(opened, true);
    EXPECT_EQ(&app().OpenWorkbook(path), &opened) << "an open workbook is answered again";
    EXPECT_TRUE(app().WriteNewWorkbooks().isEmpty()) << "an opened workbook is not new";
}

TEST_F(WorkbookModel, NoExistingFileIsOverwritten)
{
    auto put = [this](const char *name, const QByteArray &bytes) {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    auto bytes = [this](const char *name) {
        QFile f(dir.file(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    // Book1.xlsx exists, so the new workbook is named Book2 when created; Book2.xlsx only appears
    // afterwards.
    put("Book1.xlsx", "mine");
    Workbook &book = app().AddWorkbook();
    EXPECT_EQ(book.Name(), "Book2") << "the first name without a file";
    book.Sheet(1).Cells(1, 1).SetValue(7.0);
    put("Book2.xlsx", "theirs");

    // The write throws rather than replace Book2.xlsx, changes neither file, adds none and hands
    // nothing to the desktop.
    EXPECT_THROW(app().WriteNewWorkbooks(), ESpreadsheetError);
    EXPECT_EQ(bytes("Book1.xlsx"), "mine");
    EXPECT_EQ(bytes("Book2.xlsx"), "theirs");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"Book1.xlsx", "Book2.xlsx"}));
    EXPECT_TRUE(desktop.opened().isEmpty());

    ASSERT_TRUE(QFile::remove(dir.file("Book2.xlsx")));
    ASSERT_EQ(app().WriteNewWorkbooks().size(), 1) << "the workbook waited in the spreadsheet";
    EXPECT_EQ(app().OpenWorkbook(dir.file("Book2.xlsx")).Sheet(1).Value(1, 1).Number, 7.0);
}

TEST_F(WorkbookModel, AWorkbookOfAFileIsRewrittenWholeOverItSoThatAReaderNeverSeesHalfOfIt)
{
    const QString path = dir.file("linked.xlsx");
    // AddWorkbookFor ties a workbook to a path without writing it. Only RewriteWorkbook writes the
    // file, and it never hands it to the desktop.
    Workbook &book = app().AddWorkbookFor(path);
    EXPECT_EQ(book.Name(), "linked.xlsx");
    book.Sheet(1).Cells(1, 1).SetValue(1.0);
    EXPECT_TRUE(app().WriteNewWorkbooks().isEmpty()) << "written only by its rewrite";
    EXPECT_FALSE(QFile::exists(path));
    app().RewriteWorkbook(book.Name());
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    // peek reads up to 1 MiB without moving the position, so readAll later reads the old file from
    // its start.
    const QByteArray first = before.peek(1 << 20);

    // 20000 values make the rewritten file differ from the first.
    std::vector<double> column(20000, 2.0);
    book.Sheet(1).GetRange("B1", "B20000").SetValues(column, 20000, 1);
    app().RewriteWorkbook(book.Name());
    // A reader that had the file open still reads the whole old file: the new one took its name.
    EXPECT_EQ(before.readAll(), first);
    EXPECT_EQ(ReadXlsxFile(path, "r")->Sheet(1).Value(20000, 2).Number, 2.0);
    // No temporary file remains beside the rewritten one.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), QStringList{"linked.xlsx"});
    EXPECT_TRUE(desktop.opened().isEmpty());

    app().CloseWorkbook(book.Name());
    EXPECT_EQ(app().WorkbookCount(), 0);
    // Once the workbook is closed its name is unknown, and a workbook with no file cannot be
    // rewritten either.
    EXPECT_THROW(app().RewriteWorkbook("linked.xlsx"), ESpreadsheetError);
    EXPECT_THROW(app().RewriteWorkbook(app().AddWorkbook().Name()), ESpreadsheetError) << "a new workbook has no file";
}

TEST_F(WorkbookModel, TheMemoryHeldGrowsByAboutEightBytesPerValue)
{
    Worksheet &sheet = app().AddWorkbook().Sheet(1);
    // The size before any value is taken, so the difference counts only the 2 × 100000 values
    // written.
    const std::size_t empty = app().BytesHeld();
    constexpr int kRows = 100000;
    // Column C is written one cell at a time and column D as one array, so both ways of writing
    // are measured.
    for (int r = 1; r <= kRows; ++r)
        sheet.Cells(r, 3).SetValue(double(r));  // a column written row by row
    const std::vector<double> spectrum(kRows, 1.0);
    sheet.GetRange("D1", QStringLiteral("D%1").arg(kRows)).SetValues(spectrum, kRows, 1);
    // Each value must cost at least the 8 bytes of a double and less than 16.
    const double perValue = double(app().BytesHeld() - empty) / (2 * kRows);
    EXPECT_GE(perValue, 8.0);
    EXPECT_LT(perValue, 16.0);
    EXPECT_EQ(sheet.Value(kRows, 3).Number, double(kRows));
}

TEST_F(WorkbookModel, AWorkbookNoProgramOfTheDesktopOpensIsSaidSo)
{
    testsupport::ScriptedDialogs dialogs;
    dialogs.acceptMessages(true);
    // With false the recorder makes opening fail. The file is still written and reported, and the
    // failure is shown as a message.
    testsupport::DesktopRecorder noProgram(false);
    app().AddWorkbook().Sheet(1).Cells(1, 1).SetValue(1.0);
    const QString path = QDir(dir.path()).filePath("Book1.xlsx");
    EXPECT_EQ(app().WriteNewWorkbooks(), QStringList{path});
    EXPECT_EQ(noProgram.opened(), QStringList{path});
    EXPECT_EQ(dialogs.shown(), QStringList{"Cannot open \"" + path + "\": no program of the desktop opens it."});
}

// A zip archive of the members, stored unpacked; the last member's directory entry is repeated
// `repeats` more times.
QByteArray StoredArchive(const std::vector<std::pair<QByteArray, QByteArray>> &members, int repeats = 0)
{
    // Appends the lowest bytes of value first, the little-endian order of zip fields.
    auto le = [](QByteArray &out, quint32 value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out += static_cast<char>(value >> (8 * i) & 0xFF);
    };
    QByteArray archive;
    QByteArray directory;
    int entries = 0;
    for (const auto &[name, data] : members) {
        // Each member's local header offset is kept for its directory entries.
        const auto offset = static_cast<quint32>(archive.size());
        const auto size = static_cast<quint32>(data.size());
        le(archive, 0x04034b50, 4);
        le(archive, 20, 2), le(archive, 0, 2), le(archive, 0, 2), le(archive, 0, 4);  // version, flags, stored, time
        le(archive, 0, 4), le(archive, size, 4), le(archive, size, 4);               // CRC (not checked), sizes
        le(archive, static_cast<quint32>(name.size()), 2), le(archive, 0, 2);
        archive += name + data;
        // Runs once per member, or 1 + repeats times for the last, found by comparing addresses
        // with members.back(). Every copy points at the same offset, and entries counts them all.
        for (int copy = 0; copy <= (&name == &members.back().first ? repeats : 0); ++copy, ++entries) {
            le(directory, 0x02014b50, 4);
            le(directory, 20, 2), le(directory, 20, 2), le(directory, 0, 2), le(directory, 0, 2), le(directory, 0, 4);
            le(directory, 0, 4), le(directory, size, 4), le(directory, size, 4);
            le(directory, static_cast<quint32>(name.size()), 2), le(directory, 0, 2), le(directory, 0, 2);
            le(directory, 0, 2), le(directory, 0, 2), le(directory, 0, 4), le(directory, offset, 4);
            directory += name;
        }
    }
    // The central directory follows all the data. The end record gives zero disk numbers, the
    // entry count twice, the directory's size and offset, and no comment.
    const auto directoryAt = static_cast<quint32>(archive.size());
    archive += directory;
    le(archive, 0x06054b50, 4), le(archive, 0, 2), le(archive, 0, 2);
    le(archive, static_cast<quint32>(entries), 2), le(archive, static_cast<quint32>(entries), 2);
    le(archive, static_cast<quint32>(directory.size()), 4), le(archive, directoryAt, 4), le(archive, 0, 2);
    return archive;
}

// A workbook of one sheet whose columns the cols element gives; `repeats` as above, for the
// sheet, which then takes some 4000 bytes.
QByteArray WorkbookWithColumns(const QByteArray &cols, int repeats = 0)
{
    // Three members: a workbook listing the single sheet Data, its relationship pointing to
    // worksheets/sheet1.xml, and that sheet holding the given cols element.
    return StoredArchive(
        {{"xl/workbook.xml", R"(<workbook xmlns:r="urn:r"><sheets><sheet name="Data" r:id="rId1"/></sheets></workbook>)"},
         {"xl/_rels/workbook.xml.rels",
          R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
         {"xl/worksheets/sheet1.xml",
          "<worksheet><cols>" + cols + "</cols><sheetData/></worksheet>" + QByteArray(repeats ? 4000 : 0, ' ')}},
        repeats);
}

TEST_F(WorkbookModel, ColumnRangesOutsideTheSheetOrOverlappingAreRefusedWithoutWorkingThroughThem)
{
    const QByteArray width20 = R"(width="20.7109375" customWidth="1")";  // 145 pixels: (145 - 5) / 7 = 20 characters
    const struct {
        const char *what;
        QByteArray file;
        QString refusal;           // empty: read
        std::vector<int> twenty;   // the columns 20 characters wide, of 1 .. 6
    } cases[] = {
        {"two ranges",
         WorkbookWithColumns(R"(<col min="2" max="3" )" + width20 + R"(/><col min="5" max="5" )" + width20 + "/>"),
         {},
         {2, 3, 5}},
        {"the whole sheet", WorkbookWithColumns(R"(<col min="1" max="16384"/>)"), {}, {}},
        {"from far below the first column", WorkbookWithColumns(R"(<col min="-2000000000" max="16384"/>)"),
         R"(column range "-2000000000" to "16384" is not within 1 to 16384)", {}},
        {"from column 0", WorkbookWithColumns(R"(<col min="0" max="2"/>)"),
         R"(column range "0" to "2" is not within 1 to 16384)", {}},
        {"past the last column", WorkbookWithColumns(R"(<col min="16000" max="16385"/>)"),
         R"(column range "16000" to "16385" is not within 1 to 16384)", {}},
        {"backwards", WorkbookWithColumns(R"(<col min="3" max="2"/>)"),
         R"(column range "3" to "2" is not within 1 to 16384)", {}},
        {"overlapping the range before", WorkbookWithColumns(R"(<col min="1" max="3"/><col min="3" max="16384"/>)"),
         R"(column range "3" to "16384" is not within 4 to 16384)", {}},
        {"a sheet whose archive entry is there twice", WorkbookWithColumns({}, 1),
         "damaged archive member xl/worksheets/sheet1.xml", {}},
    };
    const QString path = dir.file("crafted.xlsx");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.file);
        file.close();
        try {
            // ReadXlsxFile throws on refusal. Reading through means refusal must be empty, and
            // then columns 1 to 6 must be 20 wide exactly where listed.
            const std::unique_ptr<Workbook> book = ReadXlsxFile(path, QStringLiteral("crafted"));
            EXPECT_TRUE(c.refusal.isEmpty()) << "read";
            for (int column = 1; column <= 6; ++column) {
                const bool wide = std::find(c.twenty.begin(), c.twenty.end(), column) != c.twenty.end();
                EXPECT_EQ(book->Sheet(1).ColumnWidth(column), wide ? std::optional<double>(20) : std::nullopt) << column;
            }
        } catch (const ESpreadsheetError &e) {
            // The whole message is the path, then " is not a readable workbook: ", then the
            // reason.
            EXPECT_EQ(e.message().toStdString(), (path + " is not a readable workbook: " + c.refusal).toStdString());
        }
    }
}

} // namespace workbook_test
