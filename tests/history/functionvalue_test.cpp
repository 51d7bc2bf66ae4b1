#include "history/functionvalue.h"
#include "history/scriptfunctions.h"
#include "history_fixture.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <cmath>

namespace functionvalue_test {

using core::global;
using HCF = core::Global::HCFrecord;

// Absorbance of a scope of 1010 against dark 10 and reference 2010: log10(2).
constexpr double kLog2 = 0.30102999566;

class FunctionValue : public historytest::HistoryFixture {
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        core::Global &g = global;
        g.ProgramDir = dir.path() + u'/';
        for (std::size_t ch = 0; ch < 3; ++ch)
            g.WavelengthCoefs[ch] = {300, 0.5, 0, 0, 0};
        setScope(0, [](int) { return 1010.0; });
        // Channel 1: a peak of 1000 counts at pixel 200 (400 nm) on the dark level.
        setScope(1, [](int p) { return 10 + 1000 * std::exp(-std::pow((p - 200) / 8.0, 2)); });
    }

    static HCF function(uint8_t type, uint8_t channel, uint8_t mode)
    {
        HCF h;
        h.FunctionType = type;
        h.Channel = channel;
        h.MeasureMode = mode;
        return h;
    }
    static double value(int f, double before = 0)
    {
        history::FunctionValues values{};
        values[static_cast<std::size_t>(f)] = before;
        history::ComputeFunctionValue(f, values);
        return values[static_cast<std::size_t>(f)];
    }
};

TEST_F(FunctionValue, EachTypeOnTheFixtureScansInItsOwnMode)
{
    core::Global &g = global;
    HCF integral = function(1, 0, core::ModeAbsorbance);
    integral.FromWavelength = 400;
    integral.ToWavelength = 450;
    integral.MultiplyFactor = 2;
    HCF peak = function(4, 1, core::ModeScope);
    peak.FromWavelength = 350;
    peak.ToWavelength = 450;
    g.HcfFunctions = {integral, function(2, 0, core::ModeAbsorbance), peak};
    bool ok = true;
    history::CompileHistoryExpression(QStringLiteral("m(400)*2"), 2, ok);
    ASSERT_TRUE(ok);

    g.CurrentFunctionMode = core::ModeScope;
    EXPECT_NEAR(value(0), 2 * 50 * kLog2, 1e-3);
    EXPECT_EQ(g.CurrentFunctionMode, core::ModeAbsorbance);
    EXPECT_NEAR(value(1), 2 * kLog2, 1e-5);
    EXPECT_NEAR(value(2), 400, 0.05);
    g.HcfFunctions[2].PeakOutput = 1;
    EXPECT_NEAR(value(2), 1010, 10);

    // No value of their own: what the scan record holds stays.
    for (uint8_t type : {0, 3, 7, 8}) {
        g.HcfFunctions[3] = function(type, 0, core::ModeAbsorbance);
        EXPECT_EQ(value(3, 7.5), 7.5) << int(type);
    }
}

TEST_F(FunctionValue, OxygenOrConcentrationByTheApplicationThatIsOnWithTheirSaturation)
{
    core::Global &g = global;
    g.HcfFunctions[0] = function(5, 2, core::ModeScope);
    setScope(2, [](int) { return 510.0; });  // 500 counts above the dark
    g.OxPeakWavelength[2] = 500;
    g.OxIo[2] = 1000;
    g.OxK[2] = 0.01;
    g.ChemPeak[2] = 500;
    g.ChemWidth[2] = 10;
    g.ChemCoefs[2] = {1, 10, 0, 0};
    g.SaturationSetting = 1;
    g.SaturatedPixels.assign(3, std::vector<uint32_t>(core::MaxPixels, 0));
    g.SaturatedPixels[2][400] = 1;  // 500 nm

    EXPECT_EQ(value(0, 3), 3) << "neither application on";
    core::MainUi().setChecked(ui::OxygenEnabled1, true);
    EXPECT_NEAR(value(0), (1000.0 / 500 - 1) / 0.01, 1e-3);  // Io / I = 1 + K c
    EXPECT_TRUE(g.FunctionSaturated[0]);

    core::MainUi().setChecked(ui::OxygenEnabled1, false);
    core::MainUi().setChecked(ui::ChemEnabled1, true);
    setScope(2, [](int) { return 1010.0; });
    g.SaturatedPixels[2][400] = 0;
    EXPECT_NEAR(value(0), 1 + 10 * kLog2, 1e-3);
    EXPECT_FALSE(g.FunctionSaturated[0]);
}

