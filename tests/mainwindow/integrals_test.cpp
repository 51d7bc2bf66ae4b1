/*
 * Tests the integral ranges end to end: the Integral Range dialog (Tintegralform) and its menu
 * item, the integral.ini file it reads and writes, the ranges kept in global.IntegralRanges, the
 * trapezoid sums of CalcIntegral and the hatching and values that DrawIntegralRanges paints on the
 * chart. The fixture builds on MainChartFixture and makes a fresh form for each test. Its open()
 * queues a scripted answer for the dialog stub, shows the dialog directly or through the menu
 * item, and checks that every queued answer was used. integralFile() builds file contents byte for
 * byte so the tests can write inputs and compare outputs.
 */
#include "chart_fixture.h"
#include "mainwindow/chart/integrals.h"
#include "mainwindow/tools/Tintegralform.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>

#include <functional>
#include <limits>

namespace integrals_test {

using core::global;
using core::MainUi;
using mainwindow::Tintegralform;
using testsupport::MainChartFixture;

// Green is the hatch colour of enabled ranges; navy is the text colour expected for the range on
// the saved graph in slot 0.
const QColor kGreen(0, 128, 0);
const QColor kNavy(0, 0, 128);

// The lines of integral.ini: ten flag and curve pairs, then From, To and Factor of each range.
QByteArray integralFile(const std::vector<std::pair<int, int>> &curves, const std::vector<QString> &values)
{
    QByteArray bytes;
    // Each pair gives two CRLF-ended lines, the flag first and then the curve number.
    for (const auto &[flag, series] : curves)
        bytes += QByteArray::number(flag) + "\r\n" + QByteArray::number(series) + "\r\n";
    for (const QString &v : values)
        bytes += v.toLatin1() + "\r\n";
    return bytes;
}

// Fixture giving each test a fresh dialog form on top of the shared chart fixture.
class Integrals : public MainChartFixture {
protected:
    void SetUp() override
    {
        MainChartFixture::SetUp();
        // The form is made after the base fixture is set up, and refill() runs once it exists.
        form = std::make_unique<Tintegralform>();
        refill();
    }
    void TearDown() override
    {
        // The form goes before the base fixture is torn down, the reverse of SetUp.
        form.reset();
        MainChartFixture::TearDown();
    }

    // integral.ini is kept in the fixture's directory, so each read and write goes through this
    // one path.
    QString path() const { return dir.file("integral.ini"); }
    QByteArray file() const { return kit::ReadFileBytes(path()); }
    void writeFile(const QByteArray &bytes) const { kit::WriteFileBytes(path(), bytes); }

