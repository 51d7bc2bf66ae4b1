#pragma once
// The text search of the product table's grid, with the options of the find dialog. With
// expressions, the text is conditions joined by "&" (and) and "^" (or, weaker than "&"); a
// condition is a pattern ("*" any run of characters, "?" one character), or ">" / "<" and a text
// the cell must be alphabetically larger or less than; a leading "!" negates it.
#include <QString>

namespace platform {
class Grid;
}

namespace colour {

struct FindOptions {
    bool caseSensitive = false;
    bool wholeCell = false;  // the text or pattern covers the whole cell, not a part of it
    bool expressions = false;
};

bool CellMatches(const QString &text, const QString &cell, const FindOptions &options);

// The first matching cell outside the fixed rows and columns, down each column from the left;
// false when there is none (col and row are then left alone).
bool FindInGrid(const platform::Grid &grid, const QString &text, const FindOptions &options, int &col, int &row);

} // namespace colour
