/*
 * Tests the integration-time search: the step run per scan (AutoConfigureIntegrationTime) and the
 * click handler that starts, refuses or aborts it (AutoconfigureIntegrationtime1Click). The
 * fixture detects three virtual instruments and gives each the same measured pixels and detector.
 * It watches the Start/Stop caption so tests can count starts and stops. Helpers put the program
 * in the state a started search leaves, write a scan with a chosen peak, and mark a measurement as
 * running. The last test drives a whole search through the scan road on one virtual instrument and
 * checks that the final peak falls inside the window for the scan count reached.
 */
#include "core/acquisition/autointtime.h"
#include "core/device/detection.h"
#include "device_fixture.h"
#include "mainwindow/window/mainmenu.h"
#include "platform/kr4107/kr4107.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "scanroad_fixture.h"
#include "scripted_dialogs.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/windowmodel.h"
#include "temp_workdir.h"

#include <algorithm>
#include <cmath>
#include <gtest/gtest.h>

namespace autointtime_test {

using core::global;
using core::MainUi;
namespace virt = platform::virt;

// Measured pixels, inclusive; scan() puts 70000 just outside both ends, so a step that read pixel
// kStart - 1 or kStop + 1 would see saturation instead of the chosen peak.
constexpr int kStart = 10;
constexpr int kStop = 109;

// Three channels on virtual instruments, the first active.
class AutoIntTime : public testsupport::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        // Detection comes first; the channel settings below are written over what it left, and the
        // asserted count guards every loop to 3.
        detect({instrument("B0"), instrument("B1"), instrument("B2")});
        ASSERT_EQ(global.NrOfChannels, 3);
        for (int ch = 0; ch < 3; ++ch) {
            core::SetFixedText(global.DeviceConfigs[ch].FriendlyName, QStringLiteral("Bench %1").arg(ch));
            // The minimum and maximum cases in the step table, 1.10 and 600000.00 ms, rest on this
            // detector's bounds.
            global.DeviceConfigs[ch].DetectorType = core::DetectorSonyILX554;   // 1.1 .. 600000 ms
            global.MeasConfigs[ch].StartPixel = kStart;
            global.MeasConfigs[ch].StopPixel = kStop;
            global.MeasConfigs[ch].IntegrationTime = 10;
            global.MeasConfigs[ch].NrOfAverages = 1;
            global.NormalProcessing[ch] = true;
        }
        global.ChannelActive = {1, 0, 0};
        global.HighResAdc = false;  // 14-bit counts
        // Allocation follows the pixel settings and must precede scan(), which indexes ScopeData
        // up to kStop + 1.
        core::AllocateSpectrumArrays();
        mainwindow::InitMainUi();
        // Every Start/Stop click turns the button's caption.
        QObject::connect(&MainUi(), &core::WindowModel::changed, &m_watch, [this](const QString &name) {
            if (name != QLatin1String("StartStopbutton"))
                return;
            const QString caption = MainUi().caption(name);
            if (caption != m_caption) {
                ++startStops;
                m_caption = caption;
            }
        });
        // Seeds the last-seen caption so the first Start/Stop the code makes counts as one.
        m_caption = MainUi().caption(QStringLiteral("StartStopbutton"));
    }
    static void reset()
    {
        testsupport::ResetProgramState();
    }

    // A search under way on the active channels, as the command leaves it.
    static void searching()
    {
        global.AutoConfigDone = false;
        // Only active channels leave normal processing; a channel whose NormalProcessing is true
        // counts as finished, as the multi-channel tests show.
        for (int ch = 0; ch < 3; ++ch)
            if (global.ChannelActive[ch] == 1)
                global.NormalProcessing[ch] = false;
        MainUi().setChecked("AutoconfigureIntegrationtime1", true);
        MainUi().setChecked("ACButton", true);
    }
    // A scan whose highest count in the measured pixels is peak; higher counts outside them.
    static void scan(int ch, double peak)
    {
        std::vector<double> &s = global.ScopeData[ch];
        std::fill(s.begin(), s.end(), 100.0);
        s[kStart - 1] = 70000;
        s[kStop + 1] = 70000;
        // Pixel 50 lies inside kStart..kStop, so it is the highest count the step may see.
        s[50] = peak;
    }

    // A measurement under way, as the Start/Stop button shows it.
    void measuring(bool on)
    {
        global.Measuring = on;
        // The caption is recorded before it is set, so the watcher sees no change and startStops
        // counts only what the code under test does.
        m_caption = on ? QStringLiteral("Stop") : QStringLiteral("Start");
        MainUi().setCaption(QStringLiteral("StartStopbutton"), m_caption);
    }

    // One caption flip per start or stop; the abort cases expect 1 only for Yes while measuring.
    int startStops = 0;
    QObject m_watch;
    QString m_caption;
};

