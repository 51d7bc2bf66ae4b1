/*
 * Tests the history time-series window and its helpers against three virtual 2048-pixel
 * instruments, with the clock fixed at midday. Each test sets fields of the shared global state
 * (function records, chart columns, saturation marks, thresholds, run flags), then calls the
 * form's arrange, setup, describe and print methods or clicks its buttons. It checks chart
 * geometry, axes and titles, pixels of rendered charts, the files written, and the dialogs shown
 * through the scripted dialog double. The print fixture connects to every chart's afterDraw
 * signal, so it can tell which charts were drawn for paper from those drawn for the screen.
 */
#include "core/acquisition/startstop.h"
#include "file_size_limit.h"
#include "files/darkreference.h"
#include "files/excelautomation.h"
#include "history/THisFuncForm.h"
#include "history/THisdrawForm.h"
#include "history/historydefinitions.h"
#include "history/historyapplication.h"
#include "history/timeseriescharts.h"
#include "history/timeseriesdescriptions.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/radiogroup.h"
#include "platform/winmsg.h"
#include "scanroad_fixture.h"
#include "state/kit/formatsettings.h"
#include "state/uinames.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPainter>
#include <QPrinter>
#include <QToolButton>

#include <algorithm>
#include <memory>

namespace hisdrawform_test {

using core::global;
using core::MainUi;
namespace virt = platform::virt;

// A fixed "now" at 12:00:00, so that every time axis starts at 0.5, half a day in the day-based
// scale the span checks use.
QDateTime noon()
{
    return QDateTime(QDate(2026, 5, 4), QTime(12, 0, 0));
}

// Three virtual instruments of 2048 pixels, the time-series window and the function entry form.
class HisdrawForm : public scanroad::ScanRoadTest {
protected:
    // Instruments are registered before startUp(). The now source is set before either form is
    // built, so the forms read midday from the start.
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        // An ASSERT inside SetUp stops the fixture if any of the three instruments cannot be
        // added.
        for (const char *serial : {"HA", "HB", "HC"})
            ASSERT_TRUE(virt::AddInstrument(instrument(serial)));
        startUp();
        kit::SetNowSource(noon);
        funcForm = std::make_unique<history::THisFuncForm>();
        form = std::make_unique<history::THisdrawForm>();
    }
    // Tears down in the reverse order of SetUp: the window goes before the function form, and the
    // now source is cleared so later tests get the real clock back.
    void TearDown() override
    {
        form.reset();
        funcForm.reset();
        kit::SetNowSource(nullptr);
        ScanRoadTest::TearDown();
    }

    // Functions f (0 .. 7) in the given order take the chart columns 1, 2, ...
    static void useFunctions(std::initializer_list<int> functions)
    {
        // Clearing every column first leaves each function that is not listed with column 0,
        // meaning no chart. The pre-increment makes columns start at 1. For example, {1, 4, 6}
        // gives TimeSeriesColumn[1] = 1, [4] = 2 and [6] = 3, with ActiveFunctionCount 3.
        global.TimeSeriesColumn = {};
        uint8_t column = 0;
        for (int f : functions)
            global.TimeSeriesColumn[f] = ++column;
        global.ActiveFunctionCount = column;
    }
    static core::Global::HCFrecord function(uint8_t type, uint8_t mode, uint8_t channel = 0)
    {
        core::Global::HCFrecord h;
        h.FunctionType = type;
        h.MeasureMode = mode;
        h.Channel = channel;
        return h;
    }
    // Charts are numbered from 1 as on screen, so chart(1) is Charts[0].
    platform::Chart &chart(int k) const { return *form->Charts[k - 1]; }

    std::unique_ptr<history::THisFuncForm> funcForm;
    std::unique_ptr<history::THisdrawForm> form;
};

// The window is 1023 wide with a 29-high toolbar. Every chart gets x 2 and width 1014, and
// consecutive charts are one pixel apart. A count outside 1 to 8 gives no rectangles at all.
TEST(TimeSeriesLayout, ChartsShareTheWindowBelowTheToolBarOnePixelApart)
{
    struct Case {
        int height, n;
        int chartHeight;
        std::vector<int> tops;
    };
    const Case cases[] = {
        {767, 3, 235, {30, 266, 502}},  // 706 / 3 = 235.33
        {532, 2, 236, {30, 267}},       // 471 / 2 = 235.5: to the even 236
        {530, 2, 234, {30, 265}},       // 469 / 2 = 234.5: to the even 234
        {767, 1, 706, {30}},
        {767, 8, 88, {30, 119, 208, 297, 386, 475, 564, 653}},  // 88.25
        {767, 0, 0, {}},
        {767, 9, 0, {}},
    };
    // Trace for height 767 and three charts: each chart is 235 high, and the tops are 30, 30 + 235
    // + 1 = 266 and 266 + 235 + 1 = 502.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.n);
        const std::vector<QRect> rects = history::TimeSeriesChartRects(1023, c.height, 29, c.n);
        // Checking the size first keeps the indexing of c.tops in range; it also covers the empty
        // results for 0 and 9 charts.
        ASSERT_EQ(rects.size(), c.tops.size());
        for (std::size_t k = 0; k < rects.size(); ++k) {
            EXPECT_EQ(rects[k], QRect(2, c.tops[k], 1014, c.chartHeight)) << k;
        }
    }
}

