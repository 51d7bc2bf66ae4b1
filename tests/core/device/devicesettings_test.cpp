/*
 * Tests how per-device settings travel between a text file of 34 lines per serial number, the
 * device's stored configuration and the global program state. Each test first runs `detect()` on
 * virtual instruments, then `RestoreDeviceSettings` as at start. `SaveDeviceSettings` plays the
 * close and writes the files, backups and device memory back. The fixture provides a scratch
 * directory `dir`, a recorder of dialogs that tests pre-answer, and a log of library calls read
 * through `calls`. Cases cover defaults, round trips, damaged or unwritable files, blank devices
 * restored from a backup, and sync mode across channels.
 */
#include "core/device/detection.h"
#include "core/device/devicebackup.h"
#include "core/device/devicesettings.h"
#include "device_fixture.h"
#include "platform/ioerror.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/textfile.h"
#include "state/windowmodel.h"
#include "system_refusal.h"

#include <QDir>
#include <QFile>
#include <bit>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <optional>

namespace devicesettings_test {

using core::global;
namespace virt = platform::virt;

QByteArray fileBytes(const QString &path)
{
    // A file that cannot be opened yields an empty array, so a missing file fails any comparison
    // against expected content.
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QByteArray crlf(const QStringList &lines)
{
    // Every line, the last included, ends in CRLF, matching the bytes the settings writer
    // produces.
    return (lines.join("\r\n") + "\r\n").toLatin1();
}

float floatAt(const QByteArray &bytes, int index)
{
    uint32_t bits = 0;
    // `memcpy` into an integer avoids reading a float through a possibly misaligned pointer.
    // `index` counts 4-byte values, not bytes.
    std::memcpy(&bits, bytes.constData() + 4 * index, 4);
    return std::bit_cast<float>(bits);
}

class DeviceSettings : public testsupport::DeviceFixture {
protected:
    // Defaults to an ILX554 detector and sync role '0'. Tests that need other types or roles pass
    // them explicitly.
    static virt::InstrumentDeclaration instrument(const QString &serial, uint8_t type = core::DetectorSonyILX554,
                                     char role = '0')
    {
        virt::InstrumentDeclaration s;
        s.serial = serial;
        s.name = "Bench " + serial;
        s.detectorType = type;
        s.syncRole = role;
        return s;
    }

    // The virtual library's handle for a serial, as text, for building the expected entries of the
    // call log.
    static QString h(const QString &serial) { return QString::number(virt::Handle(serial)); }

    // The file a new device gets, for one channel of the given kind.
    QStringList newDeviceLines(bool adc16, const char *toAll = "0", const char *temperature = "0") const
    {
        return {"0",
                "-1.00000000000000E+0002", adc16 ? " 6.60000000000000E+0004" : " 1.65000000000000E+0004",
                " 0.00000000000000E+0000", " 4.00000000000000E+0000",
                " 0.00000000000000E+0000", " 1.10000000000000E+0002",
                " 0.00000000000000E+0000", " 1.10000000000000E+0002",
                " 0.00000000000000E+0000",
                "-1.00000000000000E+0000", "-1.00000000000000E+0000",
                " 2.96000000000000E+0003",
                "0", "0", "0", "0", "kelmora", dir.path() + "/data/",
                "0", "1", "0", toAll, "0", "1000", "0",
                " 1.00000000000000E+0001", " 6.00000000000000E+0001", "5",
                "0", "0", "0", "1", temperature};
    }

    // Writes a settings file whose data directory (line 19) exists.
    void writeLines(const QString &name, const QStringList &lines)
    {
        QDir().mkpath(dir.file("data"));
        kit::WriteTextLines(dir.file(name), lines);
    }

};

TEST_F(DeviceSettings, ANewDeviceGetsTheDefaultsAndAFileThatReadsBackUnchanged)
{
    // The default instrument has a 16-bit ADC, hence `newDeviceLines(true)` below and the
    // assertion on `HighResAdc`.
    detect({instrument("NEW1")});
    ASSERT_TRUE(global.HighResAdc);
    // No NEW1.ini exists yet, so this restore takes the defaults and writes them out as the file.
    core::RestoreDeviceSettings();

    EXPECT_EQ(fileBytes(dir.file("NEW1.ini")), crlf(newDeviceLines(true)));
    EXPECT_EQ(global.ExperimentName, "kelmora");
    EXPECT_EQ(global.DataDir, dir.path() + "/data/");
    EXPECT_TRUE(QDir(dir.file("data")).exists());
    EXPECT_EQ(global.YAxisMax[0], 66000.0f);
    EXPECT_EQ(global.PwmFrequency[0], 1000u);
    EXPECT_TRUE(global.PrescanMode);
    EXPECT_TRUE(core::MainUi().checked("EnableGrid1"));
    EXPECT_FALSE(core::MainUi().visible("chkAll"));
    EXPECT_TRUE(core::MainUi().enabled("EditIntTime"));
    EXPECT_EQ(core::MainUi().panelText("StatusBarSlave7", 3), "Smoothing: 0");
    EXPECT_EQ(core::MainUi().panelText("StatusBarMaster", 4), "Spline: OFF") << "no spline panels on this path";
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // The next start reads it; the close writes it again as it was.
    global.ExperimentName.clear();
    global.PwmFrequency[0] = 0;
    core::RestoreDeviceSettings();
    EXPECT_EQ(global.ExperimentName, "kelmora");
    EXPECT_EQ(global.PwmFrequency[0], 1000u);
    EXPECT_EQ(core::MainUi().panelText("StatusBarMaster", 4), "Spline: OFF");
    // The cursor wavelength and bottom-axis limits are saved from the window and globals. Setting
    // them to the values the default file holds (0 and -1) lets the rewritten file match byte for
    // byte.
    core::MainUi().setText("EditWav", "0");
    global.BottomAxisMinimum = global.BottomAxisMaximum = -1;
    core::SaveDeviceSettings();
    EXPECT_EQ(fileBytes(dir.file("NEW1.ini")), crlf(newDeviceLines(true)));
}

TEST_F(DeviceSettings, SettingsSurviveACloseAndTheNextStart)
{
    detect({instrument("RT1")});
    core::RestoreDeviceSettings();

    global.SplineEnabled[0] = 1;
    global.YAxisMin[2] = -5.5f;
    global.ColorTemperature = 3100.25;
    global.ExperimentName = "run a";
    global.PwmDuty[0] = 40;
    // 3000000000 does not fit a signed 32-bit integer, so this checks that the frequency
    // round-trips as an unsigned value.
    global.PwmFrequency[0] = 3000000000u;
    global.AutoSaveInterval = 2.5f;
    global.SaveDarkOnDI[0] = true;
    global.ScansPerTrigger[0] = 7;
    global.SmoothingPixels[0] = 3;
    core::MainUi().setChecked("ProgressBarEnable1", true);
    // A comma as the decimal separator is accepted: "512,25" comes back as 512.25.
    core::MainUi().setText("EditWav", "512,25");
    global.BottomAxisMinimum = 300;
    global.BottomAxisMaximum = 800;
    core::SaveDeviceSettings();

    // The next start: the same device, the program's state anew.
    global = core::Global{};
    testsupport::ResetWindowModel();
    platform::QVX_Done();
    core::DetectSpectrometers(nullptr);
    // The smoothing width is saved into the device's stand-alone measurement block, not only into
    // the file.
    EXPECT_EQ(virt::Eeprom("RT1")->StandAloneMeas.SmoothPixels, 3) << "the width travels in the device";
    core::RestoreDeviceSettings();
    EXPECT_EQ(global.SplineEnabled[0], 1);
    // The spline panel is per channel: only the master's panel shows ON after channel 0 enabled
    // it.
    EXPECT_EQ(core::MainUi().panelText("StatusBarMaster", 4), "Spline: ON");
    EXPECT_EQ(core::MainUi().panelText("StatusBarSlave1", 4), "Spline: OFF");
    EXPECT_EQ(global.YAxisMin[2], -5.5f);
    EXPECT_EQ(global.ColorTemperature, 3100.25);
    EXPECT_EQ(global.ExperimentName, "run a");
    EXPECT_EQ(global.PwmDuty[0], 40);
    EXPECT_EQ(global.PwmFrequency[0], 3000000000u);
    EXPECT_EQ(global.AutoSaveInterval, 2.5f);
    EXPECT_TRUE(global.SaveDarkOnDI[0]);
    EXPECT_EQ(global.ScansPerTrigger[0], 7);
    EXPECT_EQ(global.SmoothingPixels[0], 3);
    EXPECT_EQ(core::MainUi().panelText("StatusBarMaster", 3), "Smoothing: 3");
    EXPECT_TRUE(core::MainUi().checked("ProgressBarEnable1"));
    EXPECT_EQ(global.CursorWavelength, 512.25f);
    EXPECT_EQ(global.SavedBottomAxisMin, 300.0f);
    EXPECT_EQ(global.SavedBottomAxisMax, 800.0f);
}

TEST_F(DeviceSettings, LinesWithSideEffects)
{
    struct Case {
        int line;            // 1-based
        QString value;
        bool adc16;
        std::function<void()> check;
    };
    // Each case changes one line of an otherwise default file and checks that the restore acted on
    // it. The `adc16` flag decides whether the instrument itself has the 16-bit ADC.
    const Case cases[] = {
        {3, " 1.65000000000000E+0004", true, [this] {
             // A 14-bit scope maximum on a 16-bit device switches the ADC to 14-bit mode via the
             // library: MaxCounts drops to 16384 and the checkbox is ticked.
             EXPECT_EQ(calls("QVX_UseHighResAdc"), QStringList{"QVX_UseHighResAdc(" + h("SE1") + ",0)"});
             EXPECT_FALSE(global.HighResAdc);
             EXPECT_EQ(global.MaxCounts, 16384);
             EXPECT_FALSE(global.HighResAdcActive[0]);
             EXPECT_FALSE(virt::HighResAdcOn("SE1"));
             EXPECT_TRUE(core::MainUi().checked("Use16bitADCin14bitmode1"));
             EXPECT_EQ(global.YAxisMax[0], 16500.0f);
         }},
        {3, " 2.00000000000000E+0004", true, [] {
             EXPECT_TRUE(global.HighResAdc);
             EXPECT_EQ(global.YAxisMax[0], 66000.0f);
         }},
        {3, " 6.60000000000000E+0004", false, [] { EXPECT_EQ(global.YAxisMax[0], 16500.0f); }},
        {17, "0", true, [] {
             EXPECT_TRUE(global.PrescanMode);
             EXPECT_FALSE(global.SatShowInGraph || global.SatLogToScreen || global.SatLogToFile);
         }},
        {17, "1", true, [] {
             EXPECT_FALSE(global.PrescanMode);
             EXPECT_TRUE(global.SatShowInGraph);
             EXPECT_FALSE(global.SatLogToScreen || global.SatLogToFile);
         }},
        {17, "6", true, [] {
             EXPECT_FALSE(global.SatShowInGraph);
             EXPECT_TRUE(global.SatLogToScreen && global.SatLogToFile);
         }},
        {17, "9", true, [] {
             EXPECT_EQ(global.SatDisplayBits, 9);
             EXPECT_FALSE(global.SatShowInGraph || global.SatLogToScreen || global.SatLogToFile);
         }},
        {15, "2", true, [] {
             EXPECT_TRUE(core::MainUi().checked("AutomaticSaveDarkbyTTLshutter1"));
             EXPECT_TRUE(global.ShutterDark);
         }},
        {21, "0", true, [] {
             EXPECT_FALSE(core::MainUi().checked("EnableGrid1"));
             EXPECT_FALSE(core::MainUi().visible("Chart1.LeftAxis.Grid"));
             EXPECT_FALSE(core::MainUi().visible("Chart1.BottomAxis.Grid"));
         }},
        {23, "1", true, [] { EXPECT_FALSE(core::MainUi().checked("chkAll")) << "one channel: never ticked"; }},
    };
    // State is reset for each case so the side effects of one line cannot leak into the next.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        virt::Reset();
        global = core::Global{};
        testsupport::ResetWindowModel();
        auto s = instrument("SE1");
        s.highResAdc = c.adc16;
        detect({s});
        QStringList lines = newDeviceLines(true);
        // `c.line` is 1-based while the list is 0-based.
        lines[c.line - 1] = c.value;
        writeLines("SE1.ini", lines);
        core::RestoreDeviceSettings();
        c.check();
    }
}

// Nothing of a damaged file is taken: not the 14-bit scope range of its line 3 (which would
// switch the ADC) before a later bad line, nor a whole-number line holding a fraction.
TEST_F(DeviceSettings, UnreadableSettingsFilesAreReplacedByTheDefaults)
{
    const QStringList good = newDeviceLines(true);
    QStringList fourteenBit = good;
    fourteenBit[2] = " 1.65000000000000E+0004";
    fourteenBit[17] = "mine";
    QStringList bad = fourteenBit;
    bad[24] = "fast";  // PWM frequency
    QStringList fraction = fourteenBit;
    fraction[13] = "2.5";  // black and white printing, a whole number
    QStringList mid = fourteenBit;
    mid = mid.mid(0, 20);  // the file ends after line 20
    QStringList huge = good;
    huge[2] = " 1.00000000000000E+0039";  // beyond a 4-byte field's range
    // Each damaged file is kept beside the new one, a later one under the next number, and named.
    const struct {
        QStringList lines;
        const char *keptAs;
        QString reason;
    } cases[] = {
        {bad, "BAD1.ini.damaged", QStringLiteral("Invalid numeric input in \"%1\", line 25: \"fast\"")},
        {fraction, "BAD1.ini.damaged2", QStringLiteral("Invalid numeric input in \"%1\", line 14: \"2.5\"")},
        {mid, "BAD1.ini.damaged3", QStringLiteral("Read beyond end of file \"%1\": line 21 is missing")},
        {huge, "BAD1.ini.damaged4", QStringLiteral("Invalid numeric input in \"%1\", line 3: \" 1.00000000000000E+0039\"")},
    };
    // `dir` is not cleared between cases, so each new damaged copy takes the next free suffix:
    // .damaged, then .damaged2 and so on.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keptAs);
        virt::Reset();
        dialogs.clear();
        global = core::Global{};
        testsupport::ResetWindowModel();
        detect({instrument("BAD1")});
        writeLines("BAD1.ini", c.lines);
        // One message lists the file, the name its damaged copy was kept under, and the reason
        // with the file's full path and the line number.
        const QString message = "Settings files that could not be read were reset to their defaults:\nBAD1.ini, kept as " +
                                QString::fromLatin1(c.keptAs) + ": " + c.reason.arg(dir.file("BAD1.ini"));
        dialogs.answer(message);
        core::RestoreDeviceSettings();
        EXPECT_EQ(dialogs.shown(), QStringList{message});
        EXPECT_EQ(global.ExperimentName, "kelmora");
        EXPECT_EQ(global.YAxisMax[0], 66000.0f);
        EXPECT_TRUE(global.HighResAdc);
        EXPECT_EQ(global.MaxCounts, 65536);
        EXPECT_TRUE(virt::HighResAdcOn("BAD1"));
        EXPECT_FALSE(core::MainUi().checked("Use16bitADCin14bitmode1"));
        EXPECT_EQ(global.PwmFrequency[0], 1000u);
        // The replacement is the complete default file, not a patch of the original.
        EXPECT_EQ(fileBytes(dir.file("BAD1.ini")), crlf(good)) << "rewritten whole";
        // The kept copy holds exactly the damaged lines.
        EXPECT_EQ(fileBytes(dir.file(c.keptAs)), crlf(c.lines));
    }
}

