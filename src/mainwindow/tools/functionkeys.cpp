#include "mainwindow/tools/functionkeys.h"

#include "core/acquisition/modecommands.h"
#include "core/settings/typedfields.h"
#include "files/experimentnames.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/tools/TFunctionKeyMethodF.h"
#include "platform/chart/chart.h"
#include "platform/dialogs.h"
#include "platform/grid.h"
#include "state/global.h"
#include "state/kit/numtext.h"
#include "state/kit/settingsfile.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <memory>

namespace mainwindow {

using core::global;

namespace {

// A name of this many blanks or fewer is no name.
constexpr int kBlankName = 7;
constexpr int kVirtualKeyF1 = 112;

bool isBlankName(const QString &name)
{
    return name.size() <= kBlankName && name.count(u' ') == name.size();
}

// A wavelength of the bottom axis, told as the program's warning has always told it: no range.
kit::FieldRule axisRule()
{
    return kit::FieldRule::Double().named({});
}

QString axisText(double nm)
{
    return kit::FloatToStrF(nm, kit::FloatFormat::Fixed, 8, 1);
}

} // namespace

FunctionKeyTable &FunctionKeyMethods()
{
    static FunctionKeyTable table;
    return table;
}

void LoadFunctionKeys()
{
}

void ShowFunctionKeys(platform::Grid &grid)
{
    grid.setCell(0, 0, QString());
    const FunctionKeyTable &table = FunctionKeyMethods();
    for (int k = 0; k < FunctionKeyCount; ++k) {
        const FunctionKeyMethod &m = table[k];
        const int row = k + 1;
        grid.setCell(1, row, m.Name);
        grid.setCell(2, row, QString::number(m.IntegrationTime));
        grid.setCell(3, row, QString::number(m.Averages));
        grid.setCell(4, row, axisText(m.XMin));
        grid.setCell(5, row, axisText(m.XMax));
    }
    grid.setCell(0, 0, QString());
}

void TakeFunctionKeys(const platform::Grid &grid)
{
    FunctionKeyTable &table = FunctionKeyMethods();
    for (int k = 0; k < FunctionKeyCount; ++k) {
        const int row = k + 1;
        const QString name = grid.cell(1, row);
        if (isBlankName(name))
            continue;
        // The row is taken whole: a text that is no integer raises the run-time's conversion error,
        // which leaves the row, and the rows after it, as they were. A bad wavelength is told and
        // keeps its value.
        FunctionKeyMethod m = table[k];
        m.Name = name;
        m.IntegrationTime = kit::StrToInt(grid.cell(2, row));
        m.Averages = kit::StrToInt(grid.cell(3, row));
        for (const auto &[col, x] : {std::pair{4, &m.XMin}, std::pair{5, &m.XMax}})
            *x = core::TakeTypedText(grid.cell(col, row), axisRule()).value_or(*x);
        table[k] = m;
    }
}

void SaveFunctionKeys()
{
    kit::SettingsWriter w(core::SettingsPath(QStringLiteral("FK.ini")));
    for (const FunctionKeyMethod &m : FunctionKeyMethods()) {
        w.writeText(m.Name);
        w.writeInt(m.IntegrationTime);
        w.writeInt(m.Averages);
        w.writeReal(m.XMin);
        w.writeReal(m.XMax);
    }
    w.commit();
}

void ApplyFunctionKeyMethod(uint8_t index)
{
    if (index >= FunctionKeyCount)
        return;
    core::Global &g = global;
    core::WindowModel &model = core::MainUi();
    const FunctionKeyMethod m = FunctionKeyMethods()[index];

    files::WriteExperimentMarker(g.DataDir + m.Name + QStringLiteral(".kon"));
    g.ExperimentName = m.Name;
    core::ScopeMode1Click();
    files::NewExperimentFileNames();

    // Channel 0's dark and reference no longer fit a changed integration time or averages.
    if (kit::StrToInt(model.text(ui::EditIntTime)) != m.IntegrationTime ||
        kit::StrToInt(model.text(ui::editAverage)) != m.Averages) {
        g.ReferenceSaved[0] = false;
        g.DarkSaved[0] = false;
    }
    model.setText(ui::EditIntTime, QString::number(m.IntegrationTime));
    model.setText(ui::editAverage, QString::number(m.Averages));

    // The axis never holds a minimum above its maximum on the way.
    if (platform::Chart *chart = MainChart()) {
        platform::ChartAxis &axis = chart->bottomAxis();
        if (m.XMax >= axis.minimum()) {
            axis.setMaximum(m.XMax);
            axis.setMinimum(m.XMin);
        } else {
            axis.setMinimum(m.XMin);
            axis.setMaximum(m.XMax);
        }
    }
    g.MinWavelength = static_cast<float>(m.XMin);
    g.MaxWavelength = static_cast<float>(m.XMax);
    MainChartZoom();
}

void FunctionKeyDown(int key, bool shift)
{
    if (!shift || key < kVirtualKeyF1 || key >= kVirtualKeyF1 + FunctionKeyCount)
        return;
    LoadFunctionKeys();
    const auto index = static_cast<uint8_t>(key - kVirtualKeyF1);
    if (!FunctionKeyMethods()[index].Name.isEmpty())
        ApplyFunctionKeyMethod(index);
}

void DefineFunctionKeys1Click()
{
    TFunctionKeyMethodF *form = FunctionKeyMethodF;
    std::unique_ptr<TFunctionKeyMethodF> local;
    if (!form) {
        local = std::make_unique<TFunctionKeyMethodF>();
        form = local.get();
    }
    LoadFunctionKeys();
    ShowFunctionKeys(*form->AdvStringGrid1);
    if (platform::ShowModal(form, form->windowTitle()) == platform::mrCancel)
        return;
    TakeFunctionKeys(*form->AdvStringGrid1);
    SaveFunctionKeys();
}

} // namespace mainwindow
