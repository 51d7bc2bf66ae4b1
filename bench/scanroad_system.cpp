// The scan road on the real clock: the real main window, offscreen, with eight virtual instruments
// of one detector type at their shortest integration time, measuring in absorbance with a
// smoothing of half width 5 and the saved dark subtracted, for a fixed time of wall clock. For
// each detector type it prints what the instruments could have delivered in that time (capacity:
// one scan every averages x the larger of the integration time and the detector's scan time, for
// each instrument the load measures with), the scans they took, the scans processed, the window
// thread's CPU time per processed scan, the delay from a scan being ready to its processing, and
// the chart's and the status bars' repaints.
// Then, on the first detector type, the same instruments running a history time series of eight
// functions (two each of integral, expression, peak and view spectrum, one per channel, a row
// saved at every scan; every channel named by a function, so that all eight measure), with its
// charts and without graphics: the same figures. And the same for a colour time series of eight
// parameters (L*, a*, b*, dE, X, Y, h, C) and an irradiance time series of eight functions (twice
// each the colour temperature, an integral, a peak wavelength and the illuminance), one function
// per channel, a row saved whenever a millisecond has passed. Every run saves with "Create Backup
// File", once on its fresh output file and once on the file grown to 50 MB (and its copy beside
// it) before the scans come, as after hours of rows.
//
// Usage: scanroad_system [seconds = 5] [detector types = 5 3 1]
// Held to two cores: taskset -c 0,1 scanroad_system
#include "colour/coosettings.h"
#include "core/acquisition/startstop.h"
#include "core/settings/irrtimesettings.h"
#include "state/settingsfiles.h"
#include "core/device/detectorlimits.h"
#include "history/THisdrawForm.h"
#include "history/historyapplication.h"
#include "history/historydefinitions.h"
#include "history/timeseriesoutput.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/window/TChannelStatusBar.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "platform/chart/chart.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "scripted_dialogs.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/numtext.h"
#include "state/uinames.h"
#include "state/windowmodel.h"
#include "temp_workdir.h"
#include "timeseriesruns.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTimer>
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

namespace virt = platform::virt;
using core::global;

namespace {

constexpr int kChannels = 8;

// Counts the paints of the status bars.
class PaintCounter : public QObject {
public:
    bool eventFilter(QObject *watched, QEvent *e) override
    {
        paints += e->type() == QEvent::Paint;
        return QObject::eventFilter(watched, e);
    }
    int paints = 0;
};

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[static_cast<std::size_t>(p * double(values.size() - 1))];
}

double threadSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

enum class Load {
    Absorbance,
    HistoryCharts,
    HistoryNoGraphics,
    ColourCharts,
    ColourNoGraphics,
    IrradianceCharts,
    IrradianceNoGraphics
};

bool withCharts(Load load)
{
    return load == Load::HistoryCharts || load == Load::ColourCharts || load == Load::IrradianceCharts;
}

const char *loadName(Load load)
{
    switch (load) {
    case Load::Absorbance: return "absorbance";
    case Load::HistoryCharts: return "history run with charts";
    case Load::HistoryNoGraphics: return "history run without graphics";
    case Load::ColourCharts: return "colour run with charts";
    case Load::ColourNoGraphics: return "colour run without graphics";
    case Load::IrradianceCharts: return "irradiance run with charts";
    case Load::IrradianceNoGraphics: return "irradiance run without graphics";
    }
    return "";
}

// The history run's eight functions, function f on channel f, saving a row at every scan.
void DefineHistoryRun(bool charts, const QString &folder)
{
    core::Global &g = global;
    const std::array<const char *, 2> expressions{"m(456)*2+s2(600)", "log10(s3(500)/s6(700))"};
    g.HcfFunctions = {};
    for (int f = 0; f < kChannels; ++f) {
        core::Global::HCFrecord &h = g.HcfFunctions[static_cast<std::size_t>(f)];
        h = bench::RunHistoryFunction(f, static_cast<uint8_t>(f));
        if (h.FunctionType == 2)
            h.Expression = QString::fromLatin1(expressions[static_cast<std::size_t>(f - 2)]);
    }
    g.HistorySave = 1;
    g.HistorySaveEvery = 0;
    g.HistoryOutputFile = folder + QStringLiteral("/History.dat");
    g.HistoryNoDisplay = !charts;
    g.HistoryCreateBackup = true;
    history::SaveHistorySettings();
}

