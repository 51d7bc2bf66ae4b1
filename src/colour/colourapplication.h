#pragma once
// The colour measurement as an application of the program: its forms, what the scan road calls
// of it (the L*a*b* chart's scans) and its entry with the main window's commands.
#include "mainwindow/applicationentries.h"
#include "state/hooks.h"

namespace colour {

core::HookRegistration InstallColourHooks();

// The main window's commands into the Color of Object form and the L*a*b* chart.
class ColourObjectEntry : public mainwindow::ColourEntry {
public:
    void EnableColorTimeControls() override;
    void HideSettingsControls() override;
    void ShowSettingsPage(const QString &page) override;
    mainwindow::FormOutcome RunSettings() override;
    void SaveColorChartSettings() override;
    void StartChartbtnClick() override;
    bool StoreColorTimeFunction() override;
    void SaveColorTimeSettings() override;
    void LoadColorTimeSettings() override;
    void ShowColorTimeFunction() override;
    void DisableColorTimeControls() override;
    void CooparamboxClick() override;
    void ShowColorTimeInfo() override;
    bool ColorFormVisible() override;
    void HideColorForm() override;
};

// Registers the colour forms (settings, chart, product table, results dialogs) and a start that
// installs the hooks and hands the entry to the main window. Once is enough; later calls change nothing.
void RegisterColour();

} // namespace colour
