/*
 * Tests the legacy irradiance-versus-time entry in three parts: how a parameter stored in its file
 * maps to a list item, what OK and Cancel of the dialog shown by entry.ShowIrrTimeForm leave in
 * "irrtime.ini" and in started series, and how that file is read back. Each test scripts the
 * dialog's answers on dialogs before the call. A then callback runs while the named form is up,
 * edits its controls, and its result closes the form. The fixture records each mode given to the
 * StartTimeSeries hook in started, so nothing is launched.
 */
#include "irradiance/TIrrTimeForm.h"
#include "irradiance_fixture.h"
#include "mainwindow/window/launchers.h"
#include "platform/ioerror.h"
#include "platform/radiogroup.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QRadioButton>

namespace irrtimeform_test {

using core::global;
using irradiance::IrrTimeForm;

// The items 0 .. 19 as the file holds them: written negated, or from an older list without the
// four photon items (a positive value above 5 moves past them); any other value names no item.
TEST(LegacyIrrTimeParameter, ReadFromTheFilesSignedForm)
{
    // Traced: -19 negated is 19. 15 is above 5, so it moves past the four photon items to 19, and
    // 6 becomes 10 the same way. 5 and below stay as they are. -20 and 16 fall outside 0 .. 19,
    // and both int32 extremes must also map to no item rather than wrap.
    const std::pair<int, std::optional<int16_t>> cases[] = {
        {-19, 19}, {15, 19}, {-15, 15}, {6, 10}, {5, 5}, {-5, 5}, {0, 0}, {-2, 2}, {3, 3},
        {-20, std::nullopt}, {16, std::nullopt}, {-1900000, std::nullopt}, {2147483647, std::nullopt},
        {-2147483647 - 1, std::nullopt},
    };
    for (const auto &[file, parameter] : cases)
        EXPECT_EQ(irradiance::LegacyParameterFromFile(file), parameter) << file;
}

// The legacy entry made on first use, channel 0's wavelengths 300 + 10 p nm over 100 pixels with
// 5 skipped on the left and 10 on the right.
class LegacyIrrTimeEntry : public irradiancetest::IrradianceFixture {
protected:
    void SetUp() override
    {
        IrradianceFixture::SetUp();
        core::Global &g = global;
        g.NrOfPixels = 100;
        g.WavelengthData.assign(3, std::vector<double>(100));
        for (int p = 0; p < 100; ++p)
            g.WavelengthData[0][static_cast<std::size_t>(p)] = 300 + 10 * p;
        // With 5 pixels skipped on the left and 10 on the right, pixels 5 .. 89 remain, so the
        // range runs from 300 + 50 = 350 nm to 300 + 890 = 1190 nm, the defaults the file gets.
        g.SkipPixelsLeft[0] = 5;
        g.SkipPixelsRight[0] = 10;
        // Records instead of starting, so a test can check how many series began and in which
        // mode.
        core::hooks.StartTimeSeries = [this](uint8_t mode) { started.push_back(mode); };
    }

    // A file ending in CRLF splits into one empty last element, which the sizes below count.
    QStringList ini() const { return QString::fromLatin1(bytes(dir.file("irrtime.ini"))).split("\r\n"); }

