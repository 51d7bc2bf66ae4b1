/*
 * Checks the lamp-line overlays on the main chart. LampLineCurve turns a line list into a curve of
 * triangles, LampLineScale picks the intensity that maps to the curve's full height, and
 * ToggleLampOverlay reads a .lit file, asks for widths it does not know and shows or hides the
 * overlay's series. The fixture writes line files into its working folder, scripts the width
 * dialogs through answerWidths and toggles with its own entries, whose service stays unset until a
 * test points it at a KnownBench. The last test drives the same path through the main window's
 * handlers.
 */
#include "chart_fixture.h"
#include "mainwindow/applicationentries.h"
#include "mainwindow/chart/lampoverlays.h"
#include "mainwindow/window/TForm1.h"
#include "state/kit/formatsettings.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"

namespace lampoverlays_test {

using core::global;
using core::MainUi;
using mainwindow::LampOverlay;
using testsupport::MainChartFixture;

using Points = std::vector<std::pair<double, double>>;

// Caption every width dialog carries; the two prompts below are matched by their exact text to
// script the answers.
const QString kCaption = "FWHM resolutie niet bekend";
const QString kSlitPrompt = "Vul FWHM waarde in indien fiber >= slit (50um bij NO slit) ";
const QString kFibrePrompt = "Vul FWHM waarde voor 8 um fiber of 10 um slit ";

// Only the first lines.size() entries are filled, so every caller passes that count alongside the
// list.
core::LampLineList lineList(const Points &lines)
{
    core::LampLineList list;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        list.Wavelength[i] = lines[i].first;
        list.Intensity[i] = lines[i].second;
    }
    return list;
}

// Copies a series' points into pairs so that whole curves can be compared with one EXPECT_EQ.
Points pointsOf(const platform::ChartSeries &series)
{
    Points points;
    for (int i = 0; i < series.count(); ++i)
        points.emplace_back(series.x(i), series.y(i));
    return points;
}

// A bench whose expected widths are known.
struct KnownBench : mainwindow::ServiceEntry {
    // Handed out as the fibre's width by GetExpectedFWHM; with a bench set, the overlay takes both
    // widths from it without asking.
    double fibre = 0;
    double slit = 0;
    void SetCalibrationCaption(const QString &) override {}
    void ShowCalibration() override {}
    void RunPeakSearch() override {}
    int RunDetectorTest() override { return 0; }
    void ShowStraylightTest() override {}
    void ShowTvdInfo() override {}
    // Returns 0 with the preset widths; the Cal overlay then draws with them and shows no dialog,
    // as the argon test's second half checks.
    int16_t GetExpectedFWHM(double &fiberFWHM, double &slitFWHM) override
    {
        fiberFWHM = fibre;
        slitFWHM = slit;
        return 0;
    }
};

// MainChartFixture supplies the chart, the scripted dialogs and the working folder; entries is
// passed to every toggle.
class LampOverlays : public MainChartFixture {
protected:
    void TearDown() override
    {
        // The decimal separator is program-wide, so it is set back to '.' to keep any separator a
        // test leaves behind from reaching the next test's parsing and formatting.
        kit::formatSettings().DecimalSeparator = '.';
        MainChartFixture::TearDown();
    }
    void writeLines(const QString &name, const QStringList &lines) { kit::WriteTextLines(dir.file(name), lines); }
    // The two width boxes answered with these texts (fibre: none for the argon overlay).
    void answerWidths(const QString &slit, const QString &fibre = {})
    {
        dialogs.answer(kSlitPrompt, platform::mrOk, slit);
        // The argon overlay asks only for the slit's width, so an empty fibre text scripts no
        // second answer.
        if (!fibre.isEmpty())
            dialogs.answer(kFibrePrompt, platform::mrOk, fibre);
    }
    // A test can put a bench into entries.service before calling this, and the toggle then sees
    // it.
    void toggle(LampOverlay overlay) { mainwindow::ToggleLampOverlay(overlay, entries); }
    platform::ChartSeries &series(int index) { return chart.series(index); }

    mainwindow::ApplicationEntries entries;
};

