/*
 * Tests the main window's display of saved graph files in up to twelve slots. Covered are opening,
 * adding through the legend, removing, file order by path, title lines, the file mode's axis,
 * refused or damaged files reported in one `EInOutError`, redraw on zoom by kind of file, and the
 * popup of a clicked curve. The fixture writes real files with the program's savers into a `Data`
 * directory, queues answers for the scripted dialogs, and calls the `mainwindow` functions
 * directly. Each test then checks the global state and the chart's series; a call to
 * `DisplaySavedGraph` while the menu item is checked switches the display off.
 */
#include "chart_fixture.h"
#include "core/acquisition/modecommands.h"
#include "core/device/windowconfig.h"
#include "files/experimentnames.h"
#include "files/mergedfile.h"
#include "files/spectrumfile70.h"
#include "files/spectrumfile73.h"
#include "mainwindow/chart/TLineEditor.h"
#include "mainwindow/chart/chartpopup.h"
#include "mainwindow/chart/mainchartcursor.h"
#include "mainwindow/chart/savedgraphs.h"
#include "mainwindow/window/TForm1.h"
#include "platform/application.h"
#include "platform/ioerror.h"
#include "state/hooks.h"
#include "state/kit/binstream.h"
#include "state/kit/textfile.h"

#include <QDir>

namespace savedgraphs_test {

using testsupport::MainChartFixture;

// The open dialog's prompt; `answerFiles` queues its chosen files under it.
const QString kAsk = QStringLiteral("Select one or more graphic files to open");

// Files the program writes: channel 0 flat at 1234.5 counts, channel 1 flat at 20; no comment
// asked at a save. The window's chart hooks are installed as the main window installs them.
class SavedGraphs : public MainChartFixture {
protected:
    void SetUp() override
    {
        MainChartFixture::SetUp();
        core::Global &g = core::global;
        QDir(dir.path()).mkdir(QStringLiteral("Data"));
        g.DataDir = dir.path() + QStringLiteral("/Data/");
        // Channel 0 starts at 200 nm with 0.5 nm per pixel, channel 1 at 600 nm with 0.25.
        // Example: pixel 10 of channel 1 is 600 + 2.5 = 602.5 nm, the first x the tests expect.
        g.WavelengthCoefs[0] = {200, 0.5, 0, 0, 0};
        g.WavelengthCoefs[1] = {600, 0.25, 0, 0, 0};
        g.NrOfPixels = kPixels;
        for (int p = 0; p < core::MaxPixels; ++p) {
            g.ScopeData[0][p] = 1234.5;
            g.ScopeData[1][p] = 20;
        }
        g.CursorWavelength = 700;
        // Keeps the save from asking for a comment.
        core::MainUi().setChecked(QStringLiteral("SuppressSaveCommentsDialog1"), true);
        hooks.install(&core::Hooks::ConfigureChart, mainwindow::ConfigureChart);
        hooks.install(&core::Hooks::SetLeftAxis, mainwindow::SetLeftAxis);
        hooks.install(&core::Hooks::ClearSavedGraphs, mainwindow::ClearSavedGraphs);
        // Two filter pairs; index 2 selects the absorbance pair the first test expects for an
        // absorbance measurement.
        dialog.filter = QStringLiteral("Graph - Scope Mode|*.roh;*.rohx|Graph - Absorbance Mode|*.abs;*.absx");
        dialog.filterIndex = 2;
        dialog.multiSelect = true;
    }

    static QString path(const QString &name) { return core::global.DataDir + name; }
    // A version-70 file of the channel, with its comment file when a comment is given.
    static QString save(const QString &name, int ch, const QString &comment = {})
    {
        // Writes the channel's `ScopeData`. The comment file takes the stem plus ".RCM" only when
        // the comment is not null, so an empty but non-null comment still writes an empty file.
        files::SaveSpectrumFile(path(name), static_cast<int16_t>(ch));
        if (!comment.isNull())
            kit::WriteFileBytes(path(name.left(name.lastIndexOf(u'.'))) + QStringLiteral(".RCM"), comment.toLatin1());
        return path(name);
    }
    // A one-block multichannel file of channel 0 with its comment file.
    static QString saveMultichannel(const QString &name, const QString &comment)
    {
        core::Global &g = core::global;
        // With channel 1 off, the multichannel file holds a single block, channel 0's; channel 1
        // is switched back on afterwards for the other tests.
        g.ChannelActive[1] = 0;
        g.ExperimentFiles[0] = name;
        files::SaveSpectrumFilesX();
        g.ChannelActive[1] = 1;
        kit::WriteFileBytes(path(name.left(name.lastIndexOf(u'.'))) + QStringLiteral(".RCMX"), comment.toLatin1());
        return path(name);
    }
    // A version-50 file of channel 0 in scope mode: every pixel at value.
    static QString saveVersion50(const QString &name, float value)
    {
        // Lays out three header floats led by the version 50, one float per pixel, then three
        // trailing floats.
        kit::BinaryWriter out;
        for (float item : {50.0f, 0.0f, 0.0f})
            out.writeSingle(item);
        for (int p = 0; p < kPixels; ++p)
            out.writeSingle(value);
        for (float item : {25.0f, 3.0f, 2.0f})
            out.writeSingle(item);
        out.commit(path(name));
        return path(name);
    }

    void display(const QStringList &paths)
    {
        // The answer is queued before the call, because the call opens the file dialog itself.
        dialogs.answerFiles(kAsk, paths);
        mainwindow::DisplaySavedGraph(dialog);
    }
    static std::vector<QString> fileNames(int count)
    {
        std::vector<QString> names;
        for (int s = 0; s < count; ++s)
            names.push_back(QFileInfo(core::global.Displays[s].FileName).fileName());
        return names;
    }
    // Display slots follow the live curves on the chart, from `FirstDisplaySeries` on.
    platform::ChartSeries &display(int slot) { return chart.series(mainwindow::FirstDisplaySeries + slot); }
    static bool checked() { return core::MainUi().checked(QStringLiteral("DisplaySavedGraph1")); }

