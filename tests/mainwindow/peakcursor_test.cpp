/*
 * Tests the chart overlays and the peak cursor: FWHM marks, integral ranges and thin-layer lines,
 * plus the Ctrl, Shift and Alt clicks that move the cursor to a peak or valley or add an FWHM
 * mark. The Overlays fixture draws every overlay after each chart paint, builds curves and
 * inspects the result in two ways: it counts colour-matching pixels in chart.toImage() and reads
 * core::global. PeakCursor adds a fixed 13-point curve on channel 0. The fixture's dialogs stub
 * checks messages and the curve-selection form. Across these tests curves are numbered from one: 1
 * to 3 are channels 0 to 2, and 9 to 14 are saved graphs 0 to 5.
 */
#include "chart_fixture.h"
#include "mainwindow/chart/Tpeakform.h"
#include "mainwindow/chart/chartoverlays.h"
#include "mainwindow/chart/mainchartcursor.h"
#include "mainwindow/chart/peakcursor.h"
#include "platform/radiogroup.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include <functional>

namespace peakcursor_test {

using testsupport::MainChartFixture;

// The colour looked for in an FWHM mark's hatching.
const QColor kYellow(255, 255, 0);
// Channel 1's curve colour in these tests, and also the expected integral-range hatch colour and
// the thin-layer colour for a thickness within limits.
const QColor kGreen(0, 128, 0);
// Shown instead of a mark when Alt is pressed with the FWHM option off; the dialogs stub matches
// it by exact text.
const QString kFwhmOff =
    QStringLiteral("Menu Setup-Options-Full Width Half Max needs to be enabled to activate FWHM calculations");

// The main chart with its overlays drawn after every paint and the FWHM option on.
class Overlays : public MainChartFixture {
protected:
    void SetUp() override
    {
        // The base setup runs first so that the chart and globals exist before they are changed
        // here.
        MainChartFixture::SetUp();
        // Hiding the legend keeps its box out of the regions whose pixels are counted.
        chart.setLegendVisible(false);
        core::MainUi().setChecked("DisplayFWHMinGraphafterselection1", true);
        // The overlays are drawn in this order on each paint: marks, then the optional integral
        // range, then thin-layer lines on top. paints lets a test see whether a repaint actually
        // happened.
        QObject::connect(&chart, &platform::Chart::afterDraw, &chart, [this](QPainter *painter) {
            ++paints;
            mainwindow::DrawFwhmMarks(*painter);
            if (integral)
                integral(*painter);
            mainwindow::DrawThinLayer(*painter);
        });
    }

    // A triangle of that height at centre, falling to 0 halfBase nm to either side, with points
    // every step nm from .. to.
    static void triangle(platform::ChartSeries &series, double centre, double halfBase, double height, double from,
                         double to, double step)
    {
        std::vector<double> x, y;
        // The 1e-9 slack keeps the point at `to` despite rounding in from + i * step; 700 to 900
        // in 0.25 steps gives 801 points.
        for (int i = 0; from + i * step <= to + 1e-9; ++i) {
            x.push_back(from + i * step);
            // For example, centre 500, halfBase 20.2 and height 1000 give 1000 * (1 - 10.1 / 20.2)
            // = 500 at 489.9, exactly half the peak.
            y.push_back(height * std::max(0.0, 1 - std::abs(x.back() - centre) / halfBase));
        }
        series.setData(x, y);
    }
    // Channel 0's live curve (a point every 0.5 nm) as such a triangle.
    void liveTriangle(double centre, double halfBase, double height)
    {
        // The curve is written into the raw display data for every pixel, and RefillChannelSeries
        // then copies it into channel 0's series, which the overlays search.
        for (int p = 0; p < kPixels; ++p)
            core::global.DisplayData[0][p] = height * std::max(0.0, 1 - std::abs(wavelength(0, p) - centre) / halfBase);
        mainwindow::RefillChannelSeries(0);
    }
    // Appends a mark after the existing ones; curve is the one-based curve number stored in
    // FwhmMarkSeries.
    static void addMark(int curve, float nm)
    {
        core::Global &g = core::global;
        g.FwhmMarkWavelength[g.FwhmMarkCount] = nm;
        g.FwhmMarkSeries[g.FwhmMarkCount] = static_cast<uint8_t>(curve);
        ++g.FwhmMarkCount;
    }
    // The pixel column of a wavelength on the bottom axis; it follows an inverted axis as well.
    int px(double nm) const { return chart.bottomAxis().calcPosition(nm); }
    // Counts pixels whose summed per-channel difference from want is below 60, so antialiased
    // edges still count; e.g. (10, 150, 5) against kGreen differs by 37 and matches. Parts of area
    // outside the image are ignored.
    static int count(const QImage &image, const QRect &area, const QColor &want)
    {
        int n = 0;
        const QRect r = area.intersected(image.rect());
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x) {
                const QColor c = image.pixelColor(x, y);
                n += std::abs(c.red() - want.red()) + std::abs(c.green() - want.green()) + std::abs(c.blue() - want.blue()) < 60;
            }
        return n;
    }
    // The leftmost column in area with a pixel of that colour, or -1.
    static int leftmost(const QImage &image, const QRect &area, const QColor &want)
    {
        for (int x = area.left(); x <= area.right(); ++x)
            if (count(image, QRect(x, area.top(), 1, area.height()), want) > 0)
                return x;
        return -1;
    }
    // The plot's full height between the two columns, both included.
    QRect columns(int left, int right) const
    {
        const QRect plot = chart.plotArea();
        return QRect(QPoint(left, plot.top()), QPoint(right, plot.bottom()));
    }
    // Text of status-bar panel p for channel ch.
    static QString panel(int ch, int p) { return core::MainUi().panelText(core::StatusBarName(ch), p); }

