/*
 * Tests for SeriesView over a store-to-RAM block: the view and its ranges, zooming from the charts
 * and from typed texts, refused texts, the scroll bars, the thinning of trace, surface and
 * overlays, wavelength-to-pixel conversion, and empty or degenerate blocks. fill() lays out the
 * block, tells the source about the recorded instrument, and then calls setPixelRange,
 * expectSeries and seriesArrived before clearing the change flags, which is the order a run goes
 * through. Its pixels map to 400 + p / 2 nm and its counts to 10 s + p. The last test feeds the
 * view a small custom SeriesSource to show that the second axis, its texts and the values all come
 * from the source.
 */
#include "device_fixture.h"
#include "modes/seriesview.h"
#include "modes/storetoram.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"

#include <QAbstractSlider>
#include <functional>
#include <gtest/gtest.h>

namespace seriesview_test {

using core::global;
using modes::ScrollCode;
using modes::SeriesView;
using modes::ViewRange;
using platform::SurfacePoint;

// The run's pixels 100..1099 of a 3648-pixel detector at 400 nm + 0.5 nm per pixel; scans 10 ms
// apart whose time stamps wrap the 32-bit counter during the block.
constexpr int S = 100, P = 1099, C = 500;
// 256 ticks below the top of the 32-bit counter: with 1000 ticks between scans, the counter wraps
// between scan 0 and scan 1.
constexpr uint32_t kFirstStamp = 0xFFFFFF00u;

double wavelength(int p) { return 400 + 0.5 * p; }
// Counts rise with scan and pixel, so any chart point shows which scan and pixel it came from;
// scan 3 at pixel 200 is 230.
double value(int s, int p) { return 10.0 * s + p; }

class StoreToRamView : public ::testing::Test {
protected:
    // 500 scans 1000 ticks apart, which the charts show as 10 ms.
    void SetUp() override { fill(C, 1000); }
    void TearDown() override { testsupport::ResetProgramState(); }

    // A block of count scans, interval ticks apart, arrived and shown.
    void fill(int count, uint32_t interval)
    {
        // Each call starts from a cleared program state, so a case never sees the last one's zoom
        // or buffers.
        testsupport::ResetProgramState();
        global.NrOfChannels = 1;
        core::AllocateSpectrumArrays();
        global.DeviceConfigs[0].NrPixels = 3648;
        for (int p = 0; p < 3648; ++p)
            global.WavelengthData[0][p] = wavelength(p);
        // One row per scan of P - S + 1 = 1000 pixels, stored from index 0 for pixel S.
        ASSERT_TRUE(modes::AllocateStoreToRamBuffers(count, P - S + 1));
        for (int s = 0; s < count; ++s) {
            for (int p = S; p <= P; ++p)
                global.StoreToRamScans[s][p - S] = value(s, p);
            global.StoreToRamTimestamps[s] = kFirstStamp + interval * static_cast<uint32_t>(s);
        }
        global.StoreToRamCount = count;
        global.StoreToRamStartTime = kFirstStamp;
        global.MeasConfigs[0].StartPixel = S;
        global.MeasConfigs[0].StopPixel = P;
        // The source is pointed at the recorded instrument before the view takes its pixel range
        // and the block.
        source.setRun(modes::RecordedInstrumentOf(0));
        view.setPixelRange(S, P);
        view.expectSeries();
        view.seriesArrived();
        // Clears the change flags so a test sees only what its own calls change.
        view.takeChanges();
    }
    void expectView(int p0, int p1, int s0, int s1, double min, double max) const
    {
        EXPECT_EQ(view.viewStartPixel(), p0);
        EXPECT_EQ(view.viewStopPixel(), p1);
        EXPECT_EQ(view.viewFirstScan(), s0);
        EXPECT_EQ(view.viewLastScan(), s1);
        EXPECT_EQ(view.viewMinCount(), min);
        EXPECT_EQ(view.viewMaxCount(), max);
    }
    static void expectBar(const SeriesView::ScrollBar &bar, int min, int max, int position)
    {
        EXPECT_TRUE(bar.visible);
        EXPECT_EQ(bar.min, min);
        EXPECT_EQ(bar.max, max);
        EXPECT_EQ(bar.position, position);
    }
    // Fields in the order of RangeTexts: wavelength, time and count ends, low before up; the
    // counts default to empty.
    static SeriesView::RangeTexts typed(const char *lowWav, const char *upWav, const char *lowTime,
                                        const char *upTime, const char *lowCount = "", const char *upCount = "")
    {
        return {lowWav, upWav, lowTime, upTime, lowCount, upCount};
    }

