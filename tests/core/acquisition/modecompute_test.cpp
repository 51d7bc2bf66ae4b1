/*
 * Tests the per-point mode formulas and ComputeModeSpectrum, which writes a channel's DisplayData
 * from its scan, dark, reference, white tile and intensity calibration according to MeasMode.
 * ModeComputeTest computes channel 0 over pixels 10 to 19 only and fills the row with -7 first, so
 * a test can see exactly which pixels were written. The cases cover the guards on each division,
 * irradiance scaling, the inputs that write nothing or zero, and the bounds on pixels, channels
 * and short rows. AbsorbanceFloatsTest compares absorbance, bit for bit as floats, with the
 * library logarithm over edge values and scans of virtual instruments.
 */
#include "core/acquisition/corrections.h"
#include "core/acquisition/modecompute.h"
#include "device_fixture.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/kr4107/virtualspectrum.h"
#include "state/global.h"
#include "state/windowmodel.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace modecompute_test {

using core::global;

// Each formula has its own guards: absorbance gives 4 without sample light and 0 without reference
// light, transmittance passes negative and large ratios through, and irradiance and photon flux
// give 0 for tiny calibrations and non-positive wavelengths.
TEST(ModePointFormulas, KeepTheirOwnThresholds)
{
    struct Case {
        const char *name;
        double value;
        double expected;
    };
    const Case cases[] = {
        {"absorbance of a tenth, by the formula's constant", core::AbsorbancePoint(100, 1000, 0), 0.99999999792},
        {"absorbance without sample light", core::AbsorbancePoint(0, 1000, 0), 4},
        {"absorbance with sample 0.0005 above dark", core::AbsorbancePoint(100.0005, 1000, 100), 4},
        {"absorbance with reference 0.0005 above dark", core::AbsorbancePoint(500, 100.0005, 100), 0},
        {"absorbance of a sample above the reference", core::AbsorbancePoint(2100, 1100, 100), -0.30102999504},
        {"transmittance of half", core::TransmittancePoint(500, 1000, 0), 50},
        {"transmittance below dark passes through", core::TransmittancePoint(-100, 1000, 0), -10},
        {"transmittance is not clamped", core::TransmittancePoint(200000, 1000, 0), 20000},
        {"transmittance of a reference below dark", core::TransmittancePoint(50, -1000, 0), -5},
        {"transmittance with reference 0.0005 from dark", core::TransmittancePoint(500, 99.9995, 100), 0},
        {"irradiance", core::IrradiancePoint(1100, 2, 100, 1), 500},
        {"irradiance at half the calibration's time", core::IrradiancePoint(1100, 2, 100, 2), 1000},
        {"irradiance of a negative calibration", core::IrradiancePoint(1100, -2, 100, 1), -500},
        {"irradiance of a calibration factor 0.0005", core::IrradiancePoint(1100, 0.0005, 100, 1), 0},
        {"photon flux at 500 nm", core::EnergyToPhotonFlux(500, 100), 4.17891758157},
        {"photon flux at 0 nm", core::EnergyToPhotonFlux(0, 100), 0},
        {"photon flux at -0.0005 nm", core::EnergyToPhotonFlux(-0.0005, 100), 0},
    };
    for (const Case &c : cases)
        EXPECT_NEAR(c.value, c.expected, 1e-10) << c.name;

    // The 16-bit scale quarters the irradiance: 500 becomes 125. Global is reset afterwards so no
    // other test inherits the flag.
    global = core::Global{};
    global.HighResAdc = true;
    EXPECT_DOUBLE_EQ(core::IrradiancePoint(1100, 2, 100, 1), 125);
    global = core::Global{};
}

// The values of the channel's scan, measured with the settings in force.
void compute(uint8_t ch)
{
    if (ch < core::MaxChannels) {
        global.ScanConfigKnown[ch] = true;
        global.ScanConfigs[ch] = global.MeasConfigs[ch];
    }
    core::ComputeModeSpectrum(ch);
}

