/*
 * Tests how the lamp calibration table is read, filled and kept. It covers LampValueAt
 * interpolating over the grid's wavelength/value rows from a row hint, LoadLampFile turning lamp
 * files into rows and refusing those the grid cannot hold, both ways of selecting a lamp, cells
 * typed by hand, Save As, irrad50.ini and the fiber diameter dialog. The LampData fixture reaches
 * the table through the lamp viewer's grid and reads it back as "wavelength|value" strings.
 * Dialogs are scripted: each expected message or file choice is queued before the action that
 * shows it, and dialogs.unanswered() then checks every queued answer was used. Some tests set the
 * decimal separator in the format settings first, since cells are written and read with it.
 */
#include "irradiance_fixture.h"
#include "irradiance/irrad50.h"
#include "mainwindow/window/launchers.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/grid.h"
#include "platform/ioerror.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <cmath>
#include <functional>
#include <limits>

namespace lampdata_test {

using core::global;
using irradiance::LampValueAt;

// Fixture helpers that write rows into the grid and read them back; the grid's cell and setCell
// address a cell column first, row second.
class LampData : public irradiancetest::IrradianceFixture {
protected:
    platform::Grid &table() { return *lamp.StringGrid1; }

    // Rows 1.. from "wavelength value" pairs; the row after them empty.
    void setTable(const std::vector<std::pair<const char *, const char *>> &rows)
    {
        table().setCell(0, 0, QStringLiteral("Wavelength [nm]"));
        int row = 1;
        for (const auto &[w, v] : rows) {
            table().setCell(0, row, QString::fromLatin1(w));
            table().setCell(1, row, QString::fromLatin1(v));
            ++row;
        }
        // The empty row is where LampValueAt's search stops: in the first test, a search from row
        // 2 for 800 nm ends at row 4, the last filled one.
        table().setCell(0, row, {});
        table().setCell(1, row, {});
    }

    // Inclusive range; an empty row reads as "|".
    QStringList rows(int from, int to)
    {
        QStringList texts;
        for (int row = from; row <= to; ++row)
            texts << table().cell(0, row) + '|' + table().cell(1, row);
        return texts;
    }

