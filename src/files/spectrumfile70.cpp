#include "files/spectrumfile70.h"

#include "state/uinames.h"
#include "files/commentfiles.h"
#include "platform/codepage.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/binstream.h"
#include "state/kit/formatsettings.h"
#include "state/kit/rounding.h"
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

constexpr int kSerialItems = 9;
constexpr int kNameItems = 64;
constexpr float kFourPi = 12.566371f;
constexpr int32_t kDefaultFiberDiameter = 3900;

[[noreturn]] void refuse(const QString &fileName, const QString &reason)
{
    throw platform::EInOutError(
        QStringLiteral("%1 is not a readable spectrum file: %2").arg(fileName, reason));
}

// A zero-terminated text field as character codes, then 0.0 up to `items`.
void writeCodes(kit::BinaryWriter &out, const char *field, std::size_t size, int items)
{
    int i = 0;
    for (; i < items && static_cast<std::size_t>(i) < size && field[i] != '\0'; ++i)
        out.writeSingle(static_cast<float>(static_cast<unsigned char>(field[i])));
    for (; i < items; ++i)
        out.writeSingle(0.0f);
}

bool hasRow(const core::ChannelSpectra<double> &rows, std::size_t index)
{
    return index < rows.size() && rows[index].size() >= static_cast<std::size_t>(MaxPixels);
}

