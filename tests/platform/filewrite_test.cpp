#include "failing_disk.h"
#include "file_size_limit.h"
#include "platform/fileaside.h"
#include "platform/filewrite.h"
#include "platform/ioerror.h"
#include "platform/jpeg.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsxfile.h"
#include "state/kit/textfile.h"
#include "system_refusal.h"
#include "temp_workdir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>
#include <optional>
#include <gtest/gtest.h>

#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace filewrite_test {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The road's calls as a test sees them: the temporaries it makes.
class RecordingCalls : public platform::WriteCalls {
public:
    RecordingCalls() : m_previous(platform::SetFileCalls(this)) {}
    ~RecordingCalls() override { platform::SetFileCalls(m_previous); }
    int create(const QByteArray &name, const QByteArray &target) override
    {
        created << name;
        return WriteCalls::create(name, target);
    }
    QList<QByteArray> created;

private:
    platform::WriteCalls *m_previous;
};

QStringList entriesOf(const QString &folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
}

// The pictures and workbooks, written outside the settings kit, over an older file while the
// kernel refuses the write from the first byte or half-way, or while a test's disk fails half-way
// through it: the old file stays whole, nothing is left beside it, and the failure names the
// system's cause.
TEST(WholeFileWriters, PicturesAndWorkbooksTheDiskRefusesLeaveTheOldFileWhole)
{
    testsupport::TempWorkDir dir;
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    platform::xl::Workbook book(QStringLiteral("Book1"), true);
    book.AddSheet(nullptr, nullptr).Cells(1, 1).SetValue(QStringLiteral("a value that makes the archive longer than nothing"));
    struct Case {
        const char *what;
        QString file;
        std::function<void()> write;
    };
    const std::vector<Case> cases{
        {"JPEG picture", dir.file("chart.jpg"), [&] { platform::SaveJpegFile(picture, dir.file("chart.jpg"), 90); }},
        {"workbook", dir.file("Book1.xlsx"),
         [&] { platform::xl::WriteXlsxFile(book, dir.file("Book1.xlsx"), platform::xl::ExistingFile::Replace); }},
    };
    struct Refusal {
        const char *what;
        rlim_t limit;  // the kernel's, or RLIM_INFINITY for the test's disk
        const char *cause;
    };
    for (const Case &c : cases) {
        c.write();
        const QByteArray whole = bytesOf(c.file);
        ASSERT_GT(whole.size(), 200) << c.what;
        QFile old(c.file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the file of before");
        old.close();
        const QStringList before = entriesOf(dir.path());
        for (const Refusal &r : {Refusal{"the kernel from the first byte", 0, "File too large"},
                                 Refusal{"the kernel half-way", rlim_t(whole.size() / 2), "File too large"},
                                 Refusal{"the test's disk half-way", RLIM_INFINITY, "No space left on device"}}) {
            SCOPED_TRACE(std::string(c.what) + ", " + r.what);
            QString message;
            {
                std::optional<testsupport::FileSizeLimit> refusing;
                if (r.limit != RLIM_INFINITY)
                    refusing.emplace(r.limit);
                else
                    testsupport::SetWriteFault([](const QString &, qint64 size) { return size / 2; });
                try {
                    c.write();
                } catch (const platform::EInOutError &e) {
                    message = e.message();
                } catch (const platform::xl::ESpreadsheetError &e) {
                    message = e.message();
                }
                testsupport::SetWriteFault(nullptr);
            }
            EXPECT_TRUE(message.contains(QLatin1String(r.cause)) && message.contains(c.file)) << message.toStdString();
            EXPECT_EQ(bytesOf(c.file), "the file of before");
            EXPECT_EQ(entriesOf(dir.path()), before) << "nothing left beside it";
        }
        c.write();
        EXPECT_EQ(bytesOf(c.file).size(), whole.size()) << c.what << ": written whole once the disk takes it";
    }
}

// The kernel refusing the library's scratch file of a sheet (a file-size limit above the archive's
// size and below the sheet's): the workbook is refused, not written cut, naming where, and the old
// file stays.
TEST(WholeFileWriters, AWorkbookWhoseSheetTheSystemCutsIsRefused)
{
    testsupport::TempWorkDir dir;
    platform::xl::Workbook book(QStringLiteral("Book1"), true);
    platform::xl::Worksheet &sheet = book.ActiveSheet();
    for (int row = 1; row <= 3000; ++row)
        sheet.Cells(row, 1).SetValue(QStringLiteral("the same text in every row"));
    const QString path = dir.file("Book1.xlsx");
    platform::xl::WriteXlsxFile(book, path);
    const QByteArray whole = bytesOf(path);
    ASSERT_LT(whole.size(), 30000) << "the archive fits below the limit";
    QFile old(path);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("the file of before");
    old.close();
    QString message;
    {
        testsupport::FileSizeLimit refusing(30000);
        try {
            platform::xl::WriteXlsxFile(book, path, platform::xl::ExistingFile::Replace);
        } catch (const platform::xl::ESpreadsheetError &e) {
            message = e.message();
        }
    }
    EXPECT_EQ(message, "Cannot write " + path + ": the system cut its scratch file in " + QDir::tempPath() +
                           " short (no space left on the device, or a file larger than the system allows)");
    EXPECT_EQ(bytesOf(path), "the file of before");
}

// A workbook goes to its folder once, through the road: the folder sees one file made in it (the
// temporary) and that file renamed to the workbook's name, nothing else.
TEST(WholeFileWriters, AWorkbookIsWrittenOnceBesideItsFile)
{
    testsupport::TempWorkDir dir;
    platform::xl::Workbook book(QStringLiteral("Book1"), true);
    book.ActiveSheet().Cells(1, 1).SetValue(QStringLiteral("one value"));
    const int watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(watch, 0);
    ASSERT_GE(::inotify_add_watch(watch, QFile::encodeName(dir.path()).constData(), IN_CREATE | IN_MOVED_TO), 0);
    platform::xl::WriteXlsxFile(book, dir.file("Book1.xlsx"));
    QStringList seen;
    alignas(inotify_event) char events[16384];
    for (ssize_t n; (n = ::read(watch, events, sizeof events)) > 0;)
        for (ssize_t at = 0; at < n;) {
            const auto *e = reinterpret_cast<const inotify_event *>(events + at);
            seen << QStringLiteral("%1 %2").arg(e->mask & IN_CREATE ? "made" : "renamed to",
                                                QFile::decodeName(e->name));
            at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
        }
    ::close(watch);
    ASSERT_EQ(seen.size(), 2) << seen.join(", ").toStdString();
    EXPECT_TRUE(seen[0].startsWith(QLatin1String("made .Book1.xlsx.part"))) << seen[0].toStdString();
    EXPECT_EQ(seen[1], "renamed to Book1.xlsx");
}

// Every name the folder takes can be written, however long and in whatever script, the workbook's
// too: the temporary beside it is no longer than the folder's names may be (255 bytes) and ends
// between characters. A name longer than that is refused, naming the file, and leaves nothing.
TEST(WholeFileWriters, AnyNameTheFolderTakesCanBeWritten)
{
    testsupport::TempWorkDir dir;
    platform::xl::Workbook book(QStringLiteral("Book1"), true);
    book.ActiveSheet().Cells(1, 1).SetValue(QStringLiteral("one value"));
    struct Case {
        const char *what;
        QString name;
        qsizetype bytes;  // of the name
    };
    const QString cyrillic(1, QChar(0x0436));   // two bytes
    const QString han(1, QChar(0x540D));        // three bytes
    const QString emoji = QString::fromUcs4(U"\U0001F600");  // four bytes
    const std::vector<Case> cases{
        {"Latin, 243 bytes", QString(239, u'a') + ".ini", 243},
        {"Latin, 255 bytes", QString(251, u'b') + ".ini", 255},
        {"two-byte letters", cyrillic.repeated(125) + ".ini", 254},
        {"three-byte letters", han.repeated(83) + "ab.ini", 255},
        {"four-byte letters", emoji.repeated(62) + "c.ini", 253},
        {"a workbook", han.repeated(83) + "x.xlsx", 255},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(QFile::encodeName(c.name).size(), c.bytes);
        const QString path = dir.file(c.name);
        RecordingCalls calls;
        if (c.name.endsWith(QLatin1String(".xlsx"))) {
            platform::xl::WriteXlsxFile(book, path);
            const auto read = platform::xl::ReadXlsxFile(path, QStringLiteral("Book1"));
            EXPECT_EQ(read->Sheet(1).Value(1, 1).Text, "one value");
        } else {
            platform::WriteWholeFile(path, QByteArray("whole"));
            EXPECT_EQ(bytesOf(path), "whole");
        }
        ASSERT_EQ(calls.created.size(), 1);
        const QByteArray temporary = calls.created[0].mid(calls.created[0].lastIndexOf('/') + 1);
        EXPECT_LE(temporary.size(), 255);
        EXPECT_EQ(QString::fromUtf8(temporary).toUtf8(), temporary) << "cut inside a character";
        EXPECT_EQ(entriesOf(dir.path()), QStringList{c.name});
        QFile::remove(path);
    }
    const QString tooLong = dir.file(QString(252, u'c') + ".ini");
    try {
        platform::WriteWholeFile(tooLong, QByteArray("whole"));
        ADD_FAILURE() << "written";
    } catch (const platform::EInOutError &e) {
        EXPECT_EQ(e.message(), "Cannot write \"" + tooLong + "\": File name too long");
    }
    EXPECT_TRUE(entriesOf(dir.path()).isEmpty());
}

// A save over a file keeps its mode, but that its owner may read and write it: a file the system
// refused to let be read (mode 0, root's override laid down) reads once it is saved.
TEST(WholeFileWriters, ASaveLeavesItsFileReadableAndWritableByItsOwner)
{
    testsupport::TempWorkDir dir;
    const QString path = dir.file("equi.ini");
    const QByteArray name = QFile::encodeName(path);
    struct Case {
        mode_t before, after;
    };
    for (const Case c : {Case{0000, 0600}, Case{0400, 0600}, Case{0444, 0644}, Case{0640, 0640}, Case{0755, 0755}}) {
        SCOPED_TRACE(c.before);
        platform::WriteWholeFile(path, QByteArray("old"));
        ASSERT_EQ(::chmod(name.constData(), c.before), 0);
        platform::WriteWholeFile(path, QByteArray("new"));
        struct stat st {};
        ASSERT_EQ(::stat(name.constData(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, c.after);
    }
    testsupport::UnreadableFiles unreadable({path});
    ASSERT_TRUE(unreadable.refusing());
    platform::WriteWholeFile(path, QByteArray("400"));
    EXPECT_EQ(kit::ReadFileBytes(path), "400");
}

// The temporary beside a file is never longer than 255 bytes, whatever the folder's NAME_MAX
// says (a vfat or exfat folder counts UTF-16 units times 6: 1530), nor than a smaller NAME_MAX;
// it is cut between two characters.
TEST(WholeFileWriters, ATemporaryNameIsNeverLongerThan255Bytes)
{
    const QByteArray latin = "/data/" + QByteArray(251, 'b') + ".ini";              // a name of 255 bytes
    const QByteArray han = "/data/" + QString(83, QChar(0x540D)).toUtf8() + "ab.ini";  // 83 letters of 3 bytes
    const QByteArray suffix = ".part1a2b";
    struct Case {
        const char *what;
        const QByteArray &target;
        long nameMax;
        qsizetype bytes;  // of the temporary's name: a dot, the target's name cut, the suffix
    };
    const Case cases[] = {
        {"vfat or exfat", latin, 1530, 255},
        {"ext4", latin, 255, 255},
        {"a smaller limit", latin, 143, 143},
        {"unknown", latin, -1, 255},
        // 245 bytes for the name: 81 letters of three bytes.
        {"three-byte letters on vfat", han, 1530, 1 + 81 * 3 + 9},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QByteArray name = platform::TemporaryName(c.target, suffix, c.nameMax);
        ASSERT_TRUE(name.startsWith("/data/.")) << name.constData();
        ASSERT_TRUE(name.endsWith(suffix));
        const QByteArray file = name.mid(6);
        EXPECT_EQ(file.size(), c.bytes);
        EXPECT_TRUE(c.target.mid(6).startsWith(file.mid(1).chopped(suffix.size())));
        EXPECT_EQ(QString::fromUtf8(file).toUtf8(), file) << "cut inside a character";
    }
}

// Keeping a file aside goes through the file road's calls: a folder the disk refuses files in
// refuses the rename, and the file stays where it was.
TEST(KeepFileAside, AFolderThatRefusesFilesKeepsTheFileWhereItIs)
{
    testsupport::TempWorkDir dir;
    const QString path = dir.file("a.ini");
    platform::WriteWholeFile(path, QByteArray("damaged"));
    testsupport::SetWriteFault([](const QString &, qint64) { return qint64(-1); });
    testsupport::RefuseFolder(dir.path());
    try {
        platform::KeepFileAside(path, [](const QString &) { return false; });
        ADD_FAILURE() << "kept aside";
    } catch (const platform::EInOutError &e) {
        EXPECT_EQ(e.message(), "Cannot rename \"" + path + "\" to \"" + path + ".damaged\": Permission denied");
    }
    testsupport::SetWriteFault(nullptr);
    EXPECT_EQ(entriesOf(dir.path()), QStringList{"a.ini"});
    EXPECT_EQ(bytesOf(path), "damaged");
}

} // namespace filewrite_test
