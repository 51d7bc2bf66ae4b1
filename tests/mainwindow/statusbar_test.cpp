#include "device_fixture.h"
#include "settle.h"
#include "mainwindow/TChannelStatusBar.h"
#include "mainwindow/mainmenu.h"
#include "pixels.h"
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

bool dark(QColor c) { return c.lightness() < 80; }

class ChannelStatusBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ResetWindowModel();
        mainwindow::InitMainUi();
        bar.resize(2400, 22);
        QPalette pal = bar.palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        bar.setPalette(pal);
    }
    void TearDown() override { testsupport::ResetWindowModel(); }

    QImage render() { return bar.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    TChannelStatusBar bar{QStringLiteral("StatusBarSlave3")};
};

TEST_F(ChannelStatusBar, PanelsShowTheModelTextsInTheModelWidthsScaledAlike)
{
    EXPECT_EQ(bar.channel(), 3);
    // The resource widths, all scaled by one factor to a pixel, panel after panel.
    const int widths[] = {80, 150, 110, 80, 70, 80, 100, 50, 100, 50, 50};
    const double factor = bar.panelRect(0).width() / 80.0;
    int left = 0;
    for (int p = 0; p < mainwindow::StatusPanelCount; ++p) {
        SCOPED_TRACE(p);
        const QRect cell = bar.panelRect(p);
        EXPECT_EQ(cell.left(), left);
        EXPECT_EQ(cell.height(), 22);
        EXPECT_NEAR(cell.width(), widths[p] * factor, 1.0);
        left += cell.width();
    }
    EXPECT_EQ(bar.displayedText(1), "Filename: TOP00004.ROH");

    // A text change paints inside its own panel only.
    const QImage before = render();
    core::MainUi().setPanelText("StatusBarSlave3", 2, "Amplitude: 1234,56");
    const QImage after = render();
    const QRect area = ChangedArea(before, after);
    ASSERT_FALSE(area.isEmpty());
    EXPECT_TRUE(bar.panelRect(2).contains(area)) << area.x() << "," << area.width();

    // An empty panel shows nothing; a long text is cut at its panel's edge.
    core::MainUi().setPanelText("StatusBarSlave3", 7, "");
    core::MainUi().setPanelText("StatusBarSlave3", 9, "");
    core::MainUi().setPanelText("StatusBarSlave3", 8, QString(60, 'W'));
    QImage image = render();
    EXPECT_EQ(CountPixels(image, bar.panelRect(7).adjusted(2, 2, -2, -2), dark), 0);
    EXPECT_GT(CountPixels(image, bar.panelRect(8), dark), 0);
    EXPECT_EQ(CountPixels(image, bar.panelRect(9).adjusted(2, 2, -2, -2), dark), 0);

    // Run-time widths move the following panels.
    const int panel7 = bar.panelRect(7).left();
    core::MainUi().setPanelWidth("StatusBarSlave3", 6, 94);
    EXPECT_NEAR(panel7 - bar.panelRect(7).left(), 6 * factor, 1.0);
    EXPECT_EQ(bar.panelRect(7).left(), bar.panelRect(6).right() + 1);
    EXPECT_EQ(bar.sizeHint().width(), bar.panelRect(10).right() + 1);
}

TEST_F(ChannelStatusBar, PanelsHoldTheirLongestTextsInTheSystemFont)
{
    core::WindowModel &ui = core::MainUi();
    const QString name = bar.barName();
    // The widths the run-state reset leaves.
    for (int p : {6, 7, 8})
        ui.setPanelWidth(name, p, 94);
    struct Case {
        int panel;
        const char *text;
    };
    const Case cases[] = {
        {0, "Right channel"},  {1, "Filename: TOP00004.ROH"}, {2, "Amplitude: 65536.00"},
        {3, "Smoothing: 10"},  {4, "Spline: OFF"},           {6, "Inttime: 600000.00 ms"},
        {7, "Averages: 1000"}, {8, "1234567"},               {10, "T= -20.0 C"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const QRect cell = bar.panelRect(c.panel);
        // Drawn in a panel wide enough for anything, the text's ink ends before the border of
        // its own panel.
        const int width = ui.panelWidth(name, c.panel);
        ui.setPanelText(name, c.panel, c.text);
        ui.setPanelWidth(name, c.panel, 1000);
        const QImage image = render();
        ui.setPanelWidth(name, c.panel, width);
        EXPECT_GT(CountPixels(image, QRect(cell.left(), 2, cell.width(), cell.height() - 4), dark), 0);
        EXPECT_EQ(CountPixels(image, QRect(cell.right(), 2, 400, cell.height() - 4), dark), 0);
    }
}

TEST_F(ChannelStatusBar, SaturationPanelDrawsTheIndicatorInTheLineColourNotItsText)
{
    bool saturated = false;
    int askedChannel = -1;
    bar.setSaturationSource([&](int ch) {
        askedChannel = ch;
        return saturated;
    });
    bar.setLineColorSource([](int ch) { return ch == 3 ? QColor(Qt::red) : QColor(Qt::blue); });
    auto red = [](QColor c) { return c.red() > 200 && c.green() < 90 && c.blue() < 90; };
    const QRect cell = bar.panelRect(mainwindow::SaturationPanel);
    const QRect upper(cell.left(), cell.top(), cell.width(), cell.height() / 2);

    const QImage idle = render();
    EXPECT_EQ(askedChannel, 3);
    // Underscores: red ink low in the panel only, starting after the four blanks.
    EXPECT_GT(CountPixels(idle, cell, red), 0);
    EXPECT_EQ(CountPixels(idle, upper, red), 0);
    EXPECT_EQ(CountPixels(idle, QRect(cell.left(), 0, 6, cell.height()), red), 0);
    EXPECT_EQ(CountPixels(idle, QRect(0, 0, cell.left(), cell.height()), red), 0);

    saturated = true;
    const QImage hot = render();
    EXPECT_GT(CountPixels(hot, upper, red), 0);
    EXPECT_EQ(CountPixels(hot, cell.adjusted(1, 1, -1, -1), dark), 0) << "only the indicator is drawn";

    // The panel's own text is never shown.
    core::MainUi().setPanelText("StatusBarSlave3", mainwindow::SaturationPanel, "12.5 nm");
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
                region = static_cast<QPaintEvent *>(e)->region();
            }
            return false;
        }
    } counter;
    bar.installEventFilter(&counter);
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
}

} // namespace statusbar_test
