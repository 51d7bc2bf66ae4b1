/*
 * Turns a channel's measured spectrum into irradiance line values, chart scaling and colour data
 * for an irradiance chart, and holds the chart's settings file and list texts.
 * IrradianceEvaluation::run copies the measured pixel range into its WL and E buffers, scales them
 * into V for the graph using GraphUnitScaleOf, and evaluates each configured line through
 * lineValue. colour and peak read those same buffers, so run must come first. The radio setup
 * decides which quantity codes 0..13 appear in unit lists and line editors, and RelabelRadioLine
 * resets line quantities the setup no longer offers. ReadRadioIni and WriteRadioIni share one
 * field order.
 */
#include "irradiance/irrchartlogic.h"

#include "state/cie/cietables.h"
#include "state/cie/labtorgb.h"
#include "state/cie/radiometry.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/kit/settingsfields.h"
#include "state/kit/settingsfile.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace irradiance {

kit::FieldRule RadioRangeRule()
{
    return kit::FieldRule::Single();
}

kit::FieldRule PointSourceRule()
{
    return kit::FieldRule::Single();
}

// Chart state shared at namespace scope.
IrrChartState irrChart;

using core::global;

namespace {

// A quantity with a line title and a value under the set-up: a code of 0..13 it offers.
bool shownQuantity(int16_t code, const core::RadioSetup &setup)
{
    return code >= 0 && code <= core::RadioLastCode && core::RadioParamOffered(code, setup);
}

} // namespace

// Fallback settings: every line starts as None and every range, including the peak range, spans
// the whole wStart..wStop window. A steradian value of 4π is the full sphere.
RadioFile DefaultRadioFile(double wStart, double wStop)
{
    RadioFile f;
    f.quantity.fill(core::RadioNone);
    f.from.fill(wStart);
    f.to.fill(wStop);
    f.peakFrom = wStart;
    f.peakTo = wStop;
    f.distance = 1.0;
    f.steradians = 4 * std::numbers::pi;
    f.unit = 0;
    return f;
}

// Reads each line as quantity, from, to, then peak range, distance, steradians and unit. This
// order must match WriteRadioIni exactly, because values are read by position and not by key.
RadioFile ReadRadioIni(const QString &path)
{
    kit::SettingsReader in(path);
    RadioFile f;
    for (int i = 0; i < RadioLineCount; ++i) {
        f.quantity[i] = kit::ReadFittingInt<int16_t>(in, path);
        f.from[i] = kit::ReadFiniteReal(in, path);
        f.to[i] = kit::ReadFiniteReal(in, path);
    }
    f.peakFrom = kit::ReadFiniteReal(in, path);
    f.peakTo = kit::ReadFiniteReal(in, path);
    f.distance = kit::ReadFiniteReal(in, path);
    f.steradians = kit::ReadFiniteReal(in, path);
    f.unit = kit::ReadFittingInt<int16_t>(in, path);
    return f;
}

// Writes fields in the same positional order that ReadRadioIni expects. Nothing is stored until
// commit at the end.
void WriteRadioIni(const QString &path, const RadioFile &f)
{
    kit::SettingsWriter out(path);
    for (int i = 0; i < RadioLineCount; ++i) {
        out.writeInt(f.quantity[i]);
        out.writeReal(f.from[i]);
        out.writeReal(f.to[i]);
    }
    out.writeReal(f.peakFrom);
    out.writeReal(f.peakTo);
    out.writeReal(f.distance);
    out.writeReal(f.steradians);
    out.writeInt(f.unit);
    out.commit();
}

// When the radio values are hidden, only code 0 (for received or emitted setups) and code 12 (for
// sphere setups) can be chosen. Otherwise every code the setup offers is listed in ascending
// order.
QStringList ChartUnitItems(bool radioShown, const core::RadioSetup &setup)
{
    QStringList items;
    if (!radioShown) {
        if (setup.received || setup.emitted)
            items << core::RadioParamListText(0);
        if (setup.sphere)
            items << core::RadioParamListText(12);
        return items;
    }
    for (int16_t code = 0; code <= core::RadioLastCode; ++code)
        if (core::RadioParamOffered(code, setup))
            items << core::RadioParamListText(code);
    return items;
}

