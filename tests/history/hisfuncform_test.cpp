/*
 * Exercises the history channel function entry dialog through its own widgets. The fixture points
 * the global program and data directories at a temporary folder, names three channels and gives
 * every function record one valid range, factor, span and Y maximum. Some tests fill a tab's
 * widgets, call ValidateHistoryFunctionTab, and compare the messages a MessageLog gathers and what
 * reaches global.HcfFunctions. Others open the form with ShowHistoryFunctionEntry while handlers
 * queued on the fixture's dialogs act inside it, then compare the bytes of hcf.ini and definition
 * files. The scripting object is made before the form and released after it.
 */
#include "history/THisFuncForm.h"
#include "history/TScripting.h"
#include "history/historyapplication.h"
#include "history/historydefinitions.h"
#include "history_fixture.h"
#include "mainwindow/window/TForm1.h"
#include "platform/ioerror.h"
#include "platform/radiogroup.h"
#include "platform/scripteditor.h"
#include "platform/tabcontrol.h"
#include "save_every_edit.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTest>
#include <limits>

#include <memory>

namespace hisfuncform_test {

using core::global;
using history::THisFuncForm;
using HCFrecord = core::Global::HCFrecord;

// Reads a file whole for byte comparisons; a file that cannot be opened gives the marker "(none)"
// instead, so a check on a missing file still runs and shows that marker in its failure.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
}

// Fixture for every test below: shared globals set in SetUp, plus one scripting object and one
// form made fresh for each test.
class FunctionEntry : public historytest::HistoryFixture {
protected:
    using Log = MessageLog;

    void SetUp() override
    {
        HistoryFixture::SetUp();
        // Ends in a slash because paths such as ProgramDir + "hcf.ini" are joined to it directly.
        global.ProgramDir = dir.path() + u'/';
        global.DataDir = dir.path() + QStringLiteral("/data/");
        // Made so that History.dat and the .hcf files saved by the tests have a directory to go
        // in.
        QDir(dir.path()).mkdir(QStringLiteral("data"));
        global.ChannelNames[0] = QStringLiteral("Master");
        global.ChannelNames[1] = QStringLiteral("Slave 1");
        global.ChannelNames[2] = QStringLiteral("Slave 2");
        global.HistoryOutputFile = global.DataDir + QStringLiteral("History.dat");
        // Every record starts with From 400 below To 500, factor 1 and a span of 1, so an
        // untouched integral tab passes validation; for example the "an integral" case passes
        // after only its factor is typed.
        for (HCFrecord &r : global.HcfFunctions) {
            r.FromWavelength = 400;
            r.ToWavelength = 500;
            r.MultiplyFactor = 1;
            r.DisplayTime = 1;
            r.DisplayTimeUnit = 1;
            r.YMax = 4100;
        }
        // Made before the form, and released after it in TearDown.
        scripting = std::make_unique<history::TScripting>();
        form = std::make_unique<THisFuncForm>();
    }
    void TearDown() override
    {
        // The form is released first, the reverse of the order of creation.
        form.reset();
        scripting.reset();
        HistoryFixture::TearDown();
    }

    // Judged relative to the form, so a widget counts as shown even while the form itself is not
    // on screen.
    bool shown(const QWidget *w) const { return w->isVisibleTo(form.get()); }
    // Shows tab f (1 .. 8) as the dialog does after a change to it.
    void showTab(int f)
    {
        // Tab f maps to index f - 1; for example showTab(2) selects index 1, which shows
        // global.HcfFunctions[1].
        form->TabControl1->setTabIndex(f - 1);
        // Called after the index is set, so the widgets are filled again from that function's
        // record, which the tests change beforehand.
        form->ShowFunctionTab();
    }
    QTabBar *strip() const { return form->TabControl1->findChild<QTabBar *>(); }
    // Clicks the centre of the tab on the real tab bar, so the change goes through the same path
    // as a user's click and can be refused.
    void clickTab(int index) { QTest::mouseClick(strip(), Qt::LeftButton, {}, strip()->tabRect(index).center()); }

    std::unique_ptr<history::TScripting> scripting;
    std::unique_ptr<THisFuncForm> form;
};

