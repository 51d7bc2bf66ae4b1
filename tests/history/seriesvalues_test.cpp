/*
 * Checks how history::ComputeFunctionValue and ComputeColorValue turn a channel's measured
 * spectrum into one time-series value, for colour functions and for irradiance functions. Two
 * recording doubles stand in for the colour and radiometry libraries while they live. Each one
 * logs the call name with its scalar arguments, keeps the sample or row arrays it was handed, and
 * answers fixed results. Tests can therefore assert both the value returned and the exact call
 * made. The fixtures narrow every channel to pixels 100..900, configure one function slot (colour
 * slot 2, irradiance slot 5) and read that slot back. TearDown switches both series kinds off
 * again.
 */
#include "history/colourseries.h"
#include "history/functionvalue.h"
#include "history/irrseries.h"
#include "history_fixture.h"
#include "state/cie/libraries.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <cmath>
#include <numbers>

namespace seriesvalues_test {

using core::global;

// The colour library's calls: which observer, the illuminant and the 81 samples; answers fixed
// results (L, a, b, h, C, X, Y, Z).
struct RecordingColour : cie::ColourLibrary {
    // Installs itself as the colour library and keeps the one it replaced so the destructor can
    // restore it. A test's library member is therefore active for as long as its fixture lives.
    RecordingColour() { previous = cie::SetColourLibrary(this); }
    ~RecordingColour() override { cie::SetColourLibrary(previous); }
    int16_t GetAllParam(const float *t, uint8_t illuminant, float &L, float &a, float &b, float &h, float &C, float &X,
                        float &Y, float &Z) override
    {
        return record("GetAllParam", t, illuminant, L, a, b, h, C, X, Y, Z);
    }
    int16_t GetAll_10(const float *t, uint8_t illuminant, float &L, float &a, float &b, float &h, float &C, float &X,
                      float &Y, float &Z) override
    {
        return record("GetAll_10", t, illuminant, L, a, b, h, C, X, Y, Z);
    }
    // This is the shared body of both observer calls. It logs name(illuminant), copies 81 samples
    // from t and fills the fixed results. Tests read samples[i] to see which pixel value landed at
    // 380 + 5 i nm.
    int16_t record(const char *name, const float *t, uint8_t illuminant, float &L, float &a, float &b, float &h,
                   float &C, float &X, float &Y, float &Z)
    {
        calls << QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(illuminant);
        samples.assign(t, t + 81);
        // These fixed answers are the source of the expected values in
        // TheValueIsPickedByTheParameterText.
        L = 60, a = 10, b = -20, h = 296.5f, C = 22.4f, X = 31, Y = 28, Z = 40;
        return 0;
    }
    cie::ColourLibrary *previous;
    QStringList calls;
    std::vector<float> samples;
};

// The radiometry library's calls with their scalar arguments, and the rows of the last one;
// every result answers a value of its own.
struct RecordingRadiometry : cie::RadiometryLibrary {
    RecordingRadiometry() { previous = cie::SetRadiometryLibrary(this); }
    ~RecordingRadiometry() override { cie::SetRadiometryLibrary(previous); }

