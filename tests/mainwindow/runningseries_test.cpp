// The whole program with its applications: commands of other windows beside a running history
// series or a store-to-RAM recording neither stop its scans nor take its window.
#include "colour/colourapplication.h"
#include "history/THisdrawForm.h"
#include "history/historyapplication.h"
#include "history/historydefinitions.h"
#include "irradiance/irradianceapplication.h"
#include "mainwindow/window/TForm1.h"
#include "modes/TStoreToRamF.h"
#include "modes/modesapplication.h"
#include "failing_disk.h"
#include "file_size_limit.h"
#include "history_integral.h"
#include "program_fixture.h"
#include "state/kit/textfile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include <cstdio>
#include <optional>

namespace runningseries_test {

using core::global;
namespace virt = platform::virt;

const QString kIrradianceBesideSeries =
    QStringLiteral("Please end the time series by selecting Exit before starting the irradiance measurements");
const QString kIrradianceBesideRecording =
    QStringLiteral("Please stop the Store To Ram recording before starting the irradiance measurements");
const QString kSavedGraphBesideSeries =
    QStringLiteral("Please end the time series by selecting Exit before displaying a saved history graph");
const QString kSeriesBesideSeries =
    QStringLiteral("Please end the time series by selecting Exit before starting another one");

// Two instruments, the history, irradiance and special-mode applications, the main window shown.
class RunningSeries : public testsupport::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        history::RegisterHistory();
        colour::RegisterColour();
        irradiance::RegisterIrradiance();
        modes::RegisterModes();
        ASSERT_TRUE(virt::AddInstrument(instrument("RSA")));
        ASSERT_TRUE(virt::AddInstrument(instrument("RSB")));
        mainwindow::CreateForms();
        ASSERT_NE(mainwindow::Form1, nullptr);
        mainwindow::Form1->show();
    }
    static void run(const char *handler) { mainwindow::Form1->runHandler(QString::fromLatin1(handler)); }
    // A history series of one integral saving every scan without graphics into file, with or
    // without its copy.
    static void startSavingSeries(const QString &file, bool backup)
    {
        testsupport::SetOneIntegralFunction();
        testsupport::SaveEveryScan(file, backup, true);
        history::SaveHistorySettings();
        run("StartMeasuring1Click");
    }
    static qsizetype rows() { return kit::ReadTextLines(global.HistoryOutputFile).size(); }
};

// With or without graphics, running or paused: the irradiance settings, a saved graph and another
// series (history or colour) are refused with a message, the run keeps its window and takes scans while it shows "Pause".
TEST_F(RunningSeries, OtherCommandsNeitherStopNorTakeTheRunningOrPausedSeries)
{
    core::Global &g = global;
    testsupport::SetOneIntegralFunction();
    g.HistorySave = 1;
    g.HistorySaveEvery = 0;

    struct Case {
        const char *handler;
        QString refusal;
    };
    const Case cases[] = {{"AbsoluteIrradianceMeasurement1Click", kIrradianceBesideSeries},
                          {"DisplaySavedHistoryGraph1Click", kSavedGraphBesideSeries},
                          {"StartMeasuring1Click", kSeriesBesideSeries},
                          {"colorhistbtnClick", kSeriesBesideSeries}};
    for (const bool noDisplay : {false, true}) {
        g.HistoryNoDisplay = noDisplay;
        g.HistoryOutputFile = dir.file(noDisplay ? "Quiet.dat" : "History.dat");
        history::SaveHistorySettings();
        run("StartMeasuring1Click");
        ASSERT_NE(history::HisdrawForm, nullptr);
        history::THisdrawForm &series = *history::HisdrawForm;
        ASSERT_TRUE(series.isVisible());
        pass(100);
        ASSERT_GT(rows(), 36) << "rows of the running series";
        for (const bool paused : {false, true}) {
            if (paused)
                series.StartPauseButton->click();
            for (const Case &c : cases) {
                SCOPED_TRACE(std::string(c.handler) + (paused ? ", paused" : ", running") +
                             (noDisplay ? ", no graphics" : ""));
                dialogs.clear();
                dialogs.answer(c.refusal);
                run(c.handler);
                EXPECT_EQ(dialogs.shown(), QStringList{c.refusal});
                EXPECT_EQ(dialogs.unanswered(), 0u);
                EXPECT_EQ(series.windowTitle(), "History Channel Functions");
                EXPECT_EQ(series.Charts[0]->isVisible(), !noDisplay);
                EXPECT_EQ(series.StartPauseButton->text(), paused ? "&Start" : "&Pause");
                EXPECT_TRUE(series.StartPauseButton->isEnabled());
                const qsizetype before = rows();
                pass(100);
                if (paused)
                    EXPECT_EQ(rows(), before);
                else
                    EXPECT_GT(rows(), before) << "the window shows Pause: its series takes scans";
            }
        }
        series.StartPauseButton->click();
        const qsizetype resumed = rows();
        pass(100);
        EXPECT_GT(rows(), resumed);
        series.Exitbtn->click();
        ASSERT_FALSE(series.isVisible());
    }

    // With the run ended, the file of the run without graphics is shown in charts.
    dialogs.clear();
    dialogs.answerFiles("", {dir.file("Quiet.dat")});
    run("DisplaySavedHistoryGraph1Click");
    EXPECT_EQ(dialogs.unanswered(), 0u);
    history::THisdrawForm &shown = *history::HisdrawForm;
    EXPECT_TRUE(shown.isVisible());
    EXPECT_TRUE(shown.windowTitle().startsWith("Displaying QUIET.DAT. "));
    EXPECT_TRUE(shown.Charts[0]->isVisible());
    EXPECT_GT(shown.Series[0]->count(), 36);
}

