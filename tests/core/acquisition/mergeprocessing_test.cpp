/*
 * Tests how the channels of a merge group are joined into one curve. The MergedSpectrum fixture
 * writes channel ranges and linear test values straight into the global state, with no devices.
 * Its tests check ComputeMergedSpectrum, CheckMergeGroup and ProcessMergeGroupScan against values
 * worked out by hand. The MergeRoad fixture writes merge.ini first, then starts two virtual
 * instruments through the full start-up. A hook records every chart refill while the tests follow
 * live cycles, triggered and scheduled saves, failing checks, damaged or refused settings files,
 * and recomputation after a mode switch or a dark load.
 */
#include "core/acquisition/mergeprocessing.h"
#include "core/acquisition/mergesettings.h"
#include "core/acquisition/modecommands.h"
#include "core/acquisition/startstop.h"
#include "core/device/windowconfig.h"
#include "files/darkreference.h"
#include "files/spectrumfile73.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "scanroad_fixture.h"
#include "state/kit/textfile.h"
#include "system_refusal.h"

#include <QDir>
#include <QFile>
#include <algorithm>
#include <numeric>
#include <optional>

namespace mergeprocessing_test {

using core::global;
using core::hooks;
using core::MainUi;
namespace virt = platform::virt;

// --- the merged spectrum and the group check on channels set up by hand ------------------------

// A channel of 3648 pixels at c0 + step x p nm, measured from pixel 0 to stop, showing a + b x nm.
struct Channel {
    // c0 is pixel 0's wavelength and step the nm per pixel; stop is the last measured pixel, so
    // the range ends at c0 + step x stop.
    double c0, step;
    int stop;
    // The test value a + b x nm is written into DisplayData at every pixel.
    double a, b;
    // An inactive channel is still placed in group 1, but ChannelActive marks it 0.
    bool active = true;
};
// One expected value: ch is a channel, or in the permutation test the index of a range.
struct Point {
    int ch, pixel;
    double value;
};

// Sets up the global channel arrays by hand, so each merge can be compared with values worked out
// on paper.
class MergedSpectrum : public testsupport::DeviceFixture {
protected:
    // The channels in merge group 1, in sync mode.
    static void setUp(const std::vector<Channel> &channels)
    {
        core::Global &g = global;
        g.NrOfChannels = static_cast<int16_t>(channels.size());
        // Called after the channel count is set, since cases use different numbers of channels.
        core::AllocateSpectrumArrays();
        g.SyncMode = true;
        MainUi().setVisible("Form1", false);  // the members' values stay as set here
        g.MergeSettings.MergeEnabled = true;
        g.MergeSettings.MergeGroupName = {"Bench", "Merge2"};
        for (std::size_t ch = 0; ch < channels.size(); ++ch) {
            const Channel &c = channels[ch];
            g.ChannelActive[ch] = c.active ? 1 : 0;
            // Every channel goes into group 1, inactive ones too, so only ChannelActive decides
            // whether a member takes part.
            g.MergeSettings.MergeGroup[ch] = 1;
            // Every channel spans the full detector, so StopPixel alone bounds the measured range.
            g.DeviceConfigs[ch].NrPixels = core::MaxPixels;
            g.MeasConfigs[ch].StartPixel = 0;
            g.MeasConfigs[ch].StopPixel = static_cast<uint16_t>(c.stop);
            // Every pixel gets a wavelength and a value, also those past stop.
            for (int p = 0; p < core::MaxPixels; ++p) {
                g.WavelengthData[ch][p] = c.c0 + c.step * p;
                g.DisplayData[ch][p] = c.a + c.b * g.WavelengthData[ch][p];
            }
        }
    }
};

// Each case checks hand-worked values at chosen pixels, and checks that channels left out of the
// merge keep every value they had.
TEST_F(MergedSpectrum, OverlapsAreJoinedAndEveryWalkStaysOnTheChannelsPixels)
{
    // f0 = nm / 10 and f1 = 1000 - nm: across a crossing overlap 550..600 nm the curve is
    // w f1 + (1 - w) f0 with w = (nm - 550) / 50; 55 at 550, (57.5 + 425) / 2 at 575, 400 at 600.
    const Channel low{400, 1, 200, 0, 0.1};
    const Channel high{550, 1, 250, 1000, -1};
    struct Case {
        const char *what;
        std::vector<Channel> channels;
        std::vector<Point> points;
        std::vector<int> unchanged;  // channels whose values stay as they were
    };
    // In the nested case, channel 1 (500..550 nm in 0.5 nm steps) lies inside channel 0, so at 501
    // nm the value is (50.1 + 499) / 2 = 274.55. In the chain, 760 nm lies in the 750..800 overlap
    // with w = 0.2, giving 0.2 x 400 + 0.8 x 200 = 240. In the last-pixel crossing the overlap is
    // 550..582.35 nm, so at 582.3 nm w = 32.3 / 32.35 and the value is 100 + 100 w = 199.845.
    const Case cases[] = {
        {"crossing on 1 nm grids",
         {low, high},
         {{1, 0, 55}, {0, 150, 55}, {1, 25, 241.25}, {0, 175, 241.25}, {1, 50, 400}, {0, 200, 400}, {0, 100, 50},
          {1, 100, 350}},
         {}},
        {"crossing on grids that do not align: a point 0.0005 nm below the end keeps its value",
         // Channel 0: 400..600 nm in 0.8 nm steps; channel 1 from 550 nm in 0.33333 nm steps.
         {{400, 0.8, 250, 0, 0.1}, {550, 0.33333, 750, 1000, -1}},
         {{1, 0, 55}, {0, 187, 54.96}, {0, 188, 58.19648}, {1, 75, 241.24828}, {0, 219, 242.62912},
          {1, 150, 400.0005}, {0, 250, 400}, {1, 151, 399.66717}},
         {}},
        {"nested: the mean of both",
         {{400, 1, 400, 0, 0.1}, {500, 0.5, 100, 1000, -1}},
         {{1, 0, 275}, {0, 100, 275}, {1, 50, 263.75}, {0, 125, 263.75}, {1, 100, 252.5}, {0, 150, 252.5},
          {0, 101, 274.55}, {0, 99, 49.9}, {0, 151, 55.1}},
         {}},
        {"a chain of three",
         {{400, 1, 200, 100, 0}, {550, 1, 250, 200, 0}, {750, 1, 250, 400, 0}},
         {{1, 0, 100}, {1, 25, 150}, {0, 175, 150}, {0, 200, 200}, {1, 100, 200}, {2, 0, 200}, {1, 210, 240},
          {2, 25, 300}, {1, 225, 300}, {1, 250, 400}, {2, 100, 400}},
         {}},
        {"a crossing overlap ending at the detector's last pixel",
         {{400, 0.05, 3647, 100, 0}, {550, 0.1, 2047, 200, 0}},
         {{0, 3647, 200}, {0, 3646, 199.84544}, {1, 0, 100}, {1, 162, 150.07728}, {1, 323, 199.84544},
          {1, 324, 200}},
         {}},
        {"a nested channel ending at the detector's last pixel",
         {{400, 1, 400, 100, 0}, {500, 0.01, 3647, 200, 0}},
         {{1, 0, 150}, {1, 3647, 150}, {0, 101, 150}, {0, 136, 150}, {0, 137, 100}},
         {}},
        {"an inactive member is left out",
         {low, {450, 1, 200, 7, 0, false}, high},
         {{2, 0, 55}, {2, 25, 241.25}, {0, 175, 241.25}, {0, 200, 400}},
         {1}},
        {"a gap", {{400, 1, 200, 1, 0}, {650, 1, 150, 2, 0}}, {}, {0, 1}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setUp(c.channels);
        // A full copy of every channel's values before merging, for the checks of unchanged
        // channels.
        const auto before = global.DisplayData;
        // The result is 0 in every case, the gap case included.
        EXPECT_EQ(core::ComputeMergedSpectrum(1), 0);
        // A tolerance of 1e-3 covers the five-decimal expectations of the grids that do not align.
        for (const Point &p : c.points)
            EXPECT_NEAR(global.DisplayData[p.ch][p.pixel], p.value, 1e-3) << "channel " << p.ch << ", pixel " << p.pixel;
        for (const int ch : c.unchanged)
            EXPECT_EQ(global.DisplayData[ch], before[ch]) << "channel " << ch;
    }
}

// Every assignment of ranges to channel indices is tried, so the merged values must not depend on
// which channel holds the lower, upper or inner range.
TEST_F(MergedSpectrum, TheSameRangesMergeAlikeWhicheverChannelsHoldThem)
{
    // Constant values per range: a crossing overlap runs linearly from the lower range's value
    // to the upper one's, a range inside another and the other show the mean of the two.
    struct Case {
        const char *what;
        std::vector<Channel> ranges;
        std::vector<Point> points;  // ch: the range's index
    };
    // In the first case, 550 nm lies in the 500..600 overlap of range 0 (value 1) and range 2
    // (value 3) with w = 0.5, giving 2. At 600 nm, range 0's end takes range 2's value 3, and so
    // does range 1's start. At 650 nm, in the 600..700 overlap of range 2 and range 1, the value
    // is (3 + 2) / 2 = 2.5.
    const Case cases[] = {
        {"400..600 and 600..800 meeting inside 500..700",
         {{400, 1, 200, 1, 0}, {600, 1, 200, 2, 0}, {500, 1, 200, 3, 0}},
         {{0, 99, 1}, {0, 150, 2}, {2, 50, 2}, {0, 200, 3}, {1, 0, 3}, {2, 150, 2.5}, {1, 50, 2.5}, {2, 200, 2},
          {1, 150, 2}}},
        {"equal starts: 400..550 inside 400..600",
         {{400, 1, 200, 100, 0}, {400, 0.5, 300, 200, 0}},
         {{0, 0, 150}, {0, 150, 150}, {0, 151, 100}, {1, 0, 150}, {1, 300, 150}}},
        {"equal stops: 500..600 inside 400..600",
         {{400, 1, 200, 100, 0}, {500, 0.5, 200, 200, 0}},
         {{0, 99, 100}, {0, 100, 150}, {0, 200, 150}, {1, 0, 150}, {1, 200, 150}}},
        {"equal ranges",
         {{400, 1, 200, 100, 0}, {400, 1, 200, 200, 0}},
         {{0, 0, 150}, {0, 200, 150}, {1, 0, 150}, {1, 200, 150}}},
    };
    for (const Case &c : cases) {
        std::vector<int> holder(c.ranges.size());  // the channel holding each range
        // holder starts sorted, so next_permutation visits all n! orders before it returns false;
        // three ranges give six runs.
        std::iota(holder.begin(), holder.end(), 0);
        do {
            std::vector<Channel> channels(c.ranges.size());
            for (std::size_t r = 0; r < c.ranges.size(); ++r)
                channels[static_cast<std::size_t>(holder[r])] = c.ranges[r];
            QString order;
            for (const int ch : holder)
                order += QString::number(ch);
            SCOPED_TRACE(std::string(c.what) + ", ranges held by channels " + order.toStdString());
            setUp(channels);
            core::ComputeMergedSpectrum(1);
            // p.ch names a range, so its channel is looked up through holder.
            for (const Point &p : c.points)
                EXPECT_NEAR(global.DisplayData[holder[static_cast<std::size_t>(p.ch)]][p.pixel], p.value, 1e-9)
                    << "range " << p.ch << ", pixel " << p.pixel;
        } while (std::next_permutation(holder.begin(), holder.end()));
    }
}

// For each way a group check can fail, checks CheckMergeGroup's code and the single dialog
// ProcessMergeGroupScan shows. Merging must end switched off with group membership kept.
TEST_F(MergedSpectrum, AFailingGroupIsReportedOnceAndMergingSwitchedOff)
{
    const QString report = "Merging channels not possible, this option has been disabled";
    struct Case {
        const char *what;
        std::vector<Channel> channels;
        bool sync;
        int result;
        QString cause, solution;
    };
    // Solution texts shared by the gap and crowding cases; the crowding case puts " for max two
    // channels" between them.
    const QString narrow = "If possible, change the start- and/or stop wavelength settings such that in this merge "
                           "group, there is data available at each wavelength";
    const QString other = ". Another option to solve the problem is to select different channels in the merge group";
    // Sync mode is checked first: the first case has overlapping ranges yet returns -4. Touching
    // ranges at 600 nm count as a gap there. In the last case all three channels cover 550..600
    // nm, and 575.0 nm is reported.
    const Case cases[] = {
        {"sync mode off", {{400, 1, 200, 0, 0}, {550, 1, 250, 0, 0}}, false, -4,
         "Spectrometer channels are not running in SYNCmode",
         "Select the menu option Setup-Hardware, then select Syncmode checkmark"},
        {"one active member", {{400, 1, 200, 0, 0}, {550, 1, 250, 0, 0, false}}, true, -1,
         "Only one active spectrometer channel detected in mergegroup Bench",
         "Please check/change the current merge settings under the menu Setup-Options-Merge Settings "},
        {"ranges that only touch", {{400, 1, 200, 0, 0}, {600, 1, 200, 0, 0}}, true, -2,
         "Overlapping Wavelength Range required in Mergegroup Bench. With current settings for start- and "
         "stopwavelength, a gap is detected at 600.0 nm. ",
         narrow + other},
        {"three channels at one wavelength", {{400, 1, 200, 0, 0}, {500, 1, 200, 0, 0}, {550, 1, 100, 0, 0}}, true, -3,
         "More than 2 channels at same wavelength in Mergegroup Bench. With current settings for start- and "
         "stopwavelength,  >2 spectrometer channels detected at 575.0 nm. ",
         narrow + " for max two channels" + other},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setUp(c.channels);
        // Overrides the sync mode that setUp switched on.
        global.SyncMode = c.sync;
        for (int ch = 0; ch < static_cast<int>(c.channels.size()); ++ch)
            core::SetFixedText(global.SecureBlocks[ch].SerialNumber, "C" + QString::number(ch));
        core::WriteMergeSettingsFile();
        // at receives a wavelength from the check; only the return code is compared here.
        float at = 0;
        EXPECT_EQ(core::CheckMergeGroup(at, 1), c.result);

        // Cleared per case, so shown() holds only this case's dialogs.
        dialogs.clear();
        dialogs.answer(report);
        core::ProcessMergeGroupScan(1);
        // One dialog: the report, the cause and the solution joined by newlines.
        EXPECT_EQ(dialogs.shown(), QStringList{report + '\n' + c.cause + '\n' + c.solution});
        EXPECT_FALSE(global.MergeSettings.MergeEnabled);
        EXPECT_EQ(global.MergeSettings.MergeGroup[1], 1) << "the groups stay";
        // A second pass, merging off: no second report.
        core::ProcessMergeGroupScan(1);
        EXPECT_EQ(dialogs.shown().size(), 1);
    }
    const QStringList lines = platform::FromWindows1252([] {
        QFile f(core::SettingsPath("merge.ini"));
        // A file that cannot be opened gives an empty array, so the comparisons below fail rather
        // than throw.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }()).split("\r\n");
    EXPECT_EQ(lines.mid(0, 4), (QStringList{"0", "1 C0", "1 C1", "1 C2"}));
    EXPECT_EQ(lines.mid(9), (QStringList{"Bench", "Merge2", "0", ""}));
}

// --- merge groups on virtual instruments ------------------------------------------------------

class MergeRoad : public scanroad::ScanRoadTest {
protected:
    // Acquisition hooks are installed after the base setup and released before the base teardown,
    // also when a test restarts the fixture itself.
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        m_acquisition = core::InstallAcquisitionHooks();
    }
    void TearDown() override
    {
        m_acquisition.clear();
        ScanRoadTest::TearDown();
    }

    // Channel 0 ("MA", 400..655.875 nm) and channel 1 ("MB", from `secondStart` nm) in 0.125 nm
    // steps, both in merge group "Bench" as merge.ini holds it at the start; MA is the sync master
    // unless `sync` is off.
    void startGroup(double secondStart = 550, bool sync = true, const std::function<void()> &beforeStart = {})
    {
        virt::InstrumentDeclaration first = instrument("MA", sync ? '1' : '0');
        virt::InstrumentDeclaration second = instrument("MB");
        // Pixel p lies at c0 + 0.125 p nm; with 2048 pixels MA ends at 400 + 2047 x 0.125 =
        // 655.875 nm, which is MB's pixel 847 when MB starts at 550.
        first.coefficients = {400, 0.125, 0, 0, 0};
        second.coefficients = {secondStart, 0.125, 0, 0, 0};
        ASSERT_TRUE(virt::AddInstrument(first));
        ASSERT_TRUE(virt::AddInstrument(second));
        if (sync)
            makeSyncSlave("MB");
        // Runs after the instruments exist but before start-up, so a test can change an instrument
        // first.
        if (beforeStart)
            beforeStart();
        QFile ini(dir.file("merge.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // Merging on, MA and MB in group 1, six empty slots, the names Bench and Merge2, and
        // merging in scope mode on, which gives the multichannel .ROHX names.
        ini.write("1\r\n1 MA\r\n1 MB\r\n0 none\r\n0 none\r\n0 none\r\n0 none\r\n0 none\r\n0 none\r\nBench\r\nMerge2\r\n1\r\n");
        ini.close();
        startUp();
        ASSERT_EQ(global.SyncMode, sync);
        ASSERT_TRUE(global.MergeSettings.MergeEnabled);
        ASSERT_EQ(global.WavelengthData[0][2047], 655.875);
        ASSERT_EQ(global.WavelengthData[1][0], secondStart);
        // A new data directory per start, so a test that restarts in a loop never sees earlier
        // files.
        global.DataDir = dir.path() + "/data" + QString::number(++m_starts) + '/';
        ASSERT_TRUE(QDir().mkpath(global.DataDir));
        global.ExperimentName = "run";
        core::PrepareExperimentFileNames();
        // Each refill copies the shown values and both raw scans at that moment, since later scans
        // overwrite them.
        hooks.RefillChannelSeries = [this](uint8_t ch) {
            refills.push_back({ch, global.DisplayData[ch], global.ScopeData[0], global.ScopeData[1]});
        };
    }
    static QStringList dataFiles(const QString &pattern)
    {
        // Names come sorted, so lists of files compare in a fixed order.
        return QDir(global.DataDir).entryList({pattern}, QDir::Files, QDir::Name);
    }
    // One cycle measured, then measuring stopped.
    void measureOneCycle()
    {
        core::StartStopbuttonClick(false);
        pass(15);
        core::StartStopbuttonClick(false);
        // Exactly one completed cycle, so the recorded refills belong to it.
        ASSERT_EQ(global.ScanCounter[0], 1);
    }

    // What a chart refill drew, with both channels' scans at that moment.
    struct Refill {
        int ch;
        std::vector<double> shown, scope0, scope1;
        // Channel 0's last point (655.875 nm) carries channel 1's value there (its pixel 847).
        bool merged() const { return shown[2047] == scope1[847]; }
    };
    std::vector<Refill> refills;

    // A group started whose check fails at the first scan (no sync mode), merge.ini made as
    // meanwhile makes it: what the failure told of the file.
    void failCheck(const std::function<void()> &meanwhile, const QString &told)
    {
        startGroup(550, false);
        meanwhile();
        // Two dialogs are expected in this order: the merge failure, then the notice of the reset
        // settings file, ending with what the failure found.
        dialogs.answer("Merging channels not possible, this option has been disabled");
        dialogs.answer("Settings files that could not be read were reset to their defaults:\nmerge.ini, " + told);
        core::StartStopbuttonClick(false);
        pass(15);
        core::StartStopbuttonClick(false);
        // Both scripted dialogs must have been shown.
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_FALSE(global.MergeSettings.MergeEnabled);
    }
    static QByteArray fileBytes(const QString &path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

private:
    core::HookRegistration m_acquisition;
    int m_starts = 0;
};

// After one cycle, channel 0's refill shows the merged curve and both channels agree across the
// overlap. Values outside the overlap stay as scanned.
TEST_F(MergeRoad, AGroupIsMeasuredLiveAsOneCurve)
{
    startGroup();
    // A multichannel name, since merge.ini switched merging in scope mode on.
    ASSERT_EQ(global.ExperimentFiles[0], "RUN0001.ROHX");
    measureOneCycle();
    // One refill per channel, channel 0 first.
    ASSERT_EQ(refills.size(), 2u);
    const std::vector<double> &s0 = global.ScopeData[0];
    const std::vector<double> &s1 = global.ScopeData[1];
    const std::vector<double> &d0 = refills[0].shown;
    const std::vector<double> &d1 = refills[1].shown;
    EXPECT_EQ(refills[1].ch, 1);
    // Channel 0's refill already holds its final merged values.
    EXPECT_EQ(d0, global.DisplayData[0]);
    // At 580 nm (pixels 1440 and 240) both show w x channel 1 + (1 - w) x channel 0.
    const double w = 30 / 105.875;
    EXPECT_NEAR(d0[1440], w * s1[240] + (1 - w) * s0[1440], 1e-6);
    EXPECT_NEAR(d1[240], d0[1440], 1e-6);
    EXPECT_NEAR(d1[0], s0[1200], 1e-6) << "channel 1 starts at channel 0's value (550 nm)";
    EXPECT_NEAR(d0[2047], s1[847], 1e-6) << "channel 0 ends at channel 1's value (655.875 nm)";
    // 549.875 nm and 656 nm lie just outside the overlap, so the values equal the scans exactly.
    EXPECT_EQ(d0[1199], s0[1199]);
    EXPECT_EQ(d1[848], s1[848]);
    EXPECT_TRUE(dataFiles("*").isEmpty()) << "nothing saved without a trigger";
}

// In one case the irradiance chart takes channel 1; in the other the program starts closing during
// channel 0. Neither case shows a dialog, and merging stays on.
TEST_F(MergeRoad, AMemberTakenByAConsumerIsNotComputedAndTheCloseStopsTheGroupAtOnce)
{
    startGroup();
    measureOneCycle();
    struct Case {
        const char *what;
        bool closing;  // else the irradiance chart takes channel 1
        std::vector<int> consumed, refilled;
    };
    const Case cases[] = {
        {"irradiance chart of channel 1", false, {1}, {0, 1}},
        {"closing while channel 0 is processed", true, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<int> consumed;
        std::vector<int> fibreSteps;
        global.IrrChartVisible = !c.closing;
        // The chart channel is 1 in both cases, but the chart is visible only in the first.
        hooks.GetIrrChartChannel = [] { return int16_t(1); };
        hooks.ProcessIrradianceChartScan = [&](uint8_t ch) { consumed.push_back(ch); };
        hooks.ProcessFosScan = [&](uint8_t ch) {
            fibreSteps.push_back(ch);
            // Set during channel 0's fibre step, so the scan has to stop before channel 1.
            global.ProgramClosing = c.closing;
        };
        for (int ch = 0; ch < 2; ++ch)
            std::fill(global.DisplayData[ch].begin(), global.DisplayData[ch].end(), -1.0);
        refills.clear();
        core::ProcessMergeGroupScan(1);

        EXPECT_EQ(fibreSteps, c.closing ? std::vector<int>{0} : (std::vector<int>{0, 1}));
        EXPECT_EQ(consumed, c.consumed);
        std::vector<int> refilled;
        for (const Refill &r : refills)
            refilled.push_back(r.ch);
        EXPECT_EQ(refilled, c.refilled);
        // Pixel 100 (412.5 nm) is outside the overlap, so once computed it equals the scan; when
        // closing it keeps -1.
        EXPECT_EQ(global.DisplayData[0][100], c.closing ? -1.0 : global.ScopeData[0][100]);
        EXPECT_EQ(global.DisplayData[1][1500], -1.0) << "channel 1 is not computed";
        EXPECT_TRUE(global.MergeSettings.MergeEnabled);
        EXPECT_TRUE(dialogs.shown().isEmpty());
        // Reset so the next case, and the teardown, run with the program not closing.
        global.ProgramClosing = false;
    }
}

// Both kinds of trigger save the whole group into one multichannel file with a comment file. The
// next file name is then prepared.
TEST_F(MergeRoad, TheCycleSavesTheGroupInOneFileOnDigitalInput1OrAnExternalTrigger)
{
    struct Case {
        const char *what;
        bool trigger;
    };
    for (const Case &c : {Case{"digital input 1", false}, Case{"external trigger", true}}) {
        SCOPED_TRACE(c.what);
        // Restarts the fixture so each case starts the program anew; startGroup also picks a new
        // data directory.
        TearDown();
        SetUp();
        startGroup(550, true, [&] {
            if (c.trigger)
                makeExternallyTriggered("MA");
        });
        // The external trigger fires once measuring has started; digital input 1 is set high
        // before the start.
        if (c.trigger) {
            global.ExtTrigSaveSpectrum[0] = true;
            global.ScansPerTrigger[0] = 1;
            core::StartStopbuttonClick(false);
            pass(5);
            ASSERT_TRUE(virt::FireTrigger("MA"));
        } else {
            global.SaveSpectrumOnDI[0] = true;
            virt::SetDigitalInput("MA", 1, 1);
            core::StartStopbuttonClick(false);
        }
        pass(15);
        core::StartStopbuttonClick(false);
        EXPECT_EQ(dataFiles("*.ROHX"), QStringList{"RUN0001.ROHX"});
        EXPECT_EQ(dataFiles("RUN0001.*").size(), 2) << "with its comment file";
        EXPECT_TRUE(dataFiles("*.ROH").isEmpty());
        const files::SpectrumFileV73 saved = files::ReadSpectrumFileV73(global.DataDir + "RUN0001.ROHX");
        EXPECT_EQ(saved.Blocks.size(), 2u);
        // The saved spectrum's name begins with the group name.
        EXPECT_EQ(saved.Name.left(5), "Bench");
        EXPECT_FALSE(global.AutoComment);
        EXPECT_EQ(global.ExperimentFiles[0], "RUN0002.ROHX");
        EXPECT_EQ(panel(0, 1), "File: RUN0002.ROHX");
    }
}

TEST_F(MergeRoad, TheMergedAutosaveKeepsItsScheduleAndEndsTheRun)
{
    startGroup();
    global.MeasConfigs[0].IntegrationTime = 100;
    global.MeasConfigs[1].IntegrationTime = 100;
    int hidden = 0;
    hooks.HideAutoSaveForm = [&] { ++hidden; };
    MainUi().setEnabled("SaveParameters1", false);
    // As the save-parameters dialog starts it: first save after 5 s, then every 10 s, 3 saves.
    global.AutoSaveFirstDelay = 5;
    global.AutoSaveInterval = 10;
    global.AutoSaveMergedLeft = 3;
    global.AutoSaveMergedDone = 0;
    global.AutoSaveRunning = true;
    global.AutoSaveTicks[0] = platform::GetTickCount();
    core::StartStopbuttonClick(false);

    QList<int> saved;
    QStringList labels;
    // Samples 50 ms before and 150 ms after each expected save, at 5, 15 and 25 s after the
    // autosave's start tick.
    for (const int until : {4950, 5150, 14950, 15150, 24950, 25150}) {
        // Advances by the ticks left to the sampling point, counted from the tick the autosave
        // started at.
        pass(until - static_cast<int>(platform::GetTickCount() - global.AutoSaveTicks[0]));
        saved << static_cast<int>(dataFiles("*.ROHX").size());
        labels << MainUi().caption("AutoSaveForm.Label2");
    }
    EXPECT_EQ(saved, (QList<int>{0, 1, 1, 2, 2, 3}));
    // The label shows how many saves are still to come, padded with spaces, and stays empty before
    // the first save.
    EXPECT_EQ(labels, (QStringList{"", "2    ", "2    ", "1    ", "1    ", "0    "}));
    EXPECT_EQ(dataFiles("*.ROHX"), (QStringList{"RUN0001.ROHX", "RUN0002.ROHX", "RUN0003.ROHX"}));
    EXPECT_FALSE(global.AutoSaveRunning);
    EXPECT_FALSE(global.Measuring);
    EXPECT_EQ(caption(), "Start");
    EXPECT_EQ(hidden, 1);
    EXPECT_TRUE(MainUi().enabled("SaveParameters1"));
    EXPECT_EQ(global.AutoSaveMergedDone, 3);

    // The scan counter must not move after the run ends.
    const int32_t scans = global.ScanCounter[0];
    pass(1000);
    EXPECT_EQ(global.ScanCounter[0], scans) << "nothing measured after the run";
}

TEST_F(MergeRoad, AFailedCheckWhileMeasuringSwitchesMergingOffOnceAndKeepsTheGroups)
{
    startGroup(550, false);  // merging needs sync mode
    const QString report = "Merging channels not possible, this option has been disabled";
    bool mergedWhileShown = false;
    // The callback runs while the report dialog is open, which lets the test complete a cycle
    // during that time.
    dialogs.then(report, [&](const platform::DialogRequest &) {
        // A cycle completing while the error window is open is merged without a second report.
        refills.clear();
        core::ProcessMergeGroupScan(1);
        // merged() is true only if channel 0's last point took channel 1's value.
        mergedWhileShown = refills.size() == 2 && refills[0].merged();
    });
    core::StartStopbuttonClick(false);
    pass(15);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(mergedWhileShown);
    EXPECT_FALSE(global.MergeSettings.MergeEnabled);
    EXPECT_EQ(global.MergeSettings.MergeGroup[0], 1);
    EXPECT_EQ(global.MergeSettings.MergeGroupName[0], "Bench");
    QFile ini(dir.file("merge.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    // Only the first line changes, to 0; the groups, the names and the last flag are unchanged.
    EXPECT_EQ(ini.readAll(),
              QByteArray("0\r\n1 MA\r\n1 MB\r\n0 none\r\n0 none\r\n0 none\r\n0 none\r\n0 none\r\n0 none\r\nBench\r\n"
                         "Merge2\r\n1\r\n"));
    // With merging off, the single-channel names are prepared anew.
    EXPECT_EQ(global.ExperimentFiles[0], "RUN0001.ROH");
    EXPECT_EQ(panel(0, 1), "File: RUN0001.ROH");

    refills.clear();
    // Further cycles must neither report again nor merge channel 0.
    pass(30);
    core::StartStopbuttonClick(false);
    EXPECT_EQ(dialogs.shown().filter(report).size(), 1);
    ASSERT_FALSE(refills.empty());
    EXPECT_TRUE(std::none_of(refills.begin(), refills.end(), [](const Refill &r) { return r.ch == 0 && r.merged(); }));
}

// At the failed check merge.ini goes through the settings load: a file damaged meanwhile is kept
// aside and told, not written over in place; one the system does not let be read is told and left
// as it is.
TEST_F(MergeRoad, AFailedCheckKeepsADamagedMergeIniAsideAndTellsIt)
{
    // The file ends in the middle of a line.
    const QByteArray damaged = "1\r\n1 MA\r\n1 MB\r\n0 none\r\n0 no";
    failCheck([&] { kit::WriteFileBytes(dir.file("merge.ini"), damaged); },
              "kept as merge.ini.damaged: Read beyond end of file");
    // The damaged bytes are kept unchanged in the file set aside.
    EXPECT_EQ(fileBytes(dir.file("merge.ini.damaged")), damaged);
    EXPECT_TRUE(fileBytes(dir.file("merge.ini")).startsWith("0\r\n1 MA\r\n1 MB\r\n"))
        << "merging off, the groups in use";
}

TEST_F(MergeRoad, AFailedCheckLeavesAMergeIniTheSystemRefusesAsItIs)
{
    // Held in an optional so the refusal can begin inside the lambda, after startGroup wrote the
    // file, and end before the file is compared.
    std::optional<testsupport::UnreadableFiles> unreadable;
    QByteArray before;
    failCheck(
        [&] {
            before = fileBytes(dir.file("merge.ini"));
            unreadable.emplace(QStringList{dir.file("merge.ini")});
        },
        "left as it is: Cannot open \"" + dir.file("merge.ini") + "\": Permission denied");
    // Lifts the refusal so the file can be read back.
    unreadable.reset();
    EXPECT_EQ(fileBytes(dir.file("merge.ini")), before);
    EXPECT_FALSE(QFile::exists(dir.file("merge.ini.damaged")));
}

TEST_F(MergeRoad, TheEndOfACycleSavesOnlyUnderMultichannelNamesAndAlwaysClearsTheCommentFlag)
{
    struct Case {
        const char *what;
        std::function<void()> set;
        QStringList files;  // saved by FinishMergedCycle
        bool throws = false;
    };
    // Returns a setup that turns LIBS autosave on, with averages shots averaged per save and shots
    // counted so far. The cases show a save at every shot with 0 averages, and with 2 averages a
    // save at 4 shots but none at 3.
    auto libs = [](uint32_t averages, uint32_t shots) {
        return [=] {
            MainUi().setChecked("KR4107LibsEnable1", true);
            global.LibsSettings.AutoSaveSpectra = true;
            global.LibsSettings.NrOfAverages = averages;
            global.LibsSettings.CurAverages[0] = shots;
        };
    };
    auto input1 = [] {
        global.SaveSpectrumOnDI[0] = true;
        virt::SetDigitalInput("MA", 1, 1);
    };
    auto trigger = [] {
        global.ExtTrigSaveSpectrum[0] = true;
        // Hardware triggering from the external source on channel 0.
        global.MeasConfigs[0].TriggerMode = core::TriggerHardware;
        global.MeasConfigs[0].TriggerSource = core::SourceExternal;
    };
    // Points DataDir at a subdirectory that does not exist, so the save throws EInOutError.
    auto missingDataDir = [] { global.DataDir = QDir(global.DataDir).filePath("missing/"); };
    const Case cases[] = {
        {"digital input 1", input1, {"RUN0001.ROHX"}},
        {"a failed save on digital input 1", [&] { input1(); missingDataDir(); }, {}, true},
        {"a failed save on the external trigger", [&] { trigger(); missingDataDir(); }, {}, true},
        {"single-channel names: the channels saved their own files",
         [&] {
             input1();
             global.MergeSettings.MergeInScopeMode = false;
             // Names are prepared again after the flag changes, so they become the single-channel
             // ones.
             core::PrepareExperimentFileNames();
         },
         {}},
        {"LIBS without averages: every shot", libs(0, 3), {"RUN0001.ROHX"}},
        {"LIBS, 3 of 2 averaged shots", libs(2, 3), {}},
        {"LIBS, 4 of 2 averaged shots", libs(2, 4), {"RUN0001.ROHX"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        startGroup();
        // FinishMergedCycle is then called directly, with no cycle measured.
        c.set();
        if (c.throws) {
            EXPECT_THROW(core::FinishMergedCycle(), platform::EInOutError);
        } else {
            core::FinishMergedCycle();
        }
        // Cleared in every case, a throwing save included.
        EXPECT_FALSE(global.AutoComment);
        EXPECT_EQ(dataFiles("*.ROH*"), c.files);
    }
}

TEST_F(MergeRoad, RecomputingRedrawsEveryChannelMergedOrNot)
{
    struct Case {
        const char *what;
        bool merging;
        bool darkLoad;  // else a switch to transmittance
    };
    const Case cases[] = {
        {"mode switch, merged", true, false},
        {"mode switch, not merged", false, false},
        {"dark load, merged", true, true},
        {"dark load, not merged", false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        startGroup();
        measureOneCycle();
        // Merging is set only now, after a merged cycle, so only the recomputation differs between
        // the cases.
        global.MergeSettings.MergeEnabled = c.merging;
        for (int ch = 0; ch < 2; ++ch) {
            if (c.darkLoad) {
                // Saves each channel's current scan as dark, which is loaded back below.
                files::SaveDark(static_cast<int16_t>(ch));
            } else {
                std::fill(global.DarkData[ch].begin(), global.DarkData[ch].end(), 0.0);
                // With dark 0 and reference 10000, transmittance in percent is 100 x scan / 10000
                // at each pixel.
                std::fill(global.ReferenceData[ch].begin(), global.ReferenceData[ch].end(), 10000.0);
                global.DarkSaved[ch] = true;
                global.ReferenceSaved[ch] = true;
            }
            // -1 shows any value the recomputation did not rewrite.
            std::fill(global.DisplayData[ch].begin(), global.DisplayData[ch].end(), -1.0);
        }
        refills.clear();
        double scale = 1;
        if (c.darkLoad) {
            bool found = false;
            files::LoadSavedDarkOrReference(files::KindDark, found);
            ASSERT_TRUE(found);
        } else {
            core::TransbuttonClick();
            // In the transmittance case values scale by 100 / 10000; after a dark load the
            // expected values are the raw scans, scale 1.
            scale = 100 / 10000.0;
        }
        ASSERT_EQ(refills.size(), 2u);
        EXPECT_EQ(refills[0].ch, 0);
        EXPECT_EQ(refills[1].ch, 1);
        // When merged, channel 0's last point (655.875 nm) takes channel 1's pixel 847; otherwise
        // it keeps its own scan.
        const double last = c.merging ? global.ScopeData[1][847] : global.ScopeData[0][2047];
        EXPECT_NEAR(refills[0].shown[2047], scale * last, 1e-9);
        // Channel 1's pixel 1500 is 737.5 nm, outside the overlap, so it is scaled alone in every
        // case.
        EXPECT_NEAR(refills[1].shown[1500], scale * global.ScopeData[1][1500], 1e-9);
    }
}

} // namespace mergeprocessing_test
