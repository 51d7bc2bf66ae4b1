/*
 * Tests how bench information in BenchInfo and the detector type in global.DeviceConfigs[0] turn
 * into expected line widths, how serial numbers are classed, and how the TTvdInfo window ties into
 * the main chart and main UI. ExpectedFwhm runs service::GetExpectedFWHM over a case table and
 * checks both output values and the text left in BenchInfo.FwhmSlitText(). TvdInfo builds a real
 * main chart with the lamp series and two line files, so toggling the Cal overlay draws peaks
 * whose widths come from that same lookup. The memo tests check where FormClose writes, and that
 * it writes nothing without a bench folder or a usable serial.
 */
#include "mainwindow/applicationentries.h"
#include "mainwindow/chart/lampoverlays.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/launchers.h"
#include "mainwindow/window/mainblock.h"
#include "platform/chart/chart.h"
#include "service/TTvdInfo.h"
#include "service/benchinfo.h"
#include "service/serviceapplication.h"
#include "service_fixture.h"
#include "state/kit/textfile.h"
#include "state/uinames.h"
#include "state/windowmodel.h"

#include <QDirIterator>
#include <QPlainTextEdit>

namespace benchinfo_test {

using core::global;
using service::BenchInfo;
using servicetest::ServiceFixture;

// A bench of this detector type, grating, slit and options.
void setBench(int type, const QString &grating, const QString &slit, const QString &lens = {},
              const QString &detector = {})
{
    // Starts from an empty BenchInfo so no field from an earlier case leaks into the lookup.
    BenchInfo = {};
    global.DeviceConfigs[0].DetectorType = static_cast<uint8_t>(type);
    BenchInfo.GratingLines() = grating;
    BenchInfo.SlitText() = slit;
    BenchInfo.LensOption() = lens;
    BenchInfo.DetectorText() = detector;
}

class ExpectedFwhm : public ::testing::Test {
protected:
    void TearDown() override
    {
        // This fixture has no ServiceFixture, so it resets both globals itself after each test.
        BenchInfo = {};
        global = core::Global{};
    }
};

TEST_F(ExpectedFwhm, TableCellsRangesAndUnknownBenches)
{
    struct Case {
        int type;
        const char *grating;
        const char *slit;
        const char *lens;
        const char *detector;
        const char *slitText;
        double slit_;
        double narrow;
    };
    // Worked numbers: the range "0.3-0.2" gives (0.3+0.2)/2 = 0.25, and a lens option multiplies
    // both outputs by 1.15, so 0.25 becomes 0.2875 and 0.15 becomes 0.1725. An Unknown cell gives
    // a slit width of 1000 (1150 with a lens), while the narrow value may still come from the
    // table (0.27, 2.5, 0.8) or fall to 10. Type 8 with "UV" gives 9999 × 1.15 = 11498.85.
    const Case cases[] = {
        // A range gives its mean; a lens option adds 15 %.
        {3, "1200", "25", "", "", "0.3-0.2**", 0.25, 0.15},
        {3, "1200", "25", "UV lens", "", "0.3-0.2**", 0.2875, 0.1725},
        {10, "1200", "25", "VIS", "", "0.3-0.2**", 0.2875, 0.1725},
        {9, "1200", "geen", "", "", "0.6-0.4**", 0.5, 0.15},
        {5, "3600", "10", "", "", "0.04-0.025**", 0.0325, 0.0325},
        // Types sharing rows, and the rows type 9 lacks.
        {10, "750", "10", "", "", "0.30", 0.30, 0.30},
        {9, "750", "10", "", "", "Unknown", 1000, 10},
        {3, "830", "50", "", "", "Unknown", 1000, 0.27},
        {7, "600", "200", "", "", "6.0", 6.0, 3.0},
        {6, "1200", "500", "", "", "8.0", 8.0, 1.5},
        // No slit, and slit 10 where the table has no cell.
        {2, "600", "geen", "", "", "1.2", 1.2, 0.8},
        {1, "300", "10", "", "", "Unknown", 1000, 2.5},
        // Type 4, grating 200: the narrower entry with "1.7" in the detector text.
        {4, "200", "50", "", "NIR 256", "6.0-8.0", 7.0, 7.0},
        {4, "200", "50", "", "NIR 256 1.7", "6.0", 6.0, 6.0},
        {4, "200", "100", "", "NIR 256 1.7", "12.0", 12.0, 6.0},
        // Unknown combinations and detector types.
        {1, "999", "50", "", "", "Unknown", 1000, 10},
        {1, "999", "50", "VIS", "", "Unknown", 1150, 11.5},
        {2, "600", "30", "", "", "Unknown", 1000, 0.8},
        {0, "600", "50", "", "", "Unknown", 1000, 10},
        {11, "600", "50", "", "", "Unknown", 1000, 10},
        // Type 8 answers 9999 for anything.
        {8, "1200", "50", "", "", "9999", 9999, 9999},
        {8, "", "", "UV", "", "9999", 11498.85, 11498.85},
    };
    for (const Case &c : cases) {
        setBench(c.type, c.grating, c.slit, c.lens, c.detector);
        // Both outputs start at -1, so a call that leaves one unset fails the comparison.
        double narrow = -1;
        double slit = -1;
        // Every case, known or not, expects a return of 0; unknown benches show only through the
        // Unknown text and the 1000 width.
        EXPECT_EQ(service::GetExpectedFWHM(narrow, slit), 0);
        // Names the case in each failure message, since one loop covers all rows.
        const std::string what = std::to_string(c.type) + " " + c.grating + " " + c.slit + " " + c.lens + " " + c.detector;
        EXPECT_EQ(BenchInfo.FwhmSlitText(), QLatin1String(c.slitText)) << what;
        EXPECT_NEAR(slit, c.slit_, 1e-9) << what;
        EXPECT_NEAR(narrow, c.narrow, 1e-9) << what;
    }
}

TEST(BenchInfoLines, LaterLinesBySerialAndDigits)
{
    struct Case {
        const char *serial;
        bool later;
    } cases[] = {{"5800001", true}, {"5800000", false}, {"5813999", true}, {"5814001", false},
                 {"6005123", true}, {"58A0001", false}, {"", false}};
    // By the cases: 5800000 is not later but 5800001 is; 5813999 is later but 5814001 is not;
    // 6005123 is later. A letter anywhere, or an empty serial, gives false.
    for (const Case &c : cases)
        EXPECT_EQ(service::BenchHasLaterLines(QLatin1String(c.serial)), c.later) << c.serial;
}

class TvdInfo : public ServiceFixture {
protected:
    void SetUp() override
    {
        ServiceFixture::SetUp();
        // Sets up the main UI state that ToggleLampOverlay and the menu checks below read.
        mainwindow::InitMainUi();
        chart.resize(1000, 600);
        mainwindow::CreateMainChartSeries(chart);
        mainwindow::SetMainChart(&chart);
        // The axis spans 200 to 1200, covering the 500 line of allpeaks.lit and the 600 line of
        // neon.lit written next.
        chart.bottomAxis().setMinMax(200, 1200);
        kit::WriteTextLines(dir.file("allpeaks.lit"), {"500 2000"});
        kit::WriteTextLines(dir.file("neon.lit"), {"600 2000"});
        // Points the service slot of the entries, which the overlay toggle and the info click
        // receive, at this fixture's entry.
        entries.service = &entry;
    }
    void TearDown() override
    {
        // Clears the global chart pointer before the chart member is destroyed, so nothing later
        // reaches a freed chart.
        mainwindow::SetMainChart(nullptr);
        BenchInfo = {};
        ServiceFixture::TearDown();
    }
    // Bench folder for serial 5800123 with grating code AB: the first five digits plus xx, then
    // "data" followed by serial and code.
    QString benchFolder() const { return share() + "/benches/58001xx/data 5800123AB"; }
    static QStringList filesBelow(const QString &folder)
    {
        QStringList files;
        QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
        return files;
    }

