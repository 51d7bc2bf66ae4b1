/*
 * Tests version 70 spectrum files: SaveSpectrumFile writes a channel's scan, reference, dark and
 * settings from the shared state g, BuildSpectrumFileV70 forms the record without writing, and
 * ReadSpectrumFile loads a file into a display slot or into a channel's dark or reference. The
 * fixture FilesTest supplies channel 1's state over pixels kStart..kStop, which the sizes and
 * indices here place at 10..12, plus the Floats builder and helpers such as header, itemAt and
 * fileBytes. A file holds 100 four-byte header items, the pixel values, a trailer of integration
 * time, averages and delay, and in mode 3 seven items more. Damaged files and failed writes must
 * throw platform::EInOutError and leave g as it was.
 */
#include "files/spectrumfile70.h"
#include "files_fixture.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "platform/kr4107/virtualinstruments.h"
#include "state/hooks.h"
#include "state/windowmodel.h"

#include <cmath>

namespace spectrumfile70_test {

using namespace filestest;
using files::ReadSpectrumFile;
using files::SaveSpectrumFile;

class SpectrumFile70 : public FilesTest {
protected:
    void SetUp() override
    {
        FilesTest::SetUp();
        // Ticked so that saving asks for no comments.
        core::MainUi().setChecked(QStringLiteral("SuppressSaveCommentsDialog1"), true);
    }
};

// One save: file name, measurement mode, 16-bit ADC, the LIBS item and the fiber diameter of
// channel 1.
struct WriteCase {
    const char *name;
    uint8_t mode;
    bool highResAdc;
    bool libs;
    int32_t fiberDiameter;
};

TEST_F(SpectrumFile70, WritesEveryKindByteForByte)
{
    const WriteCase cases[] = {
        {"S0001.ROH", 0, false, false, 0},
        {"S0001.ABS", 1, false, false, 0},
        {"S0001.TRM", 2, false, false, 0},
        {"S0001.IRR", 3, true, false, 0},
        {"S0002.IRR", 3, false, false, 600},
        {"L0001.ROH", 0, false, true, 0},
        {"other.dat", 1, false, false, 0},
        {"ab12cd.drk", 1, false, false, 0},  // dark saved in mode 1: one value per pixel
        {"AB12CD.REF", 0, false, false, 0},
        {"AB12CD.DRK", 3, true, false, 0},   // the irradiance trailer follows the mode
    };
    const double scopeBefore = g.ScopeData[1][11];
    for (const WriteCase &c : cases) {
        SCOPED_TRACE(c.name);
        g.MeasMode = c.mode;
        g.HighResAdc = c.highResAdc;
        core::MainUi().setChecked(QStringLiteral("KR4107LibsEnable1"), c.libs);
        g.FiberDiameter[1] = c.fiberDiameter;
        const QString ext = QString::fromLatin1(c.name).section(u'.', -1).toUpper();
        // Files ending DRK or REF, in any case, and every mode 0 file hold one value per pixel;
        // the others hold three.
        const bool single = ext == u"DRK" || ext == u"REF" || c.mode == 0;
        // With the high-resolution ADC, sample and dark of an irradiance file are scaled by 0.25;
        // the calibration factor is not.
        const double k = c.highResAdc ? 0.25 : 1.0;

        Floats expected = header(c.mode);
        for (int p = kStart; p <= kStop; ++p) {
            // LIBS saves take 0.5 + p as sample, others 100 + p; the reference is 200 + p and the
            // dark 10 + p.
            const double sample = c.libs ? 0.5 + p : 100.0 + p;
            if (single)
                expected << static_cast<float>(sample);
            else if (c.mode == 3)
                expected << static_cast<float>(sample * k) << 0.5f + p << static_cast<float>((10.0 + p) * k);
            else
                expected << static_cast<float>(sample) << static_cast<float>(200.0 + p)
                         << static_cast<float>(10.0 + p);
        }
        // Trailer: integration time 12.5, averages 4, or 6 with LIBS, and delay 3.
        expected << 12.5f << (c.libs ? 6.0f : 4.0f) << 3.0f;
        // The seven-item irradiance trailer follows whenever the mode is 3, also for the dark
        // file; a fiber diameter below 1 is written as 3900.
        if (c.mode == 3)
            expected << -2856.0f << 20.0f << 0.0f << 1.0f << 12.566371f
                     << (c.fiberDiameter < 1 ? 3900.0f : static_cast<float>(c.fiberDiameter)) << 0.0f;

        SaveSpectrumFile(path(QString::fromLatin1(c.name)), 1);
        const QByteArray written = fileBytes(path(QString::fromLatin1(c.name)));
        const int values = single ? 1 : 3;
        // For S0001.ABS: 400 + 4 · 3 pixels · 3 values + 12 = 448 bytes; an irradiance file adds
        // 28.
        EXPECT_EQ(written.size(), 400 + 4 * 3 * values + 12 + (c.mode == 3 ? 28 : 0));
        EXPECT_EQ(written, expected.bytes);
        // Saving sets the channel's laser wavelength to 532.1 and leaves the scan untouched.
        EXPECT_EQ(g.MeasConfigs[1].LaserWavelength, 532.1f);
        EXPECT_EQ(g.ScopeData[1][11], scopeBefore);
    }
}

TEST_F(SpectrumFile70, TheRecordTakesTemperaturesAndClockFromTheReadingsAndChangesNoState)
{
    g.MeasMode = 3;
    g.HighResAdc = true;
    // The readings supply board and detector temperatures and the clock.
    const files::SaveReadings readings{25.5f, -3.25f, QDateTime(QDate(2000, 2, 29), QTime(1, 2, 3))};
    const files::SpectrumFileV70 f = files::BuildSpectrumFileV70(path(QStringLiteral("R.IRR")), 1, readings);
    EXPECT_EQ(f.SerialNumber, QByteArray("ab12cd"));
    EXPECT_EQ(f.FriendlyName, QByteArray("Lab Unit"));
    EXPECT_EQ(f.Channel, 1);
    EXPECT_EQ(f.Mode, 3);
    EXPECT_EQ(f.LaserWavelength, 532.1f);
    EXPECT_EQ(f.BoardTemperature, 25.5f);
    EXPECT_EQ(f.DetectorTemperature, -3.25f);
    EXPECT_EQ(f.SaveTime, 1 * 2048 + 2 * 32 + 2);  // 3 s -> 1.5 -> 2
    // Years since 1980 times 512, plus month times 32, plus day: the year 2000 counts as 20.
    EXPECT_EQ(f.SaveDate, 20 * 512 + 2 * 32 + 29);
    // Mode 3 and neither DRK nor REF: three values for each of the three pixels.
    ASSERT_EQ(f.ValuesPerPixel, 3);
    ASSERT_EQ(f.Data.size(), 9u);
    // Pixel 11: sample and dark scaled by 0.25 for the 16-bit ADC, the calibration factor as is.
    EXPECT_EQ(f.Data[3], 111.0f * 0.25f);
    EXPECT_EQ(f.Data[4], 11.5f);
    EXPECT_EQ(f.Data[5], 21.0f * 0.25f);
    EXPECT_EQ(f.IntegrationTime, 12.5f);
    EXPECT_EQ(f.Averages, 4u);
    EXPECT_EQ(f.IntegrationDelay, 3u);
    EXPECT_TRUE(f.IrradianceTrailer);
    EXPECT_EQ(f.ColorTemperature, -2856.0f);
    EXPECT_EQ(f.CalibrationTime, 20.0f);
    EXPECT_EQ(f.FiberDiameter, 3900);

    // A dark record holds the new dark; the shared state keeps the old one until a file is written.
    g.DarkData[1][11] = 21.0;
    // The DRK name gives one value per pixel: the raw scan 110..112, unscaled though mode 3 and
    // the ADC flag are set.
    const files::SpectrumFileV70 dark = files::BuildSpectrumFileV70(path(QStringLiteral("AB12CD.DRK")), 1, readings);
    EXPECT_EQ(dark.ValuesPerPixel, 1);
    EXPECT_EQ(dark.Data, (std::vector<float>{110.0f, 111.0f, 112.0f}));
    EXPECT_EQ(g.DarkData[1][11], 21.0);
    // Building leaves the config's laser wavelength at 0; only SaveSpectrumFile sets it.
    EXPECT_EQ(g.MeasConfigs[1].LaserWavelength, 0.0f);
}

TEST_F(SpectrumFile70, FriendlyNameAndSerialFillTheirFieldsWithoutPadding)
{
    // The empty name and one of all 64 characters bound the field.
    const QByteArray full(64, 'N');
    const QByteArray names[] = {QByteArray(), full};
    for (const QByteArray &name : names) {
        core::SetFixedText(g.DeviceConfigs[1].FriendlyName, QString::fromLatin1(name));
        core::SetFixedText(g.SecureBlocks[1].SerialNumber, QStringLiteral("123456789"));
        SaveSpectrumFile(path(QStringLiteral("N.ROH")), 1);
        const QByteArray bytes = fileBytes(path(QStringLiteral("N.ROH")));
        // Bytes 4..39 are the nine serial items after the version; bytes 40..295 the 64 name
        // items.
        EXPECT_EQ(bytes.mid(4, 36), Floats().codes("123456789", 9).bytes);
        EXPECT_EQ(bytes.mid(40, 256), Floats().codes(name, 64).bytes);
        // Item 74 = 1 version + 9 serial + 64 name items.
        EXPECT_EQ(itemAt(bytes, 74), 200.5f) << "the coefficients follow the 64 name items";
    }
}

TEST_F(SpectrumFile70, SaveTimeAndDateArePackedFromTheClock)
{
    // Time packs hours · 2048 + minutes · 32 + seconds / 2 rounded half to even: 12, 34 and 59
    // give 24576 + 1088 + 30 = 25694. A year before 1980 gives a negative date sum that wraps to
    // 16 bits.
    struct Case {
        QDateTime at;
        float time;
        float date;
    } const cases[] = {
        {QDateTime(QDate(2026, 12, 10), QTime(12, 34, 59)), 25694, 23946},  // 59 s -> 30 (half to even)
        {QDateTime(QDate(2026, 12, 10), QTime(12, 34, 57)), 25692, 23946},  // 57 s -> 28
        {QDateTime(QDate(1980, 1, 1), QTime(0, 0, 1)), 0, 33},              // 1 s -> 0
        {QDateTime(QDate(2107, 12, 31), QTime(23, 59, 3)), 48994, 65439},  // 3 s -> 2
        {QDateTime(QDate(1979, 1, 1), QTime(0, 0, 3)), 2, 65057},            // wraps as 16 bits
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.at.toString(Qt::ISODate).toStdString());
        // Pins the clock the save reads.
        pinnedTime() = c.at;
        SaveSpectrumFile(path(QStringLiteral("T.ROH")), 1);
        const QByteArray bytes = fileBytes(path(QStringLiteral("T.ROH")));
        // Header items 87 and 88 hold the packed time and date.
        EXPECT_EQ(itemAt(bytes, 87), c.time);
        EXPECT_EQ(itemAt(bytes, 88), c.date);
    }
}

