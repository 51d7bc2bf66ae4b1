#include "chart_fixture.h"
#include "mainwindow/tools/TLADForm.h"
#include "mainwindow/tools/peaktracer.h"
#include "platform/radiogroup.h"
#include "state/formulas.h"
#include "state/kit/formatsettings.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <cmath>
#include <functional>

namespace peaktracer_test {

using core::global;
using core::MainUi;
using mainwindow::TLADForm;
using testsupport::MainChartFixture;

// height at centre, falling to 0 halfBase nm to either side: its FWHM is halfBase.
double tent(double x, double centre, double halfBase, double height)
{
    return height * std::max(0.0, 1 - std::abs(x - centre) / halfBase);
}

QDateTime fixedNow()
{
    return QDateTime(QDate(2024, 3, 5), QTime(14, 7, 9));
}

// Channel 0's pixels at 200 + 0.5 p nm (measured 205 .. 1200 nm), channel 1's at 600 + 0.25 p.
class PeakTracer : public MainChartFixture {
protected:
    void SetUp() override
    {
        MainChartFixture::SetUp();
        form = std::make_unique<TLADForm>();
        mainWindow.setGeometry(100, 50, 989, 700);
        core::SetMainWindowHandle(&mainWindow);
        global.DataDir = dir.path() + QLatin1Char('/');
        global.ExperimentName = QStringLiteral("run1");
        kit::SetNowSource(fixedNow);
    }
    void TearDown() override
    {
        kit::SetNowSource(nullptr);
        core::SetMainWindowHandle(nullptr);
        form.reset();
        MainChartFixture::TearDown();
    }

    // Channel 0's counts (and 1000 as its reference) from a shape over the wavelength.
    static void scope(const std::function<double(double)> &shape, int ch = 0)
    {
        for (int p = 0; p < kPixels; ++p) {
            global.ScopeData[ch][p] = shape(wavelength(ch, p));
            global.ReferenceData[ch][p] = 1000;
        }
    }
    static QStringList values(const TLADForm &f)
    {
        return {f.edtIntensity->text(), f.edtPeakWav->text(), f.edtFWHM->text(), f.edtCWL->text()};
    }
    QByteArray peakFile() const { return kit::ReadFileBytes(dir.file("run1.lad")); }

