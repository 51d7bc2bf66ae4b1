#include "core/acquisition/autosave.h"
#include "core/acquisition/inttime.h"
#include "core/acquisition/scanready.h"
#include "core/acquisition/startstop.h"
#include "core/device/detectorlimits.h"
#include "core/device/windowconfig.h"
#include "files/spectrumfile70.h"
#include "platform/kr4107/kr4107.h"
#include "scanroad_fixture.h"
#include "state/kit/binstream.h"
#include "state/uinames.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

using core::global;
using core::hooks;
using core::MainUi;

namespace scanroad {
namespace scanready_test {

class StoreToRamWindow : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (const auto *m = platform::AsWindowMessage(e)) {
            if (m->message == platform::WM_STORETORAM)
                ++blocks;
            return true;
        }
        return QObject::event(e);
    }
    int blocks = 0;
};

class ScanReady : public ScanRoadTest {
protected:
    // One instrument, "PA", found anew; the main window's own processing is off.
    static void startOneInstrumentAlone()
    {
        reset();
        mainwindow::InitMainUi();
        ASSERT_TRUE(virt::AddInstrument(instrument("PA")));
        startUp();
        MainUi().setVisible("Form1", false);
    }
};

TEST_F(ScanReady, MessagesForNoMeasurementOrNoChannelAreIgnoredAndErrorsShown)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("IA")));
    startUp();
    global.Measuring = true;  // only the caption counts
    global.MeasurementPending[0] = true;
    core::OnScanReady(0, handle("IA"));
    EXPECT_TRUE(virt::CallLog().isEmpty());
    EXPECT_EQ(global.ScanCounter[0], 0);
    EXPECT_TRUE(global.MeasurementPending[0]);

    core::StartStopbuttonClick(false);
    virt::ClearCallLog();
    core::OnScanReady(0, 9999);  // no such device
    EXPECT_TRUE(virt::CallLog().isEmpty());
    EXPECT_EQ(global.ScanCounter[0], 0);
    EXPECT_TRUE(global.MeasurementPending[0]);

    dialogs.answer("Message.WParam = -13");
    core::OnScanReady(-13, handle("IA"));
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(ScanReady, SyncCycleRearmsSlavesFirstAndRetriesAFailingMeasure)
{
    startUpSynchronised();
    core::StartStopbuttonClick(false);
    virt::ClearCallLog();
    virt::InjectFault({.call = "QVX_Measure", .code = -5, .times = virt::Always, .serial = "SA"});
    dialogs.answer("error device Bench SA in QVX_Measure (next scan), code -5");

    pass(15);

    QStringList expected{call("QVX_PrepareMeasure", "SA")};
    for (int i = 0; i < 6; ++i)
        expected << measure("SA", 1);
    expected << call("QVX_StopMeasure", "SA");
    for (int i = 0; i < 5; ++i)
        expected << measure("SA", 1);
    expected << call("QVX_PrepareMeasure", "SC") << measure("SC", 1) << call("QVX_PrepareMeasure", "SB")
             << measure("SB", 1);
    EXPECT_EQ(armingCalls(), expected);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    for (int ch = 0; ch < 3; ++ch) {
        EXPECT_EQ(global.ScanCounter[ch], 1);
        EXPECT_EQ(panel(ch, 8), "1");
    }
}

