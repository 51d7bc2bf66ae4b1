#pragma once
// Intensity calibrations without a widget: the factors from a lamp table, a reference and a dark;
// the calibration files ".fbr" (bare fibre) and ".dfr" (diffuser); and the calibration fields of
// a device's configuration that the EEPROM stores write.
#include <QString>
#include <QStringList>
#include <cstdint>

namespace irradiance {

// The factor of a pixel without a usable calibration.
constexpr float NoCalibrationFactor = 1e10f;

// Pixels of a channel's calibration row: its device's pixels, at most MaxPixels.
int CalibrationPixels(int ch);

// IntensityCalibration[ch] over the pixels first..last (kept inside the row): the net counts of
// the reference over the dark (x 0.25 with the 16-bit ADC, in single precision) per unit of the
// lamp's irradiance at the pixel's wavelength; NoCalibrationFactor where the lamp has no value
// (1e-4 or less) or the net counts are below 2. The lamp table is walked once, forward.
void ComputeCalibrationFactors(int ch, int first, int last);

// The channel's serial number up to its first NUL; empty for a channel out of range.
QString ChannelSerial(int ch);

// DataDir + serial + ".dfr" (diffuser) or ".fbr"; empty when the serial cannot name a file.
QString DefaultCalibrationFileName(int ch, bool diffuser);

// The lines of a calibration file of the channel: the lamp file's name without folder in lower
// case, the channel, the calibration's integration time (2 decimals), the diameter, one factor
// per pixel of IntensityCalibration (7 significant digits, 4 exponent digits) and the
// calibration's smoothing pixels.
QStringList CalibrationFileLines(int ch);

// The text as a whole decimal integer; false when it is none.
bool StrictInteger(const QString &text, int &value);

// The channel a calibration file is for: channel 0 with one channel, else the first whose serial
// number occurs in the file's name (case-sensitive); -1 when none does.
int CalibrationFileChannel(const QString &fileName);

// Reads a calibration file into the channel's calibration, whole or not at all: integration
// time, diameter, one factor per pixel of the calibration row and the smoothing (the channel's
// own where the file ends after the factors); the channel's smoothing then becomes the
// calibration's. A line missing, or one that holds no number its field can take, throws
// platform::EInOutError naming the file and the line; a file whose integration time is 0.001 ms
// or less, or whose diameter is below 2 µm, is refused with a message: false. Either way nothing
// changes. Throws platform::EInOutError when it cannot be read.
bool ReadCalibrationFile(const QString &path, int ch);

// How a calibration goes into the device's configuration.
enum class FactorSource { Recompute, Held };

// Puts the channel's calibration into its DeviceConfig: integration time, diameter, the factors
// of StartPixel..StopPixel (recomputed from the lamp table first, or as held) and
// NoCalibrationFactor at every other pixel, the smoothing (which also becomes the calibration's),
// smoothing model 0 and the calibration type (1 diffuser).
void PutCalibrationIntoConfig(int ch, FactorSource source, bool diffuser);

// The channel's calibration is one its loaders take back (core::UsableIntensityCalibration);
// else told, and false.
bool CalibrationStorable(int ch);

// Stores the channel's calibration in its device's EEPROM, the measurement paused around the
// write. True when stored; a failure is told ("Error writing data to EEprom", or "Error writing
// Irradiance calibration data to EEPROM, please retry" for a refused write). A channel without a
// device, or whose configuration was never read from it, gets nothing written, and so does a
// calibration that is not storable (CalibrationStorable).
bool StoreCalibrationInDevice(int ch, FactorSource source, bool diffuser);

} // namespace irradiance
