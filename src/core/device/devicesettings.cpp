#include "core/device/devicesettings.h"

#include "core/device/detectorcaps.h"
#include "core/device/detectorlimits.h"
#include "core/settings/typedfields.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace core {

namespace {


constexpr float kScopeMax14Bit = 16500.0f;
constexpr float kScopeMax16Bit = 66000.0f;

QString serialText(int ch)
{
    return FixedText(global.SecureBlocks[ch].SerialNumber);
}

QString deviceFile(const QString &serial, const char *extension)
{
    return kit::JoinPath(global.ProgramDir, serial + QLatin1String(extension));
}

bool supportsDynamicDark(int ch)
{
    int32_t errorCode = 0;
    return SupportsDynamicDark(static_cast<uint8_t>(ch), errorCode);
}

void setTemperatureItem(bool visible, bool checked)
{
    MainUi().setVisible(ui::EnableTemperatureCorrection1, visible);
    MainUi().setChecked(ui::EnableTemperatureCorrection1, checked);
}

void setGrid(bool on)
{
    MainUi().setChecked(ui::EnableGrid1, on);
    MainUi().setVisible(ui::Chart1_LeftAxis_Grid, on);
    MainUi().setVisible(ui::Chart1_BottomAxis_Grid, on);
}

void setSaturationDisplay(int64_t bits)
{
    global.SatDisplayBits = static_cast<int32_t>(bits);
    const bool inRange = bits >= 0 && bits <= 7;
    global.SatShowInGraph = inRange && (bits & 1);
    global.SatLogToScreen = inRange && (bits & 2);
    global.SatLogToFile = inRange && (bits & 4);
}

QString defaultDataDir()
{
    return global.ProgramDir + QStringLiteral("data/");
}

// The saved data directory is gone: say so and fall back to ProgramDir/data/.
void checkDataDir()
{
    Global &g = global;
    if (kit::DirectoryExists(g.DataDir))
        return;
    platform::MessageDlg(QStringLiteral("PathName in which last experiment has been saved (") + g.DataDir +
                             QStringLiteral(") is not valid anymore. Experiments will be saved ") +
                             QStringLiteral("in the default data directory which is ") + defaultDataDir(),
                         platform::MsgDlgType::Information, platform::mbOK);
    UseDefaultDataDir();
}

// A settings file asking for the 14-bit scope range while the 16-bit ADC is in use switches every
// channel back to the 14-bit ADC.
void applyAdcRule()
{
    Global &g = global;
    if (!g.HighResAdc) {
        g.YAxisMax[0] = kScopeMax14Bit;
        return;
    }
    if (g.YAxisMax[0] != kScopeMax14Bit) {
        g.YAxisMax[0] = kScopeMax16Bit;
        return;
    }
    for (int i = 0; i < ChannelCount(); ++i) {
        g.HighResAdcActive[i] = false;
        platform::QVX_UseHighResAdc(g.DeviceHandles[i], false);
    }
    g.HighResAdc = false;
    g.MaxCounts = 16384;
    MainUi().setChecked(ui::Use16bitADCin14bitmode1, true);
}

void showSplinePanels()
{
    for (int i = 0; i < MaxChannels; ++i)
        MainUi().setPanelText(StatusBarName(i), 4,
                              global.SplineEnabled[i] == 1 ? QStringLiteral("Spline: ON")
                                                           : QStringLiteral("Spline: OFF"));
}

// The 34 lines of "<serial>.ini" as read, before anything of them is taken.
struct DeviceSettingsLines {
    int64_t spline = 0;
    std::array<float, 4> yMin{};
    std::array<float, 4> yMax{};
    float cursorWavelength = 0;
    float bottomMin = 0;
    float bottomMax = 0;
    double colorTemperature = 0;
    bool printBlackWhite = false;
    bool shutterDark = false;
    bool extTrigSave = false;
    int64_t detectorMode = 0;
    QString experimentName;
    QString dataDir;
    bool reflectanceMode = false;
    bool grid = false;
    bool progressBar = false;
    bool toAll = false;
    uint8_t pwmDuty = 0;
    uint32_t pwmFrequency = 0;
    bool autoSaveAfap = false;
    float autoSaveFirstDelay = 0;
    float autoSaveInterval = 0;
    int32_t autoSaveNumber = 0;
    bool saveSpectrumOnDI = false;
    bool saveReferenceOnDI = false;
    bool saveDarkOnDI = false;
    uint16_t scansPerTrigger = 0;
    std::optional<int64_t> temperature;  // line 34, missing in older files
};

// Throws platform::EInOutError at a bad line among the first 33.
DeviceSettingsLines readSettingsLines(kit::SettingsReader &r)
{
    DeviceSettingsLines v;
    v.spline = r.readInt64();
    for (int m = 0; m < 4; ++m) {
        v.yMin[m] = r.readSingle();
        v.yMax[m] = r.readSingle();
    }
    v.cursorWavelength = r.readSingle();
    v.bottomMin = r.readSingle();
    v.bottomMax = r.readSingle();
    v.colorTemperature = r.readReal();
    v.printBlackWhite = r.readInt64() != 0;
    v.shutterDark = r.readInt64() > 0;
    v.extTrigSave = r.readInt64() > 0;
    v.detectorMode = r.readInt64();
    v.experimentName = r.readText();
    v.dataDir = r.readText();
    v.reflectanceMode = r.readInt64() == 1;
    v.grid = r.readInt64() != 0;
    v.progressBar = r.readInt64() > 0;
    v.toAll = r.readInt64() > 0;
    v.pwmDuty = static_cast<uint8_t>(r.readInt64());
    v.pwmFrequency = static_cast<uint32_t>(r.readInt64());
    v.autoSaveAfap = r.readInt64() > 0;
    v.autoSaveFirstDelay = r.readSingle();
    v.autoSaveInterval = r.readSingle();
    v.autoSaveNumber = static_cast<int32_t>(r.readInt64());
    v.saveSpectrumOnDI = r.readInt64() > 0;
    v.saveReferenceOnDI = r.readInt64() > 0;
    v.saveDarkOnDI = r.readInt64() > 0;
    v.scansPerTrigger = static_cast<uint16_t>(r.readInt64());
    try {
        v.temperature = r.readInt64();
    } catch (const platform::EInOutError &) {
        // A file from before the temperature correction existed.
    }
    return v;
}

// Line 34: the temperature correction of type-4 devices; other types leave the item alone.
void applyTemperatureLine(int ch, std::optional<int64_t> line)
{
    if (global.DeviceConfigs[ch].DetectorType != DetectorHam92xx)
        return;
    const bool dynamicDark = supportsDynamicDark(ch);
    if (!line) {
        setTemperatureItem(!dynamicDark, !dynamicDark);
        return;
    }
    if (*line == 1)
        setTemperatureItem(true, true);
    else if (*line == 0)
        setTemperatureItem(true, false);
    if (dynamicDark)
        setTemperatureItem(false, false);
}

// The defaults of the lines that belong to the channel's device.
void applyOwnDefaults(int ch)
{
    Global &g = global;
    g.SplineEnabled[ch] = 0;
    g.SmoothingPixels[ch] = static_cast<int16_t>(g.DeviceConfigs[ch].StandAloneMeas.SmoothPixels);
    g.ExtTrigSaveSpectrum[ch] = false;
    g.PwmDuty[ch] = 0;
    g.PwmFrequency[ch] = 1000;
    g.SaveSpectrumOnDI[ch] = false;
    g.SaveReferenceOnDI[ch] = false;
    g.SaveDarkOnDI[ch] = false;
    g.ScansPerTrigger[ch] = 1;
    if (g.DeviceConfigs[ch].DetectorType == DetectorHam92xx) {
        const bool dynamicDark = supportsDynamicDark(ch);
        setTemperatureItem(!dynamicDark, !dynamicDark);
    }
}

// The defaults of the lines every device's file shares.
void applySharedDefaults()
{
    Global &g = global;
    WindowModel &model = MainUi();
    g.YAxisMin = {-100.0f, 0.0f, 0.0f, 0.0f};
    g.YAxisMax = {g.HighResAdc ? kScopeMax16Bit : kScopeMax14Bit, 4.0f, 110.0f, 110.0f};
    g.CursorWavelength = 0;
    g.SavedBottomAxisMin = -1;
    g.SavedBottomAxisMax = -1;
    g.ColorTemperature = 2960;
    g.PrintBlackWhite = false;
    model.setChecked(ui::AutomaticSaveDarkbyTTLshutter1, false);
    g.ShutterDark = false;
    g.PrescanMode = true;
    setSaturationDisplay(0);
    g.ExperimentName = QStringLiteral("kelmora");
    UseDefaultDataDir();
    model.setChecked(ui::DisplayReflectanceMode1, false);
    setGrid(true);
    model.setChecked(ui::ProgressBarEnable1, false);
    if (g.NrOfChannels > 1)
        model.setChecked(ui::chkAll, true);
    model.setVisible(ui::chkAll, g.NrOfChannels > 1);
    g.AutoSaveAFAP = false;
    g.AutoSaveFirstDelay = 10;
    g.AutoSaveInterval = 60;
    g.AutoSaveNumber = 5;
}

// The 34 lines of the channel's settings file.
void putSettingsLines(kit::SettingsWriter &w, int ch, double bottomMin, double bottomMax)
{
    const Global &g = global;
    const WindowModel &model = MainUi();
    w.writeInt(g.SplineEnabled[ch]);
    for (int m = 0; m < 4; ++m) {
        w.writeReal(g.YAxisMin[m]);
        w.writeReal(g.YAxisMax[m]);
    }
    w.writeReal(g.CursorWavelength);
    w.writeReal(bottomMin);
    w.writeReal(bottomMax);
    w.writeReal(g.ColorTemperature);
    w.writeInt(g.PrintBlackWhite ? 1 : 0);
    w.writeFlag(model.checked(ui::AutomaticSaveDarkbyTTLshutter1));
    w.writeFlag(g.ExtTrigSaveSpectrum[ch]);
    w.writeFlag(!g.PrescanMode);
    w.writeText(g.ExperimentName);
    w.writeText(g.DataDir);
    w.writeFlag(model.checked(ui::DisplayReflectanceMode1));
    w.writeFlag(model.checked(ui::EnableGrid1));
    w.writeFlag(model.checked(ui::ProgressBarEnable1));
    w.writeFlag(model.checked(ui::chkAll));
    w.writeInt(g.PwmDuty[ch]);
    w.writeInt(g.PwmFrequency[ch]);
    w.writeFlag(g.AutoSaveAFAP);
    w.writeReal(g.AutoSaveFirstDelay);
    w.writeReal(g.AutoSaveInterval);
    w.writeInt(g.AutoSaveNumber);
    w.writeFlag(g.SaveSpectrumOnDI[ch]);
    w.writeFlag(g.SaveReferenceOnDI[ch]);
    w.writeFlag(g.SaveDarkOnDI[ch]);
    w.writeInt(g.ScansPerTrigger[ch]);
    w.writeFlag(model.visible(ui::EnableTemperatureCorrection1) && model.checked(ui::EnableTemperatureCorrection1) &&
                g.DeviceConfigs[ch].DetectorType == DetectorHam92xx);
}

void writeSettingsFile(int ch, const QString &path, double bottomMin, double bottomMax)
{
    kit::SettingsWriter w(path);
    putSettingsLines(w, ch, bottomMin, bottomMax);
    w.commit();
}

// The lines that belong to the channel's device.
void takeOwnLines(int ch, const DeviceSettingsLines &v)
{
    Global &g = global;
    g.SplineEnabled[ch] = static_cast<int16_t>(v.spline);
    showSplinePanels();
    g.SmoothingPixels[ch] = static_cast<int16_t>(g.DeviceConfigs[ch].StandAloneMeas.SmoothPixels);
    g.ExtTrigSaveSpectrum[ch] = v.extTrigSave;
    g.PwmDuty[ch] = v.pwmDuty;
    g.PwmFrequency[ch] = v.pwmFrequency;
    g.SaveSpectrumOnDI[ch] = v.saveSpectrumOnDI;
    g.SaveReferenceOnDI[ch] = v.saveReferenceOnDI;
    g.SaveDarkOnDI[ch] = v.saveDarkOnDI;
    g.ScansPerTrigger[ch] = v.scansPerTrigger;
    applyTemperatureLine(ch, v.temperature);
}

// The lines every device's file shares: the axes, cursor, experiment, data folder and options.
void takeSharedLines(const DeviceSettingsLines &v)
{
    Global &g = global;
    WindowModel &model = MainUi();

    g.YAxisMin = v.yMin;
    g.YAxisMax = v.yMax;
    applyAdcRule();

    g.CursorWavelength = v.cursorWavelength;
    g.SavedBottomAxisMin = v.bottomMin;
    g.SavedBottomAxisMax = v.bottomMax;
    g.ColorTemperature = v.colorTemperature;
    g.PrintBlackWhite = v.printBlackWhite;
    model.setChecked(ui::AutomaticSaveDarkbyTTLshutter1, v.shutterDark);
    g.ShutterDark = v.shutterDark;
    g.PrescanMode = v.detectorMode == 0;
    setSaturationDisplay(v.detectorMode);
    g.ExperimentName = v.experimentName;
    g.DataDir = v.dataDir;
    checkDataDir();

    model.setChecked(ui::DisplayReflectanceMode1, v.reflectanceMode);
    setGrid(v.grid);
    model.setChecked(ui::ProgressBarEnable1, v.progressBar);
    // With one channel the box is hidden and keeps its tick, so that a device change back to
    // several channels finds it as the user left it.
    if (g.NrOfChannels > 1) {
        const bool ignoring = g.IgnoreToAllClick;
        g.IgnoreToAllClick = true;
        model.setChecked(ui::chkAll, v.toAll);
        g.IgnoreToAllClick = ignoring;
    }

    g.AutoSaveAFAP = v.autoSaveAfap;
    g.AutoSaveFirstDelay = v.autoSaveFirstDelay;
    g.AutoSaveInterval = v.autoSaveInterval;
    g.AutoSaveNumber = v.autoSaveNumber;
}

// What the session shares stays as it is. The scope range follows the ADC the devices now present
// use (the 14-bit choice is the menu item's), and the data folder may have gone meanwhile.
void keepSharedSettings()
{
    global.YAxisMax[0] = global.HighResAdc ? kScopeMax16Bit : kScopeMax14Bit;
    checkDataDir();
}

// The settings file of the channel; a channel without a file of its own takes the defaults.
// A missing file is written anew with them, a damaged one is replaced by them. With shared false
// the lines every device's file shares are left as they are.
void readDeviceSettings(int ch, const QString &serial, bool shared)
{
    const auto defaults = [ch, shared] {
        applyOwnDefaults(ch);
        if (shared)
            applySharedDefaults();
    };
    if (serial.isEmpty()) {
        defaults();
        return;
    }
    LoadSettingsFile(
        serial + QStringLiteral(".ini"),
        [ch, shared](const QString &path) {
            kit::SettingsReader reader(path);
            return [ch, shared, lines = readSettingsLines(reader)] {
                takeOwnLines(ch, lines);
                if (shared)
                    takeSharedLines(lines);
            };
        },
        defaults,
        [ch, &serial] {
            // A file that cannot be written is reported; the channels are set up all the same.
            try {
                writeSettingsFile(ch, deviceFile(serial, ".ini"), global.SavedBottomAxisMin,
                                  global.SavedBottomAxisMax);
            } catch (const platform::EInOutError &e) {
                platform::ShowMessage(e.message());
            }
        },
        DamagedSettings::Replace);
}

// A configuration read back as the blank default gets the device's last good one from its
// backup, in memory and in the device.
void restoreFromBackup(int ch, const QString &serial)
{
    Global &g = global;
    const QString found = kit::FindFile(deviceFile(serial, ".bak"));
    if (found.isEmpty())
        return;
    const QString failure = QStringLiteral("EEprom data read failure\n");
    try {
        ReadDeviceBackup(kit::ReadFileBytes(found), g.DeviceConfigs[ch], found);
    } catch (const platform::EInOutError &) {
        // A damaged backup is never written to the device; the blank configuration stays.
        platform::ShowMessage(failure + QStringLiteral("EEprom data restore function failed"));
        return;
    }
    const int32_t result = platform::QVX_SetParameter(g.DeviceHandles[ch], g.DeviceConfigs[ch]);
    platform::ShowMessage(failure + (result == 0 ? QStringLiteral("EEprom data settings successfully restored")
                                                 : QStringLiteral("EEprom data restore function failed")));
}

// A backup of another detector type or number of pixels is not this device's: it is kept aside
// rather than replaced (throws platform::EInOutError when it cannot be moved). A damaged one is
// replaced.
void keepForeignBackupAside(const QString &serial, const DeviceConfig &config)
{
    const QString found = kit::FindFile(deviceFile(serial, ".bak"));
    if (found.isEmpty())
        return;
    auto stored = std::make_unique<DeviceConfig>(config);
    try {
        ReadDeviceBackup(kit::ReadFileBytes(found), *stored, found);
    } catch (const platform::EInOutError &) {
        return;
    }
    if (stored->DetectorType != config.DetectorType || stored->NrPixels != config.NrPixels)
        KeepDamagedSettingsFile(found);
}

void measConfigFromDevice(int ch)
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
    if (supportsDynamicDark(ch)) {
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
    // An activated device measures with its stand-alone settings until it is prepared anew.
    g.PreparedConfigs[ch] = s;
    g.ArmedConfigs[ch] = s;
}

// The measurement settings into the configuration's stand-alone block, as the device keeps them
// from one run to the next.
void storeMeasurementSettings(int ch, DeviceConfig &config)
{
    const MeasConfig &m = global.MeasConfigs[ch];
    MeasConfig &s = config.StandAloneMeas;
    s.StartPixel = m.StartPixel;
    s.StopPixel = m.StopPixel;
    s.IntegrationTime = m.IntegrationTime;
    s.IntegrationDelay = m.IntegrationDelay;
    s.NrOfAverages = m.NrOfAverages;
    s.DynamicDark = m.DynamicDark;
    s.SaturationDetection = m.SaturationDetection;
    s.TriggerMode = m.TriggerMode;
    s.TriggerSource = m.TriggerSource;
    s.TriggerSourceType = m.TriggerSourceType;
    s.StrobeControl = m.StrobeControl;
    s.LaserDelay = m.LaserDelay;
    s.LaserWidth = m.LaserWidth;
    s.LaserWavelength = m.LaserWavelength;
    s.SmoothPixels = static_cast<uint16_t>(std::max<int16_t>(global.SmoothingPixels[ch], 0));
}

// The serial number of the device list entry of the channel, which finds a device again after
// the list was read anew.
QString listedSerial(int ch)
{
    return FixedText(global.DeviceIdentities[ch].SerialNumber);
}

// The lines remembered of an instrument; none when they cannot be read.
std::optional<DeviceSettingsLines> readRememberedLines(const QStringList &lines)
{
    try {
        kit::SettingsReader reader = kit::SettingsReader::fromLines(lines);
        return readSettingsLines(reader);
    } catch (const platform::EInOutError &) {
        return std::nullopt;
    }
}

// The instrument of the channel as the session remembers it, found by its serial number; none
// for a configuration not read from the device now on the channel.
std::vector<Global::RememberedInstrument>::iterator rememberedInstrument(int ch)
{
    auto &remembered = global.RememberedInstruments;
    const QString serial = listedSerial(ch);
    if (serial.isEmpty() || !global.DeviceConfigRead[ch])
        return remembered.end();
    return std::find_if(remembered.begin(), remembered.end(),
                        [&](const Global::RememberedInstrument &r) { return r.Serial == serial; });
}

bool externallyTriggered(const MeasConfig &m)
{
    return m.TriggerMode == TriggerHardware && m.TriggerSource == SourceExternal;
}

bool syncTriggered(const MeasConfig &m)
{
    return m.TriggerMode == TriggerHardware && m.TriggerSource == SourceSync;
}

// Outside sync mode nothing drives the synchronisation input, so a channel waiting on it would
// never deliver a scan: it takes the software trigger.
void runUnsynchronised(const std::vector<int> &active)
{
    Global &g = global;
    g.SyncMode = false;
    for (const int ch : active) {
        MeasConfig &m = g.MeasConfigs[ch];
        if (externallyTriggered(m)) {
            g.ScansOutstanding[ch] = static_cast<int16_t>(g.ScansPerTrigger[ch]);
            continue;
        }
        if (syncTriggered(m)) {
            m.TriggerMode = TriggerSoftware;
            m.TriggerSource = SourceExternal;
        }
        g.ScansOutstanding[ch] = 0;
    }
}

void decideSyncMode(const std::vector<int> &active)
{
    Global &g = global;
    if (active.size() >= 2) {
        int masters = 0;
        int slaves = 0;
        for (const int ch : active) {
            MeasConfig &m = g.MeasConfigs[ch];
            m.TriggerSourceType = SourceEdge;
            const uint8_t role = g.SyncRoles[ch];
            if (syncTriggered(m) && (role == RoleSlave || role == RoleFixedSlave)) {
                ++slaves;
            } else if (m.TriggerSource == SourceExternal && (role == RoleMaster || role == RoleFixedMaster)) {
                ++masters;
                g.SyncMaster = static_cast<uint8_t>(ch);
            }
        }
        if (masters == 1 && slaves >= 1) {
            g.SyncMode = true;
            platform::QVX_SetSyncMode(g.DeviceHandles[g.SyncMaster], 1);
            const bool burst = externallyTriggered(g.MeasConfigs[g.SyncMaster]);
            for (const int ch : active)
                g.ScansOutstanding[ch] = burst ? static_cast<int16_t>(g.ScansPerTrigger[ch]) : int16_t(0);
        } else {
            runUnsynchronised(active);
        }
    } else {
        runUnsynchronised(active);
    }
    // Every type-5 device gets the stored detector mode, whatever the number of channels.
    for (const int ch : active)
        if (g.DeviceConfigs[ch].DetectorType == DetectorTCD1304)
            platform::QVX_SetPrescanMode(g.DeviceHandles[ch], g.PrescanMode);
    if (active.size() < 2) {
        for (const QString &edit : {ui::EditIntTime, ui::editAverage}) {
            MainUi().setEnabled(edit, true);
            MainUi().setColor(edit, QColor());
        }
    }
}

// The wavelength edit's value for the settings files' 4-byte field; a bad text is told and gives 0.
float cursorWavelengthFromEdit()
{
    return static_cast<float>(TakeTypedText(MainUi().text(ui::EditWav), kit::FieldRule::Float()).value_or(0));
}

} // namespace

