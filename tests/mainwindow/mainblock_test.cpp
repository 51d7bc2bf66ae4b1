#include "core/device/TSelectSpectrometerForm.h"
#include "core/device/TWelcomeF.h"
#include "core/device/TfrmSelectPort.h"
#include "device_fixture.h"
#include "mainwindow/TAutoSaveForm.h"
#include "mainwindow/TForm1.h"
#include "mainwindow/TPassWordForm.h"
#include "mainwindow/TSaveDialog.h"
#include "mainwindow/TStabilityF.h"
#include "mainwindow/Tautostart.h"
#include "mainwindow/TsatlogF.h"
#include "mainwindow/mainblock.h"
#include "platform/kr4107/virtualinstruments.h"
#include "platform/tickclock.h"
#include "platform/winmsg.h"
#include "scripted_dialogs.h"
#include "state/global.h"
#include "state/windowmodel.h"
#include "temp_workdir.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

using namespace mainwindow;
namespace virt = platform::virt;

class MainBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        virt::Reset();
        core::global = core::Global{};
        testsupport::ResetWindowModel();
    }
    void TearDown() override
    {
        virt::Reset();
        core::global = core::Global{};
        testsupport::ResetWindowModel();
    }

    // Answers the Select Port dialog with one of its options.
    void choose(int option)
    {
        dialogs.then("frmSelectPort", [option](const platform::DialogRequest &) {
            core::frmSelectPort->setItemIndex(option);
        });
    }

    // Closes the main window through the message seam once it runs.
    void closeWhenRunning()
    {
        QObject::connect(&poster, &QTimer::timeout, [] {
            if (Form1 && Form1->isVisible())
                platform::PostMessage(Form1, platform::WM_CLOSE, 0, 0);
        });
        poster.start(5);
    }

    testsupport::TempWorkDir dir;
    platform::DrivenClock clock;
    testsupport::ScriptedDialogs dialogs;
    QTimer poster;
};

TEST_F(MainBlock, CreatesTheMainWindowFirst)
{
    const auto forms = FormList();
    ASSERT_FALSE(forms.empty());
    EXPECT_EQ(forms.front().className, "TForm1");
    QStringList names;
    for (const auto &f : forms)
        names << f.className;
    EXPECT_EQ(names.removeDuplicates(), 0);
    EXPECT_LT(names.indexOf("TfrmSelectPort"), names.indexOf("TfrmExtTrig"))
        << "the port dialog exists when the reconnection loop runs";
    // The set-up dialogs at their places in the creation order.
    const QStringList order{"TVScaleXY", "TExttrigF", "TCloseQuintelleF", "TfrmSetDCP", "TKR4107_HardwareF",
                            "TfrmSetFlashes", "TfrmSetPWM", "TfrmExtTrig"};
    for (int i = 0; i < order.size(); ++i) {
        EXPECT_TRUE(names.contains(order[i])) << order[i].toStdString();
        if (i > 0)
            EXPECT_LT(names.indexOf(order[i - 1]), names.indexOf(order[i])) << order[i].toStdString();
    }
}

TEST_F(MainBlock, RunsInSimulationUntilTheMainWindowReceivesWMClose)
{
    choose(2);
    closeWhenRunning();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_EQ(Form1, nullptr) << "forms are freed at the end";
    EXPECT_EQ(core::global.NrOfChannels, 1);
    EXPECT_EQ(core::global.ChannelActive[0], 1);
    EXPECT_TRUE(core::global.ProgramClosing);
    EXPECT_TRUE(core::global.ScopeData.empty()) << "the spectrum arrays are freed at close";
}

TEST_F(MainBlock, WithAnInstrumentNoReconnectionDialogIsShown)
{
    virt::InstrumentSpec instrument;
    instrument.serial = "RUN1";
    instrument.name = "Bench";
    ASSERT_TRUE(virt::AddInstrument(instrument));
    closeWhenRunning();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_FALSE(core::global.SimulationMode);
    EXPECT_TRUE(QFile::exists(dir.file("RUN1.ini"))) << "settings saved at close";
    EXPECT_EQ(virt::CallLog().last(), "QVX_Done()");
}

TEST_F(MainBlock, ChoosingCloseDuringCreationEndsWithoutRunningTheLoop)
{
    choose(3);
    QElapsedTimer wall;
    wall.start();
    EXPECT_EQ(RunProgram(), 0);
    EXPECT_LT(wall.elapsed(), 5000);
    EXPECT_TRUE(core::global.SimulationMode);
}

