/*
 * Exercises the wavelength-coefficient form against the shared device configuration and the
 * one-line settings file that names the workbook. Each test gets a fresh form on the
 * ServiceFixture, whose dialog recorder answers and records both message boxes and file dialogs.
 * FormShow copies the coefficients from global.DeviceConfigs[0].WavelengthFit into the edits, and
 * the per-edit Exit handlers copy them back. FormShow and Button1Click read or write the workbook
 * path in svrtvd.ini.
 */
#include "service/TfrmSVRTvd.h"
#include "service_fixture.h"
#include "state/kit/textfile.h"

#include <QLabel>
#include <QLineEdit>

namespace benchassembly_test {

using core::global;
using servicetest::ServiceFixture;

class BenchForm : public ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        // Lets message boxes close without a queued answer; their texts still land in
        // dialogs.shown(), which the first test checks.
        dialogs.acceptMessages(true);
        // Creates the folder of the default workbook before any test shows the form.
        QDir().mkpath(share() + "/benches");
    }
    QString settings() const { return dir.file("svrtvd.ini"); }
    QString defaultWorkbook() const { return share() + "/benches/Torvadin.xls"; }

    service::TfrmSVRTvd form;
};

TEST_F(BenchForm, CoefficientsShownAndTaken)
{
    const float fit[5] = {190.25f, 0.375f, -2.5e-5f, 1.5e-9f, -0.0f};
    for (int i = 0; i < 5; ++i)
        global.DeviceConfigs[0].WavelengthFit[i] = fit[i];
    // FormShow formats each coefficient in its own way: the intercept with three decimals
    // (190.250), the first-order term with six (0.375000), and the higher orders in exponent form
    // with five mantissa decimals (-2.50000E-05).
    form.FormShow();
    EXPECT_EQ(form.EditI->text(), "190.250");
    EXPECT_EQ(form.Editx1->text(), "0.375000");
    EXPECT_EQ(form.Editx2->text(), "-2.50000E-05");
    EXPECT_EQ(form.Editx3->text(), "1.50000E-09");

    // A comma is taken as the decimal separator, so "0,5" stores 0.5.
    form.Editx1->setText("0,5");
    form.Editx1Exit();
    form.Editx4->setText("2.5e-12");
    form.Editx4Exit();
    EXPECT_FLOAT_EQ(global.DeviceConfigs[0].WavelengthFit[1], 0.5f);
    EXPECT_FLOAT_EQ(global.DeviceConfigs[0].WavelengthFit[4], 2.5e-12f);
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // Two rejected texts: "19O" is no number, and -1e39 lies beyond the float range quoted in the
    // message. Neither changes the stored intercept, and the edit goes back to the value in use.
    form.EditI->setText("19O");
    form.EditIExit();
    form.EditI->setText("-1e39");  // no 4-byte float
    form.EditIExit();
    EXPECT_FLOAT_EQ(global.DeviceConfigs[0].WavelengthFit[0], 190.25f);
    EXPECT_EQ(form.EditI->text(), "190.250") << "the intercept in use shown again";
    EXPECT_EQ(dialogs.shown(),
              (QStringList{"19O is not a valid value (-3.4E+38 to 3.4E+38).", "-1e39 is not a valid value (-3.4E+38 to 3.4E+38)."}));
}

TEST_F(BenchForm, WorkbookPathFromTheSettingsFile)
{
    // Missing: created with the default.
    form.FormShow();
    EXPECT_EQ(form.workbook(), defaultWorkbook());
    EXPECT_EQ(form.lblFile->text(), defaultWorkbook());
    // The settings file holds the path as a single line ended by CRLF.
    EXPECT_EQ(bytes(settings()), (defaultWorkbook() + "\r\n").toUtf8());

    // Naming a workbook that exists: taken.
    const QString book = dir.file("bench data.xls");
    kit::WriteTextLines(book, {"x"});
    kit::WriteTextLines(settings(), {book});
    form.FormShow();
    EXPECT_EQ(form.workbook(), book);

    // Naming one that is gone: the default for this run, the file left as it is.
    QFile::remove(book);
    form.FormShow();
    EXPECT_EQ(form.workbook(), defaultWorkbook());
    EXPECT_EQ(bytes(settings()), (book + "\r\n").toUtf8());
}

TEST_F(BenchForm, ChangingTheWorkbook)
{
    QDir().mkpath(dir.file("books"));
    const QString book = dir.file("books/old.xls");
    kit::WriteTextLines(book, {"x"});
    kit::WriteTextLines(settings(), {book});
    form.FormShow();

    const QString chosen = dir.file("books/new.xls");
    // Queues the path the next file dialog returns; Button1Click then stores it in the form, the
    // label and the settings file.
    dialogs.answerFiles("", {chosen});
    form.Button1Click();
    ASSERT_FALSE(dialogs.requests().empty());
    const platform::DialogRequest &asked = dialogs.requests().back();
    EXPECT_EQ(asked.caption, "Select Filename with Torvadin data");
    // The dialog opens in the current workbook's folder with its file name preselected.
    EXPECT_EQ(asked.value, dir.file("books"));
    EXPECT_EQ(asked.fileName, "old.xls");
    EXPECT_EQ(form.workbook(), chosen);
    EXPECT_EQ(form.lblFile->text(), chosen);
    EXPECT_EQ(bytes(settings()), (chosen + "\r\n").toUtf8());

    // Its folder gone: told, and the dialog starts in the settings folder; Cancel keeps all.
    QDir(dir.file("books")).removeRecursively();
    dialogs.clear();
    // Queues the expected notice; unanswered() of zero below proves it was shown.
    dialogs.answer("Directory does no longer exist. Default Pathname has been changed to: " + global.ProgramDir);
    dialogs.answerFiles("", {}, platform::mrCancel);
    form.Button1Click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.requests().back().value, global.ProgramDir);
    EXPECT_EQ(form.workbook(), chosen);
    EXPECT_EQ(bytes(settings()), (chosen + "\r\n").toUtf8());
}

} // namespace benchassembly_test
