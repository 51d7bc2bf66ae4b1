/*
 * Tests that the settings loaders and savers keep their files and memory in step: the binary
 * digital.ini and analog.ini files, and the text files oxygen.ini, libs.ini, the chem model list
 * and lamp line lists. Each test starts from a default Global and a reset window model, with
 * ProgramDir pointing at a fresh temporary folder, so a missing file makes the loader write its
 * defaults there. A damaged file is expected to raise one dialog naming it, to be kept as
 * name.damaged byte for byte, and to be replaced by the values in use or the defaults. The last
 * test checks FollowSlots, which maps the values kept per channel position to the instruments now
 * attached.
 */
#include "core/settings/appsettings.h"
#include "device_fixture.h"
#include "scripted_dialogs.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/textfile.h"
#include "state/windowmodel.h"
#include "temp_workdir.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace appsettings_test {

using core::global;

class AppSettings : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Global is reset before and after each test so that values set by one test never reach
        // the loaders of the next.
        global = core::Global{};
        testsupport::ResetWindowModel();
        // The trailing slash is kept because the expected ChemDir further down is this path
        // followed by "data/chem/".
        global.ProgramDir = dir.path() + '/';
    }
    void TearDown() override
    {
        global = core::Global{};
        testsupport::ResetWindowModel();
    }

    // Each float goes out as one single through BinaryWriter, four bytes each, which is the layout
    // the binary settings files use.
    static QByteArray floats(std::initializer_list<float> values)
    {
        kit::BinaryWriter w;
        for (const float v : values)
            w.writeSingle(v);
        return w.bytes();
    }

    // The one message of a damaged file kept aside, naming it and why.
    void expectKeptAside(const QString &name, const QString &why)
    {
        // The dialog text must hold, for example, "analog.ini, kept as analog.ini.damaged: "
        // followed by the reason; the callback checks that part while why is passed to the
        // scripted dialog.
        dialogs.then(why, [name](const platform::DialogRequest &r) {
            EXPECT_TRUE(r.text.contains(QStringLiteral("%1, kept as %1.damaged: ").arg(name))) << r.text.toStdString();
        });
    }
    QByteArray fileBytes(const QString &name) const { return kit::ReadFileBytes(dir.file(name)); }

    testsupport::TempWorkDir dir;
    testsupport::ScriptedDialogs dialogs;
};

TEST_F(AppSettings, ProcessOutputFilesAreWrittenFromMemoryAndReadBack)
{
    core::LoadDigitalIni();
    core::LoadAnalogIni();
    // With no file present the defaults are written: 96 bytes is 24 singles (16 thresholds then 8
    // invert flags) and 76 bytes is 19 singles (16 ranges then 3 settings).
    EXPECT_EQ(QFile(dir.file("digital.ini")).size(), 96);
    EXPECT_EQ(QFile(dir.file("analog.ini")).size(), 76);

    // Each index gets its own value, so a value read back into the wrong slot makes the comparison
    // fail.
    for (int i = 0; i < 16; ++i) {
        global.DigitalOutThresholds[i] = 0.5f * i;
        global.AnalogOutRanges[i] = -1.0f * i;
    }
    global.DigitalOutInvert[6] = true;
    global.AnalogOutSettings = {2, 3, 1};
    core::SaveDigitalIni();
    core::SaveAnalogIni();
    const core::Global saved = global;
    // Clearing Global also clears ProgramDir, so it is set again before loading, or the files
    // would not be found.
    global = core::Global{};
    global.ProgramDir = dir.path() + '/';
    core::LoadDigitalIni();
    core::LoadAnalogIni();
    EXPECT_EQ(global.DigitalOutThresholds, saved.DigitalOutThresholds);
    EXPECT_EQ(global.DigitalOutInvert, saved.DigitalOutInvert);
    EXPECT_EQ(global.AnalogOutRanges, saved.AnalogOutRanges);
    EXPECT_EQ(global.AnalogOutSettings, saved.AnalogOutSettings);
}

