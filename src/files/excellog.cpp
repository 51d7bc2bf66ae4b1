/*
 * Writes two kinds of live log into spreadsheet workbooks: a history log with one row per call
 * (time, milliseconds since midnight and up to eight function values) and spectra logs with one
 * column per spectrum below a wavelength column. The start functions create the workbooks and fill
 * the records, and the add functions find their sheet again by the names stored in those records.
 * Every workbook made here is remembered until ExcelReleaseLog passes the names to ExcelRelease.
 * ExcelWorkbook and ExcelSheet are shared globals that the helpers below repoint on each call.
 */
#include "files/excellog.h"

#include "files/excelcontinuous.h"
#include "platform/dialogs.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"

#include <QCoreApplication>
#include <QDateTime>
#include <algorithm>
#include <exception>
#include <limits>

namespace files {

namespace xl = platform::xl;

ExcelLogRecord HistoryLogRecord;
ExcelLogRecords SpectraLogRecords;
// The next history row to write; starting at 3 leaves row 2 empty under the headers.
int32_t ExcelHistoryRow = 3;

namespace {

// The export workbooks of the log under way, written at its release.
QStringList &loggedWorkbooks()
{
    // Collects names across every start until ExcelReleaseLog clears the list.
    static QStringList names;
    return names;
}

// The record's strings at most as long as their fields.
void cutToFields(ExcelLogRecord &r)
{
    r.WorkbookName.truncate(128);
    r.SheetName.truncate(128);
    // A current sheet name is cut to 15 characters, which includes the suffix that ExcelAddSheet
    // appends.
    r.CurrentSheetName.truncate(15);
    r.DateFormat.truncate(19);
}

// Creates a workbook, makes it and its active sheet current, and records its name for the release.
xl::Workbook &addWorkbook()
{
    xl::Workbook &book = ExcelApp->AddWorkbook(xl::xlWBATWorksheet);
    ExcelWorkbook = &book;
    ExcelSheet = &ExcelApp->ActiveSheet();
    loggedWorkbooks() << book.Name();
    return book;
}

// Looks the sheet up by name on every write, so rows go to the logged sheet even after another
// workbook has become current.
xl::Worksheet &findSheet(const QString &workbook, const QString &sheet)
{
    ExcelWorkbook = &ExcelApp->WorkbookItem(workbook);
    ExcelSheet = &ExcelWorkbook->Sheet(sheet);
    return *ExcelSheet;
}

// Values down one column from row `top`, in one call.
void writeColumn(xl::Worksheet &sheet, int top, int column, std::span<const double> values)
{
    // With no values, no range from top to top - 1 is built.
    if (values.empty())
        return;
    const int rows = static_cast<int>(values.size());
    const QString letters = ExcelColumnLetters(column);
    // For example, top 4 with 3 values spans rows 4 to 6 of the column.
    sheet.GetRange(letters + QString::number(top), letters + QString::number(top + rows - 1)).SetValues(values, rows, 1);
}

int pointCount(const ExcelLogRecord &r, std::size_t available)
{
    // NrOfPoints is limited to 0..min(available, MaxLogPoints); with NrOfPoints 500 and 300 values
    // available, 300 are written, and a negative count gives 0.
    return std::clamp<int>(r.NrOfPoints, 0, static_cast<int>(std::min<std::size_t>(available, MaxLogPoints)));
}

} // namespace

void ExcelDateTimeFormat(QString &format)
{
    // Each part is the code the spreadsheet reports at that International index, repeated to two
    // or four characters, joined by fixed '/', ' ' and ':' separators.
    const auto code = [](int index, int times) { return ExcelApp->International(index).repeated(times); };
    format = code(21, 2) + u'/' + code(20, 2) + u'/' + code(19, 4) + u' ' + code(22, 2) + u':' + code(23, 2) + u':'
        + code(24, 2);
}

void ExcelStartHistoryLog(const ExcelFunctionHeaders &headers, ExcelLogRecord &record)
{
    ExcelStart();
    xl::Workbook &book = addWorkbook();
    xl::Worksheet &sheet = *ExcelSheet;
    sheet.SetName(QStringLiteral("Quintelle Data"));
    record.Active = 1;
    record.WorkbookName = book.Name();
    record.SheetName = sheet.Name();
    ExcelDateTimeFormat(record.DateFormat);
    cutToFields(record);
    // Column A takes the date format so that the timestamps of later rows show as dates.
    sheet.GetRange(QStringLiteral("A1"), QStringLiteral("A1")).EntireColumn().SetNumberFormat(record.DateFormat);
    sheet.GetRange(QStringLiteral("A1"), QStringLiteral("A1")).SetColumnWidth(18);
    sheet.GetRange(QStringLiteral("B1"), QStringLiteral("B1")).SetColumnWidth(13);
    sheet.Cells(1, 1).SetValue(QStringLiteral("Time"));
    sheet.Cells(1, 2).SetValue(QStringLiteral("Elapsed msec."));
    sheet.GetRange(QStringLiteral("C1"), QStringLiteral("J1")).SetFontName(QStringLiteral("Courier New"));
    // Function n gets a header in column n + 2 (C to J), and a missing header leaves a blank
    // there.
    for (int n = 1; n <= 8; ++n) {
        const std::optional<QString> &d = headers[static_cast<std::size_t>(n - 1)];
        sheet.Cells(1, n + 2).SetValue(d ? QStringLiteral("F%1 ").arg(n) + *d : QStringLiteral(" "));
    }
    sheet.Cells(1, 11).SetValue(QStringLiteral(" "));
    ExcelHistoryRow = 3;
}

void ExcelAddHistoryRow(const ExcelLogRecord &record, bool screenUpdating, const ExcelRowValues &values)
{
    // Nothing is written without a spreadsheet, after ScansToLog has been passed, or at 65535
    // scans.
    if (!ExcelApp || xlauto.ExcelScanCount > xlauto.ScansToLog || xlauto.ExcelScanCount >= 65535)
        return;
    ExcelApp->SetScreenUpdating(screenUpdating);
    xl::Worksheet &sheet = findSheet(record.WorkbookName, record.SheetName);
    const int r = ExcelHistoryRow;
    const QDateTime now = kit::Now();
    // Column 1 gets the current time and column 2 the milliseconds since the start of that day.
    sheet.Cells(r, 1).SetValue(now);
    sheet.Cells(r, 2).SetValue(static_cast<double>(now.time().msecsSinceStartOfDay()));
    // Function n in column n + 2; the cell of one without a value stays empty.
    for (int n = 1; n <= 8; ++n)
        if (const std::optional<double> &value = values[static_cast<std::size_t>(n - 1)])
            sheet.Cells(r, n + 2).SetValue(*value);
    ExcelHistoryRow = r + 1;
}

void ExcelStartSpectraLog(ExcelLogRecords &records)
{
    // Points of every record count toward the total, active or not.
    int64_t total = 0;
    for (ExcelLogRecord &record : records) {
        total += std::max(record.NrOfPoints, 0);
        if (record.Active == 0)
            continue;
        ExcelStart();
        xl::Workbook &book = addWorkbook();
        xl::Worksheet &sheet = *ExcelSheet;
        sheet.SetName(record.SheetName);
        for (int w = 1; w <= book.WindowCount(); ++w)
            book.SetWindowState(w, xl::xlMaximized);
        record.Active = 1;
        record.WorkbookName = book.Name();
        sheet.Cells(1, 1).SetValue(QStringLiteral("Time"));
        sheet.Cells(2, 1).SetValue(QStringLiteral("Elapsed msec."));
        sheet.Cells(3, 1).SetValue(QStringLiteral("Wavelength (nm)"));
        sheet.GetRange(QStringLiteral("A1"), QStringLiteral("A1")).SetColumnWidth(14);
        // Columns B through IV, the 256 spectrum columns of a sheet.
        sheet.GetRange(QStringLiteral("B1"), QStringLiteral("IV1")).SetColumnWidth(18);
        sheet.GetRange(QStringLiteral("A1"), QStringLiteral("A1"))
            .EntireColumn()
            .SetNumberFormat(QStringLiteral("0") + ExcelApp->International(3) + QStringLiteral("00"));
        const int n = pointCount(record, record.Wavelengths.size());
        writeColumn(sheet, 4, 1, std::span<const double>(record.Wavelengths.data(), static_cast<std::size_t>(n)));
        // The border frames the label in A3 and the n wavelengths below it.
        sheet.GetRange(QStringLiteral("A3"), QStringLiteral("A%1").arg(n + 3)).BorderAround(xl::xlContinuous, xl::xlThick, 1);
        ExcelDateTimeFormat(record.DateFormat);
        cutToFields(record);
        // Row 1 holds the time of each spectrum and takes the date format.
        sheet.GetRange(QStringLiteral("A1"), QStringLiteral("IV1")).SetNumberFormat(record.DateFormat);
        // Spectra start in column B, right of the wavelengths.
        record.NextColumn = 2;
    }
    // A log of spectra without points still counts one, so that the limit stays defined.
    xlauto.MaxExcelSheets = static_cast<int32_t>(ExcelCellBudget / std::max<int64_t>(total, 1) / 256);
    if (ExcelApp)
        ReadExcelVersion();
}

void ExcelAddSpectrumColumn(ExcelLogRecord &record, std::span<const double> spectrum)
{
    if (!ExcelApp || xlauto.ExcelScanCount > xlauto.ScansToLog)
        return;
    ExcelApp->SetScreenUpdating(true);
    xl::Worksheet &sheet = findSheet(record.WorkbookName, record.CurrentSheetName);
    const int c = record.NextColumn;
    const QDateTime now = kit::Now();
    sheet.Cells(1, c).SetValue(now);
    sheet.Cells(2, c).SetValue(static_cast<double>(now.time().msecsSinceStartOfDay()));
    const int n = pointCount(record, spectrum.size());
    if (n > 0) {
        const QString letters = ExcelColumnLetters(c);
        // The point rows get font colour index 3 for a saturated spectrum and 1 otherwise.
        sheet.GetRange(letters + u'4', letters + QString::number(n + 3)).SetFontColorIndex(record.Saturated ? 3 : 1);
        writeColumn(sheet, 4, c, spectrum.first(static_cast<std::size_t>(n)));
    }
    // Column 256 is the last one, so the next spectrum goes to a new sheet, which ExcelAddSheet
    // starts at column 1.
    if (c >= 256)
        ExcelAddSheet(record);
    else
        record.NextColumn = c + 1;
}

void ExcelAddSheet(ExcelLogRecord &record)
{
    uint64_t bytes = 0;
    const uint64_t workingSetKB = GetExcelWorkingSet(bytes) ? bytes >> 10 : 0;
    // A sheet is added only while the spreadsheet holds less than half of physical memory and the
    // limit is not reached; an unreadable working set counts as 0, so then only the sheet limit
    // applies.
    if ((PhysicalMemoryKB >> 1) > workingSetKB && record.SheetCount < xlauto.MaxExcelSheets - 1) {
        xl::Workbook &book = ExcelApp->WorkbookItem(record.WorkbookName);
        xl::Worksheet &previous = book.Sheet(record.CurrentSheetName);
        record.SheetCount += 1;
        // For example, sheet name "Spectra" and count 3 give "Spectra_03", which is then cut to 15
        // characters.
        record.CurrentSheetName = QStringLiteral("%1_%2").arg(record.SheetName).arg(record.SheetCount, 2, 10, QChar(u'0'));
        cutToFields(record);
        ExcelWorkbook = &book;
        // The new sheet goes directly after the one just filled.
        ExcelSheet = &book.AddSheet(nullptr, &previous);
        ExcelSheet->SetName(record.CurrentSheetName);
        xl::Range head = ExcelSheet->GetRange(QStringLiteral("A1"), QStringLiteral("IV1"));
        head.SetColumnWidth(18);
        head.SetNumberFormat(record.DateFormat);
        record.NextColumn = 1;
        return;
    }
    platform::ShowStayOnTopMessage(QStringLiteral("Memory is running short!\rNo more data will be added!"),
                                   platform::MsgDlgType::Information, platform::mbOK, -1, -1);
    // Pushing the count past ScansToLog makes both add functions return early from now on.
    xlauto.ExcelScanCount = xlauto.ScansToLog + 1;
}

bool FindExcelProcess(int64_t &processId)
{
    if (!ExcelApp)
        return false;
    // The id given back is this application's own process id.
    processId = QCoreApplication::applicationPid();
    return true;
}

bool GetExcelWorkingSet(uint64_t &bytes)
{
    int64_t id = 0;
    if (!FindExcelProcess(id))
        return false;
    bytes = ExcelApp->BytesHeld();
    return true;
}

void ExcelReleaseLog()
{
    if (!ExcelApp)
        return;
    ExcelApp->SetScreenUpdating(true);
    // The list is copied and then cleared, so the next log starts empty even when the release
    // below throws.
    const QStringList names = loggedWorkbooks();
    loggedWorkbooks().clear();
    // The spreadsheet is released even when the continuous workbook cannot be written.
    std::exception_ptr failure;
    try {
        ExcelEndContinuous();
    } catch (...) {
        failure = std::current_exception();
    }
    ExcelRelease(names);
    if (failure)
        std::rethrow_exception(failure);
}

} // namespace files
