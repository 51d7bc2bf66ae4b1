/*
 * Tests the LIBS mode in three parts. It converts microsecond times into ticks of the timing
 * hardware and checks the minimum-delay messages. It checks the pacing wait between laser shots,
 * plus the per-channel averaging step and the variable integration delay on channels set up by
 * hand. It returns triggers at the end of a run and runs whole measurements on virtual instruments
 * through ScanRoadTest. The LibsRun fixture wraps the installed ProcessLibsScan hook to record
 * every shot before and after processing, and it replaces RefillChannelSeries to record what each
 * finished measurement shows.
 */
#include "core/acquisition/startstop.h"
#include "core/device/windowconfig.h"
#include "files/experimentnames.h"
#include "modes/TfrmLIBSProgress.h"
#include "modes/libsrun.h"
#include "modes/libsscan.h"
#include "modes/modesapplication.h"
#include "platform/ioerror.h"
#include "scanroad_fixture.h"

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <memory>

namespace libs_test {

using core::global;
using core::hooks;
using core::MainUi;

namespace virt = platform::virt;

// --- ticks of the timing hardware --------------------------------------------------------------

class LibsTiming : public testsupport::DeviceFixture {};

// In set-up 0 the ticks are (t + 20.84 ns) x 6 / 125 + 0.5, cut to a whole number. For 2.0 us that
// is 2020.84 x 0.048 + 0.5 = 97.5, giving 97 ticks. For 0.0 us it is 20.84 x 0.048 + 0.5 = 1.5,
// giving 1 tick.
TEST_F(LibsTiming, TimesBecomeTicksOfTheTimingHardware)
{
    // Each set-up names its own least delay: -0.02 us where the spectrometer fires the laser,
    // the detectors' 1.28 us after a trigger at pin 6.
    const QString tooShort = "Minimum Delay between Trigger and Start Integration Time is 1.28 microseconds";
    // Set-up 0 fires the laser from the spectrometer, so its least delay lies before the pulse and
    // the message shows -0.02.
    const QString beforeThePulse = "Minimum Delay between Trigger and Start Integration Time is -0.02 microseconds";
    struct Case {
        const char *what;
        uint8_t setup;
        double delay, offset;
        bool singleScan;
        double laserDelay;
        uint32_t ticks;
        QString message;
    };
    // For single scans the laser delay plus the delay is held against the 1.28 us minimum: 0.8 +
    // 0.5 = 1.3 passes and 0.7 + 0.5 = 1.2 is told. The ticks come from the delay alone, 520.84 x
    // 0.048 + 0.5 giving 25. A negative delay gives 0 ticks.
    const Case cases[] = {
        {"2.0 us", 0, 2.0, 0, false, 0, 97, {}},
        {"0.0 us", 0, 0.0, 0, false, 0, 1, {}},
        {"2.0 us after an offset of 1.28 us", 1, 2.0, 1.28, false, 0, 35, {}},
        {"the least delay after the offset", 1, 1.28, 1.28, false, 0, 1, {}},
        {"below the least delay after the offset", 1, 1.27, 1.28, false, 0, 0, tooShort},
        // The check before a run leaves -0.022 us and sets anything below to -0.021 us.
        {"-0.02 us: just before the TTL out", 0, -0.02, 0, false, 0, 0, {}},
        {"-0.021 us: the minimum the check sets", 0, -0.021, 0, false, 0, 0, {}},
        {"-0.022 us: the least the check leaves", 0, -0.022, 0, false, 0, 0, {}},
        {"-0.03 us lies before the TTL out", 0, -0.03, 0, false, 0, 0, beforeThePulse},
        {"single scans: laser delay and delay reach the minimum", 0, 0.5, 0, true, 0.8, 25, {}},
        {"single scans: below the minimum", 0, 0.5, 0, true, 0.7, 0, tooShort},
        {"single scans: a delay before the trigger gives no negative ticks", 0, -2.0, 0, true, 3.5, 0, {}},
    };
    // This is the minimum the tooShort message quotes.
    global.LibsMinIntDelay = 1.28;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        // An answer is scripted only where a message is expected. shown() is compared exactly, so
        // any extra message fails the case.
        if (!c.message.isEmpty())
            dialogs.answer(c.message);
        global.LibsSettings.HardwareSetup = c.setup;
        global.LibsSettings.SingleScanOnHWTrigger = c.singleScan;
        global.LibsSettings.LaserDelay = c.laserDelay;
        EXPECT_EQ(modes::kr4107LibsU_GetFPGAIntDelay(c.delay, c.offset), c.ticks);
        EXPECT_EQ(dialogs.shown(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    }

    // Widths are 48 ticks per microsecond: 15 us gives 720 and 0.5 us gives 24.
    EXPECT_EQ(modes::kr4107LibsU_GetFPGALaserWidth(15), 720u);
    EXPECT_EQ(modes::kr4107LibsU_GetFPGALaserWidth(0.5), 24u);
    EXPECT_EQ(modes::kr4107LibsU_GetFPGALaserDelay(0), 0u);
    dialogs.clear();
    // Negative widths and delays are told and give 0 ticks.
    dialogs.answer("Minimum PulseWidth is 0.00 microseconds").answer("Minimum LaserDelay is 0.00 microseconds");
    EXPECT_EQ(modes::kr4107LibsU_GetFPGALaserWidth(-1), 0u);
    EXPECT_EQ(modes::kr4107LibsU_GetFPGALaserDelay(-0.5), 0u);
}

TEST_F(LibsTiming, ThePacingWaitEndsTheTimeBetweenScansLess10MsAfterTheLastShot)
{
    global.LibsSettings.TimeBetweenScans = 1000;
    // The last shot is stamped 300 ms ago.
    global.LibsTicks[0] = clock.now() - 300;
    const uint32_t before = clock.now();
    // Returns true after the wait and stamps the shot time with the clock's time after the wait.
    EXPECT_TRUE(modes::kr4107LibsU_Delay());
    EXPECT_EQ(clock.now() - before, 691u) << "more than 1000 - 10 - 300 ms";
    EXPECT_EQ(global.LibsTicks[0], clock.now());

    // 995 ms have passed, which is beyond the 990 ms the wait aims at, so it returns at once but
    // still restamps.
    global.LibsTicks[0] = clock.now() - 995;
    EXPECT_TRUE(modes::kr4107LibsU_Delay());
    EXPECT_EQ(global.LibsTicks[0], clock.now()) << "no wait once 990 ms have passed";

    // When stopped, the wait returns false and keeps the old stamp.
    global.LibsSettings.Stopped = true;
    global.LibsTicks[0] = clock.now() - 300;
    EXPECT_FALSE(modes::kr4107LibsU_Delay());
    EXPECT_EQ(global.LibsTicks[0], clock.now() - 300);
}

// --- the averaging step on channels set up by hand -------------------------------------------

class LibsStep : public testsupport::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // Two active channels of 2048 pixels, each measured over pixels 10 to 19 only.
        global.NrOfChannels = 2;
        core::AllocateSpectrumArrays();
        for (int ch = 0; ch < 2; ++ch) {
            global.ChannelActive[ch] = 1;
            global.DeviceConfigs[ch].NrPixels = 2048;
            global.MeasConfigs[ch].StartPixel = 10;
            global.MeasConfigs[ch].StopPixel = 19;
        }
        global.LibsSettings.NrOfMeasurements = 3;
        global.LibsSettings.HardwareSetup = 1;  // keeps the triggers as they are
    }
    // A shot of flat counts on channel 0.
    static void shot(double counts)
    {
        // Fills the whole scope row, so only the display range shows what the step used.
        std::fill(global.ScopeData[0].begin(), global.ScopeData[0].end(), counts);
        modes::LibsScanStep(0);
    }
    modes::TfrmLIBSProgress progress;
};

