#include "irradiance/irradianceapplication.h"

#include "irradiance/TFiberDialog.h"
#include "irradiance/TIntCalForm.h"
#include "irradiance/TInitFenlowF.h"
#include "irradiance/TIrrTimeForm.h"
#include "irradiance/TIrradSelectOutputForm.h"
#include "irradiance/TLampform.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/irrad50.h"
#include "core/settings/irrtimesettings.h"
#include "mainwindow/TForm1.h"
#include "mainwindow/mainblock.h"
#include "platform/grid.h"
#include "state/global.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QPushButton>

namespace irradiance {

core::HookRegistration InstallIrradianceHooks()
{
    core::HookRegistration r;
    r.install(&core::Hooks::GetIrrChartChannel, []() -> int16_t {
        return irrSettingsForm ? irrSettingsForm->GetIrrChartChannel() : core::global.NrOfChannels;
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
    return r;
}

void IrradianceApplicationEntry::PrepareIrradianceSettings()
{
    if (irrSettingsForm)
        irrSettingsForm->PrepareIrradianceSettings();
}

bool IrradianceApplicationEntry::ChannelLabelVisible(int channel)
{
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
    return irrSettingsForm ? irrSettingsForm->RunSettings() : mainwindow::FormOutcome{};
}

void IrradianceApplicationEntry::SaveIrrChartSettings()
{
    if (irrSettingsForm)
        irrSettingsForm->SaveIrrChartSettings();
}

// --- irradiance time series and output selection ---

void IrradianceApplicationEntry::EnableIrrTimeControls()
{
    if (irrSettingsForm)
        irrSettingsForm->EnableIrrTimeControls();
}

bool IrradianceApplicationEntry::StoreIrrTimeFunction()
{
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
    if (Lampform)
        Lampform->StringGrid1->setCell(column, 0, heading);
}

void IrradianceApplicationEntry::SetLampGridCurrentCell(int column, int row)
{
    if (Lampform)
        Lampform->StringGrid1->setCurrentCell(row, column);
}

void IrradianceApplicationEntry::ShowLampForm()
{
    if (!Lampform)
        return;
    Lampform->show();
    Lampform->raise();
}

namespace {

core::HookRegistration startIrradiance()
{
    static IrradianceApplicationEntry entry;
    if (mainwindow::Form1)
        mainwindow::Form1->entries().irradiance = &entry;
    return InstallIrradianceHooks();
}

} // namespace

void RegisterIrradiance()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    mainwindow::RegisterForm(QStringLiteral("TLampform"), mainwindow::FactoryOf<TLampform>());
    mainwindow::RegisterForm(QStringLiteral("TIrradSelectOutputForm"), mainwindow::FactoryOf<TIrradSelectOutputForm>());
    mainwindow::RegisterForm(QStringLiteral("TFiberDialog"), mainwindow::FactoryOf<TFiberDialog>());
    mainwindow::RegisterForm(QStringLiteral("TIntCalForm"), mainwindow::FactoryOf<TIntCalForm>());
    mainwindow::RegisterForm(QStringLiteral("TirrSettingsForm"), mainwindow::FactoryOf<TirrSettingsForm>());
    mainwindow::RegisterForm(QStringLiteral("TInitFenlowF"), mainwindow::FactoryOf<TInitFenlowF>());
    mainwindow::RegisterApplicationStart(startIrradiance);
}

} // namespace irradiance
