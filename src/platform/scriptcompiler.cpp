/*
 * Turns script lines into a CompiledProgram in three stages. tokenize splits the lines into
 * tokens, and Parser builds one Function tree for each "Function ... End Function" block. Resolver
 * then binds every name and call to the function's own name, a frame variable, a program function
 * or a built-in. compile runs the stages in order and catches the first ScriptError, keeping it as
 * the compile error and emptying the program. Resolving waits until all functions are indexed, so
 * a call may name a function defined later.
 */
#include "platform/scriptcode.h"

#include <cmath>

namespace platform {

namespace scriptcode {

// --- tokens ---------------------------------------------------------------------------------

enum class Tok { Number, Slot, Name, Symbol, Colon, EndOfLine, End };

struct Token {
    Tok kind = Tok::End;
    QString text;  // names in lower case; symbols as written ("<=")
    double number = 0;  // a slot's index
    int line = 0;
};

// Every compile failure leaves through this throw, and compile catches it, so compilation stops at
// the first error.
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
    // The caller starts i at a digit, or at a point followed by a digit, and i is left just past
    // the number.
    const qsizetype start = i;
    while (i < text.size() && text[i].isDigit())
        ++i;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && text[i].isDigit())
            ++i;
    }
    // The exponent is taken only when digits follow the e and its optional sign; otherwise i stays
    // at the e, so "2e" reads as the number 2 followed by the name e.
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
    // A value out of range, such as 1e999, is rejected by either the ok flag or the isfinite
    // check.
    const double value = text.mid(start, i - start).toDouble(&ok);
    if (!ok || !std::isfinite(value))
        compileError(line, QStringLiteral("Invalid number"));
    return value;
}

std::vector<Token> tokenize(const QStringList &lines, const CompiledScript::SlotOf &slotOf)
{
    // Tokens from all lines go into one vector, each carrying its 1-based source line for error
    // messages.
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
                // Names are lower-cased, so keywords, functions and variables match regardless of
                // case.
                const QString name = text.mid(start, i - start).toLower();
                // Rem starts a comment only as the first word of a statement: at the start, after
                // a colon or at the start of a new line. Elsewhere it stays an ordinary name,
                // since it is not reserved.
                if (name == QLatin1String("rem") &&
                    (tokens.empty() || tokens.back().kind == Tok::Colon || tokens.back().kind == Tok::EndOfLine ||
                     tokens.back().line != line))
                    break;
                // slotOf decides which names are slots. A slot becomes a Slot token holding its
                // index, so it can be read in expressions but not assigned, because an assignment
                // needs a Name token.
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
    // End carries the number of the last line, so an error at the end of the input points there.
    tokens.push_back({Tok::End, {}, 0, int(lines.size())});
    return tokens;
}

const QStringList &builtInNames()
{
    static const QStringList names{"abs", "sgn", "int", "fix", "round", "sqr", "exp", "log", "sin", "cos", "tan", "atn"};
    return names;
}

bool isReserved(const QString &name)
{
    // Reserved words cannot name functions, parameters or assigned variables, and primary does not
    // read them as names.
    static const QStringList words{"function", "end", "dim", "if", "then", "elseif", "else", "for", "to", "step",
                                   "next", "do", "loop", "while", "until", "exit", "mod", "and", "or", "not",
                                   "xor", "true", "false", "call", "sub"};
    return words.contains(name);
}

// A recursive-descent parser over the token vector. Each method reads what it needs and leaves the
// next token unread for its caller.
class Parser {
public:
    explicit Parser(std::vector<Token> tokens) : m_t(std::move(tokens)) {}

