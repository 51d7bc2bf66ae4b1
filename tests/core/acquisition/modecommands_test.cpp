/*
 * Tests the commands that switch the measuring mode among scope, absorbance, transmittance (or its
 * reflectance view) and irradiance. The fixture replaces the window hooks with recorders for axis
 * settings, saved-graph clears, peak-tracer shows and calibration take-overs. startTwo gives two
 * channels a scan, dark, reference and calibration whose results are known in every mode. Each
 * test runs a handler and compares the recorded hooks, global state, window model and dialogs
 * against those results. ToolBar mimics Qt's grouped check buttons so refused switches can be seen
 * to restore the pressed button.
 */
#include "commands_fixture.h"
#include "core/acquisition/modecommands.h"

#include <map>
#include <tuple>

namespace modecommands_test {

using core::global;
using core::MainUi;
using commandstest::CommandsTest;
namespace virt = platform::virt;

using Axis = std::tuple<double, double, QString>;
// The five mode buttons of the tool bar; buttonDown reports them in this order, ToolBar in its
// map's sorted order.
const QStringList kModeButtons{"Scopebutton", "Absbutton", "Transbutton", "btnReflec", "Irrbutton"};

class ModeCommands : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        // Table tests call SetUp again on the same fixture object, so the recorders are installed
        // and zeroed here rather than only at construction.
        installHooks();
    }
    void installHooks()
    {
        axes.clear();
        savedGraphsCleared = peakTracerShown = recomputed = 0;
        calibrationsFromDevice.clear();
        // Each axis setting is kept as (min, max, title) so a test can compare it with the
        // YAxisMin and YAxisMax entries of the new mode.
        core::hooks.SetLeftAxis = [this](double min, double max, const QString &title) {
            axes.emplace_back(min, max, title);
        };
        core::hooks.ClearSavedGraphs = [this] { ++savedGraphsCleared; };
        core::hooks.ShowPeakTracer = [this] { ++peakTracerShown; };
        core::hooks.IrrCalLoadedFromEEprom = [this](int ch) { calibrationsFromDevice.push_back(ch); };
    }

    // Two channels with the same scan: 1000 counts above a dark of 100, a reference of 10000
    // above dark, and an intensity calibration of 2 counts per unit at the scans' time.
    void startTwo(bool darkAndReference = true)
    {
        startUp({instrument("MA"), instrument("MB")});
        // Every recomputation processes channel 0 again.
        core::hooks.ChannelScanProcessing = [this](uint8_t ch) { recomputed += ch == 0; };
        // Irradiance expects the 14-bit scale; with HighResAdc set the same counts give a quarter
        // (500 becomes 125).
        global.HighResAdc = false;
        // Indexed by mode number 0 to 3: scope, absorbance, transmittance, irradiance.
        global.YAxisMin = {0.0f, -0.1f, -5.0f, 1.0f};
        global.YAxisMax = {16000.0f, 2.0f, 110.0f, 50.0f};
        for (int ch = 0; ch < 2; ++ch) {
            // With dark 100 and reference 10100 this gives, at every pixel: scope 1100; absorbance
            // log10(10000/1000) = 1 by the formula's constant (0.999999998); transmittance
            // 1000/10000 = 10 %; irradiance 1000/2 = 500.
            std::fill(global.ScopeData[ch].begin(), global.ScopeData[ch].end(), 1100.0);
            global.ScanConfigs[ch] = global.MeasConfigs[ch];  // the rows hold a scan
            global.ScanConfigKnown[ch] = true;
            std::fill(global.DarkData[ch].begin(), global.DarkData[ch].end(), 100.0);
            std::fill(global.ReferenceData[ch].begin(), global.ReferenceData[ch].end(), 10100.0);
            std::fill(global.IntensityCalibration[ch].begin(), global.IntensityCalibration[ch].end(), 2.0f);
            // Matching the calibration's time to the scan's keeps the irradiance time ratio at 1.
            global.IntCalIntegrationTime[ch] = global.MeasConfigs[ch].IntegrationTime;
            global.IntensityCalibrated[ch] = true;
            // Passing false leaves every channel without dark and reference, which the refusal
            // tests need.
            global.DarkSaved[ch] = darkAndReference;
            global.ReferenceSaved[ch] = darkAndReference;
        }
    }

    // Returns the checked buttons joined by commas, or an empty string when none is checked; tests
    // expect exactly one name.
    static QString buttonDown()
    {
        QStringList down;
        for (const QString &b : kModeButtons)
            if (MainUi().checked(b))
                down << b;
        return down.join(',');
    }

    std::vector<Axis> axes;
    int savedGraphsCleared = 0;
    int peakTracerShown = 0;
    int recomputed = 0;
    // Channel numbers passed to IrrCalLoadedFromEEprom, in call order.
    std::vector<int> calibrationsFromDevice;
};

