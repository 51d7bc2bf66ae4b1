/*
 * Tests the three exports of a version-70 single-channel spectrum file: a semicolon ASCII table, a
 * table at equidistant wavelengths and a JCAMP-DX file. V70 writes each source item by item. Each
 * test puts the source in the fixture's folder, sets the header and white-tile checkboxes and the
 * Equi* globals, calls one export, and reads the target, whose extension follows the stored mode.
 * Refusals are expected as EInOutError with a message naming the file and a reason, and with the
 * folder listing unchanged, so nothing is written on failure.
 */
#include "files/export70.h"
#include "files_fixture.h"
#include "platform/ioerror.h"
#include "state/kit/formatsettings.h"
#include "state/uinames.h"

#include <QDir>
#include <QFile>
#include <cmath>
#include <limits>
#include <functional>

namespace export70_test {

using namespace filestest;

// A version-70 file item by item; the defaults are a scope file of "ab12cd" ("Lab Unit", stored
// channel 3) over pixels 10..12 at 405, 405.5 and 406 nm.
struct V70 {
    float version = 70.0f;
    QByteArray serial = "ab12cd";
    QByteArray name = "Lab Unit";
    // The wavelength of pixel p is 400 + 0.5 p: pixel 10 is 405 nm and pixel 12 is 406 nm.
    std::array<float, 5> coefficients{400.0f, 0.5f, 0.0f, 0.0f, 0.0f};
    float start = 10, stop = 12, mode = 0, channel = 3;
    float timestamp = 123456792.0f;
    // A scope file has one value per pixel; the other modes have three per pixel, as in
    // kAbsorbance.
    std::vector<float> data{1000.0f, 2000.5f, 12345.678f};
    float integrationTime = 12.5f;

    QByteArray bytes() const
    {
        Floats f;
        f << version;
        f.codes(serial, 9);
        f.codes(name, 64);
        for (float c : coefficients)
            f << c;
        f << start << stop << mode << channel;
        f << 785.0f << 0.0f << 0.0f << 0.0f;           // laser, strobe
        f << 25694.0f << 23946.0f << timestamp;
        f << 0.0f << 5.0f << 0.0f << 0.0f << 0.0f << 0.0f;  // dynamic dark, smoothing 5, model, trigger
        f << 30.0f << 0.0f << 20.0f << 0.0f;            // temperatures
        for (float v : data)
            f << v;
        // The integration time, then the average of 4 scans shown in kSettings; mode 3 adds
        // further items after these.
        f << integrationTime << 4.0f << 3.0f;
        if (mode == 3.0f)
            f << -2856.0f << 20.0f << 0.0f << 1.0f << 12.566371f << 3900.0f << 0.0f;
        return f.bytes;
    }
    V70 &as(float m, std::vector<float> values)
    {
        // Mode and data are set together because the data layout depends on the mode.
        mode = m;
        data = std::move(values);
        return *this;
    }
};

// Sample, reference, dark of pixels 10..12 by mode.
const std::vector<float> kAbsorbance{110, 1010, 10, 20, 500, 20, 70, 30, 30};
// Pixel 10 gives (60 - 10) / (210 - 10) = 25 %; at pixel 11 the reference equals the dark and the
// table shows 0.
const std::vector<float> kTransmittance{60, 210, 10, 50, 40, 40, 410, 810, 10};
const std::vector<float> kIrradiance{1010, 2, 10, 500, 0.0005f, 10, 110, 0.5f, 10};

const QByteArray kSettings = lines({"Integration time: 12.50 ms", "Average: 4 scans", "Nr of pixels used for smoothing: 5"});
const QByteArray kFiveColumns = "Wave   ;Dark     ;Ref      ;Sample   ;";
const QByteArray kCountUnits = "[nm]   ;[counts] ;[counts] ;[counts] ;";

class Export70 : public ExportTest {
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // White tile row 1 is the one the test expects for serial ab12cd: it halves pixel 10 (25 %
        // becomes 12.5) and doubles pixel 12 (50 % becomes 100). Row 3, the stored channel,
        // doubles each pixel.
        g.WhiteTile[1][10] = 0.5;
        g.WhiteTile[1][11] = 1.0;
        g.WhiteTile[1][12] = 2.0;
        std::fill(g.WhiteTile[3].begin(), g.WhiteTile[3].end(), 2.0);
    }
};

