/*
 * Exercises how saved history output files are loaded and converted. LoadHistoryDataFile fills the
 * THisdrawForm charts and the global column map from a file's header and rows.
 * ConvertHistoryDataFile writes a merged .txt table beside the file. Files are built from a fixed
 * 36-line header plus rows that alternate between master and slave. The tests then check blank,
 * malformed and out-of-range fields, the older five-number row layout, refusal and damage
 * messages, and a round trip through a real run's output. A refused or damaged file must leave the
 * window and any earlier .txt unchanged.
 */
#include "device_fixture.h"
#include "history/THisdrawForm.h"
#include "history/historyapplication.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/commands/experimentcommands.h"
#include "history/timeseriesfiles.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartseries.h"
#include "state/global.h"
#include "state/kit/textfile.h"
#include "timeseries_fixture.h"

#include <QImage>
#include <QPixmap>
#include <QToolButton>

#include <limits>
#include <memory>

namespace timeseriesfiles_test {

using core::global;

// The 36 header lines of a two-channel history file: F2 an integral (Scope), F3 a view spectrum,
// F4 a peak whose description names both absorbance and concentration; the rest not activated.
QStringList header(const QString &channels = "Description of the Functions ( m=Bench HA s1=Bench HB ):")
{
    // Nine lead lines; the third line supplies the start time used in the window title and as
    // kStart.
    QStringList lines{"History Channel Functions Measurement Report", "",
                      "Measurements started at 09-03-2026   Time: 14:05:30", "", "Integration time:  Bench HA: 10.00 ms ",
                      "Average         :  Bench HA: 1 scans ", "", channels, ""};
    // One description per function. F4's holds both keywords, and the later one, Concentration,
    // sets its axis title.
    const QStringList descriptions{"Not Activated", "Integral Bench HA 400.00 - 500.00 nm Scope",
                                   "View Spectrum in Scope  No Data Saved ", "Peak Intensity at Bench HB Absorbance Concentration",
                                   "Not Activated", "Not Activated", "Not Activated", "Not Activated"};
    for (int f = 0; f < 8; ++f)
        lines << QString("FUNCTION %1").arg(f + 1) << descriptions[f] << "";
    // Two blanks and the column heading complete the 36 lines. Only F2 and F4 get columns (1 and
    // 2); F3's view spectrum has none.
    lines << "" << "" << "Time            Seconds   F2        F4        ";
    return lines;
}

// Rows of the master and the slave in turn; the last master row has no partner.
const QStringList kRows{
    "14:05:31        1.00      10.5                ", "14:05:31        1.00                7.25      ",
    "14:05:32        2.00      11.5                ", "14:05:32        2.00                          ",
    "14:05:33        3.00      12.5                ", "14:05:33        3.00      xx        8.25      ",
    "14:05:34        4.00      13.5                "};

class SavedSeriesFiles : public testsupport::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        form = std::make_unique<history::THisdrawForm>();
    }
    void TearDown() override
    {
        form.reset();
        DeviceFixture::TearDown();
    }
    // Converts each x, a fraction of a day, to seconds after kStart rounded to milliseconds, so
    // expected pairs read as plain seconds.
    static std::vector<std::pair<double, double>> points(const platform::ChartSeries &s)
    {
        std::vector<std::pair<double, double>> out;
        for (int i = 0; i < s.count(); ++i)
            out.emplace_back(std::round((s.x(i) - kStart) * 86400 * 1000) / 1000, s.y(i));
        return out;
    }
    // The header's start time as a fraction of a day: 50730 / 86400.
    static constexpr double kStart = (14 * 3600 + 5 * 60 + 30) / 86400.0;
    std::unique_ptr<history::THisdrawForm> form;
};

