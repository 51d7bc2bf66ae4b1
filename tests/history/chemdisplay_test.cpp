/*
 * Tests the concentration window, TChemdisp. It lays out one box per active channel and updates
 * them a frame after a scan. It keeps a settings file holding the log path and the comment. It
 * appends fixed-width records to the log and handles a missing log folder. The fixture fixes the
 * clock and gives every channel absorbance 0.5 and a known calibration line, so each concentration
 * can be worked out by hand.
 */
#include "concentration_fixture.h"
#include "history/TChemdisp.h"
#include "platform/kr4107/kr4107records.h"
#include "settle.h"
#include "state/kit/filelookup.h"
#include "state/kit/formatsettings.h"
#include "state/kit/textfile.h"

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

namespace chemdisplay_test {

using core::global;

// Heading line written at the top of every new log; a new log holds it and one empty line, and
// records follow.
const QByteArray kHeading = "Date            Time            Comments                                Concentration  Unit        "
                            "CalibrationFilename SpectrometerName\r\n";

class ConcentrationWindow : public historytest::ConcentrationFixture {
protected:
    void SetUp() override
    {
        ConcentrationFixture::SetUp();
        QDir().mkpath(global.DataDir);
        kit::formatSettings() = kit::FormatSettings{};
        // A fixed clock, so the date and time columns of a record can be compared exactly.
        kit::SetNowSource([] { return QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9)); });
        core::Global &g = global;
        // Absorbance 0.5 everywhere on every channel; lines c = 1 + 20 A (+ A^2 on channel 2).
        for (std::size_t ch = 0; ch < 3; ++ch) {
            // With A = 0.5, channels 0 and 1 give 1 + 20 · 0.5 = 11 and channel 2 gives 11 + 0.25
            // = 11.25.
            setAbsorbance(ch, [](double) { return 0.5; });
            g.ChemPeak[ch] = 500;
            g.ChemWidth[ch] = 10;
            g.ChemCoefs[ch] = {1, 20, ch == 2 ? 1.0 : 0.0, 0};
            g.ChemUnits[ch] = "mmol/l";
        }
    }
    void TearDown() override
    {
        kit::SetNowSource(nullptr);
        ConcentrationFixture::TearDown();
    }

    // The default log path in the data folder, as first show writes it into chemsave.ini.
    QString log() const { return global.DataDir + "chem_out.txt"; }
};

TEST_F(ConcentrationWindow, LaysOutABoxPerActiveChannelAndFollowsTheScans)
{
    core::Global &g = global;
    g.NrOfChannels = 4;
    core::AllocateSpectrumArrays();
    g.ChannelActive = {0, 1, 0, 1};
    platform::SetFixedText(g.DeviceConfigs[1].FriendlyName, QStringLiteral("Bench B"));
    platform::SetFixedText(g.DeviceConfigs[3].FriendlyName, QStringLiteral("Bench D"));
    g.ChemUnits[3] = "ppm";
    history::TChemdisp window;
    window.ShowChemDisplay();
    // The two visible boxes stack 88 pixels apart; inactive channels take no room, since channel
    // 3's box comes straight after channel 1's.
    EXPECT_EQ(window.GroupBox[1]->geometry(), QRect(8, 136, 232, 81));
    EXPECT_EQ(window.GroupBox[3]->geometry(), QRect(8, 224, 232, 81));
    EXPECT_TRUE(window.GroupBox[0]->isHidden());
    EXPECT_EQ(window.height(), 344);
    EXPECT_EQ(window.width(), 254);
    EXPECT_EQ(window.GroupBox[1]->title(), "Bench B (mmol/l)");
    EXPECT_EQ(window.GroupBox[3]->title(), "Bench D (ppm)");

    // The update is deferred: the label stays empty until the pending frames are processed.
    window.UpdateChemDisplayAtNextFrame();
    EXPECT_EQ(window.Label[1]->text(), "");
    testsupport::SettleFrames();
    EXPECT_EQ(window.Label[1]->text(), "11.000") << "1 + 20 x 0.5";
}

TEST_F(ConcentrationWindow, FirstShowWritesTheDefaultsAndANewLogThatTheNextShowReadsBack)
{
    {
        // Scoped so the first window is destroyed before the second one reads the settings back.
        history::TChemdisp window;
        window.show();
        // chemsave.ini holds the log path, then the comment, each line ending in CR LF.
        EXPECT_EQ(kit::ReadFileBytes(dir.file("chemsave.ini")), (log() + "\r\nSample x\r\n").toLatin1());
        EXPECT_EQ(kit::ReadFileBytes(log()), kHeading + "\r\n");
        EXPECT_EQ(window.Edit1->text(), "chem_out.txt   0 records");
        EXPECT_EQ(window.edtComments->text(), "Sample x");
        window.edtComments->setText("Batch 7");
        window.SaveChemIniFile();
    }
    history::TChemdisp window;
    window.show();
    EXPECT_EQ(window.edtComments->text(), "Batch 7");
    EXPECT_EQ(global.ChemOutputFile, log());
}