    // When set, an extra overlay painted between the FWHM marks and the thin layer.
    std::function<void(QPainter &)> integral;
    int paints = 0;
};

TEST_F(Overlays, MarksSpanTheHalfMaximumEdgesAndShowTheirWidthInTheCurvesColour)
{
    // Channel 0 falls to half its peak 10.1 nm either side of 500, between two of its points;
    // channel 1 at 780 and 820.
    liveTriangle(500, 20.2, 1000);
    triangle(*mainwindow::ChannelSeries(1), 800, 40, 2000, 700, 900, 0.25);
    addMark(1, 500);
    addMark(2, 800);
    struct Case {
        int k;
        double left, right;
        float fwhm;
        QColor color;
    };
    // Mark k's width is written in its curve's colour: red for channel 0 and green for channel 1.
    const Case cases[] = {{1, 489.9, 510.1, 20.2f, Qt::red}, {2, 780, 820, 40, kGreen}};
    const QImage image = chart.toImage();
    const QRect plot = chart.plotArea();
    for (const Case &c : cases) {
        int left = -1, right = -1;
        float fwhm = -1;
        ASSERT_TRUE(mainwindow::DrawFwhmMark(c.k, left, right, fwhm));
        EXPECT_EQ(left, px(c.left)) << c.k;
        EXPECT_EQ(right, px(c.right));
        EXPECT_NEAR(fwhm, c.fwhm, 1e-4);
        // More yellow pixels than the plot is high between the edges, and none within 4 pixels
        // outside them.
        EXPECT_GT(count(image, columns(left, right - 1), kYellow), plot.height()) << "hatched over the plot's height";
        EXPECT_EQ(count(image, columns(left - 4, left - 1), kYellow), 0);
        EXPECT_EQ(count(image, columns(right + 1, right + 4), kYellow), 0);
        // The width above the plot, one line per mark, starting at the left edge.
        const QRect line(plot.left(), plot.top() + 24 * (c.k - 1), plot.width(), 24);
        const int start = leftmost(image, line, c.color);
        EXPECT_GE(start, left) << c.k;
        EXPECT_LE(start, left + 4);
        EXPECT_GT(count(image, line, c.color), 100);
    }
    // The peak sits at 500, so searching leaves the stored wavelength unchanged.
    EXPECT_EQ(core::global.FwhmMarkWavelength[0], 500.0f);

    // With the axis ending at 505 nm the curve does not fall to half its peak on the right: the
    // mark reaches the last visible point and shows no width.
    chart.bottomAxis().setMinMax(200, 505);
    int left = 0, right = 0;
    float fwhm = -1;
    ASSERT_TRUE(mainwindow::DrawFwhmMark(1, left, right, fwhm));
    EXPECT_EQ(left, px(489.9));
    EXPECT_EQ(right, px(505));
    EXPECT_EQ(fwhm, 0);
    const QImage cut = chart.toImage();
    EXPECT_GT(count(cut, columns(left, right - 1), kYellow), plot.height());
    EXPECT_EQ(count(cut, QRect(plot.left(), plot.top(), plot.width(), 24), Qt::red), 0) << "no width text";

    // Switched off, the marks stay but are not drawn.
    core::MainUi().setChecked("DisplayFWHMinGraphafterselection1", false);
    EXPECT_EQ(count(chart.toImage(), plot, kYellow), 0);
    EXPECT_EQ(core::global.FwhmMarkCount, 2);
}

