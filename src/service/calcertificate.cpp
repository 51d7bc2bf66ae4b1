/*
 * Builds the RTF calibration certificate and its file name, and computes the correlation of a
 * stored calibration. CertificateBytes writes a fixed heading, then keeps asking
 * NextCertificateRow for the used row with the lowest pixel, prints that row and clears its used
 * flag, so the caller's flags are consumed. It then lists the five coefficients, the deviation and
 * the correlation that CertificateData carries. CalibrationCorrelation stands apart, and its
 * result appears on the certificate only through CertificateData.
 */
#include "service/calcertificate.h"

#include "files/rtfwriter.h"
#include "service/wavecalibration.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"

#include <cmath>

namespace service {

namespace {

// Rows whose pixel exceeds this are never chosen, so CertificateBytes neither prints them nor
// clears them.
constexpr float kHighestPixel = 100000;

// Formats with kit::Format, then converts to Latin-1 for the RTF stream; characters outside
// Latin-1 do not survive the conversion.
QByteArray ascii(const QString &format, std::initializer_list<kit::FormatArg> args)
{
    return kit::Format(format, args).toLatin1();
}

} // namespace

long double CalibrationCorrelation(uint8_t channel, int n, const core::WavelengthCoefTable &coefs,
                                   const std::array<long double, 60> &x, const std::array<long double, 60> &y)
{
    // The arrays hold only 60 points. A negative n becomes 0, which makes both variance terms zero
    // and returns 0.
    n = std::clamp(n, 0, 60);
    long double sa = 0, sb = 0, saa = 0, sbb = 0, sab = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        const long double a = y[i];
        const long double b = core::PixelToWavelength(channel, coefs, static_cast<float>(x[i]));
        sa += a;
        sb += b;
        saa += a * a;
        sbb += b * b;
        sab += a * b;
    }
    // These are n times the variances, so r = (n·Σab − Σa·Σb) / sqrt(da·db), returned as its
    // absolute value. With n = 1, da = a² − a² = 0, so a single point gives 0.
    const long double da = n * saa - sa * sa;
    const long double db = n * sbb - sb * sb;
    if (da * db == 0)
        return 0;
    return std::abs(n * sab - sa * sb) / std::sqrt(da * db);
}

bool NextCertificateRow(const std::array<bool, 60> &used, const std::array<float, 60> &pixels, int &row)
{
    int best = -1;
    for (int r = 0; r < 60; ++r) {
        const float p = pixels[static_cast<std::size_t>(r)];
        if (!used[static_cast<std::size_t>(r)] || p > kHighestPixel)
            continue;
        // The negated comparison also takes equal pixels, so if rows 3 and 8 both hold pixel 40.0,
        // the later row 8 wins.
        if (best < 0 || !(p > pixels[static_cast<std::size_t>(best)]))
            best = r;
    }
    // row is written only on success, and the caller's loop stops on false.
    if (best < 0)
        return false;
    row = best;
    return true;
}

QByteArray CertificateBytes(const CertificateData &d, const core::WavelengthCoefTable &stored,
                            std::array<bool, 60> &used, const std::array<float, 60> &pixels,
                            const std::array<QString, 60> &standards)
{
    files::RtfWriter rtf;
    rtf.header({R"(\paperw11907 \paperh16839)", R"(\margl850 \margr850 \margt850 \margb850)"});
    rtf.line(R"(\f0 \fs20 )");
    rtf.line(R"(\par \par \par \par \par)");
    rtf.line(R"(\b        Kelmora Calibration Certificate\b0)");
    rtf.line(R"(       \par \par        Model             :)");
    rtf.line(R"(       \par        Description       :)");
    rtf.line(R"(       \par        Grating           :)");
    // The range starts at the intercept coefs[0], printed as whole nm; for example, 200.4 shows as
    // "200".
    rtf.line(ascii(QStringLiteral(R"(       \par        Bandwidth         : from %3.0f nm to %3.0f nm)"),
                   {static_cast<double>(d.coefs[0]), d.rangeEnd}));
    rtf.line(R"(       \par        Options Installed :)");
    rtf.line(QByteArray(R"(       \par        Serial Number     : )") + files::RtfEscape(d.serial) + ' ' +
             files::RtfEscape(d.channelName));
    // Lambda and delta lambda as Unicode, with the Symbol font's letters for older readers.
    const QByteArray lambda = files::RtfSymbolText(u"\u03bb", "l");
    rtf.line(R"(       \par \par \par        \b Pixel #   Present )" + lambda + "    Standard " + lambda + "      " +
             files::RtfSymbolText(u"\u0394\u03bb", "Dl") + R"(\b0)");
    rtf.line(R"(       \par        __________________________________________________)");
    rtf.line(R"(       \par )");
    int row = 0;
    // The loop ends because each pass clears used[r] for the row it took. A row whose standard
    // text is no number is cleared without printing a line. Δλ is present minus standard: present
    // 600.25 and standard 600.00 print 0.25.
    while (NextCertificateRow(used, pixels, row)) {
        const auto r = static_cast<std::size_t>(row);
        const float pixel = pixels[r];
        // The present wavelength comes from the stored table the caller passes, not from the
        // d.coefs printed below.
        const auto present = static_cast<float>(core::PixelToWavelength(d.channel, stored, pixel));
        long double value = 0;
        if (CellNumber(standards[r], value)) {
            const auto standard = static_cast<float>(value);
            rtf.line(ascii(QStringLiteral(R"(       \par        %6.1f     %7.2f     %7.2f     %7.2f)"),
                           {pixel, present, standard, present - standard}));
        }
        used[r] = false;
    }
    rtf.line(R"(       \par \par \par        \b Calibration Coefficients\b0)");
    rtf.line(R"(       \par        __________________________________________________)");
    rtf.line(R"(       \par )");
    const char *coefficientLines[5] = {
        R"(       \par        Intercept               : %17.10e)", R"(       \par        First Coefficient       : %17.10e)",
        R"(       \par        Second Coefficient      : %17.10e)", R"(       \par        Third Coefficient       : %17.10e)",
        R"(       \par        Fourth Coefficient      : %17.10e)"};
    for (std::size_t i = 0; i < 5; ++i)
        rtf.line(ascii(QString::fromLatin1(coefficientLines[i]), {static_cast<double>(d.coefs[i])}));
    rtf.line(ascii(QStringLiteral(R"(       \par        Standard Deviation      : %8.5f)"),
                   {static_cast<double>(d.deviation)}));
    rtf.line(ascii(QStringLiteral(R"(       \par        Correlation Coefficient : %12.9f)"),
                   {static_cast<double>(d.correlation)}));
    rtf.line(R"(\par \par \par \par \par \par \par)");
    rtf.line(QByteArray(R"(\par                       )") + d.date.toString(QStringLiteral("dd/MM/yyyy")).toLatin1());
    rtf.line("    __________________________");
    rtf.line(R"(\par                         (date)             (signature))");
    rtf.line("}");
    return rtf.bytes();
}

QString CertificateFileName(const QString &programDir, const QString &serial, const QString &label)
{
    // The name is appended directly to programDir, so programDir has to end with a separator. A
    // name that fails IsSafeFileNamePart gives an empty path, which the caller must check.
    const QString name = serial + QLatin1Char('_') + label;
    if (!kit::IsSafeFileNamePart(name))
        return {};
    return programDir + name + QStringLiteral(".rtf");
}

} // namespace service
