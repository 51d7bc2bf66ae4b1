/*
 * Gives a channel's pixel values in a measure mode and, while keeping is on, caches absorbance per
 * pixel for one scan. A process-wide KeptRows holds one Kept per channel and the current scan
 * number. Each absorbance-mode PixelValues points at its channel's Kept, so all function objects
 * of a scan share the values. A kept value is valid while its stamp equals the scan number, which
 * each switch on increments.
 */
#include "history/pixelvalues.h"

#include "state/formulas.h"
#include "state/global.h"

#include <algorithm>
#include <array>
#include <vector>

namespace history {

using core::global;

// A channel's absorbance of this scan: values[k][p] valid while scan[k][p] is the scan's number;
// k 0 from the 64-bit rows, 1 from the 4-byte ones.
struct PixelValues::Kept {
    std::array<std::vector<double>, 2> values;
    std::array<std::vector<uint64_t>, 2> scan;
};

namespace {

struct KeptRows {
    bool on = false;
    // Starts at 0, and rows start stamped 0; the first switch on makes it 1, so a fresh row never
    // passes for computed.
    uint64_t scan = 0;
    std::array<PixelValues::Kept, core::MaxChannels> channels;
};

KeptRows &keptRows()
{
    static KeptRows rows;
    return rows;
}

} // namespace

void KeepAbsorbanceForTheScan(bool on)
{
    KeptRows &rows = keptRows();
    rows.on = on;
    if (on)
        ++rows.scan;
}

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
      m_timeRatio(double(global.IntCalIntegrationTime[ch]) / double(core::ScanConfig(ch).IntegrationTime)),
      m_mode(mode)
{
    KeptRows &rows = keptRows();
    if (!rows.on || mode != core::ModeAbsorbance || ch < 0 || ch >= int(core::MaxChannels))
        return;
    m_kept = &rows.channels[static_cast<std::size_t>(ch)];
    // Made once, on the first scan that reads the channel.
    const std::size_t pixels = std::max<std::size_t>(core::MaxPixels, global.ScopeData[ch].size());
    for (std::size_t k = 0; k < 2; ++k) {
        if (m_kept->values[k].size() < pixels) {
            m_kept->values[k].assign(pixels, 0.0);
            m_kept->scan[k].assign(pixels, 0);
        }
    }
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
    if (!m_kept)
        return value(m_scope[p], m_reference[p], m_dark[p], p);
    const auto q = static_cast<std::size_t>(p);
    // A value is worked out once per scan number; a row changed while keeping stays on is not read
    // again until the next switch on.
    const uint64_t scan = keptRows().scan;
    if (m_kept->scan[0][q] != scan) {
        m_kept->values[0][q] = value(m_scope[p], m_reference[p], m_dark[p], p);
        m_kept->scan[0][q] = scan;
    }
    return m_kept->values[0][q];
}

double PixelValues::fromSingles(int p) const
{
    if (m_mode == core::ModeScope)
        return m_scope[p];
    // Rounding to 4-byte floats gives results apart from the 64-bit path, hence the separate row
    // 1.
    if (!m_kept)
        return value(float(m_scope[p]), float(m_reference[p]), float(m_dark[p]), p);
    const auto q = static_cast<std::size_t>(p);
    const uint64_t scan = keptRows().scan;
    if (m_kept->scan[1][q] != scan) {
        m_kept->values[1][q] = value(float(m_scope[p]), float(m_reference[p]), float(m_dark[p]), p);
        m_kept->scan[1][q] = scan;
    }
    return m_kept->values[1][q];
}

} // namespace history
