#pragma once
// Printing the time-series charts: one print job per chart, each a landscape page with the
// program's name and the date above the chart. For the print the charts take colours for white
// paper, and get their screen colours back afterwards (also after Cancel or a failure). A page
// that fails is left out and the following pages still print; the pages not printed are named
// in one error once the others are done.
#include <QString>
#include <array>
#include <vector>

class QPrinter;

namespace platform {
class Chart;
}

namespace history {

using TimeSeriesCharts = std::array<platform::Chart *, 8>;

void SetTimeSeriesPrintColors(const TimeSeriesCharts &charts);
void RestoreTimeSeriesScreenColors(const TimeSeriesCharts &charts);

// Prints charts 1 .. count on the pages the print dialog gives (pages 1 .. count offered; a file
// to print to offered in the data folder). A printer that writes to a file (the one it had or the
// one the dialog chose) has each job made in memory and written whole through the file road into
// a file of its own beside it, "<name>-<page>.<suffix>"; the files of an earlier print to that
// name are all replaced, after a question whose No prints nothing: those the new pages do not
// write over are deleted once every new page is whole, and stay when one is not. Throws
// std::runtime_error naming the pages not printed, platform::EInOutError when the disk refused a
// page's file (naming the file and the system's cause, that file then as it was).
void PrintTimeSeriesCharts(const TimeSeriesCharts &charts, int count, QPrinter &printer);

// The error of the pages not printed ("Page 2 could not be printed.").
QString PagesNotPrintedText(const std::vector<int> &pages);

} // namespace history
