/*
 * Keeps the main chart's integral ranges: the curves a range may name, their storage in
 * integral.ini, their renumbering when instruments move between channels, and the value and
 * drawing of each range. Curve numbers start at 1: 1 .. MaxChannels name the live channel curves,
 * the next SavedGraphSlots numbers name the saved-graph displays, and 0 names none. CalcIntegral
 * clamps a range's limits and writes them back into global.IntegralRanges before it integrates.
 * DrawIntegralRanges calls it for each enabled range. FollowIntegralInstruments renumbers the
 * ranges in memory and the ranges in the file separately.
 */
#include "mainwindow/chart/integrals.h"

#include "mainwindow/chart/chartoverlays.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/chart/peakcursor.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/kit/filelookup.h"
#include "state/kit/settingsfile.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <cmath>

namespace mainwindow {

using core::global;

namespace {

// In CalcIntegral only the partial intervals at the two range ends are tested against this width.
// An end interval this narrow or narrower contributes nothing, which also keeps the interpolation
// from dividing by an interval of zero width.
constexpr double kNarrowInterval = 0.001;  // nm; an interval this narrow adds nothing

// Accepts 1 .. MaxChannels + SavedGraphSlots. For example, with 8 channels and 12 slots the valid
// numbers are 1 .. 20, and 0 or 21 fail.
bool validCurveNumber(int number)
{
    return number >= 1 && number <= core::MaxChannels + core::SavedGraphSlots;
}

} // namespace

// Gives the same numbering that validCurveNumber accepts: channel ch becomes ch + 1 and saved slot
// s becomes MaxChannels + 1 + s. A channel or slot without a series is left out, so the list can
// be empty.
std::vector<IntegralCurve> IntegralCurveList()
{
    std::vector<IntegralCurve> list;
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        if (const platform::ChartSeries *s = ChannelSeries(ch); s && core::ChannelIsActive(ch))
            list.push_back({s->title(), ch + 1});
    for (int slot = 0; slot < core::SavedGraphSlots; ++slot)
        if (const platform::ChartSeries *s = DisplaySeries(slot); s && global.SavedGraphShown[slot] == 1)
            list.push_back({s->title(), core::MaxChannels + 1 + slot});
    return list;
}

// Reads the flag and number of every range first, then the From, To and Factor triples, in the
// same order WriteIntegralFile writes them. A stored number outside the valid curve numbers
// becomes 0 instead of failing.
IntegralRangeTable ReadIntegralFile(const QString &path)
{
    kit::SettingsReader r(path);
    IntegralRangeTable ranges{};
    for (auto &range : ranges) {
        range.Enabled = r.readFlag();
        const int number = r.readInt();
        range.Series = static_cast<int16_t>(validCurveNumber(number) ? number : 0);
    }
    for (auto &range : ranges) {
        range.FromWavelength = r.readSingle();
        range.ToWavelength = r.readSingle();
        range.Factor = r.readSingle();
    }
    return ranges;
}

// Writes the same two blocks ReadIntegralFile expects: the flag and number of each range, then its
// three values. An invalid curve number is written as 0.
void WriteIntegralFile(const QString &path, const IntegralRangeTable &ranges)
{
    kit::SettingsWriter w(path);
    for (const auto &range : ranges) {
        w.writeFlag(range.Enabled);
        w.writeInt(validCurveNumber(range.Series) ? range.Series : 0);
    }
    for (const auto &range : ranges) {
        w.writeReal(range.FromWavelength);
        w.writeReal(range.ToWavelength);
        w.writeReal(range.Factor);
    }
    w.commit();
}

// Example: the list holds curves 1 and 9. A range on 3 is disabled and moves to 1. A range on 9
// stays as it is. A range on 0 is disabled and stays on 0.
void KeepListedCurves(IntegralRangeTable &ranges, const std::vector<IntegralCurve> &list)
{
    for (auto &range : ranges) {
        const bool listed = std::any_of(list.begin(), list.end(),
                                        [&range](const IntegralCurve &c) { return c.series == range.Series; });
        if (listed)
            continue;
        range.Enabled = false;
        if (validCurveNumber(range.Series))
            range.Series = static_cast<int16_t>(list.empty() ? 0 : list.front().series);
    }
}

// Only channel curves (1 .. MaxChannels) are looked at, so saved-graph numbers never change here.
// A range's old channel gives its serial in before; the serial's position in now gives the new
// number. Example: before {A, B}, now {B, A}: a range on 2 (B) becomes 1. If B is gone the range
// becomes 0 and is disabled.
bool RenumberChannelCurves(IntegralRangeTable &ranges, const core::PerChannel<QString> &before,
                           const core::PerChannel<QString> &now)
{
    bool changed = false;
    for (auto &range : ranges) {
        if (range.Series < 1 || range.Series > core::MaxChannels)
            continue;
        const QString &serial = before[static_cast<std::size_t>(range.Series - 1)];
        if (serial.isEmpty())
            continue;
        const auto at = std::find(now.begin(), now.end(), serial);
        // The position found is zero-based, hence the + 1; a serial absent from now gives 0.
        const auto series = static_cast<int16_t>(at == now.end() ? 0 : at - now.begin() + 1);
        if (series == range.Series)
            continue;
        range.Series = series;
        range.Enabled = range.Enabled && series != 0;
        changed = true;
    }
    return changed;
}

void FollowIntegralInstruments()
{
    // The window configured for no instrument before: nothing to follow.
    const core::PerChannel<QString> &before = global.ConfiguredSerials;
    const core::PerChannel<QString> now = core::ChannelSerials();
    // Equal serials need no renumbering. An all-empty before means the last configuration knew no
    // instrument.
    if (before == now || std::all_of(before.begin(), before.end(), [](const QString &s) { return s.isEmpty(); }))
        return;
    // The ranges in memory are renumbered even when no file exists. The file's ranges are
    // renumbered on their own because they may differ from those in memory.
    RenumberChannelCurves(global.IntegralRanges, before, now);
    const QString path = kit::FindFile(core::SettingsPath(IntegralFileName));
    if (path.isEmpty())
        return;
    IntegralRangeTable stored{};
    // A damaged file is the dialog's to keep aside when it opens.
    try {
        stored = ReadIntegralFile(path);
    } catch (const platform::EInOutError &) {
        return;
    } catch (const platform::EConvertError &) {
        return;
    }
    // The file is rewritten only when one of its ranges moved.
    if (!RenumberChannelCurves(stored, before, now))
        return;
    try {
        WriteIntegralFile(path, stored);
    } catch (const platform::EInOutError &e) {
        // A failed write is shown and not rethrown, so the configuration that called this goes on.
        platform::ShowMessage(e.message());
    }
}

// Example: an axis of 380.6 .. 1050.9 gives From 381 and To 1050 for every range.
IntegralRangeTable DefaultIntegralRanges(const std::vector<IntegralCurve> &list, double axisMin, double axisMax)
{
    IntegralRangeTable ranges{};
    for (auto &range : ranges) {
        range.Enabled = false;
        range.Series = static_cast<int16_t>(list.empty() ? 0 : list.front().series);
        range.FromWavelength = std::trunc(axisMin) + 1;
        range.ToWavelength = std::trunc(axisMax);
        range.Factor = 1;
    }
    return ranges;
}

// first and last are both visible points, so last <= first means fewer than two. Example: visible
// x {400, 401, 402, 403} at 0 .. 3 and x 401.5. Neither end check holds, and the search over 0 ..
// 1 ends at 1, because 401.5 lies past xs[1] but within xs[2]. The result is interval 1, points
// 401 to 402.
int FindSeriesIndex(const platform::ChartSeries &series, double x)
{
    const int first = series.firstVisibleIndex();
    const int last = series.lastVisibleIndex();
    if (first < 0 || last <= first)
        return -1;
    const std::span<const double> xs = series.xValues();
    if (xs[first] >= x)
        return first;
    if (xs[last - 1] <= x)
        return last - 1;
    // The points are in ascending order: the first interval whose end reaches x, by halving.
    int lo = first;
    int hi = last - 2;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (x <= xs[mid + 1])
            hi = mid;
        else
            lo = mid + 1;
    }
    return xs[lo] <= x && x <= xs[lo + 1] ? lo : -1;
}

