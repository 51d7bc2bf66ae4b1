#include "files/export70.h"

#include "files/commentfiles.h"
#include "files/oldexports.h"
#include "files/spectrumfile70.h"
#include "files/spectrumitems.h"
#include "files/textexport.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <cmath>
#include <limits>
#include <span>

namespace files {

namespace {

using core::global;
using core::MaxPixels;

// A version-70 file as the exports see it: its values and wavelengths by pixel number.
struct Source {
    float version = 0;
    bool older = false;         // below version 69: nothing else is read
    SpectrumFileV70 file;
    uint8_t mode = 0;           // of the table: the file's, scope for dark and reference files
    int channel = 0;            // of the custom reflectance factor
    double timeRatio = 1.0;     // irradiance: calibration integration time / integration time
    QString name;               // the spectrometer name up to its first code 0
    QString commentFile;
    QString comment;
    std::vector<float> sample = std::vector<float>(MaxPixels);
    std::vector<float> second = std::vector<float>(MaxPixels);
    std::vector<float> dark = std::vector<float>(MaxPixels);
    std::vector<float> wavelength = std::vector<float>(MaxPixels);

    bool holds(int p) const { return p >= file.StartPixel && p <= file.StopPixel; }
};

Source readSource(const QString &fileName, bool allowNoPixels)
{
    kit::BinaryReader in(fileName);
    Source s;
    s.version = in.readSingle();
    if (std::isnan(s.version))
        RefuseSpectrumFile(fileName, QStringLiteral("its version is not a number"));
    if (s.version < 69.0f) {
        s.older = true;
        return s;
    }
    if (kit::Round(s.version) > 70)
        RefuseSpectrumFile(fileName, QStringLiteral("version %1 is not a single-channel version")
                                         .arg(static_cast<double>(s.version)));
    const bool measurement = SpectrumFileKindOf(fileName) == SpectrumFileKind::Measurement;
    s.file = ReadChannelBlock(in, measurement, 2, fileName, allowNoPixels);
    const SpectrumFileV70 &f = s.file;
    s.mode = measurement ? f.Mode : static_cast<uint8_t>(core::ModeScope);
    s.channel = ChannelOfBlock(f);
    if (s.mode == core::ModeIrradiance)
        s.timeRatio = static_cast<double>(f.CalibrationTime) / static_cast<double>(f.IntegrationTime);
    const qsizetype nameEnd = f.FriendlyName.indexOf('\0');
    s.name = platform::FromWindows1252(nameEnd < 0 ? f.FriendlyName : f.FriendlyName.left(nameEnd));
    for (int p = f.StartPixel; p <= f.StopPixel; ++p) {
        const auto i = static_cast<std::size_t>(p);
        const auto item = static_cast<std::size_t>(p - f.StartPixel) * static_cast<std::size_t>(f.ValuesPerPixel);
        s.wavelength[i] = static_cast<float>(BlockWavelength(f.Coefficients, p));
        s.sample[i] = f.Data[item];
        if (f.ValuesPerPixel == 3) {
            s.second[i] = f.Data[item + 1];
            s.dark[i] = f.Data[item + 2];
        }
    }
    global.FileMode = f.Mode;
    s.commentFile = ExportCommentFile(fileName, s.mode);
    s.comment = ReadCommentText(s.commentFile);
    return s;
}

// Header lines 1 to 5 of the ASCII tables.
QStringList headerLines(const Source &s)
{
    const SpectrumFileV70 &f = s.file;
    return {s.comment, IntegrationTimeLine(kit::FixedText(f.IntegrationTime, 2)), AveragesLine(f.Averages),
            SmoothingLine(f.SmoothingPixels), SpectrometerNameLine(s.name)};
}

uint32_t timestampTicks(const Source &s, const QString &fileName)
{
    const std::optional<int64_t> ticks = kit::TryRound(s.file.ScanTimestamp);
    if (!ticks || *ticks < 0 || *ticks > std::numeric_limits<uint32_t>::max())
        RefuseSpectrumFile(fileName, QStringLiteral("timestamp %1 is not a number of ticks")
                                         .arg(static_cast<double>(s.file.ScanTimestamp)));
    return static_cast<uint32_t>(*ticks);
}

bool photonCounts(const Source &s)
{
    return s.mode == core::ModeIrradiance && global.AbsoluteIrradianceFiles;
}

bool headerWanted()
{
    return core::MainUi().checked(ui::IncludeHeader1);
}

// Where a point of an interpolating export lies: pixel i and the fraction f of the way to i + 1.
struct Position {
    int i = 0;
    float f = 0;
};

// Whether a point lies between pixel i and i + 1 (else it is pixel i itself).
bool between(const Source &s, Position at)
{
    return at.f != 0.0f && s.holds(at.i + 1);
}

// v(i) + (v(i + 1) - v(i)) * f, in double precision.
template <typename Row>
double interpolate(const Source &s, const Row &v, Position at)
{
    const auto i = static_cast<std::size_t>(at.i);
    return between(s, at) ? v[i] + (static_cast<double>(v[i + 1]) - v[i]) * at.f : v[i];
}

// The custom reflectance factor at a point of a transmittance table while "Tile1" is checked,
// else 1; asFloats takes the factors of the two pixels as four-byte floats.
double tileAt(const Source &s, Position at, bool asFloats)
{
    if (s.mode != core::ModeTransmittance || !core::MainUi().checked(ui::Tile1))
        return 1.0;
    const std::vector<double> &row = global.WhiteTile[static_cast<std::size_t>(s.channel)];
    if (!asFloats)
        return interpolate(s, row, at);
    const auto i = static_cast<std::size_t>(at.i);
    const auto a = static_cast<float>(row[i]);
    return between(s, at) ? a + (static_cast<double>(static_cast<float>(row[i + 1])) - a) * at.f : a;
}

float pixelAt(const Source &s, float wavelength)
{
    return core::WavelengthToPixelInTable(std::span<const float>(s.wavelength), static_cast<int16_t>(s.file.StartPixel),
                                          static_cast<int16_t>(s.file.StopPixel), wavelength);
}

} // namespace

void ExportAscii(uint8_t index, const QString &fileName)
{
    const Source s = readSource(fileName, true);
    if (s.older) {
        ExportAsciiOld(index, fileName);
        return;
    }
    const SpectrumFileV70 &f = s.file;
    const bool scope = s.mode == core::ModeScope;
    const bool withoutHeader = scope && global.ExportWithoutHeader;
    const bool photons = photonCounts(s);

    ExportTable out;
    if (headerWanted() && !withoutHeader) {
        out.add(headerLines(s));
        if (scope)
            out.add(TimestampLine(timestampTicks(s, fileName)));
        out.add(FullColumnHeadings(s.mode, photons));
    }
    for (int p = f.StartPixel; p <= f.StopPixel; ++p) {
        const auto i = static_cast<std::size_t>(p);
        const double sample = s.sample[i];
        QString row = WavelengthText(s.wavelength[i]) + u';';
        if (scope) {
            out.add(row + kit::FormatValue(sample));
            continue;
        }
        const double value = ModePointValue(s.mode, sample, s.second[i], s.dark[i], TileFactor(s.channel, p), s.timeRatio);
        row += kit::FormatValue(s.dark[i]) + u';' + kit::FormatValue(s.second[i]) + u';' + kit::FormatValue(sample) +
               u';' + kit::FormatValue(value);
        if (photons)
            row += u';' + kit::FormatValue(core::EnergyToPhotonFlux(s.wavelength[i], value));
        out.add(row);
    }
    out.commit(WithExtension(fileName, withoutHeader ? QStringLiteral(".txt") : ExportExtension(s.mode)), fileName,
               s.commentFile);
}

void ExportAsciiEquidistant(uint8_t index, const QString &fileName)
{
    const EquidistantGrid grid =
        CheckedEquidistantGrid(global.EquiStartWavelength, global.EquiStopWavelength, global.EquiInterval);
    const Source s = readSource(fileName, true);
    if (s.older) {
        ExportAsciiEquidistantOld(index, fileName);
        return;
    }
    const bool photons = photonCounts(s);

    ExportTable out;
    if (headerWanted()) {
        out.add(headerLines(s));
        out.add(ShortColumnHeadings(s.mode, photons));
    }
    for (const float x : EquidistantGridPoints(grid)) {
        const QString row = WavelengthText(x) + u';';
        const float q = pixelAt(s, x);
        if (!(q > 0.0f)) {
            out.add(row + QStringLiteral("n.a."));
            continue;
        }
        const Position at{static_cast<int>(q), q - static_cast<float>(static_cast<int>(q))};
        const auto sample = static_cast<float>(interpolate(s, s.sample, at));
        const auto second = static_cast<float>(interpolate(s, s.second, at));
        const auto dark = static_cast<float>(interpolate(s, s.dark, at));
        const double value = ModePointValue(s.mode, sample, second, dark, tileAt(s, at, true), s.timeRatio);
        QString text = row + EquidistantValueText(value);
        if (photons)
            text += u';' + kit::FormatValue(core::EnergyToPhotonFlux(x, value));
        out.add(text);
    }
    out.commit(WithExtension(fileName, ExportExtension(s.mode)), fileName, s.commentFile);
}

void ExportJcamp(uint8_t, const QString &fileName)
{
    const Source s = readSource(fileName, false);
    if (s.older)
        throw platform::EInOutError(QStringLiteral("%1 cannot be exported to JCAMP-DX: version %2 is older than 69")
                                        .arg(fileName)
                                        .arg(static_cast<double>(s.version)));
    const SpectrumFileV70 &f = s.file;
    const int start = f.StartPixel;
    const int stop = f.StopPixel;
    const int n = stop - start + 1;
    const auto firstX = static_cast<double>(BlockWavelength(f.Coefficients, start));
    const auto lastX = static_cast<double>(BlockWavelength(f.Coefficients, stop));
    auto refuseScale = [&] {
        throw platform::EInOutError(
            QStringLiteral("%1 cannot be exported to JCAMP-DX: its wavelengths do not rise from pixel %2 to pixel %3")
                .arg(fileName)
                .arg(start)
                .arg(stop));
    };
    if (!std::isfinite(firstX) || !std::isfinite(lastX) || (n > 1 && !(lastX > firstX)))
        refuseScale();
    // A single pixel has no step: its line takes its own wavelength.
    const double step = n > 1 ? (lastX - firstX) / (n - 1) : 0.0;

    ExportTable out;
    WriteJcampHeader(out, s.mode, fileName, n, static_cast<float>(firstX), static_cast<float>(lastX));
    const bool scope = s.mode == core::ModeScope;
    for (int p = start; p <= stop; ++p) {
        const double x = firstX + (p - start) * step;
        Position at{p, 0.0f};
        if (p != start && p != stop) {
            const float q = pixelAt(s, static_cast<float>(x));
            if (q < 0.0f)
                refuseScale();
            at = {static_cast<int>(q), q - static_cast<float>(static_cast<int>(q))};
        }
        double sample = interpolate(s, s.sample, at);
        double second = interpolate(s, s.second, at);
        double dark = interpolate(s, s.dark, at);
        if (!scope) {
            sample = static_cast<float>(sample);
            second = static_cast<float>(second);
            dark = static_cast<float>(dark);
        }
        const double y = ModePointValue(s.mode, sample, second, dark, tileAt(s, at, false), s.timeRatio);
        out.add(JcampDataLine(x, y));
    }
    out.add(JcampEndLine());
    out.commit(WithExtension(fileName, QStringLiteral(".dx")), fileName, s.commentFile);
}

} // namespace files
