#pragma once
// Baseline correction files (".bcf"): how the marks are joined ("0" linearly, "1" by a cubic
// spline) on the first line, then one marked x-coordinate per line with 3 decimals.
#include <QString>
#include <span>
#include <vector>

namespace mainwindow {

constexpr int MaxBaselineMarks = 3648;

struct BaselineFile {
    int connection = 0;          // 0 linear, 1 spline
    std::vector<double> marks;   // at most MaxBaselineMarks
};

// Written whole (Windows-1252, CR LF), the numbers with the system's decimal separator; throws
// platform::EInOutError.
void WriteBaselineFile(const QString &path, bool spline, std::span<const double> marks);
// Every line after the first is a mark (an empty one at 0); a number may use ',' or '.'. Reading
// stops at MaxBaselineMarks marks. An unreadable file, a first line other than 0 or 1, a malformed
// number, a word for one that is not finite ("nan", "inf") or a mark that is not finite or not
// below 2^31 in magnitude (its saved text would not read back) throws platform::EInOutError,
// naming the file and the line.
BaselineFile ReadBaselineFile(const QString &path);
// The baseline through the marks (x, y): the marks themselves, or the points of a cubic spline
// through them (none for fewer than two distinct x).
void BaselinePoints(std::span<const double> x, std::span<const double> y, bool spline, std::vector<double> &outX,
                    std::vector<double> &outY);

} // namespace mainwindow