TEST_F(SavedSeriesFiles, TheViewerShowsAChartPerColumnWithBlankAndBadFields)
{
    const QString file = dir.file("run.dat");
    kit::WriteTextLines(file, header() + kRows);
    dialogs.acceptMessages(true);
    form->ShowStartPauseCaption(true);  // as a run left it
    history::LoadHistoryDataFile(file);

    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->windowTitle(), "Displaying RUN.DAT. Measurements started at 09-03-2026   Time: 14:05:30");
    // Two active functions, F2 and F4, map to chart columns 1 and 2; the rest stay 0.
    EXPECT_EQ(global.ActiveFunctionCount, 2);
    EXPECT_EQ(global.TimeSeriesColumn, (std::array<uint8_t, 8>{0, 1, 0, 2, 0, 0, 0, 0}));
    EXPECT_DOUBLE_EQ(global.TimeSeriesStartTime, kStart);
    EXPECT_EQ(form->Charts[0]->title(), "F2  Integral Bench HA 400.00 - 500.00 nm Scope");
    EXPECT_EQ(form->Charts[0]->leftAxis().title(), "COUNTS");
    EXPECT_EQ(form->Charts[1]->leftAxis().title(), "Conc.") << "the later keyword wins";
    // Both buttons are disabled when a file is only being displayed.
    EXPECT_FALSE(form->InfoButton->isEnabled());
    EXPECT_FALSE(form->StartPauseButton->isEnabled());
    // No series runs: no yellow "Pause".
    const QImage button = form->StartPauseButton->grab().toImage();
    int yellow = 0;
    for (int y = 0; y < button.height(); ++y)
        for (int x = 0; x < button.width(); ++x)
            yellow += button.pixelColor(x, y) == QColor(Qt::yellow) ? 1 : 0;
    EXPECT_EQ(yellow, 0);
    // "xx" keeps the previous row's 12.5, plotted again.
    using P = std::vector<std::pair<double, double>>;
    // F4 gets points only from slave rows holding a number, so the slave row at 2 s, which has no
    // F4 field, adds none.
    EXPECT_EQ(points(*form->Series[0]), (P{{1, 10.5}, {2, 11.5}, {3, 12.5}, {3, 12.5}, {4, 13.5}}));
    EXPECT_EQ(points(*form->Series[1]), (P{{1, 7.25}, {3, 8.25}}));
    // The time axis ends at the last row's 4 s, and unused chart 7 still starts at the run start.
    EXPECT_NEAR((form->Charts[0]->bottomAxis().maximum() - kStart) * 86400, 4, 1e-6);
    EXPECT_NEAR((form->Charts[7]->bottomAxis().minimum() - kStart) * 86400, 0, 1e-6);
}

TEST_F(SavedSeriesFiles, TheOlderFourFunctionLayoutReadsFiveNumbersARow)
{
    QStringList lines = header().mid(0, 21);
    lines << "" << "1.5 10 20 30 40" << "2.5 11 21 31 41";
    kit::WriteTextLines(dir.file("old.dat"), lines);
    history::LoadHistoryDataFile(dir.file("old.dat"));
    EXPECT_EQ(global.ActiveFunctionCount, 2);
    using P = std::vector<std::pair<double, double>>;
    EXPECT_EQ(points(*form->Series[0]), (P{{1.5, 10}, {2.5, 11}}));
    EXPECT_EQ(points(*form->Series[1]), (P{{1.5, 20}, {2.5, 21}}));
}

TEST_F(SavedSeriesFiles, ANumberBeyondAFloatReadsAsNoNumber)
{
    using P = std::vector<std::pair<double, double>>;
    // 1E300 seconds and 1E39 in F2 keep the earlier 1 s and 10.5; -4E38 in F4 keeps its 0.
    kit::WriteTextLines(dir.file("run.dat"), header() + QStringList{"14:05:31        1.00      10.5                ",
                                                                     "14:05:32        1E300     1E39      -4E38     "});
    history::LoadHistoryDataFile(dir.file("run.dat"));
    // The out-of-range time repeats the previous 1 s, so the second F2 point duplicates the first
    // and the axis stays at 1 s.
    EXPECT_EQ(points(*form->Series[0]), (P{{1, 10.5}, {1, 10.5}}));
    EXPECT_EQ(points(*form->Series[1]), (P{{1, 0}}));
    EXPECT_NEAR((form->Charts[0]->bottomAxis().maximum() - kStart) * 86400, 1, 1e-6);

    // The older layout behaves the same way: 1E39 seconds keeps 1.5 and 4E38 keeps the earlier 20.
    QStringList older = header().mid(0, 21);
    older << "" << "1.5 10 20 30 40" << "1E39 11 4E38 31 41";
    kit::WriteTextLines(dir.file("old.dat"), older);
    history::LoadHistoryDataFile(dir.file("old.dat"));
    EXPECT_EQ(points(*form->Series[0]), (P{{1.5, 10}, {1.5, 11}}));
    EXPECT_EQ(points(*form->Series[1]), (P{{1.5, 20}, {1.5, 20}}));
}

