/*
 * Checks TChannelStatusBar, which draws one channel's status panels from the texts in the window
 * model. It checks panels laid side by side across the bar with the last shown one stretching, and
 * text fitting at the main window's width. It also checks bars of one window aligning their
 * columns and StatusPanelWidths dropping whole panels on a narrow bar. The last tests cover the
 * saturation indicator drawn from callbacks and repaints limited to changed cells once per frame.
 * The ChannelStatusBar fixture resets the model and uses a wide bar on a white palette, so dark
 * pixels mean ink.
 */
#include "core/device/windowconfig.h"
#include "files/experimentnames.h"
#include "mainwindow/window/TChannelStatusBar.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainmenu.h"
#include "pixels.h"
#include "program_fixture.h"
#include "settle.h"
#include "state/windowmodel.h"

#include <QCoreApplication>
#include <QImage>
#include <QPaintEvent>
#include <QPainter>
#include <gtest/gtest.h>

namespace statusbar_test {

using mainwindow::TChannelStatusBar;
using testsupport::ChangedArea;
using testsupport::CountPixels;

// Lightness below 80 counts as text ink against the white palette the fixture sets.
bool dark(QColor c) { return c.lightness() < 80; }

class ChannelStatusBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Resetting the model before and after each test keeps panel texts set by one test out of
        // the next.
        testsupport::ResetWindowModel();
        mainwindow::InitMainUi();
        bar.resize(2400, 22);
        QPalette pal = bar.palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        bar.setPalette(pal);
    }
    void TearDown() override { testsupport::ResetWindowModel(); }

    // All grabs are converted to one pixel format so images compare equal pixel by pixel.
    QImage render() { return bar.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    // The bar named StatusBarSlave3 serves channel 3, as the first test checks.
    TChannelStatusBar bar{QStringLiteral("StatusBarSlave3")};
};

TEST_F(ChannelStatusBar, PanelsShowTheModelTextsSideBySideAndTheLastShownTakesTheRest)
{
    EXPECT_EQ(bar.channel(), 3);
    EXPECT_EQ(bar.displayedText(1), "Filename: TOP00004.ROH");
    int left = 0;
    // Each panel starts where the previous one ends, so the bar has no gaps and the widths add up
    // to the whole bar.
    for (int p = 0; p < mainwindow::StatusPanelCount; ++p) {
        SCOPED_TRACE(p);
        const QRect cell = bar.panelRect(p);
        EXPECT_EQ(cell.left(), left);
        EXPECT_EQ(cell.height(), 22);
        left += cell.width();
    }
    EXPECT_EQ(left, 2400) << "the temperature panel stretches to the end";

    // A text change paints inside its own panel only.
    const QImage before = render();
    core::MainUi().setPanelText("StatusBarSlave3", 2, "Amplitude: 1234,56");
    const QImage after = render();
    const QRect area = ChangedArea(before, after);
    ASSERT_FALSE(area.isEmpty());
    // ChangedArea is the box around all differing pixels; it must lie within panel 2.
    EXPECT_TRUE(bar.panelRect(2).contains(area)) << area.x() << "," << area.width();

    // An empty panel shows nothing; without a temperature the pending panel takes the rest.
    core::MainUi().setPanelText("StatusBarSlave3", 7, "");
    core::MainUi().setPanelText("StatusBarSlave3", 10, "");
    const QImage image = render();
    // Inset by two pixels so the panel's border isn't counted as text.
    EXPECT_EQ(CountPixels(image, bar.panelRect(7).adjusted(2, 2, -2, -2), dark), 0);
    // With both texts empty, panel 10 gets no width and panel 9 runs to the bar's last pixel.
    EXPECT_TRUE(bar.panelRect(10).isEmpty());
    EXPECT_EQ(bar.panelRect(9).right(), 2399);
}

