/*
 * Drives the whole program from start to close through RunProgram, with instruments declared
 * through platform::virt, dialogs answered by ScriptedDialogs or a DialogResponder, and a
 * temporary working folder for the settings files. The MainBlock fixture resets the virtual
 * instruments, core::global and the window model around each test, and restart() repeats the last
 * two between runs inside one test while the folder's files and the declared instruments stay.
 * closeWhenRunning polls every 5 ms and posts WM_CLOSE once the main window shows inside a running
 * message loop, optionally sampling state just before. Tests then check the exit code, the dialogs
 * shown, and the files left behind: damaged files kept aside, refused files left untouched,
 * backups, and the order in which forms are created.
 */
#include "colour/colourapplication.h"
#include "core/device/TSelectSpectrometerForm.h"
#include "core/device/TWelcomeF.h"
#include "core/device/TfrmSelectPort.h"
#include "core/device/devicebackup.h"
#include "core/device/wavecalfiles.h"
#include "core/settings/irrtimesettings.h"
#include "desktop_recorder.h"
#include "device_fixture.h"
#include "history/historyapplication.h"
#include "irradiance/irradianceapplication.h"
#include "mainwindow/commands/TAutoSaveForm.h"
#include "mainwindow/commands/TPassWordForm.h"
#include "mainwindow/commands/TSaveDialog.h"
#include "mainwindow/commands/Tautostart.h"
#include "mainwindow/commands/TsatlogF.h"
#include "mainwindow/commands/Txlautofrm.h"
#include "mainwindow/tools/TBaselineCorrectionF.h"
#include "mainwindow/tools/TFunctionKeyMethodF.h"
#include "mainwindow/tools/TLaserWavF.h"
#include "mainwindow/tools/TStabilityF.h"
#include "mainwindow/tools/TVScaleXY.h"
#include "mainwindow/chart/mainchartcursor.h"
#include "mainwindow/window/TForm1.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartaxis.h"
#include "mainwindow/window/mainblock.h"
#include "modes/modesapplication.h"
#include "platform/ioerror.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "platform/winmsg.h"
#include "platform/workbook/workbook.h"
#include "scripted_dialogs.h"
#include "service/serviceapplication.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/textfile.h"
#include "state/settingsfiles.h"
#include "state/windowmodel.h"
#include "system_refusal.h"
#include "temp_workdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QThread>
#include <QTimer>
#include <array>
#include <cstring>
#include <limits>
#include <map>
#include <gtest/gtest.h>

namespace mainblock_test {

using namespace mainwindow;
namespace virt = platform::virt;

// Each test gets its own working folder (dir), a DrivenClock and scripted dialog answers; poster
// is the timer behind closeWhenRunning, and closedRunning records that it closed the window while
// the message loop ran.
class MainBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Clears declared instruments, globals and window state so that devices, settings or forms
        // from an earlier test cannot leak into this one.
        virt::Reset();
        core::global = core::Global{};
        testsupport::ResetWindowModel();
    }
    void TearDown() override
    {
        // Repeated after the test because RunProgram leaves globals such as ProgramClosing set,
        // and later tests assume the defaults.
        virt::Reset();
        core::global = core::Global{};
        testsupport::ResetWindowModel();
    }

    // Answers the Select Port dialog with one of its options.
    void choose(int option)
    {
        // The handler sets the option on the form before the dialog returns; in these tests
        // choose(2) leads to a simulation run and choose(3) ends the program during creation.
        dialogs.then("frmSelectPort", [option](const platform::DialogRequest &) {
            core::frmSelectPort->setItemIndex(option);
        });
    }

    // Closes the main window through the message seam once the message loop runs; atRun looks
    // at the running program first.
    void closeWhenRunning(std::function<void()> atRun = {})
    {
        // The connection lives until restart() disconnects the timer or the fixture is destroyed,
        // so a test should call this once per run.
        QObject::connect(&poster, &QTimer::timeout, [this, atRun] {
            // loopLevel() > 0 separates a window shown inside the running message loop from one
            // shown during creation; without it a close could land before the loop and hide a run
            // that never reached it.
            if (Form1 && Form1->isVisible() && QThread::currentThread()->loopLevel() > 0) {
                // closedRunning is false only on the first tick that closes, so atRun samples
                // state exactly once even if several ticks pass before WM_CLOSE ends the loop.
                if (!closedRunning && atRun)
                    atRun();
                closedRunning = true;
                platform::PostMessage(Form1, platform::WM_CLOSE, 0, 0);
            }
        });
        // 5 ms between polls; the timer keeps running after the close, and the guard above makes
        // later ticks harmless once Form1 is gone.
        poster.start(5);
    }
    // The program run once more, as after a restart in the same folder.
    void restart()
    {
        // Drops the previous run's handler; without this, the next closeWhenRunning would leave
        // two handlers and two atRun samplers connected.
        poster.disconnect();
        closedRunning = false;
        // Files in dir and the declared instruments are kept (virt::Reset is not called), so the
        // next RunProgram reads what the previous run wrote.
        core::global = core::Global{};
        testsupport::ResetWindowModel();
    }

    testsupport::TempWorkDir dir;
    platform::DrivenClock clock;
    testsupport::ScriptedDialogs dialogs;
    QTimer poster;
    bool closedRunning = false;
};

TEST_F(MainBlock, CreatesTheMainWindowFirst)
{
    // FormList gives the forms in creation order, so the front entry is the first created.
    const auto forms = FormList();
    ASSERT_FALSE(forms.empty());
    EXPECT_EQ(forms.front().className, "TForm1");
    QStringList names;
    for (const auto &f : forms)
        names << f.className;
    // removeDuplicates returns how many entries it removed, so 0 means that no class is created
    // twice.
    EXPECT_EQ(names.removeDuplicates(), 0);
    EXPECT_LT(names.indexOf("TfrmSelectPort"), names.indexOf("TfrmExtTrig"))
        << "the port dialog exists when the reconnection loop runs";
}

