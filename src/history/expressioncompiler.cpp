#include "history/expressioncompiler.h"

#include "history/pixelvalues.h"
#include "platform/dialogs.h"
#include "state/global.h"
#include "state/wavelength.h"

#include <QStringView>
#include <cmath>
#include <optional>

namespace history {

std::array<CompiledExpression, 8> CompiledExpressions{};

QString ExpressionToken::text() const
{
    if (letter == 0)
        return {};
    return QChar::fromLatin1(letter) + QString::number(number);
}

namespace {

const QString kWrongExpression = QStringLiteral("Wrong expression");


bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool isFunctionLetter(QChar c)
{
    return c >= u'a' && c <= u'd';
}

bool startsWithOperand(QStringView s)
{
    return !s.isEmpty() && (s[0] == u'z' || s[0] == u'k');
}

// A decimal number as a whole text: digits with at most one point, a sign and an exponent
// allowed (no infinities, no blanks).
std::optional<float> decimalNumber(QStringView text)
{
    qsizetype i = 0;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        ++i;
    int digits = 0;
    while (i < text.size() && isDigit(text[i]))
        ++i, ++digits;
    if (i < text.size() && text[i] == u'.') {
        ++i;
        while (i < text.size() && isDigit(text[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
            ++i;
        const qsizetype exponent = i;
        while (i < text.size() && isDigit(text[i]))
            ++i;
        if (i == exponent)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    // A number beyond the range of a float is no value to compute with.
    const float value = static_cast<float>(text.toString().toDouble());
    if (!std::isfinite(value))
        return std::nullopt;
    return value;
}

QString tokenText(char letter, int number)
{
    return QChar::fromLatin1(letter) + QString::number(number);
}

// Replaces the first occurrence of what that does not run on into further digits: every token
// stands in the text once, and "-z1" must not take the start of "-z12".
void replaceFirst(QString &s, const QString &what, const QString &by)
{
    for (qsizetype at = s.indexOf(what); at >= 0; at = s.indexOf(what, at + 1)) {
        const qsizetype end = at + what.size();
        if (end < s.size() && isDigit(s[end]))
            continue;
        s.replace(at, what.size(), by);
        return;
    }
}

class Compiler {
public:
    Compiler(int f, QStringList *told) : m_f(f), m_t(Compiled(f)), m_told(told) {}

    bool compile(const QString &text);

private:
    // A fault of the text: shown, or kept for the caller that tells it.
    void information(const QString &text)
    {
        if (m_told)
            m_told->append(text);
        else
            platform::MessageDlg(text, platform::MsgDlgType::Information, platform::mbOK);
    }

    void ReplaceExpressionToken(const QString &name, QChar letter);
    void compileChannelLabel(int k);
    bool CompileExpressionConstants();
    bool CompileExpressionParentheses();
    bool ReduceInnermostGroup();
    bool CompileBinaryOperator(const QString &s);
    bool EmitBinaryOperation(const QString &s, qsizetype p);
    std::optional<int> EmitOperation(char code, ExpressionToken left, ExpressionToken right);
    void ReplaceByTemporary(const QString &operation, int m);
    std::optional<ExpressionToken> token(QStringView text) const;

    int m_f;
    CompiledExpression &m_t;
    QString m_s;  // the working text
    bool m_error = false;
    QStringList *m_told;
};

// A whole text that is one operand token of this compile: "z" or "k" and the number of an
// operand or operation that exists.
std::optional<ExpressionToken> Compiler::token(QStringView text) const
{
    if (text.size() < 2 || text.size() > 3 || !startsWithOperand(text))
        return std::nullopt;
    int number = 0;
    for (const QChar c : text.mid(1)) {
        if (!isDigit(c))
            return std::nullopt;
        number = number * 10 + (c.unicode() - u'0');
    }
    const int next = text[0] == u'z' ? m_t.OperandCount : m_t.OperationCount;
    if (number < 1 || number >= next)
        return std::nullopt;
    return ExpressionToken{static_cast<char>(text[0].toLatin1()), static_cast<int8_t>(number)};
}

bool Compiler::compile(const QString &text)
{
    m_t.OperandCount = 1;
    m_t.OperationCount = 1;
    if (text.size() > MaxExpressionLength) {
        information(QStringLiteral("Expression History Channel Function %1 too long!").arg(m_f));
        return false;
    }
    m_s = text.toLower();
    // The tokens' letters are the compiler's own: typed ones would name operands that the
    // tables do not hold.
    bool foreignLetters = false;
    for (const QChar c : m_s)
        foreignLetters = foreignLetters || isFunctionLetter(c) || c == u'k' || c == u'z';

    ReplaceExpressionToken(QStringLiteral("log10"), u'a');
    ReplaceExpressionToken(QStringLiteral("log"), u'b');
    ReplaceExpressionToken(QStringLiteral("exp"), u'c');
    ReplaceExpressionToken(QStringLiteral("sqrt"), u'd');

    m_error = false;
    for (int k = core::MaxChannels - 1; k >= 1; --k)
        if (core::global.NrOfChannels > k)
            compileChannelLabel(k);
    compileChannelLabel(0);
    if (m_error) {
        information(kWrongExpression);
        return false;
    }

    if (!CompileExpressionConstants())
        return false;

    for (const QChar c : m_s)
        foreignLetters = foreignLetters || (c.isLetter() && !isFunctionLetter(c) && c != u'z');
    if (foreignLetters) {
        information(kWrongExpression);
        return false;
    }

    if (!CompileExpressionParentheses()) {
        information(kWrongExpression);
        return false;
    }
    return true;
}

void Compiler::ReplaceExpressionToken(const QString &name, QChar letter)
{
    while (m_s.contains(name))
        m_s.replace(name, QString(letter));
}

// Every reference of channel k ("m(456)", "s1(321)") becomes an operand; a failure sets the
// error flag and ends the work on this label only.
void Compiler::compileChannelLabel(int k)
{
    const QString &label = core::global.ChannelLabels[static_cast<std::size_t>(k)];
    for (;;) {
        const qsizetype at = m_s.indexOf(label);
        if (at < 0)
            return;
        const qsizetype open = at + label.size();
        if (open >= m_s.size() || m_s[open] != u'(') {
            m_error = true;
            return;
        }
        const qsizetype close = m_s.indexOf(u')', open + 1);
        if (close < 0 || close - open > 16) {
            m_error = true;
            return;
        }
        const std::optional<float> wavelength = decimalNumber(QStringView(m_s).mid(open + 1, close - open - 1));
        if (!wavelength) {
            information(QStringLiteral("Wrong expression! - Code -"));
            m_error = true;
            return;
        }
        const int n = m_t.OperandCount;
        if (n > MaxOperands) {
            m_error = true;
            return;
        }
        m_s.replace(at, close - at + 1, tokenText('z', n));
        // Pixels past the channel's rows count as outside its range.
        const float pixel = core::WavelengthToPixel(static_cast<uint8_t>(k), *wavelength);
        if (!(pixel > 0) || pixel > FunctionPixels(k)) {
            information(QStringLiteral("Wrong expression in wavelength! - Code -"));
            m_error = true;
            return;
        }
        m_t.OperandValues[n] = pixel;
        m_t.OperandChannels[n] = static_cast<uint8_t>(k);
        m_t.OperandCount = static_cast<int16_t>(n + 1);
    }
}

// Every number (digits and points) becomes an operand; the scan starts again after each.
bool Compiler::CompileExpressionConstants()
{
    qsizetype i = 0;
    while (i < m_s.size()) {
        if (isDigit(m_s[i]) && i > 0 && m_s[i - 1] == u'z') {
            while (i < m_s.size() && isDigit(m_s[i]))
                ++i;
            continue;
        }
        if (!isDigit(m_s[i]) && m_s[i] != u'.') {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < m_s.size() && (isDigit(m_s[end]) || m_s[end] == u'.'))
            ++end;
        // The number is read whole: "1.5.5" is none, and a long one keeps all its digits.
        const std::optional<float> value = decimalNumber(QStringView(m_s).mid(i, end - i));
        if (!value) {
            information(QStringLiteral("Wrong expression! - Code -"));
            information(kWrongExpression);
            return false;
        }
        const int n = m_t.OperandCount;
        if (n > MaxOperands) {
            information(kWrongExpression);
            return false;
        }
        m_t.OperandValues[n] = *value;
        m_t.OperandChannels[n] = ConstantOperand;
        m_t.OperandCount = static_cast<int16_t>(n + 1);
        m_s.replace(i, end - i, tokenText('z', n));
        i = 0;
    }
    return true;
}

// Reduces the text until one token is left; false on a text that does not come down to one.
bool Compiler::CompileExpressionParentheses()
{
    for (;;) {
        const bool open = m_s.contains(u'(');
        const bool close = m_s.contains(u')');
        if (open && close) {
            if (!ReduceInnermostGroup())
                return false;
        } else if (open || close) {
            return false;
        } else if (m_s.size() > 4) {
            if (!CompileBinaryOperator(m_s))
                return false;
        } else if (m_s.startsWith(u'k')) {
            return token(m_s).has_value();
        } else {
            // A lone operand is the identity of itself.
            const std::optional<ExpressionToken> lone = token(m_s);
            return lone && lone->letter == 'z' && EmitOperation('i', *lone, {});
        }
    }
}

bool Compiler::ReduceInnermostGroup()
{
    const qsizetype close = m_s.indexOf(u')');
    const qsizetype open = close > 0 ? m_s.lastIndexOf(u'(', close - 1) : -1;
    if (open < 0)
        return false;
    const QString inner = m_s.mid(open + 1, close - open - 1);
    const bool function = open > 0 && isFunctionLetter(m_s[open - 1]);
    if (function && inner.size() <= 4) {
        const std::optional<ExpressionToken> x = token(inner);
        if (!x)
            return false;
        const std::optional<int> m = EmitOperation(static_cast<char>(m_s[open - 1].toLatin1()), *x, {});
        if (!m)
            return false;
        m_s.replace(open - 1, close - open + 2, tokenText('k', *m));
        return true;
    }
    // Only a lone operand loses its parentheses: "(z1-)z2" is no group of z1.
    if (!function && inner.size() <= 4 && token(inner)) {
        m_s.remove(close, 1);
        m_s.remove(open, 1);
        return true;
    }
    if (inner.size() >= 5)
        return CompileBinaryOperator(inner);
    return false;
}

// One operator of s (the whole text or a group's inside): the first kind of '/', '*', '-', '+'
// that s holds, its leftmost occurrence.
bool Compiler::CompileBinaryOperator(const QString &s)
{
    for (const QChar kind : {u'/', u'*', u'-', u'+'}) {
        const qsizetype p = s.indexOf(kind);
        if (p < 0)
            continue;
        if (kind == u'-' && p == 0) {
            qsizetype end = 2;
            while (end < s.size() && isDigit(s[end]))
                ++end;
            const std::optional<ExpressionToken> x = token(QStringView(s).mid(1, end - 1));
            if (!x)
                return false;
            const std::optional<int> m = EmitOperation('j', *x, {});
            if (!m)
                return false;
            ReplaceByTemporary(s.left(end), *m);
            return true;
        }
        return EmitBinaryOperation(s, p);
    }
    return false;
}

// The operation at p: its left operand starts at the nearest 'z' or 'k' at most 4 characters
// before p, its right operand is the character after p with the digits that follow.
bool Compiler::EmitBinaryOperation(const QString &s, qsizetype p)
{
    qsizetype left = -1;
    for (qsizetype i = p - 1; i >= 0 && i >= p - 4; --i) {
        if (s[i] == u'z' || s[i] == u'k') {
            left = i;
            break;
        }
    }
    if (left < 0)
        return false;
    qsizetype end = std::min(p + 2, s.size());
    while (end < s.size() && isDigit(s[end]))
        ++end;
    // Both operands must be tokens: after another operator ("z1+-z2") the left one is not.
    const std::optional<ExpressionToken> x = token(QStringView(s).mid(left, p - left));
    const std::optional<ExpressionToken> y = token(QStringView(s).mid(p + 1, end - p - 1));
    if (!x || !y)
        return false;
    const std::optional<int> m = EmitOperation(static_cast<char>(s[p].toLatin1()), *x, *y);
    if (!m)
        return false;
    ReplaceByTemporary(s.mid(left, end - left), *m);
    return true;
}

// Writes the next operation; none past the tables.
std::optional<int> Compiler::EmitOperation(char code, ExpressionToken left, ExpressionToken right)
{
    const int m = m_t.OperationCount;
    if (m > MaxOperations)
        return std::nullopt;
    m_t.OperationCodes[m] = code;
    m_t.OperationLeft[m] = left;
    m_t.OperationRight[m] = right;
    m_t.OperationCount = static_cast<int16_t>(m + 1);
    return m;
}

void Compiler::ReplaceByTemporary(const QString &operation, int m)
{
    replaceFirst(m_s, operation, tokenText('k', m));
}

} // namespace

void CompileHistoryExpression(const QString &text, int f, bool &ok, QStringList *told)
{
    Compiler compiler(f, told);
    if (!compiler.compile(text))
        ok = false;
}

} // namespace history
