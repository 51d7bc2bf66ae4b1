/*
 * Tests spreadsheet logging through the application that xl::AttachOrStart returns. It covers
 * three logs: the history log (one row per scan), the spectra log (one column per spectrum, with
 * continuation sheets and a stop), and the continuous companion workbook, which is rewritten on
 * disk at most once a second. The fixture pins the wall clock through the global wallClock, which
 * nowSource returns, and points the program and data folders at a temporary dir. It resets program
 * and spreadsheet state around each test. Each add or write call follows its start call, which
 * opens the workbook and sheet the record names. Tests move wallClock to stamp later writes and
 * advance the driven clock to let held-back file writes run.
 */
#include "desktop_recorder.h"
#include "files/excelautomation.h"
#include "files/excelcontinuous.h"
#include "files/excellog.h"
#include "platform/tickclock.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsxfile.h"
#include "files_fixture.h"
#include "spreadsheet_reset.h"

#include <QDir>
#include <QFile>

namespace excellog_test {

namespace xl = platform::xl;
using files::ExcelLogRecord;

// The time the code under test reads while nowSource is installed. SetUp fixes it at 14:05:30.250,
// which is 50730250 ms after midnight, and tests step it forward to stamp later rows and columns.
QDateTime wallClock;

QDateTime nowSource()
{
    return wallClock;
}

const QString kDateFormat = QStringLiteral("dd/mm/yyyy hh:mm:ss");

// Base fixture for every test here and for ContinuousWorkbook, which extends its SetUp.
class ExcelLog : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Program state is reset first, so the folder, clock and scan settings set after it are
        // not undone. ProgramDir and DataDir both get the temporary dir with a trailing '/'.
        testsupport::ResetProgramState();
        core::global.ProgramDir = core::global.DataDir = dir.path() + u'/';
        reset();
        wallClock = QDateTime(QDate(2026, 3, 9), QTime(14, 5, 30, 250));
        kit::SetNowSource(nowSource);
        // A budget of 1000 scans with scan 1 current, so each add call is within its limits unless
        // a test changes these.
        files::xlauto.ScansToLog = 1000;
        files::xlauto.ExcelScanCount = 1;
        files::PhysicalMemoryKB = 16u << 20;  // 16 GiB
    }
    void TearDown() override
    {
        // Clears the installed time source so nothing after this test reads the fixed clock, then
        // resets the spreadsheet again.
        kit::SetNowSource(nullptr);
        reset();
    }
    static void reset() { testsupport::ResetSpreadsheet(); }

    // A spectra-log record of function f with n points at 400 + p nm.
    static ExcelLogRecord spectrumRecord(int f, int n)
    {
        ExcelLogRecord r;
        r.Active = 1;
        // Sheet names are one-based: function 0 logs to "F1", function 1 to "F2". The wavelengths
        // run 400 to 400 + n - 1, so n = 100 gives 400..499.
        r.SheetName = r.CurrentSheetName = QStringLiteral("F%1").arg(f + 1);
        r.NrOfPoints = n;
        for (int p = 0; p < n; ++p)
            r.Wavelengths.push_back(400 + p);
        return r;
    }

    // Looks a sheet up by workbook and sheet name in the running application; tests call it after
    // a start call has made that workbook.
    static xl::Worksheet &sheetOf(const QString &workbook, const QString &sheet)
    {
        return xl::AttachOrStart().WorkbookItem(workbook).Sheet(sheet);
    }

    // The temporary folder that SetUp points ProgramDir and DataDir at.
    testsupport::TempWorkDir dir;
    // Answers message dialogs from a script and records each message shown and how it was
    // requested.
    testsupport::ScriptedDialogs dialogs;
    testsupport::DesktopRecorder desktop;
    // Time moves only through clock.advance; in the continuous tests, advancing it is what lets
    // held-back file writes run.
    platform::DrivenClock clock;
};