struct AsciiCase {
    const char *what;
    const char *source;
    V70 file;
    bool header;
    bool withoutHeader;
    bool photons;
    bool tile;
    const char *comment;  // first line of the comment file; nullptr: none
    const char *target;
    QByteArray expected;
};

TEST_F(Export70, AsciiTablesByteForByte)
{
    V70 cut;
    // The zero byte ends the name, so only "Lab" is printed.
    cut.name = QByteArray("Lab\0Unit", 8);
    V70 unknownSerial;
    unknownSerial.serial = "zz";
    V70 backwards;
    backwards.start = 12;
    backwards.stop = 10;
    backwards.data = {};
    backwards.name = {};
    V70 darkInMode1;
    darkInMode1.mode = 1;

    // The wavelength has two decimals; the count's decimals shrink as the value grows.
    const QByteArray scopeRows = lines({"405.00;1000.00", "405.50;2000.5", "406.00;12346"});
    const QByteArray absorbanceRows = lines({"405.00;10.0000;1010.0;110.00;1.0000", "405.50;20.000;500.00;20.000;4.0000",
                                             "406.00;30.000;30.000;70.000;0"});
    const AsciiCase cases[] = {
        {"scope with header", "S0001.ROH", V70{}, true, false, true, false, "MASTER- first light", "S0001.trt",
         "MASTER- first light\r\n" + kSettings +
             lines({"Data measured with spectrometer name: Lab Unit", "Timestamp [10 microsec ticks]123456792",
                    "Wave   ;Sample", "[nm]   ;[counts]"}) +
             scopeRows},
        {"scope without header command", "S0002.ROH", V70{}, true, true, true, false, "x", "S0002.txt", scopeRows},
        {"header option off", "S0003.ROH", V70{}, false, false, true, false, "x", "S0003.trt", scopeRows},
        {"absorbance, no comment file, name cut at its zero; the without-header command has no effect",
         "A0001.ABS", V70(cut).as(1, kAbsorbance), true, true, true, false, nullptr, "A0001.tat",
         "\r\n" + kSettings +
             lines({"Data measured with spectrometer name: Lab"}) + kFiveColumns + "Absorbance\r\n" + kCountUnits +
             "[A.U.] \r\n" + absorbanceRows},
        {"absorbance rows only", "A0002.ABS", V70{}.as(1, kAbsorbance), false, false, true, false, nullptr, "A0002.tat",
         absorbanceRows},
        {"transmittance, white tile of the channel with the serial", "T0001.TRM", V70{}.as(2, kTransmittance), true,
         false, true, true, "T", "T0001.ttt",
         "T\r\n" + kSettings + lines({"Data measured with spectrometer name: Lab Unit"}) + kFiveColumns +
             "Transmittance\r\n" + kCountUnits + "[% transmittance] \r\n" +
             lines({"405.00;10.0000;210.00;60.000;12.500", "405.50;40.000;40.000;50.000;0",
                    "406.00;10.0000;810.00;410.00;100.000"})},
        {"transmittance, white tile of the stored channel", "T0002.TRM", V70(unknownSerial).as(2, kTransmittance),
         false, false, true, true, nullptr, "T0002.ttt",
         lines({"405.00;10.0000;210.00;60.000;50.000", "405.50;40.000;40.000;50.000;0",
                "406.00;10.0000;810.00;410.00;100.000"})},
        {"irradiance with photon counts", "I0001.IRR", V70{}.as(3, kIrradiance), true, false, true, false, nullptr,
         "I0001.tit",
         "\r\n" + kSettings + lines({"Data measured with spectrometer name: Lab Unit"}) + kFiveColumns +
             "Absolute Irradiance  ;Photon Counts\r\n" + kCountUnits + "[\xB5Watt/cm\xB2/nm]       ;[\xB5Mol/s/m\xB2/nm]\r\n" +
             lines({"405.00;10.0000;2.0000;1010.0;800.00;27.079", "405.50;10.0000;5.000E-4;500.00;0;0",
                    "406.00;10.0000;0.5000;110.00;320.00;10.858"})},
        {"irradiance without photon counts", "I0002.IRR", V70{}.as(3, kIrradiance), true, false, false, false, nullptr,
         "I0002.tit",
         "\r\n" + kSettings + lines({"Data measured with spectrometer name: Lab Unit"}) + kFiveColumns +
             "Absolute Irradiance\r\n" + kCountUnits + "[\xB5Watt/cm\xB2/nm] \r\n" +
             lines({"405.00;10.0000;2.0000;1010.0;800.00", "405.50;10.0000;5.000E-4;500.00;0",
                    "406.00;10.0000;0.5000;110.00;320.00"})},
        {"stop below start, empty name", "B0001.ROH", backwards, true, false, true, false, "B", "B0001.trt",
         "B\r\n" + kSettings +
             lines({"Data measured with spectrometer name: ", "Timestamp [10 microsec ticks]123456792",
                    "Wave   ;Sample", "[nm]   ;[counts]"})},
        {"dark file saved in mode 1: a scope table", "ab12cd.DRK", darkInMode1, true, false, true, false, "D",
         "ab12cd.trt",
         "D\r\n" + kSettings +
             lines({"Data measured with spectrometer name: Lab Unit", "Timestamp [10 microsec ticks]123456792",
                    "Wave   ;Sample", "[nm]   ;[counts]"}) +
             scopeRows},
    };
    for (const AsciiCase &c : cases) {
        SCOPED_TRACE(c.what);
        const QString source = QString::fromLatin1(c.source);
        put(source, c.file.bytes());
        if (c.comment) {
            const QString base = source.left(source.lastIndexOf(u'.'));
            const char *ext[] = {".RCM", ".ACM", ".TCM", ".ICM"};
            // A dark file's comment takes the scope extension .RCM whatever mode it stores.
            const int mode = source.endsWith(u"DRK") ? 0 : static_cast<int>(c.file.mode);
            put(base + QLatin1String(ext[mode]), QByteArray(c.comment) + "\r\nsecond line\r\n");
        }
        setChecked(ui::IncludeHeader1, c.header);
        setChecked(ui::Tile1, c.tile);
        g.ExportWithoutHeader = c.withoutHeader;
        g.AbsoluteIrradianceFiles = c.photons;
        // FileMode is preset to 9, so the check below shows that the export set it from the file's
        // stored mode, even for the dark file exported as a scope table.
        g.FileMode = 9;

        files::ExportAscii(0, path(source));
        EXPECT_EQ(fileBytes(path(QString::fromLatin1(c.target))), c.expected);
        EXPECT_EQ(g.FileMode, static_cast<uint8_t>(c.file.mode));
    }
}