    core::HookRegistration hooks;
    mainwindow::FileDialogDef dialog;
};

TEST_F(SavedGraphs, DisplayShowsTheFilesSortedByPathWithTheirTitleLines)
{
    core::Global &g = core::global;
    const QString b = save(QStringLiteral("B0001.ROH"), 1, QStringLiteral("second"));
    const QString a = save(QStringLiteral("A0001.ROH"), 0, QStringLiteral("first"));
    const QString c = saveMultichannel(QStringLiteral("C0001.ROHX"), QStringLiteral("third"));
    g.MeasMode = core::ModeAbsorbance;
    chart.leftAxis().setMinMax(0, 4);
    // Given out of order, the files are expected back sorted by path.
    display({b, c, a});

    const platform::DialogRequest &asked = dialogs.requests().front();
    EXPECT_EQ(asked.value, g.DataDir) << "no directory shown before: the data directory";
    EXPECT_EQ(asked.filterIndex, 2) << "the measurement mode's filter";
    EXPECT_TRUE(asked.multiSelect);
    EXPECT_EQ(fileNames(3), (std::vector<QString>{"A0001.ROH", "B0001.ROH", "C0001.ROHX"}));
    EXPECT_EQ(g.Chart1TitleLines, (std::vector<QString>{
                                      "01: amp=1234.5    it=10.00 av=1 s=0 a0001.roh: first",
                                      "02: amp=20.000    it=2.50 av=16 s=0 b0001.roh: second",
                                      "03: amp=1234.5    ; c0001.rohx: third",
                                  }));
    // The chart's title shows exactly the lines kept in the global state.
    EXPECT_EQ(chart.titleLines(), QStringList({g.Chart1TitleLines[0], g.Chart1TitleLines[1], g.Chart1TitleLines[2]}));
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_TRUE(display(slot).visible()) << slot;
        EXPECT_EQ(display(slot).title(), fileNames(3)[slot]);
    }
    EXPECT_FALSE(display(3).visible());
    // Slot 0 holds A, saved from channel 0; slot 1 holds B, saved from channel 1.
    EXPECT_EQ(g.SavedGraphChannel[0], 0);
    EXPECT_EQ(g.SavedGraphChannel[1], 1);
    EXPECT_EQ(display(1).count(), kLast - kFirst + 1);
    // 600 + 0.25 * 10 = 602.5 nm: channel 1's first displayed pixel.
    EXPECT_DOUBLE_EQ(display(1).x(0), 602.5);

    // The axis of the files' mode (scope), not of the measurement's.
    EXPECT_EQ(chart.leftAxis().title(), "Counts");
    EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -100);
    EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 16500);
    // The legend's top is the plot area's top as a percentage of the chart's height, rounded.
    EXPECT_EQ(chart.legendTopPos(), std::lround(100.0 * chart.plotArea().top() / chart.height()));
    EXPECT_GT(chart.legendTopPos(), 0);
    EXPECT_TRUE(checked());
    EXPECT_TRUE(g.SavedGraphDisplayed);
    // The next open dialog starts in the directory the files were chosen from.
    EXPECT_EQ(g.LastOpenDir, g.DataDir);
}

// An absorbance graph on the chart of a scope measurement: its own values, and the axis of its
// mode. Sample 1100, reference 10100 and dark 100 counts: log10(10000 / 1000) = 1 absorbance.
TEST_F(SavedGraphs, AGraphOfAnotherModeShowsItsValuesOnTheAxisOfItsMode)
{
    core::Global &g = core::global;
    for (int p = 0; p < core::MaxPixels; ++p) {
        g.ScopeData[0][p] = 1100;
        g.DarkData[0][p] = 100;
        g.ReferenceData[0][p] = 10100;
    }
    g.MeasMode = core::ModeAbsorbance;
    // Saved while in absorbance mode, then shown while in scope mode, so the file's mode and the
    // measurement's differ.
    const QString a = save(QStringLiteral("A0001.ABS"), 0);
    g.MeasMode = core::ModeScope;
    // These limits belong to the file's mode, so the axis must take them rather than the scope
    // limits.
    g.YAxisMin[core::ModeAbsorbance] = -0.5f;
    g.YAxisMax[core::ModeAbsorbance] = 3.0f;
    display({a});

    EXPECT_EQ(g.FileMode, core::ModeAbsorbance);
    EXPECT_EQ(chart.leftAxis().title(), "Absorbance [A.U]");
    EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -0.5);
    EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 3.0);
    ASSERT_EQ(display(0).count(), kLast - kFirst + 1);
    // Sampling every 499th point checks the whole range without testing each pixel.
    for (int i = 0; i < display(0).count(); i += 499)
        EXPECT_NEAR(display(0).y(i), 1.0, 1e-6) << i;  // log10 in single precision
    EXPECT_EQ(g.Chart1TitleLines[0].left(18), "01: amp=1.0000    ");
    EXPECT_TRUE(g.Chart1TitleLines[0].endsWith(" a0001.abs: ")) << g.Chart1TitleLines[0].toStdString();
}

