/*
 * Runs device detection against the virtual driver layer. Each test declares virtual instruments,
 * injected faults or files in the temporary program folder, then calls DetectSpectrometers. It
 * checks the global channel tables, the splash labels, the dialogs shown and the recorded driver
 * calls. With no instrument, detection falls back to eight inactive simulated channels, whose
 * polynomials come from simulation.cfg or from defaults. With instruments, it lists them,
 * activates them with retries, reads each configuration and picks one ADC width for all.
 * Calibration files are checked byte for byte, and damaged files or polynomials whose wavelengths
 * do not rise are set aside with a single dialog.
 */
#include "core/device/TWelcomeF.h"
#include "core/device/detection.h"
#include "core/device/detectorcaps.h"
#include "core/device/wavecalfiles.h"
#include "device_fixture.h"
#include "platform/ioerror.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "state/global.h"
#include "state/kit/binstream.h"
#include "state/kit/textfile.h"
#include "state/windowmodel.h"

#include <QDir>
#include <QFile>
#include <bit>
#include <QLabel>
#include <cstring>
#include <limits>
#include <gtest/gtest.h>

namespace detection_test {

using core::global;
namespace virt = platform::virt;

using Detection = testsupport::DeviceFixture;

TEST_F(Detection, WithoutInstrumentsEightInactiveSimulatedChannels)
{
    // The splash has owner as its parent, so it is destroyed with owner at the end of the test.
    QWidget owner;
    auto *splash = new core::TWelcomeF(&owner);
    core::DetectSpectrometers(splash);
    EXPECT_TRUE(global.SimulationMode);
    EXPECT_EQ(global.SerialText, "simulation");
    EXPECT_EQ(global.NrOfChannels, 8);
    EXPECT_EQ(global.NrOfPixels, 2048);
    for (int ch = 0; ch < 8; ++ch) {
        EXPECT_EQ(global.ChannelActive[ch], 0);
        EXPECT_EQ(global.DeviceHandles[ch], core::NoDevice);
        // The default polynomial is 100 + 0.5 p, so pixel 2047 maps to 1123.5.
        EXPECT_EQ(global.WavelengthCoefs[ch], (std::array<double, 5>{100, 0.5, 0, 0, 0}));
        EXPECT_EQ(global.DeviceConfigs[ch].StandAloneMeas.StopPixel, 2047);
        EXPECT_EQ(global.DarkTemperature[ch], -100.0f);
    }
    EXPECT_EQ(global.ProgramDir, dir.path() + '/');
    EXPECT_EQ(splash->Label(2)->text(), "No Ostrelon-USB2 spectrometer detected");
    // No comport.ini exists, so QVX_Init(0) is the only initialisation tried.
    EXPECT_EQ(virt::CallLog(), (QStringList{"QVX_Init(0)", "QVX_Done()", "QVX_Done()"}));
    EXPECT_GE(clock.now() - 1000u, 200u) << "100 ms before and after closing the driver";
    EXPECT_FALSE(core::MainUi().visible("Channel1"));
    EXPECT_FALSE(core::MainUi().visible("StoreCalibrationinEEPROM1"));
}

TEST_F(Detection, SimulationCoefficientsComeFromSimulationCfg)
{
    kit::BinaryWriter w;
    // Each of the eight channel records holds four leading doubles, written as -1 here, followed
    // by five polynomial coefficients. Channel 3 gets 30 to 34.
    for (int ch = 0; ch < 8; ++ch) {
        for (int i = 0; i < 4; ++i)
            w.writeDouble(-1);
        for (int i = 0; i < 5; ++i)
            w.writeDouble(ch * 10 + i);
    }
    w.commit(dir.file("simulation.cfg"));
    core::DetectSpectrometers(nullptr);
    EXPECT_EQ(global.WavelengthCoefs[3], (std::array<double, 5>{30, 31, 32, 33, 34}));
    EXPECT_EQ(global.DeviceConfigs[3].StandAloneMeas.StopPixel, 0) << "the range stays 0..0";
}

TEST_F(Detection, ADamagedSimulationCfgIsToldKeptAsideAndTheDefaultsTaken)
{
    // Channel 5's polynomial as the file holds it; the rest as the test before.
    const auto simulationFile = [](std::array<double, 5> five) {
        kit::BinaryWriter w;
        for (int ch = 0; ch < 8; ++ch) {
            for (int i = 0; i < 4; ++i)
                w.writeDouble(-1);
            for (int i = 0; i < 5; ++i)
                w.writeDouble(ch == 5 ? five[i] : ch * 10 + i);
        }
        return w.bytes();
    };
    const double largestFloat = std::numeric_limits<float>::max();
    const double inf = std::numeric_limits<double>::infinity();
    const QString pixel = "Invalid numeric input in \"%1\": the wavelength of pixel ";
    const QString notRising = " does not rise above the one before";
    const std::array<double, 5> bent = {195, 0.45, -1e-5, 0, 0};
    struct Case {
        const char *name;
        QByteArray bytes;
        QString reason;  // empty: taken
    };
    // Channel 5's record starts at byte 5 x 72 = 360. Its coefficients follow the four leading
    // doubles at 392, so c2 is at 392 + 16 = 408. For "turning back", 300 + 0.25 p - 1e-4 p^2
    // peaks at p = 1250, so pixel 1251 is lower. For "cut", the read at byte 96 wants 8 bytes but
    // only 4 remain.
    const Case cases[] = {
        {"beyond a float", simulationFile({50, 51, 1e39, 53, 54}), "Invalid numeric input in \"%1\" at byte 408: 1e+39"},
        {"beyond a float, negative", simulationFile({50, 51, -1e39, 53, 54}),
         "Invalid numeric input in \"%1\" at byte 408: -1e+39"},
        {"infinite", simulationFile({50, 51, inf, 53, 54}), "Invalid numeric input in \"%1\" at byte 408: inf"},
        // Coefficients a float holds, whose wavelengths a float does not hold from pixel 2 on.
        {"the largest float", simulationFile({50, 51, largestFloat, 53, 54}), pixel + "2" + notRising},
        {"falling", simulationFile({800, -0.25, 0, 0, 0}), pixel + "1" + notRising},
        {"turning back within the detector", simulationFile({300, 0.25, -1e-4, 0, 0}), pixel + "1251" + notRising},
        {"rising", simulationFile(bent), {}},
        {"cut", simulationFile(bent).left(100), "Read beyond end of file \"%1\": 8 bytes wanted at byte 96 of 100"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The folder is emptied, so a .damaged file left by the previous case cannot satisfy this
        // case's checks.
        for (const QString &f : QDir(dir.path()).entryList(QDir::Files))
            QFile::remove(dir.file(f));
        // Global state is reset, so the previous case's coefficients cannot pass for this one's.
        global = core::Global{};
        kit::WriteFileBytes(dir.file("simulation.cfg"), c.bytes);
        // A dialog is expected only for a damaged file. %1 becomes the file's full path.
        if (!c.reason.isEmpty())
            dialogs.answer("Settings files that could not be read were reset to their defaults:\nsimulation.cfg, kept "
                           "as simulation.cfg.damaged: " +
                           c.reason.arg(dir.file("simulation.cfg")));
        core::DetectSpectrometers(nullptr);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_TRUE(global.SimulationMode);
        if (c.reason.isEmpty()) {
            EXPECT_EQ(global.WavelengthCoefs[5], bent);
            // An accepted file is left byte for byte as written.
            EXPECT_EQ(kit::ReadFileBytes(dir.file("simulation.cfg")), c.bytes);
            continue;
        }
        // One damaged channel record resets all eight channels to the defaults, not only channel
        // 5.
        for (int ch = 0; ch < 8; ++ch) {
            EXPECT_EQ(global.WavelengthCoefs[ch], (std::array<double, 5>{100, 0.5, 0, 0, 0})) << ch;
            EXPECT_EQ(global.DeviceConfigs[ch].StandAloneMeas.StopPixel, 2047) << ch;
        }
        EXPECT_FALSE(QFile::exists(dir.file("simulation.cfg"))) << "nothing writes it";
        ASSERT_TRUE(QFile::exists(dir.file("simulation.cfg.damaged")));
        EXPECT_EQ(kit::ReadFileBytes(dir.file("simulation.cfg.damaged")), c.bytes);
    }
}

TEST_F(Detection, UnreadableStartFilesCountAsMissing)
{
    // A comport.ini that holds no port is told, naming its line.
    struct Case {
        QByteArray comport;
        QString reason;
    };
    // Taking 65539 and -65533 modulo 65536 would both give 3, a valid port. They must be refused
    // instead.
    const Case cases[] = {
        {"COM-what\r\n", "Invalid numeric input in \"%1\", line 1: \"COM-what\""},
        {"", "Read beyond end of file \"%1\": line 1 is missing"},
        // A number no COM port has is told too, not cut to one that is.
        {"65539\r\n", "Invalid COM port in \"%1\", line 1: 65539 is not between 1 and 99"},
        {"-65533\r\n", "Invalid COM port in \"%1\", line 1: -65533 is not between 1 and 99"},
        {"0\r\n", "Invalid COM port in \"%1\", line 1: 0 is not between 1 and 99"},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(k.comport.toStdString());
        virt::ClearCallLog();
        QFile c(dir.file("comport.ini"));
        ASSERT_TRUE(c.open(QIODevice::WriteOnly));
        c.write(k.comport);
        c.close();
        dialogs.answer("comport.ini was skipped: " + k.reason.arg(dir.file("comport.ini")));
        core::DetectSpectrometers(nullptr);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_TRUE(global.SimulationMode);
        // A skipped comport.ini changes nothing else; the simulated defaults are still taken.
        EXPECT_EQ(global.WavelengthCoefs[7][0], 100.0);
        // Because the file was skipped, no serial port initialisation follows the USB one.
        EXPECT_EQ(calls("QVX_Init"), QStringList{"QVX_Init(0)"});
    }
}

TEST_F(Detection, OneInstrumentIsListedActivatedReadAndSwitchedTo16Bit)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("ALPHA1")));
    core::DetectSpectrometers(nullptr);
    EXPECT_FALSE(global.SimulationMode);
    EXPECT_EQ(global.NrOfChannels, 1);
    EXPECT_EQ(global.ChannelActive[0], 1);
    EXPECT_EQ(global.ChannelNames[0], "Bench ALPHA1");
    EXPECT_TRUE(global.DeviceConfigRead[0]);
    EXPECT_EQ(global.DeviceHandles[0], virt::Handle("ALPHA1"));
    EXPECT_TRUE(global.HighResAdc);
    EXPECT_EQ(global.MaxCounts, 65536);
    EXPECT_EQ(virt::RegisteredWindow(), &window);
    // The EEPROM stores the coefficient as a float, and the global table holds it widened to
    // double.
    EXPECT_EQ(global.WavelengthCoefs[0][1], double(virt::Eeprom("ALPHA1")->WavelengthFit[1]));
    EXPECT_TRUE(QFile::exists(dir.file("ALPHA1.cfg"))) << "the factory polynomial is written";
    EXPECT_FALSE(core::MainUi().visible("MergeChannelSettings1"));

    const QString h = QString::number(global.DeviceHandles[0]);
    // The exact call sequence, from driver start to the ADC switch, is compared. Any extra or
    // reordered driver call makes this test fail.
    EXPECT_EQ(virt::CallLog(),
              (QStringList{"QVX_Init(0)", "QVX_Register()", "QVX_GetNrOfDevices()", "QVX_GetList(75)",
                           "QVX_Activate(ALPHA1)", "QVX_GetParameter(" + h + ",0)",
                           "QVX_GetParameter(" + h + ",63484)", "QVX_GetSecure(" + h + ",0)",
                           "QVX_GetSecure(" + h + ",2044)", "QVX_UseHighResAdc(" + h + ",1)"}));
}