struct EquiCase {
    const char *what;
    V70 file;
    double start, stop, interval;
    bool header;
    bool tile;
    const char *target;
    QByteArray expected;
};

TEST_F(Export70, EquidistantTablesByteForByte)
{
    V70 fromPixel0;
    fromPixel0.start = 0;
    fromPixel0.stop = 2;
    const QByteArray nameLine = "Data measured with spectrometer name: Lab Unit\r\n";
    // At 405.25, (1000 + 2000.5) / 2 gives 1500.25. For transmittance, counts and tile are
    // interpolated first: sample 55, reference 125, dark 25 give 30 %, times tile 0.75 gives 22.5.
    // At 405.75: 205 / 400 = 51.25 %, times 1.5 gives 76.875.
    const EquiCase cases[] = {
        {"points outside the data, on pixels and between them", V70{}, 404.5, 406.5, 0.25, false, false, "E0001.trt",
         lines({"404.50;n.a.", "404.75;n.a.", "405.00;1000.0000", "405.25;1500.2500", "405.50;2000.5000",
                "405.75;7173.0890", "406.00;12345.6800", "406.25;n.a.", "406.50;n.a."})},
        {"transmittance: counts and white tile interpolated apart", V70{}.as(2, kTransmittance), 405, 406, 0.25, true,
         true, "E0001.ttt",
         "\r\n" + kSettings + nameLine + lines({"Wave   ;Transmittance", "[nm]   ;[% transmittance]", "405.00;12.5000",
                                                "405.25;22.5000", "405.50;0.0000", "405.75;76.8750",
                                                "406.00;100.0000"})},
        {"absorbance headings", V70{}.as(1, kAbsorbance), 405, 405, 1, true, false, "E0001.tat",
         "\r\n" + kSettings + nameLine + lines({"Wave   ;Absorbance", "[nm]   ;[Abs.Units]", "405.00;1.0000"})},
        {"irradiance: start equal to stop gives one row, photons through FormatValue", V70{}.as(3, kIrradiance), 405,
         405, 1, true, false, "E0001.tit",
         "\r\n" + kSettings + nameLine +
             "Wave   ;Absolute Irradiance  ;Photon Counts\r\n[nm]   ;[\xB5Watt/cm\xB2/nm]       ;[\xB5Mol/s/m\xB2/nm]\r\n" +
             lines({"405.00;800.0000;27.079"})},
        {"scope headings; a start beyond the limit gives one row", V70{}, 2000, 1100, 1, true, false, "E0001.trt",
         "\r\n" + kSettings + nameLine + lines({"Wave   ;Sample", "[nm]   ;[counts]", "2000.00;n.a."})},
        {"pixel 0 gives n.a.", fromPixel0, 400, 401, 0.5, false, false, "E0001.trt",
         lines({"400.00;n.a.", "400.50;2000.5000", "401.00;12345.6800"})},
    };
    for (const EquiCase &c : cases) {
        SCOPED_TRACE(c.what);
        put(QStringLiteral("E0001.ROH"), c.file.bytes());
        setChecked(ui::IncludeHeader1, c.header);
        setChecked(ui::Tile1, c.tile);
        // Set to true to show the equidistant export does not skip its header.
        g.ExportWithoutHeader = true;  // not consulted
        g.EquiStartWavelength = c.start;
        g.EquiStopWavelength = c.stop;
        g.EquiInterval = c.interval;

        files::ExportAsciiEquidistant(0, path(QStringLiteral("E0001.ROH")));
        EXPECT_EQ(fileBytes(path(QString::fromLatin1(c.target))), c.expected);
    }
}

