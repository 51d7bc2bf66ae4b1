#pragma once
// Lets queued work run: pending events, then the chart's held-back repaint (a repaint within a
// screen frame of the last one waits for the frame's end).
#include "platform/chart/chart.h"

namespace testsupport {

void Settle(const platform::Chart *chart);
// Lets pending events run and every frame the display clock holds back pass.
void SettleFrames();

} // namespace testsupport
