/*
 * Joins the history channels to the rest of the program. RegisterHistory hands the main block one
 * factory per history form and the start function startHistory. At start, that function points the
 * main window at the single HistoryChannelsEntry, looks at the output folder in hcf.ini, and
 * installs the hooks through which the scan road reaches the time-series engine and the oxygen and
 * concentration displays. Each entry method forwards a main-window command to a form pointer; when
 * that form is not built it does nothing or returns a fixed default.
 */
#include "history/historyapplication.h"

#include "history/TChemdisp.h"
#include "history/THisFuncForm.h"
#include "history/THisdrawForm.h"
#include "history/TProcsetform.h"
#include "history/TOxForm.h"
#include "history/TScripting.h"
#include "history/Tcalibrationform.h"
#include "history/Toxdisp.h"
#include "history/processoutputs.h"
#include "history/seriesinstruments.h"
#include "history/timeseriesfiles.h"
#include "history/timeseriesscan.h"
#include "history/timeseriesstart.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "platform/radiogroup.h"

namespace history {

// The registration goes back to the caller by value. Each lambda tests its form pointer first, so
// a hook that fires while its form is not built does nothing.
core::HookRegistration InstallHistoryHooks()
{
    using core::Hooks;
    core::HookRegistration r;
    r.install(&Hooks::StartTimeSeries, StartTimeSeries);
    r.install(&Hooks::ProcessTimeSeriesScan, ProcessTimeSeriesScan);
    // The battery shutdown and the store-to-RAM start end a series as its window's Exit does.
    r.install(&Hooks::StopTimeSeries, [] {
        if (HisdrawForm)
            HisdrawForm->ExitbtnClick();
    });
    r.install(&Hooks::TimeSeriesDevicesChanged, FollowSeriesInstruments);
    r.install(&Hooks::ResetExcelSheetCount, ResetExcelScanCount);
    r.install(&Hooks::UpdateOxygenDisplay, [] {
        if (oxdisp)
            oxdisp->UpdateOxygenDisplayAtNextFrame();
    });
    r.install(&Hooks::UpdateChemDisplay, [] {
        if (Chemdisp)
            Chemdisp->UpdateChemDisplayAtNextFrame();
    });
    return r;
}

void HistoryChannelsEntry::HideHistoryDrawControls()
{
    history::HideHistoryDrawControls();
}

void HistoryChannelsEntry::LoadHistoryDataFile(const QString &fileName)
{
    history::LoadHistoryDataFile(fileName);
}

void HistoryChannelsEntry::ConvertHistoryDataFile(const QString &fileName)
{
    history::ConvertHistoryDataFile(fileName);
}

void HistoryChannelsEntry::ShowHistoryFunctionEntry()
{
    if (HisFuncForm)
        HisFuncForm->ShowHistoryFunctionEntry();
}

int HistoryChannelsEntry::FunctionTypeCount()
{
    // Without the function entry form the count is the fixed 5, so callers still get a number.
    return HisFuncForm ? HisFuncForm->RadioGroupFType->count() : 5;
}

void HistoryChannelsEntry::SetFunctionTypeColumns(int columns)
{
    if (HisFuncForm)
        HisFuncForm->RadioGroupFType->setColumns(columns);
}

void HistoryChannelsEntry::AddFunctionType(const QString &caption)
{
    if (HisFuncForm)
        HisFuncForm->RadioGroupFType->addItem(caption);
}

void HistoryChannelsEntry::DeleteFunctionType(int index)
{
    if (HisFuncForm)
        HisFuncForm->RadioGroupFType->deleteItem(index);
}

void HistoryChannelsEntry::SetOxygenDisplayVisible(bool visible)
{
    if (oxdisp)
        oxdisp->setVisible(visible);
}

void HistoryChannelsEntry::ShowOxygenDisplay()
{
    if (oxdisp)
        oxdisp->ShowOxygenDisplay();
}

int HistoryChannelsEntry::OxygenLedControl()
{
    // The index of OxForm's first radio group, or 0 when that form is not built.
    return OxForm ? OxForm->RadioGroup1->itemIndex() : 0;
}

void HistoryChannelsEntry::ResetOxygenLedTimer()
{
    if (OxForm)
        OxForm->ResetOxygenLedTimer();
}

void HistoryChannelsEntry::ShowOxygenSettings()
{
    if (OxForm) {
        OxForm->show();
        OxForm->raise();
    }
}

// Each of the three forms is refreshed only if it is built; one missing form does not stop the
// others.
void HistoryChannelsEntry::ShowDevicesAnew()
{
    if (OxForm)
        OxForm->ShowDevicesAnew();
    if (calibrationform)
        calibrationform->ShowDevicesAnew();
    if (HisFuncForm)
        HisFuncForm->ShowDevicesAnew();
}

void HistoryChannelsEntry::SetConcentrationDisplayVisible(bool visible)
{
    if (Chemdisp)
        Chemdisp->setVisible(visible);
}

void HistoryChannelsEntry::ShowChemDisplay()
{
    if (Chemdisp)
        Chemdisp->ShowChemDisplay();
}

void HistoryChannelsEntry::ShowChemometrySettings()
{
    if (calibrationform) {
        calibrationform->show();
        calibrationform->raise();
    }
}

uint8_t HistoryChannelsEntry::GetDAQType()
{
    return history::GetDAQType();
}

void HistoryChannelsEntry::ResetProcessOutputs()
{
    history::ResetProcessOutputs();
}

void HistoryChannelsEntry::ShowDigitalOutputSettings()
{
    // Both process-output dialogs follow the same order: FormShow on the dialog, then show and
    // raise.
    if (Procsetform) {
        Procsetform->FormShow();
        Procsetform->show();
        Procsetform->raise();
    }
}

void HistoryChannelsEntry::ShowAnalogOutputSettings()
{
    if (Procsetform2) {
        Procsetform2->FormShow();
        Procsetform2->show();
        Procsetform2->raise();
    }
}

namespace {

// The entry is a function-local static, so the pointer handed to the main window stays valid for
// the rest of the run. With no main window it is not handed over, but the folder check and the
// hooks still happen.
core::HookRegistration startHistory()
{
    static HistoryChannelsEntry entry;
    if (mainwindow::Form1)
        mainwindow::Form1->entries().history = &entry;
    // A folder gone since the last run is told with the start's.
    CheckHistoryOutputFolder();
    // The folder check runs before the hooks go in, and it throws nothing, so it cannot keep them
    // from being installed.
    return InstallHistoryHooks();
}

} // namespace

void RegisterHistory()
{
    // A flag kept across calls: the first call registers the nine forms and the start, and every
    // later call returns here.
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    // Each form is registered under its class name as a string, with a factory for that class.
    mainwindow::RegisterForm(QStringLiteral("THisFuncForm"), mainwindow::FactoryOf<THisFuncForm>());
    mainwindow::RegisterForm(QStringLiteral("THisdrawForm"), mainwindow::FactoryOf<THisdrawForm>());
    mainwindow::RegisterForm(QStringLiteral("TProcsetform"), mainwindow::FactoryOf<TProcsetform>());
    mainwindow::RegisterForm(QStringLiteral("TProcsetform2"), mainwindow::FactoryOf<TProcsetform2>());
    mainwindow::RegisterForm(QStringLiteral("TScripting"), mainwindow::FactoryOf<TScripting>());
    mainwindow::RegisterForm(QStringLiteral("TOxForm"), mainwindow::FactoryOf<TOxForm>());
    mainwindow::RegisterForm(QStringLiteral("Toxdisp"), mainwindow::FactoryOf<Toxdisp>());
    mainwindow::RegisterForm(QStringLiteral("TChemdisp"), mainwindow::FactoryOf<TChemdisp>());
    mainwindow::RegisterForm(QStringLiteral("Tcalibrationform"), mainwindow::FactoryOf<Tcalibrationform>());
    // startHistory is handed over here, not called.
    mainwindow::RegisterApplicationStart(startHistory);
}

} // namespace history