// Channel 0 of one, computed over pixels 10..19; DisplayData holds -7 everywhere before.
class ModeComputeTest : public ::testing::Test {
protected:
    static constexpr int First = 10;
    static constexpr int Last = 19;
    static constexpr double Untouched = -7;

    void SetUp() override
    {
        global = core::Global{};
        testsupport::ResetWindowModel();
        global.NrOfChannels = 1;
        // Allocates rows for the one counted channel only.
        core::AllocateSpectrumArrays();
        global.ChannelActive[0] = 1;
        global.MeasConfigs[0].StartPixel = First;
        global.MeasConfigs[0].StopPixel = Last;
        global.MeasConfigs[0].IntegrationTime = 100;
        // The sentinel shows which pixels ComputeModeSpectrum writes.
        std::fill(global.DisplayData[0].begin(), global.DisplayData[0].end(), Untouched);
    }
    void TearDown() override
    {
        global = core::Global{};
        testsupport::ResetWindowModel();
    }

    static void setPixel(int p, double scope, double dark, double reference)
    {
        global.ScopeData[0][p] = scope;
        global.DarkData[0][p] = dark;
        global.ReferenceData[0][p] = reference;
    }
    static void setAll(double scope, double dark, double reference)
    {
        for (int p = 0; p < core::MaxPixels; ++p)
            setPixel(p, scope, dark, reference);
    }
    static double out(int p) { return global.DisplayData[0][p]; }
    static void expectOutsideUntouched()
    {
        EXPECT_EQ(out(First - 1), Untouched);
        EXPECT_EQ(out(Last + 1), Untouched);
    }
};

TEST_F(ModeComputeTest, AbsorbanceAndTransmittanceGuardTheirDivisions)
{
    struct Case {
        const char *name;
        uint8_t mode;
        bool tile;  // "Use Custom Reflectance Reference", a tile of 0.5
        double scope, dark, reference, expected;
    };
    const uint8_t A = core::ModeAbsorbance;
    const uint8_t T = core::ModeTransmittance;
    // Absorbance gives 0 when the reference is less than 1 above dark and 4 when the sample is
    // less than 0.1 above it. Transmittance gives 0 below dark or with a reference too near dark,
    // halves with the 0.5 tile and stops at 10000: 150 times is 15000, capped to 10000, while the
    // tile makes it 7500.
    const Case cases[] = {
        {"absorbance, reference 0.9 above dark", A, false, 500, 100, 100.9, 0},
        {"absorbance, reference 0.9 above dark, no sample light", A, false, 100, 100, 100.9, 0},
        {"absorbance, sample 0.05 above dark", A, false, 100.05, 100, 1100, 4},
        {"absorbance, sample 0.1 above dark is a logarithm", A, false, 0.1, 0, 1000, 3.99999999168},
        {"absorbance of a tenth of the reference", A, false, 200, 100, 1100, 0.99999999792},
        {"absorbance, sample above the reference", A, false, 2100, 100, 1100, -0.30102999504},
        {"transmittance, sample below dark", T, false, 90, 100, 1100, 0},
        {"transmittance, sample below dark, tile", T, true, 90, 100, 1100, 0},
        {"transmittance, reference 0.5 above dark", T, false, 500, 100, 100.5, 0},
        {"transmittance, reference 0.5 above dark, tile", T, true, 500, 100, 100.5, 0},
        {"transmittance of half the reference", T, false, 600, 100, 1100, 50},
        {"transmittance of half the reference, tile", T, true, 600, 100, 1100, 25},
        {"transmittance of 200 times the reference", T, false, 200100, 100, 1100, 10000},
        {"transmittance of 200 times the reference, tile", T, true, 200100, 100, 1100, 10000},
        {"transmittance of 150 times the reference", T, false, 150100, 100, 1100, 10000},
        {"the tile before the limit: 150 times the reference", T, true, 150100, 100, 1100, 7500},
    };
    // A tile of 0.5 on every row; it takes part only while Tile1 is checked.
    for (auto &row : global.WhiteTile)
        std::fill(row.begin(), row.end(), 0.5);
    for (const Case &c : cases) {
        global.MeasMode = c.mode;
        core::MainUi().setChecked(QStringLiteral("Tile1"), c.tile);
        setPixel(First, c.scope, c.dark, c.reference);
        compute(0);
        EXPECT_NEAR(out(First), c.expected, 1e-9) << c.name;
    }
    expectOutsideUntouched();
}

