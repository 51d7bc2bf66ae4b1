#include "irradiance_fixture.h"
#include "textfit.h"
#include "irradiance/TIntCalForm.h"
#include "irradiance/TIrrChartInfoF.h"
#include "irradiance/TirrradioSetF.h"
#include "irradiance/TIrradSelectOutputForm.h"
#include "irradiance/TInitFenlowF.h"
#include "irradiance/TIrrTimeForm.h"
#include "irradiance/irrchartsettings.h"
#include "mainwindow/window/launchers.h"
#include "platform/radiogroup.h"
#include "platform/tabcontrol.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

namespace irrsettingsform_test {

using core::global;
using core::MainUi;
using irradiance::TirrSettingsForm;

QTabBar *tabBar(const TirrSettingsForm &form)
{
    return form.PageControl1->findChild<QTabBar *>();
}

void clickTab(const TirrSettingsForm &form, int index)
{
    QTest::mouseClick(tabBar(form), Qt::LeftButton, {}, tabBar(form)->tabRect(index).center());
}

// The mouse rests over a tab, as before a key is pressed.
void hoverTab(const TirrSettingsForm &form, int index)
{
    QTest::mouseMove(tabBar(form), tabBar(form)->tabRect(index).center());
}

class IrrSettingsForm : public irradiancetest::IrradianceFixture {
protected:
    void SetUp() override
    {
        IrradianceFixture::SetUp();
        global.IntensityCalibrated[1] = true;
        global.IntensityCalibrated[2] = true;
    }

    void showForm()
    {
        settings.show();
        QApplication::setActiveWindow(&settings);
    }

    QString irrchart() const { return QString::fromLatin1(bytes(dir.file("irrchart.ini"))); }
};

TEST_F(IrrSettingsForm, TheEntrySequenceActsByThePageInFrontAndHowTheFormWasClosed)
{
    // Escape and the close box are Cancel; on screen the form gives its rejection's code for them.
    enum Close { Ok, Cancel, Escape, CloseBox };
    struct Case {
        const char *name;
        int page;  // tab chosen in the form
        Close close;
        bool chartSaved, mainHidden;
        int timeSeriesMode;  // -1: none started
        bool icfShown;       // "Save ICF..." and "Load ICF..." on the page
    };
    const Case cases[] = {
        {"OK on Calibration", 0, Ok, false, false, -1, false},
        {"Cancel on Calibration", 0, Cancel, false, false, -1, false},
        // Hidden for the chart, whose start (without a chart window here) shows it again.
        {"OK on Irradiance Chart", 1, Ok, true, false, -1, false},
        {"Cancel on Irradiance Chart", 1, Cancel, false, false, -1, false},
        {"Escape on Irradiance Chart", 1, Escape, false, false, -1, false},
        {"the close box on Irradiance Chart", 1, CloseBox, false, false, -1, false},
        {"OK on Irradiance Time Series", 2, Ok, false, false, 2, true},
        {"Cancel on Irradiance Time Series", 2, Cancel, false, false, -1, true},
        {"Escape on Irradiance Time Series", 2, Escape, false, false, -1, true},
        {"the close box on Irradiance Time Series", 2, CloseBox, false, false, -1, true},
        {"OK on Auto Adjust", 3, Ok, false, false, -1, false},
        {"Cancel on Auto Adjust", 3, Cancel, false, false, -1, false},
    };
    settings.UnlockTabs();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(dir.file("irrchart.ini"));
        testsupport::ResetWindowModel();
        MainUi().setCaption(ui::Label1, QStringLiteral("before"));
        int started = -1;
        core::hooks.StartTimeSeries = [&](uint8_t mode) { started = mode; };
        // The form was left on another page, with the ICF buttons shown.
        settings.PageControl1->setTabIndex(2);
        settings.btnSaveIrrTimeSettings->show();
        settings.btnLoadIrrTimeSettings->show();
        bool atEntry = false;
        bool icfOnPage = false;
        dialogs.then("irrSettingsForm", [&](const platform::DialogRequest &) {
            atEntry = settings.PageControl1->tabIndex() == 0 && settings.btnSaveIrrTimeSettings->isHidden() &&
                      settings.btnLoadIrrTimeSettings->isHidden();
            settings.PageControl1->selectTab(c.page);
            icfOnPage = !settings.btnSaveIrrTimeSettings->isHidden() && !settings.btnLoadIrrTimeSettings->isHidden();
            // A change the chart page's file only keeps when the form is confirmed there.
            if (c.page == 1)
                settings.chkPeak->click();
            switch (c.close) {
            case Ok: settings.okBtn->click(); break;
            case Cancel: settings.BitBtn2->click(); break;
            case Escape: QTest::keyClick(settings.focusWidget() ? settings.focusWidget() : &settings, Qt::Key_Escape); break;
            case CloseBox: settings.close(); break;
            }
        }, c.close == Ok ? platform::mrOk : c.close == Cancel ? platform::mrCancel : int(QDialog::Rejected));
        mainwindow::AbsoluteIrradianceMeasurement1Click(entries);

        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_TRUE(atEntry) << "the calibration page in front, the ICF buttons hidden";
        EXPECT_EQ(icfOnPage, c.icfShown);
        EXPECT_FALSE(settings.isVisible());
        // Line 7, "Peak Measurement": the file exists once the chart page was shown.
        const char *peakLine = c.page != 1 ? "" : c.chartSaved ? "1" : "0";
        EXPECT_EQ(irrchart().section(QStringLiteral("\r\n"), 6, 6), QString::fromLatin1(peakLine));
        EXPECT_EQ(MainUi().visible(ui::Form1), !c.mainHidden);
        EXPECT_EQ(started, c.timeSeriesMode);
        EXPECT_EQ(MainUi().caption(ui::Label1),
                  c.close == Ok ? QStringLiteral("Integration time [ms]:") : QStringLiteral("before"));
    }
}