TEST_F(ChannelStatusBar, AtTheMainWindowsDefaultWidthEveryPanelHoldsItsText)
{
    bar.resize(mainwindow::MainWindowWidth, 22);
    core::WindowModel &ui = core::MainUi();
    const QString name = bar.barName();
    // A channel waiting for its trigger, and a cooled one counting down a burst.
    const std::vector<QStringList> states = {
        {"VIRT1", "File: KELMORA0001.ROH", "Amplitude: -0,09999", "Smoothing: 0", "Spline: OFF", "",
         "Inttime: 10.00 ms", "Averages: 100", "123456", "Waiting for ext. trigger", ""},
        {"Master", "File: TOP00001.ROH", "Amplitude: 12.345", "Smoothing: 10", "Spline: ON", "",
         "Inttime: 100.00 ms", "Averages: 10", "4", "3", "T= -20.0 C"},
    };
    for (const QStringList &texts : states) {
        SCOPED_TRACE(texts.last().toStdString());
        // Texts must be set before panelRect is read, since the widths follow the current texts.
        for (int p = 0; p < mainwindow::StatusPanelCount; ++p)
            ui.setPanelText(name, p, texts[p]);
        for (int p = 0; p < mainwindow::StatusPanelCount; ++p) {
            if (texts[p].isEmpty())
                continue;
            SCOPED_TRACE(texts[p].toStdString());
            // Border and two pixels on each side of the text.
            const QRect cell = bar.panelRect(p);
            EXPECT_GE(cell.width(), bar.fontMetrics().horizontalAdvance(texts[p]) + 6);
            EXPECT_LT(cell.right(), mainwindow::MainWindowWidth);
        }
        QFont bold = bar.font();
        bold.setBold(true);
        // The saturation panel is sized for the bold word however wide its model text is.
        EXPECT_GE(bar.panelRect(mainwindow::SaturationPanel).width(), QFontMetrics(bold).horizontalAdvance("Saturated") + 2);
    }
}

// The main window at its resource width with two channels: every panel shows its whole text or
// gives way whole, the first channel waiting for its trigger, then with a long experiment name.
class StatusBarsInTheMainWindow : public testsupport::ProgramFixture {};

TEST_F(StatusBarsInTheMainWindow, AtTheResourceWidthNoPanelShowsACutText)
{
    using mainwindow::Form1;
    ASSERT_TRUE(platform::virt::AddInstrument(instrument("A")));
    ASSERT_TRUE(platform::virt::AddInstrument(instrument("B")));
    // CreateForms sets Form1, which the assertion below needs before anything is shown.
    mainwindow::CreateForms();
    ASSERT_NE(Form1, nullptr);
    Form1->showNormal();
    Form1->resize(mainwindow::MainWindowWidth, Form1->height());
    // SettleFrames lets the pending layout and paint run, so panel rects reflect the resize.
    testsupport::SettleFrames();
    auto expectWholeOrNone = [](const char *state) {
        SCOPED_TRACE(state);
        int gone = 0;
        for (int ch = 0; ch < 2; ++ch) {
            const TChannelStatusBar *bar = Form1->StatusBars[static_cast<std::size_t>(ch)];
            EXPECT_TRUE(bar->isVisible());
            EXPECT_LE(bar->width(), mainwindow::MainWindowWidth);
            for (int p = 0; p < mainwindow::StatusPanelCount; ++p) {
                QFont bold = bar->font();
                bold.setBold(true);
                // Worked as in the test above: the saturation panel needs the bold word plus 2,
                // any other panel its displayed text plus 6.
                const int needed = p == mainwindow::SaturationPanel
                                       ? QFontMetrics(bold).horizontalAdvance("Saturated") + 2
                                       : bar->fontMetrics().horizontalAdvance(bar->displayedText(p)) + 6;
                const QRect cell = bar->panelRect(p);
                // A panel that gives way has an empty rect and is counted, while any panel shown
                // must fit its whole text.
                gone += cell.isEmpty();
                if (!cell.isEmpty()) {
                    EXPECT_GE(cell.width(), needed) << "channel " << ch << " panel " << p << ": "
                                                    << bar->displayedText(p).toStdString();
                }
                EXPECT_LE(cell.right(), bar->width() - 1);
            }
        }
        return gone;
    };
    core::MainUi().setPanelText(core::StatusBarName(0), core::TriggerPanel, "Waiting for ext. trigger");
    testsupport::SettleFrames();
    // The count is not checked here; only that whatever is shown fits.
    expectWholeOrNone("waiting for the trigger");

    core::global.ExperimentName = "Reflection_probe_left_bench_series";
    files::NewExperimentFileNames();
    core::ShowFileNamesInStatusBars();
    testsupport::SettleFrames();
    // The experiment name appears upper-cased in the file name, making panel 1 wide enough to
    // force a panel out.
    EXPECT_EQ(core::MainUi().panelText(core::StatusBarName(0), 1), "File: REFLECTION_PROBE_LEFT_BENCH_SERIES0001.ROH");
    EXPECT_GT(expectWholeOrNone("a long experiment name"), 0) << "a panel gave way";
}

