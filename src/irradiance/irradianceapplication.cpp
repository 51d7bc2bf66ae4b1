/*
 * Connects the irradiance forms to the rest of the program. InstallIrradianceHooks gives the scan
 * road lambdas that forward to the settings form or the chart window, and do nothing when that
 * form does not exist. IrradianceApplicationEntry forwards the main window's commands in the same
 * guarded way, or hands them to the free functions of irrad50 and the lamp and fibre code.
 * RegisterIrradiance registers the form factories and a start routine. That routine attaches the
 * entry to Form1, checks the time-series output folder, installs the hooks and loads the
 * auto-adjust settings.
 */
#include "irradiance/irradianceapplication.h"

#include "irradiance/TFiberDialog.h"
#include "irradiance/TIrrChartInfoF.h"
#include "irradiance/TirrchartF.h"
#include "irradiance/TirrradioSetF.h"
#include "irradiance/TIntCalForm.h"
#include "irradiance/TInitFenlowF.h"
#include "irradiance/TIrrTimeForm.h"
#include "irradiance/TIrradSelectOutputForm.h"
#include "irradiance/TLampform.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/irrad50.h"
#include "core/settings/irrtimesettings.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "platform/grid.h"
#include "state/global.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

namespace irradiance {

core::HookRegistration InstallIrradianceHooks()
{
    core::HookRegistration r;
    r.install(&core::Hooks::GetIrrChartChannel, []() -> int16_t {
        // Without a settings form the answer falls back to NrOfChannels rather than a channel
        // chosen on the form.
        return irrSettingsForm ? irrSettingsForm->GetIrrChartChannel() : core::global.NrOfChannels;
    });
    r.install(&core::Hooks::ProcessIrradianceChartScan, [](uint8_t ch) {
        if (irrchartF)
            irrchartF->ProcessIrradianceChartScan(ch);
    });
    r.install(&core::Hooks::UpdateCalibrationCounts, [] {
        if (irrSettingsForm)
            irrSettingsForm->UpdateCalibrationCounts();
    });
    r.install(&core::Hooks::RefillIrrCalibrationDark, [] {
        if (irrSettingsForm)
            irrSettingsForm->RefillCalibrationDark();
    });
    r.install(&core::Hooks::IrrCalLoadedFromEEprom, [](int channel) {
        if (irrSettingsForm)
            irrSettingsForm->CalibrationLoadedFromEEprom(channel);
    });
    r.install(&core::Hooks::LoadAutoAdjustSettings, [](bool warn) {
        if (irrSettingsForm)
            irrSettingsForm->LoadAutoAdjustSettings(warn);
    });
    r.install(&core::Hooks::ProcessDarkCalibrationData, [](uint8_t channel) {
        if (irrSettingsForm)
            irrSettingsForm->ProcessDarkCalibrationData(channel);
    });
    return r;
}

void IrradianceApplicationEntry::PrepareIrradianceSettings()
{
    if (irrSettingsForm)
        irrSettingsForm->PrepareIrradianceSettings();
}

bool IrradianceApplicationEntry::ChannelLabelVisible(int channel)
{
    // A missing settings form reads as a hidden label, so callers need no check of their own.
    return irrSettingsForm && irrSettingsForm->calibrationLabel(channel).shown;
}

void IrradianceApplicationEntry::ShowSettingsPage(const QString &page)
{
    if (irrSettingsForm)
        irrSettingsForm->ShowPage(page);
}

void IrradianceApplicationEntry::HideTimeSettingsButtons()
{
    if (!irrSettingsForm)
        return;
    irrSettingsForm->btnSaveIrrTimeSettings->setVisible(false);
    irrSettingsForm->btnLoadIrrTimeSettings->setVisible(false);
}

mainwindow::FormOutcome IrradianceApplicationEntry::RunSettings()
{
    // Without a settings form the outcome is a default-constructed FormOutcome.
    return irrSettingsForm ? irrSettingsForm->RunSettings() : mainwindow::FormOutcome{};
}

void IrradianceApplicationEntry::SaveAutoAdjustSettings()
{
    if (irrSettingsForm)
        irrSettingsForm->SaveAutoAdjustSettings();
}

void IrradianceApplicationEntry::SaveIrrChartSettings()
{
    if (irrSettingsForm)
        irrSettingsForm->SaveIrrChartSettings();
}

void IrradianceApplicationEntry::StartIrradianceChart()
{
    // Without a chart window the main window (ui::Form1) is shown instead, so the command still
    // brings up a window.
    if (irrchartF)
        irrchartF->StartIrradianceChart();
    else
        core::MainUi().setVisible(ui::Form1, true);
}

// --- irradiance time series and output selection ---

void IrradianceApplicationEntry::EnableIrrTimeControls()
{
    if (irrSettingsForm)
        irrSettingsForm->EnableIrrTimeControls();
}

bool IrradianceApplicationEntry::StoreIrrTimeFunction()
{
    // Without a settings form nothing is stored and the result is false.
    return irrSettingsForm && irrSettingsForm->StoreIrrTimeFunction();
}

void IrradianceApplicationEntry::SaveIrrTimeSettings()
{
    core::SaveIrrTimeSettings();
}

void IrradianceApplicationEntry::ShowIrrTimeInfo()
{
    if (irrSettingsForm)
        irrSettingsForm->ShowIrrTimeInfo();
}

void IrradianceApplicationEntry::ShowIrrTimeForm()
{
    // Nothing creates the legacy entry at start-up: it is made the first time it is asked for.
    static TIrrTimeForm *made = nullptr;
    if (!IrrTimeForm) {
        made = new TIrrTimeForm;
        // Deleted with the application, as the forms of the main block are.
        qAddPostRoutine([] {
            delete made;
            made = nullptr;
        });
    }
    IrrTimeForm->ShowIrrTimeForm();
}

bool IrradianceApplicationEntry::OutputSelectionVisible()
{
    return IrradSelectOutputForm && IrradSelectOutputForm->isVisible();
}

void IrradianceApplicationEntry::ShowIrrOutputSelection()
{
    if (IrradSelectOutputForm)
        IrradSelectOutputForm->ShowIrrOutputSelection();
}

void IrradianceApplicationEntry::LoadIrrad50Ini()
{
    irradiance::LoadIrrad50Ini();
}

void IrradianceApplicationEntry::SaveIrrad50Ini()
{
    irradiance::SaveIrrad50Ini();
}

void IrradianceApplicationEntry::LoadLampFile()
{
    irradiance::LoadLampFile();
}

void IrradianceApplicationEntry::SelectLampFile(const QString &path)
{
    irradiance::SelectLampFile(path);
}

void IrradianceApplicationEntry::RunFiberDialog()
{
    irradiance::RunFiberDialog();
}

void IrradianceApplicationEntry::SetLampFileText(const QString &text)
{
    if (Lampform)
        Lampform->Edit1->setText(text);
}

void IrradianceApplicationEntry::SetLampGridHeading(int column, const QString &heading)
{
    // Row 0 of the lamp grid holds the column headings.
    if (Lampform)
        Lampform->StringGrid1->setCell(column, 0, heading);
}

void IrradianceApplicationEntry::SetLampGridCurrentCell(int column, int row)
{
    // The order is swapped on purpose: this entry takes the column first, and the grid's
    // setCurrentCell takes the row first.
    if (Lampform)
        Lampform->StringGrid1->setCurrentCell(row, column);
}

void IrradianceApplicationEntry::ShowLampForm()
{
    // Without the lamp form the command does nothing; raise brings an already open form to the
    // front.
    if (!Lampform)
        return;
    Lampform->show();
    Lampform->raise();
}

void IrradianceApplicationEntry::ShowDevicesAnew()
{
    if (irrSettingsForm)
        irrSettingsForm->ShowCalibrationDevicesAnew();
}

namespace {

core::HookRegistration startIrradiance()
{
    // Static, so the pointer handed to Form1 stays valid for the whole run.
    static IrradianceApplicationEntry entry;
    // Without Form1 the entry is not attached, but the rest of the start still runs.
    if (mainwindow::Form1)
        mainwindow::Form1->entries().irradiance = &entry;
    // A folder gone since the last run is told with the start's.
    core::CheckIrrTimeOutputFolder();
    core::HookRegistration hooks = InstallIrradianceHooks();
    // The device detection's call of the hook came before it was installed.
    if (irrSettingsForm)
        irrSettingsForm->LoadAutoAdjustSettings(false);
    return hooks;
}

} // namespace

void RegisterIrradiance()
{
    // Makes repeated calls no-ops, so each factory and the start routine are registered only once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    mainwindow::RegisterForm(QStringLiteral("TLampform"), mainwindow::FactoryOf<TLampform>());
    mainwindow::RegisterForm(QStringLiteral("TIrradSelectOutputForm"), mainwindow::FactoryOf<TIrradSelectOutputForm>());
    mainwindow::RegisterForm(QStringLiteral("TFiberDialog"), mainwindow::FactoryOf<TFiberDialog>());
    mainwindow::RegisterForm(QStringLiteral("TIntCalForm"), mainwindow::FactoryOf<TIntCalForm>());
    mainwindow::RegisterForm(QStringLiteral("TirrSettingsForm"), mainwindow::FactoryOf<TirrSettingsForm>());
    mainwindow::RegisterForm(QStringLiteral("TirrchartF"), mainwindow::FactoryOf<TirrchartF>());
    mainwindow::RegisterForm(QStringLiteral("TirrradioSetF"), mainwindow::FactoryOf<TirrradioSetF>());
    mainwindow::RegisterForm(QStringLiteral("TIrrChartInfoF"), mainwindow::FactoryOf<TIrrChartInfoF>());
    mainwindow::RegisterForm(QStringLiteral("TInitFenlowF"), mainwindow::FactoryOf<TInitFenlowF>());
    // startIrradiance is not run here; it is handed over to run when the applications start.
    mainwindow::RegisterApplicationStart(startIrradiance);
}

} // namespace irradiance