// Maps each stored function type to the radio item, page and groups it shows. Type 6 shows as item
// 2 with the script button checked, and type 5 without the oxygen application falls back to item
// 0.
TEST_F(FunctionEntry, EachFunctionTypeShowsItsPageAndGroups)
{
    struct Row {
        uint8_t type;
        bool oxygen;  // the oxygen application is on: item 5 "Oxygen" exists
        int item;
        QWidget *page;  // nullptr: the page stays as it was
        bool definition, measureMode, xAxis;
    };
    const Row rows[] = {
        {0, false, 0, nullptr, false, false, false},
        {1, false, 1, form->IntegralPage, true, true, true},
        {2, false, 2, form->UserDefinedPage, true, true, true},
        {3, false, 3, form->ViewSpectrumPage, true, true, false},
        {4, false, 4, form->PeakPage, true, true, true},
        {5, true, 5, form->OxygenPage, true, false, true},
        {5, false, 0, nullptr, false, false, false},
        {6, false, 2, form->UserDefinedPage, true, true, true},
    };
    history::HistoryChannelsEntry entry;
    for (const Row &row : rows) {
        SCOPED_TRACE(testing::Message() << "type " << int(row.type) << (row.oxygen ? " with oxygen" : ""));
        core::MainUi().setChecked(ui::OxygenEnabled1, row.oxygen);
        // Adds or removes the fifth "Oxygen" item only when the count shows it is missing or
        // present, so rows that repeat the same oxygen setting neither add it twice nor delete a
        // missing item.
        if (row.oxygen && entry.FunctionTypeCount() == 5) {
            entry.SetFunctionTypeColumns(3);
            entry.AddFunctionType("Oxygen");
        } else if (!row.oxygen && entry.FunctionTypeCount() > 5) {
            entry.SetFunctionTypeColumns(5);
            entry.DeleteFunctionType(5);
        }
        HCFrecord &r = global.HcfFunctions[1];
        r.FunctionType = row.type;
        // Only type 2 gets a real expression; every other row carries "Script", which the type 6
        // row expects to see in the disabled edit.
        r.Expression = row.type == 2 ? "m(456)*2" : "Script";
        r.XAxisFixed = 1;
        r.NrOfPeaks = 3;
        // Reset before each row, so a row whose page is nullptr expects the page at index 0, taken
        // here as IntegralPage.
        form->FunctionPages->setCurrentIndex(0);
        showTab(2);
        EXPECT_EQ(form->RadioGroupFType->itemIndex(), row.item);
        EXPECT_EQ(form->FunctionPages->currentWidget(), row.page ? row.page : form->IntegralPage);
        EXPECT_EQ(shown(form->GroupBoxFDef), row.definition);
        EXPECT_EQ(shown(form->RadioGroupMmode), row.measureMode);
        EXPECT_EQ(shown(form->GroupBoxDisplay), row.item != 0);
        EXPECT_TRUE(shown(form->GroupBoxSave));
        if (row.item != 0) {
            EXPECT_EQ(shown(form->RadioX), row.xAxis);
            // The span edit is shown exactly when the X axis choice is shown, since every record
            // has XAxisFixed set.
            EXPECT_EQ(shown(form->EditDisplayTime), row.xAxis) << "a fixed X axis shows its span";
        }
        if (row.item == 2) {
            const bool script = row.type == 6;
            EXPECT_EQ(form->ScriptRadioButton->isChecked(), script);
            EXPECT_EQ(form->Edituserdefined->text(), script ? "Script" : "m(456)*2");
            EXPECT_EQ(form->Edituserdefined->isEnabled(), !script);
            EXPECT_EQ(form->EditScriptButton->isEnabled(), script);
        }
        Log log;
        // Validation writes the tab back; the unsupported type 5 is stored as 0, matching item 0
        // as shown.
        EXPECT_TRUE(form->ValidateHistoryFunctionTab());
        EXPECT_EQ(r.FunctionType, row.item == 0 ? 0 : row.type) << "stored as shown";
    }
    // Choosing no graphics hides the display group and sets the global flag at once, with no
    // validation between.
    form->Nodisplay->click();
    EXPECT_FALSE(shown(form->GroupBoxDisplay));
    EXPECT_TRUE(global.HistoryNoDisplay);
}

