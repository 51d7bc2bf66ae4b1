#include "failing_disk.h"
#include "history/scriptfunctions.h"
#include "history/timeseriesfiles.h"
#include "history/timeseriesoutput.h"
#include "mainwindow/window/toolbarimages.h"
#include "history/timeseriesscan.h"
#include "platform/chart/chart.h"
#include "platform/ioerror.h"
#include "platform/chart/chartseries.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "file_size_limit.h"
#include "settle.h"
#include "timeseries_fixture.h"

#include <QDir>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QToolButton>

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

namespace timeseriesscan_test {

using core::global;
using core::MainUi;
namespace virt = platform::virt;

class TimeSeriesScan : public timeseriestest::TwoInstrumentSeries {
protected:
    static void run(const std::vector<std::pair<int, HCF>> &functions, bool save = true, bool graphics = true)
    {
        runHistory(functions, save, graphics);
    }
    // A run of F1, an integral of the master, saving without graphics; its first two rows written
    // at 14:05:31 and 14:05:32, the next one at 14:05:33.
    void runWithTwoRows()
    {
        run({{0, function(1, 0)}}, true, false);
        second = 31;
        row();
        secondsPass(1000);
        row();
    }
    void row() { scan(0, at(14, 5, second++)); }
    int second = 31;
    // Some seconds of the tick clock pass while the run is paused, so that no scan comes in them
    // (and the next row looks at the names of the file and its copy).
    void secondsPass(uint32_t ms)
    {
        form->StartPauseButtonClick();
        clock.advance(ms);
        form->StartPauseButtonClick();
    }
    // What the user is told when a row reaches the file but not its copy, or the copy cannot be
    // made equal: the cause, then this.
    static QString copyNotEqual(const QString &cause)
    {
        return cause + "\rThe copy \"History.bak\" is not equal to \"History.dat\", which holds the rows; the "
                       "series measures on and makes the copy equal as soon as the disk takes it.";
    }
    static QString rowNotWritten(const QString &cause)
    {
        return cause + "\rThe series measures on; its rows are written again as soon as the disk takes them.";
    }
    // The output file "History.dat" saved over by an editor with its first 200 bytes (its last line
    // cut inside the functions' description line), deleted, or renamed away to "moved.dat".
    struct NameChange {
        const char *what;
        std::function<void()> change;
        // What the file under the name holds once the rows follow it, the open file having held
        // `held`: the editor's bytes, a line end, and what the open file held after the lines the
        // editor's bytes share with it (up to the blank line after the averages); the deleted or
        // moved file made again with all it held.
        std::function<QByteArray(const QByteArray &held)> followed;
    };
    std::vector<NameChange> nameChanges() const
    {
        const QString file = dir.file("History.dat");
        const QString edit = dir.file("edit.tmp");
        const QString moved = dir.file("moved.dat");
        const auto asHeld = [](const QByteArray &held) { return held; };
        return {{"saved over by an editor",
                 [file, edit] {
                     kit::WriteFileBytes(edit, kit::ReadFileBytes(file).left(200));
                     ASSERT_EQ(std::rename(QFile::encodeName(edit).constData(), QFile::encodeName(file).constData()), 0);
                 },
                 [](const QByteArray &held) {
                     return held.left(200) + "\r\n" + held.mid(held.indexOf(" scans \r\n\r\n") + 11);
                 }},
                {"deleted", [file] { ASSERT_TRUE(QFile::remove(file)); }, asHeld},
                {"renamed away", [file, moved] { ASSERT_TRUE(QFile::rename(file, moved)); }, asHeld}};
    }
    // The rows after the 36 header lines.
    static QStringList rows()
    {
        const QStringList lines = kit::ReadTextLines(global.HistoryOutputFile);
        return lines.mid(36);
    }
};

TEST_F(TimeSeriesScan, SaveRule)
{
    core::Global &g = global;
    struct Case {
        const char *what;
        uint8_t save;
        int32_t every;
        uint32_t last;  // ms since midnight of the channel's last row
        QDateTime now;
        bool due;
    };
    const uint32_t tenOClock = 10 * 3600000u;
    const std::vector<Case> cases{
        {"not saving", 0, 0, 0, at(10, 0, 0), false},
        {"interval 0, same millisecond", 1, 0, tenOClock, at(10, 0, 0), true},
        {"first scan of a run", 1, 5, 0, at(14, 5, 30), true},
        {"exactly the interval", 1, 5, tenOClock, at(10, 0, 5), false},
        {"just past the interval", 1, 5, tenOClock, at(10, 0, 5, 1), true},
        {"first scan of a run started just after midnight", 1, 5, 0, at(0, 0, 3), false},
        {"first scan after midnight", 1, 5, 23 * 3600000u + 59 * 60000u + 59000u, at(0, 0, 1, 0, 10), true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g.HistorySave = c.save;
        g.HistorySaveEvery = c.every;
        g.LastSaveTime[0] = c.last;
        g.LastSaveTime[1] = 7;
        setNow(c.now);
        bool due = !c.due;
        history::IsSaveDue(0, history::OutputSettingsOf(0), due);
        EXPECT_EQ(due, c.due);
        EXPECT_EQ(g.LastSaveTime[0], c.due ? uint32_t(c.now.time().msecsSinceStartOfDay()) : c.last);
        EXPECT_EQ(g.LastSaveTime[1], 7u) << "each channel keeps its own last row time";
    }
}

// F1 integral on the master, F2 view spectrum on the master, F3 integral on the slave: a master
// scan writes F1 and blanks for F3, a slave scan blanks for F1; the view spectrum has no column.
// Each row reaches the file in one write.
TEST_F(TimeSeriesScan, RowsWithAndWithoutGraphicsAndTheirCopies)
{
    for (bool graphics : {true, false}) {
        SCOPED_TRACE(graphics ? "graphics" : "no graphics");
        global.HistoryCreateBackup = graphics;
        QFile::remove(dir.file("History.bak"));
        QFile::remove(dir.file("History.dat"));
        run({{0, function(1, 0)}, {1, function(3, 0)}, {2, function(1, 1)}}, true, graphics);
        int rowWrites = 0;
        testsupport::SetWriteFault([&](const QString &path, qint64) -> qint64 {
            rowWrites += path == dir.file("History.dat");
            return -1;
        });
        scan(0, at(14, 5, 31, 500));
        scan(1, at(14, 5, 32));
        testsupport::SetWriteFault(nullptr);
        const QStringList expected{"14:05:31        1.50      2000.0              ",
                                   "14:05:32        2.00                4000.0    "};
        EXPECT_EQ(rows(), expected);
        EXPECT_EQ(rowWrites, 2);
        if (graphics) {
            EXPECT_EQ(kit::ReadFileBytes(dir.file("History.bak")), kit::ReadFileBytes(dir.file("History.dat")));
        } else {
            EXPECT_FALSE(QFile::exists(dir.file("History.bak")));
        }
        history::TimeSeriesOutputFile().close();
        global.TimeSeriesRunning = false;
        global.TimeSeriesIdle = true;  // ended, as its Exit leaves it
    }
}

// F1 an integral in absorbance over 400 .. 500 nm, F2 a script naming it: each scan's row holds
// that scan's values; a script file changed during the run is taken at the next scan, and a
// deleted one written again from the template.
TEST_F(TimeSeriesScan, ValuesFollowEachScanAndAChangedScriptFileTheNextScan)
{
    core::Global &g = global;
    g.DarkSaved[0] = g.ReferenceSaved[0] = true;
    const auto start = [this, &g] {
        QFile::remove(dir.file("History.dat"));
        run({{0, function(1, 0, core::ModeAbsorbance)}, {1, function(6, 0)}}, true, false);
        for (std::size_t p = 0; p < 1000; ++p) {
            g.DarkData[0][p] = 0;
            g.ReferenceData[0][p] = 200;
        }
    };
    const auto scanWithCounts = [&g](double counts, int second) {
        for (std::size_t p = 0; p < 1000; ++p)
            g.ScopeData[0][p] = counts;
        scan(0, at(14, 5, second));
        const QStringList fields = rows().last().split(u' ', Qt::SkipEmptyParts);
        return std::pair{fields.value(2).toDouble(), fields.value(3).toDouble()};
    };
    kit::WriteTextLines(history::ScriptFilePath(2), {"Function F2(value)", "F2 = F1 * 2", "End Function"});
    start();
    // Absorbance log10(200 / counts) over 100 nm.
    EXPECT_EQ(scanWithCounts(20, 31), std::pair(100.0, 200.0));
    EXPECT_EQ(scanWithCounts(2, 32), std::pair(200.0, 400.0));
    kit::WriteTextLines(history::ScriptFilePath(2), {"Function F2(value)", "F2 = F1 + 1", "End Function"});
    EXPECT_EQ(scanWithCounts(20, 33), std::pair(100.0, 101.0));
    EXPECT_EQ(scanWithCounts(2, 34), std::pair(200.0, 201.0));
    ASSERT_TRUE(QFile::remove(history::ScriptFilePath(2)));
    EXPECT_EQ(scanWithCounts(20, 35), std::pair(100.0, 0.0)) << "the template's F2=0";
    EXPECT_TRUE(QFile::exists(history::ScriptFilePath(2)));
}

// F1 and F2 integrals of HA (channel 0) and HB (channel 1), F3 and F4 scripts naming F2 and F1,
// F5 HB's integral in absorbance and F6 a script naming it. HA goes: HB, now at channel 0, gives
// F2 and F3; F1 and F4, whose instrument went, are blank; F5 and F6 too while HB's channel lacks
// a dark, and they come back with it.
TEST_F(TimeSeriesScan, AFunctionWithoutItsInstrumentOrItsDarkIsBlankAndSoIsAScriptNamingIt)
{
    core::Global &g = global;
    g.DarkSaved[1] = g.ReferenceSaved[1] = true;
    const std::vector<std::pair<int, const char *>> scripts{{3, "F3 = F2 * 2"}, {4, "F4 = F1 + 1"}, {6, "F6 = F5 + 1"}};
    for (const auto &[n, line] : scripts)
        kit::WriteTextLines(history::ScriptFilePath(n),
                            {QStringLiteral("Function F%1(value)").arg(n), QString::fromLatin1(line), "End Function"});
    run({{0, function(1, 0)}, {1, function(1, 1)}, {2, function(6, 0)}, {3, function(6, 0)},
         {4, function(1, 1, core::ModeAbsorbance)}, {5, function(6, 0)}},
        true, false);
    scan(0, at(14, 5, 31));
    EXPECT_EQ(rows().last(), "14:05:31        1.00      2000.0                        2001.0                        ");

    unplugFirst();
    for (std::size_t p = 0; p < 1000; ++p) {
        g.ScopeData[0][p] = 40;
        g.DarkData[0][p] = 0;
        g.ReferenceData[0][p] = 400;
    }
    scan(0, at(14, 5, 40));
    EXPECT_EQ(rows().last().toStdString(), "14:05:40        10.00               4000.0    8000.0                                  ");
    // Absorbance log10(400 / 40) over 100 nm.
    g.DarkSaved[0] = g.ReferenceSaved[0] = true;
    scan(0, at(14, 5, 41));
    const QString row = rows().last();
    EXPECT_EQ(row.left(66).toStdString(), "14:05:41        11.00               4000.0    8000.0              ");
    EXPECT_NEAR(row.mid(66, 10).toDouble(), 100.0, 1e-9);
    EXPECT_NEAR(row.mid(76, 10).toDouble(), 101.0, 1e-9);
}

TEST_F(TimeSeriesScan, AnOutputFileNotNamedDatIsCopiedToDatInAnyCaseOfTheName)
{
    struct Case {
        const char *file;
        const char *copy;  // empty: none
    };
    for (const Case &c : {Case{"Run.txt", "Run.dat"}, Case{"History.DAT", ""}}) {
        SCOPED_TRACE(c.file);
        global.HistoryCreateBackup = false;
        global.HistoryOutputFile = dir.file(c.file);
        run({{0, function(1, 0)}});
        scan(0, at(14, 5, 31));
        const QByteArray written = kit::ReadFileBytes(dir.file(c.file));
        EXPECT_TRUE(written.endsWith("2000.0    \r\n"));
        if (*c.copy) {
            EXPECT_EQ(kit::ReadFileBytes(dir.file(c.copy)), written);
        }
        history::TimeSeriesOutputFile().close();
        global.TimeSeriesRunning = false;
        global.TimeSeriesIdle = true;  // ended, as its Exit leaves it
    }
    EXPECT_FALSE(QFile::exists(dir.file("History.dat"))) << "a file never copied onto itself under another case";
}

// With the backup a row reaches the ".bak" as the row's own bytes, not as a copy of the whole
// file. The copy equals the file after every row, after a row whose write to the file failed
// half-way (the part written taken back) and the row after it, after the first row some seconds
// after a row whose write to the copy failed, and after Exit, even when the last row's copy
// failed. Each failure is told, naming the file it is not in, the run going on.
TEST_F(TimeSeriesScan, TheBakEqualsTheFileAfterEveryRowAFailedWriteAndExitAtTheCostOfTheRow)
{
    global.HistoryCreateBackup = true;
    run({{0, function(1, 0)}}, true, false);
    const QString file = dir.file("History.dat");
    const QString bak = dir.file("History.bak");
    std::vector<qint64> bakWrites;
    QString failing;  // the file whose next write fails after 10 bytes
    testsupport::SetWriteFault([&](const QString &path, qint64 size) -> qint64 {
        if (path == bak)
            bakWrites.push_back(size);
        if (path != failing)
            return -1;
        failing.clear();
        return 10;
    });
    int second = 31;
    const auto row = [&] { scan(0, at(14, 5, second++)); };
    const auto equal = [&] { return kit::ReadFileBytes(bak) == kit::ReadFileBytes(file); };
    const QString copyTold = copyNotEqual("Cannot write \"" + bak + "\": No space left on device");
    dialogs.answer(rowNotWritten("Cannot write \"" + file + "\": No space left on device")).answer(copyTold).answer(copyTold);

    row();
    EXPECT_TRUE(equal()) << "the first row";
    bakWrites.clear();
    row();
    EXPECT_TRUE(equal());
    row();
    EXPECT_TRUE(equal());
    // "14:05:33        3.00      2000.0    " and CR LF.
    EXPECT_EQ(bakWrites, (std::vector<qint64>{38, 38})) << "each row adds its 38 bytes to the copy";

    for (const QString &path : {file, bak}) {
        SCOPED_TRACE(path.toStdString());
        failing = path;
        const QByteArray before = kit::ReadFileBytes(file);
        EXPECT_NO_THROW(row());
        if (path == file) {
            EXPECT_EQ(kit::ReadFileBytes(file), before) << "no part of the failed row stays";
            EXPECT_TRUE(equal());
        } else {
            EXPECT_EQ(kit::ReadFileBytes(bak), kit::ReadFileBytes(file).chopped(38)) << "the copy without the row";
            secondsPass(5000);
        }
        row();
        EXPECT_TRUE(equal()) << "the row after the failure";
    }

    failing = bak;
    row();
    testsupport::SetWriteFault(nullptr);
    clock.settle();
    form->ExitbtnClick();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(equal()) << "after Exit";
    EXPECT_EQ(rows().size(), 7) << "eight rows, each whole, less the one the file refused";
    for (const QString &line : rows())
        EXPECT_EQ(line.size(), 36) << line.toStdString();
}

// The kernel refuses the rows (the process's file-size limit) from the first byte of a row or
// half-way through it: the scans go on without an exception, the run told once, both files as
// they were; once the limit is lifted the next rows are written whole into both, and Exit leaves
// the copy equal to the file. Exit on a disk that refuses a copy it has to make whole leaves the
// copy as it was, never shorter, and tells it.
TEST_F(TimeSeriesScan, RowsTheKernelRefusesAreInNeitherFileAndTheRunGoesOnAndTellsOnce)
{
    global.HistoryCreateBackup = true;
    const QString file = dir.file("History.dat");
    const QString bak = dir.file("History.bak");
    for (const qint64 intoTheRow : {0, 20}) {
        SCOPED_TRACE(intoTheRow);
        runWithTwoRows();
        const QByteArray before = kit::ReadFileBytes(file);
        {
            testsupport::FileSizeLimit refusing(static_cast<rlim_t>(before.size() + intoTheRow));
            for (int r = 0; r < 3; ++r)
                EXPECT_NO_THROW(row());
            EXPECT_EQ(kit::ReadFileBytes(file), before);
            EXPECT_EQ(kit::ReadFileBytes(bak), before);
            refusing.lift();
            row();
            row();
        }
        EXPECT_EQ(rows().size(), 4);
        for (const QString &line : rows())
            EXPECT_EQ(line.size(), 36) << line.toStdString();
        EXPECT_EQ(kit::ReadFileBytes(bak), kit::ReadFileBytes(file));

        // Exit with the copy changed under the run and nothing more taken by the disk.
        kit::AppendTextLines(bak, {"an editor's line"});
        const QByteArray edited = kit::ReadFileBytes(bak);
        const QString told = rowNotWritten("Cannot write \"" + file + "\": File too large");
        const QString atExit = "Cannot write \"" + bak + "\": File too large\r"
                               "The series has ended; its copy \"History.bak\" is not equal to \"History.dat\", which holds the rows.";
        dialogs.clear();
        dialogs.answer(told).answer(atExit);
        clock.settle();
        {
            testsupport::FileSizeLimit refusing(0);
            form->ExitbtnClick();
            clock.settle();
        }
        EXPECT_EQ(dialogs.shown(), (QStringList{told, atExit})) << "told once for the three rows, after their scans";
        EXPECT_EQ(kit::ReadFileBytes(bak), edited) << "a copy that cannot be made whole stays as it was";
        global.TimeSeriesIdle = true;
        QFile::remove(bak);
        QFile::remove(file);
    }
}

// The disk fills between a row's write to the file and to its copy (the process's file-size limit
// set as the copy's write begins): the row is in the file, and the user is told that the copy is
// not equal to it. With space back, the copy takes the bytes it lacks in one append once some
// seconds have passed since the failure, not before and not as a whole copy. A copy that is behind
// at Exit, the disk refusing still, is told.
TEST_F(TimeSeriesScan, ACopyRefusedAfterItsFileIsToldAndTakesWhatItLacksSecondsLater)
{
    global.HistoryCreateBackup = true;
    const QString file = dir.file("History.dat");
    const QString bak = dir.file("History.bak");
    runWithTwoRows();
    std::optional<testsupport::FileSizeLimit> full;
    bool fillAtTheCopy = false;
    std::vector<std::pair<qint64, qint64>> bakWrites;  // offset and bytes of each write to the copy
    testsupport::SetWriteFault([&](const QString &path, qint64 size) -> qint64 {
        if (path == bak) {
            bakWrites.emplace_back(testsupport::WriteFaultOffset(), size);
            if (std::exchange(fillAtTheCopy, false))
                full.emplace(static_cast<rlim_t>(testsupport::WriteFaultOffset()));
        }
        return -1;
    });
    const QString copyTold = copyNotEqual("Cannot write \"" + bak + "\": File too large");
    const QString fileTold = rowNotWritten("Cannot write \"" + file + "\": File too large");
    const QString exitTold = "Cannot write \"" + bak + "\": File too large\r"
                             "The series has ended; its copy \"History.bak\" is not equal to \"History.dat\", which holds the rows.";
    dialogs.answer(copyTold).answer(fileTold).answer(copyTold).answer(exitTold);

    const QByteArray twoRows = kit::ReadFileBytes(file);
    fillAtTheCopy = true;
    row();  // 14:05:33: the file takes it, the copy is refused
    row();  // 14:05:34: the file refuses it too
    clock.settle();
    EXPECT_EQ(kit::ReadFileBytes(file), twoRows + "14:05:33        3.00      2000.0    \r\n");
    EXPECT_EQ(kit::ReadFileBytes(bak), twoRows);
    EXPECT_EQ(dialogs.shown(), (QStringList{copyTold, fileTold}));

    full.reset();
    bakWrites.clear();
    row();  // 14:05:35
    EXPECT_TRUE(bakWrites.empty()) << "no repair within seconds of the failure";
    secondsPass(5000);
    row();  // 14:05:36
    EXPECT_EQ(bakWrites, (std::vector<std::pair<qint64, qint64>>{{twoRows.size(), 3 * 38}}))
        << "the rows of 14:05:33, :35 and :36 appended to the copy, nothing else";
    EXPECT_EQ(kit::ReadFileBytes(bak), kit::ReadFileBytes(file));
    EXPECT_EQ(dialogs.shown().size(), 2);

    // Behind again at Exit, on a disk that takes nothing: told again, and the copy left as it was.
    fillAtTheCopy = true;
    row();  // 14:05:37
    clock.settle();
    const QByteArray behind = kit::ReadFileBytes(bak);
    EXPECT_EQ(behind, kit::ReadFileBytes(file).chopped(38));
    form->ExitbtnClick();
    clock.settle();
    testsupport::SetWriteFault(nullptr);
    full.reset();
    EXPECT_EQ(dialogs.unanswered(), 0u) << dialogs.shown().join('\n').toStdString();
    EXPECT_EQ(kit::ReadFileBytes(bak), behind);
}

// The copy deleted and a folder made under its name during the run: the copy cannot be made, and
// is refused before anything of it is written. It is told once, and tried again only after some
// seconds, not at every row: once the name is free again the copy is made whole by the first row
// some seconds after the last try.
TEST_F(TimeSeriesScan, ACopyThatCannotBeMadeIsToldOnceAndTriedAgainOnlyAfterSomeSeconds)
{
    global.HistoryCreateBackup = true;
    const QString file = dir.file("History.dat");
    const QString bak = dir.file("History.bak");
    runWithTwoRows();
    ASSERT_TRUE(QFile::remove(bak));
    ASSERT_TRUE(QDir(dir.path()).mkdir("History.bak"));
    secondsPass(1000);
    std::vector<qint64> tries;  // the bytes of each write of the copy
    testsupport::SetWriteFault([&](const QString &path, qint64 size) -> qint64 {
        if (path == bak)
            tries.push_back(size);
        return -1;
    });
    const QString told = copyNotEqual("Cannot write \"" + bak + "\": Is a directory");
    dialogs.answer(told);
    for (int r = 0; r < 4; ++r)
        row();  // 14:05:33 .. :36
    clock.settle();
    EXPECT_TRUE(tries.empty()) << "nothing written of a copy that cannot take its name";
    EXPECT_EQ(dialogs.shown(), QStringList{told});
    secondsPass(5000);
    row();  // tried again, a folder still
    ASSERT_TRUE(QDir(dir.path()).rmdir("History.bak"));
    row();
    EXPECT_TRUE(tries.empty()) << "not tried again within seconds of the last try";
    secondsPass(5000);
    row();
    testsupport::SetWriteFault(nullptr);
    EXPECT_EQ(tries, std::vector<qint64>{kit::ReadFileBytes(file).size()}) << "made whole once";
    EXPECT_EQ(kit::ReadFileBytes(bak), kit::ReadFileBytes(file));
    form->ExitbtnClick();
    clock.settle();
    EXPECT_EQ(dialogs.shown(), QStringList{told}) << "told once; nothing at Exit for a copy equal to its file";
    EXPECT_EQ(kit::ReadFileBytes(bak), kit::ReadFileBytes(file));
    EXPECT_EQ(rows().size(), 9);
}

// Every outage of the rows is told: the file refused (the process's file-size limit), the rows
// written again once it is lifted, then the output folder renamed away (the rows going on into the
// file moved with it) and back. A saturation log
// that cannot be made (a folder under its name) is told in its own words, the rows going on, and
// is no refused row: a refusal after it is told as well.
TEST_F(TimeSeriesScan, EveryOutageOfTheRowsIsToldAndAFailedSaturationLogInItsOwnWords)
{
    global.HistoryCreateBackup = true;
    ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
    global.HistoryOutputFile = dir.file("out/History.dat");
    const QString file = global.HistoryOutputFile;
    const QString tooLarge = rowNotWritten("Cannot write \"" + file + "\": File too large");
    const QString folderGone = "Cannot write \"" + file + "\": No such file or directory\r"
                               "The series measures on; its rows go on into the file it has open and reach "
                               "\"History.dat\" as soon as the disk takes them.";
    dialogs.answer(tooLarge).answer(folderGone);
    runWithTwoRows();
    {
        testsupport::FileSizeLimit full(static_cast<rlim_t>(kit::ReadFileBytes(file).size()));
        row();
        row();
        clock.settle();
    }
    row();  // written again
    ASSERT_TRUE(QDir(dir.path()).rename("out", "away"));
    secondsPass(1000);
    row();
    row();
    clock.settle();
    ASSERT_TRUE(QDir(dir.path()).rename("away", "out"));
    row();
    EXPECT_EQ(dialogs.shown(), (QStringList{tooLarge, folderGone}));
    EXPECT_EQ(rows().size(), 6) << "all but the two rows the kernel refused";
    EXPECT_EQ(kit::ReadFileBytes(dir.file("out/History.bak")), kit::ReadFileBytes(file));
    form->ExitbtnClick();
    for (const char *name : {"out/History.dat", "out/History.bak"})
        ASSERT_TRUE(QFile::remove(dir.file(name)));

    global.SatLogToFile = true;
    global.SaturationSetting = 1;
    ASSERT_TRUE(QDir(dir.path()).mkdir("out/History.sat"));
    const QString notLogged = "Cannot write \"" + dir.file("out/History.sat") + "\": Is a directory\r"
                              "The series measures on and writes its rows; its saturations are not logged.";
    dialogs.clear();
    dialogs.answer(notLogged).answer(tooLarge);
    run({{0, function(1, 0)}}, true, false);
    flagSaturated(0, true);
    second = 31;
    row();
    row();
    clock.settle();
    EXPECT_EQ(rows().size(), 2) << "the rows are written";
    {
        testsupport::FileSizeLimit full(static_cast<rlim_t>(kit::ReadFileBytes(file).size()));
        row();
        clock.settle();
    }
    EXPECT_EQ(dialogs.shown(), (QStringList{notLogged, tooLarge}));
}

// The output file deleted while the kernel refuses every byte past half its size (the process's
// file-size limit): it can be made again no more than it can take rows. The look tries to make it again at
// most every five seconds, not at every row, and the user is told once of each outage; once the
// disk takes it, it is made again with every row it held, the rows written into it meanwhile too.
TEST_F(TimeSeriesScan, AnOutputFileThatCannotBeMadeAgainIsTriedAtMostEveryFewSeconds)
{
    const QString file = dir.file("History.dat");
    const auto rowAt = [](int s) {
        const QString seconds = QStringLiteral("%1.00").arg(s - 30).leftJustified(10);
        return ("14:05:" + QString::number(s) + "        " + seconds + "2000.0    \r\n").toLatin1();
    };
    runWithTwoRows();
    const QByteArray held = kit::ReadFileBytes(file);
    ASSERT_TRUE(QFile::remove(file));
    int tries = 0;  // the whole file written to a temporary beside its name
    testsupport::SetWriteFault([&](const QString &path, qint64) -> qint64 {
        tries += path == file && testsupport::WriteFaultOffset() == 0;
        return -1;
    });
    const QString nameTold = "Cannot write \"" + file + "\": File too large\r"
                             "The series measures on; its rows go on into the file it has open and reach "
                             "\"History.dat\" as soon as the disk takes them.";
    const QString rowsTold = rowNotWritten("Cannot write \"" + file + "\": File too large");
    dialogs.answer(nameTold).answer(rowsTold);
    {
        testsupport::FileSizeLimit full(static_cast<rlim_t>(held.size() / 2));
        for (int r = 0; r < 6; ++r) {
            secondsPass(1000);
            row();  // 14:05:33 .. :38, one to six seconds after the deletion
        }
        clock.settle();
        EXPECT_EQ(tries, 2) << "at one and at six seconds";
    }
    secondsPass(1000);
    row();  // 14:05:39, into the open file
    EXPECT_FALSE(QFile::exists(file)) << "not tried again within seconds of the last try";
    secondsPass(5000);
    row();  // 14:05:40
    testsupport::SetWriteFault(nullptr);
    EXPECT_EQ(tries, 3);
    EXPECT_EQ(kit::ReadFileBytes(file), held + rowAt(39) + rowAt(40));
    EXPECT_EQ(dialogs.shown(), (QStringList{nameTold, rowsTold}));
    EXPECT_EQ(dialogs.unanswered(), 0u);
    form->ExitbtnClick();
}

// The output file replaced by another file saved over it, deleted or renamed away while the run
// writes: the rows reach the file under the output name (the one saved over it, or the deleted or
// moved file made again with every row it held), and the copy equals it after the next row and
// after Exit.
TEST_F(TimeSeriesScan, RowsFollowTheOutputNameWhenTheFileUnderItIsReplacedDeletedOrMoved)
{
    global.HistoryCreateBackup = true;
    const QString file = dir.file("History.dat");
    const QString bak = dir.file("History.bak");
    const std::vector<NameChange> cases = nameChanges();
    for (const NameChange &c : cases) {
        SCOPED_TRACE(c.what);
        runWithTwoRows();
        const QByteArray before = kit::ReadFileBytes(file);
        c.change();
        const QByteArray changed = c.followed(before);
        secondsPass(1000);
        row();
        EXPECT_EQ(kit::ReadFileBytes(file), changed + "14:05:33        3.00      2000.0    \r\n");
        EXPECT_EQ(kit::ReadFileBytes(bak), kit::ReadFileBytes(file)) << "the next row";
        row();
        form->ExitbtnClick();
        EXPECT_EQ(kit::ReadFileBytes(file).size(), changed.size() + 2 * 38);
        EXPECT_EQ(kit::ReadFileBytes(bak), kit::ReadFileBytes(file)) << "after Exit";
        if (QFile::exists(dir.file("moved.dat"))) {
            EXPECT_EQ(kit::ReadFileBytes(dir.file("moved.dat")), before) << "the moved file as it was";
        }
        global.TimeSeriesIdle = true;
        for (const QString &name : {file, bak, dir.file("moved.dat")})
            QFile::remove(name);
    }
}

// Rows less than a tenth of a second apart: only the first looks at the names. The rows written
// after the output file was saved over, deleted or moved away and before the next look reach the
// file under the output name, once each: at the next look (its copy then equal to it), or at Exit
// (a run without a copy).
TEST_F(TimeSeriesScan, RowsWrittenBetweenTwoLooksAtTheNameReachTheFileUnderItByTheNextLookOrExit)
{
    const QString file = dir.file("History.dat");
    const QString bak = dir.file("History.bak");
    const auto bytesOf = [](const QString &path) { return QFile::exists(path) ? kit::ReadFileBytes(path) : QByteArray(); };
    const auto rowAt = [](int s) { return QStringLiteral("14:05:%1        %2.00      2000.0    \r\n").arg(s).arg(s - 30).toLatin1(); };
    const std::vector<NameChange> cases = nameChanges();
    for (const bool byExit : {false, true}) {
        for (const NameChange &c : cases) {
            SCOPED_TRACE(std::string(c.what) + (byExit ? ", Exit" : ", the next look"));
            global.HistoryCreateBackup = !byExit;
            runWithTwoRows();
            secondsPass(1000);
            row();  // 14:05:33, after a look
            const QByteArray before = kit::ReadFileBytes(file);
            c.change();
            const QByteArray followed = c.followed(before + rowAt(34) + rowAt(35));
            row();
            row();  // 14:05:34 and :35, no look
            if (byExit) {
                form->ExitbtnClick();
                EXPECT_EQ(bytesOf(file), followed);
            } else {
                secondsPass(1000);
                row();
                EXPECT_EQ(bytesOf(file), followed + rowAt(36));
                EXPECT_EQ(bytesOf(bak), bytesOf(file));
                form->ExitbtnClick();
            }
            global.TimeSeriesIdle = true;
            for (const QString &name : {file, bak, dir.file("moved.dat")})
                QFile::remove(name);
        }
    }
}

// A copy that is missing or differs when the run's first row is written, or that is deleted,
// replaced or changed in size during the run, is made whole from the file by the next row; one
// renamed away, by Exit.
TEST_F(TimeSeriesScan, AMissingOrDifferentCopyIsMadeWholeByTheNextRow)
{
    struct Case {
        const char *what;
        const char *file;
        const char *copy;
        bool backup;
        int spoiltAfterRows;
        std::function<void(const QString &copy)> spoil;
        bool byExit = false;
    };
    const auto removed = [](const QString &copy) { ASSERT_TRUE(QFile::remove(copy)); };
    const auto rewritten = [](const QString &copy) {
        QByteArray bytes = kit::ReadFileBytes(copy);
        bytes[0] = 'X';
        kit::WriteFileBytes(copy, bytes);
    };
    const auto grown = [](const QString &copy) { kit::AppendTextLines(copy, {"an editor's line"}); };
    const auto replaced = [](const QString &copy) { kit::WriteFileBytes(copy, kit::ReadFileBytes(copy).left(100)); };
    const auto truncated = [](const QString &copy) { ASSERT_TRUE(QFile(copy).resize(100)); };
    const auto renamed = [](const QString &copy) { ASSERT_TRUE(QFile::rename(copy, copy + ".old")); };
    const std::vector<Case> cases{
        {"backup gone before the first row", "History.dat", "History.bak", true, 0, removed},
        {"backup of the header's size, other bytes", "History.dat", "History.bak", true, 0, rewritten},
        {"a \".dat\" of an earlier run", "Run.txt", "Run.dat", false, 0,
         [](const QString &copy) { kit::WriteTextLines(copy, {"an earlier run"}); }},
        {"backup deleted during the run", "History.dat", "History.bak", true, 2, removed},
        {"backup grown during the run", "History.dat", "History.bak", true, 2, grown},
        {"backup replaced by a shorter file during the run", "History.dat", "History.bak", true, 2, replaced},
        {"backup cut short in place during the run", "History.dat", "History.bak", true, 2, truncated},
        {"\".dat\" deleted during the run", "Run.txt", "Run.dat", false, 1, removed},
        {"backup renamed away during the run", "History.dat", "History.bak", true, 2, renamed, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        global.HistoryCreateBackup = c.backup;
        global.HistoryOutputFile = dir.file(c.file);
        run({{0, function(1, 0)}}, true, false);
        const QString copy = dir.file(c.copy);
        const auto equal = [&] { return QFile::exists(copy) && kit::ReadFileBytes(copy) == kit::ReadFileBytes(dir.file(c.file)); };
        int second = 31;
        for (int r = 0; r < c.spoiltAfterRows; ++r)
            scan(0, at(14, 5, second++));
        c.spoil(copy);
        secondsPass(1000);
        for (const char *when : {"the next row", "the one after it"}) {
            scan(0, at(14, 5, second++));
            if (!c.byExit) {
                EXPECT_TRUE(equal()) << when;
            }
        }
        form->ExitbtnClick();
        EXPECT_TRUE(equal()) << "after Exit";
        for (const QString &name : {copy, copy + ".old", dir.file(c.file)})
            QFile::remove(name);
    }
}

TEST_F(TimeSeriesScan, TheSaturationLogIsCreatedOnceWithItsHeader)
{
    global.SatLogToFile = true;
    global.SaturationSetting = 1;
    run({{0, function(1, 0)}});
    for (std::size_t p = 0; p < 1000; ++p)
        global.SaturatedPixels[0][p] = 1;
    scan(0, at(14, 5, 31));
    scan(0, at(14, 5, 32));
    EXPECT_EQ(kit::ReadFileBytes(dir.file("History.sat")), QByteArray("Saturation detection file \r\n\r\n"));
    EXPECT_EQ(rows().size(), 2);
}

// Without graphics only the functions of the scanned channel change their outputs and texts.
TEST_F(TimeSeriesScan, WithoutGraphicsTheInfoTextsAndOutputsFollowTheScannedChannelOnly)
{
    core::Global &g = global;
    MainUi().setChecked(ui::PC_Enable1, true);
    g.AnalogOutSettings = {2, 7, 0};  // output 0 follows F3
    run({{0, function(1, 0)}, {2, function(1, 1)}}, false, false);
    history::OutputVolts() = {};
    history::OutputVolts()[2] = 1.25;
    scan(0, at(14, 5, 31));
    EXPECT_TRUE(form->infochart[0]->text().startsWith("F1:"));
    EXPECT_TRUE(form->infochart[0]->text().endsWith("  Output = 2000.0"));
    EXPECT_TRUE(form->infochart[1]->text().isEmpty()) << "F3 is not computed from the master";
    EXPECT_DOUBLE_EQ(history::OutputVolts()[2], 1.25) << "F3's output is not set from 0";
    scan(1, at(14, 5, 32));
    EXPECT_TRUE(form->infochart[1]->text().contains("  Output = 4000.0 ("));
    EXPECT_TRUE(form->infochart[1]->text().endsWith(" V) "));
    EXPECT_FALSE(form->infosat[1]->isVisible());
}

TEST_F(TimeSeriesScan, ChartsTakeAPointPerScanAndDropTheOldestAfterThreeWindows)
{
    core::Global &g = global;
    HCF f1 = function(1, 0);
    f1.DisplayTime = 10;  // seconds
    HCF view = function(3, 0);
    run({{0, f1}, {1, view}}, false, true);
    platform::ChartSeries &line = *form->Series[0];
    for (int s = 1; s <= 40; ++s)
        scan(0, at(14, 5, 30).addMSecs(s * 1000 - 500));
    // Scans at 0.5 .. 39.5 s: those after 30 s drop one point each.
    ASSERT_EQ(line.count(), 30);
    EXPECT_NEAR(line.x(0) * 86400, 14 * 3600 + 5 * 60 + 40.5, 1e-3);
    EXPECT_NEAR(line.x(29) * 86400, 14 * 3600 + 6 * 60 + 9.5, 1e-3);
    EXPECT_DOUBLE_EQ(line.y(29), 2000.0);
    EXPECT_NEAR(form->Charts[0]->bottomAxis().minimum() * 86400, 14 * 3600 + 5 * 60 + 59.5, 1e-3);
    EXPECT_TRUE(form->Charts[0]->titleLines()[0].startsWith("F1  2000.0"));
    // The view spectrum: 400 .. 500 nm is pixels 200 .. 401, resampled through every one at the
    // frame, from the last scan before it.
    platform::ChartSeries &curve = *form->Series[1];
    const auto scanCounts = [](double counts, const QDateTime &when) {
        std::fill(global.ScopeData[0].begin(), global.ScopeData[0].begin() + 1000, counts);
        scan(0, when);
    };
    scanCounts(30, at(14, 6, 10));
    scanCounts(40, at(14, 6, 10, 100));
    testsupport::SettleFrames();
    EXPECT_GE(curve.count(), 202);
    EXPECT_DOUBLE_EQ(curve.minX(), 400.0);
    EXPECT_DOUBLE_EQ(curve.maxX(), 500.5);
    EXPECT_DOUBLE_EQ(curve.minY(), 40.0);
    EXPECT_DOUBLE_EQ(curve.maxY(), 40.0);

    struct Range {
        const char *what;
        double from, to;
        int points;
    };
    for (const Range &r : {Range{"upper wavelength below the detector", 100, 200, 1},
                           Range{"lower wavelength above the detector", 900, 950, 0},
                           Range{"from above to", 500, 400, 0}}) {
        SCOPED_TRACE(r.what);
        g.HcfFunctions[1].FromWavelength = r.from;
        g.HcfFunctions[1].ToWavelength = r.to;
        scan(0, at(14, 6, 11));
        testsupport::SettleFrames();
        EXPECT_EQ(curve.count(), r.points);
    }
    // A scan whose frame has not come yet leaves nothing on the chart of a run that ends.
    g.HcfFunctions[1].FromWavelength = 400;
    g.HcfFunctions[1].ToWavelength = 500;
    scan(0, at(14, 6, 12));
    form->ExitbtnClick();
    testsupport::SettleFrames();
    EXPECT_EQ(curve.count(), 0);
}

TEST_F(TimeSeriesScan, PauseKeepsTheFileStartRearmsExitEndsTheRun)
{
    core::Global &g = global;
    run({{0, function(1, 0)}, {2, function(1, 1)}});
    pass(30);
    const int before = rows().size();
    EXPECT_GT(before, 0) << "scans of the scan road reach the series";
    form->StartPauseButtonClick();
    EXPECT_EQ(form->StartPauseButton->text(), "&Start");
    EXPECT_FALSE(g.TimeSeriesRunning);
    pass(30);
    const int paused = rows().size();
    pass(30);
    EXPECT_EQ(rows().size(), paused) << "nothing written while paused";
    EXPECT_TRUE(history::TimeSeriesOutputFile().isOpen());
    virt::ClearCallLog();
    form->StartPauseButtonClick();
    EXPECT_EQ(form->StartPauseButton->text(), "&Pause");
    EXPECT_TRUE(g.TimeSeriesRunning);
    EXPECT_EQ(calls({"QVX_Measure"}).size(), 2);

    MainUi().setEnabled(ui::Hardware1, false);
    virt::ClearCallLog();
    form->ExitbtnClick();
    EXPECT_FALSE(g.TimeSeriesRunning);
    EXPECT_TRUE(g.TimeSeriesIdle);
    EXPECT_FALSE(history::TimeSeriesOutputFile().isOpen());
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(MainUi().visible(ui::Form1));
    EXPECT_TRUE(MainUi().enabled(ui::Hardware1));
    EXPECT_EQ(MainUi().caption(ui::StartStopbutton), "Start");
    EXPECT_EQ(calls({"QVX_StopMeasure"}), (QStringList{call("QVX_StopMeasure", "HA"), call("QVX_StopMeasure", "HB")}));
    EXPECT_EQ(g.RunChannel, 1);
}

// The caption stays readable however often the run is paused, in this run and the next.
TEST_F(TimeSeriesScan, ThePauseButtonKeepsItsCaptionThroughPausesAndRuns)
{
    const auto shows = [this](const char *caption, QColor background) {
        const QPalette p = form->StartPauseButton->palette();
        EXPECT_EQ(form->StartPauseButton->text(), caption);
        EXPECT_EQ(p.color(QPalette::Button), background) << caption;
        EXPECT_EQ(p.color(QPalette::ButtonText), QColor(Qt::black)) << caption;
    };
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        run({{0, function(1, 0)}}, false);
        shows("&Pause", Qt::yellow);
        form->StartPauseButtonClick();
        shows("&Start", Qt::green);
        pass(30);  // the scans asked for before the pause come in
        form->StartPauseButtonClick();
        shows("&Pause", Qt::yellow);
        form->StartPauseButtonClick();
        form->ExitbtnClick();
    }
}

// A paused run is still on: the close box is refused as during the run, and Exit ends it.
TEST_F(TimeSeriesScan, TheCloseBoxOfAPausedRunIsRefused)
{
    const QString message = QStringLiteral("Please close the form by\rselecting Exit!");
    run({{0, function(1, 0)}});
    form->StartPauseButtonClick();
    ASSERT_FALSE(global.TimeSeriesRunning);
    ASSERT_FALSE(global.Measuring);
    dialogs.clear();
    dialogs.answer(message);
    form->close();
    EXPECT_EQ(dialogs.shown(), QStringList{message});
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(history::TimeSeriesOutputFile().isOpen());
    EXPECT_FALSE(global.TimeSeriesIdle);
    form->ExitbtnClick();
    EXPECT_TRUE(global.TimeSeriesIdle);
    EXPECT_FALSE(history::TimeSeriesOutputFile().isOpen());
}

// What a start sets of the window's look: the charts' right margin, and the reference button's
// picture following "Use Supplied Calibrated White Tile" (the main window's pictures).
TEST_F(TimeSeriesScan, AStartSetsTheChartsRightMarginAndTheReferencePicture)
{
    const auto picture = [](const QIcon &icon) { return icon.pixmap(20, 20).toImage(); };
    ASSERT_NE(picture(mainwindow::ToolBarIcon("refbtn", 17)), picture(mainwindow::ToolBarIcon("refbtn")));
    for (const bool tile : {true, false}) {
        SCOPED_TRACE(tile);
        MainUi().setChecked(ui::Tile1, tile);
        run({{0, function(1, 0)}}, false);
        for (platform::Chart *chart : form->Charts)
            EXPECT_EQ(chart->marginRight(), 3);
        EXPECT_EQ(picture(form->refbtn->icon()), picture(mainwindow::ToolBarIcon("refbtn", tile ? 17 : 0)));
        form->ExitbtnClick();
    }
}

// Exit closes the run's output while it is open, whatever the settings read again during the
// run say: here Info reads an "hcf.ini" changed to "do not save". A window showing a loaded file
// has none open, and its Exit writes no file.
TEST_F(TimeSeriesScan, ExitClosesTheRunsOutputWhileOpenAndNoFileOfALoadedOne)
{
    core::Global &g = global;
    g.HistoryCreateBackup = true;
    run({{0, function(1, 0)}});
    scan(0, at(14, 5, 31));
    g.HistorySave = 0;
    history::SaveHistorySettings();
    g.HistorySave = 1;
    form->InfoButtonClick();
    ASSERT_EQ(g.HistorySave, 0);
    form->ExitbtnClick();
    EXPECT_FALSE(history::TimeSeriesOutputFile().isOpen());
    EXPECT_EQ(kit::ReadFileBytes(dir.file("History.bak")), kit::ReadFileBytes(dir.file("History.dat")));

    history::LoadHistoryDataFile(dir.file("History.dat"));
    ASSERT_FALSE(form->InfoButton->isEnabled());
    const QByteArray shown = kit::ReadFileBytes(dir.file("History.dat"));
    QFile::remove(dir.file("History.bak"));
    virt::ClearCallLog();
    form->ExitbtnClick();
    EXPECT_EQ(kit::ReadFileBytes(dir.file("History.dat")), shown);
    EXPECT_FALSE(QFile::exists(dir.file("History.bak")));
    EXPECT_EQ(calls({"QVX_StopMeasure"}).size(), 2);
}

// The value texts follow the scans at the display's rate: a scan's text shows at once, those of
// later scans within the same frame when the frame has passed, with the latest value. F1 is 20
// counts over 100 nm: 2000, then 3000 and 4000.
TEST_F(TimeSeriesScan, TheValueTextsFollowTheScansOncePerFrame)
{
    struct Case {
        const char *what;
        bool graphics;
    };
    for (const Case &c : {Case{"the line of a run without graphics", false}, Case{"the chart's title", true}}) {
        SCOPED_TRACE(c.what);
        run({{0, function(1, 0)}}, false, c.graphics);
        const auto shown = [&] {
            return c.graphics ? form->Charts[0]->titleLines().value(0) : form->infochart[0]->text();
        };
        const auto scanAt = [](double counts, int ms) {
            std::fill(global.ScopeData[0].begin(), global.ScopeData[0].begin() + 1000, counts);
            scan(0, at(14, 5, 31, ms));
        };
        scanAt(20, 0);
        EXPECT_TRUE(shown().contains("2000.0")) << qPrintable(shown());
        scanAt(30, 100);
        scanAt(40, 200);
        EXPECT_TRUE(shown().contains("2000.0")) << "within the frame: " << qPrintable(shown());
        testsupport::SettleFrames();
        EXPECT_TRUE(shown().contains("4000.0")) << qPrintable(shown());
        form->ExitbtnClick();
    }
}

// The saturation marks of a chart leave it with the points of its line.
TEST_F(TimeSeriesScan, SaturationMarksLeaveTheChartWithTheirPoints)
{
    core::Global &g = global;
    HCF f1 = function(1, 0);
    f1.DisplayTime = 10;  // seconds
    run({{0, f1}}, false, true);
    g.SaturationSetting = 1;
    g.SatShowInGraph = true;
    flagSaturated(0, true);
    for (int s = 1; s <= 40; ++s)
        scan(0, at(14, 5, 30).addMSecs(s * 1000 - 500));
    const platform::ChartSeries &line = *form->Series[0];
    const platform::ChartSeries &marks = *form->Series[8];
    ASSERT_EQ(line.count(), 30);
    EXPECT_EQ(marks.count(), 30);
    EXPECT_DOUBLE_EQ(marks.x(0), line.x(0));
}

} // namespace timeseriesscan_test