TEST_F(AppSettings, DigitalInvertThresholdAndShortFiles)
{
    QByteArray bytes = floats({1, 2, 3, 4, 5, 6, 7, 8, 11, 12, 13, 14, 15, 16, 17, 18});
    // The invert flags are read from singles: 0.5, 1 and 2 give true while 0.49 and 0 give false,
    // so a value counts as set from 0.5 up.
    bytes += floats({0.5f, 0.49f, 1, 0, 0, 0, 0, 2});
    kit::WriteFileBytes(dir.file("digital.ini"), bytes);
    core::LoadDigitalIni();
    EXPECT_EQ(global.DigitalOutInvert, (std::array<bool, 8>{true, false, true, false, false, false, false, true}));
    // The first 16 singles are the thresholds, so index 8 is the ninth value, 11.
    EXPECT_EQ(global.DigitalOutThresholds[8], 11.0f);

    // A short file gives nothing of it: kept aside, told once, the values in use written anew.
    global.AnalogOutRanges = {};
    global.AnalogOutRanges[2] = 5;
    // Three singles make 12 bytes, well short of the 76 the analog file needs.
    kit::WriteFileBytes(dir.file("analog.ini"), floats({9, 8, 7}));
    expectKeptAside("analog.ini", QStringLiteral("Read beyond end of file \"%1\"").arg(dir.file("analog.ini")));
    core::LoadAnalogIni();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(global.AnalogOutRanges[2], 5.0f) << "a damaged file changes nothing";
    EXPECT_EQ(fileBytes("analog.ini.damaged"), floats({9, 8, 7}));
    EXPECT_EQ(QFile(dir.file("analog.ini")).size(), 76);
    // The rewritten 76-byte file must load with no further dialog, so the count of shown dialogs
    // stays at one.
    core::LoadAnalogIni();
    EXPECT_EQ(dialogs.shown().size(), 1) << "the file written reads back";
}

TEST_F(AppSettings, ProcessOutputFilesWithANumberThatIsNotFiniteChangeNothing)
{
    constexpr float nan = std::numeric_limits<float>::quiet_NaN();
    constexpr float inf = std::numeric_limits<float>::infinity();
    struct Case {
        bool digital;
        int at;  // single from 0: digital 16 thresholds, 8 inverts; analog 16 ranges, 3 settings
        float value;
    };
    // Indexes count singles across the whole file: digital 3 is a threshold and 20 is invert flag
    // 4; analog 9 is a range and 17 is setting 1.
    const Case cases[] = {{true, 3, nan}, {true, 20, inf}, {false, 9, -inf}, {false, 17, nan}};
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << (c.digital ? "digital " : "analog ") << c.at);
        std::vector<float> values(c.digital ? 24 : 19, 1.0f);
        values[static_cast<std::size_t>(c.at)] = c.value;
        kit::BinaryWriter w;
        for (const float v : values)
            w.writeSingle(v);
        const QString name = c.digital ? "digital.ini" : "analog.ini";
        kit::WriteFileBytes(dir.file(name), w.bytes());
        // An earlier case's copy is removed, so the check below sees only the copy made by this
        // case.
        QFile::remove(dir.file(name + ".damaged"));
        // Every value in memory is set to 7 first, so any value taken from the file before the bad
        // single was reached would show.
        global.DigitalOutThresholds.fill(7);
        global.DigitalOutInvert.fill(false);
        global.AnalogOutRanges.fill(7);
        global.AnalogOutSettings.fill(7);
        // The reported offset is four bytes per single, for example byte 80 for single 20.
        expectKeptAside(name, QStringLiteral("Invalid numeric input in \"%1\" at byte %2").arg(dir.file(name)).arg(4 * c.at));
        c.digital ? core::LoadDigitalIni() : core::LoadAnalogIni();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(global.DigitalOutThresholds, (std::array<float, 16>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}));
        EXPECT_EQ(global.DigitalOutInvert, (std::array<bool, 8>{}));
        EXPECT_EQ(global.AnalogOutRanges, (std::array<float, 16>{7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7}));
        EXPECT_EQ(global.AnalogOutSettings, (std::array<float, 3>{7, 7, 7}));
        EXPECT_EQ(fileBytes(name + ".damaged"), w.bytes()) << "a refused file is kept whole";
    }
}