// A synchronised run in which a measure call of SA was refused: the cycle without SA completes,
// and the next ones hold all three channels again.
TEST_F(ScanReady, ASyncCycleWithARefusedMeasureCompletesAndTheNextHoldEveryChannel)
{
    struct Case {
        const char *what;
        bool startFirst;  // the fault comes after Start, at a re-arm
        int times;
        const char *message;
    };
    const Case cases[] = {
        {"at the first arming by Start", false, 1, "error device Bench SA in QVX_Measure, code -5"},
        // Every try of one re-arm fails (11 measure calls); the device answers again afterwards.
        {"at every try of a re-arm", true, 11, "error device Bench SA in QVX_Measure (next scan), code -5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        startUpSynchronised();
        if (c.startFirst)
            core::StartStopbuttonClick(false);
        virt::InjectFault({.call = "QVX_Measure", .code = -5, .times = c.times, .serial = "SA"});
        dialogs.answer(c.message);
        if (!c.startFirst)
            core::StartStopbuttonClick(false);
        pass(300);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(caption(), "Stop");
        EXPECT_GE(global.ScanCounter[1], 4);
        EXPECT_GE(global.ScanCounter[2], 4);
        EXPECT_GE(global.ScanCounter[0], 3);
    }
}

TEST_F(ScanReady, ASlaveWhoseTriggeredRearmFailedDoesNotHoldUpTheNextTrigger)
{
    startUpSynchronised();
    global.MeasConfigs[1].TriggerMode = core::TriggerHardware;
    global.MeasConfigs[1].TriggerSource = core::SourceExternal;
    global.ScansPerTrigger.fill(1);
    core::StartStopbuttonClick(false);
    virt::InjectFault({.call = "QVX_Measure", .code = -5, .times = 1, .serial = "SA"});
    ASSERT_TRUE(virt::FireTrigger("SB"));
    pass(100);
    virt::ClearCallLog();
    ASSERT_TRUE(virt::FireTrigger("SB"));
    pass(100);
    EXPECT_EQ(armingCalls(), oneScanSyncCycle());
}

TEST_F(ScanReady, MergingProcessesTheWholeCycleOnceItIsComplete)
{
    startUpSynchronised();
    global.MergeSettings.MergeEnabled = true;
    global.MergeSettings.MergeInScopeMode = true;
    global.DataDir = dir.path() + '/';
    global.ExperimentName = "run";
    core::PrepareExperimentFileNames();
    // The end of the cycle saves on the master's digital input 1.
    global.SaveSpectrumOnDI[1] = true;
    virt::SetDigitalInput("SB", 1, 1);
    auto saved = [] { return QDir(global.DataDir).entryList({"*.ROHX"}, QDir::Files, QDir::Name); };
    QStringList processed;
    hooks.ChannelScanProcessing = [&](uint8_t ch) { processed << QString::number(ch) + ":" + QString::number(saved().size()); };
    core::StartStopbuttonClick(false);
    pass(15);
    // The master's scan came first; without merging it would have been processed first.
    EXPECT_EQ(processed, (QStringList{"0:0", "1:0", "2:0"}));
    EXPECT_EQ(saved(), (QStringList{"RUN0001.ROHX", "RUN0002.ROHX", "RUN0003.ROHX"}));
}

TEST_F(ScanReady, ExternalTriggerBurstRearmsAfterItsLastScan)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("XA")));
    makeExternallyTriggered("XA");
    startUp();
    global.ScansPerTrigger[0] = 5;
    core::StartStopbuttonClick(false);
    EXPECT_EQ(panel(0, 9), "Waiting for ext. trigger");
    virt::ClearCallLog();
    ASSERT_TRUE(virt::FireTrigger("XA"));
    QStringList shown;
    for (int scan = 0; scan < 5; ++scan) {
        pass(10);
        shown << panel(0, 9);
        if (scan < 4) {
            EXPECT_TRUE(armingCalls().isEmpty());
        }
    }
    EXPECT_EQ(shown, (QStringList{"4", "3", "2", "1", "Waiting for ext. trigger"}));
    EXPECT_EQ(armingCalls(), (QStringList{call("QVX_PrepareMeasure", "XA"), measure("XA", 5)}));
    EXPECT_EQ(global.ScansOutstanding[0], 5);
    EXPECT_EQ(global.ScanCounter[0], 5);
}

TEST_F(ScanReady, BoardTemperatureCorrectsTheDark)
{
    const float volts = 2.5f;
    const float board = static_cast<float>(118.69 - 70.361 * 2.5 + 21.02 * 6.25 - 3.6443 * 15.625 + 0.1993 * 39.0625);
    struct Case {
        float darkTemperature;
        double subtracted;
    };
    for (const Case &c : {Case{board / 1.2f, 20.0}, Case{-100.0f, 0.0}}) {
        SCOPED_TRACE(c.darkTemperature);
        reset();
        mainwindow::InitMainUi();
        auto s = instrument("TA");
        s.detectorType = core::DetectorHam92xx;
        ASSERT_TRUE(virt::AddInstrument(s));
        virt::SetAnalogInput("TA", 6, volts);
        startUp();
        MainUi().setVisible("Form1", false);  // the scope stays as the handler left it
        MainUi().setChecked("UseNonLinearityCorrection1", false);
        MainUi().setVisible("EnableTemperatureCorrection1", true);
        MainUi().setChecked("EnableTemperatureCorrection1", true);
        global.DarkTemperature[0] = c.darkTemperature;
        std::fill(global.DarkData[0].begin(), global.DarkData[0].end(), 100.0);
        core::StartStopbuttonClick(false);
        pass(10);
        ASSERT_EQ(global.ScanCounter[0], 1);

        std::vector<double> raw(2048);
        uint32_t timestamp = 0;
        ASSERT_EQ(platform::QVX_GetScopeData(handle("TA"), timestamp, raw.data(), raw.size()), 0);
        for (int p : {0, 700, 2047})
            EXPECT_NEAR(raw[p] - global.ScopeData[0][p], c.subtracted, 1e-3) << p;
        EXPECT_EQ(global.TemperatureCorrected[0], c.subtracted != 0.0);
    }
}