// Three listed functions show charts 1 to 3 and hide 4 to 8. A count of 0 or 9 leaves the previous
// arrangement as it was.
TEST_F(HisdrawForm, ArrangingShowsOneChartPerFunctionAndLeavesThemForNoneOrTooMany)
{
    useFunctions({1, 4, 6});
    form->ArrangeTimeSeriesCharts();
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(chart(k).isVisibleTo(form.get()), k <= 3) << k;
    // QRect::bottom() is top + height - 1, so a top at bottom() + 2 means exactly one blank pixel
    // row between the charts, as in the layout test.
    EXPECT_EQ(chart(2).geometry().top(), chart(1).geometry().bottom() + 2);
    EXPECT_EQ(chart(2).height(), chart(1).height());
    // Both counts fall outside 1..8. Chart 3 staying visible and chart 4 staying hidden shows that
    // the three-chart layout from before is kept.
    for (const uint8_t n : {0, 9}) {
        global.ActiveFunctionCount = n;
        form->ArrangeTimeSeriesCharts();
        EXPECT_TRUE(chart(3).isVisibleTo(form.get()));
        EXPECT_FALSE(chart(4).isVisibleTo(form.get()));
    }
}

TEST_F(HisdrawForm, HistoryChartsGetTheirTitlesSpansAndValueAxes)
{
    auto &f = global.HcfFunctions;
    f[0] = function(1, 0);
    f[0].YAxisFixed = 1;
    f[0].YMin = -5;
    f[0].YMax = 50;
    f[0].DisplayTime = 30;
    f[0].DisplayTimeUnit = 0;
    f[1] = function(7, 0);
    f[2] = function(2, 3);  // irradiance mode, in the third column
    f[2].DisplayTime = 5;
    f[2].DisplayTimeUnit = 1;
    f[3] = function(4, 1);
    f[3].PeakOutput = 1;
    f[3].DisplayTime = 2;
    f[3].DisplayTimeUnit = 2;
    f[4] = function(4, 1);
    f[4].PeakOutput = 0;
    f[5] = function(3, 2);
    f[5].FromWavelength = 400;
    f[5].ToWavelength = 700;
    f[6] = function(5, 0);
    f[7] = function(6, 2);
    useFunctions({0, 1, 2, 3, 4, 5, 6, 7});
    MainUi().setChecked(ui::OxygenEnabled1, true);
    // Chart 5 is given a different label size so the check below can show that SetupHistoryCharts
    // gives every chart the label room of Chart1, here 40.
    chart(1).leftAxis().setLabelSize(40);  // as a colour run leaves it
    chart(5).leftAxis().setLabelSize(70);
    form->SetupHistoryCharts();
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(chart(k).leftAxis().labelSize(), 40) << "the room of Chart1's labels, chart " << k;

    // Expected left-axis titles in column order, F1 to F8. The script function gets a single
    // space. Each chart's own title is F plus its column number.
    const QStringList titles{"COUNTS", "Thickness [nm]", "[µWatt/cm²]", "ABS [A.U.]", "WAV [NM]", "TRM [%]",
                             "Oxygen level", " "};
    for (int k = 1; k <= 8; ++k) {
        EXPECT_EQ(chart(k).leftAxis().title(), titles[k - 1]) << k;
        EXPECT_EQ(chart(k).title(), QStringLiteral("F%1").arg(k));
    }
    // Time axes from now (12:00:00, half a day) over the display time.
    const std::pair<int, double> spans[] = {{1, 30 / 86400.0}, {3, 5 / 1440.0}, {4, 2 / 24.0}};
    for (const auto &[k, days] : spans) {
        EXPECT_DOUBLE_EQ(form->DisplaySpan[k - 1], days) << k;
        EXPECT_DOUBLE_EQ(chart(k).bottomAxis().minimum(), 0.5) << k;
        EXPECT_NEAR(chart(k).bottomAxis().maximum(), 0.5 + days, 1e-12) << k;
        EXPECT_EQ(chart(k).bottomAxis().dateTimeFormat(), "hh:mm:ss");
    }
    // 90 seconds past the 0.5 mark labels as 12:01:30 in the hh:mm:ss format.
    EXPECT_EQ(chart(1).bottomAxis().tickLabel(0.5 + 90 / 86400.0), "12:01:30");
    // A view spectrum over its wavelengths, in plain numbers.
    EXPECT_EQ(chart(6).bottomAxis().dateTimeFormat(), "");
    // The view-spectrum function (type 3) takes its From and To wavelengths for the x axis instead
    // of a time span.
    EXPECT_EQ(chart(6).bottomAxis().minimum(), 400);
    EXPECT_EQ(chart(6).bottomAxis().maximum(), 700);
    // A fixed value axis, else automatic.
    EXPECT_FALSE(chart(1).leftAxis().automatic());
    EXPECT_EQ(chart(1).leftAxis().minimum(), -5);
    EXPECT_EQ(chart(1).leftAxis().maximum(), 50);
    EXPECT_TRUE(chart(3).leftAxis().automatic());

    // The concentration application wins over oxygen; a fit quality has its own title.
    MainUi().setChecked(ui::ChemEnabled1, true);
    // With both applications checked, the concentration title replaces the oxygen one. Type 8 in
    // column 2 gives the Fit Quality title.
    f[1] = function(8, 0);
    form->SetupHistoryCharts();
    EXPECT_EQ(chart(7).leftAxis().title(), "Concentration");
    EXPECT_EQ(chart(2).leftAxis().title(), "Fit Quality");
}

