// The whole program with its applications: a time series goes on over device changes, each of
// its functions computed from its own instrument wherever that instrument sits in the list.
#include "colour/Tcooform.h"
#include "colour/colourapplication.h"
#include "core/acquisition/TfrmSetDCP.h"
#include "history/THisFuncForm.h"
#include "history/THisdrawForm.h"
#include "history/historyapplication.h"
#include "history/historydefinitions.h"
#include "irradiance/irradianceapplication.h"
#include "mainwindow/window/TForm1.h"
#include "modes/modesapplication.h"
#include "platform/chart/chart.h"
#include "platform/grid.h"
#include "platform/tabcontrol.h"
#include "lightness_run.h"
#include "program_fixture.h"
#include "settle.h"
#include "state/kit/textfile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <optional>

namespace seriesinstruments_test {

using core::global;
namespace virt = platform::virt;

// Three instruments under a flat light of their own (counts per ms on the 14-bit scale): "Bench
// SIA" 100, "Bench SIB" 200, "Bench SIC" 400. At the default 10 ms and the 16-bit scale a pixel
// counts 4 * 10 * light over the dark level of about 1,920: 5,920, 9,920 and 17,920.
class SeriesInstruments : public testsupport::ProgramFixture {
protected:
    static constexpr double kLight[3] = {100, 200, 400};

    void SetUp() override
    {
        ProgramFixture::SetUp();
        history::RegisterHistory();
        irradiance::RegisterIrradiance();
        colour::RegisterColour();
        modes::RegisterModes();
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(virt::AddInstrument(instrument(serial(i))));
            const double light = kLight[i];
            ASSERT_TRUE(virt::SetLight(serial(i), [light](double) { return light; }));
        }
        mainwindow::CreateForms();
        ASSERT_NE(mainwindow::Form1, nullptr);
        mainwindow::Form1->show();
    }

    static QString serial(int i) { return QStringLiteral("SI") + QChar(u'A' + i); }
    static QString gone(int i)
    {
        return QStringLiteral("Spectrometer \"Bench %1\" (serial number %1) disconnected").arg(serial(i));
    }
    static void run(const char *handler) { mainwindow::Form1->runHandler(QString::fromLatin1(handler)); }

    // The value columns of the output file's rows from row `from` on (after the header): each
    // field of ten characters, none where it is blank.
    using Row = std::vector<std::optional<double>>;
    static std::vector<Row> rowsFrom(qsizetype from, int columns, const QString &file = global.HistoryOutputFile)
    {
        const QStringList lines = kit::ReadTextLines(file);
        std::vector<Row> rows;
        for (qsizetype i = from; i < lines.size(); ++i) {
            Row row;
            for (int c = 0; c < columns; ++c) {
                const QString field = lines[i].mid(26 + 10 * c, 10).trimmed();
                row.push_back(field.isEmpty() ? std::nullopt : std::optional(field.toDouble()));
            }
            rows.push_back(row);
        }
        return rows;
    }
    static qsizetype lineCount() { return kit::ReadTextLines(global.HistoryOutputFile).size(); }
    // Function f: the integral of the channel over 400 .. 500 nm (100 nm of flat counts).
    static void integralFunction(std::size_t f, uint8_t channel)
    {
        core::Global::HCFrecord &h = global.HcfFunctions[f];
        h.FunctionType = 1;
        h.Channel = channel;
        h.FromWavelength = 400;
        h.ToWavelength = 500;
        h.MultiplyFactor = 1;
        h.DisplayTime = 10;
    }
    // The functions into "hcf.ini", every row saved into "History.dat", and the run started.
    void startHistoryRun()
    {
        global.HistorySave = 1;
        global.HistorySaveEvery = 0;
        global.HistoryOutputFile = dir.file("History.dat");
        history::SaveHistorySettings();
        run("StartMeasuring1Click");
    }
    // The first instrument unplugged, its message answered; the devices read anew (an arrival's
    // waits take some 300 ms), then the series measures.
    void unplugFirst()
    {
        dialogs.answer(gone(0));
        ASSERT_TRUE(virt::Unplug(serial(0)));
        pass(300);
        pass(300);
    }
    // Measuring, with a dark (the lights off) and a reference saved for every channel.
    void startWithDarkAndReference()
    {
        run("StartStopbuttonClick");
        for (int i = 0; i < 3; ++i)
            virt::SetLightLevel(serial(i), 0);
        pass(60);
        dialogs.answer("Dark data has been saved for");
        run("Dark1Click");
        for (int i = 0; i < 3; ++i)
            virt::SetLightLevel(serial(i), 1);
        pass(60);
        dialogs.answer("Reference data has been saved for");
        run("Reference1Click");
    }