TEST_F(AppSettings, OxygenDefaultsAndUnitLength)
{
    core::LoadOxygenIni();
    EXPECT_EQ(global.OxK[7], 0.013);
    EXPECT_EQ(global.OxUnit[3], "Percent");
    QStringList lines = kit::ReadTextLines(dir.file("oxygen.ini"));
    // The defaults take 48 lines, six per channel for 8 channels: low standard, a second number,
    // K, Io, a fifth number and the unit.
    ASSERT_EQ(lines.size(), 48);
    EXPECT_EQ(lines.mid(0, 6), (QStringList{" 2.00000000000000E+0001", " 1.00000000000000E+0002",
                                            " 1.30000000000000E-0002", " 5.00000000000000E+0002",
                                            " 6.00000000000000E+0002", "Percent"}));

    lines[6 * 2 + 3] = "612.5";
    lines[6 * 2 + 5] = "mmol per L!";  // 11 characters
    kit::WriteTextLines(dir.file("oxygen.ini"), lines);
    core::LoadOxygenIni();
    EXPECT_EQ(global.OxIo[2], 612.5);
    // A unit of 11 characters is cut to its first 10 on reading.
    EXPECT_EQ(global.OxUnit[2], "mmol per L");
}

TEST_F(AppSettings, OxygenFileIsTakenWholeAndOnlyWithFiniteNumbers)
{
    core::LoadOxygenIni();
    const QStringList good = kit::ReadTextLines(dir.file("oxygen.ini"));
    struct Damage {
        int line;  // from 0
        const char *text;
    };
    // Channel 0's low standard; channel 3's K after channel 2 was read whole; the last peak.
    for (const Damage &d : {Damage{0, "NaN"}, Damage{6 * 3 + 2, "abc"}, Damage{6 * 3 + 2, "-Inf"}, Damage{6 * 7 + 4, "+INF"}}) {
        SCOPED_TRACE(d.text);
        QStringList lines = good;
        // Every channel's low standard in the file is set to 33, so a channel read before the
        // damaged line would show 33 and not the default 20.
        for (int ch = 0; ch < 8; ++ch)
            lines[6 * ch] = "33";
        lines[d.line] = d.text;
        kit::WriteTextLines(dir.file("oxygen.ini"), lines);
        QFile::remove(dir.file("oxygen.ini.damaged"));
        // Memory is set to 44, so finding 20 afterwards proves the defaults replaced memory rather
        // than memory being kept.
        for (int ch = 0; ch < 8; ++ch)
            global.OxLowStandard[ch] = 44;
        expectKeptAside("oxygen.ini", QStringLiteral("oxygen.ini\", line %1").arg(d.line + 1));
        core::LoadOxygenIni();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        for (int ch = 0; ch < 8; ++ch)
            EXPECT_EQ(global.OxLowStandard[ch], 20) << "the defaults, nothing of the file: " << ch;
        EXPECT_EQ(kit::ReadTextLines(dir.file("oxygen.ini.damaged")), lines);
        // The rewritten file equals the one written from defaults at the start of the test.
        EXPECT_EQ(kit::ReadTextLines(dir.file("oxygen.ini")), good);
    }
    // Cut short, whatever the place: the unit of the last channel cut inside its line too.
    const QByteArray whole = fileBytes("oxygen.ini");
    // The cut falls early in the file, in the middle, and four bytes before the end, inside the
    // last unit line.
    for (const qsizetype size : {qsizetype(25), whole.size() / 2, whole.size() - 4}) {
        SCOPED_TRACE(size);
        kit::WriteFileBytes(dir.file("oxygen.ini"), whole.left(size));
        QFile::remove(dir.file("oxygen.ini.damaged"));
        expectKeptAside("oxygen.ini", QStringLiteral("Read beyond end of file \"%1\": line ").arg(dir.file("oxygen.ini")));
        core::LoadOxygenIni();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(fileBytes("oxygen.ini.damaged"), whole.left(size));
        EXPECT_EQ(fileBytes("oxygen.ini"), whole);
    }
}