TEST_F(ScanReady, StoreToRamBlockReadsOnlyWhatFits)
{
    StoreToRamWindow ramWindow;
    core::SetStoreToRamWindow(&ramWindow);
    for (const int rows : {3, 2}) {
        SCOPED_TRACE(rows);
        reset();
        mainwindow::InitMainUi();
        ASSERT_TRUE(virt::AddInstrument(instrument("RA")));
        startUp();
        global.MeasConfigs[0].StoreToRam = 3;
        global.StoreToRamScans.assign(rows, std::vector<double>(2048));
        global.StoreToRamTimestamps.assign(rows, 0);
        ramWindow.blocks = 0;
        core::StartStopbuttonClick(true);
        pass(40);
        EXPECT_EQ(calls({"QVX_GetScopeData"}).size(), rows);
        EXPECT_EQ(global.StoreToRamCount, rows);
        EXPECT_EQ(ramWindow.blocks, 1);
        EXPECT_GT(global.StoreToRamScans[rows - 1][1000], 0.0);
        EXPECT_NE(global.StoreToRamTimestamps[rows - 1], 0u);
        EXPECT_EQ(global.ScanCounter[0], 0);
    }
}

TEST_F(ScanReady, PixelRangeIsCheckedBeforeAScanIsCopied)
{
    struct Case {
        const char *what;
        uint16_t start, stop, pixels;
        bool copied;
    };
    const Case cases[] = {
        {"valid", 0, 2047, 2048, true},
        {"start after stop", 100, 50, 2048, false},
        {"stop beyond the detector", 0, 2048, 2048, false},
        {"detector beyond the rows", 0, 3000, 4000, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        startOneInstrumentAlone();
        core::StartStopbuttonClick(false);
        // The range the scan under way was armed with, as the device's configuration gave it.
        global.ArmedConfigs[0].StartPixel = c.start;
        global.ArmedConfigs[0].StopPixel = c.stop;
        global.DeviceConfigs[0].NrPixels = c.pixels;
        virt::ClearCallLog();
        pass(10);
        EXPECT_EQ(global.ScanCounter[0], 1);
        EXPECT_EQ(calls({"QVX_GetScopeData"}).size(), c.copied ? 1 : 0);
        EXPECT_EQ(global.ScopeData[0][c.start] != 0.0 || global.ScopeData[0][1000] != 0.0, c.copied);
        EXPECT_EQ(calls({"QVX_Measure"}).size(), 1);  // measuring goes on
    }
}

// The auto-configuration of a channel may show a modal message before the re-arm; a Stop
// pressed meanwhile must leave the devices stopped.
TEST_F(ScanReady, StopDuringTheAutoConfigurationStepPreventsTheRearm)
{
    for (const bool synchronised : {false, true}) {
        SCOPED_TRACE(synchronised ? "sync mode" : "single channel");
        reset();
        mainwindow::InitMainUi();
        if (synchronised) {
            startUpSynchronised();
        } else {
            ASSERT_TRUE(virt::AddInstrument(instrument("AA")));
            startUp();
        }
        MainUi().setVisible("Form1", false);
        // A saturated scan at the shortest time ends the search with its message.
        for (const QString &serial : virt::Instruments())
            virt::SetLightLevel(serial, 1e6);
        global.MeasConfigs[0].IntegrationTime = core::MinIntegrationTime(0);
        core::StartStopbuttonClick(false);
        global.AutoConfigDone = false;
        global.NormalProcessing[0] = false;
        int steps = 0;
        dialogs.then("has been set to the minimum", [&](const platform::DialogRequest &) {
            ++steps;
            core::StartStopbuttonClick(false);  // the user stops while the message is open
            virt::ClearCallLog();
        });
        pass(15);
        EXPECT_EQ(steps, 1);
        EXPECT_EQ(caption(), "Start");
        EXPECT_TRUE(armingCalls().isEmpty());
    }
}

// On the main path alone the next scan is armed as soon as the scan is read; every other road
// processes the scan first and arms afterwards, as it always did.
TEST_F(ScanReady, OnlyTheMainPathArmsTheNextScanBeforeTheProcessing)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("PA")));
    startUp();
    struct Case {
        const char *name;
        std::function<void(bool)> set;
        bool armedFirst;
    };
    const Case cases[] = {
        {"the main path", [](bool) {}, true},
        {"merging", [](bool on) { global.MergeSettings.MergeEnabled = on; }, false},
        {"auto-adjust of the integration time", [](bool on) { global.AAIApplyAutoAdjust = on; }, false},
        {"a spectrum saved on digital input 1", [](bool on) { global.SaveSpectrumOnDI[0] = on; }, false},
        {"the TTL shutter dark", [](bool on) { global.ShutterDark = on; }, false},
        {"the L*a*b* chart", [](bool on) { global.LabChartVisible = on; }, false},
        {"LIBS", [](bool on) { MainUi().setChecked(ui::KR4107LibsEnable1, on); }, false},
        {"the fibre switch", [](bool on) { MainUi().setChecked(ui::byTrevaloINLINEUVVIS1, on); }, false},
        {"an autosave", [](bool on) {
             global.AutoSaveRunning = on;
             global.AutoSaveInterval = 1000;
         }, false},
    };
    // The measure calls made when the first scan is processed.
    int measuresWhenProcessed = -1;
    const auto processed = [&](uint8_t) {
        if (measuresWhenProcessed < 0)
            measuresWhenProcessed = static_cast<int>(calls({"QVX_Measure"}).size());
    };
    hooks.ChannelScanProcessing = processed;
    hooks.ProcessLibsScan = processed;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.set(true);
        core::StartStopbuttonClick(false);
        ASSERT_EQ(caption(), "Stop");
        virt::ClearCallLog();
        measuresWhenProcessed = -1;
        pass(12);  // one scan of 10 ms
        EXPECT_EQ(measuresWhenProcessed, c.armedFirst ? 1 : 0);
        EXPECT_EQ(calls({"QVX_Measure"}), QStringList{measure("PA", 1)});
        core::StartStopbuttonClick(false);
        c.set(false);
    }
}

