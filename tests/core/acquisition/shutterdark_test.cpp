/*
 * Tests the shutter dark cycle on two virtual instruments whose shutter is TTL output 3. A request
 * sets the same global flags a dark command or digital input would, and closes the shutter. Each
 * test then runs scans by hand, one channel at a time, and calls core::ShutterDarkCycle after each
 * one. The tests expect the second counted scan to become the channel's DarkData and to be written
 * as a dark reference file, with the shutter reopened. Lit scans after that must never replace the
 * saved dark.
 */
#include "core/acquisition/shutterdark.h"
#include "core/device/detection.h"
#include "device_fixture.h"
#include "files/darkreference.h"
#include "platform/kr4107/kr4107.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "scripted_dialogs.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/windowmodel.h"
#include "temp_workdir.h"

#include <QFile>
#include <algorithm>
#include <gtest/gtest.h>

namespace shutterdark_test {

using core::global;
namespace virt = platform::virt;

// Two instruments with a TTL shutter on digital output 3, detected and ready to measure.
class ShutterDark : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clear program state before declaring instruments so that flags and arrays from an
        // earlier test cannot leak in.
        reset();
        for (const QString serial : {"SH0", "SH1"}) {
            virt::InstrumentDeclaration instrument;
            instrument.serial = serial;
            instrument.name = "Shutter " + serial;
            instrument.shutterOnOutput3 = true;
            ASSERT_TRUE(virt::AddInstrument(instrument));
        }
        // Detection must follow AddInstrument. Every test indexes channels 0 and 1, so exactly two
        // channels are asserted.
        core::DetectSpectrometers(nullptr);
        ASSERT_EQ(global.NrOfChannels, 2);
        // Dark reference files written during a test land in the temporary work directory that the
        // fixture owns.
        global.DataDir = dir.path() + "/";
        for (int ch = 0; ch < 2; ++ch) {
            global.MeasConfigs[ch] = global.DeviceConfigs[ch].StandAloneMeas;
            // The shutter starts open (output high). A request drives it to 0, and after a save
            // the tests expect 1 again.
            platform::QVX_SetDigOut(global.DeviceHandles[ch], 3, 1);
        }
        core::AllocateSpectrumArrays();
    }
    void TearDown() override { reset(); }
    static void reset()
    {
        testsupport::ResetProgramState();
    }

    static QString serial(int ch) { return ch == 0 ? "SH0" : "SH1"; }
    static uint8_t shutter(int ch) { return virt::DigitalOutput(serial(ch), 3); }

    // One scan of the device, finished and read into the channel's scope data (the reading of
    // the scan-ready handler); answers its highest count.
    double measure(int ch)
    {
        const int32_t handle = global.DeviceHandles[ch];
        const core::MeasConfig &m = global.MeasConfigs[ch];
        EXPECT_EQ(platform::QVX_PrepareMeasure(handle, m), 0);
        EXPECT_EQ(platform::QVX_Measure(handle, &window, 1), 0);
        // Moves the driven clock one tick past the whole scan, so it reads as finished. For
        // example, IntegrationTime 10 with NrOfAverages 5 advances the clock by 51.
        clock.advance(static_cast<uint32_t>(m.IntegrationTime * m.NrOfAverages) + 1);
        std::vector<double> buffer(m.StopPixel - m.StartPixel + 1);
        uint32_t stamp = 0;
        EXPECT_EQ(platform::QVX_GetScopeData(handle, stamp, buffer.data(), buffer.size()), 0);
        // The device returns only StartPixel..StopPixel, so it is copied to that offset and pixels
        // outside keep their old values.
        std::copy(buffer.begin(), buffer.end(), global.ScopeData[ch].begin() + m.StartPixel);
        return *std::max_element(buffer.begin(), buffer.end());
    }
    // The dark request of the dark command (all channels) or of a digital input (one channel).
    static void requestDark(int ch, bool single)
    {
        // OR rather than assign, so an all-channel request cannot clear a single-channel request
        // that is already pending.
        global.ShutterDarkSingle[ch] = global.ShutterDarkSingle[ch] || single;
        platform::QVX_SetDigOut(global.DeviceHandles[ch], 3, 0);
        // Restarting the count at zero makes the scan that was already running when the shutter
        // closed the first one counted.
        global.ShutterScanCount[ch] = 0;
        global.DarkSavePending[ch] = true;
    }
    static bool darkFileWritten(int ch)
    {
        return QFile::exists(files::DarkReferenceFileName(ch, files::KindDark));
    }

    QObject window;
    testsupport::TempWorkDir dir;
    platform::DrivenClock clock{1000};
    testsupport::ScriptedDialogs dialogs;
};

