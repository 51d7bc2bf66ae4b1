#pragma once
// The special modes as an application of the program: what the scan road calls of them (hooks),
// their entry with the main window's commands, and their forms in the main block.
#include "mainwindow/applicationentries.h"
#include "state/hooks.h"

namespace modes {

// The scan road's calls: LIBS shots of a channel or a merge group, the LIBS pacing wait, and the
// fibre switch's scan set-up and step, which act on channel 0's scans only.
core::HookRegistration InstallModesHooks();

// The main window's commands into the special modes. Of the LIBS commands only the preparation is
// built; the others act as if the entry were absent (a toggled menu item is unchecked again). The
// store-to-RAM and battery monitoring windows are shown, the fibre switch's settings run; the switch
// window hides with the main window's dark and reference commands enabled again.
class SpecialModesEntry : public mainwindow::ModesEntry {
public:
    void ShowSaveParameters() override {}
    void FillLibsSettings(const mainwindow::LibsSettingsForm &) override {}
    int RunLibsSettings() override;
    mainwindow::LibsSettingsForm LibsSettings() override { return {}; }
    bool LibsCheckSettings() override;
    void LibsPrepare() override;
    void LibsGo() override {}
    void ShowStoreToRam() override;
    void Show3DGraph() override {}
    void ShowVoltageAlarm() override;
    void ShowFosSettings() override;
    void HideFosChart() override;
};

// Hands the forms of the special modes to the main block, with a start that installs the hooks
// and registers the entry with the main window. Once is enough; later calls change nothing.
void RegisterModes();

} // namespace modes
