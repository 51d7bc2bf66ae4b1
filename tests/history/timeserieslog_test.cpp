/*
 * Tests how a time series run logs its scans to spreadsheet workbooks. They cover the export mode,
 * which writes rows and spectrum columns for the first scans due, and the continuous mode, which
 * rewrites one companion workbook's cells on every scan. They also cover the due rule by mode and
 * interval, and a failing script left blank. The fixture builds on TwoInstrumentSeries and resets
 * the spreadsheet state around every test. Each test starts a run with run, feeds scans through
 * scan, then checks the open workbooks through xl::AttachOrStart and the files written at Exit
 * through ReadXlsxFile.
 */
#include "desktop_recorder.h"
#include "files/excelautomation.h"
#include "files/excelcontinuous.h"
#include "files/excellog.h"
#include "history/timeseriesfiles.h"
#include "history/timeserieslog.h"
#include "platform/chart/chartseries.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsxfile.h"
#include "spreadsheet_reset.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "timeseries_fixture.h"

#include <QFile>

#include <memory>
#include <optional>

namespace timeserieslog_test {

using core::global;
using core::MainUi;
namespace virt = platform::virt;
namespace xl = platform::xl;

// Milliseconds since midnight, the unit the logs use for a scan's time; msOfDay(14, 5, 31, 500) =
// ((845 * 60) + 31) * 1000 + 500 = 50731500.
double msOfDay(int h, int m, int s, int ms = 0)
{
    return ((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms;
}

// "Excel Output" enabled, three scans to log; the runs save no file.
class TimeSeriesLog : public timeseriestest::TwoInstrumentSeries {
protected:
    // The base SetUp runs first so the run's globals exist before the spreadsheet state and
    // logging settings are set over them.
    void SetUp() override
    {
        TwoInstrumentSeries::SetUp();
        resetSpreadsheet();
        // DataDir needs its trailing slash because the data directory is the fixture's temporary
        // folder, so every written workbook lands there and is removed with it.
        global.DataDir = dir.path() + u'/';
        // With SaturationSetting at 1, a scan flagged saturated is marked in the spectra log; the
        // graphics case below expects font colour index 3 for it.
        global.SaturationSetting = 1;
        MainUi().setChecked(ui::ExcelEnable1, true);
        files::xlauto.ScansToLog = 3;
        files::xlauto.ExcelInterval = 0;
        // 16u << 20 = 16777216 KB.
        files::PhysicalMemoryKB = 16u << 20;
    }
    void TearDown() override
    {
        // The spreadsheet is reset after the base TearDown so no workbook or log record carries
        // over into the next test.
        TwoInstrumentSeries::TearDown();
        resetSpreadsheet();
    }
    static void resetSpreadsheet() { testsupport::ResetSpreadsheet(); }

    // Runs here never save the history output file; only the graphics choice varies.
    static void run(const std::vector<std::pair<int, HCF>> &functions, bool graphics)
    {
        runHistory(functions, false, graphics);
    }
    // The saturation flag is set before the base scan processes the channel, and the default false
    // clears a flag left by an earlier scan.
    static void scan(uint8_t ch, const QDateTime &when, bool saturated = false)
    {
        flagSaturated(ch, saturated);
        TwoInstrumentSeries::scan(ch, when);
    }

    // Records the files opened on the desktop; the export test expects the last two to be the
    // written workbooks.
    testsupport::DesktopRecorder desktop;
};

// A cell that is not a number fails the expectation, naming its row and column, but its Number is
// still returned so the test goes on.
double number(const xl::Worksheet &s, int row, int column)
{
    const xl::Cell c = s.Value(row, column);
    EXPECT_EQ(c.Kind, xl::CellKind::Number) << "row " << row << ", column " << column;
    return c.Number;
}

// A cell's number, none when it is empty.
std::optional<double> cellValue(const xl::Worksheet &s, int row, int column)
{
    const xl::Cell c = s.Value(row, column);
    EXPECT_TRUE(c.Kind == xl::CellKind::Number || c.Kind == xl::CellKind::Empty) << "row " << row << ", column " << column;
    // An empty cell gives nullopt, so comparing with an expected optional tells a blank apart from
    // 0.
    return c.Kind == xl::CellKind::Number ? std::optional(c.Number) : std::nullopt;
}

// F1 integral and F2 view spectrum (400 .. 500 nm: pixels 200 .. 401, 202 points) on the
// master, F4 integral on the slave; three scans are to be logged.
TEST_F(TimeSeriesLog, ExportModeLogsRowsAndSpectraOfTheDueScansAndExitWritesTheWorkbooks)
{
    // Both graphics modes are checked in turn, so the spreadsheet and the scans to log are reset
    // at the start of each pass.
    for (bool graphics : {true, false}) {
        SCOPED_TRACE(graphics ? "graphics" : "no graphics");
        resetSpreadsheet();
        files::xlauto.ScansToLog = 3;
        // A non-zero count proves that starting the run sets it back to 0.
        files::xlauto.ExcelScanCount = 7;
        run({{0, function(1, 0)}, {1, function(3, 0)}, {3, function(1, 1)}}, graphics);
        EXPECT_EQ(files::xlauto.ExcelScanCount, 0) << "the measurement start resets the count";

        // The first scan is flagged saturated and falls half a second into its second, so its time
        // keeps the milliseconds.
        scan(0, at(14, 5, 31, 500), true);
        scan(1, at(14, 5, 32));
        scan(0, at(14, 5, 33));
        scan(0, at(14, 5, 34));  // the fourth: past the scans to log
        EXPECT_EQ(files::xlauto.ExcelScanCount, 4);

        const files::ExcelLogRecord &log = files::HistoryLogRecord;
        xl::Worksheet &rows = xl::AttachOrStart().WorkbookItem(log.WorkbookName).Sheet(QStringLiteral("Quintelle Data"));
        const auto &d = form->FunctionDescriptions;
        // Descriptions are taken in run order, so d[2] belongs to F4; the columns of functions not
        // in the run hold a single space.
        const QStringList header{"Time", "Elapsed msec.", "F1 " + d[0], "F2 " + d[1], " ", "F4 " + d[2], " ", " ", " ", " ", " "};
        for (int c = 1; c <= header.size(); ++c)
            EXPECT_EQ(rows.Value(1, c).Text, header[c - 1]) << "column " << c;
        // Row 3 on: time, ms since midnight, F1 .. F8 of the scan; empty where a function has
        // no value from it (not computed from its channel, a view spectrum, not in the run).
        struct Row {
            QDateTime time;
            std::optional<double> f1, f4;
        };
        // Master scans give F1 2000 and leave F4 blank, and the slave scan gives the reverse; the
        // fourth scan is past the three to log, so row 6 stays empty.
        const std::vector<Row> expected{
            {at(14, 5, 31, 500), 2000, {}}, {at(14, 5, 32), {}, 4000}, {at(14, 5, 33), 2000, {}}};
        for (int i = 0; i < 3; ++i) {
            const int r = 3 + i;
            EXPECT_EQ(rows.Value(r, 1).DateTime, expected[i].time);
            // The second column holds milliseconds since midnight, for example 50731500 for
            // 14:05:31.500.
            EXPECT_EQ(number(rows, r, 2), double(expected[i].time.time().msecsSinceStartOfDay()));
            EXPECT_EQ(cellValue(rows, r, 3), expected[i].f1);
            EXPECT_EQ(cellValue(rows, r, 6), expected[i].f4);
            // Column 4 is F2, a view spectrum with no value; columns 5 and 7 to 10 are functions
            // not in the run.
            for (int c : {4, 5, 7, 8, 9, 10})
                EXPECT_EQ(rows.Value(r, c).Kind, xl::CellKind::Empty) << "row " << r << ", column " << c;
        }
        EXPECT_EQ(rows.Value(6, 1).Kind, xl::CellKind::Empty);

        // The spectra log of F2: the master's logged scans in columns B and C.
        const files::ExcelLogRecord &spectra = files::SpectraLogRecords[1];
        // Pixels 200 to 401 inclusive make 202 points.
        EXPECT_EQ(spectra.NrOfPoints, 202);
        xl::Worksheet &columns = xl::AttachOrStart().WorkbookItem(spectra.WorkbookName).Sheet(QStringLiteral("F2"));
        // Wavelengths fill column A from row 4, so the last of the 202 points is row 205.
        EXPECT_EQ(number(columns, 4, 1), 400.0);
        EXPECT_EQ(number(columns, 205, 1), 500.5);
        // Row 2 holds the time of each logged master scan in its own column; the slave scan at
        // 14:05:32 is not in F2's log, and the fourth scan was not logged, so column D stays
        // empty.
        EXPECT_EQ(number(columns, 2, 2), msOfDay(14, 5, 31, 500));
        EXPECT_EQ(number(columns, 2, 3), msOfDay(14, 5, 33));
        EXPECT_EQ(number(columns, 4, 2), 20.0);
        EXPECT_EQ(number(columns, 205, 3), 20.0);
        EXPECT_EQ(columns.Value(4, 4).Kind, xl::CellKind::Empty);
        if (graphics) {
            // Font colours are checked only in the graphics pass.
            EXPECT_EQ(columns.Format(4, 2).FontColorIndex, 3) << "saturated";
            EXPECT_EQ(columns.Format(4, 3).FontColorIndex, 1);
        }

        // The names are kept before Exit, which closes every workbook, as the count of 0 below
        // shows.
        const QString historyBook = log.WorkbookName, spectraBook = spectra.WorkbookName;
        form->ExitbtnClick();
        const QStringList written{dir.file(historyBook + ".xlsx"), dir.file(spectraBook + ".xlsx")};
        // The written workbooks are the last two files opened on the desktop.
        EXPECT_EQ(desktop.opened().mid(desktop.opened().size() - 2), written);
        const std::unique_ptr<xl::Workbook> h = xl::ReadXlsxFile(written[0], QStringLiteral("h"));
        // Row 4 on disk is the slave scan: F4 holds 4000 and F1 is blank.
        EXPECT_EQ(number(h->Sheet(QStringLiteral("Quintelle Data")), 4, 6), 4000.0);
        EXPECT_EQ(h->Sheet(QStringLiteral("Quintelle Data")).Value(4, 3).Kind, xl::CellKind::Empty);
        const std::unique_ptr<xl::Workbook> s = xl::ReadXlsxFile(written[1], QStringLiteral("s"));
        EXPECT_EQ(number(s->Sheet(QStringLiteral("F2")), 100, 3), 20.0);
        EXPECT_EQ(xl::AttachOrStart().WorkbookCount(), 0);
        EXPECT_EQ(files::ExcelApp, nullptr);
        // The files are removed so the next pass starts without them.
        QFile::remove(written[0]);
        QFile::remove(written[1]);
    }
}

TEST_F(TimeSeriesLog, OnlyViewSpectraMakeNoHistoryLogAndADisabledLogNothing)
{
    // A run of only a view spectrum opens one workbook, for the spectra, but no history log.
    run({{1, function(3, 0)}}, true);
    EXPECT_EQ(xl::AttachOrStart().WorkbookCount(), 1);
    EXPECT_EQ(files::HistoryLogRecord.Active, 0);
    form->ExitbtnClick();

    resetSpreadsheet();
    // With Excel output unchecked, a run with a scan opens no workbook and leaves the scan count
    // at 0.
    MainUi().setChecked(ui::ExcelEnable1, false);
    run({{0, function(1, 0)}, {1, function(3, 0)}}, true);
    scan(0, at(14, 5, 31));
    EXPECT_EQ(xl::AttachOrStart().WorkbookCount(), 0);
    EXPECT_EQ(files::xlauto.ExcelScanCount, 0);
}

TEST_F(TimeSeriesLog, ALogIsDueByItsModeAndInterval)
{
    core::Global &g = global;
    struct Case {
        const char *what;
        bool enabled;
        uint8_t mode;
        int32_t interval;
        QDateTime now;
        bool due;
    };
    // Ten o'clock in milliseconds since midnight, 36000000.
    const uint32_t tenOClock = 10 * 3600000u;
    // Mode 1 is due at every scan. Mode 0 is due only strictly past the interval: 10:00:05 is
    // exactly 5000 ms after ten o'clock and not due, while 10:00:05.001 is due. Interval 0 in the
    // same millisecond is not due, and mode 2 is never due here.
    const std::vector<Case> cases{
        {"disabled", false, 1, 0, at(10, 0, 9), false},
        {"continuous", true, 1, 5, at(10, 0, 1), true},
        {"exactly the interval", true, 0, 5, at(10, 0, 5), false},
        {"just past it", true, 0, 5, at(10, 0, 5, 1), true},
        {"interval 0, same millisecond", true, 0, 0, at(10, 0, 0), false},
        {"mode 2", true, 2, 0, at(10, 0, 9), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        MainUi().setChecked(ui::ExcelEnable1, c.enabled);
        files::xlauto.ExcelMode = c.mode;
        files::xlauto.ExcelInterval = c.interval;
        files::xlauto.ExcelScanCount = 10;
        g.LastSpreadsheetLogTime[0] = tenOClock;
        setNow(c.now);
        // due starts as the opposite of the expected answer, proving that the call writes it.
        bool due = !c.due;
        history::IsSpreadsheetLogDue(0, due);
        EXPECT_EQ(due, c.due);
        // The scan count goes up only when a log is due.
        EXPECT_EQ(files::xlauto.ExcelScanCount, c.due ? 11 : 10);
        // The last log time is checked only in mode 0, where it moves to now when a log is due and
        // stays at ten o'clock otherwise.
        if (c.mode == 0) {
            EXPECT_EQ(g.LastSpreadsheetLogTime[0], c.due ? uint32_t(c.now.time().msecsSinceStartOfDay()) : tenOClock);
        }
    }
}

// F1 integral on the master, F2 view spectrum on the master, F3 integral on the slave.
TEST_F(TimeSeriesLog, ContinuousModeRewritesTheCellsOfEachScanInTheCompanion)
{
    const QString chosen = dir.file("mine.xls");
    // The chosen file holds bytes that must survive the run, because the workbook is saved beside
    // it as mine.quintelle.xlsx and the chosen file itself stays unchanged.
    kit::WriteFileBytes(chosen, "user bytes");
    for (bool graphics : {true, false}) {
        SCOPED_TRACE(graphics ? "graphics" : "no graphics");
        resetSpreadsheet();
        files::xlauto.ExcelMode = 1;
        files::xlauto.ContinuousWorkbook = chosen;
        run({{0, function(1, 0)}, {1, function(3, 0)}, {2, function(1, 1)}}, graphics);
        // The record of F2, the view spectrum, holds its 202 points.
        const files::ExcelLogRecord &r = files::ContinuousRecords[1];
        EXPECT_EQ(r.NrOfPoints, 202);
        // In the companion sheet, F1's heading is in column 4, wavelengths fill column 5 from row
        // 5 to row 206, and the spectrum fills column 6 beside them.
        xl::Worksheet &s = xl::AttachOrStart().WorkbookItem(r.WorkbookName).Sheet(QStringLiteral("Quintelle Data"));
        EXPECT_EQ(s.Value(1, 4).Text, "F1 " + form->FunctionDescriptions[0]);
        EXPECT_EQ(number(s, 5, 5), 400.0);
        EXPECT_EQ(number(s, 206, 5), 500.5);
        EXPECT_EQ(s.Value(5, 3).Kind, xl::CellKind::Empty) << "F1 has no wavelengths";

        scan(0, at(14, 5, 31));
        scan(1, at(14, 5, 32));
        // Row 3 holds the latest values: the time of the slave scan at 14:05:32, F1's 2000 kept
        // from the master scan, and F3's 4000 from the slave.
        EXPECT_EQ(number(s, 3, 2), msOfDay(14, 5, 32));
        EXPECT_EQ(number(s, 3, 4), 2000.0);
        EXPECT_EQ(number(s, 3, 8), 4000.0);
        EXPECT_EQ(number(s, 5, 6), 20.0);
        EXPECT_EQ(number(s, 206, 6), 20.0);
        EXPECT_EQ(s.Value(207, 6).Kind, xl::CellKind::Empty);
        EXPECT_EQ(s.Value(3, 6).Kind, xl::CellKind::Empty) << "a view spectrum has no value";

        form->ExitbtnClick();
        const std::unique_ptr<xl::Workbook> disk = xl::ReadXlsxFile(dir.file("mine.quintelle.xlsx"), QStringLiteral("d"));
        const xl::Worksheet &saved = disk->Sheet(QStringLiteral("Quintelle Data"));
        EXPECT_EQ(number(saved, 3, 8), 4000.0);
        EXPECT_EQ(number(saved, 100, 6), 20.0);
        EXPECT_EQ(kit::ReadFileBytes(chosen), QByteArray("user bytes"));
        // Continuous mode opens nothing on the desktop, unlike the export mode.
        EXPECT_TRUE(desktop.opened().isEmpty()) << "nothing is opened on the desktop";
    }
}

// F1 an integral on the master, F6 a script naming it that fails on every scan: the failure is
// told once, after the scan, with the function and the line; the run goes on, and F6 is blank in
// the output file, the workbook and the chart, never 0.
TEST_F(TimeSeriesLog, AFailingScriptIsToldOnceAndLeftBlankInTheFileAndTheWorkbook)
{
    struct Case {
        const char *what;
        QStringList script;
        QString told;
        bool graphics;
    };
    // One case fails at compile time in graphics mode, and the other at run time by exceeding the
    // step budget in a run without graphics.
    const std::vector<Case> cases{
        {"a syntax error", {"Function F6(value)", "F6 = F1 +", "End Function"}, "Compilation error in line 2: ", true},
        {"a loop beyond the step budget",
         {"Function F6(value)", "Do", "F6 = F1", "Loop", "End Function"},
         "Run-time error in line 3: The script ran beyond 100000 steps",
         false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        resetSpreadsheet();
        files::xlauto.ScansToLog = 3;
        QFile::remove(global.HistoryOutputFile);
        kit::WriteTextLines(dir.file("F6_script.txt"), c.script);
        // This run saves the output file, so the blank F6 can be checked in the text rows as well.
        runHistory({{0, function(1, 0)}, {5, function(6, 0)}}, true, c.graphics);
        dialogs.clear();
        // The expected message is queued as an answer before the scans, so a second showing would
        // be left unanswered or counted in shown().
        dialogs.answer("The script of F6 (F6_script.txt) stopped with an error:\r" + c.told);
        scan(0, at(14, 5, 31));
        // Settling the clock lets the failure message, which shows after the scan, appear before
        // the next scan.
        clock.settle();
        scan(0, at(14, 5, 32));
        clock.settle();
        EXPECT_EQ(dialogs.shown().size(), 1) << dialogs.shown().join(" | ").toStdString();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_TRUE(global.TimeSeriesRunning);
        if (c.graphics) {
            EXPECT_EQ(form->Series[1]->count(), 0) << "no point for F6";
            EXPECT_EQ(form->Series[0]->count(), 2);
        }
        const QString book = files::HistoryLogRecord.WorkbookName;
        form->ExitbtnClick();

        // The rows: F1's value, ten blanks for F6.
        const QStringList lines = kit::ReadTextLines(global.HistoryOutputFile);
        history::SavedSeriesHeader header;
        ASSERT_TRUE(history::ReadSavedSeriesHeader(lines, header));
        // F6, the sixth function, is in column 2 of the saved rows.
        EXPECT_EQ(header.column[5], 2);
        // Each row holds the time, the seconds since the start, F1's value, and a blank field for
        // F6.
        EXPECT_EQ(lines.mid(header.firstRow), (QStringList{"14:05:31        1.00      2000.0              ",
                                                           "14:05:32        2.00      2000.0              "}));
        const std::unique_ptr<xl::Workbook> written = xl::ReadXlsxFile(dir.file(book + ".xlsx"), QStringLiteral("h"));
        const xl::Worksheet &rows = written->Sheet(QStringLiteral("Quintelle Data"));
        for (int r : {3, 4}) {
            EXPECT_EQ(cellValue(rows, r, 3), 2000.0) << "row " << r;
            // Column 8 is F6 in the workbook; it is empty, never 0.
            EXPECT_EQ(rows.Value(r, 8).Kind, xl::CellKind::Empty) << "row " << r;
        }
        QFile::remove(dir.file(book + ".xlsx"));
    }
}

} // namespace timeserieslog_test
