/*
 * Tests the auto-adjust integration-time page of the irradiance settings form against virtual
 * instruments started through IntCalFixture. The fixture helpers start two dark instruments and
 * record each scan handed to the dark calibration while its page is in front. They also advance
 * driven time in 50 ms steps until a condition holds. The tests cover the six-line irraai.ini
 * (first load, read, save, damaged file, failed write), range checks on the page's edits, the
 * dark-pair check, the two-phase dark calibration and its storage to each device's EEPROM, the
 * dark chart, and scans following a changed maximum time. Dialogs are scripted with dialogs.answer
 * before the call that shows them and counted afterwards.
 */
#include "failing_disk.h"
#include "intcal_fixture.h"

#include "core/acquisition/startstop.h"
#include "core/device/detectorlimits.h"
#include "irradiance/autoadjust.h"
#include "platform/chart/chart.h"
#include "platform/kr4107/kr4107.h"
#include "platform/tabcontrol.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <cstring>
#include <functional>

namespace autoadjustpage_test {

using core::global;
using core::MainUi;
namespace virt = platform::virt;

// The file written when none exists, one value per CRLF line, read back by the first test as:
// apply box, low limit, high limit, maximum integration time, recalculate-averages box, scan
// duration.
const QByteArray kDefaultFile = "0\r\n70\r\n90\r\n500\r\n1\r\n2000\r\n";

// gtest builds a new fixture object for each TEST_F, so seen starts empty in every test and fills
// only after recordScans installs its hook.
class AutoAdjustPage : public irradiancetest::IntCalFixture {
protected:
    // irraai.ini lives in the fixture's dir, so each test reads and writes its own copy.
    QString iniPath() const { return dir.file(QStringLiteral("irraai.ini")); }

    // Two dark instruments without the dynamic dark correction (a library older than 1.7): "VA"
    // (0.56 ms at least, 0.6 ms a scan) and "VB" (2.2 ms at least and a scan), so VA's scans
    // come more than three times as often.
    void startTwoDark()
    {
        // The two detector types give the different least times the tests rely on (0.56 ms and 2.2
        // ms in the range messages and the start of the calibration).
        virt::InstrumentDeclaration a = instrument(QStringLiteral("VA"));
        a.detectorType = core::DetectorHam8378;
        // A 1.6 library keeps dynamic dark off on both channels, and lightLevel 0 makes every scan
        // a dark one.
        a.libraryVersion = QStringLiteral("1.6.0.0");
        a.lightLevel = 0;
        virt::InstrumentDeclaration b = instrument(QStringLiteral("VB"));
        b.detectorType = core::DetectorHam8378b;
        b.libraryVersion = QStringLiteral("1.6.0.0");
        b.lightLevel = 0;
        startWith({a, b});
        // High-resolution ADC is asserted because the stored darks are checked as a quarter of the
        // measured counts.
        ASSERT_EQ(global.NrOfChannels, 2);
        ASSERT_TRUE(global.HighResAdc);
    }

    // Every scan handed to the dark calibration on its page: the channel's time, averages and counts.
    struct Seen {
        // Integration time read from MeasConfigs when the scan arrived.
        float time;
        uint32_t averages;
        std::vector<double> counts;
    };
    void recordScans()
    {
        // The hook records first and forwards afterwards, so the time and averages are those the
        // scan was taken with and not ones a phase change inside ProcessDarkCalibrationData sets
        // next.
        core::hooks.ProcessDarkCalibrationData = [this](uint8_t ch) {
            // Only scans arriving while the auto-adjust page is the current tab are recorded,
            // which is also when the calibration counts them.
            if (settings.PageControl1->page(settings.PageControl1->tabIndex()) == settings.TabAutoAdjust) {
                const core::MeasConfig &m = global.MeasConfigs[ch];
                seen[ch].push_back({m.IntegrationTime, m.NrOfAverages, global.ScopeData[ch]});
            }
            // Forwarding keeps the calibration running; without it the recorded scans would never
            // advance the phases.
            settings.ProcessDarkCalibrationData(ch);
        };
    }
    // The n-th scan (from 1) the channel measured with the averages.
    const Seen &nth(int ch, uint32_t averages, int n) const
    {
        // Counts only the matching-average scans, so nth(ch, 5, 5) is the fifth long-phase scan
        // even when short-phase scans came before it.
        int found = 0;
        for (const Seen &s : seen[ch])
            if (s.averages == averages && ++found == n)
                return s;
        ADD_FAILURE() << "no scan " << n << " with " << averages << " averages on channel " << ch;
        // A static default is returned after the failure so the caller still gets a reference; its
        // counts are empty.
        static const Seen none{};
        return none;
    }
    int countWith(int ch, uint32_t averages) const
    {
        // Used both to wait for a phase's progress and to check how many scans each phase
        // produced.
        return static_cast<int>(std::count_if(seen[ch].begin(), seen[ch].end(),
                                              [&](const Seen &s) { return s.averages == averages; }));
    }