TEST_F(MainBlock, RunsInSimulationUntilTheMainWindowReceivesWMClose)
{
    choose(2);
    closeWhenRunning();
    // Simulation was chosen at the Select Port dialog, yet the run still ends with 0 and leaves
    // one active channel.
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Form1, nullptr) << "forms are freed at the end";
    EXPECT_EQ(core::global.NrOfChannels, 1);
    EXPECT_EQ(core::global.ChannelActive[0], 1);
    EXPECT_TRUE(core::global.ProgramClosing);
    EXPECT_TRUE(core::global.ScopeData.empty()) << "the spectrum arrays are freed at close";
}

TEST_F(MainBlock, AWorkbookNotYetHandedOverIsWrittenAtExit)
{
    testsupport::DesktopRecorder desktop;
    platform::xl::Application &spreadsheet = platform::xl::AttachOrStart();
    // AttachOrStart returns a shared instance, so Reset clears what earlier tests left; it is
    // reset again at the end for the same reason.
    spreadsheet.Reset();
    spreadsheet.SetOutputDirectory(dir.path());
    // The workbook is filled but never saved before the run; at exit it must be written under its
    // default name in the output directory and opened on the desktop.
    spreadsheet.AddWorkbook().Sheet(1).Cells(1, 1).SetValue(QStringLiteral("logged"));
    choose(2);
    closeWhenRunning();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(desktop.opened(), QStringList{dir.file("Book1.xlsx")});
    EXPECT_EQ(spreadsheet.OpenWorkbook(dir.file("Book1.xlsx")).Sheet(1).Value(1, 1).Text, "logged");
    spreadsheet.Reset();
}

TEST_F(MainBlock, WithAnInstrumentNoReconnectionDialogIsShown)
{
    virt::InstrumentDeclaration instrument;
    instrument.serial = "RUN1";
    instrument.name = "Bench";
    ASSERT_TRUE(virt::AddInstrument(instrument));
    // No Select Port answer is scripted here: with an instrument present the run goes straight to
    // the main window.
    closeWhenRunning();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_FALSE(core::global.SimulationMode);
    // RUN1.ini only exists after the close, as the folder starts empty.
    EXPECT_TRUE(QFile::exists(dir.file("RUN1.ini"))) << "settings saved at close";
    EXPECT_EQ(virt::CallLog().last(), "QVX_Done()");
}

TEST_F(MainBlock, DamagedSettingsFilesAreKeptAsideAndNamedInOneMessageAtTheEndOfTheStart)
{
    for (const char *serial : {"DMG1", "DMG2"}) {
        virt::InstrumentDeclaration instrument;
        instrument.serial = serial;
        ASSERT_TRUE(virt::AddInstrument(instrument));
    }
    // Each cut short; an earlier damaged prefs.ini is there already.
    const std::map<QString, QByteArray> damaged = {
        {"prefs.ini", QByteArray(100, '\0')}, {"DMG1.ini", "0\r\n"}, {"lines.ini", "255\r\n1\r\n"}, {"merge.ini", "1\r\n"}};
    for (const auto &[name, bytes] : damaged)
        kit::WriteFileBytes(dir.file(name), bytes);
    // With prefs.ini.damaged already taken, the new copy has to go to prefs.ini.damaged2, and this
    // earlier file must stay as it is.
    kit::WriteFileBytes(dir.file("prefs.ini.damaged"), "earlier");

    const QString reset = QStringLiteral("Settings files that could not be read were reset to their defaults:");
    // One answer for the reset message; shown() must then hold exactly this one dialog, listing
    // every file.
    dialogs.answer(reset);
    closeWhenRunning();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(closedRunning);
    ASSERT_EQ(dialogs.shown().size(), 1) << dialogs.shown().join(" | ").toStdString();
    const QStringList lines = dialogs.shown().first().split('\n');
    // Five lines: the heading plus one line for each of the four damaged files.
    EXPECT_EQ(lines.size(), 5) << lines.join(" | ").toStdString();
    EXPECT_EQ(lines.first(), reset);
    for (const auto &[name, bytes] : damaged) {
        SCOPED_TRACE(name.toStdString());
        // For example, DMG1.ini is expected as DMG1.ini.damaged, but prefs.ini as
        // prefs.ini.damaged2 because .damaged exists.
        const QString keptAs = name + (name == "prefs.ini" ? ".damaged2" : ".damaged");
        EXPECT_EQ(lines.filter(name + ", kept as " + keptAs + ": ").size(), 1);
        EXPECT_EQ(kit::ReadFileBytes(dir.file(keptAs)), bytes);
        // The damaged bytes go only to the kept copy; the original name now holds the defaults
        // written in their place.
        EXPECT_NE(kit::ReadFileBytes(dir.file(name)), bytes) << "rewritten with the defaults";
    }
    EXPECT_EQ(kit::ReadFileBytes(dir.file("prefs.ini.damaged")), "earlier");
}

