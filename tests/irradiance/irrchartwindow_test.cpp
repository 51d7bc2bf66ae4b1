/*
 * Exercises the irradiance chart window, its line editor and its info box on one or two virtual
 * instruments with a stored intensity calibration, by driving their widgets and checking global
 * state, files in the test folder and the texts shown. The IrrChart fixture resets the chart's
 * shared state, stores the calibration and sets the settings page; start() then opens the window,
 * which begins measuring. Scans reach the chart through the ProcessIrradianceChartScan hook, or
 * through direct calls after scanUnder has written synthetic counts above the dark. IrrSave pins
 * the clock so the results file and the numbered spectrum, comment and picture files can be
 * compared exactly. Each expected dialog is registered before the action, and a zero unanswered
 * count confirms that every registered one came.
 */
#include "failing_disk.h"
#include "intcal_fixture.h"
#include "textfit.h"

#include "core/acquisition/startstop.h"
#include "core/device/detectorlimits.h"
#include "irradiance/TIrrChartInfoF.h"
#include "irradiance/TirrchartF.h"
#include "irradiance/TirrradioSetF.h"
#include "platform/chart/chart.h"
#include "platform/radiogroup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/numtext.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/hooks.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTest>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace irrchartwindow_test {

using core::global;
using core::MainUi;
using irradiance::irrChart;
namespace virt = platform::virt;

// The message the chart shows on opening while channel 0 has no saved dark; start() registers it
// unless told not to.
QString missingDark()
{
    // Built from channel 0's name, so it matches whatever name the first instrument's channel was
    // given.
    return QStringLiteral("Dark data has not been saved for ") + global.ChannelNames[0] +
           QStringLiteral(". Block the light input, then Save Dark by clicking the black button");
}

// The number after the prefix of a label's text.
double after(const QString &text, const QString &prefix)
{
    // A wrong prefix records a failure but the text is still parsed, so one bad label does not
    // stop the rest of the test.
    EXPECT_TRUE(text.startsWith(prefix)) << text.toStdString();
    return text.mid(prefix.size()).trimmed().toDouble();
}

// Shared fixture for the chart tests; the three windows are members, so each test gets fresh ones
// on top of the calibration set-up of IntCalFixture.
class IrrChart : public irradiancetest::IntCalFixture {
protected:
    void SetUp() override
    {
        IntCalFixture::SetUp();
        // irrChart lives outside the fixture, so it is reset here to keep units, radio lines and
        // distances from carrying over between tests.
        irrChart = irradiance::IrrChartState{};
    }
    void TearDown() override
    {
        // The chart is hidden before the base fixture tears down what it set up.
        chart.hide();
        IntCalFixture::TearDown();
    }

    // Instrument "VA" (and "VB" when two) with a calibration of 20 ms, 3900 µm and factor 4,
    // found and taken; the chart page on channel Master with the received radiometry and both
    // graphs.
    void startCalibrated(bool two = false)
    {
        // VA is always present; VB is added only when two instruments are asked for.
        std::vector<virt::InstrumentDeclaration> list{instrument("VA")};
        if (two)
            list.push_back(instrument("VB"));
        // Only VA gets a calibration: 20 ms integration time, 3900 µm diameter and factor 4, so VB
        // measures uncalibrated on the second channel.
        startWith(list, [] { storeCalibration("VA", 20.0f, 3900, 4.0f); });
        entry.PrepareIrradianceSettings();
        // The chart channel list is narrowed to channel 0, the calibrated one.
        settings.cbIrrchartChannel->clear();
        settings.cbIrrchartChannel->addItem(global.ChannelNames[0]);
        // Radiometry with received values and all three displays on, so the start state is known.
        for (QCheckBox *box : {settings.chkRadio, settings.chkRadioReceived, settings.chkDisplayIntensity,
                               settings.chkDisplayCounts, settings.chkDisplayChrom})
            box->setChecked(true);
        // Emitted values, colour, photometry and peak off; tests turn on only what they check.
        for (QCheckBox *box : {settings.chkRadioEmitted, settings.chkColor, settings.chkPhoto, settings.chkPeak})
            box->setChecked(false);
        // Detector type 0 is the point-source set-up, saved as "Diffrel or Fiber"; chkRadioClick
        // lets the settings page apply the radio box.
        settings.rgDetectorType->setItemIndex(0);
        settings.chkRadioClick();
    }
    void start(bool expectDarkMessage = true)
    {
        // The missing-dark message is expected on opening; pass false once a dark is saved.
        if (expectDarkMessage)
            dialogs.answer(missingDark());
        // The main window is hidden first, as opening the chart from it would, so tests can see it
        // return on exit.
        MainUi().setVisible(ui::Form1, false);
        chart.StartIrradianceChart();
    }
    // Wavelength of pixel p on channel 0, the chart channel.
    double waveAt(int p) const { return global.WavelengthData[0][p]; }

    // The window under test; the line editor and info box below are the ones it opens from btnEdit
    // and btnInfo.
    irradiance::TirrchartF chart;
    irradiance::TirrradioSetF radioSet;
    irradiance::TIrrChartInfoF info;
};

TEST_F(IrrChart, StartFromStoppedAndRunningExitRestartsUnderTheMainWindow)
{
    startCalibrated();
    ASSERT_FALSE(global.Measuring);
    // Opened from the stopped state: the missing-dark message is answered and measuring starts.
    start();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(chart.isVisible());
    EXPECT_TRUE(global.IrrChartVisible);
    // Opening starts measuring, so the button offers Pause.
    EXPECT_TRUE(global.Measuring);
    EXPECT_EQ(chart.StartPauseButton->text(), "&Pause");
    // The small layout stacks the watts and counts graphs at the same x, each 313 x 209.
    EXPECT_EQ(chart.ChartWatts->geometry().size(), QSize(313, 209));
    EXPECT_EQ(chart.ChartWatts->x(), chart.ChartCounts->x());
    EXPECT_EQ(chart.btnSize->y(), 186);
    EXPECT_EQ(chart.btnSize->text(), "Expand Size");
    // Integration time and averages come from the channel's configuration: 10.00 ms and 1 here.
    EXPECT_EQ(chart.edtInttime->text(), "10.00");
    EXPECT_EQ(chart.edtAverage->text(), "1");
    // The wavelength axis spans exactly the measured pixels, start to stop.
    EXPECT_EQ(chart.ChartWatts->bottomAxis().minimum(), waveAt(global.MeasConfigs[0].StartPixel));
    EXPECT_EQ(chart.ChartWatts->bottomAxis().maximum(), waveAt(global.MeasConfigs[0].StopPixel));
    // The counts axis tops at 70000 with the high-resolution ADC, at 17000 otherwise.
    EXPECT_EQ(chart.ChartCounts->leftAxis().maximum(), global.HighResAdc ? 70000 : 17000);
    // Line titles number 1 to 10; a one-digit number carries a period, "10" does not, and an
    // unused line reads None.
    EXPECT_EQ(chart.lblRadioA[0]->text(), "1. None");
    EXPECT_EQ(chart.lblRadioA[9]->text(), "10 None");
    // The unit box starts on irradiance, unit 0, padded to the column of the unit.
    EXPECT_EQ(chart.ChartComboBox->currentText(), QString::fromUtf8("Irradiance        [µWatt/cm²]"));
    // Opening writes radio.ini when none exists yet.
    EXPECT_TRUE(QFile::exists(dir.file(QStringLiteral("radio.ini"))));

    // Expanded and back.
    chart.btnSizeClick();
    // Expanded, the watts graph takes 743 x 423 while the counts graph hides, and the button moves
    // down to y 400.
    EXPECT_EQ(chart.ChartWatts->geometry(), QRect(2, 0, 743, 423));
    EXPECT_TRUE(chart.ChartCounts->isHidden());
    EXPECT_EQ(chart.btnSize->text(), "Small Size");
    EXPECT_EQ(chart.btnSize->y(), 400);
    // A second click restores the small layout: both graphs shown, the watts graph 313 wide again.
    chart.btnSizeClick();
    EXPECT_FALSE(chart.ChartCounts->isHidden());
    EXPECT_EQ(chart.ChartWatts->width(), 313);

    // Pause and start again.
    chart.StartPauseButtonClick();
    // Pause stops measuring and the button offers Start; a second click resumes.
    EXPECT_FALSE(global.Measuring);
    EXPECT_EQ(chart.StartPauseButton->text(), "&Start");
    chart.StartPauseButtonClick();
    EXPECT_TRUE(global.Measuring);

    // Save Dark takes the scan as the channel's dark.
    pass(100);
    // The scans passed just before give Save Dark a scan to take; its confirmation is registered
    // before the click.
    dialogs.answer(QStringLiteral("Dark data has been saved"));
    chart.SpeedButton1Click();
    EXPECT_TRUE(global.DarkSaved[0]);

    // The call log is cleared so only the calls made by the exit are looked at.
    virt::ClearCallLog();
    chart.ExbtnClick();
    EXPECT_FALSE(chart.isVisible());
    EXPECT_FALSE(global.IrrChartVisible);
    EXPECT_TRUE(MainUi().visible(ui::Form1));
    // Exit stops the measurement and restarts it for the main window, so Measuring is true again
    // and QVX_StopMeasure shows in the log.
    EXPECT_TRUE(global.Measuring) << "stopped and started again";
    EXPECT_FALSE(calls(QStringLiteral("QVX_StopMeasure")).isEmpty());

    // Started again with the measurement running and the dark saved: no box, still measuring.
    start(false);
    // Reopened with measuring on and a dark saved, so no dialog was registered and the button
    // still offers Pause.
    EXPECT_TRUE(global.Measuring);
    EXPECT_EQ(chart.StartPauseButton->text(), "&Pause");
    chart.ExbtnClick();
}

