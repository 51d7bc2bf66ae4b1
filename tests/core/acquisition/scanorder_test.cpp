/*
 * Checks the order of device calls in the scan handler when a temperature is read with every scan.
 * Each case adds a fresh instrument "TA", starts it and begins a run. After one scan, the filtered
 * call log must show the scan read, then the analog read of the expected input, then the re-arm.
 */
#include "core/acquisition/startstop.h"
#include "platform/kr4107/kr4107.h"
#include "scanroad_fixture.h"
#include "state/uinames.h"

#include <functional>

using core::global;
using core::MainUi;

namespace scanroad {
namespace scanorder_test {

class ScanOrder : public ScanRoadTest {};

// A temperature read with every scan belongs to that scan: the handler reads the scan, then the
// temperature, and arms the next scan only then.
TEST_F(ScanOrder, ATemperatureReadWithTheScanComesBeforeTheNextArming)
{
    struct Case {
        const char *name;
        uint8_t detectorType;
        std::function<void()> beforeStartUp, afterStartUp;
        uint8_t input;  // the analog input read
    };
    const auto nothing = [] {};
    const Case cases[] = {
        {"a cooled detector", core::DetectorSonyILX554, [] { virt::Eeprom("TA")->TecEnable = 1; }, nothing,
         platform::QVX_AIN_DETECTOR_THERMISTOR},
        {"the dark's temperature correction", core::DetectorHam92xx, nothing,
         [] {
             MainUi().setVisible(ui::EnableTemperatureCorrection1, true);
             MainUi().setChecked(ui::EnableTemperatureCorrection1, true);
             global.DarkTemperature[0] = 30;
         },
         platform::QVX_AIN_BOARD_THERMISTOR},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds the fixture and the main UI so that no setting of the previous case
        // carries over.
        reset();
        mainwindow::InitMainUi();
        auto s = instrument("TA");
        s.detectorType = c.detectorType;
        ASSERT_TRUE(virt::AddInstrument(s));
        // The TEC flag lives in the virtual EEPROM and is set before startUp. The
        // temperature-correction settings are set in the UI after startUp.
        c.beforeStartUp();
        startUp();
        c.afterStartUp();
        core::StartStopbuttonClick(false);
        ASSERT_EQ(caption(), "Stop");
        // Clearing the log after Start leaves only the first scan's calls for the comparison.
        virt::ClearCallLog();
        pass(12);  // one scan of 10 ms
        EXPECT_EQ(calls({"QVX_GetScopeData", "QVX_GetAnalogIn", "QVX_PrepareMeasure", "QVX_Measure"}),
                  (QStringList{call("QVX_GetScopeData", "TA"),
                               QStringLiteral("QVX_GetAnalogIn(%1,%2)").arg(handle("TA")).arg(c.input),
                               call("QVX_PrepareMeasure", "TA"), measure("TA", 1)}));
        // Stops the run so the next case begins with the device idle.
        core::StartStopbuttonClick(false);
    }
}

} // namespace scanorder_test
} // namespace scanroad