TEST_F(FunctionEntry, TheTabsCheckWithThePartsMessages)
{
    struct Case {
        const char *what;
        std::function<void()> set;
        QStringList messages;
        bool passes;
    };
    // Sets the item and then runs the click handler directly, so the page and groups for that item
    // are shown before the case fills its fields.
    const auto type = [this](int item) { form->RadioGroupFType->setItemIndex(item), form->RadioGroupFTypeClick(); };
    // Picks the user defined item and the typed input, so Edituserdefined is the source that gets
    // checked.
    const auto expression = [this, type](const char *text) {
        type(2);
        form->InputFRadioButton->click();
        form->Edituserdefined->setText(text);
    };
    // Cases run in order on function 1, and each one that passes stores its values; the check of
    // the channel after the loop depends on that.
    const Case cases[] = {
        // A spectrum view marks up to 100 peaks, or none.
        {"101 peaks", [&] { type(3), form->EditNrPeak->setText("101"); }, {"101 is not a valid value (0 to 100)."}, false},
        {"-1 peaks", [&] { type(3), form->EditNrPeak->setText("-1"); }, {"-1 is not a valid value (0 to 100)."}, false},
        {"no peak marked", [&] { type(3), form->EditNrPeak->setText("0"); }, {}, true},
        {"100 peaks", [&] { type(3), form->EditNrPeak->setText("100"); }, {}, true},
        {"a peak function has no count", [&] { type(4), form->EditNrPeak->setText("abc"); }, {}, true},
        {"an empty expression", [&] { expression(""); }, {"Empty function definition string not allowed"}, false},
        {"a script needs none", [&] { type(2), form->ScriptRadioButton->click(); }, {}, true},
        // Told in one box, with the first fault the compile found.
        {"an expression the compiler refuses", [&] { expression("M(456"); },
         {"Error in function definition string\rWrong expression"}, false},
        {"an expression beyond the channel's wavelengths", [&] { expression("m(5000)"); },
         {"Error in function definition string\rWrong expression in wavelength! - Code -"}, false},
        {"a channel typed that is none",
         [&] { type(1), form->ComboBoxChannel1->setEditText("Slave 9"); },
         {"Selected spectrometer channel not available, please select\rexisting spectrometer channel (e.g. Master)"},
         false},
        {"a channel typed in another case", [&] { type(4), form->ComboBoxChannel3->setEditText("slave 2"); }, {}, true},
        {"a wavelength that is no number", [&] { type(3), form->EditTo2->setText("5x"); },
         {"5x is not a valid value (-3.4E+38 to 3.4E+38)."}, false},
        {"an integral's range reversed",
         [&] { type(1), form->EditFrom1->setText("450.5"), form->EditTo1->setText("400"); },
         {"400 is not a valid value (above 450.50)."}, false},
        {"an integral's range of no width",
         [&] { type(1), form->EditFrom1->setText("400"), form->EditTo1->setText("400"); },
         {"400 is not a valid value (above 400.00)."}, false},
        {"a from beyond a float", [&] { type(1), form->EditTo1->setText("500"), form->EditFrom1->setText("1e39"); },
         {"1e39 is not a valid value (-3.4E+38 to 3.4E+38)."}, false},
        {"a factor beyond a float", [&] { type(1), form->EditFrom1->setText("400"), form->EditMF->setText("1e39"); },
         {"1e39 is not a valid value (-3.4E+38 to 3.4E+38)."}, false},
        {"no factor", [&] { type(1), form->EditMF->setText(""); },
         {"An empty field is not a valid value (-3.4E+38 to 3.4E+38)."}, false},
        {"an integral", [&] { type(1), form->EditMF->setText("2"); }, {}, true},
        // A fixed Y axis runs upward; the ends of one not fixed are not used.
        {"a fixed Y axis reversed",
         [&] {
             // Item 1 fixes the Y axis, which makes its minimum and maximum edits count.
             type(1), form->RadioY->setItemIndex(1), form->RadioYClick();
             form->Editymin->setText("10"), form->Editymax->setText("5");
         },
         {"5 is not a valid value (above 10.0000)."}, false},
        {"a Y axis not fixed", [&] { type(1), form->RadioY->setItemIndex(0), form->RadioYClick(); }, {}, true},
    };
    for (const Case &c : cases) {
        showTab(1);
        c.set();
        Log log;
        // Each case starts from tab 1 filled afresh from the record, so fields typed by the case
        // before do not carry over.
        EXPECT_EQ(form->ValidateHistoryFunctionTab(), c.passes) << c.what;
        EXPECT_EQ(log.texts, c.messages) << c.what << ": " << log.texts.join(" / ").toStdString();
    }
    // The last stored channel is the one typed as "slave 2", matched to "Slave 2" without regard
    // to case and stored as index 2.
    EXPECT_EQ(global.HcfFunctions[0].Channel, 2) << "the typed channel";

    showTab(1);
    // Spaces, a capital M and a decimal comma are all accepted; the expression is stored in its
    // compiled form.
    expression(" M( 456 ) * 0,5 ");
    EXPECT_TRUE(form->ValidateHistoryFunctionTab());
    EXPECT_EQ(global.HcfFunctions[0].Expression, "m(456)*0.5") << "kept as compiled";
    EXPECT_EQ(global.HcfFunctions[0].FunctionType, 2);

    // A span of no whole number, or of none, is refused.
    for (const char *span : {"1.5", "0"}) {
        showTab(1);
        // Item 1 fixes the X axis, which makes the span edit shown and checked.
        form->RadioX->setItemIndex(1), form->RadioXClick();
        form->EditDisplayTime->setText(span);
        Log log;
        EXPECT_FALSE(form->ValidateHistoryFunctionTab());
        const QString range = QLatin1String(span) == "0" ? "1 to 2147483647" : "a whole number from 1 to 2147483647";
        EXPECT_EQ(log.texts, QStringList{QString::fromLatin1(span) + " is not a valid value (" + range + ")."});
    }
}