TEST_F(LampOverlays, CurvesAreTrianglesOfTheWidthAddingUpAtTheBreakPoints)
{
    struct Case {
        const char *what;
        Points lines;
        double width;
        double scale;
        Points expected;
    };
    const std::vector<Case> cases = {
        {"one line, the slit's width", {{500, 2000}}, 2, 2000,
         {{150, 0}, {498, 0}, {500, 15000}, {502, 0}, {502, 0}, {3000, 0}}},
        {"one line, the fibre's width", {{500, 2000}}, 0.8, 2000,
         {{150, 0}, {499.2, 0}, {500, 15000}, {500.8, 0}, {500.8, 0}, {3000, 0}}},
        // 500 nm and 501 nm, 2 nm wide: at 500 the first line's top and half the second's.
        {"two lines closer than the width", {{500, 1000}, {501, 1000}}, 2, 1000,
         {{150, 0}, {498, 0}, {499, 7500}, {500, 22500}, {501, 22500}, {502, 7500}, {503, 0}, {503, 0}, {3000, 0}}},
        {"no lines", {}, 2, 10000, {}},
    };
    for (const Case &c : cases) {
        std::vector<double> x;
        // Pre-filled so that the no-lines case, which expects both vectors empty, shows the
        // outputs are replaced rather than appended to.
        std::vector<double> y = {1, 2};
        mainwindow::LampLineCurve(lineList(c.lines), static_cast<int>(c.lines.size()), c.width, c.scale, 15000, x, y);
        ASSERT_EQ(x.size(), c.expected.size()) << c.what;
        ASSERT_EQ(y.size(), c.expected.size()) << c.what;
        for (std::size_t i = 0; i < x.size(); ++i) {
            EXPECT_NEAR(x[i], c.expected[i].first, 1e-9) << c.what << " point " << i;
            EXPECT_NEAR(y[i], c.expected[i].second, 1e-6) << c.what << " point " << i;
        }
    }
}

TEST_F(LampOverlays, TheScaleIsTheStrongestLineReachingIntoTheVisibleRange)
{
    struct Case {
        const char *what;
        Points lines;
        double expected;
    };
    // Bottom axis 200 .. 1200 nm, width 2 nm.
    const std::vector<Case> cases = {
        {"the line beyond the axis does not count", {{500, 2000}, {1300, 9000}}, 2000},
        {"a line whose triangle reaches into the range counts", {{500, 2000}, {1201.5, 5000}}, 5000},
        {"a triangle ending at the axis' end does not", {{500, 2000}, {1202, 5000}, {198, 6000}}, 2000},
        {"no line in view", {{100, 2000}, {1500, 3000}}, 10000},
        {"the strongest line in view below 1", {{500, 0.5}}, 10000},
    };
    // A line counts when its triangle, wavelength ± 2, reaches strictly inside 200..1200. For
    // 1201.5 that edge is 1199.5, so it counts. For 1202 it is 1200 and for 198 it is 200, so
    // neither counts. With no line in view, or a strongest one of 0.5, the scale falls back to
    // 10000.
    for (const Case &c : cases)
        EXPECT_DOUBLE_EQ(mainwindow::LampLineScale(lineList(c.lines), static_cast<int>(c.lines.size()), 2, 200, 1200),
                         c.expected)
            << c.what;
}

