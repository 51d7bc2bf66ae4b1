/*
 * Intensity calibration of one channel. Per pixel, the factor is net counts (reference minus dark,
 * scaled for the ADC) divided by the lamp's value at that pixel's wavelength. The file text is
 * written in line order: lamp name, channel, time, diameter, one factor per pixel, then smoothing.
 * ReadCalibrationFile checks the whole file before it changes any global. StoreCalibrationInDevice
 * checks the device and the calibration, stops a running measurement, fills the configuration
 * through PutCalibrationIntoConfig, writes it to the device, reports the outcome and restarts the
 * measurement.
 */
#include "irradiance/intcal.h"

#include "core/acquisition/modecommands.h"
#include "core/acquisition/startstop.h"
#include "irradiance/TLampform.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"
#include "state/kit/typedvalue.h"

#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iterator>
#include <limits>
#include <vector>

namespace irradiance {

using core::global;

namespace {

// Lamp values at or below this leave a pixel with NoCalibrationFactor.
constexpr float kNoLampValue = 1e-4f;
// Net counts below 2 also leave NoCalibrationFactor.
constexpr float kLeastNetCounts = 2.0f;

float adcScale()
{
    return global.HighResAdc ? 0.25f : 1.0f;
}

// Pixels that a computation of the channel's factors may touch.
int computablePixels(int ch)
{
    // Also bounded by the reference, dark and wavelength rows, so the raw pointers used below stay
    // inside them.
    const core::Global &g = global;
    return std::min(CalibrationPixels(ch), core::RowPixels(ch, g.ReferenceData, g.DarkData, g.WavelengthData));
}

} // namespace

bool StrictInteger(const QString &text, int &value)
{
    try {
        // StrToInt throws before the assignment, so value is left unchanged on failure.
        value = kit::StrToInt(text);
        return true;
    } catch (const platform::EConvertError &) {
        return false;
    }
}

int CalibrationPixels(int ch)
{
    if (ch < 0 || ch >= core::MaxChannels)
        return 0;
    // A channel out of range has 0 pixels; otherwise the count is the smallest of its pixel count,
    // MaxPixels and the factor array's size.
    return std::min<int>({global.DeviceConfigs[ch].NrPixels, core::MaxPixels,
                          static_cast<int>(global.IntensityCalibration[ch].size())});
}

void ComputeCalibrationFactors(int ch, int first, int last)
{
    core::Global &g = global;
    const int pixels = computablePixels(ch);
    // The range is clipped: first -5 and last 5000 on 2048 pixels become 0..2047. An empty range
    // changes nothing.
    first = std::max(first, 0);
    last = std::min(last, pixels - 1);
    if (first > last)
        return;
    const float k = adcScale();
    const double *reference = g.ReferenceData[ch].data();
    const double *dark = g.DarkData[ch].data();
    const double *wavelength = g.WavelengthData[ch].data();
    float *factors = g.IntensityCalibration[ch].data();
    // Starts at 1 and is passed to every LampValueAt call across the loop.
    int16_t row = 1;
    for (int p = first; p <= last; ++p) {
        double lamp = 0;
        LampValueAt(lamp, row, static_cast<float>(wavelength[p]));
        float factor = NoCalibrationFactor;
        if (lamp > kNoLampValue) {
            // Example: reference 3000 and dark 1000 with the high-resolution ADC give 2000 x 0.25
            // = 500; with a lamp value of 0.25 the factor is 2000.
            const auto net = static_cast<float>((reference[p] - dark[p]) * k);
            if (net >= kLeastNetCounts)
                factor = static_cast<float>(net / lamp);
        }
        factors[p] = factor;
    }
}

QString ChannelSerial(int ch)
{
    if (ch < 0 || ch >= core::MaxChannels)
        return {};
    return platform::FixedText(global.SecureBlocks[ch].SerialNumber);
}

QString DefaultCalibrationFileName(int ch, bool diffuser)
{
    const QString serial = ChannelSerial(ch);
    // A serial unfit for a file name yields an empty name.
    if (!kit::IsSafeFileNamePart(serial))
        return {};
    // With diffuser true, serial 1234 names 1234.dfr in DataDir; otherwise 1234.fbr.
    return kit::JoinPath(global.DataDir, serial + (diffuser ? QStringLiteral(".dfr") : QStringLiteral(".fbr")));
}

QStringList CalibrationFileLines(int ch)
{
    const core::Global &g = global;
    QStringList lines;
    // This order is the one ReadCalibrationFile reads back.
    lines << QFileInfo(g.LampFile).fileName().toLower() << QString::number(ch)
          << kit::FixedText(g.IntCalIntegrationTime[ch], 2) << QString::number(g.FiberDiameter[ch]);
    const int pixels = CalibrationPixels(ch);
    const float *factors = g.IntensityCalibration[ch].data();
    for (int p = 0; p < pixels; ++p)
        lines << kit::FloatToStrF(factors[p], kit::FloatFormat::Exponent, 7, 4);
    lines << QString::number(g.IrrCalSmoothingPixels[ch]);
    return lines;
}

int CalibrationFileChannel(const QString &fileName)
{
    // With one channel, every file belongs to channel 0 whatever its name holds.
    if (global.NrOfChannels == 1)
        return 0;
    for (int ch = 0; ch < core::ChannelCount(); ++ch) {
        const QString serial = ChannelSerial(ch);
        // Empty serials are skipped, because an empty string would match every name; the first
        // channel whose serial appears, case-sensitively, wins; -1 means none.
        if (!serial.isEmpty() && fileName.contains(serial, Qt::CaseSensitive))
            return ch;
    }
    return -1;
}

bool ReadCalibrationFile(const QString &path, int ch)
{
    core::Global &g = global;
    kit::SettingsReader in = kit::SettingsReader::fromLines(kit::ReadTextLines(path), path);
    // Reports the offending text together with the reader's current line number.
    const auto refuse = [&](const QString &text) { kit::ThrowInvalidNumericInput(path, in.lineNumber(), text); };

    in.readText();  // the lamp file's name
    in.readText();  // the channel the file was written for: the file's name decides
    const QString timeText = in.readText().trimmed();
    // Written with the system's decimal mark: either mark is read, as a 4-byte time.
    const kit::TypedValue time = kit::ReadTyped(timeText, kit::FieldRule::Float());
    if (!time.taken())
        refuse(timeText);
    const QString diameterText = in.readText();
    int diameter = 0;
    if (!StrictInteger(diameterText.trimmed(), diameter))
        refuse(diameterText);
    const auto singleTime = static_cast<float>(time.value);
    // An unusable time or diameter gives a warning and false, with no global changed.
    if (!core::UsableIntensityCalibration(singleTime, diameter)) {
        platform::MessageDlg(QFileInfo(path).fileName() +
                                 QStringLiteral(" holds no usable intensity calibration: its integration time (line 3) "
                                                "must be above 0.001 ms and its diameter (line 4) at least 2 micron.") +
                                 QStringLiteral("\rNo calibration has been loaded."),
                             platform::MsgDlgType::Warning, platform::mbOK);
        return false;
    }

    // Every factor, read whole before any is taken.
    const int pixels = CalibrationPixels(ch);
    // The number of factors comes from the channel as it is now, not from the file.
    std::vector<float> factors(static_cast<std::size_t>(pixels));
    for (float &factor : factors) {
        const QString line = in.readText();
        bool missing = false;
        try {
            kit::ParseFloatList(1, line, &factor, missing);
        } catch (const platform::EConvertError &) {
            missing = true;
        }
        // A non-finite value such as "inf" is refused as well as unparsable text.
        if (missing || !std::isfinite(factor))
            refuse(line);
    }

    // Older files end with the factors: the channel's own smoothing then.
    int smoothing = g.SmoothingPixels[ch];
    const QString smoothingText = in.atEnd() ? QString() : in.readText().trimmed();
    // Smoothing must be 0..32767 to fit the int16_t it is stored in.
    if (!smoothingText.isEmpty() &&
        (!StrictInteger(smoothingText, smoothing) || smoothing < 0 || smoothing > std::numeric_limits<int16_t>::max()))
        refuse(smoothingText);

    // Globals change only after every line has passed, so a refused file leaves the previous
    // calibration whole.
    g.IntCalIntegrationTime[ch] = singleTime;
    g.FiberDiameter[ch] = diameter;
    std::copy(factors.begin(), factors.end(), g.IntensityCalibration[ch].begin());
    g.IrrCalSmoothingPixels[ch] = static_cast<int16_t>(smoothing);
    // The loaded smoothing also becomes the channel's working smoothing.
    g.SmoothingPixels[ch] = g.IrrCalSmoothingPixels[ch];
    return true;
}

void PutCalibrationIntoConfig(int ch, FactorSource source, bool diffuser)
{
    core::Global &g = global;
    core::DeviceConfig &c = g.DeviceConfigs[ch];
    const core::MeasConfig &m = g.MeasConfigs[ch];
    const int start = m.StartPixel;
    // Stop is clipped to the last calibration pixel.
    const int stop = std::min<int>(m.StopPixel, CalibrationPixels(ch) - 1);
    if (source == FactorSource::Recompute)
        ComputeCalibrationFactors(ch, start, stop);
    c.IrrCalIntTime = g.IntCalIntegrationTime[ch];
    // A negative diameter is stored as 0.
    c.CalFiberDiameter = static_cast<uint32_t>(std::max(g.FiberDiameter[ch], 0));
    constexpr int kStoredFactors = sizeof c.IrrCalFactors / sizeof(float);
    // Every stored factor is reset first, so pixels outside StartPixel..StopPixel hold
    // NoCalibrationFactor.
    for (int p = 0; p < kStoredFactors; ++p)
        c.IrrCalFactors[p] = NoCalibrationFactor;
    const float *factors = g.IntensityCalibration[ch].data();
    for (int p = start; p <= stop; ++p)
        c.IrrCalFactors[p] = factors[p];
    // The dialog's store makes the calibration anew, smoothing included; the labels' store keeps it.
    if (source == FactorSource::Recompute)
        g.IrrCalSmoothingPixels[ch] = g.SmoothingPixels[ch];
    // Negative smoothing is stored as 0.
    c.IrrCalSmoothPixels = static_cast<uint16_t>(std::max<int16_t>(g.SmoothingPixels[ch], 0));
    c.IrrCalSmoothModel = 0;
    c.CalibrationType = diffuser ? 1 : 0;
}

bool CalibrationStorable(int ch)
{
    const core::Global &g = global;
    if (ch >= 0 && ch < core::MaxChannels && core::UsableIntensityCalibration(g.IntCalIntegrationTime[ch], g.FiberDiameter[ch]))
        return true;
    // An out-of-range channel is named by its number.
    const QString name = ch >= 0 && ch < core::MaxChannels ? g.ChannelNames[ch] : QString::number(ch);
    platform::MessageDlg(QStringLiteral("The intensity calibration of %1 cannot be stored: its integration time must be "
                                        "above 0.001 ms and its diameter at least %2 micron.\rNothing has been stored.")
                             .arg(name)
                             .arg(core::LeastCalibrationDiameter),
                         platform::MsgDlgType::Warning, platform::mbOK);
    return false;
}

bool StoreCalibrationInDevice(int ch, FactorSource source, bool diffuser)
{
    core::Global &g = global;
    const QString failed = QStringLiteral("Error writing data to EEprom");
    // A configuration that did not come from the device would overwrite everything else it holds.
    if (ch < 0 || ch >= core::ChannelCount() || g.DeviceHandles[ch] == core::NoDevice || !g.DeviceConfigRead[ch]) {
        platform::MessageDlg(failed, platform::MsgDlgType::Error, platform::mbOK);
        return false;
    }
    // What the device's loader would not find is not reported as stored.
    if (!CalibrationStorable(ch))
        return false;
    // When it was measuring, the same call is made again after the store to restart it; each call
    // is followed by a 100 ms delay.
    const bool wasMeasuring = core::StartStopShowsStop();
    if (wasMeasuring) {
        core::StartStopbuttonClick(false);
        platform::Delay(100);
    }
    PutCalibrationIntoConfig(ch, source, diffuser);
    int32_t result = 0;
    bool raised = false;
    try {
        result = platform::QVX_SetParameter(g.DeviceHandles[ch], g.DeviceConfigs[ch]);
    } catch (const std::exception &) {
        raised = true;
    }
    // An exception gets the plain write-error text, a nonzero code the retry message.
    if (raised)
        platform::MessageDlg(failed, platform::MsgDlgType::Error, platform::mbOK);
    else if (result != 0)
        platform::MessageDlg(QStringLiteral("Error writing Irradiance calibration data to EEPROM, please retry"),
                             platform::MsgDlgType::Error, platform::mbOK);
    else
        platform::MessageDlg(QStringLiteral("Irradiance calibration data successfully stored in EEPROM"),
                             platform::MsgDlgType::Information, platform::mbOK);
    platform::Delay(100);
    if (wasMeasuring)
        core::StartStopbuttonClick(false);
    // Success means no exception and a zero code.
    return !raised && result == 0;
}

} // namespace irradiance
