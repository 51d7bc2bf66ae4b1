#include "colour/TFileCtrls.h"
#include "colour/TLCHForm.h"
#include "colour/lchtables.h"
#include "colour_fixture.h"
#include "platform/grid.h"
#include "platform/radiogroup.h"
#include "state/kit/filelookup.h"

#include <QFile>
#include <QLineEdit>

namespace lchtables_test {

using colour::LchTables;
using colour::TLCHForm;
using colourtest::ColourFixture;
using core::global;

class LchTablesTest : public ColourFixture {
protected:
    void SetUp() override
    {
        ColourFixture::SetUp();
        twoChannels();
        clearState();
    }
    void TearDown() override
    {
        editor.reset();
        names.reset();
        clearState();
        ColourFixture::TearDown();
    }
    static void clearState()
    {
        colour::LchDatabaseFile.clear();
        LchTables = {};
    }
    void make()
    {
        makeForms();
        names = std::make_unique<colour::TFileCtrls>();
        editor = std::make_unique<TLCHForm>();
        dialogs.clear();
    }
    // A database "db" in the data folder made by "New LCH" as a user makes it.
    void newDatabase()
    {
        dialogs.then(QStringLiteral("FileCtrls"), [this](const platform::DialogRequest &) {
            EXPECT_EQ(names->Label2->text(), "New Database File:");
            EXPECT_EQ(names->FileEdit->text(), "");
            names->FileEdit->setText("db");
        });
        chart->NewLCHClick();
        ASSERT_EQ(colour::LchDatabaseFile, data("db.lch"));
    }
    QString cell(int col, int row) const { return editor->StringGrid1->cell(col, row); }
    QStringList row(int r) const { return {cell(0, r), cell(1, r), cell(2, r)}; }
    void setRow(int r, const QString &description, const QString &min, const QString &max)
    {
        editor->StringGrid1->setCell(TLCHForm::ColDescription, r, description);
        editor->StringGrid1->setCell(TLCHForm::ColMin, r, min);
        editor->StringGrid1->setCell(TLCHForm::ColMax, r, max);
    }
    // Rows in use and the grid's rows (title row included).
    void expectRows(int inUse) const
    {
        EXPECT_EQ(editor->LchRowCount, inUse);
        EXPECT_EQ(editor->StringGrid1->rowCount(), std::min(inUse + 1, 99) + 1);
    }