TEST_F(LampOverlays, UnknownWidthsAreAskedAndTheOverlayTogglesWithANewScale)
{
    // The 900 nm line at 4000 becomes the scale, so both lines lie in view of the fixture's axis.
    writeLines("allpeaks.lit", {"500 2000", "900 4000"});
    // The fibre's answer uses a comma; the fibre curve's foot at 499.2 shows it is read as 0.8.
    answerWidths("2", "0,8");
    toggle(LampOverlay::Cal);

    // Both dialogs carry the same caption. Their request values, 2.4 for the slit and 0.8 for the
    // fibre, are what the dialogs start with, not the typed answers.
    ASSERT_EQ(dialogs.requests().size(), 2u);
    for (const auto &r : dialogs.requests())
        EXPECT_EQ(r.caption, kCaption);
    EXPECT_EQ(dialogs.requests()[0].value, "2.4");
    EXPECT_EQ(dialogs.requests()[1].value, "0.8");
    EXPECT_TRUE(MainUi().checked(ui::Cal1));
    EXPECT_TRUE(series(27).visible());
    EXPECT_TRUE(series(28).visible());
    EXPECT_EQ(series(27).title(), "Cal - Lamp");
    EXPECT_EQ(series(27).color(), QColor(Qt::blue));
    EXPECT_EQ(series(28).penStyle(), platform::PenStyle::Dot);
    // The strongest line in view (900 nm, 4000) reaches 15000; the other one half of it.
    const Points slit = pointsOf(series(27));
    // The nine points are 150, then 498/500/502 and 898/900/902, the repeated 902 and 3000. Index
    // 2 is 500 nm at 2000/4000 × 15000 = 7500.
    ASSERT_EQ(slit.size(), 9u);
    EXPECT_EQ(slit[2], std::make_pair(500.0, 7500.0));
    EXPECT_EQ(slit[5], std::make_pair(900.0, 15000.0));
    const Points fibre = pointsOf(series(28));
    ASSERT_EQ(fibre.size(), 9u);
    EXPECT_NEAR(fibre[1].first, 499.2, 1e-9);
    EXPECT_DOUBLE_EQ(fibre[5].second, 15000.0);

    // Off: the curves go and keep their points.
    dialogs.clear();
    toggle(LampOverlay::Cal);
    EXPECT_FALSE(MainUi().checked(ui::Cal1));
    EXPECT_FALSE(series(27).visible());
    EXPECT_FALSE(series(28).visible());
    EXPECT_EQ(pointsOf(series(27)), slit);
    EXPECT_TRUE(dialogs.shown().isEmpty());

    // On again with 900 nm out of view: the file is read anew and 500 nm is the strongest.
    chart.bottomAxis().setMinMax(200, 800);
    answerWidths("2", "0.8");
    toggle(LampOverlay::Cal);
    EXPECT_TRUE(series(27).visible());
    EXPECT_EQ(pointsOf(series(27))[2], std::make_pair(500.0, 15000.0));
    EXPECT_EQ(pointsOf(series(27))[5], std::make_pair(900.0, 30000.0));
}

TEST_F(LampOverlays, ArgonHasOneCurveOfItsOwnHeightAndAKnownBenchAsksNothing)
{
    // 800 nm lies outside 200 .. 700 nm: the scale falls back to 10000.
    chart.bottomAxis().setMinMax(200, 700);
    // Argon reads its own file; allpeaks.lit carries the same line for the Cal overlay toggled
    // later in this test.
    writeLines("Argon nir.lit", {"800 1000"});
    writeLines("allpeaks.lit", {"800 1000"});
    answerWidths("6,0");
    toggle(LampOverlay::ArgonNir);
    ASSERT_EQ(dialogs.requests().size(), 1u);
    // The slit dialog starts at 6.0, and the typed "6,0" gives feet at 794 and 806. The top equals
    // the intensity, 1000, rather than a height scaled to 15000.
    EXPECT_EQ(dialogs.requests()[0].value, "6.0");
    EXPECT_TRUE(MainUi().checked(ui::ArgonNIR1));
    EXPECT_EQ(series(35).title(), "Ar - NIR Lamp");
    EXPECT_EQ(series(35).color(), QColor(128, 64, 0));
    EXPECT_EQ(pointsOf(series(35)),
              (Points{{150, 0}, {794, 0}, {800, 1000}, {806, 0}, {806, 0}, {3000, 0}}));

    // Widths the bench knows are taken as they are.
    KnownBench bench;
    bench.fibre = 0.5;
    bench.slit = 1.5;
    // With 800 nm still off the axis the Cal overlay scales by 10000, so its top is 1000/10000 ×
    // 15000 = 1500. Series 27 gets the slit's 1.5, with feet at 798.5 and 801.5, and series 28
    // gets the fibre's 0.5.
    entries.service = &bench;
    dialogs.clear();
    toggle(LampOverlay::Cal);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(pointsOf(series(27)), (Points{{150, 0}, {798.5, 0}, {800, 1500}, {801.5, 0}, {801.5, 0}, {3000, 0}}));
    EXPECT_EQ(pointsOf(series(28)), (Points{{150, 0}, {799.5, 0}, {800, 1500}, {800.5, 0}, {800.5, 0}, {3000, 0}}));
}

