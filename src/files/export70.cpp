/*
 * Reads a single-channel spectrum file of version 69 or 70 into a ChannelTable once, then turns it
 * into a plain ASCII table, a table resampled on an equidistant grid, or a JCAMP-DX file.
 * readSource sends older files to the older-version exports, checks the version and fills the
 * table with per-pixel wavelengths and sample, second and dark values. Each export builds an
 * ExportTable in memory and commits it beside the source in one step. readSource also sets
 * global.FileMode as a side effect.
 */
#include "files/export70.h"

#include "files/channeltable.h"
#include "files/oldexports.h"
#include "files/spectrumfile70.h"
#include "files/spectrumitems.h"
#include "files/textexport.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"

#include <cmath>
#include <limits>

namespace files {

namespace {

using core::global;

// A version-70 file as the exports see it.
struct Source {
    float version = 0;
    bool older = false;         // below version 69: nothing else is read
    SpectrumFileV70 file;
    ChannelTable table;         // the mode of dark and reference files is scope
    QString name;               // the spectrometer name up to its first code 0
};

Source readSource(const QString &fileName, bool allowNoPixels)
{
    kit::BinaryReader in(fileName);
    Source s;
    // The version is the file's first four-byte float. A NaN is refused, and anything below 69
    // returns at once with older set, so the caller hands the file on.
    s.version = in.readSingle();
    if (std::isnan(s.version))
        RefuseSpectrumFile(fileName, QStringLiteral("its version is not a number"));
    if (s.version < 69.0f) {
        s.older = true;
        return s;
    }
    // The check is on the rounded version, so a fraction just above 70 still passes.
    if (kit::Round(s.version) > 70)
        RefuseSpectrumFile(fileName, QStringLiteral("version %1 is not a single-channel version")
                                         .arg(static_cast<double>(s.version)));
    const bool measurement = SpectrumFileKindOf(fileName) == SpectrumFileKind::Measurement;
    s.file = ReadChannelBlock(in, measurement, 2, fileName, allowNoPixels);
    const SpectrumFileV70 &f = s.file;
    ChannelTable &t = s.table;
    t.Mode = measurement ? f.Mode : static_cast<uint8_t>(core::ModeScope);
    t.Channel = ChannelOfBlock(f);
    t.Start = f.StartPixel;
    t.Stop = f.StopPixel;
    // TimeRatio is set only for irradiance, as calibration time over integration time; 100 over 50
    // gives 2.
    if (t.Mode == core::ModeIrradiance)
        t.TimeRatio = static_cast<double>(f.CalibrationTime) / static_cast<double>(f.IntegrationTime);
    const qsizetype nameEnd = f.FriendlyName.indexOf('\0');
    s.name = platform::FromWindows1252(nameEnd < 0 ? f.FriendlyName : f.FriendlyName.left(nameEnd));
    for (int p = f.StartPixel; p <= f.StopPixel; ++p) {
        const auto i = static_cast<std::size_t>(p);
        // Values are stored pixel after pixel, ValuesPerPixel each, counted from StartPixel. With
        // three values, StartPixel + 2 starts at item 6 and holds sample, second and dark in that
        // order. With one value only Sample is filled.
        const auto item = static_cast<std::size_t>(p - f.StartPixel) * static_cast<std::size_t>(f.ValuesPerPixel);
        t.Table[i] = static_cast<float>(BlockWavelength(f.Coefficients, p));
        t.Wavelength[i] = t.Table[i];
        t.Sample[i] = f.Data[item];
        if (f.ValuesPerPixel == 3) {
            t.Second[i] = f.Data[item + 1];
            t.Dark[i] = f.Data[item + 2];
        }
    }
    // FileMode takes the stored mode even for dark and reference files, whose table mode is scope.
    global.FileMode = f.Mode;
    t.readComment(fileName);
    return s;
}

// Header lines 1 to 5 of the ASCII tables.
QStringList headerLines(const Source &s)
{
    const SpectrumFileV70 &f = s.file;
    return {s.table.Comment, IntegrationTimeLine(kit::FixedText(f.IntegrationTime, 2)), AveragesLine(f.Averages),
            SmoothingLine(f.SmoothingPixels), SpectrometerNameLine(s.name)};
}

uint32_t timestampTicks(const Source &s, const QString &fileName)
{
    // TryRound gives nothing for a value that cannot be rounded. Negatives and values above
    // 4294967295 don't fit the 32-bit tick count and are refused too.
    const std::optional<int64_t> ticks = kit::TryRound(s.file.ScanTimestamp);
    if (!ticks || *ticks < 0 || *ticks > std::numeric_limits<uint32_t>::max())
        RefuseSpectrumFile(fileName, QStringLiteral("timestamp %1 is not a number of ticks")
                                         .arg(static_cast<double>(s.file.ScanTimestamp)));
    return static_cast<uint32_t>(*ticks);
}

bool photonCounts(const Source &s)
{
    return s.table.Mode == core::ModeIrradiance && global.AbsoluteIrradianceFiles;
}

} // namespace

void ExportAscii(uint8_t index, const QString &fileName)
{
    const Source s = readSource(fileName, true);
    if (s.older) {
        ExportAsciiOld(index, fileName);
        return;
    }
    const ChannelTable &t = s.table;
    const bool scope = t.Mode == core::ModeScope;
    // With ExportWithoutHeader a scope table gets neither header nor mode extension. It is written
    // as ".txt" even while the header box is checked.
    const bool withoutHeader = scope && global.ExportWithoutHeader;
    const bool photons = photonCounts(s);

    ExportTable out;
    if (AsciiHeaderChecked() && !withoutHeader) {
        out.add(headerLines(s));
        // Only scope tables carry the timestamp line, and a bad timestamp refuses the file here,
        // before anything is committed.
        if (scope)
            out.add(TimestampLine(timestampTicks(s, fileName)));
        out.add(FullColumnHeadings(t.Mode, photons));
    }
    AddPixelRows(out, t, photons);
    out.commit(WithExtension(fileName, withoutHeader ? QStringLiteral(".txt") : ExportExtension(t.Mode)), fileName,
               t.CommentFile);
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
    const ChannelTable &t = s.table;
    const bool photons = photonCounts(s);

    ExportTable out;
    if (AsciiHeaderChecked()) {
        out.add(headerLines(s));
        // The grid table has no timestamp line and takes the short headings.
        out.add(ShortColumnHeadings(t.Mode, photons));
    }
    AddGridRows(out, t, grid, photons ? PhotonText::FormatValue : PhotonText::None);
    out.commit(WithExtension(fileName, ExportExtension(t.Mode)), fileName, t.CommentFile);
}

void ExportJcamp(uint8_t, const QString &fileName)
{
    const Source s = readSource(fileName, false);
    if (s.older)
        throw platform::EInOutError(QStringLiteral("%1 cannot be exported to JCAMP-DX: version %2 is older than 69")
                                        .arg(fileName)
                                        .arg(static_cast<double>(s.version)));
    const SpectrumFileV70 &f = s.file;
    const ChannelTable &t = s.table;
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
    // The end pixels' wavelengths must be finite and, with more than one pixel, strictly rising,
    // because X is written at even steps between them.
    if (!std::isfinite(firstX) || !std::isfinite(lastX) || (n > 1 && !(lastX > firstX)))
        refuseScale();
    // A single pixel has no step: its line takes its own wavelength.
    const double step = n > 1 ? (lastX - firstX) / (n - 1) : 0.0;

    ExportTable out;
    WriteJcampHeader(out, t.Mode, fileName, n, static_cast<float>(firstX), static_cast<float>(lastX));
    const bool scope = t.Mode == core::ModeScope;
    for (int p = start; p <= stop; ++p) {
        // Pixels 10 to 12 at 400 and 410 nm give step 5 and x values of 400, 405 and 410.
        const double x = firstX + (p - start) * step;
        PixelPosition at{p, 0.0f};
        // The end pixels are read at their own position. An interior x is mapped back to a
        // fractional pixel, and a negative answer means no pixel holds it, which refuses the file.
        if (p != start && p != stop) {
            const float q = PixelOfWavelength(t, static_cast<float>(x));
            if (q < 0.0f)
                refuseScale();
            at = PositionOf(q);
        }
        double sample = InterpolateAt(t, t.Sample, at);
        double second = InterpolateAt(t, t.Second, at);
        double dark = InterpolateAt(t, t.Dark, at);
        // Outside scope mode the interpolated values are rounded to four-byte float precision
        // before ModePointValue combines them.
        if (!scope) {
            sample = static_cast<float>(sample);
            second = static_cast<float>(second);
            dark = static_cast<float>(dark);
        }
        const double y = ModePointValue(t.Mode, sample, second, dark, TileAt(t, at, false), t.TimeRatio);
        out.add(JcampDataLine(x, y));
    }
    out.add(JcampEndLine());
    out.commit(WithExtension(fileName, QStringLiteral(".dx")), fileName, t.CommentFile);
}

} // namespace files
