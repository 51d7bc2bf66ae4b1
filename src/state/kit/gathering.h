#pragma once
// Work (a start) during which what is found is gathered, to be told once when the outermost such
// work ends.
#include <functional>

namespace kit {

// Runs work with depth counted up for its time; when the outermost one ends, also by an
// exception, tell runs.
inline void RunGathering(int &depth, const std::function<void()> &work, const std::function<void()> &tell)
{
    ++depth;
    try {
        work();
    } catch (...) {
        if (--depth == 0)
            tell();
        throw;
    }
    if (--depth == 0)
        tell();
}

} // namespace kit
