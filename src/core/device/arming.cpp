/*
 * Wraps the driver's prepare and measure calls for one channel and tracks configurations in two
 * stages. A prepare that returns 0 copies the configuration into PreparedConfigs. A measure that
 * returns 0 copies PreparedConfigs into ArmedConfigs. Error texts name the device by its friendly
 * name, which is empty for a channel outside 0 .. MaxChannels-1.
 */
#include "core/device/arming.h"

#include "platform/dialogs.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/windowmodel.h"

namespace core {

QString DeviceFriendlyName(int ch)
{
    if (ch < 0 || ch >= MaxChannels)
        return {};
    return FixedText(global.DeviceConfigs[ch].FriendlyName);
}

int32_t PrepareChannel(int ch)
{
    return PrepareChannel(ch, global.MeasConfigs[ch]);
}

int32_t PrepareChannel(int ch, const MeasConfig &config)
{
    const int32_t r = platform::QVX_PrepareMeasure(global.DeviceHandles[ch], config);
    // A refused prepare leaves PreparedConfigs as it was, so later scans keep the last
    // configuration the device accepted.
    if (r == 0)
        global.PreparedConfigs[ch] = config;
    return r;
}

int32_t RequestScans(int ch, int16_t count)
{
    const int32_t r = platform::QVX_Measure(global.DeviceHandles[ch], MainWindowHandle(), count);
    if (r == 0)
        global.ArmedConfigs[ch] = global.PreparedConfigs[ch];
    return r;
}

int32_t MeasureScans(int ch, int16_t count)
{
    const int32_t r = RequestScans(ch, count);
    // Set on success and cleared on failure, so a refused call also drops any earlier pending flag
    // for the channel.
    global.MeasurementPending[ch] = r == 0;
    return r;
}

QString DeviceErrorText(int ch, const char *call, int32_t result)
{
    return QStringLiteral("error device ") + DeviceFriendlyName(ch) + QStringLiteral(" in ") + QLatin1String(call) +
           QStringLiteral(", code ") + QString::number(result);
}

void ReportDeviceError(int ch, const char *call, int32_t result)
{
    platform::ShowMessage(DeviceErrorText(ch, call, result));
}

} // namespace core
