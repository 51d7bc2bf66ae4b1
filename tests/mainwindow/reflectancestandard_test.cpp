#include "commands_fixture.h"
#include "grid_typing.h"
#include "program_fixture.h"
#include "system_refusal.h"
#include "core/acquisition/TChannelF.h"
#include "core/acquisition/darkref.h"
#include "core/acquisition/modecompute.h"
#include "mainwindow/tools/Twst_editor.h"
#include "mainwindow/window/TForm1.h"
#include "platform/grid.h"
#include "platform/ioerror.h"
#include "platform/radiogroup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"

#include <QCheckBox>
#include <QFile>
#include <QTest>

#include <map>
#include <QPushButton>

namespace reflectancestandard_test {

using commandstest::CommandsTest;
using core::global;
using core::MainUi;
using mainwindow::ReflectanceTable;
namespace virt = platform::virt;

// The grid's own refusal of a text that is no number.
const QString kWrongInput = QStringLiteral("Wrong Input!");

// The settings folder as the program's; the editor made as at start.
class ReflectanceStandard : public CommandsTest {
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        global.ProgramDir = dir.path() + '/';
    }
    void TearDown() override
    {
        editor.reset();
        kit::formatSettings().DecimalSeparator = '.';
        CommandsTest::TearDown();
    }

    void create() { editor = std::make_unique<mainwindow::Twst_editor>(); }
    // The editor made with "Default2.wst" holding 20 + i / 10 percent as value i.
    void createWithRisingStandard()
    {
        QByteArray text;
        for (int i = 0; i < 471; ++i)
            text += QByteArray::number(150 + 5 * i) + "   " + QByteArray::number(20 + i / 10.0, 'f', 5) + "\r\n";
        kit::WriteFileBytes(global.ProgramDir + "Default2.wst", text);
        create();
    }
    // The channel's transmittance: a dark with the instrument's lamp off, then a reference and a
    // scan with it on.
    void measureTransmittance(const QString &serial, int ch)
    {
        dialogs.answer("Dark data").answer("Reference data");
        virt::SetLightLevel(serial, 0);
        scan(ch);
        core::darkbtnClick();
        virt::SetLightLevel(serial, 1);
        scan(ch);
        core::refbtnClick();
        scan(ch);
        global.MeasMode = core::ModeTransmittance;
        core::ComputeModeSpectrum(ch);
    }
    // "<nm>   <value>" lines with CR LF; every value 100 but those given.
    static QByteArray fileText(const std::map<int, const char *> &values = {})
    {
        QByteArray text;
        for (int nm = 150; nm <= 2500; nm += 5)
            text += QByteArray::number(nm) + "   " + (values.count(nm) ? values.at(nm) : "100.00000") + "\r\n";
        return text;
    }
    static QByteArray file(const QString &name) { return kit::ReadFileBytes(global.ProgramDir + name); }
    QString cell(int col, int row) const { return editor->StringGrid1->cell(col, row); }
    void setCell(int col, int row, const QString &text) { editor->StringGrid1->setCell(col, row, text); }

    std::unique_ptr<mainwindow::Twst_editor> editor;
};

