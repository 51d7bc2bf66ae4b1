#include "history/historyapplication.h"

#include "history/THisFuncForm.h"
#include "history/TScripting.h"
#include "mainwindow/TForm1.h"
#include "mainwindow/mainblock.h"
#include "platform/radiogroup.h"

namespace history {

core::HookRegistration InstallHistoryHooks()
{
    using core::Hooks;
    core::HookRegistration r;
    r.install(&Hooks::StartTimeSeries, [](uint8_t) {});
    r.install(&Hooks::ProcessTimeSeriesScan, [](uint8_t) {});
    return r;
}

void HistoryChannelsEntry::ShowHistoryFunctionEntry()
{
    if (HisFuncForm)
        HisFuncForm->ShowHistoryFunctionEntry();
}

int HistoryChannelsEntry::FunctionTypeCount()
{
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

namespace {

core::HookRegistration startHistory()
{
    static HistoryChannelsEntry entry;
    if (mainwindow::Form1)
        mainwindow::Form1->entries().history = &entry;
    return InstallHistoryHooks();
}

} // namespace

void RegisterHistory()
{
    static bool registered = false;
    if (registered)
        return;
    registered = true;
    mainwindow::RegisterForm(QStringLiteral("THisFuncForm"), [] { return std::make_unique<THisFuncForm>(); });
    mainwindow::RegisterForm(QStringLiteral("TScripting"), [] { return std::make_unique<TScripting>(); });
    mainwindow::RegisterApplicationStart(startHistory);
}

} // namespace history
