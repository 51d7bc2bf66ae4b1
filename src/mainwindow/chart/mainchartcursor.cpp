/*
 * Keeps the chart cursor's position in two forms, the wavelength CursorWavelength and the screen
 * pixel CursorX, and makes each follow the other. SetCursorWavelength goes from wavelength to
 * pixel, and CursorLineDrawn goes back from pixel to wavelength while the line is dragged. The
 * status texts read each curve at the cursor through ValueAtCursor, and they are built in
 * per-channel static storage. The mouse handlers share the CursorDragging flag: GrabCursor sets
 * it, DragCursor needs it and ReleaseCursor clears it.
 */
#include "mainwindow/chart/mainchartcursor.h"

#include "core/acquisition/startstop.h"
#include "core/settings/displaysettings.h"
#include "core/settings/typedfields.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/chart/savedgraphs.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/shorttext.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <array>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <optional>

namespace mainwindow {

using namespace core;

namespace {

// A status text put together in kept storage, so that the texts written at every frame take
// nothing from the heap.
const QString &keptText(QString &text, std::initializer_list<QStringView> parts)
{
    qsizetype size = 0;
    for (const QStringView part : parts)
        size += part.size();
    // A buffer that is shared or too small is replaced. Otherwise the same storage is written
    // again, so the texts written at every frame do not allocate.
    if (!text.isDetached() || text.capacity() < size) {
        QString fresh;
        fresh.reserve(std::max<qsizetype>(size, 32));
        text = std::move(fresh);
    }
    text.resize(0);
    for (const QStringView part : parts)
        text.append(part);
    return text;
}

// A wavelength typed into the cursor's edit; a text that is no number is told with the chart's
// wavelength range and leaves w. A number beyond the chart puts the cursor at its edge.
void takeTypedWavelength(const QString &text, double &w)
{
    // The rule is named with the axis range so that a rejected text is reported with that range.
    // When TakeTypedText yields nothing, w keeps the value the caller passed.
    kit::FieldRule rule = kit::FieldRule::Double();
    if (platform::Chart *chart = MainChart())
        rule.named(kit::FixedText(chart->bottomAxis().minimum(), 3) + QStringLiteral(" to ") +
                   kit::FixedText(chart->bottomAxis().maximum(), 3));
    if (const std::optional<double> typed = core::TakeTypedText(text, rule))
        w = *typed;
}

// A cursor step: a distance the cursor moves, so above 0.
kit::FieldRule cursorStepRule()
{
    return kit::FieldRule::Double().above(0);
}

} // namespace

bool CursorOn()
{
    return MainUi().checked(ui::cronoffbtn);
}

void SetCursorWavelength(double w)
{
    Global &g = global;
    if (platform::Chart *chart = MainChart()) {
        const platform::ChartAxis &axis = chart->bottomAxis();
        const double min = axis.minimum();
        const double max = axis.maximum();
        // The comparisons use <= and >=, so an end value also moves inside. Example: on a 400 ..
        // 800 axis, 300 or 400 becomes 404 and 900 becomes 796. Without a chart, w is kept as
        // given and CursorX is not changed.
        if (w <= min)
            w = min + 0.01 * (max - min);
        if (w >= max)
            w = max - 0.01 * (max - min);
        g.CursorX = axis.calcPosition(w);
    }
    MainUi().setText(ui::EditWav, kit::FixedText(w, 3));
    g.CursorWavelength = static_cast<float>(w);
}

QColor CursorLineColor(const QColor &background)
{
    // Only the top bit of the green byte is flipped, so the line always differs from the
    // background. Example: white 0xFFFFFF gives 0xFF7FFF.
    return QColor::fromRgb(background.rgb() ^ 0x008000u);
}

void CursorLineDrawn()
{
    Global &g = global;
    platform::Chart *chart = MainChart();
    if (g.CursorDragging && chart) {
        // The wavelength is read back from the 3-decimal text, so CursorWavelength equals what the
        // edit shows.
        const QString text = kit::FixedText(chart->bottomAxis().calcValue(g.CursorX), 3);
        MainUi().setText(ui::EditWav, text);
        if (const kit::TypedValue w = kit::ReadTyped(text, kit::FieldRule::Double()); w.taken())
            g.CursorWavelength = static_cast<float>(w.value);
    }
    if (!g.Measuring)
        UpdateCursorStatus();
}

void ValueAtCursor(uint8_t source, uint8_t channel, float &value, double wavelength)
{
    platform::Chart *chart = MainChart();
    // Any source other than LiveSource is taken as a saved-graph slot.
    const platform::ChartSeries *series = source == LiveSource ? ChannelSeries(channel) : DisplaySeries(source);
    if (!chart || !series) {
        value = 0;
        return;
    }
    const platform::ChartAxis &axis = chart->bottomAxis();
    if (wavelength < axis.minimum() || wavelength > axis.maximum()) {
        value = 0;
        return;
    }
    const int x = axis.calcPosition(wavelength);
    const bool inverted = MainUi().checked(ui::InvertXAxis1);
    const int last = series->lastVisibleIndex();
    int i = series->firstVisibleIndex();
    if (i < 0) {
        value = 0;
        return;
    }
    // The points are ordered along the axis, so their screen positions are too: the first point
    // at or past x is found by halving, and the interval is the one ending there.
    const auto reached = [&](int k) {
        const int p = series->calcXPos(k);
        return inverted ? p <= x : p >= x;
    };
    // hi starts one past the last visible point, so lo == last + 1 means no visible point reaches
    // x.
    int lo = i;
    int hi = last + 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (reached(mid))
            hi = mid;
        else
            lo = mid + 1;
    }
    // The result is 0 when no point reaches x, when fewer than two points are visible, or when x
    // lies before the first visible point. A first point exactly at x is kept.
    if (lo > last || last <= i || (lo == i && series->calcXPos(i) != x)) {
        value = 0;
        return;
    }
    // When the first point is exactly at x, the interval is that point and the next one. Otherwise
    // it is the point before lo and lo.
    i = lo == i ? i : lo - 1;
    const int p0 = series->calcXPos(i);
    const int p1 = series->calcXPos(i + 1);
    // Example: p0 = 100, p1 = 110 and x = 104 give t = 0.4. With y values 10 and 20 the result is
    // 14. Equal positions take the midpoint.
    const double t = p1 == p0 ? 0.5 : double(x - p0) / double(p1 - p0);
    const double v = series->y(i) + (series->y(i + 1) - series->y(i)) * t;
    // A value that is not finite leaves value as the caller passed it.
    if (std::isfinite(v))
        value = static_cast<float>(v);
}

