/*
 * Checks the stray light service from its plain computations up to the window on a virtual
 * instrument. DefaultStrayFilter, ComputeStrayLight and StrayLightReportBytes are called directly
 * with fixed inputs. The StrayLight fixture starts one virtual channel with a linear wavelength
 * calibration and prepares the dark and averaging settings. It writes step spectra straight into
 * the global scope and dark arrays, so each click handler on the form can be driven and its
 * dialogs, files, chart series and global settings checked. Expected dialogs are answered in
 * advance through the fixture's dialog recorder, before the click that raises them.
 */
#include "core/acquisition/startstop.h"
#include "core/device/detectorlimits.h"
#include "failing_disk.h"
#include "mainwindow/window/launchers.h"
#include "platform/chart/chart.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "platform/radiogroup.h"
#include "service/serviceapplication.h"
#include "service/straylight.h"
#include "service_fixture.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"

#include <QLineEdit>
#include <cmath>
#include <cstring>

namespace straylight_test {

using core::global;
using service::ComputeStrayLight;
using service::DefaultStrayFilter;
using servicetest::ServiceFixture;
namespace virt = platform::virt;

// --- plain functions -------------------------------------------------------------------------------

TEST(StrayLightFilter, NearestQualifyingFilterToTheMiddleOfTheRange)
{
    // Each case holds a start and stop wavelength in nm, the filter chosen before (0 for none) and
    // the 1-based filter number expected back.
    struct Case {
        double start, stop;
        int previous;
        int expected;
    } cases[] = {
        {195, 1100, 0, 4},   // middle 647.5: 695 nm is nearest
        {300, 705, 0, 2},    // middle 502.5 lies as far from 455 as from 550: the lower number
        {650, 740, 0, 5},    // 695 nm is nearest, but it integrates to 640 nm, below the start
        {760, 1100, 3, 3},   // above every integrate-to wavelength: the previous choice stays
        {760, 1100, 0, 0},   // ... and at the first showing none is chosen
        {200, 300, 0, 1},
    };
    // The range goes into the failure message so a failing case can be told apart.
    for (const Case &c : cases)
        EXPECT_EQ(DefaultStrayFilter(c.start, c.stop, c.previous), c.expected) << c.start << ".." << c.stop;
}

TEST(StrayLightResult, IntegralsSpanRatioAndRefusals)
{
    // 1 nm per pixel from 300 nm; 10 counts below pixel 100, 1000 from there.
    std::vector<double> w(400), y(400);
    for (int i = 0; i < 400; ++i) {
        w[i] = 300 + i;
        y[i] = i < 100 ? 10 : 1000;
    }
    // left: 50 segments of 10; total: 99 x 10 + (10 + 1000) / 2 + 100 x 1000; span (500 - 350) / 50.
    const service::StrayLightResult r = ComputeStrayLight(w, y, 0, 200, 50);
    ASSERT_TRUE(r.valid);
    EXPECT_DOUBLE_EQ(r.left, 500);
    EXPECT_DOUBLE_EQ(r.total, 101495);
    EXPECT_DOUBLE_EQ(r.span, 3);
    // Percent is left / total x 100 x span, here 500 / 101495 x 100 x 3 = 1.4779.
    EXPECT_NEAR(r.percent, 1.4779053156, 1e-9);
    EXPECT_FALSE(r.negativeSpan);

    // A limit beyond the stop pixel gives a negative span: warned of, computed on.
    const service::StrayLightResult beyond = ComputeStrayLight(w, y, 0, 200, 250);
    // With limit 250 past stop 200 the span is (500 - 550) / (550 - 300) = -0.2. The result stays
    // valid and only the flag is raised.
    EXPECT_TRUE(beyond.valid);
    EXPECT_TRUE(beyond.negativeSpan);

    // No result: a limit outside the pixels (as the wavelength-to-pixel conversion answers below
    // and above them), at the start pixel, or a total of 0.
    const std::vector<double> none(400, 0.0);
    // -1 and 401 fall outside pixels 0..399. A limit equal to the start pixel would leave the
    // span's divisor at 0, and an all-zero spectrum gives a total of 0 to divide by.
    EXPECT_FALSE(ComputeStrayLight(w, y, 0, 200, -1).valid);
    EXPECT_FALSE(ComputeStrayLight(w, y, 0, 200, 401).valid);
    EXPECT_FALSE(ComputeStrayLight(w, y, 20, 200, 20).valid);
    EXPECT_FALSE(ComputeStrayLight(w, none, 0, 200, 50).valid);
}

// Compared byte for byte. The RTF uses CRLF line ends and escapes the serial's braces and
// backslash. 299.6 prints as 300, 12.34 as 12.3, and 1.005 as 1.00 because the double lies just
// below 1.005. The picture bytes appear as lowercase hex after a jpegblip header of zero size, and
// the date is written day first.
TEST(StrayLightReport, BytesOfTheReport)
{
    service::StrayReport r;
    r.serial = QStringLiteral("A{1}\\9");
    r.startWavelength = 299.6;
    r.stopWavelength = 1100;
    r.integrationTime = 12.34f;
    r.averages = 100;
    r.filterWavelength = 695;
    r.integrateTo = 640;
    r.strayLight = 1.005;
    r.date = QDate(2026, 3, 7);
    const QByteArray jpeg("\xff\xd8\xff\xd9", 4);
    const QByteArray expected =
        "{\\rtf1\\ansi \\deff0\\deflang1033\r\n"
        "{\\fonttbl\r\n"
        "{\\f0\\fmodern\\fcharset0\\fprq2 Courier New;}\r\n"
        "{\\f1\\ftech\\fcharset2\\fprq2 Symbol;}\r\n"
        "{\\f2\\froman\\fcharset0\\fprq2 Times New Roman;}\r\n"
        "{\\f3\\fswiss\\fcharset0\\fprq2 Arial;}}\r\n"
        "\\paperw11907 \\paperh16839\r\n"
        "\\margl850 \\margr850 \\margt850 \\margb850\r\n"
        "\\f0 \\fs24 \\b Kelmora Stray Light Measurement Report\\b0\r\n"
        "\\fs18 \\par \\par Model             :\r\n"
        "\\par Description       :\r\n"
        "\\par Grating           :\r\n"
        "\\par Options Installed :\r\n"
        "\\par Serial Number     : A\\{1\\}\\\\9\r\n"
        "\\par Wavelength Range  :  300 - 1100 nm\r\n"
        "\\par ____________________________________________________\r\n"
        "\\par \r\n"
        "\\par Parameters used:\r\n"
        "\\par \r\n"
        "\\par Integration Time  :  12.3 msec\r\n"
        "\\par Averaging #       :   100\r\n"
        "\\par Filter Wavelength :   695 nm\r\n"
        "\\par Integrate to      :   640 nm\r\n"
        "\\par \\par \r\n"
        "\\par Results:\r\n"
        "\\par \\par Stray Light       :   1.00 %\r\n"
        "\\par (Left Integrated Counts as a percentage of all Integrated Counts)\r\n"
        "\\par \\par \r\n"
        "{\\f2{\\pict\\jpegblip\\picw0\\pich0\r\n"
        "ffd8ffd9\r\n"
        "}} \r\n"
        "\\par \r\n"
        "\\par The red line represents the measured spectrum in Scope Mode.\r\n"
        "\\par The blue line represents the limit of the left Integration Area.\r\n"
        "\\par \\par \\par \\par \r\n"
        "\\par                       07/03/2026\r\n"
        "    __________________________\r\n"
        "\\par                         (date)             (signature)\r\n"
        "}\r\n";
    EXPECT_EQ(service::StrayLightReportBytes(r, jpeg), expected);
}

// --- the window on a virtual instrument ------------------------------------------------------------

class StrayLight : public ServiceFixture {
protected:
    // 300 nm + 0.5 nm per pixel over 2048 pixels: 300 .. 1323.5 nm.
    void start(uint8_t type = core::DetectorSonyILX554, const QString &library = QStringLiteral("1.9.0.0"))
    {
        // The serial SL names the files the window writes, such as SL.DRK and SL_STRAY.RTF.
        virt::InstrumentDeclaration d = device(QStringLiteral("SL"), type);
        // Wavelength = 300 + 0.5 x pixel, so pixel 680 is 640 nm and pixel 1600 is 1100 nm, the
        // values the measure tests rely on.
        d.coefficients = {300.0, 0.5, 0.0, 0.0, 0.0};
        d.libraryVersion = library;
        startOne(d);
    }
    // Everything a measurement needs: a dark, its subtraction, the dynamic dark, 100 averages.
    void readyToMeasure()
    {
        // FormShow runs first, so the dark, subtraction, dynamic-dark and averaging settings below
        // are the ones in force when measuring.
        stray->FormShow();
        global.DarkSaved[0] = true;
        core::MainUi().setChecked(ui::SubtractSavedDark1, true);
        core::MainUi().setChecked(ui::CorrectforDynamicDark1, true);
        global.MeasConfigs[0].NrOfAverages = 100;
    }
    // Scope counts high below 640 nm (pixel 680) and low above, over a dark of 100.
    static void stepSpectrum(double below, double above, bool darkSubtracted)
    {
        for (int p = 0; p < core::MaxPixels; ++p) {
            // Pixel 680 is 640 nm, the integrate-to wavelength of filter 4 chosen for this range,
            // so the step falls exactly on the left area's limit.
            global.ScopeData[0][p] = p < 680 ? below : above;
            global.DarkData[0][p] = 100;
        }
        // Tells the window whether ScopeData already has the dark removed. When false, the window
        // subtracts DarkData itself, which is why Series1 starts at 1000 rather than 1100.
        global.SavedDarkSubtracted[0] = darkSubtracted;
    }
    QString edit4() const { return stray->Edit4->text(); }
};

TEST_F(StrayLight, ShowingSetsThresholdsDynamicDarkRangeAndFilter)
{
    struct Case {
        uint8_t type;
        const char *library;
        bool highRes;
        float target, high, low;
        int stopPixel;
        double stopWavelength;
        bool dynamicDark;
        int filter;
        const char *integrateTo;
    } cases[] = {
        {3, "1.9.0.0", true, 55000, 66000, -5000, 1600, 1100, true, 4, "640 nm"},
        {9, "1.9.0.0", false, 15000, 17000, -1000, 1740, 1170, true, 4, "640 nm"},
        {4, "1.9.0.0", true, 55000, 66000, -5000, 2047, 1323.5, true, 5, "750 nm"},
        {1, "1.6.0.0", false, 15000, 17000, -1000, 1600, 1100, false, 4, "640 nm"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        // Drops the forms and the global state so each case starts a fresh instrument in the same
        // folders.
        resetState();
        start(c.type, QLatin1String(c.library));
        // Set after starting and before FormShow, which reads it to choose the thresholds.
        global.HighResAdc = c.highRes;
        stray->FormShow();
        EXPECT_EQ(stray->thresholds().saturationTarget, c.target);
        EXPECT_EQ(stray->thresholds().chartMaximum, c.high);
        EXPECT_EQ(stray->thresholds().chartMinimum, c.low);
        EXPECT_EQ(stray->startPixel(), 0);
        EXPECT_DOUBLE_EQ(stray->startWavelength(), 300);
        EXPECT_EQ(stray->stopPixel(), c.stopPixel);
        EXPECT_DOUBLE_EQ(stray->stopWavelength(), c.stopWavelength);
        EXPECT_EQ(global.MeasConfigs[0].DynamicDark, c.dynamicDark ? 1 : 0);
        EXPECT_EQ(core::MainUi().checked(ui::CorrectforDynamicDark1), c.dynamicDark);
        if (c.dynamicDark) {
            EXPECT_EQ(global.MeasConfigs[0].ForgetPercentage, 100);
        }
        EXPECT_EQ(stray->selectedFilter(), c.filter);
        EXPECT_EQ(stray->RadioGroup1->itemIndex(), c.filter - 1);
        EXPECT_EQ(stray->Edit1->text(), QLatin1String(c.integrateTo));
        // The area from the start to the integrate-to wavelength, over the chart's height.
        ASSERT_EQ(stray->Series2->count(), 4);
        EXPECT_EQ(stray->Series2->x(0), 300);
        EXPECT_EQ(stray->Series2->y(1), c.high);
        // The shaded area's right edge is 640 nm for filter 4 and 750 nm for filter 5.
        EXPECT_EQ(stray->Series2->x(3), c.filter == 4 ? 640 : 750);
        EXPECT_EQ(stray->Series2->y(3), c.low);
        EXPECT_FALSE(stray->Series4->visible());
        // The bottom axis ends at the stop wavelength, e.g. 1323.5 nm for type 4's last pixel
        // 2047.
        EXPECT_EQ(stray->Chart1->bottomAxis().maximum(), c.stopWavelength);
    }
}

TEST_F(StrayLight, NoFilterQualifiesAtTheFirstShowing)
{
    virt::InstrumentDeclaration d = device(QStringLiteral("SL"), core::DetectorSonyILX554);
    d.coefficients = {800.0, 0.1, 0.0, 0.0, 0.0};  // 800 .. 1004.7 nm
    startOne(d);
    stray->FormShow();
    // With no earlier choice, DefaultStrayFilter answers 0. That leaves no radio item, no
    // integrate-to text and no shaded area.
    EXPECT_EQ(stray->selectedFilter(), 0);
    EXPECT_EQ(stray->RadioGroup1->itemIndex(), -1);
    EXPECT_EQ(stray->Edit1->text(), QString());
    EXPECT_EQ(stray->Series2->count(), 0);
    readyToMeasure();
    stray->MeasButtonClick();  // waits for a choice
    // Even with every readiness condition met, nothing is shown, plotted or saved while no filter
    // is chosen.
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join('\n').toStdString();
    EXPECT_EQ(stray->Series1->count(), 0);
    EXPECT_FALSE(kit::FileExists(data("~~STRAY.ROH")));
}

TEST_F(StrayLight, MeasureIsRefusedUntilEverythingIsReady)
{
    start();
    stray->FormShow();
    // FormShow turned dynamic dark on for this library, so it is turned off here to let the third
    // check refuse.
    core::MainUi().setChecked(ui::CorrectforDynamicDark1, false);
    // Each step repairs the condition the previous click refused. The refusals therefore come in
    // this order: dark saved, dark subtraction, dynamic dark, then at least 100 averages, 99 being
    // one short.
    struct Step {
        std::function<void()> fix;
        const char *refusal;
    } steps[] = {
        {[] {}, "Dark Spectrum not saved"},
        {[] { global.DarkSaved[0] = true; }, "Subtract Saved Dark not selected!"},
        {[] { core::MainUi().setChecked(ui::SubtractSavedDark1, true); }, "Please enable \"Correct for Dynamic Dark\""},
        {[] {
             core::MainUi().setChecked(ui::CorrectforDynamicDark1, true);
             global.MeasConfigs[0].NrOfAverages = 99;
         },
         "Please use at least 100 averages"},
    };
    for (const Step &s : steps) {
        s.fix();
        dialogs.clear();
        // Each click must show exactly this one error dialog and write no ~~STRAY.ROH.
        dialogs.answer(QLatin1String(s.refusal));
        stray->MeasButtonClick();
        ASSERT_EQ(dialogs.shown(), QStringList{QLatin1String(s.refusal)});
        EXPECT_EQ(dialogs.requests()[0].type, platform::MsgDlgType::Error);
        EXPECT_FALSE(kit::FileExists(data("~~STRAY.ROH")));
    }
    global.MeasConfigs[0].NrOfAverages = 100;
    dialogs.clear();
    // With every check passed, a step of 1100 over 300 is measured and Series1 gets pixels
    // 0..1600, which is 1601 points.
    stepSpectrum(1100, 300, false);
    stray->MeasButtonClick();
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join('\n').toStdString();
    EXPECT_EQ(stray->Series1->count(), 1601);
}

TEST_F(StrayLight, MeasureComputesSavesAndKeepsTheLastGoodResult)
{
    start();
    readyToMeasure();
    // Left of pixel 680 (640 nm) and over pixels 0 .. 1600 (1100 nm), span (1100 - 640) / (640 - 300).
    struct Case {
        bool darkSubtracted;
        const char *text;
    } cases[] = {
        {false, " 106.47 %"},  // 1000 and 200 counts after the dark: 339800 / 431800
        {true, "  98.81 %"},   // the dark subtracted already: 373800 / 511800
    };
    // Span = 460 / 340 ≈ 1.353, so 0.7869 x 135.3 gives 106.47 and 0.7304 x 135.3 gives 98.81. The
    // figure can therefore pass 100 %.
    for (const Case &c : cases) {
        stepSpectrum(1100, 300, c.darkSubtracted);
        stray->MeasButtonClick();
        EXPECT_EQ(edit4(), QLatin1String(c.text));
        EXPECT_EQ(stray->Series1->y(0), c.darkSubtracted ? 1100 : 1000);
    }
    // Kept without a comment, the option as it was.
    EXPECT_TRUE(kit::FileExists(data("~~STRAY.ROH")));
    EXPECT_FALSE(kit::FileExists(data("~~STRAY.RCM")));
    EXPECT_FALSE(core::MainUi().checked(ui::SuppressSaveCommentsDialog1));
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join('\n').toStdString();

    // No result: a total of 0, a limit below the first pixel (filter 1 integrates to 270 nm).
    dialogs.answer("Pixel range problem!").answer("Pixel range problem!");
    // Both levels equal the dark of 100, so after subtraction the total is 0 and the first refusal
    // comes.
    stepSpectrum(100, 100, false);
    stray->MeasButtonClick();
    stray->RadioGroup1->setItemIndex(0);
    stepSpectrum(1100, 300, false);
    stray->MeasButtonClick();
    EXPECT_EQ(dialogs.shown(), (QStringList{"Pixel range problem!", "Pixel range problem!"}));
    // Neither refusal overwrites the last good result, so Edit4 and result() still hold the 98.81
    // % of the dark-subtracted case.
    EXPECT_EQ(edit4(), "  98.81 %");
    EXPECT_NEAR(stray->result(), 98.8139, 1e-4);
}

TEST_F(StrayLight, AFailingSaveRestoresTheCommentOption)
{
    start();
    readyToMeasure();
    stepSpectrum(1100, 300, false);
    // The hook answers 0 for paths holding ~~STRAY and -1 for the rest, and the save throws
    // EInOutError out of the click.
    testsupport::SetWriteFault([](const QString &path, qint64) -> qint64 { return path.contains("~~STRAY") ? 0 : -1; });
    EXPECT_THROW(stray->MeasButtonClick(), platform::EInOutError);
    // Cleared at once so later writes, teardown included, are not faulted.
    testsupport::SetWriteFault({});
    // The comment-dialog option is back to unchecked even though the save threw, and Edit4 stays
    // empty because no result was shown.
    EXPECT_FALSE(core::MainUi().checked(ui::SuppressSaveCommentsDialog1));
    EXPECT_EQ(edit4(), QString());
}

TEST_F(StrayLight, AutomaticIntegrationTimeClimbsToTheTargetOrFiftyMilliseconds)
{
    start();
    global.HighResAdc = true;
    stray->FormShow();
    core::MainUi().setText(ui::EditIntTime, "7");

    // Nothing measures: no scan will come, the wait ends and nothing more changes.
    stray->AutoIntBtnClick();
    // Even without a running scan the click sets averages to 1 and the integration time to the
    // channel's minimum. The main window's text stays 7.
    EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 1u);
    EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, core::MinIntegrationTime(0));
    EXPECT_EQ(core::MainUi().text(ui::EditIntTime), "7");