TEST_F(Detection, NineInstrumentsGiveEightChannels)
{
    // Nine instruments are declared, but only eight are activated, one per channel.
    for (int i = 1; i <= 9; ++i)
        ASSERT_TRUE(virt::AddInstrument(instrument(QStringLiteral("DEV%1").arg(i))));
    core::DetectSpectrometers(nullptr);
    EXPECT_EQ(global.NrOfChannels, 8);
    EXPECT_EQ(calls("QVX_Activate").size(), 8);
    EXPECT_TRUE(core::MainUi().visible("MergeChannelSettings1"));
    for (int ch = 0; ch < 8; ++ch)
        EXPECT_EQ(global.ChannelActive[ch], 1);
}

TEST_F(Detection, ListCountFromTheDriverIsBoundedByTheBuffer)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("ONE")));
    ASSERT_TRUE(virt::AddInstrument(instrument("TWO")));
    // The driver reports five list entries beyond the two real instruments. Detection takes only
    // the two the buffer holds.
    virt::ReportExtraListEntries(5);
    core::DetectSpectrometers(nullptr);
    EXPECT_EQ(global.NrOfChannels, 2);
    EXPECT_EQ(calls("QVX_Activate").size(), 2);
}

// The driver fails to give the count or the list: read again, as a list that changed while it was
// read; a read that fails every time is told with the driver's code, and no channel is taken up.
TEST_F(Detection, AListTheDriverFailsToGiveIsReadAgainAndToldWhenItNeverComes)
{
    struct Case {
        const char *call;
        int times;
        int channels;
        QStringList told;
    };
    // times is the number of calls that fail. A count failing once, or a list failing twice, is
    // read again and succeeds. A failure on every attempt is reported with the communication error
    // code -13, and no channel is taken up.
    const Case cases[] = {
        {"QVX_GetNrOfDevices", 1, 2, {}},
        {"QVX_GetList", 2, 2, {}},
        {"QVX_GetNrOfDevices", virt::Always, 0, {"Error in QVX_GetNrOfDevices, code -13"}},
        {"QVX_GetList", virt::Always, 0, {"Error in QVX_GetList, code -13"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.call) + (c.times == virt::Always ? " always" : " once or twice"));
        // The driver is reset in each case, so instruments and faults do not carry over between
        // cases.
        virt::Reset();
        ASSERT_TRUE(virt::AddInstrument(instrument("ONE")));
        ASSERT_TRUE(virt::AddInstrument(instrument("TWO")));
        virt::InjectFault({c.call, platform::QVX_ERR_COMMUNICATION, c.times});
        dialogs.clear();
        for (const QString &text : c.told)
            dialogs.answer(text);
        core::DetectSpectrometers(nullptr);
        // Even when the list never arrives, detection does not fall back to simulation mode.
        EXPECT_FALSE(global.SimulationMode);
        EXPECT_EQ(global.NrOfChannels, c.channels);
        for (int ch = 0; ch < 2; ++ch)
            EXPECT_EQ(global.ChannelActive[ch], ch < c.channels ? 1 : 0) << ch;
        EXPECT_EQ(calls("QVX_Activate").size(), c.channels);
        EXPECT_EQ(dialogs.shown(), c.told);
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

TEST_F(Detection, AnInstrumentAnsweringOnItsFourthAttemptIsUsed)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("SLOW")));
    // Three failed activations, then success on the fourth attempt.
    virt::InjectFault({"QVX_Activate", 0, 3});
    const uint32_t start = clock.now();
    core::DetectSpectrometers(nullptr);
    EXPECT_EQ(global.ChannelActive[0], 1);
    EXPECT_EQ(calls("QVX_Activate").size(), 4);
    // Elapsed fake time must lie between 1600 and 2100 ms: 100 ms plus three 500 ms waits after
    // the failed attempts, and no fourth wait.
    EXPECT_GE(clock.now() - start, 100u + 3 * 500u);
    EXPECT_LT(clock.now() - start, 100u + 4 * 500u);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(Detection, AnInstrumentThatNeverAnswersStaysInactiveAndNamed)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("DEAD")));
    ASSERT_TRUE(virt::AddInstrument(instrument("GOOD")));
    // Activation fails on every attempt, but only for DEAD, so GOOD on channel 1 still comes up.
    virt::InjectFault({"QVX_Activate", 0, virt::Always, "DEAD"});
    dialogs.answer("Error opening device DEAD");
    core::DetectSpectrometers(nullptr);
    EXPECT_EQ(calls("QVX_Activate(DEAD)").size(), 7) << "one attempt and six retries";
    EXPECT_EQ(global.NrOfChannels, 2);
    EXPECT_EQ(global.ChannelActive[0], 0);
    EXPECT_EQ(global.ChannelNames[0], "Not Activated at Program Start");
    EXPECT_EQ(global.ChannelActive[1], 1);
    // The dead device gets no calibration file written.
    EXPECT_FALSE(QFile::exists(dir.file("DEAD.cfg")));
    for (const QString &c : calls("QVX_UseHighResAdc"))
        EXPECT_FALSE(c.contains("1000")) << "no ADC switch for a channel without a device";
    // A device that never activates does not force the 14-bit mode on the others.
    EXPECT_TRUE(global.HighResAdc);
}

