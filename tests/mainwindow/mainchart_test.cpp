/*
 * Tests the main spectrum chart: how series are configured, zooming and undoing a zoom, autoscale
 * and preset scales, refilling curves, saved-graph splines, grid and log toggles, the graph-scale
 * dialog and saving a background. Each test sets fields of the shared core::global, calls a
 * mainwindow function, then reads back the chart's axes, its series and the displayed pixel
 * windows. Dialogs are scripted ahead through the fixture's dialogs queue: each expected title or
 * message gets a handler or an answer before the code that shows it runs. Expected pixel numbers
 * follow from the wavelength coefficients the tests use: channel 0 at 200 + 0.5·p nm and channel 1
 * at 600 + 0.25·p nm.
 */
#include "chart_fixture.h"
#include "core/settings/displaysettings.h"
#include "mainwindow/tools/TVScaleXY.h"
#include "platform/jpeg.h"
#include "state/hooks.h"
#include "state/kit/numtext.h"

#include <QFile>
#include <QLineEdit>

namespace mainchart_test {

using testsupport::MainChartFixture;

class MainChart : public MainChartFixture {
protected:
    // Returns the displayed pixel windows in the order start and stop of channel 0, then start and
    // stop of channel 1, so a whole zoom result can be compared in one expectation.
    std::array<int, 4> displayed() const
    {
        const core::Global &g = core::global;
        return {g.DisplayStartPixel[0], g.DisplayStopPixel[0], g.DisplayStartPixel[1], g.DisplayStopPixel[1]};
    }
    // MainChartZoom takes its range from the bottom axis, so the axis is set first; this mirrors a
    // zoom done on the chart.
    void zoomTo(double min, double max)
    {
        chart.bottomAxis().setMinMax(min, max);
        mainwindow::MainChartZoom();
    }
    platform::ChartSeries &series(int index) { return chart.series(index); }

