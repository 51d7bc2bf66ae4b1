#pragma once
// Whether a large buffer fits in memory: what the system can still give without swapping out
// the rest. A buffer beyond that is refused before it is made, rather than after the system
// has run out of memory while filling it.
#include <cstdint>
#include <optional>

namespace platform {

// Bytes the system reports available (MemAvailable), or nothing when it does not tell.
std::optional<uint64_t> AvailableMemory();
// False when bytes exceed what is available.
bool FitsInMemory(uint64_t bytes);
// Tests: the memory that counts as available; nothing goes back to the system's figure.
void SetAvailableMemory(std::optional<uint64_t> bytes);

} // namespace platform
