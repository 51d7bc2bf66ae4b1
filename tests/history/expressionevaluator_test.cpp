#include "history/expressionevaluator.h"
#include "history_fixture.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <limits>

namespace expressionevaluator_test {

using core::global;
using historytest::HistoryFixture;

// Scope counts 610 at pixel 312 (456 nm) and 710 at pixel 313 (456.5 nm): 600 and 700 above the
// dark of 10, against 2000 of reference light.
class ExpressionEvaluator : public HistoryFixture {
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        setScope(0, [](int p) { return p == 312 ? 610.0 : p == 313 ? 710.0 : 10.0; });
    }

    // Compiles the text for F2, evaluates it in the mode and answers its value.
    static float value(const QString &text, uint8_t mode = core::ModeScope)
    {
        bool ok = false;
        EXPECT_TRUE(compile(text, ok, 2).isEmpty()) << text.toStdString();
        global.CurrentFunctionMode = mode;
        history::EvaluateHistoryExpression(2);
        return history::ExpressionTemps[history::Compiled(2).OperationCount - 1];
    }
};

TEST_F(ExpressionEvaluator, ChannelValuesAreInterpolatedInEachMeasureMode)
{
    struct Case {
        uint8_t mode;
        bool tile;
        float expected;  // halfway between the values at pixels 312 and 313
    };
    const std::vector<Case> cases{
        {core::ModeScope, false, 660},
        {core::ModeAbsorbance, false, float((std::log10(2000.0 / 600) + std::log10(2000.0 / 700)) / 2)},
        {core::ModeTransmittance, false, 32.5f},     // 30 % and 35 %
        {core::ModeTransmittance, true, 32.5f * 0.9f},  // the tile of pixel 312, not interpolated
        {core::ModeIrradiance, false, 650},          // counts x 2 (times) / 2 (calibration)
    };
    global.WhiteTile[0][312] = 0.9;
    global.WhiteTile[0][313] = 0.5;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << int(c.mode) << (c.tile ? " tile" : ""));
        core::MainUi().setChecked(ui::Tile1, c.tile);
        EXPECT_FLOAT_EQ(value(QStringLiteral("m(456.25)"), c.mode), c.expected);
        EXPECT_EQ(history::Compiled(2).OperationCodes[1], 'i');
    }
    EXPECT_FLOAT_EQ(value(QStringLiteral("m(456)")), 610) << "on a pixel its own value";
}

TEST_F(ExpressionEvaluator, OperationsRunInSinglesWithTheirGuards)
{
    struct Case {
        const char *text;
        float expected;
    };
    const std::vector<Case> cases{
        {"0.234", 0.234f},
        {"-m(456)+2", -608},
        {"2*m(456)/4", 305},
        {"s2(400)-s1(400)-m(456)", -610},
        {"log10(0)", -7.9999175f},   // ln(1e-8) x 0.43429
        {"log10(0-5)", -7.9999175f},
        {"log10(100)", 1.9999794f},  // the factor 0.43429, not 1 / ln 10
        {"log(0)", -18.420681f},
        {"exp(1)", 2.7182817f},
        {"sqrt(0-4)", 0},
        {"sqrt(m(456)-610+16)", 4},
        {"1/0", 100000},
        {"1/(0-0.000001)", -100000},
        {"1/0.00002", 50000},        // outside the guard
        {"123456789012345678901234", 1.2345679e23f},  // read whole
        // Beyond a float: its largest value of that sign, never infinite or NaN.
        {"exp(100)", std::numeric_limits<float>::max()},
        {"0-exp(100)*2", -std::numeric_limits<float>::max()},
        {"0*99999999999999999999/0/0/0/0", 0},
    };
    for (const Case &c : cases)
        EXPECT_FLOAT_EQ(value(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST_F(ExpressionEvaluator, TheLastPixelIsReadAloneAndNothingPastTheRow)
{
    // The device's last pixel is 999 (799.5 nm); what lies beyond it in the row is no scan.
    global.ScopeData[0][999] = 500;
    global.ScopeData[0][1000] = 1e6;
    global.SaturationSetting = 1;
    global.SaturatedPixels[0][1000] = 1;
    EXPECT_FLOAT_EQ(value(QStringLiteral("m(799.5)")), 500);
    EXPECT_FALSE(global.FunctionSaturated[1]);

    // A channel gone since the compile reads nothing and gives 0.
    global.ScopeData[2][200] = 77;
    bool ok = false;
    compile(QStringLiteral("s2(400)+1"), ok, 3);
    global.NrOfChannels = 2;
    history::EvaluateHistoryExpression(3);
    EXPECT_FLOAT_EQ(history::ExpressionTemps[1], 1);
}

TEST_F(ExpressionEvaluator, ASaturatedNeighbourMarksTheFunctionOnlyWhileDetectionIsOn)
{
    global.SaturatedPixels[0][313] = 1;
    struct Case {
        int16_t setting;
        const char *text;
        bool marked;
    };
    const std::vector<Case> cases{
        {1, "m(456.25)", true},   // pixels 312 and 313
        {1, "m(456.5)", true},    // pixel 313 itself
        {1, "m(455.75)", false},  // pixels 311 and 312
        {0, "m(456.25)", false},
    };
    for (const Case &c : cases) {
        global.SaturationSetting = c.setting;
        global.FunctionSaturated = {};
        value(QString::fromLatin1(c.text));
        EXPECT_EQ(global.FunctionSaturated[1], c.marked) << c.text << " setting " << c.setting;
        EXPECT_FALSE(global.FunctionSaturated[0]);
    }
}

} // namespace expressionevaluator_test