    // Formats scalars to six significant digits joined by commas, so {350, 750} gives "350,750".
    // Tests build their expected call strings with this same helper, so areas such as pi·0.02²
    // compare equal as text.
    static QString args(std::initializer_list<double> values)
    {
        QStringList out;
        for (double v : values)
            out << QString::number(v, 'g', 6);
        return out.join(',');
    }
    // Common recorder for every row-taking call. It logs name(args) and snapshots MaxPixels
    // entries of both rows, so tests can see which pixels were filled and which were zeroed. It
    // hands back answer through result.
    int16_t rows(const char *name, const double *wl, const double *e, std::initializer_list<double> values,
                 double &result)
    {
        calls << QStringLiteral("%1(%2)").arg(QLatin1String(name), args(values));
        wavelengths.assign(wl, wl + core::MaxPixels);
        this->values.assign(e, e + core::MaxPixels);
        result = answer;
        return 0;
    }
    int16_t GetIrradiancePerCM2(const double *wl, const double *e, double a, double b, double &r) override
    {
        return rows("IrradiancePerCM2", wl, e, {a, b}, r);
    }
    int16_t GetIrradiance(const double *wl, const double *e, double a, double b, double area, double &r) override
    {
        return rows("Irradiance", wl, e, {a, b, area}, r);
    }
    int16_t GetEnergyPerCM2(const double *wl, const double *e, double a, double b, double t, double &r) override
    {
        return rows("EnergyPerCM2", wl, e, {a, b, t}, r);
    }
    int16_t GetReceivedEnergy(const double *wl, const double *e, double a, double b, double area, double t,
                              double &r) override
    {
        return rows("ReceivedEnergy", wl, e, {a, b, area, t}, r);
    }
    int16_t GetPhotonFluxPerM2(const double *wl, const double *e, double a, double b, double &r) override
    {
        return rows("PhotonFluxPerM2", wl, e, {a, b}, r);
    }
    int16_t GetPhotonFlux(const double *wl, const double *e, double a, double b, double area, double &r) override
    {
        return rows("PhotonFlux", wl, e, {a, b, area}, r);
    }
    int16_t GetPhotonsPerM2(const double *wl, const double *e, double a, double b, double t, double &r) override
    {
        return rows("PhotonsPerM2", wl, e, {a, b, t}, r);
    }
    int16_t GetPhotons(const double *wl, const double *e, double a, double b, double area, double t, double &r) override
    {
        return rows("Photons", wl, e, {a, b, area, t}, r);
    }
    int16_t GetRadiantIntensity(const double *wl, const double *e, double a, double b, double d, double &r) override
    {
        return rows("RadiantIntensity", wl, e, {a, b, d}, r);
    }
    int16_t GetRadiantEnergy(const double *wl, const double *e, double a, double b, double t, double d,
                             double &r) override
    {
        return rows("RadiantEnergy", wl, e, {a, b, t, d}, r);
    }
    int16_t CalcEmittedPower(const double *wl, const double *e, double a, double b, double d, double sr,
                             double &r) override
    {
        return rows("EmittedPower", wl, e, {a, b, d, sr}, r);
    }
    int16_t CalcEmittedEnergy(const double *wl, const double *e, double a, double b, double t, double d, double sr,
                              double &r) override
    {
        return rows("EmittedEnergy", wl, e, {a, b, t, d, sr}, r);
    }
    int16_t LedEmittedPower(const double *wl, const double *e, double a, double b, double area, double &r) override
    {
        return rows("LedEmittedPower", wl, e, {a, b, area}, r);
    }
    int16_t LedEmittedEnergy(const double *wl, const double *e, double a, double b, double area, double t,
                             double &r) override
    {
        return rows("LedEmittedEnergy", wl, e, {a, b, area, t}, r);
    }
    // The int argument is logged as a number, which is why the expected strings show the 0 the
    // code under test passes.
    int16_t GetLux(const double *wl, const double *e, int unused, double &r) override
    {
        return rows("Lux", wl, e, {double(unused)}, r);
    }
    int16_t GetReceivedLumen(const double *wl, const double *e, int unused, double area, double &r) override
    {
        return rows("ReceivedLumen", wl, e, {double(unused), area}, r);
    }
    int16_t LedIlluminance(const double *wl, const double *e, int unused, double area, double &r) override
    {
        return rows("LedIlluminance", wl, e, {double(unused), area}, r);
    }
    int16_t CalcIlluminance(const double *wl, const double *e, int unused, double d, double sr, double &r) override
    {
        return rows("CalcIlluminance", wl, e, {double(unused), d, sr}, r);
    }
    int16_t GetLuminousIntensity(const double *wl, const double *e, int unused, double d, double &r) override
    {
        return rows("LuminousIntensity", wl, e, {double(unused), d}, r);
    }
    // Logs the row but ignores answer and writes fixed chromaticity results. The x and y written
    // here (0.31, 0.32) are the ones the dominant-wavelength codes are expected to pass on to
    // LedParamFromxy.
    int16_t ColorOfLight(const double *wl, const double *e, int unused, uint8_t observer, double &x, double &y,
                         double &z, double &X, double &Y, double &Z, double &u, double &v, double &ct) override
    {
        double ignored = 0;
        rows("ColorOfLight", wl, e, {double(unused), double(observer)}, ignored);
        x = 0.31, y = 0.32, z = 0.37, X = 96.9, Y = 100, Z = 115.6, u = 0.19, v = 0.31, ct = 6500;
        return 0;
    }
    // Always writes Ra 87.5 but returns criStatus. When a test sets a failing status, a 0 result
    // can only come from the caller reacting to that status.
    int16_t ColorRenderingIndex(const double *wl, const double *e, int unused, uint8_t observer, double *work,
                                double &ra) override
    {
        rows("ColorRenderingIndex", wl, e, {double(unused), double(observer)}, ra);
        std::fill(work, work + 15, 1.0);
        ra = 87.5;
        return criStatus;
    }
    // Takes no row, so it logs directly instead of going through rows. The wavelengths and values
    // from the preceding call are left in place.
    int16_t LedParamFromxy(double x, double y, uint8_t observer, double &dw, double &cdw, double &purity) override
    {
        calls << QStringLiteral("LedParamFromxy(%1)").arg(args({x, y, double(observer)}));
        dw = 575, cdw = -480, purity = 0.12;
        return 0;
    }
    // Answers 501..507 in output order, so each peak index can be matched to the result it
    // selects. The logged n is the step chosen by the code under test.
    int16_t LedPeak(const double *wl, const double *v, double a, double b, int16_t n, double &peakNm,
                    double &peakValue, double &fwhm, double &centreNm, double &centreValue, double &centroidNm,
                    double &centroidValue) override
    {
        double ignored = 0;
        rows("LedPeak", wl, v, {a, b, double(n)}, ignored);
        peakNm = 501, peakValue = 502, fwhm = 503, centreNm = 504, centreValue = 505, centroidNm = 506,
        centroidValue = 507;
        return 0;
    }