    // Runs the dialog; act works it while it is open.
    void open(const std::function<void()> &act, int result = platform::mrOk, bool fromMenu = false)
    {
        // The handler is queued before the dialog is triggered because the dialog runs inside the
        // call below; act works the open form, then result becomes the dialog's answer.
        dialogs.then("Integral Range", [act](const platform::DialogRequest &) { act(); }, result);
        if (fromMenu)
            mainwindow::Integrals1Click();
        else
            mainwindow::ShowIntegrals();
        // Fails if the dialog never appeared, or if an extra queued answer, such as the
        // damaged-file message, was never used.
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
    // The titles listed in one row's combo box, in list order.
    QStringList items(int row) const
    {
        QStringList titles;
        for (int i = 0; i < form->ComboBoxes[row]->count(); ++i)
            titles << form->ComboBoxes[row]->itemText(i);
        return titles;
    }
    // A saved graph shown in slot 0 (curve 9) with that title and these points.
    static void savedGraph(const QString &title, const std::vector<double> &x = {}, const std::vector<double> &y = {})
    {
        global.SavedGraphShown[0] = 1;
        platform::ChartSeries *s = mainwindow::DisplaySeries(0);
        s->setTitle(title);
        s->setVisible(true);
        // With the default empty vectors the curve is shown but has no points.
        s->setData(x, y);
    }

    std::unique_ptr<Tintegralform> form;
};

TEST_F(Integrals, AFirstOpeningWritesTheAxisRangeAndOkChecksTheItemAndKeepsTheRangesAsTyped)
{
    // The default range is taken from this axis: 200.7 and 1199.6 become 201 and 1199, with a
    // factor of 1.
    chart.bottomAxis().setMinMax(200.7, 1199.6);
    const QString defaults = QStringLiteral(" 2.01000000000000E+0002\r\n 1.19900000000000E+0003\r\n 1.00000000000000E+0000");
    QByteArray expected = integralFile(std::vector<std::pair<int, int>>(10, {0, 1}), {});
    for (int k = 0; k < 10; ++k)
        expected += defaults.toLatin1() + "\r\n";

    open([&] {
        EXPECT_EQ(file(), expected) << "written at the opening";
        EXPECT_EQ(form->Label7->text(), "Wavelength Range");
        for (int k = 0; k < 10; ++k) {
            SCOPED_TRACE(k);
            EXPECT_FALSE(form->CheckBoxes[k]->isChecked());
            EXPECT_EQ(items(k), (QStringList{"Master", "Slave1"}));
            EXPECT_EQ(form->ComboBoxes[k]->currentText(), "Master");
            // The edits show five significant digits here: 201.00, 1199.0 and 1.0000.
            EXPECT_EQ(form->EditFroms[k]->text(), "201.00");
            EXPECT_EQ(form->EditTos[k]->text(), "1199.0");
            EXPECT_EQ(form->Factors[k]->text(), "1.0000");
            EXPECT_TRUE(form->MinusLabels[k]->isHidden());
        }
        // Range 3 on the second channel, its limits and factor typed.
        form->CheckBoxes[2]->setChecked(true);
        form->ComboBoxes[2]->setCurrentIndex(1);
        form->EditFroms[2]->setText("450,5");
        form->EditTos[2]->setText("700");
        form->Factors[2]->setText("-2");
    }, platform::mrOk, true);
    EXPECT_TRUE(MainUi().checked(ui::Integrals1));
    const auto &r = global.IntegralRanges[2];
    EXPECT_TRUE(r.Enabled);
    // Index 1 of the combo, Slave1, is stored as curve 2.
    EXPECT_EQ(r.Series, 2);
    EXPECT_EQ(r.FromWavelength, 450.5);
    EXPECT_EQ(r.ToWavelength, 700);
    EXPECT_EQ(r.Factor, -2);
    QByteArray saved = integralFile({{0, 1}, {0, 1}, {1, 2}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}, {0, 1}}, {});
    for (int k = 0; k < 10; ++k)
        saved += (k == 2 ? QByteArray(" 4.50500000000000E+0002\r\n 7.00000000000000E+0002\r\n-2.00000000000000E+0000")
                         : defaults.toLatin1()) + "\r\n";
    EXPECT_EQ(file(), saved);

    // The item unchecks without the dialog; checking it again reads the file back.
    mainwindow::Integrals1Click();
    EXPECT_FALSE(MainUi().checked(ui::Integrals1));
    open([&] {
        EXPECT_TRUE(form->CheckBoxes[2]->isChecked());
        EXPECT_EQ(form->ComboBoxes[2]->currentText(), "Slave1");
        EXPECT_EQ(form->EditFroms[2]->text(), "450.50");
        EXPECT_EQ(form->Factors[2]->text(), "-2.0000");
    }, platform::mrCancel, true);
    // Cancel leaves both the item and the file as they were.
    EXPECT_FALSE(MainUi().checked(ui::Integrals1)) << "Cancel leaves the item";
    EXPECT_EQ(file(), saved);
}

TEST_F(Integrals, UnlistedCurvesComeBackDisabledOnTheFirstListedCurveAndNoCurveOnNone)
{
    savedGraph("sample.TRM");
    // Ranges on Slave1, Slave2 (not active), the shown saved graph, slot 2 (not shown), no curve
    // and a number beyond the twenty curves; all enabled.
    writeFile(integralFile({{1, 2}, {1, 3}, {1, 9}, {1, 10}, {1, 0}, {1, 25}, {0, 1}, {0, 1}, {0, 1}, {0, 1}},
                           std::vector<QString>(30, " 1.00000000000000E+0000")));
    open([&] {
        for (int k = 0; k < 10; ++k)
            EXPECT_EQ(items(k), (QStringList{"Master", "Slave1", "sample.TRM"})) << k;
    }, platform::mrCancel);
    struct Expect {
        bool enabled;
        int series;
        QString shown;
    };
    // Without a curve (none, or a number no curve has) a range names none.
    const Expect expected[] = {{true, 2, "Slave1"}, {false, 1, "Master"}, {true, 9, "sample.TRM"},
                               {false, 1, "Master"}, {false, 0, ""}, {false, 0, ""}};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(global.IntegralRanges[k].Enabled, expected[k].enabled);
        EXPECT_EQ(global.IntegralRanges[k].Series, expected[k].series);
        EXPECT_EQ(form->CheckBoxes[k]->isChecked(), expected[k].enabled);
        EXPECT_EQ(form->ComboBoxes[k]->currentText(), expected[k].shown);
    }