TEST_F(DeviceSettings, ASettingsFileThatCannotBeWrittenIsReportedAndTheStartGoesOn)
{
    detect({instrument("RO0"), instrument("RO1")});
    // A directory named RO0.ini stands where the file would be written, so writing it fails.
    ASSERT_TRUE(QDir(dir.path()).mkdir("RO0.ini"));
    dialogs.answer("RO0.ini");
    // Only RO0's failure is reported, and the restore continues to RO1, which is still written and
    // shown.
    core::RestoreDeviceSettings();
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(QFile::exists(dir.file("RO1.ini")));
    EXPECT_EQ(core::MainUi().panelText("StatusBarSlave1", 3), "Smoothing: 0");
}

// The data folder in use is the last device's: it alone is checked, and told once however many
// files name it.
TEST_F(DeviceSettings, AVanishedDataDirectoryFallsBackToTheDefaultOne)
{
    struct Case {
        std::vector<const char *> folders;  // each device's line 19, under the start folder
        const char *inUse;                  // the data folder then
        bool told;
    };
    const Case cases[] = {
        {{"gone"}, "data", true},
        {{"gone", "gone"}, "data", true},
        {{"gone", "kept"}, "kept", false},
        {{"kept", "gone"}, "data", true},
    };
    // "kept" is created once for all cases, while "gone" never exists.
    ASSERT_TRUE(QDir(dir.path()).mkdir("kept"));
    for (const Case &c : cases) {
        // Traces as "gone" or "gone, kept", naming each device's folder in order.
        SCOPED_TRACE(c.folders.size() == 1 ? c.folders[0] : std::string(c.folders[0]) + ", " + c.folders[1]);
        // The full program state is reset here, but `dir` and its folders remain, so each case
        // writes its own files.
        testsupport::ResetProgramState();
        std::vector<virt::InstrumentDeclaration> devices;
        for (std::size_t i = 0; i < c.folders.size(); ++i) {
            const QString serial = "DD" + QString::number(i + 1);
            devices.push_back(instrument(serial));
            QStringList lines = newDeviceLines(true);
            lines[18] = dir.path() + "/" + c.folders[i] + "/";
            writeLines(serial + ".ini", lines);
        }
        detect(devices);
        // A dialog is expected only when the last device's folder is missing. With "gone, gone" it
        // still appears once.
        if (c.told)
            dialogs.answer("PathName in which last experiment has been saved");
        core::RestoreDeviceSettings();
        ASSERT_EQ(dialogs.shown().size(), c.told ? 1 : 0);
        if (c.told) {
            EXPECT_EQ(dialogs.shown()[0], "PathName in which last experiment has been saved (" + dir.path() +
                                              "/gone/) is not valid anymore. Experiments will be saved in the "
                                              "default data directory which is " + dir.path() + "/data/");
        }
        // In "kept, gone" the first device's valid folder does not rescue the start. The last file
        // decides, and the default data folder takes over.
        EXPECT_EQ(global.DataDir, dir.path() + "/" + c.inUse + "/");
        EXPECT_TRUE(QDir(dir.file("data")).exists());
        dialogs.clear();
    }
}