    modes::StoreToRamSource source;
    // Declared after source, so source is built first.
    SeriesView view{source};
};

TEST_F(StoreToRamView, ABlockIsShownWholeInTheThreeCharts)
{
    // Counts start at the default 0..17000, not at the data's own range.
    expectView(S, P, 0, C - 1, 0, 17000);
    expectBar(view.scanBar(), 0, C - 1, 0);
    expectBar(view.pixelBar(), S, P, S);

    const SeriesView::Chart2D &spectrum = view.spectrum();
    ASSERT_EQ(spectrum.curve.x.size(), 1000u);
    // Pixel 100 at 450 nm with count 100, up to pixel 1099 at 949.5 nm.
    EXPECT_EQ(spectrum.curve.x.front(), 450);
    EXPECT_EQ(spectrum.curve.y.front(), 100);
    EXPECT_EQ(spectrum.curve.x.back(), 949.5);
    EXPECT_EQ(spectrum.curve.y.back(), 1099);
    EXPECT_EQ(spectrum.bottom, (ViewRange{450, 949.5}));
    EXPECT_EQ(spectrum.left, (ViewRange{0, 17000}));
    // The scan is shown numbered from 1 and right-justified to three characters.
    EXPECT_EQ(view.measNumText(), "  1");
    EXPECT_EQ(view.scanCoordinateText(), "   0.00");

    // Time stamps 10 ms apart across the counter's wrap.
    const SeriesView::Chart2D &trace = view.trace();
    ASSERT_EQ(trace.curve.x.size(), 500u);
    // Scan 1 lies 10 ms after scan 0 even though its stamp wrapped past zero.
    EXPECT_EQ(trace.curve.x[1], 10);
    EXPECT_EQ(trace.curve.x.back(), 4990);
    EXPECT_EQ(trace.curve.y.back(), value(499, S));
    EXPECT_EQ(trace.bottomTitle, "Time [ms] (1/1)");
    EXPECT_EQ(trace.bottom, (ViewRange{0, 4990}));
    EXPECT_EQ(trace.left, (ViewRange{0, 17000}));
    // Pixel 100 shown numbered from 1, at 450 nm.
    EXPECT_EQ(view.pixelText(), "101");
    EXPECT_EQ(view.wavelengthText(), "450.0");

    // Steps ceil(999 / 102) = 10 pixels and ceil(499 / 102) = 5 scans: 100 x 100 points.
    const SeriesView::SurfaceView &surface = view.surface();
    EXPECT_EQ(surface.bottomTitle, "Wavelength [nm] (1/10)");
    EXPECT_EQ(surface.depthTitle, "Time [ms] (1/5)");
    ASSERT_EQ(surface.points.size(), 10000u);
    // Points run along the pixels first: 100 pixels at scan 0, then the next row at scan 5, which
    // is 50 ms.
    EXPECT_EQ(surface.points.front(), (SurfacePoint{450, 100, 0}));
    EXPECT_EQ(surface.points[1], (SurfacePoint{455, 110, 0}));
    EXPECT_EQ(surface.points[100], (SurfacePoint{450, 150, 50}));
    // The last point is pixel 1090 of scan 495, not pixel 1099 of scan 499, because of the steps.
    EXPECT_EQ(surface.points.back(), (SurfacePoint{wavelength(1090), value(495, 1090), 4950}));
    EXPECT_EQ(surface.bottom, (ViewRange{450, 949.5}));
    EXPECT_EQ(surface.depth, (ViewRange{0, 4990}));
    // The highest point of the thinned surface is scan 495 at pixel 1090: 4950 + 1090 = 6040.
    EXPECT_EQ(surface.left, (ViewRange{100, 1.2 * 6040})) << "Autoscale Y Axis: lowest to 1.2 x highest";
    const SeriesView::RangeTexts &texts = view.rangeTexts();
    EXPECT_EQ(QStringList({texts.lowWav, texts.upWav, texts.lowTime, texts.upTime, texts.lowCount, texts.upCount}),
              QStringList({"  450.0", "  949.5", "   0.00", "4990.00", "      0", "  17000"}));
}

TEST_F(StoreToRamView, ViewOperationsSetTheRangesTheBarsAndTheCharts)
{
    struct Case {
        const char *what;
        std::function<void(SeriesView &)> act;
        int p0, p1, s0, s1;
        double min, max;
        int scanMin, scanMax, scanPosition, pixelMin, pixelMax, pixelPosition;
    };
    const ViewRange fullTrace{0, 4990};
    const Case cases[] = {
        {"the spectrum zoomed to 500..600 nm", [](SeriesView &v) { v.spectrumZoomed({500, 600}, {0, 5000}); },
         200, 400, 0, 499, 0, 5000, 0, 499, 0, 200, 400, 200},
        {"the trace zoomed to 1000..2000 ms", [](SeriesView &v) { v.traceZoomed({1000, 2000}, {0, 8000}); },
         100, 1099, 100, 200, 0, 8000, 100, 200, 100, 100, 1099, 100},
        {"the spectrum's zoom undone: scans from the trace's axis",
         [](SeriesView &v) {
             v.traceZoomed({1000, 2000}, {0, 8000});
             v.spectrumUndoZoom();
         },
         100, 1099, 100, 200, 0, 17000, 100, 200, 100, 100, 1099, 100},
        {"the trace's zoom undone: pixels from the spectrum's axis",
         [](SeriesView &v) {
             v.spectrumZoomed({500, 600}, {0, 5000});
             v.traceUndoZoom();
         },
         200, 400, 0, 499, 0, 17000, 0, 499, 0, 200, 400, 200},
        {"Zoom with commas: lower truncated, upper rounded up",
         [](SeriesView &v) { v.zoom(typed("500,2", "600,2", "1000,0", "2000", "100", "9000")); },
         200, 401, 100, 200, 100, 9000, 0, 499, 0, 100, 1099, 100},
        {"Zoom with texts that do not convert", [](SeriesView &v) { v.zoom(typed("x", "", "abc", "?", "-", "nan")); },
         100, 1099, 0, 499, 0, 17000, 0, 499, 0, 100, 1099, 100},
        {"Unzoom after both charts were zoomed",
         [](SeriesView &v) {
             v.spectrumZoomed({500, 600}, {0, 5000});
             v.traceZoomed({1000, 2000}, {0, 8000});
             // Unzoom brings back every range, but each bar keeps the position its zoom gave it:
             // scan 100 and pixel 200.
             v.unzoom();
         },
         100, 1099, 0, 499, 0, 17000, 0, 499, 100, 100, 1099, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        fill(C, 1000);
        c.act(view);
        expectView(c.p0, c.p1, c.s0, c.s1, c.min, c.max);
        expectBar(view.scanBar(), c.scanMin, c.scanMax, c.scanPosition);
        expectBar(view.pixelBar(), c.pixelMin, c.pixelMax, c.pixelPosition);
        // Both texts follow the bar positions, numbered from 1.
        EXPECT_EQ(view.pixelText(), QString::number(c.pixelPosition + 1));
        EXPECT_EQ(view.measNumText(), QString::number(c.scanPosition + 1).rightJustified(3));
    }

    fill(C, 1000);
    view.spectrumZoomed({500, 600}, {0, 5000});
    // A spectrum zoom leaves the trace's axes alone but redraws its curve at the new pixel, 200.
    EXPECT_EQ(view.trace().bottom, fullTrace) << "the trace chart keeps its axes";
    EXPECT_EQ(view.trace().curve.y.front(), value(0, 200));
    EXPECT_EQ(view.rangeTexts().lowWav, "  500.0");
    EXPECT_EQ(view.rangeTexts().upCount, "   5000");
    view.traceZoomed({1000, 2000}, {0, 8000});
    // Pixels 200..400, now taken from scan 100, the first of the trace's zoom.
    EXPECT_EQ(view.spectrum().curve.x.size(), 201u) << "the pixels shown before the trace's zoom";
    EXPECT_EQ(view.spectrum().curve.y.front(), value(100, 200));
    view.traceUndoZoom();
    EXPECT_EQ(view.trace().bottom, fullTrace);
    EXPECT_EQ(view.trace().left, (ViewRange{0, 17000}));
}

TEST_F(StoreToRamView, RangeRulesAtTheirLimits)
{
    // Pixel p lies at 400 + p / 2 nm; scan s at 10 s ms.
    struct Case {
        const char *lowWav, *upWav, *lowTime, *upTime;
        int p0, p1, s0, s1;
    };
    const Case cases[] = {
        {"449.5", "", "", "", S, P, 0, C - 1},          // pixel 99: below the run's first
        {"948.5", "", "", "", P - 2, P, 0, C - 1},      // the last lower pixel kept
        {"949.0", "", "", "", S, P, 0, C - 1},          // above StopPixel - 2
        {"500", "500", "", "", 200, P, 0, C - 1},       // upper not above lower
        {"500", "949.5", "", "", 200, P, 0, C - 1},     // the last pixel
        {"500", "950", "", "", 200, P, 0, C - 1},       // beyond it
        {"", "", "4980", "", S, P, C - 2, C - 1},       // the last first scan kept
        {"", "", "4990", "", S, P, 0, C - 1},           // above Count - 2
        {"", "", "-50", "", S, P, 0, C - 1},            // before the first scan
        {"", "", "1000", "1000", S, P, 100, C - 1},     // last not above first
        {"", "", "1000", "4990", S, P, 100, C - 1},
        {"", "", "1000", "5000", S, P, 100, C - 1},     // past the last scan
        {"", "", "1000", "1004.9", S, P, 100, C - 1},   // rounds to the first
        {"", "", "1000", "1005.1", S, P, 100, 101},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.lowWav) + " " + c.upWav + " " + c.lowTime + " " + c.upTime);
        view.zoom(typed(c.lowWav, c.upWav, c.lowTime, c.upTime));
        // No counts are typed, so the count range stays at its default 0..17000 in every case.
        expectView(c.p0, c.p1, c.s0, c.s1, 0, 17000);
    }
}