    // Runs the graph-scale dialog, typing texts and closing it with result; pressSave presses
    // "Save" while it is open; message: a message box expected next.
    // A refusal (the message, or refused) leaves the dialog open, and the user cancels it then.
    void runScaleDialog(const std::array<QString, 4> &texts, int result, bool pressSave = false,
                        const QString &message = {}, bool refused = false)
    {
        // Queued before ShowGraphScale runs: the handler fills the form while the modal dialog is
        // open and then closes it with result. The lambda captures by reference, so it writes the
        // fixture fields directly.
        dialogs.then(
            "Change Graph Scale",
            [&](const platform::DialogRequest &r) {
                auto *form = qobject_cast<mainwindow::TVScaleXY *>(r.form);
                ASSERT_NE(form, nullptr);
                shownTexts = form->texts();
                form->setTexts(texts);
                if (pressSave) {
                    form->SaveBtnClick();
                    // A Save that succeeds closes the form with the cancel result, and a refused
                    // Save leaves the result unset; this is how the tests tell the two apart.
                    closedBySave = form->result() == platform::mrCancel;
                }
            },
            result);
        // Queued after the first handler, because a refused OK or Save shows the message while the
        // first dialog is still open.
        if (!message.isEmpty())
            dialogs.answer(message);
        // After a refusal the dialog is still open, and this second handler cancels it. It records
        // which field held focus, which shows where the refusal left the user.
        if (!pressSave && (refused || !message.isEmpty()))
            dialogs.then("Change Graph Scale", [&](const platform::DialogRequest &r) {
                refusedField = r.form->focusWidget() ? r.form->focusWidget()->objectName() : QString();
            }, platform::mrCancel);
        // Reset before showing the dialog, so a value from an earlier run cannot carry over into
        // this one.
        closedBySave = false;
        mainwindow::ShowGraphScale();
    }
    std::array<QString, 4> shownTexts;
    QString refusedField;
    bool closedBySave = false;
};

TEST_F(MainChart, SeriesHaveTheirDesignTitlesAndTheChannelsTheirNamesAfterConfiguration)
{
    // Index layout taken from these checks: 0–7 are channels, 8–19 display slots, 20 the curve
    // fit, 21 onward the PCS curves, and 35 a lamp line.
    ASSERT_EQ(chart.seriesCount(), mainwindow::MainChartSeriesCount);
    EXPECT_EQ(series(0).title(), "Master");
    EXPECT_EQ(series(7).title(), "Slave7");
    EXPECT_EQ(series(8).title(), "display01");
    EXPECT_EQ(series(19).title(), "display12");
    EXPECT_EQ(series(20).title(), "curfitserie");
    EXPECT_EQ(series(21).title(), "Master_PCS");
    EXPECT_EQ(series(24).title(), "Stored (th.)");
    EXPECT_EQ(series(24).penWidth(), 2);
    EXPECT_EQ(series(25).kind(), platform::SeriesKind::Point);
    EXPECT_FALSE(series(26).showInLegend());
    EXPECT_EQ(series(35).title(), "Ar - NIR Lamp");

    // A full configuration reads these fields: channel names become titles, ChannelActive and
    // SavedGraphShown set visibility, and the wavelength limits set the bottom axis.
    core::Global &g = core::global;
    g.ChannelNames[0] = "Left arm";
    g.ChannelActive[1] = 0;
    g.SavedGraphShown[3] = 1;
    g.MinWavelength = 250;
    g.MaxWavelength = 900;
    // Colour integers are read with red in the low byte: 255 gives red and 65280 gives green, as
    // the expectations below check.
    g.ChartSeriesLines[0] = {255, 3, 1, false};
    g.ChartSeriesLines[9] = {65280, 1, 0, true};
    series(30).setVisible(true);
    mainwindow::ConfigureChart(true);

    EXPECT_EQ(series(0).title(), "Left arm");
    EXPECT_TRUE(series(0).visible());
    EXPECT_FALSE(series(1).visible());
    // Display slots start at series 8, so SavedGraphShown[3] shows series 11, while slot 0 (series
    // 8) stays hidden.
    EXPECT_TRUE(series(8 + 3).visible());
    EXPECT_FALSE(series(8).visible());
    EXPECT_FALSE(series(30).visible()) << "lamp lines off at a full configuration";
    EXPECT_EQ(series(0).color(), QColor(Qt::red));
    EXPECT_EQ(series(0).penWidth(), 3);
    EXPECT_EQ(series(0).penStyle(), platform::PenStyle::Dash);
    EXPECT_EQ(series(9).color(), QColor(0, 255, 0));
    EXPECT_EQ(series(9).penStyle(), platform::PenStyle::SmallDots);
    EXPECT_EQ(series(22).color(), QColor(166, 202, 240));
    EXPECT_EQ(series(20).penStyle(), platform::PenStyle::Clear);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 250);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 900);
    EXPECT_DOUBLE_EQ(g.BottomAxisMinimum, 250) << "kept for the settings file";
}

TEST_F(MainChart, LogoFileBecomesTheBackgroundPicture)
{
    QImage logo(40, 40, QImage::Format_RGB32);
    logo.fill(QColor(0, 0, 255));
    platform::SaveJpegFile(logo, dir.file("OEMLOGO.JPG"), 95);
    // Samples every third pixel and counts the strongly blue ones; a plain chart has none, so a
    // count above 1000 means the logo was drawn.
    auto blue = [](const QImage &image) {
        int n = 0;
        for (int y = 0; y < image.height(); y += 3)
            for (int x = 0; x < image.width(); x += 3) {
                const QColor c = image.pixelColor(x, y);
                n += c.blue() > 200 && c.red() < 60 && c.green() < 60;
            }
        return n;
    };
    EXPECT_EQ(blue(chart.toImage()), 0);
    mainwindow::ConfigureChart(false);
    EXPECT_GT(blue(chart.toImage()), 1000) << "found whatever the case of its name";
}

