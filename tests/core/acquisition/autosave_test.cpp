#include "core/acquisition/autosave.h"
#include "device_fixture.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/windowmodel.h"

#include <gtest/gtest.h>
#include <memory>

namespace autosave_test {

using core::global;
using core::MainUi;

class AutoSave : public ::testing::Test {
protected:
    void SetUp() override { reset(); }
    void TearDown() override { reset(); }
    static void reset()
    {
        testsupport::ResetProgramState();
    }

    // The autosave start of the save-parameters dialog, on a clock started at `startTick`.
    void start(uint32_t startTick, float firstDelay, float interval, int scans, int channels = 1)
    {
        clock.reset();   // one driven clock at a time
        clock = std::make_unique<platform::DrivenClock>(startTick);
        global.AutoSaveFirstDelay = firstDelay;
        global.AutoSaveInterval = interval;
        for (int ch = 0; ch < channels; ++ch) {
            global.AutoSaveScansLeft[ch] = scans;
            global.AutoSaveDone[ch] = 0;
        }
        global.AutoSaveTicks[0] = platform::GetTickCount();
    }

    // Elapsed ms since the start of the scans that were due, one scan every `period` ms.
    std::vector<uint64_t> run(uint8_t ch, uint32_t period, int scans)
    {
        std::vector<uint64_t> saved;
        for (int i = 1; i <= scans; ++i) {
            clock->advance(period);
            core::CheckAutoSaveDue(ch);
            if (global.AutoSaveDue[ch])
                saved.push_back(static_cast<uint64_t>(i) * period);
        }
        return saved;
    }

    std::unique_ptr<platform::DrivenClock> clock;
};

TEST_F(AutoSave, SavesTheFirstScanAfterEachDueTimeAndCountsDownInTheWindow)
{
    start(5000, 10, 60, 5);
    std::vector<uint64_t> saved;
    QStringList labels;
    for (int i = 1; i <= 60; ++i) {   // a scan every 7 s for 420 s
        clock->advance(7000);
        core::CheckAutoSaveDue(0);
        EXPECT_EQ(global.AutoSaveTicks[1], clock->now());
        if (global.AutoSaveDue[0]) {
            saved.push_back(i * 7000ull);
            labels << MainUi().caption("AutoSaveForm.Label2");
        }
    }
    EXPECT_EQ(saved, (std::vector<uint64_t>{14000, 77000, 133000, 196000, 252000}));
    EXPECT_EQ(labels, (QStringList{"4    ", "3    ", "2    ", "1    ", "0    "}));
    EXPECT_EQ(global.AutoSaveDone[0], 5);
    EXPECT_EQ(global.AutoSaveScansLeft[0], 0);
}

TEST_F(AutoSave, ASeriesEndsWithItsLastSave)
{
    // As fast as possible: every scan is due until the count is used up, then none.
    start(1000, 0, 0, 3, 2);
    const std::vector<uint64_t> saved = run(1, 10, 6);
    EXPECT_EQ(saved, (std::vector<uint64_t>{10, 20, 30}));
    EXPECT_FALSE(global.AutoSaveDue[1]);
    EXPECT_EQ(global.AutoSaveScansLeft[1], 0);
    EXPECT_EQ(global.AutoSaveDone[1], 3);
    EXPECT_EQ(MainUi().caption("AutoSaveForm.Label11"), "0    ");
    // The other channel keeps its own count.
    EXPECT_EQ(global.AutoSaveScansLeft[0], 3);
    EXPECT_TRUE(MainUi().caption("AutoSaveForm.Label2").isEmpty());

    // A timed series ends the same way: no save after the last, however long it runs on.
    start(1000, 1, 2, 2);
    EXPECT_EQ(run(0, 500, 40), (std::vector<uint64_t>{1500, 3500}));
    EXPECT_EQ(global.AutoSaveScansLeft[0], 0);
}

TEST_F(AutoSave, ALongSeriesKeepsItsScheduleAcrossLateScansAndTheTickWrap)
{
    // 0.1 s has no exact single-precision value; 20000 saves run for over half an hour, and the
    // tick counter wraps 100 s into the series.
    const uint32_t startTick = 0xFFFFFFFFu - 100000u;
    start(startTick, 0.5f, 0.1f, 20000);
    uint64_t elapsed = 0;
    int n = 0;
    int scan = 0;
    while (global.AutoSaveScansLeft[0] > 0 && scan < 200000) {
        // Scans every 30 ms, and every 97th one 450 ms late.
        const uint32_t step = ++scan % 97 == 0 ? 480 : 30;
        clock->advance(step);
        elapsed += step;
        core::CheckAutoSaveDue(0);
        if (!global.AutoSaveDue[0])
            continue;
        // The n-th save is the first scan more than 500 + 100 n ms after the start; late scans
        // make the following saves catch up instead of pushing them back.
        const uint64_t dueAfter = 500 + 100ull * n;
        ASSERT_GT(elapsed, dueAfter) << "save " << n;
        ASSERT_LE(elapsed, dueAfter + 480) << "save " << n;
        ++n;
    }
    EXPECT_EQ(n, 20000);
    EXPECT_GT(elapsed, 500 + 100ull * 19999);
    EXPECT_LT(elapsed, 500 + 100ull * 19999 + 480);
}

} // namespace autosave_test