TEST_F(ModeComputeTest, IrradianceFollowsAdcTimeAndCalibration)
{
    global.MeasMode = core::ModeIrradiance;
    setAll(1100, 100, 0);
    global.IntCalIntegrationTime[0] = 100;
    std::fill(global.IntensityCalibration[0].begin(), global.IntensityCalibration[0].end(), 2.0f);
    // The last pixel's tiny factor gives 0 there, however the rest scales.
    global.IntensityCalibration[0][Last] = 0.0005f;

    global.IntensityCalibrated[0] = false;
    // An uncalibrated channel gets zero over its whole range.
    compute(0);
    for (int p = First; p <= Last; ++p)
        EXPECT_EQ(out(p), 0) << "uncalibrated pixel " << p;

    struct Case {
        const char *name;
        bool highRes;
        float integrationTime;
        double expected;
    };
    // Calibration 2 over 1000 counts gives 500; the 16-bit scale gives a quarter; half the
    // calibration's time doubles it.
    const Case cases[] = {
        {"14-bit ADC", false, 100, 500},
        {"16-bit ADC gives a quarter", true, 100, 125},
        {"half the calibration's time doubles", false, 50, 1000},
    };
    global.IntensityCalibrated[0] = true;
    for (const Case &c : cases) {
        global.HighResAdc = c.highRes;
        global.MeasConfigs[0].IntegrationTime = c.integrationTime;
        compute(0);
        EXPECT_DOUBLE_EQ(out(First), c.expected) << c.name;
        EXPECT_EQ(out(Last), 0) << c.name << ": calibration factor 0.0005";
    }
    expectOutsideUntouched();
}

TEST_F(ModeComputeTest, ScopeCopiesAndNothingElseIsWritten)
{
    setAll(1100, 100, 500);
    global.MeasMode = core::ModeScope;
    compute(0);
    EXPECT_EQ(out(First), 1100);
    EXPECT_EQ(out(Last), 1100);
    expectOutsideUntouched();

    struct Case {
        const char *name;
        int16_t active;
        uint8_t mode;
        uint16_t start, stop;
    };
    // Each of these leaves the whole row untouched: an inactive channel in any mode, an unknown
    // mode, and a stop pixel before the start.
    const Case cases[] = {
        {"inactive channel, scope", 0, core::ModeScope, First, Last},
        {"inactive channel, absorbance", 0, core::ModeAbsorbance, First, Last},
        {"inactive channel, irradiance", 0, core::ModeIrradiance, First, Last},
        {"an unknown mode", 1, 7, First, Last},
        {"stop before start", 1, core::ModeScope, Last, First},
    };
    for (const Case &c : cases) {
        std::fill(global.DisplayData[0].begin(), global.DisplayData[0].end(), Untouched);
        global.ChannelActive[0] = c.active;
        global.MeasMode = c.mode;
        global.MeasConfigs[0].StartPixel = c.start;
        global.MeasConfigs[0].StopPixel = c.stop;
        compute(0);
        EXPECT_TRUE(std::all_of(global.DisplayData[0].begin(), global.DisplayData[0].end(),
                                [](double v) { return v == Untouched; }))
            << c.name;
    }
}