TEST_F(LibsStep, ShotsAreAveragedOverTheChannelsPixelRange)
{
    struct Case {
        uint32_t averages;
        std::vector<double> shots;
        double shown;  // after the last shot
        int16_t measurements;
        uint32_t pending;
    };
    // Three shots of 10, 20 and 60 with 3 averages give (10 + 20 + 60) / 3 = 30 and one
    // measurement.
    const Case cases[] = {
        {3, {10, 20, 60}, 30, 1, 0},
        {3, {10, 20}, 30, 0, 2},   // the sum so far
        {1, {10, 20}, 20, 2, 0},   // every shot is a measurement
        {0, {10, 20}, 20, 2, 0},   // none set counts as one
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.averages << " averages, " << c.shots.size() << " shots");
        global.LibsSettings.NrOfAverages = c.averages;
        // Counters are cleared for each case, and the display is filled with -1 so that any write
        // shows.
        global.LibsSettings.CurAverages = {};
        global.LibsSettings.CurMeasurement = {};
        progress.lblCurMeas->setText("0");
        std::fill(global.DisplayData[0].begin(), global.DisplayData[0].end(), -1.0);
        for (const double counts : c.shots)
            shot(counts);
        EXPECT_EQ(global.DisplayData[0][10], c.shown);
        EXPECT_EQ(global.DisplayData[0][19], c.shown);
        EXPECT_EQ(global.DisplayData[0][9], -1.0) << "outside the range nothing changes";
        EXPECT_EQ(global.DisplayData[0][20], -1.0);
        EXPECT_EQ(global.LibsSettings.CurMeasurement[0], c.measurements);
        EXPECT_EQ(global.LibsSettings.CurAverages[0], c.pending);
        EXPECT_EQ(progress.lblCurMeas->text(), QString::number(c.measurements));
    }

    // A channel that has its measurements, or is not active, takes no further shots.
    global.LibsSettings.CurMeasurement[0] = 3;
    shot(99);
    EXPECT_EQ(global.DisplayData[0][10], 20);
    global.LibsSettings.CurMeasurement[0] = 0;
    // An inactive channel is skipped by the step.
    global.ChannelActive[0] = 0;
    shot(99);
    EXPECT_EQ(global.LibsSettings.CurAverages[0], 0u);
}