TEST_F(ConcentrationWindow, SavingAppendsOneFixedWidthRecordPerActiveChannel)
{
    core::Global &g = global;
    g.ChannelActive = {1, 0, 1};
    g.ChemModelFiles[0] = "/elsewhere/a_model_file_of_25_chars.cal";  // 28 characters without its folder
    g.ChemModelFiles[2] = global.ProgramDir + "data/chem/example2.cal";
    history::TChemdisp window;
    window.show();
    window.btnSaveChem->click();
    // Date and time in columns of 16, the comment in 40, the concentrations 11 and 1 + 10 + 0.25
    // in 15, the unit in 12, the model file in 20 (or whole), the channel's name.
    const auto blanks = [](int n) { return QByteArray(n, ' '); };
    // Date and time each take 16 columns, the date with 6 blanks after it and the time with 8.
    const QByteArray stamp = "07-03-2026" + blanks(6) + "14:05:09" + blanks(8);
    // The model file name has 28 characters, more than its 20-column field, so it is written whole
    // and the channel name follows with no blank.
    const QByteArray master = stamp + "Sample x" + blanks(32) + "11.00000" + blanks(7) + "mmol/l" + blanks(6) +
                              "a_model_file_of_25_chars.calMaster\r\n";
    const QByteArray slave2 = stamp + "Sample x" + blanks(32) + "11.25000" + blanks(7) + "mmol/l" + blanks(6) +
                              "example2.cal" + blanks(8) + "Slave2\r\n";
    EXPECT_EQ(kit::ReadFileBytes(log()), kHeading + "\r\n" + master + slave2);
    EXPECT_EQ(window.Edit1->text(), "chem_out.txt   2 records");

    // Lifting the edit's limit lets the comment exceed 40 characters, so the cut made on writing
    // is tested.
    window.edtComments->setMaxLength(100);
    window.edtComments->setText("A comment of forty-five characters, all kept.");
    g.ChemCoefs[0] = {12.3456789, 0, 0, 0};
    g.ChannelActive = {1, 0, 0};
    window.btnSaveChem->click();
    // 45 characters: the first 39 and a blank.
    EXPECT_TRUE(kit::ReadFileBytes(log()).endsWith(stamp + "A comment of forty-five characters, all " + "12.34568" +
                                                   blanks(7) + "mmol/l" + blanks(6) +
                                                   "a_model_file_of_25_chars.calMaster\r\n"));
    // The count shown is recounted from the log after each save.
    EXPECT_EQ(window.Edit1->text(), "chem_out.txt   3 records");
    EXPECT_EQ(history::CountChemRecords(log()), 3);
}

TEST_F(ConcentrationWindow, TellsOfAMissingLogOrFolderAndNeverCreatesIt)
{
    const QString gone = dir.path() + "/gone/chem_out.txt";
    kit::WriteTextLines(dir.file("chemsave.ini"), {gone, "Sample y"});
    history::TChemdisp window;
    // On show, a saved log path whose folder has gone is reported, and the record count reads 0.
    dialogs.answer("Foldername " + dir.path() + "/gone/\rto which files were saved before does not exist\r"
                   "Select the new filename button in the \rConcentration Window before saving concentrations");
    window.show();
    EXPECT_EQ(window.Edit1->text(), "chem_out.txt   0 records");
    dialogs.answer("The file " + gone + "cannot be located, please select a new filename");
    // Saving to a log that does not exist is refused with a message and does not create the file.
    window.btnSaveChem->click();
    EXPECT_FALSE(QFile::exists(gone));

    // New Filename: the dialog starts in the data folder; a name without ".txt" gets it.
    dialogs.answer("Directory to which files were saved before does no longer exist. Default Pathname has been "
                   "changed to: " + global.DataDir)
        .answerFiles("", {global.DataDir + "run4"});
    // The folder question comes first, then a file dialog opened at the data folder. The chosen
    // name gets ".txt", becomes the log, is written with the heading, and is stored as the first
    // line of chemsave.ini.
    window.btnChangeFilename->click();
    EXPECT_EQ(dialogs.requests().back().value, global.DataDir);
    EXPECT_EQ(global.ChemOutputFile, global.DataDir + "run4.txt");
    EXPECT_EQ(kit::ReadFileBytes(global.DataDir + "run4.txt"), kHeading + "\r\n");
    EXPECT_EQ(kit::ReadTextLines(dir.file("chemsave.ini")).first(), global.DataDir + "run4.txt");
    EXPECT_EQ(window.Edit1->text(), "run4.txt   0 records");
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(ConcentrationWindow, LogNamesTakeTxtUnlessTheyHaveIt)
{
    const struct {
        const char *chosen, *used;
    } cases[] = {
        {"/d/run", "/d/run.txt"}, {"/d/run.TXT", "/d/run.TXT"}, {"/d/run.Txt", "/d/run.Txt"}, {"/d/run.dat", "/d/run.dat.txt"},
    };
    // ".txt" is matched in any case; any other extension is kept and ".txt" is added after it.
    for (const auto &c : cases)
        EXPECT_EQ(history::WithTxtExtension(c.chosen), c.used);
}

} // namespace chemdisplay_test