TEST_F(Export70, EquidistantGridAccumulatesInFourByteFloats)
{
    put(QStringLiteral("G0001.ROH"), V70{}.bytes());
    setChecked(ui::IncludeHeader1, false);
    struct GridCase {
        double start, stop, interval;
        qsizetype rows;
        std::vector<std::pair<qsizetype, const char *>> at;
    };
    const GridCase cases[] = {
        // 1000 + 0.01 rounds to 1000.01001 at every step: the grid runs ahead of 1000 + k * 0.01,
        // and ends one row short of it.
        {1000, 1010, 0.01, 1000, {{0, "1000.00;n.a."}, {1, "1000.01;n.a."}, {998, "1009.99;n.a."}, {999, "1010.00;n.a."}}},
        {200, 1100, 1, 901, {{205, "405.00;1000.0000"}, {206, "406.00;12345.6800"}, {900, "1100.00;n.a."}}},
    };
    for (const GridCase &c : cases) {
        SCOPED_TRACE(c.start);
        g.EquiStartWavelength = c.start;
        g.EquiStopWavelength = c.stop;
        g.EquiInterval = c.interval;
        files::ExportAsciiEquidistant(0, path(QStringLiteral("G0001.ROH")));
        const QList<QByteArray> rows = outputLines(QStringLiteral("G0001.trt"));
        ASSERT_EQ(rows.size(), c.rows);
        for (const auto &[index, text] : c.at)
            EXPECT_EQ(rows[index], QByteArray(text)) << index;
    }
}