TEST_F(Detection, AFailedConfigurationReadKeepsTheChannelOutOfUse)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("BADCFG")));
    // The configuration read fails once on BADCFG. The channel stays inactive with no handle, and
    // nothing is written to the device.
    virt::InjectFault({"QVX_GetParameter", -13, 1, "BADCFG", 1});
    dialogs.answer("Error reading eeprom structure device BADCFG");
    core::DetectSpectrometers(nullptr);
    EXPECT_EQ(global.ChannelActive[0], 0);
    EXPECT_FALSE(global.DeviceConfigRead[0]);
    EXPECT_EQ(global.DeviceHandles[0], core::NoDevice);
    EXPECT_FALSE(QFile::exists(dir.file("BADCFG.cfg"))) << "nothing unread is written anywhere";
    EXPECT_EQ(calls("QVX_SetParameter").size(), 0);
}

TEST_F(Detection, TheTwoKnownSerialsGetFixedRolesWrittenBack)
{
    auto master = instrument("0605125U1");
    master.syncRole = '0';
    auto slave = instrument("0605126U1");
    slave.syncRole = '1';
    auto other = instrument("OTHER");
    // OTHER's role ends as 'c' in the global table and is not written back. Only the two known
    // serials get a QVX_SetSecure call each.
    other.syncRole = 'x';
    ASSERT_TRUE(virt::AddInstrument(master));
    ASSERT_TRUE(virt::AddInstrument(slave));
    ASSERT_TRUE(virt::AddInstrument(other));
    core::DetectSpectrometers(nullptr);
    EXPECT_EQ(global.SyncRoles[0], core::RoleFixedMaster);
    EXPECT_EQ(global.SyncRoles[1], core::RoleFixedSlave);
    EXPECT_EQ(global.SyncRoles[2], 'c');
    EXPECT_EQ(virt::Secure("0605125U1")->SyncRole, '3');
    EXPECT_EQ(virt::Secure("0605126U1")->SyncRole, '2');
    EXPECT_EQ(calls("QVX_SetSecure").size(), 2);
}

