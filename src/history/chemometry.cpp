/*
 * Computes a channel's concentration by integrating absorbance over its band with the trapezoid
 * rule, dividing by the band width to get a mean, and passing that mean through the quadratic c0 +
 * c1 A + c2 A². ChemBandAbsorbance gives the same kind of mean with interpolated band edges for
 * reading calibration points. The calibration path is ReadChemGrid, then FitChemLine, then
 * WriteChemCalFile; loading runs ReadChemCalFile, then ChemCalFileError. Each function reads the
 * shared global scan, reference, dark and wavelength data.
 */
#include "history/chemometry.h"

#include "platform/grid.h"
#include "platform/regression.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfields.h"
#include "state/kit/settingsfile.h"
#include "state/wavelength.h"

#include <algorithm>
#include <cmath>

namespace history {

using core::global;

namespace {

constexpr double kNarrowestHalfWidth = 0.01;

// Pixels of the channel that its scope, reference and dark rows all hold.
int chemPixels(int ch)
{
    const core::Global &g = global;
    // The count covers only pixels present in all three rows, capped at the device's pixel count;
    // 0 means there is nothing to integrate.
    const int n = core::RowPixels(ch, g.ScopeData, g.ReferenceData, g.DarkData);
    return n > 0 ? std::min<int>(n, g.DeviceConfigs[static_cast<std::size_t>(ch)].NrPixels) : 0;
}

double chemAbsorbanceAt(std::size_t ch, int p)
{
    const core::Global &g = global;
    const auto i = static_cast<std::size_t>(p);
    return core::AbsorbancePoint(g.ScopeData[ch][i], g.ReferenceData[ch][i], g.DarkData[ch][i]);
}

int chemWholePixel(int ch, double wavelength, int n)
{
    const float p = core::WavelengthToPixel(static_cast<uint8_t>(ch), wavelength);
    // Truncates toward zero and then clamps: 12.7 becomes 12, and -3.2 becomes -3 and then 0.
    return std::clamp(static_cast<int>(p), 0, n - 1);
}

} // namespace

kit::FieldRule ChemNumberRule()
{
    return kit::FieldRule::Double().toldAs(QStringLiteral("Incorrect Input!"));
}

QString ChemGridCell(const platform::Grid &grid, int col, int row)
{
    QString text = grid.cell(col, row);
    // Only the first comma is replaced, so "1,234,5" becomes "1.234,5", which the number rule then
    // refuses.
    const qsizetype comma = text.indexOf(QLatin1Char(','));
    if (comma >= 0)
        text[comma] = QLatin1Char('.');
    return text.trimmed();
}

double CalcConcentration(uint8_t ch, bool &saturated)
{
    saturated = false;
    const core::Global &g = global;
    const int n = chemPixels(ch);
    if (n <= 0 || ch >= core::MaxChannels)
        return 0;
    const double width = g.ChemWidth[ch];
    // Too narrow a band has no mean absorbance.
    if (width <= kNarrowestHalfWidth)
        return 0;
    const double a = g.ChemPeak[ch] - width;
    const double b = g.ChemPeak[ch] + width;
    const int pa = chemWholePixel(ch, a, n);
    const int pb = chemWholePixel(ch, b, n);
    const std::vector<uint32_t> *flags = nullptr;
    if (g.SaturationSetting > 0 && ch < g.SaturatedPixels.size())
        flags = &g.SaturatedPixels[ch];
    double sum = 0;
    // The first trapezoid starts at the band start a, or at pixel 0's wavelength when a lies
    // before the channel, and takes pixel pa's value as its left end.
    double previousWavelength =
        core::WavelengthToPixel(ch, a) < 0 ? core::PixelToWavelength(ch, g.WavelengthCoefs, 0) : a;
    double previous = chemAbsorbanceAt(ch, pa);
    // When pa equals pb the loop does not run, the sum stays 0 and the mean absorbance is 0.
    for (int p = pa + 1; p <= pb; ++p) {
        if (flags && static_cast<std::size_t>(p) < flags->size() && (*flags)[static_cast<std::size_t>(p)] != 0)
            saturated = true;
        const double x = core::PixelToWavelength(ch, g.WavelengthCoefs, static_cast<float>(p));
        const double value = chemAbsorbanceAt(ch, p);
        sum += (x - previousWavelength) * (value + previous) * 0.5;
        previousWavelength = x;
        previous = value;
    }
    // Divides by the full band width 2 * width. Example: width 5 gives a 10 nm band; a flat 0.4
    // across it sums to 4 and returns 0.4.
    const double absorbance = sum / (2 * width);
    const core::Global::ChemCoefficients &c = g.ChemCoefs[ch];
    // Example: c0 0.1, c1 2, c2 0.5 and A 0.4 give 0.8 + 0.1 + 0.08 = 0.98.
    return c.c1 * absorbance + c.c0 + c.c2 * absorbance * absorbance;
}

QString ChemBandRangeError(int ch, double peak, double width)
{
    const core::Global &g = global;
    const int n = chemPixels(ch);
    const auto c = static_cast<std::size_t>(ch);
    const double a = peak - width;
    const double b = peak + width;
    const auto wavelength = [&](int pixel) {
        return g.WavelengthData[c][static_cast<std::size_t>(std::clamp(pixel, 0, n - 1))];
    };
    // n <= 0 is tested first, so the lambda never clamps into an empty range.
    if (n <= 0 || a < wavelength(g.MeasConfigs[c].StartPixel))
        return QStringLiteral("Incorrect start wavelength: ") + kit::Format(QStringLiteral("%.2f"), {a}) +
               QStringLiteral(" not in measurement range");
    if (b > wavelength(g.MeasConfigs[c].StopPixel))
        return QStringLiteral("Incorrect end wavelength: ") + kit::Format(QStringLiteral("%.2f"), {b}) +
               QStringLiteral(" not in measurement range");
    return {};
}

double ChemBandAbsorbance(int ch)
{
    const core::Global &g = global;
    const int n = chemPixels(ch);
    if (n <= 0)
        return 0;
    const auto c = static_cast<std::size_t>(ch);
    const double a = g.ChemPeak[c] - g.ChemWidth[c];
    const double b = g.ChemPeak[c] + g.ChemWidth[c];
    const auto A = [&](int p) { return chemAbsorbanceAt(c, std::clamp(p, 0, n - 1)); };
    const auto wl = [&](int p) { return g.WavelengthData[c][static_cast<std::size_t>(std::clamp(p, 0, n - 1))]; };
    // The value at a fractional pixel; on the last pixel that pixel's value alone.
    const auto edge = [&](float f, int &whole) {
        whole = std::clamp(static_cast<int>(f), 0, n - 1);
        if (whole >= n - 1)
            return A(whole);
        // Linear interpolation: f 10.25 with A(10) 0.2 and A(11) 0.6 gives 0.2 + 0.4 * 0.25 = 0.3.
        return A(whole) + (A(whole + 1) - A(whole)) * (static_cast<double>(f) - whole);
    };
    int i = 0;
    int j = 0;
    const double ya = edge(core::WavelengthToPixel(static_cast<uint8_t>(ch), a), i);
    const double yb = edge(core::WavelengthToPixel(static_cast<uint8_t>(ch), b), j);
    const int first = i + 1;
    double sum = 0;
    // Both edges fall within one pixel step, so a single trapezoid from a to b covers the band.
    if (j < first) {
        sum = (b - a) * (ya + yb) * 0.5;
    } else {
        // Otherwise there are two partial trapezoids, from a to pixel first and from pixel j to b,
        // plus whole pixel steps between them.
        sum = (A(first) + ya) * (wl(first) - a) * 0.5 + (A(j) + yb) * (b - wl(j)) * 0.5;
        for (int p = first; p < j; ++p)
            sum += (wl(p + 1) - wl(p)) * (A(p) + A(p + 1)) * 0.5;
    }
    return sum / (2 * g.ChemWidth[c]);
}

ChemGridPoints ReadChemGrid(const platform::Grid &grid)
{
    ChemGridPoints points;
    // Row 0 is skipped; column 1 holds absorbance and column 2 holds concentration.
    for (int row = 1; row <= ChemPointCount; ++row) {
        const QString absorbance = ChemGridCell(grid, 1, row);
        const QString concentration = ChemGridCell(grid, 2, row);
        // A row with either cell empty is skipped without being counted as an error.
        if (absorbance.isEmpty() || concentration.isEmpty())
            continue;
        const kit::TypedValue x = kit::ReadTyped(absorbance, ChemNumberRule());
        const kit::TypedValue y = kit::ReadTyped(concentration, ChemNumberRule());
        if (!x.taken() || !y.taken()) {
            // refused keeps the first bad value: the absorbance if that failed, else the
            // concentration.
            if (++points.errors == 1)
                points.refused = x.taken() ? y : x;
            continue;
        }
        // After the first error, later valid rows are not stored, but later bad rows still add to
        // errors.
        if (points.errors > 0)
            continue;
        // Points are packed by count, so skipped rows leave no gaps in the arrays.
        points.absorbance[static_cast<std::size_t>(points.count)] = x.value;
        points.concentration[static_cast<std::size_t>(points.count)] = y.value;
        ++points.count;
    }
    return points;
}

ChemLine FitChemLine(const ChemGridPoints &points, int m)
{
    ChemLine line;
    ChemPoints residuals{};
    long double squares = 0;
    // Starts nonzero, so ok holds only if the regression sets it to 0.
    uint8_t error = 1;
    platform::calculateregression(points.count, m, points.absorbance, points.concentration, line.coefficients,
                                  line.fitted, residuals, line.standardDeviation, squares, error);
    line.ok = error == 0;
    return line;
}

void WriteChemCalFile(const QString &path, const ChemCalFile &file)
{
    // Write order: channel, peak, width, unit, fit order, count, all ChemPointCount point triples
    // whatever count is, three coefficients, then the deviation. ReadChemCalFile reads back in
    // exactly this order.
    kit::SettingsWriter w(path);
    w.writeInt(file.channel);
    w.writeReal(file.peak);
    w.writeReal(file.width);
    w.writeText(file.unit);
    w.writeInt(file.fitOrder);
    w.writeInt(file.count);
    for (std::size_t k = 0; k < ChemPointCount; ++k) {
        w.writeReal(static_cast<double>(file.absorbance[k]));
        w.writeReal(static_cast<double>(file.concentration[k]));
        w.writeReal(static_cast<double>(file.fitted[k]));
    }
    for (long double c : file.coefficients)
        w.writeReal(static_cast<double>(c));
    w.writeReal(static_cast<double>(file.standardDeviation));
    w.commit();
}

ChemCalFile ReadChemCalFile(const QString &path)
{
    kit::SettingsReader r(path);
    ChemCalFile file;
    // Channel and count are not range-checked here; ChemCalFileError checks them after the read.
    file.channel = r.readInt();
    file.peak = kit::ReadFiniteReal(r, path);
    file.width = kit::ReadFiniteReal(r, path);
    file.unit = r.readText();
    file.fitOrder = r.readInt();
    file.count = r.readInt();
    for (std::size_t k = 0; k < ChemPointCount; ++k) {
        file.absorbance[k] = kit::ReadFiniteReal(r, path);
        file.concentration[k] = kit::ReadFiniteReal(r, path);
        file.fitted[k] = kit::ReadFiniteReal(r, path);
    }
    for (long double &c : file.coefficients)
        c = kit::ReadFiniteReal(r, path);
    file.standardDeviation = kit::ReadFiniteReal(r, path);
    return file;
}

QString ChemCalFileError(const QString &path, const ChemCalFile &file)
{
    if (file.channel < 0 || file.channel >= core::ChannelCount())
        return QStringLiteral("The calibration file %1 belongs to channel %2, which does not exist.")
            .arg(FileNameOnly(path))
            .arg(file.channel);
    // A count from 0 to ChemPointCount is accepted; 0 means a file with no points.
    if (file.count < 0 || file.count > ChemPointCount)
        return QStringLiteral("The calibration file %1 holds %2 points; it can hold 0 to %3.")
            .arg(FileNameOnly(path))
            .arg(file.count)
            .arg(ChemPointCount);
    return {};
}

QString FileNameOnly(const QString &path)
{
    // Returns the text after the last '/'; a path without '/' comes back whole.
    return path.section(QLatin1Char('/'), -1);
}

} // namespace history