    // Starts the dark calibration on its page with the long time typed first.
    void startCalibration(const QString &longTime)
    {
        // The tabs are unlocked before selecting page 3. Calling edtAAIChange commits the typed
        // long time as leaving the edit would. The no-light prompt is answered ahead because the
        // click shows it before measuring starts.
        settings.UnlockTabs();
        settings.PageControl1->selectTab(3);
        settings.edtAAIMaxInttime->setText(longTime);
        settings.edtAAIChange(settings.edtAAIMaxInttime);
        dialogs.answer(QStringLiteral("Make sure no light enters the connected spectrometer channel(s), then click OK"));
        settings.btnMeasureAAIShortClick();
    }
    // Passes driven time in steps until done() or ms have passed.
    template <typename Done>
    void passUntil(Done done, int ms)
    {
        // done() is tested before each step, so no time passes if it already holds; ms caps the
        // wait, e.g. 20000 allows at most 400 steps of 50 ms.
        for (int t = 0; t < ms && !done(); t += 50)
            pass(50);
    }

    // One list per channel; the tests use at most two instruments here.
    std::array<std::vector<Seen>, 2> seen;
};

// --- "irraai.ini" ----------------------------------------------------------------------------------

TEST_F(AutoAdjustPage, TheSettingsFileIsMadeReadAndSavedWhole)
{
    // The design values, until the first load makes the file and shows its values.
    EXPECT_EQ(settings.edtAAIMinLimit->text(), "40");
    // These are the edits' values before any load, which differ from kDefaultFile's.
    EXPECT_EQ(settings.edtAAIMaxInttime->text(), "1000");
    // With no file present the load writes kDefaultFile and shows its values.
    settings.LoadAutoAdjustSettings(false);
    EXPECT_EQ(bytes(iniPath()), kDefaultFile);
    EXPECT_FALSE(settings.chkAAIApplyAutoAdjust->isChecked());
    EXPECT_TRUE(settings.chkAAIRecalcAvg->isChecked());
    EXPECT_EQ(settings.edtAAIMinLimit->text(), "70");
    EXPECT_EQ(settings.edtAAIMaxLimit->text(), "90");
    EXPECT_EQ(settings.edtAAIMaxInttime->text(), "500");
    EXPECT_EQ(settings.edtAAIScanDuration->text(), "2000");
    EXPECT_EQ(global.AAIMinLimit, 70);
    EXPECT_EQ(global.AAIMaxInttime, 500);
    EXPECT_EQ(global.AAIScanDuration, 2000);
    EXPECT_TRUE(global.AAIRecalcAvg);

    // Read: the edits show the numbers as the file holds them, whole ones without decimals, and
    // the scans take them.
    write(iniPath(), "1\r\n35.4\r\n80\r\n250.5\r\n0\r\n1500\r\n");
    // A whole number shows as "80", not "80.0", and 250.5 keeps its decimal.
    settings.LoadAutoAdjustSettings(false);
    EXPECT_TRUE(settings.chkAAIApplyAutoAdjust->isChecked());
    EXPECT_TRUE(global.AAIApplyAutoAdjust);
    EXPECT_FALSE(settings.chkAAIRecalcAvg->isChecked());
    EXPECT_EQ(settings.edtAAIMinLimit->text(), "35.4");
    EXPECT_EQ(settings.edtAAIMaxLimit->text(), "80");
    EXPECT_EQ(settings.edtAAIMaxInttime->text(), "250.5");
    EXPECT_EQ(global.AAIMinLimit, 35.4);
    EXPECT_EQ(global.AAIMaxLimit, 80);
    EXPECT_EQ(global.AAIScanDuration, 1500);

    // Saved as 23-character reals; a text that is no number writes its last valid value, told once.
    settings.chkAAIApplyAutoAdjust->setChecked(false);
    // The low limit is typed without edtAAIChange; the OK check and save still take 70, as the
    // saved second line shows.
    settings.edtAAIMinLimit->setText(QStringLiteral("70"));
    // "9O" holds a letter O, so the commit rejects it and keeps the previous 80 in use.
    settings.edtAAIMaxLimit->setText(QStringLiteral("9O"));
    settings.edtAAIChange(settings.edtAAIMaxLimit);
    // The comma is read as a decimal point: 0,5 is saved as 5.00000000000000E-0001 and used as
    // 0.5.
    settings.edtAAIScanDuration->setText(QStringLiteral("0,5"));
    // Clearing here drops the dialog for 9O, so the check below sees only what the OK check and
    // save show.
    dialogs.clear();
    ASSERT_TRUE(settings.AutoAdjustOkCheck());
    settings.SaveAutoAdjustSettings();
    // Numbers are written with a leading space, 15 significant digits and a signed four-digit
    // exponent; the two boxes stay as 0 or 1.
    EXPECT_EQ(bytes(iniPath()), "0\r\n"
                                " 7.00000000000000E+0001\r\n"
                                " 8.00000000000000E+0001\r\n"
                                " 2.50500000000000E+0002\r\n"
                                "0\r\n"
                                " 5.00000000000000E-0001\r\n");
    EXPECT_TRUE(dialogs.shown().isEmpty()) << "9O was told when it was typed";
    EXPECT_FALSE(global.AAIApplyAutoAdjust);
    EXPECT_EQ(global.AAIScanDuration, 0.5);

    // Read back as saved.
    settings.edtAAIMaxLimit->setText(QStringLiteral("60"));
    settings.LoadAutoAdjustSettings(false);
    EXPECT_EQ(settings.edtAAIMaxLimit->text(), "80");
    EXPECT_EQ(global.AAIMaxLimit, 80);
}

TEST_F(AutoAdjustPage, ADamagedFileIsKeptAsideAndAFailedSaveChangesNothing)
{
    // Damaged: told once, kept aside, the defaults shown and written in its place.
    const QByteArray damaged = "1\r\n70\r\nninety\r\n500\r\n1\r\n2000\r\n";
    write(iniPath(), damaged);
    // The message names the file, its kept copy, the full path, the line and the bad text.
    dialogs.answer("irraai.ini, kept as irraai.ini.damaged: Invalid numeric input in \"" + iniPath() +
                   "\", line 3: \"ninety\"");
    settings.LoadAutoAdjustSettings(true);
    // The second load finds the rewritten defaults, so the message is shown only once.
    settings.LoadAutoAdjustSettings(true);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(bytes(iniPath() + ".damaged"), damaged);
    EXPECT_EQ(bytes(iniPath()), kDefaultFile);
    // The damaged file's apply value of 1 is not taken, although it came before the bad line.
    EXPECT_FALSE(settings.chkAAIApplyAutoAdjust->isChecked()) << "a file read half-way is not taken";
    EXPECT_FALSE(global.AAIApplyAutoAdjust);
    EXPECT_EQ(settings.edtAAIMinLimit->text(), "70");

    // The file is rewritten first so the failed save can be compared against known bytes.
    write(iniPath(), kDefaultFile);
    settings.edtAAIMinLimit->setText(QStringLiteral("20"));
    ASSERT_TRUE(settings.AutoAdjustOkCheck());
    // The hook returns 5 for paths ending in irraai.ini and -1 for any other path; the save is
    // expected to show one dialog reading irraai.ini and to leave the file as it was.
    testsupport::SetWriteFault(
        [](const QString &path, qint64) -> qint64 { return path.endsWith("irraai.ini") ? 5 : -1; });
    dialogs.answer(QStringLiteral("irraai.ini"));
    settings.SaveAutoAdjustSettings();
    // The hook is cleared before the file is read back, so the check reads the disk as it is.
    testsupport::SetWriteFault({});
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(bytes(iniPath()), kDefaultFile);
}

TEST_F(AutoAdjustPage, AMaximumTimeNoDetectorMeasuresWithIsLimitedAndTold)
{
    startTwoDark();  // VA: 0.56 ms at least, VB: 2.2 ms; both 600000 ms at most
    struct Case {
        const char *what;
        std::function<void()> take;
        QString told;
        QString shown;
        double inUse;
    };
    // The range in each message spans the lower least time of the two detectors (VA's 0.56) up to
    // 600000. A value above is taken as the maximum and a value below as 0.56. 0,1 reads as 0.1,
    // below both detectors.
    const Case cases[] = {
        {"typed", [&] {
             settings.edtAAIMaxInttime->setText(QStringLiteral("1000000"));
             settings.edtAAIChange(settings.edtAAIMaxInttime);
         }, "1000000 is not a valid value (0.56 to 600000.00).", "600000.00", 600000},
        {"from irraai.ini", [&] {
             write(iniPath(), "0\r\n70\r\n90\r\n1000000\r\n1\r\n2000\r\n");
             settings.LoadAutoAdjustSettings(false);
         }, "1000000 is not a valid value (0.56 to 600000.00).", "600000.00", 600000},
        {"below every detector's least", [&] {
             settings.edtAAIMaxInttime->setText(QStringLiteral("0,1"));
             settings.edtAAIChange(settings.edtAAIMaxInttime);
         }, "0,1 is not a valid value (0.56 to 600000.00).", "0.56", 0.56},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Resetting to 500 each round makes the value in use come from the case alone.
        global.AAIMaxInttime = 500;
        dialogs.clear();
        c.take();
        EXPECT_EQ(dialogs.shown(), QStringList{c.told});
        EXPECT_EQ(settings.edtAAIMaxInttime->text(), c.shown);
        EXPECT_FLOAT_EQ(global.AAIMaxInttime, c.inUse);
        // The value in use is what OK saves, and it is told no more.
        dialogs.clear();
        // A clamped value is saved without a further message.
        settings.SaveAutoAdjustSettings();
        EXPECT_TRUE(dialogs.shown().isEmpty());
        double saved = 0;
        // The fourth line (index 3) holds the maximum integration time.
        EXPECT_TRUE(kit::TryReadNumber(QString::fromLatin1(bytes(iniPath()).split('\n').at(3)), saved));
        EXPECT_FLOAT_EQ(saved, c.inUse);
    }
}

// A limit or duration left with a value it cannot use is told once; the scans keep the value in
// use, which the edit then shows.
TEST_F(AutoAdjustPage, AValueTheScansCannotUseIsRefusedWhenLeft)
{
    settings.LoadAutoAdjustSettings(false);  // 70, 90, 500, 2000
    struct Case {
        QLineEdit *edit;
        const char *typed;
        const char *told;
        const char *shown;
    };
    // Both limits must lie within 0 to 100 and the duration must be above 0. A refused text is
    // replaced by the value in use. "35,5" is accepted and left in the edit as typed.
    const Case cases[] = {
        {settings.edtAAIMinLimit, "150", "150 is not a valid value (0 to 100).", "70"},
        {settings.edtAAIMaxLimit, "-5", "-5 is not a valid value (0 to 100).", "90"},
        {settings.edtAAIScanDuration, "0", "0 is not a valid value (above 0).", "2000"},
        {settings.edtAAIMinLimit, "35,5", nullptr, "35,5"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.clear();
        c.edit->setText(QString::fromLatin1(c.typed));
        settings.edtAAIChange(c.edit);
        EXPECT_EQ(dialogs.shown(), c.told ? QStringList{QString::fromLatin1(c.told)} : QStringList{});
        EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.shown));
    }
    // Only the last case changes a value; the three refused ones keep 90 and 2000 in use.
    EXPECT_EQ(global.AAIMinLimit, 35.5);
    EXPECT_EQ(global.AAIMaxLimit, 90);
    EXPECT_EQ(global.AAIScanDuration, 2000);
}