TEST_F(Overlays, AMarkFollowsItsPeakByLessThanHalfANanometreAndOtherwiseMeasuresWhereItClimbs)
{
    // DisplaySeries(0) is curve 9.
    platform::ChartSeries &graph = *mainwindow::DisplaySeries(0);
    graph.setVisible(true);
    triangle(graph, 700, 10, 1000, 650, 750, 0.1);
    addMark(9, 700);
    struct Case {
        double peak;     // where the curve's peak moved to
        float stored;    // the mark's wavelength afterwards
    };
    // The cases run in order on the same mark. 700.3 is under 0.5 nm from 700, so the mark
    // follows. 700.9 is 0.6 nm from 700.3, so it stays at 700.3 but is still measured on the 700.9
    // peak. 700.5 is 0.2 nm away, so it follows again.
    const Case cases[] = {{700.3, 700.3f}, {700.9, 700.3f}, {700.5, 700.5f}};
    for (const Case &c : cases) {
        triangle(graph, c.peak, 10, 1000, 650, 750, 0.1);
        int left = 0, right = 0;
        float fwhm = 0;
        ASSERT_TRUE(mainwindow::DrawFwhmMark(1, left, right, fwhm));
        EXPECT_FLOAT_EQ(core::global.FwhmMarkWavelength[0], c.stored) << c.peak;
        // Measured on the peak reached by climbing from the stored wavelength.
        EXPECT_NEAR(fwhm, 10, 1e-3);
        EXPECT_NEAR(left, px(c.peak - 5), 1);
        EXPECT_NEAR(right, px(c.peak + 5), 1);
    }
}

TEST_F(Overlays, MarksWhoseCurveCannotBeSearchedAreKeptUnchangedAndNotDrawn)
{
    core::Global &g = core::global;
    liveTriangle(500, 20.2, 1000);
    addMark(1, 500);  // searched first: its peak must not carry over to the marks below
    // A hidden curve with a peak near its mark.
    platform::ChartSeries &hidden = *mainwindow::ChannelSeries(2);
    triangle(hidden, 500.4, 20, 1000, 400, 600, 0.5);
    hidden.setVisible(false);
    addMark(3, 500.2f);
    // A wavelength off the axis.
    addMark(1, 1300);
    // A shown saved graph without visible points, and one with a single visible point.
    mainwindow::DisplaySeries(1)->setVisible(true);
    // Neither of 1300 and 1400 is on the axis, so this graph has no visible point.
    mainwindow::DisplaySeries(1)->setData(std::vector<double>{1300, 1400}, std::vector<double>{5, 9});
    addMark(10, 500.2f);
    mainwindow::DisplaySeries(2)->setVisible(true);
    // Only 500.3 lies on the axis, so this graph has one visible point.
    mainwindow::DisplaySeries(2)->setData(std::vector<double>{100, 500.3, 1300}, std::vector<double>{0, 900, 0});
    addMark(11, 500.2f);

    int left = 0, right = 0;
    float fwhm = 0;
    ASSERT_TRUE(mainwindow::DrawFwhmMark(1, left, right, fwhm));
    const float stored[] = {500.2f, 1300, 500.2f, 500.2f};
    for (int k = 2; k <= 5; ++k) {
        // Outputs are preset to 7 to prove that an unsearchable mark overwrites them with 0.
        left = right = 7;
        fwhm = 7;
        EXPECT_FALSE(mainwindow::DrawFwhmMark(k, left, right, fwhm)) << k;
        EXPECT_EQ(left, 0);
        EXPECT_EQ(right, 0);
        EXPECT_EQ(fwhm, 0);
        EXPECT_EQ(g.FwhmMarkWavelength[k - 1], stored[k - 2]) << k;
    }
    EXPECT_EQ(g.FwhmMarkCount, 5);
    // Only the first mark is drawn.
    mainwindow::DrawFwhmMark(1, left, right, fwhm);
    const QImage image = chart.toImage();
    const QRect plot = chart.plotArea();
    EXPECT_GT(count(image, columns(left, right - 1), kYellow), 0);
    EXPECT_EQ(count(image, columns(plot.left(), left - 1), kYellow) + count(image, columns(right + 1, plot.right()), kYellow), 0);
}

