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

// What an older file holds, read and checked in full before anything is applied.
struct OldFile {
    int16_t version = 0;
    std::array<float, 5> coefficients{};  // version 60 only
    QByteArray serial;                    // version 60 only: 9 character codes
    int start = 0;
    int stop = -1;
    uint8_t mode = 0;
    int channel = 0;
    std::vector<double> values;           // pixels start..stop
    uint16_t integrationTime = 0;
    int16_t averages = 0;
    int16_t smoothing = 0;
};

uint16_t readUnsigned16(kit::BinaryReader &in, const QString &fileName, const QString &what)
{
    return static_cast<uint16_t>(ReadIntegerItem(in, 0, 65535, fileName, what));
}

// A 16-bit field taken as signed, whether it was stored signed or unsigned.
int16_t readSigned16(kit::BinaryReader &in, const QString &fileName, const QString &what)
{
    return static_cast<int16_t>(ReadIntegerItem(in, -32768, 65535, fileName, what));
}

void readModeAndChannel(kit::BinaryReader &in, OldFile &f, const QString &fileName)
{
    f.mode = static_cast<uint8_t>(ReadIntegerItem(in, 0, 3, fileName, QStringLiteral("mode")));
    f.channel = static_cast<int>(ReadIntegerItem(in, 0, MaxChannels - 1, fileName, QStringLiteral("channel")));
}

// Versions 50 and 40 store no pixel count: the program's, else that of the channel's device.
int pixelCount(int channel, const QString &fileName)
{
    const int32_t program = global.NrOfPixels;
    const int device = global.DeviceConfigs[static_cast<std::size_t>(channel)].NrPixels;
    for (const int n : {program, device})
        if (n >= 2 && n <= MaxPixels)
            return n;
    RefuseSpectrumFile(fileName, QStringLiteral("no pixel count of 2 to %1 is known for channel %2 (%3, device %4)")
                                     .arg(MaxPixels)
                                     .arg(channel)
                                     .arg(program)
                                     .arg(device));
}

// Pixel groups for pixels start..stop: the sample, and in modes 1..3 the second item and the dark.
void readGroups(kit::BinaryReader &in, OldFile &f)
{
    for (int p = f.start; p <= f.stop; ++p) {
        const double sample = in.readSingle();
        double second = 0.0;
        double dark = 0.0;
        if (f.mode != core::ModeScope) {
            second = in.readSingle();
            dark = in.readSingle();
        }
        f.values.push_back(SavedPointValue(f.mode, sample, second, dark, f.channel, p));
    }
}

// The trailer: in irradiance files the lamp's colour temperature and the calibration integration
// time (version 40: only when the colour temperature is negative), then integration time,
// averages and smoothing pixels; irradiance values are scaled by Tcal / Tint.
void readTrailer(kit::BinaryReader &in, OldFile &f, const QString &fileName, bool version40)
{
    bool scaled = false;
    uint16_t calibrationTime = 0;
    if (f.mode == core::ModeIrradiance) {
        const float colorTemperature = in.readSingle();
        scaled = !version40 || colorTemperature < 0.0f;
        if (scaled)
            calibrationTime = readUnsigned16(in, fileName, QStringLiteral("calibration integration time"));
    }
    f.integrationTime = readUnsigned16(in, fileName, QStringLiteral("integration time"));
    f.averages = readSigned16(in, fileName, QStringLiteral("number of averages"));
    f.smoothing = readSigned16(in, fileName, QStringLiteral("smoothing pixels"));
    if (!scaled)
        return;
    if (f.integrationTime == 0)
        RefuseSpectrumFile(fileName, QStringLiteral("integration time 0 ms cannot scale irradiance values"));
    for (double &v : f.values)
        v = v * calibrationTime / f.integrationTime;
}

OldFile readVersion60(kit::BinaryReader &in, const QString &fileName)
{
    OldFile f;
    f.version = 60;
    for (float &c : f.coefficients)
        c = in.readSingle();
    f.serial = ReadCharacterCodes(in, 9);
    const int64_t start = ReadIntegerItem(in, -32768, 32767, fileName, QStringLiteral("start pixel"));
    const int64_t stop = ReadIntegerItem(in, -32768, 32767, fileName, QStringLiteral("stop pixel"));
    if (start < 0 || start >= MaxPixels || stop < 0 || stop >= MaxPixels)
        RefuseSpectrumFile(fileName, QStringLiteral("pixel range %1..%2 is outside 0..%3").arg(start).arg(stop).arg(MaxPixels - 1));
    f.start = static_cast<int>(start);
    f.stop = static_cast<int>(stop);
    readModeAndChannel(in, f, fileName);
    readGroups(in, f);
    readTrailer(in, f, fileName, false);
    return f;
}

