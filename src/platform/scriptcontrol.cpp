#include "platform/scriptcontrol.h"

#include <QHash>

#include <algorithm>
#include <cfenv>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace platform {

namespace {

QString scriptErrorText(ScriptError::Kind kind, int line, const QString &description)
{
    const QString what = kind == ScriptError::Kind::Compilation ? QStringLiteral("Compilation error")
                                                                : QStringLiteral("Run-time error");
    if (line <= 0)
        return what + QStringLiteral(": ") + description;
    return what + QStringLiteral(" in line ") + QString::number(line) + QStringLiteral(": ") + description;
}

} // namespace

ScriptError::ScriptError(Kind kind, int line, const QString &description)
    : std::runtime_error(scriptErrorText(kind, line, description).toStdString()), m_kind(kind), m_line(line),
      m_description(description)
{
}

QString ScriptError::message() const
{
    return scriptErrorText(m_kind, m_line, m_description);
}

namespace scriptcode {

// --- tokens ---------------------------------------------------------------------------------

enum class Tok { Number, Slot, Name, Symbol, Colon, EndOfLine, End };

struct Token {
    Tok kind = Tok::End;
    QString text;  // names in lower case; symbols as written ("<=")
    double number = 0;  // a slot's index
    int line = 0;
};

[[noreturn]] void compileError(int line, const QString &description)
{
    throw ScriptError(ScriptError::Kind::Compilation, line, description);
}

bool isNameStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

bool isNamePart(QChar c)
{
    return isNameStart(c) || c.isDigit() || c == u'_';
}

// A number: digits with an optional point and decimals, an optional exponent.
double readNumber(const QString &text, qsizetype &i, int line)
{
    const qsizetype start = i;
    while (i < text.size() && text[i].isDigit())
        ++i;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i].isDigit())
            ++i;
    }
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        qsizetype j = i + 1;
        if (j < text.size() && (text[j] == u'+' || text[j] == u'-'))
            ++j;
        if (j < text.size() && text[j].isDigit()) {
            i = j;
            while (i < text.size() && text[i].isDigit())
                ++i;
        }
    }
    bool ok = false;
    const double value = text.mid(start, i - start).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        compileError(line, QStringLiteral("Invalid number"));
    return value;
}

std::vector<Token> tokenize(const QStringList &lines, const CompiledScript::SlotOf &slotOf)
{
    std::vector<Token> tokens;
    for (qsizetype n = 0; n < lines.size(); ++n) {
        const int line = int(n) + 1;
        const QString &text = lines[n];
        qsizetype i = 0;
        bool continued = false;
        while (i < text.size()) {
            const QChar c = text[i];
            if (c.isSpace()) {
                ++i;
            } else if (c == u'\'') {
                break;
            } else if (c == u'_' && text.mid(i + 1).trimmed().isEmpty()) {
                continued = true;  // " _" at the end joins the next line
                break;
            } else if (c.isDigit() || (c == u'.' && i + 1 < text.size() && text[i + 1].isDigit())) {
                Token t{Tok::Number, {}, 0, line};
                t.number = readNumber(text, i, line);
                tokens.push_back(t);
            } else if (isNameStart(c)) {
                const qsizetype start = i;
                while (i < text.size() && isNamePart(text[i]))
                    ++i;
                const QString name = text.mid(start, i - start).toLower();
                if (name == QLatin1String("rem") &&
                    (tokens.empty() || tokens.back().kind == Tok::Colon || tokens.back().kind == Tok::EndOfLine ||
                     tokens.back().line != line))
                    break;
                const int slot = slotOf ? slotOf(line, name) : -1;
                if (slot >= 0)
                    tokens.push_back({Tok::Slot, name, double(slot), line});
                else
                    tokens.push_back({Tok::Name, name, 0, line});
            } else if (c == u':') {
                tokens.push_back({Tok::Colon, QStringLiteral(":"), 0, line});
                ++i;
            } else if (QStringLiteral("+-*/\\^=<>(),").contains(c)) {
                QString symbol(c);
                if (c == u'<' && i + 1 < text.size() && (text[i + 1] == u'=' || text[i + 1] == u'>'))
                    symbol += text[++i];
                else if (c == u'>' && i + 1 < text.size() && text[i + 1] == u'=')
                    symbol += text[++i];
                tokens.push_back({Tok::Symbol, symbol, 0, line});
                ++i;
            } else {
                compileError(line, QStringLiteral("Invalid character"));
            }
        }
        if (!continued)
            tokens.push_back({Tok::EndOfLine, {}, 0, line});
    }
    tokens.push_back({Tok::End, {}, 0, int(lines.size())});
    return tokens;
}

