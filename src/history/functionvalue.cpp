#include "history/functionvalue.h"

#include "history/TScripting.h"
#include "history/chemometry.h"
#include "history/colourseries.h"
#include "history/irrseries.h"
#include "history/expressionevaluator.h"
#include "history/integralpeak.h"
#include "history/oxygen.h"
#include "history/scriptfunctions.h"
#include "platform/scriptcontrol.h"
#include "state/global.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

namespace history {

using core::global;

namespace {

void computeScript(int f, FunctionValues &values)
{
    const int n = f + 1;
    platform::ScriptControl &control = HistoryScriptControl();
    control.CodeLines = ScriptFileLines(n);
    std::array<bool, 9> named{};
    // Each named function is computed for this scan: the record holds only what the columns
    // before this one computed from the scanned channel. Scripts name no scripts, so this runs
    // no script within a script.
    SubstituteScriptFunctionValues(control, n, named, [&values](int e) {
        FunctionValues own = values;
        ComputeFunctionValue(e - 1, own);
        return own[static_cast<std::size_t>(e - 1)];
    });
    try {
        values[static_cast<std::size_t>(f)] = control.Run(QStringLiteral("F%1").arg(n), values[static_cast<std::size_t>(f)]);
    } catch (const platform::ScriptError &) {
        // The value stays as it was.
    }
    for (int m = 1; m <= 8; ++m)
        if (named[static_cast<std::size_t>(m)] && global.FunctionSaturated[static_cast<std::size_t>(m - 1)])
            global.FunctionSaturated[static_cast<std::size_t>(f)] = true;
}

} // namespace

platform::ScriptControl &HistoryScriptControl()
{
    static platform::ScriptControl own;
    return Scripting ? Scripting->awScriptControl1 : own;
}

void ComputeFunctionValue(int f, FunctionValues &values)
{
    core::Global &g = global;
    const auto i = static_cast<std::size_t>(f);
    g.FunctionSaturated[i] = false;
    if (g.ColorTimeSeriesActive) {
        ComputeColorValue(f, values[i]);
        return;
    }
    if (g.IrrTimeSeriesActive) {
        ComputeIrradianceValue(f, values[i]);
        return;
    }
    const core::Global::HCFrecord &h = g.HcfFunctions[i];
    g.CurrentFunctionMode = h.MeasureMode;
    double &value = values[i];
    switch (h.FunctionType) {
    case 1: value = ComputeHistoryIntegral(f); break;
    case 2: {
        EvaluateHistoryExpression(f + 1);
        const int last = Compiled(f + 1).OperationCount - 1;
        if (last >= 1 && last <= MaxOperations)
            value = ExpressionTemps[static_cast<std::size_t>(last)];
        break;
    }
    case 4: {
        float wavelength = static_cast<float>(value);
        float intensity = 0;
        value = ComputeHistoryPeak(f, wavelength, intensity);
        break;
    }
    case 5: {
        bool saturated = false;
        if (core::MainUi().checked(ui::OxygenEnabled1))
            value = CalcOxygenLevel(h.Channel, saturated);
        else if (core::MainUi().checked(ui::ChemEnabled1))
            value = CalcConcentration(h.Channel, saturated);
        g.FunctionSaturated[i] = saturated;
        break;
    }
    case 6: computeScript(f, values); break;
    default: break;
    }
}

} // namespace history