// A synchronised cycle is processed whole before its next cycle is armed, slaves first.
TEST_F(ScanReady, ASyncCycleIsProcessedBeforeItsNextCycleIsArmed)
{
    startUpSynchronised();
    std::vector<qsizetype> armedWhenProcessed;  // arming calls logged at each processing
    hooks.ChannelScanProcessing = [&](uint8_t) { armedWhenProcessed.push_back(armingCalls().size()); };
    core::StartStopbuttonClick(false);
    virt::ClearCallLog();
    pass(12);  // one cycle of 10 ms scans
    EXPECT_EQ(armedWhenProcessed, (std::vector<qsizetype>{0, 0, 0}));
    EXPECT_EQ(armingCalls(), oneScanSyncCycle());
}

// The main path armed early: one scan a measure call, at the pace of the averages, and a Stop
// ends the scans at once.
TEST_F(ScanReady, OnTheMainPathEachScanIsArmedAloneAndStopEndsTheScans)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("PB")));
    startUp();
    global.MeasConfigs[0].NrOfAverages = 2;  // 20 ms a scan
    int scans = 0;
    hooks.ChannelScanProcessing = [&](uint8_t) { ++scans; };
    core::StartStopbuttonClick(false);
    virt::ClearCallLog();
    pass(65);
    EXPECT_EQ(scans, 3);
    QStringList each;
    for (int i = 0; i < scans; ++i)
        each << call("QVX_PrepareMeasure", "PB") << measure("PB", 1);
    EXPECT_EQ(armingCalls(), each);

    core::StartStopbuttonClick(false);
    EXPECT_EQ(caption(), "Start");
    EXPECT_EQ(armingCalls().last(), call("QVX_StopMeasure", "PB"));
    pass(60);
    EXPECT_EQ(scans, 3);
    EXPECT_EQ(global.ScanCounter[0], 3);
}

