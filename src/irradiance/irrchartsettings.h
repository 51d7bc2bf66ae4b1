#pragma once
// "irrchart.ini", the settings of the irradiance chart page: 42 lines, one value each. Line 1 is
// a channel index, lines 2, 3 and 25 item indices of radio groups, line 11 the results file's
// full path, every other line a flag ("1" or "0"). Also the results text file's header.
#include <QString>
#include <array>
#include <functional>

namespace irradiance {

constexpr int IrrChartSettingsLines = 42;
constexpr int IrrChartChannelLine = 1;
constexpr int IrrChartResultsFileLine = 11;

// The value of each line in a new file, by line number (index 0 unused); lines 1 and 11 depend
// on the channels and the data folder and hold 0 here.
extern const std::array<int, IrrChartSettingsLines + 1> IrrChartDefaults;

// Reads "irrchart.ini" whole, then hands each line on: take(line, number, text) with line counted
// from 1, the results file line's text, every other line's number. A line past the end reads 0
// (its text empty). A line that is not an integer throws platform::EInOutError before any line
// is handed on; lines 41 and 42, which older files lack, then read 0 instead.
void ReadIrrChartSettings(const QString &path, const std::function<void(int line, int number, const QString &text)> &take);
// Writes the file whole: numbers by line number (index 0 unused), line 11 the results file as it
// is (a carriage return in it kept; a line feed, which would end the line, as a blank).
void WriteIrrChartSettings(const QString &path, const std::array<int, IrrChartSettingsLines + 1> &numbers,
                           const QString &resultsFile);

// The results file of a new "irrchart.ini": the data folder's "irrchart.txt".
QString DefaultIrrResultsFile();
// Creates (or overwrites) the results text file with its header.
void WriteResultsHeader(const QString &fileName);

} // namespace irradiance
