/*
 * Builds the main chart's lamp-line overlay curves and turns them on and off. ToggleLampOverlay
 * reads the lamp's line file and takes the expected widths from the service, or asks for them. It
 * then scales the lines to the strongest one within the bottom axis range and fills the overlay's
 * slit series, and its fibre series where it has one, through LampLineCurve. The menu item's check
 * tells ToggleLampOverlay whether an overlay is on. RedrawLampOverlays instead picks the overlays
 * whose slit series is visible.
 */
#include "mainwindow/chart/lampoverlays.h"

#include "core/settings/typedfields.h"
#include "mainwindow/applicationentries.h"
#include "mainwindow/chart/mainchart.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "state/kit/numtext.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace mainwindow {

namespace {

// Caption and prompts of the width input boxes that askWidth shows.
const QString kCaption = QStringLiteral("FWHM resolutie niet bekend");
const QString kSlitPrompt = QStringLiteral("Vul FWHM waarde in indien fiber >= slit (50um bij NO slit) ");
const QString kFibrePrompt = QStringLiteral("Vul FWHM waarde voor 8 um fiber of 10 um slit ");
// A slit width above this is not known.
constexpr double kUnknownWidth = 999;
// What the bench data give for an instrument they do not know.
constexpr double kUnknownFibreWidth = 10;
// The slit width used when no service reports one. It lies above kUnknownWidth, so
// ToggleLampOverlay then asks for both widths.
constexpr double kUnknownSlitWidth = 1000;
// Every overlay curve starts and ends at zero height at these x positions.
constexpr double kCurveStart = 150;
constexpr double kCurveEnd = 3000;

// Height of a line's triangle at x.
double triangle(double lambda, double intensity, double width, double x)
{
    // The height rises from 0 at lambda - width to the intensity at lambda, then falls back to 0
    // at lambda + width. Example: intensity 100, width 2 and lambda 500 give 50 at x 499 and 25 at
    // x 501.5.
    if (x >= lambda - width && x <= lambda)
        return intensity * (x - lambda + width) / width;
    if (x > lambda && x <= lambda + width)
        return intensity * (1 - (x - lambda) / width);
    return 0;
}

void setCurve(int index, const std::vector<double> &x, const std::vector<double> &y)
{
    platform::Chart *chart = MainChart();
    // A missing chart or a series index out of range is ignored. Filling a series also shows it,
    // and its visibility is what RedrawLampOverlays tests.
    if (!chart || index < 0 || index >= chart->seriesCount())
        return;
    platform::ChartSeries &series = chart->series(index);
    series.setData(x, y);
    series.setVisible(true);
}

void setSeriesVisible(int index, bool active)
{
    platform::Chart *chart = MainChart();
    if (chart && index >= 0 && index < chart->seriesCount())
        chart->series(index).setVisible(active);
}

bool active(int index)
{
    const platform::Chart *chart = MainChart();
    return chart && index >= 0 && index < chart->seriesCount() && chart->series(index).visible();
}

void askWidth(const QString &prompt, const QString &defaultText, double &width)
{
    QString text = defaultText;
    // A cancelled box gives its default.
    platform::InputQuery(kCaption, prompt, text);
    // A typed width that LineWidthRule rejects leaves the width as it was.
    width = core::TakeTypedText(text, LineWidthRule()).value_or(width);
}

} // namespace

const LampOverlayDef &LampOverlayOf(LampOverlay overlay)
{
    // The table is indexed by the LampOverlay value, so its entries follow the enum order. Each
    // lamp with a fibre curve uses two neighbouring series, the slit curve first; the argon NIR
    // entry has a slit series only.
    static const std::array<LampOverlayDef, LampOverlayCount> defs = {{
        {ui::Cal1, QStringLiteral("allpeaks.lit"), FirstLampSeries, FirstLampSeries + 1,
         QStringLiteral("2.4"), QStringLiteral("0.8"), 15000},
        {ui::Neon1, QStringLiteral("neon.lit"), FirstLampSeries + 2, FirstLampSeries + 3,
         QStringLiteral("2.4"), QStringLiteral("0.8"), 15000},
        {ui::Zinc1, QStringLiteral("Zinc.lit"), FirstLampSeries + 4, FirstLampSeries + 5,
         QStringLiteral("2.4"), QStringLiteral("0.8"), 15000},
        {ui::Cadmium1, QStringLiteral("Cadmium.lit"), FirstLampSeries + 6, FirstLampSeries + 7,
         QStringLiteral("2.4"), QStringLiteral("0.8"), 15000},
        {ui::ArgonNIR1, QStringLiteral("Argon nir.lit"), FirstLampSeries + 8, -1,
         QStringLiteral("6.0"), QString(), 10000},
    }};
    return defs[static_cast<std::size_t>(overlay)];
}

double LampLineScale(const core::LampLineList &lines, int count, double width, double axisMin, double axisMax)
{
    double strongest = 0;
    // count is limited to 0 .. MaxLampLines. A line counts when its triangle overlaps the axis
    // range. Example: with width 2 and an axis of 400 .. 700, a line at 399 counts (401 > 400) and
    // a line at 398 does not.
    for (int i = 0; i < std::clamp(count, 0, core::MaxLampLines); ++i) {
        const double lambda = lines.Wavelength[i];
        if (lambda + width > axisMin && lambda - width < axisMax)
            strongest = std::max(strongest, lines.Intensity[i]);
    }
    return strongest < 1 ? 10000 : strongest;
}