// The handler lets nothing else run while it takes a scan: a call queued before the scan came in
// (a click of the user, another channel's scan, a frame) waits until the scan is read and the
// next one armed. In a synchronised cycle the scan is processed inside the handler as well; on
// the main path its processing waits behind that call.
TEST_F(ScanReady, NothingQueuedRunsInsideTheScanHandler)
{
    struct Case {
        const char *name;
        bool synchronised;
        bool cycleComplete;  // the scan is the last of its cycle
    };
    const Case cases[] = {
        {"the main path", false, true},
        {"a synchronised cycle with scans to come", true, false},
        {"the last scan of a synchronised cycle", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.synchronised) {
            startUpSynchronised();
        } else {
            ASSERT_TRUE(virt::AddInstrument(instrument("SA")));
            startUp();
        }
        core::StartStopbuttonClick(false);
        ASSERT_EQ(caption(), "Stop");
        // The devices finish their scans; their messages are held back for the handler called below.
        window.onMessage = [](unsigned, platform::WPARAM, platform::LPARAM) {};
        clock.advance(50);
        window.onMessage = nullptr;
        if (c.cycleComplete && c.synchronised) {
            // The cycle's scans are in: the devices are idle, nothing is outstanding.
            for (const char *serial : {"SA", "SB", "SC"})
                platform::QVX_StopMeasure(handle(serial));
            global.MeasurementPending.fill(false);
        }
        virt::ClearCallLog();
        QStringList order;
        hooks.ChannelScanProcessing = [&](uint8_t) { order << "processed"; };
        QMetaObject::invokeMethod(qApp, [&] { order << "queued call"; }, Qt::QueuedConnection);
        core::OnScanReady(0, handle("SA"));
        EXPECT_EQ(order, c.synchronised ? QStringList{"processed"} : QStringList{});
        const QStringList armed = !c.cycleComplete ? QStringList{}
                                  : c.synchronised ? oneScanSyncCycle()
                                                   : QStringList{call("QVX_PrepareMeasure", "SA"), measure("SA", 1)};
        EXPECT_EQ(armingCalls(), armed);
        QCoreApplication::processEvents();
        EXPECT_EQ(order, c.synchronised ? (QStringList{"processed", "queued call"})
                                        : (QStringList{"queued call", "processed"}));
        EXPECT_EQ(armingCalls(), armed);  // armed once
        core::StartStopbuttonClick(false);
    }
}

// Devices whose scans came in together on the main path are each read and armed before any of
// their scans is processed; the scans are then processed in the order they came.
TEST_F(ScanReady, DevicesInStepAreAllArmedBeforeTheirScansAreProcessed)
{
    for (const char *serial : {"PA", "PB", "PC"})
        ASSERT_TRUE(virt::AddInstrument(instrument(serial)));
    startUp();
    std::vector<uint8_t> channels;
    std::vector<qsizetype> measuresWhenProcessed;
    hooks.ChannelScanProcessing = [&](uint8_t ch) {
        channels.push_back(ch);
        measuresWhenProcessed.push_back(calls({"QVX_Measure"}).size());
    };
    core::StartStopbuttonClick(false);
    pass(12);  // one scan of 10 ms each
    ASSERT_EQ(channels.size(), 3u);
    channels.clear();
    measuresWhenProcessed.clear();
    virt::ClearCallLog();
    for (const char *serial : {"PB", "PC", "PA"})
        platform::PostMessage(core::MainWindowHandle(), platform::WM_SCANREADY, 0, handle(serial));
    clock.settle();
    EXPECT_EQ(channels, (std::vector<uint8_t>{1, 2, 0}));
    EXPECT_EQ(measuresWhenProcessed, (std::vector<qsizetype>{3, 3, 3}));
    EXPECT_EQ(calls({"QVX_Measure"}), (QStringList{measure("PB", 1), measure("PC", 1), measure("PA", 1)}));
    EXPECT_EQ(global.ScanCounter[0], 2);
    core::StartStopbuttonClick(false);
}