TEST_F(IrrChart, ARefusedStartShowsTheMainWindowAgainAndADamagedRadioIniLocksNothingOut)
{
    startCalibrated();
    // With an empty channel list the chart has nothing to show: it refuses with a message and puts
    // the main window back.
    settings.cbIrrchartChannel->clear();
    dialogs.answer(QStringLiteral("needs a channel with an intensity calibration"));
    MainUi().setVisible(ui::Form1, false);
    chart.StartIrradianceChart();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_FALSE(chart.isVisible());
    EXPECT_TRUE(MainUi().visible(ui::Form1));

    // A malformed "radio.ini" locks nothing out: it is kept aside, told naming its line, and the
    // chart opens on the defaults, which the file then holds.
    settings.cbIrrchartChannel->addItem(global.ChannelNames[0]);
    write(dir.file(QStringLiteral("radio.ini")), "-1\r\n4x0\r\n");
    dialogs.answer(QStringLiteral("radio.ini, kept as radio.ini.damaged: Invalid numeric input in \"%1\", line 2: \"4x0\"")
                       .arg(dir.file(QStringLiteral("radio.ini"))))
        .answer(QStringLiteral("Dark data has not been saved"));
    chart.StartIrradianceChart();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(chart.isVisible());
    // The bad file is kept byte for byte as radio.ini.damaged, and radio.ini is rewritten with the
    // defaults, which begin with -1.
    EXPECT_EQ(bytes(dir.file(QStringLiteral("radio.ini.damaged"))), QByteArray("-1\r\n4x0\r\n"));
    EXPECT_EQ(bytes(dir.file(QStringLiteral("radio.ini"))).left(4), QByteArray("-1\r\n"));
}

TEST_F(IrrChart, AFailedSaveOnExitIsToldAndLeavesTheFileWhole)
{
    startCalibrated();
    start();
    const QByteArray before = bytes(dir.file(QStringLiteral("radio.ini")));
    // A peak edit that holds no wavelength: told, and nothing is written.
    chart.edtFromPeak->setText(QStringLiteral("abc"));
    // "abc" in the peak edit cannot be saved on exit; only that message is expected.
    dialogs.clear();
    chart.ExbtnClick();
    // The float range message is told, radio.ini stays as it was, and exit still brings back the
    // main window with measuring on.
    EXPECT_EQ(dialogs.shown(), QStringList{QStringLiteral("abc is not a valid value (-3.4E+38 to 3.4E+38).")});
    EXPECT_EQ(bytes(dir.file(QStringLiteral("radio.ini"))), before);
    EXPECT_TRUE(MainUi().visible(ui::Form1));
    EXPECT_TRUE(global.Measuring);

    // The disk refusing the write.
    start();
    chart.edtFromPeak->setText(QStringLiteral("100"));  // limited to the channel's range when saved
    // The hook makes each write to radio.ini report 0 bytes written; the failure is told with a
    // message naming radio.ini, and the old file stays whole.
    testsupport::SetWriteFault(
        [](const QString &path, qint64) -> qint64 { return path.endsWith("radio.ini") ? 0 : -1; });
    dialogs.answer(QStringLiteral("radio.ini"));
    chart.ExbtnClick();
    // Cleared at once so the writes that follow go through.
    testsupport::SetWriteFault({});
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(bytes(dir.file(QStringLiteral("radio.ini"))), before);
    EXPECT_TRUE(MainUi().visible(ui::Form1));

    // An ordinary exit with 100 in the peak edit: 100 nm lies below the channel's first
    // wavelength, so the saved peakFrom is the start pixel's wavelength.
    start();
    chart.edtFromPeak->setText(QStringLiteral("100"));
    chart.ExbtnClick();
    const irradiance::RadioFile saved = irradiance::ReadRadioIni(dir.file(QStringLiteral("radio.ini")));
    EXPECT_EQ(saved.peakFrom, waveAt(global.MeasConfigs[0].StartPixel));
}

TEST_F(IrrChart, VisibilityAndTheUnitListFollowTheSettings)
{
    startCalibrated();
    // Each case sets the radio, received, emitted, detector and Orbicel settings, the unit stored
    // in radio.ini, the unit list expected and the unit the chart ends on.
    struct Case {
        bool radio, received, emitted;
        int detector, orbicel;
        int16_t unit;
        QStringList items;
        int16_t unitAfter;
    };
    const QString intensity = QString::fromUtf8("Radiant Intensity [µWatt/sr]");
    const QString radiant = QString::fromUtf8("Radiant Energy    [µJoule/sr]");
    const QString power = QString::fromUtf8("Power emitted     [µWatt]");
    const QString energy = QString::fromUtf8("Energy emitted    [µJoule]");
    // Per the table, the emitted units are 10 and 11 for the point source and 12 and 13 inside the
    // sphere; a unit from the other set-up moves to its counterpart (12 to 10, 13 to 11, 10 to
    // 12). With received values only, the list holds irradiance and unit 5 falls to 0; with
    // radiometry off the list is empty and unit 7 is kept.
    const Case cases[] = {
        {true, false, true, 0, 0, 12, {intensity, radiant, power, energy}, 10},
        {true, false, true, 0, 0, 13, {intensity, radiant, power, energy}, 11},
        {true, true, false, 1, 0, 10, {power, energy}, 12},
        {true, true, false, 1, 0, 13, {power, energy}, 13},
        {false, true, true, 0, 0, 5, {QString::fromUtf8("Irradiance        [µWatt/cm²]")}, 0},
        {false, false, false, 0, 0, 7, {}, 7},
    };
    for (const Case &c : cases) {
        settings.chkRadio->setChecked(c.radio);
        settings.chkRadioClick();
        settings.chkRadioReceived->setChecked(c.received);
        settings.chkRadioEmitted->setChecked(c.emitted);
        settings.rgDetectorType->setItemIndex(c.detector);
        settings.rgOrbicel->setItemIndex(c.orbicel);
        settings.rgDetectorTypeClick();
        // Each case writes its unit into a default radio.ini over 300 to 900 nm, which
        // SetupIrradianceChart reads back.
        irradiance::RadioFile file = irradiance::DefaultRadioFile(300, 900);
        file.unit = c.unit;
        irradiance::WriteRadioIni(dir.file(QStringLiteral("radio.ini")), file);
        // Setup re-reads radio.ini and rebuilds the unit list from the current settings.
        chart.SetupIrradianceChart();
        QStringList items;
        for (int i = 0; i < chart.ChartComboBox->count(); ++i)
            items << chart.ChartComboBox->itemText(i);
        EXPECT_EQ(items, c.items) << c.unit;
        EXPECT_EQ(irrChart.IrrChartUnit, c.unitAfter) << c.unit;
        // The radiometry group follows chkRadio alone, whatever the other boxes say.
        EXPECT_EQ(chart.gbradio->isHidden(), !c.radio);
        // The experiment set-up only for a point source's emitted values, never inside the sphere.
        EXPECT_EQ(chart.grbEmitted->isHidden(), !(c.radio && c.emitted && c.detector == 0)) << c.unit;
    }
}

TEST_F(IrrChart, GroupsAndLabelsFollowTheirBoxes)
{
    startCalibrated();
    // Colour on with colour temperature off and DW on, so the CT and K labels hide while DW shows.
    settings.chkColor->setChecked(true);
    settings.chkColorClick();
    settings.chkColorTemp->setChecked(false);
    settings.chkDW->setChecked(true);
    // Peak on with FWHM shown and the peak wavelength hidden: Label16 and the FWHM value show,
    // Label23 hides.
    settings.chkPeak->setChecked(true);
    settings.chkPeakClick();
    settings.chkFWHM->setChecked(true);
    settings.chkPeaknm->setChecked(false);
    settings.chkPhoto->setChecked(true);
    settings.chkPhotoClick();
    settings.chkLux->setChecked(true);
    settings.chkLumen3->setChecked(true);
    chart.SetupIrradianceChart();
    EXPECT_FALSE(chart.gbcolor->isHidden());
    EXPECT_TRUE(chart.lblCT->isHidden());
    EXPECT_TRUE(chart.lblK->isHidden());
    EXPECT_FALSE(chart.lblDW->isHidden());
    EXPECT_FALSE(chart.Label16->isHidden());
    EXPECT_FALSE(chart.lblFWHMValue->isHidden());
    EXPECT_TRUE(chart.Label23->isHidden());
    // Before any scan the peak group's unit note reads "* unit µWatt/cm²".
    EXPECT_EQ(chart.lblUnitIntensity->text(), QStringLiteral("* unit \u00B5Watt/cm\u00B2"));
    EXPECT_FALSE(chart.lblPhotoLux1->isHidden());
    EXPECT_TRUE(chart.lblPhotoLumene1->isHidden());

    // Inside the sphere: the emitted flux by chkLumen3, the received values hidden.
    settings.rgDetectorType->setItemIndex(1);
    // Detector 1 with Orbicel 0 is the sphere with the source inside: received photometry hides,
    // and the emitted flux follows chkLumen3.
    settings.rgOrbicel->setItemIndex(0);
    settings.rgDetectorTypeClick();
    chart.SetupIrradianceChart();
    EXPECT_FALSE(chart.lblPhotoLumene1->isHidden());
    EXPECT_TRUE(chart.lblPhotoLux1->isHidden());
    EXPECT_TRUE(chart.lblPhotoCandela2->isHidden());
    EXPECT_TRUE(chart.grbEmitted->isHidden());
}

