#pragma once
// Benchmarks measured beside a plain pass over the same data in the same run: after the table,
// each benchmark's CPU time as a multiple of the plain pass's.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

// Collects each benchmark's time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs)  // in seconds: the benchmarks may print in different units
            times[run.benchmark_name()] = run.GetAdjustedCPUTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
    }
    std::map<std::string, double> times;
};

// Runs the benchmarks the command line selects; then, when plain ran, the heading and the ratios.
inline int RunWithRatios(int argc, char **argv, const std::string &plain, const std::string &heading)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto yardstick = reporter.times.find(plain);
    if (yardstick == reporter.times.end() || yardstick->second <= 0)
        return 0;
    std::printf("\n%s\n", heading.c_str());
    for (const auto &[name, time] : reporter.times)
        if (name != plain)
            std::printf("  %-50s %8.2f x\n", name.c_str(), time / yardstick->second);
    return 0;
}

} // namespace bench