// --- the compiled script ----------------------------------------------------------------------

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

const QStringList &builtInNames()
{
    static const QStringList names{"abs", "sgn", "int", "fix", "round", "sqr", "exp", "log", "sin", "cos", "tan", "atn"};
    return names;
}

bool isReserved(const QString &name)
{
    static const QStringList words{"function", "end", "dim", "if", "then", "elseif", "else", "for", "to", "step",
                                   "next", "do", "loop", "while", "until", "exit", "mod", "and", "or", "not",
                                   "xor", "true", "false", "call", "sub"};
    return words.contains(name);
}

class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : m_t(std::move(tokens)) {}

    Program parse()
    {
        Program program;
        for (;;) {
            skipSeparators();
            if (at(Tok::End))
                return program;
            const int line = peek().line;
            if (!isWord("function"))
                compileError(line, QStringLiteral("Expected 'Function'"));
            next();
            auto f = std::make_shared<Function>();
            f->line = line;
            f->name = expectName();
            if (program.contains(f->name))
                compileError(line, QStringLiteral("Name redefined"));
            if (isSymbol("(")) {
                next();
                if (!isSymbol(")")) {
                    for (;;) {
                        const QString param = expectName();
                        if (f->params.contains(param) || param == f->name)
                            compileError(line, QStringLiteral("Name redefined"));
                        f->params << param;
                        if (!isSymbol(","))
                            break;
                        next();
                    }
                }
                expectSymbol(")");
            }
            expectEndOfStatement();
            f->body = block();
            if (!isWord("end"))
                compileError(peek().line, QStringLiteral("Expected 'End Function'"));
            next();
            expectWord("function", QStringLiteral("Expected 'Function'"));
            expectEndOfStatement();
            program.insert(f->name, f);
        }
    }

