#include "core/acquisition/startstop.h"
#include "history_series.h"
#include "chart_values.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "modes/TStoreToRamF.h"
#include "modes/modesapplication.h"
#include "platform/chart/chart.h"
#include "platform/chart/chartsurface.h"
#include "platform/memory.h"
#include "program_fixture.h"
#include "scanroad_fixture.h"
#include "state/kit/numtext.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace storetoram_test {

using core::global;
using core::hooks;
using core::MainUi;
using modes::TStoreToRamF;

namespace virt = platform::virt;

const QString kFirmware = "The Store To Ram application needs firmware version 20 or later!\r"
                          "You can verify your firmware version in the aboutbox.\r"
                          "Please update your firmware. You can download a utility from our\r"
                          "website to perform the update. Please note that you need a PC with\r"
                          "a serial port and the correct cable to do this.";

// Two instruments, RA on channel 0 and RB on channel 1, and the window shown.
class StoreToRam : public scanroad::ScanRoadTest {
protected:
    void SetUp() override
    {
        ScanRoadTest::SetUp();
        begin();
    }
    void TearDown() override
    {
        form.reset();
        platform::SetAvailableMemory(std::nullopt);
        ScanRoadTest::TearDown();
    }
    void begin(const QString &firmware = "001.020.000.000")
    {
        form.reset();
        reset();
        mainwindow::InitMainUi();
        virt::InstrumentDeclaration a = instrument("RA");
        a.firmwareVersion = firmware;
        ASSERT_TRUE(virt::AddInstrument(a));
        ASSERT_TRUE(virt::AddInstrument(instrument("RB")));
        startUp();
        ASSERT_EQ(global.ChannelActive[0], 1);
        ASSERT_EQ(global.ChannelActive[1], 1);
        form = std::make_unique<TStoreToRamF>();
        form->show();
        dialogs.clear();
    }
    // Start with these texts; every dialog it shows is expected in turn.
    void start(const QString &scans, const QString &intTime = "5", const QStringList &expected = {})
    {
        form->NrofRamscans->setText(scans);
        form->EdtIntTime->setText(intTime);
        // A refusal is a timed box that asks nothing.
        for (const QString &text : expected)
            if (!text.contains(" is not a valid value ("))
                dialogs.answer(text);
        dialogs.clear();
        virt::ClearCallLog();
        form->StartButton1->click();
        EXPECT_EQ(dialogs.shown(), expected);
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
    static QStringList ramCalls()
    {
        return calls({"QVX_GetVersionInfo", "QVX_PrepareMeasure", "QVX_Measure", "QVX_StopMeasure"});
    }
    static QStringList armed(const QString &serial)
    {
        return {call("QVX_GetVersionInfo", serial), call("QVX_PrepareMeasure", serial), measure(serial, 1)};
    }
    bool mainStartEnabled() const { return MainUi().enabled("StartStopbutton"); }

    std::unique_ptr<TStoreToRamF> form;
};

TEST_F(StoreToRam, StartRefusesOrArmsTheChannelsDevice)
{
    const QString version = call("QVX_GetVersionInfo", "RA");
    struct Case {
        const char *what;
        QString firmware;
        std::function<void()> before;
        QString scans;
        QStringList shown;
        bool asked, armed;  // the version asked, the device armed
    };
    const Case cases[] = {
        {"an inactive channel", "001.020.000.000",
         [this] {
             global.ChannelActive[1] = 0;
             form->ChanSelectBox->setCurrentIndex(1);
         },
         "30", {}, false, false},
        {"the version call fails", "001.020.000.000",
         [] { virt::InjectFault({"QVX_GetVersionInfo"}); }, "30", {"Error in QVX_GetVersionInfo", kFirmware}, true,
         false},
        {"firmware 19", "001.019.000.000", {}, "30", {kFirmware}, true, false},
        {"firmware unreadable", "001.0a0.000.000", {}, "30", {kFirmware}, true, false},
        {"firmware 20", "001.020.000.000", {}, "30", {}, true, true},
        // A count that is no whole number is refused, naming the range.
        {"a count that is no integer", "001.020.000.000", {}, "3x", {"3x is not a valid value (1 to 65504)."}, true,
         false},
        {"a count with a fraction", "001.020.000.000", {}, "2,5", {"2,5 is not a valid value (a whole number from 1 to 65504)."}, true,
         false},
        {"buffers beyond the memory", "001.020.000.000", [] { platform::SetAvailableMemory(1000); }, "30",
         {"Not enough memory!"}, true, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        begin(c.firmware);
        platform::SetAvailableMemory(std::nullopt);
        if (c.before)
            c.before();
        start(c.scans, "5", c.shown);
        EXPECT_EQ(ramCalls(), c.armed ? armed("RA") : c.asked ? QStringList{version} : QStringList());
        EXPECT_EQ(form->StartButton1->isEnabled(), !c.armed);
        EXPECT_EQ(mainStartEnabled(), !c.armed);
        EXPECT_EQ(global.MeasConfigs[0].StoreToRam, c.armed ? 30 : 0);
        EXPECT_EQ(global.StoreToRamCount, 0);
    }
}

TEST_F(StoreToRam, StartWritesTheRunIntoTheMeasurementConfiguration)
{
    // The integration time typed with a comma; averages become 1.
    global.MeasConfigs[0].NrOfAverages = 4;
    start("    30", "2,5");
    const core::MeasConfig &m = global.MeasConfigs[0];
    EXPECT_EQ(m.IntegrationTime, 2.5f);
    EXPECT_EQ(m.NrOfAverages, 1u);
    EXPECT_EQ(m.StoreToRam, 30);
    const core::MeasConfig *prepared = virt::PreparedConfig("RA");
    ASSERT_NE(prepared, nullptr);
    EXPECT_EQ(prepared->IntegrationTime, 2.5f);
    EXPECT_EQ(prepared->NrOfAverages, 1u);
    EXPECT_EQ(prepared->StoreToRam, 30);
    EXPECT_EQ(global.StoreToRamScans.size(), 30u);
    EXPECT_EQ(global.StoreToRamScans[29].size(), 2048u) << "StartPixel..StopPixel";

    // A time the detector cannot measure with, or one that is no number, is refused with the
    // detector's range and starts nothing.
    for (const char *time : {"abc", "0", "-5", "1e39"}) {
        SCOPED_TRACE(time);
        begin();
        global.MeasConfigs[0].IntegrationTime = 7;
        start("30", time, {QString::fromLatin1(time) + " is not a valid value (1.10 to 600000.00)."});
        EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, 7.0f);
        EXPECT_EQ(global.MeasConfigs[0].StoreToRam, 0);
        EXPECT_TRUE(form->StartButton1->isEnabled());
    }
}

// A count beyond what the device's memory keeps is told once in the window's words, the edit
// showing the count in use as it is told; that Start starts nothing, and the next one records the
// count shown.
TEST_F(StoreToRam, ACountBeyondTheMemoryIsToldWithTheCountInUse)
{
    const QString most = "The maximum number of scans is 65504 !", least = "The minimum number of scans is 1 !";
    const struct {
        const char *typed;
        QString told;
        QString shown;
        int recorded;
    } cases[] = {
        {"70000", most, "  65504", 65504}, {"1e39", most, "  65504", 65504},
        {"0", least, "      1", 1},        {"-5", least, "      1", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        begin();
        global.MeasConfigs[0].StopPixel = 9;  // small rows for 65504 scans
        form->NrofRamscans->setText(c.typed);
        form->EdtIntTime->setText("7");
        QString whileTold;
        dialogs.then(c.told, [&](const platform::DialogRequest &) { whileTold = form->NrofRamscans->text(); });
        virt::ClearCallLog();
        form->StartButton1->click();
        EXPECT_EQ(dialogs.shown(), QStringList{c.told});
        EXPECT_EQ(whileTold, c.shown);
        EXPECT_EQ(form->NrofRamscans->text(), c.shown);
        EXPECT_EQ(ramCalls(), QStringList{call("QVX_GetVersionInfo", "RA")}) << "nothing armed";
        EXPECT_TRUE(form->StartButton1->isEnabled());
        EXPECT_TRUE(mainStartEnabled());

        dialogs.clear();
        virt::ClearCallLog();
        form->StartButton1->click();
        EXPECT_EQ(dialogs.shown(), QStringList()) << "told once";
        EXPECT_EQ(ramCalls(), armed("RA"));
        EXPECT_EQ(virt::PreparedConfig("RA")->StoreToRam, c.recorded);
        ASSERT_EQ(global.StoreToRamScans.size(), static_cast<std::size_t>(c.recorded));
        EXPECT_EQ(global.StoreToRamScans[0].size(), 10u);
    }
}

TEST_F(StoreToRam, StartEndsARunningMeasurementOrTimeSeriesFirst)
{
    core::StartStopbuttonClick(true);
    pass(20);
    ASSERT_EQ(caption(), "Stop");
    start("30");
    EXPECT_EQ(ramCalls(), QStringList({call("QVX_GetVersionInfo", "RA"), call("QVX_StopMeasure", "RA"),
                                       call("QVX_StopMeasure", "RB"), call("QVX_PrepareMeasure", "RA"),
                                       measure("RA", 1)}));
    EXPECT_EQ(caption(), "Start");

    // A history series (its main window shows "Start") ends as its Exit ends it: its channels
    // stopped, its file closed, before the channel alone is armed.
    form->StopButton1->click();
    modestest::HistorySeries series;
    ASSERT_TRUE(series.start(dir.file("History.dat")));
    pass(20);
    ASSERT_GT(series.lines(), 36) << "rows of the running series";
    start("30");
    series.expectEnded();
    EXPECT_EQ(ramCalls(), QStringList({call("QVX_GetVersionInfo", "RA"), call("QVX_StopMeasure", "RA"),
                                       call("QVX_StopMeasure", "RB"), call("QVX_PrepareMeasure", "RA"),
                                       measure("RA", 1)}));
    EXPECT_EQ(caption(), "Start");
    EXPECT_FALSE(mainStartEnabled());
    const qsizetype lines = series.lines();
    virt::ClearCallLog();
    pass(50);
    EXPECT_EQ(series.lines(), lines) << "no row after the start";
    for (const QString &c : calls({"QVX_PrepareMeasure", "QVX_Measure"}))
        EXPECT_FALSE(c.contains(QStringLiteral("(%1").arg(handle("RB")))) << c.toStdString() << ": the series' slave idle";

    // A paused series ends the same way.
    form->StopButton1->click();
    modestest::HistorySeries paused;
    ASSERT_TRUE(paused.start(dir.file("Paused.dat")));
    pass(20);
    paused.form->StartPauseButtonClick();
    ASSERT_FALSE(core::global.TimeSeriesIdle);
    start("30");
    paused.expectEnded();
    EXPECT_FALSE(mainStartEnabled());
}

TEST_F(StoreToRam, DriverErrorsOfTheStartAreToldAndTheStartGoesOn)
{
    struct Case {
        virt::Fault fault;
        QString shown;
    };
    const Case cases[] = {
        {{"QVX_PrepareMeasure"}, "Error in QVX_PrepareMeasData, code -13"},
        {{"QVX_Measure", platform::QVX_ERR_INVALID_PARAMETER}, "Meas.Status: invalid parameter"},
        {{"QVX_Measure"}, "Meas.Status: start failed, code: -13"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.shown.toStdString());
        begin();
        virt::InjectFault(c.fault);
        start("30", "5", {c.shown});
        EXPECT_EQ(ramCalls(), armed("RA"));
        EXPECT_FALSE(form->StartButton1->isEnabled()) << "until a block arrives or Stop";
    }
}

TEST_F(StoreToRam, ABlockFillsTheThreeChartsAndEnablesStart)
{
    start("30", "5");
    pass(200);
    EXPECT_EQ(form->NrofRamscans->text(), "     30");
    EXPECT_TRUE(form->StartButton1->isEnabled());
    EXPECT_FALSE(mainStartEnabled()) << "until the window closes";

    EXPECT_TRUE(form->ScrollBar1->isVisible());
    EXPECT_EQ(form->ScrollBar1->minimum(), 0);
    EXPECT_EQ(form->ScrollBar1->maximum(), 29);
    EXPECT_EQ(form->ScrollBar1->pageStep(), 10);
    EXPECT_EQ(form->ScrollBar2->minimum(), 0);
    EXPECT_EQ(form->ScrollBar2->maximum(), 2047);

    // Scan 0 over all pixels; the trace of pixel 0 over the 30 scans, 5 ms apart.
    EXPECT_EQ(testsupport::Values(form->FastLineSeries1->yValues()), global.StoreToRamScans[0]);
    const std::vector<double> &w = global.WavelengthData[0];
    EXPECT_EQ(testsupport::Values(form->FastLineSeries1->xValues()), std::vector<double>(w.begin(), w.begin() + 2048));
    ASSERT_EQ(form->FastLineSeries2->count(), 30);
    EXPECT_EQ(form->FastLineSeries2->x(1), 5);
    EXPECT_EQ(form->FastLineSeries2->x(29), 145);
    EXPECT_EQ(form->FastLineSeries2->y(29), global.StoreToRamScans[29][0]);
    EXPECT_EQ(form->Chart_2D2->bottomAxis().title(), "Time [ms] (1/1)");
    EXPECT_EQ(form->Chart_2D2->bottomAxis().maximum(), 145);
    EXPECT_EQ(form->Chart_2D1->leftAxis().maximum(), 66000) << "the 16-bit ADC";
    EXPECT_EQ(form->EdtMeasNum->text(), "  1");
    EXPECT_EQ(form->EdtDeltaTime->text(), "   0.00");
    EXPECT_EQ(form->edtpixel->text(), "  1");

    // Every 21st pixel of every scan.
    EXPECT_EQ(form->Series1->count(), 98 * 30);
    EXPECT_EQ(form->Chart_3D->bottomAxis().title(), "Wavelength [nm] (1/21)");
    EXPECT_EQ(form->Chart_3D->depthAxis().title(), "Time [ms] (1/1)");
    EXPECT_EQ(form->Chart_3D->depthAxis().maximum(), 145);
    EXPECT_EQ(form->EdtLowWav->text(), kit::Format("%7.1f", {global.WavelengthData[0][0]}));
    EXPECT_EQ(form->EdtUpTime->text(), " 145.00");
    EXPECT_EQ(form->EdtUpCount->text(), "  66000");

    // The edits drive the surface.
    form->EdtUpTime->setText("50");
    form->ZoomBtn->click();
    EXPECT_EQ(form->Series1->count(), 98 * 11);
    EXPECT_EQ(form->EdtUpTime->text(), "  50.00");
    // A typed text that does not convert is told; its edit then shows the end in use.
    form->EdtLowWav->setText("abc");
    form->ZoomBtn->click();
    EXPECT_EQ(dialogs.shown(), QStringList{"abc is not a valid value (195.0 to 1074.2)."});
    EXPECT_EQ(form->EdtLowWav->text(), kit::Format("%7.1f", {global.WavelengthData[0][0]}));
    EXPECT_EQ(form->Series1->count(), 98 * 11);

    // A Start whose rows do not fit: the block is gone, the charts empty, Start usable again.
    platform::SetAvailableMemory(1000);
    start("30", "5", {"Not enough memory!"});
    EXPECT_EQ(form->Series1->count(), 0);
    EXPECT_EQ(form->FastLineSeries1->count(), 0);
    EXPECT_EQ(form->FastLineSeries2->count(), 0);
    EXPECT_FALSE(form->ScrollBar1->isVisible());
    EXPECT_TRUE(form->StartButton1->isEnabled());
    form->UnzoomBtn->click();
    form->ScrollBar1Scroll(modes::ScrollCode::Bottom, 0);
    EXPECT_EQ(form->Series1->count(), 0);
}

// A block whose scans are not evenly spaced (the first interval longer than the others): times
// and scans are converted by the block's own time stamps, so a Zoom with the edits as shown keeps
// the view, and Save Scans writes every scan of it.
TEST_F(StoreToRam, TimesAreTheBlocksOwnAndSaveScansWritesTheWholeRange)
{
    start("300", "10");
    pass(3500);
    ASSERT_EQ(global.StoreToRamCount, 300);
    // 12.77 ms to the second scan, 9.96 ms between the others: scan s > 0 at 12.77 + 9.96 (s - 1).
    std::vector<uint32_t> &stamps = global.StoreToRamTimestamps;
    for (std::size_t s = 1; s < stamps.size(); ++s)
        stamps[s] = stamps[0] + 1277 + 996 * static_cast<uint32_t>(s - 1);
    const QString lastTime = "2980.85";  // 12.77 + 298 x 9.96

    struct Case {
        const char *what;
        const char *lowWav;
    } const cases[] = {{"the edits as shown", nullptr}, {"a wavelength Lower of 500", "500"}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        form->UnzoomBtn->click();
        ASSERT_EQ(form->EdtUpTime->text(), lastTime);
        if (c.lowWav)
            form->EdtLowWav->setText(c.lowWav);
        form->ZoomBtn->click();
        EXPECT_EQ(form->EdtLowTime->text(), "   0.00");
        EXPECT_EQ(form->EdtUpTime->text(), lastTime);
        EXPECT_EQ(form->Chart_3D->depthAxis().maximum(), 2980.85);
        EXPECT_TRUE(dialogs.shown().isEmpty());
    }
    // A typed time takes the scan nearest to it: 1000 ms lies between scans 100 (998.81) and
    // 101 (1008.77).
    form->EdtUpTime->setText("1000");
    form->ZoomBtn->click();
    EXPECT_EQ(form->EdtUpTime->text(), " 998.81");
    form->EdtUpTime->setText(lastTime);
    form->ZoomBtn->click();

    const QString folder = dir.file("scans");
    ASSERT_TRUE(QDir().mkpath(folder));
    dialogs.answerFiles("", {folder + "/zz.roh"});
    form->SaveBtn->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    const QStringList saved = QDir(folder).entryList({"*.roh"}, QDir::Files, QDir::Name);
    ASSERT_EQ(saved.size(), 300);
    EXPECT_EQ(saved.front(), "zz00001.roh");
    EXPECT_EQ(saved.back(), "zz00300.roh");
    // The last scan's comment file: its time since the first scan in microseconds.
    QFile comment(folder + "/zz00300.rcm");
    ASSERT_TRUE(comment.open(QIODevice::ReadOnly));
    EXPECT_EQ(comment.readAll(), QByteArray("   2980850\r\n"));
}

// Enter in any edit of the window presses no button: the block in memory stays, no new
// recording replaces it.
TEST_F(StoreToRam, EnterInAnEditStartsNoRecording)
{
    start("30", "5");
    pass(200);
    ASSERT_EQ(global.StoreToRamCount, 30);
    const std::vector<double> first = global.StoreToRamScans[0];
    virt::ClearCallLog();
    int edits = 0;
    for (QLineEdit *edit : form->findChildren<QLineEdit *>()) {
        if (!edit->isVisible())
            continue;
        SCOPED_TRACE(edit->objectName().toStdString());
        ++edits;
        QTest::keyClick(edit, Qt::Key_Return);
        EXPECT_EQ(ramCalls(), QStringList());
        EXPECT_TRUE(form->isVisible());
    }
    EXPECT_GE(edits, 8);
    pass(200);
    EXPECT_EQ(global.StoreToRamCount, 30);
    EXPECT_EQ(global.StoreToRamScans[0], first);
    EXPECT_TRUE(dialogs.shown().isEmpty());
}

TEST_F(StoreToRam, AFailedReadLeavesNoGapInTheBlock)
{
    virt::InjectFault({.call = "QVX_GetScopeData", .skip = 2});
    start("30", "5");
    pass(200);
    EXPECT_EQ(form->NrofRamscans->text(), "     29");
    ASSERT_EQ(form->FastLineSeries2->count(), 29);
    for (int s = 0; s < 29; ++s) {
        EXPECT_EQ(form->FastLineSeries2->x(s), 5 * s) << "scan " << s;
        EXPECT_GT(form->FastLineSeries2->y(s), 0) << "scan " << s;
    }
}

// A Start frees the block shown: stopped before the new block arrives, the recording leaves none,
// and the charts show none. Save Scans without scans says so and asks for no file.
TEST_F(StoreToRam, AStoppedRecordingShowsNoBlockAndSaveScansSaysWhy)
{
    const QString noScans = "There are no received scans to save.";
    start("30", "5");
    pass(200);
    ASSERT_EQ(form->FastLineSeries2->count(), 30);
    start("30", "5");
    form->StopButton1->click();
    pass(400);
    EXPECT_EQ(global.StoreToRamCount, 0) << "no block after the Stop";
    EXPECT_EQ(form->Series1->count(), 0);
    EXPECT_EQ(form->FastLineSeries1->count(), 0);
    EXPECT_EQ(form->FastLineSeries2->count(), 0);
    EXPECT_FALSE(form->ScrollBar1->isVisible());

    dialogs.answer(noScans);
    form->SaveBtn->click();
    EXPECT_EQ(dialogs.shown(), QStringList{noScans});
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

TEST_F(StoreToRam, StopAndClosingReturnTheDevicesToNormalScans)
{
    global.MeasConfigs[0].IntegrationTime = 12;
    global.MeasConfigs[0].NrOfAverages = 4;
    start("30", "7,5");
    form->StopButton1->click();
    EXPECT_EQ(ramCalls().mid(3), QStringList({call("QVX_StopMeasure", "RA"), call("QVX_PrepareMeasure", "RA")}));
    EXPECT_EQ(virt::PreparedConfig("RA")->StoreToRam, 0);
    EXPECT_EQ(virt::PreparedConfig("RA")->IntegrationTime, 7.5f) << "the recording's settings stay until the window closes";
    EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 1u);
    EXPECT_TRUE(form->StartButton1->isEnabled());
    EXPECT_FALSE(mainStartEnabled());

    virt::InjectFault({"QVX_StopMeasure"});
    virt::InjectFault({"QVX_PrepareMeasure"});
    dialogs.answer("error in QVX_StopMeasure, code -13").answer("error in PrepareMeasure, code -13");
    form->StopButton1->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);

    // Closing prepares every active channel for normal scans.
    global.MeasConfigs[1].StoreToRam = 5;
    virt::ClearCallLog();
    virt::InjectFault({.call = "QVX_PrepareMeasure", .serial = "RB"});
    dialogs.answer("error in PrepareMeasure, code -13");
    form->close();
    EXPECT_EQ(ramCalls(), QStringList({call("QVX_PrepareMeasure", "RA"), call("QVX_PrepareMeasure", "RB")}));
    EXPECT_EQ(global.MeasConfigs[1].StoreToRam, 0);
    EXPECT_TRUE(mainStartEnabled());
    EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, 12.0f) << "the settings of before the recording";
    EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 4u);

    // Closed while a recording is under way: the recording ends with it, and the window opens
    // again ready to start one.
    form->show();
    start("30", "7,5");
    ASSERT_FALSE(form->StartButton1->isEnabled());
    form->close();
    form->show();
    EXPECT_TRUE(form->StartButton1->isEnabled());
}