TEST_F(FunctionValue, AScriptRunsOnTheValuesOfTheFunctionsItNamesAndTakesTheirSaturation)
{
    core::Global &g = global;
    g.HcfFunctions[0] = function(2, 0, core::ModeScope);
    g.HcfFunctions[1] = function(6, 0, core::ModeScope);
    g.HcfFunctions[2] = function(6, 0, core::ModeScope);
    bool ok = true;
    history::CompileHistoryExpression(QStringLiteral("m(400)*2"), 1, ok);
    ASSERT_TRUE(ok);
    g.SaturationSetting = 1;
    g.SaturatedPixels.assign(3, std::vector<uint32_t>(core::MaxPixels, 0));
    g.SaturatedPixels[0][200] = 1;  // 400 nm
    kit::WriteTextLines(dir.file("F2_script.txt"), {"Function F2(value)", "\tF2 = f1 * 2 + value", "End Function"});
    kit::WriteTextLines(dir.file("F3_script.txt"), {"Function F3(value)", "\tF3 = value / 0", "End Function"});

    // F1 is 2 x 1010 for this scan, whatever the record holds for it.
    history::FunctionValues values{3, 5, 9};
    history::ComputeFunctionValue(1, values);
    EXPECT_EQ(values[1], 2 * 2020 + 5);
    EXPECT_TRUE(g.FunctionSaturated[1]) << "F1, which it names, is saturated";

    history::ComputeFunctionValue(2, values);
    EXPECT_EQ(values[2], 9) << "a failing run keeps the value";
    EXPECT_FALSE(g.FunctionSaturated[2]) << "names no saturated function";

    // Edited during a run: the next scan takes the edit.
    kit::WriteTextLines(dir.file("F2_script.txt"), {"Function F2(value)", "\tF2 = -1", "End Function"});
    values[1] = 5;
    history::ComputeFunctionValue(1, values);
    EXPECT_EQ(values[1], -1);
    EXPECT_FALSE(g.FunctionSaturated[1]);

    // A missing script is written from the template, which gives 0.
    g.HcfFunctions[3] = function(6, 0, core::ModeScope);
    values[3] = 4;
    history::ComputeFunctionValue(3, values);
    EXPECT_EQ(values[3], 0);
    EXPECT_EQ(kit::ReadTextLines(dir.file("F4_script.txt")),
              (QStringList{"Function F4(value)", "\tF4=0", "End Function"}));
}

