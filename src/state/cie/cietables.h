#pragma once
// The CIE tables compiled into the program (tables/README.md gives their sources and licence):
// rows at evenly spaced whole wavelengths, one column per quantity. An empty cell of a table is
// NaN here: the source publishes no value there, which is not 0.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cie {

// The standard colorimetric observers: the 1931 2-degree and the 1964 10-degree one.
enum class Observer { Deg2, Deg10 };
// The observer an observer byte of the library calls chooses: 0 the 2-degree one, any other
// value the 10-degree one.
constexpr Observer ObserverOf(uint8_t code) { return code == 0 ? Observer::Deg2 : Observer::Deg10; }

class Table {
public:
    // Reads a table's CSV text: a header line whose first field is "wavelength_nm", then rows of
    // as many fields, the first a whole wavelength rising by the same step from row to row.
    // Throws std::invalid_argument, naming the line, for any other text.
    explicit Table(std::string_view csv);

    int firstWavelength() const { return m_first; }
    int step() const { return m_step; }
    int rows() const { return m_rows; }
    int lastWavelength() const { return m_first + (m_rows - 1) * m_step; }
    // Columns after the wavelength, counted from 0; -1 for a name the header does not hold.
    int column(std::string_view name) const;
    int columns() const { return static_cast<int>(m_names.size()); }
    std::span<const double> values(int column) const { return m_values[static_cast<std::size_t>(column)]; }
    double value(int column, int row) const { return values(column)[static_cast<std::size_t>(row)]; }
    // Linear between the rows around nm; NaN outside the table or next to an empty cell.
    double at(int column, double nm) const;

private:
    std::vector<std::string> m_names;
    std::vector<std::vector<double>> m_values;  // by column
    int m_first = 0;
    int m_step = 1;
    int m_rows = 0;
};

// The tables, each read once on first use. Columns:
const Table &ColourMatchingFunctions(Observer observer);  // xbar, ybar, zbar: 360..830 nm by 1
const Table &SpectralChromaticity(Observer observer);     // x, y, z: 360..830 nm by 1
const Table &StandardIlluminants();  // A, B, C, D50, D55, D65, D75: 300..830 nm by 5
const Table &DaylightComponents();   // S0, S1, S2: 300..830 nm by 5
const Table &TestColourSamples();    // TCS01..TCS14 (radiance factors): 360..830 nm by 5
const Table &PhotopicEfficiency();   // V: 360..830 nm by 1

// The spectral locus as the chromaticity diagram and the dominant wavelength use it: from
// 380 nm to this wavelength (where the locus ends its turn toward red), closed by the line of
// purples back to 380 nm.
constexpr int LocusFirstWavelength = 380;
constexpr int LocusLastWavelength(Observer observer) { return observer == Observer::Deg2 ? 699 : 701; }

// The text of a compiled-in table by its file name; empty for a name there is no file of.
std::string_view EmbeddedTableText(std::string_view file);

} // namespace cie