TEST_F(AppSettings, ChemModelListIsCreatedWithItsFolderOrRead)
{
    // When the list file is missing it is created as 8 empty lines, and ChemDir is set and made
    // under ProgramDir.
    core::LoadChemModelList("chem.ini");
    EXPECT_EQ(global.ChemDir, dir.path() + "/data/chem/");
    EXPECT_TRUE(QDir(dir.file("data/chem")).exists()) << "the data folder is made as well";
    EXPECT_EQ(kit::ReadTextLines(dir.file("chem.ini")), QStringList(8, QString()));

    global.ChemModelFiles[5] = "/models/five.cal";
    core::SaveChemModelList("chem.ini");
    global.ChemModelFiles = {};
    // ChemDir is only set when the list is created; reading an existing list leaves it alone.
    global.ChemDir = "kept";
    core::LoadChemModelList("chem.ini");
    EXPECT_EQ(global.ChemModelFiles[5], "/models/five.cal");
    EXPECT_TRUE(global.ChemModelFiles[0].isEmpty());
    EXPECT_EQ(global.ChemDir, "kept");
}

TEST_F(AppSettings, LibsIniDefaultsTakeTheAveragesEdit)
{
    // The default average count is taken from the editAverage text and copied into MeasConfigs[0]
    // as well.
    core::MainUi().setText("editAverage", "25");
    core::LoadLibsIni();
    EXPECT_EQ(global.LibsSettings.NrOfAverages, 25u);
    EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 25u);
    const QStringList lines = kit::ReadTextLines(dir.file("libs.ini"));
    ASSERT_EQ(lines.size(), 34);
    EXPECT_EQ(lines[0], " 2.00000000000000E+0000");
    EXPECT_EQ(lines.mid(8, 4), (QStringList{"0", "0", "10", "0"}));
    EXPECT_EQ(lines.mid(12, 2), (QStringList{" 1.00000000000000E+0000", " 5.00000000000000E+0000"}));
    EXPECT_EQ(lines.mid(28), (QStringList{"1000", " 1.50000000000000E+0001", "0", "25", "0",
                                          " 0.00000000000000E+0000"}));

    // A text that is no count leaves the number in memory as it is.
    global.LibsSettings.NrOfAverages = 3;
    core::MainUi().setText("editAverage", "many");
    core::SaveLibsIni();
    EXPECT_EQ(kit::ReadTextLines(dir.file("libs.ini"))[31], "3");
}