    Program parse()
    {
        // Only function definitions may stand at the top level, separated by blank lines or
        // colons.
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
            // Names are lower-cased, so F and f count as the same function.
            if (program.contains(f->name))
                compileError(line, QStringLiteral("Name redefined"));
            // The parentheses are optional: "Function F" and "Function F()" both declare no
            // parameters.
            if (isSymbol("(")) {
                next();
                if (!isSymbol(")")) {
                    for (;;) {
                        const QString param = expectName();
                        // A parameter may repeat neither another parameter nor the function's
                        // name, since assignments to that name are marked self rather than given a
                        // frame variable.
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
            // expectEndOfStatement only checks the separator; block skips it.
            expectEndOfStatement();
            f->body = block();
            // block stops at any "end", so the word after it must be checked to be Function.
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
    // Returns the current token and advances, except at the last token, which is returned again
    // without moving. tokenize always ends the vector with End, so size() - 1 cannot wrap.
    Token next() { return m_t[m_pos < m_t.size() - 1 ? m_pos++ : m_pos]; }
    bool at(Tok kind) const { return peek().kind == kind; }
    // The text is lower case, so the words passed in must be lower case too.
    bool isWord(const char *word) const { return at(Tok::Name) && peek().text == QLatin1String(word); }
    bool isSymbol(const char *symbol) const { return at(Tok::Symbol) && peek().text == QLatin1String(symbol); }
    // The end of input also ends a statement.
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
            // Tok::End is the end of input, while "end" is the keyword. Both stop the block, and
            // the caller checks for the closing word it expects.
            if (at(Tok::End) || isWord("end") || isWord("else") || isWord("elseif") || isWord("next") ||
                isWord("loop"))
                return body;
            // Dim yields null and is dropped, since frame variables come only from assignments and
            // For counters.
            if (auto s = statement(false))
                body.push_back(std::move(s));
            // A separator must follow each statement, so "x = 1 y = 2" fails here.
            expectEndOfStatement();
        }
    }

    // oneLine is set inside a single-line If. There For and Do skip their branches and fail below
    // as reserved words, giving "Syntax error".
    std::unique_ptr<Stmt> statement(bool oneLine)
    {
        auto s = std::make_unique<Stmt>();
        s->line = peek().line;
        // "Dim x, y" only checks that each name is an identifier, and returns null at the first
        // name not followed by a comma.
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
        // Exit For and Exit Do are accepted only while the matching depth counter shows an
        // enclosing loop, while Exit Function is accepted anywhere in a body.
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
            // This consumes the word after Exit, which the checks above only peeked at.
            next();
            return s;
        }
        if (isWord("call")) {
            next();
            s->kind = StmtKind::Call;
            // Both "Call F" and "Call F(x)" are accepted; primary also reads numbers and other
            // expression starts, and those are rejected after it returns.
            s->value = primary();
            if (s->value->op != Op::Name && s->value->op != Op::Call)
                compileError(s->line, QStringLiteral("Expected identifier"));
            return s;
        }
        if (!at(Tok::Name) || isReserved(peek().text))
            compileError(s->line, QStringLiteral("Syntax error"));
        s->name = next().text;
        // The right side is a full expression, so in "a = b = c" the second = is a comparison.
        if (isSymbol("=")) {
            next();
            s->kind = StmtKind::Assign;
            s->value = expression();
            return s;
        }
        // A call as a statement: "F2(x)".
        if (!isSymbol("("))
            compileError(s->line, QStringLiteral("Syntax error"));
        // The call node is built here because its name token has already been consumed.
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
        // Anything after Then on the same line makes this a single-line If, which has no ElseIf
        // and no End If.
        if (!at(Tok::EndOfLine) && !at(Tok::End)) {
            // If c Then s1 : s2 Else s3 : s4, all on one line.
            Block then = oneLineStatements();
            // The single-line form has exactly one branch, and its Else statements go into body.
            s->branches.emplace_back(std::move(condition), std::move(then));
            if (isWord("else")) {
                next();
                s->body = oneLineStatements();
            }
            // Only the end of the line may follow the Else part.
            if (!at(Tok::EndOfLine) && !at(Tok::End))
                compileError(peek().line, QStringLiteral("Expected end of statement"));
            return s;
        }
        // Multi-line form: the Then block, any ElseIf blocks, an optional Else block, then End If.
        s->branches.emplace_back(std::move(condition), block());
        while (isWord("elseif")) {
            next();
            ExprPtr c = expression();
            expectWord("then", QStringLiteral("Expected 'Then'"));
            // ElseIf ... Then must end its line or be followed by a colon before its block.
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

    // Reads statements separated by colons until the line ends or Else comes; a trailing colon is
    // allowed, as in "If c Then a = 1:".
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
        // The depth counters only let Exit For and Exit Do check that they are inside a loop of
        // that kind; nested loops count up.
        ++m_forDepth;
        s->body = block();
        --m_forDepth;
        expectWord("next", QStringLiteral("Expected 'Next'"));
        // The counter name after Next is optional. Any other name is left unread and then fails in
        // block as not ending the statement.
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
        // The test may stand at Do or at Loop, not both; both gives "Loop without Do". The one
        // condition field holds whichever test is present.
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
    // Precedence from loosest to tightest: Xor, Or, And, Not, the comparisons, + and -, Mod,
    // backslash, then * and /. The empty entry at kNotLevel is never searched, because binaryLevel
    // handles that level itself.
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
        // Past the last table level come the signs, which bind looser than ^.
        if (level == levels().size())
            return negation();
        // Not takes everything at its level and tighter, so "Not a = b" is Not (a = b), and "Not
        // Not x" recurses at the same level.
        if (level == kNotLevel) {
            if (!isWord("not"))
                return binaryLevel(level + 1);
            const int line = next().line;
            return unary(Op::Not, binaryLevel(level), line);
        }
        ExprPtr left = binaryLevel(level + 1);
        // Each level associates to the left, because the loop folds every new right operand into
        // left: a - b - c builds (a - b) - c.
        for (;;) {
            const auto &ops = levels()[level];
            const auto op = std::find_if(ops.begin(), ops.end(), [this](const auto &o) {
                // Word operators such as "and" and "mod" arrive as Name tokens and the others as
                // Symbol tokens, so both kinds are compared against the table text.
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
            // Repeated signs nest: --x is Negate(Negate(x)), and a plus is dropped.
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
        // ^ also associates to the left, and its right side is a signed primary rather than
        // another power, so 2 ^ 3 ^ 2 is (2 ^ 3) ^ 2 = 64.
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
        // Comma-separated expressions in parentheses; "()" gives no arguments.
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
        // A numeric literal keeps the default op, Op::Number.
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
            // True is -1 and False is 0, so logical values are plain numbers.
            e->number = isWord("true") ? -1 : 0;
            next();
            return e;
        }
        // The inner tree is returned as it is, and no node records the parentheses.
        if (isSymbol("(")) {
            next();
            ExprPtr inner = expression();
            expectSymbol(")");
            return inner;
        }
        if (at(Tok::Name) && !isReserved(peek().text)) {
            e->name = next().text;
            e->op = Op::Name;
            // A name directly followed by ( becomes a call, otherwise a plain name. The resolver
            // binds both forms in the same way.
            if (isSymbol("(")) {
                e->op = Op::Call;
                e->args = arguments();
            }
            return e;
        }
        // compileError does not return, so no value is needed after it.
        compileError(e->line, QStringLiteral("Expected expression"));
    }

    std::vector<Token> m_t;
    std::size_t m_pos = 0;
    // The number of enclosing For bodies being parsed, used only to check Exit For; m_doDepth does
    // the same for Do.
    int m_forDepth = 0;
    int m_doDepth = 0;
};

// --- resolving names ------------------------------------------------------------------------

class Resolver {
public:
    // Holds the program's name index, which must be complete before any function is resolved.
    explicit Resolver(const CompiledProgram &program) : m_program(program) {}

    void resolve(Function &f)
    {
        // The frame is the parameters first, then each name assigned in the body, in order of
        // first appearance. For example, "Function F(a)" with "x = 1" and "For i ..." gets a, x,
        // i.
        f.variables = f.params;
        collect(f.body, f);
        for (auto &s : f.body)
            resolve(*s, f);
    }

private:
    void collect(const Block &block, Function &f)
    {
        for (const auto &s : block) {
            // Only Assign and For add names, and the function's own name is skipped, so a name
            // that is only ever read gets variable -1.
            if ((s->kind == StmtKind::Assign || s->kind == StmtKind::For) && s->name != f.name &&
                !f.variables.contains(s->name))
                f.variables << s->name;
            // Nested blocks are walked as well, so names assigned anywhere in the function share
            // one frame.
            for (const auto &[condition, body] : s->branches)
                collect(body, f);
            collect(s->body, f);
        }
    }

    void resolve(Stmt &s, const Function &f)
    {
        // Statements without a name have an empty one, which matches neither the function's name
        // nor any variable.
        s.self = s.name == f.name;
        s.variable = int(f.variables.indexOf(s.name));
        // Each expression the statement holds is visited when present; For's step, for instance,
        // may be absent.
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
        // All four bindings are recorded independently, so one name can be a variable, a function
        // and a built-in at once; the resolver does not choose among them.
        if (e.op == Op::Name || e.op == Op::Call) {
            e.self = e.name == f.name;
            e.variable = int(f.variables.indexOf(e.name));
            // The index is filled before resolving starts, so calls to functions defined later in
            // the text are found.
            e.function = m_program.index.value(e.name, -1);
            e.builtIn = int(builtInNames().indexOf(e.name));
        }
        for (auto &a : e.args)
            resolve(*a, f);
    }

    const CompiledProgram &m_program;
};

} // namespace scriptcode

void CompiledScript::compile(const QStringList &lines, const SlotOf &slotOf)
{
    // A fresh Impl each time, so compiling again drops the old program, compile error and run
    // state.
    m = std::make_unique<Impl>();
    try {
        const scriptcode::Program parsed = scriptcode::Parser(scriptcode::tokenize(lines, slotOf)).parse();
        // The parsed hash is keyed by name, and its iteration order sets each function's index, so
        // the indices need not follow source order.
        for (auto it = parsed.begin(); it != parsed.end(); ++it) {
            m->program.index.insert(it.key(), int(m->program.functions.size()));
            m->program.functions.push_back(it.value());
        }
        scriptcode::Resolver resolver(m->program);
        // Resolving starts only after the indexing loop ends, so every function sees every name.
        for (const auto &f : m->program.functions)
            resolver.resolve(*f);
    } catch (const ScriptError &e) {
        // The program is emptied, including any part already indexed, so function() finds nothing
        // and isCompiled is false.
        m->compileError = e;
        m->program = {};
    }
    // Deep enough for most scripts from the start.
    m->values.resize(256);
    // One flag per value, sized to match values.
    m->assigned.resize(256);
}

bool CompiledScript::isCompiled() const
{
    return !m->compileError;
}

int CompiledScript::function(const QString &name) const
{
    // Stored names are lower case, so the lookup lower-cases too; the result is -1 when the name
    // is absent or compilation failed.
    return m->program.index.value(name.toLower(), -1);
}

} // namespace platform
