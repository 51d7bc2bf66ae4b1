/*
 * Tests the colour and irradiance time series, started through the main window's hand-over with
 * mode 1 for colour and mode 2 for irradiance, and sharing the history window and output handling.
 * colour() and irradiance() build function records. defineColour and defineIrradiance install
 * them, and the irradiance ones are also written to the settings file a start reads. start fixes
 * the clock before the hand-over. The recording forms log what the series asks of the settings
 * forms, while the fixed libraries replace the colour and radiometry sums with set values, so
 * every row, description, voltage and spreadsheet cell checked traces back to L 60 or an
 * irradiance of 42.
 */
#include "failing_disk.h"
#include "file_size_limit.h"
#include "core/settings/irrtimesettings.h"
#include "desktop_recorder.h"
#include "files/excellog.h"
#include "history/processoutputs.h"
#include "history/valueseries.h"
#include "mainwindow/applicationentries.h"
#include "platform/chart/chart.h"
#include "platform/workbook/workbook.h"
#include "spreadsheet_reset.h"
#include "state/cie/libraries.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"
#include "state/uinames.h"
#include "timeseries_fixture.h"

#include <QFile>
#include <QLabel>
#include <QToolButton>

#include <memory>

namespace valueseries_test {

using core::global;
using core::MainUi;
using Coo = core::Global::COOTIMErecord;
using Irr = core::Global::IrrTimeFunction;
namespace virt = platform::virt;

// Looks the parameter name up in core::ColorParameterNames; a name not in the list leaves
// Parameter at its default. Display time 10 and time unit 0 are the same for every test.
Coo colour(const char *parameter, uint8_t channel)
{
    Coo c;
    for (uint8_t i = 0; i < core::ColorParameterNames.size(); ++i)
        if (QLatin1String(core::ColorParameterNames[i]) == QLatin1String(parameter))
            c.Parameter = i;
    c.Channel = channel;
    c.DisplayTime = 10;
    c.TimeUnit = 0;
    return c;
}

// Peak is -1 unless given. The integral range 400 to 500, peak range 450 to 470, distance 1.5 and
// solid angle 0.25 are the figures the header test expects, e.g. "at 1.5000 m, 0.2500 sr".
Irr irradiance(int16_t code, uint8_t channel, int16_t peak = -1)
{
    Irr f;
    f.Code = code;
    f.Channel = channel;
    f.Peak = peak;
    f.RadioFrom = 400;
    f.RadioTo = 500;
    f.PeakFrom = 450;
    f.PeakTo = 470;
    f.Distance = 1.5;
    f.SolidAngle = 0.25;
    return f;
}

// What the time series asks of the colour and irradiance forms.
struct RecordingColourForm : mainwindow::ColourEntry {
    QStringList log;
    bool visible = false;
    void EnableColorTimeControls() override { log << "EnableColorTimeControls"; }
    void HideSettingsControls() override {}
    void ShowSettingsPage(const QString &page) override { log << "ShowSettingsPage(" + page + ")"; }
    mainwindow::FormOutcome RunSettings() override { return {}; }
    void SaveColorChartSettings() override {}
    void StartChartbtnClick() override {}
    bool StoreColorTimeFunction() override { return true; }
    void SaveColorTimeSettings() override {}
    void LoadColorTimeSettings() override { log << "LoadColorTimeSettings"; }
    void ShowColorTimeFunction() override { log << "ShowColorTimeFunction"; }
    void DisableColorTimeControls() override { log << "DisableColorTimeControls"; }
    void CooparamboxClick() override { log << "CooparamboxClick"; }
    void ShowColorTimeInfo() override { log << "ShowColorTimeInfo"; }
    bool ColorFormVisible() override { return visible; }
    void HideColorForm() override { log << "HideColorForm"; }
};

// Only ShowIrrTimeInfo is recorded; every other entry does nothing and the two queries answer
// false.
struct RecordingIrradianceForm : mainwindow::IrradianceEntry {
    QStringList log;
    void EnableIrrTimeControls() override {}
    void PrepareIrradianceSettings() override {}
    void ShowSettingsPage(const QString &) override {}
    void HideTimeSettingsButtons() override {}
    bool ChannelLabelVisible(int) override { return false; }
    mainwindow::FormOutcome RunSettings() override { return {}; }
    void SaveAutoAdjustSettings() override {}
    void SaveIrrChartSettings() override {}
    void StartIrradianceChart() override {}
    bool StoreIrrTimeFunction() override { return true; }
    void SaveIrrTimeSettings() override {}
    void ShowIrrTimeInfo() override { log << "ShowIrrTimeInfo"; }
    void ShowIrrTimeForm() override {}
    void LoadIrrad50Ini() override {}
    void SaveIrrad50Ini() override {}
    void LoadLampFile() override {}
    void SelectLampFile(const QString &) override {}
    void RunFiberDialog() override {}
    void StartIntCal() override {}
    bool OutputSelectionVisible() override { return false; }
    void ShowIrrOutputSelection() override {}
    void SetLampFileText(const QString &) override {}
    void SetLampGridHeading(int, const QString &) override {}
    void SetLampGridCurrentCell(int, int) override {}
    void ShowLampForm() override {}
};

// The colour library answers L, a, b (60, 10, -20 unless a test sets them); the radiometry library
// 42 for an irradiance.
struct FixedColour : cie::ColourLibrary {
    // Installs itself as the colour library for its lifetime and puts the previous one back when
    // destroyed, so each test gets the fixed values and leaves the library as it found it.
    FixedColour() { previous = cie::SetColourLibrary(this); }
    ~FixedColour() override { cie::SetColourLibrary(previous); }
    int16_t GetAllParam(const float *, uint8_t, float &L, float &a, float &b, float &h, float &C, float &X, float &Y,
                        float &Z) override
    {
        // Only L, a and b carry values; the other outputs are zero and the call returns 0.
        L = this->L, a = this->a, b = this->b, h = C = X = Y = Z = 0;
        return 0;
    }
    int16_t GetAll_10(const float *t, uint8_t i, float &L, float &a, float &b, float &h, float &C, float &X, float &Y,
                      float &Z) override
    {
        // The 10 degree variant gives the same figures, so the observer changes the descriptions
        // but not the values.
        return GetAllParam(t, i, L, a, b, h, C, X, Y, Z);
    }
    cie::ColourLibrary *previous;
    // Public so a test can change the colour between scans.
    float L = 60, a = 10, b = -20;
};

struct FixedRadiometry : cie::RadiometryLibrary {
    // Installs and restores like FixedColour; any spectrum gives 42.
    FixedRadiometry() { previous = cie::SetRadiometryLibrary(this); }
    ~FixedRadiometry() override { cie::SetRadiometryLibrary(previous); }
    int16_t GetIrradiancePerCM2(const double *, const double *, double, double, double &result) override
    {
        result = 42;
        return 0;
    }
    cie::RadiometryLibrary *previous;
};

// Dark, reference and intensity calibration saved on both instruments; the runs start through
// the hand-over of the main window.
class ValueSeries : public timeseriestest::TwoInstrumentSeries {
protected:
    void SetUp() override
    {
        TwoInstrumentSeries::SetUp();
        // The series reaches the colour and irradiance forms through these entries, so it meets
        // the recording forms.
        entries.colour = &colourForm;
        entries.irradiance = &irradianceForm;
        history::UseApplicationEntries(&entries);
        core::Global &g = global;
        // Both output files go into the test directory.
        g.CooTimeOutputFile = dir.file("CooTime.dat");
        g.IrrTimeOutputFile = dir.file("IrrTime.dat");
        // Dark, reference and calibration are saved on both channels, so the data checks pass
        // unless a case clears one.
        for (std::size_t ch = 0; ch < 2; ++ch)
            g.DarkSaved[ch] = g.ReferenceSaved[ch] = g.IntensityCalibrated[ch] = true;
    }
    void TearDown() override
    {
        // The entries are cleared before the base teardown so the series keeps no pointer to this
        // fixture's forms.
        history::UseApplicationEntries(nullptr);
        TwoInstrumentSeries::TearDown();
    }

