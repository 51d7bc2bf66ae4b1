/*
 * Tests how experiment file names are chosen. Each table holds one name per channel, made of the
 * upper-cased experiment name, a number padded to four digits and the measurement mode's
 * extension, plus 'X' for the X variants. New* starts from the first number whose names are all
 * free in the data folder, and Next* from the saved counter plus one, also skipping present files.
 * Each mode keeps its own counter, in ExperimentCounters for plain names and ExperimentCountersX
 * for X names, and that counter stores the table's first number.
 */
#include "files/experimentnames.h"
#include "files_fixture.h"

namespace experimentnames_test {

using namespace filestest;

class ExperimentNames : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        // The name "test" comes out as the upper-case prefix "TEST", and eight channels give eight
        // names per table.
        g.ExperimentName = QStringLiteral("test");
        g.NrOfChannels = 8;
    }
    // Writes one byte, so that only the file's existence matters.
    void touch(const QString &name) { writeBytes(path(name), "x"); }
    QStringList table() const { return QStringList(g.ExperimentFiles.begin(), g.ExperimentFiles.end()); }
    // Gives eight names from first to first + 7, padded to four digits; past 9999 the numbers
    // simply get more digits, as checked after the cases.
    static QStringList numbered(int first, const QString &ext = QStringLiteral(".ROH"))
    {
        QStringList names;
        for (int k = 0; k < 8; ++k)
            names << QStringLiteral("TEST%1").arg(first + k, 4, 10, QChar(u'0')) + ext;
        return names;
    }
};

TEST_F(ExperimentNames, SingleChannelTablesNumberFromTheFirstFreeName)
{
    struct Case {
        const char *what;
        QStringList present;
        bool next;
        int32_t counter;  // counter before the operation
        int first;
    } const cases[] = {
        {"first use", {}, false, 0, 1},
        {"files present", {"TEST0001.ROH", "TEST0002.ROH", "test0003.roh"}, false, 0, 4},
        {"next after a save", {"TEST0004.ROH"}, true, 4, 5},
        {"next after a save of two", {"TEST0004.ROH", "TEST0005.ROH"}, true, 4, 6},
        {"past 9999", {}, true, 9997, 9998},
        {"four digits", {}, true, 8, 9},
    };
    // Present files match regardless of case, so test0003.roh blocks 3 and the table starts at 4.
    // Next takes the counter plus one past present files: counter 4 with TEST0004 and TEST0005
    // present gives 6. Counter 9997 gives 9998.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The data folder is emptied for each case, so no earlier case's files push the numbering
        // on.
        QDir data(dir.path());
        for (const QString &name : data.entryList(QDir::Files))
            data.remove(name);
        for (const QString &name : c.present)
            touch(name);
        g.ExperimentCounters[0] = c.counter;
        c.next ? files::NextExperimentFileNames() : files::NewExperimentFileNames();
        EXPECT_EQ(table(), numbered(c.first));
        EXPECT_EQ(g.ExperimentCounters[0], c.first);
    }
    EXPECT_EQ(numbered(9998).mid(1, 3),
              QStringList({"TEST9999.ROH", "TEST10000.ROH", "TEST10001.ROH"}));
}

TEST_F(ExperimentNames, EachModeNamesItsFilesWithItsExtension)
{
    // With one channel, only entry 0 is named.
    g.NrOfChannels = 1;
    const char *extensions[4] = {".ROH", ".ABS", ".TRM", ".IRR"};
    for (uint8_t mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(int(mode));
        g.MeasMode = mode;
        // TEST0001 exists for this mode; files left from earlier modes have other extensions and
        // do not block it.
        touch(QStringLiteral("TEST0001") + extensions[mode]);
        files::NewExperimentFileNames();
        EXPECT_EQ(g.ExperimentFiles[0], QStringLiteral("TEST0002") + extensions[mode]);
        // The X counter is separate and no X file exists, so TEST0001 is free for the X name.
        files::NewExperimentFileNamesX();
        EXPECT_EQ(g.ExperimentFiles[0], QStringLiteral("TEST0001") + extensions[mode] + 'X');
    }
}