// The tool bar as Qt runs grouped check buttons: a click puts the clicked button down before
// its handler runs; afterwards the buttons follow what the model announces.
class ToolBar {
public:
    // Snapshots the check states first so down() is right before any click.
    ToolBar()
    {
        for (const QString &b : kModeButtons)
            m_down[b] = MainUi().checked(b);
        // m_context is the receiver, so the connection ends with this ToolBar; only the five mode
        // buttons are tracked.
        QObject::connect(&MainUi(), &core::WindowModel::changed, &m_context, [this](const QString &name) {
            if (m_down.count(name))
                m_down[name] = MainUi().checked(name);
        });
    }
    // Puts the clicked button down and all others up before the handler, as an exclusive group
    // does; a handler that refuses must re-announce the previous button through the model for
    // down() to show it again.
    void click(const QString &button, void (*handler)())
    {
        for (auto &[name, down] : m_down)
            down = name == button;
        handler();
    }
    QString down() const
    {
        QStringList d;
        for (const auto &[name, isDown] : m_down)
            if (isDown)
                d << name;
        return d.join(',');
    }

private:
    QObject m_context;
    std::map<QString, bool> m_down;
};

TEST_F(ModeCommands, EachSwitchComputesTheChannelsSetsTheAxisAndPressesItsButton)
{
    struct Case {
        void (*handler)();
        bool reflectanceView;
        uint8_t mode;
        QString button, title, extension;
        double value;  // at any pixel of either channel
        int savedGraphsCleared;
    };
    // Each mode is reached once from the tool bar and once from the menu; the menu's transmittance
    // entry shows reflectance when the view is on. Only scope mode leaves the saved graphs
    // uncleared.
    const Case cases[] = {
        {core::ScopebuttonClick, false, 0, "Scopebutton", "Counts", ".ROH", 1100.0, 0},
        {core::AbsbuttonClick, false, 1, "Absbutton", "Absorbance [A.U]", ".ABS", 0.999999998, 1},
        {core::TransbuttonClick, false, 2, "Transbutton", "Transmittance [%]", ".TRM", 10.0, 1},
        {core::btnReflecClick, true, 2, "btnReflec", "Reflectance [%]", ".TRM", 10.0, 1},
        {core::IrrbuttonClick, false, 3, "Irrbutton", "Intensity [µW/cm²/nm]", ".IRR", 500.0, 1},
        {core::ScopeMode1Click, false, 0, "Scopebutton", "Counts", ".ROH", 1100.0, 0},
        {core::AbsorbanceMode1Click, false, 1, "Absbutton", "Absorbance [A.U]", ".ABS", 0.999999998, 1},
        {core::TransmittanceMode1Click, false, 2, "Transbutton", "Transmittance [%]", ".TRM", 10.0, 1},
        {core::TransmittanceMode1Click, true, 2, "btnReflec", "Reflectance [%]", ".TRM", 10.0, 1},
        {core::IrradianceMode1Click, false, 3, "Irrbutton", "Intensity [µW/cm²/nm]", ".IRR", 500.0, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.title.toStdString() + (c.reflectanceView ? " (reflectance view)" : ""));
        startTwo();
        if (c.reflectanceView)
            core::DisplayReflectanceMode1Click();
        // Starting from another mode makes each switch a real change: scope starts in absorbance,
        // the others in scope.
        global.MeasMode = c.mode == 0 ? 1 : 0;
        // Set so the case shows whether the switch hides the saved graphs.
        global.SavedGraphDisplayed = true;

        c.handler();
        EXPECT_EQ(global.MeasMode, c.mode);
        // Pixel 100 of channel 0 and the last pixel of channel 1 show that both channels were
        // computed.
        EXPECT_NEAR(global.DisplayData[0][100], c.value, 1e-9);
        EXPECT_NEAR(global.DisplayData[1][2047], c.value, 1e-9);
        ASSERT_EQ(axes.size(), 1u);
        EXPECT_EQ(axes[0], Axis(global.YAxisMin[c.mode], global.YAxisMax[c.mode], c.title));
        EXPECT_EQ(buttonDown(), c.button);
        EXPECT_EQ(savedGraphsCleared, c.savedGraphsCleared);
        EXPECT_EQ(global.SavedGraphDisplayed, c.mode == 0) << "scope mode keeps the saved graphs";
        EXPECT_EQ(peakTracerShown, 0);
        // Exactly one recomputation per switch, counted by channel 0.
        EXPECT_EQ(recomputed, 1);
        EXPECT_TRUE(MainUi().panelText("StatusBarMaster", 1).endsWith(c.extension))
            << "the window configuration ran in the new mode";
        EXPECT_EQ(dialogs.shown(), QStringList{});
        // Resets the fixture between cases so hooks, counters and globals start fresh; gtest still
        // runs TearDown once after the test body.
        TearDown();
        SetUp();
    }
}

