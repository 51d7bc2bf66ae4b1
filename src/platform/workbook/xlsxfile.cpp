/*
 * Converts the workbook model to and from .xlsx archives. For writing, WriteXlsxFile has
 * libxlsxwriter build the archive into a memory file. Writer turns each sheet's columns, cells and
 * format spans into library calls, sharing one library format among cells whose CellFormat is
 * equal. The bytes are then read back, each part is checked for truncation by unzipping it, and
 * the result goes to WriteWholeFile. For reading, ReadXlsxFile unzips the file into a
 * name-to-bytes map, and Reader parses styles, shared strings and relationships before the sheets,
 * feeding cells through writeNumbers, writeCell and addFormat. Every failure reaches the caller as
 * ESpreadsheetError.
 */
#include "platform/workbook/xlsxfile.h"

#include "platform/filewrite.h"
#include "platform/ioerror.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QXmlStreamReader>
#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <tuple>
#include <xlsxwriter.h>
#include <zlib.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::xl {

namespace {

// Given to a date-time cell whose own format names no number format, so that the cell shows a date
// and time.
const QString kDefaultDateFormat = QStringLiteral("dd/mm/yyyy hh:mm:ss");

// The number formats a file names by index only.
QString builtinNumberFormat(int id)
{
    // Ids missing from the table, such as 23..36 or 41..44, answer an empty QString through
    // QHash::value, which the model takes as General, just like id 0.
    static const QHash<int, QString> formats = {
        {0, QString()}, {1, QStringLiteral("0")}, {2, QStringLiteral("0.00")}, {3, QStringLiteral("#,##0")},
        {4, QStringLiteral("#,##0.00")}, {5, QStringLiteral("($#,##0_);($#,##0)")},
        {6, QStringLiteral("($#,##0_);[Red]($#,##0)")}, {7, QStringLiteral("($#,##0.00_);($#,##0.00)")},
        {8, QStringLiteral("($#,##0.00_);[Red]($#,##0.00)")}, {9, QStringLiteral("0%")}, {10, QStringLiteral("0.00%")},
        {11, QStringLiteral("0.00E+00")}, {12, QStringLiteral("# ?/?")}, {13, QStringLiteral("# ?\?/?\?")},
        {14, QStringLiteral("m/d/yy")}, {15, QStringLiteral("d-mmm-yy")}, {16, QStringLiteral("d-mmm")},
        {17, QStringLiteral("mmm-yy")}, {18, QStringLiteral("h:mm AM/PM")}, {19, QStringLiteral("h:mm:ss AM/PM")},
        {20, QStringLiteral("h:mm")}, {21, QStringLiteral("h:mm:ss")}, {22, QStringLiteral("m/d/yy h:mm")},
        {37, QStringLiteral("(#,##0_);(#,##0)")}, {38, QStringLiteral("(#,##0_);[Red](#,##0)")},
        {39, QStringLiteral("(#,##0.00_);(#,##0.00)")}, {40, QStringLiteral("(#,##0.00_);[Red](#,##0.00)")},
        {45, QStringLiteral("mm:ss")}, {46, QStringLiteral("[h]:mm:ss")}, {47, QStringLiteral("mm:ss.0")},
        {48, QStringLiteral("##0.0E+0")}, {49, QStringLiteral("@")},
    };
    return formats.value(id);
}

// --- writing ---------------------------------------------------------------------------------

uint8_t borderStyle(int weight)
{
    // Any weight other than xlThick or xlMedium, 0 included, is written as a thin line.
    return weight == xlThick ? LXW_BORDER_THICK : weight == xlMedium ? LXW_BORDER_MEDIUM : LXW_BORDER_THIN;
}

// Maps a palette index to the library's colour type.
lxw_color_t lxwColor(int index)
{
    const uint32_t rgb = PaletteColor(index);
    // Black is 0x000000 in the palette, so black is passed as the library's black constant, not as
    // 0.
    return rgb == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : rgb;  // 0 means "no colour" to the library
}

// Turns the sheets of one workbook into calls on one library workbook. The formats it creates
// belong to that workbook, so the Writer must not outlive it.
class Writer {
public:
    explicit Writer(lxw_workbook *wb) : m_wb(wb) {}