TEST_F(Overlays, RangesAreHatchedOnScreenAndTwoDottedLinesWhilePrinted)
{
    // Ranges 0 to 5 each get their own pattern; 6 to 9 fall back to BDiagPattern.
    const Qt::BrushStyle hatches[] = {Qt::BDiagPattern,    Qt::FDiagPattern, Qt::CrossPattern, Qt::DiagCrossPattern,
                                      Qt::VerPattern,      Qt::HorPattern,   Qt::BDiagPattern, Qt::BDiagPattern,
                                      Qt::BDiagPattern,    Qt::BDiagPattern};
    for (int range = 0; range < 10; ++range)
        EXPECT_EQ(mainwindow::IntegralHatch(range), hatches[range]) << range;

    liveTriangle(500, 20.2, 1000);
    addMark(1, 500);
    int markLeft = 0, markRight = 0;
    float fwhm = 0;
    mainwindow::DrawFwhmMark(1, markLeft, markRight, fwhm);
    const int from = px(700), to = px(800);
    // Draws range 3 from 700 to 800 nm with value 1234.5 in blue.
    integral = [&](QPainter &painter) { mainwindow::DrawIntegralRange(painter, 3, from, to, 1234.5, Qt::blue); };
    const QRect plot = chart.plotArea();
    // Starts 100 pixels down, below the 24-pixel text lines; range 3's text sits at 72 to 96.
    const QRect upper(plot.left(), plot.top() + 100, plot.width(), plot.height() / 2 - 100);  // above the curves
    const auto dotted = [&](const QImage &image, int x, const QColor &color) {
        const int n = count(image, QRect(x, upper.top(), 1, upper.height()), color);
        // A dotted line fills between a fifth and half of the column. A solid line would exceed
        // half, and no line would stay below a fifth.
        return n > upper.height() / 5 && n < upper.height() / 2;
    };
    for (const bool printing : {false, true}) {
        core::global.Printing = printing;
        const QImage image = chart.toImage();
        // Interiors exclude the edge columns so that the dotted edges do not count as hatching.
        const QRect markInside(QPoint(markLeft + 1, upper.top()), QPoint(markRight - 2, upper.bottom()));
        const QRect rangeInside(QPoint(from + 1, upper.top()), QPoint(to - 2, upper.bottom()));
        EXPECT_EQ(count(image, markInside, kYellow) > 0, !printing);
        EXPECT_EQ(count(image, rangeInside, kGreen) > 0, !printing);
        for (const int x : {markLeft, markRight})
            EXPECT_EQ(dotted(image, x, Qt::red), printing) << x;
        for (const int x : {from, to})
            EXPECT_EQ(dotted(image, x, Qt::blue), printing) << x;
        // "I=1234.5" on range 3's line, in its curve's colour, in both.
        const int start = leftmost(image, QRect(plot.left(), plot.top() + 72, plot.width(), 24), Qt::blue);
        EXPECT_GE(start, from);
        EXPECT_LE(start, from + 4);
    }
}

TEST(ThinLayer, ThicknessFromTheLeadingPeaksAboveAHundredNanometresAndItsColour)
{
    struct Case {
        std::vector<float> peaks;
        double thickness;
    };
    // Thickness is (n - 1) * 5000 over the wavenumber drop from first to last leading peak, with
    // 1e7 / nm in 1/cm. For example, 500 and 600 nm give 20000 - 16666.7 = 3333.3, and 5000 /
    // 3333.3 = 1.5. An empty list, a single peak, a first entry of 100 nm or less, rising
    // wavenumbers or a drop under 1/cm give 0.
    const Case cases[] = {
        {{}, 0},
        {{500}, 0},
        {{90, 500, 600}, 0},                          // the list starts below 100 nm
        {{500, 600}, 5000 / (20000 - 1e7 / 600)},     // 1.5
        {{400, 500, 600, 90, 700}, 2 * 5000 / (25000 - 1e7 / 600)},  // 1.2: three leading peaks
        {{600, 500}, 0},                              // wavenumbers rising
        {{500, 500.02f}, 0},                          // falling by less than 1/cm
    };
    for (const Case &c : cases)
        EXPECT_NEAR(mainwindow::ThinLayerThickness(c.peaks), c.thickness, 1e-4) << c.peaks.size();

    struct Colour {
        double thickness;
        QColor color;
    };
    // Green within the limits, both ends included, and red outside.
    const Colour colours[] = {{0, Qt::red}, {94.99, Qt::red}, {95, kGreen}, {100, kGreen}, {105, kGreen}, {105.01, Qt::red}};
    for (const Colour &c : colours)
        EXPECT_EQ(mainwindow::ThinLayerColor(c.thickness, 95, 105), c.color) << c.thickness;
}

