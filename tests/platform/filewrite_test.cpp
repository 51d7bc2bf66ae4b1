#include "file_size_limit.h"
#include "platform/ioerror.h"
#include "platform/jpeg.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsxfile.h"
#include "temp_workdir.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <functional>
#include <gtest/gtest.h>

namespace filewrite_test {

QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// The pictures and workbooks, written outside the settings kit, over an older file while the
// kernel refuses the write from the first byte or half-way: the old file stays whole, nothing is
// left beside it, and the failure names the system's cause.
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
    for (const Case &c : cases) {
        c.write();
        const QByteArray whole = bytesOf(c.file);
        ASSERT_GT(whole.size(), 200) << c.what;
        QFile old(c.file);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("the file of before");
        old.close();
        for (const rlim_t limit : {rlim_t(0), rlim_t(whole.size() / 2)}) {
            SCOPED_TRACE(std::string(c.what) + ", limit " + std::to_string(limit));
            QString message;
            {
                testsupport::FileSizeLimit refusing(limit);
                try {
                    c.write();
                } catch (const platform::EInOutError &e) {
                    message = e.message();
                } catch (const platform::xl::ESpreadsheetError &e) {
                    message = e.message();
                }
            }
            EXPECT_TRUE(message.contains(QLatin1String("File too large")) && message.contains(c.file))
                << message.toStdString();
            EXPECT_EQ(bytesOf(c.file), "the file of before");
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot).size(),
                      &c == &cases[0] ? 1 : 2)
                << "nothing left beside it";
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

} // namespace filewrite_test