void save(const QString &fileName, int16_t channel, const std::vector<double> *referenceBase)
{
    auto &g = global;
    const auto ch = static_cast<std::size_t>(channel);
    if (channel < 0 || channel >= MaxChannels || !hasRow(g.ScopeData, ch) ||
        !hasRow(g.DarkData, ch) || !hasRow(g.ReferenceData, ch) || !hasRow(g.DisplayData, ch))
        throw platform::EInOutError(
            QStringLiteral("Cannot save %1: channel %2 holds no spectrum").arg(fileName).arg(channel));
    const core::MeasConfig config = g.MeasConfigs[ch];
    const int start = config.StartPixel;
    const int stop = config.StopPixel;
    if (start <= stop && stop >= MaxPixels)
        throw platform::EInOutError(QStringLiteral("Cannot save %1: pixel range %2..%3 is outside 0..%4")
                                        .arg(fileName)
                                        .arg(start)
                                        .arg(stop)
                                        .arg(MaxPixels - 1));
    const SpectrumFileKind kind = SpectrumFileKindOf(fileName);
    const uint8_t mode = g.MeasMode;

    // A failed read (no device) leaves 0 V; the formulas apply all the same.
    float boardVolts = 0.0f;
    float detectorVolts = 0.0f;
    platform::QVX_GetAnalogIn(g.DeviceHandles[ch], platform::QVX_AIN_BOARD_THERMISTOR, boardVolts);
    platform::QVX_GetAnalogIn(g.DeviceHandles[ch], platform::QVX_AIN_DETECTOR_THERMISTOR, detectorVolts);
    const QDateTime now = kit::Now();
    const auto boardTemperature = static_cast<float>(core::BoardTemperature(boardVolts));
    const auto detectorTemperature = static_cast<float>(core::DetectorTemperature(channel, detectorVolts));
    const auto laserWavelength = static_cast<float>(g.RamanLaserWavelength);

    kit::BinaryWriter out;
    out.writeSingle(70.0f);
    writeCodes(out, g.SecureBlocks[ch].SerialNumber, sizeof g.SecureBlocks[ch].SerialNumber, kSerialItems);
    writeCodes(out, g.DeviceConfigs[ch].FriendlyName, sizeof g.DeviceConfigs[ch].FriendlyName, kNameItems);
    for (double c : g.WavelengthCoefs[ch])
        out.writeSingle(static_cast<float>(c));
    out.writeSingle(static_cast<float>(config.StartPixel));
    out.writeSingle(static_cast<float>(config.StopPixel));
    out.writeSingle(static_cast<float>(mode));
    out.writeSingle(static_cast<float>(channel));
    out.writeSingle(laserWavelength);
    out.writeSingle(static_cast<float>(config.LaserDelay));
    out.writeSingle(static_cast<float>(config.LaserWidth));
    out.writeSingle(static_cast<float>(config.StrobeControl));
    out.writeSingle(static_cast<float>(PackFileTime(now.time())));
    out.writeSingle(static_cast<float>(PackFileDate(now.date())));
    out.writeSingle(static_cast<float>(g.ScanTimestamp[ch]));
    out.writeSingle(static_cast<float>(config.DynamicDark));
    out.writeSingle(static_cast<float>(g.SmoothingPixels[ch]));
    out.writeSingle(static_cast<float>(config.SmoothModel));
    out.writeSingle(static_cast<float>(config.TriggerMode));
    out.writeSingle(static_cast<float>(config.TriggerSource));
    out.writeSingle(static_cast<float>(config.TriggerSourceType));
    out.writeSingle(boardTemperature);
    out.writeSingle(0.0f);
    out.writeSingle(detectorTemperature);
    out.writeSingle(0.0f);

    // The new rows are built aside and put in place only once the file is written.
    std::vector<double> scope = g.ScopeData[ch];
    std::vector<double> dark = g.DarkData[ch];
    std::vector<double> reference = referenceBase ? *referenceBase : g.ReferenceData[ch];
    reference.resize(static_cast<std::size_t>(MaxPixels));
    const bool savedDarkInScan = g.SavedDarkSubtracted[ch] && core::MainUi().checked(ui::SubtractSavedDark1);

    if (kind == SpectrumFileKind::Dark) {
        const float oldDarkTemperature = g.DarkTemperature[ch];
        const bool undoCorrection =
            std::fabs(oldDarkTemperature) > 0.01f && g.TemperatureCorrected[ch] &&
            core::MainUi().visible(ui::EnableTemperatureCorrection1) && core::MainUi().checked(ui::EnableTemperatureCorrection1) &&
            !(core::MainUi().checked(ui::chkAAIApplyAutoAdjust) && g.AutoAdjustDarkValid) &&
            g.DeviceConfigs[ch].DetectorType == 4;
        const float factor = undoCorrection ? g.BoardTemperature[ch] / oldDarkTemperature : 1.0f;
        for (int p = start; p <= stop; ++p) {
            const auto i = static_cast<std::size_t>(p);
            if (undoCorrection)
                scope[i] = scope[i] + (factor * dark[i] - dark[i]);
            dark[i] = savedDarkInScan ? dark[i] + scope[i] : scope[i];
            out.writeSingle(static_cast<float>(dark[i]));
        }
    } else if (kind == SpectrumFileKind::Reference) {
        for (int p = start; p <= stop; ++p) {
            const auto i = static_cast<std::size_t>(p);
            reference[i] = savedDarkInScan ? dark[i] + scope[i] : scope[i];
            out.writeSingle(static_cast<float>(reference[i]));
        }
    } else {
        const auto &sample = core::MainUi().checked(ui::KR4107LibsEnable1) ? g.DisplayData[ch] : g.ScopeData[ch];
        const double k = mode == core::ModeIrradiance && g.HighResAdc ? 0.25 : 1.0;
        const auto &calibration = g.IntensityCalibration;
        for (int p = start; p <= stop; ++p) {
            const auto i = static_cast<std::size_t>(p);
            if (mode == core::ModeAbsorbance || mode == core::ModeTransmittance) {
                out.writeSingle(static_cast<float>(sample[i]));
                out.writeSingle(static_cast<float>(g.ReferenceData[ch][i]));
                out.writeSingle(static_cast<float>(g.DarkData[ch][i]));
            } else if (mode == core::ModeIrradiance) {
                const float factor =
                    ch < calibration.size() && i < calibration[ch].size() ? calibration[ch][i] : 0.0f;
                out.writeSingle(static_cast<float>(sample[i] * k));
                out.writeSingle(factor);
                out.writeSingle(static_cast<float>(g.DarkData[ch][i] * k));
            } else {
                out.writeSingle(static_cast<float>(sample[i]));
            }
        }
    }

    out.writeSingle(config.IntegrationTime);
    out.writeSingle(static_cast<float>(core::MainUi().checked(ui::KR4107LibsEnable1) ? g.LibsSettings.NrOfAverages
                                                                    : config.NrOfAverages));
    out.writeSingle(static_cast<float>(config.IntegrationDelay));
    if (mode == core::ModeIrradiance) {
        const int32_t diameter = g.FiberDiameter[ch] < 1 ? kDefaultFiberDiameter : g.FiberDiameter[ch];
        out.writeSingle(static_cast<float>(-g.ColorTemperature));
        out.writeSingle(g.IntCalIntegrationTime[ch]);
        out.writeSingle(0.0f);
        out.writeSingle(1.0f);
        out.writeSingle(kFourPi);
        out.writeSingle(static_cast<float>(diameter));
        out.writeSingle(0.0f);
    }
    out.commit(fileName);

    g.MeasConfigs[ch].LaserWavelength = laserWavelength;
    if (kind == SpectrumFileKind::Dark) {
        g.DarkTemperature[ch] = boardTemperature;
        g.ScopeData[ch] = std::move(scope);
        g.DarkData[ch] = std::move(dark);
    } else if (kind == SpectrumFileKind::Reference) {
        g.ReferenceData[ch] = std::move(reference);
    } else {
        WriteChannelComment(fileName, channel);
        LogSaturatedSave(fileName, channel);
    }
}