TEST_F(SavedGraphs, OneTwelveAndThirteenFilesTheThirteenthWithAMessage)
{
    core::Global &g = core::global;
    const QString source = save(QStringLiteral("F00.ROH"), 0);
    QStringList thirteen;
    // The list runs F13 down to F01, so `mid(0, n)` takes the highest numbers first.
    for (int i = 13; i >= 1; --i) {
        const QString name = path(QStringLiteral("F%1.ROH").arg(i, 2, 10, QLatin1Char('0')));
        QFile::copy(source, name);
        thirteen << name;
    }
    struct Case {
        qsizetype files;
        int shown;
        const char *first;
        const char *last;
    } const cases[] = {{1, 1, "F13.ROH", "F13.ROH"}, {12, 12, "F02.ROH", "F13.ROH"}, {13, 12, "F02.ROH", "F13.ROH"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.files);
        dialogs.answerFiles(kAsk, thirteen.mid(0, c.files));
        // The warning is queued only when it is expected, so `unanswered()` at the end would catch
        // an extra or a missing one.
        if (c.files > 12)
            dialogs.answer("Number of selected files exceeds 12. Only first 12 spectra will be displayed");
        mainwindow::DisplaySavedGraph(dialog);
        const std::vector<QString> names = fileNames(c.shown);
        EXPECT_EQ(names.front(), c.first);
        EXPECT_EQ(names.back(), c.last);
        EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
        EXPECT_EQ(g.Chart1TitleLines.size(), static_cast<std::size_t>(c.shown));
        EXPECT_EQ(std::count(g.SavedGraphShown.begin(), g.SavedGraphShown.end(), 1), c.shown);
        // Switched off again: the display and every slot are cleared.
        mainwindow::DisplaySavedGraph(dialog);
        EXPECT_FALSE(checked());
        EXPECT_EQ(std::count(g.SavedGraphShown.begin(), g.SavedGraphShown.end(), 1), 0);
    }
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(SavedGraphs, CancelAndSwitchingOffRestoreTheLiveDisplay)
{
    core::Global &g = core::global;
    const QString a = save(QStringLiteral("A0001.ROH"), 0, QStringLiteral("first"));
    // Differs from the data directory so the first pass can tell which directory the dialog opened
    // in.
    g.LastOpenDir = dir.path() + QStringLiteral("/");
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        display({a});
        // On the second pass the last directory is the data directory, which the first pass's
        // display set.
        EXPECT_EQ(dialogs.requests().back().value, cancel ? g.DataDir : dir.path() + QStringLiteral("/"))
            << "the last directory shown";
        ASSERT_TRUE(checked());
        // Overwritten so that "Counts" afterwards shows that the scope command ran again.
        chart.leftAxis().setTitle("file's");
        if (cancel) {
            dialogs.answerFiles(kAsk, {}, platform::mrCancel);
            // Unchecked so that the next call opens the dialog again, and the queued cancel
            // answers it.
            core::MainUi().setChecked(QStringLiteral("DisplaySavedGraph1"), false);
        }
        mainwindow::DisplaySavedGraph(dialog);
        EXPECT_FALSE(checked());
        EXPECT_FALSE(g.SavedGraphDisplayed);
        EXPECT_TRUE(g.Chart1TitleLines.empty());
        EXPECT_TRUE(chart.titleLines().isEmpty());
        EXPECT_EQ(g.Displays[0].Loaded, 0);
        EXPECT_EQ(g.ChannelInSavedGraph[0], 0);
        EXPECT_FALSE(display(0).visible());
        EXPECT_EQ(chart.leftAxis().title(), "Counts") << "the scope command ran again";
    }
}

TEST_F(SavedGraphs, TheLegendAddsFilesUpToTwelveAndItsCancelReloadsTheLoadedOnes)
{
    core::Global &g = core::global;
    const QString source = save(QStringLiteral("F00.ROH"), 0);
    QStringList names;
    for (int i = 1; i <= 14; ++i) {
        names << path(QStringLiteral("F%1.ROH").arg(i, 2, 10, QLatin1Char('0')));
        QFile::copy(source, names.back());
    }
    QDir(dir.path()).mkdir(QStringLiteral("Other"));
    const QString other = dir.path() + QStringLiteral("/Other/E01.ROH");
    QFile::copy(source, other);
    // The first ten copies, F01..F10, fill slots 0..9.
    display(names.mid(0, 10));

    // Cancelled: the ten are loaded again, the last directory kept.
    g.LastOpenDir = QStringLiteral("/kept/");
    // A cancelled add reloads the ten already loaded and leaves the last directory alone.
    dialogs.answerFiles(kAsk, {}, platform::mrCancel);
    mainwindow::AddSavedGraphFiles(dialog);
    EXPECT_EQ(fileNames(10).back(), "F10.ROH");
    EXPECT_EQ(g.LastOpenDir, "/kept/");
    EXPECT_TRUE(checked());
    EXPECT_EQ(g.Chart1TitleLines[9].left(18), "10: amp=1234.5    ");

    // Three chosen, two taken in the dialog's order; then sorted by path.
    dialogs.answerFiles(kAsk, {names[13], other, names[10]});
    mainwindow::AddSavedGraphFiles(dialog);
    EXPECT_EQ(std::count(g.SavedGraphShown.begin(), g.SavedGraphShown.end(), 1), 12);
    EXPECT_EQ(g.Displays[0].FileName, names[0]);
    EXPECT_EQ(g.Displays[9].FileName, names[9]);
    EXPECT_EQ(g.Displays[10].FileName, names[13]);
    EXPECT_EQ(g.Displays[11].FileName, other);
    EXPECT_EQ(g.LastOpenDir, dir.path() + QStringLiteral("/Other/"));
    EXPECT_TRUE(display(11).visible());
    EXPECT_EQ(g.Chart1TitleLines[11].left(18), "12: amp=1234.5    ");
}

