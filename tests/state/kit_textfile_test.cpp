#include "platform/ioerror.h"
#include "state/kit/textfile.h"
#include "temp_workdir.h"

#include <QFile>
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

    // The disk takes three bytes of the next write, then fails.
    SetWriteFaultHook([](const QString &, qint64) { return qint64(3); });
    EXPECT_THROW(out.write(QStringLiteral("abcdef")), platform::EInOutError);
    SetWriteFaultHook(nullptr);
    out.close();
    EXPECT_EQ(fileBytes(QStringLiteral("run.dat")), QByteArray("head \xB5\r\n12:00:00  1.00abc"));
    EXPECT_THROW(out.write(QStringLiteral("x")), platform::EInOutError) << "closed";
    EXPECT_THROW(out.create(QStringLiteral("no/such/dir/run.dat")), platform::EInOutError);
    EXPECT_FALSE(out.isOpen());
}

} // namespace kit_textfile_test
