/*
 * Tests the oxygen measurement chain. It covers the mean band intensity of a spectrum row and the
 * Stern-Volmer calibration from the low and high standard spectra held in global state. It also
 * covers the level computed from a channel's scope data, the settings form that edits and saves
 * these values, and the window that shows them. Each test writes the global fields directly, calls
 * the history functions and compares the results. The fixture reloads the oxygen.ini defaults and
 * clears the dialog log first, so every test starts from K 0.013, Io 500 and a 600 nm peak.
 */
#include "concentration_fixture.h"
#include "core/settings/appsettings.h"
#include "history/TOxForm.h"
#include "history/Toxdisp.h"
#include "history/oxygen.h"
#include "platform/radiogroup.h"
#include "settle.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"

#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>

namespace oxygen_test {

using core::global;
using history::CalcOxygenLevel;
using history::CalculateSternVolmer;
using history::OxygenBandIntensity;

class Oxygen : public historytest::ConcentrationFixture {
protected:
    void SetUp() override
    {
        ConcentrationFixture::SetUp();
        // Later expectations, such as the 76.9 in the level window and the untouched channels
        // written to oxygen.ini, rely on these defaults.
        core::LoadOxygenIni();  // the defaults: 20, 100, K 0.013, Io 500, 600 nm, "Percent"
        // Tests arm the answers they expect and then count the unanswered ones, so requests left
        // from setup would spoil that count.
        dialogs.clear();
    }

    // Takes a plain function pointer, so only captureless lambdas fit. Each of the 2048 pixels
    // gets counts(p).
    static std::vector<double> row(double (*counts)(int))
    {
        std::vector<double> r(2048);
        for (int p = 0; p < 2048; ++p)
            r[static_cast<std::size_t>(p)] = counts(p);
        return r;
    }

    // The working spectrum of channel 0 equal to spectrum (the dark of 10 added to the scope).
    static void measure(const std::vector<double> &spectrum)
    {
        // Pixels from 2048 on read 10, the dark alone, so their working count is 0.
        setScope(0, [&](int p) { return 10 + (p < 2048 ? spectrum[static_cast<std::size_t>(p)] : 0.0); });
    }

