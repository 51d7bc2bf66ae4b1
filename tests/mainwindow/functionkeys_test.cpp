/*
 * Tests the table of twelve Shift+function-key methods: how the editor grid shows its rows and
 * takes them back, how OK writes FK.ini while Cancel writes nothing, how applying a method starts
 * its experiment in scope mode and sets the chart's range, and how the main window passes Shift+F1
 * to F12 on. Each fixture test starts and ends with an empty table and points DataDir at a
 * temporary directory, so the files the code writes land there and file() reads them back. The
 * tests work through the shared global state, the main window's edits and the chart of
 * MainChartFixture.
 */
#include "chart_fixture.h"
#include "mainwindow/tools/TFunctionKeyMethodF.h"
#include "mainwindow/tools/functionkeys.h"
#include "mainwindow/window/TForm1.h"
#include "platform/grid.h"
#include "platform/ioerror.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTest>

namespace functionkeys_test {

using core::global;
using core::MainUi;
using mainwindow::FunctionKeyMethod;
using mainwindow::FunctionKeyMethods;
using testsupport::MainChartFixture;

class FunctionKeys : public MainChartFixture {
protected:
    void SetUp() override
    {
        MainChartFixture::SetUp();
        // An empty table before each test keeps methods set by another test out of this one;
        // TearDown empties it again for the tests that follow.
        FunctionKeyMethods() = {};
        // Names are appended to DataDir as they are, so it needs the trailing slash; FK.ini and
        // the .kon files then land in the temporary directory.
        global.DataDir = dir.path() + '/';
    }
    void TearDown() override
    {
        FunctionKeyMethods() = {};
        MainChartFixture::TearDown();
    }
    // Cells go from column 1 on; column 0 holds the key labels and row 0 the headings, so row r is
    // method r - 1.
    static void setRow(platform::Grid &grid, int row, const QStringList &cells)
    {
        for (int col = 0; col < cells.size(); ++col)
            grid.setCell(col + 1, row, cells[col]);
    }
    static QStringList row(const platform::Grid &grid, int row)
    {
        QStringList cells;
        // Columns 1 to 5 are name, integration time, averages, left and right wavelength.
        for (int col = 1; col <= 5; ++col)
            cells << grid.cell(col, row);
        return cells;
    }
    QByteArray file(const QString &name) const { return kit::ReadFileBytes(dir.file(name)); }
};

// Method k as the editor's row would show it.
QStringList shown(const FunctionKeyMethod &m)
{
    // QString::number drops trailing zeros, so 400.5 reads "400.5" and 4 reads "4", unlike the
    // grid's one-decimal wavelengths.
    return {m.Name, QString::number(m.IntegrationTime), QString::number(m.Averages), QString::number(m.XMin),
            QString::number(m.XMax)};
}

TEST_F(FunctionKeys, TheEditorShowsTheTableAndTakesTheNamedRows)
{
    mainwindow::TFunctionKeyMethodF editor;
    platform::Grid &grid = *editor.AdvStringGrid1;
    EXPECT_EQ(editor.windowTitle(), "Function Key Method Editor");
    // A label column plus five fields; a heading row plus one row per key.
    EXPECT_EQ(grid.colCount(), 6);
    EXPECT_EQ(grid.rowCount(), 13);
    EXPECT_EQ(grid.columnWidth(1), 243);
    EXPECT_EQ(row(grid, 0), (QStringList{"Experiment Name", "inttime [ms]", "average", "xleft [nm]", "xright [nm]"}));
    EXPECT_EQ(grid.cell(0, 1), "SHIFT-F1");
    EXPECT_EQ(grid.cell(0, 12), "SHIFT-F12");
    EXPECT_TRUE(grid.cell(0, 0).isEmpty());

    auto &table = FunctionKeyMethods();
    table[0] = {"Alpha", 100, 5, 350.24, 820};
    mainwindow::ShowFunctionKeys(grid);
    // Wavelengths get one decimal: 350.24 shows as "350.2" and 820 as "820.0".
    EXPECT_EQ(row(grid, 1), (QStringList{"Alpha", "100", "5", "350.2", "820.0"}));
    EXPECT_EQ(row(grid, 2), (QStringList{"", "0", "0", "0.0", "0.0"}));

    table[2] = {"Kept", 1, 2, 3, 4};
    table[3] = {"Before", 7, 8, 123, 456};
    table[4] = {"Untouched", 9, 9, 9, 9};
    setRow(grid, 1, {"Beta", "200", "10", "400,5", "900"});
    setRow(grid, 3, {"       ", "300", "3", "500", "600"});   // blanks only: not a name
    setRow(grid, 4, {"Gamma", "300", "2", "far", "950"});    // a bad wavelength keeps its value
    setRow(grid, 5, {"Delta", "1.5", "1", "300", "400"});    // not an integer: the rest abandoned
    setRow(grid, 6, {"Epsilon", "5", "1", "300", "400"});
    // Row 5's "1.5" is not an integer and throws, so rows 5 and 6 are never taken: table[4] keeps
    // its method and table[5] stays empty.
    EXPECT_THROW(mainwindow::TakeFunctionKeys(grid), platform::EConvertError);

    EXPECT_EQ(shown(table[0]), (QStringList{"Beta", "200", "10", "400.5", "900"}));
    EXPECT_EQ(shown(table[1]), (QStringList{"", "0", "0", "0", "0"})) << "an empty name is not taken";
    EXPECT_EQ(shown(table[2]), (QStringList{"Kept", "1", "2", "3", "4"}));
    // Only the bad left wavelength keeps its old 123; the other fields of the row are taken.
    EXPECT_EQ(shown(table[3]), (QStringList{"Gamma", "300", "2", "123", "950"}));
    EXPECT_EQ(shown(table[4]), (QStringList{"Untouched", "9", "9", "9", "9"}));
    EXPECT_TRUE(table[5].Name.isEmpty());
    // The bad wavelength is told once; the bad integer is thrown, not shown.
    EXPECT_EQ(dialogs.shown(), QStringList{"far is not a valid value."});
}

TEST_F(FunctionKeys, OkOfTheEditorWritesFkIniAndCancelChangesNothing)
{
    // The scripted answer fills rows 1 and 12 as the editor shows, then closes it with result;
    // DefineFunctionKeys1Click opens the editor.
    auto fill = [this](const QStringList &first, const QStringList &last, int result) {
        dialogs.then(
            "Function Key Method Editor",
            [=](const platform::DialogRequest &r) {
                auto *editor = qobject_cast<mainwindow::TFunctionKeyMethodF *>(r.form);
                ASSERT_NE(editor, nullptr);
                setRow(*editor->AdvStringGrid1, 1, first);
                setRow(*editor->AdvStringGrid1, 12, last);
            },
            result);
        mainwindow::DefineFunctionKeys1Click();
    };
    fill({"Beta", "200", "10", "400.5", "900"}, {"Zeta", "5", "1", "-25", "1000"}, platform::mrOk);

    // Each method is five CRLF lines: the name, two integers and two wavelengths in a fixed
    // exponent form, where a sign place holds a space unless the value is negative.
    const QByteArray empty = "\r\n0\r\n0\r\n 0.00000000000000E+0000\r\n 0.00000000000000E+0000\r\n";
    QByteArray expected = "Beta\r\n200\r\n10\r\n 4.00500000000000E+0002\r\n 9.00000000000000E+0002\r\n";
    // Keys 2 to 11 were never filled, so ten empty methods lie between.
    for (int k = 1; k < 11; ++k)
        expected += empty;
    expected += "Zeta\r\n5\r\n1\r\n-2.50000000000000E+0001\r\n 1.00000000000000E+0003\r\n";
    EXPECT_EQ(file("FK.ini"), expected);

    // With the file gone, a Cancel that wrote it again would show.
    QFile::remove(dir.file("FK.ini"));
    fill({"Other", "1", "1", "1", "2"}, {}, platform::mrCancel);
    EXPECT_FALSE(QFile::exists(dir.file("FK.ini")));
    // The table still holds what the earlier OK took.
    EXPECT_EQ(FunctionKeyMethods()[0].Name, "Beta");
}

TEST_F(FunctionKeys, AMethodStartsItsExperimentInScopeMode)
{
    core::Global &g = global;
    // Channel 0 reads 200 nm plus 0.5 nm per pixel.
    g.WavelengthCoefs[0] = {200, 0.5, 0, 0, 0};
    FunctionKeyMethods()[2] = {"Beta", 200, 10, 300, 700};
    struct Case {
        const char *what;
        QString intTime;
        QString averages;
        bool kept;
    };
    // Only when integration time and averages match the method are channel 0's saved dark and
    // reference kept.
    for (const Case &c : {Case{"same settings", "200", "10", true}, Case{"other integration time", "150", "10", false},
                          Case{"other averages", "200", "3", false}}) {
        g.MeasMode = core::ModeAbsorbance;
        g.DarkSaved = {true, true};
        g.ReferenceSaved = {true, true};
        MainUi().setText(ui::EditIntTime, c.intTime);
        MainUi().setText(ui::editAverage, c.averages);
        chart.bottomAxis().setMinMax(200, 1200);
        mainwindow::ApplyFunctionKeyMethod(2);

        // The method writes a .kon file named after it, even when nothing else changes.
        EXPECT_EQ(file("Beta.kon"), "101\r\n") << c.what;
        EXPECT_EQ(g.ExperimentName, "Beta");
        EXPECT_EQ(g.MeasMode, core::ModeScope);
        // The first file name is the upper-cased name with 0001.ROH.
        EXPECT_EQ(g.ExperimentFiles[0], "BETA0001.ROH");
        EXPECT_EQ(g.DarkSaved[0], c.kept) << c.what;
        EXPECT_EQ(g.ReferenceSaved[0], c.kept) << c.what;
        EXPECT_TRUE(g.DarkSaved[1] && g.ReferenceSaved[1]) << "only channel 0's";
        EXPECT_EQ(MainUi().text(ui::EditIntTime), "200");
        EXPECT_EQ(MainUi().text(ui::editAverage), "10");
        EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 300);
        EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), 700);
        EXPECT_FLOAT_EQ(g.MinWavelength, 300);
        EXPECT_FLOAT_EQ(g.MaxWavelength, 700);
        // The zoom: channel 0 (200 nm + 0.5 nm per pixel) shows pixels 200 - 1 .. 1000 + 1.
        EXPECT_EQ(g.DisplayStartPixel[0], 199);
        EXPECT_EQ(g.DisplayStopPixel[0], 1001);
    }
}

