/*
 * Runs ExportAscii and ExportAsciiEquidistant on hand-built files of the older versions 60, 50 and
 * 40, made by the fixture's v60 and plain builders, and compares the written tables byte for byte.
 * Each case puts a source file in the fixture's directory, sometimes with a comment file named
 * from its mode. It then sets the UI check boxes and g, runs the export, and reads a target whose
 * extension follows the file's mode. Further tests check the information dialog for versions that
 * cannot be exported, and the EInOutError for damaged files, after which the directory listing and
 * the source must be unchanged.
 */
#include "files/export70.h"
#include "files_fixture.h"
#include "platform/ioerror.h"
#include "state/uinames.h"

#include <QDir>

namespace oldexports_test {

using namespace filestest;

// The older files reach their exports through the version-70 ones, as the commands call them.
//
// Channel 1 has 3 pixels at 500, 501 and 502 nm (versions 50 and 40); version 60 files of the
// fixture's builder cover pixels 10..11 at 570 and 582.5 nm by their own polynomial.
class OldExports : public ExportTest {
protected:
    // NrOfPixels 3 and channel 1's wavelengths 500..502 nm serve versions 50 and 40, whose rows
    // use the program's wavelengths. The white tile feeds the transmittance cases at pixels 0, 10
    // and 11.
    void SetUp() override
    {
        ExportTest::SetUp();
        g.NrOfPixels = 3;
        g.WavelengthData[1][0] = 500.0;
        g.WavelengthData[1][1] = 501.0;
        g.WavelengthData[1][2] = 502.0;
        // A tile of 0.5 halves the transmittance, so the 25 % at pixels 0 and 10 is written as
        // 12.5.
        g.WhiteTile[1][0] = 0.5;
        g.WhiteTile[1][10] = 0.5;
        g.WhiteTile[1][11] = 1.0;
    }
};

// The mode item of a hand-built older file.
uint8_t modeOf(const QByteArray &file)
{
    // Version 60 files keep the mode at item 17 and the others at item 1. The result picks the
    // comment extension and is the FileMode the exports set.
    return static_cast<uint8_t>(itemAt(file, itemAt(file, 0) == 60.0f ? 17 : 1));
}

std::vector<float> with(std::vector<float> v, std::initializer_list<float> tail)
{
    // Appends the trailing settings items, such as integration time 10, averages 4 and smoothing
    // 5, after the pixel values.
    v.insert(v.end(), tail);
    return v;
}

// The settings lines each headed table carries, read from the files' integration time 10 and
// averages 4.
const QByteArray kSettings = lines({"Integration time: 10 ms", "Average: 4 scans"});
const QByteArray kFive = "Wave   ;Dark     ;Ref      ;Sample   ;";
const QByteArray kCounts = "[nm]   ;[counts] ;[counts] ;[counts] ;";
// Headings used by the version 40 irradiance tables, which have no photon count column.
const QByteArray kIrradianceHeadings = kFive + "Absolute Irradiance\r\n" + kCounts + "[\xB5Watt/cm\xB2/nm] \r\n";

// Pixel groups (sample, reference or factor, dark) and the version-40 blocks (dark, reference,
// sample) of the same values: absorbance 1, 4 and 0; transmittance 25 and 0; irradiance (s - d)
// / r = 500, 1000 and 0 before the time ratio.
const std::vector<float> kAbsorbanceGroups{110, 1010, 10, 20, 500, 20, 70, 30, 30};
// Transmittance of the first group: (60 - 10) / (210 - 10) * 100 = 25 %; it is 0 for the second
// group, whose reference equals its dark.
const std::vector<float> kTransmittanceGroups{60, 210, 10, 50, 40, 40};
// Irradiance before the time ratio: (1010 - 10) / 2 = 500 and (2010 - 10) / 2 = 1000. A
// calibration time of 20 over an integration time of 10 doubles them to the 1000 and 2000 written.
const std::vector<float> kIrradianceGroups{1010, 2, 10, 2010, 2, 10, 110, 0.0005f, 10};
// The same values laid out the way version 40 stores them: two darks, then two references, then
// two samples.
const std::vector<float> kTransmittanceBlocks{10, 40, 210, 40, 60, 50};
const std::vector<float> kIrradianceBlocks{10, 10, 2, 2, 1010, 2010};

struct AsciiCase {
    const char *what;
    QByteArray file;
    // The file name placed in the directory; its base name also names the comment file.
    const char *source;
    // header and tile set the IncludeHeader1 and Tile1 check boxes.
    bool header;
    bool tile;
    const char *comment;  // first line of the comment file; nullptr: none
    // The table written, named by mode: .trt, .tat, .ttt and .tit for modes 0..3.
    const char *target;
    uint8_t fileMode;     // afterwards (9: left alone)
    QByteArray expected;
};

TEST_F(OldExports, AsciiTablesOfEachVersionByteForByte)
{
    // In the version 40 irradiance pair, a negative first settings item (-2856) is followed by a
    // calibration time of 20, so 500 and 1000 are scaled by 20 / 10 = 2. With +2856 and no such
    // item they stay 500 and 1000. Version 40 tables have one row fewer than the three program
    // pixels.
    const AsciiCase cases[] = {
        {"version 60 scope: the serial line, the file's polynomial", v60(10, 11, 0, {1000, 2000.5f, 10, 4, 5}).bytes,
         "S0001.ROH", true, false, "MASTER- old", "S0001.trt", 0,
         "MASTER- old\r\n" + kSettings +
             lines({"Nr of pixels used for smoothing: 5", "Data measured with spectrometer serial number: OLD60",
                    "Wave   ;Sample", "[nm]   ;[counts]", "570.00;1000.00", "582.50;2000.5"})},
        {"version 60 without the header option: rows only", v60(10, 11, 0, {1000, 2000.5f, 10, 4, 5}).bytes,
         "S0002.ROH", false, false, "x", "S0002.trt", 0, lines({"570.00;1000.00", "582.50;2000.5"})},
        {"version 60 transmittance takes the white tile of the stored channel",
         v60(10, 11, 2, with(kTransmittanceGroups, {10, 4, 5}), 60, "ZZ9").bytes, "T0001.TRM", false, true, nullptr,
         "T0001.ttt", 2, lines({"570.00;10.0000;210.00;60.000;12.500", "582.50;40.000;40.000;50.000;0"})},
        {"version 60 absorbance", v60(10, 11, 1, {110, 1010, 10, 20, 500, 20, 10, 4, 5}).bytes, "A0002.ABS", false, false, nullptr, "A0002.tat", 1,
         lines({"570.00;10.0000;1010.0;110.00;1.0000", "582.50;20.000;500.00;20.000;4.0000"})},
        {"version 60 irradiance with photon counts",
         v60(10, 11, 3, with({1010, 2, 10, 2010, 4, 10}, {-2856, 20, 10, 4, 5})).bytes, "I0001.IRR", true, false,
         nullptr, "I0001.tit", 3,
         "\r\n" + kSettings +
             lines({"Nr of pixels used for smoothing: 5", "Data measured with spectrometer serial number: OLD60"}) +
             kFive + "Absolute Irradiance  ;Photon Counts\r\n" + kCounts +
             "[\xB5Watt/cm\xB2/nm]       ;[\xB5Mol/s/m\xB2/nm]\r\n" +
             lines({"570.00;10.0000;2.0000;1010.0;1000.00;47.640", "582.50;10.0000;4.0000;2010.0;1000.00;48.684"})},
        {"version 50 absorbance: header whatever the option, the channel's wavelengths",
         plain(50, 1, 1, with(kAbsorbanceGroups, {10, 4, 5})).bytes, "A0001.ABS", false, false, nullptr, "A0001.tat", 1,
         "\r\n" + kSettings + lines({"Nr of pixels used for smoothing: 5", ""}) + kFive + "Absorbance\r\n" + kCounts +
             "[A.U.] \r\n" +
             lines({"500.00;10.0000;1010.0;110.00;1.0000", "501.00;20.000;500.00;20.000;4.0000",
                    "502.00;30.000;30.000;70.000;0"})},
        {"version 50 scope", plain(50, 0, 1, {1000, 2000.5f, 12345.678f, 10, 4, 5}).bytes, "S0004.ROH", false, false,
         nullptr, "S0004.trt", 0,
         "\r\n" + kSettings +
             lines({"Nr of pixels used for smoothing: 5", "", "Wave   ;Sample", "[nm]   ;[counts]", "500.00;1000.00",
                    "501.00;2000.5", "502.00;12346"})},
        {"version 50 transmittance takes the white tile",
         plain(50, 2, 1, with(kTransmittanceGroups, {60, 210, 10, 10, 4, 5})).bytes, "T0002.TRM", true, true, "T",
         "T0002.ttt", 2,
         "T\r\n" + kSettings + lines({"Nr of pixels used for smoothing: 5", ""}) + kFive + "Transmittance\r\n" +
             kCounts + "[% transmittance] \r\n" +
             lines({"500.00;10.0000;210.00;60.000;12.500", "501.00;40.000;40.000;50.000;0",
                    "502.00;10.0000;210.00;60.000;0"})},
        {"version 50 irradiance with photon counts",
         plain(50, 3, 1, with(kIrradianceGroups, {2856, 20, 10, 4, 5})).bytes, "I0002.IRR", false, false, nullptr,
         "I0002.tit", 3,
         "\r\n" + kSettings + lines({"Nr of pixels used for smoothing: 5", ""}) + kFive +
             "Absolute Irradiance  ;Photon Counts\r\n" + kCounts + "[\xB5Watt/cm\xB2/nm]       ;[\xB5Mol/s/m\xB2/nm]\r\n" +
             lines({"500.00;10.0000;2.0000;1010.0;1000.00;41.789", "501.00;10.0000;2.0000;2010.0;2000.0;83.746",
                    "502.00;10.0000;5.000E-4;110.00;0;0"})},
        {"version 40 scope: one row fewer than pixels, the fibre width, FileMode kept",
         plain(40, 0, 1, {1000, 2000.5f, 10, 4, 200}).bytes, "S0003.ROH", false, false, "MASTER- v4", "S0003.trt", 9,
         "MASTER- v4\r\n" + kSettings +
             lines({"Fiber/Slit: 200micron", "", "Wave   ;Sample", "[nm]   ;[counts]", "500.00;1000.00",
                    "501.00;2000.5"})},
        {"version 40 absorbance", plain(40, 1, 1, {10, 20, 1010, 500, 110, 20, 10, 4, 200}).bytes, "A0003.ABS", false,
         false, nullptr, "A0003.tat", 9,
         "\r\n" + kSettings + lines({"Fiber/Slit: 200micron", ""}) + kFive + "Absorbance\r\n" + kCounts +
             "[A.U.] \r\n" + lines({"500.00;10.0000;1010.0;110.00;1.0000", "501.00;20.000;500.00;20.000;4.0000"})},
        {"version 40 transmittance has no white tile", plain(40, 2, 1, with(kTransmittanceBlocks, {10, 4, 200})).bytes,
         "T0003.TRM", false, true, nullptr, "T0003.ttt", 9,
         "\r\n" + kSettings + lines({"Fiber/Slit: 200micron", ""}) + kFive + "Transmittance\r\n" + kCounts +
             "[% transmittance] \r\n" +
             lines({"500.00;10.0000;210.00;60.000;25.000", "501.00;40.000;40.000;50.000;0"})},
        {"version 40 irradiance with a calibration time: five fields",
         plain(40, 3, 1, with(kIrradianceBlocks, {-2856, 20, 10, 4, 200})).bytes, "I0003.IRR", true, false, nullptr,
         "I0003.tit", 9,
         "\r\n" + kSettings + lines({"Fiber/Slit: 200micron", ""}) + kIrradianceHeadings +
             lines({"500.00;10.0000;2.0000;1010.0;1000.00", "501.00;10.0000;2.0000;2010.0;2000.0"})},
        {"version 40 irradiance without one: scaled by 1",
         plain(40, 3, 1, with(kIrradianceBlocks, {2856, 10, 4, 200})).bytes, "I0004.IRR", true, false, nullptr,
         "I0004.tit", 9,
         "\r\n" + kSettings + lines({"Fiber/Slit: 200micron", ""}) + kIrradianceHeadings +
             lines({"500.00;10.0000;2.0000;1010.0;500.00", "501.00;10.0000;2.0000;2010.0;1000.00"})},
    };
    g.AbsoluteIrradianceFiles = true;
    for (const AsciiCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = QString::fromLatin1(c.source);
        // put stores the source under its bare name, and path gives the full name the export
        // takes.
        put(source, c.file);
        if (c.comment) {
            // Indexed by the file's mode 0..3, replacing the source extension: T0002.TRM in mode 2
            // gets T0002.TCM, and only its first line "T" reaches the table.
            const char *ext[] = {".RCM", ".ACM", ".TCM", ".ICM"};
            put(source.left(source.lastIndexOf(u'.')) + QLatin1String(ext[modeOf(c.file)]),
                QByteArray(c.comment) + "\r\nsecond line\r\n");
        }
        setChecked(ui::IncludeHeader1, c.header);
        setChecked(ui::Tile1, c.tile);
        g.ExportWithoutHeader = true;  // no effect on older files
        // 9 is not a mode, so a case expecting 9 shows that the export left FileMode alone, as
        // version 40 does.
        g.FileMode = 9;

        files::ExportAscii(0, path(source));
        // The target lies in the same directory as the source.
        EXPECT_EQ(fileBytes(path(QString::fromLatin1(c.target))), c.expected);
        EXPECT_EQ(g.FileMode, c.fileMode);
    }
}

struct EquiCase {
    const char *what;
    QByteArray file;
    // These become EquiStartWavelength, EquiStopWavelength and EquiInterval, the grid of the
    // table.
    double start, stop, interval;
    bool header;
    const char *target;
    QByteArray expected;
};

TEST_F(OldExports, EquidistantTablesOfVersions60And50)
{
    // Grid points are interpolated between pixels. At 576.25 nm, halfway between 570 and 582.5,
    // counts of 1000 and 2000 give 1500, and photon counts of 47.6397 and 48.6844 give about
    // 48.162. Points past the file's pixels, and for version 50 pixel 0, are written n.a.
    const EquiCase cases[] = {
        {"version 60 irradiance: photon counts with 4 decimals",
         v60(10, 11, 3, with({1010, 2, 10, 2010, 4, 10}, {-2856, 20, 10, 4, 5})).bytes, 570, 582.5, 6.25, true,
         "E0001.tit",
         "\r\n" + kSettings +
             lines({"Nr of pixels used for smoothing: 5", "Data measured with spectrometer serial number: OLD60",
                    "Wave   ;Absolute Irradiance  ;Photon Counts"}) +
             "[nm]   ;[\xB5Watt/cm\xB2/nm]       ;[\xB5Mol/s/m\xB2/nm]\r\n" +
             lines({"570.00;1000.0000;47.6397", "576.25;1000.0000;48.1620", "582.50;1000.0000;48.6844"})},
        {"version 60 without the header option", v60(10, 11, 0, {1000, 2000, 10, 4, 5}).bytes, 576.25, 588.75, 6.25,
         false, "E0001.trt", lines({"576.25;1500.0000", "582.50;2000.0000", "588.75;n.a."})},
        {"version 50: header always; pixel 0 and beyond the last pixel give n.a.",
         plain(50, 1, 1, with(kAbsorbanceGroups, {10, 4, 5})).bytes, 500, 502.5, 0.5, false, "E0001.tat",
         "\r\n" + kSettings +
             lines({"Nr of pixels used for smoothing: 5", "", "Wave   ;Absorbance", "[nm]   ;[Abs.Units]",
                    "500.00;n.a.", "500.50;1.1703", "501.00;4.0000", "501.50;1.0792", "502.00;0.0000",
                    "502.50;n.a."})},
    };
    g.AbsoluteIrradianceFiles = true;
    for (const EquiCase &c : cases) {
        SCOPED_TRACE(c.what);
        put(QStringLiteral("E0001.ROH"), c.file);
        setChecked(ui::IncludeHeader1, c.header);
        g.EquiStartWavelength = c.start;
        g.EquiStopWavelength = c.stop;
        g.EquiInterval = c.interval;
        // Starting from 9 lets the check below see that the export set FileMode to the file's
        // mode.
        g.FileMode = 9;

        // The target takes the mode's extension, so E0001.ROH in mode 3 becomes E0001.tit.
        files::ExportAsciiEquidistant(0, path(QStringLiteral("E0001.ROH")));
        EXPECT_EQ(fileBytes(path(QString::fromLatin1(c.target))), c.expected);
        EXPECT_EQ(g.FileMode, modeOf(c.file));
    }
}

TEST_F(OldExports, RefusedVersionsShowTheirMessageAndLeaveAnEarlierTable)
{
    struct Case {
        const char *what;
        QByteArray file;
        bool equidistant;
        QString message;  // after the file name
        QString before;   // before the file name
    } const cases[] = {
        {"version 40, equidistant", plain(40, 0, 1, {1, 2, 10, 4, 200}).bytes, true,
         QStringLiteral(" is in Tamsolo 4 format. Export to ASCII in equidistance  mode is possible for files that "
                        "are recorded with Quintelle 5.x or later"),
         {}},
        {"unknown version, equidistant", plain(45, 0, 1, {}).bytes, true,
         QStringLiteral(" not in Quintelle 4.x, 5.x, 6.x or 7.x format"), {}},
        {"unknown version", plain(45, 0, 1, {}).bytes, false,
         QStringLiteral(" not in Quintelle 4.x or 5.x or 6.x or 7.x format"), QStringLiteral("Graphic File: ")},
    };
    const QString source = path(QStringLiteral("V0001.ROH"));
    // An earlier table under the target name, which a refused export must leave intact.
    put(QStringLiteral("V0001.trt"), "earlier table");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        put(QStringLiteral("V0001.ROH"), c.file);
        // Snapshot of the directory, to prove that no file is added or removed.
        const std::string before = listing();
        dialogs.clear();
        // Prepares the answer for the single information dialog each refusal shows.
        dialogs.answer(QString());
        if (c.equidistant)
            files::ExportAsciiEquidistant(0, source);
        else
            files::ExportAscii(0, source);
        // Exactly one request: the refusal is shown once and nothing further is asked.
        ASSERT_EQ(dialogs.requests().size(), 1u);
        EXPECT_EQ(dialogs.requests()[0].text, c.before + source + c.message);
        EXPECT_EQ(dialogs.requests()[0].type, platform::MsgDlgType::Information);
        EXPECT_EQ(dialogs.requests()[0].buttons, static_cast<unsigned>(platform::mbOK));
        EXPECT_EQ(fileBytes(path(QStringLiteral("V0001.trt"))), "earlier table");
        EXPECT_EQ(listing(), before);
    }
}

