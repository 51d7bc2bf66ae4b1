/*
 * Runs compiled scripts by walking their statement and expression trees. CompiledScript::run
 * resets the steps, checks the function index and forces round-to-nearest. It then builds a
 * Machine over the script's own value stack, assigned flags, step counter and fault record, and
 * calls the function with one argument. Every call keeps its frame on that one growable stack: it
 * pushes its arguments, pads up to the function's variable count with unassigned zeros, runs the
 * body and pops back to where it began. The first fault is recorded and sets m_failed, after which
 * statements and expressions return at once.
 */
#include "platform/scriptcode.h"

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>

namespace platform {

namespace scriptcode {

// --- running ----------------------------------------------------------------------------------

enum class Flow { Normal, ExitFunction, ExitFor, ExitDo };

// A user call made while 200 are already running fails with Out of stack space, rather than
// recursing deeper on the C++ stack.
constexpr int kMaxCallDepth = 200;

// Only WrongArguments and TypeMismatch read the name, and each fail of those two in this file
// passes one.
QString describe(const RunFault &f)
{
    switch (f.fault) {
    case Fault::Overflow: return QStringLiteral("Overflow");
    case Fault::DivisionByZero: return QStringLiteral("Division by zero");
    case Fault::InvalidCall: return QStringLiteral("Invalid procedure call or argument");
    case Fault::OutOfStack: return QStringLiteral("Out of stack space");
    case Fault::WrongArguments:
        return QStringLiteral("Wrong number of arguments or invalid property assignment: '%1'").arg(*f.name);
    case Fault::TypeMismatch: return QStringLiteral("Type mismatch: '%1'").arg(*f.name);
    case Fault::Steps: return QStringLiteral("The script ran beyond %1 steps").arg(ScriptControl::StepBudget);
    }
    return {};
}

// One running call. Its variables are indexed from base, parameters first, and result holds what
// was assigned to the function's own name.
struct Frame {
    const Function *function = nullptr;
    std::size_t base = 0;  // its variables on the value stack
    double result = 0;
};

// True is -1 with all bits set, so Not True (~-1) is 0 and And, Or and Xor on comparisons work bit
// by bit.
double truth(bool b)
{
    return b ? -1 : 0;
}

// Runs a compiled program on a value stack kept between runs. A fault ends the run: every step
// returns at once once m_failed is set.
class Machine {
public:
    // Holds the caller's vectors, so the stack grown in one run is reused by the next.
    Machine(const CompiledProgram &program, std::span<const double> slotValues, std::vector<double> &values,
            std::vector<unsigned char> &assigned, long &steps, RunFault &fault)
        : m_program(program), m_slots(slotValues), m_values(values), m_assigned(assigned), m_steps(steps), m_fault(fault)
    {
        m_steps = 0;
    }

    bool failed() const { return m_failed; }

    double callWithArgument(int function, double argument, int line)
    {
        const std::size_t base = m_top;
        push(argument);
        const double result = callUser(function, base, 1, line);
        m_top = base;
        return result;
    }

private:
    // Only the first fault is kept. It returns 0 so callers can return fail(...) as a value.
    double fail(Fault fault, int line, const QString *name = nullptr)
    {
        if (!m_failed)
            m_fault = {fault, line, name};
        m_failed = true;
        return 0;
    }

    // The stack grows to at least 64 and then doubles (0 to 64 to 128), and the assigned flags are
    // resized along with it. A pushed value counts as assigned.
    void push(double v)
    {
        if (m_top >= m_values.size()) {
            m_values.resize(std::max<std::size_t>(64, 2 * m_values.size()));
            m_assigned.resize(m_values.size());
        }
        m_values[m_top] = v;
        m_assigned[m_top] = 1;
        ++m_top;
    }

    // The checks run in order: argument count, then call depth, then the step budget. The
    // arguments pushed at argBase become the frame's first variables.
    double callUser(int index, std::size_t argBase, std::size_t argc, int line)
    {
        const Function &f = *m_program.functions[std::size_t(index)];
        if (qsizetype(argc) != f.params.size())
            return fail(Fault::WrongArguments, line, &f.name);
        if (m_depth >= kMaxCallDepth)
            return fail(Fault::OutOfStack, line);
        if (!count(line))
            return 0;
        // This pads to the variable count. Example: a function with 1 parameter and 3 variables,
        // called with base 5 and top 6, pushes stack slots 6 and 7.
        while (m_top < argBase + std::size_t(f.variables.size())) {
            push(0);
            // The flag is cleared so that a local not yet assigned, named like a function, still
            // reads as a call of it (see Op::Name).
            m_assigned[m_top - 1] = 0;
        }
        Frame frame{&f, argBase, 0};
        ++m_depth;
        run(f.body, frame);
        --m_depth;
        // The result is 0 when the body never assigned the function's name; the caller pops the
        // frame.
        return frame.result;
    }

