/*
 * Tests cell texts against the find dialog's text and walks a grid for the first match. Without
 * expressions it is a plain substring or whole-text comparison. With them the text is split on '^'
 * into alternatives and each alternative on '&' into conditions. conditionMatches strips '!'
 * prefixes, handles '>' and '<' comparisons, and hands wildcard patterns to patternMatches, which
 * builds a fresh regular expression for every cell tested.
 */
#include "colour/gridfind.h"

#include "platform/grid.h"

#include <QRegularExpression>

namespace colour {

namespace {

bool patternMatches(const QString &pattern, const QString &cell, const FindOptions &options)
{
    QString re;
    // Every character but '*' and '?' is escaped, so regex metacharacters match literally: "a.b*"
    // becomes "a\.b.*".
    for (const QChar c : pattern) {
        if (c == u'*')
            re += QStringLiteral(".*");
        else if (c == u'?')
            re += u'.';
        else
            re += QRegularExpression::escape(QString(c));
    }
    // Unanchored, "ab" is found in "xaby"; \A and \z make the pattern cover the whole text.
    if (options.wholeCell)
        re = QStringLiteral("\\A(?:") + re + QStringLiteral(")\\z");
    // This lets '*' and '?' also match line breaks inside a cell.
    QRegularExpression::PatternOptions flags = QRegularExpression::DotMatchesEverythingOption;
    if (!options.caseSensitive)
        flags |= QRegularExpression::CaseInsensitiveOption;
    return QRegularExpression(re, flags).match(cell).hasMatch();
}

bool conditionMatches(QString condition, const QString &cell, const FindOptions &options)
{
    bool negated = false;
    // Each '!' toggles, so "!!x" means the same as "x".
    while (condition.startsWith(u'!')) {
        negated = !negated;
        condition.remove(0, 1);
    }
    const Qt::CaseSensitivity cs = options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    bool hit;
    // After '>' or '<' the rest is compared as plain text, with no wildcards: ">m" matches "n" but
    // not "m" or "a".
    if (condition.startsWith(u'>'))
        hit = QString::compare(cell, condition.mid(1), cs) > 0;
    else if (condition.startsWith(u'<'))
        hit = QString::compare(cell, condition.mid(1), cs) < 0;
    else
        hit = patternMatches(condition, cell, options);
    return hit != negated;
}

} // namespace

bool CellMatches(const QString &text, const QString &cell, const FindOptions &options)
{
    if (!options.expressions) {
        const Qt::CaseSensitivity cs = options.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
        return options.wholeCell ? QString::compare(cell, text, cs) == 0 : cell.contains(text, cs);
    }
    // Splitting on '^' first makes '&' bind tighter: "a&b^c" is (a and b) or c. An empty text
    // gives one empty pattern, which matches any cell, or only an empty one with whole cell set.
    for (const QString &alternative : text.split(u'^')) {
        bool all = true;
        for (const QString &condition : alternative.split(u'&'))
            all = all && conditionMatches(condition, cell, options);
        if (all)
            return true;
    }
    return false;
}

bool FindInGrid(const platform::Grid &grid, const QString &text, const FindOptions &options, int &col, int &row)
{
    // Columns outer, rows inner: each column is searched top to bottom before moving right.
    for (int c = grid.fixedCols(); c < grid.colCount(); ++c)
        for (int r = grid.fixedRows(); r < grid.rowCount(); ++r)
            if (CellMatches(text, grid.cell(c, r), options)) {
                col = c;
                row = r;
                return true;
            }
    return false;
}

} // namespace colour
