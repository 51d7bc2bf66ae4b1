// The whole program with three instruments: runs that go on while instruments go and come back,
// every one of them at some moment, each instrument finishing what the run asked of it or the
// user told what it did not.
#include "colour/colourapplication.h"
#include "core/settings/appsettings.h"
#include "files/spectrumfile70.h"
#include "history/THisdrawForm.h"
#include "history/historyapplication.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/irradianceapplication.h"
#include "mainwindow/window/TForm1.h"
#include "modes/TfrmLIBSProgress.h"
#include "modes/modesapplication.h"
#include "platform/chart/chart.h"
#include "platform/radiogroup.h"
#include "platform/tabcontrol.h"
#include "program_fixture.h"
#include "driven_now.h"
#include "settle.h"
#include "state/kit/binstream.h"
#include "state/kit/textfile.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QToolButton>
#include <map>
#include <optional>
#include <vector>

namespace runsoverchange_test {

using core::global;
using mainwindow::Form1;
namespace virt = platform::virt;

class RunsOverChange : public testsupport::ProgramFixture {
protected:
    void SetUp() override
    {
        ProgramFixture::SetUp();
        history::RegisterHistory();
        irradiance::RegisterIrradiance();
        colour::RegisterColour();
        modes::RegisterModes();
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(virt::AddInstrument(instrument(serial(i))));
        // The first instrument holds an intensity calibration: 10 ms, a 600 um fibre, a factor
        // of 1 at every pixel.
        platform::DeviceConfig &memory = *virt::Eeprom(serial(0));
        memory.IrrCalIntTime = 10;
        memory.CalFiberDiameter = 600;
        for (std::size_t p = 0; p < std::size(memory.IrrCalFactors); ++p)
            memory.IrrCalFactors[p] = 1.0f;
        mainwindow::CreateForms();
        ASSERT_NE(Form1, nullptr);
        Form1->show();
        global.DataDir = dir.path() + "/data/";
        ASSERT_TRUE(QDir().mkpath(global.DataDir));
    }
    static QString serial(int i) { return QStringLiteral("RO") + QChar(u'A' + i); }
    testsupport::DrivenNow now;  // rows are written by the time of day
    static QString gone(int i)
    {
        return QStringLiteral("Spectrometer \"Bench %1\" (serial number %1) disconnected").arg(serial(i));
    }
    static void run(const char *handler)
    {
        platform::RunHandler([h = QString::fromLatin1(handler)] { Form1->runHandler(h); });
    }
    static bool stopped() { return core::MainUi().caption("StartStopbutton") == "Start"; }
    // Unplugs the instruments in this order, each told (the last one as the last of all).
    void unplug(std::initializer_list<int> which, bool lastOfAll = false)
    {
        int left = static_cast<int>(which.size());
        for (const int i : which) {
            dialogs.answer(--left == 0 && lastOfAll ? QStringLiteral("Spectrometer disconnected") : gone(i));
            ASSERT_TRUE(virt::Unplug(serial(i)));
            pass(300);
        }
    }
    void plug(std::initializer_list<int> which)
    {
        for (const int i : which) {
            ASSERT_TRUE(virt::Plug(serial(i)));
            pass(300);
        }
    }

    // The spectra saved so far by the serial number each file names, in the order of their scans
    // (a device change may number the files from the first free name again): the integration
    // delay (ticks) each was measured with.
    using Delays = std::map<QString, std::vector<uint32_t>>;
    static Delays spectraByInstrument()
    {
        std::map<QString, std::map<float, uint32_t>> byScanTime;
        for (const QString &name : QDir(global.DataDir).entryList({"*.ROH"}, QDir::Files)) {
            const QString path = global.DataDir + name;
            kit::BinaryReader in(path);
            EXPECT_EQ(in.readSingle(), 70.0f);
            const files::SpectrumFileV70 file = files::ReadChannelBlock(in, true, 7, path);
            byScanTime[QString::fromLatin1(file.SerialNumber).section(QChar(0), 0, 0)][file.ScanTimestamp] =
                file.IntegrationDelay;
        }
        Delays delays;
        for (const auto &[serial, scans] : byScanTime)
            for (const auto &[time, delay] : scans)
                delays[serial].push_back(delay);
        return delays;
    }
    static int spectraSaved(int i = -1)
    {
        int n = 0;
        for (const auto &[serial, delays] : spectraByInstrument())
            if (i < 0 || serial == RunsOverChange::serial(i))
                n += static_cast<int>(delays.size());
        return n;
    }
    // The delays of a run's first n measurements: 1.0 us to 5.0 us in 6 steps, each
    // Round(((d - 0.02) x 1000 + 20.84) x 6 / 125 + 0.5) ticks.
    static std::vector<uint32_t> firstDelays(int n)
    {
        const std::vector<uint32_t> all{49, 87, 125, 164, 202, 241};
        return {all.begin(), all.begin() + n};
    }