// --- the dark check -------------------------------------------------------------------------------

TEST_F(AutoAdjustPage, TheDarkCheckWantsAUsablePairOnEveryActiveChannel)
{
    virt::InstrumentDeclaration older = instrument(QStringLiteral("VB"));
    older.detectorType = core::DetectorHam8378;  // dynamic dark by library version and black pixels
    older.libraryVersion = QStringLiteral("1.6.0.0");
    startWith({instrument(QStringLiteral("VA")), older});
    struct Case {
        const char *name;
        float shortDark;  // every pixel of the stored short dark
        float longDark;
        float shortTime;
        float longTime;
        bool usable;
    };
    // 2048 pixels: 1/2048 per pixel sums to 1, less does not.
    const Case cases[] = {
        {"a full pair", 480, 500, 1.1f, 100, true},
        {"sums of exactly 1", 1.0f / 2048, -1.0f / 2048, 0.0051f, 0.0051f, true},
        {"0.005f lies below 0.005 ms", 480, 500, 0.005f, 100, false},
        {"short dark sums below 1", 0.9f / 2048, 500, 1.1f, 100, false},
        {"long dark empty", 480, 0, 1.1f, 100, false},
        {"short time below 0.005 ms", 480, 500, 0.0049f, 100, false},
        {"long time below 0.005 ms", 480, 500, 1.1f, 0.004f, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Both channels get the same pair, so they pass or fail together and a failure names both,
        // each followed by a space.
        for (core::DeviceConfig &config : {std::ref(global.DeviceConfigs[0]), std::ref(global.DeviceConfigs[1])}) {
            for (int p = 0; p < 2048; ++p) {
                config.ReflCalFactors[p] = c.shortDark;
                config.SpectrumCorrection[p] = c.longDark;
            }
            // Index 4000 holds the short time and 4001 the long time, as StoreAutoAdjustDarks
            // writes them below.
            config.ReflCalFactors[4000] = c.shortTime;
            config.ReflCalFactors[4001] = c.longTime;
        }
        // DarkSaved is reset so each case's flags come from this check alone.
        global.DarkSaved = {};
        // HasAutoAdjustDarks is asked for channel 1 only; the check after it covers every active
        // channel.
        EXPECT_EQ(irradiance::HasAutoAdjustDarks(1), c.usable);
        const QString missing = irradiance::CheckAutoAdjustDarks();
        EXPECT_EQ(missing, c.usable ? QString() : global.ChannelNames[0] + ' ' + global.ChannelNames[1] + ' ');
        EXPECT_EQ(global.AutoAdjustDarkValid, c.usable);
        EXPECT_EQ(global.DarkSaved[0], c.usable);
        EXPECT_EQ(global.DarkSaved[1], c.usable);
    }
    // An inactive channel is not asked for a pair.
    global.ChannelActive[0] = 0;
    global.DeviceConfigs[1].ReflCalFactors[4001] = 100;
    EXPECT_EQ(irradiance::CheckAutoAdjustDarks(), QString());

    // The dynamic dark correction is switched on where the device has it (type 3), not on the
    // older library.
    global.ChannelActive[0] = 1;
    // Channel 0 uses the default declaration and gets dynamic dark with a forget percentage of
    // 100; channel 1's 1.6 library leaves it off.
    EXPECT_EQ(global.MeasConfigs[0].DynamicDark, 1);
    EXPECT_EQ(global.MeasConfigs[0].ForgetPercentage, 100);
    EXPECT_EQ(global.MeasConfigs[1].DynamicDark, 0);
    EXPECT_TRUE(MainUi().checked(ui::CorrectforDynamicDark1));
}

TEST_F(AutoAdjustPage, AMissingPairIsToldOnSaveAndOnALoadThatWarns)
{
    // Only channel 0 gets a stored pair below, so channel 1's name is the one every message lists.
    startWith({instrument(QStringLiteral("VA")), instrument(QStringLiteral("VB"))});
    for (int p = 0; p < 2048; ++p) {
        global.DeviceConfigs[0].ReflCalFactors[p] = 480;
        global.DeviceConfigs[0].SpectrumCorrection[p] = 520;
    }
    global.DeviceConfigs[0].ReflCalFactors[4000] = 1.1f;
    global.DeviceConfigs[0].ReflCalFactors[4001] = 200;
    const QString name = global.ChannelNames[1];
    write(iniPath(), "1\r\n70\r\n90\r\n500\r\n1\r\n2000\r\n");

    // A load without warning tells nothing and keeps the box checked, but the dark check still
    // leaves AutoAdjustDarkValid false.
    settings.LoadAutoAdjustSettings(false);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_TRUE(settings.chkAAIApplyAutoAdjust->isChecked()) << "the box stays";
    EXPECT_FALSE(global.AutoAdjustDarkValid);

    // The load with warning shows this text, each line ended by a lone CR. Apply stays on in use
    // despite the missing pair.
    dialogs.answer(QStringLiteral("Auto Adjust Integrationtime option is enabled, but no Dark Calibration\r"
                                  "has been performed for the following channel(s): \r") +
                   name + QStringLiteral(" \rPlease switch to the Auto Adjust Integration time TAB in the Irradiance "
                                         "Application \rand perform the dark calibration, or switch off the auto "
                                         "adjust integration time setting"));
    settings.LoadAutoAdjustSettings(true);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(global.AAIApplyAutoAdjust);

    // Saving tells a different text, yet still writes apply as 1 on the first line.
    dialogs.answer(QStringLiteral("No Dark Calibration has been performed for the following channel(s): \r") + name +
                   QStringLiteral(" \rPlease return to the Auto Adjust Integration time TAB and perform the dark "
                                  "calibration,\ror switch off the auto adjust integration time setting"));
    settings.SaveAutoAdjustSettings();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(bytes(iniPath()).startsWith("1\r\n"));

    // Switched off, nothing is checked or told.
    dialogs.clear();
    // With the box unchecked the save neither checks the darks nor tells anything.
    settings.chkAAIApplyAutoAdjust->setChecked(false);
    settings.SaveAutoAdjustSettings();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(global.AAIApplyAutoAdjust);
}

// --- the dark calibration -------------------------------------------------------------------------

TEST_F(AutoAdjustPage, TheCalibrationMeasuresBothPhasesAndStoresTheFifthScans)
{
    startTwoDark();
    recordScans();
    // The short phase runs each channel at its detector's least time with 500 averages, so VB
    // takes 500 × 2.2 ms = 1.1 s a scan and VA 500 × 0.6 ms = 0.3 s.
    startCalibration(QStringLiteral("20"));
    EXPECT_TRUE(global.AutoAdjustDarkRunning);
    EXPECT_TRUE(core::StartStopShowsStop());
    EXPECT_EQ(settings.btnMeasureAAIShort->text(), "Abort Dark Calibration");
    EXPECT_FLOAT_EQ(global.MeasConfigs[0].IntegrationTime, 0.56f);
    EXPECT_FLOAT_EQ(global.MeasConfigs[1].IntegrationTime, 2.2f);
    EXPECT_EQ(global.MeasConfigs[1].NrOfAverages, 500u);
    EXPECT_EQ(settings.lbl_Status1->text(), "Scanning at minimum integrationtime");
    EXPECT_EQ(settings.lbl_Status2->text(), "using 500 averages per scan... 0");

    // VB (1.1 s a scan) has its sixth short scan after VA (0.3 s) has some twenty: VA keeps counting.
    passUntil([&] { return countWith(1, 500) >= 6; }, 20000);
    // Exactly six, because the wait stops at the sixth and one 50 ms step cannot hold two 1.1 s
    // scans.
    ASSERT_EQ(countWith(1, 500), 6);
    EXPECT_GE(countWith(0, 500), 9);
    // VA is still in its short phase: every short scan recorded for it has been counted.
    EXPECT_EQ(settings.darkCalibration().ShortDarkScans[0], countWith(0, 500));
    // After six short scans VB alone moves to the typed 20 ms with 5 averages, and the status
    // labels switch to the long phase.
    EXPECT_FLOAT_EQ(global.MeasConfigs[1].IntegrationTime, 20.0f);
    EXPECT_EQ(global.MeasConfigs[1].NrOfAverages, 5u);
    EXPECT_EQ(settings.lbl_Status3->text(), "Scanning at 20ms integrationtime");
    EXPECT_TRUE(settings.lbl_Status3->isVisibleTo(&settings));
    EXPECT_FALSE(settings.lbl_Status1->isVisibleTo(&settings));

    // The end: measuring stops and the question comes; Yes stores the fifth scans, a quarter of
    // the counts with the 16-bit ADC.
    dialogs.answer(QStringLiteral("Dark Calibration Ready, Save to EEProm?"), platform::mrYes);
    dialogs.answer(QStringLiteral("Calibration successfully stored to eeprom"));
    passUntil([&] { return !global.AutoAdjustDarkRunning; }, 5000);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_FALSE(core::StartStopShowsStop());
    EXPECT_EQ(settings.btnMeasureAAIShort->text(), "Start Dark Calibration");
    EXPECT_EQ(settings.lbl_Status1->text(), "Dark Calibration ready");
    EXPECT_EQ(settings.lbl_Status2->text(), "Calibration stored to eeprom");
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        // VB measured at the long time first: VA's sixth long scan ends it.
        if (ch == 0) {
            // VA reaches its sixth long scan last, which ends the calibration; VB began its long
            // phase earlier and may have more.
            EXPECT_EQ(countWith(ch, 5), 6);
        } else {
            EXPECT_GE(countWith(ch, 5), 6);
        }
        const core::DeviceConfig *eeprom = virt::Eeprom(ch == 0 ? QStringLiteral("VA") : QStringLiteral("VB"));
        ASSERT_NE(eeprom, nullptr);
        const Seen &shortScan = nth(ch, 500, 5);
        const Seen &longScan = nth(ch, 5, 5);
        for (int p : {0, 1000, 2047}) {
            // The fifth scan of each phase is stored at 0.25 times its counts with the
            // high-resolution ADC.
            EXPECT_EQ(eeprom->ReflCalFactors[p], 0.25f * static_cast<float>(shortScan.counts[p])) << p;
            EXPECT_EQ(eeprom->SpectrumCorrection[p], 0.25f * static_cast<float>(longScan.counts[p])) << p;
        }
        EXPECT_GT(eeprom->ReflCalFactors[1000], 300.0f) << "about 1920 / 4";
        // The short time is stored exactly as the channel scanned with it, and the long time as
        // the typed 20 ms.
        EXPECT_EQ(eeprom->ReflCalFactors[4000], shortScan.time);
        EXPECT_FLOAT_EQ(eeprom->ReflCalFactors[4001], 20.0f);
        EXPECT_FLOAT_EQ(longScan.time, 20.0f);
    }
    EXPECT_FALSE(global.AutoAdjustDarkValid) << "only the next check sets it";

    // The darks shown are the new ones.
    EXPECT_EQ(settings.Series13->title(), "Dark_0.56ms");
    EXPECT_EQ(settings.Series14->title(), "Dark_20ms");
    // The chart multiplies the stored value by 4 again, showing counts; the series titles name
    // each phase's time.
    EXPECT_DOUBLE_EQ(settings.Series13->y(1000), 4.0 * virt::Eeprom(QStringLiteral("VA"))->ReflCalFactors[1000]);
}