// The colour run's eight parameters, function f on channel f, shown over 10 s; the settings file
// every colour start reads.
void DefineColourRun(bool charts, const QString &folder)
{
    core::Global &g = global;
    const std::array<uint8_t, kChannels> parameters{0, 1, 2, 3, 7, 8, 10, 11};
    g.CooTimeFunctions = {};
    for (int f = 0; f < kChannels; ++f) {
        core::Global::COOTIMErecord &c = g.CooTimeFunctions[static_cast<std::size_t>(f)];
        c.Channel = static_cast<uint8_t>(f);
        c.Parameter = parameters[static_cast<std::size_t>(f)];
        c.DisplayTime = 10;
        c.TimeUnit = 0;
    }
    g.CooTimeSave = true;
    g.CooTimeSaveEvery = 0;
    g.CooTimeOutputFile = folder + QStringLiteral("/CooTime.dat");
    g.CooTimeNoDisplay = !charts;
    g.CooTimeCreateBackup = true;
    colour::WriteColorTimeSettings(core::SettingsPath(QStringLiteral("cootime.ini")), colour::CurrentColorTimeSettings());
}

// The irradiance run's eight functions, function f on channel f, shown over 10 s, on channels
// calibrated for irradiance; the settings file every irradiance start reads.
void DefineIrradianceRun(bool charts, const QString &folder)
{
    core::Global &g = global;
    for (int f = 0; f < kChannels; ++f)
        g.IrrTimeFunctions[static_cast<std::size_t>(f)] = bench::RunIrradianceFunction(f, static_cast<uint8_t>(f));
    for (int ch = 0; ch < g.NrOfChannels; ++ch) {
        const auto c = static_cast<std::size_t>(ch);
        std::fill(g.IntensityCalibration[c].begin(), g.IntensityCalibration[c].end(), 0.01);
        g.IntensityCalibrated[c] = true;
        g.IntCalIntegrationTime[c] = g.MeasConfigs[c].IntegrationTime;
        g.FiberDiameter[c] = 400;
    }
    g.IrrTimeSave = true;
    g.IrrTimeSaveEvery = 0;
    g.IrrTimeOutputFile = folder + QStringLiteral("/IrrTime.dat");
    g.IrrTimeNoDisplay = !charts;
    g.IrrTimeCreateBackup = true;
    core::WriteIrrTimeSettings(core::SettingsPath(QStringLiteral("irrtime62.ini")), core::CurrentIrrTimeSettings());
}

// The running series' output file and its copy grown by rows to size bytes, in the way the
// run writes them.
void growOutput(qint64 size)
{
    kit::AppendStream &file = history::TimeSeriesOutputFile();
    const QString row = QStringLiteral("14:05:31        1.50      ") + QStringLiteral("5.348E+5  ").repeated(8)
        + QStringLiteral("\r\n");
    const QString block = row.repeated(static_cast<qsizetype>((1 << 20) / row.size()));
    while (QFileInfo(file.path()).size() < size)
        history::AppendSecuredRow(file, block, u".bak");
}