    cie::RadiometryLibrary *previous;
    QStringList calls;
    std::vector<double> wavelengths, values;
    // Every integrating call returns this through rows, so those codes are expected to yield 42.
    double answer = 42;
    // Status returned by ColorRenderingIndex; a test sets it to a failure code.
    int16_t criStatus = 0;
};

// The fixture's channels (300 + 0.5 p nm, dark 10, reference 2010, calibration 2 made at twice
// the integration time) measured from pixel 100 (350 nm) to 900 (750 nm).
class SeriesValues : public historytest::HistoryFixture {
protected:
    // Narrows all three channels to pixels 100..900 (350..750 nm) after the base setup. This makes
    // the clipping of integration and peak ranges observable.
    void SetUp() override
    {
        HistoryFixture::SetUp();
        for (std::size_t ch = 0; ch < 3; ++ch) {
            global.MeasConfigs[ch].StartPixel = 100;
            global.MeasConfigs[ch].StopPixel = 900;
        }
    }
    void TearDown() override
    {
        // Clears both activation flags, which the subclasses switch on, before the base teardown
        // runs.
        global.ColorTimeSeriesActive = global.IrrTimeSeriesActive = false;
        HistoryFixture::TearDown();
    }
    // Presets only slot f to before, runs ComputeFunctionValue and returns that slot. A preset
    // such as -3 or -7 shows whether the code wrote the slot or left it alone.
    static double value(int f, double before = 0)
    {
        history::FunctionValues values{};
        values[static_cast<std::size_t>(f)] = before;
        history::ComputeFunctionValue(f, values);
        return values[static_cast<std::size_t>(f)];
    }
};

// --- colour -------------------------------------------------------------------------------------

class ColourValues : public SeriesValues {
protected:
    void SetUp() override
    {
        SeriesValues::SetUp();
        global.ColorTimeSeriesActive = true;
        // Transmittance p % at pixel p.
        setScope(1, [](int p) { return 10 + 20.0 * p; });
        // Reference Lab for the difference parameters. With the library's 60, 10, -20 this gives
        // dL 10, da 6, db -8 and dE = sqrt(100 + 36 + 64) = sqrt(200).
        core::Global::COOTIMErecord &c = global.CooTimeFunctions[2];
        c.Channel = 1;
        c.Illuminant = 4;
        c.LRef = 50, c.aRef = 4, c.bRef = -12;
    }
    // Looks the text up in ColorParameterNames and stores the matching index. An unknown text
    // leaves the previous Parameter unchanged.
    static void parameter(const char *text)
    {
        for (uint8_t i = 0; i < core::ColorParameterNames.size(); ++i)
            if (QLatin1String(core::ColorParameterNames[i]) == QLatin1String(text))
                global.CooTimeFunctions[2].Parameter = i;
    }
    RecordingColour library;
};

TEST_F(ColourValues, TheValueIsPickedByTheParameterText)
{
    // The library answers L 60, a 10, b -20, h 296.5, C 22.4, X 31, Y 28, Z 40; the reference is
    // 50, 4, -12.
    struct Case {
        const char *parameter;
        double value;
    };
    // h and C are written as float literals because the library answers floats. "None" expects the
    // -3 preset back, meaning that parameter writes nothing.
    const std::vector<Case> cases{{"L", 60},  {"a", 10},   {"b", -20},          {"dE", std::sqrt(200.0)},
                                  {"dL", 10}, {"da", 6},   {"db", -8},          {"X", 31},
                                  {"Y", 28},  {"Z", 40},   {"h", 296.5f},       {"C", 22.4f},
                                  {"None", -3}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.parameter);
        parameter(c.parameter);
        EXPECT_NEAR(value(2, -3), c.value, 1e-5);
    }
}

