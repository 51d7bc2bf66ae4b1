/*
 * Tests for the irradiance calibration page, run through the shared fixture. Each test starts
 * virtual instruments with startWith and prepares the page with entry.PrepareIrradianceSettings,
 * which must come before any button on the settings form is clicked. It then drives that form, the
 * lamp grid and the intcal dialog, advancing the instruments with pass, and checks the globals,
 * the chart series and axes, and every message. Dialogs are scripted beforehand with answer or
 * answerFiles, and their texts must match exactly.
 */
#include "intcal_fixture.h"

#include "core/acquisition/startstop.h"
#include "core/device/detectorlimits.h"
#include "irradiance/intcal.h"
#include "platform/chart/chart.h"
#include "platform/radiogroup.h"
#include "platform/tabcontrol.h"
#include "state/kit/filelookup.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace calibrationpage_test {

using core::global;
using core::MainUi;
namespace virt = platform::virt;

// Adds small helpers to the fixture that read the status bar, ask whether a tab may be chosen,
// type into an edit and write a lamp file.
class CalibrationPage : public irradiancetest::IntCalFixture {
protected:
    // Reads the text at position index of channel ch's status bar through the window model. For
    // example, index 3 holds the smoothing text.
    QString panel(int ch, int index) const { return MainUi().panelText(core::StatusBarName(ch), index); }
    // Asks the page-change handler whether page tab may be chosen from page 0. The handler answers
    // through the reference flag.
    bool tabChoosable(int tab)
    {
        // Starts false, so a handler that leaves the flag untouched reads as a refusal.
        bool allow = false;
        settings.PageControl1Changing(0, tab, allow);
        return allow;
    }
    // Typed and left with Enter, as a user does.
    static void type(QLineEdit *edit, const QString &text)
    {
        // Clearing first makes the typed text replace the old value instead of being appended to
        // it.
        edit->clear();
        QTest::keyClicks(edit, text);
        // Return makes the edit act as it does when a user leaves it. The edit tests depend on
        // this.
        QTest::keyClick(edit, Qt::Key_Return);
    }
    // A lamp file of four points in the test's folder.
    QString writeLamp()
    {
        const QString path = dir.file(QStringLiteral("Halogen.LMP"));
        // Four wavelength and value pairs with CRLF line ends. The peak is 40 at 600, which gives
        // the axis maximum of 42 (1.05 × 40) when the lamp data is viewed.
        write(path, "400 10\r\n500 20\r\n600 40\r\n700 30\r\n");
        return path;
    }
};

