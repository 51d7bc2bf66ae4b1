/*
 * Supports the wavelength calibration from a line lamp as data only. The literature table holds
 * known lines with their orders, filled from the built-in mercury and argon lines, their higher
 * orders or a ".lit" file. Over a Find Peaks, CollectLockedRows keeps the locked rows and
 * FillPeakRows rebuilds the grid from them and the matched peaks. CollectCalibrationPoints turns
 * rows with a pixel and a standard into fit points, ChooseCoefficientCount picks the polynomial
 * size by trial fits, and CalibrationWithinLimits checks a new polynomial. After new coefficients,
 * RefreshPresentWavelengths rewrites the grid.
 */
#include "service/wavecalibration.h"

#include "platform/regression.h"
#include "platform/ioerror.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"
#include "state/kit/typedvalue.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace service {

namespace {

// Mercury (0-11) and argon (12-30) lines, nm.
constexpr std::array<float, BuiltInLineCount> kBuiltInLines{
    253.65f, 296.73f, 302.15f, 313.16f, 334.15f, 365.01f, 404.66f, 407.78f, 435.84f, 546.08f, 576.96f,
    579.07f, 696.54f, 706.72f, 710.75f, 727.29f, 738.40f, 750.39f, 763.51f, 772.40f, 794.82f, 800.62f,
    811.53f, 826.45f, 840.82f, 842.46f, 852.14f, 866.79f, 912.30f, 922.45f, 965.78f};

// The doublet and violet lines that FillPeakRows watches for, always compared through near.
constexpr float kHgDoubletLow = 576.96f;
constexpr float kHgDoubletHigh = 579.07f;
constexpr float kHgViolet = 404.66f;
constexpr float kHgVioletNeighbour = 407.78f;

bool near(float a, float b)
{
    // A 0.01 nm tolerance, so matched lines need not equal these constants bit for bit.
    return std::abs(a - b) <= 0.01f;
}

std::size_t at(int i)
{
    return static_cast<std::size_t>(i);
}

double cellValue(const QString &text)
{
    // A cell that does not read as a number counts as 0.
    long double v = 0;
    return CellNumber(text, v) ? static_cast<double>(v) : 0.0;
}

// A filled row remembered for the doublet and the violet lines.
struct MarkedRow {
    // A row of -1 means the line has not been found yet.
    int row = -1;
    float present = 0;
    float standard = 0;
};

} // namespace

LiteratureTable BuiltInLiterature()
{
    LiteratureTable table;
    RestoreBuiltInLines(table);
    return table;
}

void RestoreBuiltInLines(LiteratureTable &table)
{
    for (int i = 0; i < platform::LiteratureLineCount; ++i) {
        // Entries 31 and above become unused (-1, order 0); column2 is not touched.
        const bool builtIn = i < BuiltInLineCount;
        table.wavelengths[at(i)] = builtIn ? kBuiltInLines[at(i)] : -1.0f;
        table.orders[at(i)] = builtIn ? 1.0f : 0.0f;
    }
}

void SetHigherOrderLines(LiteratureTable &table, bool include)
{
    if (!include) {
        for (int i = BuiltInLineCount; i < platform::LiteratureLineCount; ++i) {
            table.wavelengths[at(i)] = -1.0f;
            table.orders[at(i)] = 0.0f;
        }
        return;
    }
    // First entry, lines taken from entry 0, and the order.
    struct Block {
        int first;
        int lines;
        int order;
    };
    // Each block copies the first lines as they stand in the table now, so after a file read the
    // multiples are of the file's lines. With built-in lines, entry 31 becomes 2 x 253.65 = 507.30
    // nm with order 2, and entry 51 becomes 4 x 253.65 = 1014.60 nm with order 4. The blocks fill
    // entries 31 to 56.
    for (const Block &b : {Block{31, 12, 2}, Block{43, 8, 3}, Block{51, 6, 4}}) {
        for (int k = 0; k < b.lines; ++k) {
            table.wavelengths[at(b.first + k)] = static_cast<float>(b.order) * table.wavelengths[at(k)];
            table.orders[at(b.first + k)] = static_cast<float>(b.order);
        }
    }
}