TEST_F(Export70, RefusesGridsWhoseWalkCannotEnd)
{
    put(QStringLiteral("G0001.ROH"), V70{}.bytes());
    // Refused grids must leave the folder exactly as this listing shows.
    const std::string before = listing();
    struct Refused {
        double start, stop, interval;
        const char *message;
    };
    const Refused cases[] = {
        {200, 1100, 0, "must be above 0 nm"},
        {200, 1100, -1, "must be above 0 nm"},
        {200, 1100, 0.0001, "too small"},       // one step at 1100 nm is 0.000122 nm
        {1e7, 1e8, 1, "too small"},
        {std::nan(""), 1100, 1, "finite"},
        {200, INFINITY, 1, "finite"},
    };
    for (const Refused &c : cases) {
        SCOPED_TRACE(c.message);
        g.EquiStartWavelength = c.start;
        g.EquiStopWavelength = c.stop;
        g.EquiInterval = c.interval;
        try {
            files::ExportAsciiEquidistant(0, path(QStringLiteral("G0001.ROH")));
            ADD_FAILURE() << "exported";
        } catch (const platform::EInOutError &e) {
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
        }
        // Nothing is written, not even a target with only a header.
        EXPECT_EQ(listing(), before);
    }
}

TEST_F(Export70, JcampFileLineByLine)
{
    // 400 + 0.5 p + p^2 / 256 over pixels 10..14; the samples are 1000 * (wavelength - 405), so
    // the interpolated values at the even steps are 1000 * (X - 405) too.
    V70 file;
    // The wavelength is 400 + 0.5 p + p^2 / 256. Pixel 10 gives 405.390625 and pixel 14 gives 400
    // + 7 + 196 / 256 = 407.765625, so the 4 steps are 0.59375 each.
    file.coefficients = {400.0f, 0.5f, 0.00390625f, 0.0f, 0.0f};
    file.stop = 14;
    file.data = {390.625f, 972.65625f, 1562.5f, 2160.15625f, 2765.625f};
    put(QStringLiteral("J0001.ROH"), file.bytes());
    put(QStringLiteral("J0001.RCM"), "MASTER- bench");

    files::ExportJcamp(0, path(QStringLiteral("J0001.ROH")));
    const QList<QByteArray> l = outputLines(QStringLiteral("J0001.dx"));
    const QByteArray expectedHeader =
        lines({"##TITLE= MASTER- bench", "##JCAMP-DX= 4.24", "##DATA TYPE= Quintelle"}) +
        "##ORIGIN= Exported Quintelle Data File: " + path(QStringLiteral("J0001.ROH")).toLatin1() + "\r\n" +
        lines({"##OWNER=", "##NPOINTS= 5", "##XUNITS= NANOMETERS", "##YUNITS= ARBITRARY UNITS",
               "##FIRSTX= 405.390625", "##LASTX= 407.765625", "##XFACTOR= 1.0", "##YFACTOR=  1.0",
               "##XYDATA= (X++(Y..Y))"});
    // 13 header lines, 5 data lines from index 13, then ##END.
    ASSERT_EQ(l.size(), 19);
    EXPECT_EQ(fileBytes(path(QStringLiteral("J0001.dx"))).left(expectedHeader.size()), expectedHeader);
    EXPECT_EQ(l[13], " 4.05390625000000E+0002  3.90625000000000E+0002");
    EXPECT_EQ(l[17], " 4.07765625000000E+0002  2.76562500000000E+0003");
    const char *interiorX[] = {" 4.05984375000000E+0002", " 4.06578125000000E+0002", " 4.07171875000000E+0002"};
    const double interiorY[] = {984.375, 1578.125, 2171.875};
    for (int k = 0; k < 3; ++k) {
        const QByteArray &line = l[14 + k];
        ASSERT_EQ(line.size(), 47) << k;
        EXPECT_EQ(line.left(23), QByteArray(interiorX[k]));
        // Interior points are interpolated, so they are checked within 1e-3: 984.375 = 1000 *
        // (405.984375 - 405).
        EXPECT_NEAR(line.mid(24).trimmed().toDouble(), interiorY[k], 1e-3);
    }
    EXPECT_EQ(l[18], "##END= ");
}

