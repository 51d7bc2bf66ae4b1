#pragma once
// The peak cursor of the main chart and its FWHM marks. A press with Ctrl moves the cursor to the
// nearest peak of a curve, with Shift to the nearest valley; Alt puts an FWHM mark on the nearest
// peak, whose width is measured anew at every paint. Curves are named by number: 1 .. 8 the
// channels' live curves, 9 .. 20 the saved-graph slots'.
#include <Qt>
#include <vector>

namespace platform {
class ChartSeries;
}

namespace mainwindow {

platform::ChartSeries *CurveSeries(int number);

// The local maximum of a curve nearest to screen x: the climb from the interval that holds x.
struct PeakSearch {
    int index = -1;  // point of the peak; -1 when nothing was found
    float y = 0;
    double x = 0;
    int first = 0, last = 0;  // the visible points searched
};
// False, and no peak, for a curve with fewer than two visible points.
bool CalcFwhmAt(int x, const platform::ChartSeries &series, PeakSearch &peak);

// Mark k (1-based): its half-maximum edges on screen and its width in nm (0 when a side does not
// fall to half the peak). A peak found within 0.5 nm of the mark's wavelength becomes the mark's
// wavelength. False when the mark is not drawn: its curve hidden, its wavelength off the bottom
// axis or fewer than two visible points; the mark is kept.
bool DrawFwhmMark(int k, int &left, int &right, float &fwhm);

// The curves a press may act on: the active channels', then the shown saved graphs', each with at
// least two visible points.
std::vector<int> PeakCursorCandidates();

// A press at screen x with Shift, Alt or Ctrl held; the comparisons are mirrored while the X axis
// is inverted.
void PeakCursorClick(int x, Qt::KeyboardModifiers shift);

} // namespace mainwindow