private:
    const Token &peek() const { return m_t[m_pos]; }
    Token next() { return m_t[m_pos < m_t.size() - 1 ? m_pos++ : m_pos]; }
    bool at(Tok kind) const { return peek().kind == kind; }
    bool isWord(const char *word) const { return at(Tok::Name) && peek().text == QLatin1String(word); }
    bool isSymbol(const char *symbol) const { return at(Tok::Symbol) && peek().text == QLatin1String(symbol); }
    bool atEndOfStatement() const { return at(Tok::Colon) || at(Tok::EndOfLine) || at(Tok::End); }

    void skipSeparators()
    {
        while (at(Tok::Colon) || at(Tok::EndOfLine))
            next();
    }
    void expectWord(const char *word, const QString &description)
    {
        if (!isWord(word))
            compileError(peek().line, description);
        next();
    }
    void expectSymbol(const char *symbol)
    {
        if (!isSymbol(symbol))
            compileError(peek().line, QStringLiteral("Expected '%1'").arg(QLatin1String(symbol)));
        next();
    }
    QString expectName()
    {
        if (!at(Tok::Name) || isReserved(peek().text))
            compileError(peek().line, QStringLiteral("Expected identifier"));
        return next().text;
    }
    void expectEndOfStatement()
    {
        if (!atEndOfStatement())
            compileError(peek().line, QStringLiteral("Expected end of statement"));
    }

    // Statements up to a word that ends the block (End, Else, ElseIf, Next, Loop), left unread.
    Block block()
    {
        Block body;
        for (;;) {
            skipSeparators();
            if (at(Tok::End) || isWord("end") || isWord("else") || isWord("elseif") || isWord("next") ||
                isWord("loop"))
                return body;
            if (auto s = statement(false))
                body.push_back(std::move(s));
            expectEndOfStatement();
        }
    }

    std::unique_ptr<Stmt> statement(bool oneLine)
    {
        auto s = std::make_unique<Stmt>();
        s->line = peek().line;
        if (isWord("dim")) {
            next();
            for (;;) {
                expectName();
                if (!isSymbol(","))
                    return nullptr;
                next();
            }
        }
        if (isWord("if"))
            return ifStatement(std::move(s));
        if (!oneLine && isWord("for"))
            return forStatement(std::move(s));
        if (!oneLine && isWord("do"))
            return doStatement(std::move(s));
        if (isWord("exit")) {
            next();
            if (isWord("function"))
                s->kind = StmtKind::ExitFunction;
            else if (isWord("for") && m_forDepth > 0)
                s->kind = StmtKind::ExitFor;
            else if (isWord("do") && m_doDepth > 0)
                s->kind = StmtKind::ExitDo;
            else
                compileError(s->line, QStringLiteral("Invalid 'exit' statement"));
            next();
            return s;
        }
        if (isWord("call")) {
            next();
            s->kind = StmtKind::Call;
            s->value = primary();
            if (s->value->op != Op::Name && s->value->op != Op::Call)
                compileError(s->line, QStringLiteral("Expected identifier"));
            return s;
        }
        if (!at(Tok::Name) || isReserved(peek().text))
            compileError(s->line, QStringLiteral("Syntax error"));
        s->name = next().text;
        if (isSymbol("=")) {
            next();
            s->kind = StmtKind::Assign;
            s->value = expression();
            return s;
        }
        // A call as a statement: "F2(x)".
        if (!isSymbol("("))
            compileError(s->line, QStringLiteral("Syntax error"));
        s->kind = StmtKind::Call;
        s->value = std::make_unique<Expr>();
        s->value->op = Op::Call;
        s->value->name = s->name;
        s->value->line = s->line;
        s->value->args = arguments();
        return s;
    }

    std::unique_ptr<Stmt> ifStatement(std::unique_ptr<Stmt> s)
    {
        s->kind = StmtKind::If;
        next();
        ExprPtr condition = expression();
        expectWord("then", QStringLiteral("Expected 'Then'"));
        if (!at(Tok::EndOfLine) && !at(Tok::End)) {
            // If c Then s1 : s2 Else s3 : s4, all on one line.
            Block then = oneLineStatements();
            s->branches.emplace_back(std::move(condition), std::move(then));
            if (isWord("else")) {
                next();
                s->body = oneLineStatements();
            }
            if (!at(Tok::EndOfLine) && !at(Tok::End))
                compileError(peek().line, QStringLiteral("Expected end of statement"));
            return s;
        }
        s->branches.emplace_back(std::move(condition), block());
        while (isWord("elseif")) {
            next();
            ExprPtr c = expression();
            expectWord("then", QStringLiteral("Expected 'Then'"));
            expectEndOfStatement();
            s->branches.emplace_back(std::move(c), block());
        }
        if (isWord("else")) {
            next();
            expectEndOfStatement();
            s->body = block();
        }
        if (!isWord("end"))
            compileError(peek().line, QStringLiteral("Expected 'End If'"));
        next();
        expectWord("if", QStringLiteral("Expected 'If'"));
        return s;
    }

    Block oneLineStatements()
    {
        Block body;
        for (;;) {
            if (auto st = statement(true))
                body.push_back(std::move(st));
            if (!at(Tok::Colon))
                return body;
            next();
            if (at(Tok::EndOfLine) || at(Tok::End) || isWord("else"))
                return body;
        }
    }

    std::unique_ptr<Stmt> forStatement(std::unique_ptr<Stmt> s)
    {
        s->kind = StmtKind::For;
        next();
        s->name = expectName();
        expectSymbol("=");
        s->value = expression();
        expectWord("to", QStringLiteral("Expected 'To'"));
        s->limit = expression();
        if (isWord("step")) {
            next();
            s->step = expression();
        }
        expectEndOfStatement();
        ++m_forDepth;
        s->body = block();
        --m_forDepth;
        expectWord("next", QStringLiteral("Expected 'Next'"));
        if (at(Tok::Name) && peek().text == s->name)
            next();
        return s;
    }

    DoTest doTest()
    {
        if (isWord("while") || isWord("until")) {
            const DoTest test = isWord("while") ? DoTest::While : DoTest::Until;
            next();
            return test;
        }
        return DoTest::None;
    }

    std::unique_ptr<Stmt> doStatement(std::unique_ptr<Stmt> s)
    {
        s->kind = StmtKind::Do;
        next();
        s->preTest = doTest();
        if (s->preTest != DoTest::None)
            s->condition = expression();
        expectEndOfStatement();
        ++m_doDepth;
        s->body = block();
        --m_doDepth;
        expectWord("loop", QStringLiteral("Expected 'Loop'"));
        s->postTest = doTest();
        if (s->postTest != DoTest::None) {
            if (s->preTest != DoTest::None)
                compileError(s->line, QStringLiteral("Loop without Do"));
            s->condition = expression();
        }
        return s;
    }

    // --- expressions, from the loosest operator ---

    ExprPtr binary(Op op, ExprPtr left, ExprPtr right, int line)
    {
        auto e = std::make_unique<Expr>();
        e->op = op;
        e->line = line;
        e->args.push_back(std::move(left));
        e->args.push_back(std::move(right));
        return e;
    }

    ExprPtr unary(Op op, ExprPtr operand, int line)
    {
        auto e = std::make_unique<Expr>();
        e->op = op;
        e->line = line;
        e->args.push_back(std::move(operand));
        return e;
    }

    ExprPtr expression() { return binaryLevel(0); }

    // The binary operators by level, from the loosest; Not stands between And and the
    // comparisons, and the signs and powers come after the last level.
    static constexpr std::size_t kNotLevel = 3;
    const std::vector<std::vector<std::pair<QString, Op>>> &levels() const
    {
        static const std::vector<std::vector<std::pair<QString, Op>>> table{
            {{"xor", Op::Xor}},
            {{"or", Op::Or}},
            {{"and", Op::And}},
            {},
            {{"=", Op::Equal}, {"<>", Op::NotEqual}, {"<", Op::Less}, {">", Op::Greater}, {"<=", Op::LessEqual},
             {">=", Op::GreaterEqual}},
            {{"+", Op::Add}, {"-", Op::Subtract}},
            {{"mod", Op::Modulo}},
            {{"\\", Op::IntDivide}},
            {{"*", Op::Multiply}, {"/", Op::Divide}},
        };
        return table;
    }

    ExprPtr binaryLevel(std::size_t level)
    {
        if (level == levels().size())
            return negation();
        if (level == kNotLevel) {
            if (!isWord("not"))
                return binaryLevel(level + 1);
            const int line = next().line;
            return unary(Op::Not, binaryLevel(level), line);
        }
        ExprPtr left = binaryLevel(level + 1);
        for (;;) {
            const auto &ops = levels()[level];
            const auto op = std::find_if(ops.begin(), ops.end(), [this](const auto &o) {
                return (at(Tok::Name) || at(Tok::Symbol)) && peek().text == o.first;
            });
            if (op == ops.end())
                return left;
            const int line = next().line;
            left = binary(op->second, std::move(left), binaryLevel(level + 1), line);
        }
    }

    // A leading minus takes the whole power: -2 ^ 2 is -4.
    ExprPtr negation()
    {
        if (isSymbol("-")) {
            const int line = next().line;
            return unary(Op::Negate, negation(), line);
        }
        if (isSymbol("+")) {
            next();
            return negation();
        }
        return power();
    }

    ExprPtr power()
    {
        ExprPtr left = primary();
        while (isSymbol("^")) {
            const int line = next().line;
            left = binary(Op::Power, std::move(left), exponent(), line);
        }
        return left;
    }

    // The right side of ^ may carry its own sign: 2 ^ -1.
    ExprPtr exponent()
    {
        if (isSymbol("-")) {
            const int line = next().line;
            return unary(Op::Negate, exponent(), line);
        }
        if (isSymbol("+")) {
            next();
            return exponent();
        }
        return primary();
    }

    std::vector<ExprPtr> arguments()
    {
        std::vector<ExprPtr> args;
        expectSymbol("(");
        if (!isSymbol(")")) {
            for (;;) {
                args.push_back(expression());
                if (!isSymbol(","))
                    break;
                next();
            }
        }
        expectSymbol(")");
        return args;
    }

    ExprPtr primary()
    {
        auto e = std::make_unique<Expr>();
        e->line = peek().line;
        if (at(Tok::Number)) {
            e->number = next().number;
            return e;
        }
        if (at(Tok::Slot)) {
            e->op = Op::Slot;
            e->slot = int(next().number);
            return e;
        }
        if (isWord("true") || isWord("false")) {
            e->number = isWord("true") ? -1 : 0;
            next();
            return e;
        }
        if (isSymbol("(")) {
            next();
            ExprPtr inner = expression();
            expectSymbol(")");
            return inner;
        }
        if (at(Tok::Name) && !isReserved(peek().text)) {
            e->name = next().text;
            e->op = Op::Name;
            if (isSymbol("(")) {
                e->op = Op::Call;
                e->args = arguments();
            }
            return e;
        }
        compileError(e->line, QStringLiteral("Expected expression"));
    }

    std::vector<Token> m_t;
    std::size_t m_pos = 0;
    int m_forDepth = 0;
    int m_doDepth = 0;
};

