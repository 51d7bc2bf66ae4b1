#pragma once
// The functions of the benchmarks' time-series runs of eight.
#include "state/global.h"

#include <array>

namespace bench {

// History function f: two each of integral, expression, peak and view spectrum (types 1, 1, 2,
// 2, 4, 4, 3, 3) in absorbance over 400 + 10 f .. 500 + 10 f nm, factor 1, shown over 10 s,
// three peaks marked.
inline core::Global::HCFrecord RunHistoryFunction(int f, uint8_t channel)
{
    constexpr std::array<uint8_t, 8> types{1, 1, 2, 2, 4, 4, 3, 3};
    core::Global::HCFrecord h;
    h.FunctionType = types[static_cast<std::size_t>(f % 8)];
    h.MeasureMode = core::ModeAbsorbance;
    h.Channel = channel;
    h.FromWavelength = 400 + 10 * f;
    h.ToWavelength = 500 + 10 * f;
    h.MultiplyFactor = 1;
    h.DisplayTime = 10;
    h.NrOfPeaks = 3;
    return h;
}

// Irradiance function f: twice each the colour temperature, an integral over 400 .. 700 nm, the
// peak wavelength in 500 .. 560 nm and the illuminance, shown over 10 s.
inline core::Global::IrrTimeFunction RunIrradianceFunction(int f, uint8_t channel)
{
    constexpr std::array<int16_t, 4> codes{8, 20, 21, 40};
    core::Global::IrrTimeFunction fn;
    fn.Channel = channel;
    fn.Code = codes[static_cast<std::size_t>(f % 4)];
    fn.Peak = fn.Code == 21 ? 2 : -1;
    fn.RadioFrom = 400;
    fn.RadioTo = 700;
    fn.PeakFrom = 500;
    fn.PeakTo = 560;
    fn.DisplaySpan = 10;
    fn.DisplayUnit = 0;
    return fn;
}

} // namespace bench
