/*
 * Finds the peak or valley of a chart curve nearest a screen x, both for cursor presses and for
 * FWHM marks. Curves travel by number: PeakCursorCandidates lists the usable ones, and CurveSeries
 * turns a number into its series. PeakCursorClick picks a curve, finds the interval under x with
 * StartInterval, then walks with Climb. It then either appends a mark to the global mark arrays or
 * moves the cursor and reports the point. DrawFwhmMark reads a stored mark back, finds its peak
 * again through CalcFwhmAt and measures its half-maximum edges in screen pixels.
 */
#include "mainwindow/chart/peakcursor.h"

#include "mainwindow/chart/Tpeakform.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/chart/mainchartcursor.h"
#include "mainwindow/chart/peakgeometry.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <cmath>

namespace mainwindow {

using namespace core;

namespace {

// The visible points first .. last of a curve that has at least two.
bool visiblePoints(const platform::ChartSeries &series, int &first, int &last)
{
    // A negative index means nothing is visible. Requiring last > first lets Climb read y[j + 1]
    // for any start up to last - 1.
    first = series.firstVisibleIndex();
    last = series.lastVisibleIndex();
    return first >= 0 && last > first;
}

// Read at every search, so StartInterval mirrors its comparisons as soon as the menu item changes.
bool axisInverted()
{
    return MainUi().checked(ui::InvertXAxis1);
}

} // namespace

// Numbers outside 1 .. MaxChannels, including 0 and negatives, go to DisplaySeries. For example,
// MaxChannels + 1 gives slot 0.
platform::ChartSeries *CurveSeries(int number)
{
    if (number >= 1 && number <= MaxChannels)
        return ChannelSeries(number - 1);
    return DisplaySeries(number - 1 - MaxChannels);
}

// Reset first, so a false return leaves index at -1.
bool CalcFwhmAt(int x, const platform::ChartSeries &series, PeakSearch &peak)
{
    peak = PeakSearch{};
    if (!visiblePoints(series, peak.first, peak.last))
        return false;
    const int start =
        StartInterval(x, peak.first, peak.last, [&series](int i) { return series.calcXPos(i); }, axisInverted());
    // Always climbs towards a peak, never a valley, whatever modifiers the press had.
    peak.index = Climb(series.yValues(), start, peak.first, peak.last, false);
    peak.x = series.x(peak.index);
    peak.y = static_cast<float>(series.y(peak.index));
    return true;
}

// The outputs are zeroed before any check, so every false return yields 0, 0 and a width of 0.
bool DrawFwhmMark(int k, int &left, int &right, float &fwhm)
{
    Global &g = global;
    left = right = 0;
    fwhm = 0;
    const platform::Chart *chart = MainChart();
    if (!chart || k < 1 || k > Global::MaxFwhmMarks)
        return false;
    // w refers to the stored mark, so snapping it below moves the mark itself.
    const platform::ChartSeries *series = CurveSeries(g.FwhmMarkSeries[k - 1]);
    float &w = g.FwhmMarkWavelength[k - 1];
    const platform::ChartAxis &axis = chart->bottomAxis();
    // A mark outside the bottom axis range is skipped but kept. It is drawn again once the axis
    // covers it.
    if (!series || !series->visible() || w < axis.minimum() || w > axis.maximum())
        return false;
    PeakSearch peak;
    if (!CalcFwhmAt(axis.calcPosition(w), *series, peak))
        return false;
    // Only a peak that was searched moves the mark or gives it edges.
    if (std::abs(peak.x - w) < 0.5)
        w = static_cast<float>(peak.x);
    // The edges come back in nm and become screen x through the same axis as the mark.
    const HalfMaximum edges =
        HalfMaximumEdges(series->xValues(), series->yValues(), peak.index, peak.y, peak.first, peak.last);
    left = axis.calcPosition(edges.left);
    right = axis.calcPosition(edges.right);
    fwhm = edges.width();
    return true;
}

// Channels come first, then saved slots, numbered as CurveSeries expects. A curve with fewer than
// two visible points is left out.
std::vector<int> PeakCursorCandidates()
{
    std::vector<int> numbers;
    const auto drawn = [](const platform::ChartSeries *series) {
        int first = 0, last = 0;
        return series && visiblePoints(*series, first, last);
    };
    for (int ch = 0; ch < MaxChannels; ++ch)
        if (ChannelIsActive(ch) && drawn(ChannelSeries(ch)))
            numbers.push_back(ch + 1);
    for (int slot = 0; slot < SavedGraphSlots; ++slot)
        if (global.SavedGraphShown[slot] == 1 && drawn(DisplaySeries(slot)))
            numbers.push_back(MaxChannels + 1 + slot);
    return numbers;
}

void PeakCursorClick(int x, Qt::KeyboardModifiers shift)
{
    Global &g = global;
    const bool ctrl = shift & Qt::ControlModifier;
    const bool valley = shift & Qt::ShiftModifier;
    const bool alt = shift & Qt::AltModifier;
    // The FWHM menu option gates only Alt presses. Without it, the press does nothing beyond the
    // message.
    if (alt && !MainUi().checked(ui::DisplayFWHMinGraphafterselection1)) {
        platform::MessageDlg(
            QStringLiteral("Menu Setup-Options-Full Width Half Max needs to be enabled to activate FWHM calculations"),
            platform::MsgDlgType::Information, platform::mbOK);
        return;
    }
    // Any press without Ctrl and without Shift adds a mark. With Alt held it reaches here only
    // when the FWHM option is on.
    const bool marking = !ctrl && !valley;
    // The mark list is full: further marks are not taken.
    if (marking && g.FwhmMarkCount >= Global::MaxFwhmMarks)
        return;

    const std::vector<int> candidates = PeakCursorCandidates();
    if (candidates.empty())
        return;
    // With one candidate no choice is offered. Otherwise SelectGraph gets the list and the
    // modifiers.
    const int chosen = candidates.size() == 1 ? candidates.front() : SelectGraph(candidates, shift);
    const platform::ChartSeries *series = CurveSeries(chosen);
    platform::Chart *chart = MainChart();
    int first = 0, last = 0;
    if (!chart || !series || !visiblePoints(*series, first, last))
        return;

    const int start = StartInterval(x, first, last, [series](int i) { return series->calcXPos(i); }, axisInverted());
    // Shift turns the climb downhill, towards the nearest valley.
    const int j = Climb(series->yValues(), start, first, last, valley);
    const float xp = static_cast<float>(series->x(j));
    const double yp = series->y(j);

    if (marking) {
        // FwhmMarkCount was checked against MaxFwhmMarks above, so this slot exists. The replot
        // lets DrawFwhmMark measure the new mark.
        g.FwhmMarkWavelength[g.FwhmMarkCount] = xp;
        g.FwhmMarkSeries[g.FwhmMarkCount] = static_cast<uint8_t>(chosen);
        ++g.FwhmMarkCount;
        chart->requestReplot();
        return;
    }
    // The cursor goes on without the button's own action: the step buttons keep their visibility.
    MainUi().setChecked(ui::cronoffbtn, true);
    SetCursorWavelength(xp);
    // During a measurement the overlay is not repainted here.
    if (!g.Measuring) {
        CursorLineDrawn();
        chart->repaintOverlay();
    }
    // The wording follows Ctrl alone. Shift alone reports "Valley at". The wavelength is shown
    // with two decimals.
    platform::MessageDlg((ctrl ? QStringLiteral("Peak at ") : QStringLiteral("Valley at ")) + kit::FixedText(xp, 2) +
                             QStringLiteral("nm.") + QChar(13) + QStringLiteral("Amplitude = ") + kit::FormatValue(yp),
                         platform::MsgDlgType::Information, platform::mbOK);
}

} // namespace mainwindow
