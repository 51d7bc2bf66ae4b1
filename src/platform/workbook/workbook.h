#pragma once
// The spreadsheet program of this platform: an in-process model of an application with workbooks,
// worksheets, cells and ranges, offering the calls the spreadsheet output makes. Numbers written
// as arrays are kept as plain runs of doubles per column. A call that fails (a name that is not
// found, an address or a value the model cannot take) throws ESpreadsheetError, which abandons
// the operation in progress. New workbooks are written as .xlsx files when the spreadsheet is
// released (xlsxfile.h).
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <vector>

namespace platform::xl {

constexpr int xlWBATWorksheet = -4167;  // template of Workbooks.Add and Sheets.Add
constexpr int xlMaximized = -4137;      // window state
constexpr int xlContinuous = 1;         // border line style
constexpr int xlThin = 2;               // border weights
constexpr int xlMedium = -4138;
constexpr int xlThick = 4;
constexpr int MaxRows = 1048576;
constexpr int MaxColumns = 16384;
constexpr int MaxSheetNameLength = 31;

class ESpreadsheetError : public std::runtime_error {
public:
    explicit ESpreadsheetError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// Abandons the spreadsheet operation under way.
[[noreturn]] inline void fail(const QString &message)
{
    throw ESpreadsheetError(message);
}

enum class CellKind { Empty, Number, Text, DateTime };

struct Cell {
    CellKind Kind = CellKind::Empty;
    double Number = 0;
    QString Text;
    QDateTime DateTime;
};

enum BorderEdge : uint8_t { EdgeLeft = 1, EdgeTop = 2, EdgeRight = 4, EdgeBottom = 8 };

// The format a cell shows: everything not set is the spreadsheet's default.
struct CellFormat {
    QString NumberFormat;     // empty: General
    QString FontName;         // empty: the default font
    int FontColorIndex = 0;   // 0: automatic; else an index of Palette()
    uint8_t Borders = 0;      // BorderEdge set, continuous lines
    int BorderWeight = 0;     // xlThin, xlMedium or xlThick
    int BorderColorIndex = 0;
    bool operator==(const CellFormat &) const = default;
};

// Colour index 1..8 to 0xRRGGBB: black, white, red, green, blue, yellow, magenta, cyan.
uint32_t PaletteColor(int index);
// The index of a colour of the palette, 0 when it is none of them.
int PaletteIndex(uint32_t rgb);

// Rows and columns from 1.
struct Area {
    int Top = 1;
    int Left = 1;
    int Bottom = 1;
    int Right = 1;
    int rows() const { return Bottom - Top + 1; }
    int columns() const { return Right - Left + 1; }
};

// "A1" to (row 1, column 1); throws ESpreadsheetError for an address outside the sheet.
void ParseAddress(const QString &address, int &row, int &column);
// Column 1 -> "A", 27 -> "AA", 256 -> "IV".
QString ColumnName(int column);

class Workbook;
class Worksheet;

// A format given to rows Top..Bottom of one column.
struct FormatSpan {
    int Top = 1;
    int Bottom = 1;
    std::optional<QString> NumberFormat;
    std::optional<QString> FontName;
    std::optional<int> FontColorIndex;
    // Left and right edges hold for every row of the span, top and bottom for its first and
    // last row.
    std::optional<uint8_t> Borders;
    int BorderWeight = 0;
    int BorderColorIndex = 0;
    static FormatSpan Rows(int top, int bottom)
    {
        FormatSpan span;
        span.Top = top;
        span.Bottom = bottom;
        return span;
    }
};

// A rectangle of one sheet; each setter applies to every cell of it.
class Range {
public:
    Range(Worksheet &sheet, const Area &area) : m_sheet(&sheet), m_area(area) {}

    void SetValue(double value);
    void SetValue(const QDateTime &value);
    void SetValue(const QString &text);
    // A rows x columns array, row by row; the range takes its top-left part and may not be
    // larger than the array.
    void SetValues(std::span<const double> values, int rows, int columns);
    // Texts across the range's first row, from its left cell.
    void SetTexts(const QStringList &texts);
    void ClearContents();

    Range EntireColumn() const;
    void SetNumberFormat(const QString &format);
    void SetColumnWidth(double width);
    void SetFontName(const QString &name);
    void SetFontColorIndex(int index);
    void BorderAround(int lineStyle, int weight, int colorIndex);

    const Area &area() const { return m_area; }

private:
    void fill(const Cell &cell);
    void format(const std::function<void(FormatSpan &)> &set);
    Worksheet *m_sheet;
    Area m_area;
};

class Worksheet {
public:
    Worksheet(Workbook &book, const QString &name) : m_book(&book), m_name(name) {}

    const QString &Name() const { return m_name; }
    // Throws for a name the file cannot hold or one another sheet of the workbook has.
    void SetName(const QString &name);
    void Activate();
    Range GetRange(const QString &from, const QString &to);
    Range Cells(int row, int column);
    Workbook &Parent() const { return *m_book; }

    Cell Value(int row, int column) const;
    CellFormat Format(int row, int column) const;
    std::optional<double> ColumnWidth(int column) const;