void ReadLiteratureFile(const QString &path, LiteratureTable &table)
{
    // Taken only whole.
    LiteratureTable read = table;
    // Only the wavelengths are reset. The column2 and order values of entries the file does not
    // reach keep their old values, but the -1 wavelength marks those entries unused.
    read.wavelengths.fill(-1.0f);
    const QStringList lines = kit::ReadTextLines(path);
    // Line i goes to entry i, so an empty line leaves its entry unused and still uses up an index;
    // lines past 98 are ignored.
    const int count = std::min<int>(static_cast<int>(lines.size()), LiteratureLastIndex);
    for (int i = 0; i < count; ++i) {
        if (lines[i].isEmpty())
            continue;
        // "nan" or "inf" would be skipped as text, the entry taking the next number or 0.
        if (kit::HoldsNonFiniteWord(lines[i]))
            kit::ThrowInvalidNumericInput(path, i + 1, lines[i]);
        float values[3] = {};
        bool error = false;  // a short line: its missing numbers are 0
        try {
            kit::ParseFloatList(3, lines[i], values, error);
        } catch (const platform::EConvertError &) {
            // A parse failure becomes the file-and-line error, with a one-based line number.
            kit::ThrowInvalidNumericInput(path, i + 1, lines[i]);
        }
        // Each number is a four-byte float: one beyond its range is refused.
        if (!std::all_of(std::begin(values), std::end(values), [](float v) { return std::isfinite(v); }))
            kit::ThrowInvalidNumericInput(path, i + 1, lines[i]);
        read.wavelengths[at(i)] = values[0];
        read.column2[at(i)] = values[1];
        read.orders[at(i)] = values[2];
    }
    // Reached only when every line has passed, so any throw above leaves the caller's table
    // unchanged.
    table = read;
}

bool CellNumber(const QString &text, long double &value)
{
    const kit::TypedValue typed = kit::ReadTyped(text, kit::FieldRule::Double());
    // When nothing is taken, value is left as the caller set it.
    if (!typed.taken())
        return false;
    value = typed.value;
    return true;
}

QString GridText(double value)
{
    return kit::Format(QStringLiteral("%7.2f"), {value});
}

int CollectLockedRows(const KalGrid &grid, LockedPeaks &locked)
{
    int count = 0;
    for (int row = 0; row < KalRowCount; ++row) {
        long double standard = 0;
        // Only a checked box (1) counts; -1 means no box and 0 an unchecked one. A present cell
        // that does not read as a number is stored as 0.
        if (grid.lock[at(row)] != 1 || !CellNumber(grid.cell(ColStandard, row), standard))
            continue;
        long double present = 0;
        if (!CellNumber(grid.cell(ColPresent, row), present))
            present = 0;
        // Compacted: the k-th locked row lands at index k, whatever its grid row.
        locked[at(count++)] = {grid.pixels[at(row)], static_cast<float>(present), static_cast<float>(standard)};
    }
    return count;
}

