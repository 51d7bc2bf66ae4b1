/*
 * Checks the files written by SaveSpectrumFilesX byte for byte, against blocks and multichannel
 * files built here from the same numbers the fixture puts into the globals and the virtual
 * instruments. SetUp declares four instruments, fills every channel's configuration and data,
 * opens the instruments and sets their analog inputs, then clears the call log. Each test then
 * sets the mode, the merge groups, the channel file names and the edge wavelengths, and saves.
 * After that it compares the data files and the comment files, and where needed the thermistor
 * reads in the call log.
 */
#include "files/mergedfile.h"
#include "files/spectrumfile73.h"
#include "files_fixture.h"
#include "platform/ioerror.h"
#include "platform/kr4107/kr4107.h"
#include "platform/kr4107/virtualinstruments.h"

#include <QDir>
#include <cmath>

namespace spectrumfile73_test {

using namespace filestest;
namespace virt = platform::virt;

// Four channels on virtual instruments "SN0".."SN3" ("Unit0".."Unit3"), each measuring pixels
// 1..3. Board thermistor at 1 V on every device, detector thermistor at c V on channel c.
class SpectrumFile73 : public FilesTest {
protected:
    // The instruments must be declared before QVX_Init, which is expected to find all four, and
    // activated by serial number afterwards so that each channel's handle is the one its block's
    // reads are logged under.
    void SetUp() override
    {
        FilesTest::SetUp();
        virt::Reset();
        g.NrOfChannels = 4;
        core::AllocateSpectrumArrays();
        g.ChannelActive = {1, 1, 1, 1};
        // Per-channel numbers grow with the channel index c, so that a value in a written block
        // shows which channel it came from; for example, channel 2's scope data at pixel 1 is
        // 2101.
        for (int c = 0; c < 4; ++c) {
            const auto ch = static_cast<std::size_t>(c);
            const QString serial = QStringLiteral("SN%1").arg(c);
            virt::InstrumentDeclaration declared;
            declared.serial = serial;
            ASSERT_TRUE(virt::AddInstrument(declared));
            g.ChannelNames[ch] = QStringLiteral("Unit%1").arg(c);
            core::SetFixedText(g.SecureBlocks[ch].SerialNumber, serial);
            core::SetFixedText(g.DeviceConfigs[ch].FriendlyName, QStringLiteral("Unit%1").arg(c));
            // Detector temperature fit of 20 + 2 V: with channel c's detector input at c V,
            // block() expects 20 + 2c, which is 24 for channel 2.
            g.DeviceConfigs[ch].TempSensorFit[2][0] = 20.0f;
            g.DeviceConfigs[ch].TempSensorFit[2][1] = 2.0f;
            g.WavelengthCoefs[ch] = {100.0 * (c + 1), 0.5, 0.0, 0.0, 0.0};
            core::MeasConfig config{};
            config.StartPixel = 1;
            config.StopPixel = 3;
            config.IntegrationTime = static_cast<float>(10 + c);
            config.NrOfAverages = 2;
            config.StrobeControl = 1;
            config.LaserWavelength = 785.5f;
            g.MeasConfigs[ch] = config;
            g.ScanTimestamp[ch] = static_cast<uint32_t>(1000 + c);
            g.SmoothingPixels[ch] = static_cast<int16_t>(c);
            g.IntCalIntegrationTime[ch] = 20.0f;
            g.FiberDiameter[ch] = 0;
            for (int p = 0; p < core::MaxPixels; ++p) {
                g.ScopeData[ch][p] = 1000.0 * c + 100 + p;
                g.DarkData[ch][p] = 1000.0 * c + 10 + p;
                g.ReferenceData[ch][p] = 1000.0 * c + 200 + p;
                g.IntensityCalibration[ch][p] = 0.5f + static_cast<float>(p);
            }
        }
        ASSERT_EQ(platform::QVX_Init(0), 4);
        for (int c = 0; c < 4; ++c) {
            platform::DeviceIdentity identity{};
            core::SetFixedText(identity.SerialNumber, QStringLiteral("SN%1").arg(c));
            g.DeviceHandles[static_cast<std::size_t>(c)] = platform::QVX_Activate(identity);
            // Input 6 is read as the board thermistor and input 0 as the detector thermistor,
            // matching the call log the first test expects.
            virt::SetAnalogInput(QStringLiteral("SN%1").arg(c), 6, 1.0f);
            virt::SetAnalogInput(QStringLiteral("SN%1").arg(c), 0, static_cast<float>(c));
        }
        g.MergeSettings.MergeEnabled = true;
        g.MergeSettings.MergeGroupName = {QStringLiteral("Visible"), QStringLiteral("nir Pair")};
        g.AutoComment = true;  // automatic comment lines
        // Clearing here leaves only the calls made by the save in the log, not those from opening
        // the instruments.
        virt::ClearCallLog();
    }
    void TearDown() override
    {
        virt::Reset();
        FilesTest::TearDown();
    }