TEST_F(IrrChart, TheDiagramForBothObservers)
{
    startCalibrated();
    // Observer 0 is CIE 1931 with 321 locus points; observer 1 is CIE 1964 with 323.
    struct Case {
        int observer;
        int points;
        const char *title;
    } cases[] = {
        {0, 321, "CIE 1931 (2 degrees standard observer) Chromaticity Diagram"},
        {1, 323, "CIE 1964 (10 degrees standard observer) Chromaticity Diagram"},
    };
    // Each observer rebuilds the diagram: its locus, its title and the white point.
    for (const Case &c : cases) {
        settings.rgobserver->setItemIndex(c.observer);
        chart.SetupIrradianceChart();
        const platform::ChartSeries &locus = *chart.Series1;
        ASSERT_EQ(locus.count(), c.points);
        EXPECT_EQ(chart.Chart1->title(), QLatin1String(c.title));
        // In the order of the wavelengths: 380 nm first in (97, 0, 97), 550 nm's green 170 points
        // on, and the closing point back at 380 nm.
        EXPECT_TRUE(locus.kind() == platform::SeriesKind::Curve && locus.filled());
        // The chromaticity of 380 nm under each observer, which the first and the closing point
        // must match to within 1e-6.
        const double x380 = c.observer == 0 ? 0.174112 : 0.181333;
        const double y380 = c.observer == 0 ? 0.004964 : 0.019685;
        for (int i : {0, c.points - 1}) {
            EXPECT_NEAR(locus.x(i), x380, 1e-6) << i;
            EXPECT_NEAR(locus.y(i), y380, 1e-6) << i;
            EXPECT_EQ(locus.pointColor(i), QColor(97, 0, 97)) << i;
        }
        EXPECT_EQ(locus.pointColor(170), QColor(163, 255, 0));
        if (c.observer == 0) {
            EXPECT_NEAR(locus.x(170), 0.3016, 1e-4);  // the published 550 nm point
            EXPECT_NEAR(locus.y(170), 0.6923, 1e-4);
        }
        // Before any scan Series2 holds only the white point, at x = 1/3.
        EXPECT_EQ(chart.Series2->count(), 1);
        EXPECT_DOUBLE_EQ(chart.Series2->x(0), 1.0 / 3);

        // Inside the horseshoe no pixel is left white.
        const QImage image = chart.Chart1->toImage();
        // Pixel corners of the box from x 0.25 to 0.40 and y 0.5 down to 0.4; pixel y grows
        // downward, so a is the upper left and the loops run from a to b.
        const QPoint a(chart.Chart1->bottomAxis().calcPosition(0.25), chart.Chart1->leftAxis().calcPosition(0.5));
        const QPoint b(chart.Chart1->bottomAxis().calcPosition(0.40), chart.Chart1->leftAxis().calcPosition(0.4));
        int white = 0;
        for (int y = a.y(); y <= b.y(); ++y)
            for (int x = a.x(); x <= b.x(); ++x)
                white += image.pixelColor(x, y) == QColor(Qt::white);
        // Keeps the check from passing on an empty box with zero white pixels.
        EXPECT_GT((b.x() - a.x()) * (b.y() - a.y()), 100);
        EXPECT_EQ(white, 0);
    }
}

TEST_F(IrrChart, IntegrationTimeAndAveragesEditsActWhenLeft)
{
    startCalibrated();
    start();
    // Types the text and presses Return, which counts as leaving the edit; the time edit first
    // gets edtInttimeEnter, as entering it with the focus would.
    const auto typeAndLeave = [this](QLineEdit *edit, const QString &text) {
        if (edit == chart.edtInttime)
            chart.edtInttimeEnter();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        QTest::keyClick(edit, Qt::Key_Return);
    };
    // Typing acts on nothing and tells nothing.
    dialogs.clear();
    // The time is set behind the edit's back, so a change made by typing alone would show; partial
    // texts "1e" and "-" are neither taken nor told.
    global.MeasConfigs[0].IntegrationTime = 12.5f;
    chart.edtInttime->selectAll();
    QTest::keyClicks(chart.edtInttime, QStringLiteral("1e"));
    chart.edtAverage->selectAll();
    QTest::keyClicks(chart.edtAverage, QStringLiteral("-"));
    EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, 12.5f);
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // Left: taken as the main window's edits take theirs, within the detector's 1.10 to
    // 600000.00 ms and 1 to 65535 averages; a limited or refused value is told once and the edit
    // then shows the value in use. A changed time reminds of the dark.
    const QString reminder = QStringLiteral("Do not forget to Save Dark (black button) after changing the integration time");
    struct Case {
        QLineEdit *edit;
        QString typed;
        QStringList told;
        float time;
        uint32_t averages;
        QString shown;
    };
    // Traced: " 1e9 " is above 600000, so it is limited, told and, the time having changed from
    // 12.5, reminds; "0,5" is below 1.10 and limited likewise; "abc" is refused with the time
    // staying 1.10, so no reminder; "12,5" reads as 12.5 and changes it; "12.5" changes nothing.
    // Averages: "0" is limited to 1; " 7 " is taken with its spaces kept; "abc" and "-3" are
    // refused back to 7; "1e39" gets the whole-number message.
    const Case cases[] = {
        {chart.edtInttime, " 1e9 ", {"1e9 is not a valid value (1.10 to 600000.00).", reminder}, 600000, 1, "600000.00"},
        {chart.edtInttime, "0,5", {"0,5 is not a valid value (1.10 to 600000.00).", reminder}, 1.1f, 1, "1.10"},
        {chart.edtInttime, "abc", {"abc is not a valid value (1.10 to 600000.00)."}, 1.1f, 1, "1.10"},
        {chart.edtInttime, "12,5", {reminder}, 12.5f, 1, "12,5"},
        {chart.edtInttime, "12.5", {}, 12.5f, 1, "12.5"},
        {chart.edtAverage, "0", {"0 is not a valid value (1 to 65535)."}, 12.5f, 1, "1"},
        {chart.edtAverage, " 7 ", {}, 12.5f, 7, " 7 "},
        {chart.edtAverage, "abc", {"abc is not a valid value (1 to 65535)."}, 12.5f, 7, "7"},
        {chart.edtAverage, "-3", {"-3 is not a valid value (1 to 65535)."}, 12.5f, 7, "7"},
        {chart.edtAverage, "1e39", {"1e39 is not a valid value (a whole number from 1 to 65535)."}, 12.5f, 7, "7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        dialogs.clear();
        // Only the reminder is registered with an answer; the range messages are checked through
        // shown().
        for (const QString &text : c.told)
            if (text == reminder)
                dialogs.answer(reminder);
        typeAndLeave(c.edit, c.typed);
        EXPECT_EQ(dialogs.shown(), c.told) << dialogs.shown().join(" | ").toStdString();
        EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, c.time);
        EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, c.averages);
        // A taken value leaves the typed text as it is; a limited or refused one shows the value
        // in use.
        EXPECT_EQ(c.edit->text(), c.shown);
    }

    // The automatic integration time writes the window model's elements: they act at once.
    MainUi().setText(ui::irrchartF_edtInttime, QStringLiteral("42.00"));
    MainUi().setText(ui::irrchartF_edtAverage, QStringLiteral("3"));
    // Writing the model's elements updates the edit and the configuration at once, without Return.
    EXPECT_EQ(chart.edtInttime->text(), "42.00");
    EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, 42.0f);
    EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 3u);
}

TEST_F(IrrChart, AutoConfigureStartsAndAsksBeforeAborting)
{
    startCalibrated();
    start();
    // Preset so the resets made by the start can be seen.
    global.NormalProcessing[0] = true;
    global.AutoConfigScans[0] = 9;
    // The first click starts the routine: normal processing off, the done flag cleared, the scan
    // count reset to 0 and the button held down.
    chart.btnACcal->click();
    EXPECT_FALSE(global.NormalProcessing[0]);
    EXPECT_FALSE(global.AutoConfigDone);
    EXPECT_EQ(global.AutoConfigScans[0], 0u);
    EXPECT_TRUE(chart.btnACcal->isChecked());

    // A click while it runs asks first; No keeps the routine going and the button down.
    dialogs.answer(QStringLiteral("Abort Autoconfigure Integrationtime Routine? "), platform::mrNo);
    chart.btnACcal->click();
    EXPECT_FALSE(global.NormalProcessing[0]);
    EXPECT_TRUE(chart.btnACcal->isChecked());

    // Yes aborts: normal processing back, the done flag set and the button released.
    dialogs.answer(QStringLiteral("Abort Autoconfigure Integrationtime Routine? "), platform::mrYes);
    chart.btnACcal->click();
    EXPECT_TRUE(global.NormalProcessing[0]);
    EXPECT_TRUE(global.AutoConfigDone);
    EXPECT_FALSE(chart.btnACcal->isChecked());
    EXPECT_EQ(dialogs.unanswered(), 0u);

    // The end of the routine releases it through the window model.
    chart.btnACcal->click();
    // Unchecking through the window model releases the button, as the routine does when it ends.
    MainUi().setChecked(ui::irrchartF_btnACcal, false);
    EXPECT_FALSE(chart.btnACcal->isChecked());
}

TEST_F(IrrChart, TheLineEditorStoresIntoTheLineNamedAtOk)
{
    startCalibrated();
    // Inside the sphere, so the editor offers None, Power emitted and Energy emitted.
    settings.rgDetectorType->setItemIndex(1);
    settings.rgOrbicel->setItemIndex(0);
    settings.rgDetectorTypeClick();
    start();
    radioSet.edtLineNr->setValue(2);
    QStringList offered;
    dialogs.then("irrradioSetF", [&](const platform::DialogRequest &) {
        for (int i = 0; i < radioSet.ComboBox1->count(); ++i)
            offered << radioSet.ComboBox1->itemText(i);
        EXPECT_EQ(radioSet.ComboBox1->currentText(), "None              [-]");
        EXPECT_EQ(radioSet.edtFromnm->text(), "195.0") << "the first pixel's 195 nm";
        radioSet.ComboBox1->setEditText(QString::fromUtf8("Power emitted     [µWatt]"));
        radioSet.edtFromnm->setText(QStringLiteral("450"));
        radioSet.edtTonm->setText(QStringLiteral("650,5"));
        radioSet.edtLineNr->setValue(4);
    });
    chart.btnEditClick();
    EXPECT_EQ(offered, (QStringList{"None              [-]", QString::fromUtf8("Power emitted     [µWatt]"),
                                    QString::fromUtf8("Energy emitted    [µJoule]")}));
    const irradiance::radioparamrecord &line = irrChart.RadioParams[3];
    EXPECT_EQ(line.quantity, 12);
    EXPECT_EQ(line.name, "Power (e)");
    EXPECT_EQ(line.unit, QStringLiteral("[\u00B5Watt]"));
    EXPECT_EQ(line.From, 450);
    EXPECT_EQ(line.To, 650.5);
    EXPECT_EQ(irrChart.RadioParams[1].quantity, -1);
    EXPECT_EQ(chart.lblRadioA[3]->text(), "4. Power (e)");
    // Title and range labels are refreshed at once, the range with one decimal.
    EXPECT_EQ(chart.lblRadioB[3]->text(), "450.0 to 650.5");

    // A double-click on line 7's title opens it on line 7; a text that is no item stores nothing.
    dialogs.then("irrradioSetF", [&](const platform::DialogRequest &) {
        EXPECT_EQ(radioSet.edtLineNr->value(), 7);
        radioSet.ComboBox1->setEditText(QStringLiteral("Power"));
    });
    // The double-click takes the 1-based line number, which the editor shows; "Power" is no exact
    // item, so nothing is stored.
    chart.lblRadioDblClick(7);
    EXPECT_EQ(irrChart.RadioParams[6].quantity, -1);
    EXPECT_EQ(dialogs.unanswered(), 0u);

    // Hidden, the lines go to "radio.ini".
    chart.ExbtnClick();
    EXPECT_EQ(irradiance::ReadRadioIni(dir.file(QStringLiteral("radio.ini"))).quantity[3], 12);
}