void UpdateCursorStatus()
{
    Global &g = global;
    WindowModel &model = MainUi();
    // Static arrays keep one buffer per channel for keptText and SetCountText across calls.
    static std::array<QString, MaxChannels> amplitudes, intTimes, averages;
    for (int ch = 0; ch < MaxChannels; ++ch) {
        // Only channels whose active flag is exactly 1 get an amplitude text.
        if (g.ChannelActive[ch] != 1)
            continue;
        float value = 0;
        ValueAtCursor(LiveSource, static_cast<uint8_t>(ch), value, g.CursorWavelength);
        const QString &text = keptText(amplitudes[static_cast<std::size_t>(ch)],
                                       {u"Amplitude: ", kit::ValueText(value).view()});
        model.setPanelText(StatusBarName(ch), 2, text);
    }
    if (g.SavedGraphDisplayed) {
        try {
            for (int slot = 0; slot < SavedGraphSlots; ++slot)
                if (g.SavedGraphShown[slot] == 1)
                    UpdateSavedGraphTitle(slot);
        } catch (const std::exception &) {
            // A title line that cannot be rewritten keeps its old text.
        }
    }
    // While a run goes on, each channel's time and averages are those of its last scan in the run;
    // otherwise, and before that scan, the ones in force.
    const bool measuring = StartStopShowsStop() || g.TimeSeriesRunning;
    const int channels = std::clamp<int>(g.NrOfChannels, 0, MaxChannels);
    for (int ch = 0; ch < channels; ++ch) {
        const QString &bar = StatusBarName(ch);
        // A channel's scan settings count only when they are known and come from the current run
        // number.
        const bool scanOfTheRun = measuring && g.ScanConfigKnown[ch] && g.ScanRuns[ch] == g.RunNumber;
        const MeasConfig &m = scanOfTheRun ? g.ScanConfigs[ch] : g.MeasConfigs[ch];
        const auto at = static_cast<std::size_t>(ch);
        model.setPanelText(bar, 6, keptText(intTimes[at], {u"Inttime: ", kit::FixedShortText(m.IntegrationTime, 2).view(), u" ms"}));
        kit::SetCountText(averages[at], u"Averages: ", m.NrOfAverages);
        model.setPanelText(bar, 7, averages[at]);
    }
}

