/*
 * Finds the peak and half-maximum width of one channel in the current measurement mode, and keeps
 * the peak file. FindPeakAndFwhm clips the channel's pixel range to its data and builds a
 * ModeValue that turns scope, dark, reference and calibration into the mode's value. It passes x
 * and y accessors to trace, either over the pixels or over a spline resample held in the caller's
 * buffers. The ".lad" functions write the header and an empty line, count records as the lines
 * past those two, and build dated records.
 */
#include "mainwindow/tools/peaktracer.h"

#include "mainwindow/chart/peakgeometry.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/rounding.h"
#include "state/kit/textfile.h"
#include "state/wavelength.h"

#include <algorithm>
#include <cmath>

namespace mainwindow {

using core::global;

namespace {

// CountPeakRecords subtracts this line and the empty line written after it.
const QString kLadHeader = QStringLiteral("Date;Time;PeakIntensity;PeakWav;FWHM;Pulsewidth;Comments;Channel;MeasureMode");

// The channel's value at pixel p in the current mode, from its scan, reference, dark and
// intensity calibration at that pixel.
struct ModeValue {
    const core::Global &g;
    int ch;
    // Scales irradiance by calibration time over scan time: calibrated at 100 ms and scanned at 50
    // ms gives 2.
    double timeRatio;

