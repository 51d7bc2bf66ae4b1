// The Convert Graph commands around the exporters and the workbook conversion, the equidistant
// grid settings, and the Excel Output items.
#include "chart_fixture.h"
#include "core/device/TCloseQuintelleF.h"
#include "desktop_recorder.h"
#include "files/excelautomation.h"
#include "files/excelconvert.h"
#include "files/spectrumfile70.h"
#include "files/spectrumfile73.h"
#include "mainwindow/chart/savedgraphs.h"
#include "mainwindow/commands/TequiF.h"
#include "mainwindow/commands/Txlautofrm.h"
#include "mainwindow/commands/experimentcommands.h"
#include "mainwindow/window/TForm1.h"
#include "platform/application.h"
#include "platform/workbook/workbook.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "system_refusal.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>

namespace conversions_test {

using core::global;
using core::MainUi;
using mainwindow::Conversion;
namespace xl = platform::xl;

// Caption of the equidistant settings form; the scripted dialogs answer it, and when a value is
// refused they answer it a second time.
const QString kEquiTitle = QStringLiteral("Export to ASCII - equidistance settings");

// Spectrum files in data/ and other/ with their comment lines; a saved graph on the chart.
class Conversions : public testsupport::MainChartFixture {
protected:
    void SetUp() override
    {
        MainChartFixture::SetUp();
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QDir(dir.path()).mkpath(QStringLiteral("other"));
        // Spectra are written under data/, and the conversion dialogs start in this folder until
        // LastOpenDir is set.
        global.DataDir = path("data/");
        // The same lines as the fixture's wavelength(), so the spectra saved here agree with the
        // pixel data.
        global.WavelengthCoefs[0] = {200, 0.5, 0, 0, 0};
        global.WavelengthCoefs[1] = {600, 0.25, 0, 0, 0};
        // Transmittance mode, with which the file dialog opens at filter index 3 in the conversion
        // test.
        global.MeasMode = core::ModeTransmittance;
        MainUi().setChecked(ui::SuppressSaveCommentsDialog1, true);
        def.filter = QStringLiteral("Graph - Scope Mode|*.roh;*.rohx|Graph - Absorbance Mode|*.abs;*.absx");
        // The conversion tests expect multiSelect to reach the file dialog.
        def.multiSelect = true;
    }