TEST_F(ColourValues, EightyOneSamplesWithTheObserversCall)
{
    core::Global &g = global;
    parameter("L");
    // Stop at pixel 800 (700 nm): the sample there and beyond is 0, the one before is measured.
    g.MeasConfigs[1].StopPixel = 800;
    // Runs once only to capture the call and the samples; the value itself is not checked.
    value(2);
    // The default observer selects GetAllParam, called with the slot's illuminant 4.
    ASSERT_EQ(library.calls, QStringList{"GetAllParam(4)"});
    // Sample i is the pixel at 380 + 5 i nm. At 0.5 nm per pixel that is pixel 160 + 10 i, whose
    // transmittance equals its pixel number.
    ASSERT_EQ(library.samples.size(), 81u);
    EXPECT_FLOAT_EQ(library.samples[0], 160);   // 380 nm, pixel 160
    EXPECT_FLOAT_EQ(library.samples[1], 170);   // 385 nm
    EXPECT_FLOAT_EQ(library.samples[63], 790);  // 695 nm
    EXPECT_EQ(library.samples[64], 0);          // 700 nm: the stop pixel
    EXPECT_EQ(library.samples[80], 0);

    // The 10-degree observer; the white tile's factor of the lower pixel.
    g.CooTimeFunctions[2].Observer = 1;
    // With Tile1 checked, each sample is channel 1's transmittance times the white-tile entry at
    // its pixel: 160 × 0.5 = 80 and 170 × 2 = 340.
    core::MainUi().setChecked(ui::Tile1, true);
    g.WhiteTile[1][160] = 0.5;
    g.WhiteTile[1][170] = 2;
    library.calls.clear();
    value(2);
    EXPECT_EQ(library.calls, QStringList{"GetAll_10(4)"});
    EXPECT_FLOAT_EQ(library.samples[0], 80);
    EXPECT_FLOAT_EQ(library.samples[1], 340);
    // Unchecks the tile so the shared window state does not carry over into later tests.
    core::MainUi().setChecked(ui::Tile1, false);
}

