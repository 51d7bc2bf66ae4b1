/*
 * Exercises loading and saving of the three display settings files in the program folder. The
 * first is a binary prefs.ini of sixteen doubles, four per axis mode (x min, x max, y min, y max).
 * The others are a text curstep.ini of two cursor steps and a text lines.ini of three lines per
 * chart series. Each test starts from a fresh core::global pointed at a temporary work directory,
 * with scripted dialogs answered in order. A damaged file is reported once, kept under a .damaged
 * name, and replaced by defaults written back whole.
 */
#include "core/settings/displaysettings.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/filelookup.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"
#include "scripted_dialogs.h"
#include "temp_workdir.h"

#include <QDir>

#include <QFile>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

namespace displaysettings_test {

using core::global;

// Returns an empty array when the file cannot be opened, so a missing file compares equal to an
// empty expectation instead of failing the test.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Reads the file as consecutive doubles until the reader reports its end; a prefs.ini written
// whole gives 16 values, and values[4*m] to values[4*m+3] belong to mode m.
std::vector<double> prefsValues(const QString &path)
{
    kit::BinaryReader r(path);
    std::vector<double> out;
    while (!r.atEnd())
        out.push_back(r.readDouble());
    return out;
}

class DisplaySettings : public ::testing::Test {
protected:
    // Every test starts from a default Global so nothing leaks from an earlier one; the channel
    // range 200..900 and the per-mode y limits set here are what a new prefs.ini is built from.
    void SetUp() override
    {
        global = core::Global{};
        global.ProgramDir = dir.path() + '/';
        global.MinWavelength = 200;
        global.MaxWavelength = 900;
        global.YAxisMin = {-100, 0, 0, 0};
        global.YAxisMax = {66000, 4, 110, 110};
    }
    // Resets the shared global so tests elsewhere never see this suite's directory or ranges.
    void TearDown() override { global = core::Global{}; }

    void writeBytes(const char *name, const QByteArray &bytes) { kit::WriteFileBytes(dir.file(name), bytes); }