TEST_F(LibsStep, TheVariableDelayStepsFromTheFirstToTheLastMeasurement)
{
    global.LibsSettings.HardwareSetup = 0;
    // Five measurements from 1.0 to 5.0 us step by (5.0 - 1.0) / (5 - 1) = 1.0 us. Each finished
    // measurement sets the delay for the next.
    global.LibsSettings.NrOfMeasurements = 5;
    global.LibsSettings.NrOfAverages = 1;
    global.LibsSettings.VariableIntDelay = true;
    global.LibsSettings.IntDelayFirst[0] = 1.0;
    global.LibsSettings.IntDelayLast[0] = 5.0;
    // 2.0, 3.0, 4.0 and 5.0 us after measurements 1 to 4: (t + 20.84 ns) x 6 / 125 + 0.5, rounded.
    const QStringList labels{"2.00", "3.00", "4.00", "5.00"};
    const std::vector<uint32_t> ticks{97, 145, 193, 241};
    for (int m = 0; m < 4; ++m) {
        shot(1);
        EXPECT_EQ(progress.lblCurIntDelay->text(), labels[m]);
        EXPECT_EQ(global.MeasConfigs[0].IntegrationDelay, ticks[m]);
    }
    // A marker value, so that an unwanted step at the last measurement would show.
    global.MeasConfigs[0].IntegrationDelay = 7;
    shot(1);
    EXPECT_EQ(global.LibsSettings.CurMeasurement[0], 5);
    EXPECT_EQ(global.MeasConfigs[0].IntegrationDelay, 7u) << "no step after the last measurement";

    // Where the laser triggers the spectrometers the hardware's offset counts: the second of two
    // measurements at 2.0 us.
    global.LibsSettings.HardwareSetup = 1;
    global.LibsMinIntDelay = 1.28;
    global.LibsSettings.NrOfMeasurements = 2;
    global.LibsSettings.IntDelayFirst[0] = 0;
    global.LibsSettings.IntDelayLast[0] = 2.0;
    global.LibsSettings.CurMeasurement[0] = 0;
    shot(1);
    EXPECT_EQ(progress.lblCurIntDelay->text(), "2.00");
    EXPECT_EQ(global.MeasConfigs[0].IntegrationDelay, 35u) << "2.0 us less 1.28 us";
}