// A channel without a scan since its device was set up has no values in any mode, whatever its
// dark, reference and calibration would make of its empty rows (absorbance 4, transmittance 0).
TEST_F(ModeComputeTest, AChannelWithoutAScanHasNoValues)
{
    setAll(0, 1000, 3000);
    global.IntensityCalibrated[0] = true;
    global.IntCalIntegrationTime[0] = 100;
    std::fill(global.IntensityCalibration[0].begin(), global.IntensityCalibration[0].end(), -2.0f);
    for (uint8_t mode : {core::ModeScope, core::ModeAbsorbance, core::ModeTransmittance, core::ModeIrradiance}) {
        SCOPED_TRACE(int(mode));
        std::fill(global.DisplayData[0].begin(), global.DisplayData[0].end(), Untouched);
        global.MeasMode = mode;
        // Called directly, not through compute, so ScanConfigKnown stays false from the reset.
        core::ComputeModeSpectrum(0);
        for (int p = First; p <= Last; ++p)
            ASSERT_EQ(out(p), 0) << "pixel " << p;
        expectOutsideUntouched();
    }
}

TEST_F(ModeComputeTest, PixelRangeAndChannelStayWithinTheRows)
{
    setAll(1100, 100, 500);
    global.MeasMode = core::ModeScope;
    // A stop pixel past the row ends at the last pixel and does not grow the row.
    global.MeasConfigs[0].StopPixel = 5000;
    compute(0);
    EXPECT_EQ(out(core::MaxPixels - 1), 1100);
    EXPECT_EQ(global.DisplayData[0].size(), std::size_t(core::MaxPixels));

    // A channel that is active but has no rows: one beyond NrOfChannels, and one counted but
    // not allocated.
    for (uint8_t ch : {uint8_t(1), uint8_t(7)}) {
        global.ChannelActive[ch] = 1;
        global.MeasConfigs[ch].StartPixel = 0;
        global.MeasConfigs[ch].StopPixel = 100;
    }
    const std::vector<double> row0 = global.DisplayData[0];
    // Channel 7 has per-channel settings but no row, as NrOfChannels is 1.
    compute(7);
    // Channel 1 is now counted but still has no row.
    global.NrOfChannels = 2;
    for (uint8_t mode : {core::ModeScope, core::ModeAbsorbance, core::ModeTransmittance, core::ModeIrradiance}) {
        global.MeasMode = mode;
        global.IntensityCalibrated[1] = true;
        compute(1);
    }
    EXPECT_EQ(global.DisplayData.size(), 1u);
    EXPECT_EQ(global.DisplayData[0], row0) << "no other channel's row written instead";

    // A row shorter than the range ends the computation, whichever row of the mode it is.
    core::AllocateSpectrumArrays();
    ASSERT_EQ(global.DisplayData.size(), 2u);
    struct Case {
        const char *name;
        uint8_t mode;
        bool tile;
        std::vector<double> *doubles;  // the row cut short, or
        std::vector<float> *floats;
        double expected;               // at the pixels computed
    };
    // With scope 1100, dark 100 and reference 500: absorbance log10(400/1000) = -0.39794,
    // transmittance 1000/400 = 250 %, 125 with the tile, and irradiance 1000/2 = 500.
    const Case cases[] = {
        {"sample", core::ModeScope, false, &global.ScopeData[1], nullptr, 1100},
        {"dark", core::ModeAbsorbance, false, &global.DarkData[1], nullptr, -0.39794000867},
        {"reference", core::ModeTransmittance, false, &global.ReferenceData[1], nullptr, 250},
        {"white tile", core::ModeTransmittance, true, &global.WhiteTile[1], nullptr, 125},
        {"intensity calibration", core::ModeIrradiance, false, nullptr, &global.IntensityCalibration[1], 500},
    };
    global.IntCalIntegrationTime[1] = 100;
    global.MeasConfigs[1].IntegrationTime = 100;
    constexpr int Short = 50;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Every row is restored each case, since the previous case shortened one.
        global.ScopeData[1].assign(core::MaxPixels, 1100);
        global.DarkData[1].assign(core::MaxPixels, 100);
        global.ReferenceData[1].assign(core::MaxPixels, 500);
        global.WhiteTile[1].assign(core::MaxPixels, 0.5);
        global.IntensityCalibration[1].assign(core::MaxPixels, 2.0f);
        global.DisplayData[1].assign(core::MaxPixels, Untouched);
        if (c.doubles)
            c.doubles->resize(Short);
        else
            c.floats->resize(Short);
        global.MeasMode = c.mode;
        core::MainUi().setChecked(QStringLiteral("Tile1"), c.tile);
        compute(1);
        EXPECT_NEAR(global.DisplayData[1][0], c.expected, 1e-9);
        EXPECT_NEAR(global.DisplayData[1][Short - 1], c.expected, 1e-9);
        // Pixels 0 to 49 are computed and 50 to 100 stay untouched.
        for (int p = Short; p <= 100; ++p)
            ASSERT_EQ(global.DisplayData[1][p], Untouched) << "pixel " << p;
    }
}

