#include "failing_disk.h"
#include "file_size_limit.h"
#include "platform/ioerror.h"
#include "state/kit/textfile.h"
#include "temp_workdir.h"

#include <QDir>
#include <QFile>
#include <cstdio>
#include <functional>
#include <gtest/gtest.h>

namespace kit_textfile_test {

using namespace kit;

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

TEST(KitTextFile, WritesWindows1252WithCrLfAndReadsItBack)
{
    testsupport::TempWorkDir dir;
    const QStringList lines{QStringLiteral("µ²€"), QString(), QStringLiteral("end")};
    WriteTextLines(QStringLiteral("units.txt"), lines);
    EXPECT_EQ(fileBytes(QStringLiteral("units.txt")), QByteArray("\xB5\xB2\x80\r\n\r\nend\r\n"));
    EXPECT_EQ(ReadTextLines(QStringLiteral("units.txt")), lines);
}

TEST(KitTextFile, ReadsLfLinesAndALastLineWithoutEnd)
{
    testsupport::TempWorkDir dir;
    writeRaw(QStringLiteral("mixed.txt"), QByteArray("a\nb\r\nc"));
    EXPECT_EQ(ReadTextLines(QStringLiteral("mixed.txt")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    writeRaw(QStringLiteral("empty.txt"), QByteArray());
    EXPECT_EQ(ReadTextLines(QStringLiteral("empty.txt")), QStringList());
    EXPECT_THROW(ReadTextLines(QStringLiteral("absent.txt")), platform::EInOutError);
}

TEST(KitTextFile, AppendCreatesTheFileAndAddsToIt)
{
    testsupport::TempWorkDir dir;
    AppendTextLines(QStringLiteral("log.txt"), {QStringLiteral("one")});
    AppendTextLines(QStringLiteral("log.txt"), {QStringLiteral("two"), QStringLiteral("€")});
    EXPECT_EQ(fileBytes(QStringLiteral("log.txt")), QByteArray("one\r\ntwo\r\n\x80\r\n"));
    EXPECT_THROW(AppendTextLines(QStringLiteral("no/such/dir/log.txt"), {QStringLiteral("x")}),
                 platform::EInOutError);
}

TEST(KitTextFile, AnAppendStreamStaysOpenFlushesEveryWriteAndMeetsTheDisksFaults)
{
    testsupport::TempWorkDir dir;
    writeRaw(QStringLiteral("run.dat"), QByteArray("old contents"));
    AppendStream out;
    out.create(QStringLiteral("run.dat"));
    out.writeLines({QStringLiteral("head µ")});
    out.write(QStringLiteral("12:00:00"));
    EXPECT_EQ(fileBytes(QStringLiteral("run.dat")), QByteArray("head \xB5\r\n12:00:00")) << "on disk before close";
    out.close();
    out.openForAppend(QStringLiteral("run.dat"));
    out.write(QStringLiteral("  1.00"));

    // The disk takes three bytes of the next write, then fails: the three go again.
    testsupport::SetWriteFault([](const QString &, qint64) { return qint64(3); });
    EXPECT_THROW(out.write(QStringLiteral("abcdef")), platform::EInOutError);
    testsupport::SetWriteFault(nullptr);
    out.close();
    EXPECT_EQ(fileBytes(QStringLiteral("run.dat")), QByteArray("head \xB5\r\n12:00:00  1.00"));
    EXPECT_THROW(out.write(QStringLiteral("x")), platform::EInOutError) << "closed";
    EXPECT_THROW(out.create(QStringLiteral("no/such/dir/run.dat")), platform::EInOutError);
    EXPECT_FALSE(out.isOpen());
}

// The kernel refuses the write (the process's file-size limit) from the first byte or half-way
// through the file: a whole write leaves the old file whole and no temporary file beside it, and
// says why; once the limit is lifted the same write goes through.
TEST(KitTextFile, AWholeWriteTheDiskRefusesLeavesTheOldFileWholeAndSaysWhy)
{
    testsupport::TempWorkDir dir;
    const QByteArray old(443, 'o');
    const QByteArray now = QByteArray(300, 'n') + QByteArray(143, 'm');
    for (const rlim_t limit : {rlim_t(0), rlim_t(200)}) {
        SCOPED_TRACE(limit);
        writeRaw(QStringLiteral("FLT1.ini"), old);
        {
            testsupport::FileSizeLimit refusing(limit);
            try {
                WriteFileBytes(QStringLiteral("FLT1.ini"), now);
                ADD_FAILURE() << "reported as written";
            } catch (const platform::EInOutError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Cannot write \"FLT1.ini\": File too large"));
            }
        }
        EXPECT_EQ(fileBytes(QStringLiteral("FLT1.ini")), old);
        EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("FLT1.ini")});
        WriteFileBytes(QStringLiteral("FLT1.ini"), now);
        EXPECT_EQ(fileBytes(QStringLiteral("FLT1.ini")), now);
    }
}