    // Assigns the names to channels 0, 1, ... in order and leaves later channels' names as they
    // were.
    void name(std::initializer_list<const char *> names)
    {
        int c = 0;
        for (const char *n : names)
            g.ExperimentFiles[static_cast<std::size_t>(c++)] = QString::fromLatin1(n);
    }

    // The block of channel c as the fixture's numbers give it, saved at the pinned time.
    static Floats block(int c, uint8_t mode, double k = 1.0)
    {
        // The field order must match the writer exactly. Serial and friendly name are fixed-width
        // codes, then wavelength coefficients, pixel range, mode, smoothing, laser and strobe,
        // thermistors and data triples per pixel 1..3. Mode 0 writes the scope value alone; mode 3
        // writes scope and dark times k with the calibration factor between them; every other mode
        // writes scope, reference and dark.
        Floats f;
        f.codes(QByteArray("SN") + QByteArray::number(c), 9).codes(QByteArray("Unit") + QByteArray::number(c), 64);
        f << 100.0f * static_cast<float>(c + 1) << 0.5f << 0.0f << 0.0f << 0.0f;
        f << 1.0f << 3.0f << static_cast<float>(mode) << static_cast<float>(c);
        f << 785.5f << 0.0f << 0.0f << 1.0f;                          // laser as configured, strobe
        f << 25694.0f << 23946.0f << static_cast<float>(1000 + c);
        f << 0.0f << static_cast<float>(c) << 0.0f << 0.0f << 0.0f << 0.0f;
        f << kBoard << 0.0f << static_cast<float>(20 + 2 * c) << 0.0f;
        for (int p = 1; p <= 3; ++p) {
            const double scope = 1000.0 * c + 100 + p;
            const double dark = 1000.0 * c + 10 + p;
            if (mode == 0)
                f << static_cast<float>(scope);
            else if (mode == 3)
                f << static_cast<float>(scope * k) << 0.5f + static_cast<float>(p) << static_cast<float>(dark * k);
            else
                f << static_cast<float>(scope) << static_cast<float>(1000.0 * c + 200 + p) << static_cast<float>(dark);
        }
        f << static_cast<float>(10 + c) << 2.0f << 0.0f;
        // Irradiance blocks end with seven more fields; the tests compare them as given.
        if (mode == 3)
            f << -2856.0f << 20.0f << 0.0f << 1.0f << 12.566371f << 3900.0f << 0.0f;
        return f;
    }

    // Without a table entries list, a one-block file is expected to carry 0 rather than 99 where
    // MultichannelFile fills the table.
    static Floats file(const QByteArray &title, const std::vector<TableEntry> &table, const std::vector<Floats> &blocks,
                       bool zeroTable = false)
    {
        return MultichannelFile(title, table, blocks, zeroTable ? 0.0f : 99.0f);
    }

    // Only pixels 1 and 3 are set, the first and last measured pixels, so these are the channel's
    // start and stop wavelengths.
    void wavelengths(int c, double start, double stop)
    {
        g.WavelengthData[static_cast<std::size_t>(c)][1] = start;
        g.WavelengthData[static_cast<std::size_t>(c)][3] = stop;
    }

    // File names in the test folder, sorted by name, used to count what a save left behind.
    QStringList written() const
    {
        return QDir(dir.path()).entryList(QDir::Files, QDir::Name);
    }

