/*
 * Checks the LIBS mode end to end: the settings form opened through "&Settings", the check run
 * before a LIBS measurement, a run started through "&Enable", and the whole program's progress
 * window. Each fixture adds virtual instruments of chosen detector types, starts the program and
 * writes settings into "libs.ini" through keep(). A scripted responder in `dialogs` answers each
 * dialog in the order the answers were queued. Entries are keyed by form name or message text, and
 * a callback may fill the form before the queued result closes it. Raw "libs.ini" bytes taken
 * before and after an action show whether anything was written.
 */
#include "core/acquisition/startstop.h"
#include "core/settings/appsettings.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/launchers.h"
#include "mainwindow/window/mainblock.h"
#include "mainwindow/chart/mainchart.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartaxis.h"
#include "modes/TfrmKR4107LIBS.h"
#include "modes/TfrmLIBSProgress.h"
#include "modes/libscheck.h"
#include "modes/libsrun.h"
#include "modes/modesapplication.h"
#include "platform/ioerror.h"
#include "platform/radiogroup.h"
#include "program_fixture.h"
#include "text_lines.h"
#include "scanroad_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <memory>

namespace libssettings_test {

using testsupport::Lines;

using core::global;
using core::MainUi;
using modes::TfrmKR4107LIBS;

namespace virt = platform::virt;

// Gives the raw contents of "libs.ini" in the program directory. A file that cannot be opened
// yields "(none)", so comparing before and after still works when no file exists yet.
QByteArray libsIniBytes()
{
    QFile f(global.ProgramDir + "libs.ini");
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// Instruments of the given detector types, found and active, with the LIBS minimum delay of
// their detectors.
class LibsSettingsTest : public scanroad::ScanRoadTest {
protected:
    void SetUp() override
    {
        // entries.modes must point at the fixture's own entry before any mainwindow handler such
        // as Settings2Click or KR4107LibsEnable1Click is called with `entries`.
        ScanRoadTest::SetUp();
        entries.modes = &entry;
    }
    void startWith(std::initializer_list<uint8_t> detectors, bool sync = false)
    {
        // Instruments are named L0, L1, … by their index. Only the first one gets '1' in sync
        // mode, and each later one is made a sync slave by its serial.
        int i = 0;
        for (const uint8_t type : detectors) {
            virt::InstrumentDeclaration d = instrument(QStringLiteral("L%1").arg(i), sync && i == 0 ? '1' : '0');
            d.detectorType = type;
            // A failed ASSERT here only returns from this helper, so the calling test goes on with
            // fewer instruments.
            ASSERT_TRUE(virt::AddInstrument(d));
            if (sync && i > 0)
                makeSyncSlave(d.serial);
            ++i;
        }
        startUp();
        // One channel per declared instrument, and the program's sync mode must match the one
        // asked for.
        ASSERT_EQ(core::ChannelCount(), i);
        ASSERT_EQ(global.SyncMode, sync);
        // The averages edit starts at 1. The check before a run reads a single channel's averages
        // from this edit, so tests that care set it again.
        MainUi().setText("editAverage", "1");
    }
    // The settings as "libs.ini" holds them.
    static void keep(const std::function<void(core::Global::TLibsSettings &)> &change)
    {
        // The change goes into the global settings and is then saved, so memory and "libs.ini"
        // agree before the code under test runs.
        change(global.LibsSettings);
        core::SaveLibsIni();
    }
    // Fixture-owned, because entries.modes points at it for the whole test.
    modes::SpecialModesEntry entry;
    mainwindow::ApplicationEntries entries;
};

// --- the settings form through "&Settings" ------------------------------------------------------

class LibsSettingsForm : public LibsSettingsTest {
protected:
    // The form Settings2Click shows as "frmKR4107LIBS". The scripted callbacks read and type into
    // its widgets while it is open.
    TfrmKR4107LIBS form;
};

TEST_F(LibsSettingsForm, ShowsTheSettingsWithTheMinimumDelayAndTakesBackWhatWasTyped)
{
    // The item text shows 3.28 µs, the larger of the two detectors' minimums. In the check tests
    // below, one detector type alone gives 1.28 µs and the other 3.28 µs.
    startWith({core::DetectorSonyILX554, core::DetectorSonyILX511});
    keep([](core::Global::TLibsSettings &s) {
        s.FixedIntDelay[0] = 2.5;
        s.NrOfMeasurements = 12;
        s.IntDelayFirst[0] = 1.2501;  // shown to the hundredth
        s.TimeBetweenScans = 250;
        s.LaserDelay = 0.5;
    });
    // Runs while the form is shown. The form is then closed with the default result, which takes
    // the typed values.
    dialogs.then("frmKR4107LIBS", [&](const platform::DialogRequest &) {
        EXPECT_EQ(form.rdgHardwareSetup->item(1),
                  "Laser triggers Spectrometer at pin 6 of 26 pins HD connector, minimum IntegrationtimeDelay = "
                  "3.28 \u00B5s, Singlescan per trigger");
        EXPECT_EQ(form.edtFixedIntDelay->text(), "2.50");
        EXPECT_EQ(form.edtNrms->text(), "12");
        EXPECT_EQ(form.edtIntDelayFirst->text(), "1.25");
        EXPECT_EQ(form.edtTimeBetween->text(), "250");
        EXPECT_EQ(form.edtLaserDelay->text(), "0.50");
        EXPECT_EQ(form.rdgHardwareSetup->itemIndex(), 0);
        // What a user changes.
        form.edtFixedIntDelay->setText("3,75");
        // -1 is allowed as a count (the check below treats it as endless), whereas 0 and -2 are
        // refused.
        form.edtNrms->setText("-1");
        // Both boxes start unchecked here, so one click each turns them on.
        form.chkAutoSave->click();
        form.chkDisableGraph->click();
        form.edtIntDelayLast->setText("9.5");
        form.edtTimeBetween->setText("40");
        form.edtPulsewidth->setText("20");
        // Setup 1 is the laser triggering the spectrometer, the item whose text was checked above.
        form.rdgHardwareSetup->button(1)->click();
        form.chkSingleScanonHWTrigger->setChecked(true);
    });
    mainwindow::Settings2Click(entries);

    const core::Global::TLibsSettings &s = global.LibsSettings;
    EXPECT_EQ(s.FixedIntDelay[0], 3.75);
    EXPECT_EQ(s.NrOfMeasurements, -1);
    EXPECT_TRUE(s.AutoSaveSpectra);
    EXPECT_TRUE(s.DisableGraph);
    // The edit still shows "1.25". Because it was not changed, the stored 1.2501 survives rather
    // than being rounded to what is shown.
    EXPECT_EQ(s.IntDelayFirst[0], 1.2501) << "an edit left as shown keeps the value it shows";
    EXPECT_EQ(s.IntDelayLast[0], 9.5);
    EXPECT_EQ(s.TimeBetweenScans, 40u);
    EXPECT_EQ(s.PulseWidth, 20.0);
    EXPECT_EQ(s.HardwareSetup, 1);
    EXPECT_TRUE(s.SingleScanOnHWTrigger);
    // Kept in "libs.ini": what a new read gives.
    global.LibsSettings = {};
    core::LoadLibsIni();
    EXPECT_EQ(global.LibsSettings.FixedIntDelay[0], 3.75);
    EXPECT_EQ(global.LibsSettings.HardwareSetup, 1);
    EXPECT_EQ(global.LibsMinIntDelay, 3.28);
}

// Each case types one value. Cancel, or OK on a value that is refused, must leave both the file
// and the loaded count of 5 untouched.
TEST_F(LibsSettingsForm, CancelOrARefusedValueLeavesLibsIniAsItWas)
{
    startWith({core::DetectorSonyILX554});
    keep([](core::Global::TLibsSettings &s) { s.NrOfMeasurements = 5; });
    const QByteArray before = libsIniBytes();
    struct Case {
        const char *what;
        const char *field;
        QString text;
        // A refused case expects this exact message. An empty one means the form is closed with
        // Cancel and no message is expected.
        QString told;  // empty: Cancel
    };
    const Case cases[] = {
        {"Cancel", "edtFixedIntDelay", "7", {}},
        {"measurements beyond 16 bits", "edtNrms", "40000", "40000 is not a valid value (-1 or 1 to 32767)."},
        {"measurements below -1", "edtNrms", "-2", "-2 is not a valid value (-1 or 1 to 32767)."},
        {"no measurement", "edtNrms", "0", "0 is not a valid value (-1 or 1 to 32767)."},
        {"no count", "edtNrms", "", "An empty field is not a valid value (-1 or 1 to 32767)."},
        {"a negative time between scans", "edtTimeBetween", "-5", "-5 is not a valid value (0 to 2147483647)."},
        {"a time between scans in exponent form", "edtTimeBetween", "4e2",
         "4e2 is not a valid value (a whole number from 0 to 2147483647)."},
        // The timing hardware counts 48 ticks per microsecond in 32 bits: a delay's ticks are
        // (delay - 0.02 us + 20.84 ns) x 48 + 0.5, so (4294967295 - 0.5) / 48 = 89478485.302 us,
        // less 20.84 ns, plus 0.02 us: 89478485.301 us.
        {"a delay that is no number", "edtFixedIntDelay", "abc", "abc is not a valid value (at most 89478485.30)."},
        {"a delay beyond the ticks", "edtFixedIntDelay", "1E39", "1E39 is not a valid value (at most 89478485.30)."},
        {"a laser delay beyond them", "edtLaserDelay", "89478485.31", "89478485.31 is not a valid value (at most 89478485.30)."},
        {"a pulse width that is no number", "edtPulsewidth", "1,5x", "1,5x is not a valid value (at most 89478485.30)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        dialogs.clear();
        QLineEdit *field = form.findChild<QLineEdit *>(c.field);
        const bool refused = !c.told.isEmpty();
        // The extra value typed in edtTimeBetween shows that a refusal also drops valid edits. OK
        // is answered for a refused value, Cancel otherwise.
        dialogs.then("frmKR4107LIBS", [&](const platform::DialogRequest &) {
            form.edtTimeBetween->setText("40");  // another value typed
            field->setText(c.text);
        }, refused ? platform::mrOk : platform::mrCancel);
        // OK refused: the form stays open on the field, then Cancel.
        if (refused)
            dialogs.then("frmKR4107LIBS", [&](const platform::DialogRequest &) {
                EXPECT_TRUE(form.isVisible());
                EXPECT_EQ(form.focusWidget(), field);
            }, platform::mrCancel);
        mainwindow::Settings2Click(entries);
        // Every queued answer must have been used; a leftover means a dialog the case expected
        // never appeared.
        EXPECT_EQ(dialogs.unanswered(), 0u);
        if (refused) {
            // shown()[0] is the form itself, so index 1 is the refusal message.
            EXPECT_EQ(Lines(dialogs.shown().mid(1, 1)), Lines({c.told}));
        }
        EXPECT_EQ(libsIniBytes(), before);
        EXPECT_EQ(global.LibsSettings.NrOfMeasurements, 5);
    }

    // On screen: Cancel (or Esc) takes nothing of what was typed.
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Esc" : "Cancel");
        // With no responder the form runs its real modal loop. The previous responder is kept so
        // it can be restored afterwards.
        platform::DialogResponder *script = platform::SetDialogResponder(nullptr);
        // A zero-delay timer fires once the form's own event loop is running, so the typing and
        // closing happen on the open form.
        QTimer::singleShot(0, &form, [&] {
            form.edtTimeBetween->setText("40");
            if (escape)
                form.reject();
            else
                form.btnCancel->click();
        });
        mainwindow::Settings2Click(entries);
        platform::SetDialogResponder(script);
        EXPECT_EQ(libsIniBytes(), before);
        // TimeBetweenScans stays at the 1000 it already had, not the typed 40.
        EXPECT_EQ(global.LibsSettings.TimeBetweenScans, 1000u);
    }

    // The refused value corrected on the open form: every value typed is taken.
    dialogs.clear();
    dialogs.then("frmKR4107LIBS", [&](const platform::DialogRequest &) {
        form.edtTimeBetween->setText("40");
        form.edtNrms->setText("abc");
    });
    dialogs.then("frmKR4107LIBS", [&](const platform::DialogRequest &) { form.edtNrms->setText("7"); });
    mainwindow::Settings2Click(entries);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(global.LibsSettings.NrOfMeasurements, 7);
    EXPECT_EQ(global.LibsSettings.TimeBetweenScans, 40u);
    EXPECT_NE(libsIniBytes(), before);
}

// For each of the eight combinations of setup, variable delay and single scan, the enabling seen
// when the form opens must match what clicking the same choices produces.
TEST_F(LibsSettingsForm, ItsClicksEnableWhatTheSetupUsesAsTheFilledFormDoes)
{
    startWith({core::DetectorSonyILX554});
    // A disabled edit shows the background Qt gives a field that takes no input, not black.
    const QColor disabled = QLineEdit().palette().color(QPalette::Disabled, QPalette::Base);
    for (const uint8_t setup : {0, 1})
        for (const bool variable : {false, true})
            for (const bool single : {false, true}) {
                SCOPED_TRACE(testing::Message() << "set-up " << int(setup) << (variable ? ", variable" : "")
                                                << (single ? ", single scan" : ""));
                keep([&](core::Global::TLibsSettings &s) {
                    s.HardwareSetup = setup;
                    s.VariableIntDelay = variable;
                    s.SingleScanOnHWTrigger = single;
                });
                // Laser settings only where the spectrometer fires the laser; its pacing only
                // without a single scan per trigger; the first and last delay with the variable
                // delay.
                const auto expectEnabling = [&](const char *when) {
                    SCOPED_TRACE(when);
                    EXPECT_EQ(form.GroupBox2->isEnabled(), setup == 0);
                    EXPECT_EQ(form.edtPulsewidth->isEnabled(), setup == 0);
                    EXPECT_EQ(form.chkSingleScanonHWTrigger->isEnabled(), setup == 0);
                    EXPECT_EQ(form.edtTimeBetween->isEnabled(), setup == 0 && !single);
                    EXPECT_EQ(form.Label8->isEnabled(), setup == 0 && !single);
                    EXPECT_EQ(form.Label9->isEnabled(), setup == 0 && !single);
                    if (setup == 0) {
                        EXPECT_EQ(form.edtIntDelayFirst->isEnabled(), variable);
                        EXPECT_EQ(form.edtIntDelayLast->isEnabled(), variable);
                        EXPECT_EQ(form.Label5->isEnabled(), variable);
                    }
                    if (setup == 0) {
                        // Enabled edits have a white background, and disabled ones the palette's
                        // disabled base.
                        EXPECT_EQ(form.edtTimeBetween->palette().color(QPalette::Base),
                                  single ? disabled : QColor(Qt::white));
                        EXPECT_EQ(form.edtIntDelayFirst->palette().color(QPalette::Base),
                                  variable ? QColor(Qt::white) : disabled);
                    }
                };
                // The form is checked as it opens with the saved settings and then cancelled, so
                // the file stays as keep() left it.
                dialogs.then("frmKR4107LIBS", [&](const platform::DialogRequest &) { expectEnabling("filled"); },
                             platform::mrCancel);
                mainwindow::Settings2Click(entries);

                // The same choices clicked: the other set-up and back, the boxes off and on.
                form.rdgHardwareSetup->button(1 - setup)->click();
                form.rdgHardwareSetup->button(setup)->click();
                for (QCheckBox *box : {form.chkVariableIntDelay, form.chkSingleScanonHWTrigger}) {
                    // Each box is flipped without a click and then clicked back, so its click
                    // handler runs with the saved state.
                    box->setChecked(!box->isChecked());
                    box->click();
                }
                expectEnabling("clicked");
                // These are checked only after the clicks: the fixed delay edit and its label are
                // on exactly when the variable delay is off.
                EXPECT_EQ(form.edtFixedIntDelay->isEnabled(), !variable) << "fixed or variable delay";
                EXPECT_EQ(form.Label1->isEnabled(), !variable);
                if (setup == 1) {
                    EXPECT_EQ(form.edtIntDelayFirst->isEnabled(), variable);
                }
            }
}

// --- the check before a run ----------------------------------------------------------------------

class LibsCheck : public LibsSettingsTest {};

// Appended to every setup-0 minimum message. "\r" separates lines in these messages.
const QString kSetup0Note = "\rIn this setup, the integration time starts just before the TTL-Out at pin 23";
// Asked after all correction messages whenever at least one correction was made. Yes continues
// with the corrected settings.
const QString kQuestion = "One or more changes have been suggested,\rClick Yes to proceed the LIBS measurement with the "
                          "new settings\rClick No to Cancel this LIBS measurement";

// Each case starts from default settings changed by `set`. Every correction message must appear
// once, in order, followed by one question answered Yes. `check` runs on memory and, after a
// reload, on the file.
TEST_F(LibsCheck, EachCorrectionIsToldAndConfirmedOnce)
{
    struct Case {
        const char *what;
        uint8_t detector;
        std::function<void(core::Global::TLibsSettings &)> set;
        // With no messages the check must show nothing at all, not even the question.
        QStringList messages;  // before the question; none: no question
        std::function<void(const core::Global::TLibsSettings &)> check;
    };
    using S = core::Global::TLibsSettings;
    const Case cases[] = {
        {"set-up 1, type 10, fixed 2.0 us: raised to its minimum", core::DetectorSonyILX511,
         [](S &s) {
             s.HardwareSetup = 1;
             s.FixedIntDelay[0] = 2.0;
         },
         {"Integration Delay in this hardware setup will be about 3.28 \u00B5s\rThis is the minimum time required "
          "before the integration time starts after a trigger is received at pin 6"},
         [](const S &s) { EXPECT_EQ(s.FixedIntDelay[0], 3.28); }},
        {"set-up 1, type 3, fixed at the minimum", core::DetectorSonyILX554,
         [](S &s) {
             s.HardwareSetup = 1;
             s.FixedIntDelay[0] = 1.28;
         },
         {}, [](const S &s) { EXPECT_EQ(s.FixedIntDelay[0], 1.28); }},
        {"set-up 1, type 5, variable: both delays below 0.28 us", core::DetectorTCD1304,
         [](S &s) {
             s.HardwareSetup = 1;
             s.VariableIntDelay = true;
             s.IntDelayFirst[0] = 0.1;
             s.IntDelayLast[0] = 0.2;
             s.FixedIntDelay[0] = 0;  // not in use
         },
         {"First Integration Delay will be set to minimum, which is 0.28 \u00B5s",
          "Last Integration Delay will be set to minimum, which is 0.28 \u00B5s"},
         [](const S &s) {
             EXPECT_EQ(s.IntDelayFirst[0], 0.28);
             EXPECT_EQ(s.IntDelayLast[0], 0.28);
             EXPECT_EQ(s.FixedIntDelay[0], 0);
         }},
        {"set-up 0, fixed -0.02 us passes", core::DetectorSonyILX554,
         [](S &s) { s.FixedIntDelay[0] = -0.02; }, {}, [](const S &s) { EXPECT_EQ(s.FixedIntDelay[0], -0.02); }},
        {"set-up 0, fixed -0.03 us", core::DetectorSonyILX554, [](S &s) { s.FixedIntDelay[0] = -0.03; },
         {"Integration Delay will be set to minimum, which is -0.02 \u00B5s" + kSetup0Note},
         [](const S &s) { EXPECT_EQ(s.FixedIntDelay[0], -0.021); }},
        {"set-up 0, variable: first and last below -0.022 us", core::DetectorSonyILX554,
         [](S &s) {
             s.VariableIntDelay = true;
             s.IntDelayFirst[0] = -1;
             s.IntDelayLast[0] = -0.03;
         },
         {"First Integration Delay will be set to minimum, which is -0.02 us" + kSetup0Note,
          "Last Integration Delay will be set to minimum, which is -0.02 \u00B5s" + kSetup0Note},
         [](const S &s) {
             EXPECT_EQ(s.IntDelayFirst[0], -0.021);
             EXPECT_EQ(s.IntDelayLast[0], -0.021);
         }},
        {"set-up 0, a pulse width of 1000 us is kept", core::DetectorSonyILX554, [](S &s) { s.PulseWidth = 1000; }, {},
         [](const S &s) { EXPECT_EQ(s.PulseWidth, 1000); }},
        {"set-up 0, a pulse width above 1000 us", core::DetectorSonyILX554, [](S &s) { s.PulseWidth = 1000.01; },
         {"Pulse width will be set to maximum, which is 1000 \u00B5s"}, [](const S &s) { EXPECT_EQ(s.PulseWidth, 1000); }},
        {"set-up 1 leaves the pulse width alone", core::DetectorTCD1304,
         [](S &s) {
             s.HardwareSetup = 1;
             s.PulseWidth = 5000;
         },
         {}, [](const S &s) { EXPECT_EQ(s.PulseWidth, 5000); }},
        {"endless with a variable delay", core::DetectorSonyILX554,
         [](S &s) {
             s.NrOfMeasurements = -1;
             s.VariableIntDelay = true;
             s.IntDelayFirst[0] = 1.5;
             s.IntDelayLast[0] = 4;
         },
         {"Variable integration delay cannot be used when NrOfMeasurements is infinite \rFixed integration delay "
          "has been set to 1.50 \u00B5s"},
         [](const S &s) {
             EXPECT_FALSE(s.VariableIntDelay);
             EXPECT_EQ(s.FixedIntDelay[0], 1.5);
         }},
        {"endless with equal delays keeps the variable delay", core::DetectorSonyILX554,
         [](S &s) {
             s.NrOfMeasurements = -1;
             s.VariableIntDelay = true;
             s.IntDelayFirst[0] = 1.5;
             // Limits 0.0005 µs apart count as equal, so an endless run keeps the variable delay.
             s.IntDelayLast[0] = 1.5005;
         },
         {}, [](const S &s) { EXPECT_TRUE(s.VariableIntDelay); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case needs a fresh fixture, because startWith adds instruments and starts the
        // program.
        TearDown();
        SetUp();
        dialogs.clear();
        startWith({c.detector});
        // The file is read, then the in-memory settings are reset to defaults and changed by the
        // case. The file's bytes before the check are therefore those read, not the case's values.
        core::LoadLibsIni();
        global.LibsSettings = {};
        c.set(global.LibsSettings);
        // With one channel the check takes the averages from this edit, as the next two checks
        // show.
        MainUi().setText("editAverage", "4");
        MainUi().setChecked("KR4107LibsEnable1", true);
        const QByteArray before = libsIniBytes();
        const bool asks = !c.messages.isEmpty();
        for (const QString &m : c.messages)
            dialogs.answer(m);
        if (asks)
            dialogs.answer(kQuestion, platform::mrYes);

        // True means the run may go on, either after Yes or because nothing needed asking.
        EXPECT_TRUE(modes::kr4107LibsU_CheckSettings());
        EXPECT_EQ(Lines(dialogs.shown()), Lines(asks ? c.messages + QStringList{kQuestion} : QStringList{}));
        c.check(global.LibsSettings);
        EXPECT_EQ(global.LibsSettings.NrOfAverages, 4u) << "the one channel's averages edit";
        EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 4u);
        // Yes keeps the corrected settings in "libs.ini"; nothing to confirm writes nothing.
        EXPECT_EQ(libsIniBytes() != before, asks);
        if (asks) {
            global.LibsSettings = {};
            core::LoadLibsIni();
            c.check(global.LibsSettings);
        }
        // A check that passes leaves "&Enable" checked.
        EXPECT_TRUE(MainUi().checked("KR4107LibsEnable1"));
    }
}

// A measurement is already running. No cancels the LIBS run and leaves everything else as it was;
// Yes saves the correction and stops the measurement.
TEST_F(LibsCheck, NoCancelsTheRunAndYesOrNoChangeStopsARunningMeasurement)
{
    startWith({core::DetectorSonyILX511});
    core::LoadLibsIni();
    const QByteArray before = libsIniBytes();
    // Setup 1 with a 1.0 µs delay on this detector is below its minimum, so a correction message
    // and the question follow.
    global.LibsSettings.HardwareSetup = 1;
    global.LibsSettings.FixedIntDelay[0] = 1.0;
    MainUi().setChecked("KR4107LibsEnable1", true);
    core::StartStopbuttonClick(false);
    ASSERT_TRUE(global.Measuring);

    dialogs.answer("Integration Delay").answer(kQuestion, platform::mrNo);
    EXPECT_FALSE(modes::kr4107LibsU_CheckSettings());
    EXPECT_FALSE(MainUi().checked("KR4107LibsEnable1"));
    EXPECT_EQ(libsIniBytes(), before);
    EXPECT_TRUE(global.Measuring) << "a cancelled run stops nothing";

    dialogs.answer("Integration Delay").answer(kQuestion, platform::mrYes);
    // Set again so a correction is still due, whatever the refused check left in memory.
    global.LibsSettings.FixedIntDelay[0] = 1.0;
    EXPECT_TRUE(modes::kr4107LibsU_CheckSettings());
    EXPECT_FALSE(global.Measuring);
    EXPECT_EQ(caption(), "Start");
    EXPECT_NE(libsIniBytes(), before);

    core::StartStopbuttonClick(false);
    dialogs.clear();
    // What Yes saved needs no further correction, so the check passes without a single dialog.
    EXPECT_TRUE(modes::kr4107LibsU_CheckSettings()) << "nothing left to correct";
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(global.Measuring);
}

// Two channels with different average counts are asked for one count until a valid integer is
// typed or the box is cancelled. The count is then given to both channels, the LIBS settings and
// the averages edit.
TEST_F(LibsCheck, SeveralChannelsTakeOneAverageCountAskedUntilItIsOne)
{
    struct Case {
        const char *what;
        bool sync;
        std::vector<uint32_t> averages;
        std::vector<std::pair<QString, int>> typed;  // answers to the input box
        uint32_t taken;
    };
    const Case cases[] = {
        {"an integer after refused counts", false, {10, 20}, {{"x", platform::mrOk}, {"0", platform::mrOk},
                                                              {"65536", platform::mrOk}, {"-1", platform::mrOk},
                                                              {"2.5", platform::mrOk}, {"65535", platform::mrOk}}, 65535},
        {"Cancel takes the first channel's", false, {10, 20}, {{"x", platform::mrOk}, {"30", platform::mrCancel}}, 10},
        {"equal counts in sync mode: nothing asked", true, {7, 7}, {}, 7},
        {"equal counts outside sync mode: only the advice", false, {7, 7}, {}, 7},
    };
    const QString prompt = "In MultiChannel LIBS measurements, NrOfAverage must be the same for all channels";
    const QString advice = "It is strongly recommended to set the spectrometers into syncmode\rMenu option: Setup - Hardware";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        dialogs.clear();
        startWith({core::DetectorSonyILX554, core::DetectorSonyILX554}, c.sync);
        core::LoadLibsIni();
        for (int ch = 0; ch < 2; ++ch)
            global.MeasConfigs[ch].NrOfAverages = c.averages[ch];
        QStringList expected;
        for (const auto &[text, result] : c.typed) {
            // Answers the input box with this text and result.
            dialogs.answer(prompt, result, text);
            expected << prompt;
        }
        // Outside sync mode the advice comes after the prompts.
        if (!c.sync) {
            dialogs.answer(advice);
            expected << advice;
        }
        // The question follows only when the count was asked for.
        if (!c.typed.empty()) {
            dialogs.answer(kQuestion, platform::mrYes);
            expected << kQuestion;
        }

        EXPECT_TRUE(modes::kr4107LibsU_CheckSettings());
        EXPECT_EQ(Lines(dialogs.shown()), Lines(expected));
        for (const platform::DialogRequest &r : dialogs.requests())
            if (r.kind == platform::DialogKind::Input) {
                // Every input box offers the first channel's count as its starting text.
                EXPECT_EQ(r.value, QString::number(c.averages[0])) << "the first channel's count offered";
            }
        EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, c.taken);
        EXPECT_EQ(global.MeasConfigs[1].NrOfAverages, c.taken);
        EXPECT_EQ(global.LibsSettings.NrOfAverages, c.taken);
        EXPECT_EQ(MainUi().text("editAverage"), QString::number(c.taken));
    }
}

// With one channel, an averages edit outside 1 to 65535 or not a number throws. The channel's
// count stays at 3, and "&Enable" is unchecked.
TEST_F(LibsCheck, OneChannelRefusesAnAveragesEditOutsideItsRange)
{
    startWith({core::DetectorSonyILX554});
    core::LoadLibsIni();
    for (const QString text : {"-1", "0", "65536", "abc"}) {
        SCOPED_TRACE(text.toStdString());
        MainUi().setChecked("KR4107LibsEnable1", true);
        global.MeasConfigs[0].NrOfAverages = 3;
        MainUi().setText("editAverage", text);
        EXPECT_THROW(modes::kr4107LibsU_CheckSettings(), platform::EConvertError);
        EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 3u);
        EXPECT_FALSE(MainUi().checked("KR4107LibsEnable1"));
    }
}