double number(const xl::Worksheet &s, int row, int column)
{
    // A cell of another kind records a failure naming its row and column, but the Number field is
    // still returned so the test goes on.
    const xl::Cell c = s.Value(row, column);
    EXPECT_EQ(c.Kind, xl::CellKind::Number) << "row " << row << ", column " << column;
    return c.Number;
}

QString text(const xl::Worksheet &s, int row, int column)
{
    // Same as number, for text cells.
    const xl::Cell c = s.Value(row, column);
    EXPECT_EQ(c.Kind, xl::CellKind::Text) << "row " << row << ", column " << column;
    return c.Text;
}

TEST_F(ExcelLog, TheHistoryLogHasItsHeadersAndARowPerLoggedScan)
{
    // Only functions 0 and 2 get headers; the others stay empty.
    files::ExcelFunctionHeaders headers;
    headers[0] = QStringLiteral("Integral 400-500 nm");
    headers[2] = QStringLiteral("Peak");
    files::ExcelStartHistoryLog(headers, files::HistoryLogRecord);
    const ExcelLogRecord &r = files::HistoryLogRecord;
    EXPECT_EQ(r.Active, 1);
    EXPECT_EQ(r.SheetName, "Quintelle Data");
    EXPECT_EQ(r.DateFormat, kDateFormat);
    xl::Worksheet &s = sheetOf(r.WorkbookName, r.SheetName);
    // Row 1 has the two time columns, then eight function columns C..J headed "F<n> <header>",
    // where an empty header gives " ", then column K, also " ".
    const QStringList row1{"Time", "Elapsed msec.", "F1 Integral 400-500 nm", " ", "F3 Peak", " ", " ", " ", " ", " ", " "};
    for (int c = 1; c <= row1.size(); ++c)
        EXPECT_EQ(text(s, 1, c), row1[c - 1]) << "column " << c;
    // Only the function headers C..J use the monospaced font; B and the trailing K keep the
    // default.
    EXPECT_EQ(s.Format(1, 3).FontName, "Courier New");
    EXPECT_EQ(s.Format(1, 10).FontName, "Courier New");
    EXPECT_EQ(s.Format(1, 2).FontName, "");
    EXPECT_EQ(s.Format(1, 11).FontName, "");
    // Row 40000 shows that the date format covers column A far below the logged rows.
    EXPECT_EQ(s.Format(40000, 1).NumberFormat, kDateFormat);
    EXPECT_EQ(s.ColumnWidth(1), 18.0);
    EXPECT_EQ(s.ColumnWidth(2), 13.0);

    const files::ExcelRowValues values{1, 2, 3, 4, 5, 6, 7, 8};
    // The first scan goes to row 3, so row 2 stays empty. A3 takes the wall time, B3 the msec
    // since midnight, and the eight values fill C3..J3 in order.
    files::ExcelAddHistoryRow(r, true, values);
    wallClock = wallClock.addMSecs(1500);
    // After 1.5 s, B4 is 50730250 + 1500 = 50731750. nullopt leaves C4 empty, 0.0 fills D4, and
    // columns with no value left, E4..J4, stay empty.
    files::ExcelAddHistoryRow(r, true, {std::nullopt, 0.0});
    EXPECT_EQ(s.Value(2, 1).Kind, xl::CellKind::Empty);
    EXPECT_EQ(s.Value(3, 1).Kind, xl::CellKind::DateTime);
    EXPECT_EQ(s.Value(3, 1).DateTime, QDateTime(QDate(2026, 3, 9), QTime(14, 5, 30, 250)));
    EXPECT_EQ(number(s, 3, 2), (14 * 3600 + 5 * 60 + 30) * 1000.0 + 250);
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(number(s, 3, n + 2), n);
    EXPECT_EQ(number(s, 4, 2), (14 * 3600 + 5 * 60 + 31) * 1000.0 + 750);
    EXPECT_EQ(s.Value(4, 3).Kind, xl::CellKind::Empty) << "no value: an empty cell";
    EXPECT_EQ(number(s, 4, 4), 0.0);
    EXPECT_EQ(s.Value(4, 10).Kind, xl::CellKind::Empty);
    // Two rows are written below the header, so the next free row is 5.
    EXPECT_EQ(files::ExcelHistoryRow, 5);
}