// A scan read on the main path leaves the channel as it was until it is processed. Its channel's
// next scan-ready message processes it first; a Stop clicked before its processing drops it and
// arms nothing more.
TEST_F(ScanReady, AScanWaitingForItsProcessing)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("PA")));
    startUp();
    // Every pixel at full scale: the scan read holds 65535 counts on the 16-bit scale.
    virt::SetLight("PA", [](double) { return 1e6; });
    int processed = 0;
    hooks.ChannelScanProcessing = [&](uint8_t) { ++processed; };
    for (const bool stop : {false, true}) {
        SCOPED_TRACE(stop ? "stopped before its processing" : "its channel's next message");
        core::StartStopbuttonClick(false);
        pass(12);
        ASSERT_GE(processed, 1);
        processed = 0;
        const int64_t counted = global.ScanCounter[0];
        std::fill(global.ScopeData[0].begin(), global.ScopeData[0].end(), 7.0);
        core::OnScanReady(0, handle("PA"));  // read and armed: the rows wait
        EXPECT_EQ(processed, 0);
        EXPECT_EQ(global.ScanCounter[0], counted);
        EXPECT_EQ(global.ScopeData[0][100], 7.0);
        virt::ClearCallLog();
        if (stop) {
            core::StartStopbuttonClick(false);
            clock.settle();
            EXPECT_EQ(processed, 0);
            EXPECT_EQ(global.ScanCounter[0], counted);
            EXPECT_EQ(armingCalls(), QStringList{call("QVX_StopMeasure", "PA")});
        } else {
            core::OnScanReady(0, handle("PA"));
            EXPECT_EQ(processed, 1);
            EXPECT_EQ(global.ScanCounter[0], counted + 1);
            EXPECT_EQ(global.ScopeData[0][100], 65535.0);
            clock.settle();
            EXPECT_EQ(processed, 2);
            EXPECT_EQ(global.ScanCounter[0], counted + 2);
            core::StartStopbuttonClick(false);
        }
    }
}

// The device's saturation flags land in the channel's row from the first pixel of the range the
// scan was armed with, the last ones of a range that is no multiple of eight included, and the
// channel is saturated when any flag is set.
TEST_F(ScanReady, SaturationFlagsAreCopiedToTheChannelsRow)
{
    // Where the instrument's true polynomial puts pixel p.
    const auto nm = [](double p) { return 195.0 + 0.45 * p - 1.0e-5 * p * p; };
    struct Case {
        const char *what;
        double from, to;  // light far beyond full scale between these wavelengths, none elsewhere
        uint16_t start;
        int first, last;  // the pixels flagged
    };
    const Case cases[] = {
        {"dark: none saturated", 0.0, -1.0, 0, 1, 0},
        {"a bright stretch: pixels 1000 to 1099", nm(999.5), nm(1099.5), 3, 1000, 1099},
        {"flooded: every pixel", 0.0, 1e9, 5, 5, 5 + 2036},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        startOneInstrumentAlone();
        virt::SetLight("PA", [c](double w) { return w >= c.from && w <= c.to ? 1e6 : 0.0; });
        core::MeasConfig &m = global.MeasConfigs[0];
        m.SaturationDetection = platform::SaturationDetect;
        m.StartPixel = c.start;
        m.StopPixel = c.start + 2036;  // 2037 pixels: five past the last whole eight
        ASSERT_EQ(core::PrepareChannel(0), 0);
        global.SaturatedPixels[0].assign(core::MaxPixels, 7);
        core::StartStopbuttonClick(false);
        pass(10);
        ASSERT_GE(global.ScanCounter[0], 1);

        for (int p = m.StartPixel; p <= m.StopPixel; ++p)
            ASSERT_EQ(global.SaturatedPixels[0][p], p >= c.first && p <= c.last ? 1u : 0u) << "pixel " << p;
        if (c.start > 0) {
            EXPECT_EQ(global.SaturatedPixels[0][c.start - 1], 7u) << "nothing written before the range";
        }
        EXPECT_EQ(global.SaturatedPixels[0][m.StopPixel + 1], 7u) << "nothing written past the range";
        EXPECT_EQ(global.ChannelSaturated[0], c.first <= c.last);
        core::StartStopbuttonClick(false);
    }
}