    // The step about to run; the one past the budget does not.
    bool count(int line)
    {
        // The 100000th step runs and the next one fails, so the steps never exceed the budget.
        if (m_steps >= ScriptControl::StepBudget) {
            fail(Fault::Steps, line);
            return false;
        }
        ++m_steps;
        return true;
    }

    double overflowChecked(double value, int line)
    {
        // An infinite or NaN result of arithmetic becomes an Overflow.
        return std::isfinite(value) ? value : fail(Fault::Overflow, line);
    }

    // A whole number as the language converts one: nearest, a half to the even neighbour.
    int64_t wholeNumber(double value, int line, int64_t limit = std::numeric_limits<int32_t>::max())
    {
        // nearbyint follows the rounding mode that run sets to nearest: 2.5 becomes 2 and 3.5
        // becomes 4.
        const double rounded = std::nearbyint(value);
        // The negated test also catches NaN, which fails every comparison. With the default limit,
        // 2147483648 overflows.
        if (!(std::fabs(rounded) <= double(limit))) {
            fail(Fault::Overflow, line);
            return 0;
        }
        return int64_t(rounded);
    }

    void assign(Frame &frame, const Stmt &s, double value)
    {
        // Assigning to the function's own name sets the frame's result, not a stack variable.
        if (s.self) {
            frame.result = value;
            return;
        }
        const std::size_t k = frame.base + std::size_t(s.variable);
        m_values[k] = value;
        m_assigned[k] = 1;
    }

    double variable(const Frame &frame, const Stmt &s) const
    {
        return s.self ? frame.result : m_values[frame.base + std::size_t(s.variable)];
    }

    // Stops at the first flow that is not Normal and passes an Exit up to the enclosing loop or
    // call. After a fault it returns ExitFunction, so the loops around it stop too.
    Flow run(const Block &block, Frame &frame)
    {
        for (const auto &s : block) {
            const Flow flow = run(*s, frame);
            if (flow != Flow::Normal)
                return flow;
            if (m_failed)
                return Flow::ExitFunction;
        }
        return Flow::Normal;
    }

    // Whether a Do's test (While or Until, none never) ends the loop; also on an error.
    bool endsLoop(const Stmt &s, DoTest test, Frame &frame)
    {
        if (test == DoTest::None)
            return false;
        const double c = eval(*s.condition, frame);
        // While ends on a zero condition and Until on a nonzero one. Example: While with c = 0
        // gives false != true, which is true, so the loop ends.
        return m_failed || (c != 0) != (test == DoTest::While);
    }

    Flow run(const Stmt &s, Frame &frame)
    {
        // Each statement costs one step, counted before it runs.
        if (!count(s.line))
            return Flow::ExitFunction;
        switch (s.kind) {
        case StmtKind::Assign: {
            const double v = eval(*s.value, frame);
            if (!m_failed)
                assign(frame, s, v);
            return Flow::Normal;
        }
        case StmtKind::Call:
            evalCall(*s.value, frame);
            return Flow::Normal;
        case StmtKind::If:
            // Conditions are tried in order and the first nonzero one runs its body. s.body runs
            // when none holds.
            for (const auto &[condition, body] : s.branches) {
                const double c = eval(*condition, frame);
                if (m_failed)
                    return Flow::ExitFunction;
                if (c != 0)
                    return run(body, frame);
            }
            return run(s.body, frame);
        case StmtKind::For: {
            // Start, limit and step are evaluated once, in that order, before the first round.
            const double start = eval(*s.value, frame);
            const double limit = m_failed ? 0 : eval(*s.limit, frame);
            const double step = m_failed ? 0 : s.step ? eval(*s.step, frame) : 1.0;
            if (m_failed)
                return Flow::ExitFunction;
            assign(frame, s, start);
            for (;;) {
                // The variable is read again each round, so assignments to it in the body take
                // effect.
                const double v = variable(frame, s);
                // The sign of the step picks the test. For i = 1 To 10 Step 2 runs with 1, 3, 5, 7
                // and 9 and leaves i at 11. A step of 0 loops until an Exit or the budget.
                if (step >= 0 ? v > limit : v < limit)
                    return Flow::Normal;
                const Flow flow = run(s.body, frame);
                if (m_failed)
                    return Flow::ExitFunction;
                // Exit For ends only this loop; Exit Do and Exit Function pass up.
                if (flow == Flow::ExitFor)
                    return Flow::Normal;
                if (flow != Flow::Normal)
                    return flow;
                // Each further round costs a step, so a loop with an empty body still ends at the
                // budget.
                if (!count(s.line))
                    return Flow::ExitFunction;
                const double next = overflowChecked(variable(frame, s) + step, s.line);
                if (m_failed)
                    return Flow::ExitFunction;
                assign(frame, s, next);
            }
        }
        case StmtKind::Do:
            for (;;) {
                // The pre-test comes before each round and the post-test after it. With neither,
                // only an Exit or the budget ends the loop.
                if (endsLoop(s, s.preTest, frame))
                    return m_failed ? Flow::ExitFunction : Flow::Normal;
                const Flow flow = run(s.body, frame);
                if (m_failed)
                    return Flow::ExitFunction;
                if (flow == Flow::ExitDo)
                    return Flow::Normal;
                if (flow != Flow::Normal)
                    return flow;
                if (endsLoop(s, s.postTest, frame))
                    return m_failed ? Flow::ExitFunction : Flow::Normal;
                if (!count(s.line))
                    return Flow::ExitFunction;
            }
        case StmtKind::ExitFunction:
            return Flow::ExitFunction;
        case StmtKind::ExitFor:
            return Flow::ExitFor;
        case StmtKind::ExitDo:
            return Flow::ExitDo;
        }
        return Flow::Normal;
    }

