#include "core/device/devicesettings.h"

#include "core/device/detectorcaps.h"
#include "core/device/devicebackup.h"
#include "core/device/devicesettingsfile.h"
#include "core/device/sessionsettings.h"
#include "core/device/syncmode.h"
#include "core/settings/typedfields.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <vector>

namespace core {

namespace {

QString serialText(int ch)
{
    return FixedText(global.SecureBlocks[ch].SerialNumber);
}

// The channel's measurement configuration from its stand-alone block; the device itself measures
// with deviceStandAlone, the block as it holds it, until it is prepared anew.
void measConfigFromDevice(int ch, const MeasConfig &deviceStandAlone)
{
    Global &g = global;
    const MeasConfig s = g.DeviceConfigs[ch].StandAloneMeas;
    MeasConfig &m = g.MeasConfigs[ch];
    // The scans fill StartPixel..StopPixel of rows MaxPixels long.
    m.StartPixel = std::min<uint16_t>(s.StartPixel, MaxPixels - 1);
    m.StopPixel = std::min<uint16_t>(s.StopPixel, MaxPixels - 1);
    m.IntegrationTime = s.IntegrationTime;
    m.IntegrationDelay = s.IntegrationDelay;
    m.NrOfAverages = s.NrOfAverages;
    int32_t code = 0;
    if (SupportsDynamicDark(static_cast<uint8_t>(ch), code)) {
        m.DynamicDark = s.DynamicDark;
        MainUi().setChecked(ui::CorrectforDynamicDark1, s.DynamicDark > 0);
    } else {
        m.DynamicDark = 0;
    }
    m.ForgetPercentage = 100;
    m.SmoothPixels = 0;
    m.SmoothModel = 0;
    m.SaturationDetection = s.SaturationDetection;
    g.SaturationSetting = s.SaturationDetection;
    m.TriggerMode = s.TriggerMode;
    m.TriggerSource = s.TriggerSource;
    m.TriggerSourceType = s.TriggerSourceType;
    m.StrobeControl = s.StrobeControl;
    m.LaserDelay = s.LaserDelay;
    m.LaserWidth = s.LaserWidth;
    m.LaserWavelength = s.LaserWavelength;
    g.PreparedConfigs[ch] = deviceStandAlone;
    g.ArmedConfigs[ch] = deviceStandAlone;
}

// The wavelength edit's value for the settings files' 4-byte field; a bad text is told and gives 0.
float cursorWavelengthFromEdit()
{
    return static_cast<float>(TakeTypedText(MainUi().text(ui::EditWav), kit::FieldRule::Float()).value_or(0));
}

} // namespace

QString DeviceFileSerial(int ch)
{
    if (ch < 0 || ch >= MaxChannels)
        return {};
    const QString serial = serialText(ch);
    if (!kit::IsSafeFileNamePart(serial))
        return {};
    // Two instruments listed with one serial number cannot be told apart.
    if (!FixedText(global.DeviceIdentities[ch].SerialNumber).isEmpty() && InstrumentSerial(ch).isEmpty())
        return {};
    for (int other = 0; other < ChannelCount(); ++other)
        if (other != ch && global.ChannelActive[other] == 1 &&
            serial.compare(serialText(other), Qt::CaseInsensitive) == 0)
            return {};
    return serial;
}

void CopyMeasurementSettings(const MeasConfig &m, MeasConfig &s)
{
    s.IntegrationTime = m.IntegrationTime;
    s.IntegrationDelay = m.IntegrationDelay;
    s.NrOfAverages = m.NrOfAverages;
    s.DynamicDark = m.DynamicDark;
    s.SmoothPixels = m.SmoothPixels;
    s.SaturationDetection = m.SaturationDetection;
    s.TriggerMode = m.TriggerMode;
    s.TriggerSource = m.TriggerSource;
    s.TriggerSourceType = m.TriggerSourceType;
    s.StrobeControl = m.StrobeControl;
    s.LaserDelay = m.LaserDelay;
    s.LaserWidth = m.LaserWidth;
    s.LaserWavelength = m.LaserWavelength;
}

void PutMeasurementSettings(int ch, MeasConfig &s)
{
    const MeasConfig &m = global.MeasConfigs[ch];
    s.StartPixel = m.StartPixel;
    s.StopPixel = m.StopPixel;
    CopyMeasurementSettings(m, s);
    s.SmoothPixels = static_cast<uint16_t>(std::max<int16_t>(global.SmoothingPixels[ch], 0));
}

void RestoreDeviceSettings()
{
    Global &g = global;
    g.DeviceListChanged = false;
    TellSharedSerials();
    // Once the session keeps what it set for instruments, what their files share stays as it has it.
    const bool sessionShared = !g.SessionSettings.empty();
    g.NameSetInSession.fill(false);
    g.NonLinEnableSetInSession.fill(false);
    std::vector<int> active;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        if (g.ChannelActive[ch] != 1)
            continue;
        const QString serial = DeviceFileSerial(ch);
        // Only a configuration really read from the device is compared with the blank default;
        // the backup then goes back into that device alone.
        if (!serial.isEmpty() && g.DeviceConfigRead[ch] && IsBlankDefaultConfig(g.DeviceConfigs[ch]))
            RestoreFromBackup(ch, serial);
        const MeasConfig deviceStandAlone = g.DeviceConfigs[ch].StandAloneMeas;
        const Global::InstrumentSessionSettings *set = TakeSessionSettings(ch);
        active.push_back(ch);
        measConfigFromDevice(ch, deviceStandAlone);
        if (!set || !TakeOwnSettingsLines(ch, set->SettingsLines))
            ReadDeviceSettingsFile(ch, serial, !sessionShared);
    }
    if (sessionShared && !active.empty())
        KeepSharedSettings();
    // With several devices the last one's data folder is the one in use.
    if (!active.empty())
        CheckDataDir();
    DecideSyncMode(active);
    for (int i = 0; i < MaxChannels; ++i)
        MainUi().setPanelText(StatusBarName(i), 3,
                              QStringLiteral("Smoothing: ") + QString::number(g.SmoothingPixels[i]));
}

