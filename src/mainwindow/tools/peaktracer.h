#pragma once
// The peak tracer's computations: the highest point of one channel strictly inside the visible
// wavelength range, its full width at half maximum over all the channel's points, the pulse
// width of a transform-limited femtosecond pulse of that width, and the peak file ".lad" that
// the tracer's Save appends records to.
#include <QPoint>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

namespace mainwindow {

struct PeakTrace {
    bool found = false;  // a point lies strictly inside the range (and above -9999)
    float peak = 0;
    float peakWavelength = 0;
    float fwhm = 0;      // -1 when a side does not fall to half the peak before the last point
};

// Points of the channel's measured pixels in the current mode, and their resampled spline;
// kept between calls so that a trace allocates nothing once they have grown.
struct PeakTraceBuffers {
    std::vector<double> x, y, splineX, splineY;
};

// The trace of channel ch over the visible range (axisMin, axisMax), both limits excluded. An
// inactive channel gives a found trace of zeros. With the channel's spline on, the points are
// the resampled spline.
PeakTrace FindPeakAndFwhm(int ch, double axisMin, double axisMax, PeakTraceBuffers &buffers);

// Femtoseconds: 0.315 (time-bandwidth product of a sech² pulse) x lambda² / (c x fwhm), c in
// nm/s; 0 when the width is not positive.
double PulseWidth(float peakWavelength, float fwhm);

// The unit of the tracer's intensity in mode 0 .. 3.
QString PeakTracerUnit(int mode);
// Top left corner of the tracer beside the main window's right edge, at 0.3 of its bottom.
QPoint PeakTracerPlacement(const QRect &mainWindow, int tracerWidth);

// DataDir + ExperimentName + ".lad".
QString PeakFilePath();
// Records in the peak file: its lines less the header and the empty line; 0 without a file.
int CountPeakRecords(const QString &fileName);
// The file anew with its header line and one empty line.
void CreatePeakFile(const QString &fileName);
// One record: date, time, then the texts given, separated by ";".
QString PeakRecordLine(const QStringList &texts);

} // namespace mainwindow
