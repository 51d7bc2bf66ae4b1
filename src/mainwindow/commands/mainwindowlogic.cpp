#include "mainwindow/commands/mainwindowlogic.h"

#include "core/settings/typedfields.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/kit/filelookup.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

namespace mainwindow {

namespace {

QString densityFile()
{
    return kit::JoinPath(core::global.ProgramDir, QStringLiteral("k.ini"));
}

void writeDensityFactor()
{
    kit::SettingsWriter w(densityFile());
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
    if (!core::MainUi().toggleChecked(ui::MeasureDensity1))
        return;
    const QString existing = kit::FindFile(densityFile());
    if (!existing.isEmpty()) {
        kit::SettingsReader r(existing);
        g.DensityFactor = r.readReal();
    } else {
        g.DensityFactor = 1.0;
        writeDensityFactor();
    }
    QString text = kit::FloatToStrF(g.DensityFactor, kit::FloatFormat::Fixed, 15, 3);
    if (!platform::InputQuery(QStringLiteral("Enter Slope adjustment factor"), QStringLiteral("D = k*Log10(1/R), enter k:"),
                              text))
        return;
    const std::optional<double> k = core::TakeTypedText(text, kit::FieldRule::Double());
    if (!k)
        return;
    g.DensityFactor = *k;
    writeDensityFactor();
}

} // namespace mainwindow