// Text that maps to no code (a negative result) leaves the current unit unchanged.
int16_t ChartUnitFromText(const QString &text, bool sphere, int16_t current)
{
    const int16_t code = core::RadioParamFromListText(text, sphere);
    return code >= 0 ? code : current;
}

// "None" is always item 0, so a list index is not a quantity code once the setup skips any code.
QStringList LineEditorItems(const core::RadioSetup &setup)
{
    QStringList items{core::RadioParamListText(core::RadioNone)};
    for (int16_t code = 0; code <= core::RadioLastCode; ++code)
        if (core::RadioParamOffered(code, setup))
            items << core::RadioParamListText(code);
    return items;
}

RadioLineLabel RelabelRadioLine(int line, radioparamrecord &record, const core::RadioSetup &setup)
{
    const QString prefix = line < 9 ? QString::number(line + 1) + QStringLiteral(". ") : QStringLiteral("10 ");
    if (record.quantity != core::RadioNone && !shownQuantity(record.quantity, setup)) {
        record.quantity = core::RadioNone;
        core::RadioParamName(core::RadioNone, record.name);
        core::RadioParamUnit(core::RadioNone, record.unit);
    }
    RadioLineLabel label;
    if (record.quantity == core::RadioNone) {
        label.title = prefix + QStringLiteral("None");
        return label;
    }
    label.title = prefix + record.name;
    label.details = true;
    // Range text shows both limits with one decimal, e.g. 400 and 700.25 become "400.0 to 700.3"
    // if FixedText rounds.
    label.range = kit::FixedText(record.From, 1) + QStringLiteral(" to ") + kit::FixedText(record.To, 1);
    label.unit = record.unit;
    return label;
}

Rgb WavelengthToRGB(double w)
{
    const double n = std::trunc(w);
    double r = 0, g = 0, b = 0;
    if (n >= 380 && n <= 439) {
        r = -(w - 440) / 60;
        b = 1;
    } else if (n >= 440 && n <= 489) {
        g = (w - 440) / 50;
        b = 1;
    } else if (n >= 490 && n <= 509) {
        g = 1;
        b = -(w - 510) / 20;
    } else if (n >= 510 && n <= 579) {
        r = (w - 510) / 70;
        g = 1;
    } else if (n >= 580 && n <= 644) {
        r = 1;
        g = -(w - 645) / 65;
    } else if (n >= 645 && n <= 780) {
        r = 1;
    }
    // The intensity factor fades the colour toward 0.3 at both ends of the visible range and is 1
    // from 420 to 700.
    double f = 0;
    if (n >= 380 && n <= 419)
        f = 0.3 + 0.7 * (w - 380) / 40;
    else if (n >= 420 && n <= 700)
        f = 1;
    else if (n >= 701 && n <= 780)
        f = 0.3 + 0.7 * (780 - w) / 80;
    // Each channel is scaled by f and raised to the power 0.8 before mapping to 0..255. For w =
    // 460, g = 0.4 and f = 1, giving 255 × 0.4^0.8 ≈ 122.5 before rounding. A zero channel stays
    // 0.
    auto component = [f](double c) -> uint8_t {
        if (c == 0)
            return 0;
        return static_cast<uint8_t>(kit::RoundClamped(255 * std::pow(c * f, 0.8), 0, 255));
    };
    return {component(r), component(g), component(b)};
}

IrradianceEvaluation::IrradianceEvaluation()
    : WL(core::MaxPixels, 0.0), E(core::MaxPixels, 0.0), V(core::MaxPixels, 0.0)
{
}