// The chart is made up again at every start and device change: a picture that does not load is
// told once, until it has loaded again.
TEST_F(MainChart, ALogoThatDoesNotLoadIsToldOnceUntilItLoadsAgain)
{
    const QString path = dir.file("oemlogo.jpg");
    // Writes text under the picture's name, so the file exists but cannot be decoded.
    const auto damage = [&] {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("no picture");
    };
    damage();
    // One answer is queued for the two configurations below; a second message would find no
    // answer, and the count check would fail.
    dialogs.answer("oemlogo.jpg");
    mainwindow::ConfigureChart(true);
    mainwindow::ConfigureChart(false);
    EXPECT_EQ(dialogs.shown().size(), 1);

    QImage logo(8, 8, QImage::Format_RGB32);
    logo.fill(Qt::white);
    platform::SaveJpegFile(logo, path, 90);
    // A successful load clears the told state, so the next failure is reported again.
    mainwindow::ConfigureChart(false);
    damage();
    dialogs.answer("oemlogo.jpg");
    mainwindow::ConfigureChart(false);
    EXPECT_EQ(dialogs.shown().size(), 2) << "told again once it had loaded";
    // Every queued answer was used, so exactly one message came from each broken spell.
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(MainChart, ZoomFollowsTheBottomAxisWithinEachChannelsConfiguredPixels)
{
    struct Case {
        double min, max;
        std::array<int, 4> pixels; // start and stop of channel 0, then of channel 1
    };
    // Each window keeps one pixel of margin: 700..800 nm on channel 0 is pixels 1000..1200, shown
    // as 999..1201; on channel 1 it is 400..800, shown as 399..801.
    const Case cases[] = {
        // Channel 1 starts at 600 nm: a range below it leaves one pixel.
        {300, 400, {199, 401, kFirst, kFirst}},
        {700, 800, {999, 1201, 399, 801}},
        // Beyond the data: the configured start, the configured stop less one.
        {0, 5000, {kFirst, kLast - 1, kFirst, kLast - 1}},
        // Channel 1 ends at 1111.75 nm: past its end the range stays on its last configured pixel.
        {1150, 1180, {1899, 1961, kLast, kLast}},
    };
    for (const Case &c : cases) {
        zoomTo(c.min, c.max);
        EXPECT_EQ(displayed(), c.pixels) << c.min << ".." << c.max;
        // The zoom also stores the axis range in the globals that are kept for the settings.
        EXPECT_DOUBLE_EQ(core::global.BottomAxisMaximum, c.max);
    }
}

TEST_F(MainChart, ZoomMovesInactiveChannelsOnlyWhenTheyHoldAShownSavedGraph)
{
    core::Global &g = core::global;
    g.ChannelActive[1] = 0;
    zoomTo(700, 800);
    // Inactive channel 1 keeps its full configured window while channel 0 follows the zoom.
    EXPECT_EQ(displayed(), (std::array<int, 4>{999, 1201, kFirst, kLast}));

    g.SavedGraphDisplayed = true;
    g.ChannelInSavedGraph[1] = 1;
    zoomTo(700, 800);
    // Marking the channel as part of a saved graph is not enough on its own; a shown slot of that
    // channel is also needed.
    EXPECT_EQ(displayed()[3], kLast) << "no slot shown";
    // Slot 5: a version-50 file of channel 1, drawn anew over the channel's new range.
    g.SavedGraphShown[5] = 1;
    g.SavedGraphChannel[5] = 1;
    g.Displays[5].Version = 50;
    g.WavelengthCoefs[1] = {600, 0.25, 0, 0, 0};
    zoomTo(700, 800);
    EXPECT_EQ(displayed(), (std::array<int, 4>{999, 1201, 399, 801}));
    // The slot is redrawn over channel 1's new window: 801 − 399 + 1 = 403 points, starting at 600
    // + 0.25·399 = 699.75 nm.
    EXPECT_EQ(series(8 + 5).count(), 801 - 399 + 1);
    EXPECT_DOUBLE_EQ(series(8 + 5).x(0), 699.75);
}

TEST_F(MainChart, UndoZoomRestoresTheChannelsRangesAndTheModesLeftAxis)
{
    core::Global &g = core::global;
    int recomputed = 0;
    // Every recomputation processes channel 0's scan again.
    g.ScanConfigs[0] = g.MeasConfigs[0];
    g.ScanConfigKnown[0] = true;
    // Counts only channel 0's recomputations, so the final check shows one recomputation per undo.
    core::hooks.ChannelScanProcessing = [&](uint8_t ch) { recomputed += ch == 0; };
    // Slot 3: a version-50 file of channel 0, drawn anew after the zoom and after its undo.
    g.SavedGraphShown[3] = 1;
    g.SavedGraphChannel[3] = 0;
    g.Displays[3].Version = 50;
    g.WavelengthCoefs[0] = {200, 0.5, 0, 0, 0};
    struct Case {
        uint8_t measMode;
        bool savedGraphs;
        uint8_t fileMode;
        double yMin, yMax;
        QString title;
    };
    const Case cases[] = {
        {core::ModeScope, false, 0, -100, 16500, "Counts"},
        {core::ModeAbsorbance, false, 0, 0, 4, "Absorbance [A.U]"},
        {core::ModeScope, true, core::ModeIrradiance, 0, 110, QString::fromUtf8("Intensity [µW/cm²/nm]")},
    };
    for (const Case &c : cases) {
        // Each case starts zoomed in with a stray left range, so the undo has to restore both axes
        // itself.
        zoomTo(700, 800);
        chart.leftAxis().setMinMax(5, 6);
        g.MeasMode = c.measMode;
        g.SavedGraphDisplayed = c.savedGraphs;
        g.FileMode = c.fileMode;
        mainwindow::MainChartUndoZoom();
        EXPECT_EQ(displayed(), (std::array<int, 4>{kFirst, kLast, kFirst, kLast}));
        // The windows go back to kFirst..kLast, so the range is 200 + 0.5·kFirst to 200 +
        // 0.5·kLast.
        EXPECT_FLOAT_EQ(g.MinWavelength, 205);   // channel 0 at pixel 10
        EXPECT_FLOAT_EQ(g.MaxWavelength, 1200);  // channel 0 at pixel 2000
        EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 205);
        EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 1200);
        EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), c.yMin);
        EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), c.yMax);
        EXPECT_EQ(chart.leftAxis().title(), c.title);
        // Slot 3 is drawn again over the full window, one point per pixel.
        EXPECT_EQ(series(8 + 3).count(), kLast - kFirst + 1);
        EXPECT_DOUBLE_EQ(series(8 + 3).x(0), 205);
    }
    // Three cases, three undos, one recomputation each.
    EXPECT_EQ(recomputed, 3);

    // Nothing to show: the axis keeps its range rather than turning over.
    g.ChannelActive = {};
    // With no active channel no range can be computed, so the set range is checked to survive the
    // undo.
    chart.bottomAxis().setMinMax(300, 400);
    mainwindow::MainChartUndoZoom();
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 300);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 400);
}

