/*
 * Reads and writes the four-byte float items of spectrum files, and turns measured counts into the
 * values a saved file shows. Integer and character items go through readSingleAsInt; a value out
 * of range goes to RefuseSpectrumFile, which always throws. SavedPointValue joins ModePointValue
 * with TileFactor.
 */
#include "files/spectrumitems.h"

#include "platform/ioerror.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <cmath>

namespace files {

void RefuseSpectrumFile(const QString &fileName, const QString &reason)
{
    throw platform::EInOutError(QStringLiteral("%1 is not a readable spectrum file: %2").arg(fileName, reason));
}

int64_t ReadIntegerItem(kit::BinaryReader &in, int64_t low, int64_t high, const QString &fileName,
                        const QString &what)
{
    const int64_t value = in.readSingleAsInt();
    // Both bounds are inclusive: with low 1 and high 8, a value of 8 passes and 9 refuses the
    // file.
    if (value < low || value > high)
        RefuseSpectrumFile(fileName, QStringLiteral("%1 %2 is outside %3..%4").arg(what).arg(value).arg(low).arg(high));
    return value;
}

QByteArray ReadCharacterCodes(kit::BinaryReader &in, int items)
{
    QByteArray codes;
    codes.reserve(items);
    for (int i = 0; i < items; ++i)
        codes.append(static_cast<char>(in.readSingleAsInt() & 0xFF));
    return codes;
}

void WriteCharacterCodes(kit::BinaryWriter &out, const QByteArray &codes, int items)
{
    int i = 0;
    for (; i < items && i < codes.size(); ++i)
        out.writeSingle(static_cast<float>(static_cast<unsigned char>(codes[i])));
    for (; i < items; ++i)
        out.writeSingle(0.0f);
}

double ModePointValue(uint8_t mode, double sample, double second, double dark, double tile, double timeRatio)
{
    switch (mode) {
    case core::ModeScope:
        return sample;
    case core::ModeAbsorbance:
        return core::AbsorbancePoint(sample, second, dark);
    case core::ModeTransmittance:
        return core::TransmittancePoint(sample, second, dark) * tile;
    default:
        // Every other mode, 3 included, divides the dark-corrected counts by the second value; a
        // second value under 0.001 in magnitude gives 0 instead.
        return std::fabs(second) < 0.001 ? 0.0 : (sample - dark) / second * timeRatio;
    }
}

double TileFactor(int channel, int pixel)
{
    const auto &tile = core::global.WhiteTile;
    const auto row = static_cast<std::size_t>(channel);
    const auto p = static_cast<std::size_t>(pixel);
    // The factor applies only while Tile1 is checked and the pixel lies inside the channel's
    // WhiteTile row; otherwise 1.0 leaves the value unchanged.
    if (core::MainUi().checked(ui::Tile1) && row < tile.size() && p < tile[row].size())
        return tile[row][p];
    return 1.0;
}

bool IsProgramChannel(int channel)
{
    const auto &g = core::global;
    // A channel must lie below both NrOfChannels and MaxChannels, and its wavelength row must hold
    // at least MaxPixels entries.
    return channel >= 0 && channel < std::min<int>(g.NrOfChannels, core::MaxChannels) &&
           static_cast<std::size_t>(channel) < g.WavelengthData.size() &&
           g.WavelengthData[static_cast<std::size_t>(channel)].size() >= static_cast<std::size_t>(core::MaxPixels);
}

double SavedPointValue(uint8_t mode, double sample, double second, double dark, int channel, int pixel)
{
    // The tile is looked up only in transmittance mode, the one mode that multiplies by it;
    // timeRatio is fixed at 1.
    return ModePointValue(mode, sample, second, dark, mode == core::ModeTransmittance ? TileFactor(channel, pixel) : 1.0,
                          1.0);
}

QString UpToZero(const QString &text)
{
    const qsizetype zero = text.indexOf(QChar(0));
    return zero < 0 ? text : text.left(zero);
}

} // namespace files
