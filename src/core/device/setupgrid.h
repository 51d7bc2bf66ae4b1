#pragma once
// What the set-up dialogs with one grid row per channel share: the grid's colours, the height of
// a grid of n rows, and the reading of a typed integer.
#include <QBrush>
#include <QColor>
#include <QString>
#include <optional>

namespace platform {
class Grid;
}

namespace core {

// Title row sky blue; in the channel column, row r (1..8) is written in the colour of channel
// r - 1's line on the main chart.
void SetupGridCellColor(int row, int col, int channelCol, QBrush &brush, QColor &textColor);

// Height of a set-up grid of `rows` rows (title row included), rows 21 pixels high.
int SetupGridHeight(int rows);

// Empties the channel rows: only the title row stays, then the grid has `rows` rows.
void ResetGridRows(platform::Grid &grid, int rows);

// A cell's text as an integer (the run-time's StrToInt); nothing when it is none.
std::optional<int> CellInteger(const QString &text);

// The state of a cell's check box; a cell without one (or outside the grid) reads unchecked.
bool CellChecked(const platform::Grid &grid, int col, int row);

} // namespace core
