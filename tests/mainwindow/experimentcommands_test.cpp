// Choosing and saving an experiment on virtual instruments, and the main window's wiring of the
// experiment, conversion, history, Excel and thin-layer commands.
#include "core/acquisition/startstop.h"
#include "core/device/windowconfig.h"
#include "files/mergedfile.h"
#include "files/spectrumfile70.h"
#include "mainwindow/commands/experimentcommands.h"
#include "mainwindow/window/TForm1.h"
#include "platform/application.h"
#include "scanroad_fixture.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"

#include <QDir>
#include <QFile>
#include <QToolButton>

namespace experimentcommands_test {

using core::global;
using core::MainUi;
using platform::mrNo;
using platform::mrNone;
using platform::mrYes;
namespace virt = platform::virt;

class Experiment : public scanroad::ScanRoadTest {
protected:
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        // Both folders exist before each test: useExperiment points DataDir at data/, and the
        // choice tests answer their dialogs with paths in exp/.
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QDir(dir.path()).mkpath(QStringLiteral("exp"));
    }
    // Instruments EA, EB, EC started; the experiment "run" in data/, its names prepared.
    void startThree()
    {
        for (const char *serial : {"EA", "EB", "EC"})
            ASSERT_TRUE(virt::AddInstrument(instrument(QString::fromLatin1(serial))));
        // Instruments are declared before startUp, and the experiment's names are prepared after
        // it, once the channels are there to be named.
        startUp();
        useExperiment(QStringLiteral("run"));
    }
    // Sets the folder and the experiment name first and prepares the names last, because the names
    // follow from both: "run" in data/ gives RUN0001.ROH, RUN0002.ROH, and so on, one per channel.
    void useExperiment(const QString &name)
    {
        global.DataDir = data();
        global.ExperimentName = name;
        MainUi().setChecked(ui::SuppressSaveCommentsDialog1, true);
        core::PrepareExperimentFileNames();
    }
    // A measurement started and stopped once every active channel that measures has a scan.
    static void scanEach()
    {
        // StartStopbuttonClick toggles the measurement: this first call starts it, the call after
        // 30 ms of passing time stops it, and the last pass lets the stop take effect.
        core::StartStopbuttonClick(false);
        pass(30);
        core::StartStopbuttonClick(false);
        pass(5);
    }
    // Both paths end in a slash, so they compare directly with global.DataDir and with the value a
    // dialog request carries.
    QString data() const { return dir.path() + QStringLiteral("/data/"); }
    QString exp() const { return dir.path() + QStringLiteral("/exp/"); }
    static QByteArray bytes(const QString &path)
    {
        QFile f(path);
        // A missing file reads as an empty array, so a marker that was never written compares
        // equal to "".
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList saved() const { return QDir(data()).entryList(QDir::Files, QDir::Name); }
    // The text of panel 1 in a channel's status bar, which shows "File: " and the channel's next
    // name.
    static QString panel(int ch) { return MainUi().panelText(core::StatusBarName(ch), 1); }
};

// One row per way the experiment dialog can be answered, with the warning it expects and the state
// that should follow.
struct Choice {
    const char *path;
    // true runs Experiment2Click (the load dialog); false runs StartNewExperiment1Click (the
    // new-name dialog).
    bool load;
    const char *existing;    // in exp/ before, holding "old" ("" none)
    const char *typed;       // answered in exp/ (nullptr: cancelled)
    const char *chosen;      // the name after the extension rule
    int answer;              // to the warning; mrNone: none asked
    const char *question;    // after the chosen file's full name
    const char *experiment;  // nullptr: nothing chosen
};

// Each warning's text is the chosen file's full path followed by one of these two questions.
const char *const kLoadIt = " already exists. Load this Experiment?";
const char *const kCreateIt = " does not yet exist. Do you want to create this new experiment?";

// Worked rows: "abc" becomes abc.kon; "abc.txt" becomes abc.txt.kon, named "abc.txt"; "ABC.KON"
// keeps its capital extension, named "ABC"; loading "OLD.KON" over Old.kon asks nothing and names
// the experiment "OLD".
const Choice kChoices[] = {
    {"new, the proposed name", false, "", "New.kon", "New.kon", mrNone, "", "New"},
    {"new, an existing name loaded", false, "abc.kon", "abc.kon", "abc.kon", mrYes, kLoadIt, "abc"},
    {"new, an existing name declined", false, "abc.kon", "abc.kon", "abc.kon", mrNo, kLoadIt, nullptr},
    {"new, no extension", false, "", "abc", "abc.kon", mrNone, "", "abc"},
    {"new, another extension", false, "", "abc.txt", "abc.txt.kon", mrNone, "", "abc.txt"},
    {"new, the extension in capitals", false, "", "ABC.KON", "ABC.KON", mrNone, "", "ABC"},
    {"new, cancelled", false, "", nullptr, "", mrNone, "", nullptr},
    {"load, an existing name in another case", true, "Old.kon", "OLD.KON", "OLD.KON", mrNone, "", "OLD"},
    {"load, a missing name created", true, "", "xyz.kon", "xyz.kon", mrYes, kCreateIt, "xyz"},
    {"load, a missing name declined", true, "", "xyz", "xyz.kon", mrNo, kCreateIt, nullptr},
    {"load, cancelled", true, "", nullptr, "", mrNone, "", nullptr},
};

TEST_F(Experiment, ChoosingTakesTheKonFileOnlyWhenConfirmedAndPreparesItsNames)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("CA")));
    startUp();
    for (const Choice &c : kChoices) {
        SCOPED_TRACE(c.path);
        // exp/ is emptied between cases so that one case's .kon file never becomes the next case's
        // existing file.
        QDir(exp()).removeRecursively();
        QDir(dir.path()).mkpath(QStringLiteral("exp"));
        // Each case starts from the experiment "before", so a declined or cancelled choice shows
        // as nothing having changed.
        useExperiment(QStringLiteral("before"));
        dialogs.clear();
        const QString existing = QString::fromLatin1(c.existing);
        if (!existing.isEmpty())
            kit::WriteFileBytes(exp() + existing, "old");
        const QString chosen = exp() + QString::fromLatin1(c.chosen);
        const QString title = c.load ? QStringLiteral("Load Experiment Name") : QStringLiteral("Enter New Experiment Name");
        // The expected dialog texts in order: the file dialog's title, then the warning when one
        // is answered.
        QStringList shown{title};
        // A cancelled dialog is answered with an empty path.
        dialogs.answer(title, c.typed ? platform::mrOk : platform::mrCancel,
                       c.typed ? exp() + QString::fromLatin1(c.typed) : QString());
        if (c.answer != mrNone) {
            shown << chosen + QString::fromLatin1(c.question);
            dialogs.answer(shown.last(), c.answer);
        }
        mainwindow::FileDialogDef def{{}, QStringLiteral("Experiment Files|*.kon"), {}, 1, false};
        if (c.load)
            mainwindow::Experiment2Click(def);
        else
            mainwindow::StartNewExperiment1Click(def);

        EXPECT_EQ(dialogs.shown(), shown);
        const platform::DialogRequest &asked = dialogs.requests().front();
        // The dialog opens in the current data folder. It proposes "New.kon" for a new experiment
        // and the current name plus ".kon" for a load.
        EXPECT_EQ(asked.value, data());
        EXPECT_EQ(asked.fileName, c.load ? "before.kon" : "New.kon");
        // When a file already exists, the file to inspect is that one, whose name may differ in
        // case from the typed name; otherwise it is the chosen file.
        const QString marker = existing.isEmpty() ? chosen : exp() + existing;
        if (c.experiment) {
            // A confirmed choice writes "101\r\n" into the .kon file, replacing any "old" content.
            EXPECT_EQ(bytes(marker), "101\r\n");
            EXPECT_EQ(QDir(exp()).entryList(QDir::Files).size(), 1) << "one file whatever the case of its name";
            EXPECT_EQ(global.DataDir, exp());
            EXPECT_EQ(global.ExperimentName, c.experiment);
            // Worked: "abc" gives ABC0001.ROH, the upper-cased name followed by the first number.
            EXPECT_EQ(global.ExperimentFiles[0], QString::fromLatin1(c.experiment).toUpper() + "0001.ROH");
            EXPECT_EQ(panel(0), "File: " + global.ExperimentFiles[0]);
        } else {
            // When nothing is chosen, an existing file keeps "old", a new name leaves no file, and
            // the folder and name stay as they were.
            EXPECT_EQ(bytes(marker), existing.isEmpty() ? "" : "old");
            EXPECT_EQ(global.DataDir, data());
            EXPECT_EQ(global.ExperimentName, "before");
        }
    }
}

