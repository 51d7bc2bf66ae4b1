/*
 * Tests the main chart's measurement cursor: typing it, stepping it and dragging it to a
 * wavelength, how it is kept inside the 200 to 1200 nm axis, and how the edit box, the status-bar
 * panels and the saved-graph title lines follow it. Each test starts from the Cursor fixture,
 * which turns the cursor button on and makes each channel's curve equal its own wavelengths, so
 * the value read at the cursor is the cursor's wavelength. Results are checked against global
 * state, the bottom axis, the UI texts and the dialogs the recorder saw.
 */
#include "chart_fixture.h"
#include "core/settings/displaysettings.h"
#include "mainwindow/chart/mainchartcursor.h"
#include "state/hooks.h"

#include <QFile>

namespace cursor_test {

using testsupport::MainChartFixture;

class Cursor : public MainChartFixture {
protected:
    // The base set-up runs first so the chart and its plot area exist before the curves are
    // written; refill follows the change to DisplayData, as the tests below also do before reading
    // values at the cursor.
    void SetUp() override
    {
        MainChartFixture::SetUp();
        // With the cursor button checked the line can be grabbed and hovered; the drag test shows
        // both fail once it is unchecked.
        core::MainUi().setChecked("cronoffbtn", true);
        // Curves equal to their wavelength: the value at the cursor is the cursor's wavelength.
        for (int ch = 0; ch < 2; ++ch)
            for (int p = 0; p < kPixels; ++p)
                core::global.DisplayData[ch][p] = wavelength(ch, p);
        refill();
    }
    static QString edit() { return core::MainUi().text("EditWav"); }
    static QString panel(int ch, int p) { return core::MainUi().panelText(core::StatusBarName(ch), p); }
    // One pixel on screen in nm.
    double pixelWidth() const { return 1000.0 / chart.plotArea().width(); }
};

TEST_F(Cursor, AWavelengthOutsideTheAxisGoesOnePercentInsideTheNearerEnd)
{
    struct Case {
        double typed, placed;
        const char *shown;
    };
    // One percent of the 1000 nm span is 10 nm, so 123.4567 and 200 land at 210, and 1200 and 5000
    // land at 1190; 1189.9996 is inside and placed as typed, but three decimals show it as
    // 1190.000.
    const Case cases[] = {
        {700, 700, "700.000"},  {123.4567, 210, "210.000"}, {200, 210, "210.000"},
        {1200, 1190, "1190.000"}, {5000, 1190, "1190.000"}, {1189.9996, 1189.9996, "1190.000"},
    };
    for (const Case &c : cases) {
        mainwindow::SetCursorWavelength(c.typed);
        EXPECT_FLOAT_EQ(core::global.CursorWavelength, static_cast<float>(c.placed)) << c.typed;
        EXPECT_EQ(edit(), c.shown);
        // CursorX is the screen position of the placed wavelength, not of the typed one.
        EXPECT_EQ(core::global.CursorX, chart.bottomAxis().calcPosition(c.placed));
    }
}

TEST_F(Cursor, TypedWavelengthMovesTheCursorAndABadTextKeepsIt)
{
    core::global.CursorWavelength = 500;
    // A comma is taken as the decimal separator, so "654,5" reads as 654.5.
    core::MainUi().setText("EditWav", "654,5");
    mainwindow::EditWavExit();
    EXPECT_FLOAT_EQ(core::global.CursorWavelength, 654.5f);
    EXPECT_EQ(edit(), "654.500");
    // Each curve equals its wavelength, so the amplitude at 654.5 nm begins with "65".
    EXPECT_TRUE(panel(0, 2).startsWith("Amplitude: 65")) << "status texts follow while idle";

    // 1300 is past the axis end, so it is clamped to 1190 as in the cases above.
    core::MainUi().setText("EditWav", "1300");
    mainwindow::EditWavExit();
    EXPECT_FLOAT_EQ(core::global.CursorWavelength, 1190.0f);
    EXPECT_EQ(edit(), "1190.000");

    core::MainUi().setText("EditWav", "six");
    mainwindow::EditWavExit();
    // Text that is not a number brings up a message with the axis range and leaves both the cursor
    // and the edit at the last valid value.
    EXPECT_TRUE(dialogs.shown().contains("six is not a valid value (200.000 to 1200.000)."));
    EXPECT_FLOAT_EQ(core::global.CursorWavelength, 1190.0f);
    EXPECT_EQ(edit(), "1190.000");
}

TEST_F(Cursor, StatusTextsShowEachActiveCurveAtTheCursorWithTimeAndAverages)
{
    core::Global &g = core::global;
    g.CursorWavelength = 700;
    mainwindow::UpdateCursorStatus();
    float value = 0;
    mainwindow::ValueAtCursor(mainwindow::LiveSource, 0, value, 700);
    // The tolerance is one pixel's width because the value is read at a pixel, not at the exact
    // wavelength.
    EXPECT_NEAR(value, 700, pixelWidth());
    mainwindow::ValueAtCursor(mainwindow::LiveSource, 1, value, 700);
    EXPECT_NEAR(value, 700, pixelWidth());
    // Flat curves: the value at the cursor is theirs wherever the pixel falls; one decimal from
    // 1000 up, three from 10 up.
    for (int p = 0; p < kPixels; ++p) {
        g.DisplayData[0][p] = 1234.5;
        g.DisplayData[1][p] = 42.25;
    }
    refill();
    mainwindow::UpdateCursorStatus();
    // 1234.5 is at least 1000 and so gets one decimal; 42.25 is shown with three.
    EXPECT_EQ(panel(0, 2), "Amplitude: 1234.5");
    EXPECT_EQ(panel(1, 2), "Amplitude: 42.250");
    // Integration time and averages come from each channel's measurement config: 10 ms x 1 for
    // channel 0 and 2.5 ms x 16 for channel 1 before the change below.
    EXPECT_EQ(panel(0, 6), "Inttime: 10.00 ms");
    EXPECT_EQ(panel(0, 7), "Averages: 1");
    EXPECT_EQ(panel(1, 6), "Inttime: 2.50 ms");
    EXPECT_EQ(panel(1, 7), "Averages: 16");

    // Channel 1 ends at 1111.75 nm: no point of its curve at 1150. Its settings changed: the
    // texts written over the last ones.
    g.CursorWavelength = 1150;
    g.MeasConfigs[1].IntegrationTime = 100;
    g.MeasConfigs[1].NrOfAverages = 4;
    mainwindow::UpdateCursorStatus();
    // Past the channel's last point the amplitude is 0, while its time and averages are rewritten
    // from the changed config.
    EXPECT_EQ(panel(1, 2), "Amplitude: 0");
    EXPECT_EQ(panel(1, 6), "Inttime: 100.00 ms");
    EXPECT_EQ(panel(1, 7), "Averages: 4");
    EXPECT_NE(panel(0, 2), "Amplitude: 0");
    // Outside the axis every curve is 0.
    value = 5;
    // value is set to 5 first, so the 0 must come from the call at 1250 nm, which is outside the
    // axis.
    mainwindow::ValueAtCursor(mainwindow::LiveSource, 0, value, 1250);
    EXPECT_EQ(value, 0);

    // A saved graph's slot is read from its own curve, interpolated by screen position, also
    // on the mirrored axis.
    chart.series(mainwindow::FirstDisplaySeries + 3).setData(std::vector<double>{300, 900}, std::vector<double>{0, 600});
    for (int mirrored = 0; mirrored < 2; ++mirrored) {
        value = 0;
        mainwindow::ValueAtCursor(3, 0, value, 600);
        EXPECT_NEAR(value, 300, 1) << mirrored;
        value = 5;
        mainwindow::ValueAtCursor(3, 0, value, 950);
        EXPECT_EQ(value, 0) << mirrored;
        // The axis is toggled at the end of each pass, so the second pass runs mirrored and the
        // axis ends as it began.
        mainwindow::ToggleInvertedXAxis();
    }

    // An inactive channel keeps its amplitude text.
    g.ChannelActive[1] = 0;
    g.CursorWavelength = 700;
    mainwindow::UpdateCursorStatus();
    // Channel 1 is inactive, so it keeps the "Amplitude: 0" written at 1150 nm, although its curve
    // does reach 700 nm.
    EXPECT_EQ(panel(1, 2), "Amplitude: 0");
}

TEST_F(Cursor, SavedGraphTitlesFollowTheCursorWhileSavedGraphsAreDisplayed)
{
    core::Global &g = core::global;
    // Slots 2 and 7 shown, flat at 1234.5 and 20; slot 9 not shown.
    const std::pair<int, double> flat[] = {{2, 1234.5}, {7, 20}, {9, 5}};
    for (const auto &[slot, value] : flat) {
        mainwindow::DisplaySeries(slot)->setData(std::vector<double>{200, 1200}, std::vector<double>{value, value});
        g.SavedGraphShown[slot] = slot == 9 ? 0 : 1;
    }
    // There are ten title lines; slots 2, 7 and 9 hold placeholders with amp=0 that the update
    // should rewrite for the shown slots only.
    g.Chart1TitleLines.assign(10, QString());
    g.Chart1TitleLines[2] = "03: amp=0 it=10.00 av=1 s=0 a.roh: x";
    g.Chart1TitleLines[7] = "08: amp=0 it=10.00 av=1 s=0 b.roh: y";
    g.Chart1TitleLines[9] = "10: amp=0 it=10.00 av=1 s=0 c.roh: z";
    const std::vector<QString> placeholders = g.Chart1TitleLines;
    core::MainUi().setChecked("DisplaySavedGraph1", true);
    g.CursorWavelength = 700;
    mainwindow::UpdateCursorStatus();
    // Checking DisplaySavedGraph1 alone is not enough; the lines change only once
    // SavedGraphDisplayed is set.
    EXPECT_EQ(g.Chart1TitleLines, placeholders) << "only while saved graphs are displayed";

    g.SavedGraphDisplayed = true;
    mainwindow::UpdateCursorStatus();
    // Each shown slot's amp= takes its curve's value, with one decimal at or above 1000 and three
    // below; slot 9 is not shown and keeps its line.
    EXPECT_EQ(g.Chart1TitleLines[2], "03: amp=1234.5    it=10.00 av=1 s=0 a.roh: x");
    EXPECT_EQ(g.Chart1TitleLines[7], "08: amp=20.000    it=10.00 av=1 s=0 b.roh: y");
    EXPECT_EQ(g.Chart1TitleLines[9], placeholders[9]);
    EXPECT_EQ(chart.titleLines()[2], g.Chart1TitleLines[2]) << "the chart shows the title lines";
    EXPECT_EQ(panel(1, 6), "Inttime: 2.50 ms") << "the step after still runs";
}

TEST_F(Cursor, StepButtonsMoveByTheStepsOfCurstepIni)
{
    struct Case {
        mainwindow::CursorStep step;
        const char *shown;
    };
    const Case cases[] = {
        {mainwindow::CursorStep::BigLeft, "495.000"},
        {mainwindow::CursorStep::SmallLeft, "499.500"},
        {mainwindow::CursorStep::SmallRight, "500.500"},
        {mainwindow::CursorStep::BigRight, "505.000"},
    };
    // Each case starts again from 500, so the steps seen are the defaults: 0.5 small and 5 big.
    for (const Case &c : cases) {
        mainwindow::SetCursorWavelength(500);
        mainwindow::StepCursor(c.step, false);
        EXPECT_EQ(edit(), c.shown);
        EXPECT_FLOAT_EQ(core::global.CursorWavelength, edit().toFloat());
        EXPECT_EQ(core::global.CursorX, chart.bottomAxis().calcPosition(edit().toDouble()));
    }
    EXPECT_TRUE(QFile::exists(dir.file("curstep.ini"))) << "created with its defaults";

    // The file is read again before each step.
    core::global.CursorStepSmall = 0.5;
    core::global.CursorStepLarge = 7.25;
    // StepCursor rereads the saved file, so the new big step gives 500 + 7.25 = 507.250.
    core::SaveCurStepIni();
    mainwindow::SetCursorWavelength(500);
    mainwindow::StepCursor(mainwindow::CursorStep::BigRight, false);
    EXPECT_EQ(edit(), "507.250");

    // An edit that is no number starts from the cursor's wavelength.
    core::MainUi().setText("EditWav", "none");
    // The bad text brings up the message, and the step starts from the cursor's 507.25: minus 0.5
    // gives 506.750, and the status texts are refreshed.
    mainwindow::StepCursor(mainwindow::CursorStep::SmallLeft, false);
    EXPECT_TRUE(dialogs.shown().contains("none is not a valid value (200.000 to 1200.000)."));
    EXPECT_EQ(edit(), "506.750");
    EXPECT_EQ(panel(0, 6), "Inttime: 10.00 ms");
}

TEST_F(Cursor, CtrlOnAStepButtonOffersTheStepFirst)
{
    struct Case {
        mainwindow::CursorStep step;
        const char *caption, *prompt, *offered;
        int result;
        const char *typed, *shown;
        double smallStep;
        bool refused;
    };
    // The cases run in order and share the step file. Case one sets the small step to 2, which
    // case two is offered. Cancel keeps 2 but still steps, to 500 - 2 = 498. "big" is refused, so
    // the big step stays 5 (495). "10,5" sets 10.5 (510.500).
    const Case cases[] = {
        // The steps offered with four decimals (values from 0.1 up to 10).
        {mainwindow::CursorStep::SmallRight, "Set Small Step Cursor Movement", "Set cursor movement in nm for \"<\" and \">\"",
         "0.5000", platform::mrOk, "2", "502.000", 2, false},
        {mainwindow::CursorStep::SmallLeft, "Set Small Step Cursor Movement", "Set cursor movement in nm for \"<\" and \">\"",
         "2.0000", platform::mrCancel, "9", "498.000", 2, false},
        {mainwindow::CursorStep::BigLeft, "Set Big Step Cursor Movement", "Set cursor movement in nm for \"<<\" and \">>\"",
         "5.0000", platform::mrOk, "big", "495.000", 2, true},
        {mainwindow::CursorStep::BigRight, "Set Big Step Cursor Movement", "Set cursor movement in nm for \"<<\" and \">>\"",
         "5.0000", platform::mrOk, "10,5", "510.500", 2, false},
    };
    for (const Case &c : cases) {
        dialogs.clear();
        dialogs.answer(c.prompt, c.result, c.typed);
        mainwindow::SetCursorWavelength(500);
        mainwindow::StepCursor(c.step, true);
        ASSERT_FALSE(dialogs.requests().empty());
        const platform::DialogRequest &asked = dialogs.requests().front();
        EXPECT_EQ(asked.kind, platform::DialogKind::Input);
        EXPECT_EQ(asked.caption, c.caption);
        EXPECT_EQ(asked.text, c.prompt);
        EXPECT_EQ(asked.value, c.offered);
        EXPECT_EQ(edit(), c.shown);
        EXPECT_EQ(dialogs.shown().contains(QString(c.typed) + " is not a valid value (above 0)."), c.refused);
        // The file is reloaded to check what each answer stored; the small step stays 2 from the
        // first case on.
        core::LoadCurStepIni();
        EXPECT_DOUBLE_EQ(core::global.CursorStepSmall, c.smallStep);
    }
    EXPECT_DOUBLE_EQ(core::global.CursorStepLarge, 10.5);
}

TEST_F(Cursor, ThePressGrabsTheLineWithinTwoPixelsAndDraggingStaysInThePlotArea)
{
    core::Global &g = core::global;
    mainwindow::SetCursorWavelength(700);
    const int x = g.CursorX;
    // Within two pixels either side the press grabs the line; at three pixels it does not.
    EXPECT_TRUE(mainwindow::GrabCursor(x + 2));
    EXPECT_TRUE(mainwindow::GrabCursor(x - 2));
    EXPECT_FALSE(mainwindow::GrabCursor(x + 3));
    // After the failed press at x + 3, a drag is refused.
    EXPECT_FALSE(mainwindow::DragCursor({x + 40, chart.plotArea().center().y()})) << "not grabbed";
    EXPECT_TRUE(mainwindow::OverCursorLine(x - 2));
    EXPECT_FALSE(mainwindow::OverCursorLine(x - 3));

    ASSERT_TRUE(mainwindow::GrabCursor(x));
    const QRect area = chart.plotArea();
    ASSERT_TRUE(mainwindow::DragCursor({x + 40, area.center().y()}));
    EXPECT_EQ(g.CursorX, x + 40);
    // 200 .. 1200 nm over the plot area's width.
    const QString shown = QString::number(200 + (x + 40 - area.left()) * 1000.0 / area.width(), 'f', 3);
    EXPECT_EQ(edit(), shown);
    EXPECT_FLOAT_EQ(g.CursorWavelength, shown.toFloat());
    EXPECT_TRUE(panel(0, 2).startsWith("Amplitude: 7")) << "idle: the texts follow the line";

    // Points right of or below the plot area are refused and leave CursorX at x + 40.
    EXPECT_FALSE(mainwindow::DragCursor({area.right() + 5, area.center().y()}));
    EXPECT_FALSE(mainwindow::DragCursor({x + 60, area.bottom() + 5}));
    EXPECT_EQ(g.CursorX, x + 40);

    // Release ends the drag, and drags are refused until the line is grabbed again.
    mainwindow::ReleaseCursor();
    EXPECT_FALSE(g.CursorDragging);
    EXPECT_FALSE(mainwindow::DragCursor({x + 50, area.center().y()}));

    core::MainUi().setChecked("cronoffbtn", false);
    EXPECT_FALSE(mainwindow::GrabCursor(x + 40));
    EXPECT_FALSE(mainwindow::OverCursorLine(x + 40));
}

TEST_F(Cursor, ButtonShowsTheStepButtonsWhileOn)
{
    const QStringList steps{"crdleft", "crleft", "crright", "crdright"};
    for (const QString &b : steps)
        EXPECT_FALSE(core::MainUi().visible(b));
    mainwindow::CursorButtonClicked();
    for (const QString &b : steps)
        EXPECT_TRUE(core::MainUi().visible(b));
    core::MainUi().setChecked("cronoffbtn", false);
    mainwindow::CursorButtonClicked();
    for (const QString &b : steps)
        EXPECT_FALSE(core::MainUi().visible(b));
    // The line's colour depends on the chart background: (255, 127, 255) on white and (0, 128, 0)
    // on black.
    EXPECT_EQ(mainwindow::CursorLineColor(Qt::white), QColor(255, 127, 255));
    EXPECT_EQ(mainwindow::CursorLineColor(Qt::black), QColor(0, 128, 0));
}

} // namespace cursor_test