TEST_F(FunctionKeys, TheRangeIsSetWhereverItLiesAndABadEditAbandonsTheMethod)
{
    MainUi().setText(ui::EditIntTime, "10");
    MainUi().setText(ui::editAverage, "1");
    struct Case {
        double min, max;
    };
    // Below the present minimum, overlapping it, above the present maximum.
    for (const Case &c : {Case{50, 150}, Case{100, 900}, Case{1300, 1500}}) {
        // The axis is put back before each case, so each range starts from 200 to 1200.
        chart.bottomAxis().setMinMax(200, 1200);
        FunctionKeyMethods()[0] = {"Range", 10, 1, c.min, c.max};
        mainwindow::ApplyFunctionKeyMethod(0);
        EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), c.min);
        EXPECT_DOUBLE_EQ(chart.bottomAxis().maximum(), c.max);
    }

    chart.bottomAxis().setMinMax(200, 1200);
    // An integration time that is not a number makes the method fail partway.
    MainUi().setText(ui::EditIntTime, "fast");
    FunctionKeyMethods()[1] = {"Broken", 20, 2, 300, 400};
    EXPECT_THROW(mainwindow::ApplyFunctionKeyMethod(1), platform::EConvertError);
    // The .kon file is already written, yet the edit and the axis stay as they were: the file
    // comes before the edit is read, the range after it.
    EXPECT_EQ(file("Broken.kon"), "101\r\n");
    EXPECT_EQ(MainUi().text(ui::EditIntTime), "fast");
    EXPECT_DOUBLE_EQ(chart.bottomAxis().minimum(), 200);
}

