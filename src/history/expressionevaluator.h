#pragma once
// Runs a compiled history expression on the current scan: channel values at the operands'
// fractional pixels in CurrentFunctionMode, the operations in 4-byte floats with their guards,
// and the function's saturation mark.
#include "history/expressioncompiler.h"

#include <array>

namespace history {

// Temporary k holds the result of operation k of the function evaluated last (k 1 .. 50).
extern std::array<float, MaxOperations + 1> ExpressionTemps;

// Runs operations 1 .. OperationCount - 1 of function f (1 .. 8); its value is then
// ExpressionTemps[OperationCount - 1]. A result or channel value beyond the range of a float
// counts as the largest float of its sign. Sets FunctionSaturated[f - 1] when a pixel it read was
// saturated while saturation detection is on.
void EvaluateHistoryExpression(int f);

// Channel ch's value at operand n of function f: interpolated between the operand's pixel and
// the next (the last pixel alone), in CurrentFunctionMode; in transmittance times the white tile
// at the pixel while the custom reflectance reference is in use. 0 for a channel that is gone.
float FetchExpressionOperand(int ch, int f, int n);

// Operation k of function f: unary kinds 1 .. 6 (log10, ln, exp, sqrt, identity, negation),
// binary kinds 1 .. 4 (/, *, -, +).
float ApplyUnaryOperation(int f, int kind, int k);
float ApplyBinaryOperation(int f, int kind, int k);

} // namespace history