TEST_F(StoreToRamView, TypedTextsThatDoNotConvertAreRefusedAndTakeTheirDefaults)
{
    using R = SeriesView;
    struct Case {
        SeriesView::RangeTexts typed;
        unsigned refused;
    };
    const Case cases[] = {
        {typed("500", "600", "100", "200", "10", "900"), 0},
        {typed("", " ", "", "", "", ""), 0},  // empty: the default, nothing to tell
        {typed("abc", "600", "100", "1e", "x", "900"), R::LowWavEdit | R::UpTimeEdit | R::LowCountEdit},
        {typed("500", "6OO", "-", "200", "10", "9,0,0"), R::UpWavEdit | R::LowTimeEdit | R::UpCountEdit},
        // Counts are what a float holds: beyond it, refused as the refusal names it.
        {typed("500", "600", "100", "200", "-1e39", "3.402823567797335E38"), R::LowCountEdit | R::UpCountEdit},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.lowWav.toStdString() + " " + c.typed.upWav.toStdString());
        // zoom returns the refused edits as a bit set.
        EXPECT_EQ(view.zoom(c.typed), c.refused);
    }
    EXPECT_EQ(view.brokenRule(R::UpCountEdit), "-3.4E+38 to 3.4E+38");
    // Each refused end took its default: pixel 100 for the lower wavelength, the last scan for
    // the upper time, 0 for the lower count.
    view.zoom(typed("abc", "600", "100", "1e", "x", "900"));
    // 600 nm is pixel 400, 100 ms is scan 10, and the typed upper count 900 is kept.
    expectView(S, 400, 10, C - 1, 0, 900);
}