void run(double seconds, int detectorType, Load load, qint64 grownTo = 0)
{
    testsupport::TempWorkDir dir;  // settings files of the devices land here
    testsupport::ScriptedDialogs dialogs;
    dialogs.acceptMessages(true);
    virt::Reset();
    global = core::Global{};
    for (int i = 1; i <= kChannels; ++i) {
        virt::InstrumentDeclaration instrument =
            detectorType == core::DetectorTCD1304
                ? virt::Tcd1304Instrument(QStringLiteral("SYS%1").arg(i), QStringLiteral("System %1").arg(i))
                : virt::InstrumentDeclaration{};
        instrument.serial = QStringLiteral("SYS%1").arg(i);
        instrument.name = QStringLiteral("System %1").arg(i);
        instrument.detectorType = static_cast<uint8_t>(detectorType);
        virt::AddInstrument(instrument);
    }
    mainwindow::CreateForms();
    mainwindow::TForm1 *form = mainwindow::Form1;

    // The user types the detector's shortest time; "to All" applies it to every channel. Each
    // channel has a saved dark and reference, smooths over 5 pixels and shows absorbance.
    core::WindowModel &ui = core::MainUi();
    const float shortest = core::MinIntegrationTime(0);
    ui.setText(ui::EditIntTime, kit::FixedText(shortest, 2));
    ui.setText(ui::editAverage, QStringLiteral("1"));
    ui.setChecked(ui::chkAll, true);
    ui.setChecked(ui::SubtractSavedDark1, true);
    for (int ch = 0; ch < global.NrOfChannels; ++ch) {
        global.SmoothingPixels[ch] = 5;
        std::fill(global.DarkData[ch].begin(), global.DarkData[ch].end(), 1900.0);
        std::fill(global.ReferenceData[ch].begin(), global.ReferenceData[ch].end(), 60000.0);
        global.DarkSaved[ch] = true;
        global.ReferenceSaved[ch] = true;
    }
    global.MeasMode = core::ModeAbsorbance;
    if (load != Load::Absorbance) {
        for (int ch = 0; ch < global.NrOfChannels; ++ch) {  // the run measures as the channels are set
            global.MeasConfigs[ch].IntegrationTime = shortest;
            global.MeasConfigs[ch].NrOfAverages = 1;
        }
        if (load == Load::HistoryCharts || load == Load::HistoryNoGraphics)
            DefineHistoryRun(withCharts(load), dir.path());
        else if (load == Load::ColourCharts || load == Load::ColourNoGraphics)
            DefineColourRun(withCharts(load), dir.path());
        else
            DefineIrradianceRun(withCharts(load), dir.path());
    }

    platform::Chart &chart = *mainwindow::MainChart();
    PaintCounter barPaints;
    for (mainwindow::TChannelStatusBar *bar : form->findChildren<mainwindow::TChannelStatusBar *>())
        bar->installEventFilter(&barPaints);

    // From a scan being ready (its time stamp, when the device finished it) to its processing.
    std::vector<double> delays;
    delays.reserve(400000);
    bool counting = true;
    core::hooks.ChannelScanProcessing = [&](uint8_t ch) {
        if (counting)
            delays.push_back(double(platform::GetTickCount10us() - global.ScanTimestamp[ch]) / 100.0);
    };

    uint64_t takenBefore = 0;
    for (const QString &serial : virt::Instruments())
        takenBefore += virt::ScansTaken(serial);
    const int replotsBefore = chart.replotCount();
    barPaints.paints = 0;
    double cpuBefore = threadSeconds();
    QElapsedTimer wall;
    wall.start();

    if (load == Load::Absorbance)
        core::StartStopbuttonClick(true);
    else if (load == Load::HistoryCharts || load == Load::HistoryNoGraphics)
        core::StartMeasuring1Click();
    else
        core::HandOverToTimeSeries(load == Load::ColourCharts || load == Load::ColourNoGraphics ? 1 : 2);
    if (load != Load::Absorbance && !global.TimeSeriesRunning) {
        std::printf("%s: the run did not start\n", loadName(load));
        std::exit(1);
    }
    const QString output = history::TimeSeriesOutputFile().path();
    if (grownTo > 0) {
        growOutput(grownTo);
        cpuBefore = threadSeconds();
        wall.start();
    }
    const qint64 sizeBefore = QFileInfo(output).size();
    // The capacity is that of the instruments measuring: a channel no function names is not armed.
    int measuring = global.NrOfChannels;
    if (load != Load::Absorbance)
        measuring = static_cast<int>(std::count(global.TimeSeriesChannels.begin(),
                                                global.TimeSeriesChannels.begin() + global.NrOfChannels, 1));
    double elapsed = 0;
    double cpu = 0;
    uint64_t taken = 0;
    int replots = 0;
    int paints = 0;
    QTimer::singleShot(static_cast<int>(seconds * 1000), qApp, [&] {
        counting = false;
        elapsed = double(wall.nsecsElapsed()) * 1e-9;
        cpu = threadSeconds() - cpuBefore;
        for (const QString &serial : virt::Instruments())
            taken += virt::ScansTaken(serial);
        taken -= takenBefore;
        replots = chart.replotCount() - replotsBefore;
        paints = barPaints.paints;
        if (load == Load::Absorbance)
            core::StartStopbuttonClick(true);
        else if (history::HisdrawForm)
            history::HisdrawForm->ExitbtnClick();
        qApp->quit();
    });
    qApp->exec();

    const std::size_t processed = delays.size();
    const double scanMs = std::max<double>(global.MeasConfigs[0].IntegrationTime,
                                           core::DetectorScanTime(static_cast<uint8_t>(detectorType))) *
                          std::max<uint32_t>(global.MeasConfigs[0].NrOfAverages, 1);
    const double capacity = double(measuring) * elapsed * 1000.0 / scanMs;

    const char *what = loadName(load);
    std::printf("detector type %d, %s: %d of %d channels measuring at %.2f ms, %.2f ms a scan, %.2f s of wall clock\n",
                detectorType, what, measuring, global.NrOfChannels, double(global.MeasConfigs[0].IntegrationTime), scanMs, elapsed);
    if (load != Load::Absorbance) {
        const QString copy = history::WithExtension(output, QStringLiteral(".bak"));
        std::printf("  output file %.1f -> %.1f MB, its copy %s\n", double(sizeBefore) / (1 << 20),
                    double(QFileInfo(output).size()) / (1 << 20),
                    kit::ReadFileBytes(copy) == kit::ReadFileBytes(output) ? "equal" : "DIFFERENT");
    }
    std::printf("  capacity %.0f scans, taken %llu, processed %zu = %.1f %% of capacity\n", capacity,
                static_cast<unsigned long long>(taken), processed, capacity > 0 ? 100.0 * double(processed) / capacity : 0.0);
    std::printf("  window thread: %.1f us CPU per processed scan (%.0f %% busy)\n",
                processed ? cpu * 1e6 / double(processed) : 0.0, 100.0 * cpu / elapsed);
    std::printf("  ready to processing: median %.2f ms, 99th percentile %.2f ms\n", percentile(delays, 0.5),
                percentile(delays, 0.99));
    std::printf("  repaints per second: chart %.1f, each status bar %.1f\n",
                double(replots) / elapsed, double(paints) / double(global.NrOfChannels) / elapsed);
    core::hooks.ChannelScanProcessing = nullptr;
    mainwindow::FreeForms();
    virt::Reset();
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    history::RegisterHistory();
    const double seconds = argc > 1 ? std::atof(argv[1]) : 5.0;
    std::vector<int> types;
    for (int i = 2; i < argc; ++i)
        types.push_back(std::atoi(argv[i]));
    if (types.empty())
        types = {core::DetectorTCD1304, core::DetectorSonyILX554, core::DetectorHam8378};
    for (const int type : types)
        run(seconds, type, Load::Absorbance);
    for (const Load load : {Load::HistoryCharts, Load::HistoryNoGraphics, Load::ColourCharts, Load::ColourNoGraphics,
                            Load::IrradianceCharts, Load::IrradianceNoGraphics})
        for (const qint64 grownTo : {qint64(0), qint64(50) << 20})
            run(seconds, types.front(), load, grownTo);
    return 0;
}