    // The default format answers null, which the library writes with its own default. Any other
    // combination of the six fields gets one library format, created on first use and cached, so a
    // thousand cells of one look add a single format to the file.
    lxw_format *format(const CellFormat &f)
    {
        if (f == CellFormat{})
            return nullptr;
        // The key holds every field of CellFormat; a field added there must be added here too, or
        // different formats would share one entry.
        const auto key = std::make_tuple(f.NumberFormat, f.FontName, f.FontColorIndex, f.Borders, f.BorderWeight,
                                         f.BorderColorIndex);
        const auto found = m_formats.find(key);
        if (found != m_formats.end())
            return found->second;
        lxw_format *x = workbook_add_format(m_wb);
        if (!f.NumberFormat.isEmpty())
            format_set_num_format(x, f.NumberFormat.toUtf8().constData());
        if (!f.FontName.isEmpty())
            format_set_font_name(x, f.FontName.toUtf8().constData());
        if (f.FontColorIndex)
            format_set_font_color(x, lxwColor(f.FontColorIndex));
        if (f.Borders) {
            const uint8_t style = borderStyle(f.BorderWeight);
            if (f.Borders & EdgeLeft)
                format_set_left(x, style);
            if (f.Borders & EdgeTop)
                format_set_top(x, style);
            if (f.Borders & EdgeRight)
                format_set_right(x, style);
            if (f.Borders & EdgeBottom)
                format_set_bottom(x, style);
            // A border colour is written only with at least one edge; a colour alone is dropped.
            if (f.BorderColorIndex)
                format_set_border_color(x, lxwColor(f.BorderColorIndex));
        }
        m_formats.emplace(key, x);
        return x;
    }

    // Only spans that cover rows 1..MaxRows become the column's own format, and from them only the
    // number format, font and font colour. For example, spans {1..MaxRows, "0.00"} then
    // {1..MaxRows, font "Arial"} give a column format of "0.00" in Arial, a later span overriding
    // an earlier one field by field. Borders are left to the cells.
    void sheet(const Worksheet &s, lxw_worksheet *ws)
    {
        for (const auto &[c, column] : s.Columns()) {
            const auto col = static_cast<lxw_col_t>(c - 1);
            CellFormat whole;
            for (const FormatSpan &span : column.Formats) {
                if (span.Top != 1 || span.Bottom != MaxRows)
                    continue;
                whole.NumberFormat = span.NumberFormat.value_or(whole.NumberFormat);
                whole.FontName = span.FontName.value_or(whole.FontName);
                whole.FontColorIndex = span.FontColorIndex.value_or(whole.FontColorIndex);
            }
            // The library sets width and format in one call, so a column with a format but no
            // width gets the library's default width.
            if (column.Width || whole != CellFormat{})
                check(worksheet_set_column(ws, col, col, column.Width.value_or(LXW_DEF_COL_WIDTH), format(whole)));
            cells(s, column, ws, col);
        }
    }

private:
    // The format of a column's rows, looked up again only where it may change.
    struct Cursor {
        const Worksheet &sheet;
        const Worksheet::Column &column;
        int from = 0;
        int until = 0;
        CellFormat f;
        // Reuses f while the row lies within [from, until). Otherwise FormatOf is asked again, and
        // it sets until to the first row whose format may differ. If row 5 gives until 10, rows
        // 6..9 reuse f and row 10 looks again. Any order of rows is correct; ascending order is
        // the cheap one.
        const CellFormat &at(int row)
        {
            if (row < from || row >= until) {
                f = sheet.FormatOf(column, row, &until);
                from = row;
            }
            return f;
        }
    };

    void cells(const Worksheet &s, const Worksheet::Column &column, lxw_worksheet *ws, lxw_col_t col)
    {
        // Numbers and other cells are walked as two separate ascending sequences, so each gets its
        // own cursor; a shared cursor would be sent back and forth.
        Cursor numbers{s, column, 0, 0, {}};
        for (const auto &[first, run] : column.Numbers) {
            for (std::size_t i = 0; i < run.size(); ++i) {
                // A run that starts at row 7 holds rows 7, 8, 9 and so on.
                const int row = first + static_cast<int>(i);
                lxw_format *x = format(numbers.at(row));
                const auto r = static_cast<lxw_row_t>(row - 1);
                // A value the file cannot hold (not a number, infinite) leaves the cell empty.
                check(std::isfinite(run[i]) ? worksheet_write_number(ws, r, col, run[i], x)
                                            : worksheet_write_blank(ws, r, col, x));
            }
        }
        Cursor others{s, column, 0, 0, {}};
        for (const auto &[row, cell] : column.Others) {
            // A copy, because the date branch may change its number format.
            CellFormat f = others.at(row);
            const auto r = static_cast<lxw_row_t>(row - 1);
            if (cell.Kind == CellKind::Text) {
                check(worksheet_write_string(ws, r, col, cell.Text.toUtf8().constData(), format(f)));
            } else {
                if (f.NumberFormat.isEmpty())
                    f.NumberFormat = kDefaultDateFormat;
                const QDate d = cell.DateTime.date();
                const QTime t = cell.DateTime.time();
                // Milliseconds become the fraction of the seconds: 12 s and 345 ms are written as
                // 12.345.
                lxw_datetime dt{d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second() + t.msec() / 1000.0};
                check(worksheet_write_datetime(ws, r, col, &dt, format(f)));
            }
        }
        // Borders around cells that hold nothing.
        for (const FormatSpan &span : column.Formats) {
            if (!span.Borders)
                continue;
            // With a left or right edge every row of the span needs its border. Top and bottom
            // edges belong only to the first and last row.
            const bool sides = *span.Borders & (EdgeLeft | EdgeRight);
            // Without side edges the loop visits Top, jumps to Bottom, then stops. For Top 3 and
            // Bottom 100 that is rows 3 and 100 only. When Top equals Bottom the step is +1, so
            // the loop ends after one pass.
            for (int row = span.Top; row <= span.Bottom; row = sides || row == span.Bottom ? row + 1 : span.Bottom) {
                // Cells with a value already carry their format from the passes above. An empty
                // cell gets a blank so its border shows, with the row's merged format from
                // FormatOf rather than this span alone, so later spans still count.
                if (s.Value(row, static_cast<int>(col) + 1).Kind == CellKind::Empty)
                    check(worksheet_write_blank(ws, static_cast<lxw_row_t>(row - 1), col, format(s.FormatOf(column, row))));
            }
        }
    }

