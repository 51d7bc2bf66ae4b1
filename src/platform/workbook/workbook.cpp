/*
 * Keeps spreadsheet data in memory in an Excel-like object model. An Application holds open
 * workbooks, a Workbook holds its ordered sheets and the active one, and a Worksheet holds a map
 * of columns. A Range is a rectangle of one sheet through which values and formats are written.
 * Each column keeps numbers as runs of consecutive rows, other cells by row, and formats as a list
 * of row spans folded in order when read. Bad input goes to fail with a message that names it, and
 * ReadXlsxFile and WriteXlsxFile handle the files.
 */
#include "platform/workbook/workbook.h"

#include "platform/desktop.h"
#include "platform/workbook/xlsxfile.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <cmath>

namespace platform::xl {

namespace {

// Colour indexes 1 to 8 name these RGB values in order.
constexpr std::array<uint32_t, 8> kPalette = {0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                              0x0000FF, 0xFFFF00, 0xFF00FF, 0x00FFFF};

void checkCell(int row, int column)
{
    // Rows and columns count from 1, as in the sheet's addresses.
    if (row < 1 || row > MaxRows || column < 1 || column > MaxColumns)
        fail(QStringLiteral("Cell (%1, %2) is outside the sheet").arg(row).arg(column));
}

bool sameName(const QString &a, const QString &b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

bool forbiddenInSheetName(QChar c)
{
    return c.unicode() < 0x20 || QStringLiteral(":\\/?*[]").contains(c);
}

} // namespace

uint32_t PaletteColor(int index)
{
    if (index < 1 || index > static_cast<int>(kPalette.size()))
        fail(QStringLiteral("Colour index %1 is not in the palette").arg(index));
    return kPalette[static_cast<std::size_t>(index - 1)];
}

int PaletteIndex(uint32_t rgb)
{
    // The top byte is masked off, so an ARGB value matches its RGB. A colour not in the palette
    // gives 0.
    const auto it = std::find(kPalette.begin(), kPalette.end(), rgb & 0xFFFFFF);
    return it == kPalette.end() ? 0 : static_cast<int>(it - kPalette.begin()) + 1;
}

void ParseAddress(const QString &address, int &row, int &column)
{
    // Case and $ signs are ignored, so $b$12 reads as B12.
    const QString a = address.trimmed().toUpper().remove(u'$');
    qsizetype i = 0;
    long long c = 0;
    // Letters count in base 26 with no zero digit: A=1, Z=26, AA=27, AB=1*26+2=28. Reading stops
    // once the value passes MaxColumns, so a long run of letters cannot overflow, and the range
    // check then rejects it.
    while (i < a.size() && a[i] >= u'A' && a[i] <= u'Z' && c <= MaxColumns)
        c = c * 26 + (a[i++].unicode() - u'A' + 1);
    bool ok = false;
    // A row is read only when letters came first and a digit follows them. The remaining text must
    // then be all digits, so "A1B", "12" and "A" all fail.
    const long long r = i > 0 && i < a.size() && a[i].isDigit() ? a.mid(i).toLongLong(&ok) : 0;
    if (!ok || c < 1 || c > MaxColumns || r < 1 || r > MaxRows)
        fail(QStringLiteral("\"%1\" is not a cell address").arg(address));
    row = static_cast<int>(r);
    column = static_cast<int>(c);
}

QString ColumnName(int column)
{
    QString name;
    // Subtracting 1 before each step undoes ParseAddress's letters. Example: 28 gives B from 27 %
    // 26, then 27 / 26 = 1 gives A, so AB. Column 0 or below gives an empty name.
    for (int c = column; c > 0; c = (c - 1) / 26)
        name.prepend(QChar(u'A' + (c - 1) % 26));
    return name;
}

// --- Range -----------------------------------------------------------------------------------

void Range::SetValue(double value)
{
    // Each column gets one run, which writeNumbers stores in a single step instead of cell by
    // cell.
    const std::vector<double> run(static_cast<std::size_t>(m_area.rows()), value);
    for (int c = m_area.Left; c <= m_area.Right; ++c)
        m_sheet->writeNumbers(c, m_area.Top, run);
}

void Range::SetValue(const QDateTime &value)
{
    Cell cell;
    cell.Kind = CellKind::DateTime;
    cell.DateTime = value;
    fill(cell);
}

void Range::SetValue(const QString &text)
{
    Cell cell;
    cell.Kind = CellKind::Text;
    cell.Text = text;
    fill(cell);
}

void Range::fill(const Cell &cell)
{
    for (int c = m_area.Left; c <= m_area.Right; ++c)
        for (int r = m_area.Top; r <= m_area.Bottom; ++r)
            m_sheet->writeCell(r, c, cell);
}

void Range::SetValues(std::span<const double> values, int rows, int columns)
{
    // values is row-major: values[i * columns + j] is row i, column j.
    if (rows < 0 || columns < 0 || static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns) > values.size())
        fail(QStringLiteral("The array does not hold %1 x %2 values").arg(rows).arg(columns));
    // The array may be larger than the range, and only its top-left part is written. Example: a 2
    // x 3 range from a 4 x 5 array takes values 0..2 and 5..7.
    if (m_area.rows() > rows || m_area.columns() > columns)
        fail(QStringLiteral("A %1 x %2 range takes no %3 x %4 array")
                 .arg(m_area.rows())
                 .arg(m_area.columns())
                 .arg(rows)
                 .arg(columns));
    // With one column, the row-major order already is the column's order, so the first rows go in
    // without a copy.
    if (columns == 1) {
        m_sheet->writeNumbers(m_area.Left, m_area.Top, values.first(static_cast<std::size_t>(m_area.rows())));
        return;
    }
    std::vector<double> run(static_cast<std::size_t>(m_area.rows()));
    for (int j = 0; j < m_area.columns(); ++j) {
        for (int i = 0; i < m_area.rows(); ++i)
            run[static_cast<std::size_t>(i)] = values[static_cast<std::size_t>(i) * static_cast<std::size_t>(columns) +
                                                      static_cast<std::size_t>(j)];
        m_sheet->writeNumbers(m_area.Left + j, m_area.Top, run);
    }
}

void Range::SetTexts(const QStringList &texts)
{
    // Only the range's top row is written, one text per column. Extra texts are ignored.
    if (m_area.columns() > texts.size())
        fail(QStringLiteral("%1 texts cannot fill %2 columns").arg(texts.size()).arg(m_area.columns()));
    Cell cell;
    cell.Kind = CellKind::Text;
    for (int j = 0; j < m_area.columns(); ++j) {
        cell.Text = texts[j];
        m_sheet->writeCell(m_area.Top, m_area.Left + j, cell);
    }
}

void Range::ClearContents()
{
    m_sheet->clear(m_area);
}

Range Range::EntireColumn() const
{
    // Keeps the columns and takes all rows.
    return Range(*m_sheet, Area{1, m_area.Left, MaxRows, m_area.Right});
}

void Range::format(const std::function<void(FormatSpan &)> &set)
{
    // Every column of the area gets its own copy of the same span. FormatOf lets a later span
    // override earlier ones field by field.
    FormatSpan span = FormatSpan::Rows(m_area.Top, m_area.Bottom);
    set(span);
    for (int c = m_area.Left; c <= m_area.Right; ++c)
        m_sheet->addFormat(c, span);
}

void Range::SetNumberFormat(const QString &format)
{
    this->format([&](FormatSpan &span) { span.NumberFormat = format; });
}

void Range::SetColumnWidth(double width)
{
    // Written this way so that NaN fails too, since every comparison with it is false.
    if (!(width >= 0 && width <= 255))
        fail(QStringLiteral("Column width %1 is outside 0..255").arg(width));
    for (int c = m_area.Left; c <= m_area.Right; ++c)
        m_sheet->setWidth(c, width);
}

void Range::SetFontName(const QString &name)
{
    format([&](FormatSpan &span) { span.FontName = name; });
}

void Range::SetFontColorIndex(int index)
{
    // Called only for its check, so a bad index fails before anything changes.
    PaletteColor(index);
    format([&](FormatSpan &span) { span.FontColorIndex = index; });
}

void Range::BorderAround(int lineStyle, int weight, int colorIndex)
{
    if (lineStyle != xlContinuous || (weight != xlThin && weight != xlMedium && weight != xlThick))
        fail(QStringLiteral("Border style %1, weight %2 is not offered").arg(lineStyle).arg(weight));
    PaletteColor(colorIndex);
    // Every column gets top and bottom edges, and only the outer columns get left or right edges,
    // so the border outlines the rectangle and not each cell.
    for (int c = m_area.Left; c <= m_area.Right; ++c) {
        FormatSpan span = FormatSpan::Rows(m_area.Top, m_area.Bottom);
        uint8_t edges = EdgeTop | EdgeBottom;
        if (c == m_area.Left)
            edges |= EdgeLeft;
        if (c == m_area.Right)
            edges |= EdgeRight;
        span.Borders = edges;
        span.BorderWeight = weight;
        span.BorderColorIndex = colorIndex;
        m_sheet->addFormat(c, span);
    }
}

// --- Worksheet -------------------------------------------------------------------------------

void Worksheet::SetName(const QString &name)
{
    // Fails on an invalid name or on one another sheet of the book already has, compared without
    // case. Renaming a sheet to its own name passes.
    m_book->checkSheetName(name, this);
    m_name = name;
}

void Worksheet::Activate()
{
    m_book->setActive(*this);
}

Range Worksheet::GetRange(const QString &from, const QString &to)
{
    int r1 = 0, c1 = 0, r2 = 0, c2 = 0;
    ParseAddress(from, r1, c1);
    ParseAddress(to, r2, c2);
    // The corners may come in any order; the area is turned into top-left and bottom-right.
    return Range(*this, Area{std::min(r1, r2), std::min(c1, c2), std::max(r1, r2), std::max(c1, c2)});
}

Range Worksheet::Cells(int row, int column)
{
    checkCell(row, column);
    return Range(*this, Area{row, column, row, column});
}

// A row in Others wins over the number runs, since writes keep only one of the two for a row. A
// row in a gap or past every run reads as an empty Cell.
Cell Worksheet::Value(int row, int column) const
{
    const auto col = m_columns.find(column);
    if (col == m_columns.end())
        return {};
    const auto other = col->second.Others.find(row);
    if (other != col->second.Others.end())
        return other->second;
    const auto &runs = col->second.Numbers;
    // One step back from upper_bound gives the last run that starts at or above the row. The
    // offset check then says whether the row lies inside it.
    auto run = runs.upper_bound(row);
    if (run == runs.begin())
        return {};
    --run;
    const auto offset = static_cast<std::size_t>(row - run->first);
    if (offset >= run->second.size())
        return {};
    Cell cell;
    cell.Kind = CellKind::Number;
    cell.Number = run->second[offset];
    return cell;
}

CellFormat Worksheet::Format(int row, int column) const
{
    const auto col = m_columns.find(column);
    return col == m_columns.end() ? CellFormat{} : FormatOf(col->second, row);
}

std::optional<double> Worksheet::ColumnWidth(int column) const
{
    const auto col = m_columns.find(column);
    return col == m_columns.end() ? std::nullopt : col->second.Width;
}

// Folds every span in list order, so a later span overrides earlier fields and adds its borders to
// those already set. sameUntil, when given, receives the first row below row where the result may
// change; MaxRows + 1 means the rest of the sheet.
CellFormat Worksheet::FormatOf(const Column &column, int row, int *sameUntil) const
{
    CellFormat f;
    int until = MaxRows + 1;
    for (const FormatSpan &s : column.Formats) {
        // Rows where the fold may change next: a span's first, second, last and past-last rows.
        for (const int edge : {s.Top, s.Top + 1, s.Bottom, s.Bottom + 1})
            if (edge > row)
                until = std::min(until, edge);
        if (row < s.Top || row > s.Bottom)
            continue;
        if (s.NumberFormat)
            f.NumberFormat = *s.NumberFormat;
        if (s.FontName)
            f.FontName = *s.FontName;
        if (s.FontColorIndex)
            f.FontColorIndex = *s.FontColorIndex;
        if (s.Borders) {
            // Left and right edges apply on every row of the span, top only on its first row,
            // bottom only on its last. Example: a span over rows 3..5 with all edges gives row 3
            // top, left and right; row 4 left and right; row 5 bottom, left and right.
            uint8_t edges = *s.Borders & (EdgeLeft | EdgeRight);
            if (row == s.Top)
                edges |= *s.Borders & EdgeTop;
            if (row == s.Bottom)
                edges |= *s.Borders & EdgeBottom;
            if (edges) {
                f.Borders |= edges;
                // Weight and colour come from the last span that adds an edge on this row.
                f.BorderWeight = s.BorderWeight;
                f.BorderColorIndex = s.BorderColorIndex;
            }
        }
    }
    if (sameUntil)
        *sameUntil = until;
    return f;
}

// Removes rows first..last from the runs and keeps the parts outside them. Example: a run at 10
// holding rows 10..15, erase 12..13: runs at 10 (rows 10..11) and at 14 (rows 14..15) remain.
void Worksheet::eraseNumbers(Column &col, int first, int last)
{
    auto &runs = col.Numbers;
    auto it = runs.upper_bound(first);
    // Starts one run back, because a run beginning above first may reach into it.
    if (it != runs.begin())
        --it;
    while (it != runs.end() && it->first <= last) {
        const int start = it->first;
        const int end = start + static_cast<int>(it->second.size()) - 1;
        if (end < first) {
            ++it;
            continue;
        }
        std::vector<double> values = std::move(it->second);
        it = runs.erase(it);
        if (end > last)
            runs.emplace(last + 1, std::vector<double>(values.begin() + (last + 1 - start), values.end()));
        if (start < first) {
            values.resize(static_cast<std::size_t>(first - start));
            runs.emplace(start, std::move(values));
        }
        // Erasing and inserting invalidate the position, so it is found again past start. The kept
        // lower part begins at start and is skipped this way.
        it = runs.upper_bound(start);
    }
}

void Worksheet::writeNumbers(int column, int row, std::span<const double> values)
{
    // An empty write does nothing, not even the cell checks.
    if (values.empty())
        return;
    const int last = row + static_cast<int>(values.size()) - 1;
    checkCell(row, column);
    checkCell(last, column);
    Column &col = this->column(column);
    // Other cells in these rows give way to the numbers.
    col.Others.erase(col.Others.lower_bound(row), col.Others.upper_bound(last));
    // Values written over a run of the same rows take its place without a new run.
    const auto same = col.Numbers.find(row);
    if (same != col.Numbers.end() && same->second.size() == values.size()) {
        std::copy(values.begin(), values.end(), same->second.begin());
        return;
    }
    eraseNumbers(col, row, last);
    // Values that go on from the end of the run above join it, so that a column written row by
    // row stays one run.
    auto above = col.Numbers.lower_bound(row);
    if (above != col.Numbers.begin()) {
        --above;
        // Example: a run at row 1 holding rows 1..3 and a write at row 4 make one run of four
        // values.
        if (above->first + static_cast<int>(above->second.size()) == row) {
            above->second.insert(above->second.end(), values.begin(), values.end());
            return;
        }
    }
    col.Numbers.emplace(row, std::vector<double>(values.begin(), values.end()));
}

void Worksheet::writeCell(int row, int column, const Cell &cell)
{
    checkCell(row, column);
    // Numbers go into the runs. Any other kind takes its row out of the runs and is stored in
    // Others, and Empty removes the row from Others as well.
    if (cell.Kind == CellKind::Number) {
        writeNumbers(column, row, std::span<const double>(&cell.Number, 1));
        return;
    }
    Column &col = this->column(column);
    eraseNumbers(col, row, row);
    if (cell.Kind == CellKind::Empty)
        col.Others.erase(row);
    else
        col.Others[row] = cell;
}

void Worksheet::clear(const Area &area)
{
    // Only columns that exist are visited. Widths and formats stay.
    for (auto it = m_columns.lower_bound(area.Left); it != m_columns.end() && it->first <= area.Right; ++it) {
        Column &col = it->second;
        eraseNumbers(col, area.Top, area.Bottom);
        col.Others.erase(col.Others.lower_bound(area.Top), col.Others.upper_bound(area.Bottom));
    }
}

void Worksheet::addFormat(int column, const FormatSpan &span)
{
    // Both ends of the span are checked. Each call appends, so repeated formatting grows the list.
    checkCell(span.Top, column);
    checkCell(span.Bottom, column);
    this->column(column).Formats.push_back(span);
}

void Worksheet::setWidth(int column, double width)
{
    checkCell(1, column);
    this->column(column).Width = width;
}

std::size_t Worksheet::BytesHeld() const
{
    // Map nodes are counted at about four pointers beside what they hold.
    constexpr std::size_t node = 4 * sizeof(void *);
    // An estimate that uses capacities, not sizes, plus a fixed cost for each map node.
    std::size_t bytes = sizeof(*this);
    for (const auto &[c, col] : m_columns) {
        bytes += node + sizeof(Column);
        for (const auto &[row, run] : col.Numbers)
            bytes += node + sizeof(run) + run.capacity() * sizeof(double);
        for (const auto &[row, cell] : col.Others)
            bytes += node + sizeof(cell) + static_cast<std::size_t>(cell.Text.capacity()) * sizeof(QChar);
        bytes += col.Formats.capacity() * sizeof(FormatSpan);
    }
    return bytes;
}

// --- Workbook --------------------------------------------------------------------------------

Workbook::Workbook(const QString &name, bool isNew) : m_name(name), m_new(isNew)
{
    // A new book starts with one sheet, Sheet1, which is active.
    m_sheets.push_back(std::make_unique<Worksheet>(*this, QStringLiteral("Sheet1")));
    m_active = m_sheets.front().get();
}

void Workbook::SetWindowState(int window, int state)
{
    // Only window 1 exists.
    if (window != 1)
        fail(QStringLiteral("Workbook %1 has no window %2").arg(m_name).arg(window));
    m_windowState = state;
}

Worksheet &Workbook::Sheet(int index) const
{
    if (index < 1 || index > SheetCount())
        fail(QStringLiteral("Workbook %1 has no sheet %2").arg(m_name).arg(index));
    return *m_sheets[static_cast<std::size_t>(index - 1)];
}

Worksheet *Workbook::FindSheet(const QString &name) const
{
    for (const auto &s : m_sheets)
        if (sameName(s->Name(), name))
            return s.get();
    return nullptr;
}

Worksheet &Workbook::Sheet(const QString &name)
{
    Worksheet *s = FindSheet(name);
    if (!s)
        fail(QStringLiteral("Workbook %1 has no sheet \"%2\"").arg(m_name, name));
    return *s;
}

// Inserts before 'before' if given, else after 'after', else at the end. A sheet that is not in
// this book leaves the position at the end. The new sheet takes the first free SheetN name,
// compared without case, and becomes active. Example: with Sheet1 and Sheet3 present, the new
// sheet is Sheet2.
Worksheet &Workbook::AddSheet(Worksheet *before, Worksheet *after, int count, int type)
{
    if (count != 1 || type != xlWBATWorksheet)
        fail(QStringLiteral("Sheets.Add takes one worksheet"));
    auto at = m_sheets.end();
    for (auto it = m_sheets.begin(); it != m_sheets.end(); ++it) {
        if (before && it->get() == before)
            at = it;
        else if (!before && after && it->get() == after)
            at = it + 1;
    }
    int n = 1;
    while (FindSheet(QStringLiteral("Sheet%1").arg(n)))
        ++n;
    auto added = m_sheets.insert(at, std::make_unique<Worksheet>(*this, QStringLiteral("Sheet%1").arg(n)));
    m_active = added->get();
    return **added;
}

void Workbook::checkSheetName(const QString &name, const Worksheet *self) const
{
    // A name may not be empty, longer than MaxSheetNameLength, begin or end with an apostrophe, or
    // hold a forbidden character.
    const bool valid = !name.isEmpty() && name.size() <= MaxSheetNameLength && !name.startsWith(u'\'') &&
                       !name.endsWith(u'\'') && std::none_of(name.begin(), name.end(), forbiddenInSheetName);
    if (!valid)
        fail(QStringLiteral("\"%1\" cannot name a sheet").arg(name));
    const Worksheet *other = FindSheet(name);
    if (other && other != self)
        fail(QStringLiteral("Workbook %1 already has a sheet \"%2\"").arg(m_name, name));
}

std::size_t Workbook::BytesHeld() const
{
    std::size_t bytes = sizeof(*this);
    for (const auto &sheet : m_sheets)
        bytes += sheet->BytesHeld();
    return bytes;
}

// Turns any wanted text into a name that checkSheetName accepts: forbidden characters become _,
// apostrophes at either end go, and an empty result becomes Sheet. A clash gets _2, _3 and so on.
QString Workbook::UniqueSheetName(const QString &wanted, const Worksheet *self) const
{
    QString base;
    for (const QChar c : wanted)
        base += forbiddenInSheetName(c) ? QChar(u'_') : c;
    while (base.startsWith(u'\''))
        base.remove(0, 1);
    // Cutting before the trailing apostrophes are trimmed keeps a cut that ends on an apostrophe
    // valid.
    base.truncate(MaxSheetNameLength);
    while (base.endsWith(u'\''))
        base.chop(1);
    if (base.isEmpty())
        base = QStringLiteral("Sheet");
    QString name = base;
    for (int k = 2;; ++k) {
        const Worksheet *other = FindSheet(name);
        if (!other || other == self)
            return name;
        const QString suffix = QStringLiteral("_%1").arg(k);
        // Example: when Data is taken, Data_2 is tried, then Data_3. A base at full length loses
        // as many trailing characters as the suffix has.
        name = base.left(MaxSheetNameLength - suffix.size()) + suffix;
    }
}

// --- Application -----------------------------------------------------------------------------

QString Application::Version() const
{
    return QStringLiteral("1.0");
}

QString Application::International(int index) const
{
    // The codes of the .xlsx number-format language.
    switch (index) {
    case 3: return QStringLiteral(".");
    case 19: return QStringLiteral("y");
    case 20: return QStringLiteral("m");
    case 21: return QStringLiteral("d");
    case 22: return QStringLiteral("h");
    case 23: return QStringLiteral("m");
    case 24: return QStringLiteral("s");
    default: fail(QStringLiteral("International(%1) is not offered").arg(index));
    }
}

Worksheet &Application::ActiveSheet() const
{
    // m_last is the book most recently added or opened. It is cleared when that book is closed or
    // written out.
    if (!m_last)
        fail(QStringLiteral("No workbook is open"));
    return m_last->ActiveSheet();
}

bool Application::nameTaken(const QString &name) const
{
    // Names compare without case, so Book1 and BOOK1 clash.
    return std::any_of(m_books.begin(), m_books.end(), [&](const Open &o) { return sameName(o.book->Name(), name); });
}

// Takes the first BookN that no open book uses and that has no BookN.xlsx in the output directory,
// or in the current directory when none is set.
Workbook &Application::AddWorkbook(int templateType)
{
    if (templateType != xlWBATWorksheet)
        fail(QStringLiteral("Workbooks.Add takes the worksheet template"));
    const QDir dir(m_outputDir.isEmpty() ? QDir::currentPath() : m_outputDir);
    int n = 1;
    while (nameTaken(QStringLiteral("Book%1").arg(n)) || QFileInfo::exists(dir.filePath(QStringLiteral("Book%1.xlsx").arg(n))))
        ++n;
    // The file path stays empty, so RewriteWorkbook fails for this book. isNew marks it for
    // WriteNewWorkbooks.
    m_books.push_back({std::make_unique<Workbook>(QStringLiteral("Book%1").arg(n), true), {}});
    m_last = m_books.back().book.get();
    return *m_last;
}

// Opening the same absolute path again returns the book already open and makes it the last one. A
// different file with an open book's file name fails.
Workbook &Application::OpenWorkbook(const QString &fileName)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    for (const Open &o : m_books)
        if (o.file == path) {
            m_last = o.book.get();
            return *m_last;
        }
    const QString name = QFileInfo(path).fileName();
    if (nameTaken(name))
        fail(QStringLiteral("A workbook named %1 is already open").arg(name));
    m_books.push_back({ReadXlsxFile(path, name), path});
    m_last = m_books.back().book.get();
    return *m_last;
}