TEST_F(SavedGraphs, RemovingAGraphRenumbersTheOthersAndTheLastSwitchesTheDisplayOff)
{
    core::Global &g = core::global;
    const QString a = save(QStringLiteral("A0001.ROH"), 0, QStringLiteral("first"));
    const QString b = save(QStringLiteral("B0001.ROH"), 1, QStringLiteral("second"));
    const QString c = save(QStringLiteral("C0001.ROH"), 0, QStringLiteral("third"));
    display({a, b, c});

    mainwindow::RemoveSavedGraph(0);
    EXPECT_EQ(fileNames(2), (std::vector<QString>{"B0001.ROH", "C0001.ROH"}));
    EXPECT_EQ(g.Chart1TitleLines, (std::vector<QString>{
                                      "01: amp=20.000    it=2.50 av=16 s=0 b0001.roh: second",
                                      "02: amp=1234.5    it=10.00 av=1 s=0 c0001.roh: third",
                                  }));
    EXPECT_TRUE(display(1).visible());
    EXPECT_FALSE(display(2).visible());
    EXPECT_EQ(g.Displays[2].Loaded, 0);
    EXPECT_TRUE(checked());
    EXPECT_TRUE(g.SavedGraphDisplayed);

    mainwindow::RemoveSavedGraph(1);
    EXPECT_EQ(fileNames(1), std::vector<QString>{"B0001.ROH"});
    mainwindow::RemoveSavedGraph(0);
    EXPECT_FALSE(checked());
    EXPECT_FALSE(g.SavedGraphDisplayed);
    EXPECT_TRUE(g.Chart1TitleLines.empty());
    EXPECT_EQ(g.Displays[0].Loaded, 0);
}

TEST_F(SavedGraphs, AFileTheReaderRefusesLeavesNoSlotNamingIt)
{
    core::Global &g = core::global;
    const QString a = save(QStringLiteral("A0001.ROH"), 0);
    const QString b = save(QStringLiteral("B0001.ROH"), 1);
    // Sorted first, so that it takes the slot A held: a version-70 file cut after its version.
    kit::BinaryWriter damaged;
    damaged.writeSingle(70.0f);
    // "0BAD" sorts before "A0001", so if loaded it would take slot 0.
    damaged.commit(path(QStringLiteral("0BAD.ROH")));
    // A version no reader knows: refused with a message.
    kit::BinaryWriter unknown;
    unknown.writeSingle(45.0f);
    unknown.commit(path(QStringLiteral("0OLD.ROH")));

    display({a, b});
    dialogs.answerFiles(kAsk, {path(QStringLiteral("0BAD.ROH"))});
    EXPECT_THROW(mainwindow::AddSavedGraphFiles(dialog), platform::EInOutError);
    for (int slot = 0; slot < core::SavedGraphSlots; ++slot) {
        SCOPED_TRACE(slot);
        // No slot may name the refused file as loaded, and no slot may be marked shown without a
        // loaded file.
        EXPECT_FALSE(g.Displays[slot].Loaded == 1 && g.Displays[slot].FileName.endsWith(QStringLiteral("0BAD.ROH")));
        EXPECT_FALSE(g.SavedGraphShown[slot] == 1 && g.Displays[slot].Loaded != 1);
    }
    // The display goes on: the next files are shown, and the refused one is not read again.
    display({a, b});
    EXPECT_EQ(fileNames(2), (std::vector<QString>{"A0001.ROH", "B0001.ROH"}));
    EXPECT_EQ(std::count(g.SavedGraphShown.begin(), g.SavedGraphShown.end(), 1), 2);

    dialogs.answerFiles(kAsk, {path(QStringLiteral("0OLD.ROH"))});
    try {
        mainwindow::AddSavedGraphFiles(dialog);
        ADD_FAILURE() << "taken";
    } catch (const platform::EInOutError &e) {
        // An unknown version gives this fixed text with the full path.
        EXPECT_EQ(e.message(), QStringLiteral("Graphic File: ") + path(QStringLiteral("0OLD.ROH")) +
                                   QStringLiteral(" not in Quintelle 4.x or 5.x or 6.x or 7.x format"));
    }
    // Refused as a damaged file is: no slot shows it, and the display goes on with the next files.
    for (int slot = 0; slot < core::SavedGraphSlots; ++slot) {
        SCOPED_TRACE(slot);
        EXPECT_FALSE(g.Displays[slot].Loaded == 1 && g.Displays[slot].FileName.endsWith(QStringLiteral("0OLD.ROH")));
        EXPECT_FALSE(g.SavedGraphShown[slot] == 1 && g.Displays[slot].Loaded != 1);
    }
    display({a, b});
    // Reloaded by a cancelled add into slots 0 and 1: nothing is left shown beyond them, and the
    // refused file is not asked for again.
    dialogs.answerFiles(kAsk, {}, platform::mrCancel);
    mainwindow::AddSavedGraphFiles(dialog);
    EXPECT_EQ(fileNames(2), (std::vector<QString>{"A0001.ROH", "B0001.ROH"}));
    EXPECT_EQ(std::count(g.SavedGraphShown.begin(), g.SavedGraphShown.end(), 1), 2);
    EXPECT_EQ(g.Displays[2].Loaded, 0);
    mainwindow::RemoveSavedGraph(0);
    EXPECT_EQ(fileNames(1), std::vector<QString>{"B0001.ROH"});
    EXPECT_EQ(std::count(g.SavedGraphShown.begin(), g.SavedGraphShown.end(), 1), 1);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(SavedGraphs, EveryDamagedFileOfTheSelectionIsNamed)
{
    const QString a = save(QStringLiteral("A0001.ROH"), 0);
    // Version-70 files cut after their version, around a good one.
    for (const char *name : {"0BAD.ROH", "1BAD.ROH"}) {
        kit::BinaryWriter damaged;
        damaged.writeSingle(70.0f);
        damaged.commit(path(QLatin1String(name)));
    }
    QStringList lines;
    // Selected as 1BAD, A, 0BAD; the error's lines come in path order, 0BAD first.
    try {
        display({path(QStringLiteral("1BAD.ROH")), a, path(QStringLiteral("0BAD.ROH"))});
    } catch (const platform::EInOutError &e) {
        lines = e.message().split(u'\n');
    }
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[0].contains(path(QStringLiteral("0BAD.ROH")))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(path(QStringLiteral("1BAD.ROH")))) << lines[1].toStdString();
    EXPECT_FALSE(checked()) << "the display is off, as after a cancel";
    EXPECT_FALSE(core::global.SavedGraphDisplayed);
}

