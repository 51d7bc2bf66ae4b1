/*
 * Works out the value of one irradiance time-series function for the current scan from a channel's
 * calibrated irradiance, plus the texts and chart settings that describe it. An IrradianceScanRows
 * object marks the scan's channel while it lives. During that time ComputeIrradianceValue fills
 * the shared rows once for that channel and keeps the colour of light per observer; functions on
 * other channels refill the rows on each call. The code picks the branch: 0–12 colour of light,
 * 20–31 radiometric integral or peak, 40–43 photometric, anything else -1.
 */
#include "history/irrseries.h"

#include "history/THisdrawForm.h"
#include "history/timeseriescharts.h"
#include "history/timeseriesdescriptions.h"
#include "state/cie/libraries.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/radioquantity.h"
#include "state/wavelength.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace history {

using core::global;
using kit::FormatValue;

namespace {

using IrrFunction = core::Global::IrrTimeFunction;

// No bounds check: f must be a valid index into IrrTimeFunctions.
const IrrFunction &irrFunction(int f)
{
    return global.IrrTimeFunctions[static_cast<std::size_t>(f)];
}

// These code ranges decide every branch below; a code outside 0–12, 20–31 and 40–43 falls in none
// and gives -1.
bool isColourOfLight(int16_t code)
{
    return code >= 0 && code <= 12;
}

bool isRadiometric(int16_t code)
{
    return code >= 20 && code <= 31;
}

bool isPhotometric(int16_t code)
{
    return code >= 40 && code <= 43;
}

// The working rows of the evaluation: wavelengths, irradiance and the values of a peak in the
// unit of its code, zero outside the channel's pixels.
struct IrradianceRows {
    std::array<double, core::MaxPixels> wavelength{};
    std::array<double, core::MaxPixels> irradiance{};
    std::array<double, core::MaxPixels> converted{};
    // first .. last is the filled pixel range; last below first, as at start, means no measured
    // pixel.
    int first = 0;
    int last = -1;
};

// One instance serves every function and scan; its content is whatever the last fillIrradiance
// left.
IrradianceRows &irradianceRows()
{
    static IrradianceRows rows;
    return rows;
}

// While a scan of an irradiance run is worked out: its channel, whether the rows hold its
// irradiance yet, and the colour of light for each observer once one function asked for it.
struct ScanRows {
    // -1 outside a scan matches no channel, so every call refills the rows and filled stays false.
    int channel = -1;
    bool filled = false;
    std::array<bool, 2> colourDone{};
    // Indexed by observer, 0 or 1 only; other observers are not kept.
    std::array<std::array<double, 9>, 2> colour{};
};

ScanRows &scanRows()
{
    static ScanRows kept;
    return kept;
}

// The irradiance of channel c's scan over its measured pixels (within every row read).
void fillIrradiance(std::size_t c, IrradianceRows &rows)
{
    const core::Global &g = global;
    // The whole rows are zeroed first, so pixels outside first .. last hold zero; the library
    // routines below receive the full arrays.
    rows.wavelength.fill(0);
    rows.irradiance.fill(0);
    const int row = core::RowPixels(static_cast<int>(c), g.ScopeData, g.DarkData, g.WavelengthData, g.IntensityCalibration);
    const core::MeasConfig &m = core::ScanConfig(static_cast<int>(c));
    rows.first = std::max<int>(m.StartPixel, 0);
    rows.last = std::min<int>(m.StopPixel, row - 1);
    // The calibration's integration time over the scan's: 100 ms calibrated and 50 ms measured
    // give a ratio of 2.
    const double ratio = g.IntCalIntegrationTime[c] / m.IntegrationTime;
    for (int p = rows.first; p <= rows.last; ++p) {
        const auto q = static_cast<std::size_t>(p);
        rows.wavelength[q] = g.WavelengthData[c][q];
        rows.irradiance[q] = core::IrradiancePoint(g.ScopeData[c][q], g.IntensityCalibration[c][q], g.DarkData[c][q], ratio);
    }
}

// A saturated pixel among those of the wavelength range, every checked pixel within the row of
// saturation flags: the detector may not reach the range's ends.
bool rangeSaturated(std::size_t c, double from, double to)
{
    const core::Global &g = global;
    const auto ch = static_cast<uint8_t>(c);
    // An upper end below pixel 0 means the range ends before the row, so nothing is checked.
    // Otherwise the truncated positions, clamped to the flag row, bound an inclusive scan:
    // positions 120.6 and 900.3 check pixels 120 .. 900.
    const float upper = core::WavelengthToPixel(ch, to);
    if (upper < 0)
        return false;
    const int row = core::RowPixels(static_cast<int>(c), g.SaturatedPixels);
    const int first = std::max<int>(static_cast<int>(kit::Trunc(core::WavelengthToPixel(ch, from))), 0);
    const int last = std::min<int>(static_cast<int>(kit::Trunc(upper)), row - 1);
    for (int p = first; p <= last; ++p)
        if (g.SaturatedPixels[c][static_cast<std::size_t>(p)] != 0)
            return true;
    return false;
}

// The code's range that its saturation is checked over.
bool functionSaturated(const IrrFunction &fn)
{
    // Colour and photometric codes check a fixed 380–780 nm. Radiometric codes check the peak
    // range when Peak is 0 or more, else the integral range. Other codes report no saturation.
    if (global.SaturationSetting <= 0)
        return false;
    if (isColourOfLight(fn.Code) || isPhotometric(fn.Code))
        return rangeSaturated(fn.Channel, 380, 780);
    if (isRadiometric(fn.Code))
        return fn.Peak >= 0 ? rangeSaturated(fn.Channel, fn.PeakFrom, fn.PeakTo)
                            : rangeSaturated(fn.Channel, fn.RadioFrom, fn.RadioTo);
    return false;
}

// Built per call in ComputeIrradianceValue: both areas are one circle in two units, timeMs is the
// current integration time, and distanceCm is the function's Distance times 100.
struct Geometry {
    double areaCm2 = 0;
    double areaM2 = 0;
    double timeMs = 0;
    double distanceCm = 0;
    bool sphere = false;  // the source inside the integrating sphere
};

// x, y, z, X, Y, Z, u, v and the colour temperature, once per observer and scan.
const std::array<double, 9> &colourOfLight(const IrrFunction &fn, const IrradianceRows &rows)
{
    static std::array<double, 9> own;
    ScanRows &kept = scanRows();
    // The per-scan slot is used only for the scan's channel and for observer 0 or 1, which also
    // keeps the index inside colour. Any other call recomputes into the static own, which the next
    // such call overwrites.
    const bool keep = kept.channel == fn.Channel && fn.Observer <= 1;
    std::array<double, 9> &c = keep ? kept.colour[fn.Observer] : own;
    if (keep && kept.colourDone[fn.Observer])
        return c;
    c = {};
    cie::Radiometry().ColorOfLight(rows.wavelength.data(), rows.irradiance.data(), 0, fn.Observer, c[0], c[1], c[2],
                                   c[3], c[4], c[5], c[6], c[7], c[8]);
    if (keep)
        kept.colourDone[fn.Observer] = true;
    return c;
}

double colourOfLightValue(const IrrFunction &fn, const IrradianceRows &rows)
{
    cie::RadiometryLibrary &library = cie::Radiometry();
    const double *wl = rows.wavelength.data();
    const double *e = rows.irradiance.data();
    const std::array<double, 9> &c = colourOfLight(fn, rows);
    // Codes 0–8 index the nine values directly, and 9–11 are derived from x and y. Code 12, the
    // last colour code, is the colour rendering index Ra, or 0 when the library's status is not
    // valid.
    if (fn.Code <= 8)
        return c[static_cast<std::size_t>(fn.Code)];
    if (fn.Code <= 11) {
        std::array<double, 3> led{};  // dominant, complementary dominant wavelength, purity
        library.LedParamFromxy(c[0], c[1], fn.Observer, led[0], led[1], led[2]);
        return led[static_cast<std::size_t>(fn.Code - 9)];
    }
    std::array<double, 15> work{};
    double ra = 0;
    return library.ColorRenderingIndex(wl, e, 1, fn.Observer, work.data(), ra) == cie::StatusValid ? ra : 0;
}

double integralValue(const IrrFunction &fn, const IrradianceRows &rows, const Geometry &g)
{
    cie::RadiometryLibrary &library = cie::Radiometry();
    const double *wl = rows.wavelength.data();
    const double *e = rows.irradiance.data();
    // The integral range is clipped to the measured wavelengths: 300–900 nm on a channel measuring
    // 350–1000 nm gives 350–900.
    const double a = std::max(fn.RadioFrom, rows.wavelength[static_cast<std::size_t>(rows.first)]);
    const double b = std::min(fn.RadioTo, rows.wavelength[static_cast<std::size_t>(rows.last)]);
    const double t = g.timeMs;
    const double r = g.distanceCm;
    double v = 0;
    switch (fn.Code) {
    case 20: library.GetIrradiancePerCM2(wl, e, a, b, v); break;
    case 21: library.GetIrradiance(wl, e, a, b, g.areaCm2, v); break;
    case 22: library.GetEnergyPerCM2(wl, e, a, b, t, v); break;
    case 23: library.GetReceivedEnergy(wl, e, a, b, g.areaCm2, t, v); break;
    case 24: library.GetPhotonFluxPerM2(wl, e, a, b, v); break;
    case 25: library.GetPhotonFlux(wl, e, a, b, g.areaM2, v); break;
    case 26: library.GetPhotonsPerM2(wl, e, a, b, t, v); break;
    case 27: library.GetPhotons(wl, e, a, b, g.areaM2, t, v); break;
    case 28: library.GetRadiantIntensity(wl, e, a, b, r, v); break;
    case 29: library.GetRadiantEnergy(wl, e, a, b, t, r, v); break;
    case 30:
        if (g.sphere)
            library.LedEmittedPower(wl, e, a, b, g.areaCm2, v);
        else
            library.CalcEmittedPower(wl, e, a, b, r, fn.SolidAngle, v);
        break;
    // Only codes 20–31 reach this switch, so default is code 31. For codes 30 and 31 a source in
    // the sphere uses the fibre area; any other geometry uses the distance and solid angle.
    default:
        if (g.sphere)
            library.LedEmittedEnergy(wl, e, a, b, g.areaCm2, t, v);
        else
            library.CalcEmittedEnergy(wl, e, a, b, t, r, fn.SolidAngle, v);
        break;
    }
    return v;
}

// The irradiance E (uW/cm2/nm) at a pixel in the unit of the radiometric code.
double convertedValue(const IrrFunction &fn, const Geometry &g, double nm, double e)
{
    // Per pixel, in the unit of the integral codes: code 23 with e 2, area 0.01 cm2 and 100 ms
    // gives 2 × 0.01 × 0.1 = 0.002. Codes 24–27 first turn the energy into photon flux at the
    // pixel's wavelength.
    const double seconds = g.timeMs * 0.001;
    const double r2 = g.distanceCm * g.distanceCm;
    switch (fn.Code) {
    case 20: return e;
    case 21: return e * g.areaCm2;
    case 22: return e * seconds;
    case 23: return e * g.areaCm2 * seconds;
    case 24: return core::EnergyToPhotonFlux(nm, e);
    case 25: return core::EnergyToPhotonFlux(nm, e) * g.areaM2;
    case 26: return core::EnergyToPhotonFlux(nm, e) * seconds;
    case 27: return core::EnergyToPhotonFlux(nm, e) * g.areaM2 * seconds;
    case 28: return e * r2;
    case 29: return e * r2 * seconds;
    case 30: return g.sphere ? e * g.areaCm2 : e * r2 * fn.SolidAngle;
    default: return g.sphere ? e * g.areaCm2 * seconds : e * r2 * seconds * fn.SolidAngle;
    }
}

void peakValue(const IrrFunction &fn, IrradianceRows &rows, const Geometry &g, double &value)
{
    // A Peak above 6 has no output to pick and leaves value as it was.
    if (fn.Peak > 6)
        return;
    rows.converted.fill(0);
    // Only pixels inside PeakFrom .. PeakTo get a converted value; the rest stay zero.
    for (int p = rows.first; p <= rows.last; ++p) {
        const auto q = static_cast<std::size_t>(p);
        const double nm = rows.wavelength[q];
        if (nm >= fn.PeakFrom && nm <= fn.PeakTo)
            rows.converted[q] = convertedValue(fn, g, nm, rows.irradiance[q]);
    }
    const double a = std::max(fn.PeakFrom, rows.wavelength[static_cast<std::size_t>(rows.first)]);
    const double b = std::min(fn.PeakTo, rows.wavelength[static_cast<std::size_t>(rows.last)]);
    const int64_t i1 = kit::Round(core::WavelengthToPixel(fn.Channel, a));
    const int64_t i2 = kit::Round(core::WavelengthToPixel(fn.Channel, b));
    // Ends fewer than 3 pixels apart give step 1. Otherwise step is MaxPixels divided by the pixel
    // span, rounded and kept within 1 .. 50.
    const auto step = static_cast<int16_t>(
        i2 - i1 < 3 ? 1 : kit::RoundClamped(double(core::MaxPixels) / double(i2 - i1), 1, 50));
    // Peak wavelength and value, FWHM, centre wavelength and value, centroid wavelength and value.
    std::array<double, 7> r{};
    cie::Radiometry().LedPeak(rows.wavelength.data(), rows.converted.data(), a, b, step, r[0], r[1], r[2], r[3], r[4],
                              r[5], r[6]);
    // By the peak output: centre, centroid and peak wavelength; their intensities; the FWHM.
    static constexpr std::array<std::size_t, 7> pick{3, 5, 0, 4, 6, 1, 2};
    // Peak 0 .. 6 maps to r[3], r[5], r[0], r[4], r[6], r[1] and r[2], in the order of peakTexts
    // in irradianceDetails.
    value = r[pick[static_cast<std::size_t>(fn.Peak)]];
}

double photometricValue(const IrrFunction &fn, const IrradianceRows &rows, const Geometry &g)
{
    cie::RadiometryLibrary &library = cie::Radiometry();
    const double *wl = rows.wavelength.data();
    const double *e = rows.irradiance.data();
    double v = 0;
    // Code 42 in the sphere uses the fibre area in m2, else the distance and solid angle; default
    // is code 43. These calls take fn.Distance as it is, not Geometry's centimetres.
    switch (fn.Code) {
    case 40: library.GetLux(wl, e, 0, v); break;
    case 41: library.GetReceivedLumen(wl, e, 0, g.areaM2, v); break;
    case 42:
        if (g.sphere)
            library.LedIlluminance(wl, e, 0, g.areaM2, v);
        else
            library.CalcIlluminance(wl, e, 0, fn.Distance, fn.SolidAngle, v);
        break;
    default: library.GetLuminousIntensity(wl, e, 0, fn.Distance, v); break;
    }
    return v;
}

// ", at <distance> m " or ", at <distance> m, <solid angle> sr " of the codes whose value depends
// on the source's distance (28 .. 31; 30 and 31 not for a source inside the sphere).
QString distanceText(const IrrFunction &fn)
{
    if (fn.Code == 28 || fn.Code == 29)
        return QStringLiteral(", at ") + FormatValue(fn.Distance) + QStringLiteral(" m ");
    // Geometry 2, the sphere, drops the distance for codes 30 and 31, whose value then uses the
    // fibre area.
    if ((fn.Code == 30 || fn.Code == 31) && fn.Geometry != 2)
        return QStringLiteral(", at ") + FormatValue(fn.Distance) + QStringLiteral(" m, ") + FormatValue(fn.SolidAngle)
            + QStringLiteral(" sr ");
    return {};
}

// What follows the parameter's caption in both texts.
QString irradianceDetails(const IrrFunction &fn)
{
    static const std::array<QString, 7> peakTexts{
        QStringLiteral(", Center WL between "),        QStringLiteral(", Centroid WL between "),
        QStringLiteral(", Peak WL between "),          QStringLiteral(", Center Intensity between "),
        QStringLiteral(", Centroid Intensity between "), QStringLiteral(", Peak Intensity between "),
        QStringLiteral(", FWHM ")};
    QString text;
    // Any observer other than 0 is written as 10 degrees. A code neither colour nor radiometric
    // with Peak below 0 gets a distance text only for 42 outside the sphere and for 43. Peak 0 ..
    // 6 gives the peak text, and Peak above 6 gives none. Every text ends with the channel.
    if (isColourOfLight(fn.Code)) {
        text = fn.Observer != 0 ? QStringLiteral(", 10 degrees") : QStringLiteral(", 2 degrees");
    } else if (isRadiometric(fn.Code) && fn.Peak < 0) {
        text = distanceText(fn) + QStringLiteral(", Integral from ") + FormatValue(fn.RadioFrom) + QStringLiteral(" to ")
            + FormatValue(fn.RadioTo) + QStringLiteral(" nm");
    } else if (fn.Peak < 0) {
        if (fn.Code == 42 && fn.Geometry != 2)
            text = QStringLiteral(", at ") + FormatValue(fn.Distance) + QStringLiteral(" m, ") + FormatValue(fn.SolidAngle)
                + QStringLiteral(" sr ");
        else if (fn.Code == 43)
            text = QStringLiteral(", at ") + FormatValue(fn.Distance) + QStringLiteral(" m ");
    } else if (fn.Peak <= 6) {
        text = distanceText(fn) + peakTexts[static_cast<std::size_t>(fn.Peak)] + FormatValue(fn.PeakFrom)
            + QStringLiteral(" and ") + FormatValue(fn.PeakTo) + QStringLiteral(" nm");
    }
    return text + QStringLiteral(", Channel: ") + DescribedChannelName(fn.Channel);
}

QString irrCaption(int16_t code)
{
    QString text;
    core::GetIrrTimeFunctionCaption(code, text);
    return text;
}

} // namespace