TEST_F(Overlays, ThinLayerLinesAndThicknessWhileItsItemIsChecked)
{
    core::Global &g = core::global;
    // The leading peaks 400, 500 and 600 give 1.2 microns. The 50 entry ends them, so 700 gets no
    // line.
    g.ChartPeakWavelengths = {400, 500, 600, 50, 700};
    g.ThinLayerLogCount = 7;
    const QRect plot = chart.plotArea();
    const QRect upper(plot.left(), plot.top() + 20, plot.width(), plot.height() / 2 - 20);
    const auto line = [&](const QImage &image, double nm, const QColor &color) {
        return count(image, QRect(px(nm), upper.top(), 1, upper.height()), color);
    };
    EXPECT_EQ(line(chart.toImage(), 500, Qt::red), 0) << "unchecked: nothing";
    // Unchecked, panel 5 keeps "FWHM".
    EXPECT_EQ(panel(0, 5), "FWHM");

    core::MainUi().setChecked("Thinlayermeasurement1", true);
    const struct {
        double min, max;
        QColor color;
    } limits[] = {{95, 105, Qt::red}, {1, 2, kGreen}};
    for (const auto &l : limits) {
        g.ThinLayerMinThickness = l.min;
        g.ThinLayerMaxThickness = l.max;
        const QImage image = chart.toImage();
        // The count in parentheses is ThinLayerLogCount.
        EXPECT_EQ(panel(0, 5), "(7) Thickness = 1.20 micron");
        for (const double nm : {400, 500, 600}) {
            const int n = line(image, nm, l.color);
            EXPECT_GT(n, upper.height() / 5) << nm;
            EXPECT_LT(n, upper.height() / 2) << nm << " dotted";
            // Its index just right of and below the line's top.
            EXPECT_GT(count(image, QRect(px(nm) + 2, plot.top() + 2, 8, 12), l.color), 3) << nm;
        }
        EXPECT_EQ(line(image, 700, l.color), 0) << "after an entry of 100 nm or less";
    }
}

// A curve on channel 0 with peaks at 420, 450 (ended by an equal neighbour), 480 and 520 and
// valleys at 400, 440 and 510; channel 1 inactive, so this curve is the only candidate.
class PeakCursor : public Overlays {
protected:
    void SetUp() override
    {
        Overlays::SetUp();
        core::global.ChannelActive[1] = 0;
        // Points every 10 nm from 400 to 520 nm: 400 is 1, 420 is 7, 440 is 2, 450 and 460 are
        // both 5, 480 is 9, 510 is 3 and 520 is 4.
        mainwindow::ChannelSeries(0)->setData(nm(400, 13), std::vector<double>{1, 3, 7, 4, 2, 5, 5, 8, 9, 6, 6, 3, 4});
    }
    // count wavelengths 10 nm apart from first.
    static std::vector<double> nm(double first, int count)
    {
        std::vector<double> x;
        for (int i = 0; i < count; ++i)
            x.push_back(first + 10 * i);
        return x;
    }
    // The wavelength edit box's text.
    static QString edit() { return core::MainUi().text("EditWav"); }
};

TEST_F(PeakCursor, CtrlAndShiftMoveTheCursorToTheNearestPeakOrValleyOnAPlainAndAnInvertedAxis)
{
    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier;
    struct Case {
        double press;  // nm
        Qt::KeyboardModifiers keys;
        const char *message;
        float at;
    };
    // With both Ctrl and Shift a valley is found, but the message calls it a peak. Amplitudes
    // carry four decimals.
    const Case cases[] = {
        {300, ctrl, "Peak at 420.00nm.\rAmplitude = 7.0000", 420},  // left of the first point
        {435, ctrl, "Peak at 420.00nm.\rAmplitude = 7.0000", 420},  // between points
        {445, ctrl, "Peak at 450.00nm.\rAmplitude = 5.0000", 450},  // the equal neighbour ends it
        {470, ctrl, "Peak at 480.00nm.\rAmplitude = 9.0000", 480},  // on a point
        {445, shift, "Valley at 440.00nm.\rAmplitude = 2.0000", 440},
        {700, shift, "Valley at 510.00nm.\rAmplitude = 3.0000", 510},  // right of the last point
        {700, ctrl, "Peak at 520.00nm.\rAmplitude = 4.0000", 520},
        {435, ctrl | shift, "Peak at 440.00nm.\rAmplitude = 2.0000", 440},  // a valley, told as a peak
    };
    // The second pass inverts the axis once; px follows the inversion, so the same wavelengths and
    // messages are expected.
    for (const bool inverted : {false, true}) {
        if (inverted)
            mainwindow::ToggleInvertedXAxis();
        for (const Case &c : cases) {
            // The cursor is switched off before each click so that CursorOn proves the click turns
            // it back on.
            core::MainUi().setChecked("cronoffbtn", false);
            dialogs.clear();
            dialogs.answer(c.message);
            mainwindow::PeakCursorClick(px(c.press), c.keys);
            ASSERT_EQ(dialogs.requests().size(), 1u) << c.message;
            EXPECT_EQ(dialogs.requests()[0].text, c.message) << (inverted ? "inverted" : "plain");
            EXPECT_EQ(dialogs.requests()[0].type, platform::MsgDlgType::Information);
            EXPECT_EQ(dialogs.requests()[0].buttons, unsigned(platform::mbOK));
            EXPECT_FLOAT_EQ(core::global.CursorWavelength, c.at);
            // The edit box shows the new wavelength with three decimals, e.g. "420.000".
            EXPECT_EQ(edit(), QString::number(c.at, 'f', 3));
            EXPECT_TRUE(mainwindow::CursorOn());
        }
    }
    // Cursor clicks must not change the visibility of the step buttons.
    EXPECT_FALSE(core::MainUi().visible("crleft")) << "the step buttons keep their visibility";
    // Ctrl and Shift never add FWHM marks.
    EXPECT_EQ(core::global.FwhmMarkCount, 0);
}