TEST_F(ExperimentNames, NoNameTheNextSaveCanUseIsAnOlderFile)
{
    g.NrOfChannels = 2;
    // A two-name table from 1 would include TEST0002 as its entry 1, so it starts at 3.
    touch(QStringLiteral("TEST0002.ROH"));  // would be entry 1 of a table starting at 1
    files::NewExperimentFileNames();
    EXPECT_EQ(g.ExperimentFiles[0], QStringLiteral("TEST0003.ROH"));
    EXPECT_EQ(g.ExperimentFiles[1], QStringLiteral("TEST0004.ROH"));

    // Merge groups all 0 give each channel its own X name, so the same skip applies: TEST0002.ROHX
    // pushes the table to 3.
    g.MergeSettings.MergeGroup = {0, 0};
    touch(QStringLiteral("TEST0002.ROHX"));
    files::NewExperimentFileNamesX();
    EXPECT_EQ(g.ExperimentFiles[0], QStringLiteral("TEST0003.ROHX"));
    EXPECT_EQ(g.ExperimentFiles[1], QStringLiteral("TEST0004.ROHX"));
}

TEST_F(ExperimentNames, MultichannelTablesShareOneNamePerMergeGroup)
{
    struct Case {
        std::array<uint8_t, 8> groups;
        std::array<int, 4> numbers;  // of channels 0..3
    } const cases[] = {
        {{1, 1, 0, 2}, {1, 1, 2, 3}},
        {{0, 2, 0, 2}, {1, 2, 3, 2}},
        {{2, 0, 1, 2}, {1, 2, 3, 1}},
    };
    // Numbers are handed out in channel order; the first channel of a non-zero group takes a new
    // number and later channels of that group reuse it, while group 0 always takes a new one. For
    // {2, 0, 1, 2}: channel 0 gets 1, channel 1 gets 2, channel 2 gets 3, and channel 3 reuses 1.
    for (const Case &c : cases) {
        g.NrOfChannels = 4;
        g.MergeSettings.MergeGroup = c.groups;
        g.ExperimentFiles.fill(QStringLiteral("old"));
        files::NewExperimentFileNamesX();
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(g.ExperimentFiles[ch], QStringLiteral("TEST%1.ROHX").arg(c.numbers[ch], 4, 10, QChar(u'0')))
                << "channel " << ch;
        // Channels past NrOfChannels keep what they held.
        for (int ch = 4; ch < 8; ++ch)
            EXPECT_EQ(g.ExperimentFiles[ch], QStringLiteral("old"));
        // The X counter of mode 0 stores the first number, 1.
        EXPECT_EQ(g.ExperimentCountersX[0], 1);
    }
}

TEST_F(ExperimentNames, EachModeAndKindKeepsItsOwnCounter)
{
    touch(QStringLiteral("TEST0001.ROH"));
    files::NewExperimentFileNames();  // scope: 2
    touch(QStringLiteral("TEST0002.ROH"));
    g.MeasMode = 1;
    // Mode 1 has its own counter at 0, so the absorbance table starts at 1 even though scope names
    // reach 2.
    files::NewExperimentFileNames();
    EXPECT_EQ(g.ExperimentFiles[0], QStringLiteral("TEST0001.ABS"));
    files::NewExperimentFileNamesX();
    EXPECT_EQ(g.ExperimentFiles[0], QStringLiteral("TEST0001.ABSX"));
    g.MeasMode = 0;
    // Scope counter 2, with TEST0002.ROH present, gives 3 here.
    files::NextExperimentFileNames();
    EXPECT_EQ(table(), numbered(3));
    EXPECT_EQ(g.ExperimentCounters, (std::array<int32_t, 4>{3, 1, 0, 0}));
    EXPECT_EQ(g.ExperimentCountersX, (std::array<int32_t, 4>{0, 1, 0, 0}));
    g.MeasMode = 3;
    // Mode 3's X counter is still 0, so this Next gives 1.
    files::NextExperimentFileNamesX();
    EXPECT_EQ(g.ExperimentFiles[0], QStringLiteral("TEST0001.IRRX"));
}

} // namespace experimentnames_test
