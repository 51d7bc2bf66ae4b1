/*
 * Tests of the history output file: its header compared byte for byte with a description of every
 * function type, the backup holding exactly that header, and the file kept open so rows are
 * appended after it. Description, heading and file-extension helpers are tested with other
 * settings. The fixture fills the shared global run state, including channels, acquisition
 * settings, start time, eight functions and their columns, before each test. TearDown closes the
 * output file so the next test opens a fresh one.
 */
#include "history/timeseriesoutput.h"
#include "history_fixture.h"
#include "state/kit/formatsettings.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QFile>

namespace timeseriesoutput_test {

using core::global;
using HCF = core::Global::HCFrecord;

// Fields not set here keep their defaults, so each test sets only what its description needs.
HCF function(uint8_t type, uint8_t channel, uint8_t mode, double from = 0, double to = 0)
{
    HCF h;
    h.FunctionType = type;
    h.Channel = channel;
    h.MeasureMode = mode;
    h.FromWavelength = from;
    h.ToWavelength = to;
    return h;
}

// A run on the master and slave 2, started on 9 March 2026 at 14:05:30, with one function of
// every type F1 .. F8 = types 1 .. 8 in columns 1 .. 8.
class TimeSeriesOutput : public historytest::HistoryFixture {
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        // Format settings are reset so that settings left by earlier tests cannot change the
        // header's number text.
        kit::formatSettings() = kit::FormatSettings{};
        core::Global &g = global;
        // Channels 0 and 2 are in the run, which the header lists as Master and Slave2.
        g.TimeSeriesChannels = {1, 0, 1};
        g.MeasConfigs[0].NrOfAverages = 3;
        g.MeasConfigs[2].IntegrationTime = 2.5;
        g.MeasConfigs[2].NrOfAverages = 1;
        g.TimeSeriesStartDate = 46090;
        // The start time is a fraction of a day: 14:05:30 is 50730 s, and 50730 / 86400 is about
        // 0.58715.
        g.TimeSeriesStartTime = (14 * 3600 + 5 * 60 + 30) / 86400.0;
        HCF integral = function(1, 0, core::ModeAbsorbance, 400, 450);
        // The factor appears as "Multiplied with: 2.0000".
        integral.MultiplyFactor = 2;
        HCF expression = function(2, 1, core::ModeTransmittance);
        expression.Expression = QStringLiteral("m(500)/s2(600)");
        HCF peak = function(4, 2, core::ModeScope, 500, 600);
        // PeakOutput 1 is described as "Peak Intensity"; with 0, the later test expects "Peak
        // Wavelength".
        peak.PeakOutput = 1;
        g.HcfFunctions = {integral, expression, function(3, 2, core::ModeIrradiance), peak,
                          function(5, 2, core::ModeScope), function(6, 0, core::ModeScope),
                          function(7, 0, core::ModeScope), function(8, 255, core::ModeScope)};
        // With chemistry checked, type 5 is described as a concentration in ChemUnits[2]; with
        // oxygen checked instead, it becomes an oxygen level in OxUnit[2].
        core::MainUi().setChecked(ui::ChemEnabled1, true);
        g.ChemUnits[2] = QStringLiteral("µg/l");
        g.ActiveFunctionCount = 8;
        // The column of each function in the rows; 0 means no column.
        g.TimeSeriesColumn = {1, 2, 3, 4, 5, 6, 7, 8};
        g.HistoryOutputFile = dir.file("run.dat");
        g.HistorySave = 1;
    }
    void TearDown() override
    {
        // The output file stays open after the header, so it is closed here before the base
        // TearDown.
        history::TimeSeriesOutputFile().close();
        HistoryFixture::TearDown();
    }

    static QByteArray bytes(const QString &path)
    {
        QFile file(path);
        // A missing file reads as "(missing)", so a comparison failure shows why.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
    }
};

