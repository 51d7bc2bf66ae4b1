/*
 * Exercises the automation settings dialog against a temporary program directory. Each test seeds
 * xla.ini, builds and shows the form, then drives its mode radio group, edits and buttons. It
 * checks the widgets, the global files::xlauto fields and the bytes of xla.ini afterwards.
 * Scripted dialogs record the messages the form shows and answer the prompts and file choosers
 * queued for it.
 */
#include "device_fixture.h"
#include "files/excelautomation.h"
#include "mainwindow/commands/Txlautofrm.h"
#include "platform/tickclock.h"
#include "scripted_dialogs.h"
#include "state/kit/textfile.h"
#include "temp_workdir.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>
#include <memory>

namespace xlautofrm_test {

class ExcelAutomationDialog : public ::testing::Test {
protected:
    // Program state and the global fields are reset first so nothing carries over from an earlier
    // test. The settings file goes into the program directory, where the form reads it.
    void SetUp() override
    {
        testsupport::ResetProgramState();
        core::global.ProgramDir = dir.path() + u'/';
        files::xlauto = files::TxlautoFields{};
        // Seeded lines are the mode (0), scans to log (250), interval (7), the full path of
        // cont.xlsx and the spectrum workbook name. cont.xlsx is not created here, so it only
        // exists once a test writes it.
        write("xla.ini", "0\r\n250\r\n7\r\n" + dir.file("cont.xlsx").toUtf8() + "\r\nspectra.xls\r\n");
    }
    // Clears the globals again so a later test cannot see this one's settings.
    void TearDown() override { files::xlauto = files::TxlautoFields{}; }

