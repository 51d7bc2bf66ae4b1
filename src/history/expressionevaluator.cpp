/*
 * Evaluates a compiled history function on the current scan. EvaluateHistoryExpression runs the
 * operations in increasing order and dispatches each code to a unary or binary routine by a kind
 * number. Each operand token is resolved one of three ways: a 'k' token reads an earlier result
 * from ExpressionTemps, a constant is read from the table, and a channel reference calls
 * FetchExpressionOperand. Each result is clamped by withinRange and stored in ExpressionTemps,
 * which is shared and overwritten by every evaluation.
 */
#include "history/expressionevaluator.h"

#include "history/pixelvalues.h"
#include "state/global.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <cmath>
#include <limits>

namespace history {

using core::global;

std::array<float, MaxOperations + 1> ExpressionTemps{};

namespace {

// The decimal logarithm's own factor for 1 / ln 10.
constexpr double kDecimalLogFactor = 0.43429;

// A value beyond the range of a float is the largest float of its sign, as the guards below keep
// operands within their operations' domains: an overflow never turns into NaN further on.
float withinRange(float x)
{
    // +inf becomes the largest float and -inf its negative; NaN passes through unchanged.
    return std::isinf(x) ? std::copysign(std::numeric_limits<float>::max(), x) : x;
}

float operandValue(int f, ExpressionToken token)
{
    // The compiler accepts only a 'k' number below the operation being written, so this temporary
    // was already filled earlier in the same run.
    if (token.letter == 'k')
        return ExpressionTemps[static_cast<std::size_t>(token.number)];
    const CompiledExpression &t = Compiled(f);
    const uint8_t ch = t.OperandChannels[static_cast<std::size_t>(token.number)];
    // Constants are returned as stored, without clamping.
    if (ch == ConstantOperand)
        return t.OperandValues[static_cast<std::size_t>(token.number)];
    return withinRange(FetchExpressionOperand(ch, f, token.number));
}

// The logarithms' guard: nothing at or below 1e-8.
float aboveLogFloor(float x)
{
    return x <= 1e-8f ? 1e-8f : x;
}

// The division's guard: no divisor closer to 0 than 1e-5.
float awayFromZero(float y)
{
    if (y >= 0 && y < 1e-5f)
        return 1e-5f;
    if (y < 0 && y > -1e-5f)
        return -1e-5f;
    return y;
}

} // namespace

float FetchExpressionOperand(int ch, int f, int n)
{
    core::Global &g = global;
    const int pixels = FunctionPixels(ch);
    if (pixels <= 0)
        return 0;
    const float x = Compiled(f).OperandValues[static_cast<std::size_t>(n)];
    int p = static_cast<int>(x);
    // Linear interpolation: x = 12.25 gives p = 12 and frac = 0.25, so the value is v(12) + 0.25 *
    // (v(13) - v(12)).
    double frac = double(x) - p;
    // The last pixel has no neighbour to interpolate with.
    const bool last = p >= pixels - 1;
    if (last)
        p = pixels - 1;
    if (p < 0) {
        p = 0;
        frac = 0;
    }
    const auto &saturated = g.SaturatedPixels[static_cast<std::size_t>(ch)];
    // Either pixel used in the interpolation marks function f. The flag is only ever set here;
    // ComputeFunctionValue clears it.
    if (g.SaturationSetting > 0 && (saturated[p] != 0 || (!last && saturated[p + 1] != 0)))
        g.FunctionSaturated[static_cast<std::size_t>(f - 1)] = true;

    const PixelValues v(ch, g.CurrentFunctionMode);
    const double at = v(p);
    double value = last ? at : at + (v(p + 1) - at) * frac;
    if (v.mode() == core::ModeTransmittance && core::MainUi().checked(ui::Tile1))
        value *= g.WhiteTile[static_cast<std::size_t>(ch)][p];
    return static_cast<float>(value);
}

float ApplyUnaryOperation(int f, int kind, int k)
{
    const float x = operandValue(f, Compiled(f).OperationLeft[static_cast<std::size_t>(k)]);
    switch (kind) {
    case 1:
        // For x = 0 the floor gives ln(1e-8) ≈ -18.42, times the factor ≈ -8.0.
        return static_cast<float>(std::log(double(aboveLogFloor(x))) * kDecimalLogFactor);
    case 2:
        return static_cast<float>(std::log(double(aboveLogFloor(x))));
    case 3:
        return static_cast<float>(std::exp(double(x)));
    case 4:
        // A negative argument gives 0.
        return static_cast<float>(std::sqrt(double(x < 0 ? 0.0f : x)));
    case 6:
        return -x;
    // Kind 5 (identity) and any unlisted kind return the operand unchanged.
    default:
        return x;
    }
}

float ApplyBinaryOperation(int f, int kind, int k)
{
    const CompiledExpression &t = Compiled(f);
    // The arithmetic is done in double; an overflow past the float range is clamped by the
    // caller's withinRange.
    const double x = operandValue(f, t.OperationLeft[static_cast<std::size_t>(k)]);
    const float y = operandValue(f, t.OperationRight[static_cast<std::size_t>(k)]);
    switch (kind) {
    case 1:
        // A zero divisor becomes 1e-5, so 3 / 0 yields 300000.
        return static_cast<float>(x / double(awayFromZero(y)));
    case 2:
        return static_cast<float>(x * y);
    case 3:
        return static_cast<float>(x - y);
    default:
        return static_cast<float>(x + y);
    }
}

void EvaluateHistoryExpression(int f)
{
    const CompiledExpression &t = Compiled(f);
    for (int k = 1; k < t.OperationCount; ++k) {
        float result = 0;
        switch (t.OperationCodes[static_cast<std::size_t>(k)]) {
        case 'a': result = ApplyUnaryOperation(f, 1, k); break;
        case 'b': result = ApplyUnaryOperation(f, 2, k); break;
        case 'c': result = ApplyUnaryOperation(f, 3, k); break;
        case 'd': result = ApplyUnaryOperation(f, 4, k); break;
        case 'i': result = ApplyUnaryOperation(f, 5, k); break;
        case 'j': result = ApplyUnaryOperation(f, 6, k); break;
        case '/': result = ApplyBinaryOperation(f, 1, k); break;
        case '*': result = ApplyBinaryOperation(f, 2, k); break;
        case '-': result = ApplyBinaryOperation(f, 3, k); break;
        case '+': result = ApplyBinaryOperation(f, 4, k); break;
        // An unknown code stores 0 as its temporary.
        default: break;
        }
        ExpressionTemps[static_cast<std::size_t>(k)] = withinRange(result);
    }
}

} // namespace history