// A quantity is integrated over an upward range of numbers: OK refuses another one, names it and
// its range, and stays open on it; None takes no range.
TEST_F(IrrChart, TheLineEditorRefusesARangeThatIsNoNumberOrRunsDownward)
{
    startCalibrated();
    settings.rgDetectorType->setItemIndex(1);
    settings.rgOrbicel->setItemIndex(0);
    settings.rgDetectorTypeClick();
    start();
    // An empty told means the entry is taken.
    struct Case {
        const char *quantity, *from, *to;
        QString told;  // empty: taken
    };
    // Traced: "abc" and "1e39" are no float and are told with the float range; 650 to 450 and 450
    // to 450 do not run upward, so To must lie above From, named with two decimals; None with any
    // range is taken and leaves quantity -1 and To 0; 450 to "650,5" stores Power with To 650.5.
    const Case cases[] = {
        {"Power emitted     [µWatt]", "abc", "650", "abc is not a valid value (-3.4E+38 to 3.4E+38)."},
        {"Power emitted     [µWatt]", "450", "1e39", "1e39 is not a valid value (-3.4E+38 to 3.4E+38)."},
        {"Power emitted     [µWatt]", "650", "450", "450 is not a valid value (above 650.00)."},
        {"Power emitted     [µWatt]", "450", "450", "450 is not a valid value (above 450.00)."},
        {"None              [-]", "abc", "", {}},
        {"Power emitted     [µWatt]", "450", "650,5", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.told.toStdString());
        radioSet.edtLineNr->setValue(4);
        // Cleared before each case so the stored line can only come from this case.
        irrChart.RadioParams[3] = {};
        dialogs.clear();
        bool open = false;
        dialogs.then("irrradioSetF", [&](const platform::DialogRequest &) {
            radioSet.ComboBox1->setEditText(QString::fromUtf8(c.quantity));
            radioSet.edtFromnm->setText(QString::fromLatin1(c.from));
            radioSet.edtTonm->setText(QString::fromLatin1(c.to));
        });
        // On a refusal a second handler is registered for the same editor: it records whether the
        // editor is still visible and answers Cancel, which ends the dialog.
        if (!c.told.isEmpty())
            dialogs.then("irrradioSetF", [&](const platform::DialogRequest &) { open = radioSet.isVisible(); },
                         platform::mrCancel);
        chart.btnEditClick();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        // Only the validity messages are compared; others may come and go.
        EXPECT_EQ(dialogs.shown().filter("is not a valid value"), c.told.isEmpty() ? QStringList{} : QStringList{c.told});
        EXPECT_EQ(open, !c.told.isEmpty()) << "the dialog stays open on a refusal";
        const irradiance::radioparamrecord &line = irrChart.RadioParams[3];
        EXPECT_EQ(line.quantity, c.told.isEmpty() && QString(c.quantity).startsWith("Power") ? 12 : -1);
        EXPECT_EQ(line.To, c.told.isEmpty() && QString(c.quantity).startsWith("Power") ? 650.5 : 0);
    }

    // OK on the range as the editor shows it (one decimal) keeps the line's range as it was.
    irrChart.RadioParams[3] = {12, QStringLiteral("Power (e)"), QStringLiteral("[\u00B5Watt]"), 400.25, 500.75};
    // The line holds two decimals, which the editor shows rounded to one: 400.25 as 400.3.
    dialogs.clear();
    dialogs.then("irrradioSetF", [&](const platform::DialogRequest &) {
        EXPECT_EQ(radioSet.edtFromnm->text(), "400.3");
    });
    chart.btnEditClick();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    // OK on untouched edits keeps the exact stored range, not the rounded text.
    EXPECT_EQ(irrChart.RadioParams[3].From, 400.25);
    EXPECT_EQ(irrChart.RadioParams[3].To, 500.75);
}

// Per scan on the virtual instrument: E = (counts - dark) x k x 20 ms / t / 4 at every pixel.
TEST_F(IrrChart, EachScanOfTheChartChannelFillsTheGraphsAndLines)
{
    // Two instruments: VA on channel 0 is the chart channel, VB on channel 1 measures alongside.
    startCalibrated(true);
    ASSERT_EQ(global.NrOfChannels, 2);
    settings.chkRadioEmitted->setChecked(true);
    start();
    irrChart.RadioParams[0] = {0, QStringLiteral("Irradiance"), QStringLiteral("[\u00B5Watt/cm\u00B2]"), 0, 5000};
    irrChart.RadioParams[1] = {8, QStringLiteral("R.Intensity"), QStringLiteral("[\u00B5Watt/sr]"), 600, 500};
    chart.UpdateRadioLabels();
    chart.edtEmitdistance->setText(QStringLiteral("2"));
    std::vector<int> taken;
    // The hook wraps the chart's handler to record which channel each scan came from.
    core::hooks.ProcessIrradianceChartScan = [&](uint8_t ch) {
        taken.push_back(ch);
        chart.ProcessIrradianceChartScan(ch);
    };
    const int32_t before = global.ScanCounter[1];
    // Lets the virtual instruments deliver scans on both channels.
    pass(300);
    // Only the chart channel's scans come to the chart; the other channel's take the main path.
    ASSERT_FALSE(taken.empty());
    EXPECT_EQ(std::count(taken.begin(), taken.end(), 0), static_cast<std::ptrdiff_t>(taken.size()));
    EXPECT_GT(global.ScanCounter[1], before) << "the other channel measured meanwhile";

    const core::MeasConfig &m = global.MeasConfigs[0];
    const int first = m.StartPixel, last = m.StopPixel;
    // k scales counts: 0.25 with the high-resolution ADC, 1 otherwise.
    const double k = global.HighResAdc ? 0.25 : 1;
    // The calibration was made at 20 ms: at t = 10 ms the ratio is 2, so 1000 counts above dark
    // with k = 1 give 1000 x 2 / 4 = 500.
    const double ratio = 20.0 / m.IntegrationTime;
    const platform::ChartSeries &watts = *chart.Series4;
    // One point per measured pixel, point 0 at the start pixel.
    ASSERT_EQ(watts.count(), last - first + 1);
    for (int p : {first, (first + last) / 2, last}) {
        const double e = (global.ScopeData[0][p] - global.DarkData[0][p]) * k * ratio / 4;
        EXPECT_NEAR(watts.y(p - first), e, std::abs(e) * 1e-9 + 1e-12) << p;
        EXPECT_EQ(watts.x(p - first), waveAt(p));
        // Series5, the counts graph, carries the raw counts.
        EXPECT_EQ(chart.Series5->y(p - first), global.ScopeData[0][p]);
    }
    EXPECT_EQ(chart.lblSaturated->isHidden(), !global.ChannelSaturated[0]);
    EXPECT_TRUE(chart.lblRadioC[0]->text().startsWith(QStringLiteral("=  ")));
    // Line 1, the irradiance over 0 .. 5000 nm: E integrated over the measured pixels by the
    // trapezoids between neighbours.
    double irradiance = 0;
    // Trapezoid rule: each pair of neighbours adds its mean E times the wavelength step; 0 to 5000
    // nm covers every measured pixel.
    for (int p = first; p < last; ++p) {
        const double e0 = (global.ScopeData[0][p] - global.DarkData[0][p]) * k * ratio / 4;
        const double e1 = (global.ScopeData[0][p + 1] - global.DarkData[0][p + 1]) * k * ratio / 4;
        irradiance += (e0 + e1) / 2 * (waveAt(p + 1) - waveAt(p));
    }
    ASSERT_GT(irradiance, 0);
    EXPECT_NEAR(after(chart.lblRadioC[0]->text(), QStringLiteral("=  ")), irradiance, irradiance * 1e-4);
    // A range whose end lies below its start gives 0.
    EXPECT_EQ(chart.lblRadioC[1]->text(), QStringLiteral("=  0")) << "a reversed range";

    // The saturation label follows the channel's flag; the hidden graph stays empty.
    global.ChannelSaturated[0] = true;
    // With the flag forced, the next scan shows the saturation label.
    chart.ProcessIrradianceChartScan(0);
    EXPECT_FALSE(chart.lblSaturated->isHidden());
    // A hidden watts graph gets no points, yet the line values are still computed.
    chart.ChartWatts->hide();
    chart.ProcessIrradianceChartScan(0);
    EXPECT_EQ(chart.Series4->count(), 0);
    EXPECT_FALSE(chart.lblRadioC[0]->text().isEmpty());
    chart.ChartWatts->show();

    // The exponent labels for a tiny maximum.
    for (int p = first; p <= last; ++p)
        global.ScopeData[0][p] = global.DarkData[0][p] + 0.0001;
    // With 0.0001 counts above dark the maximum is tiny; once the axis is automatic, the next scan
    // switches its labels to the exponent format.
    chart.ProcessIrradianceChartScan(0);
    chart.ChartWatts->leftAxis().setAutomatic(true);
    chart.ProcessIrradianceChartScan(0);
    EXPECT_EQ(chart.ChartWatts->leftAxis().labelFormat(), QStringLiteral("#.0 \"x10\" E+0"));
}

// The chart channel's counts set to dark plus light(nm), and one scan evaluated.
template <typename Light>
void scanUnder(irradiance::TirrchartF &chart, Light light)
{
    // Only the measured pixels are written; the rest keep their counts.
    const core::MeasConfig &m = global.MeasConfigs[0];
    for (int p = m.StartPixel; p <= m.StopPixel; ++p)
        global.ScopeData[0][p] = global.DarkData[0][p] + light(global.WavelengthData[0][p]);
    // Cleared so a flag left by an earlier scan does not show the saturation label.
    global.ChannelSaturated[0] = false;
    chart.ProcessIrradianceChartScan(0);
}

// Planck's law for a black body at the given temperature; callers divide by its value at 1000 nm,
// so only the shape matters.
double planck(double nm, double kelvin)
{
    const double l = nm * 1e-9;
    return 1e-14 / (std::pow(l, 5) * (std::exp(1.4387769e-2 / (l * kelvin)) - 1));
}