// A file's bytes; none when it is missing.
QByteArray bytesOf(const QString &path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, just like an empty file.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The scope range line of "<serial>.ini" as a number.
double scopeRangeLine(const QString &path)
{
    return QString::fromLatin1(bytesOf(path)).split("\r\n").value(2).trimmed().toDouble();
}

TEST_F(MainBlock, ADamagedCalibrationFileIsToldOnceAndLeavesBothInstrumentsOnTheirScales)
{
    for (const char *serial : {"VX1001", "VX1002"}) {
        virt::InstrumentDeclaration instrument;
        instrument.serial = serial;
        ASSERT_TRUE(virt::AddInstrument(instrument));
    }
    kit::BinaryWriter own;
    // Nine doubles make a whole calibration file of 72 bytes; the fifth, 300, is c0, the
    // wavelength of pixel 0.
    for (double v : {0.538174, -5.48e-05, 0.37536, -3.88e-05, 300.0, 0.25, 0.0, 0.0, 0.0})
        own.writeDouble(v);
    // 30 bytes hold three whole doubles and 6 bytes of the fourth, so VX1001's file is cut short
    // and must be refused as damaged.
    kit::WriteFileBytes(dir.file("VX1001.cfg"), own.bytes().left(30));
    kit::WriteFileBytes(dir.file("VX1002.cfg"), own.bytes());

    std::array<double, 2> firstWavelength{};
    int32_t maxCounts = 0;
    const QString reset = QStringLiteral("Settings files that could not be read were reset to their defaults:");
    dialogs.answer(reset);
    // Sampled while the loop runs, because the close frees the wavelength arrays and resets the
    // globals.
    closeWhenRunning([&] {
        firstWavelength = {core::global.WavelengthData[0][0], core::global.WavelengthData[1][0]};
        maxCounts = core::global.MaxCounts;
    });
    EXPECT_EQ(RunProgram(), 0);
    ASSERT_EQ(dialogs.shown().size(), 1) << dialogs.shown().join(" | ").toStdString();
    EXPECT_TRUE(dialogs.shown().first().startsWith(reset + "\nVX1001.cfg, kept as VX1001.cfg.damaged: "));
    EXPECT_EQ(bytesOf(dir.file("VX1001.cfg.damaged")), own.bytes().left(30));
    // Pixel 0 lies at c0: the device's own 195 nm, and 300 nm from the other device's file.
    EXPECT_EQ(firstWavelength, (std::array<double, 2>{195.0, 300.0}));
    // 65536 is 2^16, the full 16-bit count range, reached for both devices even though one
    // calibration was refused.
    EXPECT_EQ(maxCounts, 65536);
    EXPECT_EQ(bytesOf(dir.file("VX1002.cfg")), own.bytes());
    for (const char *ini : {"VX1001.ini", "VX1002.ini"})
        EXPECT_EQ(scopeRangeLine(dir.file(ini)), 66000.0) << ini << ": the 16-bit scope range";

    // With the good file back, the next start is on the 16-bit scale as well.
    kit::WriteFileBytes(dir.file("VX1001.cfg"), own.bytes());
    // The instruments are still declared, so the second start finds the same two devices with both
    // files whole.
    restart();
    closeWhenRunning([&] { maxCounts = core::global.MaxCounts; });
    EXPECT_EQ(RunProgram(), 0);
    // dialogs was not cleared, so a count of 1 means that the second start showed no new message.
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(maxCounts, 65536);
    EXPECT_FALSE(core::MainUi().checked("Use16bitADCin14bitmode1"));
}

// Coefficients that a float holds, but wavelengths that do not (from pixel 2 on): the file is
// refused as a damaged one, and the window works on the device's own scale.
TEST_F(MainBlock, ACalibrationWhoseWavelengthsAreNotFiniteIsRefusedAsADamagedOne)
{
    virt::InstrumentDeclaration instrument;
    instrument.serial = "VX1001";
    ASSERT_TRUE(virt::AddInstrument(instrument));
    kit::BinaryWriter file;
    // Same coefficients as above apart from c1 = 3e38: pixel 1 needs about 3e38 nm, under a
    // float's maximum of about 3.4e38, but pixel 2 needs about 6e38.
    for (double v : {0.538174, -5.48e-05, 0.37536, -3.88e-05, 300.0, 3e38, 0.0, 0.0, 0.0})
        file.writeDouble(v);
    kit::WriteFileBytes(dir.file("VX1001.cfg"), file.bytes());

    QString shown;
    double axisFrom = 0, axisTo = 0;
    const QString reset = QStringLiteral("Settings files that could not be read were reset to their defaults:");
    dialogs.answer(reset);
    // The cursor edit and the chart's bottom axis are read while the window is up, before the
    // close tears the chart down.
    closeWhenRunning([&] {
        shown = core::MainUi().text("EditWav");
        axisFrom = Form1->Chart1->bottomAxis().minimum();
        axisTo = Form1->Chart1->bottomAxis().maximum();
    });
    EXPECT_EQ(RunProgram(), 0);
    ASSERT_EQ(dialogs.shown().size(), 1) << dialogs.shown().join(" | ").toStdString();
    // The message names the file path and the first pixel, 2, whose wavelength the reader cannot
    // take.
    EXPECT_EQ(dialogs.shown().first(), reset + "\nVX1001.cfg, kept as VX1001.cfg.damaged: Invalid numeric input in \"" +
                                           dir.file("VX1001.cfg") +
                                           "\": the wavelength of pixel 2 does not rise above the one before");
    EXPECT_EQ(bytesOf(dir.file("VX1001.cfg.damaged")), file.bytes());
    // The device's 195 + 0.45 p - 1e-5 p^2 nm: 195 to 1074.25 nm over its 2048 pixels.
    EXPECT_EQ(core::ReadWavelengthCoefficients(dir.file("VX1001.cfg")),
              (std::array<double, 5>{195.0, double(0.45f), double(-1e-5f), 0, 0}));
    bool number = false;
    const double cursor = shown.toDouble(&number);
    // 1074.25 is pixel 2047, the last of 2048: 195 + 0.45 × 2047 − 1e-5 × 2047² = 195 + 921.15 −
    // 41.90 ≈ 1074.25, so the cursor must lie within the device's own range.
    EXPECT_TRUE(number && cursor >= 195 && cursor <= 1074.25) << shown.toStdString();
    EXPECT_NEAR(axisFrom, 195, 0.01);
    EXPECT_NEAR(axisTo, 1074.25, 0.01);
}

// Files the system does not let be read (here: their permission) are no damaged ones: each is
// told with the system's reason at the end of the start, the run goes on with the defaults (the
// device's own polynomial) and nothing is written over them, not even at the close; readable
// again, they are taken at the next start without a word.
TEST_F(MainBlock, SettingsFilesTheSystemRefusesAreToldAndLeftAsTheyAre)
{
    virt::InstrumentDeclaration instrument;
    instrument.serial = "VX1001";
    ASSERT_TRUE(virt::AddInstrument(instrument));
    closeWhenRunning();
    // The first run creates lines.ini and VX1001.ini with their defaults, so that changeLine has
    // lines to replace.
    EXPECT_EQ(RunProgram(), 0);
    // The user's own: a polynomial from 200 nm, the first curve's colour, the experiment's name.
    kit::BinaryWriter own;
    for (double v : {0.538174, -5.48e-05, 0.37536, -3.88e-05, 200.0, 0.44, 0.0, 0.0, 0.0})
        own.writeDouble(v);
    kit::WriteFileBytes(dir.file("VX1001.cfg"), own.bytes());
    // Lines are 1-based; splitting on '\n' leaves a '\r' at the end of each line, so the
    // replacement gets it back to keep the CRLF endings.
    const auto changeLine = [this](const char *name, int line, const QByteArray &text) {
        QList<QByteArray> lines = bytesOf(dir.file(name)).split('\n');
        lines[line - 1] = text + '\r';
        kit::WriteFileBytes(dir.file(name), lines.join('\n'));
    };
    changeLine("lines.ini", 1, "123");
    changeLine("VX1001.ini", 18, "mine");
    const QStringList names{"VX1001.cfg", "lines.ini", "VX1001.ini"};
    std::map<QString, QByteArray> before;
    QStringList paths;
    for (const QString &name : names) {
        // Snapshot of each file before the refused run, to prove that neither the start nor the
        // close wrote over them.
        before[name] = bytesOf(dir.file(name));
        paths << dir.file(name);
    }

    struct Seen {
        double firstWavelength = 0;
        int32_t colour = 0;
        QString experiment;
    } seen;
    const auto look = [&seen] {
        seen = {core::global.WavelengthData[0][0], core::global.ChartSeriesLines[0].Color, core::global.ExperimentName};
    };
    const QString reset = QStringLiteral("Settings files that could not be read were reset to their defaults:");
    restart();
    {
        // The refusal lasts until the block ends, so it covers this run only and the third run
        // reads the files normally.
        testsupport::UnreadableFiles unreadable(paths);
        // ASSERT stops the test where the refusal could not be set up, since the rest would pass
        // without testing anything.
        ASSERT_TRUE(unreadable.refusing());
        dialogs.answer(reset);
        closeWhenRunning(look);
        EXPECT_EQ(RunProgram(), 0);
    }
    ASSERT_EQ(dialogs.shown().size(), 1) << dialogs.shown().join(" | ").toStdString();
    // Each refused file gets its own line with the system's reason, all inside the one message.
    for (const QString &name : names)
        EXPECT_TRUE(dialogs.shown()[0].contains(
            '\n' + name + ", left as it is: Cannot open \"" + dir.file(name) + "\": Permission denied"))
            << dialogs.shown()[0].toStdString();
    // The defaults were used: polynomial from 195 nm, colour 255 and experiment "kelmora", not the
    // user's 200, 123 and "mine".
    EXPECT_EQ(seen.firstWavelength, 195.0) << "the device's own polynomial";
    EXPECT_EQ(seen.colour, 255);
    EXPECT_EQ(seen.experiment, "kelmora");
    for (const QString &name : names) {
        // Unchanged byte for byte, and no .damaged copy is made, because a refused file is not a
        // damaged one.
        EXPECT_EQ(bytesOf(dir.file(name)), before[name]) << name.toStdString();
        EXPECT_FALSE(QFile::exists(dir.file(name + ".damaged"))) << name.toStdString();
    }

    restart();
    closeWhenRunning(look);
    EXPECT_EQ(RunProgram(), 0);
    // dialogs kept the earlier message, so a count of 1 means that this start showed nothing new.
    EXPECT_EQ(dialogs.shown().size(), 1);
    EXPECT_EQ(seen.firstWavelength, 200.0);
    EXPECT_EQ(seen.colour, 123);
    EXPECT_EQ(seen.experiment, "mine");
}

// "curstep.ini" is read before every cursor step: with every descriptor in use it is not kept
// aside but told, once for the outage, and the steps go on with 0.5 nm; the user's steps come back
// with the descriptors.
TEST_F(MainBlock, ACursorStepWithEveryDescriptorInUseLeavesCurstepIniAsItIs)
{
    virt::InstrumentDeclaration instrument;
    instrument.serial = "VX1001";
    ASSERT_TRUE(virt::AddInstrument(instrument));
    const QString curstep = dir.file("curstep.ini");
    std::vector<double> steps;
    // One press of the cursor's right button; the step is the change in CursorWavelength, with the
    // start value taken as a float to match it.
    const auto step = [&steps] {
        const float from = core::global.CursorWavelength;
        Form1->crrightMouseDown({});
        steps.push_back(core::global.CursorWavelength - from);
    };
    QByteArray user;
    closeWhenRunning([&] {
        // The user's file, written while the program runs; the steps below show that 0.25 is the
        // step taken from it.
        kit::WriteTextLines(curstep, {" 2.50000000000000E-0001", " 2.50000000000000E+0000"});
        user = bytesOf(curstep);
        // Every step starts from a known position, 500, inside the device's range.
        SetCursorWavelength(500);
        // Two outages, each expected to show one message: two steps with no descriptors left, then
        // one step with them back.
        for (int outage = 0; outage < 2; ++outage) {
            // Scripted before each outage because each outage shows the message once, even though
            // two steps fail inside it.
            dialogs.answer("curstep.ini, left as it is: Cannot open \"" + curstep + "\": Too many open files");
            {
                // While this object lives the process has no free descriptors, so curstep.ini
                // cannot be opened; the steps fall back to 0.5.
                testsupport::DescriptorsInUse descriptors;
                step();
                step();
            }
            // Descriptors are free again, so the user's 0.25 step is read back.
            step();
        }
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.shown().size(), 2) << dialogs.shown().join(" | ").toStdString();
    // Per outage: 0.5 and 0.5 with no descriptors, then the user's 0.25, twice over.
    EXPECT_EQ(steps, (std::vector<double>{0.5, 0.5, 0.25, 0.5, 0.5, 0.25}));
    EXPECT_EQ(bytesOf(curstep), user);
    // Nothing such as curstep.ini.damaged was made, since the file was never unreadable in itself.
    EXPECT_TRUE(QDir(dir.path()).entryList({"curstep.ini.*"}, QDir::Files).isEmpty());
}

// A damaged "xla.ini" is told at the start and left as it is; the Excel Output Settings form is
// whole all the same and opens on the defaults.
TEST_F(MainBlock, ADamagedXlaIniLeavesTheExcelOutputSettingsFormWhole)
{
    virt::InstrumentDeclaration instrument;
    instrument.serial = "VX1001";
    ASSERT_TRUE(virt::AddInstrument(instrument));
    const QByteArray damaged = "0\r\nabc\r\n0\r\n" + dir.file("book.xls").toUtf8() + "\r\nb.xls\r\n";
    kit::WriteFileBytes(dir.file("xla.ini"), damaged);
    dialogs.answer("Invalid numeric input in \"" + dir.file("xla.ini") + "\", line 2: \"abc\"");
    QRect form, ok, cancel;
    bool workbookRow = true;
    QString scans;
    closeWhenRunning([&] {
        // Opens the Excel Output Settings form through its menu handler's name, just as the menu
        // would.
        Form1->runHandler(QStringLiteral("Settings1Click"));
        ASSERT_NE(xlautofrm, nullptr);
        ASSERT_TRUE(xlautofrm->isVisible());
        form = xlautofrm->rect();
        ok = xlautofrm->Button1->geometry();
        cancel = xlautofrm->Button2->geometry();
        // isVisibleTo asks whether each widget would show whenever the form does, so the workbook
        // row is checked apart from the form's own state.
        workbookRow = xlautofrm->lblZelk->isVisibleTo(xlautofrm) || xlautofrm->btnZelk->isVisibleTo(xlautofrm);
        scans = xlautofrm->Edit1->text();
        xlautofrm->close();
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(dialogs.shown().size(), 1) << dialogs.shown().join(" | ").toStdString();
    // The form keeps its full size and button places even though its settings file could not be
    // read.
    EXPECT_EQ(form.size(), QSize(520, 320));
    EXPECT_EQ(ok, QRect(170, 250, 80, 26));
    EXPECT_EQ(cancel, QRect(270, 250, 80, 26));
    EXPECT_FALSE(workbookRow);
    // 1000 scans is the default shown, since nothing was taken from the damaged file.
    EXPECT_EQ(scans, "1000");
    // The damaged file is not rewritten or kept aside; only the start's message tells of it.
    EXPECT_EQ(bytesOf(dir.file("xla.ini")), damaged);
}

TEST_F(MainBlock, AStartThatDidNotFinishWritesNoDeviceStateAtExit)
{
    for (const char *serial : {"VX1001", "VX1002"}) {
        virt::InstrumentDeclaration instrument;
        instrument.serial = serial;
        ASSERT_TRUE(virt::AddInstrument(instrument));
    }
    // VX1001 comes back blank; while its backup is put back, the start fails.
    core::DeviceConfig &blank = *virt::Eeprom("VX1001");
    // The backup holds the device's blank configuration, taken before the fields below are
    // changed.
    kit::WriteFileBytes(dir.file("VX1001.bak"), core::DeviceBackupBytes(blank));
    blank.DetectorType = 1;
    blank.WavelengthFit[0] = 270.0f;
    blank.WavelengthFit[1] = 2.83f;
    const core::DeviceConfig second = *virt::Eeprom("VX1002");
    // When the EEPROM read failure dialog appears, its handler throws an I/O error, so putting the
    // backup back fails partway through the start.
    dialogs.then("EEprom data read failure", [](const platform::DialogRequest &) {
        throw platform::EInOutError(QStringLiteral("Disk gone"));
    });
    // The thrown error's text is shown and must be answered before the start goes on.
    dialogs.answer("Disk gone");
    // Said once, before anything is set that would be lost at Exit.
    dialogs.answer("The start did not finish: the spectrometers' settings will not be saved when the program "
                   "closes.\rClose the program and start it again to keep what you set.");
    closeWhenRunning();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(closedRunning);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.shown().filter("The start did not finish").size(), 1);
    // The failed start writes no settings or backup for either device at the close, not even for
    // VX1002, which was unaffected.
    for (const char *file : {"VX1001.ini", "VX1002.ini", "VX1002.bak"})
        EXPECT_FALSE(QFile::exists(dir.file(file))) << file;
    // memcmp compares the whole configuration struct with the copy made before the run, so any
    // field written back would fail the test.
    EXPECT_EQ(std::memcmp(virt::Eeprom("VX1002"), &second, sizeof second), 0)
        << "the device keeps its own measurement settings";
}

// A start folder copied elsewhere, the one it was copied from gone: its files name a data folder
// that no longer exists. The start tells it once, naming everything that now goes to the copy's
// own data folder; neither Function Entry, left with Cancel, nor the next start tells it again.
TEST_F(MainBlock, AGoneDataFolderIsToldOnceAtTheStartNamingWhatNowGoesToTheStartFolders)
{
    // Registers the applications whose settings files, such as colchrt.ini, cootime.ini and
    // irrtime62.ini, appear in the list checked below.
    modes::RegisterModes();
    history::RegisterHistory();
    irradiance::RegisterIrradiance();
    colour::RegisterColour();
    service::RegisterService();
    for (const char *serial : {"VX1001", "VX1002"}) {
        virt::InstrumentDeclaration instrument;
        instrument.serial = serial;
        ASSERT_TRUE(virt::AddInstrument(instrument));
    }
    const QString entry = QStringLiteral("History Channel Function Entry");
    const auto openFunctionEntry = [&](int answer) {
        // The Function Entry dialog is answered with the given result; RunHandler then runs the
        // menu click that opens it.
        dialogs.then(entry, {}, answer);
        platform::RunHandler([] { Form1->runHandler(QStringLiteral("FunctionEntry1Click")); });
    };
    // The first run: Function Entry's OK writes "hcf.ini"; the irradiance time series' settings
    // are written as their page writes them.
    closeWhenRunning([&] {
        openFunctionEntry(platform::mrOk);
        // Writes the default irradiance time series settings for index 0 to irrtime62.ini, as that
        // page would.
        core::WriteIrrTimeSettings(core::SettingsPath(QStringLiteral("irrtime62.ini")), core::DefaultIrrTimeSettings(0));
    });
    ASSERT_EQ(RunProgram(), 0);
    // Both paths end with a slash, so a replace swaps only whole folder prefixes in the files.
    const QByteArray data = (dir.path() + "/data/").toUtf8();
    const QByteArray gone = (dir.path() + "/original/data/").toUtf8();
    // Returns, in name order, the files in dir whose bytes contain the given folder path.
    const auto filesNaming = [this](const QByteArray &folder) {
        QStringList names;
        for (const QFileInfo &file : QDir(dir.path()).entryInfoList(QDir::Files, QDir::Name))
            if (bytesOf(file.filePath()).contains(folder))
                names << file.fileName();
        return names;
    };
    const QStringList naming = filesNaming(data);
    ASSERT_EQ(naming, (QStringList{"VX1001.ini", "VX1002.ini", "colchrt.ini", "cootime.ini", "hcf.ini", "irrtime62.ini"}));
    // Rewrites each file so that it names a folder that was never created, as if copied from
    // elsewhere.
    for (const QString &name : naming)
        kit::WriteFileBytes(dir.file(name), bytesOf(dir.file(name)).replace(data, gone));

    restart();
    // Cleared so that the counts below cover only this run's dialogs.
    dialogs.clear();
    dialogs.answer("PathName in which last experiment has been saved");
    closeWhenRunning([&] { openFunctionEntry(platform::mrCancel); });
    ASSERT_EQ(RunProgram(), 0);
    // Two dialogs: the one message about the gone folder, then Function Entry, which was left with
    // Cancel and did not repeat it.
    ASSERT_EQ(dialogs.shown().size(), 2) << dialogs.shown().join(" | ").toStdString();
    QStringList told = dialogs.shown()[0].split('\n');
    EXPECT_EQ(told.takeFirst(), "PathName in which last experiment has been saved (" + gone +
                                    ") is not valid anymore. Experiments will be saved in the default data "
                                    "directory which is " + data);
    EXPECT_EQ(told.takeFirst(), "Saved there as well from now on:");
    // Sorted because the test does not fix the order of the listed files.
    told.sort();
    EXPECT_EQ(told, (QStringList{"the color chart results file \"labhcxyz.txt\"",
                                 "the color time series output file \"CooTime.dat\"",
                                 "the history output file \"History.dat\"",
                                 "the irradiance time series output file \"IrrTime.dat\""}));
    EXPECT_EQ(dialogs.shown()[1], entry);

    restart();
    dialogs.clear();
    closeWhenRunning();
    ASSERT_EQ(RunProgram(), 0);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join(" | ").toStdString();
    // After the second start, no file names the gone folder and every one of the six names the
    // copy's data folder again.
    EXPECT_EQ(filesNaming(gone), QStringList());
    EXPECT_EQ(filesNaming(data), naming);
}

// At Exit the configuration of VX1001 is backed up into "VX1001.bak". One the system does not let
// be read (here another detector's, a 3648-pixel type 5 of that serial number) is no damaged one:
// it is left as it is, byte for byte and not kept aside, and the user is told why no backup was
// written; "VX1001.ini" is written as ever.
TEST_F(MainBlock, ExitLeavesABackupTheSystemRefusesAsItIsAndTellsIt)
{
    virt::InstrumentDeclaration instrument;
    instrument.serial = "VX1001";
    ASSERT_TRUE(virt::AddInstrument(instrument));
    const QString backup = dir.file("VX1001.bak");
    // A valid backup of another detector with the same serial number, so only the refusal keeps it
    // from being read.
    const QByteArray foreign = core::DeviceBackupBytes(virt::MakeDeviceConfig(virt::Tcd1304Instrument("VX1001", "Other")));
    kit::WriteFileBytes(backup, foreign);
    {
        // The refusal covers the whole run, including the close, where the backup is written.
        testsupport::UnreadableFiles unreadable({backup});
        ASSERT_TRUE(unreadable.refusing());
        dialogs.answer("The backup of device VX1001 was not written: Cannot open \"" + backup + "\": Permission denied");
        closeWhenRunning();
        EXPECT_EQ(RunProgram(), 0);
    }
    EXPECT_TRUE(closedRunning);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    // The foreign backup is still there byte for byte, and no .damaged copy was made.
    EXPECT_TRUE(bytesOf(backup) == foreign);
    EXPECT_FALSE(QFile::exists(backup + ".damaged"));
    // The settings file is written at the close even though the backup could not be.
    EXPECT_TRUE(QFile::exists(dir.file("VX1001.ini")));
}

// A bottom axis typed at the very top of a float's range is kept as the float the device's
// settings file holds: written so at Exit, the next start reads it instead of setting it aside.
TEST_F(MainBlock, AGraphScaleAtTheTopOfAFloatIsWrittenAsTheFloatAndReadAtTheNextStart)
{
    virt::InstrumentDeclaration instrument;
    instrument.serial = "GS1";
    ASSERT_TRUE(virt::AddInstrument(instrument));
    closeWhenRunning([this] {
        dialogs.then("Change Graph Scale", [](const platform::DialogRequest &r) {
            // The second text is the bottom axis maximum, just above FLT_MAX in decimal yet
            // rounding to FLT_MAX as a float.
            qobject_cast<TVScaleXY *>(r.form)->setTexts({"200", "3.402823567797335E38", "0", "5000"});
        });
        ShowGraphScale();
    });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    // Index 11 is the 12th line of GS1.ini, written as FLT_MAX, 3.40282346638529E+38, in the
    // file's own number format.
    EXPECT_EQ(QString::fromLatin1(bytesOf(dir.file("GS1.ini"))).split("\r\n").value(11), " 3.40282346638529E+0038");

    restart();
    dialogs.clear();
    float savedMax = 0;
    closeWhenRunning([&] { savedMax = core::global.SavedBottomAxisMax; });
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join(" | ").toStdString();
    EXPECT_FALSE(QFile::exists(dir.file("GS1.ini.damaged")));
    // The next start reads the same float back, with no message and no .damaged copy.
    EXPECT_EQ(savedMax, std::numeric_limits<float>::max());
}

TEST_F(MainBlock, ChoosingCloseDuringCreationEndsWithoutRunningTheLoop)
{
    choose(3);
    closeWhenRunning();  // ends a loop that should not have run
    EXPECT_EQ(RunProgram(), 0);
    // The option chosen during creation ends the program before the message loop runs, so
    // closeWhenRunning never fires.
    EXPECT_FALSE(closedRunning);
    EXPECT_TRUE(core::global.SimulationMode);
}

// Answers every dialog with OK; the Select Port dialog with what atSelectPort chooses.
class AnswerEverything : public platform::DialogResponder {
public:
    // Installs itself as the dialog responder and keeps the previous one, restoring it in the
    // destructor, so these objects must be destroyed in the reverse order of creation.
    explicit AnswerEverything(std::function<int()> atSelectPort)
        : m_atSelectPort(std::move(atSelectPort)), m_previous(platform::SetDialogResponder(this))
    {
    }
    ~AnswerEverything() override { platform::SetDialogResponder(m_previous); }
    platform::DialogAnswer respond(const platform::DialogRequest &r) override
    {
        // Modal dialogs are recorded by caption, others by text, so a test can look for
        // "frmSelectPort" among the entries.
        shown << (r.kind == platform::DialogKind::Modal ? r.caption : r.text);
        if (r.caption == "frmSelectPort")
            core::frmSelectPort->setItemIndex(m_atSelectPort());
        // Every dialog is accepted with OK, so no damaged file's message can stop the start
        // waiting for an answer.
        return {platform::mrOk, {}, {}};
    }
    // Announcements need no answer and are only recorded.
    void announce(const platform::DialogRequest &r) override { shown << r.text; }
    QStringList shown;

private:
    std::function<int()> m_atSelectPort;
    platform::DialogResponder *m_previous;
};

TEST_F(MainBlock, ADamagedStartUpFileNeverStopsTheStart)
{
    // Where two instruments are: found at start, plugged in for a USB retry from the Select Port
    // dialog, or nowhere (the dialog then chooses the simulation).
    enum class Devices { AtStart, AtRetry, None };
    struct Case {
        const char *name;
        Devices devices;
        std::function<void()> damage;
        QString error;  // part of the error reported, when one must be
    };
    const QByteArray tenBytes(10, '\x01');
    // Returns a closure rather than writing now, so the damage is done inside the loop after that
    // case's folder was emptied.
    const auto write = [this](const char *name, const QByteArray &bytes) {
        return [this, name, bytes] { kit::WriteFileBytes(dir.file(name), bytes); };
    };
    const QByteArray garbage("abc\r\n");
    // Each case damages one file or setting; error holds a part of the message that must appear,
    // where the case has one.
    const std::vector<Case> cases = {
        {"calibration file", Devices::AtStart, write("DMG1.cfg", tenBytes), "DMG1.cfg"},
        {"calibration file at a retry", Devices::AtRetry, write("DMG1.cfg", tenBytes), "DMG1.cfg"},
        {"device settings", Devices::AtStart, write("DMG1.ini", garbage), {}},
        {"device backup", Devices::AtStart,
         [&] {
             // A damaged backup plus changed EEPROM fields, so that the start turns to the backup
             // and has to read it.
             kit::WriteFileBytes(dir.file("DMG1.bak"), tenBytes);
             core::DeviceConfig &eeprom = *virt::Eeprom("DMG1");
             eeprom.DetectorType = 1;
             eeprom.WavelengthFit[0] = 270.0f;
             eeprom.WavelengthFit[1] = 2.83f;
         },
         {}},
        {"prefs.ini", Devices::AtStart, write("prefs.ini", garbage), {}},
        {"lines.ini", Devices::AtStart, write("lines.ini", garbage), {}},
        {"curstep.ini", Devices::AtStart, write("curstep.ini", garbage), {}},
        {"merge.ini", Devices::AtStart, write("merge.ini", garbage), {}},
        {"digital.ini", Devices::AtStart, write("digital.ini", tenBytes), {}},
        {"analog.ini", Devices::AtStart, write("analog.ini", tenBytes), {}},
        {"oxygen.ini", Devices::AtStart, write("oxygen.ini", garbage), {}},
        {"libs.ini", Devices::AtStart, write("libs.ini", garbage), {}},
        {"comport.ini", Devices::None, write("comport.ini", garbage), {}},
        {"simulation.cfg", Devices::None, write("simulation.cfg", tenBytes), "simulation.cfg.damaged"},
        // A folder nobody can write to, whoever runs the tests.
        {"unwritable settings folder", Devices::AtStart, [] { ASSERT_TRUE(QDir::setCurrent("/proc")); },
         "/proc/DMG1.cfg"},
        {"library version no number", Devices::AtStart,
         [] {
             for (const char *serial : {"DMG1", "DMG2"})
                 virt::Eeprom(serial)->DetectorType = core::DetectorHam8378b;
         },
         {}},
    };
    const auto addInstruments = [](bool plugged) {
        for (const char *serial : {"DMG1", "DMG2"}) {
            virt::InstrumentDeclaration declared;
            declared.serial = serial;
            // Asked for only by the detectors of the last case.
            declared.libraryVersion = "x.y.0";
            ASSERT_TRUE(virt::AddInstrument(declared, plugged));
        }
    };
    // All cases run in one test, so each one resets instruments, globals, window state, the
    // current folder and the folder's files itself.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        virt::Reset();
        core::global = core::Global{};
        testsupport::ResetWindowModel();
        ASSERT_TRUE(QDir::setCurrent(dir.path()));
        for (const QString &f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.file(f));
        // AtStart declares the instruments plugged in; AtRetry declares them unplugged until the
        // Select Port answer plugs them in.
        if (c.devices != Devices::None)
            addInstruments(c.devices == Devices::AtStart);
        c.damage();
        // Chooses 2 (simulation) unless the case is AtRetry, where both devices are plugged in and
        // option 0 retries USB.
        AnswerEverything answers([&c] {
            if (c.devices != Devices::AtRetry)
                return 2;
            for (const char *serial : {"DMG1", "DMG2"})
                virt::Plug(serial);
            return 0;
        });

        // The main window is reached when it shows while the message loop runs.
        bool reached = false;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            if (Form1 && Form1->isVisible() && QThread::currentThread()->loopLevel() > 0) {
                reached = true;
                platform::PostMessage(Form1, platform::WM_CLOSE, 0, 0);
            }
        });
        watch.start(5);
        // After 20 s the loop exits with 1, so a case whose start hangs fails the EXPECT below
        // instead of blocking the test run.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(1); });
        watchdog.start(20000);
        EXPECT_EQ(RunProgram(), 0);
        EXPECT_TRUE(reached);
        const QString shown = answers.shown.join(" | ");
        // The Select Port dialog appears exactly when no instruments were found at the start.
        EXPECT_EQ(answers.shown.contains("frmSelectPort"), c.devices != Devices::AtStart) << shown.toStdString();
        if (!c.error.isEmpty()) {
            EXPECT_TRUE(shown.contains(c.error)) << shown.toStdString();
        }
    }
    // Leaves the fixture's folder current again, since the unwritable case switched it to /proc.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
}

