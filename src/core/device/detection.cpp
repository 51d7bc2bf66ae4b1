/*
 * Detects spectrometers at start-up and fills the shared device state. It resets the per-channel
 * tables, tries USB, then the COM port saved in comport.ini, and falls back to eight simulated
 * channels of 2048 pixels when neither finds a device. With real devices it registers the main
 * window, loads wavelength calibrations and sets each channel's sync role from its protected
 * block. The helpers read and write comport.ini and read simulation.cfg through the shared
 * settings loader. That loader takes a parse step, which returns an apply step.
 */
#include "core/device/detection.h"

#include "core/device/TWelcomeF.h"
#include "core/device/devicelist.h"
#include "core/device/devicesettingsfile.h"
#include "core/device/wavecalfiles.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/binstream.h"
#include "state/kit/filelookup.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QDir>
#include <algorithm>

namespace core {

namespace {

QString countText(int n)
{
    // A count of 1 leaves the plural s off; 3 gives "3 ... spectrometers detected".
    return QStringLiteral("%1 Ostrelon-USB2 spectrometer%2 detected").arg(n).arg(n == 1 ? "" : "s");
}

// The port of "comport.ini"; a file that cannot be read counts as missing and is told, and stays
// as the user wrote it.
bool readComPort(int16_t &port)
{
    bool read = false;
    try {
        // The parse step only reads the file; the lambda it returns does the assignment. port and
        // read therefore change only when the loader runs that step, and a read error reaches the
        // warning below with false returned.
        LoadSettingsFile(
            QStringLiteral("comport.ini"),
            [&](const QString &path) {
                const int16_t inFile = ReadComPort(path);
                return [&, inFile] {
                    port = inFile;
                    read = true;
                };
            },
            [] {}, [] {}, DamagedSettings::Report);
    } catch (const platform::EInOutError &e) {
        platform::MessageDlg(QStringLiteral("comport.ini was skipped: ") + e.message(), platform::MsgDlgType::Warning,
                             platform::mbOK);
    }
    return read;
}

} // namespace

int16_t ReadComPort(const QString &path)
{
    // A file users write by hand too: its first line counts, whether a line end follows it or not.
    kit::SettingsReader reader = kit::SettingsReader::fromLines(kit::ReadTextLines(path), path);
    // readBounded keeps the value within 1..99, so it fits int16_t before the cast.
    return static_cast<int16_t>(reader.readBounded("COM port", 1, 99));
}

void SaveComPort(int16_t port)
{
    kit::SettingsWriter writer(SettingsPath(QStringLiteral("comport.ini")));
    writer.writeInt(port);
    writer.commit();
}

std::array<std::array<double, 5>, 8> ReadSimulationCoefficients(const QString &path)
{
    kit::BinaryReader reader(path);
    std::array<std::array<double, 5>, 8> coefs{};
    for (auto &row : coefs) {
        // All 8 × 9 values are read in sequence before any rise check. A short file therefore
        // fails while reading, before any row is judged.
        for (int i = 0; i < 4; ++i)
            reader.readDouble();
        for (double &c : row)
            c = reader.readSingleRangeDouble();
    }
    for (const auto &row : coefs)
        CheckWavelengthsRise(path, row, SimulatedPixels);
    return coefs;
}

bool LoadSimulationCoefficients()
{
    bool taken = false;
    // Nothing writes the file: without it nothing is made.
    LoadSettingsFile(
        QStringLiteral("simulation.cfg"),
        [&taken](const QString &path) {
            // The coefficients are read in the parse step, so a file that throws never reaches
            // WavelengthCoefs; the apply step copies all eight rows at once.
            return [&taken, coefs = ReadSimulationCoefficients(path)] {
                global.WavelengthCoefs = coefs;
                taken = true;
            };
        },
        [] {}, [] {}, DamagedSettings::Replace);
    return taken;
}

uint8_t SyncRoleOf(char c)
{
    // '2' gives 2, while '7' or a zero byte gives the code of 'c', 99.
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
    // Until a device's settings name the data folder, what the forms made at start keep there goes
    // into the default one.
    UseDefaultDataDir();
    g.IgnoreToAllClick = false;
    MainUi().setVisible(ui::StoreCalibrationinEEPROM1, false);
    g.SimulationMode = false;
    g.MaxCounts = 16384;
    g.DeviceHandles.fill(NoDevice);
    g.ReenumerateDevices = true;

    // Port 0 is the USB attempt; only a positive result counts as devices found.
    int32_t found = platform::QVX_Init(0);
    if (found > 0) {
        ShowSplashLine(splash, 2, countText(found));
    } else {
        ShowSplashLine(splash, 2, QStringLiteral("No Ostrelon-USB2 spectrometer detected"));
        // The driver is shut down between the USB and serial attempts, with a short pause on each
        // side.
        platform::Delay(100);
        platform::QVX_Done();
        platform::Delay(100);
        // Without a readable comport.ini no serial attempt is made, found stays at or below zero,
        // and the code below switches to simulation.
        if (readComPort(g.ComPortNumber)) {
            found = platform::QVX_Init(g.ComPortNumber);
            if (found > 0)
                ShowSplashLine(splash, 2, countText(found));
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
        // Only when simulation.cfg gives nothing do the channels get fixed coefficients and a
        // stand-alone range over all 2048 pixels, 0..2047. When the file loads, the pixel ranges
        // are left as they were.
        if (!LoadSimulationCoefficients()) {
            for (int ch = 0; ch < MaxChannels; ++ch) {
                g.WavelengthCoefs[ch] = {100.0, 0.5, 0.0, 0.0, 0.0};
                g.DeviceConfigs[ch].StandAloneMeas.StartPixel = 0;
                g.DeviceConfigs[ch].StandAloneMeas.StopPixel = 2047;
            }
        }
        g.NrOfChannels = 8;
        g.NrOfPixels = SimulatedPixels;
    }

    g.SkipPixelsLeft.fill(0);
    g.SkipPixelsRight.fill(0);

    if (!g.SimulationMode) {
        for (int ch = 0; ch < g.NrOfChannels; ++ch) {
            SecureBlock &block = g.SecureBlocks[ch];
            const QString serial = FixedText(block.SerialNumber);
            // The two listed serial numbers get a fixed role, written back into their protected
            // block: the one ending in 5U1 becomes master ('3'), the other slave ('2'). Every
            // other device takes its role from its stored character through SyncRoleOf.
            if (serial == QLatin1String("0605125U1") || serial == QLatin1String("0605126U1")) {
                const bool master = serial.endsWith(QLatin1String("5U1"));
                block.SyncRole = master ? '3' : '2';
                g.SyncRoles[ch] = master ? RoleFixedMaster : RoleFixedSlave;
                platform::QVX_SetSecure(g.DeviceHandles[ch], platform::Kr4107AccessCode(), block);
            } else {
                g.SyncRoles[ch] = SyncRoleOf(block.SyncRole);
            }
        }
        MainUi().setVisible(ui::MergeChannelSettings1, g.NrOfChannels > 1);
        // With one channel merging is switched off; with two or more the merge settings are read
        // through the hook.
        if (g.NrOfChannels < 2)
            g.MergeSettings.MergeEnabled = false;
        else
            CallHook(hooks.ReadMergeSettings);
    }

    // These four main-window items are hidden whether devices were found or not.
    for (const QString &name : {ui::Channel1, ui::ToolButton2, ui::Chanbtn, ui::N5})
        MainUi().setVisible(name, false);
}

} // namespace core
