/*
 * Tests the three merged exports of version-73 multichannel files: the ASCII table, the
 * equidistant ASCII table and JCAMP. Each test writes a hand-built source file into the fixture's
 * data directory with put, sets the grid or the header checkbox, calls an export with a first
 * argument of 0 and the source path, then compares the written file byte for byte or line by line.
 * The MergedExports fixture adds grid, which sets the equidistant range in the shared global state
 * before an equidistant export runs. Refused inputs must throw platform::EInOutError, leave the
 * folder listing unchanged and show no dialog.
 */
#include "files/mergedexports.h"
#include "files_fixture.h"
#include "platform/ioerror.h"
#include "state/uinames.h"

#include <QDir>

namespace mergedexports_test {

using namespace filestest;

class MergedExports : public ExportTest {
protected:
    // Sets start, stop and step of the equidistant grid in global state; the equidistant export
    // results below change with these values, so each case calls this before exporting.
    void grid(double start, double stop, double interval)
    {
        g.EquiStartWavelength = start;
        g.EquiStopWavelength = stop;
        g.EquiInterval = interval;
    }
};

// A file of one block at 400 + p nm (no overlap table, so no message).
QByteArray oneBlock(std::vector<float> values, float c1 = 1.0f, int start = 0)
{
    // Pixels run start..start + n - 1, so oneBlock({7}, 1, 5) gives the single pixel 5 at 400 + 1
    // * 5 = 405 nm.
    const int stop = start + static_cast<int>(values.size()) - 1;
    // Aggregate order is channel, c0, c1, start, stop, mode, data; the empty table means no
    // overlap entries.
    return mergedFile({Block{0, 400, c1, start, stop, 0, std::move(values)}}, {});
}

// Two channels that do not overlap: 400..700 nm and 800..1000 nm in steps of 100 nm.
QByteArray twoChannels()
{
    // With c1 = 100 the pixels 0..3 lie at 400..700 nm; the seven-digit integration times make
    // that field wider than 10 characters, and the negative one touches the next field in the
    // expected header.
    Block left{0, 400, 100, 0, 3, 0, {10, 20, 30, 40}, 1234567.0f, "SER-A", "Left unit"};
    Block right{1, 800, 100, 0, 2, 0, {100, 200, 300}, -1234567.0f, "SER-B", "Right unit"};
    return mergedFile({left, right},
                      {{0, 0, 400, 0, 99}, {0, 3, 700, 1, 99}, {1, 0, 800, 0, 99}, {1, 2, 1000, 1, 99}},
                      "Dusk group");
}

// The first row of each channel carries one more digit than the rows after it (10.0000 then
// 20.000, 100.000 then 200.00).
const QByteArray kTwoChannelRows = lines({"400.00;10.0000", "500.00;20.000", "600.00;30.000", "700.00;40.000",
                                          "800.00;100.000", "900.00;200.00", "1000.00;300.00"});

// Only the first line of the comment file G0001.RCMX opens the table, and a .ROHX source is
// written to .trtx.
TEST_F(MergedExports, AsciiTableWithItsHeaderBlockByteForByte)
{
    put(QStringLiteral("G0001.ROHX"), twoChannels());
    put(QStringLiteral("G0001.RCMX"), "Group- dusk\r\nsecond line\r\n");
    files::ExportAsciiMerged(0, path(QStringLiteral("G0001.ROHX")));
    // Names in a column of 20; fields of 10 characters or fewer padded to 11, longer ones touch
    // the next.
    EXPECT_EQ(fileBytes(path(QStringLiteral("G0001.trtx"))),
              lines({"Group- dusk", "Merged Groupname: Dusk group", "Nr Of Channels  : 2", "Nr Of Datapoints: 7",
                     "UserfriendlyName    Serialnr   Startwav   Stopwav    Int.time   Averages   Smoothing ",
                     "Left unit           SER-A      400.0      700.0      1234567.00 4          5",
                     "Right unit          SER-B      800.0      1000.0     -1234567.004          5", "Data:",
                     "Wave   ;Sample", "[nm]   ;[counts]"}) +
                  kTwoChannelRows);

    // Only the checkbox decides whether the header is written; ExportWithoutHeader is set to show
    // that it is ignored.
    core::MainUi().setChecked(ui::IncludeHeader1, false);
    g.ExportWithoutHeader = false;  // not consulted
    files::ExportAsciiMerged(0, path(QStringLiteral("G0001.ROHX")));
    EXPECT_EQ(fileBytes(path(QStringLiteral("G0001.trtx"))), kTwoChannelRows);
}

TEST_F(MergedExports, NameColumnIsTwentyWideUntilANameNeedsMore)
{
    struct Case {
        int nameLength;
        int width;
    } const cases[] = {{3, 20}, {19, 20}, {20, 23}, {25, 28}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.nameLength);
        const QByteArray name(c.nameLength, 'N');
        put(QStringLiteral("W0001.ROHX"), mergedFile({Block{0, 400, 1, 0, 1, 0, {1, 2}, 10, "S1", name}}, {}));
        files::ExportAsciiMerged(0, path(QStringLiteral("W0001.ROHX")));
        const QList<QByteArray> l = outputLines(QStringLiteral("W0001.trtx"));
        ASSERT_GE(l.size(), 6);
        EXPECT_EQ(l[4], QByteArray("UserfriendlyName").leftJustified(c.width, ' ') +
                            "Serialnr   Startwav   Stopwav    Int.time   Averages   Smoothing ");
        EXPECT_EQ(l[5], name.leftJustified(c.width, ' ') + "S1         400.0      401.0      10.00      4          5");
    }
}