TEST_F(AutoAdjustPage, TheEndOfTheCalibrationStoresOnlyWhatCanBeStored)
{
    struct Case {
        const char *name;
        int answer;
        std::function<void()> before;
        int failing;  // the channel told of, -1: none
        QString status2;
        bool storedA;
        bool storedB;
    };
    // The No case stores nothing and shows its status line. A failed VB call on QVX_SetParameter
    // with a communication error tells channel 1 and still stores VA. A configuration never read
    // on channel 0 tells channel 0 and still stores VB.
    const Case cases[] = {
        {"No", platform::mrNo, {}, -1, "New calibration NOT saved to eeprom", false, false},
        {"one store fails", platform::mrYes,
         [] { virt::InjectFault({QStringLiteral("QVX_SetParameter"), platform::QVX_ERR_COMMUNICATION, 1, "VB"}); }, 1,
         "", true, false},
        {"a configuration never read", platform::mrYes, [] { global.DeviceConfigRead[0] = false; }, 0, "", false, true},
    };
    bool first = true;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each later case starts from newly declared instruments and EEPROMs, so stored values
        // from the case before cannot count.
        if (!first) {
            TearDown();
            hooked.clear();  // else it would empty the hooks SetUp installs anew
            SetUp();
        }
        first = false;
        startTwoDark();
        // A byte copy taken before the calibration, compared whole when nothing may reach VA.
        const core::DeviceConfig before = *virt::Eeprom(QStringLiteral("VA"));
        startCalibration(QStringLiteral("0.001"));  // kept to the detectors' least times
        if (c.before)
            c.before();
        dialogs.answer(QStringLiteral("Dark Calibration Ready, Save to EEProm?"), c.answer);
        if (c.failing >= 0)
            dialogs.answer(QStringLiteral("Error writing data to EEPROM for channel ") + global.ChannelNames[c.failing]);
        passUntil([&] { return !global.AutoAdjustDarkRunning; }, 20000);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        // The success message stays away in all three cases, since each either declines or has a
        // channel that is not stored.
        EXPECT_FALSE(dialogs.shown().contains(QStringLiteral("Calibration successfully stored to eeprom")));
        // The second status line is visible only when it has text, here only after No.
        EXPECT_EQ(settings.lbl_Status2->isVisibleTo(&settings), !c.status2.isEmpty());
        if (!c.status2.isEmpty()) {
            EXPECT_EQ(settings.lbl_Status2->text(), c.status2);
        }
        const core::DeviceConfig *a = virt::Eeprom(QStringLiteral("VA"));
        const core::DeviceConfig *b = virt::Eeprom(QStringLiteral("VB"));
        // Each long time is the detector's least, not the 0.001 ms typed.
        EXPECT_EQ(a->ReflCalFactors[4001] == 0.56f, c.storedA);
        EXPECT_EQ(b->ReflCalFactors[4001] == 2.2f, c.storedB);
        if (!c.storedA) {
            EXPECT_EQ(std::memcmp(a, &before, sizeof before), 0);
        }
        dialogs.clear();
    }
}

