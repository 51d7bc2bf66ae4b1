#pragma once
// Shared state of two channels with known spectra, a pinned clock and date format, a fresh data
// directory and scripted dialogs; and a builder for expected float files.
#include "device_fixture.h"
#include "scripted_dialogs.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/uinames.h"
#include "state/windowmodel.h"
#include "temp_workdir.h"

#include <QDir>
#include <QFile>
#include <array>
#include <bit>
#include <vector>
#include <gtest/gtest.h>

namespace filestest {

// Lines of a text file, each ended by CR LF.
inline QByteArray lines(std::initializer_list<const char *> list)
{
    QByteArray bytes;
    for (const char *line : list)
        bytes += QByteArray(line) + "\r\n";
    return bytes;
}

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

// Versions 50 and 40: version, mode, channel, then data and trailer.
inline Floats plain(float version, float mode, float channel, const std::vector<float> &rest)
{
    Floats f;
    f << version << mode << channel;
    for (float v : rest)
        f << v;
    return f;
}

// A channel block (a version-70 file without its version item) built by hand: wavelength
// c0 + c1 p + higher[0] p^2 + ... over pixels start..stop.
struct Block {
    int channel = 0;
    float c0 = 0;
    float c1 = 1;
    int start = 0;
    int stop = 0;
    uint8_t mode = 0;
    std::vector<float> data;  // one item per pixel, three in modes 1..3
    float integrationTime = 10.0f;
    QByteArray serial = "S1";
    QByteArray name = "Dev";
    float calibrationTime = 20.0f;
    std::array<float, 3> higher{};
    // Irradiance items after the calibration time; by default quantity 0, 1 m, 4 pi sr, 600 um, 0.
    std::vector<float> irradianceItems{0.0f, 1.0f, 12.566371f, 600.0f, 0.0f};
};

inline Floats blockBytes(const Block &b)
{
    Floats f;
    f.codes(b.serial, 9).codes(b.name, 64);
    f << b.c0 << b.c1 << b.higher[0] << b.higher[1] << b.higher[2];
    f << static_cast<float>(b.start) << static_cast<float>(b.stop) << static_cast<float>(b.mode)
      << static_cast<float>(b.channel);
    f << 532.0f << 7.0f << 9.0f << 3.0f;              // laser wavelength, delay, width, strobe
    f << 1.0f << 2.0f << 4000000000.0f;               // time, date, scan time stamp
    f << 1.0f << 5.0f << 0.0f << 1.0f << 2.0f << 1.0f;  // dynamic dark, smoothing, model, trigger
    f << 30.5f << 0.0f << 25.25f << 0.0f;             // board and detector temperatures
    for (float v : b.data)
        f << v;
    f << b.integrationTime << 4.0f << 3.0f;
    if (b.mode == 3) {
        f << -2856.0f << b.calibrationTime;
        for (float v : b.irradianceItems)
            f << v;
    }
    return f;
}

inline QByteArray mergedFile(const std::vector<Block> &blocks, const std::vector<TableEntry> &table,
                             const QByteArray &title = "Title")
{
    std::vector<Floats> bytes;
    for (const Block &b : blocks)
        bytes.push_back(blockBytes(b));
    return MultichannelFile(title, table, bytes).bytes;
}

// Version 60 of channel 1, pixels start..stop, coefficients c0, 2, 0.5.
inline Floats v60(float start, float stop, float mode, const std::vector<float> &data, float version = 60.0f,
                  const QByteArray &serial = "OLD60", float channel = 1, float c0 = 500.0f)
{
    Floats f;
    f << version << c0 << 2.0f << 0.5f << 0.0f << 0.0f;
    f.codes(serial, 9) << start << stop << mode << channel;
    for (float v : data)
        f << v;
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

// The text exports: source files in the data directory, the tables they leave there.
class ExportTest : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        setChecked(ui::IncludeHeader1, true);
        setChecked(ui::Tile1, false);
    }
    static void setChecked(const QString &name, bool on) { core::MainUi().setChecked(name, on); }
    void put(const QString &name, const QByteArray &bytes) { writeBytes(path(name), bytes); }
    // The names in the folder, sorted, one text.
    std::string listing() const
    {
        QStringList names = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        names.sort();
        return names.join(u' ').toStdString();
    }
    // The lines of a written table without their CR LF.
    QList<QByteArray> outputLines(const QString &name) const
    {
        QList<QByteArray> l = fileBytes(path(name)).split('\n');
        for (QByteArray &line : l)
            line.chop(line.endsWith('\r') ? 1 : 0);
        if (!l.isEmpty() && l.last().isEmpty())
            l.removeLast();
        return l;
    }
};

} // namespace filestest