    // F1 and F2 integrals of the first and second channel over 400 .. 500 nm (100 nm of flat
    // counts), F3 the third channel's counts at 450 nm.
    static void threeFunctions()
    {
        core::Global &g = global;
        g.HcfFunctions = {};
        for (std::size_t f = 0; f < 2; ++f)
            integralFunction(f, static_cast<uint8_t>(f));
        core::Global::HCFrecord &f3 = g.HcfFunctions[2];
        f3.FunctionType = 2;
        f3.Expression = QStringLiteral("s2(450)");
        f3.MultiplyFactor = 1;
        f3.DisplayTime = 10;
    }

    // The rows of threeFunctions written since `from`: there are rows, each column holds its
    // instrument's value (by hand: 100 nm of flat counts for an integral, the counts at a pixel),
    // or is blank where `present` says it has none.
    static void expectRows(qsizetype from, std::array<bool, 3> present, const char *when)
    {
        SCOPED_TRACE(when);
        const auto integral = [](int i) { return 100.0 * (40.0 * kLight[i] + 1920.0); };
        const auto counts = [](int i) { return 40.0 * kLight[i] + 1920.0; };
        const auto near = [](std::optional<double> v, double expected) {
            return v && std::abs(*v - expected) < 0.03 * expected;
        };
        const std::vector<Row> rows = rowsFrom(from, 3);
        ASSERT_GE(rows.size(), 10u) << "the series goes on writing rows";
        int seen[3] = {0, 0, 0};
        for (const Row &row : rows) {
            const double expected[3] = {integral(0), integral(1), counts(2)};
            for (int c = 0; c < 3; ++c) {
                if (!row[static_cast<std::size_t>(c)])
                    continue;
                ++seen[c];
                EXPECT_TRUE(present[static_cast<std::size_t>(c)]) << "F" << c + 1 << " of an instrument that went";
                EXPECT_TRUE(near(row[static_cast<std::size_t>(c)], expected[c]))
                    << "F" << c + 1 << " = " << *row[static_cast<std::size_t>(c)] << ", its instrument's is "
                    << expected[c];
            }
        }
        for (int c = 0; c < 3; ++c) {
            if (present[static_cast<std::size_t>(c)]) {
                EXPECT_GE(seen[c], 3) << "F" << c + 1 << " has values";
            }
        }
    }
};

// The three functions of threeFunctions. Each instrument goes while the series runs and comes
// back: the rows go on, the column of the instrument that went is blank, the others keep their
// instrument's values, and its own come back with it. Pause and Start after the changes measure
// the same instruments.
TEST_F(SeriesInstruments, EachFunctionFollowsItsInstrumentAndTheRowsGoOn)
{
    core::Global &g = global;
    threeFunctions();
    startHistoryRun();
    ASSERT_NE(history::HisdrawForm, nullptr);
    history::THisdrawForm &series = *history::HisdrawForm;
    ASSERT_TRUE(series.isVisible());
    const qsizetype header = lineCount();
    pass(200);
    expectRows(header, {true, true, true}, "all three");

    struct Change {
        int instrument;
        bool plug;
        std::array<bool, 3> present;
        const char *when;
    };
    const Change changes[] = {
        {1, false, {true, false, true}, "the second gone"},
        {1, true, {true, true, true}, "the second back"},
        {0, false, {false, true, true}, "the first gone"},
        {0, true, {true, true, true}, "the first back"},
    };
    for (const Change &c : changes) {
        dialogs.clear();
        if (!c.plug)
            dialogs.answer(gone(c.instrument));
        const qsizetype from = lineCount();
        ASSERT_TRUE(c.plug ? virt::Plug(serial(c.instrument)) : virt::Unplug(serial(c.instrument)));
        // The devices are read anew (an arrival's waits take some 300 ms), then the series measures.
        pass(300);
        pass(300);
        EXPECT_EQ(dialogs.unanswered(), 0u);
        EXPECT_EQ(series.StartPauseButton->text(), "&Pause");
        EXPECT_TRUE(g.TimeSeriesRunning) << c.when;
        expectRows(from, c.present, c.when);
        // The chart of a function without its instrument shows no value in its title.
        testsupport::SettleFrames();
        for (std::size_t k = 0; k < 3; ++k) {
            const std::string title = series.Charts[k]->titleLines().value(0).toStdString();
            const std::string noValue = QStringLiteral("F%1  %2").arg(k + 1).arg(series.FunctionDescriptions[k]).toStdString();
            if (c.present[k]) {
                EXPECT_NE(title, noValue);
            } else {
                EXPECT_EQ(title, noValue);
            }
        }
    }

    // Paused and started again: the same instruments.
    series.StartPauseButton->click();
    ASSERT_EQ(series.StartPauseButton->text(), "&Start");
    pass(50);
    series.StartPauseButton->click();
    const qsizetype resumed = lineCount();
    pass(200);
    expectRows(resumed, {true, true, true}, "paused and started");
    series.Exitbtn->click();
    EXPECT_FALSE(g.TimeSeriesRunning);
}

