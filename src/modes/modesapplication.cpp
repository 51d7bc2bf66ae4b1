/*
 * Connects the special modes to the rest of the program. RegisterModes hands the main block a
 * factory for each mode form and a start function. When that start runs, it points the main
 * window's modes entry at one static SpecialModesEntry and installs the scan hooks, returning
 * their registration. The entry's methods forward main-window commands to the LIBS,
 * save-parameter, store-to-RAM, 3D, voltage-alarm and fibre-switch code, and several of them do
 * nothing when their form was never created.
 */
#include "modes/modesapplication.h"

#include "core/settings/appsettings.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "modes/TFOSChartF.h"
#include "modes/TFOSSettingsF.h"
#include "modes/TForm3D.h"
#include "modes/TStoreToRamF.h"
#include "modes/TVoltageAlarmForm.h"
#include "modes/TfrmKR4107LIBS.h"
#include "modes/TfrmLIBSProgress.h"
#include "modes/TfrmSetSaveParam.h"
#include "modes/fosscan.h"
#include "modes/fossettings.h"
#include "modes/fosswitch.h"
#include "modes/libscheck.h"
#include "modes/libsrun.h"
#include "modes/libsscan.h"
#include "platform/dialogs.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

namespace modes {

core::HookRegistration InstallModesHooks()
{
    using core::Hooks;
    core::HookRegistration r;
    r.install(&Hooks::ProcessLibsScan, ProcessLibsScan);
    r.install(&Hooks::ProcessLibsMergeGroup, ProcessLibsMergeGroup);
    // The hook takes no result, so the pacing wait's false for a stopped run is dropped here.
    r.install(&Hooks::LibsDelay, [] { kr4107LibsU_Delay(); });
    // Both fibre-switch hooks act on channel 0's calls only; for any other channel the call does
    // nothing.
    r.install(&Hooks::SetFosMeasurementParams, [](uint8_t ch) {
        if (ch == 0)
            SetFosMeasurementParams();
    });
    r.install(&Hooks::ProcessFosScan, [](uint8_t ch) {
        if (ch == 0)
            ProcessFosScan();
    });
    // Without the store-to-RAM window a device change has nothing to report, so the answer is an
    // empty string.
    r.install(&Hooks::StoreToRamDevicesChanged, [] { return StoreToRamF ? StoreToRamF->DevicesChanged() : QString(); });
    r.install(&Hooks::StoreToRamDevicesChanging, [] {
        if (StoreToRamF)
            StoreToRamF->DevicesChanging();
    });
    return r;
}

void SpecialModesEntry::ShowDevicesAnew()
{
    const bool on = core::MainUi().checked(ui::KR4107LibsEnable1);
    const bool shown = frmKR4107LIBS && frmKR4107LIBS->isVisible();
    // With LIBS off and the settings form hidden, a device change needs nothing from the special
    // modes.
    if (!on && !shown)
        return;
    // One least delay of the detectors now present, for the run and the form alike.
    core::TakeLibsMinIntDelay();
    // The kept triggers and counts follow the instruments only while LIBS is on; a shown form
    // alone only gets the new least delay.
    if (on) {
        FollowKeptTriggers();
        FollowLibsInstruments();
    }
    if (shown)
        frmKR4107LIBS->ShowLeastDelay(core::global.LibsMinIntDelay);
}

void SpecialModesEntry::ShowSaveParameters()
{
    modes::ShowSaveParameters();
}

void SpecialModesEntry::FillLibsSettings(const mainwindow::LibsSettingsForm &form)
{
    if (frmKR4107LIBS)
        frmKR4107LIBS->Fill(form);
}

int SpecialModesEntry::RunLibsSettings()
{
    if (!frmKR4107LIBS)
        return platform::mrCancel;
    // Whatever closed the form without OK (Cancel, Esc, the title bar) cancels.
    return platform::ShowModal(frmKR4107LIBS, frmKR4107LIBS->windowTitle()) == platform::mrOk ? platform::mrOk
                                                                                            : platform::mrCancel;
}

mainwindow::LibsSettingsForm SpecialModesEntry::LibsSettings()
{
    return frmKR4107LIBS ? frmKR4107LIBS->Settings() : mainwindow::LibsSettingsForm{};
}

bool SpecialModesEntry::LibsCheckSettings()
{
    return kr4107LibsU_CheckSettings();
}

void SpecialModesEntry::LibsPrepare()
{
    // The triggers are kept first because preparing writes the LIBS trigger settings into the
    // configurations; kept afterwards, those LIBS settings would be what comes back at the run's
    // end.
    KeepTriggersBeforeLibs();
    kr4107LibsU_Prepare();
    // The counts performed are cleared here and not inside the prepare step, which the end of a
    // run also calls and which leaves the counts showing what that run did.
    ClearLibsPerformed();
}

void SpecialModesEntry::LibsGo()
{
    kr4107LibsU_Go();
}

void SpecialModesEntry::ShowStoreToRam()
{
    if (!StoreToRamF)
        return;
    // Show, raise and activate together also bring an already open window to the front with focus.
    StoreToRamF->show();
    StoreToRamF->raise();
    StoreToRamF->activateWindow();
}

bool SpecialModesEntry::StoreToRamRecording()
{
    return StoreToRamF && StoreToRamF->Recording();
}

void SpecialModesEntry::Show3DGraph()
{
    if (!Form3D)
        return;
    Form3D->show();
    Form3D->raise();
    Form3D->activateWindow();
}

void SpecialModesEntry::ShowVoltageAlarm()
{
    if (!VoltageAlarmForm)
        return;
    VoltageAlarmForm->show();
    VoltageAlarmForm->raise();
    VoltageAlarmForm->activateWindow();
}

void SpecialModesEntry::ShowFosSettings()
{
    modes::ShowFosSettings();
}

void SpecialModesEntry::HideFosChart()
{
    if (!FOSChartF || !FOSChartF->isVisible())
        return;
    // The reference side disabled the main window's dark and reference commands and measures
    // with its own values: the main window's come back with the correction's end, as with
    // "Disable FOS correction".
    EnableDarkAndReferenceCommands(true);
    EndFosMeasurementParams();
    FOSChartF->hide();
}

namespace {

core::HookRegistration start()
{
    // The entry is static, so the pointer handed to the main window stays valid for the rest of
    // the program.
    static SpecialModesEntry entry;
    if (mainwindow::Form1)
        mainwindow::Form1->entries().modes = &entry;
    return InstallModesHooks();
}

} // namespace

void RegisterModes()
{
    // Registering twice would add each form factory and the start a second time; the flag makes
    // later calls return at once.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    mainwindow::RegisterForm(QStringLiteral("TFOSChartF"), mainwindow::FactoryOf<TFOSChartF>());
    mainwindow::RegisterForm(QStringLiteral("TFOSSettingsF"), mainwindow::FactoryOf<TFOSSettingsF>());
    mainwindow::RegisterForm(QStringLiteral("TfrmSetSaveParam"), mainwindow::FactoryOf<TfrmSetSaveParam>());
    mainwindow::RegisterForm(QStringLiteral("TfrmKR4107LIBS"), mainwindow::FactoryOf<TfrmKR4107LIBS>());
    mainwindow::RegisterForm(QStringLiteral("TfrmLIBSProgress"), mainwindow::FactoryOf<TfrmLIBSProgress>());
    mainwindow::RegisterForm(QStringLiteral("TStoreToRamF"), mainwindow::FactoryOf<TStoreToRamF>());
    mainwindow::RegisterForm(QStringLiteral("TForm3D"), mainwindow::FactoryOf<TForm3D>());
    mainwindow::RegisterForm(QStringLiteral("TVoltageAlarmForm"), mainwindow::FactoryOf<TVoltageAlarmForm>());
    mainwindow::RegisterApplicationStart(start);
}

} // namespace modes