    platform::Chart chart;
    service::ServiceApplicationEntry entry;
    mainwindow::ApplicationEntries entries;
};

TEST_F(TvdInfo, AKnownBenchDrawsTheCalOverlayWithItsWidthsWithoutAsking)
{
    // Type 3, 1200 lines/mm, 25 um: 0.25 nm with the slit, 0.15 nm for the narrowest entrance.
    setBench(3, "1200", "25");
    // The widths come from GetExpectedFWHM for this known bench, so no dialog is expected.
    mainwindow::ToggleLampOverlay(mainwindow::LampOverlay::Cal, entries);
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join('\n').toStdString();
    const platform::ChartSeries &slit = chart.series(mainwindow::FirstLampSeries);
    const platform::ChartSeries &fibre = chart.series(mainwindow::FirstLampSeries + 1);
    ASSERT_EQ(slit.count(), 6);
    ASSERT_EQ(fibre.count(), 6);
    // The 500 line from allpeaks.lit is drawn as six points. Points 1 and 3 sit at 500 minus and
    // plus 0.25 for the slit series, and 500 minus and plus 0.15 for the fibre series: the two
    // widths of the lookup.
    EXPECT_NEAR(slit.x(1), 499.75, 1e-9);
    EXPECT_NEAR(slit.x(3), 500.25, 1e-9);
    EXPECT_NEAR(fibre.x(1), 499.85, 1e-9);
    EXPECT_NEAR(fibre.x(3), 500.15, 1e-9);
    EXPECT_DOUBLE_EQ(slit.y(2), 15000);
}

TEST_F(TvdInfo, TheHiddenItemShowsTheWindowWhichEnablesTheLampLineMenu)
{
    service::RegisterService();
    QStringList registered;
    for (const mainwindow::FormEntry &f : mainwindow::FormList())
        registered << f.className;
    for (const char *name : {"TTvdInfo", "TfrmSVRTvd", "TfrmKR4107SVR"})
        EXPECT_TRUE(registered.contains(QLatin1String(name))) << name;

    service::TTvdInfo form;
    // Disabled first, so the check below proves the click enables the lamp-line item while leaving
    // it hidden.
    core::MainUi().setEnabled(ui::loadlit, false);
    mainwindow::TorvadinInfo1Click(entries);
    EXPECT_TRUE(form.isVisible());
    EXPECT_FALSE(form.isModal());
    EXPECT_TRUE(core::MainUi().enabled(ui::loadlit));
    EXPECT_FALSE(core::MainUi().visible(ui::loadlit));
    form.close();
}

TEST_F(TvdInfo, ClosingSavesTheMemoIntoAnExistingBenchFolderOnly)
{
    service::TTvdInfo form;
    form.Memo1->setPlainText("eerste regel\ntweede regel");
    setBench(3, "1200", "25");
    BenchInfo.BenchSerial() = "5800123";
    BenchInfo.GratingCode() = "AB";

    // No folder for the bench: nothing saved, nothing told.
    form.FormClose();
    EXPECT_TRUE(filesBelow(share()).isEmpty());
    EXPECT_TRUE(dialogs.shown().isEmpty());

    ASSERT_TRUE(QDir().mkpath(benchFolder()));
    form.FormClose();
    // Saved as Info<serial>.txt inside the bench folder, each memo line ended with CRLF.
    EXPECT_EQ(bytes(benchFolder() + "/Info5800123.txt"), QByteArray("eerste regel\r\ntweede regel\r\n"));

    // No bench imported: no serial, nothing saved.
    QFile::remove(benchFolder() + "/Info5800123.txt");
    BenchInfo.BenchSerial().clear();
    form.FormClose();
    EXPECT_TRUE(filesBelow(share()).isEmpty());
}

TEST_F(TvdInfo, ABenchSerialThatIsNoSafeNamePartSavesNothing)
{
    // Folders laid out so that the serial's path would lead out of the bench folder to
    // benches/x.txt.
    ASSERT_TRUE(QDir().mkpath(share() + "/benches/58001xx/data 58001"));
    ASSERT_TRUE(QDir().mkpath(share() + "/benches/xAB/Info58001"));
    service::TTvdInfo form;
    form.Memo1->setPlainText("memo");
    // A serial or a grating code holding path separators must produce no file, even though the
    // folders the combined path would reach exist.
    BenchInfo.BenchSerial() = "58001/../../x";
    BenchInfo.GratingCode() = "AB";
    form.FormClose();
    BenchInfo.BenchSerial() = "5800123";
    BenchInfo.GratingCode() = "/..";
    form.FormClose();
    EXPECT_TRUE(filesBelow(share()).isEmpty()) << filesBelow(share()).join('\n').toStdString();
}

TEST_F(TvdInfo, ClosingSwitchesOffOnlyTheOverlaysThatAreOn)
{
    setBench(3, "1200", "25");
    mainwindow::ToggleLampOverlay(mainwindow::LampOverlay::Cal, entries);
    ASSERT_TRUE(core::MainUi().checked(ui::Cal1));
    ASSERT_FALSE(core::MainUi().checked(ui::Neon1));
    service::TTvdInfo form;
    // FormClose turns off only the overlays that are checked; Neon, already off, is left alone
    // rather than toggled.
    form.FormClose();
    EXPECT_FALSE(core::MainUi().checked(ui::Cal1));
    EXPECT_FALSE(chart.series(mainwindow::FirstLampSeries).visible());
    // Neon stays off: its command would have switched it on.
    EXPECT_FALSE(core::MainUi().checked(ui::Neon1));
    // FirstLampSeries + 2 is checked as the neon series, alongside its menu item.
    EXPECT_FALSE(chart.series(mainwindow::FirstLampSeries + 2).visible());

    mainwindow::ToggleLampOverlay(mainwindow::LampOverlay::Neon, entries);
    ASSERT_TRUE(core::MainUi().checked(ui::Neon1));
    form.FormClose();
    EXPECT_FALSE(core::MainUi().checked(ui::Neon1));
    EXPECT_FALSE(core::MainUi().checked(ui::Cal1));
}

} // namespace benchinfo_test