double line(double nm, double centre, double width)
{
    // A Gaussian peaking at 3000 counts with width as its standard deviation; a FWHM of w needs a
    // width of w / 2.3548.
    return 3000 * std::exp(-0.5 * std::pow((nm - centre) / width, 2));
}

// The far end of the dominant-wavelength line (the series keeps its points in the order of x).
QPointF lineEnd(const platform::ChartSeries &series)
{
    // Points are sorted by x: if the first lies left of the white point's 1/3 the far end is the
    // first point, otherwise the last. The 530 nm line ends near x 0.15 (first point); the lamp's
    // end beyond 0.5 is the last.
    const int i = series.x(0) < 1.0 / 3 ? 0 : series.count() - 1;
    return {series.x(i), series.y(i)};
}

TEST_F(IrrChart, ColourOfALampALineAPurpleAndNoLight)
{
    startCalibrated();
    settings.chkColor->setChecked(true);
    start();
    ASSERT_FALSE(chart.gbcolor->isHidden());
    ASSERT_FALSE(chart.Chart1->isHidden());
    // Forced visible, since hidden labels keep their texts and would not be filled.
    for (QLabel *l : {chart.lblsmallx, chart.lblsmally, chart.lblsmallz, chart.lblBigX, chart.lblBigY, chart.lblBigZ,
                      chart.lblu, chart.lblv, chart.lblCT, chart.lblCRI, chart.lblDW, chart.lblCDW, chart.lblPurity})
        l->setVisible(true);
    // Each coordinate label must show three decimals.
    const QRegularExpression fixed3(QStringLiteral("^(x|y|z|X|Y|Z|u|v) = -?\\d+\\.\\d{3}$"));

    // A lamp of 2856 K.
    scanUnder(chart, [](double nm) { return 3000 * planck(nm, 2856) / planck(1000, 2856); });
    for (QLabel *l : {chart.lblsmallx, chart.lblsmally, chart.lblsmallz, chart.lblBigX, chart.lblBigY, chart.lblBigZ,
                      chart.lblu, chart.lblv})
        EXPECT_TRUE(fixed3.match(l->text()).hasMatch()) << l->text().toStdString();
    // The lamp's spectrum is scaled to 3000 counts at 1000 nm; a 2856 K black body lies near x
    // 0.448, y 0.407.
    EXPECT_NEAR(after(chart.lblsmallx->text(), "x = "), 0.448, 0.004);
    EXPECT_NEAR(after(chart.lblsmally->text(), "y = "), 0.407, 0.004);
    EXPECT_NEAR(after(chart.lblCT->text(), "ct = "), 2856, 40);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^ct = \\d+\\.\\d$")).match(chart.lblCT->text()).hasMatch());
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^CRI = \\d+\\.\\d$")).match(chart.lblCRI->text()).hasMatch());
    EXPECT_GT(after(chart.lblCRI->text(), "CRI = "), 95);
    const double dw = after(chart.lblDW->text(), "DW     = ");
    EXPECT_NEAR(dw, 583, 3);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Purity = \\d+\\.\\d{2}$")).match(chart.lblPurity->text()).hasMatch());
    EXPECT_EQ(chart.Label1->text(), "Sample Color:");
    EXPECT_FALSE(chart.Panel1->isHidden());
    EXPECT_NE(chart.Panel1->palette().color(QPalette::Window), QColor(Qt::black));
    // Series2 gains the sample after the white point; Series3 is the three-point
    // dominant-wavelength line, its third point coloured like the patch.
    ASSERT_EQ(chart.Series2->count(), 2);
    EXPECT_EQ(chart.Series2->x(0), 1.0 / 3);
    EXPECT_NEAR(chart.Series2->x(1), 0.448, 0.004);
    ASSERT_EQ(chart.Series3->count(), 3);
    EXPECT_EQ(chart.Series3->pointColor(2), chart.Panel1->palette().color(QPalette::Window));
    // The line ends on the locus beyond the sample, in the orange.
    EXPECT_GT(lineEnd(*chart.Series3).x(), 0.5);
    // The line runs from white through the sample out to the locus, so its end lies beyond the
    // sample.
    EXPECT_GT(lineEnd(*chart.Series3).y(), 0.4);

    // A narrow line at 530 nm: the line ends on the locus near its own point.
    scanUnder(chart, [](double nm) { return line(nm, 530, 2); });
    // A 2 nm wide line at 530 nm gives a dominant wavelength within 1.5 nm of it and a purity
    // above 95.
    EXPECT_NEAR(after(chart.lblDW->text(), "DW     = "), 530, 1.5);
    ASSERT_EQ(chart.Series3->count(), 3);
    EXPECT_NEAR(lineEnd(*chart.Series3).x(), 0.1547, 0.01);
    EXPECT_NEAR(lineEnd(*chart.Series3).y(), 0.8059, 0.01);
    EXPECT_GT(after(chart.lblPurity->text(), "Purity = "), 95);

    // Blue and red lines: a purple, its line meeting the line of purples; the patch black.
    scanUnder(chart, [](double nm) { return line(nm, 450, 3) + line(nm, 650, 3); });
    // Blue plus red gives a purple: DW is reported negative and the patch goes black.
    EXPECT_LT(after(chart.lblDW->text(), "DW     = "), 0);
    EXPECT_EQ(chart.Label1->text(), "Sample Color:");
    EXPECT_EQ(chart.Panel1->palette().color(QPalette::Window), QColor(Qt::black));
    ASSERT_EQ(chart.Series3->count(), 3);
    // The far end of the line, which must lie on the line of purples.
    const double px = lineEnd(*chart.Series3).x(), py = lineEnd(*chart.Series3).y();
    // On the line from 380 nm (0.1741, 0.0050) to 699 nm (0.7347, 0.2653).
    EXPECT_NEAR(py, 0.0050 + (px - 0.1741) * (0.2653 - 0.0050) / (0.7347 - 0.1741), 1e-3);

    // No light: outside the locus, only the white point and the sample.
    scanUnder(chart, [](double) { return 0.0; });
    // With zero light the chart reports x,y outside the locus, hides the patch, clears the line
    // and shows zeros.
    EXPECT_EQ(chart.Label1->text(), " x,y outside locus");
    EXPECT_TRUE(chart.Panel1->isHidden());
    EXPECT_EQ(chart.Series2->count(), 2);
    EXPECT_EQ(chart.Series3->count(), 0);
    EXPECT_EQ(chart.lblDW->text(), "DW     = 0.000");
    EXPECT_EQ(chart.lblCRI->text(), "CRI = 0.0");

    // Without the diagram the patch still follows the light; hidden labels keep their texts.
    chart.Chart1->hide();
    // The CT label is hidden with a marker text, which must survive the scan.
    chart.lblCT->hide();
    chart.lblCT->setText(QStringLiteral("kept"));
    scanUnder(chart, [](double nm) { return line(nm, 530, 2); });
    EXPECT_EQ(chart.Label1->text(), "Sample Color:");
    EXPECT_FALSE(chart.Panel1->isHidden());
    EXPECT_NE(chart.Panel1->palette().color(QPalette::Window), QColor(Qt::black));
    EXPECT_EQ(chart.lblCT->text(), "kept");
    // Series3 stays empty from the no-light scan, since the hidden diagram is not redrawn.
    EXPECT_EQ(chart.Series3->count(), 0) << "the hidden diagram is left alone";
}

TEST_F(IrrChart, PeakValuesUnitNoteAndABadEdit)
{
    startCalibrated();
    settings.chkPeak->setChecked(true);
    for (QCheckBox *box : {settings.chkFWHM, settings.chkCWLnm, settings.chkCWLAmp, settings.chkPeaknm,
                           settings.chkPeakAmp, settings.chkCentroidnm, settings.chkCentroidAmp})
        box->setChecked(true);
    start();
    ASSERT_FALSE(chart.gbPeak->isHidden());
    // The range 500 to 600 leaves out the taller 700 nm line, so peak, centre and width are those
    // of the 550 nm line.
    chart.edtFromPeak->setText(QStringLiteral("500"));
    chart.edtToPeak->setText(QStringLiteral("600"));
    // A line of 10 nm FWHM at 550 nm, and a higher one outside the range.
    auto light = [](double nm) { return line(nm, 550, 10 / 2.3548) + 2 * line(nm, 700, 5); };
    // The peak group needs a scan before its values show.
    scanUnder(chart, light);
    EXPECT_NEAR(after(chart.lblPeaknmValue->text(), "= "), 550, 0.5);
    EXPECT_NEAR(after(chart.lblCWLnmValue->text(), "= "), 550, 0.5);
    EXPECT_NEAR(after(chart.lblFWHMValue->text(), "= "), 10, 0.5);
    EXPECT_NEAR(after(chart.lblCentroidnmValue->text(), "= "), 550, 1);
    // The graph's unit is µW/cm²/nm here: 3000 counts at factor 4 and the ADC's scale.
    const double e = 3000 * (global.HighResAdc ? 0.25 : 1) * 20 / global.MeasConfigs[0].IntegrationTime / 4;
    // Peak of 3000 counts: with k = 1 and t = 10 ms, 3000 x 2 / 4 = 1500 µW/cm²/nm.
    EXPECT_NEAR(after(chart.lblPeakIntensity->text(), "= "), e, e * 0.01);
    EXPECT_EQ(chart.lblUnitIntensity->text(), QStringLiteral("* = unit [\u00B5Watt/cm\u00B2]"));

    // Intensities from the graph's unit while it shows: µW received, the area of 3900 µm.
    chart.ChartComboBox->setCurrentIndex(chart.ChartComboBox->findText(QString::fromUtf8("Power received    [µWatt]")));
    // Power received, unit 1, multiplies by the fibre's area: 3900 µm across is a 0.195 cm radius,
    // pi x 0.195² = 0.1195 cm², so 1500 becomes about 179.
    chart.ChartComboBoxSelect();
    ASSERT_EQ(irrChart.IrrChartUnit, 1);
    scanUnder(chart, light);
    const double area = std::numbers::pi * 0.195 * 0.195;
    EXPECT_NEAR(after(chart.lblPeakIntensity->text(), "= "), e * area, e * area * 0.01);
    // "Power received    [µWatt]" pads its name to 18 characters, so mid(18) leaves "[µWatt]".
    EXPECT_EQ(chart.lblUnitIntensity->text(), QStringLiteral("* = unit ") + chart.ChartComboBox->currentText().mid(18));
    // With the watts graph hidden the intensity falls back to irradiance, and the note drops its
    // brackets and equals sign.
    chart.ChartWatts->hide();
    scanUnder(chart, light);
    EXPECT_NEAR(after(chart.lblPeakIntensity->text(), "= "), e, e * 0.01);
    EXPECT_EQ(chart.lblUnitIntensity->text(), QStringLiteral("* = unit \u00B5Watt/cm\u00B2"));

    // A range edit that does not convert leaves every value; no intensity caption empties the note.
    chart.edtToPeak->setText(QStringLiteral("6o0"));
    // "6o0" does not convert: the scan at 520 nm leaves the 550 nm values standing and tells
    // nothing.
    scanUnder(chart, [](double nm) { return line(nm, 520, 4); });
    EXPECT_NEAR(after(chart.lblPeaknmValue->text(), "= "), 550, 0.5);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    chart.edtToPeak->setText(QStringLiteral("600"));
    // With every intensity caption hidden, the peak intensity keeps its text and the note empties.
    for (QLabel *l : {chart.lblIntCWL, chart.lblIntPeak, chart.lblIntCentroid})
        l->hide();
    chart.lblPeakIntensity->setText(QStringLiteral("kept"));
    scanUnder(chart, [](double nm) { return line(nm, 520, 4); });
    EXPECT_NEAR(after(chart.lblPeaknmValue->text(), "= "), 520, 0.5);
    EXPECT_EQ(chart.lblPeakIntensity->text(), "kept");
    EXPECT_TRUE(chart.lblUnitIntensity->text().isEmpty());
}

