#pragma once
// The compiler of the user-defined history functions: an expression over channel values at
// wavelengths ("log10(m(456)+m(765)/s1(321))+0.234*s2(345)") becomes a table of operands and a
// list of operations, by rewriting the text until one token is left. Function names become
// 'a' .. 'd' (log10, log, exp, sqrt), channel references and numbers become operands "z<n>", each
// operation's result a temporary "k<m>".
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>

namespace history {

constexpr int MaxExpressionLength = 250;
constexpr int MaxOperands = 50;
constexpr int MaxOperations = 50;
constexpr uint8_t ConstantOperand = 100;  // channel mark of an operand that is a number

// An operand of an operation: 'z' and an operand number, or 'k' and the number of the operation
// whose temporary it is; letter 0 when the operation has no such operand.
struct ExpressionToken {
    char letter = 0;
    int8_t number = 0;

    QString text() const;  // "z4", "k12"; empty for none
};

// One function's compiled form; operand and operation numbers run from 1 (element 0 unused).
struct CompiledExpression {
    // A channel reference's fractional pixel, or a number's value.
    std::array<float, MaxOperands + 1> OperandValues{};
    // 0 .. 7 the channel of a reference; ConstantOperand for a number.
    std::array<uint8_t, MaxOperands + 1> OperandChannels{};
    int16_t OperandCount = 0;  // next free operand number
    // 'a' .. 'd' functions, '/', '*', '-', '+', 'i' identity, 'j' negation.
    std::array<char, MaxOperations + 1> OperationCodes{};
    std::array<ExpressionToken, MaxOperations + 1> OperationLeft{};
    std::array<ExpressionToken, MaxOperations + 1> OperationRight{};
    // Next free operation number: the function's value is the temporary of the one before it.
    int16_t OperationCount = 0;
};

// The tables of F1 .. F8 (function f at element f - 1), overwritten by every compile of f.
extern std::array<CompiledExpression, 8> CompiledExpressions;
inline CompiledExpression &Compiled(int f)
{
    return CompiledExpressions[static_cast<std::size_t>(f - 1)];
}

// Compiles the text (blanks removed and ',' made '.' by the caller) into function f's tables
// (f 1 .. 8); case is ignored. On failure shows its information boxes (several for some texts),
// or with told adds their texts to it, and clears ok; on success leaves ok as it was. The tables
// keep what the compile got to.
void CompileHistoryExpression(const QString &text, int f, bool &ok, QStringList *told = nullptr);

} // namespace history