TEST_F(Detection, SerialPortOfComportIniIsTriedAfterUsb)
{
    // The instrument is declared on serial port 3, so the USB search alone does not find it.
    ASSERT_TRUE(virt::AddInstrument(instrument("SERIAL1", 3)));
    QFile c(dir.file("comport.ini"));
    ASSERT_TRUE(c.open(QIODevice::WriteOnly));
    // Written by hand: only the first line counts, whether the last line is ended or not.
    c.write("3\r\nignored");
    c.close();
    QWidget owner;
    auto *splash = new core::TWelcomeF(&owner);
    core::DetectSpectrometers(splash);
    EXPECT_EQ(global.ComPortNumber, 3);
    // USB initialisation runs first, then the port read from comport.ini.
    EXPECT_EQ(calls("QVX_Init"), (QStringList{"QVX_Init(0)", "QVX_Init(3)"}));
    EXPECT_EQ(splash->Label(2)->text(), "1 Ostrelon-USB2 spectrometer detected");
    EXPECT_EQ(splash->Label(3)->text(), "Serialnr SERIAL1, Status: Activated");
    EXPECT_EQ(global.ChannelActive[0], 1);
}

TEST_F(Detection, EveryDeviceRunsOn14BitsWhenOneRefusesTheAdcOrTheUserChoseIt)
{
    struct Case {
        const char *what;
        bool refusing;      // a second device without the 16-bit ADC
        bool chosen;        // "Use 16bit ADC in 14bit mode" checked before
        bool itemShown;     // the item afterwards, also its check mark
    };
    const Case cases[] = {
        {"one device refuses: the item is hidden", true, false, false},
        {"the 14-bit choice survives a reload", false, true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case, so the menu item's state and the previous instruments do
        // not carry over.
        TearDown();
        SetUp();
        ASSERT_TRUE(virt::AddInstrument(instrument("A16")));
        if (c.refusing) {
            auto old = instrument("B14");
            old.highResAdc = false;
            ASSERT_TRUE(virt::AddInstrument(old));
        }
        core::MainUi().setChecked("Use16bitADCin14bitmode1", c.chosen);
        core::DetectSpectrometers(nullptr);
        // Both cases end in 14-bit mode: MaxCounts is 16384 rather than 65536, and the ADC switch
        // stays off on A16.
        EXPECT_FALSE(global.HighResAdc);
        EXPECT_EQ(global.MaxCounts, 16384);
        EXPECT_FALSE(global.HighResAdcActive[0]);
        EXPECT_FALSE(virt::HighResAdcOn("A16"));
        // The 14-bit item is hidden when a device refuses the ADC. When the user chose it, it
        // stays shown and checked.
        EXPECT_EQ(core::MainUi().visible("Use16bitADCin14bitmode1"), c.itemShown);
        EXPECT_EQ(core::MainUi().checked("Use16bitADCin14bitmode1"), c.itemShown);
    }
}

TEST_F(Detection, CalibrationFileIsWrittenByteForByteAndReadBack)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("CAL7")));
    core::DetectSpectrometers(nullptr);
    global.WavelengthCoefs[0] = {350.25, 0.5, -1.5e-5, 2e-9, 0};
    core::SaveWavelengthCalibration(0);

    QByteArray expected;
    // The file holds nine doubles, little-endian and built low byte first: four leading values,
    // then the five coefficients.
    for (double v : {0.538174, -5.48e-05, 0.37536, -3.88e-05, 350.25, 0.5, -1.5e-5, 2e-9, 0.0}) {
        const auto bits = std::bit_cast<uint64_t>(v);
        for (int b = 0; b < 8; ++b)
            expected.append(char((bits >> (8 * b)) & 0xFF));
    }
    QFile f(dir.file("CAL7.cfg"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), expected);
    f.close();

    global.WavelengthCoefs[0] = {};
    global.ReenumerateDevices = false;
    // The coefficients were cleared first, so equal values afterwards can only come from the file
    // just written.
    core::LoadWavelengthCalibrations(nullptr);
    EXPECT_EQ(global.WavelengthCoefs[0], (std::array<double, 5>{350.25, 0.5, -1.5e-5, 2e-9, 0}));
}

