/*
 * Reads and writes the program's settings files in the settings directory: binary lists of
 * singles, line-based settings files and lamp-line text files. Each load hands LoadSettingsFile a
 * reader, a defaults routine, a save routine and DamagedSettings::Replace. Every reader parses
 * into local copies and returns a closure that assigns them to `global`, so a read that throws
 * leaves the shared state as it was. FollowSettingsInstruments keeps per-channel oxygen and
 * chemometry settings with their instruments. FollowSlots maps each position to the old position
 * whose values it takes, and both the in-memory tables and the oxygen and chem files are
 * rearranged by that same map.
 */
#include "core/settings/appsettings.h"

#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/rounding.h"
#include "state/kit/settingsfields.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QDir>
#include <algorithm>
#include <cmath>
#include <functional>
#include <optional>
#include <vector>

namespace core {

namespace {

// Error code passed with the exception when the chem data folder cannot be created.
constexpr int kPathNotFound = 3;
// Oxygen unit texts are cut to this length both when read and when written.
constexpr int kOxygenUnitLength = 10;

// A channel's oxygen values when none are known.
constexpr struct {
    // Used for defaults on load, for positions that receive no moved values, and for the default
    // block of a rewritten oxygen file.
    double low = 20, high = 100, k = 0.013, io = 500, peak = 600;
    const char *unit = "Percent";
} kOxygenDefaults;

// The number of averages typed in the main window; nothing when the text is no count.
std::optional<uint32_t> averagesFromEdit()
{
    // Limited to 0..INT32_MAX, so any taken value also fits the unsigned result.
    const kit::TypedValue n = kit::ReadTyped(MainUi().text(ui::editAverage), kit::FieldRule::Whole(0, INT32_MAX));
    if (!n.taken())
        return std::nullopt;
    return static_cast<uint32_t>(n.whole());
}

// A single of a process output file; NaN or an infinity refuses the file.
float finiteSingle(kit::BinaryReader &r, const QString &path)
{
    // Each single is 4 bytes, so position() - 4 is the offset where the rejected value starts.
    const float v = r.readSingle();
    if (!std::isfinite(v))
        throw platform::EInOutError(QStringLiteral("Invalid numeric input in \"%1\" at byte %2: %3")
                                        .arg(path)
                                        .arg(r.position() - 4)
                                        .arg(static_cast<double>(v)),
                                    platform::IoInvalidNumericInput);
    return v;
}

// A settings file of `count` singles (what follows them is not read): take gets them only whole
// and only finite; a missing file is written by save.
void loadSingles(const QString &name, std::size_t count, const std::function<void(const std::vector<float> &)> &take,
                 void (*save)())
{
    // Values go into a local vector and reach take only through the returned closure, so one
    // non-finite value rejects the whole file without touching the settings.
    const auto read = [count, &take](const QString &path) {
        kit::BinaryReader r(path);
        std::vector<float> values(count);
        for (float &v : values)
            v = finiteSingle(r, path);
        return [values, &take] { take(values); };
    };
    LoadSettingsFile(name, read, [] {}, save, DamagedSettings::Replace);
}

void saveSingles(const QString &name, const std::vector<float> &values)
{
    kit::BinaryWriter w;
    for (const float v : values)
        w.writeSingle(v);
    w.commit(SettingsPath(name));
}

} // namespace

void LoadDigitalIni()
{
    Global &g = global;
    const std::size_t n = g.DigitalOutThresholds.size();
    // The file holds the thresholds followed by one single per invert flag; a flag reads as set
    // when its value is at least 0.5, e.g. 0.7.
    loadSingles(QStringLiteral("digital.ini"), n + g.DigitalOutInvert.size(), [&g, n](const std::vector<float> &v) {
        std::copy_n(v.begin(), n, g.DigitalOutThresholds.begin());
        for (std::size_t i = 0; i < g.DigitalOutInvert.size(); ++i)
            g.DigitalOutInvert[i] = v[n + i] >= 0.5f;
    }, SaveDigitalIni);
}

void SaveDigitalIni()
{
    const Global &g = global;
    std::vector<float> v(g.DigitalOutThresholds.begin(), g.DigitalOutThresholds.end());
    // Flags are stored as exactly 1 or 0, so a reload gives back the same flags.
    for (const bool inverted : g.DigitalOutInvert)
        v.push_back(inverted ? 1.0f : 0.0f);
    saveSingles(QStringLiteral("digital.ini"), v);
}

void LoadAnalogIni()
{
    Global &g = global;
    const std::size_t n = g.AnalogOutRanges.size();
    // The file holds the output ranges followed by the output settings, in that order, as saved by
    // SaveAnalogIni.
    loadSingles(QStringLiteral("analog.ini"), n + g.AnalogOutSettings.size(), [&g, n](const std::vector<float> &v) {
        std::copy_n(v.begin(), n, g.AnalogOutRanges.begin());
        std::copy(v.begin() + static_cast<std::ptrdiff_t>(n), v.end(), g.AnalogOutSettings.begin());
    }, SaveAnalogIni);
}

void SaveAnalogIni()
{
    const Global &g = global;
    std::vector<float> v(g.AnalogOutRanges.begin(), g.AnalogOutRanges.end());
    v.insert(v.end(), g.AnalogOutSettings.begin(), g.AnalogOutSettings.end());
    saveSingles(QStringLiteral("analog.ini"), v);
}

void LoadOxygenIni()
{
    const auto read = [](const QString &path) {
        const Global &g = global;
        // Starts from copies of the current arrays and fills each channel's low, high, k, io, peak
        // and unit in that order. That is six lines per channel, the order SaveOxygenIni writes.
        auto low = g.OxLowStandard;
        auto high = g.OxHighStandard;
        auto k = g.OxK;
        auto io = g.OxIo;
        auto peak = g.OxPeakWavelength;
        auto unit = g.OxUnit;
        kit::SettingsReader r(path);
        for (int ch = 0; ch < MaxChannels; ++ch) {
            low[ch] = kit::ReadFiniteReal(r, path);
            high[ch] = kit::ReadFiniteReal(r, path);
            k[ch] = kit::ReadFiniteReal(r, path);
            io[ch] = kit::ReadFiniteReal(r, path);
            peak[ch] = kit::ReadFiniteReal(r, path);
            unit[ch] = r.readText().left(kOxygenUnitLength);
        }
        return [=] {
            Global &g = global;
            g.OxLowStandard = low;
            g.OxHighStandard = high;
            g.OxK = k;
            g.OxIo = io;
            g.OxPeakWavelength = peak;
            g.OxUnit = unit;
        };
    };
    const auto defaults = [] {
        Global &g = global;
        for (int ch = 0; ch < MaxChannels; ++ch) {
            g.OxLowStandard[ch] = kOxygenDefaults.low;
            g.OxHighStandard[ch] = kOxygenDefaults.high;
            g.OxK[ch] = kOxygenDefaults.k;
            g.OxIo[ch] = kOxygenDefaults.io;
            g.OxPeakWavelength[ch] = kOxygenDefaults.peak;
            g.OxUnit[ch] = QLatin1String(kOxygenDefaults.unit);
        }
    };
    LoadSettingsFile(QStringLiteral("oxygen.ini"), read, defaults, SaveOxygenIni, DamagedSettings::Replace);
}

void SaveOxygenIni()
{
    const Global &g = global;
    kit::SettingsWriter w(SettingsPath(QStringLiteral("oxygen.ini")));
    for (int ch = 0; ch < MaxChannels; ++ch) {
        w.writeReal(g.OxLowStandard[ch]);
        w.writeReal(g.OxHighStandard[ch]);
        w.writeReal(g.OxK[ch]);
        w.writeReal(g.OxIo[ch]);
        w.writeReal(g.OxPeakWavelength[ch]);
        w.writeText(g.OxUnit[ch].left(kOxygenUnitLength));
    }
    w.commit();
}

void LoadChemModelList(const QString &fileName)
{
    const auto read = [](const QString &path) {
        kit::SettingsReader r(path);
        // Reads exactly one text per list entry; the list length fixes how many names the file
        // must hold.
        auto names = global.ChemModelFiles;
        for (QString &name : names)
            name = r.readText();
        return [names] { global.ChemModelFiles = names; };
    };
    const auto defaults = [] {
        Global &g = global;
        g.ChemDir = g.ProgramDir + QStringLiteral("data/chem/");
        // The data folder is made too when it is missing, so that the load goes on.
        const QString dir = SettingsPath(QStringLiteral("data/chem"));
        // A missing folder is created, and a failed creation throws with kPathNotFound instead of
        // continuing.
        if (!kit::DirectoryExists(dir) && !QDir().mkpath(dir))
            throw platform::EInOutError(QStringLiteral("Cannot create the folder \"%1\"").arg(dir), kPathNotFound);
        for (QString &name : g.ChemModelFiles)
            name.clear();
    };
    LoadSettingsFile(fileName, read, defaults, [&fileName] { SaveChemModelList(fileName); }, DamagedSettings::Replace);
}

void SaveChemModelList(const QString &fileName)
{
    kit::SettingsWriter w(SettingsPath(fileName));
    for (const QString &name : global.ChemModelFiles)
        w.writeText(name);
    w.commit();
}

// Takes the largest fixed delay among the active channels' detector types, with unknown types
// counting 0, and 0 when no channel is active. TCD1304 and ILX511 together give 3.28.
void TakeLibsMinIntDelay()
{
    Global &g = global;
    g.LibsMinIntDelay = 0;
    // The loop bound is clamped so that an out-of-range channel count never indexes past the
    // per-channel arrays.
    for (int ch = 0; ch < std::clamp<int>(g.NrOfChannels, 0, MaxChannels); ++ch) {
        if (g.ChannelActive[ch] != 1)
            continue;
        double delay = 0;
        switch (g.DeviceConfigs[ch].DetectorType) {
        case DetectorTCD1304: delay = 0.28; break;
        case DetectorSonyILX554: delay = 1.28; break;
        case DetectorSonyILX511: delay = 3.28; break;
        default: break;
        }
        g.LibsMinIntDelay = std::max(g.LibsMinIntDelay, delay);
    }
}

void LoadLibsIni()
{
    // Computed from the detectors before the file is read, whatever the file's outcome.
    TakeLibsMinIntDelay();

    const auto read = [](const QString &path) {
        // A number its field cannot hold, or a real that is not finite, refuses the file.
        Global::TLibsSettings s = global.LibsSettings;
        kit::SettingsReader r(path);
        for (double &delay : s.FixedIntDelay)
            delay = kit::ReadFiniteReal(r, path);
        // Flags are stored as integers; any nonzero value reads as set.
        s.AutoSaveSpectra = r.readInt64() != 0;
        s.DisableGraph = r.readInt64() != 0;
        s.NrOfMeasurements = kit::ReadFittingInt<int16_t>(r, path);
        s.VariableIntDelay = r.readInt64() != 0;
        for (int i = 0; i < MaxChannels; ++i) {
            s.IntDelayFirst[i] = kit::ReadFiniteReal(r, path);
            s.IntDelayLast[i] = kit::ReadFiniteReal(r, path);
        }
        s.TimeBetweenScans = kit::ReadFittingInt<uint32_t>(r, path);
        s.PulseWidth = kit::ReadFiniteReal(r, path);
        s.HardwareSetup = kit::ReadFittingInt<uint8_t>(r, path);
        s.NrOfAverages = kit::ReadFittingInt<uint32_t>(r, path);
        // Written only by later versions: a file that ends before them keeps working; one that
        // holds them holds them whole.
        s.SingleScanOnHWTrigger = false;
        s.LaserDelay = 0.0;
        if (!r.atEnd()) {
            s.SingleScanOnHWTrigger = r.readInt64() != 0;
            s.LaserDelay = kit::ReadFiniteReal(r, path);
        }
        return [s] { global.LibsSettings = s; };
    };
    const auto defaults = [] {
        Global &g = global;
        Global::TLibsSettings &s = g.LibsSettings;
        s.FixedIntDelay.fill(2.0);
        s.AutoSaveSpectra = false;
        s.DisableGraph = false;
        s.NrOfMeasurements = 10;
        s.VariableIntDelay = false;
        s.IntDelayFirst.fill(1.0);
        s.IntDelayLast.fill(5.0);
        s.TimeBetweenScans = 1000;
        s.PulseWidth = 15.0;
        s.HardwareSetup = Global::SpectrometerTriggersLaser;
        // Taken from the main window only when the edit holds a valid count, and then also written
        // into channel 0's measurement configuration; otherwise NrOfAverages keeps its value.
        if (const std::optional<uint32_t> averages = averagesFromEdit()) {
            s.NrOfAverages = *averages;
            g.MeasConfigs[0].NrOfAverages = *averages;
        }
        s.SingleScanOnHWTrigger = false;
        s.LaserDelay = 0.0;
    };
    LoadSettingsFile(QStringLiteral("libs.ini"), read, defaults, SaveLibsIni, DamagedSettings::Replace);
}

void SaveLibsIni()
{
    Global::TLibsSettings &s = global.LibsSettings;
    // The edit's count, when valid, replaces the stored one first, so the file holds what the
    // window shows.
    if (const std::optional<uint32_t> averages = averagesFromEdit())
        s.NrOfAverages = *averages;
    kit::SettingsWriter w(SettingsPath(QStringLiteral("libs.ini")));
    for (const double delay : s.FixedIntDelay)
        w.writeReal(delay);
    w.writeFlag(s.AutoSaveSpectra);
    w.writeFlag(s.DisableGraph);
    w.writeInt(s.NrOfMeasurements);
    w.writeFlag(s.VariableIntDelay);
    for (int i = 0; i < MaxChannels; ++i) {
        w.writeReal(s.IntDelayFirst[i]);
        w.writeReal(s.IntDelayLast[i]);
    }
    w.writeInt(s.TimeBetweenScans);
    w.writeReal(s.PulseWidth);
    w.writeInt(s.HardwareSetup);
    w.writeInt(s.NrOfAverages);
    // The two later fields are always written, so a file saved here is read whole on the next
    // load.
    w.writeFlag(s.SingleScanOnHWTrigger);
    w.writeReal(s.LaserDelay);
    w.commit();
}

void ReadLampLines(const QString &fileName, int16_t &count, LampLineList &lines)
{
    const QString found = kit::FindFile(fileName);
    // Without a file found, both count and lines keep their previous contents.
    if (found.isEmpty())
        return;
    const QStringList text = kit::ReadTextLines(found);
    count = 0;
    // At most MaxLampLines entries are taken; every line, empty or not, takes the next index, with
    // fields starting at 0 before parsing.
    for (const QString &line : text) {
        if (count >= MaxLampLines)
            break;
        float values[3] = {0, 0, 0};
        // An empty line takes an index too; its entry must not keep an older list's line.
        if (!line.isEmpty()) {
            bool error = false;
            kit::ParseFloatList(3, line, values, error);
        }
        lines.Wavelength[count] = values[0];
        lines.Intensity[count] = values[1];
        lines.Marker[count] = static_cast<uint8_t>(kit::RoundClamped(values[2], 0, 255));
        ++count;
    }
}

// Returns for each position the old position whose values it takes, or -1 for defaults, and
// replaces owners with the new ownership. First every present instrument takes the values it
// owned. A new instrument then keeps the values of its own position when that position had no
// owner and nobody took them. With owners {A, B, ...empty} and now {B, empty, C, ...empty}, the
// moves are {1, 0, 2, 3, 4, 5, 6, 7}, and owners becomes {B, A, C, ...empty}.
SlotMoves FollowSlots(PerChannel<QString> &owners, const PerChannel<QString> &now)
{
    SlotMoves moves;
    moves.fill(-1);
    PerChannel<QString> after;
    std::array<bool, MaxChannels> used{};
    const auto take = [&](int position, int from, const QString &owner) {
        moves[position] = from;
        used[from] = true;
        after[position] = owner;
    };
    for (int ch = 0; ch < MaxChannels; ++ch) {
        if (now[ch].isEmpty())
            continue;
        after[ch] = now[ch];
        const auto it = std::find(owners.begin(), owners.end(), now[ch]);
        if (it != owners.end())
            take(ch, static_cast<int>(it - owners.begin()), now[ch]);
    }
    for (int ch = 0; ch < MaxChannels; ++ch)
        if (!now[ch].isEmpty() && moves[ch] < 0 && owners[ch].isEmpty() && !used[ch])
            take(ch, ch, now[ch]);
    // The values left go to the positions of no instrument now: those of an instrument that went
    // first, those of nobody staying where they are when they can; what finds no position is
    // dropped, nobody's first.
    std::vector<int> parked, nobodys;
    for (int from = 0; from < MaxChannels; ++from)
        if (!used[from])
            (owners[from].isEmpty() ? nobodys : parked).push_back(from);
    // The positions with no instrument now bound how many leftover value sets can be placed. Any
    // excess is dropped from the end of the unowned list first, then from the parked list.
    const auto freePositions = static_cast<std::size_t>(std::count(now.begin(), now.end(), QString()));
    while (parked.size() + nobodys.size() > freePositions)
        (nobodys.empty() ? parked : nobodys).pop_back();
    std::vector<int> rest = parked;
    for (const int from : nobodys) {
        // Unowned values stay where they are when their own position has no instrument now;
        // otherwise they join the parked ones to be placed.
        if (now[from].isEmpty())
            take(from, from, {});
        else
            rest.push_back(from);
    }
    int position = 0;
    for (const int from : rest) {
        // Skips to the next position with no instrument and no values yet. The trimming above
        // leaves enough such positions for every entry in rest.
        while (!now[position].isEmpty() || moves[position] >= 0)
            ++position;
        take(position, from, owners[from]);
    }
    // Parked values keep their old owner's name at their new position, so that instrument can
    // reclaim them if it comes back.
    owners = after;
    return moves;
}

namespace {

template <typename T>
void moveSlots(PerChannel<T> &values, const SlotMoves &moves, const T &defaults)
{
    // Reads from a copy, because the moves can swap or repeat positions.
    const PerChannel<T> before = values;
    for (int k = 0; k < MaxChannels; ++k)
        values[k] = moves[k] >= 0 ? before[moves[k]] : defaults;
}

// A file of one block of lines per channel position, its blocks moved; a file that is not whole
// is left for its load to tell.
void moveFileBlocks(const QString &name, int linesPerChannel, const SlotMoves &moves, const QStringList &defaults)
{
    const QString path = kit::FindFile(SettingsPath(name));
    if (path.isEmpty())
        return;
    QStringList lines;
    try {
        lines = kit::ReadEndedTextLines(path);
    } catch (const platform::EInOutError &) {
        return;
    }
    // Only a file with exactly linesPerChannel × 8 lines is rewritten (48 for oxygen.ini); any
    // other file is left for its load to report.
    if (lines.size() != linesPerChannel * MaxChannels)
        return;
    kit::SettingsWriter w(path);
    for (int k = 0; k < MaxChannels; ++k)
        for (const QString &line : moves[k] >= 0 ? lines.mid(moves[k] * linesPerChannel, linesPerChannel) : defaults)
            w.writeText(line);
    try {
        // A failed write is shown as a message and does not propagate.
        w.commit();
    } catch (const platform::EInOutError &e) {
        platform::ShowMessage(e.message());
    }
}

QStringList oxygenDefaultLines()
{
    // A writer with an empty path is used only to format the default block in the same text form
    // the save uses; it is never committed.
    kit::SettingsWriter w{QString()};
    for (double value : {kOxygenDefaults.low, kOxygenDefaults.high, kOxygenDefaults.k, kOxygenDefaults.io,
                         kOxygenDefaults.peak})
        w.writeReal(value);
    w.writeText(QLatin1String(kOxygenDefaults.unit));
    return w.lines();
}

} // namespace

void FollowSettingsInstruments()
{
    Global &g = global;
    const PerChannel<QString> now = ChannelSerials();
    // The first call only records the current serials; there is nothing to move yet.
    if (!g.SettingsSlotOwners) {
        g.SettingsSlotOwners = now;
        return;
    }
    const SlotMoves moves = FollowSlots(*g.SettingsSlotOwners, now);
    bool moved = false;
    // Anything is moved only when some position takes values from elsewhere or falls back to
    // defaults.
    for (int k = 0; k < MaxChannels; ++k)
        moved = moved || moves[k] != k;
    if (!moved)
        return;
    // The in-memory tables and the files are moved with the same map, so they stay in step with
    // each other.
    moveSlots(g.OxLowStandard, moves, kOxygenDefaults.low);
    moveSlots(g.OxHighStandard, moves, kOxygenDefaults.high);
    moveSlots(g.OxK, moves, kOxygenDefaults.k);
    moveSlots(g.OxIo, moves, kOxygenDefaults.io);
    moveSlots(g.OxPeakWavelength, moves, kOxygenDefaults.peak);
    moveSlots(g.OxUnit, moves, QString::fromLatin1(kOxygenDefaults.unit));
    moveSlots(g.ChemModelFiles, moves, {});
    moveSlots(g.ChemPeak, moves, {});
    moveSlots(g.ChemWidth, moves, {});
    moveSlots(g.ChemUnits, moves, {});
    moveSlots(g.ChemCoefs, moves, {});
    moveFileBlocks(QStringLiteral("oxygen.ini"), 6, moves, oxygenDefaultLines());
    moveFileBlocks(QStringLiteral("chem.ini"), 1, moves, {QString()});
}

} // namespace core