void SaveDeviceSettings()
{
    Global &g = global;
    if (g.DeviceListChanged || g.StartUnfinished)
        return;
    bool cursorTaken = false;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        if (g.ChannelActive[ch] != 1)
            continue;
        DeviceConfig &config = g.DeviceConfigs[ch];
        PutMeasurementSettings(ch, config.StandAloneMeas);

        const QString serial = DeviceFileSerial(ch);
        // The backup and the EEPROM hold the user's calibration: only a configuration read from
        // this very device goes back to them.
        const bool fromDevice = g.DeviceConfigRead[ch];
        try {
            if (!serial.isEmpty() && fromDevice && !IsBlankDefaultConfig(config))
                WriteDeviceBackup(serial, config);
        } catch (const platform::EInOutError &e) {
            platform::ShowMessage(e.message());
        }
        if (!g.SimulationMode && fromDevice) {
            const int32_t result = platform::QVX_SetParameter(g.DeviceHandles[ch], config);
            if (result != 0)
                platform::ShowMessage(QStringLiteral("Error writing data to EEProm, device %1. Error code: %2")
                                          .arg(serialText(ch))
                                          .arg(result));
        }
        // A file the system did not let be read is left as it is by the write itself (Exit is no
        // user's save).
        if (serial.isEmpty())
            continue;
        if (!cursorTaken) {
            g.CursorWavelength = cursorWavelengthFromEdit();
            cursorTaken = true;
        }
        try {
            WriteDeviceSettingsFile(ch, serial, g.BottomAxisMinimum, g.BottomAxisMaximum);
        } catch (const platform::EInOutError &e) {
            platform::ShowMessage(e.message());
        }
    }
}

} // namespace core