void UseDefaultDataDir()
{
    global.DataDir = defaultDataDir();
    const QString dir = kit::JoinPath(global.ProgramDir, QStringLiteral("data"));
    if (!kit::DirectoryExists(dir))
        QDir().mkdir(dir);
}

bool IsBlankDefaultConfig(const DeviceConfig &config)
{
    return config.DetectorType == 1 && std::fabs(config.WavelengthFit[0] - 270.0) < 0.001 &&
           std::fabs(config.WavelengthFit[1] - 2.83) < 0.001;
}

QString DeviceFileSerial(int ch)
{
    if (ch < 0 || ch >= MaxChannels)
        return {};
    const QString serial = serialText(ch);
    if (!kit::IsSafeFileNamePart(serial))
        return {};
    for (int other = 0; other < ChannelCount(); ++other)
        if (other != ch && global.ChannelActive[other] == 1 &&
            serial.compare(serialText(other), Qt::CaseInsensitive) == 0)
            return {};
    return serial;
}

QByteArray DeviceBackupBytes(const DeviceConfig &c)
{
    kit::BinaryWriter w;
    // Integers go through double so that only the float conversion rounds them.
    auto put = [&w](double v) { w.writeSingle(static_cast<float>(v)); };
    auto flag = [&put](uint8_t v) { put(v != 0 ? 1.0 : 0.0); };

    put(c.Len);
    put(c.ConfigVersion);
    bool ended = false;
    for (int i = 0; i < 64; ++i) {
        const auto code = static_cast<unsigned char>(c.FriendlyName[i]);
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
    auto copy = std::make_unique<DeviceConfig>(config);
    DeviceConfig &c = *copy;
    // Integer fields are rounded and kept within their field; flags are on only at 1.
    auto integer = [&r](int64_t max) { return std::clamp<int64_t>(r.readSingleAsInt(), 0, max); };
    auto u8 = [&integer] { return static_cast<uint8_t>(integer(0xFF)); };
    auto u16 = [&integer] { return static_cast<uint16_t>(integer(0xFFFF)); };
    auto u32 = [&integer] { return static_cast<uint32_t>(integer(0xFFFFFFFF)); };
    auto flag = [&r] {
        const std::optional<int64_t> v = kit::TryRound(r.readSingle());
        return static_cast<uint8_t>(v && *v == 1 ? 1 : 0);
    };

    c.Len = u16();
    c.ConfigVersion = u16();
    bool ended = false;
    for (int i = 0; i < 64; ++i) {
        const auto code = kit::RoundClamped(r.readSingle(), 0, 255);
        ended = ended || code == 0;
        c.FriendlyName[i] = ended ? '\0' : static_cast<char>(code);
    }
    const std::optional<int64_t> type = kit::TryRound(r.readSingle());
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
    config = c;
}

std::vector<QString> RememberInstruments()
{
    Global &g = global;
    std::vector<QString> serials;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        const QString serial = listedSerial(ch);
        if (g.ChannelActive[ch] != 1 || !g.DeviceConfigRead[ch] || serial.isEmpty())
            continue;
        Global::RememberedInstrument r{serial, g.DeviceConfigs[ch], {}, MinIntegrationTime(static_cast<uint8_t>(ch)),
                                       MaxIntegrationTime(static_cast<uint8_t>(ch))};
        storeMeasurementSettings(ch, r.Config);
        kit::SettingsWriter lines{QString()};
        putSettingsLines(lines, ch, g.SavedBottomAxisMin, g.SavedBottomAxisMax);
        r.SettingsLines = lines.lines();
        if (const auto it = rememberedInstrument(ch); it != g.RememberedInstruments.end())
            *it = std::move(r);
        else
            g.RememberedInstruments.push_back(std::move(r));
        serials.push_back(serial);
    }
    return serials;
}

