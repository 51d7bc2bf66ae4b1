#pragma once
// Item-level helpers shared by the spectrum file writers and readers: every item is a 4-byte
// float, integers and character codes included.
#include <QByteArray>
#include <QString>
#include <cstdint>

namespace kit {
class BinaryReader;
class BinaryWriter;
}

namespace files {

// Throws platform::EInOutError: "<file> is not a readable spectrum file: <reason>".
[[noreturn]] void RefuseSpectrumFile(const QString &fileName, const QString &reason);

// An integer item (rounded, halves to even); refuses the file when it lies outside low..high.
int64_t ReadIntegerItem(kit::BinaryReader &in, int64_t low, int64_t high, const QString &fileName,
                        const QString &what);

// Items of a device's friendly name.
constexpr int NameItems = 64;

// `items` character codes (the low byte of each rounded item), code 0 included.
QByteArray ReadCharacterCodes(kit::BinaryReader &in, int items);
// The codes, then 0.0 up to `items` (codes beyond `items` are not written).
void WriteCharacterCodes(kit::BinaryWriter &out, const QByteArray &codes, int items);

// A stored text up to its first code 0.
QString UpToZero(const QString &text);

// The value of one point of a measurement: the sample in mode 0, absorbance in mode 1,
// transmittance times tile in mode 2, (sample - dark) / factor times timeRatio in mode 3 (0 where
// the factor is below 0.001 in magnitude).
double ModePointValue(uint8_t mode, double sample, double second, double dark, double tile, double timeRatio);

// The channel's custom reflectance factor at the pixel while "Tile1" is checked, else 1.
double TileFactor(int channel, int pixel);

// A channel below NrOfChannels whose wavelength row exists: what a saved graph can belong to.
bool IsProgramChannel(int channel);

// The value a reader shows for one pixel of a measurement: ModePointValue with the channel's
// custom reflectance factor and no time scaling.
double SavedPointValue(uint8_t mode, double sample, double second, double dark, int channel, int pixel);

} // namespace files
