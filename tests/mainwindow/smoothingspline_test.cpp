/*
 * Checks the smoothing and spline dialog that mainwindow::ShowSmoothingSpline runs with a TssForm.
 * The fixture saves a spectrum of channel 0, shows it as saved graph 0 and sets per-channel spline
 * flags and smoothing widths. run() then scripts the dialog through the dialogs fixture. The tests
 * check which rows are shown and taken on OK, the texts in status-bar panels 3 and 4, and the
 * saved graph being redrawn through the spline. They also check that irradiance mode, cancel and
 * refused widths leave the widths alone.
 */
#include "chart_fixture.h"
#include "files/spectrumfile70.h"
#include "mainwindow/chart/savedgraphs.h"
#include "mainwindow/tools/TssForm.h"
#include "platform/application.h"

#include <QCheckBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace smoothingspline_test {

using core::global;
using core::MainUi;
using core::PerChannel;
using testsupport::MainChartFixture;

// The message OK raises in irradiance mode; the tests answer it through run's after list.
const QString kIrradianceKept = QStringLiteral(
    "Cannot change current smoothing setting when measuring in Absolute Irradiance mode. Need to use the same "
    "setting as used when the intensity calibration was performed");

// Two channels in use; a saved graph of channel 0 (200 + 0.5 p nm) in slot 0, drawn pixel by
// pixel over 600 .. 700 nm.
class SmoothingSpline : public MainChartFixture {
protected:
    void SetUp() override
    {
        MainChartFixture::SetUp();
        core::Global &g = global;
        g.ChannelNames[0] = "Lamp";
        g.ChannelNames[1] = "Sample";
        // Channel 0's wavelength is 200 + 0.5 p nm, so 600 .. 700 nm covers pixels 800 .. 1000.
        g.WavelengthCoefs[0] = {200, 0.5, 0, 0, 0};
        g.NrOfPixels = kPixels;
        g.MaxChartPoints = 5000;
        QDir(dir.path()).mkdir(QStringLiteral("Data"));
        g.DataDir = dir.path() + QStringLiteral("/Data/");
        MainUi().setChecked(QStringLiteral("SuppressSaveCommentsDialog1"), true);
        for (int p = 0; p < kPixels; ++p)
            g.ScopeData[0][p] = 1000 + p % 7;
        const QString file = g.DataDir + QStringLiteral("G0001.ROH");
        files::SaveSpectrumFile(file, 0);
        chart.bottomAxis().setMinMax(600, 700);
        ASSERT_TRUE(mainwindow::ShowSavedGraph(0, file));
        // Unsmoothed, the saved graph has one point per pixel from kFirst to kLast.
        ASSERT_EQ(graph().count(), kLast - kFirst + 1);
        // Channels beyond the two in use also carry flags and widths, so the tests can see which
        // of them OK keeps and which it clears.
        g.SplineEnabled = {0, 1, 1, 0, 0, 0, 0, 1};
        g.SmoothingPixels = {2, 5, 7, 0, 0, 0, 0, 9};
    }

    // Runs the dialog: act fills it in, then it closes with result and the messages that follow
    // are answered; an error a bad width raises is reported as the main window reports it.
    void run(std::function<void(mainwindow::TssForm &)> act, const QStringList &after = {},
             int result = platform::mrOk)
    {
        // act runs while the dialog is open, before it closes with result; the answers in after
        // are then taken in order.
        dialogs.then("Smoothing and Spline", [this, act](const platform::DialogRequest &) { act(form); }, result);
        for (const QString &message : after)
            dialogs.answer(message);
        platform::RunHandler(mainwindow::ShowSmoothingSpline);
    }
    // Reads panel index of channel ch's status bar from the window model, with 3 holding the
    // smoothing and 4 the spline text.
    static QString panel(int ch, int index) { return MainUi().panelText(core::StatusBarName(ch), index); }
    platform::ChartSeries &graph() { return chart.series(mainwindow::FirstDisplaySeries); }

    mainwindow::TssForm form;
};

