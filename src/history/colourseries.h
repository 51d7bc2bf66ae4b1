#pragma once
// The colour-of-object functions of a colour time series: the value of a function for the
// channel's current scan (the 81 transmittance samples through the colour library), its colour
// for the sample swatch, its texts in the window and the output file, and the window's charts
// and swatches for such a run.
#include "state/cie/labtorgb.h"

#include <QColor>
#include <QString>
#include <cstdint>

class QLabel;

namespace history {

class THisdrawForm;

// The texts of a colour function's parameter, illuminant and observer: the items of the colour
// form's lists at its indices (empty beyond them).
QString ColorParameterText(int f);
QString IlluminantText(uint8_t illuminant);
QString ObserverText(uint8_t observer);
// The parameter is a difference to the reference colour (dE, dL, da, db).
bool IsDifferenceParameter(int f);

// The value of colour function f by its parameter's text; "None" (or a text beyond the list)
// leaves it as it was. FunctionSaturated[f] is set when a sample's pixel is saturated. With lab,
// also L*, a*, b* for the sample swatch, from the same call of the library.
void ComputeColorValue(int f, double &value, cie::Triple *lab = nullptr);

// The screen colour of a library colour value (red in the low byte).
QColor ScreenColour(uint32_t colour);
// A swatch's background and its text in black or white; nothing changes when it shows them.
void SetSwatchColours(QLabel &panel, const QColor &background, bool blackText);

// The text after the five blanks of a colour function's description, and its line in the
// output file's header.
QString DescribeColorFunction(int f);
QString ColorFileDescription(int f);

// Axes and titles of charts 1 .. ActiveFunctionCount for a colour run.
void SetupColorCharts(THisdrawForm &w);
// The sample swatch of every chart whose function uses its channel, at the top right of the plot
// area, and the reference swatch beside it in the reference colour for a difference parameter.
void ShowColorSwatches(THisdrawForm &w);

} // namespace history
