#pragma once
// Counts the program's heap allocations, so that a benchmark can report them per iteration
// (benchmark::Counter of the difference over its timed loop). Include it in one file of a
// benchmark program only: it replaces the global operator new and delete.
#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<long> g_allocations{0};

} // namespace bench

void *operator new(std::size_t size)
{
    ++bench::g_allocations;
    if (void *p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void *p) noexcept { std::free(p); }
void operator delete(void *p, std::size_t) noexcept { std::free(p); }
