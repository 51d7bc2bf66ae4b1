#include "core/device/devicelist.h"

#include "core/device/TWelcomeF.h"
#include "platform/dialogs.h"
#include "platform/kr4107/kr4107.h"
#include "platform/tickclock.h"
#include "state/global.h"

#include <algorithm>
#include <vector>

namespace core {

namespace {

constexpr int kActivationRetries = 6;
constexpr int kListingAttempts = 3;

bool g_listing = false;
bool g_changedWhileListing = false;

// Reads a record by the driver's size-query protocol: ask with size 0 for the size, then read
// with exactly that size. A size other than the record's is a failed read.
template <typename Record, typename Read>
int32_t sizeQueryRead(Record &record, Read read)
{
    uint32_t needed = 0;
    int32_t r = read(0u, needed, nullptr);
    if (r != platform::QVX_ERR_SIZE && r != 0)
        return r;
    if (needed != sizeof(Record))
        return platform::QVX_ERR_SIZE;
    Record buffer{};
    r = read(needed, needed, &buffer);
    if (r == 0)
        record = buffer;
    return r;
}

// Lists and takes up the devices; when the driver fails to give the count or the list, no
// channel is taken up and failure holds the message that tells it.
void listDevices(TWelcomeF *splash, QString &failure)
{
    Global &g = global;
    // A channel is active again once its device is taken up: the listing's waits take the
    // user's commands, which must find no channel whose device was let go.
    g.ChannelActive.fill(0);
    const int32_t n = platform::QVX_GetNrOfDevices();
    if (n <= 0) {
        g.NrOfChannels = 0;
        if (n < 0)
            failure = QStringLiteral("Error in QVX_GetNrOfDevices, code %1").arg(n);
        return;
    }
    std::vector<DeviceIdentity> list(static_cast<std::size_t>(n));
    uint32_t needed = 0;
    const int32_t listed = platform::QVX_GetList(static_cast<uint32_t>(n * sizeof(DeviceIdentity)),
                                                 needed, list.data());
    if (listed < 0) {
        g.NrOfChannels = 0;
        failure = QStringLiteral("Error in QVX_GetList, code %1").arg(listed);
        return;
    }
    // The driver's count is outside input: never more entries than the buffer or the channels.
    const int m = std::clamp<int32_t>(listed, 0, std::min<int32_t>(n, MaxChannels));

    for (int ch = 0; ch < m; ++ch) {
        platform::Delay(100);
        g.DeviceIdentities[ch] = list[static_cast<std::size_t>(ch)];
        g.DeviceConfigRead[ch] = false;
        const QString serial = FixedText(g.DeviceIdentities[ch].SerialNumber);
        ShowSplashLine(splash, ch + 3, QStringLiteral("Serialnr %1, Status: Available").arg(serial));

        g.DeviceHandles[ch] = platform::QVX_Activate(g.DeviceIdentities[ch]);
        for (int retry = 0; retry < kActivationRetries && g.DeviceHandles[ch] == NoDevice; ++retry) {
            platform::Delay(500);
            g.DeviceHandles[ch] = platform::QVX_Activate(g.DeviceIdentities[ch]);
        }
        if (g.DeviceHandles[ch] == NoDevice) {
            platform::ShowMessage(QStringLiteral("Error opening device ") + serial);
            g.ChannelActive[ch] = 0;
            g.ChannelNames[ch] = QStringLiteral("Not Activated at Program Start");
            continue;
        }

        const int32_t handle = g.DeviceHandles[ch];
        // A block that cannot be read must not leave another device's serial behind.
        g.SecureBlocks[ch] = SecureBlock{};
        const int32_t configResult = sizeQueryRead(g.DeviceConfigs[ch], [handle](uint32_t size, uint32_t &need, DeviceConfig *buf) {
            return platform::QVX_GetParameter(handle, size, need, buf);
        });
        const int32_t secureResult = sizeQueryRead(g.SecureBlocks[ch], [handle](uint32_t size, uint32_t &need, SecureBlock *buf) {
            return platform::QVX_GetSecure(handle, size, platform::Kr4107AccessCode(), need, buf);
        });
        if (configResult != 0) {
            // Without its configuration the channel cannot measure, and nothing unread may ever
            // be written back to the device: the channel stays out of use.
            platform::ShowMessage(QStringLiteral("Error reading eeprom structure device ") + serial);
            platform::QVX_Deactivate(handle);
            g.DeviceHandles[ch] = NoDevice;
            g.ChannelActive[ch] = 0;
            continue;
        }
        g.DeviceConfigRead[ch] = true;
        if (secureResult != 0)
            platform::ShowMessage(QStringLiteral("Error in QVX_GetSecure, code %1").arg(secureResult));

        g.ChannelActive[ch] = 1;
        g.ChannelNames[ch] = FixedText(g.DeviceConfigs[ch].FriendlyName);
        ShowSplashLine(splash, ch + 3, QStringLiteral("Serialnr %1, Status: Activated").arg(serial));
    }
    for (int ch = m; ch < MaxChannels; ++ch)
        g.ChannelActive[ch] = 0;
    g.NrOfChannels = static_cast<int16_t>(m);
}

} // namespace

bool DeviceListBeingRead() { return g_listing; }

void NoteDeviceChangeWhileListing() { g_changedWhileListing = true; }

void UpdateList(int, TWelcomeF *splash)
{
    Global &g = global;
    if (g.SimulationMode)
        return;
    // The listing's waits handle messages: a device plugged in or pulled out meanwhile makes
    // the list stale, and it is read again from the start, as is a list the driver failed to
    // give; one that never comes is told.
    for (int attempt = 1;; ++attempt) {
        g_listing = true;
        g_changedWhileListing = false;
        QString failure;
        listDevices(splash, failure);
        g_listing = false;
        if (attempt == kListingAttempts && !failure.isEmpty())
            platform::ShowMessage(failure);
        if ((!g_changedWhileListing && failure.isEmpty()) || attempt == kListingAttempts)
            return;
        for (int ch = 0; ch < g.NrOfChannels; ++ch) {
            if (g.DeviceHandles[ch] != NoDevice)
                platform::QVX_Deactivate(g.DeviceHandles[ch]);
            g.DeviceHandles[ch] = NoDevice;
            g.ChannelActive[ch] = 0;
        }
    }
}

} // namespace core