TEST_F(ChannelStatusBar, TheBarsOfOneWindowLineUpTheirPanels)
{
    QWidget window;
    TChannelStatusBar master(QStringLiteral("StatusBarMaster"), &window);
    TChannelStatusBar slave(QStringLiteral("StatusBarSlave1"), &window);
    master.resize(1600, 22);
    slave.resize(1600, 22);
    core::MainUi().setPanelText("StatusBarMaster", 0, "Reflection probe, left bench");
    core::MainUi().setPanelText("StatusBarSlave1", 0, "VIRT2");
    // Bars sharing a parent line their panels up on the same left edges whatever their own texts.
    for (int p = 0; p < mainwindow::StatusPanelCount; ++p)
        EXPECT_EQ(slave.panelRect(p).left(), master.panelRect(p).left()) << p;
    const int alignedFile = slave.panelRect(1).left();

    // A bar that is hidden no longer widens the others' columns.
    master.hide();
    testsupport::SettleFrames();
    // With the master hidden, its long name no longer sets the column width, so the slave's file
    // panel moves left.
    EXPECT_LT(slave.panelRect(1).left(), alignedFile);
    master.show();
    testsupport::SettleFrames();
    EXPECT_EQ(slave.panelRect(1).left(), alignedFile);
}

TEST_F(ChannelStatusBar, OnANarrowBarTheLeastImportantPanelsGiveWayWholeFirst)
{
    using Widths = mainwindow::StatusPanelWidthTable;
    // With 1100 and eleven shown, the 80 spare goes to the last panel: 70 + 80 = 150. With ten
    // shown, panel 10 is 0 and panel 9 takes 1100 - 810 = 290.
    const Widths natural{60, 140, 130, 80, 70, 70, 110, 90, 60, 140, 70};  // 1020 together
    struct Case {
        const char *what;
        int shown, barWidth;
        Widths widths;
    };
    // Trace at 500: dropping panels 4, 3, 1 and 0 leaves 670, and dropping 10 and 2 leaves 470.
    // The 30 left over goes to panel 9, giving 140 + 30 = 170.
    const Case cases[] = {
        {"room to spare: the last shown panel takes it", 11, 1100, {60, 140, 130, 80, 70, 70, 110, 90, 60, 140, 150}},
        {"no temperature", 10, 1100, {60, 140, 130, 80, 70, 70, 110, 90, 60, 290, 0}},
        {"20 short: the spline panel goes", 11, 1000, {60, 140, 130, 80, 0, 70, 110, 90, 60, 140, 120}},
        {"100 short: spline, then smoothing", 11, 920, {60, 140, 130, 0, 0, 70, 110, 90, 60, 140, 120}},
        {"then file name and channel name", 10, 600, {0, 0, 130, 0, 0, 70, 110, 90, 60, 140, 0}},
        {"the temperature gone too: the trigger state takes the rest", 11, 500, {0, 0, 0, 0, 0, 70, 110, 90, 60, 170, 0}},
        {"far too narrow: the trigger state alone", 11, 150, {0, 0, 0, 0, 0, 0, 0, 0, 0, 150, 0}},
        {"not even that", 11, 50, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // shown is how many leading panels are in use; panels from shown onward get 0.
        EXPECT_EQ(mainwindow::StatusPanelWidths(natural, c.shown, c.barWidth), c.widths);
    }
}

TEST_F(ChannelStatusBar, SaturationPanelDrawsTheIndicatorInTheLineColourNotItsText)
{
    bool saturated = false;
    int askedChannel = -1;
    // The callback is asked with the bar's own channel, which askedChannel records.
    bar.setSaturationSource([&](int ch) {
        askedChannel = ch;
        return saturated;
    });
    // Only channel 3 maps to red, so red ink both marks the indicator and proves the bar's channel
    // was used.
    bar.setLineColorSource([](int ch) { return ch == 3 ? QColor(Qt::red) : QColor(Qt::blue); });
    auto red = [](QColor c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; };
    const QRect cell = bar.panelRect(mainwindow::SaturationPanel);
    const QRect upper(cell.left(), cell.top(), cell.width(), cell.height() / 2);

    const QImage idle = render();
    EXPECT_EQ(askedChannel, 3);
    // Underscores: red ink low in the panel only, starting after the four blanks.
    EXPECT_GT(CountPixels(idle, cell, red), 0);
    EXPECT_EQ(CountPixels(idle, upper, red), 0);
    // The first six pixels of the panel have no red: the idle text starts with four blanks before
    // the underscores.
    EXPECT_EQ(CountPixels(idle, QRect(cell.left(), 0, 6, cell.height()), red), 0);
    EXPECT_EQ(CountPixels(idle, QRect(0, 0, cell.left(), cell.height()), red), 0);

    saturated = true;
    const QImage hot = render();
    EXPECT_GT(CountPixels(hot, upper, red), 0);
    // Saturated, the panel holds no dark pixels, so the word is drawn only in the line colour.
    EXPECT_EQ(CountPixels(hot, cell.adjusted(1, 1, -1, -1), dark), 0) << "only the indicator is drawn";

    // The panel's own text is never shown.
    core::MainUi().setPanelText("StatusBarSlave3", mainwindow::SaturationPanel, "12.5 nm");
    // Setting the panel's model text leaves the image unchanged, since the indicator replaces the
    // text.
    EXPECT_EQ(render(), hot);
    EXPECT_EQ(bar.displayedText(mainwindow::SaturationPanel), "");
    EXPECT_EQ(TChannelStatusBar::SaturationText(false), "    _____");
    EXPECT_EQ(TChannelStatusBar::SaturationText(true), "Saturated");
}

TEST_F(ChannelStatusBar, RepaintsOnlyTheChangedCellsOfItsOwnBarOncePerFrame)
{
    struct PaintCounter : QObject {
        int paints = 0;
        QRegion region;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint) {
                ++paints;
                // Only the last paint's region is kept; paints counts how many came.
                region = static_cast<QPaintEvent *>(e)->region();
            }
            // Returning false lets the bar paint as usual.
            return false;
        }
    } counter;
    bar.installEventFilter(&counter);
    // Set before showing, so the first paints are over before the count is reset.
    core::MainUi().setPanelText("StatusBarSlave3", 8, "0");
    bar.show();
    testsupport::SettleFrames();

    counter.paints = 0;
    core::MainUi().setPanelText("StatusBarSlave4", 2, "Amplitude: 7");
    testsupport::SettleFrames();
    EXPECT_EQ(counter.paints, 0) << "another bar's panel";

    // A burst of scans within one frame: one paint, of the two cells that changed.
    for (int scan = 1; scan <= 50; ++scan) {
        core::MainUi().setPanelText("StatusBarSlave3", 2, QStringLiteral("Amplitude: %1").arg(scan));
        core::MainUi().setPanelText("StatusBarSlave3", 8, QString::number(scan));
    }
    testsupport::SettleFrames();
    EXPECT_EQ(counter.paints, 1);
    EXPECT_EQ(counter.region, QRegion(bar.panelRect(2)) + QRegion(bar.panelRect(8)));

    // A longer name moves the panels after it: the whole bar is painted again.
    const int fileLeft = bar.panelRect(1).left();
    // A longer channel name moves every panel after it, so the whole bar is repainted.
    core::MainUi().setPanelText("StatusBarSlave3", 0, "Reflection probe, left bench");
    testsupport::SettleFrames();
    EXPECT_EQ(counter.paints, 2);
    EXPECT_EQ(counter.region, QRegion(bar.rect()));
    EXPECT_GT(bar.panelRect(1).left(), fileLeft);
}

} // namespace statusbar_test
