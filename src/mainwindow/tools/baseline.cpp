/*
 * Writes and reads baseline correction files and turns the marks into baseline points. Writing
 * puts the connection flag first, then one mark per line. Reading parses the flag with StrToInt
 * and each later line as one float, refusing a bad line through kit::ThrowInvalidNumericInput.
 * BaselinePoints either copies the marks or hands them to core::SplineResample.
 */
#include "mainwindow/tools/baseline.h"

#include "platform/ioerror.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"
#include "state/wavelength.h"

#include <cmath>

namespace mainwindow {

void WriteBaselineFile(const QString &path, bool spline, std::span<const double> marks)
{
    QStringList lines{spline ? QStringLiteral("1") : QStringLiteral("0")};
    for (double x : marks)
        lines << kit::Format(QStringLiteral("%.3f"), {x});
    kit::WriteTextLines(path, lines);
}

BaselineFile ReadBaselineFile(const QString &path)
{
    BaselineFile file;
    const QStringList lines = kit::ReadTextLines(path);
    if (lines.isEmpty())
        return file;
    const auto refuse = [&](qsizetype i) { kit::ThrowInvalidNumericInput(path, static_cast<int>(i + 1), lines[i]); };
    try {
        file.connection = kit::StrToInt(lines.first().trimmed());
    } catch (const platform::EConvertError &) {
        refuse(0);
    }
    if (file.connection != 0 && file.connection != 1)
        refuse(0);
    // Lines past MaxBaselineMarks marks are left unread without error: 4000 mark lines give 3648
    // marks.
    for (qsizetype i = 1; i < lines.size() && file.marks.size() < MaxBaselineMarks; ++i) {
        float x = 0;
        // A word for a number that is not finite ("nan", "1.#INF") is skipped as text: the mark
        // would be read as 0 or wrong.
        if (kit::HoldsNonFiniteWord(lines[i]))
            refuse(i);
        // An empty line skips parsing, so x stays 0 and becomes a mark at 0.
        if (!lines[i].isEmpty()) {
            bool error = false;
            try {
                kit::ParseFloatList(1, lines[i], &x, error);
            } catch (const platform::EConvertError &) {
                refuse(i);
            }
        }
        // The mark's "%.3f" text must read back: finite, its integer part within 32 bits.
        if (!std::isfinite(x) || std::fabs(x) >= 2147483648.0f)
            refuse(i);
        file.marks.push_back(x);
    }
    return file;
}

void BaselinePoints(std::span<const double> x, std::span<const double> y, bool spline, std::vector<double> &outX,
                    std::vector<double> &outY)
{
    // Only pairs are used: 5 x and 4 y give 4 points.
    const std::size_t n = std::min(x.size(), y.size());
    if (!spline) {
        outX.assign(x.begin(), x.begin() + static_cast<std::ptrdiff_t>(n));
        outY.assign(y.begin(), y.begin() + static_cast<std::ptrdiff_t>(n));
        return;
    }
    // Cleared so the outputs hold only what the resample gives.
    outX.clear();
    outY.clear();
    core::SplineResample(x, y, static_cast<int>(n), outX, outY);
}

} // namespace mainwindow
