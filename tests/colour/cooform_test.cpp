/*
 * Tests the colour-of-object form's handling of its settings. The form reads and writes
 * colchrt.ini and cootime.ini in the settings folder, makes the results file in the data folder,
 * checks the edits of a page or function tab when it is left, and shows or hides controls as the
 * choices ask. ColourSettings builds the expected file texts line by line: the defaults, and a set
 * with every value away from its default. Tests write these before makeForms or compare the files
 * against them after it. The fixture's dialogs helper answers each message, and its shown list is
 * compared with the exact texts the form gives.
 */
#include "colour_fixture.h"
#include "platform/radiogroup.h"
#include "platform/tabcontrol.h"
#include "save_every_edit.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace cooform_test {

using colour::Tcooform;
using colourtest::ColourFixture;
using core::global;

// The header line of a results file the form makes; the tests expect it followed by one empty
// line.
const QString kHeader = QStringLiteral(
    "Date            Time            Comments                                L         a         b         h         "
    "c         X         Y         Z         ReferenceColorProductID                 LRef      aRef      bRef      dL  "
    "      da        db        dE        Channel   Illumin.  Observer");

// Every line, the last included, ends in CR LF, so a text built here can be compared with a
// written file byte for byte.
QString lines(const QStringList &l)
{
    return l.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
}

// One function of cootime.ini: 13 lines.
QStringList function(const QStringList &codes, const QString &yMin, const QString &yMax, const QString &product,
                     const QStringList &reference)
{
    // Seven codes, then the Y axis ends and the product, then the three reference values: 7 + 3 +
    // 3 = 13 lines. The tests below rely on code 0 being the channel, code 2 the parameter, code 3
    // the X axis mode and code 6 the time unit.
    return codes + QStringList{yMin, yMax, product} + reference;
}

// Doubles as the time file writes them, with a sign column and a four-digit exponent.
const QString kHundred = QStringLiteral(" 1.00000000000000E+0002");
const QString kZero = QStringLiteral(" 0.00000000000000E+0000");

class ColourSettings : public ColourFixture {
protected:
    void SetUp() override
    {
        ColourFixture::SetUp();
        // The channel combo then lists "Master" for channel 0, which the first test expects each
        // function to show.
        twoChannels();
    }
    QString defaultChart() const
    {
        // The chart file's 24 lines: channel 0 and illuminant 5 (D65), 15 check values, product
        // "Yellow" with L, a and b, the results file at index 22, and the observer last.
        QStringList l{"0", "5", "1", "1", "1"};
        for (int i = 0; i < 12; ++i)
            l << "1";
        l << "0" << "Yellow" << "100.00" << "0.00" << "100.00" << data("labhcxyz.txt") << "0";
        return lines(l);
    }
    QString defaultTime() const
    {
        // Eight functions of 13 lines put the save flag at index 104, "Save every" at 105 and the
        // output file at 106. Two more lines follow, then one line per function.
        QStringList l;
        for (int i = 0; i < 8; ++i)
            l << function({"0", "5", "12", "0", "0", "1", "1"}, QStringLiteral("-1.00000000000000E+0002"), kHundred,
                          "Yellow", {kHundred, kZero, kHundred});
        l << "0" << "0" << data("CooTime.dat") << "0" << "1";
        for (int i = 0; i < 8; ++i)
            l << "0";
        return lines(l);
    }
    // Every value away from its default; the output file in the data folder.
    QString distinctTime() const
    {
        // The values vary with i, so a function read into the wrong slot or a value left at its
        // default shows in the comparison.
        QStringList l;
        for (int i = 0; i < 8; ++i)
            l << function({QString::number(i % 2), QString::number(i % 7), QString::number(i), "1", QString::number(i % 2),
                           QString::number(10 + i), QString::number(i % 3)},
                          QStringLiteral("-2.50000000000000E+0001"), QStringLiteral(" 1.25000000000000E-0003"),
                          QStringLiteral("Red %1").arg(i),
                          {QStringLiteral(" 5.55000000000000E+0001"), QStringLiteral("-3.00000000000000E+0000"),
                           QStringLiteral(" 1.22500000000000E+0001")});
        l << "1" << "30" << data("run.dat") << "1" << "0";
        for (int i = 0; i < 8; ++i)
            l << QString::number(i % 2);
        return lines(l);
    }
    static QString distinctChart(const QString &results)
    {
        // "-3" and "12,25" are not in the two-decimal form the defaults use. The round trip
        // expects them back unchanged, so the chart's reference lines are kept as the text read.
        return lines({"1", "3", "0", "1", "0", "1", "0", "1", "1", "0", "1", "1", "0", "1", "1", "0", "1", "1",
                      "Blue 7", "55.50", "-3", "12,25", results, "1"});
    }
};