    static void defineColour(std::vector<std::pair<int, Coo>> functions, bool save = true, bool graphics = true)
    {
        // Sets the colour definitions in the globals only. By default the run saves and shows
        // charts; save every 0 gives a row per scan, and the backup copy is off.
        core::Global &g = global;
        g.CooTimeFunctions = {};
        for (const auto &[f, c] : functions)
            g.CooTimeFunctions[static_cast<std::size_t>(f)] = c;
        g.CooTimeSave = save;
        g.CooTimeSaveEvery = 0;
        g.CooTimeNoDisplay = !graphics;
        g.CooTimeCreateBackup = false;
    }
    // The definitions go to "irrtime62.ini", which every irradiance start reads.
    static void defineIrradiance(std::vector<std::pair<int, Irr>> functions, bool save = true, bool graphics = true)
    {
        core::Global &g = global;
        g.IrrTimeFunctions = {};
        for (const auto &[f, c] : functions)
            g.IrrTimeFunctions[static_cast<std::size_t>(f)] = c;
        g.IrrTimeSave = save;
        g.IrrTimeSaveEvery = 0;
        g.IrrTimeNoDisplay = !graphics;
        g.IrrTimeCreateBackup = false;
        // The irradiance settings are also written to irrtime62.ini, where a start reads them.
        core::WriteIrrTimeSettings(core::SettingsPath(QStringLiteral("irrtime62.ini")), core::CurrentIrrTimeSettings());
    }
    static void start(uint8_t mode)
    {
        virt::ClearCallLog();
        // The clock is fixed at 14:05:30, so the Seconds column is known: a scan at 14:05:31 is
        // 1.00 s, and one at 14:05:34 is 4.00.
        setNow(at(14, 5, 30));
        // Mode 1 hands over to a colour run and mode 2 to an irradiance run.
        core::HandOverToTimeSeries(mode);
    }
    static QStringList lines(const QString &file) { return kit::ReadTextLines(file); }
    // The state a refused colour or irradiance start must leave, the same as for the history run.
    void expectFailedStart()
    {
        EXPECT_FALSE(global.TimeSeriesRunning);
        EXPECT_FALSE(global.ColorTimeSeriesActive);
        EXPECT_FALSE(global.IrrTimeSeriesActive);
        EXPECT_TRUE(MainUi().visible(ui::Form1));
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(calls({"QVX_Measure"}).isEmpty());
    }
    static QString name(int ch) { return global.ChannelNames[static_cast<std::size_t>(ch)]; }