TEST_F(LibsStep, TheEndOfARunGivesBackOnlyTheTriggersOfItsOwnChannels)
{
    // Prepare is called before the hardware trigger is set on channel 0, and the end of the run
    // still gives that trigger back.
    modes::kr4107LibsU_Prepare();
    global.MeasConfigs[0].TriggerMode = core::TriggerHardware;
    global.ChannelActive[1] = 0;
    global.MeasConfigs[1].TriggerMode = core::TriggerHardware;
    global.MeasConfigs[1].TriggerSource = core::SourceSync;
    global.LibsSettings.NrOfMeasurements = 1;
    global.LibsSettings.NrOfAverages = 1;
    global.SimulationMode = true;  // nothing is armed
    modes::StartLibsRun();
    // Stands for the first shot, which leaves the hardware trigger.
    global.MeasConfigs[0].TriggerMode = core::TriggerSoftware;

    // One measurement of one average, so this single scan ends the run.
    modes::ProcessLibsScan(0);
    EXPECT_EQ(MainUi().caption("StartStopbutton"), "Start");
    EXPECT_EQ(global.MeasConfigs[0].TriggerMode, core::TriggerHardware) << "kept at the start";
    EXPECT_EQ(global.MeasConfigs[1].TriggerMode, core::TriggerHardware) << "not in the run: left alone";
    EXPECT_EQ(global.MeasConfigs[1].TriggerSource, core::SourceSync);
}

TEST_F(LibsStep, AFailedSaveOfTheLastMeasurementStillEndsTheRun)
{
    global.LibsSettings.HardwareSetup = 0;
    modes::kr4107LibsU_Prepare();
    global.ChannelActive[1] = 0;
    global.MeasConfigs[0].TriggerMode = core::TriggerHardware;
    global.LibsSettings.NrOfMeasurements = 1;
    global.LibsSettings.NrOfAverages = 1;
    global.LibsSettings.AutoSaveSpectra = true;
    global.DataDir = dir.path() + "/missing/";  // nothing can be written there
    // Set directly, since no file names are prepared in this fixture.
    global.ExperimentFiles[0] = "RUN0001.ROH";
    global.SimulationMode = true;  // nothing is armed
    modes::StartLibsRun();
    ASSERT_TRUE(global.Measuring);

    // The failing save reaches the caller as EInOutError, but the checks below show that the run
    // was ended all the same.
    EXPECT_THROW(modes::ProcessLibsScan(0), platform::EInOutError);
    EXPECT_EQ(global.MeasConfigs[0].TriggerMode, core::TriggerHardware) << "the first shot left it; given back";
    EXPECT_FALSE(global.Measuring);
    EXPECT_EQ(MainUi().caption("StartStopbutton"), "Start");
    EXPECT_TRUE(progress.btnStart->isEnabled()) << "the next run can start";
}

// --- runs on virtual instruments ---------------------------------------------------------------

