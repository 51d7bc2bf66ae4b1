/*
 * Tests the comment files written beside saved spectra and the chart title lines read back from
 * them. Saving through SaveSpectrumFile or WriteGroupComment writes a comment file whose name
 * comes from the spectrum's extension. Its text depends on flags in the shared Global g, check
 * boxes of the main UI and the scripted comment dialog. The prefix is the group name or a unit
 * label, followed by the typed comment or the pinned time. Saturated saves append to a
 * per-experiment log, and reading comments fills Chart1TitleLines, one line per file.
 */
#include "files/commentfiles.h"
#include "files/spectrumfile70.h"
#include "files_fixture.h"
#include "state/kit/textfile.h"
#include "state/windowmodel.h"

#include <functional>

namespace commentfiles_test {

using namespace filestest;

class CommentFiles : public FilesTest {};

// The pinned clock's time in the form comment lines use; each expected line's %1 is replaced by
// it.
const QString kNow = QStringLiteral("10-12-2026  12:34:59");

TEST_F(CommentFiles, EachWayOfSavingWritesItsCommentLine)
{
    using Setup = std::function<void(core::Global &, testsupport::ScriptedDialogs &)>;
    struct Case {
        const char *what;
        Setup setup;
        const char *line;  // nullptr: no comment file
    } const cases[] = {
        {"asked", [](auto &, auto &d) { d.answer("Enter comments (max 80 characters):", platform::mrOk, "hello"); },
         "LAB UNIT- hello"},
        {"asked and cancelled", [](auto &, auto &d) { d.answer("Enter comments", platform::mrCancel, "typed"); },
         "LAB UNIT- "},
        {"periodic autosave", [](auto &g, auto &) { g.AutoSaveRunning = true; }, "LAB UNIT-   %1"},
        {"merged cycle or digital input", [](auto &g, auto &) { g.AutoComment = true; }, "LAB UNIT-   %1"},
        {"LIBS, fixed delay",
         [](auto &g, auto &) {
             core::MainUi().setChecked(QStringLiteral("KR4107LibsEnable1"), true);
             g.LibsSettings.HardwareSetup = 1;
         },
         "LAB UNIT-   %1  Int.Delay = 2.00 µs, HWmode=1"},
        {"LIBS, third of five delays",
         [](auto &g, auto &) {
             core::MainUi().setChecked(QStringLiteral("KR4107LibsEnable1"), true);
             g.LibsSettings.VariableIntDelay = true;
             g.LibsSettings.NrOfMeasurements = 5;
             g.LibsSettings.CurMeasurement[1] = 3;
         },
         "LAB UNIT-   %1  Int.Delay = 3.00 µs, HWmode=0"},
        {"LIBS, counter past the plan",
         [](auto &g, auto &) {
             core::MainUi().setChecked(QStringLiteral("KR4107LibsEnable1"), true);
             g.LibsSettings.VariableIntDelay = true;
             g.LibsSettings.NrOfMeasurements = 5;
             // Measurement 6 of 5 is past the plan and writes a zero delay instead of failing.
             g.LibsSettings.CurMeasurement[1] = 6;
         },
         "LAB UNIT-   %1  Int.Delay = 0.00 µs, HWmode=0"},
        {"LIBS, one measurement",
         [](auto &g, auto &) {
             core::MainUi().setChecked(QStringLiteral("KR4107LibsEnable1"), true);
             g.LibsSettings.VariableIntDelay = true;
             g.LibsSettings.NrOfMeasurements = 1;
             // With one measurement the delay comes straight from IntDelayFirst[0].
             g.LibsSettings.IntDelayFirst[0] = 1.25;
         },
         "LAB UNIT-   %1  Int.Delay = 1.25 µs, HWmode=0"},
        {"suppressed", [](auto &g, auto &) { core::MainUi().setChecked(QStringLiteral("SuppressSaveCommentsDialog1"), true); }, nullptr},
        {"suppressed during an autosave",
         [](auto &g, auto &) {
             // The suppress box wins over an autosave: no comment file at all.
             core::MainUi().setChecked(QStringLiteral("SuppressSaveCommentsDialog1"), true);
             g.AutoSaveRunning = true;
         },
         nullptr},
        {"fast autosave",
         [](auto &g, auto &) {
             core::MainUi().setChecked(QStringLiteral("SuppressSaveCommentsDialog1"), true);
             // A fast autosave still writes a comment file, empty, even with the dialog
             // suppressed; a fast save by hand instead uses the S1 prefix.
             g.AutoSaveFast = true;
             g.AutoSaveRunning = true;
         },
         ""},
        {"fast save by hand", [](auto &g, auto &) { g.AutoSaveFast = true; }, "S1-   %1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case restarts from fresh state; the request log checked after the loop still holds
        // the first case's dialog.
        SetUp();
        c.setup(g, dialogs);
        // The spectrum name is lower case; its comment file is expected with an upper-case
        // extension, as CommentFileName gives.
        files::SaveSpectrumFile(path(QStringLiteral("S0001.roh")), 1);
        const QString comment = path(QStringLiteral("S0001.RCM"));
        ASSERT_EQ(QFile::exists(comment), c.line != nullptr);
        if (c.line) {
            const QString line = QString::fromUtf8(c.line).replace(QStringLiteral("%1"), kNow);
            // Expected bytes are the Windows-1252 encoding of the line, so the µ sign takes one
            // byte.
            EXPECT_EQ(fileBytes(comment), kit::ToWindows1252(line));
        }
        // Removed so the next case's existence check cannot be satisfied by this case's file.
        QFile::remove(comment);
    }
    ASSERT_GE(dialogs.requests().size(), 2u);
    // The first request belongs to the asked case: the caption carries the unit label and the
    // default value is empty.
    EXPECT_EQ(dialogs.requests().front().caption, QStringLiteral("Comments Lab Unit"));
    EXPECT_EQ(dialogs.requests().front().value, QString());
}

TEST_F(CommentFiles, GroupFilesTakeTheGroupNameAsItIs)
{
    // Group 2 takes the second name as given, space included; group 1 takes the first.
    g.MergeSettings.MergeGroupName = {QStringLiteral("first"), QStringLiteral("Merge b")};
    dialogs.answer("Enter comments", platform::mrOk, "note");
    files::WriteGroupComment(path(QStringLiteral("G0001.ROHX")), 2, 1);
    EXPECT_EQ(fileBytes(path(QStringLiteral("G0001.RCMX"))), QByteArray("Merge b- note"));
    EXPECT_EQ(dialogs.requests().back().caption, QStringLiteral("Comments Merge b"));

    g.AutoSaveFast = true;
    // A fast save asks nothing and writes the time after the group name.
    files::WriteGroupComment(path(QStringLiteral("G0002.ABSX")), 1, 1);
    EXPECT_EQ(fileBytes(path(QStringLiteral("G0002.ACMX"))), ("first-   " + kNow).toLatin1());
}

TEST_F(CommentFiles, CommentNamesReplaceTheExtension)
{
    // Each known extension maps to an upper-case comment extension, keeping the X suffix; an
    // unknown extension is dropped, and a dot in a folder name is not taken as one.
    const std::pair<const char *, const char *> cases[] = {
        {"d/S.ROH", "d/S.RCM"},   {"S.abs", "S.ACM"},   {"S.Trm", "S.TCM"},   {"S.irr", "S.ICM"},
        {"S.ROHX", "S.RCMX"},     {"S.absx", "S.ACMX"}, {"S.TRMX", "S.TCMX"}, {"S.IRRX", "S.ICMX"},
        {"S.dat", "S"},           {"d.x/S", "d.x/S"},
    };
    for (const auto &[spectrum, comment] : cases)
        EXPECT_EQ(files::CommentFileName(QString::fromLatin1(spectrum)), QString::fromLatin1(comment));

    // A spectrum without extension keeps its data: no comment file over it.
    g.AutoComment = true;
    // With no extension the comment name equals the spectrum name, so the file must still hold
    // only the spectrum's bytes.
    files::SaveSpectrumFile(path(QStringLiteral("noext")), 1);
    EXPECT_EQ(fileBytes(path(QStringLiteral("noext"))).size(), 400 + 12 + 12);
}

TEST_F(CommentFiles, SaturatedSavesAreLoggedPerExperiment)
{
    // A 12-hour time format makes the log entries end in PM.
    kit::formatSettings().LongTimeFormat = QStringLiteral("h:mm:ss ap");
    g.AutoComment = true;
    g.ExperimentName = QStringLiteral("Exp1");
    g.SatLogToFile = true;
    g.SaturationSetting = 1;
    g.ChannelSaturated[1] = true;
    files::SaveSpectrumFile(path(QStringLiteral("EXP10001.ROH")), 1);
    // One hour later, so the second entry differs from the first.
    pinnedTime() = pinnedTime().addSecs(3600);
    files::SaveSpectrumFile(path(QStringLiteral("EXP10002.ROH")), 1);
    // The log is named after the experiment, starts with one header and gets one entry per
    // saturated save.
    EXPECT_EQ(fileBytes(path(QStringLiteral("Exp1.sat"))),
              QByteArray("Saturation detection file for experiment name: Exp1\r\n\r\n"
                         "10-12-2026  12:34:59 PM   \r\n\r\n"
                         "10-12-2026  1:34:59 PM   \r\n\r\n"));

    struct Case {
        const char *what;
        std::function<void()> change;
        const char *name;
    } const quiet[] = {
        {"detection off", [&] { g.SaturationSetting = 0; }, "Q.ROH"},
        {"not saturated", [&] { g.ChannelSaturated[1] = false; }, "Q.ROH"},
        {"logging off", [&] { g.SatLogToFile = false; }, "Q.ROH"},
        {"dark file", [] {}, "AB12CD.DRK"},
    };
    // Each quiet case switches every condition on and then one off, showing that condition alone
    // stops the log; a .DRK file never logs.
    for (const Case &c : quiet) {
        SCOPED_TRACE(c.what);
        // A new experiment name gives a log file no earlier save created.
        g.ExperimentName = QStringLiteral("Quiet");
        g.SatLogToFile = true;
        g.SaturationSetting = 1;
        g.ChannelSaturated[1] = true;
        c.change();
        files::SaveSpectrumFile(path(QString::fromLatin1(c.name)), 1);
        EXPECT_FALSE(QFile::exists(path(QStringLiteral("Quiet.sat"))));
    }
}

TEST_F(CommentFiles, SelectionsAndBatchesShowOneTitleLinePerFile)
{
    QDir(dir.path()).mkdir(QStringLiteral("Data"));
    const QString data = dir.path() + QStringLiteral("/Data/");
    writeBytes(data + QStringLiteral("A0001.RCM"), "first");
    writeBytes(data + QStringLiteral("B0001.RCMX"), "second");

    g.Chart1TitleLines = {QStringLiteral("stale")};
    // A selection is quoted paths separated by spaces; each title line is the file name in lower
    // case and its comment's text.
    const QString selection = u'"' + data + QStringLiteral("A0001.ROH\" \"") + data + QStringLiteral("B0001.ROHX\"");
    EXPECT_EQ(files::ShowSelectedFileComments(selection), 2);
    EXPECT_TRUE(g.Chart1TitleAlignLeft);
    EXPECT_EQ(g.Chart1TitleLines,
              (std::vector<QString>{QStringLiteral("a0001.roh: first"), QStringLiteral("b0001.rohx: second")}));

    EXPECT_EQ(files::ShowSelectedFileComments(QStringLiteral("\"x0001.abs\" \"y0001.roh\"")), 1);
    EXPECT_EQ(g.Chart1TitleLines, std::vector<QString>{QStringLiteral("x0001.abs: ")});
    // A name without quotes gives no lines and clears the title.
    EXPECT_EQ(files::ShowSelectedFileComments(QStringLiteral("notes.txt")), 0);
    EXPECT_TRUE(g.Chart1TitleLines.empty());

    // ShowFileComments sets the line at the given index: index 0 starts the list over, index 1
    // adds a second line.
    files::ShowFileComments(0, data + QStringLiteral("B0001.ROHX"));
    files::ShowFileComments(1, data + QStringLiteral("A0001.ROH"));
    EXPECT_EQ(g.Chart1TitleLines,
              (std::vector<QString>{QStringLiteral("b0001.rohx: second"), QStringLiteral("a0001.roh: first")}));
    files::ShowFileComments(0, data + QStringLiteral("A0001.ROH"));
    EXPECT_EQ(g.Chart1TitleLines.size(), 1u);
}

} // namespace commentfiles_test
