#pragma once
// Library code built for wide vector registers can leave their upper halves in use; plain SSE
// code after it then pays for the state with every instruction, which makes a per-pixel loop up
// to ten times slower. Per-pixel loops clear that state first.
namespace platform {

// Clears the upper halves of the vector registers where the processor has them; else nothing.
void ClearUpperVectorState();

// The processor runs the four-lane loops of platform/vectormath.h (AVX2 and FMA).
bool WideVectors();

} // namespace platform