void ComputeIrradianceValue(int f, double &value)
{
    core::Global &g = global;
    const IrrFunction &fn = irrFunction(f);
    // A channel past the last one leaves value and the saturation flag untouched.
    if (fn.Channel >= core::ChannelCount())
        return;
    const auto c = static_cast<std::size_t>(fn.Channel);
    IrradianceRows &rows = irradianceRows();
    ScanRows &kept = scanRows();
    // filled is set only for the scan's channel. After a function on another channel refills the
    // rows, the next function on the scan's channel refills them again.
    if (kept.channel != static_cast<int>(c) || !kept.filled) {
        fillIrradiance(c, rows);
        kept.filled = kept.channel == static_cast<int>(c);
    }
    // The flag is overwritten, true or false, even when no value follows.
    g.FunctionSaturated[static_cast<std::size_t>(f)] = functionSaturated(fn);
    // The ranges of a radiometric code are clipped to the measured pixels: none, no value.
    if (rows.last < rows.first && isRadiometric(fn.Code))
        return;
    const double d = g.FiberDiameter[c];
    Geometry geometry;
    // Both areas are one circle, with radius d × 5e-5 in cm and d × 5e-7 in m; the m2 value is 1e4
    // times smaller.
    geometry.areaCm2 = std::numbers::pi * (d * 5e-5) * (d * 5e-5);
    geometry.areaM2 = std::numbers::pi * (d * 5e-7) * (d * 5e-7);
    geometry.timeMs = g.CurrentIntTime;
    geometry.distanceCm = fn.Distance * 100;
    geometry.sphere = fn.Geometry == 2;
    // A code in no range gives -1, while peakValue may leave value unchanged.
    if (isColourOfLight(fn.Code))
        value = colourOfLightValue(fn, rows);
    else if (isRadiometric(fn.Code) && fn.Peak < 0)
        value = integralValue(fn, rows, geometry);
    else if (isRadiometric(fn.Code))
        peakValue(fn, rows, geometry, value);
    else if (isPhotometric(fn.Code))
        value = photometricValue(fn, rows, geometry);
    else
        value = -1;
}

