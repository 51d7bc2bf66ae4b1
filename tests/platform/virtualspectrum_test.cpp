/*
 * Measures one virtual spectrometer through the QVX_ driver calls the way a program would. It
 * declares the instrument with virt::AddInstrument, initialises, activates it by serial number and
 * opens the shutter on digital output 3, then prepares, measures and reads back scope data and
 * saturation flags. Before each read the DrivenClock is advanced by the scan's total integration
 * time. The tests check where spectral lines fall, how counts scale and saturate, how noise
 * behaves with averaging and reseeding, and how a light function set through virt::SetLight
 * replaces the lamp.
 */
#include "platform/kr4107/kr4107.h"
#include "platform/kr4107/kr4107records.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"

#include <cmath>
#include <gtest/gtest.h>

namespace virtualspectrum_test {

using namespace platform;

// Counts and saturation flags of all 2048 pixels of one scan.
struct Scan {
    std::vector<double> counts;
    std::vector<uint8_t> saturated;
};

// One virtual instrument measured through the driver, scan by scan.
class VirtualSpectrumTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Reset first, so no instrument or light from an earlier test remains. With
        // shutterOnOutput3 set, output 3 drives the shutter.
        virt::Reset();
        virt::InstrumentDeclaration instrument;
        instrument.serial = serial;
        instrument.shutterOnOutput3 = true;
        ASSERT_TRUE(virt::AddInstrument(instrument));
        ASSERT_EQ(QVX_Init(0), 1);
        DeviceIdentity identity{};
        SetFixedText(identity.SerialNumber, serial);
        handle = QVX_Activate(identity);
        ASSERT_EQ(QVX_SetDigOut(handle, 3, 1), QVX_OK);  // shutter open
    }
    void TearDown() override { virt::Reset(); }

    // Measures pixels 0 to 2047 once, giving QVX_Measure no callback and a count of 1. The clock
    // advances by ms times averages, rounded up: 5 ms with 16 averages advances it by 80.
    Scan scan(float ms, uint32_t averages = 1, uint8_t saturation = SaturationDetect)
    {
        MeasConfig config{};
        config.StopPixel = 2047;
        config.IntegrationTime = ms;
        config.NrOfAverages = averages;
        config.SaturationDetection = saturation;
        EXPECT_EQ(QVX_PrepareMeasure(handle, config), QVX_OK);
        EXPECT_EQ(QVX_Measure(handle, nullptr, 1), QVX_OK);
        clock.advance(static_cast<uint32_t>(std::ceil(ms * averages)));
        Scan result{std::vector<double>(2048), std::vector<uint8_t>(2048)};
        uint32_t timestamp = 0;
        EXPECT_EQ(QVX_GetScopeData(handle, timestamp, result.counts.data(), 2048), QVX_OK);
        EXPECT_EQ(QVX_GetSaturatedPixels(handle, result.saturated.data(), 2048), QVX_OK);
        return result;
    }

    // The pixel where the true polynomial of the default instrument puts nm.
    static int pixelOf(double nm)
    {
        const virt::InstrumentDeclaration defaults;
        int best = 0;
        for (int p = 0; p < 2048; ++p) {
            const auto &c = defaults.coefficients;
            const double at = c[0] + p * (c[1] + p * c[2]);
            if (std::abs(at - nm) < std::abs(c[0] + best * (c[1] + best * c[2]) - nm))
                best = p;
        }
        return best;
    }

    const QString serial = QStringLiteral("SPEC1");
    DrivenClock clock;
    int32_t handle = 0;
};

TEST_F(VirtualSpectrumTest, LinesSitWhereTheInstrumentsPolynomialPutsThem)
{
    const Scan s = scan(5);
    for (const double line : {435.84, 546.08, 763.51}) {
        const int expected = pixelOf(line);
        // A window of 21 pixels centred on the expected one. The peak may sit one pixel off the
        // nearest-pixel estimate.
        const auto window = s.counts.begin() + expected - 10;
        const int peak = static_cast<int>(std::max_element(window, window + 21) - s.counts.begin());
        EXPECT_NEAR(peak, expected, 1) << line;
        EXPECT_GT(s.counts[peak], 2.0 * s.counts[expected - 10]) << line;  // a sharp line
    }
}

TEST_F(VirtualSpectrumTest, CountsScaleWithIntegrationTimeAndSaturateAtFullScale)
{
    const int line = pixelOf(546.08);
    const int quiet = pixelOf(300.0);
    ASSERT_EQ(QVX_SetDigOut(handle, 3, 0), QVX_OK);  // shutter closed: dark only
    const Scan dark = scan(5);
    // With the shutter closed, the line pixel reads like a quiet one, within 40 counts.
    EXPECT_NEAR(dark.counts[line], dark.counts[quiet], 40.0);
    ASSERT_EQ(QVX_SetDigOut(handle, 3, 1), QVX_OK);

    const double signal5 = scan(5).counts[line] - dark.counts[line];
    const double signal10 = scan(10).counts[line] - dark.counts[line];
    EXPECT_GT(signal5, 1000.0);
    // The dark-subtracted signal doubles when the integration time doubles.
    EXPECT_NEAR(signal10 / signal5, 2.0, 0.1);

    // 200 ms drives the line past full scale. 16383 is the largest 14-bit count and is flagged
    // saturated, while the quiet pixel stays below it and unflagged.
    const Scan bright = scan(200);
    EXPECT_EQ(bright.counts[line], 16383.0);
    EXPECT_EQ(bright.saturated[line], 1);
    EXPECT_LT(bright.counts[quiet], 16383.0);
    EXPECT_EQ(bright.saturated[quiet], 0);
    EXPECT_EQ(*std::max_element(bright.counts.begin(), bright.counts.end()), 16383.0);

    // SaturationOff still clips the counts at full scale but flags no pixel.
    const Scan undetected = scan(200, 1, SaturationOff);
    EXPECT_EQ(undetected.counts[line], 16383.0);
    EXPECT_EQ(std::count(undetected.saturated.begin(), undetected.saturated.end(), 1), 0);

    // 16-bit ADC: four times the counts, full scale 65535.
    const double quiet14 = scan(5, 16).counts[quiet];
    // A non-negative return means the high-resolution ADC is on.
    ASSERT_GE(QVX_UseHighResAdc(handle, true), 0);
    EXPECT_NEAR(scan(5, 16).counts[quiet] / quiet14, 4.0, 0.05);
    const Scan bright16 = scan(200);
    EXPECT_EQ(bright16.counts[line], 65535.0);
    EXPECT_EQ(bright16.saturated[line], 1);
    EXPECT_EQ(*std::max_element(bright16.counts.begin(), bright16.counts.end()), 65535.0);
}