    // Lamp files are made in the fixture's folder, the same one that holds irrad50.ini.
    QString lampPath(const QString &name) const { return dir.file(name); }
};

TEST_F(LampData, LampValuesInterpolateForwardFromTheHint)
{
    // Rows 400/10, 500/20, 600/40, 700/30. An interval runs from a row's wavelength up to the next
    // row's, so 500 nm picks rows 2 and 3 and moves the hint to 2, while 450 nm from row 1 gives
    // 10 + 0.5 × (20 − 10) = 15 and leaves the hint at 1.
    setTable({{"400.00", "10.00000"}, {"500.00", "20.00000"}, {"600.00", "40.00000"}, {"700.00", "30.00000"}});
    struct Case {
        const char *name;
        float x;
        int16_t row, rowAfter;
        double value;
    };
    // When no interval is found the value is 0: 700 nm is the last point with no next row, 399.5
    // nm lies before row 1, and row 0 is the header.
    const Case cases[] = {
        {"a row's own wavelength", 500, 1, 2, 20},
        {"between rows", 450, 1, 1, 15},
        {"between later rows, from the hint", 650, 2, 3, 35},
        {"the first point", 400, 1, 1, 10},
        {"below the table", 399.5f, 1, 1, 0},
        // Where the search ends without an interval the hint stays: the next pixel starts there.
        {"the last point", 700, 1, 4, 0},
        {"past the table", 800, 2, 4, 0},
        {"a start at the header", 450, 0, 0, 0},
        {"below the hint's row: the search only goes forward", 450, 3, 3, 0},
    };
    for (const Case &c : cases) {
        int16_t row = c.row;
        // Starting at -1 shows that LampValueAt writes the 0 itself when it finds no interval,
        // rather than leaving the value as it was.
        double value = -1;
        LampValueAt(value, row, c.x);
        EXPECT_DOUBLE_EQ(value, c.value) << c.name;
        EXPECT_EQ(row, c.rowAfter) << c.name;
    }

    // One pass over ascending wavelengths carries the hint on.
    int16_t row = 1;
    double value = 0;
    // Each x is at or beyond the one before, so the hint only steps forward; the last, 690 nm
    // between 600/40 and 700/30, gives 40 + 0.9 × (30 − 40) = 31.
    const std::pair<float, int16_t> pass[] = {{410, 1}, {420, 1}, {520, 2}, {580, 2}, {690, 3}};
    for (const auto &[x, after] : pass) {
        LampValueAt(value, row, x);
        EXPECT_EQ(row, after) << x;
    }
    EXPECT_DOUBLE_EQ(value, 31);
}

TEST_F(LampData, UnreadableCellsAndEmptyIntervalsGiveNoValue)
{
    struct Case {
        const char *name;
        std::vector<std::pair<const char *, const char *>> rows;
        float x;
        int16_t rowAfter;
        double value;
    };
    // Each case fills its own table and starts from row 1 with value 99, so every expected value
    // is one LampValueAt wrote. A wavelength that does not read, whether text or written with ','
    // while the separator is '.', moves the hint to row 2 and gives 0; values beyond single
    // precision give 0 with the hint still at 1.
    const Case cases[] = {
        {"a wavelength that is no number", {{"400.00", "10"}, {"abc", "20"}, {"600.00", "40"}}, 450, 2, 0},
        {"an empty value", {{"400.00", "10"}, {"500.00", ""}, {"600.00", "40"}}, 450, 1, -10},
        {"a value beyond single precision", {{"400.00", "1E39"}, {"500.00", "-1E39"}, {"600", "1"}}, 450, 1, 0},
        {"the system's separator only", {{"400.00", "10"}, {"500,00", "20"}, {"600.00", "40"}}, 450, 2, 0},
    };
    for (const Case &c : cases) {
        setTable(c.rows);
        int16_t row = 1;
        double value = 99;
        LampValueAt(value, row, c.x);
        EXPECT_EQ(value, c.value) << c.name;
        EXPECT_EQ(row, c.rowAfter) << c.name;
    }

    // With ',' as the separator, the cells written with it are read.
    kit::formatSettings().DecimalSeparator = ',';
    setTable({{"400,00", "10,00000"}, {"500,00", "20,50000"}});
    int16_t row = 1;
    double value = 0;
    LampValueAt(value, row, 450);
    EXPECT_DOUBLE_EQ(value, 15.25);
}

TEST_F(LampData, AFullTableExtrapolatesAtItsLastRowAndLaterLinesAreDropped)
{
    // 2501 lines: 300 nm + 0.25 nm per line, the value the line's number.
    QByteArray content;
    for (int i = 1; i <= 2501; ++i)
        content += QByteArray::number(300 + 0.25 * i, 'f', 2) + ' ' + QByteArray::number(i) + "\r\n";
    write(lampPath("long.lmp"), content);
    global.LampFile = lampPath("long.lmp");
    irradiance::LoadLampFile();
    EXPECT_EQ(rows(2498, 2499), QStringList({"924.50|2498.00000", "924.75|2499.00000"}));
    // 925.25 nm lies 0.5 nm past row 2499's 924.75; on the line through rows 2498 and 2499, rising
    // 1 per 0.25 nm, that is 2499 + 2 = 2501, and the hint ends at 2498, the last interval.
    int16_t row = 2400;
    double value = 0;
    LampValueAt(value, row, 925.25f);
    EXPECT_DOUBLE_EQ(value, 2501) << "two steps past the last point, on the last two rows' line";
    EXPECT_EQ(row, 2498);

    // Two rows of one wavelength at the end span no interval: no value, not a division by 0.
    table().setCell(0, 2499, QStringLiteral("924.50"));
    row = 2400;
    value = 99;
    LampValueAt(value, row, 925.25f);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(row, 2498);
}

TEST_F(LampData, LampFilesReadAnySeparatorAndEmptyTheRowsOfALongerTable)
{
    // The file's numbers may use '.' or ',' and be split by ';' or spaces; the loaded rows are
    // written with ',' and with two and five decimals.
    kit::formatSettings().DecimalSeparator = ',';
    write(lampPath("mixed.lmp"), "300,0;0.0123\r\n"
                                 "\r\n"
                                 "310 1.23E-2\r\n"
                                 "320\r\n"
                                 "   \r\n"
                                 "no digits\r\n"
                                 "330.5     0,5\n");
    global.LampFile = lampPath("mixed.lmp");
    irradiance::LoadLampFile();
    // The empty line gives no row, "320" gets value 0, a line of spaces and a line without digits
    // each give a row of 0 and 0, a line ending in a bare LF reads like the rest, and the row
    // after the last stays empty.
    EXPECT_EQ(rows(1, 7), QStringList({"300,00|0,01230", "310,00|0,01230", "320,00|0,00000", "0,00|0,00000",
                                       "0,00|0,00000", "330,50|0,50000", "|"}));

    // A one-line file after a six-line one: the rows left from the longer load come out empty, as
    // rows 2 and 3 show.
    write(lampPath("short.lmp"), "400 1\r\n");
    global.LampFile = lampPath("short.lmp");
    irradiance::LoadLampFile();
    EXPECT_EQ(rows(1, 3), QStringList({"400,00|1,00000", "|", "|"}));
    // Neither load showed any message.
    EXPECT_EQ(dialogs.shown(), QStringList());

    // A lamp file that is not there: told, the table stays.
    global.LampFile = lampPath("none.lmp");
    // A missing file only warns, and the rows from the last load remain.
    dialogs.answer("Lamp Calibration File " + lampPath("none.lmp") + " not found");
    irradiance::LoadLampFile();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(dialogs.requests().back().type == platform::MsgDlgType::Warning);
    EXPECT_EQ(rows(1, 2), QStringList({"400,00|1,00000", "|"}));
}

// A lamp file is taken whole or not at all: a line whose numbers are malformed, or whose cells
// would not read back once saved (beyond a single they show as "INF"), is refused naming the file
// and the line, and the table stays as it was. What the table takes reads back as it was saved.
TEST_F(LampData, LampFilesWhoseNumbersTheTableCannotHoldAreRefused)
{
    // One known row, so that every refused file can be shown to leave the table untouched.
    setTable({{"400.00", "1.00000"}});
    const QString path = lampPath("bad.lmp");
    global.LampFile = path;
    // Each message names the path and the offending line, counted from 1 and quoted as written;
    // the empty line in the second case still counts.
    const std::pair<QByteArray, QString> refused[] = {
        {"500 2\r\n600 1E39\r\n", "line 2: \"600 1E39\""},
        {"500 2\r\n\r\n-1E39 3\r\n", "line 3: \"-1E39 3\""},
        {"500 2\r\n-- 3\r\n", "line 2: \"-- 3\""},
        {"500 3E9\r\n", "line 1: \"500 3E9\""},  // "3000000000.00000" would not read back
        // Letters are skipped between numbers: these would read as 0 or as the next number.
        {"500 2\r\n600     nan\r\n", "line 2: \"600     nan\""},
        {"NaN 2\r\n", "line 1: \"NaN 2\""},
        {"500 Infinity 7\r\n", "line 1: \"500 Infinity 7\""},
        {"500 1.#INF00\r\n", "line 1: \"500 1.#INF00\""},
    };
    for (const auto &[content, line] : refused) {
        write(path, content);
        dialogs.clear();
        dialogs.answer("Invalid numeric input in \"" + path + "\", " + line);
        // Each refused load runs through platform::RunHandler; afterwards row 1 must still be the
        // row set above and row 2 empty.
        platform::RunHandler([] { irradiance::LoadLampFile(); });
        EXPECT_EQ(dialogs.unanswered(), 0u) << line.toStdString();
        EXPECT_EQ(rows(1, 2), QStringList({"400.00|1.00000", "|"})) << line.toStdString();
    }

    // A value near the single-precision limit and a large negative one are taken. Their cells must
    // not show "INF", and a Save As followed by a reload must give back the same text.
    write(path, "3.4E38 -2E9\r\n");
    irradiance::LoadLampFile();
    const QStringList once = rows(1, 1);
    EXPECT_FALSE(once.first().contains(QStringLiteral("INF"), Qt::CaseInsensitive)) << once.first().toStdString();
    dialogs.answerFiles("Save File As....", {lampPath("again.lmp")});
    lamp.SaveasBtnClick();
    global.LampFile = lampPath("again.lmp");
    irradiance::LoadLampFile();
    EXPECT_EQ(rows(1, 1), once);
}

// A lamp file selected, by the settings form or by the main window's command, that is refused or
// not there leaves the lamp in use: its name (in "irrad50.ini" and the edits) and its table.
TEST_F(LampData, ALampFileSelectedButRefusedLeavesTheLampInUse)
{
    write(lampPath("good.lmp"), "400 10\r\n500 20\r\n");
    write(lampPath("lampbig.lmp"), "400 10\r\n500 1E50\r\n");
    write(lampPath("lampnan.lmp"), "400 10\r\n500     nan\r\n");
    // The main window's command takes the dialog's title, filter and default extension from here;
    // the title is the one the file answers are queued under.
    const mainwindow::FileDialogDef lampDialog{"Select Lamp Calibration File", "Lamp Files|*.lmp", "lmp"};
    const std::pair<const char *, std::function<void()>> selections[] = {
        {"the settings form's Select", [this] { settings.btnSelectLampClick(); }},
        {"the main window's command", [&] { mainwindow::SelectCalibratedLamp1Click(entries, lampDialog); }},
    };
    struct Case {
        const char *file;
        QString told;
    };
    const Case cases[] = {
        {"lampbig.lmp", "Invalid numeric input in \"" + lampPath("lampbig.lmp") + "\", line 2: \"500 1E50\""},
        {"lampnan.lmp", "Invalid numeric input in \"" + lampPath("lampnan.lmp") + "\", line 2: \"500     nan\""},
        {"gone.lmp", "Lamp Calibration File " + lampPath("gone.lmp") + " not found"},
    };
    for (const auto &[how, select] : selections) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(how) + ", " + c.file);
            dialogs.clear();
            // Each case first selects good.lmp, so the lamp in use, its table and irrad50.ini are
            // known before the refused choice.
            dialogs.answerFiles("Select Lamp Calibration File", {lampPath("good.lmp")});
            platform::RunHandler(select);
            ASSERT_EQ(global.LampFile, lampPath("good.lmp"));
            // irrad50.ini as written for good.lmp; the refused choice must leave it unchanged byte
            // for byte.
            const QByteArray irrad50 = bytes(dir.file("irrad50.ini"));

