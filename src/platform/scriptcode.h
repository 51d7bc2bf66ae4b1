#pragma once
// The compiled form of a script of the script control, shared by its compiler
// (scriptcompiler.cpp), the machine that runs it (scriptmachine.cpp) and the control itself.
#include "platform/scriptcontrol.h"

#include <QHash>
#include <QStringList>

#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace platform {

namespace scriptcode {

enum class Op {
    Number, Slot, Name, Call, Negate, Not,
    Power, Multiply, Divide, IntDivide, Modulo, Add, Subtract,
    Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, And, Or, Xor,
};

struct Expr {
    Op op = Op::Number;
    double number = 0;
    QString name;
    std::vector<std::unique_ptr<Expr>> args;  // operands, or a call's arguments
    int line = 0;
    // Resolved after parsing: a slot's index; for a name or call whether it names its own
    // function, its variable in the frame, the function or the built-in of that name (-1: none).
    int slot = -1;
    bool self = false;
    int variable = -1;
    int function = -1;
    int builtIn = -1;
};
using ExprPtr = std::unique_ptr<Expr>;

struct Stmt;
using Block = std::vector<std::unique_ptr<Stmt>>;

enum class StmtKind { Assign, Call, If, For, Do, ExitFunction, ExitFor, ExitDo };
enum class DoTest { None, While, Until };

struct Stmt {
    StmtKind kind = StmtKind::Assign;
    int line = 0;
    QString name;                                   // assigned variable, loop counter
    ExprPtr value;                                  // assigned value, call, For's start
    ExprPtr limit;                                  // For's end
    ExprPtr step;                                   // For's step (1 without)
    std::vector<std::pair<ExprPtr, Block>> branches; // If and ElseIf
    Block body;                                     // Else; loop body
    DoTest preTest = DoTest::None;
    DoTest postTest = DoTest::None;
    ExprPtr condition;                              // Do's test
    // Resolved: the assigned name is the function's own, or its variable in the frame.
    bool self = false;
    int variable = -1;
};

struct Function {
    QString name;
    QStringList params;
    Block body;
    int line = 0;
    // The names the function assigns, its parameters first: a frame holds one value for each.
    QStringList variables;
};

using Program = QHash<QString, std::shared_ptr<Function>>;

enum BuiltIn { Abs, Sgn, IntPart, Fix, Round, Sqr, Exp, Log, Sin, Cos, Tan, Atn };

// The built-ins' names in lower case, in the order of BuiltIn.
const QStringList &builtInNames();

struct CompiledProgram {
    std::vector<std::shared_ptr<Function>> functions;
    QHash<QString, int> index;  // function names
};

enum class Fault { Overflow, DivisionByZero, InvalidCall, OutOfStack, WrongArguments, TypeMismatch, Steps };

// What made a run fail: the text is made only when someone asks.
struct RunFault {
    Fault fault = Fault::Overflow;
    int line = 0;
    const QString *name = nullptr;
};

// The text of a run's fault.
QString describe(const RunFault &f);

} // namespace scriptcode

struct CompiledScript::Impl {
    scriptcode::CompiledProgram program;
    std::optional<ScriptError> compileError;
    scriptcode::RunFault fault;
    std::vector<double> values;
    std::vector<unsigned char> assigned;
    long steps = 0;
};

} // namespace platform