TEST_F(ColourSettings, FirstUseWritesTheDefaultsAndKeepsAResultsFileThatExists)
{
    // An existing results file must neither be overwritten nor given a header.
    writeText(data("labhcxyz.txt"), QStringLiteral("measured before\r\n"));
    makeForms();
    EXPECT_EQ(fileText(settings("colchrt.ini")), defaultChart());
    EXPECT_EQ(fileText(settings("cootime.ini")), defaultTime());
    EXPECT_EQ(fileText(data("labhcxyz.txt")), QStringLiteral("measured before\r\n"));
    EXPECT_EQ(global.LabResultsFile, data("labhcxyz.txt"));
    EXPECT_EQ(form->Filenamelabel->text(), data("labhcxyz.txt"));
    EXPECT_EQ(form->Illuminant->itemIndex(), 5);
    EXPECT_EQ(form->EditLREF->text(), "100.00");
    EXPECT_TRUE(form->cooCreateBackup->isChecked());
    // Every function shows channel 0, D65, "None" and the reference Yellow 100, 0, 100.
    form->PageControl1->selectTab(Tcooform::TimePage);
    // The first and last of the eight function tabs.
    for (int tab : {0, 7}) {
        ASSERT_TRUE(form->TabControl1->selectTab(tab));
        EXPECT_EQ(form->cooComboBox1->currentText(), "Master");
        EXPECT_EQ(form->cooRadioGroup1->itemIndex(), 5);
        EXPECT_EQ(form->Cooparambox->itemIndex(), 12);
        EXPECT_EQ(form->cooProductID->text(), "Yellow");
        EXPECT_EQ(QStringList({form->cooLRef->text(), form->cooAref->text(), form->coobREF->text()}).join(' '),
                  "100.00 0.00 100.00");
    }
    // The messages shown are printed on failure, to tell which one appeared.
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join('|').toStdString();
}

TEST_F(ColourSettings, AMissingResultsFileIsMadeWithItsHeader)
{
    makeForms();
    // With no results file present, making the forms writes just the header and an empty line.
    EXPECT_EQ(fileText(data("labhcxyz.txt")), kHeader + QStringLiteral("\r\n\r\n"));
}