// Closed while its block is being recorded, the window stops the device as Stop does: the
// instrument measures nothing while the main window offers Start, and no block comes.
TEST_F(StoreToRam, ClosingDuringARecordingStopsItsDevice)
{
    start("30", "5");
    ASSERT_EQ(virt::State("RA"), virt::MeasureState::Scanning);
    virt::ClearCallLog();
    form->close();
    EXPECT_EQ(ramCalls().value(0), call("QVX_StopMeasure", "RA"));
    EXPECT_EQ(virt::State("RA"), virt::MeasureState::Idle);
    pass(400);
    EXPECT_EQ(global.StoreToRamCount, 0) << "no block after the window closed";
    EXPECT_EQ(virt::State("RA"), virt::MeasureState::Idle);
    EXPECT_TRUE(mainStartEnabled());
}

// Without a spectrometer (simulation) Start says once what simulation cannot do there; Stop and
// closing call no driver and say nothing.
TEST_F(StoreToRam, InSimulationStartSaysOnceThatItNeedsASpectrometer)
{
    form.reset();
    reset();
    mainwindow::InitMainUi();
    startUp();
    ASSERT_TRUE(global.SimulationMode);
    form = std::make_unique<TStoreToRamF>();
    form->show();
    dialogs.clear();
    const QString message = "Store To Ram records in the memory of a spectrometer: it cannot run in simulation mode.";
    start("30", "5", {message});
    EXPECT_TRUE(form->StartButton1->isEnabled());
    EXPECT_TRUE(mainStartEnabled());
    dialogs.clear();
    form->StopButton1->click();
    form->close();
    EXPECT_TRUE(dialogs.shown().isEmpty()) << dialogs.shown().join(" | ").toStdString();
    EXPECT_EQ(ramCalls(), QStringList());
    EXPECT_TRUE(mainStartEnabled());
}

