#include "core/device/detection.h"

#include "core/device/TWelcomeF.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/binstream.h"
#include "state/kit/filelookup.h"
#include "state/kit/settingsfile.h"
#include "core/device/wavecalfiles.h"
#include "state/windowmodel.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "platform/tickclock.h"

#include <QDir>
#include <algorithm>

namespace core {

namespace {

constexpr int kActivationRetries = 6;

QString countText(int n)
{
    return QStringLiteral("%1 Ostrelon-USB2 spectrometer%2 detected").arg(n).arg(n == 1 ? "" : "s");
}

// The first line of "comport.ini"; a file that cannot be read counts as missing.
bool readComPort(const QString &path, int16_t &port)
{
    const QString found = kit::FindFile(path);
    if (found.isEmpty())
        return false;
    try {
        kit::SettingsReader reader(found);
        port = static_cast<int16_t>(reader.readInt());
        return true;
    } catch (const platform::EInOutError &) {
        return false;
    }
}

// Wavelength coefficients of the simulated channels from "simulation.cfg": per channel 4
// ignored doubles, then c0..c4. A file that cannot be read counts as missing.
bool readSimulationCoefficients(const QString &path)
{
    const QString found = kit::FindFile(path);
    if (found.isEmpty())
        return false;
    try {
        kit::BinaryReader reader(found);
        std::array<std::array<double, 5>, MaxChannels> coefs{};
        for (auto &row : coefs) {
            for (int i = 0; i < 4; ++i)
                reader.readDouble();
            for (double &c : row)
                c = reader.readDouble();
        }
        global.WavelengthCoefs = coefs;
        return true;
    } catch (const platform::EInOutError &) {
        return false;
    }
}

// Reads a record by the driver's size-query protocol: ask with size 0 for the size, then read
// with exactly that size. A size other than the record's is a failed read.
template <typename Record, typename Read>
int32_t sizeQueryRead(Record &record, Read read)
{
    uint32_t needed = 0;
    int32_t r = read(0u, needed, nullptr);
    if (r != platform::QVX_ERR_SIZE && r != 0)
        return r;
    if (needed != sizeof(Record))
        return platform::QVX_ERR_SIZE;
    Record buffer{};
    r = read(needed, needed, &buffer);
    if (r == 0)
        record = buffer;
    return r;
}

void showLabel(TWelcomeF *splash, int label, const QString &text)
{
    if (!splash)
        return;
    splash->ShowLine(label, text);
    platform::Delay(1);
}

} // namespace

uint8_t SyncRoleOf(char c)
{
    return c >= '0' && c <= '3' ? static_cast<uint8_t>(c - '0') : static_cast<uint8_t>('c');
}

void DetectSpectrometers(TWelcomeF *splash)
{
    Global &g = global;
    for (int ch = 0; ch < MaxChannels; ++ch) {
        g.ChannelActive[ch] = 0;
        g.HighResAdcActive[ch] = false;
        g.DarkTemperature[ch] = -100.0f;
        g.BoardTemperature[ch] = -100.0f;
    }
    g.HighResAdc = false;
    g.ProgramDir = QDir::currentPath() + '/';
    g.IgnoreToAllClick = false;
    MainUi().setVisible(QStringLiteral("StoreCalibrationinEEPROM1"), false);
    g.SimulationMode = false;
    g.MaxCounts = 16384;
    g.DeviceHandles.fill(NoDevice);
    g.ReenumerateDevices = true;

    int32_t found = platform::QVX_Init(0);
    if (found > 0) {
        showLabel(splash, 2, countText(found));
    } else {
        showLabel(splash, 2, QStringLiteral("No Ostrelon-USB2 spectrometer detected"));
        platform::Delay(100);
        platform::QVX_Done();
        platform::Delay(100);
        if (readComPort(g.ProgramDir + QStringLiteral("comport.ini"), g.ComPortNumber)) {
            found = platform::QVX_Init(g.ComPortNumber);
            if (found > 0)
                showLabel(splash, 2, countText(found));
        }
    }

    if (found > 0) {
        platform::QVX_Register(MainWindowHandle());
        g.SimulationMode = false;
        LoadWavelengthCalibrations(splash);
    } else {
        platform::QVX_Done();
        g.SimulationMode = true;
        g.SerialText = QStringLiteral("simulation");
        if (!readSimulationCoefficients(g.ProgramDir + QStringLiteral("simulation.cfg"))) {
            for (int ch = 0; ch < MaxChannels; ++ch) {
                g.WavelengthCoefs[ch] = {100.0, 0.5, 0.0, 0.0, 0.0};
                g.DeviceConfigs[ch].StandAloneMeas.StartPixel = 0;
                g.DeviceConfigs[ch].StandAloneMeas.StopPixel = 2047;
            }
        }
        g.NrOfChannels = 8;
        g.NrOfPixels = 2048;
    }

    g.SkipPixelsLeft.fill(0);
    g.SkipPixelsRight.fill(0);

    if (!g.SimulationMode) {
        for (int ch = 0; ch < g.NrOfChannels; ++ch) {
            SecureBlock &block = g.SecureBlocks[ch];
            const QString serial = FixedText(block.SerialNumber);
            if (serial == QLatin1String("0605125U1") || serial == QLatin1String("0605126U1")) {
                const bool master = serial.endsWith(QLatin1String("5U1"));
                block.SyncRole = master ? '3' : '2';
                g.SyncRoles[ch] = master ? RoleFixedMaster : RoleFixedSlave;
                platform::QVX_SetSecure(g.DeviceHandles[ch], platform::Kr4107AccessCode(), block);
            } else {
                g.SyncRoles[ch] = SyncRoleOf(block.SyncRole);
            }
        }
        MainUi().setVisible(QStringLiteral("MergeChannelSettings1"), g.NrOfChannels > 1);
        if (g.NrOfChannels < 2)
            g.MergeSettings.MergeEnabled = false;
        else
            CallHook(hooks.ReadMergeSettings);
    }

    for (const char *name : {"Channel1", "ToolButton2", "Chanbtn", "N5"})
        MainUi().setVisible(QString::fromLatin1(name), false);
}

void UpdateList(int, TWelcomeF *splash)
{
    Global &g = global;
    if (g.SimulationMode)
        return;
    const int32_t n = platform::QVX_GetNrOfDevices();
    if (n <= 0) {
        g.NrOfChannels = 0;
        return;
    }
    std::vector<DeviceIdentity> list(static_cast<std::size_t>(n));
    uint32_t needed = 0;
    const int32_t listed = platform::QVX_GetList(static_cast<uint32_t>(n * sizeof(DeviceIdentity)),
                                                 needed, list.data());
    // The driver's count is outside input: never more entries than the buffer or the channels.
    const int m = std::clamp<int32_t>(listed, 0, std::min<int32_t>(n, MaxChannels));

    for (int ch = 0; ch < m; ++ch) {
        platform::Delay(100);
        g.DeviceIdentities[ch] = list[static_cast<std::size_t>(ch)];
        g.DeviceConfigRead[ch] = false;
        const QString serial = FixedText(g.DeviceIdentities[ch].SerialNumber);
        showLabel(splash, ch + 3, QStringLiteral("Serialnr %1, Status: Available").arg(serial));

        g.DeviceHandles[ch] = platform::QVX_Activate(g.DeviceIdentities[ch]);
        for (int retry = 0; retry < kActivationRetries && g.DeviceHandles[ch] == NoDevice; ++retry) {
            platform::Delay(500);
            g.DeviceHandles[ch] = platform::QVX_Activate(g.DeviceIdentities[ch]);
        }
        if (g.DeviceHandles[ch] == NoDevice) {
            platform::ShowMessage(QStringLiteral("Error opening device ") + serial);
            g.ChannelActive[ch] = 0;
            g.ChannelNames[ch] = QStringLiteral("Not Activated at Program Start");
            continue;
        }

        const int32_t handle = g.DeviceHandles[ch];
        // A block that cannot be read must not leave another device's serial behind.
        g.SecureBlocks[ch] = SecureBlock{};
        const int32_t configResult = sizeQueryRead(g.DeviceConfigs[ch], [handle](uint32_t size, uint32_t &need, DeviceConfig *buf) {
            return platform::QVX_GetParameter(handle, size, need, buf);
        });
        const int32_t secureResult = sizeQueryRead(g.SecureBlocks[ch], [handle](uint32_t size, uint32_t &need, SecureBlock *buf) {
            return platform::QVX_GetSecure(handle, size, platform::Kr4107AccessCode(), need, buf);
        });
        if (configResult != 0) {
            // Without its configuration the channel cannot measure, and nothing unread may ever
            // be written back to the device: the channel stays out of use.
            platform::ShowMessage(QStringLiteral("Error reading eeprom structure device ") + serial);
            platform::QVX_Deactivate(handle);
            g.DeviceHandles[ch] = NoDevice;
            g.ChannelActive[ch] = 0;
            continue;
        }
        g.DeviceConfigRead[ch] = true;
        if (secureResult != 0)
            platform::ShowMessage(QStringLiteral("Error in QVX_GetSecure, code %1").arg(secureResult));

        g.ChannelActive[ch] = 1;
        g.ChannelNames[ch] = FixedText(g.DeviceConfigs[ch].FriendlyName);
        showLabel(splash, ch + 3, QStringLiteral("Serialnr %1, Status: Activated").arg(serial));
    }
    for (int ch = m; ch < MaxChannels; ++ch)
        g.ChannelActive[ch] = 0;
    g.NrOfChannels = static_cast<int16_t>(m);
}

} // namespace core