TEST_F(StoreToRamView, AnUpperEndNotAboveTheLowerIsRefusedNamingTheLowerEnd)
{
    using R = SeriesView;
    // Pixel 200 lies at 500 nm, scan 100 at 1000 ms.
    struct Case {
        SeriesView::RangeTexts typed;
        unsigned refused;
        const char *wavRule, *timeRule;
    };
    const Case cases[] = {
        {typed("500", "450", "", ""), R::UpWavEdit, "above 500.0", ""},
        {typed("500", "500", "", ""), R::UpWavEdit, "above 500.0", ""},
        {typed("500", "500.4", "", ""), 0, "", ""},  // pixel 201
        {typed("", "", "1000", "500"), R::UpTimeEdit, "", "above 1000.00"},
        {typed("", "", "1000", "1004.9"), R::UpTimeEdit, "", "above 1000.00"},  // scan 100 too
        {typed("", "", "1000", "1005.1"), 0, "", ""},
        // No number: the series' wavelengths, pixels 100 to 1099.
        {typed("", "x", "1000", "20"), R::UpWavEdit | R::UpTimeEdit, "450.0 to 949.5", "above 1000.00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.upWav.toStdString() + " " + c.typed.upTime.toStdString());
        EXPECT_EQ(view.zoom(c.typed), c.refused);
        // When the upper text is not a number at all, the rule given is the series' whole range
        // and not the lower end.
        EXPECT_EQ(view.brokenRule(R::UpWavEdit), c.wavRule);
        EXPECT_EQ(view.brokenRule(R::UpTimeEdit), c.timeRule);
    }
    // The refused upper end took the last scan.
    EXPECT_EQ(view.viewLastScan(), C - 1);
}

// The trace holds at most about 2000 points: every step-th scan, step = ceil(range / 2000).
TEST_F(StoreToRamView, TheTraceOfALongBlockIsThinned)
{
    struct Case {
        int count;
        std::size_t points;
        int lastScan;  // of the points
        const char *title;
    };
    const Case cases[] = {
        {2001, 2001, 2000, "Time [ms] (1/1)"},
        {2002, 1001, 2000, "Time [ms] (1/2)"},  // ceil(2001 / 2000) = 2
        {4001, 2001, 4000, "Time [ms] (1/2)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.count);
        fill(c.count, 1000);
        const SeriesView::Chart2D &trace = view.trace();
        ASSERT_EQ(trace.curve.x.size(), c.points);
        EXPECT_EQ(trace.bottomTitle, c.title);
        const int step = c.count == 2001 ? 1 : 2;
        EXPECT_EQ(trace.curve.x[1], 10.0 * step);
        EXPECT_EQ(trace.curve.y[1], value(step, S));
        EXPECT_EQ(trace.curve.x.back(), 10.0 * c.lastScan);
        EXPECT_EQ(trace.curve.y.back(), value(c.lastScan, S));
        // Thinning leaves the axis over the whole block; 2002 scans give 0..20010 ms.
        EXPECT_EQ(trace.bottom, (ViewRange{0, 10.0 * (c.count - 1)})) << "the axis spans the whole block";
    }
}

TEST_F(StoreToRamView, ScrollBarsFollowTheirRules)
{
    struct Case {
        bool pixels;
        ScrollCode code;
        int from, shown;
    };
    // Scans 100..200 in view; pixels 100..1099.
    const Case cases[] = {
        {false, ScrollCode::LineUp, 101, 100},   {false, ScrollCode::LineUp, 100, 100},
        {false, ScrollCode::LineDown, 199, 200}, {false, ScrollCode::LineDown, 200, 200},
        {false, ScrollCode::PageUp, 111, 101},   {false, ScrollCode::PageUp, 110, 110},
        {false, ScrollCode::PageDown, 189, 199}, {false, ScrollCode::PageDown, 190, 190},
        {false, ScrollCode::Top, 150, 100},      {false, ScrollCode::Bottom, 150, 200},
        {false, ScrollCode::Position, 120, 150},
        // The pixel bar's line up needs StartPixel + 1 below the position.
        {true, ScrollCode::LineUp, 102, 101},    {true, ScrollCode::LineUp, 101, 101},
        {true, ScrollCode::LineDown, 1098, 1099}, {true, ScrollCode::LineDown, 1099, 1099},
        {true, ScrollCode::PageUp, 111, 101},    {true, ScrollCode::PageUp, 110, 110},
        {true, ScrollCode::PageDown, 1088, 1098}, {true, ScrollCode::PageDown, 1089, 1089},
        {true, ScrollCode::Top, 500, 100},       {true, ScrollCode::Bottom, 500, 1099},
    };
    // Zooming the trace limits the scan bar to scans 100..200; the pixel bar keeps the whole
    // block.
    view.traceZoomed({1000, 2000}, {0, 8000});
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.pixels ? "pixel" : "scan") << " bar at " << c.from << ", code "
                                        << static_cast<int>(c.code));
        if (c.pixels) {
            view.scrollPixel(ScrollCode::Position, c.from);
            // Only Position uses the value passed; the other codes are given 0.
            view.scrollPixel(c.code, c.code == ScrollCode::Position ? c.shown : 0);
            EXPECT_EQ(view.pixelBar().position, c.shown);
            EXPECT_EQ(view.pixelText(), QString::number(c.shown + 1));
            // The trace starts at scan 100, the first scan of the view.
            EXPECT_EQ(view.trace().curve.y.front(), value(100, c.shown)) << "the trace over the view's scans";
        } else {
            view.scrollScan(ScrollCode::Position, c.from);
            view.scrollScan(c.code, c.code == ScrollCode::Position ? c.shown : 0);
            EXPECT_EQ(view.currentScan(), c.shown);
            EXPECT_EQ(view.scanBar().position, c.shown);
            EXPECT_EQ(view.spectrum().curve.y.front(), value(c.shown, 100));
            // The coordinate text is the scan's time, 10 ms per scan, printed as %7.2f.
            EXPECT_EQ(view.scanCoordinateText(), kit::Format("%7.2f", {c.shown * 10.0}));
        }
    }

    // Each slider action of Qt maps onto one scroll code.
    const std::pair<int, ScrollCode> actions[] = {
        {QAbstractSlider::SliderSingleStepSub, ScrollCode::LineUp},
        {QAbstractSlider::SliderSingleStepAdd, ScrollCode::LineDown},
        {QAbstractSlider::SliderPageStepSub, ScrollCode::PageUp},
        {QAbstractSlider::SliderPageStepAdd, ScrollCode::PageDown},
        {QAbstractSlider::SliderToMinimum, ScrollCode::Top},
        {QAbstractSlider::SliderToMaximum, ScrollCode::Bottom},
        {QAbstractSlider::SliderMove, ScrollCode::Position},
    };
    for (const auto &[action, code] : actions)
        EXPECT_EQ(modes::ScrollCodeOf(action), code) << action;
}

