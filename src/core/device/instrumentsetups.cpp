/*
 * Keeps each instrument's integration time and averages across device changes in
 * global.AbsentSetUps, keyed by serial text. RememberInstrumentSetUps stores or overwrites one
 * entry per active instrument; TakeBackInstrumentSetUps copies the values back once setup is done
 * and erases the entry, so each entry is used once.
 */
#include "core/device/instrumentsetups.h"

#include "core/device/detectorlimits.h"
#include "state/global.h"

#include <algorithm>

namespace core {

namespace {

std::vector<Global::AbsentSetUp>::iterator remembered(const QString &serial)
{
    auto &setUps = global.AbsentSetUps;
    // Exact, case-sensitive match of the serial text; end() when there is none.
    return std::find_if(setUps.begin(), setUps.end(), [&](const Global::AbsentSetUp &s) { return s.Serial == serial; });
}

} // namespace

void RememberInstrumentSetUps()
{
    Global &g = global;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        const QString serial = FixedText(g.DeviceIdentities[ch].SerialNumber);
        // Channels whose configuration was not read, or with no serial, are skipped, so no empty
        // serial is stored here.
        if (g.ChannelActive[ch] != 1 || !g.DeviceConfigRead[ch] || serial.isEmpty())
            continue;
        const MeasConfig &m = g.MeasConfigs[ch];
        const Global::AbsentSetUp setUp{serial, m.IntegrationTime, m.NrOfAverages,
                                        MinIntegrationTime(static_cast<uint8_t>(ch)),
                                        MaxIntegrationTime(static_cast<uint8_t>(ch))};
        if (const auto it = remembered(serial); it != g.AbsentSetUps.end())
            *it = setUp;
        else
            g.AbsentSetUps.push_back(setUp);
    }
}

void TakeBackInstrumentSetUps()
{
    Global &g = global;
    for (int ch = 0; ch < ChannelCount(); ++ch) {
        // An unknown or empty serial finds no entry; after the erase, a second active channel with
        // the same serial finds none.
        const auto it = remembered(FixedText(g.DeviceIdentities[ch].SerialNumber));
        if (g.ChannelActive[ch] != 1 || it == g.AbsentSetUps.end())
            continue;
        for (MeasConfig *m : {&g.MeasConfigs[ch], &g.DeviceConfigs[ch].StandAloneMeas}) {
            m->IntegrationTime = it->IntegrationTime;
            m->NrOfAverages = it->NrOfAverages;
        }
        g.AbsentSetUps.erase(it);
    }
}

} // namespace core