TEST_F(PeakCursor, TheCursorMovesAlwaysButIsDrawnOnlyWhileNoMeasurementRuns)
{
    settle();
    for (const bool measuring : {true, false}) {
        core::global.Measuring = measuring;
        core::global.CursorWavelength = 600;
        core::MainUi().setPanelText(core::StatusBarName(0), 2, QString());
        settle();
        paints = 0;
        dialogs.answer("Peak at 420.00nm.");
        mainwindow::PeakCursorClick(px(435), Qt::ControlModifier);
        settle();
        EXPECT_FLOAT_EQ(core::global.CursorWavelength, 420) << measuring;
        // While measuring, the cursor wavelength still moves, but nothing is painted and panel 2
        // stays empty.
        EXPECT_EQ(paints > 0, !measuring) << "drawn at once only while idle";
        EXPECT_EQ(panel(0, 2).isEmpty(), measuring) << "the status texts follow the drawn line";
    }
}

TEST_F(PeakCursor, AltMarksTheNearestPeakWhileTheFwhmOptionIsOnTwentyMarksAtMost)
{
    core::Global &g = core::global;
    core::MainUi().setChecked("DisplayFWHMinGraphafterselection1", false);
    g.CursorWavelength = 600;
    // Alt refuses with or without Ctrl while the option is off.
    for (const Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers(Qt::AltModifier), Qt::AltModifier | Qt::ControlModifier}) {
        dialogs.clear();
        dialogs.answer(kFwhmOff);
        mainwindow::PeakCursorClick(px(435), keys);
        EXPECT_EQ(dialogs.shown(), QStringList{kFwhmOff});
    }
    EXPECT_EQ(g.FwhmMarkCount, 0);
    EXPECT_FLOAT_EQ(g.CursorWavelength, 600) << "the refusal does nothing else";

    core::MainUi().setChecked("DisplayFWHMinGraphafterselection1", true);
    settle();
    dialogs.clear();
    // Alt at 465 climbs to the 480 peak on curve 1, channel 0, without a message. It schedules a
    // replot and leaves the cursor off.
    mainwindow::PeakCursorClick(px(465), Qt::AltModifier);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    ASSERT_EQ(g.FwhmMarkCount, 1);
    EXPECT_EQ(g.FwhmMarkWavelength[0], 480.0f);
    EXPECT_EQ(g.FwhmMarkSeries[0], 1);
    EXPECT_TRUE(chart.replotPending()) << "the chart is repainted, which draws the mark";
    EXPECT_FALSE(mainwindow::CursorOn());

    // Ctrl with Alt moves the cursor instead.
    dialogs.answer("Peak at 420.00nm.");
    mainwindow::PeakCursorClick(px(435), Qt::AltModifier | Qt::ControlModifier);
    EXPECT_FLOAT_EQ(g.CursorWavelength, 420);
    EXPECT_EQ(g.FwhmMarkCount, 1);

    // Nineteen more Alt clicks at 700 each add a mark at 520, the last point, for 20 in all.
    for (int k = 2; k <= 20; ++k)
        mainwindow::PeakCursorClick(px(700), Qt::AltModifier);
    EXPECT_EQ(g.FwhmMarkCount, 20);
    EXPECT_EQ(g.FwhmMarkWavelength[19], 520.0f);
    // The list holds at most 20 marks, so this click adds nothing and the last mark keeps its
    // wavelength.
    mainwindow::PeakCursorClick(px(435), Qt::AltModifier);
    EXPECT_EQ(g.FwhmMarkCount, 20) << "a twenty-first mark is not taken";
    EXPECT_EQ(g.FwhmMarkWavelength[19], 520.0f);
}