TEST_F(Export70, JcampUnitsAndValuesPerMode)
{
    struct ModeCase {
        float mode;
        std::vector<float> data;
        const char *units;
        double y[3];
    };
    const ModeCase cases[] = {
        {1, kAbsorbance, "##YUNITS= ABSORBANCE", {1, 4, 0}},
        {2, kTransmittance, "##YUNITS= TRANSMITTANCE", {25, 0, 50}},
        {3, kIrradiance, "##YUNITS= ARBITRARY UNITS", {800, 0, 320}},
    };
    for (const ModeCase &c : cases) {
        SCOPED_TRACE(c.units);
        put(QStringLiteral("M0001.ROH"), V70{}.as(c.mode, c.data).bytes());
        files::ExportJcamp(0, path(QStringLiteral("M0001.ROH")));
        const QList<QByteArray> l = outputLines(QStringLiteral("M0001.dx"));
        ASSERT_EQ(l.size(), 17);
        EXPECT_EQ(l[0], "##TITLE= ");
        EXPECT_EQ(l[5], "##NPOINTS= 3");
        EXPECT_EQ(l[7], QByteArray(c.units));
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(l[13 + k].mid(24).trimmed().toDouble(), c.y[k], 1e-6) << k;
        EXPECT_EQ(g.FileMode, static_cast<uint8_t>(c.mode));
    }
}

TEST_F(Export70, JcampOfOnePixelTakesItsWavelength)
{
    V70 file;
    file.coefficients = {200.12f, 0.0f, 0.0f, 0.0f, 0.0f};
    file.start = file.stop = 7;
    file.data = {1000.0f};
    put(QStringLiteral("P0001.ROH"), file.bytes());
    files::ExportJcamp(0, path(QStringLiteral("P0001.ROH")));
    const QList<QByteArray> l = outputLines(QStringLiteral("P0001.dx"));
    ASSERT_EQ(l.size(), 15);
    EXPECT_EQ(l[5], "##NPOINTS= 1");
    // 200.12 stored as a float prints as 200.119995117188 once widened, and one pixel makes FIRSTX
    // equal LASTX.
    EXPECT_EQ(l[8], "##FIRSTX= 200.119995117188");
    EXPECT_EQ(l[9], "##LASTX= 200.119995117188");
    EXPECT_EQ(l[13], " 2.00119995117188E+0002  1.00000000000000E+0003");
}

TEST_F(Export70, NumberTextsFollowTheSystemSeparatorButJcampDataKeepsThePoint)
{
    kit::formatSettings().DecimalSeparator = u',';
    V70 file;
    file.coefficients = {200.12f, 0.5f, 0.0f, 0.0f, 0.0f};
    put(QStringLiteral("C0001.ABS"), file.as(1, kAbsorbance).bytes());
    setChecked(ui::IncludeHeader1, false);
    g.EquiStartWavelength = 205.12;
    g.EquiStopWavelength = 205.12;

    files::ExportAscii(0, path(QStringLiteral("C0001.ABS")));
    // The ASCII table, the equidistant table and the JCAMP header values use ',', while the XYDATA
    // lines keep '.'.
    EXPECT_EQ(outputLines(QStringLiteral("C0001.tat")).first(), "205,12;10,0000;1010,0;110,00;1,0000");
    files::ExportAsciiEquidistant(0, path(QStringLiteral("C0001.ABS")));
    EXPECT_EQ(outputLines(QStringLiteral("C0001.tat")), QList<QByteArray>{"205,12;1,0000"});
    files::ExportJcamp(0, path(QStringLiteral("C0001.ABS")));
    const QList<QByteArray> l = outputLines(QStringLiteral("C0001.dx"));
    ASSERT_EQ(l.size(), 17);
    EXPECT_EQ(l[8], "##FIRSTX= 205,119995117188");
    EXPECT_EQ(l[9], "##LASTX= 206,119995117188");
    EXPECT_EQ(l[15].left(23), " 2.06119995117188E+0002");
}

