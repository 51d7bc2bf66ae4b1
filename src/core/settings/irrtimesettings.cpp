/*
 * Moves the irradiance time settings between "irrtime62.ini", the user's ".ICF" files and the
 * shared state. ReadIrrTimeSettings and WriteIrrTimeSettings share one layout: sixteen values for
 * each of the eight functions, then the output settings from outputfolder.h.
 * CurrentIrrTimeSettings and TakeIrrTimeSettings copy the whole record to and from global through
 * two std::tie tuples. Each load builds the full record in LoadSettingsFile's read step, and only
 * the closure it returns touches global, so a file that throws midway changes nothing.
 */
#include "core/settings/irrtimesettings.h"

#include "core/settings/outputfolder.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/kit/filelookup.h"
#include "state/kit/settingsfields.h"
#include "state/settingsfiles.h"

namespace core {

namespace {

// The shared state's irradiance time series fields, in the order of core::OutputFields.
template <typename State>
auto irrTimeFields(State &g)
{
    // Must list the fields in the same order as OutputFields, because tuple assignment pairs them
    // by position; a swap between two bools would compile and silently exchange the flags.
    return std::tie(g.IrrTimeFunctions, g.IrrTimeSave, g.IrrTimeSaveEvery, g.IrrTimeOutputFile, g.IrrTimeNoDisplay,
                    g.IrrTimeCreateBackup);
}

const QString kIrrTimeIni = QStringLiteral("irrtime62.ini");

// Wavelength of channel 0 at a pixel; 0 where the table holds none.
double irrTimeChannel0Wavelength(int pixel)
{
    // Guards both an empty table and a pixel outside channel 0's row, so a configured pixel past
    // the table gives 0 instead of reading out of range.
    const Global &g = global;
    if (g.WavelengthData.empty() || pixel < 0 || static_cast<std::size_t>(pixel) >= g.WavelengthData[0].size())
        return 0;
    return g.WavelengthData[0][static_cast<std::size_t>(pixel)];
}

uint8_t firstActiveIrrTimeChannel()
{
    for (int ch = 0; ch < ChannelCount(); ++ch)
        if (ChannelIsActive(ch))
            return static_cast<uint8_t>(ch);
    // With no channel active the functions are put on channel number NrOfChannels.
    return static_cast<uint8_t>(global.NrOfChannels);
}

// An output file of a folder that is gone moves to the data folder; "irrtime62.ini" is written
// again with it at once (an ".ICF" file is the user's).
bool moveGoneOutputFolder(IrrTimeSettings &s, bool settingsIni)
{
    // False while the folder still exists, so there is nothing to rewrite.
    if (!CheckOutputFolder(s.OutputFile, QStringLiteral("the irradiance time series output file")))
        return false;
    // The rewrite uses the moved path in s, not global. KeepMovedFolder shows a failed write
    // instead of letting it abort the load.
    if (settingsIni)
        KeepMovedFolder([&s] { WriteIrrTimeSettings(SettingsPath(kIrrTimeIni), s); });
    return true;
}

// s is taken by value because the folder check may change its OutputFile, and that moved path is
// what goes into global.
void takeIrrTimeFile(IrrTimeSettings s, bool settingsIni)
{
    moveGoneOutputFolder(s, settingsIni);
    TakeIrrTimeSettings(s);
}

} // namespace

// Every function's ranges come from the first measurement configuration and channel 0's
// wavelengths, whatever channel is passed.
IrrTimeSettings DefaultIrrTimeSettings(uint8_t channel)
{
    const MeasConfig &config = global.MeasConfigs[0];
    const double from = irrTimeChannel0Wavelength(config.StartPixel);
    const double to = irrTimeChannel0Wavelength(config.StopPixel);
    IrrTimeSettings s;
    for (IrrTimeFunction &f : s.Functions) {
        f = IrrTimeFunction{};
        f.Channel = channel;
        f.RadioFrom = f.PeakFrom = from;
        f.RadioTo = f.PeakTo = to;
    }
    s.OutputFile = global.DataDir + QStringLiteral("IrrTime.dat");
    return s;
}

IrrTimeSettings ReadIrrTimeSettings(const QString &path)
{
    kit::SettingsReader r(path);
    IrrTimeSettings s;
    // A number its field cannot hold, or a real that is not finite, refuses the file.
    for (IrrTimeFunction &f : s.Functions) {
        // 8 functions of 16 lines each make 128 lines, and the 5 output lines bring the total to
        // 133.
        f.Channel = kit::ReadFittingInt<uint8_t>(r, path);
        f.Code = kit::ReadFittingInt<int16_t>(r, path);
        f.Peak = kit::ReadFittingInt<int16_t>(r, path);
        f.Observer = kit::ReadFittingInt<uint8_t>(r, path);
        f.Geometry = kit::ReadFittingInt<uint8_t>(r, path);
        f.RadioFrom = kit::ReadFiniteReal(r, path);
        f.RadioTo = kit::ReadFiniteReal(r, path);
        f.PeakFrom = kit::ReadFiniteReal(r, path);
        f.PeakTo = kit::ReadFiniteReal(r, path);
        f.Distance = kit::ReadFiniteReal(r, path);
        f.SolidAngle = kit::ReadFiniteReal(r, path);
        // DisplaySpan is taken as readInt gives it, without the fitting check of the other integer
        // fields.
        f.DisplaySpan = r.readInt();
        f.DisplayUnit = kit::ReadFittingInt<uint8_t>(r, path);
        f.YAxisMode = kit::ReadFittingInt<uint8_t>(r, path);
        f.YMin = kit::ReadFiniteReal(r, path);
        f.YMax = kit::ReadFiniteReal(r, path);
    }
    core::ReadOutputSettings(r, s);
    return s;
}

void WriteIrrTimeSettings(const QString &path, const IrrTimeSettings &s)
{
    kit::SettingsWriter w(path);
    for (const IrrTimeFunction &f : s.Functions) {
        w.writeInt(f.Channel);
        w.writeInt(f.Code);
        w.writeInt(f.Peak);
        w.writeInt(f.Observer);
        w.writeInt(f.Geometry);
        // The six reals are written in the order they are read.
        for (double x : {f.RadioFrom, f.RadioTo, f.PeakFrom, f.PeakTo, f.Distance, f.SolidAngle})
            w.writeReal(x);
        w.writeInt(f.DisplaySpan);
        w.writeInt(f.DisplayUnit);
        w.writeInt(f.YAxisMode);
        w.writeReal(f.YMin);
        w.writeReal(f.YMax);
    }
    core::WriteOutputSettings(w, s);
    w.commit();
}

IrrTimeSettings CurrentIrrTimeSettings()
{
    const Global &g = global;
    IrrTimeSettings s;
    // Assigning one tuple of references to the other copies each field of global into s.
    core::OutputFields(s) = irrTimeFields(g);
    return s;
}

void TakeIrrTimeSettings(const IrrTimeSettings &s)
{
    Global &g = global;
    irrTimeFields(g) = core::OutputFields(s);
}

void LoadIrrTimeSettings()
{
    // The arguments are the read step, the defaults and the writer used to create the file. The
    // defaults are applied first, so the writer saves them through CurrentIrrTimeSettings.
    LoadSettingsFile(
        kIrrTimeIni, [](const QString &path) { return [s = ReadIrrTimeSettings(path)] { takeIrrTimeFile(s, true); }; },
        [] { TakeIrrTimeSettings(DefaultIrrTimeSettings(firstActiveIrrTimeChannel())); },
        [] { WriteIrrTimeSettings(SettingsPath(kIrrTimeIni), CurrentIrrTimeSettings()); },
        DamagedSettings::Replace);
}

void CheckIrrTimeOutputFolder()
{
    try {
        LoadSettingsFile(
            kIrrTimeIni,
            [](const QString &path) {
                // The closure is mutable because the check may change s. Only the file is
                // rewritten; global keeps its path. The empty defaults and writer mean a missing
                // file gets nothing written here.
                return [s = ReadIrrTimeSettings(path)]() mutable { moveGoneOutputFolder(s, true); };
            },
            [] {}, [] {}, DamagedSettings::Report);
    } catch (const platform::EInOutError &) {
        // A file that does not read is told by the load of its page or run.
    } catch (const platform::EConvertError &) {
    }
}

void SaveIrrTimeSettings()
{
    // FindFile returns an empty path when no file is found. In that case nothing is written, and
    // this call never creates the file.
    const QString found = kit::FindFile(SettingsPath(kIrrTimeIni));
    if (!found.isEmpty())
        WriteIrrTimeSettings(found, CurrentIrrTimeSettings());
}

void LoadIrrTimeDefinitionFile(const QString &path)
{
    // Passing false means a user's ".ICF" file is never rewritten with the moved folder; only the
    // settings in memory take the new path.
    takeIrrTimeFile(ReadIrrTimeSettings(path), false);
}

void SaveIrrTimeDefinitionFile(const QString &path)
{
    WriteIrrTimeSettings(path, CurrentIrrTimeSettings());
}

} // namespace core