// A display edit the form hides is neither checked nor taken: a stored span of 0 (an older file's)
// under an automatic X axis, "Display No Graphics" or a spectrum view, and the limits of an
// automatic Y axis, keep their values and let the tab go; shown, they are refused.
TEST_F(FunctionEntry, AHiddenDisplayEditIsNeitherCheckedNorTaken)
{
    // Each case stores a span of 0 and a reversed Y range of 10 to 5 directly in the record, then
    // lets the form show them.
    HCFrecord &r = global.HcfFunctions[0];
    struct Case {
        const char *what;
        uint8_t type;
        bool noDisplay, xFixed, yFixed;
        QStringList told;
    };
    const Case cases[] = {
        {"the X axis on Auto", 1, false, false, false, {}},
        {"no graphics", 1, true, true, true, {}},
        {"a spectrum view", 3, false, true, false, {}},
        {"the X axis fixed", 1, false, true, false, {"0 is not a valid value (1 to 2147483647)."}},
        {"the Y axis fixed", 1, false, false, true, {"5.0000 is not a valid value (above 10.0000)."}},
    };
    for (const Case &c : cases) {
        r.FunctionType = c.type;
        r.XAxisFixed = c.xFixed;
        r.YAxisFixed = c.yFixed;
        r.DisplayTime = 0;
        r.YMin = 10;
        r.YMax = 5;
        global.HistoryNoDisplay = c.noDisplay;
        showTab(1);
        Log log;
        // The tab passes exactly when no message is expected; the hidden cases must also leave the
        // stored values as they were.
        EXPECT_EQ(form->ValidateHistoryFunctionTab(), c.told.isEmpty()) << c.what;
        EXPECT_EQ(log.texts, c.told) << c.what;
        if (c.told.isEmpty()) {
            EXPECT_EQ(r.DisplayTime, 0) << c.what;
            EXPECT_EQ(r.YMin, 10) << c.what;
        }
    }
    // Put back so the no graphics setting does not remain set after this test.
    global.HistoryNoDisplay = false;
}

// A tab refused at a later field takes nothing of what it shows: not the type, mode, channel or
// output chosen before it, nor a range or expression typed before the field refused.
TEST_F(FunctionEntry, ARefusedTabTakesNothing)
{
    // A copy of the record before any case; since a refused tab stores nothing, each case is
    // compared with the same copy.
    HCFrecord &r = global.HcfFunctions[0];
    const HCFrecord before = r;
    const auto type = [this](int item) { form->RadioGroupFType->setItemIndex(item), form->RadioGroupFTypeClick(); };
    struct Case {
        const char *what;
        std::function<void()> set;
    };
    const Case cases[] = {
        {"an integral with no factor",
         [&] {
             // Type, measure mode and channel are all changed before the factor that is refused.
             type(1), form->RadioGroupMmode->setItemIndex(2), form->ComboBoxChannel1->setCurrentIndex(1);
             form->EditFrom1->setText("410"), form->EditMF->setText("abc");
         }},
        {"a peak with a span of none",
         [&] {
             type(4), form->EditTo3->setText("480"), form->peakdef->setItemIndex(1);
             form->RadioX->setItemIndex(1), form->RadioXClick(), form->EditDisplayTime->setText("0");
         }},
        {"an expression with its Y axis reversed",
         [&] {
             type(2), form->InputFRadioButton->click(), form->Edituserdefined->setText("m(456)");
             form->RadioY->setItemIndex(1), form->RadioYClick();
             form->Editymin->setText("9"), form->Editymax->setText("8");
         }},
    };
    for (const Case &c : cases) {
        showTab(1);
        c.set();
        Log log;
        EXPECT_FALSE(form->ValidateHistoryFunctionTab()) << c.what;
        EXPECT_EQ(log.texts.size(), 1) << c.what;
        // Compared whole, so any field taken before the refusal would show up here.
        EXPECT_TRUE(r == before) << c.what;
    }
}

// The edits show values rounded: an edit not typed into keeps the value of the file, the largest
// float too (shown as 3.403E+38, beyond what a float holds).
TEST_F(FunctionEntry, AValueShownRoundedIsKeptUntilItIsTyped)
{
    // Values that the edits can show only rounded, including the largest float.
    core::Global::HCFrecord &r = global.HcfFunctions[0];
    r.FunctionType = 1;
    r.FromWavelength = 123456.7;
    r.ToWavelength = std::numeric_limits<float>::max();
    r.MultiplyFactor = 0.000123456;
    showTab(1);
    // Shown with four significant digits; 123456.7 becomes 1.235E+5.
    EXPECT_EQ(form->EditFrom1->text(), "1.235E+5") << form->EditFrom1->text().toStdString();
    EXPECT_EQ(form->EditTo1->text(), "3.403E+38") << form->EditTo1->text().toStdString();
    Log log;
    // Passes even though 3.403E+38 as typed would be beyond a float, because an edit left
    // untouched keeps the stored value rather than being parsed again.
    EXPECT_TRUE(form->ValidateHistoryFunctionTab()) << log.texts.join(" / ").toStdString();
    EXPECT_EQ(r.FromWavelength, 123456.7);
    EXPECT_EQ(r.ToWavelength, std::numeric_limits<float>::max());
    EXPECT_EQ(r.MultiplyFactor, 0.000123456);

    // Typing into an edit replaces the stored value with the typed one, even when the text matches
    // what was shown.
    form->EditFrom1->setText("123500");
    EXPECT_TRUE(form->ValidateHistoryFunctionTab());
    EXPECT_EQ(r.FromWavelength, 123500);
}