// --- a run through "&Enable" ----------------------------------------------------------------------

class LibsEnable : public LibsSettingsTest {
protected:
    void SetUp() override
    {
        LibsSettingsTest::SetUp();
        // Acquisition and modes hooks are installed so a LIBS run can scan and be processed. The
        // progress form must exist before "&Enable" shows it.
        m_acquisition = core::InstallAcquisitionHooks();
        m_modes = modes::InstallModesHooks();
        progress = std::make_unique<modes::TfrmLIBSProgress>();
    }
    void TearDown() override
    {
        // Released in reverse order: the form first, then the hooks, then the base fixture.
        progress.reset();
        m_modes.clear();
        m_acquisition.clear();
        LibsSettingsTest::TearDown();
    }
    std::unique_ptr<modes::TfrmLIBSProgress> progress;

private:
    core::HookRegistration m_acquisition;
    core::HookRegistration m_modes;
};

// Setup 1 waits for hardware triggers. Two measurements of two averages take four triggers.
// Closing the progress window must give the channel back its trigger settings, with no delays or
// laser timing left.
TEST_F(LibsEnable, ARunOnLaserTriggersThenCloseGivesBackTheChannelsAsBeforeLibs)
{
    startWith({core::DetectorSonyILX554});
    global.MeasConfigs[0].NrOfAverages = 3;
    MainUi().setText("editAverage", "2");
    keep([](core::Global::TLibsSettings &s) {
        s.HardwareSetup = 1;  // the laser triggers the spectrometer
        s.FixedIntDelay[0] = 2.0;
        s.NrOfMeasurements = 2;
        s.DisableGraph = true;
    });
    // Copied before the run, to compare the trigger fields after LIBS has been closed.
    const core::MeasConfig before = global.MeasConfigs[0];
    ASSERT_EQ(before.TriggerMode, core::TriggerSoftware);

    int measured = -1;
    dialogs.then("frmLIBSProgress", [&](const platform::DialogRequest &) {
        EXPECT_EQ(global.MeasConfigs[0].TriggerMode, core::TriggerHardware);
        // Each trigger gives one scan, while the run's averages of 2 show on the progress form.
        EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 1u);
        EXPECT_EQ(global.MeasConfigs[0].IntegrationDelay, 35u) << "2.0 us after the offset of 1.28 us";
        EXPECT_EQ(progress->lblTotAvg->text(), "2");
        EXPECT_FALSE(progress->chkRepeat->isVisible());
        progress->btnStart->click();
        EXPECT_EQ(caption(), "Stop");
        // pass(30) lets each fired trigger be scanned and processed before the next one.
        for (int shot = 0; shot < 4; ++shot) {
            ASSERT_TRUE(virt::FireTrigger("L0"));
            pass(30);
        }
        // Read while the window is open, because closing it may reset the run's state.
        measured = global.LibsSettings.CurMeasurement[0];
        EXPECT_EQ(caption(), "Start") << "two measurements of two shots: the run is complete";
        // LIBS's hardware trigger stays in force until the window closes, not just until the run
        // completes.
        EXPECT_EQ(global.MeasConfigs[0].TriggerMode, core::TriggerHardware) << "LIBS's own at the run's end";
    }, platform::mrCancel);
    // Runs the check and opens the progress window, which the script closes with Cancel.
    mainwindow::KR4107LibsEnable1Click(entries);

    EXPECT_EQ(measured, 2);
    EXPECT_FALSE(MainUi().checked("KR4107LibsEnable1"));
    EXPECT_TRUE(global.LibsSettings.Stopped);
    EXPECT_TRUE(global.LibsSettings.ChannelDone[0]);
    const core::MeasConfig &m = global.MeasConfigs[0];
    EXPECT_EQ(m.TriggerMode, before.TriggerMode);
    EXPECT_EQ(m.TriggerSource, before.TriggerSource);
    EXPECT_EQ(m.TriggerSourceType, before.TriggerSourceType);
    EXPECT_EQ(m.IntegrationDelay, 0u);
    EXPECT_EQ(m.LaserDelay, 0u);
    EXPECT_EQ(m.LaserWidth, 0u);
    // The averages are the run's 2 from the edit, not the 3 set before it.
    EXPECT_EQ(m.NrOfAverages, 2u) << "the run's averages";

    // A normal Start measures at once: no trigger is awaited.
    virt::ClearCallLog();
    const int scansBefore = window.scanMessages;
    MainUi().setText("EditIntTime", "10");
    core::StartStopbuttonClick(true);
    pass(100);
    // The first two arming calls are the prepare and then a measurement. No wait for a trigger
    // comes between them, and more than two scan messages arrive within 100 ms.
    EXPECT_EQ(Lines(armingCalls().mid(0, 2)), Lines({call("QVX_PrepareMeasure", "L0"), measure("L0", 1)}));
    EXPECT_GT(window.scanMessages, scansBefore + 2);
    core::StartStopbuttonClick(false);
}

