/*
 * Tests that when a chart dialog or a main-window edit refuses a typed value, the dialog stays
 * open with focus on that field, nothing is applied or written, and the refusal box is centred
 * over the window that refused. The first test scripts each dialog twice under one caption. The
 * first answer types the values. The second answer records visibility and focus and then cancels.
 * applied() is compared before and after. The placement tests go through refusalBox, which lets
 * the real box appear, and expectOver, which compares the box's centre with the window's.
 */
#include "chart_fixture.h"
#include "mainwindow/commands/TequiF.h"
#include "mainwindow/tools/TVScaleXY.h"
#include "mainwindow/tools/Tintegralform.h"
#include "mainwindow/tools/TssForm.h"
#include "mainwindow/window/TForm1.h"
#include "platform/application.h"
#include "program_fixture.h"
#include "state/kit/filelookup.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>

#include <functional>

namespace dialogrefusals_test {

using core::global;

// Where the refusal's box stood while it was shown, on the (offscreen) screen: refused runs
// the refusal; half a second into its two seconds the box is looked for by its text.
QRect refusalBox(const QString &text, const std::function<void()> &refused)
{
    // Clearing the responder lets the refusal appear on screen; the responder taken out is put
    // back afterwards so the fixture's later dialogs stay scripted.
    platform::DialogResponder *scripted = platform::SetDialogResponder(nullptr);
    QRect box;
    // The callback fires while refused() is still showing the box. If no visible top-level window
    // holds a label with exactly this text, box stays empty and expectOver fails its "shown"
    // assertion.
    platform::ScheduleAfter(500, nullptr, [&] {
        for (QWidget *w : QApplication::topLevelWidgets())
            for (const QLabel *label : w->findChildren<QLabel *>())
                if (w->isVisible() && label->text() == text)
                    box = w->frameGeometry();
    });
    refused();
    platform::SetDialogResponder(scripted);
    return box;
}

// The box stands over the middle of the window (both on the screen).
void expectOver(const QRect &box, const QWidget &window)
{
    ASSERT_FALSE(box.isEmpty()) << "shown";
    // The Manhattan distance between the two centres may be at most 2 pixels in total. For
    // example, a box centre of (400,300) against a window centre of (401,301) gives 2 and passes.
    const QPoint off = box.center() - window.frameGeometry().center();
    EXPECT_LE(off.manhattanLength(), 2) << "box at " << box.x() << "," << box.y() << ", window at "
                                        << window.x() << "," << window.y();
}

// The chart's dialogs that take typed numbers: a refused one keeps its dialog open on it.
class DialogRefusals : public testsupport::MainChartFixture {
protected:
    // Everything the dialogs could apply: smoothing, integral ranges, the equidistant grid, the
    // axes, and the files they write.
    QString applied() const
    {
        // Two channels contribute their smoothing pixels and spline flag. Every integral range
        // adds its enabled flag, start and factor. The three ini files add their raw bytes, or
        // "none" when absent. Joining everything into one string lets a single comparison catch
        // any change.
        QStringList values;
        for (int ch = 0; ch < 2; ++ch)
            values << QString::number(global.SmoothingPixels[ch]) << QString::number(global.SplineEnabled[ch]);
        for (const auto &r : global.IntegralRanges)
            values << QString::number(r.Enabled) << QString::number(r.FromWavelength) << QString::number(r.Factor);
        values << QString::number(global.EquiStartWavelength) << QString::number(global.EquiInterval)
               << QString::number(chart.bottomAxis().minimum()) << QString::number(chart.bottomAxis().maximum())
               << QString::number(chart.leftAxis().maximum());
        for (const char *file : {"integral.ini", "equi.ini", "prefs.ini"})
            values << QString::fromLatin1(kit::FileExists(dir.file(file)) ? kit::ReadFileBytes(dir.file(file)) : "none");
        return values.join(' ');
    }