TEST_F(StoreToRamView, TheOverlaysAreThinnedLikeTheSurface)
{
    // The overlays are empty until they are turned on, and moving the bars before that flags no
    // overlay change.
    EXPECT_TRUE(view.traceOverlay().empty());
    EXPECT_TRUE(view.spectrumOverlay().empty());
    view.scrollScan(ScrollCode::LineDown, 0);
    view.scrollPixel(ScrollCode::LineDown, 0);
    EXPECT_FALSE(view.takeChanges() & SeriesView::OverlayChanged) << "nothing drawn over the surface moved";
    view.setTraceOverlay(true);
    view.setSpectrumOverlay(true);
    view.takeChanges();
    view.scrollScan(ScrollCode::Position, 7);
    EXPECT_TRUE(view.takeChanges() & SeriesView::OverlayChanged);
    view.scrollPixel(ScrollCode::Position, 300);
    EXPECT_TRUE(view.takeChanges() & SeriesView::OverlayChanged);

    const std::vector<SurfacePoint> trace = view.traceOverlay();
    // The trace overlay follows the surface's step of 5 scans at pixel 300, so the last point is
    // scan 495.
    ASSERT_EQ(trace.size(), 100u) << "scans 0, 5, .. 495";
    EXPECT_EQ(trace.front(), (SurfacePoint{wavelength(300), value(0, 300), 0}));
    EXPECT_EQ(trace.back(), (SurfacePoint{wavelength(300), value(495, 300), 4950}));
    const std::vector<SurfacePoint> spectrum = view.spectrumOverlay();
    // The spectrum overlay takes every 10th pixel of scan 7, which sits at 70 ms.
    ASSERT_EQ(spectrum.size(), 100u) << "pixels 100, 110, .. 1090";
    EXPECT_EQ(spectrum.front(), (SurfacePoint{450, value(7, 100), 70}));
    EXPECT_EQ(spectrum.back(), (SurfacePoint{wavelength(1090), value(7, 1090), 70}));

    // Transposed: time across, wavelength in the depth; without autoscale the typed counts.
    view.setTransposed(true);
    view.setAutoscale(false);
    // With autoscale off, the surface takes the typed counts 10..5000 instead of 1.2 times the
    // highest.
    view.zoom(typed("", "", "", "", "10", "5000"));
    EXPECT_EQ(view.traceOverlay().front(), (SurfacePoint{0, value(0, 300), wavelength(300)}));
    EXPECT_EQ(view.surface().points.front(), (SurfacePoint{0, 100, 450}));
    EXPECT_EQ(view.surface().bottomTitle, "Time [ms] (1/5)");
    EXPECT_EQ(view.surface().depthTitle, "Wavelength [nm] (1/10)");
    EXPECT_EQ(view.surface().bottom, (ViewRange{0, 4990}));
    EXPECT_EQ(view.surface().depth, (ViewRange{450, 949.5}));
    EXPECT_EQ(view.surface().left, (ViewRange{10, 5000}));
}

