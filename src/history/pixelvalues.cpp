#include "history/pixelvalues.h"

#include "state/formulas.h"
#include "state/global.h"

#include <algorithm>

namespace history {

using core::global;

int FunctionPixels(int ch)
{
    const core::Global &g = global;
    const int rows = core::RowPixels(ch, g.ScopeData, g.DarkData, g.ReferenceData, g.WavelengthData,
                                     g.SaturatedPixels, g.IntensityCalibration, g.WhiteTile);
    if (rows == 0)
        return 0;
    return std::min<int>(g.DeviceConfigs[static_cast<std::size_t>(ch)].NrPixels, rows);
}

PixelValues::PixelValues(int ch, uint8_t mode)
    : m_scope(global.ScopeData[ch].data()),
      m_reference(global.ReferenceData[ch].data()),
      m_dark(global.DarkData[ch].data()),
      m_calibration(global.IntensityCalibration[ch].data()),
      m_timeRatio(double(global.IntCalIntegrationTime[ch]) / double(global.MeasConfigs[ch].IntegrationTime)),
      m_mode(mode)
{
}

double PixelValues::value(double sample, double reference, double dark, int p) const
{
    switch (m_mode) {
    case core::ModeAbsorbance:
        return core::AbsorbancePoint(sample, reference, dark);
    case core::ModeTransmittance:
        return core::TransmittancePoint(sample, reference, dark);
    case core::ModeIrradiance:
        return core::IrradiancePoint(sample, m_calibration[p], dark, m_timeRatio);
    default:
        return sample;
    }
}

double PixelValues::operator()(int p) const
{
    return value(m_scope[p], m_reference[p], m_dark[p], p);
}

double PixelValues::fromSingles(int p) const
{
    if (m_mode == core::ModeScope)
        return m_scope[p];
    return value(float(m_scope[p]), float(m_reference[p]), float(m_dark[p]), p);
}

} // namespace history
