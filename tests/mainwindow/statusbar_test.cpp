#include "device_fixture.h"
#include "mainwindow/TChannelStatusBar.h"
#include "mainwindow/mainmenu.h"
#include "state/windowmodel.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

using mainwindow::TChannelStatusBar;

namespace {

// Pixels of the image within r that differ from the bar's background.
int inkIn(const QImage &image, const QRect &r, const std::function<bool(QColor)> &match)
{
    int n = 0;
    const QRect clipped = r.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        for (int x = clipped.left(); x <= clipped.right(); ++x)
            n += match(image.pixelColor(x, y));
    return n;
}

bool dark(QColor c) { return c.lightness() < 80; }

// Bounding box of the pixels of image a that differ from image b.
QRect changedArea(const QImage &a, const QImage &b)
{
    QRect box;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                box |= QRect(x, y, 1, 1);
    return box;
}

class ChannelStatusBar : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::ResetWindowModel();
        mainwindow::InitMainUi();
        bar.resize(1100, 22);
        QPalette pal = bar.palette();
        pal.setColor(QPalette::Window, Qt::white);
        pal.setColor(QPalette::WindowText, Qt::black);
        bar.setPalette(pal);
    }
    void TearDown() override { testsupport::ResetWindowModel(); }

    QImage render() { return bar.grab().toImage().convertToFormat(QImage::Format_RGB32); }

    TChannelStatusBar bar{QStringLiteral("StatusBarSlave3")};
};

} // namespace

TEST_F(ChannelStatusBar, PanelsShowTheModelTextsInTheModelWidths)
{
    EXPECT_EQ(bar.channel(), 3);
    EXPECT_EQ(bar.panelRect(0), QRect(0, 0, 80, 22));
    EXPECT_EQ(bar.panelRect(3), QRect(80 + 150 + 110, 0, 80, 22));
    EXPECT_EQ(bar.displayedText(1), "Filename: TOP00004.ROH");

    // A text change paints inside its own panel only.
    const QImage before = render();
    core::MainUi().setPanelText("StatusBarSlave3", 2, "Amplitude: 1234,56");
    const QImage after = render();
    const QRect area = changedArea(before, after);
    ASSERT_FALSE(area.isEmpty());
    EXPECT_TRUE(bar.panelRect(2).contains(area)) << area.x() << "," << area.width();

    // An empty panel shows nothing; a long text is cut at its panel's edge.
    core::MainUi().setPanelText("StatusBarSlave3", 7, "");
    core::MainUi().setPanelText("StatusBarSlave3", 9, "");
    core::MainUi().setPanelText("StatusBarSlave3", 8, QString(60, 'W'));
    QImage image = render();
    EXPECT_EQ(inkIn(image, bar.panelRect(7).adjusted(2, 2, -2, -2), dark), 0);
    EXPECT_GT(inkIn(image, bar.panelRect(8), dark), 0);
    EXPECT_EQ(inkIn(image, bar.panelRect(9).adjusted(2, 2, -2, -2), dark), 0);

    // Run-time widths move the following panels.
    core::MainUi().setPanelWidth("StatusBarSlave3", 6, 94);
    EXPECT_EQ(bar.panelRect(7).left(), 80 + 150 + 110 + 80 + 70 + 80 + 94);
    EXPECT_EQ(bar.sizeHint().width(), 80 + 150 + 110 + 80 + 70 + 80 + 94 + 50 + 100 + 50 + 50);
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
    EXPECT_GT(inkIn(idle, cell, red), 0);
    EXPECT_EQ(inkIn(idle, upper, red), 0);
    EXPECT_EQ(inkIn(idle, QRect(cell.left(), 0, 6, cell.height()), red), 0);
    EXPECT_EQ(inkIn(idle, QRect(0, 0, cell.left(), cell.height()), red), 0);

    saturated = true;
    const QImage hot = render();
    EXPECT_GT(inkIn(hot, upper, red), 0);
    EXPECT_EQ(inkIn(hot, cell.adjusted(1, 1, -1, -1), dark), 0) << "only the indicator is drawn";

    // The panel's own text is never shown.
    core::MainUi().setPanelText("StatusBarSlave3", mainwindow::SaturationPanel, "12.5 nm");
    EXPECT_EQ(render(), hot);
    EXPECT_EQ(bar.displayedText(mainwindow::SaturationPanel), "");
    EXPECT_EQ(TChannelStatusBar::SaturationText(false), "    _____");
    EXPECT_EQ(TChannelStatusBar::SaturationText(true), "Saturated");
}

TEST_F(ChannelStatusBar, RepaintsWhenItsBarChangesInTheModel)
{
    struct PaintCounter : QObject {
        int paints = 0;
        bool eventFilter(QObject *, QEvent *e) override
        {
            paints += e->type() == QEvent::Paint;
            return false;
        }
    } counter;
    bar.installEventFilter(&counter);
    bar.show();
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();

    counter.paints = 0;
    core::MainUi().setPanelText("StatusBarSlave4", 2, "Amplitude: 7");
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 0);

    core::MainUi().setPanelText("StatusBarSlave3", 2, "Amplitude: 7");
    QCoreApplication::processEvents();
    EXPECT_EQ(counter.paints, 1);
}
