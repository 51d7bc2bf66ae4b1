#pragma once
// A channel's pixel values in a measure mode, as the history functions read them.
#include <cstdint>

namespace history {

// Pixels of channel ch that a history function may read: its device's pixel count, within every
// row it reads; 0 for a channel that does not exist (also a stored channel number beyond 7).
int FunctionPixels(int ch);

// While on (a scan of a history run), each pixel's absorbance is worked out once, from the 64-bit
// and from the 4-byte rows alike, and kept for the other functions of the same scan. Each switch
// on starts a new scan.
void KeepAbsorbanceForTheScan(bool on);

// The values of one channel's pixels in a measure mode (0 scope, 1 absorbance, 2 transmittance,
// 3 irradiance; any other counts as scope), from its scan, reference, dark and intensity
// calibration. Only for a channel with FunctionPixels above 0, and pixels below that count.
class PixelValues {
public:
    // This scan's absorbance rows of a channel, while they are kept.
    struct Kept;

    PixelValues(int ch, uint8_t mode);

    uint8_t mode() const { return m_mode; }
    // V(p) in 64-bit floats.
    double operator()(int p) const;
    // V(p) from the scan, reference and dark rounded to 4-byte floats first (scope: the scan as
    // it is).
    double fromSingles(int p) const;

private:
    double value(double sample, double reference, double dark, int p) const;

    Kept *m_kept = nullptr;

    const double *m_scope;
    const double *m_reference;
    const double *m_dark;
    const float *m_calibration;
    double m_timeRatio;
    uint8_t m_mode;
};

} // namespace history