TEST_F(DeviceSettings, TemperatureCorrectionItemFollowsLine34AndTheDetector)
{
    struct Case {
        uint8_t type;
        const char *library;  // 1.7 and later support dynamic dark on type 4
        const char *line34;   // nullptr: the file ends after line 33
        bool visible, checked;
    };
    const Case cases[] = {
        {4, "1.6.0", "1", true, true},   {4, "1.6.0", "0", true, false},
        {4, "1.7.0", "1", false, false}, {4, "1.6.0", nullptr, true, true},
        {4, "1.7.0", nullptr, false, false}, {3, "1.6.0", "1", true, true},  // untouched
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.type) << c.library << (c.line34 ? c.line34 : "-"));
        virt::Reset();
        global = core::Global{};
        testsupport::ResetWindowModel();
        auto s = instrument("TC1", c.type);
        s.libraryVersion = c.library;
        detect({s});
        // The item is made visible and ticked before the restore, so each case shows what the
        // restore changes.
        core::MainUi().setVisible("EnableTemperatureCorrection1", true);
        core::MainUi().setChecked("EnableTemperatureCorrection1", true);
        QStringList lines = newDeviceLines(true);
        if (c.line34)
            lines[33] = c.line34;
        else
            lines.removeLast();
        writeLines("TC1.ini", lines);
        core::RestoreDeviceSettings();
        EXPECT_EQ(core::MainUi().visible("EnableTemperatureCorrection1"), c.visible);
        EXPECT_EQ(core::MainUi().checked("EnableTemperatureCorrection1"), c.checked);
        EXPECT_EQ(global.ExperimentName, "kelmora") << "the rest of the file stays valid";
    }
}