// Dispatches quantity codes 0..13 to the matching radiometric routine over the band a..b. Any
// other code yields 0. Codes 0–7 use fibre area, 8–11 use distance r and steradians, and 12–13 use
// area.
double IrradianceEvaluation::lineValue(int16_t quantity, double a, double b, double t, double areaCm2, double areaM2,
                                       double r, double sr) const
{
    const double *wl = WL.data();
    const double *e = E.data();
    double result = 0;
    switch (quantity) {
    case 0: cie::Radio_GetIrradiancePerCM2(wl, e, a, b, result); break;
    case 1: cie::Radio_GetIrradiance(wl, e, a, b, areaCm2, result); break;
    case 2: cie::Radio_GetEnergyPerCM2(wl, e, a, b, t, result); break;
    case 3: cie::Radio_GetReceivedEnergy(wl, e, a, b, areaCm2, t, result); break;
    case 4: cie::Radio_GetPhotonFluxPerM2(wl, e, a, b, result); break;
    case 5: cie::Radio_GetPhotonFlux(wl, e, a, b, areaM2, result); break;
    case 6: cie::Radio_GetPhotonsPerM2(wl, e, a, b, t, result); break;
    case 7: cie::Radio_GetPhotons(wl, e, a, b, areaM2, t, result); break;
    case 8: cie::Radio_GetRadiantIntensity(wl, e, a, b, r, result); break;
    case 9: cie::Radio_GetRadiantEnergy(wl, e, a, b, t, r, result); break;
    case 10: cie::Radio_CalcEmittedPower(wl, e, a, b, r, sr, result); break;
    case 11: cie::Radio_CalcEmittedEnergy(wl, e, a, b, t, r, sr, result); break;
    case 12: cie::LED_GetEmittedPower(wl, e, a, b, areaCm2, result); break;
    case 13: cie::LED_GetEmittedEnergy(wl, e, a, b, areaCm2, t, result); break;
    default: break;
    }
    return result;
}

// Pixels outside first..last keep the zeros written here, so values from an earlier call cannot
// leak into the buffers.
void IrradianceEvaluation::run(const Request &rq, const std::array<radioparamrecord, RadioLineCount> &lines)
{
    const core::Global &g = global;
    const uint8_t ch = rq.ch;
    const core::MeasConfig &m = g.MeasConfigs[ch];
    first = std::min<int>(m.StartPixel, core::MaxPixels - 1);
    last = std::min<int>(m.StopPixel, core::MaxPixels - 1);
    std::fill(WL.begin(), WL.end(), 0.0);
    std::fill(E.begin(), E.end(), 0.0);
    std::fill(V.begin(), V.end(), 0.0);
    values.fill(0);

    const std::vector<double> &wavelengths = g.WavelengthData[ch];
    const std::vector<double> &scope = g.ScopeData[ch];
    const std::vector<double> &dark = g.DarkData[ch];
    const std::vector<float> &factors = g.IntensityCalibration[ch];
    // last is also capped by the shortest channel array. If any array is empty, last becomes -1
    // and every pixel loop is skipped.
    const auto held = std::min({wavelengths.size(), scope.size(), dark.size(), factors.size()});
    last = std::min<int>(last, static_cast<int>(held) - 1);
    const double t = m.IntegrationTime;
    // E is scaled by the ratio of the calibration integration time to the current one.
    const double ratio = g.IntCalIntegrationTime[ch] / t;
    const double d = g.FiberDiameter[ch];
    // Half the diameter times 1e-4 is the radius in cm (micrometres to centimetres). For d = 600
    // the radius is 0.03 and the area is about 0.002827 cm².
    const double areaCm2 = std::numbers::pi * (d * 5e-5) * (d * 5e-5);
    areaM2 = std::numbers::pi * (d * 5e-7) * (d * 5e-7);
    // Distance is converted from metres to centimetres for the line routines.
    const double r = 100 * rq.distance;

    for (int p = first; p <= last; ++p) {
        WL[p] = wavelengths[p];
        E[p] = core::IrradiancePoint(scope[p], factors[p], dark[p], ratio);
    }

    if (rq.graph) {
        const GraphUnitScale scale = GraphUnitScaleOf(rq.unit, d, t, rq.distance, rq.steradians);
        // A unit GraphUnitScaleOf does not know sets the factor to 0, which flattens the graph.
        const double factor = scale.known ? scale.factor : 0.0;
        const bool photons = scale.photons;
        if (photons)
            for (int p = first; p <= last; ++p)
                V[p] = core::EnergyToPhotonFlux(WL[p], E[p]) * factor;
        else
            for (int p = first; p <= last; ++p)
                V[p] = E[p] * factor;
    }

    if (rq.lines && last >= first) {
        for (int i = 0; i < RadioLineCount; ++i) {
            const radioparamrecord &line = lines[i];
            if (line.quantity == core::RadioNone)
                continue;
            // Each line's range is clipped to the wavelengths actually measured before evaluation.
            const double a = std::max(line.From, WL[first]);
            const double b = std::min(line.To, WL[last]);
            values[i] = lineValue(line.quantity, a, b, t, areaCm2, areaM2, r, rq.steradians);
        }
    }
}

