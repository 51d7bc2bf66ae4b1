#include "core/acquisition/corrections.h"
#include "core/acquisition/startstop.h"
#include "modes/TFOSChartF.h"
#include "modes/TFOSSettingsF.h"
#include "modes/fosscan.h"
#include "modes/fosswitch.h"
#include "modes/modesapplication.h"
#include "platform/chart/chart.h"
#include "platform/radiogroup.h"
#include "scanroad_fixture.h"
#include "state/kit/formatsettings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <cstring>
#include <memory>

namespace fos_test {

using core::global;
using core::hooks;
using core::MainUi;

namespace virt = platform::virt;

// Little-endian doubles, as a file of numbers holds them.
QByteArray doubles(std::initializer_list<double> values)
{
    QByteArray bytes;
    for (const double v : values) {
        char raw[8];
        std::memcpy(raw, &v, 8);
        bytes.append(raw, 8);
    }
    return bytes;
}

// Rows compared line by line, readably.
void expectRows(const QStringList &rows, const QStringList &expected)
{
    EXPECT_EQ(rows.join('\n').toStdString(), expected.join('\n').toStdString());
}

// Date and time follow the test's clock: 1 March 2024, 10:00 plus the clock's milliseconds.
QDateTime drivenNow()
{
    return QDateTime(QDate(2024, 3, 1), QTime(10, 0)).addMSecs(platform::GetTickCount());
}

TEST(FosScans, AboutSixHundredMillisecondsOfScansAndAtLeastTheLeast)
{
    struct Case {
        double averages, time;
        int least;
        int16_t scans;
    };
    const Case cases[] = {
        {1, 100, 3, 6}, {1, 100, 5, 6}, {1, 300, 3, 3}, {1, 300, 5, 5},
        {2, 500, 3, 3},                 // round(0.6) = 1
        {1, 48, 3, 12},                 // 12.5 to the even neighbour
        {1, 0.01, 3, 32767}, {0, 100, 5, 32767},  // held in 16 bits
    };
    for (const Case &c : cases)
        EXPECT_EQ(modes::FosScansFor(c.averages, c.time, c.least), c.scans) << c.averages << " x " << c.time;
}

// --- the switch's data on channel 0 set up by hand -------------------------------------------

class FosData : public testsupport::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        global.NrOfChannels = 1;
        core::AllocateSpectrumArrays();
        global.ChannelActive[0] = 1;
        global.DeviceConfigs[0].NrPixels = 4;
        global.DisplayStartPixel[0] = 1;
        global.DisplayStopPixel[0] = 2;
        global.DataDir = dir.path() + '/';
    }
    static void row(core::ChannelSpectra<double> &rows, std::initializer_list<double> values)
    {
        std::copy(values.begin(), values.end(), rows[0].begin());
    }
    modes::TFOSSettingsF settings;
    modes::TFOSChartF chart;
};