TEST_F(StoreToRamView, WavelengthsBecomeFractionalPixels)
{
    // Pixels 10 and 11 lie only 0.00005 nm apart.
    global.WavelengthData[0][11] = global.WavelengthData[0][10] + 0.00005;  // a flat step
    struct Case {
        double wavelength;
        uint16_t pixels;
        float pixel;
    };
    const Case cases[] = {
        {300, 3648, 0},        {400, 3648, 0},       {400.25, 3648, 0.5f},  {450, 3648, 100},
        {405.00002, 3648, 10}, {2223.5, 3648, 3647}, {5000, 3648, 3647},    {1423.5, 2048, 2047},
        {2000, 2048, 2047},    {5000, 4096, 3647},   {500, 0, 0},
    };
    for (const Case &c : cases) {
        global.DeviceConfigs[0].NrPixels = c.pixels;
        source.setRun(modes::RecordedInstrumentOf(0));  // the block's instrument as recorded
        EXPECT_FLOAT_EQ(view.WavelengthToFractionalPixel(c.wavelength), c.pixel) << c.wavelength << " of " << c.pixels;
    }
}

TEST_F(StoreToRamView, WithoutScansOrWithoutAnIntervalNothingIsReadBeyondTheBlock)
{
    // A new run: until its block the views change nothing.
    view.expectSeries();
    // Between expectSeries and seriesArrived, scrolling, zooming and unzooming report no change.
    view.takeChanges();
    view.scrollScan(ScrollCode::Bottom, 0);
    view.traceZoomed({0, 100000}, {0, 1});
    view.zoom(typed("500", "600", "0", "99999"));
    view.unzoom();
    EXPECT_EQ(view.takeChanges(), 0u);
    EXPECT_FALSE(view.scanBar().visible);

    // A block of which no scan was read: empty charts, no bars.
    global.StoreToRamCount = 0;
    view.seriesArrived();
    EXPECT_EQ(view.count(), 0);
    EXPECT_TRUE(view.spectrum().curve.x.empty());
    EXPECT_TRUE(view.trace().curve.x.empty());
    EXPECT_TRUE(view.surface().points.empty());
    EXPECT_FALSE(view.pixelBar().visible);
    EXPECT_EQ(view.measNumText(), "");

    // One scan: a surface of one row, a trace of one point, and time ranges that give scan 0.
    fill(1, 1000);
    expectView(S, P, 0, 0, 0, 17000);
    EXPECT_EQ(view.trace().curve.x, std::vector<double>{0});
    // A single time gives the trace an axis of half a millisecond on each side of it.
    EXPECT_EQ(view.trace().bottom, (ViewRange{-0.5, 0.5}));
    // One row of the surface: 100 pixels at the step of 10.
    EXPECT_EQ(view.surface().points.size(), 100u);
    view.traceZoomed({1000, 2000}, {0, 100});
    view.zoom(typed("", "", "1000", "2000"));
    view.scrollScan(ScrollCode::LineDown, 0);
    view.scrollScan(ScrollCode::Position, 5);
    // Any time range, scroll step or position still leaves scan 0.
    expectView(S, P, 0, 0, 0, 17000);
    EXPECT_EQ(view.currentScan(), 0);

    // Every scan with the same time stamp: a time stands for scan 0, so time ranges take all.
    fill(C, 0);
    view.traceZoomed({1000, 2000}, {0, 100});
    expectView(S, P, 0, C - 1, 0, 100);
    view.traceUndoZoom();
    EXPECT_EQ(view.trace().bottom, (ViewRange{-0.5, 0.5}));
}