// The float a file stores of an absorbance, by the library's logarithm and the formula's constant.
float LibraryAbsorbance(double scope, double dark, double reference)
{
    const double s = scope - dark;
    const double r = reference - dark;
    if (r < 1.0)
        return 0;
    if (s < 0.1)
        return 4;
    return static_cast<float>(std::log(r / s) * 0.434294481);
}

// Channel 0 of one over all pixels; counts the pixels whose absorbance, rounded to a float, is
// not the library logarithm's (bit for bit, so an infinity or a NaN must match too).
int AbsorbanceMismatches(const std::vector<double> &scope, const std::vector<double> &dark,
                         const std::vector<double> &reference, std::string &first)
{
    const int n = static_cast<int>(scope.size());
    global.ChannelActive[0] = 1;
    global.MeasConfigs[0].StartPixel = 0;
    global.MeasConfigs[0].StopPixel = static_cast<uint16_t>(n - 1);
    std::copy(scope.begin(), scope.end(), global.ScopeData[0].begin());
    std::copy(dark.begin(), dark.end(), global.DarkData[0].begin());
    std::copy(reference.begin(), reference.end(), global.ReferenceData[0].begin());
    global.MeasMode = core::ModeAbsorbance;
    compute(0);
    int mismatches = 0;
    for (int p = 0; p < n; ++p) {
        const float stored = static_cast<float>(global.DisplayData[0][p]);
        const float expected = LibraryAbsorbance(scope[p], dark[p], reference[p]);
        // Comparing bits makes a NaN equal to a NaN of the same bits; the post-increment records
        // only the first mismatch.
        if (std::memcmp(&stored, &expected, sizeof stored) != 0 && mismatches++ == 0)
            first = "pixel " + std::to_string(p) + ": sample " + std::to_string(scope[p]) + ", dark " +
                    std::to_string(dark[p]) + ", reference " + std::to_string(reference[p]);
    }
    return mismatches;
}

class AbsorbanceFloatsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        global = core::Global{};
        testsupport::ResetWindowModel();
        global.NrOfChannels = 1;
        core::AllocateSpectrumArrays();
    }
    void TearDown() override
    {
        global = core::Global{};
        testsupport::ResetWindowModel();
    }
};

TEST_F(AbsorbanceFloatsTest, AreTheLibraryLogarithmsAtTiesAndEdges)
{
    // Reference and sample above a dark of 0: values halfway between two floats, within a few
    // units, where a logarithm a unit off rounds to the other float; ties within 64 units; and
    // the edges of the guards and of the numbers (ratios too small for a normal double, infinite
    // and NaN ones of either sign).
    const double table[][2] = {
        {NAN, 1000},                 {1000, NAN},                 {-NAN, 1000},
        {10232.512341639267, 31389}, {24939.04532347056, 35619},  {35329.945720606695, 10310},
        {1314.2634137847722, 3594},  {7324.6485992176031, 12329}, {27.017446260629491, 4087},
        {101.9142821637295, 356},    {4691.5930216066081, 57115}, {28235.721672789834, 47855},
        {370.78784574744947, 8095},  {743.45859986058963, 508},   {941.65747188301339, 42495},
        {62636, 21792},              {50099, 29666},              {49090, 36019},
        {34484, 64739},              {47395, 55378},              {63353, 24658},
        {38274, 13398},              {7691, 30883},               {51231, 7891},
        {29103.65, 18867.5},         {53720.966666666667, 61183.166666666664},
        {1000, 1000},                {1, 1},                      {1, 0.1},
        {0.999, 500},                {500, 0.0999},               {1e300, 0.1},
        {1, 1e300},                  {1, 1e308},                  {HUGE_VAL, 1000},
        {1000, HUGE_VAL},            {-5, 1000},                  {1000, -5},
    };
    const int n = static_cast<int>(std::size(table));
    // A dark of 0 makes each table entry the values above dark.
    std::vector<double> scope(n), dark(n, 0.0), reference(n);
    for (int i = 0; i < n; ++i) {
        // Each table entry holds the reference, then the sample.
        reference[i] = table[i][0];
        scope[i] = table[i][1];
    }
    std::string first;
    EXPECT_EQ(AbsorbanceMismatches(scope, dark, reference, first), 0) << first;
}

