#include "core/acquisition/shutterdark.h"

#include "files/darkreference.h"
#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/hooks.h"

namespace core {

namespace {

constexpr uint8_t ShutterOutput = 3;

void OpenShutter(int ch)
{
    platform::QVX_SetDigOut(global.DeviceHandles[ch], ShutterOutput, 1);
}

// A channel taking part in the all-channel request under way: the channel that delivered this
// scan, and every other active channel still waiting for a dark of that request. Channels with
// a request of their own, or none, are not waited for.
bool InAllChannelRequest(int i, int ch)
{
    const Global &g = global;
    if (i == ch)
        return true;
    return i < g.NrOfChannels && g.ChannelActive[i] == 1 && g.DarkSavePending[i] &&
           !g.ShutterDarkSingle[i];
}

} // namespace

void CloseShutterForDark(int ch, ShutterDarkRequest request)
{
    Global &g = global;
    platform::QVX_SetDigOut(g.DeviceHandles[ch], ShutterOutput, 0);
    g.ShutterScanCount[ch] = 0;
    g.ShutterDarkSingle[ch] = request == ShutterDarkRequest::Single;
    g.DarkSavePending[ch] = true;
}

void ShutterDarkCycle(uint8_t ch)
{
    Global &g = global;
    if (ch >= MaxChannels || !g.DarkSavePending[ch])
        return;
    ++g.ShutterScanCount[ch];
    if (g.ShutterScanCount[ch] < 2)
        return;

    if (g.ShutterDarkSingle[ch] || g.IntCalRunning) {
        files::SaveDark(ch);
        g.DarkSaved[ch] = true;
        g.ShutterScanCount[ch] = 0;
        g.DarkSavePending[ch] = false;
        OpenShutter(ch);
        if (g.IntCalRunning)
            CallHook(hooks.RefillIrrCalibrationDark);
        return;
    }

    for (int i = 0; i < MaxChannels; ++i)
        if (InAllChannelRequest(i, ch) && g.ShutterScanCount[i] < 2)
            return;
    PerChannel<bool> request{};
    for (int i = 0; i < MaxChannels; ++i)
        request[i] = InAllChannelRequest(i, ch);
    // A failed save leaves every shutter of the request closed and its dark pending, so the
    // cycle is tried again with later scans.
    for (int i = 0; i < MaxChannels; ++i) {
        if (!request[i])
            continue;
        files::SaveDark(static_cast<int16_t>(i));
        g.DarkSaved[i] = true;
        g.ShutterScanCount[i] = 0;
    }
    for (int i = 0; i < MaxChannels; ++i)
        if (request[i])
            g.DarkSavePending[i] = false;
    for (int i = 0; i < MaxChannels; ++i)
        if (request[i])
            OpenShutter(i);
}

} // namespace core
