/*
 * Checks that typed values outside their range, or not numbers at all, are refused with a message.
 * For the grid set-up dialogs, the dialog must stay open on the refused field, nothing may be
 * applied, and no device call may be made. For the main window's integration time and averages
 * edits, the message is given once and the edit must show the value in use. applied() turns every
 * value those dialogs could change into one string, so comparing it before and after catches any
 * partial apply. Forms are taken from the program's registered instances when they exist and
 * created by the fixture otherwise.
 */
#include "commands_fixture.h"
#include "core/acquisition/TfrmExtTrig.h"
#include "core/acquisition/TfrmSetDCP.h"
#include "core/acquisition/exttrig.h"
#include "core/acquisition/inttime.h"
#include "core/device/TWLForm.h"
#include "core/device/TfrmSetFlashes.h"
#include "core/device/TfrmSetPWM.h"
#include "core/device/outputs.h"
#include "platform/grid.h"
#include "platform/tickclock.h"

#include <QLineEdit>

#include <functional>

namespace refusals_test {

using core::global;
using commandstest::CommandsTest;
namespace virt = platform::virt;

// Two active Sony ILX554 channels (1.1 to 600000 ms); every set-up dialog of the Setup menu
// that takes typed values.
class Refusals : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        startUp({instrument("RA"), instrument("RB")});
    }
    void TearDown() override
    {
        flashes.reset();
        pwm.reset();
        trigger.reset();
        dcp.reset();
        wl.reset();
        CommandsTest::TearDown();
    }
    // Everything the dialogs could apply.
    static QString applied()
    {
        // For each of the two channels: strobe flashes, PWM duty and frequency, scans per trigger,
        // trigger mode, integration time, averages, start and stop pixel, then the five wavelength
        // coefficients.
        QStringList values;
        for (int ch = 0; ch < 2; ++ch) {
            const core::MeasConfig &m = global.MeasConfigs[ch];
            values << QString::number(m.StrobeControl) << QString::number(global.PwmDuty[ch])
                   << QString::number(global.PwmFrequency[ch]) << QString::number(global.ScansPerTrigger[ch])
                   << QString::number(m.TriggerMode) << QString::number(m.IntegrationTime)
                   << QString::number(m.NrOfAverages) << QString::number(m.StartPixel) << QString::number(m.StopPixel);
            for (double c : global.WavelengthCoefs[ch])
                values << QString::number(c);
        }
        return values.join(' ');
    }
    // The field the keyboard is on: an edit's name, or a grid's name with its current cell.
    static QString focused(const QWidget *form)
    {
        // No focused child gives an empty string, which would not match any expected field.
        const QWidget *w = form->focusWidget();
        if (!w)
            return {};
        // A grid reports its name with its current column and row, for example "asgSetPWM 2,2" for
        // the second channel's frequency.
        if (const auto *grid = qobject_cast<const platform::Grid *>(w))
            return QStringLiteral("%1 %2,%3").arg(grid->objectName()).arg(grid->currentColumn()).arg(grid->currentRow());
        return w->objectName();
    }

    // The forms the commands use: those of the run when there are (they register themselves).
    template <typename Form>
    static std::unique_ptr<Form> ownForm(Form *instance)
    {
        // Returns null when the program already holds an instance, so the fixture owns only the
        // forms it made. The cases reach every form through the core pointers, so a form made here
        // must register itself when constructed.
        return instance ? nullptr : std::make_unique<Form>();
    }
    std::unique_ptr<core::TfrmSetFlashes> flashes = ownForm(core::frmSetFlashes);
    std::unique_ptr<core::TfrmSetPWM> pwm = ownForm(core::frmSetPWM);
    std::unique_ptr<core::TfrmExtTrig> trigger = ownForm(core::frmExtTrig);
    std::unique_ptr<core::TfrmSetDCP> dcp = ownForm(core::frmSetDCP);
    std::unique_ptr<core::TWLForm> wl = ownForm(core::WLForm);
    platform::TickTimer pwmTimer;
};

// setText alone clears the edit's modified flag, so the flag is set again to make the text count
// as typed by the user.
void typeInto(QLineEdit *edit, const QString &text)
{
    edit->setText(text);
    edit->setModified(true);
}