// A Stop and a Start in one handler (a dialog's OK while measuring) begin a run of their own: a
// scan of the run before, whether read and waiting for its processing or its message still
// queued, is dropped. The new run counts and processes its own scans alone.
TEST_F(ScanReady, AScanOfAStoppedRunNeverReachesTheNext)
{
    struct Case {
        const char *what;
        bool waiting;  // read and armed past, else its message queued
    };
    const Case cases[] = {{"a scan waiting for its processing", true}, {"a scan message still queued", false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        startOneInstrumentAlone();
        int processed = 0;
        hooks.ChannelScanProcessing = [&](uint8_t) { ++processed; };
        core::StartStopbuttonClick(false);
        pass(12);
        ASSERT_EQ(global.ScanCounter[0], 1);
        if (c.waiting)
            core::OnScanReady(0, handle("PA"));
        else
            platform::PostMessage(core::MainWindowHandle(), platform::WM_SCANREADY, 0, handle("PA"));
        processed = 0;
        virt::ClearCallLog();
        core::StartStopbuttonClick(false);
        core::StartStopbuttonClick(false);
        clock.settle();
        EXPECT_EQ(processed, 0);
        EXPECT_EQ(global.ScanCounter[0], 0);
        EXPECT_EQ(panel(0, 8), "0");
        EXPECT_EQ(armingCalls(), (QStringList{call("QVX_StopMeasure", "PA"), measure("PA", 1)}));

        pass(31);  // three scans of 10 ms
        EXPECT_EQ(processed, 3);
        EXPECT_EQ(global.ScanCounter[0], 3);
        EXPECT_EQ(calls({"QVX_Measure"}).size(), 4);  // the Start's and one per scan
        core::StartStopbuttonClick(false);
    }
}

// A scan its device could not give (the device went meanwhile) is not processed: the channel's
// last scan is not shown, corrected or handed on a second time, and the channel measures on.
TEST_F(ScanReady, AScanThatCannotBeReadIsNotProcessedAgain)
{
    startOneInstrumentAlone();
    std::vector<uint32_t> processed;
    hooks.ChannelScanProcessing = [&](uint8_t ch) { processed.push_back(global.ScanTimestamp[ch]); };
    core::StartStopbuttonClick(false);
    pass(12);
    ASSERT_EQ(processed.size(), 1u);
    virt::InjectFault({.call = "QVX_GetScopeData", .code = -5, .times = 1, .serial = "PA"});
    pass(20);  // the scan that cannot be read, then one that can
    EXPECT_EQ(global.ScanCounter[0], 3);
    ASSERT_EQ(processed.size(), 2u);
    EXPECT_NE(processed[0], processed[1]);
    EXPECT_EQ(caption(), "Stop");
    core::StartStopbuttonClick(false);
}

// A processing that pumps messages (a wait, a modal message) lets the next scans of the devices
// in: each still finds its channel's own scan waiting before it. Every scan is processed once,
// in the order the device delivered them.
TEST_F(ScanReady, AProcessingThatPumpsLosesNoWaitingScan)
{
    for (const char *serial : {"PA", "PB"})
        ASSERT_TRUE(virt::AddInstrument(instrument(serial)));
    startUp();
    std::array<std::vector<uint32_t>, 2> stamps;
    bool pump = false;
    hooks.ChannelScanProcessing = [&](uint8_t ch) {
        stamps[ch].push_back(global.ScanTimestamp[ch]);
        if (std::exchange(pump, false))
            platform::WaitMilliseconds(12);  // the devices' next scans come in meanwhile
    };
    core::StartStopbuttonClick(false);
    pass(12);
    // The devices' next scans end together: both their messages are queued before either is
    // taken, so that both scans wait for their processing when the first one pumps.
    std::vector<platform::LPARAM> held;
    window.onMessage = [&](unsigned message, platform::WPARAM, platform::LPARAM device) {
        if (message == platform::WM_SCANREADY)
            held.push_back(device);
    };
    pass(10);
    window.onMessage = nullptr;
    ASSERT_EQ(held.size(), 2u);
    pump = true;
    for (const platform::LPARAM device : held)
        platform::PostMessage(&window, platform::WM_SCANREADY, 0, device);
    pass(40);
    core::StartStopbuttonClick(false);

    // Devices in step deliver their scans at the same moments (the Stop may leave one waiting).
    const std::size_t n = std::min(stamps[0].size(), stamps[1].size());
    ASSERT_GE(n, 4u);
    EXPECT_EQ(std::vector<uint32_t>(stamps[0].begin(), stamps[0].begin() + n),
              std::vector<uint32_t>(stamps[1].begin(), stamps[1].begin() + n));
    for (const auto &channel : stamps)
        EXPECT_TRUE(std::adjacent_find(channel.begin(), channel.end(), std::greater_equal<>()) == channel.end())
            << "a scan processed twice or out of order";
}

// The scans waiting for their processing belong to the window they came to: a window made after
// another (the program's forms made anew) takes none of the earlier window's.
TEST_F(ScanReady, AWaitingScanStaysWithItsWindow)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("PA")));
    startUp();
    int processed = 0;
    hooks.ChannelScanProcessing = [&](uint8_t) { ++processed; };
    auto earlier = std::make_unique<testsupport::MessageWindow>();
    core::SetMainWindowHandle(earlier.get());
    core::StartStopbuttonClick(false);
    pass(12);
    ASSERT_EQ(processed, 1);
    core::OnScanReady(0, handle("PA"));  // read and armed: it waits in the earlier window
    earlier.reset();
    core::SetMainWindowHandle(&window);
    processed = 0;
    core::OnScanReady(0, handle("PA"));
    clock.settle();
    EXPECT_EQ(processed, 1);
    EXPECT_EQ(global.ScanCounter[0], 2);
    core::StartStopbuttonClick(false);
}