TEST_F(AutoIntTime, SearchStepMovesTheTimeTowardsTheWindowOrFinishes)
{
    struct Case {
        const char *name;
        uint8_t detector;
        bool highRes;
        uint32_t scansBefore;
        float time;
        double peak;
        bool saturated;
        bool finished;
        float newTime;
        // Averages aim at 500 ms of scans, clamped to 2..100: the open-end case gives 10 × 4 ×
        // 14500 / 60000 ≈ 9.67 ms and 500 / 9.67 ≈ 51.7, rounded to 52.
        uint32_t averages;   // 1 = unchanged
        const char *box;     // information box, or nullptr
        const char *edit = "";  // the integration-time edit once finished
    };
    // The cases encode the window by the scan count after the step: the peak must exceed 14000 up
    // to five scans, 13000 up to ten, 12000 up to twenty, 10000 up to thirty, then 8000, and stay
    // under 15000 up to ten scans, 15500 after. Misses aim at 14500. 16-bit counts are four times
    // these figures, so 58000 fits and 60000 does not.
    const Case cases[] = {
        {"16-bit peak inside the first window", 3, true, 0, 10, 58000, false, true, 10, 1, nullptr, "10.00"},
        {"16-bit peak at the window's open end", 3, true, 0, 10, 60000, false, false, 10 * 4 * 14500 / 60000.0f, 52, nullptr},
        {"14000 in the fifth scan", 3, false, 4, 10, 14000, false, false, 10 * 14500 / 14000.0f, 48, nullptr},
        {"14000 in the sixth scan", 3, false, 5, 10, 14000, false, true, 10, 1, nullptr, "10.00"},
        {"15200 in the eleventh scan", 3, false, 10, 10, 15200, false, true, 10, 1, nullptr, "10.00"},
        {"9000 in the thirty-first scan", 3, false, 30, 10, 9000, false, true, 10, 1, nullptr, "10.00"},
        {"saturated pixels at 9 ms", 3, false, 0, 9, 12000, true, false, 3, 100, nullptr},
        {"over 16000 at 0.02 ms, type 5", 5, false, 0, 0.02f, 16383, false, false, 0.01f, 100, nullptr},
        {"no light", 3, false, 0, 10, 500, false, false, 50, 10, nullptr},
        {"no light near the maximum", 3, false, 0, 200000, 500, false, false, 600000, 2, nullptr},
        {"2.5 ms: 200 averages, held at 100", 3, false, 0, 1.25f, 7250, false, false, 2.5f, 100, nullptr},
        {"400 ms: Round(1.25) = 1, raised to 2", 3, false, 0, 200, 7250, false, false, 400, 2, nullptr},
        {"saturated at the minimum", 3, false, 0, 1.1f, 16500, false, true, 1.1f, 1,
         "Integration time for Bench 0 has been set to the minimum which is 1.10 msec", "1.10"},
        {"too weak at the maximum", 3, false, 0, 600000, 13000, false, true, 600000, 1,
         "Integration time for Bench 0 has been set to the maximum which is 600000.00 msec", "600000.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh window model per case keeps edits set by an earlier finished case from leaking
        // into the empty-text expectations.
        testsupport::ResetWindowModel();
        searching();
        global.HighResAdc = c.highRes;
        global.DeviceConfigs[0].DetectorType = c.detector;
        global.MeasConfigs[0].IntegrationTime = c.time;
        global.MeasConfigs[0].NrOfAverages = 1;
        // The step counts itself first, so scansBefore 4 means the fifth scan is judged, with the
        // 14000 bound still in force.
        global.AutoConfigScans[0] = c.scansBefore;
        global.ChannelSaturated[0] = c.saturated;
        scan(0, c.peak);
        // The information box must be registered before the step that shows it.
        if (c.box)
            dialogs.answer(c.box);

        // Panel 8 is captured before the step; it may change only to the ready text when the
        // search finishes.
        const QString scansPanel = MainUi().panelText("StatusBarMaster", 8);
        core::AutoConfigureIntegrationTime(0);

        EXPECT_EQ(global.AutoConfigScans[0], c.scansBefore + 1);
        EXPECT_EQ(global.NormalProcessing[0], c.finished);
        EXPECT_FLOAT_EQ(global.MeasConfigs[0].IntegrationTime, c.newTime);
        EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, c.averages);
        EXPECT_EQ(MainUi().panelText("StatusBarMaster", 8), c.finished ? QString("AutoConfig Ready ") : scansPanel);
        // The one active channel finished ends the search.
        EXPECT_EQ(global.AutoConfigDone, c.finished);
        EXPECT_EQ(MainUi().checked("ACButton"), !c.finished);
        EXPECT_EQ(MainUi().checked("AutoconfigureIntegrationtime1"), !c.finished);
        EXPECT_EQ(MainUi().text("EditIntTime"), c.edit);
        EXPECT_EQ(MainUi().text("editAverage"), c.finished ? QString::number(c.averages) : "");
    }
}