TEST_F(MainChart, AutoscaleTakesTheHighestShownCurveAndKeepsTheRangeWhenNothingIsAboveTheMinimum)
{
    core::Global &g = core::global;
    platform::ChartSeries &slot2 = series(mainwindow::FirstDisplaySeries + 2);
    struct Case {
        const char *what;
        std::function<void()> prepare;
        uint8_t mode;
        bool applied;
        double min, max;
    };
    // Channel 0 peaks at 1500, channel 1 at 2500.
    const Case cases[] = {
        {"both channels", [] {}, core::ModeScope, true, -100, 3000},
        {"channel 1 off", [&] { g.ChannelActive[1] = 0; }, core::ModeScope, true, -100, 1800},
        {"a shown saved graph above them",
         [&] {
             g.SavedGraphShown[2] = 1;
             slot2.setData(std::vector<double>{300, 310}, std::vector<double>{10, 4000});
         },
         core::ModeScope, true, -100, 4800},
        {"nothing on screen", [&] { g.ChannelActive = {}; }, core::ModeScope, false, 5, 6},
        {"only negative values",
         [&] {
             g.ChannelActive[1] = 0;
             series(0).setData(std::vector<double>{300, 310}, std::vector<double>{-0.5, -0.2});
         },
         core::ModeAbsorbance, false, 5, 6},
    };
    // Each case starts from the same state: both channels on, no slot shown, slot 2 empty and
    // channel curves refilled, so what one case prepares cannot leak into the next.
    for (const Case &c : cases) {
        g.ChannelActive = {1, 1};
        g.SavedGraphShown = {};
        slot2.clear();
        refill();
        c.prepare();
        g.MeasMode = c.mode;
        chart.leftAxis().setMinMax(5, 6);
        double maximum = 0;
        // AutoscaleMaximum gathers the peak of the curves on screen; ApplyAutoscale then sets the
        // axis only if that peak lies above the minimum, and returns whether it did.
        mainwindow::AutoscaleMaximum(maximum);
        // Expected maxima are 1.2 times the peak: 2500 gives 3000, 1500 gives 1800 and 4000 gives
        // 4800. A refusal leaves the axis at 5..6.
        EXPECT_EQ(mainwindow::ApplyAutoscale(maximum), c.applied) << c.what;
        EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), c.min) << c.what;
        EXPECT_NEAR(chart.leftAxis().maximum(), c.max, 0.01) << c.what;
    }
}

