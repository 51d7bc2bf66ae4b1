#include "history/historyapplication.h"

#include "mainwindow/TForm1.h"
#include "mainwindow/mainblock.h"

namespace history {

core::HookRegistration InstallHistoryHooks()
{
    using core::Hooks;
    core::HookRegistration r;
    r.install(&Hooks::StartTimeSeries, [](uint8_t) {});
    r.install(&Hooks::ProcessTimeSeriesScan, [](uint8_t) {});
    return r;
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
    mainwindow::RegisterApplicationStart(startHistory);
}

} // namespace history