// With 300 counts each step multiplies the time by five, 390625 → 1953125 is clamped to 600000,
// and the next step at the maximum ends the search with the maximum box; the 20-step cap only
// stops a runaway loop.
TEST_F(AutoIntTime, WithoutLightTheTimeGrowsFivefoldUntilTheMaximum)
{
    searching();
    global.MeasConfigs[0].IntegrationTime = 1;
    std::vector<float> times;
    dialogs.answer("has been set to the maximum which is 600000.00 msec");
    for (int i = 0; i < 20 && !global.AutoConfigDone; ++i) {
        scan(0, 300);
        core::AutoConfigureIntegrationTime(0);
        times.push_back(global.MeasConfigs[0].IntegrationTime);
    }
    EXPECT_EQ(times, (std::vector<float>{5, 25, 125, 625, 3125, 15625, 78125, 390625, 600000, 600000}));
    EXPECT_TRUE(global.NormalProcessing[0]);
    EXPECT_EQ(MainUi().text("EditIntTime"), "600000.00");
}

TEST_F(AutoIntTime, TheSearchEndsWhenTheLastActiveChannelIsFinished)
{
    global.ChannelActive[2] = 1;
    searching();
    // Channel 2 lands in the window on its first scan, so its time and averages are kept and must
    // reach the edits as 20.00 and 7.
    global.MeasConfigs[2].IntegrationTime = 20;
    global.MeasConfigs[2].NrOfAverages = 7;

    scan(0, 14500);
    core::AutoConfigureIntegrationTime(0);
    EXPECT_TRUE(global.NormalProcessing[0]);
    EXPECT_FALSE(global.AutoConfigDone);
    EXPECT_TRUE(MainUi().checked("ACButton"));
    // The edits stay empty while any active channel still searches.
    EXPECT_EQ(MainUi().text("EditIntTime"), "");

    scan(2, 14600);
    core::AutoConfigureIntegrationTime(2);
    EXPECT_TRUE(global.AutoConfigDone);
    EXPECT_FALSE(MainUi().checked("ACButton"));
    EXPECT_FALSE(MainUi().checked("AutoconfigureIntegrationtime1"));
    EXPECT_EQ(MainUi().text("EditIntTime"), "20.00");
    EXPECT_EQ(MainUi().text("editAverage"), "7");

    // Idle: further steps change nothing.
    core::AutoConfigureIntegrationTime(2);
    // The idle step did not count a scan.
    EXPECT_EQ(global.AutoConfigScans[2], 1u);
}

