#pragma once
// The history channels as an application of the program: what the scan road calls of them
// (hooks) and their entry with the main window's commands.
#include "mainwindow/applicationentries.h"
#include "state/hooks.h"

namespace history {

// The time-series engine's calls from the core and the special modes (a series ended as by its
// Exit), and the spreadsheet log's scan count reset after "&Start Measuring".
core::HookRegistration InstallHistoryHooks();

// The main window's commands into the history functions, process outputs, oxygen and
// chemometry: the function entry form and its function-type group, the oxygen and chemometry
// forms; the commands whose forms are not built yet do nothing.
class HistoryChannelsEntry : public mainwindow::HistoryEntry {
public:
    void ShowHistoryFunctionEntry() override;
    void HideHistoryDrawControls() override;
    void LoadHistoryDataFile(const QString &fileName) override;
    void ConvertHistoryDataFile(const QString &fileName) override;

    int FunctionTypeCount() override;
    void SetFunctionTypeColumns(int columns) override;
    void AddFunctionType(const QString &caption) override;
    void DeleteFunctionType(int index) override;

    void SetOxygenDisplayVisible(bool visible) override;
    void ShowOxygenDisplay() override;
    int OxygenLedControl() override;
    void ResetOxygenLedTimer() override;
    void ShowOxygenSettings() override;

    void SetConcentrationDisplayVisible(bool visible) override;
    void ShowChemDisplay() override;
    void ShowChemometrySettings() override;

    // The process outputs are the spectrometers' own.
    uint8_t GetDAQType() override;
    void ResetProcessOutputs() override;
    void ShowDigitalOutputSettings() override;
    void ShowAnalogOutputSettings() override;

    void ShowDevicesAnew() override;
};

// Hands the main block the forms (the function entry form, the time-series window, the script
// holder, the process-output dialogs, the oxygen and chemometry forms) and a start that
// installs the hooks and registers the entry with the main window. Once is enough; later calls
// change nothing.
void RegisterHistory();

} // namespace history
