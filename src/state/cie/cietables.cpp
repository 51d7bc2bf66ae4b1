/*
 * Reads comma-separated CIE tables compiled into the program and looks up values by wavelength. A
 * table's first line names its columns after wavelength_nm. Every later row must hold the same
 * number of fields and a wavelength one fixed step above the last, and an empty field is kept as a
 * missing value. at interpolates linearly between neighbouring rows. Each accessor parses its
 * tables once, on first use, into function-local statics; a malformed or unknown table throws
 * std::invalid_argument.
 */
#include "state/cie/cietables.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace cie {

namespace {

std::vector<std::string_view> splitFields(std::string_view line)
{
    // Fields are split at every comma as they stand, without trimming: "a,,b" gives three fields,
    // and an empty line gives one empty field.
    std::vector<std::string_view> fields;
    for (;;) {
        const std::size_t comma = line.find(',');
        fields.push_back(line.substr(0, comma));
        if (comma == std::string_view::npos)
            return fields;
        line.remove_prefix(comma + 1);
    }
}

[[noreturn]] void refuseTableLine(int line, const char *why)
{
    throw std::invalid_argument("CIE table, line " + std::to_string(line) + ": " + why);
}

template <class Number>
bool parseWhole(std::string_view text, Number &number)
{
    const char *end = text.data() + text.size();
    // The whole text must be consumed: "1.5x" is refused although from_chars alone would stop at
    // the x. An empty field is refused too.
    const auto [at, error] = std::from_chars(text.data(), end, number);
    return error == std::errc() && at == end && !text.empty();
}

std::string_view embeddedTableFile(std::string_view file)
{
    const std::string_view text = EmbeddedTableText(file);
    // Empty text means no compiled-in file has this name.
    if (text.empty())
        throw std::invalid_argument("no compiled-in CIE table " + std::string(file));
    return text;
}

} // namespace

Table::Table(std::string_view csv)
{
    int lineNumber = 0;
    std::size_t fieldCount = 0;
    while (!csv.empty()) {
        const std::size_t newline = csv.find('\n');
        const std::string_view line = csv.substr(0, newline);
        // A trailing newline adds no empty row, because the loop stops once the text is used up. A
        // blank line inside the text has one field and is refused by the field count.
        csv.remove_prefix(newline == std::string_view::npos ? csv.size() : newline + 1);
        ++lineNumber;
        const std::vector<std::string_view> fields = splitFields(line);
        if (lineNumber == 1) {
            if (fields.size() < 2 || fields[0] != "wavelength_nm")
                refuseTableLine(lineNumber, "the header does not start with wavelength_nm and a column");
            fieldCount = fields.size();
            for (std::size_t i = 1; i < fields.size(); ++i)
                m_names.emplace_back(fields[i]);
            m_values.resize(m_names.size());
            continue;
        }
        if (fields.size() != fieldCount)
            refuseTableLine(lineNumber, "the row has another number of fields than the header");
        int wavelength = 0;
        if (!parseWhole(fields[0], wavelength))
            refuseTableLine(lineNumber, "the wavelength is not a whole number");
        // The first row sets the first wavelength and the second sets the step; each row must then
        // equal first + rows x step. For example, 380 and 385 require 390 next.
        if (m_rows == 0)
            m_first = wavelength;
        else if (m_rows == 1)
            m_step = wavelength - m_first;
        if (m_step <= 0 || wavelength != m_first + m_rows * m_step)
            refuseTableLine(lineNumber, "the wavelengths do not rise by one step");
        for (std::size_t i = 1; i < fields.size(); ++i) {
            double value = std::numeric_limits<double>::quiet_NaN();
            // An empty field stays NaN; a field with text must be a whole finite number.
            if (!fields[i].empty() && (!parseWhole(fields[i], value) || !std::isfinite(value)))
                refuseTableLine(lineNumber, "a value is not a number");
            m_values[i - 1].push_back(value);
        }
        ++m_rows;
    }
    // A header alone, or empty text, is refused.
    if (m_rows == 0)
        refuseTableLine(lineNumber, "the table has no rows");
}

int Table::column(std::string_view name) const
{
    for (std::size_t i = 0; i < m_names.size(); ++i)
        if (m_names[i] == name)
            return static_cast<int>(i);
    return -1;
}

double Table::at(int column, double nm) const
{
    // Example: first 380, step 5 and nm 382 give position 0.4, so the result is v[0] + 0.4 x (v[1]
    // - v[0]). A wavelength outside the table, or a NaN one, fails the test below and gives NaN.
    const double position = (nm - m_first) / m_step;
    if (!(position >= 0 && position <= m_rows - 1))
        return std::numeric_limits<double>::quiet_NaN();
    const std::span<const double> v = values(column);
    const auto row = static_cast<std::size_t>(position);
    const double fraction = position - static_cast<double>(row);
    // This case also keeps the last row from reading v[row + 1] beyond the column's end.
    if (fraction == 0)  // on a row: its value, whatever its neighbour holds
        return v[row];
    return v[row] + (v[row + 1] - v[row]) * fraction;
}

const Table &ColourMatchingFunctions(Observer observer)
{
    // Both tables of the pair are built on the first call, whichever observer it asks for. A
    // constructor that throws leaves its static unbuilt, so the next call tries again. Any
    // observer other than Deg2 gets the 10-degree table.
    static const Table deg2(embeddedTableFile("cmf_1931_2deg.csv"));
    static const Table deg10(embeddedTableFile("cmf_1964_10deg.csv"));
    return observer == Observer::Deg2 ? deg2 : deg10;
}

const Table &SpectralChromaticity(Observer observer)
{
    static const Table deg2(embeddedTableFile("chromaticity_1931_2deg.csv"));
    static const Table deg10(embeddedTableFile("chromaticity_1964_10deg.csv"));
    return observer == Observer::Deg2 ? deg2 : deg10;
}

const Table &StandardIlluminants()
{
    static const Table table(embeddedTableFile("illuminants_5nm.csv"));
    return table;
}

const Table &DaylightComponents()
{
    static const Table table(embeddedTableFile("d_series_basis.csv"));
    return table;
}

const Table &TestColourSamples()
{
    static const Table table(embeddedTableFile("tcs_cri.csv"));
    return table;
}

const Table &PhotopicEfficiency()
{
    static const Table table(embeddedTableFile("photopic_v.csv"));
    return table;
}

} // namespace cie