void FillPeakRows(const platform::PeakTable &peaks, int n, const LockedPeaks &locked, int lockedCount, KalGrid &grid)
{
    // The reset empties every cell, sets pixels to 0 and boxes to -1, so rows not filled below
    // show no box.
    grid = KalGrid{};
    lockedCount = std::clamp(lockedCount, 0, KalRowCount);
    bool violetRow = false;
    for (int row = 0; row < lockedCount; ++row) {
        const LockedPeak &l = locked[at(row)];
        grid.cell(ColPresent, row) = GridText(l.present);
        grid.cell(ColStandard, row) = GridText(l.standard);
        grid.cell(ColDelta, row) = GridText(l.present - l.standard);
        grid.lock[at(row)] = 1;
        grid.pixels[at(row)] = l.pixel;
        // A locked 404.66 row counts as the violet line, so a 407.78 peak is not renamed later.
        violetRow = violetRow || near(l.standard, kHgViolet);
    }
    const auto lineLocked = [&](float line) {
        for (int row = 0; row < lockedCount; ++row)
            if (locked[at(row)].standard == line)
                return true;
        return false;
    };

    // row starts after the locked rows and filling stops when it reaches n, so locked rows count
    // toward n. For example, 3 locked rows and n = 10 leave room for 7 peaks.
    n = std::min(n, KalRowCount);
    MarkedRow low, high, violetNeighbour;
    int row = lockedCount;
    for (int k = 0; k < KalRowCount && row < n; ++k) {
        const platform::PeakRecord &peak = peaks[at(k)];
        // The peak table is read only up to the first record whose valid is not above 1.
        if (!(peak.valid > 1))
            break;
        const float present = peak.wavelength;
        const float line = peak.matchedWavelength;
        if (lineLocked(line))
            continue;
        grid.cell(ColPresent, row) = GridText(present);
        // Peak rows get an unchecked box (0), unlike the locked rows above.
        grid.lock[at(row)] = 0;
        grid.pixels[at(row)] = peak.position;
        // A difference of exactly LineMatchTolerance is still accepted. A line of 0 or one farther
        // away leaves the standard and delta empty, but the row is still used.
        if (line != 0 && !(std::abs(line - present) > LineMatchTolerance)) {
            grid.cell(ColStandard, row) = GridText(line);
            grid.cell(ColDelta, row) = GridText(present - line);
            const MarkedRow mark{row, present, line};
            if (near(line, kHgDoubletLow))
                low = mark;
            if (near(line, kHgDoubletHigh))
                high = mark;
            if (near(line, kHgViolet))
                violetRow = true;
            if (near(line, kHgVioletNeighbour))
                violetNeighbour = mark;
        }
        ++row;
    }

    if (low.row >= 0 && high.row >= 0) {
        // Example: a peak at 578.90 matched to 576.96 and one at 577.10 matched to 579.07 give
        // straight = 1.94 + 1.97 = 3.91 and crossed = 0.17 + 0.14 = 0.31, so the standards are
        // exchanged and both deltas are rewritten.
        const float crossed = std::abs(low.present - high.standard) + std::abs(high.present - low.standard);
        const float straight = std::abs(low.present - low.standard) + std::abs(high.present - high.standard);
        if (crossed < straight) {
            std::swap(grid.cell(ColStandard, low.row), grid.cell(ColStandard, high.row));
            grid.cell(ColDelta, low.row) = GridText(low.present - high.standard);
            grid.cell(ColDelta, high.row) = GridText(high.present - low.standard);
        }
    }
    // Only a 407.78 row with no 404.66 row, whether locked or matched, is relabelled.
    if (violetNeighbour.row >= 0 && !violetRow) {
        grid.cell(ColStandard, violetNeighbour.row) = GridText(kHgViolet);
        grid.cell(ColDelta, violetNeighbour.row) = GridText(violetNeighbour.present - kHgViolet);
    }
}

CalibrationPoints CollectCalibrationPoints(const KalGrid &grid)
{
    CalibrationPoints points;
    for (int row = 0; row < KalRowCount; ++row) {
        const QString &text = grid.cell(ColStandard, row);
        // Rows with a blank standard are not fit points and do not raise an error.
        if (text.trimmed().isEmpty())
            continue;
        long double y = 0;
        if (!CellNumber(text, y))
            points.inputError = true;
        const long double x = grid.pixels[at(row)];
        // Once a standard fails to read, inputError stays set and no later row is added, so the
        // caller gets the flag with only the points before it. Rows with pixel 0 or standard 0 are
        // skipped.
        if (x != 0 && y != 0 && !points.inputError) {
            points.x[at(points.count)] = x;
            points.y[at(points.count)] = y;
            points.used[at(row)] = true;
            ++points.count;
        }
    }
    return points;
}

int ChooseCoefficientCount(const CalibrationPoints &points, int maxFitOrderIndex)
{
    // For example, 4 points and index 2 give m = 4, so 3 and 4 coefficients are tried. Below 3
    // points the loop does not run and 3 is returned.
    const int m = std::min({points.count, 5, 3 + maxFitOrderIndex});
    int chosen = 3;
    // A count replaces the default only when its fit beats FailedFitDeviation; the regression's
    // error byte is never consulted, only the deviation.
    long double best = platform::FailedFitDeviation;
    for (int ncoef = 3; ncoef <= m; ++ncoef) {
        std::array<long double, 5> coefs{};
        std::array<long double, KalRowCount> fitted{}, residuals{};
        long double deviation = platform::FailedFitDeviation, squares = 0;
        uint8_t error = 0;
        platform::calculateregression(points.count, ncoef, points.x, points.y, coefs, fitted, residuals, deviation,
                                      squares, error);
        // The strict < keeps the lower count on a tie.
        if (deviation < best) {
            best = deviation;
            chosen = ncoef;
        }
    }
    return chosen;
}

