#pragma once
// The chemometry application's numbers and files: the concentration of a channel from the mean
// absorbance of its band through the calibration line c0 + c1 A + c2 A^2, the absorbance read for
// a calibration point, the calibration points of the settings form's grid, the fitted line, and
// the calibration files (".cal": 100 lines, one value each).
#include "state/global.h"
#include "state/kit/typedvalue.h"

#include <QString>
#include <array>
#include <cstdint>

namespace platform {
class Grid;
}

namespace history {

constexpr int ChemPointCount = core::Global::ChemCalPoints;
using ChemPoints = std::array<long double, ChemPointCount>;

// The channel's concentration from its current scan; saturated tells whether a pixel stepped
// onto was saturated. The band is read on the pixels the channel stores; a half-width of 0.01 nm
// or less gives 0.
double CalcConcentration(uint8_t ch, bool &saturated);

// The band peak +- width of channel ch against the channel's measured range: empty when it lies
// within, else the message that refuses it ("Incorrect start wavelength: 195.00 not in
// measurement range").
QString ChemBandRangeError(int ch, double peak, double width);
// The mean absorbance over the band ChemPeak +- ChemWidth with interpolated edges (an edge on
// the last stored pixel takes that pixel's value).
double ChemBandAbsorbance(int ch);

// A number typed into the settings form, the band's or a calibration point's: every refusal has
// always said "Incorrect Input!".
kit::FieldRule ChemNumberRule();

// The points of the grid's "Abs." and "Conc." columns (1 and 2), rows 1 .. 30: rows with both
// cells filled count until the first one that does not convert; errors counts those, refused
// tells the first.
struct ChemGridPoints {
    int count = 0;
    int errors = 0;
    kit::TypedValue refused;
    ChemPoints absorbance{};
    ChemPoints concentration{};
};
ChemGridPoints ReadChemGrid(const platform::Grid &grid);
// A cell's text as the grid is read: trimmed, its first ',' taken for '.'.
QString ChemGridCell(const platform::Grid &grid, int col, int row);

// A fitted calibration line: m = 2 (first order) or 3 (second order) coefficients.
struct ChemLine {
    bool ok = false;
    std::array<long double, 3> coefficients{};  // c0, c1, c2 (c2 = 0 for a first-order line)
    ChemPoints fitted{};                        // the line at each point's absorbance
    long double standardDeviation = 0;
};
ChemLine FitChemLine(const ChemGridPoints &points, int m);

// The contents of a ".cal" file.
struct ChemCalFile {
    int channel = 0;
    double peak = 0;
    double width = 0;
    QString unit;
    int fitOrder = 0;  // 0 first order, 1 second order
    int count = 0;
    ChemPoints absorbance{};
    ChemPoints concentration{};
    ChemPoints fitted{};
    std::array<long double, 3> coefficients{};
    long double standardDeviation = 0;
};
// Throws platform::EInOutError when the file cannot be written.
void WriteChemCalFile(const QString &path, const ChemCalFile &file);
// Throws platform::EInOutError when the file cannot be read, a value is missing or a real is not
// a finite number.
ChemCalFile ReadChemCalFile(const QString &path);
// Why a read file cannot be used (a channel that does not exist, a point count outside 0 .. 30);
// empty when it can.
QString ChemCalFileError(const QString &path, const ChemCalFile &file);

// The name of a file without its folder.
QString FileNameOnly(const QString &path);

} // namespace history