// A calibration file cut short or holding a coefficient that is no number is kept aside and named
// once; the device's own polynomial takes its place and its file, and the other device keeps its
// own polynomial, its file and the 16-bit ADC.
TEST_F(Detection, ADamagedCalibrationFileGivesWayToTheDevicePolynomial)
{
    const auto cfg = [](std::array<double, 5> coefs) {
        kit::BinaryWriter w;
        for (double v : {0.538174, -5.48e-05, 0.37536, -3.88e-05})
            w.writeDouble(v);
        for (double c : coefs)
            w.writeDouble(c);
        return w.bytes();
    };
    const std::array<double, 5> own = {300, 0.25, -5e-6, 0, 0};
    const QByteArray good = cfg(own);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Each case damages only VX1001's file, while VX1002 gets the good one and must keep it.
    // Cutting to 30 bytes ends the file inside the fourth leading double. "Turning back" peaks at
    // pixel 1250.
    const struct {
        const char *what;
        QByteArray bytes;
    } cases[] = {
        {"cut to 30 bytes", good.left(30)},
        {"c0 not a number", cfg({nan, 0.25, -5e-6, 0, 0})},
        {"c4 infinite", cfg({300, 0.25, -5e-6, 0, -inf})},
        // Finite, but beyond what the spectrum files' 4-byte coefficients hold.
        {"c2 beyond a float", cfg({300, 0.25, 1e39, 0, 0})},
        {"c1 beyond a float below", cfg({300, -3.5e38, -5e-6, 0, 0})},
        // Coefficients a float holds, whose wavelengths do not rise over the 2048 pixels.
        {"wavelengths beyond a float", cfg({300, 3e38, 0, 0, 0})},
        {"wavelengths falling", cfg({800, -0.25, 0, 0, 0})},
        {"wavelengths turning back within the detector", cfg({300, 0.25, -1e-4, 0, 0})},
    };
    // The virtual instrument's EEPROM polynomial, 195 + 0.45 p - 1e-5 p^2, as floats widened.
    const std::array<double, 5> device = {195.0, double(0.45f), double(-1.0e-5f), 0, 0};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        // Each case writes its files into its own temporary folder.
        testsupport::TempWorkDir folder;
        ASSERT_TRUE(virt::AddInstrument(instrument("VX1001")));
        ASSERT_TRUE(virt::AddInstrument(instrument("VX1002")));
        kit::WriteFileBytes(folder.file("VX1001.cfg"), c.bytes);
        kit::WriteFileBytes(folder.file("VX1002.cfg"), good);
        dialogs.clear();
        dialogs.answer("Settings files that could not be read were reset to their defaults:");

        core::DetectSpectrometers(nullptr);
        // Exactly one dialog is shown, naming only the damaged file.
        ASSERT_EQ(dialogs.shown().size(), 1);
        EXPECT_TRUE(dialogs.shown().first().contains("\nVX1001.cfg, kept as VX1001.cfg.damaged: "))
            << dialogs.shown().first().toStdString();
        EXPECT_EQ(kit::ReadFileBytes(folder.file("VX1001.cfg.damaged")), c.bytes);
        EXPECT_EQ(global.WavelengthCoefs[0], device);
        // The device polynomial replaces the damaged one and is written to VX1001.cfg, where it
        // reads back equal.
        EXPECT_EQ(core::ReadWavelengthCoefficients(folder.file("VX1001.cfg")), device);
        EXPECT_EQ(global.WavelengthCoefs[1], own);
        EXPECT_EQ(kit::ReadFileBytes(folder.file("VX1002.cfg")), good);
        EXPECT_FALSE(QFile::exists(folder.file("VX1002.cfg.damaged")));
        // A damaged calibration file does not cost either device the 16-bit ADC.
        EXPECT_TRUE(global.HighResAdc);
        EXPECT_EQ(global.MaxCounts, 65536);
        EXPECT_TRUE(virt::HighResAdcOn("VX1001"));
        EXPECT_TRUE(virt::HighResAdcOn("VX1002"));
    }
}