TEST(Splash, AnnouncesTheStart)
{
    QWidget owner;
    auto *splash = new core::TWelcomeF(&owner);
    // The start line is hidden until the splash shows.
    EXPECT_FALSE(splash->Label(1)->isVisibleTo(splash));
    splash->show();
    EXPECT_EQ(splash->Label(1)->text(), "Starting Quintelle 7.5.0...");
    EXPECT_TRUE(splash->Label(1)->isVisibleTo(splash));
    EXPECT_EQ(splash->height(), 566);
    // The longest lines fit their labels in the system's font.
    for (const char *text : {"8 Ostrelon-USB2 spectrometers detected", "No Ostrelon-USB2 spectrometer detected",
                             "Serialnr 123456789, Status: Available"}) {
        splash->ShowLine(3, text);
        QLabel *label = splash->Label(3);
        // Each long line must fit its label's width in the label's own font, and the label must
        // end within the splash.
        EXPECT_LE(label->fontMetrics().horizontalAdvance(text), label->width()) << text;
        EXPECT_LE(label->geometry().right(), splash->width()) << text;
    }
    splash->close();
}

TEST_F(MainBlock, FormsAreCreatedInTheProgramsOrder)
{
    const QStringList order = {
        "TForm1", "TPassWordForm", "TChannelF", "TWLForm", "Terrorf", "TssForm", "TVScaleXY", "Tpeakform",
        "TSaveDialog", "Tintegralform", "Tdriftform", "TExttrigF", "THisFuncForm", "THisdrawForm", "Tcooform",
        "TlabchartF", "TKalform", "TLampform", "TIrradSelectOutputForm", "TFiberDialog", "TIntCalForm",
        "Tcooreftableform", "TColorExistsF", "Tfinddlg", "Tfindhlp", "TProcsetform", "TLADForm", "Txlautofrm",
        "TProcsetform2", "TAutoSaveForm", "TFWHMForm", "TOxForm", "Toxdisp", "TScripting", "Twst_editor",
        "TChemdisp", "Tcalibrationform", "TequiF", "TFileCtrls", "Tttform", "TLCHForm", "TStabilityF", "TTvdInfo",
        "TirrchartF", "TCloseQuintelleF", "TFOSChartF", "TFOSSettingsF", "TsatdetectF", "TsatlogF",
        "TirrSettingsForm", "TirrradioSetF", "TIrrChartInfoF", "TSelectSpectrometerForm", "TfrmSelectPort",
        "TLaserWavF", "TFunctionKeyMethodF", "TBaselineCorrectionF", "TInitFenlowF", "TDetectorTestF",
        "TDetectorDefaultsF", "TfrmSetDCP", "TKR4107_HardwareF", "TfrmSetFlashes", "TfrmSetPWM",
        "TfrmSetSaveParam", "TfrmExtTrig", "TfrmSVRTvd", "TfrmKR4107SVR", "TfrmKR4107LIBS", "TfrmLIBSProgress",
        "TStrayLightTestForm", "TStoreToRamF", "TForm3D", "TVoltageAlarmForm", "TfrmMerge", "Tautostart",
    };
    // 76 class names; a created class that is absent from the list gets index −1 and fails the
    // check below.
    ASSERT_EQ(order.size(), 76);
    int last = -1;
    // Each form must come later in the list than every form created before it; std::max keeps last
    // from falling back.
    for (const FormEntry &form : FormList()) {
        const int at = order.indexOf(form.className);
        EXPECT_GT(at, last) << form.className.toStdString() << " out of place";
        last = std::max(last, at);
    }
}