// The second coordinate and the values are the source's: measurement numbers from 1.
class NumberedFiles : public modes::SeriesSource {
public:
    int count() const override { return 3; }
    double value(int f, int p) const override { return f * 100.0 + p; }
    std::span<const double> wavelengths() const override { return table; }
    int lastTablePixel() const override { return 9; }
    double coordinate(int f) const override { return f + 1; }
    int64_t scanAt(double number) const override { return kit::Round(number) - 1; }
    std::optional<int64_t> typedScan(const QString &text) const override
    {
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        // Only a whole number converts, and it gives the scan below it; "2" is scan 1.
        return ok ? std::optional<int64_t>(n - 1) : std::nullopt;
    }
    QString rangeText(int f) const override { return kit::Format("%7d", {f + 1}); }
    QString scanText(int f) const override { return rangeText(f); }
    QString coordinateTitle() const override { return QStringLiteral("Measurement #"); }
    std::vector<double> table{500, 501, 502, 503, 504, 505, 506, 507, 508, 509};
};

TEST(SeriesView, TheSecondCoordinateAndTheValuesComeFromTheSource)
{
    NumberedFiles files;
    SeriesView view(files);
    view.setPixelRange(2, 8);
    view.setDefaultMaxCount(5);
    view.expectSeries();
    view.seriesArrived();
    EXPECT_EQ(view.trace().bottom, (ViewRange{1, 3}));
    EXPECT_EQ(view.trace().bottomTitle, "Measurement # (1/1)");
    // The trace is pixel 2 of each measurement: f x 100 + 2.
    EXPECT_EQ(view.trace().curve.y, (std::vector<double>{2, 102, 202}));
    EXPECT_EQ(view.surface().depthTitle, "Measurement # (1/1)");
    EXPECT_EQ(view.rangeTexts().upTime, "      3");
    // The default maximum count 5 sets the spectrum's count axis.
    EXPECT_EQ(view.spectrum().left, (ViewRange{0, 5}));
    // Measurements 2 and 3 become scans 1 and 2 through typedScan.
    view.zoom({"", "", "2", "3", "", ""});
    EXPECT_EQ(view.viewFirstScan(), 1);
    EXPECT_EQ(view.viewLastScan(), 2);
}

} // namespace seriesview_test