TEST_F(ExcelLog, RowsAndColumnsStopAtTheScanLimits)
{
    // scansToLog and count set the limit and the current scan; row and column say whether the
    // history row and the spectrum column are written.
    struct Case {
        int32_t scansToLog;
        int32_t count;
        bool row;
        bool column;
    };
    for (const Case &c : {Case{1000, 1000, true, true}, Case{1000, 1001, false, false},
                          Case{70000, 65534, true, true}, Case{70000, 65535, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.scansToLog << " to log, count " << c.count);
        // Each case starts both logs on a fresh spreadsheet, so the rows and columns checked are
        // the first ones written.
        reset();
        files::xlauto.ScansToLog = c.scansToLog;
        files::ExcelStartHistoryLog({}, files::HistoryLogRecord);
        files::SpectraLogRecords[0] = spectrumRecord(0, 3);
        files::ExcelStartSpectraLog(files::SpectraLogRecords);
        // The count is set after the starts, so only the add calls see it.
        files::xlauto.ExcelScanCount = c.count;
        files::ExcelAddHistoryRow(files::HistoryLogRecord, true, {});
        const std::vector<double> spectrum{1, 2, 3};
        files::ExcelAddSpectrumColumn(files::SpectraLogRecords[0], spectrum);
        // B3 is the first history row's elapsed time, and B4 on sheet F1 is the first spectrum's
        // first value.
        EXPECT_EQ(sheetOf(files::HistoryLogRecord.WorkbookName, "Quintelle Data").Value(3, 2).Kind,
                  c.row ? xl::CellKind::Number : xl::CellKind::Empty);
        EXPECT_EQ(sheetOf(files::SpectraLogRecords[0].WorkbookName, "F1").Value(4, 2).Kind,
                  c.column ? xl::CellKind::Number : xl::CellKind::Empty);
    }
}

TEST_F(ExcelLog, ASpectraLogHasItsWavelengthColumnAndASpectrumPerColumnInTheColourOfItsSaturation)
{
    // Only record 1 is set up, so record 0 stays inactive and only one workbook opens.
    files::SpectraLogRecords[1] = spectrumRecord(1, 100);
    files::ExcelStartSpectraLog(files::SpectraLogRecords);
    ExcelLogRecord &r = files::SpectraLogRecords[1];
    EXPECT_FALSE(files::SpectraLogRecords[0].Active);
    EXPECT_EQ(xl::AttachOrStart().WorkbookCount(), 1);
    xl::Worksheet &s = sheetOf(r.WorkbookName, "F2");
    EXPECT_EQ(s.Parent().WindowState(), xl::xlMaximized);
    EXPECT_EQ(text(s, 1, 1), "Time");
    EXPECT_EQ(text(s, 2, 1), "Elapsed msec.");
    // Column A holds labels in rows 1 to 3, then wavelengths from row 4: 400 at row 4 through 499
    // at row 103 for 100 points, inside a thick border.
    EXPECT_EQ(text(s, 3, 1), "Wavelength (nm)");
    EXPECT_EQ(number(s, 4, 1), 400.0);
    EXPECT_EQ(number(s, 103, 1), 499.0);
    EXPECT_EQ(s.Value(104, 1).Kind, xl::CellKind::Empty);
    EXPECT_EQ(s.Format(50, 1).NumberFormat, "0.00");
    EXPECT_EQ(s.ColumnWidth(1), 14.0);
    // Every spectrum column from B to the 256th is prepared at the start, with width 18 and the
    // date format in row 1.
    EXPECT_EQ(s.ColumnWidth(2), 18.0);
    EXPECT_EQ(s.ColumnWidth(256), 18.0);
    EXPECT_EQ(s.Format(1, 2).NumberFormat, kDateFormat);
    EXPECT_EQ(s.Format(1, 256).NumberFormat, kDateFormat);
    // A thick black border around A3:A103.
    const xl::CellFormat top = s.Format(3, 1), middle = s.Format(50, 1), bottom = s.Format(103, 1);
    EXPECT_EQ(top.Borders, xl::EdgeLeft | xl::EdgeTop | xl::EdgeRight);
    EXPECT_EQ(middle.Borders, xl::EdgeLeft | xl::EdgeRight);
    EXPECT_EQ(bottom.Borders, xl::EdgeLeft | xl::EdgeBottom | xl::EdgeRight);
    EXPECT_EQ(top.BorderWeight, xl::xlThick);
    EXPECT_EQ(top.BorderColorIndex, 1);
    EXPECT_EQ(s.Format(104, 1).Borders, 0);
    EXPECT_EQ(r.NextColumn, 2);
    // The sheet limit is a budget of 85000000 cells over points per column and 256 columns:
    // 85000000 / 100 = 850000, and / 256 = 3320.
    EXPECT_EQ(files::xlauto.MaxExcelSheets, 85000000 / 100 / 256);

    std::vector<double> spectrum(100);
    for (int p = 0; p < 100; ++p)
        spectrum[p] = 1000 + p;
    // The flag is read on each call: a saturated spectrum is written in font colour index 3, a
    // normal one in 1, so it is cleared before the second column.
    r.Saturated = true;
    files::ExcelAddSpectrumColumn(r, spectrum);
    r.Saturated = false;
    spectrum[0] = 7;
    wallClock = wallClock.addSecs(1);
    files::ExcelAddSpectrumColumn(r, spectrum);
    EXPECT_EQ(s.Value(1, 2).DateTime, QDateTime(QDate(2026, 3, 9), QTime(14, 5, 30, 250)));
    // B2 holds 50730250 for 14:05:30.250; C2, written a second later, holds 50731250.
    EXPECT_EQ(number(s, 2, 2), 50730250.0);
    EXPECT_EQ(number(s, 2, 3), 50731250.0);
    EXPECT_EQ(number(s, 4, 2), 1000.0);
    EXPECT_EQ(number(s, 103, 2), 1099.0);
    EXPECT_EQ(number(s, 4, 3), 7.0);
    EXPECT_EQ(s.Value(104, 2).Kind, xl::CellKind::Empty);
    EXPECT_EQ(s.Format(4, 2).FontColorIndex, 3);
    EXPECT_EQ(s.Format(103, 2).FontColorIndex, 3);
    EXPECT_EQ(s.Format(4, 3).FontColorIndex, 1);
    // Two spectra are written, so the next free column is D, which is 4.
    EXPECT_EQ(r.NextColumn, 4);
}

TEST_F(ExcelLog, TheSheetLimitComesFromTheCellBudgetAndCountsAtLeastOnePoint)
{
    struct Case {
        std::vector<int> points;
        int32_t limit;
    };
    // 85000000 / (2048 * 256) gives 162. Two records of 2048 points sum to 4096 and give 81. Zero
    // points, or no active record, count as one point: 85000000 / 256 = 332031.
    for (const Case &c : {Case{{2048}, 162}, Case{{2048, 2048}, 81}, Case{{0}, 332031}, Case{{}, 332031}}) {
        reset();
        // Records beyond c.points stay as reset, and so are inactive.
        for (std::size_t f = 0; f < c.points.size(); ++f)
            files::SpectraLogRecords[f] = spectrumRecord(int(f), c.points[f]);
        files::ExcelStartSpectraLog(files::SpectraLogRecords);
        EXPECT_EQ(files::xlauto.MaxExcelSheets, c.limit) << c.points.size() << " records";
    }
}

// Spectra of 3 points: a full first sheet goes on in F1_01 from column A, 256 spectra a sheet.
TEST_F(ExcelLog, AFullSheetGoesOnOnAContinuationSheetUntilTheLimitOrTheMemoryEndsTheLog)
{
    const QString message = QStringLiteral("Memory is running short!\rNo more data will be added!");
    struct Case {
        const char *what;
        int32_t maxSheets;
        bool memoryShort;
        int sheetsBeforeStop;  // continuation sheets made before the message
    };
    // A sheet limit of 3 lets the first sheet and two continuations fill, 255 + 2 * 256 = 767
    // spectra. With memory short, the full first sheet alone stops the log, at 255 spectra.
    for (const Case &c : {Case{"sheet limit", 3, false, 2}, Case{"memory", 1000, true, 0}}) {
        SCOPED_TRACE(c.what);
        reset();
        dialogs.clear();
        // The stop message is scripted; it must be shown exactly once, stay on top and be of the
        // information type.
        dialogs.answer(message);
        files::xlauto.ScansToLog = 100000;
        files::xlauto.ExcelScanCount = 1;
        files::SpectraLogRecords[0] = spectrumRecord(0, 3);
        files::ExcelStartSpectraLog(files::SpectraLogRecords);
        files::ExcelStartHistoryLog({}, files::HistoryLogRecord);
        // Set after the start, which computes its own limit, so this is the value the add calls
        // see.
        files::xlauto.MaxExcelSheets = c.maxSheets;
        uint64_t bytes = 0;
        ASSERT_TRUE(files::GetExcelWorkingSet(bytes));
        // Half of the physical memory is what the spreadsheet holds now, or far more.
        files::PhysicalMemoryKB = c.memoryShort ? uint32_t(bytes >> 10) * 2 : 16u << 20;
        ExcelLogRecord &r = files::SpectraLogRecords[0];
        xl::Workbook &book = xl::AttachOrStart().WorkbookItem(r.WorkbookName);
        int spectra = 0;
        // The log stops by moving ExcelScanCount past ScansToLog; spectra < 2000 ends the loop if
        // that never happens.
        while (files::xlauto.ExcelScanCount <= files::xlauto.ScansToLog && spectra < 2000) {
            const std::vector<double> spectrum{double(spectra), 0, 0};
            files::ExcelAddSpectrumColumn(r, spectrum);
            ++spectra;
        }
        // The first sheet takes spectra in columns 2..256, which is 255; each continuation starts
        // at column A and takes 256.
        const int expectedSpectra = 255 + 256 * c.sheetsBeforeStop;
        EXPECT_EQ(spectra, expectedSpectra);
        EXPECT_EQ(book.SheetCount(), 1 + c.sheetsBeforeStop);
        EXPECT_EQ(r.SheetCount, c.sheetsBeforeStop);
        ASSERT_EQ(dialogs.shown(), QStringList{message});
        EXPECT_TRUE(dialogs.requests()[0].stayOnTop);
        EXPECT_EQ(dialogs.requests()[0].type, platform::MsgDlgType::Information);
        EXPECT_EQ(files::xlauto.ExcelScanCount, files::xlauto.ScansToLog + 1);
        // The 255th spectrum, numbered 254, is in the first sheet's last column.
        EXPECT_EQ(number(book.Sheet(1), 4, 256), 254.0);
        if (c.sheetsBeforeStop > 0) {
            xl::Worksheet &first = book.Sheet(2);
            EXPECT_EQ(first.Name(), "F1_01");
            EXPECT_EQ(book.Sheet(3).Name(), "F1_02");
            EXPECT_EQ(number(first, 4, 1), 255.0) << "the 256th spectrum in column A";
            EXPECT_EQ(first.Value(1, 1).Kind, xl::CellKind::DateTime);
            EXPECT_EQ(first.Format(1, 1).NumberFormat, kDateFormat);
            EXPECT_EQ(first.ColumnWidth(256), 18.0);
            EXPECT_EQ(number(book.Sheet(3), 4, 256), double(expectedSpectra - 1));
        }
        // Nothing is logged afterwards.
        const std::size_t held = xl::AttachOrStart().BytesHeld();
        files::ExcelAddSpectrumColumn(r, std::vector<double>{1, 2, 3});
        files::ExcelAddHistoryRow(files::HistoryLogRecord, true, {});
        EXPECT_EQ(xl::AttachOrStart().BytesHeld(), held);
        EXPECT_EQ(dialogs.shown().size(), 1);
    }
}

// Continuous-log fixture. It writes a user workbook "mine.xls" with known bytes, so tests can
// check it never changes, and expects the log in a companion beside it. Function 0 and 1 get
// headers, and only record 1 gets points: 500 of them, 400..899 nm.
class ContinuousWorkbook : public ExcelLog {
protected:
    void SetUp() override
    {
        ExcelLog::SetUp();
        chosen = dir.file("mine.xls");
        QFile f(chosen);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(kChosenBytes);
        f.close();
        files::xlauto.ContinuousWorkbook = chosen;
        companion = dir.file("mine.quintelle.xlsx");
        headers[0] = QStringLiteral("Integral");
        headers[1] = QStringLiteral("View Spectrum 400-899 nm");
        files::ContinuousRecords[1] = spectrumRecord(1, 500);
    }

    // The companion as the file holds it.
    std::unique_ptr<xl::Workbook> onDisk() const { return xl::ReadXlsxFile(companion, QStringLiteral("disk")); }

    void start() { files::ExcelStartContinuous(headers, files::ContinuousRecords); }

    static xl::Worksheet &dataSheet()
    {
        return sheetOf(files::ContinuousRecords[0].WorkbookName, QStringLiteral("Quintelle Data"));
    }

    // Content of the user's workbook, compared after each test to show the logging never writes
    // it.
    static inline const QByteArray kChosenBytes = "the user's own workbook";
    QString chosen;
    QString companion;
    files::ExcelFunctionHeaders headers;
};

TEST_F(ContinuousWorkbook, TheCompanionGetsTheSheetWithItsHeadersWarningAndWavelengths)
{
    // The companion name keeps everything before the last extension, "a.b", and adds its own
    // suffix and .xlsx.
    EXPECT_EQ(files::ContinuousCompanion(dir.file("a.b.xls")), dir.file("a.b.quintelle.xlsx"));
    start();
    // All eight records, whether active or not, point at the companion and its single data sheet.
    for (const ExcelLogRecord &r : files::ContinuousRecords) {
        EXPECT_EQ(r.WorkbookName, "mine.quintelle.xlsx");
        EXPECT_EQ(r.SheetName, "Quintelle Data");
    }
    EXPECT_EQ(files::ContinuousRecords[0].DateFormat, kDateFormat);
    xl::Worksheet &s = dataSheet();
    EXPECT_EQ(s.Parent().SheetCount(), 1);
    // Row 1 pairs a wavelength column WLk with each function column. Here an empty header keeps
    // "Fk ", unlike the history log's " ", and column 19 holds " ".
    const QStringList row1{"Time", "Elapsed msecs", "WL1", "F1 Integral", "WL2", "F2 View Spectrum 400-899 nm",
                           "WL3", "F3 ", "WL4", "F4 ", "WL5", "F5 ", "WL6", "F6 ", "WL7", "F7 ", "WL8", "F8 ", " "};
    for (int c = 1; c <= row1.size(); ++c)
        EXPECT_EQ(text(s, 1, c), row1[c - 1]) << "column " << c;
    EXPECT_EQ(s.Format(1, 3).FontName, "Courier New");
    EXPECT_EQ(s.Format(1, 19).FontName, "Courier New");
    EXPECT_EQ(s.Format(1, 2).FontName, "");
    EXPECT_EQ(s.Format(9, 1).NumberFormat, kDateFormat);
    EXPECT_EQ(s.ColumnWidth(1), 18.0);
    EXPECT_EQ(s.ColumnWidth(2), 13.0);
    // The warning fills A5:A8 inside a thick border around A5:B8.
    const QStringList warning{"Please do not enter your own", "formulas in this sheet,", "as they will be overwritten",
                              "by Quintelle!"};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(text(s, 5 + i, 1), warning[i]);
    EXPECT_EQ(s.Format(5, 1).Borders, xl::EdgeLeft | xl::EdgeTop);
    EXPECT_EQ(s.Format(8, 2).Borders, xl::EdgeRight | xl::EdgeBottom);
    EXPECT_EQ(s.Format(5, 1).BorderWeight, xl::xlThick);
    // F2's 500 wavelengths in E5:E504, formatted; F1 has no points, so C stays empty.
    EXPECT_EQ(number(s, 5, 5), 400.0);
    EXPECT_EQ(number(s, 504, 5), 899.0);
    EXPECT_EQ(s.Value(505, 5).Kind, xl::CellKind::Empty);
    EXPECT_EQ(s.Format(300, 5).NumberFormat, "0.00");
    EXPECT_EQ(s.Format(300, 3).NumberFormat, "");
    EXPECT_EQ(s.Value(5, 3).Kind, xl::CellKind::Empty);

    // Each write rewrites the time cells, the value and the spectrum.
    std::vector<double> spectrum(3648, 5.0);
    // Function k's value goes to row 3, column 2k + 4: function 0 to D3, function 1 to F3.
    // Function 1's spectrum goes from F5 down, and only its NrOfPoints of the 3648 values are
    // written.
    files::ExcelWriteContinuous(1, files::ContinuousRecords[1], true, 42, spectrum);
    files::ExcelWriteContinuous(0, files::ContinuousRecords[0], true, 3.5, {});
    wallClock = wallClock.addSecs(2);
    spectrum[499] = 6;
    files::ExcelWriteContinuous(1, files::ContinuousRecords[1], true, 43, spectrum);
    // The time cells show the last write, 2 s later: 50730250 + 2000 = 50732250.
    EXPECT_EQ(s.Value(3, 1).DateTime, QDateTime(QDate(2026, 3, 9), QTime(14, 5, 32, 250)));
    EXPECT_EQ(number(s, 3, 2), 50732250.0);
    EXPECT_EQ(number(s, 3, 4), 3.5);
    EXPECT_EQ(number(s, 3, 6), 43.0);
    EXPECT_EQ(number(s, 5, 6), 5.0);
    EXPECT_EQ(number(s, 504, 6), 6.0);
    EXPECT_EQ(s.Value(505, 6).Kind, xl::CellKind::Empty) << "only the function's points";
    // A write without a value empties the function's cell instead of keeping 3.5.
    files::ExcelWriteContinuous(0, files::ContinuousRecords[0], true, std::nullopt, {});
    EXPECT_EQ(s.Value(3, 4).Kind, xl::CellKind::Empty) << "a function without a value";
    EXPECT_EQ(kit::ReadFileBytes(chosen), kChosenBytes);
}

// Checks that the first start adds the data sheet in front of the companion's existing sheets, and
// that a later start reuses that sheet, clearing only the block it logs into.
TEST_F(ContinuousWorkbook, AFirstStartPutsTheSheetInFrontAndALaterOneReusesItClearingItsBlock)
{
    {
        // The companion as a user left it: a sheet of links, values in and beside the block.
        xl::Application &app = xl::AttachOrStart();
        xl::Workbook &book = app.AddWorkbookFor(companion);
        book.Sheet(1).SetName(QStringLiteral("Links"));
        book.Sheet(1).Cells(1, 1).SetValue(QStringLiteral("mine"));
        app.RewriteWorkbook(book.Name());
        app.CloseWorkbook(book.Name());
    }
    // The start adds the data sheet before the existing sheet.
    start();
    xl::Workbook &book = dataSheet().Parent();
    ASSERT_EQ(book.SheetCount(), 2);
    EXPECT_EQ(book.Sheet(1).Name(), "Quintelle Data");
    EXPECT_EQ(book.Sheet(2).Name(), "Links");
    // Values go in the block's last cell R3653, just right of the block at S2, and just below it
    // at A3654.
    dataSheet().Cells(3653, 18).SetValue(1.0);  // R3653, the block's last cell
    dataSheet().Cells(2, 19).SetValue(2.0);     // S2
    dataSheet().Cells(3654, 1).SetValue(3.0);
    xl::AttachOrStart().RewriteWorkbook(book.Name());  // as the user saves it
    // Ending the log closes the companion.
    files::ExcelEndContinuous();
    EXPECT_EQ(xl::AttachOrStart().WorkbookCount(), 0) << "closed at the end";

    // The second start finds the data sheet and reuses it, so no third sheet is made and only the
    // block is cleared.
    start();
    xl::Workbook &again = dataSheet().Parent();
    ASSERT_EQ(again.SheetCount(), 2);
    EXPECT_EQ(again.Sheet(1).Name(), "Quintelle Data");
    EXPECT_EQ(dataSheet().Value(3653, 18).Kind, xl::CellKind::Empty);
    EXPECT_EQ(number(dataSheet(), 2, 19), 2.0);
    EXPECT_EQ(number(dataSheet(), 3654, 1), 3.0);
    EXPECT_EQ(text(again.Sheet(2), 1, 1), "mine");
    EXPECT_EQ(kit::ReadFileBytes(chosen), kChosenBytes);
}

// Checks that the companion reaches disk at most once a second, with held-back changes written
// when their second ends and the last change written at the end.
TEST_F(ContinuousWorkbook, TheFileIsRewrittenAtMostOnceASecondAndAtTheEnd)
{
    start();
    EXPECT_EQ(text(onDisk()->Sheet(QStringLiteral("Quintelle Data")), 1, 1), "Time") << "written at the start";
    const auto valueOnDisk = [this] { return onDisk()->Sheet(QStringLiteral("Quintelle Data")).Value(3, 4); };
    // Writes a value for function 0 only, which lands in D3, the cell valueOnDisk reads.
    const auto write = [](double value) { files::ExcelWriteContinuous(0, files::ContinuousRecords[0], true, value, {}); };
    write(1);
    // A write within a second of the last file write, the start's, is held back.
    EXPECT_EQ(valueOnDisk().Kind, xl::CellKind::Empty) << "within the second of the start's write";
    clock.advance(999);
    write(2);
    EXPECT_EQ(valueOnDisk().Kind, xl::CellKind::Empty);
    // 1000 ms after the start's write, the clock alone flushes the pending change.
    clock.advance(1);
    EXPECT_EQ(valueOnDisk().Number, 2.0) << "held-back changes are written when their second is over";
    // Written at that same moment, value 3 waits until 2000 ms.
    write(3);
    clock.advance(999);
    EXPECT_EQ(valueOnDisk().Number, 2.0);
    clock.advance(1);
    EXPECT_EQ(valueOnDisk().Number, 3.0);
    // At 3500 ms, more than a second after the file write at 2000, value 4 goes to disk at once;
    // value 5, written right after, is held back.
    clock.advance(1500);
    write(4);
    EXPECT_EQ(valueOnDisk().Number, 4.0) << "a write more than a second after the last goes to the file at once";
    write(5);
    EXPECT_EQ(valueOnDisk().Number, 4.0);
    // Ending flushes the held value, and later clock time writes nothing more.
    files::ExcelEndContinuous();
    EXPECT_EQ(valueOnDisk().Number, 5.0) << "and the last at the end";
    clock.advance(5000);
    EXPECT_EQ(valueOnDisk().Number, 5.0);
    // Only the companion and the user's file are in the folder: no temporary is left behind.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              (QStringList{"mine.quintelle.xlsx", "mine.xls"}));
}

TEST_F(ContinuousWorkbook, AChosenWorkbookThatIsNotThereAbandonsTheStart)
{
    // A chosen workbook that does not exist throws at the start, before any companion is made, and
    // leaves no workbook open.
    files::xlauto.ContinuousWorkbook = dir.file("gone.xls");
    EXPECT_THROW(start(), xl::ESpreadsheetError);
    EXPECT_FALSE(QFile::exists(dir.file("gone.quintelle.xlsx")));
    EXPECT_EQ(xl::AttachOrStart().WorkbookCount(), 0);
}

} // namespace excellog_test