TEST_F(FunctionValue, AScriptTakesEveryFunctionItNamesAsComputedForThisScan)
{
    core::Global &g = global;
    // The record of a scan of channel 0 before F1's column: F2 comes later, F3 is of channel 1
    // and never computed in this scan; both marks are stale.
    g.HcfFunctions[0] = function(6, 0, core::ModeScope);
    g.HcfFunctions[1] = function(2, 0, core::ModeScope);
    g.HcfFunctions[2] = function(1, 1, core::ModeScope);
    g.HcfFunctions[2].FromWavelength = 399.5;
    g.HcfFunctions[2].ToWavelength = 400.5;
    g.HcfFunctions[2].MultiplyFactor = 1;
    g.HcfFunctions[3] = function(6, 0, core::ModeScope);
    bool ok = true;
    history::CompileHistoryExpression(QStringLiteral("m(400)*2"), 2, ok);
    ASSERT_TRUE(ok);
    g.FunctionSaturated = {false, true, true};
    g.SaturationSetting = 1;
    g.SaturatedPixels.assign(3, std::vector<uint32_t>(core::MaxPixels, 0));

    struct Case {
        const char *line;
        double expected;
    };
    // Channel 1 around pixel 200: 10 + 1000 exp(-((p - 200) / 8)^2); the integral from 399.5 to
    // 400.5 nm is two trapezoids of 0.5 nm over pixels 199, 200 and 201.
    const double edge = 10 + 1000 * std::exp(-1.0 / 64);
    const double peakIntegral = 0.5 * (edge + 1010) / 2 * 2;
    const std::vector<Case> cases{
        {"F1 = F2 + 0*F3", 2020},
        {"If F2 > 0 Then F1 = Sqr(F2 - 1939) + F3 Else F1 = -1", 9 + peakIntegral},
        // Another script (and so a cycle of scripts) stays a plain name, which is 0.
        {"F1 = F4 + F1 + 1", 1},
    };
    kit::WriteTextLines(dir.file("F4_script.txt"), {"Function F4(value)", "\tF4 = F1 + 1", "End Function"});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        kit::WriteTextLines(dir.file("F1_script.txt"), {"Function F1(value)", QString::fromLatin1(c.line), "End Function"});
        history::LoadScriptFunction(1);
        history::FunctionValues values{};
        history::ComputeFunctionValue(0, values);
        EXPECT_NEAR(values[0], c.expected, 1e-3);
        EXPECT_FALSE(g.FunctionSaturated[0]) << "the marks of this scan, not the stale ones";
    }

    g.SaturatedPixels[1][200] = 1;
    kit::WriteTextLines(dir.file("F1_script.txt"), {"Function F1(value)", "F1 = F3", "End Function"});
    history::LoadScriptFunction(1);
    EXPECT_NEAR(value(0), peakIntegral, 1e-3);
    EXPECT_TRUE(g.FunctionSaturated[0]) << "F3's pixel of channel 1 is saturated";
}

TEST_F(FunctionValue, AScriptReadsEachNamedValueAsItsTenDigitTextWouldReadOnEveryScan)
{
    core::Global &g = global;
    g.HcfFunctions[0] = function(2, 0, core::ModeScope);
    g.HcfFunctions[1] = function(6, 0, core::ModeScope);
    struct Case {
        const char *expression;  // F1, of channel 0 (1010 counts at 400 nm)
        const char *line;        // of F2's script
        double expected;
    };
    const std::vector<Case> cases{
        // A negative value is put in parentheses: -1 squared is 1.
        {"m(400)/1010-2", "F2 = F1 ^ 2 + 10 * -F1 ^ 2", 1 - 10},
        // Ten significant digits of the single 1/3: 0.3333333433.
        {"m(400)/3030", "F2 = F1 * 3", 1.0000000299},
        // The exponent form of the single 1.01E12 (1010000003072): 1.010000003E12.
        {"m(400)*1000000*1000", "F2 = F1 / 1E12", 1.010000003},
        // The name replaced within a longer one: F12 reads 10102; F1x does not compile, the value
        // stays.
        {"m(400)", "F2 = F12", 10102},
        {"m(400)", "F2 = F1 + F1x", 7},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line);
        bool ok = true;
        history::CompileHistoryExpression(QString::fromLatin1(c.expression), 1, ok);
        ASSERT_TRUE(ok);
        kit::WriteTextLines(dir.file("F2_script.txt"), {"Function F2(value)", QString::fromLatin1(c.line), "End Function"});
        history::LoadScriptFunction(2);
        EXPECT_NEAR(value(1, 7), c.expected, 1e-12);
    }

    // Compiled once, the script takes each scan's values.
    bool ok = true;
    history::CompileHistoryExpression(QStringLiteral("m(400)"), 1, ok);
    kit::WriteTextLines(dir.file("F2_script.txt"), {"Function F2(value)", "F2 = F1 * 2 + value", "End Function"});
    history::LoadScriptFunction(2);
    for (const double counts : {1010.0, 2010.0, 510.0}) {
        setScope(0, [counts](int) { return counts; });
        EXPECT_EQ(value(1, 1), 2 * counts + 1) << counts;
    }
}

} // namespace functionvalue_test
