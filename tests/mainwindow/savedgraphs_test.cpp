#include "chart_fixture.h"
#include "core/acquisition/modecommands.h"
#include "core/device/windowconfig.h"
#include "files/spectrumfile70.h"
#include "files/spectrumfile73.h"
#include "mainwindow/TForm1.h"
#include "mainwindow/mainchartcursor.h"
#include "mainwindow/savedgraphs.h"
#include "state/hooks.h"
#include "state/kit/binstream.h"
#include "state/kit/textfile.h"

#include <QDir>

using testsupport::MainChartFixture;

namespace {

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
        g.WavelengthCoefs[0] = {200, 0.5, 0, 0, 0};
        g.WavelengthCoefs[1] = {600, 0.25, 0, 0, 0};
        g.NrOfPixels = kPixels;
        for (int p = 0; p < core::MaxPixels; ++p) {
            g.ScopeData[0][p] = 1234.5;
            g.ScopeData[1][p] = 20;
        }
        g.CursorWavelength = 700;
        core::MainUi().setChecked(QStringLiteral("SuppressSaveCommentsDialog1"), true);
        hooks.install(&core::Hooks::ConfigureChart, mainwindow::ConfigureChart);
        hooks.install(&core::Hooks::SetLeftAxis, mainwindow::SetLeftAxis);
        hooks.install(&core::Hooks::ClearSavedGraphs, mainwindow::ClearSavedGraphs);
        dialog.filter = QStringLiteral("Graph - Scope Mode|*.roh;*.rohx|Graph - Absorbance Mode|*.abs;*.absx");
        dialog.filterIndex = 2;
        dialog.multiSelect = true;
    }

    static QString path(const QString &name) { return core::global.DataDir + name; }
    // A version-70 file of the channel, with its comment file when a comment is given.
    static QString save(const QString &name, int ch, const QString &comment = {})
    {
        files::SaveSpectrumFile(path(name), static_cast<int16_t>(ch));
        if (!comment.isNull())
            kit::WriteFileBytes(path(name.left(name.lastIndexOf(u'.'))) + QStringLiteral(".RCM"), comment.toLatin1());
        return path(name);
    }
    // A one-block multichannel file of channel 0 with its comment file.
    static QString saveMultichannel(const QString &name, const QString &comment)
    {
        core::Global &g = core::global;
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
    platform::ChartSeries &display(int slot) { return chart.series(mainwindow::FirstDisplaySeries + slot); }
    static bool checked() { return core::MainUi().checked(QStringLiteral("DisplaySavedGraph1")); }

    core::HookRegistration hooks;
    mainwindow::FileDialogDef dialog;
};

} // namespace

TEST_F(SavedGraphs, DisplayShowsTheFilesSortedByPathWithTheirTitleLines)
{
    core::Global &g = core::global;
    const QString b = save(QStringLiteral("B0001.ROH"), 1, QStringLiteral("second"));
    const QString a = save(QStringLiteral("A0001.ROH"), 0, QStringLiteral("first"));
    const QString c = saveMultichannel(QStringLiteral("C0001.ROHX"), QStringLiteral("third"));
    g.MeasMode = core::ModeAbsorbance;
    chart.leftAxis().setMinMax(0, 4);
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
    EXPECT_EQ(chart.titleLines(), QStringList({g.Chart1TitleLines[0], g.Chart1TitleLines[1], g.Chart1TitleLines[2]}));
    for (int slot = 0; slot < 3; ++slot) {
        EXPECT_TRUE(display(slot).visible()) << slot;
        EXPECT_EQ(display(slot).title(), fileNames(3)[slot]);
    }
    EXPECT_FALSE(display(3).visible());
    EXPECT_EQ(g.SavedGraphChannel[0], 0);
    EXPECT_EQ(g.SavedGraphChannel[1], 1);
    EXPECT_EQ(display(1).count(), kLast - kFirst + 1);
    EXPECT_DOUBLE_EQ(display(1).x(0), 602.5);

    // The axis of the files' mode (scope), not of the measurement's.
    EXPECT_EQ(chart.leftAxis().title(), "Counts");
    EXPECT_DOUBLE_EQ(chart.leftAxis().minimum(), -100);
    EXPECT_DOUBLE_EQ(chart.leftAxis().maximum(), 16500);
    EXPECT_EQ(chart.legendTopPos(), std::lround(100.0 * chart.plotArea().top() / chart.height()));
    EXPECT_GT(chart.legendTopPos(), 0);
    EXPECT_TRUE(checked());
    EXPECT_TRUE(g.SavedGraphDisplayed);
    EXPECT_EQ(g.LastOpenDir, g.DataDir);
}