TEST_F(SmoothingSpline, OkTakesTheRowsOfTheChannelsInUseIntoEveryStatusBarAndTheSavedGraphs)
{
    run([](mainwindow::TssForm &f) {
        const auto labels = f.labels();
        const auto boxes = f.splineBoxes();
        const auto edits = f.smoothingEdits();
        for (int k = 0; k < core::MaxChannels; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(labels[k]->isVisible(), k < 2);
            EXPECT_EQ(boxes[k]->isVisible(), k < 2);
            EXPECT_EQ(edits[k]->isVisible(), k < 2);
        }
        EXPECT_EQ(labels[1]->text(), "Sample");
        EXPECT_EQ(boxes[1]->text(), "Sample");
        EXPECT_FALSE(boxes[0]->isChecked());
        EXPECT_TRUE(boxes[1]->isChecked());
        EXPECT_EQ(edits[0]->text(), "2");
        EXPECT_EQ(edits[1]->text(), "5");
        // Two rows: 2 x 24 + 25 for both frames; the buttons 26 below their height; the dialog 95.
        EXPECT_EQ(f.Bevel1->height(), 73);
        EXPECT_EQ(f.Bevel2->height(), 73);
        EXPECT_EQ(f.okbtn->y(), 99);
        EXPECT_EQ(f.cancelbtn->y(), 99);
        EXPECT_EQ(f.height(), 168);

        // click toggles, so channel 0's spline turns on and channel 1's turns off.
        boxes[0]->click();
        boxes[1]->click();
        boxes[5]->setChecked(true);  // hidden: no channel
        edits[0]->setText("3");
        // 32767, the top of int16_t, is the widest width taken.
        edits[1]->setText("32767");
        edits[2]->setText("abc");    // hidden: not read
    });
    // Spline flags of channels not in use end at 0, even channel 7's earlier 1 and the hidden box
    // ticked for channel 5. Their widths keep 7 and 9.
    EXPECT_EQ(global.SplineEnabled, (PerChannel<int16_t>{1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(global.SmoothingPixels, (PerChannel<int16_t>{3, 32767, 7, 0, 0, 0, 0, 9}));
    const char *smoothing[] = {"3", "32767", "7", "0", "0", "0", "0", "9"};
    for (int k = 0; k < core::MaxChannels; ++k) {
        SCOPED_TRACE(k);
        // Every channel's bar gets its texts, the unused ones included.
        EXPECT_EQ(panel(k, 3), QStringLiteral("Smoothing: ") + smoothing[k]);
        EXPECT_EQ(panel(k, 4), k == 0 ? "Spline: ON" : "Spline: OFF");
    }
    // The saved graph of channel 0 is drawn through the spline now: its 205 pixels within 1 nm of
    // the axis (599 .. 701 nm) with ceil(3648 / 410) = 9 points per interval, 204 x 9 + 1.
    EXPECT_EQ(graph().count(), 1837);
    EXPECT_DOUBLE_EQ(graph().x(0), 599);
    // A good OK raises no message after the dialog.
    EXPECT_EQ(dialogs.shown(), QStringList{"Smoothing and Spline"});
}

TEST_F(SmoothingSpline, InIrradianceModeOnlyTheSplineFlagsChange)
{
    global.MeasMode = core::ModeIrradiance;
    run([](mainwindow::TssForm &f) {
        f.CBMaster->click();
        f.EditMSmooth->setText("4");
        f.Edits1Smooth->setText("x");  // never read
    }, {kIrradianceKept});
    // Channel 0's flag turns on from the click, while channel 7's 1 is cleared as for any unused
    // channel.
    EXPECT_EQ(global.SplineEnabled, (PerChannel<int16_t>{1, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(global.SmoothingPixels, (PerChannel<int16_t>{2, 5, 7, 0, 0, 0, 0, 9}));
    EXPECT_EQ(panel(0, 3), "Smoothing: 2");
    EXPECT_EQ(panel(0, 4), "Spline: ON");
    // The unused channel's bar still shows its kept width.
    EXPECT_EQ(panel(7, 3), "Smoothing: 9");
}

TEST_F(SmoothingSpline, CancelOrABadWidthChangesNothingAndABadWidthKeepsTheDialogOpen)
{
    struct Case {
        const char *name;
        const char *master, *slave1;
        int result;
        QString error;
    };
    const Case cases[] = {
        {"Cancel", "4", "6", platform::mrCancel, {}},
        {"not an integer", "4", "2.5", platform::mrOk, "2.5 is not a valid value (a whole number from 0 to 32767)."},
        {"negative", "-1", "6", platform::mrOk, "-1 is not a valid value (0 to 32767)."},
        {"beyond 16 bits", "4", "32768", platform::mrOk, "32768 is not a valid value (0 to 32767)."},
        {"empty", "", "6", platform::mrOk, "An empty field is not a valid value (0 to 32767)."},
    };
    // Snapshot taken before any case, so each case is compared with the SetUp values and not with
    // a previous case.
    const PerChannel<int16_t> spline = global.SplineEnabled;
    const PerChannel<int16_t> widths = global.SmoothingPixels;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // A refused width is told and the dialog asks again: cancelled then.
        dialogs.then("Smoothing and Spline", [&](const platform::DialogRequest &) {
            form.CBMaster->click();
            form.EditMSmooth->setText(c.master);
            form.Edits1Smooth->setText(c.slave1);
        }, c.result);
        // A refused width is shown as a message, and then the dialog comes back and is cancelled.
        if (!c.error.isEmpty())
            dialogs.answer("Smoothing and Spline", platform::mrCancel);
        platform::RunHandler(mainwindow::ShowSmoothingSpline);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        const QStringList shown = c.error.isEmpty() ? QStringList{"Smoothing and Spline"}
                                                    : QStringList{"Smoothing and Spline", c.error, "Smoothing and Spline"};
        EXPECT_EQ(dialogs.shown(), shown);
        EXPECT_EQ(global.SplineEnabled, spline);
        EXPECT_EQ(global.SmoothingPixels, widths);
        // SetUp changed the globals without updating the bars, so "0" and OFF show that nothing
        // refreshed them.
        EXPECT_EQ(panel(0, 3), "Smoothing: 0") << "the status bars as they were";
        EXPECT_EQ(panel(0, 4), "Spline: OFF");
        EXPECT_EQ(graph().count(), kLast - kFirst + 1) << "the saved graph as it was";
    }
}

} // namespace smoothingspline_test
