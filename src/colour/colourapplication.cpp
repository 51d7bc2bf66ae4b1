/*
 * Ties the colour forms into the main window. RegisterColour records, by name, a factory for each
 * of nine colour forms, plus a start step. When that step runs, it hands the main window one
 * static ColourObjectEntry, but only if the main window, the settings form and the chart all
 * exist. It also installs the hook that runs a chart scan. Every ColourObjectEntry method forwards
 * to the shared cooform, so each one needs that form built; the scan hook instead checks both
 * forms on every call.
 */
#include "colour/colourapplication.h"

#include "colour/TColorExistsF.h"
#include "colour/TFileCtrls.h"
#include "colour/TLCHForm.h"
#include "colour/Tttform.h"
#include "colour/Tcooform.h"
#include "colour/Tcooreftableform.h"
#include "colour/Tfinddlg.h"
#include "colour/Tfindhlp.h"
#include "colour/TlabchartF.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "platform/dialogs.h"
#include "platform/tabcontrol.h"

#include <QGroupBox>
#include <QPushButton>

namespace colour {

core::HookRegistration InstallColourHooks()
{
    core::HookRegistration r;
    // Runs on each scan hook call and does nothing until both the chart and the settings form
    // exist, since the chart's settings are read from that form's controls.
    r.install(&core::Hooks::UpdateLabChart, [] {
        if (labchartF && cooform)
            labchartF->UpdateLabChart();
    });
    return r;
}

void ColourObjectEntry::EnableColorTimeControls()
{
    cooform->EnableColorTimeControls();
}

void ColourObjectEntry::HideSettingsControls()
{
    cooform->gbDorvikColor->hide();
    cooform->SaveCOOBtn->hide();
    cooform->LoadCOOBtn->hide();
}

void ColourObjectEntry::ShowSettingsPage(const QString &page)
{
    // Any page name other than the time page's selects the chart page.
    cooform->PageControl1->setTabIndex(page == QLatin1String(TimePageName) ? Tcooform::TimePage : Tcooform::ChartPage);
}

mainwindow::FormOutcome ColourObjectEntry::RunSettings()
{
    Tcooform &form = *cooform;
    mainwindow::FormOutcome outcome;
    outcome.result = platform::ShowModal(&form);
    // The page left open is reported in the same two names ShowSettingsPage accepts.
    outcome.page = QLatin1String(form.PageControl1->tabIndex() == Tcooform::TimePage ? TimePageName : ChartPageName);
    return outcome;
}

void ColourObjectEntry::SaveColorChartSettings()
{
    cooform->SaveColorChartSettings();
}

void ColourObjectEntry::StartChartbtnClick()
{
    cooform->StartChartbtnClick();
}

bool ColourObjectEntry::StoreColorTimeFunction()
{
    return cooform->StoreColorTimeFunction();
}

void ColourObjectEntry::SaveColorTimeSettings()
{
    cooform->SaveColorTimeSettings();
}

void ColourObjectEntry::LoadColorTimeSettings()
{
    cooform->LoadColorTimeSettings();
}

void ColourObjectEntry::ShowColorTimeFunction()
{
    cooform->ShowColorTimeFunction();
}

void ColourObjectEntry::DisableColorTimeControls()
{
    cooform->DisableColorTimeControls();
}

void ColourObjectEntry::CooparamboxClick()
{
    cooform->CooparamboxClick();
}

void ColourObjectEntry::ShowColorTimeInfo()
{
    cooform->ShowAsInformation();
}

bool ColourObjectEntry::ColorFormVisible()
{
    return cooform->isVisible();
}

void ColourObjectEntry::HideColorForm()
{
    cooform->hide();
}

namespace {

template <typename Form>
mainwindow::FormFactory colourForm()
{
    return [] { return std::make_unique<Form>(); };
}

core::HookRegistration startColour()
{
    // One entry for the program's life. Without all three forms the main window gets no entry, but
    // the hooks are installed either way.
    static ColourObjectEntry entry;
    if (mainwindow::Form1 && cooform && labchartF)
        mainwindow::Form1->entries().colour = &entry;
    return InstallColourHooks();
}

} // namespace

void RegisterColour()
{
    // A second call returns here, so no form or start step is registered twice.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    mainwindow::RegisterForm(QStringLiteral("Tcooform"), colourForm<Tcooform>());
    mainwindow::RegisterForm(QStringLiteral("TlabchartF"), colourForm<TlabchartF>());
    mainwindow::RegisterForm(QStringLiteral("Tcooreftableform"), colourForm<Tcooreftableform>());
    mainwindow::RegisterForm(QStringLiteral("TColorExistsF"), colourForm<TColorExistsF>());
    mainwindow::RegisterForm(QStringLiteral("Tfinddlg"), colourForm<Tfinddlg>());
    mainwindow::RegisterForm(QStringLiteral("Tfindhlp"), colourForm<Tfindhlp>());
    mainwindow::RegisterForm(QStringLiteral("TFileCtrls"), colourForm<TFileCtrls>());
    mainwindow::RegisterForm(QStringLiteral("Tttform"), colourForm<Tttform>());
    mainwindow::RegisterForm(QStringLiteral("TLCHForm"), colourForm<TLCHForm>());
    mainwindow::RegisterApplicationStart(startColour);
}

} // namespace colour
