/*
 * Tests the merge settings: the merge.ini file and the TfrmMerge dialog that edits it. The fixture
 * starts virtual instruments with given serials and ranges and then creates the form.
 * MergeChannelSettings1Click runs through scripted dialogs: a test acts on the open form, which
 * then closes with OK or Cancel. The tests cover creating a missing file and laying out the
 * dialog, matching file lines to channels by serial, group boxes that act as radio buttons, the
 * range check run on OK, and keeping damaged files aside.
 */
#include "commands_fixture.h"
#include "core/acquisition/TfrmMerge.h"
#include "core/acquisition/mergesettings.h"
#include "core/acquisition/startstop.h"
#include "core/device/detection.h"
#include "core/device/setupgrid.h"
#include "core/device/windowconfig.h"
#include "core/settings/displaysettings.h"
#include "platform/grid.h"
#include "platform/ioerror.h"

#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace mergesettings_test {

using core::global;
using core::MainUi;
using commandstest::CommandsTest;
namespace virt = platform::virt;

const QString kTitle = QStringLiteral("Merge Spectrometer Channel Settings");

QByteArray fileBytes(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// start must run before open or click, as both work on the form that start creates.
class MergeSettings : public CommandsTest {
protected:
    void TearDown() override
    {
        form.reset();
        CommandsTest::TearDown();
    }

    // Channels with these serial numbers, ranges c0 .. c0 + 0.1 nm x 2047 pixels.
    void start(const QStringList &serials, const std::vector<double> &starts = {})
    {
        for (int i = 0; i < serials.size(); ++i) {
            virt::InstrumentDeclaration s = instrument(serials[i]);
            // Default starts are 400, 500, 600, ... nm; with 0.1 nm steps each range is 2047 x 0.1
            // = 204.7 nm wide.
            s.coefficients = {starts.empty() ? 400.0 + 100 * i : starts[static_cast<std::size_t>(i)], 0.1, 0, 0, 0};
            ASSERT_TRUE(virt::AddInstrument(s));
        }
        startAdded();
        form = std::make_unique<core::TfrmMerge>();
    }
    static QString iniPath() { return core::SettingsPath("merge.ini"); }
    static void writeIni(const QByteArray &bytes)
    {
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }

    // Setup, Options, "Merge Channel Settings": act works the open dialog, which closes with result;
    // then as many error dialogs are answered.
    void open(const std::function<void(core::TfrmMerge &)> &act, int result = platform::mrOk, int errorDialogs = 0)
    {
        // When the dialog titled kTitle is shown, act runs on the form, then the dialog closes
        // with result.
        dialogs.then(kTitle, [this, act](const platform::DialogRequest &) { act(*form); }, result);
        // Each error dialog is matched by its leading text.
        for (int i = 0; i < errorDialogs; ++i)
            dialogs.answer("Not possible to save current settings");
        core::MergeChannelSettings1Click();
        // Every scripted dialog must have been shown.
        ASSERT_EQ(dialogs.unanswered(), 0u);
    }
    // A user's click on a group box of a channel's row.
    void click(int col, int ch)
    {
        // Grid row 0 holds titles, so channel ch is row ch + 1; the handler is called as the grid
        // would call it after a user's toggle.
        const bool state = !core::CellChecked(*form->asgMerge, col, ch + 1);
        form->asgMerge->setCheckBoxState(col, ch + 1, state);
        form->asgMergeCheckBoxClick(col, ch + 1, state);
    }
    // Each channel's row: serial|range|boxes as x or -.
    QStringList rows() const
    {
        QStringList out;
        const platform::Grid &g = *form->asgMerge;
        for (int row = 1; row < g.rowCount(); ++row) {
            QString boxes;
            for (int col = core::TfrmMerge::ColIndividual; col <= core::TfrmMerge::ColMerge2; ++col)
                boxes += core::CellChecked(g, col, row) ? 'x' : '-';
            out << g.cell(0, row) + '|' + g.cell(1, row) + '|' + boxes;
        }
        return out;
    }
    QStringList messages() const
    {
        QStringList out;
        for (const platform::DialogRequest &r : dialogs.requests())
            if (r.caption != "frmMerge")
                out << r.text;
        return out;
    }

    std::unique_ptr<core::TfrmMerge> form;
};

TEST_F(MergeSettings, AMissingFileIsCreatedAndTheDialogLaidOutForTheChannels)
{
    start({"SA", "SB", "SC"});
    global.MergeSettings.MergeGroup = {2, 1, 0, 0, 0, 0, 0, 0};  // kept in memory, not in the new file
    global.SyncMode = false;
    int shownRows = 0;
    // Four grid rows: the title row and three channels.
    open([&](core::TfrmMerge &f) {
        shownRows = f.asgMerge->rowCount();
        const core::MergeLayout l = core::MergeLayoutFor(4);
        // For 4 rows the grid is 5 x 22 - 17 = 93 high. The name box sits 50 below that and the
        // scope check 136 below the name box. The buttons sit 230 below the grid's height, and the
        // form ends 90 below the buttons.
        EXPECT_EQ(l.gridHeight, 5 * 22 - 17);
        EXPECT_EQ(l.nameTop, 93 + 50);
        EXPECT_EQ(l.scopeTop, 143 + 136);
        EXPECT_EQ(l.buttonTop, 93 + 230);
        EXPECT_EQ(l.formHeight, 323 + 90);
        EXPECT_EQ(f.asgMerge->height(), l.gridHeight);
        EXPECT_EQ(f.grbName->y(), l.nameTop);
        EXPECT_EQ(f.chkMergeInScopeMode->y(), l.scopeTop);
        EXPECT_EQ(f.btnOK->y(), l.buttonTop);
        EXPECT_EQ(f.height(), l.formHeight);
        // The SYNC warning shows because sync mode is off.
        EXPECT_TRUE(f.lblSYNCwarning->isVisible());
        EXPECT_FALSE(f.chkMergeEnable->isChecked());
        EXPECT_EQ(f.edtMerge1->text(), "Merge1");
        EXPECT_EQ(f.edtMerge2->text(), "Merge2");
        EXPECT_EQ(f.edtMerge1->maxLength(), 64);
    }, platform::mrCancel);

    // A new file: merging off, one line per channel with group 0 and its serial, and 0 none for
    // the five empty slots. The default names and the last flag 0 follow.
    EXPECT_EQ(fileBytes(iniPath()), QByteArray("0\r\n0 SA\r\n0 SB\r\n0 SC\r\n0 none\r\n0 none\r\n0 none\r\n0 none\r\n"
                                               "0 none\r\nMerge1\r\nMerge2\r\n0\r\n"));
    EXPECT_EQ(shownRows, 4);
    // Each range ends at start + 204.7 nm; the boxes follow the groups in memory, 2, 1 and 0.
    EXPECT_EQ(rows(), (QStringList{"SA|400.0 to 604.7|--x", "SB|500.0 to 704.7|-x-", "SC|600.0 to 804.7|x--"}));
    EXPECT_EQ(global.MergeSettings.MergeGroup, (core::PerChannel<uint8_t>{2, 1, 0, 0, 0, 0, 0, 0}));

    // The channel colours are those of the group-less column, the title row sky blue.
    QBrush brush;
    QColor text;
    QFont font;
    form->asgMergeGetCellColor(2, core::TfrmMerge::ColIndividual, {}, brush, font, text);
    EXPECT_EQ(text, QColor(0, 0, 255)) << "Slave1's default line, 16711680";
    form->asgMergeGetCellColor(0, core::TfrmMerge::ColMerge1, {}, brush, font, text);
    EXPECT_EQ(brush.color(), QColor(166, 202, 240));
}

TEST_F(MergeSettings, ALineBelongsToTheChannelOfItsWholeSerialAndAStrayDigitReadsAsNone)
{
    start({"S1", "S12", "S3", "S4"});
    core::SetFixedText(global.SecureBlocks[3].SerialNumber, "");  // a channel without a serial number
    // The lines come in an order unlike the channels' order. The file holds a serial padded with
    // spaces, a group 7, a line for a serial no channel still has, and an empty second name.
    writeIni("1\r\n2 S12\r\n1  S1 \r\n7 S3\r\n2 S4\r\n0 none\r\n0 none\r\n0 none\r\n0 none\r\n"
             "Left arm\r\n\r\n1\r\n");
    open([](core::TfrmMerge &f) {
        EXPECT_TRUE(f.chkMergeEnable->isChecked());
        EXPECT_EQ(f.edtMerge1->text(), "Left arm");
        EXPECT_EQ(f.edtMerge2->text(), "");
        EXPECT_TRUE(f.chkMergeInScopeMode->isChecked());
    }, platform::mrCancel);
    // "S1" is not the line of "S12"; the channel without a serial number has no line.
    EXPECT_EQ(rows(), (QStringList{"S1|400.0 to 604.7|-x-", "S12|500.0 to 704.7|--x", "S3|600.0 to 804.7|x--",
                                   "|700.0 to 904.7|x--"}));
    const auto &s = global.MergeSettings;
    // S12's line gives group 2 and the padded S1 line group 1, while 7 reads as 0.
    EXPECT_EQ(s.MergeGroup, (core::PerChannel<uint8_t>{1, 2, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(s.MergeGroupName, (std::array<QString, 2>{"Left arm", ""}));

    // OK writes every row (one box each), the empty name as its default.
    open([this](core::TfrmMerge &) { click(core::TfrmMerge::ColMerge2, 0); }, platform::mrOk);
    // The channel without a serial is written as "0 " and the empty name as Merge2, while memory
    // keeps the empty name.
    EXPECT_EQ(fileBytes(iniPath()), QByteArray("1\r\n2 S1\r\n2 S12\r\n0 S3\r\n0 \r\n0 none\r\n0 none\r\n0 none\r\n"
                                               "0 none\r\nLeft arm\r\nMerge2\r\n1\r\n"));
    EXPECT_EQ(s.MergeGroupName[1], "");
    EXPECT_TRUE(messages().isEmpty());

    // Switching merging off reads every group back as written.
    core::SwitchMergingOff();
    EXPECT_EQ(fileBytes(iniPath()), QByteArray("0\r\n2 S1\r\n2 S12\r\n0 S3\r\n0 \r\n0 none\r\n0 none\r\n0 none\r\n"
                                               "0 none\r\nLeft arm\r\nMerge2\r\n1\r\n"));
}

TEST_F(MergeSettings, ChannelsSharingASerialNumberKeepTheirGroupsApart)
{
    start({"S1", "S2", "S3"});
    // Channel 2 now carries S1, like channel 0.
    core::SetFixedText(global.SecureBlocks[2].SerialNumber, "S1");
    auto &s = global.MergeSettings;
    s.MergeGroup = {2, 1, 1, 0, 0, 0, 0, 0};
    core::WriteMergeSettingsFile();
    // The first 21 bytes: the flag line and three channel lines, with S1 twice.
    EXPECT_EQ(fileBytes(iniPath()).left(21), QByteArray("0\r\n2 S1\r\n1 S2\r\n1 S1\r\n"));
    s.MergeGroup.fill(0);
    // Each S1 line goes back to its own channel: group 2 to channel 0 and group 1 to channel 2.
    core::ReadMergeSettings();
    EXPECT_EQ(s.MergeGroup, (core::PerChannel<uint8_t>{2, 1, 1, 0, 0, 0, 0, 0}));
}

TEST_F(MergeSettings, GroupBoxesOfARowActAsRadioButtonsAndOkSavesThem)
{
    start({"SA", "SB", "SC"}, {200, 380, 580});  // 200..404.7, 380..584.7, 580..784.7
    global.ExperimentName = "RUN";
    open([this](core::TfrmMerge &f) {
        click(core::TfrmMerge::ColMerge1, 0);
        click(core::TfrmMerge::ColMerge2, 0);
        click(core::TfrmMerge::ColMerge2, 0);  // unchecking the checked box keeps it
        click(core::TfrmMerge::ColMerge2, 1);
        click(core::TfrmMerge::ColMerge2, 2);
        // Only the last box checked in row 0 stays, as with radio buttons.
        EXPECT_EQ(rows()[0].right(3), "--x");
        f.chkMergeEnable->setChecked(true);
        // An empty name is saved as Merge1.
        f.edtMerge1->setText("");
        f.edtMerge2->setText("Wide");
    });
    EXPECT_TRUE(messages().isEmpty());
    // The ranges 200..404.7, 380..584.7 and 580..784.7 overlap in pairs with no gap, so the check
    // passes and the file is written.
    EXPECT_EQ(fileBytes(iniPath()), QByteArray("1\r\n2 SA\r\n2 SB\r\n2 SC\r\n0 none\r\n0 none\r\n0 none\r\n0 none\r\n"
                                               "0 none\r\nMerge1\r\nWide\r\n0\r\n"));
    EXPECT_EQ(global.MergeSettings.MergeGroup, (core::PerChannel<uint8_t>{2, 2, 2, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(global.MergeSettings.MergeEnabled);
    // Scope mode without merging in scope mode: the single-channel names are prepared anew.
    EXPECT_EQ(global.ExperimentFiles[0], "RUN0001.ROH");
    EXPECT_EQ(MainUi().panelText(core::StatusBarName(0), 1), "File: RUN0001.ROH");

    // Checking merge in scope mode prepares the names again, now shared by the group.
    open([](core::TfrmMerge &f) { f.chkMergeInScopeMode->setChecked(true); });
    EXPECT_EQ(global.ExperimentFiles[0], "RUN0001.ROHX") << "the group shares one multichannel name";
    EXPECT_EQ(global.ExperimentFiles[2], "RUN0001.ROHX");
}

TEST_F(MergeSettings, AFailedCheckShowsEachFaultAndChangesNothing)
{
    const QString report = "Not possible to save current settings";
    // Builds the full text of a gap dialog for a group and a wavelength.
    auto gap = [&](int group, const char *at) {
        return report + "\nOverlapping Wavelength Range required in Merge" + QString::number(group) +
               ". With current settings for start- and stopwavelength, a gap is detected at " + at +
               " nm. \nIf possible, change the start- and/or stop wavelength settings such that in a merge group, "
               "there is data available at each wavelength. Another option to solve the problem is to select "
               "different channels in the merge" + QString::number(group) + " group";
    };
    // Builds the full text of a crowding dialog for a group, a channel count and a wavelength.
    auto crowded = [&](int group, int count, const char *at) {
        return report + "\nMore than 2 channels at same wavelength in Merge" + QString::number(group) +
               ". With current settings for start- and stopwavelength, " + QString::number(count) +
               " spectrometer channels detected at " + at +
               " nm. \nIf possible, change the start- and/or stop wavelength settings such that in the merge" +
               QString::number(group) + " group, there is data available at each wavelength for max two channels. "
               "Another option to solve the problem is to select different channels in the merge" +
               QString::number(group) + " group";
    };
    struct Case {
        const char *what;
        std::vector<std::pair<float, float>> ranges;  // channel ranges in nm
        std::vector<uint8_t> groups;
        QStringList messages;                         // empty: the groups are saved
    };
    // A gap between 500 and 520 nm is reported at 510.0, and ranges that only touch at 500 nm at
    // 500.0. With 200..600, 300..700 and 400..800, three channels are counted at 500.0. A group of
    // one channel is refused before any range check, so the Merge1 gap in the one-channel cases
    // goes unreported.
    const Case cases[] = {
        {"a chain of three passes", {{200, 500}, {480, 800}, {780, 1100}}, {1, 1, 1}, {}},
        {"a gap", {{200, 500}, {520, 800}}, {1, 1}, {gap(1, "510.0")}},
        {"three channels at one wavelength", {{200, 600}, {300, 700}, {400, 800}}, {2, 2, 2}, {crowded(2, 3, "500.0")}},
        {"equal starts", {{400, 600}, {400, 800}}, {1, 1}, {}},
        {"equal stops", {{400, 800}, {600, 800}}, {2, 2}, {}},
        {"one range inside another", {{400, 800}, {500, 600}}, {1, 1}, {}},
        {"equal ranges", {{400, 800}, {400, 800}}, {1, 1}, {}},
        {"a chain of three sharing its ends", {{200, 500}, {200, 800}, {700, 800}}, {1, 1, 1}, {}},
        {"ranges that only meet leave a gap where they meet", {{200, 500}, {500, 800}}, {1, 1}, {gap(1, "500.0")}},
        {"both groups checked in full", {{200, 500}, {520, 800}, {200, 600}, {300, 700}, {400, 800}}, {1, 1, 2, 2, 2},
         {gap(1, "510.0"), crowded(2, 3, "500.0")}},
        {"one channel in Merge2, no range check", {{200, 500}, {520, 800}, {900, 1000}}, {1, 1, 2},
         {"One channel in Merge2 group not allowed, Merge settings not saved"}},
        {"one channel in each group", {{200, 500}, {520, 800}}, {1, 2},
         {"One channel in Merge1 group not allowed, Merge settings not saved",
          "One channel in Merge2 group not allowed, Merge settings not saved"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        QStringList serials;
        for (std::size_t i = 0; i < c.ranges.size(); ++i)
            serials << "C" + QString::number(i);
        start(serials);
        // Other message dialogs, such as the one-channel notices, are accepted without scripting.
        dialogs.acceptMessages(true);
        for (std::size_t i = 0; i < c.ranges.size(); ++i) {
            // The measured range, from the start and stop pixels.
            global.MeasConfigs[i].StartPixel = 10;
            global.MeasConfigs[i].StopPixel = 20;
            global.WavelengthData[i][10] = c.ranges[i].first;
            global.WavelengthData[i][20] = c.ranges[i].second;
        }
        // Every channel starts in no group, so the clicks alone set the groups.
        writeIni("0\r\n0 C0\r\n0 C1\r\n0 C2\r\n0 C3\r\n0 C4\r\n0 none\r\n0 none\r\n0 none\r\nA\r\nB\r\n0\r\n");
        const QByteArray before = fileBytes(iniPath());
        // Only messages beginning with the report are error dialogs that need an answer.
        const auto errorDialogs = static_cast<int>(c.messages.filter(report).size());
        // Only the dialog's own rows tell the check what is grouped.
        open([&](core::TfrmMerge &) {
            for (std::size_t i = 0; i < c.groups.size(); ++i)
                click(core::TfrmMerge::ColIndividual + c.groups[i], static_cast<int>(i));
        }, platform::mrOk, errorDialogs);
        EXPECT_EQ(messages(), c.messages);
        if (c.messages.isEmpty()) {
            EXPECT_NE(fileBytes(iniPath()), before);
        } else {
            EXPECT_EQ(fileBytes(iniPath()), before);
            // After a refusal every group in memory is 0, as in the file.
            EXPECT_EQ(global.MergeSettings.MergeGroup, (core::PerChannel<uint8_t>{}));
        }
        dialogs.clear();
    }
}

TEST_F(MergeSettings, ADamagedFileIsKeptAsideAtTheStartAndAtTheDialog)
{
    for (const char *serial : {"DA", "DB"})
        ASSERT_TRUE(virt::AddInstrument(instrument(serial)));
    // Hooks stay installed for the whole test.
    const core::HookRegistration acquisition = core::InstallAcquisitionHooks();
    // The third line is not a group and a serial.
    writeIni("1\r\n1 DA\r\nnot a group\r\n");
    global.MergeSettings.MergeEnabled = true;
    // The notice is matched by its start.
    dialogs.answer("merge.ini, kept as merge.ini.damaged: ");
    startAdded();
    // The detection went on to its end and took the file as missing, keeping it aside.
    EXPECT_FALSE(MainUi().visible("Chanbtn"));
    EXPECT_TRUE(MainUi().visible("MergeChannelSettings1"));
    EXPECT_FALSE(global.MergeSettings.MergeEnabled);
    // The file is rebuilt with merging off and both channels in no group.
    EXPECT_EQ(fileBytes(iniPath()).left(18), QByteArray("0\r\n0 DA\r\n0 DB\r\n0 n"));
    EXPECT_EQ(fileBytes(iniPath() + ".damaged"), QByteArray("1\r\n1 DA\r\nnot a group\r\n"));
    EXPECT_EQ(dialogs.unanswered(), 0u);

    // Damaged during the run: the dialog's command keeps it aside as well, beside the first, tells
    // it at once and opens the dialog on the file made anew.
    writeIni("1\r\n1 DA\r\nnot a group\r\n");
    // The second damaged copy gets a numbered name, so the first .damaged file stays as it was.
    dialogs.answer("merge.ini, kept as merge.ini.damaged2: ").answer("Merge Spectrometer Channel Settings", platform::mrCancel);
    core::MergeChannelSettings1Click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(fileBytes(iniPath() + ".damaged2"), QByteArray("1\r\n1 DA\r\nnot a group\r\n"));
    EXPECT_EQ(fileBytes(iniPath()).left(18), QByteArray("0\r\n0 DA\r\n0 DB\r\n0 n"));
}

} // namespace mergesettings_test
