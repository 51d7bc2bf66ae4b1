/*
 * Tests kit's file lookup helpers. FindFile matches the last part of a path regardless of case
 * within a directory taken exactly as given. It prefers an exact match, otherwise takes the lowest
 * name by character code, and gives an empty string when nothing fits. FileExists and
 * DirectoryExists tell files from directories, IsSafeFileNamePart accepts only a single plain name
 * part, and JoinPath joins a directory and a name with one slash.
 */
#include "state/kit/filelookup.h"
#include "temp_workdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

namespace kit_filelookup_test {

using namespace kit;

// Creates an empty file; the ASSERT only returns from this helper, so a failure here does not stop
// the calling test.
void touch(const QString &path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
}

TEST(KitFileLookup, FindsAnExistingFileWhateverTheCaseOfItsName)
{
    testsupport::TempWorkDir dir;
    QDir().mkdir(QStringLiteral("Sub"));
    touch(QStringLiteral("Sub/X.RCM"));
    touch(QStringLiteral("Sub/both.ini"));
    touch(QStringLiteral("Sub/BOTH.INI"));
    touch(QStringLiteral("Sub/Twin.txt"));
    touch(QStringLiteral("Sub/TWIN.txt"));
    touch(QStringLiteral("Sub/twin.TXT"));
    QDir().mkdir(QStringLiteral("Sub/folder.rcm"));

    EXPECT_EQ(FindFile(QStringLiteral("Sub/x.rcm")), QStringLiteral("Sub/X.RCM"));
    // An absolute path works the same, and its directory part comes back as passed.
    EXPECT_EQ(FindFile(dir.file(QStringLiteral("Sub/x.Rcm"))), dir.file(QStringLiteral("Sub/X.RCM")));
    EXPECT_EQ(FindFile(QStringLiteral("Sub/both.ini")), QStringLiteral("Sub/both.ini"));  // exact first
    EXPECT_EQ(FindFile(QStringLiteral("Sub/BOTH.INI")), QStringLiteral("Sub/BOTH.INI"));
    // No exact match among several: always the lowest by character code.
    EXPECT_EQ(FindFile(QStringLiteral("Sub/twin.txt")), QStringLiteral("Sub/TWIN.txt"));
    EXPECT_EQ(FindFile(QStringLiteral("Sub/y.rcm")), QString());
    EXPECT_EQ(FindFile(QStringLiteral("Sub/FOLDER.RCM")), QString());  // directories are no files
    // Only the final part is matched loosely; "sub" does not find the directory "Sub".
    EXPECT_EQ(FindFile(QStringLiteral("sub/X.RCM")), QString());  // directories are taken as given
    // A trailing slash leaves an empty final part, which matches nothing.
    EXPECT_EQ(FindFile(QStringLiteral("Sub/")), QString());
    EXPECT_EQ(FindFile(QString()), QString());

    // FileExists uses the same loose match on the name, so "x.RCM" finds "X.RCM".
    EXPECT_TRUE(FileExists(QStringLiteral("Sub/x.RCM")));
    EXPECT_FALSE(FileExists(QStringLiteral("Sub")));
    EXPECT_TRUE(DirectoryExists(QStringLiteral("Sub")));
    EXPECT_FALSE(DirectoryExists(QStringLiteral("Sub/X.RCM")));
    EXPECT_FALSE(DirectoryExists(QString()));
}

TEST(KitFileLookup, SafeFileNamePartsNameNoOtherPlace)
{
    // Empty names, "." and "..", names with slashes or backslashes, and names with control
    // characters (tab, NUL, DEL) are refused; "..." is allowed as an ordinary name.
    const std::pair<QString, bool> cases[] = {
        {QStringLiteral("1507123U1"), true},
        {QStringLiteral("SimChan_0"), true},
        {QStringLiteral("name with spaces.ini"), true},
        {QStringLiteral("..."), true},
        {QString(), false},
        {QStringLiteral("."), false},
        {QStringLiteral(".."), false},
        {QStringLiteral("../etc"), false},
        {QStringLiteral("a/b"), false},
        {QStringLiteral("a\\b"), false},
        {QStringLiteral("/abs"), false},
        {QStringLiteral("tab\there"), false},
        {QString(QChar(0)) + QStringLiteral("x"), false},
        {QStringLiteral("del\x7f"), false},
    };
    for (const auto &[name, safe] : cases)
        EXPECT_EQ(IsSafeFileNamePart(name), safe) << name.toStdString();
}

TEST(KitFileLookup, JoinPathPutsExactlyOneSlashBetween)
{
    // Extra slashes at the end of the directory and the start of the name collapse to one; an
    // empty directory leaves the name as it is.
    const std::tuple<const char *, const char *, const char *> cases[] = {
        {"/opt/q/", "a.ini", "/opt/q/a.ini"},
        {"/opt/q", "a.ini", "/opt/q/a.ini"},
        {"/opt/q//", "/a.ini", "/opt/q/a.ini"},
        {"/", "a.ini", "/a.ini"},
        {"", "a.ini", "a.ini"},
        {"rel", "sub/a.ini", "rel/sub/a.ini"},
    };
    for (const auto &[d, n, joined] : cases)
        EXPECT_EQ(JoinPath(QString::fromLatin1(d), QString::fromLatin1(n)), QString::fromLatin1(joined));
}

} // namespace kit_filelookup_test