// Extensions are matched without regard to case; an unknown one such as ABX gives the bare name
// H0001 as target.
TEST_F(MergedExports, HeadingsAndTargetsFollowTheExtension)
{
    struct Case {
        const char *source;
        const char *target;
        const char *heading;
        const char *units;
    } const cases[] = {
        {"H0001.rohx", "H0001.trtx", "Wave   ;Sample", "[nm]   ;[counts]"},
        {"H0001.ABSX", "H0001.tatx", "Wave   ;Absorbance", "[nm]   ;[A.U.] "},
        {"H0001.TRMX", "H0001.tttx", "Wave   ;Transmittance", "[nm]   ;[% transmittance] "},
        {"H0001.IRRX", "H0001.titx", "Wave   ;Absolute Irradiance", "[nm]   ;[\xB5Watt/cm\xB2/nm] "},
        {"H0001.ABX", "H0001", "Wave   ;Sample", "[nm]   ;[counts]"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.source);
        put(QString::fromLatin1(c.source), oneBlock({5, 6}));
        files::ExportAsciiMerged(0, path(QString::fromLatin1(c.source)));
        const QList<QByteArray> l = outputLines(QString::fromLatin1(c.target));
        // Six header lines, Data:, the two heading lines and the two rows.
        ASSERT_EQ(l.size(), 11);
        EXPECT_EQ(l[6], "Data:");
        EXPECT_EQ(l[7], QByteArray(c.heading));
        EXPECT_EQ(l[8], QByteArray(c.units));
        EXPECT_EQ(l[9], "400.00;5.0000");
        // fileBytes finds files whatever their case, so a table left from one case could be read
        // as the next case's target.
        QFile::remove(path(QString::fromLatin1(c.target)));
    }
}