bool CalibrationWithinLimits(double presentIntercept, double newIntercept, double presentEnd, double newEnd,
                             int allowedRange)
{
    // Each limit is refused only when exceeded. For example, an intercept moving from 350.0 to
    // 359.9 passes, while one moving to 360.5 fails.
    return !(std::abs(presentIntercept - newIntercept) > MaxInterceptChange) &&
           !(std::abs(presentEnd - newEnd) > allowedRange);
}

void RefreshPresentWavelengths(KalGrid &grid, uint8_t channel, const core::WavelengthCoefTable &coefs)
{
    for (int row = 0; row < KalRowCount; ++row) {
        // Rows without a present wavelength stay empty.
        if (grid.cell(ColPresent, row).isEmpty())
            continue;
        const double present = core::PixelToWavelength(channel, coefs, grid.pixels[at(row)]);
        long double standard = 0;
        // With a standard, present and delta are both rewritten. Without one, present is rewritten
        // only when it reads as a nonzero number, so text reading as 0 or as no number stays.
        if (CellNumber(grid.cell(ColStandard, row), standard)) {
            grid.cell(ColPresent, row) = GridText(present);
            grid.cell(ColDelta, row) = GridText(present - static_cast<double>(standard));
        } else if (cellValue(grid.cell(ColPresent, row)) != 0) {
            grid.cell(ColPresent, row) = GridText(present);
        }
    }
}

void ReformatRow(KalGrid &grid, int row)
{
    if (row < 0 || row >= KalRowCount)
        return;
    long double standard = 0;
    if (!CellNumber(grid.cell(ColStandard, row), standard))
        return;
    // The standard passes through float before formatting, and the delta uses the present cell's
    // value (0 if unreadable). For example, standard "404.7" with present " 404.90" gives "
    // 404.70" and "   0.20".
    const float s = static_cast<float>(standard);
    grid.cell(ColStandard, row) = GridText(s);
    grid.cell(ColDelta, row) = GridText(cellValue(grid.cell(ColPresent, row)) - s);
}

void SortByPresent(KalGrid &grid)
{
    // k counts the non-empty present cells over the whole grid, and the sort then covers rows 0 to
    // k-1.
    int k = 0;
    for (int row = 0; row < KalRowCount; ++row)
        k += grid.cell(ColPresent, row).isEmpty() ? 0 : 1;
    for (int p = 0; p <= k - 2; ++p) {
        for (int q = k - 1; q >= p + 1; --q) {
            // Compares text: GridText pads to seven characters, so positive values below 10000
            // order like numbers, for example " 546.08" before "1014.60", because a space sorts
            // before a digit.
            if (!(grid.cell(ColPresent, p) > grid.cell(ColPresent, q)))
                continue;
            std::swap(grid.cells[at(p)], grid.cells[at(q)]);
            std::swap(grid.pixels[at(p)], grid.pixels[at(q)]);
            // Boxes move only when both rows have one, so a row without a box (-1) keeps it at its
            // place.
            if (grid.lock[at(p)] >= 0 && grid.lock[at(q)] >= 0)
                std::swap(grid.lock[at(p)], grid.lock[at(q)]);
        }
    }
}

QColor StandardCellColor(const KalGrid &grid, int row, int col, const LiteratureTable &table)
{
    const QColor white(Qt::white);
    // Only the central column is coloured, and never on a row whose present cell reads "none".
    if (col != ColStandard || row < 0 || row >= KalRowCount || grid.cell(ColPresent, row) == QLatin1String("none"))
        return white;
    const QString &text = grid.cell(ColStandard, row);
    if (text.trimmed().isEmpty())
        return white;
    long double value = 0;
    if (!CellNumber(text, value))
        return QColor(0, 0, 255);
    // The first literature entry within 0.01 nm decides. Its order is rounded: 2 gives green, 3
    // yellow, 4 red, and any other order, 1 included, gives white.
    for (int i = 0; i < LiteratureLastIndex; ++i) {
        if (std::abs(static_cast<long double>(table.wavelengths[at(i)]) - value) > 0.01L)
            continue;
        switch (static_cast<int>(std::lrint(table.orders[at(i)]))) {
        case 2:
            return QColor(0, 255, 0);
        case 3:
            return QColor(255, 255, 0);
        case 4:
            return QColor(255, 0, 0);
        default:
            return white;
        }
    }
    return white;
}

} // namespace service