TEST_F(ColourValues, ASaturatedSamplePixelMarksTheFunction)
{
    core::Global &g = global;
    parameter("L");
    struct Case {
        int setting;
        std::size_t pixel;
        bool saturated;
    };
    // Pixels 170 and 960 are sample pixels (385 and 780 nm) and raise the flag only when
    // SaturationSetting is 1. Pixel 175 (387.5 nm) falls between two samples and is not checked.
    for (const Case &c : {Case{1, 170, true}, Case{0, 170, false}, Case{1, 175, false}, Case{1, 960, true}}) {
        SCOPED_TRACE(c.pixel);
        // Widens the range so pixel 960 (780 nm) counts as measured.
        g.MeasConfigs[1].StopPixel = 999;
        g.SaturationSetting = c.setting;
        // Resets the flags for every case so exactly one pixel is saturated.
        g.SaturatedPixels[1].assign(core::MaxPixels, 0);
        g.SaturatedPixels[1][c.pixel] = 1;
        value(2);
        EXPECT_EQ(g.FunctionSaturated[2], c.saturated);
    }
}

// Expects ComputeColorValue to hand back the library's L, a, b as the swatch triple after a single
// GetAllParam call.
TEST_F(ColourValues, TheSwatchColourIsTheLibrarysLab)
{
    cie::Triple lab{};
    double v = 0;
    history::ComputeColorValue(2, v, &lab);
    EXPECT_EQ(lab, (cie::Triple{60, 10, -20}));
    EXPECT_EQ(library.calls, QStringList{"GetAllParam(4)"});
}

// --- irradiance ---------------------------------------------------------------------------------

class IrradianceValues : public SeriesValues {
protected:
    void SetUp() override
    {
        SeriesValues::SetUp();
        core::Global &g = global;
        g.IrrTimeSeriesActive = true;
        // Irradiance (scope - dark) x 2 / 2 = p at pixel p.
        setScope(1, [](int p) { return 10.0 + p; });
        // The 400 diameter produces the areas kAreaCm2 and kAreaM2 that the expected call strings
        // and converted values use.
        g.FiberDiameter[1] = 400;
        // The 50 ms integration time appears as 50 in the call strings and as 0.05 s in the
        // converted peak values.
        g.CurrentIntTime = 50;
        fn().Channel = 1;
        fn().RadioFrom = 300;
        fn().RadioTo = 1000;
        // A 2 m distance is passed as 200 to the radiometric intensity and energy calls, but as 2
        // to the photometric ones.
        fn().Distance = 2;
        fn().SolidAngle = 0.5;
    }
    // Irradiance slot 5, the slot every irradiance test configures and reads.
    static core::Global::IrrTimeFunction &fn() { return global.IrrTimeFunctions[5]; }
    // Sets the code, the peak index (-1 for none) and the geometry, then evaluates slot 5 with -7
    // preset.
    static double run(int16_t code, int16_t peak = -1, uint8_t geometry = 0)
    {
        fn().Code = code;
        fn().Peak = peak;
        fn().Geometry = geometry;
        return value(5, -7);
    }
    RecordingRadiometry library;
};

constexpr double kAreaCm2 = std::numbers::pi * 0.02 * 0.02;     // 400 um
// The same 400 um fibre's area in m², from a 0.0002 m radius.
constexpr double kAreaM2 = std::numbers::pi * 0.0002 * 0.0002;