TEST_F(OldExports, DamagedOrUnusableFilesAreRefusedAndNothingIsWritten)
{
    // Each case gives the file, the text its EInOutError must contain, and optionally the
    // program's pixel count and the grid interval. The v60 call with stop 3648 and no data shows
    // that the pixel range is refused before any pixel is read.
    struct Case {
        const char *what;
        QByteArray file;
        const char *name;
        const char *message;
        int32_t programPixels = 3;
        double interval = 1;  // another value: the equidistant export only
    } const cases[] = {
        {"version 60 cut short", v60(10, 11, 0, {1000, 2000, 10, 4}).bytes, "D0001.ROH", "Read beyond end"},
        {"version 50 cut short", plain(50, 0, 1, {1, 2, 3, 10, 4}).bytes, "D0001.ROH", "Read beyond end"},
        {"version 40 cut short", plain(40, 1, 1, {1, 2, 3, 4, 5}).bytes, "D0001.ROH", "Read beyond end"},
        {"mode 5", v60(10, 11, 5, {1000, 2000, 10, 4, 5}).bytes, "D0001.ROH", "mode 5 is outside 0..3"},
        {"channel 8", v60(10, 11, 0, {1000, 2000, 10, 4, 5}, 60, "X", 8).bytes, "D0001.ROH",
         "channel 8 is outside 0..7"},
        {"pixels beyond the arrays", v60(10, 3648, 0, {}).bytes, "D0001.ROH", "pixel range 10..3648 is outside 0..3647"},
        {"irradiance over 0 ms", plain(50, 3, 1, with(kIrradianceGroups, {-2856, 20, 0, 4, 5})).bytes, "D0001.ROH",
         "integration time 0 ms"},
        {"no pixel count", plain(50, 0, 1, {1, 2, 3, 10, 4, 5}).bytes, "D0001.ROH", "no pixel count of 2 to 3648", 0},
        {"a channel not in use has no wavelengths", plain(50, 0, 5, {1, 2, 3, 10, 4, 5}).bytes, "D0001.ROH",
         "channel 5 is not in use"},
        {"the table would overwrite its source", v60(10, 11, 0, {1000, 2000, 10, 4, 5}).bytes, "D0001.TRT",
         "it would overwrite"},
        {"an interval of 0", v60(10, 11, 0, {1000, 2000, 10, 4, 5}).bytes, "D0001.ROH", "must be above 0 nm", 3, 0},
        {"an interval too small to move the grid", plain(50, 0, 1, {1, 2, 3, 10, 4, 5}).bytes, "D0001.ROH",
         "too small", 3, 1e-5},
    };
    // Cleared so that the "no pixel count" case, which also sets g.NrOfPixels to 0, gets a count
    // from neither.
    g.DeviceConfigs[1].NrPixels = 0;
    // A 500..600 nm grid for the equidistant runs; only EquiInterval changes per case.
    g.EquiStartWavelength = 500;
    g.EquiStopWavelength = 600;
    for (const Case &c : cases) {
        const QString source = path(QString::fromLatin1(c.name));
        put(QString::fromLatin1(c.name), c.file);
        const std::string before = listing();
        g.NrOfPixels = c.programPixels;
        g.EquiInterval = c.interval;
        // Interval faults concern only the equidistant grid, so those cases skip the plain export,
        // and their message need not name the file.
        const bool gridFault = c.interval != 1;
        const bool version40 = itemAt(c.file, 0) == 40.0f;  // the equidistant export only tells
        for (const bool equidistant : {false, true}) {
            // Version 40 is skipped for the equidistant export, which shows an information dialog
            // for it instead of throwing.
            if ((gridFault && !equidistant) || (version40 && equidistant))
                continue;
            SCOPED_TRACE(std::string(c.what) + (equidistant ? ", equidistant" : ""));
            try {
                if (equidistant)
                    files::ExportAsciiEquidistant(0, source);
                else
                    files::ExportAscii(0, source);
                ADD_FAILURE() << "exported";
            } catch (const platform::EInOutError &e) {
                if (!gridFault) {
                    EXPECT_TRUE(e.message().contains(QString::fromLatin1(c.name))) << e.message().toStdString();
                }
                EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
            }
            // A refused export writes no file and leaves the source's bytes as they were, even
            // when the source is D0001.TRT, the name the table would take.
            EXPECT_EQ(listing(), before);
            EXPECT_EQ(fileBytes(source), c.file);
        }
    }
    // No dialog is shown, because each fault here is raised as an EInOutError.
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

} // namespace oldexports_test
