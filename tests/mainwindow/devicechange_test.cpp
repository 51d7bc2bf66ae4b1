#include "core/acquisition/TfrmExtTrig.h"
#include "core/acquisition/TfrmSetDCP.h"
#include "core/device/sessionsettings.h"
#include "core/device/wavecalfiles.h"
#include "core/device/TfrmSetPWM.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/irradianceapplication.h"
#include "mainwindow/chart/mainchart.h"
#include "mainwindow/tools/Tdriftform.h"
#include "mainwindow/tools/TssForm.h"
#include "mainwindow/tools/Twst_editor.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "modes/TfrmSetSaveParam.h"
#include "modes/modesapplication.h"
#include "platform/application.h"
#include "platform/grid.h"
#include "platform/chart/chart.h"
#include "platform/radiogroup.h"
#include "platform/tickclock.h"
#include "program_fixture.h"
#include "settle.h"
#include "state/global.h"
#include "state/hooks.h"
#include "state/kit/textfile.h"
#include "state/windowmodel.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string_view>
#include <gtest/gtest.h>

namespace devicechange_test {

using core::global;
using core::MainUi;
using mainwindow::Form1;
namespace virt = platform::virt;

// Two instruments in the real main window; instruments go and come back as the user unplugs and
// plugs them in.
class DeviceChangeProgram : public testsupport::ProgramFixture {
protected:
    void startTwo()
    {
        ASSERT_TRUE(virt::AddInstrument(instrument("A")));
        ASSERT_TRUE(virt::AddInstrument(instrument("B")));
        mainwindow::CreateForms();
        ASSERT_NE(Form1, nullptr);
        run("StartStopbuttonClick");
        pass(60);
    }
    // A session anew with A and B plugged in, its window not made yet.
    void anewWithTwo()
    {
        TearDown();
        SetUp();
        ASSERT_TRUE(virt::AddInstrument(instrument("A")));
        ASSERT_TRUE(virt::AddInstrument(instrument("B")));
    }
    static void run(const char *handler)
    {
        platform::RunHandler([h = QString::fromLatin1(handler)] { Form1->runHandler(h); });
    }
    template <typename Widget>
    static Widget *control(const char *name)
    {
        return qobject_cast<Widget *>(Form1->control(QString::fromLatin1(name)));
    }
    static QString gone(const char *serial)
    {
        return QStringLiteral("Spectrometer \"Bench %1\" (serial number %1) disconnected").arg(serial);
    }

    // Tool bar, chart and status bars all show scope mode, the mode in force, with the range
    // of the 16-bit counts the instruments measure.
    static void expectScopeShown()
    {
        EXPECT_EQ(global.MeasMode, core::ModeScope);
        EXPECT_TRUE(control<QToolButton>("Scopebutton")->isChecked());
        EXPECT_FALSE(control<QToolButton>("Absbutton")->isChecked());
        const platform::ChartAxis &axis = mainwindow::MainChart()->leftAxis();
        EXPECT_EQ(axis.title(), "Counts");
        EXPECT_EQ(axis.minimum(), -100);
        EXPECT_EQ(axis.maximum(), 66000);
        for (int ch = 0; ch < global.NrOfChannels; ++ch)
            EXPECT_TRUE(MainUi().panelText(core::StatusBarName(ch), 1).endsWith(".ROH")) << "channel " << ch;
    }
};

// In absorbance, B unplugged and plugged back: with "to All" ticked while measuring, and
// unticked after a Stop.
TEST_F(DeviceChangeProgram, TheWindowShowsTheModeInForceAndToAllAsTheUserLeftIt)
{
    struct Case {
        bool toAll;
        bool measuring;
    };
    for (const Case c : {Case{true, true}, Case{false, false}}) {
        SCOPED_TRACE(c.toAll ? "to All ticked, measuring" : "to All unticked, stopped");
        TearDown();
        SetUp();
        startTwo();
        if (!c.toAll) {
            dialogs.then("frmSetDCP", {}, platform::mrCancel);
            control<QCheckBox>("chkAll")->click();
        }
        dialogs.answer("Dark data has been saved for: Bench A Bench B");
        run("Dark1Click");
        pass(40);
        dialogs.answer("Reference data has been saved for: Bench A Bench B");
        run("Reference1Click");
        pass(40);
        run("AbsorbanceMode1Click");
        pass(40);
        if (!c.measuring)
            run("StartStopbuttonClick");
        ASSERT_TRUE(control<QToolButton>("Absbutton")->isChecked());
        ASSERT_EQ(control<QCheckBox>("chkAll")->isChecked(), c.toAll);

        // The dark and reference are gone with the device change: scope, and everywhere.
        dialogs.answer(gone("B"));
        ASSERT_TRUE(virt::Unplug("B"));
        pass(500);
        EXPECT_EQ(global.NrOfChannels, 1);
        expectScopeShown();
        EXPECT_FALSE(control<QLineEdit>("EditIntTime")->isReadOnly()) << "one channel: its own edits";
        EXPECT_EQ(MainUi().element("EditIntTime").color, QColor()) << "in the window colour";

        ASSERT_TRUE(virt::Plug("B"));
        pass(500);
        EXPECT_EQ(global.NrOfChannels, 2);
        expectScopeShown();
        EXPECT_EQ(control<QCheckBox>("chkAll")->isChecked(), c.toAll);
        EXPECT_EQ(control<QLineEdit>("EditIntTime")->isReadOnly(), !c.toAll);
        EXPECT_EQ(control<QLineEdit>("editAverage")->isReadOnly(), !c.toAll);
        EXPECT_EQ(MainUi().visible("btnDCP"), !c.toAll);
        EXPECT_EQ(MainUi().caption("StartStopbutton"), c.measuring ? "Stop" : "Start");
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

// Both pulled out at once: each is named, "Spectrometer disconnected" comes once and nothing is
// started on no device. They are put back while the first box is open; their return is taken
// when the removal is done.
TEST_F(DeviceChangeProgram, BothGoingAtOnceAreNamedAndTheLastOneGoingIsToldOnce)
{
    startTwo();
    dialogs.clear();
    dialogs.then(gone("A"), [](const platform::DialogRequest &) {
        ASSERT_TRUE(virt::Plug("A"));
        ASSERT_TRUE(virt::Plug("B"));
        pass(300);
    });
    dialogs.answer(gone("B"));
    dialogs.answer("Spectrometer disconnected");
    ASSERT_TRUE(virt::Unplug("A"));
    ASSERT_TRUE(virt::Unplug("B"));
    pass(500);

    EXPECT_EQ(dialogs.shown().join('\n').toStdString(),
              QStringList({gone("A"), gone("B"), "Spectrometer disconnected"}).join('\n').toStdString());
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(MainUi().caption("StartStopbutton"), "Start");
    EXPECT_FALSE(global.Measuring);
    EXPECT_EQ(global.NrOfChannels, 2) << "both back";
    EXPECT_EQ(global.ChannelActive[0], 1);
    EXPECT_EQ(global.ChannelActive[1], 1);
    expectScopeShown();
}

// A of detector type 3 and B of type 5 measuring, "to All" ticked: 1 ms typed is limited to A's
// least, 1.10 ms, and B takes 1.00 ms. At every later change B, which stays, keeps its 1.00 ms:
// C (type 3) plugged in and taking the edits' time, C unplugged, A unplugged and plugged back with
// its own 1.10 ms. A time typed "to All" while A is out reaches it too.
TEST_F(DeviceChangeProgram, AnInstrumentThatStaysKeepsTheTimeItsOwnDetectorTook)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("A")));
    ASSERT_TRUE(virt::AddInstrument(virt::Tcd1304Instrument("B", "Bench B")));
    ASSERT_TRUE(virt::AddInstrument(instrument("C"), false));
    mainwindow::CreateForms();
    ASSERT_NE(Form1, nullptr);
    run("StartStopbuttonClick");
    pass(60);
    ASSERT_TRUE(MainUi().checked("chkAll"));
    MainUi().setText("EditIntTime", "1");
    run("EditIntTimeExit");
    const auto plug = [](const char *serial) { return [serial] { ASSERT_TRUE(virt::Plug(serial)); }; };
    const auto unplug = [this](const char *serial) {
        return [this, serial] {
            dialogs.answer(gone(serial));
            ASSERT_TRUE(virt::Unplug(serial));
        };
    };
    struct Change {
        const char *when;
        std::function<void()> change;
        std::map<QString, float> times;  // each instrument's after it
    };
    const Change changes[] = {
        {"typed", [] {}, {{"A", 1.1f}, {"B", 1.0f}}},
        {"C plugged in", plug("C"), {{"A", 1.1f}, {"B", 1.0f}, {"C", 1.1f}}},
        {"C unplugged", unplug("C"), {{"A", 1.1f}, {"B", 1.0f}}},
        {"A unplugged", unplug("A"), {{"B", 1.0f}}},
        {"A back", plug("A"), {{"A", 1.1f}, {"B", 1.0f}}},
        {"A unplugged again", unplug("A"), {{"B", 1.0f}}},
        {"3 typed with A out",
         [] {
             MainUi().setText("EditIntTime", "3");
             run("EditIntTimeExit");
         },
         {{"B", 3.0f}}},
        {"A back again: \"to All\" reached it while it was out", plug("A"), {{"A", 3.0f}, {"B", 3.0f}}},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.when);
        c.change();
        pass(500);
        ASSERT_EQ(global.NrOfChannels, static_cast<int>(c.times.size()));
        for (const auto &[serial, time] : c.times) {
            const platform::MeasConfig *measures = virt::PreparedConfig(serial);
            ASSERT_NE(measures, nullptr);
            EXPECT_FLOAT_EQ(measures->IntegrationTime, time) << serial.toStdString();
        }
    }
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// The channel of the instrument now; -1 when it is not there.
int channelOf(const char *serial)
{
    for (int ch = 0; ch < global.NrOfChannels; ++ch)
        if (core::FixedText(global.DeviceIdentities[ch].SerialNumber) == QLatin1String(serial))
            return ch;
    return -1;
}