// Files of no version the program reads and damaged ones are named in one error, each once, in
// the words every graphic file of an unknown format gets; the good ones are not shown.
TEST_F(SavedGraphs, UnknownAndDamagedFilesAreNamedInOneError)
{
    const QString good = save(QStringLiteral("A0001.ROH"), 0);
    // Three first floats: version 45, which no reader knows; a number far outside any version; and
    // 70 with nothing after it.
    const std::pair<const char *, float> firstValues[] = {{"0OLD.ROH", 45.0f}, {"1HUGE.ROH", 1.14314e27f},
                                                          {"2BAD.ROH", 70.0f}};
    for (const auto &[name, version] : firstValues) {
        kit::BinaryWriter file;
        file.writeSingle(version);
        file.commit(path(QLatin1String(name)));
    }
    dialogs.answerFiles(kAsk, {good, path("0OLD.ROH"), path("1HUGE.ROH"), path("2BAD.ROH")});
    const QString format = QStringLiteral(" not in Quintelle 4.x or 5.x or 6.x or 7.x format");
    // One message carries a line per refused file, the two unknown ones in the format text and the
    // cut file as a read past its end.
    dialogs.answer("Graphic File: " + path("0OLD.ROH") + format + "\nGraphic File: " + path("1HUGE.ROH") + format +
                   "\nRead beyond end of file \"" + path("2BAD.ROH") + "\"");
    // Run as a handler, so the error reaches the scripted dialogs as a message instead of escaping
    // the test as an exception.
    platform::RunHandler([this] { mainwindow::DisplaySavedGraph(dialog); });
    EXPECT_EQ(dialogs.unanswered(), 0u);
    // Two dialogs are shown, the last carrying the three error lines separated by two newlines.
    EXPECT_EQ(dialogs.shown().size(), 2) << dialogs.shown().join(" | ").toStdString();
    EXPECT_EQ(dialogs.shown().back().count('\n'), 2) << "one line a file";
    EXPECT_FALSE(checked());
}

TEST_F(SavedGraphs, RedrawFollowsTheZoomByKindOfFile)
{
    core::Global &g = core::global;
    const QString multi = saveMultichannel(QStringLiteral("M0001.ROHX"), QString());
    const QString v70 = save(QStringLiteral("N0001.ROH"), 1);
    const QString v50 = saveVersion50(QStringLiteral("O0001.ROH"), 7);
    display({v50, v70, multi});
    // Sorted by path: slot 0 is the multichannel file, slot 1 the version-70 file, slot 2 the
    // version-50 file.
    ASSERT_EQ(fileNames(3), (std::vector<QString>{"M0001.ROHX", "N0001.ROH", "O0001.ROH"}));
    EXPECT_EQ(display(2).count(), kLast - kFirst + 1) << "version 50: its channel's displayed pixels";

    // A zoom to 700 .. 800 nm: channel 0 shows pixels 999 .. 1201.
    g.CursorWavelength = 750;
    chart.bottomAxis().setMinMax(700, 800);
    g.WavelengthCoefs[0] = {200.5, 0.5, 0, 0, 0};  // the channel's wavelengths as they are now
    mainwindow::MainChartZoom();
    EXPECT_EQ(display(2).count(), 1201 - 999 + 1);
    // With the new coefficients, pixel 999 is 200.5 + 499.5 = 700 nm, the zoom's left edge.
    EXPECT_DOUBLE_EQ(display(2).x(0), 200.5 + 0.5 * 999);
    EXPECT_EQ(display(2).y(0), 7.0);
    EXPECT_EQ(display(1).count(), kLast - kFirst + 1) << "version 70: the file's own pixels";
    // The version-70 file keeps its own wavelengths: 600 + 0.25 * 10 = 602.5 nm.
    EXPECT_DOUBLE_EQ(display(1).x(0), 602.5);
    EXPECT_EQ(display(0).count(), kLast - kFirst + 1) << "multichannel: kept";
    // The multichannel curve keeps the wavelengths it was drawn with: 200 + 0.5 * 10 = 205 nm.
    EXPECT_DOUBLE_EQ(display(0).x(0), 205);

    // With the spline on and few pixels on screen: the spline over the axis range +- 1 nm.
    g.SplineEnabled[1] = 1;
    g.MaxChartPoints = 1000;
    mainwindow::MainChartZoom();
    ASSERT_GT(display(1).count(), 400);
    EXPECT_GE(display(1).x(0), 699.0);
    EXPECT_LE(display(1).x(display(1).count() - 1), 801.0);
    // The file is flat at 20, so the spline's middle point must be 20 too.
    EXPECT_NEAR(display(1).y(display(1).count() / 2), 20.0, 1e-9);
    EXPECT_EQ(g.Chart1TitleLines[2].left(18), "03: amp=7.0000    ") << "titles rewritten";
}

TEST_F(SavedGraphs, AGraphOfAnInactiveChannelAlignsTheDisplayedRangesOnTheConfiguredPixels)
{
    core::Global &g = core::global;
    const QString b = save(QStringLiteral("B0001.ROH"), 1);
    g.ChannelActive[1] = 0;
    g.DisplayStartPixel[1] = 100;  // 625 nm
    g.DisplayStopPixel[1] = 1000;  // 850 nm
    g.MeasConfigs[0].StopPixel = 1500;
    display({b});
    // Common range 205 .. 1200 nm: channel 0 from pixel 9 to 2001, bounded by its configured
    // 10 .. 1500; channel 1 from below its first pixel to beyond its last, bounded by 10 .. 2000.
    EXPECT_EQ(g.DisplayStartPixel[0], kFirst);
    EXPECT_EQ(g.DisplayStopPixel[0], 1500);
    EXPECT_EQ(g.DisplayStartPixel[1], kFirst);
    EXPECT_EQ(g.DisplayStopPixel[1], kLast);
}