OldFile ReadSpectrumFileV5(kit::BinaryReader &in, const QString &fileName)
{
    OldFile f;
    f.version = 50;
    readModeAndChannel(in, f, fileName);
    f.start = 0;
    f.stop = pixelCount(f.channel, fileName) - 1;
    readGroups(in, f);
    readTrailer(in, f, fileName, false);
    return f;
}

// Blocks of n - 1 values (pixels 0..n - 2): the sample, or dark, reference and sample; the last
// pixel reads 0.
OldFile ReadSpectrumFileV4(kit::BinaryReader &in, const QString &fileName)
{
    OldFile f;
    f.version = 40;
    readModeAndChannel(in, f, fileName);
    const int n = pixelCount(f.channel, fileName);
    f.start = 0;
    f.stop = n - 1;
    auto block = [&in, n] {
        std::vector<double> values;
        for (int p = 0; p < n - 1; ++p)
            values.push_back(in.readSingle());
        return values;
    };
    if (f.mode == core::ModeScope) {
        for (const double s : block())
            f.values.push_back(s);
    } else {
        const std::vector<double> dark = block();
        const std::vector<double> second = block();
        const std::vector<double> sample = block();
        for (int p = 0; p < n - 1; ++p) {
            const auto i = static_cast<std::size_t>(p);
            f.values.push_back(SavedPointValue(f.mode, sample[i], second[i], dark[i], f.channel, p));
        }
    }
    f.values.push_back(0.0);
    readTrailer(in, f, fileName, true);
    return f;
}

} // namespace

bool ReadOldSpectrumFile(uint8_t slot, const QString &fileName, int16_t &channel, uint16_t &integrationTime,
                         int16_t &averages, int16_t &smoothingPixels)
{
    auto &g = global;
    kit::BinaryReader in(fileName);
    const int64_t version = kit::Round(in.readSingle());
    if (version != 40 && version != 50 && version != 60) {
        platform::MessageDlg(QStringLiteral("Graphic File: ") + fileName +
                                 QStringLiteral(" not in Quintelle 4.x or 5.x or 6.x or 7.x format"),
                             platform::MsgDlgType::Information, platform::mbOK);
        return false;
    }
    if (slot >= core::SavedGraphSlots || slot >= g.SavedGraphData.size() ||
        g.SavedGraphData[slot].size() < static_cast<std::size_t>(MaxPixels))
        throw platform::EInOutError(
            QStringLiteral("Cannot show %1: saved-graph slot %2 is not available").arg(fileName).arg(slot));
    const OldFile f = version == 60   ? readVersion60(in, fileName)
                      : version == 50 ? ReadSpectrumFileV5(in, fileName)
                                      : ReadSpectrumFileV4(in, fileName);
    const bool hasChannel = IsProgramChannel(f.channel);
    if (!hasChannel && f.version <= 50) {
        platform::MessageDlg(QStringLiteral("Graphic File: ") + fileName +
                                 QStringLiteral(" cannot be shown: it needs the wavelengths of channel %1, which is not present")
                                     .arg(f.channel),
                             platform::MsgDlgType::Information, platform::mbOK);
        return false;
    }

    auto &d = g.Displays[slot];
    d.Loaded = 1;
    d.Version = f.version;
    d.StartPixel = static_cast<int16_t>(f.start);
    d.StopPixel = static_cast<int16_t>(f.stop);
    if (f.version == 60) {
        d.Coefficients = f.coefficients;
        d.SerialNumber = platform::FromWindows1252(f.serial);
        if (slot == 0 && d.SerialNumber != g.SerialText) {
            const qsizetype zero = f.serial.indexOf('\0');
            const QString shown = platform::FromWindows1252(zero < 0 ? f.serial : f.serial.left(zero));
            core::MainUi().setCaption(ui::Form1, core::MainUi().caption(ui::Form1) +
                                                                   QStringLiteral(" ...Displaying S/N: ") + shown);
        }
    }
    std::copy(f.values.begin(), f.values.end(), g.SavedGraphData[slot].begin() + f.start);
    if (hasChannel)
        g.ChannelInSavedGraph[static_cast<std::size_t>(f.channel)] = 1;
    g.FileMode = f.mode;
    channel = static_cast<int16_t>(hasChannel ? f.channel : -1);
    integrationTime = f.integrationTime;
    averages = f.averages;
    smoothingPixels = f.smoothing;
    return true;
}

} // namespace files