class LibsRun : public scanroad::ScanRoadTest {
protected:
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        // Both registrations are kept for the test's length and cleared in TearDown.
        m_acquisition = core::InstallAcquisitionHooks();
        m_modes = modes::InstallModesHooks();
        progress = std::make_unique<modes::TfrmLIBSProgress>();
        shots.clear();
        refills.clear();
        // Checks the LIBS entry on the main window.
        MainUi().setChecked("KR4107LibsEnable1", true);
        core::Global::TLibsSettings &s = global.LibsSettings;
        s.HardwareSetup = 0;
        s.NrOfMeasurements = 3;
        s.NrOfAverages = 2;
        s.TimeBetweenScans = 1000;
        s.AutoSaveSpectra = true;
    }
    void TearDown() override
    {
        // The dialog goes first, then the hooks, and only then the base fixture.
        progress.reset();
        m_modes.clear();
        m_acquisition.clear();
        ScanRoadTest::TearDown();
    }

    // After the start-up: data files in a folder of their own, names prepared, shots recorded.
    void prepareData()
    {
        // A numbered folder per call, so repeated runs within one test do not share data files.
        global.DataDir = dir.path() + "/data" + QString::number(++m_runs) + '/';
        ASSERT_TRUE(QDir().mkpath(global.DataDir));
        global.ExperimentName = "run";
        core::PrepareExperimentFileNames();
        // The installed hook is copied into the lambda by value. The wrapper records the tick, the
        // last stamp, the device's prepared delay and a copy of the scope before processing, and
        // it adds the stamp the processing left.
        auto process = hooks.ProcessLibsScan;
        hooks.ProcessLibsScan = [this, process](uint8_t ch) {
            shots.push_back({ch, platform::GetTickCount(), global.LibsTicks[0], preparedDelay(ch), global.ScopeData[ch]});
            process(ch);
            shots.back().stampAfter = global.LibsTicks[0];
        };
        // Replaces the hook rather than wrapping it, and records only the displayed row.
        hooks.RefillChannelSeries = [this](uint8_t ch) { refills.push_back({ch, global.DisplayData[ch]}); };
    }
    // The integration delay the channel's device measures with.
    static uint32_t preparedDelay(int ch)
    {
        // Looks up the virtual device by the channel's serial number. A channel without a prepared
        // configuration gives 0.
        const core::MeasConfig *m = virt::PreparedConfig(core::FixedText(global.SecureBlocks[ch].SerialNumber));
        return m ? m->IntegrationDelay : 0;
    }
    void start()
    {
        modes::kr4107LibsU_Prepare();
        // Starts as the user's click starts, after Prepare.
        progress->btnStartClick();
    }
    // Lets time pass until n more scans were handled (or a minute went by).
    void scans(int n)
    {
        // Steps the clock 1 ms at a time for at most 60000 ms. The assertion fails if the scans
        // never arrived.
        const int target = window.scanMessages + n;
        for (int ms = 0; window.scanMessages < target && ms < 60000; ++ms)
            pass(1);
        ASSERT_EQ(window.scanMessages, target);
    }
    static QStringList dataFiles(const QString &pattern)
    {
        return QDir(global.DataDir).entryList({pattern}, QDir::Files, QDir::Name);
    }

    struct Shot {
        int ch;
        uint32_t tick, lastShot, delayTicks;  // when handled, the shot stamped last, the delay
        std::vector<double> scope;            // as read
        uint32_t stampAfter = 0;              // the shot stamped once it is processed
    };
    // The pointers point into shots and stay valid only while shots does not grow.
    std::vector<const Shot *> shotsOf(int ch) const
    {
        std::vector<const Shot *> out;
        for (const Shot &s : shots)
            if (s.ch == ch)
                out.push_back(&s);
        return out;
    }
    struct Refill {
        int ch;
        std::vector<double> shown;
    };
    std::vector<Shot> shots;
    std::vector<Refill> refills;
    std::unique_ptr<modes::TfrmLIBSProgress> progress;

private:
    core::HookRegistration m_acquisition;
    core::HookRegistration m_modes;
    int m_runs = 0;
};

