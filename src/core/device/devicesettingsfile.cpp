/*
 * Reads and writes each device's 34-line settings file and applies its values to the global state
 * and the main window. Reading parses every line into a DeviceSettingsLines record before any
 * value is taken. The record is then split into the device's own lines (takeOwnLines) and, only
 * when asked, the lines every file shares (takeSharedLines). Writing goes through
 * putSettingsLines, whose order must match readSettingsLines line for line. Lines kept in the
 * session go through the same parser via TakeOwnSettingsLines, which applies only the own part.
 */
#include "core/device/devicesettingsfile.h"

#include "core/device/detectorcaps.h"
#include "core/settings/outputfolder.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/settingsfile.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QDir>
#include <array>
#include <optional>

namespace core {

namespace {

// Top of the scope chart's count axis (YAxisMax[0]) for the 14-bit and 16-bit ADC; applyAdcRule
// compares a loaded value with kScopeMax14Bit exactly, so the two constants must stay distinct.
constexpr float kScopeMax14Bit = 16500.0f;
constexpr float kScopeMax16Bit = 66000.0f;

bool dynamicDarkSupported(int ch)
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

// Keeps the raw number and splits it into three flags: value 1 shows in the graph, 2 logs to
// screen, 4 logs to file. Outside 0..7 all three are off; for example 5 gives graph and file, 8
// gives none.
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

// A settings file asking for the 14-bit scope range while the 16-bit ADC is in use switches every
// channel back to the 14-bit ADC.
void applyAdcRule()
{
    Global &g = global;
    // Without the 16-bit ADC the scope top is always the 14-bit one, whatever the file held.
    if (!g.HighResAdc) {
        g.YAxisMax[0] = kScopeMax14Bit;
        return;
    }
    // With it, any value but exactly 16500 becomes 66000; only an exact 16500 turns the 16-bit ADC
    // off on every channel, sets MaxCounts to 16384 and ticks the 14-bit menu item.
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
    // Rewrites panel 4 of every status bar, not only the channel just read, so each panel shows
    // its own channel's current spline state.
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
    // Order and count must match putSettingsLines exactly: 1 spline, 8 axis limits as min/max
    // pairs, 4 reals, 4 integers, 2 texts, 4 flags, 2 PWM values, 4 autosave values, 3
    // digital-input flags and scans per trigger make 33 lines, then the temperature line.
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
    // Most flags are read as greater than 0, so a negative number counts as off; print
    // black-and-white and grid take any nonzero value, reflectance only exactly 1.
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
    // The cast keeps only the low bits of the number read; a duty of 300 becomes 44.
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
    const bool dynamicDark = dynamicDarkSupported(ch);
    if (!line) {
        setTemperatureItem(!dynamicDark, !dynamicDark);
        return;
    }
    // Values other than 0 and 1 leave the item as it was.
    if (*line == 1)
        setTemperatureItem(true, true);
    else if (*line == 0)
        setTemperatureItem(true, false);
    // Dynamic dark support hides and unticks the item, whatever the line said.
    if (dynamicDark)
        setTemperatureItem(false, false);
}

// The defaults of the lines that belong to the channel's device.
void applyOwnDefaults(int ch)
{
    Global &g = global;
    g.SplineEnabled[ch] = 0;
    // Smoothing comes from the device's stand-alone block, not from the file, here and in
    // takeOwnLines alike.
    g.SmoothingPixels[ch] = static_cast<int16_t>(g.DeviceConfigs[ch].StandAloneMeas.SmoothPixels);
    g.ExtTrigSaveSpectrum[ch] = false;
    g.PwmDuty[ch] = 0;
    g.PwmFrequency[ch] = 1000;
    g.SaveSpectrumOnDI[ch] = false;
    g.SaveReferenceOnDI[ch] = false;
    g.SaveDarkOnDI[ch] = false;
    g.ScansPerTrigger[ch] = 1;
    if (g.DeviceConfigs[ch].DetectorType == DetectorHam92xx) {
        const bool dynamicDark = dynamicDarkSupported(ch);
        setTemperatureItem(!dynamicDark, !dynamicDark);
    }
}

// The defaults of the lines every device's file shares.
void applySharedDefaults()
{
    Global &g = global;
    WindowModel &model = MainUi();
    g.YAxisMin = {-100.0f, 0.0f, 0.0f, 0.0f};
    // The scope chart's top follows the ADC in use; the other three charts get fixed ranges.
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
    // The "to All" box is ticked only with several channels; with one it is hidden and keeps its
    // tick.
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
    // Written in exactly the order readSettingsLines reads; several options come from the window's
    // items rather than from globals.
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
    // Prescan mode is written inverted; the reader takes 0 as prescan mode and hands the same
    // number to setSaturationDisplay.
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
    // True only when the item is shown and ticked and the device is of type DetectorHam92xx; any
    // other device writes false.
    w.writeFlag(model.visible(ui::EnableTemperatureCorrection1) && model.checked(ui::EnableTemperatureCorrection1) &&
                g.DeviceConfigs[ch].DetectorType == DetectorHam92xx);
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

    // The file's limits are taken as written; applyAdcRule may then replace the scope top or
    // switch the ADC.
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
    // The same line drives both prescan mode (only at 0) and the saturation display bits.
    g.PrescanMode = v.detectorMode == 0;
    setSaturationDisplay(v.detectorMode);
    g.ExperimentName = v.experimentName;
    g.DataDir = v.dataDir;

    model.setChecked(ui::DisplayReflectanceMode1, v.reflectanceMode);
    setGrid(v.grid);
    model.setChecked(ui::ProgressBarEnable1, v.progressBar);
    // With one channel the box is hidden and keeps its tick, so that a device change back to
    // several channels finds it as the user left it.
    if (g.NrOfChannels > 1) {
        // The flag is raised around the change and restored to its earlier value rather than
        // cleared, so a caller that had it raised still has it afterwards.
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

} // namespace

void UseDefaultDataDir()
{
    // DataDir gets the form with a trailing slash; the folder checked and made is the joined path.
    global.DataDir = defaultDataDir();
    const QString dir = kit::JoinPath(global.ProgramDir, QStringLiteral("data"));
    if (!kit::DirectoryExists(dir))
        QDir().mkdir(dir);
}

void CheckDataDir()
{
    Global &g = global;
    // Only a true result from FolderGone, which carries the message, moves the data folder to the
    // default.
    if (!FolderGone(g.DataDir, {},
                    QStringLiteral("PathName in which last experiment has been saved (") + g.DataDir +
                        QStringLiteral(") is not valid anymore. Experiments will be saved ") +
                        QStringLiteral("in the default data directory which is ") + defaultDataDir()))
        return;
    UseDefaultDataDir();
}

void KeepSharedSettings()
{
    // Only the scope top is touched, following the ADC now in use; everything else the files share
    // stays as the session left it.
    global.YAxisMax[0] = global.HighResAdc ? kScopeMax16Bit : kScopeMax14Bit;
}

void ReadDeviceSettingsFile(int ch, const QString &serial, bool shared)
{
    // Own defaults always apply; shared defaults only when this channel is to set the shared
    // lines.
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
            // All lines are read inside the parser callback and the returned closure holds the
            // finished record; nothing is applied until it runs, so a file that throws partway
            // changes no setting.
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
                // Writes the values now in effect, with the bottom axis taken from
                // SavedBottomAxisMin and SavedBottomAxisMax.
                WriteDeviceSettingsFile(ch, serial, global.SavedBottomAxisMin, global.SavedBottomAxisMax);
            } catch (const platform::EInOutError &e) {
                platform::ShowMessage(e.message());
            }
        },
        DamagedSettings::Replace);
}

QStringList DeviceSettingsFileLines(int ch, double bottomMin, double bottomMax)
{
    // Built with an empty path: the writer only gathers the lines here and is never committed.
    kit::SettingsWriter lines{QString()};
    putSettingsLines(lines, ch, bottomMin, bottomMax);
    return lines.lines();
}

void WriteDeviceSettingsFile(int ch, const QString &serial, double bottomMin, double bottomMax)
{
    kit::SettingsWriter w(SettingsPath(serial + QStringLiteral(".ini")));
    putSettingsLines(w, ch, bottomMin, bottomMax);
    // Nothing reaches the file until commit, after every line has been put.
    w.commit();
}

bool TakeOwnSettingsLines(int ch, const QStringList &lines)
{
    DeviceSettingsLines read;
    try {
        kit::SettingsReader reader = kit::SettingsReader::fromLines(lines);
        // Parsed into a local record first, so a failing line returns false before any global
        // changes; shared lines in the list are parsed but not taken.
        read = readSettingsLines(reader);
    } catch (const platform::EInOutError &) {
        return false;
    }
    takeOwnLines(ch, read);
    return true;
}

} // namespace core