// All three pulled out at once under the history run, and put back while the first of the four
// messages that tell it is open: the run measures under the message, each function's value from
// its own instrument, and the messages come one after the other.
TEST_F(SeriesInstruments, TheRunMeasuresUnderTheMessagesOfADeviceChange)
{
    threeFunctions();
    startHistoryRun();
    ASSERT_NE(history::HisdrawForm, nullptr);
    pass(200);

    dialogs.clear();
    dialogs.then(gone(0), [](const platform::DialogRequest &) {
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(virt::Plug(serial(i)));
        pass(1000);  // the devices read anew
        const qsizetype from = lineCount();
        pass(500);
        expectRows(from, {true, true, true}, "under the first message");
    });
    dialogs.answer(gone(1));
    dialogs.answer(gone(2));
    dialogs.answer("Spectrometer disconnected");
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(virt::Unplug(serial(i)));
    pass(500);

    EXPECT_EQ(dialogs.shown().join('\n').toStdString(),
              QStringList({gone(0), gone(1), gone(2), "Spectrometer disconnected"}).join('\n').toStdString());
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(history::HisdrawForm->StartPauseButton->text(), "&Pause");
    const qsizetype from = lineCount();
    pass(500);
    expectRows(from, {true, true, true}, "after the messages");
    history::HisdrawForm->Exitbtn->click();
}

// Integration times and averages typed for the instruments: 20 ms x 3 for all ("to All" ticked,
// each edit left with Enter), or each its own in the "..." table. All three pulled out under a
// history run saving every row, and put back a while later: each measures again with what was
// typed for it, the bars and edits show it ("to All" as it was left), and the rows go on with every
// function's value at its instrument's time (100 nm of flat counts: 100 x (4 x time x light +
// 1,920)).
TEST_F(SeriesInstruments, InstrumentsThatAllGoAndComeBackMeasureWithWhatWasTypedForThem)
{
    struct Case {
        const char *name;
        bool toAll;
        std::array<double, 3> times;
        std::array<uint32_t, 3> averages;
    };
    for (const Case &c : {Case{"to All", true, {20, 20, 20}, {3, 3, 3}},
                          Case{"each its own", false, {20, 5, 12}, {2, 1, 3}}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_TRUE(core::MainUi().checked("chkAll"));
        if (c.toAll) {
            core::MainUi().setText("EditIntTime", "20");
            run("EditIntTimeExit");
            core::MainUi().setText("editAverage", "3");
            run("editAverageExit");
        } else {
            dialogs.then("frmSetDCP", [&c](const platform::DialogRequest &r) {
                platform::Grid &grid = *qobject_cast<core::TfrmSetDCP *>(r.form)->asgSetDCP;
                for (int row = 1; row <= 3; ++row) {
                    grid.setCell(1, row, QString::number(c.times[row - 1]));
                    grid.setCell(2, row, QString::number(c.averages[row - 1]));
                }
            });
            qobject_cast<QCheckBox *>(mainwindow::Form1->control("chkAll"))->click();
        }
        global.HcfFunctions = {};
        for (std::size_t f = 0; f < 3; ++f)
            integralFunction(f, static_cast<uint8_t>(f));
        QFile::remove(dir.file("History.dat"));  // the case before's
        startHistoryRun();
        ASSERT_NE(history::HisdrawForm, nullptr);
        pass(300);

        for (int i = 0; i < 3; ++i)
            dialogs.answer(gone(i));
        dialogs.answer("Spectrometer disconnected");
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(virt::Unplug(serial(i)));
        pass(1000);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(virt::Plug(serial(i)));
        pass(1000);
        ASSERT_EQ(global.NrOfChannels, 3);
        ASSERT_TRUE(global.TimeSeriesRunning);
        EXPECT_EQ(dialogs.unanswered(), 0u);

        const qsizetype from = lineCount();
        pass(500);
        const std::vector<Row> rows = rowsFrom(from, 3);
        ASSERT_GE(rows.size(), 3u);
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(serial(i).toStdString());
            const platform::MeasConfig *measures = virt::PreparedConfig(serial(i));
            ASSERT_NE(measures, nullptr);
            EXPECT_EQ(measures->IntegrationTime, c.times[i]);
            EXPECT_EQ(measures->NrOfAverages, c.averages[i]);
            testsupport::SettleFrames();
            EXPECT_EQ(core::MainUi().panelText(core::StatusBarName(i), 6),
                      QStringLiteral("Inttime: %1 ms").arg(c.times[i], 0, 'f', 2));
            EXPECT_EQ(core::MainUi().panelText(core::StatusBarName(i), 7), QStringLiteral("Averages: %1").arg(c.averages[i]));
            // A row holds the functions of the scan's channel.
            const double expected = 100.0 * (4.0 * c.times[i] * kLight[i] + 1920.0);
            int values = 0;
            for (const Row &row : rows) {
                if (const std::optional<double> value = row[static_cast<std::size_t>(i)]) {
                    ++values;
                    EXPECT_NEAR(*value, expected, 0.03 * expected);
                }
            }
            EXPECT_GE(values, 2);
        }
        EXPECT_EQ(core::MainUi().checked("chkAll"), c.toAll) << "\"to All\" as it was left";
        if (c.toAll) {
            EXPECT_EQ(mainwindow::Form1->EditIntTime->text().toStdString(), "20.00");
            EXPECT_EQ(mainwindow::Form1->editAverage->text().toStdString(), "3");
        }
        history::HisdrawForm->Exitbtn->click();
    }
}

