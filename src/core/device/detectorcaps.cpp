/*
 * Answers two device questions for one channel: whether it supports dynamic dark correction, and
 * its detector temperature, which UpdateTemp writes to the channel's status panel.
 * SupportsDynamicDark answers false in simulation and true for four detector types. For any other
 * type it compares the driver library version read from the device.
 */
#include "core/device/detectorcaps.h"

#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "state/formulas.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/windowmodel.h"

namespace core {

bool SupportsDynamicDark(uint8_t ch, int32_t &errorCode)
{
    errorCode = 0;
    if (global.SimulationMode)
        return false;
    switch (global.DeviceConfigs[ch].DetectorType) {
    case DetectorSonyILX554:
    case DetectorTCD1304:
    case DetectorHamS9840:
    case DetectorSonyILX511:
        return true;
    default:
        break;
    }
    // Other detectors depend on the library version: major*1000 + minor must reach 1007. So
    // "1.7.x" and "1.10.x" (1010) pass, while "1.6.x" (1006) and "0.999.x" (999) fail.
    platform::VersionText fpga{}, firmware{}, library{};
    const int32_t r = platform::QVX_GetVersionInfo(global.DeviceHandles[ch], fpga, firmware, library);
    if (r != 0) {
        // errorCode tells the failure: the driver's own code for a failed call, -50 for no dot,
        // -51 for one dot only, -52 for a part that is no number or a version below 1007.
        errorCode = r;
        return false;
    }
    const QString version = FixedText(library);
    const int firstDot = version.indexOf('.');
    if (firstDot < 0) {
        errorCode = -50;
        return false;
    }
    const int secondDot = version.indexOf('.', firstDot + 1);
    if (secondDot < 0) {
        errorCode = -51;
        return false;
    }
    // A version whose major or minor part is no number counts as an old one; the sum is taken
    // in 64 bits, where no pair of int parts overflows.
    int major = 0;
    int minor = 0;
    try {
        major = kit::StrToInt(version.left(firstDot));
        minor = kit::StrToInt(version.mid(firstDot + 1, secondDot - firstDot - 1));
    } catch (const platform::EConvertError &) {
        errorCode = -52;
        return false;
    }
    if (int64_t{major} * 1000 + minor >= 1007)
        return true;
    errorCode = -52;
    return false;
}

std::optional<float> ReadDetectorTemperature(uint8_t ch)
{
    float v = 0.0f;
    if (platform::QVX_GetAnalogIn(global.DeviceHandles[ch], platform::QVX_AIN_DETECTOR_THERMISTOR, v) != 0)
        return std::nullopt;
    return static_cast<float>(DetectorTemperature(ch, v));
}

void UpdateTemp(uint8_t ch)
{
    const std::optional<float> t = ReadDetectorTemperature(ch);
    // A failed read gives no value, and the panel's text 10 is then set empty.
    MainUi().setPanelText(StatusBarName(ch), 10,
                          t ? QStringLiteral("T= ") + kit::FixedText(*t, 1) + QStringLiteral(" C") : QString());
}

} // namespace core