// Virtual instruments on both sides of the thresholds: only a device with an integration time
// above 0.001 ms and a diameter of 2 µm or more counts as calibrated.
TEST_F(CalibrationPage, PrepareTakesTheStoredCalibrationsOnceAndShowsThem)
{
    // storeCalibration takes a name, integration time, diameter, calibration value and an optional
    // smoothing. VA passes both thresholds, VB fails on time (0.001 is not above 0.001), VC passes
    // with exactly 2, and VD fails on diameter 1. That yields true, false, true, false.
    startWith({instrument("VA"), instrument("VB"), instrument("VC"), instrument("VD")}, [] {
        storeCalibration("VA", 100.0f, 400, 4.0f, 3);
        storeCalibration("VB", 0.001f, 400, 4.0f);
        storeCalibration("VC", 50.0f, 2, 2000.0f, 5);
        storeCalibration("VD", 100.0f, 1, 4.0f);
    });
    // Four channels are started measuring, and the call log is cleared so that only the stops made
    // by the prepare step are counted.
    ASSERT_EQ(global.NrOfChannels, 4);
    core::StartStopbuttonClick(false);
    ASSERT_TRUE(core::StartStopShowsStop());
    virt::ClearCallLog();
    // Before preparing, no channel is calibrated, so tab 1 is refused.
    EXPECT_FALSE(tabChoosable(1));

    // Preparing must stop all four channels, one QVX_StopMeasure call each, and then load the
    // stored calibrations.
    entry.PrepareIrradianceSettings();

    EXPECT_FALSE(core::StartStopShowsStop());
    EXPECT_FALSE(global.Measuring);
    EXPECT_EQ(calls(QStringLiteral("QVX_StopMeasure")).size(), 4);
    EXPECT_EQ(global.IntensityCalibrated, (core::PerChannel<bool>{true, false, true, false}));
    EXPECT_FLOAT_EQ(global.IntCalIntegrationTime[0], 100.0f);
    EXPECT_EQ(global.FiberDiameter[2], 2);
    EXPECT_FLOAT_EQ(global.IntensityCalibration[2][0], 2000.0f);
    // VC's value fills index 2047, and index 2048 stays 0, so the calibration ends with the
    // device's pixels.
    EXPECT_FLOAT_EQ(global.IntensityCalibration[2][2047], 2000.0f);
    EXPECT_FLOAT_EQ(global.IntensityCalibration[2][2048], 0.0f) << "past the device's pixels";
    // The stored smoothing goes to SmoothingPixels for VA and to IrrCalSmoothingPixels for VC, and
    // the status bar shows both.
    EXPECT_EQ(global.SmoothingPixels[0], 3);
    EXPECT_EQ(global.IrrCalSmoothingPixels[2], 5);
    for (int ch = 0; ch < 4; ++ch) {
        const bool calibrated = ch == 0 || ch == 2;
        EXPECT_EQ(entry.ChannelLabelVisible(ch), calibrated) << ch;
        // Only loaded channels get the hint, and the popup stays disabled on every label.
        EXPECT_EQ(settings.calibrationLabel(ch).hint, calibrated ? "Loaded from EEprom" : "") << ch;
        EXPECT_FALSE(settings.calibrationLabel(ch).popupEnabled) << ch;
        EXPECT_EQ(settings.ChannelLabels[ch]->text(), global.ChannelNames[ch]);
    }
    EXPECT_EQ(panel(0, 3), "Smoothing: 3");
    EXPECT_EQ(panel(2, 3), "Smoothing: 5");
    // After loading, tabs 1 and 3 may be chosen.
    EXPECT_TRUE(tabChoosable(1));
    EXPECT_TRUE(tabChoosable(3));

    // Two calibrations: the view choice lists both, the last drawn chosen.
    ASSERT_EQ(settings.ComboBox2->count(), 2);
    // Only the two calibrated channels are listed, in channel order.
    EXPECT_EQ(settings.ComboBox2->itemText(0), global.ChannelNames[0]);
    EXPECT_EQ(settings.ComboBox2->currentText(), global.ChannelNames[2]);
    EXPECT_TRUE(settings.ComboBox2->isVisibleTo(&settings));
    EXPECT_TRUE(settings.lblView->isVisibleTo(&settings));

    // Its transfer function: 1/2000 at every measured pixel, exponent labels below 0.001.
    platform::Chart &chart = *settings.ChartCounts;
    const core::MeasConfig &m = global.MeasConfigs[2];
    // The series spans StartPixel to StopPixel inclusive and begins at StartPixel's wavelength.
    ASSERT_EQ(settings.Series3->count(), m.StopPixel - m.StartPixel + 1);
    EXPECT_DOUBLE_EQ(settings.Series3->x(0), global.WavelengthData[2][m.StartPixel]);
    // The transfer function is the reciprocal of the calibration value: 1/2000 = 0.0005. The axis
    // maximum is 1.05 times that, and a value this small gets the exponent label format.
    EXPECT_DOUBLE_EQ(settings.Series3->y(0), 1.0 / 2000.0f);
    EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 1.05 / 2000.0f);
    EXPECT_EQ(chart.leftAxis().labelFormat(), "#.0 \"x10\" E+0");
    EXPECT_EQ(chart.leftAxis().title(), global.ChannelNames[2] + " Transfer Function [(\u00B5W/cm\u00B2)/counts]");
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), global.WavelengthData[2][m.StartPixel]);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), global.WavelengthData[2][m.StopPixel]);
    EXPECT_TRUE(chart.isVisibleTo(&settings));

    // The other one, chosen: plain labels for 0.25.
    settings.ComboBox2->setCurrentIndex(0);
    // Choosing channel 0 redraws with 1/4 = 0.25. That is at least 0.001, so the plain format is
    // used.
    settings.ComboBox2Change();
    EXPECT_DOUBLE_EQ(settings.Series3->y(0), 0.25);
    EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 1.05 * 0.25);
    EXPECT_EQ(chart.leftAxis().labelFormat(), "#,##0.###");

    // Prepared again in the same run, the labels stay and nothing is taken anew; the chart keeps
    // the curve it showed, under that curve's title.
    global.IntensityCalibration[0][0] = 7.0f;
    // The second prepare keeps channel 0's curve and title instead of switching back to channel 2.
    entry.PrepareIrradianceSettings();
    EXPECT_FLOAT_EQ(global.IntensityCalibration[0][0], 7.0f);
    EXPECT_TRUE(entry.ChannelLabelVisible(0));
    EXPECT_TRUE(chart.isVisibleTo(&settings));
    EXPECT_DOUBLE_EQ(settings.Series3->y(0), 0.25);
    EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 1.05 * 0.25);
    EXPECT_EQ(chart.leftAxis().title(), global.ChannelNames[0] + " Transfer Function [(\u00B5W/cm\u00B2)/counts]");
}

