/*
 * Maps the object-colour wavelengths to fractional pixels of the channel, then interpolates each
 * sample between the transmittance of the two pixels around it, built from the scope, reference
 * and dark rows of the global state. The tile check and the saturation setting are read when it
 * runs.
 */
#include "state/objectsamples.h"

#include "state/cie/objectcolour.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/uinames.h"
#include "state/wavelength.h"
#include "state/windowmodel.h"

namespace core {

void SampleTransmittance(int ch, std::array<float, 81> &samples, bool *saturated)
{
    const Global &g = global;
    // Zeroed first, so an invalid channel or a skipped sample leaves 0.
    samples.fill(0);
    if (ch < 0 || ch >= ChannelCount())
        return;
    std::array<float, 81> pixels{};
    WavelengthsToPixels(static_cast<uint8_t>(ch), cie::ObjectColourFirstNm, cie::ObjectColourStepNm, pixels);
    const float stop = g.MeasConfigs[ch].StopPixel;
    // Pixel k + 1 must be in every row read.
    const int rows = RowPixels(ch, g.ScopeData, g.DarkData, g.ReferenceData);
    const int saturationRow = RowPixels(ch, g.SaturatedPixels);
    const bool tile = MainUi().checked(ui::Tile1);
    const std::vector<double> &scope = g.ScopeData[ch];
    const std::vector<double> &dark = g.DarkData[ch];
    const std::vector<double> &reference = g.ReferenceData[ch];
    for (std::size_t i = 0; i < samples.size(); ++i) {
        const float p = pixels[i];
        // NaN fails both comparisons and is skipped too.
        if (!(p > 0 && p < stop))
            continue;
        const auto k = static_cast<std::size_t>(p);
        if (static_cast<int>(k) + 1 >= rows)
            continue;
        if (saturated && g.SaturationSetting > 0 && static_cast<int>(k) < saturationRow && g.SaturatedPixels[ch][k] != 0)
            *saturated = true;
        // For p = 12.25, k is 12 and f is 0.25, so the value lies a quarter of the way from pixel
        // 12's transmittance to pixel 13's.
        const float f = p - static_cast<float>(k);
        const auto t0 = static_cast<float>(TransmittancePoint(scope[k], reference[k], dark[k]));
        const auto t1 = static_cast<float>(TransmittancePoint(scope[k + 1], reference[k + 1], dark[k + 1]));
        float value = t0 + (t1 - t0) * f;
        if (tile)
            value *= static_cast<float>(g.WhiteTile[ch][k]);
        samples[i] = value;
    }
}

} // namespace core
