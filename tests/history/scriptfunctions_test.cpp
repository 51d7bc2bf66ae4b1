/*
 * Tests how a script function's code gets the current values of other functions substituted before
 * it runs. The fixture types F1, F2, F4 and F5 as value functions, F3 and F7 as scripts, F6 as a
 * view spectrum and F8 as none. valueOf looks each value up and counts how often it is asked for.
 * The decimal separator is saved and restored because the tests set it to a comma.
 */
#include "history/scriptfunctions.h"
#include "history_fixture.h"
#include "platform/scriptcontrol.h"
#include "state/kit/formatsettings.h"

#include <map>

namespace scriptfunctions_test {

using core::global;

class ScriptFunctions : public historytest::HistoryFixture {
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        // F3 is the script that runs; the others: value functions (1, 2, 4, 5 are 2, 1, 4, 5),
        // a view spectrum (F6), another script (F7), none (F8).
        const std::map<int, uint8_t> types{{1, 2}, {2, 1}, {3, 6}, {4, 4}, {5, 5}, {6, 3}, {7, 6}, {8, 0}};
        for (const auto &[f, type] : types)
            global.HcfFunctions[std::size_t(f - 1)].FunctionType = type;
        separator = kit::formatSettings().DecimalSeparator;
    }
    void TearDown() override
    {
        kit::formatSettings().DecimalSeparator = separator;
        HistoryFixture::TearDown();
    }

    // The value of each function for this scan, and how often it was asked.
    std::map<int, double> values{{1, 1.5}, {2, -1.5}, {4, 12345678901.0}, {5, 0.00001234}};
    std::map<int, int> asked;
    // values.at throws for functions with no value, so asking for F3, F6, F7 or F8 makes the test
    // fail.
    std::function<double(int)> valueOf = [this](int e) {
        ++asked[e];
        return values.at(e);
    };
    QChar separator;
};

TEST_F(ScriptFunctions, NamesOfValueFunctionsBecomeTheirValues)
{
    // Set to a comma to show that substituted values still use a point.
    kit::formatSettings().DecimalSeparator = u',';
    platform::ScriptControl control;
    control.CodeLines = {
        "Function F3(value)",
        "  F3 = F1 * 2",
        "  f3 = f1 + F1 - f2",
        "  F3 = F4 + F5",
        "  F3 = F6 + F7 + F8 ' left alone",
        "  F3 = F6 * F1",
        "End Function",
    };
    std::array<bool, 9> referenced{};
    referenced.fill(true);
    // Function 3 is the running script. referenced starts all true, so the result shows which
    // entries the call resets.
    history::SubstituteScriptFunctionValues(control, 3, referenced, valueOf);
    EXPECT_EQ(control.CodeLines, QStringList({
                                     "Function F3(value)",
                                     "  F3 = 1.5 * 2",
                                     "  f3 = 1.5 + 1.5 - (-1.5)",
                                     "  F3 = 1.23456789E10 + 1.234E-5",
                                     "  F3 = F6 + F7 + F8 ' left alone",
                                     "  F3 = F6 * 1.5",
                                     "End Function",
                                 }));
    // Afterwards only entries 1, 2, 4 and 5 are true, the value functions found in the code. Names
    // match regardless of case, as f1 shows.
    EXPECT_EQ(referenced, (std::array<bool, 9>{false, true, true, false, true, true, false, false, false}));
    // F1 occurs four times but is asked for once.
    EXPECT_EQ(asked, (std::map<int, int>{{1, 1}, {2, 1}, {4, 1}, {5, 1}})) << "each value once a scan";
}

TEST_F(ScriptFunctions, ValueTextsHoldTenDigitsAndBindAsTheFunction)
{
    kit::formatSettings().DecimalSeparator = u',';
    // Up to ten significant digits are kept. Exponent form is used below 0.0001 and from 1E10, and
    // negatives are wrapped in parentheses.
    const std::pair<double, const char *> texts[] = {
        {2.5, "2.5"},           {0.0001, "0.0001"},          {0.00009, "9E-5"},
        {9999999999, "9999999999"}, {1e10, "1E10"},          {1.0 / 3, "0.3333333333"},
        {-2.5, "(-2.5)"},       {0, "0"},
    };
    for (const auto &[value, text] : texts)
        EXPECT_EQ(history::ScriptValueText(value), QLatin1String(text)) << value;

    // "F1^2" with F1 = -1.5 stands for (F1)^2, not -(1.5^2).
    values[1] = -1.5;
    platform::ScriptControl control;
    control.CodeLines = {"Function F3(value)", "F3 = F1^2 + value", "End Function"};
    std::array<bool, 9> referenced{};
    history::SubstituteScriptFunctionValues(control, 3, referenced, valueOf);
    // (-1.5)^2 + 1 = 3.25, whereas without the parentheses it would be -2.25 + 1.
    EXPECT_EQ(control.Run("F3", 1), 3.25);
}

} // namespace scriptfunctions_test