    // Any library error becomes ESpreadsheetError with the library's text, abandoning the whole
    // write.
    static void check(lxw_error error)
    {
        if (error != LXW_NO_ERROR)
            fail(QString::fromUtf8(lxw_strerror(error)));
    }

    lxw_workbook *m_wb;
    // The pointers stay valid until workbook_close frees the library workbook that owns them.
    std::map<std::tuple<QString, QString, int, uint8_t, int, int>, lxw_format *> m_formats;
};

// --- reading ---------------------------------------------------------------------------------

quint32 le(const QByteArray &b, qsizetype at, int bytes)
{
    // Reads 1..4 bytes as a little-endian number: bytes 01 02 give 0x0201. A read that reaches
    // before the start or past the end fails as a damaged archive, so every offset taken from the
    // archive is checked here.
    if (at < 0 || at + bytes > b.size())
        fail(QStringLiteral("damaged archive"));
    quint32 v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | static_cast<unsigned char>(b[at + i]);
    return v;
}

// The members of a zip archive by name.
std::map<QString, QByteArray> unzip(const QByteArray &zip)
{
    // The end-of-central-directory record is at least 22 bytes long. The search starts there and
    // steps back one byte at a time until its signature is found, which also steps over a trailing
    // archive comment. An archive under 22 bytes starts below 0 and fails.
    qsizetype end = zip.size() - 22;
    while (end >= 0 && le(zip, end, 4) != 0x06054b50)
        --end;
    if (end < 0)
        fail(QStringLiteral("not a zip archive"));
    // Under the zip layout, the entry count is at offset 10 of the end record and the directory's
    // start at offset 16.
    const quint32 count = le(zip, end + 10, 2);
    qsizetype at = le(zip, end + 16, 4);
    std::map<QString, QByteArray> members;
    // The members' packed data add up to at most the archive, and deflate makes at most 1032
    // bytes of one: what is unpacked stays in proportion to the file.
    constexpr qint64 kDeflateRatio = 1032;
    // The sum of packed sizes so far. It may never exceed the archive, so entries that claim
    // overlapping or invented data fail.
    qint64 packedInAll = 0;
    for (quint32 k = 0; k < count; ++k) {
        // Each central directory entry starts with its signature. Method, packed size, unpacked
        // size, name length and the local header's offset sit at fixed offsets within it.
        if (le(zip, at, 4) != 0x02014b50)
            fail(QStringLiteral("damaged archive directory"));
        const quint32 method = le(zip, at + 10, 2);
        const quint32 packed = le(zip, at + 20, 4);
        const quint32 size = le(zip, at + 24, 4);
        const quint32 nameLength = le(zip, at + 28, 2);
        const qsizetype local = le(zip, at + 42, 4);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLength));
        // Steps over the 46 fixed bytes, the name, the extra field and the comment to reach the
        // next entry.
        at += 46 + nameLength + le(zip, at + 30, 2) + le(zip, at + 32, 2);

