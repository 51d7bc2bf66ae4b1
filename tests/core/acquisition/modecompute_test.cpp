#include "core/acquisition/modecompute.h"
#include "device_fixture.h"
#include "state/global.h"
#include "state/windowmodel.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace modecompute_test {

using core::global;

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

    global = core::Global{};
    global.HighResAdc = true;
    EXPECT_DOUBLE_EQ(core::IrradiancePoint(1100, 2, 100, 1), 125);
    global = core::Global{};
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
        core::AllocateSpectrumArrays();
        global.ChannelActive[0] = 1;
        global.MeasConfigs[0].StartPixel = First;
        global.MeasConfigs[0].StopPixel = Last;
        global.MeasConfigs[0].IntegrationTime = 100;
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
    for (auto &row : global.WhiteTile)
        std::fill(row.begin(), row.end(), 0.5);
    for (const Case &c : cases) {
        global.MeasMode = c.mode;
        core::MainUi().setChecked(QStringLiteral("Tile1"), c.tile);
        setPixel(First, c.scope, c.dark, c.reference);
        core::ComputeModeSpectrum(0);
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
    global.IntensityCalibration[0][Last] = 0.0005f;

    global.IntensityCalibrated[0] = false;
    core::ComputeModeSpectrum(0);
    for (int p = First; p <= Last; ++p)
        EXPECT_EQ(out(p), 0) << "uncalibrated pixel " << p;

    struct Case {
        const char *name;
        bool highRes;
        float integrationTime;
        double expected;
    };
    const Case cases[] = {
        {"14-bit ADC", false, 100, 500},
        {"16-bit ADC gives a quarter", true, 100, 125},
        {"half the calibration's time doubles", false, 50, 1000},
    };
    global.IntensityCalibrated[0] = true;
    for (const Case &c : cases) {
        global.HighResAdc = c.highRes;
        global.MeasConfigs[0].IntegrationTime = c.integrationTime;
        core::ComputeModeSpectrum(0);
        EXPECT_DOUBLE_EQ(out(First), c.expected) << c.name;
        EXPECT_EQ(out(Last), 0) << c.name << ": calibration factor 0.0005";
    }
    expectOutsideUntouched();
}

TEST_F(ModeComputeTest, ScopeCopiesAndNothingElseIsWritten)
{
    setAll(1100, 100, 500);
    global.MeasMode = core::ModeScope;
    core::ComputeModeSpectrum(0);
    EXPECT_EQ(out(First), 1100);
    EXPECT_EQ(out(Last), 1100);
    expectOutsideUntouched();

    struct Case {
        const char *name;
        int16_t active;
        uint8_t mode;
        uint16_t start, stop;
    };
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
        core::ComputeModeSpectrum(0);
        EXPECT_TRUE(std::all_of(global.DisplayData[0].begin(), global.DisplayData[0].end(),
                                [](double v) { return v == Untouched; }))
            << c.name;
    }
}

TEST_F(ModeComputeTest, PixelRangeAndChannelStayWithinTheRows)
{
    setAll(1100, 100, 500);
    global.MeasMode = core::ModeScope;
    global.MeasConfigs[0].StopPixel = 5000;
    core::ComputeModeSpectrum(0);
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
    core::ComputeModeSpectrum(7);
    global.NrOfChannels = 2;
    for (uint8_t mode : {core::ModeScope, core::ModeAbsorbance, core::ModeTransmittance, core::ModeIrradiance}) {
        global.MeasMode = mode;
        global.IntensityCalibrated[1] = true;
        core::ComputeModeSpectrum(1);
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
        core::ComputeModeSpectrum(1);
        EXPECT_NEAR(global.DisplayData[1][0], c.expected, 1e-9);
        EXPECT_NEAR(global.DisplayData[1][Short - 1], c.expected, 1e-9);
        for (int p = Short; p <= 100; ++p)
            ASSERT_EQ(global.DisplayData[1][p], Untouched) << "pixel " << p;
    }
}

} // namespace modecompute_test