// The whole program: the menu item opens the window, a block is browsed, closing gives the main
// Start/Stop back.
using StoreToRamProgram = testsupport::ProgramFixture;

TEST_F(StoreToRamProgram, ThroughTheMenuItem)
{
    modes::RegisterModes();
    ASSERT_TRUE(virt::AddInstrument(instrument("RP")));
    mainwindow::CreateForms();
    ASSERT_NE(mainwindow::Form1, nullptr);
    ASSERT_NE(modes::StoreToRamF, nullptr);
    QAction *item = nullptr;
    for (QAction *a : mainwindow::Form1->findChildren<QAction *>())
        if (a->text() == "Store To &Ram")
            item = a;
    ASSERT_NE(item, nullptr);
    ASSERT_TRUE(item->isVisible());
    item->trigger();
    TStoreToRamF &ram = *modes::StoreToRamF;
    ASSERT_TRUE(ram.isVisible());
    EXPECT_EQ(ram.NrofRamscans->text(), "    100");
    EXPECT_EQ(ram.ChanSelectBox->currentText(), global.ChannelNames[0]);

    ram.NrofRamscans->setText("40");
    ram.EdtIntTime->setText("5");
    ram.StartButton1->click();
    pass(250);
    EXPECT_EQ(ram.NrofRamscans->text(), "     40");
    EXPECT_FALSE(MainUi().enabled("StartStopbutton"));
    ram.ScrollBar1->triggerAction(QAbstractSlider::SliderToMaximum);
    EXPECT_EQ(ram.EdtMeasNum->text(), " 40");
    EXPECT_EQ(ram.EdtDeltaTime->text(), " 195.00");
    ram.ScrollBar2->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    EXPECT_EQ(ram.edtpixel->text(), "  2");
    ram.close();
    EXPECT_TRUE(MainUi().enabled("StartStopbutton"));
    EXPECT_EQ(virt::PreparedConfig("RP")->StoreToRam, 0);
}