TEST_F(IrradianceValues, TheIrradianceRowCoversTheMeasuredPixelsOnly)
{
    // Code 20 returns the library's 42 unchanged.
    EXPECT_EQ(run(20), 42);
    ASSERT_EQ(library.wavelengths.size(), std::size_t(core::MaxPixels));
    // Both rows are zero outside pixels 100..900. Inside that range each value equals its pixel
    // number, following the irradiance curve set up in SetUp.
    EXPECT_EQ(library.wavelengths[99], 0);
    EXPECT_EQ(library.values[99], 0);
    EXPECT_EQ(library.wavelengths[100], 350);
    EXPECT_DOUBLE_EQ(library.values[100], 100);
    EXPECT_DOUBLE_EQ(library.values[900], 900);
    EXPECT_EQ(library.wavelengths[901], 0);
    EXPECT_EQ(library.values[901], 0);
}

TEST_F(IrradianceValues, EachCodeCallsItsFunctionWithAreasTimesAndDistancesInTheirUnits)
{
    // Integration range 300 .. 1000 nm clipped to the measured 350 .. 750 nm; 400 um fibre,
    // 50 ms, 2 m = 200 cm, 0.5 sr.
    const QString range = QStringLiteral("350,750");
    const QString cm2 = RecordingRadiometry::args({kAreaCm2});
    const QString m2 = RecordingRadiometry::args({kAreaM2});
    struct Case {
        int16_t code;
        uint8_t geometry;
        QString call;
    };
    // Energy codes take the area in cm² and photon codes take it in m². Time is passed as 50 and
    // distance as 200. Codes 30 and 31 use the LED area form with geometry 2 and the solid-angle
    // form otherwise. Code 42 switches between LedIlluminance and CalcIlluminance by geometry.
    const std::vector<Case> cases{
        {20, 0, "IrradiancePerCM2(" + range + ")"},
        {21, 0, "Irradiance(" + range + "," + cm2 + ")"},
        {22, 0, "EnergyPerCM2(" + range + ",50)"},
        {23, 0, "ReceivedEnergy(" + range + "," + cm2 + ",50)"},
        {24, 0, "PhotonFluxPerM2(" + range + ")"},
        {25, 0, "PhotonFlux(" + range + "," + m2 + ")"},
        {26, 0, "PhotonsPerM2(" + range + ",50)"},
        {27, 0, "Photons(" + range + "," + m2 + ",50)"},
        {28, 0, "RadiantIntensity(" + range + ",200)"},
        {29, 0, "RadiantEnergy(" + range + ",50,200)"},
        {30, 1, "EmittedPower(" + range + ",200,0.5)"},
        {30, 2, "LedEmittedPower(" + range + "," + cm2 + ")"},
        {31, 0, "EmittedEnergy(" + range + ",50,200,0.5)"},
        {31, 2, "LedEmittedEnergy(" + range + "," + cm2 + ",50)"},
        {40, 0, "Lux(0)"},
        {41, 0, "ReceivedLumen(0," + m2 + ")"},
        {42, 2, "LedIlluminance(0," + m2 + ")"},
        {42, 1, "CalcIlluminance(0,2,0.5)"},
        {43, 0, "LuminousIntensity(0,2)"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        library.calls.clear();
        // Every case returns 42, so each code's value is the library result as given.
        EXPECT_EQ(run(c.code, -1, c.geometry), 42);
        EXPECT_EQ(library.calls, QStringList{c.call});
    }
}

TEST_F(IrradianceValues, ColourOfLightCodesGoThroughXAndY)
{
    // Observer 1 shows up as the second logged argument of ColorOfLight.
    fn().Observer = 1;
    struct Case {
        int16_t code;
        double value;
        QStringList calls;
    };
    const QStringList light{"ColorOfLight(0,1)"};
    const QStringList led{"ColorOfLight(0,1)", "LedParamFromxy(0.31,0.32,1)"};
    // Codes 0..8 each return one ColorOfLight output. Codes 9..11 also pass its x and y to
    // LedParamFromxy. Code 12 follows with ColorRenderingIndex, whose first argument is logged as
    // 1.
    const std::vector<Case> cases{{0, 0.31, light},  {1, 0.32, light}, {2, 0.37, light},  {3, 96.9, light},
                                  {4, 100, light},   {5, 115.6, light}, {6, 0.19, light}, {7, 0.31, light},
                                  {8, 6500, light},  {9, 575, led},     {10, -480, led},  {11, 0.12, led},
                                  {12, 87.5, {"ColorOfLight(0,1)", "ColorRenderingIndex(1,1)"}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.code);
        library.calls.clear();
        EXPECT_DOUBLE_EQ(run(c.code), c.value);
        EXPECT_EQ(library.calls, c.calls);
    }
    // A rendering index the library cannot give is 0.
    library.criStatus = cie::StatusNoLight;
    // The double still writes 87.5 here, so the 0 comes from the failing status alone.
    EXPECT_EQ(run(12), 0);
    // A code of no parameter.
    library.calls.clear();
    // Codes 15 and 44 write -1 over the -7 preset and call no library function.
    EXPECT_EQ(run(15), -1);
    EXPECT_EQ(run(44), -1);
    EXPECT_TRUE(library.calls.isEmpty());
}

TEST_F(IrradianceValues, APeakIsFoundInTheCodesUnitWithItsStep)
{
    // 0.5 nm per pixel: the step is 1 below 3 pixels, else 3648 / pixels rounded, at most 50.
    struct Case {
        double from, to;
        int step;
    };
    // Code 21 makes the peak row irradiance times the cm² area.
    fn().Code = 21;
    // Pixels are counted as the index difference at 0.5 nm each. For 400..600 nm, 3648/400 ≈ 9.1
    // gives 9. For 300..450, clipped to 350..450, 3648/200 ≈ 18.2 gives 18. For 400..436.5,
    // 3648/73 ≈ 49.97 gives 50. For 400..401 the 2 pixels fall below 3, giving step 1.
    for (const Case &c : {Case{400, 401, 1}, Case{400, 436.5, 50}, Case{400, 600, 9}, Case{300, 450, 18}}) {
        SCOPED_TRACE(c.to);
        fn().PeakFrom = c.from;
        fn().PeakTo = c.to;
        library.calls.clear();
        run(21, 2);
        // Only the lower bound is clipped, to the measured 350 nm; none of these upper bounds
        // needs clipping.
        const double from = std::max(c.from, 350.0);
        EXPECT_EQ(library.calls, QStringList{"LedPeak(" + RecordingRadiometry::args({from, c.to, double(c.step)}) + ")"});
    }
    // Only the pixels of the peak range (400 .. 500 nm: pixels 200 .. 400) hold values, in µW:
    // irradiance times the area in cm².
    fn().PeakFrom = 400;
    fn().PeakTo = 500;
    run(21, 2);
    EXPECT_EQ(library.values[199], 0);
    EXPECT_NEAR(library.values[200], 200 * kAreaCm2, 1e-12);
    EXPECT_NEAR(library.values[400], 400 * kAreaCm2, 1e-12);
    EXPECT_EQ(library.values[401], 0);

    // The peak output picks one of the seven results (peak 501, 502, FWHM 503, centre 504, 505,
    // centroid 506, 507).
    const std::array<double, 7> picked{504, 506, 501, 505, 507, 502, 503};
    // Peak index k selects picked[k], in this order: centre nm, centroid nm, peak nm, centre
    // value, centroid value, peak value, FWHM.
    for (int16_t peak = 0; peak < 7; ++peak)
        EXPECT_EQ(run(21, peak), picked[static_cast<std::size_t>(peak)]) << peak;
}

TEST_F(IrradianceValues, ConvertedPeakValuesByCodeAndGeometry)
{
    // Irradiance 300 at pixel 300 (450 nm); 50 ms = 0.05 s; 200 cm; 0.5 sr.
    const double e = 300;
    // 300 x 0.01 / E x 1e6 / 6.02308e23 µmol/s/m²/nm, the photon energy at 450 nm
    // E = 1.986495414248e-25 / 450e-9 J.
    const double photons = 11.28307747024194;
    struct Case {
        int16_t code;
        uint8_t geometry;
        double value;
    };
    // Multiplying by 40000 applies the square of 200 cm for the intensity codes. Solid-angle forms
    // multiply by 0.5 sr, time codes by 0.05 s, and photon codes start from photons using the m²
    // area.
    const std::vector<Case> cases{
        {20, 0, e},          {21, 0, e * kAreaCm2},       {22, 0, e * 0.05},         {23, 0, e * kAreaCm2 * 0.05},
        {24, 0, photons},    {25, 0, photons * kAreaM2},  {26, 0, photons * 0.05},   {27, 0, photons * kAreaM2 * 0.05},
        {28, 0, e * 40000},  {29, 0, e * 40000 * 0.05},   {30, 0, e * 40000 * 0.5},  {30, 2, e * kAreaCm2},
        {31, 1, e * 40000 * 0.05 * 0.5},                   {31, 2, e * kAreaCm2 * 0.05},
    };
    fn().PeakFrom = 400;
    fn().PeakTo = 500;
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.code << " geometry " << int(c.geometry));
        run(c.code, 2, c.geometry);
        // Checks pixel 300 (450 nm), the pixel the photon factor was worked out for, with a
        // relative tolerance of 1e-12.
        EXPECT_NEAR(library.values[300], c.value, std::abs(c.value) * 1e-12);
    }
}

