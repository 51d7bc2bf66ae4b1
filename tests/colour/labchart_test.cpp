#include "colour/TColorExistsF.h"
#include "colour/producttable.h"
#include "files/darkreference.h"
#include "colour_fixture.h"
#include "mainwindow/window/launchers.h"
#include "platform/kr4107/kr4107.h"
#include "platform/radiogroup.h"
#include "platform/tabcontrol.h"
#include "settle.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>

namespace labchart_test {

using colour::LabPlane;
using colourtest::ColourFixture;
using core::global;
namespace virt = platform::virt;

// Counts per millisecond of the white light: 8000 counts in the 10 ms of a scan.
constexpr double kWhite = 800;

class LabChart : public ColourFixture {
protected:
    // Two instruments, 195 .. 1074 nm; channel B's dark and white reference taken under no light
    // and under the white light.
    void startTwo(virt::InstrumentDeclaration a = instrument("A"))
    {
        ASSERT_TRUE(virt::AddInstrument(a));
        ASSERT_TRUE(virt::AddInstrument(instrument("B")));
        startUp();
        for (int ch = 0; ch < 2; ++ch) {
            const QString serial = ch == 0 ? a.serial : QStringLiteral("B");
            global.DarkData[ch] = scanUnder(ch, serial, [](double) { return 0.0; });
            global.ReferenceData[ch] = scanUnder(ch, serial, [](double) { return kWhite; });
            global.DarkSaved[ch] = global.ReferenceSaved[ch] = true;
        }
        virt::ClearCallLog();
        makeForms();
        dialogs.clear();
    }
    // One scan of the channel under the light, outside the scan road.
    std::vector<double> scanUnder(int ch, const QString &serial, const virt::LightSpectrum &light)
    {
        virt::SetLight(serial, light);
        const int32_t h = global.DeviceHandles[ch];
        EXPECT_EQ(platform::QVX_PrepareMeasure(h, global.MeasConfigs[ch]), platform::QVX_OK);
        EXPECT_EQ(platform::QVX_Measure(h, nullptr, 1), platform::QVX_OK);
        clock.advance(11);
        std::vector<double> counts(core::MaxPixels);
        uint32_t timestamp = 0;
        EXPECT_EQ(platform::QVX_GetScopeData(h, timestamp, counts.data(), core::MaxPixels), platform::QVX_OK);
        return counts;
    }
    // The sample in front of channel B transmits this part of the white light.
    static void sample(const std::function<double(double nm)> &transmittance)
    {
        virt::SetLight(QStringLiteral("B"), [transmittance](double nm) { return kWhite * transmittance(nm); });
    }
    void startOnB()
    {
        form->ComboBoxchannel->setCurrentIndex(1);
        form->StartChartbtnClick();
    }
    // Scans until every frame is shown.
    void scans(int count)
    {
        pass(12 * count);
        testsupport::SettleFrames();
    }
    static QRgb pixel(int x, int y) { return colour::labchartF->plane().image().pixel(x, y); }
    static double valueOf(const QLabel *label) { return label->text().section(' ', -1).toDouble(); }
    static QColor textColour(const QLabel *label) { return label->palette().color(QPalette::WindowText); }
};

// The 81 samples of a channel at 380 + 2 p nm (pixel p) whose transmittance at pixel k is k %:
// sample i lies at pixel 2.5 i.
class LabSampling : public ColourFixture {
protected:
    void SetUp() override
    {
        ColourFixture::SetUp();
        core::Global &g = global;
        g.NrOfChannels = 1;
        core::AllocateSpectrumArrays();
        g.DeviceConfigs[0].NrPixels = kPixels;
        g.MeasConfigs[0].StopPixel = 200;
        g.WavelengthData[0].assign(kPixels, 0);
        g.DarkData[0].assign(kPixels, 100);
        g.ReferenceData[0].assign(kPixels, 1100);
        g.ScopeData[0].assign(kPixels, 0);
        g.WhiteTile[0].assign(kPixels, 1);
        for (int p = 0; p < kPixels; ++p) {
            g.WavelengthData[0][p] = 380 + 2.0 * p;
            g.ScopeData[0][p] = 100 + 10.0 * p;
        }
    }
    static constexpr int kPixels = 256;
};

TEST_F(LabSampling, BetweenThePixelsOnlyInsidePixelZeroAndTheStopPixel)
{
    struct Case {
        int stop;
        int sample;
        float expected;
    };
    const Case cases[] = {
        {200, 0, 0},        // 380 nm falls on pixel 0
        {200, 1, 2.5f},     // pixel 2.5: halfway between 2 % and 3 %
        {200, 2, 5},
        {200, 79, 197.5f},
        {200, 80, 0},       // 780 nm falls on the stop pixel
        {198, 79, 197.5f},
        {197, 79, 0},       // pixel 197.5 lies beyond the stop pixel
    };
    for (const Case &c : cases) {
        global.MeasConfigs[0].StopPixel = static_cast<uint16_t>(c.stop);
        EXPECT_FLOAT_EQ(colour::SampleTransmittance(0)[static_cast<std::size_t>(c.sample)], c.expected)
            << "sample " << c.sample << ", stop pixel " << c.stop;
    }
}

// With the white tile in use each sample takes the factor of its lower pixel, not one between.
TEST_F(LabSampling, TheWhiteTileFactorOfTheLowerPixel)
{
    core::Global &g = global;
    g.WhiteTile[0][2] = 0.5;
    g.WhiteTile[0][3] = 4;
    g.WhiteTile[0][5] = 2;
    EXPECT_FLOAT_EQ(colour::SampleTransmittance(0)[1], 2.5f) << "tile not in use";
    core::MainUi().setChecked(ui::Tile1, true);
    const std::array<float, 81> t = colour::SampleTransmittance(0);
    EXPECT_FLOAT_EQ(t[1], 1.25f);  // 2.5 % x 0.5
    EXPECT_FLOAT_EQ(t[2], 10);     // 5 % x 2
    EXPECT_FLOAT_EQ(t[3], 7.5f);   // pixel 7.5, factor 1
    core::MainUi().setChecked(ui::Tile1, false);
}

TEST_F(LabChart, StartChecksTheChannelItsDarkAndReferenceAndItsRange)
{
    virt::InstrumentDeclaration narrow = instrument("N");
    narrow.coefficients = {400.0, 0.45, -1.0e-5, 0.0, 0.0};  // 400 .. 1279 nm
    startTwo(narrow);

    global.NrOfChannels = 1;
    dialogs.answer("not available");
    startOnB();
    global.NrOfChannels = 2;
    global.ReferenceSaved[1] = false;
    dialogs.answer("No white reference");
    startOnB();
    EXPECT_EQ(dialogs.shown(), QStringList({"Selected spectrometer channel not available, please select\rexisting "
                                            "spectrometer channel (e.g. Bench N)",
                                            "No white reference and/or dark data available for Bench B Channel"}));
    EXPECT_FALSE(chart->isVisible());

    // A channel short of 380 nm starts after the warning.
    dialogs.clear();
    dialogs.answer("Warning");
    form->ComboBoxchannel->setCurrentIndex(0);
    form->StartChartbtnClick();
    EXPECT_EQ(dialogs.shown(),
              QStringList{"Warning: For color measurements, spectral data between 380 and 780 nm is required. The "
                          "Bench N channel does not include this complete range. It will be assumed that the spectral "
                          "transmittance in the region that cannot be measured will be zero"});
    EXPECT_TRUE(chart->isVisible());
    chart->ExitbtnClick();

    // One that covers the range but stops below 780 nm measures to its last pixel, silently.
    dialogs.clear();
    global.ReferenceSaved[1] = true;
    global.MeasConfigs[1].StopPixel = 500;  // 417.5 nm
    startOnB();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(global.MeasConfigs[1].StopPixel, 2047);
    EXPECT_EQ(global.RunChannel, 1);
}

TEST_F(LabChart, MeasuresTheColourChannelAloneAndExitRestoresTheChannels)
{
    startTwo();
    global.ChannelActive = {1, 0};
    sample([](double) { return 0.5; });
    startOnB();
    EXPECT_EQ(armingCalls().filter("QVX_Measure"), QStringList{measure("B", 1)});
    EXPECT_EQ(global.ChannelActive[0], 0);
    EXPECT_TRUE(global.Measuring);
    scans(5);
    const QStringList armed = calls({"QVX_PrepareMeasure", "QVX_Measure"});
    EXPECT_GE(armed.size(), 8);
    for (const QString &c : armed)
        EXPECT_TRUE(c.startsWith(call("QVX_PrepareMeasure", "B")) || c == measure("B", 1)) << c.toStdString();

    // A flat 50 % is neutral grey: L* = 116 x 0.5^(1/3) - 16 = 76.07.
    EXPECT_NEAR(valueOf(chart->LSample), 76.07, 0.3);
    EXPECT_NEAR(valueOf(chart->aSample), 0, 0.3);
    EXPECT_NEAR(valueOf(chart->bSample), 0, 0.3);
    EXPECT_NEAR(valueOf(chart->Ysample), 50, 0.5);
    const QRegularExpression two(QStringLiteral("^-?\\d+\\.\\d\\d$"));
    for (const QLabel *label : {chart->LSample, chart->aSample, chart->bSample, chart->CSample, chart->Hsample,
                                chart->Xsample, chart->Ysample, chart->Zsample, chart->dL, chart->da, chart->db})
        EXPECT_TRUE(two.match(label->text().section(" = ", 1)).hasMatch()) << label->text().toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^dE = \\d+\\.\\d\\d\\d$")).match(chart->dE->text()).hasMatch());
    EXPECT_TRUE(chart->LSample->text().startsWith("L = "));
    EXPECT_NEAR(valueOf(chart->dL), valueOf(chart->LSample) - 100, 0.011);
    EXPECT_EQ(chart->LRef->text(), "LRef = 100.00");
    EXPECT_EQ(chart->bRef->text(), "bRef = 100.00");
    EXPECT_EQ(chart->PIDLabel->text(), "PID  = Yellow");
    EXPECT_EQ(chart->Channel->text(), "Channel: Bench B");
    EXPECT_EQ(chart->Illuminant->text(), "Illuminant: D65");
    EXPECT_EQ(chart->observer->text(), "Observer: 2  degrees");
    EXPECT_EQ(textColour(chart->MeasPanel), QColor(Qt::black));

    // Unticked values are not shown.
    form->ParameterBoxes[colour::BoxX]->setChecked(false);
    scans(1);
    EXPECT_EQ(chart->Xsample->text(), "");

    // Started again while it runs, Exit still gives back the channels active before.
    startOnB();
    chart->ExitbtnClick();
    EXPECT_FALSE(chart->isVisible());
    EXPECT_FALSE(global.Measuring);
    EXPECT_EQ(global.ChannelActive[0], 1);
    EXPECT_EQ(global.ChannelActive[1], 0);
    EXPECT_EQ(global.RunChannel, 0);
    EXPECT_TRUE(QFile::exists(settings("colchrt.ini")));
}

// The chart's Save White Reference and Save Dark take the colour channel's scan: before its first
// one (its dark and reference loaded from files) nothing is saved and the user is told.
TEST_F(LabChart, SaveDarkAndWhiteReferenceTakeTheColourChannelsScan)
{
    startTwo();
    const std::vector<double> dark = global.DarkData[1];
    const std::vector<double> reference = global.ReferenceData[1];
    const auto written = [] {
        return QFile::exists(files::DarkReferenceFileName(1, files::KindDark)) +
               QFile::exists(files::DarkReferenceFileName(1, files::KindReference));
    };
    startOnB();
    dialogs.answer("No reference saved for Bench B: no scan taken yet");
    chart->ToolButton3Click();
    dialogs.answer("No dark saved for Bench B: no scan taken yet");
    chart->ToolButton4Click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(written(), 0);
    EXPECT_EQ(global.DarkData[1], dark);
    EXPECT_EQ(global.ReferenceData[1], reference);

    scans(1);
    dialogs.clear();
    chart->ToolButton3Click();
    chart->ToolButton4Click();
    EXPECT_TRUE(dialogs.shown().isEmpty());
    EXPECT_EQ(written(), 2);
    EXPECT_NE(global.DarkData[1], dark);
}

TEST_F(LabChart, InSyncModeASlaveIsArmedAloneAndTheMasterIsMissed)
{
    startUpSynchronised();
    global.DarkSaved[0] = global.ReferenceSaved[0] = true;
    makeForms();
    virt::ClearCallLog();
    dialogs.answer("Master channel");
    form->StartChartbtnClick();
    EXPECT_EQ(calls({"QVX_PrepareMeasure", "QVX_Measure"}), QStringList({call("QVX_PrepareMeasure", "SA"), measure("SA", 1)}));
    EXPECT_EQ(dialogs.shown(), QStringList{"Master channel (" + global.ChannelNames[1] + " not enabled"});
}

TEST_F(LabChart, ThePlaneKeepsTheAxesAndTheLatestDotOnly)
{
    startTwo();
    sample([](double) { return 0.5; });
    startOnB();
    scans(2);
    // The grey dot sits on the crossing of the axes.
    EXPECT_EQ(pixel(99, 99), qRgb(0, 0, 0));
    EXPECT_EQ(pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(100, 0), qRgb(0, 0, 0));
    EXPECT_EQ(pixel(0, 100), qRgb(0, 0, 0));

    // Red: most light above 600 nm, a* and b* both well above 0.
    sample([](double nm) { return nm > 600 ? 0.8 : 0.05; });
    scans(2);
    const double a = valueOf(chart->aSample);
    const double b = valueOf(chart->bSample);
    ASSERT_GT(a, 20);
    ASSERT_GT(b, 5);
    const int x = 100 + qRound(a);
    const int y = 100 - qRound(b);
    EXPECT_EQ(pixel(x, y), qRgb(0, 0, 0));
    EXPECT_EQ(pixel(x + 1, y + 1), qRgb(0, 0, 0));
    // The grey dot was erased, the crossing of the axes with it.
    EXPECT_EQ(pixel(99, 99), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(100, 100), qRgb(255, 255, 255));
    EXPECT_EQ(pixel(100, 50), qRgb(0, 0, 0));
    // A dark sample writes its panel text in white.
    EXPECT_EQ(textColour(chart->MeasPanel), QColor(Qt::white));
}

// A colour far off the plane (a bright red sample, a* well beyond 100): the labels show it, the
// plane only its axes.
TEST_F(LabChart, AColourBeyondTheAxesShowsNoDotButItsValues)
{
    startTwo();
    sample([](double nm) { return nm > 600 ? 4.0 : 0.01; });
    startOnB();
    scans(2);
    ASSERT_GT(valueOf(chart->aSample), 102);
    EXPECT_TRUE(chart->aSample->text().startsWith("a = "));
    for (int y = 0; y < LabPlane::Size; ++y)
        for (int x = 0; x < LabPlane::Size; ++x)
            ASSERT_EQ(pixel(x, y), x == 100 || y == 100 ? qRgb(0, 0, 0) : qRgb(255, 255, 255)) << x << ", " << y;
}

// One pixel a unit from the crossing at (100, 100), +b* upwards: a 3 x 3 dot shows as far as it
// lies in the 201 x 201 plane; one centred 2 pixels beyond an edge, or very far, leaves the axes
// alone.
TEST(LabPlaneDots, ADotShowsOnlyWithinThePlane)
{
    struct Case {
        double a, b;
        int offAxes;                // black pixels off the axes
        std::vector<QPoint> black;  // some of them
    };
    const std::vector<Case> cases{
        {0, 0, 4, {{99, 99}, {101, 101}}},
        {100.4, 0, 4, {{199, 99}, {200, 101}}},       // rounds onto the right edge
        {-100, 99.5, 4, {{0, 0}, {1, 1}}},            // 99.5 rounds to 100: the top left corner
        {101, 0, 2, {{200, 99}, {200, 101}}},         // the dot's left column
        {102, 0, 0, {}},
        {0, -102, 0, {}},
        {150, -130, 0, {}},
        {1e12, -1e12, 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        LabPlane plane;
        plane.Draw(0, 0, c.a, c.b);
        int offAxes = 0;
        for (int y = 0; y < LabPlane::Size; ++y)
            for (int x = 0; x < LabPlane::Size; ++x)
                offAxes += x != 100 && y != 100 && plane.image().pixel(x, y) == qRgb(0, 0, 0);
        EXPECT_EQ(offAxes, c.offAxes);
        for (const QPoint &p : c.black)
            EXPECT_EQ(plane.image().pixel(p), qRgb(0, 0, 0)) << p.x() << ", " << p.y();
    }
}

TEST_F(LabChart, TheReferencePanelTextTurnsAtFifty)
{
    startTwo();
    for (const auto &[text, colour] : {std::pair{"50.00", Qt::black}, std::pair{"49.99", Qt::white}}) {
        form->EditLREF->setText(QLatin1String(text));
        startOnB();
        EXPECT_EQ(textColour(chart->Refpanel), QColor(colour)) << text;
    }
}

TEST_F(LabChart, AReferenceThatIsNoNumberIsToldOnceAndTheLastOneStaysInUse)
{
    startTwo();
    sample([](double) { return 0.5; });
    startOnB();
    scans(1);
    form->EditLREF->setText("abc");
    scans(6);
    EXPECT_EQ(dialogs.shown(), QStringList{"abc is not a valid value (-1.7E+308 to 1.7E+308)."});
    EXPECT_EQ(chart->LRef->text(), "LRef = 100.00");
    form->EditLREF->setText("80");
    scans(1);
    EXPECT_EQ(chart->LRef->text(), "LRef = 80.00");
}

TEST_F(LabChart, CloseIsRefusedWhileMeasuringOrATimeSeriesRuns)
{
    startTwo();
    startOnB();
    dialogs.answer("Please close the form by\rselecting Exit!");
    platform::PostMessage(chart.get(), platform::WM_CLOSE, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(chart->isVisible());
    chart->ExitbtnClick();

    chart->show();
    global.ColorTimeSeriesActive = true;
    dialogs.answer("Please close the form by\rselecting Exit!");
    platform::PostMessage(chart.get(), platform::WM_CLOSE, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_TRUE(chart->isVisible());
    global.ColorTimeSeriesActive = false;
    platform::PostMessage(chart.get(), platform::WM_CLOSE, 0, 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(chart->isVisible());
    EXPECT_FALSE(global.LabChartVisible);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(LabChart, SaveAsReferenceColourFillsTheFormsReference)
{
    startTwo();
    sample([](double) { return 0.5; });
    startOnB();
    scans(2);
    dialogs.answer("Enter ProductID for new reference color:", platform::mrOk, "Grey 50");
    chart->ToolButton7Click();
    EXPECT_NEAR(form->EditLREF->text().toDouble(), 76.07, 0.3);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^-?0\\.\\d\\d$")).match(form->Editaref->text()).hasMatch());
    EXPECT_EQ(form->EditPID->text(), "Grey 50");
    EXPECT_EQ(chart->PIDLabel->text(), "PID  = Grey 50");
    const QColor grey = form->refpanel->palette().color(QPalette::Window);
    EXPECT_NEAR(grey.red(), grey.green(), 3);
    EXPECT_NEAR(grey.blue(), grey.green(), 3);
    EXPECT_GT(grey.red(), 150);
    EXPECT_EQ(textColour(chart->Refpanel), QColor(Qt::black));
    const QString saved = fileText(settings("colchrt.ini"));
    EXPECT_TRUE(saved.contains("\r\nGrey 50\r\n" + form->EditLREF->text() + "\r\n")) << saved.toStdString();
}

// With "Add New Reference Colors to DB when measuring" the name is asked again after an empty one
// and after a replacement declined; the colour to add is the measured one.
TEST_F(LabChart, SaveAsReferenceColourAddsItToTheTable)
{
    startTwo();
    sample([](double) { return 0.5; });
    startOnB();
    scans(2);
    form->CheckBoxAddRef->setChecked(true);
    const QString table = settings("empty.pct");
    const QString stored = colour::AddLayoutLine("10.00", "0.00", "0.00", "Grey 50");
    writeText(table, stored + "\r\n");
    const QString ask = QStringLiteral("Enter ProductID for new reference color:");
    dialogs.answer(ask, platform::mrOk, QString());
    dialogs.answer("Product cannot be added to table, please enter ProductID");
    dialogs.answer(ask, platform::mrOk, "Grey 50");
    dialogs.then(QStringLiteral("ColorExistsF"), [this](const platform::DialogRequest &r) {
        auto *exists = qobject_cast<colour::TColorExistsF *>(r.form);
        ASSERT_NE(exists, nullptr);
        EXPECT_EQ(exists->EditLnew->text(), form->EditLREF->text());
        const QColor adding = exists->PanelToAdd->palette().color(QPalette::Window);
        const QColor reference = form->refpanel->palette().color(QPalette::Window);
        EXPECT_NEAR(adding.green(), reference.green(), 2);
        EXPECT_GT(adding.green(), 150);
        exists->Nobtn->click();
    }, platform::mrNo);
    dialogs.answer("Enter another name for the ProductID");
    dialogs.answer(ask, platform::mrOk, "Grey 51");
    dialogs.answer("ProductID: Grey 51 has been added to Product Color Table: " + table);
    chart->ToolButton7Click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(form->EditPID->text(), "Grey 51");
    EXPECT_EQ(fileText(table), stored + "\r\n" +
                                   colour::AddLayoutLine(form->EditLREF->text(), form->Editaref->text(),
                                                         form->Editbref->text(), "Grey 51") +
                                   "\r\n");

    // Without the check box the name is taken as it is and the table is left alone.
    form->CheckBoxAddRef->setChecked(false);
    dialogs.answer(ask, platform::mrOk, "Grey 50");
    const QString before = fileText(table);
    chart->ToolButton7Click();
    EXPECT_EQ(form->EditPID->text(), "Grey 50");
    EXPECT_EQ(fileText(table), before);
}

TEST_F(LabChart, EachLauncherReachesTheForm)
{
    startTwo();
    mainwindow::ApplicationEntries entries;
    colour::ColourObjectEntry entry;
    entries.colour = &entry;
    sample([](double) { return 0.5; });

    // "Color &Measurement": the form, OK on page LABChart: the chart on the chosen channel.
    dialogs.then("cooform", [this](const platform::DialogRequest &) { form->ComboBoxchannel->setCurrentIndex(1); });
    mainwindow::ColorAppli1Click(entries);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_EQ(global.LabChartChannel, 1);
    scans(2);
    EXPECT_NEAR(valueOf(chart->LSample), 76.07, 0.3);
    chart->ExitbtnClick();
    EXPECT_TRUE(fileText(settings("colchrt.ini")).startsWith("1\r\n"));

    // "Color Charts": the chart at once.
    mainwindow::chartbtnClick(entries);
    EXPECT_TRUE(chart->isVisible());
    chart->ExitbtnClick();

    // "Color Measurement" on page Time Series: the function shown is stored and saved.
    dialogs.then("cooform", [this](const platform::DialogRequest &) {
        form->PageControl1->selectTab(colour::Tcooform::TimePage);
        form->Cooparambox->setItemIndex(3);
    });
    mainwindow::ColorAppli1Click(entries);
    EXPECT_FALSE(chart->isVisible());
    EXPECT_EQ(global.CooTimeFunctions[0].Parameter, 3);
    EXPECT_EQ(fileText(settings("cootime.ini")).section("\r\n", 2, 2), "3");

    // "Color versus Time": cootime.ini read again.
    QString time = fileText(settings("cootime.ini"));
    time.replace(0, 1, QStringLiteral("1"));
    writeText(settings("cootime.ini"), time);
    mainwindow::colorhistbtnClick(entries);
    EXPECT_EQ(global.CooTimeFunctions[0].Channel, 1);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

} // namespace labchart_test