    // Nothing to list: the dialog still opens and OK stores ranges without a curve.
    global.ChannelActive = {};
    global.SavedGraphShown = {};
    open([&] {
        EXPECT_EQ(form->ComboBoxes[0]->count(), 0);
        form->CheckBoxes[0]->setChecked(true);
    });
    // Range 0 is stored enabled on curve 0, and range 1 is now on curve 0 as well.
    EXPECT_TRUE(file().startsWith(integralFile({{1, 0}, {0, 0}}, {})));
}

TEST_F(Integrals, EachEntryKeepsItsOwnCurveWhenTwoChannelsShareAName)
{
    // Both channels get the same title, so only the combo index tells them apart.
    mainwindow::ChannelSeries(0)->setTitle("Bench");
    mainwindow::ChannelSeries(1)->setTitle("Bench");
    open([&] {
        form->ComboBoxes[0]->setCurrentIndex(0);
        form->ComboBoxes[1]->setCurrentIndex(1);
        form->ComboBoxes[2]->setCurrentIndex(1);
        // Index 1 was picked first, yet the typed text decides: a title of no curve leaves the
        // range on the curve it had when the dialog opened, curve 1 here.
        form->ComboBoxes[2]->setEditText("Nothing");  // typed: no such curve
    });
    EXPECT_EQ(global.IntegralRanges[0].Series, 1);
    EXPECT_EQ(global.IntegralRanges[1].Series, 2);
    EXPECT_EQ(global.IntegralRanges[2].Series, 1) << "a typed title of no curve keeps the curve";
    EXPECT_EQ(form->ComboBoxes[2]->currentText(), "Bench");
    // Reopening selects each entry by its stored curve, so rows 0 and 1 come back to indexes 0 and
    // 1 despite the shared title.
    open([&] {
        EXPECT_EQ(form->ComboBoxes[0]->currentIndex(), 0);
        EXPECT_EQ(form->ComboBoxes[1]->currentIndex(), 1);
    }, platform::mrCancel);
}

TEST_F(Integrals, ValuesLeftAsShownAreSavedAsLoaded)
{
    // Range 1: From 400 + 63/512 nm and a factor that single precision holds as 123456.703125.
    std::vector<QString> values(30, " 1.00000000000000E+0000");
    values[0] = " 4.00123046875000E+0002";
    values[1] = " 5.00000000000000E+0002";
    values[2] = " 1.23456700000000E+0005";
    writeFile(integralFile(std::vector<std::pair<int, int>>(10, {0, 1}), values));
    open([&] {
        // The edits show rounded text, but untouched values are saved from the loaded numbers and
        // not from this text.
        EXPECT_EQ(form->EditFroms[0]->text(), "400.12");
        EXPECT_EQ(form->Factors[0]->text(), "1.235E+5");
        form->EditTos[0]->setText("612.5");
    });
    const QStringList lines = QString::fromLatin1(file()).split("\r\n");
    EXPECT_EQ(lines[20], " 4.00123046875000E+0002");
    EXPECT_EQ(lines[21], " 6.12500000000000E+0002");
    EXPECT_EQ(lines[22], " 1.23456703125000E+0005");
    EXPECT_EQ(lines[25], " 1.00000000000000E+0000") << "range 2's factor as it was";
}

TEST_F(Integrals, ADamagedFileIsKeptAsideAndTheDialogOpensOnTheDefaults)
{
    chart.bottomAxis().setMinMax(200.7, 1199.6);
    std::vector<QString> values(30, " 1.00000000000000E+0000");
    // 1e39 is above the largest 4-byte float, so the whole file is rejected.
    values[2] = " 1.00000000000000E+0039";  // range 1's factor: no 4-byte float
    const QByteArray damaged = integralFile(std::vector<std::pair<int, int>>(10, {1, 1}), values);
    writeFile(damaged);
    // The error message is queued before open(), so it is answered before the range dialog shows.
    dialogs.answer("integral.ini, kept as integral.ini.damaged: Invalid numeric input");
    open([&] {
        EXPECT_FALSE(form->CheckBoxes[0]->isChecked());
        EXPECT_EQ(form->EditFroms[0]->text(), "201.00");
        EXPECT_EQ(form->Factors[0]->text(), "1.0000");
    }, platform::mrCancel);
    EXPECT_EQ(kit::ReadFileBytes(path() + ".damaged"), damaged);
    // Rejecting the file resets range 0 to unchecked on curve 1 and writes the defaults over the
    // damaged file.
    EXPECT_TRUE(file().startsWith(integralFile({{0, 1}}, {}))) << "the defaults written";

    // What the dialog takes, the next opening reads back: the largest float included.
    open([&] { form->Factors[1]->setText("3.4028234663852886e38"); });
    // The largest float is written and read back without being rejected, and is shown with four
    // significant digits.
    open([&] { EXPECT_EQ(form->Factors[1]->text(), "3.403E+38"); }, platform::mrCancel);
    EXPECT_EQ(global.IntegralRanges[1].Factor, std::numeric_limits<float>::max());
}

