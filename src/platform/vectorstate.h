#pragma once
// Library code built for wide vector registers can leave their upper halves in use; every later
// call of a math function from plain SSE code then pays a state switch, which makes a loop of
// logarithms twenty times slower. Loops of such calls clear that state first.
namespace platform {

// Clears the upper halves of the vector registers where the processor has them; else nothing.
void ClearUpperVectorState();

// The processor runs the four-lane loops of platform/vectormath.h (AVX2).
bool WideVectors();

} // namespace platform