TEST_F(ColourSettings, FilesRoundTripByteForByte)
{
    const QString chart = distinctChart(data("colours.txt"));
    writeText(settings("colchrt.ini"), chart);
    writeText(settings("cootime.ini"), distinctTime());
    makeForms();
    EXPECT_EQ(form->ComboBoxchannel->currentIndex(), 1);
    EXPECT_EQ(form->Illuminant->itemIndex(), 3);
    EXPECT_EQ(form->rgobserverchart->itemIndex(), 1);
    EXPECT_FALSE(form->DisplayChart->isChecked());
    EXPECT_EQ(form->Editbref->text(), "12,25");
    EXPECT_EQ(global.LabResultsFile, data("colours.txt"));
    EXPECT_EQ(global.CooTimeFunctions[7].Parameter, 7);
    EXPECT_EQ(global.CooTimeFunctions[7].Observer, 1);
    EXPECT_EQ(global.CooTimeFunctions[2].TimeUnit, 2);
    EXPECT_EQ(global.CooTimeSaveEvery, 30);

    // The files are removed so the saves must write them anew; a save that did nothing would fail
    // here.
    QFile::remove(settings("colchrt.ini"));
    QFile::remove(settings("cootime.ini"));
    form->SaveColorChartSettings();
    form->SaveColorTimeSettings();
    EXPECT_EQ(fileText(settings("colchrt.ini")), chart);
    EXPECT_EQ(fileText(settings("cootime.ini")), distinctTime());

    // A ".coo" file holds the same; loading it takes every value back.
    dialogs.answerFiles("Enter Color Of Object settings Filename", {data("mine")});
    form->SaveCOOBtnClick();
    EXPECT_EQ(fileText(data("mine.coo")), distinctTime());
    // Cleared so that the values checked after loading can only have come from the .coo file.
    global.CooTimeFunctions = {};
    global.CooTimeSaveEvery = 0;
    dialogs.answerFiles("Load Color Of Object settings Filename", {data("mine")});
    form->LoadCOOBtnClick();
    EXPECT_EQ(global.CooTimeSaveEvery, 30);
    EXPECT_EQ(global.CooTimeFunctions[5].ProductID, "Red 5");
    // After loading, the form shows function 0, whose product is "Red 0".
    EXPECT_EQ(form->cooProductID->text(), "Red 0");

    // Without the optional last lines the observers are 0.
    writeText(settings("colchrt.ini"), chart.left(chart.lastIndexOf(QStringLiteral("1\r\n"))));
    form->LoadColorChartSettings();
    EXPECT_EQ(form->rgobserverchart->itemIndex(), 0);
}

TEST_F(ColourSettings, AnOutputFileWhoseFolderVanishedMovesToTheDataFolder)
{
    QString time = distinctTime();
    // Only the folder of the output file is changed; the file name "run.dat" is kept.
    time.replace(data("run.dat"), dir.path() + QStringLiteral("/gone/run.dat"));
    writeText(settings("cootime.ini"), time);
    dialogs.answer("does no longer exist");
    makeForms();
    EXPECT_EQ(dialogs.shown(), QStringList{QStringLiteral("Directory to which output files were saved before (= ") +
                                           dir.path() + QStringLiteral("/gone/) does no longer exist. Default Pathname "
                                                                       "has been changed to: ") +
                                           global.DataDir});
    // The file name is kept and only its folder is replaced by the data folder.
    EXPECT_EQ(global.CooTimeOutputFile, data("run.dat"));
    EXPECT_EQ(form->cooLabelToFile->text(), QStringLiteral("To File: ") + data("run.dat"));
}

