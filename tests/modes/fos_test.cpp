/*
 * Tests the fibre-optic switch (FOS) drift correction in three layers. First, the rule FosScansFor
 * for the number of scans on a side. Next, the correction arithmetic on channel-0 arrays set by
 * hand (FosData). Last, the switch driven on virtual instruments (FosSwitch), where output 7
 * selects the reference or the sample side, output 3 works the TTL shutter, and each channel-0
 * scan passes through hooks.ProcessFosScan. All three share core::global and the main UI. The
 * fixtures install the acquisition and modes hooks before the windows exist and destroy the
 * windows before clearing those registrations. Time moves only through pass(), so the file times
 * from drivenNow follow the same tick count.
 */
#include "core/acquisition/corrections.h"
#include "core/acquisition/startstop.h"
#include "failing_disk.h"
#include "mainwindow/window/launchers.h"
#include "modes/TFOSChartF.h"
#include "modes/TFOSSettingsF.h"
#include "modes/fosscan.h"
#include "modes/fossettings.h"
#include "modes/fosswitch.h"
#include "modes/modesapplication.h"
#include "platform/chart/chart.h"
#include "platform/radiogroup.h"
#include "scanroad_fixture.h"
#include "state/kit/formatsettings.h"
#include "state/kit/textfile.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>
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
    // Copies each double's eight bytes in the host's order, which matches the little-endian files
    // on little-endian hosts.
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
    // Joined into one string, so a failure shows the whole table of rows at once.
    EXPECT_EQ(rows.join('\n').toStdString(), expected.join('\n').toStdString());
}

// Date and time follow the test's clock: 1 March 2024, 10:00 plus the clock's milliseconds.
QDateTime drivenNow()
{
    // Adding the tick count makes file dates and times move with the time the test passes.
    return QDateTime(QDate(2024, 3, 1), QTime(10, 0)).addMSecs(platform::GetTickCount());
}

TEST(FosScans, AboutSixHundredMillisecondsOfScansAndAtLeastTheLeast)
{
    struct Case {
        double averages, time;
        int least;
        int16_t scans;
    };
    // Each expected count is max(least, round(600 / (averages × time))). For example, 1 × 300
    // gives 2, which is raised to the least of 3, and 1 × 100 gives 6. Huge results are limited to
    // 32767.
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
    // One channel of four pixels, with only pixels 1 and 2 on display. The correction and the
    // chart touch only those two.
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
    // Overwrites channel 0 of an array with the given values.
    static void row(core::ChannelSpectra<double> &rows, std::initializer_list<double> values)
    {
        std::copy(values.begin(), values.end(), rows[0].begin());
    }
    // Built as members so their check box and series exist for the code under test.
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
        // Pixel 2's saved switch reference, 50.0005, sits just above the FOS dark of 50.
        row(global.FosSwitchReference, {150, 150, 50.0005, 150});
        row(global.ScopeData, {300, 300, 300, 300});
        // -1 marks pixels the correction left alone.
        row(global.FosSampleData, {-1, -1, -1, -1});
        // All four flags are needed for a correction; the cases below clear one at a time.
        global.DarkSaved[0] = global.FosDarkSaved = global.FosReferenceSaved = global.FosSwitchPending = true;
        settings.chkRefIsRef->setChecked(false);
    };
    setUp();
    modes::ApplyFosDriftCorrection();
    EXPECT_EQ(global.ScopeData[0][1], 500);
    // A corrected pixel keeps its raw scan, 300, in the sample data.
    EXPECT_EQ(global.FosSampleData[0][1], 300);
    for (const int p : {0, 2, 3}) {
        EXPECT_EQ(global.ScopeData[0][p], 300) << p;
        EXPECT_EQ(global.FosSampleData[0][p], -1) << p;
    }
    setUp();
    // A scan just above the dark at pixel 1 has no signal to scale and stays as it is.
    row(global.ScopeData, {300, 100.0005, 300, 300});
    row(global.FosReferenceData, {250, 250, 250, 250});
    modes::ApplyFosDriftCorrection();
    EXPECT_EQ(global.ScopeData[0][1], 100.0005) << "no signal above the dark";

    struct Case {
        const char *what;
        std::function<void()> unset;
    };
    // Each case clears one precondition, after which pixel 1 keeps its raw 300.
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
    // The saved dark is subtracted. The cases check what the reference side keeps and what it
    // shows.
    MainUi().setChecked("SubtractSavedDark1", true);
    struct Case {
        const char *what;
        uint8_t mode;
        bool refIsRef, pending;
        double kept, shown, reference;
        QStringList boxes;
    };
    // The kept counts are always 400, as measured. In scope mode the series shows the
    // dark-subtracted 300. With the sample reference following, pixel 1's reference becomes 400 ×
    // the factor 0.5 = 200.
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
        // Cleared so that SubtractSavedDark subtracts the dark in this case.
        global.SavedDarkSubtracted[0] = false;
        global.FosSwitchPending = c.pending;
        settings.chkRefIsRef->setChecked(c.refIsRef);
        dialogs.clear();
        for (const QString &box : c.boxes)
            dialogs.answer(box);
        // The dark is subtracted before the reference is updated, which is what makes adding the
        // dark back in scope mode visible.
        core::SubtractSavedDark(0);
        modes::UpdateFosReference();
        EXPECT_EQ(global.FosSwitchReference[0][1], c.kept);
        EXPECT_EQ(global.ReferenceData[0][1], c.reference);
        EXPECT_EQ(global.ReferenceData[0][0], 7) << "not on display";
        // Two points, for the two pixels on display.
        ASSERT_EQ(chart.Series1->count(), 2);
        EXPECT_EQ(chart.Series1->y(0), c.shown);
        EXPECT_EQ(dialogs.shown(), c.boxes);
    }
}