// --- resolving names ------------------------------------------------------------------------

struct CompiledProgram {
    std::vector<std::shared_ptr<Function>> functions;
    QHash<QString, int> index;  // function names
};

class Resolver {
public:
    explicit Resolver(const CompiledProgram &program) : m_program(program) {}

    void resolve(Function &f)
    {
        f.variables = f.params;
        collect(f.body, f);
        for (auto &s : f.body)
            resolve(*s, f);
    }

private:
    void collect(const Block &block, Function &f)
    {
        for (const auto &s : block) {
            if ((s->kind == StmtKind::Assign || s->kind == StmtKind::For) && s->name != f.name &&
                !f.variables.contains(s->name))
                f.variables << s->name;
            for (const auto &[condition, body] : s->branches)
                collect(body, f);
            collect(s->body, f);
        }
    }

    void resolve(Stmt &s, const Function &f)
    {
        s.self = s.name == f.name;
        s.variable = int(f.variables.indexOf(s.name));
        for (ExprPtr *e : {&s.value, &s.limit, &s.step, &s.condition})
            if (*e)
                resolve(**e, f);
        for (auto &[condition, body] : s.branches) {
            resolve(*condition, f);
            for (auto &b : body)
                resolve(*b, f);
        }
        for (auto &b : s.body)
            resolve(*b, f);
    }

