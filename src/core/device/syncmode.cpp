/*
 * Decides, as the channels are set up, whether the active channels run synchronised. With two or
 * more, it counts sync-triggered slaves and masters on the external source; exactly one master
 * with a slave turns sync mode on at that master's device. Anything else goes to
 * runUnsynchronised. Both paths set each active channel's ScansOutstanding.
 */
#include "core/device/syncmode.h"

#include "platform/kr4107/kr4107.h"
#include "state/global.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

namespace core {

namespace {

bool externallyTriggered(const MeasConfig &m)
{
    return m.TriggerMode == TriggerHardware && m.TriggerSource == SourceExternal;
}

bool syncTriggered(const MeasConfig &m)
{
    return m.TriggerMode == TriggerHardware && m.TriggerSource == SourceSync;
}

// Outside sync mode nothing drives the synchronisation input, so a channel waiting on it would
// never deliver a scan: it takes the software trigger.
void runUnsynchronised(const std::vector<int> &active)
{
    Global &g = global;
    g.SyncMode = false;
    for (const int ch : active) {
        MeasConfig &m = g.MeasConfigs[ch];
        if (externallyTriggered(m)) {
            // An externally triggered channel still waits for its trigger and expects
            // ScansPerTrigger scans from each one; every other channel expects none.
            g.ScansOutstanding[ch] = static_cast<int16_t>(g.ScansPerTrigger[ch]);
            continue;
        }
        if (syncTriggered(m)) {
            // Software mode takes the channel off the synchronisation input.
            m.TriggerMode = TriggerSoftware;
            m.TriggerSource = SourceExternal;
        }
        g.ScansOutstanding[ch] = 0;
    }
}

} // namespace

void DecideSyncMode(const std::vector<int> &active)
{
    Global &g = global;
    if (active.size() >= 2) {
        int masters = 0;
        int slaves = 0;
        for (const int ch : active) {
            MeasConfig &m = g.MeasConfigs[ch];
            // Each active channel is set to edge triggering before its role is counted.
            m.TriggerSourceType = SourceEdge;
            const uint8_t role = g.SyncRoles[ch];
            if (syncTriggered(m) && (role == RoleSlave || role == RoleFixedSlave)) {
                ++slaves;
            } else if (m.TriggerSource == SourceExternal && (role == RoleMaster || role == RoleFixedMaster)) {
                ++masters;
                g.SyncMaster = static_cast<uint8_t>(ch);
            }
        }
        if (masters == 1 && slaves >= 1) {
            g.SyncMode = true;
            platform::QVX_SetSyncMode(g.DeviceHandles[g.SyncMaster], 1);
            // With the master triggered from outside, each channel expects ScansPerTrigger scans
            // per trigger; otherwise none.
            const bool burst = externallyTriggered(g.MeasConfigs[g.SyncMaster]);
            for (const int ch : active)
                g.ScansOutstanding[ch] = burst ? static_cast<int16_t>(g.ScansPerTrigger[ch]) : int16_t(0);
        } else {
            runUnsynchronised(active);
        }
    } else {
        runUnsynchronised(active);
    }
    // Every type-5 device gets the stored detector mode, whatever the number of channels.
    for (const int ch : active)
        if (g.DeviceConfigs[ch].DetectorType == DetectorTCD1304)
            platform::QVX_SetPrescanMode(g.DeviceHandles[ch], g.PrescanMode);
    // With one channel or none, both edits are enabled again and reset to an invalid QColor.
    if (active.size() < 2) {
        for (const QString &edit : {ui::EditIntTime, ui::editAverage}) {
            MainUi().setEnabled(edit, true);
            MainUi().setColor(edit, QColor());
        }
    }
}

} // namespace core
