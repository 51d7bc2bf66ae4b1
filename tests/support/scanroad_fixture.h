#pragma once
// Shared set-up of the scan road tests: virtual instruments found by the start-up sequence, the
// stand-in main window that takes the scan-ready messages, the driven clock and scripted dialogs.
#include "core/acquisition/progress.h"
#include "core/acquisition/scanready.h"
#include "device_fixture.h"
#include "mainwindow/window/mainmenu.h"

#include <QCoreApplication>
#include <QStringList>

namespace scanroad {

namespace virt = platform::virt;

class ScanRoadTest : public testsupport::DeviceFixture {
protected:
    void SetUp() override
    {
        DeviceFixture::SetUp();
        mainwindow::InitMainUi();
    }
    void TearDown() override
    {
        core::KR4107Timer().setEnabled(false);
        core::RamanTimer().setEnabled(false);
        DeviceFixture::TearDown();
        core::SetStoreToRamWindow(nullptr);
    }
    static void reset() { testsupport::ResetProgramState(); }

    static virt::InstrumentDeclaration instrument(const QString &serial, char role = '0')
    {
        virt::InstrumentDeclaration s;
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
        StartUp();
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

    // The arming of a synchronised cycle of one scan each: the slaves SA and SC in index order,
    // then the master SB.
    static QStringList oneScanSyncCycle()
    {
        return {call("QVX_PrepareMeasure", "SA"), measure("SA", 1), call("QVX_PrepareMeasure", "SC"),
                measure("SC", 1), call("QVX_PrepareMeasure", "SB"), measure("SB", 1)};
    }

    static QString panel(int ch, int index) { return core::MainUi().panelText(core::StatusBarName(ch), index); }
    static QString caption() { return core::MainUi().caption(QStringLiteral("StartStopbutton")); }
};

} // namespace scanroad