// With thin-layer measurement on, absorbance hides but does not clear the saved graphs, irradiance
// clears them, and the checked peak tracer is shown on each of the three switches.
TEST_F(ModeCommands, ThinLayerKeepsSavedGraphsExceptForIrradianceAndThePeakTracerFollows)
{
    startTwo();
    MainUi().setChecked("Thinlayermeasurement1", true);
    MainUi().setChecked("PeakTracer1", true);
    global.SavedGraphDisplayed = true;
    core::AbsbuttonClick();
    EXPECT_EQ(savedGraphsCleared, 0);
    EXPECT_FALSE(global.SavedGraphDisplayed);
    core::IrrbuttonClick();
    EXPECT_EQ(savedGraphsCleared, 1);
    core::ScopebuttonClick();
    EXPECT_EQ(peakTracerShown, 3);
}

TEST_F(ModeCommands, RefusedSwitchLeavesModeChartAndToolBarAsTheyWere)
{
    struct Case {
        void (*handler)();
        bool reflectanceView;
        QString button, report;
    };
    const Case cases[] = {
        {core::AbsbuttonClick, false, "Absbutton", "Not possible to switch to absorbance mode"},
        {core::TransbuttonClick, false, "Transbutton", "Not possible to switch to transmittance mode"},
        {core::btnReflecClick, true, "btnReflec", "Not possible to switch to reflectance mode"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.report.toStdString());
        startTwo(false);
        if (c.reflectanceView)
            core::DisplayReflectanceMode1Click();
        // Channel 0 gets a dark so the switch to irradiance below goes through, leaving a mode for
        // the refused switch to keep.
        global.DarkSaved[0] = true;  // no reference anywhere, no dark for channel 1
        core::IrrbuttonClick();
        // Built after the irradiance switch so its snapshot has Irrbutton down.
        ToolBar toolBar;
        // Only axis settings from the refused click remain to be checked.
        axes.clear();
        const double before = global.DisplayData[0][100];

        dialogs.answer(c.report);
        toolBar.click(c.button, c.handler);
        EXPECT_EQ(dialogs.shown().last(),
                  c.report + "\nReference and dark data has not been saved or loaded for all currently active channels"
                             "\nSave or load reference and dark data first for all currently active channels");
        EXPECT_EQ(global.MeasMode, core::ModeIrradiance);
        EXPECT_EQ(global.DisplayData[0][100], before);
        EXPECT_TRUE(axes.empty()) << "the chart stays as it was";
        EXPECT_EQ(buttonDown(), "Irrbutton");
        // The click put the target button down; only the model's announcement can bring Irrbutton
        // back.
        EXPECT_EQ(toolBar.down(), "Irrbutton") << "the tool bar shows the mode in force";
        TearDown();
        SetUp();
    }
}