TEST_F(HisdrawForm, DescriptionsOfEveryHistoryTypeInTheirColumns)
{
    global.ChannelNames = {"Master", "Slave1", "Slave2"};
    global.ChannelLabels = {"m", "s1", "s2"};
    global.OxUnit[1] = "Percent";
    global.ChemUnits[1] = "ppm";
    auto &f = global.HcfFunctions;
    f[0] = function(1, 0);
    f[0].FromWavelength = 400;
    f[0].ToWavelength = 500;
    f[0].MultiplyFactor = 1;
    f[1] = function(3, 0);
    f[2] = function(2, 1);
    f[2].Expression = "s1(500)+m(400)";
    f[3] = function(4, 2, 1);
    f[3].PeakOutput = 1;
    f[3].FromWavelength = 400.5;
    f[3].ToWavelength = 450;
    f[4] = function(4, 3, 2);
    f[4].PeakOutput = 0;
    f[4].FromWavelength = 600;
    f[4].ToWavelength = 650;
    f[5] = function(5, 0, 1);
    f[6] = function(6, 0);
    f[7] = function(7, 0, 2);
    useFunctions({0, 1, 2, 3, 4, 5, 6, 7});
    MainUi().setChecked(ui::OxygenEnabled1, true);
    // Fills FunctionDescriptions by column, each entry starting with five spaces. Channel names
    // come from ChannelNames by the record's channel. A user expression lists each label it uses
    // with that channel's name.
    form->DescribeTimeSeriesFunction(0);
    const QStringList expected{
        "     Integral Master Channel, between 400.00 and 500.00 nm. Multiplied with: 1.0000. Scope Mode.",
        "     View Spectrum in Scope Mode.. Master Channel",
        "     User Defined Function: s1(500)+m(400) m=Master s1=Slave1 . Absorbance Mode.",
        "     Peak Intensity at Slave1 Channel, between 400.50 and 450.00 nm. Transmittance Mode.",
        "     Peak Wavelength at Slave2 Channel, between 600.00 and 650.00 nm. Irradiance Mode.",
        "     Oxygen level in Percent",
        "     Script",
        "     Film Thickness (nm), Slave2 Channel",
    };
    for (int k = 0; k < 8; ++k)
        EXPECT_EQ(form->FunctionDescriptions[k], expected[k]) << k + 1;

    // Both applications on; a fit quality; fewer functions leave the other columns blank.
    MainUi().setChecked(ui::ChemEnabled1, true);
    f[7] = function(8, 0, 0);
    // Only F6 and F8 have columns, so they describe columns 1 and 2. With both applications on,
    // the oxygen and concentration texts are joined with no separator. Columns 3 to 8 hold just
    // the five spaces.
    useFunctions({5, 7});
    const std::array<QString, 8> two = history::DescribeTimeSeriesFunctions(0);
    EXPECT_EQ(two[0], "     Oxygen level in PercentConcentration in ppm");
    EXPECT_EQ(two[1], "     Fit Quality, Master Channel");
    for (int k = 2; k < 8; ++k)
        EXPECT_EQ(two[k], "     ");
}

// --- marks after painting ---------------------------------------------------------------------------

class HisdrawMarks : public HisdrawForm {
protected:
    // The master's wavelengths are 300 + 0.5 p. With NrPixels 1000 the row ends at pixel 999,
    // which is 799.5 nm. Fixed axes (250 to 850 nm, 0 to 1000) make at() give stable pixel
    // positions.
    void SetUp() override
    {
        HisdrawForm::SetUp();
        // F2 views the master's spectrum (300 .. 1323.5 nm at 0.5 nm a pixel, 2048 pixels) in chart 1.
        global.DeviceConfigs[0].NrPixels = 1000;  // the row ends at 799.5 nm
        for (int p = 0; p < core::MaxPixels; ++p)
            global.WavelengthData[0][p] = 300 + 0.5 * p;
        global.HcfFunctions[1] = function(3, 0, 0);
        useFunctions({1});
        form->resize(800, 500);
        form->Charts[0]->setGeometry(0, 0, 700, 400);
        form->Charts[0]->show();
        chart(1).bottomAxis().setMinMax(250, 850);
        chart(1).leftAxis().setMinMax(0, 1000);
    }

