#pragma once
// The peak library: the strongest peaks of a spectrum, their centres below a pixel and the
// positions where they fall to half their height. Callers keep a table of PeakTableSize records
// and a spectrum of PeakSpectrumLength values (zero past the measured pixels); the functions
// never write outside the table, whatever count they are given.
#include <array>
#include <cstddef>

namespace platform {

// One peak, ten 4-byte floats: a record layout shared with the callers' tables.
struct PeakRecord {
    float valid = 0;       // > 1 for a found peak; the found peaks end at the first record without
    float position = 0;    // centre, pixels
    float pixel = 0;       // the pixel of the highest reading
    float halfLevel = 0;   // the level of left and right, counts
    float wavelength = 0;  // the centre's wavelength, filled in by the caller or by findwavelengths
    union {
        float widthPixels = 0;    // right - left; 0 when an edge is missing
        float matchedWavelength;  // after findwavelengths: the literature line, nm; 0 for none
    };
    float threshold = 0;   // the rise and fall that made it a peak, counts
    float intensity = 0;   // height, counts
    float left = 0;        // where it rises through half its height, pixels; 0 when not found
    float right = 0;       // where it falls through half its height, pixels; 0 when not found
};
static_assert(sizeof(PeakRecord) == 40);
static_assert(offsetof(PeakRecord, position) == 4);
static_assert(offsetof(PeakRecord, wavelength) == 16);
static_assert(offsetof(PeakRecord, matchedWavelength) == 20);
static_assert(offsetof(PeakRecord, intensity) == 28);
static_assert(offsetof(PeakRecord, left) == 32);
static_assert(offsetof(PeakRecord, right) == 36);

constexpr int PeakTableSize = 60;
constexpr int PeakSpectrumLength = 3648;
using PeakTable = std::array<PeakRecord, PeakTableSize>;
using PeakSpectrum = std::array<float, PeakSpectrumLength>;

// A peak rises and then falls by at least this fraction of full scale.
constexpr float PeakThresholdFraction = 0.02f;

// Finds up to count (at most PeakTableSize) peaks, strongest first, and fills valid, position
// and pixel (the highest reading), intensity (its value), and left and right interpolated
// between the readings around half of it. The spectrum ends at its last non-zero value; a rise
// at either end that does not fall back is no peak. The whole table is rewritten.
void findpeaks(int count, int fullScale, const PeakSpectrum &spectrum, PeakTable &peaks) noexcept;

// Refines the found records among the first count: the centre and height from the three readings
// around the highest (exact for a Gaussian), then left and right at half the new height along a
// cubic through the logarithms of the four readings around each crossing; where the new half
// height lies above the highest reading neither side is crossed, and the peak has no width. The
// found records are sorted again, strongest first.
void splinepeaks(int count, const PeakSpectrum &spectrum, PeakTable &peaks) noexcept;

// The literature lines findwavelengths matches against: -1 marks an unused entry.
constexpr int LiteratureLineCount = 99;
using LiteratureLines = std::array<float, LiteratureLineCount>;

// For each of the first count found records: wavelength := the polynomial c0 + c1 p + ... + c4 p^4
// at the refined position p, and matchedWavelength := the nearest line among entries
// 0 .. lastIndex (at most LiteratureLineCount - 1) that is not -1 and lies within tolerance nm
// of it (the earlier entry on a tie), else 0. Records that hold no found peak are left alone.
void findwavelengths(int count, PeakTable &peaks, const std::array<long double, 5> &coefficients,
                     const LiteratureLines &lines, float tolerance, int lastIndex) noexcept;

} // namespace platform