TEST_F(LampOverlays, AMissingFileLeavesTheCurvesEmpty)
{
    series(29).add(500, 1);  // points of an earlier overlay
    answerWidths("2.4", "0.8");
    // No Neon file exists in the working folder. The overlay still turns on, but both its series
    // are emptied, dropping the earlier point.
    toggle(LampOverlay::Neon);
    EXPECT_TRUE(MainUi().checked(ui::Neon1));
    EXPECT_TRUE(series(29).visible());
    EXPECT_EQ(series(29).count(), 0);
    EXPECT_EQ(series(30).count(), 0);
}

TEST_F(LampOverlays, AWidthOfZeroOrLessOrTooWideForItsCurveIsRefusedLikeUnreadableText)
{
    writeLines("Zinc.lit", {"500 2000"});
    struct Case {
        QString typed;
        QString message;
    };
    const QString range = " is not a valid value (above 0 and at most 8.507E+37).";
    for (const Case &c : {Case{"0", "0" + range}, Case{"-1.5", "-1.5" + range}, Case{"wide", "wide" + range},
                          // break points beyond single precision: a curve of NaN
                          Case{"1.5e308", "1.5e308" + range}, Case{"1e38", "1e38" + range}}) {
        // Unchecked each round so that the toggle switches the overlay on and asks for the widths
        // again.
        MainUi().setChecked(ui::Zinc1, false);
        dialogs.clear();
        answerWidths(c.typed, "0.8");
        toggle(LampOverlay::Zinc);
        EXPECT_TRUE(dialogs.shown().contains(c.message)) << c.typed.toStdString();
        // The slit's width stays the unknown bench's 1000 nm; the fibre's is taken.
        const Points slit = pointsOf(series(31));
        ASSERT_EQ(slit.size(), 6u) << c.typed.toStdString();
        // The first point, −500 = 500 − 1000, lies left of the usual 150 start. The top stays
        // 15000, because the single visible line is its own scale.
        EXPECT_EQ(slit.front(), std::make_pair(-500.0, 0.0));
        EXPECT_EQ(slit[2], std::make_pair(500.0, 15000.0));
        EXPECT_EQ(pointsOf(series(32))[1], std::make_pair(499.2, 0.0));
        for (double y : series(31).yValues())
            EXPECT_TRUE(std::isfinite(y));
    }
}

// The main window's autoscale runs each active overlay's command twice.
TEST(LampOverlaysInTheWindow, AutoscaleRedrawsTheActiveOverlays)
{
    // The form lives in an inner block so that it is destroyed before the final reset, while dir,
    // clock and dialogs still exist.
    testsupport::ResetProgramState();
    testsupport::TempWorkDir dir;
    platform::DrivenClock clock;
    testsupport::ScriptedDialogs dialogs;
    kit::WriteTextLines(dir.file("allpeaks.lit"), {"500 2000", "900 4000"});
    {
        mainwindow::TForm1 form;
        platform::Chart &chart = *form.Chart1;
        chart.bottomAxis().setMinMax(200, 1200);
        dialogs.answer(kSlitPrompt, platform::mrOk, "2").answer(kFibrePrompt, platform::mrOk, "0.8");
        // The Cal item's handler behaves like the toggle: at 200..1200 the 900 nm line sets the
        // scale, so 500 nm sits at 7500.
        form.runHandler("Cal1Click");
        EXPECT_DOUBLE_EQ(chart.series(27).maxY(), 15000);
        EXPECT_DOUBLE_EQ(chart.series(27).y(2), 7500);

        // Autoscale with 900 nm out of view: asked again, rescaled to 500 nm; Neon stays off.
        chart.bottomAxis().setMinMax(200, 800);
        dialogs.clear();
        dialogs.answer(kSlitPrompt, platform::mrOk, "2").answer(kFibrePrompt, platform::mrOk, "0.8");
        // Autoscale asks for both widths once more and redraws with 500 nm as the scale. The Cal
        // overlay stays on, and Neon, never switched on, stays hidden.
        form.runHandler("AutoscaleYaxis1Click");
        EXPECT_EQ(dialogs.shown(), (QStringList{kSlitPrompt, kFibrePrompt}));
        EXPECT_TRUE(MainUi().checked(ui::Cal1));
        EXPECT_TRUE(chart.series(27).visible());
        EXPECT_DOUBLE_EQ(chart.series(27).y(2), 15000);
        EXPECT_FALSE(chart.series(29).visible());
        EXPECT_FALSE(MainUi().checked(ui::Neon1));
    }
    testsupport::ResetProgramState();
}

} // namespace lampoverlays_test