    // With HighResAdc on, the 1000 counts per ms read as 4000 and reach 55000 at 13.75 ms. With no
    // light the climb stops at the 50 ms cap.
    struct Case {
        double perMs;  // counts per ms on the 14-bit scale
        float lowest, highest;
    } cases[] = {
        {0.0, 50.0f, 50.1f},     // never above 55000 counts: up to 50 ms
        {1000.0, 13.0f, 20.0f},  // 4000 counts per ms on the 16-bit scale pass 55000 near 13 ms
    };
    for (const Case &c : cases) {
        virt::SetLight(QStringLiteral("SL"), [c](double) { return c.perMs; });
        // The scan starts before the click and stops after it, and pass(200) lets it wind down
        // before the next case.
        core::StartStopbuttonClick(true);
        stray->AutoIntBtnClick();
        const float t = global.MeasConfigs[0].IntegrationTime;
        EXPECT_GE(t, c.lowest);
        EXPECT_LT(t, c.highest);
        EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 100u);
        // The edit shows the chosen time with %5.1f, the averages field reads 100 with a leading
        // space, and no chart title is left behind.
        EXPECT_EQ(core::MainUi().text(ui::EditIntTime), kit::Format("%5.1f", {t}));
        EXPECT_EQ(core::MainUi().text(ui::editAverage), " 100");
        EXPECT_TRUE(stray->Chart1->titleLines().isEmpty());
        core::StartStopbuttonClick(true);
        pass(200);
    }
}