void LampLineCurve(const core::LampLineList &lines, int count, double width, double scale, double heightScale,
                   std::vector<double> &x, std::vector<double> &y)
{
    x.clear();
    y.clear();
    const int n = std::clamp(count, 0, core::MaxLampLines);
    if (n == 0)
        return;
    // The break points of all lines are sorted together, so triangles that overlap share one
    // sequence of x values.
    std::vector<double> breaks;
    breaks.reserve(static_cast<std::size_t>(3 * n));
    for (int i = 0; i < n; ++i) {
        const double lambda = lines.Wavelength[i];
        breaks.insert(breaks.end(), {lambda - width, lambda, lambda + width});
    }
    std::sort(breaks.begin(), breaks.end());

    auto add = [&](double px, double py) {
        x.push_back(px);
        y.push_back(py);
    };
    add(kCurveStart, 0);
    add(breaks.front(), 0);
    // Each point after the first break is the sum, at the end of its interval, of the triangles of
    // lines within width of the interval's midpoint, scaled by heightScale / scale. Example: one
    // line at 500 with intensity 50, width 2, scale 50 and heightScale 15000 gives (150, 0), (498,
    // 0), (500, 15000), (502, 0), (502, 0), (3000, 0).
    for (std::size_t p = 0; p + 1 < breaks.size(); ++p) {
        // The lines near the interval are summed; the midpoint is kept in single precision.
        const double mid = static_cast<float>((breaks[p] + breaks[p + 1]) / 2);
        const double at = breaks[p + 1];
        double sum = 0;
        for (int i = 0; i < n; ++i) {
            const double lambda = lines.Wavelength[i];
            if (lambda >= mid - width && lambda <= mid + width)
                sum += triangle(lambda, lines.Intensity[i], width, at);
        }
        add(at, sum * heightScale / scale);
    }
    add(breaks.back(), 0);
    add(kCurveEnd, 0);
}

// The widest line whose break points (a line's wavelength, a few thousand nm at most, plus or
// minus the width) and their midpoints stay within single precision.
constexpr double kLargestLineWidth = std::numeric_limits<float>::max() / 4;

kit::FieldRule LineWidthRule()
{
    // A width of 0 or less would divide by zero in the triangles; one whose break points and
    // their single-precision midpoints overflow gives a curve of no numbers.
    return kit::FieldRule::Double().above(0).upTo(kLargestLineWidth);
}

void ToggleLampOverlay(LampOverlay overlay, const ApplicationEntries &entries)
{
    const LampOverlayDef &d = LampOverlayOf(overlay);
    core::WindowModel &model = core::MainUi();
    // Turning an overlay off hides both of its curves and clears the check; the line file is not
    // read.
    if (model.checked(d.menuItem)) {
        setSeriesVisible(d.slitSeries, false);
        setSeriesVisible(d.fibreSeries, false);
        model.setChecked(d.menuItem, false);
        return;
    }

    // Without a readable file there are no lines.
    int16_t count = 0;
    core::LampLineList lines;
    core::ReadLampLines(core::SettingsPath(d.lineFile), count, lines);

    double fibreWidth = kUnknownFibreWidth;
    double slitWidth = kUnknownSlitWidth;
    // Without a service the default widths stand, and since the slit default lies above
    // kUnknownWidth both widths are asked.
    if (entries.service)
        entries.service->GetExpectedFWHM(fibreWidth, slitWidth);
    // Only the slit width decides whether to ask. The fibre width is asked with it, and only for
    // overlays that have a fibre curve.
    if (slitWidth > kUnknownWidth) {
        askWidth(kSlitPrompt, d.slitDefault, slitWidth);
        if (d.fibreSeries >= 0)
            askWidth(kFibrePrompt, d.fibreDefault, fibreWidth);
    }

    // Without a chart the scale is taken over the range 0 .. 0.
    double axisMin = 0;
    double axisMax = 0;
    if (const platform::Chart *chart = MainChart()) {
        axisMin = chart->bottomAxis().minimum();
        axisMax = chart->bottomAxis().maximum();
    }
    // One scale, taken with the slit width, serves both curves, so their heights can be compared.
    const double scale = LampLineScale(lines, count, slitWidth, axisMin, axisMax);
    std::vector<double> x;
    std::vector<double> y;
    LampLineCurve(lines, count, slitWidth, scale, d.heightScale, x, y);
    setCurve(d.slitSeries, x, y);
    if (d.fibreSeries >= 0) {
        LampLineCurve(lines, count, fibreWidth, scale, d.heightScale, x, y);
        setCurve(d.fibreSeries, x, y);
    }
    model.setChecked(d.menuItem, true);
}

// The slit series' visibility, not the menu check, chooses the overlays. Each one is toggled off
// and then on, which reads its file again and may ask for the widths again.
void RedrawLampOverlays(const ApplicationEntries &entries)
{
    for (int k = 0; k < LampOverlayCount; ++k) {
        const auto overlay = static_cast<LampOverlay>(k);
        if (!active(LampOverlayOf(overlay).slitSeries))
            continue;
        ToggleLampOverlay(overlay, entries);
        ToggleLampOverlay(overlay, entries);
    }
}

} // namespace mainwindow
