/*
 * Tests the FOS correction settings in two parts. One table feeds combinations of saved darks,
 * references and integration times to DecideFosConsistency and checks its decision, its copy order
 * and its three texts. The FosDialog fixture drives a TFOSSettingsF through several paths: FOS.ini
 * load and save, edits checked on leaving and on OK, the reminder after a changed time, and
 * SaveFosReference writing FOSref0.dat. Dialog texts are scripted with dialogs.answer before the
 * call that shows them, and shown() records each text in order.
 */
#include "device_fixture.h"
#include "mainwindow/window/mainmenu.h"
#include "modes/TFOSSettingsF.h"
#include "modes/fossettings.h"
#include "modes/fosswitch.h"
#include "platform/ioerror.h"
#include "platform/radiogroup.h"
#include "state/kit/textfile.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <cstring>

namespace fossettings_test {

using core::global;
using core::MainUi;
using modes::FosCopy;

// Copies each value's eight bytes in the host's byte order, building the exact contents
// SaveFosReference is expected to write.
QByteArray littleEndianDoubles(std::initializer_list<double> values)
{
    QByteArray bytes;
    for (const double v : values) {
        char raw[8];
        std::memcpy(raw, &v, 8);
        bytes.append(raw, 8);
    }
    return bytes;
}

TEST(FosConsistency, EveryBranchWithItsTextsAndCopies)
{
    // Shared pieces of the texts: cannot begins most reports, and differ completes every sentence
    // that ends in an opening bracket, using fosTimeText "100.00" and the other time "120".
    const QString cannot = "Not possible to correct data ";
    const QString differ = "100.00ms) is different from the integration time for the FOS sample channel (120ms)";
    // Five of the flags map one to one onto FosConsistencyFacts, and sameTimes picks the main
    // time. Consistent rows expect empty report, cause and solution.
    struct Case {
        const char *what;
        bool refIsRef, dark, reference, fosDark, fosReference, sameTimes;
        bool consistent;
        FosCopy copy;
        QString report, cause, solution;
    };
    // Differing times only fail a row where the sample reference is the FOS reference or where a
    // missing dark would have to be copied. With everything saved and refIsRef false, other times
    // are still consistent.
    const Case cases[] = {
        {"sample reference, other times", true, true, true, true, true, false, false, FosCopy::None,
         "Not possible to take reference from FOS reference channel",
         "Integration time for FOS reference channel (" + differ,
         "Use the same integration time when a new reference for the sample needs to be saved at the FOS reference "
         "channel"},
        {"sample reference without a reference", true, true, false, true, true, true, false, FosCopy::None,
         "Not possible to calculate reference data from FOS reference channel",
         "To be able to correct for the sensitivity between the FOS reference channel and the FOS sample channel, a "
         "reference and dark must be saved in the main window before the FOS Correction is enabled",
         "Measure the reference material with the FOS sample channel (Quintelle main window) and save a reference and "
         "dark spectrum. Then enable the FOS Correction and measure the same material at the FOS reference channel (FOS "
         "Settings dialog). Save a FOS reference and a FOS dark."},
        {"sample reference, no dark: the FOS dark taken", true, false, true, true, false, true, true,
         FosCopy::FosDarkToDark, {}, {}, {}},
        {"sample reference, no dark of either kind", true, false, true, false, true, true, false, FosCopy::None,
         cannot, "No dark (black button) has been saved", "Save Dark, then enable FOS correction "},
        {"no FOS reference", false, true, true, true, false, true, false, FosCopy::None, cannot,
         "No FOS reference (white button in FOS settings dialog) has been saved",
         "Enable the FOS Correction and save a FOS reference. "},
        {"sample reference with everything: no FOS reference", true, true, true, true, false, true, false,
         FosCopy::None, cannot, "No FOS reference (white button in FOS settings dialog) has been saved",
         "Enable the FOS Correction and save a FOS reference. "},
        {"no FOS dark, same times: the dark taken", false, true, false, false, true, true, true,
         FosCopy::DarkToFosDark, {}, {}, {}},
        {"no FOS dark, other times", false, true, false, false, true, false, false, FosCopy::None, cannot,
         "No FOS dark (black button in FOS settings dialog) has been saved and the integration time for FOS reference "
         "channel (" + differ,
         "Enable the FOS Correction and save a FOS dark. "},
        {"no dark, same times: the FOS dark taken", false, false, false, true, true, true, true,
         FosCopy::FosDarkToDark, {}, {}, {}},
        {"no dark, other times", false, false, false, true, true, false, false, FosCopy::None, cannot,
         "No dark (black button in main window) has been saved and the integration time for FOS reference channel (" +
             differ,
         "Save Dark in main Window, then enable FOS correction "},
        {"everything saved, other times", false, true, false, true, true, false, true, FosCopy::None, {}, {}, {}},
        {"sample reference, everything saved", true, true, true, true, true, true, true, FosCopy::None, {}, {}, {}},
        {"neither dark", false, false, true, false, true, true, false, FosCopy::None, cannot,
         "No dark (black button in main window) has been saved and no FOS dark (black button in FOS settings dialog) "
         "has been saved",
         "Save Dark in main Window, then enable FOS correction and save the dark in the FOS settings dialog"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        modes::FosConsistencyFacts facts;
        facts.refIsRef = c.refIsRef;
        facts.dark = c.dark;
        facts.reference = c.reference;
        facts.fosDark = c.fosDark;
        facts.fosReference = c.fosReference;
        facts.fosTime = 100;
        facts.fosTimeText = "100.00";
        // 100.0009 differs from 100 by 0.0009, below 0.001, so it counts as the same time. 120
        // differs by 20.
        facts.mainTime = c.sameTimes ? 100.0009 : 120;  // within 0.001 ms counts as the same
        facts.mainTimeText = c.sameTimes ? "100.0009" : "120";
        // The decision comes only from the facts, and no dialog is involved.
        const modes::FosConsistency d = modes::DecideFosConsistency(facts);
        EXPECT_EQ(d.consistent, c.consistent);
        EXPECT_EQ(d.copy, c.copy);
        // Compared as std::string so that gtest prints both texts on a mismatch.
        EXPECT_EQ(d.report.toStdString(), c.report.toStdString());
        EXPECT_EQ(d.cause.toStdString(), c.cause.toStdString());
        EXPECT_EQ(d.solution.toStdString(), c.solution.toStdString());
    }
}

// The dialog over channel 0 with four pixels and a detector of type 2 (2.2 ms to 600 s).
class FosDialog : public testsupport::DeviceFixture {
protected:
    // Both directories point at the temporary folder, so FOS.ini and FOSref0.dat land there. The
    // arrays are allocated only after NrOfChannels is set. The main window's 12.5 ms and 7
    // averages become the defaults LoadFosIni writes when no file exists.
    void SetUp() override
    {
        DeviceFixture::SetUp();
        global.ProgramDir = dir.path() + '/';
        global.DataDir = dir.path() + '/';
        global.NrOfChannels = 1;
        global.ChannelActive[0] = 1;
        core::AllocateSpectrumArrays();
        global.DeviceConfigs[0].NrPixels = 4;
        global.DeviceConfigs[0].DetectorType = 2;
        MainUi().setText("EditIntTime", "12.5");
        MainUi().setText("editAverage", "7");
    }
    // Overwrites channel 0's row from its first pixel. The list must not be longer than the row's
    // four pixels.
    static void row(core::ChannelSpectra<double> &rows, std::initializer_list<double> values)
    {
        std::copy(values.begin(), values.end(), rows[0].begin());
    }
    QStringList fosIni() const { return kit::ReadTextLines(dir.file("FOS.ini")); }

    // Constructed together with the fixture, before SetUp runs.
    modes::TFOSSettingsF settings;
};

TEST_F(FosDialog, FosIniStartsFromTheMainWindowAndReadsBackWhatWasSaved)
{
    // With no FOS.ini present, the defaults are written. The six lines are the time, the averages,
    // the mode index, the update index, the seconds and the sample-reference flag, as the save
    // later in this test shows.
    settings.LoadFosIni();
    EXPECT_EQ(fosIni(), QStringList({" 1.25000000000000E+0001", "7", "0", "0", "60", "0"}));
    // The edit shows two decimals of the time taken from the file.
    EXPECT_EQ(settings.edtFOSinttime->text(), "12.50");
    EXPECT_EQ(global.FosIntTime, 12.5f);
    EXPECT_EQ(global.FosAverages, 7);
    // Mode 0 keeps the automatic group hidden.
    EXPECT_FALSE(settings.gbFOSAuto->isVisibleTo(&settings));

    // Auto mode, reference updated continuously, every 45 s, the FOS reference as sample reference.
    settings.edtFOSinttime->setText("33,456");
    settings.edtFOSAverage->setText("3");
    settings.rdgFOSMode->setItemIndex(1);
    settings.rdgFOSModeClick();  // as the click shows the interval
    settings.rgFOSUpdate->setItemIndex(1);
    settings.edtEverySec->setText("45");
    settings.chkRefIsRef->setChecked(true);
    // The globals only take the edits when the OK check passes, so SaveFosIni writes them only
    // after it.
    ASSERT_TRUE(platform::OkCheckPasses(&settings)) << "OK takes the edits";
    settings.SaveFosIni();
    EXPECT_EQ(fosIni(), QStringList({" 3.34560012817383E+0001", "3", "1", "1", "45", "1"}));

    // A second dialog reading the file shows that the values come back from the file and not from
    // the first dialog's widgets.
    modes::TFOSSettingsF other;
    other.LoadFosIni();
    EXPECT_EQ(other.edtFOSinttime->text(), "33.46");
    EXPECT_EQ(global.FosAverages, 3);
    EXPECT_EQ(other.rdgFOSMode->itemIndex(), 1);
    EXPECT_TRUE(other.gbFOSAuto->isVisibleTo(&other));
    EXPECT_EQ(other.rgFOSUpdate->itemIndex(), 1);
    // Update index 1 gives this label, and index 0 gives "Update FOS-reference every", as the
    // damaged-file case below shows.
    EXPECT_EQ(other.lblEvery->text(), "Measure sample every");
    EXPECT_EQ(other.edtEverySec->text(), "45");
    EXPECT_TRUE(other.chkRefIsRef->isChecked());

    // A damaged file is kept aside and the defaults take its place.
    QFile file(dir.file("FOS.ini"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The file also has only three of its six lines.
    file.write("12\r\n3\r\n7\r\n");  // a correction mode that does not exist
    file.close();
    // Scripted before the load, since the load shows the message.
    dialogs.answer("FOS.ini, kept as FOS.ini.damaged");
    other.LoadFosIni();
    // The defaults from the main window are written again in place of the damaged file.
    EXPECT_EQ(fosIni(), QStringList({" 1.25000000000000E+0001", "7", "0", "0", "60", "0"}));
    EXPECT_TRUE(QFile::exists(dir.file("FOS.ini.damaged")));
    EXPECT_EQ(other.lblEvery->text(), "Update FOS-reference every");
    ASSERT_EQ(dialogs.shown().size(), 1);
    EXPECT_TRUE(dialogs.shown()[0].contains("FOS.ini")) << dialogs.shown()[0].toStdString();
}

TEST_F(FosDialog, AnIntegrationTimeNoFloatHoldsDamagesTheFile)
{
    for (const char *time : {"nan", "-inf", "1e300"}) {
        SCOPED_TRACE(time);
        // Removes the previous iteration's copy, so the exists check below proves this iteration
        // made one.
        QFile::remove(dir.file("FOS.ini.damaged"));
        QFile file(dir.file("FOS.ini"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QByteArray(time) + "\r\n3\r\n1\r\n0\r\n45\r\n1\r\n");
        file.close();
        dialogs.clear();
        dialogs.answer("FOS.ini, kept as FOS.ini.damaged");
        settings.LoadFosIni();
        EXPECT_EQ(global.FosIntTime, 12.5f);
        EXPECT_EQ(settings.edtFOSinttime->text(), "12.50");
        EXPECT_EQ(fosIni(), QStringList({" 1.25000000000000E+0001", "7", "0", "0", "60", "0"}));
        EXPECT_TRUE(QFile::exists(dir.file("FOS.ini.damaged")));
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_TRUE(dialogs.shown()[0].contains(QStringLiteral("line 1"))) << dialogs.shown()[0].toStdString();
    }
}

TEST_F(FosDialog, TheEditsAreTakenWhenLeftWithinTheirLimitsAndRefusedByOk)
{
    // Distinct starting values make any edit that is taken visible.
    global.FosIntTime = 50;
    global.FosAverages = 5;
    // Typing takes nothing and tells nothing.
    for (const char *text : {"", "1", "1e", "1e3", "-", "0"}) {
        settings.edtFOSinttime->setText(text);
        settings.edtFOSAverage->setText(text);
    }
    EXPECT_EQ(global.FosIntTime, 50);
    EXPECT_EQ(global.FosAverages, 5);
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // Left, a value is taken within its limits (the detector's 2.20 to 600000.00 ms, 1 to 1024
    // averages); one limited, or a text that is no number, is told once, and the edit shows the
    // value in use.
    struct Left {
        // One row per leave of both edits. The expectations carry over from row to row, so the
        // order of the rows matters.
        QString time, averages;
        QStringList told;
        float timeInUse;
        int16_t averagesInUse;
        QString timeShown, averagesShown;
    };
    // Out-of-range values are limited: 0 becomes 2.2 and 1, and 700000 and 2000 become 600000 and
    // 1024. Texts that are no number keep the previous row's values. " 12 " is taken with its
    // spaces, and the edit keeps what was typed.
    const Left left[] = {
        {" 12 ", " 12 ", {}, 12, 12, " 12 ", " 12 "},
        {"5000", "1024", {}, 5000, 1024, "5000", "1024"},
        {"0", "0", {"0 is not a valid value (2.20 to 600000.00).", "0 is not a valid value (1 to 1024)."}, 2.2f, 1,
         "2.20", "1"},
        {"700000", "2000",
         {"700000 is not a valid value (2.20 to 600000.00).", "2000 is not a valid value (1 to 1024)."}, 600000, 1024,
         "600000.00", "1024"},
        {"1y", "abc", {"1y is not a valid value (2.20 to 600000.00).", "abc is not a valid value (1 to 1024)."}, 600000,
         1024, "600000.00", "1024"},
        {"-3", "2.5", {"-3 is not a valid value (2.20 to 600000.00).", "2.5 is not a valid value (a whole number from 1 to 1024)."}, 2.2f,
         1024, "2.20", "1024"},
        {"30", "", {}, 30, 1024, "30", "1024"},  // an emptied edit shows the averages again
    };
    for (const Left &l : left) {
        SCOPED_TRACE(l.time.toStdString());
        dialogs.clear();
        settings.edtFOSinttime->setText(l.time);
        // Leaving the edit is what checks and takes the value, and what rewrites the edit to the
        // value in use.
        settings.edtFOSinttimeExit();
        settings.edtFOSAverage->setText(l.averages);
        settings.edtFOSAverageExit();
        EXPECT_EQ(dialogs.shown(), l.told);
        EXPECT_EQ(global.FosIntTime, l.timeInUse);
        EXPECT_EQ(global.FosAverages, l.averagesInUse);
        EXPECT_EQ(settings.edtFOSinttime->text(), l.timeShown);
        EXPECT_EQ(settings.edtFOSAverage->text(), l.averagesShown);
    }

    // OK refuses what leaving would limit, and takes nothing until it passes.
    struct Ok {
        QString time, averages;
        QString told;
    };
    // Only the first failing field is told. 1e39 is beyond the float range, and an empty time has
    // its own wording.
    const Ok oks[] = {
        {"1e39", "3", "1e39 is not a valid value (2.20 to 600000.00)."},
        {"", "3", "An empty field is not a valid value (2.20 to 600000.00)."},
        {"20", "5000", "5000 is not a valid value (1 to 1024)."},
        {"20", "-5", "-5 is not a valid value (1 to 1024)."},
    };
    for (const Ok &o : oks) {
        SCOPED_TRACE(o.told.toStdString());
        dialogs.clear();
        settings.edtFOSinttime->setText(o.time);
        settings.edtFOSAverage->setText(o.averages);
        EXPECT_FALSE(platform::OkCheckPasses(&settings));
        EXPECT_EQ(dialogs.shown(), QStringList{o.told});
        // The values stay at the last accepted leave above (30 ms and 1024 averages).
        EXPECT_EQ(global.FosIntTime, 30);
        EXPECT_EQ(global.FosAverages, 1024);
        EXPECT_EQ(settings.edtFOSinttime->text(), o.time) << "the dialog stays on the value typed";
    }
    // OK accepts a comma as the decimal point just as leaving does.
    settings.edtFOSinttime->setText("20,5");
    settings.edtFOSAverage->setText("3");
    EXPECT_TRUE(platform::OkCheckPasses(&settings));
    EXPECT_EQ(global.FosIntTime, 20.5f);
    EXPECT_EQ(global.FosAverages, 3);
}

TEST_F(FosDialog, OkTakesNothingUntilTheIntervalPassesWhereAutoModeShowsIt)
{
    settings.LoadFosIni();
    ASSERT_EQ(settings.rdgFOSMode->itemIndex(), 0);
    // Kept to prove that software mode leaves the interval untouched.
    const int before = settings.everySeconds();
    // Software mode hides the interval and switches by the user's hand: a text there is neither
    // checked nor taken.
    settings.edtFOSinttime->setText("30");
    settings.edtFOSAverage->setText("4");
    settings.edtEverySec->setText("0");
    EXPECT_TRUE(platform::OkCheckPasses(&settings));
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join(" / ").toStdString();
    EXPECT_EQ(settings.everySeconds(), before);

    // Index 1 is auto mode. The click handler is what shows the interval group.
    settings.rdgFOSMode->setItemIndex(1);
    settings.rdgFOSModeClick();
    for (const char *every : {"6x", "0"}) {
        SCOPED_TRACE(every);
        dialogs.clear();
        settings.edtFOSinttime->setText("20");
        settings.edtFOSAverage->setText("5");
        settings.edtEverySec->setText(every);
        // The interval is checked against 1 to 2147483647, the int range. A failing interval
        // blocks the valid time and averages too, so the globals keep 30 ms and 4 from the
        // software-mode OK.
        EXPECT_FALSE(platform::OkCheckPasses(&settings));
        EXPECT_EQ(dialogs.shown(), QStringList{QString(every) + " is not a valid value (1 to 2147483647)."});
        EXPECT_EQ(global.FosIntTime, 30.0f);
        EXPECT_EQ(global.FosAverages, 4);
    }
    settings.edtEverySec->setText("45");
    EXPECT_TRUE(platform::OkCheckPasses(&settings));
    settings.SaveFosIni();
    // Lines: 20 ms, 5 averages, auto mode, update index 0, 45 seconds, sample reference off.
    EXPECT_EQ(fosIni(), QStringList({" 2.00000000000000E+0001", "5", "1", "0", "45", "0"}));
    EXPECT_EQ(settings.everySeconds(), 45);
}

TEST_F(FosDialog, LeavingTheTimeAfterChangingItRemindsOfTheFosDarkAndReference)
{
    const QString reminder = "Do not forget to Save new FOS Dark (black button) and FOS Reference \r(white button) "
                             "after changing the integration time";
    // Stands for typing: entering records the starting time, and setModified marks the edit as
    // changed by the user. The reminder on leaving needs both a modification and a different
    // number.
    auto type = [this](const QString &text) {
        settings.edtFOSinttimeEnter();
        settings.edtFOSinttime->setText(text);
        settings.edtFOSinttime->setModified(true);
    };
    // Sets the starting time before any enter, without a modification.
    settings.edtFOSinttime->setText("20");
    type("30");
    dialogs.answer(reminder);
    settings.edtFOSinttimeExit();
    // 30.0 equals the 30 held on entering, so no reminder is shown.
    type("30.0");  // the same time: no reminder
    settings.edtFOSinttimeExit();
    settings.edtFOSinttimeEnter();  // only entered and left
    settings.edtFOSinttimeExit();
    type("40");
    dialogs.answer(reminder);
    settings.edtFOSinttimeExit();
    // Both scripted reminders were used, and no third was shown.
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.shown(), QStringList({reminder, reminder}));
}

TEST_F(FosDialog, TheFosReferenceKeepsCountsAsMeasuredAndTheFactorToTheSampleReference)
{
    // The smoothing is both copied to FosRefSmoothing and written as the fifth double of the file.
    global.SmoothingPixels[0] = 5;
    // Factor -1 is the value the test fills in beforehand. It shows that the factor row is left
    // alone unless the sample reference is the FOS reference.
    struct Case {
        const char *what;
        bool darkSubtracted, refIsRef;
        QByteArray file;
        std::vector<double> factor;
    };
    // Scope 10, 20, 30, 40 with the dark 1, 2, 3, 4; the sample reference 101, 22, 303, 4004.
    const Case cases[] = {
        {"as measured", false, false, littleEndianDoubles({10, 20, 30, 40, 5}), {-1, -1, -1, -1}},
        {"the subtracted dark added back", true, false, littleEndianDoubles({11, 22, 33, 44, 5}), {-1, -1, -1, -1}},
        // (101 - 1) / (10 - 1), (22 - 2) / (20 - 2), ...; the dark's own counts give 1.
        {"the factor to the sample reference", false, true, littleEndianDoubles({10, 20, 3.0005, 40, 5}),
         {100.0 / 9, 20.0 / 18, 1, 4000.0 / 36}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        global.SavedDarkSubtracted[0] = c.darkSubtracted;
        // Reset for each case, so each case proves that the save sets it.
        global.FosReferenceSaved = false;
        settings.chkRefIsRef->setChecked(c.refIsRef);
        // In the sample-reference case pixel 2 is 3.0005 against a dark of 3. It is written as
        // measured, and its factor is 1.
        row(global.ScopeData, {10, 20, c.refIsRef ? 3.0005 : 30, 40});
        row(global.DarkData, {1, 2, 3, 4});
        row(global.ReferenceData, {101, 22, 303, 4004});
        row(global.FosReferenceFactor, {-1, -1, -1, -1});
        dialogs.answer("FOS Reference saved");
        // The confirmation is scripted before the call, since the save shows it.
        modes::SaveFosReference();
        QFile file(dir.file("FOSref0.dat"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), c.file);
        EXPECT_TRUE(global.FosReferenceSaved);
        EXPECT_EQ(global.FosRefSmoothing[0], 5);
        for (int p = 0; p < 4; ++p)
            EXPECT_DOUBLE_EQ(global.FosReferenceFactor[0][p], c.factor[p]) << p;
    }
    // A file that cannot be written ends the command before the reference counts as saved.
    global.DataDir = dir.path() + "/missing/";
    global.FosReferenceSaved = false;
    EXPECT_THROW(modes::SaveFosReference(), platform::EInOutError);
    EXPECT_FALSE(global.FosReferenceSaved);
}

} // namespace fossettings_test