TEST_F(Experiment, AChosenExperimentTakesItsFirstFreeNamesPlainOrMergedAndShowsThePeakTracerAgain)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("CA")));
    ASSERT_TRUE(virt::AddInstrument(instrument("CB")));
    startUp();
    int tracerShown = 0;
    // Counts how often the peak tracer is shown, so the test can check it appears only when its
    // menu item is checked.
    core::hooks.ShowPeakTracer = [&tracerShown] { ++tracerShown; };
    // With RUN0001.ROH already in exp/, the names must start at the first free number: CA takes
    // RUN0002 and CB takes RUN0003.
    kit::WriteFileBytes(exp() + "RUN0001.ROH", "taken");
    auto choose = [this](const char *name) {
        dialogs.answer("Enter New Experiment Name", platform::mrOk, exp() + QString::fromLatin1(name));
        mainwindow::FileDialogDef def;
        mainwindow::StartNewExperiment1Click(def);
    };

    choose("run");
    EXPECT_EQ(global.ExperimentFiles[0], "RUN0002.ROH");
    EXPECT_EQ(global.ExperimentFiles[1], "RUN0003.ROH");
    EXPECT_EQ(tracerShown, 0);

    MainUi().setChecked(ui::PeakTracer1, true);
    global.MeasMode = core::ModeAbsorbance;
    global.MergeSettings.MergeEnabled = true;
    // Both channels in merge group 1 share one name, so absorbance mode with merging gives
    // MIX0001.ABSX twice.
    global.MergeSettings.MergeGroup = {1, 1};
    choose("mix");
    EXPECT_EQ(global.ExperimentFiles[0], "MIX0001.ABSX");
    EXPECT_EQ(global.ExperimentFiles[1], "MIX0001.ABSX") << "one name for the merge group";
    EXPECT_EQ(tracerShown, 1);
}