TEST_F(FosData, TheFosDarkFileHoldsThePixelsAndTheSmoothing)
{
    // The smoothing is appended as a fifth double after the four pixels.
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
        // Cleared so that each case shows SaveFosDark setting it again.
        global.FosDarkSaved = false;
        row(global.ScopeData, {10, 20, 30, 40});
        row(global.DarkData, {1, 2, 3, 4});
        // Queued first, because saving shows this box.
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

// Every text shown in the window fits its control.
void expectTextsFit(const QWidget &window)
{
    // Checks every visible label, button and group box: a control narrower than its size hint
    // would cut its text.
    for (const QWidget *w : window.findChildren<QWidget *>()) {
        const bool texts = qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w) ||
                           qobject_cast<const QGroupBox *>(w);
        if (texts && w->isVisibleTo(&window)) {
            EXPECT_GE(w->width(), w->sizeHint().width())
                << w->metaObject()->className() << " " << w->objectName().toStdString();
        }
    }
}

// The switch on a virtual instrument with the scan road running. Dates come from drivenNow, and
// the acquisition and modes hooks are installed before the two FOS windows are built.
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
        // The drift correction's menu item is on from the start.
        MainUi().setChecked("byTrevaloINLINEUVVIS1", true);
    }
    void TearDown() override
    {
        // The windows go first, then the hook registrations, then the clock; the base fixture
        // tears down last.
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
        // Output 3 drives the shutter, so a FOS dark can close it.
        fa.shutterOnOutput3 = true;
        ASSERT_TRUE(virt::AddInstrument(fa));
        if (second) {
            ASSERT_TRUE(virt::AddInstrument(instrument("FB")));
        }
        ScanRoadTest::startUp();
        global.DataDir = dir.path() + '/';
        global.MeasConfigs[0].IntegrationTime = 300;
        // Prepares the measurement with 300 ms, so the virtual device measures with that time from
        // the start.
        platform::QVX_PrepareMeasure(global.DeviceHandles[0], global.MeasConfigs[0]);
        global.FosIntTime = 300;
        global.FosAverages = 1;
        // The main window's edits match the prepared values, so channel 0 measures the same on
        // either side.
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

    // The switch running as its settings dialog leaves it after OK with consistent saved data:
    // the switch window on the reference side, the interval started, the dark and reference
    // commands disabled.
    void startSwitching(bool automatic, int update = 0, const QString &every = "60")
    {
        // Runs while the settings dialog is open. Button 1 selects automatic switching, and the
        // update item and the interval are set before the dialog closes with OK.
        dialogs.then("FOSSettingsF", [this, automatic, update, every](const platform::DialogRequest &) {
            settings->rdgFOSMode->button(automatic ? 1 : 0)->click();
            settings->rgFOSUpdate->setItemIndex(update);
            settings->edtEverySec->setText(every);
        });
        modes::ShowFosSettings();
        // The switch window opens only when the switching started.
        ASSERT_TRUE(chart->isVisible());
    }
    // Output 7 as the driver was told, in order.
    static QStringList switchOutputs()
    {
        QStringList values;
        // Call log entries look like QVX_SetDigOut(handle,7,value). The third field, without its
        // closing bracket, is the value.
        for (const QString &c : virt::CallLog())
            if (c.startsWith("QVX_SetDigOut(") && c.section(',', 1, 1) == "7")
                values << c.section(',', 2, 2).chopped(1);
        return values;
    }
    static bool commandsEnabled()
    {
        // All four dark and reference commands must be enabled; one disabled one makes this false.
        return MainUi().enabled("refbtn") && MainUi().enabled("darkbtn") && MainUi().enabled("Dark1") &&
               MainUi().enabled("Reference1");
    }

    // Each fibre-switch step of channel 0 as a row: the side the window shows, the switch output,
    // the width, the counts of the reference and the sample side, and what happened.
    void recordSteps()
    {
        // The hook is wrapped and the original still runs. Only channel-0 steps are recorded.
        auto step = hooks.ProcessFosScan;
        hooks.ProcessFosScan = [this, step](uint8_t ch) {
            if (ch != 0) {
                step(ch);
                return;
            }
            // Cleared before the step, so "corrected" and "updated" show only what this step did.
            std::fill(global.FosSampleData[0].begin(), global.FosSampleData[0].end(), -1.0);
            chart->Series1->clear();
            // The prepared time is read before the step, so t shows the time this scan was
            // measured with.
            const core::MeasConfig *prepared = virt::PreparedConfig("FA");
            const int time = prepared ? int(prepared->IntegrationTime) : 0;
            step(ch);
            // The narrow window: 150, or wider where its texts need it.
            const int width = chart->width() >= 150 && chart->width() < 513 ? 150 : chart->width();
            // The title's second word names the side (Ref or Sample). R and S are the scans on the
            // reference and the sample side.
            QStringList r{chart->windowTitle().section(' ', 1, 1), QString::number(virt::DigitalOutput("FA", 7)),
                          QString::number(width),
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
            // The commands are either all enabled or the reference ones are off, so a half-enabled
            // state fails here.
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
        // Passes one millisecond at a time, for at most a minute, until n more rows have been
        // recorded.
        const int target = int(rows.size()) + n;
        for (int ms = 0; int(rows.size()) < target && ms < 60000; ++ms)
            pass(1);
        ASSERT_EQ(int(rows.size()), target);
    }

    std::unique_ptr<modes::TFOSSettingsF> settings;
    std::unique_ptr<modes::TFOSChartF> chart;
    QStringList rows;

private:
    // Holding these keeps the hooks installed; clearing them in TearDown removes them.
    core::HookRegistration m_acquisition;
    core::HookRegistration m_modes;
};

TEST_F(FosSwitch, TheSettingsDialogPreviewsAndTakesTheFosDarkThroughTheShutter)
{
    startUp();
    // The reference side's own set-up: 50 ms, 2 averages, smoothing 2. Its file must end with 2.
    global.FosIntTime = 50;
    global.FosAverages = 2;
    global.SmoothingPixels[0] = 2;
    settings->show();
    std::vector<std::vector<double>> stepped;  // channel 0's scope after each step
    auto step = hooks.ProcessFosScan;
    // Records channel 0's scan after every step.
    hooks.ProcessFosScan = [&, step](uint8_t ch) {
        step(ch);
        stepped.push_back(global.ScopeData[0]);
    };
    core::StartStopbuttonClick(false);
    // 310 ms covers exactly one 300 ms scan. That scan is previewed in the dialog with all 2048
    // pixels at their wavelengths.
    pass(310);
    ASSERT_EQ(stepped.size(), 1u);
    ASSERT_EQ(settings->Series1->count(), 2048);
    EXPECT_EQ(settings->Series1->y(1000), stepped[0][1000]);
    EXPECT_EQ(settings->Series1->x(1000), global.WavelengthData[0][1000]);
    pass(100);
    // From the next arming the reference side's 50 ms and 2 averages are used, even with no switch
    // window shown.
    EXPECT_EQ(virt::PreparedConfig("FA")->IntegrationTime, 50) << "the reference side's set-up";
    EXPECT_EQ(virt::PreparedConfig("FA")->NrOfAverages, 2u);
    EXPECT_EQ(global.FosScanCount + global.FosScansSinceSwitch, 0u) << "no switch window, no counts";

    // Save FOS Dark with the TTL shutter: the shutter closes, the third scan is the dark.
    global.ShutterDark = true;
    // The shutter closes at once and stays closed over two scans; the third scan is saved as the
    // dark, and the shutter opens.
    settings->btnFOSDarkClick();
    EXPECT_EQ(virt::DigitalOutput("FA", 3), 0);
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
    // The dark must stay below half the lit scan's highest count.
    EXPECT_LT(*std::max_element(dark.begin(), dark.begin() + 2048),
              *std::max_element(stepped[0].begin(), stepped[0].begin() + 2048) / 2) << "taken with the shutter closed";
    QFile file(dir.file("fosdark0.dat"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // 2048 pixel values followed by the smoothing.
    ASSERT_EQ(bytes.size(), 2049 * 8);
    for (const int p : {0, 1000, 2047})
        EXPECT_EQ(bytes.mid(p * 8, 8), doubles({dark[p]})) << p;
    EXPECT_EQ(bytes.right(8), doubles({2}));

    // A dark that cannot be written still opens the shutter and ends the request.
    global.DataDir = dir.path() + "/missing/";
    global.FosDarkSaved = false;
    settings->btnFOSDarkClick();
    EXPECT_TRUE(global.FosDarkPending[0]);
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
    chart->rdgFOSChannelClick();
    // The main window's new time of 200 ms shows from the next arming on the sample side, as t200
    // in the second sample row.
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
    // Seven scans of 300 ms give about two seconds, shown to the second.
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
        // A fresh fixture per case: new instruments, new hooks and new windows.
        TearDown();
        SetUp();
        rows.clear();
        startUp();
        savedData();
        startSwitching(true, c.update, "3");
        recordSteps();
        // The switching is set up first; the measurement starts 100 ms later.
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
    // At 70 ms, channel 1 scans several times for each 300 ms scan of channel 0.
    global.MeasConfigs[1].IntegrationTime = 70;
    global.SmoothingPixels[0] = 0;
    savedData();
    startSwitching(false);
    chart->rdgFOSChannel->setItemIndex(0);
    chart->rdgFOSChannelClick();
    // The sample side is armed, with two scans already counted, so each channel-0 scan is
    // corrected.
    global.FosScanCount = 2;
    global.FosSwitchPending = true;
    std::vector<double> raw;
    auto step = hooks.ProcessFosScan;
    int steps0 = 0;
    // Keeps the raw channel-0 scan before the correction runs.
    hooks.ProcessFosScan = [&, step](uint8_t ch) {
        if (ch == 0) {
            raw = global.ScopeData[0];
            ++steps0;
        }
        step(ch);
    };
    int checked = 0;
    // Called on every series refill, including channel 1's. Channel 0's data must stay exactly
    // twice the raw scan, so the correction is not applied again between channel-0 scans.
    hooks.RefillChannelSeries = [&](uint8_t) {
        // Twice the scan's counts: the reference side gives half the saved FOS reference.
        if (!raw.empty()) {
            EXPECT_EQ(global.ScopeData[0][100], 2 * raw[100]);
            ++checked;
        }
    };
    core::StartStopbuttonClick(false);
    // 1450 ms gives channel 0 four 300 ms scans, each counted when channel 0 is armed again.
    pass(1450);
    EXPECT_EQ(steps0, 4);
    EXPECT_GT(checked, 15) << "channel 1's scans came in between";
    EXPECT_EQ(global.FosScanCount, 2u + 4u) << "counted at channel 0's re-arms";
}

TEST_F(FosSwitch, TheSettingsEndOnTheSampleSideUnlessTheSwitchingStarts)
{
    // The box shown when OK is pressed without a saved FOS reference.
    const QString noFosReference = "Not possible to correct data \nNo FOS reference (white button in FOS settings "
                                   "dialog) has been saved\nEnable the FOS Correction and save a FOS reference. ";
    struct Case {
        const char *what;
        std::function<void(testsupport::ScriptedDialogs &, modes::TFOSSettingsF &)> answer;
        bool started;
        QStringList shown;
        bool throws = false;
    };
    const Case cases[] = {
        {"Cancel",
         [](testsupport::ScriptedDialogs &d, modes::TFOSSettingsF &) { d.answer("FOSSettingsF", platform::mrCancel); },
         false,
         {"FOSSettingsF"}},
        {"OK with consistent data", [](testsupport::ScriptedDialogs &d, modes::TFOSSettingsF &) { d.answer("FOSSettingsF"); },
         true,
         {"FOSSettingsF"}},
        {"OK without a FOS reference",
         [](testsupport::ScriptedDialogs &d, modes::TFOSSettingsF &) {
             global.FosReferenceSaved = false;
             // Clearing the flag inside the answer takes effect before the dialog's OK is checked.
             d.answer("FOSSettingsF").answer("Not possible to correct data ");
         },
         false,
         {"FOSSettingsF", noFosReference}},
        {"an interval that is no integer: the dialog stays open",
         [](testsupport::ScriptedDialogs &d, modes::TFOSSettingsF &f) {
             d.then("FOSSettingsF", [&f](const platform::DialogRequest &) {
                 f.rdgFOSMode->button(1)->click();
                 // 6x is rejected with a box, and the dialog opens again, where 30 is accepted.
                 f.edtEverySec->setText("6x");
             });
             d.then("FOSSettingsF", [&f](const platform::DialogRequest &) { f.edtEverySec->setText("30"); });
         },
         true,
         {"FOSSettingsF", "6x is not a valid value (1 to 2147483647).", "FOSSettingsF"}},
        {"Auto mode with an interval below a second: the dialog stays open",
         [](testsupport::ScriptedDialogs &d, modes::TFOSSettingsF &f) {
             d.then("FOSSettingsF", [&f](const platform::DialogRequest &) {
                 f.rdgFOSMode->button(1)->click();
                 // Zero is below the allowed range in automatic mode; 1 on the next opening is
                 // accepted.
                 f.edtEverySec->setText("0");
             });
             d.then("FOSSettingsF", [&f](const platform::DialogRequest &) { f.edtEverySec->setText("1"); });
         },
         true,
         {"FOSSettingsF", "0 is not a valid value (1 to 2147483647).", "FOSSettingsF"}},
        {"a main window's integration time that is no number",
         [](testsupport::ScriptedDialogs &d, modes::TFOSSettingsF &) {
             // The main window's time is set to 3OO (letter O), which makes ShowFosSettings throw.
             d.then("FOSSettingsF", [](const platform::DialogRequest &) { MainUi().setText("EditIntTime", "3OO"); });
         },
         false,
         {"FOSSettingsF"},
         true},
        {"FOS.ini that cannot be written",
         [](testsupport::ScriptedDialogs &d, modes::TFOSSettingsF &) {
             d.answer("FOSSettingsF");
             // The write fault hook is given FOS.ini as the only file it singles out, which makes
             // saving the settings throw.
             testsupport::SetWriteFault([](const QString &path, qint64) { return path.endsWith("FOS.ini") ? 0 : -1; });
         },
         false,
         {"FOSSettingsF"},
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        startUp();
        savedData();
        // A valid interval at the start, so only the case's own edits can make it invalid.
        settings->edtEverySec->setText("60");
        // Removed, so the check of the interval at the end reads a file this case wrote.
        QFile::remove(dir.file("FOS.ini"));
        dialogs.clear();
        // Enabled at the start; the commands are disabled only when the switching starts.
        modes::EnableDarkAndReferenceCommands(true);
        c.answer(dialogs, *settings);
        // Cleared just before the dialog opens, so switchOutputs sees only this dialog's outputs.
        virt::ClearCallLog();
        if (c.throws)
            EXPECT_ANY_THROW(modes::ShowFosSettings());
        else
            modes::ShowFosSettings();
        testsupport::SetWriteFault(nullptr);
        EXPECT_EQ(dialogs.shown(), c.shown);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        // Opening the dialog selects the reference side (0). Unless the switching starts, closing
        // it returns to the sample side (1).
        EXPECT_EQ(switchOutputs(), c.started ? QStringList{"0"} : QStringList({"0", "1"}));
        EXPECT_EQ(MainUi().checked("byTrevaloINLINEUVVIS1"), c.started);
        EXPECT_EQ(chart->isVisible(), c.started);
        EXPECT_EQ(commandsEnabled(), !c.started);
        EXPECT_FALSE(settings->isVisible());
        if (c.started) {
            // The fifth line of FOS.ini holds the interval the dialog kept.
            EXPECT_EQ(kit::ReadTextLines(dir.file("FOS.ini")).value(4), settings->edtEverySec->text());
        }
    }
}

// The reference side measures with its own integration time and averages; however the
// correction ends, channel 0 measures with the main window's again from its next arming.
TEST_F(FosSwitch, ChannelZeroGetsTheMainWindowsValuesBackWhenTheCorrectionEnds)
{
    struct Case {
        const char *what;
        int answer;            // the dialog's
        bool fosReference;     // saved: OK's check passes
        bool endsByDisable;    // else by the menu item, when the switching started
    };
    const Case cases[] = {
        {"Cancel", platform::mrCancel, true, false},
        {"OK without a FOS reference", platform::mrOk, false, false},
        {"Disable FOS correction on the reference side", platform::mrOk, true, true},
        {"the menu item unchecked on the reference side", platform::mrOk, true, false},
    };
    // The menu handler takes the entries, with the modes entry set.
    modes::SpecialModesEntry entry;
    mainwindow::ApplicationEntries entries;
    entries.modes = &entry;
    // Checks both the driver's prepared configuration and the program's own copy.
    auto expectMeasuring = [](float time, uint32_t averages) {
        EXPECT_EQ(virt::PreparedConfig("FA")->IntegrationTime, time);
        EXPECT_EQ(virt::PreparedConfig("FA")->NrOfAverages, averages);
        EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, time);
        EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, averages);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        startUp();
        savedData();
        global.FosReferenceSaved = c.fosReference;
        core::StartStopbuttonClick(false);
        // The measurement runs 700 ms before the settings dialog opens.
        pass(700);
        dialogs.then("FOSSettingsF", [&](const platform::DialogRequest &) {
            // Typed and left: the reference side measures with them at once.
            settings->edtFOSinttime->setText("20");
            // Leaving each edit applies its value. After a second, the reference side already
            // measures with 20 ms and 3 averages.
            settings->edtFOSinttimeExit();
            settings->edtFOSAverage->setText("3");
            settings->edtFOSAverageExit();
            pass(1000);
            expectMeasuring(20, 3);
        }, c.answer);
        if (!c.fosReference)
            dialogs.answer("Not possible to correct data ");
        // The item is cleared, and then its click handler is called, which opens the settings
        // dialog.
        MainUi().setChecked("byTrevaloINLINEUVVIS1", false);
        mainwindow::byTrevaloINLINEUVVIS1Click(entries);
        // The window is visible only when OK passed its check. The correction then runs another
        // second on the reference side before it is ended.
        if (chart->isVisible()) {
            pass(1000);
            expectMeasuring(20, 3);
            if (c.endsByDisable)
                chart->btnFOSDisableClick();
            else
                mainwindow::byTrevaloINLINEUVVIS1Click(entries);
        }
        ASSERT_FALSE(MainUi().checked("byTrevaloINLINEUVVIS1"));
        EXPECT_EQ(dialogs.unanswered(), 0u);
        pass(1000);
        // A second after any ending, channel 0 measures again with the main window's 300 ms and 1
        // average.
        expectMeasuring(300, 1);
        core::StartStopbuttonClick(false);
    }
}

TEST_F(FosSwitch, TheSwitchWindowInSoftwareAndAutoMode)
{
    startUp();
    savedData();
    struct Case {
        bool automatic;
        int height;
        const char *label;
    };
    // Software mode shows the side choice in a taller window (220 high) with elapsed time. Auto
    // mode hides the choice, is 140 high, and counts the time left.
    for (const Case c : {Case{false, 220, "Elapsed time since last"}, Case{true, 140, "Time left until next"}}) {
        SCOPED_TRACE(c.automatic ? "auto" : "software");
        // The window is hidden and the item checked again, so each case opens the window fresh.
        chart->hide();
        MainUi().setChecked("byTrevaloINLINEUVVIS1", true);
        startSwitching(c.automatic);
        EXPECT_EQ(chart->windowTitle(), "Trevalo Ref Channel");
        EXPECT_EQ(chart->size(), QSize(513, c.height));
        EXPECT_TRUE(chart->ReferenceChartShown());
        EXPECT_EQ(chart->rdgFOSChannel->isVisible(), !c.automatic);
        EXPECT_EQ(chart->rdgFOSChannel->itemIndex(), 1);
        EXPECT_EQ(chart->Label1->text(), c.label);
        EXPECT_EQ(virt::DigitalOutput("FA", 7), 0);
        EXPECT_TRUE(global.FosOnReference);
        EXPECT_FALSE(commandsEnabled());
        expectTextsFit(*chart);
        // The narrow sample-side layout must fit its texts as well.
        chart->ShowSampleSide();
        expectTextsFit(*chart);
    }

    // Software mode: the side chosen by hand, each choice starting the counts again.
    startSwitching(false);
    struct Side {
        int item;
        int output;
        const char *title;
        int width;
    };
    for (const Side side : {Side{0, 1, "Trevalo Sample Channel", 150}, Side{1, 0, "Trevalo Ref Channel", 513}}) {
        SCOPED_TRACE(side.title);
        // Counts, pending flag and chart data are set, so the check after the click shows what
        // choosing a side resets.
        global.FosScanCount = 4;
        global.FosScansSinceSwitch = 5;
        global.FosSwitchPending = true;
        const std::vector<double> xs{400, 500};
        const std::vector<double> ys{1, 2};
        chart->Series1->setData(xs, ys);
        chart->rdgFOSChannel->setItemIndex(side.item);
        chart->rdgFOSChannelClick();
        EXPECT_EQ(virt::DigitalOutput("FA", 7), side.output);
        EXPECT_EQ(chart->windowTitle(), side.title);
        // The narrow window is wider where its texts need it.
        if (side.width == 513) {
            EXPECT_EQ(chart->width(), 513);
        } else {
            // The narrow sample window is at least 150 wide and may grow to fit its texts.
            EXPECT_TRUE(chart->width() >= side.width && chart->width() < 513) << chart->width();
        }
        expectTextsFit(*chart);
        EXPECT_EQ(global.FosScanCount + global.FosScansSinceSwitch, 0u);
        EXPECT_FALSE(global.FosSwitchPending);
        EXPECT_EQ(global.FosChannel, side.item);
        EXPECT_EQ(chart->Series1->count(), side.item == 0 ? 0 : 2) << "the sample side clears the chart";
    }

    // "Disable FOS correction": the commands come back, the switch stays where it is.
    chart->rdgFOSChannel->setItemIndex(0);
    chart->rdgFOSChannelClick();
    chart->btnFOSDisableClick();
    EXPECT_TRUE(commandsEnabled());
    EXPECT_FALSE(MainUi().checked("byTrevaloINLINEUVVIS1"));
    EXPECT_FALSE(chart->isVisible());
    EXPECT_EQ(virt::DigitalOutput("FA", 7), 1);
}

// Enter in the dialog's edits takes their values and presses neither "Dark" nor "Reference": no
// FOS dark or reference is taken, and the dialog stays open.
TEST_F(FosSwitch, EnterInTheSettingsEditsPressesNoButton)
{
    startUp();
    core::StartStopbuttonClick(false);
    pass(100);
    dialogs.then("FOSSettingsF", [this](const platform::DialogRequest &) {
        // Return in each edit must neither close the dialog nor start a FOS dark.
        for (QLineEdit *edit : {settings->edtFOSinttime, settings->edtFOSAverage}) {
            SCOPED_TRACE(edit->objectName().toStdString());
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_TRUE(settings->isVisible());
            EXPECT_FALSE(global.FosDarkPending[0]);
        }
        // Time for any wrongly started FOS dark or reference to be taken before the dialog is
        // cancelled.
        pass(1500);
    }, platform::mrCancel);
    modes::ShowFosSettings();
    EXPECT_FALSE(global.FosDarkSaved);
    EXPECT_FALSE(global.FosReferenceSaved);
    EXPECT_FALSE(QFile::exists(dir.file("fosdark0.dat")));
    EXPECT_FALSE(QFile::exists(dir.file("FOSref0.dat")));
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(FosSwitch, TheFosDarkThroughTheShutterAndTheDialogClosedBeforeIt)
{
    startUp();
    global.ShutterDark = true;
    // The expected driver calls on outputs 3 (shutter) and 7 (switch) of channel 0's handle.
    const int32_t h = global.DeviceHandles[0];
    const QString closed = QStringLiteral("QVX_SetDigOut(%1,3,0)").arg(h);
    const QString opened = QStringLiteral("QVX_SetDigOut(%1,3,1)").arg(h);
    const QString reference = QStringLiteral("QVX_SetDigOut(%1,7,0)").arg(h);
    const QString sample = QStringLiteral("QVX_SetDigOut(%1,7,1)").arg(h);

    // Taken with the dialog open: the third scan after the shutter closed.
    core::StartStopbuttonClick(false);
    pass(100);
    int stepsAtClick = 0;
    int steps = 0;
    auto step = hooks.ProcessFosScan;
    hooks.ProcessFosScan = [&, step](uint8_t ch) {
        step(ch);
        ++steps;
    };
    // The dark is asked for inside the dialog. The shutter is closed at once, and three scans are
    // waited for.
    dialogs.then("FOSSettingsF", [&](const platform::DialogRequest &) {
        settings->btnFOSDarkClick();
        stepsAtClick = steps;
        EXPECT_EQ(virt::DigitalOutput("FA", 3), 0);
        dialogs.answer("FOS Dark saved");
        while (steps < stepsAtClick + 3)
            pass(1);
    }, platform::mrCancel);
    virt::ClearCallLog();
    modes::ShowFosSettings();
    EXPECT_TRUE(global.FosDarkSaved);
    // In order: the reference side on opening, the shutter closed and opened for the dark, the
    // sample side on closing.
    EXPECT_EQ(calls(QStringList{"QVX_SetDigOut"}), QStringList({reference, closed, opened, sample}));

    // The dialog closed before the dark was taken: the request ends and the shutter opens.
    global.FosDarkSaved = false;
    // The dialog closes right after the click, before any scan.
    dialogs.then("FOSSettingsF", [&](const platform::DialogRequest &) { settings->btnFOSDarkClick(); },
                 platform::mrCancel);
    // The cancelled dialog left the menu item off, so it is checked again before the next opening.
    MainUi().setChecked("byTrevaloINLINEUVVIS1", true);
    virt::ClearCallLog();
    modes::ShowFosSettings();
    // Closing the dialog ends the pending dark and opens the shutter, in the same order as before.
    EXPECT_EQ(calls(QStringList{"QVX_SetDigOut"}), QStringList({reference, closed, opened, sample}));
    EXPECT_FALSE(global.FosDarkPending[0]);
    pass(1500);
    EXPECT_FALSE(global.FosDarkSaved) << "no dark taken later";
    EXPECT_EQ(virt::DigitalOutput("FA", 3), 1);

    // Without the shutter option the dark is the next scan.
    global.ShutterDark = false;
    dialogs.then("FOSSettingsF", [&](const platform::DialogRequest &) {
        dialogs.answer("FOS Dark saved");
        settings->btnFOSDarkClick();
        // Without the shutter, the next scan is the dark, so waiting up to a second is enough.
        for (int ms = 0; ms < 1000 && !global.FosDarkSaved; ++ms)
            pass(1);
    }, platform::mrCancel);
    MainUi().setChecked("byTrevaloINLINEUVVIS1", true);
    virt::ClearCallLog();
    modes::ShowFosSettings();
    EXPECT_TRUE(global.FosDarkSaved);
    EXPECT_EQ(calls(QStringList{"QVX_SetDigOut"}), QStringList({reference, sample}));
}

// A FOS reference or dark asked for while a scan is under way comes from a scan armed after the
// click: the light as the user set it before clicking, the TTL shutter as the dark set it. Asked
// for within one scan, the second waits for the first; nothing is asked of a stopped measurement.
TEST_F(FosSwitch, TheFosReferenceAndDarkComeFromScansArmedAfterTheirClicks)
{
    startUp();
    auto highest = [](const std::vector<double> &row) { return *std::max_element(row.begin(), row.begin() + 2048); };
    // Light level 1 gives the lit reading and 0 the dark one; they must differ by more than three
    // times.
    virt::SetLightLevel("FA", 1);
    core::StartStopbuttonClick(false);
    pass(700);
    const double lit = highest(global.ScopeData[0]);
    virt::SetLightLevel("FA", 0);
    pass(700);
    const double dark = highest(global.ScopeData[0]);
    ASSERT_LT(dark, lit / 3);

    struct Case {
        const char *what;
        bool shutter;
        QStringList clicks;
    };
    const Case cases[] = {
        {"reference then dark through the shutter", true, {"Reference", "Dark"}},
        {"dark then reference through the shutter", true, {"Dark", "Reference"}},
        {"the reference asked twice", true, {"Reference", "Reference"}},
        {"reference then dark without the shutter", false, {"Reference", "Dark"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        global.ShutterDark = c.shutter;
        global.FosReferenceSaved = global.FosDarkSaved = false;
        std::fill(global.FosReferenceData[0].begin(), global.FosReferenceData[0].end(), -1.0);
        std::fill(global.FosDarkData[0].begin(), global.FosDarkData[0].end(), -1.0);
        // The sample side was dim; the reference side is lit when the dialog has set the switch.
        virt::SetLightLevel("FA", 0.25);
        MainUi().setChecked("byTrevaloINLINEUVVIS1", true);
        pass(700);
        dialogs.clear();
        dialogs.then("FOSSettingsF", [&](const platform::DialogRequest &) {
            virt::SetLightLevel("FA", 1);
            // Marked as edited; taking a new FOS reference takes the time and clears the mark.
            settings->edtFOSinttime->setModified(true);
            QStringList asked;
            for (const QString &click : c.clicks) {
                // One box per kind: a repeated Reference click must not show a second box.
                if (!asked.contains(click))
                    dialogs.answer("FOS " + click + " saved");
                asked << click;
                if (click == "Reference")
                    settings->btnFOSRefClick();
                else
                    settings->btnFOSDarkClick();
            }
            const bool bothAsked = c.clicks.contains("Dark");
            // Waits up to 3 s for the requested FOS reference, and the dark when asked, then 700
            // ms more for a scan a repeated click would bring.
            for (int ms = 0; ms < 3000 && !(global.FosReferenceSaved && (global.FosDarkSaved || !bothAsked)); ++ms)
                pass(1);
            pass(700);  // a repeated click would come now
            EXPECT_FALSE(settings->edtFOSinttime->isModified()) << "a new FOS reference: the time is taken";
        }, platform::mrCancel);
        modes::ShowFosSettings();
        EXPECT_EQ(dialogs.unanswered(), 0u) << "one box per request";
        ASSERT_TRUE(global.FosReferenceSaved);
        // The reference must come from the lit side, above 80 % of the lit reading.
        EXPECT_GT(highest(global.FosReferenceData[0]), 0.8 * lit) << "the lit reference side";
        if (c.clicks.contains("Dark")) {
            ASSERT_TRUE(global.FosDarkSaved);
            if (c.shutter) {
                // With the shutter, the dark stays near the unlit reading. Without it, the dark is
                // a scan of its own, not a copy of the reference.
                EXPECT_LT(highest(global.FosDarkData[0]), 1.2 * dark) << "the shutter closed";
            } else {
                EXPECT_NE(global.FosDarkData[0], global.FosReferenceData[0]) << "a scan of its own";
            }
        }
        EXPECT_EQ(virt::DigitalOutput("FA", 3), 1) << "the shutter open again";
        EXPECT_FALSE(global.FosDarkPending[0]);
    }

    // A stopped measurement brings no scan: the request is refused with a message.
    MainUi().setChecked("byTrevaloINLINEUVVIS1", true);
    // The measurement is stopped before the dialog opens.
    core::StartStopbuttonClick(false);
    pass(700);
    global.FosReferenceSaved = false;
    dialogs.clear();
    const QString start = "Please start the measurement first";
    dialogs.then("FOSSettingsF", [&](const platform::DialogRequest &) {
        dialogs.answer(start);
        settings->edtFOSinttime->setModified(true);
        settings->btnFOSRefClick();
        // The refused request takes no time, so the edit stays marked.
        EXPECT_TRUE(settings->edtFOSinttime->isModified());
        pass(700);
    }, platform::mrCancel);
    modes::ShowFosSettings();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(dialogs.shown().last().startsWith(start));
    EXPECT_FALSE(global.FosReferenceSaved);
}

} // namespace fos_test
