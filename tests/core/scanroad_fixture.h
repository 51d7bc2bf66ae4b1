#pragma once
// Shared set-up of the scan road tests: virtual instruments found by the start-up sequence, a
// stand-in main window that takes the scan-ready messages, the driven clock and scripted dialogs.
#include "core/detection.h"
#include "core/global.h"
#include "core/mainmenu.h"
#include "core/progress.h"
#include "core/runstate.h"
#include "core/scanready.h"
#include "core/windowconfig.h"
#include "core/windowmodel.h"
#include "platform/tickclock.h"
#include "platform/virtualinstruments.h"
#include "platform/winmsg.h"
#include "scripted_dialogs.h"
#include "temp_workdir.h"

#include <QCoreApplication>
#include <QStringList>
#include <gtest/gtest.h>
#include <exception>

namespace scanroad {

namespace virt = platform::virt;

// Forwards scan-ready messages to the core and, like the application object, catches what a
// handler throws.
class MessageWindow : public QObject {
public:
    bool event(QEvent *e) override
    {
        if (const auto *m = platform::AsWindowMessage(e)) {
            if (m->message == platform::WM_SCANREADY) {
                ++scanMessages;
                try {
                    core::OnScanReady(m->wParam, m->lParam);
                } catch (const std::exception &error) {
                    errors << QString::fromStdString(error.what());
                }
            }
            return true;
        }
        return QObject::event(e);
    }
    int scanMessages = 0;
    QStringList errors;
};

class ScanRoadTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        reset();
        core::InitMainUi();
        core::SetMainWindowHandle(&window);
    }
    void TearDown() override
    {
        core::KR4107Timer().setEnabled(false);
        core::RamanTimer().setEnabled(false);
        reset();
        core::SetMainWindowHandle(nullptr);
        core::SetStoreToRamWindow(nullptr);
    }
    static void reset()
    {
        virt::Reset();
        core::global = core::Global{};
        core::hooks = core::Hooks{};
        core::MainUi().clear();
    }

    static virt::InstrumentSpec instrument(const QString &serial, char role = '0')
    {
        virt::InstrumentSpec s;
        s.serial = serial;
        s.name = "Bench " + serial;
        s.syncRole = role;
        return s;
    }
    // A slave that waits for the master's sync pulse.
    static void makeSyncSlave(const QString &serial)
    {
        virt::Eeprom(serial)->StandAloneMeas.TriggerMode = core::TriggerHardware;
        virt::Eeprom(serial)->StandAloneMeas.TriggerSource = core::SourceSync;
    }
    static void makeExternallyTriggered(const QString &serial)
    {
        virt::Eeprom(serial)->StandAloneMeas.TriggerMode = core::TriggerHardware;
        virt::Eeprom(serial)->StandAloneMeas.TriggerSource = core::SourceExternal;
    }

    // The start-up sequence of the main window; the call log starts empty afterwards.
    static void startUp()
    {
        core::DetectSpectrometers(nullptr);
        core::ResetMeasurementState();
        core::AllocateSpectrumArrays();
        core::ConfigureMainWindow(true);
        virt::ClearCallLog();
    }

    // Channels 0 and 2 are slaves of the master on channel 1.
    void startUpSynchronised()
    {
        ASSERT_TRUE(virt::AddInstrument(instrument("SA")));
        ASSERT_TRUE(virt::AddInstrument(instrument("SB", '1')));
        ASSERT_TRUE(virt::AddInstrument(instrument("SC")));
        makeSyncSlave("SA");
        makeSyncSlave("SC");
        startUp();
        ASSERT_TRUE(core::global.SyncMode);
        ASSERT_EQ(core::global.SyncMaster, 1);
    }

    // Lets ms of driven time pass with every message and scan handled. Steps of 1 ms, so that
    // a message posted by a handler is handled before time moves on, and a wait inside a
    // handler may move time itself.
    static void pass(int ms)
    {
        const uint32_t deadline = platform::GetTickCount() + static_cast<uint32_t>(ms);
        while (static_cast<int32_t>(platform::GetTickCount() - deadline) < 0)
            platform::Delay(0);
        QCoreApplication::processEvents();
    }

    static int32_t handle(const QString &serial) { return virt::Handle(serial); }
    static QString call(const char *name, const QString &serial)
    {
        return QStringLiteral("%1(%2)").arg(QLatin1String(name)).arg(handle(serial));
    }
    static QString measure(const QString &serial, int count)
    {
        return QStringLiteral("QVX_Measure(%1,%2)").arg(handle(serial)).arg(count);
    }
    // The logged calls whose names are among names, in order.
    static QStringList calls(const QStringList &names)
    {
        QStringList out;
        for (const QString &c : virt::CallLog())
            if (names.contains(c.section(QLatin1Char('('), 0, 0)))
                out << c;
        return out;
    }
    static QStringList armingCalls()
    {
        return calls({"QVX_PrepareMeasure", "QVX_Measure", "QVX_StopMeasure"});
    }

    static QString panel(int ch, int index) { return core::MainUi().panelText(core::StatusBarName(ch), index); }
    static QString caption() { return core::MainUi().caption(QStringLiteral("StartStopbutton")); }

    testsupport::TempWorkDir dir;
    platform::DrivenClock clock{1000};
    testsupport::ScriptedDialogs dialogs;
    MessageWindow window;
};

} // namespace scanroad