// Before the channel's first scan the dark is not saved, and the user is told why.
TEST_F(StrayLight, DarkWithAndWithoutTheShutter)
{
    start();
    stray->FormShow();
    dialogs.answer("No dark saved for ");
    stray->BitBtn2Click();
    EXPECT_FALSE(global.DarkSaved[0]);
    EXPECT_EQ(dialogs.shown(), QStringList{"No dark saved for " + global.ChannelNames[0] + ": no scan taken yet"});
    EXPECT_FALSE(kit::FileExists(data("SL.DRK")));

    // Starting, passing and stopping gives the channel a scan, so the next save succeeds and
    // writes SL.DRK.
    core::StartStopbuttonClick(true);
    pass(200);
    core::StartStopbuttonClick(true);
    dialogs.clear();
    dialogs.answer("Dark data has been saved for: ");
    stray->BitBtn2Click();
    EXPECT_TRUE(global.DarkSaved[0]);
    EXPECT_EQ(dialogs.shown(), QStringList{"Dark data has been saved for: " + global.ChannelNames[0]});
    EXPECT_TRUE(kit::FileExists(data("SL.DRK")));

    global.DarkSaved[0] = false;
    // With ShutterDark the click only drives QVX_SetDigOut on the channel's handle and marks the
    // save pending with a shutter scan count of 0. The dark is not saved yet and no dialog
    // appears.
    global.ShutterDark = true;
    dialogs.clear();
    virt::ClearCallLog();
    stray->BitBtn2Click();
    EXPECT_EQ(calls({"QVX_SetDigOut"}), QStringList{QStringLiteral("QVX_SetDigOut(%1,3,0)").arg(handle("SL"))});
    EXPECT_TRUE(global.DarkSavePending[0]);
    EXPECT_EQ(global.ShutterScanCount[0], 0);
    EXPECT_FALSE(global.DarkSaved[0]);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(StrayLight, ReportMovesTheSpectrumBesideIt)
{
    start();
    readyToMeasure();
    stepSpectrum(1100, 300, true);
    stray->MeasButtonClick();
    const QByteArray spectrum = bytes(data("~~STRAY.ROH"));

    // The save dialog answers a path without extension. The report gets .RTF appended, and the
    // spectrum takes the same base name with .ROH.
    dialogs.answer({}, platform::mrOk, data("line7"));
    stray->ReportBtnClick();
    const platform::DialogRequest &request = dialogs.requests().back();
    EXPECT_EQ(request.kind, platform::DialogKind::SaveFile);
    EXPECT_EQ(request.fileName, "SL_STRAY.RTF");
    EXPECT_EQ(request.filter, "Rich Text Format files (*.rtf)|*.RTF");
    const QByteArray report = bytes(data("line7.RTF"));
    EXPECT_TRUE(report.startsWith("{\\rtf1"));
    EXPECT_TRUE(report.contains("\\par Serial Number     : SL\r\n"));
    EXPECT_TRUE(report.contains("\\par Stray Light       :  98.81 %\r\n")) << report.left(1400).toStdString();
    EXPECT_TRUE(report.contains("{\\f2{\\pict\\jpegblip\\picw"));
    EXPECT_EQ(bytes(data("line7.ROH")), spectrum);
    // The measured ~~STRAY.ROH and the chart picture ~~CHART3.JPG are both gone once the report is
    // written.
    EXPECT_FALSE(kit::FileExists(data("~~STRAY.ROH")));
    EXPECT_FALSE(kit::FileExists(data("~~CHART3.JPG")));
    EXPECT_TRUE(stray->Series2->visible());
    EXPECT_FALSE(stray->Series5->visible());

    // Again without a new measurement: the spectrum beside the report stays.
    dialogs.answer({}, platform::mrOk, data("line7.rtf"));
    // The second queued answer meets the "already exists" prompt with Yes.
    dialogs.answer("already exists", platform::mrYes);
    stray->ReportBtnClick();
    EXPECT_TRUE(kit::FileExists(data("line7.rtf")));
    EXPECT_EQ(bytes(data("line7.ROH")), spectrum);
}

TEST_F(StrayLight, ASerialThatCannotNameAFileStaysOutOfTheName)
{
    start();
    readyToMeasure();
    // Nine bytes copy the eight characters and their terminating zero into the serial field.
    std::memcpy(global.SecureBlocks[0].SerialNumber, "..\\ev{1}", 9);
    dialogs.answer({}, platform::mrOk, data("odd"));
    stray->ReportBtnClick();
    // The dots and backslash keep the serial out of the suggested name, leaving _STRAY.RTF. The
    // report still prints the serial with RTF escapes.
    EXPECT_EQ(dialogs.requests().back().fileName, "_STRAY.RTF");
    EXPECT_TRUE(bytes(data("odd.RTF")).contains("\\par Serial Number     : ..\\\\ev\\{1\\}\r\n"));
}

TEST_F(StrayLight, TheHiddenItemShowsTheWindowOnTop)
{
    start();
    service::ServiceApplicationEntry entry;
    mainwindow::ApplicationEntries entries;
    entries.service = &entry;
    // With the service entry set, the handler shows the form on top and runs its showing, which
    // picks filter 4 for 300..1100 nm.
    mainwindow::StraylightTest1Click(entries);
    EXPECT_TRUE(stray->isVisible());
    EXPECT_TRUE(stray->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(stray->selectedFilter(), 4);
    // Item 4 is filter 5. Its click changes Edit1 to 750 nm and warns, with \r line breaks, to
    // autoconfigure and take a new dark.
    stray->RadioGroup1->setItemIndex(4);
    dialogs.answer("Make sure you press Autoconfigure");
    stray->RadioGroup1Click();
    EXPECT_EQ(stray->Edit1->text(), "750 nm");
    EXPECT_EQ(dialogs.shown(), QStringList{"Make sure you press Autoconfigure\rand do another Dark Measurement after\r"
                                           "changing filter settings !"});
    global.MeasConfigs[0].NrOfAverages = 100;
    // Closing hides the form and puts averaging back to 1 in both the setting and the main window
    // field.
    stray->CloseBtnClick();
    EXPECT_FALSE(stray->isVisible());
    EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 1u);
    EXPECT_EQ(core::MainUi().text(ui::editAverage), "1");
}

} // namespace straylight_test
