#pragma once
// The value of one history function for the current scan of a time series: by its type the
// integral, the compiled expression, the peak, the oxygen level or concentration, or its script
// run on the values the other functions have for this scan.
#include <array>

namespace platform {
class ScriptControl;
}

namespace history {

// The functions' values of one scan, function f at index f.
using FunctionValues = std::array<double, 8>;

// values[f] for function f (0 .. 7) of the current scan: a colour or irradiance function while
// such a series runs, else the history function in its measure mode; FunctionSaturated[f] tells
// whether a pixel it used was saturated. History types 0, 3, 7 and 8 leave the value as it is.
// False when the function has no value for this scan: a script that fails leaves the value as it
// is, and the first failure of each script loaded is told once the scan is over.
bool ComputeFunctionValue(int f, FunctionValues &values);

// While one lives, the scan of a history run is under way: a function of a type whose value
// depends on the scan alone (integral, expression, peak, oxygen or concentration) is computed once,
// its value and saturation kept for the functions and scripts that ask again in the same scan.
class OneScanOfValues {
public:
    OneScanOfValues();
    ~OneScanOfValues();
    OneScanOfValues(const OneScanOfValues &) = delete;
    OneScanOfValues &operator=(const OneScanOfValues &) = delete;
};

// The script control of the script functions (the hidden script form's, or one of its own
// before that form exists).
platform::ScriptControl &HistoryScriptControl();

} // namespace history
