// The radiometry library on one irradiance spectrum of 3648 pixels, beside a plain pass over the
// same data in the same run (one weighted sum). Each call alone, and the set one scan of the
// irradiance chart makes with every group shown: ten radiometric lines, four photometric values,
// the colour of light, the rendering index, the dominant wavelength and the peak. Printed at the
// end: each time as a multiple of the plain pass. The counter allocs/iter counts heap
// allocations inside the timed loop.
#include "allocationcount.h"
#include "ratioreporter.h"
#include "state/cie/radiometry.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace {

// Pixel count of a TCD1304 channel; it fixes both the vector sizes in Spectrum and the loop bounds
// of the plain pass, so the two always cover the same samples.
constexpr int kPixels = 3648;
// kAreaCm2 and kAreaM2 are the same area in two units (0.11946 cm2 × 1e-4 = 1.1946e-5 m2), handed
// to each call in the unit its name asks for.
constexpr double kAreaCm2 = 0.11946, kAreaM2 = 1.1946e-5, kTimeMs = 20, kDistanceCm = 50, kSteradians = 0.5;

// A white LED as a TCD1304 channel sees it: 200 .. 1111.75 nm, a blue line and a phosphor band
// over the chip's slope, in uW/cm2/nm.
struct Spectrum {
    // Sized to kPixels here, so the constructor only fills values and never resizes.
    std::vector<double> wl = std::vector<double>(kPixels);
    std::vector<double> e = std::vector<double>(kPixels);
    Spectrum()
    {
        for (int p = 0; p < kPixels; ++p) {
            // A step of 0.25 nm a pixel: pixel 0 is 200 nm and pixel 3647 is 200 + 911.75 =
            // 1111.75 nm.
            const double nm = 200 + 0.25 * p;
            wl[p] = nm;
            // The 450 nm peak has amplitude 3 and width 10 nm, and the 570 nm band has amplitude 2
            // and width 50 nm. At pixel 1000 (450 nm) e ≈ 3 + 2·exp(−2.88) ≈ 3.11, before the
            // ripple of at most ±0.01.
            e[p] = 3 * std::exp(-0.5 * std::pow((nm - 450) / 10, 2)) + 2 * std::exp(-0.5 * std::pow((nm - 570) / 50, 2)) +
                   0.01 * std::sin(p * 0.7);
        }
    }
};

const Spectrum &spectrum()
{
    // A function-local static is built once, on the first call, so every benchmark reads the same
    // arrays and only the first pays for filling them.
    static const Spectrum s;
    return s;
}

template <class Call>
void measure(benchmark::State &state, Call call)
{
    // Fetched before the timed region, so building the spectrum never lands in a measurement.
    const Spectrum &s = spectrum();
    // tables and loci are made in the untimed first call
    bench::TimeCountingAllocations(state, [&] { call(s.wl.data(), s.e.data()); });
}

void BM_PlainPass(benchmark::State &state)
{
    // The yardstick, with one multiply and one add per pixel. Its registered name must match the
    // one main passes to RunWithRatios, or no ratios are printed.
    measure(state, [](const double *wl, const double *e) {
        double sum = 0;
        for (int p = 0; p < kPixels; ++p)
            sum += wl[p] * e[p];
        // Without this the sum is unused and the loop could be dropped, which would make every
        // ratio meaningless.
        benchmark::DoNotOptimize(sum);
    });
}
// The unit only changes the table; the reporter converts each time to seconds before the ratios
// are taken.
BENCHMARK(BM_PlainPass)->Unit(benchmark::kMicrosecond);

using namespace cie;

