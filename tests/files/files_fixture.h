#pragma once
// Shared state of two channels with known spectra, a pinned clock and date format, a fresh data
// directory and scripted dialogs; and a builder for expected float files.
#include "device_fixture.h"
#include "scripted_dialogs.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/windowmodel.h"
#include "temp_workdir.h"

#include <QDir>
#include <QFile>
#include <bit>
#include <vector>
#include <gtest/gtest.h>

namespace filestest {

// Little-endian 4-byte floats, item by item.
struct Floats {
    QByteArray bytes;
    Floats &operator<<(float v)
    {
        const auto u = std::bit_cast<uint32_t>(v);
        for (int i = 0; i < 4; ++i)
            bytes.append(static_cast<char>((u >> (8 * i)) & 0xFF));
        return *this;
    }
    Floats &repeat(float v, int n)
    {
        for (int i = 0; i < n; ++i)
            *this << v;
        return *this;
    }
    // Character codes, then 0.0 up to `items`.
    Floats &codes(const QByteArray &text, int items)
    {
        for (char c : text)
            *this << static_cast<float>(static_cast<unsigned char>(c));
        return repeat(0.0f, items - static_cast<int>(text.size()));
    }
};

// An overlap table entry of a multichannel file.
struct TableEntry {
    float channel, pixel, wavelength, edge, overlapping;
};

// A multichannel file: version 73, the number of blocks, the title, the table (unused entries
// (0, 0, 0, 0, unusedOverlapping)), then the blocks.
inline Floats MultichannelFile(const QByteArray &title, const std::vector<TableEntry> &table,
                               const std::vector<Floats> &blocks, float unusedOverlapping = 99.0f)
{
    Floats f;
    f << 73.0f << static_cast<float>(blocks.size());
    f.codes(title, 64);
    for (const TableEntry &e : table)
        f << e.channel << e.pixel << e.wavelength << e.edge << e.overlapping;
    for (std::size_t i = table.size(); i < 16; ++i)
        f << 0.0f << 0.0f << 0.0f << 0.0f << unusedOverlapping;
    for (const Floats &b : blocks)
        f.bytes += b.bytes;
    return f;
}

// The file of that name whatever its case (a rewrite keeps the case of the existing file).
inline QByteArray fileBytes(const QString &path)
{
    QFile f(kit::FindFile(path));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

inline float itemAt(const QByteArray &bytes, int item)
{
    uint32_t u = 0;
    for (int i = 0; i < 4; ++i)
        u |= static_cast<uint32_t>(static_cast<unsigned char>(bytes.at(4 * item + i))) << (8 * i);
    return std::bit_cast<float>(u);
}

inline QDateTime &pinnedTime()
{
    static QDateTime t;
    return t;
}
inline QDateTime pinnedNow()
{
    return pinnedTime();
}

// Channel 1 ("ab12cd", "Lab Unit") measures pixels 10..12; channel 0 is "ZZ9".
class FilesTest : public ::testing::Test {
protected:
    static constexpr int kStart = 10;
    static constexpr int kStop = 12;

    void SetUp() override
    {
        testsupport::ResetProgramState();
        pinnedTime() = QDateTime(QDate(2026, 12, 10), QTime(12, 34, 59));
        kit::SetNowSource(&pinnedNow);
        kit::formatSettings() = kit::FormatSettings{};  // dd-MM-yyyy, HH:mm:ss

        g.NrOfChannels = 2;
        core::AllocateSpectrumArrays();
        g.DeviceHandles.fill(core::NoDevice);
        g.ChannelActive = {1, 1};
        g.DataDir = dir.path() + u'/';
        g.ChannelNames[1] = QStringLiteral("Lab Unit");
        core::SetFixedText(g.SecureBlocks[0].SerialNumber, QStringLiteral("ZZ9"));
        core::SetFixedText(g.SecureBlocks[1].SerialNumber, QStringLiteral("ab12cd"));
        core::SetFixedText(g.DeviceConfigs[1].FriendlyName, QStringLiteral("Lab Unit"));
        g.DeviceConfigs[1].TempSensorFit[2][0] = 31.5f;
        g.DeviceConfigs[1].NrPixels = 2048;
        g.WavelengthCoefs[1] = {200.5, 0.25, -1e-5, 2e-9, 0.0};

        core::MeasConfig &c = g.MeasConfigs[1];
        c.StartPixel = kStart;
        c.StopPixel = kStop;
        c.LaserDelay = 7;
        c.LaserWidth = 9;
        c.StrobeControl = 3;
        c.DynamicDark = 1;
        c.TriggerMode = 1;
        c.TriggerSourceType = 1;
        c.IntegrationTime = 12.5f;
        c.NrOfAverages = 4;
        c.IntegrationDelay = 3;
        g.RamanLaserWavelength = 532.1;
        g.ScanTimestamp[1] = 123456789;
        g.SmoothingPixels[1] = 5;
        g.ColorTemperature = 2856.0;
        g.IntCalIntegrationTime[1] = 20.0f;
        g.LibsSettings.NrOfAverages = 6;
        for (int p = 0; p < core::MaxPixels; ++p) {
            g.ScopeData[1][p] = 100.0 + p;
            g.DarkData[1][p] = 10.0 + p;
            g.ReferenceData[1][p] = 200.0 + p;
            g.DisplayData[1][p] = 0.5 + p;
            g.IntensityCalibration[1][p] = 0.5f + static_cast<float>(p);
        }
    }
    void TearDown() override
    {
        kit::SetNowSource(nullptr);
        testsupport::ResetProgramState();
    }

    QString path(const QString &name) const { return g.DataDir + name; }

    // Header items 0..99 of a file of channel 1 saved at the pinned time with 0 V inputs.
    static Floats header(uint8_t mode)
    {
        Floats f;
        f << 70.0f;
        f.codes("ab12cd", 9);
        f.codes("Lab Unit", 64);
        f << 200.5f << 0.25f << -1e-5f << 2e-9f << 0.0f;
        f << kStart << kStop << mode << 1.0f;
        f << 532.1f << 7.0f << 9.0f << 3.0f;
        f << 25694.0f << 23946.0f << 123456792.0f;
        f << 1.0f << 5.0f << 0.0f << 1.0f << 0.0f << 1.0f;
        f << 118.69f << 0.0f << 31.5f << 0.0f;
        return f;
    }

    core::Global &g = core::global;
    testsupport::TempWorkDir dir;
    testsupport::ScriptedDialogs dialogs;
};

} // namespace filestest