TEST_F(AppSettings, LibsIniRoundTripAndOlderFiles)
{
    auto &s = global.LibsSettings;
    core::MainUi().setText("editAverage", "4");
    s.FixedIntDelay[7] = 2.75;
    s.VariableIntDelay = true;
    s.NrOfMeasurements = -1;
    s.IntDelayLast[3] = 9.5;
    s.HardwareSetup = 1;
    s.SingleScanOnHWTrigger = true;
    s.LaserDelay = 0.125;
    core::SaveLibsIni();
    const auto saved = s;
    s = core::Global::TLibsSettings{};
    core::LoadLibsIni();
    EXPECT_EQ(s.FixedIntDelay, saved.FixedIntDelay);
    EXPECT_TRUE(s.VariableIntDelay);
    EXPECT_EQ(s.NrOfMeasurements, -1);
    EXPECT_EQ(s.IntDelayLast, saved.IntDelayLast);
    EXPECT_EQ(s.HardwareSetup, 1);
    EXPECT_EQ(s.NrOfAverages, 4u);
    EXPECT_TRUE(s.SingleScanOnHWTrigger);
    EXPECT_EQ(s.LaserDelay, 0.125);

    const QStringList lines = kit::ReadTextLines(dir.file("libs.ini"));
    // A file of 32 lines, with no single-scan flag and no laser delay, is read with those two at
    // their defaults; no dialog is scripted for it.
    kit::WriteTextLines(dir.file("libs.ini"), lines.mid(0, 32));
    core::LoadLibsIni();
    EXPECT_FALSE(s.SingleScanOnHWTrigger);
    EXPECT_EQ(s.LaserDelay, 0.0);
    EXPECT_EQ(s.NrOfAverages, 4u);

    // Cut short (also between the last two lines, or inside the last), a count its field cannot
    // hold, a delay or flag that is not finite: kept aside, naming the line, the defaults taken.
    const std::pair<int, const char *> damages[] = {{20, nullptr}, {33, nullptr}, {10, "40000"}, {29, "NaN"},
                                                    {30, "256"},   {32, "abc"},   {33, "1E+4000"}};
    for (const auto &[line, text] : damages) {
        SCOPED_TRACE(line);
        QStringList damaged = lines;
        damaged[0] = "7";
        if (text)
            damaged[line] = QString::fromLatin1(text);
        else
            damaged = damaged.mid(0, line);
        kit::WriteTextLines(dir.file("libs.ini"), damaged);
        QFile::remove(dir.file("libs.ini.damaged"));
        // Memory holds -1, so finding the default 10 proves the defaults were taken.
        s.NrOfMeasurements = -1;
        expectKeptAside("libs.ini", text ? QStringLiteral("libs.ini\", line %1").arg(line + 1)
                                         : QStringLiteral("libs.ini\": line %1 is missing").arg(line + 1));
        core::LoadLibsIni();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(s.FixedIntDelay[0], 2.0) << "nothing of the file";
        EXPECT_EQ(s.NrOfMeasurements, 10);
        EXPECT_EQ(kit::ReadTextLines(dir.file("libs.ini.damaged")), damaged);
    }
    QByteArray cut = fileBytes("libs.ini");
    cut.chop(5);
    kit::WriteFileBytes(dir.file("libs.ini"), cut);
    QFile::remove(dir.file("libs.ini.damaged"));
    expectKeptAside("libs.ini", QStringLiteral("libs.ini\": line 34 is cut short"));
    core::LoadLibsIni();
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(AppSettings, LibsMinimumDelayIsTheLargestOfTheActiveDetectors)
{
    struct Case {
        std::vector<uint8_t> types;
        std::vector<int16_t> active;
        double expected;
    };
    // The result is the largest delay among active channels: types 3 and 5 give 1.28, 5 alone
    // 0.28, 10 with 3 gives 3.28; an inactive type 10 beside type 1 gives 0, and no channels give
    // 0.
    const Case cases[] = {
        {{3, 5}, {1, 1}, 1.28}, {{5}, {1}, 0.28}, {{10, 3}, {1, 1}, 3.28},
        {{10, 1}, {0, 1}, 0.0}, {{}, {}, 0.0},
    };
    for (const Case &c : cases) {
        global.NrOfChannels = static_cast<int16_t>(c.types.size());
        for (std::size_t i = 0; i < c.types.size(); ++i) {
            global.DeviceConfigs[i].DetectorType = c.types[i];
            global.ChannelActive[i] = c.active[i];
        }
        // 99 is set before each case, so every case must overwrite it.
        global.LibsMinIntDelay = 99;
        core::LoadLibsIni();
        EXPECT_EQ(global.LibsMinIntDelay, c.expected) << c.types.size();
    }
}

TEST_F(AppSettings, LampLinesUpTo199WithMissingNumbersAsZero)
{
    core::LampLineList list;
    int16_t count = 42;
    // A missing list leaves both the count and the list untouched.
    core::ReadLampLines(dir.file("none.txt"), count, list);
    EXPECT_EQ(count, 42) << "a missing list changes nothing";

    // Fields may be split by spaces, commas or semicolons; a line with fewer fields leaves the
    // rest at zero.
    QStringList lines{"253.652 1000 2.5", "296.7", "", "404,656;35;700"};
    // The file holds 250 lines, but at most 199 are read.
    for (int i = 4; i < 250; ++i)
        lines << QStringLiteral("%1 1 1").arg(300 + i);
    kit::WriteTextLines(dir.file("Hg.txt"), lines);
    // These stale values must be cleared by the empty line at index 2.
    list.Wavelength[2] = 111;  // left by an earlier list
    list.Marker[2] = 7;
    core::ReadLampLines(dir.file("Hg.txt"), count, list);
    EXPECT_EQ(count, 199);
    EXPECT_NEAR(list.Wavelength[0], 253.652, 1e-4);
    EXPECT_EQ(list.Intensity[0], 1000.0);
    // The marker 2.5 rounds to 2, half to even.
    EXPECT_EQ(list.Marker[0], 2) << "halves round to even";
    EXPECT_NEAR(list.Wavelength[1], 296.7, 1e-4);
    EXPECT_EQ(list.Intensity[1], 0.0);
    EXPECT_EQ(list.Marker[1], 0);
    EXPECT_EQ(list.Wavelength[2], 0.0) << "an empty line takes an index and holds nothing";
    EXPECT_EQ(list.Marker[2], 0);
    // A marker of 700 is held as 255.
    EXPECT_EQ(list.Marker[3], 255);
    // Index 198 comes from the line "498 1 1", the last one read; index 199 stays zero.
    EXPECT_EQ(list.Wavelength[198], 498.0);
    EXPECT_EQ(list.Wavelength[199], 0.0);
}

// The values kept by channel position after a device change, from the instruments that owned the
// positions and those at the channels now ("" none; positions 3 .. 7 hold values of nobody).
TEST(SettingsSlots, EachPositionsValuesFollowTheirInstrument)
{
    // moves[i] is the old position whose values go to position i, or -1 where the new instrument
    // takes defaults; ownersAfter is who owns each position afterwards.
    struct Case {
        const char *name;
        QStringList owners, now;
        std::array<int, 8> moves;
        QStringList ownersAfter;
    };
    const Case cases[] = {
        {"L unplugged: its values to the first free position", {"L", "R", "T"}, {"R", "T"}, {1, 2, 0, 3, 4, 5, 6, 7},
         {"R", "T", "L"}},
        {"L back, listed first", {"R", "T", "L"}, {"L", "R", "T"}, {2, 0, 1, 3, 4, 5, 6, 7}, {"L", "R", "T"}},
        {"N comes where L's are: the defaults; L's kept, nobody's last dropped", {"R", "T", "L"}, {"R", "T", "N"},
         {0, 1, -1, 3, 4, 5, 6, 2}, {"R", "T", "N", "", "", "", "", "L"}},
        {"N comes where nobody's are: it takes them", {"L", "R"}, {"L", "R", "N"}, {0, 1, 2, 3, 4, 5, 6, 7},
         {"L", "R", "N"}},
        {"all went: the values stay, their owners known", {"L", "R", "T"}, {}, {0, 1, 2, 3, 4, 5, 6, 7}, {"L", "R", "T"}},
        {"two went at once", {"L", "R", "T"}, {"T"}, {2, 0, 1, 3, 4, 5, 6, 7}, {"T", "L", "R"}},
    };
    // Positions past the end of the list stay as empty strings, which stand for no owner.
    const auto perChannel = [](const QStringList &list) {
        core::PerChannel<QString> out;
        for (int i = 0; i < list.size(); ++i)
            out[i] = list[i];
        return out;
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        core::PerChannel<QString> owners = perChannel(c.owners);
        EXPECT_EQ(core::FollowSlots(owners, perChannel(c.now)), c.moves);
        EXPECT_EQ(owners, perChannel(c.ownersAfter));
    }
}

} // namespace appsettings_test