    void resolve(Expr &e, const Function &f)
    {
        if (e.op == Op::Name || e.op == Op::Call) {
            e.self = e.name == f.name;
            e.variable = int(f.variables.indexOf(e.name));
            e.function = m_program.index.value(e.name, -1);
            e.builtIn = int(builtInNames().indexOf(e.name));
        }
        for (auto &a : e.args)
            resolve(*a, f);
    }

    const CompiledProgram &m_program;
};

// --- running ----------------------------------------------------------------------------------

enum class Flow { Normal, ExitFunction, ExitFor, ExitDo };

constexpr int kMaxCallDepth = 200;

enum class Fault { Overflow, DivisionByZero, InvalidCall, OutOfStack, WrongArguments, TypeMismatch, Steps };

// What made a run fail: the text is made only when someone asks.
struct RunFault {
    Fault fault = Fault::Overflow;
    int line = 0;
    const QString *name = nullptr;
};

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

struct Frame {
    const Function *function = nullptr;
    std::size_t base = 0;  // its variables on the value stack
    double result = 0;
};

double truth(bool b)
{
    return b ? -1 : 0;
}

// Runs a compiled program on a value stack kept between runs. A fault ends the run: every step
// returns at once once m_failed is set.
class Machine {
public:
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
    double fail(Fault fault, int line, const QString *name = nullptr)
    {
        if (!m_failed)
            m_fault = {fault, line, name};
        m_failed = true;
        return 0;
    }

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