    RecordingColourForm colourForm;
    RecordingIrradianceForm irradianceForm;
    mainwindow::ApplicationEntries entries;
    // The two library members install themselves on construction and restore the previous
    // libraries when the fixture is destroyed.
    FixedColour colourLibrary;
    FixedRadiometry radiometryLibrary;
};

TEST_F(ValueSeries, StartsRefuseMissingDataUnknownChannelsAndNothingSelected)
{
    // The message prefixes; each case appends the number of the function that fails, e.g. colour
    // on channel 255 in slot 3 gives F4.
    const QString colourData = QStringLiteral("Missing reference and/or dark data, required for Function F");
    const QString irrData = QStringLiteral("Missing intensity calibration and/or dark data, required for Function F");
    struct Case {
        const char *what;
        uint8_t mode;
        std::vector<std::pair<int, Coo>> colours;
        std::vector<std::pair<int, Irr>> irradiances;
        QString shown;
        std::function<void()> before = [] {};
    };
    // Channels beyond the two instruments (5 and 255 for colour, 2 for irradiance) fail with the
    // same data message as missing data does.
    const std::vector<Case> cases{
        {"colour without a reference", 1, {{0, colour("L", 0)}, {1, colour("dE", 1)}}, {}, colourData + "2",
         [] { global.ReferenceSaved[1] = false; }},
        {"colour on channel 5 of 2", 1, {{0, colour("L", 5)}}, {}, colourData + "1"},
        {"colour on channel 255", 1, {{0, colour("L", 0)}, {3, colour("a", 255)}}, {}, colourData + "4"},
        {"irradiance without a calibration", 2, {}, {{0, irradiance(0, 0)}, {2, irradiance(20, 1)}}, irrData + "3",
         [] { global.IntensityCalibrated[1] = false; }},
        {"irradiance without a dark", 2, {}, {{0, irradiance(40, 0)}}, irrData + "1", [] { global.DarkSaved[0] = false; }},
        {"irradiance on channel 2 of 2", 2, {}, {{0, irradiance(40, 2)}}, irrData + "1"},
        {"no colour parameter", 1, {{0, colour("None", 0)}}, {},
         "No color parameters have been selected for time series measurements"},
        {"no irradiance parameter", 2, {}, {{0, irradiance(-1, 0)}, {1, irradiance(-2, 0)}},
         "No Irradiance Parameters have been selected for time series measurements"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // All data is saved again before each case, and then the case's before step removes one
        // item.
        for (std::size_t ch = 0; ch < 2; ++ch)
            global.DarkSaved[ch] = global.ReferenceSaved[ch] = global.IntensityCalibrated[ch] = true;
        c.before();
        // Both kinds are redefined in each case so no definitions carry over; the mode picks which
        // kind starts.
        defineColour(c.colours);
        defineIrradiance(c.irradiances);
        dialogs.clear();
        dialogs.answer(c.shown);
        start(c.mode);
        EXPECT_EQ(dialogs.shown(), QStringList{c.shown});
        EXPECT_EQ(dialogs.unanswered(), 0u);
        expectFailedStart();
        // A refused start writes no output file for its kind.
        EXPECT_FALSE(QFile::exists(dir.file(c.mode == 1 ? "CooTime.dat" : "IrrTime.dat")));
    }
}

TEST_F(ValueSeries, TheOverwriteQuestionFollowsTheRunsOwnSaveSettings)
{
    // An old colour report and its saturation log exist, and an old irradiance report as well.
    kit::WriteTextLines(dir.file("CooTime.dat"), {"old"});
    kit::WriteTextLines(dir.file("CooTime.sat"), {"Saturation detection file "});
    kit::WriteTextLines(dir.file("IrrTime.dat"), {"old"});
    defineColour({{0, colour("L", 0)}});
    const QString question = dir.file("CooTime.dat") + " already exists. Overwrite?";
    dialogs.answer(question, platform::mrNo);
    start(1);
    expectFailedStart();
    EXPECT_EQ(kit::ReadFileBytes(dir.file("CooTime.dat")), QByteArray("old\r\n"));
    EXPECT_TRUE(QFile::exists(dir.file("CooTime.sat")));

    // Yes starts the colour run and deletes the saturation log.
    dialogs.answer(question, platform::mrYes);
    start(1);
    EXPECT_TRUE(global.TimeSeriesRunning);
    EXPECT_TRUE(global.ColorTimeSeriesActive);
    EXPECT_FALSE(QFile::exists(dir.file("CooTime.sat")));
    // Exit ends the colour run before the irradiance start.
    form->ExitbtnClick();

    // An irradiance run that does not save asks nothing and leaves its old file alone.
    dialogs.clear();
    // With saving off there is no overwrite question, and the old irradiance file keeps its bytes.
    defineIrradiance({{0, irradiance(20, 0)}}, false);
    start(2);
    EXPECT_TRUE(global.IrrTimeSeriesActive);
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(kit::ReadFileBytes(dir.file("IrrTime.dat")), QByteArray("old\r\n"));
}

TEST_F(ValueSeries, ColourHeaderDescriptionsAndWindow)
{
    // F3 is dE on channel 1 with illuminant 0, observer 1, a product name and reference values;
    // the header shows these as "Illum.= A", "Obs = 10 degrees" and the reference figures with two
    // decimals.
    Coo dE = colour("dE", 1);
    dE.Illuminant = 0;
    dE.Observer = 1;
    dE.ProductID = "Yellow";
    dE.LRef = 95.5, dE.aRef = -3.25, dE.bRef = 80;
    // F2 is "None", so it is written as Not Activated and gets neither a column nor a chart.
    defineColour({{0, colour("L", 0)}, {1, colour("None", 0)}, {2, dE}});
    // With backup on, the .bak copy must equal the report once the header is written.
    global.CooTimeCreateBackup = true;
    start(1);
    ASSERT_TRUE(global.TimeSeriesRunning);

    const QStringList header = lines(dir.file("CooTime.dat"));
    ASSERT_EQ(header.size(), 36);
    EXPECT_EQ(header[0], "Color of Object Timeseries Measurement Report");
    EXPECT_EQ(header[7], "Description of the Functions ( m=" + name(0) + " s1=" + name(1) + " ):");
    EXPECT_EQ(header.mid(9, 9),
              (QStringList{"FUNCTION 1", "Color parameter L at " + name(0) + " Channel. Illum.= D65. Obs = 2  degrees", "",
                           "FUNCTION 2", "Not Activated", "", "FUNCTION 3",
                           "Color parameter dE at " + name(1) + " Channel. Illum.= A. Obs = 10 degrees"
                               "Reference color= Yellow: LRef= 95.50 aRef= -3.25 bRef= 80.00",
                           ""}));
    EXPECT_EQ(header[35], "Time            Seconds   F1        F3        ");
    EXPECT_EQ(kit::ReadFileBytes(dir.file("CooTime.bak")), kit::ReadFileBytes(dir.file("CooTime.dat")));

    // The window lists active functions only, so index 1 is F3, worded with "Color parameter=" and
    // "Ref. color".
    EXPECT_EQ(form->FunctionDescriptions[0], "     Color parameter=L at " + name(0) + ". Illum.=D65. Obs = 2  degrees");
    EXPECT_EQ(form->FunctionDescriptions[1], "     Color parameter=dE at " + name(1) + ". Illum.=A. Obs = 10 degrees"
                                             " Ref. color= Yellow: LRef= 95.50 aRef= -3.25 bRef= 80.00");
    EXPECT_EQ(form->windowTitle(), "Color Timeseries Functions");
    EXPECT_TRUE(form->isVisible());
    // There are two charts for two active functions, and chart 1 is titled F3.
    EXPECT_TRUE(form->Charts[1]->isVisible());
    EXPECT_FALSE(form->Charts[2]->isVisible());
    EXPECT_EQ(form->Charts[1]->title(), "F3");
    for (int k = 0; k < 2; ++k) {
        // The left axes have no title and a label size of 40.
        EXPECT_EQ(form->Charts[k]->leftAxis().title(), "");
        EXPECT_EQ(form->Charts[k]->leftAxis().labelSize(), 40);
    }
    // F1 is on channel 0 and F3 on channel 1, so both devices are armed.
    EXPECT_EQ(calls({"QVX_Measure"}).size(), 2);
}

TEST_F(ValueSeries, IrradianceHeaderDescriptionsAndNoDisplay)
{
    // The same code is described differently by geometry: code 30 lists distance and solid angle
    // at the default geometry but only the integral at geometry 2.
    Irr sphere = irradiance(30, 0);
    sphere.Geometry = 2;
    Irr lumen = irradiance(42, 1);
    lumen.Geometry = 1;
    Irr observer10 = irradiance(0, 0);
    observer10.Observer = 1;
    // Seven functions with graphics off; F8 is left undefined.
    defineIrradiance({{0, observer10},
                      {1, irradiance(28, 1)},
                      {2, irradiance(30, 0)},
                      {3, sphere},
                      {4, irradiance(21, 0, 2)},
                      {5, lumen},
                      {6, irradiance(43, 0)}},
                     true, false);
    start(2);
    ASSERT_TRUE(global.TimeSeriesRunning);

    const QStringList header = lines(dir.file("IrrTime.dat"));
    ASSERT_EQ(header.size(), 36);
    EXPECT_EQ(header[0], "Irradiance Timeseries Measurement Report");
    const QString n0 = ", Channel: " + name(0);
    const QString n1 = ", Channel: " + name(1);
    const QString integral = ", Integral from 400.00 to 500.00 nm";
    // The expected descriptions per slot, in order; distance and solid angle have four decimals,
    // and ranges have two.
    const QStringList described{
        "Parameter=x, 10 degrees" + n0,
        QString::fromUtf8("Parameter=µWatt/sr, at 1.5000 m ") + integral + n1,
        QString::fromUtf8("Parameter=µWatt (e), at 1.5000 m, 0.2500 sr ") + integral + n0,
        QString::fromUtf8("Parameter=µWatt (e)") + integral + n0,
        QString::fromUtf8("Parameter=µWatt (r), Peak WL between 450.00 and 470.00 nm") + n0,
        "Parameter=Lumen (e), at 1.5000 m, 0.2500 sr " + n1,
        "Parameter=Candela, at 1.5000 m " + n0,
        "Not Activated",
    };
    for (int f = 0; f < 8; ++f) {
        EXPECT_EQ(header[9 + 3 * f], "FUNCTION " + QString::number(f + 1));
        EXPECT_EQ(header[10 + 3 * f], described[f]);
    }
    // Seven defined functions give seven columns.
    EXPECT_EQ(header[35], "Time            Seconds   F1        F2        F3        F4        F5        F6        F7        ");
    // defineIrradiance turns backup off.
    EXPECT_FALSE(QFile::exists(dir.file("IrrTime.bak")));
    // The window's descriptions begin "     Irradiance parameter=" where the header says
    // "Parameter=".
    EXPECT_EQ(form->FunctionDescriptions[0], "     Irradiance parameter=x, 10 degrees" + n0);
    EXPECT_EQ(form->FunctionDescriptions[4],
              QString::fromUtf8("     Irradiance parameter=µWatt (r), Peak WL between 450.00 and 470.00 nm") + n0);

    EXPECT_EQ(form->windowTitle(), "Irradiance Timeseries Functions");
    // Without graphics no chart or print button shows, and the first text line carries the values.
    for (int k = 0; k < 8; ++k)
        EXPECT_FALSE(form->Charts[std::size_t(k)]->isVisible()) << k;
    EXPECT_FALSE(form->Printbtn->isVisible());
    EXPECT_TRUE(form->infochart[0]->isVisible()) << "the values show as text lines";
}

TEST_F(ValueSeries, ColourRowsAtIntervalZeroBackupOnlyWithTheOption)
{
    Coo dE = colour("dE", 1);
    dE.LRef = 95.5, dE.aRef = -3.25, dE.bRef = 80;
    // F1 is L on channel 0, and F3 is dE on channel 1 against L 95.5, a -3.25, b 80.
    defineColour({{0, colour("L", 0)}, {2, dE}});
    start(1);
    // The first scan at 14:05:31 gives a row. A second scan in the same millisecond gives none,
    // while channel 1's scan at that time gives a row of its own.
    scan(0, at(14, 5, 31));
    scan(0, at(14, 5, 31));  // the same millisecond: no row
    scan(1, at(14, 5, 31));  // the other channel's clock
    // No backup exists before the option is turned on.
    EXPECT_FALSE(QFile::exists(dir.file("CooTime.bak")));
    global.CooTimeCreateBackup = true;
    // Turned on mid-run, the option makes the next row leave the backup a full copy of the report.
    scan(0, at(14, 5, 31, 1));
    // dE = sqrt(35.5² + 13.25² + 100²) = 106.938.
    EXPECT_EQ(lines(dir.file("CooTime.dat")).mid(36),
              (QStringList{"14:05:31        1.00      60.000              ", "14:05:31        1.00                106.94    ",
                           "14:05:31        1.00      60.000              "}));
    EXPECT_EQ(kit::ReadFileBytes(dir.file("CooTime.bak")), kit::ReadFileBytes(dir.file("CooTime.dat")));
    // The chart title carries the latest value.
    EXPECT_TRUE(form->Charts[0]->title().startsWith("F1 = 60.000     Color parameter=L at "));
    // The next row reaches the copy as its own 48 bytes.
    std::vector<qint64> copied;
    // The hook records the size of each write to the backup and returns -1 for every write.
    testsupport::SetWriteFault([&](const QString &path, qint64 size) -> qint64 {
        if (path == dir.file("CooTime.bak"))
            copied.push_back(size);
        return -1;
    });
    scan(1, at(14, 5, 31, 2));
    testsupport::SetWriteFault(nullptr);
    // The slave's row is 16 bytes for the time, 10 each for Seconds, the empty F1 and F3, and 2
    // for CRLF: 48 bytes.
    EXPECT_EQ(copied, std::vector<qint64>{48});
    // Afterwards the two files still hold the same bytes.
    EXPECT_EQ(kit::ReadFileBytes(dir.file("CooTime.bak")), kit::ReadFileBytes(dir.file("CooTime.dat")));
}

// A colour row the kernel refuses (the process's file-size limit) leaves both files as they were;
// the scans go on, the run is told once, and the next row once the limit is lifted is whole in both.
TEST_F(ValueSeries, AColourRowTheDiskRefusesIsInNeitherFileAndTheRunGoesOn)
{
    defineColour({{0, colour("L", 0)}});
    global.CooTimeCreateBackup = true;
    start(1);
    scan(0, at(14, 5, 31));
    const QString file = dir.file("CooTime.dat");
    const QByteArray before = kit::ReadFileBytes(file);
    {
        // The limit is the file's size plus 7 bytes, less than one 38-byte row (16 + 10 + 10 +
        // CRLF), so a row could only be written in part.
        testsupport::FileSizeLimit refusing(static_cast<rlim_t>(before.size() + 7));
        // Each refused scan must not throw, and neither file may change, not even by a partial
        // row.
        EXPECT_NO_THROW(scan(0, at(14, 5, 32)));
        EXPECT_NO_THROW(scan(0, at(14, 5, 33)));
        EXPECT_EQ(kit::ReadFileBytes(file), before);
        EXPECT_EQ(kit::ReadFileBytes(dir.file("CooTime.bak")), before);
    }
    scan(0, at(14, 5, 34));
    // With the limit lifted at the end of the block, the 14:05:34 row is whole; the refused scans
    // at 14:05:32 and 14:05:33 leave no row.
    EXPECT_EQ(lines(file).mid(36), (QStringList{"14:05:31        1.00      60.000    ", "14:05:34        4.00      60.000    "}));
    EXPECT_EQ(kit::ReadFileBytes(dir.file("CooTime.bak")), kit::ReadFileBytes(file));
    const QString told = "Cannot write \"" + file + "\": File too large\r"
                         "The series measures on; its rows are written again as soon as the disk takes them.";
    // The answer is queued before the clock settles; the count after Exit checks that the message
    // was shown exactly once for the two refused rows.
    dialogs.answer(told);
    clock.settle();
    form->ExitbtnClick();
    EXPECT_EQ(dialogs.shown().count(told), 1);
}

TEST_F(ValueSeries, AStartKeepsTheLastRowTimesOfItsChannelsAndTheValuesDriveTheOutputs)
{
    // The run saves every 5 s, and this is written to the settings file so the start reads it.
    defineIrradiance({{0, irradiance(20, 0)}}, true, false);
    global.IrrTimeSaveEvery = 5;
    core::WriteIrrTimeSettings(core::SettingsPath(QStringLiteral("irrtime62.ini")), core::CurrentIrrTimeSettings());
    // Channel 0's last row time is set to 14:05:28 and the start keeps it. The scan at 14:05:31 is
    // only 3 s later and writes no row; the one at 14:05:33.001 is 5.001 s later and does.
    global.LastSaveTime[0] = static_cast<uint32_t>(at(14, 5, 28).time().msecsSinceStartOfDay());
    // Analog output 0 follows F1 over 0 .. 84: 42 is 2.5 V.
    MainUi().setChecked(ui::PC_Enable1, true);
    // Ranges index 0 and 8 give output 0 its ends of 0 and 84.
    global.AnalogOutSettings[0] = 0;
    global.AnalogOutSettings[1] = 5;
    global.AnalogOutRanges[0] = 0;
    global.AnalogOutRanges[8] = 84;
    start(2);
    scan(0, at(14, 5, 31));
    scan(0, at(14, 5, 33, 1));
    EXPECT_EQ(lines(dir.file("IrrTime.dat")).mid(36), QStringList{"14:05:33        3.00      42.000    "});
    // The text line shows the value and its voltage: 42 of 0..84 is half, 2.50 V, so the full
    // scale is 5 V.
    EXPECT_EQ(form->infochart[0]->text(), QString::fromUtf8("F1:     Irradiance parameter=µWatt/cm², Integral from "
                                                            "400.00 to 500.00 nm, Channel: ")
                                              + name(0) + "  Output = 42.000 (2.50 V) ");
}

// An irradiance run of F1 on HB (channel 1) without graphics: HA goes and HB, now at channel 0,
// is measured on. The change drops its dark (the library gives 42 from any scan): F1 is blank,
// its line telling what it lacks in place of a value (HB holds no calibration to take again),
// until the channel has its dark and calibration again.
TEST_F(ValueSeries, AnIrradianceFunctionFollowsItsInstrumentAndWaitsForItsDark)
{
    core::Global &g = global;
    // F1 is irradiance on channel 1, HB.
    defineIrradiance({{0, irradiance(20, 1)}}, true, false);
    start(2);
    scan(1, at(14, 5, 31));
    // Removing HA makes HB channel 0, and the change leaves channel 0 without dark or calibration.
    unplugFirst();
    scan(0, at(14, 5, 40));
    const QString line = form->infochart[0]->text();
    // In place of a value, the line names what is missing and the instrument it is missing on.
    EXPECT_TRUE(line.endsWith("  Output = (missing intensity calibration and dark data of \"" + name(1) + "\")"))
        << qPrintable(line);
    // With dark and calibration restored on the new channel 0, the next scan computes 42 again.
    g.DarkSaved[0] = g.IntensityCalibrated[0] = true;
    scan(0, at(14, 5, 41));
    // The rows are 1.00 s with 42, 10.00 s with an empty F1 column, and 11.00 s with 42.
    EXPECT_EQ(lines(dir.file("IrrTime.dat")).mid(36), (QStringList{"14:05:31        1.00      42.000    ",
                                                                  "14:05:40        10.00               ",
                                                                  "14:05:41        11.00     42.000    "}));
    form->ExitbtnClick();
}

// Without graphics a scan changes the outputs of the functions it computes only: F2 on the slave
// keeps its level through the master's scans. Analog output 0 follows F1, output 1 follows F2;
// each function's value (L 60, an irradiance of 42) is a quarter of F1's range and half of F2's.
TEST_F(ValueSeries, WithoutGraphicsTheOutputsOfFunctionsNotComputedStay)
{
    core::Global &g = global;
    MainUi().setChecked(ui::PC_Enable1, true);
    g.DAQType = history::GetDAQType();
    // Output 0 follows slot 0 (F1), and output 1 follows slot 1 (F2).
    g.AnalogOutSettings[0] = 0;
    g.AnalogOutSettings[1] = 1;
    struct Case {
        const char *what;
        uint8_t mode;
        double value;
    };
    // Colour gives L 60 and irradiance gives 42, with F1 on the master and F2 on the slave, and
    // saving and graphics both off.
    for (const Case &c : {Case{"colour", 1, 60}, Case{"irradiance", 2, 42}}) {
        SCOPED_TRACE(c.what);
        if (c.mode == 1)
            defineColour({{0, colour("L", 0)}, {1, colour("L", 1)}}, false, false);
        else
            defineIrradiance({{0, irradiance(20, 0)}, {1, irradiance(20, 1)}}, false, false);
        // F1's range is 0 to 4 values and F2's is 0 to 2. At 5 V full scale, F1 gives 1.25 V and
        // F2 gives 2.5 V.
        g.AnalogOutRanges[0] = g.AnalogOutRanges[1] = 0;
        g.AnalogOutRanges[8] = 4 * c.value;
        g.AnalogOutRanges[9] = 2 * c.value;
        start(c.mode);
        ASSERT_TRUE(g.TimeSeriesRunning);
        // A slave scan computes F2 only: output 1 rises to 2.5 V and output 0 stays at 0.
        scan(1, at(14, 5, 31));
        EXPECT_FLOAT_EQ(virt::AnalogOutput("HA", 1), 2.5f);
        EXPECT_FLOAT_EQ(virt::AnalogOutput("HA", 0), 0.0f);
        // A master scan then sets output 0 to 1.25 V on both instruments, while output 1 keeps its
        // 2.5 V.
        scan(0, at(14, 5, 32));
        for (const char *serial : {"HA", "HB"}) {
            EXPECT_FLOAT_EQ(virt::AnalogOutput(serial, 0), 1.25f) << serial;
            EXPECT_FLOAT_EQ(virt::AnalogOutput(serial, 1), 2.5f) << serial << ": F2 is not computed from the master";
        }
        EXPECT_TRUE(form->infochart[1]->text().endsWith(" (2.50 V) "));
        // Exit ends each run before the next mode starts.
        form->ExitbtnClick();
    }
}

TEST_F(ValueSeries, SwatchesTakeTheirColoursFontsAndPlaces)
{
    Coo dE = colour("dE", 0);
    // dE is taken against white, a reference of 100, 0, 0.
    dE.LRef = 100, dE.aRef = 0, dE.bRef = 0;
    defineColour({{0, colour("L", 0)}, {1, dE}}, false);
    start(1);
    const auto text = [](QLabel *l) { return l->palette().color(QPalette::WindowText); };
    const auto back = [](QLabel *l) { return l->palette().color(QPalette::Window); };
    // The library answers white, so the sample swatch is white with black text.
    colourLibrary.L = 100;
    colourLibrary.a = colourLibrary.b = 0;
    scan(0, at(14, 5, 31));
    QLabel *sample = form->SamplePanels[0];
    EXPECT_TRUE(sample->isVisible());
    EXPECT_EQ(back(sample), QColor(255, 255, 255));
    EXPECT_EQ(text(sample), QColor(Qt::black));
    const QRect area = form->Charts[0]->plotArea();
    // The sample sits at the plot area's right edge, 25 pixels above its top.
    EXPECT_EQ(sample->pos(), QPoint(area.right() - sample->width(), area.top() - 25));
    EXPECT_FALSE(form->RefPanels[0]->isVisible()) << "L is no difference";
    QLabel *reference = form->RefPanels[1];
    EXPECT_TRUE(reference->isVisible());
    // Each caption fits its swatch at the font in use; the reference stays 10 pixels left of the sample.
    for (QLabel *swatch : {sample, reference})
        EXPECT_GE(swatch->width(), swatch->fontMetrics().horizontalAdvance(swatch->text()))
            << swatch->text().toStdString();
    // The reference sits 10 pixels left of the sample, at the same height.
    EXPECT_EQ(reference->pos(), QPoint(sample->x() - 10 - reference->width(), area.top() - 25));
    EXPECT_EQ(back(reference), QColor(255, 255, 255));
    EXPECT_EQ(text(reference), QColor(Qt::black));

    struct Case {
        float L;
        QColor font;
    };
    // The text turns white below L 50: 49.9 gives white and 50 gives black.
    for (const Case &c : {Case{49.9f, Qt::white}, Case{50, Qt::black}}) {
        colourLibrary.L = c.L;
        scan(0, at(14, 5, 32));
        EXPECT_EQ(text(sample), c.font) << c.L;
    }
}

TEST_F(ValueSeries, InfoShowsTheKindsFormAndExitReleasesTheColourForm)
{
    defineColour({{0, colour("L", 0)}});
    start(1);
    form->InfoButtonClick();
    // Info on a colour run loads the colour time settings twice, shows the function and the time
    // page, disables the controls, selects the parameter, then shows the info.
    EXPECT_EQ(colourForm.log, (QStringList{"LoadColorTimeSettings", "LoadColorTimeSettings", "ShowColorTimeFunction",
                                           "ShowSettingsPage(TabSheetTime)", "DisableColorTimeControls",
                                           "CooparamboxClick", "ShowColorTimeInfo"}));
    // The function form stays hidden.
    EXPECT_FALSE(funcForm->isVisible());
    colourForm.log.clear();
    // With the colour form shown, Exit enables its controls and hides it, closes the output file
    // and leaves the series idle.
    colourForm.visible = true;
    form->ExitbtnClick();
    EXPECT_EQ(colourForm.log, (QStringList{"EnableColorTimeControls", "HideColorForm"}));
    EXPECT_FALSE(history::TimeSeriesOutputFile().isOpen());
    EXPECT_FALSE(global.ColorTimeSeriesActive);
    EXPECT_TRUE(global.TimeSeriesIdle);

    colourForm.log.clear();
    colourForm.visible = false;
    defineIrradiance({{0, irradiance(20, 0)}});
    start(2);
    form->InfoButtonClick();
    // On an irradiance run, Info only asks the irradiance form for its time info, and the output
    // file stays open.
    EXPECT_EQ(irradianceForm.log, QStringList{"ShowIrrTimeInfo"});
    EXPECT_TRUE(history::TimeSeriesOutputFile().isOpen());
    form->ExitbtnClick();
    // Exit from an irradiance run does not touch the colour form.
    EXPECT_TRUE(colourForm.log.isEmpty());
    EXPECT_FALSE(history::TimeSeriesOutputFile().isOpen());
    EXPECT_FALSE(global.IrrTimeSeriesActive);
}

// "Excel Output" enabled: a colour run of F1 on the master and F3 on the slave logs the values of
// its scans, as rows in export mode (empty where a function is not computed from the scan) and
// into the function's cells in continuous mode.
TEST_F(ValueSeries, TheSpreadsheetLogTakesTheRunsValuesInBothModes)
{
    namespace xl = platform::xl;
    // Each mode starts from a reset spreadsheet logging 5 scans; 16u << 20 KB is 16 GiB of memory.
    const auto resetSpreadsheet = [] {
        testsupport::ResetSpreadsheet();
        files::xlauto.ScansToLog = 5;
        files::PhysicalMemoryKB = 16u << 20;
    };
    // Checks that a cell holds a number and returns it.
    const auto number = [](const xl::Worksheet &s, int row, int column) {
        const xl::Cell c = s.Value(row, column);
        EXPECT_EQ(c.Kind, xl::CellKind::Number) << "row " << row << ", column " << column;
        return c.Number;
    };
    // Records what is opened on the desktop, which is checked after Exit.
    testsupport::DesktopRecorder desktop;
    global.DataDir = dir.path() + u'/';
    MainUi().setChecked(ui::ExcelEnable1, true);
    // F1 is L on the master and F3 is L on the slave, with saving off.
    defineColour({{0, colour("L", 0)}, {2, colour("L", 1)}}, false);

    resetSpreadsheet();
    start(1);
    ASSERT_TRUE(global.TimeSeriesRunning);
    scan(0, at(14, 5, 31));
    scan(1, at(14, 5, 32));
    xl::Worksheet &rows =
        xl::AttachOrStart().WorkbookItem(files::HistoryLogRecord.WorkbookName).Sheet(QStringLiteral("Quintelle Data"));
    // Row 1 titles each function's column: slot f is column f + 3, so F2's column 4 has a blank
    // title.
    EXPECT_EQ(rows.Value(1, 3).Text, "F1 " + form->FunctionDescriptions[0]);
    EXPECT_EQ(rows.Value(1, 4).Text, " ");
    EXPECT_EQ(rows.Value(1, 5).Text, "F3 " + form->FunctionDescriptions[1]);
    // Column 2 holds the scan time in milliseconds since midnight: 14:05:31 is 50731000.
    EXPECT_EQ(number(rows, 3, 2), double(at(14, 5, 31).time().msecsSinceStartOfDay()));
    EXPECT_EQ(number(rows, 3, 3), 60.0);
    EXPECT_EQ(rows.Value(3, 5).Kind, xl::CellKind::Empty) << "F3 is not computed from the master";
    EXPECT_EQ(rows.Value(4, 3).Kind, xl::CellKind::Empty) << "nor F1 from the slave";
    EXPECT_EQ(number(rows, 4, 5), 60.0);
    // Two scans were logged.
    EXPECT_EQ(files::xlauto.ExcelScanCount, 2);
    form->ExitbtnClick();
    EXPECT_EQ(desktop.opened().size(), 1) << "the log's workbook, written at Exit";

    resetSpreadsheet();
    // A workbook the user chose; continuous mode must leave its bytes alone.
    const QString chosen = dir.file("mine.xls");
    kit::WriteFileBytes(chosen, "user bytes");
    files::xlauto.ExcelMode = 1;
    files::xlauto.ContinuousWorkbook = chosen;
    start(1);
    ASSERT_TRUE(global.TimeSeriesRunning);
    // Continuous records are active for F1 and F3 only.
    EXPECT_EQ(files::ContinuousRecords[0].Active, 1);
    EXPECT_EQ(files::ContinuousRecords[1].Active, 0);
    EXPECT_EQ(files::ContinuousRecords[2].Active, 1);
    scan(0, at(14, 5, 33));
    colourLibrary.L = 70;
    scan(1, at(14, 5, 34));
    xl::Worksheet &cells = xl::AttachOrStart()
                               .WorkbookItem(files::ContinuousRecords[0].WorkbookName)
                               .Sheet(QStringLiteral("Quintelle Data"));
    // Row 3, column 2f + 4: each function's value from the last scan it was computed from.
    EXPECT_EQ(number(cells, 3, 4), 60.0);
    // L was 70 for the slave scan, so F3's cell in column 2 × 2 + 4 = 8 reads 70, while F1's keeps
    // the master's 60 and F2's column 6 stays empty.
    EXPECT_EQ(number(cells, 3, 8), 70.0);
    EXPECT_EQ(cells.Value(3, 6).Kind, xl::CellKind::Empty);
    form->ExitbtnClick();
    // The user's workbook still holds its own bytes after Exit.
    EXPECT_EQ(kit::ReadFileBytes(chosen), QByteArray("user bytes"));
    resetSpreadsheet();
}

// Every run logs its own "Scans to log", whatever the runs before it logged.
TEST_F(ValueSeries, EveryRunLogsItsOwnScans)
{
    namespace xl = platform::xl;
    // Each run logs only 2 scans; irradiance, colour and irradiance again run in turn, and each
    // scans 3 times.
    testsupport::ResetSpreadsheet();
    testsupport::DesktopRecorder desktop;
    global.DataDir = dir.path() + u'/';
    MainUi().setChecked(ui::ExcelEnable1, true);
    files::xlauto.ScansToLog = 2;
    files::PhysicalMemoryKB = 16u << 20;
    defineColour({{0, colour("L", 0)}}, false);
    defineIrradiance({{0, irradiance(20, 0)}}, false);
    for (const uint8_t mode : {2, 1, 2}) {
        SCOPED_TRACE(mode);
        start(mode);
        ASSERT_TRUE(global.TimeSeriesRunning);
        for (int s = 1; s <= 3; ++s)
            scan(0, at(14, 5, 30 + s));
        const xl::Worksheet &rows =
            xl::AttachOrStart().WorkbookItem(files::HistoryLogRecord.WorkbookName).Sheet(QStringLiteral("Quintelle Data"));
        // The value the fixed libraries give for the mode: L 60 for colour, 42 for irradiance.
        const double value = mode == 1 ? 60 : 42;
        for (const int row : {3, 4}) {
            EXPECT_EQ(rows.Value(row, 3).Kind, xl::CellKind::Number) << row;
            EXPECT_EQ(rows.Value(row, 3).Number, value) << row;
        }
        // Rows 3 and 4 take the two logged scans, and the third scan leaves row 5 empty in every
        // run.
        EXPECT_EQ(rows.Value(5, 3).Kind, xl::CellKind::Empty) << "the third scan is past the scans to log";
        form->ExitbtnClick();
    }
    testsupport::ResetSpreadsheet();
}

} // namespace valueseries_test