// A device of 4096 pixels gets the 3648 pixels of the captured rows and 0 beyond them.
TEST_F(AutoAdjustPage, ADeviceWiderThanTheCapturedRowsGetsZerosBeyondThem)
{
    virt::InstrumentDeclaration wide = instrument(QStringLiteral("VW"));
    wide.pixels = 4096;
    startWith({wide});
    // With the 16-bit flag off the data is stored without the quarter scaling: 400 + p % 50
    // appears as is.
    global.HighResAdc = false;
    irradiance::DarkCalibration d;
    // reset clears d before the arrays are filled.
    d.reset();
    for (int p = 0; p < core::MaxPixels; ++p) {
        d.ShortDarkData[0][p] = 400.0f + float(p % 50);
        d.LongDarkData[0][p] = 900.0f;
    }
    // DarkCalTimes[0] and [8] end up as the short and long time at 4000 and 4001.
    d.DarkCalTimes[0] = 1.1f;
    d.DarkCalTimes[8] = 300.0f;
    // Values beyond the captured rows stand in for an earlier dark, so the zeros below show they
    // are overwritten.
    for (int p = 3648; p < 4096; ++p)
        virt::Eeprom(QStringLiteral("VW"))->SpectrumCorrection[p] = 7.0f;  // an earlier dark
    // 0 is returned here, where the only device is stored.
    EXPECT_EQ(irradiance::StoreAutoAdjustDarks(d), 0);
    const core::DeviceConfig *eeprom = virt::Eeprom(QStringLiteral("VW"));
    EXPECT_EQ(eeprom->ReflCalFactors[3647], 400.0f + 3647 % 50);
    EXPECT_EQ(eeprom->SpectrumCorrection[3647], 900.0f);
    // 3999 and 4002 sit beside the two time slots and are zeroed like the rest above 3647.
    for (int p : {3648, 3999, 4002, 4095}) {
        EXPECT_EQ(eeprom->ReflCalFactors[p], 0.0f) << p;
        EXPECT_EQ(eeprom->SpectrumCorrection[p], 0.0f) << p;
    }
    EXPECT_EQ(eeprom->ReflCalFactors[4000], 1.1f);
    EXPECT_EQ(eeprom->ReflCalFactors[4001], 300.0f);
}