TEST_F(Experiment, SaveWritesTheKthActiveChannelUnderTheKthNameAndAdvancesTheNames)
{
    startThree();
    scanEach();
    // Channel 1 is switched off only after every channel has scanned, so that only the active flag
    // leaves it out of the save.
    global.ChannelActive[1] = 0;
    ASSERT_EQ(global.ExperimentFiles[1], "RUN0002.ROH");

    mainwindow::Experiment1Click();

    // The kth active channel takes the kth name: channel 0 goes to RUN0001 and channel 2 to
    // RUN0002, not RUN0003.
    EXPECT_EQ(saved(), (QStringList{"RUN0001.ROH", "RUN0002.ROH"}));
    for (const auto &[file, channel] : {std::pair{"RUN0001.ROH", 0}, std::pair{"RUN0002.ROH", 2}}) {
        // Starts at -1 so that a read which sets nothing cannot pass for channel 0.
        int16_t read = -1;
        core::MeasConfig config{};
        ASSERT_TRUE(files::ReadSpectrumFile(0, data() + file, read, config));
        EXPECT_EQ(read, channel) << file;
    }
    EXPECT_FALSE(global.SaveInProgress);
    EXPECT_EQ(panel(0), "File: RUN0003.ROH");
    // The names advance past the two that were used: channel 0 now shows RUN0003 and channel 2
    // shows RUN0004.
    EXPECT_EQ(panel(2), "File: RUN0004.ROH");
}