TEST_F(ReflectanceStandard, TheFirstStartWritesDefault2AndLaterStartsReadIt)
{
    create();
    EXPECT_EQ(file("Default2.wst"), fileText());
    EXPECT_EQ(editor->windowTitle(), "Custom Reflectance Standard Settings");
    EXPECT_EQ(editor->StringGrid1->rowCount(), 472);
    EXPECT_EQ(editor->StringGrid1->colCount(), 2);
    EXPECT_EQ(cell(0, 0), "Wavelength (nm)");
    EXPECT_EQ(cell(1, 0), "% Reflectance");
    EXPECT_EQ(editor->RadioGroup1->itemIndex(), 0);
    EXPECT_EQ(editor->RadioGroup1->item(1), "Disable Custom Standard");

    // Shown: one row per point, wavelength "%4d", value "%7.5f" with the system's separator.
    kit::formatSettings().DecimalSeparator = ',';
    editor->show();
    EXPECT_EQ(cell(0, 1), " 150");
    EXPECT_EQ(cell(1, 1), "100,00000");
    EXPECT_EQ(cell(0, 471), "2500");
    editor->hide();

    // The next start takes the file as it is and does not write it.
    const QByteArray changed = fileText({{155, "42,50000"}});
    kit::WriteFileBytes(global.ProgramDir + "Default2.wst", changed);
    create();
    EXPECT_FLOAT_EQ(editor->values()[1], 42.5f);
    EXPECT_FLOAT_EQ(editor->values()[0], 100.0f);
    EXPECT_EQ(file("Default2.wst"), changed);

    // A damaged one (a value its field cannot hold, cut short at a line's end or inside one) is
    // told once by file and line, kept aside, and made anew as at the first start: the editor holds
    // 100 % everywhere, which its OK writes.
    kit::formatSettings().DecimalSeparator = '.';
    const QByteArray whole = fileText();
    const std::pair<QByteArray, QString> damages[] = {
        {fileText({{155, "2147483648"}}), "Invalid numeric input in \"%1\", line 2: \"155   2147483648\""},
        {fileText({{155, "0.00000"}}), "Invalid numeric input in \"%1\", line 2: \"155   0.00000\""},
        {whole.left(whole.indexOf("1150   ")), "Read beyond end of file \"%1\": line 201 is missing"},
        {whole.left(whole.indexOf("1150   ") + 8), "Read beyond end of file \"%1\": line 201 is cut short"},
        {whole.left(whole.indexOf("1150   ")) + "1150\r\n", "Invalid numeric input in \"%1\", line 201: \"1150\""},
    };
    for (const auto &[damaged, told] : damages) {
        SCOPED_TRACE(told.toStdString());
        kit::WriteFileBytes(global.ProgramDir + "Default2.wst", damaged);
        QFile::remove(global.ProgramDir + "Default2.wst.damaged");
        dialogs.answer(QStringLiteral("Default2.wst, kept as Default2.wst.damaged: ") +
                       told.arg(global.ProgramDir + "Default2.wst"));
        create();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_FLOAT_EQ(editor->values()[1], 100.0f);
        EXPECT_FLOAT_EQ(editor->values()[470], 100.0f);
        EXPECT_EQ(file("Default2.wst.damaged"), damaged);
        EXPECT_EQ(file("Default2.wst"), whole);
    }
}