TEST_F(SavedGraphs, TheModeCommandsClearTheGraphsButScopeModeKeepsThem)
{
    core::Global &g = core::global;
    const QString a = save(QStringLiteral("A0001.ROH"), 0);
    display({a});
    // Scope mode keeps the saved graphs, while irradiance mode clears them, their slots and the
    // chart's title lines.
    core::ScopebuttonClick();
    EXPECT_TRUE(checked()) << "scope mode keeps them";
    EXPECT_EQ(g.Displays[0].Loaded, 1);
    core::IrrbuttonClick();
    EXPECT_FALSE(checked());
    EXPECT_EQ(g.Displays[0].Loaded, 0);
    EXPECT_TRUE(chart.titleLines().isEmpty());
}

// --- the popup on a curve --------------------------------------------------------------------------

class SeriesPopup : public SavedGraphs {
protected:
    void SetUp() override
    {
        SavedGraphs::SetUp();
        // These serials appear in the show-info text checked below.
        core::SetFixedText(core::global.SecureBlocks[0].SerialNumber, QStringLiteral("SER0"));
        core::SetFixedText(core::global.SecureBlocks[1].SerialNumber, QStringLiteral("SER1"));
    }
    static bool rightClick(int series) { return mainwindow::PrepareSeriesPopup(series, Qt::RightButton); }
    static QString caption(const char *item) { return core::MainUi().caption(QString::fromLatin1(item)); }
    static bool visible(const char *item) { return core::MainUi().visible(QString::fromLatin1(item)); }
    static QByteArray bytes(const QString &file) { return kit::ReadFileBytes(file); }
    static QStringList dataFiles() { return QDir(core::global.DataDir).entryList(QDir::Files, QDir::Name); }
};

TEST_F(SeriesPopup, ItsItemsFollowTheKindOfCurveClicked)
{
    core::Global &g = core::global;
    // Names are set directly, with no files behind them, since only the popup's captions and
    // visibility are checked.
    g.Displays[7].FileName = path("X0001.ROH");
    g.Displays[11].FileName = path("Y0001.ROHX");
    g.ExperimentFiles[0] = "E0001.ROH";
    g.ExperimentFiles[1] = "E0001.ROHX";
    struct Case {
        int series;
        const char *deactivate;
        const char *save;
        bool saveShown, infoShown;
        uint8_t channel, slot;
    } const cases[] = {
        {0, "&DeActivate Master", "Save Spectru&m", true, false, 0, 100},
        {1, "&DeActivate Slave1", "Save Spectru&m", false, false, 1, 100},  // multichannel next names
        {8 + 7, "&DeActivate display08", "E&dit Comment", true, false, 100, 7},
        {8 + 11, "&DeActivate display12", "E&dit Comment", true, true, 100, 11},
        {21, "&DeActivate Master_PCS", "E&dit Comment", false, false, 100, 100},  // nothing to act on
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.series);
        ASSERT_TRUE(rightClick(c.series));
        EXPECT_EQ(caption("mDeActivate"), c.deactivate);
        EXPECT_EQ(caption("SaveSpectrum1"), c.save);
        EXPECT_EQ(visible("SaveSpectrum1"), c.saveShown);
        EXPECT_EQ(visible("ShowInfo1"), c.infoShown);
        EXPECT_EQ(g.ClickedChannel, c.channel);
        EXPECT_EQ(g.ClickedSavedGraph, c.slot);
        EXPECT_EQ(g.ClickedSeries, c.series);
    }
    // A lamp-line curve and a left click change nothing and open nothing.
    ASSERT_TRUE(rightClick(0));
    // A lamp-line curve and a left click both return false and leave the state of the previous
    // right click in place.
    EXPECT_FALSE(rightClick(mainwindow::FirstLampSeries + 2));
    EXPECT_FALSE(mainwindow::PrepareSeriesPopup(8, Qt::LeftButton));
    EXPECT_EQ(caption("mDeActivate"), "&DeActivate Master");
    EXPECT_EQ(g.ClickedSeries, 0);
    EXPECT_EQ(g.ClickedChannel, 0);
}

TEST_F(SeriesPopup, DeActivateSwitchesAChannelOffOrRemovesAGraph)
{
    core::Global &g = core::global;
    const QString a = save("A0001.ROH", 0);
    const QString b = save("B0001.ROH", 1);
    display({a, b});
    // Removing slot 0 moves B down into it, so slot 1's curve is hidden.
    ASSERT_TRUE(rightClick(8 + 0));
    mainwindow::DeActivateClickedCurve();
    EXPECT_EQ(fileNames(1), std::vector<QString>{"B0001.ROH"});
    EXPECT_FALSE(display(1).visible());

    ASSERT_TRUE(rightClick(1));
    mainwindow::DeActivateClickedCurve();
    // Deactivating a live channel's curve switches the channel off and hides only its curve.
    EXPECT_EQ(g.ChannelActive[1], 0);
    EXPECT_FALSE(chart.series(1).visible());
    EXPECT_TRUE(chart.series(0).visible());
}

