/*
 * Tests the irradiance setup wizard (TInitFenlowF) on one virtual instrument whose channel 0 maps
 * pixel p to 300 + p nm, with configured pixels 50 to 600 and a scan of all zeros. A case writes
 * counts into that scan. Then check runs the dark check followed by the light check and reports
 * whether a dark file was written and whether the save-settings group appeared. Other tests drive
 * the save-settings controls, the OK button and the auto-configure tick box. StartTimeSeries is
 * replaced by a hook that only records each mode it is given.
 */
#include "core/settings/irrtimesettings.h"
#include "intcal_fixture.h"
#include "irradiance/TInitFenlowF.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace setupwizard_test {

using core::global;
using core::MainUi;
using irradiance::TInitFenlowF;

// Channel 0's last scan at a wavelength (pixel nm - 300).
void counts(double nm, double value)
{
    // The index is nm - 300 because SetUp gives pixel p the wavelength 300 + p, so counts(500,
    // 3000) writes pixel 200; nm must stay within the scan's pixels.
    global.ScopeData[0][static_cast<std::size_t>(nm - 300)] = value;
}

// A virtual instrument; channel 0's wavelengths 300 + p nm, its configured pixels 50 .. 600
// (350 .. 900 nm), its last scan all 0 counts.
class SetupWizard : public irradiancetest::IntCalFixture {
protected:
    void SetUp() override
    {
        IntCalFixture::SetUp();
        startWith({instrument("WIZ1")});
        core::Global &g = global;
        // Each pixel gets its wavelength and a zero count, so every test starts from a dark scan.
        for (std::size_t p = 0; p < g.WavelengthData[0].size(); ++p) {
            g.WavelengthData[0][p] = 300.0 + static_cast<double>(p);
            g.ScopeData[0][p] = 0;
        }
        g.MeasConfigs[0].StartPixel = 50;
        g.MeasConfigs[0].StopPixel = 600;
        // The copy comes after the pixel range is set, so the scan configuration also holds pixels
        // 50 to 600, and it is marked known.
        g.ScanConfigs[0] = g.MeasConfigs[0];
        g.ScanConfigKnown[0] = true;
        // The hook records the mode instead of starting a series; the OK test expects exactly one
        // call, with mode 2.
        core::hooks.StartTimeSeries = [this](uint8_t mode) { started.push_back(mode); };
    }


    // The dark check and the light check on the scan as it is: (dark saved, step 4 shown).
    std::pair<bool, bool> check(bool darkExpected)
    {
        // Resets the controls each check changes, so the state read below comes only from this
        // call's checks.
        dialogs.clear();
        wizard.chkSaveDark->setChecked(true);
        wizard.chkReady->setChecked(false);
        wizard.lblNotDark->hide();
        wizard.lblTooLow->hide();
        wizard.gbIrrTimeSave->hide();
        wizard.btnOK->hide();
        // An answer is queued only when a save is expected; the caller's unanswered() == 0 then
        // confirms the message appeared, and an unexpected message has no answer.
        if (darkExpected)
            dialogs.answer("Dark data has been saved for");
        wizard.DarkShouldBeStable();
        const bool saved = QFile::exists(global.DataDir + "WIZ1.DRK");
        // The dark file is removed so the next case starts without one.
        QFile::remove(global.DataDir + "WIZ1.DRK");
        EXPECT_EQ(wizard.chkSaveDark->isChecked(), saved);
        EXPECT_EQ(!wizard.lblNotDark->isHidden(), !saved);
        // The click runs the light check; its verdict shows as the save group, the OK button and
        // the too-low label.
        wizard.chkReady->click();
        const bool light = !wizard.gbIrrTimeSave->isHidden();
        EXPECT_EQ(wizard.chkReady->isChecked(), light);
        EXPECT_EQ(!wizard.lblTooLow->isHidden(), !light);
        EXPECT_EQ(!wizard.btnOK->isHidden(), light);
        return {saved, light};
    }

    TInitFenlowF wizard;
    std::vector<int> started;
};

