/*
 * Tests how intensity calibrations are made, written, read back and stored in the EEPROM. The
 * factors come from lamp values and the net counts, reference minus dark. Calibration files are
 * named after the device serial and have one value per line; the loader refuses any file it cannot
 * fully read. Channels are either built straight into core::global (eightPixels, threePixels) or
 * found as virtual instruments by the start-up sequence (calibrateFirstOfTwo). Each test answers
 * the expected dialogs in advance, clicks the forms' handlers, and then checks the globals, the
 * labels, the file bytes, the virtual EEPROM and its call log.
 */
#include "intcal_fixture.h"

#include "core/acquisition/modecommands.h"
#include "core/acquisition/startstop.h"
#include "irradiance/intcal.h"
#include "platform/application.h"
#include "platform/chart/chart.h"
#include "platform/radiogroup.h"
#include "state/kit/filelookup.h"

#include <QComboBox>
#include <QDir>
#include <QMenu>
#include <QRegularExpression>

#include <cstring>

namespace intcalstores_test {

using core::global;
using core::MainUi;
using irradiance::NoCalibrationFactor;
namespace virt = platform::virt;

// Setups shared by the store and load tests, built on the intensity calibration fixture; each one
// sets the channel count before it allocates the spectrum arrays and fills them.
class IntCalStores : public irradiancetest::IntCalFixture {
protected:
    // One channel without a device: eight pixels at 390, 400, 450, 500, 550, 600, 700 and 800 nm.
    void eightPixels()
    {
        global.NrOfChannels = 1;
        // The arrays are allocated only after the channel count is set, and channel 0's
        // wavelengths are then written into them.
        core::AllocateSpectrumArrays();
        global.DeviceConfigs[0].NrPixels = 8;
        const double nm[] = {390, 400, 450, 500, 550, 600, 700, 800};
        std::copy(std::begin(nm), std::end(nm), global.WavelengthData[0].begin());
        // Interpolating this table gives 15 at 450 nm and 30 at 550 nm; the test's table of
        // expected factors rests on these values.
        setLamp({{"400", "10"}, {"500", "20"}, {"600", "40"}, {"700", "30"}});
    }

    // Two channels with three pixels each (450, 520 and 800 nm) and a calibration of 1250, 0.5 and
    // none on the lamp of setLamp above: net counts 18750 and 12.
    void threePixels(const char *serial0, const char *serial1)
    {
        global.NrOfChannels = 2;
        core::AllocateSpectrumArrays();
        // The lamp gives 15 at 450 nm and 24 at 520 nm, halfway between 20 and 40, so 18750 / 15 =
        // 1250 and 12 / 24 = 0.5; at 800 nm, beyond 700 nm, there is no factor.
        setLamp({{"400", "10"}, {"500", "20"}, {"600", "40"}, {"700", "30"}});
        global.HighResAdc = false;
        for (int ch = 0; ch < 2; ++ch) {
            global.DeviceConfigs[ch].NrPixels = 3;
            const double nm[] = {450, 520, 800};
            const double reference[] = {18850, 112, 5000};
            std::copy(std::begin(nm), std::end(nm), global.WavelengthData[ch].begin());
            std::copy(std::begin(reference), std::end(reference), global.ReferenceData[ch].begin());
            std::fill_n(global.DarkData[ch].begin(), 3, 100.0);
            global.MeasConfigs[ch].StartPixel = 0;
            global.MeasConfigs[ch].StopPixel = 2;
        }
        // The copy stops at strlen + 1, capped at the 9-byte field, so "Cd34\0zz" copies only
        // "Cd34" and its NUL because strlen stops at the embedded NUL.
        std::memcpy(global.SecureBlocks[0].SerialNumber, serial0, std::min<std::size_t>(std::strlen(serial0) + 1, 9));
        std::memcpy(global.SecureBlocks[1].SerialNumber, serial1, std::min<std::size_t>(std::strlen(serial1) + 1, 9));
        // Only the lower-cased file name, "hal-2000.lmp", appears on a written file's first line.
        global.LampFile = dir.file(QStringLiteral("Lamps/HAL-2000.LMP"));
        global.FiberDiameter[1] = 400;
        // A written file's time line, 100.00, comes from this calibration time and not from the
        // 200 ms the measurement now uses.
        global.IntCalIntegrationTime[1] = 100;
        global.MeasConfigs[1].IntegrationTime = 200;  // changed since the calibration
        global.SmoothingPixels[1] = 2;
        // Putting channel 1's name in the dialog's field makes channel 1 the channel the save acts
        // on.
        intcal.Edit1->setText(global.ChannelNames[1]);
    }