// The whole program with three instruments, each seeing its own band: "Left channel" 200 to
// 405 nm, "Right channel" 500 to 705 nm and "Third" 350 to 420 nm, so that a block's wavelengths
// and a saved scan's coefficients tell whose it is. Instruments come and go through the driver.
class StoreToRamDeviceChange : public testsupport::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        modes::RegisterModes();
        const struct {
            const char *serial, *name;
            double c0, c1;
        } declared[] = {
            {"Left", "Left channel", 200, 0.1}, {"Right", "Right channel", 500, 0.1}, {"Third", "Third", 350, 0.0342}};
        for (const auto &d : declared) {
            virt::InstrumentDeclaration i = instrument(d.serial);
            i.name = d.name;
            i.coefficients = {d.c0, d.c1, 0, 0, 0};
            ASSERT_TRUE(virt::AddInstrument(i));
        }
        mainwindow::CreateForms();
        ASSERT_NE(mainwindow::Form1, nullptr);
        mainwindow::Form1->show();
        mainwindow::Form1->runHandler(QStringLiteral("StoreToRamMenuClick"));
        ASSERT_NE(modes::StoreToRamF, nullptr);
        ASSERT_TRUE(modes::StoreToRamF->isVisible());
        dialogs.acceptMessages(true);
    }
    static TStoreToRamF &ram() { return *modes::StoreToRamF; }
    static QStringList channelList()
    {
        QStringList names;
        for (int i = 0; i < ram().ChanSelectBox->count(); ++i)
            names << ram().ChanSelectBox->itemText(i);
        return names;
    }
    static void choose(const QString &name)
    {
        const int i = ram().ChanSelectBox->findText(name);
        ASSERT_GE(i, 0) << name.toStdString();
        ram().ChanSelectBox->setCurrentIndex(i);
        emit ram().ChanSelectBox->activated(i);
    }
    // A recording of `scans` scans on the instrument named, 10 ms apart unless said.
    static void record(const QString &name, int scans, const QString &time = "10")
    {
        choose(name);
        ram().NrofRamscans->setText(QString::number(scans));
        ram().EdtIntTime->setText(time);
        ram().StartButton1->click();
        ASSERT_TRUE(ram().Recording());
    }
    bool blockArrives() { return passUntil([] { return !ram().Recording(); }, 3000); }
    // The band the spectrum chart shows, in whole nm.
    static std::pair<long, long> shownBand()
    {
        const std::vector<double> x = testsupport::Values(ram().FastLineSeries1->xValues());
        if (x.empty())
            return {0, 0};
        return {std::lround(x.front()), std::lround(x.back())};
    }
    // The serial number, first coefficient and integration time a saved scan file holds (4-byte
    // floats: version, 9 serial characters, 64 name characters, 5 coefficients, the pixel range,
    // 21 more fields, the counts of the range, then the integration time).
    struct Saved {
        QString serial;
        float c0 = 0, time = 0;
        friend bool operator==(const Saved &, const Saved &) = default;
    };
    static Saved savedInstrument(const QString &path)
    {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            return {};
        const QByteArray bytes = f.readAll();
        const auto at = [&](int i) {
            float v = 0;
            if (bytes.size() >= 4 * (i + 1))
                std::memcpy(&v, bytes.constData() + 4 * i, 4);
            return v;
        };
        Saved saved;
        for (int i = 1; i <= 9 && at(i) != 0; ++i)
            saved.serial += QChar(static_cast<char16_t>(at(i)));
        saved.c0 = at(74);
        saved.time = at(100 + static_cast<int>(at(80) - at(79) + 1));
        return saved;
    }
    QString saveScans(const QString &name)
    {
        const QString folder = dir.file(name);
        EXPECT_TRUE(QDir().mkpath(folder));
        dialogs.answerFiles("", {folder + "/s.roh"});
        ram().SaveBtn->click();
        return folder + "/s00001.roh";
    }
    static QString gone(const QString &name, const QString &serial)
    {
        return QStringLiteral("Spectrometer \"%1\" (serial number %2) disconnected").arg(name, serial);
    }
};