TEST_F(MergedExports, NeverOverwritesTheCommentFileOfAnUnknownExtension)
{
    // "M0001.ABX": the comment file and the table's target are both "M0001".
    put(QStringLiteral("M0001.ABX"), oneBlock({5, 6}));
    put(QStringLiteral("M0001"), "Old- comment");
    // A valid grid lets the equidistant export get as far as writing.
    grid(400, 401, 0.5);
    for (auto exportFile : {files::ExportAsciiMerged, files::ExportAsciiEquidistantMerged}) {
        try {
            exportFile(0, path(QStringLiteral("M0001.ABX")));
            ADD_FAILURE() << "the comment file was overwritten";
        } catch (const platform::EInOutError &e) {
            // The message names the target followed by a comma.
            EXPECT_TRUE(e.message().contains(path(QStringLiteral("M0001")) + u',')) << e.message().toStdString();
        }
        EXPECT_EQ(fileBytes(path(QStringLiteral("M0001"))), "Old- comment");
    }
    files::ExportJcampMerged(0, path(QStringLiteral("M0001.ABX")));
    // An unknown extension gives arbitrary Y units, and the listing shows no other file was
    // created.
    EXPECT_EQ(outputLines(QStringLiteral("M0001.dx")).value(7), "##YUNITS= ARBITRARY UNITS");
    EXPECT_EQ(listing(), "M0001 M0001.ABX M0001.dx");
}

// One equidistant case: source values, grid and the exact rows expected.
struct EquiCase {
    const char *what;
    std::vector<float> values;  // at 400, 401, ... nm
    double start, stop, interval;
    QByteArray rows;
};

TEST_F(MergedExports, EquidistantRowsWalkTheMergedPoints)
{
    // Rows are linear interpolations: in the first case 400.5 nm lies halfway between 10 and 20,
    // giving 15, and 401.5 nm halfway between 20 and 40, giving 30.
    const EquiCase cases[] = {
        {"a grid from below the points starts at the first grid point in them; the last point is not written",
         {10, 20, 40}, 398.5, 500, 0.5, lines({"400.00;10.0000", "400.50;15.000", "401.00;20.000", "401.50;30.000"})},
        {"a step past both the segment's end and the limit lets one more row follow", {10, 20, 30, 40}, 400, 401.5, 1,
         lines({"400.00;10.0000", "401.00;20.000", "402.00;30.000"})},
        {"a segment that stops on the limit ends the rows", {10, 20, 30, 40}, 400, 400.3, 0.5,
         lines({"400.00;10.0000"})},
        {"a grid above the points gives no row", {10, 20}, 500, 600, 1, {}},
    };
    // Header off, so the target holds only the rows compared below.
    core::MainUi().setChecked(ui::IncludeHeader1, false);
    for (const EquiCase &c : cases) {
        SCOPED_TRACE(c.what);
        put(QStringLiteral("Q0001.TRMX"), oneBlock(c.values));
        grid(c.start, c.stop, c.interval);
        files::ExportAsciiEquidistantMerged(0, path(QStringLiteral("Q0001.TRMX")));
        EXPECT_EQ(fileBytes(path(QStringLiteral("Q0001.tttx"))), c.rows);
    }

    // The header counts the merged points, not the rows.
    core::MainUi().setChecked(ui::IncludeHeader1, true);
    // One row, at 400 nm, though the file of the last case holds two points.
    grid(400, 400, 1);
    files::ExportAsciiEquidistantMerged(0, path(QStringLiteral("Q0001.TRMX")));
    const QList<QByteArray> l = outputLines(QStringLiteral("Q0001.tttx"));
    // Nine header lines and the one row.
    ASSERT_EQ(l.size(), 10);
    EXPECT_EQ(l[3], "Nr Of Datapoints: 2");
    EXPECT_EQ(l[9], "400.00;10.0000");
}