TEST_F(SavedGraphs, OneTwelveAndThirteenFilesTheThirteenthWithAMessage)
{
    core::Global &g = core::global;
    const QString source = save(QStringLiteral("F00.ROH"), 0);
    QStringList thirteen;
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
    g.LastOpenDir = dir.path() + QStringLiteral("/");
    for (bool cancel : {false, true}) {
        SCOPED_TRACE(cancel);
        display({a});
        EXPECT_EQ(dialogs.requests().back().value, cancel ? g.DataDir : dir.path() + QStringLiteral("/"))
            << "the last directory shown";
        ASSERT_TRUE(checked());
        chart.leftAxis().setTitle("file's");
        if (cancel) {
            dialogs.answerFiles(kAsk, {}, platform::mrCancel);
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
    display(names.mid(0, 10));

    // Cancelled: the ten are loaded again, the last directory kept.
    g.LastOpenDir = QStringLiteral("/kept/");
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

TEST_F(SavedGraphs, RedrawFollowsTheZoomByKindOfFile)
{
    core::Global &g = core::global;
    const QString multi = saveMultichannel(QStringLiteral("M0001.ROHX"), QString());
    const QString v70 = save(QStringLiteral("N0001.ROH"), 1);
    const QString v50 = saveVersion50(QStringLiteral("O0001.ROH"), 7);
    display({v50, v70, multi});
    ASSERT_EQ(fileNames(3), (std::vector<QString>{"M0001.ROHX", "N0001.ROH", "O0001.ROH"}));
    EXPECT_EQ(display(2).count(), kLast - kFirst + 1) << "version 50: its channel's displayed pixels";

    // A zoom to 700 .. 800 nm: channel 0 shows pixels 999 .. 1201.
    g.CursorWavelength = 750;
    chart.bottomAxis().setMinMax(700, 800);
    g.WavelengthCoefs[0] = {200.5, 0.5, 0, 0, 0};  // the channel's wavelengths as they are now
    mainwindow::MainChartZoom();
    EXPECT_EQ(display(2).count(), 1201 - 999 + 1);
    EXPECT_DOUBLE_EQ(display(2).x(0), 200.5 + 0.5 * 999);
    EXPECT_EQ(display(2).y(0), 7.0);
    EXPECT_EQ(display(1).count(), kLast - kFirst + 1) << "version 70: the file's own pixels";
    EXPECT_DOUBLE_EQ(display(1).x(0), 602.5);
    EXPECT_EQ(display(0).count(), kLast - kFirst + 1) << "multichannel: kept";
    EXPECT_DOUBLE_EQ(display(0).x(0), 205);

    // With the spline on and few pixels on screen: the spline over the axis range +- 1 nm.
    g.SplineEnabled[1] = 1;
    g.MaxChartPoints = 1000;
    mainwindow::MainChartZoom();
    ASSERT_GT(display(1).count(), 400);
    EXPECT_GE(display(1).x(0), 699.0);
    EXPECT_LE(display(1).x(display(1).count() - 1), 801.0);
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
    core::ScopebuttonClick();
    EXPECT_TRUE(checked()) << "scope mode keeps them";
    EXPECT_EQ(g.Displays[0].Loaded, 1);
    core::IrrbuttonClick();
    EXPECT_FALSE(checked());
    EXPECT_EQ(g.Displays[0].Loaded, 0);
    EXPECT_TRUE(chart.titleLines().isEmpty());
}
