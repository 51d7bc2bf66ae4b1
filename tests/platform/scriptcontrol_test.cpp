/*
 * Checks ScriptControl, which takes a script from CodeLines and runs the function named in Run
 * with one numeric argument. It returns the number the function assigns to its own name, or throws
 * ScriptError with a kind, a line and a description. Table-driven cases cover operators, control
 * flow, built-ins, calls and recursion, then compile and run errors with the line they name, the
 * step budget and the Language setting. Each case uses a fresh control, so no script carries over
 * between cases.
 */
#include "platform/scriptcontrol.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace scriptcontrol_test {

using platform::ScriptControl;
using platform::ScriptError;

// A script whose first function is F1(value) with these lines as its body.
QStringList f1(const QStringList &body)
{
    return QStringList{"Function F1(value)"} + body + QStringList{"End Function"};
}

struct Case {
    const char *what;
    QStringList code;
    double argument;
    double expected;
};

// Loop cases: i = 1, 3, 5, 7, 9 sums to 25; the For down builds 54321 digit by digit; Exit For
// leaves at i = 8, since 64 > 50, with F1 = 7; Do Until adds 3 until it reaches 12; Loop While
// with -4 runs its body once. Built-ins: 2 - 1 - 3 - 2 + 2 + 4 + 1.23, and 4 + 1 + 2 + 0 + 1 + 0 +
// π.
TEST(ScriptControl, RunsTheNumericLanguage)
{
    const QStringList classify = f1({"If value < 0 Then", "  F1 = -1", "ElseIf value = 0 Then", "  F1 = 0",
                                     "Else", "  F1 = 1", "End If"});
    const Case cases[] = {
        {"the template", {"Function F3(value)", "\tF3=0", "End Function"}, 7, 0},
        {"products before sums", f1({"F1 = 2 + 3 * 4 - 8 / 2"}), 0, 10},
        {"a leading minus takes the whole power", f1({"F1 = -value ^ 2"}), 1.5, -2.25},
        {"powers from the left, a signed exponent", f1({"F1 = 2 ^ 3 ^ 2 + 2 ^ -1"}), 0, 64.5},
        {"\\ before Mod, * before \\", f1({"F1 = 17 Mod 12 \\ 2 * 2"}), 0, 2},
        {"\\ and Mod round halves to even first", f1({"F1 = (7.5 \\ 2.5) * 100 + (6.5 Mod 4) * 10 + -7 Mod 3"}), 0, 419},
        {"comparisons are -1 and 0, Not binds below them", f1({"F1 = (value > 1) And Not value > 5"}), 2, -1},
        {"And, Or, Xor and Not work on bits", f1({"F1 = (6 And 3) + (4 Or 1) * 10 + (5 Xor 1) * 100 + (Not 0)"}), 0,
         2 + 50 + 400 - 1},
        {"If below zero", classify, -5, -1},
        {"ElseIf", classify, 0, 0},
        {"Else", classify, 7, 1},
        {"If on one line", f1({"If value > 10 Then F1 = 1 Else F1 = 2 : F1 = F1 * 3"}), 3, 6},
        {"For with a step", f1({"For i = 1 To value Step 2", "  F1 = F1 + i", "Next"}), 9, 25},
        {"For down", f1({"For i = 5 To 1 Step -1 : F1 = F1 * 10 + i : Next i"}), 0, 54321},
        {"Exit For", f1({"For i = 1 To 100", "  If i * i > value Then Exit For", "  F1 = i", "Next"}), 50, 7},
        {"Do Until", f1({"Do Until F1 >= value", "  F1 = F1 + 3", "Loop"}), 10, 12},
        {"Loop While runs once at least", f1({"Do", "  F1 = F1 + 1", "Loop While F1 < value"}), -4, 1},
        {"Exit Do", f1({"Do While True", "  F1 = F1 + 1", "  If F1 = value Then Exit Do", "Loop"}), 4, 4},
        {"Exit Function", f1({"F1 = 1", "Exit Function", "F1 = 2"}), 0, 1},
        {"Dim, names in any case", f1({"Dim a, B", "A = VALUE : b = a * 2", "f1 = B"}), 4, 8},
        {"a name never assigned is 0", f1({"F1 = unset + 1"}), 0, 1},
        {"comments, Rem and joined lines", f1({"' note", "Rem note", "F1 = 1 + _", "   2 ' tail"}), 0, 3},
        {"rounding built-ins", f1({"F1 = Abs(-2) + Sgn(-3) + Int(-2.5) + Fix(-2.5) + Round(2.5) + Round(3.5) + Round(1.2345, 2)"}),
         0, 2 - 1 - 3 - 2 + 2 + 4 + 1.23},
        {"other built-ins", f1({"F1 = Sqr(16) + Exp(0) + Log(Exp(2)) + Sin(0) + Cos(0) + Tan(0) + Atn(1) * 4"}), 0,
         8 + std::numbers::pi},
        {"a call of another function", {"Function F2(value)", "F2 = twice(value) + 1", "End Function",
                                         "Function Twice(x)", "Twice = 2 * x", "End Function"}, 5, 11},
        {"recursion", {"Function F2(value)", "If value <= 1 Then F2 = 1 Else F2 = value * F2(value - 1)",
                       "End Function"}, 5, 120},
    };
    for (const Case &c : cases) {
        ScriptControl control;
        control.CodeLines = c.code;
        // The name is the text between the first space and '(' of the first line, lowercased. So
        // Function F2(value) gives f2, and the calling case runs F2, not Twice.
        const QString name = c.code.first().section(u'(', 0, 0).section(u' ', 1).toLower();  // "f1": any case runs it
        // A ScriptError is caught and recorded as a failure of this case, so the loop goes on to
        // the remaining cases.
        try {
            EXPECT_NEAR(control.Run(name, c.argument), c.expected, 1e-12) << c.what;
        } catch (const ScriptError &e) {
            ADD_FAILURE() << c.what << ": " << e.message().toStdString();
        }
    }
}

