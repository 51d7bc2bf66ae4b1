#pragma once
// The wavelength calibration from a line lamp, without widgets: the literature line table, the
// grid of found peaks (present and standard wavelengths of each row), the fit points taken from
// it, the choice of the polynomial's size and the limits a new calibration must keep.
#include "platform/peaks.h"
#include "state/wavelength.h"

#include <QColor>
#include <QString>
#include <array>

namespace service {

constexpr int KalRowCount = 60;
constexpr float LineMatchTolerance = 5.0f;  // nm
constexpr int MaxInterceptChange = 10;      // nm
constexpr int MaxRangeChange = 50;          // nm
// Channels reaching beyond this at their stop pixel get 3 coefficients and 150 nm more range.
constexpr double LongWaveLimit = 1300;
constexpr int LongWaveExtraRange = 150;
constexpr int LiteratureLastIndex = 98;
constexpr int BuiltInLineCount = 31;

// The literature lines: wavelength (-1: unused entry), the second number of a ".lit" line (kept,
// never used) and the diffraction order (it only colours the grid).
struct LiteratureTable {
    platform::LiteratureLines wavelengths{};
    std::array<float, platform::LiteratureLineCount> column2{};
    std::array<float, platform::LiteratureLineCount> orders{};
};

// The 31 mercury and argon lines of order 1, the other entries unused.
LiteratureTable BuiltInLiterature();
// "Default": the built-in wavelengths and orders back in entries 0-30, the rest unused.
void RestoreBuiltInLines(LiteratureTable &table);
// With include: entries 31-56 the lines 0-11 at twice, 0-7 at three and 0-5 at four times their
// wavelength, with those orders; without: entries 31-98 unused.
void SetHigherOrderLines(LiteratureTable &table, bool include);
// "File": every entry unused, then one entry per line of the file (at most 98 lines): wavelength,
// second number and order of a non-empty line; missing numbers count as 0. Taken only whole: an
// unreadable file, or a line with a malformed number, one that is not finite ("nan") or one
// beyond a four-byte float, throws platform::EInOutError (naming the file and the line) and
// leaves the table as it was.
void ReadLiteratureFile(const QString &path, LiteratureTable &table);

// The grid: Present, Standard and delta-lambda texts of each row, the row's peak pixel (0: none)
// and its lock box (-1: none, else its state).
enum KalColumn { ColPresent = 0, ColStandard = 1, ColDelta = 2 };
struct KalGrid {
    std::array<std::array<QString, 3>, KalRowCount> cells;
    std::array<float, KalRowCount> pixels{};
    std::array<int8_t, KalRowCount> lock{};

    KalGrid() { lock.fill(-1); }
    const QString &cell(int col, int row) const { return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]; }
    QString &cell(int col, int row) { return cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]; }
};

// A number of a grid cell: the first ',' read as '.', blanks around it ignored, nothing else
// than a finite number in it.
bool CellNumber(const QString &text, long double &value);
// "%7.2f".
QString GridText(double value);

// A locked row as kept over a Find Peaks.
struct LockedPeak {
    float pixel = 0;
    float present = 0;
    float standard = 0;
};
using LockedPeaks = std::array<LockedPeak, KalRowCount>;
// The rows whose lock box is checked and whose central cell holds a number, in row order.
int CollectLockedRows(const KalGrid &grid, LockedPeaks &locked);

// Fills the emptied grid from the locked rows and the first n found peaks (after line matching):
// a peak whose line is a locked row's standard is left out; a line more than LineMatchTolerance
// from the present wavelength leaves the standard empty; the mercury doublet 576.96 / 579.07 is
// exchanged when that lowers the summed distance; a 407.78 line without any 404.66 row is taken
// for 404.66.
void FillPeakRows(const platform::PeakTable &peaks, int n, const LockedPeaks &locked, int lockedCount, KalGrid &grid);

// The rows with a standard wavelength and a peak that become fit points, in grid order.
struct CalibrationPoints {
    std::array<long double, KalRowCount> x{};  // pixel
    std::array<long double, KalRowCount> y{};  // standard wavelength, nm
    std::array<bool, KalRowCount> used{};
    int count = 0;
    bool inputError = false;  // a standard that is not a number
};
CalibrationPoints CollectCalibrationPoints(const KalGrid &grid);

// The number of coefficients (3 to 5) whose trial fit has the smallest standard deviation, up to
// min(points, 5, 3 + maxFitOrderIndex); the lower count on a tie.
int ChooseCoefficientCount(const CalibrationPoints &points, int maxFitOrderIndex);

// The new polynomial checked against the present one: the intercept may move by
// MaxInterceptChange, the wavelength at the stop pixel by allowedRange (equality accepted).
bool CalibrationWithinLimits(double presentIntercept, double newIntercept, double presentEnd, double newEnd,
                             int allowedRange);

// After new coefficients: each row's present wavelength (and delta) by them.
void RefreshPresentWavelengths(KalGrid &grid, uint8_t channel, const core::WavelengthCoefTable &coefs);
// The selection left row: its standard rewritten as "%7.2f" and its delta from the present.
void ReformatRow(KalGrid &grid, int row);
// Rows 0 .. k-1 with a present wavelength ordered by its text, pixels and lock boxes with them.
void SortByPresent(KalGrid &grid);
// The central cell's background by the order of its literature line; blue for a text that is
// not a number; white elsewhere.
QColor StandardCellColor(const KalGrid &grid, int row, int col, const LiteratureTable &table);

} // namespace service