// A device whose own polynomial does not rise over its pixels is told; without a calibration file
// it works with the plain polynomial and none is written from it, with one the file's is taken.
// Restoring it, or writing any polynomial that does not rise, changes neither file nor polynomial.
TEST_F(Detection, ADevicePolynomialWhoseWavelengthsDoNotRiseIsNotTaken)
{
    virt::InstrumentDeclaration falling = instrument("VX1001");
    // The device's own polynomial 800 - 0.25 p falls from pixel 0 on.
    falling.coefficients = {800, -0.25, 0, 0, 0};
    ASSERT_TRUE(virt::AddInstrument(falling));
    ASSERT_TRUE(virt::AddInstrument(instrument("VX1002")));
    const QString told = "The wavelength calibration stored in device VX1001 does not give wavelengths rising "
                         "from pixel to pixel.";
    dialogs.answer(told);
    core::DetectSpectrometers(nullptr);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(dialogs.shown(), QStringList{told});
    // The plain default 100 + 0.5 p is used. No VX1001.cfg is written from it, while VX1002 gets
    // its file as usual.
    EXPECT_EQ(global.WavelengthCoefs[0], (std::array<double, 5>{100, 0.5, 0, 0, 0}));
    EXPECT_FALSE(QFile::exists(dir.file("VX1001.cfg")));
    EXPECT_TRUE(QFile::exists(dir.file("VX1002.cfg")));

    kit::BinaryWriter file;
    // A rising polynomial, 300 + 0.25 p, written in the calibration file layout.
    for (double v : {0.538174, -5.48e-05, 0.37536, -3.88e-05, 300.0, 0.25, 0.0, 0.0, 0.0})
        file.writeDouble(v);
    file.commit(dir.file("VX1001.cfg"));
    dialogs.clear();
    global.ReenumerateDevices = false;
    core::LoadWavelengthCalibrations(nullptr);
    // Reloading takes the file's polynomial for VX1001 without any dialog.
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join(" | ").toStdString();
    const std::array<double, 5> own = {300, 0.25, 0, 0, 0};
    EXPECT_EQ(global.WavelengthCoefs[0], own);

    dialogs.answer(told);
    // Restoring the device polynomial is refused with the same dialog, and both the coefficients
    // and the file stay as they were.
    core::RestoreOriginalCalibration(0);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(global.WavelengthCoefs[0], own);
    EXPECT_EQ(kit::ReadFileBytes(dir.file("VX1001.cfg")), file.bytes());

    const QByteArray second = kit::ReadFileBytes(dir.file("VX1002.cfg"));
    global.WavelengthCoefs[1] = {195, 0.45, -2e-4, 0, 0};  // turns back at pixel 1126
    // Saving a polynomial that turns back throws and leaves VX1002.cfg byte for byte as it was.
    EXPECT_THROW(core::SaveWavelengthCalibration(1), platform::EInOutError);
    EXPECT_EQ(kit::ReadFileBytes(dir.file("VX1002.cfg")), second);
}