        if (le(zip, local, 4) != 0x04034b50)
            fail(QStringLiteral("damaged archive member %1").arg(name));
        // The data follows the 30-byte local header and that header's own name and extra field,
        // whose lengths may differ from the directory's.
        const qsizetype data = local + 30 + le(zip, local + 26, 2) + le(zip, local + 28, 2);
        packedInAll += packed;
        // With deflate, a member of 1000 packed bytes may claim at most 1032064 unpacked bytes; a
        // larger claim fails before any memory is taken. The size cap keeps the resize below
        // within what a QByteArray can hold.
        if (data + packed > zip.size() || size > 0x7FFFFFF0u || packedInAll > zip.size() ||
            (method == 8 && size > kDeflateRatio * packed + 64))
            fail(QStringLiteral("damaged archive member %1").arg(name));
        QByteArray out;
        if (method == 0) {
            out = zip.mid(data, packed);
        } else if (method == 8) {
            // The buffer is exactly the declared size, and avail_out keeps inflate within it.
            out.resize(static_cast<qsizetype>(size));
            z_stream z{};
            // Negative window bits select raw deflate data without a zlib header, which is how zip
            // members are stored.
            if (inflateInit2(&z, -MAX_WBITS) != Z_OK)
                fail(QStringLiteral("cannot inflate %1").arg(name));
            z.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(zip.constData() + data));
            z.avail_in = packed;
            z.next_out = reinterpret_cast<Bytef *>(out.data());
            z.avail_out = size;
            // One call with Z_FINISH does the whole member. A stream longer than declared cannot
            // reach its end in the buffer, and a shorter one leaves produced below size; both
            // cases fail.
            const int result = inflate(&z, Z_FINISH);
            const uLong produced = z.total_out;
            // Freed before the check, so a failing member does not keep zlib's state.
            inflateEnd(&z);
            if (result != Z_STREAM_END || produced != size)
                fail(QStringLiteral("damaged archive member %1").arg(name));
        } else {
            // Only method 0 (stored) and method 8 (deflate) are read.
            fail(QStringLiteral("archive member %1 is packed by method %2").arg(name).arg(method));
        }
        // A name seen twice keeps its first member, since map::emplace does not replace.
        members.emplace(name, std::move(out));
    }
    return members;
}

struct Font {
    QString name;
    int color = 0;
};

struct Border {
    uint8_t edges = 0;
    int weight = 0;
    int color = 0;
};

// Indexes into the fonts and borders of the style sheet, and a number format id resolved through
// m_numFmts or the built-in table.
struct Style {
    int numFmt = 0;
    int font = 0;
    int border = 0;
};

// A file keeps column widths with the cell padding of the default font (digits 7 pixels wide,
// 5 pixels of padding); the spreadsheet shows them in characters.
double charactersOf(double fileWidth)
{
    // A file width of 10 is 70 pixels, shown as (70 - 5) / 7 ≈ 9.29 characters. Below 12 pixels
    // there is no room for the padding: a width of 1 is 7 pixels, shown as 7 / 12 ≈ 0.58.
    const double pixels = std::round(fileWidth * 7);
    return pixels >= 12 ? (pixels - 5) / 7 : pixels / 12;
}

int colorIndexOf(const QXmlStreamAttributes &a)
{
    // Only an rgb attribute is read, as hexadecimal. A colour given by theme or by index answers
    // 0, the automatic colour.
    return a.hasAttribute(QLatin1String("rgb")) ? PaletteIndex(a.value(QLatin1String("rgb")).toUInt(nullptr, 16)) : 0;
}

// Reads the parts of one archive into a new Workbook. The style and string tables it fills are
// what sheet() uses for every cell.
class Reader {
public:
    explicit Reader(std::map<QString, QByteArray> members) : m_members(std::move(members)) {}

    std::unique_ptr<Workbook> read(const QString &name)
    {
        // Styles and strings come before the sheets, because each cell looks up m_formats and
        // m_strings.
        styles();
        strings();
        const QHash<QString, QString> targets = relationships();
        auto book = std::make_unique<Workbook>(name, false);
        QXmlStreamReader x(member(QStringLiteral("xl/workbook.xml")));
        Worksheet *last = nullptr;
        int active = 0;
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            // activeTab counts from 0. A missing attribute gives 0, the first sheet.
            if (x.name() == u"workbookView")
                active = x.attributes().value(QLatin1String("activeTab")).toInt();
            if (x.name() != u"sheet")
                continue;
            QString id;
            // Matched by local name, so the relationship id is found whatever namespace prefix it
            // has.
            for (const QXmlStreamAttribute &a : x.attributes())
                if (a.name() == u"id")
                    id = a.value().toString();
            QString target = targets.value(id);
            // Targets are relative to xl/ unless they start at the archive's root:
            // "worksheets/sheet1.xml" becomes "xl/worksheets/sheet1.xml".
            target = target.startsWith(u'/') ? target.mid(1) : QStringLiteral("xl/") + target;
            // The file's first sheet takes over sheet 1 of the new workbook; each later one is
            // added after the one before.
            Worksheet &s = last ? book->AddSheet(nullptr, last) : book->Sheet(1);
            // SetName throws for a name the file cannot hold or one already given, which abandons
            // the read.
            s.SetName(x.attributes().value(QLatin1String("name")).toString());
            sheet(s, member(target));
            last = &s;
        }
        if (!last)
            fail(QStringLiteral("no worksheet"));
        // activeTab 5 in a book of 3 sheets makes sheet 3 active.
        book->setActive(book->Sheet(std::clamp(active + 1, 1, book->SheetCount())));
        return book;
    }