    // Saves channel 1's calibration through "Save To File As..." under name in the data folder.
    void saveAs(const QString &name)
    {
        // The file dialog titled "Save To File As" is answered in advance with this path, so
        // SaveAsClick runs without waiting for input.
        dialogs.answerFiles("Save To File As", {global.DataDir + name});
        intcal.SaveAsClick();
    }

    // The start of the session these tests share: two instruments, a calibration of channel 0
    // made on a flat lamp of 10 with 1000 net counts (measuring, or not), the save dialog filled.
    void calibrateFirstOfTwo(uint16_t pixels = 2048, bool measuring = false)
    {
        auto a = instrument("VA");
        a.pixels = pixels;
        // VA takes the requested pixel count; VB keeps the default declaration.
        startWith({a, instrument("VB")});
        entry.PrepareIrradianceSettings();
        // The lamp is flat at 10 from 100 to 2000 nm, so every calibrated pixel gets 1000 / 10 =
        // 100.
        setLamp({{"100", "10"}, {"2000", "10"}});
        global.LampFile = dir.file(QStringLiteral("flat.lmp"));
        write(global.LampFile, "100 10\r\n2000 10\r\n");
        // With measuring set, the calibration measurement is started before the save, and the
        // failure test expects it to still be running afterwards.
        if (measuring)
            settings.btnStartCalibrationClick();
        global.HighResAdc = false;
        // Reference 1100 minus dark 100 gives the 1000 net counts on every pixel of channel 0.
        std::fill(global.ReferenceData[0].begin(), global.ReferenceData[0].end(), 1100.0);
        std::fill(global.DarkData[0].begin(), global.DarkData[0].end(), 100.0);
        global.ReferenceSaved[0] = global.DarkSaved[0] = true;
        global.SmoothingPixels[0] = 6;
        core::MeasConfig &m = global.MeasConfigs[0];
        // Only pixels 100 through 1999 are calibrated; the EEPROM test expects no factor at 99 or
        // at 2000.
        m.StartPixel = 100;
        m.StopPixel = 1999;
        // A diameter of 2500 µm makes the save dialog preset the bare-fibre choice, item 0.
        settings.edtDiameter->setText(QStringLiteral("2500"));
        settings.btnSaveCalibrationClick();
        ASSERT_TRUE(intcal.isVisible());
    }
};

// Checks factor = net counts / lamp value, in single precision, with the counts quartered on a
// 16-bit ADC. For example, pixel 1 gives 1000 / 10 = 100 on 14 bits and 8 / 4 / 10 = 0.2 on 16
// bits.
TEST_F(IntCalStores, FactorsFollowTheLampTheNetCountsAndSinglePrecision)
{
    eightPixels();
    // The lamp at 390 .. 800 nm: none, 10, 15, 20, 30, 40, none (its last point), none.
    struct Case {
        const char *name;
        bool highRes;
        double net[8];
        float factor[8];
    };
    const float no = NoCalibrationFactor;
    // Pixels 0 and 7 lie outside the range computed below, so they must keep this marker value.
    const float untouched = 7.0f;
    const Case cases[] = {
        {"14-bit",
         false,
         {5000, 1000, 30, 15305.6, 1.5, 80, 1000, 1000},
         // 15305.6 rounds to a single before the division: 765.27997, not 765.28003.
         {untouched, 100.0f, 2.0f, 765.2799682617188f, no, 2.0f, no, untouched}},
        {"16-bit: a quarter of the counts",
         true,
         {5000, 8, 7.9, 61222.4, 60, 320, 1000, 1000},
         {untouched, 0.2f, no, 765.2799682617188f, 0.5f, 2.0f, no, untouched}},
    };
    // In the 16-bit case, net 7.9 gives no factor while net 8 does: quartered, 1.975 falls short
    // where 2 succeeds. On 14 bits, 1.5 net counts are refused the same way.
    for (const Case &c : cases) {
        global.HighResAdc = c.highRes;
        for (int p = 0; p < 8; ++p) {
            // Pixel 3 has no dark, so its reference equals the net count exactly and the rounding
            // to a single value is the only rounding in play.
            const double dark = p == 3 ? 0.0 : 100.0;
            global.DarkData[0][p] = dark;
            global.ReferenceData[0][p] = dark + c.net[p];
            global.IntensityCalibration[0][p] = untouched;
        }
        // Channel 0, pixels 1 through 6 only.
        irradiance::ComputeCalibrationFactors(0, 1, 6);
        for (int p = 0; p < 8; ++p)
            EXPECT_EQ(global.IntensityCalibration[0][p], c.factor[p]) << c.name << ", pixel " << p;
    }

    // A lamp point without a value gives no factor either.
    setLamp({{"400", "10"}, {"500", ""}, {"600", "40"}});
    // Pixel 2, at 450 nm, lies between 400 nm and the point without a value, so only that one
    // pixel is recomputed and it gets no factor.
    irradiance::ComputeCalibrationFactors(0, 2, 2);
    EXPECT_EQ(global.IntensityCalibration[0][2], no);
}

TEST_F(IntCalStores, CalibrationFilesAreWrittenByteForByteUnderTheDeviceSerial)
{
    // Channel 1's serial carries bytes after its NUL, which must not reach the suggested file
    // name.
    threePixels("Ab12", "Cd34\0zz");
    const QByteArray point = "hal-2000.lmp\r\n1\r\n100.00\r\n400\r\n1.250000E+0003\r\n5.000000E-0001\r\n"
                             "1.000000E+0010\r\n2\r\n";
    saveAs(QStringLiteral("Cd34.fbr"));
    ASSERT_EQ(dialogs.requests().size(), 1u);
    EXPECT_EQ(dialogs.requests()[0].fileName, "Cd34.fbr") << "the serial up to its NUL, as stored";
    // Filter 1 is the .fbr filter of the bare-fibre set-up; filter 2 is the .dfr filter of the
    // diffuser set-up.
    EXPECT_EQ(dialogs.requests()[0].filterIndex, 1);
    EXPECT_EQ(bytes(global.DataDir + "Cd34.fbr"), point);
    EXPECT_EQ(irradiance::IntCalFileName, "Cd34.fbr");
    EXPECT_EQ(settings.calibrationLabel(1).hint, "Performed and Saved to File: Cd34.fbr");
    EXPECT_TRUE(settings.calibrationLabel(1).popupEnabled);
    EXPECT_EQ(settings.calibrationLabel(1).popupItem, "Save Cd34.fbr to EEprom for channel: " + global.ChannelNames[1]);
    EXPECT_EQ(global.IrrCalSmoothingPixels[1], 2);

    // The diffuser set-up, a name without extension, the system's ','.
    kit::formatSettings().DecimalSeparator = ',';
    // Item 1 selects the diffuser, which changes the suggested extension and the extension added
    // to a name given without one.
    intcal.RadioGroup1->setItemIndex(1);
    dialogs.clear();
    saveAs(QStringLiteral("mine"));
    EXPECT_EQ(dialogs.requests()[0].fileName, "Cd34.dfr");
    EXPECT_EQ(dialogs.requests()[0].filterIndex, 2);
    QByteArray comma = point;
    // The decimal separator affects only the numbers, so the dot in the lamp file name is put
    // back.
    comma.replace('.', ',').replace("hal-2000,lmp", "hal-2000.lmp");
    EXPECT_EQ(bytes(global.DataDir + "mine.dfr"), comma);

    // An existing file is replaced only after Yes.
    global.FiberDiameter[1] = 500;
    dialogs.answerFiles("Save To File As", {global.DataDir + "mine.dfr"});
    dialogs.answer(global.DataDir + "mine.dfr already exists. Overwrite?", platform::mrNo);
    intcal.SaveAsClick();
    EXPECT_EQ(bytes(global.DataDir + "mine.dfr"), comma);
    EXPECT_EQ(dialogs.unanswered(), 0u);

    // A serial that cannot name a file offers no name.
    std::memcpy(global.SecureBlocks[1].SerialNumber, "..", 3);
    dialogs.clear();
    dialogs.answerFiles("Save To File As", {}, platform::mrCancel);
    intcal.SaveAsClick();
    EXPECT_EQ(dialogs.requests()[0].fileName, "");
}

// The loader picks the channel whose serial appears in the file name: Cd34 is channel 1, so
// channel 0 stays uncalibrated.
TEST_F(IntCalStores, CalibrationFilesLoadForTheChannelTheirNameNames)
{
    threePixels("Ab12", "Cd34");
    const QString fbr = global.DataDir + "cal-Cd34.fbr";
    // The file uses a comma as separator in "250,5", a lower-case "e" in "4.2e1" and a four-digit
    // exponent in "1.5E+0002"; all three must be parsed.
    write(fbr, "x.lmp\r\n0\r\n250,5\r\n600\r\n1.5E+0002\r\n4.2e1\r\n2.5\r\n9\r\n");
    dialogs.answerFiles("Select Intensity Calibration File", {fbr});
    settings.btnLoadCalibrationClick();
    // The open dialog starts in the data folder.
    EXPECT_EQ(dialogs.requests()[0].value, global.DataDir);
    EXPECT_FLOAT_EQ(global.IntCalIntegrationTime[1], 250.5f);
    EXPECT_EQ(global.FiberDiameter[1], 600);
    EXPECT_FLOAT_EQ(global.IntensityCalibration[1][0], 150.0f);
    EXPECT_FLOAT_EQ(global.IntensityCalibration[1][1], 42.0f);
    EXPECT_FLOAT_EQ(global.IntensityCalibration[1][2], 2.5f);
    EXPECT_EQ(global.IrrCalSmoothingPixels[1], 9);
    // The file's smoothing becomes both the calibration's smoothing and the channel's current
    // smoothing.
    EXPECT_EQ(global.SmoothingPixels[1], 9);
    EXPECT_TRUE(global.IntensityCalibrated[1]);
    EXPECT_FALSE(global.IntensityCalibrated[0]);
    EXPECT_EQ(irradiance::IntCalFileName, "cal-Cd34.fbr");
    EXPECT_EQ(settings.calibrationLabel(1).hint, "Loaded from File: cal-Cd34.fbr");
    EXPECT_TRUE(settings.calibrationLabel(1).shown);
    EXPECT_TRUE(settings.calibrationLabel(1).popupEnabled);
    EXPECT_EQ(MainUi().panelText(core::StatusBarName(1), 3), "Smoothing: 9");
    EXPECT_EQ(settings.Series3->count(), 3);
    // The chart holds one point per pixel; its first point is 1/150, the reciprocal of the first
    // loaded factor.
    EXPECT_DOUBLE_EQ(settings.Series3->y(0), 1.0 / 150.0);

    // A file that ends after its factors (an older one) takes the channel's smoothing.
    const QString older = global.DataDir + "old-Cd34.fbr";
    // Seven lines: three factors and no smoothing line.
    write(older, "x.lmp\r\n0\r\n100\r\n700\r\n3\r\n4\r\n5\r\n");
    global.SmoothingPixels[1] = 4;
    dialogs.answerFiles("Select Intensity Calibration File", {older});
    settings.btnLoadCalibrationClick();
    EXPECT_FLOAT_EQ(global.IntensityCalibration[1][2], 5.0f);
    EXPECT_EQ(global.IrrCalSmoothingPixels[1], 4);
    EXPECT_EQ(irradiance::IntCalFileName, "old-Cd34.fbr");

    // A file that does not hold a whole calibration is refused, naming the line; the calibration
    // in use stays as it was, its file name and label too.
    struct Refused {
        const char *name;
        QByteArray content;
        QString message;
    };
    const QString noCalibration = "cal-Cd34.fbr holds no usable intensity calibration: its integration time (line 3) "
                                  "must be above 0.001 ms and its diameter (line 4) at least 2 micron.\r"
                                  "No calibration has been loaded.";
    const QString invalid = "Invalid numeric input in \"" + fbr + "\", line ";
    // The time 0.001 is refused because it must be above 0.001. 1E39 exceeds the largest single
    // value.
    const Refused refused[] = {
        {"an integration time of 0.001 ms", "x\r\n0\r\n0.001\r\n600\r\n1\r\n1\r\n1\r\n", noCalibration},
        {"a diameter of 1", "x\r\n0\r\n100\r\n1\r\n1\r\n1\r\n1\r\n", noCalibration},
        {"a time that is no number", "x\r\n0\r\nfast\r\n600\r\n1\r\n1\r\n1\r\n", invalid + "3: \"fast\""},
        {"a diameter that is no integer", "x\r\n0\r\n100\r\n6o0\r\n1\r\n1\r\n1\r\n", invalid + "4: \"6o0\""},
        {"no diameter line", "x\r\n0\r\n100\r\n",
         "Read beyond end of file \"" + fbr + "\": line 4 is missing"},
        {"an empty factor line", "x\r\n0\r\n100\r\n600\r\n1\r\n\r\n1\r\n", invalid + "6: \"\""},
        {"a factor line that holds no number", "x\r\n0\r\n100\r\n600\r\n1\r\nnone\r\n1\r\n", invalid + "6: \"none\""},
        {"a malformed factor", "x\r\n0\r\n100\r\n600\r\n1\r\n--\r\n1\r\n", invalid + "6: \"--\""},
        {"a factor beyond a single", "x\r\n0\r\n100\r\n600\r\n1\r\n1\r\n1E39\r\n", invalid + "7: \"1E39\""},
        {"fewer factors than pixels", "x\r\n0\r\n100\r\n600\r\n3\r\n",
         "Read beyond end of file \"" + fbr + "\": line 6 is missing"},
        {"a smoothing that is no integer", "x\r\n0\r\n100\r\n600\r\n1\r\n1\r\n1\r\nsome\r\n", invalid + "8: \"some\""},
    };
    // Each refused file must leave the calibration loaded from old-Cd34.fbr in place (factors 3
    // and 5, 100 ms, 700 µm, smoothing 4).
    for (const Refused &r : refused) {
        write(fbr, r.content);
        dialogs.clear();
        dialogs.answerFiles("Select Intensity Calibration File", {fbr});
        dialogs.answer(r.message);
        platform::RunHandler([this] { settings.btnLoadCalibrationClick(); });
        EXPECT_EQ(dialogs.unanswered(), 0u) << r.name;
        EXPECT_FLOAT_EQ(global.IntensityCalibration[1][0], 3.0f) << r.name;
        EXPECT_FLOAT_EQ(global.IntensityCalibration[1][2], 5.0f) << r.name;
        EXPECT_FLOAT_EQ(global.IntCalIntegrationTime[1], 100.0f) << r.name;
        EXPECT_EQ(global.FiberDiameter[1], 700) << r.name;
        EXPECT_EQ(global.SmoothingPixels[1], 4) << r.name;
        EXPECT_EQ(irradiance::IntCalFileName, "old-Cd34.fbr") << r.name;
        EXPECT_EQ(settings.calibrationLabel(1).hint, "Loaded from File: old-Cd34.fbr") << r.name;
    }

    // A name without a connected serial (an empty serial matches none) is refused with two
    // channels, and taken for the only channel.
    std::memset(global.SecureBlocks[0].SerialNumber, 0, 9);
    const QString plain = global.DataDir + "lamp.fbr";
    write(plain, "x\r\n0\r\n100\r\n600\r\n5\r\n5\r\n5\r\n");
    dialogs.answerFiles("Select Intensity Calibration File", {plain});
    dialogs.answer("None of the connected Ostrelon serialnumbers was found in the filename\rlamp.fbr\r"
                   "For loading intensity calibrations from file, the filename must include\r"
                   "the serialnumber of the spectrometer channel for which the calibration is valid\r\r"
                   "No calibration has been loaded.");
    settings.btnLoadCalibrationClick();
    EXPECT_FALSE(global.IntensityCalibrated[0]);
    // With one channel, the file is loaded even though its name holds no serial.
    global.NrOfChannels = 1;
    dialogs.answerFiles("Select Intensity Calibration File", {plain});
    settings.btnLoadCalibrationClick();
    EXPECT_TRUE(global.IntensityCalibrated[0]);
    EXPECT_FLOAT_EQ(global.IntensityCalibration[0][0], 5.0f);

    // A path that does not exist gets only the not-found message.
    dialogs.answerFiles("Select Intensity Calibration File", {global.DataDir + "gone.fbr"});
    dialogs.answer(global.DataDir + "gone.fbr not found. No calibration loaded. ");
    settings.btnLoadCalibrationClick();
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// With 4096 pixels, a written file holds 4 header lines, core::MaxPixels factor lines, the
// smoothing and an empty string after the final CRLF.
TEST_F(IntCalStores, WrittenFilesLoadBackOnALargeDetector)
{
    // 4096 pixels: the calibration row holds 3648 of them.
    calibrateFirstOfTwo(4096);
    const QString serial = irradiance::ChannelSerial(0);
    saveAs(serial + ".fbr");
    const QStringList lines = QString::fromLatin1(bytes(global.DataDir + serial + ".fbr")).split("\r\n");
    ASSERT_EQ(lines.size(), 4 + core::MaxPixels + 2);
    // Index 4 + 100 is pixel 100's factor: 1000 net counts / lamp 10.
    EXPECT_EQ(lines[4 + 100], "1.000000E+0002");
    EXPECT_EQ(lines[4 + core::MaxPixels], "6");

    // The factors and smoothing are cleared, so the values checked below can only come from the
    // file just written.
    std::fill(global.IntensityCalibration[0].begin(), global.IntensityCalibration[0].end(), 0.0f);
    global.SmoothingPixels[0] = 0;
    dialogs.answerFiles("Select Intensity Calibration File", {global.DataDir + serial + ".fbr"});
    settings.btnLoadCalibrationClick();
    EXPECT_FLOAT_EQ(global.IntensityCalibration[0][100], 100.0f);
    EXPECT_FLOAT_EQ(global.IntensityCalibration[0][core::MaxPixels - 1], 100.0f);
    EXPECT_EQ(global.SmoothingPixels[0], 6);
}

// The store recomputes pixels 100 through 1999 with the times and diameter in force when it runs,
// and writes the whole record with one QVX_SetParameter call.
TEST_F(IntCalStores, EepromStoresWriteTheCalibrationRecordTheDeviceReceives)
{
    calibrateFirstOfTwo();
    // The value given by this diameter is checked against CalibrationType below.
    ASSERT_EQ(intcal.RadioGroup1->itemIndex(), 0) << "2500 µm: bare fibre by the dialog's preset";
    // These changes come after the dialog was filled, yet the stored record must carry 80 ms and
    // 2500 µm.
    global.IntCalIntegrationTime[0] = 80;
    global.FiberDiameter[0] = 2500;
    global.IntensityCalibration[0][50] = 3.0f;
    dialogs.answer("Irradiance calibration data successfully stored in EEPROM");
    intcal.btnSaveToEEPROMClick();
    const core::DeviceConfig &stored = *virt::Eeprom(QStringLiteral("VA"));
    EXPECT_FLOAT_EQ(stored.IrrCalIntTime, 80.0f);
    EXPECT_EQ(stored.CalFiberDiameter, 2500u);
    EXPECT_EQ(stored.CalibrationType, 0);
    EXPECT_EQ(stored.IrrCalSmoothPixels, 6);
    EXPECT_EQ(stored.IrrCalSmoothModel, 0);
    EXPECT_EQ(stored.IrrCalFactors[99], NoCalibrationFactor);
    EXPECT_EQ(stored.IrrCalFactors[100], 100.0f);
    EXPECT_EQ(stored.IrrCalFactors[1999], 100.0f);
    EXPECT_EQ(stored.IrrCalFactors[2000], NoCalibrationFactor);
    EXPECT_EQ(stored.IrrCalFactors[4095], NoCalibrationFactor);
    // Fields the store does not set keep what was read from the device.
    EXPECT_EQ(std::strncmp(stored.FriendlyName, "Bench VA", 9), 0) << "the rest of the record as read";
    EXPECT_EQ(settings.calibrationLabel(0).hint, "Performed and Saved to Eeprom");
    EXPECT_FALSE(settings.calibrationLabel(0).popupEnabled);
    EXPECT_FLOAT_EQ(global.IntensityCalibration[0][50], 3.0f) << "only start..stop recomputed";
    // The instrument was not measuring before, so no measurement is started after the write.
    EXPECT_FALSE(core::StartStopShowsStop()) << "not measuring before: none started";
    EXPECT_TRUE(calls("QVX_Measure").isEmpty());
    EXPECT_EQ(calls("QVX_SetParameter").size(), 1);

    // From the label's pop-up: the factors held, a diffuser from 2000 µm.
    global.IntensityCalibration[0][100] = 55.0f;
    global.FiberDiameter[0] = 2000;
    global.SmoothingPixels[0] = 2;
    dialogs.answer("Irradiance calibration data successfully stored in EEPROM");
    settings.SaveCalibrationToEEprom(0);
    EXPECT_EQ(stored.IrrCalFactors[100], 55.0f);
    EXPECT_EQ(stored.IrrCalFactors[1999], 100.0f);
    EXPECT_EQ(stored.IrrCalFactors[99], NoCalibrationFactor);
    // A diameter of 2000 µm gives CalibrationType 1; 1999 µm below gives 0, so 2000 is the lowest
    // diameter stored as type 1.
    EXPECT_EQ(stored.CalibrationType, 1);
    EXPECT_EQ(stored.CalFiberDiameter, 2000u);
    EXPECT_EQ(stored.IrrCalSmoothPixels, 2);
    EXPECT_EQ(settings.calibrationLabel(0).hint, "Loaded from File and Saved to Eeprom");
    global.FiberDiameter[0] = 1999;
    dialogs.answer("successfully stored");
    settings.SaveCalibrationToEEprom(0);
    EXPECT_EQ(stored.CalibrationType, 0);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(IntCalStores, AFailedOrRefusedStoreChangesNoLabelAndARunningMeasurementGoesOn)
{
    // The calibration measurement is running here, so the store must stop it around the write and
    // start it again.
    calibrateFirstOfTwo(2048, true);
    ASSERT_TRUE(core::StartStopShowsStop());
    // The label is given a file state so that a failed store can be shown to leave it unchanged.
    settings.setLabelHint(0, QStringLiteral("Performed and Saved to File: VA.fbr"));
    settings.enableLabelPopup(0, QStringLiteral("VA.fbr"));
    const core::DeviceConfig before = *virt::Eeprom(QStringLiteral("VA"));

    struct Case {
        const char *name;
        int32_t code;
        QString message;
    };
    const Case cases[] = {
        {"a refused write", -5, "Error writing Irradiance calibration data to EEPROM, please retry"},
    };
    for (const Case &c : cases) {
        // QVX_SetParameter returns -5 on its next call, so the EEPROM write fails.
        virt::InjectFault({QStringLiteral("QVX_SetParameter"), c.code});
        virt::ClearCallLog();
        dialogs.answer(c.message);
        intcal.btnSaveToEEPROMClick();
        EXPECT_EQ(settings.calibrationLabel(0).hint, "Performed and Saved to File: VA.fbr") << c.name;
        EXPECT_TRUE(settings.calibrationLabel(0).popupEnabled) << c.name;
        EXPECT_EQ(global.DeviceConfigs[0].IrrCalFactors[100], 100.0f) << "the record in memory keeps it";
        // Stopped around the write, then started again.
        const QStringList log = virt::CallLog();
        const int stop = log.indexOf(QRegularExpression("QVX_StopMeasure.*"));
        const int write = log.indexOf(QRegularExpression("QVX_SetParameter.*"));
        const int measure = log.lastIndexOf(QRegularExpression("QVX_Measure.*"));
        // The log must show the stop first, then the write, then a measure after the write.
        EXPECT_TRUE(stop >= 0 && stop < write && write < measure) << log.join(' ').toStdString();
        EXPECT_TRUE(core::StartStopShowsStop()) << c.name;
    }
    EXPECT_EQ(std::memcmp(virt::Eeprom(QStringLiteral("VA")), &before, sizeof before), 0);

    // A configuration never read from the device goes nowhere, by either store.
    global.DeviceConfigRead[0] = false;
    virt::ClearCallLog();
    dialogs.answer("Error writing data to EEprom");
    intcal.btnSaveToEEPROMClick();
    dialogs.answer("Error writing data to EEprom");
    settings.SaveCalibrationToEEprom(0);
    EXPECT_TRUE(calls("QVX_SetParameter").isEmpty());
    EXPECT_TRUE(settings.calibrationLabel(0).popupEnabled);
    EXPECT_EQ(std::memcmp(virt::Eeprom(QStringLiteral("VA")), &before, sizeof before), 0);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// A calibration its loaders would refuse is kept by neither store, and neither tells it stored:
// here the diameter an older "irrad50.ini" gives back when the lamp data are viewed after the
// save dialog was filled, then a time of no calibration.
TEST_F(IntCalStores, NeitherStoreKeepsACalibrationItsLoaderWouldRefuse)
{
    calibrateFirstOfTwo();
    // The ini's second line, -5, becomes channel 0's diameter when the lamp data are viewed.
    write(dir.file("irrad50.ini"), global.LampFile.toUtf8() + "\r\n-5\r\n3900\r\n3900\r\n3900\r\n3900\r\n3900\r\n"
                                                          "3900\r\n3900\r\n");
    settings.btnViewLampDataClick();
    ASSERT_EQ(global.FiberDiameter[0], -5);
    const core::DeviceConfig before = *virt::Eeprom(QStringLiteral("VA"));
    const QString refused = "The intensity calibration of " + global.ChannelNames[0] +
                            " cannot be stored: its integration time must be above 0.001 ms and its diameter at least "
                            "2 micron.\rNothing has been stored.";
    const auto storeAll = [&] {
        virt::ClearCallLog();
        dialogs.clear();
        // One refusal for each of the three stores below; the file save is refused before any file
        // dialog.
        for (int i = 0; i < 3; ++i)
            dialogs.answer(refused);
        intcal.btnSaveToEEPROMClick();
        settings.SaveCalibrationToEEprom(0);
        intcal.SaveAsClick();
        EXPECT_EQ(dialogs.shown(), (QStringList{refused, refused, refused}));
        EXPECT_TRUE(calls("QVX_SetParameter").isEmpty());
        EXPECT_EQ(std::memcmp(virt::Eeprom(QStringLiteral("VA")), &before, sizeof before), 0);
        EXPECT_TRUE(QDir(global.DataDir).entryList(QDir::Files).isEmpty()) << "no calibration file";
        EXPECT_NE(settings.calibrationLabel(0).hint, "Performed and Saved to Eeprom");
    };
    storeAll();
    // Now the diameter is valid, but 0.001 ms is not above 0.001, so every store is still refused.
    global.FiberDiameter[0] = 2500;
    global.IntCalIntegrationTime[0] = 0.001f;
    storeAll();
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(IntCalStores, LoadFromEepromAndTheIrradianceModeTellWhereTheCalibrationCameFrom)
{
    // VB's EEPROM holds 20 ms, 600 µm, a factor of 8 and smoothing 1 before start-up, and VA holds
    // none.
    startWith({instrument("VA"), instrument("VB")}, [] { storeCalibration("VB", 20.0f, 600, 8.0f, 1); });
    entry.PrepareIrradianceSettings();
    ASSERT_TRUE(global.IntensityCalibrated[1]);
    // Overwriting a factor shows that reading from the EEPROM brings back the stored 8.
    global.IntensityCalibration[1][0] = 1.0f;
    settings.enableLabelPopup(1, QStringLiteral("x.fbr"));
    // VA has no stored calibration, so the read reports it for channel 0 and leaves channel 0's
    // label hidden.
    dialogs.answer("No Intensity calibration stored in eeprom for channel: " + global.ChannelNames[0]);
    settings.btnReadFromEepromClick();
    EXPECT_FLOAT_EQ(global.IntensityCalibration[1][0], 8.0f);
    EXPECT_EQ(settings.calibrationLabel(1).hint, "Loaded from EEprom");
    EXPECT_FALSE(settings.calibrationLabel(1).popupEnabled);
    EXPECT_FALSE(settings.calibrationLabel(0).shown);

    // The irradiance mode command takes an uncalibrated channel's stored calibration.
    global.IntensityCalibrated[1] = false;
    settings.setLabelHint(1, {});
    dialogs.acceptMessages(true);
    // Both messages are expected during the mode switch: channel 0 has no calibration, and channel
    // 1's dark data has not been saved.
    dialogs.answer("No Intensity Calibration performed or loaded for spectrometerchannel 0");
    dialogs.answer("Dark data has not been saved for " + global.ChannelNames[1]);
    core::IrrbuttonClick();
    EXPECT_TRUE(global.IntensityCalibrated[1]);
    EXPECT_EQ(settings.calibrationLabel(1).hint, "Loaded from EEprom");
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

} // namespace intcalstores_test