    double evalCall(const Expr &e, Frame &frame)
    {
        const std::size_t base = m_top;
        // Arguments are evaluated left to right and pushed so they lie together from base, which
        // becomes a user function's frame base.
        for (const auto &a : e.args) {
            const double v = eval(*a, frame);
            if (m_failed)
                return 0;
            push(v);
        }
        const std::size_t argc = m_top - base;
        double result = 0;
        if (e.function >= 0)
            result = callUser(e.function, base, argc, e.line);
        else
            result = builtIn(e, std::span<const double>(m_values).subspan(base, argc));
        m_top = base;
        return result;
    }

    bool isAssigned(const Frame &frame, const Expr &e) const
    {
        return e.variable >= 0 && m_assigned[frame.base + std::size_t(e.variable)] != 0;
    }

    double eval(const Expr &e, Frame &frame)
    {
        switch (e.op) {
        case Op::Number:
            return e.number;
        case Op::Slot:
            return m_slots[std::size_t(e.slot)];
        // A name resolves in this order: the function's own name, then an assigned variable, then
        // a call without arguments, and otherwise 0.
        case Op::Name:
            if (e.self)
                return frame.result;
            if (isAssigned(frame, e))
                return m_values[frame.base + std::size_t(e.variable)];
            if (e.function >= 0 || e.builtIn >= 0)
                return evalCall(e, frame);
            return 0;  // never assigned
        case Op::Call:
            // Calling an assigned variable with arguments is a type mismatch.
            if (isAssigned(frame, e))
                return fail(Fault::TypeMismatch, e.line, &e.name);
            return evalCall(e, frame);
        case Op::Negate:
            return -eval(*e.args[0], frame);
        case Op::Not: {
            const double v = eval(*e.args[0], frame);
            // Not is bitwise on the whole number: Not 0 is -1, Not -1 is 0 and Not 5 is -6.
            return m_failed ? 0 : double(~wholeNumber(v, e.line));
        }
        default:
            break;
        }
        // Both operands are always evaluated, left then right, with no short circuit for And or
        // Or.
        const double a = eval(*e.args[0], frame);
        if (m_failed)
            return 0;
        const double b = eval(*e.args[1], frame);
        if (m_failed)
            return 0;
        switch (e.op) {
        case Op::Power:
            // (-8) ^ 0.5 and 0 ^ -1 fail here instead of giving NaN or infinity.
            if ((a < 0 && b != std::trunc(b)) || (a == 0 && b < 0))
                return fail(Fault::InvalidCall, e.line);
            return overflowChecked(std::pow(a, b), e.line);
        case Op::Multiply:
            return overflowChecked(a * b, e.line);
        case Op::Divide:
            if (b == 0)
                return fail(Fault::DivisionByZero, e.line);
            return overflowChecked(a / b, e.line);
        case Op::IntDivide:
        case Op::Modulo: {
            const int64_t x = wholeNumber(a, e.line);
            const int64_t y = m_failed ? 0 : wholeNumber(b, e.line);
            if (m_failed)
                return 0;
            if (y == 0)
                return fail(Fault::DivisionByZero, e.line);
            return double(e.op == Op::IntDivide ? x / y : x % y);
        }
        case Op::Add:
            return overflowChecked(a + b, e.line);
        case Op::Subtract:
            return overflowChecked(a - b, e.line);
        case Op::Equal:
            return truth(a == b);
        case Op::NotEqual:
            return truth(a != b);
        case Op::Less:
            return truth(a < b);
        case Op::Greater:
            return truth(a > b);
        case Op::LessEqual:
            return truth(a <= b);
        case Op::GreaterEqual:
            return truth(a >= b);
        case Op::And:
        case Op::Or:
        case Op::Xor: {
            const int64_t x = wholeNumber(a, e.line);
            const int64_t y = m_failed ? 0 : wholeNumber(b, e.line);
            if (m_failed)
                return 0;
            // Works on the rounded values: 6 And 3 is 2, and True And True is -1.
            return double(e.op == Op::And ? x & y : e.op == Op::Or ? x | y : x ^ y);
        }
        default:
            return 0;
        }
    }