// A number at the very top of a float's range is taken as the float the file holds: written so, it
// reads back at the next opening (its 16-digit text, a little above that float, would not).
TEST_F(Integrals, ANumberAtTheTopOfAFloatIsTakenAsTheFloatAndReadsBack)
{
    open([&] {
        // This text is just above the largest float but rounds to it in single precision, so it is
        // stored as the largest float.
        form->EditTos[0]->setText("3.402823567797335E38");
        form->Factors[0]->setText("-3.402823567797335E38");
    });
    const QStringList lines = QString::fromLatin1(file()).split("\r\n");
    EXPECT_EQ(lines[21], " 3.40282346638529E+0038");
    EXPECT_EQ(lines[22], "-3.40282346638529E+0038");
    open([] {}, platform::mrCancel);
    // Only the two range dialogs appeared: the reread file raised no error message.
    EXPECT_EQ(dialogs.shown(), QStringList({"Integral Range", "Integral Range"})) << "nothing set aside";
    EXPECT_FALSE(kit::FileExists(path() + ".damaged"));
    EXPECT_EQ(global.IntegralRanges[0].ToWavelength, std::numeric_limits<float>::max());
    EXPECT_EQ(global.IntegralRanges[0].Factor, -std::numeric_limits<float>::max());
}

TEST_F(Integrals, RangesAreTrapezoidsOverTheCurveAsDrawnTimesTheirFactor)
{
    // A triangle over 100 .. 140 nm, 20 high at 120 nm: 400 nm x counts in all.
    savedGraph("triangle", {100, 110, 120, 130, 140}, {0, 10, 20, 10, 0});
    struct Case {
        const char *what;
        double from, to, factor, axisMin, axisMax;
        double value;
        double keptFrom, keptTo;
    };
    const Case cases[] = {
        // 5 x 15 / 2 + 150 + 150 + 5 x 15 / 2: the whole less two corners of 12.5.
        {"over four intervals", 105, 135, 1, 90, 150, 375, 105, 135},
        {"factor -1 turns the sign", 105, 135, -1, 90, 150, -375, 105, 135},
        {"limits clamped to the curve and kept", 50, 200, 2, 40, 210, 800, 100, 140},
        {"both limits in one interval", 112, 118, 1, 90, 150, 90, 112, 118},
        {"a limit off the zoomed axis", 105, 135, 1, 110, 150, 0, 105, 135},
        {"limits at the axis ends", 100, 140, 1, 100, 140, 400, 100, 140},
        {"one visible point", 126, 134, 1, 125, 135, 0, 126, 134},
        {"a factor near the largest float", 100, 140, 3e38, 90, 150, 1.2e41, 100, 140},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        chart.bottomAxis().setMinMax(c.axisMin, c.axisMax);
        // Curve 9 is the saved graph in slot 0.
        global.IntegralRanges[4] = {true, 9, c.from, c.to, c.factor};
        int fromPos = -1, toPos = -1;
        double value = -1;
        // CalcIntegral fills the pixel positions of the kept limits and the range's value.
        mainwindow::CalcIntegral(4, fromPos, toPos, value);
        EXPECT_DOUBLE_EQ(value, c.value);
        EXPECT_EQ(global.IntegralRanges[4].FromWavelength, c.keptFrom);
        EXPECT_EQ(global.IntegralRanges[4].ToWavelength, c.keptTo);
        if (c.axisMin <= c.keptFrom)
            EXPECT_EQ(fromPos, chart.bottomAxis().calcPosition(c.keptFrom));
        else
            EXPECT_EQ(fromPos, 0);
        EXPECT_EQ(toPos, chart.bottomAxis().calcPosition(c.keptTo));
    }

    // Curves too short to search, and a hidden one.
    chart.bottomAxis().setMinMax(90, 150);
    // A curve with no points or with one point yields 0.
    for (const std::vector<double> &x : {std::vector<double>{}, std::vector<double>{120}}) {
        savedGraph("short", x, std::vector<double>(x.size(), 5.0));
        global.IntegralRanges[4] = {true, 9, 110, 130, 1};
        int fromPos = -1, toPos = -1;
        double value = -1;
        mainwindow::CalcIntegral(4, fromPos, toPos, value);
        EXPECT_EQ(value, 0) << x.size() << " points";
    }
    savedGraph("hidden", {100, 110, 120}, {1, 1, 1});
    // A hidden curve yields 0 and puts both positions at 0.
    mainwindow::DisplaySeries(0)->setVisible(false);
    int fromPos = -1, toPos = -1;
    double value = -1;
    mainwindow::CalcIntegral(4, fromPos, toPos, value);
    EXPECT_EQ(value, 0);
    EXPECT_EQ(fromPos, 0);
    EXPECT_EQ(toPos, 0);
}