TEST_F(IrradianceValues, SaturationIsCheckedOverEachCodesRangeWithinTheRow)
{
    core::Global &g = global;
    g.SaturationSetting = 1;
    fn().RadioFrom = 400;
    fn().RadioTo = 500;
    fn().PeakFrom = 600;
    fn().PeakTo = 650;
    struct Case {
        const char *what;
        int16_t code, peak;
        std::size_t pixel;
        bool saturated;
    };
    // Colour codes check the 380..780 nm sample pixels (160..960) whatever the ranges are set to.
    // Code 40 checks pixel 600 even though it lies outside 400..500. Integrals check
    // RadioFrom..RadioTo (pixels 200..400). A peak checks PeakFrom..PeakTo (pixels 600..700)
    // instead of the integration range.
    const std::vector<Case> cases{
        {"colour, 380 nm", 0, -1, 160, true},
        {"colour, 780 nm", 0, -1, 960, true},
        {"colour, below 380 nm", 0, -1, 150, false},
        {"photometric, 600 nm", 40, -1, 600, true},
        {"integral, inside", 20, -1, 250, true},
        {"integral, beyond", 20, -1, 450, false},
        {"peak, inside", 20, 2, 650, true},
        {"peak, the integration range", 20, 2, 250, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Fresh flags for each case, so only the one listed pixel is saturated.
        g.SaturatedPixels[1].assign(core::MaxPixels, 0);
        g.SaturatedPixels[1][c.pixel] = 1;
        run(c.code, c.peak);
        EXPECT_EQ(g.FunctionSaturated[5], c.saturated);
    }

    // A detector from 500 nm (380 nm is no pixel) whose flags end with its 1000 pixels: the pixels
    // checked stay within them.
    for (std::size_t p = 0; p < core::MaxPixels; ++p)
        g.WavelengthData[1][p] = 500 + 0.1 * double(p);
    // Only 1000 flags here. The colour code is expected to reach pixel 0 and photometric code 40
    // pixel 999, the two ends of the flags.
    g.SaturatedPixels[1].assign(1000, 0);
    g.SaturatedPixels[1][0] = 1;
    run(0);
    EXPECT_TRUE(g.FunctionSaturated[5]);
    g.SaturatedPixels[1][0] = 0;
    g.SaturatedPixels[1][999] = 1;
    run(40);
    EXPECT_TRUE(g.FunctionSaturated[5]);
}

} // namespace seriesvalues_test