private:
    // A missing required part fails with its name.
    const QByteArray &member(const QString &name) const
    {
        const auto it = m_members.find(name);
        if (it == m_members.end())
            fail(QStringLiteral("no part %1").arg(name));
        return it->second;
    }

    QHash<QString, QString> relationships() const
    {
        QHash<QString, QString> targets;
        QXmlStreamReader x(member(QStringLiteral("xl/_rels/workbook.xml.rels")));
        // Maps relationship Id to Target; for an Id given twice, QHash::insert keeps the last.
        while (!x.atEnd())
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"Relationship")
                targets.insert(x.attributes().value(QLatin1String("Id")).toString(), x.attributes().value(QLatin1String("Target")).toString());
        return targets;
    }

    // The text of each si element is all of its t elements joined, for rich text with several
    // runs, leaving out those inside rPh phonetic runs. Its position in m_strings is its
    // shared-string index. Without the part the list stays empty, and any cell of type "s" then
    // fails.
    void strings()
    {
        const auto it = m_members.find(QStringLiteral("xl/sharedStrings.xml"));
        if (it == m_members.end())
            return;
        QXmlStreamReader x(it->second);
        QString text;
        bool phonetic = false;
        while (!x.atEnd()) {
            const auto token = x.readNext();
            if (token == QXmlStreamReader::StartElement && x.name() == u"si")
                text.clear();
            else if (token == QXmlStreamReader::StartElement && x.name() == u"rPh")
                phonetic = true;
            else if (token == QXmlStreamReader::EndElement && x.name() == u"rPh")
                phonetic = false;
            else if (token == QXmlStreamReader::StartElement && x.name() == u"t" && !phonetic)
                text += x.readElementText();
            else if (token == QXmlStreamReader::EndElement && x.name() == u"si")
                m_strings << text;
        }
    }

    // Elements at depth 2 are the children of the style sheet's root and name the section being
    // read. A border's edges are gathered in `border` and stored on its end tag. When parsing is
    // done, each cellXfs entry becomes one CellFormat, so m_formats is indexed like the cell style
    // attribute "s".
    void styles()
    {
        const auto it = m_members.find(QStringLiteral("xl/styles.xml"));
        if (it == m_members.end())
            return;
        QXmlStreamReader x(it->second);
        QString section;  // the child of the style sheet being read
        int depth = 0;
        Border border;
        while (!x.atEnd()) {
            const auto token = x.readNext();
            const auto n = x.name();
            const QXmlStreamAttributes a = x.attributes();
            if (token == QXmlStreamReader::EndElement) {
                // Lowered on every end tag, so the next element at depth 2 starts a new section.
                --depth;
                if (section == u"borders" && n == u"border")
                    m_borders.push_back(border);
                continue;
            }
            if (token != QXmlStreamReader::StartElement)
                continue;
            if (++depth == 2)
                section = n.toString();
            else if (section == u"numFmts" && n == u"numFmt")
                m_numFmts.insert(a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("formatCode")).toString());
            else if (section == u"fonts" && n == u"font")
                m_fonts.push_back({});
            else if (section == u"fonts" && n == u"name" && !m_fonts.empty())
                m_fonts.back().name = a.value(QLatin1String("val")).toString();
            else if (section == u"fonts" && n == u"color" && !m_fonts.empty())
                m_fonts.back().color = colorIndexOf(a);
            else if (section == u"borders" && n == u"border")
                border = {};
            else if (section == u"borders" && (n == u"left" || n == u"right" || n == u"top" || n == u"bottom") &&
                     a.hasAttribute(QLatin1String("style")) && a.value(QLatin1String("style")) != u"none") {
                // Each styled edge adds its bit; the weight of the last such edge holds for the
                // whole border.
                border.edges |= n == u"left" ? EdgeLeft : n == u"right" ? EdgeRight : n == u"top" ? EdgeTop : EdgeBottom;
                const auto style = a.value(QLatin1String("style"));
                border.weight = style == u"thick" ? xlThick : style == u"medium" ? xlMedium : xlThin;
            } else if (section == u"borders" && n == u"color")
                border.color = colorIndexOf(a);
            else if (section == u"cellXfs" && n == u"xf")
                m_styles.push_back(Style{a.value(QLatin1String("numFmtId")).toInt(), a.value(QLatin1String("fontId")).toInt(),
                                         a.value(QLatin1String("borderId")).toInt()});
        }
        for (const Style &s : m_styles)
            m_formats.push_back(formatOf(s));
    }

    CellFormat formatOf(const Style &s) const
    {
        CellFormat f;
        f.NumberFormat = m_numFmts.contains(s.numFmt) ? m_numFmts.value(s.numFmt) : builtinNumberFormat(s.numFmt);
        // Font 0 is the default and is skipped. A font with font 0's name leaves FontName empty,
        // so it counts as the default font, but its colour is still taken.
        if (s.font > 0 && static_cast<std::size_t>(s.font) < m_fonts.size()) {
            const Font &font = m_fonts[static_cast<std::size_t>(s.font)];
            if (font.name != m_fonts.front().name)
                f.FontName = font.name;
            f.FontColorIndex = font.color;
        }
        // Border 0 is no border.
        if (s.border > 0 && static_cast<std::size_t>(s.border) < m_borders.size()) {
            const Border &b = m_borders[static_cast<std::size_t>(s.border)];
            f.Borders = b.edges;
            // Weight and colour are kept only with edges, so a border without edges equals the
            // default format.
            f.BorderWeight = b.edges ? b.weight : 0;
            f.BorderColorIndex = b.edges ? b.color : 0;
        }
        return f;
    }

    // Style 0 and styles the file does not have are the default format.
    CellFormat formatOf(int style) const
    {
        // For instance, style 0 or a style index beyond m_formats gives CellFormat{}.
        return style > 0 && static_cast<std::size_t>(style) < m_formats.size() ? m_formats[static_cast<std::size_t>(style)]
                                                                                 : CellFormat{};
    }

    // Every field is set, so the span overrides whatever earlier spans gave these rows.
    static FormatSpan spanOf(const CellFormat &f, int top, int bottom)
    {
        FormatSpan span = FormatSpan::Rows(top, bottom);
        span.NumberFormat = f.NumberFormat;
        span.FontName = f.FontName;
        span.FontColorIndex = f.FontColorIndex;
        span.Borders = f.Borders;
        span.BorderWeight = f.BorderWeight;
        span.BorderColorIndex = f.BorderColorIndex;
        return span;
    }

    // Cells are gathered per column in pending and written as runs and spans when a column's
    // sequence breaks or the sheet ends.
    void sheet(Worksheet &s, const QByteArray &xml)
    {
        // Consecutive numbers of a column become one run, consecutive cells of one style one span.
        struct Pending {
            int first = 0;
            std::vector<double> numbers;
            int styleTop = 0;
            int styleBottom = -1;
            int style = -1;
        };
        std::map<int, Pending> pending;
        auto flushNumbers = [&s](int column, Pending &p) {
            s.writeNumbers(column, p.first, p.numbers);
            p.numbers.clear();
        };
        // A style of -1 means nothing is pending. Style 0 also makes a span, of the default
        // format, so a cell's own style replaces its column's.
        auto flushStyle = [&](int column, Pending &p) {
            if (p.style >= 0)
                s.addFormat(column, spanOf(formatOf(p.style), p.styleTop, p.styleBottom));
            p.style = -1;
        };

        QXmlStreamReader x(xml);
        int lastColumn = 0;  // of the column ranges read
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement)
                continue;
            const QXmlStreamAttributes a = x.attributes();
            if (x.name() == u"col") {
                // Ranges of columns in ascending order, none overlapping: a sheet's ranges add up
                // to at most its 16384 columns.
                const QString min = a.value(QLatin1String("min")).toString();
                const QString max = a.value(QLatin1String("max")).toString();
                const int first = min.toInt();
                const int last = max.toInt();
                // Ranges must ascend without overlap: after a range ending at 2, min 3 max 5 is
                // taken, and a following min 5 fails.
                if (first <= lastColumn || last < first || last > MaxColumns)
                    fail(QStringLiteral("column range \"%1\" to \"%2\" is not within %3 to %4")
                             .arg(min, max)
                             .arg(lastColumn + 1)
                             .arg(MaxColumns));
                lastColumn = last;
                const int style = a.value(QLatin1String("style")).toInt();
                // The checks above bound this loop to 16384 passes for the whole sheet.
                for (int c = first; c <= last; ++c) {
                    if (a.value(QLatin1String("customWidth")) == u"1")
                        s.setWidth(c, charactersOf(a.value(QLatin1String("width")).toDouble()));
                    if (style > 0)
                        s.addFormat(c, spanOf(formatOf(style), 1, MaxRows));
                }
                continue;
            }
            if (x.name() != u"c")
                continue;
            int row = 0, column = 0;
            // A cell without an address, or with one outside the sheet, throws here.
            ParseAddress(a.value(QLatin1String("r")).toString(), row, column);
            const int style = a.value(QLatin1String("s")).toInt();
            const QString type = a.value(QLatin1String("t")).toString();
            QString value;
            bool inlineText = false;
            // Only v and inline is are read; a formula's f is skipped, so a formula cell keeps
            // just its stored value.
            while (x.readNextStartElement()) {
                if (x.name() == u"v") {
                    value = x.readElementText();
                } else if (x.name() == u"is") {
                    inlineText = true;
                    while (x.readNextStartElement())
                        value += x.name() == u"t" ? x.readElementText() : (x.skipCurrentElement(), QString());
                } else {
                    x.skipCurrentElement();
                }
            }

            Pending &p = pending[column];
            const bool edgesAcross = formatOf(style).Borders & (EdgeTop | EdgeBottom);
            // Cells A1..A3 of style 4 make one span. A5 of style 4 starts a new one, since row 5
            // does not follow row 3.
            if (style != p.style || row != p.styleBottom + 1 || edgesAcross) {
                flushStyle(column, p);
                p.style = style;
                p.styleTop = row;
            }
            p.styleBottom = row;
            // Top and bottom edges apply only to a span's first and last row, so a cell with
            // either edge gets a span of its own; merging would lose the edges of the rows inside.
            if (edgesAcross)
                flushStyle(column, p);

            // A run first=2 holding 3 numbers covers rows 2..4. A number at row 5 extends it;
            // text, an empty value or a gap flushes it first.
            if (!p.numbers.empty() && (type == u"s" || type == u"str" || inlineText || value.isEmpty() ||
                                       row != p.first + static_cast<int>(p.numbers.size())))
                flushNumbers(column, p);
            Cell cell;
            if (type == u"s") {
                const int index = value.toInt();
                if (index < 0 || index >= m_strings.size())
                    fail(QStringLiteral("cell %1 names no string").arg(a.value(QLatin1String("r")).toString()));
                cell.Kind = CellKind::Text;
                cell.Text = m_strings[index];
            } else if (type == u"str" || type == u"e" || inlineText) {
                cell.Kind = CellKind::Text;
                cell.Text = value;
            } else if (!value.isEmpty()) {
                if (p.numbers.empty())
                    p.first = row;
                p.numbers.push_back(value.toDouble());
                // Numbers skip writeCell; they reach the sheet when their run is flushed.
                continue;
            }
            s.writeCell(row, column, cell);
        }
        // A malformed XML part fails only after what was read before the error has been stored in
        // the sheet.
        if (x.hasError())
            fail(x.errorString());
        // Ends each column's last run and span.
        for (auto &[column, p] : pending) {
            if (!p.numbers.empty())
                flushNumbers(column, p);
            flushStyle(column, p);
        }
    }

    std::map<QString, QByteArray> m_members;
    QStringList m_strings;
    QHash<int, QString> m_numFmts;
    std::vector<Font> m_fonts;
    std::vector<Border> m_borders;
    std::vector<Style> m_styles;
    std::vector<CellFormat> m_formats;  // by style index
};

