#pragma once
// The special modes as an application of the program: what the scan road calls of them (hooks),
// their entry with the main window's commands, and their forms in the main block.
#include "mainwindow/applicationentries.h"
#include "state/hooks.h"

namespace modes {

// The scan road's calls: LIBS shots of a channel or a merge group, the LIBS pacing wait, and the
// fibre switch's scan set-up and step, which act on channel 0's scans only; and the device
// change's call into the store-to-RAM window.
core::HookRegistration InstallModesHooks();

// The main window's commands into the special modes: the LIBS settings, check and run, Save
// Parameters, the store-to-RAM window, the 3D display of saved graphs, battery monitoring, and the
// fibre switch's settings; the switch window hides with the main window's dark and reference
// commands enabled again.
class SpecialModesEntry : public mainwindow::ModesEntry {
public:
    void ShowSaveParameters() override;
    void FillLibsSettings(const mainwindow::LibsSettingsForm &form) override;
    int RunLibsSettings() override;
    mainwindow::LibsSettingsForm LibsSettings() override;
    bool LibsCheckSettings() override;
    // Keeps the channels' triggers from before LIBS, then prepares the run.
    void LibsPrepare() override;
    void LibsGo() override;
    void ShowStoreToRam() override;
    bool StoreToRamRecording() override;
    void Show3DGraph() override;
    void ShowVoltageAlarm() override;
    void ShowFosSettings() override;
    void HideFosChart() override;
    // While LIBS is on, what it kept by channel follows the instruments and every channel is set up
    // for LIBS again; the settings form shows the least delay of the detectors now present.
    void ShowDevicesAnew() override;
};

// Hands the forms of the special modes to the main block, with a start that installs the hooks
// and registers the entry with the main window. Once is enough; later calls change nothing.
void RegisterModes();

} // namespace modes