TEST_F(CalibrationPage, TheProcedurePlotsTheLampAndTheLiveCountsAndTakesAReferenceAndADark)
{
    // Two instruments with no stored calibration.
    startWith({instrument("VA"), instrument("VB")});
    writeLamp();
    entry.PrepareIrradianceSettings();
    // Button1 shows the procedure group box.
    settings.Button1Click();
    EXPECT_TRUE(settings.GroupBox2->isVisibleTo(&settings));

    // The file dialog is scripted by its title. Selecting the file stores the path in LampFile and
    // the edit, and fills the lamp grid, where 20 is shown with five decimals.
    dialogs.answerFiles("Select Lamp Calibration File", {dir.file("Halogen.LMP")});
    settings.btnSelectLampClick();
    EXPECT_EQ(global.LampFile, dir.file("Halogen.LMP"));
    EXPECT_EQ(settings.edtLampFile->text(), dir.file("Halogen.LMP"));
    EXPECT_EQ(lamp.StringGrid1->cell(1, 2), "20.00000");

    // Viewing the lamp plots its four points: index 2 is the 40 at 600, and the axis maximum is
    // 1.05 × 40 = 42.
    settings.btnViewLampDataClick();
    ASSERT_EQ(settings.Series3->count(), 4);
    EXPECT_DOUBLE_EQ(settings.Series3->y(2), 40);
    EXPECT_DOUBLE_EQ(settings.ChartCounts->leftAxis().maximum(), 42);
    EXPECT_EQ(settings.ChartCounts->leftAxis().title(), "Intensity [\u00B5W/cm\u00B2]");

    // The second channel, with the saved dark subtracted by the main window.
    settings.ComboBox1->setCurrentIndex(1);
    // Changing the channel sets IntCalChannel, retitles the axis to counts and empties the lamp
    // plot.
    settings.ComboBox1Change();
    EXPECT_EQ(global.IntCalChannel, 1);
    EXPECT_EQ(settings.ChartCounts->leftAxis().title(), "A/D Counts " + global.ChannelNames[1]);
    EXPECT_EQ(settings.Series3->count(), 0) << "the title is no longer the lamp's";
    // Starting the calibration begins a measurement and shows the defaults in the edits: time
    // 10.00 and 1 average.
    settings.btnStartCalibrationClick();
    EXPECT_TRUE(global.IntCalRunning);
    EXPECT_TRUE(settings.Panel2->isVisibleTo(&settings));
    EXPECT_TRUE(core::StartStopShowsStop());
    const core::MeasConfig &m = global.MeasConfigs[1];
    EXPECT_EQ(settings.edtInttime->text(), "10.00");
    EXPECT_EQ(settings.edtAverage->text(), "1");
    EXPECT_EQ(settings.Series3->count(), 0);
    // The count axis maximum depends on the ADC resolution: 70000 for high resolution, 17000
    // otherwise.
    EXPECT_DOUBLE_EQ(settings.ChartCounts->leftAxis().maximum(), global.HighResAdc ? 70000 : 17000);

    // Before the channel's first scan there is nothing to take.
    dialogs.answer("No reference saved for " + global.ChannelNames[1] + ": no scan taken yet");
    settings.btnrefcalClick();
    dialogs.answer("No dark saved for " + global.ChannelNames[1] + ": no scan taken yet");
    settings.btndarkcalClick();
    EXPECT_FALSE(global.ReferenceSaved[1] || global.DarkSaved[1]);
    EXPECT_EQ(settings.Series1->count() + settings.Series2->count(), 0);
    EXPECT_FALSE(kit::FileExists(global.DataDir + "VB.REF") || kit::FileExists(global.DataDir + "VB.DRK"));

    // Once scans arrive, the live series Series5 holds one point per measured pixel. Point i is
    // pixel StartPixel + i.
    pass(100);
    const int pixels = m.StopPixel - m.StartPixel + 1;
    ASSERT_EQ(settings.Series5->count(), pixels);
    EXPECT_DOUBLE_EQ(settings.Series5->y(500), global.ScopeData[1][m.StartPixel + 500]);

    dialogs.answer("Reference data has been saved for: " + global.ChannelNames[1]);
    // Saving the reference sets the flag, plots every pixel in Series1 and writes a .REF file
    // named after the instrument in DataDir.
    settings.btnrefcalClick();
    EXPECT_TRUE(global.ReferenceSaved[1]);
    EXPECT_EQ(settings.Series1->count(), pixels);
    EXPECT_TRUE(kit::FileExists(global.DataDir + "VB.REF"));

    dialogs.answer("Dark data has been saved for: " + global.ChannelNames[1]);
    // Saving the dark works the same way, with Series2 showing DarkData.
    settings.btndarkcalClick();
    EXPECT_TRUE(global.DarkSaved[1]);
    const double dark = global.DarkData[1][m.StartPixel + 500];
    EXPECT_DOUBLE_EQ(settings.Series2->y(500), dark);

    // With the saved dark subtracted, the plot adds it back: the raw counts are shown.
    MainUi().setChecked(ui::SubtractSavedDark1, true);
    pass(100);
    EXPECT_TRUE(global.SavedDarkSubtracted[1]);
    EXPECT_DOUBLE_EQ(settings.Series5->y(500), global.ScopeData[1][m.StartPixel + 500] + dark);

    // On another page the plot rests.
    settings.Series5->clear();
    // While the chart page is shown, scans do not redraw the cleared live series.
    settings.ShowPage(QStringLiteral("TabIrrChart"));
    pass(100);
    EXPECT_EQ(settings.Series5->count(), 0);
    // Every scripted answer must have been used.
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(CalibrationPage, ADarkByTheShutterIsTakenTwoScansLaterAndRedrawn)
{
    auto shuttered = instrument("VA");
    // A shutter driven by digital output 3 lets the dark be taken with the shutter closed instead
    // of at once.
    shuttered.shutterOnOutput3 = true;
    startWith({shuttered});
    global.ShutterDark = true;
    entry.PrepareIrradianceSettings();
    settings.btnStartCalibrationClick();
    // Scans are let run before the dark is asked for.
    pass(60);
    // The request only closes the shutter: output 3 goes to 0 and nothing is saved yet.
    settings.btndarkcalClick();
    EXPECT_EQ(virt::DigitalOutput("VA", 3), 0) << "shutter closed";
    EXPECT_FALSE(global.DarkSaved[0]);
    EXPECT_EQ(settings.Series2->count(), 0);
    // The dark is taken from the second scan after the shutter closed.
    for (int i = 0; i < 20 && !global.DarkSaved[0]; ++i)
        pass(15);
    ASSERT_TRUE(global.DarkSaved[0]);
    // After the dark is saved, the shutter opens again and the single request is cleared.
    EXPECT_EQ(virt::DigitalOutput("VA", 3), 1) << "open again";
    EXPECT_FALSE(global.ShutterDarkSingle[0]) << "no request left for the scans after it";
    const core::MeasConfig &m = global.MeasConfigs[0];
    ASSERT_EQ(settings.Series2->count(), m.StopPixel - m.StartPixel + 1);
    EXPECT_DOUBLE_EQ(settings.Series2->y(10), global.DarkData[0][m.StartPixel + 10]);
    // Taking a dark by the shutter shows no message at all.
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// What a user types and leaves (Enter) is what the calibration measures with: the next scans are
// prepared with it and "Start Calibration" shows it again. Enter closes nothing: the calibration
// goes on in the form.
TEST_F(CalibrationPage, TypedTimeAndAveragesAreTheOnesTheCalibrationMeasuresWith)
{
    startWith({instrument("VA")});
    entry.PrepareIrradianceSettings();
    // The form is shown so that the test can check that Enter does not hide it.
    settings.show();
    settings.btnStartCalibrationClick();
    EXPECT_EQ(settings.edtInttime->text(), "10.00");
    EXPECT_EQ(settings.edtAverage->text(), "1");

    type(settings.edtInttime, "20");
    type(settings.edtAverage, "5");
    EXPECT_TRUE(settings.isVisible());
    EXPECT_TRUE(global.IntCalRunning);
    // The typed values go into MeasConfigs at once, before any scan.
    EXPECT_FLOAT_EQ(global.MeasConfigs[0].IntegrationTime, 20.0f);
    EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 5u);
    // After further scans, the virtual device has been prepared with the typed time and averages.
    pass(400);
    ASSERT_NE(virt::PreparedConfig("VA"), nullptr);
    EXPECT_FLOAT_EQ(virt::PreparedConfig("VA")->IntegrationTime, 20.0f) << "the live counts are measured with it";
    EXPECT_EQ(virt::PreparedConfig("VA")->NrOfAverages, 5u);

    settings.btnStartCalibrationClick();
    // Starting again shows the values in use, with the time formatted to two decimals.
    EXPECT_EQ(settings.edtInttime->text(), "20.00");
    EXPECT_EQ(settings.edtAverage->text(), "5");
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

// Each edit acts when it is left: a value in use clears the reference and dark (they no longer
// fit); a text that is no value is told once and changes nothing; a value limited to its range is
// told. After either, the edit shows the value in use.
TEST_F(CalibrationPage, EditsRefuseOrLimitWhatTheyCannotTakeAndShowTheValueInUse)
{
    startWith({instrument("VA")});
    entry.PrepareIrradianceSettings();
    settings.btnStartCalibrationClick();
    core::MeasConfig &m = global.MeasConfigs[0];
    // Smoothing starts at 0, so the smoothing column of the cases has a known starting value.
    global.SmoothingPixels[0] = 0;
    dialogs.acceptMessages(true);

    struct Case {
        const char *name;
        QLineEdit *edit;
        const char *text;
        float time;
        uint32_t averages;
        int16_t smoothing;
        bool clears;
        const char *message;  // nullptr: none
        const char *shown;    // the edit afterwards
    };
    // The cases run in order and build on each other. Each row's expected time, averages and
    // smoothing carry over from the rows before it, so after the time is limited to 600000, that
    // value stays in every later row.
    const Case cases[] = {
        {"a time", settings.edtInttime, " 25,5 ", 25.5f, 1, 0, true, nullptr, " 25,5 "},
        {"a time below the detector's", settings.edtInttime, "0.0001", 1.1f, 1, 0, true, "0.0001 is not a valid value (1.10 to 600000.00).", "1.10"},
        {"a time above it", settings.edtInttime, "9999999", 600000, 1, 0, true, "9999999 is not a valid value (1.10 to 600000.00).",
         "600000.00"},
        {"no number", settings.edtInttime, "abc", 600000, 1, 0, false, "abc is not a valid value (1.10 to 600000.00).",
         "600000.00"},
        {"averages", settings.edtAverage, "7", 600000, 7, 0, true, nullptr, "7"},
        {"no averages", settings.edtAverage, "0", 600000, 1, 0, true, "0 is not a valid value (1 to 65535).", "1"},
        {"negative averages", settings.edtAverage, "-3", 600000, 1, 0, false, "-3 is not a valid value (1 to 65535).", "1"},
        {"no integer", settings.edtAverage, "2.5", 600000, 1, 0, false,
         "2.5 is not a valid value (a whole number from 1 to 65535).", "1"},
        {"smoothing", settings.edtSmoothing, "12", 600000, 1, 12, true, nullptr, "12"},
        {"smoothing above 100", settings.edtSmoothing, "150", 600000, 1, 100, true, "150 is not a valid value (0 to 100).",
         "100"},
        {"no integer smoothing", settings.edtSmoothing, "x", 600000, 1, 100, false, "x is not a valid value (0 to 100).", "100"},
    };
    for (const Case &c : cases) {
        dialogs.clear();
        // Each case sets both flags and adds a point to Series1, so that a clearing shows in both.
        global.ReferenceSaved[0] = global.DarkSaved[0] = true;
        settings.Series1->add(500, 1);
        // " 25,5 " with spaces and a comma is taken as 25.5 and left as typed. "0.0001" is limited
        // to 1.10, and "abc" leaves the time and the saved data alone.
        type(c.edit, QString::fromLatin1(c.text));
        EXPECT_FLOAT_EQ(m.IntegrationTime, c.time) << c.name;
        EXPECT_EQ(m.NrOfAverages, c.averages) << c.name;
        EXPECT_EQ(global.SmoothingPixels[0], c.smoothing) << c.name;
        // A value put in use, even a limited one, clears the reference and dark. A refused text
        // clears nothing.
        EXPECT_EQ(!global.ReferenceSaved[0] && !global.DarkSaved[0], c.clears) << c.name;
        EXPECT_EQ(settings.Series1->count() == 0, c.clears) << c.name;
        EXPECT_EQ(dialogs.shown(), c.message ? QStringList{QString::fromLatin1(c.message)} : QStringList{}) << c.name;
        EXPECT_EQ(c.edit->text(), QString::fromLatin1(c.shown)) << c.name;
    }

    // The automatic integration time writes the edits through the window model: they act as typed.
    global.ReferenceSaved[0] = true;
    // Text written through the window model acts as typed: the time becomes 40 and the saved
    // reference is cleared.
    MainUi().setText(ui::irrSettingsForm_edtInttime, QStringLiteral("40.00"));
    EXPECT_EQ(settings.edtInttime->text(), "40.00");
    EXPECT_FLOAT_EQ(m.IntegrationTime, 40.0f);
    EXPECT_FALSE(global.ReferenceSaved[0]);
    // A check set through the window model reaches the form's button.
    MainUi().setChecked(ui::irrSettingsForm_btnACcal, true);
    EXPECT_TRUE(settings.btnACcal->isChecked());
}

// The diameter is refused where it is typed, at Start and at Save Calibration, as the loaders of
// the stores refuse it (a whole number of 2 µm or more): named with its range, nothing begun or
// taken, the edit left as typed.
TEST_F(CalibrationPage, ADiameterTheLoadersRefuseIsRefusedAtStartAndAtSave)
{
    startWith({instrument("VA")});
    entry.PrepareIrradianceSettings();
    settings.Button1Click();
    // Builds the expected refusal. Empty text is named "An empty field", and "2.5" and "1e3" get
    // the whole-number wording. The upper bound is the largest 32-bit int, which is why 2147483648
    // is refused.
    const auto refusal = [](const QString &typed) {
        const bool fraction = typed == "2.5" || typed == "1e3";
        return QStringList{(typed.isEmpty() ? QStringLiteral("An empty field") : typed) + " is not a valid value (" +
                           (fraction ? "a whole number from " : "") + "2 to 2147483647)."};
    };
    for (const char *typed : {"abc", "", "-5", "0", "1", "2.5", "1e3", "2147483648"}) {
        SCOPED_TRACE(typed);
        settings.edtDiameter->setText(typed);
        dialogs.clear();
        // Each refused diameter leaves the calibration stopped, Panel2 hidden, no measurement
        // started and the text unchanged.
        settings.btnStartCalibrationClick();
        EXPECT_EQ(dialogs.shown(), refusal(typed));
        EXPECT_FALSE(global.IntCalRunning);
        EXPECT_FALSE(settings.Panel2->isVisibleTo(&settings));
        EXPECT_FALSE(core::StartStopShowsStop()) << "no measurement started";
        EXPECT_EQ(settings.edtDiameter->text(), typed);
    }
    // 2, the lowest accepted value, starts the calibration.
    settings.edtDiameter->setText("2");
    settings.btnStartCalibrationClick();
    ASSERT_TRUE(global.IntCalRunning);
    pass(60);

    // Both saved flags and an existing lamp file are set, so the diameter is the only remaining
    // obstacle to saving.
    global.ReferenceSaved[0] = global.DarkSaved[0] = true;
    global.LampFile = writeLamp();
    const int32_t before = global.FiberDiameter[0];
    for (const char *typed : {"-5", "abc"}) {
        SCOPED_TRACE(typed);
        settings.edtDiameter->setText(typed);
        dialogs.clear();
        // A refusal at save keeps the calibration running, keeps the stored diameter and does not
        // open the dialog.
        settings.btnSaveCalibrationClick();
        EXPECT_EQ(dialogs.shown(), refusal(typed));
        EXPECT_TRUE(global.IntCalRunning) << "the calibration goes on";
        EXPECT_EQ(global.FiberDiameter[0], before);
        EXPECT_FALSE(intcal.isVisible());
    }
    // Surrounding spaces are accepted: the saved diameter is 600, and the dialog shows "600".
    settings.edtDiameter->setText(" 600 ");
    dialogs.clear();
    settings.btnSaveCalibrationClick();
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join(" / ").toStdString();
    EXPECT_EQ(global.FiberDiameter[0], 600);
    EXPECT_EQ(intcal.Edit3->text(), "600");
    EXPECT_TRUE(intcal.isVisible());
}

TEST_F(CalibrationPage, SaveCalibrationTellsWhatIsMissingThenComputesAndFillsTheDialog)
{
    startWith({instrument("VA")});
    // Lamp rows of 10 at 100 and at 1200 are set through the fixture.
    setLamp({{"100", "10"}, {"1200", "10"}});
    entry.PrepareIrradianceSettings();
    // Before any calibration was started the page's edit is empty: the main window's edit gets the
    // time in use all the same.
    const QString noData = "To perform an intensity calibration, Quintelle needs \rthe reference and dark data. \r"
                           "Save reference and dark data (as described in the manual), \r"
                           "then save the intensity calibration";
    // Without a saved reference and dark, saving is refused with this message.
    dialogs.answer(noData);
    settings.btnSaveCalibrationClick();
    EXPECT_EQ(MainUi().text(ui::EditIntTime), "10.00");

    settings.btnStartCalibrationClick();
    pass(60);
    dialogs.answer(noData);
    settings.btnSaveCalibrationClick();
    EXPECT_EQ(MainUi().text(ui::EditIntTime), "10.00");

    global.ReferenceSaved[0] = global.DarkSaved[0] = true;
    // A missing lamp file is named in the message, and the calibration stays running with the
    // dialog closed.
    global.LampFile = dir.file("gone.lmp");
    dialogs.answer("Lamp Calibration File " + global.LampFile +
                   " not found\rClick the Select button to Browse to the right location and\r"
                   "filename of the Lamp Calibration File. ");
    settings.btnSaveCalibrationClick();
    EXPECT_TRUE(global.IntCalRunning);
    EXPECT_FALSE(intcal.isVisible());

    // A flat lamp of 10 and 1000 net counts: factor 100 everywhere (25 with the 16-bit ADC).
    global.LampFile = writeLamp();
    const core::MeasConfig &m = global.MeasConfigs[0];
    // A reference of 1100 minus a dark of 100 gives the 1000 net counts in every pixel.
    std::fill(global.ReferenceData[0].begin(), global.ReferenceData[0].end(), 1100.0);
    std::fill(global.DarkData[0].begin(), global.DarkData[0].end(), 100.0);
    // The smoothing in use is what the dialog's Edit5 shows.
    global.SmoothingPixels[0] = 4;
    struct Case {
        const char *diameter;
        int item;
    };
    // Each diameter is saved in turn. 3000 selects radio item 0 and 3001 selects item 1, so the
    // boundary lies between them, and the last save leaves 3001 stored.
    for (const Case c : {Case{"3000", 0}, Case{"3001", 1}}) {
        settings.edtDiameter->setText(QString::fromLatin1(c.diameter));
        settings.btnSaveCalibrationClick();
        EXPECT_EQ(intcal.RadioGroup1->itemIndex(), c.item) << c.diameter;
    }
    // Saving ends the calibration but leaves the measurement running.
    EXPECT_FALSE(global.IntCalRunning);
    EXPECT_TRUE(core::StartStopShowsStop()) << "the measurement goes on";
    EXPECT_EQ(global.FiberDiameter[0], 3001);
    EXPECT_FLOAT_EQ(global.IntCalIntegrationTime[0], 10.0f);
    const float expected = global.HighResAdc ? 25.0f : 100.0f;
    EXPECT_FLOAT_EQ(global.IntensityCalibration[0][m.StartPixel], expected);
    EXPECT_FLOAT_EQ(global.IntensityCalibration[0][m.StopPixel], expected);
    EXPECT_FALSE(settings.Panel2->isVisibleTo(&settings));
    // The chart switches to the new transfer function, 1/expected, with the 1.05 headroom.
    EXPECT_DOUBLE_EQ(settings.ChartCounts->leftAxis().maximum(), 1.05 / expected);
    EXPECT_EQ(intcal.Edit1->text(), global.ChannelNames[0]);
    EXPECT_EQ(intcal.Edit2->text(), "10.00");
    EXPECT_EQ(intcal.Edit3->text(), "3001");
    // The dialog shows the lamp file's name in lower case, without its folder.
    EXPECT_EQ(intcal.Edit4->text(), "halogen.lmp");
    EXPECT_EQ(intcal.Edit5->text(), "4");
    EXPECT_TRUE(intcal.isVisible());
    EXPECT_EQ(dialogs.unanswered(), 0u);

    // Closed without saving, the channel stays calibrated and its label shows.
    global.IntensityCalibrated[0] = false;
    intcal.btnCloseClick();
    EXPECT_FALSE(intcal.isVisible());
    EXPECT_TRUE(global.IntensityCalibrated[0]);
    EXPECT_TRUE(entry.ChannelLabelVisible(0));
    // After Close, the channel's label shows, tab 2 may be chosen and the computed values are
    // kept.
    EXPECT_TRUE(tabChoosable(2));
    EXPECT_FLOAT_EQ(global.IntensityCalibration[0][m.StartPixel], expected);
}

} // namespace calibrationpage_test