    QImage render() const { return chart(1).toImage(); }
    // Maps a wavelength and a value to the pixel where chart 1's axes place them.
    QPoint at(double x, double y) const
    {
        return {chart(1).bottomAxis().calcPosition(x), chart(1).leftAxis().calcPosition(y)};
    }
    // A black pixel within a pixel of the point.
    bool blackNear(const QImage &image, QPoint p) const
    {
        // Looks at the pixel and the one above and below it, so a one-pixel rounding of the drawn
        // line does not fail the check.
        for (int dy = -1; dy <= 1; ++dy)
            if (image.pixelColor(p.x(), p.y() + dy) == QColor(Qt::black))
                return true;
        return false;
    }
    // The view curve from 290 to 820 nm every 10 nm at 500, saturated pixels as given.
    void viewCurve(uint32_t saturated)
    {
        // Marks every pixel of channel 0 with the same saturation value, before a test clears a
        // stretch of it.
        std::fill(global.SaturatedPixels[0].begin(), global.SaturatedPixels[0].end(), saturated);
        int n = 0;
        // x runs 290, 300, ..., 820: 54 points, all at 500. The 820.5 bound keeps 820 in even if
        // adding 10 repeatedly drifts. The points at 290 and at 800 to 820 lie off the 300 to
        // 799.5 nm row.
        for (double x = 290; x <= 820.5; x += 10, ++n) {
            form->ViewSpectrumWavelengths[1][n] = x;
            form->ViewSpectrumValues[1][n] = 500;
        }
        form->ViewSpectrumPointCount[1] = n;
    }
};