TEST_F(MainBlock, FormsThatNothingShowsExistAndStayHiddenThroughARun)
{
    virt::InstrumentDeclaration instrument;
    instrument.serial = "RUN2";
    instrument.name = "Bench";
    ASSERT_TRUE(virt::AddInstrument(instrument));
    std::vector<std::pair<QString, bool>> seen;  // form, shown
    bool loginEmpty = false;
    auto look = [&] {
        const std::vector<std::pair<const char *, QWidget *>> forms = {
            {"PassWordForm", PassWordForm},   {"SaveDialog", SaveDialog},
            {"AutoSaveForm", AutoSaveForm},   {"StabilityF", StabilityF},
            {"satlogF", satlogF},             {"SelectSpectrometerForm", core::SelectSpectrometerForm},
            {"autostart", autostart},         {"LaserWavF", LaserWavF},
            {"FunctionKeyMethodF", FunctionKeyMethodF}, {"BaselineCorrectionF", BaselineCorrectionF},
        };
        seen.clear();
        for (const auto &[name, form] : forms) {
            EXPECT_NE(form, nullptr) << name;
            seen.emplace_back(name, form && form->isVisible());
        }
        loginEmpty = PassWordForm && PassWordForm->EditName->text().isEmpty() &&
                     PassWordForm->EditPassword->text().isEmpty() &&
                     PassWordForm->EditPassword->echoMode() == QLineEdit::Password;
    };
    // A custom handler instead of closeWhenRunning: it waits for autostart, the last form in
    // creation order, so that every form exists before the look.
    QObject::connect(&poster, &QTimer::timeout, [&] {
        // seen.empty() makes the look and the close happen once, on the first tick with every form
        // created.
        if (Form1 && Form1->isVisible() && autostart && seen.empty()) {  // every form created
            look();
            platform::PostMessage(Form1, platform::WM_CLOSE, 0, 0);
        }
    });
    poster.start(5);
    EXPECT_EQ(RunProgram(), 0);
    // All ten forms listed in look were examined.
    ASSERT_EQ(seen.size(), 10u);
    for (const auto &[name, shown] : seen)
        EXPECT_FALSE(shown) << name.toStdString();
    EXPECT_TRUE(loginEmpty) << "the login form holds no user name or password";
    // These pointers are null once the program has closed, so the forms are freed at the end of
    // the run.
    EXPECT_EQ(PassWordForm, nullptr);
    EXPECT_EQ(autostart, nullptr);
    EXPECT_EQ(core::SelectSpectrometerForm, nullptr);
}

} // namespace mainblock_test