// Lines end in CR LF; F3, a view spectrum, is described but has no column in the last heading
// line.
const QByteArray kHeader =
    "History Channel Functions Measurement Report\r\n"
    "\r\n"
    "Measurements started at 09-03-2026   Time: 14:05:30\r\n"
    "\r\n"
    "Integration time:  Master: 10.00 ms  Slave2: 2.50 ms \r\n"
    "Average         :  Master: 3 scans  Slave2: 1 scans \r\n"
    "\r\n"
    "Description of the Functions ( m=Master s2=Slave2 ):\r\n"
    "\r\n"
    "FUNCTION 1\r\nIntegral Master Channel, between 400.00 and 450.00 nm. Multiplied with: 2.0000. Absorbance Mode.\r\n\r\n"
    "FUNCTION 2\r\nUser Defined Function: m(500)/s2(600). m=Master s2=Slave2 . Transmittance Mode.\r\n\r\n"
    "FUNCTION 3\r\nView Spectrum in Irradiance Mode.  No Data Saved \r\n\r\n"
    "FUNCTION 4\r\nPeak Intensity at Slave2 Channel, between 500.00 and 600.00 nm. Scope Mode.\r\n\r\n"
    "FUNCTION 5\r\nConcentration in \xB5g/l\r\n\r\n"
    "FUNCTION 6\r\nUser Defined Function: Script\r\n\r\n"
    "FUNCTION 7\r\nFilm Thickness at Master Channel\r\n\r\n"
    "FUNCTION 8\r\nFit Quality  Channel\r\n\r\n"
    "\r\n"
    "\r\n"
    "Time            Seconds   F1        F2        F4        F5        F6        F7        F8        \r\n";

TEST_F(TimeSeriesOutput, TheHeaderByteForByteAndTheFileStaysOpenForTheRows)
{
    history::WriteHistoryReportHeader();
    EXPECT_EQ(bytes(dir.file("run.dat")), kHeader);
    // A backup is written only when HistoryCreateBackup is set.
    EXPECT_FALSE(QFile::exists(dir.file("run.bak"))) << "no backup asked for";
    // The row written after the header reaches the same file, proving it was left open.
    history::TimeSeriesOutputFile().write(QStringLiteral("14:05:31        "));
    EXPECT_EQ(bytes(dir.file("run.dat")), kHeader + "14:05:31        ");
}

TEST_F(TimeSeriesOutput, WithBackupTheBakHoldsExactlyTheHeader)
{
    global.HistoryCreateBackup = true;
    QFile old(dir.file("run.bak"));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    // The old backup is longer than nothing, so an exact match below shows it was truncated, not
    // overwritten in place.
    old.write("an older backup that is longer than nothing");
    old.close();
    history::WriteHistoryReportHeader();
    history::TimeSeriesOutputFile().write(QStringLiteral("row"));
    EXPECT_EQ(bytes(dir.file("run.bak")), kHeader);
    EXPECT_EQ(bytes(dir.file("run.dat")), kHeader + "row");
}

TEST_F(TimeSeriesOutput, DescriptionLinesOfTheOtherCasesAndColumnsOfARunWithFewFunctions)
{
    core::Global &g = global;
    core::MainUi().setChecked(ui::ChemEnabled1, false);
    core::MainUi().setChecked(ui::OxygenEnabled1, true);
    g.OxUnit[2] = QStringLiteral("Percent");
    g.HcfFunctions[0].FunctionType = 0;
    g.HcfFunctions[3].PeakOutput = 0;
    g.HcfFunctions[1].Expression = QStringLiteral("S1(400)");
    // FunctionType 0 describes the function as not activated.
    EXPECT_EQ(history::HistoryFileDescription(0), "Not Activated");
    EXPECT_EQ(history::HistoryFileDescription(3), "Peak Wavelength at Slave2 Channel, between 500.00 and 600.00 nm. Scope Mode.");
    EXPECT_EQ(history::HistoryFileDescription(4), "Oxygen level in Percent");
    // "S1" in the expression gives the legend "s1=Slave1".
    EXPECT_EQ(history::HistoryFileDescription(1), "User Defined Function: S1(400). s1=Slave1 . Transmittance Mode.");

    // F3 (view spectrum) and F5 used: the heading has F5 only.
    g.ActiveFunctionCount = 2;
    g.TimeSeriesColumn = {0, 0, 1, 0, 2, 0, 0, 0};
    EXPECT_EQ(history::HistoryReportHeader().last(), "Time            Seconds   F5        ");
    // Only the file name's extension is replaced, so the dot in the folder "a.b" is kept; a name
    // without an extension gets one added.
    EXPECT_EQ(history::WithExtension(QStringLiteral("/data/a.b/History.dat"), QStringLiteral(".sat")), "/data/a.b/History.sat");
    EXPECT_EQ(history::WithExtension(QStringLiteral("/data/a.b/History"), QStringLiteral(".bak")), "/data/a.b/History.bak");
}

} // namespace timeseriesoutput_test