TEST_F(DeviceSettings, TwoDevicesShareTheGlobalLinesOfTheLastOne)
{
    detect({instrument("TWO0"), instrument("TWO1")});
    // Both files set "to All" to 1, except the second, which is changed to 0 below. Different
    // names and duties show which lines are global and which are per channel.
    QStringList first = newDeviceLines(true, "1");
    first[17] = "first";
    first[23] = "10";   // PWM duty
    QStringList second = newDeviceLines(true, "1");
    second[17] = "second";
    second[23] = "20";
    second[22] = "0";   // "to All"
    writeLines("TWO0.ini", first);
    // The file for TWO1 is found despite its lowercase name and uppercase extension.
    writeLines("two1.INI", second);  // found whatever its case
    core::MainUi().setChecked("chkAll", true);
    std::vector<bool> ignoredDuringChange;
    QObject watch;  // ends the connection with the test
    // Records `IgnoreToAllClick` each time "chkAll" changes during the restore. It shows the box
    // changes exactly once and that its click action is suppressed while it does.
    QObject::connect(&core::MainUi(), &core::WindowModel::changed, &watch, [&](const QString &name) {
        if (name == "chkAll")
            ignoredDuringChange.push_back(global.IgnoreToAllClick);
    });
    core::RestoreDeviceSettings();
    EXPECT_EQ(ignoredDuringChange, std::vector<bool>{true}) << "the box's click action is held back";
    // Global lines such as the experiment name and "to All" come from the last device read, while
    // the PWM duty stays per channel.
    EXPECT_EQ(global.ExperimentName, "second");
    EXPECT_EQ(global.PwmDuty[0], 10);
    EXPECT_EQ(global.PwmDuty[1], 20);
    EXPECT_FALSE(core::MainUi().checked("chkAll"));
    EXPECT_FALSE(global.IgnoreToAllClick) << "held only during the change";
}