// The calls with one result, as the chart and the time series make them.
using OneResultCall = int16_t (*)(const double *wl, const double *e, double &result);
// Pairs the printed name with the call, so one loop can register the whole table.
struct NamedCall {
    const char *name;
    OneResultCall call;
};
// Captureless lambdas convert to OneResultCall, which lets differently shaped calls share one
// table. The radiometric rows all integrate 380 .. 780 nm.
const NamedCall kOneResultCalls[] = {
    {"Radio_GetIrradiancePerCM2", [](const double *wl, const double *e, double &r) {
         return Radio_GetIrradiancePerCM2(wl, e, 380, 780, r); }},
    {"Radio_GetIrradiance", [](const double *wl, const double *e, double &r) {
         return Radio_GetIrradiance(wl, e, 380, 780, kAreaCm2, r); }},
    {"Radio_GetEnergyPerCM2", [](const double *wl, const double *e, double &r) {
         return Radio_GetEnergyPerCM2(wl, e, 380, 780, kTimeMs, r); }},
    {"Radio_GetReceivedEnergy", [](const double *wl, const double *e, double &r) {
         return Radio_GetReceivedEnergy(wl, e, 380, 780, kAreaCm2, kTimeMs, r); }},
    {"Radio_GetPhotonFluxPerM2", [](const double *wl, const double *e, double &r) {
         return Radio_GetPhotonFluxPerM2(wl, e, 380, 780, r); }},
    {"Radio_GetPhotonFlux", [](const double *wl, const double *e, double &r) {
         return Radio_GetPhotonFlux(wl, e, 380, 780, kAreaM2, r); }},
    {"Radio_GetPhotonsPerM2", [](const double *wl, const double *e, double &r) {
         return Radio_GetPhotonsPerM2(wl, e, 380, 780, kTimeMs, r); }},
    {"Radio_GetPhotons", [](const double *wl, const double *e, double &r) {
         return Radio_GetPhotons(wl, e, 380, 780, kAreaM2, kTimeMs, r); }},
    {"Radio_GetRadiantIntensity", [](const double *wl, const double *e, double &r) {
         return Radio_GetRadiantIntensity(wl, e, 380, 780, kDistanceCm, r); }},
    {"Radio_GetRadiantEnergy", [](const double *wl, const double *e, double &r) {
         return Radio_GetRadiantEnergy(wl, e, 380, 780, kTimeMs, kDistanceCm, r); }},
    {"Radio_CalcEmittedPower", [](const double *wl, const double *e, double &r) {
         return Radio_CalcEmittedPower(wl, e, 380, 780, kDistanceCm, kSteradians, r); }},
    {"Radio_CalcEmittedEnergy", [](const double *wl, const double *e, double &r) {
         return Radio_CalcEmittedEnergy(wl, e, 380, 780, kTimeMs, kDistanceCm, kSteradians, r); }},
    {"LED_GetEmittedPower", [](const double *wl, const double *e, double &r) {
         return LED_GetEmittedPower(wl, e, 380, 780, kAreaCm2, r); }},
    {"LED_GetEmittedEnergy", [](const double *wl, const double *e, double &r) {
         return LED_GetEmittedEnergy(wl, e, 380, 780, kAreaCm2, kTimeMs, r); }},
    {"Photo_GetLux", [](const double *wl, const double *e, double &r) { return Photo_GetLux(wl, e, 0, r); }},
    {"Photo_GetReceivedLumen", [](const double *wl, const double *e, double &r) {
         return Photo_GetReceivedLumen(wl, e, 0, kAreaM2, r); }},
    {"LED_GetIlluminance", [](const double *wl, const double *e, double &r) {
         return LED_GetIlluminance(wl, e, 0, kAreaM2, r); }},
    {"Photo_CalcIlluminance", [](const double *wl, const double *e, double &r) {
         return Photo_CalcIlluminance(wl, e, 0, 0.5, kSteradians, r); }},
    {"Photo_GetLuminousIntensity", [](const double *wl, const double *e, double &r) {
         return Photo_GetLuminousIntensity(wl, e, 0, 0.5, r); }},
};

// Must run before RunWithRatios, which parses the command line and runs the benchmarks, so these
// runs are known to filters and to the ratios.
void registerOneResultCalls()
{
    for (const NamedCall &named : kOneResultCalls)
        benchmark::RegisterBenchmark((std::string("BM_") + named.name).c_str(), [call = named.call](benchmark::State &state) {
            measure(state, [call](const double *wl, const double *e) {
                // Reset every iteration, so no call starts from the previous call's result.
                double r = 0;
                // Both the status code and r are kept alive; otherwise a call whose result goes
                // unread could be elided.
                benchmark::DoNotOptimize(call(wl, e, r));
                benchmark::DoNotOptimize(r);
            });
        })->Unit(benchmark::kMicrosecond);
}

// Holds the nine outputs that Color_GetColorOfLightParam writes through references, so a caller
// keeps them together and can read x and y later.
struct ColourOfLight {
    double x = 0, y = 0, z = 0, X = 0, Y = 0, Z = 0, u = 0, v = 0, ct = 0;
    int16_t of(const double *wl, const double *e, uint8_t observer)
    {
        return Color_GetColorOfLightParam(wl, e, 0, observer, x, y, z, X, Y, Z, u, v, ct);
    }
};

void BM_Color_GetColorOfLightParam(benchmark::State &state)
{
    measure(state, [&](const double *wl, const double *e) {
        // Made inside the timed call, so each iteration starts from zeroed fields.
        ColourOfLight c;
        // The observer comes from the benchmark argument, 0 or 1 as registered below.
        benchmark::DoNotOptimize(c.of(wl, e, static_cast<uint8_t>(state.range(0))));
        benchmark::DoNotOptimize(c);
    });
}
// Two runs, each named with its /observer value, and each gets its own ratio.
BENCHMARK(BM_Color_GetColorOfLightParam)->ArgName("observer")->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_Color_GetColorRenderingIndex(benchmark::State &state)
{
    measure(state, [](const double *wl, const double *e) {
        std::array<double, 15> work{};
        double cri = 0;
        benchmark::DoNotOptimize(Color_GetColorRenderingIndex(wl, e, 0, 0, work.data(), cri));
        benchmark::DoNotOptimize(cri);
    });
}
BENCHMARK(BM_Color_GetColorRenderingIndex)->Unit(benchmark::kMicrosecond);