TEST_F(Experiment, SaveWithMultichannelNamesWritesOneFilePerMergeGroupOrDevice)
{
    startThree();
    scanEach();
    global.MergeSettings.MergeEnabled = true;
    global.MergeSettings.MergeInScopeMode = true;
    // EA and EC share group 1 and so one file; EB, in group 0, has a file of its own.
    global.MergeSettings.MergeGroup = {1, 0, 1};
    // The names are prepared again after the merge settings change, which gives them the .ROHX
    // extension.
    core::PrepareExperimentFileNames();
    ASSERT_EQ(global.ExperimentFiles[2], "RUN0001.ROHX");

    mainwindow::Experiment1Click();

    EXPECT_EQ(saved(), (QStringList{"RUN0001.ROHX", "RUN0002.ROHX"}));
    const std::pair<const char *, QStringList> files[] = {{"RUN0001.ROHX", {"EA", "EC"}}, {"RUN0002.ROHX", {"EB"}}};
    for (const auto &[file, serials] : files) {
        files::TMergedHeader header;
        std::vector<float> wavelengths;
        std::vector<float> values;
        int16_t count = 0;
        files::ReadMergedFile(data() + file, header, wavelengths, values, count);
        QStringList read;
        for (int c = 0; c < header.ChannelCount; ++c)
            read << header.SerialNumbers[c].left(2);
        EXPECT_EQ(read, serials) << file;
    }
    EXPECT_EQ(global.ExperimentFiles[0], "RUN0003.ROHX");
    EXPECT_EQ(global.ExperimentFiles[1], "RUN0004.ROHX");
    // EC shares group 1 with channel 0, so it shows channel 0's next name.
    EXPECT_EQ(panel(2), "File: RUN0003.ROHX");
}

// EB waits for an external trigger that never comes: it has taken no scan when EA and EC have.
// Its spectrum is left out, by its own name or in its merge group, the others saved as before, and
// the user told; with no channel scanned nothing is saved and the names stay.
TEST_F(Experiment, AChannelWithoutAScanIsLeftOutOfTheSaveAndTold)
{
    struct Case {
        const char *what;
        std::array<uint8_t, 3> groups;  // merge groups of EA, EB, EC (none: single-channel names)
        bool scanned;
        QStringList files;          // saved, by name
        QList<QStringList> blocks;  // the serials of each file's blocks
        const char *told;
        const char *next;  // ExperimentFiles[0] after
    };
    const Case cases[] = {
        {"single-channel names", {0, 0, 0}, true, {"RUN0001.ROH", "RUN0003.ROH"}, {{"EA"}, {"EC"}},
         "No spectrum saved for Bench EB: no scan taken yet", "RUN0004.ROH"},
        {"EB in a merge group with EA", {1, 1, 0}, true, {"RUN0001.ROHX", "RUN0002.ROHX"}, {{"EA"}, {"EC"}},
         "No spectrum saved for Bench EB: no scan taken yet", "RUN0003.ROHX"},
        {"no channel scanned", {0, 0, 0}, false, {}, {},
         "No spectrum saved for Bench EA, Bench EB, Bench EC: no scan taken yet", "RUN0001.ROH"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case restarts the fixture, removing data/ between TearDown and SetUp, so saved()
        // lists only this case's files.
        TearDown();
        QDir(data()).removeRecursively();
        SetUp();
        for (const char *serial : {"EA", "EB", "EC"})
            ASSERT_TRUE(virt::AddInstrument(instrument(QString::fromLatin1(serial))));
        makeExternallyTriggered("EB");
        startUp();
        useExperiment(QStringLiteral("run"));
        // Groups that are all zero mean single-channel names; any non-zero group switches merging
        // on, both in general and in scope mode.
        const bool merged = c.groups != std::array<uint8_t, 3>{};
        global.MergeSettings.MergeEnabled = merged;
        global.MergeSettings.MergeInScopeMode = merged;
        std::copy(c.groups.begin(), c.groups.end(), global.MergeSettings.MergeGroup.begin());
        core::PrepareExperimentFileNames();
        if (c.scanned)
            scanEach();
        ASSERT_FALSE(global.ScanConfigKnown[1]);

        // Exactly this message must appear; the check for zero unanswered answers below confirms
        // it was shown.
        dialogs.answer(c.told);
        mainwindow::Experiment1Click();

        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(saved(), c.files);
        for (int i = 0; i < c.files.size(); ++i) {
            files::TMergedHeader header;
            std::vector<float> wavelengths;
            std::vector<float> values;
            int16_t count = 0;
            QStringList read;
            if (merged) {
                files::ReadMergedFile(data() + c.files[i], header, wavelengths, values, count);
                for (int k = 0; k < header.ChannelCount; ++k)
                    read << header.SerialNumbers[k].left(2);
            } else {
                int16_t channel = -1;
                core::MeasConfig config{};
                ASSERT_TRUE(files::ReadSpectrumFile(0, data() + c.files[i], channel, config));
                // value() returns an empty string for a channel out of range, which makes the
                // comparison fail instead of crashing.
                read << QStringList{"EA", "EB", "EC"}.value(channel);
            }
            EXPECT_EQ(read, c.blocks[i]) << c.files[i].toStdString();
        }
        // Worked: the single-channel case skips EB's RUN0002 and next offers RUN0004. The merged
        // case saves EA alone in RUN0001.ROHX. With no scans at all, the names stay at RUN0001.
        EXPECT_EQ(global.ExperimentFiles[0], c.next);
    }
}

TEST_F(Experiment, AFailedSaveIsReportedAndTheScansAreProcessedAgain)
{
    startThree();
    QStringList processed;
    // Records each channel whose scan is processed, so the test can see processing resume after
    // the failed save.
    core::hooks.ChannelScanProcessing = [&processed](uint8_t ch) { processed << QString::number(ch); };
    core::StartStopbuttonClick(false);
    pass(15);
    ASSERT_FALSE(processed.isEmpty());

    // This folder is never created, so the save fails.
    global.DataDir = dir.path() + QStringLiteral("/gone/");
    dialogs.answer("gone");
    platform::RunHandler([] { mainwindow::Experiment1Click(); });
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.requests().back().type, platform::MsgDlgType::Error);
    EXPECT_FALSE(global.SaveInProgress);
    // A failed save must leave the names where they were, so the next save reuses RUN0001.
    EXPECT_EQ(global.ExperimentFiles[0], "RUN0001.ROH") << "not advanced";

    processed.clear();
    pass(15);
    // The order and the number of repeats vary with timing; only that all three channels came back
    // is checked.
    processed.removeDuplicates();
    processed.sort();
    EXPECT_EQ(processed, (QStringList{"0", "1", "2"}));
}