TEST_F(AutoAdjustPage, AbortLeavingThePageAndClosingTheForm)
{
    startTwoDark();
    recordScans();
    startCalibration(QStringLiteral("20"));
    // Three VA short scans ensure the short phase is counting before the page changes.
    passUntil([&] { return countWith(0, 500) >= 3; }, 10000);

    // Another page in front: the scans go on uncounted.
    settings.ShowPage(QStringLiteral("TabIrrCalibration"));
    const int counted = settings.darkCalibration().ShortDarkScans[0];
    // ScansTaken counts the device's scans whether or not the page counts them, which shows
    // measuring goes on.
    const uint64_t taken = virt::ScansTaken(QStringLiteral("VA"));
    pass(3000);
    EXPECT_GT(virt::ScansTaken(QStringLiteral("VA")), taken + 1);
    EXPECT_EQ(settings.darkCalibration().ShortDarkScans[0], counted);
    // The channel series stays visible while another page is in front.
    EXPECT_TRUE(settings.AAIChannelSeries[0]->visible());
    settings.ShowPage(QStringLiteral("TabAutoAdjust"));
    // At 0.3 s per VA scan, 1.5 s back on the page adds counted scans.
    pass(1500);
    EXPECT_GT(settings.darkCalibration().ShortDarkScans[0], counted);

    // Abort: the measurement stops, nothing is stored, the channels keep the phase's settings.
    virt::ClearCallLog();
    settings.btnMeasureAAIShortClick();
    EXPECT_FALSE(global.AutoAdjustDarkRunning);
    EXPECT_FALSE(core::StartStopShowsStop());
    EXPECT_EQ(settings.btnMeasureAAIShort->text(), "Start Dark Calibration");
    pass(5000);
    EXPECT_TRUE(calls(QStringLiteral("QVX_SetParameter")).isEmpty());
    // The channel keeps the short phase's 500 averages after the abort.
    EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 500u);

    // Closing the form ends the calibration but not the measurement; the next click only stops.
    startCalibration(QStringLiteral("20"));
    // FormClose ends the calibration but leaves the measurement and the abort caption, so the next
    // click only stops measuring.
    settings.FormClose();
    EXPECT_FALSE(global.AutoAdjustDarkRunning);
    EXPECT_TRUE(core::StartStopShowsStop());
    EXPECT_EQ(settings.btnMeasureAAIShort->text(), "Abort Dark Calibration");
    settings.btnMeasureAAIShortClick();
    EXPECT_FALSE(core::StartStopShowsStop());
    EXPECT_EQ(settings.btnMeasureAAIShort->text(), "Start Dark Calibration");
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// --- the stored darks on the chart ----------------------------------------------------------------