// Function 2 is given an integral so the tab switch can be checked against a page other than the
// one being left.
TEST_F(FunctionEntry, ATabIsLeftOnlyOnceItsDefinitionIsValid)
{
    global.HcfFunctions[1].FunctionType = 1;
    form->show();
    QApplication::setActiveWindow(form.get());
    showTab(1);
    // Item 2 is the user defined function; the expression set next lacks its closing bracket.
    form->RadioGroupFType->button(2)->click();
    form->Edituserdefined->setText("m(456");
    {
        Log log;
        // Tries to leave by mouse and then by Ctrl+Tab; each refusal shows one message, so two are
        // expected.
        clickTab(1);
        form->Edituserdefined->setFocus();
        QTest::keyClick(form->Edituserdefined, Qt::Key_Tab, Qt::ControlModifier);
        EXPECT_EQ(form->TabControl1->tabIndex(), 0) << "refused by mouse and by keyboard";
        EXPECT_EQ(log.texts, QStringList(2, "Error in function definition string\rWrong expression"));

        // Leaving the tabs for OK is refused the same way: the focus goes back to them.
        form->Edituserdefined->setFocus();
        // Pressing OK with the tab invalid puts the focus back on the tabs, shows a third message
        // and leaves the form open.
        QTest::mouseClick(form->okbtn, Qt::LeftButton);
        EXPECT_TRUE(form->TabControl1->hasFocus());
        EXPECT_EQ(log.texts.size(), 3);
        EXPECT_TRUE(form->isVisible());
    }
    // Lets events posted by the refused attempts run before the next attempt.
    QCoreApplication::processEvents();
    form->Edituserdefined->setText("m(456)+s1(500)");
    clickTab(1);
    EXPECT_EQ(form->TabControl1->tabIndex(), 1);
    // Leaving the tab stores function 1 as a user defined expression.
    EXPECT_EQ(global.HcfFunctions[0].FunctionType, 2);
    EXPECT_EQ(global.HcfFunctions[0].Expression, "m(456)+s1(500)");
    // Tab 2 now shows function 2's integral, as set at the start.
    EXPECT_EQ(form->RadioGroupFType->itemIndex(), 1) << "F2's integral shown";
    EXPECT_EQ(form->FunctionPages->currentWidget(), form->IntegralPage);
}

