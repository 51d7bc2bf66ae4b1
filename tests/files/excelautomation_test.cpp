/*
 * Tests the Excel automation settings kept in xla.ini in the program folder: first-start defaults,
 * the write and read round trip, refusal of damaged files, applying dialog values, and the
 * workbook-existence helpers. The fixture points the program folder at a temporary directory. It
 * clears the shared xlauto settings before and after each test, so no test sees another's values.
 */
#include "device_fixture.h"
#include "files/excelautomation.h"
#include "platform/ioerror.h"
#include "scripted_dialogs.h"
#include "temp_workdir.h"

#include <QFile>
#include <gtest/gtest.h>

namespace excelautomation_test {

class XlaSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ResetProgramState();
        core::global.ProgramDir = dir.path() + u'/';
        files::xlauto = files::TxlautoFields{};
    }
    void TearDown() override { files::xlauto = files::TxlautoFields{}; }

    QByteArray xlaIni() const
    {
        QFile f(dir.file("xla.ini"));
        // A missing file reads as empty, so tests can compare content without checking that the
        // file exists.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeXlaIni(const QByteArray &bytes) const
    {
        QFile f(dir.file("xla.ini"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The file written on first start: five CRLF lines holding 0, 1000, 0 and the two workbook
    // paths in the program folder, in local 8-bit encoding.
    QByteArray defaults() const
    {
        const QByteArray d = dir.path().toLocal8Bit() + '/';
        return "0\r\n1000\r\n0\r\n" + d + "continuous.xls\r\n" + d + "berechnung.xls\r\n";
    }

    testsupport::TempWorkDir dir;
    testsupport::ScriptedDialogs dialogs;
};

TEST_F(XlaSettings, FirstStartWritesTheDefaultsAndASecondReadsThemBack)
{
    files::xlauto.ExcelScanCount = 12;
    // No xla.ini exists yet, so initialising writes the defaults and resets the scan count set
    // just before.
    files::InitExcelAutomation();
    EXPECT_EQ(xlaIni(), defaults());
    EXPECT_EQ(files::xlauto.ExcelScanCount, 0);
    EXPECT_GT(files::PhysicalMemoryKB, 0u);

    files::xlauto.ExcelMode = 1;
    files::xlauto.ScansToLog = 250;
    files::xlauto.ExcelInterval = -3;
    // A non-ASCII path and a negative interval check that both survive the round trip unchanged.
    files::xlauto.ContinuousWorkbook = "/data/µ book.xlsx";
    files::WriteXlaIni();
    files::xlauto = files::TxlautoFields{};
    files::ReadXlaIni();
    EXPECT_EQ(files::xlauto.ExcelMode, 1);
    EXPECT_EQ(files::xlauto.ScansToLog, 250);
    EXPECT_EQ(files::xlauto.ExcelInterval, -3);
    EXPECT_EQ(files::xlauto.ContinuousWorkbook, "/data/µ book.xlsx");
    EXPECT_EQ(files::xlauto.SpectrumWorkbook, dir.path() + "/berechnung.xls");
}

TEST_F(XlaSettings, ADamagedFileIsAnErrorThatChangesNeitherTheFileNorTheSettings)
{
    // Cases are a non-numeric first line, a file of only two lines, a mode value of 7, and an
    // empty file. Each must throw without assigning any setting.
    for (const QByteArray &damaged : {QByteArray("abc\r\n1000\r\n0\r\na\r\nb\r\n"), QByteArray("1\r\n500\r\n"),
                                      QByteArray("7\r\n500\r\n2\r\na\r\nb\r\n"), QByteArray()}) {
        writeXlaIni(damaged);
        files::xlauto.ExcelMode = 1;
        files::xlauto.ScansToLog = 5;
        files::xlauto.ContinuousWorkbook = "/data/book.xlsx";
        EXPECT_THROW(files::ReadXlaIni(), platform::EInOutError) << damaged.constData();
        EXPECT_EQ(files::xlauto.ExcelMode, 1) << damaged.constData();
        EXPECT_EQ(files::xlauto.ScansToLog, 5) << damaged.constData();
        EXPECT_EQ(files::xlauto.ContinuousWorkbook, "/data/book.xlsx") << damaged.constData();
        // A failed read must not rewrite the file with defaults.
        EXPECT_EQ(xlaIni(), damaged) << "the workbook paths in it stay";
    }
}

TEST_F(XlaSettings, OkTakesTheValuesAndSavesThem)
{
    files::InitExcelAutomation();
    files::xlauto.ExcelScanCount = 40;
    const struct {
        int scansToLog, excelInterval;
    } cases[] = {{250, 5}, {-20, -1}};
    for (const auto &c : cases) {
        // Passes the current continuous workbook back, so only the two numbers change; a negative
        // count and interval are stored as given.
        files::ApplyExcelAutomation(0, c.scansToLog, c.excelInterval, files::xlauto.ContinuousWorkbook);
        EXPECT_EQ(files::xlauto.ScansToLog, c.scansToLog);
        EXPECT_EQ(files::xlauto.ExcelInterval, c.excelInterval);
        // Applying resets the running scan count, which was set to 40 above.
        EXPECT_EQ(files::xlauto.ExcelScanCount, 0);
        EXPECT_TRUE(xlaIni().startsWith("0\r\n" + QByteArray::number(c.scansToLog) + "\r\n" +
                                        QByteArray::number(c.excelInterval) + "\r\n"));
    }
}

TEST_F(XlaSettings, ContinuousModeSavesItsWorkbookShownOnlyWhileItExists)
{
    files::InitExcelAutomation();
    const QString book = dir.file("continuous.xls");
    EXPECT_FALSE(files::WorkbookExists(book));
    EXPECT_EQ(files::WorkbookShown(book), "");

    QFile file(book);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_TRUE(files::WorkbookExists(book));
    EXPECT_EQ(files::WorkbookShown(book), "continuous.xls");
    // WorkbookExists needs a file; a folder path counts as missing.
    EXPECT_FALSE(files::WorkbookExists(dir.path())) << "a folder is no workbook";

    files::ApplyExcelAutomation(1, 100, 0, dir.file("other.xls"));
    EXPECT_EQ(files::xlauto.ContinuousWorkbook, dir.file("other.xls"));
    EXPECT_TRUE(xlaIni().startsWith("1\r\n100\r\n0\r\n" + dir.file("other.xls").toLocal8Bit() + "\r\n"));
}

} // namespace excelautomation_test