// OK with a refused value: the message, the dialog still open on that field, and nothing of it
// applied (the user cancels it then).
TEST_F(Refusals, ARefusedValueKeepsItsDialogOpenOnItsFieldAndAppliesNothing)
{
    struct Case {
        const char *caption;
        std::function<void()> command;
        std::function<void()> type;
        QString message;
        QString field;
    };
    // Several cases first type a valid cell and then an invalid one, so an apply that stopped at
    // the first error would still change applied().
    const Case cases[] = {
        {"Set NrOfFlashes", core::Strobeenable1Click, [&] { core::frmSetFlashes->asgSetFlashes->setCell(1, 2, "99999"); },
         "99999 is not a valid value (0 to 32767).", "asgSetFlashes 1,2"},
        {"Set NrOfFlashes", core::Strobeenable1Click, [&] { core::frmSetFlashes->asgSetFlashes->setCell(1, 1, "abc"); },
         "abc is not a valid value (0 to 32767).", "asgSetFlashes 1,1"},
        {"Set Pulse Width Modulation", [&] { core::N1kHzenableDO21Click(pwmTimer); },
         [&] { core::frmSetPWM->asgSetPWM->setCell(1, 1, "150"); }, "150 is not a valid value (0 to 100).", "asgSetPWM 1,1"},
        {"Set Pulse Width Modulation", [&] { core::N1kHzenableDO21Click(pwmTimer); },
         [&] {
             core::frmSetPWM->asgSetPWM->setCell(1, 2, "60");
             core::frmSetPWM->asgSetPWM->setCell(2, 2, "abc");
         },
         "abc is not a valid value (500 to 300000).", "asgSetPWM 2,2"},
        {"External Trigger Setting", core::ExternalTriggerSetting1Click,
         [&] { core::frmExtTrig->asgSetExtTrig->setCell(2, 1, "0"); }, "0 is not a valid value (-1 or 1 to 32767).",
         "asgSetExtTrig 2,1"},
        {"External Trigger Setting", core::ExternalTriggerSetting1Click,
         [&] { core::frmExtTrig->asgSetExtTrig->setCell(2, 2, "40000"); }, "40000 is not a valid value (-1 or 1 to 32767).",
         "asgSetExtTrig 2,2"},
        {"Change IntTime", core::btnDCPClick,
         [&] {
             core::frmSetDCP->asgSetDCP->setCell(2, 1, "8");
             core::frmSetDCP->asgSetDCP->setCell(1, 2, "abc");
         },
         "abc is not a valid value (1.10 to 600000.00).", "asgSetDCP 1,2"},
        {"Change IntTime", core::btnDCPClick, [&] { core::frmSetDCP->asgSetDCP->setCell(2, 1, "-5"); },
         "-5 is not a valid value (1 to 65535).", "asgSetDCP 2,1"},
        {"Wavelength Calibration", [] { core::RunWLForm(); },
         [&] {
             typeInto(core::WLForm->Edit5, "150");
             typeInto(core::WLForm->edtStart, "abc");
         },
         "abc is not a valid value.", "edtStart"},
    };
    // One dialog, typed and answered OK, must come back with the refusal; the second step records
    // its state and cancels it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Taken before the command so any change made by the refused OK shows in the comparison.
        const QString before = applied();
        QString field;
        bool open = false;
        dialogs.clear();
        virt::ClearCallLog();
        // No result is given, so this step answers with the default, which is the OK that gets
        // refused.
        dialogs.then(c.caption, [&](const platform::DialogRequest &) { c.type(); });
        // If the dialog had closed on the refusal, this step would stay unanswered and open and
        // field would keep their empty values.
        dialogs.then(c.caption, [&](const platform::DialogRequest &r) {
            open = r.form->isVisible();
            field = focused(r.form);
        }, platform::mrCancel);
        c.command();
        // The second step must have been used, so the command showed the dialog again after the
        // refusal.
        EXPECT_EQ(dialogs.unanswered(), 0u) << "asked again after the refusal";
        EXPECT_TRUE(open);
        EXPECT_EQ(field, c.field);
        EXPECT_TRUE(dialogs.shown().contains(c.message)) << dialogs.shown().join(" / ").toStdString();
        EXPECT_EQ(applied(), before);
        EXPECT_EQ(calls("QVX_SetPwmOut"), QStringList{});
        // Covers commands that measure after their settings are set: a refusal must stop them too.
        EXPECT_EQ(calls("QVX_Measure"), QStringList{}) << "a command whose settings were refused does not run";
    }
}

// The main window's edits: a refused or limited value is told and the edit shows the value in use.
TEST_F(Refusals, TheDataPanelsEditsShowTheValueInUseAfterARefusalOrALimit)
{
    struct Case {
        const char *edit;
        QString typed, message, shown;
        int told;  // once, whatever the number of active channels
    };
    // A number out of range is limited and the edit shows the bound, such as 600000.00 for
    // 99999999999. Text that is not a number, and a negative count of averages, leave the value in
    // use (20.00 or 3). The limit and refusal messages are given once even with two active
    // channels.
    const Case cases[] = {
        {"EditIntTime", "99999999999", "99999999999 is not a valid value (1.10 to 600000.00).", "600000.00", 1},
        {"EditIntTime", "0", "0 is not a valid value (1.10 to 600000.00).", "1.10", 1},
        {"EditIntTime", "abc", "abc is not a valid value.", "20.00", 1},
        {"editAverage", "99999", "99999 is not a valid value (1 to 65535).", "65535", 1},
        {"editAverage", "0", "0 is not a valid value (1 to 65535).", "1", 1},
        {"editAverage", "-5", "-5 is not a valid value (1 to 65535).", "3", 1},
        {"editAverage", "abc", "abc is not a valid value.", "3", 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Both channels are reset for each case because the limiting cases change them.
        for (int ch = 0; ch < 2; ++ch) {
            global.MeasConfigs[ch].IntegrationTime = 20.0f;
            global.MeasConfigs[ch].NrOfAverages = 3;
        }
        dialogs.clear();
        core::MainUi().setText(c.edit, c.typed);
        // The exit handlers run as if the keyboard left the edit; the edit's text is set just
        // before.
        if (QString(c.edit) == "EditIntTime")
            core::EditIntTimeExit();
        else
            core::editAverageExit();
        EXPECT_EQ(dialogs.shown().count(c.message), c.told) << dialogs.shown().join(" / ").toStdString();
        EXPECT_EQ(core::MainUi().text(c.edit), c.shown);
    }
    EXPECT_EQ(global.MeasConfigs[1].NrOfAverages, 3u) << "a negative count is refused, not wrapped";
}

} // namespace refusals_test