// A standard gives every point from 150 to 2500 nm: a file that lacks one was cut short or
// garbled, and is refused, naming the file and the line.
TEST_F(ReflectanceStandard, LoadTakesAStandardOfEveryPointAndRefusesOneThatLacksAPoint)
{
    create();
    // Headings and empty lines give nothing, a wavelength belongs to the point below it, and
    // wavelengths outside the table are left out; a later line of a point wins.
    QByteArray text = "Calibrated tile\r\n\r\n149 77\r\n" + fileText({{155, "30"}, {2500, "80"}}) + "157 31\r\n2505 77\r\n";
    kit::WriteFileBytes(dir.file("part.wst"), text);
    dialogs.answerFiles("", {dir.file("part.wst")});
    editor->LoadButton->click();
    const platform::DialogRequest &request = dialogs.requests().back();
    EXPECT_EQ(request.kind, platform::DialogKind::OpenFile);
    EXPECT_EQ(request.value, global.ProgramDir);
    EXPECT_EQ(request.fileName, "");
    EXPECT_EQ(request.filter, "wst files (*.wst)|*.WST");

    const ReflectanceTable &v = editor->values();
    EXPECT_FLOAT_EQ(v[0], 100.0f) << "149 nm lies outside the table";
    EXPECT_FLOAT_EQ(v[1], 31.0f) << "157 nm belongs to 155 nm";
    EXPECT_FLOAT_EQ(v[470], 80.0f) << "2505 nm lies outside the table";
    EXPECT_EQ(cell(1, 2), "31.00000");
    EXPECT_EQ(file("Default2.wst"), fileText()) << "the current standard only with OK";

    // A point missing (the file cut short, a line garbled or of one number), a number that is
    // malformed, not finite, or that a reflectance cannot hold so that its saved text would read
    // back, or a reflectance of 0 or below (every reflectance measured would be 0 or negative):
    // the load is refused with the values as they were; the message names file and line.
    const ReflectanceTable before = editor->values();
    const QByteArray whole = fileText();
    const std::pair<QByteArray, QString> refused[] = {
        {whole.left(whole.indexOf("\n160   ") + 1), "Read beyond end of file \"%1\": line 3 is missing"},
        {QByteArray(whole).replace("\n160   100.00000", "\nabc"), "Invalid numeric input in \"%1\", line 3: \"abc\""},
        {QByteArray(whole).replace("\n160   100.00000", "\n160"), "Invalid numeric input in \"%1\", line 3: \"160\""},
        {QByteArray(whole).replace("\n160   100.00000", "\n165   100.00000"),
         "No reflectance for 160 nm in \"%1\", line 3: \"165   100.00000\""},
        {QByteArray(whole).replace("\n155   100.00000", "\n155 1-2"), "Invalid numeric input in \"%1\", line 2: \"155 1-2\""},
        {QByteArray(whole).replace("\n155   100.00000", "\n155 2147483648"),
         "Invalid numeric input in \"%1\", line 2: \"155 2147483648\""},
        {QByteArray(whole).replace("\n155   100.00000", "\n155 3e9"), "Invalid numeric input in \"%1\", line 2: \"155 3e9\""},
        {QByteArray(whole).replace("\n155   100.00000", "\n155 1e39"), "Invalid numeric input in \"%1\", line 2: \"155 1e39\""},
        {QByteArray(whole).replace("\n155   100.00000", "\n155 -1E39"), "Invalid numeric input in \"%1\", line 2: \"155 -1E39\""},
        {QByteArray(whole).replace("\n155   100.00000", "\n155 1.#INF00"),
         "Invalid numeric input in \"%1\", line 2: \"155 1.#INF00\""},
        {QByteArray(whole).replace("\n155   100.00000", "\n155 0"), "Invalid numeric input in \"%1\", line 2: \"155 0\""},
        {QByteArray(whole).replace("\n155   100.00000", "\n155 -50"), "Invalid numeric input in \"%1\", line 2: \"155 -50\""},
        {QByteArray(whole).replace("\n155   100.00000", "\n155 0.000004"),
         "Invalid numeric input in \"%1\", line 2: \"155 0.000004\""},
    };
    for (const auto &[bytes, told] : refused) {
        SCOPED_TRACE(told.toStdString());
        kit::WriteFileBytes(dir.file("bad.wst"), bytes);
        dialogs.answerFiles("", {dir.file("bad.wst")}).answer(told.arg(dir.file("bad.wst")));
        editor->LoadButton->click();
        EXPECT_EQ(editor->values(), before);
    }
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(ReflectanceStandard, TheLargestAndSmallestValuesTheGridTakesReadBackFromTheirFile)
{
    create();
    editor->show();
    setCell(1, 1, "2147483520");
    setCell(1, 2, "0.00001");
    editor->OKButton->click();
    EXPECT_EQ(file("Default2.wst"), fileText({{150, "2147483520.00000"}, {155, "0.00001"}}));
    create();
    EXPECT_EQ(editor->values()[0], 2147483520.0f);
    EXPECT_EQ(editor->values()[1], 0.00001f);
}

TEST_F(ReflectanceStandard, SaveWritesTheGridUnderAWstNameAndLoadReadsItBack)
{
    create();
    editor->show();
    setCell(1, 2, "55.5");
    setCell(1, 471, "7.25");
    kit::WriteFileBytes(dir.file("taken.wst"), "old");
    struct Case {
        const char *chosen;
        const char *written;
        bool asked;  // the name with ".wst" exists already
    };
    const Case cases[] = {
        {"plain", "plain.wst", false},
        {"upper.WST", "upper.WST", false},
        {"mixed.Wst", "mixed.Wst", false},
        {"other.txt", "other.txt.wst", false},
        {"taken", "taken.wst", true},
    };
    const QByteArray expected = fileText({{155, "55.50000"}, {2500, "7.25000"}});
    for (const Case &c : cases) {
        SCOPED_TRACE(c.chosen);
        dialogs.clear();
        dialogs.answer("", platform::mrOk, dir.file(c.chosen));
        if (c.asked)
            dialogs.answer(dir.file(c.written) + " already exists.", platform::mrYes);
        editor->SaveButton->click();
        const platform::DialogRequest &request = dialogs.requests().front();
        EXPECT_EQ(request.kind, platform::DialogKind::SaveFile);
        EXPECT_EQ(request.value, global.ProgramDir);
        EXPECT_EQ(request.fileName, "");
        EXPECT_EQ(request.filter, "wst files (*.wst)|*.WST");
        EXPECT_EQ(dialogs.shown().size(), c.asked ? 2 : 1);
        EXPECT_EQ(kit::ReadFileBytes(dir.file(c.written)), expected);
    }
    EXPECT_EQ(file("Default2.wst"), fileText()) << "Save leaves the current standard";
    EXPECT_EQ(global.WhiteTile[0][0], 0.0);

    // Read back into an editor that holds another standard.
    kit::WriteFileBytes(global.ProgramDir + "Default2.wst", fileText({{150, "1.00000"}}));
    create();
    dialogs.answerFiles("", {dir.file("plain.wst")});
    editor->LoadButton->click();
    EXPECT_FLOAT_EQ(editor->values()[0], 100.0f);
    EXPECT_FLOAT_EQ(editor->values()[1], 55.5f);
    EXPECT_FLOAT_EQ(editor->values()[470], 7.25f);
}

TEST_F(ReflectanceStandard, AWavelengthEditMovesItsValueAndAWrongCellChangesNothing)
{
    create();
    editor->show();
    setCell(0, 1, "155");
    setCell(1, 1, "42");
    setCell(1, 2, "99");  // row 2 is 155 nm too, and comes later
    setCell(0, 4, "162");  // between two points: the one below it
    setCell(1, 4, "33");
    editor->OKButton->click();
    EXPECT_FALSE(editor->isVisible());
    const QByteArray taken = fileText({{155, "99.00000"}, {160, "33.00000"}});
    EXPECT_EQ(file("Default2.wst"), taken) << "150 and 165 nm keep their values";

    // A text that is no number is the grid's "Wrong Input!"; a number refused names the range.
    const QString reflectances = "(0.00001 to 2147483520.00000).";
    struct Case {
        const char *name;
        int col, row;
        const char *text;
        QString told;
    };
    const Case cases[] = {
        {"a value that is no number", 1, 5, "abc", kWrongInput},
        {"an empty value", 1, 5, "", kWrongInput},
        {"a value beyond a reflectance", 1, 5, "1e39", "1e39 is not a valid value " + reflectances},
        {"a value whose saved text would not read back", 1, 5, "2147483648",
         "2147483648 is not a valid value " + reflectances},
        {"a wavelength that is no number", 0, 5, "x", kWrongInput},
        {"a wavelength with decimals", 0, 5, "170.5", "170.5 is not a valid value (a whole number from 150 to 2500)."},
        {"a wavelength below the table", 0, 1, "145", "145 is not a valid value (150 to 2500)."},
        {"a wavelength beyond the table", 0, 471, "2505", "2505 is not a valid value (150 to 2500)."},
    };
    MainUi().setChecked(ui::Tile1, false);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (QPushButton *button : {editor->OKButton, editor->SaveButton}) {
            editor->hide();
            editor->show();  // the grid filled from the values again
            setCell(c.col, c.row, c.text);
            dialogs.clear();
            if (c.told == kWrongInput)
                dialogs.answer(c.told);  // its error box, with OK
            button->click();
            EXPECT_EQ(dialogs.shown(), QStringList{c.told}) << "no save dialog";
            EXPECT_TRUE(editor->isVisible());
            EXPECT_EQ(file("Default2.wst"), taken);
            EXPECT_FALSE(MainUi().checked(ui::Tile1));
            EXPECT_FLOAT_EQ(editor->values()[4], 100.0f);
        }
    }
}