TEST_F(MergedExports, EquidistantWalkOverListsFullToTheirCapacity)
{
    // Eight channels of 3648 pixels, 200 + 400 k nm onwards in steps of 0.1 nm; the last holds 7.
    std::vector<Block> blocks;
    std::vector<TableEntry> table;
    for (int k = 0; k < 8; ++k) {
        // Channel k starts at 200 + 400 k nm; the last, k = 7, covers 3000..3364.7 nm.
        const float c0 = 200.0f + 400.0f * static_cast<float>(k);
        blocks.push_back(Block{k, c0, 0.1f, 0, 3647, 0, std::vector<float>(3648, k == 7 ? 7.0f : 1.0f)});
        table.push_back({static_cast<float>(k), 0, c0, 0, 99});
        // Table entries mark each channel's first pixel (edge 0) and last pixel (edge 1).
        table.push_back({static_cast<float>(k), 3647, c0 + 364.7f, 1, 99});
    }
    put(QStringLiteral("F0001.ROHX"), mergedFile(blocks, table));
    grid(3364, 3400, 0.25);
    files::ExportAsciiEquidistantMerged(0, path(QStringLiteral("F0001.ROHX")));
    const QList<QByteArray> l = outputLines(QStringLiteral("F0001.trtx"));
    // 8 channels of 3648 pixels give 29184 points; only 3364, 3364.25 and 3364.5 lie inside the
    // last channel, since 3364.75 is past 3364.7.
    ASSERT_EQ(l.size(), 19);  // 16 header lines with the 8 channels
    EXPECT_EQ(l[3], "Nr Of Datapoints: 29184");
    EXPECT_EQ(l.mid(16), (QList<QByteArray>{"3364.00;7.0000", "3364.25;7.0000", "3364.50;7.0000"}));
}

TEST_F(MergedExports, JcampRunsInEvenStepsBetweenTheFirstAndTheLastPoint)
{
    // 400 + p + p^2 / 4: 400, 401.25, 403 and 405.25 nm; X steps 1.75 nm.
    Block uneven{0, 400, 1, 0, 3, 0, {10, 20, 30, 40}};
    // The square term makes the pixel spacing uneven: 1.25, 1.75 and 2.25 nm.
    uneven.higher[0] = 0.25f;
    put(QStringLiteral("J0001.ABSX"), mergedFile({uneven}, {}));
    put(QStringLiteral("J0001.ACMX"), "Abs- run");
    files::ExportJcampMerged(0, path(QStringLiteral("J0001.ABSX")));
    const QList<QByteArray> l = outputLines(QStringLiteral("J0001.dx"));
    // Thirteen header lines, four data lines and ##END=.
    ASSERT_EQ(l.size(), 18);
    const QByteArray header = lines({"##TITLE= Abs- run", "##JCAMP-DX= 4.24", "##DATA TYPE= Quintelle"}) +
                              "##ORIGIN= Exported Quintelle Merged Data File: " +
                              path(QStringLiteral("J0001.ABSX")).toLatin1() + "\r\n" +
                              lines({"##OWNER=", "##NPOINTS= 4", "##XUNITS= NANOMETERS", "##YUNITS= ABSORBANCE",
                                     "##FIRSTX= 400", "##LASTX= 405.25", "##XFACTOR= 1.0", "##YFACTOR=  1.0",
                                     "##XYDATA= (X++(Y..Y))"});
    // Compared as a prefix because the ORIGIN line holds the absolute source path.
    EXPECT_EQ(fileBytes(path(QStringLiteral("J0001.dx"))).left(header.size()), header);
    EXPECT_EQ(l[13], " 4.00000000000000E+0002  1.00000000000000E+0001");
    EXPECT_EQ(l[14].left(23), " 4.01750000000000E+0002");
    // 401.75 nm lies 0.5 nm past 401.25 nm (20) in a gap of 1.75 nm to 403 nm (30), about 22.857.
    EXPECT_NEAR(l[14].mid(24).trimmed().toDouble(), 20 + 10 * 0.5 / 1.75, 1e-5);
    EXPECT_EQ(l[15].left(23), " 4.03500000000000E+0002");
    // 403.5 nm lies 0.5 nm past 403 nm (30) in a gap of 2.25 nm to 405.25 nm (40).
    EXPECT_NEAR(l[15].mid(24).trimmed().toDouble(), 30 + 10 * 0.5 / 2.25, 1e-5);
    EXPECT_EQ(l[16], " 4.05250000000000E+0002  4.00000000000000E+0001");
    EXPECT_EQ(l[17], "##END= ");
}