TEST_F(IrrSettingsForm, LockedTabsCannotBeChosenByMouseOrKeyboardUntilACalibrationExists)
{
    showForm();
    const QColor grey = QApplication::palette().color(QPalette::Disabled, QPalette::WindowText);
    QTabBar *bar = tabBar(settings);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bar->tabTextColor(i), i == 0 ? QColor(Qt::black) : grey) << i;

    int changes = 0;
    auto onChange = settings.PageControl1->OnChange;
    settings.PageControl1->OnChange = [&] { ++changes; onChange(); };
    for (int i = 1; i < 4; ++i) {
        clickTab(settings, i);
        EXPECT_EQ(settings.PageControl1->tabIndex(), 0) << "clicked " << i;
    }
    // The mouse over the open tab must not open the tab the keyboard chooses.
    hoverTab(settings, 0);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(settings.PageControl1->tabIndex(), 0);
    QTest::keyClick(settings.PageControl1, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(settings.PageControl1->tabIndex(), 0);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(settings.cbIrrchartChannel->count(), 0) << "the chart page was never filled";

    settings.UnlockTabs();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(bar->tabTextColor(i), QColor(Qt::black)) << i;
    clickTab(settings, 1);
    EXPECT_EQ(settings.PageControl1->tabIndex(), 1);
    EXPECT_EQ(settings.cbIrrchartChannel->count(), 2);
    bar->setFocus();
    QTest::keyClick(bar, Qt::Key_Right);
    EXPECT_EQ(settings.PageControl1->tabIndex(), 2);
    QTest::keyClick(settings.PageControl1, Qt::Key_Tab, Qt::ControlModifier);
    EXPECT_EQ(settings.PageControl1->tabIndex(), 3);
    EXPECT_EQ(changes, 3);

    // While a time series runs (its no-graphics box disabled) no page can be chosen.
    settings.irrTimeNoDisplay->setEnabled(false);
    clickTab(settings, 0);
    EXPECT_EQ(settings.PageControl1->tabIndex(), 3);
}