IrradianceScanRows::IrradianceScanRows(uint8_t ch)
{
    // Clears every cached colour and the filled flag before marking ch, so nothing from an earlier
    // scan is reused.
    scanRows() = ScanRows{};
    scanRows().channel = ch;
}

IrradianceScanRows::~IrradianceScanRows()
{
    // Back to channel -1: calls outside a scan refill the rows each time and keep no colour.
    scanRows() = ScanRows{};
}

QString DescribeIrradianceFunction(int f)
{
    const IrrFunction &fn = irrFunction(f);
    return QStringLiteral("Irradiance parameter=") + irrCaption(fn.Code) + irradianceDetails(fn);
}

QString IrradianceFileDescription(int f)
{
    const IrrFunction &fn = irrFunction(f);
    // A negative code counts as not activated; DescribeIrradianceFunction makes no such test.
    if (fn.Code < 0)
        return QStringLiteral("Not Activated");
    return QStringLiteral("Parameter=") + irrCaption(fn.Code) + irradianceDetails(fn);
}

void SetupIrrCharts(THisdrawForm &w)
{
    const int n = std::min<int>(global.ActiveFunctionCount, 8);
    // Columns run 1 .. ActiveFunctionCount, at most 8. A column whose function index is 8 or more
    // has no irradiance function and is skipped.
    for (int k = 1; k <= n; ++k) {
        const int f = FunctionOfColumn(k);
        if (f >= 8)
            continue;
        const IrrFunction &fn = irrFunction(f);
        w.SetupValueChart(k, f, DisplaySpanDays(fn.DisplaySpan, fn.DisplayUnit), fn.YAxisMode == 1, fn.YMin, fn.YMax);
    }
}

} // namespace history