// With every group, line and value shown at the default font the window fits the screen it opens
// on; on a 1280 x 800 or a 1600 x 1000 screen all of it shows without scrolling. Each edit shows
// its whole text and each label its whole caption or value.
TEST_F(IrrChart, TheWindowFitsTheScreenAndEveryTextItsControl)
{
    startCalibrated();
    // Every group and every box in them on, for the widest content.
    for (QCheckBox *box : {settings.chkColor, settings.chkPhoto, settings.chkPeak, settings.chkRadioEmitted})
        box->setChecked(true);
    for (QCheckBox *box : settings.grbColor->findChildren<QCheckBox *>())
        box->setChecked(true);
    for (QCheckBox *box : settings.grbPeak->findChildren<QCheckBox *>())
        box->setChecked(true);
    for (QCheckBox *box : settings.grbPhoto->findChildren<QCheckBox *>())
        box->setChecked(true);
    settings.chkPhotoClick();
    start();
    // The peak range of a fresh "radio.ini": the channel's measured range, up to 1074.25 nm here.
    ASSERT_EQ(chart.edtToPeak->text(), "1074.25");
    // Every line in use, the emitted ones with the widest units.
    for (int16_t i = 0; i < irradiance::RadioLineCount; ++i) {
        // Each line gets quantity i over 195 to 1074.25 nm, with the name and unit core gives for
        // it.
        irradiance::radioparamrecord &line = irrChart.RadioParams[i];
        line = {i, {}, {}, 195, 1074.25f};
        core::RadioParamName(i, line.name);
        core::RadioParamUnit(i, line.unit);
    }
    chart.UpdateRadioLabels();
    // The longest integration time the edit can hold.
    chart.edtInttime->setText(QStringLiteral("600000.00"));
    scanUnder(chart, [](double nm) { return 3000 * planck(nm, 2856) / planck(1000, 2856); });
    // Lets pending layout happen before sizes are measured.
    QCoreApplication::processEvents();
    ASSERT_TRUE(chart.lblRadioC[9]->isVisible());
    irradiancetest::ExpectTextsFit(chart);

    // Opened maximised on the test's screen (smaller than the window's groups), it holds the
    // screen's free area and scrolls: the Edit button comes into view.
    const auto inside = [](const QWidget *w, const QWidget *area) {
        // True when w's rectangle, mapped into area's coordinates, lies wholly inside area.
        return area->rect().contains(QRect(w->mapTo(area, QPoint()), w->size()));
    };
    const QRect free = chart.screen()->availableGeometry();
    // The whole frame lies within the screen's available area.
    EXPECT_TRUE(free.contains(chart.frameGeometry())) << free.width() << " x " << free.height();
    auto *scroll = chart.findChild<QScrollArea *>(QStringLiteral("BodyScroll"));
    ASSERT_NE(scroll, nullptr);
    scroll->ensureWidgetVisible(chart.btnEdit);
    EXPECT_TRUE(inside(chart.btnEdit, scroll->viewport()));

    for (const QSize screen : {QSize(1280, 800), QSize(1600, 1000)}) {
        SCOPED_TRACE(screen.width());
        const QSize room = screen - QSize(8, 32);  // a frame and a title bar
        chart.resize(room);
        QCoreApplication::processEvents();
        // The window takes the size asked for, so its minimum size is no larger.
        EXPECT_EQ(chart.size(), room);
        EXPECT_FALSE(scroll->horizontalScrollBar()->isVisible());
        EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
        for (QWidget *w : std::initializer_list<QWidget *>{chart.Exbtn, chart.edtAverage, chart.Chart1, chart.gbcolor,
                                                           chart.gbPeak, chart.gbPhoto, chart.lblPhotoCandela2,
                                                           chart.gbradio, chart.btnEdit, chart.grbEmitted}) {
            EXPECT_TRUE(w->isVisible() && inside(w, &chart)) << w->objectName().toStdString();
        }
        irradiancetest::ExpectTextsFit(chart);
    }
}

TEST_F(IrrChart, PhotometryForItsShownLabels)
{
    startCalibrated();
    settings.chkPhoto->setChecked(true);
    start();
    chart.gbPhoto->show();
    for (QLabel *l : {chart.lblPhotoLux1, chart.lblPhotoLumenr1, chart.lblPhotoLumene1, chart.lblPhotoCandela1})
        l->show();
    // A distance of 2 m and a solid angle of 0.5 sr for the emitted values.
    chart.edtEmitdistance->setText(QStringLiteral("2"));
    chart.edtEmitSteradians->setText(QStringLiteral("0.5"));
    auto light = [](double nm) { return line(nm, 555, 20); };
    scanUnder(chart, light);
    // E = 3000 g(nm) x k x (20 ms / 10 ms) / 4 uW/cm2/nm with g the line's shape; the integral of
    // g x V over the CIE 1924 table (trapezoids of 1 nm) is 45.898 nm; 683 lm/W and
    // 1 uW/cm2 = 0.01 W/m2: 683 x 0.01 x 3000 x k x 2 / 4 x 45.898 lx (117556 lx with k = 0.25).
    ASSERT_FLOAT_EQ(global.MeasConfigs[0].IntegrationTime, 10.0f);
    // k scales counts: 0.25 with the high-resolution ADC, 1 otherwise.
    const double k = global.HighResAdc ? 0.25 : 1;
    const double lux = after(chart.lblPhotoLux1->text(), "Illuminance        = ");
    EXPECT_NEAR(lux, 683 * 0.01 * 3000 * k * 2 / 4 * 45.898, 0.003 * lux);
    // The fibre's area in m²: 3900 µm is 0.0039 m across, pi x 0.00195² ≈ 1.195e-5 m².
    const double area = std::numbers::pi * 0.0039 / 2 * 0.0039 / 2;
    EXPECT_NEAR(after(chart.lblPhotoLumenr1->text(), "Luminous Flux (r)  = "), lux * area, lux * area * 0.01);
    // Emitted flux is lux x d² x sr = lux x 4 x 0.5; the intensity below is lux x d² = lux x 4.
    EXPECT_NEAR(after(chart.lblPhotoLumene1->text(), "Luminous Flux (e)  = "), lux * 4 * 0.5, lux * 0.02);
    EXPECT_NEAR(after(chart.lblPhotoCandela1->text(), "Luminous Intensity = "), lux * 4, lux * 0.04);

    // Inside the sphere with its box: the flux over the port's area; hidden labels stay.
    settings.rgDetectorType->setItemIndex(1);
    // In the sphere with the source inside and chkLumen3 on, the emitted flux becomes lux x the
    // port's area.
    settings.rgOrbicel->setItemIndex(0);
    settings.chkLumen3->setChecked(true);
    // A hidden label is given a marker text that must survive the scan.
    chart.lblPhotoCandela1->hide();
    chart.lblPhotoCandela1->setText(QStringLiteral("kept"));
    scanUnder(chart, light);
    EXPECT_NEAR(after(chart.lblPhotoLumene1->text(), "Luminous Flux (e)  = "), lux * area, lux * area * 0.01);
    EXPECT_EQ(chart.lblPhotoCandela1->text(), "kept");
}

// "Save Data" with the clock pinned and the results file in the data folder.
class IrrSave : public IrrChart {
protected:
    void SetUp() override
    {
        IrrChart::SetUp();
        // The clock is fixed, so the header's stamp and the spectrum's time items are known.
        kit::SetNowSource([] { return QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9)); });
    }
    void TearDown() override
    {
        // Unpinned after each test, before the base teardown.
        kit::SetNowSource(nullptr);
        IrrChart::TearDown();
    }
    // The results file, in the data folder.
    QString results() const { return global.DataDir + QStringLiteral("irrchart.txt"); }
    void startSaving(bool spectrum, bool picture)
    {
        startCalibrated();
        // Whether Save Data also writes the spectrum and a JPG of the window.
        settings.chkSaveIrrSpectrum->setChecked(spectrum);
        settings.chkSaveToJPG->setChecked(picture);
        start();
        // Set after opening, pointing the results at the data folder.
        global.IrrResultsFile = results();
    }
    void comment(const QString &text, bool ok = true)
    {
        // Registers the comment prompt with its answer and text; Cancel still saves, with an empty
        // comment.
        dialogs.answer(QStringLiteral("Comments to save with this measurement:"), ok ? platform::mrOk : platform::mrCancel,
                       text);
    }
    static QString stamp()
    {
        // The header stamp: the pinned date and time in kit's formats, three spaces apart.
        return kit::DateToStr(QDate(2026, 3, 7)) + QStringLiteral("   ") + kit::TimeToStr(QTime(14, 5, 9));
    }
    static QByteArray crlf(const QStringList &lines)
    {
        // Each line encoded as Windows-1252 and ended with CRLF, as the results file is written.
        QByteArray out;
        for (const QString &l : lines)
            out += kit::ToWindows1252(l) + "\r\n";
        return out;
    }
};