// A file of the memory alone, which a library that writes to a name can open by one.
class MemoryFile {
public:
    // An anonymous file in memory; if it cannot be made, m_fd is -1 and isValid is false.
    MemoryFile() : m_fd(::memfd_create("workbook", MFD_CLOEXEC)) {}
    ~MemoryFile()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    MemoryFile(const MemoryFile &) = delete;
    MemoryFile &operator=(const MemoryFile &) = delete;

    bool isValid() const { return m_fd >= 0; }
    // The /proc path of the descriptor lets a library that opens files by name write into this
    // memory file.
    QByteArray name() const { return "/proc/self/fd/" + QByteArray::number(m_fd); }
    // What it holds; false with errno set when it cannot be read.
    bool read(QByteArray &bytes) const
    {
        // Reads from offset 0 with pread, whatever the descriptor's position. A read cut by a
        // signal is retried, and a read that ends before the size fstat gave answers false.
        struct stat st {};
        if (::fstat(m_fd, &st) != 0)
            return false;
        bytes.resize(static_cast<qsizetype>(st.st_size));
        for (qsizetype got = 0; got < bytes.size();) {
            const ssize_t n = ::pread(m_fd, bytes.data() + got, static_cast<size_t>(bytes.size() - got), got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            got += n;
        }
        return true;
    }

private:
    int m_fd;
};

// The library writes each part of the archive into a scratch file of its own and never asks
// whether the system took it all: a part the system cut (a full scratch folder, a file-size limit)
// goes into the archive cut. True when a part does not end with its root element's end.
bool aPartIsCut(const QByteArray &archive)
{
    // For each part, the root is the first '<' followed by a letter, which skips "<?xml" and
    // comments. Its name runs up to a space, '>' or '/'. "<?xml?><worksheet a='1'>...</worksheet>"
    // must end with "</worksheet>". A part with no element at all counts as cut.
    for (const auto &member : unzip(archive)) {
        const QByteArray text = member.second.trimmed();
        qsizetype root = text.indexOf('<');
        while (root >= 0 && root + 1 < text.size() && !std::isalpha(static_cast<unsigned char>(text[root + 1])))
            root = text.indexOf('<', root + 1);
        if (root < 0 || root + 1 >= text.size())
            return true;
        qsizetype end = root + 1;
        while (end < text.size() && !std::isspace(static_cast<unsigned char>(text[end])) && text[end] != '>' &&
               text[end] != '/')
            ++end;
        const QByteArray closing = "</" + text.mid(root + 1, end - root - 1) + '>';
        // A root closed by "/>" with no '<' after it ends with no closing tag of its own.
        const bool empty = text.endsWith("/>") && text.indexOf('<', root + 1) < 0;
        if (!empty && !text.endsWith(closing))
            return true;
    }
    return false;
}

} // namespace

