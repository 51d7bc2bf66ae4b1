/*
 * Tests the main window's integration time and averages inputs: leaving an edit or pressing Enter,
 * the "to All" checkbox, and the per-channel dialog with its grid. Every test starts from the
 * fixture's four bench instruments, three of them active. It calls a core handler, then reads back
 * the shared global measurement configs, status bar panels 6 (time) and 7 (averages), and the
 * captions the fixture's dialogs recorded. Any dialog a handler opens must be scripted first with
 * answer or then, keyed by its exact caption, before the call that opens it.
 */
#include "commands_fixture.h"
#include "core/acquisition/TfrmSetDCP.h"
#include "core/acquisition/inttime.h"
#include "core/settings/displaysettings.h"
#include "platform/grid.h"

#include <QPushButton>

namespace inttime_test {

using core::global;
using core::MainUi;
using commandstest::CommandsTest;

using Times = std::array<float, 4>;

// Channels 0..3: Sony ILX554 (1.1 ms at least), TCD1304 (0.01), Ham8378 (0.56), and an
// inactive ILX554; all at 10 ms and 1 average.
class IntTime : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        // The fourth instrument gets no detector argument. Per the class comment it is the same
        // ILX554 as the first, but it is made inactive on the next line.
        startUp({instrument("TA"), instrument("TB", core::DetectorTCD1304), instrument("TC", core::DetectorHam8378), instrument("TD")});
        global.ChannelActive = {1, 1, 1, 0};
        for (int ch = 0; ch < 4; ++ch) {
            global.MeasConfigs[ch].IntegrationTime = 10.0f;
            global.MeasConfigs[ch].NrOfAverages = 1;
            // Strobe control is off everywhere, so only tests that switch it on can see the strobe
            // warning.
            global.MeasConfigs[ch].StrobeControl = 0;
        }
    }
    // Reads all four channels, the inactive one included, so tests can prove that channel is left
    // alone.
    static Times times()
    {
        Times t{};
        for (int ch = 0; ch < 4; ++ch)
            t[ch] = global.MeasConfigs[ch].IntegrationTime;
        return t;
    }
    static std::array<uint32_t, 4> averages()
    {
        std::array<uint32_t, 4> a{};
        for (int ch = 0; ch < 4; ++ch)
            a[ch] = global.MeasConfigs[ch].NrOfAverages;
        return a;
    }
    // Reads one status bar more than there are channels, so a test can check that no handler
    // writes past channel 3.
    static QStringList panels(int panel)
    {
        QStringList texts;
        for (int ch = 0; ch < 5; ++ch)
            texts << MainUi().panelText(core::StatusBarName(ch), panel);
        return texts;
    }
    // Marks panels 6 and 7 of all five bars as "old", so a test can tell which panels a handler
    // rewrote.
    static void spoilPanels()
    {
        for (int ch = 0; ch < 5; ++ch)
            for (int panel : {6, 7})
                MainUi().setPanelText(core::StatusBarName(ch), panel, "old");
    }
    // The \r characters are part of the caption, and a scripted answer is matched against this
    // text exactly.
    static QString strobeWarning(const QString &device)
    {
        return "This will exceed 100Hz on the Strobe (Menu Setup - Strobe Enable) \rfor spectrometer channel " + device +
               "\rStrobe Control will be disabled for this channel!";
    }
};

