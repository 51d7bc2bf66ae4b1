#include "history/historydefinitions.h"

#include "core/settings/outputfolder.h"
#include "platform/dialogs.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace history {

using core::global;
using HCFrecord = core::Global::HCFrecord;

namespace {

const QString kHcfIni = QStringLiteral("hcf.ini");

// Everything a definition file holds.
struct Definitions {
    std::array<HCFrecord, core::Global::HistoryFunctionCount> Functions{};
    uint8_t Save = 0;
    int32_t SaveEvery = 0;
    QString OutputFile;
    bool NoDisplay = false;
    bool CreateBackup = false;
};

// The shared state's history fields, in the order of core::OutputFields.
template <typename State>
auto historyFields(State &g)
{
    return std::tie(g.HcfFunctions, g.HistorySave, g.HistorySaveEvery, g.HistoryOutputFile, g.HistoryNoDisplay,
                    g.HistoryCreateBackup);
}

enum class DefinitionFile { SettingsIni, UserHcf };

// A line that must hold an integer its field holds: digits after an optional sign; "1.5" or
// "1e3" there, or a number beyond the field, damage the file.
template <typename Field = int64_t>
Field readWhole(kit::SettingsReader &r, const QString &path)
{
    const QString line = r.readText();
    bool ok = false;
    const qlonglong value = line.trimmed().toLongLong(&ok, 10);
    if (!ok || !std::in_range<Field>(value))
        kit::ThrowInvalidNumericInput(path, r.lineNumber(), line);
    return static_cast<Field>(value);
}

// A line that must hold a finite real.
double readFinite(kit::SettingsReader &r, const QString &path)
{
    const QString line = r.readText();
    double value = 0;
    if (!kit::TryReadNumber(line, value) || !std::isfinite(value))
        kit::ThrowInvalidNumericInput(path, r.lineNumber(), line);
    return value;
}

// A code that no dialog writes above `highest` refuses the file.
uint8_t readCode(kit::SettingsReader &r, const QString &path, const char *what, int highest)
{
    const int64_t value = readWhole(r, path);
    if (value < 0 || value > highest)
        throw platform::EInOutError(QStringLiteral("Invalid %1 in \"%2\", line %3: %4 is not between 0 and %5")
                                        .arg(QLatin1String(what), path, QString::number(r.lineNumber()),
                                             QString::number(value), QString::number(highest)),
                                    platform::IoInvalidNumericInput);
    return static_cast<uint8_t>(value);
}

Definitions readDefinitions(const QString &path)
{
    const kit::SettingsReader file(path);
    kit::SettingsReader r = file;
    // A negative first line marks the layout with the peak fields; without it the file starts
    // with F1's type.
    const bool marked = static_cast<int8_t>(readWhole(r, path) & 0xFF) < 0;
    if (!marked)
        r = file;

    Definitions d;
    for (HCFrecord &f : d.Functions) {
        f.FunctionType = readCode(r, path, "function type", 8);
        f.MeasureMode = readCode(r, path, "measure mode", 3);
        f.Channel = readWhole<uint8_t>(r, path);
        f.FromWavelength = readFinite(r, path);
        f.ToWavelength = readFinite(r, path);
        f.MultiplyFactor = readFinite(r, path);
        f.Expression = r.readText();
        f.XAxisFixed = readWhole<uint8_t>(r, path);
        f.YAxisFixed = readWhole<uint8_t>(r, path);
        f.DisplayTime = readWhole<int32_t>(r, path);
        f.DisplayTimeUnit = readCode(r, path, "display time unit", 2);
        f.YMin = readFinite(r, path);
        f.YMax = readFinite(r, path);
        if (marked) {
            f.PeakOutput = readWhole<uint8_t>(r, path);
            f.NrOfPeaks = readWhole<int16_t>(r, path);
        }
    }
    d.Save = readWhole<uint8_t>(r, path);
    d.SaveEvery = readWhole<int32_t>(r, path);
    d.OutputFile = r.readText();
    d.NoDisplay = readWhole(r, path) != 0;
    d.CreateBackup = readWhole(r, path) != 0;
    return d;
}

void writeDefinitions(const QString &path, const Definitions &d)
{
    kit::SettingsWriter w(path);
    w.writeInt(-1);
    for (const HCFrecord &f : d.Functions) {
        w.writeInt(f.FunctionType);
        w.writeInt(f.MeasureMode);
        w.writeInt(f.Channel);
        w.writeReal(f.FromWavelength);
        w.writeReal(f.ToWavelength);
        w.writeReal(f.MultiplyFactor);
        w.writeText(f.Expression);
        w.writeInt(f.XAxisFixed);
        w.writeInt(f.YAxisFixed);
        w.writeInt(f.DisplayTime);
        w.writeInt(f.DisplayTimeUnit);
        w.writeReal(f.YMin);
        w.writeReal(f.YMax);
        w.writeInt(f.PeakOutput);
        w.writeInt(f.NrOfPeaks);
    }
    w.writeInt(d.Save);
    w.writeInt(d.SaveEvery);
    w.writeText(d.OutputFile);
    w.writeFlag(d.NoDisplay);
    w.writeFlag(d.CreateBackup);
    w.commit();
}

Definitions currentDefinitions()
{
    const core::Global &g = global;
    Definitions d;
    core::OutputFields(d) = historyFields(g);
    return d;
}

// Every function over channel 0's usable pixels (within its row); saved every scan to
// "History.dat" in the data folder, with a backup, and with the no-display box as written "0".
Definitions defaultDefinitions()
{
    const core::Global &g = global;
    double from = 0;
    double to = 0;
    const int pixels = core::RowPixels(0, g.WavelengthData);
    if (pixels > 0) {
        const int last = std::min<int>(g.DeviceConfigs[0].NrPixels, pixels) - 1;
        const auto pixel = [last](int p) { return std::clamp(p, 0, std::max(last, 0)); };
        from = g.WavelengthData[0][pixel(g.SkipPixelsLeft[0])];
        to = g.WavelengthData[0][pixel(last - g.SkipPixelsRight[0])];
    }
    Definitions d;
    for (HCFrecord &f : d.Functions) {
        f.FromWavelength = from;
        f.ToWavelength = to;
        f.MultiplyFactor = 1;
        f.DisplayTime = 1;
        f.DisplayTimeUnit = 1;
        f.YMin = 0;
        f.YMax = 4100;
    }
    d.OutputFile = g.DataDir + QStringLiteral("History.dat");
    d.CreateBackup = true;
    return d;
}

void takeDefinitions(const Definitions &d, bool keepNoDisplay)
{
    core::Global &g = global;
    const bool noDisplay = g.HistoryNoDisplay;
    historyFields(g) = core::OutputFields(d);
    if (keepNoDisplay)
        g.HistoryNoDisplay = noDisplay;
}

// An output file whose folder no longer exists moves to the data folder, told once (FolderGone);
// "hcf.ini" is written again with it at once, so that neither a later opening nor the next start
// tells it again. True when it moved.
bool checkOutputFolder(Definitions &d, DefinitionFile kind)
{
    const QString &file = d.OutputFile;
    const qsizetype slash = std::max(file.lastIndexOf(u'/'), file.lastIndexOf(u'\\'));
    const QString folder = file.left(slash + 1);
    const QString name = file.mid(slash + 1);
    const QString &dataDir = global.DataDir;
    const QString text =
        kind == DefinitionFile::SettingsIni
            ? QStringLiteral("Directory to which output files were saved before\r(= ") + folder +
                  QStringLiteral(") does no longer exist.\rDefault Pathname has been changed to: ") + dataDir
            : QStringLiteral("Directory to which output files were saved before (= ") + folder +
                  QStringLiteral(")") + QStringLiteral(" does no longer exist. ") +
                  QStringLiteral("Default Pathname has been changed to: ") + dataDir;
    if (!core::FolderGone(folder, QStringLiteral("the history output file \"") + name + u'"', text))
        return false;
    d.OutputFile = dataDir + name;
    if (kind == DefinitionFile::SettingsIni)
        core::KeepMovedFolder([&d] { writeDefinitions(core::SettingsPath(kHcfIni), d); });
    return true;
}

void takeDefinitionsOf(Definitions d, DefinitionFile kind)
{
    checkOutputFolder(d, kind);
    if (kind == DefinitionFile::SettingsIni && !core::MainUi().checked(ui::OxygenEnabled1) &&
        !core::MainUi().checked(ui::ChemEnabled1)) {
        for (HCFrecord &f : d.Functions)
            if (f.FunctionType == 5)
                f.FunctionType = 0;
    }
    takeDefinitions(d, false);
}

} // namespace