// What a version-70 file holds, read and checked in full before anything is applied.
struct FileContent {
    int16_t version = 0;
    QString serial;              // the nine characters as stored
    std::array<float, 5> coefficients{};
    int start = 0;
    int stop = -1;
    uint8_t mode = 0;
    int storedChannel = 0;
    core::MeasConfig config{};
    float boardTemperature = 0;
    std::vector<float> first;    // sample, dark or reference value per pixel
    std::vector<float> second;   // reference or calibration factor (three values per pixel)
    std::vector<float> third;    // dark
    float calibrationTime = 0;   // irradiance files
};

int64_t readInteger(kit::BinaryReader &in, int64_t low, int64_t high, const QString &fileName,
                    const QString &what)
{
    const int64_t value = in.readSingleAsInt();
    if (value < low || value > high)
        refuse(fileName, QStringLiteral("%1 %2 is outside %3..%4").arg(what).arg(value).arg(low).arg(high));
    return value;
}

FileContent readVersion70(kit::BinaryReader &in, int16_t version, SpectrumFileKind kind,
                          const QString &fileName)
{
    constexpr int64_t u8 = std::numeric_limits<uint8_t>::max();
    constexpr int64_t u16 = std::numeric_limits<uint16_t>::max();
    constexpr int64_t u32 = std::numeric_limits<uint32_t>::max();
    FileContent f;
    f.version = version;
    for (int i = 0; i < kSerialItems; ++i) {
        const auto code = static_cast<char>(in.readSingleAsInt() & 0xFF);
        f.serial += platform::FromWindows1252(QByteArray(1, code));
    }
    in.skip(4 * kNameItems);
    for (float &c : f.coefficients)
        c = in.readSingle();
    const int64_t start = in.readSingleAsInt();
    const int64_t stop = in.readSingleAsInt();
    if (start < 0 || start > stop || stop >= MaxPixels)
        refuse(fileName, QStringLiteral("pixel range %1..%2 is outside 0..%3").arg(start).arg(stop).arg(MaxPixels - 1));
    f.start = static_cast<int>(start);
    f.stop = static_cast<int>(stop);
    f.mode = static_cast<uint8_t>(readInteger(in, 0, 3, fileName, QStringLiteral("mode")));
    f.storedChannel =
        static_cast<int>(readInteger(in, 0, MaxChannels - 1, fileName, QStringLiteral("channel")));

    core::MeasConfig &c = f.config;
    c.StartPixel = static_cast<uint16_t>(f.start);
    c.StopPixel = static_cast<uint16_t>(f.stop);
    c.LaserWavelength = in.readSingle();
    c.LaserDelay = static_cast<uint32_t>(readInteger(in, 0, u32, fileName, QStringLiteral("laser delay")));
    c.LaserWidth = static_cast<uint32_t>(readInteger(in, 0, u32, fileName, QStringLiteral("laser width")));
    c.StrobeControl = static_cast<uint16_t>(readInteger(in, 0, u16, fileName, QStringLiteral("strobe count")));
    in.skip(3 * 4);  // save time, save date, scan time stamp
    c.DynamicDark = static_cast<uint8_t>(readInteger(in, 0, u8, fileName, QStringLiteral("dynamic dark")));
    c.SmoothPixels = static_cast<uint16_t>(readInteger(in, 0, u16, fileName, QStringLiteral("smoothing pixels")));
    c.SmoothModel = static_cast<uint8_t>(readInteger(in, 0, u8, fileName, QStringLiteral("smoothing model")));
    c.TriggerMode = static_cast<uint8_t>(readInteger(in, 0, u8, fileName, QStringLiteral("trigger mode")));
    c.TriggerSource = static_cast<uint8_t>(readInteger(in, 0, u8, fileName, QStringLiteral("trigger source")));
    c.TriggerSourceType =
        static_cast<uint8_t>(readInteger(in, 0, u8, fileName, QStringLiteral("trigger source type")));
    f.boardTemperature = in.readSingle();
    in.skip(3 * 4);  // 0.0, detector temperature, 0.0

    const bool threeValues = kind == SpectrumFileKind::Measurement && f.mode >= 1;
    const auto count = static_cast<std::size_t>(f.stop - f.start + 1);
    f.first.reserve(count);
    if (threeValues) {
        f.second.reserve(count);
        f.third.reserve(count);
    }
    for (std::size_t i = 0; i < count; ++i) {
        f.first.push_back(in.readSingle());
        if (threeValues) {
            f.second.push_back(in.readSingle());
            f.third.push_back(in.readSingle());
        }
    }

    c.IntegrationTime = in.readSingle();
    c.NrOfAverages = static_cast<uint32_t>(readInteger(in, 0, u32, fileName, QStringLiteral("number of averages")));
    c.IntegrationDelay =
        static_cast<uint32_t>(readInteger(in, 0, u32, fileName, QStringLiteral("integration delay")));
    if (kind == SpectrumFileKind::Measurement && f.mode == core::ModeIrradiance) {
        in.readSingle();  // colour temperature of the lamp, not used
        f.calibrationTime = in.readSingle();
        if (!(c.IntegrationTime > 0.0f) || !std::isfinite(c.IntegrationTime))
            refuse(fileName, QStringLiteral("integration time %1 ms cannot scale irradiance values")
                                 .arg(static_cast<double>(c.IntegrationTime)));
    }
    return f;
}