TEST(Splash, AnnouncesTheStart)
{
    QWidget owner;
    auto *splash = new core::TWelcomeF(&owner);
    EXPECT_FALSE(splash->Label(1)->isVisibleTo(splash));
    splash->show();
    EXPECT_EQ(splash->Label(1)->text(), "Starting Quintelle 7.5.0...");
    EXPECT_TRUE(splash->Label(1)->isVisibleTo(splash));
    EXPECT_EQ(splash->size(), QSize(449, 566));
    splash->close();
}

TEST_F(MainBlock, FormsAreCreatedInTheProgramsOrder)
{
    const QStringList order = {
        "TForm1", "TPassWordForm", "TChannelF", "TWLForm", "Terrorf", "TssForm", "TVScaleXY", "Tpeakform",
        "TSaveDialog", "Tintegralform", "Tdriftform", "TExttrigF", "THisFuncForm", "THisdrawForm", "Tcooform",
        "TlabchartF", "TKalform", "TLampform", "TIrradSelectOutputForm", "TFiberDialog", "TIntCalForm",
        "Tcooreftableform", "TColorExistsF", "Tfinddlg", "Tfindhlp", "TProcsetform", "TLADForm", "Txlautofrm",
        "TProcsetform2", "TAutoSaveForm", "TFWHMForm", "TOxForm", "Toxdisp", "TScripting", "Twst_editor",
        "TChemdisp", "Tcalibrationform", "TequiF", "TFileCtrls", "Tttform", "TLCHForm", "TStabilityF", "TTvdInfo",
        "TirrchartF", "TCloseQuintelleF", "TFOSChartF", "TFOSSettingsF", "TsatdetectF", "TsatlogF",
        "TirrSettingsForm", "TirrradioSetF", "TIrrChartInfoF", "TSelectSpectrometerForm", "TfrmSelectPort",
        "TLaserWavF", "TFunctionKeyMethodF", "TBaselineCorrectionF", "TInitFenlowF", "TDetectorTestF",
        "TDetectorDefaultsF", "TfrmSetDCP", "TKR4107_HardwareF", "TfrmSetFlashes", "TfrmSetPWM",
        "TfrmSetSaveParam", "TfrmExtTrig", "TfrmSVRTvd", "TfrmKR4107SVR", "TfrmKR4107LIBS", "TfrmLIBSProgress",
        "TStrayLightTestForm", "TStoreToRamF", "TForm3D", "TVoltageAlarmForm", "TfrmMerge", "Tautostart",
    };
    ASSERT_EQ(order.size(), 76);
    int last = -1;
    for (const FormEntry &form : FormList()) {
        const int at = order.indexOf(form.className);
        EXPECT_GT(at, last) << form.className.toStdString() << " out of place";
        last = std::max(last, at);
    }
}

TEST_F(MainBlock, FormsThatNothingShowsExistAndStayHiddenThroughARun)
{
    virt::InstrumentSpec instrument;
    instrument.serial = "RUN2";
    instrument.name = "Bench";
    ASSERT_TRUE(virt::AddInstrument(instrument));
    std::vector<std::pair<QString, bool>> seen;  // form, shown
    bool loginEmpty = false;
    auto look = [&] {
        const std::vector<std::pair<const char *, QWidget *>> forms = {
            {"PassWordForm", PassWordForm},   {"SaveDialog", SaveDialog},
            {"AutoSaveForm", AutoSaveForm},   {"StabilityF", StabilityF},
            {"satlogF", satlogF},             {"SelectSpectrometerForm", core::SelectSpectrometerForm},
            {"autostart", autostart},
        };
        seen.clear();
        for (const auto &[name, form] : forms) {
            EXPECT_NE(form, nullptr) << name;
            seen.emplace_back(name, form && form->isVisible());
        }
        loginEmpty = PassWordForm && PassWordForm->EditName->text().isEmpty() &&
                     PassWordForm->EditPassword->text().isEmpty() &&
                     PassWordForm->EditPassword->echoMode() == QLineEdit::Password;
    };
    QObject::connect(&poster, &QTimer::timeout, [&] {
        if (Form1 && Form1->isVisible() && autostart && seen.empty()) {  // every form created
            look();
            platform::PostMessage(Form1, platform::WM_CLOSE, 0, 0);
        }
    });
    poster.start(5);
    EXPECT_EQ(RunProgram(), 0);
    ASSERT_EQ(seen.size(), 7u);
    for (const auto &[name, shown] : seen)
        EXPECT_FALSE(shown) << name.toStdString();
    EXPECT_TRUE(loginEmpty) << "the login form holds no user name or password";
    EXPECT_EQ(PassWordForm, nullptr);
    EXPECT_EQ(autostart, nullptr);
    EXPECT_EQ(core::SelectSpectrometerForm, nullptr);
}
