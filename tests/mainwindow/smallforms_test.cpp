/*
 * Checks three small main-window forms: the saturation log window across start and stop, the
 * stability settings dialog, and the save dialog's as-fast-as-possible box. The stability test
 * scripts each dialog before the command runs. dialogs.then fills in the form, and dialogs.answer
 * queues the replies to the messages and re-asks that follow. The test then reads the globals, the
 * shown texts and stable.ini.
 */
#include "core/acquisition/startstop.h"
#include "mainwindow/commands/TSaveDialog.h"
#include "mainwindow/commands/TsatlogF.h"
#include "mainwindow/tools/TStabilityF.h"
#include "scanroad_fixture.h"

#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace smallforms_test {

using core::global;
namespace virt = platform::virt;

using SmallForms = scanroad::ScanRoadTest;

TEST_F(SmallForms, StartShowsTheSaturationLogOnlyWhileItLogsToTheScreen)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("SAT1")));
    startUp();
    mainwindow::TsatlogF log;
    // Constructing the form makes it the one mainwindow::satlogF points at, so starting a run acts
    // on this window.
    ASSERT_EQ(mainwindow::satlogF, &log);
    EXPECT_EQ(log.windowTitle(), "Log Saturation");
    EXPECT_TRUE(log.Memo1->isReadOnly());
    EXPECT_FALSE(log.isVisible());

    // The order true, false, true checks showing, then hiding a window the last run left open,
    // then showing it again.
    for (const bool toScreen : {true, false, true}) {
        global.SatLogToScreen = toScreen;
        // Each call toggles the run: the first starts it (Measuring is checked), the second stops
        // it.
        core::StartStopbuttonClick(false);
        ASSERT_TRUE(global.Measuring);
        EXPECT_EQ(log.isVisible(), toScreen);
        core::StartStopbuttonClick(false);  // stopping leaves the window as it is
        EXPECT_EQ(log.isVisible(), toScreen);
    }
}

// OK takes the values once they all pass: a value refused is told (the time-out in the form's own
// words) and the dialog stays open on it, nothing taken.
TEST_F(SmallForms, StabilitySettingsTakeGoodValuesOnOkAndAlwaysRewriteStableIni)
{
    // stable.ini is written under ProgramDir, which is joined straight to the file name, hence the
    // trailing slash.
    global.ProgramDir = dir.path() + '/';
    global.StabilityDeltaC = 0.25;
    global.StabilityMinC = 1.5;
    global.StabilityTimeout = 30;
    global.StabilityOnline = false;

    struct Step {
        const char *deltaC, *minC, *timeout;
        bool online;
        int result;
        QStringList messages;  // besides the dialog itself
        const char *shown[3];  // the edits as the dialog opened
        double expDeltaC, expMinC;
        int expTimeout;
        bool expOnline;
        const char *file;
    };
    // The file as the first accepted step leaves it: delta, minimum, time-out and the online flag
    // as 1 or 0, each line ending in CRLF. Steps that accept nothing still rewrite it with these
    // values.
    const char *kept = " 5.00000000000000E-0001\r\n 2.00000000000000E+0000\r\n45\r\n1\r\n";
    const Step steps[] = {
        {"0,5", "2", "45", true, platform::mrOk, {}, {"0.250", "1.500", "30"}, 0.5, 2, 45, true, kept},
        // Refused, the dialog is asked again and then cancelled.
        {"abc", "3", "46", false, platform::mrOk, {"abc is not a valid value (-1.7E+308 to 1.7E+308)."},
         {"0.500", "2.000", "45"}, 0.5, 2, 45, true, kept},
        {"0.125", "4", "2.5", false, platform::mrOk, {"2.5 needs to be an integer value."}, {"0.500", "2.000", "45"},
         0.5, 2, 45, true, kept},
        {"0.125", "4", "46", false, platform::mrOk, {}, {"0.500", "2.000", "45"}, 0.125, 4, 46, false,
         " 1.25000000000000E-0001\r\n 4.00000000000000E+0000\r\n46\r\n0\r\n"},
        {"9", "9", "9", true, platform::mrCancel, {}, {"0.125", "4.000", "46"}, 0.125, 4, 46, false,
         " 1.25000000000000E-0001\r\n 4.00000000000000E+0000\r\n46\r\n0\r\n"},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.deltaC);
        QFile::remove(dir.file("stable.ini"));
        QStringList shown;
        const bool onlineBefore = global.StabilityOnline;
        // Starts opposite to the flag, so the check below fails if the dialog handler never ran.
        bool onlineShown = !onlineBefore;
        dialogs.then("Stability Settings", [&](const platform::DialogRequest &request) {
            auto *form = qobject_cast<mainwindow::TStabilityF *>(request.form);
            ASSERT_NE(form, nullptr);
            shown = {form->edtDeltaC->text(), form->edtMinC->text(), form->edtTimeOutC->text()};
            onlineShown = form->chkOnline->isChecked();
            form->edtDeltaC->setText(s.deltaC);
            form->edtMinC->setText(s.minC);
            form->edtTimeOutC->setText(s.timeout);
            form->chkOnline->setChecked(s.online);
        }, s.result);
        // Only the integer message gets a queued OK; after each refused value the dialog shown
        // again is cancelled.
        for (const QString &message : s.messages) {
            if (message.contains("integer"))
                dialogs.answer(message, platform::mrOk);
            dialogs.answer("Stability Settings", platform::mrCancel);
        }
        dialogs.clear();
        mainwindow::StabilitySettings1Click();

        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(shown, (QStringList{s.shown[0], s.shown[1], s.shown[2]}));
        EXPECT_EQ(onlineShown, onlineBefore);
        // mid(1) drops the first dialog and removeAll drops its re-asks, so only the messages are
        // left to compare.
        QStringList told = dialogs.shown().mid(1);
        told.removeAll("Stability Settings");
        EXPECT_EQ(told, s.messages);
        for (const platform::DialogRequest &r : dialogs.requests()) {
            if (r.text.contains("integer")) {
                EXPECT_EQ(r.type, platform::MsgDlgType::Warning) << "the warning box it has always come in";
            }
        }
        EXPECT_DOUBLE_EQ(global.StabilityDeltaC, s.expDeltaC);
        EXPECT_DOUBLE_EQ(global.StabilityMinC, s.expMinC);
        EXPECT_EQ(global.StabilityTimeout, s.expTimeout);
        EXPECT_EQ(global.StabilityOnline, s.expOnline);
        QFile file(dir.file("stable.ini"));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_EQ(file.readAll(), QByteArray(s.file));
    }
}

// Unticking re-enables the field but keeps whatever it holds, here the 60 typed while it was
// ticked, not a remembered value.
TEST(OldSaveDialog, TickingSaveAsFastAsPossibleSetsNoDelayBetweenScans)
{
    mainwindow::TSaveDialog form;
    EXPECT_EQ(form.windowTitle(), "Save Parameters");
    EXPECT_EQ(form.firstscan->text(), "10");
    EXPECT_EQ(form.betweenscan->text(), "60");
    EXPECT_EQ(form.Number->text(), "5");
    form.AFAPcheckbox->click();
    EXPECT_EQ(form.betweenscan->text(), "0");
    EXPECT_FALSE(form.betweenscan->isEnabled());
    form.betweenscan->setText("60");
    form.AFAPcheckbox->click();
    EXPECT_TRUE(form.betweenscan->isEnabled());
    EXPECT_EQ(form.betweenscan->text(), "60");
}

} // namespace smallforms_test
