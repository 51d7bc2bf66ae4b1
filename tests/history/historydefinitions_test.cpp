/*
 * Tests the history definition files: "hcf.ini" in the program folder, read and written by
 * LoadHistorySettings and SaveHistorySettings, and a user's ".hcf" file, read and written by
 * LoadHcfFile and SaveHcfFile. Both files hold the same 126 lines: a marker, then 15 lines for
 * each of the 8 functions, then the save flag, the save interval, the output file, and the
 * no-display and backup flags. The fixture points ProgramDir and DataDir into the test folder. Its
 * helpers fill every field, take the saved fields as one comparable value and clear them, so each
 * test can save, damage or reload a file and compare the result against what it had before.
 */
#include "history/historydefinitions.h"
#include "history_fixture.h"
#include "platform/ioerror.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QDir>

namespace historydefinitions_test {

using core::global;
using historytest::HistoryFixture;
using HCFrecord = core::Global::HCFrecord;

class HistoryDefinitions : public HistoryFixture {
protected:
    void SetUp() override
    {
        HistoryFixture::SetUp();
        // The program folder holds "hcf.ini" and the data folder is where a vanished output folder
        // is moved to. Both end in a slash, because the tests join file names to them directly.
        global.ProgramDir = dir.path() + u'/';
        global.DataDir = dir.path() + QStringLiteral("/data/");
        QDir(dir.path()).mkdir(QStringLiteral("data"));
        QDir(dir.path()).mkdir(QStringLiteral("out"));
    }

    // Distinct values in every field of every function.
    static void fillEveryField()
    {
        // Each field gets a value that differs from the defaults and, where possible, from one
        // function to the next. A field that is swapped, skipped or read into the wrong function
        // then breaks the equality of saved().
        for (int i = 0; i < 8; ++i) {
            HCFrecord &f = global.HcfFunctions[i];
            f.FunctionType = static_cast<uint8_t>(8 - i);
            f.MeasureMode = static_cast<uint8_t>(i % 4);
            f.Channel = i == 7 ? 255 : static_cast<uint8_t>(i);  // stored beyond the channels
            // 15 significant digits each
            f.FromWavelength = QStringLiteral("123.45678901234%1").arg(i).toDouble();
            // A negative value with 15 significant digits and an exponent checks that the sign,
            // every digit and the exponent come back exactly.
            f.ToWavelength = QStringLiteral("-9.8765432109876%1e-5").arg(i).toDouble();
            f.MultiplyFactor = 6.02214076e23;
            f.Expression = QStringLiteral("log10(m(456)+%1)").arg(i);
            f.XAxisFixed = i & 1;
            f.YAxisFixed = (i >> 1) & 1;
            f.DisplayTime = 100000 + i;
            f.DisplayTimeUnit = static_cast<uint8_t>(i % 3);
            f.YMin = -1.5;
            f.YMax = 1e300;
            f.PeakOutput = i & 1;
            f.NrOfPeaks = static_cast<int16_t>(10 * i);
        }
        global.HistorySave = 1;
        global.HistorySaveEvery = 3600;
        // "out" does not exist in the test folder, yet these tests expect no message about it on
        // reload.
        global.HistoryOutputFile = QDir(QStringLiteral("out")).absoluteFilePath(QStringLiteral("Run 1.dat"));
        global.HistoryNoDisplay = true;
        global.HistoryCreateBackup = false;
    }

    // Holds every value the definition files carry. The defaulted operator== lets a whole load be
    // compared with a whole save in one check.
    struct Saved {
        std::array<HCFrecord, 8> functions;
        uint8_t save;
        int32_t saveEvery;
        QString outputFile;
        bool noDisplay;
        bool createBackup;
        bool operator==(const Saved &) const = default;
    };
    static Saved saved()
    {
        const core::Global &g = global;
        return {g.HcfFunctions, g.HistorySave, g.HistorySaveEvery, g.HistoryOutputFile, g.HistoryNoDisplay,
                g.HistoryCreateBackup};
    }
    // Brings every saved field to zero or empty, so a load that skips a field shows up as a
    // difference from the saved snapshot.
    static void clearDefinitions()
    {
        global.HcfFunctions = {};
        global.HistorySave = 0;
        global.HistorySaveEvery = 0;
        global.HistoryOutputFile.clear();
        global.HistoryNoDisplay = false;
        global.HistoryCreateBackup = false;
    }