TEST_F(ReflectanceStandard, OkComputesWhiteTileForEveryChannelPresentBetweenAndBeyondThePoints)
{
    core::Global &g = global;
    g.NrOfChannels = 3;
    core::AllocateSpectrumArrays();
    g.ChannelActive = {1, 0, 1};
    // Channel 0 from 145 nm, channel 2 from 2490 nm, both 2.5 nm per pixel; channel 2's device
    // claims more pixels than a row holds. Channel 1, inactive, from 150 nm at 5 nm per pixel.
    g.WavelengthCoefs[0] = {145, 2.5, 0, 0, 0};
    g.WavelengthCoefs[1] = {150, 5, 0, 0, 0};
    g.WavelengthCoefs[2] = {2490, 2.5, 0, 0, 0};
    g.WavelengthCoefs[3] = {150, 5, 0, 0, 0};
    g.DeviceConfigs[0].NrPixels = 6;
    g.DeviceConfigs[1].NrPixels = 2;
    g.DeviceConfigs[2].NrPixels = 4096;
    g.DeviceConfigs[3].NrPixels = 2;
    for (auto &row : g.WhiteTile)
        std::fill(row.begin(), row.end(), 7.0);
    kit::WriteFileBytes(global.ProgramDir + "Default2.wst",
                        fileText({{150, "50"}, {155, "60"}, {2495, "80"}, {2500, "90"}}));
    create();
    editor->show();
    editor->OKButton->click();

    // 145 and 147.5 nm: below the table, along the line through 150 and 155 nm.
    const double channel0[] = {0.4, 0.45, 0.5, 0.55, 0.6, 0.8};
    for (int p = 0; p < 6; ++p)
        EXPECT_NEAR(g.WhiteTile[0][p], channel0[p], 1e-9) << "pixel " << p;
    EXPECT_EQ(g.WhiteTile[0][6], 7.0) << "beyond the device's pixels";
    // 2490 .. 2505 nm: 2500 nm and beyond along the line through 2495 and 2500 nm.
    const double channel2[] = {1.0, 0.9, 0.8, 0.85, 0.9, 0.95, 1.0};
    for (int p = 0; p < 7; ++p)
        EXPECT_NEAR(g.WhiteTile[2][p], channel2[p], 1e-9) << "pixel " << p;
    EXPECT_NEAR(g.WhiteTile[2][3647], 0.8 + (2490 + 2.5 * 3647 - 2495) * 0.02, 1e-6) << "the row's last pixel";
    EXPECT_EQ(g.WhiteTile[2].size(), std::size_t(core::MaxPixels));
    // An inactive channel has its row too, for when it is activated; none beyond the channels.
    EXPECT_NEAR(g.WhiteTile[1][0], 0.5, 1e-9);
    EXPECT_NEAR(g.WhiteTile[1][1], 0.6, 1e-9);
    EXPECT_EQ(g.WhiteTile[1][2], 7.0);
    EXPECT_EQ(g.WhiteTile[3][0], 7.0);

    // Enabled: Tile1 checked and the reference button shows the tile; disabled: neither.
    EXPECT_TRUE(MainUi().checked(ui::Tile1));
    EXPECT_EQ(MainUi().element(ui::refbtn).image, 17);
    editor->show();
    editor->RadioGroup1->setItemIndex(1);
    editor->OKButton->click();
    EXPECT_FALSE(MainUi().checked(ui::Tile1));
    EXPECT_EQ(MainUi().element(ui::refbtn).image, 1);
}