void WriteXlsxFile(const Workbook &book, const QString &path, ExistingFile existing)
{
    // With Keep, an existing path is refused before any work is done.
    if (existing == ExistingFile::Keep && QFileInfo::exists(path))
        fail(QStringLiteral("%1 is there already and is not overwritten").arg(path));
    // The library writes its archive into the memory; the bytes then take the road of every whole
    // file, so that a disk that refuses them leaves the old file whole.
    const MemoryFile archive;
    if (!archive.isValid())
        fail(QStringLiteral("Cannot write %1: %2").arg(path, SystemErrorText(errno)));
    // Its scratch files in the system's folder for them, which a failure names.
    const QByteArray scratch = QFile::encodeName(QDir::tempPath());
    // Only the scratch folder is set. scratch is declared before wb, so it lives until after
    // workbook_close.
    lxw_workbook_options options{};
    options.tmpdir = const_cast<char *>(scratch.constData());
    lxw_workbook *wb = workbook_new_opt(archive.name().constData(), &options);
    if (!wb)
        fail(QStringLiteral("Cannot write %1: %2").arg(path, SystemErrorText(errno)));
    try {
        Writer writer(wb);
        // Sheets are written in the workbook's order, and the active one is marked as active in
        // the file.
        for (int i = 1; i <= book.SheetCount(); ++i) {
            const Worksheet &s = book.Sheet(i);
            // The library answers null for a sheet name it refuses.
            lxw_worksheet *ws = workbook_add_worksheet(wb, s.Name().toUtf8().constData());
            if (!ws)
                fail(QStringLiteral("\"%1\" cannot name a sheet").arg(s.Name()));
            writer.sheet(s, ws);
            if (&s == &book.ActiveSheet())
                worksheet_activate(ws);
        }
    } catch (...) {
        // Closing releases the library workbook; what it writes into the memory file is thrown
        // away with it.
        workbook_close(wb);
        throw;
    }
    // Cleared so that a nonzero errno after the close comes from the close's own system calls.
    errno = 0;
    const lxw_error closed = workbook_close(wb);
    // The library's own text does not say why the system refused its file.
    if (closed != LXW_NO_ERROR)
        fail(QStringLiteral("Cannot write %1: %2").arg(
            path, errno != 0 ? SystemErrorText(errno) : QString::fromUtf8(lxw_strerror(closed))));
    QByteArray bytes;
    if (!archive.read(bytes))
        fail(QStringLiteral("Cannot write %1: %2").arg(path, SystemErrorText(errno)));
    bool cut = false;
    // A damaged archive from the library is reported as a failure to write this path.
    try {
        cut = aPartIsCut(bytes);
    } catch (const ESpreadsheetError &e) {
        fail(QStringLiteral("Cannot write %1: %2").arg(path, e.message()));
    }
    if (cut)
        fail(QStringLiteral("Cannot write %1: the system cut its scratch file in %2 short (no space left on the "
                            "device, or a file larger than the system allows)")
                 .arg(path, QDir::tempPath()));
    try {
        // EInOutError is turned into ESpreadsheetError, so callers of this file catch one kind of
        // error.
        WriteWholeFile(path, bytes);
    } catch (const EInOutError &e) {
        fail(e.message());
    }
}

// Reads the whole file into memory. Any ESpreadsheetError from unzipping or parsing is reported
// with the path in front.
std::unique_ptr<Workbook> ReadXlsxFile(const QString &path, const QString &name)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot open %1: %2").arg(path, file.errorString()));
    try {
        return Reader(unzip(file.readAll())).read(name);
    } catch (const ESpreadsheetError &e) {
        fail(QStringLiteral("%1 is not a readable workbook: %2").arg(path, e.message()));
    }
}

} // namespace platform::xl