TEST_F(AbsorbanceFloatsTest, AreTheLibraryLogarithmsOnScansOfVirtualInstruments)
{
    // Smoothed scans of a 2048- and a 3648-pixel instrument, 14 and 16 bits, at three times and
    // four light levels (the brightest saturating), each against a reference at light level 1
    // and a dark; some 137,000 pixels.
    namespace virt = platform::virt;
    // The default instrument and a 3648-pixel one.
    const virt::InstrumentDeclaration instruments[] = {
        virt::InstrumentDeclaration{}, virt::Tcd1304Instrument(QStringLiteral("T1"), QStringLiteral("T1"))};
    global.SmoothingPixels[0] = 5;
    global.ChannelActive[0] = 1;
    // Each scan takes the next seed, so no two scans share their noise.
    uint64_t seed = 1;
    const auto scan = [&](const std::vector<double> &rates, const std::vector<double> &darkPattern,
                          const core::MeasConfig &config, bool highRes, double light) {
        const int n = config.StopPixel + 1;
        virt::ScanData counts = virt::GenerateScan({&rates, &darkPattern, config, highRes, light, seed++});
        // Smoothed as every scan is before its absorbance.
        std::copy(counts.counts.begin(), counts.counts.end(), global.ScopeData[0].begin());
        // NrPixels sets how many pixels SmoothScope covers; clearing ScanSmoothed makes it smooth
        // this scan.
        global.DeviceConfigs[0].NrPixels = static_cast<uint16_t>(n);
        global.ScanSmoothed[0] = false;
        core::SmoothScope(0);
        return std::vector<double>(global.ScopeData[0].begin(), global.ScopeData[0].begin() + n);
    };
    int pixels = 0;
    for (const virt::InstrumentDeclaration &instrument : instruments) {
        const std::vector<double> rates = virt::LampRates(instrument.pixels, instrument.coefficients);
        const std::vector<double> darkPattern = virt::DarkPattern(instrument.pixels, 77);
        core::MeasConfig config{};
        config.StartPixel = 0;
        config.StopPixel = static_cast<uint16_t>(instrument.pixels - 1);
        config.NrOfAverages = 1;
        for (bool highRes : {false, true})
            for (float time : {2.0f, 10.0f, 40.0f}) {
                config.IntegrationTime = time;
                // One dark at light 0 and one reference at light 1 serve all four sample levels at
                // this time and bit depth.
                const std::vector<double> dark = scan(rates, darkPattern, config, highRes, 0);
                const std::vector<double> reference = scan(rates, darkPattern, config, highRes, 1);
                for (double light : {0.03, 0.3, 0.9, 2.5}) {
                    SCOPED_TRACE(testing::Message() << instrument.pixels << " pixels, " << (highRes ? 16 : 14)
                                                    << " bits, " << time << " ms, light " << light);
                    std::string first;
                    const std::vector<double> sample = scan(rates, darkPattern, config, highRes, light);
                    EXPECT_EQ(AbsorbanceMismatches(sample, dark, reference, first), 0) << first;
                    pixels += instrument.pixels;
                }
            }
    }
    // Two instruments, two bit depths, three times and four light levels.
    EXPECT_EQ(pixels, 2 * 3 * 4 * (2048 + 3648));
}

} // namespace modecompute_test