TEST_F(MainChart, PresetScaleSetsBothAxesOfTheCurrentModeAndFollowsWithThePixels)
{
    core::Global &g = core::global;
    g.AxisRanges[core::ModeScope] = {250, 1000, -100, 16500};
    g.AxisRanges[core::ModeAbsorbance] = {300, 400, -0.1, 2.5};
    g.MeasMode = core::ModeAbsorbance;
    chart.leftAxis().setMinMax(7, 8);
    mainwindow::GotoPresetScale();
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 300);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 400);
    EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -0.1);
    EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 2.5);
    // 300..400 nm on channel 0 is pixels 200..400, widened by one pixel each side as in a zoom.
    EXPECT_EQ(displayed()[0], 199);
    EXPECT_EQ(displayed()[1], 401);
}

TEST_F(MainChart, RefillDrawsPixelsOrTheSplineByTheOnScreenPixelCount)
{
    core::Global &g = core::global;
    struct Case {
        int16_t spline;
        int maxChartPoints;
        int start, stop;
        int points;
    };
    // Pixel counts follow stop − start + 1: 100..300 gives 201 and 100..600 gives 501; the spline
    // case gives 200 intervals × 10 + 1 = 2001.
    const Case cases[] = {
        {0, 500, 100, 300, 201},
        {1, 0, 100, 300, 201},       // before the first Start/Stop: no spline
        {1, 500, 100, 101, 2},       // two pixels: drawn as they are
        {1, 500, 100, 300, 2001},    // 201 pixels, ceil(3648 / 402) = 10 points per interval
        {1, 500, 100, 600, 501},     // not fewer than MaxChartPoints: one point per pixel
    };
    for (const Case &c : cases) {
        g.SplineEnabled[0] = c.spline;
        g.MaxChartPoints = c.maxChartPoints;
        g.DisplayStartPixel[0] = static_cast<int16_t>(c.start);
        g.DisplayStopPixel[0] = static_cast<int16_t>(c.stop);
        mainwindow::RefillChannelSeries(0);
        const platform::ChartSeries &s = series(0);
        ASSERT_EQ(s.count(), c.points) << c.spline << " " << c.start << ".." << c.stop;
        EXPECT_DOUBLE_EQ(s.x(0), wavelength(0, c.start));
        EXPECT_DOUBLE_EQ(s.x(s.count() - 1), wavelength(0, c.stop));
        // Whether the spline is used or not, the first point is the raw pixel value at the window
        // start.
        EXPECT_DOUBLE_EQ(s.y(0), g.DisplayData[0][c.start]);
    }

    // An inactive channel's curve is left as it was.
    g.ChannelActive[0] = 0;
    g.DisplayStopPixel[0] = 120;
    mainwindow::RefillChannelSeries(0);
    // The window was narrowed to 100..120, but the count is still 501 from the last case, so
    // nothing was redrawn.
    EXPECT_EQ(series(0).count(), 501);
}