// F1 and F2 integrals of the second and third instruments over 400 .. 500 nm, F3 of the first.
// The first goes while the series runs; Info then shows each function on its own instrument (F3
// on none), and going through its tabs takes nothing into the run: F1 and F2 go on with their
// instrument's values, F3 blank.
TEST_F(SeriesInstruments, InfoAfterAnUnplugShowsEachFunctionOnItsOwnInstrument)
{
    global.HcfFunctions = {};
    const uint8_t channels[3] = {1, 2, 0};
    for (std::size_t f = 0; f < 3; ++f)
        integralFunction(f, channels[f]);
    startHistoryRun();
    ASSERT_NE(history::HisdrawForm, nullptr);
    history::THisdrawForm &series = *history::HisdrawForm;
    pass(200);
    unplugFirst();

    ASSERT_NE(history::HisFuncForm, nullptr);
    history::THisFuncForm &info = *history::HisFuncForm;
    ASSERT_EQ(info.TabControl1->tabIndex(), 0);
    series.InfoButton->click();
    ASSERT_TRUE(info.isVisible());
    const char *shown[3] = {"Bench SIB", "Bench SIC", ""};
    for (int f = 0; f < 3; ++f) {
        if (f > 0) {
            EXPECT_TRUE(info.TabControl1->selectTab(f));
        }
        EXPECT_EQ(info.ComboBoxChannel1->currentText().toStdString(), shown[f]) << "F" << f + 1;
    }
    EXPECT_TRUE(info.TabControl1->selectTab(0));
    info.okbtn->click();
    EXPECT_FALSE(info.isVisible());

    const qsizetype from = lineCount();
    pass(300);
    // A row holds the values of the functions its scan's instrument gives.
    int seen[2] = {0, 0};
    for (const Row &row : rowsFrom(from, 3)) {
        for (int c = 0; c < 2; ++c) {
            const double expected = 100.0 * (40.0 * kLight[c + 1] + 1920.0);
            if (!row[static_cast<std::size_t>(c)])
                continue;
            ++seen[c];
            EXPECT_NEAR(*row[static_cast<std::size_t>(c)], expected, 0.03 * expected) << "F" << c + 1;
        }
        EXPECT_FALSE(row[2]) << "F3, whose instrument went";
    }
    EXPECT_GE(seen[0], 3);
    EXPECT_GE(seen[1], 3);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    series.Exitbtn->click();
}

