/*
 * Tests how the irradiance application joins the main program. Registration must put its forms
 * into the form list in a fixed relative order, with no duplicates. A full program run must
 * install the chart-channel hook and the irradiance forms while it runs, and clear both once the
 * forms are freed. A cut "irraai.ini" must be reported once, kept aside as ".damaged" and
 * rewritten with defaults. The run test drives the real message loop, using a 5 ms timer that
 * closes the main window once it is visible.
 */
#include "core/device/TfrmSelectPort.h"
#include "device_fixture.h"
#include "irradiance/TFiberDialog.h"
#include "irradiance/TIntCalForm.h"
#include "irradiance/TLampform.h"
#include "irradiance/TirrSettingsForm.h"
#include "irradiance/irradianceapplication.h"
#include "mainwindow/window/TForm1.h"
#include "mainwindow/window/mainblock.h"
#include "platform/winmsg.h"
#include "program_fixture.h"
#include "state/kit/textfile.h"

#include <QCheckBox>
#include <QFile>
#include <QTimer>

namespace irradianceapplication_test {

using core::hooks;

class IrradianceApplication : public testsupport::DeviceFixture {};

TEST_F(IrradianceApplication, ItsFormsTakeTheirPlacesInTheFormList)
{
    irradiance::RegisterIrradiance();
    // A second registration must add nothing, so removeDuplicates has to find no duplicate to
    // remove.
    irradiance::RegisterIrradiance();  // once is enough
    QStringList names;
    for (const mainwindow::FormEntry &form : mainwindow::FormList())
        names << form.className;
    EXPECT_EQ(names.removeDuplicates(), 0);
    const QStringList order{"TExttrigF", "TLampform",        "TFiberDialog",           "TIntCalForm",
                            "TLADForm",  "TsatlogF",         "TirrSettingsForm",       "TSelectSpectrometerForm"};
    for (int i = 1; i < order.size(); ++i)
        EXPECT_LT(names.indexOf(order[i - 1]), names.indexOf(order[i])) << order[i].toStdString();
}

TEST_F(IrradianceApplication, TheProgramRunsWithItsEntryAndHookUntilTheFormsAreFreed)
{
    irradiance::RegisterIrradiance();
    // The adjustment on in "irraai.ini" is in force before the first scan.
    {
        QFile ini(dir.file(QStringLiteral("irraai.ini")));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        // The checks later read the first line as apply on, the second as minimum limit 60, the
        // fourth as maximum integration time 300 and the fifth as recalculate average off.
        ini.write("1\r\n60\r\n80\r\n300\r\n0\r\n1500\r\n");
    }
    bool autoAdjustOn = false;
    // The port-selection dialog shown during start-up is answered by choosing its item 2.
    dialogs.then("frmSelectPort", [](const platform::DialogRequest &) { core::frmSelectPort->setItemIndex(2); });
    // Once the message loop runs (or after two seconds) the main window is closed.
    bool started = false;
    int ticks = 0;
    QTimer poster;
    QObject::connect(&poster, &QTimer::timeout, [&] {
        // While the hook is still missing, this waits up to 400 ticks of 5 ms, about two seconds,
        // and then judges anyway; ticks only counts while the hook is missing.
        if (!mainwindow::Form1 || !mainwindow::Form1->isVisible() || (!hooks.GetIrrChartChannel && ++ticks < 400))
            return;
        // The hook must report NrOfChannels as the chart channel, which is the value it gives when
        // no channel is intensity-calibrated.
        started = hooks.GetIrrChartChannel && hooks.GetIrrChartChannel() == core::global.NrOfChannels &&
                  irradiance::irrSettingsForm && irradiance::Lampform && irradiance::FiberDialog &&
                  irradiance::IntCalForm &&
                  dynamic_cast<irradiance::IrradianceApplicationEntry *>(mainwindow::Form1->entries().irradiance);
        autoAdjustOn = core::global.AAIApplyAutoAdjust && core::global.AAIMaxInttime == 300 &&
                       core::global.AAIMinLimit == 60 && !core::global.AAIRecalcAvg &&
                       irradiance::irrSettingsForm->chkAAIApplyAutoAdjust->isChecked();
        poster.stop();
        // A posted WM_CLOSE lets RunProgram leave its loop normally, so the forms are freed before
        // the checks after it run.
        platform::PostMessage(mainwindow::Form1, platform::WM_CLOSE, 0, 0);
    });
    poster.start(5);
    EXPECT_EQ(mainwindow::RunProgram(), 0);
    EXPECT_TRUE(started);
    EXPECT_TRUE(autoAdjustOn);
    EXPECT_FALSE(hooks.GetIrrChartChannel) << "gone with the forms";
    EXPECT_EQ(irradiance::irrSettingsForm, nullptr);
}

// A cut "irraai.ini" is told once, at the start, kept aside and replaced by the defaults: neither
// opening the irradiance settings nor their Cancel tells it again.
using IrradianceProgram = testsupport::ProgramFixture;

TEST_F(IrradianceProgram, ACutAutoAdjustFileIsToldOnceAndReplaced)
{
    irradiance::RegisterIrradiance();
    ASSERT_TRUE(platform::virt::AddInstrument(instrument("IRA")));
    const QByteArray cut = "1\r\n60\r\n";
    kit::WriteFileBytes(dir.file("irraai.ini"), cut);
    // Queuing the answer beforehand means the unanswered count of zero proves the notice was
    // shown, and with this exact text.
    dialogs.answer("irraai.ini, kept as irraai.ini.damaged: Read beyond end of file");
    mainwindow::CreateForms();
    ASSERT_NE(mainwindow::Form1, nullptr);
    EXPECT_EQ(dialogs.unanswered(), 0u);
    EXPECT_EQ(kit::ReadFileBytes(dir.file("irraai.ini.damaged")), cut);
    // The defaults switch auto-adjust off, which is why AAIApplyAutoAdjust must be false
    // afterwards.
    EXPECT_EQ(kit::ReadFileBytes(dir.file("irraai.ini")), "0\r\n70\r\n90\r\n500\r\n1\r\n2000\r\n");
    EXPECT_FALSE(core::global.AAIApplyAutoAdjust);

    for (int opening = 0; opening < 2; ++opening)
        dialogs.then("", {}, platform::mrCancel);
    mainwindow::Form1->runHandler("AbsoluteIrradianceMeasurement1Click");
    mainwindow::Form1->runHandler("AbsoluteIrradianceMeasurement1Click");
    EXPECT_EQ(dialogs.unanswered(), 0u);
    // Three dialogs are expected: the start-up notice plus one per opening. Any repeat of the
    // damage notice would raise the count.
    EXPECT_EQ(dialogs.shown().size(), 3) << dialogs.shown().join(" | ").toStdString();
}

} // namespace irradianceapplication_test