TEST_F(MergedExports, JcampOfFewPointsAndOfPointsWithoutStep)
{
    struct Case {
        const char *what;
        QByteArray file;
        const char *points;
        QList<QByteArray> data;
    } const cases[] = {
        {"two points", oneBlock({10, 20}), "##NPOINTS= 2",
         {" 4.00000000000000E+0002  1.00000000000000E+0001", " 4.01000000000000E+0002  2.00000000000000E+0001"}},
        {"one point, written twice", oneBlock({7}, 1, 5), "##NPOINTS= 1",
         {" 4.05000000000000E+0002  7.00000000000000E+0000", " 4.05000000000000E+0002  7.00000000000000E+0000"}},
        {"one wavelength: the search gives up past the last point", oneBlock({1, 2, 3}, 0), "##NPOINTS= 3",
         {" 4.00000000000000E+0002  1.00000000000000E+0000", " 4.00000000000000E+0002  3.00000000000000E+0000"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        put(QStringLiteral("K0001.ROHX"), c.file);
        files::ExportJcampMerged(0, path(QStringLiteral("K0001.ROHX")));
        const QList<QByteArray> l = outputLines(QStringLiteral("K0001.dx"));
        // Two data lines in each case, whether the file holds one, two or three points.
        ASSERT_EQ(l.size(), 16);
        EXPECT_EQ(l[5], QByteArray(c.points));
        EXPECT_EQ(l.mid(13, 2), c.data);
        EXPECT_EQ(l[15], "##END= ");
    }
}

TEST_F(MergedExports, DamagedFilesAndUnusableGridsAreRefusedAndNothingIsWritten)
{
    const QByteArray valid = twoChannels();
    // Start 3 after stop 1 leaves a block without pixels.
    Block backwards{0, 400, 1, 3, 1, 0, {}};
    Block mode4{0, 400, 1, 0, 1, 4, {1, 2}};
    Block channel8{8, 400, 1, 0, 1, 0, {1, 2}};
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *message;
        // Any interval other than 1 marks a grid fault, which only the equidistant export checks.
        double interval = 1;  // another value: the equidistant export only
    } const cases[] = {
        {"truncated", valid.left(valid.size() - 4), "Read beyond end"},
        {"garbage", QByteArray(900, '\xFF'), "not the multichannel version 73"},
        {"a block without pixels", mergedFile({backwards}, {}), "pixel range 3..1"},
        {"mode 4", mergedFile({mode4}, {}), "mode 4 is outside 0..3"},
        {"channel 8", mergedFile({channel8}, {}), "channel 8 is outside 0..7"},
        {"an interval of 0", valid, "must be above 0 nm", 0},
        {"an interval too small to move the grid", valid, "too small", 1e-5},
    };
    // Names for the trace beside each export's function pointer.
    const std::pair<const char *, void (*)(uint8_t, const QString &)> exports[] = {
        {"ASCII", files::ExportAsciiMerged},
        {"equidistant", files::ExportAsciiEquidistantMerged},
        {"JCAMP", files::ExportJcampMerged}};
    const QString source = path(QStringLiteral("D0001.ROHX"));
    for (const Case &c : cases) {
        put(QStringLiteral("D0001.ROHX"), c.bytes);
        grid(400, 1000, c.interval);
        const std::string before = listing();
        for (const auto &[name, exportFile] : exports) {
            const bool gridFault = c.interval != 1;
            // The other exports ignore the grid, so grid faults are not expected to stop them.
            if (gridFault && exportFile != files::ExportAsciiEquidistantMerged)
                continue;
            SCOPED_TRACE(std::string(c.what) + ", " + name);
            try {
                exportFile(0, source);
                ADD_FAILURE() << "exported";
            } catch (const platform::EInOutError &e) {
                // Grid messages are not required to name the source file.
                if (!gridFault) {
                    EXPECT_TRUE(e.message().contains(source)) << e.message().toStdString();
                }
                EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
            }
            // An unchanged listing shows no target, not even a partial one, was left behind.
            EXPECT_EQ(listing(), before);
        }
    }
    // Every refusal reaches the caller as an exception rather than a dialog.
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

} // namespace mergedexports_test