// Channel 1 is inactive and lacks a reference at the absorbance switch; once active again, the
// transmittance switch is refused on its account and absorbance stays in force.
TEST_F(ModeCommands, NewlyActivatedChannelWithoutReferenceKeepsAbsorbance)
{
    startTwo();
    global.ChannelActive[1] = 0;
    global.ReferenceSaved[1] = false;
    core::AbsbuttonClick();
    global.ChannelActive[1] = 1;
    ToolBar toolBar;
    dialogs.answer("Not possible to switch to transmittance mode");
    toolBar.click("Transbutton", core::TransbuttonClick);
    EXPECT_EQ(global.MeasMode, core::ModeAbsorbance);
    EXPECT_EQ(toolBar.down(), "Absbutton");
}

// With saved graphs displayed the switches need no dark or reference, and the cleared calibration
// flags raise no warning and read no device calibration.
TEST_F(ModeCommands, SavedGraphsNeedNoDarkOrReferenceAndTakeNoCalibration)
{
    startTwo(false);
    global.IntensityCalibrated = {};
    global.SavedGraphDisplayed = true;
    core::AbsbuttonClick();
    EXPECT_EQ(global.MeasMode, core::ModeAbsorbance);
    global.SavedGraphDisplayed = true;
    core::IrrbuttonClick();
    EXPECT_EQ(global.MeasMode, core::ModeIrradiance);
    EXPECT_EQ(dialogs.shown(), QStringList{}) << "neither a refusal nor a calibration warning";
    EXPECT_TRUE(calibrationsFromDevice.empty());
}