// Trace for "0.56": the ILX554 on channel 0 clamps it to 1.10, and the TCD1304 and Ham8378 take
// 0.56. Only channel 0's range is reported, and the edit shows 1.10, channel 0's time. "  12,5 "
// is read with a comma as the decimal separator. When nothing is clamped, the edit keeps the
// trimmed text as typed rather than a reformatted one.
TEST_F(IntTime, TypedTimeIsClampedToEachActiveDetectorsLimitsWithTheMessageOnceAndTheTimeInUseShown)
{
    struct Case {
        QString typed, shown;
        Times expected;
        QStringList bars;
        QString message;  // the first limited channel's range
    };
    const Case cases[] = {
        {"0", "1.10", {1.1f, 0.01f, 0.56f, 10.0f}, {"1.10", "0.01", "0.56", "10.00"},
         "0 is not a valid value (1.10 to 600000.00)."},
        {"700000", "600000.00", {600000.0f, 600000.0f, 600000.0f, 10.0f}, {"600000.00", "600000.00", "600000.00", "10.00"},
         "700000 is not a valid value (1.10 to 600000.00)."},
        {"0.56", "1.10", {1.1f, 0.56f, 0.56f, 10.0f}, {"1.10", "0.56", "0.56", "10.00"},
         "0.56 is not a valid value (1.10 to 600000.00)."},
        {"1.1", "1.1", {1.1f, 1.1f, 1.1f, 10.0f}, {"1.10", "1.10", "1.10", "10.00"}, {}},
        {"  12,5 ", "12,5", {12.5f, 12.5f, 12.5f, 10.0f}, {"12.50", "12.50", "12.50", "10.00"}, {}},
    };
    // Times carry over from case to case, but each case sets every active channel anew, so no case
    // depends on the one before it.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        dialogs.clear();
        spoilPanels();
        MainUi().setText("EditIntTime", c.typed);
        core::EditIntTimeExit();
        EXPECT_EQ(MainUi().text("EditIntTime"), c.shown);
        EXPECT_EQ(times(), c.expected);
        const QStringList shown = panels(6);
        // Panel 6 is rewritten on all four channel bars, the inactive one included, with its
        // unchanged 10.00.
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_EQ(shown[ch], "Inttime: " + c.bars[ch] + " ms")
                << "every channel's bar, active or not";
        EXPECT_EQ(shown[4], "old") << "no bar beyond the channels";
        EXPECT_EQ(panels(7)[0], "old");
        EXPECT_EQ(dialogs.shown(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    }
}

// "1o" cannot be parsed, so EditIntTimeExit returns false. The message quotes channel 0's range,
// and the edit is put back to the time in use.
TEST_F(IntTime, TimeThatIsNoNumberIsToldOnceWithTheFirstActiveChannelsRangeAndChangesNothing)
{
    MainUi().setText("EditIntTime", "1o");
    EXPECT_FALSE(core::EditIntTimeExit());
    EXPECT_EQ(dialogs.shown(), QStringList{"1o is not a valid value (1.10 to 600000.00)."}) << "three channels active";
    EXPECT_EQ(times(), (Times{10, 10, 10, 10}));
    EXPECT_EQ(MainUi().text("EditIntTime"), "10.00") << "the time in use";
}

// Strobe control 2 with 20 ms is the 100 Hz edge, which still passes. At 19 ms the warning appears
// and strobe control is set to 0, even when the dark calibration keeps the time at 10.
TEST_F(IntTime, StrobeFasterThan100HzIsSwitchedOffWithAWarning)
{
    struct Case {
        QString typed;
        bool autoAdjustDark;
        bool warned;
        float time;
    };
    const Case cases[] = {
        {"20", false, false, 20.0f},  // 2 flashes in 20 ms: exactly 100 Hz
        {"19", false, true, 19.0f},
        {"19", true, true, 10.0f},    // the dark calibration keeps the time, not the strobe
        {"0", false, true, 1.1f},     // tested with the clamped time, after the limit's message
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString() + (c.autoAdjustDark ? " during the dark calibration" : ""));
        // Only channel 0 is active, so the warning names only Bench TA.
        global.ChannelActive = {1, 0, 0, 0};
        global.MeasConfigs[0].IntegrationTime = 10.0f;
        global.MeasConfigs[0].StrobeControl = 2;
        global.AutoAdjustDarkRunning = c.autoAdjustDark;
        dialogs.clear();
        // The warning is scripted only where the case expects it, so an unexpected warning shows
        // up in the dialog count.
        if (c.warned)
            dialogs.answer(strobeWarning("Bench TA"));
        MainUi().setText("EditIntTime", c.typed);
        // Key code 13 (Enter) applies the edit the same way as leaving it.
        core::EditIntTimeKeyDown(13);
        EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, c.time);
        EXPECT_EQ(global.MeasConfigs[0].StrobeControl, c.warned ? 0 : 2);
        // For "0" the clamp message comes first, then the warning tested against the clamped 1.1
        // ms.
        EXPECT_EQ(dialogs.shown().size(), (c.warned ? 1 : 0) + (c.typed == "0" ? 1 : 0));
    }
}