// The marker colours worked by hand from L*a*b*: X = 0.95 f((L + 16) / 116 + a / 500), Y =
// f((L + 16) / 116), Z = 1.09 f((L + 16) / 116 - b / 200) (f(t) = t^3 here), the linear RGB from the
// XYZ-to-RGB matrix of the primaries 0.64/0.33, 0.30/0.60, 0.15/0.06 and that white, then c^0.45
// (0 below 0) times 255:
//   53, 61, 50:   XYZ 0.3499 0.2105 0.0447, RGB 0.7898 0.0575 0.0238   -> 229, 71, 47
//   71, 27, 63:   XYZ 0.4937 0.4219 0.0897, RGB 0.9086 0.3165 0.0362   -> 244, 152, 57
//   75, -50, 50:  XYZ 0.3047 0.4828 0.1664, RGB 0.1625 0.6170 0.0943   -> 113, 205, 88
//   50, -30, -70: XYZ 0.1253 0.1842 0.8459, RGB -0.2996 0.2592 0.8627  -> 0, 139, 239
// A grey (a = b = 0) has R = G = B = Y^0.45: L 25 gives 0.04415^0.45 = 0.2456 -> 63, L 55
// 0.2293^0.45 = 0.5155 -> 131, L 85 0.6601^0.45 = 0.8295 -> 212.
TEST_F(HisdrawMarks, PeakMarkersTakeFixedColoursForTheNewestFourAndGreysForOlderSlots)
{
    struct Case {
        int count;
        std::vector<QColor> older;  // the slots before the newest four, oldest first
    };
    // Listed from the oldest to the newest of the last four slots, so the newest slot of all is
    // (229, 71, 47).
    const QColor newest[] = {QColor(0, 139, 239), QColor(113, 205, 88), QColor(244, 152, 57), QColor(229, 71, 47)};
    const Case cases[] = {
        {5, {QColor(63, 63, 63)}},                                           // g = 1: L 25
        {7, {QColor(212, 212, 212), QColor(131, 131, 131), QColor(63, 63, 63)}},  // g = 3: L 85, 55, 25
        {2, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        global.PeakHistoryCount[1] = uint8_t(c.count);
        std::vector<QColor> expected = c.older;
        // Trace for count 5: one grey, then newest[0..3], five colours in all. For count 2, i
        // starts at 2, so the two slots take the last two fixed colours.
        for (int i = std::max(0, 4 - c.count); i < 4; ++i)
            expected.push_back(newest[i]);
        ASSERT_EQ(int(expected.size()), c.count);
        for (int i = 0; i < c.count; ++i) {
            // Slot i sits at 320 + 60i nm with an intensity of 200 + 50i, so no two markers
            // overlap.
            global.PeakHistoryWavelength[1][i] = float(320 + 60 * i);
            global.PeakHistoryIntensity[1][i] = float(200 + 50 * i);
        }
        const QImage image = render();
        for (int i = 0; i < c.count; ++i) {
            const QPoint centre = at(320 + 60 * i, 200 + 50 * i);
            // Both the marker's centre and its line, 3 pixels above the bottom of the plot area,
            // must have the slot's exact colour.
            EXPECT_EQ(image.pixelColor(centre), expected[i]) << "slot " << i + 1;
            // The line down to the bottom of the plot area.
            EXPECT_EQ(image.pixelColor(centre.x(), chart(1).plotArea().bottom() - 3), expected[i]);
        }
    }
}

TEST_F(HisdrawMarks, ThresholdLinesOnlyWhileProcessControlIsOn)
{
    // Thresholds at indices 1 and 9 should give horizontal lines at 300 and 700, in the colour
    // given below, but only while process control is checked.
    global.DigitalOutThresholds[1] = 300;
    global.DigitalOutThresholds[9] = 700;
    const QColor olive(0, 128, 128);
    const int x = chart(1).plotArea().center().x();
    for (const bool on : {false, true}) {
        MainUi().setChecked(ui::PC_Enable1, on);
        const QImage image = render();
        EXPECT_EQ(image.pixelColor(x, at(0, 300).y()) == olive, on);
        EXPECT_EQ(image.pixelColor(x, at(0, 700).y()) == olive, on);
    }
}

// With pixels 400 to 599 cleared, only 500 to 599.5 nm is unsaturated. Each stretch is judged by
// the point it starts from. The stretch from 350 to 360 (probed at 355) and the one from 790 to
// 800 are black. Stretches starting at 290 (below 300) or at 800 (past 799.5) get no stretch.
TEST_F(HisdrawMarks, SaturatedStretchesOnlyInAHistoryRunWithSaturationShownAndNoneFromPointsOffTheRow)
{
    viewCurve(1);
    // Pixels 400 .. 599 (500 .. 599.5 nm) not saturated.
    std::fill(global.SaturatedPixels[0].begin() + 400, global.SaturatedPixels[0].begin() + 600, 0u);
    global.SatShowInGraph = true;
    QImage image = render();
    EXPECT_TRUE(blackNear(image, at(355, 500)));
    EXPECT_TRUE(blackNear(image, at(795, 500))) << "790 to 800 starts on the row";
    EXPECT_FALSE(blackNear(image, at(555, 500))) << "not saturated";
    EXPECT_FALSE(blackNear(image, at(295, 500))) << "from a point below the row";
    EXPECT_FALSE(blackNear(image, at(805, 500))) << "from a point above the row";
    EXPECT_FALSE(blackNear(image, at(815, 500)));

    // Each case changes one condition from the state above. Hiding saturation, a colour run or an
    // irradiance run each removes the stretch at 355 nm.
    for (const char *off : {"saturation not shown", "colour run", "irradiance run"}) {
        SCOPED_TRACE(off);
        global.SatShowInGraph = std::string(off) != "saturation not shown";
        global.ColorTimeSeriesActive = std::string(off) == "colour run";
        global.IrrTimeSeriesActive = std::string(off) == "irradiance run";
        EXPECT_FALSE(blackNear(render(), at(355, 500)));
    }
}

// --- printing -----------------------------------------------------------------------------------------

class HisdrawPrint : public HisdrawForm {
protected:
    // Three integral functions fill columns 1 to 3. Draws with the gradient visible are screen
    // draws and are skipped. Every other draw is a print: it is recorded by chart number, and its
    // series must be black at that moment.
    void SetUp() override
    {
        HisdrawForm::SetUp();
        for (int f = 0; f < 3; ++f)
            global.HcfFunctions[f] = function(1, 0);
        useFunctions({0, 1, 2});
        form->ArrangeTimeSeriesCharts();
        form->SetupHistoryCharts();
        for (int k = 0; k < 8; ++k)
            QObject::connect(form->Charts[k], &platform::Chart::afterDraw, form.get(), [this, k](QPainter *) {
                if (form->Charts[k]->gradientVisible())
                    return;  // on screen
                drawn << k + 1;
                EXPECT_EQ(form->Series[k]->color(), QColor(Qt::black));
            });
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(dir.file("charts.pdf"));
    }

    // A page counts as printed only if name-page.pdf opens and begins with the PDF signature.
    bool printed(int page, const QString &name = QStringLiteral("charts")) const
    {
        QFile pdf(dir.file(QStringLiteral("%1-%2.pdf").arg(name).arg(page)));
        return pdf.open(QIODevice::ReadOnly) && pdf.read(4) == "%PDF";
    }
    // After any print, including a cancelled or failing one, each chart must have its gradient
    // back and a red series.
    void expectScreenColours() const
    {
        for (int k = 1; k <= 8; ++k) {
            EXPECT_TRUE(chart(k).gradientVisible()) << k;
            EXPECT_EQ(form->Series[k - 1]->color(), QColor(Qt::red)) << k;
        }
    }

    QPrinter printer;
    QList<int> drawn;
};

TEST_F(HisdrawPrint, AllPagesAndAPageRangePrintOneJobPerChart)
{
    // The dialog is offered pages 1 to 3, one per active function. The 0, 0 answer prints all of
    // them.
    dialogs.answerPages(0, 0);
    form->PrintCharts(printer);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].minPage, 1);
    EXPECT_EQ(dialogs.requests()[0].maxPage, 3);
    // Printing switches the printer to landscape. It writes charts-1.pdf to charts-3.pdf and
    // leaves the printer's own file name as charts.pdf.
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
    EXPECT_EQ(drawn, (QList<int>{1, 2, 3}));
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(printed(page)) << page;
    EXPECT_FALSE(printed(4));
    EXPECT_EQ(printer.outputFileName(), dir.file("charts.pdf"));
    expectScreenColours();

    for (int page = 1; page <= 3; ++page)
        QFile::remove(dir.file(QStringLiteral("charts-%1.pdf").arg(page)));
    drawn.clear();
    // A range of 2 to 2 draws and writes only chart 2's page.
    dialogs.answerPages(2, 2);
    form->PrintCharts(printer);
    EXPECT_EQ(drawn, QList<int>{2});
    EXPECT_FALSE(printed(1));
    EXPECT_TRUE(printed(2));
    EXPECT_FALSE(printed(3));
    expectScreenColours();
}

