#pragma once
// Counts the program's heap allocations, for benchmarks that show a loop allocates nothing:
// include it in one file of the benchmark program (it replaces operator new and delete).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace bench {

inline std::atomic<long> g_allocations{0};

// Heap allocations per iteration since `before` (a count of g_allocations).
inline benchmark::Counter AllocationsPerIteration(long before)
{
    return benchmark::Counter(static_cast<double>(g_allocations - before), benchmark::Counter::kAvgIterations);
}

// Times call after one untimed call (what grows once, grows there) and counts the allocations
// of the timed calls.
template <typename Call>
void TimeCountingAllocations(benchmark::State &state, Call call)
{
    call();
    const long before = g_allocations;
    for (auto _ : state)
        call();
    state.counters["allocs/iter"] = AllocationsPerIteration(before);
}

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
