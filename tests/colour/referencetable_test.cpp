#include "colour/TColorExistsF.h"
#include "colour/Tcooreftableform.h"
#include "colour/Tfinddlg.h"
#include "colour/Tfindhlp.h"
#include "colour/producttable.h"
#include "colour_fixture.h"
#include "platform/grid.h"
#include "platform/tabcontrol.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace referencetable_test {

using colour::AddStatus;
using colour::TColorExistsF;
using colour::Tcooform;
using colour::Tcooreftableform;
using colourtest::ColourFixture;
using core::global;

const QString kZeros2 = QStringLiteral("0.00   ").repeated(16);
const QString kZeros1 = QStringLiteral("0.0     ").repeated(16);

// The lines of the add actions and of OK, written out by hand.
QString added(const char *L, const char *a, const char *b, const char *id)
{
    return QLatin1String(L) + "     " + a + "     " + b + "     " + kZeros2 + "X" + id;
}
QString okLine(const char *L, const char *a, const char *b, const char *id)
{
    return QLatin1String(L) + "     " + a + "     " + b + "     " + kZeros1 + "X" + id;
}

class ReferenceTable : public ColourFixture {
protected:
    void SetUp() override
    {
        ColourFixture::SetUp();
        twoChannels();
    }
    void TearDown() override
    {
        help.reset();
        find.reset();
        exists.reset();
        table.reset();
        ColourFixture::TearDown();
    }
    // The forms as the program makes them at start.
    void make()
    {
        help.reset();
        find.reset();
        exists.reset();
        table.reset();
        makeForms();
        table = std::make_unique<Tcooreftableform>();
        exists = std::make_unique<TColorExistsF>();
        find = std::make_unique<colour::Tfinddlg>();
        help = std::make_unique<colour::Tfindhlp>();
        dialogs.clear();
    }
    QString pct() const { return settings("empty.pct"); }
    QByteArray bytes(const QString &path) const { return kit::ReadFileBytes(path); }
    void setChartReference(const QString &id, const QString &L, const QString &a, const QString &b)
    {
        form->EditPID->setText(id);
        form->EditLREF->setText(L);
        form->Editaref->setText(a);
        form->Editbref->setText(b);
    }
    QString cell(int col, int row) const { return table->AdvStringGrid1->cell(col, row); }
    QColor swatch(int row) const
    {
        QBrush brush;
        QFont font;
        QColor text;
        table->AdvStringGrid1->cellLook(Tcooreftableform::ColColor, row, {}, brush, font, text);
        return brush.color();
    }
    // Shows the table from the active page's "&Select"; act runs while it is open.
    void select(const std::function<void()> &act, int result)
    {
        dialogs.then(QStringLiteral("cooreftableform"), [act](const platform::DialogRequest &) { act(); }, result);
        (form->PageControl1->tabIndex() == Tcooform::TimePage ? form->cooSelectbtn : form->selectrefbtn)->click();
    }
    void clickRowNumber(int row)
    {
        platform::Grid &grid = *table->AdvStringGrid1;
        emit grid.cellClicked(row, 0);
    }

    std::unique_ptr<Tcooreftableform> table;
    std::unique_ptr<TColorExistsF> exists;
    std::unique_ptr<colour::Tfinddlg> find;
    std::unique_ptr<colour::Tfindhlp> help;
};