TEST_F(DeviceSettings, MeasurementConfigurationComesFromTheDeviceAndGoesBackAtClose)
{
    auto s = instrument("MC1");
    // The instrument is added by hand rather than through `detect`, so its stored measurement
    // block can be edited before detection reads it.
    ASSERT_TRUE(virt::AddInstrument(s));
    core::MeasConfig &stored = virt::Eeprom("MC1")->StandAloneMeas;
    stored.StopPixel = 4095;  // beyond the rows of the spectrum arrays
    stored.IntegrationTime = 12.5f;
    stored.DynamicDark = 1;
    stored.ForgetPercentage = 50;
    stored.SmoothPixels = 7;
    stored.SmoothModel = 2;
    stored.SaturationDetection = 2;
    stored.LaserWavelength = 532.0f;
    stored.StoreToRam = 4;
    core::DetectSpectrometers(nullptr);
    // The program's own `StoreToRam` is set after detection to show that the restore keeps it
    // rather than taking the device's 4.
    global.MeasConfigs[0].StoreToRam = 9;
    core::MainUi().setText("EditWav", "500");
    core::RestoreDeviceSettings();

    const core::MeasConfig &m = global.MeasConfigs[0];
    // The stored stop pixel 4095 is lowered to 3647 on restore.
    EXPECT_EQ(m.StopPixel, 3647);
    EXPECT_EQ(m.IntegrationTime, 12.5f);
    EXPECT_EQ(m.DynamicDark, 1);
    EXPECT_TRUE(core::MainUi().checked("CorrectforDynamicDark1"));
    // The restore does not take the forget percentage, smoothing width or smoothing model from the
    // device into the measurement config. The width moves to `SmoothingPixels`, and the others are
    // set to 100 and 0.
    EXPECT_EQ(m.ForgetPercentage, 100);
    EXPECT_EQ(m.SmoothPixels, 0);
    EXPECT_EQ(m.SmoothModel, 0);
    EXPECT_EQ(global.SmoothingPixels[0], 7);
    EXPECT_EQ(global.SaturationSetting, 2);
    EXPECT_EQ(m.LaserWavelength, 532.0f);
    EXPECT_EQ(m.StoreToRam, 9);

    // At close, averages, stop pixel and smoothing width are written to the device. The forget
    // percentage, smoothing model and `StoreToRam` go back as the device held them, in a single
    // SetParameter call.
    global.MeasConfigs[0].NrOfAverages = 25;
    global.MeasConfigs[0].ForgetPercentage = 77;
    global.SmoothingPixels[0] = 11;
    core::SaveDeviceSettings();
    const core::MeasConfig &back = virt::Eeprom("MC1")->StandAloneMeas;
    EXPECT_EQ(back.NrOfAverages, 25u);
    EXPECT_EQ(back.StopPixel, 3647);
    EXPECT_EQ(back.SmoothPixels, 11);
    EXPECT_EQ(back.ForgetPercentage, 50) << "kept as the device had it";
    EXPECT_EQ(back.SmoothModel, 2);
    EXPECT_EQ(back.StoreToRam, 4);
    EXPECT_EQ(calls("QVX_SetParameter"), QStringList{"QVX_SetParameter(" + h("MC1") + ")"});
}

