/*
 * Reads and writes "irrad50.ini", the lamp file followed by one fibre diameter per channel.
 * ReadIrrad50Ini only parses into a struct. LoadIrrad50Ini hands that reader, a defaults step and
 * the saver to core::LoadSettingsFile, so the globals are set only inside the step that runs.
 * SaveIrrad50Ini writes the fields in the order the reader expects them.
 */
#include "irradiance/irrad50.h"

#include "state/kit/filelookup.h"
#include "state/kit/settingsfile.h"
#include "state/settingsfiles.h"

namespace irradiance {

using core::global;

namespace {

const QString kIrrad50 = QStringLiteral("irrad50.ini");
constexpr int32_t kDefaultFiberDiameter = 3900;

} // namespace

Irrad50Settings ReadIrrad50Ini(const QString &path)
{
    kit::SettingsReader in(path);
    Irrad50Settings s;
    s.lampFile = in.readText();
    for (int32_t &diameter : s.fiberDiameters)
        diameter = in.readLeadingInt();
    return s;
}

void LoadIrrad50Ini()
{
    auto read = [](const QString &path) {
        // The file is parsed when read is called, and the returned closure applies it later, so a
        // parse error throws before any global has changed.
        return [s = ReadIrrad50Ini(path)] {
            // A lamp file that is gone leaves the current one.
            if (!s.lampFile.isEmpty() && kit::FileExists(s.lampFile))
                global.LampFile = s.lampFile;
            global.FiberDiameter = s.fiberDiameters;
        };
    };
    auto defaults = [] {
        global.LampFile = core::SettingsPath(QStringLiteral("example.lmp"));
        global.FiberDiameter.fill(kDefaultFiberDiameter);
    };
    core::LoadSettingsFile(kIrrad50, read, defaults, SaveIrrad50Ini, core::DamagedSettings::Replace);
}

void SaveIrrad50Ini()
{
    kit::SettingsWriter out(core::SettingsPath(kIrrad50));
    out.writeText(global.LampFile);
    for (const int32_t diameter : global.FiberDiameter)
        out.writeInt(diameter);
    out.commit();
}

} // namespace irradiance
