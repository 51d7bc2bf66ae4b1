/*
 * Tests the computations behind the irradiance chart: colours of wavelengths, radiometric quantity
 * texts and codes, unit lists per set-up, line labels, the "radio.ini" format, the evaluation of a
 * synthetic spectrum, dominant-wavelength line ends, peak steps, label formats and numbered file
 * names. Most tests are tables of cases run through a single function. The Evaluation fixture
 * fills the global spectrum state and resets it afterwards. The RadioIni fixture resets format
 * settings before each test, so the byte-exact file matches.
 */
#include "irradiance/irrchartlogic.h"
#include "platform/ioerror.h"
#include "state/global.h"
#include "state/kit/formatsettings.h"
#include "temp_workdir.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>
#include <numbers>

namespace irrchartlogic_test {

using core::RadioSetup;
using namespace irradiance;

// A missing or unreadable file gives an empty array, which fails any comparison with expected
// content.
QByteArray bytesOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE inside a void helper returns only from the helper, so the calling test goes on after
// a failed open.
void writeBytes(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(content);
}

TEST(WavelengthColour, BandsFactorsAndEdges)
{
    struct Case {
        double nm;
        // The edges are tested from both sides: 379.9 and 781 nm give black, while 380 and 780 nm
        // are inside at the 0.3 edge factor, 255 x 0.3^0.8 = 97.
        Rgb rgb;
    } cases[] = {
        {379.9, {0, 0, 0}},   {781, {0, 0, 0}},     {380, {97, 0, 97}},  {550, {163, 255, 0}},
        {440, {0, 0, 255}},   {500, {0, 255, 146}}, {645, {255, 0, 0}},  {701, {253, 0, 0}},
        {780, {97, 0, 0}},
    };
    // 500 nm: B = 10/20 = 0.5 -> 255 x 0.5^0.8 = 146.4; 701 nm: f = 0.3 + 0.7 x 79/80 = 0.99125
    // -> 255 x 0.99125^0.8 = 253.2; 780 nm: f = 0.3 -> 255 x 0.3^0.8 = 97.3.
    for (const Case &c : cases) {
        const Rgb got = WavelengthToRGB(c.nm);
        EXPECT_EQ(got, c.rgb) << c.nm << " nm gave " << int(got.r) << ',' << int(got.g) << ',' << int(got.b);
    }
}

TEST(RadioQuantityTexts, ListTextsPadTheNameAndCodesSeparateBySphere)
{
    EXPECT_EQ(core::RadioParamListText(-1), QStringLiteral("None              [-]"));
    EXPECT_EQ(core::RadioParamListText(0), QStringLiteral("Irradiance        [\u00B5Watt/cm\u00B2]"));
    EXPECT_EQ(core::RadioParamListText(8), QStringLiteral("Radiant Intensity [\u00B5Watt/sr]"));
    // Code 12 shares 10's text, so the text alone cannot tell them apart; RadioParamFromListText
    // takes a sphere flag for that.
    EXPECT_EQ(core::RadioParamListText(12), core::RadioParamListText(10));
    EXPECT_EQ(core::RadioParamListText(13), QStringLiteral("Energy emitted    [\u00B5Joule]"));
    // Codes outside -1..13 have no text.
    EXPECT_TRUE(core::RadioParamListText(14).isEmpty());
    EXPECT_TRUE(core::RadioParamListText(-2).isEmpty());
    // Each valid code pads its name so that the unit bracket starts at column 18.
    for (int16_t code = -1; code <= 13; ++code)
        EXPECT_EQ(core::RadioParamListText(code).indexOf(u'['), 18) << code;

    const QString power = core::RadioParamListText(10);
    // With the sphere flag the shared power text maps to 12, and without it to 10. The text of 11
    // maps to 13 with the sphere, while 5 stays 5.
    EXPECT_EQ(core::RadioParamFromListText(power, true), 12);
    EXPECT_EQ(core::RadioParamFromListText(power, false), 10);
    EXPECT_EQ(core::RadioParamFromListText(core::RadioParamListText(11), true), 13);
    EXPECT_EQ(core::RadioParamFromListText(core::RadioParamListText(5), true), 5);
    // A bare name that matches no full list text gives RadioNoItem.
    EXPECT_EQ(core::RadioParamFromListText(QStringLiteral("Power"), false), core::RadioNoItem);
}

TEST(ChartUnits, TheListFollowsTheSetup)
{
    struct Case {
        bool radio;
        RadioSetup setup;
        // With radio on, received offers codes 0-7, emitted 8-11 and sphere 12-13, and set-ups
        // combine; with radio off only one code is offered: 0 for received or emitted, 12 for
        // sphere.
        std::vector<int16_t> codes;
    } cases[] = {
        {true, {true, false, false}, {0, 1, 2, 3, 4, 5, 6, 7}},
        {true, {false, true, false}, {8, 9, 10, 11}},
        {true, {false, false, true}, {12, 13}},
        {true, {true, true, false}, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {true, {false, false, false}, {}},
        {false, {true, false, false}, {0}},
        {false, {false, true, false}, {0}},
        {false, {false, false, true}, {12}},
        {false, {false, false, false}, {}},
    };
    for (const Case &c : cases) {
        QStringList expected;
        for (int16_t code : c.codes)
            expected << core::RadioParamListText(code);
        EXPECT_EQ(ChartUnitItems(c.radio, c.setup), expected)
            << c.radio << c.setup.received << c.setup.emitted << c.setup.sphere;
    }
    // The emitted power text means 12 with the sphere set-up, else 10; an unknown text keeps the
    // unit.
    EXPECT_EQ(ChartUnitFromText(core::RadioParamListText(12), false, 3), 10);
    EXPECT_EQ(ChartUnitFromText(core::RadioParamListText(11), true, 3), 13);
    // Both an empty text and the None text keep the current unit 3.
    EXPECT_EQ(ChartUnitFromText(QString(), true, 3), 3);
    EXPECT_EQ(ChartUnitFromText(core::RadioParamListText(-1), true, 3), 3);
}

TEST(RadioLines, TitlesPrefixesAndResets)
{
    const RadioSetup received{true, false, false};
    radioparamrecord none;
    EXPECT_EQ(RelabelRadioLine(0, none, received).title, QStringLiteral("1. None"));
    EXPECT_EQ(RelabelRadioLine(8, none, received).title, QStringLiteral("9. None"));
    const RadioLineLabel tenth = RelabelRadioLine(9, none, received);
    // Titles number lines from index + 1; a two-digit number replaces the dot with a space, so "1.
    // " and "10 " are equally wide.
    EXPECT_EQ(tenth.title, QStringLiteral("10 None"));
    EXPECT_FALSE(tenth.details);

    // A line of quantity 8 while the emitted set-up is off becomes None.
    radioparamrecord intensity{8, QStringLiteral("R.Intensity"), QStringLiteral("[\u00B5Watt/sr]"), 400, 700};
    EXPECT_EQ(RelabelRadioLine(2, intensity, received).title, QStringLiteral("3. None"));
    // Relabelling resets the record itself, not only the label: quantity -1 and the name None.
    EXPECT_EQ(intensity.quantity, -1);
    EXPECT_EQ(intensity.name, QStringLiteral("None"));

    radioparamrecord sphere{12, QStringLiteral("Power (e)"), QStringLiteral("[\u00B5Watt]"), 380.25, 780};
    const RadioLineLabel shown = RelabelRadioLine(3, sphere, {false, false, true});
    EXPECT_EQ(shown.title, QStringLiteral("4. Power (e)"));
    EXPECT_TRUE(shown.details);
    // The range is shown with one decimal, so 380.25 shows as 380.3.
    EXPECT_EQ(shown.range, QStringLiteral("380.3 to 780.0"));
    EXPECT_EQ(shown.unit, QStringLiteral("[\u00B5Watt]"));
    // A code past the table is no quantity under any set-up.
    radioparamrecord stray{20, QStringLiteral("x"), QStringLiteral("y"), 0, 1};
    EXPECT_EQ(RelabelRadioLine(0, stray, {true, true, true}).title, QStringLiteral("1. None"));
}

class RadioIni : public ::testing::Test {
protected:
    // Default format settings give '.' as the decimal separator, which the byte-for-byte
    // expectation relies on.
    void SetUp() override { kit::formatSettings() = kit::FormatSettings{}; }
    QString path() const { return dir.path() + QStringLiteral("/radio.ini"); }
    testsupport::TempWorkDir dir;
};

TEST_F(RadioIni, ANewFileByteForByteAndBack)
{
    WriteRadioIni(path(), DefaultRadioFile(200, 1100));
    QByteArray expected;
    // A new file has ten lines of quantity -1 over 200 to 1100 nm, then that range again, then
    // distance 1, steradians 4π and unit 0. Reals are written in 15-digit scientific form with a
    // leading space and a four-digit exponent; integers are written plainly; lines end in CRLF.
    for (int i = 0; i < 10; ++i)
        expected += "-1\r\n 2.00000000000000E+0002\r\n 1.10000000000000E+0003\r\n";
    expected += " 2.00000000000000E+0002\r\n 1.10000000000000E+0003\r\n";
    expected += " 1.00000000000000E+0000\r\n 1.25663706143592E+0001\r\n0\r\n";
    EXPECT_EQ(bytesOf(path()), expected);

    RadioFile f = DefaultRadioFile(200, 1100);
    f.quantity[3] = 12;
    f.from[3] = 412.5;
    // A negative end and a non-default unit must round-trip as well.
    f.to[9] = -3;
    f.distance = 0.25;
    f.unit = 9;
    WriteRadioIni(path(), f);
    const RadioFile back = ReadRadioIni(path());
    EXPECT_EQ(back.quantity, f.quantity);
    EXPECT_EQ(back.from, f.from);
    EXPECT_EQ(back.to, f.to);
    // 0.25 is exact in binary, so exact equality is sound here, unlike for 4π.
    EXPECT_EQ(back.distance, 0.25);
    EXPECT_NEAR(back.steradians, 4 * std::numbers::pi, 1e-13);  // 15 digits kept
    EXPECT_EQ(back.unit, 9);
}

// A file that ends early, a malformed number, one its field cannot hold or one that is not finite:
// refused, naming the file and its line.
TEST_F(RadioIni, AShortFileOrAMalformedNumberIsRefusedNamingTheLine)
{
    // The cases are a fourth line missing, letters O in a number, 32768 and -32769 beyond a 16-bit
    // quantity field, NaN, and 1E400, which overflows a double.
    const std::pair<QByteArray, QString> refused[] = {
        {"5\r\n400\r\n7e2\r\n", "radio.ini\": line 4 is missing"},
        {"5\r\n4OO\r\n", "radio.ini\", line 2"},
        {"32768\r\n", "radio.ini\", line 1"},
        {"5\r\n400\r\nNaN\r\n", "radio.ini\", line 3"},
        {"5\r\n400\r\n700\r\n-32769\r\n", "radio.ini\", line 4"},
        {"5\r\n400\r\n700\r\n0\r\n1E400\r\n", "radio.ini\", line 5"}};
    for (const auto &[bytes, named] : refused) {
        writeBytes(path(), bytes);
        try {
            ReadRadioIni(path());
            // This is reached only when nothing was thrown; the failure names the bytes and the
            // loop goes on.
            ADD_FAILURE() << bytes.toStdString();
        } catch (const platform::EInOutError &e) {
            EXPECT_TRUE(e.message().contains(named)) << e.message().toStdString();
        }
    }
}

// A channel of 1001 pixels at 400 + 0.1 p nm, each with scope 40000 and dark 2000 on the 16-bit
// ADC, factor 19: E = 38000 x 0.25 / 19 = 500 uW/cm2/nm at equal integration times.
class Evaluation : public ::testing::Test {
protected:
    void SetUp() override
    {
        core::Global &g = core::global;
        // The whole global state is reset so nothing from earlier tests leaks in; NrOfChannels
        // must be set before the arrays are allocated.
        g = core::Global{};
        g.NrOfChannels = 1;
        core::AllocateSpectrumArrays();
        g.HighResAdc = true;
        g.MeasConfigs[0].StartPixel = 0;
        g.MeasConfigs[0].StopPixel = 1000;
        g.MeasConfigs[0].IntegrationTime = 20;
        g.IntCalIntegrationTime[0] = 20;
        // The 3900 um diameter gives a radius of 0.195 cm, used by the units that multiply by
        // area.
        g.FiberDiameter[0] = 3900;
        for (int p = 0; p <= 1000; ++p) {
            g.WavelengthData[0][p] = 400 + 0.1 * p;
            g.ScopeData[0][p] = 40000;
            g.DarkData[0][p] = 2000;
            g.IntensityCalibration[0][p] = 19;
        }
    }
    void TearDown() override { core::global = core::Global{}; }

    IrradianceEvaluation::Request request(int16_t unit) const
    {
        IrradianceEvaluation::Request rq;
        rq.unit = unit;
        rq.distance = 2;
        rq.steradians = 0.5;
        rq.graph = true;
        rq.lines = true;
        return rq;
    }
    std::array<radioparamrecord, RadioLineCount> lines{};
    IrradianceEvaluation eval;
};

TEST_F(Evaluation, IrradianceByAdcAndTimeRatio)
{
    eval.run(request(0), lines);
    EXPECT_DOUBLE_EQ(eval.E[0], 500);
    EXPECT_DOUBLE_EQ(eval.E[1000], 500);
    // Pixels beyond StopPixel leave both E and WL at 0.
    EXPECT_EQ(eval.E[1001], 0);
    EXPECT_EQ(eval.WL[1001], 0);
    // V holds the chosen unit's values; for unit 0 they equal E.
    EXPECT_DOUBLE_EQ(eval.V[500], 500);

    core::global.MeasConfigs[0].IntegrationTime = 10;  // half the calibration's time
    eval.run(request(0), lines);
    // Half the calibration's integration time doubles E: 500 x 20 / 10 = 1000.
    EXPECT_DOUBLE_EQ(eval.E[500], 1000);

    core::global.HighResAdc = false;
    core::global.IntensityCalibration[0][7] = 0.0005f;  // below 0.001: no irradiance
    eval.run(request(0), lines);
    // Without the high-resolution ADC the 0.25 factor goes: 38000 / 19 x 2 = 4000. A calibration
    // factor below 0.001 gives 0 instead of a huge value.
    EXPECT_DOUBLE_EQ(eval.E[500], 4000);
    EXPECT_EQ(eval.E[7], 0);
}

TEST_F(Evaluation, EveryUnitCode)
{
    const double e = 500;
    const double areaCm2 = std::numbers::pi * 0.195 * 0.195;    // 3900 um across
    const double areaM2 = std::numbers::pi * 0.00195 * 0.00195;  // 1.1946e-5 m2
    const double s = 0.020;                                      // 20 ms
    const double r2 = 200.0 * 200.0;                             // 2 m in cm, squared
    // Photon flux of 500 uW/cm2/nm at 450 nm: 5 W/m2/nm / (h c / 450 nm) / N_A in umol/s/m2/nm.
    const double photons = 5 / (6.62607e-34 * 2.99792458e8 / 450e-9) / 6.02214e23 * 1e6;
    // The units come in groups. Codes 0-3 are irradiance times area, time or both. Codes 4-7 are
    // the same for photon flux, with area in m². Codes 8-11 multiply by r², then by time and
    // steradians 0.5. Codes 12-13 are the sphere's, with area and time.
    const double expected[] = {e,          e * areaCm2,      e * s,           e * areaCm2 * s,
                               photons,    photons * areaM2, photons * s,     photons * areaM2 * s,
                               e * r2,     e * r2 * s,       e * r2 * 0.5,    e * r2 * s * 0.5,
                               e * areaCm2, e * areaCm2 * s};
    for (int16_t unit = 0; unit <= 13; ++unit) {
        eval.run(request(unit), lines);
        // The relative tolerance of 5e-4 covers the six-digit physical constants the test uses.
        EXPECT_NEAR(eval.V[500], expected[unit], std::abs(expected[unit]) * 5e-4) << "unit " << unit;
    }
    // A code past 13 leaves V at 0.
    eval.run(request(14), lines);
    EXPECT_EQ(eval.V[500], 0);
    // The hidden graph leaves V empty.
    IrradianceEvaluation::Request hidden = request(0);
    hidden.graph = false;
    eval.run(hidden, lines);
    EXPECT_EQ(eval.V[500], 0);
    EXPECT_DOUBLE_EQ(eval.E[500], 500);
}

TEST_F(Evaluation, LinesClipToTheChannelAndAReversedRangeGivesNothing)
{
    lines[0] = {0, {}, {}, 300, 450};      // clipped to 400 .. 450: 500 x 50
    lines[1] = {0, {}, {}, 480, 420};      // reversed
    lines[2] = {8, {}, {}, 0, 10000};      // whole channel: 500 x 100 x 200^2
    lines[3] = {-1, {}, {}, 400, 500};     // None
    lines[4] = {1, {}, {}, 450, 460};      // 500 x 10 x area
    eval.run(request(0), lines);
    // Each line integrates E over its band after clipping it to the channel's 400-500 nm, then
    // applies its quantity's factor, as V does for its unit.
    EXPECT_NEAR(eval.values[0], 25000, 1e-6);
    EXPECT_EQ(eval.values[1], 0);
    EXPECT_NEAR(eval.values[2], 500.0 * 100 * 40000, 1e-3);
    EXPECT_EQ(eval.values[3], 0);
    EXPECT_NEAR(eval.values[4], 5000 * std::numbers::pi * 0.195 * 0.195, 1e-6);

    // Hidden lines compute nothing.
    IrradianceEvaluation::Request hidden = request(0);
    hidden.lines = false;
    eval.run(hidden, lines);
    EXPECT_EQ(eval.values[0], 0);
}

TEST_F(Evaluation, ColourOfTheLightAndTheDominantWavelengthOnlyWhenAsked)
{
    // A flat band over 400..500 nm: a blue light.
    eval.run(request(0), lines);
    const IrradianceEvaluation::Colour blue = eval.colour(0, true);
    EXPECT_GT(blue.x, 0.01);
    EXPECT_GT(blue.y, 0.01);
    // x, y and z are chromaticity coordinates, so they sum to 1 whenever there is light.
    EXPECT_NEAR(blue.x + blue.y + blue.z, 1, 1e-9);
    EXPECT_GE(blue.s, 0);
    EXPECT_GT(blue.dw, 440);
    EXPECT_LT(blue.dw, 500);
    EXPECT_GT(blue.purity, 0.5);

    const IrradianceEvaluation::Colour unasked = eval.colour(0, false);
    EXPECT_EQ(unasked.x, blue.x);
    // Unless dominant wavelength is asked for, x is the same but s stays -1 and dw and purity stay
    // 0.
    EXPECT_EQ(unasked.s, -1);
    EXPECT_EQ(unasked.dw, 0);
    EXPECT_EQ(unasked.purity, 0);

    // No light: x and y at 0, no dominant wavelength.
    for (int p = 0; p <= 1000; ++p)
        core::global.ScopeData[0][p] = core::global.DarkData[0][p];
    eval.run(request(0), lines);
    const IrradianceEvaluation::Colour dark = eval.colour(1, true);
    // With scope equal to dark, E is zero everywhere, and the coordinates and CRI fall back to 0
    // instead of dividing by zero.
    EXPECT_EQ(dark.x, 0);
    EXPECT_EQ(dark.cri, 0);
    EXPECT_EQ(dark.s, -1);
    EXPECT_EQ(dark.dw, 0);
}

TEST(DominantLine, LocusRowsPurpleLineAndOffTheTable)
{
    struct Case {
        uint8_t observer;
        double x, y, dw;
        bool drawn;
        double ex, ey;
    } cases[] = {
        // A quarter of the way from 520 to 521 nm (1931 rows).
        {0, 0.1, 0.6, 520.25, true, 0.07624016738898286, 0.833874897131407},
        {0, 0.3, 0.5, 380, true, 0.17411223442634155, 0.004963725981452719},
        // The last row of each table is the end of the locus.
        {1, 0.6, 0.3, 701, true, 0.7203590942298378, 0.27964090577016215},
        {0, 0.6, 0.3, 699.5, false, 0, 0},
        {0, 0.3, 0.5, 379.99, false, 0, 0},
        {0, 0.4, 0.4, 0, false, 0, 0},  // a failed call leaves 0
        {0, 0.4, 0.4, std::nan(""), false, 0, 0},
        // A purple: the line through (1/3, 1/3) and (0.4, 0.2) meets the line from 380 to 699 nm.
        {0, 0.4, 0.2, -500, true, 0.4365717785234081, 0.12685644295318377},
        // Straight down from the white point: the slope 1e10.
        {0, 1.0 / 3, 0.2, -500, true, 1.0 / 3, 0.07890995038630898},
    };
    for (const Case &c : cases) {
        // A positive dw picks locus rows by wavelength and interpolates between them. A negative
        // dw marks a purple, whose end is where the line from the white point through (x, y) meets
        // the purple line. A dw of 0, NaN, or outside the observer's table gives no end.
        const std::optional<QPointF> end = DominantLineEnd(c.observer, c.x, c.y, c.dw);
        // ASSERT stops at the first mismatch, so an absent end is never dereferenced.
        ASSERT_EQ(end.has_value(), c.drawn) << c.dw;
        if (c.drawn) {
            EXPECT_NEAR(end->x(), c.ex, 2e-6) << c.dw;
            EXPECT_NEAR(end->y(), c.ey, 2e-6) << c.dw;
        }
    }
}

TEST(DominantLine, APurpleSampleIsPaintedBlack)
{
    // A dw of -500 marks a purple, as in DominantLineEnd's cases, while 530 nm gives a colour
    // other than black.
    EXPECT_EQ(SampleColour(0.4, 0.2, -500, 0.5), QColor(Qt::black));
    EXPECT_NE(SampleColour(0.3, 0.6, 530, 0.5), QColor(Qt::black));
}

TEST(PeakSteps, PerPixelStepsByRange)
{
    // Ranges of 2 pixels or less, and empty or reversed ones, take 1 step. Wider ranges take fewer
    // steps as they grow: 50 at 3 and 36 pixels, 36 at 100, 4 at 1000, 2 at 2432 and 1 at 3647.
    const std::pair<std::pair<int, int>, int> cases[] = {
        {{100, 102}, 1},  {{100, 100}, 1},   {{200, 100}, 1}, {{0, 3}, 50}, {{0, 36}, 50},
        {{0, 100}, 36},   {{0, 1000}, 4},    {{0, 2432}, 2},  {{0, 3647}, 1},
    };
    for (const auto &[range, n] : cases)
        EXPECT_EQ(PeakSteps(range.first, range.second), n) << range.first << ".." << range.second;
}

TEST(ChartWattsFormat, ExponentLabelsOutsideAThousandthToAMillion)
{
    const QString exponent = QStringLiteral("#.0 \"x10\" E+0");
    const QString plain = QStringLiteral("#,##0.###");
    // Both bounds switch to the exponent form exactly at their value: 0.001 and 1e6 use it, and so
    // does a negative value such as -5.
    EXPECT_EQ(ChartWattsLabelFormat(0.001), exponent);
    EXPECT_EQ(ChartWattsLabelFormat(0.0011), plain);
    EXPECT_EQ(ChartWattsLabelFormat(999999), plain);
    EXPECT_EQ(ChartWattsLabelFormat(1000000), exponent);
    EXPECT_EQ(ChartWattsLabelFormat(-5), exponent);
}

// Numbers count on past four digits: after 9999 comes 10000.
TEST(NumberedNames, PastFourDigits)
{
    testsupport::TempWorkDir dir;
    // Every four-digit name from RUN0001 to RUN9999 is taken before asking for the next one.
    for (int n = 1; n <= 9999; ++n) {
        QFile f(dir.file(QStringLiteral("RUN%1.IRR").arg(n, 4, 10, QLatin1Char('0'))));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    // The result takes the given name's base in capitals and the asked extension. Numbering counts
    // only files with that extension, so ".JPG", having none, starts at 0001.
    EXPECT_EQ(NextNumberedFileName(dir.file(QStringLiteral("run.txt")), QStringLiteral(".IRR")),
              dir.file(QStringLiteral("RUN10000.IRR")));
    EXPECT_EQ(NextNumberedFileName(dir.file(QStringLiteral("run.txt")), QStringLiteral(".JPG")),
              dir.file(QStringLiteral("RUN0001.JPG")));
}

} // namespace irrchartlogic_test