    // saturated starts true, so the expectation proves that CalcOxygenLevel itself cleared it.
    static double level(int ch = 0)
    {
        bool saturated = true;
        const double value = CalcOxygenLevel(static_cast<uint8_t>(ch), saturated);
        EXPECT_FALSE(saturated);
        return value;
    }
};

TEST_F(Oxygen, BandIntensityIsTheMeanOverFiftyNanometresInSinglePrecision)
{
    struct Case {
        const char *what;
        double (*counts)(int);
        double centre;
        double intensity;
    };
    // The band is divided by its full 50 nm even where fewer pixels are read. Below the first
    // pixel, 100 x 35 / 50 = 70.
    const Case cases[] = {
        {"flat", [](int) { return 100.0; }, 600, 100},
        // Counts 2 (x - 300) along the wavelength: the trapezoids from the band edge are exact.
        {"ramp", [](int p) { return double(p); }, 600, 600},
        // 2^24 + 1 is not a single-precision number: the band keeps 2^24.
        {"beyond single precision", [](int) { return 16777217.0; }, 600, 16777216},
        // A band from 285 nm starts at pixel 0 (300 nm): 35 of its 50 nm are read.
        {"below the first pixel", [](int) { return 100.0; }, 310, 70},
        // Beyond the channel's last pixel nothing is read.
        {"beyond the last pixel", [](int) { return 100.0; }, 900, 0},
    };
    for (const Case &c : cases) {
        const std::vector<double> r = row(c.counts);
        // The expected value is converted to float and compared exactly, which is what pins the
        // band mean to single precision.
        EXPECT_EQ(OxygenBandIntensity(0, r, c.centre), float(c.intensity)) << c.what;
    }
}

TEST_F(Oxygen, CalibrationGivesBackTheStandardsAndTheLevelFollowsSternVolmer)
{
    // Flat standards: Il = 200, Ih = 100 with L = 20, H = 100: t = 100 x 100 - 200 x 20 = 6000,
    // Io = 200 x 100 x 80 / 6000 = 266.67, K = (266.67 / 100 - 1) / 100 = 0.016667. All maxima
    // equal: the peak stays at the first pixel of the search, 580 nm.
    core::Global &g = global;
    g.OxLowSpectrum = row([](int) { return 200.0; });
    g.OxHighSpectrum = row([](int) { return 100.0; });
    // The standard values are the defaults, 20 and 100. A successful calculation writes the peak,
    // Io and K of channel 0.
    ASSERT_TRUE(CalculateSternVolmer(0));
    EXPECT_EQ(g.OxPeakWavelength[0], 580);
    EXPECT_NEAR(g.OxIo[0], 800.0 / 3, 1e-9);
    EXPECT_NEAR(g.OxK[0], 1.0 / 60, 1e-12);
    // The low standard gives back (266.67 / 200 - 1) / (1 / 60) = 20.
    measure(g.OxLowSpectrum);
    EXPECT_NEAR(level(), 20, 1e-9);
    measure(g.OxHighSpectrum);
    EXPECT_NEAR(level(), 100, 1e-9);
    // Working counts of 0.0005 give a band intensity under the 0.001 floor, so the level is 0
    // rather than a huge quotient.
    measure(row([](int) { return 0.0005; }));
    EXPECT_EQ(level(), 0) << "a band intensity of 0.001 or less";
    g.OxK[0] = 0.0005;
    measure(g.OxLowSpectrum);
    EXPECT_EQ(level(), 0) << "a K of 0.001 or less";

    // A fluorescence peak at 610 nm over a slope, quenched to 40 %: the level of each standard is
    // its own value again.
    g.OxLowStandard[0] = 5;
    g.OxHighStandard[0] = 60;
    // Pixel p lies at 300 + 0.5 p nm. The curve is a 3000-count Gaussian of width 12 nm at 610 nm
    // over a baseline rising from 50.
    const auto peak = [](int p) { return 50 + 0.1 * p + 3000 * std::exp(-std::pow((300 + 0.5 * p - 610) / 12, 2)); };
    for (int p = 0; p < 2048; ++p) {
        g.OxLowSpectrum[static_cast<std::size_t>(p)] = peak(p);
        g.OxHighSpectrum[static_cast<std::size_t>(p)] = 0.4 * peak(p);
    }
    ASSERT_TRUE(CalculateSternVolmer(0));
    EXPECT_EQ(g.OxPeakWavelength[0], 610);
    measure(g.OxLowSpectrum);
    // The tolerance allows for the single-precision band mean.
    EXPECT_NEAR(level(), 5, 1e-4);
    measure(g.OxHighSpectrum);
    EXPECT_NEAR(level(), 60, 1e-4);
}

TEST_F(Oxygen, RefusedCalibrationKeepsKAndIoButTakesThePeak)
{
    struct Case {
        const char *what;
        double low, high;  // flat standards
        double lowStandard, highStandard;
    };
    const Case cases[] = {
        {"no high standard measured", 200, 0, 20, 100},
        {"no low standard measured", 0, 100, 20, 100},
        {"Ih H equal to Il L", 100, 100, 20, 20},
        {"a high standard value of 0", 200, 100, 20, 0},
    };
    core::Global &g = global;
    for (const Case &c : cases) {
        // Restored before every case, so each case shows on its own that a refusal leaves K and Io
        // alone.
        g.OxK[0] = 0.013;
        g.OxIo[0] = 500;
        g.OxPeakWavelength[0] = 600;
        g.OxLowStandard[0] = c.lowStandard;
        g.OxHighStandard[0] = c.highStandard;
        const double low = c.low, high = c.high;
        for (int p = 0; p < 2048; ++p) {
            // The extra 0.001 makes pixel 620 the single highest pixel. At 300 + 0.5 x 620 that is
            // 610 nm, the peak expected below.
            g.OxLowSpectrum[static_cast<std::size_t>(p)] = p == 620 ? low + 0.001 : low;
            g.OxHighSpectrum[static_cast<std::size_t>(p)] = high;
        }
        EXPECT_FALSE(CalculateSternVolmer(0)) << c.what;
        EXPECT_EQ(g.OxK[0], 0.013) << c.what;
        EXPECT_EQ(g.OxIo[0], 500) << c.what;
        EXPECT_EQ(g.OxPeakWavelength[0], 610) << c.what << ": the low standard's highest pixel, 620";
    }
    // A channel without a spectrometer changes nothing.
    g.OxPeakWavelength[5] = 600;
    // Returns false and leaves the stored peak as it was.
    EXPECT_FALSE(CalculateSternVolmer(5));
    EXPECT_EQ(g.OxPeakWavelength[5], 600);
}

TEST_F(Oxygen, LevelMarksSaturationInsideTheBandAndStaysWithinTheStoredPixels)
{
    core::Global &g = global;
    measure(row([](int) { return 250.0; }));
    // Saturation checking is turned on here. The band around the default 600 nm peak is 575 .. 625
    // nm.
    g.SaturationSetting = 1;
    g.SaturatedPixels[0][400] = 1;  // 500 nm: outside 575 .. 625
    bool saturated = true;
    const double value = CalcOxygenLevel(0, saturated);
    // Counts of 250 with Io 500 and K 0.013 give (2 - 1) / 0.013 = 76.92.
    EXPECT_NEAR(value, (500.0 / 250 - 1) / 0.013, 1e-9);
    EXPECT_FALSE(saturated);
    g.SaturatedPixels[0][600] = 1;
    // saturated was cleared by the call before, so this true comes from pixel 600 (600 nm) lying
    // in the band.
    CalcOxygenLevel(0, saturated);
    EXPECT_TRUE(saturated);

    // A channel whose rows end with its last pixel (799.5 nm), its band 765 .. 815 nm reaching
    // beyond it: read up to that pixel, 34.5 nm of counts 250 over the band's 50 nm.
    g.SaturationSetting = 0;
    // Both the scope and the dark rows of channel 1 are cut to 1000 pixels, so its last pixel sits
    // at 300 + 0.5 x 999 = 799.5 nm.
    for (auto *rows : {&g.ScopeData, &g.DarkData}) {
        (*rows)[1].resize(1000);
        (*rows)[1].shrink_to_fit();
    }
    // With the dark of 10 these give working counts of 250.
    for (int p = 0; p < 1000; ++p)
        g.ScopeData[1][static_cast<std::size_t>(p)] = 260;
    g.OxPeakWavelength[1] = 790;
    // 250 x (799.5 - 765) / 50 = 172.5 is the band intensity used.
    EXPECT_NEAR(level(1), (500.0 / 172.5 - 1) / 0.013, 1e-9);
    EXPECT_EQ(level(6), 0) << "no spectrometer on channel 6";
}

TEST_F(Oxygen, SettingsFormCalibratesKeepsBadInputOutAndWritesOxygenIniOnClose)
{
    core::Global &g = global;
    history::TOxForm form;
    form.show();
    // The form shows each value in a fixed width and with a fixed number of decimals, and these
    // expectations keep that format.
    EXPECT_EQ(form.Edit1->text(), " 20.0");
    EXPECT_EQ(form.Edit2->text(), "100.0");
    EXPECT_EQ(form.Edit3->text(), "0.01300");
    EXPECT_EQ(form.Edit4->text(), "  500.0");
    EXPECT_EQ(form.Edit5->text(), "Percent");
    EXPECT_FALSE(form.edtOxSeconds->isEnabled()) << "LED continuously on";

    measure(row([](int) { return 200.0; }));
    // Each answer is armed before the click that shows its message. Button2 takes the low
    // standard, Button3 the high one, and Button4 calculates.
    dialogs.answer("Low Oxygen Standard Data Measured !");
    form.Button2->click();
    measure(row([](int) { return 100.0; }));
    dialogs.answer("High Oxygen Standard Data Measured !");
    form.Button3->click();
    form.Button4->click();
    // These are K = 1/60 and Io = 266.67, the same flat standards as in the calibration test.
    EXPECT_EQ(form.Edit3->text(), "0.01667");
    EXPECT_EQ(form.Edit4->text(), "  266.7");
    // Calculating again without standards: refused, the constants stay.
    form.FormShow();
    dialogs.answer("Error in calculation of Stern Volmer coefficients");
    form.Button4->click();
    EXPECT_EQ(form.Edit4->text(), "  266.7");

    // Selecting channel 1 refills the edits from that channel, which still holds Io 500.
    form.ComboBox1->setCurrentIndex(1);
    form.ComboBox1Select();
    EXPECT_EQ(form.Edit4->text(), "  500.0");
    form.Edit1->setText("abc");
    // A comma is accepted as the decimal point and is stored as 55.5.
    form.Edit2->setText("55,5");
    form.Edit5->setText("Micromolar/l");
    dialogs.answer("Incorrect Input!");
    // The unconvertible Edit1 refuses the whole save, so the valid high value and the unit beside
    // it are not stored either.
    form.Button5->click();
    EXPECT_EQ(g.OxLowStandard[1], 20) << "a text that does not convert stores nothing";
    EXPECT_EQ(g.OxHighStandard[1], 100) << "nor do the values beside it";
    EXPECT_EQ(g.OxUnit[1], "Percent");
    form.Edit1->setText("20");
    form.Button5->click();
    EXPECT_EQ(g.OxHighStandard[1], 55.5);
    EXPECT_EQ(g.OxUnit[1], "Micromolar");

    // Closing hides the form and writes oxygen.ini.
    form.Button6->click();
    EXPECT_FALSE(form.isVisible());
    QStringList expected;
    // The file holds six lines per channel for all 8 channels: low, high, K, Io, peak and unit.
    // Numbers use a fixed scientific format and lines end in CRLF. Channel 0 carries the
    // calibration and channel 1 the edits.
    for (int ch = 0; ch < 8; ++ch) {
        const bool calibrated = ch == 0, edited = ch == 1;
        expected << " 2.00000000000000E+0001"
                 << (edited ? " 5.55000000000000E+0001" : " 1.00000000000000E+0002")
                 << (calibrated ? " 1.66666666666667E-0002" : " 1.30000000000000E-0002")
                 << (calibrated ? " 2.66666666666667E+0002" : " 5.00000000000000E+0002")
                 << (calibrated ? " 5.80000000000000E+0002" : " 6.00000000000000E+0002")
                 << (edited ? "Micromolar" : "Percent");
    }
    EXPECT_EQ(kit::ReadFileBytes(dir.file("oxygen.ini")), (expected.join("\r\n") + "\r\n").toLatin1());
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// A value the level cannot be computed with, or that turns its sign (a negative K), is refused as
// a text that is no number is, and the channel keeps all its settings.
TEST_F(Oxygen, SaveChannelRefusesAValueTheLevelCannotUseAndStoresNothing)
{
    struct Case {
        int edit;  // 1 low, 2 high, 3 K, 4 Io
        const char *typed;
        bool taken;
    };
    // The cases show the rules: Io must be above 0, K above 0.001, and every number must fit a
    // float. A comma counts as the decimal point.
    const Case cases[] = {
        {4, "0", false},     {4, "-5", false},   {4, "1E39", false}, {4, "3.402823567797335E38", false},
        {4, "0,5", true},    {3, "0", false},    {3, "0.001", false}, {3, "-0.0005", false},
        {3, "-0.013", false}, {3, "-5", false},  {3, "0.02", true},   {1, "-1e39", false},
        {2, "", false},      {2, "3.4E38", true},
    };
    core::Global &g = global;
    history::TOxForm form;
    form.show();
    QLineEdit *const edits[] = {nullptr, form.Edit1, form.Edit2, form.Edit3, form.Edit4};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.typed);
        // Reset before each case, and ComboBox1Select then refills the edits, so only the one
        // typed field differs.
        g.OxLowStandard[0] = 20, g.OxHighStandard[0] = 100, g.OxK[0] = 0.013, g.OxIo[0] = 500;
        form.ComboBox1Select();
        edits[c.edit]->setText(QString::fromLatin1(c.typed));
        form.Edit5->setText("mg/l");
        dialogs.clear();
        if (!c.taken)
            dialogs.answer("Incorrect Input!");
        form.Button5->click();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        // A refused save shows exactly one message; a taken one shows none.
        EXPECT_EQ(dialogs.shown().size(), c.taken ? 0 : 1);
        const std::array<double, 4> stored{g.OxLowStandard[0], g.OxHighStandard[0], g.OxK[0], g.OxIo[0]};
        EXPECT_EQ(stored, c.taken ? (std::array<double, 4>{20, c.edit == 2 ? 3.4e38 : 100, c.edit == 3 ? 0.02 : 0.013,
                                                          c.edit == 4 ? 0.5 : 500})
                                  : (std::array<double, 4>{20, 100, 0.013, 500}));
        EXPECT_EQ(g.OxUnit[0], c.taken ? "mg/l" : "Percent");
        // Puts the unit back for the next case, since a taken save changed it.
        g.OxUnit[0] = "Percent";
    }
}