// A history series on both instruments saving every scan with a backup while the kernel refuses
// its rows (the process's file-size limit at the file's size): both channels measure on, the
// window shows it running, the user is told once for the run, and no part of a refused row
// reaches either file. Once the limit is lifted the rows come again, whole, and after Exit the
// copy equals the file.
TEST_F(RunningSeries, ASeriesWhoseRowsTheDiskRefusesMeasuresOnAndTellsOnce)
{
    core::Global &g = global;
    testsupport::SetOneIntegralFunction();
    g.HcfFunctions[1] = g.HcfFunctions[0];
    g.HcfFunctions[1].Channel = 1;
    g.HistorySave = 1;
    g.HistorySaveEvery = 0;
    g.HistoryCreateBackup = true;
    g.HistoryNoDisplay = false;
    g.HistoryOutputFile = dir.file("History.dat");
    history::SaveHistorySettings();
    run("StartMeasuring1Click");
    ASSERT_NE(history::HisdrawForm, nullptr);
    history::THisdrawForm &series = *history::HisdrawForm;
    pass(100);
    ASSERT_GT(rows(), 38);
    const QByteArray before = kit::ReadFileBytes(g.HistoryOutputFile);
    const QString told = "Cannot write \"" + g.HistoryOutputFile + "\": File too large\r"
                         "The series measures on; its rows are written again as soon as the disk takes them.";
    dialogs.clear();
    dialogs.answer(told);
    {
        testsupport::FileSizeLimit refusing(static_cast<rlim_t>(before.size()));
        const uint64_t a = virt::ScansTaken("RSA"), b = virt::ScansTaken("RSB");
        pass(300);
        EXPECT_GT(virt::ScansTaken("RSA"), a + 5) << "the first channel measures on";
        EXPECT_GT(virt::ScansTaken("RSB"), b + 5) << "the second channel measures on";
        EXPECT_EQ(series.StartPauseButton->text(), "&Pause");
        EXPECT_EQ(dialogs.shown(), QStringList{told}) << "once for the run, not once per channel or row";
        EXPECT_EQ(kit::ReadFileBytes(g.HistoryOutputFile), before);
        EXPECT_EQ(kit::ReadFileBytes(dir.file("History.bak")), before);
    }
    const qsizetype lifted = rows();
    pass(100);
    EXPECT_GT(rows(), lifted + 5) << "rows again once the disk takes them";
    series.Exitbtn->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    const QStringList lines = kit::ReadTextLines(g.HistoryOutputFile);
    for (qsizetype r = 36; r < lines.size(); ++r)
        EXPECT_EQ(lines[r].size(), 46) << lines[r].toStdString();
    EXPECT_EQ(kit::ReadFileBytes(dir.file("History.bak")), kit::ReadFileBytes(g.HistoryOutputFile));
}

// File, Exit while the disk refuses a history series' copy its rows (the process's file-size
// limit set as each write to the copy begins, lifted for every other): the copy's failure is told
// during the run, and the copy still unequal to its file before the program ends, the copy left
// as it was.
TEST_F(RunningSeries, FileExitTellsACopyThatIsNotEqualToItsFile)
{
    core::Global &g = global;
    startSavingSeries(dir.file("History.dat"), true);
    pass(50);
    const QString bak = dir.file("History.bak");
    std::optional<testsupport::FileSizeLimit> full;
    testsupport::SetWriteFault([&](const QString &path, qint64) -> qint64 {
        if (path == bak)
            full.emplace(static_cast<rlim_t>(testsupport::WriteFaultOffset()));
        else
            full.reset();
        return -1;
    });
    const QString tooLarge = "Cannot write \"" + bak + "\": File too large\r";
    dialogs.answer(tooLarge + "The copy \"History.bak\" is not equal to \"History.dat\", which holds the rows; the "
                              "series measures on and makes the copy equal as soon as the disk takes it.")
        .answer(tooLarge + "The series has ended; its copy \"History.bak\" is not equal to \"History.dat\", which holds the rows.");
    pass(100);
    const QByteArray behind = kit::ReadFileBytes(bak);
    EXPECT_LT(behind.size(), kit::ReadFileBytes(g.HistoryOutputFile).size());
    run("Exit1Click");
    pass(500);
    testsupport::SetWriteFault(nullptr);
    full.reset();
    EXPECT_FALSE(mainwindow::Form1->isVisible());
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(kit::ReadFileBytes(bak), behind);
}