Workbook &Application::WorkbookItem(const QString &name)
{
    for (const Open &o : m_books)
        if (sameName(o.book->Name(), name))
            return *o.book;
    fail(QStringLiteral("No workbook named \"%1\" is open").arg(name));
}

// An empty book bound to a path and not new, so WriteNewWorkbooks skips it and RewriteWorkbook
// writes to that path.
Workbook &Application::AddWorkbookFor(const QString &fileName)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    const QString name = QFileInfo(path).fileName();
    if (nameTaken(name))
        fail(QStringLiteral("A workbook named %1 is already open").arg(name));
    m_books.push_back({std::make_unique<Workbook>(name, false), path});
    m_last = m_books.back().book.get();
    return *m_last;
}

void Application::RewriteWorkbook(const QString &name)
{
    for (const Open &o : m_books)
        if (sameName(o.book->Name(), name)) {
            if (o.file.isEmpty())
                fail(QStringLiteral("Workbook %1 has no file yet").arg(name));
            WriteXlsxFile(*o.book, o.file, ExistingFile::Replace);
            return;
        }
    fail(QStringLiteral("No workbook named \"%1\" is open").arg(name));
}

void Application::CloseWorkbook(const QString &name)
{
    for (auto it = m_books.begin(); it != m_books.end(); ++it)
        if (sameName(it->book->Name(), name)) {
            // m_last is cleared and not moved to another book, so ActiveSheet fails until a book
            // is added or opened. An unknown name is ignored.
            if (m_last == it->book.get())
                m_last = nullptr;
            m_books.erase(it);
            return;
        }
}