TEST_F(LibsRun, OneChannelFromStartToEnd)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("LA")));
    makeExternallyTriggered("LA");
    startUp();
    prepareData();
    core::Global::TLibsSettings &s = global.LibsSettings;
    s.VariableIntDelay = true;
    s.IntDelayFirst[0] = 1.0;
    s.IntDelayLast[0] = 5.0;
    global.MeasConfigs[0].IntegrationTime = 10;

    start();
    // The device takes single scans, and the program sums the two averages itself.
    EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 1u) << "the program averages";
    // 15 us x 48 ticks per us = 720.
    EXPECT_EQ(global.MeasConfigs[0].LaserWidth, 720u) << "15 us";
    EXPECT_EQ(MainUi().text("editAverage"), "2");
    EXPECT_EQ(progress->lblTotMeas->text(), "3");
    EXPECT_EQ(progress->lblTotAvg->text(), "2");
    EXPECT_EQ(progress->lblCurIntDelay->text(), "1.00");
    EXPECT_FALSE(progress->btnStart->isEnabled());
    EXPECT_EQ(caption(), "Stop");
    EXPECT_TRUE(global.Measuring);
    EXPECT_EQ(armingCalls(), (QStringList{call("QVX_PrepareMeasure", "LA"), measure("LA", 1)}));
    EXPECT_EQ(virt::State("LA"), virt::MeasureState::WaitingForTrigger);

    // The spectrometer fires the laser: the first shot leaves the hardware trigger, and the shot
    // is dated back by its integration time and 16 ms.
    ASSERT_TRUE(virt::FireTrigger("LA"));
    scans(1);
    EXPECT_EQ(global.MeasConfigs[0].TriggerMode, core::TriggerSoftware);
    // Integration time 10 ms plus 16 ms gives the 26 ms the first shot is dated back by.
    EXPECT_EQ(shots[0].stampAfter, shots[0].tick - 26);
    EXPECT_EQ(progress->lblCurAvg->text(), "1");
    EXPECT_EQ(progress->lblCurMeas->text(), "0");
    scans(5);

    ASSERT_EQ(shots.size(), 6u);
    // Two shots per measurement share a delay. The three measurements go from 1.0 to 5.0 us in
    // steps of (5.0 - 1.0) / (3 - 1) = 2.0. 1020.84 x 0.048 + 0.5 gives 49.
    const std::vector<uint32_t> delays{49, 49, 145, 145, 241, 241};  // 1.0, 3.0 and 5.0 us
    for (std::size_t i = 0; i < shots.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(shots[i].delayTicks, delays[i]);
        if (i > 0) {
            // The laser fires every 1000 ms, measured 10 ms short.
            const uint32_t gap = shots[i].lastShot - (i == 1 ? shots[0].stampAfter : shots[i - 1].lastShot);
            EXPECT_GE(gap, 990u);
            EXPECT_LE(gap, 991u);
        }
    }
    ASSERT_EQ(refills.size(), 3u) << "one per measurement";
    for (int m = 0; m < 3; ++m) {
        const std::vector<double> &a = shots[2 * m].scope;
        const std::vector<double> &b = shots[2 * m + 1].scope;
        // Each measurement shows the mean of its own pair of shots.
        EXPECT_EQ(refills[m].shown[100], (a[100] + b[100]) / 2);
        EXPECT_EQ(refills[m].shown[2047], (a[2047] + b[2047]) / 2);
    }
    EXPECT_EQ(dataFiles("*.ROH"), (QStringList{"RUN0001.ROH", "RUN0002.ROH", "RUN0003.ROH"}));

    // The end: devices stopped, the trigger as kept, the run prepared again.
    EXPECT_TRUE(armingCalls().endsWith(call("QVX_StopMeasure", "LA")));
    EXPECT_EQ(caption(), "Start");
    EXPECT_FALSE(global.Measuring);
    EXPECT_EQ(global.MeasConfigs[0].TriggerMode, core::TriggerHardware);
    // The delay is back at the first measurement's 49 ticks.
    EXPECT_EQ(global.MeasConfigs[0].IntegrationDelay, 49u);
    EXPECT_EQ(progress->lblCurMeas->text(), "3") << "what the run performed";
    EXPECT_EQ(progress->lblCurAvg->text(), "2");
    EXPECT_EQ(progress->lblCurIntDelay->text(), "1.00");
    EXPECT_TRUE(progress->btnStart->isEnabled());
    EXPECT_FALSE(global.LibsSettings.ChannelDone[0]);
    // Three more seconds bring no further shot, so the run has really ended.
    pass(3000);
    EXPECT_EQ(shots.size(), 6u);

    // The next run starts with nothing performed.
    progress->btnStartClick();
    EXPECT_EQ(progress->lblCurMeas->text(), "0");
    EXPECT_EQ(progress->lblCurAvg->text(), "0");
}

