/*
 * Tests ReadOldSpectrumFile, which loads a spectrum file of version 60, 50 or 40 into a display
 * slot of the shared state g and returns channel, integration time, averages and smoothing through
 * reference arguments. Each case writes a file built by the fixture helpers v60 or plain to
 * OLD.ROH through read. It then checks the slot, SavedGraphData, ChannelInSavedGraph, FileMode and
 * the main caption. Refused versions and missing channels go through a dialog whose answer is
 * queued beforehand with dialogs.answer, while damaged files throw platform::EInOutError and must
 * leave the shared state as it was.
 */
#include "files/oldspectrumfiles.h"
#include "files_fixture.h"
#include "platform/ioerror.h"

#include <cmath>

namespace oldspectrumfiles_test {

using namespace filestest;

// What the readers return beside the slot.
struct Settings {
    // 99 is no channel a valid file yields, so a value still 99 shows the reader never wrote the
    // out arguments.
    int16_t channel = 99;
    uint16_t integrationTime = 0;
    int16_t averages = 0;
    int16_t smoothing = 0;
};

class OldSpectrumFiles : public FilesTest {
protected:
    // Writes over the same file on every call, so each case of a loop reads only its own bytes.
    bool read(uint8_t slot, const QByteArray &bytes, Settings &s)
    {
        writeBytes(path(QStringLiteral("OLD.ROH")), bytes);
        return files::ReadOldSpectrumFile(slot, path(QStringLiteral("OLD.ROH")), s.channel, s.integrationTime,
                                          s.averages, s.smoothing);
    }
};

TEST_F(OldSpectrumFiles, VersionsAreRecognisedByTheirRoundedFirstValue)
{
    g.NrOfPixels = 4;
    // The version is the first float of the file and is rounded before matching: 60.4 becomes 60
    // and 49.6 becomes 50, while 45 and 0 match no reader.
    struct Case {
        float version;
        bool read;
    } const cases[] = {{60.4f, true}, {49.6f, true}, {40.0f, true}, {45.0f, false}, {0.0f, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.version);
        g.Displays[3] = {};
        // Version 70 marks the slot beforehand, so a refused file must leave it and a read one
        // must replace it with the rounded version.
        g.Displays[3].Version = 70;
        const int rounded = static_cast<int>(std::lround(c.version));
        // Each file is one the matching reader accepts with four program pixels: a one-pixel scope
        // file for 60, four values for 50 and three for 40, each followed by integration time 10,
        // averages 1 and smoothing 1.
        const Floats file = rounded == 60   ? v60(0, 0, 0, {5, 10, 1, 1}, c.version)
                            : rounded == 50 ? plain(c.version, 0, 1, {5, 5, 5, 5, 10, 1, 1})
                                            : plain(c.version, 0, 1, {5, 5, 5, 10, 1, 1});
        // Only a refused version shows the format dialog, whose text names the file path; the
        // unanswered count of 0 after the loop shows every queued answer was used.
        if (!c.read)
            dialogs.answer(QStringLiteral("Graphic File: ") + path(QStringLiteral("OLD.ROH")) +
                           QStringLiteral(" not in Quintelle 4.x or 5.x or 6.x or 7.x format"));
        Settings s;
        EXPECT_EQ(read(3, file.bytes, s), c.read);
        EXPECT_EQ(g.Displays[3].Version, c.read ? rounded : 70);
        EXPECT_EQ(g.Displays[3].Loaded, c.read ? 1 : 0);
        EXPECT_EQ(s.integrationTime, c.read ? 10 : 0);
    }
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(OldSpectrumFiles, Version60FillsItsPixelRangeInTheModeOfTheFile)
{
    // The white tile factor of channel 1 at pixel 100 counts only in the transmission case, where
    // Tile1 is ticked: 0.5 · 100 · 40 / 140.
    g.WhiteTile[1][100] = 0.5;
    // Pixel 100: sample 50, reference (or factor) 150, dark 10; pixel 101 has neither reference
    // nor factor.
    struct Case {
        float mode;
        bool tile;
        double value100;
    } const cases[] = {
        {0, false, 50.0},
        {1, false, std::log10(140.0 / 40.0)},
        {2, true, 0.5 * 100.0 * 40.0 / 140.0},
        {3, false, 40.0 / 150.0 * 20.0 / 10.0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        core::MainUi().setChecked(QStringLiteral("Tile1"), c.tile);
        // Scope mode stores one value per pixel; the other modes store sample, reference or
        // factor, and dark for each pixel, so pixel 101 gets 60, 0, 0 and reads as 0 outside scope
        // mode.
        std::vector<float> data = c.mode == 0 ? std::vector<float>{50, 60} : std::vector<float>{50, 150, 10, 60, 0, 0};
        // Only irradiance files carry this extra pair before the trailer; its second value is the
        // calibration time 20 used in the expected value.
        if (c.mode == 3)
            data.insert(data.end(), {2856.0f, 20.0f});
        // Trailer: integration time 10, averages −1 and smoothing 3, which come back through
        // Settings.
        data.insert(data.end(), {10.0f, -1.0f, 3.0f});
        // Pixel 99 lies below the file's range 100..101 and must keep this marker.
        g.SavedGraphData[2][99] = -7.0;
        Settings s;
        ASSERT_TRUE(read(2, v60(100, 101, c.mode, data).bytes, s));
        EXPECT_NEAR(g.SavedGraphData[2][100], c.value100, 1e-6);
        EXPECT_EQ(g.SavedGraphData[2][101], c.mode == 0 ? 60.0 : 0.0);
        EXPECT_EQ(g.SavedGraphData[2][99], -7.0) << "outside the file's range";
        const auto &slot = g.Displays[2];
        EXPECT_EQ(slot.Loaded, 1);
        EXPECT_EQ(slot.Version, 60);
        // The slot takes the coefficients and serial the file carries; the serial is compared as
        // nine characters, padded with NULs.
        EXPECT_EQ(slot.Coefficients, (std::array<float, 5>{500, 2, 0.5f, 0, 0}));
        EXPECT_EQ(slot.SerialNumber, QStringLiteral("OLD60") + QString(4, QChar(u'\0')));
        EXPECT_EQ(slot.StartPixel, 100);
        EXPECT_EQ(slot.StopPixel, 101);
        // The file's channel 1 is recorded in ChannelInSavedGraph, and its mode in FileMode.
        EXPECT_EQ(g.ChannelInSavedGraph[1], 1);
        EXPECT_EQ(g.FileMode, c.mode);
        EXPECT_EQ(s.channel, 1);
        EXPECT_EQ(s.integrationTime, 10);
        EXPECT_EQ(s.averages, -1);
        EXPECT_EQ(s.smoothing, 3);
    }
}

TEST_F(OldSpectrumFiles, AForeignSerialExtendsTheCaptionOnlyForSlotZero)
{
    // A default version 60 file with the serial OLD60, and one with the serial ABCDEFGHI.
    const QByteArray file60 = v60(0, 0, 0, {5, 10, 1, 1}).bytes;
    const QByteArray full = v60(0, 0, 0, {5, 10, 1, 1}, 60, "ABCDEFGHI").bytes;
    const QString appended = QStringLiteral(" ...Displaying S/N: OLD60");
    // Each case reads twice so the caption shows whether the serial is appended once per load:
    // slot 0 with another serial text, or none, gains it each time, while slot 1 and a matching
    // serial leave it as Q.
    struct Case {
        const char *what;
        QString serialText;
        uint8_t slot;
        QByteArray file;
        QString caption;  // after two loads
    } const cases[] = {
        {"foreign serial in slot 0", QStringLiteral("simulation"), 0, file60, QStringLiteral("Q") + appended + appended},
        {"no serial of the program's own", QString(), 0, file60, QStringLiteral("Q") + appended + appended},
        {"slot 1", QStringLiteral("simulation"), 1, file60, QStringLiteral("Q")},
        {"the program's own serial", QStringLiteral("ABCDEFGHI"), 0, full, QStringLiteral("Q")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Reset per case, since the reads of a case append to it.
        core::MainUi().setCaption(QStringLiteral("Form1"), QStringLiteral("Q"));
        g.SerialText = c.serialText;
        Settings s;
        ASSERT_TRUE(read(c.slot, c.file, s));
        ASSERT_TRUE(read(c.slot, c.file, s));
        EXPECT_EQ(core::MainUi().caption(QStringLiteral("Form1")), c.caption);
    }
}

TEST_F(OldSpectrumFiles, Versions50And40TakeThePixelCountOfTheProgramOrOfTheDevice)
{
    // Versions 50 and 40 carry no coefficients or serial, so the ones placed in slot 1 must
    // survive the read.
    g.Displays[1].Coefficients = {1, 2, 3, 4, 5};
    g.Displays[1].SerialNumber = QStringLiteral("kept");
    // Irradiance at 4 pixels: sample 50, factor 4, dark 10 (version 40: dark, factor and sample
    // blocks of 3 values); Tcal 20 where the file has one, Tint 10.
    const std::vector<float> groups{50, 4, 10, 50, 4, 10, 50, 4, 10, 50, 4, 10};
    const std::vector<float> blocks{10, 10, 10, 4, 4, 4, 50, 50, 50};
    // Appends a trailer to a copy of the pixel values.
    auto with = [](std::vector<float> v, std::initializer_list<float> tail) {
        v.insert(v.end(), tail);
        return v;
    };
    // A negative value before the integration time is followed by a calibration time; the positive
    // one in the last case is not. Averages 65535 come back as −1 in the int16 field, and version
    // 40 holds one value fewer per block than pixels, so pixel 3 reads 0.
    struct Case {
        const char *what;
        int32_t programPixels;
        uint16_t devicePixels;
        Floats file;
        double value0;
        double value3;
        uint16_t integrationTime;
        int16_t averages;
    } const cases[] = {
        {"version 50, the program's count", 4, 0, plain(50, 3, 1, with(groups, {-2856, 20, 10, -1, 0})), 20.0, 20.0, 10, -1},
        {"version 50, the device's count", 0, 4, plain(50, 0, 1, {1, 2, 3, 4, 65535, 65535, 0}), 1.0, 4.0, 65535, -1},
        {"version 40, scope", 4, 0, plain(40, 0, 1, {1, 2, 3, 10, 7, 0}), 1.0, 0.0, 10, 7},
        {"version 40 with a calibration time", 0, 4, plain(40, 3, 1, with(blocks, {-2856, 20, 10, 2, 0})), 20.0, 0.0, 10, 2},
        {"version 40 without one", 4, 4, plain(40, 3, 1, with(blocks, {2856, 10, 2, 0})), 10.0, 0.0, 10, 2},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case must end at pixel 3, whether the count comes from the program, the device, or
        // both at 4.
        g.NrOfPixels = c.programPixels;
        g.DeviceConfigs[1].NrPixels = c.devicePixels;
        // Marks pixel 3 so a 0 there shows the reader wrote it, as it does for version 40 whose
        // blocks stop at pixel 2.
        g.SavedGraphData[1][3] = -7.0;
        Settings s;
        ASSERT_TRUE(read(1, c.file.bytes, s));
        EXPECT_NEAR(g.SavedGraphData[1][0], c.value0, 1e-9);
        EXPECT_NEAR(g.SavedGraphData[1][3], c.value3, 1e-9);
        EXPECT_EQ(s.integrationTime, c.integrationTime);
        EXPECT_EQ(s.averages, c.averages);
        const auto &slot = g.Displays[1];
        EXPECT_EQ(slot.StartPixel, 0);
        EXPECT_EQ(slot.StopPixel, 3);
        EXPECT_EQ(slot.Coefficients, (std::array<float, 5>{1, 2, 3, 4, 5}));
        EXPECT_EQ(slot.SerialNumber, QStringLiteral("kept"));
        EXPECT_EQ(s.channel, 1);
    }
}

TEST_F(OldSpectrumFiles, DamagedFilesAreRefusedWithAClearMessageAndChangeNothing)
{
    // A scope file of pixels 0..1 from which the damaged cases are cut.
    const QByteArray valid60 = v60(0, 1, 0, {5, 6, 10, 1, 1}).bytes;
    QByteArray nanField = valid60;
    // Item 17, at byte offset 68, is the mode; four 0xFF bytes there make it a field that is no
    // number.
    nanField.replace(4 * 17, 4, QByteArray(4, '\xFF'));  // the mode
    // Version 40 in mode 1 with four pixels needs three blocks of three values plus a trailer of
    // three and has eight; the 0 ms cases are irradiance files whose integration time is 0; the
    // last two cases find no usable pixel count in program or device.
    struct Case {
        const char *what;
        int32_t pixels;
        QByteArray bytes;
        const char *message;
    } const cases[] = {
        {"version 60 truncated", 4, valid60.left(valid60.size() - 4), "Read beyond end"},
        {"version 50 truncated", 4, plain(50, 0, 1, {1, 2, 3, 4, 10, 1}).bytes, "Read beyond end"},
        {"version 40 truncated", 4, plain(40, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8}).bytes, "Read beyond end"},
        {"channel 8", 4, v60(0, 1, 0, {5, 6, 10, 1, 1}, 60, "X", 8).bytes, "channel 8 is outside 0..7"},
        {"channel 65535", 4, plain(50, 0, 65535, {1, 2, 3, 4, 10, 1, 1}).bytes, "channel 65535 is outside 0..7"},
        {"stop beyond the detector", 4, v60(0, 3648, 0, {}).bytes, "pixel range 0..3648 is outside 0..3647"},
        {"negative start", 4, v60(-1, 3, 0, {}).bytes, "pixel range -1..3"},
        {"mode 5", 4, v60(0, 1, 5, {5, 6, 10, 1, 1}).bytes, "mode 5 is outside 0..3"},
        {"a field that is no number", 4, nanField, "Invalid numeric input"},
        {"version 60 irradiance at 0 ms", 4, v60(0, 0, 3, {5, 1, 1, -2856, 20, 0, 1, 1}).bytes, "integration time 0 ms"},
        {"version 40 irradiance at 0 ms", 2, plain(40, 3, 1, {1, 1, 1, -2856, 20, 0, 1, 1}).bytes, "integration time 0 ms"},
        {"integration time beyond 16 bits", 4, plain(50, 0, 1, {1, 2, 3, 4, 70000, 1, 1}).bytes,
         "integration time 70000 is outside 0..65535"},
        {"no pixel count", 0, plain(50, 0, 1, {1, 2, 3, 4, 10, 1, 1}).bytes, "no pixel count of 2 to 3648"},
        {"a pixel count beyond the detector", 5000, plain(40, 0, 1, {1, 2, 3, 10, 1, 1}).bytes, "no pixel count of 2 to 3648"},
    };
    core::MainUi().setCaption(QStringLiteral("Form1"), QStringLiteral("Q"));
    // Sentinels: slot 0 at version 70, and a device count of 0 so only NrOfPixels can supply the
    // pixel count.
    g.Displays[0].Version = 70;
    g.DeviceConfigs[1].NrPixels = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g.NrOfPixels = c.pixels;
        // A full copy of the shared state, compared field by field after the throw.
        const core::Global before = g;
        Settings s;
        try {
            // read must throw; reaching the next line is a failure.
            read(0, c.bytes, s);
            ADD_FAILURE() << "read";
        } catch (const platform::EInOutError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.message))) << e.message().toStdString();
        }
        EXPECT_EQ(s.channel, 99);
        EXPECT_EQ(g.SavedGraphData, before.SavedGraphData);
        EXPECT_EQ(g.Displays[0].Version, 70);
        EXPECT_EQ(g.Displays[0].Loaded, 0);
        EXPECT_EQ(g.ChannelInSavedGraph, before.ChannelInSavedGraph);
        EXPECT_EQ(g.FileMode, before.FileMode);
        EXPECT_EQ(core::MainUi().caption(QStringLiteral("Form1")), QStringLiteral("Q"));
    }
    // No damaged file shows a dialog; each failure is reported only by the exception.
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(OldSpectrumFiles, AChannelTheProgramDoesNotHaveGivesNoChannelOrRefusesAFileThatNeedsIt)
{
    g.NrOfPixels = 4;
    // Refusal dialog for a version 50 or 40 file whose channel the program lacks; %1 takes the
    // stored channel.
    const QString refusal = QStringLiteral("Graphic File: ") + path(QStringLiteral("OLD.ROH")) +
                            QStringLiteral(" cannot be shown: it needs the wavelengths of channel %1, which is not present");
    // Channel 5 is beyond two program channels, and channel 1 is beyond one.
    struct Case {
        const char *what;
        int16_t programChannels;
        Floats file;
        int storedChannel;
    } const cases[] = {
        {"version 50 of channel 5", 2, plain(50, 0, 5, {1, 2, 3, 4, 10, 1, 1}), 5},
        {"version 40 of channel 1 with one channel", 1, plain(40, 0, 1, {1, 2, 3, 10, 1, 1}), 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        g.NrOfChannels = c.programChannels;
        const core::Global before = g;
        dialogs.answer(refusal.arg(c.storedChannel));
        Settings s;
        // The refused file returns false and leaves out arguments and shared state as they were.
        EXPECT_FALSE(read(0, c.file.bytes, s));
        EXPECT_EQ(s.channel, 99);
        EXPECT_EQ(g.SavedGraphData, before.SavedGraphData);
        EXPECT_EQ(g.Displays[0].Loaded, 0);
        EXPECT_EQ(g.ChannelInSavedGraph, before.ChannelInSavedGraph);
        EXPECT_EQ(g.FileMode, before.FileMode);
    }
    EXPECT_EQ(dialogs.unanswered(), 0u);

    // Version 60 brings its own wavelengths: shown, but of no channel.
    g.NrOfChannels = 2;
    Settings s;
    // Channel 5 is beyond the two channels, yet the file loads: pixel 0 holds its value 5 and the
    // channel comes back as −1.
    ASSERT_TRUE(read(0, v60(0, 0, 0, {5, 10, 1, 1}, 60, "OLD60", 5).bytes, s));
    EXPECT_EQ(s.channel, -1);
    EXPECT_EQ(g.Displays[0].Loaded, 1);
    EXPECT_EQ(g.SavedGraphData[0][0], 5.0);
    EXPECT_EQ(g.ChannelInSavedGraph, core::PerChannel<int16_t>{});
}

} // namespace oldspectrumfiles_test