// Each line of a table as the window shows it, with the warnings of the lines it cannot read.
TEST_F(ReferenceTable, TheReaderLineByLine)
{
    struct Row {
        QString line;
        QStringList cells;  // ProductID, L*, a*, b*; empty: the row stays empty
        bool faulty;
    };
    const QString nineteen = QStringLiteral("1 2 3 4 5 6 7 8 9 1 2 3 4 5 6 7 8 9 1");
    const QString sixteenZeros = QStringLiteral("0 ").repeated(16);
    const std::vector<Row> rows{
        // 40 characters: no product, even with a marker.
        {QStringLiteral("50 1 2 3 4 5 6 7 8 9 10 11 12 13 14  XId"), {}, false},
        // 41 characters without a marker: every number is read, the ProductID is "None".
        {nineteen + "    ", {"None", "1.000", "2.000", "3.000"}, false},
        // The first "x" splits; a further "X" belongs to the ProductID; "," and "." both read.
        {"55,5 -3.25 12.5 " + sixteenZeros + "xMy X-Ray", {"My X-Ray", "55.500", "-3.250", "12.500"}, false},
        // 18 numbers: faulty, shown as zeros.
        {"50 1 2 " + QStringLiteral("0 ").repeated(15) + "XShort one", {"Short one", "0", "0", "0"}, true},
        {QString(), {}, false},
        // Signs without digits do not convert: faulty too.
        {"-- 1 2 " + sixteenZeros + "XSigns only", {"Signs only", "0", "0", "0"}, true},
        // Up to 8 significant digits.
        {"1234.56789 -0.25 99 " + sixteenZeros + "XPrecise", {"Precise", "1234.568", "-0.250", "99.000"}, false},
    };
    QStringList file;
    for (const Row &r : rows)
        file << r.line;
    make();
    kit::WriteTextLines(pct(), file);
    for (std::size_t n = 0; n < rows.size(); ++n)
        if (rows[n].faulty)
            dialogs.answer(QStringLiteral("Error in line %1 of Product Color Table file ").arg(n + 1) + pct());
    table->LoadProductColorTable();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.shown().size(), 2);
    ASSERT_EQ(table->AdvStringGrid1->rowCount(), 1 + static_cast<int>(rows.size()));
    EXPECT_EQ(table->Edit1->text(), pct());
    for (std::size_t n = 0; n < rows.size(); ++n) {
        const QStringList expected = rows[n].cells.isEmpty() ? QStringList{"", "", "", ""} : rows[n].cells;
        const int row = static_cast<int>(n) + 1;
        EXPECT_EQ((QStringList{cell(1, row), cell(2, row), cell(3, row), cell(4, row)}), expected) << "line " << row;
    }
}

TEST_F(ReferenceTable, AMissingTableIsToldAndTheGridKeepsTheLastOne)
{
    make();
    kit::WriteTextLines(pct(), {added("50.00", "10.00", "-5.00", "Red")});
    table->LoadProductColorTable();
    global.ProductTableFile = settings("gone.pct");
    dialogs.answer("Product Color Table file " + settings("gone.pct") + " not found");
    table->LoadProductColorTable();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(table->Edit1->text(), settings("gone.pct"));
    EXPECT_EQ(cell(1, 1), "Red");
    // OK then writes no table at all.
    table->okbtn->click();
    EXPECT_FALSE(QFile::exists(settings("gone.pct")));
    EXPECT_EQ(bytes(pct()), (added("50.00", "10.00", "-5.00", "Red") + "\r\n").toLatin1());
}

// A table made by the add actions comes back from OK in the OK layout; a line OK cannot read is
// written back as it was, in its place; Cancel writes nothing.
TEST_F(ReferenceTable, OkRewritesTheTableAndKeepsALineItCannotRead)
{
    make();
    for (auto [id, L] : {std::pair{"Red", "50.00"}, std::pair{"Blue", "25.50"}}) {
        setChartReference(QLatin1String(id), QLatin1String(L), "10.00", "-5.00");
        dialogs.answer(QStringLiteral("has been added"));
        form->Addrefbtn->click();
    }
    const QString faulty = QStringLiteral("12 13 14 15 16 17 18 19 20 21 22 23 XBroken, keep me");
    QByteArray file = bytes(pct());
    file.insert(file.indexOf("\r\n") + 2, (faulty + "\r\n").toLatin1());
    file += "note\r\n";
    kit::WriteFileBytes(pct(), file);

    dialogs.answer("Error in line 2 of Product Color Table file " + pct());
    select([this] { table->cancelbtn->click(); }, platform::mrCancel);
    EXPECT_EQ(bytes(pct()), file);

    dialogs.answer("Error in line 2 of Product Color Table file " + pct());
    select([this] { table->okbtn->click(); }, platform::mrOk);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(QString::fromLatin1(bytes(pct())), okLine("50.000", "10.000", "-5.000", "Red") + "\r\n" + faulty +
                                                      "\r\n" + okLine("25.500", "10.000", "-5.000", "Blue") + "\r\n");
}

