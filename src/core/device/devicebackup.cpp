/*
 * Saves a device configuration as a flat run of 32-bit floats, one per field value, and reads that
 * run back in exactly the same field order. The writer, the reader and DeviceBackupValues must
 * therefore change together: 2 + 64 name codes + … + 2 fit values = 12,454. Reading fills a copy
 * and assigns it only at the end. RestoreFromBackup loads the serial's .bak file and writes it to
 * the device; WriteDeviceBackup refreshes that file after setting aside one from a different
 * detector.
 */
#include "core/device/devicebackup.h"

#include "core/device/devicechange.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/filelookup.h"
#include "state/kit/rounding.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <memory>
#include <optional>

namespace core {

namespace {

QString backupPath(const QString &serial)
{
    return SettingsPath(serial + QStringLiteral(".bak"));
}

} // namespace

bool IsBlankDefaultConfig(const DeviceConfig &config)
{
    // A 0.001 tolerance is used because a fit read back from floats, as ReadDeviceBackup does,
    // holds 2.83 only to float precision, so an exact test could miss it.
    return config.DetectorType == 1 && std::fabs(config.WavelengthFit[0] - 270.0) < 0.001 &&
           std::fabs(config.WavelengthFit[1] - 2.83) < 0.001;
}

QByteArray DeviceBackupBytes(const DeviceConfig &c)
{
    kit::BinaryWriter w;
    // Integers go through double so that only the float conversion rounds them.
    auto put = [&w](double v) { w.writeSingle(static_cast<float>(v)); };
    // Any nonzero flag is written as 1.0, the only value the reader takes as on.
    auto flag = [&put](uint8_t v) { put(v != 0 ? 1.0 : 0.0); };

    put(c.Len);
    put(c.ConfigVersion);
    bool ended = false;
    for (int i = 0; i < 64; ++i) {
        const auto code = static_cast<unsigned char>(c.FriendlyName[i]);
        // Every code from the first NUL on is written as 0, so bytes after the terminator never
        // reach the file; "AB\0Z" gives 65, 66, 0, 0. Codes are unsigned, so the byte 0xE9 is
        // stored as 233.
        ended = ended || code == 0;
        put(ended ? 0 : code);
    }
    put(c.DetectorType);
    put(c.NrPixels);
    for (int i = 0; i < 5; ++i)
        w.writeSingle(c.WavelengthFit[i]);
    flag(c.NonLinEnable);
    for (int i = 0; i < 8; ++i)
        put(c.NonLinFit[i]);
    put(c.NonLinLow);
    put(c.NonLinHigh);
    w.writeSingle(c.Gain[0]);
    w.writeSingle(c.Gain[1]);
    w.writeSingle(c.AnalogSetting);
    w.writeSingle(c.Offset[0]);
    w.writeSingle(c.Offset[1]);
    w.writeSingle(c.ExtOffset);
    for (int i = 0; i < 30; ++i)
        put(c.DefectivePixels[i]);
    put(c.IrrCalSmoothPixels);
    put(c.IrrCalSmoothModel);
    w.writeSingle(c.IrrCalIntTime);
    for (int i = 0; i < 4096; ++i)
        w.writeSingle(c.IrrCalFactors[i]);
    put(c.CalibrationType);
    put(c.CalFiberDiameter);
    put(c.ReflCalSmoothPixels);
    put(c.ReflCalSmoothModel);
    w.writeSingle(c.ReflCalIntTime);
    for (int i = 0; i < 4096; ++i)
        w.writeSingle(c.ReflCalFactors[i]);
    for (int i = 0; i < 4096; ++i)
        w.writeSingle(c.SpectrumCorrection[i]);
    flag(c.StandAloneFlag);
    const MeasConfig &m = c.StandAloneMeas;
    put(m.StartPixel);
    put(m.StopPixel);
    w.writeSingle(m.IntegrationTime);
    put(m.IntegrationDelay);
    put(m.NrOfAverages);
    put(m.DynamicDark);
    put(m.ForgetPercentage);
    put(m.SmoothPixels);
    put(m.SmoothModel);
    put(m.SaturationDetection);
    put(m.TriggerMode);
    put(m.TriggerSource);
    put(m.TriggerSourceType);
    put(m.StrobeControl);
    put(m.LaserDelay);
    put(m.LaserWidth);
    w.writeSingle(m.LaserWavelength);
    put(m.StoreToRam);
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 5; ++i)
            w.writeSingle(c.TempSensorFit[row][i]);
    flag(c.TecEnable);
    w.writeSingle(c.TecSetpoint);
    w.writeSingle(c.TecDacFit[0]);
    w.writeSingle(c.TecDacFit[1]);
    return w.bytes();
}

