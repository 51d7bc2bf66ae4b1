/*
 * Computes the stray-light test's figures without a window. It holds a fixed table of five
 * long-pass filters numbered from 1, count thresholds chosen by ADC resolution, a cut of the stop
 * wavelength by detector type, and the filter proposed for a wavelength range. ComputeStrayLight
 * integrates the signal with TrapezoidIntegral and scales the left share by a ratio of wavelength
 * spans. StrayLightReportBytes writes the figures and the chart picture as an RTF document.
 */
#include "service/straylight.h"

#include "files/rtfwriter.h"
#include "state/kit/numtext.h"

#include <algorithm>
#include <cmath>

namespace service {

const std::array<StrayFilter, 5> &StrayFilters()
{
    // Built on the first call and shared after that; filter number k sits at index k - 1.
    static const std::array<StrayFilter, 5> filters{{
        {QStringLiteral("WG-305-3"), 305, 270},
        {QStringLiteral("GG-455-3"), 455, 430},
        {QStringLiteral("OG-550-3"), 550, 520},
        {QStringLiteral("RG-695-3"), 695, 640},
        {QStringLiteral("RG-850-3"), 850, 750},
    }};
    return filters;
}

const StrayFilter *StrayFilterNumber(int number)
{
    // Numbers 0, negative numbers and numbers above 5 all give nullptr, so the index below is
    // always in range.
    if (number < 1 || number > static_cast<int>(StrayFilters().size()))
        return nullptr;
    return &StrayFilters()[static_cast<std::size_t>(number - 1)];
}

StrayThresholds StrayThresholdsFor(bool highResAdc)
{
    if (highResAdc)
        return {55000.0f, 66000.0f, -5000.0f};
    return {15000.0f, 17000.0f, -1000.0f};
}

double StrayStopWavelength(uint8_t detectorType, double stopWavelength)
{
    // Type 4 keeps its range. Every other type is cut: type 9 with stop 1200 gives 1170, and any
    // other type with stop 1200 gives 1100, while a stop of 1050 is kept.
    if (detectorType == 4)
        return stopWavelength;
    const double limit = detectorType == 9 ? 1170.0 : 1100.0;
    return stopWavelength > limit ? limit : stopWavelength;
}

int DefaultStrayFilter(double startWavelength, double stopWavelength, int previous)
{
    const double mid = (startWavelength + stopWavelength) / 2;
    // best starts above any real distance, so the first qualifying filter is taken; the strict <
    // keeps the lower number on a tie. Example: range 200-1100 has mid 650, and the distances are
    // 345, 195, 100, 45 and 200, so filter 4 (695 nm, integrate to 640 > 200) is chosen.
    double best = 9999.0;
    int chosen = previous;
    for (int number = 1; number <= static_cast<int>(StrayFilters().size()); ++number) {
        const StrayFilter &f = *StrayFilterNumber(number);
        const double distance = std::abs(mid - f.filterWavelength);
        if (distance < best && f.integrateTo > startWavelength) {
            best = distance;
            chosen = number;
        }
    }
    return chosen;
}

double TrapezoidIntegral(std::span<const double> w, std::span<const double> y, int first, int last)
{
    double sum = 0;
    // Each step adds the trapezoid between pixel i and i+1, so pixel last is read too; first >=
    // last adds nothing and gives 0.
    for (int i = first; i < last; ++i) {
        const auto k = static_cast<std::size_t>(i);
        sum += (w[k + 1] - w[k]) * (y[k] + y[k + 1]) / 2;
    }
    return sum;
}

StrayLightResult ComputeStrayLight(std::span<const double> w, std::span<const double> y, int start, int stop,
                                   int limit)
{
    StrayLightResult r;
    const int pixels = static_cast<int>(std::min(w.size(), y.size()));
    // Keeps every index used below inside both arrays, and keeps limit off start so the span
    // ratio's denominator is not the width of zero pixels.
    if (start < 0 || stop >= pixels || start > stop || limit < 0 || limit >= pixels || limit == start)
        return r;
    r.left = TrapezoidIntegral(w, y, start, limit);
    r.total = TrapezoidIntegral(w, y, start, stop);
    // With a total of 0 the result stays invalid, though left and total are already filled in.
    if (r.total == 0)
        return r;
    const auto at = [&w](int i) { return w[static_cast<std::size_t>(i)]; };
    r.span = (at(stop) - at(limit)) / (at(limit) - at(start));
    // Written as !(span >= 0) so that a NaN span is flagged as well as a negative one.
    r.negativeSpan = !(r.span >= 0);
    // Example: left 200, total 10000 and span 2 give 200 / 10000 x 100 x 2 = 4 percent.
    r.percent = r.left / r.total * 100 * r.span;
    r.valid = true;
    return r;
}

QByteArray StrayLightReportBytes(const StrayReport &report, const QByteArray &jpeg)
{
    const auto text = [](const QString &format, std::initializer_list<kit::FormatArg> args) {
        // Formats with the C-style format and its arguments, then takes the bytes as Latin-1 for
        // the RTF stream.
        return kit::Format(format, args).toLatin1();
    };
    files::RtfWriter rtf;
    // Page size and margins, in RTF twips.
    rtf.header({QByteArrayLiteral(R"(\paperw11907 \paperh16839)"),
                QByteArrayLiteral(R"(\margl850 \margr850 \margt850 \margb850)")});
    rtf.line(R"(\f0 \fs24 \b Kelmora Stray Light Measurement Report\b0)");
    rtf.line(R"(\fs18 \par \par Model             :)");
    rtf.line(R"(\par Description       :)");
    rtf.line(R"(\par Grating           :)");
    rtf.line(R"(\par Options Installed :)");
    rtf.line(QByteArrayLiteral(R"(\par Serial Number     : )") + files::RtfEscape(report.serial));
    rtf.line(text(QStringLiteral(R"(\par Wavelength Range  : %4.0f - %4.0f nm)"),
                  {report.startWavelength, report.stopWavelength}));
    rtf.line(QByteArrayLiteral(R"(\par )") + QByteArray(52, '_'));
    rtf.line(R"(\par )");
    rtf.line(R"(\par Parameters used:)");
    rtf.line(R"(\par )");
    rtf.line(text(QStringLiteral(R"(\par Integration Time  :  %4.1f msec)"), {report.integrationTime}));
    rtf.line(text(QStringLiteral(R"(\par Averaging #       :  %4d)"), {report.averages}));
    rtf.line(text(QStringLiteral(R"(\par Filter Wavelength :  %4d nm)"), {report.filterWavelength}));
    rtf.line(text(QStringLiteral(R"(\par Integrate to      :  %4d nm)"), {report.integrateTo}));
    rtf.line(R"(\par \par )");
    rtf.line(R"(\par Results:)");
    // The doubled %% prints a single percent sign after the number.
    rtf.line(text(QStringLiteral(R"(\par \par Stray Light       :  %5.2f %%)"), {report.strayLight}));
    rtf.line(R"(\par (Left Integrated Counts as a percentage of all Integrated Counts))");
    rtf.line(R"(\par \par )");
    // The chart picture sits between the results and the legend lines that explain its colours.
    rtf.jpegPicture(jpeg);
    rtf.line(R"(\par )");
    rtf.line(R"(\par The red line represents the measured spectrum in Scope Mode.)");
    rtf.line(R"(\par The blue line represents the limit of the left Integration Area.)");
    rtf.line(R"(\par \par \par \par )");
    // The date, as dd/MM/yyyy, is padded with spaces to sit above the date caption of the
    // signature line.
    rtf.line(QByteArrayLiteral(R"(\par)") + QByteArray(23, ' ') + report.date.toString(QStringLiteral("dd/MM/yyyy")).toLatin1());
    rtf.line(QByteArray(4, ' ') + QByteArray(26, '_'));
    rtf.line(R"(\par                         (date)             (signature))");
    rtf.line("}");
    return rtf.bytes();
}

} // namespace service
