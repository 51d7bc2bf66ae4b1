#pragma once
// The one-line descriptions of a time series' functions, one per chart column: shown in the
// chart titles and text lines and given to the spreadsheet log as the functions' names.
#include <QString>
#include <array>
#include <cstdint>

namespace history {

// Every description starts with five blanks; kind 0: the history functions.
std::array<QString, 8> DescribeTimeSeriesFunctions(uint8_t kind);
// The text after the five blanks for history function f (0 .. 7).
QString DescribeHistoryFunction(int f);

} // namespace history