TEST_F(IrrSave, ANewResultsFileGetsItsHeaderAndTheBlockOfTheShownLabels)
{
    startSaving(false, false);
    ASSERT_TRUE(global.Measuring);
    // Colorimetry with DW and CT shown, the radiometric lines, the peak with one intensity.
    chart.gbcolor->show();
    // Hidden labels are left out of the saved block.
    for (QLabel *l : {chart.lblsmallx, chart.lblsmally, chart.lblsmallz, chart.lblBigX, chart.lblBigY, chart.lblBigZ,
                      chart.lblu, chart.lblv, chart.lblCRI, chart.lblCDW, chart.lblPurity})
        l->hide();
    chart.lblDW->show();
    chart.lblDW->setText(QStringLiteral("DW     = 583.123"));
    chart.lblCT->show();
    chart.lblCT->setText(QStringLiteral("ct = 2856.0"));
    chart.gbPhoto->hide();
    chart.gbradio->show();
    irrChart.RadioParams[0] = {9, QStringLiteral("R.Energy"), QStringLiteral("[\u00B5Joule/sr]"), 400, 700.5};
    irrChart.RadioParams[1] = {-1, {}, {}, 0, 0};
    irrChart.RadioParams[2] = {11, QStringLiteral("Emitted"), QStringLiteral("[\u00B5Joule]"), 380, 780};
    irrChart.RadioParams[3] = {0, QStringLiteral("Irradiance"), QStringLiteral("[\u00B5Watt/cm\u00B2]"), 300, 1100};
    for (int i = 4; i < 10; ++i)
        irrChart.RadioParams[i] = {-1, {}, {}, 0, 0};
    chart.lblRadioC[0]->setText(QStringLiteral("=  1.5"));
    chart.lblRadioC[2]->setText(QStringLiteral("=  2"));
    chart.lblRadioC[3]->setText(QStringLiteral("=  3"));
    chart.edtEmitdistance->setText(QStringLiteral("2.000"));
    chart.edtEmitSteradians->setText(QStringLiteral("0.500"));
    chart.gbPeak->show();
    for (QLabel *l : {chart.lblFWHM, chart.lblCWL, chart.lblIntCWL, chart.lblCentroid, chart.lblIntCentroid})
        l->hide();
    chart.lblPeakWL->show();
    chart.lblIntPeak->show();
    chart.edtFromPeak->setText(QStringLiteral("500"));
    chart.edtToPeak->setText(QStringLiteral("600"));
    chart.lblPeaknmValue->setText(QStringLiteral("= 550"));
    chart.lblPeakIntensity->setText(QStringLiteral("= 12.5"));
    chart.lblUnitIntensity->setText(QStringLiteral("* = unit [\u00B5Watt/cm\u00B2]"));

    // The comment "lamp A" goes into the block's User comments line.
    comment(QStringLiteral("lamp A"));
    chart.btnSaveClick();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    // Save pauses the measurement and resumes it afterwards.
    EXPECT_TRUE(global.Measuring) << "measuring again after the save";
    EXPECT_EQ(chart.StartPauseButton->text(), "&Pause");

    const QString head = QStringLiteral("Spectrometer: ") + global.SerialText + QStringLiteral("  Channel: ") +
                         global.ChannelNames[0] + QStringLiteral("   ") + stamp();
    const QStringList block{
        {},
        head,
        "DetectorType: Diffrel or Fiber",
        "Diameter Diffrel or Fiber: 3900 micron",
        QStringLiteral("Smoothing parameter: ") + QString::number(global.SmoothingPixels[0]),
        "Irradiance Spectrum saved to: not saved",
        "Irradiance Chart not saved to jpg",
        "User comments: lamp A",
        "********** Measurement results:**********",
        "********** Colorimetry",
        "DW     = 583.123nm",
        "ct = 2856.0 Kelvin",
        "********** Radiometry",
        QStringLiteral("R.Energy from 400.00 to 700.50 nm =  1.5 [\u00B5Joule/sr]   2.000 [m]"),
        QStringLiteral("Energy (e) from 380.00 to 780.00 nm =  2 [\u00B5Joule]   2.000 [m],   0.500 [sr]"),
        QStringLiteral("Irradiance from 300.00 to 1100.00 nm =  3 [\u00B5Watt/cm\u00B2]"),
        "********** Peak Measurements from 500 to 600 nm",
        "Peak Wavelength       = 550 [nm]",
        QStringLiteral("Intensity at Peak     = 12.5 [\u00B5Watt/cm\u00B2]"),
        {},
    };
    // A new file begins with the title and a blank line before the first block.
    EXPECT_EQ(kit::ReadFileBytes(results()),
              crlf({"IRRADIANCE MEASUREMENT RESULTS", {}}) + crlf(block));

    // A cancelled comment still saves; the sphere's set-ups order their lines as they do.
    settings.rgDetectorType->setItemIndex(1);
    // Orbicel 1 is the source outside the sphere: the diameter line precedes the DetectorType
    // line, and the emitted flux keeps distance and solid angle.
    settings.rgOrbicel->setItemIndex(1);
    chart.gbcolor->hide();
    chart.gbradio->hide();
    chart.gbPeak->hide();
    chart.gbPhoto->show();
    for (QLabel *l : {chart.lblPhotoLux1, chart.lblPhotoLumenr1})
        l->hide();
    chart.lblPhotoLumene1->show();
    chart.lblPhotoLumene1->setText(QStringLiteral("Luminous Flux (e)  = 4"));
    chart.lblPhotoCandela1->show();
    chart.lblPhotoCandela1->setText(QStringLiteral("Luminous Intensity = 5"));
    comment(QStringLiteral("typed"), false);
    chart.btnSaveClick();
    const QStringList outside{
        {},
        head,
        "Diameter sampleport Orbicel: 3900 micron",
        "DetectorType: Orbicel, source outside sphere",
        QStringLiteral("Smoothing parameter: ") + QString::number(global.SmoothingPixels[0]),
        "Irradiance Spectrum saved to: not saved",
        "Irradiance Chart not saved to jpg",
        "User comments: ",
        "********** Measurement results:**********",
        "********** Photometry",
        "Luminous Flux (e)  = 4 [Lumen]   2.000 [m],   0.500 [sr]",
        "Luminous Intensity = 5 [Candela]   2.000 [m]",
        {},
    };
    // Appended to the same file: the title appears once, ahead of both blocks.
    EXPECT_EQ(kit::ReadFileBytes(results()),
              crlf({"IRRADIANCE MEASUREMENT RESULTS", {}}) + crlf(block) + crlf(outside));

    // Source inside the sphere with chkLumen3 on: DetectorType precedes the diameter, and the
    // emitted flux line drops the distance and solid angle.
    settings.rgOrbicel->setItemIndex(0);
    settings.chkLumen3->setChecked(true);
    chart.lblPhotoCandela1->hide();
    comment({});
    chart.btnSaveClick();
    // The third block's lines, after the title, its blank line and the two earlier blocks.
    const QStringList tail = kit::ReadTextLines(results()).mid(2 + block.size() + outside.size());
    ASSERT_GE(tail.size(), 11);
    EXPECT_EQ(tail[2], "DetectorType: Orbicel, source inside sphere");
    EXPECT_EQ(tail[3], "Diameter sampleport Orbicel: 3900 micron");
    EXPECT_EQ(tail[10], "Luminous Flux (e)  = 4 [Lumen]");
}