TEST_F(VirtualSpectrumTest, NoiseIsSeededAndFallsWithAverages)
{
    const auto rmsDifference = [](const Scan &a, const Scan &b) {
        double sum = 0;
        for (std::size_t p = 0; p < a.counts.size(); ++p)
            sum += (a.counts[p] - b.counts[p]) * (a.counts[p] - b.counts[p]);
        return std::sqrt(sum / static_cast<double>(a.counts.size()));
    };
    const Scan first = scan(10);
    const Scan second = scan(10);
    const double single = rmsDifference(first, second);
    // Two identical scans differ by more than one count RMS, so noise is present.
    EXPECT_GT(single, 1.0);
    const double averaged = rmsDifference(scan(10, 16), scan(10, 16));
    // Sixteen averages should cut the noise by √16 = 4, and the tolerance of 1 allows for chance.
    EXPECT_NEAR(single / averaged, 4.0, 1.0);

    // The same instrument taking the same scans again gives the same counts.
    TearDown();
    SetUp();
    // The first and second scans after the reset match those taken before it, so the noise
    // sequence restarts with the instrument.
    EXPECT_EQ(scan(10).counts, first.counts);
    EXPECT_EQ(scan(10).counts, second.counts);
}

TEST_F(VirtualSpectrumTest, ASetLightTakesTheLampsPlaceUntilItIsTakenAway)
{
    ASSERT_EQ(QVX_SetDigOut(handle, 3, 0), QVX_OK);
    const Scan dark = scan(10, 16);
    ASSERT_EQ(QVX_SetDigOut(handle, 3, 1), QVX_OK);
    const Scan lamp = scan(10, 16);
    const int line = pixelOf(546.08);
    const int quiet = pixelOf(300.0);

    // A ramp from 400 nm: counts per ms rise by 2 a nm, nothing below 400 nm (nor where the
    // light is not a number).
    ASSERT_TRUE(virt::SetLight(serial, [](double nm) {
        // Returns -1 below 400 nm and NaN above 800 nm; both must add nothing to the dark counts.
        return nm < 400 ? -1.0 : nm > 800 ? std::nan("") : 2 * (nm - 400);
    }));
    const Scan ramp = scan(10, 16);
    const virt::InstrumentDeclaration defaults;
    const auto &c = defaults.coefficients;
    for (const int p : {pixelOf(450.0), line, pixelOf(700.0)}) {
        const double nm = c[0] + p * (c[1] + p * c[2]);
        // 10 ms at 2 counts per ms per nm above 400 gives, at 700 nm, 10 × 2 × 300 = 6000 counts
        // over dark, within 2 % plus 5.
        EXPECT_NEAR(ramp.counts[p] - dark.counts[p], 10 * 2 * (nm - 400), 0.02 * 10 * 2 * (nm - 400) + 5) << nm;
    }
    EXPECT_NEAR(ramp.counts[quiet], dark.counts[quiet], 5);
    EXPECT_NEAR(ramp.counts[pixelOf(900.0)], dark.counts[pixelOf(900.0)], 5);

    // The light level still scales it; integration time and saturation act as on the lamp.
    virt::SetLightLevel(serial, 0.5);
    // A level of 0.5 halves that to 3000 counts at 700 nm.
    EXPECT_NEAR(scan(10, 16).counts[pixelOf(700.0)] - dark.counts[pixelOf(700.0)], 0.5 * 10 * 2 * 300, 0.02 * 3000);
    virt::SetLightLevel(serial, 1);
    const Scan bright = scan(100);
    EXPECT_EQ(bright.counts[pixelOf(700.0)], 16383.0);
    EXPECT_EQ(bright.saturated[pixelOf(700.0)], 1);
    EXPECT_EQ(bright.saturated[pixelOf(450.0)], 0);

    // A light of another shape is seen from the next scan on.
    ASSERT_TRUE(virt::SetLight(serial, [](double) { return 100.0; }));
    // A flat 100 per ms over 10 ms gives about 1000 counts at every pixel, even at 300 nm, where
    // the ramp gave none.
    EXPECT_NEAR(scan(10, 16).counts[quiet] - dark.counts[quiet], 1000, 25);

    // Taken away: the lamp again, lines and all.
    ASSERT_TRUE(virt::SetLight(serial, {}));
    const Scan again = scan(10, 16);
    EXPECT_NEAR(again.counts[line], lamp.counts[line], 0.02 * lamp.counts[line]);
    EXPECT_NEAR(again.counts[quiet], lamp.counts[quiet], 5);
    EXPECT_FALSE(virt::SetLight(QStringLiteral("NOSUCH"), {}));
}

} // namespace virtualspectrum_test