TEST_F(FosData, SampleScansAreCorrectedByTheChangeOfTheReferenceSide)
{
    // Pixel 1: signal 200 above the dark, the reference side now gives half of its saved
    // counts above the FOS dark: 100 + 200 x 200 / 100 = 500. Pixel 2 lies too close to the
    // FOS dark on the reference side; pixels 0 and 3 are not on display.
    auto setUp = [this] {
        row(global.DarkData, {100, 100, 100, 100});
        row(global.FosDarkData, {50, 50, 50, 50});
        row(global.FosReferenceData, {250, 250, 250, 250});
        row(global.FosSwitchReference, {150, 150, 50.0005, 150});
        row(global.ScopeData, {300, 300, 300, 300});
        row(global.FosSampleData, {-1, -1, -1, -1});
        global.DarkSaved[0] = global.FosDarkSaved = global.FosReferenceSaved = global.FosSwitchPending = true;
        settings.chkRefIsRef->setChecked(false);
    };
    setUp();
    modes::ApplyFosDriftCorrection();
    EXPECT_EQ(global.ScopeData[0][1], 500);
    EXPECT_EQ(global.FosSampleData[0][1], 300);
    for (const int p : {0, 2, 3}) {
        EXPECT_EQ(global.ScopeData[0][p], 300) << p;
        EXPECT_EQ(global.FosSampleData[0][p], -1) << p;
    }
    setUp();
    row(global.ScopeData, {300, 100.0005, 300, 300});
    row(global.FosReferenceData, {250, 250, 250, 250});
    modes::ApplyFosDriftCorrection();
    EXPECT_EQ(global.ScopeData[0][1], 100.0005) << "no signal above the dark";

    struct Case {
        const char *what;
        std::function<void()> unset;
    };
    const Case cases[] = {
        {"no dark", [] { global.DarkSaved[0] = false; }},
        {"no FOS dark", [] { global.FosDarkSaved = false; }},
        {"no FOS reference", [] { global.FosReferenceSaved = false; }},
        {"no switch pending", [] { global.FosSwitchPending = false; }},
        {"the FOS reference is the sample reference", [this] { settings.chkRefIsRef->setChecked(true); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        setUp();
        c.unset();
        modes::ApplyFosDriftCorrection();
        EXPECT_EQ(global.ScopeData[0][1], 300);
    }
}

TEST_F(FosData, TheReferenceSideKeepsCountsAsMeasured)
{
    MainUi().setChecked("SubtractSavedDark1", true);
    struct Case {
        const char *what;
        uint8_t mode;
        bool refIsRef, pending;
        double kept, shown, reference;
        QStringList boxes;
    };
    const Case cases[] = {
        {"scope mode: the subtracted dark is added back", core::ModeScope, false, false, 400, 300, 7, {}},
        {"absorbance: nothing subtracted", core::ModeAbsorbance, false, false, 400, 400, 7, {}},
        {"the sample reference follows", core::ModeAbsorbance, true, false, 400, 400, 200, {}},
        {"a reference scan while sample scans are corrected", core::ModeScope, false, true, 400, 300, 7,
         {"bad switch timing"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        global.MeasMode = c.mode;
        row(global.ScopeData, {400, 400, 400, 400});
        row(global.DarkData, {100, 100, 100, 100});
        row(global.ReferenceData, {7, 7, 7, 7});
        row(global.FosReferenceFactor, {0.5, 0.5, 0.5, 0.5});
        global.SavedDarkSubtracted[0] = false;
        global.FosSwitchPending = c.pending;
        settings.chkRefIsRef->setChecked(c.refIsRef);
        dialogs.clear();
        for (const QString &box : c.boxes)
            dialogs.answer(box);
        core::SubtractSavedDark(0);
        modes::UpdateFosReference();
        EXPECT_EQ(global.FosSwitchReference[0][1], c.kept);
        EXPECT_EQ(global.ReferenceData[0][1], c.reference);
        EXPECT_EQ(global.ReferenceData[0][0], 7) << "not on display";
        ASSERT_EQ(chart.Series1->count(), 2);
        EXPECT_EQ(chart.Series1->y(0), c.shown);
        EXPECT_EQ(dialogs.shown(), c.boxes);
    }
}

TEST_F(FosData, TheFosDarkFileHoldsThePixelsAndTheSmoothing)
{
    global.SmoothingPixels[0] = 3;
    struct Case {
        const char *what;
        bool simulation, darkSubtracted;
        QByteArray file;
    };
    const Case cases[] = {
        {"as measured", false, false, doubles({10, 20, 30, 40, 3})},
        {"the subtracted dark added back", false, true, doubles({11, 22, 33, 44, 3})},
        {"simulation", true, false, doubles({0, 0, 0, 0, 3})},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        global.SimulationMode = c.simulation;
        global.SavedDarkSubtracted[0] = c.darkSubtracted;
        global.FosDarkSaved = false;
        row(global.ScopeData, {10, 20, 30, 40});
        row(global.DarkData, {1, 2, 3, 4});
        dialogs.answer("FOS Dark saved");
        modes::SaveFosDark(0);
        QFile file(dir.file("fosdark0.dat"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.file);
        EXPECT_TRUE(global.FosDarkSaved);
        EXPECT_EQ(global.FosDarkSmoothing[0], 3);
    }
}

// --- the switch on a virtual instrument ------------------------------------------------------

class FosSwitch : public scanroad::ScanRoadTest {
protected:
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        kit::SetNowSource(drivenNow);
        m_acquisition = core::InstallAcquisitionHooks();
        m_modes = modes::InstallModesHooks();
        settings = std::make_unique<modes::TFOSSettingsF>();
        chart = std::make_unique<modes::TFOSChartF>();
        MainUi().setChecked("byTrevaloINLINEUVVIS1", true);
    }
    void TearDown() override
    {
        chart.reset();
        settings.reset();
        m_modes.clear();
        m_acquisition.clear();
        kit::SetNowSource(nullptr);
        ScanRoadTest::TearDown();
    }

    // Channel 0 ("FA", with a TTL shutter) measuring 300 ms scans, and when asked a second
    // channel; the reference side with 300 ms and 1 average, the main window's edits alike.
    void startUp(bool second = false)
    {
        virt::InstrumentDeclaration fa = instrument("FA");
        fa.shutterOnOutput3 = true;
        ASSERT_TRUE(virt::AddInstrument(fa));
        if (second) {
            ASSERT_TRUE(virt::AddInstrument(instrument("FB")));
        }
        ScanRoadTest::startUp();
        global.DataDir = dir.path() + '/';
        global.MeasConfigs[0].IntegrationTime = 300;
        platform::QVX_PrepareMeasure(global.DeviceHandles[0], global.MeasConfigs[0]);
        global.FosIntTime = 300;
        global.FosAverages = 1;
        MainUi().setText("EditIntTime", "300");
        MainUi().setText("editAverage", "1");
    }

    // The saved data of a correction: dark 0, FOS dark 0, FOS reference twice the reference
    // side's counts now.
    static void savedData()
    {
        std::fill(global.DarkData[0].begin(), global.DarkData[0].end(), 0.0);
        std::fill(global.FosDarkData[0].begin(), global.FosDarkData[0].end(), 0.0);
        std::fill(global.FosReferenceData[0].begin(), global.FosReferenceData[0].end(), 2000.0);
        std::fill(global.FosSwitchReference[0].begin(), global.FosSwitchReference[0].end(), 1000.0);
        global.DarkSaved[0] = global.FosDarkSaved = global.FosReferenceSaved = true;
    }

    // The switch running as its settings leave it: the switch window on the reference side,
    // the interval started, the dark and reference commands disabled.
    void startSwitching(bool automatic)
    {
        chart->rdgFOSChannel->setVisible(!automatic);
        chart->rdgFOSChannel->setItemIndex(1);
        chart->ShowReferenceSide();
        chart->show();
        global.FosOnReference = true;
        platform::QVX_SetDigOut(global.DeviceHandles[0], 7, 0);
        modes::StartFosInterval();
        modes::EnableDarkAndReferenceCommands(false);
    }

    // Each fibre-switch step of channel 0 as a row: the side the window shows, the switch output,
    // the width, the counts of the reference and the sample side, and what happened.
    void recordSteps()
    {
        auto step = hooks.ProcessFosScan;
        hooks.ProcessFosScan = [this, step](uint8_t ch) {
            if (ch != 0) {
                step(ch);
                return;
            }
            std::fill(global.FosSampleData[0].begin(), global.FosSampleData[0].end(), -1.0);
            chart->Series1->clear();
            const core::MeasConfig *prepared = virt::PreparedConfig("FA");
            const int time = prepared ? int(prepared->IntegrationTime) : 0;
            step(ch);
            QStringList r{chart->windowTitle().section(' ', 1, 1), QString::number(virt::DigitalOutput("FA", 7)),
                          QString::number(chart->width()),
                          QStringLiteral("R%1 S%2").arg(global.FosScansSinceSwitch).arg(global.FosScanCount),
                          QStringLiteral("t%1").arg(time)};
            if (global.FosSwitchDue)
                r << "due";
            if (global.FosSwitchPending)
                r << "pending";
            if (global.FosSampleData[0][100] != -1)
                r << "corrected";
            if (chart->Series1->count() > 0)
                r << "updated";
            if (MainUi().enabled("refbtn") && MainUi().enabled("darkbtn") && MainUi().enabled("Dark1") &&
                MainUi().enabled("Reference1"))
                r << "enabled";
            else
                EXPECT_FALSE(MainUi().enabled("refbtn") || MainUi().enabled("Reference1")) << "all or none";
            rows << r.join(' ');
        };
    }
    // Lets time pass until n more scans of channel 0 were handled.
    void scans(int n)
    {
        const int target = int(rows.size()) + n;
        for (int ms = 0; int(rows.size()) < target && ms < 60000; ++ms)
            pass(1);
        ASSERT_EQ(int(rows.size()), target);
    }

    std::unique_ptr<modes::TFOSSettingsF> settings;
    std::unique_ptr<modes::TFOSChartF> chart;
    QStringList rows;

private:
    core::HookRegistration m_acquisition;
    core::HookRegistration m_modes;
};

TEST_F(FosSwitch, TheSettingsDialogPreviewsAndTakesTheFosDarkThroughTheShutter)
{
    startUp();
    global.FosIntTime = 50;
    global.FosAverages = 2;
    global.SmoothingPixels[0] = 2;
    settings->show();
    std::vector<std::vector<double>> stepped;  // channel 0's scope after each step
    auto step = hooks.ProcessFosScan;
    hooks.ProcessFosScan = [&, step](uint8_t ch) {
        step(ch);
        stepped.push_back(global.ScopeData[0]);
    };
    core::StartStopbuttonClick(false);
    pass(310);
    ASSERT_EQ(stepped.size(), 1u);
    ASSERT_EQ(settings->Series1->count(), 2048);
    EXPECT_EQ(settings->Series1->y(1000), stepped[0][1000]);
    EXPECT_EQ(settings->Series1->x(1000), global.WavelengthData[0][1000]);
    pass(100);
    EXPECT_EQ(virt::PreparedConfig("FA")->IntegrationTime, 50) << "the reference side's set-up";
    EXPECT_EQ(virt::PreparedConfig("FA")->NrOfAverages, 2u);
    EXPECT_EQ(global.FosScanCount + global.FosScansSinceSwitch, 0u) << "no switch window, no counts";

    // Save FOS Dark with the TTL shutter: the shutter closes, the third scan is the dark.
    const int32_t handle = global.DeviceHandles[0];
    platform::QVX_SetDigOut(handle, 3, 0);
    global.ShutterScanCount[0] = 0;
    global.FosDarkPending[0] = true;
    const std::size_t before = stepped.size();
    for (int i = 1; i <= 2; ++i) {
        while (stepped.size() < before + std::size_t(i))
            pass(1);
        EXPECT_EQ(virt::DigitalOutput("FA", 3), 0) << "scan " << i;
    }
    dialogs.answer("FOS Dark saved");
    while (stepped.size() < before + 3)
        pass(1);
    EXPECT_EQ(virt::DigitalOutput("FA", 3), 1);
    EXPECT_FALSE(global.FosDarkPending[0]);
    EXPECT_TRUE(global.FosDarkSaved);
    const std::vector<double> &dark = stepped.back();
    EXPECT_LT(*std::max_element(dark.begin(), dark.begin() + 2048),
              *std::max_element(stepped[0].begin(), stepped[0].begin() + 2048) / 2) << "taken with the shutter closed";
    QFile file(dir.file("fosdark0.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_EQ(bytes.size(), 2049 * 8);
    for (const int p : {0, 1000, 2047})
        EXPECT_EQ(bytes.mid(p * 8, 8), doubles({dark[p]})) << p;
    EXPECT_EQ(bytes.right(8), doubles({2}));

    // A dark that cannot be written still opens the shutter and ends the request.
    global.DataDir = dir.path() + "/missing/";
    platform::QVX_SetDigOut(handle, 3, 0);
    global.ShutterScanCount[0] = 0;
    global.FosDarkPending[0] = true;
    global.FosDarkSaved = false;
    pass(1000);
    EXPECT_EQ(window.errors.size(), 1);
    EXPECT_EQ(virt::DigitalOutput("FA", 3), 1);
    EXPECT_FALSE(global.FosDarkPending[0]);
    EXPECT_FALSE(global.FosDarkSaved);

    // Without the drift correction on, the dialog shows nothing.
    MainUi().setChecked("byTrevaloINLINEUVVIS1", false);
    settings->Series1->clear();
    core::StartStopbuttonClick(false);
    core::StartStopbuttonClick(false);
    pass(400);
    EXPECT_EQ(settings->Series1->count(), 0);
}

TEST_F(FosSwitch, SidesChosenByHand)
{
    startUp();
    savedData();
    startSwitching(false);
    recordSteps();
    core::StartStopbuttonClick(false);
    scans(1);
    EXPECT_EQ(chart->edtElapsed->text(), "00:00:00");
    // "Sample channel" chosen: the counts start again, output 7 selects the sample path.
    chart->rdgFOSChannel->setItemIndex(0);
    global.FosScanCount = global.FosScansSinceSwitch = 0;
    global.FosSwitchPending = false;
    platform::QVX_SetDigOut(global.DeviceHandles[0], 7, 1);
    chart->ShowSampleSide();
    modes::StartFosInterval();
    MainUi().setText("EditIntTime", "200");
    scans(6);
    expectRows(rows, {
                        "Ref 0 513 R0 S0 t300 updated",
                        "Sample 1 150 R0 S0 t300 pending",  // armed on the reference side
                        "Sample 1 150 R0 S1 t200 pending",
                        "Sample 1 150 R0 S2 t200 pending corrected enabled",
                        "Sample 1 150 R0 S3 t200 pending corrected enabled",
                        "Sample 1 150 R0 S4 t200 pending corrected enabled",
                        "Sample 1 150 R0 S5 t200 due pending corrected enabled",  // max(3, 5) scans
                    });
    EXPECT_EQ(chart->edtElapsed->text(), "00:00:01");
}

TEST_F(FosSwitch, AutomaticSwitchingInBothUpdateModes)
{
    // Scans of 300 ms and 1 average: 3 scans on a side at least (5 before one is due); the
    // interval of 3 s is over at the tenth scan (3.1 s).
    struct Case {
        const char *what;
        int update;
        QStringList rows;
    };
    const Case cases[] = {
        {"measure the sample, update the reference on switch",
         0,
         {
             "Ref 0 513 R0 S0 t300",  // the scan of a switch is not taken
             "Ref 0 513 R1 S0 t300 updated",
             "Ref 0 513 R2 S0 t300 updated",
             "Sample 1 150 R3 S0 t300 pending updated enabled",
             "Sample 1 150 R3 S1 t300 pending enabled",
             "Sample 1 150 R3 S2 t300 pending enabled",
             "Sample 1 150 R3 S3 t300 pending corrected enabled",
             "Sample 1 150 R3 S4 t300 pending corrected enabled",
             "Sample 1 150 R3 S5 t300 due pending corrected enabled",
             "Ref 0 513 R0 S0 t300",
             "Ref 0 513 R1 S0 t300 updated",
             "Ref 0 513 R2 S0 t300 updated",
             "Sample 1 150 R3 S0 t300 pending updated enabled",
         }},
        {"update the reference, measure the sample on switch",
         1,
         {
             "Ref 0 513 R0 S0 t300",
             "Ref 0 513 R1 S0 t300 updated",
             "Ref 0 513 R2 S0 t300 updated",
             "Ref 0 513 R3 S0 t300 updated",
             "Ref 0 513 R4 S0 t300 updated",
             "Ref 0 513 R5 S0 t300 due updated",
             "Ref 0 513 R6 S0 t300 due updated",
             "Ref 0 513 R7 S0 t300 due updated",
             "Ref 0 513 R8 S0 t300 due updated",
             "Sample 1 150 R0 S0 t300",
             "Sample 1 150 R0 S1 t300",
             "Sample 1 150 R0 S2 t300 pending corrected",  // the last sample scan
             "Ref 0 513 R0 S0 t300",
             "Ref 0 513 R1 S0 t300 updated",
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        rows.clear();
        startUp();
        savedData();
        settings->rgFOSUpdate->setItemIndex(c.update);
        settings->edtEverySec->setText("3");
        startSwitching(true);
        recordSteps();
        pass(100);
        core::StartStopbuttonClick(false);
        scans(int(c.rows.size()));
        expectRows(rows, c.rows);
    }
    EXPECT_EQ(chart->edtElapsed->text(), "00:00:01") << "time left: 3 s less 1.2 s";
}

TEST_F(FosSwitch, WithASecondChannelMeasuringChannel0IsCorrectedOncePerScan)
{
    startUp(true);
    ASSERT_FALSE(global.SyncMode);
    global.MeasConfigs[1].IntegrationTime = 70;
    global.SmoothingPixels[0] = 0;
    savedData();
    startSwitching(false);
    chart->rdgFOSChannel->setItemIndex(0);
    chart->ShowSampleSide();
    global.FosScanCount = 2;
    global.FosSwitchPending = true;
    std::vector<double> raw;
    auto step = hooks.ProcessFosScan;
    int steps0 = 0;
    hooks.ProcessFosScan = [&, step](uint8_t ch) {
        if (ch == 0) {
            raw = global.ScopeData[0];
            ++steps0;
        }
        step(ch);
    };
    int checked = 0;
    hooks.RefillChannelSeries = [&](uint8_t) {
        // Twice the scan's counts: the reference side gives half the saved FOS reference.
        if (!raw.empty()) {
            EXPECT_EQ(global.ScopeData[0][100], 2 * raw[100]);
            ++checked;
        }
    };
    core::StartStopbuttonClick(false);
    pass(1450);
    EXPECT_EQ(steps0, 4);
    EXPECT_GT(checked, 15) << "channel 1's scans came in between";
    EXPECT_EQ(global.FosScanCount, 2u + 4u) << "counted at channel 0's re-arms";
}

} // namespace fos_test