            dialogs.answerFiles("Select Lamp Calibration File", {lampPath(c.file)});
            dialogs.answer(c.told);
            platform::RunHandler(select);
            EXPECT_EQ(dialogs.unanswered(), 0u);
            // After the first two entries, the refusal's message is the only one shown.
            EXPECT_EQ(dialogs.shown().mid(2), QStringList{c.told});
            EXPECT_EQ(global.LampFile, lampPath("good.lmp"));
            EXPECT_EQ(bytes(dir.file("irrad50.ini")), irrad50);
            EXPECT_EQ(lamp.Edit1->text(), lampPath("good.lmp"));
            EXPECT_EQ(settings.edtLampFile->text(), lampPath("good.lmp"));
            EXPECT_EQ(rows(1, 3), QStringList({"400.00|10.00000", "500.00|20.00000", "|"}));
        }
    }
}

// A typed cell holds a number a single takes, or nothing; any other text is told and the cell
// keeps what it held.
TEST_F(LampData, TypedCellsTheTableCannotHoldAreRefused)
{
    setTable({{"400.00", "1.00000"}, {"500.00", "2.00000"}});
    lamp.show();
    // Opens the cell's editor, types and presses Return as a user would, so the grid's own check
    // of typed text runs; Qt's setCurrentCell, item and index take the row first, unlike cell and
    // setCell.
    auto typeInto = [this](int col, int row, const QString &text) {
        table().setCurrentCell(row, col);
        table().editItem(table().item(row, col));
        auto *editor = qobject_cast<QLineEdit *>(table().indexWidget(table().model()->index(row, col)));
        ASSERT_NE(editor, nullptr);
        editor->setText(text);
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();  // the delegate commits after the key, queued
    };
    const QString single = QStringLiteral(" is not a valid value (-3.4E+38 to 3.4E+38).");
    const QString readBack = QStringLiteral(" is not a valid value (a number the lamp table and its file read back).");
    struct Case {
        int col, row;
        const char *typed;
        const char *kept;  // the cell afterwards
        QString told;      // after the text typed; nothing when taken
    };
    // Refused text leaves the old cell and shows the typed text followed by one of the two
    // suffixes. Accepted text is kept as typed ("3.5", not "3.50000"), and an empty cell is
    // accepted.
    const Case cases[] = {
        {1, 1, "1E39", "1.00000", single}, {0, 2, "INF", "500.00", single}, {1, 2, "abc", "2.00000", single},
        {1, 1, "3E9", "1.00000", readBack},  // a saved file would show it as "3000000000.00000", unreadable
        {1, 1, "3,5", "1.00000", readBack},  // the table reads the system's separator only
        {1, 1, "3.5", "3.5", {}},          {0, 1, "2E38", "2E38", {}},     {0, 2, "", "", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        dialogs.clear();
        typeInto(c.col, c.row, QString::fromLatin1(c.typed));
        EXPECT_EQ(table().cell(c.col, c.row), QString::fromLatin1(c.kept));
        EXPECT_EQ(dialogs.shown(), c.told.isEmpty() ? QStringList{} : QStringList{QString::fromLatin1(c.typed) + c.told});
    }
}

TEST_F(LampData, SaveAsWritesTheTableAndAlwaysClosesTheViewer)
{
    // With ',' set, a save writes each row as wavelength, five spaces, value and CRLF; the header
    // row is not written.
    kit::formatSettings().DecimalSeparator = ',';
    global.LampFile = lampPath("current.lmp");
    setTable({{"300,00", "0,01230"}, {"310,00", "1,50000"}});
    const QByteArray saved = "300,00     0,01230\r\n310,00     1,50000\r\n";
    struct Case {
        const char *name;
        const char *typed;
        const char *exists;  // content of the file already there, or nullptr
        int answer;          // to the overwrite question
        const char *file;
        QByteArray content;
    };
    // A name without extension gets ".lmp"; another extension is kept. An existing file raises a
    // Yes/No warning and only Yes replaces it. Cancelling the file dialog writes nothing,
    // current.lmp included.
    const Case cases[] = {
        {"a name without extension", "new", nullptr, 0, "new.lmp", saved},
        {"another extension is kept", "new.txt", nullptr, 0, "new.txt", saved},
        {"overwrite: Yes", "old.lmp", "old", platform::mrYes, "old.lmp", saved},
        {"overwrite: No", "old.lmp", "old", platform::mrNo, "old.lmp", "old"},
        {"cancelled", nullptr, nullptr, 0, "current.lmp", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Removed before each case so that one case's file does not turn the next case into an
        // overwrite.
        for (const char *name : {"new.lmp", "new.txt", "old.lmp"})
            QFile::remove(lampPath(name));
        if (c.exists)
            write(lampPath(c.file), c.exists);
        lamp.show();
        // Shown so that the check below proves the save hides it as well.
        settings.ChartCounts->show();
        dialogs.clear();
        dialogs.answerFiles("Save File As....", c.typed ? QStringList{lampPath(c.typed)} : QStringList{},
                            c.typed ? platform::mrOk : platform::mrCancel);
        if (c.exists)
            dialogs.answer(lampPath(c.file) + " already exists. Overwrite?", c.answer);
        lamp.SaveasBtn->click();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        // The save dialog opens on the lamp in use, with the lamp filter.
        EXPECT_EQ(dialogs.requests()[0].fileName, lampPath("current.lmp"));
        EXPECT_EQ(dialogs.requests()[0].filter, QStringLiteral("Lamp Files|*.lmp"));
        if (c.exists) {
            EXPECT_TRUE(dialogs.requests()[1].type == platform::MsgDlgType::Warning &&
                        dialogs.requests()[1].buttons == (platform::mbYes | platform::mbNo));
        }
        EXPECT_EQ(bytes(lampPath(c.file)), c.content);
        EXPECT_FALSE(lamp.isVisible());
        EXPECT_TRUE(settings.ChartCounts->isHidden());
        // Saving under another name does not change the lamp in use.
        EXPECT_EQ(global.LampFile, lampPath("current.lmp"));
    }
}

TEST_F(LampData, Irrad50IniDefaultsAndDamagedFiles)
{
    // A new settings folder: the example lamp, which does not exist, and 3900 µm everywhere.
    const QString example = dir.file("example.lmp");
    // Queued first: with no irrad50.ini, opening the viewer loads the example lamp, which is
    // missing, so its warning is the only message.
    dialogs.answer("Lamp Calibration File " + example + " not found");
    mainwindow::ViewEditLampData1Click(entries);
    EXPECT_EQ(bytes(dir.file("irrad50.ini")),
              (example + "\r\n").toLatin1() + QByteArray("3900\r\n").repeated(8));
    EXPECT_EQ(global.LampFile, example);
    EXPECT_EQ(dialogs.shown(), QStringList({"Lamp Calibration File " + example + " not found"}));
    EXPECT_EQ(lamp.Edit1->text(), example);
    // Column 1's header, read from row 0 of the grid.
    EXPECT_EQ(table().cell(1, 0), QString::fromUtf8("Intensity [µW/cm²/nm]"));
    EXPECT_TRUE(lamp.isVisible());

    // The lamp a whole file names is gone: the current one stays; each diameter is the number its
    // line starts with.
    write(dir.file("irrad50.ini"), "/nowhere/lamp.lmp\r\n600 micron\r\n\t200\r\n" + QByteArray("3900\r\n").repeated(6));
    // Every channel is set to 5, so each value checked below is one the load wrote.
    global.FiberDiameter.fill(5);
    irradiance::LoadIrrad50Ini();
    EXPECT_EQ(global.LampFile, example);
    // A line's leading number counts, after leading whitespace and before trailing text: "600
    // micron" gives 600 and the tab-led "200" gives 200.
    EXPECT_EQ(global.FiberDiameter, (core::PerChannel<int32_t>{600, 200, 3900, 3900, 3900, 3900, 3900, 3900}));

    // Short, or a diameter that is no whole number: nothing of it is taken, it is kept aside and
    // told, and the defaults are written in its place.
    write(dir.file("lamp.lmp"), "400 1\r\n");
    // The first file has only two diameters; the second has 1.5 on channel 1's line. Both name
    // lamp.lmp, which exists, to show that a damaged file's lamp is not taken either.
    for (const QByteArray &damaged : {(dir.file("lamp.lmp") + "\r\n100\r\n200\r\n").toLatin1(),
                                      (dir.file("lamp.lmp") + "\r\n100\r\n1.5\r\n").toLatin1() + QByteArray("3900\r\n").repeated(6)}) {
        write(dir.file("irrad50.ini"), damaged);
        // Removed so that the comparison below sees only this case's kept copy.
        QFile::remove(dir.file("irrad50.ini.damaged"));
        // Set to 600 so that the 3900 checked below can only come from the defaults.
        global.FiberDiameter.fill(600);
        dialogs.answer("irrad50.ini, kept as irrad50.ini.damaged: ");
        irradiance::LoadIrrad50Ini();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(global.LampFile, example) << "nothing of it is taken";
        EXPECT_EQ(global.FiberDiameter[0], 3900);
        EXPECT_EQ(bytes(dir.file("irrad50.ini.damaged")), damaged);
        EXPECT_EQ(bytes(dir.file("irrad50.ini")), (example + "\r\n").toLatin1() + QByteArray("3900\r\n").repeated(8));
    }
}

TEST_F(LampData, FiberDialogForThreeChannels)
{
    // Lamp name "x", then 600 for the master and 3900 for each other channel.
    write(dir.file("irrad50.ini"), "x\r\n600\r\n3900\r\n3900\r\n3900\r\n3900\r\n3900\r\n3900\r\n3900\r\n");
    const QString changed = QStringLiteral("Fiber optics have been changed. Make sure a new Intensity Calibration is "
                                           "performed before doing Absolute Irradiance Measurements in your "
                                           "Experimental setup");
    struct Case {
        const char *name;
        int result;
        QString slave2;  // typed into channel 2's edit
        QStringList shown;
        int32_t diameter2;
    };
    const Case cases[] = {
        {"OK unchanged", platform::mrOk, {}, {}, 3900},
        {"Cancel", platform::mrCancel, "200", {}, 3900},
        {"OK with a change", platform::mrOk, "200", {changed}, 200},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = bytes(dir.file("irrad50.ini"));
        std::vector<bool> enabled;
        dialogs.clear();
        // Runs while FiberDialog is open and closes it with the case's result. It checks that only
        // the first three diameter edits are enabled and that the master shows the file's 600, and
        // it types into channel 2's edit when the case has text.
        dialogs.then("FiberDialog", [&](const platform::DialogRequest &) {
            for (QLineEdit *edit : fiber.diameterEdits())
                enabled.push_back(edit->isEnabled());
            EXPECT_EQ(fiber.Mdiam->text(), QStringLiteral("600"));
            EXPECT_EQ(fiber.NameLabels[2]->text(), QStringLiteral("Slave2"));
            EXPECT_FALSE(fiber.UnitLabels[3]->isEnabled());
            if (!c.slave2.isEmpty())
                fiber.S2diam->setText(c.slave2);
        }, c.result);
        if (!c.shown.isEmpty())
            dialogs.answer(c.shown[0]);
        mainwindow::SelectFiberDiameter1Click(entries);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(enabled, (std::vector<bool>{true, true, true, false, false, false, false, false}));
        // After the dialog's own entry, the change warning appears only when OK follows a changed
        // value.
        EXPECT_EQ(dialogs.shown().mid(1), c.shown);
        EXPECT_EQ(global.FiberDiameter[2], c.diameter2);
        // OK writes the file, changed or not; Cancel leaves it.
        const QByteArray expected = c.result == platform::mrOk
                                        ? (global.LampFile + "\r\n600\r\n3900\r\n" +
                                           QString::number(c.diameter2) + "\r\n")
                                                  .toLatin1() +
                                              QByteArray("3900\r\n").repeated(5)
                                        : before;
        EXPECT_EQ(bytes(dir.file("irrad50.ini")), expected);
    }

    // A diameter that is no integer is refused in the dialog; nothing is taken or written.
    const QByteArray before = bytes(dir.file("irrad50.ini"));
    dialogs.clear();
    // The first showing gets 12.5 for channel 1; its refusal brings the dialog back, and the
    // second callback cancels it.
    dialogs.then("FiberDialog", [&](const platform::DialogRequest &) { fiber.s1diam->setText("12.5"); });
    dialogs.then("FiberDialog", [&](const platform::DialogRequest &) {}, platform::mrCancel);
    mainwindow::SelectFiberDiameter1Click(entries);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(dialogs.shown().join('\n').contains("12.5 is not a valid value"));
    // Channel 1 keeps the 3900 read from the file.
    EXPECT_EQ(global.FiberDiameter[1], 3900);
    EXPECT_EQ(bytes(dir.file("irrad50.ini")), before);
}

} // namespace lampdata_test
