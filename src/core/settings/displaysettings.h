#pragma once
// How the main chart looks from one run to the next: the axis ranges per display mode
// ("prefs.ini"), the cursor steps ("curstep.ini") and the pens of the first 20 series
// ("lines.ini"), all in ProgramDir. A missing or damaged file is replaced by the defaults.
#include <QColor>
#include <cstdint>

namespace core {

constexpr int ChartLineSeries = 20;

void LoadPrefsIni();
void SavePrefsIni();
void LoadCurStepIni();
void SaveCurStepIni();
// Applies "lines.ini" to global.ChartSeriesLines, or sets and writes the defaults.
void LoadLinesIni();
void SaveLinesIni();

// The default colour of a series in the platform's colour value.
int32_t DefaultSeriesColor(int series);

// The platform's colour value (red in the low byte, green, blue) and the chart's colour.
QColor ColorFromValue(int32_t value);
int32_t ColorValue(const QColor &color);

} // namespace core