TEST_F(Integrals, EnabledRangesAreHatchedAndValuedOnTheChartWhileTheItemIsChecked)
{
    // Every toImage() draw now ends with DrawIntegralRanges, so the images below carry the ranges.
    QObject::connect(&chart, &platform::Chart::afterDraw, &chart,
                     [](QPainter *painter) { mainwindow::DrawIntegralRanges(*painter); });
    chart.setLegendVisible(false);
    // Range 0 on Master (red), range 1 off the axis, range 2 on the saved graph (navy), range 3
    // disabled.
    savedGraph("flat", {800, 1000}, {2000, 2000});
    global.IntegralRanges[0] = {true, 1, 300, 400, 1};
    global.IntegralRanges[1] = {true, 1, 100, 1300, 1};
    global.IntegralRanges[2] = {true, 9, 850, 950, 1};
    global.IntegralRanges[3] = {false, 1, 500, 600, 1};
    // Range 1's From falls left of the axis, so like test 7's off-axis case it gets neither hatch
    // nor value.
    chart.bottomAxis().setMinMax(250, 1200);  // range 1 clamped to Master's 205 nm: still off it
    const QRect plot = chart.plotArea();
    const auto px = [this](double nm) { return chart.bottomAxis().calcPosition(nm); };
    // Two colours count as near when their channel differences add up to less than 60.
    const auto near = [](QColor a, QColor b) {
        return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) < 60;
    };
    const auto count = [&](const QImage &image, int left, int right, int top, int bottom, const QColor &want) {
        int n = 0;
        for (int y = top; y <= bottom; ++y)
            for (int x = left; x <= right; ++x)
                n += near(image.pixelColor(x, y), want);
        return n;
    };
    // The band from 80 px below the top down to a third of the plot lies below the value lines and
    // above every curve, so only hatching is counted in it.
    const int upper = plot.top() + 80, lower = plot.top() + plot.height() / 3;  // above every curve

    // With the item unchecked nothing is hatched.
    MainUi().setChecked(ui::Integrals1, false);
    EXPECT_EQ(count(chart.toImage(), plot.left(), plot.right(), upper, lower, kGreen), 0);

    MainUi().setChecked(ui::Integrals1, true);
    const QImage image = chart.toImage();
    // Each span is inset by a few pixels from the range's limits, so only hatch pixels between
    // them are counted.
    const int inside[][2] = {{px(300) + 2, px(400) - 3}, {px(850) + 2, px(950) - 3}};
    for (const auto &range : inside)
        EXPECT_GT(count(image, range[0], range[1], upper, lower, kGreen), 50);
    EXPECT_EQ(count(image, px(410), px(840), upper, lower, kGreen), 0) << "range 3 is disabled";
    // "I=..." of range 0 in red on the first line and of range 2 in navy on the third; none of
    // range 1 on the second.
    EXPECT_GT(count(image, px(300), px(300) + 60, plot.top(), plot.top() + 23, Qt::red), 20);
    EXPECT_EQ(count(image, plot.left(), plot.right(), plot.top() + 24, plot.top() + 47, Qt::red), 0);
    EXPECT_GT(count(image, px(850), px(850) + 60, plot.top() + 48, plot.top() + 71, kNavy), 20);
}

} // namespace integrals_test