TEST_F(DeviceSettings, BackupHoldsEveryFieldAsAFloatAndReadsBack)
{
    auto config = std::make_unique<core::DeviceConfig>();
    // Zeroing the whole struct, padding included, lets the `memcmp` at the end compare everything
    // byte for byte.
    std::memset(config.get(), 0, sizeof *config);
    core::DeviceConfig &c = *config;
    c.Len = 63484;
    c.ConfigVersion = 3;
    // 63 'N's then 'Z' fill all 64 characters, so the last value shows the name is not cut short.
    const QString name64 = QString(63, 'N') + 'Z';
    core::SetFixedText(c.FriendlyName, name64);
    c.DetectorType = 5;
    c.NrPixels = 3648;
    c.WavelengthFit[0] = 180.5f;
    c.NonLinEnable = 1;
    c.NonLinFit[1] = 0.1;           // not a single-precision value
    c.NonLinHigh = 15000.0;
    c.DefectivePixels[29] = 4000;
    c.IrrCalFactors[4095] = 7.25f;
    c.CalFiberDiameter = 16777217;  // above 2^24: loses its lowest bit
    c.SpectrumCorrection[0] = -3.5f;
    c.StandAloneFlag = 1;
    c.StandAloneMeas.StopPixel = 3647;
    c.StandAloneMeas.IntegrationTime = 2.5f;
    c.StandAloneMeas.StoreToRam = 12;
    c.TempSensorFit[2][4] = 1e-6f;
    c.TecEnable = 1;
    c.TecDacFit[1] = -9.0f;
    std::memset(c.Reserved2, 0x5A, sizeof c.Reserved2);

    // The backup holds one 4-byte float per value. In the table, values 3 to 66 are the 64 name
    // characters and value 67 is the detector type.
    const QByteArray bytes = core::DeviceBackupBytes(c);
    ASSERT_EQ(bytes.size(), core::DeviceBackupValues * 4);
    struct At {
        int value;  // 1-based, as the file's table counts
        float expected;
    };
    const At table[] = {{1, 63484},   {2, 3},        {3, 'N'},         {66, 'Z'},     {67, 5},
                        {68, 3648},   {69, 180.5f},  {74, 1},          {76, 0.1f},    {84, 15000},
                        {120, 4000},  {4219, 7.25f}, {4221, 16777216}, {8321, -3.5f}, {12417, 1},
                        {12419, 3647}, {12420, 2.5f}, {12435, 12},     {12450, 1e-6f}, {12451, 1},
                        {12454, -9.0f}};
    for (const At &a : table)
        EXPECT_EQ(floatAt(bytes, a.value - 1), a.expected) << "value " << a.value;

    auto back = std::make_unique<core::DeviceConfig>();
    std::memset(back.get(), 0, sizeof *back);
    // `Reserved2` is not part of the backup. Filling it with 0x11 beforehand shows that the read
    // leaves it untouched.
    std::memset(back->Reserved2, 0x11, sizeof back->Reserved2);
    core::ReadDeviceBackup(bytes, *back);
    EXPECT_EQ(core::FixedText(back->FriendlyName), name64);
    // Fields held as doubles or wide integers come back through a float. 0.1 becomes
    // `double(0.1f)` and 16777217 becomes 16777216, since a float carries only 24 bits of
    // mantissa.
    EXPECT_EQ(back->NonLinFit[1], double(0.1f));
    EXPECT_EQ(back->CalFiberDiameter, 16777216u);
    EXPECT_EQ(back->StandAloneMeas.StoreToRam, 12);
    EXPECT_EQ(back->TecDacFit[1], -9.0f);
    EXPECT_EQ(back->Reserved2[100], 0x11) << "bytes outside the backup stay as the device had them";
    // `c` is adjusted to the values expected after the float round trip, so the struct compare
    // below covers every remaining field.
    c.NonLinFit[1] = double(0.1f);
    c.CalFiberDiameter = 16777216;
    std::memset(c.Reserved2, 0x11, sizeof c.Reserved2);
    EXPECT_EQ(std::memcmp(&c, back.get(), sizeof c), 0) << "every other field comes back exactly";

    // A detector type outside 1..10 is not taken back; a short backup changes nothing.
    QByteArray odd = bytes;
    const float eleven = 11.0f;
    // Offset 4 × 66 is value 67, the detector type, so this gives the backup type 11.
    std::memcpy(odd.data() + 4 * 66, &eleven, 4);
    core::ReadDeviceBackup(odd, *back);
    EXPECT_EQ(back->DetectorType, 5);
    // A backup 4 bytes short throws before anything is copied, which leaves `NrPixels` at the
    // marker value 1.
    back->NrPixels = 1;
    EXPECT_THROW(core::ReadDeviceBackup(bytes.left(bytes.size() - 4), *back), platform::EInOutError);
    EXPECT_EQ(back->NrPixels, 1);
}