    std::unique_ptr<colour::TFileCtrls> names;
    std::unique_ptr<TLCHForm> editor;
};

TEST(LchLookup, RangesIncludeTheirMinimumOnly)
{
    LchTables = {};
    LchTables[colour::LchL][0] = {0, 50, "dark"};
    LchTables[colour::LchL][1] = {50, 80, "medium"};
    LchTables[colour::LchL][98] = {80, 100, "light"};
    LchTables[colour::LchC][5] = {-10, 10, "grey"};
    LchTables[colour::LchH][0] = {0, 0, "never"};
    struct Case {
        float L, C, H;
        std::array<QString, 3> texts;
    };
    for (const Case &c : std::vector<Case>{
             {0, 0, 0, {"dark", "grey", ""}},
             {49.99f, 9.99f, 0, {"dark", "grey", ""}},
             {50, 10, 360, {"medium", "", ""}},
             {80, -10, 1, {"light", "grey", ""}},
             {100, -10.01f, 0, {"", "", ""}},
             {-0.01f, 0, 0, {"", "grey", ""}},
         })
        EXPECT_EQ(colour::LookupLchDescriptions(c.L, c.C, c.H), c.texts) << c.L;
    LchTables = {};
}

// The reader line by line: the marker, faulty lines with their warning, the entries after the
// last line cleared, the file found whatever the case of its extension.
TEST_F(LchTablesTest, TheReaderOfADescriptionFile)
{
    make();
    colour::LchDatabaseFile = data("db.lch");
    dialogs.answer(data("db.lch") + " not found");
    colour::LoadLchDescriptionTable(colour::LchC);

    writeText(data("db.lch"), "");
    LchTables[colour::LchC][0] = {1, 2, "kept"};
    colour::LoadLchDescriptionTable(colour::LchC);  // no ".c": nothing changes
    EXPECT_EQ(LchTables[colour::LchC][0].Description, "kept");

    for (int i = 0; i < 99; ++i)
        LchTables[colour::LchC][i] = {1, 2, "old"};
    writeText(data("DB.C"), "0.000     12,5     Xdull Xtra\r\n"
                            "12.5     30\r\n"
                            "30.5     Xone number\r\n"
                            "--     7     Xsigns only\r\n"
                            "-1E1     +2e0     xexponents\r\n");
    dialogs.answer("Error in line 3 of description table file " + data("DB.C"));
    dialogs.answer("Error in line 4 of description table file " + data("DB.C"));
    colour::LoadLchDescriptionTable(colour::LchC);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    const auto &c = LchTables[colour::LchC];
    auto same = [](const colour::LCHRecord &r, float min, float max, const char *text) {
        return r.Min == min && r.Max == max && r.Description == QLatin1String(text);
    };
    EXPECT_TRUE(same(c[0], 0, 12.5f, "dull Xtra"));
    EXPECT_TRUE(same(c[1], 12.5f, 30, "None"));
    EXPECT_TRUE(same(c[2], 30.5f, 0, ""));
    EXPECT_TRUE(same(c[3], 0, 0, ""));
    EXPECT_TRUE(same(c[4], -10, 2, "exponents"));
    EXPECT_TRUE(same(c[5], 0, 0, ""));
    EXPECT_TRUE(same(c[98], 0, 0, ""));
}

// A file of 100 lines fills the 99 entries of a table and 99 rows of the editor; neither inserts
// nor copies add a row beyond them.
TEST_F(LchTablesTest, AFileOfAHundredLines)
{
    make();
    newDatabase();
    QString text;
    for (int i = 1; i <= 100; ++i)
        text += QStringLiteral("%1     %2     Xd%1\r\n").arg(i).arg(i + 1);
    writeText(data("db.l"), text);
    colour::LoadLchDescriptionTables();
    EXPECT_EQ(LchTables[colour::LchL][98].Description, "d99");
    EXPECT_EQ(colour::LookupLchDescriptions(99.5f, 0, 0)[0], "d99");
    EXPECT_EQ(colour::LookupLchDescriptions(100.5f, 0, 0)[0], "");

    chart->EditLCHClick();
    expectRows(99);
    EXPECT_EQ(row(99), QStringList({"d99", "99.000", "100.000"}));
    editor->StringGrid1->setCurrentCell(5, 0);
    editor->InsertBtnClick();
    editor->copybtnClick();
    expectRows(99);
    EXPECT_EQ(row(99), QStringList({"d99", "99.000", "100.000"}));
    editor->DeletebtnClick();
    expectRows(98);
    EXPECT_EQ(row(5), QStringList({"d6", "6.000", "7.000"}));
    editor->copybtnClick();
    expectRows(99);
    EXPECT_EQ(row(99), QStringList({"d99", "99.000", "100.000"}));
    EXPECT_EQ(row(6), QStringList({"d6", "6.000", "7.000"}));
}

// The editor on its own files: rows loaded, edited, inserted, copied and deleted, saved as the
// description file with its fillers, other tables by the radio group, OK and Cancel.
TEST_F(LchTablesTest, TheEditorWritesTheDescriptionFiles)
{
    make();
    newDatabase();
    for (const char *name : {"db.lch", "db.l", "db.c", "db.h"})
        EXPECT_EQ(kit::ReadFileBytes(data(name)), QByteArray()) << name;
    writeText(data("db.l"), "0     50     Xdark\r\n50     80\r\nbroken\r\n");
    writeText(data("db.c"), "0     10     Xgrey\r\n");
    dialogs.answer("Error in line 3 of description table file " + data("db.l"));
    chart->EditLCHClick();
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), "Add/edit description table");
    EXPECT_EQ(editor->Edit1->text(), data("db.lch"));
    EXPECT_EQ(fileText(data("tempL.bak")), fileText(data("db.l")));
    EXPECT_EQ(row(0), QStringList({"Description", "L min", "L max"}));
    EXPECT_EQ(row(1), QStringList({"dark", "0.000", "50.000"}));
    EXPECT_EQ(row(2), QStringList({"None", "50.000", "80.000"}));
    EXPECT_EQ(row(3), QStringList({"None", "0", "0"}));
    expectRows(3);

    // Typing into the spare row takes it into use; a row below the last in use is not deleted.
    editor->StringGrid1->setCell(TLCHForm::ColDescription, 4, "    ");
    expectRows(4);
    editor->StringGrid1->setCurrentCell(5, 0);
    editor->DeletebtnClick();
    expectRows(4);
    setRow(4, "    ", "", "95");

    editor->StringGrid1->setCurrentCell(2, 0);
    editor->InsertBtnClick();
    expectRows(5);
    EXPECT_EQ(row(2), QStringList({"", "", ""}));
    EXPECT_EQ(row(3), QStringList({"None", "50.000", "80.000"}));
    setRow(2, QString(11, u' '), "1", "2");
    editor->StringGrid1->setCurrentCell(1, 0);
    editor->copybtnClick();
    expectRows(6);
    EXPECT_EQ(row(2), row(1));
    editor->StringGrid1->setCurrentCell(5, 0);  // the former row 3, "broken"
    editor->DeletebtnClick();
    expectRows(5);
    EXPECT_EQ(row(5), QStringList({"    ", "", "95"}));
    EXPECT_EQ(row(6), QStringList({"", "", ""}));

    // The C table: the L table is saved first, with its fillers shown in the grid.
    editor->RadioGroup1->setItemIndex(1);
    editor->RadioGroup1Click();
    const QByteArray savedL = "0.000     50.000     Xdark\r\n"
                              "0.000     50.000     Xdark\r\n"
                              "1     2     X           \r\n"
                              "50.000     80.000     XNone\r\n"
                              "0     95     XNone\r\n";
    EXPECT_EQ(kit::ReadFileBytes(data("db.l")), savedL);
    EXPECT_EQ(row(0), QStringList({"Description", "C min", "C max"}));
    EXPECT_EQ(row(1), QStringList({"grey", "0.000", "10.000"}));
    expectRows(1);
    setRow(1, "pale", "0", "5");

    // Cancel after No keeps editing; after Yes the files are as before Edit.
    dialogs.answer("Are you sure you want to Cancel?", platform::mrNo);
    editor->cancelbtnClick();
    EXPECT_TRUE(editor->isVisible());
    dialogs.answer("Are you sure you want to Cancel?", platform::mrYes);
    editor->cancelbtnClick();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(fileText(data("db.l")), "0     50     Xdark\r\n50     80\r\nbroken\r\n");
    for (const char *backup : {"tempL.bak", "tempC.bak", "tempH.bak"})
        EXPECT_FALSE(kit::FileExists(data(backup))) << backup;

    // OK saves the table shown, removes the backups and reloads the lookup tables.
    chart->EditLCHClick();
    EXPECT_EQ(row(0), QStringList({"Description", "C min", "C max"}));
    setRow(1, "pale", "0", "5");
    dialogs.answer("Error in line 3");
    editor->okbtnClick();
    EXPECT_FALSE(editor->isVisible());
    EXPECT_EQ(kit::ReadFileBytes(data("db.c")), "0     5     Xpale\r\n");
    EXPECT_FALSE(kit::FileExists(data("tempC.bak")));
    EXPECT_EQ(colour::LookupLchDescriptions(10, 4, 0), (std::array<QString, 3>{"dark", "pale", ""}));
}

} // namespace lchtables_test