    QWidget mainWindow;
    std::unique_ptr<TLADForm> form;
    mainwindow::PeakTraceBuffers buffers;
};

TEST_F(PeakTracer, ThePeakInsideTheVisibleRangeAndItsWidthOverAllPoints)
{
    const auto twoPeaks = [](double x) { return tent(x, 400, 10, 1000) + tent(x, 800, 20, 3000); };
    // Just above half the peak from 395 nm down, half of it at 394.5 nm: the two differ by 0.0005.
    const auto shoulder = [](double x) {
        if (x >= 400)
            return tent(x, 400, 10, 1000);
        if (x >= 395)
            return 500.0005;
        return std::max(0.0, 500 - (394.5 - x) * 10);
    };
    struct Case {
        const char *what;
        std::function<double(double)> shape;
        double axisMin, axisMax;
        bool found;
        float peak, wavelength, fwhm;
    };
    const Case cases[] = {
        {"the highest point", twoPeaks, 200, 1300, true, 3000, 800, 20},
        {"the highest point of the zoomed range", twoPeaks, 300, 600, true, 1000, 400, 10},
        {"the first of equal maxima", [](double x) { return tent(x, 500, 10, 1000) + tent(x, 400, 10, 1000); }, 200,
         1300, true, 1000, 400, 10},
        // Half of 2925 is reached at 789.75 and, past the range's end, at 810.25 nm.
        {"the range's limits excluded", twoPeaks, 300, 800, true, 2925, 799.5, 20.5},
        {"neighbours within 0.001 give their middle", shoulder, 300, 600, true, 1000, 400, 405 - 394.75},
        {"no half maximum before the first point", [](double x) { return tent(x, 207, 10, 1000); }, 200, 1300, true,
         1000, 207, -1},
        {"no half maximum after the last point", [](double x) { return tent(x, 1198, 10, 1000); }, 200, 1300, true,
         1000, 1198, -1},
        {"no point inside the range", twoPeaks, 1300, 1400, false, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        scope(c.shape);
        const mainwindow::PeakTrace t = mainwindow::FindPeakAndFwhm(0, c.axisMin, c.axisMax, buffers);
        EXPECT_EQ(t.found, c.found);
        EXPECT_FLOAT_EQ(t.peak, c.peak);
        EXPECT_FLOAT_EQ(t.peakWavelength, c.wavelength);
        EXPECT_NEAR(t.fwhm, c.fwhm, 1e-4);
    }

    // An inactive channel gives zeros.
    const mainwindow::PeakTrace inactive = mainwindow::FindPeakAndFwhm(2, 200, 1300, buffers);
    EXPECT_TRUE(inactive.found);
    EXPECT_EQ(inactive.peak, 0);
    EXPECT_EQ(inactive.peakWavelength, 0);
    EXPECT_EQ(inactive.fwhm, 0);
}

TEST_F(PeakTracer, ValuesFollowTheModeAndTheSplineResamplesThePoints)
{
    core::Global &g = global;
    // Absorbance: a tent of 1 from counts 1000 x 10^-tent against a reference of 1000 (the
    // formulas' own 1 / ln 10 differs from the true one by 5e-10).
    g.MeasMode = core::ModeAbsorbance;
    scope([](double x) { return 1000 * std::pow(10.0, -tent(x, 600, 10, 1)); });
    mainwindow::PeakTrace t = mainwindow::FindPeakAndFwhm(0, 200, 1300, buffers);
    EXPECT_NEAR(t.peak, 1, 1e-6);
    EXPECT_FLOAT_EQ(t.peakWavelength, 600);
    EXPECT_NEAR(t.fwhm, 10, 1e-3);

    // Irradiance: counts / calibration 4 x (calibration time 20 ms / integration time 10 ms).
    g.MeasMode = core::ModeIrradiance;
    g.IntCalIntegrationTime[0] = 20;
    for (int p = 0; p < kPixels; ++p)
        g.IntensityCalibration[0][p] = 4;
    scope([](double x) { return tent(x, 600, 20, 1000); });
    t = mainwindow::FindPeakAndFwhm(0, 200, 1300, buffers);
    EXPECT_FLOAT_EQ(t.peak, 500);
    EXPECT_NEAR(t.fwhm, 20, 1e-4);

    // Fifty-one pixels (205 .. 230 nm) with two equal tops at 217.5 and 218 nm: the points give
    // the first top; the spline through them rises above both, at their middle.
    g.MeasMode = core::ModeScope;
    g.MeasConfigs[0].StopPixel = 60;
    scope([](double x) { return tent(x, 217.75, 5.25, 1050); });
    t = mainwindow::FindPeakAndFwhm(0, 200, 1300, buffers);
    EXPECT_FLOAT_EQ(t.peak, 1000);
    EXPECT_FLOAT_EQ(t.peakWavelength, 217.5);
    g.SplineEnabled[0] = 1;
    t = mainwindow::FindPeakAndFwhm(0, 200, 1300, buffers);
    EXPECT_GT(t.peak, 1000);
    EXPECT_LT(t.peak, 1050);
    EXPECT_NEAR(t.peakWavelength, 217.75, 0.02);
}

TEST_F(PeakTracer, ShowingPlacesItBesideTheMainWindowWithTheModesUnitAndTheChannelGroupForSeveralChannels)
{
    struct Case {
        uint8_t mode;
        QString unit;
    };
    const Case cases[] = {{core::ModeScope, "counts"},
                          {core::ModeAbsorbance, "A.U."},
                          {core::ModeTransmittance, "%Trm"},
                          {core::ModeIrradiance, "µW/cm²/nm"}};
    for (const Case &c : cases) {
        global.MeasMode = c.mode;
        core::hooks.ShowPeakTracer();
        EXPECT_EQ(form->lblUnit->text(), c.unit);
    }
    ASSERT_TRUE(form->isVisible());
    EXPECT_EQ(form->size(), QSize(210, 341));
    // 100 + 989 - 210 - 5; 0.3 x (50 + 700), in and on shown windows alike.
    mainwindow::ShowPeakTracer();
    EXPECT_EQ(form->pos(), QPoint(874, 225));
    EXPECT_TRUE(form->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(form->Label7->text(), "Pulsewidth");
    EXPECT_EQ(form->Label8->text(), "fsec");
    const QString path = dir.path() + "/run1.lad";
    EXPECT_EQ(form->btnSave->toolTip(), "Save record to: " + path);
    EXPECT_EQ(form->lblRecordsSaved->text(), "Nr of records = 0");
    EXPECT_EQ(form->lblRecordsSaved->toolTip(), "Nr of records saved to: " + path);

    // Two active channels: the group chooses; Active Channels selects what it offers.
    EXPECT_TRUE(form->rdgChannel->isVisible());
    EXPECT_EQ(form->TracerChannel(), 0);
    MainUi().setText(ui::LADForm_rdgChannel, "2");
    EXPECT_EQ(form->TracerChannel(), 2);
    MainUi().setText(ui::LADForm_rdgChannel, "5");
    EXPECT_EQ(form->TracerChannel(), 2);
    // One active channel: no group, that channel.
    global.ChannelActive = {0, 1, 0, 0, 0, 0, 0, 0};
    mainwindow::ShowPeakTracer();
    EXPECT_FALSE(form->rdgChannel->isVisible());
    EXPECT_EQ(form->TracerChannel(), 1);

    // The menu command hides it and shows it; closing it unchecks the item.
    MainUi().setChecked(ui::PeakTracer1, true);
    mainwindow::PeakTracer1Click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(MainUi().checked(ui::PeakTracer1));
    mainwindow::PeakTracer1Click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(MainUi().checked(ui::PeakTracer1));
    form->close();
    EXPECT_FALSE(MainUi().checked(ui::PeakTracer1));
}

TEST_F(PeakTracer, SaveAppendsCountedRecordsToTheExperimentsPeakFile)
{
    scope([](double x) { return tent(x, 400, 10, 1000); });
    chart.bottomAxis().setMinMax(300, 600);
    mainwindow::ShowPeakTracer();
    form->UpdatePeakTracer();
    // Pulse width 0.00315 x 400² / (3 x 10) fs.
    EXPECT_EQ(values(*form), (QStringList{"1000.00", "400.00", "10.0000", "16.80"}));
    EXPECT_EQ(form->edtIntensity->palette().color(QPalette::Text), mainwindow::ChannelSeries(0)->color());
    form->edtComments->setText("first");
    form->btnSave->click();

    // Half the peak is not reached before 205 nm: no width and no pulse width.
    scope([](double x) { return tent(x, 207, 10, 1000); });
    chart.bottomAxis().setMinMax(200, 600);
    form->UpdatePeakTracer();
    EXPECT_EQ(values(*form), (QStringList{"1000.00", "207.00", "-1.0000", ""}));
    form->edtComments->setText("second");
    form->btnSave->click();
    EXPECT_EQ(form->lblRecordsSaved->text(), "Nr of records = 2");
    EXPECT_EQ(peakFile(), "Date;Time;PeakIntensity;PeakWav;FWHM;Pulsewidth;Comments;Channel;MeasureMode\r\n"
                          "\r\n"
                          "05-03-2024;14:07:09;1000.00;400.00;10.0000;16.80;first;Master;counts\r\n"
                          "05-03-2024;14:07:09;1000.00;207.00;-1.0000;;second;Master;counts\r\n");
    mainwindow::PeakRecordCount = 0;
    mainwindow::ShowPeakTracer();
    EXPECT_EQ(form->lblRecordsSaved->text(), "Nr of records = 2") << "recounted from the file";

    // Nothing inside the visible range: empty values.
    chart.bottomAxis().setMinMax(1300, 1400);
    form->UpdatePeakTracer();
    EXPECT_EQ(values(*form), (QStringList{"", "", "", ""}));

    // A save that cannot write is reported and not counted.
    global.DataDir = dir.path() + "/missing/";
    dialogs.answer("missing");
    form->btnSave->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(mainwindow::PeakRecordCount, 2);
}

} // namespace peaktracer_test