TEST_F(ShutterDark, OneChannelSavesTheSecondScanAfterTheShutterClosed)
{
    // Runs once as a digital-input request (single) and once during intensity calibration (not
    // single). Only the calibration pass expects the refill hook to fire, exactly once.
    for (const bool intensityCalibration : {false, true}) {
        SCOPED_TRACE(intensityCalibration ? "intensity calibration" : "digital-input request");
        // Reset per pass, because the second pass would otherwise start with the first pass's
        // saved flags.
        global.DarkSaved = {};
        global.ShutterDarkSingle = {};
        global.DarkData[0].assign(core::MaxPixels, 0.0);
        global.IntCalRunning = intensityCalibration;
        int refills = 0;
        core::hooks.RefillIrrCalibrationDark = [&] { ++refills; };

        // A lit scan has finished when the request closes the shutter: it is the first counted.
        const double lit = measure(0);
        requestDark(0, !intensityCalibration);
        EXPECT_EQ(shutter(0), 0);
        core::ShutterDarkCycle(0);
        EXPECT_FALSE(global.DarkSaved[0]);
        EXPECT_EQ(global.ShutterScanCount[0], 1);

        const double dark = measure(0);
        // A dark reading well under the lit one shows the shutter was really closed during this
        // scan.
        EXPECT_LT(dark, lit / 4);
        // Copied before the cycle, so DarkData can be compared with exactly this scan.
        const std::vector<double> darkScan = global.ScopeData[0];
        core::ShutterDarkCycle(0);
        EXPECT_TRUE(global.DarkSaved[0]);
        EXPECT_FALSE(global.DarkSavePending[0]);
        EXPECT_EQ(global.ShutterScanCount[0], 0);
        EXPECT_EQ(global.DarkData[0], darkScan);
        EXPECT_TRUE(darkFileWritten(0));
        EXPECT_EQ(shutter(0), 1);
        EXPECT_EQ(refills, intensityCalibration ? 1 : 0);
        // The other channel was not asked for a dark.
        EXPECT_FALSE(global.DarkSaved[1]);
        EXPECT_EQ(shutter(1), 1);

        // Light again; nothing more is saved.
        EXPECT_GT(measure(0), lit / 2);
        core::ShutterDarkCycle(0);
        EXPECT_EQ(global.DarkData[0], darkScan);
    }
}

TEST_F(ShutterDark, AllChannelsSaveAtTheScanThatCompletesTheLastCount)
{
    requestDark(0, false);
    requestDark(1, false);
    std::array<std::vector<double>, 2> secondScan;
    // Scans arrive 0, 1, 0, 1.
    for (int round = 1; round <= 2; ++round) {
        for (int ch = 0; ch < 2; ++ch) {
            measure(ch);
            if (round == 2)
                secondScan[ch] = global.ScopeData[ch];
            core::ShutterDarkCycle(ch);
            // Neither channel saves until channel 1 completes its second scan. Channel 0 already
            // has its count but must wait for the last channel.
            const bool last = round == 2 && ch == 1;
            EXPECT_EQ(global.DarkSaved[0], last) << "round " << round << " channel " << ch;
            EXPECT_EQ(shutter(0), last ? 1 : 0);
        }
    }
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_TRUE(global.DarkSaved[ch]);
        EXPECT_FALSE(global.DarkSavePending[ch]) << "channel " << ch;
        EXPECT_EQ(global.DarkData[ch], secondScan[ch]);
        EXPECT_TRUE(darkFileWritten(ch));
        EXPECT_EQ(shutter(ch), 1);
    }
    // Channel 0's later lit scans are not taken as its dark.
    measure(0);
    core::ShutterDarkCycle(0);
    measure(0);
    core::ShutterDarkCycle(0);
    EXPECT_EQ(global.DarkData[0], secondScan[0]);
}

TEST_F(ShutterDark, AnAllChannelRequestWaitsOnlyForItsOwnChannels)
{
    struct Case {
        const char *name;
        bool channel1Requested;
        bool channel1Single;
    };
    // Channel 1 is either not requested, or requested singly. In neither case should channel 0's
    // all-channel request wait on it.
    const Case cases[] = {
        {"channel 1 not asked", false, false},
        {"channel 1 saving its own dark", true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        global.DarkSaved = {};
        global.ShutterDarkSingle = {};
        // A fill of -1 marks data nothing has written, so the check below can tell whether channel
        // 1 saved a dark.
        global.DarkData[1].assign(core::MaxPixels, -1.0);
        requestDark(0, false);
        if (c.channel1Requested)
            requestDark(1, c.channel1Single);
        for (int round = 0; round < 2; ++round)
            for (int ch = 0; ch < 2; ++ch) {
                measure(ch);
                // The cycle takes a uint8_t channel, so the loop index is narrowed explicitly.
                core::ShutterDarkCycle(static_cast<uint8_t>(ch));
            }
        EXPECT_TRUE(global.DarkSaved[0]);
        EXPECT_FALSE(global.DarkSavePending[0]);
        EXPECT_EQ(shutter(0), 1);
        // Channel 1 has the dark of its own request, or none: never one from a lit scan.
        EXPECT_EQ(global.DarkSaved[1], c.channel1Requested);
        EXPECT_EQ(global.DarkData[1] == std::vector<double>(core::MaxPixels, -1.0), !c.channel1Requested);
        EXPECT_EQ(shutter(1), 1);
    }
}

} // namespace shutterdark_test