TEST_F(ReflectanceStandard, CancelGivesBackTheStandardInForce)
{
    kit::WriteFileBytes(dir.file("other.wst"), fileText({{150, "12.00000"}}));
    const QByteArray inForce = fileText({{155, "42.00000"}});
    kit::WriteFileBytes(global.ProgramDir + "Default2.wst", inForce);
    create();
    // Cancel, Escape and the close box, after a Load or a Save of an edited grid.
    const std::function<void()> ends[] = {[this] { editor->CancelButton->click(); },
                                          [this] { QTest::keyClick(editor.get(), Qt::Key_Escape); },
                                          [this] { editor->close(); }};
    int saves = 0;
    for (const bool load : {true, false}) {
        for (const auto &end : ends) {
            mainwindow::Tile1Click();
            EXPECT_TRUE(editor->isVisible());
            EXPECT_FALSE(editor->isModal());
            if (load) {
                dialogs.answerFiles("", {dir.file("other.wst")});
                editor->LoadButton->click();
                ASSERT_EQ(cell(1, 1), "12.00000");
            } else {
                setCell(1, 1, "13");
                dialogs.answer("", platform::mrOk, dir.file(QStringLiteral("saved%1.wst").arg(++saves)));
                editor->SaveButton->click();
                ASSERT_FLOAT_EQ(editor->values()[0], 13.0f);
            }
            end();
            EXPECT_FALSE(editor->isVisible());
            EXPECT_EQ(file("Default2.wst"), inForce);
            EXPECT_FALSE(MainUi().checked(ui::Tile1));
            EXPECT_EQ(global.WhiteTile[0][0], 0.0);
            EXPECT_FLOAT_EQ(editor->values()[0], 100.0f);
            EXPECT_FLOAT_EQ(editor->values()[1], 42.0f);

            mainwindow::Tile1Click();
            EXPECT_EQ(cell(1, 1), "100.00000");
            EXPECT_EQ(cell(1, 2), "42.00000");
            editor->CancelButton->click();
        }
    }
    EXPECT_EQ(dialogs.unanswered(), 0u);

    // What OK took is what Cancel gives back after that.
    mainwindow::Tile1Click();
    dialogs.answerFiles("", {dir.file("other.wst")});
    editor->LoadButton->click();
    editor->OKButton->click();
    mainwindow::Tile1Click();
    setCell(1, 1, "77");
    editor->CancelButton->click();
    mainwindow::Tile1Click();
    EXPECT_EQ(cell(1, 1), "12.00000");
    EXPECT_FLOAT_EQ(editor->values()[0], 12.0f);
}