// Third records while Left goes and comes back: the recording is armed anew on Third's channel
// and its block arrives, Third's own; the list follows the instruments, and a block whose
// instrument then moves is saved under its own serial number.
TEST_F(StoreToRamDeviceChange, ARecordingWhoseInstrumentStaysArrives)
{
    ASSERT_EQ(channelList(), QStringList({"Left channel", "Right channel", "Third"}));
    record("Third", 50);
    pass(100);
    dialogs.clear();
    // No message of the change holds the recording back: Third measures while it is up.
    bool recordingWhileTold = false;
    dialogs.then("disconnected", [&](const platform::DialogRequest &) {
        recordingWhileTold = virt::State("Third") == virt::MeasureState::Scanning;
    });
    ASSERT_TRUE(virt::Unplug("Left"));
    pass(50);
    EXPECT_TRUE(recordingWhileTold);
    EXPECT_EQ(channelList(), QStringList({"Right channel", "Third"}));
    EXPECT_EQ(ram().ChanSelectBox->currentText(), "Third");
    EXPECT_EQ(ram().EdtIntTime->text(), "10") << "the time typed for the instrument still chosen";
    ASSERT_TRUE(virt::Plug("Left"));
    ASSERT_TRUE(blockArrives()) << "recording since the Start";
    EXPECT_EQ(dialogs.shown(), QStringList{gone("Left channel", "Left")});
    EXPECT_EQ(global.StoreToRamCount, 50);
    EXPECT_EQ(ram().NrofRamscans->text(), "     50");
    EXPECT_EQ(shownBand(), std::make_pair(350L, 420L));
    EXPECT_EQ(channelList(), QStringList({"Left channel", "Right channel", "Third"}));
    EXPECT_EQ(virt::PreparedConfig("Third")->StoreToRam, 50);

    // Left and Right go: Third is on the first channel now, and its block is still its own.
    ASSERT_TRUE(virt::Unplug("Left"));
    ASSERT_TRUE(virt::Unplug("Right"));
    pass(50);
    ASSERT_EQ(channelList(), QStringList{"Third"});
    EXPECT_EQ(shownBand(), std::make_pair(350L, 420L));
    EXPECT_EQ(savedInstrument(saveScans("moved")), (Saved{"Third", 350, 10}));
}