TEST_F(IrrSave, SpectrumCommentAndPictureUnderNumberedNames)
{
    startSaving(true, true);
    // Taken names: IRR 0001 and 0003 (lower case) and JPG 0002; per the expectations, each
    // extension takes its own lowest free number, case ignored, so the spectrum gets 0002 and the
    // picture 0001.
    for (const char *name : {"IRRCHART0001.IRR", "irrchart0003.irr", "IRRCHART0002.JPG"})
        kit::WriteFileBytes(global.DataDir + QLatin1String(name), "x");
    // A diameter of 0, kept as is in the file, and a colour temperature to find in the trailer.
    global.FiberDiameter[0] = 0;
    global.ColorTemperature = 2856;
    irrChart.EmitDistance = 2;
    irrChart.EmitSteradians = 0.5;
    settings.rgDetectorType->setItemIndex(1);
    chart.ChartWatts->hide();  // the counts only: unit 0
    // "café" must reach the comment file as a single byte.
    comment(QStringLiteral("caf\u00E9"));
    chart.btnSaveClick();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    const QString irr = global.DataDir + QStringLiteral("IRRCHART0002.IRR");
    const QString jpg = global.DataDir + QStringLiteral("IRRCHART0001.JPG");
    const QStringList lines = kit::ReadTextLines(results());
    ASSERT_GE(lines.size(), 9);
    EXPECT_EQ(lines[7], QStringLiteral("Irradiance Spectrum saved to: ") + irr + QStringLiteral(", Intensity in: Irradiance [\u00B5Watt/cm\u00B2]"));
    EXPECT_EQ(lines[8], QStringLiteral("Irradiance Chart saved to: ") + jpg + QStringLiteral(", Intensity in: Irradiance [\u00B5Watt/cm\u00B2]"));
    // The comment file takes the spectrum's number; é is the byte E9 in Windows-1252.
    EXPECT_EQ(kit::ReadFileBytes(global.DataDir + QStringLiteral("IRRCHART0002.ICM")), QByteArray("caf\xE9"));

    // The spectrum item by item.
    const QByteArray bytes = kit::ReadFileBytes(irr);
    const core::MeasConfig &m = global.MeasConfigs[0];
    const int pixels = m.StopPixel - m.StartPixel + 1;
    // 100 header floats, three per pixel and ten trailing floats.
    ASSERT_EQ(bytes.size(), 4 * (100 + 3 * pixels + 10));
    auto item = [&](int i) {
        float v;
        std::memcpy(&v, bytes.constData() + 4 * i, 4);
        return v;
    };
    EXPECT_EQ(item(0), 70);
    EXPECT_EQ(item(79), m.StartPixel);
    EXPECT_EQ(item(80), m.StopPixel);
    EXPECT_EQ(item(81), 3);
    EXPECT_EQ(item(87), 14 * 2048 + 5 * 32 + 4);   // 9 s / 2 = 4.5, halves to even
    // The pinned day in the same packing: years since 1980 (46) times 512, month 3 times 32, day
    // 7.
    EXPECT_EQ(item(88), 46 * 512 + 3 * 32 + 7);
    const double k = global.HighResAdc ? 0.25 : 1;
    const int mid = (m.StartPixel + m.StopPixel) / 2;
    // Per pixel: counts times k, the calibration factor 4, then dark times k.
    EXPECT_EQ(item(100 + 3 * (mid - m.StartPixel)), static_cast<float>(global.ScopeData[0][mid] * k));
    EXPECT_EQ(item(101 + 3 * (mid - m.StartPixel)), 4.0f);
    EXPECT_EQ(item(102 + 3 * (mid - m.StartPixel)), static_cast<float>(global.DarkData[0][mid] * k));
    const int t = 100 + 3 * pixels;
    EXPECT_EQ(item(t), m.IntegrationTime);
    EXPECT_EQ(item(t + 1), m.NrOfAverages);
    // The colour temperature is stored negated.
    EXPECT_EQ(item(t + 3), -2856.0f);
    // The calibration's 20 ms integration time.
    EXPECT_EQ(item(t + 4), 20.0f);
    EXPECT_EQ(item(t + 5), 0.0f) << "the counts chart: unit 0";
    // Distance 2 and steradians 0.5 follow the emitted set-up values set above.
    EXPECT_EQ(item(t + 6), 2.0f);
    EXPECT_EQ(item(t + 7), 0.5f);
    EXPECT_EQ(item(t + 8), 0.0f) << "a diameter of 0 kept";
    EXPECT_EQ(item(t + 9), 1.0f);

    // A picture that decodes, the unit box back in place.
    QImage picture;
    // The picture must decode as a JPG.
    ASSERT_TRUE(picture.loadFromData(kit::ReadFileBytes(jpg), "JPG"));
    // The picture covers the whole window.
    EXPECT_EQ(picture.size(), chart.size());
    // After the picture the print label hides again and the unit box is back.
    EXPECT_TRUE(chart.lblPrintUnit->isHidden());
    EXPECT_FALSE(chart.ChartComboBox->isHidden());

    // The next save, on the other ADC, takes the next free numbers.
    global.HighResAdc = !global.HighResAdc;
    // With the ADC flipped, the stored counts and dark are scaled by the new k.
    const double k2 = global.HighResAdc ? 0.25 : 1;
    comment({});
    chart.btnSaveClick();
    // IRR 0004 since 0003 exists in lower case; the picture takes JPG 0003, after 0001 and 0002;
    // an empty comment gives an empty ICM.
    const QByteArray second = kit::ReadFileBytes(global.DataDir + QStringLiteral("IRRCHART0004.IRR"));
    ASSERT_EQ(second.size(), bytes.size());
    auto item2 = [&](int i) {
        float v;
        std::memcpy(&v, second.constData() + 4 * i, 4);
        return v;
    };
    EXPECT_EQ(item2(100 + 3 * (mid - m.StartPixel)), static_cast<float>(global.ScopeData[0][mid] * k2));
    EXPECT_EQ(item2(102 + 3 * (mid - m.StartPixel)), static_cast<float>(global.DarkData[0][mid] * k2));
    EXPECT_TRUE(QFile::exists(global.DataDir + QStringLiteral("IRRCHART0003.JPG")));
    EXPECT_EQ(kit::ReadFileBytes(global.DataDir + QStringLiteral("IRRCHART0004.ICM")), QByteArray());
}

TEST_F(IrrSave, ASavedSpectrumOpensBesideTheLiveOneInItsUnit)
{
    startSaving(true, false);
    irrChart.IrrChartUnit = 8;  // radiant intensity at 2 m: 200 cm squared times the irradiance
    irrChart.EmitDistance = 2;
    comment(QStringLiteral("lamp A"));
    chart.btnSaveClick();
    const QString irr = global.DataDir + QStringLiteral("IRRCHART0001.IRR");
    ASSERT_TRUE(QFile::exists(irr));

    // The open dialog is answered with the spectrum just saved.
    dialogs.answerFiles(QStringLiteral("Open Saved Irradiance Graph"), {irr});
    chart.btnOpenClick();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    const core::MeasConfig &m = global.MeasConfigs[0];
    ASSERT_TRUE(chart.Series6->visible());
    ASSERT_EQ(chart.Series6->count(), m.StopPixel - m.StartPixel + 1);
    const double k = global.HighResAdc ? 0.25 : 1;
    const double ratio = 20.0 / m.IntegrationTime;
    for (int p : {int(m.StartPixel), (m.StartPixel + m.StopPixel) / 2, int(m.StopPixel)}) {
        const double s = global.ScopeData[0][p] * k, d = global.DarkData[0][p] * k;
        const double e = (s - d) * ratio / 4;
        // Unit 8 at 2 m multiplies E by 200 cm squared, 40000; the tolerance scales with the
        // counts, which the file holds as floats.
        EXPECT_NEAR(chart.Series6->y(p - m.StartPixel), e * 40000, (std::abs(s) + std::abs(d)) * ratio * 1e4 * 1e-6) << p;
        EXPECT_NEAR(chart.Series6->x(p - m.StartPixel), waveAt(p), 1e-3);
    }
    // The saved graph's title line joins its file name and comment; the live series keeps the
    // channel name.
    EXPECT_EQ(chart.ChartWatts->titleLines().value(0), QStringLiteral("IRRCHART0001.IRR: lamp A"));
    EXPECT_EQ(chart.Series4->title(), global.ChannelNames[0]);
    // The loaded display records the saved spectrum's serial number, VA.
    EXPECT_EQ(global.IrrDisplays[0].SerialNumber, QStringLiteral("VA"));
}

TEST_F(IrrSave, AFailedSaveIsToldAndLeavesTheMeasurementStoppedUnderStart)
{
    startSaving(true, false);
    ASSERT_TRUE(global.Measuring);
    // A folder that does not exist, so writing the results fails.
    global.IrrResultsFile = global.DataDir + QStringLiteral("gone/irrchart.txt");
    dialogs.answer(QStringLiteral("gone"));
    // Clicked through the button itself, the path a user takes.
    chart.btnSave->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    // The failure leaves measurement stopped with Start offered, and Start resumes it.
    EXPECT_FALSE(global.Measuring);
    EXPECT_EQ(chart.StartPauseButton->text(), "&Start");
    chart.StartPauseButtonClick();
    EXPECT_TRUE(global.Measuring);
    EXPECT_EQ(chart.StartPauseButton->text(), "&Pause");

    // No chart channel: refused before anything is touched.
    global.IrrResultsFile = results();
    // Without a chart channel Save Data refuses before stopping anything: still measuring, no
    // results file.
    settings.cbIrrchartChannel->clear();
    dialogs.answer(QStringLiteral("Save Data needs the irradiance chart's channel"));
    chart.btnSaveClick();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(global.Measuring);
    EXPECT_FALSE(QFile::exists(results()));
}

TEST_F(IrrChart, ABadDistanceIsToldOnceUntilItChanges)
{
    startCalibrated();
    settings.chkRadioReceived->setChecked(false);
    settings.chkRadioEmitted->setChecked(true);
    start();
    irrChart.IrrChartUnit = 8;
    irrChart.RadioParams[0] = {9, QStringLiteral("R.Energy"), {}, 0, 5000};
    chart.edtEmitdistance->setText(QStringLiteral("2"));
    chart.ProcessIrradianceChartScan(0);
    EXPECT_EQ(irrChart.EmitDistance, 2);
    dialogs.clear();
    // "x" is told once over three scans while the distance stays 2; a new bad text, "y", is told
    // again.
    chart.edtEmitdistance->setText(QStringLiteral("x"));
    for (int scan = 0; scan < 3; ++scan)
        chart.ProcessIrradianceChartScan(0);
    EXPECT_EQ(dialogs.shown(), QStringList{QStringLiteral("x is not a valid value (-3.4E+38 to 3.4E+38).")});
    EXPECT_EQ(irrChart.EmitDistance, 2);
    chart.edtEmitdistance->setText(QStringLiteral("y"));
    chart.ProcessIrradianceChartScan(0);
    EXPECT_EQ(dialogs.shown().size(), 2);
    // A number no 4-byte float holds is no distance either.
    chart.edtEmitdistance->setText(QStringLiteral("1e39"));
    // 1e39 exceeds the float range, so it is refused like a text.
    chart.ProcessIrradianceChartScan(0);
    EXPECT_EQ(dialogs.shown().value(2), QStringLiteral("1e39 is not a valid value (-3.4E+38 to 3.4E+38)."));
    EXPECT_EQ(irrChart.EmitDistance, 2);
}

TEST_F(IrrChart, InfoDescribesTheCalibration)
{
    startCalibrated();
    // Orbicel 1 is the source outside the sphere, which the detector label names.
    settings.rgDetectorType->setItemIndex(1);
    settings.rgOrbicel->setItemIndex(1);
    settings.rgDetectorTypeClick();
    global.IrrResultsFile = dir.file(QStringLiteral("data/results.txt"));
    chart.btnInfoClick();
    EXPECT_TRUE(info.isVisible());
    EXPECT_EQ(info.lblSerialAndChannel->text(), QStringLiteral("Spectrometer: ") + global.SerialText + "  Channel: " + global.ChannelNames[0]);
    EXPECT_EQ(info.lblDetectorType->text(), "DetectorType: Orbicel, source outside sphere");
    EXPECT_EQ(info.lblDiameter->text(), "Diameter sampleport Orbicel: 3900 micron");
    // The lamp label shows the calibration's integration time with two decimals.
    EXPECT_EQ(info.lblLampFile->text(), "Integrationtime during calibration: 20.00 ms");
    // Only the results file's name is shown, not its folder.
    EXPECT_EQ(info.lblSaveFile->text(), "Output parameters are saved to: results.txt");
    info.BitBtn1Click();
    EXPECT_FALSE(info.isVisible());

    // Without a chart channel nothing is indexed: a message instead.
    settings.cbIrrchartChannel->clear();
    // Without a chart channel the info box is not filled; a message is shown instead.
    dialogs.answer(QStringLiteral("no irradiance chart channel"));
    chart.btnInfoClick();
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

} // namespace irrchartwindow_test
