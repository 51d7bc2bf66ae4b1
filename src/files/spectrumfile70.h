#pragma once
// The single-channel spectrum file, version 70: a stream of 4-byte little-endian floats (header of
// 100 items, the pixel data, a trailer), written for measurements and for dark and reference files.
#include "state/records.h"

#include <QDate>
#include <QString>
#include <QTime>
#include <vector>
#include <cstdint>

namespace files {

enum class SpectrumFileKind { Measurement, Dark, Reference };

// By the upper-cased extension: ".DRK" dark, ".REF" reference, anything else a measurement.
SpectrumFileKind SpectrumFileKindOf(const QString &fileName);

// Save time and date items: hour * 2048 + minute * 32 + second / 2 (halves to even) and
// (year - 1980) * 512 + month * 32 + day as an unsigned 16-bit number.
uint16_t PackFileTime(const QTime &time);
uint16_t PackFileDate(const QDate &date);

// Writes the channel's current spectrum (or, for ".DRK" and ".REF" names, its new dark or
// reference) as a version-70 file. The shared state (dark, reference, scope, dark temperature,
// laser wavelength) changes only once the file is complete; then measurement files get their
// comment file and saturation log line. Throws platform::EInOutError.
void SaveSpectrumFile(const QString &fileName, int16_t channel);

// Same, with the reference row the save starts from (SaveReference fills it with 1.0 first).
void SaveSpectrumFile(const QString &fileName, int16_t channel,
                      const std::vector<double> &referenceBase);

// Reads a spectrum file of version 40 to 70: a measurement file into saved-graph slot `slot`, a
// dark or reference file into the arrays of the channel of its device. Returns the channel and
// fills config with the file's measurement settings. Answers false, changing nothing, for a dark
// or reference file older than version 69 and for an older file its reader refuses. A damaged
// file (short, unknown version, channel or pixel range out of bounds, an irradiance file with
// integration time 0) throws platform::EInOutError before anything is changed.
bool ReadSpectrumFile(uint8_t slot, const QString &fileName, int16_t &channel,
                      core::MeasConfig &config);

} // namespace files