// Third goes while it records: the recording ends with a word, Start is usable again, and a name
// chosen then records its own instrument.
TEST_F(StoreToRamDeviceChange, ARecordingWhoseInstrumentGoesEndsWithAMessage)
{
    record("Third", 2500);
    pass(100);
    dialogs.clear();
    ASSERT_TRUE(virt::Unplug("Third"));
    pass(50);
    EXPECT_EQ(dialogs.shown(), QStringList({gone("Third", "Third"),
                                            "Store To Ram recording stopped: its spectrometer was disconnected"}));
    EXPECT_FALSE(ram().Recording());
    EXPECT_TRUE(ram().StartButton1->isEnabled());
    EXPECT_EQ(channelList(), QStringList({"Left channel", "Right channel"}));

    record("Right channel", 20, "7.5");
    ASSERT_TRUE(blockArrives());
    EXPECT_EQ(global.StoreToRamCount, 20);
    EXPECT_EQ(shownBand(), std::make_pair(500L, 705L));
    EXPECT_EQ(savedInstrument(saveScans("right")), (Saved{"Right", 500, 7.5}));

    // Closed and opened again, Right measures with its own time again; the block keeps the
    // recording's.
    ram().close();
    mainwindow::Form1->runHandler(QStringLiteral("StoreToRamMenuClick"));
    ASSERT_NE(global.MeasConfigs[1].IntegrationTime, 7.5f);
    EXPECT_EQ(savedInstrument(saveScans("again")), (Saved{"Right", 500, 7.5}));
}

