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

namespace {

// --- tokens ---------------------------------------------------------------------------------

enum class Tok { Number, Name, Symbol, Colon, EndOfLine, End };

struct Token {
    Tok kind = Tok::End;
    QString text;  // names in lower case; symbols as written ("<=")
    double number = 0;
    int line = 0;
};

[[noreturn]] void compileError(int line, const QString &description)
{
    throw ScriptError(ScriptError::Kind::Compilation, line, description);
}

[[noreturn]] void runError(int line, const QString &description)
{
    throw ScriptError(ScriptError::Kind::Run, line, description);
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

std::vector<Token> tokenize(const QStringList &lines)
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
    Number, Name, Call, Negate, Not,
    Power, Multiply, Divide, IntDivide, Modulo, Add, Subtract,
    Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, And, Or, Xor,
};

struct Expr {
    Op op = Op::Number;
    double number = 0;
    QString name;
    std::vector<std::unique_ptr<Expr>> args;  // operands, or a call's arguments
    int line = 0;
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
};

struct Function {
    QString name;
    QStringList params;
    Block body;
    int line = 0;
};

using Program = QHash<QString, std::shared_ptr<Function>>;

bool isBuiltIn(const QString &name)
{
    static const QStringList names{"abs", "sgn", "int", "fix", "round", "sqr", "exp", "log", "sin", "cos", "tan", "atn"};
    return names.contains(name);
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

// --- running ----------------------------------------------------------------------------------

enum class Flow { Normal, ExitFunction, ExitFor, ExitDo };

constexpr int kMaxCallDepth = 200;

struct Frame {
    const Function *function = nullptr;
    QHash<QString, double> variables;
    double result = 0;
};

double overflowChecked(double value, int line)
{
    if (!std::isfinite(value))
        runError(line, QStringLiteral("Overflow"));
    return value;
}

// A whole number as the language converts one: nearest, a half to the even neighbour.
int64_t wholeNumber(double value, int line, int64_t limit = std::numeric_limits<int32_t>::max())
{
    const double rounded = std::nearbyint(value);
    if (!(std::fabs(rounded) <= double(limit)))
        runError(line, QStringLiteral("Overflow"));
    return int64_t(rounded);
}

double truth(bool b)
{
    return b ? -1 : 0;
}

class Machine {
public:
    Machine(const Program &program, long &steps) : m_program(program), m_steps(steps) { m_steps = 0; }

    double call(const QString &name, const std::vector<double> &args, int line)
    {
        const auto found = m_program.find(name);
        if (found == m_program.end())
            return builtIn(name, args, line);
        const Function &f = **found;
        if (qsizetype(args.size()) != f.params.size())
            runError(line, QStringLiteral("Wrong number of arguments or invalid property assignment: '%1'").arg(f.name));
        if (m_depth >= kMaxCallDepth)
            runError(line, QStringLiteral("Out of stack space"));
        count(line);
        Frame frame;
        frame.function = &f;
        for (qsizetype i = 0; i < f.params.size(); ++i)
            frame.variables.insert(f.params[i], args[std::size_t(i)]);
        ++m_depth;
        run(f.body, frame);
        --m_depth;
        return frame.result;
    }

private:
    // The step about to run; the one past the budget does not.
    void count(int line)
    {
        if (m_steps >= ScriptControl::StepBudget)
            runError(line, QStringLiteral("The script ran beyond %1 steps").arg(ScriptControl::StepBudget));
        ++m_steps;
    }

    void assign(Frame &frame, const QString &name, double value)
    {
        if (name == frame.function->name)
            frame.result = value;
        else
            frame.variables.insert(name, value);
    }

    Flow run(const Block &block, Frame &frame)
    {
        for (const auto &s : block) {
            const Flow flow = run(*s, frame);
            if (flow != Flow::Normal)
                return flow;
        }
        return Flow::Normal;
    }

    Flow run(const Stmt &s, Frame &frame)
    {
        count(s.line);
        switch (s.kind) {
        case StmtKind::Assign:
            assign(frame, s.name, eval(*s.value, frame));
            return Flow::Normal;
        case StmtKind::Call:
            evalCall(*s.value, frame);
            return Flow::Normal;
        case StmtKind::If:
            for (const auto &[condition, body] : s.branches)
                if (eval(*condition, frame) != 0)
                    return run(body, frame);
            return run(s.body, frame);
        case StmtKind::For: {
            const double start = eval(*s.value, frame);
            const double limit = eval(*s.limit, frame);
            const double step = s.step ? eval(*s.step, frame) : 1.0;
            assign(frame, s.name, start);
            for (;;) {
                const double v = s.name == frame.function->name ? frame.result : frame.variables.value(s.name);
                if (step >= 0 ? v > limit : v < limit)
                    return Flow::Normal;
                const Flow flow = run(s.body, frame);
                if (flow == Flow::ExitFor)
                    return Flow::Normal;
                if (flow != Flow::Normal)
                    return flow;
                count(s.line);
                const double now = s.name == frame.function->name ? frame.result : frame.variables.value(s.name);
                assign(frame, s.name, overflowChecked(now + step, s.line));
            }
        }
        case StmtKind::Do:
            for (;;) {
                if (s.preTest != DoTest::None && (eval(*s.condition, frame) != 0) != (s.preTest == DoTest::While))
                    return Flow::Normal;
                const Flow flow = run(s.body, frame);
                if (flow == Flow::ExitDo)
                    return Flow::Normal;
                if (flow != Flow::Normal)
                    return flow;
                if (s.postTest != DoTest::None && (eval(*s.condition, frame) != 0) != (s.postTest == DoTest::While))
                    return Flow::Normal;
                count(s.line);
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
        std::vector<double> args;
        args.reserve(e.args.size());
        for (const auto &a : e.args)
            args.push_back(eval(*a, frame));
        return call(e.name, args, e.line);
    }

    double eval(const Expr &e, Frame &frame)
    {
        switch (e.op) {
        case Op::Number:
            return e.number;
        case Op::Name:
            if (e.name == frame.function->name)
                return frame.result;
            if (const auto v = frame.variables.find(e.name); v != frame.variables.end())
                return *v;
            if (m_program.contains(e.name) || isBuiltIn(e.name))
                return call(e.name, {}, e.line);
            return 0;  // never assigned
        case Op::Call:
            if (frame.variables.contains(e.name))
                runError(e.line, QStringLiteral("Type mismatch: '%1'").arg(e.name));
            return evalCall(e, frame);
        case Op::Negate:
            return -eval(*e.args[0], frame);
        case Op::Not:
            return double(~wholeNumber(eval(*e.args[0], frame), e.line));
        default:
            break;
        }
        const double a = eval(*e.args[0], frame);
        const double b = eval(*e.args[1], frame);
        switch (e.op) {
        case Op::Power:
            if ((a < 0 && b != std::trunc(b)) || (a == 0 && b < 0))
                runError(e.line, QStringLiteral("Invalid procedure call or argument"));
            return overflowChecked(std::pow(a, b), e.line);
        case Op::Multiply:
            return overflowChecked(a * b, e.line);
        case Op::Divide:
            if (b == 0)
                runError(e.line, QStringLiteral("Division by zero"));
            return overflowChecked(a / b, e.line);
        case Op::IntDivide:
        case Op::Modulo: {
            const int64_t x = wholeNumber(a, e.line);
            const int64_t y = wholeNumber(b, e.line);
            if (y == 0)
                runError(e.line, QStringLiteral("Division by zero"));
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
            return double(wholeNumber(a, e.line) & wholeNumber(b, e.line));
        case Op::Or:
            return double(wholeNumber(a, e.line) | wholeNumber(b, e.line));
        case Op::Xor:
            return double(wholeNumber(a, e.line) ^ wholeNumber(b, e.line));
        default:
            return 0;
        }
    }

    double builtIn(const QString &name, const std::vector<double> &args, int line)
    {
        if (!isBuiltIn(name))
            runError(line, QStringLiteral("Type mismatch: '%1'").arg(name));
        const std::size_t wanted = name == QLatin1String("round") ? (args.size() == 2 ? 2 : 1) : 1;
        if (args.size() != wanted)
            runError(line, QStringLiteral("Wrong number of arguments or invalid property assignment: '%1'").arg(name));
        const double x = args[0];
        const auto invalid = [line] { runError(line, QStringLiteral("Invalid procedure call or argument")); };
        if (name == QLatin1String("abs"))
            return std::fabs(x);
        if (name == QLatin1String("sgn"))
            return x > 0 ? 1 : (x < 0 ? -1 : 0);
        if (name == QLatin1String("int"))
            return std::floor(x);
        if (name == QLatin1String("fix"))
            return std::trunc(x);
        if (name == QLatin1String("round")) {
            const int64_t digits = args.size() == 2 ? wholeNumber(args[1], line) : 0;
            if (digits < 0 || digits > 15)
                invalid();
            const double scale = std::pow(10.0, double(digits));
            return overflowChecked(std::nearbyint(x * scale) / scale, line);
        }
        if (name == QLatin1String("sqr")) {
            if (x < 0)
                invalid();
            return std::sqrt(x);
        }
        if (name == QLatin1String("exp"))
            return overflowChecked(std::exp(x), line);
        if (name == QLatin1String("log")) {
            if (x <= 0)
                invalid();
            return std::log(x);
        }
        if (name == QLatin1String("sin"))
            return std::sin(x);
        if (name == QLatin1String("cos"))
            return std::cos(x);
        if (name == QLatin1String("tan"))
            return overflowChecked(std::tan(x), line);
        return std::atan(x);  // atn
    }

    const Program &m_program;
    long &m_steps;
    int m_depth = 0;
};

} // namespace

double ScriptControl::Run(const QString &functionName, double argument) const
{
    m_steps = 0;
    if (Language.compare(QLatin1String("VBScript"), Qt::CaseInsensitive) != 0)
        throw ScriptError(ScriptError::Kind::Compilation, 0, QStringLiteral("Language not supported: ") + Language);
    const Program program = Parser(tokenize(CodeLines)).parse();
    const QString name = functionName.toLower();
    if (!program.contains(name))
        throw ScriptError(ScriptError::Kind::Run, 0, QStringLiteral("Function not found: '%1'").arg(functionName));
    // Rounding of whole numbers goes to the even neighbour whatever the caller set.
    const int rounding = std::fegetround();
    std::fesetround(FE_TONEAREST);
    struct Restore {
        int mode;
        ~Restore() { std::fesetround(mode); }
    } restore{rounding};
    return Machine(program, m_steps).call(name, {argument}, program.value(name)->line);
}

} // namespace platform