struct Failure {
    const char *what;
    QStringList code;
    double argument;
    ScriptError::Kind kind;
    int line;
    const char *description;
};

TEST(ScriptControl, TellsWhatFailedAndWhere)
{
    using Kind = ScriptError::Kind;
    const Failure cases[] = {
        {"an open parenthesis", f1({"F1 = (1 + 2"}), 0, Kind::Compilation, 2, "Expected ')'"},
        {"If without End If", f1({"If value > 0 Then", "F1 = 1"}), 0, Kind::Compilation, 4, "Expected 'If'"},
        {"no End Function", {"Function F1(value)", "F1 = 1"}, 0, Kind::Compilation, 2, "Expected 'End Function'"},
        {"no texts", f1({"F1 = \"1\""}), 0, Kind::Compilation, 2, "Invalid character"},
        {"no objects", f1({"Set x = CreateObject(1)"}), 0, Kind::Compilation, 2, "Syntax error"},
        {"Exit For outside a loop", f1({"Exit For"}), 0, Kind::Compilation, 2, "Invalid 'exit' statement"},
        {"code outside a function", {"x = 1"}, 0, Kind::Compilation, 1, "Expected 'Function'"},
        {"division by zero", f1({"F1 = 1", "F1 = 1 / value"}), 0, Kind::Run, 3, "Division by zero"},
        {"Mod by zero", f1({"F1 = 5 Mod value"}), 0.4, Kind::Run, 2, "Division by zero"},
        {"a root of a negative", f1({"F1 = Sqr(value)"}), -1, Kind::Run, 2, "Invalid procedure call or argument"},
        {"overflow", f1({"F1 = 10 ^ value"}), 400, Kind::Run, 2, "Overflow"},
        {"an unknown function", f1({"F1 = Shell(value)"}), 0, Kind::Run, 2, "Type mismatch: 'shell'"},
        {"wrong argument count", {"Function F1(value)", "F1 = G(1, 2)", "End Function", "Function G(x)", "End Function"},
         0, Kind::Run, 2, "Wrong number of arguments or invalid property assignment: 'g'"},
        {"an endless loop", f1({"Do", "Loop"}), 0, Kind::Run, 2, "The script ran beyond 100000 steps"},
        {"endless recursion", f1({"F1 = F1(value)"}), 0, Kind::Run, 2, "Out of stack space"},
    };
    for (const Failure &c : cases) {
        ScriptControl control;
        control.CodeLines = c.code;
        try {
            control.Run(QStringLiteral("F1"), c.argument);
            ADD_FAILURE() << c.what << ": ran";
        } catch (const ScriptError &e) {
            EXPECT_EQ(e.kind(), c.kind) << c.what;
            EXPECT_EQ(e.line(), c.line) << c.what;
            EXPECT_EQ(e.description(), QLatin1String(c.description)) << c.what;
        }
    }
}

TEST(ScriptControl, AScriptEndsAfterAHundredThousandStepsAtMost)
{
    // A step is a statement, a loop round or a call: the call, the For statement, one step a
    // round and the assignment after the loop. 99997 rounds take 100000 steps; one round more is
    // a step beyond them.
    ScriptControl control;
    control.CodeLines = f1({"For i = 1 To value", "Next", "F1 = i"});
    // For leaves i one past its end, so 99997 rounds return 99998, while 99998 rounds need one
    // step more than the budget.
    EXPECT_EQ(control.Run(QStringLiteral("F1"), 99997), 99998);
    try {
        control.Run(QStringLiteral("F1"), 99998);
        ADD_FAILURE() << "ran past the budget";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.description(), "The script ran beyond 100000 steps");
    }
}

TEST(ScriptControl, RunsOnlyWhatItHoldsInItsLanguage)
{
    ScriptControl control;
    control.CodeLines = f1({"F1 = value / 0"});
    try {
        control.Run(QStringLiteral("F1"), 1);
        ADD_FAILURE() << "ran";
    } catch (const ScriptError &e) {
        // A run error names its line after "Run-time error in line"; a function that is not found
        // gives a message with no line.
        EXPECT_EQ(e.message(), "Run-time error in line 2: Division by zero");
    }
    try {
        control.Run(QStringLiteral("F2"), 1);
        ADD_FAILURE() << "ran";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.message(), "Run-time error: Function not found: 'F2'");
    }
    // Assigning CodeLines replaces the script. Language accepts vbScript, and Run refuses JScript
    // with a compilation error.
    control.CodeLines = f1({"F1 = 2"});
    control.Language = QStringLiteral("vbScript");
    EXPECT_EQ(control.Run(QStringLiteral("f1"), 0), 2);
    control.Language = QStringLiteral("JScript");
    try {
        control.Run(QStringLiteral("F1"), 1);
        ADD_FAILURE() << "ran";
    } catch (const ScriptError &e) {
        EXPECT_EQ(e.message(), "Compilation error: Language not supported: JScript");
    }
}

} // namespace scriptcontrol_test