// The print button's printer has no file until the dialog chooses one (offered in the data
// folder); every chart then gets a file of its own beside it.
TEST_F(HisdrawPrint, AFileChosenInTheDialogGetsOneFilePerChart)
{
    // A printer with no output file. The Print dialog is offered the data folder and picks
    // hist.pdf there, so the pages become hist-1.pdf to hist-3.pdf and hist.pdf itself is never
    // written.
    QPrinter fresh;
    global.DataDir = dir.file("data/");
    dialogs.then(QStringLiteral("Print"), [this](const platform::DialogRequest &r) {
        EXPECT_EQ(r.value, dir.file("data/"));
        r.printer->setOutputFormat(QPrinter::PdfFormat);
        r.printer->setOutputFileName(dir.file("hist.pdf"));
    });
    form->PrintCharts(fresh);
    EXPECT_EQ(drawn, (QList<int>{1, 2, 3}));
    for (int page = 1; page <= 3; ++page)
        EXPECT_TRUE(printed(page, QStringLiteral("hist"))) << page;
    EXPECT_FALSE(QFile::exists(dir.file("hist.pdf"))) << "no chart printed over another";
    EXPECT_EQ(fresh.outputFileName(), dir.file("hist.pdf"));
}

// Printing to a file printed to before asks first: Yes replaces every page of the earlier print
// (none stays beside the new ones), No prints nothing and leaves them. Files of other names stay.
TEST_F(HisdrawPrint, PrintingToAFileUsedBeforeAsksAndLeavesNoPageOfTheEarlierPrint)
{
    // Names that are not of the form charts-<number>.pdf, including the bare charts.pdf and
    // charts-0.pdf, are not counted as earlier pages and must survive either answer.
    const QStringList others{"charts.pdf", "charts-0.pdf", "charts-x.pdf", "other-1.pdf", "charts-1.txt"};
    for (const int answer : {platform::mrNo, platform::mrYes}) {
        SCOPED_TRACE(answer);
        for (const QString &name : others + QStringList{"charts-1.pdf", "charts-2.pdf", "charts-10.pdf"}) {
            QFile old(dir.file(name));
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("old");
        }
        drawn.clear();
        dialogs.clear();
        dialogs.answerPages(0, 0);
        // The question lists the earlier pages in numeric order (10 after 2), and names
        // charts-10.pdf even though this print has only three pages.
        dialogs.answer("Files of an earlier print already exist in " + dir.path() +
                           ": charts-1.pdf, charts-2.pdf, charts-10.pdf. Replace them?",
                       answer);
        form->PrintCharts(printer);
        // Two requests are expected, the Print dialog and then a Yes/No warning, and every queued
        // answer must be used.
        EXPECT_EQ(dialogs.unanswered(), 0u);
        ASSERT_EQ(dialogs.requests().size(), 2u);
        EXPECT_TRUE(dialogs.requests()[1].type == platform::MsgDlgType::Warning &&
                    dialogs.requests()[1].buttons == (platform::mbYes | platform::mbNo));
        const bool replaced = answer == platform::mrYes;
        EXPECT_EQ(drawn, (replaced ? QList<int>{1, 2, 3} : QList<int>{}));
        for (int page = 1; page <= 3; ++page)
            EXPECT_EQ(printed(page), replaced) << page;
        // Yes removes the earlier page 10, which the new print does not overwrite. No leaves it
        // along with pages 1 to 3.
        EXPECT_EQ(QFile::exists(dir.file("charts-10.pdf")), !replaced);
        for (const QString &name : others)
            EXPECT_TRUE(QFile::exists(dir.file(name))) << name.toStdString();
        expectScreenColours();
    }
}