TEST_F(DeviceSettings, ABlankDeviceGetsItsBackupBack)
{
    struct Case {
        const char *name;
        bool damagedBackup;
        bool refusedBackup;  // the system does not let it be read
        bool writeFails;
        bool readFromDevice;
        const char *message;  // nullptr: none; %1: the backup's path
        bool restored;
    };
    const Case cases[] = {
        {"written", false, false, false, true, "EEprom data read failure\nEEprom data settings successfully restored",
         true},
        {"write fails", false, false, true, true, "EEprom data read failure\nEEprom data restore function failed",
         true},
        {"damaged backup", true, false, false, true, "EEprom data read failure\nEEprom data restore function failed",
         false},
        {"refused backup", false, true, false, true,
         "EEprom data read failure\nEEprom data restore function failed: Cannot open \"%1\": Permission denied", false},
        {"configuration never read", false, false, false, false, nullptr, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        virt::Reset();
        global = core::Global{};
        testsupport::ResetWindowModel();
        dialogs.clear();

        // The backup is taken from a calibrated TCD1304 configuration, with a marker in
        // `IrrCalFactors[10]` to tell restored data from blank data.
        auto good = instrument("BLANK1", core::DetectorTCD1304);
        good.pixels = 3648;
        good.name = "Calibrated";
        auto saved = std::make_unique<core::DeviceConfig>(virt::MakeDeviceConfig(good));
        saved->IrrCalFactors[10] = 42.0f;
        QByteArray backup = core::DeviceBackupBytes(*saved);
        // Removing 8 bytes makes the backup too short to read.
        if (c.damagedBackup)
            backup.chop(8);
        kit::WriteFileBytes(dir.file("BLANK1.bak"), backup);

        ASSERT_TRUE(virt::AddInstrument(good));
        core::DeviceConfig &eeprom = *virt::Eeprom("BLANK1");
        // These values make the device's configuration count as blank, as the assertion after
        // detection confirms.
        core::SetFixedText(eeprom.FriendlyName, "");
        eeprom.DetectorType = 1;
        eeprom.WavelengthFit[0] = 270.0f;
        eeprom.WavelengthFit[1] = 2.83f;
        eeprom.IrrCalFactors[10] = 0;
        core::DetectSpectrometers(nullptr);
        ASSERT_TRUE(core::IsBlankDefaultConfig(global.DeviceConfigs[0]));
        virt::ClearCallLog();
        if (c.writeFails)
            virt::InjectFault({"QVX_SetParameter", -13});
        // A configuration never read from the device is not treated as blank, so no dialog appears
        // and nothing is restored.
        global.DeviceConfigRead[0] = c.readFromDevice;
        if (c.message)
            dialogs.answer("EEprom data read failure");
        std::optional<testsupport::UnreadableFiles> refused;
        if (c.refusedBackup) {
            // While `refused` exists, the backup cannot be opened. The failure message then names
            // the file and the system's reason.
            refused.emplace(QStringList{dir.file("BLANK1.bak")});
            ASSERT_TRUE(refused->refusing());
        }
        core::RestoreDeviceSettings();
        // The refusal is lifted before the backup is read back at the end of the case.
        refused.reset();

        const QString message = QString::fromLatin1(c.message);
        EXPECT_EQ(dialogs.shown(), c.message ? QStringList{c.refusedBackup ? message.arg(dir.file("BLANK1.bak"))
                                                                             : message}
                                             : QStringList{});
        EXPECT_EQ(calls("QVX_SetParameter").size(), c.restored ? 1 : 0);
        EXPECT_EQ(global.DeviceConfigs[0].IrrCalFactors[10], c.restored ? 42.0f : 0.0f);
        EXPECT_EQ(global.DeviceConfigs[0].DetectorType, c.restored ? core::DetectorTCD1304 : 1);
        // The device memory gets the marker only when the restore ran and its write succeeded.
        EXPECT_EQ(virt::Eeprom("BLANK1")->IrrCalFactors[10], !c.writeFails && c.restored ? 42.0f : 0.0f);
        if (c.restored) {
            EXPECT_EQ(global.MeasConfigs[0].StopPixel, 3647) << "measured as the backup says";
        }
        // The backup keeps its bytes after every case, including the damaged and refused ones.
        EXPECT_EQ(fileBytes(dir.file("BLANK1.bak")), backup) << "the backup is only read";
    }
}

TEST_F(DeviceSettings, CalibrationIsOnlyEverWrittenFromItsOwnDevice)
{
    struct Case {
        const char *name;
        std::function<void()> arrange;
        // `backup0` is whether OWN0.bak is written at close, `eeprom0` whether OWN0's device
        // memory is written, and `ini0` whether OWN0.ini is written.
        bool backup0, eeprom0, ini0;  // what channel 0 ("OWN0") gets at close
    };
    const Case cases[] = {
        {"read from the device", [] {}, true, true, true},
        {"never read", [] { global.DeviceConfigRead[0] = false; }, false, false, true},
        {"blank default", [] {
             global.DeviceConfigs[0].DetectorType = 1;
             global.DeviceConfigs[0].WavelengthFit[0] = 270.0f;
             global.DeviceConfigs[0].WavelengthFit[1] = 2.83f;
         }, false, true, true},
        {"simulation", [] { global.SimulationMode = true; }, true, false, true},
        {"serial shared with channel 1",
         [] { core::SetFixedText(global.SecureBlocks[1].SerialNumber, "own0"); }, false, true, false},
        {"empty serial", [] { core::SetFixedText(global.SecureBlocks[0].SerialNumber, ""); }, false, true, false},
        {"serial naming a path", [] { core::SetFixedText(global.SecureBlocks[0].SerialNumber, "../OWN0"); },
         false, true, false},
        {"device list changed", [] { global.DeviceListChanged = true; }, false, false, false},
    };
    int n = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        virt::Reset();
        global = core::Global{};
        testsupport::ResetWindowModel();
        // Each case in a settings directory of its own, below the test's directory.
        const QString sub = dir.file(QStringLiteral("case%1").arg(++n));
        QDir().mkpath(sub);
        QDir::setCurrent(sub);
        detect({instrument("OWN0"), instrument("OWN1")});
        core::RestoreDeviceSettings();
        // The files written by the restore are removed so that their presence afterwards shows
        // only what the save wrote.
        QFile::remove(sub + "/OWN0.ini");
        QFile::remove(sub + "/OWN1.ini");
        virt::ClearCallLog();
        c.arrange();
        core::MainUi().setText("EditWav", "500");
        core::SaveDeviceSettings();
        // The test's directory is made current again before any checks and before the next case.
        QDir::setCurrent(dir.path());

        EXPECT_EQ(QFile::exists(sub + "/OWN0.bak"), c.backup0);
        EXPECT_EQ(calls("QVX_SetParameter(" + h("OWN0")).size(), c.eeprom0 ? 1 : 0);
        EXPECT_EQ(QFile::exists(sub + "/OWN0.ini"), c.ini0);
        EXPECT_FALSE(QFile::exists(dir.file("OWN0.ini")) || QFile::exists(dir.file("OWN0.bak")))
            << "nothing outside the settings directory";
        // Every settings or backup file in the case folder must belong to one of the two devices
        // by its serial.
        for (const QString &f : QDir(sub).entryList({"*.ini", "*.bak"}, QDir::Files))
            EXPECT_TRUE(f.startsWith("OWN0.") || f.startsWith("OWN1.")) << f.toStdString();
    }
}