// The first channel whose device has the file's serial number, else the channel stored in it.
int channelOf(const FileContent &f)
{
    const qsizetype end = f.serial.indexOf(QChar(u'\0'));
    const QString serial = end < 0 ? f.serial : f.serial.left(end);
    const int channels = std::min<int>(global.NrOfChannels, MaxChannels);
    if (!serial.isEmpty())
        for (int c = 0; c < channels; ++c)
            if (platform::FixedText(global.SecureBlocks[static_cast<std::size_t>(c)].SerialNumber) == serial)
                return c;
    return f.storedChannel;
}

bool readOldFile(uint8_t slot, const QString &fileName, int16_t &channel, core::MeasConfig &config)
{
    if (!core::hooks.ReadOldSpectrumFile) {
        platform::MessageDlg(QStringLiteral("Graphic File: ") + fileName +
                                 QStringLiteral(" not in Quintelle 4.x or 5.x or 6.x or 7.x format"),
                             platform::MsgDlgType::Information, platform::mbOK);
        return false;
    }
    uint16_t fileChannel = 0;
    uint16_t integrationTime = 0;
    int16_t averages = 0;
    int16_t smoothing = 0;
    if (!core::hooks.ReadOldSpectrumFile(slot, fileName, fileChannel, integrationTime, averages, smoothing))
        return false;
    channel = static_cast<int16_t>(fileChannel);
    config.IntegrationTime = static_cast<float>(integrationTime);
    config.NrOfAverages = static_cast<uint32_t>(static_cast<int32_t>(averages));
    config.SmoothPixels = static_cast<uint16_t>(smoothing);
    return true;
}

} // namespace

SpectrumFileKind SpectrumFileKindOf(const QString &fileName)
{
    const QString extension = QFileInfo(fileName).suffix().toUpper();
    if (extension == u"DRK")
        return SpectrumFileKind::Dark;
    if (extension == u"REF")
        return SpectrumFileKind::Reference;
    return SpectrumFileKind::Measurement;
}

uint16_t PackFileTime(const QTime &time)
{
    return static_cast<uint16_t>(time.hour() * 2048 + time.minute() * 32 + kit::Round(time.second() / 2.0));
}