// "-3" is refused rather than wrapped into the unsigned range. A fraction such as "2,5" gets its
// own wording. A refused count leaves the averages at the 4 set below, and the edit shows that 4.
TEST_F(IntTime, AveragesAreKeptWithin1To65535AndARefusedOrLimitedCountIsToldWithTheCountInUseShown)
{
    struct Case {
        QString typed;
        uint32_t expected;
        QString shown, message;
    };
    const Case cases[] = {
        {"0", 1, "1", "0 is not a valid value (1 to 65535)."},
        {"70000", 65535, "65535", "70000 is not a valid value (1 to 65535)."},
        {"-3", 4, "4", "-3 is not a valid value (1 to 65535)."},  // no wrap to 65535
        {"abc", 4, "4", "abc is not a valid value (1 to 65535)."},
        {"2,5", 4, "4", "2,5 is not a valid value (a whole number from 1 to 65535)."},
        {" 7 ", 7, "7", {}},
        {"65535", 65535, "65535", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        // Every channel starts at 4, so a refused count shows as 4 and channel 3 (inactive) shows
        // it stays untouched.
        for (int ch = 0; ch < 4; ++ch)
            global.MeasConfigs[ch].NrOfAverages = 4;
        dialogs.clear();
        spoilPanels();
        MainUi().setText("editAverage", c.typed);
        core::editAverageExit();
        // Panel 7 is written on all four channel bars while panel 6 stays "old".
        EXPECT_EQ(averages(), (std::array<uint32_t, 4>{c.expected, c.expected, c.expected, 4}));
        EXPECT_EQ(panels(7), (QStringList{QString("Averages: %1").arg(c.expected), QString("Averages: %1").arg(c.expected),
                                          QString("Averages: %1").arg(c.expected), "Averages: 4", "old"}));
        EXPECT_EQ(panels(6)[0], "old");
        EXPECT_EQ(MainUi().text("editAverage"), c.shown);
        EXPECT_EQ(dialogs.shown(), c.message.isEmpty() ? QStringList{} : QStringList{c.message});
    }
}

// Qt::Key_Return and 13 both apply the averages, while a letter key does not. Escape leaves the
// time edit unapplied, so channel 0 keeps 10 ms.
TEST_F(IntTime, EnterAppliesAnEditOtherKeysDoNot)
{
    MainUi().setText("editAverage", "9");
    core::editAverageKeyDown('A');
    EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 1u);
    core::editAverageKeyDown(Qt::Key_Return);
    EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 9u);
    // While the auto-adjust dark calibration runs, Enter in the averages edit changes nothing.
    global.AutoAdjustDarkRunning = true;
    MainUi().setText("editAverage", "5");
    core::editAverageKeyDown(13);
    EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 9u) << "no change during the auto-adjust dark calibration";

    MainUi().setText("EditIntTime", "30");
    core::EditIntTimeKeyDown(Qt::Key_Escape);
    EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, 10.0f);
}

