/*
 * Locates the help files and runs the density command, whose factor k lives in "k.ini" and is
 * written back by writeDensityFactor both when the file is created and after a new value is
 * accepted.
 */
#include "mainwindow/commands/mainwindowlogic.h"

#include "core/settings/typedfields.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfields.h"
#include "state/kit/settingsfile.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

namespace mainwindow {

namespace {

const QString kDensityFile = QStringLiteral("k.ini");

void writeDensityFactor()
{
    // The file holds only DensityFactor.
    kit::SettingsWriter w(core::SettingsPath(kDensityFile));
    w.writeReal(core::global.DensityFactor);
    w.commit();
}

// A help file of the settings folder, found whatever the case of its name; the name as given
// when there is none.
QString helpFile(const QString &name)
{
    const QString path = core::global.ProgramDir + name;
    const QString found = kit::FindFile(path);
    return found.isEmpty() ? path : found;
}

} // namespace

QString HelpFilePath()
{
    return helpFile(QStringLiteral("quintelle7USB2help.chm"));
}

QString VBScriptHelpFilePath()
{
    return helpFile(QStringLiteral("vbscrip5.chm"));
}

void MeasureDensity()
{
    core::Global &g = core::global;
    // Unchecking stops here, leaving the factor as it was.
    if (!core::MainUi().toggleChecked(ui::MeasureDensity1))
        return;
    core::LoadSettingsFile(
        kDensityFile,
        [&g](const QString &path) {
            kit::SettingsReader r(path);
            // The factor is read while the file is parsed, but assigned only when the returned
            // function runs.
            return [&g, factor = kit::ReadFiniteReal(r, path)] { g.DensityFactor = factor; };
        },
        [&g] { g.DensityFactor = 1.0; }, writeDensityFactor, core::DamagedSettings::Replace);
    // Offered with three decimals: a factor of 1 shows as "1.000".
    QString text = kit::FloatToStrF(g.DensityFactor, kit::FloatFormat::Fixed, 15, 3);
    if (!platform::InputQuery(QStringLiteral("Enter Slope adjustment factor"), QStringLiteral("D = k*Log10(1/R), enter k:"),
                              text))
        return;
    const std::optional<double> k = core::TakeTypedText(text, kit::FieldRule::Double());
    // Cancel, or text that is no number, leaves both the factor and the file unchanged.
    if (!k)
        return;
    g.DensityFactor = *k;
    const core::UserSave userSave;
    writeDensityFactor();
}

} // namespace mainwindow