// A colour run of L* of the second instrument (F1) and of the first (F2); the first goes. Info
// shows F1 on the second instrument and F2 on none, and going through the tabs leaves the run's
// F1 on its instrument's channel.
TEST_F(SeriesInstruments, ColourInfoAfterAnUnplugShowsEachFunctionOnItsOwnInstrument)
{
    core::Global &g = global;
    startWithDarkAndReference();
    testsupport::SetOneLightnessFunction(1, 0, dir.file("CooTime.dat"), false);
    g.CooTimeFunctions[1] = g.CooTimeFunctions[0];
    g.CooTimeFunctions[1].Channel = 0;
    ASSERT_NE(colour::cooform, nullptr);
    colour::Tcooform &form = *colour::cooform;
    form.SaveColorTimeSettings();
    run("colorhistbtnClick");
    ASSERT_NE(history::HisdrawForm, nullptr);
    history::THisdrawForm &series = *history::HisdrawForm;
    pass(200);
    unplugFirst();

    ASSERT_EQ(form.TabControl1->tabIndex(), 0);
    series.InfoButton->click();
    ASSERT_TRUE(form.isVisible());
    EXPECT_EQ(form.cooComboBox1->currentText().toStdString(), "Bench SIB");
    EXPECT_TRUE(form.TabControl1->selectTab(1));
    EXPECT_EQ(form.cooComboBox1->currentText().toStdString(), "");
    EXPECT_TRUE(form.TabControl1->selectTab(0));
    EXPECT_EQ(g.CooTimeFunctions[0].Channel, 0) << "the second instrument's channel now";
    EXPECT_EQ(dialogs.unanswered(), 0u);
    series.Exitbtn->click();
}

// A colour run of L* on the second channel, whose light is halved after its reference: L* of a
// transmittance of 0.5 is 116 * 0.5^(1/3) - 16 = 76.07, of the others' full light 100. The first
// instrument goes: the second, now at channel 0, is measured on; once its dark and reference are
// saved in the run's window (a device change drops them) its L* comes back, never another's.
TEST_F(SeriesInstruments, AColourRunFollowsItsInstrumentToAnotherChannel)
{
    core::Global &g = global;
    startWithDarkAndReference();
    virt::SetLightLevel(serial(1), 0.5);

    testsupport::SetOneLightnessFunction(1, 0, dir.file("CooTime.dat"), false);
    ASSERT_NE(colour::cooform, nullptr);
    colour::cooform->SaveColorTimeSettings();
    run("colorhistbtnClick");
    ASSERT_NE(history::HisdrawForm, nullptr);
    history::THisdrawForm &series = *history::HisdrawForm;
    ASSERT_EQ(series.windowTitle(), "Color Timeseries Functions");
    const qsizetype header = kit::ReadTextLines(g.CooTimeOutputFile).size();
    pass(200);

    // The L* written since `from`, up to row `to`.
    const auto lightnessFrom = [&](qsizetype from, qsizetype to) {
        std::vector<double> values;
        std::vector<Row> rows = rowsFrom(from, 1, g.CooTimeOutputFile);
        rows.resize(std::min<std::size_t>(rows.size(), static_cast<std::size_t>(to - from)));
        for (const Row &row : rows)
            if (row[0])
                values.push_back(*row[0]);
        return values;
    };
    // Every L* written since `from` is the second instrument's; at least `least` of them.
    const auto expectLightness = [&](qsizetype from, qsizetype to, std::size_t least, const char *when) {
        SCOPED_TRACE(when);
        const std::vector<double> values = lightnessFrom(from, to);
        for (double value : values)
            EXPECT_NEAR(value, 76.07, 0.8);
        EXPECT_GE(values.size(), least);
    };
    const auto lines = [&] { return kit::ReadTextLines(g.CooTimeOutputFile).size(); };
    passUntil([&] { return lightnessFrom(header, lines()).size() >= 3; }, 5000);
    expectLightness(header, lines(), 3, "before");

    const qsizetype unplugged = lines();
    unplugFirst();
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_TRUE(g.TimeSeriesRunning);
    expectLightness(unplugged, lines(), 0, "the first gone");
    virt::SetLightLevel(serial(1), 0);
    pass(60);
    series.darkbtn->click();
    virt::SetLightLevel(serial(1), 1);
    pass(60);
    series.refbtn->click();
    virt::SetLightLevel(serial(1), 0.5);
    pass(30);
    const qsizetype saved = lines();
    passUntil([&] { return lightnessFrom(saved, lines()).size() >= 3; }, 5000);
    expectLightness(saved, lines(), 3, "its dark and reference saved again");
    series.Exitbtn->click();
}

} // namespace seriesinstruments_test