TEST_F(Export70, ReplacesTheTargetWholeAndLeavesOtherFilesAlone)
{
    put(QStringLiteral("R0001.ROH"), V70{}.bytes());
    put(QStringLiteral("R0001.TRT"), "old table");
    put(QStringLiteral("R0001.dx"), "old jcamp");
    put(QStringLiteral("R0001.tat"), "another table");
    put(QStringLiteral("delfile.dat"), "the user's own");
    setChecked(ui::IncludeHeader1, false);
    g.EquiStartWavelength = 405;
    g.EquiStopWavelength = 405;

    files::ExportAscii(0, path(QStringLiteral("R0001.ROH")));
    // The existing upper-case R0001.TRT is replaced in place; no second file appears beside it.
    EXPECT_EQ(fileBytes(path(QStringLiteral("R0001.TRT"))), lines({"405.00;1000.00", "405.50;2000.5", "406.00;12346"}));
    files::ExportAsciiEquidistant(0, path(QStringLiteral("R0001.ROH")));
    EXPECT_EQ(fileBytes(path(QStringLiteral("R0001.TRT"))), lines({"405.00;1000.0000"}));
    files::ExportJcamp(0, path(QStringLiteral("R0001.ROH")));
    EXPECT_TRUE(fileBytes(path(QStringLiteral("R0001.dx"))).startsWith("##TITLE= \r\n"));

    EXPECT_EQ(fileBytes(path(QStringLiteral("R0001.tat"))), "another table");
    EXPECT_EQ(fileBytes(path(QStringLiteral("delfile.dat"))), "the user's own");
    EXPECT_EQ(listing(), "R0001.ROH R0001.TRT R0001.dx R0001.tat delfile.dat");
}

TEST_F(Export70, FailedWriteLeavesTheOldTargetAndNoStrayFile)
{
    put(QStringLiteral("F0001.ROH"), V70{}.bytes());
    // A folder sits at the target's path, so writing the table must fail.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("F0001.trt")));
    const std::string before = listing();
    try {
        files::ExportAscii(0, path(QStringLiteral("F0001.ROH")));
        ADD_FAILURE() << "a table over a folder";
    } catch (const platform::EInOutError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("F0001.trt"))) << e.message().toStdString();
    }
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("F0001.trt"))).isDir());
    EXPECT_EQ(listing(), before);
}

TEST_F(Export70, NeverOverwritesItsSource)
{
    // A version-70 absorbance file that carries the extension of its own table.
    const QByteArray source = V70{}.as(1, kAbsorbance).bytes();
    // A mode-1 source whose table target is the source file itself must be refused, with its bytes
    // unchanged.
    put(QStringLiteral("O0001.TAT"), source);
    try {
        files::ExportAscii(0, path(QStringLiteral("O0001.TAT")));
        ADD_FAILURE() << "the source was overwritten";
    } catch (const platform::EInOutError &e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("O0001.TAT"))) << e.message().toStdString();
    }
    EXPECT_EQ(fileBytes(path(QStringLiteral("O0001.TAT"))), source);
}

struct Damaged {
    const char *what;
    QByteArray bytes;
    const char *message;
    bool jcampOnly;
};

