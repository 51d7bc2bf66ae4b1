#pragma once
// A single-channel spectrum as the text exports see it, whatever file version it came from, and
// the rows they write of it: one per pixel, or one per point of an equidistant grid.
#include "files/textexport.h"
#include "state/global.h"

#include <QString>
#include <cstdint>
#include <vector>

namespace files {

struct ChannelTable {
    uint8_t Mode = 0;
    int Channel = 0;          // row of the custom reflectance factor
    bool Tile = true;         // transmittance takes that factor while "Tile1" is checked
    double TimeRatio = 1.0;   // irradiance: calibration integration time / integration time
    int Start = 0;            // the pixels with rows
    int Stop = -1;
    // By pixel number: the sample, the reference (irradiance: calibration factor) and the dark.
    std::vector<float> Sample = std::vector<float>(core::MaxPixels);
    std::vector<float> Second = std::vector<float>(core::MaxPixels);
    std::vector<float> Dark = std::vector<float>(core::MaxPixels);
    std::vector<double> Wavelength = std::vector<double>(core::MaxPixels);  // as the rows show it
    std::vector<float> Table = std::vector<float>(core::MaxPixels);         // as the grid looks it up
    QString CommentFile;      // the one the export reads, by the mode
    QString Comment;          // its first line

    bool inPixelRange(int p) const { return p >= Start && p <= Stop; }
    // The comment file of the mode beside fileName and its first line.
    void readComment(const QString &fileName);
};

// Where a point lies: pixel I and the fraction F of the way to I + 1.
struct PixelPosition {
    int I = 0;
    float F = 0;
};

// The fractional pixel of a wavelength in the table over Start..Stop (below 0: outside).
float PixelOfWavelength(const ChannelTable &t, float wavelength);
PixelPosition PositionOf(float pixel);

// v(I) + (v(I + 1) - v(I)) * F in double precision; v(I) where there is no pixel I + 1 or F is 0.
double InterpolateAt(const ChannelTable &t, const std::vector<float> &v, PixelPosition at);
// The custom reflectance factor at a point of a transmittance table while it applies, else 1;
// asFloats takes the factors of the two pixels as four-byte floats.
double TileAt(const ChannelTable &t, PixelPosition at, bool asFloats);

// One row per pixel Start..Stop: wavelength and sample, or wavelength, dark, reference, sample
// and the mode value (then the photon counts when asked).
void AddPixelRows(ExportTable &out, const ChannelTable &t, bool photons);

enum class PhotonText { None, FormatValue, Fixed };
// One row per grid point: the wavelength and the interpolated mode value in the fixed 4-decimal
// form (then the photon counts in the given form), or "n.a." outside the table.
void AddGridRows(ExportTable &out, const ChannelTable &t, const EquidistantGrid &grid, PhotonText photons);

} // namespace files