// The outputs are zeroed first, so every early return reports no value and no positions. When From
// lies above To, i1 > i2 and the sum stays 0. Example: points (400, 2), (401, 4), (402, 4) and the
// range 400.5 .. 401.5. The first part is 0.5 * (3 + 4) / 2 = 1.75 and the last part is 0.5 * (4 +
// 4) / 2 = 2, so the value is 3.75 times Factor.
void CalcIntegral(int index, int &fromPos, int &toPos, double &value)
{
    fromPos = toPos = 0;
    value = 0;
    const platform::Chart *chart = MainChart();
    if (!chart || index < 0 || index >= core::Global::IntegralRangeCount)
        return;
    core::Global::IntegralRange &range = global.IntegralRanges[static_cast<std::size_t>(index)];
    const platform::ChartSeries *series = CurveSeries(range.Series);
    if (!series || !series->visible() || series->count() < 2)
        return;
    const std::span<const double> x = series->xValues();
    const std::span<const double> y = series->yValues();
    // The clamped limits are stored back into the range, so they stay clamped for later calls.
    if (x.front() > range.FromWavelength)
        range.FromWavelength = x.front();
    if (series->maxX() < range.ToWavelength)
        range.ToWavelength = series->maxX();
    const double from = range.FromWavelength;
    const double to = range.ToWavelength;

    const platform::ChartAxis &axis = chart->bottomAxis();
    const double axisMin = axis.minimum();
    const double axisMax = axis.maximum();
    const auto position = [&](double w) { return axisMin <= w && w <= axisMax ? axis.calcPosition(w) : 0; };
    fromPos = position(from);
    toPos = position(to);
    // A limit outside the axis range gets position 0, which ends the calculation; a limit drawn at
    // screen x 0 counts the same.
    if (fromPos <= 0 || toPos <= 0)
        return;
    const int i1 = FindSeriesIndex(*series, from);
    const int i2 = FindSeriesIndex(*series, to);
    if (i1 < 0 || i2 < 0)
        return;

    const auto wide = [&](int i) { return std::abs(x[i + 1] - x[i]) > kNarrowInterval; };
    // The curve at w, on the line through points i and i + 1.
    const auto at = [&](int i, double w) { return y[i] + (y[i + 1] - y[i]) * (w - x[i]) / (x[i + 1] - x[i]); };
    double sum = 0;
    if (i1 == i2) {
        if (wide(i1))
            sum = (to - from) * (at(i1, from) + at(i1, to)) / 2;
    } else if (i1 < i2) {
        if (wide(i1))
            sum += (x[i1 + 1] - from) * (at(i1, from) + y[i1 + 1]) / 2;
        for (int k = i1 + 1; k < i2; ++k)
            sum += (x[k + 1] - x[k]) * (y[k] + y[k + 1]) / 2;
        if (wide(i2))
            sum += (to - x[i2]) * (y[i2] + at(i2, to)) / 2;
    }
    value = sum * range.Factor;
}

// CurveSeries(range.Series) cannot be null at the draw call, because CalcIntegral leaves the value
// at 0 whenever that series is missing.
void DrawIntegralRanges(QPainter &painter)
{
    if (!MainChart() || !core::MainUi().checked(ui::Integrals1))
        return;
    for (int b = 0; b < core::Global::IntegralRangeCount; ++b) {
        const core::Global::IntegralRange &range = global.IntegralRanges[static_cast<std::size_t>(b)];
        if (!range.Enabled)
            continue;
        int left = 0;
        int right = 0;
        double value = 0;
        CalcIntegral(b, left, right, value);
        if (std::abs(value) > 0)
            DrawIntegralRange(painter, b, left, right, value, CurveSeries(range.Series)->color());
    }
}

} // namespace mainwindow
