/*
 * Handles each scan of channel 0 while the fibre-switch correction is checked. ProcessFosScan
 * sends the scan down one of three paths. With the settings dialog shown, the scan is plotted and
 * may serve a pending FOS reference or dark. With the switch window shown, either the side chosen
 * by hand or the automatic side logic decides whether the scan updates the reference spectrum, is
 * drift-corrected or ends a side. SetFosMeasurementParams advances the scan counters when each
 * scan is armed, and all requests share one static record.
 */
#include "modes/fosscan.h"

#include "core/acquisition/corrections.h"
#include "modes/TFOSChartF.h"
#include "modes/TFOSSettingsF.h"
#include "modes/fosswitch.h"
#include "platform/dialogs.h"
#include "platform/radiogroup.h"
#include "state/global.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QLineEdit>
#include <QScopeGuard>
#include <algorithm>
#include <cstdint>
#include <utility>

namespace modes {

using core::global;

namespace {

void smoothAndSubtractAll()
{
    core::SmoothAllScopes();
    core::SubtractSavedDarkAll();
}

int updateMode()
{
    // Item 0 is used when no settings dialog exists. In item 0, sample scans are counted against
    // FosScansFor(..., 5) and the reference side hands over after FosScansFor(..., 3); item 1
    // swaps these roles.
    return FOSSettingsF ? FOSSettingsF->rgFOSUpdate->itemIndex() : 0;
}

void showElapsed()
{
    FOSChartF->edtElapsed->setText(FosTimeText(global.FosElapsed));
}

void switchToSample()
{
    core::Global &g = global;
    g.FosOnReference = false;
    SetFosOutput(FosSwitchOutput, 1);
    FOSChartF->ShowSampleSide();
    // ApplyFosDriftCorrection runs only while this is set, and UpdateFosReference warns if a
    // reference-side scan finds it set.
    g.FosSwitchPending = true;
    if (!FosRefIsRef())
        EnableDarkAndReferenceCommands(true);
}

void switchToReference()
{
    core::Global &g = global;
    g.FosScanCount = 0;
    g.FosScansSinceSwitch = 0;
    g.FosSwitchPending = false;
    g.FosOnReference = true;
    SetFosOutput(FosSwitchOutput, 0);
    FOSChartF->ShowReferenceSide();
}

// A scan of the sample side: corrected for the drift of the source.
void sampleScan()
{
    core::Global &g = global;
    // Example: 10 averages at 20 ms give round(600 / 200) = 3, raised to the least of 5, so the
    // switch is flagged due once five sample scans are counted.
    if (updateMode() == 0 && g.FosScanCount >= uint32_t(FosScansFor(g.CurrentAverages, g.CurrentIntTime, 5)))
        g.FosSwitchDue = true;
    ApplyFosDriftCorrection();
}

// The side chosen by hand in the switch window.
void chosenSide()
{
    core::Global &g = global;
    const int item = FOSChartF->rdgFOSChannel->itemIndex();
    if (item == 1) {
        EnableDarkAndReferenceCommands(false);
        showElapsed();
        smoothAndSubtractAll();
        UpdateFosReference();
        return;
    }
    if (item == 0) {
        showElapsed();
        // The first two counted sample scans stay uncorrected and only set FosSwitchPending for
        // the scans after them.
        if (g.FosScanCount < 2) {
            g.FosSwitchPending = true;
            return;
        }
        if (!FosRefIsRef())
            EnableDarkAndReferenceCommands(true);
    }
    sampleScan();
}

// The sides switched automatically when the interval is over.
void automaticSides()
{
    core::Global &g = global;
    CheckFosSwitchTime(g.FosChannel);
    const int update = updateMode();
    if (g.FosChannel == 1) {
        EnableDarkAndReferenceCommands(false);
        // The scan of a switch was measured on the other side.
        if (g.FosScansSinceSwitch >= 1) {
            smoothAndSubtractAll();
            UpdateFosReference();
        }
        if (update == 1 && g.FosScansSinceSwitch >= uint32_t(FosScansFor(g.FosAverages, g.FosIntTime, 5)))
            g.FosSwitchDue = true;
        if (update == 0 && g.FosScansSinceSwitch >= uint32_t(FosScansFor(g.FosAverages, g.FosIntTime, 3)))
            switchToSample();
        return;
    }
    const auto k = uint32_t(FosScansFor(g.CurrentAverages, g.CurrentIntTime, 3));
    // Example with k = 3 in item 1: counts 0 and 1 are only smoothed, count 2 sets
    // FosSwitchPending and is corrected, and count 3 switches to the reference side. In item 0,
    // counts below k are left untouched.
    if (g.FosScanCount >= k) {
        if (update == 1) {
            switchToReference();
            return;
        }
    } else if (update == 1) {
        if (g.FosScanCount + 1 != k) {
            smoothAndSubtractAll();
            g.FosSwitchPending = false;
            return;
        }
        g.FosSwitchPending = true;
    } else {
        return;
    }
    sampleScan();
}

enum class FosTake : uint8_t { None, Reference, Dark };

// The request under way and the one waiting for it.
struct FosRequests {
    // current and waiting never hold the same take, since request returns early for a take already
    // held.
    FosTake current = FosTake::None;
    FosTake waiting = FosTake::None;
    uint64_t firstScan = 0;  // of the request under way
};

FosRequests &fosRequests()
{
    static FosRequests requests;
    return requests;
}

void beginRequest(FosTake take)
{
    core::Global &g = global;
    FosRequests &r = fosRequests();
    r.current = take;
    // A dark through the shutter closes it and restarts the shutter's scan count.
    if (take == FosTake::Dark && g.ShutterDark) {
        SetFosOutput(FosShutterOutput, 0);
        g.ShutterScanCount[0] = 0;
        g.FosDarkPending[0] = true;
    }
    r.firstScan = FosScansArmed() + 1;
}

bool request(FosTake take)
{
    FosRequests &r = fosRequests();
    if (r.current == take || r.waiting == take)
        return true;
    if (!global.Measuring) {
        ShowFosBox(QStringLiteral("Please start the measurement first: the FOS reference and the FOS dark are taken "
                                  "from the scans that follow"),
                   platform::MsgDlgType::Warning);
        return false;
    }
    if (r.current == FosTake::None)
        beginRequest(take);
    else
        r.waiting = take;
    return true;
}

} // namespace

bool RequestFosReference()
{
    return request(FosTake::Reference);
}

bool RequestFosDark()
{
    return request(FosTake::Dark);
}

bool FosRequestPending()
{
    return fosRequests().current != FosTake::None;
}

void FosRequestStep()
{
    core::Global &g = global;
    FosRequests &r = fosRequests();
    if (r.current == FosTake::None)
        return;
    const bool throughShutter = r.current == FosTake::Dark && g.FosDarkPending[0];
    // The counter reaches 1 and 2 on the first two steps, which return; the third step goes on to
    // the arming check.
    if (throughShutter && ++g.ShutterScanCount[0] < 3)
        return;
    // Example: asked with 10 scans armed (firstScan 11), then an output changed with 12 armed
    // (firstOfState 13), so scans 11 and 12 are passed over.
    if (FosScansArmed() < std::max(r.firstScan, FosFirstScanOfState()))
        return;
    // Taken once, whether or not its file could be written (the box of the save lets further scans
    // in); the one waiting begins after it, once the shutter is open again.
    const FosTake take = std::exchange(r.current, FosTake::None);
    const auto next = qScopeGuard([&r] {
        if (r.current == FosTake::None && r.waiting != FosTake::None)
            beginRequest(std::exchange(r.waiting, FosTake::None));
    });
    if (take == FosTake::Reference) {
        SaveFosReference();
        return;
    }
    if (!throughShutter) {
        SaveFosDark(0);
        return;
    }
    g.FosDarkPending[0] = false;
    // Declared after next, so it is destroyed first: the shutter opens before a waiting dark can
    // close it again.
    const auto openShutter = qScopeGuard([] { SetFosOutput(FosShutterOutput, 1); });
    SaveFosDark(0);
}

void EndFosRequests()
{
    core::Global &g = global;
    fosRequests() = {};
    if (!g.FosDarkPending[0])
        return;
    g.FosDarkPending[0] = false;
    SetFosOutput(FosShutterOutput, 1);
}

void ProcessFosScan()
{
    core::Global &g = global;
    if (!core::MainUi().checked(ui::byTrevaloINLINEUVVIS1))
        return;
    if (FOSSettingsF && FOSSettingsF->isVisible()) {
        smoothAndSubtractAll();
        UpdateFosSettingsChart();
        FosRequestStep();
        return;
    }
    if (!FOSChartF || !FOSChartF->isVisible())
        return;
    // Example: started at 0.25 of a day and now at 0.26 of the same day gives 0.01 day, which is
    // 864 seconds.
    g.FosElapsed = FosToday() + FosTimeOfDay() - g.FosStartTime - g.FosStartDate;
    g.FosElapsedSeconds = g.FosElapsed * 24 * 3600;
    if (FOSChartF->SideChosenByHand())
        chosenSide();
    else
        automaticSides();
}

} // namespace modes