    // How a sheet keeps its cells and formats, column by column.
    struct Column {
        std::map<int, std::vector<double>> Numbers;  // first row -> run of values
        std::map<int, Cell> Others;                  // texts and date-times by row
        std::vector<FormatSpan> Formats;             // later spans override earlier ones
        std::optional<double> Width;
    };
    const std::map<int, Column> &Columns() const { return m_columns; }
    // The format of rows row..(returned row - 1) of the column is that of row.
    CellFormat FormatOf(const Column &column, int row, int *sameUntil = nullptr) const;

    // Used by Range and the file reader.
    void writeNumbers(int column, int row, std::span<const double> values);
    void writeCell(int row, int column, const Cell &cell);
    void clear(const Area &area);
    void addFormat(int column, const FormatSpan &span);
    void setWidth(int column, double width);

    // The bytes the sheet's cells and formats take.
    std::size_t BytesHeld() const;

private:
    Column &column(int c) { return m_columns[c]; }
    void eraseNumbers(Column &col, int first, int last);

    Workbook *m_book;
    QString m_name;
    std::map<int, Column> m_columns;
};

class Workbook {
public:
    Workbook(const QString &name, bool isNew);

    const QString &Name() const { return m_name; }
    int WindowCount() const { return 1; }
    void SetWindowState(int window, int state);
    int WindowState() const { return m_windowState; }

    int SheetCount() const { return static_cast<int>(m_sheets.size()); }
    Worksheet &Sheet(int index) const;        // from 1
    Worksheet &Sheet(const QString &name);    // letter case not significant
    Worksheet *FindSheet(const QString &name) const;
    // A new worksheet before `before` or, when that is null, after `after` (or at the end).
    Worksheet &AddSheet(Worksheet *before, Worksheet *after, int count = 1, int type = xlWBATWorksheet);
    Worksheet &ActiveSheet() const { return *m_active; }
    void setActive(Worksheet &sheet) { m_active = &sheet; }

    // A valid name the workbook has not given: forbidden characters become '_', at most
    // MaxSheetNameLength characters, "_2", "_3", ... when it is taken. `self` may keep its own.
    QString UniqueSheetName(const QString &wanted, const Worksheet *self = nullptr) const;
    // Throws when the name cannot name a sheet of this workbook.
    void checkSheetName(const QString &name, const Worksheet *self) const;

    bool isNew() const { return m_new; }
    std::size_t BytesHeld() const;

private:
    QString m_name;
    bool m_new;
    int m_windowState = 0;
    std::vector<std::unique_ptr<Worksheet>> m_sheets;
    Worksheet *m_active = nullptr;
};

// The spreadsheet program: one for the whole run, started on the first attach.
class Application {
public:
    QString Version() const;
    // 3 decimal separator; 19..24 the year, month, day, hour, minute and second codes.
    QString International(int index) const;
    void SetVisible(bool visible) { m_visible = visible; }
    bool Visible() const { return m_visible; }
    void SetScreenUpdating(bool on) { m_screenUpdating = on; }
    bool ScreenUpdating() const { return m_screenUpdating; }
    // The active sheet of the workbook added or opened last.
    Worksheet &ActiveSheet() const;

    int WorkbookCount() const { return static_cast<int>(m_books.size()); }
    // A workbook with one worksheet, named "Book<n>" with the first n that neither an open
    // workbook nor a file "Book<n>.xlsx" of the output directory has.
    Workbook &AddWorkbook(int templateType = xlWBATWorksheet);
    // Reads an .xlsx file; a workbook already open from that file is answered again.
    Workbook &OpenWorkbook(const QString &fileName);
    Workbook &WorkbookItem(const QString &name);  // letter case not significant
    // A workbook of one worksheet that belongs to the file, which need not exist yet; it is named
    // like the file and written only by RewriteWorkbook.
    Workbook &AddWorkbookFor(const QString &fileName);
    // Writes the workbook whole over the file it was read from or made for, through a temporary
    // file and a rename, so that a reader sees the old file or the new one, never half of one.
    void RewriteWorkbook(const QString &name);
    // Forgets the workbook without writing it.
    void CloseWorkbook(const QString &name);
    // The bytes the workbooks' cells and formats take: the memory the spreadsheet holds.
    std::size_t BytesHeld() const;

    // Where new workbooks are written.
    void SetOutputDirectory(const QString &dir) { m_outputDir = dir; }
    const QString &OutputDirectory() const { return m_outputDir; }

    // Writes the new workbooks of those names (all of them when none is named) as "<name>.xlsx"
    // into the output directory, opens each on the desktop and forgets it; answers the files
    // written. A file that is there is never overwritten: that workbook's write fails
    // (ESpreadsheetError after the others are written) and it stays open.
    QStringList WriteNewWorkbooks(const QStringList &names = {});

    // Tests: forgets every workbook.
    void Reset();

private:
    bool nameTaken(const QString &name) const;

    bool m_visible = false;
    bool m_screenUpdating = true;
    QString m_outputDir;
    struct Open {
        std::unique_ptr<Workbook> book;
        QString file;  // the file it was read from; empty for a new one
    };
    std::vector<Open> m_books;
    Workbook *m_last = nullptr;
};

// Attaches to the spreadsheet program, starting it on the first call.
Application &AttachOrStart();

} // namespace platform::xl