// A configuration the device refuses at a re-arm is told once, and the settings it measures with
// stay in force: the edit, the status bar and the next armings are back at 10 ms.
TEST_F(ScanReady, AConfigurationTheDeviceRefusesIsToldAndTheOneInUseStays)
{
    startOneInstrumentAlone();
    core::StartStopbuttonClick(false);
    pass(12);
    MainUi().setText("EditIntTime", "20");
    ASSERT_TRUE(core::EditIntTimeExit());
    virt::InjectFault({.call = "QVX_PrepareMeasure", .code = platform::QVX_ERR_INTEGRATION_TIME, .serial = "PA"});
    dialogs.answer("error device Bench PA in QVX_PrepareMeasData, code -11");
    pass(45);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, 10.0f);
    EXPECT_EQ(MainUi().text("EditIntTime"), "10.00");
    EXPECT_EQ(panel(0, 6), "Inttime: 10.00 ms");
    EXPECT_EQ(virt::PreparedConfig("PA")->IntegrationTime, 10.0f);
    EXPECT_GE(global.ScanCounter[0], 4);  // measuring goes on
    core::StartStopbuttonClick(false);
}

// Each scan is processed and saved with the integration time and averages it was measured with:
// a new time or count typed while measuring applies to the scans armed after it, and the scan
// already under way keeps its own.
TEST_F(ScanReady, AScanKeepsTheSettingsItWasArmedWith)
{
    struct Case {
        const char *what;
        const char *edit;
        const char *text;
    };
    const Case cases[] = {{"integration time 10 to 20 ms", "EditIntTime", "20"}, {"averages 1 to 3", "editAverage", "3"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        startOneInstrumentAlone();
        // 100 counts a millisecond on the 14-bit scale: a scan of t ms reads 4 x (480 + 100 t)
        // counts on the 16-bit scale, whatever its averages.
        virt::SetLight("PA", [](double) { return 100.0; });
        std::vector<QString> saved;
        hooks.ChannelScanProcessing = [&](uint8_t ch) {
            saved.push_back(QDir(dir.path()).filePath(QStringLiteral("S%1.ROH").arg(saved.size())));
            const core::AutoCommentScope noQuestion;
            files::SaveSpectrumFile(saved.back(), static_cast<int16_t>(ch));
        };
        core::StartStopbuttonClick(false);
        pass(12);
        ASSERT_EQ(saved.size(), 1u);
        MainUi().setText(c.edit, c.text);
        ASSERT_TRUE(std::string(c.edit) == "EditIntTime" ? core::EditIntTimeExit() : core::editAverageExit());
        pass(100);
        core::StartStopbuttonClick(false);
        ASSERT_GE(saved.size(), 4u);

        float lastStamp = 0;
        for (std::size_t k = 0; k < saved.size(); ++k) {
            SCOPED_TRACE(saved[k].toStdString());
            kit::BinaryReader in(saved[k]);
            ASSERT_EQ(in.readSingle(), 70.0f);
            const files::SpectrumFileV70 f = files::ReadChannelBlock(in, true, 7, saved[k]);
            // The first two scans were armed before the change.
            const bool changed = k >= 2;
            const bool time = std::string(c.edit) == "EditIntTime";
            EXPECT_EQ(f.IntegrationTime, changed && time ? 20.0f : 10.0f);
            EXPECT_EQ(f.Averages, changed && !time ? 3 : 1);
            double sum = 0;
            for (const float v : f.Data)
                sum += v;
            EXPECT_NEAR(sum / f.Data.size(), 4 * (480 + 100 * f.IntegrationTime), 30);
            // A scan takes its time times its averages after the one before (10 us ticks).
            if (k > 0) {
                EXPECT_EQ(f.ScanTimestamp - lastStamp, f.IntegrationTime * f.Averages * 100);
            }
            lastStamp = f.ScanTimestamp;
        }
    }
}

} // namespace scanready_test
} // namespace scanroad