TEST_F(DeviceSettings, AFailedEepromWriteAtCloseIsReportedAndTheOthersAreStillSaved)
{
    detect({instrument("ERR0"), instrument("ERR1")});
    core::RestoreDeviceSettings();
    // The injected fault hits only ERR0's SetParameter.
    virt::InjectFault({"QVX_SetParameter", -13, 1, "ERR0"});
    // A directory named ERR0.bak makes ERR0's backup unwritable. That produces the first of the
    // two dialogs.
    ASSERT_TRUE(QDir(dir.path()).mkdir("ERR0.bak"));  // a backup that cannot be written
    core::MainUi().setText("EditWav", "500");
    dialogs.answer("ERR0.bak");
    dialogs.answer("Error writing data to EEProm");
    core::SaveDeviceSettings();
    // The second dialog reports the failed device write with the device name and the library's
    // error code.
    ASSERT_EQ(dialogs.shown().size(), 2);
    EXPECT_EQ(dialogs.shown()[1], "Error writing data to EEProm, device ERR0. Error code: -13");
    EXPECT_EQ(calls("QVX_SetParameter(" + h("ERR1")).size(), 1);
    EXPECT_TRUE(QFile::exists(dir.file("ERR1.bak")));
    EXPECT_EQ(kit::ReadTextLines(dir.file("ERR0.ini"))[9], " 5.00000000000000E+0002");
}

TEST_F(DeviceSettings, SyncModeIsDecidedOverTheActiveChannels)
{
    struct Channel {
        char role;
        uint8_t triggerMode, triggerSource;
    };
    struct Case {
        const char *name;
        std::vector<Channel> channels;
        bool syncMode;
        // `master` is the channel whose handle gets the single SetSyncMode(…, 1) call.
        // `outstanding` is the expected `ScansOutstanding` per channel, and `triggerModeAfter` is
        // the expected trigger mode after the restore.
        int master;              // the channel armed last, -1: no SetSyncMode call
        std::vector<int> outstanding;
        std::vector<int> triggerModeAfter;
    };
    const Case cases[] = {
        {"master and slave", {{'1', 0, 0}, {'0', 1, 1}}, true, 0, {0, 0}, {0, 1}},
        {"externally triggered master", {{'3', 1, 0}, {'2', 1, 1}, {'0', 1, 1}}, true, 0, {4, 4, 4}, {1, 1, 1}},
        {"two masters", {{'1', 0, 0}, {'3', 1, 0}, {'0', 1, 1}}, false, -1, {0, 4, 0}, {0, 1, 0}},
        {"master without slave", {{'1', 0, 0}, {'0', 0, 0}}, false, -1, {0, 0}, {0, 0}},
        {"slave without master", {{'0', 1, 1}, {'0', 1, 0}}, false, -1, {0, 4}, {0, 1}},
        {"lone sync slave", {{'0', 1, 1}}, false, -1, {0}, {0}},
        {"lone externally triggered", {{'1', 1, 0}}, false, -1, {4}, {1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        virt::Reset();
        global = core::Global{};
        testsupport::ResetWindowModel();
        std::vector<virt::InstrumentDeclaration> declarations;
        for (std::size_t i = 0; i < c.channels.size(); ++i)
            declarations.push_back(
                instrument(QStringLiteral("SY%1").arg(i), core::DetectorTCD1304, c.channels[i].role));
        for (std::size_t i = 0; i < c.channels.size(); ++i) {
            // Each instrument is added by hand so its stored trigger mode and source can be set
            // before detection reads them.
            ASSERT_TRUE(virt::AddInstrument(declarations[i]));
            core::MeasConfig &m = virt::Eeprom(declarations[i].serial)->StandAloneMeas;
            m.TriggerMode = c.channels[i].triggerMode;
            m.TriggerSource = c.channels[i].triggerSource;
            m.TriggerSourceType = 1;
            QStringList lines = newDeviceLines(true);
            lines[32] = "4";  // scans per trigger
            lines[16] = "0";  // pre-scan mode of type-5 detectors
            writeLines(declarations[i].serial + ".ini", lines);
        }
        core::DetectSpectrometers(nullptr);
        virt::ClearCallLog();
        core::RestoreDeviceSettings();

        // Sync mode comes only from a valid master-and-slave set. Two masters, a master without a
        // slave, or a slave without a master leave it off.
        EXPECT_EQ(global.SyncMode, c.syncMode);
        if (c.master >= 0) {
            EXPECT_EQ(global.SyncMaster, c.master);
            EXPECT_EQ(calls("QVX_SetSyncMode"),
                      QStringList{"QVX_SetSyncMode(" + h(declarations[c.master].serial) + ",1)"});
        } else {
            EXPECT_TRUE(calls("QVX_SetSyncMode").isEmpty());
        }
        for (std::size_t i = 0; i < c.channels.size(); ++i) {
            EXPECT_EQ(global.ScansOutstanding[i], c.outstanding[i]) << i;
            EXPECT_EQ(global.MeasConfigs[i].TriggerMode, c.triggerModeAfter[i]) << i;
            // With more than one channel, every trigger source type is cleared to 0. A single
            // channel keeps the stored 1.
            EXPECT_EQ(global.MeasConfigs[i].TriggerSourceType, c.channels.size() > 1 ? 0 : 1) << i;
            EXPECT_TRUE(virt::PrescanMode(declarations[i].serial)) << "every type-5 device gets the stored mode";
        }
        EXPECT_EQ(calls("QVX_SetPrescanMode").size(), c.channels.size());
    }
}

} // namespace devicesettings_test