// Where the spectrometer fires the laser, the delay the check leaves or sets (two detectors whose
// own least delay after a trigger at pin 6 is 1.28 us) is programmed without a word, at every
// preparation of a run.
TEST_F(LibsEnable, TheDelayTheCheckLeavesOrSetsPassesItsConversion)
{
    using S = core::Global::TLibsSettings;
    struct Case {
        const char *what;
        std::function<void(S &)> set;
        QStringList corrections;
        std::vector<uint32_t> delays;  // ticks of the two measurements
    };
    const Case cases[] = {
        {"fixed -0.03 us: set to the minimum", [](S &s) { s.FixedIntDelay[0] = -0.03; },
         {"Integration Delay will be set to minimum, which is -0.02 \u00B5s" + kSetup0Note}, {0, 0}},
        {"fixed -0.02 us: left", [](S &s) { s.FixedIntDelay[0] = -0.02; }, {}, {0, 0}},
        {"variable from -1 us to 0.5 us: the first set to the minimum",
         [](S &s) {
             s.VariableIntDelay = true;
             s.IntDelayFirst[0] = -1;
             s.IntDelayLast[0] = 0.5;
         },
         {"First Integration Delay will be set to minimum, which is -0.02 us" + kSetup0Note}, {0, 25}},
    };
    const QString advice = "It is strongly recommended to set the spectrometers into syncmode";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        dialogs.clear();
        startWith({core::DetectorSonyILX554, core::DetectorSonyILX554});
        // Equal counts on both channels, so the check asks for no common count.
        global.MeasConfigs[0].NrOfAverages = global.MeasConfigs[1].NrOfAverages = 1;
        keep([&c](S &s) {
            s = {};
            s.NrOfMeasurements = 2;
            s.TimeBetweenScans = 20;
            s.PulseWidth = 15;
            c.set(s);
        });
        for (const QString &m : c.corrections)
            dialogs.answer(m);
        dialogs.answer(advice);
        if (!c.corrections.isEmpty())
            dialogs.answer(kQuestion, platform::mrYes);
        std::vector<uint32_t> delays;
        // The original hook is kept and called after recording, so the run is processed as usual.
        auto process = core::hooks.ProcessLibsScan;
        core::hooks.ProcessLibsScan = [&delays, process](uint8_t ch) {
            if (ch == 0)
                delays.push_back(virt::PreparedConfig("L0")->IntegrationDelay);
            process(ch);
        };
        dialogs.then("frmLIBSProgress", [&](const platform::DialogRequest &) {
            // Before Start, both channels hold the first measurement's delay.
            EXPECT_EQ(global.MeasConfigs[0].IntegrationDelay, c.delays[0]);
            EXPECT_EQ(global.MeasConfigs[1].IntegrationDelay, c.delays[0]);
            progress->btnStart->click();
            pass(500);
            EXPECT_EQ(caption(), "Start") << "two measurements: the run is complete and prepared again";
        }, platform::mrCancel);
        mainwindow::KR4107LibsEnable1Click(entries);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        // One recorded delay per measurement. With a variable delay the first and last limits are
        // programmed in turn.
        EXPECT_EQ(delays, c.delays);
    }
}