    double builtIn(const Expr &e, std::span<const double> args)
    {
        const int line = e.line;
        // The name is neither a built-in nor a user function of the script.
        if (e.builtIn < 0)
            return fail(Fault::TypeMismatch, line, &e.name);
        // Round takes 1 or 2 arguments and every other built-in exactly 1, so Round with 3
        // arguments fails.
        const std::size_t wanted = e.builtIn == Round ? (args.size() == 2 ? 2 : 1) : 1;
        if (args.size() != wanted)
            return fail(Fault::WrongArguments, line, &e.name);
        const double x = args[0];
        switch (e.builtIn) {
        case Abs: return std::fabs(x);
        case Sgn: return x > 0 ? 1 : (x < 0 ? -1 : 0);
        case IntPart: return std::floor(x);
        case Fix: return std::trunc(x);
        case Round: {
            // Round(0.125, 2) scales to 12.5, rounds half to even to 12, and gives 0.12.
            const int64_t digits = args.size() == 2 ? wholeNumber(args[1], line) : 0;
            if (m_failed)
                return 0;
            if (digits < 0 || digits > 15)
                return fail(Fault::InvalidCall, line);
            const double scale = std::pow(10.0, double(digits));
            return overflowChecked(std::nearbyint(x * scale) / scale, line);
        }
        case Sqr: return x < 0 ? fail(Fault::InvalidCall, line) : std::sqrt(x);
        case Exp: return overflowChecked(std::exp(x), line);
        case Log: return x <= 0 ? fail(Fault::InvalidCall, line) : std::log(x);
        case Sin: return std::sin(x);
        case Cos: return std::cos(x);
        case Tan: return overflowChecked(std::tan(x), line);
        default: return std::atan(x);  // atn
        }
    }

    const CompiledProgram &m_program;
    std::span<const double> m_slots;
    std::vector<double> &m_values;
    std::vector<unsigned char> &m_assigned;
    long &m_steps;
    RunFault &m_fault;
    std::size_t m_top = 0;
    int m_depth = 0;
    bool m_failed = false;
};

} // namespace scriptcode

bool CompiledScript::run(int function, double argument, std::span<const double> slotValues, double &result)
{
    m->steps = 0;
    if (m->compileError || function < 0 || std::size_t(function) >= m->program.functions.size())
        return false;
    // Rounding of whole numbers goes to the even neighbour whatever the caller set.
    const int rounding = std::fegetround();
    std::fesetround(FE_TONEAREST);
    // Puts the caller's rounding mode back on every way out of run.
    struct Restore {
        int mode;
        ~Restore() { std::fesetround(mode); }
    } restore{rounding};
    scriptcode::Machine machine(m->program, slotValues, m->values, m->assigned, m->steps, m->fault);
    // Faults raised by the call itself, such as a wrong argument count, report the function's own
    // line.
    const double value =
        machine.callWithArgument(function, argument, m->program.functions[std::size_t(function)]->line);
    if (machine.failed())
        return false;
    result = value;
    return true;
}

ScriptError CompiledScript::error() const
{
    if (m->compileError)
        return *m->compileError;
    // The line and text come from the fault of the last failed run.
    return ScriptError(ScriptError::Kind::Run, m->fault.line, scriptcode::describe(m->fault));
}

long CompiledScript::stepsOfLastRun() const
{
    return m->steps;
}

} // namespace platform
