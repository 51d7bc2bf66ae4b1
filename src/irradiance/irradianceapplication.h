#pragma once
// The irradiance application as a part of the program: what the scan road asks of it (hooks),
// its entry with the main window's commands, and its forms in the main block.
#include "mainwindow/applicationentries.h"
#include "state/hooks.h"

namespace irradiance {

// The scan road's question which channel the irradiance chart measures, and its hand-offs to the
// intensity calibration: the live counts, the dark taken by the shutter, the calibration the
// irradiance mode took from a device; the auto-adjust settings' load and the scans of its dark
// calibration.
core::HookRegistration InstallIrradianceHooks();

// The main window's commands into the irradiance application. The settings form with its four
// pages, the chart window, the lamp table, the fibre diameters, the legacy time-series entry and the
// output selection are built.
class IrradianceApplicationEntry : public mainwindow::IrradianceEntry {
public:
    void EnableIrrTimeControls() override;
    void PrepareIrradianceSettings() override;
    void ShowSettingsPage(const QString &page) override;
    void HideTimeSettingsButtons() override;
    bool ChannelLabelVisible(int channel) override;
    mainwindow::FormOutcome RunSettings() override;
    void SaveAutoAdjustSettings() override;
    void SaveIrrChartSettings() override;
    void StartIrradianceChart() override;
    bool StoreIrrTimeFunction() override;
    void SaveIrrTimeSettings() override;
    void ShowIrrTimeInfo() override;

    void ShowIrrTimeForm() override;
    void LoadIrrad50Ini() override;
    void SaveIrrad50Ini() override;
    void LoadLampFile() override;
    void SelectLampFile(const QString &path) override;
    void RunFiberDialog() override;
    void StartIntCal() override {}  // the command does nothing
    bool OutputSelectionVisible() override;
    void ShowIrrOutputSelection() override;
    void SetLampFileText(const QString &text) override;
    void SetLampGridHeading(int column, const QString &heading) override;
    void SetLampGridCurrentCell(int column, int row) override;
    void ShowLampForm() override;
    void ShowDevicesAnew() override;
};

// Hands the forms of the irradiance application to the main block, with a start that installs
// the hooks, registers the entry with the main window and loads "irraai.ini". Once is enough;
// later calls change nothing.
void RegisterIrradiance();

} // namespace irradiance