void EditWavExit()
{
    Global &g = global;
    const QString text = MainUi().text(ui::EditWav);
    double w = g.CursorWavelength;
    // An empty edit keeps the current wavelength. SetCursorWavelength still pulls it inside the
    // axis.
    if (!text.isEmpty())
        takeTypedWavelength(text, w);
    SetCursorWavelength(w);
    if (CursorOn())
        CursorLineDrawn();
    RepaintMainChart();
}

void CursorButtonClicked()
{
    const bool on = CursorOn();
    for (const QString &button : {ui::crdleft, ui::crleft, ui::crright, ui::crdright})
        MainUi().setVisible(button, on);
    // While a measurement runs, only the step buttons' visibility changes, and the line is left to
    // the next paint.
    if (global.Measuring)
        return;
    if (on)
        CursorLineDrawn();
    if (platform::Chart *chart = MainChart())
        chart->repaintOverlay();
}

bool GrabCursor(int x)
{
    if (!CursorOn())
        return false;
    // A press farther than 2 pixels from the line clears any earlier grab.
    global.CursorDragging = std::abs(x - global.CursorX) < 3;
    return global.CursorDragging;
}

bool DragCursor(QPoint pos)
{
    platform::Chart *chart = MainChart();
    // A move outside the plot area returns false but keeps the grab, so the drag resumes when the
    // pointer comes back.
    if (!CursorOn() || !global.CursorDragging || !chart || !chart->plotArea().contains(pos))
        return false;
    global.CursorX = pos.x();
    CursorLineDrawn();
    chart->repaintOverlay();
    return true;
}

bool OverCursorLine(int x)
{
    return CursorOn() && std::abs(x - global.CursorX) <= 2;
}

void ReleaseCursor()
{
    if (CursorOn())
        global.CursorDragging = false;
}

void StepCursor(CursorStep step, bool askStep)
{
    Global &g = global;
    // The step sizes are read from the file before use, so a size changed elsewhere takes effect
    // at once.
    LoadCurStepIni();
    const bool big = step == CursorStep::BigLeft || step == CursorStep::BigRight;
    // size refers to the Global field, so a typed step replaces the stored step itself.
    double &size = big ? g.CursorStepLarge : g.CursorStepSmall;
    if (askStep) {
        const QString caption = big ? QStringLiteral("Set Big Step Cursor Movement")
                                    : QStringLiteral("Set Small Step Cursor Movement");
        const QString prompt = big ? QStringLiteral("Set cursor movement in nm for \"<<\" and \">>\"")
                                   : QStringLiteral("Set cursor movement in nm for \"<\" and \">\"");
        QString text = kit::FormatValue(size);
        // A cancelled query, or a text that is not a number above 0, leaves the step size
        // unchanged.
        const std::optional<double> typed =
            platform::InputQuery(caption, prompt, text) ? core::TakeTypedText(text, cursorStepRule()) : std::nullopt;
        if (typed) {
            size = *typed;
            const UserSave userSave;
            SaveCurStepIni();
        }
    }
    // A text that is no number starts the step from the cursor's wavelength.
    double w = g.CursorWavelength;
    takeTypedWavelength(MainUi().text(ui::EditWav), w);
    // Example: a wavelength of 500 with a small step of 0.5 gives 499.5 to the left and 500.5 to
    // the right.
    w += (step == CursorStep::BigLeft || step == CursorStep::SmallLeft) ? -size : size;
    g.CursorWavelength = static_cast<float>(w);
    MainUi().setText(ui::EditWav, kit::FixedText(w, 3));
    // SetCursorWavelength then pulls a step past the axis 1 % inside it and rewrites the edit and
    // CursorWavelength.
    SetCursorWavelength(w);
    UpdateCursorStatus();
    if (!g.Measuring)
        RepaintMainChart();
}

} // namespace mainwindow