    // A failed ASSERT only returns from this helper; the calling test keeps running.
    void write(const QString &name, const QByteArray &bytes) const
    {
        QFile f(dir.file(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Splits on '\n' only, so every line keeps the '\r' of its CRLF ending, as the expected lists
    // show. If the file cannot be opened the list is empty.
    QList<QByteArray> xlaLines() const
    {
        QFile f(dir.file("xla.ini"));
        return f.open(QIODevice::ReadOnly) ? f.readAll().split('\n') : QList<QByteArray>();
    }
    void create()
    {
        form = std::make_unique<mainwindow::Txlautofrm>();
        form->show();
    }
    // Item 0 is the export mode and item 1 the continuous mode. Clicking rather than setting the
    // check lets the form's own handlers run.
    void chooseMode(int item) { form->RadioGroup1Items->button(item)->click(); }

    testsupport::TempWorkDir dir;
    // A refusal's warning stays its two seconds on this clock.
    platform::DrivenClock clock;
    testsupport::ScriptedDialogs dialogs;
    std::unique_ptr<mainwindow::Txlautofrm> form;
};

TEST_F(ExcelAutomationDialog, OpensWithTheSavedSettingsAndItsHiddenControlsHidden)
{
    create();
    EXPECT_EQ(form->windowTitle(), "Excel Automation");
    EXPECT_EQ(form->ItemIndex(), 0);
    EXPECT_EQ(form->Edit1->text(), "250");
    EXPECT_EQ(form->Edit2->text(), "7");
    EXPECT_EQ(files::xlauto.SpectrumWorkbook, "spectra.xls");
    for (QWidget *w : {static_cast<QWidget *>(form->lblZelk), static_cast<QWidget *>(form->edtZelk),
                       static_cast<QWidget *>(form->btnZelk)})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
    // Pins the layout that results with the three hidden controls left out.
    EXPECT_EQ(form->GroupBox1->height(), 105);
    EXPECT_EQ(form->Button1->y(), 250);
    EXPECT_EQ(form->Button2->y(), 250);
    EXPECT_EQ(form->height(), 320);
}

TEST_F(ExcelAutomationDialog, TheModeSwitchEnablesItsGroupAndShowsAnExistingWorkbook)
{
    create();
    const std::vector<QWidget *> exportControls = {form->Edit1, form->Edit2, form->Label1, form->Label2};
    const std::vector<QWidget *> continuousControls = {form->Button3, form->Edit3, form->Label3};
    // Item 1 comes first, so each group is seen both enabled and disabled, and the loop ends back
    // in export mode.
    for (const int item : {1, 0}) {
        chooseMode(item);
        for (QWidget *w : exportControls)
            EXPECT_EQ(w->isEnabled(), item == 0) << w->objectName().toStdString();
        for (QWidget *w : continuousControls)
            EXPECT_EQ(w->isEnabled(), item == 1) << w->objectName().toStdString();
    }
    // cont.xlsx does not exist yet, so switching to continuous mode replaces the stale text with
    // an empty field.
    form->Edit3->setText("stale");
    chooseMode(1);
    EXPECT_EQ(form->Edit3->text(), "") << "the stored workbook does not exist";
    write("cont.xlsx", "");
    chooseMode(1);
    // With the file present, the edit shows only the file name, not the stored full path.
    EXPECT_EQ(form->Edit3->text(), "cont.xlsx");
}

// A text that is no whole number, no scan to log or a negative interval is refused at OK: told
// with its range, the dialog stays open on it and nothing is taken or saved; the settings in use
// stay until an OK that passes.
TEST_F(ExcelAutomationDialog, OkRefusesATextThatIsNoWholeNumberOfItsRange)
{
    struct Case {
        const char *scans, *interval;
        QString told;
    };
    // Scans must lie in 1..2147483647 and the interval in 0..2147483647. The refused text is
    // echoed as typed, spaces included. An empty field and a non-integer interval each get their
    // own wording.
    const Case cases[] = {{"abc", "3", "abc is not a valid value (1 to 2147483647)."},
                          {"", "3", "An empty field is not a valid value (1 to 2147483647)."},
                          {"0", "3", "0 is not a valid value (1 to 2147483647)."},
                          {" -20 ", "3", " -20  is not a valid value (1 to 2147483647)."},
                          {"100", "2.5", "2.5 is not a valid value (a whole number from 0 to 2147483647)."},
                          {"100", "-1", "-1 is not a valid value (0 to 2147483647)."}};
    create();
    const QByteArray saved = kit::ReadFileBytes(dir.file("xla.ini"));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.scans);
        form->Edit1->setText(c.scans);
        form->Edit2->setText(c.interval);
        dialogs.clear();
        form->Button1->click();
        EXPECT_EQ(dialogs.shown(), QStringList{c.told});
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(files::xlauto.ScansToLog, 250);
        EXPECT_EQ(files::xlauto.ExcelInterval, 7);
        EXPECT_EQ(kit::ReadFileBytes(dir.file("xla.ini")), saved);
    }
    // Spaces around a number are accepted, and 0 is the lowest interval allowed. Saved lines: mode
    // 0, 20 scans, interval 0.
    form->Edit1->setText(" 20 ");
    form->Edit2->setText("0");
    dialogs.clear();
    form->Button1->click();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(files::xlauto.ScansToLog, 20);
    EXPECT_EQ(xlaLines().mid(0, 3), (QList<QByteArray>{"0\r", "20\r", "0\r"}));
}

// Opened again after a Cancel, the dialog shows the settings in use, not the text refused.
TEST_F(ExcelAutomationDialog, OpenedAgainItShowsTheSettingsInUse)
{
    create();
    form->Edit1->setText("-5");
    // The -5 is refused, Cancel hides the form, and showing it again reloads the edits from the
    // settings in use.
    form->Button1->click();
    form->Button2->click();
    form->show();
    EXPECT_EQ(form->Edit1->text(), "250");
    EXPECT_EQ(form->Edit2->text(), "7");
}

// Continuous mode keeps the export settings in use whatever their disabled edits hold.
TEST_F(ExcelAutomationDialog, ContinuousModeLeavesTheExportSettingsAsTheyAre)
{
    write("cont.xlsx", "");
    create();
    form->Edit1->setText("abc");
    chooseMode(1);
    // In continuous mode the "abc" in the disabled edit is not checked. Only the mode line
    // changes, to 1.
    form->Button1->click();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(xlaLines().mid(0, 3), (QList<QByteArray>{"1\r", "250\r", "7\r"}));
    EXPECT_EQ(form->Edit1->text(), "250") << "the edit shows the value in use";
}

// Continuous mode without an existing workbook: OK is refused, and nothing is taken or saved
// until an OK passes; a workbook chosen waits for that OK too.
TEST_F(ExcelAutomationDialog, ContinuousModeWithoutAWorkbookKeepsTheDialogOpenAndSavesNothing)
{
    create();
    const QByteArray saved = kit::ReadFileBytes(dir.file("xla.ini"));
    chooseMode(1);
    // Queues the expected warning; unanswered() being 0 afterwards proves it was shown.
    dialogs.answer("Please select a workbook !");
    form->Button1->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(kit::ReadFileBytes(dir.file("xla.ini")), saved);
    EXPECT_EQ(files::xlauto.ExcelMode, 0);
    form->Button2->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(kit::ReadFileBytes(dir.file("xla.ini")), saved) << "Cancel keeps the settings in use";
    EXPECT_EQ(files::xlauto.ExcelMode, 0);

    form->show();
    EXPECT_EQ(form->ItemIndex(), 0);
    chooseMode(1);
    // Answers the file chooser with OK and chosen.xlsx. The edit shows just its name, while the
    // stored workbook stays cont.xlsx until an OK passes.
    dialogs.answer("", platform::mrOk, dir.file("chosen.xlsx"));
    form->Button3->click();
    EXPECT_EQ(form->Edit3->text(), "chosen.xlsx");
    EXPECT_EQ(files::xlauto.ContinuousWorkbook, dir.file("cont.xlsx"));
    dialogs.answer("Please select a workbook !");
    form->Button1->click();
    EXPECT_TRUE(form->isVisible()) << "the workbook chosen does not exist";
    EXPECT_EQ(kit::ReadFileBytes(dir.file("xla.ini")), saved);
    // Once the chosen file exists, this OK passes without another queued warning, and the full
    // path becomes the fourth saved line.
    write("chosen.xlsx", "");
    form->Button1->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(files::xlauto.ContinuousWorkbook, dir.file("chosen.xlsx"));
    EXPECT_EQ(xlaLines().mid(0, 4), (QList<QByteArray>{"1\r", "250\r", "7\r", dir.file("chosen.xlsx").toUtf8() + '\r'}));
}

TEST_F(ExcelAutomationDialog, CancelRestoresTheFieldsAndTheEdits)
{
    write("cont.xlsx", "");
    create();
    form->Edit1->setText("77");
    chooseMode(1);
    // Picking another workbook and then cancelling must undo both the edit and the pick. The later
    // OK confirms that the cancelled 77 was not held back.
    dialogs.answer("", platform::mrOk, dir.file("other.xlsx"));
    form->Button3->click();
    form->Button2->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_EQ(files::xlauto.ContinuousWorkbook, dir.file("cont.xlsx"));
    EXPECT_EQ(files::xlauto.ScansToLog, 250);

    form->show();
    EXPECT_EQ(form->Edit1->text(), "250");
    form->Button1->click();
    EXPECT_EQ(files::xlauto.ScansToLog, 250) << "a later OK takes nothing of what was cancelled";
}

} // namespace xlautofrm_test
