/*
 * Keeps what the session set for each instrument on top of its device's memory, stored per serial
 * number in global.SessionSettings, and gives it back when the channels are set up.
 * KeepSessionSettings writes one entry for each active channel whose configuration was read,
 * replacing any entry with the same serial. TakeSessionSettings looks up a channel's entry and
 * applies it through PutSessionSettings if the detector type and pixel count still match.
 * Otherwise it drops the entry and sets aside the old detector's files. TellSharedSerials reports
 * each serial number that two devices share, once.
 */
#include "core/device/sessionsettings.h"

#include "core/device/detectorlimits.h"
#include "core/device/devicechange.h"
#include "core/device/devicesettings.h"
#include "core/device/devicesettingsfile.h"
#include "core/device/wavecalfiles.h"
#include "files/darkreference.h"
#include "platform/ioerror.h"
#include "state/kit/filelookup.h"
#include "state/settingsfiles.h"

#include <algorithm>

namespace core {

namespace {

// A linear search that returns the first entry with an equal serial, or end() when there is none.
// KeepSessionSettings replaces rather than adds, so there is at most one entry per serial.
std::vector<Global::InstrumentSessionSettings>::iterator sessionSettingsAt(const QString &serial)
{
    auto &kept = global.SessionSettings;
    return std::find_if(kept.begin(), kept.end(),
                        [&serial](const Global::InstrumentSessionSettings &s) { return s.Serial == serial; });
}

QString detectorText(uint8_t type, uint16_t pixels)
{
    return QStringLiteral("detector type %1, %2 pixels").arg(type).arg(pixels);
}

// What was saved under its serial number for the detector before is of no use to this one: its
// dark and reference are kept aside, so that Load finds none, and so is its wavelength file, the
// device's own polynomial written in its place.
void keepAsideFilesOfDetectorBefore(int ch)
{
    // An empty result from FindFile means that kind of file does not exist.
    for (const int16_t kind : {files::KindDark, files::KindReference}) {
        const QString found = kit::FindFile(files::DarkReferenceFileName(ch, kind));
        if (found.isEmpty())
            continue;
        try {
            // If keeping a file aside fails, the error is reported and the other kind and the
            // polynomial are still handled.
            KeepDamagedSettingsFile(found);
        } catch (const platform::EInOutError &e) {
            TellAfterDeviceChange(e.message());
        }
    }
    TakeOwnWavelengthPolynomial(ch);
}

} // namespace

void KeepSessionSettings()
{
    Global &g = global;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        const QString serial = InstrumentSerial(ch);
        // Inactive and unread channels are skipped, and so are those with an empty
        // InstrumentSerial, which TellSharedSerials treats as a shared serial.
        if (g.ChannelActive[ch] != 1 || !g.DeviceConfigRead[ch] || serial.isEmpty())
            continue;
        const DeviceConfig &config = g.DeviceConfigs[ch];
        Global::InstrumentSessionSettings set;
        set.Serial = serial;
        set.DetectorType = config.DetectorType;
        set.NrPixels = config.NrPixels;
        set.MinIntegrationTime = MinIntegrationTime(static_cast<uint8_t>(ch));
        set.MaxIntegrationTime = MaxIntegrationTime(static_cast<uint8_t>(ch));
        // Starts from the device's stand-alone block, which is then passed to
        // PutMeasurementSettings for the channel.
        set.Measurement = config.StandAloneMeas;
        PutMeasurementSettings(ch, set.Measurement);
        set.SettingsLines = DeviceSettingsFileLines(ch, g.SavedBottomAxisMin, g.SavedBottomAxisMax);
        // The name and non-linearity switch are kept only if they were set in the session. Left
        // empty, they let the device's own values stand when the settings are put back.
        if (g.NameSetInSession[ch])
            set.Name = FixedText(config.FriendlyName);
        if (g.NonLinEnableSetInSession[ch])
            set.NonLinEnable = config.NonLinEnable;
        // Replaces the entry with the same serial, or adds one.
        if (const auto it = sessionSettingsAt(serial); it != g.SessionSettings.end())
            *it = std::move(set);
        else
            g.SessionSettings.push_back(std::move(set));
    }
}

const Global::InstrumentSessionSettings *SessionSettingsOf(const QString &serial)
{
    // An empty serial never matches an entry.
    if (serial.isEmpty())
        return nullptr;
    const auto it = sessionSettingsAt(serial);
    return it == global.SessionSettings.end() ? nullptr : &*it;
}

void PutSessionSettings(DeviceConfig &config, const Global::InstrumentSessionSettings &set)
{
    CopyMeasurementSettings(set.Measurement, config.StandAloneMeas);
    // Only the optional values that are present are written.
    if (set.Name)
        SetFixedText(config.FriendlyName, *set.Name);
    if (set.NonLinEnable)
        config.NonLinEnable = *set.NonLinEnable;
}

const Global::InstrumentSessionSettings *TakeSessionSettings(int ch)
{
    Global &g = global;
    const QString serial = InstrumentSerial(ch);
    const auto it = sessionSettingsAt(serial);
    if (serial.isEmpty() || !g.DeviceConfigRead[ch] || it == g.SessionSettings.end())
        return nullptr;
    DeviceConfig &config = g.DeviceConfigs[ch];
    // For example, an entry kept for 2048 pixels and a detector that now reports 3648 do not
    // match. The change is reported, the entry is erased, the old files are kept aside, and null
    // is returned.
    if (it->DetectorType != config.DetectorType || it->NrPixels != config.NrPixels) {
        TellAfterDeviceChange(QStringLiteral("Spectrometer \"%1\" (serial number %2) came back with another detector (%3, "
                                             "before %4): it starts from its own configuration.")
                                  .arg(FixedText(config.FriendlyName), serial,
                                       detectorText(config.DetectorType, config.NrPixels),
                                       detectorText(it->DetectorType, it->NrPixels)));
        // The iterator is not used after the erase.
        g.SessionSettings.erase(it);
        keepAsideFilesOfDetectorBefore(ch);
        return nullptr;
    }
    PutSessionSettings(config, *it);
    // The name and both flags follow the entry, so the next KeepSessionSettings carries them
    // forward again.
    g.ChannelNames[ch] = FixedText(config.FriendlyName);
    g.NameSetInSession[ch] = it->Name.has_value();
    g.NonLinEnableSetInSession[ch] = it->NonLinEnable.has_value();
    // The pointer points into SessionSettings, so it stays valid only until that vector changes,
    // for example when an entry is added.
    return &*it;
}

void TellSharedSerials()
{
    Global &g = global;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        const QString serial = FixedText(g.DeviceIdentities[ch].SerialNumber);
        // A shared serial is one the device reports while InstrumentSerial is empty.
        // SharedSerialsTold keeps each one from being reported more than once across calls.
        if (serial.isEmpty() || !InstrumentSerial(ch).isEmpty() || g.SharedSerialsTold.contains(serial))
            continue;
        g.SharedSerialsTold << serial;
        TellAfterDeviceChange(QStringLiteral("Two spectrometers have the serial number %1: they cannot be told apart, "
                                             "so neither keeps its settings in a file or through a device change.")
                                  .arg(serial));
    }
}

} // namespace core