// Three devices: IA whose calibration time is at the limit, and IB and IC with a usable
// calibration; only IC gets a dark.
TEST_F(ModeCommands, IrradianceTakesTheDeviceCalibrationOverOnce)
{
    auto none = instrument("IA");
    auto calibrated = instrument("IB");
    ASSERT_TRUE(virt::AddInstrument(none));
    ASSERT_TRUE(virt::AddInstrument(calibrated));
    ASSERT_TRUE(virt::AddInstrument(instrument("IC")));
    core::DeviceConfig &a = *virt::Eeprom("IA");
    a.IrrCalIntTime = 0.001f;  // at the limit: no calibration
    a.CalFiberDiameter = 600;
    for (const char *serial : {"IB", "IC"}) {  // IC gets a dark saved below
        core::DeviceConfig &c = *virt::Eeprom(serial);
        c.IrrCalIntTime = 0.0011f;
        c.CalFiberDiameter = 2;
        c.IrrCalSmoothPixels = 3;
        // Factor 1 + 0.5·p, so pixel 0 holds 1 and pixel 2047 holds 1024.5.
        for (int p = 0; p < 4096; ++p)
            c.IrrCalFactors[p] = 1.0f + 0.5f * static_cast<float>(p);
    }
    startAdded();
    ASSERT_EQ(global.NrOfChannels, 3);
    global.DarkSaved[2] = true;
    // Every recomputation processes channel 0 again.
    core::hooks.ChannelScanProcessing = [this](uint8_t ch) { recomputed += ch == 0; };
    // Channel 0 keeps its own smoothing; channels taking a calibration get its smoothing (3).
    global.SmoothingPixels[0] = 5;
    // A non-zero value shows that the uncalibrated channel is set to zero.
    global.DisplayData[0][100] = 77.0;

    const QString warning = "No Intensity Calibration performed or loaded for spectrometerchannel 0. "
                            "Data will be set to zero for this channel";
    const QString noDark =
        "Dark data has not been saved for Bench IB. Block the light input, then Save Dark by clicking the black button";
    // The dialogs come in this order: the missing-calibration warning for channel 0, then the dark
    // note for IB.
    dialogs.answer(warning).answer(noDark);
    core::IrrbuttonClick();
    EXPECT_EQ(dialogs.shown(), (QStringList{warning, noDark}));
    EXPECT_EQ(global.MeasMode, core::ModeIrradiance);
    EXPECT_EQ(global.IntensityCalibrated, (core::PerChannel<bool>{false, true, true}));
    EXPECT_EQ(global.DisplayData[0][100], 0.0) << "a channel without calibration shows zero";
    EXPECT_EQ(global.IntCalIntegrationTime[1], 0.0011f);
    EXPECT_EQ(global.FiberDiameter[1], 2);
    EXPECT_EQ(global.IntensityCalibration[1][0], 1.0f);
    EXPECT_EQ(global.IntensityCalibration[1][2047], 1024.5f);
    EXPECT_EQ(global.IrrCalSmoothingPixels[1], 3);
    EXPECT_EQ(global.SmoothingPixels[1], 3);
    EXPECT_EQ(MainUi().panelText("StatusBarSlave1", 3), "Smoothing: 3");
    EXPECT_EQ(MainUi().panelText("StatusBarMaster", 3), "Smoothing: 5");
    EXPECT_EQ(MainUi().panelText("StatusBarSlave7", 3), "Smoothing: 0") << "all eight bars";
    EXPECT_EQ(calibrationsFromDevice, (std::vector<int>{1, 2}));

    // Changing the device's copy shows whether the second irradiance switch reads it again.
    global.DeviceConfigs[1].IrrCalFactors[0] = 99.0f;
    core::ScopebuttonClick();
    dialogs.clear();
    dialogs.answer(warning);
    core::IrrbuttonClick();
    EXPECT_EQ(dialogs.shown(), QStringList{warning}) << "the dark note comes with the first take-over only";
    EXPECT_EQ(global.IntensityCalibration[1][0], 1.0f) << "the device is not read again";
    EXPECT_EQ(calibrationsFromDevice, (std::vector<int>{1, 2}));
}

// Outside transmittance mode the reflectance view only swaps the visible button and the menu
// caption; inside it, it retitles the axis and presses the other button without changing values or
// mode.
TEST_F(ModeCommands, ReflectanceViewRetitlesTheTransmittanceModeAtOnce)
{
    startTwo();
    core::ScopebuttonClick();
    axes.clear();
    core::DisplayReflectanceMode1Click();
    EXPECT_TRUE(axes.empty()) << "outside transmittance mode the view switches no mode";
    EXPECT_TRUE(MainUi().visible("btnReflec"));
    EXPECT_FALSE(MainUi().visible("Transbutton"));
    EXPECT_EQ(MainUi().caption("TransmittanceMode1"), "&Reflectance Mode");
    core::DisplayReflectanceMode1Click();
    EXPECT_EQ(MainUi().caption("TransmittanceMode1"), "&Transmittance Mode");

    core::TransbuttonClick();
    const double value = global.DisplayData[0][100];
    core::DisplayReflectanceMode1Click();
    EXPECT_TRUE(MainUi().checked("DisplayReflectanceMode1"));
    EXPECT_EQ(std::get<2>(axes.back()), "Reflectance [%]");
    EXPECT_EQ(buttonDown(), "btnReflec");
    core::DisplayReflectanceMode1Click();
    EXPECT_EQ(std::get<2>(axes.back()), "Transmittance [%]");
    EXPECT_EQ(buttonDown(), "Transbutton");
    EXPECT_EQ(global.DisplayData[0][100], value);
    EXPECT_EQ(global.MeasMode, core::ModeTransmittance);
}

} // namespace modecommands_test