TEST_F(IrrSettingsForm, ChartPageShowsWhatTheDetectorAndSourceAllow)
{
    struct Case {
        int detector, source;
        bool sphereChoice, detectorGroups, lumen3;
    };
    const Case cases[] = {
        {0, 0, false, true, false},  // fibre: the source position does not count
        {0, 1, false, true, false},
        {1, 0, true, false, true},   // source inside the sphere: only its luminous flux
        {1, 1, true, true, false},
    };
    settings.UnlockTabs();
    showForm();
    settings.PageControl1->selectTab(1);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "detector " << c.detector << ", source " << c.source);
        // By the user's clicks: the source first, then the detector, each running its handler.
        settings.rgOrbicel->button(c.source)->click();
        settings.rgDetectorType->button(1 - c.detector)->click();
        settings.rgDetectorType->button(c.detector)->click();
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(!settings.rgOrbicel->isHidden(), c.sphereChoice);
            for (QGroupBox *g : {settings.grbRadioReceived, settings.grbRadioEmitted, settings.grbPhotoReceived,
                                 settings.grbPhotoEmitted})
                EXPECT_EQ(!g->isHidden(), c.detectorGroups) << g->objectName().toStdString();
            EXPECT_EQ(!settings.chkLumen3->isHidden(), c.lumen3);
            // And as loaded from "irrchart.ini".
            settings.SaveIrrChartSettings();
            settings.rgDetectorType->setItemIndex(1 - c.detector);
            settings.rgDetectorTypeClick();
            settings.LoadIrrChartSettings();
        }
    }

    // Each parameter box shows its group.
    const std::pair<QCheckBox *, QGroupBox *> groups[] = {{settings.chkColor, settings.grbColor},
                                                          {settings.chkRadio, settings.grbRadio},
                                                          {settings.chkPhoto, settings.grbPhoto},
                                                          {settings.chkPeak, settings.grbPeak}};
    for (const auto &[box, group] : groups) {
        const bool was = box->isChecked();
        box->click();
        EXPECT_EQ(!group->isHidden(), !was) << box->objectName().toStdString();
        box->click();
        EXPECT_EQ(!group->isHidden(), was) << box->objectName().toStdString();
    }

    // The chromaticity diagram needs the colour values: checking it checks "Colorimetry".
    settings.chkDisplayChrom->setChecked(false);
    settings.chkColor->setChecked(false);
    settings.chkColorClick();
    settings.chkDisplayChrom->click();
    EXPECT_TRUE(settings.chkColor->isChecked());
    EXPECT_FALSE(settings.grbColor->isHidden());
    settings.chkDisplayChrom->click();
    EXPECT_TRUE(settings.chkColor->isChecked()) << "unchecking the diagram leaves the colour values";
}

TEST_F(IrrSettingsForm, ChangeOutputFileTakesATxtNameAndTellsWhetherItAppends)
{
    const QString data = global.DataDir;
    const QString defaultsTo = QStringLiteral("Directory to which files were saved before does no longer exist. "
                                              "Default Pathname has been changed to: ") +
                               data;

    // A vanished folder: told, the dialog starts in the data folder; Cancel changes nothing.
    global.IrrResultsFile = dir.file("gone/old.txt");
    dialogs.answer(defaultsTo).answerFiles("", {}, platform::mrCancel);
    settings.ChangeOutputBtnClick();
    const platform::DialogRequest &fileDialog = dialogs.requests().back();
    EXPECT_EQ(fileDialog.caption, QStringLiteral("Enter or select Filename to save irradiance chart results"));
    EXPECT_EQ(QDir::cleanPath(fileDialog.value), QDir::cleanPath(data));
    EXPECT_EQ(fileDialog.fileName, QStringLiteral("old.txt"));
    EXPECT_EQ(global.IrrResultsFile, dir.file("gone/old.txt"));
    EXPECT_EQ(settings.edtFilename->text(), QStringLiteral("old.txt"));

    // A new name without ".txt" gets it and a new results file with its header.
    global.IrrResultsFile = data + "old.txt";
    dialogs.clear();
    dialogs.answerFiles("", {data + "run.dat"});
    dialogs.answer("Measurement results will be saved to new file: " + data + "run.dat.txt");
    settings.ChangeOutputBtnClick();
    EXPECT_EQ(bytes(data + "run.dat.txt"), QByteArray("IRRADIANCE MEASUREMENT RESULTS\r\n\r\n"));
    EXPECT_EQ(global.IrrResultsFile, data + "run.dat.txt");
    EXPECT_EQ(settings.edtFilename->text(), QStringLiteral("run.dat.txt"));

    // An existing ".TXT" file keeps its name and its results.
    write(data + "Kept.TXT", "IRRADIANCE MEASUREMENT RESULTS\r\n\r\nresult 1\r\n");
    dialogs.clear();
    dialogs.answerFiles("", {data + "Kept.TXT"});
    dialogs.answer("Measurement results will be appended (saved) to " + data + "Kept.TXT");
    settings.ChangeOutputBtnClick();
    EXPECT_EQ(bytes(data + "Kept.TXT"), QByteArray("IRRADIANCE MEASUREMENT RESULTS\r\n\r\nresult 1\r\n"));
    EXPECT_EQ(global.IrrResultsFile, data + "Kept.TXT");
    EXPECT_EQ(settings.edtFilename->text(), QStringLiteral("Kept.TXT"));
    EXPECT_EQ(dialogs.unanswered(), 0u);
    for (const platform::DialogRequest &r : dialogs.requests()) {
        if (r.kind == platform::DialogKind::Question) {
            EXPECT_TRUE(r.type == platform::MsgDlgType::Information && r.buttons == platform::mbOK);
        }
    }
}