void BM_LED_GetLedParamFromxy(benchmark::State &state)
{
    // The chromaticity is computed once, outside the measurement, so only the step from x and y to
    // dominant wavelength and purity is timed. The lambda ignores the spectrum pointers.
    ColourOfLight c;
    c.of(spectrum().wl.data(), spectrum().e.data(), 0);
    measure(state, [&](const double *, const double *) {
        double dw = 0, cdw = 0, purity = 0;
        benchmark::DoNotOptimize(LED_GetLedParamFromxy(c.x, c.y, 0, dw, cdw, purity));
        benchmark::DoNotOptimize(dw);
    });
}
BENCHMARK(BM_LED_GetLedParamFromxy)->Unit(benchmark::kMicrosecond);

// The peak of the blue line, 400 .. 500 nm (400 pixels: 9 steps a pixel, as the chart gives).
int16_t ledPeak(const double *wl, const double *e)
{
    // The seven outputs are written but unread; only the status is kept.
    double r[7] = {};
    // 400 nm is pixel (400 − 200) / 0.25 = 800 and 500 nm is pixel 1200, which gives the 400
    // pixels.
    return LED_GetLedPeak(wl, e, 400, 500, 9, r[0], r[1], r[2], r[3], r[4], r[5], r[6]);
}

void BM_LED_GetLedPeak(benchmark::State &state)
{
    measure(state, [](const double *wl, const double *e) { benchmark::DoNotOptimize(ledPeak(wl, e)); });
}
BENCHMARK(BM_LED_GetLedPeak)->Unit(benchmark::kMicrosecond);

// One scan of the irradiance chart with every group shown.
void BM_ChartScanSet(benchmark::State &state)
{
    measure(state, [](const double *wl, const double *e) {
        // Four lines over 380 .. 780 nm, four photon lines over 400 .. 700 nm, and two over 200 ..
        // 1100 nm.
        double r[10] = {};
        Radio_GetIrradiancePerCM2(wl, e, 380, 780, r[0]);
        Radio_GetIrradiance(wl, e, 380, 780, kAreaCm2, r[1]);
        Radio_GetEnergyPerCM2(wl, e, 380, 780, kTimeMs, r[2]);
        Radio_GetReceivedEnergy(wl, e, 380, 780, kAreaCm2, kTimeMs, r[3]);
        Radio_GetPhotonFluxPerM2(wl, e, 400, 700, r[4]);
        Radio_GetPhotonFlux(wl, e, 400, 700, kAreaM2, r[5]);
        Radio_GetPhotonsPerM2(wl, e, 400, 700, kTimeMs, r[6]);
        Radio_GetPhotons(wl, e, 400, 700, kAreaM2, kTimeMs, r[7]);
        // 200 .. 1100 nm runs from pixel 0 to pixel 3600, nearly the whole row.
        Radio_GetIrradiancePerCM2(wl, e, 200, 1100, r[8]);
        Radio_GetPhotonFluxPerM2(wl, e, 200, 1100, r[9]);
        benchmark::DoNotOptimize(r);
        double p[4] = {};
        Photo_GetLux(wl, e, 0, p[0]);
        Photo_GetReceivedLumen(wl, e, 0, kAreaM2, p[1]);
        Photo_CalcIlluminance(wl, e, 0, 0.5, kSteradians, p[2]);
        Photo_GetLuminousIntensity(wl, e, 0, 0.5, p[3]);
        benchmark::DoNotOptimize(p);
        ColourOfLight c;
        // Must come before LED_GetLedParamFromxy, which reads the x and y this call fills.
        c.of(wl, e, 0);
        std::array<double, 14> work{};
        double cri = 0;
        Color_GetColorRenderingIndex(wl, e, 0, 0, work.data(), cri);
        double dw = 0, cdw = 0, purity = 0;
        LED_GetLedParamFromxy(c.x, c.y, 0, dw, cdw, purity);
        benchmark::DoNotOptimize(c);
        benchmark::DoNotOptimize(cri);
        benchmark::DoNotOptimize(dw);
        benchmark::DoNotOptimize(ledPeak(wl, e));
    });
}
BENCHMARK(BM_ChartScanSet)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char **argv)
{
    registerOneResultCalls();
    // Prints each benchmark's CPU time divided by BM_PlainPass's time in the same run, so machine
    // speed cancels out of the ratios.
    return bench::RunWithRatios(argc, argv, "BM_PlainPass",
                                "CPU time as a multiple of the plain pass (one weighted sum over the same " +
                                    std::to_string(kPixels) + " pixels):");
}