TEST_F(MainChart, SplineOfASavedGraphTakesThePointsNearTheAxisAndFewerThanThreeAsTheyAre)
{
    core::Global &g = core::global;
    core::Global::Displayrecord &d = g.Displays[4];
    d.Version = 70;
    d.Coefficients = {200, 0.5, 0, 0, 0};
    d.StartPixel = 0;
    d.StopPixel = 2047;
    // Each pixel's value equals its index, so a point's y can be checked from its x as (x − 200) /
    // 0.5.
    for (int p = 0; p < kPixels; ++p)
        g.SavedGraphData[4][p] = p;
    struct Case {
        int16_t version;
        double min, max;
        int16_t count;
        double firstX, lastX;
    };
    // Pixels 198..222 are 299..311 nm, one nanometre beyond each end of the 300..310 axis.
    const Case cases[] = {
        {70, 300, 310, 24 * 72 + 25, 299, 311},  // pixels 198 .. 222: within 1 nm of the axis
        {60, 198, 199.5, 2, 200, 200.5},         // two pixels: no spline
        {70, 100, 150, 0, 0, 0},                 // none
        {73, 300, 310, 0, 0, 0},
    };
    for (const Case &c : cases) {
        d.Version = c.version;
        chart.bottomAxis().setMinMax(c.min, c.max);
        // Vectors are filled with a placeholder so the checks show that the call replaces their
        // contents, even when it returns no points.
        std::vector<double> x{-1};
        std::vector<double> y{-1};
        mainwindow::SplineSpectrumForChart(4, 0, x, y);
        ASSERT_EQ(x.size(), static_cast<std::size_t>(c.count)) << c.version << " " << c.min;
        ASSERT_EQ(y.size(), x.size());
        if (x.empty())
            continue;
        EXPECT_DOUBLE_EQ(x.front(), c.firstX);
        EXPECT_DOUBLE_EQ(x.back(), c.lastX);
        EXPECT_DOUBLE_EQ(y.front(), (c.firstX - 200) / 0.5);
    }

    // Version 50 and below: the slot's channel over its displayed pixels.
    d.Version = 50;
    g.SavedGraphChannel[4] = 1;
    g.DisplayStartPixel[1] = 40;
    g.DisplayStopPixel[1] = 41;
    std::vector<double> x;
    std::vector<double> y;
    // Two displayed pixels are returned as they are, taken from channel 1's coefficients and
    // window.
    mainwindow::SplineSpectrumForChart(4, 0, x, y);
    ASSERT_EQ(x.size(), 2u);
    EXPECT_DOUBLE_EQ(x[0], wavelength(1, 40));
    EXPECT_DOUBLE_EQ(y[1], 41);
}

TEST_F(MainChart, MaxChartPointsIsHalfTheAxisSpanOnScreenAlsoMirrored)
{
    core::Global &g = core::global;
    // The point budget is about half the plot width, whether or not the axis is inverted.
    const int width = chart.plotArea().width();
    mainwindow::ComputeMaxChartPoints();
    EXPECT_NEAR(g.MaxChartPoints, width / 2, 1);
    mainwindow::ToggleInvertedXAxis();
    EXPECT_TRUE(chart.bottomAxis().inverted());
    // Cleared so the second check proves the value was computed again with the axis inverted.
    g.MaxChartPoints = 0;
    mainwindow::ComputeMaxChartPoints();
    EXPECT_NEAR(g.MaxChartPoints, width / 2, 1);
}