// What was set for A and B in the session, each through its form: A drawn through a spline,
// smoothed over 4 pixels, its PWM at 10 % of 600 Hz, externally triggered for 3 scans a pulse
// with a save of each, and a spectrum saved on its digital input; B none of these, smoothed over
// 6 pixels, at 30 % of 3000 Hz, 2 scans a pulse. Whichever goes and comes back (both, through a
// moment with no instrument, or A while B stays) measures with its own again, wherever it sits,
// and the bars show it; their files still hold what the start wrote.
TEST_F(DeviceChangeProgram, AnInstrumentThatComesBackTakesWhatWasSetForItInTheSession)
{
    struct Given {
        bool spline;
        int smoothing;
        uint8_t duty;
        uint32_t hertz;
        bool triggered;
        int scans;
        bool saveOnInput;
    };
    const std::map<QString, Given> given = {{"A", {true, 4, 10, 600, true, 3, true}},
                                             {"B", {false, 6, 30, 3000, false, 2, false}}};
    const auto fill = [this, &given](const char *handler, const char *form, auto fillRow) {
        dialogs.then(form, [&given, fillRow](const platform::DialogRequest &r) {
            int row = 1;
            for (const auto &[serial, s] : given)
                fillRow(r.form, row++, s);
        });
        run(handler);
        pass(100);
    };
    struct Case {
        const char *name;
        std::vector<const char *> going;
        QStringList told;
    };
    const Case cases[] = {
        {"both unplugged and plugged back", {"A", "B"}, {gone("A"), gone("B"), "Spectrometer disconnected"}},
        {"A unplugged and plugged back while B stays", {"A"}, {gone("A")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(anewWithTwo());
        modes::RegisterModes();
        mainwindow::CreateForms();
        ASSERT_NE(Form1, nullptr);
        fill("SmoothingandSpline1Click", "Smoothing and Spline", [](QDialog *form, int row, const Given &s) {
            auto *smoothing = qobject_cast<mainwindow::TssForm *>(form);
            smoothing->splineBoxes()[row - 1]->setChecked(s.spline);
            smoothing->smoothingEdits()[row - 1]->setText(QString::number(s.smoothing));
        });
        fill("N1kHzenableDO21Click", "Set Pulse Width Modulation", [](QDialog *form, int row, const Given &s) {
            platform::Grid &grid = *qobject_cast<core::TfrmSetPWM *>(form)->asgSetPWM;
            grid.setCell(1, row, QString::number(s.duty));
            grid.setCell(2, row, QString::number(s.hertz));
        });
        fill("ExternalTriggerSetting1Click", "External Trigger Setting", [](QDialog *form, int row, const Given &s) {
            platform::Grid &grid = *qobject_cast<core::TfrmExtTrig *>(form)->asgSetExtTrig;
            grid.setCheckBoxState(core::TfrmExtTrig::ColEnable, row, s.triggered);
            grid.setCell(core::TfrmExtTrig::ColScans, row, QString::number(s.scans));
            grid.setCheckBoxState(core::TfrmExtTrig::ColSave, row, s.triggered);
        });
        fill("SaveParameters1Click", "Save Parameters", [](QDialog *form, int row, const Given &s) {
            auto *save = qobject_cast<modes::TfrmSetSaveParam *>(form);
            if (save->PageControl1->currentIndex() != 1)
                save->PageControl1->setCurrentIndex(1);
            save->asgSetDigIn->setCheckBoxState(modes::TfrmSetSaveParam::ColSpectrum, row, s.saveOnInput);
        });
        ASSERT_EQ(global.ScansPerTrigger[0], 3) << "the forms were taken";

        for (const QString &told : c.told)
            dialogs.answer(told);
        for (const char *serial : c.going)
            ASSERT_TRUE(virt::Unplug(serial));
        pass(500);
        for (const char *serial : c.going)
            ASSERT_TRUE(virt::Plug(serial));
        pass(500);
        testsupport::SettleFrames();
        ASSERT_EQ(global.NrOfChannels, 2);
        for (const auto &[serial, s] : given) {
            SCOPED_TRACE(serial.toStdString());
            const int ch = channelOf(serial.toLatin1().constData());
            ASSERT_GE(ch, 0);
            const QString bar = core::StatusBarName(ch);
            EXPECT_EQ(global.SplineEnabled[ch], s.spline ? 1 : 0);
            EXPECT_EQ(MainUi().panelText(bar, 4).toStdString(), s.spline ? "Spline: ON" : "Spline: OFF");
            EXPECT_EQ(global.SmoothingPixels[ch], s.smoothing);
            EXPECT_EQ(MainUi().panelText(bar, 3).toStdString(), "Smoothing: " + std::to_string(s.smoothing));
            EXPECT_EQ(virt::PwmOutput(serial, 0), (virt::PwmSetting{s.hertz, s.duty}));
            const platform::MeasConfig *measures = virt::PreparedConfig(serial);
            ASSERT_NE(measures, nullptr);
            EXPECT_EQ(measures->TriggerMode == platform::TriggerHardware, s.triggered);
            EXPECT_EQ(MainUi().panelText(bar, 9).toStdString(), s.triggered ? "ext. trigger mode" : "");
            EXPECT_EQ(global.ScansPerTrigger[ch], s.scans);
            EXPECT_EQ(global.ExtTrigSaveSpectrum[ch], s.triggered);
            EXPECT_EQ(global.SaveSpectrumOnDI[ch], s.saveOnInput);
        }
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

// What the instruments share, as the user left it in the session: the experiment "run" in its
// own folder, the grid hidden, the progress bar shown, the cursor at 500 nm, an autosave of 1
// spectrum after 2 s (done); the absorbance axis from 0. Both instruments go; their files hold
// what the start wrote ("kelmora" in data/, the grid shown, an autosave of 5 after 10 s ...) with
// the absorbance axis from -100, as an older Exit may have left them. Whatever comes then (both
// back, A alone, or C, never seen, with a file of its own), the session's stay, so that saves go
// on into its folder; C takes its own PWM from its file. A folder that went meanwhile is told, and
// the saves go to the default one.
TEST_F(DeviceChangeProgram, TheSettingsTheInstrumentsShareStayAsTheSessionHadThem)
{
    struct Case {
        const char *name;
        std::vector<const char *> coming;
        bool folderGoes = false;
    };
    const Case cases[] = {{"both back", {"A", "B"}},
                          {"A alone back", {"A"}},
                          {"C in their place", {"C"}},
                          {"both back, their folder gone", {"A", "B"}, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const char *file : {"A.ini", "B.ini", "C.ini"})
            QFile::remove(dir.file(file));  // the start writes them anew, as the case before did not leave them
        ASSERT_TRUE(virt::AddInstrument(instrument("C"), false));
        modes::RegisterModes();
        startTwo();
        const QStringList written = kit::ReadTextLines(dir.file("A.ini"));
        ASSERT_EQ(written.size(), 34);
        ASSERT_EQ(written[17], "kelmora");
        for (const char *file : {"A.ini", "B.ini", "C.ini"}) {
            QStringList lines = written;
            lines[3] = lines[1];  // the absorbance axis from the scope axis' -100
            if (file == std::string_view("C.ini")) {
                lines[17] = "cexp";
                lines[23] = "40";
                lines[24] = "2000";
            }
            kit::WriteTextLines(dir.file(file), lines);
        }
        ASSERT_EQ(global.YAxisMin[1], 0);
        const QString folder = dir.file(QString::fromLatin1(c.name)) + '/';  // no experiment there yet
        ASSERT_TRUE(QDir().mkpath(folder));
        dialogs.answer("Enter New Experiment Name", platform::mrOk, folder + "run.kon");
        run("StartNewExperiment1Click");
        run("EnableGrid1Click");
        run("ProgressBarEnable1Click");
        MainUi().setText("EditWav", "500");
        run("EditWavExit");
        ASSERT_EQ(global.CursorWavelength, 500);
        dialogs.then("Save Parameters", [](const platform::DialogRequest &r) {
            auto *save = qobject_cast<modes::TfrmSetSaveParam *>(r.form);
            save->firstscan->setText("2");
            save->Number->setText("1");
        });
        run("SaveParameters1Click");
        pass(3000);
        ASSERT_FALSE(global.AutoSaveRunning);
        ASSERT_EQ(global.AutoSaveNumber, 1);
        ASSERT_EQ(global.ExperimentName, "run");
        ASSERT_FALSE(MainUi().checked("EnableGrid1"));

        for (const char *told : {"A", "B"})
            dialogs.answer(gone(told));
        dialogs.answer("Spectrometer disconnected");
        ASSERT_TRUE(virt::Unplug("A"));
        ASSERT_TRUE(virt::Unplug("B"));
        pass(500);
        if (c.folderGoes) {
            ASSERT_TRUE(QDir(folder).removeRecursively());
            dialogs.answer("PathName in which last experiment has been saved (" + folder + ") is not valid anymore");
        }
        for (const char *serial : c.coming)
            ASSERT_TRUE(virt::Plug(serial));
        pass(500);
        testsupport::SettleFrames();
        ASSERT_EQ(global.NrOfChannels, static_cast<int>(c.coming.size()));
        EXPECT_EQ(global.ExperimentName.toStdString(), "run");
        EXPECT_EQ(global.DataDir.toStdString(), (c.folderGoes ? dir.path() + "/data/" : folder).toStdString());
        EXPECT_FALSE(MainUi().checked("EnableGrid1"));
        EXPECT_FALSE(mainwindow::MainChart()->leftAxis().gridVisible());
        EXPECT_TRUE(MainUi().checked("ProgressBarEnable1"));
        EXPECT_EQ(control<QLineEdit>("EditWav")->text().toStdString(), "500.000");
        EXPECT_EQ(global.AutoSaveFirstDelay, 2);
        EXPECT_EQ(global.AutoSaveNumber, 1);
        EXPECT_EQ(global.YAxisMin[1], 0);
        if (c.coming.front() == std::string_view("C")) {
            EXPECT_EQ(virt::PwmOutput("C", 0), (virt::PwmSetting{2000, 40})) << "C's own, from its file";
        }
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

// Three instruments measuring; a per-channel form is open, each row filled in, when B is
// unplugged; then OK. Each instrument that stayed takes its own row, whichever channel it has
// now; B's row goes with B (C, now on B's channel, would otherwise take it).
TEST_F(DeviceChangeProgram, APerChannelFormOpenAtAnUnplugGivesEachInstrumentItsOwnRow)
{
    struct Case {
        const char *name;
        const char *handler;
        const char *form;
        bool measuring;  // else stopped first (the autosave's set-up is greyed while measuring)
        // Fills row r (1: A, 2: B, 3: C) of the form's grid.
        std::function<void(QDialog *, int row)> fill;
        // What the instrument (on channel ch now) of row r was given.
        std::function<void(const char *serial, int ch, int row)> check;
    };
    const Case cases[] = {
        {"the per-channel table", "btnDCPClick", "frmSetDCP", true,
         [](QDialog *form, int row) {
             platform::Grid &grid = *qobject_cast<core::TfrmSetDCP *>(form)->asgSetDCP;
             grid.setCell(1, row, QString::number(4 * row));  // 4, 8, 12 ms
             grid.setCell(2, row, QString::number(row + 1));  // 2, 3, 4 averages
         },
         [](const char *serial, int ch, int row) {
             const platform::MeasConfig *measures = virt::PreparedConfig(serial);
             ASSERT_NE(measures, nullptr);
             EXPECT_EQ(measures->IntegrationTime, 4 * row);
             EXPECT_EQ(measures->NrOfAverages, static_cast<uint32_t>(row + 1));
             const QString bar = core::StatusBarName(ch);
             EXPECT_EQ(MainUi().panelText(bar, 6).toStdString(), QStringLiteral("Inttime: %1.00 ms").arg(4 * row).toStdString());
             EXPECT_EQ(MainUi().panelText(bar, 7).toStdString(), QStringLiteral("Averages: %1").arg(row + 1).toStdString());
         }},
        {"External Trigger Setting", "ExternalTriggerSetting1Click", "External Trigger Setting", true,
         [](QDialog *form, int row) {
             platform::Grid &grid = *qobject_cast<core::TfrmExtTrig *>(form)->asgSetExtTrig;
             grid.setCheckBoxState(core::TfrmExtTrig::ColEnable, row, row != 3);  // C's row not triggered
             grid.setCell(core::TfrmExtTrig::ColScans, row, QString::number(row + 1));
         },
         [](const char *serial, int ch, int row) {
             const platform::MeasConfig *measures = virt::PreparedConfig(serial);
             ASSERT_NE(measures, nullptr);
             EXPECT_EQ(measures->TriggerMode == platform::TriggerHardware, row != 3);
             EXPECT_EQ(MainUi().panelText(core::StatusBarName(ch), core::TriggerPanel).toStdString(),
                       row != 3 ? "Waiting for ext. trigger" : "");
         }},
        {"Save Parameters, Save On Digital IN", "SaveParameters1Click", "Save Parameters", false,
         [](QDialog *form, int row) {
             auto *save = qobject_cast<modes::TfrmSetSaveParam *>(form);
             if (save->PageControl1->currentIndex() != 1)
                 save->PageControl1->setCurrentIndex(1);
             save->asgSetDigIn->setCheckBoxState(modes::TfrmSetSaveParam::ColSpectrum, row, row != 3);
         },
         [](const char *, int ch, int row) { EXPECT_EQ(global.SaveSpectrumOnDI[ch], row != 3); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        for (const char *serial : {"A", "B", "C"})
            ASSERT_TRUE(virt::AddInstrument(instrument(serial)));
        modes::RegisterModes();
        mainwindow::CreateForms();
        ASSERT_NE(Form1, nullptr);
        dialogs.then("frmSetDCP", {}, platform::mrCancel);
        control<QCheckBox>("chkAll")->click();
        run("StartStopbuttonClick");
        pass(60);
        if (!c.measuring)
            run("StartStopbuttonClick");

        dialogs.then(c.form, [&c](const platform::DialogRequest &r) {
            for (int row = 1; row <= 3; ++row)
                c.fill(r.form, row);
            ASSERT_TRUE(virt::Unplug("B"));
            pass(500);
        });
        dialogs.answer(gone("B"));
        run(c.handler);
        pass(300);
        testsupport::SettleFrames();  // the bars show the last scans' settings at the next frame
        ASSERT_EQ(global.NrOfChannels, 2);
        c.check("A", 0, 1);
        c.check("C", 1, 3);
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

// "to All" unticked, A at 8 ms x 2 and B at 20 ms x 3 from the per-channel table; the table is
// opened again, A's row given 12 ms x 4, and B goes before its OK. With one channel left the
// edits stand for it: they show what A measures with.
TEST_F(DeviceChangeProgram, WithOneChannelLeftTheEditsShowWhatItMeasuresWith)
{
    const auto fill = [](const platform::DialogRequest &r, const char *time, const char *averages) {
        platform::Grid &grid = *qobject_cast<core::TfrmSetDCP *>(r.form)->asgSetDCP;
        grid.setCell(1, 1, time);
        grid.setCell(2, 1, averages);
        grid.setCell(1, 2, "20");
        grid.setCell(2, 2, "3");
    };
    startTwo();
    dialogs.then("frmSetDCP", [&](const platform::DialogRequest &r) { fill(r, "8", "2"); });
    control<QCheckBox>("chkAll")->click();
    pass(100);
    dialogs.then("frmSetDCP", [&](const platform::DialogRequest &r) {
        fill(r, "12", "4");
        ASSERT_TRUE(virt::Unplug("B"));
        pass(500);
    });
    dialogs.answer(gone("B"));
    run("btnDCPClick");
    pass(300);
    ASSERT_EQ(global.NrOfChannels, 1);
    const platform::MeasConfig *measures = virt::PreparedConfig("A");
    ASSERT_NE(measures, nullptr);
    EXPECT_EQ(measures->IntegrationTime, 12);
    EXPECT_EQ(measures->NrOfAverages, 4u);
    EXPECT_EQ(control<QLineEdit>("EditIntTime")->text().toStdString(), "12.00");
    EXPECT_EQ(control<QLineEdit>("editAverage")->text().toStdString(), "4");
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// A is unplugged while both measure; while the devices are read anew (the listing's waits take
// the user's input), the user clicks Stop, or another window stops and starts the measurement.
// No call reaches a device let go: no device error is shown, and what was asked holds once the
// change is done.
TEST_F(DeviceChangeProgram, AStartOrStopWhileTheDevicesAreReadAnewReachesNoDeviceLetGo)
{
    struct Case {
        const char *name;
        std::function<void()> command;
        bool measuring;  // afterwards
    };
    const Case cases[] = {
        {"Stop clicked", [] { Form1->runHandler(QStringLiteral("StartStopbuttonClick")); }, false},
        {"Stop and Start in one handler",
         [] {
             core::CallHook(core::hooks.StartStopbuttonClick);
             core::CallHook(core::hooks.StartStopbuttonClick);
         },
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        startTwo();
        dialogs.clear();
        dialogs.answer(gone("A"));
        ASSERT_TRUE(virt::Unplug("A"));
        // The listing waits 100 ms before it takes up the first device.
        platform::ScheduleAfter(50, nullptr, [&c] { platform::RunHandler(c.command); });
        pass(1000);

        EXPECT_EQ(dialogs.shown().join('\n').toStdString(), gone("A").toStdString());
        ASSERT_EQ(global.NrOfChannels, 1);
        EXPECT_EQ(MainUi().caption("StartStopbutton"), c.measuring ? "Stop" : "Start");
        EXPECT_EQ(virt::State("B") != virt::MeasureState::Idle, c.measuring);
        if (c.measuring) {
            const std::size_t before = virt::FinishedScans("B").size();
            pass(200);
            EXPECT_GT(virt::FinishedScans("B").size(), before) << "B measures";
        }
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

// A and B measure; B is unplugged, and File, Exit is chosen while the change starts the
// measurement again on A. The close waits for the change, then closes as after any change: B's
// going told, nothing written into A or into its "A.ini" (an instrument went during the run),
// every instrument idle.
TEST_F(DeviceChangeProgram, FileExitDuringADeviceChangeClosesOnceTheChangeIsDone)
{
    startTwo();
    Form1->show();
    MainUi().setText("EditIntTime", "25");
    run("EditIntTimeExit");
    pass(50);
    const auto iniOfA = [this] {
        QFile file(dir.file("A.ini"));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(none)");
    };
    const QByteArray ini = iniOfA();
    const qsizetype stores = calls("QVX_SetParameter").size();

    // Exit as soon as the change has read the list and stopped the measurement to start it again.
    bool exitChosen = false;
    int looked = 0;
    std::function<void()> watch = [&] {
        if (global.NrOfChannels == 1 && MainUi().caption("StartStopbutton") == "Start") {
            exitChosen = true;
            run("Exit1Click");
        } else if (++looked < 3000) {
            platform::ScheduleAfter(1, nullptr, watch);
        }
    };
    platform::ScheduleAfter(1, nullptr, watch);
    dialogs.clear();
    dialogs.answer(gone("B"));
    ASSERT_TRUE(virt::Unplug("B"));
    pass(4000);

    ASSERT_TRUE(exitChosen);
    EXPECT_EQ(dialogs.shown().join('\n').toStdString(), gone("B").toStdString());
    EXPECT_TRUE(Form1->closed());
    EXPECT_FALSE(Form1->isVisible());
    EXPECT_EQ(calls("QVX_SetParameter").size(), stores) << "nothing written into A";
    EXPECT_EQ(iniOfA().toStdString(), ini.toStdString());
    EXPECT_EQ(virt::State("A"), virt::MeasureState::Idle);
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// The mean of a channel's displayed counts over pixels first .. last.
double meanCounts(int ch, int first, int last)
{
    const std::vector<double> &row = global.DisplayData.at(static_cast<std::size_t>(ch));
    double sum = 0;
    for (int p = first; p <= last; ++p)
        sum += row.at(static_cast<std::size_t>(p));
    return sum / (last - first + 1);
}

// A 2048-pixel instrument in the dark and a 3648-pixel one, "Subtract Saved Dark" ticked with
// the darks of both (or of the one present), then one of them goes or comes. No instrument is
// corrected with another's dark: with the darks of before gone, the item is unticked and every
// channel shows its counts with its dark level (about 1,920), with no step where a shorter
// instrument's dark would end.
TEST_F(DeviceChangeProgram, NoChannelIsCorrectedWithTheDarkOfAnotherInstrument)
{
    struct Case {
        const char *name;
        bool bothAtFirst;  // else B is plugged in later
        int channelOfB;    // after the change
    };
    for (const Case c : {Case{"A unplugged: B takes channel 0", true, 0}, Case{"B plugged in beside A", false, 1}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ASSERT_TRUE(virt::AddInstrument(instrument("A")));
        ASSERT_TRUE(virt::AddInstrument(virt::Tcd1304Instrument("B", "Bench B"), c.bothAtFirst));
        virt::SetLightLevel("A", 0);
        virt::SetLightLevel("B", 0);
        mainwindow::CreateForms();
        ASSERT_NE(Form1, nullptr);
        run("StartStopbuttonClick");
        pass(100);
        dialogs.answer(QStringLiteral("Dark data has been saved for: Bench A") + (c.bothAtFirst ? " Bench B" : ""));
        run("Dark1Click");
        run("SubtractSavedDark1Click");
        ASSERT_TRUE(MainUi().checked("SubtractSavedDark1"));
        pass(100);
        EXPECT_LT(std::abs(meanCounts(0, 100, 1900)), 200) << "the dark subtracted before the change";

        // B sees a flat light from here on.
        virt::SetLightLevel("B", 1);
        ASSERT_TRUE(virt::SetLight("B", [](double) { return 20.0; }));
        if (c.bothAtFirst) {
            dialogs.answer(gone("A"));
            ASSERT_TRUE(virt::Unplug("A"));
        } else {
            ASSERT_TRUE(virt::Plug("B"));
        }
        pass(500);
        ASSERT_EQ(global.NrOfChannels, c.bothAtFirst ? 1 : 2);
        ASSERT_EQ(MainUi().caption("StartStopbutton"), "Stop");

        EXPECT_FALSE(MainUi().checked("SubtractSavedDark1")) << "no channel has its dark";
        for (int ch = 0; ch < global.NrOfChannels; ++ch) {
            SCOPED_TRACE(ch);
            EXPECT_GT(meanCounts(ch, 100, 1900), 1500) << "its own dark level is there";
        }
        const double below = meanCounts(c.channelOfB, 2000, 2047);
        const double above = meanCounts(c.channelOfB, 2048, 2095);
        EXPECT_LT(std::abs(above - below), 200) << below << " then " << above;
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

// What was set up with the instruments of before ends with them, whichever instrument takes
// their channel: a drift correction by a reference channel, and an intensity calibration taken
// from a device. A goes; B, which has neither, takes channel 0.
TEST_F(DeviceChangeProgram, WhatWasSetUpWithTheInstrumentsOfBeforeEndsWithThem)
{
    const QString noCalibration =
        QStringLiteral("No Intensity Calibration performed or loaded for spectrometerchannel %1");
    struct Case {
        const char *name;
        std::function<void()> setUp;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"drift correction of A by B",
         [&] {
             dialogs.then("Correct for Drift", [](const platform::DialogRequest &) {
                 ASSERT_NE(mainwindow::driftform, nullptr);
                 mainwindow::driftform->boxes()[0]->setChecked(true);
             });
             dialogs.answer("Turn on your light source");
             run("bySpectrometerchannel1Click");
             dialogs.answer("Reference data has been saved for: Bench A Bench B");
             run("Reference1Click");
             dialogs.answer("Dark data has been saved for: Bench A Bench B");
             dialogs.answer("Data will be corrected for drift from now, using the Bench B channel as a reference");
             run("Dark1Click");
             ASSERT_TRUE(MainUi().checked("bySpectrometerchannel1"));
             ASSERT_FALSE(MainUi().enabled("Dark1"));
         },
         [] {
             EXPECT_FALSE(MainUi().checked("bySpectrometerchannel1"));
             for (const char *command : {"Dark1", "Reference1", "darkbtn", "refbtn"})
                 EXPECT_TRUE(MainUi().enabled(command)) << command;
         }},
        {"intensity calibration of A",
         [&] {
             dialogs.answer("Dark data has been saved for: Bench A Bench B");
             run("Dark1Click");
             dialogs.answer(noCalibration.arg(1));
             run("IrrbuttonClick");
             ASSERT_TRUE(control<QToolButton>("Irrbutton")->isChecked());
         },
         [&] {
             dialogs.answer("Dark data has been saved for: Bench B");
             run("Dark1Click");
             dialogs.answer(noCalibration.arg(0));
             run("IrrbuttonClick");
             EXPECT_EQ(dialogs.unanswered(), 0u) << "B is told it has no calibration";
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(anewWithTwo());
        auto &a = *virt::Eeprom("A");
        a.IrrCalIntTime = 100;
        a.CalFiberDiameter = 400;
        for (std::size_t p = 0; p < std::size(a.IrrCalFactors); ++p)
            a.IrrCalFactors[p] = 0.001f;
        mainwindow::CreateForms();
        ASSERT_NE(Form1, nullptr);
        run("StartStopbuttonClick");
        pass(60);
        c.setUp();
        pass(60);

        dialogs.answer(gone("A"));
        ASSERT_TRUE(virt::Unplug("A"));
        pass(500);
        ASSERT_EQ(global.NrOfChannels, 1);
        c.check();
        EXPECT_EQ(dialogs.unanswered(), 0u);
    }
}

// Three instruments, the third measuring 350 .. 420 nm; stopped, the middle one is unplugged and
// plugged in again. Each curve, colour and bar is its own instrument's: a channel shows no curve
// and no count of the instrument that had it, an instrument keeps its colour wherever it moves,
// and nothing of before the unplug comes back.
TEST_F(DeviceChangeProgram, CurvesColoursAndBarsBelongToTheirInstrument)
{
    ASSERT_TRUE(virt::AddInstrument(instrument("A")));
    ASSERT_TRUE(virt::AddInstrument(instrument("B")));
    virt::InstrumentDeclaration narrow = instrument("C");
    narrow.coefficients = {350.0, 70.0 / 2047, 0.0, 0.0, 0.0};
    ASSERT_TRUE(virt::AddInstrument(narrow));
    mainwindow::CreateForms();
    ASSERT_NE(Form1, nullptr);
    run("StartStopbuttonClick");
    pass(100);
    run("StartStopbuttonClick");
    pass(50);
    const auto series = [](int ch) { return mainwindow::ChannelSeries(ch); };
    const auto bar = [](int ch, int panel) { return MainUi().panelText(core::StatusBarName(ch), panel); };
    std::map<QString, QColor> colours;
    for (int ch = 0; ch < 3; ++ch) {
        ASSERT_GT(series(ch)->count(), 0);
        ASSERT_NE(bar(ch, core::ScanCountPanel), "0");
        colours[series(ch)->title()] = series(ch)->color();
    }
    ASSERT_EQ(colours.size(), 3u);
    const QString countOfB = bar(1, core::ScanCountPanel);

    dialogs.answer(gone("B"));
    ASSERT_TRUE(virt::Unplug("B"));
    pass(300);
    ASSERT_EQ(global.NrOfChannels, 2);
    ASSERT_EQ(series(1)->title(), "Bench C");
    for (int i = 0; i < series(1)->count(); ++i)
        if (series(1)->x(i) < 350 || series(1)->x(i) > 420) {
            ADD_FAILURE() << "B's curve under C's name, at " << series(1)->x(i) << " nm";
            break;
        }
    EXPECT_EQ(bar(1, core::ScanCountPanel).toStdString(), "0") << "B showed " << countOfB.toStdString();
    EXPECT_EQ(series(1)->color(), colours["Bench C"]);
    testsupport::SettleFrames();  // the cursor texts are written at the next frame
    EXPECT_EQ(bar(1, 2).toStdString(), "Amplitude: 0") << "C has no curve yet";
    EXPECT_EQ(series(0)->color(), colours["Bench A"]);

    ASSERT_TRUE(virt::Plug("B"));
    pass(300);
    ASSERT_EQ(global.NrOfChannels, 3);
    for (int ch = 0; ch < 3; ++ch) {
        SCOPED_TRACE(ch);
        EXPECT_EQ(series(ch)->count(), 0) << "a curve of before the unplug";
        EXPECT_EQ(bar(ch, core::ScanCountPanel).toStdString(), "0");
        EXPECT_EQ(series(ch)->color().name().toStdString(), colours[series(ch)->title()].name().toStdString());
    }
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// A white tile in use holds the standard at each instrument's own wavelengths: after A goes, the
// channel B takes holds the standard at B's wavelengths, a reflectance of nm / 10 % here.
TEST_F(DeviceChangeProgram, TheWhiteTileIsThatOfTheInstrumentOnTheChannel)
{
    mainwindow::ReflectanceTable standard{};
    for (int i = 0; i < mainwindow::ReflectancePoints; ++i)
        standard[i] = static_cast<float>(mainwindow::ReflectanceFirstNm + mainwindow::ReflectanceStepNm * i) / 10;
    mainwindow::SaveReflectanceStandard(dir.file("Default2.wst"), standard);
    virt::InstrumentDeclaration a = instrument("A");
    a.coefficients = {200, 0.5, 0, 0, 0};
    virt::InstrumentDeclaration b = instrument("B");
    b.coefficients = {300, 0.25, 0, 0, 0};
    ASSERT_TRUE(virt::AddInstrument(a));
    ASSERT_TRUE(virt::AddInstrument(b));
    mainwindow::CreateForms();
    run("Tile1Click");
    ASSERT_NE(mainwindow::wst_editor, nullptr);
    mainwindow::wst_editor->RadioGroup1->setItemIndex(0);
    platform::RunHandler([] { mainwindow::wst_editor->OKButtonClick(); });
    ASSERT_TRUE(MainUi().checked("Tile1"));
    const auto expectTileOfB = [](int ch) {
        for (const int p : {0, 1000, 2047})
            EXPECT_NEAR(global.WhiteTile[ch][p], (300 + 0.25 * p) / 1000, 1e-6) << "pixel " << p;
    };
    expectTileOfB(1);

    dialogs.answer(gone("A"));
    ASSERT_TRUE(virt::Unplug("A"));
    pass(300);
    ASSERT_EQ(global.NrOfChannels, 1);
    EXPECT_TRUE(MainUi().checked("Tile1"));
    expectTileOfB(0);
}

// "kr4107-virtual.ini" cut: [Right] loses its DetectorType, so VX1002 is declared a 2048-pixel
// type 3 and its memory file, of a 3648-pixel type 5, is not its own. Exit keeps that file and
// the program's backup of the type 5 aside instead of replacing them; with the section mended
// and the file put back, the instrument has its settings again.
TEST_F(DeviceChangeProgram, ACutDeclarationLeavesTheMemoryOfTheInstrumentDeclaredBeforeAside)
{
    const auto runProgram = [this](const QByteArray &declarations, const std::function<void()> &act) {
        QFile ini(dir.file("kr4107-virtual.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ini.write(declarations);
        ini.close();
        mainwindow::CreateForms();
        ASSERT_NE(Form1, nullptr);
        ASSERT_EQ(global.NrOfChannels, 2);
        act();
        Form1->close();
        pass(4000);
        mainwindow::FreeForms();
        testsupport::ResetProgramState();
    };
    const auto bytes = [this](const char *name) {
        QFile file(dir.file(name));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray whole = "[Left]\nSerial=VX1001\n[Right]\nSerial=VX1002\nDetectorType=5\n";
    const QByteArray cut = "[Left]\nSerial=VX1001\n[Right]\nSerial=VX1002\n";

    runProgram(whole, [] {
        MainUi().setText("EditIntTime", "25");
        run("EditIntTimeExit");
    });
    const QByteArray memory = bytes("VX1002.eeprom");
    const QByteArray backup = bytes("VX1002.bak");
    ASSERT_FALSE(memory.isEmpty());
    ASSERT_FALSE(backup.isEmpty());

    runProgram(cut, [] { ASSERT_EQ(global.DeviceConfigs[1].NrPixels, 2048); });
    EXPECT_TRUE(bytes("VX1002.eeprom.damaged") == memory) << "the memory of the type 5";
    EXPECT_TRUE(bytes("VX1002.bak.damaged") == backup) << "the backup of the type 5";
    EXPECT_FALSE(QFile::exists(dir.file("VX1001.eeprom.damaged"))) << "Left's memory is its own";
    EXPECT_FALSE(QFile::exists(dir.file("VX1001.bak.damaged")));

    ASSERT_TRUE(QFile::remove(dir.file("VX1002.eeprom")));
    ASSERT_TRUE(QFile::rename(dir.file("VX1002.eeprom.damaged"), dir.file("VX1002.eeprom")));
    runProgram(whole, [] {
        EXPECT_EQ(global.DeviceConfigs[1].NrPixels, 3648);
        EXPECT_EQ(global.MeasConfigs[1].IntegrationTime, 25.0f);
    });
}

// While A and B measure 10 ms x 1, 2 averages are typed for all; B is pulled out at the prepare
// call that gives it them. What was typed for it stays: back, it measures 2 averages, as A does.
TEST_F(DeviceChangeProgram, AnInstrumentPulledOutAsItIsPreparedKeepsWhatWasTypedForIt)
{
    ASSERT_NO_FATAL_FAILURE(startTwo());
    virt::InjectFault({.call = "QVX_PrepareMeasure", .code = platform::QVX_ERR_DEVICE_GONE, .serial = "B", .vanish = true});
    MainUi().setText("editAverage", "2");
    run("editAverageExit");
    // The call to the device gone is told as such.
    dialogs.acceptMessages(true);
    pass(200);
    ASSERT_EQ(global.NrOfChannels, 1);
    EXPECT_TRUE(dialogs.shown().contains(gone("B")));

    ASSERT_TRUE(virt::Plug("B"));
    pass(500);
    ASSERT_EQ(global.NrOfChannels, 2);
    for (const char *serial : {"A", "B"}) {
        const platform::MeasConfig *measures = virt::PreparedConfig(serial);
        ASSERT_NE(measures, nullptr);
        EXPECT_EQ(measures->NrOfAverages, 2u) << serial;
    }
}

// A and B measure with "to All" unticked; A is set apart from its memory (25 ms x 3 and a
// smoothing of 4, from the per-channel table and Smoothing and Spline), a dark is saved, then A
// is unplugged.
class InstrumentMemory : public DeviceChangeProgram {
protected:
    void startWithASetApart()
    {
        ASSERT_NO_FATAL_FAILURE(startTwo());
        dialogs.then("frmSetDCP", [](const platform::DialogRequest &r) {
            platform::Grid &grid = *qobject_cast<core::TfrmSetDCP *>(r.form)->asgSetDCP;
            grid.setCell(1, 1, "25");
            grid.setCell(2, 1, "3");
        });
        control<QCheckBox>("chkAll")->click();
        dialogs.then("Smoothing and Spline", [](const platform::DialogRequest &r) {
            qobject_cast<mainwindow::TssForm *>(r.form)->smoothingEdits()[0]->setText("4");
        });
        run("SmoothingandSpline1Click");
        pass(100);
        ASSERT_EQ(virt::PreparedConfig("A")->IntegrationTime, 25.0f);
        dialogs.answer("Dark data has been saved for: Bench A Bench B");
        run("Dark1Click");
        dialogs.answer(gone("A"));
        ASSERT_TRUE(virt::Unplug("A"));
        pass(500);
        ASSERT_EQ(global.NrOfChannels, 1);
    }
};

// While A is away another program stores into its memory a name, an intensity calibration of
// 100 ms at 600 micron and a non-linearity fit, switched on. Back on channel 0, A holds what its
// memory holds and measures with what the session set for it; irradiance takes its calibration
// (B alone is told it has none). Its calibration then stored again from the calibration page goes
// into its memory with the rest of what it holds: its fit stays.
TEST_F(InstrumentMemory, AnInstrumentThatComesBackHoldsWhatItsMemoryHolds)
{
    irradiance::RegisterIrradiance();
    ASSERT_NO_FATAL_FAILURE(startWithASetApart());
    core::DeviceConfig &memory = *virt::Eeprom("A");
    core::SetFixedText(memory.FriendlyName, "Renamed A");
    memory.IrrCalIntTime = 100;
    memory.CalFiberDiameter = 600;
    for (std::size_t p = 0; p < std::size(memory.IrrCalFactors); ++p)
        memory.IrrCalFactors[p] = 0.5f;
    memory.NonLinEnable = 1;
    memory.NonLinFit[0] = 1.25;
    memory.NonLinFit[1] = 2e-5;

    ASSERT_TRUE(virt::Plug("A"));
    pass(500);
    ASSERT_EQ(channelOf("A"), 0);
    // Its configuration is its memory's but for what the session set.
    const core::Global::InstrumentSessionSettings *set = core::SessionSettingsOf("A");
    ASSERT_NE(set, nullptr);
    auto held = std::make_unique<core::DeviceConfig>(memory);
    core::PutSessionSettings(*held, *set);
    EXPECT_EQ(std::memcmp(held.get(), &global.DeviceConfigs[0], sizeof *held), 0);
    EXPECT_EQ(global.ChannelNames[0].toStdString(), "Renamed A");
    EXPECT_EQ(MainUi().panelText(core::StatusBarName(0), 0).toStdString(), "Renamed A");
    EXPECT_TRUE(MainUi().visible("UseNonLinearityCorrection1"));
    EXPECT_TRUE(MainUi().checked("UseNonLinearityCorrection1"));
    EXPECT_EQ(global.NonLinCoefs[0][0], 1.25);
    EXPECT_EQ(global.NonLinCoefs[0][1], 2e-5);
    const platform::MeasConfig *measures = virt::PreparedConfig("A");
    ASSERT_NE(measures, nullptr);
    EXPECT_EQ(measures->IntegrationTime, 25.0f);
    EXPECT_EQ(measures->NrOfAverages, 3u);
    EXPECT_EQ(global.SmoothingPixels[0], 4);

    dialogs.answer("Dark data has been saved for: Renamed A Bench B");
    run("Dark1Click");
    dialogs.answer("No Intensity Calibration performed or loaded for spectrometerchannel 1");
    run("IrrbuttonClick");
    EXPECT_TRUE(global.IntensityCalibrated[0]);
    EXPECT_EQ(global.IntensityCalibration[0][1000], 0.5f);
    dialogs.answer("Irradiance calibration data successfully stored in EEPROM");
    platform::RunHandler([] { irradiance::irrSettingsForm->SaveCalibrationToEEprom(0); });
    EXPECT_EQ(memory.NonLinEnable, 1);
    EXPECT_EQ(memory.NonLinFit[0], 1.25);
    EXPECT_EQ(memory.NonLinFit[1], 2e-5);
    EXPECT_EQ(core::FixedText(memory.FriendlyName).toStdString(), "Renamed A");
    EXPECT_EQ(memory.IrrCalIntTime, 100.0f);
    EXPECT_EQ(memory.StandAloneMeas.IntegrationTime, 25.0f) << "what the user set for it";
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// While A is away its serial number comes back on another detector, a 3648-pixel type 5. The
// user is told; it measures as what it is (pixels 0 to 3647, its own 10 ms x 1 and no smoothing,
// as its memory has them), and the session keeps nothing set for the detector before. Its own
// wavelength polynomial stays through the next change and the next start: "A.cfg" holds it, the
// file of the detector before kept aside, as is the dark saved with that detector, which Load
// Dark no longer finds.
TEST_F(InstrumentMemory, AnInstrumentBackAsAnotherDetectorIsToldAndStartsFromItsOwnConfiguration)
{
    ASSERT_NO_FATAL_FAILURE(startWithASetApart());
    ASSERT_TRUE(virt::Redeclare(virt::Tcd1304Instrument("A", "Bench A")));
    dialogs.answer("Spectrometer \"Bench A\" (serial number A) came back with another detector (detector type 5, "
                   "3648 pixels, before detector type 3, 2048 pixels): it starts from its own configuration.");
    ASSERT_TRUE(virt::Plug("A"));
    pass(500);
    ASSERT_EQ(channelOf("A"), 0);
    EXPECT_EQ(global.DeviceConfigs[0].NrPixels, 3648);
    EXPECT_EQ(global.DeviceConfigs[0].DetectorType, platform::DetectorTCD1304);
    const platform::MeasConfig *measures = virt::PreparedConfig("A");
    ASSERT_NE(measures, nullptr);
    EXPECT_EQ(measures->StopPixel, 3647);
    EXPECT_EQ(measures->IntegrationTime, 10.0f);
    EXPECT_EQ(measures->NrOfAverages, 1u);
    EXPECT_EQ(global.SmoothingPixels[0], 0);
    const double own = 195.0 + 0.26 * 3647 - 8e-6 * 3647 * 3647;
    EXPECT_NEAR(global.WavelengthData[0][3647], own, 0.01) << "its own polynomial";
    EXPECT_EQ(core::SessionSettingsOf("A"), nullptr);

    dialogs.answer(gone("B"));
    ASSERT_TRUE(virt::Unplug("B"));
    pass(500);
    ASSERT_EQ(channelOf("A"), 0);
    EXPECT_NEAR(global.WavelengthData[0][3647], own, 0.01) << "after the next change";
    const std::array<double, 5> file = core::ReadWavelengthCoefficients(global.ProgramDir + "A.cfg");
    EXPECT_NEAR(file[1], 0.26, 1e-7);
    EXPECT_NEAR(file[2], -8e-6, 1e-12);
    const std::array<double, 5> before = core::ReadWavelengthCoefficients(global.ProgramDir + "A.cfg.damaged");
    EXPECT_NEAR(before[1], 0.45, 1e-7);

    dialogs.answer("Not possible to load dark data for all channels in current viewmode\nDark data has not been saved "
                   "before\nSave dark data first for all channels in current viewmode");
    run("Dark2Click");
    EXPECT_FALSE(global.DarkSaved[0]);
    EXPECT_TRUE(QFile::exists(global.DataDir + "A.DRK.damaged"));
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

// Instruments of detector types 5, 2 and 3 (least times 0.01, 2.2 and 1.1 ms), "to All" ticked,
// 0.5 ms and 2 averages typed: each measures 0.5 ms within its own limits. The type 5 goes, a
// type 5 never seen comes, the first comes back: whichever instrument is first, the edits show
// what was typed for all, and each instrument measures it within its own detector's limits.
TEST_F(DeviceChangeProgram, WhatIsTypedForAllStaysAndReachesANewcomer)
{
    const auto declared = [](const char *serial, uint8_t type) {
        virt::InstrumentDeclaration d = instrument(serial);
        d.detectorType = type;
        if (type == platform::DetectorTCD1304)
            d = virt::Tcd1304Instrument(serial, d.name);
        return d;
    };
    ASSERT_TRUE(virt::AddInstrument(declared("A", platform::DetectorTCD1304)));
    ASSERT_TRUE(virt::AddInstrument(declared("B", 2)));
    ASSERT_TRUE(virt::AddInstrument(declared("C", platform::DetectorSonyILX554)));
    ASSERT_TRUE(virt::AddInstrument(declared("N", platform::DetectorTCD1304), false));
    mainwindow::CreateForms();
    ASSERT_NE(Form1, nullptr);
    ASSERT_TRUE(MainUi().checked("chkAll"));
    run("StartStopbuttonClick");
    pass(60);
    MainUi().setText("EditIntTime", "0.5");
    run("EditIntTimeExit");
    MainUi().setText("editAverage", "2");
    run("editAverageExit");

    struct Change {
        const char *when;
        std::function<void()> change;
        std::map<QString, float> times;  // each instrument's after it
    };
    const Change changes[] = {
        {"typed", [] {}, {{"A", 0.5f}, {"B", 2.2f}, {"C", 1.1f}}},
        {"A unplugged",
         [this] {
             dialogs.answer(gone("A"));
             ASSERT_TRUE(virt::Unplug("A"));
         },
         {{"B", 2.2f}, {"C", 1.1f}}},
        {"N plugged in", [] { ASSERT_TRUE(virt::Plug("N")); }, {{"B", 2.2f}, {"C", 1.1f}, {"N", 0.5f}}},
        {"A back", [] { ASSERT_TRUE(virt::Plug("A")); }, {{"A", 0.5f}, {"B", 2.2f}, {"C", 1.1f}, {"N", 0.5f}}},
    };
    for (const Change &c : changes) {
        SCOPED_TRACE(c.when);
        c.change();
        pass(500);
        ASSERT_EQ(global.NrOfChannels, static_cast<int>(c.times.size()));
        EXPECT_EQ(control<QLineEdit>("EditIntTime")->text().toStdString(), "0.50");
        EXPECT_EQ(control<QLineEdit>("editAverage")->text().toStdString(), "2");
        for (const auto &[serial, time] : c.times) {
            const platform::MeasConfig *measures = virt::PreparedConfig(serial);
            ASSERT_NE(measures, nullptr);
            EXPECT_FLOAT_EQ(measures->IntegrationTime, time) << serial.toStdString();
            EXPECT_EQ(measures->NrOfAverages, 2u) << serial.toStdString();
        }
    }
    EXPECT_EQ(dialogs.unanswered(), 0u);
}

} // namespace devicechange_test
