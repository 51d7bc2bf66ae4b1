/*
 * Keeps the state of a series window over a SeriesSource of scans by pixels: the range in view
 * (pixels, scans, counts), the spectrum of one scan, the trace of one pixel across scans, the
 * surface's sampled points, the two scroll bars and the edits' texts. Each operation changes this
 * state and ORs flags into m_changes for the window to read back. expectSeries must come before
 * seriesArrived, which otherwise does nothing; seriesArrived then resets bars, charts and view to
 * the whole series. Operations return at once while active() is false. Out-of-bounds range ends
 * fall back to the whole series rather than being clamped.
 */
#include "modes/seriesview.h"

#include "state/kit/numtext.h"
#include "state/kit/rounding.h"

#include <QAbstractSlider>
#include <algorithm>
#include <cmath>
#include <utility>

namespace modes {

namespace {

// The wavelengths of a range: any number, the pixels bring it within the series.
kit::FieldRule wavelengthRule()
{
    // A double rule accepts any number here. Wavelengths outside the table are brought to the
    // first or last pixel by WavelengthToFractionalPixel.
    return kit::FieldRule::Double();
}

// The counts of the surface's value axis.
kit::FieldRule countRule()
{
    return kit::FieldRule::Single();
}

// An axis range that has extent: a single value gets half a unit on either side.
ViewRange Spread(double a, double b)
{
    // The ends come back ordered: Spread(7, 3) gives 3..7. Spread(5, 5) gives 4.5..5.5, so an axis
    // never has zero width.
    if (b > a)
        return {a, b};
    if (a > b)
        return {b, a};
    return {a - 0.5, a + 0.5};
}

} // namespace

std::optional<double> TypedRangeValue(const QString &text, const kit::FieldRule &rule)
{
    const kit::TypedValue typed = kit::ReadTyped(text, rule);
    // A text the rule does not take gives no value; callers treat that as either empty or refused.
    if (!typed.taken())
        return std::nullopt;
    return typed.value;
}

ScrollCode ScrollCodeOf(int sliderAction)
{
    switch (sliderAction) {
    case QAbstractSlider::SliderSingleStepSub: return ScrollCode::LineUp;
    case QAbstractSlider::SliderSingleStepAdd: return ScrollCode::LineDown;
    case QAbstractSlider::SliderPageStepSub: return ScrollCode::PageUp;
    case QAbstractSlider::SliderPageStepAdd: return ScrollCode::PageDown;
    case QAbstractSlider::SliderToMinimum: return ScrollCode::Top;
    case QAbstractSlider::SliderToMaximum: return ScrollCode::Bottom;
    // Any other action, including a drag, becomes Position and takes the slider's own position.
    default: return ScrollCode::Position;
    }
}

SeriesView::SeriesView(const SeriesSource &source) : m_source(source) {}

void SeriesView::setPixelRange(int startPixel, int stopPixel)
{
    m_startPixel = startPixel;
    m_stopPixel = stopPixel;
}

void SeriesView::expectSeries()
{
    // Only after this call does seriesArrived act. The count stays zero and both bars stay hidden
    // until the series comes.
    m_loaded = true;
    m_count = 0;
    m_scanBar.visible = false;
    m_pixelBar.visible = false;
    m_changes |= ScrollBarsChanged;
}

int SeriesView::stepFor(int first, int last, int steps)
{
    const int range = last - first;
    // The step keeps at most steps + 1 samples. For 0..250 in 100 steps, (250 + 99) / 100 = 3. An
    // empty or reversed range steps by 1.
    return range > 0 ? (range + steps - 1) / steps : 1;
}

double SeriesView::wavelengthOf(int pixel) const
{
    const std::span<const double> w = m_source.wavelengths();
    if (w.empty())
        return 0;
    // A pixel outside the table reads its nearest end, so -1 gives the first wavelength.
    return w[static_cast<std::size_t>(std::clamp<int>(pixel, 0, static_cast<int>(w.size()) - 1))];
}

float SeriesView::WavelengthToFractionalPixel(double x) const
{
    const std::span<const double> w = m_source.wavelengths();
    // The search ends at the source's last table pixel or at the table's end, whichever comes
    // first. An empty table gives last = -1, which returns 0 before w[0] is read.
    const int last = std::min(m_source.lastTablePixel(), static_cast<int>(w.size()) - 1);
    if (last < 0 || x <= w[0])
        return 0;
    if (x >= w[static_cast<std::size_t>(last)])
        return static_cast<float>(last);
    // Interpolates linearly within the first pair around x: with w[3] = 500 and w[4] = 502, x =
    // 501 gives 3.5. Neighbours within 0.0001 give the lower pixel, which avoids dividing by
    // nearly zero. When no pair holds x, the result is 0.
    for (int i = 0; i < last; ++i) {
        const double a = w[static_cast<std::size_t>(i)];
        const double b = w[static_cast<std::size_t>(i) + 1];
        if (a <= x && x <= b)
            return static_cast<float>(std::abs(b - a) <= 0.0001 ? i : i + (x - a) / (b - a));
    }
    return 0;
}

// --- the range rules -----------------------------------------------------------------------------

int SeriesView::lowerPixel(int64_t p) const
{
    // A lower pixel outside start..stop-2 becomes start, not the nearest bound, so an upper end
    // always fits above it. With pixels 0..1023, 1022 gives 0.
    return p < m_startPixel || p > m_stopPixel - 2 ? m_startPixel : static_cast<int>(p);
}

int SeriesView::upperPixel(int64_t p, int lower) const
{
    // An upper pixel not above lower, or past stop, becomes stop.
    return p <= lower || p > m_stopPixel ? m_stopPixel : static_cast<int>(p);
}

int SeriesView::firstScan(int64_t s) const
{
    // Scans follow the same rule. With ten scans, firstScan(9) gives 0, and lastScan gives 9 for
    // anything outside first+1..9.
    return s < 0 || s > m_count - 2 ? 0 : static_cast<int>(s);
}

int SeriesView::lastScan(int64_t s, int first) const
{
    return s <= first || s > m_count - 1 ? m_count - 1 : static_cast<int>(s);
}

int SeriesView::truncPixel(double wavelength) const
{
    return static_cast<int>(kit::Trunc(WavelengthToFractionalPixel(wavelength)));
}

int SeriesView::ceilPixel(double wavelength) const
{
    // The fractional pixel is rounded up, so a wavelength at pixel 3.5 ends a range at 4, while
    // truncPixel starts one at 3.
    return static_cast<int>(kit::Trunc(std::ceil(WavelengthToFractionalPixel(wavelength))));
}

ViewRange SeriesView::coordinateSpan(int first, int last) const
{
    return Spread(m_source.coordinate(first), m_source.coordinate(last));
}

// --- filling the charts --------------------------------------------------------------------------

void SeriesView::showScanSpectrum(int scan, int p0, int p1)
{
    // The spectrum always shows every pixel of p0..p1, with no step.
    scan = std::clamp(scan, 0, m_count - 1);
    Curve &c = m_spectrum.curve;
    c.x.clear();
    c.y.clear();
    for (int p = p0; p <= p1; ++p) {
        c.x.push_back(wavelengthOf(p));
        c.y.push_back(m_source.value(scan, p));
    }
    // The measurement number counts from 1.
    m_measNum = kit::Format(QStringLiteral("%3d"), {scan + 1});
    m_scanCoordinate = m_source.scanText(scan);
    // The surface is drawn anew only where the shown scan is drawn over it.
    m_changes |= SpectrumChanged | (m_spectrumOverlay ? OverlayChanged : 0u);
}

void SeriesView::showPixelTrace(int pixel, int s0, int s1)
{
    // The pixel is clamped to the series' pixels, not to the view's.
    pixel = std::clamp(pixel, m_startPixel, m_stopPixel);
    // Scans are sampled by stepFor, and the step appears in the axis title as (1/step).
    const int step = stepFor(s0, s1, TraceSteps);
    Curve &c = m_trace.curve;
    c.x.clear();
    c.y.clear();
    for (int s = s0; s <= s1; s += step) {
        c.x.push_back(m_source.coordinate(s));
        c.y.push_back(m_source.value(s, pixel));
    }
    m_trace.bottomTitle = m_source.coordinateTitle() + kit::Format(QStringLiteral(" (1/%d)"), {step});
    m_pixelNum = kit::Format(QStringLiteral("%3d"), {pixel + 1});
    m_wavelength = kit::Format(QStringLiteral("%5.1f"), {wavelengthOf(pixel)});
    m_changes |= TraceChanged | (m_traceOverlay ? OverlayChanged : 0u);
}

void SeriesView::setView(int p0, int p1, int s0, int s1, double minCount, double maxCount)
{
    m_viewStartPixel = p0;
    m_viewStopPixel = p1;
    m_viewFirstScan = s0;
    m_viewLastScan = s1;
    m_viewMinCount = minCount;
    m_viewMaxCount = maxCount;
}

void SeriesView::drawSurface()
{
    const int p0 = m_viewStartPixel, p1 = m_viewStopPixel;
    const int s0 = m_viewFirstScan, s1 = m_viewLastScan;
    // Each axis is sampled to at most SurfaceSteps + 1 points. Transposing swaps x and z in every
    // point and swaps the titles and ranges to match.
    const int pixelStep = stepFor(p0, p1, SurfaceSteps);
    const int scanStep = stepFor(s0, s1, SurfaceSteps);
    SurfaceView &v = m_surface;
    const QString wavelengthTitle = kit::Format(QStringLiteral("Wavelength [nm] (1/%d)"), {pixelStep});
    const QString coordinateTitle = m_source.coordinateTitle() + kit::Format(QStringLiteral(" (1/%d)"), {scanStep});
    const ViewRange wavelengths = Spread(wavelengthOf(p0), wavelengthOf(p1));
    const ViewRange coordinates = coordinateSpan(s0, s1);
    v.bottomTitle = m_transposed ? coordinateTitle : wavelengthTitle;
    v.depthTitle = m_transposed ? wavelengthTitle : coordinateTitle;
    v.bottom = m_transposed ? coordinates : wavelengths;
    v.depth = m_transposed ? wavelengths : coordinates;
    v.left = {m_viewMinCount, m_viewMaxCount};

    v.points.clear();
    double lowest = 0, highest = 0;
    for (int s = s0; s <= s1; s += scanStep) {
        const double z = m_source.coordinate(s);
        for (int p = p0; p <= p1; p += pixelStep) {
            const double x = wavelengthOf(p);
            const double y = m_source.value(s, p);
            v.points.push_back(m_transposed ? platform::SurfacePoint{z, y, x} : platform::SurfacePoint{x, y, z});
            // The first point seeds both extremes.
            if (v.points.size() == 1 || y < lowest)
                lowest = y;
            if (v.points.size() == 1 || y > highest)
                highest = y;
        }
    }
    if (m_autoscale)
        v.left = {lowest, 1.2 * highest};

    m_rangeTexts.lowWav = kit::Format(QStringLiteral("%7.1f"), {wavelengthOf(p0)});
    m_rangeTexts.upWav = kit::Format(QStringLiteral("%7.1f"), {wavelengthOf(p1)});
    m_rangeTexts.lowTime = m_source.rangeText(s0);
    m_rangeTexts.upTime = m_source.rangeText(s1);
    m_rangeTexts.lowCount = kit::Format(QStringLiteral("%7.0f"), {m_viewMinCount});
    m_rangeTexts.upCount = kit::Format(QStringLiteral("%7.0f"), {m_viewMaxCount});
    m_changes |= SurfaceChanged | OverlayChanged;
}

void SeriesView::setScanBar(int min, int max, int position)
{
    m_scanBar = {min, max, position, true};
    m_changes |= ScrollBarsChanged;
}

void SeriesView::setPixelBar(int min, int max, int position)
{
    m_pixelBar = {min, max, position, true};
    m_changes |= ScrollBarsChanged;
}

int SeriesView::keptPosition(const ScrollBar &bar, int min, int max) const
{
    // A position outside min..max falls back to min.
    return bar.position >= min && bar.position <= max ? bar.position : min;
}

// --- the series arrives --------------------------------------------------------------------------

void SeriesView::seriesArrived()
{
    // Before expectSeries, nothing is reset.
    if (!m_loaded)
        return;
    m_count = std::max(0, m_source.count());
    if (m_count == 0) {
        // Nothing to show: empty charts, no bars to move.
        m_spectrum.curve = {};
        m_trace.curve = {};
        m_surface.points.clear();
        m_measNum.clear();
        m_scanCoordinate.clear();
        m_pixelNum.clear();
        m_wavelength.clear();
        m_scanBar.visible = m_pixelBar.visible = false;
        m_changes |= SpectrumChanged | TraceChanged | SurfaceChanged | ScrollBarsChanged | OverlayChanged;
        return;
    }
    // The bars are set before the charts because showPixelTrace and the undo-zooms read their
    // positions.
    setScanBar(0, m_count - 1, 0);
    setPixelBar(m_startPixel, m_stopPixel, m_startPixel);

    m_currentScan = 0;
    showScanSpectrum(0, m_startPixel, m_stopPixel);
    spectrumUndoZoom();

    m_viewFirstScan = 0;
    m_viewLastScan = m_count - 1;
    showPixelTrace(m_startPixel, 0, m_count - 1);
    traceUndoZoom();

    // The undo-zooms took their scans from the trace axes as they stood. This final view covers
    // the whole series regardless.
    setView(m_startPixel, m_stopPixel, 0, m_count - 1, 0, m_defaultMaxCount);
    drawSurface();
}

// --- the view operations -------------------------------------------------------------------------

void SeriesView::spectrumZoomed(ViewRange bottom, ViewRange left)
{
    // The axes are stored even when inactive, so later zooms and undo-zooms can read them.
    m_spectrum.bottom = bottom;
    m_spectrum.left = left;
    if (!active())
        return;
    // The pixels come from the zoomed wavelengths, the scans from the trace's current axis and the
    // counts from the chart's left axis. The spectrum curve itself is not refilled; only the pixel
    // bar, the trace and the surface change.
    const int p0 = lowerPixel(truncPixel(bottom.min));
    const int p1 = upperPixel(truncPixel(bottom.max), p0);
    const int s0 = firstScan(m_source.scanAt(m_trace.bottom.min));
    const int s1 = lastScan(m_source.scanAt(m_trace.bottom.max), s0);
    setView(p0, p1, s0, s1, left.min, left.max);
    const int pixel = keptPosition(m_pixelBar, p0, p1);
    setPixelBar(p0, p1, pixel);
    showPixelTrace(pixel, s0, s1);
    drawSurface();
}

void SeriesView::traceZoomed(ViewRange bottom, ViewRange left)
{
    m_trace.bottom = bottom;
    m_trace.left = left;
    if (!active())
        return;
    const int p0 = lowerPixel(truncPixel(m_spectrum.bottom.min));
    const int p1 = upperPixel(ceilPixel(m_spectrum.bottom.max), p0);
    const int s0 = firstScan(m_source.scanAt(bottom.min));
    const int s1 = lastScan(m_source.scanAt(bottom.max), s0);
    // These are taken before setView replaces them.
    const int shownStart = m_viewStartPixel, shownStop = m_viewStopPixel;
    setView(p0, p1, s0, s1, left.min, left.max);
    showPixelTrace(m_pixelBar.position, s0, s1);
    const int scan = keptPosition(m_scanBar, s0, s1);
    setScanBar(s0, s1, scan);
    m_currentScan = scan;
    // The spectrum keeps the pixels it showed before this zoom.
    showScanSpectrum(scan, shownStart, shownStop);
    drawSurface();
}

void SeriesView::spectrumUndoZoom()
{
    if (!active())
        return;
    // Only the spectrum's side resets: pixels go back to the whole series and counts to
    // 0..m_defaultMaxCount. The scans stay those of the trace's axis.
    const int s0 = firstScan(m_source.scanAt(m_trace.bottom.min));
    const int s1 = lastScan(m_source.scanAt(m_trace.bottom.max), s0);
    setView(m_startPixel, m_stopPixel, s0, s1, 0, m_defaultMaxCount);
    m_currentScan = m_scanBar.position;
    m_spectrum.bottom = Spread(wavelengthOf(m_startPixel), wavelengthOf(m_stopPixel));
    m_spectrum.left = {0, m_defaultMaxCount};
    // Flags that m_spectrum's axes were set here rather than taken from the chart.
    m_changes |= SpectrumAxesChanged;
    showScanSpectrum(m_currentScan, m_startPixel, m_stopPixel);
    setPixelBar(m_startPixel, m_stopPixel, keptPosition(m_pixelBar, m_startPixel, m_stopPixel));
    showPixelTrace(m_pixelBar.position, s0, s1);
    drawSurface();
}

void SeriesView::traceUndoZoom()
{
    if (!active())
        return;
    // The pixels follow the spectrum's current axis, while the scans go back to the whole series.
    const int p0 = lowerPixel(truncPixel(m_spectrum.bottom.min));
    const int p1 = upperPixel(ceilPixel(m_spectrum.bottom.max), p0);
    setView(p0, p1, 0, m_count - 1, 0, m_defaultMaxCount);
    m_trace.bottom = coordinateSpan(0, m_count - 1);
    m_trace.left = {0, m_defaultMaxCount};
    m_changes |= TraceAxesChanged;
    showPixelTrace(m_pixelBar.position, 0, m_count - 1);
    setScanBar(0, m_count - 1, keptPosition(m_scanBar, 0, m_count - 1));
    m_currentScan = m_scanBar.position;
    showScanSpectrum(m_currentScan, m_startPixel, m_stopPixel);
    drawSurface();
}

unsigned SeriesView::zoom(const RangeTexts &typed)
{
    if (!active())
        return 0;
    unsigned refused = 0;
    // A text that does not convert is refused; an empty one asks for the default.
    auto check = [&refused](const QString &text, const auto &value, RangeEdit edit) {
        if (!value && !text.trimmed().isEmpty())
            refused |= edit;
        return value;
    };
    const std::optional<double> lowWav = check(typed.lowWav, TypedRangeValue(typed.lowWav, wavelengthRule()), LowWavEdit);
    const std::optional<double> upWav = check(typed.upWav, TypedRangeValue(typed.upWav, wavelengthRule()), UpWavEdit);
    const int p0 = lowerPixel(lowWav ? truncPixel(*lowWav) : m_startPixel);
    const int p1 = upperPixel(upWav ? ceilPixel(*upWav) : m_stopPixel, p0);
    const int s0 = firstScan(check(typed.lowTime, m_source.typedScan(typed.lowTime), LowTimeEdit).value_or(0));
    const std::optional<int64_t> upScan = check(typed.upTime, m_source.typedScan(typed.upTime), UpTimeEdit);
    const int s1 = lastScan(upScan.value_or(m_count - 1), s0);
    // An upper end not above the lower one is replaced by the last pixel or scan: told, naming
    // the lower end in use (a series of one scan has no other).
    m_upWavRule.clear();
    m_upTimeRule.clear();
    // With p0 = 100, an upper wavelength that falls at pixel 90 is refused, and the range runs to
    // the stop pixel.
    if (upWav && ceilPixel(*upWav) <= p0) {
        refused |= UpWavEdit;
        m_upWavRule = QStringLiteral("above ") + kit::Format(QStringLiteral("%.1f"), {wavelengthOf(p0)});
    }
    // The check s1 != s0 skips this rule for a one-scan series, whose only scan is both ends.
    if (upScan && *upScan <= s0 && s1 != s0) {
        refused |= UpTimeEdit;
        m_upTimeRule = QStringLiteral("above ") + m_source.rangeText(s0).trimmed();
    }
    setView(p0, p1, s0, s1, check(typed.lowCount, TypedRangeValue(typed.lowCount, countRule()), LowCountEdit).value_or(0),
            check(typed.upCount, TypedRangeValue(typed.upCount, countRule()), UpCountEdit).value_or(m_defaultMaxCount));
    drawSurface();
    // Kept for brokenRule, which explains each refused edit.
    m_refused = refused;
    return refused;
}

QString SeriesView::brokenRule(RangeEdit edit) const
{
    if (!(m_refused & edit))
        return {};
    if (edit == UpWavEdit && !m_upWavRule.isEmpty())
        return m_upWavRule;
    if (edit == UpTimeEdit && !m_upTimeRule.isEmpty())
        return m_upTimeRule;
    // A text that is no number: the range of the series.
    if (edit == LowWavEdit || edit == UpWavEdit)
        return kit::Format(QStringLiteral("%.1f"), {wavelengthOf(m_startPixel)}) + QStringLiteral(" to ") +
               kit::Format(QStringLiteral("%.1f"), {wavelengthOf(m_stopPixel)});
    if (edit == LowTimeEdit || edit == UpTimeEdit)
        return m_source.rangeText(0).trimmed() + QStringLiteral(" to ") + m_source.rangeText(m_count - 1).trimmed();
    // For a refused count, the answer is the count rule's own range.
    return countRule().range();
}

void SeriesView::unzoom()
{
    if (!active())
        return;
    // The whole view is drawn first. spectrumUndoZoom then resets the wavelength axis before
    // traceUndoZoom reads it, so both undo-zooms end on all pixels and all scans.
    setView(m_startPixel, m_stopPixel, 0, m_count - 1, 0, m_defaultMaxCount);
    drawSurface();
    spectrumUndoZoom();
    traceUndoZoom();
}

void SeriesView::chartsFollowView()
{
    if (!active())
        return;
    // Moves both charts' bottom axes and both bars onto the view's range and refills the trace and
    // the spectrum. The count axes and the surface are left as they are.
    const int p0 = m_viewStartPixel, p1 = m_viewStopPixel;
    const int s0 = m_viewFirstScan, s1 = m_viewLastScan;
    m_spectrum.bottom = Spread(wavelengthOf(p0), wavelengthOf(p1));
    m_changes |= SpectrumAxesChanged;
    setPixelBar(p0, p1, keptPosition(m_pixelBar, p0, p1));
    showPixelTrace(m_pixelBar.position, s0, s1);
    m_trace.bottom = coordinateSpan(s0, s1);
    m_changes |= TraceAxesChanged;
    const int scan = keptPosition(m_scanBar, s0, s1);
    setScanBar(s0, s1, scan);
    m_currentScan = scan;
    showScanSpectrum(scan, p0, p1);
}

void SeriesView::setSpectrumAxes(ViewRange bottom, ViewRange left)
{
    m_spectrum.bottom = bottom;
    m_spectrum.left = left;
}

void SeriesView::setTraceAxes(ViewRange bottom, ViewRange left)
{
    m_trace.bottom = bottom;
    m_trace.left = left;
}

void SeriesView::setSpectrumOverlay(bool on)
{
    m_spectrumOverlay = on;
    m_changes |= OverlayChanged;
}

void SeriesView::setTraceOverlay(bool on)
{
    m_traceOverlay = on;
    m_changes |= OverlayChanged;
}

void SeriesView::scrollScan(ScrollCode code, int trackPosition)
{
    if (!active())
        return;
    const int at = m_scanBar.position;
    int scan = at;
    switch (code) {
    // Line and page steps stay within the view's scans. At scan 12 in a view starting at 10, a
    // page up of 2 or more leaves the scan at 12.
    case ScrollCode::LineUp: scan = m_viewFirstScan < at ? at - 1 : at; break;
    case ScrollCode::LineDown: scan = at < m_viewLastScan ? at + 1 : at; break;
    case ScrollCode::PageUp: scan = m_viewFirstScan + PageStep < at ? at - PageStep : at; break;
    case ScrollCode::PageDown: scan = at < m_viewLastScan - PageStep ? at + PageStep : at; break;
    case ScrollCode::Top: scan = m_viewFirstScan; break;
    case ScrollCode::Bottom: scan = m_viewLastScan; break;
    case ScrollCode::Position: scan = trackPosition; break;
    }
    // The result is clamped to the whole series, so a dragged position can leave the view's scans.
    m_currentScan = std::clamp(scan, 0, m_count - 1);
    m_scanBar.position = m_currentScan;
    m_changes |= ScrollBarsChanged;
    showScanSpectrum(m_currentScan, m_viewStartPixel, m_viewStopPixel);
}

void SeriesView::scrollPixel(ScrollCode code, int trackPosition)
{
    if (!active())
        return;
    const int at = m_pixelBar.position;
    int pixel = at;
    switch (code) {
    // Here the limits are the series' pixels, not the view's.
    case ScrollCode::LineUp: pixel = m_startPixel + 1 < at ? at - 1 : at; break;
    case ScrollCode::LineDown: pixel = at < m_stopPixel ? at + 1 : at; break;
    case ScrollCode::PageUp: pixel = m_startPixel + PageStep < at ? at - PageStep : at; break;
    case ScrollCode::PageDown: pixel = at < m_stopPixel - PageStep ? at + PageStep : at; break;
    case ScrollCode::Top: pixel = m_startPixel; break;
    case ScrollCode::Bottom: pixel = m_stopPixel; break;
    case ScrollCode::Position: pixel = trackPosition; break;
    }
    m_pixelBar.position = std::clamp(pixel, m_startPixel, m_stopPixel);
    m_changes |= ScrollBarsChanged;
    showPixelTrace(m_pixelBar.position, m_viewFirstScan, m_viewLastScan);
}

// --- the overlays --------------------------------------------------------------------------------

std::vector<platform::SurfacePoint> SeriesView::traceOverlay() const
{
    std::vector<platform::SurfacePoint> line;
    if (!m_traceOverlay || !active())
        return line;
    // The overlay follows the bar's pixel. It is sampled with the surface's scan step from the
    // same first scan, so its points fall on surface rows, and it is transposed like the surface.
    const int pixel = std::clamp(m_pixelBar.position, m_startPixel, m_stopPixel);
    const double x = wavelengthOf(pixel);
    const int step = stepFor(m_viewFirstScan, m_viewLastScan, SurfaceSteps);
    for (int s = m_viewFirstScan; s <= m_viewLastScan; s += step) {
        const double z = m_source.coordinate(s);
        const double y = m_source.value(s, pixel);
        line.push_back(m_transposed ? platform::SurfacePoint{z, y, x} : platform::SurfacePoint{x, y, z});
    }
    return line;
}

std::vector<platform::SurfacePoint> SeriesView::spectrumOverlay() const
{
    std::vector<platform::SurfacePoint> line;
    if (!m_spectrumOverlay || !active())
        return line;
    // Draws the bar's scan over the view's pixels, stepped like the surface's pixel axis.
    const int scan = std::clamp(m_scanBar.position, 0, m_count - 1);
    const double z = m_source.coordinate(scan);
    const int step = stepFor(m_viewStartPixel, m_viewStopPixel, SurfaceSteps);
    for (int p = m_viewStartPixel; p <= m_viewStopPixel; p += step) {
        const double x = wavelengthOf(p);
        const double y = m_source.value(scan, p);
        line.push_back(m_transposed ? platform::SurfacePoint{z, y, x} : platform::SurfacePoint{x, y, z});
    }
    return line;
}

} // namespace modes