// Channel 0 already processes normally, so channel 2 alone decides the end; the form prefix picks
// which form's widgets the result goes to, besides the main edits.
TEST_F(AutoIntTime, IrradianceSearchesEndWithTheirOneChannel)
{
    struct Case {
        const char *name;
        bool intensityCalibration;
        const char *form;
    };
    const Case cases[] = {
        {"intensity calibration", true, "irrSettingsForm."},
        {"irradiance chart", false, "irrchartF."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::ResetWindowModel();
        global.ChannelActive[2] = 1;
        global.IntCalRunning = c.intensityCalibration;
        global.IrrChartVisible = !c.intensityCalibration;
        // The irradiance application searches for channel 2 alone; channel 0 is idle.
        global.NormalProcessing[0] = true;
        global.NormalProcessing[2] = false;
        global.AutoConfigDone = false;
        global.AutoConfigScans[2] = 0;
        global.MeasConfigs[2].IntegrationTime = 10;
        MainUi().setChecked(QString(c.form) + "btnACcal", true);

        scan(2, 7250);
        core::AutoConfigureIntegrationTime(2);
        EXPECT_FALSE(global.AutoConfigDone);
        // 7250 at 10 ms aims at 14500, so the time doubles to 20 ms, and 500 / 20 gives the 25
        // averages seen once it finishes.
        EXPECT_FLOAT_EQ(global.MeasConfigs[2].IntegrationTime, 20);

        scan(2, 14500);
        core::AutoConfigureIntegrationTime(2);
        EXPECT_TRUE(global.AutoConfigDone);
        EXPECT_TRUE(global.NormalProcessing[2]);
        EXPECT_EQ(MainUi().text(QString(c.form) + "edtInttime"), "20.00");
        EXPECT_EQ(MainUi().text(QString(c.form) + "edtAverage"), "25");
        EXPECT_FALSE(MainUi().checked(QString(c.form) + "btnACcal"));
        EXPECT_EQ(MainUi().text("EditIntTime"), "20.00");
        EXPECT_EQ(MainUi().text("editAverage"), "25");
    }
}

TEST_F(AutoIntTime, WrongPreconditionsLeaveTheSearchIdle)
{
    struct Case {
        const char *name;
        int strobeChannel;   // -1: none
        uint8_t mode;
        const char *report;
    };
    const Case cases[] = {
        {"strobe flashes on an active channel", 1, core::ModeScope,
         "Cannot use AutoConfigure Integrationtime when Strobe Control (menu option Setup - Strobe "
         "(Pellucor-XE) Control) is enabled\nThis option changes the integration time. When using a flash lamp "
         "like the Pellucor-XE, the intensity does not change by changing the integration time. The Intensity "
         "can be changed manually by changing the NrOfFlashes per scan \nGo to the menu option Setup - Strobe "
         "(Pellucor-XE) Control and change the NrOfFlashes or if you are not using a flash light, set "
         "NrOfFlashes to zero to use AutoConfigure Integrationtime"},
        {"absorbance mode", -1, core::ModeAbsorbance,
         "Auto Configure option is only available in Scope Mode\nThis option changes the integration time. The "
         "dark and reference data need to be saved again after the integration time has been changed.\nSwitch "
         "to Scope mode before using Auto Configure. After this, a new dark and reference spectrum need to be "
         "saved"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        global.ChannelActive[1] = 1;
        // Channel 2 stays inactive, so its flashes must not trigger the strobe refusal in either
        // case.
        global.MeasConfigs[2].StrobeControl = 5;   // an inactive channel's flashes do not matter
        global.MeasConfigs[1].StrobeControl = c.strobeChannel == 1 ? 3 : 0;
        global.MeasMode = c.mode;
        // All channels start outside normal processing, so the checks below show the refusal
        // restores only the active channels 0 and 1.
        global.NormalProcessing = {};
        MainUi().setChecked("ACButton", true);   // just pressed
        // Cleared so shown() lists this case's report alone.
        dialogs.clear();
        dialogs.answer(c.report);

        core::AutoconfigureIntegrationtime1Click(false);

        EXPECT_EQ(dialogs.shown(), QStringList{c.report});
        EXPECT_FALSE(MainUi().checked("ACButton"));
        EXPECT_FALSE(MainUi().checked("AutoconfigureIntegrationtime1"));
        EXPECT_TRUE(global.AutoConfigDone);
        EXPECT_TRUE(global.NormalProcessing[0]);
        EXPECT_TRUE(global.NormalProcessing[1]);
        EXPECT_FALSE(global.NormalProcessing[2]);
        EXPECT_EQ(startStops, 0);
    }
}

TEST_F(AutoIntTime, StartingUnchecksSubtractDarkAndToAllAndStartsMeasuring)
{
    global.ChannelActive[2] = 1;
    global.ScanCounter = {5, 5, 5};
    global.AutoConfigScans = {9, 9, 9};
    MainUi().setChecked("SubtractSavedDark1", true);
    MainUi().setChecked("chkAll", true);
    MainUi().setVisible("btnDCP", false);
    QList<bool> ignoringWhileUnchecked;
    QObject watch;   // ends the connection with the test
    // Records IgnoreToAllClick at the moment chkAll changes, proving the flag is raised around the
    // change and dropped afterwards.
    QObject::connect(&MainUi(), &core::WindowModel::changed, &watch, [&](const QString &name) {
        if (name == "chkAll")
            ignoringWhileUnchecked << global.IgnoreToAllClick;
    });
    // Starting with Subtract Saved Dark on shows this box before the search begins.
    dialogs.answer("Subtract Saved Dark has been disabled\rAfter Autoconfigure integration time is ready,\r"
                   "a new dark spectrum needs to be saved");

    core::AutoconfigureIntegrationtime1Click(true);

    EXPECT_FALSE(MainUi().checked("SubtractSavedDark1"));
    EXPECT_TRUE(MainUi().checked("AutoconfigureIntegrationtime1"));
    EXPECT_TRUE(MainUi().checked("ACButton"));
    EXPECT_FALSE(global.AutoConfigDone);
    EXPECT_FALSE(MainUi().checked("chkAll"));
    EXPECT_EQ(ignoringWhileUnchecked, QList<bool>{true});
    EXPECT_FALSE(global.IgnoreToAllClick);
    for (const char *edit : {"EditIntTime", "editAverage"}) {
        EXPECT_FALSE(MainUi().enabled(edit));
        EXPECT_EQ(MainUi().element(edit).color, QColor(0xC0, 0xC0, 0xC0));
    }
    EXPECT_TRUE(MainUi().visible("btnDCP"));
    // Only active channels restart their scan and search counters; channel 1 keeps 5.
    for (int ch : {0, 2}) {
        EXPECT_FALSE(global.NormalProcessing[ch]);
        EXPECT_EQ(global.ScanCounter[ch], 0);
        EXPECT_EQ(global.AutoConfigScans[ch], 0u);
    }
    EXPECT_EQ(global.ScanCounter[1], 5);   // inactive
    EXPECT_EQ(startStops, 1);
    EXPECT_TRUE(global.Measuring);

    // Pressing the tool button while measuring: no second start; one channel shows no "...".
    global.ChannelActive[2] = 0;
    MainUi().setChecked("AutoconfigureIntegrationtime1", false);
    MainUi().setVisible("btnDCP", false);
    // Pressing while already measuring checks the menu item again but must not start a second
    // measurement.
    core::AutoconfigureIntegrationtime1Click(false);
    EXPECT_TRUE(MainUi().checked("AutoconfigureIntegrationtime1"));
    EXPECT_FALSE(MainUi().visible("btnDCP"));
    EXPECT_EQ(startStops, 1);
}

TEST_F(AutoIntTime, AbortAsksFirst)
{
    struct Case {
        const char *name;
        bool fromMenuItem;
        int answer;
        bool measuring;
    };
    const Case cases[] = {
        {"No from the tool button", false, platform::mrNo, true},
        {"No from the menu item", true, platform::mrNo, true},
        {"Yes while measuring", true, platform::mrYes, true},
        {"Yes after the measurement stopped", false, platform::mrYes, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startStops = 0;
        searching();
        measuring(c.measuring);
        global.AutoConfigScans[0] = 12;
        if (!c.fromMenuItem)
            MainUi().setChecked("ACButton", false);   // just released
        dialogs.clear();
        dialogs.answer("Abort Autoconfigure Integrationtime Routine? ", c.answer);
        const bool yes = c.answer == platform::mrYes;
        // Only Yes leads to the hint to restart measuring.
        if (yes)
            dialogs.answer("Click start button to start measuring");

        core::AutoconfigureIntegrationtime1Click(c.fromMenuItem);

        EXPECT_EQ(global.AutoConfigDone, yes);
        EXPECT_EQ(global.NormalProcessing[0], yes);
        EXPECT_EQ(MainUi().checked("ACButton"), !yes);
        EXPECT_EQ(MainUi().checked("AutoconfigureIntegrationtime1"), !yes);
        // Going on restarts the scan count of the search; an abort stops a running measurement.
        EXPECT_EQ(global.AutoConfigScans[0], yes ? 12u : 0u);
        EXPECT_EQ(startStops, yes && c.measuring ? 1 : 0);
        EXPECT_FALSE(global.Measuring && yes);
    }
}

using AutoIntTimeOnInstrument = scanroad::ScanRoadTest;

TEST_F(AutoIntTimeOnInstrument, FindsATimeForAVirtualInstrument)
{
    virt::InstrumentDeclaration declared = instrument("AC1");
    declared.name = "Auto Bench";
    ASSERT_TRUE(virt::AddInstrument(declared));
    startUp();
    ASSERT_EQ(global.NrOfChannels, 1);
    core::MeasConfig &m = global.MeasConfigs[0];
    // A short start time, so the search has to lengthen it over several scans.
    m.IntegrationTime = 1.5f;

    core::AutoconfigureIntegrationtime1Click(true);
    ASSERT_TRUE(global.Measuring);
    ASSERT_EQ(caption(), "Stop");
    // The scan road runs the search step with every scan until the window is met.
    for (int ms = 0; ms < 60000 && !global.AutoConfigDone; ++ms)
        pass(1);
    const auto scans = static_cast<int>(global.AutoConfigScans[0]);
    const auto first = global.ScopeData[0].begin() + m.StartPixel;
    // Peak over the measured pixels only, StopPixel inclusive, matching what the search step
    // judges.
    const double peak = *std::max_element(first, global.ScopeData[0].begin() + m.StopPixel + 1);
    EXPECT_TRUE(global.AutoConfigDone);
    EXPECT_GT(scans, 2);
    // Inside the window of the last scan's count (the detection switched the 16-bit ADC on).
    ASSERT_TRUE(global.HighResAdc);
    // The lower bound of the window for the final scan count, in 14-bit terms; the checks multiply
    // by four for the 16-bit ADC.
    const double low = scans > 30 ? 8000 : scans > 20 ? 10000 : scans > 10 ? 12000 : scans > 5 ? 13000 : 14000;
    EXPECT_GT(peak, 4 * low);
    EXPECT_LT(peak, 4 * (scans > 10 ? 15500 : 15000));
    EXPECT_EQ(MainUi().text("EditIntTime"), QString::number(m.IntegrationTime, 'f', 2));
    // 500 ms of averaging, rounded half to even (the default rounding mode), 2 .. 100 scans.
    EXPECT_EQ(m.NrOfAverages, std::clamp(std::nearbyint(500.0 / m.IntegrationTime), 2.0, 100.0));
}

} // namespace autointtime_test