TEST_F(Oxygen, LevelWindowShowsABoxPerActiveChannelAndFollowsTheScans)
{
    core::Global &g = global;
    g.ChannelActive[1] = 0;
    g.OxUnit[2] = "mg/l";
    history::Toxdisp window;
    window.ShowOxygenDisplay();
    window.show();
    // Boxes stack 88 pixels apart. The inactive channel 1 takes no place, so channel 2 moves up to
    // the second slot.
    EXPECT_EQ(window.GroupBox[0]->geometry(), QRect(8, 8, 217, 81));
    EXPECT_EQ(window.GroupBox[2]->geometry(), QRect(8, 96, 217, 81));
    EXPECT_FALSE(window.GroupBox[1]->isVisible());
    EXPECT_EQ(window.height(), 216);
    EXPECT_EQ(window.GroupBox[0]->title(), "Master (Percent)");
    EXPECT_EQ(window.GroupBox[2]->title(), "Slave2 (mg/l)");
    EXPECT_EQ(window.Label[0]->font().pixelSize(), 48);

    // Counts 250 over the dark: (500 / 250 - 1) / 0.013 = 76.92.
    measure(row([](int) { return 250.0; }));
    // The update is deferred, and SettleFrames lets the pending frame run.
    window.UpdateOxygenDisplayAtNextFrame();
    EXPECT_EQ(window.Label[0]->text(), "") << "not before the display's next frame";
    testsupport::SettleFrames();
    EXPECT_EQ(window.Label[0]->text(), " 76.9");

    // Closing the window unchecks OxygenEnabled1 in the main UI.
    core::MainUi().setChecked(ui::OxygenEnabled1, true);
    window.close();
    EXPECT_FALSE(core::MainUi().checked(ui::OxygenEnabled1));
}

} // namespace oxygen_test