// Returns the factor that turns the spectrum into the chosen display unit, and whether to convert
// energy to photon flux first. For unit 8 with a distance of 0.5 m, r = 50 cm and the factor is
// 2500. Codes 12 and 13 scale the same way as 1 and 3.
GraphUnitScale GraphUnitScaleOf(int16_t unit, double diameterUm, double timeMs, double distanceM, double steradians)
{
    const double areaCm2 = std::numbers::pi * (diameterUm * 5e-5) * (diameterUm * 5e-5);
    const double areaM2 = std::numbers::pi * (diameterUm * 5e-7) * (diameterUm * 5e-7);
    const double r = 100 * distanceM;
    const double seconds = 0.001 * timeMs;
    switch (unit) {
    case 0: return {1, false};
    case 1: return {areaCm2, false};
    case 2: return {seconds, false};
    case 3: return {areaCm2 * seconds, false};
    case 4: return {1, true};
    case 5: return {areaM2, true};
    case 6: return {seconds, true};
    case 7: return {areaM2 * seconds, true};
    case 8: return {r * r, false};
    case 9: return {r * r * seconds, false};
    case 10: return {r * r * steradians, false};
    case 11: return {r * r * seconds * steradians, false};
    case 12: return {areaCm2, false};
    case 13: return {areaCm2 * seconds, false};
    // The third field marks the unit as unknown, and run then uses a factor of 0.
    default: return {1, false, false};
    }
}

// Computes chromaticity, colour temperature and CRI from the buffers filled by run. A CRI call
// that does not return the valid status leaves the CRI at 0.
IrradianceEvaluation::Colour IrradianceEvaluation::colour(uint8_t observer, bool dominant) const
{
    Colour c;
    const double *wl = WL.data();
    const double *e = E.data();
    cie::Color_GetColorOfLightParam(wl, e, 0, observer, c.x, c.y, c.z, c.X, c.Y, c.Z, c.u, c.v, c.ct);
    std::array<double, 14> work{};
    if (cie::Color_GetColorRenderingIndex(wl, e, 0, observer, work.data(), c.cri) != cie::StatusValid)
        c.cri = 0;
    // Dominant wavelength, its complement and purity are only computed when both x and y exceed
    // 0.01. c.s keeps the status of that call.
    if (dominant && c.x > 0.01 && c.y > 0.01)
        c.s = cie::LED_GetLedParamFromxy(c.x, c.y, observer, c.dw, c.cdw, c.purity);
    return c;
}

// The peak search runs on the caller's vector v against the WL axis, so v must be indexed like WL
// (for example V or E).
IrradianceEvaluation::Peak IrradianceEvaluation::peak(const std::vector<double> &v, double a, double b,
                                                      int16_t n) const
{
    Peak p;
    cie::LED_GetLedPeak(WL.data(), v.data(), a, b, n, p.peakNm, p.peakValue, p.fwhm, p.centreNm, p.centreValue,
                        p.centroidNm, p.centroidValue);
    return p;
}

