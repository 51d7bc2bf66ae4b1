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

void readModeAndChannel(kit::BinaryReader &in, uint8_t &mode, int &channel, const QString &fileName)
{
    mode = static_cast<uint8_t>(ReadIntegerItem(in, 0, 3, fileName, QStringLiteral("mode")));
    channel = static_cast<int>(ReadIntegerItem(in, 0, MaxChannels - 1, fileName, QStringLiteral("channel")));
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
std::vector<float> readGroups(kit::BinaryReader &in, int start, int stop, uint8_t mode)
{
    const int items = (stop - start + 1) * (mode == core::ModeScope ? 1 : 3);
    std::vector<float> data;
    data.reserve(static_cast<std::size_t>(std::max(items, 0)));
    for (int i = 0; i < items; ++i)
        data.push_back(in.readSingle());
    return data;
}

std::vector<double> pointValues(const std::vector<float> &data, uint8_t mode, int channel, int start)
{
    const std::size_t per = mode == core::ModeScope ? 1 : 3;
    std::vector<double> values;
    values.reserve(data.size() / per);
    for (std::size_t i = 0; i + per <= data.size(); i += per) {
        const int p = start + static_cast<int>(i / per);
        values.push_back(per == 1 ? data[i] : SavedPointValue(mode, data[i], data[i + 1], data[i + 2], channel, p));
    }
    return values;
}

// The trailer: in irradiance files the lamp's colour temperature and the calibration integration
// time (version 40: only when the colour temperature is negative), then integration time,
// averages and smoothing pixels.
struct Trailer {
    float colorTemperature = 0;
    bool scaled = false;  // irradiance values are scaled by Tcal / Tint
    uint16_t calibrationTime = 0;
    uint16_t integrationTime = 0;
    int16_t averages = 0;
    int16_t smoothing = 0;
};

Trailer readTrailer(kit::BinaryReader &in, uint8_t mode, const QString &fileName, bool version40)
{
    Trailer t;
    if (mode == core::ModeIrradiance) {
        t.colorTemperature = in.readSingle();
        t.scaled = !version40 || t.colorTemperature < 0.0f;
        if (t.scaled)
            t.calibrationTime = readUnsigned16(in, fileName, QStringLiteral("calibration integration time"));
    }
    t.integrationTime = readUnsigned16(in, fileName, QStringLiteral("integration time"));
    t.averages = readSigned16(in, fileName, QStringLiteral("number of averages"));
    t.smoothing = readSigned16(in, fileName, QStringLiteral("smoothing pixels"));
    if (t.scaled && t.integrationTime == 0)
        RefuseSpectrumFile(fileName, QStringLiteral("integration time 0 ms cannot scale irradiance values"));
    return t;
}

void applyTrailer(OldFile &f, const Trailer &t)
{
    f.integrationTime = t.integrationTime;
    f.averages = t.averages;
    f.smoothing = t.smoothing;
    if (t.scaled)
        for (double &v : f.values)
            v = v * t.calibrationTime / t.integrationTime;
}

OldFile readVersion60(kit::BinaryReader &in, const QString &fileName)
{
    const SpectrumFileV60 v = ReadSpectrumFileV60(in, fileName);
    OldFile f;
    f.version = 60;
    f.coefficients = v.Coefficients;
    f.serial = v.SerialNumber;
    f.start = v.StartPixel;
    f.stop = v.StopPixel;
    f.mode = v.Mode;
    f.channel = v.Channel;
    f.values = pointValues(v.Data, v.Mode, v.Channel, v.StartPixel);
    applyTrailer(f, {v.ColorTemperature, v.Mode == core::ModeIrradiance, v.CalibrationTime, v.IntegrationTime,
                     v.Averages, v.SmoothingPixels});
    return f;
}

OldFile ReadSpectrumFileV5(kit::BinaryReader &in, const QString &fileName)
{
    OldFile f;
    f.version = 50;
    readModeAndChannel(in, f.mode, f.channel, fileName);
    f.start = 0;
    f.stop = pixelCount(f.channel, fileName) - 1;
    f.values = pointValues(readGroups(in, f.start, f.stop, f.mode), f.mode, f.channel, f.start);
    applyTrailer(f, readTrailer(in, f.mode, fileName, false));
    return f;
}

// Blocks of n - 1 values (pixels 0..n - 2): the sample, or dark, reference and sample; the last
// pixel reads 0.
OldFile ReadSpectrumFileV4(kit::BinaryReader &in, const QString &fileName)
{
    OldFile f;
    f.version = 40;
    readModeAndChannel(in, f.mode, f.channel, fileName);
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
    applyTrailer(f, readTrailer(in, f.mode, fileName, true));
    return f;
}

} // namespace

SpectrumFileV60 ReadSpectrumFileV60(kit::BinaryReader &in, const QString &fileName)
{
    SpectrumFileV60 f;
    for (float &c : f.Coefficients)
        c = in.readSingle();
    f.SerialNumber = ReadCharacterCodes(in, 9);
    const int64_t start = ReadIntegerItem(in, -32768, 32767, fileName, QStringLiteral("start pixel"));
    const int64_t stop = ReadIntegerItem(in, -32768, 32767, fileName, QStringLiteral("stop pixel"));
    if (start < 0 || start >= MaxPixels || stop < 0 || stop >= MaxPixels)
        RefuseSpectrumFile(fileName, QStringLiteral("pixel range %1..%2 is outside 0..%3").arg(start).arg(stop).arg(MaxPixels - 1));
    f.StartPixel = static_cast<int>(start);
    f.StopPixel = static_cast<int>(stop);
    readModeAndChannel(in, f.Mode, f.Channel, fileName);
    f.ValuesPerPixel = f.Mode == core::ModeScope ? 1 : 3;
    f.Data = readGroups(in, f.StartPixel, f.StopPixel, f.Mode);
    const Trailer t = readTrailer(in, f.Mode, fileName, false);
    f.ColorTemperature = t.colorTemperature;
    f.CalibrationTime = t.calibrationTime;
    f.IntegrationTime = t.integrationTime;
    f.Averages = t.averages;
    f.SmoothingPixels = t.smoothing;
    return f;
}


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