// The window's commands as its items and buttons run them.
TEST(ExperimentWindow, TheItemsAndTheSaveButtonRunTheirCommands)
{
    // This test runs without the fixture, so it resets the program's state itself before and
    // after.
    testsupport::ResetProgramState();
    testsupport::TempWorkDir dir;
    platform::DrivenClock clock;
    testsupport::ScriptedDialogs dialogs;
    virt::InstrumentDeclaration instrument;
    instrument.serial = QStringLiteral("WA");
    instrument.name = QStringLiteral("Bench WA");
    ASSERT_TRUE(virt::AddInstrument(instrument));
    {
        // The form lives in its own scope so that it is destroyed before the final reset.
        mainwindow::TForm1 form;
        for (const char *handler :
             {"StartNewExperiment1Click", "Experiment2Click", "Experiment1Click", "SaveBtnClick", "ToAscii1Click",
              "oASCIIwithoutHEADER1Click", "oASCIIEquidistance1Click", "ToJCAMP1Click", "toExcel1Click",
              "DisplaySavedHistoryGraph1Click", "ConvertmultichannelHCFSync1Click", "ExcelEnable1Click",
              "Settings1Click", "SavePeakstoLofile1Click", "Thinlayermeasurement1Click",
              "ThinLayerSaveParameters1Click", "appendbtnClick"})
            EXPECT_TRUE(form.connectedHandlers().contains(handler)) << handler;

        QDir(dir.path()).mkpath(QStringLiteral("d"));
        global.DataDir = dir.path() + QStringLiteral("/d/");
        global.ExperimentName = QStringLiteral("w");
        MainUi().setChecked(ui::SuppressSaveCommentsDialog1, true);
        core::PrepareExperimentFileNames();
        form.runHandler("StartStopbuttonClick");
        clock.advance(30);
        form.runHandler("StartStopbuttonClick");
        // Clicking the real tool button checks the button's wiring, not only the handler:
        // W0001.ROH is written and the panel moves on to W0002.
        qobject_cast<QToolButton *>(form.control(ui::SaveBtn))->click();
        EXPECT_TRUE(QFile::exists(global.DataDir + "W0001.ROH"));
        EXPECT_EQ(MainUi().panelText(core::StatusBarName(0), 1), "File: W0002.ROH");

        dialogs.answer("Load Experiment Name", platform::mrCancel);
        // Triggering the menu item must open the load dialog with the .kon filter; it is answered
        // with Cancel.
        form.menuItem(QStringLiteral("Experiment2"))->trigger();
        EXPECT_EQ(dialogs.requests().back().filter, "Experiment Files|*.kon");
    }
    testsupport::ResetProgramState();
}

} // namespace experimentcommands_test