void LoadHistorySettings()
{
    core::LoadSettingsFile(
        kHcfIni,
        [](const QString &path) {
            return [d = readDefinitions(path)] { takeDefinitionsOf(d, DefinitionFile::SettingsIni); };
        },
        [] { takeDefinitions(defaultDefinitions(), true); },
        [] { writeDefinitions(core::SettingsPath(kHcfIni), defaultDefinitions()); },
        core::DamagedSettings::Replace);
}

void CheckHistoryOutputFolder()
{
    try {
        core::LoadSettingsFile(
            kHcfIni,
            [](const QString &path) {
                return [d = readDefinitions(path)]() mutable { checkOutputFolder(d, DefinitionFile::SettingsIni); };
            },
            [] {}, [] {}, core::DamagedSettings::Report);
    } catch (const platform::EInOutError &) {
        // A file that does not read is told by the load of its form or run.
    } catch (const platform::EConvertError &) {
    }
}

void SaveHistorySettings()
{
    writeDefinitions(core::SettingsPath(kHcfIni), currentDefinitions());
}

void SaveHcfFile(const QString &fileName)
{
    writeDefinitions(fileName, currentDefinitions());
}

void LoadHcfFile(const QString &fileName)
{
    takeDefinitionsOf(readDefinitions(fileName), DefinitionFile::UserHcf);
}

} // namespace history
