/*
 * Reads and writes the reference product table without a window. It parses one product line and
 * builds the two layouts that lines are written in. TableBytes keeps a table file's bytes so one
 * line can be replaced, or one appended, with the rest left as it was. WalkForAdd goes over
 * TableBytes' lines to decide where an add lands, and OkTableLines rebuilds the lines from the
 * window's rows. "cootable.ini" names the table in use; it is read into and written from
 * core::global.ProductTableFile.
 */
#include "colour/producttable.h"

#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"

#include <algorithm>
#include <cmath>
#include <optional>

namespace colour {

ProductLine ReadProductLine(const QString &line)
{
    ProductLine p;
    qsizetype cut = line.indexOf(u'X');
    const qsizetype lower = line.indexOf(u'x');
    // The earlier of the first 'X' and the first 'x' is the marker: in "1 2 3 x A X B" the
    // ProductID is " A X B".
    if (cut < 0 || (lower >= 0 && lower < cut))
        cut = lower;
    p.marker = cut >= 0;
    p.productId = p.marker ? line.mid(cut + 1) : QStringLiteral("None");
    try {
        // ParseFloatList itself sets faulty when it finds fewer than 19 numbers.
        kit::ParseFloatList(ProductLineNumbers, p.marker ? line.left(cut) : line, p.values.data(), p.faulty);
    } catch (const platform::EConvertError &) {
        p.values.fill(0);
        p.faulty = true;
    }
    // A number beyond a float ("1E50") or none at all ("0E+20000") can be neither shown nor
    // written back: the line is refused like one that does not convert.
    if (!std::all_of(p.values.begin(), p.values.end(), [](float v) { return std::isfinite(v); })) {
        p.values.fill(0);
        p.faulty = true;
    }
    return p;
}

kit::FieldRule ReferenceNumberRule()
{
    return kit::FieldRule::Double();
}

bool FitsProductLine(const QString &number)
{
    float value = 0;
    bool missing = false;
    try {
        kit::ParseFloatList(1, number, &value, missing);
    } catch (const platform::EConvertError &) {
        return false;
    }
    // A missing number, or one not finite as a float, is refused, so a typed value passes only
    // when ReadProductLine would read it back.
    return !missing && std::isfinite(value);
}

QString OkLayoutLine(const QString &L, const QString &a, const QString &b, const QString &productId)
{
    const QString gap(5, u' ');
    QString line = L + gap + a + gap + b + gap;
    // Sixteen fillers, one for each of values 3 to 18.
    for (int i = 3; i < ProductLineNumbers; ++i)
        line += QStringLiteral("0.0") + gap;
    return line + u'X' + productId;
}

QString AddLayoutLine(const QString &L, const QString &a, const QString &b, const QString &productId)
{
    const QString gap(5, u' ');
    QString line = L + gap + a + gap + b + gap;
    // Unlike OK's "0.0", the add layout's zero has 2 decimals and is followed by 3 blanks instead
    // of 5.
    const QString zero = kit::FixedText(0, 2) + QString(3, u' ');
    for (int i = 3; i < ProductLineNumbers; ++i)
        line += zero;
    return line + u'X' + productId;
}

TableBytes::TableBytes(const QByteArray &bytes) : m_bytes(bytes)
{
    qsizetype start = 0;
    while (start < m_bytes.size()) {
        const qsizetype lf = m_bytes.indexOf('\n', start);
        const qsizetype end = lf < 0 ? m_bytes.size() : lf;
        // A CR is dropped only before an LF: "a\r\nb\r" gives the lines "a" and "b\r".
        const qsizetype length = end > start && m_bytes[end - 1] == '\r' && lf >= 0 ? end - 1 - start : end - start;
        m_lines.push_back({start, length});
        // A final LF ends the loop without adding an empty last line, and empty bytes give no
        // lines at all.
        start = lf < 0 ? m_bytes.size() : lf + 1;
    }
}

QString TableBytes::line(qsizetype index) const
{
    // index must lie in 0 .. lineCount() - 1.
    const Span &s = m_lines[static_cast<std::size_t>(index)];
    return platform::FromWindows1252(m_bytes.mid(s.start, s.length));
}

QByteArray TableBytes::replaced(qsizetype index, const QString &text) const
{
    const Span &s = m_lines[static_cast<std::size_t>(index)];
    QByteArray out = m_bytes;
    // Only the line's text bytes are replaced, so its line end and every other line stay byte for
    // byte.
    out.replace(s.start, s.length, platform::ToWindows1252(text));
    return out;
}

QByteArray TableBytes::appended(const QString &text) const
{
    QByteArray out = m_bytes;
    // A last line without a line end gets CR LF first, so the new text starts a line of its own.
    if (!out.isEmpty() && !out.endsWith('\n'))
        out += "\r\n";
    return out + platform::ToWindows1252(text) + "\r\n";
}

AddWalk WalkForAdd(const TableBytes &table, const QString &productId)
{
    AddWalk walk;
    for (qsizetype i = 0; i < table.lineCount(); ++i) {
        const QString line = table.line(i);
        // Lines of 40 characters or fewer, blank ones included, are passed over and never end the
        // walk.
        if (line.size() < ShortestProductLine)
            continue;
        walk.index = i;
        const ProductLine p = ReadProductLine(line);
        if (!p.marker) {
            walk.kind = AddWalk::MissingMarker;
            return walk;
        }
        // The ID is compared before the faulty check. A faulty line with the same ProductID still
        // ends as a Match, with whatever values the reader kept (zeros after a conversion
        // failure).
        if (p.productId == productId) {
            walk.kind = AddWalk::Match;
            walk.stored = {p.values[0], p.values[1], p.values[2]};
            return walk;
        }
        // The first faulty line of another product stops the walk, so nothing is appended past it.
        if (p.faulty) {
            walk.kind = AddWalk::FaultyLine;
            return walk;
        }
    }
    walk.kind = AddWalk::Append;
    walk.index = -1;
    return walk;
}

QStringList OkTableLines(const std::vector<TableRow> &rows)
{
    QStringList lines;
    for (const TableRow &row : rows) {
        // A faulty row goes back as it was read, even without a ProductID.
        if (row.faulty)
            lines << row.faultyLine;
        else if (!row.productId.isEmpty())
            lines << OkLayoutLine(row.L, row.a, row.b, row.productId);
    }
    return lines;
}

QString DefaultProductTable()
{
    return kit::JoinPath(core::global.ProgramDir, QStringLiteral("empty.pct"));
}

namespace {

const QString kCooTableIni = QStringLiteral("cootable.ini");

} // namespace

void LoadColorTableSetting()
{
    core::Global &g = core::global;
    // An existing "empty.pct" is kept with its products; only a missing one is created empty.
    const auto useDefault = [&g] {
        g.ProductTableFile = DefaultProductTable();
        if (!kit::FileExists(g.ProductTableFile))
            kit::WriteFileBytes(g.ProductTableFile, {});
    };
    // A damaged file is kept aside and taken as a missing one.
    std::optional<QString> named;
    // The reader reads the name at once, but the file lookup runs only when the returned closure
    // is applied, and that is what sets named.
    core::LoadSettingsFile(
        kCooTableIni,
        [&named](const QString &path) {
            kit::SettingsReader r(path);
            return [&named, name = r.readText()] { named = kit::FindFile(name); };
        },
        useDefault, SaveColorTableSetting, core::DamagedSettings::Replace);
    // named stays unset unless the file was read and applied. That case is left to the useDefault
    // and SaveColorTableSetting callbacks handed to LoadSettingsFile.
    if (!named)
        return;
    // A table that is gone gives way to the default, which the file then names.
    if (!named->isEmpty()) {
        g.ProductTableFile = *named;
        return;
    }
    useDefault();
    SaveColorTableSetting();
}

void SaveColorTableSetting()
{
    kit::WriteTextLines(core::SettingsPath(kCooTableIni), {core::global.ProductTableFile});
}

} // namespace colour
