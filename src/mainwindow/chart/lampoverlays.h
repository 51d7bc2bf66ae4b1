#pragma once
// Lamp-line overlays of the main chart: the expected emission spectrum of a calibration lamp, each
// line of its line list drawn as a triangle as wide as the instrument's expected FWHM, the
// triangles of neighbouring lines adding up, scaled to the strongest line in view. The commands
// of the hidden menu "Load .lit" toggle them; the chart's autoscale redraws the active ones.
#include "core/settings/appsettings.h"
#include "state/kit/typedvalue.h"

#include <QString>
#include <vector>

namespace mainwindow {

struct ApplicationEntries;

enum class LampOverlay { Cal, Neon, Zinc, Cadmium, ArgonNir };
constexpr int LampOverlayCount = 5;

struct LampOverlayDef {
    QString menuItem;      // checked while the overlay is on
    QString lineFile;      // in the settings folder
    int slitSeries;        // main-chart series of the curve for the fitted slit
    int fibreSeries;       // the dotted curve for an 8 um fibre or 10 um slit; -1: none
    QString slitDefault;   // defaults of the width prompts
    QString fibreDefault;
    double heightScale;    // height of the strongest line in view
};

const LampOverlayDef &LampOverlayOf(LampOverlay overlay);

// The largest intensity of the lines whose interval wavelength -/+ width reaches into the open
// range (axisMin, axisMax); 10000 when that is below 1 (no line in view).
double LampLineScale(const core::LampLineList &lines, int count, double width, double axisMin, double axisMax);
// The points of one overlay curve: (150, 0), the first break point at 0, the summed triangles at
// every further break point (wavelength -/+ width and the wavelength of each line), the last break
// point at 0 and (3000, 0). No lines: no points.
void LampLineCurve(const core::LampLineList &lines, int count, double width, double scale, double heightScale,
                   std::vector<double> &x, std::vector<double> &y);
// What a typed width may be: above 0, and narrow enough for the curve's single-precision points.
kit::FieldRule LineWidthRule();

// The menu command of an overlay: off when its item is checked, else on with the lines read
// anew, unknown widths asked and the scale taken from the bottom axis' present range.
void ToggleLampOverlay(LampOverlay overlay, const ApplicationEntries &entries);
// Every overlay that is on, turned off and on again (autoscale).
void RedrawLampOverlays(const ApplicationEntries &entries);

} // namespace mainwindow