    static QByteArray bytes(const QString &path) { return kit::ReadFileBytes(path); }
};

TEST_F(HistoryDefinitions, AMissingHcfIniIsWrittenWithTheDefaults)
{
    // Channel 0's skipped pixels set where the default window starts and ends. From is pixel 2
    // (300 + 0.5 · 2 = 301 nm). To is pixel 1000 − 3 − 1 = 996 (798 nm).
    global.SkipPixelsLeft[0] = 2;
    global.SkipPixelsRight[0] = 3;
    global.HistoryNoDisplay = true;
    history::LoadHistorySettings();

    QByteArray function = "0\r\n0\r\n0\r\n"
                          " 3.01000000000000E+0002\r\n"  // pixel 2
                          " 7.98000000000000E+0002\r\n"  // pixel 1000 - 3 - 1
                          " 1.00000000000000E+0000\r\n"
                          "\r\n"
                          "0\r\n0\r\n1\r\n1\r\n"
                          " 0.00000000000000E+0000\r\n"
                          " 4.10000000000000E+0003\r\n"
                          "0\r\n0\r\n";
    // The file starts with the marker -1, then 8 identical default functions. It ends with saving
    // off, an interval of 0, "History.dat" in the data folder, no-display 0 and backup 1.
    const QByteArray expected = "-1\r\n" + function.repeated(8) + "0\r\n0\r\n" +
                                (global.DataDir + "History.dat").toUtf8() + "\r\n0\r\n1\r\n";
    EXPECT_EQ(bytes(dir.file("hcf.ini")), expected);
    EXPECT_TRUE(global.HistoryNoDisplay) << "the box is left as it is";
    EXPECT_TRUE(global.HistoryCreateBackup);
    EXPECT_EQ(global.HistoryOutputFile, global.DataDir + "History.dat");
    // The last function gets the same defaults as the first, so all 8 were filled.
    EXPECT_EQ(global.HcfFunctions[7].ToWavelength, 798);
    EXPECT_EQ(global.HcfFunctions[7].FunctionType, 0);

    // Pixel counts the rows do not hold, or none read: the ends stay inside channel 0's row.
    struct Case {
        uint16_t pixels;
        double from, to;
    };
    // With 4096 pixels the window ends at the row's last pixel, 3647 (2123.5 nm), minus the 3
    // skipped on the right: pixel 3644, 2122 nm. With no pixels, both ends stay at pixel 0, 300
    // nm.
    for (const Case &c : {Case{4096, 301, 2122}, Case{0, 300, 300}}) {
        QFile::remove(dir.file("hcf.ini"));
        global.DeviceConfigs[0].NrPixels = c.pixels;
        history::LoadHistorySettings();
        EXPECT_EQ(global.HcfFunctions[0].FromWavelength, c.from) << c.pixels;
        EXPECT_EQ(global.HcfFunctions[0].ToWavelength, c.to) << c.pixels;
    }
}

TEST_F(HistoryDefinitions, EveryFieldComesBackFromTheFileItWasSavedTo)
{
    fillEveryField();
    const Saved before = saved();
    const QString hcf = dir.file("mine.hcf");
    // Both savers write the same layout, so the user's file and "hcf.ini" must match byte for
    // byte.
    history::SaveHcfFile(hcf);
    history::SaveHistorySettings();
    EXPECT_EQ(bytes(hcf), bytes(dir.file("hcf.ini")));
    const QList<QByteArray> lines = bytes(hcf).split('\n');
    EXPECT_EQ(lines[4], " 1.23456789012340E+0002\r");

    clearDefinitions();
    history::LoadHcfFile(hcf);
    EXPECT_TRUE(saved() == before);

    // From "hcf.ini" too, with the oxygen application on (type 5 stays).
    core::MainUi().setChecked(ui::OxygenEnabled1, true);
    clearDefinitions();
    history::LoadHistorySettings();
    EXPECT_TRUE(saved() == before);
    // F4 has type 8 − 3 = 5. With the oxygen item checked, loading from "hcf.ini" keeps that type.
    EXPECT_EQ(global.HcfFunctions[3].FunctionType, 5);
    // Channel 255 lies beyond the channels in use, yet it is kept as stored rather than limited.
    EXPECT_EQ(global.HcfFunctions[7].Channel, 255);
}

TEST_F(HistoryDefinitions, ATypeFiveFunctionInHcfIniNeedsOxygenOrChemometry)
{
    // F3 is given type 5 and saved to both files. Each case clears the functions and reloads from
    // one file with one main-window item checked.
    global.HcfFunctions[2].FunctionType = 5;
    global.HistoryOutputFile = global.DataDir + "History.dat";
    history::SaveHistorySettings();
    history::SaveHcfFile(dir.file("five.hcf"));
    struct Case {
        bool fromIni;
        const QString item;  // checked in the main window; empty: none
        int type;
    };
    // From "hcf.ini", type 5 survives only with the oxygen or chemometry item checked and
    // otherwise becomes 0. From a ".hcf" file it stays 5 with neither checked.
    const std::vector<Case> cases{
        {true, {}, 0},
        {true, ui::OxygenEnabled1, 5},
        {true, ui::ChemEnabled1, 5},
        {false, {}, 5},
    };
    for (const Case &c : cases) {
        core::MainUi().setChecked(ui::OxygenEnabled1, c.item == ui::OxygenEnabled1);
        core::MainUi().setChecked(ui::ChemEnabled1, c.item == ui::ChemEnabled1);
        global.HcfFunctions = {};
        if (c.fromIni)
            history::LoadHistorySettings();
        else
            history::LoadHcfFile(dir.file("five.hcf"));
        EXPECT_EQ(global.HcfFunctions[2].FunctionType, c.type) << c.fromIni << c.item.toStdString();
    }
}

TEST_F(HistoryDefinitions, TheOlderLayoutHasNoMarkerAndNoPeakFields)
{
    QStringList lines;
    for (int i = 0; i < 8; ++i)
        lines << QString::number(i == 0 ? 4 : 1) << "2" << QString::number(i % 3) << "350.5" << "4.5E+2" << "2"
              << "m(400)" << "1" << "0" << "30" << "2" << "-1" << "1";
    // The five trailing lines follow directly: save 1, every 5, the output file, no-display 1,
    // backup 0. With 13 lines per function and no marker, the older file has 8 · 13 + 5 = 109
    // lines.
    lines << "1" << "5" << global.DataDir + "Old.dat" << "1" << "0";
    kit::WriteTextLines(dir.file("old.hcf"), lines);
    // The peak fields are set beforehand, so the zero check below proves the loader resets fields
    // that the older layout lacks.
    for (HCFrecord &f : global.HcfFunctions) {
        f.PeakOutput = 1;
        f.NrOfPeaks = 7;
    }

    history::LoadHcfFile(dir.file("old.hcf"));
    const HCFrecord &f = global.HcfFunctions[0];
    EXPECT_EQ(f.FunctionType, 4);
    EXPECT_EQ(f.MeasureMode, 2);
    EXPECT_EQ(f.FromWavelength, 350.5);
    EXPECT_EQ(f.ToWavelength, 450);
    EXPECT_EQ(f.Expression, "m(400)");
    EXPECT_EQ(f.DisplayTime, 30);
    EXPECT_EQ(f.DisplayTimeUnit, 2);
    // Field 12 of the older layout, "1", becomes YMax. Its layout has no peak fields between YMax
    // and the next function.
    EXPECT_EQ(f.YMax, 1);
    // The channel field is i % 3, so F3 (i = 2) reads channel 2.
    EXPECT_EQ(global.HcfFunctions[2].Channel, 2);
    for (const HCFrecord &g : global.HcfFunctions) {
        EXPECT_EQ(g.PeakOutput, 0);
        EXPECT_EQ(g.NrOfPeaks, 0);
    }
    EXPECT_EQ(global.HistorySave, 1);
    EXPECT_EQ(global.HistorySaveEvery, 5);
    EXPECT_EQ(global.HistoryOutputFile, global.DataDir + "Old.dat");
    EXPECT_TRUE(global.HistoryNoDisplay);
    EXPECT_FALSE(global.HistoryCreateBackup);
}

// Each folder is told once; "hcf.ini" is written again with the data folder at once, the user's
// ".hcf" left as it is.
TEST_F(HistoryDefinitions, AnOutputFolderThatIsGoneMovesToTheDataFolderWithAMessage)
{
    struct Case {
        bool fromIni;
        QString outputFile;
        QString message;
    };
    // Neither folder exists in the test folder. One case loads from "hcf.ini" and one from a
    // ".hcf" file, so each source shows its own message once.
    const QString gone = dir.path() + "/gone/";
    const QString went = dir.path() + "/went/";
    // The message from "hcf.ini" separates its sentences with '\r'; the one from a ".hcf" file
    // uses spaces.
    const QString moved = "Default Pathname has been changed to: " + global.DataDir;
    const std::vector<Case> cases{
        {true, gone + "Run.dat",
         "Directory to which output files were saved before\r(= " + gone + ") does no longer exist.\r" + moved},
        {false, went + "Run.dat",
         "Directory to which output files were saved before (= " + went + ") does no longer exist. " + moved},
        // A name from the other system's folders.
        {false, "C:\\Data\\Run.dat",
         "Directory to which output files were saved before (= C:\\Data\\) does no longer exist. " + moved},
    };
    const auto outputLine = [](const QString &path) { return kit::ReadTextLines(path).value(123); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        global.HistoryOutputFile = c.outputFile;
        history::SaveHistorySettings();
        history::SaveHcfFile(dir.file("run.hcf"));
        // Cleared so the file name can only come from the load.
        global.HistoryOutputFile.clear();
        dialogs.answer(c.message);
        if (c.fromIni)
            history::LoadHistorySettings();
        else
            history::LoadHcfFile(dir.file("run.hcf"));
        // Exactly one message, an information box, for each vanished folder.
        ASSERT_EQ(dialogs.shown(), QStringList{c.message});
        EXPECT_EQ(dialogs.requests().back().type, platform::MsgDlgType::Information);
        EXPECT_EQ(global.HistoryOutputFile, global.DataDir + "Run.dat");
        // Only "hcf.ini" is written again with the data folder; the user's ".hcf" keeps the old
        // name.
        if (c.fromIni)
            EXPECT_EQ(outputLine(dir.file("hcf.ini")), global.DataDir + "Run.dat");
        else
            EXPECT_EQ(outputLine(dir.file("run.hcf")), c.outputFile);
        dialogs.clear();
    }

    // Met again in the session: moved without a word.
    global.HistoryOutputFile = gone + "Run.dat";
    history::SaveHistorySettings();
    history::SaveHcfFile(dir.file("run.hcf"));
    global.HistoryOutputFile.clear();
    history::LoadHistorySettings();
    EXPECT_EQ(global.HistoryOutputFile, global.DataDir + "Run.dat");
    history::LoadHcfFile(dir.file("run.hcf"));
    EXPECT_EQ(global.HistoryOutputFile, global.DataDir + "Run.dat");
    // Both files were rewritten with the vanished folder, yet within the same session they move to
    // the data folder with no message.
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join(" | ").toStdString();

    // Found again, then gone again: told again.
    ASSERT_TRUE(QDir().mkpath(gone));
    global.HistoryOutputFile = gone + "Run.dat";
    history::SaveHistorySettings();
    history::LoadHistorySettings();
    // With the folder back, the name loads unchanged. Once the folder is removed again, the
    // message is expected once more.
    EXPECT_EQ(global.HistoryOutputFile, gone + "Run.dat");
    ASSERT_TRUE(QDir(gone).removeRecursively());
    dialogs.answer(cases[0].message);
    history::LoadHistorySettings();
    EXPECT_EQ(global.HistoryOutputFile, global.DataDir + "Run.dat");
}

TEST_F(HistoryDefinitions, ADamagedOrOutOfRangeFileIsRefusedAndChangesNothing)
{
    fillEveryField();
    global.HistoryOutputFile = global.DataDir + "History.dat";
    history::SaveHcfFile(dir.file("good.hcf"));
    const QStringList good = kit::ReadTextLines(dir.file("good.hcf"));
    // The layout gives 1 + 8 · 15 + 5 = 126 lines.
    ASSERT_EQ(good.size(), 126);
    // "before" is not in the file. If any field were taken from a bad file before the refusal,
    // saved() would differ from this snapshot.
    global.HcfFunctions[0].Expression = QStringLiteral("before");
    const Saved before = saved();

    // Line n (from 1) of function F(i + 1)'s field j (from 0): 2 + 15 i + j.
    struct Case {
        int line;  // 0: the last line dropped
        QString text;
        QString error;  // the whole message, or its start for the kit's own
    };
    const QString path = dir.file("bad.hcf");
    const std::vector<Case> cases{
        {0, {}, "Read beyond end of file"},
        {5, "abc", "Invalid numeric input"},
        {126, "", "Invalid numeric input"},
        {2 + 15, "9", "Invalid function type in \"" + path + "\", line 17: 9 is not between 0 and 8"},
        {2, "-1", "Invalid function type in \"" + path + "\", line 2: -1 is not between 0 and 8"},
        {2 + 15 * 7 + 1, "4", "Invalid measure mode in \"" + path + "\", line 108: 4 is not between 0 and 3"},
        {2 + 10, "3", "Invalid display time unit in \"" + path + "\", line 12: 3 is not between 0 and 2"},
        // Integer lines hold integers: no fraction or exponent is rounded into them.
        {2 + 15 * 3 + 9, "1.5", "Invalid numeric input in \"" + path + "\", line 56: \"1.5\""},
        {2 + 14, "1e3", "Invalid numeric input in \"" + path + "\", line 16: \"1e3\""},
        {1, "-1.0", "Invalid numeric input in \"" + path + "\", line 1: \"-1.0\""},
        {123, "2.7", "Invalid numeric input in \"" + path + "\", line 123: \"2.7\""},
        {125, "1.0", "Invalid numeric input in \"" + path + "\", line 125: \"1.0\""},
        {2 + 15 * 3 + 9, "12abc", "Invalid numeric input in \"" + path + "\", line 56: \"12abc\""},
        // A number its field cannot hold does not wrap into it; a real is finite.
        {2 + 2, "300", "Invalid numeric input in \"" + path + "\", line 4: \"300\""},
        {2 + 9, "2147483648", "Invalid numeric input in \"" + path + "\", line 11: \"2147483648\""},
        {2 + 15 * 4 + 14, "-32769", "Invalid numeric input in \"" + path + "\", line 76: \"-32769\""},
        {122, "256", "Invalid numeric input in \"" + path + "\", line 122: \"256\""},
        {2 + 15 * 2 + 3, "nan", "Invalid numeric input in \"" + path + "\", line 35: \"nan\""},
        {2 + 15 * 5 + 12, "-inf", "Invalid numeric input in \"" + path + "\", line 89: \"-inf\""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.line << " " << c.text.toStdString());
        // Each case starts from the good file and changes only one line, or drops the last one.
        QStringList lines = good;
        if (c.line == 0)
            lines.removeLast();
        else
            lines[c.line - 1] = c.text;
        kit::WriteTextLines(path, lines);
        try {
            history::LoadHcfFile(path);
            ADD_FAILURE() << "taken";
        } catch (const platform::EInOutError &e) {
            // Messages of the loader's own checks give the file and the line; those from the kit
            // are matched only by their start.
            EXPECT_TRUE(e.message().startsWith(c.error)) << e.message().toStdString();
        }
        // A refused file leaves every definition as it was.
        EXPECT_TRUE(saved() == before);
    }

    // "hcf.ini" as the other settings files: told once, kept aside, the defaults taken and
    // written in its place.
    QStringList lines = good;
    lines[2 + 15 * 3 - 1] = QStringLiteral("12");
    kit::WriteTextLines(dir.file("hcf.ini"), lines);
    const QByteArray damaged = bytes(dir.file("hcf.ini"));
    // One message, in the form shared with the other settings files, names the kept copy and the
    // reason.
    dialogs.answer("Settings files that could not be read were reset to their defaults:\nhcf.ini, kept as "
                   "hcf.ini.damaged: Invalid function type in \"" + dir.file("hcf.ini") + "\", line 47: 12 is "
                   "not between 0 and 8");
    history::LoadHistorySettings();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    // The damaged file is kept byte for byte under ".damaged", and fresh defaults replace it.
    EXPECT_EQ(bytes(dir.file("hcf.ini.damaged")), damaged);
    EXPECT_EQ(global.HcfFunctions[0].FunctionType, 0);
    EXPECT_EQ(global.HcfFunctions[0].Expression, "");
    const QStringList written = kit::ReadTextLines(dir.file("hcf.ini"));
    ASSERT_EQ(written.size(), 126);
    EXPECT_EQ(written[1], "0") << "F1 not activated";
    // Loading again reads the rewritten defaults cleanly, so no second message appears.
    history::LoadHistorySettings();
    EXPECT_EQ(dialogs.shown().size(), 1) << "told once";
}

} // namespace historydefinitions_test
