/*
 * Tests core::ProcessChannelScan, which hands one channel's scan to whichever consumer is waiting
 * and then saves, marks or charts it. Each test starts two virtual instruments, "DA" and "DB",
 * through startUpTwo, optionally as a fixed master and slave in sync mode. Consumers are replaced
 * by hooks that record what ran. Results are read from global state, the call log, digital outputs
 * and the files in the temporary data directory.
 */
#include "core/acquisition/scanprocessing.h"
#include "files/experimentnames.h"
#include "platform/ioerror.h"
#include "scanroad_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <functional>

using core::global;
using core::hooks;
using core::MainUi;

namespace scanroad {
namespace scanprocessing_test {

class ScanProcessing : public ScanRoadTest {
protected:
    // Two channels; a fixed master with a fixed slave in sync mode when asked.
    void startUpTwo(bool fixedSync)
    {
        ASSERT_TRUE(virt::AddInstrument(instrument("DA", fixedSync ? '3' : '0')));
        ASSERT_TRUE(virt::AddInstrument(instrument("DB", fixedSync ? '2' : '0')));
        if (fixedSync)
            makeSyncSlave("DB");
        startUp();
        ASSERT_EQ(global.SyncMode, fixedSync);
        // The trailing slash matters: file paths are built by appending names directly to DataDir.
        global.DataDir = dir.path() + '/';
        global.ExperimentName = "run";
        files::NewExperimentFileNames();
        // A ramp of 1000 + p in both channels gives every scan nonzero data to process and save.
        for (int ch = 0; ch < 2; ++ch)
            for (int p = 0; p < 2048; ++p)
                global.ScopeData[ch][p] = 1000.0 + p;
        // Tests then see only the calls their own steps make.
        virt::ClearCallLog();
    }
    static QStringList dataFiles(const QString &pattern)
    {
        // Entries come back sorted by name, so they can be compared with ordered lists.
        return QDir(global.DataDir).entryList({pattern}, QDir::Files, QDir::Name);
    }
};

TEST_F(ScanProcessing, TheFirstWaitingConsumerTakesTheScan)
{
    startUpTwo(false);
    QStringList order;
    int irrChannel = 0;
    // The shutter dark cycle counts the scans of a pending dark: a step of the count between two
    // recorded calls shows where the cycle ran.
    int shutterScans = 0;
    // Records "shutter" whenever the shutter scan count changed since the last recorded call,
    // placing the dark cycle between the hooks it ran between.
    auto noteShutter = [&] {
        if (global.ShutterScanCount[0] != shutterScans)
            order << "shutter";
        shutterScans = global.ShutterScanCount[0];
    };
    // The generic lambda takes any arguments, so one recorder fits hooks of any signature. name is
    // captured by value because it is record's own parameter.
    auto record = [&](const char *name) {
        return [&, name](auto &&...) {
            noteShutter();
            order << name;
        };
    };
    hooks.ProcessFosScan = record("fos");
    hooks.ProcessIrradianceChartScan = record("irr");
    hooks.UpdateCalibrationCounts = record("cal");
    hooks.ProcessDarkCalibrationData = record("darkcal");
    hooks.DetectorTestProcessData = record("test");
    hooks.UpdateLabChart = record("lab");
    hooks.ProcessTimeSeriesScan = record("series");
    hooks.RefillChannelSeries = record("chart");
    hooks.RepaintChart = record("repaint");
    hooks.UpdateCursorStatus = record("cursor");
    // The irradiance consumer takes the scan only when this channel matches the scanned channel 0.
    hooks.GetIrrChartChannel = [&] { return static_cast<int16_t>(irrChannel); };

    struct Case {
        const char *what;
        std::function<void()> set;
        QStringList expected;
        bool smoothed;
    };
    // With no special mode, the scan goes to fos, the shutter cycle, the chart refill, the repaint
    // and the cursor status.
    const QStringList mainPath{"fos", "shutter", "chart", "repaint", "cursor"};
    const Case cases[] = {
        {"main path", [] {}, mainPath, true},
        {"closing", [] { global.ProgramClosing = true; }, {"fos"}, false},
        {"saved graph of another mode", [] { global.SavedGraphDisplayed = true; global.FileMode = core::ModeAbsorbance; },
         {"fos"}, false},
        {"saved graph of this mode", [] { global.SavedGraphDisplayed = true; },
         {"fos", "shutter", "chart", "repaint"}, true},
        {"irradiance chart", [] { global.IrrChartVisible = true; }, {"fos", "irr", "shutter"}, true},
        {"irradiance chart of another channel", [&] { global.IrrChartVisible = true; irrChannel = 1; }, mainPath, true},
        {"intensity calibration", [] { global.IntCalRunning = true; }, {"fos", "cal", "shutter"}, true},
        {"auto-adjust dark calibration", [] { global.AutoAdjustDarkRunning = true; }, {"fos", "darkcal"}, true},
        {"detector test", [] { global.DetectorTestVisible = true; }, {"fos", "test"}, true},
        {"L*a*b* chart", [] { global.LabChartVisible = true; }, {"fos", "lab", "shutter"}, true},
        {"L*a*b* chart of another channel", [] { global.LabChartVisible = true; global.LabChartChannel = 1; }, {"fos"}, false},
        {"time series", [] { global.TimeSeriesRunning = true; }, {"fos", "series", "shutter"}, true},
        {"time series before the fibre switch is due",
         [] { global.TimeSeriesRunning = true; MainUi().setChecked("byTrevaloINLINEUVVIS1", true); }, {"fos", "shutter"}, true},
        {"integration-time search", [] { global.NormalProcessing[0] = false; }, {"fos", "chart", "repaint", "cursor"}, false},
    };
    // Set before the snapshot so that every case starts with a shutter dark waiting for scans.
    global.DarkSavePending[0] = true;  // a shutter dark waits for its scans
    // A copy of the whole global state, restored before each case so cases cannot affect one
    // another.
    const core::Global initial = global;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        global = initial;
        irrChannel = 0;
        shutterScans = 0;
        // The fibre-switch box is UI state outside Global, so it is reset separately.
        MainUi().setChecked("byTrevaloINLINEUVVIS1", false);
        c.set();
        order.clear();
        core::ProcessChannelScan(0);
        // Catches a shutter cycle that ran after the last recorded hook.
        noteShutter();
        EXPECT_EQ(order, c.expected);
        EXPECT_EQ(global.ScanSmoothed[0], c.smoothed);
    }
}

TEST_F(ScanProcessing, FixedMasterDigitalInputSavesSpectraOfEveryChannel)
{
    startUpTwo(true);
    // Only the first two channels save a spectrum on digital input 1.
    global.SaveSpectrumOnDI = {true, true, false, false, false, false, false, false};
    const QString first = global.ExperimentFiles[0];
    const QString second = global.ExperimentFiles[1];

    virt::SetDigitalInput("DB", 1, 1);
    // Input 1 is set on the slave only; no digital-input read and no file show that the slave
    // ignores it.
    core::ProcessChannelScan(1);  // a fixed slave does not react to its own input
    EXPECT_TRUE(calls({"QVX_GetDigIn"}).isEmpty());
    EXPECT_TRUE(dataFiles("*.ROH").isEmpty());

    virt::SetDigitalInput("DA", 1, 1);
    core::ProcessChannelScan(0);
    // The master's input saves both channels under the names prepared before, in name order.
    EXPECT_EQ(dataFiles("*.ROH"), (QStringList{first, second}));
    EXPECT_EQ(dataFiles("*.RCM").size(), 2);  // comments written without asking
    EXPECT_FALSE(global.AutoComment);
    // After saving, ExperimentFiles moves on to fresh names.
    EXPECT_NE(global.ExperimentFiles[0], first);  // the next names are prepared
}

// The fixed master's scan has come; the slave's has or has not yet. A slave without a scan is
// left out of the dark or reference, its file and mark as they were; the shutter closes on both.
TEST_F(ScanProcessing, DigitalInputDarkAndReferenceForEveryChannelOfAFixedMaster)
{
    struct Case {
        const char *what;
        uint8_t input;
        bool shutter;
        bool slaveScanned;
        QString written;  // extension of the files, empty when none
    };
    const Case cases[] = {
        {"reference", 2, false, true, "REF"},
        {"dark", 0, false, true, "DRK"},
        {"dark through the shutter", 0, true, true, ""},
        {"reference before the slave's scan", 2, false, false, "REF"},
        {"dark before the slave's scan", 0, false, false, "DRK"},
        {"dark through the shutter before the slave's scan", 0, true, false, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh fixture in sync mode and clears dark and reference files
        // left in the data directory.
        reset();
        mainwindow::InitMainUi();
        startUpTwo(true);
        for (const QString &old : dataFiles("*.DRK") + dataFiles("*.REF"))
            QFile::remove(global.DataDir + old);
        // Marks a known scan configuration for the master always and for the slave only when its
        // scan has come.
        for (int ch = 0; ch < (c.slaveScanned ? 2 : 1); ++ch) {
            global.ScanConfigs[ch] = global.MeasConfigs[ch];
            global.ScanConfigKnown[ch] = true;
        }
        global.ShutterDark = c.shutter;
        // Input 2 requests a reference and input 0 a dark; the chosen input is set high on DA.
        global.SaveReferenceOnDI[0] = c.input == 2;
        global.SaveDarkOnDI[0] = c.input == 0;
        virt::SetDigitalInput("DA", c.input, 1);
        core::ProcessChannelScan(0);
        QStringList expected;
        if (!c.written.isEmpty())
            expected << "DA." + c.written;
        // The slave's file is expected only when it has scanned. Through the shutter, no file is
        // written at once for either channel.
        if (!c.written.isEmpty() && c.slaveScanned)
            expected << "DB." + c.written;
        EXPECT_EQ(dataFiles("*.DRK") + dataFiles("*.REF"), expected);
        for (int ch = 0; ch < 2; ++ch) {
            const char *serial = ch == 0 ? "DA" : "DB";
            const bool saved = ch == 0 || c.slaveScanned;
            EXPECT_EQ(global.DarkSaved[ch], saved && c.written == "DRK");
            EXPECT_EQ(global.ReferenceSaved[ch], saved && c.written == "REF");
            // With the shutter dark, both channels wait for a single dark and output 3 of each
            // device goes low; otherwise it stays high.
            EXPECT_EQ(global.DarkSavePending[ch], c.shutter);
            EXPECT_EQ(global.ShutterDarkSingle[ch], c.shutter);
            EXPECT_EQ(virt::DigitalOutput(serial, 3), c.shutter ? 0 : 1);
        }
        // No dialog may appear; on failure the shown texts are printed.
        EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join(" | ").toStdString();
    }
}

TEST_F(ScanProcessing, FailedTriggeredSaveLeavesCommentsAskedAgain)
{
    startUpTwo(false);
    // A subdirectory that does not exist makes the save throw EInOutError. Both the digital-input
    // save and the external-trigger save must leave AutoComment off afterwards.
    global.DataDir = dir.path() + "/missing/";
    global.SaveSpectrumOnDI[0] = true;
    virt::SetDigitalInput("DA", 1, 1);
    EXPECT_THROW(core::ProcessChannelScan(0), platform::EInOutError);
    EXPECT_FALSE(global.AutoComment);

    global.SaveSpectrumOnDI[0] = false;
    global.ExtTrigSaveSpectrum[0] = true;
    global.MeasConfigs[0].TriggerMode = core::TriggerHardware;
    global.MeasConfigs[0].TriggerSource = core::SourceExternal;
    EXPECT_THROW(core::ProcessChannelScan(0), platform::EInOutError);
    EXPECT_FALSE(global.AutoComment);
}

TEST_F(ScanProcessing, MultichannelNamesLeaveTheSavesToTheMergedCycle)
{
    startUpTwo(false);
    // A name ending in ROHX marks multichannel names. Neither the digital-input save nor the
    // triggered save runs, and the input is not even read.
    global.ExperimentFiles[0] = "RUN0001.ROHX";
    global.SaveSpectrumOnDI[0] = true;
    global.ExtTrigSaveSpectrum[0] = true;
    global.MeasConfigs[0].TriggerMode = core::TriggerHardware;
    virt::SetDigitalInput("DA", 1, 1);
    core::ProcessChannelScan(0);
    EXPECT_TRUE(calls({"QVX_GetDigIn"}).isEmpty());
    EXPECT_TRUE(dataFiles("*.ROH*").isEmpty());
}

TEST_F(ScanProcessing, AutosaveEndsAtTheLastFileOfTheLastChannel)
{
    startUpTwo(false);
    global.Measuring = true;
    MainUi().setCaption("StartStopbutton", "Stop");
    MainUi().setEnabled("SaveParameters1", false);
    global.AutoSaveRunning = true;
    global.AutoSaveInterval = 0;
    // Channel 0 has one save left and channel 1 two. Scans on 0, 1, 0 write two files, since
    // channel 0's second scan finds no count left. Channel 1's next scan writes the third file and
    // ends the autosave.
    global.AutoSaveScansLeft = {1, 2, 0, 0, 0, 0, 0, 0};
    int hidden = 0;
    hooks.HideAutoSaveForm = [&] { ++hidden; };

    for (const uint8_t ch : {0, 1, 0}) {
        core::ProcessChannelScan(ch);
        EXPECT_TRUE(global.AutoSaveRunning);
    }
    EXPECT_EQ(dataFiles("*.ROH").size(), 2);
    core::ProcessChannelScan(1);
    EXPECT_EQ(dataFiles("*.ROH"), (QStringList{"RUN0001.ROH", "RUN0002.ROH", "RUN0003.ROH"}));
    EXPECT_FALSE(global.AutoSaveRunning);
    EXPECT_FALSE(global.Measuring);
    EXPECT_EQ(caption(), "Start");
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(MainUi().enabled("SaveParameters1"));
    // Ending the autosave stops both devices, hides the form once and leaves the next name at
    // RUN0004.
    EXPECT_EQ(armingCalls(), (QStringList{call("QVX_StopMeasure", "DA"), call("QVX_StopMeasure", "DB")}));
    EXPECT_EQ(global.ExperimentFiles[0], "RUN0004.ROH");
}

TEST_F(ScanProcessing, ChartIsRefilledForActiveChannelsAndRepaintedEveryTime)
{
    startUpTwo(false);
    QList<int> refilled;
    int repainted = 0;
    hooks.RefillChannelSeries = [&](uint8_t ch) { refilled << ch; };
    hooks.RepaintChart = [&] { ++repainted; };
    core::ProcessChannelScan(0);
    // Of the three scans, only the first refills the series: fast autosave skips the refill, and
    // so does an inactive channel. The chart is still repainted all three times.
    global.AutoSaveFast = true;  // no series refill while saving as fast as possible
    core::ProcessChannelScan(0);
    global.AutoSaveFast = false;
    global.ChannelActive[0] = 0;
    core::ProcessChannelScan(0);
    EXPECT_EQ(refilled, QList<int>{0});
    EXPECT_EQ(repainted, 3);
}

} // namespace scanprocessing_test
} // namespace scanroad