TEST_F(LibsRun, RunsWithoutGraphEndlessOrRepeated)
{
    struct Case {
        const char *what;
        int16_t measurements;
        uint32_t averages;
        bool disableGraph, repeat;
        int shots;
        std::size_t refills, saved;
        QString caption;
        QStringList stops;  // of the whole run
    };
    // With the graph disabled nothing is refilled but every measurement is saved. Endless (-1)
    // still runs after five shots without a stop. Repeating stops each one-shot run and starts
    // again. No averages counts as one.
    const Case cases[] = {
        {"graph output disabled", 2, 1, true, false, 2, 0, 2, "Start", {"QVX_StopMeasure"}},
        {"endless", -1, 1, false, false, 5, 5, 5, "Stop", {}},
        // Each run of one shot ends, and the next starts 10 ms later.
        {"repeated", 1, 1, false, true, 3, 3, 3, "Stop", {"QVX_StopMeasure", "QVX_StopMeasure", "QVX_StopMeasure"}},
        {"no averages set", 2, 0, false, false, 2, 2, 2, "Start", {"QVX_StopMeasure"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture per case: new instruments, dialog, hooks and counters.
        TearDown();
        SetUp();
        ASSERT_TRUE(virt::AddInstrument(instrument("LB")));
        startUp();
        prepareData();
        global.LibsSettings.NrOfMeasurements = c.measurements;
        global.LibsSettings.NrOfAverages = c.averages;
        global.LibsSettings.DisableGraph = c.disableGraph;
        progress->chkRepeat->setChecked(c.repeat);
        start();
        scans(c.shots);
        EXPECT_EQ(refills.size(), c.refills);
        EXPECT_EQ(dataFiles("*.ROH").size(), c.saved);
        pass(10);
        EXPECT_EQ(caption(), c.caption);
        QStringList stops;
        for (const QString &call : armingCalls())
            if (call.startsWith("QVX_StopMeasure"))
                stops << "QVX_StopMeasure";
        EXPECT_EQ(stops, c.stops);
        EXPECT_FALSE(global.LibsSettings.ChannelDone[0]);
        // Stops a run still going before the next case.
        if (caption() == "Stop")
            core::StartStopbuttonClick(false);
    }
}

TEST_F(LibsRun, TwoSynchronisedChannelsAloneOrAsAMergeGroup)
{
    struct Case {
        const char *what;
        bool merged;
        QStringList saved;
    };
    const Case cases[] = {
        {"each channel alone", false, {"RUN0001.ROH", "RUN0002.ROH", "RUN0003.ROH", "RUN0004.ROH"}},
        {"one merge group", true, {"RUN0001.ROHX", "RUN0002.ROHX"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        virt::InstrumentDeclaration first = instrument("MA", '1');
        virt::InstrumentDeclaration second = instrument("MB");
        first.coefficients = {400, 0.125, 0, 0, 0};
        second.coefficients = {550, 0.125, 0, 0, 0};
        ASSERT_TRUE(virt::AddInstrument(first));
        ASSERT_TRUE(virt::AddInstrument(second));
        makeExternallyTriggered("MA");
        makeSyncSlave("MB");
        startUp();
        ASSERT_TRUE(global.SyncMode);
        ASSERT_EQ(global.SyncMaster, 0);
        global.MergeSettings.MergeEnabled = c.merged;
        global.MergeSettings.MergeInScopeMode = true;
        // Both channels sit in merge group 1.
        global.MergeSettings.MergeGroup = {1, 1};
        global.MergeSettings.MergeGroupName = {"Bench", "Merge2"};
        prepareData();
        if (c.merged)
            hooks.ProcessLibsMergeGroup = [this, group = hooks.ProcessLibsMergeGroup](uint8_t g) {
                for (int ch = 0; ch < 2; ++ch)
                    shots.push_back({ch, platform::GetTickCount(), global.LibsTicks[0], preparedDelay(ch), global.ScopeData[ch]});
                group(g);
            };
        global.LibsSettings.NrOfMeasurements = 2;

        start();
        // The slave waits for the master's pulse: it is armed first.
        EXPECT_EQ(armingCalls(), (QStringList{call("QVX_PrepareMeasure", "MB"), measure("MB", 1),
                                              call("QVX_PrepareMeasure", "MA"), measure("MA", 1)}));
        ASSERT_TRUE(virt::FireTrigger("MA"));
        scans(2);
        EXPECT_EQ(global.MeasConfigs[0].TriggerMode, core::TriggerSoftware) << "the master leaves the trigger";
        EXPECT_EQ(global.MeasConfigs[1].TriggerMode, core::TriggerHardware) << "the slave follows the master";
        scans(6);

        ASSERT_EQ(shots.size(), 8u);
        ASSERT_EQ(refills.size(), 4u) << "both channels per measurement";
        for (int ch = 0; ch < 2; ++ch) {
            // Each channel's own pairs of shots averaged; looked at outside the overlap of
            // 550..655.875 nm, which a group joins.
            const std::vector<const Shot *> own = shotsOf(ch);
            // Channel 0's pixel 0 is 400 nm. Channel 1's pixel 2047 is 550 + 0.125 x 2047 =
            // 805.875 nm. Both lie outside the overlap, which ends at channel 0's last pixel, 400
            // + 0.125 x 2047 = 655.875 nm.
            const int p = ch == 0 ? 0 : 2047;
            int m = 0;
            for (const Refill &r : refills) {
                if (r.ch != ch)
                    continue;
                EXPECT_EQ(r.shown[p], (own[2 * m]->scope[p] + own[2 * m + 1]->scope[p]) / 2) << "channel " << ch;
                ++m;
            }
            EXPECT_EQ(m, 2);
        }
        // Merged, each measurement gives one ROHX file. Alone, each channel saves its own ROH
        // file, two channels x two measurements = four.
        EXPECT_EQ(dataFiles(c.merged ? "*.ROHX" : "*.ROH"), c.saved);
        EXPECT_EQ(dataFiles(c.merged ? "*.ROH" : "*.ROHX"), QStringList{});
        EXPECT_EQ(caption(), "Start");
        // The master is stopped before the slave.
        EXPECT_EQ(calls(QStringList{"QVX_StopMeasure"}),
                  (QStringList{call("QVX_StopMeasure", "MA"), call("QVX_StopMeasure", "MB")}));
        EXPECT_EQ(global.MeasConfigs[0].TriggerMode, core::TriggerHardware);
        EXPECT_EQ(global.MeasConfigs[0].TriggerSource, core::SourceExternal);
        EXPECT_EQ(global.MeasConfigs[1].TriggerSource, core::SourceSync);
        EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join('\n').toStdString();
    }
}

TEST_F(LibsRun, AMergeGroupOfOneTellsTheLibsCause)
{
    virt::InstrumentDeclaration first = instrument("MA", '1');
    ASSERT_TRUE(virt::AddInstrument(first));
    ASSERT_TRUE(virt::AddInstrument(instrument("MB")));
    makeSyncSlave("MB");
    startUp();
    prepareData();
    // With channel 1 inactive, group 1 holds a single channel.
    global.ChannelActive[1] = 0;
    global.MergeSettings.MergeEnabled = true;
    global.MergeSettings.MergeGroup = {1, 1};
    global.MergeSettings.MergeGroupName = {"Bench", "Merge2"};
    dialogs.answer("Merging channels not possible");
    // The message names "Bench", the first group name, for group 1, and merging is switched off.
    modes::ProcessLibsMergeGroup(1);
    EXPECT_EQ(dialogs.shown(), QStringList{"Merging channels not possible, this option has been disabled\n"
                                           "Only one spectrometer channel detected in mergegroup Bench\n"
                                           "Please check/change the current merge settings under the menu "
                                           "Setup-Options-Merge Settings "});
    EXPECT_FALSE(global.MergeSettings.MergeEnabled);
}

} // namespace libs_test