    testsupport::TempWorkDir dir;
    testsupport::ScriptedDialogs dialogs;
};

TEST_F(DisplaySettings, PrefsIniStartsFromTheChannelsAndIsReadBackAfterwards)
{
    // With no prefs.ini present, each mode takes the channels' x range and its own y limits and
    // the file is written: mode 0 gives 200, 900, -100, 66000.
    core::LoadPrefsIni();
    const std::vector<double> expected{200, 900, -100, 66000, 200, 900, 0, 4, 200, 900, 0, 110, 200, 900, 0, 110};
    EXPECT_EQ(prefsValues(dir.file("prefs.ini")), expected);

    // Only mode 2's x maximum changes before the save; the ranges are then cleared and the channel
    // minimum moved to 300, so what is read back can only come from the file.
    global.AxisRanges[2][1] = 777;
    core::SavePrefsIni();
    global.MinWavelength = 300;
    global.AxisRanges = {};
    core::LoadPrefsIni();
    EXPECT_EQ(global.AxisRanges[2][1], 777.0);
    EXPECT_EQ(global.AxisRanges[0][0], 200.0) << "an existing file wins over the channels' range";
}

TEST_F(DisplaySettings, DamagedPrefsIniIsReplacedAndNoRangeIsEverReversed)
{
    // Sixteen doubles with a NaN at index 5, which is mode 1's x maximum.
    kit::BinaryWriter nan;
    for (int i = 0; i < 16; ++i)
        nan.writeDouble(i == 5 ? std::numeric_limits<double>::quiet_NaN() : 1.0);
    // An x maximum the 4-byte wavelength fields and the devices' settings files cannot hold.
    kit::BinaryWriter huge;
    // Index 1 is mode 0's x maximum; every other value is its own index.
    for (int i = 0; i < 16; ++i)
        huge.writeDouble(i == 1 ? 1e39 : i);
    struct Case {
        const char *name;
        QByteArray file;           // empty: no file
        float minWl, maxWl;
        double previousMin, previousMax;
        double expectedMin, expectedMax;
    };
    // The last two cases have no file and a channel minimum above its maximum; an unreversed
    // previous range is then kept, and a previous range of 0..0 gives 100 .. 1123.5.
    const Case cases[] = {
        {"short file", QByteArray(100, '\0'), 200, 900, 0, 0, 200, 900},
        {"value that is no number", nan.bytes(), 200, 900, 0, 0, 200, 900},
        {"value beyond a 4-byte float", huge.bytes(), 200, 900, 0, 0, 200, 900},
        {"no channel range, previous range kept", {}, 9999, 0, 350, 650, 350, 650},
        {"no channel range, nothing before", {}, 9999, 0, 0, 0, 100, 1123.5},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed each round so a file left by the previous case never stands in for a missing
        // one.
        QFile::remove(dir.file("prefs.ini"));
        if (!c.file.isEmpty())
            writeBytes("prefs.ini", c.file);
        global.MinWavelength = c.minWl;
        global.MaxWavelength = c.maxWl;
        for (auto &mode : global.AxisRanges)
            mode = {c.previousMin, c.previousMax, 0, 1};
        if (!c.file.isEmpty())
            dialogs.answer("prefs.ini, kept as prefs.ini.damaged: ");
        core::LoadPrefsIni();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        if (!c.file.isEmpty()) {
            // The kept copy must hold exactly the bytes that were written.
            EXPECT_EQ(fileBytes(dir.file("prefs.ini.damaged")), c.file);
            // Removed so the next case's copy can take the same name instead of a numbered one.
            QFile::remove(dir.file("prefs.ini.damaged"));
        }
        const std::vector<double> values = prefsValues(dir.file("prefs.ini"));
        ASSERT_EQ(values.size(), 16u) << "the file is rewritten whole";
        for (int m = 0; m < 4; ++m) {
            EXPECT_EQ(global.AxisRanges[m][0], c.expectedMin);
            EXPECT_EQ(global.AxisRanges[m][1], c.expectedMax);
            EXPECT_EQ(values[4 * m], c.expectedMin);
            EXPECT_EQ(values[4 * m + 3], global.YAxisMax[m]);
        }
    }
}

TEST_F(DisplaySettings, DefaultsApplyEvenWhenTheFilesCannotBeWritten)
{
    // A folder in the files' place: nothing can be read or written there. Each is told, as the
    // system says it, and stays.
    for (const char *name : {"prefs.ini", "curstep.ini", "lines.ini"}) {
        ASSERT_TRUE(QDir(dir.path()).mkdir(name));
        // Each of the three loads must raise exactly one dialog, carrying the system's message and
        // the full path.
        dialogs.answer(QStringLiteral("%1, left as it is: Cannot read \"%2\": Is a directory")
                           .arg(QLatin1String(name), dir.file(name)));
    }
    EXPECT_NO_THROW(core::LoadPrefsIni());
    EXPECT_NO_THROW(core::LoadCurStepIni());
    EXPECT_NO_THROW(core::LoadLinesIni());
    // Defaults still land in memory: mode 1's x maximum is the channels' 900, the large step 5,
    // series 19's width 2.
    EXPECT_EQ(global.AxisRanges[1][1], 900.0);
    EXPECT_EQ(global.CursorStepLarge, 5.0);
    EXPECT_EQ(global.ChartSeriesLines[19].Width, 2);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    // The user's save of a change, once the user said to replace what is there, still reports
    // its failure.
    global.AxisRanges[1][1] = 800.0;
    // While this UserSave object is alive the save asks before replacing the unreadable file; the
    // scripted yes lets it go on to the write that fails.
    const core::UserSave userSave;
    dialogs.answer("prefs.ini could not be read", platform::mrYes);
    EXPECT_THROW(core::SavePrefsIni(), platform::EInOutError) << "a save still reports its failure";
}

TEST_F(DisplaySettings, CursorStepsDefaultRoundTripAndRepair)
{
    core::LoadCurStepIni();
    EXPECT_EQ(global.CursorStepSmall, 0.5);
    EXPECT_EQ(global.CursorStepLarge, 5.0);
    // Defaults are written in a fixed-width exponent form with CR LF line ends.
    EXPECT_EQ(fileBytes(dir.file("curstep.ini")), QByteArray(" 5.00000000000000E-0001\r\n 5.00000000000000E+0000\r\n"));

    global.CursorStepSmall = 0.125;
    global.CursorStepLarge = 12;
    core::SaveCurStepIni();
    // Zeroed so the following load must take both steps from the file.
    global.CursorStepSmall = global.CursorStepLarge = 0;
    core::LoadCurStepIni();
    EXPECT_EQ(global.CursorStepSmall, 0.125);
    EXPECT_EQ(global.CursorStepLarge, 12.0);

    // A damaged file of another case (the earlier one removed first: a write would take its name).
    QFile::remove(dir.file("curstep.ini"));
    // Only the upper-case name exists now; the backup name and FindFile show the load finds it
    // whatever its case and keeps that case.
    kit::WriteTextLines(dir.file("CURSTEP.INI"), {"0.25", "wide"});
    dialogs.answer("CURSTEP.INI, kept as CURSTEP.INI.damaged: ");
    core::LoadCurStepIni();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(fileBytes(dir.file("CURSTEP.INI.damaged")), "0.25\r\nwide\r\n");
    EXPECT_EQ(global.CursorStepSmall, 0.5) << "a damaged file is not kept failing at every step";
    // The replacement defaults are found again through FindFile, under the name the load found.
    EXPECT_EQ(kit::ReadTextLines(kit::FindFile(dir.file("curstep.ini"))),
              (QStringList{" 5.00000000000000E-0001", " 5.00000000000000E+0000"}));
}

TEST_F(DisplaySettings, DefaultLinesIniFollowsTheColourTableAndTheSeriesWidths)
{
    global.ChartSeriesLines[3].Width = 4;   // a channel keeps the width it has
    global.ChartSeriesLines[9].Width = 3;   // a saved graph does not
    global.ChartSeriesLines[9].SmallDots = true;
    core::LoadLinesIni();

    // Expected colour per series in order; series 0's value 255 is red, as the ColorFromValue
    // check below shows.
    const int colours[20] = {255,      16711680, 32768, 16711935, 65280,    16776960, 32896,
                             8388736,  16711935, 32768, 16776960, 65280,    16711680, 32896,
                             16711935, 32768,    16776960, 65280, 16711680, 32896};
    QStringList expected;
    for (int i = 0; i < 20; ++i)
        expected << QString::number(colours[i]) << QString::number(i == 3 ? 4 : i >= 14 ? 2 : 1) << "0";
    EXPECT_EQ(kit::ReadTextLines(dir.file("lines.ini")), expected);
    // Writing the defaults also clears the small dots set before the load.
    EXPECT_FALSE(global.ChartSeriesLines[9].SmallDots);
    EXPECT_EQ(core::ColorFromValue(global.ChartSeriesLines[0].Color), QColor(Qt::red));
}

TEST_F(DisplaySettings, LineStylesLoadAndSave)
{
    struct Case {
        int fileStyle;
        int styleBefore;
        int style;
        bool smallDots;
        int savedAs;
    };
    // Each case gives the file's style, the series' style before loading, and the expected style,
    // small-dots flag and saved style; 5 keeps the prior style, adds small dots and is saved back
    // as 5, while 7 and -1 become 0.
    const Case cases[] = {
        {0, 3, 0, false, 0}, {2, 0, 2, false, 2}, {4, 0, 4, false, 4},
        {5, 3, 3, true, 5},  // keeps its style and adds small dots
        {7, 3, 0, false, 0}, {-1, 2, 0, false, 0},
    };
    QStringList lines;
    for (int i = 0; i < 20; ++i) {
        // Series i uses case i % 6, so each case is applied to several of the 20 series.
        const Case &c = cases[i % 6];
        global.ChartSeriesLines[i].Style = c.styleBefore;
        global.ChartSeriesLines[i].SmallDots = false;
        // Colour 1000+i and width 1..3 make every series distinct, so a read shifted by one line
        // would show.
        lines << QString::number(1000 + i) << QString::number(i % 3 + 1) << QString::number(c.fileStyle);
    }
    kit::WriteTextLines(dir.file("lines.ini"), lines);
    core::LoadLinesIni();
    for (int i = 0; i < 20; ++i) {
        const Case &c = cases[i % 6];
        SCOPED_TRACE(i);
        EXPECT_EQ(global.ChartSeriesLines[i].Color, 1000 + i);
        EXPECT_EQ(global.ChartSeriesLines[i].Width, i % 3 + 1);
        EXPECT_EQ(global.ChartSeriesLines[i].Style, c.style);
        EXPECT_EQ(global.ChartSeriesLines[i].SmallDots, c.smallDots);
    }

    // A pen style the file cannot name is saved with its number; the next load makes it solid.
    global.ChartSeriesLines[1].Style = 6;
    core::SaveLinesIni();
    const QStringList saved = kit::ReadTextLines(dir.file("lines.ini"));
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(saved[3 * i + 2], QString::number(i == 1 ? 6 : cases[i % 6].savedAs)) << i;
    core::LoadLinesIni();
    EXPECT_EQ(global.ChartSeriesLines[1].Style, 0);
}

TEST_F(DisplaySettings, DamagedLinesIniIsReplacedByTheDefaults)
{
    QStringList shortFile;
    // Thirty lines, half of the 60 a whole file needs.
    for (int i = 0; i < 30; ++i)
        shortFile << "77";
    QStringList wordy = shortFile + shortFile;
    // Sixty lines with a word where a number is expected, at index 31.
    wordy[31] = "thick";
    for (const QStringList &lines : {shortFile, wordy}) {
        global.ChartSeriesLines = {};
        kit::WriteTextLines(dir.file("lines.ini"), lines);
        // The first kept copy is still on disk when the second damaged file arrives, so the second
        // is kept under a numbered name.
        const QString keptAs = lines.size() == 30 ? "lines.ini.damaged" : "lines.ini.damaged2";
        dialogs.answer("lines.ini, kept as " + keptAs + ": ");
        core::LoadLinesIni();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(kit::ReadTextLines(dir.file(keptAs)), lines);
        EXPECT_EQ(global.ChartSeriesLines[0].Color, 255) << "no half-applied file";
        EXPECT_EQ(global.ChartSeriesLines[19].Width, 2);
        const QStringList rewritten = kit::ReadTextLines(dir.file("lines.ini"));
        // The defaults are rewritten as a whole file of 60 lines.
        ASSERT_EQ(rewritten.size(), 60);
        EXPECT_EQ(rewritten[0], "255");
    }
}

TEST(DisplayColours, PlatformValueHasRedInTheLowByte)
{
    EXPECT_EQ(core::ColorFromValue(16711680), QColor(0, 0, 255));
    // ColorValue packs red, green and blue into the low, middle and high bytes.
    EXPECT_EQ(core::ColorValue(QColor(166, 202, 240)), 166 | 202 << 8 | 240 << 16);
    EXPECT_EQ(core::DefaultSeriesColor(7), 8388736);
}

} // namespace displaysettings_test