// A number that no float holds is refused like one that does not convert: told with its file and
// line, shown as zeros, and written back by OK as it was read; typed into a reference, the add
// refuses it and leaves the table alone.
TEST_F(ReferenceTable, NumbersNoFloatHoldsAreRefusedWhenReadOrTyped)
{
    make();
    const QStringList unreadable{added("0E+20000", "0.00", "0.00", "No number"), added("1E50", "0.00", "0.00", "Huge"),
                                 added("50.00", "0.00", "-1E39", "Huge b")};
    kit::WriteTextLines(pct(), QStringList{added("50.00", "10.00", "-5.00", "Red")} + unreadable);
    for (int line = 2; line <= 4; ++line)
        dialogs.answer(QStringLiteral("Error in line %1 of Product Color Table file ").arg(line) + pct());
    select(
        [this] {
            for (int row = 2; row <= 4; ++row)
                EXPECT_EQ((QStringList{cell(2, row), cell(3, row), cell(4, row)}), (QStringList{"0", "0", "0"}))
                    << "row " << row;
            table->okbtn->click();
        },
        platform::mrOk);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(QString::fromLatin1(bytes(pct())),
              okLine("50.000", "10.000", "-5.000", "Red") + "\r\n" + unreadable.join("\r\n") + "\r\n");

    const QByteArray before = bytes(pct());
    for (const char *typed : {"0E+20000", "1E50", "3000000000"}) {
        SCOPED_TRACE(typed);
        dialogs.clear();
        setChartReference("Typed", "50.00", QLatin1String(typed), "0.00");
        form->Addrefbtn->click();
        EXPECT_EQ(dialogs.shown(), QStringList{QLatin1String(typed) + " is not a valid value."});
        EXPECT_EQ(form->focusWidget(), form->Editaref);
        EXPECT_EQ(bytes(pct()), before);
    }
}

// A click on a row number takes the product into the active page's reference; "&Select" keeps it
// on OK and gives back the settings before on Cancel.
TEST_F(ReferenceTable, ARowNumberSelectsTheProductOnTheActivePage)
{
    make();
    kit::WriteTextLines(pct(), {added("50.00", "10.00", "-5.00", "Red"), "short", added("30.126", "0", "0", "Grey")});
    setChartReference("Before", "70.00", "0.00", "0.00");
    form->SaveColorChartSettings();

    select(
        [this] {
            EXPECT_EQ(cell(0, 3), "3");
            EXPECT_TRUE(table->isVisible());
            clickRowNumber(2);  // no product: nothing happens
            table->AdvStringGrid1->cellClicked(1, 1);  // not a row number
            EXPECT_EQ(form->EditPID->text(), "Before");
            clickRowNumber(3);
        },
        platform::mrCancel);
    EXPECT_EQ(form->EditPID->text(), "Before");
    EXPECT_EQ(form->EditLREF->text(), "70.00");

    select([this] { clickRowNumber(3); }, platform::mrOk);
    EXPECT_EQ((QStringList{form->EditPID->text(), form->EditLREF->text(), form->Editaref->text(),
                           form->Editbref->text()}),
              (QStringList{"Grey", "30.13", "0.00", "0.00"}));
    EXPECT_TRUE(fileText(settings("colchrt.ini")).contains("\r\nGrey\r\n30.13\r\n0.00\r\n0.00\r\n"));
    const QColor grey = form->refpanel->palette().color(QPalette::Window);
    EXPECT_NEAR(grey.red(), grey.green(), 2);
    EXPECT_LT(grey.red(), 128);

    form->PageControl1->setTabIndex(Tcooform::TimePage);
    form->Cooparambox->setItemIndex(3);  // dE: the reference is shown
    form->CooparamboxClick();
    select([this] { clickRowNumber(1); }, platform::mrOk);
    EXPECT_EQ((QStringList{form->cooProductID->text(), form->cooLRef->text(), form->cooAref->text(),
                           form->coobREF->text()}),
              (QStringList{"Red", "50.00", "10.00", "-5.00"}));
    EXPECT_EQ(global.CooTimeFunctions[0].ProductID, "Red");
    EXPECT_TRUE(fileText(settings("cootime.ini")).contains("\r\nRed\r\n 5.00000000000000E+0001\r\n"));
    EXPECT_EQ(form->EditPID->text(), "Grey");
}