// --- the whole program -----------------------------------------------------------------------------

using LibsProgram = testsupport::ProgramFixture;

// Runs in the full program: forms created, one instrument, and two saved measurements. Inside the
// progress window the run completes, and its scale buttons act on the main chart.
TEST_F(LibsProgram, EnableRunsInTheProgressWindowWhoseButtonsScaleTheMainChart)
{
    modes::RegisterModes();
    ASSERT_TRUE(virt::AddInstrument(instrument("LP")));
    mainwindow::CreateForms();
    ASSERT_NE(mainwindow::Form1, nullptr);
    ASSERT_NE(modes::frmLIBSProgress, nullptr);
    mainwindow::Form1->show();
    global.LibsSettings.NrOfMeasurements = 2;
    global.LibsSettings.TimeBetweenScans = 20;
    core::SaveLibsIni();
    // Every axis range is given the same values, which the preset scale button must put on the
    // chart.
    for (auto &range : global.AxisRanges)
        range = {400, 500, 100, 900};

    dialogs.then("frmLIBSProgress", [this](const platform::DialogRequest &) {
        modes::TfrmLIBSProgress &p = *modes::frmLIBSProgress;
        const platform::Chart &chart = *mainwindow::MainChart();
        p.btnStart->click();
        pass(200);
        // After completing, the run is prepared again, and the label still shows the two
        // measurements performed.
        EXPECT_EQ(p.lblCurMeas->text(), "2") << "complete, and prepared again: what the run performed";
        EXPECT_EQ(p.lblCurAvg->text(), "1");
        EXPECT_TRUE(p.btnStart->isEnabled());
        EXPECT_EQ(global.LibsSettings.CurMeasurement[0], 2);
        EXPECT_EQ(MainUi().caption("StartStopbutton"), "Start");

        // Preset scale copies the saved ranges: bottom 400 to 500 and left 100 to 900.
        p.btnPresetScale->click();
        EXPECT_EQ(chart.bottomAxis().minimum(), 400);
        EXPECT_EQ(chart.bottomAxis().maximum(), 500);
        EXPECT_EQ(chart.leftAxis().minimum(), 100);
        EXPECT_EQ(chart.leftAxis().maximum(), 900);
        p.btnScaleY->click();
        EXPECT_GT(chart.leftAxis().maximum(), 900) << "up to 1.2 x the lamp's counts";
        // Reset widens the bottom axis beyond the preset range on both ends.
        p.btngrreset->click();
        EXPECT_LT(chart.bottomAxis().minimum(), 400) << "the channel's whole range";
        EXPECT_GT(chart.bottomAxis().maximum(), 500);
        // Set axis opens the "VScaleXY" dialog, which is cancelled here.
        dialogs.then("VScaleXY", {}, platform::mrCancel);
        p.btnSetAxis->click();
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }, platform::mrCancel);
    // The handler is run by name on the main window, as a menu click would.
    mainwindow::Form1->runHandler("KR4107LibsEnable1Click");
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_FALSE(MainUi().checked("KR4107LibsEnable1"));
}

} // namespace libssettings_test
