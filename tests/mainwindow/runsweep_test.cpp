// A seeded sweep of the user's commands over the real main window with two or three virtual
// instruments of different scan times and lights: Start, Stop, both in one handler, typed
// integration times and averages, modes, saves, autosave runs (some stopped in their delay),
// external triggers, an instrument unplugged and plugged back (as it went, as another detector or
// with its memory changed while away), a time series, and the widenings
// of runsweep_player.h. After every step the scans, the counters, the saved files and the
// instruments are held against what a run means (runsweep_rules.h). A failing seed prints the
// steps it took.
//
// QUINTELLE_RUN_SWEEP_SEED=<n> runs that seed alone (in either build), QUINTELLE_RUN_SWEEP_STEPS=<n>
// with that many steps, QUINTELLE_RUN_SWEEP_WIDE=1 with every widening on, and
// QUINTELLE_RUN_SWEEP_KEEP=3,17,18 plays only those of its steps (to cut a failure down).
#include "runsweep_player.h"

#include <QString>
#include <gtest/gtest.h>

namespace runsweep_test {

using namespace runsweep;

// The two test runs share the seeds out: the sanitizer build, where a step takes some five times
// as long, runs every third seed with 100 steps, the plain build the others with 150
// (QUINTELLE_FULL_SWEEP=1: all).
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
constexpr int kSteps = kSanitized ? 100 : 150;

struct Seed {
    uint32_t seed;
    int steps;
    bool byHand;
};

std::vector<Seed> Seeds()
{
    const QByteArray seed = qgetenv("QUINTELLE_RUN_SWEEP_SEED");
    bool ok = false;
    const int steps = qEnvironmentVariableIntValue("QUINTELLE_RUN_SWEEP_STEPS", &ok);
    if (!seed.isEmpty())
        return {{seed.toUInt(), ok ? steps : kSteps, true}};
    std::vector<Seed> seeds;
    for (uint32_t s = 1; s <= 18; ++s)
        seeds.push_back({s, ok ? steps : kSteps, false});
    return seeds;
}

void PrintTo(const Seed &seed, std::ostream *out)
{
    *out << "seed " << seed.seed << ", " << seed.steps << " steps";
}

class RunSweep : public ::testing::TestWithParam<Seed> {};

TEST_P(RunSweep, TheWindowShowsTheRunItMeasures)
{
    const Seed seed = GetParam();
    if (!seed.byHand && !qEnvironmentVariableIsSet("QUINTELLE_FULL_SWEEP") && (seed.seed % 3 == 0) != kSanitized)
        GTEST_SKIP() << "run by the other build";
    std::vector<Step> steps = StepsOf(seed.seed, seed.steps);
    // Cut down by hand: only the steps listed (1-based, comma-separated) are played.
    const QString keep = qEnvironmentVariable("QUINTELLE_RUN_SWEEP_KEEP");
    if (seed.byHand && !keep.isEmpty()) {
        std::vector<Step> kept;
        for (const QString &n : keep.split(','))
            if (n.toInt() >= 1 && n.toInt() <= seed.steps)
                kept.push_back(steps[static_cast<std::size_t>(n.toInt() - 1)]);
        steps = kept;
    }
    // Two instruments or three.
    const int instruments = 2 + static_cast<int>(seed.seed % 2);
    const Result result = Play(instruments, steps);
    RecordProperty("given", result.given);
    RecordProperty("files", result.files);
    RecordProperty("messages", result.messages);
    RecordProperty("rows", result.rows);
    const int shown = result.failedStep >= 0 ? result.failedStep : static_cast<int>(steps.size()) - 1;
    QStringList taken;
    for (int i = 0; i <= shown; ++i)
        taken << QStringLiteral("%1. %2").arg(i + 1).arg(describe(steps[static_cast<std::size_t>(i)], instruments));
    EXPECT_GT(result.processed, 0) << "seed " << seed.seed << " measured nothing; steps:\n" << taken.join('\n').toStdString();
    if (result.failedStep < 0)
        return;
    taken.clear();
    for (int i = 0; i <= result.failedStep; ++i)
        taken << QStringLiteral("%1. %2").arg(i + 1).arg(describe(steps[static_cast<std::size_t>(i)], instruments));
    ADD_FAILURE() << "seed " << seed.seed << ", after step " << result.failedStep + 1 << ":\n"
                  << result.problems.join('\n').toStdString() << "\nsteps:\n"
                  << taken.join('\n').toStdString() << "\nwidenings: " << widenings().join(", ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Seeds, RunSweep, ::testing::ValuesIn(Seeds()),
                         [](const ::testing::TestParamInfo<Seed> &info) {
                             return "seed" + std::to_string(info.param.seed);
                         });

} // namespace runsweep_test