TEST_F(SpectrumFile70, BoardAndDetectorTemperaturesComeFromTheDevicesAnalogInputs)
{
    namespace virt = platform::virt;
    // Starts with no simulated instruments, so only the one added here answers.
    virt::Reset();
    virt::InstrumentDeclaration instrument;
    instrument.serial = QStringLiteral("ab12cd");
    ASSERT_TRUE(virt::AddInstrument(instrument));
    ASSERT_EQ(platform::QVX_Init(0), 1);
    platform::DeviceIdentity identity{};
    core::SetFixedText(identity.SerialNumber, instrument.serial);
    g.DeviceHandles[1] = platform::QVX_Activate(identity);
    // Input 6 gives the board temperature, input 0 the detector temperature.
    virt::SetAnalogInput(instrument.serial, 6, 1.0f);
    virt::SetAnalogInput(instrument.serial, 0, 2.0f);
    // With input 0 at 2.0, the linear term gives 2 · 2 = 4 and the square term 0.5 · 4 = 2, added
    // to 31.5 for item 98.
    g.DeviceConfigs[1].TempSensorFit[2][1] = 2.0f;
    g.DeviceConfigs[1].TempSensorFit[2][2] = 0.5f;
    virt::ClearCallLog();

    files::SaveSpectrumFile(path(QStringLiteral("AB12CD.DRK")), 1);

    const QByteArray bytes = fileBytes(path(QStringLiteral("AB12CD.DRK")));
    // The board temperature is a polynomial of the reading; at 1.0 its terms simply add.
    const auto board = static_cast<float>(118.69L - 70.361L + 21.02L - 3.6443L + 0.1993L);
    EXPECT_EQ(itemAt(bytes, 96), board);
    EXPECT_EQ(itemAt(bytes, 98), 31.5f + 4.0f + 2.0f);
    // A dark save records the board temperature as the channel's dark temperature.
    EXPECT_EQ(g.DarkTemperature[1], board);
    const QString h = QString::number(g.DeviceHandles[1]);
    // After the log was cleared, exactly two device calls: input 6, then input 0.
    EXPECT_EQ(virt::CallLog(), QStringList({QStringLiteral("QVX_GetAnalogIn(%1,6)").arg(h),
                                            QStringLiteral("QVX_GetAnalogIn(%1,0)").arg(h)}));
    // Removes the instrument so later tests see none.
    virt::Reset();
}