    QString path(const QString &relative) const { return dir.path() + u'/' + relative; }
    // Channel ch's scope spectrum under data/ or other/, with its comment.
    QString spectrum(const QString &name, int ch, const QString &comment) const
    {
        // Switched to scope mode only for the save and restored afterwards, so a scope (.ROH) file
        // is written while the fixture stays in transmittance.
        const uint8_t mode = std::exchange(global.MeasMode, core::ModeScope);
        files::SaveSpectrumFile(path(name), static_cast<int16_t>(ch));
        global.MeasMode = mode;
        // The comment file sits beside the spectrum with the same base name, e.g. "data/a.ROH"
        // gives "data/a.RCM".
        return commented(name, ".RCM", comment);
    }
    // Channel 0 alone as a multichannel file.
    QString multichannel(const QString &name, const QString &comment) const
    {
        const QString dataDir = global.DataDir;
        const uint8_t mode = std::exchange(global.MeasMode, core::ModeScope);
        // SaveSpectrumFilesX writes into DataDir under ExperimentFiles[0], so both are set from
        // the name's folder and file part; channel 1 is switched off so that only channel 0 is
        // written, and everything is restored afterwards.
        global.DataDir = path(name.left(name.indexOf(u'/') + 1));
        global.ChannelActive[1] = 0;
        global.ExperimentFiles[0] = name.mid(name.indexOf(u'/') + 1);
        files::SaveSpectrumFilesX();
        global.ChannelActive[1] = 1;
        global.DataDir = dataDir;
        global.MeasMode = mode;
        return commented(name, ".RCMX", comment);
    }
    QString commented(const QString &name, const char *extension, const QString &comment) const
    {
        // Replaces the text after the last dot, so the comment is stored in Latin-1 next to the
        // spectrum.
        kit::WriteFileBytes(path(name.left(name.lastIndexOf(u'.'))) + extension, comment.toLatin1());
        return path(name);
    }
    // A graph shown on the chart, which the conversions clear.
    static void showSavedGraph()
    {
        // Sets each of the four things that savedGraphCleared() checks, so that a conversion has
        // to undo all of them.
        global.Displays[0].Loaded = 1;
        global.SavedGraphShown[0] = 1;
        global.Chart1TitleLines = {QStringLiteral("01: amp=1 shown")};
        MainUi().setChecked(ui::DisplaySavedGraph1, true);
        mainwindow::ApplyChartTitle();
    }
    bool savedGraphCleared() const
    {
        return global.Displays[0].Loaded == 0 && global.SavedGraphShown[0] == 0 &&
               !MainUi().checked(ui::DisplaySavedGraph1) && chart.titleLines().isEmpty();
    }
    bool exists(const QString &relative) const { return QFile::exists(path(relative)); }
    QByteArray bytes(const QString &relative) const
    {
        QFile f(path(relative));
        // An empty array for a missing file, so a byte comparison fails instead of stopping the
        // test.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    mainwindow::FileDialogDef def;
};

// One conversion case. chosen is the order returned by the file dialog, written lists the targets
// expected at the moment of the report, and lastOpenDir is the folder expected afterwards.
struct ConversionRow {
    const char *name;
    Conversion conversion;
    const char *title;
    QStringList chosen;   // relative, in the dialog's order
    QStringList written;  // relative targets
    const char *report;
    bool withoutHeader;
    const char *lastOpenDir;
};

const QString kToAscii = QStringLiteral("Select one or more graphic files to convert to ASCII");

TEST_F(Conversions, EachConversionExportsTheFilesInTheDialogsOrderReportsThemAndClearsTheSavedGraphs)
{
    spectrum("data/a.ROH", 0, "first");
    spectrum("data/b.ROH", 1, "second");
    multichannel("other/c.ROHX", "third");
    const ConversionRow rows[] = {
        {"ASCII", Conversion::Ascii, "Select one or more graphic files to convert to ASCII",
         {"other/c.ROHX", "data/a.ROH"}, {"other/c.trtx", "data/a.trt"}, "2 files converted to ASCII", false, "data/"},
        {"ASCII without header", Conversion::AsciiWithoutHeader,
         "Select one or more graphic files to convert to ASCII (.txt)", {"data/b.ROH", "data/a.ROH"},
         {"data/b.txt", "data/a.txt"}, "2 files converted to ASCII", true, "data/"},
        {"ASCII equidistant", Conversion::AsciiEquidistant, "Select one or more graphic files to convert to ASCII",
         {"data/a.ROH", "other/c.ROHX"}, {"data/a.trt", "other/c.trtx"}, "2 files converted to ASCII (equi distance)",
         false, "other/"},
        {"J-CAMP", Conversion::Jcamp, "Select one or more graphic files to convert to J-CAMP",
         {"data/a.ROH", "other/c.ROHX", "data/b.ROH"}, {"data/a.dx", "other/c.dx", "data/b.dx"},
         "3 files converted to JCAMP", true, "data/"},
    };
    const QHash<QString, QString> comments = {
        {"a.ROH", "a.roh: first"}, {"b.ROH", "b.roh: second"}, {"c.ROHX", "c.rohx: third"}};
    // Each row starts with an empty LastOpenDir and a shown graph, so the data folder is proposed
    // and the clearing of the graph is seen again.
    for (const ConversionRow &row : rows) {
        SCOPED_TRACE(row.name);
        // Removed so that a target present at the report was written by this row.
        for (const QString &target : row.written)
            QFile::remove(path(target));
        global.LastOpenDir.clear();
        global.ExportWithoutHeader = row.withoutHeader;  // J-CAMP leaves it as it is
        showSavedGraph();
        dialogs.clear();
        // The equidistant export first shows its settings form, answered with the default; the
        // file dialog is then request 1, as the index below uses.
        if (row.conversion == Conversion::AsciiEquidistant)
            dialogs.answer(kEquiTitle);
        QStringList chosen;
        QStringList expectedTitle;
        for (const QString &c : row.chosen) {
            chosen << path(c);
            // The chart title is expected to list the chosen files' comments in the order of the
            // dialog.
            expectedTitle << comments.value(QFileInfo(c).fileName());
        }
        dialogs.answerFiles(QString::fromLatin1(row.title), chosen);
        QStringList titleAtReport;
        QStringList writtenAtReport;
        // Runs while the report is shown, capturing the title and files at that moment, before the
        // saved graph is cleared.
        dialogs.then(QString::fromLatin1(row.report), [&](const platform::DialogRequest &) {
            titleAtReport = chart.titleLines();
            for (const QString &target : row.written)
                if (exists(target))
                    writtenAtReport << target;
        });

        mainwindow::ConvertGraphicFiles(def, row.conversion);

        EXPECT_EQ(dialogs.unanswered(), 0u);
        // The bool picks index 1 for the equidistant row and 0 for the others.
        const platform::DialogRequest &asked = dialogs.requests()[row.conversion == Conversion::AsciiEquidistant];
        EXPECT_EQ(asked.caption, row.title);
        EXPECT_EQ(asked.value, global.DataDir) << "no conversion before: the data directory";
        EXPECT_EQ(asked.filterIndex, 3) << "the files of transmittance first";
        EXPECT_TRUE(asked.multiSelect);
        EXPECT_EQ(titleAtReport, expectedTitle);
        EXPECT_EQ(writtenAtReport, row.written);
        EXPECT_EQ(global.ExportWithoutHeader, row.withoutHeader);
        // The folder of the last file chosen: the equidistant row ends with other/c.ROHX and gives
        // other/, the rest end in data/.
        EXPECT_EQ(global.LastOpenDir, path(row.lastOpenDir)) << "the last file's folder";
        EXPECT_TRUE(savedGraphCleared());
    }
}

TEST_F(Conversions, TheSelectionIsPreviewedAndCancelStillClearsTheSavedGraphs)
{
    const QString a = spectrum("data/a.ROH", 0, "first");
    const QString b = spectrum("data/b.ROH", 1, "second");
    global.LastOpenDir = path("other/");
    showSavedGraph();
    QStringList preview;
    dialogs.then("Select one or more graphic files to convert to J-CAMP",
                 [&](const platform::DialogRequest &r) {
                     // Stands in for the user selecting both files; the chart title then previews
                     // their comments.
                     r.selectionChanged({a, b});
                     preview = chart.titleLines();
                 },
                 platform::mrCancel);

    mainwindow::ConvertGraphicFiles(def, Conversion::Jcamp);

    // With LastOpenDir set, the dialog starts there instead of in the data folder.
    EXPECT_EQ(dialogs.requests().front().value, path("other/")) << "the folder of the last conversion";
    EXPECT_EQ(dialogs.shown().size(), 1) << "no report";
    EXPECT_EQ(preview, (QStringList{"a.roh: first", "b.roh: second"}));
    EXPECT_TRUE(savedGraphCleared());
    EXPECT_FALSE(exists("data/a.dx"));
    // A cancelled conversion leaves LastOpenDir as it was and writes nothing.
    EXPECT_EQ(global.LastOpenDir, path("other/"));
}

TEST_F(Conversions, AFileThatCannotBeConvertedEndsTheConversionAfterTheFilesBeforeIt)
{
    spectrum("data/a.ROH", 0, "first");
    spectrum("data/c.ROH", 1, "third");
    // Bytes that are no spectrum, in the middle of the three chosen files.
    kit::WriteFileBytes(path("data/b.ROH"), "damaged");
    dialogs.answerFiles(kToAscii, {path("data/a.ROH"), path("data/b.ROH"), path("data/c.ROH")});
    dialogs.answer("b.ROH");

    // The thrown error is shown as an error dialog; a.ROH was already written, and c.ROH after it
    // is not attempted.
    platform::RunHandler([this] { mainwindow::ConvertGraphicFiles(def, Conversion::Ascii); });

    EXPECT_EQ(dialogs.requests().back().type, platform::MsgDlgType::Error) << "no report of converted files";
    EXPECT_TRUE(exists("data/a.trt"));
    EXPECT_FALSE(exists("data/c.trt"));
    EXPECT_TRUE(global.LastOpenDir.isEmpty());
}

TEST_F(Conversions, TheFirstEquidistantExportWritesEquiIniAndItsCancelEndsTheCommandAtOnce)
{
    showSavedGraph();
    QStringList edits;
    QByteArray fileAtDialog;
    dialogs.then(kEquiTitle,
                 [&](const platform::DialogRequest &r) {
                     auto *form = qobject_cast<mainwindow::TequiF *>(r.form);
                     ASSERT_NE(form, nullptr);
                     edits = {form->edtStartWavEqui->text(), form->edtStopWavEqui->text(),
                              form->edtIntervalEqui->text()};
                     fileAtDialog = bytes("equi.ini");
                 },
                 platform::mrCancel);

    mainwindow::ConvertGraphicFiles(def, Conversion::AsciiEquidistant);

    // Without equi.ini the form shows the defaults 200, 1100 and 1 with two decimals.
    EXPECT_EQ(edits, (QStringList{"200.00", "1100.00", "1.00"}));
    const QByteArray defaults = " 2.00000000000000E+0002\r\n 1.10000000000000E+0003\r\n 1.00000000000000E+0000\r\n";
    EXPECT_EQ(fileAtDialog, defaults) << "written before the dialog";
    EXPECT_EQ(bytes("equi.ini"), defaults);
    // Cancelling the settings form ends the command before the file dialog, and the saved graph
    // stays shown.
    EXPECT_EQ(dialogs.shown().size(), 1) << "no file dialog";
    EXPECT_FALSE(savedGraphCleared());
}

TEST_F(Conversions, OkTakesTheTypedGridOrStaysOpenOnAValueTheExportCouldNotUse)
{
    struct Typed {
        const char *start, *stop, *interval;
        double startNm, stopNm, intervalNm;  // afterwards, from 200, 1100 and 1
        const char *message;                 // "" none
        const char *intervalLine;            // of equi.ini
    };
    // Near 1100 nm a four-byte float moves in steps of 2^-13 nm = 0.000122 nm.
    const Typed cases[] = {
        {"400", "500,5", "0,5", 400, 500.5, 0.5, "", " 5.00000000000000E-0001"},
        // A grid runs upward, by a distance that leaves a point within its span.
        {"900", "300", "2", 200, 1100, 1, "300 is not a valid value (above 900.00).", " 1.00000000000000E+0000"},
        {"500", "500", "2", 200, 1100, 1, "500 is not a valid value (above 500.00).", " 1.00000000000000E+0000"},
        {"200", "1100", "2000", 200, 1100, 1, "2000 is not a valid value (above 0 and at most 900.00).",
         " 1.00000000000000E+0000"},
        {"200", "1100", "1E39", 200, 1100, 1, "1E39 is not a valid value (above 0 and at most 900.00).",
         " 1.00000000000000E+0000"},
        {"200", "1100", "900", 200, 1100, 900, "", " 9.00000000000000E+0002"},
        {"x", "1100", "1", 200, 1100, 1, "x is not a valid value (-3.4E+38 to 3.4E+38).", " 1.00000000000000E+0000"},
        {"200", "1100", "0", 200, 1100, 1, "0 is not a valid value (above 0 and at most 900.00).", " 1.00000000000000E+0000"},
        {"200", "1100", "-1", 200, 1100, 1, "-1 is not a valid value (above 0 and at most 900.00).",
         " 1.00000000000000E+0000"},
        // 9 and 4.5 million points: more than a table may hold, whatever else is wrong.
        {"200", "1100", "0.0001", 200, 1100, 1,
         "0.0001 is not a valid value (at most 1000000 points from start to stop).", " 1.00000000000000E+0000"},
        {"1099", "1100", "0.0002", 1099, 1100, 0.0002, "", " 2.00000000000000E-0004"},
        {"200", "1100", "0.0002", 200, 1100, 1,
         "0.0002 is not a valid value (at most 1000000 points from start to stop).", " 1.00000000000000E+0000"},
        // 75 points, but below 2^-13 nm, the step of the grid's numbers at 1099.999 nm.
        {"1099.99", "1100", "0.00012", 200, 1100, 1,
         "0.00012 is not a valid value (at least 0.0001220703 nm near 1099.999 nm).", " 1.00000000000000E+0000"},
        // Near 0.6 nm the step is 2^-24 nm: as typed it moves the grid, as "equi.ini" keeps it
        // (15 digits) it would not; so is a start beyond the grid's four-byte numbers refused.
        // From 0.5 to 0.599 nm that makes 1.66 million steps; a grid whose only point below the
        // stop is 0.75 nm shows the step itself.
        {"0.5", "0.6", "5.9604644775390625E-08", 200, 1100, 1,
         "5.9604644775390625E-08 is not a valid value (at most 1000000 points from start to stop).",
         " 1.00000000000000E+0000"},
        {"0.75", "0.7500001", "5.9604644775390625E-08", 200, 1100, 1,
         "5.9604644775390625E-08 is not a valid value (at least 5.960464e-08 nm near 0.75 nm).",
         " 1.00000000000000E+0000"},
        {"1E39", "1100", "1", 200, 1100, 1, "1E39 is not a valid value (-3.4E+38 to 3.4E+38).", " 1.00000000000000E+0000"},
        // A refused value leaves the dialog open; cancelled then, nothing is taken or exported.
        {"200", "1100", "5 nm", 200, 1100, 1, "5 nm is not a valid value (above 0 and at most 900.00).",
         " 1.00000000000000E+0000"},
    };
    for (const Typed &t : cases) {
        SCOPED_TRACE(t.interval);
        // Without the file, each case starts from the defaults, which are written before the form
        // opens.
        QFile::remove(path("equi.ini"));
        dialogs.clear();
        // Types the case's values into the first showing of the form, then answers it with the
        // default so that OK is tried.
        dialogs.then(kEquiTitle, [&t](const platform::DialogRequest &r) {
            auto *form = qobject_cast<mainwindow::TequiF *>(r.form);
            form->edtStartWavEqui->setText(QString::fromLatin1(t.start));
            form->edtStopWavEqui->setText(QString::fromLatin1(t.stop));
            form->edtIntervalEqui->setText(QString::fromLatin1(t.interval));
        });

        const bool refused = *t.message;
        // A refused value shows its message and leaves the form open; this second answer for the
        // same caption cancels it.
        if (refused)
            dialogs.answer(kEquiTitle, platform::mrCancel);
        // True only when OK took the three values.
        EXPECT_EQ(mainwindow::EditEquidistantSettings(), !refused);

        EXPECT_EQ(global.EquiStartWavelength, t.startNm);
        EXPECT_EQ(global.EquiStopWavelength, t.stopNm);
        EXPECT_EQ(global.EquiInterval, t.intervalNm);
        // Index 0 is the form itself, so index 1 is the refusal message, or an empty string when
        // nothing was refused.
        EXPECT_EQ(dialogs.shown().value(1), QString::fromLatin1(t.message)) << dialogs.shown().value(1).toStdString();
        // Refused cases still find the default interval, because equi.ini was written before the
        // form opened.
        EXPECT_EQ(kit::ReadTextLines(path("equi.ini")).value(2), t.intervalLine);
    }
}

// The dialog shows the grid with two decimals: an edit left as shown keeps the value in use, not
// the rounded text (an interval of 0.0002 nm shows "0.00").
TEST_F(Conversions, AnEquidistantGridShownRoundedIsKeptByAnOkThatChangesNothing)
{
    // 1099 to 1100 nm in steps of 0.0002 nm is 5000 points, so this grid is valid, yet it displays
    // as "0.00".
    kit::WriteFileBytes(path("equi.ini"), " 1.09900000000000E+0003\r\n 1.10000000000000E+0003\r\n 2.00000000000000E-0004\r\n");
    QStringList edits;
    dialogs.then(kEquiTitle, [&](const platform::DialogRequest &r) {
        auto *form = qobject_cast<mainwindow::TequiF *>(r.form);
        edits = {form->edtStartWavEqui->text(), form->edtStopWavEqui->text(), form->edtIntervalEqui->text()};
    });
    EXPECT_TRUE(mainwindow::EditEquidistantSettings());
    EXPECT_EQ(edits, (QStringList{"1099.00", "1100.00", "0.00"}));
    EXPECT_EQ(dialogs.shown(), QStringList{kEquiTitle}) << "nothing refused";
    // The interval in use stays 0.0002; it does not become the 0.00 that is shown.
    EXPECT_EQ(global.EquiInterval, 0.0002);
    EXPECT_EQ(kit::ReadTextLines(path("equi.ini")).value(2), " 2.00000000000000E-0004");
}

TEST_F(Conversions, ADamagedEquiIniIsKeptAsideAndTheDialogOpensOnTheDefaults)
{
    struct Case {
        QByteArray file;
        QString reason;
    };
    // Each file is refused for its first bad line, including values that are readable but that the
    // export would refuse, such as a zero interval or an infinite stop.
    const Case cases[] = {
        {"300\r\nfar\r\n2\r\n", QStringLiteral("Invalid numeric input in \"%1\", line 2: \"far\"")},
        {"300\r\n900\r\n", QStringLiteral("Read beyond end of file \"%1\": line 3 is missing")},
        // A grid the export would refuse.
        {"200\r\n1100\r\n0\r\n", QStringLiteral("Invalid numeric input in \"%1\", line 3: \"0\"")},
        {"200\r\n+Inf\r\n1\r\n", QStringLiteral("Invalid numeric input in \"%1\", line 2: \"+Inf\"")},
    };
    const QByteArray defaults = " 2.00000000000000E+0002\r\n 1.10000000000000E+0003\r\n 1.00000000000000E+0000\r\n";
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        QFile::remove(path("equi.ini.damaged"));
        kit::WriteFileBytes(path("equi.ini"), c.file);
        dialogs.clear();
        // The report names the file, where it was kept and the reason, with the file's path filled
        // into the reason.
        dialogs.answer("Settings files that could not be read were reset to their defaults:\nequi.ini, kept as "
                       "equi.ini.damaged: " + c.reason.arg(path("equi.ini")));
        QStringList edits;
        dialogs.then(kEquiTitle, [&](const platform::DialogRequest &r) {
            auto *form = qobject_cast<mainwindow::TequiF *>(r.form);
            edits = {form->edtStartWavEqui->text(), form->edtStopWavEqui->text(), form->edtIntervalEqui->text()};
            // The changed stop is written to a fresh equi.ini on OK, as the byte comparison below
            // checks.
            form->edtStopWavEqui->setText("950");
        });

        EXPECT_TRUE(mainwindow::EditEquidistantSettings());
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(edits, (QStringList{"200.00", "1100.00", "1.00"}));
        EXPECT_EQ(bytes("equi.ini.damaged"), c.file);
        EXPECT_EQ(bytes("equi.ini"), QByteArray(defaults).replace(" 1.10000000000000E+0003", " 9.50000000000000E+0002"));
        // The file written is taken at the next export.
        dialogs.clear();
        dialogs.answer(kEquiTitle, platform::mrCancel);
        // The second opening reads 950 from the new file, with only the form shown.
        EXPECT_FALSE(mainwindow::EditEquidistantSettings());
        EXPECT_EQ(dialogs.shown(), QStringList{kEquiTitle});
        EXPECT_EQ(global.EquiStopWavelength, 950);
    }
}

// An "equi.ini" the system refuses to let be read (its mode 0, root's override laid down): the
// dialog opens on the defaults with the refusal told, and the grid typed and taken with OK is
// written once the user said to replace the file, so that the next opening reads it, nothing told.
TEST_F(Conversions, AnEquiIniTheSystemRefusedReadsAgainOnceOkWroteIt)
{
    kit::WriteFileBytes(path("equi.ini"), " 3.00000000000000E+0002\r\n 1.10000000000000E+0003\r\n 1.00000000000000E+0000\r\n");
    testsupport::UnreadableFiles unreadable({path("equi.ini")});
    // Stops the test when the file is still readable, for example when the system lets it be read
    // despite its mode.
    ASSERT_TRUE(unreadable.refusing());
    QStringList edits;
    const auto opening = [&](const QString &start) {
        // Captures start by value because the form is shown after opening() returns; edits is
        // shared with the test.
        dialogs.then(kEquiTitle, [&edits, start](const platform::DialogRequest &r) {
            auto *form = qobject_cast<mainwindow::TequiF *>(r.form);
            edits = {form->edtStartWavEqui->text(), form->edtStopWavEqui->text(), form->edtIntervalEqui->text()};
            if (!start.isEmpty())
                form->edtStartWavEqui->setText(start);
        });
    };
    dialogs.answer("Settings files that could not be read were reset to their defaults:\nequi.ini, left as it is: "
                   "Cannot open \"" + path("equi.ini") + "\": Permission denied");
    opening("400");
    // Asks whether to replace the unreadable file; Yes lets OK write the typed start of 400.
    dialogs.answer("equi.ini could not be read and was left as it is", platform::mrYes);
    EXPECT_TRUE(mainwindow::EditEquidistantSettings());
    EXPECT_EQ(edits, (QStringList{"200.00", "1100.00", "1.00"}));
    EXPECT_EQ(dialogs.unanswered(), 0u);

    dialogs.clear();
    opening({});
    EXPECT_TRUE(mainwindow::EditEquidistantSettings());
    // The next opening reads back the 400 written after the Yes.
    EXPECT_EQ(edits, (QStringList{"400.00", "1100.00", "1.00"}));
    EXPECT_EQ(dialogs.shown(), QStringList{kEquiTitle}) << "nothing told";
}

TEST_F(Conversions, ToExcelFramesTheWorkbookConversionAndRemembersTheFirstFilesFolder)
{
    // Records the files the conversion hands to the desktop instead of opening them.
    testsupport::DesktopRecorder desktop;
    // Clears the spreadsheet session and the automation globals before and after, so that no
    // workbook or setting carries over between tests.
    auto resetSpreadsheet = [] {
        xl::AttachOrStart().Reset();
        files::ExcelApp = nullptr;
        files::ExcelWorkbook = nullptr;
        files::ExcelSheet = nullptr;
        files::ExcelStore = files::TExcelStore{};
        files::xlauto = files::TxlautoFields{};
    };
    resetSpreadsheet();
    core::SetFixedText(global.SecureBlocks[0].SerialNumber, QStringLiteral("SER0"));
    core::SetFixedText(global.SecureBlocks[1].SerialNumber, QStringLiteral("SER1"));
    const QStringList chosen = {spectrum("data/b.ROH", 0, "second"), spectrum("data/a.ROH", 0, "first"),
                                spectrum("other/c.ROH", 1, "third")};
    // The progress form the Excel conversion uses; it ends hidden, keeping the title and label it
    // was given.
    core::TCloseQuintelleF progress;
    showSavedGraph();
    dialogs.answerFiles("Select one or more graphic files to open in Excel", chosen);

    mainwindow::ConvertGraphicFiles(def, Conversion::Excel);

    EXPECT_EQ(dialogs.shown(), QStringList{"Select one or more graphic files to open in Excel"}) << "no report";
    EXPECT_FALSE(progress.isVisible());
    EXPECT_EQ(progress.windowTitle(), "Convert to Excel");
    EXPECT_EQ(progress.Label1->text(), "Opening Excel ");
    // The first chosen file is b.ROH in data/, so that folder is kept; other/c.ROH, chosen last,
    // is not.
    EXPECT_EQ(global.LastOpenDir, path("data/"));
    EXPECT_TRUE(savedGraphCleared());
    const QString book = path("data/Book1.xlsx");
    ASSERT_EQ(desktop.opened(), QStringList{book});
    xl::Workbook &workbook = xl::AttachOrStart().OpenWorkbook(book);
    ASSERT_EQ(workbook.SheetCount(), 2);
    // The two data/ files of channel 0 share sheet 1 in name order, and c.ROH of channel 1 is on
    // sheet 2.
    EXPECT_EQ(workbook.Sheet(1).Value(1, 2).Text, "a.ROH") << "sorted";
    EXPECT_EQ(workbook.Sheet(1).Value(1, 3).Text, "b.ROH");
    EXPECT_EQ(workbook.Sheet(2).Value(1, 2).Text, "c.ROH");
    resetSpreadsheet();
}

TEST_F(Conversions, ExcelEnableLoadsXlaIniWhenSwitchedOnAndSettingsShowsTheExcelForm)
{
    // The second line, 250, is read into ScansToLog when the item is switched on.
    kit::WriteFileBytes(path("xla.ini"), "0\r\n250\r\n7\r\ncont.xlsx\r\nspectra.xls\r\n");
    mainwindow::ExcelEnable1Click();
    EXPECT_TRUE(MainUi().checked(ui::ExcelEnable1));
    EXPECT_EQ(files::xlauto.ScansToLog, 250);

    kit::WriteFileBytes(path("xla.ini"), "0\r\n300\r\n7\r\ncont.xlsx\r\nspectra.xls\r\n");
    mainwindow::ExcelEnable1Click();
    EXPECT_FALSE(MainUi().checked(ui::ExcelEnable1));
    // Switching the item off leaves the settings read earlier.
    EXPECT_EQ(files::xlauto.ScansToLog, 250) << "not read when switched off";

    mainwindow::Txlautofrm form;
    ASSERT_FALSE(form.isVisible());
    // The Excel form is shown without a modal wait, so no dialog is recorded.
    mainwindow::Settings1Click();
    EXPECT_TRUE(form.isVisible());
    EXPECT_TRUE(dialogs.shown().isEmpty()) << "shown without waiting";
    // Reset so that the settings read here do not carry into later tests.
    files::xlauto = files::TxlautoFields{};
}

} // namespace conversions_test