    mainwindow::TssForm smoothing;
    mainwindow::Tintegralform integrals;
    mainwindow::TequiF equidistant;
    // Set by the first scripted answer; the graph-scale form is not a fixture member, so its cases
    // reach it only through this pointer.
    QDialog *shownForm = nullptr;  // the form being answered
};

TEST_F(DialogRefusals, ARefusedValueKeepsItsDialogOpenOnItsFieldAndAppliesNothing)
{
    // caption must match the dialog's caption for the scripted answers to apply. field is the
    // objectName expected to hold focus after the refusal.
    struct Case {
        const char *caption;
        std::function<void()> command;
        std::function<void()> type;
        QString message;
        QString field;
    };
    // 1E39, 1e300 and 3.5E38 all lie beyond the 3.4E+38 bound named in the message.
    const Case cases[] = {
        {"Smoothing and Spline", mainwindow::ShowSmoothingSpline,
         [&] {
             smoothing.EditMSmooth->setText("3");
             smoothing.Edits1Smooth->setText("2.5");
         },
         "2.5 is not a valid value (a whole number from 0 to 32767).", "Edits1Smooth"},
        {"Integral Range", [] { mainwindow::ShowIntegrals(); },
         [&] {
             integrals.CheckBoxes[0]->setChecked(true);
             integrals.EditFroms[0]->setText("abc");
         },
         "abc is not a valid value (-3.4E+38 to 3.4E+38).", "EditFrom1"},
        {"Export to ASCII - equidistance settings", [] { mainwindow::EditEquidistantSettings(); },
         [&] {
             equidistant.edtStartWavEqui->setText("300");
             equidistant.edtIntervalEqui->setText("0");
         },
         "0 is not a valid value (above 0 and at most 800.00).", "edtIntervalEqui"},
        {"Change Graph Scale", mainwindow::ShowGraphScale,
         [&] { qobject_cast<mainwindow::TVScaleXY *>(shownForm)->setTexts({"700", "x", "0", "5000"}); },
         "x is not a valid value (-3.4E+38 to 3.4E+38).", "MXmax"},
        // Values the files' 4-byte fields cannot hold.
        {"Integral Range", [] { mainwindow::ShowIntegrals(); },
         [&] { integrals.Factors[0]->setText("1E39"); },
         "1E39 is not a valid value (-3.4E+38 to 3.4E+38).", "MF1"},
        {"Integral Range", [] { mainwindow::ShowIntegrals(); },
         [&] { integrals.EditFroms[3]->setText("1e300"); },
         "1e300 is not a valid value (-3.4E+38 to 3.4E+38).", "EditFrom4"},
        {"Change Graph Scale", mainwindow::ShowGraphScale,
         [&] { qobject_cast<mainwindow::TVScaleXY *>(shownForm)->setTexts({"700", "3.5E38", "0", "5000"}); },
         "3.5E38 is not a valid value (-3.4E+38 to 3.4E+38).", "MXmax"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.caption);
        // The files as a first opening leaves them: the refusal must not change them.
        mainwindow::LoadIntegralSettings();
        mainwindow::ReadEquiIni();
        const QString before = applied();
        QString field;
        bool open = false;
        // Drops answers left over from the previous case so each case's two answers are the only
        // ones queued.
        dialogs.clear();
        // Typing happens inside the first showing. After the refusal the same caption is shown
        // again and matches the second answer.
        dialogs.then(c.caption, [&](const platform::DialogRequest &r) {
            shownForm = r.form;
            c.type();
        });
        dialogs.then(c.caption, [&](const platform::DialogRequest &r) {
            open = r.form->isVisible();
            field = r.form->focusWidget() ? r.form->focusWidget()->objectName() : QString();
        }, platform::mrCancel);
        platform::RunHandler(c.command);
        // Zero unanswered means the second scripted answer was used, so the dialog really came up
        // a second time.
        EXPECT_EQ(dialogs.unanswered(), 0u) << "asked again after the refusal";
        EXPECT_TRUE(open);
        // The focused widget's name identifies the refused field; for example, EditFroms[0] is
        // named "EditFrom1".
        EXPECT_EQ(field, c.field);
        EXPECT_TRUE(dialogs.shown().contains(c.message)) << dialogs.shown().join(" / ").toStdString();
        EXPECT_EQ(applied(), before);
    }
}

// Each form refuses at its own place on the screen, away from the middle: the box comes over it.
TEST_F(DialogRefusals, TheRefusalComesOverTheFormThatRefused)
{
    struct Case {
        QDialog *form;
        QPoint at;
        std::function<void()> type;
        QString message;
    };
    // The forms stand at the top-left corner and towards the lower right. In the equidistant case,
    // 600.00 equals the typed stop minus start (900 - 300).
    const Case cases[] = {
        {&smoothing, {10, 10},
         [&] {
             smoothing.EditMSmooth->setText("3");
             smoothing.Edits1Smooth->setText("2.5");
         },
         "2.5 is not a valid value (a whole number from 0 to 32767)."},
        {&integrals, {0, 0}, [&] { integrals.Factors[0]->setText("1E39"); },
         "1E39 is not a valid value (-3.4E+38 to 3.4E+38)."},
        {&equidistant, {420, 300},
         [&] {
             equidistant.edtStartWavEqui->setText("300");
             equidistant.edtStopWavEqui->setText("900");
             equidistant.edtIntervalEqui->setText("0");
         },
         "0 is not a valid value (above 0 and at most 600.00)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        c.form->show();
        c.form->move(c.at);
        // Processing events lets the show and move settle, so frameGeometry reflects the new place
        // before it is checked.
        QCoreApplication::processEvents();
        // Both window and box must lie within the 800 x 600 area for the centre comparison to
        // hold.
        ASSERT_TRUE(QRect(0, 0, 800, 600).contains(c.form->frameGeometry())) << "the form lies on the screen";
        c.type();
        // OkCheckPasses runs the form's OK check directly, so the refusal is shown without the
        // form being closed through a dialog run.
        const QRect box = refusalBox(c.message, [&] { EXPECT_FALSE(platform::OkCheckPasses(c.form)); });
        expectOver(box, *c.form);
        // Hiding leaves the next case's form as the only one shown.
        c.form->hide();
    }
}

// The main window's edits act when they are left: their refusal comes over the main window.
class MainWindowRefusals : public testsupport::ProgramFixture {};

TEST_F(MainWindowRefusals, TheRefusalOfAnEditComesOverTheMainWindow)
{
    using mainwindow::Form1;
    // An instrument is declared before CreateForms builds the main window.
    ASSERT_TRUE(platform::virt::AddInstrument(instrument("A")));
    mainwindow::CreateForms();
    ASSERT_NE(Form1, nullptr);
    Form1->showNormal();
    // 480 x 360 at (20,20) keeps the window well inside the 800 x 600 area checked below.
    Form1->setGeometry(20, 20, 480, 360);
    Form1->activateWindow();
    QCoreApplication::processEvents();
    ASSERT_TRUE(QRect(0, 0, 800, 600).contains(Form1->frameGeometry()));
    core::MainUi().setText(ui::editAverage, "abc");
    // Leaving the edit runs editAverageExit, whose accepted range is 1 to 65535, so "abc" is
    // refused.
    const QRect box = refusalBox("abc is not a valid value (1 to 65535).", [] {
        platform::RunHandler([] { Form1->runHandler(QStringLiteral("editAverageExit")); });
    });
    expectOver(box, *Form1);
}

} // namespace dialogrefusals_test