TEST_F(AutoAdjustPage, TheLeftAxisEndsOnMultiplesOfAThousand)
{
    struct Case {
        double v;
        double bottom;
        double top;
    };
    // Around zero the ends jump a full thousand: 0 gives -1000..0 and 0.01 gives 0..1000. A
    // negative value gets the same thousand for both ends, e.g. -50 gives -1000 at each.
    const Case cases[] = {
        {1800, 1000, 2000},    // 1000 x trunc(2.79999) = 2000
        {2200, 2000, 3000},
        {2000.01, 2000, 3000},
        {0, -1000, 0},
        {0.01, 0, 1000},
        {-50, -1000, -1000},
        {-1000.01, -2000, -2000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.v);
        EXPECT_DOUBLE_EQ(irradiance::DarkAxisBottom(c.v), c.bottom);
        EXPECT_DOUBLE_EQ(irradiance::DarkAxisTop(c.v), c.top);
    }
}

TEST_F(AutoAdjustPage, TheChosenChannelsStoredDarksAreShown)
{
    startWith({instrument(QStringLiteral("VA")), instrument(QStringLiteral("VB"))});
    core::DeviceConfig &config = global.DeviceConfigs[1];
    // Pixels 0..2047 are filled; only 10..1009 are shown, giving the 1000 points checked below.
    for (int p = 0; p < 2048; ++p) {
        config.ReflCalFactors[p] = 470 + (p % 10);   // x 4: 1880 .. 1916
        config.SpectrumCorrection[p] = 600;          // x 4: 2400
    }
    config.ReflCalFactors[4000] = 1.105f;
    config.ReflCalFactors[4001] = 249.6f;
    global.ChartSeriesLines[1].Color = 0x0000FF;  // red in the low byte
    // Channel 1 shows pixels 10 to 1009, so its series starts at the wavelength of pixel 10.
    global.MeasConfigs[1].StartPixel = 10;
    global.MeasConfigs[1].StopPixel = 1009;

    settings.UnlockTabs();
    settings.PageControl1->selectTab(3);
    EXPECT_TRUE(settings.chkDisplayDark->isChecked());
    ASSERT_EQ(settings.ComboBox3->count(), 2);
    // The bottom axis spans both channels' measured pixels with 4 % to spare.
    const double low = std::min(global.WavelengthData[0][0], global.WavelengthData[1][10]);
    const double high = std::max(global.WavelengthData[0][2047], global.WavelengthData[1][1009]);
    EXPECT_DOUBLE_EQ(settings.AAIChart->bottomAxis().minimum(), low - 0.04 * (high - low));
    EXPECT_DOUBLE_EQ(settings.AAIChart->bottomAxis().maximum(), high + 0.04 * (high - low));

    // Choosing the second name shows channel 1's stored darks times 4: 470 × 4 = 1880 at pixel 10.
    settings.ComboBox3->setCurrentIndex(1);
    settings.ComboBox3Change();
    ASSERT_EQ(settings.Series13->count(), 1000);
    EXPECT_DOUBLE_EQ(settings.Series13->x(0), global.WavelengthData[1][10]);
    EXPECT_DOUBLE_EQ(settings.Series13->y(0), 1880);
    EXPECT_DOUBLE_EQ(settings.Series14->y(999), 2400);
    EXPECT_EQ(settings.Series13->title(), "Dark_1.11ms");  // 1.105f lies above 1.105
    EXPECT_EQ(settings.Series14->title(), "Dark_250ms");
    // 1880 - 100 and 2400 + 100: 1000 .. 3000.
    EXPECT_DOUBLE_EQ(settings.AAIChart->leftAxis().minimum(), 1000);
    EXPECT_DOUBLE_EQ(settings.AAIChart->leftAxis().maximum(), 3000);
    EXPECT_EQ(settings.AAIChannelSeries[1]->title(), global.ChannelNames[1]);
    // Color 0x0000FF, with red in the low byte, becomes QColor(255, 0, 0).
    EXPECT_EQ(settings.AAIChannelSeries[1]->color(), QColor(255, 0, 0));
    EXPECT_TRUE(settings.AAIChannelSeries[1]->visible());
    EXPECT_FALSE(settings.AAIChannelSeries[2]->visible()) << "no third channel";

    // Unchecked: the darks go, the choice is disabled; checked again they come back.
    settings.chkDisplayDark->setChecked(false);
    // The click handler reads the box, so setChecked alone would not clear the series.
    settings.chkDisplayDarkClick();
    EXPECT_EQ(settings.Series13->count(), 0);
    EXPECT_FALSE(settings.Series14->visible());
    EXPECT_FALSE(settings.ComboBox3->isEnabled());
    settings.chkDisplayDark->setChecked(true);
    settings.chkDisplayDarkClick();
    EXPECT_EQ(settings.Series14->count(), 1000);

    // A name that is no channel's changes nothing.
    settings.ComboBox3->addItem(QStringLiteral("Nobody"));
    settings.ComboBox3->setCurrentIndex(2);
    settings.ComboBox3Change();
    EXPECT_EQ(settings.Series14->count(), 1000);
}

