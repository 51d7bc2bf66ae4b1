/*
 * Reads spectrum files of versions 60, 50 and 40 into an OldSpectrumFile, and into a saved-graph
 * slot for display. The version is the rounded first single of the file. Each version's layout
 * follows it: version 60 has coefficients, a serial number and a pixel range, while 50 and 40 take
 * their pixel count from the program or the channel's device. Then come the per-pixel groups and a
 * trailer common to all versions. ReadOldSpectrumFile changes global state only after the whole
 * file has been read and its channel checked, so a refused or damaged file leaves displays and
 * saved graphs as they were.
 */
#include "files/oldspectrumfiles.h"

#include "files/spectrumitems.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <array>
#include <vector>

namespace files {

namespace {

using core::global;
using core::MaxChannels;
using core::MaxPixels;

uint16_t readUnsigned16(kit::BinaryReader &in, const QString &fileName, const QString &what)
{
    // The range check keeps the value within 0..65535, so the narrowing cast loses nothing.
    return static_cast<uint16_t>(ReadIntegerItem(in, 0, 65535, fileName, what));
}

// A 16-bit field taken as signed, whether it was stored signed or unsigned.
int16_t readSigned16(kit::BinaryReader &in, const QString &fileName, const QString &what)
{
    // Values above 32767 wrap on the cast: a stored 65535 becomes -1, and 40000 becomes -25536.
    return static_cast<int16_t>(ReadIntegerItem(in, -32768, 65535, fileName, what));
}

void readModeAndChannel(kit::BinaryReader &in, OldSpectrumFile &f, const QString &fileName)
{
    f.Mode = static_cast<uint8_t>(ReadIntegerItem(in, 0, 3, fileName, QStringLiteral("mode")));
    // Bounding the channel to 0..MaxChannels - 1 keeps the later indexing of DeviceConfigs,
    // WavelengthData and ChannelInSavedGraph by channel in range.
    f.Channel = static_cast<int>(ReadIntegerItem(in, 0, MaxChannels - 1, fileName, QStringLiteral("channel")));
}

// Versions 50 and 40 store no pixel count: the program's, else that of the channel's device.
int pixelCount(int channel, const QString &fileName)
{
    const int32_t program = global.NrOfPixels;
    const int device = global.DeviceConfigs[static_cast<std::size_t>(channel)].NrPixels;
    // The program's count wins when it is valid: NrOfPixels 0 with a device count of 2048 gives
    // 2048, and NrOfPixels 1024 gives 1024 whatever the device says.
    for (const int n : {program, device})
        if (n >= 2 && n <= MaxPixels)
            return n;
    RefuseSpectrumFile(fileName, QStringLiteral("no pixel count of 2 to %1 is known for channel %2 (%3, device %4)")
                                     .arg(MaxPixels)
                                     .arg(channel)
                                     .arg(program)
                                     .arg(device));
}

void addPixel(OldSpectrumFile &f, float sample, float second, float dark)
{
    f.Sample.push_back(sample);
    f.Second.push_back(second);
    f.Dark.push_back(dark);
}

// Pixel groups for pixels start..stop: the sample, and in modes 1..3 the second item and the dark.
void readGroups(kit::BinaryReader &in, OldSpectrumFile &f)
{
    for (int p = f.StartPixel; p <= f.StopPixel; ++p) {
        const float sample = in.readSingle();
        float second = 0.0f;
        float dark = 0.0f;
        // Scope files store one single per pixel; every other mode stores three, so reading the
        // wrong count would shift every later value and the trailer.
        if (f.Mode != core::ModeScope) {
            second = in.readSingle();
            dark = in.readSingle();
        }
        addPixel(f, sample, second, dark);
    }
}

// The trailer: in irradiance files the lamp's colour temperature and the calibration integration
// time (version 40: only when the colour temperature is negative), then integration time,
// averages and smoothing pixels.
void readTrailer(kit::BinaryReader &in, OldSpectrumFile &f, const QString &fileName)
{
    bool scaled = false;
    uint16_t calibrationTime = 0;
    if (f.Mode == core::ModeIrradiance) {
        const float colorTemperature = in.readSingle();
        // A version-40 irradiance file stores the calibration time only after a negative colour
        // temperature; otherwise no scaling takes place and TimeRatio stays 1.
        scaled = f.Version != 40 || colorTemperature < 0.0f;
        if (scaled)
            calibrationTime = readUnsigned16(in, fileName, QStringLiteral("calibration integration time"));
    }
    f.IntegrationTime = readUnsigned16(in, fileName, QStringLiteral("integration time"));
    f.Averages = readSigned16(in, fileName, QStringLiteral("number of averages"));
    f.Smoothing = readSigned16(in, fileName, QStringLiteral("smoothing pixels"));
    if (!scaled)
        return;
    // This guards the division below. A calibration time of 100 ms with an integration time of 50
    // ms gives a TimeRatio of 2.0.
    if (f.IntegrationTime == 0)
        RefuseSpectrumFile(fileName, QStringLiteral("integration time 0 ms cannot scale irradiance values"));
    f.TimeRatio = static_cast<double>(calibrationTime) / f.IntegrationTime;
}

void readVersion60(kit::BinaryReader &in, OldSpectrumFile &f, const QString &fileName)
{
    for (float &c : f.Coefficients)
        c = in.readSingle();
    // The nine codes are kept as raw bytes with any code 0, and are decoded from Windows-1252 only
    // where they are shown.
    f.SerialNumber = ReadCharacterCodes(in, 9);
    const int64_t start = ReadIntegerItem(in, -32768, 32767, fileName, QStringLiteral("start pixel"));
    const int64_t stop = ReadIntegerItem(in, -32768, 32767, fileName, QStringLiteral("stop pixel"));
    // Both ends must lie within the pixel arrays. A stop below start passes this check, but
    // readGroups then reads no pixels, leaving Sample empty.
    if (start < 0 || start >= MaxPixels || stop < 0 || stop >= MaxPixels)
        RefuseSpectrumFile(fileName, QStringLiteral("pixel range %1..%2 is outside 0..%3").arg(start).arg(stop).arg(MaxPixels - 1));
    f.StartPixel = static_cast<int>(start);
    f.StopPixel = static_cast<int>(stop);
    readModeAndChannel(in, f, fileName);
    readGroups(in, f);
}

void ReadSpectrumFileV5(kit::BinaryReader &in, OldSpectrumFile &f, const QString &fileName)
{
    readModeAndChannel(in, f, fileName);
    f.StartPixel = 0;
    // With a pixel count n, the file covers pixels 0..n - 1.
    f.StopPixel = pixelCount(f.Channel, fileName) - 1;
    readGroups(in, f);
}

// Blocks of n - 1 values (pixels 0..n - 2): the sample, or dark, reference and sample; the last
// pixel holds 0.
void ReadSpectrumFileV4(kit::BinaryReader &in, OldSpectrumFile &f, const QString &fileName)
{
    readModeAndChannel(in, f, fileName);
    const int n = pixelCount(f.Channel, fileName);
    f.StartPixel = 0;
    f.StopPixel = n - 1;
    // Each block holds n - 1 singles, since the last pixel is not stored.
    auto block = [&in, n] {
        std::vector<float> values;
        for (int p = 0; p < n - 1; ++p)
            values.push_back(in.readSingle());
        return values;
    };
    if (f.Mode == core::ModeScope) {
        f.Sample = block();
        f.Second.assign(f.Sample.size(), 0.0f);
        f.Dark.assign(f.Sample.size(), 0.0f);
    } else {
        // Version 40 stores its blocks in the order dark, reference, sample; the assignments
        // follow that order.
        f.Dark = block();
        f.Second = block();
        f.Sample = block();
    }
    // The zero pixel brings each vector to n entries, matching StopPixel = n - 1, so callers can
    // index from StartPixel without a special case.
    addPixel(f, 0.0f, 0.0f, 0.0f);
}

} // namespace

OldSpectrumFile ReadOldSpectrumLayout(kit::BinaryReader &in, int64_t version, const QString &fileName)
{
    OldSpectrumFile f;
    f.Version = static_cast<int16_t>(version);
    // Any version other than 60 or 50 takes the version-40 layout, so callers pass only versions
    // already checked by IsOldSpectrumVersion.
    if (version == 60)
        readVersion60(in, f, fileName);
    else if (version == 50)
        ReadSpectrumFileV5(in, f, fileName);
    else
        ReadSpectrumFileV4(in, f, fileName);
    // The trailer follows the pixel data in all three versions, so it is read last.
    readTrailer(in, f, fileName);
    return f;
}

int64_t ReadOldSpectrumVersion(const QString &fileName)
{
    kit::BinaryReader in(fileName);
    return kit::Round(in.readSingle());
}

bool IsOldSpectrumVersion(int64_t version)
{
    return version == 40 || version == 50 || version == 60;
}

OldSpectrumFile ReadOldSpectrumLayout(const QString &fileName)
{
    kit::BinaryReader in(fileName);
    const int64_t version = kit::Round(in.readSingle());
    if (!IsOldSpectrumVersion(version))
        RefuseSpectrumFile(fileName, QStringLiteral("version %1 is not 60, 50 or 40").arg(version));
    return ReadOldSpectrumLayout(in, version, fileName);
}

QString NotAGraphicFileFormat(const QString &fileName)
{
    return QStringLiteral("Graphic File: ") + fileName + QStringLiteral(" not in Quintelle 4.x or 5.x or 6.x or 7.x format");
}

bool ReadOldSpectrumFile(uint8_t slot, const QString &fileName, int16_t &channel, uint16_t &integrationTime,
                         int16_t &averages, int16_t &smoothingPixels)
{
    auto &g = global;
    kit::BinaryReader in(fileName);
    const int64_t version = kit::Round(in.readSingle());
    if (!IsOldSpectrumVersion(version)) {
        platform::MessageDlg(NotAGraphicFileFormat(fileName), platform::MsgDlgType::Information, platform::mbOK);
        return false;
    }
    // The row must hold MaxPixels entries because the pixel index written below can reach
    // MaxPixels - 1. This check comes before the file is read.
    if (slot >= core::SavedGraphSlots || slot >= g.SavedGraphData.size() ||
        g.SavedGraphData[slot].size() < static_cast<std::size_t>(MaxPixels))
        throw platform::EInOutError(
            QStringLiteral("Cannot show %1: saved-graph slot %2 is not available").arg(fileName).arg(slot));
    const OldSpectrumFile f = ReadOldSpectrumLayout(in, version, fileName);
    const bool hasChannel = IsProgramChannel(f.Channel);
    // Version 60 carries its own wavelength coefficients and can be shown without a program
    // channel; versions 50 and 40 cannot.
    if (!hasChannel && f.Version <= 50) {
        platform::MessageDlg(QStringLiteral("Graphic File: ") + fileName +
                                 QStringLiteral(" cannot be shown: it needs the wavelengths of channel %1, which is not present")
                                     .arg(f.Channel),
                             platform::MsgDlgType::Information, platform::mbOK);
        return false;
    }

    auto &d = g.Displays[slot];
    d.Loaded = 1;
    d.Version = f.Version;
    d.StartPixel = static_cast<int16_t>(f.StartPixel);
    d.StopPixel = static_cast<int16_t>(f.StopPixel);
    if (f.Version == 60) {
        d.Coefficients = f.Coefficients;
        d.SerialNumber = platform::FromWindows1252(f.SerialNumber);
        // Only slot 0 marks the main caption, and only when the serial differs from the current
        // one; the text shown stops at the first code 0.
        if (slot == 0 && d.SerialNumber != g.SerialText) {
            const qsizetype zero = f.SerialNumber.indexOf('\0');
            const QString shown =
                platform::FromWindows1252(zero < 0 ? f.SerialNumber : f.SerialNumber.left(zero));
            core::MainUi().setCaption(ui::Form1, core::MainUi().caption(ui::Form1) +
                                                                   QStringLiteral(" ...Displaying S/N: ") + shown);
        }
    }
    std::vector<double> &row = g.SavedGraphData[slot];
    for (std::size_t i = 0; i < f.Sample.size(); ++i) {
        const int p = f.StartPixel + static_cast<int>(i);
        // Only transmittance values are corrected by the channel's per-pixel tile factor; 1.0
        // leaves the other modes unchanged.
        const double tile = f.Mode == core::ModeTransmittance ? TileFactor(f.Channel, p) : 1.0;
        row[static_cast<std::size_t>(p)] = ModePointValue(f.Mode, f.Sample[i], f.Second[i], f.Dark[i], tile, f.TimeRatio);
    }
    // A channel that is not one of the program's is not flagged, which keeps the index within the
    // program's channels.
    if (hasChannel)
        g.ChannelInSavedGraph[static_cast<std::size_t>(f.Channel)] = 1;
    g.FileMode = f.Mode;
    // -1 can reach the caller only for version 60, since versions 50 and 40 without a program
    // channel were refused above.
    channel = static_cast<int16_t>(hasChannel ? f.Channel : -1);
    integrationTime = f.IntegrationTime;
    averages = f.Averages;
    smoothingPixels = f.Smoothing;
    return true;
}

} // namespace files