TEST_F(Export70, DamagedOrUnusableSourcesAreRefusedAndNothingIsWritten)
{
    // Builds a default V70 with one change applied.
    auto with = [](const std::function<void(V70 &)> &change) {
        V70 f;
        change(f);
        return f.bytes();
    };
    const Damaged cases[] = {
        {"empty file", QByteArray(), "Read beyond end", false},
        {"data cut short", V70{}.bytes().left(400 + 8), "Read beyond end", false},
        {"version not a number", with([](V70 &f) { f.version = std::nanf(""); }), "version is not a number", false},
        {"multichannel version", with([](V70 &f) { f.version = 73; }), "version 73 is not a single-channel version", false},
        {"channel 9", with([](V70 &f) { f.channel = 9; }), "channel 9 is outside 0..7", false},
        {"pixels beyond the arrays", with([](V70 &f) { f.stop = 3648; }), "pixel range 10..3648 is outside 0..3647", false},
        {"mode 5", with([](V70 &f) { f.mode = 5; }), "mode 5 is outside 0..3", false},
        {"irradiance over 0 ms", with([](V70 &f) { f.as(3, kIrradiance).integrationTime = 0; }),
         "integration time 0 ms", false},
        {"older version", with([](V70 &f) { f.version = 60; }), "version 60 is older than 69", true},
        {"stop below start", with([](V70 &f) { f.start = 12, f.stop = 10, f.data = {}; }), "holds no pixel", true},
        {"falling wavelengths", with([](V70 &f) { f.coefficients[1] = -0.5f; }), "do not rise", true},
    };
    const std::pair<const char *, void (*)(uint8_t, const QString &)> exports[] = {
        {"ASCII", files::ExportAscii}, {"equidistant", files::ExportAsciiEquidistant}, {"JCAMP", files::ExportJcamp}};
    for (const Damaged &c : cases) {
        put(QStringLiteral("X0001.ROH"), c.bytes);
        const std::string before = listing();
        for (const auto &[name, exportFile] : exports) {
            // jcampOnly cases are run through the JCAMP export alone.
            if (c.jcampOnly && exportFile != files::ExportJcamp)
                continue;
            SCOPED_TRACE(std::string(c.what) + ", " + name);
            try {
                exportFile(0, path(QStringLiteral("X0001.ROH")));
                ADD_FAILURE() << "exported";
            } catch (const platform::EInOutError &e) {
                // Each refusal names the source and the reason.
                EXPECT_TRUE(e.message().contains(QLatin1String("X0001.ROH"))) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
            }
            EXPECT_EQ(listing(), before);
        }
    }
}

TEST_F(Export70, AnAsciiHeaderRefusesATimestampThatIsNoTickCount)
{
    // A stamp below 0, at 2^32, NaN or infinite is refused when the header would print it.
    for (const float stamp : {-1.0f, 4294967296.0f, std::nanf(""), std::numeric_limits<float>::infinity()}) {
        SCOPED_TRACE(stamp);
        V70 f;
        f.timestamp = stamp;
        put(QStringLiteral("T0001.ROH"), f.bytes());
        setChecked(ui::IncludeHeader1, true);
        const std::string before = listing();
        try {
            files::ExportAscii(0, path(QStringLiteral("T0001.ROH")));
            ADD_FAILURE() << "exported";
        } catch (const platform::EInOutError &e) {
            const QString message = e.message();
            EXPECT_TRUE(message.startsWith(path(QStringLiteral("T0001.ROH")) +
                                           " is not a readable spectrum file: timestamp "))
                << message.toStdString();
            EXPECT_TRUE(message.endsWith(" is not a number of ticks")) << message.toStdString();
        }
        EXPECT_EQ(listing(), before);

        // Without the header the stamp is not needed.
        setChecked(ui::IncludeHeader1, false);
        // Without the header the same file exports, and the table is removed before the next
        // stamp.
        files::ExportAscii(0, path(QStringLiteral("T0001.ROH")));
        EXPECT_TRUE(QFile::exists(path(QStringLiteral("T0001.trt"))));
        QFile::remove(path(QStringLiteral("T0001.trt")));
    }
}

} // namespace export70_test