// "to All" ticked with 20 ms x 3 for every instrument; Left records at 10 ms (one average each)
// when Right goes: the edits keep what was typed for all, Third measures with it, and so does
// Left once the window is closed.
TEST_F(StoreToRamDeviceChange, AChangeDuringARecordingKeepsTheValuesTypedForAll)
{
    ram().close();
    MainUi().setChecked("chkAll", true);
    mainwindow::Form1->runHandler(QStringLiteral("chkAllClick"));
    MainUi().setText("EditIntTime", "20");
    mainwindow::Form1->runHandler(QStringLiteral("EditIntTimeExit"));
    MainUi().setText("editAverage", "3");
    mainwindow::Form1->runHandler(QStringLiteral("editAverageExit"));
    mainwindow::Form1->runHandler(QStringLiteral("StoreToRamMenuClick"));
    record("Left channel", 2500);
    pass(50);
    ASSERT_TRUE(virt::Unplug("Right"));
    pass(50);
    ASSERT_TRUE(ram().Recording());
    EXPECT_EQ(MainUi().text("EditIntTime"), "20.00");
    EXPECT_EQ(MainUi().text("editAverage"), "3");
    ASSERT_EQ(core::FixedText(global.DeviceIdentities[1].SerialNumber), "Third");
    EXPECT_EQ(global.MeasConfigs[1].IntegrationTime, 20.0f);
    EXPECT_EQ(global.MeasConfigs[1].NrOfAverages, 3u);
    ram().close();
    EXPECT_EQ(global.MeasConfigs[0].IntegrationTime, 20.0f);
    EXPECT_EQ(global.MeasConfigs[0].NrOfAverages, 3u);
}

} // namespace storetoram_test
