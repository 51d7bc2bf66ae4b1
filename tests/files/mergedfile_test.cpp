/*
 * Checks how a merged multichannel file is read back, either into a display slot by
 * ReadSpectrumFileX or into a TMergedHeader plus flat wavelength and value arrays by
 * ReadMergedFile. The fixture's mergedFile builds the file from per-channel blocks, an overlap
 * table and a title. Each test writes those bytes to the fixture's directory and reads them again,
 * so the builder and the readers must agree item for item. The cases cover filling a slot, merging
 * channels by wavelength with blended overlaps, the header fields, a malformed table that is only
 * reported, and damaged files that must throw EInOutError and leave the global state g untouched.
 */
#include "files/mergedfile.h"
#include "files_fixture.h"
#include "platform/ioerror.h"

#include <cmath>

namespace mergedfile_test {

using namespace filestest;

using Entry = TableEntry;

// Channel 0: 400, 500, 600, 700 nm; channel 1: 650, 750, 850, 950 nm.
const Block kLow{0, 400, 100, 0, 3, 0, {10, 20, 30, 40}};
// With kLow, the two channels overlap between 650 and 700 nm. A block's wavelength is its second
// item plus its third times the pixel, so kHigh's pixel 3 lies at 650 + 3 * 100 = 950 nm.
const Block kHigh{1, 650, 100, 0, 3, 0, {100, 200, 300, 400}};
// There are two entries per block, one at its first pixel and one at its last, each with that
// pixel's wavelength. The last item pairs channel 1's start with channel 0 and channel 0's end
// with channel 1; breaking that pairing, as the "no block has" case does, removes the blend.
const std::vector<Entry> kCrossingTable{{0, 0, 400, 0, 99}, {1, 0, 650, 0, 0}, {0, 3, 700, 1, 1}, {1, 3, 950, 1, 99}};

// Takes path, writeBytes, the global state g and the recorded dialogs from FilesTest.
class MergedFile : public FilesTest {};

TEST_F(MergedFile, OneBlockFillsTheSlotWithItsPixelsAndFields)
{
    // Channel 5 over pixels 10..12 gives 500 + 2 * 10 = 520, then 522 and 524 nm, with one value
    // per pixel in mode 0.
    const Block one{5, 500, 2, 10, 12, 0, {1, 2, 3}};
    writeBytes(path(QStringLiteral("ONE.ROHX")), mergedFile({one}, {}, "Title One"));
    // A sentinel just past the three points read; it must survive, showing that only count values
    // are written into the slot.
    g.SavedGraphData[2][3] = -7.0;
    int16_t count = 0;
    // A single block with an empty table reads into slot 2 and returns 0.
    EXPECT_EQ(files::ReadSpectrumFileX(2, path(QStringLiteral("ONE.ROHX")), count), 0);

    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::vector<double>(g.SavedGraphData[2].begin(), g.SavedGraphData[2].begin() + 4),
              (std::vector<double>{1, 2, 3, -7}));
    const auto &slot = g.Displays[2];
    EXPECT_EQ(slot.Wavelengths, (std::vector<float>{520, 522, 524}));
    EXPECT_EQ(slot.GroupName, QStringLiteral("Title One"));
    EXPECT_EQ(slot.Loaded, 1);
    EXPECT_EQ(slot.Version, 73);
    // The serial number keeps its fixed nine items, padded with NULs rather than trimmed.
    EXPECT_EQ(slot.SerialNumber, QStringLiteral("S1") + QString(7, QChar(u'\0')));
    // Only the two coefficients the block carries are set; the other three stay 0.
    EXPECT_EQ(slot.Coefficients, (std::array<float, 5>{500, 2, 0, 0, 0}));
    EXPECT_EQ(slot.StartPixel, 10);
    EXPECT_EQ(slot.StopPixel, 12);
    EXPECT_EQ(slot.LaserWavelength, 532.0);
    // The block's channel number 5, not the slot number 2, indexes ChannelInSavedGraph.
    EXPECT_EQ(g.ChannelInSavedGraph[5], 1);
    // FileMode follows the block's mode item, 0 here.
    EXPECT_EQ(g.FileMode, 0);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(MergedFile, OverlapsAreBlendedAndThePointsMergedByWavelength)
{
    // Crossing at 650..700: B starts at A's level (A at 650 = 35), A's last point takes B's
    // value at 700 (150). Inner 650..750 of B in A: every point is the mean of its own value and
    // the other channel's at its wavelength.
    Block nearEnd = kHigh;
    nearEnd.c1 = 49.9995f;  // B's second pixel 0.0005 nm below the end of the overlap
    // wide spans 400..1000 nm and inside sits within it at 650, 700 and 750 nm. So the points
    // become (100 + 35) / 2 = 67.5 at 650 nm, (300 + 45) / 2 = 172.5 at 750 nm, and both 700 nm
    // points (40 + 200) / 2 = 120.
    const Block wide{0, 400, 100, 0, 6, 0, {10, 20, 30, 40, 50, 60, 70}};
    const Block inside{1, 650, 50, 0, 2, 0, {100, 200, 300}};
    // low3 ends at 600 nm and apart starts at 650 nm, so nothing is blended and the read returns
    // -1.
    const Block low3{0, 400, 100, 0, 2, 0, {10, 20, 30}};
    const Block apart{1, 650, 100, 0, 2, 0, {100, 200, 300}};
    // first (channel 5) starts at 600 nm where second (channel 2) ends, so two points tie at 600
    // nm; first was written first, so its 7 comes before second's 3.
    const Block first{5, 600, 100, 0, 2, 0, {7, 8, 9}};
    const Block second{2, 400, 100, 0, 2, 0, {1, 2, 3}};
    // result is ReadMergedFile's return value: in these cases 0 where an overlap was blended and
    // -1 where none was.
    struct Case {
        const char *what;
        std::vector<Block> blocks;
        std::vector<Entry> table;
        int result;
        std::vector<float> wavelengths;
        std::vector<float> values;
    } const cases[] = {
        {"crossing", {kLow, kHigh}, kCrossingTable, 0,
         {400, 500, 600, 650, 700, 750, 850, 950}, {10, 20, 30, 35, 150, 200, 300, 400}},
        {"crossing, a point just below the end keeps its value", {kLow, nearEnd},
         {{0, 0, 400, 0, 99}, {1, 0, 650, 0, 0}, {0, 3, 700, 1, 1}, {1, 3, 799.9985f, 1, 99}}, 0,
         {400, 500, 600, 650, 699.9995f, 700, 749.999f, 799.9985f}, {10, 20, 30, 35, 200, 200.001f, 300, 400}},
        {"inner, the walk ends at the inner channel's last pixel", {wide, inside},
         {{0, 0, 400, 0, 99}, {1, 0, 650, 0, 0}, {1, 2, 750, 1, 0}, {0, 6, 1000, 1, 99}}, 0,
         {400, 500, 600, 650, 700, 700, 750, 800, 900, 1000}, {10, 20, 30, 67.5f, 120, 120, 172.5f, 50, 60, 70}},
        {"channels that do not meet", {low3, apart},
         {{0, 0, 400, 0, 99}, {0, 2, 600, 1, 99}, {1, 0, 650, 0, 99}, {1, 2, 850, 1, 99}}, -1,
         {400, 500, 600, 650, 750, 850}, {10, 20, 30, 100, 200, 300}},
        {"equal wavelengths: the block written first comes first", {first, second},
         {{2, 0, 400, 0, 99}, {2, 2, 600, 1, 5}, {5, 0, 600, 0, 2}, {5, 2, 800, 1, 99}}, -1,
         {400, 500, 600, 600, 700, 800}, {1, 2, 7, 3, 8, 9}},
        {"wavelengths above 9999 nm are still taken once each",
         {Block{0, 9990, 10, 0, 2, 0, {1, 2, 3}}, Block{1, 20000, 10, 0, 1, 0, {4, 5}}},
         {{0, 0, 9990, 0, 99}, {0, 2, 10010, 1, 99}, {1, 0, 20000, 0, 99}, {1, 1, 20010, 1, 99}}, -1,
         {9990, 10000, 10010, 20000, 20010}, {1, 2, 3, 4, 5}},
        {"the table names a channel no block has", {kLow, kHigh},
         {{0, 0, 400, 0, 99}, {1, 0, 650, 0, 6}, {0, 3, 700, 1, 1}, {1, 3, 950, 1, 99}}, -1,
         {400, 500, 600, 650, 700, 750, 850, 950}, {10, 20, 30, 100, 40, 200, 300, 400}},
        {"the table names a pixel the block does not have", {kLow, kHigh},
         {{0, 0, 400, 0, 99}, {1, 0, 650, 0, 0}, {0, 3000, 700, 1, 1}, {1, 3, 950, 1, 99}}, -1,
         {400, 500, 600, 650, 700, 750, 850, 950}, {10, 20, 30, 100, 40, 200, 300, 400}},
    };
    // In the crossing case, A at 650 nm is interpolated between 600 (30) and 700 (40), giving 35,
    // and B at 700 nm between 650 (100) and 750 (200), giving 150. In the near-end case, B's
    // 699.9995 nm point keeps 200, and A's 700 nm point takes 200 + 0.0005 / 49.9995 * 100 =
    // 200.001.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The same name is overwritten for each case, so each read sees only that case's bytes.
        writeBytes(path(QStringLiteral("M.ROHX")), mergedFile(c.blocks, c.table));
        files::TMergedHeader header;
        std::vector<float> wavelengths;
        std::vector<float> values;
        int16_t count = 0;
        EXPECT_EQ(files::ReadMergedFile(path(QStringLiteral("M.ROHX")), header, wavelengths, values, count), c.result);
        // Asserted so that a short result cannot send the loop below past the ends of the arrays.
        ASSERT_EQ(count, static_cast<int16_t>(c.values.size()));
        ASSERT_EQ(values.size(), c.values.size());
        for (std::size_t i = 0; i < c.values.size(); ++i) {
            // The tolerances absorb float rounding of interpolated values such as 200.001.
            EXPECT_NEAR(wavelengths[i], c.wavelengths[i], 1e-4) << i;
            EXPECT_NEAR(values[i], c.values[i], 1e-3) << i;
        }
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(MergedFile, ATableWithoutTwoEntriesPerBlockIsReportedAndTheFileStillRead)
{
    std::vector<Entry> table = kCrossingTable;
    table[3].wavelength = 0.5f;  // three entries above 1 nm for two blocks
    writeBytes(path(QStringLiteral("M.ROHX")), mergedFile({kLow, kHigh}, table));
    // Accepts the message dialog so the read can carry on after the warning.
    dialogs.acceptMessages(true);
    int16_t count = 0;
    // The return value is ignored here; only the warning and the data that is still read matter.
    files::ReadSpectrumFileX(1, path(QStringLiteral("M.ROHX")), count);
    // The message joins "error in file", the path, a carriage return and the reason.
    EXPECT_EQ(dialogs.shown(),
              QStringList{QStringLiteral("error in file ") + path(QStringLiteral("M.ROHX")) +
                          QStringLiteral("\r:wavelength overlap format mismatch")});
    // All eight points of both blocks are still merged.
    EXPECT_EQ(count, 8);
    EXPECT_NEAR(g.SavedGraphData[1][3], 35.0, 1e-4) << "the overlap is still blended";
    EXPECT_EQ(g.Displays[1].Loaded, 1);
}

TEST_F(MergedFile, TheHeaderHoldsEveryBlocksFieldsAndTheComment)
{
    // Irradiance: (sample - dark) / factor * Tcal / Tint.
    const Block a{3, 400, 100, 0, 1, 3, {50, 2, 10, 90, 4, 10}, 10.0f, "SER-A", "Left unit"};
    // Both blocks are in irradiance mode 3 with three items per pixel (sample, factor, dark,
    // matching the worked ends below), then the integration time, serial and device name. b's
    // device name fills all 64 items with no terminator.
    const Block b{4, 450, 100, 0, 1, 3, {30, 0, 10, 40, 5, 20}, 5.0f, "SER-B", QByteArray(64, 'N')};
    writeBytes(path(QStringLiteral("H.IRRX")),
               mergedFile({a, b}, {{3, 0, 400, 0, 99}, {4, 0, 450, 0, 3}, {3, 1, 500, 1, 4}, {4, 1, 550, 1, 99}},
                          "Group"));
    // The comment file shares the base name with an icmx extension; only its first line reaches
    // the header.
    writeBytes(path(QStringLiteral("h.icmx")), "first line\r\nsecond");

    files::TMergedHeader header;
    // Fields preset beyond the two channels: the read keeps slot 5's serial and channel 0's
    // SaturationDetection but resets DeviceNameLengths[5] to 0.
    header.SerialNumbers[5] = QStringLiteral("keep");
    header.DeviceNameLengths[5] = 9;
    header.Configs[0].SaturationDetection = 1;
    std::vector<float> wavelengths;
    std::vector<float> values;
    int16_t count = 0;
    files::ReadMergedFile(path(QStringLiteral("H.IRRX")), header, wavelengths, values, count);

    EXPECT_EQ(header.ChannelCount, 2);
    // Name keeps all 64 items, NUL-padded, while NameLength counts only the 5 characters written.
    EXPECT_EQ(header.Name, QStringLiteral("Group") + QString(59, QChar(u'\0')));
    EXPECT_EQ(header.NameLength, 5);
    EXPECT_EQ(header.SerialNumbers[0], QStringLiteral("SER-A") + QString(4, QChar(u'\0')));
    EXPECT_EQ(header.SerialNumbers[1], QStringLiteral("SER-B") + QString(4, QChar(u'\0')));
    EXPECT_EQ(header.SerialNumbers[5], QStringLiteral("keep"));
    EXPECT_EQ(header.DeviceNames[0], QStringLiteral("Left unit") + QString(55, QChar(u'\0')));
    EXPECT_EQ(header.DeviceNameLengths[0], 9);
    EXPECT_EQ(header.DeviceNameLengths[1], 64) << "a name that fills its 64 items";
    EXPECT_EQ(header.DeviceNameLengths[5], 0);
    const core::MeasConfig &c = header.Configs[1];
    EXPECT_EQ(c.StartPixel, 0);
    EXPECT_EQ(c.StopPixel, 1);
    EXPECT_EQ(c.IntegrationTime, 5.0f);
    EXPECT_EQ(c.NrOfAverages, 4u);
    EXPECT_EQ(c.IntegrationDelay, 3u);
    EXPECT_EQ(c.DynamicDark, 1);
    EXPECT_EQ(c.SmoothPixels, 5);
    EXPECT_EQ(c.TriggerMode, 1);
    EXPECT_EQ(c.TriggerSource, 2);
    EXPECT_EQ(c.TriggerSourceType, 1);
    EXPECT_EQ(c.StrobeControl, 3);
    EXPECT_EQ(c.LaserDelay, 7u);
    EXPECT_EQ(c.LaserWidth, 9u);
    EXPECT_EQ(c.LaserWavelength, 532.0f);
    EXPECT_EQ(header.Configs[0].SaturationDetection, 1) << "fields outside the file are left alone";
    EXPECT_EQ(header.Coefficients[1], (std::array<float, 5>{450, 100, 0, 0, 0}));
    EXPECT_EQ(header.BoardTemperatures[1], 30.5f);
    EXPECT_EQ(header.DetectorTemperatures[1], 25.25f);
    // Compared as unsigned 32 bits, because 4000000000 lies above the signed 32-bit range.
    EXPECT_EQ(static_cast<uint32_t>(header.Timestamps[0]), 4000000000u);
    EXPECT_EQ(header.UnitName, QStringLiteral("Irradiance"));
    EXPECT_EQ(header.Comment, QStringLiteral("first line"));
    EXPECT_EQ(g.FileMode, 3);

    // Unblended ends: A at 400 nm (50 - 10) / 2 * 20 / 10 = 40; B at 550 nm (40 - 20) / 5 * 20 / 5 = 16.
    ASSERT_EQ(count, 4);
    EXPECT_NEAR(values[0], 40.0f, 1e-4);
    EXPECT_NEAR(values[3], 16.0f, 1e-4);
}

TEST_F(MergedFile, DamagedFilesAreRefusedWithAClearMessageAndChangeNothing)
{
    // Builds a file with one block and no table, so each block check is reached on its own.
    auto withBlock = [](Block b) { return mergedFile({b}, {}); };
    Block channel8 = kLow;
    channel8.channel = 8;
    Block beyond = kLow;
    // Stop 3648 with no data: getting the range message rather than "Read beyond end" shows that
    // the range is checked before any pixel is read.
    beyond.stop = 3648;
    beyond.data.clear();
    Block backwards = kLow;
    backwards.start = 3;
    backwards.stop = 1;
    Block mode4 = kLow;
    mode4.mode = 4;
    // Irradiance mode with an integration time of 0, a divisor in the formula above.
    Block noTime{0, 400, 100, 0, 0, 3, {5, 1, 1}, 0.0f};
    const QByteArray valid = mergedFile({kLow, kHigh}, kCrossingTable);
    QByteArray nanTable = valid;
    // Four 0xFF bytes form a NaN float at item 66, which the case below treats as a table item.
    nanTable.replace(4 * 66, 4, QByteArray(4, '\xFF'));
    QByteArray version70 = valid;
    // Item 0 is the version; only 73 is accepted.
    version70.replace(0, 4, Floats().repeat(70.0f, 1).bytes);
    QByteArray nine = valid;
    // Item 1 is the block count, allowed 1..8.
    nine.replace(4, 4, Floats().repeat(9.0f, 1).bytes);
    QByteArray none = valid;
    none.replace(4, 4, Floats().repeat(0.0f, 1).bytes);
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *message;
    } const cases[] = {
        {"truncated", valid.left(valid.size() - 4), "Read beyond end"},
        {"empty", QByteArray(), "Read beyond end"},
        {"garbage", QByteArray(900, '\xFF'), "not the multichannel version 73"},
        {"a single-channel version", version70, "version 70 is not the multichannel version 73"},
        {"no blocks", none, "number of channels 0 is outside 1..8"},
        {"nine blocks", nine, "number of channels 9 is outside 1..8"},
        {"table item not a number", nanTable, "Invalid numeric input"},
        {"block channel 8", withBlock(channel8), "channel 8 is outside 0..7"},
        {"block beyond the detector", withBlock(beyond), "pixel range 0..3648 is outside 0..3647"},
        {"block stop before start", withBlock(backwards), "pixel range 3..1"},
        {"block mode 4", withBlock(mode4), "mode 4 is outside 0..3"},
        {"irradiance block without integration time", withBlock(noTime), "integration time 0 ms"},
    };
    // Slot 1 starts as a loaded version-70 display, so the checks can see that a refused read
    // leaves it as it was.
    g.Displays[1].Loaded = 1;
    g.Displays[1].Version = 70;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path(QStringLiteral("D.ROHX")), c.bytes);
        // A full copy of the global state, to compare with after the refused read.
        const core::Global before = g;
        // -1 is a marker: a refused read must not set the count.
        int16_t count = -1;
        try {
            files::ReadSpectrumFileX(1, path(QStringLiteral("D.ROHX")), count);
            // Reached only if no EInOutError was thrown.
            ADD_FAILURE() << "read";
        } catch (const platform::EInOutError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.message))) << e.message().toStdString();
        }
        EXPECT_EQ(count, -1);
        EXPECT_EQ(g.SavedGraphData, before.SavedGraphData);
        EXPECT_EQ(g.Displays[1].Version, 70);
        EXPECT_TRUE(g.Displays[1].Wavelengths.empty());
        EXPECT_EQ(g.ChannelInSavedGraph, before.ChannelInSavedGraph);
        EXPECT_EQ(g.FileMode, before.FileMode);
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

} // namespace mergedfile_test