TEST_F(SetupWizard, ChecksAroundTheThresholdAndOutsideTheBand)
{
    EXPECT_FALSE(wizard.isVisible());
    EXPECT_TRUE(wizard.lblSaveDark->isHidden());
    EXPECT_FALSE(wizard.chkStartAC->isHidden());
    struct Case {
        const char *name;
        std::function<void()> scan;
        bool darkSaved, lightPasses;
    };
    // At 500 nm, 2999.9 passes only the dark check, 3000 passes both, and 3000.1 passes only the
    // light check. So the dark check accepts up to 3000 and the light check needs at least 3000.
    const Case cases[] = {
        {"just below 3000", [] { counts(500, 2999.9); }, true, false},
        {"exactly 3000", [] { counts(500, 3000); }, true, true},
        {"just above 3000", [] { counts(500, 3000.1); }, false, true},
        {"high only at 375 and 810 nm, and outside the pixels",
         [] {
             // Counts of 60000 at 375 and 810 nm, and at 349 nm (pixel 49, below StartPixel 50),
             // still leave the light check failing.
             counts(375, 60000);
             counts(810, 60000);
             counts(349, 60000);
             counts(376, 100);
         },
         true, false},
        {"no configured pixel in the band (-999)",
         [] {
             // Pixels 0 to 75 cover 300 to 375 nm; the whole scan is 50000 except pixel 76, and
             // the dark save still happens.
             global.MeasConfigs[0].StartPixel = 0;
             global.MeasConfigs[0].StopPixel = 75;
             global.ScopeData[0].assign(global.ScopeData[0].size(), 50000);
             global.ScopeData[0][76] = 0;
         },
         true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        c.scan();
        const auto [dark, light] = check(c.darkSaved);
        EXPECT_EQ(dark, c.darkSaved);
        EXPECT_EQ(light, c.lightPasses);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        // Only the scan is cleared between cases; the pixel range changed by the last case is not
        // restored, so that case must stay last.
        global.ScopeData[0].assign(global.ScopeData[0].size(), 0);
    }
}

TEST_F(SetupWizard, SaveSettingsThenOkStopsChannelZeroClearsMeasuringAndStartsTheSeries)
{
    core::LoadIrrTimeSettings();  // "irrtime62.ini" with its defaults
    global.IrrTimeOutputFile = global.DataDir + "kept.dat";
    wizard.show();
    EXPECT_EQ(wizard.lblIrrTimeSaveFileTo->text(), "to File: " + global.DataDir + "kept.dat");
    wizard.hide();
    // Choosing Yes sets IrrTimeSave at once and shows the backup tick box.
    wizard.rbIrrTimeSaveYes->click();
    EXPECT_TRUE(global.IrrTimeSave);
    EXPECT_FALSE(wizard.chkIrrTimeCreateBackup->isHidden());
    // The answer is queued before the pasted 10.5, whose change handler cuts it to 10 and says so.
    dialogs.answer("10.5 has been changed to 10");
    wizard.edtIrrTimeSaveEvery->setText("10.5");  // pasted
    wizard.edtIrrTimeSaveEveryChange();
    EXPECT_EQ(global.IrrTimeSaveEvery, 10);
    EXPECT_EQ(wizard.edtIrrTimeSaveEvery->text(), "10");

    // A typed name gains ".dat" unless it already ends with it in any letter case: "run1.txt"
    // becomes "run1.txt.dat", while "run1.Dat" is kept.
    const std::pair<const char *, const char *> names[] = {
        {"run1", "run1.dat"}, {"run1.txt", "run1.txt.dat"}, {"run1.Dat", "run1.Dat"}};
    for (const auto &[typed, stored] : names) {
        dialogs.answerFiles("Enter Irradiance vs Time Output Filename", {global.DataDir + typed});
        wizard.btnIrrTimeChangeFilename->click();
        EXPECT_EQ(global.IrrTimeOutputFile, global.DataDir + stored);
        EXPECT_EQ(wizard.lblIrrTimeSaveFileTo->text(), "to File: " + global.DataDir + stored);
    }

    // Measuring, and the irradiance buttons disabled: OK stops channel 0 and shows "Start".
    global.Measuring = true;
    for (const QString &name : {ui::Irrbutton, ui::IrradianceMode1, ui::hcfbtn})
        MainUi().setEnabled(name, false);
    // Cleared so that the check after OK shows the wizard wrote the last chosen name, run1.Dat,
    // back.
    global.IrrTimeOutputFile.clear();
    wizard.btnOK->click();
    EXPECT_EQ(started, std::vector<int>{2});
    EXPECT_FALSE(global.Measuring);
    EXPECT_EQ(MainUi().caption(ui::StartStopbutton), "Start");
    EXPECT_EQ(calls("QVX_StopMeasure"), QStringList{QStringLiteral("QVX_StopMeasure(%1)").arg(global.DeviceHandles[0])})
        << "channel 0's device";
    for (const QString &name : {ui::Irrbutton, ui::IrradianceMode1, ui::hcfbtn})
        EXPECT_TRUE(MainUi().enabled(name)) << name.toStdString();
    EXPECT_EQ(global.IrrTimeOutputFile, global.DataDir + "run1.Dat");
    const QStringList ini = QString::fromLatin1(bytes(dir.file("irrtime62.ini"))).split("\r\n");
    // Entries 128 to 130 of the CRLF-split ini hold the save flag, the interval and the output
    // file.
    EXPECT_EQ(ini.mid(128, 3), (QStringList{"1", "10", global.DataDir + "run1.Dat"}));
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(SetupWizard, StepOnePressesTheAutoConfigureButtonAndStartsTheSearch)
{
    wizard.chkStartAC->click();
    EXPECT_TRUE(MainUi().checked(ui::ACButton));
    EXPECT_FALSE(calls("QVX_Measure").isEmpty()) << "the search measures";
    // A second click unticks the box but leaves the auto-configure button checked.
    wizard.chkStartAC->click();  // unticking does nothing
    EXPECT_TRUE(MainUi().checked(ui::ACButton));
}

} // namespace setupwizard_test