    double callUser(int index, std::size_t argBase, std::size_t argc, int line)
    {
        const Function &f = *m_program.functions[std::size_t(index)];
        if (qsizetype(argc) != f.params.size())
            return fail(Fault::WrongArguments, line, &f.name);
        if (m_depth >= kMaxCallDepth)
            return fail(Fault::OutOfStack, line);
        if (!count(line))
            return 0;
        while (m_top < argBase + std::size_t(f.variables.size())) {
            push(0);
            m_assigned[m_top - 1] = 0;
        }
        Frame frame{&f, argBase, 0};
        ++m_depth;
        run(f.body, frame);
        --m_depth;
        return frame.result;
    }

    // The step about to run; the one past the budget does not.
    bool count(int line)
    {
        if (m_steps >= ScriptControl::StepBudget) {
            fail(Fault::Steps, line);
            return false;
        }
        ++m_steps;
        return true;
    }

    double overflowChecked(double value, int line)
    {
        return std::isfinite(value) ? value : fail(Fault::Overflow, line);
    }

    // A whole number as the language converts one: nearest, a half to the even neighbour.
    int64_t wholeNumber(double value, int line, int64_t limit = std::numeric_limits<int32_t>::max())
    {
        const double rounded = std::nearbyint(value);
        if (!(std::fabs(rounded) <= double(limit))) {
            fail(Fault::Overflow, line);
            return 0;
        }
        return int64_t(rounded);
    }

    void assign(Frame &frame, const Stmt &s, double value)
    {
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
        return m_failed || (c != 0) != (test == DoTest::While);
    }

    Flow run(const Stmt &s, Frame &frame)
    {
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
            for (const auto &[condition, body] : s.branches) {
                const double c = eval(*condition, frame);
                if (m_failed)
                    return Flow::ExitFunction;
                if (c != 0)
                    return run(body, frame);
            }
            return run(s.body, frame);
        case StmtKind::For: {
            const double start = eval(*s.value, frame);
            const double limit = m_failed ? 0 : eval(*s.limit, frame);
            const double step = m_failed ? 0 : s.step ? eval(*s.step, frame) : 1.0;
            if (m_failed)
                return Flow::ExitFunction;
            assign(frame, s, start);
            for (;;) {
                const double v = variable(frame, s);
                if (step >= 0 ? v > limit : v < limit)
                    return Flow::Normal;
                const Flow flow = run(s.body, frame);
                if (m_failed)
                    return Flow::ExitFunction;
                if (flow == Flow::ExitFor)
                    return Flow::Normal;
                if (flow != Flow::Normal)
                    return flow;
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
        case Op::Name:
            if (e.self)
                return frame.result;
            if (isAssigned(frame, e))
                return m_values[frame.base + std::size_t(e.variable)];
            if (e.function >= 0 || e.builtIn >= 0)
                return evalCall(e, frame);
            return 0;  // never assigned
        case Op::Call:
            if (isAssigned(frame, e))
                return fail(Fault::TypeMismatch, e.line, &e.name);
            return evalCall(e, frame);
        case Op::Negate:
            return -eval(*e.args[0], frame);
        case Op::Not: {
            const double v = eval(*e.args[0], frame);
            return m_failed ? 0 : double(~wholeNumber(v, e.line));
        }
        default:
            break;
        }
        const double a = eval(*e.args[0], frame);
        if (m_failed)
            return 0;
        const double b = eval(*e.args[1], frame);
        if (m_failed)
            return 0;
        switch (e.op) {
        case Op::Power:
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
            return double(e.op == Op::And ? x & y : e.op == Op::Or ? x | y : x ^ y);
        }
        default:
            return 0;
        }
    }