// Returns the end of the dominant-wavelength line on the chromaticity diagram, or nothing for NaN
// or a positive dw outside the locus. A non-negative dw is interpolated between two locus rows;
// for dw = 520.4 that is rows 520 and 521 with weight 0.4. At the last wavelength both rows are
// the same.
std::optional<QPointF> DominantLineEnd(uint8_t observer, double x, double y, double dw)
{
    const cie::Observer o = cie::ObserverOf(observer);
    const cie::Table &table = cie::SpectralChromaticity(o);
    const int cx = table.column("x");
    const int cy = table.column("y");
    const int lastNm = cie::LocusLastWavelength(o);
    auto row = [&](int nm) { return (nm - table.firstWavelength()) / table.step(); };
    if (std::isnan(dw))
        return std::nullopt;
    if (dw >= 0) {
        if (!(dw >= cie::LocusFirstWavelength && dw <= lastNm))
            return std::nullopt;
        const int nm = static_cast<int>(std::floor(dw));
        const int r1 = row(nm);
        const int r2 = nm < lastNm ? r1 + 1 : r1;
        const float f = static_cast<float>(dw - nm);
        const float x1 = static_cast<float>(table.value(cx, r1)), x2 = static_cast<float>(table.value(cx, r2));
        const float y1 = static_cast<float>(table.value(cy, r1)), y2 = static_cast<float>(table.value(cy, r2));
        return QPointF(x1 + (x2 - x1) * f, y1 + (y2 - y1) * f);
    }
    // Where the line through the white point and the sample meets the line of purples.
    const float third = 1.0f / 3.0f;
    const float fx = static_cast<float>(x), fy = static_cast<float>(y);
    // A sample with x at 1/3 would make the line through white vertical, so a slope of 1e10 stands
    // in for infinity.
    const float m = std::fabs(1.0 / 3 - x) <= 1e-8 || fx == third ? 1e10f : (third - fy) / (third - fx);
    const float c = third - m / 3.0f;
    const float x380 = static_cast<float>(table.value(cx, row(cie::LocusFirstWavelength)));
    const float y380 = static_cast<float>(table.value(cy, row(cie::LocusFirstWavelength)));
    const float xl = static_cast<float>(table.value(cx, row(lastNm)));
    const float yl = static_cast<float>(table.value(cy, row(lastNm)));
    // The line of purples joins the locus points at the first and last tabulated wavelengths.
    const float mp = (y380 - yl) / (x380 - xl);
    const float cp = y380 - mp * x380;
    const float px = (cp - c) / (m - mp);
    // On the line of purples: m px + c cancels away for a steep m.
    return QPointF(px, mp * px + cp);
}

// A negative dw gives black. Otherwise the packed colour is read with red in the low byte, then
// green, then blue. Higher purity lowers the value passed as 1.7 − 0.5 × purity.
QColor SampleColour(double x, double y, double dw, double purity)
{
    if (dw < 0)
        return Qt::black;
    const uint32_t v = cie::XYZToColor({x, y, 1 - x - y}, 1.7 - 0.5 * purity);
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

// Spans under 3 pixels use a step of 1. Otherwise the step is MaxPixels divided by the span,
// rounded and kept within 1..50. A span of a tenth of MaxPixels gives 10.
int16_t PeakSteps(int p1, int p2)
{
    if (p2 - p1 < 3)
        return 1;
    return static_cast<int16_t>(std::clamp<int64_t>(kit::Round(double(core::MaxPixels) / (p2 - p1)), 1, 50));
}

// The folder is everything up to the last '/', or empty if there is none. The last four characters
// of the name are dropped and the rest is uppercased. For "C:/data/run.txt" the first candidate is
// "C:/data/RUN0001" plus the extension. The counter pads to four digits and grows wider past 9999.
QString NextNumberedFileName(const QString &resultsFile, const QString &extension)
{
    const qsizetype slash = resultsFile.lastIndexOf(QLatin1Char('/'));
    const QString folder = resultsFile.left(slash + 1);
    const QString name = resultsFile.mid(slash + 1);
    const QString base = name.left(std::max<qsizetype>(name.size() - 4, 0)).toUpper();
    for (int n = 1;; ++n) {
        const QString candidate = folder + base + QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0')) + extension;
        if (!kit::FileExists(candidate))
            return candidate;
    }
}

// Uses scientific notation for maxima at or below 0.001 or at or above one million. Otherwise it
// uses grouped digits with up to three decimals.
QString ChartWattsLabelFormat(double maximum)
{
    return maximum <= 0.001 || maximum >= 1000000 ? QStringLiteral("#.0 \"x10\" E+0") : QStringLiteral("#,##0.###");
}

} // namespace irradiance