// Reflectance of a virtual instrument: the same scan against its reference is taken times the
// standard at each pixel while Tile1 is checked.
TEST_F(ReflectanceStandard, TheReflectanceOfAVirtualInstrumentIsScaledByTheStandard)
{
    startUp({instrument("RS")});
    createWithRisingStandard();
    measureTransmittance("RS", 0);
    const std::vector<double> plain = global.DisplayData[0];

    editor->show();
    editor->OKButton->click();
    ASSERT_TRUE(MainUi().checked(ui::Tile1));
    core::ComputeModeSpectrum(0);
    // Pixel 1000 lies at 195 + 450 - 10 = 635 nm: point 97, 29.7 %.
    ASSERT_GT(plain[1000], 50.0);
    EXPECT_NEAR(global.DisplayData[0][1000] / plain[1000], 0.297, 1e-6);
    // Pixel 500: 195 + 225 - 2.5 = 417.5 nm, halfway between 415 and 420 nm (point 53).
    ASSERT_GT(plain[500], 50.0);
    EXPECT_NEAR(global.DisplayData[0][500] / plain[500], (25.3 + 25.4) / 200, 1e-6);

    editor->show();
    editor->RadioGroup1->setItemIndex(1);
    editor->OKButton->click();
    core::ComputeModeSpectrum(0);
    EXPECT_EQ(global.DisplayData[0][1000], plain[1000]);
}

// A channel activated after OK is scaled as the others are, not set to 0.
TEST_F(ReflectanceStandard, AChannelActivatedAfterOkIsScaledByTheStandard)
{
    startUp({instrument("RS"), instrument("RT")});
    createWithRisingStandard();
    core::TChannelF channels;
    const auto select = [&](bool second) {
        dialogs.then("Active Channels", [&channels, second](const platform::DialogRequest &) {
            channels.boxes()[1]->setChecked(second);
            channels.okbtn->click();
        });
        core::SelectActiveChannels();
    };
    select(false);
    ASSERT_EQ(global.ChannelActive[1], 0);
    editor->show();
    editor->OKButton->click();
    ASSERT_TRUE(MainUi().checked(ui::Tile1));
    select(true);
    ASSERT_EQ(global.ChannelActive[1], 1);

    MainUi().setChecked(ui::Tile1, false);
    scan(0);  // RS too has a scan to take its dark and reference from
    measureTransmittance("RT", 1);
    const double plain = global.DisplayData[1][1000];
    MainUi().setChecked(ui::Tile1, true);
    core::ComputeModeSpectrum(1);
    // Pixel 1000 at 635 nm: point 97, 29.7 %.
    ASSERT_GT(plain, 50.0);
    EXPECT_NEAR(global.DisplayData[1][1000] / plain, 0.297, 1e-6);
}

// The real program: the editor opened by its menu item, its grid typed as a user types. A cell a
// standard cannot hold is refused once, the editor stays open on it and nothing of the grid is
// written or applied, a good cell typed before it included.
class ReflectanceStandardProgram : public testsupport::ProgramFixture {};