TEST_F(HisdrawPrint, AFailingPageIsReportedOnceTheOthersArePrinted)
{
    // Page 2's file cannot be written: told with the system's cause.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("charts-2.pdf")));
    dialogs.answerPages(0, 0);
    const QString refused = "Cannot write \"" + dir.file("charts-2.pdf") + "\": Is a directory";
    dialogs.answer(refused);
    // The refusal message, with the system's cause after the file name, is shown after the Print
    // dialog. All three charts are still drawn and pages 1 and 3 are still written.
    platform::RunHandler([&] { form->PrintCharts(printer); });
    EXPECT_EQ(dialogs.shown(), (QStringList{"Print", refused}));
    EXPECT_TRUE(printed(1));
    EXPECT_TRUE(printed(3));
    EXPECT_EQ(drawn, (QList<int>{1, 2, 3}));
    expectScreenColours();
}

// The window's Print to a file that holds an earlier, longer print, the disk refusing the new
// pages (the process's file-size limit) from their first byte or half-way: every page of the
// earlier print stays whole, nothing is left beside them, and each refused page is told with its
// cause; once the disk takes them the new pages replace the earlier ones and its fourth page goes.
TEST_F(HisdrawPrint, PagesTheDiskRefusesKeepTheEarlierPrintWholeAndAreTold)
{
    // A missing file reads as "(none)", so it never equals the bytes of an earlier page.
    const auto page = [this](int n) { return dir.file(QStringLiteral("charts-%1.pdf").arg(n)); };
    const auto bytes = [](const QString &path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
    };
    // told: the question before replacing an earlier print, and the message the print ends with.
    const auto print = [&](const QStringList &told) {
        dialogs.then(QStringLiteral("Print"), [this](const platform::DialogRequest &r) {
            r.printer->setOutputFormat(QPrinter::PdfFormat);
            r.printer->setOutputFileName(dir.file("charts.pdf"));
        });
        for (const QString &text : told)
            dialogs.answer(text, platform::mrYes);
        // Going through the Print button means the printer's file is chosen in the Print dialog,
        // set to charts.pdf by the handler above.
        form->Printbtn->click();
        EXPECT_EQ(dialogs.unanswered(), 0u);
    };
    // The first print writes three pages. Copying page 3 to page 4 makes the earlier print longer
    // than any new one.
    print({});
    ASSERT_TRUE(QFile::copy(page(3), page(4)));
    std::vector<QByteArray> earlier;
    for (int n = 1; n <= 4; ++n)
        earlier.push_back(bytes(page(n)));
    // The smallest earlier page size sets the second limit. Half of it lets each new page start
    // writing and then fail part-way.
    qsizetype smallest = earlier[0].size();
    for (const QByteArray &b : earlier)
        smallest = std::min(smallest, b.size());
    ASSERT_TRUE(earlier[0].startsWith("%PDF-") && earlier[0].trimmed().endsWith("%%EOF"));
    const QStringList files = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
    const QString question = QStringLiteral("charts-1.pdf, charts-2.pdf, charts-3.pdf, charts-4.pdf. Replace them?");
    // Limit 0 refuses from the first byte. smallest / 2 refuses half-way through even the smallest
    // page.
    for (const rlim_t limit : {rlim_t(0), rlim_t(smallest / 2)}) {
        SCOPED_TRACE(limit);
        {
            // The file-size limit holds only inside this block, so the final print runs without
            // it.
            testsupport::FileSizeLimit refusing(limit);
            // After Yes to the question, the three refused pages are reported in a single message,
            // one per line.
            print({question, "Cannot write \"" + page(1) + "\": File too large\nCannot write \"" + page(2) +
                                 "\": File too large\nCannot write \"" + page(3) + "\": File too large"});
        }
        for (int n = 1; n <= 4; ++n)
            EXPECT_EQ(bytes(page(n)), earlier[static_cast<std::size_t>(n - 1)]) << n;
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), files) << "nothing left beside them";
    }
    // With no limit the three new pages replace the earlier ones whole, and page 4, which this
    // print lacks, is removed.
    print({question});
    for (int n = 1; n <= 3; ++n)
        EXPECT_TRUE(bytes(page(n)).trimmed().endsWith("%%EOF")) << n;
    EXPECT_FALSE(QFile::exists(page(4)));
}

TEST_F(HisdrawPrint, CancelPrintsNothingAndRestoresTheScreenColours)
{
    // Cancelling the Print dialog draws and writes nothing.
    dialogs.answer(QStringLiteral("Print"), platform::mrCancel);
    form->PrintCharts(printer);
    EXPECT_TRUE(drawn.isEmpty());
    EXPECT_FALSE(printed(1));
    expectScreenColours();
}

// --- buttons and window events ---------------------------------------------------------------------