// With "to All" ticked, both edits go to every active channel, each clamped by its own detector.
// So 0.5 becomes 1.1 on the ILX554, stays 0.5 on the TCD1304 and becomes 0.56 on the Ham8378. Only
// channel 1 has its strobe on, and at 0.5 ms that is the 4000 flashes per second the assertion
// notes, so only Bench TB is warned.
TEST_F(IntTime, ToAllClampsEachChannelToItsOwnDetectorAndTestsItsOwnStrobe)
{
    global.MeasConfigs[1].StrobeControl = 2;
    MainUi().setChecked("chkAll", true);
    MainUi().setText("EditIntTime", "0.5");
    MainUi().setText("editAverage", "3");
    spoilPanels();
    dialogs.answer(strobeWarning("Bench TB"));
    core::chkAllClick();
    EXPECT_EQ(times(), (Times{1.1f, 0.5f, 0.56f, 10.0f}));
    EXPECT_EQ(global.MeasConfigs[1].StrobeControl, 0) << "4000 flashes per second";
    EXPECT_EQ(averages(), (std::array<uint32_t, 4>{3, 3, 3, 1}));
    EXPECT_EQ(panels(6)[1], "Inttime: 0.50 ms");
    EXPECT_EQ(panels(7)[3], "Averages: 1");
    // After a ticked click the edits are enabled with no custom colour, and the dialog button is
    // hidden.
    EXPECT_TRUE(MainUi().enabled("EditIntTime"));
    EXPECT_TRUE(MainUi().enabled("editAverage"));
    EXPECT_FALSE(MainUi().element("EditIntTime").color.isValid()) << "window colour";
    EXPECT_FALSE(MainUi().visible("btnDCP"));

    // A bad time is told once; an empty one changes only the averages.
    dialogs.clear();
    MainUi().setText("EditIntTime", "fast");
    core::chkAllClick();
    EXPECT_EQ(dialogs.shown(), QStringList{"fast is not a valid value (1.10 to 600000.00)."});
    // A time of blanks is skipped without a message, while the averages are still applied.
    MainUi().setText("EditIntTime", "  ");
    MainUi().setText("editAverage", "8");
    core::chkAllClick();
    EXPECT_EQ(times(), (Times{1.1f, 0.5f, 0.56f, 10.0f}));
    EXPECT_EQ(averages(), (std::array<uint32_t, 4>{8, 8, 8, 1}));
}

TEST_F(IntTime, ToAllChangedByTheProgramItselfDoesNothing)
{
    // IgnoreToAllClick marks a programmatic change, and the handler then returns before touching
    // averages or opening a dialog.
    global.IgnoreToAllClick = true;
    MainUi().setChecked("chkAll", false);
    MainUi().setText("editAverage", "8");
    core::chkAllClick();  // no dialog either
    EXPECT_EQ(averages(), (std::array<uint32_t, 4>{1, 1, 1, 1}));
}

// Unticking disables and greys both edits (192, 192, 192), shows btnDCP and opens the dialog.
// Cancel leaves the averages at 1.
TEST_F(IntTime, ToAllUncheckedHandsOverToThePerChannelDialog)
{
    MainUi().setChecked("chkAll", false);
    MainUi().setText("editAverage", "8");
    dialogs.answer("Change IntTime and/or  Averages", platform::mrCancel);
    core::chkAllClick();
    EXPECT_FALSE(MainUi().enabled("EditIntTime"));
    EXPECT_FALSE(MainUi().enabled("editAverage"));
    EXPECT_EQ(MainUi().element("editAverage").color, QColor(192, 192, 192));
    EXPECT_TRUE(MainUi().visible("btnDCP"));
    EXPECT_EQ(averages(), (std::array<uint32_t, 4>{1, 1, 1, 1}));
}

