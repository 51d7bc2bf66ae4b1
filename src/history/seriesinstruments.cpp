#include "history/seriesinstruments.h"

#include "history/THisdrawForm.h"
#include "history/expressioncompiler.h"
#include "history/timeseriescharts.h"
#include "history/timeseriesstart.h"
#include "history/valueseries.h"
#include "platform/kr4107/kr4107records.h"
#include "state/global.h"

#include <QString>
#include <algorithm>
#include <array>

namespace history {

using core::global;

namespace {

enum class Kind { History, Colour, Irradiance };

// What a function needs of each channel it is computed from.
enum class Need { Nothing, DarkAndReference, DarkAndCalibration };

using Uses = std::array<std::array<bool, 8>, core::MaxChannels>;

// The channel of a function whose instrument is absent: beyond every channel.
constexpr uint8_t NoChannel = core::MaxChannels;
using Serials = std::array<QString, core::MaxChannels>;

struct Binding {
    bool bound = false;
    Kind kind = Kind::History;
    Serials startSerials;  // by the channels of the start
    Serials serialsNow;    // by the channels the run was last bound to
    Uses startUses{};
    // The definitions as the run started.
    std::array<core::Global::HCFrecord, core::Global::HistoryFunctionCount> history{};
    std::array<core::Global::COOTIMErecord, 8> colour{};
    std::array<core::Global::IrrTimeFunction, 8> irradiance{};
    std::array<CompiledExpression, 8> compiled{};
    // By function: every instrument it is computed from is present now.
    std::array<bool, 8> allInstrumentsHere{};
};

Binding &binding()
{
    static Binding b;
    return b;
}

// The binding of the series on, running or paused (or starting); none otherwise.
Binding *boundSeries()
{
    Binding &b = binding();
    const bool on = global.TimeSeriesRunning || !global.TimeSeriesIdle;
    return b.bound && on ? &b : nullptr;
}

// The serial number of the device at the channel; empty when it has none.
QString serialAt(int ch)
{
    const core::Global &g = global;
    if (ch >= core::ChannelCount() || g.DeviceHandles[static_cast<std::size_t>(ch)] == core::NoDevice)
        return {};
    return platform::FixedText(g.DeviceIdentities[static_cast<std::size_t>(ch)].SerialNumber);
}

Serials serialsNow()
{
    Serials serials;
    for (int ch = 0; ch < core::MaxChannels; ++ch)
        serials[static_cast<std::size_t>(ch)] = serialAt(ch);
    return serials;
}

// The channel the instrument sits at now; -1 while it is absent.
int channelOf(const QString &serial)
{
    if (serial.isEmpty())
        return -1;
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (serialAt(ch) == serial)
            return ch;
    return -1;
}

uint8_t *channelField(Kind kind, std::size_t f)
{
    core::Global &g = global;
    switch (kind) {
    case Kind::Colour: return &g.CooTimeFunctions[f].Channel;
    case Kind::Irradiance: return &g.IrrTimeFunctions[f].Channel;
    default: return &g.HcfFunctions[f].Channel;
    }
}

void restoreDefinitions(const Binding &b)
{
    core::Global &g = global;
    switch (b.kind) {
    case Kind::Colour: g.CooTimeFunctions = b.colour; break;
    case Kind::Irradiance: g.IrrTimeFunctions = b.irradiance; break;
    default:
        g.HcfFunctions = b.history;
        CompiledExpressions = b.compiled;
        break;
    }
}

// The run's definitions, its functions' channels and its run channels for the channels its
// instruments sit at now.
void applyBinding(Binding &b)
{
    core::Global &g = global;
    std::array<int, core::MaxChannels> now{};
    for (std::size_t s = 0; s < core::MaxChannels; ++s)
        now[s] = channelOf(b.startSerials[s]);
    restoreDefinitions(b);
    Uses uses{};
    g.TimeSeriesChannels.fill(0);
    for (std::size_t f = 0; f < 8; ++f) {
        bool allHere = true;
        for (std::size_t s = 0; s < core::MaxChannels; ++s)
            allHere = allHere && (!b.startUses[s][f] || now[s] >= 0);
        b.allInstrumentsHere[f] = allHere;
        if (!allHere) {
            // Its channel names no instrument: another one may sit at its old number now.
            *channelField(b.kind, f) = NoChannel;
            continue;
        }
        for (std::size_t s = 0; s < core::MaxChannels; ++s) {
            if (!b.startUses[s][f])
                continue;
            const auto ch = static_cast<std::size_t>(now[s]);
            uses[ch][f] = true;
            g.TimeSeriesChannels[ch] = 1;
        }
        uint8_t &channel = *channelField(b.kind, f);
        if (channel < core::MaxChannels && now[channel] >= 0)
            channel = static_cast<uint8_t>(now[channel]);
        if (b.kind != Kind::History)
            continue;
        CompiledExpression &compiled = CompiledExpressions[f];
        for (int n = 1; n < std::min<int>(compiled.OperandCount, MaxOperands + 1); ++n) {
            uint8_t &operand = compiled.OperandChannels[static_cast<std::size_t>(n)];
            if (operand < core::MaxChannels && now[operand] >= 0)
                operand = static_cast<uint8_t>(now[operand]);
        }
    }
    g.FunctionUsesChannel = uses;
    if (g.SyncMode && g.SyncMaster < core::ChannelCount())
        g.TimeSeriesChannels[g.SyncMaster] = 1;
    for (int ch = 0; ch < core::ChannelCount(); ++ch)
        if (g.TimeSeriesChannels[static_cast<std::size_t>(ch)] == 1)
            g.RunChannel = static_cast<uint8_t>(ch);
}

// The time of each channel's last row goes with its instrument; a channel that came has none.
void moveRowTimes(const Serials &before)
{
    core::Global &g = global;
    const core::PerChannel<uint32_t> saves = g.LastSaveTime;
    const core::PerChannel<uint32_t> logs = g.LastSpreadsheetLogTime;
    g.LastSaveTime.fill(0);
    g.LastSpreadsheetLogTime.fill(0);
    for (std::size_t old = 0; old < core::MaxChannels; ++old) {
        const int ch = channelOf(before[old]);
        if (ch < 0)
            continue;
        g.LastSaveTime[static_cast<std::size_t>(ch)] = saves[old];
        g.LastSpreadsheetLogTime[static_cast<std::size_t>(ch)] = logs[old];
    }
}

// The window shows no value for a function that has none now.
void showFunctionsWithoutValue()
{
    if (!HisdrawForm)
        return;
    for (int c = 1; c <= std::min<int>(global.ActiveFunctionCount, 8); ++c) {
        const int f = FunctionOfColumn(c);
        if (f < 8 && !SeriesFunctionComputable(f))
            ShowFunctionWithoutValue(*HisdrawForm, c, f);
    }
}

Need needOf(const Binding &b, std::size_t f)
{
    if (b.kind == Kind::Colour)
        return Need::DarkAndReference;
    if (b.kind == Kind::Irradiance)
        return Need::DarkAndCalibration;
    const core::Global::HCFrecord &h = global.HcfFunctions[f];
    switch (h.FunctionType) {
    case 1:
    case 2:
    case 3:
    case 4:
        if (h.MeasureMode == core::ModeIrradiance)
            return Need::DarkAndCalibration;
        if (h.MeasureMode == core::ModeAbsorbance || h.MeasureMode == core::ModeTransmittance)
            return Need::DarkAndReference;
        return Need::Nothing;
    case 7:
    case 8: return Need::DarkAndReference;
    default: return Need::Nothing;  // a script's functions are computed, and checked, on their own
    }
}

// Whether the channel has what the need asks of it: its dark saved, and its reference saved or
// its intensity calibrated.
bool channelMeetsNeed(std::size_t ch, Need need)
{
    const core::Global &g = global;
    switch (need) {
    case Need::DarkAndReference: return g.DarkSaved[ch] && g.ReferenceSaved[ch];
    case Need::DarkAndCalibration: return g.DarkSaved[ch] && g.IntensityCalibrated[ch];
    default: return true;
    }
}

} // namespace

void BindSeriesInstruments()
{
    const core::Global &g = global;
    Binding &b = binding();
    b.bound = true;
    b.kind = g.ColorTimeSeriesActive ? Kind::Colour : g.IrrTimeSeriesActive ? Kind::Irradiance : Kind::History;
    b.startSerials = serialsNow();
    b.serialsNow = b.startSerials;
    b.startUses = g.FunctionUsesChannel;
    b.history = g.HcfFunctions;
    b.colour = g.CooTimeFunctions;
    b.irradiance = g.IrrTimeFunctions;
    b.compiled = CompiledExpressions;
    b.allInstrumentsHere.fill(true);
}

void FollowSeriesInstruments()
{
    core::Global &g = global;
    Binding *bound = boundSeries();
    if (!bound)
        return;
    Binding &b = *bound;
    // In simulation mode no device comes or goes: the simulated channel measures on.
    if (!g.SimulationMode) {
        moveRowTimes(b.serialsNow);
        applyBinding(b);
        b.serialsNow = serialsNow();
        showFunctionsWithoutValue();
    }
    if (g.TimeSeriesRunning)
        StartTimeSeriesAcquisition();
}

void ApplySeriesInstruments()
{
    if (Binding *b = boundSeries(); b && !global.SimulationMode)
        applyBinding(*b);
}

void ReleaseSeriesInstruments()
{
    Binding &b = binding();
    if (boundSeries())
        restoreDefinitions(b);
    b.bound = false;
}

bool SeriesFunctionComputable(int f)
{
    const Binding *bound = boundSeries();
    if (!bound || f < 0 || f >= 8)
        return true;
    const Binding &b = *bound;
    const auto i = static_cast<std::size_t>(f);
    if (!b.allInstrumentsHere[i])
        return false;
    const Need need = needOf(b, i);
    if (need == Need::Nothing)
        return true;
    for (std::size_t ch = 0; ch < core::MaxChannels; ++ch)
        if (global.FunctionUsesChannel[ch][i] && !channelMeetsNeed(ch, need))
            return false;
    return true;
}

bool ComputedFromChannel(int f, uint8_t ch)
{
    return ch < core::MaxChannels && f >= 0 && f < 8
        && global.FunctionUsesChannel[ch][static_cast<std::size_t>(f)] && SeriesFunctionComputable(f);
}

} // namespace history
