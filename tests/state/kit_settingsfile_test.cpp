/*
 * Tests SettingsWriter and SettingsReader, which store one value per line, and the errors the
 * settings and binary readers raise. The writer collects lines, exposed by lines(), and commit()
 * puts them on disk. The reader is built from a file, or from lines through fromLines with a name
 * for messages, and hands out values in order while counting lines. Bad content throws EInOutError
 * naming the file and line. A cut file is refused when the reader is constructed. A file the
 * system refuses throws ESystemRefusal with the system's errno, and an absent one throws
 * EFileNotFound.
 */
#include "platform/ioerror.h"
#include "state/kit/settingsfields.h"
#include "state/kit/settingsfile.h"
#include "state/kit/textfile.h"
#include "state/kit/binstream.h"
#include "system_refusal.h"
#include "temp_workdir.h"

#include <QDir>
#include <QFile>
#include <functional>
#include <limits>
#include <optional>
#include <vector>
#include <gtest/gtest.h>

namespace kit_settingsfile_test {

using namespace kit;

// Returns an empty array both for a file that cannot be opened and for an empty file.
QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A failed ASSERT here returns from this helper only, so the calling test goes on.
void writeRawFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The message of the EInOutError that fn throws (empty, and a failure, when it throws none).
template <typename Fn>
QString ioErrorOf(Fn fn)
{
    try {
        fn();
    } catch (const platform::EInOutError &e) {
        return e.message();
    }
    // Reached only when fn returned normally; exceptions of other types pass on to the test.
    ADD_FAILURE() << "no EInOutError";
    return {};
}

TEST(KitSettingsFile, RoundTripWritesOneValuePerLineInWindows1252)
{
    testsupport::TempWorkDir dir;
    SettingsWriter w(QStringLiteral("Dev.ini"));
    w.writeInt(42);
    w.writeReal(200);
    w.writeFlag(true);
    w.writeText(QStringLiteral("µ² name"));
    w.writeText(QStringLiteral("two\r\nlines"));
    w.writeReal(-0.5);
    w.writeFlag(false);
    w.commit();

    EXPECT_EQ(fileBytes(QStringLiteral("Dev.ini")),
              QByteArray("42\r\n 2.00000000000000E+0002\r\n1\r\n\xB5\xB2 name\r\ntwo  lines\r\n"
                         "-5.00000000000000E-0001\r\n0\r\n"));

    SettingsReader r(QStringLiteral("dev.INI"));  // found whatever the case of its name
    EXPECT_EQ(r.readInt(), 42);
    EXPECT_EQ(r.readReal(), 200.0);
    EXPECT_TRUE(r.readFlag());
    EXPECT_EQ(r.readText(), QStringLiteral("µ² name"));
    EXPECT_EQ(r.readText(), QStringLiteral("two  lines"));
    EXPECT_EQ(r.readReal(), -0.5);
    EXPECT_FALSE(r.readFlag());
    EXPECT_TRUE(r.atEnd());
    const QString message = ioErrorOf([&] { r.readInt(); });
    EXPECT_TRUE(message.contains(QStringLiteral("dev.INI"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("line 8"))) << message.toStdString();
}

TEST(KitSettingsFile, ReadsNumbersInAnyFormAndRejectsNonNumbers)
{
    // A whole number in any form; a fraction where a whole number is, no value the program wrote.
    SettingsReader r = SettingsReader::fromLines(
        {QStringLiteral(" 1.5E+0001 "), QStringLiteral("-3"), QStringLiteral("1.00000000000000E+0000"),
         QStringLiteral("2.5"), QStringLiteral("0.25"), QStringLiteral("abc")},
        QStringLiteral("x.ini"));
    EXPECT_EQ(r.readInt(), 15);
    EXPECT_EQ(r.readInt64(), -3);
    EXPECT_TRUE(r.readFlag());
    const QString fraction = ioErrorOf([&] { r.readInt(); });
    EXPECT_EQ(fraction, QStringLiteral("Invalid numeric input in \"x.ini\", line 4: \"2.5\""));
    EXPECT_TRUE(ioErrorOf([&] { r.readFlag(); }).contains(QStringLiteral("line 5")));
    const QString message = ioErrorOf([&] { r.readReal(); });
    EXPECT_TRUE(message.contains(QStringLiteral("x.ini"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("line 6"))) << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("abc"))) << message.toStdString();

    // A 4-byte field takes what a float holds, infinities and NaN included.
    SettingsReader singles = SettingsReader::fromLines(
        {QStringLiteral("3.4E+0038"), QStringLiteral("-1e-50"), QStringLiteral("-Inf"), QStringLiteral("-3.5e38")},
        QStringLiteral("f.ini"));
    // -1e-50 underflows to negative zero, and -Inf is kept, but -3.5e38 is beyond float range and
    // is refused.
    EXPECT_EQ(singles.readSingle(), 3.4e38f);
    EXPECT_EQ(singles.readSingle(), -0.0f);
    EXPECT_EQ(singles.readSingle(), -std::numeric_limits<float>::infinity());
    EXPECT_TRUE(ioErrorOf([&] { singles.readSingle(); }).contains(QStringLiteral("line 4")));

    // readInt refuses an empty line, a value beyond int such as 1e10, NaN, infinity and any
    // fraction.
    for (const char *line : {"", "1e10", "Nan", "-Inf", "12x", "13.5", "-0.5"}) {
        SettingsReader ints = SettingsReader::fromLines({QString::fromLatin1(line)});
        EXPECT_THROW(ints.readInt(), platform::EInOutError) << line;
    }
}

TEST(KitSettingsFile, EveryFloatTheWriterPutsReadsBackAsThatFloat)
{
    constexpr float kLargest = std::numeric_limits<float>::max();
    // The largest float's 15 digits round up to 3.40282346638529e38, above it: still that float.
    const float floats[] = {kLargest, -kLargest, 3.4e38f, 1.1f, std::numeric_limits<float>::denorm_min()};
    // Each float is written twice because it is read twice, once by readSingle and once by
    // ReadFittingFloat.
    for (const float f : floats) {
        SettingsWriter w(QStringLiteral("f.ini"));
        w.writeReal(f);
        w.writeReal(f);
        SettingsReader r = SettingsReader::fromLines(w.lines(), QStringLiteral("f.ini"));
        EXPECT_EQ(r.readSingle(), f) << w.lines().first().toStdString();
        EXPECT_EQ(ReadFittingFloat(r, QStringLiteral("f.ini")), f) << w.lines().first().toStdString();
    }
    // Beyond what rounds to the largest float (2^128 - 2^103 = 3.4028235677973366e38).
    for (const char *line : {"3.4028235677973366e38", "-3.5e38", "1E+0039"}) {
        SettingsReader r = SettingsReader::fromLines({QString::fromLatin1(line), QString::fromLatin1(line)});
        EXPECT_THROW(r.readSingle(), platform::EInOutError) << line;
        EXPECT_THROW(ReadFittingFloat(r, {}), platform::EInOutError) << line;
    }
}

TEST(KitSettingsFile, CodesOutsideTheirTableAreRefused)
{
    // readCode accepts 0 up to the given maximum inclusive. Its message names the code's kind, the
    // file, the line and the refused value.
    SettingsReader r = SettingsReader::fromLines(
        {QStringLiteral("0"), QStringLiteral("6"), QStringLiteral("7"), QStringLiteral("-1")}, QStringLiteral("c.ini"));
    EXPECT_EQ(r.readCode("illuminant", 6), 0);
    EXPECT_EQ(r.readCode("illuminant", 6), 6);
    EXPECT_EQ(ioErrorOf([&] { r.readCode("illuminant", 6); }),
              QStringLiteral("Invalid illuminant in \"c.ini\", line 3: 7 is not between 0 and 6"));
    EXPECT_EQ(ioErrorOf([&] { r.readCode("observer", 1); }),
              QStringLiteral("Invalid observer in \"c.ini\", line 4: -1 is not between 0 and 1"));
}

TEST(KitSettingsFile, LeadingIntegers)
{
    SettingsReader r = SettingsReader::fromLines(
        {QStringLiteral(" 3900 micron"), QStringLiteral("-12\tx"), QStringLiteral("$1F"), QStringLiteral("7")},
        QStringLiteral("d.ini"));
    // The integer at the start of the line is read, after leading blanks and up to a blank or tab;
    // "$1F" is hex for 31. readText then returns the fourth line whole, and lineNumber counts all
    // four reads.
    EXPECT_EQ(r.readLeadingInt(), 3900);
    EXPECT_EQ(r.readLeadingInt(), -12);
    EXPECT_EQ(r.readLeadingInt(), 31);
    EXPECT_EQ(r.readText(), QStringLiteral("7"));
    EXPECT_EQ(r.lineNumber(), 4);

    // Refused: an empty or blank line, a fraction, digits followed directly by a letter, and a
    // value beyond int.
    for (const char *line : {"", "  ", "3900.5", "12x 4", "99999999999"}) {
        SettingsReader bad = SettingsReader::fromLines({QString::fromLatin1(line)});
        EXPECT_THROW(bad.readLeadingInt(), platform::EInOutError) << '"' << line << '"';
    }
    SettingsReader ended = SettingsReader::fromLines({});
    EXPECT_THROW(ended.readLeadingInt(), platform::EInOutError);
    EXPECT_THROW(ended.readText(), platform::EInOutError);
}

// A file cut inside its last line would give that line's value as it was cut ("1.5E+00" of
// "1.5E+0002", a name's first letters): it is refused. A last line end cut to its CR loses nothing.
TEST(KitSettingsFile, AFileWhoseLastLineHasNoLineEndIsRefused)
{
    testsupport::TempWorkDir dir;
    const auto put = [](const QByteArray &bytes) {
        QFile f(QStringLiteral("s.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    };
    // The last line stops inside its exponent with no line end, so constructing the reader throws.
    put("1\r\n 1.50000000000000E+00");
    EXPECT_EQ(ioErrorOf([] { (void)SettingsReader(QStringLiteral("s.ini")); }),
              QStringLiteral("Read beyond end of file \"s.ini\": line 2 is cut short"));
    // Lines ended by CR LF, by LF, or a last line ending in CR alone all read whole. An empty file
    // gives a reader already at its end.
    for (const QByteArray &whole : {QByteArray("1\r\n2\r\n"), QByteArray("1\r\n2\r"), QByteArray("1\n2\n"), QByteArray()}) {
        put(whole);
        SettingsReader r(QStringLiteral("s.ini"));
        if (!whole.isEmpty()) {
            EXPECT_EQ(r.readInt(), 1);
            EXPECT_EQ(r.readInt(), 2);
        }
        EXPECT_TRUE(r.atEnd()) << whole.toStdString();
    }
}

TEST(KitSettingsFile, MissingFileAndFailedCommitThrow)
{
    testsupport::TempWorkDir dir;
    // An absent file throws on construction, before any read.
    EXPECT_THROW(SettingsReader(QStringLiteral("absent.ini")), platform::EInOutError);

    // The name is taken by a directory, so commit cannot create the file.
    QDir().mkdir(QStringLiteral("taken.ini"));  // a directory where the file should go
    SettingsWriter w(QStringLiteral("taken.ini"));
    w.writeInt(1);
    EXPECT_THROW(w.commit(), platform::EInOutError);

    SettingsWriter nowhere(QStringLiteral("no/such/dir/x.ini"));
    nowhere.writeInt(1);
    EXPECT_THROW(nowhere.commit(), platform::EInOutError);
    // Neither failed commit left a file in the work directory; the directory taken.ini does not
    // count as a file.
    EXPECT_EQ(QDir().entryList(QDir::Files), QStringList());
}

TEST(KitSettingsFile, CommitReplacesTheExistingFileWhateverItsCase)
{
    testsupport::TempWorkDir dir;
    WriteTextLines(QStringLiteral("COM.INI"), {QStringLiteral("old"), QStringLiteral("old")});
    SettingsWriter w(QStringLiteral("com.ini"));
    w.writeInt(3);
    w.commit();
    // Commit writes into the existing COM.INI, keeping its upper-case name, and leaves only that
    // one file.
    EXPECT_EQ(QDir().entryList(QDir::Files), QStringList{QStringLiteral("COM.INI")});
    EXPECT_EQ(fileBytes(QStringLiteral("COM.INI")), QByteArray("3\r\n"));
}

// A file the system does not let be opened or read throws ESystemRefusal, told as the system says
// it; content cut or garbled throws the plain EInOutError.
TEST(KitSettingsFile, AFileTheSystemRefusesIsToldApartFromADamagedOne)
{
    testsupport::TempWorkDir dir;
    const QString path = QDir::current().filePath(QStringLiteral("a.ini"));
    const struct {
        const char *what;
        std::function<void()> make;  // the refusal, held while the read runs
        QString message;
        int error;
    } refusals[] = {
        {"a folder under the name", [&] { QDir().mkdir(path); }, "Cannot read \"" + path + "\": Is a directory",
         EISDIR},
        {"no permission", [&] { WriteTextLines(path, {QStringLiteral("1")}); },
         "Cannot open \"" + path + "\": Permission denied", EACCES},
        {"every descriptor in use", [&] { WriteTextLines(path, {QStringLiteral("1")}); },
         "Cannot open \"" + path + "\": Too many open files", EMFILE},
        {"a link leading nowhere", [&] { QFile::link(path + QStringLiteral(".gone"), path); },
         "Cannot open \"" + path + "\": No such file or directory", ENOENT},
    };
    for (const auto &r : refusals) {
        SCOPED_TRACE(r.what);
        // Clears what the previous case made under the name, whether a directory or a file.
        QDir().rmdir(path);
        QFile::remove(path);
        r.make();
        // Kept in optionals declared in the loop body, so the refusal lasts through both reads and
        // ends with the iteration.
        std::optional<testsupport::UnreadableFiles> unreadable;
        std::optional<testsupport::DescriptorsInUse> descriptors;
        if (r.error == EACCES) {
            unreadable.emplace(QStringList{path});
            ASSERT_TRUE(unreadable->refusing());
        }
        if (r.error == EMFILE) {
            descriptors.emplace();
            ASSERT_TRUE(testsupport::DescriptorsInUse::refusing());
        }
        // The settings reader and the binary reader must both report the same message and errno
        // for each refusal.
        for (const auto &read : std::vector<std::function<void()>>{[&] { SettingsReader reader(path); },
                                                                   [&] { BinaryReader reader(path); }}) {
            try {
                read();
                ADD_FAILURE() << "read";
            } catch (const platform::ESystemRefusal &e) {
                EXPECT_EQ(e.message(), r.message);
                EXPECT_EQ(e.systemError(), r.error);
            }
        }
    }
    QDir().rmdir(path);
    QFile::remove(path);

    // No file under the name at all is nothing refused.
    EXPECT_THROW(SettingsReader reader(path), platform::EFileNotFound);

    // Content: a line cut short, a fraction where a whole number is.
    writeRawFile(path, "1\r\n2");
    // A file cut short is damaged content: it must throw EInOutError and must not be reported as
    // ESystemRefusal.
    try {
        SettingsReader reader(path);
        ADD_FAILURE() << "read";
    } catch (const platform::ESystemRefusal &) {
        ADD_FAILURE() << "taken for a refusal";
    } catch (const platform::EInOutError &) {
    }
}

} // namespace kit_settingsfile_test
