/*
 * Tests the dark and reference save and load commands on virtual instruments through the shared
 * command fixture. Each test starts benches, scans some channels and scripts the dialog answers.
 * It then calls a core command and checks the global saved flags, the spectra held in memory and
 * the files on disk. Table tests loop over cases and call TearDown and SetUp between them, so each
 * case starts from fresh global state. ShutterDarkCommand covers the TTL-shutter path, where
 * ShutterDarkCycle in the scan processing saves the dark rather than the command.
 * DarkReferenceWhileMeasuring reads a saved file item by item to check the pixel range written
 * during a measurement.
 */
#include "commands_fixture.h"
#include "core/acquisition/startstop.h"
#include "core/acquisition/darkref.h"
#include "core/acquisition/shutterdark.h"
#include "failing_disk.h"
#include "files/darkreference.h"
#include "platform/ioerror.h"
#include "scanroad_fixture.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"

#include <QFile>
#include <algorithm>
#include <bit>

namespace darkref_test {

using core::global;
using core::MainUi;
using commandstest::CommandsTest;
namespace virt = platform::virt;

// Fixture for the save and load commands, with a helper that sets up three benches and a helper
// that reads a spectrum's peak.
class DarkCommands : public CommandsTest {
protected:
    // Three lit instruments; channel 0 switched off, channels 1 and 2 scanned once.
    void startThree()
    {
        startUp({instrument("DA"), instrument("DB"), instrument("DC")});
        // Marking channel 0 inactive makes the save commands skip it; it also takes no scan, so
        // only channels 1 and 2 have data.
        global.ChannelActive[0] = 0;
        scan(1);
        scan(2);
    }
    // Largest value among the first 2048 pixels of the channel's row, so the row must hold at
    // least 2048 values; the tests use it to tell a lit scan (above 1000) from a shutter-closed
    // one (below 2000).
    static double peak(int ch, const core::ChannelSpectra<double> &rows)
    {
        const auto &row = rows[ch];
        return *std::max_element(row.begin(), row.begin() + 2048);
    }
};

TEST_F(DarkCommands, SaveTakesTheScanOfEveryActiveChannelAndNamesThem)
{
    // The member pointers pick which saved-flag array and which spectra array of the global state
    // a command fills, so one loop checks all four commands.
    struct Case {
        const char *name;
        void (*command)();
        QString message;
        core::PerChannel<bool> core::Global::*saved;
        core::ChannelSpectra<double> core::Global::*data;
        int16_t kind;
    };
    const Case cases[] = {
        {"dark button", core::darkbtnClick, "Dark data has been saved for: ", &core::Global::DarkSaved,
         &core::Global::DarkData, files::KindDark},
        {"File Save Dark", core::Dark1Click, "Dark data has been saved for: ", &core::Global::DarkSaved,
         &core::Global::DarkData, files::KindDark},
        {"reference button", core::refbtnClick, "Reference data has been saved for: ", &core::Global::ReferenceSaved,
         &core::Global::ReferenceData, files::KindReference},
        {"File Save Reference", core::Reference1Click, "Reference data has been saved for: ",
         &core::Global::ReferenceSaved, &core::Global::ReferenceData, files::KindReference},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startThree();
        dialogs.answer(c.message);
        c.command();
        // Each saved channel's name is appended after a blank, so the message's own trailing blank
        // and the first name's blank give two spaces before "Bench DB".
        EXPECT_EQ(dialogs.shown(), QStringList{c.message + " Bench DB Bench DC"})
            << "channel 1 is named after a blank as channel 2 is";
        // The inactive channel 0 stays unmarked while both scanned channels are marked.
        EXPECT_EQ(global.*c.saved, (core::PerChannel<bool>{false, true, true}));
        EXPECT_EQ((global.*c.data)[1], global.ScopeData[1]);
        EXPECT_GT(peak(2, global.*c.data), 1000.0) << "the lit scan became the spectrum";
        // A file is written for channel 2 and none for the inactive channel 0.
        EXPECT_TRUE(QFile::exists(files::DarkReferenceFileName(2, c.kind)));
        EXPECT_FALSE(QFile::exists(files::DarkReferenceFileName(0, c.kind)));
        // The global state is shared, so it is reset before the next case starts its own benches.
        TearDown();
        SetUp();
    }
}

TEST_F(DarkCommands, ASaveFailingPartWayKeepsWhatWasSavedAndClaimsNoSuccess)
{
    struct Case {
        const char *name;
        void (*command)();
        core::PerChannel<bool> core::Global::*saved;
        core::ChannelSpectra<double> core::Global::*data;
        int16_t kind;
    };
    const Case cases[] = {
        {"dark", core::darkbtnClick, &core::Global::DarkSaved, &core::Global::DarkData, files::KindDark},
        {"reference", core::refbtnClick, &core::Global::ReferenceSaved, &core::Global::ReferenceData,
         files::KindReference},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startThree();
        // Selects the bySpectrometerchannel1 view option before the save, as the drift test below
        // also does.
        MainUi().setChecked(ui::bySpectrometerchannel1, true);
        // The disk fails on the last channel's file, which holds an earlier save.
        const QString failing = files::DarkReferenceFileName(2, c.kind);
        // The file already holds other bytes, so the test can check that the failing write leaves
        // them as they were.
        kit::WriteFileBytes(failing, "earlier");
        const std::vector<double> before = (global.*c.data)[2];
        // The hook answers 0 for writes to the failing path and -1 for all others; the assertions
        // expect only the write of channel 2's file to fail.
        testsupport::SetWriteFault([&failing](const QString &path, qint64) { return path == failing ? 0 : -1; });
        // The command lets the I/O error escape instead of reporting it in a dialog.
        EXPECT_THROW(c.command(), platform::EInOutError);
        testsupport::SetWriteFault(nullptr);
        EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join(" | ").toStdString();
        // Channel 1 was saved before channel 2 failed; channel 2 stays unmarked and keeps its
        // earlier row in memory.
        EXPECT_EQ(global.*c.saved, (core::PerChannel<bool>{false, true, false}));
        EXPECT_TRUE(QFile::exists(files::DarkReferenceFileName(1, c.kind)));
        EXPECT_EQ(kit::ReadFileBytes(failing), "earlier");
        EXPECT_EQ((global.*c.data)[2], before);
        // A failed save raises neither drift flag.
        EXPECT_FALSE(global.DriftDarkSaved || global.DriftReferenceSaved);
        TearDown();
        SetUp();
    }
}

TEST_F(DarkCommands, WithoutActiveChannelTheMessageNamesNoneAndNothingIsSaved)
{
    startUp({instrument("DA")});
    global.ChannelActive[0] = 0;
    // With no active channel, both messages still appear, but with nothing after the prefix.
    dialogs.answer("Dark data").answer("Reference data");
    core::darkbtnClick();
    core::refbtnClick();
    EXPECT_EQ(dialogs.shown(), (QStringList{"Dark data has been saved for: ", "Reference data has been saved for: "}));
    EXPECT_FALSE(global.DarkSaved[0]);
    EXPECT_FALSE(global.ReferenceSaved[0]);
    EXPECT_FALSE(QFile::exists(files::DarkReferenceFileName(0, files::KindDark)));
}

// Three active instruments, the drift correction waiting for this save alone. A channel that has
// taken no scan is left out (no file, not marked) and named after what was saved; a save that left
// one out claims nothing when nothing was saved, and starts no drift correction.
TEST_F(DarkCommands, AChannelWithoutAScanIsLeftOutAndNamed)
{
    // scanned lists the channels that take a scan before the command; told lists every message the
    // command must show, in order.
    struct Case {
        const char *name;
        void (*command)();
        int16_t kind;
        std::vector<int> scanned;
        QStringList told;
    };
    const Case cases[] = {
        {"dark, DB scanned", core::darkbtnClick, files::KindDark, {1},
         {"Dark data has been saved for:  Bench DB", "No dark saved for Bench DA, Bench DC: no scan taken yet"}},
        {"reference, DA and DC scanned", core::refbtnClick, files::KindReference, {0, 2},
         {"Reference data has been saved for: Bench DA Bench DC", "No reference saved for Bench DB: no scan taken yet"}},
        {"dark, none scanned", core::darkbtnClick, files::KindDark, {},
         {"No dark saved for Bench DA, Bench DB, Bench DC: no scan taken yet"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startUp({instrument("DA"), instrument("DB"), instrument("DC")});
        // Files outlive TearDown, so the previous case's files are removed before checking which
        // files this case writes.
        for (int ch = 0; ch < 3; ++ch)
            QFile::remove(files::DarkReferenceFileName(ch, c.kind));  // of the case before
        for (const int ch : c.scanned)
            scan(ch);
        MainUi().setChecked(ui::bySpectrometerchannel1, true);
        MainUi().setEnabled(ui::darkbtn, true);
        // Both drift flags are raised and then the one for this kind is lowered, so this save
        // alone would complete the pair needed for drift correction.
        global.DriftDarkSaved = global.DriftReferenceSaved = true;
        (c.kind == files::KindDark ? global.DriftDarkSaved : global.DriftReferenceSaved) = false;
        for (const QString &text : c.told)
            dialogs.answer(text);
        c.command();
        EXPECT_EQ(dialogs.shown(), c.told);
        const core::PerChannel<bool> &saved = c.kind == files::KindDark ? global.DarkSaved : global.ReferenceSaved;
        for (int ch = 0; ch < 3; ++ch) {
            // A channel counts as scanned when it appears in the case's list.
            const bool scanned = std::count(c.scanned.begin(), c.scanned.end(), ch) > 0;
            EXPECT_EQ(saved[ch], scanned) << ch;
            EXPECT_EQ(QFile::exists(files::DarkReferenceFileName(ch, c.kind)), scanned) << ch;
        }
        // Both flags up together would mean that drift correction had started.
        EXPECT_FALSE(global.DriftDarkSaved && global.DriftReferenceSaved) << "no drift correction started";
        // The save commands stay enabled because no drift correction locked them.
        EXPECT_TRUE(MainUi().enabled(ui::darkbtn));
        TearDown();
        SetUp();
    }
}

TEST_F(DarkCommands, DriftCorrectionStartsWhenBothSpectraAreSavedAndLocksTheSaveCommands)
{
    startThree();
    // Channel 1 is made the drift reference channel, and its name appears in both save messages
    // and in the drift message.
    global.ChannelNames[1] = "Lamp Monitor";
    MainUi().setChecked("bySpectrometerchannel1", true);
    global.DriftReferenceChannel = 1;
    const QStringList commands{"refbtn", "darkbtn", "Dark1", "Reference1"};
    for (const QString &name : commands)
        MainUi().setEnabled(name, true);

    // The reference is saved first, which raises only its drift flag and leaves the commands
    // enabled.
    dialogs.answer("Reference data has been saved for:  Lamp Monitor Bench DC");
    core::refbtnClick();
    EXPECT_TRUE(global.DriftReferenceSaved);
    EXPECT_EQ(dialogs.shown().size(), 1) << "no drift message before a dark was saved";
    for (const QString &name : commands)
        EXPECT_TRUE(MainUi().enabled(name)) << name.toStdString();

    // The dark completes the pair, so a second message announces drift correction and all four
    // save commands are disabled.
    dialogs.answer("Dark data has been saved for:  Lamp Monitor Bench DC")
        .answer("Data will be corrected for drift from now, using the Lamp Monitor channel as a reference");
    core::darkbtnClick();
    EXPECT_TRUE(global.DriftDarkSaved);
    for (const QString &name : commands)
        EXPECT_FALSE(MainUi().enabled(name)) << name.toStdString();
}

TEST_F(DarkCommands, WithoutDriftCorrectionTheDriftFlagsStayDown)
{
    startThree();
    // Without the view option and drift channel set in the test above, both saves still show their
    // messages but raise no drift flag.
    dialogs.acceptMessages(true);
    dialogs.answer("Reference data").answer("Dark data");
    core::refbtnClick();
    core::darkbtnClick();
    EXPECT_FALSE(global.DriftReferenceSaved);
    EXPECT_FALSE(global.DriftDarkSaved);
    EXPECT_EQ(dialogs.shown().size(), 2);
}

TEST_F(DarkCommands, LoadTakesTheSavedFilesAndReportsAChannelWithout)
{
    struct Case {
        const char *name;
        void (*save)();
        void (*load)();
        core::PerChannel<bool> core::Global::*saved;
        core::ChannelSpectra<double> core::Global::*data;
        QString report, cause, solution;
    };
    const Case cases[] = {
        {"dark", core::darkbtnClick, core::Dark2Click, &core::Global::DarkSaved, &core::Global::DarkData,
         "Not possible to load dark data for all channels in current viewmode", "Dark data has not been saved before",
         "Save dark data first for all channels in current viewmode"},
        {"reference", core::refbtnClick, core::Reference2Click, &core::Global::ReferenceSaved,
         &core::Global::ReferenceData, "Not possible to load reference data for all channels in current viewmode",
         "Reference data has not been saved before", "Save reference data first for all channels in current viewmode"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        startThree();
        int recomputed = 0;
        // Counts how often the load asks for every channel to be recomputed.
        core::hooks.RecomputeAllChannels = [&recomputed] { ++recomputed; };
        dialogs.answer("saved for");
        c.save();
        // Channel 2's saved spectrum is copied so the loaded row can be compared with it.
        const std::vector<double> saved = (global.*c.data)[2];
        // A new run: nothing in memory, the files stay.
        TearDown();
        SetUp();
        startUp({instrument("DA"), instrument("DB"), instrument("DC")});
        // The hook is installed again for the new run.
        core::hooks.RecomputeAllChannels = [&recomputed] { ++recomputed; };
        global.ChannelActive[0] = 0;

        c.load();
        EXPECT_EQ(dialogs.shown(), QStringList{}) << "every active channel had its file";
        EXPECT_EQ(global.*c.saved, (core::PerChannel<bool>{false, true, true}));
        EXPECT_EQ((global.*c.data)[2], saved);
        // A load recomputes the channels once, not once for each channel loaded.
        EXPECT_EQ(recomputed, 1);

        global.ChannelActive[0] = 1;  // never saved
        // The shown text is three lines joined by newlines: the report, its cause and its
        // solution.
        dialogs.answer(c.report);
        c.load();
        EXPECT_EQ(dialogs.shown().last(), c.report + '\n' + c.cause + '\n' + c.solution);
        EXPECT_FALSE((global.*c.saved)[0]);
        EXPECT_TRUE((global.*c.saved)[2]) << "the channels with files are loaded all the same";
        TearDown();
        SetUp();
    }
}

TEST_F(DarkCommands, TtlShutterOptionTogglesTheItemAndTheFlag)
{
    // Each call flips both the menu item's check and the ShutterDark flag together.
    core::AutomaticSaveDarkbyTTLshutter1Click();
    EXPECT_TRUE(MainUi().checked("AutomaticSaveDarkbyTTLshutter1"));
    EXPECT_TRUE(global.ShutterDark);
    core::AutomaticSaveDarkbyTTLshutter1Click();
    EXPECT_FALSE(MainUi().checked("AutomaticSaveDarkbyTTLshutter1"));
    EXPECT_FALSE(global.ShutterDark);
}

// Benches whose shutter is on digital output 3, with the TTL-shutter dark option switched on.
class ShutterDarkCommand : public DarkCommands {
protected:
    void startShuttered(int channels)
    {
        std::vector<virt::InstrumentDeclaration> declarations;
        for (int i = 0; i < channels; ++i) {
            auto s = instrument(QString("SH%1").arg(i));
            // Puts this instrument's shutter on digital output 3, which shutter() reads back.
            s.shutterOnOutput3 = true;
            declarations.push_back(s);
        }
        startUp(declarations);
        core::AutomaticSaveDarkbyTTLshutter1Click();
    }
    // A processed scan: read, then the shutter step of the scan processing.
    void processScan(int ch)
    {
        scan(ch);
        core::ShutterDarkCycle(static_cast<uint8_t>(ch));
    }
    // Reads output 3 of bench SHn; the tests expect 0 while the shutter is closed for a dark and 1
    // once it is open again.
    static uint8_t shutter(int ch) { return virt::DigitalOutput(QString("SH%1").arg(ch), 3); }
};

TEST_F(ShutterDarkCommand, OneChannelSavesTheSecondScanAfterClosingAndOpensAgain)
{
    startShuttered(1);
    // With the shutter option, the command closes the shutter and marks the save pending instead
    // of saving.
    core::darkbtnClick();
    EXPECT_EQ(dialogs.shown(), QStringList{}) << "no message: the scan processing saves the dark";
    EXPECT_EQ(shutter(0), 0);
    EXPECT_TRUE(global.DarkSavePending[0]);
    EXPECT_FALSE(global.DarkSaved[0]);

    // The first processed scan after closing is not saved and the shutter stays closed; the second
    // one saves and reopens it.
    processScan(0);
    EXPECT_FALSE(global.DarkSaved[0]);
    EXPECT_EQ(shutter(0), 0);
    processScan(0);
    EXPECT_TRUE(global.DarkSaved[0]);
    EXPECT_FALSE(global.DarkSavePending[0]);
    EXPECT_EQ(shutter(0), 1);
    EXPECT_EQ(global.DarkData[0], global.ScopeData[0]);
    // The saved dark is the last scan, taken while the shutter was closed.
    EXPECT_LT(peak(0, global.DarkData), 2000.0) << "taken with the shutter closed";
}

TEST_F(ShutterDarkCommand, AllChannelsAreSavedTogetherAtTheScanCompletingTheLastCount)
{
    startShuttered(2);
    core::darkbtnClick();
    EXPECT_EQ(shutter(0), 0);
    EXPECT_EQ(shutter(1), 0);
    // After these three scans, channel 0 has counted two scans and channel 1 has counted one.
    for (int ch : {0, 1, 0})
        processScan(ch);
    EXPECT_FALSE(global.DarkSaved[0]) << "channel 1 has counted one scan only";
    processScan(1);
    EXPECT_EQ(global.DarkSaved, (core::PerChannel<bool>{true, true}));
    // A default PerChannel is all false, so no save is left pending.
    EXPECT_EQ(global.DarkSavePending, (core::PerChannel<bool>{}));
    EXPECT_EQ(shutter(0), 1);
    EXPECT_EQ(shutter(1), 1);
}

TEST_F(ShutterDarkCommand, AnInactiveChannelIsNeitherShutteredNorWaitedFor)
{
    startShuttered(2);
    // Channel 1 is inactive, so its shutter stays open and the save waits for channel 0 alone.
    global.ChannelActive[1] = 0;
    core::darkbtnClick();
    EXPECT_EQ(shutter(1), 1);
    EXPECT_FALSE(global.DarkSavePending[1]);
    processScan(0);
    processScan(0);
    EXPECT_EQ(global.DarkSaved, (core::PerChannel<bool>{true, false}));
    EXPECT_EQ(shutter(0), 1);
}

TEST_F(ShutterDarkCommand, AnEarlierSingleChannelRequestDoesNotSplitTheAllChannelRequest)
{
    startShuttered(2);
    global.ShutterDarkSingle[1] = true;  // left by a dark requested through channel 1's input
    core::darkbtnClick();
    processScan(1);
    processScan(1);
    EXPECT_FALSE(global.DarkSaved[1]) << "channel 1 waits for channel 0 of the same request";
    EXPECT_EQ(shutter(1), 0);
    processScan(0);
    processScan(0);
    EXPECT_EQ(global.DarkSaved, (core::PerChannel<bool>{true, true}));
    EXPECT_EQ(global.DarkSavePending, (core::PerChannel<bool>{}));
    EXPECT_EQ(shutter(1), 1);
}

// A dark or reference saved while measuring is the scan's whole: a pixel range changed since the
// scan was armed (it applies from the next arming) changes neither the file's range nor its rows.
class DarkReferenceWhileMeasuring : public scanroad::ScanRoadTest {
protected:
    // The values of a version-70 file read by hand: start and stop pixel after the version, the
    // serial's 9 and the name's 64 codes and the 5 coefficients; the data after 19 more items.
    struct Read {
        float start = 0, stop = 0;
        std::vector<float> data;
    };
    // Items are 4-byte little-endian floats, with item i at byte 4*i. The version is item 0; 9
    // serial codes, 64 name codes and 5 coefficients fill items 1 to 78, so start and stop are
    // items 79 and 80. With 19 more items, data begins at item 100, and a 2048-pixel file holds
    // 100 + 2048 + 3 = 2151 items.
    static Read read(const QString &path)
    {
        const QByteArray bytes = kit::ReadFileBytes(path);
        auto item = [&bytes](int i) {
            uint32_t u = 0;
            for (int b = 0; b < 4; ++b)
                u |= uint32_t(static_cast<unsigned char>(bytes[4 * i + b])) << (8 * b);
            return std::bit_cast<float>(u);
        };
        Read r;
        r.start = item(79);
        r.stop = item(80);
        // Three items (integration time, averages, delay) follow the data.
        for (int i = 100; i < bytes.size() / 4 - 3; ++i)
            r.data.push_back(item(i));
        return r;
    }
};

TEST_F(DarkReferenceWhileMeasuring, TheFileAndTheRowsTakeTheScansPixelRange)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("WM")));
    startUp();
    // Starts the measurement; the matching call at the end stops it.
    core::StartStopbuttonClick(false);
    pass(12);
    // The scan's configuration is known, with stop pixel 2047, before the range is changed.
    ASSERT_TRUE(global.ScanConfigKnown[0]);
    ASSERT_EQ(global.ScanConfigs[0].StopPixel, 2047);
    // The range is changed after the scan was armed, so it applies only from the next arming and
    // must not reach the saved file.
    global.MeasConfigs[0].StartPixel = 100;
    global.MeasConfigs[0].StopPixel = 199;
    // The first 2048 pixels of the scan, narrowed to float as the file stores them.
    const std::vector<float> scan(global.ScopeData[0].begin(), global.ScopeData[0].begin() + 2048);

    dialogs.answer("Reference data has been saved for: Bench WM").answer("Dark data has been saved for: Bench WM");
    core::refbtnClick();
    core::darkbtnClick();
    for (const int16_t kind : {files::KindReference, files::KindDark}) {
        SCOPED_TRACE(kind == files::KindDark ? "dark" : "reference");
        const Read file = read(files::DarkReferenceFileName(0, kind));
        // The file keeps the armed range 0 to 2047, not the new range 100 to 199.
        EXPECT_EQ(file.start, 0);
        EXPECT_EQ(file.stop, 2047);
        EXPECT_EQ(file.data, scan);
        const std::vector<double> &row = kind == files::KindDark ? global.DarkData[0] : global.ReferenceData[0];
        // The row in memory, narrowed to float, matches the whole scan as well.
        EXPECT_EQ(std::vector<float>(row.begin(), row.begin() + 2048), scan);
    }
    core::StartStopbuttonClick(false);
}

} // namespace darkref_test