    std::vector<int> started;
};

TEST_F(LegacyIrrTimeEntry, OkStoresSavesHidesTheMainWindowAndStartsTheSeries)
{
    QString shownParameter;
    bool rangeShown = true;
    dialogs.then("IrrTimeForm", [&](const platform::DialogRequest &) {
        ASSERT_TRUE(IrrTimeForm);
        shownParameter = IrrTimeForm->Irrparambox->item(IrrTimeForm->Irrparambox->itemIndex());
        rangeShown = !IrrTimeForm->EditFrom->isHidden();
        // The file's first line "-4" shows that item 4 is stored negated.
        IrrTimeForm->Irrparambox->setItemIndex(4);  // µWatt: a radiometric parameter
        IrrTimeForm->ComboBoxChannel->setCurrentIndex(2);
        // The decimal comma is taken: "410,5" is written as 410.5 in the file's real format.
        IrrTimeForm->EditFrom->setText("410,5");
        IrrTimeForm->irrradioHours->setChecked(true);
    });
    entry.ShowIrrTimeForm();
    EXPECT_EQ(shownParameter, "None");
    EXPECT_FALSE(rangeShown);
    EXPECT_EQ(started, std::vector<int>{2});
    EXPECT_FALSE(core::MainUi().visible(ui::Form1));
    const QStringList lines = ini();
    // 86 = 8 functions of 10 lines, plus 5 closing lines, plus the empty element after the last
    // CRLF.
    ASSERT_EQ(lines.size(), 86);
    EXPECT_EQ(lines.mid(0, 10), (QStringList{"-4", "2", " 4.10500000000000E+0002", " 1.19000000000000E+0003", "0", "0",
                                            "1", "2", " 0.00000000000000E+0000", " 1.00000000000000E+0002"}));
    // The other functions keep their defaults: "None" written negated, the configured pixels' range.
    EXPECT_EQ(lines.mid(10, 4), (QStringList{"-19", "0", " 3.50000000000000E+0002", " 1.19000000000000E+0003"}));
    EXPECT_EQ(lines.mid(80, 5), (QStringList{"0", "0", global.DataDir + "IrrTime.dat", "0", "1"}));
}

TEST_F(LegacyIrrTimeEntry, AFunctionThatCannotBeStoredStartsNothing)
{
    // Cancelled first, so the defaults are on disk as the baseline that each refused case must
    // leave unchanged.
    dialogs.then("IrrTimeForm", {}, platform::mrCancel);
    entry.ShowIrrTimeForm();  // Cancel: the defaults written, nothing started
    ASSERT_TRUE(started.empty());
    const QStringList before = ini();
    ASSERT_EQ(before.size(), 86);

    // The channel is checked after OK, in its error box; a number refused keeps the dialog open on
    // it (cancelled here).
    struct Case {
        const char *name;
        std::function<void()> act;
        bool errorBox;
        const char *message;
    };
    const Case cases[] = {
        {"a channel that does not exist", [] { IrrTimeForm->ComboBoxChannel->setCurrentIndex(5); }, true,
         "Selected spectrometer channel not available, please select\rexisting spectrometer channel (e.g. Master)"},
        {"a range that is no number",
         [] {
             IrrTimeForm->Irrparambox->setItemIndex(2);
             IrrTimeForm->EditTo->setText("abc");
         },
         false, "abc is not a valid value (-1.7E+308 to 1.7E+308)."},
        {"a display time that is no integer", [] { IrrTimeForm->IrrEditDisplayTime->setText("1.5"); }, false,
         "1.5 is not a valid value (a whole number from -2147483648 to 2147483647)."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // The edit runs on the first showing. A channel error box is answered by dialogs.answer,
        // while a refused number reopens the dialog, which the second then cancels.
        dialogs.then("IrrTimeForm", [&](const platform::DialogRequest &) { c.act(); });
        if (c.errorBox)
            dialogs.answer(c.message);
        else
            dialogs.then("IrrTimeForm", {}, platform::mrCancel);
        entry.ShowIrrTimeForm();
        EXPECT_TRUE(dialogs.shown().contains(QString::fromUtf8(c.message))) << dialogs.shown().join(" / ").toStdString();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_TRUE(started.empty());
        // Byte for byte unchanged: a refusal writes nothing.
        EXPECT_EQ(ini(), before);
    }
}

TEST_F(LegacyIrrTimeEntry, TheFileIsReadWithItsParameterRuleAndFolderCheck)
{
    QStringList lines;
    // Parameters 15, -6, 6 and -19 trace to 19, 6, 10 and 19. The display time 3 is the seventh
    // line of each function.
    for (int f = 0; f < 8; ++f)
        lines << QString::number(f == 0 ? 15 : f == 1 ? -6 : f == 2 ? 6 : -19) << "1"
              << "400" << "500" << "1" << "0" << "3" << "0" << "-1" << "1";
    // Closing lines: saving on, every 30 seconds, an output file in a folder that does not exist,
    // no display on, backup off.
    lines << "1" << "30" << dir.path() + "/gone/out.dat" << "1" << "0";
    write(dir.file("irrtime.ini"), lines.join("\r\n").toLatin1() + "\r\n");
    dialogs.answer("Directory to which output files were saved before (= " + dir.path() + "/gone/) does no longer exist.")
        .then("IrrTimeForm", {}, platform::mrCancel);
    entry.ShowIrrTimeForm();
    EXPECT_EQ(IrrTimeForm->Functions[0].Parameter, 19);
    EXPECT_EQ(IrrTimeForm->Functions[1].Parameter, 6);
    EXPECT_EQ(IrrTimeForm->Functions[2].Parameter, 10);
    EXPECT_EQ(IrrTimeForm->Functions[0].DisplayTime, 3);
    EXPECT_TRUE(global.IrrTimeSave);
    EXPECT_EQ(global.IrrTimeSaveEvery, 30);
    // The vanished folder is replaced by the data folder, and the file name is kept.
    EXPECT_EQ(global.IrrTimeOutputFile, global.DataDir + "out.dat");
    EXPECT_TRUE(IrrTimeForm->Nodisplay->isChecked());
    EXPECT_FALSE(IrrTimeForm->CreateBackup->isChecked());
    EXPECT_EQ(dialogs.unanswered(), 0u);

    // A parameter that names no item refuses the file, naming its line.
    lines[10] = "-1900000";
    write(dir.file("irrtime.ini"), lines.join("\r\n").toLatin1() + "\r\n");
    try {
        // Read directly, so the refusal surfaces as EInOutError instead of as a message box.
        irradiance::ReadIrrTimeIni(dir.file("irrtime.ini"));
        ADD_FAILURE() << "taken";
    } catch (const platform::EInOutError &e) {
        EXPECT_EQ(e.message(), "Invalid numeric input in \"" + dir.file("irrtime.ini") + "\", line 11: \"-1900000\"");
    }
}

} // namespace irrtimeform_test
