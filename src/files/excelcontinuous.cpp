/*
 * Runs the continuous spreadsheet log: a companion workbook beside the user's chosen workbook
 * holds the sheet "Quintelle Data", whose fixed cells are overwritten on every scan.
 * ExcelStartContinuous opens or creates the companion, lays out headers and wavelength columns,
 * and writes it once. ExcelWriteContinuous updates the time cells and one function's value and
 * spectrum, then rewrites the companion at most once per kRewriteInterval, scheduling a deferred
 * write for changes held back. ExcelEndContinuous cancels that deferred write, writes any
 * remaining change and closes the workbook. The shared state is the Companion singleton (name,
 * changed flag, last write tick, pending schedule) together with ExcelApp.
 */
#include "files/excelcontinuous.h"

#include "platform/application.h"
#include "platform/tickclock.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

namespace files {

namespace xl = platform::xl;

ExcelLogRecords ContinuousRecords;

namespace {

constexpr int kRewriteInterval = 1000;  // ms between two writes of the companion
const QString kSheetName = QStringLiteral("Quintelle Data");

// The companion of the log under way.
struct Companion {
    // The name is compared case-insensitively with a record's WorkbookName to decide whether a
    // write concerns the companion.
    QString name;  // empty while no continuous log runs
    bool changed = false;
    uint32_t written = 0;  // tick of the last write
    platform::ScheduleId pending = 0;  // the write of changes held back, 0 when none
};

Companion &companion()
{
    // A function-local static holds the single companion state that all the functions below share.
    static Companion c;
    return c;
}

void cancelPending()
{
    Companion &c = companion();
    if (c.pending)
        platform::CancelScheduled(c.pending);
    c.pending = 0;
}

void rewrite()
{
    Companion &c = companion();
    // Cancelling first keeps a scheduled write from repeating the write made here.
    cancelPending();
    ExcelApp->RewriteWorkbook(c.name);
    c.changed = false;
    c.written = platform::GetTickCount();
}

// Changes held back by the once-a-second rule reach the file when the second is over, also when
// no scan follows (a paused run).
void rewriteLater(uint32_t ms)
{
    Companion &c = companion();
    // At most one deferred write is scheduled. Changes arriving meanwhile are covered by it
    // because it checks changed when it runs.
    if (c.pending)
        return;
    c.pending = platform::ScheduleAfter(ms, nullptr, [] {
        Companion &now = companion();
        now.pending = 0;
        // The log may have ended or the spreadsheet may have been released before the timer fires,
        // so all three conditions are checked again at that point.
        if (now.changed && !now.name.isEmpty() && ExcelApp)
            platform::RunHandler(rewrite);
    });
}

xl::Worksheet &dataSheet(xl::Workbook &book)
{
    // Sheets are numbered from 1. A sheet of that name found anywhere in the workbook is reused.
    for (int i = 1; i <= book.SheetCount(); ++i)
        if (book.Sheet(i).Name() == kSheetName)
            return book.Sheet(i);
    xl::Worksheet &added = book.AddSheet(&book.Sheet(1), nullptr);
    added.SetName(kSheetName);
    return added;
}

} // namespace

QString ContinuousCompanion(const QString &workbook)
{
    const QFileInfo file(workbook);
    const QString name = file.fileName();
    const qsizetype dot = name.lastIndexOf(u'.');
    // The requirement dot > 0 keeps a name that begins with its only dot whole. "C:/x/log.xls"
    // gives "C:/x/log.quintelle.xlsx", and "data" gives "data.quintelle.xlsx".
    const QString base = dot > 0 ? name.left(dot) : name;
    return file.dir().filePath(base + QStringLiteral(".quintelle.xlsx"));
}

void ExcelStartContinuous(const ExcelFunctionHeaders &headers, ExcelLogRecords &records)
{
    ExcelStart();
    const QString chosen = kit::FindFile(xlauto.ContinuousWorkbook);
    // The user's workbook is only checked to exist. From here on, only its companion is opened.
    if (chosen.isEmpty() || !QFileInfo(chosen).isFile())
        xl::fail(QStringLiteral("Workbook %1 cannot be opened: it does not exist").arg(xlauto.ContinuousWorkbook));
    const QString path = ContinuousCompanion(chosen);
    xl::Workbook *book = nullptr;
    if (QFileInfo::exists(path)) {
        book = &ExcelApp->OpenWorkbook(path);
    } else {
        // Any open workbook with the companion's file name is closed before the new one is added
        // under that name.
        ExcelApp->CloseWorkbook(QFileInfo(path).fileName());
        book = &ExcelApp->AddWorkbookFor(path);
        book->Sheet(1).SetName(kSheetName);
    }
    ExcelWorkbook = book;
    book->Sheet(1).Activate();
    xl::Worksheet &sheet = dataSheet(*book);
    ExcelSheet = &sheet;
    // This resets the changed flag, the last write tick and the pending handle, and takes the name
    // by which later writes are matched.
    companion() = Companion{book->Name()};

    for (ExcelLogRecord &r : records) {
        r.WorkbookName = book->Name().left(128);
        r.SheetName = sheet.Name();
    }
    // The date format is obtained once into record 0, cut to 19 characters and used for column A.
    ExcelDateTimeFormat(records[0].DateFormat);
    records[0].DateFormat.truncate(19);

    // A1:R3653 covers every column used: function f (0 to 7) has wavelengths in column 2f + 3 and
    // its value and spectrum in column 2f + 4, so f = 7 uses columns Q and R (17 and 18).
    sheet.GetRange(QStringLiteral("A1"), QStringLiteral("R3653")).ClearContents();
    sheet.GetRange(QStringLiteral("A1"), QStringLiteral("A1")).EntireColumn().SetNumberFormat(records[0].DateFormat);
    sheet.GetRange(QStringLiteral("A1"), QStringLiteral("A1")).SetColumnWidth(18);
    sheet.GetRange(QStringLiteral("B1"), QStringLiteral("B1")).SetColumnWidth(13);
    // These 19 texts fill A1:S1: "Time", "Elapsed msecs", then "WL1" and an empty cell up to
    // "WL8", then a blank. The loop below overwrites each empty cell with that function's "F<n>"
    // header.
    QStringList texts{QStringLiteral("Time"), QStringLiteral("Elapsed msecs")};
    for (int n = 1; n <= 8; ++n)
        texts << QStringLiteral("WL%1").arg(n) << QString();
    texts << QStringLiteral(" ");
    sheet.GetRange(QStringLiteral("A1"), QStringLiteral("S1")).SetTexts(texts);
    sheet.GetRange(QStringLiteral("C1"), QStringLiteral("S1")).SetFontName(QStringLiteral("Courier New"));
    for (int n = 1; n <= 8; ++n) {
        const std::optional<QString> &d = headers[static_cast<std::size_t>(n - 1)];
        // Function n (1 to 8) gets its header in column 2n + 2, which is the same value column
        // that ExcelWriteContinuous uses as 2f + 4 with f = n − 1.
        sheet.Cells(1, 2 * n + 2).SetValue(QStringLiteral("F%1 ").arg(n) + d.value_or(QString()));
    }
    const QStringList warning{QStringLiteral("Please do not enter your own"), QStringLiteral("formulas in this sheet,"),
                              QStringLiteral("as they will be overwritten"), QStringLiteral("by Quintelle!")};
    for (int i = 0; i < warning.size(); ++i)
        sheet.Cells(5 + i, 1).SetValue(warning[i]);
    // The warning texts occupy A5:A8, and the box is drawn around A5:B8.
    sheet.GetRange(QStringLiteral("A5"), QStringLiteral("B8")).BorderAround(xl::xlContinuous, xl::xlThick, 1);

    const QString separator = ExcelApp->International(3);
    for (int f = 0; f < 8; ++f) {
        const ExcelLogRecord &r = records[static_cast<std::size_t>(f)];
        // The number of points is limited by NrOfPoints, MaxLogPoints and the stored wavelengths,
        // so SetValues never reads past the vector. Inactive records or records without points get
        // no column.
        const int n = std::min<int>({r.NrOfPoints, MaxLogPoints, static_cast<int>(r.Wavelengths.size())});
        if (r.Active == 0 || n <= 0)
            continue;
        const QString letter = ExcelColumnLetters(2 * f + 3);
        sheet.GetRange(letter + u'1', letter + u'1').EntireColumn().SetNumberFormat(QStringLiteral("0") + separator + QStringLiteral("00"));
        // Wavelengths start in row 5 and fill n rows. For n = 100 the range is C5:C104 for the
        // first function.
        sheet.GetRange(letter + u'5', letter + QString::number(n + 4)).SetValues(r.Wavelengths, n, 1);
    }
    // The laid-out sheet is written at once, which also stamps the tick that the once-a-second
    // rule measures from.
    rewrite();
}

void ExcelWriteContinuous(int f, const ExcelLogRecord &record, bool screenUpdating, std::optional<double> value,
                          std::span<const double> spectrum)
{
    // Function indexes outside 0 to 7 have no columns on the sheet and are ignored.
    if (!ExcelApp || f < 0 || f > 7)
        return;
    ExcelApp->SetScreenUpdating(screenUpdating);
    // The workbook and sheet are looked up by the names stored in the record at start, and the
    // globals point at them for this write.
    ExcelWorkbook = &ExcelApp->WorkbookItem(record.WorkbookName);
    ExcelSheet = &ExcelWorkbook->Sheet(record.SheetName);
    xl::Worksheet &sheet = *ExcelSheet;
    const QDateTime now = kit::Now();
    sheet.Cells(3, 1).SetValue(now);
    // B3 holds the milliseconds since midnight of the time written to A3, not the time since the
    // log started.
    sheet.Cells(3, 2).SetValue(static_cast<double>(now.time().msecsSinceStartOfDay()));
    if (value)
        sheet.Cells(3, 2 * f + 4).SetValue(*value);
    else
        sheet.Cells(3, 2 * f + 4).ClearContents();
    // The spectrum goes below the value in rows 5 to n + 4 of column 2f + 4, next to its
    // wavelengths in column 2f + 3.
    const int n = std::min<int>({record.NrOfPoints, MaxLogPoints, static_cast<int>(spectrum.size())});
    if (n > 0) {
        const QString letter = ExcelColumnLetters(2 * f + 4);
        sheet.GetRange(letter + u'5', letter + QString::number(n + 4)).SetValues(spectrum, n, 1);
    }
    Companion &c = companion();
    // Only writes to the companion count toward its rewrite. A record of another workbook leaves
    // the companion state as it is.
    if (c.name.compare(record.WorkbookName, Qt::CaseInsensitive) != 0)
        return;
    c.changed = true;
    // The unsigned subtraction gives the right elapsed time even after the tick counter wraps.
    // With written = 5000 and now = 5300, since is 300 and the write is deferred by 700 ms.
    const uint32_t since = platform::GetTickCount() - c.written;
    if (since >= kRewriteInterval)
        rewrite();
    else
        rewriteLater(kRewriteInterval - since);
}

void ExcelEndContinuous()
{
    // The deferred write is cancelled first, so it cannot fire after the companion is closed.
    cancelPending();
    Companion &c = companion();
    if (c.name.isEmpty())
        return;
    if (!ExcelApp) {
        // Without a spreadsheet there is nothing to write or close, so only the state is reset.
        c = Companion{};
        return;
    }
    const QString name = c.name;
    struct Close {
        QString name;
        // The destructor runs after the final rewrite, and also when that rewrite throws, so the
        // state is always reset and the workbook closed.
        ~Close()
        {
            companion() = Companion{};
            ExcelApp->CloseWorkbook(name);
        }
    } close{name};
    if (c.changed)
        rewrite();
}

} // namespace files
