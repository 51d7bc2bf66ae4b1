#include "history/functionvalue.h"

#include "history/TScripting.h"
#include "history/chemometry.h"
#include "history/colourseries.h"
#include "history/irrseries.h"
#include "history/expressionevaluator.h"
#include "history/integralpeak.h"
#include "history/oxygen.h"
#include "history/pixelvalues.h"
#include "history/scriptfunctions.h"
#include "history/seriesinstruments.h"
#include "platform/application.h"
#include "platform/dialogs.h"
#include "platform/scriptcontrol.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <optional>

namespace history {

using core::global;

namespace {

// The values computed within one scan of a history run, each function's at most once.
struct ScanValues {
    bool active = false;
    std::array<bool, 8> done{};
    FunctionValues values{};
    std::array<bool, 8> saturated{};
};

ScanValues &scanValues()
{
    static ScanValues scan;
    return scan;
}

// The value of function e for this scan, computed on a copy of the record; none when e has
// none.
std::optional<double> namedValue(int e, const FunctionValues &values)
{
    FunctionValues own = values;
    if (!ComputeFunctionValue(e - 1, own))
        return std::nullopt;
    return own[static_cast<std::size_t>(e - 1)];
}

// A failing script is told once, after the scan that found it (a message box within the scan
// would let other scans in before its row is written): its function, the line and the error.
void tellScriptFailure(ScriptFunction &script, int n, const platform::ScriptError &error)
{
    if (script.failureTold)
        return;
    script.failureTold = true;
    const QString text = QStringLiteral("The script of F%1 (F%1_script.txt) stopped with an error:\r").arg(n) +
                         error.message() +
                         QStringLiteral("\rF%1 is left blank for every scan its script fails on.").arg(n);
    platform::ScheduleAfter(0, nullptr, [text] {
        platform::RunHandler([&text] { platform::MessageDlg(text, platform::MsgDlgType::Error, platform::mbOK); });
    });
}

bool computeScript(int f, FunctionValues &values)
{
    const int n = f + 1;
    const auto i = static_cast<std::size_t>(f);
    platform::ScriptControl &control = HistoryScriptControl();
    ScriptFunction &script = ScriptFunctionOf(n);
    // Each named function is computed for this scan: the record holds only what the columns
    // before this one computed from the scanned channel. Scripts name no scripts, so this runs
    // no script within a script.
    std::array<double, 9> named{};
    std::array<double, 9> slotValues{};
    bool plain = script.slotsHold;
    if (script.takesValues) {
        for (int e = 1; e <= 8; ++e) {
            const uint8_t type = global.HcfFunctions[static_cast<std::size_t>(e - 1)].FunctionType;
            if (e == n || type == 0 || type == 3 || type == 6)
                continue;
            const std::optional<double> value = namedValue(e, values);
            // A function it names without a value (its instrument or dark gone) leaves the script
            // none.
            if (!value) {
                if (script.named[static_cast<std::size_t>(e)])
                    return false;
                continue;
            }
            named[static_cast<std::size_t>(e)] = *value;
            plain = ScriptSlotValue(named[static_cast<std::size_t>(e)], slotValues[static_cast<std::size_t>(e)]) && plain;
        }
    }
    bool ran = true;
    try {
        if (plain) {
            values[i] = control.Run(script.script, script.entry, script.entryName, values[i], slotValues);
        } else {
            // A value whose text does not read as one number, or a name that is part of a word:
            // the values' texts go into the lines, which are compiled for this scan.
            control.CodeLines = script.lines;
            std::array<bool, 9> referenced{};
            SubstituteScriptFunctionValues(control, n, referenced,
                                           [&named](int e) { return named[static_cast<std::size_t>(e)]; });
            values[i] = control.Run(script.entryName, values[i]);
        }
    } catch (const platform::ScriptError &error) {
        // The value stays as it was, and is no value of this scan.
        ran = false;
        tellScriptFailure(script, n, error);
    }
    for (int m = 1; m <= 8; ++m)
        if (script.named[static_cast<std::size_t>(m)] && global.FunctionSaturated[static_cast<std::size_t>(m - 1)])
            global.FunctionSaturated[i] = true;
    return ran;
}

// Types whose value depends on the scan alone, kept for the rest of the scan.
bool keptForTheScan(uint8_t type)
{
    return type == 1 || type == 2 || type == 4 || type == 5;
}

} // namespace

OneScanOfValues::OneScanOfValues()
{
    ScanValues &scan = scanValues();
    scan.active = true;
    scan.done.fill(false);
    KeepAbsorbanceForTheScan(true);
}

OneScanOfValues::~OneScanOfValues()
{
    scanValues().active = false;
    KeepAbsorbanceForTheScan(false);
}

platform::ScriptControl &HistoryScriptControl()
{
    static platform::ScriptControl own;
    return Scripting ? Scripting->awScriptControl1 : own;
}

bool ComputeFunctionValue(int f, FunctionValues &values)
{
    core::Global &g = global;
    const auto i = static_cast<std::size_t>(f);
    g.FunctionSaturated[i] = false;
    if (!SeriesFunctionComputable(f))
        return false;
    if (g.ColorTimeSeriesActive) {
        ComputeColorValue(f, values[i]);
        return true;
    }
    if (g.IrrTimeSeriesActive) {
        ComputeIrradianceValue(f, values[i]);
        return true;
    }
    const core::Global::HCFrecord &h = g.HcfFunctions[i];
    g.CurrentFunctionMode = h.MeasureMode;
    double &value = values[i];
    ScanValues &scan = scanValues();
    const bool kept = scan.active && keptForTheScan(h.FunctionType);
    if (kept && scan.done[i]) {
        value = scan.values[i];
        g.FunctionSaturated[i] = scan.saturated[i];
        return true;
    }
    bool computed = true;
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
    case 6: computed = computeScript(f, values); break;
    default: break;
    }
    if (kept) {
        scan.done[i] = true;
        scan.values[i] = value;
        scan.saturated[i] = g.FunctionSaturated[i];
    }
    return computed;
}

} // namespace history