    // LIBS of kMeasurements measurements of one shot each, 50 ms between the shots, the delay
    // stepped from 1 us to 5 us, every measurement saved; Enable opens the progress window, in which Start is clicked and then
    // `during` acts. The window is closed after it.
    static constexpr int kMeasurements = 6;
    void libsRun(const std::function<void()> &during)
    {
        if (!stopped())
            run("StartStopbuttonClick");
        core::Global::TLibsSettings &s = global.LibsSettings;
        s.NrOfMeasurements = kMeasurements;
        s.TimeBetweenScans = 50;
        s.AutoSaveSpectra = true;
        s.VariableIntDelay = true;
        s.IntDelayFirst[0] = 1.0;
        s.IntDelayLast[0] = 5.0;
        core::SaveLibsIni();
        dialogs.answer("It is strongly recommended to set the spectrometers into syncmode");
        dialogs.then("frmLIBSProgress", [&](const platform::DialogRequest &) {
            modes::frmLIBSProgress->btnStart->click();
            during();
        }, platform::mrCancel);
        run("KR4107LibsEnable1Click");
    }
};

// --- LIBS -------------------------------------------------------------------------------------

// Every instrument unplugged two measurements into the run and plugged back a while later: the
// run goes on, and each instrument ends with its own count of spectra, without another word.
TEST_F(RunsOverChange, ALibsRunGoesOnOverAMomentWithoutInstruments)
{
    libsRun([&] {
        ASSERT_TRUE(passUntil([] { return spectraSaved() >= 6; }, 5000));
        unplug({0, 1, 2}, true);
        pass(2000);
        EXPECT_TRUE(stopped()) << "nothing measures without instruments";
        plug({2, 0, 1});
        EXPECT_FALSE(stopped()) << "the run goes on";
        ASSERT_TRUE(passUntil(stopped, 10000));
        const std::vector<uint32_t> all = firstDelays(kMeasurements);
        EXPECT_EQ(spectraByInstrument(), (Delays{{serial(0), all}, {serial(1), all}, {serial(2), all}}));
        pass(1000);
        EXPECT_EQ(spectraSaved(), 3 * kMeasurements) << "nothing after the end";
    });
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// One instrument unplugged during the run: plugged back before the others end, it goes on with
// its own count; plugged back after they ended, the end of the run has told what it performed.
TEST_F(RunsOverChange, AnInstrumentBackDuringALibsRunGoesOnWithItsCountOneBackLateIsToldAtTheEnd)
{
    for (const bool late : {false, true}) {
        SCOPED_TRACE(late ? "back after the others ended" : "back during the run");
        libsRun([&] {
            ASSERT_TRUE(passUntil([] { return spectraSaved(1) >= 2; }, 5000));
            unplug({1});
            const int performed = spectraSaved(1);
            if (late) {
                dialogs.answer(QStringLiteral("The LIBS run ended without spectrometer \"Bench %1\" (serial number %1): "
                                              "it performed %2 of %3 measurements")
                                   .arg(serial(1))
                                   .arg(performed)
                                   .arg(kMeasurements));
                ASSERT_TRUE(passUntil(stopped, 10000));
                EXPECT_EQ(dialogs.unanswered(), 0u) << "the end told";
            }
            plug({1});
            ASSERT_TRUE(passUntil(stopped, 10000));
            pass(1000);
            const std::vector<uint32_t> all = firstDelays(kMeasurements);
            EXPECT_EQ(spectraByInstrument(),
                      (Delays{{serial(0), all}, {serial(1), late ? firstDelays(performed) : all}, {serial(2), all}}));
        });
        EXPECT_EQ(dialogs.unanswered(), 0u);
        ASSERT_TRUE(QDir(global.DataDir).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(global.DataDir));
    }
}

// Every instrument waits for a trigger, three scans each, as External Trigger Setting leaves it;
// the laser's trigger comes every 50 ms. An instrument that comes during the run, or goes and
// comes back in it, takes one scan per trigger as the others do: each of its measurements at its
// own delay; Close gives every one its three scans again.
TEST_F(RunsOverChange, AnInstrumentThatComesDuringATriggeredLibsRunMeasuresEachMeasurementAtItsDelay)
{
    for (int ch = 0; ch < 3; ++ch) {
        global.MeasConfigs[ch].TriggerMode = platform::TriggerHardware;
        global.MeasConfigs[ch].TriggerSource = platform::SourceExternal;
        global.ScansPerTrigger[ch] = 3;
    }
    unplug({2});
    const auto laser = [](int ms) {
        for (int t = 0; t < ms; t += 50) {
            for (int i = 0; i < 3; ++i)
                if (virt::State(serial(i)) == virt::MeasureState::WaitingForTrigger)
                    virt::FireTrigger(serial(i));
            pass(50);
        }
    };
    libsRun([&] {
        laser(120);
        unplug({1});
        plug({2, 1});
        for (int t = 0; t < 100 && !stopped(); ++t)
            laser(100);
        EXPECT_TRUE(stopped());
        const std::vector<uint32_t> all = firstDelays(kMeasurements);
        EXPECT_EQ(spectraByInstrument(), (Delays{{serial(0), all}, {serial(1), all}, {serial(2), all}}));
    });
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(global.ScansPerTrigger[ch], 3) << "channel " << ch << " after Close";
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// LIBS with the laser triggering the spectrometers sets the first channel's instrument to its
// trigger input; every instrument unplugged and plugged back, Close gives each instrument the trigger it had before LIBS: none waits for a trigger.
TEST_F(RunsOverChange, ClosingLibsAfterEveryInstrumentCameBackGivesEachItsOwnTrigger)
{
    run("StartStopbuttonClick");
    global.LibsSettings.HardwareSetup = core::Global::LaserTriggersSpectrometer;
    core::SaveLibsIni();
    dialogs.answer("It is strongly recommended to set the spectrometers into syncmode");
    dialogs.then("frmLIBSProgress", [&](const platform::DialogRequest &) {
        ASSERT_EQ(global.MeasConfigs[0].TriggerMode, platform::TriggerHardware) << "LIBS's";
        unplug({0, 1, 2}, true);
        plug({1, 2, 0});
    }, platform::mrCancel);
    run("KR4107LibsEnable1Click");
    for (int ch = 0; ch < 3; ++ch)
        EXPECT_EQ(global.MeasConfigs[ch].TriggerMode, platform::TriggerSoftware) << "channel " << ch;
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// --- irradiance time series --------------------------------------------------------------------

// Time series whose F1 is computed from the first instrument, every row saved.
class SeriesOverChange : public RunsOverChange {
protected:
    // A dark of every instrument, saved with the lights off by the command given.
    void saveDarkInTheDark(const std::function<void()> &save)
    {
        for (int i = 0; i < 3; ++i)
            virt::SetLightLevel(serial(i), 0);
        pass(100);
        save();
        for (int i = 0; i < 3; ++i)
            virt::SetLightLevel(serial(i), 1);
        pass(100);
    }
    void mainWindowDark()
    {
        dialogs.answer("Dark data has been saved for");
        run("Dark1Click");
    }
    // Measuring, a dark saved, then an irradiance series started from the settings' time-series
    // page: F1 microwatts per square centimetre.
    void startSeries()
    {
        if (stopped())
            run("StartStopbuttonClick");
        saveDarkInTheDark([this] { mainWindowDark(); });
        dialogs.then("irrSettingsForm", [](const platform::DialogRequest &r) {
            auto *form = qobject_cast<irradiance::TirrSettingsForm *>(r.form);
            ASSERT_NE(form, nullptr);
            form->UnlockTabs();
            form->PageControl1->selectTab(2);
            form->rgEnable->setItemIndex(0);
            form->rgEnableClick();
            form->rgIrrTimeRadio->setItemIndex(0);  // "µWatt/cm²"
            form->rgIrrTimeRadioClick();
            core::Global &g = global;
            g.IrrTimeSave = true;
            g.IrrTimeSaveEvery = 0;
            g.IrrTimeOutputFile = g.DataDir + QStringLiteral("IrrTime.dat");
            g.IrrTimeCreateBackup = false;
            g.IrrTimeNoDisplay = false;
        });
        run("AbsoluteIrradianceMeasurement1Click");
        ASSERT_TRUE(global.TimeSeriesRunning);
    }
    // F1 in each row written in the next 300 ms (none where it is blank); there are rows.
    std::vector<std::optional<double>> nextRows()
    {
        const qsizetype from = kit::ReadTextLines(global.IrrTimeOutputFile).size();
        pass(300);
        const QStringList lines = kit::ReadTextLines(global.IrrTimeOutputFile);
        std::vector<std::optional<double>> rows;
        for (qsizetype i = from; i < lines.size(); ++i) {
            const QString field = lines[i].mid(26, 10).trimmed();
            rows.push_back(field.isEmpty() ? std::nullopt : std::optional(field.toDouble()));
        }
        EXPECT_GE(rows.size(), 3u) << "the rows go on";
        return rows;
    }
    static QString title()
    {
        testsupport::SettleFrames();
        return history::HisdrawForm->Charts[0]->titleLines().value(0);
    }
    static void expectValues(const std::vector<std::optional<double>> &rows, bool values, const char *when)
    {
        for (const auto &f1 : rows)
            EXPECT_EQ(f1 && *f1 > 0, values) << when;
    }
};

// Every instrument unplugged and plugged back: the first instrument's calibration is taken again
// from its memory, the run window tells that F1 lacks its dark, and a dark saved from the run
// window or from the main window gives F1 its values again.
TEST_F(SeriesOverChange, ItComputesAgainOnceItsInstrumentsAreBackWithADark)
{
    struct Case {
        const char *what;
        std::function<void()> saveDark;
    };
    const Case cases[] = {
        {"Save Dark of the run window", [] { history::HisdrawForm->darkbtn->click(); }},
        {"Save Dark of the main window", [this] {
             // The run measures the first instrument alone: the others have taken no scan.
             dialogs.answer("Dark data has been saved for: Bench ROA");
             dialogs.answer("No dark saved for Bench ROB, Bench ROC: no scan taken yet");
             run("Dark1Click");
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        startSeries();
        expectValues(nextRows(), true, "F1 of a lit instrument");

        unplug({0, 1, 2}, true);
        plug({1, 0, 2});
        expectValues(nextRows(), false, "no dark");
        EXPECT_TRUE(title().startsWith("F1 = (missing dark data of \"Bench ROA\")")) << title().toStdString();

        saveDarkInTheDark(c.saveDark);
        expectValues(nextRows(), true, "F1 computed again");
        EXPECT_FALSE(title().contains("missing")) << title().toStdString();
        history::HisdrawForm->Exitbtn->click();
        EXPECT_EQ(dialogs.unanswered(), 0u);
        ASSERT_TRUE(QFile::remove(global.IrrTimeOutputFile));
    }
}

// The first instrument comes back with no intensity calibration in its memory (erased by another
// program while it was away): F1 is blank and says what it lacks, a dark saved or not, until the
// instrument comes back holding one again, of 2 counts per unit where the start's had 1: F1 then
// has half its values of the start.
TEST_F(SeriesOverChange, AnInstrumentBackWithoutItsCalibrationGivesNoValueUntilOneIsStored)
{
    const auto storeCalibration = [this](float factor) {
        platform::DeviceConfig &memory = *virt::Eeprom(serial(0));
        memory.IrrCalIntTime = factor > 0 ? 10.0f : 0.0f;
        memory.CalFiberDiameter = factor > 0 ? 600 : 0;
        for (std::size_t p = 0; p < std::size(memory.IrrCalFactors); ++p)
            memory.IrrCalFactors[p] = factor;
    };
    const auto mean = [](const std::vector<std::optional<double>> &rows) {
        double sum = 0;
        for (const auto &f1 : rows)
            sum += f1.value_or(0);
        return rows.empty() ? 0.0 : sum / static_cast<double>(rows.size());
    };
    history::THisdrawForm *series = nullptr;
    const auto runDark = [&] { saveDarkInTheDark([&] { series->darkbtn->click(); }); };
    startSeries();
    series = history::HisdrawForm;
    const std::vector<std::optional<double>> atStart = nextRows();
    expectValues(atStart, true, "F1 with the calibration of the start");

    unplug({0});
    storeCalibration(0);
    plug({0});
    expectValues(nextRows(), false, "neither dark nor calibration");
    runDark();
    expectValues(nextRows(), false, "a dark, no calibration");
    EXPECT_TRUE(title().startsWith("F1 = (missing intensity calibration of \"Bench ROA\")")) << title().toStdString();

    unplug({0});
    storeCalibration(2);
    plug({0});
    runDark();
    const std::vector<std::optional<double>> stored = nextRows();
    expectValues(stored, true, "F1 with the calibration stored");
    EXPECT_NEAR(mean(stored) / mean(atStart), 0.5, 0.01);
    EXPECT_FALSE(title().contains("missing")) << title().toStdString();
    series->Exitbtn->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// A history run of F1, the first instrument's absorbance integrated over 400 .. 500 nm: after
// every instrument went and came back, the run window tells what F1 lacks, as it lacks it, until
// the run's Save Dark and Save Reference give it its values again.
TEST_F(SeriesOverChange, AHistoryRunTellsWhatItsFunctionLacksUntilItHasIt)
{
    core::Global &g = global;
    g.HcfFunctions = {};
    core::Global::HCFrecord &f1 = g.HcfFunctions[0];
    f1.FunctionType = 1;
    f1.Channel = 0;
    f1.FromWavelength = 400;
    f1.ToWavelength = 500;
    f1.MultiplyFactor = 1;
    f1.DisplayTime = 10;
    f1.MeasureMode = core::ModeAbsorbance;
    g.HistorySave = 1;
    g.HistorySaveEvery = 0;
    g.HistoryOutputFile = g.DataDir + QStringLiteral("History.dat");
    history::SaveHistorySettings();
    if (stopped())
        run("StartStopbuttonClick");
    saveDarkInTheDark([this] { mainWindowDark(); });
    dialogs.answer("Reference data has been saved for");
    run("Reference1Click");
    run("StartMeasuring1Click");
    ASSERT_TRUE(g.TimeSeriesRunning);
    history::THisdrawForm &series = *history::HisdrawForm;
    const auto f1Rows = [&] {
        const qsizetype from = kit::ReadTextLines(g.HistoryOutputFile).size();
        pass(300);
        const QStringList lines = kit::ReadTextLines(g.HistoryOutputFile);
        QStringList fields;
        for (qsizetype i = from; i < lines.size(); ++i)
            fields << lines[i].mid(26, 10).trimmed();
        EXPECT_GE(fields.size(), 3) << "the rows go on";
        return fields;
    };
    const auto blank = [](const QStringList &rows) { return rows.count(QString()) == rows.size(); };
    EXPECT_FALSE(f1Rows().contains(QString())) << "F1 has values";

    unplug({0, 1, 2}, true);
    plug({2, 1, 0});
    EXPECT_TRUE(blank(f1Rows()));
    EXPECT_TRUE(title().startsWith("F1  (missing reference and dark data of \"Bench ROA\")")) << title().toStdString();
    saveDarkInTheDark([&] { series.darkbtn->click(); });
    EXPECT_TRUE(blank(f1Rows()));
    EXPECT_TRUE(title().startsWith("F1  (missing reference data of \"Bench ROA\")")) << title().toStdString();
    series.refbtn->click();
    pass(100);
    EXPECT_FALSE(f1Rows().contains(QString())) << "F1 has values again";
    EXPECT_FALSE(title().contains("missing")) << title().toStdString();
    series.Exitbtn->click();
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

} // namespace runsoverchange_test
