#pragma once
// The one-line descriptions of a time series' functions, one per chart column: shown in the
// chart titles and text lines and given to the spreadsheet log as the functions' names.
#include "state/global.h"

#include <QString>
#include <array>
#include <cstdint>

namespace history {

// Every description starts with five blanks; kind 0: the history functions, 1: the colour and
// 2: the irradiance functions.
std::array<QString, 8> DescribeTimeSeriesFunctions(uint8_t kind);
// "Scope Mode." .. "Irradiance Mode." for measure mode 0 .. 3; empty for another.
QString MeasureModeText(uint8_t mode);
// The name of a function's channel; empty for a channel beyond the table.
QString DescribedChannelName(uint8_t channel);
// " Channel, between <from> and <to> nm. " of a function's wavelength window.
QString DescribedRange(const core::Global::HCFrecord &h);
// The descriptions the window and the output file's header share: an integral, a user defined
// function (its expression, then afterExpression, the channel labels it names with their channels'
// names, and its mode) and a peak.
QString DescribedIntegral(const core::Global::HCFrecord &h);
QString DescribedExpression(const core::Global::HCFrecord &h, QStringView afterExpression);
QString DescribedPeak(const core::Global::HCFrecord &h);

// The text after the five blanks for history function f (0 .. 7).
QString DescribeHistoryFunction(int f);

} // namespace history
