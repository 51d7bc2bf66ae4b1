// The thin-layer commands: thinf.ini, the thickness log and its records, the append button; and
// equi.ini, the other settings file of three lines.
#include "chart_fixture.h"
#include "mainwindow/chart/savedgraphs.h"
#include "mainwindow/commands/experimentcommands.h"
#include "mainwindow/commands/thinlayer.h"
#include "mainwindow/window/TForm1.h"
#include "platform/application.h"
#include "platform/ioerror.h"
#include "state/kit/formatsettings.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"

#include <QDir>
#include <QFile>

#include <functional>
#include <vector>

namespace thinlayer_test {

using core::global;
using core::MainUi;

// Each log the commands create starts with these bytes: a column header and an empty line, both
// CRLF-terminated. Records are appended after them and are not counted.
const QByteArray kEmptyLog = "Date              Time              Thickness[micron]\r\n\r\n";

// Installed as the clock in SetUp, so every appended record carries the same date and time,
// written later as "05-03-2024" and "14:07:09" (day-month-year).
QDateTime fixedNow()
{
    return {QDate(2024, 3, 5), QTime(14, 7, 9)};
}

class ThinLayerCommands : public testsupport::MainChartFixture {
protected:
    // Each test gets empty data/ and logs/ folders in the temporary directory. DataDir keeps its
    // trailing slash because file names are appended to it directly. Format settings are reset so
    // numbers are written in their default form.
    void SetUp() override
    {
        MainChartFixture::SetUp();
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QDir(dir.path()).mkpath(QStringLiteral("logs"));
        global.DataDir = path("data/");
        kit::formatSettings() = kit::FormatSettings{};
        kit::SetNowSource(fixedNow);
        // The filter is passed in def to ThinLayerSaveParameters1Click, which hands it on to the
        // file dialog unchanged.
        def.filter = QStringLiteral("Thin Layer Logfile|*.txt");
    }
    void TearDown() override
    {
        // The clock source is cleared before the base teardown so that later tests read the real
        // time again.
        kit::SetNowSource(nullptr);
        MainChartFixture::TearDown();
    }
    QString path(const QString &relative) const { return dir.path() + u'/' + relative; }
    QByteArray bytes(const QString &relative) const
    {
        QFile f(path(relative));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Expected thinf.ini bytes: the default minimum 95 and maximum 105 in the fixed exponent form,
    // then the log's absolute path, each line CRLF-terminated.
    QByteArray thinIni(const QString &log) const
    {
        return " 9.50000000000000E+0001\r\n 1.05000000000000E+0002\r\n" + path(log).toUtf8() + "\r\n";
    }

    mainwindow::FileDialogDef def;
};

// With no thinf.ini, reading writes the defaults, creates the default log holding only the header,
// and counts no records in it.
TEST_F(ThinLayerCommands, AMissingThinfIniGetsItsDefaultsAndAnEmptyLog)
{
    mainwindow::ReadThinLayerIni();
    EXPECT_EQ(bytes("thinf.ini"), thinIni("data/Quib_100.txt"));
    EXPECT_EQ(bytes("data/Quib_100.txt"), kEmptyLog);
    EXPECT_EQ(mainwindow::CountThinLayerLog(global.ThinLayerLogFile), 0);

    // An existing file is only read: its log is not created.
    kit::WriteFileBytes(path("thinf.ini"), "90.5\r\n110\r\n" + path("logs/film.txt").toUtf8() + "\r\n");
    // Numbers typed by hand in a plain form such as "90.5" are also read.
    mainwindow::ReadThinLayerIni();
    EXPECT_EQ(global.ThinLayerMinThickness, 90.5);
    EXPECT_EQ(global.ThinLayerMaxThickness, 110);
    EXPECT_EQ(global.ThinLayerLogFile, path("logs/film.txt"));
    EXPECT_FALSE(QFile::exists(path("logs/film.txt")));
}

TEST_F(ThinLayerCommands, ADamagedThinfIniIsKeptAsideAndGivesTheDefaults)
{
    struct Case {
        QStringList lines;
        QString error;
    };
    const std::vector<Case> cases = {
        {{"80", "120"}, QStringLiteral("Read beyond end of file \"%1\": line 3 is missing")},
        {{"80", "thick", "log.txt"}, QStringLiteral("Invalid numeric input in \"%1\", line 2: \"thick\"")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.join(" | ").toStdString());
        // The globals are set to values other than the defaults, so the checks below prove they
        // were replaced and not left standing.
        global.ThinLayerMinThickness = 80;
        global.ThinLayerMaxThickness = 120;
        global.ThinLayerLogFile = "kept.txt";
        kit::WriteTextLines(path("thinf.ini"), c.lines);
        // Removing the earlier round's copy ensures the .damaged file checked below comes from
        // this round.
        QFile::remove(path("thinf.ini.damaged"));
        // The expected message names the damage and the path of thinf.ini. unanswered() being 0
        // afterwards shows it was displayed exactly as expected.
        dialogs.answer(QStringLiteral("thinf.ini, kept as thinf.ini.damaged: ") + c.error.arg(path("thinf.ini")));
        mainwindow::ReadThinLayerIni();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        // Even a valid first line such as "80" is not kept: a file with any bad line gives every
        // default.
        EXPECT_EQ(global.ThinLayerMinThickness, 95) << "nothing of the file";
        EXPECT_EQ(global.ThinLayerMaxThickness, 105);
        EXPECT_EQ(global.ThinLayerLogFile, global.DataDir + "Quib_100.txt");
        // The damaged lines are kept unchanged in thinf.ini.damaged, and thinf.ini is rewritten
        // with the defaults.
        EXPECT_EQ(kit::ReadTextLines(path("thinf.ini.damaged")), c.lines);
        EXPECT_EQ(bytes("thinf.ini"), thinIni("data/Quib_100.txt"));
    }
}

TEST_F(ThinLayerCommands, ChangingTheLogTakesANewFileOrAnExistingOneOnlyToAppendAndCountsTheRecords)
{
    kit::WriteFileBytes(path("logs/old.txt"), kEmptyLog + "one\r\ntwo\r\nthree\r\n");
    struct Case {
        const char *name;
        const char *typed;   // in logs/; nullptr: cancelled
        int append;          // answer to the append question; mrNone: not asked
        const char *log;     // the log afterwards
        int records;
    };
    // "film" gains ".txt". old.txt holds three lines after its header, so taking it counts 3.
    // Declining or cancelling keeps the default log with 0 records.
    const Case cases[] = {
        {"a new name without extension", "film", platform::mrNone, "logs/film.txt", 0},
        {"an existing log declined", "old.txt", platform::mrNo, "data/Quib_100.txt", 0},
        {"an existing log in capitals taken", "OLD.TXT", platform::mrYes, "logs/OLD.TXT", 3},
        {"cancelled", nullptr, platform::mrNone, "data/Quib_100.txt", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // thinf.ini and film.txt are removed so each round starts fresh and "film" is a new name
        // every time. A count of -5 shows up if the command never sets the count.
        QFile::remove(path("thinf.ini"));
        QFile::remove(path("logs/film.txt"));
        global.DataDir = path("data/");
        global.ThinLayerLogCount = -5;
        MainUi().setChecked(ui::Thinlayermeasurement1, true);
        // The title is applied as "before", so a new "Logfile:" title appears only when a log is
        // taken.
        global.Chart1TitleLines = {QStringLiteral("before")};
        mainwindow::ApplyChartTitle();
        dialogs.clear();
        dialogs.answer("Enter New Logfile Name", c.typed ? platform::mrOk : platform::mrCancel,
                       c.typed ? path("logs/") + c.typed : QString());
        // The append question is asked only for a file that exists, and it names the path as
        // typed, capitals included.
        if (c.append != platform::mrNone)
            dialogs.answer("File " + path("logs/") + c.typed + " already exists. Append data to this logfile?", c.append);

        mainwindow::ThinLayerSaveParameters1Click(def);

        // The first request is the file dialog. It opens in DataDir on the default log's name,
        // with the filter from def.
        const platform::DialogRequest &asked = dialogs.requests().front();
        EXPECT_EQ(asked.value, path("data/"));
        EXPECT_EQ(asked.fileName, "Quib_100.txt");
        EXPECT_EQ(asked.filter, "Thin Layer Logfile|*.txt");
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(global.ThinLayerLogFile, path(c.log));
        EXPECT_EQ(global.ThinLayerLogCount, c.records);
        // thinf.ini is written in every case, including cancel and decline, with whichever log is
        // in force.
        EXPECT_EQ(bytes("thinf.ini"), thinIni(c.log));
        const bool taken = QString::fromLatin1(c.log).startsWith("logs/");
        // DataDir moves to logs/ only when a log there is taken.
        EXPECT_EQ(global.DataDir, path(taken ? "logs/" : "data/"));
        EXPECT_EQ(chart.titleLines(), QStringList{taken ? "Logfile: " + path(c.log) : "before"});
        EXPECT_TRUE(kit::ReadFileBytes(path(c.log)).startsWith(kEmptyLog)) << "found whatever its case";
    }
    // Taking an existing log to append to leaves its records untouched.
    EXPECT_EQ(bytes("logs/old.txt"), kEmptyLog + "one\r\ntwo\r\nthree\r\n");
}

TEST_F(ThinLayerCommands, AppendWritesDateTimeAndThicknessAndThePeaksWhileTheirItemIsChecked)
{
    // With no thinf.ini, this creates the default log that the appends below write to.
    mainwindow::ReadThinLayerIni();
    MainUi().setPanelText(core::StatusBarName(0), 5, QStringLiteral("(0) Thickness = 101.25 micron"));
    global.ChartPeakWavelengths = {512.25f, 498.5f, 80.0f, 600.0f};

    mainwindow::appendbtnClick();
    EXPECT_EQ(global.ThinLayerLogCount, 1);

    mainwindow::SavePeakstoLofile1Click();
    EXPECT_TRUE(global.SavePeaks);
    mainwindow::appendbtnClick();
    EXPECT_EQ(global.ThinLayerLogCount, 2);

    // Each column is padded to 18 characters: the 10-character date gets 8 spaces and "P0 at
    // 512.25nm" gets 4. Of the four peaks, only 512.25 and 498.5 appear, numbered P0 and P1 with
    // two decimals.
    EXPECT_EQ(bytes("data/Quib_100.txt"),
              kEmptyLog + "05-03-2024        14:07:09          (0) Thickness = 101.25 micron\r\n"
                          "05-03-2024        14:07:09          (0) Thickness = 101.25 micron   Peaks found at:  "
                          "P0 at 512.25nm    P1 at 498.50nm    \r\n");

    // A second click toggles SavePeaks back off and unchecks the menu item.
    mainwindow::SavePeakstoLofile1Click();
    EXPECT_FALSE(global.SavePeaks);
    EXPECT_FALSE(MainUi().checked(ui::SavePeakstoLofile1));
}

TEST_F(ThinLayerCommands, TheMeasurementItemStopsARunningMeasurementOrTellsWhatIsMissing)
{
    // Stopping.
    MainUi().setChecked(ui::Thinlayermeasurement1, true);
    MainUi().setCaption(ui::Thinlayermeasurement1, QStringLiteral("&Stop Thin Layer Measurement"));
    MainUi().setVisible(ui::appendbtn, true);
    MainUi().setPanelText(core::StatusBarName(0), 5, QStringLiteral("(3) Thickness = 99.00 micron"));
    global.Chart1TitleLines = {QStringLiteral("Logfile: x")};
    // Stopping reverses everything a start sets: the check mark, the caption, the append button,
    // status panel 5 and the chart title.
    mainwindow::Thinlayermeasurement1Click();
    EXPECT_FALSE(MainUi().checked(ui::Thinlayermeasurement1));
    EXPECT_EQ(MainUi().caption(ui::Thinlayermeasurement1), "&Start Thin Layer Measurement");
    EXPECT_FALSE(MainUi().visible(ui::appendbtn));
    EXPECT_EQ(MainUi().panelText(core::StatusBarName(0), 5), "");
    EXPECT_TRUE(chart.titleLines().isEmpty());

    // Starting does nothing in absorbance and transmittance; other modes are refused.
    const QString refused = QStringLiteral("Cannot perform Thin Layer Measurements\nCurrent mode not Transmittance or "
                                           "Absorbance\n");
    struct Case {
        uint8_t mode;
        bool saved;
        QString shown;
    };
    const Case cases[] = {
        {core::ModeAbsorbance, false, {}},
        {core::ModeTransmittance, false, {}},
        {core::ModeScope, true, refused + "Switch to Transmittance or Absorbance and try again"},
        {core::ModeIrradiance, false,
         refused + "Save a dark spectrum and a reference spectrum (no sample in holder), then switch to "
                   "Transmittance or Absorbance and try again"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        global.MeasMode = c.mode;
        for (int ch = 0; ch < 2; ++ch)
            global.DarkSaved[ch] = global.ReferenceSaved[ch] = c.saved;
        dialogs.clear();
        if (!c.shown.isEmpty())
            dialogs.answer(c.shown);
        mainwindow::Thinlayermeasurement1Click();
        // Absorbance and transmittance show no message at all. Every other mode shows exactly one.
        EXPECT_EQ(dialogs.shown(), c.shown.isEmpty() ? QStringList{} : QStringList{c.shown});
        EXPECT_FALSE(MainUi().checked(ui::Thinlayermeasurement1));
    }
}

} // namespace thinlayer_test