TEST_F(SeriesPopup, LinePropertiesConfirmedWriteLinesIniAndCancelledChangeNothing)
{
    core::Global &g = core::global;
    core::Global::ChartSeriesLine offered{};
    auto edit = [&](const platform::DialogRequest &r) {
        // The editor is the form the dialog request carries; the callback records its starting
        // pen, then sets red, width 3, style 2.
        auto *editor = static_cast<mainwindow::TLineEditor *>(r.form);
        offered = editor->line();
        editor->setLine({255, 3, 2, true});  // red, 3 pixels, small dots
    };
    const QString lines = dir.file("lines.ini");
    // Cancelled: no file, the curve as it was.
    g.ChartSeriesLines[9] = {0x00FF00, 2, 1, false};
    mainwindow::ApplyChartSeriesLines();
    ASSERT_TRUE(rightClick(8 + 1));
    dialogs.then("Line Editor: display02", edit, platform::mrCancel);
    EXPECT_FALSE(mainwindow::EditClickedCurveLine());
    EXPECT_FALSE(QFile::exists(lines));
    EXPECT_EQ(display(1).color(), QColor(0, 255, 0));
    EXPECT_EQ(display(1).penStyle(), platform::PenStyle::Dash);
    EXPECT_EQ(offered.Color, 0x00FF00) << "the editor starts from the curve's pen";
    EXPECT_EQ(offered.Width, 2);
    EXPECT_EQ(offered.Style, 1);

    // Confirmed: the curve and "lines.ini", three lines per curve.
    dialogs.then("Line Editor: display02", edit, platform::mrOk);
    EXPECT_TRUE(mainwindow::EditClickedCurveLine());
    EXPECT_EQ(display(1).color(), QColor(255, 0, 0));
    EXPECT_EQ(display(1).penWidth(), 3);
    EXPECT_EQ(display(1).penStyle(), platform::PenStyle::SmallDots);
    QByteArray expected;
    // "lines.ini" holds three lines per curve for twenty curves; only curve 9 differs from the
    // defaults.
    for (int i = 0; i < 20; ++i)
        expected += i == 9 ? "255\r\n3\r\n5\r\n" : "0\r\n1\r\n0\r\n";
    EXPECT_EQ(bytes(lines), expected);

    // A live channel's curve likewise.
    ASSERT_TRUE(rightClick(0));
    dialogs.then("Line Editor: Master", edit, platform::mrOk);
    EXPECT_TRUE(mainwindow::EditClickedCurveLine());
    EXPECT_EQ(chart.series(0).penWidth(), 3);
    // The master is curve 0, so its three lines come first in the file.
    EXPECT_EQ(bytes(lines).left(11), "255\r\n3\r\n5\r\n");
}

TEST_F(SeriesPopup, SaveSpectrumWritesTheFirstNextNameAndAdvancesTheNames)
{
    core::Global &g = core::global;
    g.ExperimentName = "Run";
    files::NewExperimentFileNames();
    ASSERT_EQ(g.ExperimentFiles[0], "RUN0001.ROH");
    // Channel 1's flat line taken as a scan measured with its settings.
    g.ScanConfigKnown[1] = true;
    g.ScanConfigs[1] = g.MeasConfigs[1];
    ASSERT_TRUE(rightClick(1));
    mainwindow::SaveSpectrumOrEditComment();
    EXPECT_EQ(dataFiles(), QStringList{"RUN0001.ROH"});
    int16_t channel = -1;
    core::MeasConfig config{};
    ASSERT_TRUE(files::ReadSpectrumFile(0, path("RUN0001.ROH"), channel, config));
    EXPECT_EQ(channel, 1) << "the clicked channel's spectrum";
    EXPECT_EQ(g.ExperimentFiles[0], "RUN0002.ROH");
    EXPECT_EQ(core::MainUi().panelText(core::StatusBarName(0), 1), "File: RUN0002.ROH");
    EXPECT_FALSE(g.SaveInProgress);

    // A save that fails leaves the scans copied again and the names as they were.
    g.DataDir = dir.path() + "/missing/";
    EXPECT_THROW(mainwindow::SaveSpectrumOrEditComment(), platform::EInOutError);
    EXPECT_FALSE(g.SaveInProgress);
    EXPECT_EQ(g.ExperimentFiles[0], "RUN0002.ROH");
}

// A channel that has taken no scan has no spectrum to save: nothing is written, the names stay,
// and the user is told.
TEST_F(SeriesPopup, SaveSpectrumOfAChannelWithoutAScanWritesNothing)
{
    core::Global &g = core::global;
    g.ExperimentName = "Run";
    files::NewExperimentFileNames();
    ASSERT_TRUE(rightClick(1));
    dialogs.answer("No spectrum saved for Slave1: no scan taken yet");
    mainwindow::SaveSpectrumOrEditComment();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dataFiles(), QStringList{});
    EXPECT_EQ(g.ExperimentFiles[0], "RUN0001.ROH");
}

TEST_F(SeriesPopup, EditCommentRewritesTheCommentFileAndTheTitleLine)
{
    core::Global &g = core::global;
    const QString a = save("A0001.ROH", 0, "first");
    const QString c = save("C0001.ROH", 0);
    display({a, c});

    // Confirmed: the existing file, found whatever its case, gets the new comment.
    ASSERT_TRUE(rightClick(8 + 0));
    // The answer's text is the new comment; it is written in Latin-1, hence the bytes checked
    // below.
    dialogs.answer("Edit comments for file: A0001.ROH", platform::mrOk, QString::fromUtf8("Größe"));
    mainwindow::SaveSpectrumOrEditComment();
    EXPECT_EQ(dialogs.requests().back().caption, "Comments");
    EXPECT_EQ(dialogs.requests().back().value, "first");
    EXPECT_EQ(bytes(path("A0001.RCM")), "Gr\xf6\xdf" "e");
    EXPECT_EQ(g.Chart1TitleLines[0], QString::fromUtf8("01: amp=1234.5    it=10.00 av=1 s=0 a0001.roh: Größe"));
    EXPECT_EQ(chart.titleLines()[0], g.Chart1TitleLines[0]);

    // Cancelled without a comment file: a new one in the comment extension's case, empty.
    ASSERT_TRUE(rightClick(8 + 1));
    dialogs.answer("Edit comments for file: C0001.ROH", platform::mrCancel, "ignored");
    mainwindow::SaveSpectrumOrEditComment();
    // With no comment file, the cancel still creates one, empty and in the lower-case extension
    // `CommentExtension` gives for ".ROH".
    EXPECT_TRUE(dataFiles().contains("C0001.rcm"));
    EXPECT_EQ(bytes(path("C0001.rcm")), QByteArray());
    EXPECT_EQ(g.Chart1TitleLines[1], "02: amp=1234.5    it=10.00 av=1 s=0 c0001.roh: ");
}