// An append the kernel refuses from its first byte or part-way leaves the file as it was before
// it, says why, and the next append once the limit is lifted is whole after the earlier lines.
TEST(KitTextFile, AnAppendTheDiskRefusesIsCutBackAndTheNextOneIsWhole)
{
    testsupport::TempWorkDir dir;
    const QByteArray head("head\r\n");
    const QByteArray row("14:05:31        1.50      2000.0    \r\n");
    struct Case {
        const char *what;
        rlim_t limit;
        std::function<void()> append;  // the row appended to "run.dat"
    };
    AppendStream stream;
    const std::vector<Case> cases{
        {"stream, from the first byte", 0, [&] { stream.write(QString::fromLatin1(row)); }},
        {"stream, part-way", rlim_t(head.size() + 10), [&] { stream.write(QString::fromLatin1(row)); }},
        {"lines, part-way", rlim_t(head.size() + 10),
         [&] { AppendTextLines(QStringLiteral("run.dat"), {QString::fromLatin1(row.chopped(2))}); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeRaw(QStringLiteral("run.dat"), head);
        stream.openForAppend(QStringLiteral("run.dat"));
        {
            testsupport::FileSizeLimit refusing(c.limit);
            try {
                c.append();
                ADD_FAILURE() << "reported as written";
            } catch (const platform::EInOutError &e) {
                EXPECT_EQ(e.message(), QStringLiteral("Cannot write \"run.dat\": File too large"));
            }
            EXPECT_EQ(fileBytes(QStringLiteral("run.dat")), head) << "no part of the row stays";
            refusing.lift();
            c.append();
        }
        stream.close();
        EXPECT_EQ(fileBytes(QStringLiteral("run.dat")), head + row);
    }
}

// Lines appended to a file not there yet, the kernel refusing them from the first byte or
// part-way: no file is left behind, as none was there before.
TEST(KitTextFile, AnAppendTheDiskRefusesLeavesNoFileItMade)
{
    testsupport::TempWorkDir dir;
    for (const rlim_t limit : {rlim_t(0), rlim_t(4)}) {
        SCOPED_TRACE(limit);
        testsupport::FileSizeLimit refusing(limit);
        EXPECT_THROW(AppendTextLines(QStringLiteral("new.log"), {QStringLiteral("a line")}), platform::EInOutError);
        EXPECT_TRUE(QDir().entryList(QDir::Files | QDir::Hidden).isEmpty());
    }
}

// The open file's name taken by another file, or the file deleted or renamed away: the stream
// follows the name, into the file now under it or into the open file made again there.
TEST(KitTextFile, AnAppendStreamFollowsItsNameWhenTheFileUnderItChanges)
{
    testsupport::TempWorkDir dir;
    struct Case {
        const char *what;
        std::function<void()> change;
        QByteArray before;  // what "run.dat" holds before the stream's next write
    };
    const std::vector<Case> cases{
        {"another file saved over it, sharing no line", [] { writeRaw(QStringLiteral("new.dat"), "edited\r\n");
                                           ASSERT_EQ(std::rename("new.dat", "run.dat"), 0); },
         "edited\r\nhead\r\nrow 1\r\n"},
        {"deleted", [] { ASSERT_TRUE(QFile::remove(QStringLiteral("run.dat"))); }, "head\r\nrow 1\r\n"},
        {"renamed away", [] { ASSERT_TRUE(QFile::rename(QStringLiteral("run.dat"), QStringLiteral("old.dat"))); },
         "head\r\nrow 1\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeRaw(QStringLiteral("run.dat"), "head\r\n");
        AppendStream out;
        out.openForAppend(QStringLiteral("run.dat"));
        out.writeLines({QStringLiteral("row 1")});
        EXPECT_TRUE(out.openFile().underItsName);
        EXPECT_FALSE(out.followName().moved) << "nothing changed";
        c.change();
        EXPECT_FALSE(out.openFile().underItsName);
        EXPECT_TRUE(out.followName().moved);
        EXPECT_TRUE(out.openFile().underItsName);
        out.writeLines({QStringLiteral("row 2")});
        EXPECT_EQ(fileBytes(QStringLiteral("run.dat")), c.before + "row 2\r\n");
        out.close();
        QFile::remove(QStringLiteral("old.dat"));
    }
}

// Writes after a look at the name that found the open file under it, then one before the file under
// the name changes and one after: the next look gives the file under the name every line after the
// last one it shares with the open file (the program that saved it read them), or makes the open
// file again there with all it holds.
TEST(KitTextFile, WritesBetweenTwoLooksReachTheFileUnderTheNameOnce)
{
    testsupport::TempWorkDir dir;
    const auto saveOver = [](const QByteArray &bytes) {
        writeRaw(QStringLiteral("new.dat"), bytes);
        ASSERT_EQ(std::rename("new.dat", "run.dat"), 0);
    };
    struct Case {
        const char *what;
        std::function<void()> change;
        QByteArray after;  // "run.dat" after the next look and a write
    };
    const std::vector<Case> cases{
        {"saved over after reading row 1", [&] { saveOver("head\r\nrow 1\r\nnote\r\n"); },
         "head\r\nrow 1\r\nnote\r\nrow 2\r\nrow 3\r\nrow 4\r\n"},
        {"saved over after reading row 2", [&] { saveOver("Head\r\nrow 1\r\nrow 2\r\n"); },
         "Head\r\nrow 1\r\nrow 2\r\nrow 3\r\nrow 4\r\n"},
        {"deleted", [] { ASSERT_TRUE(QFile::remove(QStringLiteral("run.dat"))); },
         "head\r\nrow 1\r\nrow 2\r\nrow 3\r\nrow 4\r\n"},
        {"renamed away", [] { ASSERT_TRUE(QFile::rename(QStringLiteral("run.dat"), QStringLiteral("old.dat"))); },
         "head\r\nrow 1\r\nrow 2\r\nrow 3\r\nrow 4\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeRaw(QStringLiteral("run.dat"), "head\r\n");
        AppendStream out;
        out.openForAppend(QStringLiteral("run.dat"));
        EXPECT_FALSE(out.followName().moved);
        out.writeLines({QStringLiteral("row 1")});
        out.writeLines({QStringLiteral("row 2")});
        c.change();
        out.writeLines({QStringLiteral("row 3")});
        EXPECT_TRUE(out.followName().moved);
        out.writeLines({QStringLiteral("row 4")});
        EXPECT_EQ(fileBytes(QStringLiteral("run.dat")), c.after);
        out.close();
        QFile::remove(QStringLiteral("old.dat"));
    }
}

// Another file saved over the open one, the kernel refusing the writes it is to take (the
// process's file-size limit, from their first byte or part-way): the look fails, the file under the
// name as it was and the stream where it was; the next look gives it the writes whole, once.
TEST(KitTextFile, WritesAFileSavedOverRefusesReachItWholeAtTheNextLook)
{
    testsupport::TempWorkDir dir;
    for (const rlim_t limit : {rlim_t(8), rlim_t(12)}) {
        SCOPED_TRACE(limit);
        writeRaw(QStringLiteral("run.dat"), "head\r\n");
        AppendStream out;
        out.openForAppend(QStringLiteral("run.dat"));
        out.writeLines({QStringLiteral("row 1")});
        writeRaw(QStringLiteral("new.dat"), "edited\r\n");
        ASSERT_EQ(std::rename("new.dat", "run.dat"), 0);
        {
            testsupport::FileSizeLimit refusing(limit);
            EXPECT_THROW(out.followName(), platform::EInOutError);
        }
        EXPECT_EQ(fileBytes(QStringLiteral("run.dat")), "edited\r\n");
        EXPECT_TRUE(out.followName().moved);
        out.writeLines({QStringLiteral("row 2")});
        EXPECT_EQ(fileBytes(QStringLiteral("run.dat")), "edited\r\nhead\r\nrow 1\r\nrow 2\r\n");
    }
}

// Rows 1 to 50 written, an editor reads the file, rows 51 to 80 are written (the name looked at
// after each), then the editor saves over it (a new file renamed over the name): the next look
// carries rows 51 to 80 into the editor's file after what it holds, whatever it did to the line
// ends and the blanks that end the rows, and the rows go on there. A last line the editor left
// without its end is ended first.
TEST(KitTextFile, RowsAnotherProgramsSaveWouldDropAreCarriedIntoIt)
{
    testsupport::TempWorkDir dir;
    const auto rowsOf = [](int first, int last) {
        QByteArray rows;
        for (int r = first; r <= last; ++r)
            rows += QStringLiteral("14:%1:00        %2.00    \r\n")
                        .arg(r, 2, 10, QLatin1Char('0'))
                        .arg(r * 60)
                        .toLatin1();
        return rows;
    };
    const QByteArray header = "Report\r\n\r\nTime            Seconds   \r\n";
    const QByteArray read = header + rowsOf(1, 50);
    QByteArray plain = read;  // as an editor that ends lines by LF and trims their blanks saves it
    plain.replace("    \r\n", "\n").replace("   \r\n", "\n").replace("\r\n", "\n");
    struct Case {
        const char *what;
        QByteArray saved;  // what the editor saves
        QByteArray after;  // "run.dat" after the next look and row 81
    };
    const std::vector<Case> cases{
        {"a line added", read + "a note\r\n", read + "a note\r\n" + rowsOf(51, 81)},
        {"lines ended by LF, blanks trimmed", plain + "a note\n", plain + "a note\n" + rowsOf(51, 81)},
        {"its last line's end taken away", read.chopped(2), read.chopped(2) + "\r\n" + rowsOf(51, 81)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeRaw(QStringLiteral("run.dat"), header);
        AppendStream out;
        out.openForAppend(QStringLiteral("run.dat"));
        for (int r = 1; r <= 80; ++r) {
            out.write(QString::fromLatin1(rowsOf(r, r)));
            EXPECT_FALSE(out.followName().moved);
        }
        writeRaw(QStringLiteral("new.dat"), c.saved);
        ASSERT_EQ(std::rename("new.dat", "run.dat"), 0);
        EXPECT_TRUE(out.followName().moved);
        out.write(QString::fromLatin1(rowsOf(81, 81)));
        EXPECT_EQ(fileBytes(QStringLiteral("run.dat")), c.after);
    }
}

} // namespace kit_textfile_test
