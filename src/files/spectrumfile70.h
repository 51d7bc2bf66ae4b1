#pragma once
// The single-channel spectrum file, version 70: a stream of 4-byte little-endian floats (header of
// 100 items, the pixel data, a trailer), written for measurements and for dark and reference files.
// A version-73 file repeats everything but the version item once per channel block.
#include "state/records.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <array>
#include <cstdint>
#include <vector>

namespace kit {
class BinaryReader;
class BinaryWriter;
}

namespace files {

enum class SpectrumFileKind { Measurement, Dark, Reference };

// By the upper-cased extension: ".DRK" dark, ".REF" reference, anything else a measurement.
SpectrumFileKind SpectrumFileKindOf(const QString &fileName);

// Save time and date items: hour * 2048 + minute * 32 + second / 2 (halves to even) and
// (year - 1980) * 512 + month * 32 + day as an unsigned 16-bit number.
uint16_t PackFileTime(const QTime &time);
uint16_t PackFileDate(const QDate &date);

// The content of a version-70 file, item by item in file order. As a channel block of a
// version-73 file its Version is not written.
struct SpectrumFileV70 {
    float Version = 70.0f;
    QByteArray SerialNumber;          // character codes; written up to 9, read as 9 (zeros kept)
    QByteArray FriendlyName;          // the same with 64
    std::array<float, 5> Coefficients{};
    int32_t StartPixel = 0;
    int32_t StopPixel = -1;
    uint8_t Mode = 0;                 // measurement mode at the save
    int32_t Channel = 0;              // channel index at the save
    float LaserWavelength = 0;
    uint32_t LaserDelay = 0;
    uint32_t LaserWidth = 0;
    uint16_t StrobeControl = 0;
    float SaveTime = 0;               // packed time, date and the scan's time stamp as stored
    float SaveDate = 0;
    float ScanTimestamp = 0;
    uint8_t DynamicDark = 0;
    int32_t SmoothingPixels = 0;      // the program's own smoothing window
    uint8_t SmoothModel = 0;
    uint8_t TriggerMode = 0;
    uint8_t TriggerSource = 0;
    uint8_t TriggerSourceType = 0;
    float BoardTemperature = 0;
    float DetectorTemperature = 0;
    int ValuesPerPixel = 1;           // 1, or 3: sample, reference (or calibration factor), dark
    std::vector<float> Data;          // pixels StartPixel..StopPixel, ValuesPerPixel items each
    float IntegrationTime = 0;
    uint32_t Averages = 0;
    uint32_t IntegrationDelay = 0;
    bool IrradianceTrailer = false;   // seven more items
    float ColorTemperature = 0;       // as stored: minus the lamp's colour temperature
    float CalibrationTime = 0;
    int16_t Unit = 0;                 // the irradiance chart's unit code
    float Distance = 1;               // m
    float Steradians = 12.566371f;    // 4 pi
    int32_t FiberDiameter = 0;
    uint8_t DetectorType = 0;         // 0 fibre or cosine corrector, 1 integrating sphere
};

// What a save takes from the device and the clock.
struct SaveReadings {
    float BoardTemperature = 0;
    float DetectorTemperature = 0;
    QDateTime At;
};

// Reads the channel device's board and detector thermistors (analog inputs 6, then 0; a failed
// read counts as 0 V) and the clock.
SaveReadings TakeSaveReadings(int16_t channel);

// The file a save of the channel writes under that name: for ".DRK" and ".REF" names its new dark
// or reference (referenceBase, when given, is the reference row the save starts from), else the
// current spectrum. Reads the shared state only. Throws platform::EInOutError for a channel that
// holds no spectrum or a pixel range beyond the detector.
SpectrumFileV70 BuildSpectrumFileV70(const QString &fileName, int16_t channel,
                                     const SaveReadings &readings,
                                     const std::vector<double> *referenceBase = nullptr);
// The channel's current spectrum as a block of a version-73 file: like a measurement file, but
// with the laser wavelength of the channel's configuration as it is. fileName names the file in
// messages.
SpectrumFileV70 BuildChannelBlock(const QString &fileName, int16_t channel, const SaveReadings &readings);

// The block's measurement settings into config (pixel range, laser, strobe, dynamic dark,
// smoothing pixels, driver smoothing, trigger, integration time, averages, integration delay);
// its other fields are left as they are.
void CopyBlockSettings(const SpectrumFileV70 &block, core::MeasConfig &config);

// The version item, then the block.
void WriteSpectrumFileV70(kit::BinaryWriter &out, const SpectrumFileV70 &file);
// Every item but the version.
void WriteChannelBlock(kit::BinaryWriter &out, const SpectrumFileV70 &block);

// Reads and checks every item of a block but the version: mode 0..3, channel 0..7, pixels
// 0 <= start <= stop <= 3647 (with allowNoPixels a stop below the start, both within 0..3647, is
// a block without data), integers within their fields; an irradiance measurement needs an
// integration time above 0. A measurement block in modes 1..3 has three values per pixel; its
// irradiance trailer has irradianceItems items (the first two kept, the rest skipped).
// Throws platform::EInOutError naming the file and the fault.
SpectrumFileV70 ReadChannelBlock(kit::BinaryReader &in, bool measurement, int irradianceItems,
                                 const QString &fileName, bool allowNoPixels = false);

// The channel a read block belongs to: the first channel whose device has the block's serial
// number, else the channel stored in the block.
int ChannelOfBlock(const SpectrumFileV70 &block);

// Wavelength of a pixel by the block's polynomial, evaluated in extended precision from its
// four-byte coefficients.
long double BlockWavelength(const std::array<float, 5> &coefficients, int pixel);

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
// integration time 0) throws platform::EInOutError before anything is changed; a measurement
// file of no version 40, 50, 60, 69 or 70 with NotAGraphicFileFormat's text.
bool ReadSpectrumFile(uint8_t slot, const QString &fileName, int16_t &channel,
                      core::MeasConfig &config);

} // namespace files
