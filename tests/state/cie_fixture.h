#pragma once
// Spectra as the radiometry library takes them: 3648 wavelengths, evenly spaced over a run of
// pixels and 0 elsewhere, and the values of a function at them.
#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <vector>

namespace cie_fixture {

constexpr int kLength = 3648;

struct Spectrum {
    std::vector<double> wl = std::vector<double>(kLength);
    std::vector<double> e = std::vector<double>(kLength);

    // Pixels first..last at from, from + step, ...; the values f(nm).
    static Spectrum Of(double from, double step, const std::function<double(double)> &f, int first = 0,
                       int last = kLength - 1)
    {
        Spectrum s;
        for (int p = first; p <= last; ++p) {
            s.wl[p] = from + step * (p - first);
            s.e[p] = f(s.wl[p]);
        }
        return s;
    }
    // The pixels from `from` to `to` nm every `step` nm (at most 3648: the rest is cut).
    static Spectrum Over(double from, double to, double step, const std::function<double(double)> &f)
    {
        return Of(from, step, f, 0, std::min(static_cast<int>(std::lround((to - from) / step)), kLength - 1));
    }
};

// Planck's spectral exitance at nm for a temperature, up to a constant factor, with the second
// radiation constant of CIE 15.
inline double Planck(double nm, double kelvin)
{
    const double um = nm / 1000;
    return 1 / (um * um * um * um * um * std::expm1(1.4388e4 / (um * kelvin)));
}

inline double Gaussian(double nm, double centre, double fwhm, double height = 1)
{
    const double sigma = fwhm / (2 * std::sqrt(2 * std::numbers::ln2));
    return height * std::exp(-0.5 * (nm - centre) * (nm - centre) / (sigma * sigma));
}

} // namespace cie_fixture