TEST_F(FunctionEntry, TheLegendNamesEveryChannel)
{
    global.HcfFunctions[0].FunctionType = 2;
    global.NrOfChannels = 1;
    showTab(1);
    // With only one channel there is nothing to tell apart, and the legend button stays hidden.
    EXPECT_FALSE(shown(form->btnLegend));
    global.NrOfChannels = 3;
    showTab(1);
    ASSERT_TRUE(shown(form->btnLegend));
    // The legend lists each channel's prefix with its name; unanswered() of 0 confirms this exact
    // message was shown.
    dialogs.answer("m  = Master\rs1 = Slave 1\rs2 = Slave 2");
    form->btnLegend->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(FunctionEntry, SaveEveryTakesWholeSecondsWhenItIsLeft)
{
    showTab(1);
    // Choosing Yes sets the global at once and shows the interval edit.
    form->RadioSaveYes->click();
    EXPECT_EQ(global.HistorySave, 1);
    EXPECT_TRUE(shown(form->Editevery));
    form->show();
    QApplication::setActiveWindow(form.get());
    global.HistorySaveEvery = 4;
    form->Editevery->setText("4");
    // The shared save-every check drives the edit with the form shown and active, as focus changes
    // need.
    testsupport::CheckSaveEveryEdit(*form, *form->Editevery, *form->RadioSaveYes, global.HistorySaveEvery, dialogs);
    // Choosing No clears the global and hides the interval again.
    form->RadioSaveNo->click();
    EXPECT_EQ(global.HistorySave, 0);
    EXPECT_FALSE(shown(form->Editevery));
}

// OK with a "Save every" text never left checks it: a refused one keeps the form open on the value
// in use.
TEST_F(FunctionEntry, ARefusedSaveEveryKeepsTheFormOpen)
{
    // Saved first so the form opens on an interval of 4 read from hcf.ini.
    global.HistorySave = 1;
    global.HistorySaveEvery = 4;
    history::SaveHistorySettings();
    // Two handlers for two rounds of one opening: the first types an invalid interval, and the
    // second finds the edit restored to 4 and types 6.
    dialogs.then("HisFuncForm", [this](const platform::DialogRequest &) { form->Editevery->setText("y"); });
    dialogs.then("HisFuncForm", [this](const platform::DialogRequest &) {
        EXPECT_EQ(form->Editevery->text(), "4");
        form->Editevery->setText("6");
    });
    form->ShowHistoryFunctionEntry();
    // The interval may be 0, unlike the display span, which starts at 1.
    EXPECT_EQ(dialogs.shown().filter("is not a valid value"), QStringList{"y is not a valid value (0 to 2147483647)."});
    EXPECT_EQ(global.HistorySaveEvery, 6);
    // Index 122 of hcf.ini is checked, expecting the interval accepted at OK.
    EXPECT_EQ(kit::ReadTextLines(global.ProgramDir + "hcf.ini").value(122), "6");
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// Enter in an edit takes that field and leaves the form open while the user is editing:
// "hcf.ini" is written by OK alone.
TEST_F(FunctionEntry, EnterInAnEditKeepsTheFormOpenAndWritesNothing)
{
    // An integral is used so the From edit is shown and can be typed into.
    global.HcfFunctions[0].FunctionType = 1;  // an integral, whose range is typed
    history::SaveHistorySettings();
    const QString hcf = global.ProgramDir + "hcf.ini";
    const QByteArray saved = bytesOf(hcf);
    dialogs.then("HisFuncForm", [this, &hcf, &saved](const platform::DialogRequest &) {
        ASSERT_TRUE(shown(form->EditFrom1));
        form->EditFrom1->selectAll();
        QTest::keyClicks(form->EditFrom1, "450");
        // Presses Return in each shown line edit in turn; the form must stay open and hcf.ini
        // unchanged after each one.
        for (QLineEdit *edit : form->findChildren<QLineEdit *>()) {
            if (!shown(edit))
                continue;
            SCOPED_TRACE(edit->objectName().toStdString());
            QTest::keyClick(edit, Qt::Key_Return);
            EXPECT_TRUE(form->isVisible());
            EXPECT_EQ(bytesOf(hcf), saved);
        }
    }, platform::mrCancel);
    form->ShowHistoryFunctionEntry();
    EXPECT_EQ(bytesOf(hcf), saved);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(FunctionEntry, DefinitionFilesAreSavedAndLoadedThroughTheirDialogs)
{
    const QString test = global.DataDir + "test.hcf";
    global.HcfFunctions[4].FunctionType = 4;
    global.HcfFunctions[4].NrOfPeaks = 7;
    // Answers the file dialog with a name that has no extension; the form saves it as test.hcf.
    dialogs.answerFiles("", {global.DataDir + "test"});
    form->HCFSaveSetbtn->click();
    const platform::DialogRequest &request = dialogs.requests().back();
    EXPECT_EQ(request.caption, "Enter History Channel Function Definition Filename");
    EXPECT_EQ(request.value, global.DataDir);
    EXPECT_EQ(request.fileName, "New.hcf");
    EXPECT_EQ(request.filter, "Function Definition Files|*.HCF");
    const QByteArray saved = bytesOf(test);
    // The start of the file is compared byte for byte with its expected lines, which end in CR LF.
    ASSERT_TRUE(saved.startsWith("-1\r\n0\r\n0\r\n0\r\n 4.00000000000000E+0002\r\n")) << saved.left(60).toStdString();

    // An existing file is written again only after Yes.
    global.HcfFunctions[4].NrOfPeaks = 9;
    // No to the overwrite question leaves the saved bytes unchanged.
    dialogs.answerFiles("", {test}).answer(test + " already exists. Overwrite?", platform::mrNo);
    form->HCFSaveSetbtn->click();
    EXPECT_EQ(bytesOf(test), saved);
    // A name given in capitals still reaches the overwrite question, and after Yes test.hcf is
    // rewritten with 9 peaks.
    dialogs.answerFiles("", {global.DataDir + "TEST.HCF"}).answer(" already exists. Overwrite?", platform::mrYes);
    form->HCFSaveSetbtn->click();
    EXPECT_NE(bytesOf(test), saved);

    // Loading 'test' reads 'test.hcf' and shows it; a missing file is told and nothing read.
    global.HcfFunctions = {};
    dialogs.answerFiles("", {global.DataDir + "test"});
    showTab(5);
    form->HCFLoadSetbtn->click();
    EXPECT_EQ(dialogs.requests().back().caption, "Load History Channel Function Definition Filename");
    // Tab 5 shows function 5, whose peak count of 9 comes from the file written after Yes.
    EXPECT_EQ(global.HcfFunctions[4].NrOfPeaks, 9);
    EXPECT_EQ(form->RadioGroupFType->itemIndex(), 4);
    EXPECT_EQ(form->EditNrPeak->text(), "9");
    // A missing file is reported and nothing is read, so the peak count stays 9.
    dialogs.answerFiles("", {global.DataDir + "gone"})
        .answer(global.DataDir + "gone.hcf does not exist. Please select a file from the list to Load a Function "
                                 "Definition File");
    form->HCFLoadSetbtn->click();
    EXPECT_EQ(global.HcfFunctions[4].NrOfPeaks, 9);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(FunctionEntry, TheOutputFileIsChosenWithItsExtension)
{
    global.HistorySave = 1;
    // The output file's directory does not exist, so the form reports falling back to the data
    // directory.
    global.HistoryOutputFile = dir.path() + "/gone/Run.dat";
    showTab(1);
    const QString run = global.DataDir + "run.dat";
    dialogs.answer("Directory to which files were saved before does no longer exist. Default Pathname has been "
                   "changed to: " + global.DataDir)
        .answerFiles("", {global.DataDir + "run"});
    // The dialog offers the old file name in the data directory; the answer "run" gets the .dat
    // extension added.
    form->SaveHCFBtn->click();
    const platform::DialogRequest &request = dialogs.requests().back();
    EXPECT_EQ(request.caption, "Enter History Channel Function Output Filename");
    EXPECT_EQ(request.value, global.DataDir);
    EXPECT_EQ(request.fileName, "Run.dat");
    EXPECT_EQ(request.filter, "History Channel Output File|*.dat");
    EXPECT_EQ(global.HistoryOutputFile, run);
    EXPECT_EQ(form->LabelToFile->text(), "To File: " + run);

    // An existing output file is overwritten only after Yes; No keeps the earlier choice.
    kit::WriteTextLines(global.DataDir + "old.dat", {"1"});
    dialogs.answerFiles("", {global.DataDir + "old.dat"}).answer(global.DataDir + "old.dat already exists. Overwrite?",
                                                                 platform::mrNo);
    form->SaveHCFBtn->click();
    EXPECT_EQ(global.HistoryOutputFile, run);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(FunctionEntry, OkWritesTheSettingsAndCancelNothing)
{
    const QString ini = global.ProgramDir + "hcf.ini";
    dialogs.then("HisFuncForm", [this](const platform::DialogRequest &) {
        EXPECT_TRUE(form->RadioGroupFType->isEnabled());
        form->RadioGroupFType->button(1)->click();
        form->ComboBoxChannel1->setCurrentIndex(1);
        // A decimal comma is accepted, giving 450.5 in the written file.
        form->EditFrom1->setText("450,5");
        form->EditTo1->setText("460");
        form->EditMF->setText("2");
    });
    form->ShowHistoryFunctionEntry();
    const QByteArray written = bytesOf(ini);
    // The first lines of hcf.ini are compared byte for byte: function 1 as an integral with its
    // channel, range and factor.
    EXPECT_TRUE(written.startsWith("-1\r\n1\r\n0\r\n1\r\n 4.50500000000000E+0002\r\n 4.60000000000000E+0002\r\n"
                                   " 2.00000000000000E+0000\r\n\r\n0\r\n0\r\n1\r\n1\r\n"))
        << written.left(200).toStdString();
    EXPECT_FALSE(form->isVisible());

    // Cancel after a change to the type writes nothing, so hcf.ini keeps the bytes written at OK.
    dialogs.then("HisFuncForm", [this](const platform::DialogRequest &) { form->RadioGroupFType->button(0)->click(); },
                 platform::mrCancel);
    form->ShowHistoryFunctionEntry();
    EXPECT_EQ(bytesOf(ini), written);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// Two instruments listed with one serial number (a cloned memory) cannot be told apart: a function
// given the second one's channel keeps that channel at OK, instead of going to the first's.
TEST_F(FunctionEntry, AFunctionOfTheSecondOfTwoInstrumentsOfOneSerialKeepsItsChannel)
{
    // Channels 0 and 1 share one serial number, and all three are active.
    for (int ch = 0; ch < 3; ++ch) {
        core::SetFixedText(global.DeviceIdentities[ch].SerialNumber, ch < 2 ? "TWIN" : "OTHER");
        global.ChannelActive[ch] = 1;
    }
    dialogs.then("HisFuncForm", [this](const platform::DialogRequest &) {
        form->RadioGroupFType->button(1)->click();
        form->ComboBoxChannel1->setCurrentIndex(1);
    });
    form->ShowHistoryFunctionEntry();
    EXPECT_EQ(global.HcfFunctions[0].FunctionType, 1);
    // The channel chosen, 1, is kept at OK rather than being moved to channel 0, which has the
    // same serial.
    EXPECT_EQ(global.HcfFunctions[0].Channel, 1);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// A cut "hcf.ini" locks nothing: told once, kept aside, and the form opens on the defaults.
TEST_F(FunctionEntry, ACutHcfIniIsToldOnceAndTheFormOpensOnTheDefaults)
{
    const QString ini = global.ProgramDir + "hcf.ini";
    global.HcfFunctions[1].FunctionType = 1;
    history::SaveHistorySettings();
    const QByteArray cut = kit::ToWindows1252(kit::ReadTextLines(ini).mid(0, 65).join("\r\n") + "\r\n");
    kit::WriteFileBytes(ini, cut);

    // One message names the damaged copy and the missing line; it is queued once for two openings.
    dialogs.answer("hcf.ini, kept as hcf.ini.damaged: Read beyond end of file \"" + ini + "\": line 66 is missing");
    int opened = 0;
    // Two openings, each ending in Cancel; each handler counts the opening if this form is the one
    // shown.
    for (int opening = 0; opening < 2; ++opening)
        dialogs.then("HisFuncForm", [&](const platform::DialogRequest &r) {
            opened += r.form == form.get() && form->isVisible();
            EXPECT_TRUE(form->RadioGroupFType->button(0)->isChecked()) << "F1 not activated";
        }, platform::mrCancel);
    form->ShowHistoryFunctionEntry();
    form->ShowHistoryFunctionEntry();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(opened, 2);
    EXPECT_EQ(dialogs.shown().filter("kept as").size(), 1) << "told once";
    EXPECT_EQ(bytesOf(ini + ".damaged"), cut);
    // The defaults replace the cut file as a whole 126-line file, so the second opening reads it
    // without a message.
    EXPECT_EQ(kit::ReadTextLines(ini).size(), 126) << "the defaults written whole";
    EXPECT_EQ(global.HcfFunctions[1].FunctionType, 0);
}

TEST_F(FunctionEntry, ReadOnlyUseShowsAndSwitchesButEditsNothing)
{
    global.HcfFunctions[1].FunctionType = 1;
    history::SaveHistorySettings();
    // Opens without waiting, so the form is still visible when the next line runs.
    form->ShowFunctionEntryReadOnly();
    const QByteArray ini = bytesOf(global.ProgramDir + "hcf.ini");
    EXPECT_TRUE(form->isVisible()) << "modeless";
    // Every editing control, file button and display choice is disabled in this use.
    for (QWidget *w : std::initializer_list<QWidget *>{form->RadioGroupFType, form->ComboBoxChannel1, form->EditFrom1,
                                                       form->Edituserdefined, form->GroupBoxDisplay, form->GroupBoxSave,
                                                       form->HCFSaveSetbtn, form->HCFLoadSetbtn, form->Nodisplay})
        EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    // Tabs can still be switched, showing function 2's integral.
    EXPECT_TRUE(form->TabControl1->selectTab(1));
    EXPECT_EQ(form->RadioGroupFType->itemIndex(), 1);
    form->okbtn->click();
    EXPECT_FALSE(form->isVisible());
    form->ShowFunctionEntryReadOnly();
    form->cancelbtn->click();
    EXPECT_FALSE(form->isVisible());
    // Neither OK nor Cancel in read-only use writes hcf.ini.
    EXPECT_EQ(bytesOf(global.ProgramDir + "hcf.ini"), ini);

    // The next editing opening makes it editable again.
    dialogs.then("HisFuncForm", [this](const platform::DialogRequest &) {
        // The next editing opening enables the controls again.
        EXPECT_TRUE(form->RadioGroupFType->isEnabled());
    }, platform::mrCancel);
    form->ShowHistoryFunctionEntry();
}

TEST_F(FunctionEntry, EditScriptWritesTheTemplateFirstAndTakesTheEditedLines)
{
    const QString file = global.ProgramDir + "F3_script.txt";
    // The template written for function 3's script, with CR LF line ends.
    const QByteArray templateBytes = "Function F3(value)\r\n\tF3=0\r\nEnd Function\r\n";
    showTab(3);
    form->RadioGroupFType->button(2)->click();
    form->ScriptRadioButton->click();
    ASSERT_TRUE(form->EditScriptButton->isEnabled());
    // The editor receives the lines joined with LF; the file already holds the template when it
    // opens.
    dialogs.then("ScriptEditor", [&](const platform::DialogRequest &r) {
        EXPECT_EQ(r.text, "Function F3(value)\n\tF3=0\nEnd Function");
        EXPECT_EQ(bytesOf(file), templateBytes) << "written before the editor opens";
    }, platform::mrCancel);
    form->EditScriptButton->click();
    EXPECT_EQ(bytesOf(file), templateBytes);
    // Cancelling the editor leaves the template in the file and loads no code.
    EXPECT_TRUE(scripting->awScriptControl1.CodeLines.isEmpty());

    const QStringList edited{"Function F3(value)", "\tF3 = value * 2 ' d\u00e9j\u00e0", "End Function"};
    dialogs.then("ScriptEditor", [&](const platform::DialogRequest &r) {
        EXPECT_EQ(r.text, "Function F3(value)\n\tF3=0\nEnd Function") << "the file's lines";
        // The editor's lines are replaced before OK, including accented characters in a comment.
        scripting->awScriptEditor1->setCodeLines(edited);
    });
    form->EditScriptButton->click();
    // Saved with CR LF, with the accented characters written as single Windows-1252 bytes.
    EXPECT_EQ(bytesOf(file), "Function F3(value)\r\n\tF3 = value * 2 ' d\xe9j\xe0\r\nEnd Function\r\n");
    EXPECT_EQ(scripting->awScriptControl1.CodeLines, edited);
    // The loaded function doubles its argument, so 4 gives 8.
    EXPECT_EQ(scripting->awScriptControl1.Run("F3", 4), 8);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(FunctionEntry, TheMainWindowsMenuItemOpensIt)
{
    // The main window is built with one virtual instrument added.
    ASSERT_TRUE(platform::virt::AddInstrument(instrument("HFE")));
    mainwindow::TForm1 mainWindow;
    history::HistoryChannelsEntry entry;
    // The main window is pointed at this test's channels entry before its menu is used.
    mainWindow.entries().history = &entry;
    dialogs.clear();
    QAction *item = mainWindow.menuItem("FunctionEntry1");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->text(), "&Function Entry");
    dialogs.then("HisFuncForm", [this](const platform::DialogRequest &r) {
        EXPECT_TRUE(r.form == form.get() && form->isVisible());
        form->RadioGroupFType->button(4)->click();
        form->EditNrPeak->setText("3");
    });
    // Triggering the menu item opens this form; the handler picks peaks with a count of 3, and OK
    // writes the file.
    item->trigger();
    EXPECT_EQ(global.HcfFunctions[0].FunctionType, 4);
    const QStringList lines = kit::ReadTextLines(global.ProgramDir + "hcf.ini");
    ASSERT_GT(lines.size(), 1);
    // Index 1 of hcf.ini holds function 1's type, 4 after the peak was chosen.
    EXPECT_EQ(lines[1], "4");
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

} // namespace hisfuncform_test