    // Summed in long double and rounded to float once, so the expected board field matches to the
    // bit.
    inline static const float kBoard = static_cast<float>(118.69L - 70.361L + 21.02L - 3.6443L + 0.1993L);
};

TEST_F(SpectrumFile73, AGroupWithCrossingAndInnerChannelsAndAOneBlockFileByteForByte)
{
    // Channels 0..2 form group 1 and share EXP0001; channel 3 is ungrouped and gets its own file.
    g.MeasMode = 1;
    g.MergeSettings.MergeGroup = {1, 1, 1, 0};
    name({"EXP0001.ABSX", "EXP0001.ABSX", "EXP0001.ABSX", "EXP0002.ABSX"});
    wavelengths(0, 400, 700);
    wavelengths(1, 650, 1000);
    wavelengths(2, 800, 900);  // inside channel 1
    wavelengths(3, 100, 200);

    files::SaveSpectrumFilesX();

    // The table lists the start and stop edges of the three channels sorted by wavelength, 400,
    // 650, 700, 800, 900, 1000. Channel 2 lies wholly inside channel 1 and still gets both of its
    // edges.
    const Floats group = file("Visible",
                              {{0, 1, 400, 0, 99}, {1, 1, 650, 0, 0}, {0, 3, 700, 1, 1},
                               {2, 1, 800, 0, 1}, {2, 3, 900, 1, 1}, {1, 3, 1000, 1, 99}},
                              {block(0, 1), block(1, 1), block(2, 1)});
    EXPECT_EQ(fileBytes(path(QStringLiteral("EXP0001.ABSX"))), group.bytes);
    EXPECT_EQ(fileBytes(path(QStringLiteral("EXP0002.ABSX"))), file("Unit3", {}, {block(3, 1)}, true).bytes);
    // A group's comment file carries the group name as configured, while a lone channel's carries
    // its name in capitals, UNIT3.
    EXPECT_EQ(fileBytes(path(QStringLiteral("EXP0001.ACMX"))), QByteArray("Visible-   10-12-2026  12:34:59"));
    EXPECT_EQ(fileBytes(path(QStringLiteral("EXP0002.ACMX"))), QByteArray("UNIT3-   10-12-2026  12:34:59"));
    EXPECT_EQ(written().size(), 4);

    // Each block reads its own device's thermistors, the channel outside the groups first.
    QStringList expected;
    // Board input 6 is read before detector input 0 on each handle; the order 3, 0, 1, 2 fails if
    // grouped channels are saved first.
    for (int c : {3, 0, 1, 2}) {
        const QString h = QString::number(g.DeviceHandles[static_cast<std::size_t>(c)]);
        expected << QStringLiteral("QVX_GetAnalogIn(%1,6)").arg(h) << QStringLiteral("QVX_GetAnalogIn(%1,0)").arg(h);
    }
    EXPECT_EQ(virt::CallLog(), expected);
}

TEST_F(SpectrumFile73, BothGroupsWithIrradianceBlocks)
{
    g.MeasMode = 3;
    g.HighResAdc = true;
    // Group 2 (channels 0 and 1) takes the second merge name, "nir Pair", and group 1 (channels 2
    // and 3) takes "Visible", so the names follow the group number, not the file order.
    g.MergeSettings.MergeGroup = {2, 2, 1, 1};
    name({"EXP0001.IRRX", "EXP0001.IRRX", "EXP0002.IRRX", "EXP0002.IRRX"});
    wavelengths(0, 400, 700);
    wavelengths(1, 650, 1000);
    wavelengths(2, 200, 500);
    wavelengths(3, 450, 800);

    files::SaveSpectrumFilesX();

    EXPECT_EQ(fileBytes(path(QStringLiteral("EXP0002.IRRX"))),
              file("Visible", {{2, 1, 200, 0, 99}, {3, 1, 450, 0, 2}, {2, 3, 500, 1, 3}, {3, 3, 800, 1, 99}},
                   {block(2, 3, 0.25), block(3, 3, 0.25)})
                  .bytes);
    EXPECT_EQ(fileBytes(path(QStringLiteral("EXP0001.IRRX"))),
              file("nir Pair", {{0, 1, 400, 0, 99}, {1, 1, 650, 0, 0}, {0, 3, 700, 1, 1}, {1, 3, 1000, 1, 99}},
                   {block(0, 3, 0.25), block(1, 3, 0.25)})
                  .bytes);
    EXPECT_EQ(fileBytes(path(QStringLiteral("EXP0001.ICMX"))), QByteArray("nir Pair-   10-12-2026  12:34:59"));
    EXPECT_EQ(fileBytes(path(QStringLiteral("EXP0002.ICMX"))), QByteArray("Visible-   10-12-2026  12:34:59"));
}

TEST_F(SpectrumFile73, AGroupWithOneActiveChannelIsSavedAsAOneBlockFile)
{
    g.MeasMode = 0;
    g.MergeSettings.MergeGroup = {1, 0, 2, 2};
    // With channel 2 inactive, group 2 has one member and is written like an ungrouped channel,
    // titled with its own name and with a zeroed table.
    g.ChannelActive = {1, 1, 0, 1};  // group 2 keeps only channel 3
    name({"E0001.ROHX", "E0002.ROHX", "E0003.ROHX", "E0003.ROHX"});

    files::SaveSpectrumFilesX();

    EXPECT_EQ(fileBytes(path(QStringLiteral("E0001.ROHX"))), file("Unit0", {}, {block(0, 0)}, true).bytes);
    EXPECT_EQ(fileBytes(path(QStringLiteral("E0002.ROHX"))), file("Unit1", {}, {block(1, 0)}, true).bytes);
    EXPECT_EQ(fileBytes(path(QStringLiteral("E0003.ROHX"))), file("Unit3", {}, {block(3, 0)}, true).bytes);
    EXPECT_EQ(fileBytes(path(QStringLiteral("E0001.RCMX"))), QByteArray("UNIT0-   10-12-2026  12:34:59"));
    EXPECT_EQ(fileBytes(path(QStringLiteral("E0003.RCMX"))), QByteArray("UNIT3-   10-12-2026  12:34:59"));
    // Three data files and three comment files.
    EXPECT_EQ(written().size(), 6);
}

TEST_F(SpectrumFile73, WrittenFilesReadBackAsTheirModeValues)
{
    // Channel 0 at pixel 2: sample 102, reference 202, dark 12, factor 2.5, at 101 nm.
    g.HighResAdc = true;
    g.ChannelActive = {1, 0, 0, 0};
    // Channel 0 at pixel 2 (values from the trace above): absorbance log10((202 - 12) / (102 -
    // 12)), transmission 100 · 90 / 190, and irradiance 0.25 · 90 divided by the factor 2.5 and
    // scaled by the calibration time 20 over the integration time 10. The wavelength 100 + 0.5 · 2
    // gives 101.
    const double expected[4] = {102.0, std::log10(190.0 / 90.0), 100.0 * 90.0 / 190.0, 0.25 * 90.0 / 2.5 * 20.0 / 10.0};
    for (uint8_t mode = 0; mode < 4; ++mode) {
        SCOPED_TRACE(mode);
        g.MeasMode = mode;
        name({"R.X"});
        files::SaveSpectrumFilesX();
        int16_t count = 0;
        // Reads into display slot 1; the three saved pixels land at indices 0..2, so index 1 is
        // pixel 2.
        EXPECT_EQ(files::ReadSpectrumFileX(1, path(QStringLiteral("R.X")), count), 0);
        ASSERT_EQ(count, 3);
        EXPECT_NEAR(g.SavedGraphData[1][1], expected[mode], 1e-5);
        EXPECT_FLOAT_EQ(g.Displays[1].Wavelengths[1], 101.0f);
        EXPECT_EQ(g.FileMode, mode);
    }
}

TEST_F(SpectrumFile73, NamesThatDoNotFitSaveNothingAndAreReportedAsAFailedWrite)
{
    struct Case {
        const char *what;
        std::array<uint8_t, 8> groups;
        std::array<const char *, 4> names;
        const char *message;
    } const cases[] = {
        {"two single channels share a name", {0, 0, 0, 0}, {"A.ROHX", "B.ROHX", "A.ROHX", "C.ROHX"},
         "A.ROHX is given to two files"},
        {"a group's members differ", {1, 1, 0, 0}, {"A.ROHX", "B.ROHX", "C.ROHX", "D.ROHX"},
         "merge group 1 have different prepared names"},
        {"a group file and a single channel share a name", {1, 1, 0, 0}, {"A.ROHX", "A.ROHX", "a.rohx", "D.ROHX"},
         "is given to two files"},
        {"a channel's range beyond the detector", {1, 1, 0, 0}, {"A.ROHX", "A.ROHX", "C.ROHX", "D.ROHX"},
         "pixel range 1..3648"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g.MergeSettings.MergeGroup = c.groups;
        name({c.names[0], c.names[1], c.names[2], c.names[3]});
        // Only the fourth case stretches channel 3 to pixel 3648; the others reset it to 3 so one
        // case cannot leak into the next.
        g.MeasConfigs[3].StopPixel = QByteArray(c.what).contains("detector") ? 3648 : 3;
        // Every case must throw EInOutError before any file is written, so the folder stays empty
        // even when only one name clashes. The third case shows names are compared without regard
        // to case.
        try {
            files::SaveSpectrumFilesX();
            ADD_FAILURE() << "saved";
        } catch (const platform::EInOutError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.message))) << e.message().toStdString();
        }
        EXPECT_TRUE(written().isEmpty()) << written().join(u' ').toStdString();
    }
}

} // namespace spectrumfile73_test
