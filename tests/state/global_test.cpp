/*
 * Tests the shared core::global object. It checks the start values of a default-constructed Global
 * and how AllocateSpectrumArrays sizes the per-channel arrays from NrOfChannels. Values in rows
 * that survive a resize are kept, and rows that come back are zero. The fixture resets global
 * around every test so no test sees another's changes.
 */
#include "state/global.h"

#include <gtest/gtest.h>

namespace global_test {

using core::global;

class SharedState : public ::testing::Test {
protected:
    // global is a single shared object, so resetting before and after keeps the tests independent
    // of their order.
    void SetUp() override { global = core::Global{}; }
    void TearDown() override { global = core::Global{}; }
};

TEST_F(SharedState, StartsWithTheConstantChannelTablesAndEverythingElseZero)
{
    EXPECT_EQ(global.ChannelNames[0], "Master");
    EXPECT_EQ(global.ChannelNames[7], "Slave7");
    EXPECT_EQ(global.ChannelLabels[3], "s3");
    EXPECT_EQ(global.NrOfChannels, 0);
    EXPECT_EQ(global.MaxCounts, 16384);
    EXPECT_FALSE(global.SimulationMode);
    EXPECT_TRUE(global.ScopeData.empty());
}

TEST_F(SharedState, AllocationSizesEveryArrayAndKeepsValuesWithinTheNewBounds)
{
    global.NrOfChannels = 3;
    core::AllocateSpectrumArrays();
    ASSERT_EQ(global.ScopeData.size(), 3u);
    // Each channel row holds 3648 pixels, the fixture's spectrum length.
    EXPECT_EQ(global.ScopeData[2].size(), 3648u);
    EXPECT_EQ(global.WavelengthData.size(), 3u);
    EXPECT_EQ(global.SaturatedPixels[1].size(), 3648u);
    // SavedGraphData keeps 12 rows of 29184 = 8 × 3648 values whatever the channel count, even
    // with no channels.
    EXPECT_EQ(global.SavedGraphData.size(), 12u);
    EXPECT_EQ(global.SavedGraphData[11].size(), 29184u);
    EXPECT_EQ(global.IrrSavedGraphData.size(), 2u);
    EXPECT_EQ(global.SpectrumBuffer.size(), 3648u);

    global.DarkData[0][100] = 42.0;
    global.DarkData[2][5] = 7.0;
    global.NrOfChannels = 2;
    core::AllocateSpectrumArrays();
    // Shrinking from 3 to 2 drops the last row but keeps values in the rows that remain.
    ASSERT_EQ(global.DarkData.size(), 2u);
    EXPECT_EQ(global.DarkData[0][100], 42.0);

    global.NrOfChannels = 3;
    core::AllocateSpectrumArrays();
    EXPECT_EQ(global.DarkData[2][5], 0.0) << "a row that was gone comes back zero";
}

TEST_F(SharedState, NoChannelsMeansNoRows)
{
    core::AllocateSpectrumArrays();
    EXPECT_TRUE(global.ScopeData.empty());
    EXPECT_TRUE(global.ReferenceData.empty());
    EXPECT_EQ(global.SavedGraphData.size(), 12u);
}

} // namespace global_test