// With every parameter group of the chart page shown the form keeps a size that a 1280 x 800
// screen holds, and it is placed inside the screen it is shown on (the page scrolls where the
// screen is smaller).
TEST_F(IrrSettingsForm, TheFormFitsTheScreenWithEveryParameterGroupShown)
{
    settings.UnlockTabs();
    settings.move(100, 600);
    showForm();
    clickTab(settings, 1);
    for (QCheckBox *box : {settings.chkColor, settings.chkRadio, settings.chkPhoto, settings.chkPeak})
        if (!box->isChecked())
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(8, box->height() / 2));
    for (QGroupBox *group : {settings.grbColor, settings.grbRadio, settings.grbPhoto, settings.grbPeak})
        EXPECT_TRUE(group->isVisible()) << group->objectName().toStdString();
    QCoreApplication::processEvents();
    EXPECT_LE(settings.sizeHint().width(), 1280 - 8);
    EXPECT_LE(settings.sizeHint().height(), 800 - 32);
    const QRect free = settings.screen()->availableGeometry();
    EXPECT_GE(settings.frameGeometry().top(), free.top());
    EXPECT_LE(settings.frameGeometry().bottom(), free.bottom());
}

// Every page of the form with all it can show, and the irradiance dialogs beside it: each text
// fits its control at the default font.
TEST_F(IrrSettingsForm, EveryTextFitsItsControl)
{
    settings.UnlockTabs();
    for (QCheckBox *box : settings.TabIrrChart->findChildren<QCheckBox *>())
        box->setChecked(true);
    settings.chkColorClick();
    settings.chkRadioClick();
    settings.chkPhotoClick();
    settings.chkPeakClick();
    settings.GroupBox2->setVisible(true);
    settings.Panel2->setVisible(true);
    showForm();
    for (int i = 0; i < settings.PageControl1->count(); ++i) {
        settings.PageControl1->setTabIndex(i);
        QCoreApplication::processEvents();
        irradiancetest::ExpectTextsFit(settings);
    }
    irradiance::TIntCalForm intcal;
    irradiance::TIrrChartInfoF info;
    irradiance::TirrradioSetF radioSet;
    irradiance::TIrradSelectOutputForm output;
    irradiance::TInitFenlowF wizard;
    irradiance::TIrrTimeForm irrtime;
    for (QDialog *dialog : std::initializer_list<QDialog *>{&lamp, &fiber, &intcal, &info, &radioSet, &output, &wizard,
                                                           &irrtime}) {
        dialog->show();
        QCoreApplication::processEvents();
        irradiancetest::ExpectTextsFit(*dialog);
    }
}

} // namespace irrsettingsform_test