TEST_F(SpectrumFile70, NewDarkAndReferenceFollowTheSavedDarkAndTemperatureCorrection)
{
    // With the saved dark subtracted from the scan, the dark saved is the scan plus the old dark,
    // 111 + 21 = 132, whether or not the item is still ticked; a temperature correction is undone
    // unless auto adjust applies.
    struct Case {
        const char *what;
        bool savedDarkSubtracted;
        bool ticked;       // "Subtract Saved Dark" still ticked at the save
        bool corrected;    // the scan had the dark temperature correction
        bool autoAdjust;
        double dark11;     // expected dark (or reference) of pixel 11
        double scope11;    // expected scope of pixel 11 after a dark save: the raw counts
    } const cases[] = {
        {"plain scan", false, true, false, false, 111.0, 111.0},
        {"saved dark was subtracted", true, true, false, false, 21.0 + 111.0, 21.0 + 111.0},
        {"saved dark was subtracted, the item unticked since", true, false, false, false, 21.0 + 111.0, 21.0 + 111.0},
        // f = 30 / 20 = 1.5: the scan gets 0.5 * old dark (21) back
        {"temperature correction undone", false, true, true, false, 121.5, 121.5},
        {"auto adjust keeps the correction", false, true, true, true, 111.0, 111.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Resets the shared state, which the saves of the previous case changed.
        SetUp();
        core::MainUi().setChecked(QStringLiteral("SuppressSaveCommentsDialog1"), true);
        g.SavedDarkSubtracted[1] = c.savedDarkSubtracted;
        core::MainUi().setChecked(QStringLiteral("SubtractSavedDark1"), c.ticked);
        if (c.corrected) {
            g.DarkTemperature[1] = 20.0f;
            g.BoardTemperature[1] = 30.0f;
            g.TemperatureCorrected[1] = true;
            core::MainUi().setVisible(QStringLiteral("EnableTemperatureCorrection1"), true);
            core::MainUi().setChecked(QStringLiteral("EnableTemperatureCorrection1"), true);
            g.DeviceConfigs[1].DetectorType = 4;
            g.AAIApplyAutoAdjust = c.autoAdjust;
            g.AutoAdjustDarkValid = c.autoAdjust;
        }
        SaveSpectrumFile(path(QStringLiteral("AB12CD.DRK")), 1);
        EXPECT_EQ(g.DarkData[1][11], c.dark11);
        EXPECT_EQ(g.ScopeData[1][11], c.scope11);
        // Pixel 9 lies outside 10..12 and keeps its dark.
        EXPECT_EQ(g.DarkData[1][9], 19.0) << "outside the range";
        // The dark temperature becomes 118.69 in every case, also where it was 20 before.
        EXPECT_EQ(g.DarkTemperature[1], 118.69f);
        // Item 101 is pixel 11, the second value after the 100 header items: the file holds the
        // same dark as the state.
        EXPECT_EQ(itemAt(fileBytes(path(QStringLiteral("AB12CD.DRK"))), 101), static_cast<float>(c.dark11));

        // A reference saved from a scan with the dark 21 subtracted gets it back the same way,
        // while the dark stays 21.
        if (!c.corrected) {
            // The next scan, with the dark of 21 subtracted as before.
            g.DarkData[1][11] = 21.0;
            g.ScopeData[1][11] = 111.0;
            g.SavedDarkSubtracted[1] = c.savedDarkSubtracted;
            SaveSpectrumFile(path(QStringLiteral("AB12CD.REF")), 1);
            EXPECT_EQ(g.ReferenceData[1][11], c.dark11);
            EXPECT_EQ(g.DarkData[1][11], 21.0);
        }
    }
}

TEST_F(SpectrumFile70, AFailedWriteLeavesDarkReferenceAndScanAsTheyWere)
{
    // A data directory that does not exist makes every write fail.
    g.DataDir = dir.path() + QStringLiteral("/missing/");
    g.DarkTemperature[1] = 20.0f;
    const core::Global before = g;
    for (const char *name : {"AB12CD.DRK", "AB12CD.REF", "S0001.ROH"}) {
        SCOPED_TRACE(name);
        EXPECT_THROW(SaveSpectrumFile(path(QString::fromLatin1(name)), 1), platform::EInOutError);
        EXPECT_EQ(g.DarkData, before.DarkData);
        EXPECT_EQ(g.ReferenceData, before.ReferenceData);
        EXPECT_EQ(g.ScopeData, before.ScopeData);
        EXPECT_EQ(g.DarkTemperature, before.DarkTemperature);
        EXPECT_EQ(g.MeasConfigs[1].LaserWavelength, 0.0f);
    }
    // The failed saves create no directory.
    EXPECT_FALSE(QDir(dir.path() + QStringLiteral("/missing")).exists());
}

TEST_F(SpectrumFile70, ReadsMeasurementFilesBackIntoTheSlotInTheirMode)
{
    // The 0.25 scaling touches only the irradiance file; the other modes read back the raw 111,
    // 211 and 21.
    g.HighResAdc = true;
    g.IntensityCalibration[1][11] = 0.0f;  // no calibration: 0 there
    g.WhiteTile[1][11] = 0.5;
    const double s = 111.0, r = 211.0, d = 21.0;
    // At pixel 11: absorbance log10(190 / 90), transmission 100 · 90 / 190, halved by the tile for
    // W.TRM; irradiance is 0 since pixel 11 has no calibration factor.
    struct Case {
        uint8_t mode;
        const char *name;
        double value11;
        bool tile;
    } const cases[] = {
        {0, "R.ROH", s, false},
        {1, "R.ABS", std::log10((r - d) / (s - d)), false},
        {2, "R.TRM", 100.0 * (s - d) / (r - d), false},
        {2, "W.TRM", 0.5 * 100.0 * (s - d) / (r - d), true},
        {3, "R.IRR", 0.0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        g.MeasMode = c.mode;
        core::MainUi().setChecked(QStringLiteral("Tile1"), c.tile);
        SaveSpectrumFile(path(QString::fromLatin1(c.name)), 1);
        // Reset so FileMode can only come from the file.
        g.MeasMode = 0;
        g.SavedGraphData[3][9] = -7.0;

        int16_t channel = -1;
        core::MeasConfig config{};
        // A field the file does not set keeps its value.
        config.SaturationDetection = 9;  // left alone
        ASSERT_TRUE(ReadSpectrumFile(3, path(QString::fromLatin1(c.name)), channel, config));

        EXPECT_EQ(channel, 1);
        EXPECT_EQ(g.FileMode, c.mode);
        EXPECT_NEAR(g.SavedGraphData[3][11], c.value11, 1e-9);
        EXPECT_EQ(g.SavedGraphData[3][9], -7.0) << "outside the file's range";
        EXPECT_EQ(g.ChannelInSavedGraph[1], 1);
        EXPECT_EQ(config.StartPixel, kStart);
        EXPECT_EQ(config.StopPixel, kStop);
        EXPECT_EQ(config.LaserWavelength, 532.1f);
        EXPECT_EQ(config.LaserDelay, 7u);
        EXPECT_EQ(config.LaserWidth, 9u);
        EXPECT_EQ(config.StrobeControl, 3);
        EXPECT_EQ(config.DynamicDark, 1);
        EXPECT_EQ(config.SmoothPixels, 5) << "the program's own smoothing";
        EXPECT_EQ(config.TriggerMode, 1);
        EXPECT_EQ(config.TriggerSourceType, 1);
        EXPECT_EQ(config.IntegrationTime, 12.5f);
        EXPECT_EQ(config.NrOfAverages, 4u);
        EXPECT_EQ(config.IntegrationDelay, 3u);
        EXPECT_EQ(config.SaturationDetection, 9);
        const auto &slot = g.Displays[3];
        EXPECT_EQ(slot.Loaded, 1);
        EXPECT_EQ(slot.Version, 70);
        // The serial padded with NULs to nine characters.
        EXPECT_EQ(slot.SerialNumber, QStringLiteral("ab12cd") + QString(3, QChar(u'\0')));
        EXPECT_EQ(slot.Coefficients, (std::array<float, 5>{200.5f, 0.25f, -1e-5f, 2e-9f, 0.0f}));
        EXPECT_EQ(slot.StartPixel, kStart);
        EXPECT_EQ(slot.StopPixel, kStop);
        EXPECT_EQ(slot.LaserWavelength, 532.1f);
    }
    // The irradiance pixel with a factor: 0.25 (S - D) / factor * Tcal / Tint.
    EXPECT_NEAR(g.SavedGraphData[3][12], 0.25 * 90.0 / 12.5 * 20.0 / 12.5, 1e-6);
}

TEST_F(SpectrumFile70, AbsorbanceFilesReadBackAsTheLiveFormulaComputesThem)
{
    // The formula's constant for 1 / ln 10 is 0.434294481: a tenfold ratio gives 0.999999998.
    g.MeasMode = 1;
    // Reference ten times the scan with no dark, so the ratio is exactly 10.
    g.ScopeData[1][11] = 100.0;
    g.ReferenceData[1][11] = 1000.0;
    g.DarkData[1][11] = 0.0;
    SaveSpectrumFile(path(QStringLiteral("A.ABS")), 1);
    int16_t channel = -1;
    core::MeasConfig config{};
    ASSERT_TRUE(ReadSpectrumFile(2, path(QStringLiteral("A.ABS")), channel, config));
    EXPECT_NEAR(g.SavedGraphData[2][11], 0.999999998, 1e-10);
}

TEST_F(SpectrumFile70, DarkAndReferenceFilesGoToTheChannelOfTheirDevice)
{
    // Both files are saved by channel 1 of device ab12cd.
    SaveSpectrumFile(path(QStringLiteral("AB12CD.DRK")), 1);
    SaveSpectrumFile(path(QStringLiteral("AB12CD.REF")), 1);
    // The device now sits on channel 0.
    core::SetFixedText(g.SecureBlocks[0].SerialNumber, QStringLiteral("ab12cd"));
    core::SetFixedText(g.SecureBlocks[1].SerialNumber, QStringLiteral("other"));
    const auto displays = g.Displays;
    const double scan10 = g.ScopeData[0][10], scan11 = g.ScopeData[0][11];

    int16_t channel = -1;
    core::MeasConfig config{};
    // The lower-case name is accepted, and the dark goes to channel 0, whose serial matches, not
    // to the stored channel 1.
    ASSERT_TRUE(ReadSpectrumFile(0, path(QStringLiteral("ab12cd.drk")), channel, config));
    EXPECT_EQ(channel, 0);
    EXPECT_EQ(g.DarkData[0][11], 111.0);
    EXPECT_EQ(g.ScopeData[0][11], scan11) << "the channel's scan stays its scan";
    EXPECT_EQ(g.DarkData[0][13], 0.0);
    // The file's board temperature becomes the channel's dark temperature.
    EXPECT_EQ(g.DarkTemperature[0], 118.69f);

    ASSERT_TRUE(ReadSpectrumFile(0, path(QStringLiteral("AB12CD.REF")), channel, config));
    EXPECT_EQ(g.ReferenceData[0][10], 110.0);
    EXPECT_EQ(g.ScopeData[0][10], scan10);
    EXPECT_EQ(g.ChannelInSavedGraph[0], 0);
    // Dark and reference files load no display slot.
    EXPECT_EQ(g.Displays[0].Loaded, displays[0].Loaded);

    // No device with the serial: the channel stored in the file.
    core::SetFixedText(g.SecureBlocks[0].SerialNumber, QStringLiteral("x"));
    ASSERT_TRUE(ReadSpectrumFile(0, path(QStringLiteral("AB12CD.REF")), channel, config));
    EXPECT_EQ(channel, 1);
}

// A valid scope file of channel 1, pixels 10..12, to damage.
QByteArray scopeFile(int channel = 1, float start = 10, float stop = 12, float mode = 0,
                     float integrationTime = 12.5f)
{
    // Header of 100 items: version, nine serial and 64 name items, five zero coefficients, start,
    // stop, mode, channel and 17 zeros.
    Floats f;
    f << 70.0f;
    f.codes("ab12cd", 9).codes("Lab Unit", 64);
    f.repeat(0.0f, 5) << start << stop << mode << static_cast<float>(channel);
    f.repeat(0.0f, 17);
    const int values = mode >= 1 && mode <= 3 ? 3 : 1;
    // Pixel values only for a plausible range, so a file with a refused range stays small.
    if (start >= 0 && stop >= start && stop < 4000)
        f.repeat(1.0f, values * static_cast<int>(stop - start + 1));
    f << integrationTime << 1.0f << 0.0f;
    // Seven more items form the irradiance trailer.
    if (mode == 3)
        f.repeat(1.0f, 7);
    return f.bytes;
}

TEST_F(SpectrumFile70, DamagedFilesAreRefusedWithAClearMessageAndChangeNothing)
{
    core::SetFixedText(g.SecureBlocks[1].SerialNumber, QStringLiteral("other"));  // stored channel counts
    // truncated keeps the header and two items; garbage and version 73 match no reader; channel 5
    // is in range but refused for a dark file because no channel uses it.
    struct Case {
        const char *what;
        const char *name;
        QByteArray bytes;
        const char *message;
    } const cases[] = {
        {"truncated", "D.ROH", scopeFile().left(400 + 8), "Read beyond end"},
        {"empty", "D.ROH", QByteArray(), "Read beyond end"},
        {"garbage", "D.ROH", QByteArray(700, '\xFF'), "not in Quintelle 4.x or 5.x or 6.x or 7.x format"},
        {"multichannel version", "D.ROH", Floats().repeat(73.0f, 200).bytes,
         "not in Quintelle 4.x or 5.x or 6.x or 7.x format"},
        {"channel 8", "D.ROH", scopeFile(8), "channel 8 is outside 0..7"},
        {"channel -1", "D.ROH", scopeFile(-1), "channel -1 is outside 0..7"},
        {"stop beyond the detector", "D.ROH", scopeFile(1, 10, 3648), "pixel range 10..3648 is outside 0..3647"},
        {"negative start", "D.ROH", scopeFile(1, -2, 12), "pixel range -2..12"},
        {"stop before start", "D.ROH", scopeFile(1, 12, 10), "pixel range 12..10"},
        {"unknown mode", "D.ROH", scopeFile(1, 10, 12, 5), "mode 5 is outside 0..3"},
        {"irradiance without integration time", "D.IRR", scopeFile(1, 10, 12, 3, 0.0f),
         "integration time 0 ms"},
        {"dark of a channel not in use", "D.DRK", scopeFile(5), "channel 5 is not in use"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        writeBytes(path(QString::fromLatin1(c.name)), c.bytes);
        const core::Global before = g;
        int16_t channel = -1;
        core::MeasConfig config{};
        try {
            ReadSpectrumFile(2, path(QString::fromLatin1(c.name)), channel, config);
            ADD_FAILURE() << "read";
        } catch (const platform::EInOutError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.message))) << e.message().toStdString();
        }
        // channel and config keep their starting values: a failed read writes no out argument.
        EXPECT_EQ(channel, -1);
        EXPECT_EQ(config.IntegrationTime, 0.0f);
        EXPECT_EQ(g.SavedGraphData, before.SavedGraphData);
        EXPECT_EQ(g.DarkData, before.DarkData);
        EXPECT_EQ(g.ScopeData, before.ScopeData);
        EXPECT_EQ(g.Displays[2].Loaded, 0);
        EXPECT_EQ(g.ChannelInSavedGraph, before.ChannelInSavedGraph);
        EXPECT_EQ(g.FileMode, before.FileMode);
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(SpectrumFile70, OlderVersionsGoToTheOldReaderButNeverAsDarkOrReference)
{
    // Version 60, channel 1, pixels 3..3 in scope mode; integration time 65535, averages -1,
    // smoothing 3.
    Floats v60;
    v60 << 60.0f;
    v60.repeat(0.0f, 5).codes("OLD", 9) << 3.0f << 3.0f << 0.0f << 1.0f << 42.0f << 65535.0f << -1.0f << 3.0f;
    writeBytes(path(QStringLiteral("OLD.DRK")), v60.bytes);
    writeBytes(path(QStringLiteral("OLD.ROH")), v60.bytes);
    int16_t channel = -1;
    core::MeasConfig config{};
    // A version 60 file named as a dark returns false and loads nothing.
    EXPECT_FALSE(ReadSpectrumFile(0, path(QStringLiteral("OLD.DRK")), channel, config));
    EXPECT_EQ(channel, -1);
    EXPECT_EQ(g.Displays[0].Loaded, 0);

    // As a measurement it goes to the old reader, whose int16 and uint16 results fill the config.
    ASSERT_TRUE(ReadSpectrumFile(4, path(QStringLiteral("OLD.ROH")), channel, config));
    EXPECT_EQ(g.SavedGraphData[4][3], 42.0);
    EXPECT_EQ(channel, 1);
    EXPECT_EQ(config.IntegrationTime, 65535.0f);
    EXPECT_EQ(config.NrOfAverages, 0xFFFFFFFFu);  // widened with sign
    EXPECT_EQ(config.SmoothPixels, 3);

    // A version no reader knows is refused in the words every such graphic file gets.
    const QString format = QStringLiteral(" not in Quintelle 4.x or 5.x or 6.x or 7.x format");
    // 45 and 71 are versions no reader takes, and the last is a very large value.
    for (const float version : {45.0f, 71.0f, 1.14314e27f}) {
        writeBytes(path(QStringLiteral("OLD.ROH")), Floats().repeat(version, 40).bytes);
        try {
            ReadSpectrumFile(4, path(QStringLiteral("OLD.ROH")), channel, config);
            ADD_FAILURE() << "read " << version;
        } catch (const platform::EInOutError &e) {
            // Through ReadSpectrumFile the refusal is an exception with the format message and no
            // dialog, unlike the old reader called directly.
            EXPECT_EQ(e.message(), QStringLiteral("Graphic File: ") + path(QStringLiteral("OLD.ROH")) + format);
        }
    }
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(SpectrumFile70, AMeasurementOfAChannelTheProgramDoesNotHaveBelongsToNoChannel)
{
    // Saved by channel 1; read where the serial matches no device and only channel 0 exists.
    SaveSpectrumFile(path(QStringLiteral("R.ROH")), 1);
    core::SetFixedText(g.SecureBlocks[1].SerialNumber, QStringLiteral("other"));
    // Only channel 0 exists and the serial matches no device, so the stored channel 1 cannot be
    // used.
    g.NrOfChannels = 1;
    // Starts at 7 to show the reader overwrites it with −1.
    int16_t channel = 7;
    core::MeasConfig config{};
    ASSERT_TRUE(ReadSpectrumFile(2, path(QStringLiteral("R.ROH")), channel, config));
    EXPECT_EQ(channel, -1);
    EXPECT_EQ(g.ChannelInSavedGraph, core::PerChannel<int16_t>{});
    EXPECT_EQ(g.Displays[2].Loaded, 1);
    // The measurement is still loaded and shown.
    EXPECT_EQ(g.SavedGraphData[2][kStart], 100.0 + kStart);

    // Back with both channels the stored channel is found.
    g.NrOfChannels = 2;
    ASSERT_TRUE(ReadSpectrumFile(2, path(QStringLiteral("R.ROH")), channel, config));
    EXPECT_EQ(channel, 1);
    EXPECT_EQ(g.ChannelInSavedGraph[1], 1);
}

} // namespace spectrumfile70_test