// The window's Shift+F1 .. F12 with the table as every run starts it, and with a named method.
TEST(FunctionKeysInTheWindow, ShiftWithAFunctionKeyActsOnlyOnANamedMethod)
{
    // Without a fixture the test resets the program state itself, before and after.
    testsupport::ResetProgramState();
    testsupport::TempWorkDir dir;
    platform::DrivenClock clock;
    testsupport::ScriptedDialogs dialogs;
    // With every name empty, no Shift+function key may start anything.
    FunctionKeyMethods() = {};
    {
        // The block ends the window's life before the table is emptied and the state reset.
        mainwindow::TForm1 form;
        // The key goes where the keyboard is, as a user's does.
        auto press = [&form](int key, Qt::KeyboardModifiers modifiers) {
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus && focus->window() == &form ? focus : &form, static_cast<Qt::Key>(key), modifiers);
        };
        global.DataDir = dir.path() + '/';
        const QString experiment = global.ExperimentName;
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        // Shift+F1 to F12 with no named method: no experiment, no file, no message.
        for (int key = Qt::Key_F1; key <= Qt::Key_F12; ++key)
            press(key, Qt::ShiftModifier);
        EXPECT_EQ(global.ExperimentName, experiment);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), files);
        EXPECT_TRUE(dialogs.shown().isEmpty());

        MainUi().setText(ui::EditIntTime, "10");
        MainUi().setText(ui::editAverage, "1");
        // Index 4 is Shift+F5 and index 5 is Shift+F6, since Shift+F1 is index 0.
        FunctionKeyMethods()[4] = {"Five", 10, 1, 300, 700};
        FunctionKeyMethods()[5] = {"Six", 10, 1, 300, 700};
        // F6 alone leaves the experiment as it was, though its method is named.
        press(Qt::Key_F6, {});
        EXPECT_EQ(global.ExperimentName, experiment) << "F6 without Shift";
        press(Qt::Key_F5, Qt::ShiftModifier);
        EXPECT_EQ(global.ExperimentName, "Five");
        EXPECT_TRUE(QFile::exists(dir.file("Five.kon")));
    }
    FunctionKeyMethods() = {};
    testsupport::ResetProgramState();
}

} // namespace functionkeys_test