TEST_F(MainChart, GridToggleFollowsItsCheckMarkAndLogarithmicAxisStartsAtZero)
{
    // Unchecked while the grid shows: the first click checks the item and keeps the grid.
    core::MainUi().setChecked("EnableGrid1", false);
    // The fixture starts with the grid on while the menu item is unchecked, so the first toggle
    // only brings the check mark into line.
    ASSERT_TRUE(chart.leftAxis().gridVisible());
    mainwindow::ToggleGrid();
    EXPECT_TRUE(core::MainUi().checked("EnableGrid1"));
    EXPECT_TRUE(chart.leftAxis().gridVisible());
    mainwindow::ToggleGrid();
    EXPECT_FALSE(core::MainUi().checked("EnableGrid1"));
    EXPECT_FALSE(chart.leftAxis().gridVisible());
    EXPECT_FALSE(chart.bottomAxis().gridVisible());
    EXPECT_FALSE(core::MainUi().visible("Chart1.BottomAxis.Grid"));

    mainwindow::ToggleLogarithmicYAxis();
    EXPECT_TRUE(chart.leftAxis().logarithmic());
    // Switching to a logarithmic axis puts its minimum at zero.
    EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), 0);
    mainwindow::ToggleLogarithmicYAxis();
    EXPECT_FALSE(chart.leftAxis().logarithmic());
    EXPECT_FALSE(core::MainUi().checked("LogaritmicScaleYaxis1"));
}

TEST_F(MainChart, ScaleDialogShowsTheAxesAndSetsThemOnOk)
{
    // Typed texts are, in order, the bottom minimum, bottom maximum, left minimum and left
    // maximum.
    runScaleDialog({"700", "800", "0", "5000"}, platform::mrOk);
    EXPECT_EQ(shownTexts[0], "200.00");  // two decimals from 100 up
    EXPECT_EQ(shownTexts[3], "16500");   // none from 10000 up
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 700);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 800);
    EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 5000);
    EXPECT_FLOAT_EQ(core::global.MinWavelength, 700);
    // OK also runs the zoom handler, so the pixel windows match the 700..800 zoom traced above.
    EXPECT_EQ(displayed(), (std::array<int, 4>{999, 1201, 399, 801})) << "zoom handler ran";

    // A text that is no number is refused: the dialog stays open on it and sets nothing.
    runScaleDialog({"abc", "900", "0", "5000"}, platform::mrOk, false, {}, true);
    EXPECT_TRUE(dialogs.shown().contains("abc is not a valid value (-3.4E+38 to 3.4E+38)."));
    // Focus stays on the bottom-minimum field that was refused.
    EXPECT_EQ(refusedField, "MXmin");
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 700);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 800);

    // Cancel changes nothing.
    runScaleDialog({"300", "400", "1", "2"}, platform::mrCancel);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 700);
}

TEST_F(MainChart, ScaleDialogRefusesAMinimumAtOrAboveItsMaximum)
{
    // The maximum is refused, naming the minimum it must lie above.
    struct Case {
        std::array<QString, 4> texts;
        QString message, field;
    };
    const Case refused[] = {
        {{"800", "700", "0", "5000"}, "700 is not a valid value (above 800.00).", "MXmax"},
        {{"700", "700", "0", "5000"}, "700 is not a valid value (above 700.00).", "MXmax"},
        {{"700", "800", "10", "-10"}, "-10 is not a valid value (above 10.0000).", "MYMax"},
    };
    // dialogs is cleared each time, so the shown list holds just this run: the dialog, the refusal
    // message, then the dialog again when it is cancelled.
    for (const auto &[texts, message, field] : refused) {
        dialogs.clear();
        runScaleDialog(texts, platform::mrOk, false, {}, true);
        EXPECT_EQ(dialogs.shown(), (QStringList{"Change Graph Scale", message, "Change Graph Scale"}));
        EXPECT_EQ(refusedField, field);
        // Every refusal leaves the fixture's starting axes of 200..1200 nm and −100 untouched, and
        // the pixel window unmoved.
        EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 200);
        EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 1200);
        EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -100);
        EXPECT_EQ(displayed()[1], kLast);
    }
}