TEST_F(Detection, ChannelsWithoutADeviceNeverWriteACalibrationFile)
{
    // A channel with no device handle writes no file, even with a serial number set.
    global.DeviceHandles[0] = core::NoDevice;
    core::SetFixedText(global.DeviceIdentities[0].SerialNumber, "SIM");
    core::SaveWavelengthCalibration(0);
    EXPECT_FALSE(QFile::exists(dir.file("SIM.cfg")));
}

TEST_F(Detection, DynamicDarkSupportByDetectorAndLibraryVersion)
{
    struct Case {
        uint8_t type;
        const char *library;
        bool simulation;
        bool expected;
        int32_t code;
        bool driverCalled;
    };
    // Detector type 9 is supported without asking the driver. Type 1 needs library 1.7.0 or later:
    // "17" gives -50, "1.7" gives -51, and older or non-numeric versions give -52. 2147484 x 1000
    // = 2,147,484,000 exceeds 2,147,483,647 yet still counts as supported. In simulation mode the
    // answer is no, with code 0 and no driver call.
    const Case cases[] = {
        {9, "1.0.0", false, true, 0, false},
        {1, "1.7.0", false, true, 0, true},
        {1, "1.6.3", false, false, -52, true},
        {1, "17", false, false, -50, true},
        {1, "1.7", false, false, -51, true},
        {1, "v1.7.0", false, false, -52, true},   // no number: as an old library
        {1, "1.x.0", false, false, -52, true},
        {2, "2147484.0.0", false, true, 0, true}, // 2147484 x 1000 is beyond 32 bits
        {3, "1.7.0", true, false, 0, false},
    };
    for (const Case &c : cases) {
        virt::Reset();
        global = core::Global{};
        auto s = instrument("DD");
        s.detectorType = c.type;
        s.libraryVersion = c.library;
        ASSERT_TRUE(virt::AddInstrument(s));
        core::DetectSpectrometers(nullptr);
        // Simulation mode is set after detection, so only the check itself sees it.
        global.SimulationMode = c.simulation;
        virt::ClearCallLog();
        // code starts at 99, so every case must overwrite it.
        int32_t code = 99;
        EXPECT_EQ(core::SupportsDynamicDark(0, code), c.expected) << c.library;
        EXPECT_EQ(code, c.code) << c.library;
        EXPECT_EQ(!calls("QVX_GetVersionInfo").isEmpty(), c.driverCalled) << c.library;
    }
}

