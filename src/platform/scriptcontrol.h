#pragma once
// The script control of the history script functions: holds a script's code lines and runs one
// of its functions with a numeric argument. The language is the numeric part of VBScript:
//
//   Function F3(value)            ' functions with parameters; the result is assigned to the
//       Dim x                     ' function's own name
//       x = value ^ 2 Mod 7
//       If x > 3 Then ... ElseIf ... Else ... End If   (also on one line: If c Then s Else s)
//       For i = 1 To 10 Step 2 ... Next    Do [While|Until c] ... Loop [While|Until c]
//       Exit For / Exit Do / Exit Function, statements separated by ':' and lines joined by " _"
//   End Function
//
// Operators from the tightest: ^, unary -, * /, \, Mod, + -, comparisons (True is -1, False 0),
// Not, And, Or, Xor; And, Or, Xor and Not work bitwise on whole numbers. Built-ins: Abs, Sgn,
// Int, Fix, Round, Sqr, Exp, Log, Sin, Cos, Tan, Atn; functions of the same script call each
// other. Names ignore case; a name never assigned is 0. No strings, objects, files or texts run
// as code. Arguments are passed by value.
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>

namespace platform {

class ScriptError : public std::runtime_error {
public:
    enum class Kind { Compilation, Run };
    // line counts from 1; 0 when the error belongs to no line.
    ScriptError(Kind kind, int line, const QString &description);

    Kind kind() const { return m_kind; }
    int line() const { return m_line; }
    const QString &description() const { return m_description; }
    // "Compilation error in line 2: Expected 'Then'", "Run-time error in line 4: Division by zero"
    QString message() const;

private:
    Kind m_kind;
    int m_line;
    QString m_description;
};

// A script compiled once and run many times: a run allocates nothing once an earlier run has
// grown the value stack as deep. Names of the code may stand for values given with each run
// (slots): they read like numbers written in their place.
class CompiledScript {
public:
    // The slot that a name (in lower case) on a line (from 1) reads, or -1 for a plain name.
    using SlotOf = std::function<int(int line, const QString &name)>;

    CompiledScript();
    ~CompiledScript();
    CompiledScript(CompiledScript &&) noexcept;
    CompiledScript &operator=(CompiledScript &&) noexcept;

    // Compiles the lines; a script that does not compile keeps its error and runs nothing.
    void compile(const QStringList &lines, const SlotOf &slotOf = {});
    bool isCompiled() const;
    // The index of the script's function of that name (any case), or -1.
    int function(const QString &name) const;
    // Runs the function with one argument and the slots' values: its result, or false on an
    // error, which error() then tells.
    bool run(int function, double argument, std::span<const double> slotValues, double &result);
    // The compilation error, else the error of the last run that failed.
    ScriptError error() const;
    // The steps the last run took, also when it ended with an error; never above the budget.
    long stepsOfLastRun() const;

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

class ScriptControl {
public:
    // A run ends with a run-time error after this many statements, loop rounds and calls.
    static constexpr long StepBudget = 100'000;

    // Only "VBScript", in any case.
    QString Language = QStringLiteral("VBScript");
    // The script, one line per element.
    QStringList CodeLines;

    // Compiles the code lines and runs the function with one argument; its result. Throws
    // ScriptError for a script that does not compile, a function it does not hold, and an error
    // while it runs.
    double Run(const QString &functionName, double argument) const;
    // The same for a script compiled before, its function found (CompiledScript::function of
    // functionName, -1 when it holds none), with the slots' values.
    double Run(CompiledScript &script, int function, const QString &functionName, double argument,
               std::span<const double> slotValues) const;

    // The steps the last Run took, also when it ended with an error; never above StepBudget.
    long StepsOfLastRun() const { return m_steps; }

private:
    mutable long m_steps = 0;
};

} // namespace platform
