#include "core/acquisition/modecompute.h"

#include "platform/vectormath.h"
#include "platform/vectorstate.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <cmath>

namespace core {

namespace {

// Every scan of every channel passes here: double precision, which the point formulas of the
// files match to within their float items.
using Real = double;
constexpr Real kLog10 = static_cast<Real>(kLog10E);

// Absorbance of one pixel: 0 without reference light, 4 without sample light.
inline double absorbanceOf(double s, double r)
{
    if (r < 1.0)
        return 0;
    if (s < 0.1)
        return 4.0;
    return std::log(r / s) * kLog10;
}

// Sample and reference light of four pixels and their quotient.
struct AbsorbanceQuotients {
    platform::vec::Doubles s, r, ratio;
};

PLATFORM_WIDE_INLINE AbsorbanceQuotients AbsorbanceQuotientsAt(const double *scope, const double *dark,
                                                               const double *reference, int p)
{
    namespace vec = platform::vec;
    const vec::Doubles d = vec::Load(dark + p);
    const vec::Doubles s = vec::Load(scope + p) - d;
    const vec::Doubles r = vec::Load(reference + p) - d;
    return {s, r, r / s};
}

// Four pixels at a time from p on, as long as four are left; answers the first pixel left over.
// Every value is the library logarithm's once rounded to a float, as the files store it: a
// pixel whose fast logarithm lies too near a tie between two floats takes the library's.
PLATFORM_WIDE_FMA int AbsorbanceWide(const double *scope, const double *dark, const double *reference, double *out,
                                 int p, int stop)
{
    namespace vec = platform::vec;
    constexpr int kAllLanes = (1 << vec::Lanes) - 1;
    if (p + vec::Lanes - 1 > stop)
        return p;
    // Each step divides for the next four pixels before the logarithm of these: the division
    // then runs while the logarithm waits for its table.
    AbsorbanceQuotients q = AbsorbanceQuotientsAt(scope, dark, reference, p);
    for (;;) {
        const int next = p + vec::Lanes;
        const bool more = next + vec::Lanes - 1 <= stop;
        const AbsorbanceQuotients following = more ? AbsorbanceQuotientsAt(scope, dark, reference, next) : q;
        const vec::Doubles a = vec::Log(q.ratio) * kLog10;
        const vec::Mask noReference = q.r < 1.0;
        const vec::Mask noSample = q.s < 0.1;
        const vec::Mask sure = noReference | noSample | (vec::NormalPositive(q.ratio) & vec::FarFromFloatTie(a));
        vec::Store(out + p, noReference ? vec::Splat(0) : noSample ? vec::Splat(4.0) : a);
        const int sureLanes = vec::LaneBits(sure);
        if (sureLanes != kAllLanes) [[unlikely]]
            for (int i = 0; i < vec::Lanes; ++i)
                if (!(sureLanes >> i & 1))
                    out[p + i] = absorbanceOf(scope[p + i] - dark[p + i], reference[p + i] - dark[p + i]);
        p = next;
        if (!more)
            return p;
        q = following;
    }
}

// Absorbance of pixels start..stop.
void Absorbance(const double *scope, const double *dark, const double *reference, double *out, int start, int stop)
{
    int p = start;
    if (platform::WideVectors())
        p = AbsorbanceWide(scope, dark, reference, out, p, stop);
    for (; p <= stop; ++p)
        out[p] = absorbanceOf(scope[p] - dark[p], reference[p] - dark[p]);
}

} // namespace

void ComputeModeSpectrum(uint8_t ch)
{
    Global &g = global;
    if (ch >= MaxChannels || g.ChannelActive[ch] != 1)
        return;
    const MeasConfig &mc = ScanConfig(ch);
    const int start = mc.StartPixel;
    if (mc.StopPixel < start)
        return;

    int rowEnd = RowPixels(ch, g.ScopeData, g.DarkData, g.ReferenceData, g.DisplayData);
    const bool tile = g.MeasMode == ModeTransmittance && MainUi().checked(ui::Tile1);
    if (tile)
        rowEnd = std::min(rowEnd, RowPixels(ch, g.WhiteTile));
    const bool calibrated = g.MeasMode == ModeIrradiance && g.IntensityCalibrated[ch];
    if (calibrated)
        rowEnd = std::min(rowEnd, RowPixels(ch, g.IntensityCalibration));
    const int stop = std::min<int>(mc.StopPixel, rowEnd - 1);

    if (stop < start)
        return;  // also a channel without rows
    // A channel without a scan since its device was set up has no values, whatever its dark,
    // reference or mode: none is made of its empty rows.
    if (!g.ScanConfigKnown[ch]) {
        std::fill(g.DisplayData[ch].begin() + start, g.DisplayData[ch].begin() + stop + 1, 0.0);
        return;
    }

    const double *scope = g.ScopeData[ch].data();
    const double *dark = g.DarkData[ch].data();
    const double *reference = g.ReferenceData[ch].data();
    double *out = g.DisplayData[ch].data();

    platform::ClearUpperVectorState();  // before the per-pixel loops
    switch (g.MeasMode) {
    case ModeScope:
        std::copy(scope + start, scope + stop + 1, out + start);
        break;
    case ModeAbsorbance:
        Absorbance(scope, dark, reference, out, start, stop);
        break;
    case ModeTransmittance: {
        const double *whiteTile = tile ? g.WhiteTile[ch].data() : nullptr;
        for (int p = start; p <= stop; ++p) {
            const Real s = Real(scope[p]) - dark[p];
            const Real r = Real(reference[p]) - dark[p];
            if (s < 0 || r < 1.0) {
                out[p] = 0;
                continue;
            }
            Real v = 100 * s / r;
            if (whiteTile)
                v *= whiteTile[p];
            out[p] = static_cast<double>(std::min(v, Real(10000)));
        }
        break;
    }
    case ModeIrradiance: {
        if (!calibrated) {
            std::fill(out + start, out + stop + 1, 0.0);
            break;
        }
        const float *calibration = g.IntensityCalibration[ch].data();
        const Real f = static_cast<Real>(AdcFactor());
        const Real timeRatio = Real(g.IntCalIntegrationTime[ch]) / Real(mc.IntegrationTime);
        for (int p = start; p <= stop; ++p) {
            const Real c = calibration[p];
            const Real s = Real(scope[p]) - dark[p];
            out[p] = std::fabs(c) < 0.001 ? 0.0 : static_cast<double>((s * f) / c * timeRatio);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace core