TEST_F(Detection, DetectorTemperatureGoesToPanelTenOfItsChannel)
{
    for (const char *serial : {"T0", "T1", "T2", "T3"})
        ASSERT_TRUE(virt::AddInstrument(instrument(serial)));
    core::DetectSpectrometers(nullptr);
    // The sensor fit -40 + 10 v on channel 3, with 2.25 V at analog input 0, gives -40 + 22.5 =
    // -17.5.
    const float k[5] = {-40.0f, 10.0f, 0.0f, 0.0f, 0.0f};
    std::memcpy(global.DeviceConfigs[3].TempSensorFit[2], k, sizeof k);
    virt::SetAnalogInput("T3", 0, 2.25f);
    core::UpdateTemp(3);
    EXPECT_EQ(core::MainUi().panelText("StatusBarSlave3", 10), "T= -17.5 C");
    EXPECT_EQ(core::MainUi().panelText("StatusBarMaster", 10), "T = -20.0 C ");  // as laid down

    // The analog read fails once, and the channel's temperature panel is left empty.
    virt::InjectFault({"QVX_GetAnalogIn", -13, 1, "T3"});
    core::UpdateTemp(3);
    EXPECT_TRUE(core::MainUi().panelText("StatusBarSlave3", 10).isEmpty())
        << "a failed read shows no invented temperature";
}

} // namespace detection_test