// A damaged file is told once, kept aside, and the form made on the defaults, which the file then
// holds: its OK writes a file the program reads back.
TEST_F(ColourSettings, ADamagedFileIsKeptAsideAndTheFormMadeOnTheDefaults)
{
    // One damaged line of one settings file and the message it must give.
    struct Case {
        const char *file;
        int line;          // 0-based
        const char *text;  // nullptr: the file cut after the line's first 3 characters
        const char *message;
    };
    const Case cases[] = {
        {"colchrt.ini", 1, "7", "Invalid illuminant in \"%1\", line 2: 7 is not between 0 and 6"},
        {"colchrt.ini", 0, "8", "Invalid channel in \"%1\", line 1: 8 is not between 0 and 7"},
        {"colchrt.ini", 23, "2", "Invalid observer in \"%1\", line 24: 2 is not between 0 and 1"},
        {"colchrt.ini", 1, nullptr, "Read beyond end of file \"%1\": line 2 is cut short"},
        {"colchrt.ini", 22, nullptr, "Read beyond end of file \"%1\": line 23 is cut short"},
        {"cootime.ini", 2, "13", "Invalid parameter in \"%1\", line 3: 13 is not between 0 and 12"},
        {"cootime.ini", 6, "3", "Invalid time unit in \"%1\", line 7: 3 is not between 0 and 2"},
        {"cootime.ini", 3, "2", "Invalid x axis mode in \"%1\", line 4: 2 is not between 0 and 1"},
        {"cootime.ini", 7, "NaN", "Invalid numeric input in \"%1\", line 8: \"nan\""},
        {"cootime.ini", 13 + 12, "-INF", "Invalid numeric input in \"%1\", line 26: \"-inf\""},
        {"cootime.ini", 59, nullptr, "Read beyond end of file \"%1\": line 60 is cut short"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        const bool chartFile = QString::fromLatin1(c.file) == "colchrt.ini";
        // The text ends in CR LF, so the split gives a last empty element, and joining puts the
        // final CR LF back.
        QStringList l = (chartFile ? distinctChart(data("colours.txt")) : distinctTime()).split(QStringLiteral("\r\n"));
        QString damaged;
        if (c.text) {
            l[c.line] = QString::fromLatin1(c.text);
            damaged = l.join(QStringLiteral("\r\n"));
        } else {
            damaged = l.mid(0, c.line).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n") + l[c.line].left(3);
        }
        writeText(settings(c.file), damaged);
        // Removed before each case so the copy compared below is this case's own.
        QFile::remove(settings(c.file) + QStringLiteral(".damaged"));
        dialogs.clear();
        // The expected message names the file, says where it was kept, then gives the reason with
        // the full path.
        dialogs.answer(QStringLiteral("%1, kept as %1.damaged: ").arg(QLatin1String(c.file)) +
                       QString::fromLatin1(c.message).arg(settings(c.file)));
        makeForms();
        ASSERT_TRUE(colour::cooform);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(fileText(settings(c.file) + QStringLiteral(".damaged")), damaged);
        // The damaged file is replaced by the default text.
        EXPECT_EQ(fileText(settings(c.file)), chartFile ? defaultChart() : defaultTime());
        // Illuminant 5 or parameter 12 are the defaults, so the form was built on them and not on
        // the damaged values.
        EXPECT_EQ(chartFile ? form->Illuminant->itemIndex() : form->Cooparambox->itemIndex(), chartFile ? 5 : 12);
        // Shown, the form reads its files again: nothing more is told.
        form->show();
        form->hide();
        EXPECT_EQ(dialogs.shown().size(), 1);
        // Removed so the next case starts without this file; makeForms then writes it from the
        // defaults.
        QFile::remove(settings(c.file));
    }
}

// The first value refused keeps the tab, and nothing of the function is taken: neither the choices
// nor the edits before or after it.
TEST_F(ColourSettings, ARefusedValueKeepsTheTabAndTakesNothingOfTheFunction)
{
    makeForms();
    form->PageControl1->selectTab(Tcooform::TimePage);
    // dE with both axes fixed: every edit of the function shown.
    form->Cooparambox->button(3)->click();
    form->cooRadioX->button(1)->click();
    form->cooRadioY->button(1)->click();
    // "1O" is a letter O, not a zero, so it is no number.
    form->cooEditymin->setText("1O");
    form->cooEditymax->setText("50");
    form->cooLRef->setText("10");
    // The refused value makes selectTab return false and leaves tab 0 selected.
    EXPECT_FALSE(form->TabControl1->selectTab(1));
    EXPECT_EQ(form->TabControl1->tabIndex(), 0);
    EXPECT_EQ(dialogs.shown().last(), "1O is not a valid value (-3.4E+38 to 3.4E+38).");
    // YMax and LRef keep their defaults although "50" and "10" are valid, because nothing of the
    // function is stored once one edit is refused.
    EXPECT_EQ(global.CooTimeFunctions[0].YMax, 100);
    EXPECT_EQ(global.CooTimeFunctions[0].LRef, 100);
    EXPECT_EQ(global.CooTimeFunctions[0].Parameter, 12) << "the parameter chosen";
    EXPECT_EQ(global.CooTimeFunctions[0].XAxisMode, 0) << "the axis chosen";

    // Each round fixes the earlier refusal and brings in the next, so the checks run in order.
    form->cooEditymin->setText("-5");
    form->cooEditDisplayTime->setText("2.5");
    EXPECT_FALSE(form->TabControl1->selectTab(1)) << "a display time that is no integer";
    // The display time range starts at 1 and takes only whole numbers.
    EXPECT_EQ(dialogs.shown().last(), "2.5 is not a valid value (a whole number from 1 to 2147483647).");

    form->cooEditDisplayTime->setText("3");
    // 1e39 is above the float limit of about 3.4E+38, so the time page refuses it; the chart page
    // allows the double range.
    form->cooLRef->setText("1e39");
    EXPECT_FALSE(form->TabControl1->selectTab(1)) << "a reference no float holds";
    EXPECT_EQ(dialogs.shown().last(), "1e39 is not a valid value (-3.4E+38 to 3.4E+38).");
    // The display time "3" was already valid, yet it is still 1, so a refusal anywhere discards
    // the whole function.
    EXPECT_EQ(global.CooTimeFunctions[0].DisplayTime, 1) << "a display time before it";
    EXPECT_EQ(global.CooTimeFunctions[0].YMin, -100) << "an axis end before it";

    form->cooLRef->setText("10");
    // With every edit valid, the tab changes and all four values are stored together.
    EXPECT_TRUE(form->TabControl1->selectTab(1));
    const core::Global::COOTIMErecord &f = global.CooTimeFunctions[0];
    EXPECT_EQ(f.YMin, -5);
    EXPECT_EQ(f.YMax, 50);
    EXPECT_EQ(f.LRef, 10);
    EXPECT_EQ(f.DisplayTime, 3);
}

// An edit the page hides (no graphics, an automatic axis, a parameter without a reference) is
// neither checked nor taken: a stored span of 0 with the X axis on Auto lets the tab go and stays
// 0; shown, it is refused.
// Leaving one of a reference's three edits tells of that edit only: a text refused in another is
// not told again at every edit left after it.
TEST_F(ColourSettings, LeavingAReferenceEditTellsOfThatEditOnly)
{
    makeForms();
    // The chart page's reference edits use the double range, unlike the float range of the time
    // page.
    const QString refused = QStringLiteral("abc is not a valid value (-1.7E+308 to 1.7E+308).");
    form->Editaref->setText("abc");
    emit form->Editaref->editingFinished();
    EXPECT_EQ(dialogs.shown(), QStringList{refused});
    form->EditLREF->setText("50");
    emit form->EditLREF->editingFinished();
    emit form->Editbref->editingFinished();
    // Leaving EditLREF and Editbref with valid texts tells nothing more, although Editaref still
    // holds "abc".
    EXPECT_EQ(dialogs.shown(), QStringList{refused});
}

TEST_F(ColourSettings, AHiddenEditIsNeitherCheckedNorTaken)
{
    makeForms();
    form->PageControl1->selectTab(Tcooform::TimePage);
    core::Global::COOTIMErecord &f = global.CooTimeFunctions[0];
    const QString noFloat = QStringLiteral("x is not a valid value (-3.4E+38 to 3.4E+38).");
    struct Case {
        const char *what;
        int parameter;  // 0 L, 3 dE
        bool noDisplay, xFixed, yFixed;
        QLineEdit *typed;  // typed "x"
        QStringList told;
    };
    const Case cases[] = {
        {"the X axis on Auto", 0, false, false, false, nullptr, {}},
        {"no graphics", 0, true, true, true, form->cooEditymin, {}},
        {"no reference for L", 0, false, false, false, form->cooLRef, {}},
        {"the X axis fixed", 0, false, true, false, nullptr, {"0 is not a valid value (1 to 2147483647)."}},
        {"the Y axis fixed", 0, false, false, true, form->cooEditymin, {noFloat}},
        {"a reference for dE", 3, false, false, false, form->cooLRef, {noFloat}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // The stored record is set before ShowColorTimeFunction loads it into the edits, and
        // CooparamboxClick then shows or hides them for the parameter.
        f.Parameter = uint8_t(c.parameter);
        f.XAxisMode = c.xFixed;
        f.YAxisMode = c.yFixed;
        // A display time of 0 is refused when it is checked, so it shows whether that edit was
        // checked.
        f.DisplayTime = 0;
        f.YMin = -5;
        f.LRef = 50;
        global.CooTimeNoDisplay = c.noDisplay;
        form->ShowColorTimeFunction();
        form->CooparamboxClick();
        if (c.typed)
            c.typed->setText("x");
        dialogs.clear();
        // StoreColorTimeFunction returns true exactly when no message was shown.
        EXPECT_EQ(form->StoreColorTimeFunction(), c.told.isEmpty());
        EXPECT_EQ(dialogs.shown(), c.told);
        if (c.told.isEmpty()) {
            EXPECT_EQ(f.DisplayTime, 0) << "kept";
            EXPECT_EQ(f.YMin, -5) << "kept";
            EXPECT_EQ(f.LRef, 50) << "kept";
        }
    }
    // CooTimeNoDisplay lives in the shared global state, so it is put back for the tests that
    // follow.
    global.CooTimeNoDisplay = false;
}

TEST_F(ColourSettings, ControlsShowAsTheirChoicesAsk)
{
    makeForms();
    form->PageControl1->selectTab(Tcooform::TimePage);
    struct Case {
        int parameter;
        bool noDisplay;
        bool reference;
        bool axes;
    };
    // Which parameters show the reference groups and the axis group, and how "no display" hides
    // the axes.
    for (const Case c : {Case{0, false, false, true}, Case{3, false, true, true}, Case{6, true, true, false},
                         Case{7, false, false, true}, Case{12, false, false, false}}) {
        SCOPED_TRACE(c.parameter);
        form->cooNodisplay->setChecked(c.noDisplay);
        form->Cooparambox->button(c.parameter)->click();
        EXPECT_EQ(!form->GroupBox1->isHidden(), c.reference);
        EXPECT_EQ(!form->GroupBox2->isHidden(), c.reference);
        EXPECT_EQ(!form->coorefpanel->isHidden(), c.reference);
        EXPECT_EQ(!form->coodisplaygroup->isHidden(), c.axes);
    }
    // A fixed X axis shows the display time and its unit; an automatic Y axis hides both Y edits.
    form->cooRadioX->button(1)->click();
    form->cooRadioY->button(0)->click();
    EXPECT_FALSE(form->cooEditDisplayTime->isHidden());
    EXPECT_FALSE(form->cooradioHours->isHidden());
    EXPECT_TRUE(form->cooEditymin->isHidden());
    EXPECT_TRUE(form->lblYMax->isHidden());

    form->cooRadioSaveYes->click();
    EXPECT_TRUE(global.CooTimeSave);
    EXPECT_FALSE(form->cooSaveHCFBtn->isHidden());
    form->cooRadioSaveNo->click();
    EXPECT_FALSE(global.CooTimeSave);
    // Choosing not to save hides every control that belongs to saving.
    for (QWidget *w : std::initializer_list<QWidget *>{form->lblSaveEvery, form->cooLabelToFile, form->lblSeconds,
                                                        form->cooEditevery, form->cooSaveHCFBtn, form->cooCreateBackup})
        EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
}

TEST_F(ColourSettings, SaveEveryTakesWholeSecondsWhenItIsLeft)
{
    makeForms();
    form->PageControl1->selectTab(Tcooform::TimePage);
    form->cooRadioSaveYes->click();
    // The form is shown and made active so that focus can move between its edits, which leaving an
    // edit needs.
    form->show();
    QApplication::setActiveWindow(form.get());
    // The stored value and the edit start equal, as the helper expects.
    global.CooTimeSaveEvery = 4;
    form->cooEditevery->setText("4");
    testsupport::CheckSaveEveryEdit(*form, *form->cooEditevery, *form->cooProductID, global.CooTimeSaveEvery, dialogs);
}

// OK with a "Save every" text never left checks it: a refused one keeps the form open on the value
// in use.
TEST_F(ColourSettings, ARefusedSaveEveryKeepsTheFormOpen)
{
    makeForms();
    // The first modal show enters a text that is no number and lets OK be pressed.
    dialogs.then("cooform", [this](const platform::DialogRequest &) {
        form->PageControl1->selectTab(Tcooform::TimePage);
        form->cooRadioSaveYes->click();
        global.CooTimeSaveEvery = 4;
        form->cooEditevery->setText("y");
    });
    // The form stayed open after the refusal, and its edit shows the value in use again, 4; a
    // valid 6 then closes it.
    dialogs.then("cooform", [this](const platform::DialogRequest &) {
        EXPECT_EQ(form->cooEditevery->text(), "4");
        form->cooEditevery->setText("6");
    });
    EXPECT_EQ(platform::ShowModal(form.get()), platform::mrOk);
    // "Save every" allows 0, unlike the display time, which starts at 1.
    EXPECT_EQ(dialogs.shown().filter("is not a valid value"), QStringList{"y is not a valid value (0 to 2147483647)."});
    EXPECT_EQ(global.CooTimeSaveEvery, 6);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(ColourSettings, PagesChangeOnlyWhileNoTimeSeriesRunsAndSaveTheirSettings)
{
    makeForms();
    form->EditPID->setText("Green");
    // Leaving the chart page saves colchrt.ini, so the new product is already in the file.
    ASSERT_TRUE(form->PageControl1->selectTab(Tcooform::TimePage));
    EXPECT_TRUE(fileText(settings("colchrt.ini")).contains("\r\nGreen\r\n"));
    EXPECT_FALSE(form->SaveCOOBtn->isHidden());
    form->cooRadioSaveYes->click();
    ASSERT_TRUE(form->PageControl1->selectTab(Tcooform::ChartPage));
    EXPECT_TRUE(form->SaveCOOBtn->isHidden());
    EXPECT_EQ(fileText(settings("cootime.ini")).split(QStringLiteral("\r\n")).value(8 * 13), "1") << "CooTimeSave";

    form->DisableColorTimeControls();
    // While the time controls are disabled, the time page cannot be selected.
    EXPECT_FALSE(form->PageControl1->selectTab(Tcooform::TimePage));
    form->EnableColorTimeControls();
    EXPECT_TRUE(form->PageControl1->selectTab(Tcooform::TimePage));
}

TEST_F(ColourSettings, AChosenResultsFileIsAppendedToOrMadeWithItsHeader)
{
    writeText(data("old.txt"), QStringLiteral("kept\r\n"));
    makeForms();
    dialogs.clear();
    dialogs.answerFiles("Enter or select Color of Object Filename", {data("old.txt")});
    // Picking an existing file answers with "appended" and leaves the file as it was.
    dialogs.answer("appended");
    // A name without an extension gets ".txt" and is made with the header.
    dialogs.answerFiles("Enter or select Color of Object Filename", {data("new")});
    dialogs.answer("new file");
    form->ChangeOutputBtnClick();
    form->ChangeOutputBtnClick();
    EXPECT_EQ(dialogs.shown().filter("Color parameters"),
              QStringList({QStringLiteral("Color parameters will be appended (saved) to ") + data("old.txt"),
                           QStringLiteral("Color parameters will be saved to new file: ") + data("new.txt")}));
    EXPECT_EQ(fileText(data("old.txt")), QStringLiteral("kept\r\n"));
    EXPECT_EQ(fileText(data("new.txt")), kHeader + QStringLiteral("\r\n\r\n"));
    // The last file chosen becomes the results file, both in the global state and on the label.
    EXPECT_EQ(global.LabResultsFile, data("new.txt"));
    EXPECT_EQ(form->Filenamelabel->text(), data("new.txt"));
}

} // namespace cooform_test