uint16_t PackFileDate(const QDate &date)
{
    return static_cast<uint16_t>((date.year() - 1980) * 512 + date.month() * 32 + date.day());
}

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
    kit::BinaryReader in(fileName);
    const float version = in.readSingle();
    if (std::isnan(version))
        refuse(fileName, QStringLiteral("its version is not a number"));
    if (version < 69.0f) {
        // Dark and reference files of older versions are not read: they count as missing.
        if (kind != SpectrumFileKind::Measurement)
            return false;
        return readOldFile(slot, fileName, channel, config);
    }
    const int64_t rounded = kit::Round(version);
    if (rounded > 70)
        refuse(fileName, QStringLiteral("version %1 is not a single-channel version").arg(static_cast<double>(version)));

    const FileContent f = readVersion70(in, static_cast<int16_t>(rounded), kind, fileName);
    const int ch = channelOf(f);
    const auto row = static_cast<std::size_t>(ch);
    if (kind == SpectrumFileKind::Measurement) {
        if (slot >= core::SavedGraphSlots || slot >= g.SavedGraphData.size() ||
            g.SavedGraphData[slot].size() < static_cast<std::size_t>(MaxPixels))
            throw platform::EInOutError(
                QStringLiteral("Cannot show %1: saved-graph slot %2 is not available").arg(fileName).arg(slot));
    } else if (!hasRow(g.ScopeData, row) ||
               !hasRow(kind == SpectrumFileKind::Dark ? g.DarkData : g.ReferenceData, row)) {
        refuse(fileName, QStringLiteral("channel %1 is not in use").arg(ch));
    }

    std::vector<double> values(f.first.size());
    if (kind == SpectrumFileKind::Measurement) {
        const bool tile = core::MainUi().checked(ui::Tile1) && row < g.WhiteTile.size();
        for (std::size_t i = 0; i < values.size(); ++i) {
            const double s = f.first[i];
            const auto p = static_cast<std::size_t>(f.start) + i;
            switch (f.mode) {
            case core::ModeScope:
                values[i] = s;
                break;
            case core::ModeAbsorbance:
                values[i] = core::AbsorbancePoint(s, f.second[i], f.third[i]);
                break;
            case core::ModeTransmittance:
                values[i] = core::TransmittancePoint(s, f.second[i], f.third[i]);
                if (tile && p < g.WhiteTile[row].size())
                    values[i] *= g.WhiteTile[row][p];
                break;
            default: {
                const double r = f.second[i];
                values[i] = std::fabs(r) < 0.001 ? 0.0 : (s - f.third[i]) / r;
                values[i] = values[i] * f.calibrationTime / f.config.IntegrationTime;
                break;
            }
            }
        }
    } else {
        for (std::size_t i = 0; i < values.size(); ++i)
            values[i] = f.first[i];
    }

    channel = static_cast<int16_t>(ch);
    config.StartPixel = f.config.StartPixel;
    config.StopPixel = f.config.StopPixel;
    config.LaserWavelength = f.config.LaserWavelength;
    config.LaserDelay = f.config.LaserDelay;
    config.LaserWidth = f.config.LaserWidth;
    config.StrobeControl = f.config.StrobeControl;
    config.DynamicDark = f.config.DynamicDark;
    config.SmoothPixels = f.config.SmoothPixels;
    config.SmoothModel = f.config.SmoothModel;
    config.TriggerMode = f.config.TriggerMode;
    config.TriggerSource = f.config.TriggerSource;
    config.TriggerSourceType = f.config.TriggerSourceType;
    config.IntegrationTime = f.config.IntegrationTime;
    config.NrOfAverages = f.config.NrOfAverages;
    config.IntegrationDelay = f.config.IntegrationDelay;
    g.FileMode = f.mode;

    const auto first = values.begin();
    const auto at = static_cast<std::ptrdiff_t>(f.start);
    switch (kind) {
    case SpectrumFileKind::Dark:
        g.DarkTemperature[row] = f.boardTemperature;
        std::copy(first, values.end(), g.DarkData[row].begin() + at);
        std::copy(first, values.end(), g.ScopeData[row].begin() + at);
        break;
    case SpectrumFileKind::Reference:
        std::copy(first, values.end(), g.ReferenceData[row].begin() + at);
        std::copy(first, values.end(), g.ScopeData[row].begin() + at);
        break;
    case SpectrumFileKind::Measurement: {
        std::copy(first, values.end(), g.SavedGraphData[slot].begin() + at);
        g.ChannelInSavedGraph[row] = 1;
        auto &d = g.Displays[slot];
        d.Loaded = 1;
        d.Version = f.version;
        d.Coefficients = f.coefficients;
        d.SerialNumber = f.serial;
        d.StartPixel = static_cast<int16_t>(f.start);
        d.StopPixel = static_cast<int16_t>(f.stop);
        d.LaserWavelength = f.config.LaserWavelength;
        break;
    }
    }
    return true;
}

} // namespace files