TEST(SeriesPopupComments, EachSpectrumExtensionHasItsCommentExtension)
{
    // Each spectrum extension maps to its comment extension in lower case, whatever its own case.
    // An unknown extension, a bare name, or a dot only in a directory gives an empty result.
    const char *const cases[][2] = {
        {"a.ROH", ".rcm"},   {"a.abs", ".acm"},   {"a.TRM", ".tcm"},   {"a.Irr", ".icm"},
        {"a.ROHX", ".rcmx"}, {"a.ABSX", ".acmx"}, {"a.trmx", ".tcmx"}, {"a.IRRX", ".icmx"},
        {"a.TRMY", ""},      {"TRM", ""},         {"dir.TRM/a", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(mainwindow::CommentExtension(QString::fromLatin1(c[0])), QString::fromLatin1(c[1])) << c[0];
}

TEST_F(SeriesPopup, EditCommentOnAFileOfNoSpectrumExtensionIsRefusedAndWritesNothing)
{
    core::Global &g = core::global;
    const QString a = save("A0001.ROH", 0);
    for (const char *name : {"A0001", "A0001.DAT"}) {
        SCOPED_TRACE(name);
        const QString other = path(QString::fromLatin1(name));
        QFile::copy(a, other);
        // A name of no spectrum kind gives no comment line: its slot's line is laid down all the same.
        display({a, other});
        ASSERT_EQ(g.Chart1TitleLines.size(), 2u);
        EXPECT_TRUE(g.Chart1TitleLines[1].startsWith("02: amp=1234.5")) << g.Chart1TitleLines[1].toStdString();
        EXPECT_TRUE(g.Chart1TitleLines[1].endsWith("a0001.roh: ")) << "line 1 is slot 1's";
        const QStringList before = dataFiles();
        const QByteArray spectrum = bytes(other);
        ASSERT_TRUE(rightClick(8 + 0));
        dialogs.answer(QStringLiteral("No comments can be kept for %1: it is not a spectrum file").arg(QLatin1String(name)));
        mainwindow::SaveSpectrumOrEditComment();
        EXPECT_EQ(dataFiles(), before);
        EXPECT_EQ(bytes(other), spectrum);
        EXPECT_EQ(g.Chart1TitleLines[0].left(18), "01: amp=1234.5    ");
        // Switches the display off so the next pass opens it afresh.
        mainwindow::DisplaySavedGraph(dialog);  // off again
    }
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(SeriesPopup, ShowInfoDescribesTheChannelsOfAMultichannelFile)
{
    core::Global &g = core::global;
    const QString one = saveMultichannel("O0001.ROHX", "one block");
    g.MergeSettings.MergeEnabled = true;
    // Both channels in merge group 1, named "Pair", so P0001.ROHX is written with two blocks.
    g.MergeSettings.MergeGroup = {1, 1};
    g.MergeSettings.MergeGroupName[0] = "Pair";
    g.ExperimentFiles[0] = g.ExperimentFiles[1] = "P0001.ROHX";
    files::SaveSpectrumFilesX();
    const QString pair = path("P0001.ROHX");
    g.MergeSettings.MergeEnabled = false;
    display({one, pair});
    const QChar cr(13);
    const QString head = QStringLiteral("File: %1") + cr + "Comments: %2" + cr + "Number of Channels in file: %3" + cr + cr +
                         "Channel info: " + cr + cr;
    // 200 + 0.5 * 2000 = 1200 nm is channel 0's last pixel; a lone block is followed by "; ", a
    // block of a pair by a space.
    const QString block0 = QStringLiteral("C1 Serialnr = SER0%1Wavelength range: 205.00 to 1200.00 nm") + cr +
                           "C1 Inttime  = 10.00 ms;  NrOfAvg = 1;  Smoothing = 0";
    // 600 + 0.25 * 2000 = 1100 nm is channel 1's last pixel.
    const QString block1 = QStringLiteral("C2 Serialnr = SER1 Wavelength range: 602.50 to 1100.00 nm") + cr +
                           "C2 Inttime  = 2.50 ms;  NrOfAvg = 16;  Smoothing = 0";
    struct Case {
        int slot;
        QString text;
    } const cases[] = {
        {0, head.arg(one, "one block").arg(1) + block0.arg("; ")},
        {1, head.arg(pair, QString()).arg(2) + block0.arg(" ") + cr + cr + block1},
    };
    for (const Case &c : cases) {
        ASSERT_TRUE(rightClick(8 + c.slot));
        ASSERT_TRUE(visible("ShowInfo1"));
        dialogs.answer("Number of Channels in file");
        mainwindow::ShowSavedGraphInfo();
        EXPECT_EQ(dialogs.shown().back(), c.text);
        EXPECT_EQ(dialogs.requests().back().type, platform::MsgDlgType::Information);
    }

    // A header of no channel, or of more than eight, shows nothing.
    files::TMergedHeader header;
    header.ChannelCount = 1;
    EXPECT_FALSE(mainwindow::SavedGraphInfoText(one, header).isEmpty());
    // A header claiming no channel, or nine, gives empty text, so nothing is shown.
    for (uint8_t n : {0, 9}) {
        header.ChannelCount = n;
        EXPECT_TRUE(mainwindow::SavedGraphInfoText(one, header).isEmpty()) << int(n);
    }
}

} // namespace savedgraphs_test
