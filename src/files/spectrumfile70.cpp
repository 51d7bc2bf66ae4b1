/*
 * Saves and reads single-channel version-70 spectrum files against the program's shared global
 * state. A save checks the channel and builds a SpectrumFileV70. The header comes from the
 * channel's configuration and device, and the data from the current scan or from newly derived
 * dark or reference rows. The save writes and commits the file, and only then moves those rows
 * into the shared state. A read takes the version item, hands files older than 69 to the older
 * reader, reads one checked channel block, maps it to a channel by serial number and copies its
 * values into the dark, reference or saved-graph row. SavedDarkSubtracted ties the two paths
 * together: before a dark is replaced, the old dark is added back to the scan so the scan holds
 * raw counts again.
 */
#include "files/spectrumfile70.h"

#include "files/commentfiles.h"
#include "files/oldspectrumfiles.h"
#include "files/spectrumitems.h"
#include "platform/codepage.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/formatsettings.h"
#include "state/kit/rounding.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <limits>

namespace files {

namespace {

using core::global;
using core::MaxChannels;
using core::MaxPixels;

// The number of character codes the serial-number field takes, both when a block is written and
// when it is read, so the two sides stay aligned.
constexpr int kSerialItems = 9;
// Written as the fibre diameter of an irradiance trailer when the channel's stored diameter is
// below 1.
constexpr int32_t kDefaultFiberDiameter = 3900;

// A zero-terminated text field up to its first code 0 (at most its size).
QByteArray fieldCodes(const char *field, std::size_t size)
{
    // Stops at size even without a terminator, so a full field keeps all its bytes; "AB", a zero,
    // then "C" in a 4-byte field gives "AB".
    std::size_t n = 0;
    while (n < size && field[n] != '\0')
        ++n;
    return QByteArray(field, static_cast<qsizetype>(n));
}

// True only for a row of at least MaxPixels entries; save and read index rows by pixel up to
// MaxPixels - 1, so this check guards those indexes.
bool hasRow(const core::ChannelSpectra<double> &rows, std::size_t index)
{
    return index < rows.size() && rows[index].size() >= static_cast<std::size_t>(MaxPixels);
}

// Throws before anything is built, written or changed, so a refused save leaves the shared state
// as it was.
void checkSavable(const QString &fileName, int16_t channel)
{
    const auto &g = global;
    const auto ch = static_cast<std::size_t>(channel);
    // The channel must be in range and its scope, dark, reference and display rows must all be
    // full-length.
    if (channel < 0 || channel >= MaxChannels || !hasRow(g.ScopeData, ch) ||
        !hasRow(g.DarkData, ch) || !hasRow(g.ReferenceData, ch) || !hasRow(g.DisplayData, ch))
        throw platform::EInOutError(
            QStringLiteral("Cannot save %1: channel %2 holds no spectrum").arg(fileName).arg(channel));
    const core::MeasConfig &config = core::ScanConfig(channel);
    // Only a non-empty range whose stop reaches MaxPixels is refused; a start at or below such a
    // stop is then below MaxPixels too. A start above the stop passes, and the pixel loops that
    // follow add nothing.
    if (config.StartPixel <= config.StopPixel && config.StopPixel >= MaxPixels)
        throw platform::EInOutError(QStringLiteral("Cannot save %1: pixel range %2..%3 is outside 0..%4")
                                        .arg(fileName)
                                        .arg(config.StartPixel)
                                        .arg(config.StopPixel)
                                        .arg(MaxPixels - 1));
}

// The pixels of the channel's scan that a subtraction of its saved dark covered.
std::size_t subtractedPixels(std::size_t ch)
{
    const auto &g = global;
    return std::min({static_cast<std::size_t>(std::max<int>(g.DeviceConfigs[ch].NrPixels, 0)), g.ScopeData[ch].size(),
                     g.DarkData[ch].size()});
}

// The scan's raw counts in its row again where its saved dark was subtracted from it (whether or
// not the dark is still subtracted from the scans that come): before that dark is replaced, and
// wherever a dark or reference is taken from the scan.
void addSubtractedDarkBack(std::size_t ch, std::vector<double> &scope)
{
    const auto &g = global;
    // Nothing is added when the flag is clear; callers that replace the dark clear the flag
    // themselves afterwards.
    if (!g.SavedDarkSubtracted[ch])
        return;
    // Also bounded by the target's size, since the target may be a copy rather than the global
    // scan row.
    const std::size_t n = std::min(subtractedPixels(ch), scope.size());
    for (std::size_t p = 0; p < n; ++p)
        scope[p] += g.DarkData[ch][p];
}

// Read from the main window on each call; it selects DisplayData as the sample and the LIBS
// average count.
bool libsEnabled()
{
    return core::MainUi().checked(ui::KR4107LibsEnable1);
}

// The rows a dark or reference save leaves behind: the new dark (with the scan, when a dark
// temperature correction is undone) or the new reference, over the pixels the scan was measured
// with, as the file's header names them.
struct SavedRows {
    // Copies of the global rows, so the globals stay untouched until save moves these in after the
    // file is committed.
    std::vector<double> scope;
    std::vector<double> dark;
    std::vector<double> reference;
};

// Used twice per save: by BuildSpectrumFileV70 for the file's data and by save for the rows it
// stores, so both see the same values.
SavedRows newRows(SpectrumFileKind kind, std::size_t ch, const std::vector<double> *referenceBase)
{
    const auto &g = global;
    SavedRows rows{g.ScopeData[ch], g.DarkData[ch], referenceBase ? *referenceBase : g.ReferenceData[ch]};
    // A referenceBase shorter than MaxPixels is padded with zeros, so indexing up to the stop
    // pixel stays inside the row.
    rows.reference.resize(static_cast<std::size_t>(MaxPixels));
    const core::MeasConfig &config = core::ScanConfig(static_cast<int>(ch));
    const int start = config.StartPixel;
    const int stop = config.StopPixel;
    if (kind == SpectrumFileKind::Dark) {
        const float oldDarkTemperature = g.DarkTemperature[ch];
        // The temperature correction is undone only if all of these hold. The stored dark
        // temperature must exceed 0.01 in magnitude, which keeps the division below away from
        // zero. The scan must be marked corrected, and the correction box shown and checked. No
        // valid auto-adjust dark may be applied, and the detector type must be 4.
        const bool undoCorrection =
            std::fabs(oldDarkTemperature) > 0.01f && g.TemperatureCorrected[ch] &&
            core::MainUi().visible(ui::EnableTemperatureCorrection1) &&
            core::MainUi().checked(ui::EnableTemperatureCorrection1) &&
            !(g.AAIApplyAutoAdjust && g.AutoAdjustDarkValid) &&
            g.DeviceConfigs[ch].DetectorType == 4;
        // Example: dark stored at 25 and board now at 30 gives 1.2, so a dark value of 100 adds 20
        // counts to the scan at that pixel.
        const float factor = undoCorrection ? g.BoardTemperature[ch] / oldDarkTemperature : 1.0f;
        for (int p = start; p <= stop; ++p) {
            const auto i = static_cast<std::size_t>(p);
            if (undoCorrection)
                rows.scope[i] = rows.scope[i] + (factor * rows.dark[i] - rows.dark[i]);
        }
        // Runs after the correction is undone, so the scan copied into the new dark holds raw
        // counts with the correction reversed.
        addSubtractedDarkBack(ch, rows.scope);
        // Only pixels start..stop take the new dark; the others keep the old dark values.
        for (int p = start; p <= stop; ++p)
            rows.dark[static_cast<std::size_t>(p)] = rows.scope[static_cast<std::size_t>(p)];
    } else if (kind == SpectrumFileKind::Reference) {
        // A copy, so the scan row itself is left as it was; a reference save stores no scan.
        std::vector<double> raw = rows.scope;
        addSubtractedDarkBack(ch, raw);
        // Only start..stop change; the other pixels keep the referenceBase or old reference
        // values.
        for (int p = start; p <= stop; ++p)
            rows.reference[static_cast<std::size_t>(p)] = raw[static_cast<std::size_t>(p)];
    }
    return rows;
}

// Header and trailer of the channel's block, without data.
SpectrumFileV70 blockFrame(std::size_t ch, const SaveReadings &readings, float laserWavelength)
{
    const auto &g = global;
    const core::MeasConfig &config = core::ScanConfig(static_cast<int>(ch));
    SpectrumFileV70 f;
    f.SerialNumber = fieldCodes(g.SecureBlocks[ch].SerialNumber, sizeof g.SecureBlocks[ch].SerialNumber);
    f.FriendlyName = fieldCodes(g.DeviceConfigs[ch].FriendlyName, sizeof g.DeviceConfigs[ch].FriendlyName);
    // The double coefficients are narrowed to the file's four-byte floats.
    for (std::size_t i = 0; i < f.Coefficients.size(); ++i)
        f.Coefficients[i] = static_cast<float>(g.WavelengthCoefs[ch][i]);
    f.StartPixel = config.StartPixel;
    f.StopPixel = config.StopPixel;
    f.Mode = g.MeasMode;
    f.Channel = static_cast<int32_t>(ch);
    f.LaserWavelength = laserWavelength;
    f.LaserDelay = config.LaserDelay;
    f.LaserWidth = config.LaserWidth;
    f.StrobeControl = config.StrobeControl;
    // The packed 16-bit time and date are stored as float items.
    f.SaveTime = PackFileTime(readings.At.time());
    f.SaveDate = PackFileDate(readings.At.date());
    f.ScanTimestamp = static_cast<float>(g.ScanTimestamp[ch]);
    f.DynamicDark = config.DynamicDark;
    f.SmoothingPixels = g.SmoothingPixels[ch];
    f.SmoothModel = config.SmoothModel;
    f.TriggerMode = config.TriggerMode;
    f.TriggerSource = config.TriggerSource;
    f.TriggerSourceType = config.TriggerSourceType;
    f.BoardTemperature = readings.BoardTemperature;
    f.DetectorTemperature = readings.DetectorTemperature;
    f.IntegrationTime = config.IntegrationTime;
    // With LIBS enabled, the LIBS average count replaces the configuration's.
    f.Averages = libsEnabled() ? g.LibsSettings.NrOfAverages : config.NrOfAverages;
    f.IntegrationDelay = config.IntegrationDelay;
    // Unit, Distance, Steradians and DetectorType keep the struct's defaults.
    if (g.MeasMode == core::ModeIrradiance) {
        f.IrradianceTrailer = true;
        // Stored negated; a reader gets the minus sign back.
        f.ColorTemperature = static_cast<float>(-g.ColorTemperature);
        f.CalibrationTime = g.IntCalIntegrationTime[ch];
        f.FiberDiameter = g.FiberDiameter[ch] < 1 ? kDefaultFiberDiameter : g.FiberDiameter[ch];
    }
    return f;
}

// The current spectrum: the sample (LIBS: the mode values), and in modes 1..3 the second item
// and the dark; irradiance counts scaled for the 16-bit ADC.
void fillMeasurement(SpectrumFileV70 &f, std::size_t ch)
{
    const auto &g = global;
    const auto &sample = libsEnabled() ? g.DisplayData[ch] : g.ScopeData[ch];
    const uint8_t mode = f.Mode;
    // Example: in irradiance mode with HighResAdc, a count of 40000 is stored as 10000; other
    // modes keep counts as they are.
    const double k = mode == core::ModeIrradiance && g.HighResAdc ? 0.25 : 1.0;
    const auto &calibration = g.IntensityCalibration;
    // Must match ReadChannelBlock, which expects three values for modes 1..3 and one for mode 0.
    f.ValuesPerPixel = mode == core::ModeScope ? 1 : 3;
    for (int p = f.StartPixel; p <= f.StopPixel; ++p) {
        const auto i = static_cast<std::size_t>(p);
        if (mode == core::ModeAbsorbance || mode == core::ModeTransmittance) {
            f.Data.push_back(static_cast<float>(sample[i]));
            f.Data.push_back(static_cast<float>(g.ReferenceData[ch][i]));
            f.Data.push_back(static_cast<float>(g.DarkData[ch][i]));
        } else if (mode == core::ModeIrradiance) {
            f.Data.push_back(static_cast<float>(sample[i] * k));
            // A channel or pixel with no calibration entry stores 0 as its factor.
            f.Data.push_back(ch < calibration.size() && i < calibration[ch].size() ? calibration[ch][i] : 0.0f);
            f.Data.push_back(static_cast<float>(g.DarkData[ch][i] * k));
        } else {
            f.Data.push_back(static_cast<float>(sample[i]));
        }
    }
}

// Order matters: check, build the file, derive the new rows, write and commit; a throw anywhere
// before the commit finishes leaves the shared state unchanged.
void save(const QString &fileName, int16_t channel, const std::vector<double> *referenceBase)
{
    auto &g = global;
    checkSavable(fileName, channel);
    const auto ch = static_cast<std::size_t>(channel);
    const SpectrumFileKind kind = SpectrumFileKindOf(fileName);
    // The readings are taken once, so the board temperature written to the file is also the one
    // kept as the new dark temperature.
    const SpectrumFileV70 file = BuildSpectrumFileV70(fileName, channel, TakeSaveReadings(channel), referenceBase);
    // The new rows are put in place only once the file is written.
    SavedRows rows = newRows(kind, ch, referenceBase);
    kit::BinaryWriter out;
    WriteSpectrumFileV70(out, file);
    out.commit(fileName);

    // Set for every kind; the file's wavelength is RamanLaserWavelength, as BuildSpectrumFileV70
    // fills it.
    g.MeasConfigs[ch].LaserWavelength = file.LaserWavelength;
    if (kind == SpectrumFileKind::Dark) {
        g.DarkTemperature[ch] = file.BoardTemperature;
        // The scan now holds the raw counts the new dark was taken from.
        g.ScopeData[ch] = std::move(rows.scope);
        g.SavedDarkSubtracted[ch] = false;  // the scan holds its raw counts again
        g.DarkData[ch] = std::move(rows.dark);
    } else if (kind == SpectrumFileKind::Reference) {
        g.ReferenceData[ch] = std::move(rows.reference);
    } else {
        // Only measurement files get the comment file and the saturation log line.
        WriteChannelComment(fileName, channel);
        LogSaturatedSave(fileName, channel);
    }
}

// For files below version 69: only the channel, integration time, averages and smoothing come from
// the file; other config fields stay as they are.
bool readOldFile(uint8_t slot, const QString &fileName, int16_t &channel, core::MeasConfig &config)
{
    int16_t fileChannel = -1;
    uint16_t integrationTime = 0;
    int16_t averages = 0;
    int16_t smoothing = 0;
    if (!ReadOldSpectrumFile(slot, fileName, fileChannel, integrationTime, averages, smoothing))
        return false;
    channel = fileChannel;
    config.IntegrationTime = static_cast<float>(integrationTime);
    // Passes through int32_t, so the 16-bit value is sign-extended: -1 becomes 4294967295.
    config.NrOfAverages = static_cast<uint32_t>(static_cast<int32_t>(averages));
    config.SmoothPixels = static_cast<uint16_t>(smoothing);
    return true;
}

} // namespace

// QFileInfo's suffix is the text after the last dot, so "a.b.drk" is a dark file and a name
// without a dot is a measurement.
SpectrumFileKind SpectrumFileKindOf(const QString &fileName)
{
    const QString extension = QFileInfo(fileName).suffix().toUpper();
    if (extension == u"DRK")
        return SpectrumFileKind::Dark;
    if (extension == u"REF")
        return SpectrumFileKind::Reference;
    return SpectrumFileKind::Measurement;
}

// Example: 13:45:31 gives 13 * 2048 + 45 * 32 + Round(15.5) = 26624 + 1440 + 16 = 28080.
uint16_t PackFileTime(const QTime &time)
{
    return static_cast<uint16_t>(time.hour() * 2048 + time.minute() * 32 + kit::Round(time.second() / 2.0));
}

// The year offset from 1980 goes above bit 9, the month into bits 5..8 and the day into bits 0..4.
uint16_t PackFileDate(const QDate &date)
{
    return static_cast<uint16_t>((date.year() - 1980) * 512 + date.month() * 32 + date.day());
}

// An out-of-range channel reads from NoDevice instead of indexing the handle array.
SaveReadings TakeSaveReadings(int16_t channel)
{
    const int32_t handle = channel >= 0 && channel < MaxChannels
                               ? global.DeviceHandles[static_cast<std::size_t>(channel)]
                               : core::NoDevice;
    // The read results are not checked, so a failed read leaves these at 0 V and still yields a
    // converted board temperature.
    float boardVolts = 0.0f;
    float detectorVolts = 0.0f;
    platform::QVX_GetAnalogIn(handle, platform::QVX_AIN_BOARD_THERMISTOR, boardVolts);
    platform::QVX_GetAnalogIn(handle, platform::QVX_AIN_DETECTOR_THERMISTOR, detectorVolts);
    SaveReadings r;
    r.BoardTemperature = static_cast<float>(core::BoardTemperature(boardVolts));
    // DetectorTemperature takes the channel, so an out-of-range channel gets 0 rather than a
    // conversion.
    r.DetectorTemperature =
        channel >= 0 && channel < MaxChannels ? static_cast<float>(core::DetectorTemperature(channel, detectorVolts)) : 0.0f;
    r.At = kit::Now();
    return r;
}

// Checks again here, since it is callable on its own without save.
SpectrumFileV70 BuildSpectrumFileV70(const QString &fileName, int16_t channel, const SaveReadings &readings,
                                     const std::vector<double> *referenceBase)
{
    checkSavable(fileName, channel);
    const auto ch = static_cast<std::size_t>(channel);
    // Uses the global Raman laser wavelength, whereas BuildChannelBlock uses the channel
    // configuration's.
    SpectrumFileV70 f = blockFrame(ch, readings, static_cast<float>(global.RamanLaserWavelength));
    const SpectrumFileKind kind = SpectrumFileKindOf(fileName);
    if (kind == SpectrumFileKind::Measurement) {
        fillMeasurement(f, ch);
        return f;
    }
    // The same derivation save stores afterwards, so the file holds exactly the rows that take
    // effect.
    const SavedRows rows = newRows(kind, ch, referenceBase);
    const auto &row = kind == SpectrumFileKind::Dark ? rows.dark : rows.reference;
    // Dark and reference files keep ValuesPerPixel at 1: one value per pixel.
    for (int p = f.StartPixel; p <= f.StopPixel; ++p)
        f.Data.push_back(static_cast<float>(row[static_cast<std::size_t>(p)]));
    return f;
}

SpectrumFileV70 BuildChannelBlock(const QString &fileName, int16_t channel, const SaveReadings &readings)
{
    checkSavable(fileName, channel);
    const auto ch = static_cast<std::size_t>(channel);
    // The channel configuration's laser wavelength is used as it is.
    SpectrumFileV70 f = blockFrame(ch, readings, global.MeasConfigs[ch].LaserWavelength);
    fillMeasurement(f, ch);
    return f;
}

// The casts to 16 bits assume a range ReadChannelBlock has checked to lie within 0..MaxPixels - 1.
void CopyBlockSettings(const SpectrumFileV70 &f, core::MeasConfig &config)
{
    config.StartPixel = static_cast<uint16_t>(f.StartPixel);
    config.StopPixel = static_cast<uint16_t>(f.StopPixel);
    config.LaserWavelength = f.LaserWavelength;
    config.LaserDelay = f.LaserDelay;
    config.LaserWidth = f.LaserWidth;
    config.StrobeControl = f.StrobeControl;
    config.DynamicDark = f.DynamicDark;
    config.SmoothPixels = static_cast<uint16_t>(f.SmoothingPixels);
    config.SmoothModel = f.SmoothModel;
    config.TriggerMode = f.TriggerMode;
    config.TriggerSource = f.TriggerSource;
    config.TriggerSourceType = f.TriggerSourceType;
    config.IntegrationTime = f.IntegrationTime;
    config.NrOfAverages = f.Averages;
    config.IntegrationDelay = f.IntegrationDelay;
}

void WriteSpectrumFileV70(kit::BinaryWriter &out, const SpectrumFileV70 &file)
{
    out.writeSingle(file.Version);
    WriteChannelBlock(out, file);
}

// Item order must match ReadChannelBlock exactly; every item is a four-byte float, including
// integers and the packed time and date.
void WriteChannelBlock(kit::BinaryWriter &out, const SpectrumFileV70 &f)
{
    WriteCharacterCodes(out, f.SerialNumber, kSerialItems);
    WriteCharacterCodes(out, f.FriendlyName, NameItems);
    for (float c : f.Coefficients)
        out.writeSingle(c);
    out.writeSingle(static_cast<float>(f.StartPixel));
    out.writeSingle(static_cast<float>(f.StopPixel));
    out.writeSingle(static_cast<float>(f.Mode));
    out.writeSingle(static_cast<float>(f.Channel));
    out.writeSingle(f.LaserWavelength);
    out.writeSingle(static_cast<float>(f.LaserDelay));
    out.writeSingle(static_cast<float>(f.LaserWidth));
    out.writeSingle(static_cast<float>(f.StrobeControl));
    out.writeSingle(f.SaveTime);
    out.writeSingle(f.SaveDate);
    out.writeSingle(f.ScanTimestamp);
    out.writeSingle(static_cast<float>(f.DynamicDark));
    out.writeSingle(static_cast<float>(f.SmoothingPixels));
    out.writeSingle(static_cast<float>(f.SmoothModel));
    out.writeSingle(static_cast<float>(f.TriggerMode));
    out.writeSingle(static_cast<float>(f.TriggerSource));
    out.writeSingle(static_cast<float>(f.TriggerSourceType));
    out.writeSingle(f.BoardTemperature);
    // Placeholder after the board temperature; the reader skips 4 bytes here.
    out.writeSingle(0.0f);
    out.writeSingle(f.DetectorTemperature);
    // Placeholder after the detector temperature, skipped the same way.
    out.writeSingle(0.0f);
    // The reader derives the data count from the pixel range and mode, so Data must hold (stop -
    // start + 1) * ValuesPerPixel items.
    for (float v : f.Data)
        out.writeSingle(v);
    out.writeSingle(f.IntegrationTime);
    out.writeSingle(static_cast<float>(f.Averages));
    out.writeSingle(static_cast<float>(f.IntegrationDelay));
    // Seven items; the reader keeps the first two and skips irradianceItems - 2.
    if (f.IrradianceTrailer) {
        out.writeSingle(f.ColorTemperature);
        out.writeSingle(f.CalibrationTime);
        out.writeSingle(static_cast<float>(f.Unit));
        out.writeSingle(f.Distance);
        out.writeSingle(f.Steradians);
        out.writeSingle(static_cast<float>(f.FiberDiameter));
        out.writeSingle(static_cast<float>(f.DetectorType));
    }
}

SpectrumFileV70 ReadChannelBlock(kit::BinaryReader &in, bool measurement, int irradianceItems,
                                 const QString &fileName, bool allowNoPixels)
{
    // Upper bounds for ReadIntegerItem, matching the widths of the fields the items are cast into.
    constexpr int64_t u8 = std::numeric_limits<uint8_t>::max();
    constexpr int64_t u16 = std::numeric_limits<uint16_t>::max();
    constexpr int64_t u32 = std::numeric_limits<uint32_t>::max();
    SpectrumFileV70 f;
    f.SerialNumber = ReadCharacterCodes(in, kSerialItems);
    f.FriendlyName = ReadCharacterCodes(in, NameItems);
    for (float &c : f.Coefficients)
        c = in.readSingle();
    const int64_t start = in.readSingleAsInt();
    const int64_t stop = in.readSingleAsInt();
    // Both ends are checked against the detector before their order, so even an allowed empty
    // range lies within 0..MaxPixels - 1.
    if (std::min(start, stop) < 0 || std::max(start, stop) >= MaxPixels)
        RefuseSpectrumFile(fileName, QStringLiteral("pixel range %1..%2 is outside 0..%3").arg(start).arg(stop).arg(MaxPixels - 1));
    if (start > stop && !allowNoPixels)
        RefuseSpectrumFile(fileName, QStringLiteral("pixel range %1..%2 holds no pixel").arg(start).arg(stop));
    f.StartPixel = static_cast<int32_t>(start);
    f.StopPixel = static_cast<int32_t>(stop);
    // Mode is limited to 0..3, which the value-count rule below relies on.
    f.Mode = static_cast<uint8_t>(ReadIntegerItem(in, 0, 3, fileName, QStringLiteral("mode")));
    f.Channel = static_cast<int32_t>(ReadIntegerItem(in, 0, MaxChannels - 1, fileName, QStringLiteral("channel")));
    f.LaserWavelength = in.readSingle();
    f.LaserDelay = static_cast<uint32_t>(ReadIntegerItem(in, 0, u32, fileName, QStringLiteral("laser delay")));
    f.LaserWidth = static_cast<uint32_t>(ReadIntegerItem(in, 0, u32, fileName, QStringLiteral("laser width")));
    f.StrobeControl = static_cast<uint16_t>(ReadIntegerItem(in, 0, u16, fileName, QStringLiteral("strobe count")));
    f.SaveTime = in.readSingle();
    f.SaveDate = in.readSingle();
    f.ScanTimestamp = in.readSingle();
    f.DynamicDark = static_cast<uint8_t>(ReadIntegerItem(in, 0, u8, fileName, QStringLiteral("dynamic dark")));
    f.SmoothingPixels = static_cast<int32_t>(ReadIntegerItem(in, 0, u16, fileName, QStringLiteral("smoothing pixels")));
    f.SmoothModel = static_cast<uint8_t>(ReadIntegerItem(in, 0, u8, fileName, QStringLiteral("smoothing model")));
    f.TriggerMode = static_cast<uint8_t>(ReadIntegerItem(in, 0, u8, fileName, QStringLiteral("trigger mode")));
    f.TriggerSource = static_cast<uint8_t>(ReadIntegerItem(in, 0, u8, fileName, QStringLiteral("trigger source")));
    f.TriggerSourceType = static_cast<uint8_t>(ReadIntegerItem(in, 0, u8, fileName, QStringLiteral("trigger source type")));
    f.BoardTemperature = in.readSingle();
    // Skips the placeholder item written after each temperature.
    in.skip(4);
    f.DetectorTemperature = in.readSingle();
    in.skip(4);

    // Dark and reference blocks always have one value per pixel; measurement blocks have three in
    // modes 1..3.
    f.ValuesPerPixel = measurement && f.Mode >= 1 ? 3 : 1;
    // Example: pixels 100..199 in mode 2 give 100 * 3 = 300 floats; a reversed range gives 0.
    const auto count = static_cast<std::size_t>(std::max(f.StopPixel - f.StartPixel + 1, 0)) *
                       static_cast<std::size_t>(f.ValuesPerPixel);
    f.Data.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        f.Data.push_back(in.readSingle());

    f.IntegrationTime = in.readSingle();
    f.Averages = static_cast<uint32_t>(ReadIntegerItem(in, 0, u32, fileName, QStringLiteral("number of averages")));
    f.IntegrationDelay = static_cast<uint32_t>(ReadIntegerItem(in, 0, u32, fileName, QStringLiteral("integration delay")));
    // The trailer is read only for irradiance measurements; other blocks end after the integration
    // delay.
    if (measurement && f.Mode == core::ModeIrradiance) {
        f.IrradianceTrailer = true;
        f.ColorTemperature = in.readSingle();
        f.CalibrationTime = in.readSingle();
        in.skip(4 * (irradianceItems - 2));
        // Must be positive and finite, since ReadSpectrumFile divides by it; a NaN fails the >
        // test and is refused.
        if (!(f.IntegrationTime > 0.0f) || !std::isfinite(f.IntegrationTime))
            RefuseSpectrumFile(fileName, QStringLiteral("integration time %1 ms cannot scale irradiance values")
                                             .arg(static_cast<double>(f.IntegrationTime)));
    }
    return f;
}

int ChannelOfBlock(const SpectrumFileV70 &f)
{
    // The serial is cut at its first zero, since read fields keep their zeros.
    const qsizetype end = f.SerialNumber.indexOf('\0');
    const QString serial = platform::FromWindows1252(end < 0 ? f.SerialNumber : f.SerialNumber.left(end));
    // Only the first min(NrOfChannels, MaxChannels) channels are searched; an empty serial skips
    // the search.
    const int channels = std::min<int>(global.NrOfChannels, MaxChannels);
    if (!serial.isEmpty())
        for (int c = 0; c < channels; ++c)
            if (platform::FixedText(global.SecureBlocks[static_cast<std::size_t>(c)].SerialNumber) == serial)
                return c;
    // ReadChannelBlock has limited this to 0..MaxChannels - 1.
    return f.Channel;
}

long double BlockWavelength(const std::array<float, 5> &k, int pixel)
{
    const long double x = pixel;
    // Example: coefficients 500, 0.1, 0, 0, 0 and pixel 1000 give 600.
    return k[0] + k[1] * x + k[2] * x * x + k[3] * x * x * x + k[4] * x * x * x * x;
}

// No reference base: a reference save starts from the channel's current reference.
void SaveSpectrumFile(const QString &fileName, int16_t channel)
{
    save(fileName, channel, nullptr);
}

void SaveSpectrumFile(const QString &fileName, int16_t channel, const std::vector<double> &referenceBase)
{
    save(fileName, channel, &referenceBase);
}

bool ReadSpectrumFile(uint8_t slot, const QString &fileName, int16_t &channel, core::MeasConfig &config)
{
    auto &g = global;
    const SpectrumFileKind kind = SpectrumFileKindOf(fileName);
    const bool measurement = kind == SpectrumFileKind::Measurement;
    kit::BinaryReader in(fileName);
    // The first item is the version, read before the kind-specific checks.
    const float version = in.readSingle();
    // A graphic file of no version a reader knows is refused in the words every such file gets.
    if (measurement && (std::isnan(version) || (version < 69.0f && !IsOldSpectrumVersion(kit::Round(version))) ||
                        kit::Round(version) > 70))
        throw platform::EInOutError(NotAGraphicFileFormat(fileName));
    // Reached only for dark and reference files, which the measurement check above does not cover.
    if (std::isnan(version))
        RefuseSpectrumFile(fileName, QStringLiteral("its version is not a number"));
    if (version < 69.0f) {
        // Dark and reference files of older versions are not read: they count as missing.
        if (!measurement)
            return false;
        return readOldFile(slot, fileName, channel, config);
    }
    // Example: 69.4 rounds to 69 and is read; 70.6 rounds to 71 and is refused.
    const int64_t rounded = kit::Round(version);
    if (rounded > 70)
        RefuseSpectrumFile(fileName, QStringLiteral("version %1 is not a single-channel version").arg(static_cast<double>(version)));

    // Passes 2 as the trailer item count, so nothing is skipped after the first two items;
    // allowNoPixels stays false, so the block has at least one pixel.
    const SpectrumFileV70 f = ReadChannelBlock(in, measurement, 2, fileName);
    // The channel is found by serial number first, so a file from another slot's device still
    // lands on that device's channel.
    const int ch = ChannelOfBlock(f);
    const auto row = static_cast<std::size_t>(ch);
    // Every check precedes the first change to shared state, so a refused file changes nothing.
    if (measurement) {
        if (slot >= core::SavedGraphSlots || slot >= g.SavedGraphData.size() ||
            g.SavedGraphData[slot].size() < static_cast<std::size_t>(MaxPixels))
            throw platform::EInOutError(
                QStringLiteral("Cannot show %1: saved-graph slot %2 is not available").arg(fileName).arg(slot));
    } else if (!hasRow(g.ScopeData, row) ||
               !hasRow(kind == SpectrumFileKind::Dark ? g.DarkData : g.ReferenceData, row)) {
        RefuseSpectrumFile(fileName, QStringLiteral("channel %1 is not in use").arg(ch));
    }

    const auto n = static_cast<std::size_t>(f.StopPixel - f.StartPixel + 1);
    std::vector<double> values(n);
    for (std::size_t i = 0; i < n; ++i) {
        // Points at the first of the pixel's ValuesPerPixel values in the flat data array.
        const auto *item = f.Data.data() + i * static_cast<std::size_t>(f.ValuesPerPixel);
        if (!measurement) {
            values[i] = item[0];
            continue;
        }
        const bool three = f.ValuesPerPixel == 3;
        values[i] = SavedPointValue(f.Mode, item[0], three ? item[1] : 0.0, three ? item[2] : 0.0, ch,
                                    f.StartPixel + static_cast<int>(i));
        if (f.Mode == core::ModeIrradiance)
            values[i] = values[i] * f.CalibrationTime / f.IntegrationTime;
    }

    // A measurement whose channel is none of the program's belongs to no channel.
    const bool hasChannel = !measurement || IsProgramChannel(ch);
    // A measurement from no program channel gets -1; dark and reference files always keep their
    // channel.
    channel = static_cast<int16_t>(hasChannel ? ch : -1);
    CopyBlockSettings(f, config);
    g.FileMode = f.Mode;

    const auto first = values.begin();
    const auto at = static_cast<std::ptrdiff_t>(f.StartPixel);
    switch (kind) {
    // A dark or reference goes into its row only: the channel's scan stays the scan it is, so that
    // what is saved of it later is that scan.
    case SpectrumFileKind::Dark:
        // Order matters: the old dark is added back to the scan before the new dark overwrites it,
        // and the flag is cleared, so the scan keeps raw counts.
        g.DarkTemperature[row] = f.BoardTemperature;
        addSubtractedDarkBack(row, g.ScopeData[row]);
        g.SavedDarkSubtracted[row] = false;
        // Only start..stop of the dark row change; other pixels keep their old values.
        std::copy(first, values.end(), g.DarkData[row].begin() + at);
        break;
    case SpectrumFileKind::Reference:
        std::copy(first, values.end(), g.ReferenceData[row].begin() + at);
        break;
    case SpectrumFileKind::Measurement: {
        // The slot's row was checked to hold MaxPixels entries, so copying from StartPixel stays
        // inside it.
        std::copy(first, values.end(), g.SavedGraphData[slot].begin() + at);
        if (hasChannel)
            g.ChannelInSavedGraph[row] = 1;
        // Records what the slot shows: the rounded version, the coefficients, the serial, the
        // pixel range and the laser wavelength.
        auto &d = g.Displays[slot];
        d.Loaded = 1;
        d.Version = static_cast<int16_t>(rounded);
        d.Coefficients = f.Coefficients;
        d.SerialNumber = platform::FromWindows1252(f.SerialNumber);
        d.StartPixel = static_cast<int16_t>(f.StartPixel);
        d.StopPixel = static_cast<int16_t>(f.StopPixel);
        d.LaserWavelength = f.LaserWavelength;
        break;
    }
    }
    return true;
}

} // namespace files