TEST_F(PeakCursor, OneCandidateIsTakenWithoutTheDialogAndWithoutOneNothingHappens)
{
    core::Global &g = core::global;
    // A shown saved graph with a single visible point is no candidate beside channel 0.
    g.SavedGraphShown[3] = 1;
    mainwindow::DisplaySeries(3)->setVisible(true);
    // Only 450 is on the axis, so this graph cannot be a candidate.
    mainwindow::DisplaySeries(3)->setData(std::vector<double>{100, 450, 1300}, std::vector<double>{1, 5, 1});
    EXPECT_EQ(mainwindow::PeakCursorCandidates(), std::vector<int>{1});
    dialogs.answer("Peak at 420.00nm.");
    mainwindow::PeakCursorClick(px(435), Qt::ControlModifier);
    // With one candidate it is used directly; the only request is the peak message.
    EXPECT_EQ(dialogs.requests().size(), 1u) << "no dialog, only the message";

    // Channel 0 with a single visible point, or inactive: nothing happens.
    for (const int active : {1, 0}) {
        g.ChannelActive[0] = static_cast<int16_t>(active);
        // Only 435 is on the axis, so channel 0 itself stops being a candidate.
        mainwindow::ChannelSeries(0)->setData(std::vector<double>{150, 435, 1250}, std::vector<double>{1, 5, 1});
        EXPECT_TRUE(mainwindow::PeakCursorCandidates().empty());
        dialogs.clear();
        g.CursorWavelength = 600;
        for (const Qt::KeyboardModifiers keys : {Qt::KeyboardModifiers(Qt::ControlModifier), Qt::KeyboardModifiers(Qt::AltModifier)})
            mainwindow::PeakCursorClick(px(435), keys);
        EXPECT_TRUE(dialogs.requests().empty());
        EXPECT_FLOAT_EQ(g.CursorWavelength, 600);
        EXPECT_EQ(g.FwhmMarkCount, 0);
    }
}