// A run whose expression overflows writes the largest float to its four digits; the file shown
// again holds that float, not the previous row's value.
using SavedSeriesRoundTrip = timeseriestest::TwoInstrumentSeries;

TEST_F(SavedSeriesRoundTrip, TheLargestFloatWrittenReadsBack)
{
    runHistory({{0, function(2, 0, core::ModeScope, "m(456)")},
                {1, function(2, 0, core::ModeScope, "m(456)*exp(100)")},
                {2, function(2, 0, core::ModeScope, "0-m(456)*exp(100)")}},
               true, true);
    // One scan of channel 0, whose scope runHistory set to 20 counts everywhere, so m(456) gives
    // 20.000.
    history::ProcessTimeSeriesScan(0);
    history::TimeSeriesOutputFile().close();
    global.TimeSeriesRunning = false;
    const QStringList lines = kit::ReadTextLines(global.HistoryOutputFile);
    // 36 header lines plus the single data row, at 0 s.
    ASSERT_EQ(lines.size(), 37);
    EXPECT_EQ(lines[36], "14:05:30        0.00      20.000    3.403E+38 -3.403E+38");

    dialogs.acceptMessages(true);
    history::LoadHistoryDataFile(global.HistoryOutputFile);
    // No dialog appears: the written ±3.403E+38 fields are accepted on reading.
    EXPECT_TRUE(dialogs.shown().isEmpty());
    ASSERT_EQ(form->Series[1]->count(), 1);
    ASSERT_EQ(form->Series[2]->count(), 1);
    // 3.403E+38 lies just above the float maximum yet reads back as exactly ±max, while 1E39 and
    // -4E38 in the earlier test keep the previous value.
    EXPECT_EQ(form->Series[1]->y(0), std::numeric_limits<float>::max());
    EXPECT_EQ(form->Series[2]->y(0), -std::numeric_limits<float>::max());
}

TEST_F(SavedSeriesFiles, ARefusedFileLeavesTheWindowAsItWas)
{
    kit::WriteTextLines(dir.file("run.dat"), header() + kRows);
    dialogs.acceptMessages(true);
    history::LoadHistoryDataFile(dir.file("run.dat"));
    // Shows a saturation panel so the checks below can see that a refused load leaves it visible.
    form->SatPanels[0]->show();
    const QString title = form->windowTitle();

    QStringList otherKind = header();
    otherKind[0] = "Spectrum";
    QStringList badRow = header().mid(0, 21);
    badRow << "" << "1.5 10 20 30 40" << "2.5 1-2 21 31 41";
    // An unknown first line and a non-numeric field in the older layout are each refused, with the
    // message listed.
    const std::vector<std::pair<QStringList, QString>> cases{
        {otherKind + kRows,
         "Format datafile not compatible with History Channel Datafile saved with Quintelle 4.x or later versions"},
        {badRow, "'1-2' is not a valid integer value"}};
    for (const auto &[lines, told] : cases) {
        SCOPED_TRACE(told.toStdString());
        kit::WriteTextLines(dir.file("bad.dat"), lines);
        dialogs.clear();
        dialogs.answer(told);
        platform::RunHandler([&] { history::LoadHistoryDataFile(dir.file("bad.dat")); });
        EXPECT_EQ(dialogs.shown(), QStringList{told});
        // The title, the panel, the five F2 points and the two active functions all still match
        // the first load.
        EXPECT_EQ(form->windowTitle(), title);
        EXPECT_FALSE(form->SatPanels[0]->isHidden());
        EXPECT_EQ(form->Series[0]->count(), 5);
        EXPECT_EQ(global.ActiveFunctionCount, 2);
    }
}