void ReadDeviceBackup(const QByteArray &bytes, DeviceConfig &config, const QString &name)
{
    kit::BinaryReader r(bytes, name);
    // The copy lives on the heap because the record holds three 4096-float arrays. If the reader
    // throws midway, config is left exactly as it was.
    auto copy = std::make_unique<DeviceConfig>(config);
    DeviceConfig &c = *copy;
    // Integer fields are rounded and kept within their field; flags are on only at 1.
    auto integer = [&r](int64_t max) { return std::clamp<int64_t>(r.readSingleAsInt(), 0, max); };
    auto u8 = [&integer] { return static_cast<uint8_t>(integer(0xFF)); };
    auto u16 = [&integer] { return static_cast<uint16_t>(integer(0xFFFF)); };
    auto u32 = [&integer] { return static_cast<uint32_t>(integer(0xFFFFFFFF)); };
    auto flag = [&r] {
        // A flag that is not a number reads as off instead of throwing, and so does 2.0.
        const std::optional<int64_t> v = kit::TryRound(r.readSingle());
        return static_cast<uint8_t>(v && *v == 1 ? 1 : 0);
    };

    c.Len = u16();
    c.ConfigVersion = u16();
    bool ended = false;
    for (int i = 0; i < 64; ++i) {
        const auto code = kit::RoundClamped(r.readSingle(), 0, 255);
        // Once a 0 code is read, the rest of the name is zeroed even if later codes are not,
        // matching what DeviceBackupBytes writes.
        ended = ended || code == 0;
        c.FriendlyName[i] = ended ? '\0' : static_cast<char>(code);
    }
    const std::optional<int64_t> type = kit::TryRound(r.readSingle());
    // A type outside 1 .. 10, or one that is not a number, does not throw; the config keeps the
    // detector type it had.
    if (type && *type >= 1 && *type <= 10)
        c.DetectorType = static_cast<uint8_t>(*type);
    c.NrPixels = u16();
    for (int i = 0; i < 5; ++i)
        c.WavelengthFit[i] = r.readSingle();
    c.NonLinEnable = flag();
    for (int i = 0; i < 8; ++i)
        c.NonLinFit[i] = r.readSingle();
    c.NonLinLow = r.readSingle();
    c.NonLinHigh = r.readSingle();
    c.Gain[0] = r.readSingle();
    c.Gain[1] = r.readSingle();
    c.AnalogSetting = r.readSingle();
    c.Offset[0] = r.readSingle();
    c.Offset[1] = r.readSingle();
    c.ExtOffset = r.readSingle();
    for (int i = 0; i < 30; ++i)
        c.DefectivePixels[i] = u16();
    c.IrrCalSmoothPixels = u16();
    c.IrrCalSmoothModel = u8();
    c.IrrCalIntTime = r.readSingle();
    for (int i = 0; i < 4096; ++i)
        c.IrrCalFactors[i] = r.readSingle();
    c.CalibrationType = u8();
    c.CalFiberDiameter = u32();
    c.ReflCalSmoothPixels = u16();
    c.ReflCalSmoothModel = u8();
    c.ReflCalIntTime = r.readSingle();
    for (int i = 0; i < 4096; ++i)
        c.ReflCalFactors[i] = r.readSingle();
    for (int i = 0; i < 4096; ++i)
        c.SpectrumCorrection[i] = r.readSingle();
    c.StandAloneFlag = flag();
    MeasConfig &m = c.StandAloneMeas;
    m.StartPixel = u16();
    m.StopPixel = u16();
    m.IntegrationTime = r.readSingle();
    m.IntegrationDelay = u32();
    m.NrOfAverages = u32();
    m.DynamicDark = u8();
    m.ForgetPercentage = u8();
    m.SmoothPixels = u16();
    m.SmoothModel = u8();
    m.SaturationDetection = u8();
    m.TriggerMode = u8();
    m.TriggerSource = u8();
    m.TriggerSourceType = u8();
    m.StrobeControl = u16();
    m.LaserDelay = u32();
    m.LaserWidth = u32();
    m.LaserWavelength = r.readSingle();
    m.StoreToRam = u16();
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 5; ++i)
            c.TempSensorFit[row][i] = r.readSingle();
    c.TecEnable = flag();
    c.TecSetpoint = r.readSingle();
    c.TecDacFit[0] = r.readSingle();
    c.TecDacFit[1] = r.readSingle();
    // This is the only write to config, reached only after every read above has succeeded.
    config = c;
}