std::size_t Application::BytesHeld() const
{
    std::size_t bytes = sizeof(*this);
    for (const Open &o : m_books)
        bytes += o.book->BytesHeld();
    return bytes;
}

// Writes each new book in names to Name.xlsx in the output directory and then closes it; an empty
// names list selects every new book. A book whose write fails stays open and its message is kept.
// Written paths go to OpenDocument after the loop, and the failures are reported together only
// after that.
QStringList Application::WriteNewWorkbooks(const QStringList &names)
{
    QStringList written;
    QStringList failures;
    const QDir dir(m_outputDir.isEmpty() ? QDir::currentPath() : m_outputDir);
    for (auto it = m_books.begin(); it != m_books.end();) {
        const bool named = names.isEmpty() || names.contains(it->book->Name(), Qt::CaseInsensitive);
        if (!it->book->isNew() || !named) {
            ++it;
            continue;
        }
        const QString path = dir.filePath(it->book->Name() + QStringLiteral(".xlsx"));
        try {
            WriteXlsxFile(*it->book, path);
        } catch (const ESpreadsheetError &e) {
            // Only ESpreadsheetError is caught here, so other exceptions leave the loop with the
            // books written so far already closed.
            failures << e.message();
            ++it;
            continue;
        }
        if (m_last == it->book.get())
            m_last = nullptr;
        // erase returns the next element, so the loop does not step again.
        it = m_books.erase(it);
        written << path;
    }
    for (const QString &path : written)
        OpenDocument(path);
    if (!failures.isEmpty())
        fail(failures.join(u'\n'));
    return written;
}

void Application::Reset()
{
    // Every book is dropped without being written.
    m_books.clear();
    m_last = nullptr;
    m_visible = false;
    m_screenUpdating = true;
    m_outputDir.clear();
}

Application &AttachOrStart()
{
    // Built on first call and shared by every caller. C++11 makes the initialization of a
    // function-local static thread-safe.
    static Application application;
    return application;
}

} // namespace platform::xl