TEST_F(SavedSeriesFiles, TheConverterMergesEachGroupAndDropsAnIncompleteTail)
{
    const QString file = dir.file("run.dat");
    kit::WriteTextLines(file, header() + kRows);
    dialogs.acceptMessages(true);
    history::ConvertHistoryDataFile(file);
    // Group 2 has no F4: it keeps 7.25; group 3's bad F2 leaves 12.5.
    EXPECT_EQ(kit::ReadTextLines(dir.file("run.txt")),
              (QStringList{"Seconds   F2        F4        ", "1.00      10.5      7.25      ",
                           "2.00      11.5      7.25      ", "3.00      12.5      8.25      "}));
    // The ready message names the source and the target, separated by \r.
    EXPECT_TRUE(dialogs.shown().contains("Ready converting file: \r" + file + " to: \r" + dir.file("run.txt")));
}

TEST_F(SavedSeriesFiles, IncompatibleFilesAreRefusedAndAnEarlierTableKept)
{
    const QString refused =
        "Format datafile not compatible with History Channel Datafile saved with Quintelle 4.x or later versions";
    QStringList badLine22 = header();
    badLine22[21] = "garbage";
    QStringList wrongKind = header();
    wrongKind[0] = "Spectrum";
    const std::vector<std::pair<const char *, QStringList>> cases{
        {"no channel named", header("Description of the Functions ( ):") + kRows},
        {"line 22 neither empty nor a heading", badLine22 + kRows},
        {"not an output file", wrongKind + kRows}};
    for (const auto &[what, lines] : cases) {
        SCOPED_TRACE(what);
        kit::WriteTextLines(dir.file("run.dat"), lines);
        kit::WriteTextLines(dir.file("run.txt"), {"earlier table"});
        dialogs.clear();
        dialogs.answer(refused);
        history::ConvertHistoryDataFile(dir.file("run.dat"));
        EXPECT_EQ(dialogs.shown(), QStringList{refused});
        EXPECT_EQ(kit::ReadTextLines(dir.file("run.txt")), QStringList{"earlier table"});
    }
}

TEST_F(SavedSeriesFiles, AFileCutShortInItsHeaderIsDamagedAndSaysWhere)
{
    // Cut inside F3's description ("F3  P"), before line 22 and before the column heading.
    QStringList inF3 = header().mid(0, 17);
    // Keeping 17 lines and replacing the last with "P" cuts the file inside F3's description. In
    // every case the message names the first missing line, one past the lines written.
    inF3.last() = "P";
    const std::vector<std::pair<QStringList, int>> cases{{inF3, 18}, {header().mid(0, 21), 22}, {header().mid(0, 35), 36}};
    const QString file = dir.file("run.dat");
    for (const auto &[lines, missing] : cases) {
        SCOPED_TRACE(missing);
        kit::WriteTextLines(file, lines);
        kit::WriteTextLines(dir.file("run.txt"), {"earlier table"});
        const QString told = QString("Read beyond end of file \"%1\": line %2 is missing").arg(file).arg(missing);
        dialogs.clear();
        // Two answers, one for the load and one for the conversion of the same file.
        dialogs.answer(told).answer(told);
        platform::RunHandler([&] { history::LoadHistoryDataFile(file); });
        platform::RunHandler([&] { history::ConvertHistoryDataFile(file); });
        EXPECT_EQ(dialogs.shown(), (QStringList{told, told}));
        // The form stays hidden and the earlier run.txt is untouched.
        EXPECT_FALSE(form->isVisible());
        EXPECT_EQ(kit::ReadTextLines(dir.file("run.txt")), QStringList{"earlier table"});
    }
}

TEST_F(SavedSeriesFiles, TheHistoryMenuCommandsShowAndConvertTheChosenFile)
{
    kit::WriteTextLines(dir.file("run.dat"), header() + kRows);
    history::HistoryChannelsEntry entry;
    mainwindow::ApplicationEntries entries;
    entries.history = &entry;
    dialogs.acceptMessages(true);
    // Both commands are given the name without its extension and still read run.dat.
    dialogs.answerFiles("Display Saved History Channel Graph", {dir.file("run")});
    mainwindow::DisplaySavedHistoryGraph1Click({}, entries);
    EXPECT_TRUE(form->isVisible());
    EXPECT_EQ(form->Series[0]->count(), 5);
    dialogs.answerFiles("Convert MultiChannel Sync History Channel Output File", {dir.file("run")});
    mainwindow::ConvertmultichannelHCFSync1Click({}, entries);
    // The heading plus the three complete groups.
    EXPECT_EQ(kit::ReadTextLines(dir.file("run.txt")).size(), 4);
}

} // namespace timeseriesfiles_test
