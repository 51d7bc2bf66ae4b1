#include "history/seriesinstruments.h"

#include "core/acquisition/modecommands.h"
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
    // By function: what the window last showed it lacks.
    std::array<SeriesLack, 8> shownLack{};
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

// The window shows no value for a function that has none now, and what it lacks (always: true;
// else only where that changed).
void showFunctionsWithoutValue(Binding &b, bool always)
{
    if (!HisdrawForm)
        return;
    for (int c = 1; c <= std::min<int>(global.ActiveFunctionCount, 8); ++c) {
        const int f = FunctionOfColumn(c);
        if (f >= 8)
            continue;
        SeriesLack &shown = b.shownLack[static_cast<std::size_t>(f)];
        if (SeriesFunctionComputable(f)) {
            shown = {};
            continue;
        }
        const SeriesLack lack = SeriesFunctionLack(f);
        if (always || lack != shown)
            ShowFunctionWithoutValue(*HisdrawForm, c, f);
        shown = lack;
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

// What the channel lacks of what the need asks of it: its dark saved, and its reference saved or
// its intensity calibrated.
uint8_t channelLacks(std::size_t ch, Need need)
{
    const core::Global &g = global;
    uint8_t missing = 0;
    if (need != Need::Nothing && !g.DarkSaved[ch])
        missing |= SeriesLack::Dark;
    if (need == Need::DarkAndReference && !g.ReferenceSaved[ch])
        missing |= SeriesLack::Reference;
    if (need == Need::DarkAndCalibration && !g.IntensityCalibrated[ch])
        missing |= SeriesLack::Calibration;
    return missing;
}

// The instruments back with their calibrations in their memories: each channel of a function
// that needs one takes its instrument's again, as the irradiance mode does when it is chosen.
void takeCalibrationsAgain(const Binding &b)
{
    core::Global &g = global;
    for (std::size_t f = 0; f < 8; ++f) {
        if (!b.allInstrumentsHere[f] || needOf(b, f) != Need::DarkAndCalibration)
            continue;
        for (std::size_t ch = 0; ch < core::MaxChannels; ++ch)
            if (g.FunctionUsesChannel[ch][f] && !g.IntensityCalibrated[ch])
                core::TakeIntensityCalibrationFromDevice(static_cast<int>(ch));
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
        takeCalibrationsAgain(b);
        showFunctionsWithoutValue(b, true);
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
    return bound->allInstrumentsHere[static_cast<std::size_t>(f)] && SeriesFunctionLack(f).missing == 0;
}

SeriesLack SeriesFunctionLack(int f)
{
    const Binding *bound = boundSeries();
    if (!bound || f < 0 || f >= 8 || !bound->allInstrumentsHere[static_cast<std::size_t>(f)])
        return {};
    const auto i = static_cast<std::size_t>(f);
    const Need need = needOf(*bound, i);
    for (std::size_t ch = 0; ch < core::MaxChannels; ++ch)
        if (global.FunctionUsesChannel[ch][i])
            if (const uint8_t missing = channelLacks(ch, need))
                return {missing, static_cast<uint8_t>(ch)};
    return {};
}

QString SeriesLackText(SeriesLack lack)
{
    if (lack.missing == 0 || lack.channel >= core::MaxChannels)
        return {};
    const bool dark = lack.missing & SeriesLack::Dark;
    QStringList what;
    if (lack.missing & SeriesLack::Calibration)
        what << QStringLiteral("intensity calibration");
    if (lack.missing & SeriesLack::Reference)
        what << (dark ? QStringLiteral("reference") : QStringLiteral("reference data"));
    if (dark)
        what << QStringLiteral("dark data");
    return QStringLiteral("(missing %1 of \"%2\")").arg(what.join(QStringLiteral(" and ")), global.ChannelNames[lack.channel]);
}

void ShowWhatSeriesFunctionsLack()
{
    if (Binding *b = boundSeries(); b && !global.SimulationMode)
        showFunctionsWithoutValue(*b, false);
}

bool ComputedFromChannel(int f, uint8_t ch)
{
    return ch < core::MaxChannels && f >= 0 && f < 8
        && global.FunctionUsesChannel[ch][static_cast<std::size_t>(f)] && SeriesFunctionComputable(f);
}

} // namespace history
