/*
 * Tests the history application's oxygen and concentration windows from end to end. Two virtual
 * instruments are added and started through the scan road, the four history forms are built, the
 * history hooks are installed, and the history entry is linked into the launcher entries. Each
 * test measures by clicking start/stop at a set light level and then reads the number shown in a
 * window label. The oxygen test first calibrates through the settings form with low and high
 * standards. The concentration test saves dark and reference from measured scans and sets peak,
 * width and coefficients directly.
 */
#include "core/acquisition/startstop.h"
#include "history/TChemdisp.h"
#include "history/TOxForm.h"
#include "history/Tcalibrationform.h"
#include "history/Toxdisp.h"
#include "history/historyapplication.h"
#include "mainwindow/window/launchers.h"
#include "scanroad_fixture.h"
#include "settle.h"
#include "state/uinames.h"

#include <QLabel>
#include <QPushButton>

#include <memory>

namespace concentrationapps_test {

using core::global;
using core::MainUi;
namespace virt = platform::virt;

// Two virtual instruments measuring through the scan road, the history application's hooks and
// entry, its four forms.
class ConcentrationApps : public scanroad::ScanRoadTest {
protected:
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        ASSERT_TRUE(virt::AddInstrument(instrument("OXA")));
        ASSERT_TRUE(virt::AddInstrument(instrument("OXB")));
        startUp();
        oxForm = std::make_unique<history::TOxForm>();
        oxWindow = std::make_unique<history::Toxdisp>();
        chemWindow = std::make_unique<history::TChemdisp>();
        chemForm = std::make_unique<history::Tcalibrationform>();
        // The registration keeps the hooks installed for the whole test, and TearDown clears it
        // before it resets the forms, so the order of SetUp is undone in reverse.
        historyHooks = history::InstallHistoryHooks();
        // The launcher click functions that take entries reach the history application only
        // through this pointer, and entry is a member so that it lives as long as the test.
        entries.history = &entry;
    }
    void TearDown() override
    {
        historyHooks.clear();
        chemForm.reset();
        chemWindow.reset();
        oxWindow.reset();
        oxForm.reset();
        ScanRoadTest::TearDown();
    }

    // A few scans of both instruments at the light level, then stopped.
    void measureAt(double level)
    {
        for (const char *serial : {"OXA", "OXB"})
            virt::SetLightLevel(serial, level);
        // The first click starts scanning and pass(60) lets scans run. The second click stops, and
        // the last two steps let the stop and any pending frames finish before a label is read.
        core::StartStopbuttonClick(false);
        pass(60);
        core::StartStopbuttonClick(false);
        pass(20);
        testsupport::SettleFrames();
    }

    static double shown(const QLabel *label) { return label->text().toDouble(); }

    std::unique_ptr<history::TOxForm> oxForm;
    std::unique_ptr<history::Toxdisp> oxWindow;
    std::unique_ptr<history::TChemdisp> chemWindow;
    std::unique_ptr<history::Tcalibrationform> chemForm;
    history::HistoryChannelsEntry entry;
    mainwindow::ApplicationEntries entries;
    core::HookRegistration historyHooks;
};

TEST_F(ConcentrationApps, OxygenWindowFollowsTheScansOnceEnabledAfterATwoStandardCalibration)
{
    mainwindow::OxSettingsClick(entries);
    ASSERT_TRUE(oxForm->isVisible());
    measureAt(1.0);
    // The answer is queued before the click that shows this message. The unanswered() check at the
    // end confirms that no other dialog appeared.
    dialogs.answer("Low Oxygen Standard Data Measured !");
    oxForm->Button2->click();
    measureAt(0.5);
    dialogs.answer("High Oxygen Standard Data Measured !");
    oxForm->Button3->click();
    oxForm->Button4->click();
    oxForm->Button6->click();

    mainwindow::OxygenEnabled1Click(entries);
    ASSERT_TRUE(MainUi().checked(ui::OxygenEnabled1));
    ASSERT_TRUE(oxWindow->isVisible());
    // 88 for each of the two instruments plus 40.
    EXPECT_EQ(oxWindow->height(), 88 * 2 + 40);
    measureAt(1.0);
    // Measuring again at light 1.0 and 0.5 repeats the low and high standards, which the
    // calibration maps to about 20 and 100.
    EXPECT_NEAR(shown(oxWindow->Label[0]), 20, 1) << "the low standard";
    measureAt(0.5);
    EXPECT_NEAR(shown(oxWindow->Label[0]), 100, 2) << "the high standard";

    // Closing the window also unchecks the menu item, whereas the concentration test turns its
    // window off through the menu click itself.
    oxWindow->close();
    EXPECT_FALSE(MainUi().checked(ui::OxygenEnabled1));
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(ConcentrationApps, ConcentrationWindowFollowsTheScansOnceEnabled)
{
    core::Global &g = global;
    // Light level 0 gives the dark scan, and each instrument's scope data is copied into its dark
    // buffer.
    measureAt(0);
    for (int ch = 0; ch < 2; ++ch) {
        g.DarkData[ch] = g.ScopeData[ch];
        g.DarkSaved[ch] = true;
    }
    measureAt(1.0);
    for (int ch = 0; ch < 2; ++ch) {
        g.ReferenceData[ch] = g.ScopeData[ch];
        g.ReferenceSaved[ch] = true;
        // c = 100 A over 490 .. 510 nm.
        g.ChemPeak[ch] = 500;
        g.ChemWidth[ch] = 10;
        g.ChemCoefs[ch] = {0, 100, 0, 0};
    }
    mainwindow::ChemEnabled1Click(entries);
    ASSERT_TRUE(MainUi().checked(ui::ChemEnabled1));
    ASSERT_TRUE(chemWindow->isVisible());
    EXPECT_EQ(chemWindow->height(), 88 * 2 + 168);
    // A tenth of the reference light: absorbance 1.
    measureAt(0.1);
    // Absorbance 1 times coefficient 100 shows about 100 in each instrument's label.
    EXPECT_NEAR(shown(chemWindow->Label[0]), 100, 2);
    EXPECT_NEAR(shown(chemWindow->Label[1]), 100, 2);

    mainwindow::ChemEnabled1Click(entries);
    EXPECT_FALSE(MainUi().checked(ui::ChemEnabled1));
    EXPECT_FALSE(chemWindow->isVisible());
}

} // namespace concentrationapps_test