TEST_F(ReferenceTable, SwatchesAndTheBoldHeader)
{
    make();
    kit::WriteTextLines(pct(), {added("50.00", "0.00", "0.00", "Grey"), added("50.00", "60.00", "0.00", "Red"),
                                "short"});
    table->LoadProductColorTable();
    const QColor grey = swatch(1);
    EXPECT_NEAR(grey.red(), grey.green(), 2);
    EXPECT_NEAR(grey.blue(), grey.green(), 2);
    EXPECT_GT(grey.red(), 0);
    EXPECT_LT(grey.red(), 255);
    EXPECT_GT(swatch(2).red(), swatch(2).green() + 50);
    EXPECT_EQ(swatch(3), table->AdvStringGrid1->palette().base().color()) << "no product, no swatch";

    const auto bold = [this](int col, int row) {
        QBrush brush;
        QFont font;
        QColor text;
        table->AdvStringGrid1->cellLook(col, row, {}, brush, font, text);
        return font.bold();
    };
    EXPECT_TRUE(bold(1, 0));
    EXPECT_TRUE(bold(5, 0));
    EXPECT_FALSE(bold(1, 1));
}

// The edge of "ProductID" dragged in the title row widens that column.
TEST_F(ReferenceTable, AColumnWidensByItsTitleEdge)
{
    make();
    kit::WriteTextLines(pct(), {added("50.00", "0.00", "0.00", "Grey")});
    table->LoadProductColorTable();
    table->NumberRowsAndSizeColumns();
    table->show();
    platform::Grid &grid = *table->AdvStringGrid1;
    const int before = grid.columnWidth(Tcooreftableform::ColProductID);
    const QPoint edge(grid.columnViewportPosition(Tcooreftableform::ColProductID) + before - 1,
                      grid.rowViewportPosition(0) + grid.rowHeight(0) / 2);
    QTest::mousePress(grid.viewport(), Qt::LeftButton, {}, edge);
    QMouseEvent move(QEvent::MouseMove, QPointF(edge + QPoint(60, 0)), grid.viewport()->mapToGlobal(QPointF(edge)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(grid.viewport(), &move);
    QTest::mouseRelease(grid.viewport(), Qt::LeftButton, {}, edge + QPoint(60, 0));
    EXPECT_EQ(grid.columnWidth(Tcooreftableform::ColProductID), before + 60);
    table->hide();
}

// Find: a dialog of its own; a hit becomes the current cell, a miss leaves it.
TEST_F(ReferenceTable, FindMovesToTheFirstHitDownTheColumns)
{
    make();
    kit::WriteTextLines(pct(), {added("50.00", "0.00", "0.00", "Grey"), added("50.00", "60.00", "0.00", "Red"),
                                added("20.00", "0.00", "-40.00", "Blue")});
    table->LoadProductColorTable();
    table->AdvStringGrid1->setCurrentCell(1, 1);
    const auto findWith = [this](const QString &text, bool caseSensitive, bool whole, bool expressions,
                                 const QString &told = {}) {
        dialogs.then(QStringLiteral("finddlg"), [=](const platform::DialogRequest &r) {
            auto *dlg = qobject_cast<colour::Tfinddlg *>(r.form);
            ASSERT_NE(dlg, nullptr);
            EXPECT_NE(dlg, colour::finddlg) << "the dialog made at start is never shown";
            EXPECT_EQ(dlg->windowTitle(), "Find");
            dlg->findtext->setText(text);
            dlg->chkcase->setChecked(caseSensitive);
            dlg->chkfull->setChecked(whole);
            dlg->chkregular->setChecked(expressions);
        });
        if (!told.isEmpty())
            dialogs.answer(told);
        table->Findbtn->click();
    };
    findWith("blue", false, false, false);
    EXPECT_EQ(table->AdvStringGrid1->currentRow(), 3);
    EXPECT_EQ(table->AdvStringGrid1->currentColumn(), 1);

    findWith("blue", true, false, false, "Text not found");
    EXPECT_EQ(table->AdvStringGrid1->currentRow(), 3);
    EXPECT_EQ(table->AdvStringGrid1->currentColumn(), 1);

    findWith("-40.000", false, true, false);  // down the ProductIDs first, then L*, a*, b*
    EXPECT_EQ(table->AdvStringGrid1->currentRow(), 3);
    EXPECT_EQ(table->AdvStringGrid1->currentColumn(), 4);

    findWith("<50&!0*", false, true, true);
    EXPECT_EQ(table->AdvStringGrid1->currentRow(), 3);
    EXPECT_EQ(table->AdvStringGrid1->currentColumn(), 2);

    // Cancel searches nothing; Help shows a help dialog of its own.
    dialogs.then(QStringLiteral("finddlg"), [](const platform::DialogRequest &r) {
        auto *dlg = qobject_cast<colour::Tfinddlg *>(r.form);
        dlg->findtext->setText("Grey");
        dlg->Button3->click();
    }, platform::mrCancel);
    dialogs.then(QStringLiteral("findhlp"), [](const platform::DialogRequest &r) {
        EXPECT_NE(r.form, colour::findhlp);
        EXPECT_EQ(r.form->windowTitle(), "Find help");
    });
    table->Findbtn->click();
    EXPECT_EQ(table->AdvStringGrid1->currentRow(), 3);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_FALSE(colour::finddlg->isVisible());
}

// "&Add" on both pages appends with its message; the ProductID is compared case-sensitively.
TEST_F(ReferenceTable, AddAppendsOnBothPages)
{
    make();
    setChartReference("Red", "50.00", "10.00", "-5.00");
    dialogs.answer("ProductID: Red has been added to Product Color Table: " + pct());
    form->Addrefbtn->click();
    EXPECT_EQ(bytes(pct()), (added("50.00", "10.00", "-5.00", "Red") + "\r\n").toLatin1());

    form->PageControl1->setTabIndex(Tcooform::TimePage);
    form->cooProductID->setText("red");
    form->cooLRef->setText("40,5");
    form->cooAref->setText("1");
    form->coobREF->setText("2.25");
    dialogs.answer("ProductID: red has been added to Product Color Table: " + pct());
    form->cooAddBtn->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(QString::fromLatin1(bytes(pct())),
              added("50.00", "10.00", "-5.00", "Red") + "\r\n" + added("40,5", "1", "2.25", "red") + "\r\n");
}

// A ProductID in the table: the dialog shows both colours; Yes replaces that line between the
// untouched bytes of the others, No tells and leaves the table.
TEST_F(ReferenceTable, AnExistingProductIsReplacedInPlaceOnYes)
{
    make();
    const QByteArray before = ("A 40-character line without a marker....\n" + added("30.00", "0.00", "0.00", "Grey") +
                               "\n" + added("50.00", "10.00", "-5.00", "Red") + "\r\n" +
                               added("20.00", "0.00", "-40.00", "Blue"))
                                  .toLatin1();
    kit::WriteFileBytes(pct(), before);
    setChartReference("Red", "60.00", "-20.00", "30.00");

    dialogs.then(QStringLiteral("ColorExistsF"), [this](const platform::DialogRequest &r) {
        EXPECT_EQ(r.form, exists.get());
        EXPECT_EQ(r.text, "Red");
        EXPECT_EQ((QStringList{exists->Edit1->text(), exists->EditLdb->text(), exists->Editadb->text(),
                               exists->Editbdb->text(), exists->EditLnew->text(), exists->Editanew->text(),
                               exists->Editbnew->text()}),
                  (QStringList{"Red", "50.00", "10.00", "-5.00", "60.00", "-20.00", "30.00"}));
        const QColor stored = exists->PanelInDB->palette().color(QPalette::Window);
        const QColor adding = exists->PanelToAdd->palette().color(QPalette::Window);
        EXPECT_GT(stored.red(), stored.green());  // a* 10: reddish
        EXPECT_GT(adding.green(), adding.red());  // a* -20: greenish
        exists->Nobtn->click();
    }, platform::mrNo);
    dialogs.answer("Enter another name for the ProductID to add these color parameters to the Product Color Table");
    form->Addrefbtn->click();
    EXPECT_EQ(bytes(pct()), before);

    dialogs.then(QStringLiteral("ColorExistsF"), [this](const platform::DialogRequest &) { exists->Yesbtn->click(); },
                 platform::mrYes);
    form->Addrefbtn->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.shown().size(), 3) << "no message after a replacement";
    QByteArray after = before;
    after.replace(added("50.00", "10.00", "-5.00", "Red").toLatin1(), added("60.00", "-20.00", "30.00", "Red").toLatin1());
    EXPECT_EQ(bytes(pct()), after);
}

// What the chart's "Save as Reference Color" hears of an add, and each refusal's text; a
// refused add writes nothing.
TEST_F(ReferenceTable, TheStatusesOfAnAddAndItsRefusals)
{
    make();
    const QString good = added("50.00", "10.00", "-5.00", "Red");
    const QString path = pct();
    struct Case {
        const char *name;
        QString table;  // "" : no table file
        QString productId;
        QString L;
        AddStatus status;
        QString message;
    };
    const std::vector<Case> cases{
        {"appended", good, "Green", "70.00", AddStatus::Added,
         "ProductID: Green has been added to Product Color Table: " + path},
        {"empty ProductID", good, "", "70.00", AddStatus::EmptyProductId,
         "Product cannot be added to table, please enter ProductID"},
        {"no table", "", "Green", "70.00", AddStatus::TableMissing, "Product Color Table file " + path + " not found"},
        {"no marker", good + "\r\n" + QString(41, u'1'), "Green", "70.00", AddStatus::MissingMarker,
         "Missing reference character (X) to identify ProductID in line 2 of Product Color Table file " + path},
        {"faulty line", good + "\r\n12 13 14 15 16 17 18 19 20 21 22 23 24 XShort", "Green", "70.00",
         AddStatus::FaultyLine, "Error in line 2 of Product Color Table file " + path},
        {"L* no number", good, "Green", "7O.00", AddStatus::InvalidColour,
         "7O.00 is not a valid value (-1.7E+308 to 1.7E+308)."},
        {"declined", good, "Red", "70.00", AddStatus::Declined, "Red"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(path);
        if (!c.table.isEmpty())
            kit::WriteFileBytes(path, c.table.toLatin1());
        setChartReference("Typed", c.L, "-1.00", "2.00");
        dialogs.clear();
        if (c.status == AddStatus::Declined)
            dialogs.answer("Red", platform::mrNo);
        else if (c.status != AddStatus::InvalidColour)
            dialogs.answer(c.message);
        EXPECT_EQ(form->AddReferenceToTable({70, -1, 2}, c.productId), c.status);
        EXPECT_EQ(dialogs.shown().value(0), c.message);
        EXPECT_EQ(dialogs.shown().size(), 1);
        const QString expected = c.status == AddStatus::Added ? good + "\r\n" + added("70.00", "-1.00", "2.00", "Green") +
                                                                    "\r\n"
                                                              : c.table;
        EXPECT_EQ(QString::fromLatin1(QFile::exists(path) ? bytes(path) : QByteArray()), expected);
    }
    setChartReference("", "70.00", "0.00", "0.00");
    dialogs.answer("Product cannot be added to table, missing ProductID");
    form->Addrefbtn->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// The table in use is kept in cootable.ini; an "empty.pct" that holds products is never made
// empty again.
TEST_F(ReferenceTable, TheTableInUseAcrossStarts)
{
    make();
    EXPECT_EQ(global.ProductTableFile, pct());
    EXPECT_EQ(fileText(settings("cootable.ini")), pct() + "\r\n");
    EXPECT_EQ(bytes(pct()), QByteArray());
    EXPECT_EQ(form->Edit1->text(), "File: " + pct());

    const QByteArray products = (added("50.00", "10.00", "-5.00", "Red") + "\r\n").toLatin1();
    kit::WriteFileBytes(pct(), products);
    kit::WriteTextLines(settings("cootable.ini"), {settings("gone.pct")});
    make();
    EXPECT_EQ(global.ProductTableFile, pct());
    EXPECT_EQ(bytes(pct()), products);
    EXPECT_EQ(fileText(settings("cootable.ini")), pct() + "\r\n");
    QFile::remove(settings("cootable.ini"));
    make();
    EXPECT_EQ(bytes(pct()), products);
    EXPECT_EQ(fileText(settings("cootable.ini")), pct() + "\r\n");

    // An existing table chosen: loaded, remembered, and found again at the next start.
    kit::WriteTextLines(data("colours.pct"), {added("20.00", "0.00", "-40.00", "Blue")});
    kit::WriteFileBytes(settings("coofunc.ini"), "1");
    dialogs.answerFiles({}, {data("colours.pct")});
    form->OpenDBBTN->click();
    EXPECT_EQ(dialogs.requests().front().filter, "Reference Color Table|*.pct");
    EXPECT_EQ(global.ProductTableFile, data("colours.pct"));
    EXPECT_EQ(cell(1, 1), "Blue");
    EXPECT_EQ(form->Edit1->text(), "File: " + data("colours.pct"));
    EXPECT_EQ(form->cooEditDB->text(), "File: " + data("colours.pct"));
    EXPECT_FALSE(QFile::exists(settings("coofunc.ini")));
    make();
    EXPECT_EQ(global.ProductTableFile, data("colours.pct"));
    EXPECT_EQ(form->cooEditDB->text(), "File: " + data("colours.pct"));
}

TEST_F(ReferenceTable, ANewTableNameAndItsExtension)
{
    make();
    kit::WriteFileBytes(settings("coofunc.ini"), "1");
    kit::WriteFileBytes(data("colours.pct"), "kept");
    // The same table again: coofunc.ini stays.
    dialogs.answerFiles({}, {pct()});
    form->cooDBbtn->click();
    EXPECT_TRUE(QFile::exists(settings("coofunc.ini")));

    // A name whose ".pct" exists is refused and the dialog comes again; cancelled, nothing changes.
    dialogs.answerFiles({}, {data("colours.txt")});
    dialogs.answer("Filename needs extension *.pct. " + data("colours.pct") +
                   " already exists. Please select another filename.");
    dialogs.answerFiles({}, {}, platform::mrCancel);
    form->OpenDBBTN->click();
    EXPECT_EQ(global.ProductTableFile, pct());
    EXPECT_EQ(bytes(data("colours.pct")), "kept");
    EXPECT_TRUE(QFile::exists(settings("coofunc.ini")));

    // A new name with another extension: made as an empty ".pct".
    dialogs.answerFiles({}, {data("fresh.txt")});
    dialogs.answer("File extension has been changed to pct");
    form->OpenDBBTN->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(global.ProductTableFile, data("fresh.pct"));
    EXPECT_EQ(bytes(data("fresh.pct")), QByteArray());
    EXPECT_FALSE(QFile::exists(data("fresh.txt")));
    EXPECT_FALSE(QFile::exists(settings("coofunc.ini")));
    EXPECT_EQ(fileText(settings("cootable.ini")), data("fresh.pct") + "\r\n");

    // A new ".pct" name: made without a message.
    dialogs.clear();
    dialogs.answerFiles({}, {data("other.pct")});
    form->OpenDBBTN->click();
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(global.ProductTableFile, data("other.pct"));
    EXPECT_TRUE(QFile::exists(data("other.pct")));
}

} // namespace referencetable_test