TEST_F(PeakCursor, SeveralCandidatesAreOfferedByTitleAndTheLastCurveOfTheChosenTitleIsTaken)
{
    core::Global &g = core::global;
    mainwindow::Tpeakform form;
    // The click code opens the selection form through this pointer.
    mainwindow::peakform = &form;
    // Channel 1: one peak at 460; saved graph 2 ("display03"): one valley at 450.
    g.ChannelActive[1] = 1;
    mainwindow::ChannelSeries(1)->setData(nm(400, 13), std::vector<double>{0, 1, 2, 3, 4, 5, 9, 5, 4, 3, 2, 1, 0});
    g.SavedGraphShown[2] = 1;
    mainwindow::DisplaySeries(2)->setVisible(true);
    mainwindow::DisplaySeries(2)->setData(nm(400, 13), std::vector<double>{5, 4, 3, 2, 1, 0, 1, 2, 3, 4, 5, 6, 7});
    // Candidates in order are channel 0, channel 1 and saved graph 2 (curve 11), offered under
    // their titles.
    ASSERT_EQ(mainwindow::PeakCursorCandidates(), (std::vector<int>{1, 2, 11}));

    const Qt::KeyboardModifiers ctrl = Qt::ControlModifier, shift = Qt::ShiftModifier, alt = Qt::AltModifier;
    const QStringList peak{"Select the Graph for which the cursor", "needs to be moved to the next peak,", "then click OK"};
    const QStringList valley{"Select the Graph for which the cursor", "needs to be moved to the next valley,", "then click OK"};
    const QStringList fwhm{"Select the Graph for which the Full", "Width Half Max needs to be calculated,", "then click OK"};
    struct Case {
        Qt::KeyboardModifiers keys;
        QStringList labels;
        int selectedBefore, select, result;
        const char *message;  // none: a mark
    };
    // Each case's selectedBefore is the previous case's select, because the form keeps its choice.
    // Cancelling still moves the cursor, on the last candidate, display03. Ctrl with Alt moves the
    // cursor rather than marking. A zero amplitude is printed as "0".
    const Case cases[] = {
        {ctrl, peak, 0, 1, platform::mrOk, "Peak at 460.00nm.\rAmplitude = 9.0000"},
        {shift, valley, 1, 0, platform::mrCancel, "Valley at 450.00nm.\rAmplitude = 0"},  // the last candidate
        {ctrl | shift, valley, 0, 0, platform::mrOk, "Peak at 440.00nm.\rAmplitude = 2.0000"},
        {ctrl | alt, fwhm, 0, 1, platform::mrOk, "Peak at 460.00nm.\rAmplitude = 9.0000"},
        {shift | alt, fwhm, 1, 1, platform::mrOk, "Valley at 400.00nm.\rAmplitude = 0"},
        {alt, fwhm, 1, 2, platform::mrOk, nullptr},
    };
    for (const Case &c : cases) {
        dialogs.clear();
        dialogs.then(c.labels[1], [&](const platform::DialogRequest &request) {
            ASSERT_EQ(request.form, &form);
            EXPECT_EQ(form.windowTitle(), "Select Graph");
            EXPECT_EQ((QStringList{form.Label1->text(), form.Label2->text(), form.Label3->text()}), c.labels);
            ASSERT_EQ(form.RadioGroup1->count(), 3);
            EXPECT_EQ((QStringList{form.RadioGroup1->item(0), form.RadioGroup1->item(1), form.RadioGroup1->item(2)}),
                      (QStringList{"Master", "Slave1", "display03"}));
            EXPECT_EQ(form.RadioGroup1->itemIndex(), c.selectedBefore) << "kept from the last use";
            // For three items the radio group is 24 * 3 + 9 = 81 high, the OK button sits 83 below
            // its top and the form is 147 taller.
            EXPECT_EQ(form.RadioGroup1->height(), 24 * 3 + 9);
            EXPECT_EQ(form.okbtn->y(), 24 * 3 + 9 + 83);
            EXPECT_EQ(form.height(), 24 * 3 + 9 + 147);
            form.RadioGroup1->setItemIndex(c.select);
        }, c.result);
        if (c.message)
            dialogs.answer(c.message);
        mainwindow::PeakCursorClick(px(435), c.keys);
        EXPECT_EQ(dialogs.unanswered(), 0u) << c.labels[1].toStdString();
        // After each use the form again holds the 20 items "1" to "20".
        ASSERT_EQ(form.RadioGroup1->count(), 20);
        EXPECT_EQ(form.RadioGroup1->item(3), "4");
        EXPECT_EQ(form.RadioGroup1->item(19), "20");
    }
    // Alt on "display03": the peak climbed to from 435 nm is its first point.
    ASSERT_EQ(g.FwhmMarkCount, 1);
    EXPECT_EQ(g.FwhmMarkSeries[0], 11);
    EXPECT_EQ(g.FwhmMarkWavelength[0], 400.0f);

    // Two curves titled "Master": the choice takes the later one. Curves that are not offered
    // are never taken, though they bear the title: an inactive channel's, and a saved graph's
    // no longer shown that keeps its points (its mark would never be drawn).
    mainwindow::DisplaySeries(5)->setData(nm(400, 13), std::vector<double>{0, 1, 9, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    mainwindow::DisplaySeries(5)->setVisible(false);
    // Titles accumulate: curve 2 is renamed first, so choosing item 0 "Master" takes channel 1's
    // peak at 460. The inactive channel 2 (curve 3) and the hidden saved graph 5 (curve 14) are
    // never offered, so the result stays at 460.
    for (int titled : {2, 3, 14}) {
        SCOPED_TRACE(titled);
        mainwindow::CurveSeries(titled)->setTitle("Master");
        dialogs.clear();
        g.CursorWavelength = 600;
        dialogs.then("next peak", [&](const platform::DialogRequest &) { form.RadioGroup1->setItemIndex(0); });
        dialogs.answer("Peak at 460.00nm.\rAmplitude = 9.0000");
        mainwindow::PeakCursorClick(px(435), ctrl);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_FLOAT_EQ(g.CursorWavelength, 460);
    }
    dialogs.clear();
    // Alt on item 0 marks curve 2, the later "Master".
    dialogs.then("calculated", [&](const platform::DialogRequest &) { form.RadioGroup1->setItemIndex(0); });
    mainwindow::PeakCursorClick(px(435), alt);
    ASSERT_EQ(g.FwhmMarkCount, 2);
    EXPECT_EQ(g.FwhmMarkSeries[1], 2);
}

TEST(PeakForm, HeightsFollowTheNumberOfItemsAndTheFormStartsWithTwentyItems)
{
    struct Case {
        int items, radioGroup, ok, form;
    };
    // The radio group is 24 per item plus 9, OK is 83 below its top and the form is 147 taller.
    // One item gives 33, 116 and 180.
    const Case cases[] = {{1, 33, 116, 180}, {2, 57, 140, 204}, {20, 489, 572, 636}};
    for (const Case &c : cases) {
        const mainwindow::PeakFormLayout layout = mainwindow::PeakFormLayoutFor(c.items);
        EXPECT_EQ(layout.radioGroupHeight, c.radioGroup);
        EXPECT_EQ(layout.okTop, c.ok);
        EXPECT_EQ(layout.formHeight, c.form);
    }
    mainwindow::Tpeakform form;
    ASSERT_EQ(form.RadioGroup1->count(), 20);
    EXPECT_EQ(form.RadioGroup1->item(0), "1");
    EXPECT_EQ(form.RadioGroup1->item(19), "20");
    EXPECT_EQ(form.RadioGroup1->itemIndex(), 0);
    EXPECT_EQ(form.okbtn->text(), "OK");
    // A new form is sized for its 20 items: 636.
    EXPECT_EQ(form.height(), 636);
}

} // namespace peakcursor_test