// The bytes the process has read since it started, as the system counts them.
qint64 bytesRead()
{
    for (const QString &line : kit::ReadTextLines(QStringLiteral("/proc/self/io")))
        if (line.startsWith(QLatin1String("rchar: ")))
            return line.mid(7).toLongLong();
    return -1;
}

// A history series saving every scan without graphics into the Quiet.dat of a folder of its own,
// without a copy.
class SeriesOutput : public RunningSeries {
protected:
    void start()
    {
        ASSERT_TRUE(QDir(dir.path()).mkdir("out"));
        startSavingSeries(file, false);
        ASSERT_NE(history::HisdrawForm, nullptr);
    }
    const QString file = dir.file("out/Quiet.dat");
};

// The series' file grown to 4 MB, and its folder renamed away while the series runs: the rows go on
// into the file moved with the folder, and none of them reads the file (the user is told once);
// with the folder back, the rows go on under the name.
TEST_F(SeriesOutput, AFileWhoseFolderIsGoneCostsARowNoRead)
{
    start();
    pass(100);
    constexpr qint64 kGrown = 4 << 20;
    {
        QFile grown(file);
        ASSERT_TRUE(grown.open(QIODevice::Append));
        ASSERT_EQ(grown.write(QByteArray(kGrown, '#')), kGrown);
    }
    pass(100);
    const QString told = "Cannot write \"" + file + "\": No such file or directory\r"
                         "The series measures on; its rows go on into the file it has open and reach \"Quiet.dat\" as "
                         "soon as the disk takes them.";
    dialogs.clear();
    dialogs.answer(told);
    ASSERT_TRUE(QDir(dir.path()).rename("out", "away"));
    const qint64 moved = QFileInfo(dir.file("away/Quiet.dat")).size();
    const qint64 read = bytesRead();
    pass(1000);
    EXPECT_LT(bytesRead() - read, kGrown) << "the rows read nothing of the file";
    EXPECT_EQ(dialogs.shown(), QStringList{told});
    EXPECT_GT(QFileInfo(dir.file("away/Quiet.dat")).size(), moved + 20 * 38) << "rows went on into the moved file";
    ASSERT_TRUE(QDir(dir.path()).rename("away", "out"));
    const qint64 back = QFileInfo(file).size();
    pass(200);
    history::HisdrawForm->Exitbtn->click();
    EXPECT_GT(QFileInfo(file).size(), back + 10 * 38);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.shown(), QStringList{told}) << "nothing more at Exit";
}

// An editor opens the series' file, the series writes on, and the editor saves it with a line
// added (a new file renamed over the name): the rows the series wrote after the editor read the
// file are carried into the editor's file after its line, in one write, and the rows go on there,
// none twice.
TEST_F(SeriesOutput, RowsAnEditorsSaveWouldDropAreCarriedIntoIt)
{
    start();
    pass(200);
    const QByteArray read = kit::ReadFileBytes(file);
    pass(500);
    const QByteArray held = kit::ReadFileBytes(file);
    ASSERT_GT(held.size(), read.size() + 10 * 38) << "rows after the editor read the file";
    const QString saved = dir.file("out/editor.tmp");
    kit::WriteFileBytes(saved, read + "checked by the editor\r\n");
    ASSERT_EQ(std::rename(QFile::encodeName(saved).constData(), QFile::encodeName(file).constData()), 0);
    std::vector<qint64> writes;  // to the file from the save on
    testsupport::SetWriteFault([&](const QString &path, qint64 size) -> qint64 {
        if (path == file)
            writes.push_back(size);
        return -1;
    });
    pass(500);
    history::HisdrawForm->Exitbtn->click();
    testsupport::SetWriteFault(nullptr);
    const QByteArray now = kit::ReadFileBytes(file);
    const QByteArray kept = read + "checked by the editor\r\n" + held.mid(read.size());
    EXPECT_TRUE(now.startsWith(kept)) << "the rows after the editor's read, carried after its line";
    ASSERT_GT(writes.size(), 10u) << "the rows went on";
    EXPECT_EQ(writes.front(), held.size() - read.size()) << "carried in one write";
    EXPECT_EQ(now.size(), kept.size() + 38 * static_cast<qint64>(writes.size() - 1)) << "each row after it once";
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(RunningSeries, TheIrradianceSettingsWaitForAStoreToRamRecording)
{
    run("StoreToRamMenuClick");
    ASSERT_NE(modes::StoreToRamF, nullptr);
    modes::TStoreToRamF &ram = *modes::StoreToRamF;
    ram.NrofRamscans->setText("40");
    ram.EdtIntTime->setText("5");
    ram.StartButton1->click();
    dialogs.answer(kIrradianceBesideRecording);
    run("AbsoluteIrradianceMeasurement1Click");
    EXPECT_EQ(dialogs.shown(), QStringList{kIrradianceBesideRecording});
    EXPECT_EQ(dialogs.unanswered(), 0u);
    pass(250);
    EXPECT_EQ(ram.NrofRamscans->text(), "     40") << "the block arrived";

    // With the block received the settings open.
    dialogs.clear();
    dialogs.then("", {}, platform::mrCancel);
    run("AbsoluteIrradianceMeasurement1Click");
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.shown().size(), 1);
}

} // namespace runningseries_test