// Each channel of the run that has taken a scan; one without is left out and named.
TEST_F(HisdrawForm, DarkAndReferenceAreSavedForTheRunChannelsOnly)
{
    // Channels 0 and 2 are in the run (TimeSeriesChannels {1, 0, 1}). Channel 1 is never saved.
    // Channel 2 is saved only when ScanConfigKnown says it has taken a scan; otherwise it is named
    // by its bench in one message per button.
    struct Case {
        const char *what;
        bool thirdScanned;
        QList<bool> saved;
        QStringList told;
    };
    const Case cases[] = {
        {"every channel scanned", true, {true, false, true}, {}},
        {"the third without a scan", false, {true, false, false},
         {"No dark saved for Bench HC: no scan taken yet", "No reference saved for Bench HC: no scan taken yet"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Removing all the files first makes file existence reflect only this case's clicks.
        for (const int16_t kind : {files::KindDark, files::KindReference})
            for (int ch = 0; ch < 3; ++ch)
                QFile::remove(files::DarkReferenceFileName(ch, kind));
        dialogs.clear();
        global.DarkSaved = {};
        global.ReferenceSaved = {};
        global.TimeSeriesChannels = {1, 0, 1};
        global.ScanConfigKnown = {true, true, c.thirdScanned};
        const auto saved = [](int16_t kind) {
            QList<bool> exist;
            for (int ch = 0; ch < 3; ++ch)
                exist << QFile::exists(files::DarkReferenceFileName(ch, kind));
            return exist;
        };
        for (const QString &text : c.told)
            dialogs.answer(text);
        // The dark button writes only dark files, so every reference file is still absent until
        // the reference button is clicked.
        form->darkbtn->click();
        EXPECT_EQ(saved(files::KindDark), c.saved);
        EXPECT_EQ(saved(files::KindReference), (QList<bool>{false, false, false}));
        form->refbtn->click();
        EXPECT_EQ(saved(files::KindReference), c.saved);
        // The DarkSaved and ReferenceSaved flags must agree, channel by channel, with the files
        // found.
        EXPECT_EQ((QList<bool>{global.DarkSaved[0], global.DarkSaved[1], global.DarkSaved[2]}), c.saved);
        EXPECT_EQ((QList<bool>{global.ReferenceSaved[0], global.ReferenceSaved[1], global.ReferenceSaved[2]}), c.saved);
        EXPECT_EQ(dialogs.shown(), c.told);
    }
}

TEST_F(HisdrawForm, TheCloseBoxIsRefusedWhileAnythingRuns)
{
    const QString message = QStringLiteral("Please close the form by\rselecting Exit!");
    // Pointers to members let one loop set each run flag alone, then clear it again before trying
    // the next.
    bool core::Global::*flags[] = {&core::Global::Measuring, &core::Global::TimeSeriesRunning,
                                   &core::Global::ColorTimeSeriesActive, &core::Global::IrrTimeSeriesActive};
    form->show();
    for (bool core::Global::*flag : flags) {
        global.*flag = true;
        dialogs.clear();
        dialogs.answer(message);
        // Both ways of closing are tried, close() directly and a posted WM_CLOSE delivered by
        // processEvents. Each attempt is refused with the same information message and the window
        // stays shown.
        form->close();
        platform::PostMessage(form.get(), platform::WM_CLOSE, 0, 0);
        dialogs.answer(message);
        QCoreApplication::processEvents();
        EXPECT_EQ(dialogs.shown(), (QStringList{message, message}));
        EXPECT_EQ(dialogs.requests()[0].type, platform::MsgDlgType::Information);
        EXPECT_TRUE(form->isVisible());
        global.*flag = false;
    }
    // With every flag clear, close() hides the window and shows no message.
    dialogs.clear();
    form->close();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(HisdrawForm, InfoShowsTheFunctionEntryReadOnlyInAHistoryRun)
{
    global.HcfFunctions[0] = function(1, 0);
    // The history settings are saved with an output file before Info is clicked.
    global.HistoryOutputFile = dir.file("History.dat");
    history::SaveHistorySettings();
    global.ColorTimeSeriesActive = true;
    form->InfoButton->click();
    // In a colour run Info does not show the function form. Otherwise it shows it modeless, with
    // the function-type group disabled.
    EXPECT_FALSE(funcForm->isVisible()) << "a colour run's definitions are not these";
    global.ColorTimeSeriesActive = false;
    form->InfoButton->click();
    EXPECT_TRUE(funcForm->isVisible());
    EXPECT_FALSE(funcForm->RadioGroupFType->isEnabled());
    EXPECT_TRUE(dialogs.shown().isEmpty()) << "modeless";
}

TEST_F(HisdrawForm, CreationShowsTheAnalogItemAndLoadsAnalogIni)
{
    // Building the fixture's window is enough to show the analog output menu item and to have
    // analog.ini in the program folder.
    EXPECT_TRUE(MainUi().visible(ui::AnalogOutputSettings1));
    EXPECT_TRUE(QFile::exists(dir.file("analog.ini")));
}

TEST_F(HisdrawForm, StartMeasuringResetsTheSpreadsheetScanCount)
{
    // Holding the registration keeps the history hooks for this test. The queued answer covers the
    // message shown when no function is selected, and the spreadsheet scan count is still reset to
    // 0.
    const core::HookRegistration hooks = history::InstallHistoryHooks();
    files::xlauto.ExcelScanCount = 12;
    dialogs.answer("None of the History Channel Functions have been selected");
    core::StartMeasuring1Click();
    EXPECT_EQ(files::xlauto.ExcelScanCount, 0);
}

} // namespace hisdrawform_test
