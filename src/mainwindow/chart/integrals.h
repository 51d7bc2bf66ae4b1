#pragma once
// Integral ranges of the main chart: up to ten wavelength ranges, each on one curve and with a
// factor, whose integrals (trapezoids over the curve's points as drawn) are shaded and written on
// the chart after every paint while "&Integrals" is checked. Kept in "integral.ini": ten pairs of
// flag and curve number, then From, To and Factor of each range. A range on a channel's curve
// belongs to the instrument on that channel: its number follows the instrument when a device
// change moves it.
#include "state/global.h"

#include <QString>
#include <array>
#include <vector>

class QPainter;

namespace platform {
class ChartSeries;
}

namespace mainwindow {

using IntegralRangeTable = std::array<core::Global::IntegralRange, core::Global::IntegralRangeCount>;

// A curve the dialog offers: its title and its number.
struct IntegralCurve {
    QString title;
    int series = 0;
};
// The active channels' live curves in channel order, then the shown saved graphs' curves.
std::vector<IntegralCurve> IntegralCurveList();

// The settings folder's file of the ranges.
inline const QString IntegralFileName = QStringLiteral("integral.ini");

// Reads "integral.ini" (the values rounded to single precision); throws platform::EInOutError.
IntegralRangeTable ReadIntegralFile(const QString &path);
void WriteIntegralFile(const QString &path, const IntegralRangeTable &ranges);
// A range whose curve is not in the list is disabled and takes the first listed curve (none when
// the list is empty); one without a curve (its instrument went) is disabled and stays without one,
// so that it names no other instrument.
void KeepListedCurves(IntegralRangeTable &ranges, const std::vector<IntegralCurve> &list);

// Ranges on a channel's curve renumbered from the instruments at the channels before to those
// now (serial numbers; an empty one is no instrument known, whose ranges keep their number): each
// follows its instrument; one whose instrument went is disabled and has no curve. True when a
// range changed.
bool RenumberChannelCurves(IntegralRangeTable &ranges, const core::PerChannel<QString> &before,
                           const core::PerChannel<QString> &now);
// At every full configuration of the window: the ranges in use and "integral.ini" renumbered from
// the instruments their numbers named at the configuration before (global.ConfiguredSerials) to
// those now (a file that cannot be read is left to the dialog, a failed write is told and leaves
// it whole); nothing when that one had no instrument.
void FollowIntegralInstruments();
// The ranges of a first opening: disabled, on the first listed curve, from the integer part of
// the bottom axis minimum + 1 to the integer part of its maximum, factor 1.
IntegralRangeTable DefaultIntegralRanges(const std::vector<IntegralCurve> &list, double axisMin, double axisMax);

// The interval [index, index + 1] of the curve's visible points that holds x: the first visible
// point when x lies at or before it, the one before the last when x lies at or past that; -1 when
// none holds x or the curve has fewer than two visible points.
int FindSeriesIndex(const platform::ChartSeries &series, double x);

// Integral of range index (0 .. 9) over its curve as drawn, times its factor, and the screen x of
// its limits. The limits are first clamped to the curve's first and largest x and kept so. Gives
// 0 (and no positions for a hidden curve) when the curve is hidden or has fewer than two points
// or visible points, or a limit lies off the bottom axis. The value is a double: a factor near
// the largest float times any sizable area is beyond a float.
void CalcIntegral(int index, int &fromPos, int &toPos, double &value);

// While "&Integrals" is checked: every enabled range with a value other than 0.
void DrawIntegralRanges(QPainter &painter);

} // namespace mainwindow