    double operator()(int p) const
    {
        const double scope = g.ScopeData[ch][p];
        const double dark = g.DarkData[ch][p];
        switch (g.MeasMode) {
        case core::ModeAbsorbance:
            return core::AbsorbancePoint(scope, g.ReferenceData[ch][p], dark);
        case core::ModeTransmittance:
            return core::TransmittancePoint(scope, g.ReferenceData[ch][p], dark);
        case core::ModeIrradiance:
            return core::IrradiancePoint(scope, g.IntensityCalibration[ch][p], dark, timeRatio);
        // Scope mode, and any other mode number, gives the raw scope value.
        default:
            return scope;
        }
    }
};

// Peak and width over points 0 .. n - 1 given by x(i) and y(i): y is only taken of the points
// inside the range and of those the width searches pass.
template <typename X, typename Y>
PeakTrace trace(int n, const X &x, const Y &y, double axisMin, double axisMax)
{
    PeakTrace t;
    // A point at or below -9999 never becomes the peak, so found stays false.
    double best = -9999;
    int peak = -1;
    for (int i = 0; i < n; ++i) {
        const double xi = x(i);
        // Both limits are excluded: x equal to axisMin is skipped.
        if (!(xi > axisMin && xi < axisMax))
            continue;
        const double yi = y(i);
        if (yi > best) {
            best = yi;
            peak = i;
        }
    }
    if (peak < 0)
        return t;
    t.found = true;
    t.peak = static_cast<float>(best);
    t.peakWavelength = static_cast<float>(x(peak));
    // Half is taken of the peak after its rounding to float.
    const double half = t.peak / 2.0;

    // Each side ends at the first point at or below half the peak; one that reaches the end of
    // the points first has no width.
    double left = 0;
    double right = 0;
    bool valid = true;
    int j = peak;
    // The width walks are not held to the range. With y = 2, 6, 10, 4 and the peak at 2 (half 5),
    // the left walk stops at point 0 and crosses between points 0 and 1; the right walk stops at
    // point 3.
    while (j >= 0 && y(j) > half)
        --j;
    // j + 1 >= n guards the read of x(j + 1).
    if (j < 0 || j + 1 >= n)
        valid = false;
    else
        left = HalfCrossing(x(j), y(j), x(j + 1), y(j + 1), half);
    j = peak;
    while (j < n && y(j) > half)
        ++j;
    // j < 1 guards the read of x(j - 1).
    if (j >= n || j < 1)
        valid = false;
    else
        right = HalfCrossing(x(j - 1), y(j - 1), x(j), y(j), half);
    t.fwhm = valid ? static_cast<float>(right - left) : -1.0f;
    return t;
}

} // namespace

PeakTrace FindPeakAndFwhm(int ch, double axisMin, double axisMax, PeakTraceBuffers &buffers)
{
    const core::Global &g = global;
    // Found with zeros, so the caller shows zeros rather than nothing found.
    if (!core::ChannelIsActive(ch)) {
        PeakTrace zeros;
        zeros.found = true;
        return zeros;
    }
    const int pixels = core::RowPixels(ch, g.WavelengthData, g.ScopeData, g.DarkData, g.ReferenceData,
                                       g.IntensityCalibration);
    const core::MeasConfig &mc = core::ScanConfig(ch);
    const int start = std::max<int>(mc.StartPixel, 0);
    const int stop = std::min<int>(mc.StopPixel, pixels - 1);
    // StartPixel 10 and StopPixel 2047 with 1024 pixels give stop 1023 and n = 1014; a stop before
    // the start gives 0, and trace finds nothing.
    const int n = std::max(stop - start + 1, 0);
    const ModeValue value{g, ch, double(g.IntCalIntegrationTime[ch]) / double(mc.IntegrationTime)};
    // Index i of trace is pixel start + i.
    const double *wavelengths = g.WavelengthData[ch].data() + start;

    if (g.SplineEnabled[ch] == 1 && n >= 2) {
        buffers.x.assign(wavelengths, wavelengths + n);
        buffers.y.resize(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            buffers.y[i] = value(start + i);
        const int m = core::SplineResample(buffers.x, buffers.y, n, buffers.splineX, buffers.splineY);
        // A resample of no points falls back to the raw pixels below.
        if (m > 0) {
            const double *sx = buffers.splineX.data();
            const double *sy = buffers.splineY.data();
            return trace(m, [sx](int i) { return sx[i]; }, [sy](int i) { return sy[i]; }, axisMin, axisMax);
        }
    }
    // Values are computed on demand, only for points in the range and those the width walks pass.
    return trace(
        n, [wavelengths](int i) { return wavelengths[i]; }, [&value, start](int i) { return value(start + i); },
        axisMin, axisMax);
}

double PulseWidth(float peakWavelength, float fwhm)
{
    // Catches 0, the -1 of no width and NaN.
    if (!(fwhm > 0))
        return 0;
    // At 800 nm with a 10 nm width: 0.00315 x 640000 / 30 = 67.2 fs.
    return 0.00315 * double(peakWavelength) * double(peakWavelength) / (3 * double(fwhm));
}

QString PeakTracerUnit(int mode)
{
    switch (mode) {
    case core::ModeScope:
        return QStringLiteral("counts");
    case core::ModeAbsorbance:
        return QStringLiteral("A.U.");
    case core::ModeTransmittance:
        return QStringLiteral("%Trm");
    case core::ModeIrradiance:
        return QStringLiteral("µW/cm²/nm");
    default:
        return {};
    }
}

QPoint PeakTracerPlacement(const QRect &mainWindow, int tracerWidth)
{
    // A window at (100, 50) sized 800 x 600 gives x = 895 - tracerWidth and y = round(0.3 x 650) =
    // 195.
    return {mainWindow.left() + mainWindow.width() - tracerWidth - 5,
            static_cast<int>(kit::Round(0.3 * (mainWindow.top() + mainWindow.height())))};
}

QString PeakFilePath()
{
    // Joined as they stand, with no separator added.
    return global.DataDir + global.ExperimentName + QStringLiteral(".lad");
}

int CountPeakRecords(const QString &fileName)
{
    if (!kit::FileExists(fileName))
        return 0;
    // A file of fewer than two lines gives 0, not a negative count.
    return std::max(static_cast<int>(kit::ReadTextLines(fileName).size()) - 2, 0);
}

void CreatePeakFile(const QString &fileName)
{
    kit::WriteTextLines(fileName, {kLadHeader, QString()});
}

QString PeakRecordLine(const QStringList &texts)
{
    // One Now for both, so date and time agree; texts {"1.5", "500"} follow them as ";1.5;500".
    const QDateTime now = kit::Now();
    return QStringList{kit::DateToStr(now.date()), kit::TimeToStr(now.time())}.join(u';') + u';' + texts.join(u';');
}

} // namespace mainwindow