TEST_F(MainChart, ScaleDialogSaveStoresTheXRangeForEveryModeAndTheYRangeForTheCurrentOne)
{
    core::Global &g = core::global;
    for (auto &r : g.AxisRanges)
        r = {1, 2, 3, 4};
    g.MeasMode = core::ModeTransmittance;
    runScaleDialog({"700", "800", "5", "95"}, platform::mrCancel, true);
    // Save closes the dialog on its own, even though the scripted result is cancel.
    EXPECT_TRUE(closedBySave);
    for (int m = 0; m < 4; ++m) {
        EXPECT_DOUBLE_EQ(g.AxisRanges[m][0], 700);
        EXPECT_DOUBLE_EQ(g.AxisRanges[m][1], 800);
        EXPECT_DOUBLE_EQ(g.AxisRanges[m][2], m == core::ModeTransmittance ? 5 : 3);
        EXPECT_DOUBLE_EQ(g.AxisRanges[m][3], m == core::ModeTransmittance ? 95 : 4);
    }
    EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 95);
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 700);
    EXPECT_EQ(displayed()[0], 999);
    // Save also writes the preferences file; reloading it below shows the stored ranges come back
    // from disk.
    ASSERT_EQ(QFile(dir.file("prefs.ini")).size(), 128);
    g.AxisRanges = {};
    core::LoadPrefsIni();
    EXPECT_DOUBLE_EQ(g.AxisRanges[core::ModeIrradiance][1], 800);
    EXPECT_DOUBLE_EQ(g.AxisRanges[core::ModeTransmittance][3], 95);
}

TEST_F(MainChart, ScaleDialogSaveWithABadMinimumStoresNothing)
{
    core::Global &g = core::global;
    for (auto &r : g.AxisRanges)
        r = {250, 900, -100, 16500};
    runScaleDialog({"x1", "800", "0", "100"}, platform::mrCancel, true);
    EXPECT_EQ(dialogs.shown().count("x1 is not a valid value (-3.4E+38 to 3.4E+38)."), 1);
    for (const auto &r : g.AxisRanges) {
        EXPECT_DOUBLE_EQ(r[0], 250);
        // The minimum is refused first, so the valid maximum is not stored either.
        EXPECT_DOUBLE_EQ(r[1], 900) << "refused with the minimum";
    }

    // A range turned over is refused: nothing stored, the dialog stays open.
    QFile::remove(dir.file("prefs.ini"));
    runScaleDialog({"900", "800", "0", "100"}, platform::mrCancel, true);
    EXPECT_TRUE(dialogs.shown().contains("800 is not a valid value (above 900.00)."));
    // A range that is turned over keeps the dialog open and writes no preferences file.
    EXPECT_FALSE(closedBySave);
    EXPECT_FALSE(QFile::exists(dir.file("prefs.ini")));
    EXPECT_DOUBLE_EQ(g.AxisRanges[0][0], 250);
}

TEST_F(MainChart, SaveBackgroundKeepsTheActiveChannelsInReflectanceModeOnly)
{
    core::Global &g = core::global;
    // In the fixture's starting mode the save is refused with this message, nothing is stored and
    // the PCS curve stays hidden.
    dialogs.answer("Not possible to Save Backround Reflectance Spectrum\nCurrent MeasureMode is not Reflectance\n"
                   "Switch first to Reflectance Mode, then try again");
    mainwindow::SaveBackground();
    EXPECT_EQ(g.BackgroundData[0][5], 0);
    EXPECT_FALSE(series(mainwindow::MasterPcsSeries).visible());

    g.MeasMode = core::ModeTransmittance;
    series(1).setVisible(false);
    mainwindow::SaveBackground();
    // Two channels, each with 2048 pixels, are stored from DisplayData.
    ASSERT_EQ(g.BackgroundData.size(), 2u);
    ASSERT_EQ(g.BackgroundData[0].size(), 2048u);
    EXPECT_TRUE(std::equal(g.BackgroundData[0].begin(), g.BackgroundData[0].end(), g.DisplayData[0].begin()));
    // Series 1 was hidden, so channel 1's background stays zero and only the master PCS curve is
    // shown.
    EXPECT_EQ(g.BackgroundData[1][5], 0) << "its series is inactive";
    EXPECT_TRUE(series(mainwindow::MasterPcsSeries).visible());
    EXPECT_FALSE(series(mainwindow::MasterPcsSeries + 1).visible());

    // Unselecting hides the PCS curves that SaveBackground showed.
    mainwindow::UnselectPcsCurves();
    EXPECT_FALSE(series(mainwindow::MasterPcsSeries).visible());
}

} // namespace mainchart_test