// --- the scan road --------------------------------------------------------------------------------

TEST_F(AutoAdjustPage, TheScansFollowAChangedLimitAndABadTextIsToldOnce)
{
    startWith({instrument(QStringLiteral("VA"))});
    // The load gives the defaults first; apply is then switched on, recalculating averages
    // switched off, and the form shown in irradiance mode.
    settings.LoadAutoAdjustSettings(false);
    settings.chkAAIApplyAutoAdjust->setChecked(true);
    settings.chkAAIRecalcAvg->setChecked(false);
    global.MeasMode = core::ModeIrradiance;
    MainUi().setVisible(ui::Form1, true);
    // Starting at 80 ms, above the coming limit of 50, shows the scans bring the time down.
    global.MeasConfigs[0].IntegrationTime = 80;
    global.MeasConfigs[0].NrOfAverages = 1;

    settings.edtAAIMaxInttime->setText(QStringLiteral("50"));
    settings.edtAAIChange(settings.edtAAIMaxInttime);
    // The same call starts measuring here and stops it at the end.
    core::StartStopbuttonClick(false);
    pass(200);
    EXPECT_LE(global.MeasConfigs[0].IntegrationTime, 50.0f);

    dialogs.clear();
    settings.edtAAIMaxInttime->setText(QStringLiteral("fifty"));
    settings.edtAAIChange(settings.edtAAIMaxInttime);
    // Committing the bad text twice tells it only once. The edit then shows the value in use as
    // "50.00". The range starts at 1.10, VA's least time with its default detector.
    settings.edtAAIChange(settings.edtAAIMaxInttime);
    // Pushing the time back to 80 shows the running scans still hold it to the kept 50.
    global.MeasConfigs[0].IntegrationTime = 80;
    pass(500);
    EXPECT_EQ(dialogs.shown(), QStringList{"fifty is not a valid value (1.10 to 600000.00)."});
    EXPECT_EQ(settings.edtAAIMaxInttime->text(), "50.00") << "the value in use";
    EXPECT_LE(global.MeasConfigs[0].IntegrationTime, 50.0f);
    EXPECT_EQ(global.AAIMaxInttime, 50);

    // A new limit is followed within 100 ms of driven time.
    settings.edtAAIMaxInttime->setText(QStringLiteral("20"));
    settings.edtAAIChange(settings.edtAAIMaxInttime);
    pass(100);
    EXPECT_LE(global.MeasConfigs[0].IntegrationTime, 20.0f);
    core::StartStopbuttonClick(false);
}

} // namespace autoadjustpage_test