TEST_F(ReflectanceStandardProgram, TheGridRefusesWhatAStandardCannotBeAndTakesNothingOfIt)
{
    using mainwindow::Form1;
    ASSERT_TRUE(virt::AddInstrument(instrument("A")));
    mainwindow::CreateForms();
    ASSERT_NE(Form1, nullptr);
    const QByteArray inForce = kit::ReadFileBytes(dir.file("Default2.wst"));
    Form1->menuItem("Tile1")->trigger();
    mainwindow::Twst_editor *editor = mainwindow::wst_editor;
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(editor->isVisible());
    platform::Grid &grid = *editor->StringGrid1;

    const QString reflectances = "(0.00001 to 2147483520.00000).";
    struct Case {
        int col, row;
        const char *typed;
        QString told;
    };
    const Case cases[] = {
        {1, 2, "-50", "-50 is not a valid value " + reflectances},
        {1, 2, "0", "0 is not a valid value " + reflectances},
        {1, 2, "0.000004", "0.000004 is not a valid value " + reflectances},  // written as 0.00000
        {1, 471, "1e39", "1e39 is not a valid value " + reflectances},
        {0, 3, "145", "145 is not a valid value (150 to 2500)."},
        {1, 2, "abc", kWrongInput},
        {0, 3, "", kWrongInput},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        const QString before = grid.cell(c.col, c.row);
        ASSERT_TRUE(testsupport::TypeCell(grid, 1, 1, "50"));
        ASSERT_TRUE(testsupport::TypeCell(grid, c.col, c.row, c.typed));
        ASSERT_EQ(grid.cell(c.col, c.row), c.typed);
        dialogs.clear();
        if (c.told == kWrongInput)
            dialogs.answer(c.told);  // its error box, with OK
        editor->OKButton->click();
        EXPECT_EQ(dialogs.shown(), QStringList{c.told});
        EXPECT_TRUE(editor->isVisible());
        EXPECT_EQ(grid.currentRow(), c.row);
        EXPECT_EQ(grid.currentColumn(), c.col);
        EXPECT_EQ(kit::ReadFileBytes(dir.file("Default2.wst")), inForce);
        EXPECT_FALSE(MainUi().checked(ui::Tile1));
        EXPECT_EQ(global.WhiteTile[0][1000], 0.0);
        EXPECT_FLOAT_EQ(editor->values()[0], 100.0f);
        ASSERT_TRUE(testsupport::TypeCell(grid, c.col, c.row, before));
    }

    // Mended, the grid is taken: 50 % at 150 nm, the tile in use.
    dialogs.clear();
    editor->OKButton->click();
    EXPECT_EQ(dialogs.shown(), QStringList{});
    EXPECT_FALSE(editor->isVisible());
    EXPECT_TRUE(kit::ReadFileBytes(dir.file("Default2.wst")).startsWith("150   50.00000\r\n155   100.00000\r\n"));
    EXPECT_TRUE(MainUi().checked(ui::Tile1));
    EXPECT_GT(global.WhiteTile[0][1000], 0.0);
}

// "Default2.wst" refused at the start: the standard in force is the one the editor took in its
// place (100 % everywhere), which its OK confirms without writing over the file; an instrument
// plugged in later takes its white tile from that standard too.
TEST_F(ReflectanceStandardProgram, AnInstrumentThatComesTakesTheStandardInForce)
{
    using mainwindow::Form1;
    ASSERT_TRUE(virt::AddInstrument(instrument("A")));
    ASSERT_TRUE(virt::AddInstrument(instrument("B"), false));
    QStringList users;
    for (int nm = 150; nm <= 2500; nm += 5)
        users << QStringLiteral("%1   50.00000").arg(nm);
    kit::WriteTextLines(dir.file("Default2.wst"), users);
    const QByteArray file = kit::ReadFileBytes(dir.file("Default2.wst"));
    testsupport::UnreadableFiles unreadable({dir.file("Default2.wst")});
    ASSERT_TRUE(unreadable.refusing());
    dialogs.answer("Default2.wst, left as it is: Cannot open \"" + dir.file("Default2.wst") + "\": Permission denied");
    mainwindow::CreateForms();
    ASSERT_NE(Form1, nullptr);
    Form1->menuItem("Tile1")->trigger();
    ASSERT_NE(mainwindow::wst_editor, nullptr);
    mainwindow::wst_editor->OKButton->click();
    ASSERT_TRUE(MainUi().checked(ui::Tile1));
    ASSERT_EQ(global.WhiteTile[0][1000], 1.0);

    ASSERT_TRUE(virt::Plug("B"));
    pass(300);
    ASSERT_EQ(global.NrOfChannels, 2);
    for (int ch = 0; ch < 2; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(global.WhiteTile[ch][0], 1.0);
        EXPECT_EQ(global.WhiteTile[ch][2047], 1.0);
    }
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.shown().size(), 1) << dialogs.shown().join(" | ").toStdString();
    unreadable.restore();
    EXPECT_EQ(kit::ReadFileBytes(dir.file("Default2.wst")), file);
}

} // namespace reflectancestandard_test
