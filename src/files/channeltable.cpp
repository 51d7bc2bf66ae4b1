/*
 * Turns a single-channel spectrum into export text rows, either per stored pixel or per point of
 * an equidistant grid. For grid rows, each wavelength is located as a fractional pixel, and the
 * sample, reference and dark are interpolated linearly between neighbouring pixels. Mode values
 * come from ModePointValue with a tile factor. That factor is 1 unless the table is transmittance,
 * Tile is set and the main window's Tile1 item is checked.
 */
#include "files/channeltable.h"

#include "files/commentfiles.h"
#include "files/spectrumitems.h"
#include "state/formulas.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

#include <span>

namespace files {

void ChannelTable::readComment(const QString &fileName)
{
    // Mode picks which comment file beside the export's file name is read.
    CommentFile = ExportCommentFile(fileName, Mode);
    Comment = ReadCommentText(CommentFile);
}

float PixelOfWavelength(const ChannelTable &t, float wavelength)
{
    return core::WavelengthToPixelInTable(std::span<const float>(t.Table), static_cast<int16_t>(t.Start),
                                          static_cast<int16_t>(t.Stop), wavelength);
}

PixelPosition PositionOf(float pixel)
{
    // Truncation toward zero splits 12.25 into pixel 12 and fraction 0.25.
    const int i = static_cast<int>(pixel);
    return {i, pixel - static_cast<float>(i)};
}

namespace {

// Whether a point lies between pixel I and I + 1 (else it is pixel I itself).
bool between(const ChannelTable &t, PixelPosition at)
{
    return at.F != 0.0f && t.inPixelRange(at.I + 1);
}

template <typename Row>
double interpolate(const ChannelTable &t, const Row &v, PixelPosition at)
{
    const auto i = static_cast<std::size_t>(at.I);
    // Example: v[12] = 2, v[13] = 6 and F = 0.25 give 2 + 4 * 0.25 = 3, computed in double.
    return between(t, at) ? v[i] + (static_cast<double>(v[i + 1]) - v[i]) * at.F : v[i];
}

bool tileApplies(const ChannelTable &t)
{
    return t.Tile && t.Mode == core::ModeTransmittance && core::MainUi().checked(ui::Tile1);
}

} // namespace

double InterpolateAt(const ChannelTable &t, const std::vector<float> &v, PixelPosition at)
{
    return interpolate(t, v, at);
}

double TileAt(const ChannelTable &t, PixelPosition at, bool asFloats)
{
    if (!tileApplies(t))
        return 1.0;
    // The factor row is chosen by Channel and read at the same pixel position as the data.
    const std::vector<double> &row = core::global.WhiteTile[static_cast<std::size_t>(t.Channel)];
    if (!asFloats)
        return interpolate(t, row, at);
    const auto i = static_cast<std::size_t>(at.I);
    // With asFloats each factor is rounded to float first, and only the difference is taken in
    // double.
    const auto a = static_cast<float>(row[i]);
    return between(t, at) ? a + (static_cast<double>(static_cast<float>(row[i + 1])) - a) * at.F : a;
}

void AddPixelRows(ExportTable &out, const ChannelTable &t, bool photons)
{
    for (int p = t.Start; p <= t.Stop; ++p) {
        const auto i = static_cast<std::size_t>(p);
        const double sample = t.Sample[i];
        QString row = WavelengthText(t.Wavelength[i]) + u';';
        if (t.Mode == core::ModeScope) {
            out.add(row + kit::FormatValue(sample));
            continue;
        }
        // Per-pixel rows take the factor of that pixel from TileFactor instead of interpolating a
        // row.
        const double tile = tileApplies(t) ? TileFactor(t.Channel, p) : 1.0;
        const double value = ModePointValue(t.Mode, sample, t.Second[i], t.Dark[i], tile, t.TimeRatio);
        row += kit::FormatValue(t.Dark[i]) + u';' + kit::FormatValue(t.Second[i]) + u';' + kit::FormatValue(sample) +
               u';' + kit::FormatValue(value);
        if (photons)
            row += u';' + kit::FormatValue(core::EnergyToPhotonFlux(t.Wavelength[i], value));
        out.add(row);
    }
}

void AddGridRows(ExportTable &out, const ChannelTable &t, const EquidistantGrid &grid, PhotonText photons)
{
    for (const float x : EquidistantGridPoints(grid)) {
        const QString row = WavelengthText(x) + u';';
        const float q = PixelOfWavelength(t, x);
        // The negated test also sends 0 and NaN to "n.a.", besides negative positions.
        if (!(q > 0.0f)) {
            out.add(row + QStringLiteral("n.a."));
            continue;
        }
        const PixelPosition at = PositionOf(q);
        // Each value is interpolated in double and then rounded to float, so ModePointValue gets
        // float inputs as it does for pixel rows.
        const auto sample = static_cast<float>(interpolate(t, t.Sample, at));
        const auto second = static_cast<float>(interpolate(t, t.Second, at));
        const auto dark = static_cast<float>(interpolate(t, t.Dark, at));
        const double value = ModePointValue(t.Mode, sample, second, dark, TileAt(t, at, true), t.TimeRatio);
        QString text = row + EquidistantValueText(value);
        if (photons != PhotonText::None) {
            const double flux = core::EnergyToPhotonFlux(x, value);
            text += u';' + (photons == PhotonText::Fixed ? EquidistantValueText(flux) : kit::FormatValue(flux));
        }
        out.add(text);
    }
}

} // namespace files