void RestoreDeviceSettings()
{
    Global &g = global;
    g.DeviceListChanged = false;
    // Once the session has instruments to find again, what their files share stays as it has it.
    const bool sessionShared = !g.RememberedInstruments.empty();
    std::vector<int> active;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        if (g.ChannelActive[ch] != 1)
            continue;
        const QString serial = DeviceFileSerial(ch);
        std::optional<QStringList> lines;
        if (const auto it = rememberedInstrument(ch); it != g.RememberedInstruments.end()) {
            g.DeviceConfigs[ch] = it->Config;
            g.ChannelNames[ch] = FixedText(it->Config.FriendlyName);
            lines = std::move(it->SettingsLines);
            g.RememberedInstruments.erase(it);
        } else if (!serial.isEmpty() && g.DeviceConfigRead[ch] && IsBlankDefaultConfig(g.DeviceConfigs[ch])) {
            // Only a configuration really read from the device is compared with the blank
            // default; the backup then goes back into that device alone.
            restoreFromBackup(ch, serial);
        }
        active.push_back(ch);
        measConfigFromDevice(ch);
        if (const std::optional<DeviceSettingsLines> own = lines ? readRememberedLines(*lines) : std::nullopt)
            takeOwnLines(ch, *own);
        else
            readDeviceSettings(ch, serial, !sessionShared);
    }
    if (sessionShared && !active.empty())
        keepSharedSettings();
    decideSyncMode(active);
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
        storeMeasurementSettings(ch, config);

        const QString serial = DeviceFileSerial(ch);
        // The backup and the EEPROM hold the user's calibration: only a configuration read from
        // this very device goes back to them.
        const bool fromDevice = g.DeviceConfigRead[ch];
        try {
            if (!serial.isEmpty() && fromDevice && !IsBlankDefaultConfig(config)) {
                keepForeignBackupAside(serial, config);
                kit::WriteFileBytes(deviceFile(serial, ".bak"), DeviceBackupBytes(config));
            }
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
        // A file the system did not let be read at the start is the user's: it is left as it is.
        if (serial.isEmpty() || SettingsFileRefused(serial + QStringLiteral(".ini")))
            continue;
        if (!cursorTaken) {
            g.CursorWavelength = cursorWavelengthFromEdit();
            cursorTaken = true;
        }
        try {
            writeSettingsFile(ch, deviceFile(serial, ".ini"), g.BottomAxisMinimum, g.BottomAxisMaximum);
        } catch (const platform::EInOutError &e) {
            platform::ShowMessage(e.message());
        }
    }
}

} // namespace core