void RestoreFromBackup(int ch, const QString &serial)
{
    Global &g = global;
    const QString found = kit::FindFile(backupPath(serial));
    // With no backup, nothing is restored and nothing is told.
    if (found.isEmpty())
        return;
    const QString failure = QStringLiteral("EEprom data read failure\n");
    try {
        // The backup is read straight into the channel's configuration; when the file is refused
        // or damaged, that configuration stays the blank default.
        ReadDeviceBackup(kit::ReadFileBytes(found), g.DeviceConfigs[ch], found);
    } catch (const platform::ESystemRefusal &e) {
        // Nothing is known of a backup the system does not let be read: it stays as it is, and why
        // it was not restored is told.
        TellAfterDeviceChange(failure + QStringLiteral("EEprom data restore function failed: ") + e.message());
        return;
    } catch (const platform::EInOutError &) {
        // A damaged backup is never written to the device; the blank configuration stays.
        TellAfterDeviceChange(failure + QStringLiteral("EEprom data restore function failed"));
        return;
    }
    // Only a fully read backup reaches the device. A result of 0 counts as success; any other
    // driver code is reported as a failure without its value.
    const int32_t result = platform::QVX_SetParameter(g.DeviceHandles[ch], g.DeviceConfigs[ch]);
    TellAfterDeviceChange(failure + (result == 0 ? QStringLiteral("EEprom data settings successfully restored")
                                                 : QStringLiteral("EEprom data restore function failed")));
}

void WriteDeviceBackup(const QString &serial, const DeviceConfig &config)
{
    const QString path = backupPath(serial);
    if (const QString found = kit::FindFile(path); !found.isEmpty()) {
        auto stored = std::make_unique<DeviceConfig>(config);
        bool foreign = false;
        // A refusal with ENOENT, meaning the file went between finding and reading it, falls
        // through as if there were no file, and the backup is written. Any other refusal returns
        // before writing.
        try {
            ReadDeviceBackup(kit::ReadFileBytes(found), *stored, found);
            foreign = stored->DetectorType != config.DetectorType || stored->NrPixels != config.NrPixels;
        } catch (const platform::ESystemRefusal &e) {
            // Nothing is known of a file the system does not let be read: it stays as it is.
            if (e.systemError() != ENOENT) {
                TellAfterDeviceChange(
                    QStringLiteral("The backup of device %1 was not written: %2").arg(serial, e.message()));
                return;
            }
        } catch (const platform::EInOutError &) {
            // A damaged backup is replaced.
        }
        // Another detector's backup under this serial number is kept, not replaced.
        if (foreign)
            KeepDamagedSettingsFile(found);
    }
    // Reached with no backup, a damaged one (overwritten in place, since foreign is set only after
    // a full read), a matching one, or a foreign one already kept aside.
    kit::WriteFileBytes(path, DeviceBackupBytes(config));
}

} // namespace core
