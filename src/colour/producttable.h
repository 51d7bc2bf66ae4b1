#pragma once
// The reference product colour table (".pct"): one product a line, at least 19 numbers (L*, a*,
// b* and sixteen zeros), the marker "X" and the ProductID to the end of the line. Lines of 40
// characters or fewer are no products. The line layouts, the reader and the walk of an add over
// the lines, without a window.
#include "state/kit/typedvalue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <vector>

namespace colour {

inline constexpr int ProductLineNumbers = 19;
inline constexpr int ShortestProductLine = 41;

struct ProductLine {
    bool marker = false;   // an "X" or "x" ends the numbers
    QString productId;     // the text after the first marker; "None" without one
    std::array<float, ProductLineNumbers> values{};
    bool faulty = false;   // fewer than 19 numbers, or one that does not convert or is not finite
};

// One line of more than 40 characters.
ProductLine ReadProductLine(const QString &line);

// A typed number the table's reader takes back as it was typed: finite in a float, its parts
// within the reader's integers. "1E50" or "3000000000" are numbers, but not of the table.
bool FitsProductLine(const QString &number);

// A reference L*, a* or b* as the chart page's edits keep it (their texts) and the table window's
// cells show it: any number.
kit::FieldRule ReferenceNumberRule();

// The line the table window's OK writes: the three cell texts, then sixteen "0.0", each followed
// by 5 blanks, then "X" + ProductID.
QString OkLayoutLine(const QString &L, const QString &a, const QString &b, const QString &productId);
// The line the add actions write: the three edit texts each followed by 5 blanks, sixteen zeros
// with 2 decimals each followed by 3 blanks, then "X" + ProductID.
QString AddLayoutLine(const QString &L, const QString &a, const QString &b, const QString &productId);

// A table file's bytes cut into lines, each with its own line end ("\r\n", "\n" or none at the
// end), so that a line is replaced with every other byte kept.
class TableBytes {
public:
    explicit TableBytes(const QByteArray &bytes);
    qsizetype lineCount() const { return static_cast<qsizetype>(m_lines.size()); }
    QString line(qsizetype index) const;  // without its line end, decoded from Windows-1252
    // The file with line index's text replaced, its line end kept.
    QByteArray replaced(qsizetype index, const QString &text) const;
    // The file with text appended as a line ended by CR LF; a last line without an end gets one.
    QByteArray appended(const QString &text) const;

private:
    struct Span {
        qsizetype start = 0;
        qsizetype length = 0;  // without the line end
    };
    QByteArray m_bytes;
    std::vector<Span> m_lines;
};

// Where an add of productId ends on the table's lines.
struct AddWalk {
    enum Kind { Append, Match, MissingMarker, FaultyLine };
    Kind kind = Append;
    qsizetype index = -1;  // the line (from 0) that ended the walk
    std::array<float, 3> stored{};  // Match: the line's L*, a*, b*
};
AddWalk WalkForAdd(const TableBytes &table, const QString &productId);

// One row of the table window as OK writes it back: a line that could not be read goes back as
// it was read; a row without ProductID is dropped.
struct TableRow {
    QString productId, L, a, b;
    QString faultyLine;  // set when the row's line could not be read
    bool faulty = false;
};
QStringList OkTableLines(const std::vector<TableRow> &rows);

// "cootable.ini" in the program folder names the table in use. Read: ProductTableFile becomes
// the table it names when that exists, else the program folder's "empty.pct", which is made
// empty when it does not exist (an existing one keeps its products), and the file is written
// again naming it. A damaged file (cut short) is kept aside and told (core::LoadSettingsFile).
void LoadColorTableSetting();
void SaveColorTableSetting();
// The table "empty.pct" of the program folder.
QString DefaultProductTable();

} // namespace colour
