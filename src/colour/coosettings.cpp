/*
 * Reads, writes and fills in defaults for the L*a*b* chart settings file and the colour time
 * settings file, and copies the colour time settings to and from the program's shared state. Each
 * reader consumes lines from a kit::SettingsReader in exactly the order its matching writer emits
 * them, so a field added, removed or moved must change both together. Indices are bounded against
 * their table's highest entry as they are read. The observer lines come last and may be missing.
 * The current/take pair moves all six colour time fields at once through tuples of references.
 */
#include "colour/coosettings.h"

#include "core/settings/outputfolder.h"
#include "state/cie/objectcolour.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfields.h"
#include "state/kit/settingsfile.h"

namespace colour {

using core::global;

namespace {

// The shared state's colour time series fields, in the order of core::OutputFields.
template <typename State>
auto cooTimeFields(State &g)
{
    // std::tie yields references, so assigning to the tuple writes through into the state; tuple
    // assignment pairs members by position, not by name.
    return std::tie(g.CooTimeFunctions, g.CooTimeSave, g.CooTimeSaveEvery, g.CooTimeOutputFile, g.CooTimeNoDisplay,
                    g.CooTimeCreateBackup);
}

// Highest accepted indices, used as readCode's upper bound; each follows its table's size, so the
// check moves with the table.
constexpr int kHighestChannel = core::MaxChannels - 1;
constexpr int kHighestIlluminant = cie::IlluminantCount - 1;
constexpr int kHighestObserver = static_cast<int>(core::ObserverNames.size()) - 1;
constexpr int kHighestParameter = static_cast<int>(core::ColorParameterNames.size()) - 1;

// The optional observer lines at the end of a file: 0 where the file ends.
int readObserver(kit::SettingsReader &r)
{
    return r.atEnd() ? 0 : r.readCode("observer", kHighestObserver);
}

} // namespace

ColorChartSettings DefaultColorChartSettings()
{
    ColorChartSettings s;
    // The reference is kept as edit text, not as numbers, so the defaults go through FixedText
    // with two decimals.
    s.LRef = kit::FixedText(100, 2);
    s.aRef = kit::FixedText(0, 2);
    s.bRef = kit::FixedText(100, 2);
    // DataDir is joined without a separator, so it must already end with one.
    s.ResultsFile = global.DataDir + QStringLiteral("labhcxyz.txt");
    return s;
}

ColorChartSettings ReadColorChartSettings(const QString &path)
{
    kit::SettingsReader r(path);
    ColorChartSettings s;
    // Each read consumes one line; this order is the file format and must stay the same as in
    // WriteColorChartSettings.
    s.Channel = r.readCode("channel", kHighestChannel);
    s.Illuminant = r.readCode("illuminant", kHighestIlluminant);
    s.DisplayChart = r.readFlag();
    s.DisplayREF = r.readFlag();
    s.DisplayMeas = r.readFlag();
    // One flag line per parameter box, ColorParameterBoxCount lines in enum order, BoxL first.
    for (bool &shown : s.Parameters)
        shown = r.readFlag();
    s.AddRef = r.readFlag();
    s.ProductID = r.readText();
    // The references are taken as plain text and not checked as numbers, unlike the time file's
    // reals.
    s.LRef = r.readText();
    s.aRef = r.readText();
    s.bRef = r.readText();
    s.ResultsFile = r.readText();
    s.Observer = readObserver(r);
    return s;
}

void WriteColorChartSettings(const QString &path, const ColorChartSettings &s)
{
    kit::SettingsWriter w(path);
    w.writeInt(s.Channel);
    w.writeInt(s.Illuminant);
    w.writeFlag(s.DisplayChart);
    w.writeFlag(s.DisplayREF);
    w.writeFlag(s.DisplayMeas);
    for (bool shown : s.Parameters)
        w.writeFlag(shown);
    w.writeFlag(s.AddRef);
    w.writeText(s.ProductID);
    w.writeText(s.LRef);
    w.writeText(s.aRef);
    w.writeText(s.bRef);
    w.writeText(s.ResultsFile);
    // The observer is always written, so files written here carry it even though the reader
    // accepts its absence.
    w.writeInt(s.Observer);
    w.commit();
}

ColorTimeSettings DefaultColorTimeSettings()
{
    ColorTimeSettings s;
    s.OutputFile = global.DataDir + QStringLiteral("CooTime.dat");
    // Only the backup is switched on; Save stays false, SaveEvery 0 and every function
    // value-initialised.
    s.CreateBackup = true;
    return s;
}

ColorTimeSettings ReadColorTimeSettings(const QString &path)
{
    kit::SettingsReader r(path);
    ColorTimeSettings s;
    // Each of the eight functions takes thirteen lines in this order, before the shared output
    // block.
    for (COOTIMErecord &f : s.Functions) {
        f.Channel = static_cast<uint8_t>(r.readCode("channel", kHighestChannel));
        f.Illuminant = static_cast<uint8_t>(r.readCode("illuminant", kHighestIlluminant));
        f.Parameter = static_cast<uint8_t>(r.readCode("parameter", kHighestParameter));
        // The axis modes accept only 0..1 and the time unit 0..2; DisplayTime is read with no
        // range.
        f.XAxisMode = static_cast<uint8_t>(r.readCode("x axis mode", 1));
        f.YAxisMode = static_cast<uint8_t>(r.readCode("y axis mode", 1));
        f.DisplayTime = r.readInt();
        f.TimeUnit = static_cast<uint8_t>(r.readCode("time unit", 2));
        f.YMin = kit::ReadFiniteReal(r, path);
        f.YMax = kit::ReadFiniteReal(r, path);
        f.ProductID = r.readText();
        f.LRef = kit::ReadFiniteReal(r, path);
        f.aRef = kit::ReadFiniteReal(r, path);
        f.bRef = kit::ReadFiniteReal(r, path);
    }
    // The output block sits between the functions and the observer lines, and must be read at
    // exactly this point.
    core::ReadOutputSettings(r, s);
    // readObserver gives 0 once the file has ended, so a file that stops before these lines, or
    // partway through them, still loads.
    for (COOTIMErecord &f : s.Functions)
        f.Observer = static_cast<uint8_t>(readObserver(r));
    return s;
}

void WriteColorTimeSettings(const QString &path, const ColorTimeSettings &s)
{
    kit::SettingsWriter w(path);
    for (const COOTIMErecord &f : s.Functions) {
        w.writeInt(f.Channel);
        w.writeInt(f.Illuminant);
        w.writeInt(f.Parameter);
        w.writeInt(f.XAxisMode);
        w.writeInt(f.YAxisMode);
        w.writeInt(f.DisplayTime);
        w.writeInt(f.TimeUnit);
        w.writeReal(f.YMin);
        w.writeReal(f.YMax);
        w.writeText(f.ProductID);
        w.writeReal(f.LRef);
        w.writeReal(f.aRef);
        w.writeReal(f.bRef);
    }
    // Same order as the reader: functions, output block, then the eight observers.
    core::WriteOutputSettings(w, s);
    for (const COOTIMErecord &f : s.Functions)
        w.writeInt(f.Observer);
    w.commit();
}

ColorTimeSettings CurrentColorTimeSettings()
{
    // Through a const reference cooTimeFields returns references to const, so this direction
    // cannot change the state.
    const core::Global &g = global;
    ColorTimeSettings s;
    // Each state field is copied into the field of s at the same tuple position.
    core::OutputFields(s) = cooTimeFields(g);
    return s;
}

void TakeColorTimeSettings(const ColorTimeSettings &s)
{
    core::Global &g = global;
    // The reverse copy: all six fields of s overwrite the state's fields in one assignment.
    cooTimeFields(g) = core::OutputFields(s);
}

} // namespace colour