    double builtIn(const Expr &e, std::span<const double> args)
    {
        const int line = e.line;
        if (e.builtIn < 0)
            return fail(Fault::TypeMismatch, line, &e.name);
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

using namespace scriptcode;

struct CompiledScript::Impl {
    CompiledProgram program;
    std::optional<ScriptError> compileError;
    RunFault fault;
    std::vector<double> values;
    std::vector<unsigned char> assigned;
    long steps = 0;
};

CompiledScript::CompiledScript() : m(std::make_unique<Impl>()) {}
CompiledScript::~CompiledScript() = default;
CompiledScript::CompiledScript(CompiledScript &&) noexcept = default;
CompiledScript &CompiledScript::operator=(CompiledScript &&) noexcept = default;

void CompiledScript::compile(const QStringList &lines, const SlotOf &slotOf)
{
    m = std::make_unique<Impl>();
    try {
        const Program parsed = Parser(tokenize(lines, slotOf)).parse();
        for (auto it = parsed.begin(); it != parsed.end(); ++it) {
            m->program.index.insert(it.key(), int(m->program.functions.size()));
            m->program.functions.push_back(it.value());
        }
        Resolver resolver(m->program);
        for (const auto &f : m->program.functions)
            resolver.resolve(*f);
    } catch (const ScriptError &e) {
        m->compileError = e;
        m->program = {};
    }
    // Deep enough for most scripts from the start.
    m->values.resize(256);
    m->assigned.resize(256);
}

bool CompiledScript::isCompiled() const
{
    return !m->compileError;
}

int CompiledScript::function(const QString &name) const
{
    return m->program.index.value(name.toLower(), -1);
}

bool CompiledScript::run(int function, double argument, std::span<const double> slotValues, double &result)
{
    m->steps = 0;
    if (m->compileError || function < 0 || std::size_t(function) >= m->program.functions.size())
        return false;
    // Rounding of whole numbers goes to the even neighbour whatever the caller set.
    const int rounding = std::fegetround();
    std::fesetround(FE_TONEAREST);
    struct Restore {
        int mode;
        ~Restore() { std::fesetround(mode); }
    } restore{rounding};
    Machine machine(m->program, slotValues, m->values, m->assigned, m->steps, m->fault);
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
    return ScriptError(ScriptError::Kind::Run, m->fault.line, describe(m->fault));
}

long CompiledScript::stepsOfLastRun() const
{
    return m->steps;
}

double ScriptControl::Run(const QString &functionName, double argument) const
{
    CompiledScript script;
    script.compile(CodeLines);
    return Run(script, script.function(functionName), functionName, argument, {});
}

double ScriptControl::Run(CompiledScript &script, int function, const QString &functionName, double argument,
                          std::span<const double> slotValues) const
{
    m_steps = 0;
    if (Language.compare(QLatin1String("VBScript"), Qt::CaseInsensitive) != 0)
        throw ScriptError(ScriptError::Kind::Compilation, 0, QStringLiteral("Language not supported: ") + Language);
    if (!script.isCompiled())
        throw script.error();
    if (function < 0)
        throw ScriptError(ScriptError::Kind::Run, 0, QStringLiteral("Function not found: '%1'").arg(functionName));
    double result = 0;
    const bool ran = script.run(function, argument, slotValues, result);
    m_steps = script.stepsOfLastRun();
    if (!ran)
        throw script.error();
    return result;
}

} // namespace platform