// Grid cells are addressed as (column, row). Column 1 is the time and column 2 the averages, row 0
// is the title row, and row r is channel r - 1. Row 4 is the inactive TD, whose "50" is never
// taken, so its time stays 10 and its shown averages of 7 are kept. The geometry expected below is
// a grid of 115 px, buttons at 135 and a form of 205.
TEST_F(IntTime, DialogShowsEveryChannelAndAppliesItsCellsOnOkOnly)
{
    global.MeasConfigs[2].IntegrationTime = 123.456f;
    global.MeasConfigs[3].NrOfAverages = 7;
    // Builds a dialog handler that types into the grid while the dialog is open, before its
    // scripted result is returned.
    auto fill = [](const QString &time0, const QString &time1, const QString &averages1) {
        return [=](const platform::DialogRequest &) {
            platform::Grid &grid = *core::frmSetDCP->asgSetDCP;
            grid.setCell(1, 1, time0);
            grid.setCell(2, 1, "4");
            grid.setCell(1, 2, time1);
            grid.setCell(2, 2, averages1);
            grid.setCell(1, 4, "50");  // inactive channel
        };
    };
    QStringList rows;
    int gridHeight = 0, okTop = 0, cancelTop = 0, formHeight = 0;
    // This opening records the grid and the layout, edits cells and then cancels, so the edits
    // must not be applied.
    dialogs.then("Change IntTime and/or  Averages", [&](const platform::DialogRequest &request) {
        auto &form = *core::frmSetDCP;
        EXPECT_EQ(request.form, &form);
        for (int row = 0; row < form.asgSetDCP->rowCount(); ++row)
            rows << form.asgSetDCP->cell(0, row) + '|' + form.asgSetDCP->cell(1, row) + '|' + form.asgSetDCP->cell(2, row);
        gridHeight = form.asgSetDCP->height();
        okTop = form.btnOk->y();
        cancelTop = form.btnCancel->y();
        formHeight = form.height();
        fill("25", "7", "2")(request);
    }, platform::mrCancel);
    core::btnDCPClick();
    EXPECT_EQ(rows, (QStringList{"Spectrometer|Inttime [ms]|Nr of Averages", "Bench TA|10.00|1", "Bench TB|10.00|1",
                                 "Bench TC|123.46|1", "Bench TD|10.00|7"}));
    EXPECT_EQ(gridHeight, 6 * 22 - 17);
    EXPECT_EQ(okTop, gridHeight + 20);
    EXPECT_EQ(cancelTop, okTop);
    EXPECT_EQ(formHeight, okTop + 70);
    EXPECT_EQ(times(), (Times{10.0f, 10.0f, 123.456f, 10.0f})) << "Cancel changes nothing";

    // A cell that is no number keeps the dialog open on it, and nothing is taken.
    dialogs.then("Change IntTime and/or  Averages", fill("25", "slow", "many"));
    dialogs.answer("Change IntTime and/or  Averages", platform::mrCancel);
    core::btnDCPClick();
    EXPECT_EQ(times(), (Times{10.0f, 10.0f, 123.456f, 10.0f}));
    EXPECT_TRUE(dialogs.shown().contains("slow is not a valid value (0.01 to 600000.00)."));

    spoilPanels();
    // Scripted without a result, this opening applies its cells. TC's untouched cell is read back
    // as the shown "123.46", not the stored 123.456.
    dialogs.then("Change IntTime and/or  Averages", fill("25", "7", "2"));
    core::btnDCPClick();
    EXPECT_EQ(times(), (Times{25.0f, 7.0f, 123.46f, 10.0f})) << "an untouched cell is taken as shown";
    EXPECT_EQ(averages(), (std::array<uint32_t, 4>{4, 2, 1, 7}));
    EXPECT_EQ(panels(6)[0], "Inttime: 25.00 ms");
    EXPECT_EQ(panels(7)[0], "Averages: 4");

    rows.clear();
    // The grid is filled from the configs at every opening, so the earlier typed "25" comes back
    // as "25.00".
    dialogs.then("Change IntTime and/or  Averages", [&](const platform::DialogRequest &) {
        rows << core::frmSetDCP->asgSetDCP->cell(1, 1);
    }, platform::mrCancel);
    core::btnDCPClick();
    EXPECT_EQ(rows, QStringList{"25.00"}) << "filled anew at every opening";
}

// The cell colour callback paints the title row sky blue with black text. A channel name in column
// 0 takes the colour of that channel's chart line, so row 2 takes ChartSeriesLines[1]. Other cells
// keep white and black.
TEST_F(IntTime, DialogGridHasASkyBlueTitleRowAndChannelNamesInTheirLineColours)
{
    core::TfrmSetDCP form;
    global.ChartSeriesLines[1].Color = core::ColorValue(QColor(10, 200, 30));
    struct Look {
        int row, col;
        QColor brush, text;
    };
    const QColor plain = Qt::white, ink = Qt::black;
    const Look looks[] = {
        {0, 0, QColor(166, 202, 240), ink},
        {0, 2, QColor(166, 202, 240), ink},
        {2, 0, plain, QColor(10, 200, 30)},
        {2, 1, plain, ink},
    };
    for (const Look &l : looks) {
        // Brush and text start white and black, so a cell the callback leaves alone reads as
        // plain.
        QBrush brush = plain;
        QFont font;
        QColor text = ink;
        form.asgSetDCPGetCellColor(l.row, l.col, {}, brush, font, text);
        EXPECT_EQ(brush.color(), l.brush) << l.row << "," << l.col;
        EXPECT_EQ(text, l.text) << l.row << "," << l.col;
    }
}

} // namespace inttime_test
